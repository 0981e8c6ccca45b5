#!/usr/bin/env bash
# Makes data/shell/caption_targets.json, the targets of the caption pass by area in the order of
# the pass (area, its number of distinct targets, the targets as written), from the markdown
# document that lists them (given as the only argument).
set -euo pipefail
src=${1:?usage: tools/make_caption_targets.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
python3 tools/md2data.py "$src" --after 'The targets of the map, by area' --until '**State and lifecycle**' \
  --regex '^- (.+?) \((\d+)\): (.*)\.$' --name area,count,targets -o data/shell/caption_targets.json
