#!/usr/bin/env bash
# Writes data/shell/event_table.json, the window's event table: every (control, event) the
# assembled window reacts to and what it reaches (named handler, hook, direct connect). The
# bindings are made at run time (rules over the component names, pages built on demand), so the
# table is read from the window itself by its test program.
# Usage: tools/make_event_table.sh BUILD_DIR [OUT]   (OUT defaults to data/shell/event_table.json)
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
program="$1/tests/test_app_ui"
[ -x "$program" ] || { echo "make_event_table: build the test_app_ui target in $1 first" >&2; exit 1; }
out=$(realpath -m "${2:-$root/data/shell/event_table.json}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Its own settings folder: the window starts as on a first run.
HOME="$work" XDG_CONFIG_HOME="$work" QT_QPA_PLATFORM=offscreen MORVANE_WRITE_EVENT_TABLE="$out" \
    "$program" --gtest_filter=EventWiringWindow.TheEventTableIsTheWindowsWiring > "$work/log" 2>&1 \
    || { cat "$work/log"; exit 1; }
[ -s "$out" ] || { cat "$work/log"; echo "make_event_table: no table written" >&2; exit 1; }
echo "make_event_table: $(grep -c '^  \[' "$out") rows in $out"
