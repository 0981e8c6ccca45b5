#!/usr/bin/env bash
# Reruns every generator of the committed data (data/ and the hand rows in tools/langtags/) in a
# scratch copy of the repository and shows how its output differs from the files of the working
# tree: exit 0 when every file comes out the same, 1 on a difference. The tree is not touched.
# Usage: tools/regen_data.sh DOCUMENT.md|DIR [...]   (the markdown design documents, or their
# folder; they are read as one text in the order given, a folder's files sorted by name)
# Needs python3; for the language tables liblangtag-common and iso-codes, for the VobSub pair
# ffmpeg, spumux (dvdauthor) and mkvtoolnix (also for the legacy codes) (tools/install-deps.sh test installs them).
# MORVANE_BUILD=DIR also rereads the window's event table from DIR's test_app_ui.
set -euo pipefail
[ $# -gt 0 ] || { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVANE_BUILD:+$(realpath "$MORVANE_BUILD")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
docs="$work/documents.md"
: > "$docs"
for d in "$@"; do
    if [ -d "$d" ]; then
        for f in "$d"/*.md; do cat "$f" >> "$docs"; echo >> "$docs"; done
    else
        cat "$d" >> "$docs"; echo >> "$docs"
    fi
done
cp -r "$root/tools" "$root/data" "$root/src" "$work/"
cd "$work"
run() {
    echo "== $*"
    "$@" > "$work/log" 2>&1 || { cat "$work/log"; echo "regen_data: $* failed" >&2; exit 1; }
}
run bash tools/make_caption_targets.sh "$docs"
run bash tools/make_converter_data.sh "$docs"
run bash tools/make_global_shortcut_data.sh "$docs"
run bash tools/make_hotkey_editor_data.sh "$docs"
run bash tools/make_langtags_dialog_texts.sh "$docs"
run bash tools/make_settings_keys.sh "$docs"
run bash tools/make_settings_page_data.sh "$docs"
run bash tools/make_side_window_data.sh "$docs"
run python3 tools/make_settings_data.py "$docs"
# The handler list keeps the names the code spells, so it follows src/ as well.
run python3 tools/make_event_handlers.py "$docs"
run python3 tools/make_component_names.py "$docs"
run python3 tools/make_control_texts.py "$docs"
run bash tools/make_langtags_hand_rows.sh "$docs"
run python3 tools/make_langtags.py
# The legacy codes as mkvmerge reads and writes them: asks mkvtoolnix.
run python3 tools/make_legacy_codes.py
run bash tools/make_dummy_vobsub.sh
# The event table is read from the built window; only with a build to read it from.
if [ -n "$build" ]; then
    run bash tools/make_event_table.sh "$build" "$work/data/shell/event_table.json"
fi
status=0
diff -ru "$root/data" "$work/data" || status=1
diff -ru "$root/tools/langtags" "$work/tools/langtags" || status=1
if [ $status = 0 ]; then echo "regen_data: every generated file matches its generator"; else echo "regen_data: the files above differ from their generators' output" >&2; fi
exit $status
