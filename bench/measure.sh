#!/usr/bin/env bash
# The figures of the README's benchmark table: each row's benchmark with five repetitions (or
# ten child runs) and its median, beside the floor or peer measured in the same run. Needs a
# build with the benchmarks (the test command's build/, or MORVANE_BUILD_DIR), Xvfb and
# MariaDB (for the database row). Prints the benchmarks' own aggregate lines; the README says which
# counter answers which row.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${MORVANE_BUILD_DIR:-build}/bench
reps=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
only_median() { grep -E '_median|^-|Benchmark' || true; }

echo "== window: start-up over a bare Qt window, 10,000 chapters / simple tags over start-up (medians of 10 rounds)"
tools/with_xvfb.py "$bench/bench_window" --benchmark_filter=WindowSideBySide 2>&1 | grep -E 'BM_|Benchmark'

echo "== open routes: 100,000 chapters from a Matroska file by the built-in reader / by mkvextract, and as chapters XML,"
echo "   each over start-up in its round (medians of 5 rounds; MORVANE_BENCH_EARLIER adds an earlier build)"
tools/with_xvfb.py "$bench/bench_window" --benchmark_filter=OpenRoutes 2>&1 | grep -E 'BM_|Benchmark'

echo "== Matroska editor in process: hand-over of 10,000 chapters to the first paint"
QT_QPA_PLATFORM=offscreen "$bench/bench_matroska_editor" --benchmark_filter=HandOver "${reps[@]}" 2>&1 | only_median

echo "== chapters XML first load / first save in a new process (10,000 chapters; medians of 10 children)"
"$bench/bench_chapters_xml" --benchmark_filter='First.*/10000/0' 2>&1 | grep -E 'BM_|Benchmark'

echo "== peer: Python ElementTree, first parse / first write of the same kind of file in a new process"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import os, subprocess, sys, statistics
tmp = sys.argv[1]
def make(n, path):
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<Chapters>\n  <EditionEntry>\n    <EditionUID>123456789</EditionUID>\n')
        for i in range(n):
            t = lambda s: "%02d:%02d:%02d.000000000" % (s // 3600, s // 60 % 60, s % 60)
            f.write("    <ChapterAtom>\n      <ChapterUID>%d</ChapterUID>\n      <ChapterTimeStart>%s</ChapterTimeStart>\n"
                    "      <ChapterTimeEnd>%s</ChapterTimeEnd>\n      <ChapterFlagHidden>0</ChapterFlagHidden>\n"
                    "      <ChapterFlagEnabled>1</ChapterFlagEnabled>\n      <ChapterDisplay>\n"
                    "        <ChapterString>Chapter %d</ChapterString>\n        <ChapterLanguage>eng</ChapterLanguage>\n"
                    "        <ChapLanguageIETF>en</ChapLanguageIETF>\n      </ChapterDisplay>\n" % (1000000000 + i, t(i), t(i + 1), i))
            if i % 10 != 0:
                f.write("    </ChapterAtom>\n")
            if i % 10 == 9:
                f.write("    </ChapterAtom>\n")
        f.write("  </EditionEntry>\n</Chapters>\n")
code = r'''
import sys, time, xml.etree.ElementTree as ET
path, what = sys.argv[1], sys.argv[2]
if what == "save":
    tree = ET.parse(path)
t = time.process_time()
if what == "load":
    ET.parse(path)
else:
    tree.write(path + ".out.xml", encoding="UTF-8", xml_declaration=True)
print((time.process_time() - t) * 1000)
'''
for n in (10000, 100000):
    path = os.path.join(tmp, "c%d.xml" % n)
    make(n, path)
    for what in ("load", "save"):
        runs = [float(subprocess.run([sys.executable, "-c", code, path, what], capture_output=True, text=True, check=True).stdout)
                for _ in range(5)]
        print("ElementTree %s %d chapters: median %.1f ms CPU (of 5 processes)" % (what, n, statistics.median(runs)))
PY

echo "== growth: chapters XML load and save, tags XML load (1,000 / 10,000 / 100,000)"
"$bench/bench_chapters_xml" --benchmark_filter='BM_(LoadChaptersXml|SaveChaptersXml|XmlTokensOnly)/0/|BM_LoadTagsXml' "${reps[@]}" 2>&1 | only_median

echo "== files that cost the readers more than their size, by the user's route beside mkvmerge on the same file (medians of 3)"
"$bench/bench_xml_bounds" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 | only_median

echo "== attributes in bulk: one element of 12,500 / 50,000 / 200,000 (refused), 25,600 / 256,000 in elements of 256 (read)"
"$bench/bench_chapters_xml" --benchmark_filter='BM_AttributesInBulk' "${reps[@]}" 2>&1 | only_median

# A spell of a slower machine that covers only the 10k or only the 100k run moves one ratio by
# a tenth or more: five more rounds (five repetitions each), each round's ratio of the medians,
# and the median of the rounds.
echo "== growth ratios 100k / 10k, five rounds"
for round in 1 2 3 4 5; do
    "$bench/bench_chapters_xml" --benchmark_filter='BM_(LoadChaptersXml|SaveChaptersXml)/0/(10000|100000)$|BM_LoadTagsXml/(10000|100000)$' \
        "${reps[@]}" --benchmark_format=json 2>/dev/null > "$tmp/growth$round.json"
done
python3 - "$tmp" <<'PY'
import json, statistics, sys
rows = {"chapters load": "BM_LoadChaptersXml/0/", "chapters save": "BM_SaveChaptersXml/0/", "tags load": "BM_LoadTagsXml/"}
ratios = {row: [] for row in rows}
for round in range(1, 6):
    with open("%s/growth%d.json" % (sys.argv[1], round)) as f:
        runs = json.load(f)["benchmarks"]
    medians = {b["run_name"]: b["cpu_time"] for b in runs if b.get("aggregate_name") == "median"}
    for row, name in rows.items():
        ratios[row].append(medians[name + "100000"] / medians[name + "10000"])
for row, r in ratios.items():
    print("%-14s rounds %s; median %.1fx" % (row, " ".join("%.1fx" % x for x in r), statistics.median(r)))
PY

# mkvmerge takes CPU-minutes to make the Matroska files of many chapters: MORVANE_BENCH_KEEP keeps
# them for the next run. One iteration a repetition, three repetitions: mkvextract alone takes
# half a minute for the largest.
echo "== files of many chapters: the split into 1,250 / 10,000 parts beside mkvmerge on the source;"
echo "   Matroska files of 120,000 / 200,000 chapters beside the XML route, mkvextract and mkvmerge -J"
"$bench/bench_many_chapters" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>&1 | only_median

echo "== language tables, first use in a new process"
"$bench/bench_langtags" --benchmark_filter='FirstUse|EmptyCall' 2>&1 | grep -E 'BM_|Benchmark'

echo "== time-code list of 200,000 lines"
"$bench/bench_large_lists" --benchmark_filter='ReadTimeCodeList/200000' "${reps[@]}" 2>&1 | only_median

echo "== database title search, common first word, 100,000 movies (the program / the statement alone)"
"$bench/bench_chapterdb" --benchmark_filter='CommonFirstWord' "${reps[@]}" 2>&1 | only_median

echo "== Matroska chapters and tags, in process"
"$bench/bench_matroska_reader" --benchmark_filter='BM_ReaderChaptersAndTags/' "${reps[@]}" 2>&1 | only_median
