/*
 * Checks the splitter from its arithmetic up to the written files. Settings go in first;
 * BuildParts turns them and a chapter count into parallel lists of part starts and ends;
 * SplitMkChapters and SplitSimpleChaps then copy each part out, shift its times to begin at 0 and,
 * with saving on, write it beside the source. A part that cannot be written is kept as a write
 * failure while the split itself still counts as done, so tests look at the return value and at
 * the failures separately. Two tests set global hooks around the writing and clear them
 * afterwards.
 */
#include "editors/SplitChapters.h"

#include "base/TextFiles.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/SimpleChapters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using testtimes::S;

// An edition of `count` top-level chapters at 0, 60 s, 120 s, ... named "C1", "C2", ...
TEditionEntry *addEdition(TMkChapters &tree, int count, qint64 duration = 0)
{
    // The position is the current count, so repeated calls append editions in order. That lets a
    // test address them by the order in which it made them.
    TEditionEntry *e = tree.AddEdition(tree.Count(), 0, false, false, false);
    for (int i = 0; i < count; ++i) {
        TChapterAtom *a = e->AppendAtom();
        a->SetStart(i * 60 * S);
        // Each chapter gets an end so that a test can see the parts drop it at the top level.
        a->SetEnd(i * 60 * S + 30 * S);
        a->AddDisplay(0, QStringLiteral("C%1").arg(i + 1), QStringLiteral("en"), ntNone, false, 0);
    }
    // A duration of 0 stands for an edition that states none, which changes how the last part's
    // duration is found.
    e->SetDuration(duration);
    tree.Renumber();
    return e;
}

// Joins the two parallel lists into pairs, both ends inclusive, so that a whole split compares in
// one step.
QList<QPair<int, int>> partsOf(const TSplitChapters &s)
{
    QList<QPair<int, int>> parts;
    for (qsizetype i = 0; i < s.PartStarts.Count(); ++i)
        parts.append({s.PartStarts[i], s.PartEnds[i]});
    return parts;
}

// The input numbers count from 1, while the resulting pairs count from 0: split point 4 begins a
// part at index 3. What firsts means depends on the mode, and lasts is used for ranges only.
struct PartsCase
{
    const char *what;
    TSplitMode mode;
    int chapters;
    QList<int> firsts; // X, split points or range starts
    QList<int> lasts;  // range ends
    QList<QPair<int, int>> parts; // 0-based; empty: nothing to split
};

TEST(SplitChaptersTest, PartsByModeAndTheirEdges)
{
    // Blocks and points need at least two parts to succeed: 5 of 5, or point 1 alone, would only
    // give the whole list back. Points are taken as they come, each having to lie after the one
    // before. In 4, 2, 4, 15, 6 only the first 4 cuts: 2 and the second 4 do not lie after it, 15
    // is past chapter 10, and 6, coming after 15, is not taken either.
    const QList<PartsCase> cases = {
        {"X 5 of 12", smXChaps, 12, {5}, {}, {{0, 4}, {5, 9}, {10, 11}}},
        {"X 5 of 5", smXChaps, 5, {5}, {}, {}},
        {"two chapters", smXChaps, 2, {2}, {}, {}},
        {"points 1 4 8 of 10", smIndividual, 10, {1, 4, 8}, {}, {{0, 2}, {3, 6}, {7, 9}}},
        {"point 1 alone", smIndividual, 10, {1}, {}, {}},
        {"no points", smIndividual, 10, {}, {}, {}},
        {"the last chapter starts a part", smIndividual, 10, {10}, {}, {{0, 8}, {9, 9}}},
        {"point beyond the list", smIndividual, 10, {11}, {}, {}},
        {"points out of order, repeated and beyond", smIndividual, 10, {4, 2, 4, 15, 6}, {}, {{0, 2}, {3, 9}}},
        {"ranges 2-4 and 6-open", smByParts, 10, {2, 6}, {4, 0}, {{1, 3}, {5, 9}}},
        {"range on the last chapter", smByParts, 10, {10}, {10}, {{9, 9}}},
        {"unusable ranges", smByParts, 10, {11, 3, 0, 5}, {0, 11, 2, 3}, {}},
        {"more starts than ends", smByParts, 10, {1, 5}, {3}, {{0, 2}}},
    };
    // Ranges follow other rules: one usable range is enough, and chapters outside all ranges are
    // left out. Of the unusable ones, 11-open starts past chapter 10, 3-11 ends past it, 0-2
    // starts before chapter 1, and 5-3 runs backwards. An end of 0 reaches to the last chapter, so
    // 6-open of 10 gives indexes 5 to 9.
    for (const PartsCase &c : cases) {
        TSplitChapters s;
        s.SetMode(c.mode);
        if (c.mode == smXChaps)
            s.SetXChaps(c.firsts.value(0));
        else if (c.mode == smIndividual)
            for (int p : c.firsts)
                s.AddSplitPoint(p);
        else
            for (int i = 0; i < c.firsts.size(); ++i) {
                // A start without an end goes into RangeStarts alone, which makes the lists
                // unequal in length. Only complete pairs count, so start 5 in the last case yields
                // no part.
                if (i < c.lasts.size())
                    s.AddRange(c.firsts[i], c.lasts[i]);
                else
                    s.RangeStarts.Add(c.firsts[i]);
            }
        const bool made = s.BuildParts(c.chapters);
        EXPECT_EQ(made, !c.parts.isEmpty()) << c.what;
        // When no part comes out, the code says too few chapters whatever the cause, including
        // unusable points and ranges.
        EXPECT_EQ(s.ResultCode(), made ? srcPartsMade : srcTooFewChapters) << c.what;
        EXPECT_EQ(partsOf(s), c.parts) << c.what;
    }
}

