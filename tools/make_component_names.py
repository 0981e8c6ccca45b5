#!/usr/bin/env python3
"""Builds data/shell/component_names.json, every component name of the main window, the side
window and the dialogs, from the markdown documents that describe them.

Usage: tools/make_component_names.py DOCUMENT.md [DOCUMENT.md ...] [--out FILE]

A component name is any code span that is a type prefix of the naming table ("| prefix |
control kind |"), an underscore and a path of words; the kind comes from that table. Left out:
- the event handlers: every name of the documents' handler list (as make_event_handlers.py
  reads it, before it keeps only the names the code uses), and any name that is a listed name or a prefix path ending in "_" followed by an event word ("VST_SegLinkMouseUp",
  "SpB_FrameFiles_XBar_MouseEnter");
- prefix paths ending in "_" ("Btn_Focus_"), which stand for a group.
Ranges written "`X1` to `X4`" or "`X0` … `X9`" give every name between. The language-tag dialog
lays out its own components in a table ("| component | kind | role |") whose names are plain
text; they come with the window "language-tag dialog" and the kind cell of their row.

Each row: name, kind, window ("" for the main and side windows, which share one name space).
Names the program spells otherwise, builds on demand or has not built yet are kept by hand in
data/shell/component_name_choices.json; the window test reads both files.
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import make_event_handlers  # noqa: E402

MD2DATA = os.path.join(HERE, 'md2data.py')

PREFIX_TABLE = '| prefix | control kind |'
DIALOG_TABLE_AFTER = 'Components (the form layout'
DIALOG = 'language-tag dialog'
# Events of the handlers that the side window's and dialogs' own lists name.
EVENTS = ('Click', 'DblClick', 'Change', 'Changing', 'SelectionChange', 'MouseUp', 'MouseDown',
          'MouseEnter', 'MouseLeave', 'MouseWheel', 'DragDrop', 'DragOver', 'KeyDown', 'Execute',
          'GetText', 'GetImageIndex', 'GetNodeDataSize', 'Resize', 'Popup', 'CloseUp')
RANGE = re.compile(r'`([A-Za-z]+_[A-Za-z0-9_]*?)(\d+)` (?:to|…) `\1(\d+)`')


def fail(msg):
    sys.exit('make_component_names: ' + msg)


def md2data(source, *args):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out.json')
        subprocess.run([sys.executable, MD2DATA, source, '-o', out] + list(args), check=True)
        with open(out, encoding='utf-8') as f:
            return json.load(f)


def kinds_by_prefix(text):
    # "| `Pan_` | panel (also ...) |", "| `OpD_`, `SvD_` ... | open, save, ... dialogs |".
    lines = text.split('\n')
    start = next((i for i, l in enumerate(lines) if l.strip() == PREFIX_TABLE), None)
    if start is None:
        fail('no prefix table')
    kinds = {}
    for l in lines[start + 2:]:
        if not l.startswith('|'):
            break
        cells = [c.strip() for c in l.strip().strip('|').split('|')]
        prefixes = re.findall(r'`([A-Za-z]+)_?`', cells[0])
        kind = re.sub(r' \(.*\)$', '', cells[1])
        if len(prefixes) > 1:
            m = re.match(r'^(.*) and (\S+) (\w+)s$', kind)  # "open, save, ... and colour dialogs"
            words = m.group(1).split(', ') + [m.group(2)] if m else []
            if len(words) != len(prefixes):
                fail('cannot split kinds %r' % cells[1])
            for p, w in zip(prefixes, words):
                kinds[p] = '%s %s' % (w, m.group(3))
        else:
            kinds[prefixes[0]] = kind
    return kinds


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('sources', nargs='+')
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'shell', 'component_names.json'))
    args = ap.parse_args()
    sources = [s for p in args.sources for s in (sorted(glob.glob(os.path.join(p, '*.md')))
                                                  if os.path.isdir(p) else [p])]
    texts = {s: open(s, encoding='utf-8').read() for s in sources}
    kinds = None
    for t in texts.values():
        if PREFIX_TABLE in t:
            kinds = kinds_by_prefix(t)
    if not kinds:
        fail('no prefix table in the documents')
    single = [p for p in kinds if p == 'AcL']
    multi = sorted((p for p in kinds if p != 'AcL'), key=len, reverse=True)
    name_rx = re.compile(r'`((?:%s)_[A-Za-z0-9_]*|%s)`' % ('|'.join(multi), '|'.join(single) or 'AcL'))

    # Every handler the documents list, not only those the code keeps in
    # data/shell/event_handlers.json: which handlers the code uses does not change which names
    # are components.
    handler_docs = [s for s, t in texts.items() if make_event_handlers.START in t]
    if not handler_docs:
        fail('no event handler list in the documents')
    handlers = {r[0] for r in make_event_handlers.all_handlers(handler_docs[0])}

    found = set()
    for t in texts.values():
        found.update(name_rx.findall(t))
        for m in RANGE.finditer(t):
            if not name_rx.fullmatch('`%s`' % m.group(1)):
                continue
            lo, hi = int(m.group(2)), int(m.group(3))
            if not 0 <= hi - lo <= 20:
                fail('odd range ' + m.group(0))
            found.update('%s%d' % (m.group(1), n) for n in range(lo, hi + 1))

    paths = {n.split('_', 1)[1] for n in found if '_' in n}

    def is_handler(n):
        if n in handlers:
            return True
        for e in EVENTS:
            if n.endswith(e) and len(n) > len(e):
                stem = n[:-len(e)]
                # "CoB_DF_LastChapChange" beside "ChB_DF_LastChap": the box of the same path.
                if stem in found or stem.endswith('_') or stem.split('_', 1)[1] in paths:
                    return True
        return False

    rows = []
    for n in sorted(found):
        if n.endswith('_') or is_handler(n):
            continue
        prefix = n.split('_', 1)[0]
        rows.append([n, kinds[prefix], ''])

    # The language-tag dialog's own table.
    dialog_rows = 0
    for s, t in texts.items():
        if DIALOG_TABLE_AFTER not in t:
            continue
        table = md2data(s, '--after', DIALOG_TABLE_AFTER, '--table')
        if table['columns'][:2] != ['component', 'kind']:
            fail('language-tag dialog table: columns %r' % table['columns'])
        for cell, kind, _ in table['rows']:
            names = re.findall(r'[A-Z][A-Za-z]*_[A-Za-z0-9_]+', cell)
            for n in names:
                # The cell names the kinds of the whole row ("panel, label, drop-down list").
                rows.append([n, kind, DIALOG])
                dialog_rows += 1
    if not dialog_rows:
        fail('no language-tag dialog table')

    with open(args.out, 'w', encoding='utf-8') as f:
        f.write('{"columns": ["name", "kind", "window"],\n "rows": [\n')
        f.write(',\n'.join('  ' + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write('\n ]}\n')
    print('%d names, %d of them the language-tag dialog\'s' % (len(rows), dialog_rows))


if __name__ == '__main__':
    main()
