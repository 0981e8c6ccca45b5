#!/usr/bin/env python3
"""Turns a markdown table or list into a data file (JSON) for data/.

Pick the block with --after (the first line containing this text; the block starts after it)
and optionally --until (a line containing this text ends the block). Without --until the block
ends where the first table or list after --after ends.

  --table            read a pipe table: the output is {"columns": [...], "rows": [[...], ...]}
  --list             read "- item" lines: each item becomes one row
  --split SEP        with --list: split each item at the first SEP into two cells
  --code             strip one pair of surrounding backticks from each cell
  --columns A,B      with --table: keep only these columns, in this order
  --regex RE         read every line of the block that matches the Python regular
                     expression RE; its groups become the cells of one row
  --unwrap           with --regex: join the block's lines (each stripped, one blank between)
                     into one text and take every match of RE in it as a row (texts that a
                     paragraph wraps, several matches on one line)
  --blocks           read the whole block (to --until, else to the end of the source) as a
                     sequence: each table becomes {"columns": [...], "rows": [...]}, each other
                     non-blank line {"text": line}; the output is {"blocks": [...]}; --code
                     applies to the table cells
  --join-extra       with --table: a row with more cells than the header had an unescaped "|"
                     in its last cell; the cells from the last column on are joined by "|"
  --fill-down COLS   in these columns (names) an empty cell takes the value above it
  --drop-empty COL   leave out rows whose column COL (a name) is empty
  --name N           with --list or --regex: the column names (comma separated)
  --all-tables       with --table: read every pipe table of the block, not only the first;
                     the header of the first table names the columns (every table needs the
                     same number of columns; --columns picks by that first header)
  --label NAME=RE    with --all-tables: add a first column NAME holding group 1 of RE matched
                     on the last non-blank line before each table (empty when it does not match)

Cell texts are kept character for character (list items are not trimmed), except that a
table cell loses the blanks around it and "\\|" becomes "|". The output is UTF-8 JSON with
one row per line, so diffs stay readable.
"""
import argparse
import json
import re
import sys


