#!/usr/bin/env python3
"""Builds the language registry tables under data/langtags/.

Sources (Debian packages, only needed to regenerate; the output is committed):
  liblangtag-common  /usr/share/liblangtag/language-subtag-registry.xml  (IANA subtag registry)
  iso-codes          /usr/share/iso-codes/json/iso_639-2/-3/-5, iso_15924, iso_3166-1
plus the hand-kept rows in tools/langtags/ (the fixed head of the language table, the two
extension singletons, the grandfathered tags and the parser messages), each carried over from
its markdown table by tools/make_langtags_hand_rows.sh (tools/md2data.py --table --code).

Row rules of the tables:
  languages   the fixed head first, then every other code ascending by Code3, then the
              deprecated two-letter subtags that have no three-letter code; qaa..qtz is the
              one row qaa
  extlangs    ascending by Subtag
  scripts     ascending by Code, except that Piqd stands right after Plrd; of the private-use
              range only Qaaa and Qabx
  regions     two-letter codes ascending, then the UN M.49 areas ascending by number
  variants    ascending by Subtag

Usage: tools/make_langtags.py [--registry FILE] [--iso-dir DIR] [--out DIR]
Differences between the sources and the hand rows are printed as notes.
"""
import argparse
import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def load_hand(name):
    with open(os.path.join(HERE, 'langtags', name), encoding='utf-8') as f:
        d = json.load(f)
    cols = [c.strip('`') for c in d['columns']]
    return [dict(zip(cols, r)) for r in d['rows']]


def load_iso(iso_dir, name, key):
    with open(os.path.join(iso_dir, name), encoding='utf-8') as f:
        return json.load(f)[key]


def write_table(out_dir, name, source, columns, rows):
    path = os.path.join(out_dir, name)
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write('{"source": %s,\n "columns": %s,\n "rows": [\n' % (
            json.dumps(source, ensure_ascii=False), json.dumps(columns, ensure_ascii=False)))
        for i, r in enumerate(rows):
            cells = [r[c] for c in columns]
            f.write('  ' + json.dumps(cells, ensure_ascii=False) + (',\n' if i + 1 < len(rows) else '\n'))
        f.write(' ]}\n')
    os.replace(tmp, path)
    print('%-20s %5d rows' % (name, len(rows)))


def texts(e, tag):
    return [x.text or '' for x in e.findall(tag)]


def first(e, tag):
    t = texts(e, tag)
    return t[0] if t else ''


def note(msg):
    print('note: ' + msg)


def build_languages(reg, iso_dir):
    i2 = load_iso(iso_dir, 'iso_639-2.json', '639-2')
    i3 = load_iso(iso_dir, 'iso_639-3.json', '639-3')
    i5 = load_iso(iso_dir, 'iso_639-5.json', '639-5')
    by2_639_2 = {r['alpha_2']: r for r in i2 if 'alpha_2' in r}
    by2_639_3 = {r['alpha_2']: r for r in i3 if 'alpha_2' in r}
    set2 = set()
    for r in i2:
        set2.add(r['alpha_3'])
        if 'bibliographic' in r:
            set2.add(r['bibliographic'])
    set3 = set(r['alpha_3'] for r in i3)
    set5 = set(r['alpha_3'] for r in i5)
    private_2 = 'qaa-qtz' in set2

    rows, tail = [], []
    for e in reg.findall('language'):
        s = first(e, 'subtag')
        row = {
            'Subtag': '', 'Code3': '', 'CodeT': '',
            'IsISO639_2': False, 'IsISO639_3': False, 'IsISO639_5': False,
            'SuppressScript': first(e, 'suppress-script'),
            'Deprecated': bool(texts(e, 'deprecated')),
            'PreferredValue': first(e, 'preferred-value'),
            'Description': ', '.join(texts(e, 'description')),
        }
        if first(e, 'scope') == 'private-use':
            # The private-use range is one row.
            if s != 'qaa':
                continue
            row['Code3'] = 'qaa'
            row['Description'] = 'Private use'
            row['IsISO639_2'] = private_2
            rows.append(row)
            continue
        if len(s) == 2:
            row['Subtag'] = s
            if s in by2_639_2:
                r = by2_639_2[s]
                row['Code3'] = r.get('bibliographic', r['alpha_3'])
                if r['alpha_3'] != row['Code3']:
                    row['CodeT'] = r['alpha_3']
            elif s in by2_639_3:
                row['Code3'] = by2_639_3[s]['alpha_3']
            else:
                if not row['Deprecated']:
                    sys.exit('two-letter subtag %s has no three-letter code and is not deprecated' % s)
                tail.append(row)
                continue
        else:
            row['Code3'] = s
        codes = [c for c in (row['Code3'], row['CodeT']) if c]
        row['IsISO639_2'] = any(c in set2 for c in codes)
        row['IsISO639_3'] = any(c in set3 for c in codes)
        row['IsISO639_5'] = any(c in set5 for c in codes)
        if row['Deprecated'] and (row['IsISO639_2'] or row['IsISO639_3'] or row['IsISO639_5']):
            note('deprecated %s is still in an ISO list; flags cleared' % row['Code3'])
            row['IsISO639_2'] = row['IsISO639_3'] = row['IsISO639_5'] = False
        rows.append(row)

    known = set(r['Code3'] for r in rows) | set(r['CodeT'] for r in rows if r['CodeT'])
    missing = sorted(((set2 - {'qaa-qtz'}) | set3 | set5) - known)
    if missing:
        note('%d ISO 639 codes are not in the registry and get no row: %s' % (len(missing), ' '.join(missing)))

    by_code3 = {r['Code3']: r for r in rows}
    head = []
    for h in load_hand('language_head.json'):
        r = by_code3.pop(h['Code3'], None)
        if r is None:
            sys.exit('head code %s is not in the registry' % h['Code3'])
        fixed = {
            'Subtag': h['Subtag'], 'Code3': h['Code3'], 'CodeT': h['CodeT'],
            'IsISO639_2': True, 'IsISO639_3': True, 'IsISO639_5': False,
            'SuppressScript': h['SuppressScript'], 'Deprecated': False, 'PreferredValue': '',
            'Description': h['Description'],
        }
        for k, v in fixed.items():
            if r[k] != v:
                note('head row %s: %s is %r in the sources, %r kept' % (h['Code3'], k, r[k], v))
        head.append(fixed)
    body = sorted(by_code3.values(), key=lambda r: r['Code3'].encode('utf-8'))
    tail.sort(key=lambda r: r['Subtag'])
    table = head + body + tail

    seen = {}
    for i, r in enumerate(table):
        for c in {r['Subtag'], r['Code3'], r['CodeT']} - {''}:
            if c in seen:
                sys.exit('code %s in rows %d and %d' % (c, seen[c], i))
            seen[c] = i
    return table, len(head), len(tail)


