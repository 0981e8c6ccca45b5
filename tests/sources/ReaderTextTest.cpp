#include "base/RegEx.h"
#include "common/TestSupport.h"
#include "model/TimesEx.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

namespace {

struct Entry {
    const char *time;
    qint64 ns;
    const char *name1;
};

// Detection (which also normalises the line breaks) followed by the reader of the format.
TLoadError DetectAndRead(const QString &ext, const QString &text, TSimpleChaps &list, TMorvanes editor = mvNone)
{
    TLoadSystem ls;
    ls.TargetEditor = editor;
    list.Extension = ext;
    list.Text = text;
    const TLoadError detected = ls.DetectChapterFormat(list);
    if (detected != leOK)
        return detected;
    return ls.ReadDetectedText(list);
}

void ExpectEntries(const TSimpleChaps &list, std::initializer_list<Entry> entries)
{
    ASSERT_EQ(list.Count(), int(entries.size()));
    int i = 0;
    for (const Entry &e : entries) {
        SCOPED_TRACE(i);
        const TChapterData *c = list.GetChapter(i++);
        EXPECT_EQ(c->TimeText, QString::fromUtf8(e.time));
        EXPECT_EQ(c->StartNs, e.ns);
        EXPECT_EQ(c->Name1, QString::fromUtf8(e.name1));
    }
}

constexpr qint64 S = 1000000000LL;

} // namespace

TEST(ReadOggChapters, TimesNamesAndLineEnds)
{
    const QString text = "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\nCHAPTER02=00:01:30\r\n"
                         "CHAPTER02NAME=Größe\r\nCHAPTER03=01:00:00.5\r\nCHAPTER03NAME=Last";
    for (const QString &t : {text, QString(text).replace("\r\n", "\n")}) {
        TSimpleChaps list;
        ASSERT_EQ(DetectAndRead(".txt", t, list), leOK);
        EXPECT_EQ(list.Format, cfOGG_txt);
        // The last name line ends without a line break: that chapter is lost.
        ExpectEntries(list, {{"00:00:00.000", 0, "Intro"}, {"00:01:30", 90 * S, "Größe"}});
    }
    TSimpleChaps hybrid;
    ASSERT_EQ(DetectAndRead(".chp", "CHAPTER01=00:00:10.250\nCHAPTER01NAME=A\n", hybrid), leOK);
    EXPECT_EQ(hybrid.Format, cfHybridOGG_chp);
    ExpectEntries(hybrid, {{"00:00:10.250", 10250000000LL, "A"}});
}

TEST(ReadHybridChapterQueue, TimesAndNames)
{
    TSimpleChaps list;
    ASSERT_EQ(DetectAndRead(".chp", "1 :*: 00:00:00.000 :*: Intro :*: x\r\n2 :*: 00:02:00 :*: Main :*: y\r\n", list), leOK);
    EXPECT_EQ(list.Format, cfHybridChapterQueue_chp);
    ExpectEntries(list, {{"00:00:00.000", 0, "Intro"}, {"00:02:00", 120 * S, "Main"}});
}

TEST(ReadMultiAvchd, NamesSplitAtBackslashNAndEndTimes)
{
    TSimpleChaps list;
    const QString text = "00:00:00.000\t \tOne\\nTwo\\nThree\t00:01:00.500\r\n"
                         "00:01:00.500\t \tSolo\t00:02:00\r\n"
                         "00:02:00.000\t \ta\\nb\\nc\\nd\\ne\t00:03:00.000\r\n";
    ASSERT_EQ(DetectAndRead(".txt", text, list), leOK);
    EXPECT_EQ(list.Format, cfmultiAVCHD_txt);
    ASSERT_EQ(list.Count(), 3);
    const TChapterData *a = list.GetChapter(0);
    EXPECT_EQ(a->Name1, "One");
    EXPECT_EQ(a->Name2, "Two");
    EXPECT_EQ(a->Name3, "Three");
    EXPECT_EQ(a->Name4, "");
    EXPECT_EQ(a->EndTimeText, "00:01:00.500");
    EXPECT_EQ(a->EndTimeNs, 60500000000LL);
    const TChapterData *b = list.GetChapter(1);
    EXPECT_EQ(b->Name1, "Solo");
    EXPECT_EQ(b->Name2, "");
    EXPECT_EQ(b->EndTimeText, "00:02:00.000"); // no fraction: ".000" appended
    EXPECT_EQ(b->EndTimeNs, 120 * S);
    EXPECT_EQ(b->StartNs, 60500000000LL);
    const TChapterData *c = list.GetChapter(2);
    EXPECT_EQ(c->Name3, "c");
    EXPECT_EQ(c->Name4, "d\\ne"); // the rest after the third separator
}

