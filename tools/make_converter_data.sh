#!/usr/bin/env bash
# Makes the converter page's output-format table data/editors/converter_formats.json from the
# markdown document that holds the converter page (given as the only argument): item, item
# text, chapter format, column headers and widths, save-dialog kind, as the document words them.
set -euo pipefail
src=${1:?usage: tools/make_converter_data.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
python3 tools/md2data.py "$src" --after 'Output formats, in the order of the items of' --table --code \
  -o data/editors/converter_formats.json
