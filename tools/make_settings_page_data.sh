#!/usr/bin/env bash
# Makes the settings page's tables under data/settings/page/ from the markdown document that
# describes the page (given as the only argument): one file per control table, named after the
# page (or inner tab) whose controls it lists, plus the navigation tree (nav.json), the bar
# colour samples (xbar_colors.json), the language labels (language_labels.json), the language
# boxes (language_boxes.json) and the external tools (tools.json). The page's code reads the
# columns by name; cells stay as written.
set -euo pipefail
src=${1:?usage: tools/make_settings_page_data.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
out=data/settings/page
mkdir -p "$out"
t() { python3 tools/md2data.py "$src" --after "$1" --table -o "$out/$2.json"; }
t 'The navigation tree, in this order' nav
t 'Page "Morvane GUI". Setting names' TaS_Set_GUI
t 'Page "XBars":' TaS_Set_GUI_XBars
t 'The nine bar colours.' xbar_colors
t 'The list views are read-only report views' TaS_Set_GUI_OftenSelections
t "The page's controls: inner page control" often_tabs
t 'The language labels and their combos:' language_labels
t 'Page "Chapter editors" (captions' TaS_Set_ChapEdits
t 'Page "Matroska" (group label 315' TaS_Set_ChapMatroska
t 'Page "OGG/OGM" (group label' TaS_Set_ChapOGG
t 'Page "multiAVCHD" (group label' TaS_Set_ChapAVCHD
t 'Page "Chapter database" (captions' TaS_Set_Database
t 'Page "Disc2mkv", general options' TaS_Set_Disc2mkv
t 'Tab "Attachments":' TaS_Set_Disc2mkv_Attachments
t 'Tab "BD2mkv"' TaS_Set_Disc2mkv_Bluray
t 'Tab "DVD2mkv"' TaS_Set_Disc2mkv_DVD
t 'Page "Tags" (captions' TaS_Set_MkT_Tags
t 'Page "Menu":' TaS_Set_MkT_Menu
t 'Page "Multi-MKV":' TaS_Set_MkT_MultiMKV
t 'The seven tools (captions' tools
t 'Procedures:' TaS_Set_ExternTools
t 'Language boxes and the setting whose tag' language_boxes
# Cross references of the source document are no data.
sed -i -E 's/ ?\(Part [0-9]+\.[0-9]+\)//g; s/,? ?(as in |see )?Parts? [0-9]+\.[0-9]+(, [0-9]+\.[0-9]+)*(; |, )?//g' "$out"/*.json