TEST(ReadSvcd, NamesRunFromThePreviousMatch)
{
    TSimpleChaps list;
    ASSERT_EQ(DetectAndRead(".txt", "My Film\r\nIntro = 00:00:00:00\r\nMain = 00:01:00:50\r\n", list), leOK);
    EXPECT_EQ(list.Format, cfSVCD_txt);
    // A title line without " = " becomes part of the first name.
    ExpectEntries(list, {{"00:00:00:00", 0, "My Film\r\nIntro"}, {"00:01:00:50", 60500000000LL, "Main"}});

    TSimpleChaps lf; // line feeds only: read like CR LF
    ASSERT_EQ(DetectAndRead(".txt", "Intro = 00:00:00:00\nMain = 00:01:00:00\n", lf), leOK);
    ExpectEntries(lf, {{"00:00:00:00", 0, "Intro"}, {"00:01:00:00", 60 * S, "Main"}});
}

TEST(ReadBSPlayer, IniAndChf)
{
    TSimpleChaps ini, chf, lf;
    ASSERT_EQ(DetectAndRead(".ini", "[ChaptersX]\r\n1=00:00:00 Intro\r\n2=00:10:00 Main Part\r\n", ini), leOK);
    EXPECT_EQ(ini.Format, cfBSPlayer_ini);
    ExpectEntries(ini, {{"00:00:00", 0, "Intro"}, {"00:10:00", 600 * S, "Main Part"}});
    ASSERT_EQ(DetectAndRead(".chf", "[CHAPTERS]\r\n1=00:00:05 A\r\n", chf), leOK);
    ExpectEntries(chf, {{"00:00:05", 5 * S, "A"}});
    ASSERT_EQ(DetectAndRead(".chf", "[CHAPTERS]\n1=00:00:05 A\n", lf), leOK);
    ExpectEntries(lf, {{"00:00:05", 5 * S, "A"}});
}

TEST(ReadTimeList, TimecodesTsMuxerAndBeSplit)
{
    TSimpleChaps tc, ts, be;
    ASSERT_EQ(DetectAndRead(".txt", "00:00:00.000\r\n00:05:00.250\r\n", tc), leOK);
    ExpectEntries(tc, {{"00:00:00.000", 0, ""}, {"00:05:00.250", 300250000000LL, ""}});
    ASSERT_EQ(DetectAndRead(".txt", "--custom-chapters=00:00:00.000;00:01:00.000\r\n", ts), leOK);
    EXPECT_EQ(ts.Format, cfTsMuxerMeta_txt);
    ExpectEntries(ts, {{"00:00:00.000", 0, ""}, {"00:01:00.000", 60 * S, ""}});
    // Every number with three decimals counts, also outside the split part.
    ASSERT_EQ(DetectAndRead(".txt", "BeSplit -core( -input a.ac3 -delay 12.500 ) -split( 300.000 600.125 )", be), leOK);
    EXPECT_EQ(be.Format, cfBeSplit_txt);
    ExpectEntries(be, {{"12.500", 12500000000LL, ""}, {"300.000", 300 * S, ""}, {"600.125", 600125000000LL, ""}});
}

TEST(ReadMediaInfo, NamesByEditorAndReportEnd)
{
    const QString report = "General\r\nFormat : Matroska\r\n\r\nMenu\r\n"
                           "00:00:00.000                : en:Intro / de:Einleitung\r\n"
                           "00:05:00.000                : en:Main\r\n\r\nText\r\nFormat : UTF-8\r\n";
    struct EditorCase {
        TMorvanes editor;
        const char *first1, *first2, *second1;
    } cases[] = {
        {mvMatroska, "en:Intro / de:Einleitung", "", "en:Main"},
        {mvAVCHD, "Intro", "Einleitung", "Main"},
        {mvOGG, "en:Intro / de:Einleitung", "", "Main"},
    };
    for (const EditorCase &c : cases) {
        SCOPED_TRACE(int(c.editor));
        TSimpleChaps list;
        ASSERT_EQ(DetectAndRead(".txt", report, list, c.editor), leOK);
        EXPECT_EQ(list.Format, cfMediaInfo_txt);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.GetChapter(0)->Name1, c.first1);
        EXPECT_EQ(list.GetChapter(0)->Name2, c.first2);
        EXPECT_EQ(list.GetChapter(1)->Name1, c.second1);
        EXPECT_EQ(list.GetChapter(1)->StartNs, 300 * S);
    }
    // The same report as MediaInfo writes it on Linux (LF only).
    TSimpleChaps lf;
    ASSERT_EQ(DetectAndRead(".txt", QString(report).replace("\r\n", "\n"), lf, mvOGG), leOK);
    ASSERT_EQ(lf.Count(), 2);
    EXPECT_EQ(lf.GetChapter(1)->Name1, "Main");
    // Four and more languages in the AVCHD editor: the rest gathers in Name4.
    TSimpleChaps many;
    ASSERT_EQ(DetectAndRead(".txt", "00:00:00.000 : en:A / de:B / fr:C / es:D / it:E\r\n\r\n", many, mvAVCHD), leOK);
    ASSERT_EQ(many.Count(), 1);
    EXPECT_EQ(many.GetChapter(0)->Name3, "C");
    EXPECT_EQ(many.GetChapter(0)->Name4, "D / E");
    // The menu is the last section and ends without an empty line (with and without a final
    // line break).
    for (const char *tail : {"\r\n", "", "\n"}) {
        TSimpleChaps last;
        ASSERT_EQ(DetectAndRead(".txt", QString("Menu\r\n00:00:00.000 : en:A\r\n00:01:00.000 : en:B") + tail, last, mvOGG), leOK);
        ASSERT_EQ(last.Count(), 2) << tail;
        EXPECT_EQ(last.GetChapter(1)->Name1, "B");
    }
}