TEST(SplitChaptersTest, NamesAndTheirCleaning)
{
    TSplitChapters s;
    // The smallest block is two chapters, so 1 is raised to 2.
    s.SetXChaps(1);
    EXPECT_EQ(s.XChaps, 2);
    s.BaseName = QStringLiteral("movie");
    // The second argument is the edition number counted from 1; with 0 the name carries no
    // edition.
    EXPECT_EQ(s.PartFileName(3, 0), "movie_3");
    EXPECT_EQ(s.PartFileName(2, 1), "movie_E1_2");
    // Separators and the characters * ? < > | : are removed, leading dots vanish, and a run of
    // dots inside shrinks to one. So "../../etc/x" leaves "etcx", a single file name without a
    // folder. If nothing is left, naming falls back to the source's name with a counter.
    const QList<QPair<QString, QString>> names = {
        {"../../etc/x", "etcx"}, {"a\\b:c*d?e<f>g|h", "abcdefgh"}, {"....", ""}, {"a...b", "a.b"}, {"Part", "Part"}};
    for (const auto &[given, kept] : names) {
        s.SetNewName(given);
        EXPECT_EQ(s.NewName, kept) << given.toStdString();
        EXPECT_EQ(s.Naming, kept.isEmpty() ? sfnCounted : sfnNewName) << given.toStdString();
    }
    // The loop ended on "Part", and that new name now wins over the base name "movie". The order
    // of the list above therefore matters.
    EXPECT_EQ(s.PartFileName(1, 0), "Part_1");
}

