#!/usr/bin/env bash
# Makes the side window's tables under data/sources/ from the markdown document that holds the
# frame-files panel (given as the only argument): frame_formats.json (format, its name and its
# time-code style; a cell naming a components text keeps its number, e.g. 'text 181 "Frames"').
set -euo pipefail
src=${1:?usage: tools/make_side_window_data.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
python3 tools/md2data.py "$src" --after 'Format names and time-code styles:' --table --code \
  -o data/sources/frame_formats.json
