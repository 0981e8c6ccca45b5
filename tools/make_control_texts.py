#!/usr/bin/env python3
"""Builds data/shell/control_texts.json: which text of which table each named control shows,
as the markdown documents that list the controls state it.

Usage: tools/make_control_texts.py DOCUMENT.md [DOCUMENT.md ...] [--out FILE]

Each row: control, slot, index, table, id. The slots:
  caption      the control's own caption (a menu item, button, check box, label, tab sheet)
  label        the caption of the label a labelled edit, spin edit or combo box carries
  item         item `index` of a combo box's list
  placeholder  the grey text of an empty edit (a "text hint")
  help         a text shown when the mouse or the focus comes to the control (several rows when
               it depends on the state); the window shows them as the control's hint as well
The table is "component", "dialog" or "help".

Read, in every document:
- a name followed by a bracket that gives its texts: `X` (319 "..."), (label 21 "..."),
  (items 144 "...", 145 "..."), (hint text 828 "..."), (components 129 "..."),
  (label `Lbl_X`, 128 "...") for the caption of the label named there;
- tables whose first column names controls and another column gives their caption ("caption",
  "caption (component text)"), their items ("items ...") or the text shown on entering them
  ("help text", "text", "Help"): the names of a cell pair with its numbered texts in order,
  a cell with more texts than names gives each name every k-th text (alternatives that depend
  on the state), and a cell with one text gives it to each name;
- the caption pass's sample rows: `X` text 341 "...".
Every quoted text is checked against the document's own text tables (the lines "- N: text"
after "Components table", "Dialogs table" and "Help table"); a row whose quote does not match
its table's text is left out and reported. Ranges, joined texts and the caption pass's rows
that depend on the state are left out: the window's texts of those are checked otherwise.
"""
import argparse
import glob
import json
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

NAME = r'[A-Z][A-Za-z]{1,4}_[A-Za-z0-9_]+'
TABLES = {'Components table': 'component', 'Dialogs table': 'dialog', 'Help table': 'help'}
# A numbered text: an optional table word and the number, maybe followed by its quoted text.
NUMBERED = re.compile(r'(?:(help text|help|dialog text|dialogs|dialog|component text|components|component|text)s? )?'
                      r'\b(\d+)\b(?: \(?")?')
TABLE_WORDS = {'help text': 'help', 'help': 'help', 'dialog text': 'dialog', 'dialogs': 'dialog', 'dialog': 'dialog',
               'component text': 'component', 'components': 'component', 'component': 'component'}


def fail(msg):
    sys.exit('make_control_texts: ' + msg)


def text_tables(text):
    # {table: {id: English text}} from the lists "- N: text".
    tables = {}
    current = None
    for line in text.split('\n'):
        head = next((t for t in TABLES if line.startswith(t + ' (`')), None)
        if head:
            current = tables.setdefault(TABLES[head], {})
            continue
        if current is None:
            continue
        m = re.match(r'^- (\d+): (.*)$', line)
        if m:
            current[int(m.group(1))] = m.group(2)
        elif line.strip() and not line.startswith('- '):
            current = None if not line.startswith(('Components', 'Dialogs', 'Help')) else current
    return tables


def split_cells(line):
    cells, cur, code = [], [], False
    s = line.strip().strip('|')
    for c in s:
        if c == '`':
            code = not code
        if c == '|' and not code:
            cells.append(''.join(cur).strip())
            cur = []
        else:
            cur.append(c)
    cells.append(''.join(cur).strip())
    return cells


class Collector:
    def __init__(self, tables):
        self.tables = tables
        self.rows = []
        self.seen = set()
        self.rejected = []

    def matches(self, table, number, quoted):
        english = self.tables.get(table, {}).get(number)
        if english is None:
            return False
        if quoted is None:
            return True
        q = quoted.strip()
        e = english.strip()
        # A quote may stand for the start or the end of a long text ("...the Tags file").
        if q.startswith('...'):
            return e.endswith(q[3:].strip()) or q[3:].strip() in e
        if q.endswith('...'):
            return e.startswith(q[:-3].strip())
        return q == e

    def add(self, control, slot, index, table, number, quoted, where):
        if not self.matches(table, number, quoted):
            self.rejected.append('%s: %s %s %s %d "%s"' % (where, control, slot, table, number, quoted))
            return
        row = (control, slot, index, table, number)
        if row not in self.seen:
            self.seen.add(row)
            self.rows.append(list(row))