TEST(SplitChaptersTest, MatroskaPartsStartAtZeroAndAreWrittenBesideTheSource)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("split-mk"));
    TMkChapters tree;
    // Twelve chapters at the default of five give chapters 1-5, 6-10 and 11-12, starting at 0, 300
    // and 600 s. The duration of 800 s lies beyond the last start of 660 s.
    TEditionEntry *e = addEdition(tree, 12, 800 * S);
    // A nested chapter moves with its parent.
    TChapterAtom *nested = e->GetAtom(5)->Atoms.Append(std::make_unique<TChapterAtom>());
    // The parent is chapter 6 at 300 s, the first chapter of the second part, so 310-320 s must
    // become 10-20 s there.
    nested->SetStart(310 * S);
    nested->SetEnd(320 * S);
    tree.Renumber();

    // The folder is looked through for leftovers of killed saves once, not at every part.
    QStringList looked;
    SetFolderSweepHook([&looked](const QString &folder) { looked.append(folder); });
    TSplitChapters s;
    s.SetSave(true);
    const bool split = s.SplitMkChapters(dir + "/movie.mkv", tree, 0);
    // The hook is global and refers to a local list, so it is cleared before the first check that
    // could leave the test.
    SetFolderSweepHook({});
    ASSERT_TRUE(split);
    EXPECT_EQ(looked, QStringList{dir});
    ASSERT_EQ(s.Results.size(), 3u);
    // The parts are chapter XML whatever the source was, so .xml takes the place of .mkv.
    EXPECT_EQ(s.Results[0].Name, dir + "/movie_1.xml");
    EXPECT_EQ(s.Results[2].Name, dir + "/movie_3.xml");
    EXPECT_EQ(s.WrittenFiles(), (QStringList{dir + "/movie_1.xml", dir + "/movie_2.xml", dir + "/movie_3.xml"}));
    EXPECT_TRUE(s.WriteFailures().isEmpty());

    // Second part: chapters 6 to 10, first at 300 s.
    TEditionEntry *part = s.Results[1].Chapters->GetEdition(0);
    ASSERT_EQ(part->Atoms.Count(), 5);
    EXPECT_EQ(part->Name, "Edition entry");
    EXPECT_FALSE(part->FlagDefault || part->FlagHidden || part->FlagOrdered);
    EXPECT_EQ(part->GetAtom(0)->Start, 0);
    EXPECT_EQ(part->GetAtom(0)->StartText, "00:00:00.000000000");
    // Chapter 10 starts at 540 s, less the part's 300 s. Its end of 570 s is not carried over:
    // top-level ends are dropped, while nested ends are kept and shifted.
    EXPECT_EQ(part->GetAtom(4)->Start, 240 * S);
    EXPECT_TRUE(part->GetAtom(4)->EndText.isEmpty());
    EXPECT_EQ(part->GetAtom(0)->GetDisplay(0)->ChapterString, "C6");
    EXPECT_EQ(part->GetAtom(0)->Atoms.At(0)->Start, 10 * S);
    EXPECT_EQ(part->GetAtom(0)->Atoms.At(0)->End, 20 * S);
    // The dropped top-level ends are not counted as a difference worth a note.
    EXPECT_TRUE(s.PartNotes().isEmpty());
    // Duration: next part's first start minus the offset; the last part: edition end minus offset.
    EXPECT_EQ(part->Duration, 300 * S);
    EXPECT_EQ(s.Results[2].Chapters->GetEdition(0)->Duration, 800 * S - 600 * S);

    TMkChapters back;
    QString error;
    // Reading the file back shows that the shifted times reached the disk and not only the trees
    // in memory: chapter 12 moves from 660 to 60 s.
    LoadChaptersXml(back, error, dir + "/movie_3.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(back.GetEdition(0)->Atoms.Count(), 2);
    EXPECT_EQ(back.GetEdition(0)->GetAtom(1)->Start, 60 * S);
    // The source itself is untouched.
    EXPECT_EQ(e->GetAtom(5)->Start, 300 * S);
    // Chapter 6 still ends at 330 s, so the parts were made from copies.
    EXPECT_EQ(e->GetAtom(5)->EndText, "00:05:30.000000000");
}

// Source and expected parts share one small notation, which addAtoms reads and describe writes, so
// a case can be compared as text. Notes are matched by their start only, which leaves the rest of
// the wording free.
struct NestCase
{
    const char *what;
    const char *source; // chapters as "name start[-end]" in seconds, nested ones in braces
    bool ordered;
    QList<int> points;
    QStringList parts; // each part's chapters, written alike
    QStringList notes; // each note's start
};

