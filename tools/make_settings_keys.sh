#!/usr/bin/env bash
# Makes the settings key tables under data/settings/ from the markdown document that holds the
# settings file's tables (given as the only argument): keys.json (every key table, section by
# section), sections.json (the sections in file order with their key counts) and
# page_controls.json (the settings-page control of each key). rules.json beside them is kept
# by hand: it holds what the table cells cannot carry.
set -euo pipefail
src=${1:?usage: tools/make_settings_keys.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
out=data/settings
mkdir -p "$out"
python3 tools/md2data.py "$src" --after ': Settings keys: program, language tags' \
  --until ': Settings page structure and lifecycle' --table --all-tables \
  --label 'Section=^`\[(\w+)\]`' --columns Key,Type,Default --code -o "$out/keys.json"
python3 tools/md2data.py "$src" --after 'Sections, in reading and writing order' --table \
  --columns Section,Keys -o "$out/sections.json"
python3 tools/md2data.py "$src" --after ': Interface settings pages' --until ': Key-binding store' \
  --regex '^\| `([A-Za-z]+_\w+)`.*?`([A-Za-z0-9_]+\.[A-Za-z0-9_]+)`' --name Control,Setting \
  -o "$out/page_controls.json"
