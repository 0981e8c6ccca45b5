#!/bin/sh
# English texts of the language-tag dialog (captions and status texts of the resource group
# bcp_47_rs) from the markdown source that describes the dialog.
# Usage: tools/make_langtags_dialog_texts.sh SOURCE.md
# The German texts (data/langtags/german_bcp_47_rs.json) are written by hand.
set -e
here=$(dirname "$0")
out="$here/../data/langtags"
python3 "$here/md2data.py" "$1" --after 'Components (the form layout; captions in English' \
    --until 'The dialog is 600 by 510 pixels' --regex '"([^"]*)" \(`(rs\w+)`' --unwrap \
    --name Text,Name -o "$out/bcp_47_rs_dialog.json"
python3 "$here/md2data.py" "$1" --after 'Rebuild, the heart of the dialog' \
    --until 'Showing the status:' --regex '`(rs\w+)` "([^"]*)"' --unwrap \
    --name Name,Text -o "$out/bcp_47_rs_status.json"