// Parses "a 0, b 300 {b1 330-340}, c 600" into atoms (times in seconds).
void addAtoms(TOwningList<TChapterAtom> &atoms, const QString &spec, int &at)
{
    // Each round reads one chapter, and a closing brace ends the level without being consumed, as
    // the caller steps over it. The position is shared through the reference, so the outer level
    // goes on where the nested one stopped. A specification must not have blanks before a closing
    // brace or at its end, since they would produce a chapter without a name.
    while (at < spec.size() && spec[at] != QLatin1Char('}')) {
        while (at < spec.size() && (spec[at] == QLatin1Char(' ') || spec[at] == QLatin1Char(',')))
            ++at;
        int end = at;
        while (end < spec.size() && spec[end] != QLatin1Char(',') && spec[end] != QLatin1Char('{')
               && spec[end] != QLatin1Char('}'))
            ++end;
        // The name and the times are parted at the blank, so a name may hold a dash, as "one-b"
        // does, but no blank.
        const QStringList fields = spec.mid(at, end - at).trimmed().split(QLatin1Char(' '));
        auto atom = std::make_unique<TChapterAtom>();
        atom->AddDisplay(0, fields[0], QStringLiteral("en"), ntNone, false, 0);
        const QStringList times = fields.value(1).split(QLatin1Char('-'));
        atom->SetStart(times[0].toLongLong() * S);
        // Without a dash no end is set at all, which differs from an end at 0.
        if (times.size() > 1)
            atom->SetEnd(times[1].toLongLong() * S);
        // The list takes the chapter over, and the pointer it returns is what the nested chapters
        // are attached to.
        TChapterAtom *made = atoms.Append(std::move(atom));
        at = end;
        if (at < spec.size() && spec[at] == QLatin1Char('{')) {
            ++at;
            addAtoms(made->Atoms, spec, at);
            ++at; // the closing brace
        }
    }
}

// The reverse of addAtoms, used for the comparison. The end is printed when its text is set,
// whatever its value, so an end held at 0 shows as "0-0" and a missing one shows nothing. Times
// are whole seconds, so the division loses nothing.
QString describe(const TOwningList<TChapterAtom> &atoms)
{
    QStringList parts;
    for (const TChapterAtom *a : atoms) {
        QString text = a->GetDisplay(0)->ChapterString + QLatin1Char(' ') + QString::number(a->Start / S);
        if (!a->EndText.isEmpty())
            text += QLatin1Char('-') + QString::number(a->End / S);
        if (!a->Atoms.IsEmpty())
            text += QStringLiteral(" {") + describe(a->Atoms) + QLatin1Char('}');
        parts << text;
    }
    return parts.join(QStringLiteral(", "));
}

