#!/usr/bin/env python3
"""Builds data/shell/event_handlers.json, the list of the main window's event handlers.

Usage: tools/make_event_handlers.py SOURCE.md [--out FILE] [--code DIR]

SOURCE is the markdown document that describes the main window's event handlers. Its block is
read with tools/md2data.py (--blocks); nothing is typed here. Each handler gets one row:
name, group. The group is "shared" for the handlers shared by many controls, "shell" for the
handlers of the window, menus, actions, bars and editor tabs, else the lead words of the
paragraph that lists it ("Matroska chapter editor", "Settings page", ...).

The numbers the document states are checked while the list is built: each paragraph's
"N handlers", the settings sub-lists and the total.

Only the handlers the program runs by name are written: a name is kept when a C++ file under
DIR (src/) spells it out as a string literal, where a feature sets its target or binds it. The
other controls are connected directly by their features; a listed name without a target fails
the window's wiring test. Run this again when a feature starts or stops using a named handler.
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MD2DATA = os.path.join(HERE, 'md2data.py')

# The block: from the heading of the event handlers to the line after their last list.
START = ': Main window event handlers'
END = 'The exact signatures of the routines of other subsystems'
NAME = re.compile(r'`([A-Za-z][A-Za-z0-9_]*)`')
LITERAL = re.compile(r'"([A-Za-z][A-Za-z0-9_]*)"')
# Routines of the shell that the text names beside the handlers; they are not handlers.
SUFFIXES = ('Click', 'Change', 'MouseEnter', 'MouseLeave', 'MouseUp', 'MouseDown', 'MouseWheel',
            'Exit', 'Enter', 'onEnter', 'onExit', 'KeyDown', 'Execute', 'Popup', 'Resize',
            'DragDrop', 'DragOver', 'CloseUp', 'Changing', 'CloseQuery', 'Create', 'DropFiles',
            'Show', 'DrawPanel', 'Moved', 'SetEditText', 'SelectItem')


def fail(msg):
    sys.exit('make_event_handlers: ' + msg)


def blocks(source):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'b.json')
        subprocess.run([sys.executable, MD2DATA, source, '-o', out, '--after', START, '--until', END,
                        '--blocks'], check=True)
        with open(out, encoding='utf-8') as f:
            return json.load(f)['blocks']


def handler_names(cell):
    # A handler cell holds one or more names, maybe with a count in brackets.
    return [n for n in NAME.findall(cell) if n.endswith(SUFFIXES)]


def names_in_code(folder):
    found = set()
    for base, _, files in os.walk(folder):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                with open(os.path.join(base, name), encoding='utf-8', errors='replace') as f:
                    found.update(LITERAL.findall(f.read()))
    return found


def all_handlers(source):
    # Every handler the document lists, [name, group] in its order, before the code trims it
    # (tools/make_component_names.py leaves all of them out of the component names).
    rows, seen = [], set()

    def add(name, group):
        if name not in seen:
            seen.add(name)
            rows.append([name, group])

    total = None
    settings_parts = 0
    settings_total = None
    for b in blocks(source):
        if 'rows' in b:
            cols = b['columns']
            if cols[:1] != ['handler']:
                continue
            group = 'shared' if 'bound to' in cols else 'shell'
            for r in b['rows']:
                for n in handler_names(r[0]):
                    add(n, group)
            continue
        text = b['text']
        m = re.search(r'to (\d+) event handlers', text)
        if m and total is None:
            total = int(m.group(1))
        m = re.match(r'^(?:- )?(.+?)(?: \([^)]*\))?, (\d+) handlers?[:;]', text)
        sub = re.match(r'^- .+?\(`Set_[^)]*\), (\d+): ', text) or re.match(r'^- page-wide: ', text)
        if m and not text.startswith('- '):
            group = re.sub(r',.*$', '', m.group(1))
            head, _, body = text.partition(' handlers')
            names = [n for n in NAME.findall(body) if n.endswith(SUFFIXES)]
            if group.startswith('Settings page'):
                settings_total = int(m.group(2))
                continue
            if len(names) != int(m.group(2)):
                fail('%s: %d names, %s stated' % (group, len(names), m.group(2)))
            for n in names:
                add(n, group)
        elif sub:
            body = text.split(': ', 1)[1]
            names = [n for n in NAME.findall(body) if n.endswith(SUFFIXES)]
            if sub.groups() and sub.group(1) is not None and len(names) != int(sub.group(1)):
                fail('settings list %r: %d names, %s stated' % (text[:40], len(names), sub.group(1)))
            settings_parts += len(names)
            for n in names:
                add(n, 'Settings page')
    if settings_total is None or settings_parts != settings_total:
        fail('settings page: %d names, %s stated' % (settings_parts, settings_total))
    if total is None or len(rows) != total:
        fail('%d handlers, %s stated' % (len(rows), total))
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('source')
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'shell', 'event_handlers.json'))
    ap.add_argument('--code', default=os.path.join(ROOT, 'src'))
    args = ap.parse_args()

    rows = all_handlers(args.source)
    used = names_in_code(args.code)
    rows = [r for r in rows if r[0] in used]
    rows.sort(key=lambda r: r[0])
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write('{"columns": ["name", "group"],\n "rows": [\n')
        f.write(',\n'.join('  ' + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write('\n ]}\n')


if __name__ == '__main__':
    main()