def build_extlangs(reg):
    rows = []
    for e in reg.findall('extlang'):
        prefixes = texts(e, 'prefix')
        if len(prefixes) != 1:
            sys.exit('extlang %s has %d prefixes' % (first(e, 'subtag'), len(prefixes)))
        rows.append({'Subtag': first(e, 'subtag'), 'Deprecated': bool(texts(e, 'deprecated')),
                     'Prefix': prefixes[0], 'Description': ', '.join(texts(e, 'description'))})
    rows.sort(key=lambda r: r['Subtag'])
    return rows


def build_scripts(reg, iso_dir):
    iso = {r['alpha_4']: r for r in load_iso(iso_dir, 'iso_15924.json', '15924')}
    rows, missing = [], []
    for e in reg.findall('script'):
        code = first(e, 'subtag')
        if code[:2] == 'Qa' and 'Qaaa' <= code <= 'Qabx' and code not in ('Qaaa', 'Qabx'):
            continue
        r = iso.get(code)
        if r:
            rows.append({'Code': code, 'Number': r['numeric'], 'Name': r['name']})
        else:
            missing.append(code)
            rows.append({'Code': code, 'Number': '', 'Name': ', '.join(texts(e, 'description'))})
    if missing:
        note('%d scripts are not in ISO 15924 of iso-codes; registry name and no number: %s'
             % (len(missing), ' '.join(missing)))
    rows.sort(key=lambda r: r['Code'])
    # Piqd follows Plrd.
    codes = [r['Code'] for r in rows]
    if 'Piqd' in codes and 'Plrd' in codes:
        piqd = rows.pop(codes.index('Piqd'))
        rows.insert([r['Code'] for r in rows].index('Plrd') + 1, piqd)
    return rows


def build_regions(reg, iso_dir):
    iso = {r['alpha_2']: r for r in load_iso(iso_dir, 'iso_3166-1.json', '3166-1')}
    two, areas = [], []
    for e in reg.findall('region'):
        code = first(e, 'subtag')
        row = {'Alpha2': '', 'Alpha3': '', 'Number': '000', 'IsCountry': False,
               'Deprecated': bool(texts(e, 'deprecated')),
               'PreferredValue': first(e, 'preferred-value'),
               'Name': ', '.join(texts(e, 'description')), 'OfficialName': ''}
        if code.isdigit():
            row['Number'] = code
            areas.append(row)
            continue
        row['Alpha2'] = code
        r = iso.get(code)
        if r:
            row.update({'Alpha3': r['alpha_3'], 'Number': r['numeric'], 'IsCountry': True,
                        'Name': r['name'], 'OfficialName': r.get('official_name', '')})
        two.append(row)
    missing = sorted(set(iso) - set(r['Alpha2'] for r in two))
    if missing:
        note('ISO 3166-1 codes not in the registry (no row): %s' % ' '.join(missing))
    two.sort(key=lambda r: r['Alpha2'])
    areas.sort(key=lambda r: r['Number'])
    return two + areas, len(two)