// Nested chapters move with their parent, start and end; a time before its part's start, which
// the part cannot hold, is held at 0 and said; an ordered edition's parts are not ordered, and say so.
TEST(SplitChaptersTest, NestedChaptersMoveWithTheirParentAndTimesBeforeThePartAreSaid)
{
    const char *source = "one 0, one-b 300, two 600-1200 {two-sub 900-960 {deep 910-920}}, three 1200";
    // An edition whose chapters are not in the order of their times.
    const char *unordered = "a 600-700 {a1 620}, b 0 {b1 30-40}, c 300 {c1 200-320}";
    // The offset is the start of the part's first chapter, not its earliest time. Split at 2, the
    // ordinary source moves back by 300 s: "deep" goes from 910-920 to 610-620. Split at 3, the
    // unordered one has a first part starting at 600 s, so b at 0 and b1 at 30-40 all become 0.
    // Its second part starts at 300 s, so c1 at 200-320 becomes 0-20. Each time held at 0 has a
    // note of its own, four in all.
    const QList<NestCase> cases = {
        {"split at 2", source, false, {2}, {"one 0", "one-b 0, two 300 {two-sub 600-660 {deep 610-620}}, three 900"}, {}},
        {"split at 3", source, false, {3}, {"one 0, one-b 300", "two 0 {two-sub 300-360 {deep 310-320}}, three 600"}, {}},
        {"split at 4", source, false, {4}, {"one 0, one-b 300, two 600 {two-sub 900-960 {deep 910-920}}", "three 0"}, {}},
        {"ordered: said", source, true, {3}, {"one 0, one-b 300", "two 0 {two-sub 300-360 {deep 310-320}}, three 600"},
         {"EditionEntry 1 - EditionFlagOrdered was left out"}},
        {"a part starting late", unordered, false, {2}, {"a 0 {a1 20}", "b 0 {b1 30-40}, c 300 {c1 200-320}"}, {}},
        {"earlier chapters in a later part", unordered, false, {3}, {"a 0 {a1 20}, b 0 {b1 0-0}", "c 0 {c1 0-20}"},
         {"ChapterAtom 1.2 - ChapterTimeStart 00:00:00.000 lies before the start of part 1 (00:10:00.000)",
          "ChapterAtom 1.2.1 - ChapterTimeStart 00:00:30.000 lies before the start of part 1",
          "ChapterAtom 1.2.1 - ChapterTimeEnd 00:00:40.000 lies before",
          "ChapterAtom 1.3.1 - ChapterTimeStart 00:03:20.000 lies before the start of part 2 (00:05:00.000)"}},
    };
    for (const NestCase &c : cases) {
        TMkChapters tree;
        // The two flags besides ordered are set, so that the checks below can tell that the parts
        // kept them.
        TEditionEntry *e = tree.AddEdition(0, 0, c.ordered, true, true);
        int at = 0;
        addAtoms(e->Atoms, QString::fromUtf8(c.source), at);
        tree.Renumber();
        TSplitChapters s;
        s.SetMode(smIndividual);
        for (int p : c.points)
            s.AddSplitPoint(p);
        // An empty file name keeps the split in memory, as only the trees and the notes matter
        // here.
        ASSERT_TRUE(s.SplitMkChapters(QString(), tree, 0)) << c.what;
        QStringList parts;
        for (const TSplitPart &p : s.Results) {
            parts << describe(p.Chapters->GetEdition(0)->Atoms);
            // The edition's other flags stay as they were.
            EXPECT_TRUE(p.Chapters->GetEdition(0)->FlagDefault && p.Chapters->GetEdition(0)->FlagHidden) << c.what;
            EXPECT_FALSE(p.Chapters->GetEdition(0)->FlagOrdered) << c.what;
        }
        EXPECT_EQ(parts, c.parts) << c.what;
        // The count is compared as well, because the loop below stops at the shorter list and
        // would miss a surplus note.
        EXPECT_EQ(s.PartNotes().size(), c.notes.size()) << c.what << ": " << s.PartNotes().join('\n').toStdString();
        for (int i = 0; i < c.notes.size() && i < s.PartNotes().size(); ++i)
            EXPECT_TRUE(s.PartNotes()[i].startsWith(c.notes[i])) << c.what << ": " << s.PartNotes()[i].toStdString();
    }

    // Many such times: the first ten said, the rest counted.
    TMkChapters many;
    TEditionEntry *e = many.AddEdition(0, 0, false, false, false);
    // The first chapter lies at 1000 s and the fourteen after it at 0 to 13 s, each of them far
    // before the start of the part that opens with it.
    QString spec = QStringLiteral("late 1000");
    for (int i = 0; i < 14; ++i)
        spec += QStringLiteral(", early%1 %2").arg(i).arg(i);
    int at = 0;
    addAtoms(e->Atoms, spec, at);
    many.Renumber();
    TSplitChapters s;
    s.SetMode(smIndividual);
    // The cut at the last of the 15 chapters puts early0 to early12 into the first part, which
    // makes 13 times before 1000 s. early13 opens its own part and is fine. Ten notes and the line
    // for the other 3 make 11.
    s.AddSplitPoint(15);
    ASSERT_TRUE(s.SplitMkChapters(QString(), many, 0));
    ASSERT_EQ(s.PartNotes().size(), 11);
    EXPECT_TRUE(s.PartNotes().last().startsWith("3 more times lie before")) << s.PartNotes().last().toStdString();
}

TEST(SplitChaptersTest, LastPartDurationWithoutEditionDurationIsItsLastStart)
{
    TMkChapters tree;
    addEdition(tree, 7, 0);
    TSplitChapters s;
    ASSERT_TRUE(s.SplitMkChapters(QString(), tree, 0));
    EXPECT_EQ(s.Results[1].Name, "_2"); // no file: no folder and no extension, nothing written
    // The second part holds chapters 6 and 7 at 300 and 360 s. With no edition duration to
    // subtract from, the last start of 60 s in the part serves as its duration.
    EXPECT_EQ(s.Results[1].Chapters->GetEdition(0)->Duration, 60 * S);
    EXPECT_TRUE(s.WrittenFiles().isEmpty());
}

