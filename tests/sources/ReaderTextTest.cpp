#include "base/RegEx.h"
#include "common/TestSupport.h"
#include "model/MatroskaChaptersXml.h"
#include "model/TimesEx.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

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

using testtimes::S;

} // namespace

TEST(ReadOggChapters, TimesNamesAndLineEnds)
{
    const QString text = "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\nCHAPTER02=00:01:30.000\r\n"
                         "CHAPTER02NAME=Größe\r\nCHAPTER03=01:00:00.5\r\nCHAPTER03NAME=Last";
    for (const QString &t : {text, QString(text).replace("\r\n", "\n")}) {
        TSimpleChaps list;
        ASSERT_EQ(DetectAndRead(".txt", t, list), leOK);
        EXPECT_EQ(list.Format, cfOGG_txt);
        // The last name line ends without a line break: read all the same, as mkvmerge does.
        ExpectEntries(list, {{"00:00:00.000", 0, "Intro"}, {"00:01:30.000", 90 * S, "Größe"}, {"01:00:00.5", 3600500000000LL, "Last"}});
    }
    TSimpleChaps hybrid;
    ASSERT_EQ(DetectAndRead(".chp", "CHAPTER01=00:00:10.250\nCHAPTER01NAME=A\n", hybrid), leOK);
    EXPECT_EQ(hybrid.Format, cfHybridOGG_chp);
    ExpectEntries(hybrid, {{"00:00:10.250", 10250000000LL, "A"}});
}

// Chapter numbers of four and five digits are read like the others: every chapter of the file,
// whatever its number, also when the list starts beyond 999.
TEST(ReadOggChapters, EveryChapterOfLongLists)
{
    const struct {
        const char *ext;
        int first, count;
        TChapterFormat format;
    } cases[] = {
        {".txt", 1, 1000, cfOGG_txt},
        {".txt", 1, 12500, cfOGG_txt},
        {".chp", 1, 1000, cfHybridOGG_chp},
        {".txt", 1000, 2, cfOGG_txt}, // detection sees only four-digit numbers
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " " + std::to_string(c.first) + "+" + std::to_string(c.count));
        QString text;
        for (int i = c.first; i < c.first + c.count; ++i) {
            const QString nn = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            text += QStringLiteral("CHAPTER%1=%2\r\nCHAPTER%1NAME=Chapter %3\r\n")
                        .arg(nn, NsToTimeText(qint64(i) * S, tfHHMMSSMS))
                        .arg(i);
        }
        TSimpleChaps list;
        ASSERT_EQ(DetectAndRead(QString::fromLatin1(c.ext), text, list), leOK);
        EXPECT_EQ(list.Format, c.format);
        EXPECT_TRUE(list.ErrorText.isEmpty());
        ASSERT_EQ(list.Count(), c.count);
        const TChapterData *last = list.GetChapter(c.count - 1);
        EXPECT_EQ(last->Name1, QStringLiteral("Chapter %1").arg(c.first + c.count - 1));
        EXPECT_EQ(last->StartNs, qint64(c.first + c.count - 1) * S);
    }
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

namespace {

// Chapters of a MediaInfo report read for the Matroska editor and made into an edition:
// "time|name|language" per display.
QStringList MediaInfoDisplays(const QString &report)
{
    TSimpleChaps list;
    const TLoadError answer = DetectAndRead(".txt", report, list, mvMatroska);
    if (answer != leOK || list.Format != cfMediaInfo_txt)
        return {QStringLiteral("not read: %1 %2").arg(int(answer)).arg(ChapterFormatName(list.Format))};
    TMkChapters tree;
    ImportSimpleChapters(tree, list, false);
    QStringList out;
    for (const TChapterAtom *atom : tree.GetEdition(0)->Atoms)
        for (const TChapterDisplay *d : atom->Displays)
            out << atom->StartText.left(12) + "|" + d->ChapterString + "|" + d->LanguagesIETF.join(",");
    return out;
}

const QStringList MkvmergeDisplays = {
    "00:00:00.000|Intro|en", "00:00:00.000|Einleitung|de", "00:00:01.500|Act 1 - Start|en",
    "00:00:02.000|Ohne Sprache|", "00:00:02.500|Teil 2|de-CH", "00:00:02.500|Parte 2|pt-BR"};
const QStringList FfmpegDisplays = {"00:00:00.000|Intro|", "00:00:01.500|Act 1 - Start|"};

} // namespace