TEST(TextReaders, NothingFoundIsNoContent)
{
    TLoadSystem ls;
    TSimpleChaps list;
    list.Text = "nothing here";
    EXPECT_EQ(ls.ReadOggChapters(list), leNoContent);
    EXPECT_EQ(ls.ReadMultiAvchd(list), leNoContent);
    EXPECT_EQ(ls.ReadSvcd(list), leNoContent);
    EXPECT_EQ(ls.ReadBSPlayer(list), leNoContent);
    EXPECT_EQ(ls.ReadTimecodes(list), leNoContent);
    EXPECT_EQ(ls.ReadMediaInfo(list), leNoContent);
    EXPECT_EQ(ls.ReadTimeList("(", list), leLoading); // a broken expression is an error
    EXPECT_FALSE(list.ErrorText.isEmpty());
}

// Readers that were rewritten to avoid backtracking must come back on crafted texts.
TEST(TextReaders, CraftedHostileTextsComeBack)
{
    const int size = 2 * 1024 * 1024;
    auto repeat = [&](const QString &unit, const QString &tail = QString()) {
        QString t;
        while (t.size() < size)
            t += unit;
        return t + tail;
    };
    TLoadSystem ls;
    TSimpleChaps avchd;
    avchd.Text = repeat("00:00:00\t \tx", "\t00:00:01\r\n");
    EXPECT_EQ(ls.ReadMultiAvchd(avchd), leOK);
    EXPECT_EQ(avchd.Count(), 1); // the first head takes everything up to the only end time
    TSimpleChaps svcd;
    svcd.Text = repeat("x = 00:00:00:0\r\n");
    EXPECT_EQ(ls.ReadSvcd(svcd), leNoContent);
    TSimpleChaps media;
    media.Text = repeat("00:00:00.000 : en:x ");
    EXPECT_EQ(ls.ReadMediaInfo(media), leNoContent);
}

// The readers whose lazy searches were replaced agree with their expressions run as written.
TEST(TextReaders, BoundedReadersAgreeWithTheExpressions)
{
    struct Case {
        const char *pattern;
        int timeGroup, nameGroup;
        TLoadError (TLoadSystem::*reader)(TSimpleChaps &);
        const char *text;
    } cases[] = {
        {"([\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?)\\t \\t(.*?)\\t([\\d]{2,}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?)", 1, 3,
         &TLoadSystem::ReadMultiAvchd,
         "00:00:00.000\t \tA\t00:01:00.000\r\n123456789012345678901:00:00\t \tB\\nC\r\nx\t00:02:00\r\n"
         "00:03:00\t \t\t00:04:00.1234\t \tD\t99:00:00\r\n00:05:00\t \tE"},
        {"(.*?) = ([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]:[\\d]{2})\\r\\n", 2, 1, &TLoadSystem::ReadSvcd,
         "T\r\nA = 00:00:00:00\r\n = 00:01:00:00\r\nB = 0:00:00:00\r\nC = 1234567890123456789:00:00:00\r\n"
         "D = 00:02:00:00\r\nE = 00:03:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TRegEx re(c.pattern);
        QStringList expected;
        for (bool ok = re.exec(c.text); ok; ok = re.execNext())
            expected << re.group(c.timeGroup) + "|" + re.group(c.nameGroup);
        TLoadSystem ls;
        TSimpleChaps list;
        list.Text = c.text;
        (ls.*c.reader)(list);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i) {
            const TChapterData *ch = list.GetChapter(i);
            QString name = ch->Name1;
            for (const QString &n : {ch->Name2, ch->Name3, ch->Name4})
                if (!n.isEmpty())
                    name += "\\n" + n;
            got << ch->TimeText + "|" + name;
        }
        EXPECT_EQ(got, expected);
    }
}