TEST(SplitChaptersTest, EditionsByNumber)
{
    TMkChapters tree;
    addEdition(tree, 12);
    addEdition(tree, 7);
    TSplitChapters all;
    // An edition of -1 means all of them. The names then carry the edition number, counted from 1,
    // since the part numbers begin again in each: 12 chapters give three parts and 7 give two.
    // Saving is off, so the folder need not exist.
    ASSERT_TRUE(all.SplitMkChapters("/data/film.xml", tree, -1));
    QStringList names;
    for (const TSplitPart &p : all.Results)
        names << QFileInfo(p.Name).fileName();
    EXPECT_EQ(names, (QStringList{"film_E1_1.xml", "film_E1_2.xml", "film_E1_3.xml", "film_E2_1.xml", "film_E2_2.xml"}));

    TSplitChapters beyond;
    // A single edition is chosen by its index from 0, so 2 is one past the two editions here. An
    // empty tree gives the same result code even for 0.
    EXPECT_FALSE(beyond.SplitMkChapters("/data/film.xml", tree, 2));
    EXPECT_EQ(beyond.ResultCode(), srcNoEdition);
    TMkChapters empty;
    EXPECT_FALSE(beyond.SplitMkChapters("/data/film.xml", empty, 0));
    EXPECT_EQ(beyond.ResultCode(), srcNoEdition);

    // Every edition too short: no success.
    TMkChapters small;
    addEdition(small, 2);
    addEdition(small, 5);
    TSplitChapters none;
    // Five chapters make just one block of five, so neither edition can be cut.
    EXPECT_FALSE(none.SplitMkChapters("/data/small.xml", small, -1));
    EXPECT_EQ(none.ResultCode(), srcTooFewChapters);
    EXPECT_TRUE(none.Results.empty());
}

TEST(SplitChaptersTest, UnreadableXmlKeepsTheError)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("split-bad"));
    testsupport::writeFile(dir + "/bad.xml", "<Chapters><EditionEntry>");
    TSplitChapters s;
    EXPECT_FALSE(s.SplitXmlFile(dir + "/bad.xml", 0));
    EXPECT_EQ(s.ResultCode(), srcUnreadableXml);
    EXPECT_FALSE(s.ErrorText().isEmpty());
    // A missing file is reported with the same code as broken XML.
    EXPECT_FALSE(s.SplitXmlFile(dir + "/none.xml", 0));
    EXPECT_EQ(s.ResultCode(), srcUnreadableXml);
}

TEST(SplitChaptersTest, FlatListsShiftTimesAndThumbnails)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("split-flat"));
    TSimpleChaps list;
    list.Format = cfmultiAVCHD_txt;
    list.FileName = dir + "/disc.chapters.txt";
    list.Extension = QStringLiteral(".txt");
    for (int i = 0; i < 6; ++i) {
        TChapterData *c = list.AddChapter();
        c->StartNs = i * 100 * S;
        // The texts are set to something that is no time, to show which ones the split writes anew
        // from the nanosecond values.
        c->TimeText = QStringLiteral("whatever");
        c->Name1 = QStringLiteral("N%1").arg(i + 1);
        // Chapter 5's thumbnail lies before its part's start and stays as it is.
        c->EndTimeNs = i == 4 ? 250 * S : i * 100 * S + 10 * S;
        c->EndTimeText = QStringLiteral("thumb");
    }
    TSplitChapters s;
    s.SetSave(true);
    s.SetMode(smIndividual);
    // Chapters 4 to 6 form the second part, moved back by 300 s: starts at 300, 400 and 500 s
    // become 0, 100 and 200 s.
    s.AddSplitPoint(4);
    ASSERT_TRUE(s.SplitSimpleChaps(list));
    ASSERT_EQ(s.Results.size(), 2u);
    const TSimpleChaps &second = *s.Results[1].List;
    // A part of a flat list carries its path in the list's own FileName, and the Name of the
    // result stays empty.
    EXPECT_TRUE(s.Results[1].Name.isEmpty());
    // Only the last extension is split off, so the ".chapters" inside the name stays in front of
    // the counter.
    EXPECT_EQ(second.FileName, dir + "/disc.chapters_2.txt");
    EXPECT_EQ(second.Format, cfmultiAVCHD_txt);
    ASSERT_EQ(second.Count(), 3);
    EXPECT_EQ(second.GetChapter(0)->TimeText, "00:00:00.000");
    EXPECT_EQ(second.GetChapter(2)->TimeText, "00:03:20.000");
    // Chapter 4's thumbnail moves from 310 to 10 s and its text is written anew.
    EXPECT_EQ(second.GetChapter(0)->EndTimeText, "00:00:10.000");
    EXPECT_EQ(second.GetChapter(1)->EndTimeNs, 250 * S);
    // Chapter 5's thumbnail at 250 s lies before the part's 300 s, so neither its value nor its
    // text is touched, and the file below carries the old text.
    EXPECT_EQ(second.GetChapter(1)->EndTimeText, "thumb");
    EXPECT_EQ(second.GetChapter(2)->Name1, "N6");
    EXPECT_EQ(testsupport::readFile(dir + "/disc.chapters_2.txt"),
              "00:00:00.000\t \tN4\\n\\n\\n\t00:00:10.000\n"
              "00:01:40.000\t \tN5\\n\\n\\n\tthumb\n"
              "00:03:20.000\t \tN6\\n\\n\\n\t00:03:30.000\n");
}