// Reports as the current mediainfo writes them (kept from files made by mkvmerge and ffmpeg):
// languages as IETF tags or left out, several names joined by " - ", a name may hold a dash.
TEST(ReadMediaInfo, ReportsOfTheCurrentMediainfo)
{
    const QString dir = testsupport::sourceDir() + "/tests/sources/fixtures/";
    const QString mkvmerge = QString::fromUtf8(testsupport::readFile(dir + "mediainfo_mkvmerge.txt"));
    const QString ffmpeg = QString::fromUtf8(testsupport::readFile(dir + "mediainfo_ffmpeg.txt"));
    ASSERT_FALSE(mkvmerge.isEmpty());
    ASSERT_FALSE(ffmpeg.isEmpty());
    EXPECT_EQ(MediaInfoDisplays(mkvmerge), MkvmergeDisplays);
    EXPECT_EQ(MediaInfoDisplays(ffmpeg), FfmpegDisplays);

    struct EditorCase {
        TMorvanes editor;
        QStringList names; // Name1/Name2 per chapter
    } cases[] = {
        {mvOGG, {"en:Intro - de:Einleitung/", "Act 1 - Start/", "Ohne Sprache/", "de-CH:Teil 2 - pt-BR:Parte 2/"}},
        {mvAVCHD, {"Intro/Einleitung", "Act 1 - Start/", "Ohne Sprache/", "Teil 2/Parte 2"}},
    };
    for (const EditorCase &c : cases) {
        SCOPED_TRACE(int(c.editor));
        TSimpleChaps list;
        ASSERT_EQ(DetectAndRead(".txt", mkvmerge, list, c.editor), leOK);
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.GetChapter(i)->Name1 + "/" + list.GetChapter(i)->Name2;
        EXPECT_EQ(names, c.names);
    }
}

// The same files made and reported by the tools on this machine.
TEST(ReadMediaInfo, PeerReportsOfFilesMadeByMkvmergeAndFfmpeg)
{
    REQUIRE_TOOL("mediainfo");
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("mediainfopeer");
    const QByteArray chapters =
        "<?xml version=\"1.0\"?><Chapters><EditionEntry>"
        "<ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>"
        "<ChapterDisplay><ChapterString>Intro</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>Einleitung</ChapterString><ChapLanguageIETF>de</ChapLanguageIETF></ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:01.500</ChapterTimeStart>"
        "<ChapterDisplay><ChapterString>Act 1 - Start</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:02.000</ChapterTimeStart>"
        "<ChapterDisplay><ChapterString>Ohne Sprache</ChapterString><ChapLanguageIETF>und</ChapLanguageIETF></ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:02.500</ChapterTimeStart>"
        "<ChapterDisplay><ChapterString>Teil 2</ChapterString><ChapLanguageIETF>de-CH</ChapLanguageIETF></ChapterDisplay>"
        "<ChapterDisplay><ChapterString>Parte 2</ChapterString><ChapLanguageIETF>pt-BR</ChapLanguageIETF></ChapterDisplay></ChapterAtom>"
        "</EditionEntry></Chapters>";
    ASSERT_TRUE(testsupport::writeFile(dir + "/ch.xml", chapters));
    ASSERT_TRUE(testsupport::writeFile(dir + "/sub.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    ASSERT_TRUE(testsupport::writeFile(dir + "/meta.txt", ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\n"
                                                          "title=Intro\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\n"
                                                          "END=3000\ntitle=Act 1 - Start\n"));
    QByteArray log;
    ASSERT_LE(testsupport::runTool("mkvmerge", {"-q", "-o", dir + "/m.mkv", "--chapters", dir + "/ch.xml",
                                                dir + "/sub.srt"}, &log), 1) << log.toStdString();
    ASSERT_EQ(testsupport::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                                              "-i", dir + "/meta.txt", "-map", "0", "-map_metadata", "1",
                                              "-map_chapters", "1", "-t", "3", "-c:a", "pcm_s16le", dir + "/f.mkv"},
                                  &log), 0) << log.toStdString();
    QByteArray report;
    ASSERT_EQ(testsupport::runTool("mediainfo", {dir + "/m.mkv"}, &report), 0);
    EXPECT_EQ(MediaInfoDisplays(QString::fromUtf8(report)), MkvmergeDisplays) << report.toStdString();
    ASSERT_EQ(testsupport::runTool("mediainfo", {dir + "/f.mkv"}, &report), 0);
    EXPECT_EQ(MediaInfoDisplays(QString::fromUtf8(report)), FfmpegDisplays) << report.toStdString();
}

