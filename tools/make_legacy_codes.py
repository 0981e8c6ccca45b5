#!/usr/bin/env python3
"""Builds the tables of the legacy language and country codes as mkvmerge reads and writes them
(data/langtags/legacy_*.json), by asking mkvmerge and mkvextract (mkvtoolnix) themselves.

ChapterLanguage, TagLanguage and ChapterCountry predate the IETF tags; mkvmerge turns them into
a tag by tables of its own, which are neither the registry's nor ISO's: it reads the country "uk"
(the Internet's code of the United Kingdom) as GB and writes GB back as "uk", reads "iw" but not
"in", and refuses what it has no row for. The program reads and writes them as mkvmerge does, so
the rows are mkvmerge's answers:
  legacy_languages.json          Code -> Tag     every ChapterLanguage code mkvmerge takes, and
                                                 the language of the tag it makes of it
  legacy_countries.json          Code -> Region  every ChapterCountry code mkvmerge takes, and the
                                                 region of the tag it makes of it
  legacy_countries_written.json  Region -> Code  the ChapterCountry mkvmerge writes for a region
                                                 of a tag (none for the others)
Candidates: the codes of the language table (its ISO 639-2 and deprecated rows), the private
range qaa..qtz, the withdrawn ISO 639-2 codes the program's look-up maps; every two-letter country
code and the three-letter codes of the region table and of ISO 3166-3.

Usage: tools/make_legacy_codes.py [--out DIR] [--jobs N]
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
ISO_DIR = '/usr/share/iso-codes/json'
# Withdrawn ISO 639-2 codes that FindLanguageRecord maps to their successors.
WITHDRAWN = ['mol', 'scc', 'scr']


def display(inner):
    return ('<ChapterAtom><ChapterTimeStart>00:00:01</ChapterTimeStart><ChapterDisplay><ChapterString>%d'
            '</ChapterString>%s</ChapterDisplay></ChapterAtom>' % inner)


def chapters(inners):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<Chapters><EditionEntry>'
            + ''.join(display((i, x)) for i, x in enumerate(inners)) + '</EditionEntry></Chapters>\n')


def mux(work, xml):
    """mkvmerge's refusal (its message) or None, and the displays mkvextract reads back."""
    path = os.path.join(work, 'c.xml')
    out = os.path.join(work, 'o.mkv')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(xml)
    p = subprocess.run(['mkvmerge', '-q', '-o', out, '--chapters', path], capture_output=True, text=True)
    if p.returncode >= 2:
        return p.stdout + p.stderr, None
    x = subprocess.run(['mkvextract', '-q', out, 'chapters', '-'], capture_output=True, text=True, check=True).stdout
    res = {}
    for m in re.finditer(r'<ChapterDisplay>(.*?)</ChapterDisplay>', x, re.S):
        b = m.group(1)
        n = int(re.search(r'<ChapterString>(\d+)</ChapterString>', b).group(1))
        res[n] = {k: re.findall(r'<%s>(.*?)</%s>' % (k, k), b)
                  for k in ('ChapterLanguage', 'ChapterCountry', 'ChapLanguageIETF')}
    return None, res


def taken_each(codes, inner, jobs):
    """The codes mkvmerge takes, each tried in a file of its own (for sets most of which it refuses)."""
    def one(code):
        with tempfile.TemporaryDirectory() as work:
            return code, mux(work, chapters([inner(code)]))[0] is None
    with ThreadPoolExecutor(jobs) as pool:
        return [c for c, ok in pool.map(one, codes) if ok]


def read_all(codes, inner):
    """What mkvmerge makes of each code it takes: one file, less each code it refuses (for sets
    it mostly takes). {code: displays read back}"""
    codes = list(codes)
    with tempfile.TemporaryDirectory() as work:
        while True:
            refusal, res = mux(work, chapters([inner(c) for c in codes]))
            if refusal is None:
                return {c: res[i] for i, c in enumerate(codes)}
            m = re.search(r"'([^']*)' is not a valid", refusal)
            if not m or m.group(1) not in codes:
                sys.exit('mkvmerge: ' + refusal)
            codes.remove(m.group(1))


def write_table(out_dir, name, source, columns, rows):
    path = os.path.join(out_dir, name)
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='\n') as f:
        f.write('{"source": %s,\n "columns": %s,\n "rows": [\n' % (json.dumps(source), json.dumps(columns)))
        for i, r in enumerate(rows):
            f.write('  ' + json.dumps(r, ensure_ascii=False) + (',\n' if i + 1 < len(rows) else '\n'))
        f.write(' ]}\n')
    os.replace(tmp, path)
    print('%-30s %5d rows' % (name, len(rows)))


def load_rows(path):
    with open(path, encoding='utf-8') as f:
        d = json.load(f)
    return [dict(zip(d['columns'], r)) for r in d['rows']]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--out', default=os.path.join(ROOT, 'data', 'langtags'))
    ap.add_argument('--jobs', type=int, default=os.cpu_count() or 2)
    a = ap.parse_args()
    version = subprocess.run(['mkvmerge', '--version'], capture_output=True, text=True).stdout.split('(')[0].strip()
    source = version + ' and mkvextract, asked by tools/make_legacy_codes.py'

    languages = load_rows(os.path.join(a.out, 'languages.json'))
    lang_codes = set(WITHDRAWN)
    for r in languages:
        if r['IsISO639_2'] or r['Deprecated']:
            lang_codes.update(c for c in (r['Subtag'], r['Code3'], r['CodeT']) if c)
    lang_codes.update('q%s%s' % (x, y) for x in 'abcdefghijklmnopqrst' for y in 'abcdefghijklmnopqrstuvwxyz')
    read = read_all(sorted(lang_codes), lambda c: '<ChapterLanguage>%s</ChapterLanguage>' % c)
    rows = []
    for code, d in sorted(read.items()):
        tag, = d['ChapLanguageIETF']
        rows.append([code, tag])
    write_table(a.out, 'legacy_languages.json', source, ['Code', 'Tag'], rows)

    regions = load_rows(os.path.join(a.out, 'regions.json'))
    letters = 'abcdefghijklmnopqrstuvwxyz'
    two = taken_each([x + y for x in letters for y in letters],
                     lambda c: '<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>%s</ChapterCountry>' % c, a.jobs)
    three = {r['Alpha3'].lower() for r in regions if r['Alpha3']}
    with open(os.path.join(ISO_DIR, 'iso_3166-3.json'), encoding='utf-8') as f:
        three.update(r['alpha_3'].lower() for r in json.load(f)['3166-3'])
    read = read_all(sorted(set(two) | three),
                    lambda c: '<ChapterLanguage>ger</ChapterLanguage><ChapterCountry>%s</ChapterCountry>' % c)
    rows = []
    for code, d in sorted(read.items()):
        tag, = d['ChapLanguageIETF']
        rows.append([code, tag.split('-', 1)[1]])
    write_table(a.out, 'legacy_countries.json', source, ['Code', 'Region'], rows)

    region_codes = sorted({r['Alpha2'] for r in regions if len(r['Alpha2']) == 2})
    read = read_all(region_codes, lambda c: '<ChapLanguageIETF>de-%s</ChapLanguageIETF>' % c)
    rows = []
    for region, d in sorted(read.items()):
        if d['ChapterCountry']:
            code, = d['ChapterCountry']
            rows.append([region, code])
    write_table(a.out, 'legacy_countries_written.json', source, ['Region', 'Code'], rows)


if __name__ == '__main__':
    main()