TEST(SplitChaptersTest, ExistingPartsAreReplacedOnlyWhenAllowedAndFailuresAreKept)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("split-exists"));
    TSimpleChaps list;
    list.Format = cfOGG_txt;
    list.FileName = dir + "/c.txt";
    list.Extension = QStringLiteral(".txt");
    for (int i = 0; i < 4; ++i)
        list.AddChapter()->StartNs = i * S;
    // Takes the first part's name before the split.
    testsupport::writeFile(dir + "/c_1.txt", "keep me");

    TSplitChapters kept;
    kept.SetSave(true);
    kept.SetXChaps(2);
    // No replace question is set, so an existing file is left alone. The split still returns true,
    // and the second part is written in spite of the first one's failure.
    ASSERT_TRUE(kept.SplitSimpleChaps(list));
    EXPECT_EQ(testsupport::readFile(dir + "/c_1.txt"), "keep me");
    ASSERT_EQ(kept.WriteFailures().size(), 1);
    EXPECT_EQ(kept.WriteFailures().at(0).FileName, dir + "/c_1.txt");
    EXPECT_EQ(kept.WrittenFiles(), QStringList{dir + "/c_2.txt"});

    TSplitChapters replaced;
    replaced.SetSave(true);
    replaced.SetXChaps(2);
    QStringList asked;
    replaced.SetReplaceQuestion([&](const QString &f) {
        asked << f;
        return true;
    });
    ASSERT_TRUE(replaced.SplitSimpleChaps(list));
    // Both names are asked about because the first splitter left c_2.txt behind, so the two blocks
    // depend on their order.
    EXPECT_EQ(asked, (QStringList{dir + "/c_1.txt", dir + "/c_2.txt"}));
    EXPECT_TRUE(testsupport::readFile(dir + "/c_1.txt").startsWith("CHAPTER01=00:00:00.000\n"));
    EXPECT_TRUE(replaced.WriteFailures().isEmpty());

    // A folder that cannot take files: every part is a failure with a reason.
    list.FileName = dir + "/missing/c.txt";
    TSplitChapters failed;
    failed.SetSave(true);
    failed.SetXChaps(2);
    // The parts themselves were made and could still be opened, so this counts as a split although
    // nothing reached the disk.
    ASSERT_TRUE(failed.SplitSimpleChaps(list));
    ASSERT_EQ(failed.WriteFailures().size(), 2);
    EXPECT_FALSE(failed.WriteFailures().at(1).ErrorText.isEmpty());
    EXPECT_TRUE(failed.WrittenFiles().isEmpty());
}

