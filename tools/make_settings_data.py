#!/usr/bin/env python3
"""Builds the data of the key-binding and favourites stores under data/settings/.

Usage: tools/make_settings_data.py SOURCE.md [--out DIR]

SOURCE is the markdown document that holds the default key bindings, the key-name table and
the favourites categories; every table is taken from it with tools/md2data.py, nothing is
typed here. Outputs:

  default_hotkeys.json      the default key-binding document exactly as the program writes it
                            ("name" : value, two blanks per level, LF, {} for an empty object)
  key_names.json            one row per named key code: code, text id (or empty), text; the
                            name is the text by id followed by the text; the row "*" gives the
                            prefix of codes without a name
  favorite_categories.json  value, number and document path of each favourites category

The default document is checked while it is built: a sub-component that says "N rows of its
own" must get a table of N rows, and a shared group taken "with all four rows" must have four.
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


def md2data(source, tmp, name, *args):
    out = os.path.join(tmp, name)
    subprocess.run([sys.executable, MD2DATA, source, '-o', out, *args], check=True)
    with open(out, encoding='utf-8') as f:
        return json.load(f)


def fail(msg):
    sys.exit('make_settings_data: ' + msg)


# ---- JSON text in the stores' layout --------------------------------------------------------

def format_value(v, level):
    pad = '  ' * level
    if isinstance(v, dict):
        if not v:
            return '{}'
        items = [pad + '  ' + json.dumps(k, ensure_ascii=False) + ' : ' + format_value(x, level + 1)
                 for k, x in v.items()]
        return '{\n' + ',\n'.join(items) + '\n' + pad + '}'
    if isinstance(v, list):
        if not v:
            return '[]'
        items = [pad + '  ' + format_value(x, level + 1) for x in v]
        return '[\n' + ',\n'.join(items) + '\n' + pad + ']'
    if isinstance(v, bool):
        return 'true' if v else 'false'
    return json.dumps(v, ensure_ascii=False)


def write_text(path, text):
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write(text)
    os.replace(tmp, path)


def write_rows(path, columns, rows):
    text = '{"columns": ' + json.dumps(columns, ensure_ascii=False) + ',\n "rows": [\n'
    text += ',\n'.join('  ' + json.dumps(r, ensure_ascii=False) for r in rows)
    write_text(path, text + '\n ]}\n')


# ---- key codes of the Key column ------------------------------------------------------------

def key_code_table(sentence):
    """Named keys and letter/digit ranges from the sentence that lists the key codes."""
    codes = {}
    for a, ca, b, cb in re.findall(r'(\w) = (\d+) … (\w) = (\d+)', sentence):
        first, last = ord(a), ord(b)
        if last - first != int(cb) - int(ca):
            fail('range %s..%s does not match its codes' % (a, b))
        for i in range(last - first + 1):
            codes[chr(first + i)] = int(ca) + i
    none = re.search(r'(\w+) = key code (\d+) with no modifiers', sentence)
    if none:
        codes[none.group(1)] = int(none.group(2))
    # "Enter 13, Esc 27, …, Minus 189 (…)" between the range part and the "none" part.
    named = re.sub(r'\([^()]*\)', '', sentence.split(');', 1)[1].split(';', 1)[0])
    for item in named.split(','):
        m = re.fullmatch(r'\s*(\S.*?) (\d+)\s*', item)
        if not m:
            fail('key code item not understood: %r' % item)
        codes[m.group(1)] = int(m.group(2))
    return codes


def parse_key(cell, codes):
    parts = cell.split('+')
    mods, key = parts[:-1], parts[-1]
    for m in mods:
        if m not in ('Shift', 'Ctrl', 'Alt'):
            fail('unknown modifier in %r' % cell)
    if key not in codes:
        fail('unknown key in %r' % cell)
    return codes[key], 'Shift' in mods, 'Ctrl' in mods, 'Alt' in mods


def caption_id(cell):
    m = re.match(r'(\d+)\b', cell)
    if not m:
        fail('caption id not understood: %r' % cell)
    return int(m.group(1))


def entry(row, cols, codes, with_group):
    r = dict(zip(cols, row))
    key, shift, ctrl, alt = parse_key(r['Key'], codes)
    e = {'Caption ID': caption_id(r['Caption ID']), 'KEY': key, 'SHIFT': shift, 'CTRL': ctrl,
         'ALT': alt}
    if with_group:
        sign = r['Group Sign']
        e['Group Sign'] = '' if sign == '(empty)' else sign
    return r['Action'], e


# ---- the default document -------------------------------------------------------------------

def build_default_document(blocks, codes, version):
    doc = {'Morvane Hotkeys': {'version': version}, 'Global GUI ShortCuts': {},
           'Component Hotkeys': {}}
    groups = {}        # group name -> (columns, rows)
    left_out = None    # action left out of the field list "without favourites"
    pending_group = None
    component = None
    sub = None         # (name, parts still waiting for their own table)
    in_global = False

    def add_rows(target, cols, rows):
        for row in rows:
            name, e = entry(row, cols, codes, True)
            if name in target:
                fail('action %r twice in one sub-component' % name)
            target[name] = e

    def take_group(target, part):
        for gname, (cols, rows) in groups.items():
            if gname in part:
                if 'without favourites' in part:
                    rows = [r for r in rows if dict(zip(cols, r))['Action'] != left_out]
                elif 'with all four rows' in part and len(rows) != 4:
                    fail('group %r has %d rows, not four' % (gname, len(rows)))
                add_rows(target, cols, rows)
                return
        fail('no shared group in %r' % part)

    def finish_sub():
        if sub and sub[1]:
            fail('sub-component %r lacks its own table' % sub[0])

    for b in blocks:
        if 'text' in b:
            t = b['text']
            if t.startswith('Global rows'):
                in_global = True
                continue
            m = re.match(r'The (.+?) \(', t)
            if m and component is None:
                pending_group = m.group(1)
                lm = re.search(r'without favourites, its \w+ row, "([^"]+)", is left out', t)
                if lm:
                    left_out = lm.group(1)
                continue
            m = re.fullmatch(r'Component "([^"]+)":', t)
            if m:
                finish_sub()
                sub = None
                component = doc['Component Hotkeys'].setdefault(m.group(1), {})
                continue
            m = re.fullmatch(r'- Sub-component "([^"]+)": (.*)\.', t)
            if m:
                finish_sub()
                target = component.setdefault(m.group(1), {})
                parts = m.group(2).split(', then ')
                waiting = []
                for p in parts:
                    own = re.fullmatch(r'(\d+) rows? of its own', p)
                    waiting.append(('own', int(own.group(1))) if own else ('group', p))
                sub = [m.group(1), waiting, target]
                # Groups that come before the first own table go in at once.
                while sub[1] and sub[1][0][0] == 'group':
                    take_group(target, sub[1].pop(0)[1])
                continue
            continue  # prose between the tables
        cols, rows = b['columns'], b['rows']
        if in_global:
            for row in rows:
                name, e = entry(row, cols, codes, False)
                doc['Global GUI ShortCuts'][name] = e
            in_global = False
        elif pending_group:
            groups[pending_group] = (cols, rows)
            pending_group = None
        elif sub and sub[1] and sub[1][0][0] == 'own':
            count = sub[1].pop(0)[1]
            if len(rows) != count:
                fail('sub-component %r: %d rows, the text says %d' % (sub[0], len(rows), count))
            add_rows(sub[2], cols, rows)
            while sub[1] and sub[1][0][0] == 'group':
                take_group(sub[2], sub[1].pop(0)[1])
        else:
            fail('table without a place: %r' % rows[:1])
    finish_sub()
    return doc


# ---- key names ------------------------------------------------------------------------------

def expand_range(first, last, count):
    i = 0
    while i < min(len(first), len(last)) and first[i] == last[i]:
        i += 1
    prefix, a, b = first[:i], first[i:], last[i:]
    if a.isdigit() and b.isdigit():
        values = [prefix + str(n) for n in range(int(a), int(b) + 1)]
    elif len(a) == 1 and len(b) == 1:
        values = [prefix + chr(c) for c in range(ord(a), ord(b) + 1)]
    else:
        fail('range %r to %r not understood' % (first, last))
    if len(values) != count:
        fail('range %r to %r has %d names for %d codes' % (first, last, len(values), count))
    return values


def key_name_rows(table):
    cols = table['columns']
    rows = []
    for row in table['rows']:
        r = dict(zip(cols, row))
        code_cell, name_cell = r['Key code'], r['Name']
        m = re.fullmatch(r'(\d+) to (\d+)', code_cell)
        if m:
            codes = list(range(int(m.group(1)), int(m.group(2)) + 1))
        elif re.fullmatch(r'\d+(, \d+)*', code_cell):
            codes = [int(c) for c in code_cell.split(', ')]
        else:
            codes = None  # every code without a name of its own
        text_id = ''
        rest = name_cell
        m = re.match(r'components text (\d+) "[^"]*"(.*)', name_cell)
        if m:
            text_id, rest = m.group(1), m.group(2)
        rest = re.sub(r'\([^()]*\)', '', rest)
        quoted = re.findall(r'"([^"]*)"', rest)
        if codes is None:
            if len(quoted) != 1:
                fail('name of the other codes not understood: %r' % name_cell)
            rows.append(['*', '', quoted[0]])
            continue
        if len(codes) == 1:
            texts = [quoted[0] if quoted else '']
        elif ' to ' in rest and len(quoted) == 2:
            texts = expand_range(quoted[0], quoted[1], len(codes))
        elif len(quoted) == len(codes):
            texts = quoted
        else:
            fail('names of %r not understood: %r' % (code_cell, name_cell))
        for c, t in zip(codes, texts):
            rows.append([str(c), text_id, t])
    return rows


def category_rows(table):
    cols = table['columns']
    rows = []
    for row in table['rows']:
        r = dict(zip(cols, row))
        path_col = next(c for c in cols if c.startswith('Document path'))
        rows.append([r['Value'], r['Number'], re.findall(r'"([^"]*)"', r[path_col])])
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('source')
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'settings'))
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        blocks = md2data(a.source, tmp, 'bindings.json', '--blocks',
                         '--after', 'The global rows are turned into shortcuts',
                         '--until', '**Edge cases worth testing**')['blocks']
        sentence = md2data(a.source, tmp, 'codes.json', '--regex', r'Key codes \([^)]*\): (.*)$',
                           '--name', 'text')['rows'][0][0]
        names = md2data(a.source, tmp, 'names.json', '--table', '--join-extra',
                        '--after', 'Key name, by key code')
        cats = md2data(a.source, tmp, 'categories.json', '--table', '--code',
                       '--after', 'Categories, `TFavoriteTextType`')
        version = md2data(a.source, tmp, 'version.json', '--regex',
                          r'the current layout is (\d+)', '--name', 'version')['rows'][0][0]

    doc = build_default_document(blocks, key_code_table(sentence), int(version))
    write_text(os.path.join(a.out, 'default_hotkeys.json'), format_value(doc, 0) + '\n')
    comps = doc['Component Hotkeys']
    print('default_hotkeys.json: %d global, %d components, %d sub-components, %d component entries'
          % (len(doc['Global GUI ShortCuts']), len(comps), sum(len(c) for c in comps.values()),
             sum(len(s) for c in comps.values() for s in c.values())))
    rows = key_name_rows(names)
    write_rows(os.path.join(a.out, 'key_names.json'), ['code', 'text id', 'text'], rows)
    print('key_names.json: %d rows' % len(rows))
    rows = category_rows(cats)
    write_rows(os.path.join(a.out, 'favorite_categories.json'), ['value', 'number', 'path'], rows)
    print('favorite_categories.json: %d rows' % len(rows))


if __name__ == '__main__':
    main()
