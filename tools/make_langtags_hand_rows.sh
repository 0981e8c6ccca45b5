#!/usr/bin/env bash
# Makes the hand rows that tools/make_langtags.py adds to the registry tables (tools/langtags/:
# the fixed head of the language table, the extension singletons, the grandfathered tags, the
# parser messages) from the markdown document that holds the language-tag tables (given as the
# only argument).
set -euo pipefail
src=${1:?usage: tools/make_langtags_hand_rows.sh DOCUMENT.md}
cd "$(dirname "$0")/.."
out=tools/langtags
t() { python3 tools/md2data.py "$src" --after "$1" --table --code -o "$out/$2.json"; }
t 'The head, rows 0 to 31 in this order' language_head
t 'one row of the ExtensionTable, both rows' extensions
t 'one row of the GrandfatheredTable, 26 rows' grandfathered
t '(resource group `bcp_47_rs`; the dialog translates' bcp_47_rs