// The readers whose expressions need CR LF, called on a text detection has not seen: LF alone
// reads like CR LF.
TEST(TextReaders, ReadersThatNeedCrLfTakeLineFeedsAlone)
{
    const struct {
        TChapterFormat format;
        const char *crlf;
    } cases[] = {
        {cfSVCD_txt, "Intro = 00:00:00:00\r\nMain = 00:01:00:00\r\n"},
        {cfBSPlayer_ini, "[ChaptersX]\r\n1=00:00:00 Intro\r\n2=00:01:00 Main\r\n"},
        {cfBSPlayer_chf, "[CHAPTERS]\r\n1=00:00:00 Intro\r\n2=00:01:00 Main\r\n"},
        {cfMediaInfo_txt, "Menu\r\n00:00:00.000 : en:Intro\r\n00:01:00.000 : Main\r\n\r\nText\r\n"},
        {cfMicroDVDPlayer_ini, "[CHAPTERS]\r\n1=0 Intro\r\n2=1500 Main\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.crlf);
        QStringList read[2];
        for (int lf = 0; lf < 2; ++lf) {
            TSimpleChaps list;
            list.Text = QString::fromLatin1(c.crlf);
            if (lf)
                list.Text.replace("\r\n", "\n");
            list.Format = c.format;
            list.Fps = 25;
            TLoadSystem ls;
            ls.TargetEditor = mvOGG;
            EXPECT_EQ(TLoadSystem::IsFrameFormat(c.format) ? ls.LoadFrameFormat(list) : ls.ReadDetectedText(list), leOK);
            for (int i = 0; i < list.Count(); ++i)
                read[lf] << list.GetChapter(i)->TimeText + "|" + list.GetChapter(i)->Name1.trimmed();
        }
        EXPECT_EQ(read[0].size(), 2);
        EXPECT_EQ(read[1], read[0]);
    }
}

TEST(TextReaders, NothingFoundIsNoContent)
{
    TLoadSystem ls;
    TSimpleChaps list;
    list.Text = "\r\n \t\r\n";
    EXPECT_EQ(ls.ReadOggChapters(list), leNoContent);
    EXPECT_EQ(ls.ReadMultiAvchd(list), leNoContent);
    EXPECT_EQ(ls.ReadBSPlayer(list), leNoContent);
    EXPECT_EQ(ls.ReadTimecodes(list), leNoContent);
    list.Text = "nothing here";
    EXPECT_EQ(ls.ReadSvcd(list), leNoContent);
    EXPECT_EQ(ls.ReadMediaInfo(list), leNoContent);
    // The readers that account for every line name one that gives no chapter.
    for (const auto read : {&TLoadSystem::ReadOggChapters, &TLoadSystem::ReadMultiAvchd, &TLoadSystem::ReadBSPlayer,
                            &TLoadSystem::ReadTimecodes}) {
        EXPECT_EQ((ls.*read)(list), leLoading);
        EXPECT_TRUE(list.ErrorText.contains("Line 1 ") && list.ErrorText.contains("nothing here")) << list.ErrorText.toStdString();
    }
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
    // One line without a line end: read as the expression reads it with the line ended, one
    // chapter whose name is the rest of the line.
    EXPECT_EQ(ls.ReadMediaInfo(media), leOK);
    EXPECT_EQ(media.Count(), 1);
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
        // Hours of 2 to 18 digits (the last ones of a longer run), several times per line, and
        // digits of other scripts, which the expression takes as digits too.
        {"([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]\\.[\\d]{3})", 1, 2, &TLoadSystem::ReadTimecodes,
         "00:00:00.000\r\n00:01:02.003 00:00:00.000\t99:59:59.999\r\n1234567890123456789012:34:56.789x\n12:60:00.000 7:00:00.000 99:59:59.9999 "
         "00:01:02.0030:00:00.000\r\r\n\u0661\u0662:00:00.000 \u00e9 01:00:00.000 0\u0663:00:00.000\n"
         "00:00:00.00\n123:45:67.890 12:34:5a.123 a12:34:56.789:01:02.345 12:34:56.78\r1 ::00:00:00.000"},
        {"(.*?) = ([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]:[\\d]{2})\\r\\n", 2, 1, &TLoadSystem::ReadSvcd,
         "T\r\nA = 00:00:00:00\r\n = 00:01:00:00\r\nB = 0:00:00:00\r\nC = 1234567890123456789:00:00:00\r\n"
         "D = 00:02:00:00\r\nE = 00:03:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A reader that accounts for every line refuses one it does not read whole, naming it:
        // that line goes, until the reader reads the rest, which must give what the expression
        // finds in it.
        QString text = QString::fromUtf8(c.text);
        TLoadSystem ls;
        TSimpleChaps list;
        int refused = 0;
        for (;;) {
            list = TSimpleChaps();
            list.Text = text;
            if ((ls.*c.reader)(list) != leLoading)
                break;
            TRegEx line(QStringLiteral("^Line (\\d+) "));
            ASSERT_TRUE(line.exec(list.ErrorText)) << list.ErrorText.toStdString();
            QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
            lines.removeAt(line.group(1).toInt() - 1);
            text = lines.join(QStringLiteral("\r\n"));
            ++refused;
        }
        // SVCD: the lines B and C, in another form, are named rather than glued into D's name.
        if (c.reader == &TLoadSystem::ReadSvcd)
            EXPECT_EQ(refused, 2);
        TRegEx re(c.pattern);
        QStringList expected;
        // The last line counts without its line end too: the expression runs on it ended.
        QString ended = text;
        if (!ended.endsWith(QLatin1Char('\n')))
            ended += QStringLiteral("\r\n");
        for (bool ok = re.exec(ended); ok; ok = re.execNext())
            expected << re.group(c.timeGroup) + "|" + re.group(c.nameGroup);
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
        EXPECT_GE(got.size(), 2);
    }
}