// A part takes its name only where what was checked still holds at the commit: a free name that
// another program takes while the part is written, or a file the user agreed to replace that
// another program saves meanwhile, stays that program's, and the part is a failure that says so.
TEST(SplitChaptersTest, APartIsNamedOnlyOverWhatWasChecked)
{
    // Another program's save: its own file renamed over the name; its new file: made with O_EXCL.
    auto saveAsOther = [](const QString &path) {
        // The rename swaps in a different file under the same name in one step, so the name never
        // goes missing; only the file behind it changes.
        ASSERT_TRUE(testsupport::writeFile(path + ".other", "other"));
        ASSERT_EQ(::rename(QFile::encodeName(path + ".other").constData(), QFile::encodeName(path).constData()), 0);
    };
    auto createAsOther = [](const QString &path) {
        // O_EXCL makes the open fail if the name already exists, so the test also proves that the
        // name is still free at the moment the hook runs.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "other", 5), 5);
        ::close(fd);
    };
    const QString made = QStringLiteral("was made by another program meanwhile; it was not replaced.");
    const QString changed = QStringLiteral("was changed by another program meanwhile; it was not written.");
    // The cases differ in when the other program steps in. A free name can only be taken while the
    // part is written. An agreed replacement can change at that time too, or right after the
    // answer, so what was checked must already be fixed when the question is put. The last case
    // has no interference and must replace the file, as a guard against refusing too much.
    const struct
    {
        const char *what;
        bool part2Exists;                            // part 2 is there before the split ("old")
        std::function<void(const QString &)> asked;  // another program, after the user agreed
        std::function<void(const QString &)> writing; // another program, while part 2 is written
        QByteArray part2;                            // part 2 afterwards; empty: the split's
        QString failure;                             // the end of part 2's failure; empty: none
    } cases[] = {
        {"free name taken while written", false, {}, createAsOther, "other", made},
        {"agreed replacement saved while written", true, {}, saveAsOther, "other", changed},
        {"agreed replacement saved after the question", true, saveAsOther, {}, "other", changed},
        {"agreed replacement kept still", true, {}, {}, {}, {}},
    };
    // Both kinds of source go through every case, since each has its own split method and must
    // keep to the same rule.
    for (const bool xml : {true, false}) {
        for (const auto &c : cases) {
            const std::string what = std::string(xml ? "xml, " : "text, ") + c.what;
            const QString dir = testsupport::makeTempDir(QStringLiteral("split-commit"));
            const QString ext = xml ? QStringLiteral(".xml") : QStringLiteral(".txt");
            const QString part2 = dir + "/c_2" + ext;
            if (c.part2Exists)
                ASSERT_TRUE(testsupport::writeFile(part2, "old"));
            TSplitChapters s;
            s.SetSave(true);
            // Six chapters in twos give three parts, so the disputed second one has a neighbour
            // before and after it that must still be written.
            s.SetXChaps(2);
            // The other program's save runs inside the question, after the file was found and
            // before the splitter hears the answer.
            s.SetReplaceQuestion([&](const QString &f) {
                if (c.asked)
                    c.asked(f);
                return true;
            });
            // The hook is called with the path about to be committed, so it is limited to the
            // second part, and the others go through undisturbed.
            SetBeforeCommitHook([&](const QString &f) {
                if (f == part2 && c.writing)
                    c.writing(f);
            });
            if (xml) {
                TMkChapters tree;
                addEdition(tree, 6);
                ASSERT_TRUE(s.SplitMkChapters(dir + "/c.xml", tree, 0)) << what;
            } else {
                TSimpleChaps list;
                list.Format = cfOGG_txt;
                list.FileName = dir + "/c.txt";
                list.Extension = ext;
                for (int i = 0; i < 6; ++i)
                    list.AddChapter()->StartNs = i * S;
                ASSERT_TRUE(s.SplitSimpleChaps(list)) << what;
            }
            // The hook refers to this round's variables and is cleared before they go.
            SetBeforeCommitHook({});
            // Without interference the agreed replacement must have happened and all three parts
            // be written.
            if (c.part2.isEmpty()) {
                EXPECT_NE(testsupport::readFile(part2), "old") << what;
                EXPECT_TRUE(s.WriteFailures().isEmpty()) << what;
                EXPECT_EQ(s.WrittenFiles().size(), 3) << what;
                continue;
            }
            // The other program's content must survive, since losing it is what the check at the
            // commit prevents.
            EXPECT_EQ(testsupport::readFile(part2), c.part2) << what;
            EXPECT_EQ(s.WriteFailures().size(), 1) << what;
            for (const TSplitWriteFailure &f : s.WriteFailures()) {
                EXPECT_EQ(f.FileName, part2) << what;
                EXPECT_EQ(f.ErrorText, "\"" + part2 + "\" " + c.failure) << what;
            }
            // One failed part does not end the run: the third is still written after it.
            EXPECT_EQ(s.WrittenFiles(), (QStringList{dir + "/c_1" + ext, dir + "/c_3" + ext})) << what;
            // Three files are the two written parts and the other program's own. Hidden files are
            // counted so that a temporary file left by the abandoned part would show up. The
            // source is never on disk here.
            EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 3) << what << ": a file left aside";
        }
    }
}

} // namespace