def numbered(text, default, c):
    # The numbered texts of a cell or clause, in order: (table, number, quote or None). A quoted
    # text may hold quotation marks of its own: its end is the first closing mark that makes it
    # the text its table holds (else the first one). Numbers inside a quote are no texts.
    out = []
    pos = 0
    while True:
        m = NUMBERED.search(text, pos)
        if not m:
            return out
        word, number = m.group(1), int(m.group(2))
        table = default if word in (None, 'text') else TABLE_WORDS[word]
        quote, pos = None, m.end()
        if m.group(0).endswith('"'):
            ends = [e for e in range(m.end(), len(text)) if text[e] == '"']
            if ends:
                end = next((e for e in ends if c.matches(table, number, text[m.end():e])), ends[0])
                quote, pos = text[m.end():end], end + 1
        out.append((table, number, quote))


BRACKET = re.compile(r'`(' + NAME + r')` \(')


def bracket_at(text, start):
    # The bracket that opens at text[start - 1], to its closing bracket.
    depth, i = 1, start
    while i < len(text) and depth:
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
        i += 1
    return text[start:i - 1] if depth == 0 else None


def read_brackets(c, line, where):
    for m in BRACKET.finditer(line):
        control = m.group(1)
        inner = bracket_at(line, m.end())
        if inner is None:
            continue
        for clause in inner.split('; '):
            # "..., under 318 "..."": the heading above the control, not its own text.
            clause = re.split(r',? under ', clause)[0].strip()
            lm = re.match(r'^label `(' + NAME + r')`, (\d+) "([^"]*)"', clause)
            if lm:
                c.add(lm.group(1), 'caption', 0, 'component', int(lm.group(2)), lm.group(3), where)
                continue
            km = re.match(r'^(label |hint text |items |components |component text |captions components |'
                          r'label components )?(\d+) "', clause)
            if not km:
                continue
            kind = (km.group(1) or '').strip()
            texts = [t for t in numbered(clause[len(km.group(1) or ''):], 'component', c) if t[2] is not None]
            if kind == 'captions components':
                # "`A`, `B`, `C` (captions components 1 "...", 2 "...", 3 "...")": one each, in order.
                before = re.search(r'((?:`' + NAME + r'`, )*`' + NAME + r'`) \($', line[:m.end()])
                names = re.findall(r'`(' + NAME + r')`', before.group(1)) if before else [control]
                if len(names) == len(texts):
                    for name, (table, number, quote) in zip(names, texts):
                        c.add(name, 'caption', 0, table, number, quote, where)
                continue
            if kind == 'items':
                for i, (table, number, quote) in enumerate(texts):
                    c.add(control, 'item', i, table, number, quote, where)
                continue
            if not texts:
                continue
            table, number, quote = texts[0]
            slot = {'label': 'label', 'label components': 'label', 'hint text': 'placeholder'}.get(kind, 'caption')
            c.add(control, slot, 0, table, number, quote, where)


# In a text about help texts: names followed by the number of the text shown on entering them
# ("`A` and `B` 238 (...)", "`SpB_X` dialogs 83", "`SpB_Y` forced 19 + blank + dialogs 265").
NAMED_NUMBER = re.compile(r'((?:`' + NAME + r'`(?:, | and ))*`' + NAME + r'`) (?:forced:? )?'
                          r'(?:(dialogs|dialog|help) )?(\d+)\b(?! pixels| wide| high)')


def read_named_numbers(c, text, where):
    for m in NAMED_NUMBER.finditer(text):
        table = TABLE_WORDS[m.group(2)] if m.group(2) else 'help'
        number = int(m.group(3))
        rest = text[m.end():]
        quote = None
        qm = re.match(r' \(?"', rest)
        if qm:
            ends = [e for e in range(qm.end(), len(rest)) if rest[e] == '"']
            quote = next((rest[qm.end():e] for e in ends if c.matches(table, number, rest[qm.end():e])),
                         rest[qm.end():ends[0]] if ends else None)
        for name in re.findall(r'`(' + NAME + r')`', m.group(1)):
            c.add(name, 'help', 0, table, number, quote, where)


# A caption given as the English text and its number: `X` ("Action range", 163).
QUOTE_NUMBER = re.compile(r'`(' + NAME + r')` \("([^"]*)", (\d+)\)')


# Table columns by their header: (slot, default table, numbers need no quote).
COLUMNS = {
    'caption': ('caption', 'component', True),
    'caption (component text)': ('caption', 'component', True),
    'items (english captions, component texts)': ('item', 'component', False),
    'help text': ('help', 'help', True),
    'help': ('help', 'help', True),
    'text': ('help', 'help', False),
}


def names_in(cell):
    # The names a first cell gives: code spans before any bracket's text; a range "X1 … X4" is left out.
    if '…' in cell or ' to `' in cell:
        return []
    plain = re.sub(r'\([^()]*\)', '', cell)
    return re.findall(r'`(' + NAME + r')`', plain)


