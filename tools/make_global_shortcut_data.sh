#!/usr/bin/env bash
# Makes data/settings/global_shortcuts.json (each global key binding with its caption number
# and the window component whose shortcut it is) from the markdown document that holds the
# default key bindings (given as the only argument).
set -euo pipefail
src=${1:?usage: tools/make_global_shortcut_data.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
python3 tools/md2data.py "$src" --after 'Global rows ("Global GUI ShortCuts")' --table \
  --columns 'Action,Caption ID,Shortcut of' -o data/settings/global_shortcuts.json