def split_row(line):
    # Split on "|" outside backtick code spans; "\|" is a literal bar.
    cells, cur, in_code, i = [], [], False, 0
    s = line.strip()
    if s.startswith('|'):
        s = s[1:]
    if s.endswith('|') and not s.endswith('\\|'):
        s = s[:-1]
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s) and s[i + 1] == '|':
            cur.append('|')
            i += 2
            continue
        if c == '`':
            in_code = not in_code
        if c == '|' and not in_code:
            cells.append(''.join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    cells.append(''.join(cur).strip())
    return cells


def unquote_code(cell):
    if len(cell) >= 2 and cell.startswith('`') and cell.endswith('`'):
        return cell[1:-1]
    return cell


def select_lines(lines, after, until):
    start = 0
    if after:
        for i, l in enumerate(lines):
            if after in l:
                start = i + 1
                break
        else:
            sys.exit('md2data: start text not found: %r' % after)
    block = lines[start:]
    if until:
        for i, l in enumerate(block):
            if until in l:
                return block[:i], True
        sys.exit('md2data: end text not found: %r' % until)
    return block, False


def read_table(lines, explicit_end):
    rows, started = [], False
    for l in lines:
        if l.lstrip().startswith('|'):
            started = True
            rows.append(split_row(l))
        elif started and not explicit_end:
            break
    if len(rows) < 2:
        sys.exit('md2data: no table found')
    header, body = rows[0], [r for r in rows[2:]]
    return header, body


def read_all_tables(lines, label_rx):
    # Every table of the block, each row prefixed with the label of its table.
    header, rows, cur, last_text = None, [], None, ''
    for l in lines + ['']:
        if l.lstrip().startswith('|'):
            if cur is None:
                m = label_rx.search(last_text) if label_rx else None
                cur = {'label': (m.group(1) if m else ''), 'rows': []}
            cur['rows'].append(split_row(l))
            continue
        if cur is not None:
            if len(cur['rows']) < 2:
                sys.exit('md2data: a table without header and rule line')
            if header is None:
                header = cur['rows'][0]
            elif len(cur['rows'][0]) != len(header):
                sys.exit('md2data: tables of different widths: %r' % cur['rows'][0])
            rows.extend([cur['label']] + r for r in cur['rows'][2:])
            cur = None
        if l.strip():
            last_text = l
    if header is None:
        sys.exit('md2data: no table found')
    return header, rows


def read_list(lines, explicit_end):
    items, started = [], False
    for l in lines:
        l = l.rstrip('\n').rstrip('\r')
        if l.startswith('- '):
            started = True
            items.append(l[2:])
        elif started and l.startswith('  ') and items:
            items[-1] += '\n' + l.strip()
        elif started and not explicit_end:
            break
    if not items:
        sys.exit('md2data: no list found')
    return items


def read_regex(lines, pattern, explicit_end):
    rx = re.compile(pattern)
    rows, started = [], False
    for l in lines:
        m = rx.search(l)
        if m:
            started = True
            rows.append(list(m.groups()))
        elif started and not explicit_end and l.strip():
            break
    if not rows:
        sys.exit('md2data: no line matches the expression')
    return rows


def read_unwrapped(lines, pattern):
    text = ' '.join(l.strip() for l in lines if l.strip())
    rows = [list(m.groups()) for m in re.finditer(pattern, text)]
    if not rows:
        sys.exit('md2data: the expression matches nowhere in the block')
    return rows


def read_blocks(lines, code):
    blocks, table = [], []

    def flush():
        if table:
            if len(table) < 2:
                sys.exit('md2data: table without header rule')
            rows = table[2:]
            if code:
                rows = [[unquote_code(c) for c in r] for r in rows]
            blocks.append({'columns': table[0], 'rows': rows})
            table.clear()

    for l in lines:
        if l.lstrip().startswith('|'):
            table.append(split_row(l))
            continue
        flush()
        if l.strip():
            blocks.append({'text': l})
    flush()
    return blocks


def write_blocks(path, blocks):
    with open(path, 'w', encoding='utf-8', newline='\n') as f:
        f.write('{"blocks": [\n')
        parts = []
        for b in blocks:
            if 'text' in b:
                parts.append(' {"text": ' + json.dumps(b['text'], ensure_ascii=False) + '}')
            else:
                rows = ',\n'.join('   ' + json.dumps(r, ensure_ascii=False) for r in b['rows'])
                parts.append(' {"columns": ' + json.dumps(b['columns'], ensure_ascii=False)
                             + ',\n  "rows": [\n' + rows + '\n  ]}')
        f.write(',\n'.join(parts))
        f.write('\n]}\n')


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('source')
    ap.add_argument('--after')
    ap.add_argument('--until')
    ap.add_argument('--table', action='store_true')
    ap.add_argument('--list', action='store_true')
    ap.add_argument('--blocks', action='store_true')
    ap.add_argument('--regex')
    ap.add_argument('--unwrap', action='store_true')
    ap.add_argument('--join-extra', action='store_true')
    ap.add_argument('--fill-down')
    ap.add_argument('--drop-empty')
    ap.add_argument('--split')
    ap.add_argument('--code', action='store_true')
    ap.add_argument('--columns')
    ap.add_argument('--name')
    ap.add_argument('--all-tables', action='store_true')
    ap.add_argument('--label')
    ap.add_argument('-o', '--out', required=True)
    a = ap.parse_args()
    if [a.table, a.list, bool(a.regex), a.blocks].count(True) != 1:
        sys.exit('md2data: give exactly one of --table, --list, --regex and --blocks')
    with open(a.source, encoding='utf-8', newline='') as f:
        lines = [l.rstrip('\n').rstrip('\r') for l in f]
    block, explicit = select_lines(lines, a.after, a.until)
    if a.blocks:
        write_blocks(a.out, read_blocks(block, a.code))
        return
    if a.regex:
        rows = read_unwrapped(block, a.regex) if a.unwrap else read_regex(block, a.regex, explicit)
        columns = a.name.split(',') if a.name else ['c%d' % i for i in range(len(rows[0]))]
    elif a.table and a.all_tables:
        label_name, label_rx = None, None
        if a.label:
            label_name, _, rx = a.label.partition('=')
            label_rx = re.compile(rx)
        header, body = read_all_tables(block, label_rx)
        idx = list(range(len(header)))
        if a.columns:
            want = a.columns.split(',')
            idx = [header.index(c) for c in want]
            header = want
        body = [[r[0]] + [r[1 + i] if 1 + i < len(r) else '' for i in idx] for r in body]
        if a.code:
            body = [[unquote_code(c) for c in r] for r in body]
        if label_name:
            columns, rows = [label_name] + header, body
        else:
            columns, rows = header, [r[1:] for r in body]
    elif a.table:
        header, body = read_table(block, explicit)
        if a.join_extra:
            n = len(header)
            body = [r[:n - 1] + ['|'.join(r[n - 1:])] if len(r) > n else r for r in body]
        if a.columns:
            want = a.columns.split(',')
            idx = [header.index(c) for c in want]
            header = want
            body = [[r[i] if i < len(r) else '' for i in idx] for r in body]
        if a.code:
            body = [[unquote_code(c) for c in r] for r in body]
        columns, rows = header, body
    else:
        items = read_list(block, explicit)
        if a.split:
            rows = []
            for it in items:
                k, sep, v = it.partition(a.split)
                if not sep:
                    # "- 7:" with nothing behind the colon-blank: the text is empty.
                    k, v = it.rstrip(a.split.strip()), ''
                rows.append([k, v])
        else:
            rows = [[it] for it in items]
        if a.code:
            rows = [[unquote_code(c) for c in r] for r in rows]
        columns = a.name.split(',') if a.name else ['key', 'value'][:len(rows[0])]
    rows = [['' if c is None else c for c in r] for r in rows]
    if a.fill_down:
        fill = [columns.index(c) for c in a.fill_down.split(',')]
        for i in range(1, len(rows)):
            rows[i] = [rows[i - 1][j] if c == '' and j in fill else c for j, c in enumerate(rows[i])]
    if a.drop_empty:
        col = columns.index(a.drop_empty)
        rows = [r for r in rows if r[col] != '']
    with open(a.out, 'w', encoding='utf-8', newline='\n') as f:
        f.write('{"columns": ' + json.dumps(columns, ensure_ascii=False) + ',\n "rows": [\n')
        f.write(',\n'.join('  ' + json.dumps(r, ensure_ascii=False) for r in rows))
        f.write('\n ]}\n')


if __name__ == '__main__':
    main()