def read_table(c, header, rows, where):
    cols = [h.strip().lower() for h in header]
    first = next((i for i, h in enumerate(cols) if h in ('control', 'control (caption)', 'item', 'entry', 'button',
                                                         'buttons', 'entry (component text)')), None)
    if first is None:
        return
    for col, h in enumerate(cols):
        if h not in COLUMNS or col == first:
            continue
        slot, default, bare = COLUMNS[h]
        # "| control | text |" lists texts shown on entering only when the texts are numbered help
        # or dialog texts; the caption pass's "| target | text |" has no control column.
        for cells, line_no in rows:
            if col >= len(cells):
                continue
            names = names_in(cells[first])
            cell = cells[col]
            if not names or cell in ('', '—', '-'):
                continue
            texts = numbered(cell, default, c)
            if not bare:
                texts = [t for t in texts if t[2] is not None]
            if h == 'help':
                # "266 (label)": the help of the label the first cell names; "215 ticked, 214
                # otherwise": one help by state.
                lm = re.fullmatch(r'(\d+) \(label\)', cell)
                if lm:
                    label = re.search(r'label `(' + NAME + r')`', cells[first])
                    if label:
                        c.add(label.group(1), 'help', 0, 'help', int(lm.group(1)), None, '%s:%d' % (where, line_no))
                    continue
                if not re.fullmatch(r'\d+(?: [a-z]+)?(?:, \d+(?: [a-z]+)?)*', cell):
                    texts = [t for t in texts if t[2] is not None]
            # One text beside several names is the text of each of them.
            if len(texts) == 1:
                texts = texts * len(names)
            if not texts or len(texts) % len(names):
                continue
            k = len(names)
            for i, name in enumerate(names):
                for j, (table, number, quote) in enumerate(texts[i::k]):
                    c.add(name, slot, j if slot == 'item' else 0, table, number, quote, '%s:%d' % (where, line_no))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('sources', nargs='+')
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'shell', 'control_texts.json'))
    args = ap.parse_args()
    sources = [s for p in args.sources for s in (sorted(glob.glob(os.path.join(p, '*.md')))
                                                  if os.path.isdir(p) else [p])]
    texts = [(s, open(s, encoding='utf-8').read()) for s in sources]
    tables = {}
    for _, t in texts:
        for k, v in text_tables(t).items():
            tables.setdefault(k, {}).update(v)
    for k in TABLES.values():
        if len(tables.get(k, {})) < 100:
            fail('no %s text table in the documents' % k)
    c = Collector(tables)
    for s, t in texts:
        where = os.path.basename(s)
        lines = t.split('\n')
        i = 0
        while i < len(lines):
            line = lines[i]
            if line.startswith('The first rows of the map show its form'):
                for m in re.finditer(r'`(' + NAME + r')` text (\d+) "([^"]*)"', line):
                    c.add(m.group(1), 'caption', 0, 'component', int(m.group(2)), m.group(3), where)
            if line.startswith('|') and i + 1 < len(lines) and re.match(r'^\|[-| :]+\|$', lines[i + 1]):
                header = split_cells(line)
                body = []
                j = i + 2
                while j < len(lines) and lines[j].startswith('|'):
                    body.append((split_cells(lines[j]), j + 1))
                    j += 1
                read_table(c, header, body, where)
                helpish = [k for k, h in enumerate(header) if h.strip().lower() in ('text', 'help text')]
                for cells, line_no in body:
                    read_brackets(c, ' | '.join(cells), '%s:%d' % (where, line_no))
                    for k in helpish:
                        if k < len(cells):
                            read_named_numbers(c, cells[k], '%s:%d' % (where, line_no))
                    for m in QUOTE_NUMBER.finditer(' | '.join(cells)):
                        c.add(m.group(1), 'caption', 0, 'component', int(m.group(3)), m.group(2), where)
                i = j
                continue
            read_brackets(c, line, '%s:%d' % (where, i + 1))
            if 'help text' in line.lower():
                read_named_numbers(c, line, '%s:%d' % (where, i + 1))
            for m in QUOTE_NUMBER.finditer(line):
                c.add(m.group(1), 'caption', 0, 'component', int(m.group(3)), m.group(2), '%s:%d' % (where, i + 1))
            i += 1
    rows = sorted(c.rows)
    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, 'w', encoding='utf-8') as f:
        f.write('{"columns": ["control", "slot", "index", "table", "id"],\n "rows": [\n')
        f.write(',\n'.join('  ' + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write('\n ]}\n')
    controls = len({r[0] for r in rows})
    print('%d rows over %d controls; %d quoted texts left out (they differ from their table):'
          % (len(rows), controls, len(c.rejected)))
    for r in c.rejected:
        print('  ' + r)


if __name__ == '__main__':
    main()
