#!/usr/bin/env bash
# Makes data/settings/hotkey_components.json and hotkey_subcomponents.json (caption number and
# icon of each component and sub-component row of the key-binding tree, by the member name in
# the key-binding document) from the markdown document of the key-binding editor (given as the
# only argument).
set -euo pipefail
src=${1:?usage: tools/make_hotkey_editor_data.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
python3 tools/md2data.py "$src" --after 'Captions and icons of the component and sub-component rows' --table \
  -o data/settings/hotkey_components.json
python3 tools/md2data.py "$src" --after '| "Matroska Tags Profile" |' --table \
  -o data/settings/hotkey_subcomponents.json