def build_variants(reg):
    rows = []
    for e in reg.findall('variant'):
        rows.append({'Subtag': first(e, 'subtag'), 'Deprecated': bool(texts(e, 'deprecated')),
                     'Description': ', '.join(texts(e, 'description')),
                     'Prefixes': ','.join(texts(e, 'prefix'))})
    rows.sort(key=lambda r: r['Subtag'])
    return rows


def build_grandfathered(reg):
    rows = []
    for h in load_hand('grandfathered.json'):
        if h['Deprecated'] not in ('yes', 'no'):
            sys.exit('grandfathered %s: Deprecated %r' % (h['Tag'], h['Deprecated']))
        rows.append({'Tag': h['Tag'], 'Deprecated': h['Deprecated'] == 'yes',
                     'PreferredValue': h['PreferredValue'], 'Description': h['Description']})
    regrows = {first(e, 'tag'): e for e in reg.findall('grandfathered')}
    for r in rows:
        e = regrows.pop(r['Tag'], None)
        if e is None:
            note('grandfathered %s is not in the registry' % r['Tag'])
            continue
        if bool(texts(e, 'deprecated')) != r['Deprecated'] or first(e, 'preferred-value') != r['PreferredValue']:
            note('grandfathered %s differs from the registry' % r['Tag'])
    for t in regrows:
        note('registry grandfathered %s is not kept' % t)
    return rows


def build_messages():
    rows = []
    for h in load_hand('bcp_47_rs.json'):
        text = h['English text']
        if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
            text = text[1:-1]
        rows.append({'Name': h['name'], 'Text': text})
    return rows


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--registry', default='/usr/share/liblangtag/language-subtag-registry.xml')
    ap.add_argument('--iso-dir', default='/usr/share/iso-codes/json')
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'langtags'))
    a = ap.parse_args()

    reg = ET.parse(a.registry).getroot()
    iso_version = ''
    try:
        iso_version = subprocess.run(['dpkg-query', '-W', '-f=${Version}', 'iso-codes'],
                                     capture_output=True, text=True).stdout.strip()
    except OSError:
        pass
    src = 'IANA Language Subtag Registry %s' % reg.get('date', '?')
    src_iso = src + '; iso-codes %s' % (iso_version or '?')
    os.makedirs(a.out, exist_ok=True)

    langs, nhead, ntail = build_languages(reg, a.iso_dir)
    write_table(a.out, 'languages.json', src_iso,
                ['Subtag', 'Code3', 'CodeT', 'IsISO639_2', 'IsISO639_3', 'IsISO639_5',
                 'SuppressScript', 'Deprecated', 'PreferredValue', 'Description'], langs)
    write_table(a.out, 'extlangs.json', src, ['Subtag', 'Deprecated', 'Prefix', 'Description'],
                build_extlangs(reg))
    write_table(a.out, 'scripts.json', src_iso, ['Code', 'Number', 'Name'], build_scripts(reg, a.iso_dir))
    regions, ntwo = build_regions(reg, a.iso_dir)
    write_table(a.out, 'regions.json', src_iso,
                ['Alpha2', 'Alpha3', 'Number', 'IsCountry', 'Deprecated', 'PreferredValue', 'Name',
                 'OfficialName'], regions)
    write_table(a.out, 'variants.json', src, ['Subtag', 'Deprecated', 'Description', 'Prefixes'],
                build_variants(reg))
    ext = [{'Singleton': h['Singleton'], 'Description': h['Description']} for h in load_hand('extensions.json')]
    write_table(a.out, 'extensions.json', 'registered extensions', ['Singleton', 'Description'], ext)
    write_table(a.out, 'grandfathered.json', src, ['Tag', 'Deprecated', 'PreferredValue', 'Description'],
                build_grandfathered(reg))
    write_table(a.out, 'bcp_47_rs.json', 'English texts of the tag checks', ['Name', 'Text'], build_messages())

    def count(rows, k):
        return sum(1 for r in rows if r[k])
    print('languages: %d head, %d tail, ISO 639-2 %d, 639-3 %d, 639-5 %d, deprecated %d, '
          'suppress-script %d, preferred %d, CodeT %d' % (
              nhead, ntail, count(langs, 'IsISO639_2'), count(langs, 'IsISO639_3'),
              count(langs, 'IsISO639_5'), count(langs, 'Deprecated'), count(langs, 'SuppressScript'),
              count(langs, 'PreferredValue'), count(langs, 'CodeT')))
    print('regions: %d two-letter, %d countries, %d deprecated' % (
        ntwo, count(regions, 'IsCountry'), count(regions, 'Deprecated')))


if __name__ == '__main__':
    main()
