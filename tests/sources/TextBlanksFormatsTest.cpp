// Blanks and tabs at line ends, empty lines and odd line ends in the chapter lists that no peer
// reads (mkvmerge takes only OGG lists, cue sheets and XML; ffprobe none of these): each such
// file is found as its format and then read whole, or refused with a message; never loaded with
// a chapter less or a name glued to a line break.
#include "common/TestSupport.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

namespace {

struct TFormatRow
{
    const char *Ext;
    TChapterFormat Format;
    QStringList Head;    // lines before the entries
    QStringList Entries; // one line per chapter
    bool Frames;         // read once the frame rate is known
};

struct TTextVariant
{
    const char *Name;
    QString Tail;      // appended to each entry line
    QString HeadTail;  // appended to each head line
    QString Between;   // an extra line between the entries ("" for none; "\n" for an empty one)
    QString LineEnd;
    bool LastLineEnd;
    bool MustReadWhole; // line ends alone never stop a list
};

QByteArray Compose(const TFormatRow &row, const TTextVariant &v)
{
    QStringList lines;
    for (const QString &h : row.Head)
        lines << h + v.HeadTail;
    for (int i = 0; i < row.Entries.size(); ++i) {
        if (i > 0 && !v.Between.isEmpty())
            lines << (v.Between == QLatin1String("\n") ? QString() : v.Between);
        lines << row.Entries.at(i) + v.Tail;
    }
    QString text = lines.join(v.LineEnd);
    if (v.LastLineEnd)
        text += v.LineEnd;
    return text.toUtf8();
}

// The whole load of a file: detection and reader, frame lists at 25 frames a second.
TLoadError Load(const QString &file, const TFormatRow &row, TSimpleChaps &list)
{
    TLoadSystem ls;
    TLoadError answer = ls.ReadChapterFile(file, list);
    if (answer == leOK && row.Frames) {
        list.Fps = 25;
        answer = ls.LoadFrameFormat(list);
    }
    return answer;
}

const std::vector<TFormatRow> &Rows()
{
    static const std::vector<TFormatRow> rows = {
        {".txt", cfmultiAVCHD_txt, {}, {"00:00:00.000\t \tIntro\t00:05:00.000", "00:05:00.000\t \tMain\t00:09:00.000"}, false},
        {".txt", cfMediaInfo_txt, {"Menu"}, {"00:00:00.000                : en:Intro", "00:05:00.000                : en:Main"}, false},
        {".txt", cfTimecodes_txt, {}, {"00:00:00.000", "00:05:00.000", "00:09:00.000"}, false},
        {".txt", cfTsMuxerMeta_txt, {}, {"--custom-chapters=00:00:00.000;00:05:00.000;00:09:00.000"}, false},
        {".txt", cfBeSplit_txt, {}, {"BeSplit -core( -input a.ac3 -output b.ac3 ) -split( 300.000 600.000 )"}, false},
        {".txt", cfSVCD_txt, {}, {"Intro = 00:00:00:00", "Main = 00:05:00:00", "End = 00:09:00:00"}, false},
        {".ini", cfBSPlayer_ini, {"[ChaptersX]"}, {"1=00:00:00 Intro", "2=00:05:00 Main", "3=00:09:00 End"}, false},
        {".chf", cfBSPlayer_chf, {"[CHAPTERS]"}, {"1=00:00:00 Intro", "2=00:05:00 Main", "3=00:09:00 End"}, false},
        {".chp", cfHybridChapterQueue_chp, {}, {"1 :*: 00:00:00.000 :*: Intro :*: ", "2 :*: 00:05:00.000 :*: Main :*: "}, false},
        {".txt", cfCelltimes_txt, {}, {"0", "1500", "3000"}, true},
        {".txt", cfx264QP_txt, {}, {"0 I -1", "1500 I -1", "3000 I -1"}, true},
        {".txt", cfCCESP_txt, {"%Frame Rate 25"}, {"00:00:00:00", "00:05:00:00", "00:09:00:00"}, true},
        {".txt", cfDVDAuthor_txt, {}, {"chapters=\"00:00:00.00,00:05:10.12,00:09:00.00\""}, true},
        {".txt", cfHCEnc_txt, {"*CHAPTER 3"}, {"0", "1500", "3000"}, true},
        {".txt", cfTCL_HHMMSSFF_DoublePoints_txt, {}, {"00:00:00:00", "00:05:00:00", "00:09:00:00"}, true},
        {".tsv", cfScenaristBD_tsv, {"Timecode Format\t25\tNonDrop\t", "Chapter Number\tTimecode\tChapter Label\tMark Type"},
         {"01\t00:00:10:00\tIntro\t1", "02\t00:01:00:00\tMain\t1", "03\t00:02:00:00\tEnd\t1"}, true},
        {".qpf", cfMeGUI_qpf, {}, {"0 K", "1500 K", "3000 K"}, true},
        {".ini", cfMicroDVDPlayer_ini, {"[CHAPTERS]"}, {"1=0 Intro", "2=1500 Main", "3=3000 End"}, true},
        {".csv", cfSonicCinevision_csv, {}, {"00:00:00:00", "00:05:00:00", "00:09:00:00"}, true},
        {".csv", cfSonicScenarist_csv, {"25", "NonDrop"}, {"00:00:00:00", "00:05:00:00", "00:09:00:00"}, true},
        {".csv", cfPremiere_csv, {"Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type"},
         {"Intro\tStart\t00:00:10:00\t00:00:20:00\t00:00:10:00\tComment", "Main\tMid\t00:01:00:00\t00:01:10:00\t00:00:10:00\tComment"}, true},
        {".csv", cfCCE_SDDVD_csv, {}, {"00,00,00,00,Intro", "00,05,00,00,Main", "00,09,00,00,End"}, true},
        {".csv", cfScenaristSD_csv, {}, {"01,Intro,00:00:00;00", "02,Main,00:05:00;00", "03,End,00:09:00;00"}, true},
        {".csv", cfGrassValleyEdiusV3, {"# EDIUS Marker list", "# Format Version 3", "# Created Date : Mon Jan 1 2024", "#", "# No, Anchor, Position, Duration, Comment"},
         {"1,\"ON\",\"00:01:00:00\",\"00:00:10:00\",\"Intro\"", "2,\"OFF\",\"00:02:00:00\", ,\"Main\""}, true},
        {".csv", cfGrassValleyEdiusV2, {"# EDIUS Marker list", "# Format Version 2", "# Created Date : Mon Jan 1 2024", "#", "# No, Position, Duration, Comment"},
         {"1,\"00:01:00:00\",00:00:10:00,\"Intro\"", "2,\"00:02:00:00\",00:00:10:00,\"Main\""}, true},
        {".chp", cfSpruceDVDMaestro_chp, {"$Spruce_IFrame_List"}, {"00:00:01:00", "00:05:00:00", "00:09:00:00"}, true},
    };
    return rows;
}

const TTextVariant Variants[] = {
    {"blanks and tabs after the entries", QStringLiteral(" \t"), {}, {}, QStringLiteral("\r\n"), true, false},
    {"blanks after every line", QStringLiteral("  "), QStringLiteral("  "), {}, QStringLiteral("\n"), true, false},
    {"tabs after every line", QStringLiteral("\t"), QStringLiteral("\t"), {}, QStringLiteral("\r\n"), true, false},
    {"an empty line between the entries", {}, {}, QStringLiteral("\n"), QStringLiteral("\r\n"), true, false},
    {"a line of blanks between the entries", {}, {}, QStringLiteral(" \t "), QStringLiteral("\n"), true, false},
    {"no line end after the last line", {}, {}, {}, QStringLiteral("\r\n"), false, true},
    {"CR CR LF line ends", {}, {}, {}, QStringLiteral("\r\r\n"), true, true},
    {"lone CR line ends", {}, {}, {}, QStringLiteral("\r"), true, true},
    {"all of it", QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\n"), QStringLiteral("\r\r\n"), false, false},
};

TEST(TextBlanksFormats, EveryListIsFoundAndReadWholeOrRefused)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("blanks_formats"));
    int n = 0;
    for (const TFormatRow &row : Rows()) {
        const QString format = ChapterFormatName(row.Format);
        SCOPED_TRACE(format.toStdString());
        const TTextVariant plain = {"plain", {}, {}, {}, QStringLiteral("\r\n"), true, true};
        const QString base = dir + QStringLiteral("/base%1%2").arg(++n).arg(QLatin1String(row.Ext));
        ASSERT_TRUE(testsupport::writeFile(base, Compose(row, plain)));
        TSimpleChaps expected;
        ASSERT_EQ(Load(base, row, expected), leOK) << expected.ErrorText.toStdString();
        ASSERT_EQ(expected.Format, row.Format);
        ASSERT_GE(expected.Count(), 2);
        for (const TTextVariant &v : Variants) {
            SCOPED_TRACE(v.Name);
            const QString file = dir + QStringLiteral("/list%1%2").arg(++n).arg(QLatin1String(row.Ext));
            ASSERT_TRUE(testsupport::writeFile(file, Compose(row, v)));
            TSimpleChaps list;
            const TLoadError answer = Load(file, row, list);
            EXPECT_EQ(list.Format, row.Format) << "found as another format";
            if (answer != leOK) {
                EXPECT_FALSE(v.MustReadWhole) << list.ErrorText.toStdString();
                EXPECT_EQ(answer, leLoading);
                EXPECT_TRUE(list.ErrorText.contains(QLatin1String("line"), Qt::CaseInsensitive)) << list.ErrorText.toStdString();
                EXPECT_EQ(list.Count(), 0);
                continue;
            }
            ASSERT_EQ(list.Count(), expected.Count()) << "loaded with chapters missing";
            for (int i = 0; i < list.Count(); ++i) {
                EXPECT_EQ(list.GetChapter(i)->StartNs, expected.GetChapter(i)->StartNs) << i;
                const QString name = list.GetChapter(i)->Name1;
                EXPECT_FALSE(name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n'))) << name.toStdString();
                EXPECT_EQ(name.trimmed(), expected.GetChapter(i)->Name1.trimmed()) << i;
            }
        }
    }
}

} // namespace

namespace {

// A VLC bookmark playlist: CR CR LF and a missing last line end change nothing; blanks at line
// ends or empty lines that move its lines are named, not answered as an unknown kind of file.
TEST(TextBlanksFormats, VlcBookmarkPlaylistReadWholeOrRefusedWithTheReason)
{
    const struct
    {
        QByteArray Text;
        bool Whole;
    } cases[] = {
        {"#EXTM3U\r\r\n#EXTINF:95,Film\r\r\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\r\r\nfilm.mkv\r\r\n", true},
        {"#EXTM3U\r#EXTINF:95,Film\r#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\rfilm.mkv", true},
        {"#EXTM3U\n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60} \t\nfilm.mkv\n", true},
        {"#EXTM3U \n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\nfilm.mkv\n", false},
        {"#EXTM3U\n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\nfilm.mkv\n\n", false},
        {"#EXTM3U\n#EXTINF:95,Film\n#EXTVLCOPT:bookmarks={name=A,time=0},{name=B,time=60}\n\nfilm.mkv\n", false},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("m3u_blanks"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString file = dir + QStringLiteral("/list%1.m3u8").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        TLoadSystem ls;
        TSimpleChaps list;
        const TLoadError answer = ls.ReadChapterFile(file, list);
        if (c.Whole) {
            EXPECT_EQ(answer, leOK) << list.ErrorText.toStdString();
            EXPECT_EQ(list.Count(), 2);
            continue;
        }
        EXPECT_EQ(answer, leLoading);
        EXPECT_TRUE(list.ErrorText.contains(QStringLiteral("VLC"))) << list.ErrorText.toStdString();
    }
}

} // namespace

namespace {

// The menu block of a MediaInfo report ends at an empty line; chapter lines right after more
// empty lines still belong to it. Read as it stands the block stops early: refused, naming the
// count and the line, not loaded with the later chapters missing.
TEST(TextBlanksFormats, MediaInfoMenuCutByEmptyLinesIsRefusedWithCountAndLine)
{
    const struct
    {
        QByteArray Text;
        int Whole;       // chapters when read whole, 0 when refused
        const char *Why; // in the message
    } cases[] = {
        {"Menu\r\n00:00:00.000 : en:Intro\r\n\r\n\r\n00:05:00.000 : en:Main\r\n", 0, "line 4"},
        {"Menu\n00:00:00.000 : en:Intro\n\n\n00:05:00.000 : en:Main\n00:09:00.000 : en:End", 0, "3 chapters"},
        {"Menu\n00:00:00.000 : en:Intro\n\n \t\n00:05:00.000 : en:Main\n00:09:00.000 : en:End", 3, ""},
        {"Menu\r\n00:00:00.000 : en:Intro\r\n\r\n00:05:00.000 : en:Main\r\n\r\nText\r\nFormat : UTF-8\r\n", 2, ""},
        {"Menu\r\n00:00:00.000 : en:Intro\r\n00:05:00.000 : en:Main\r\n\r\n\r\nText\r\n00:09:00.000 : x\r\n", 2, ""},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("mediainfo_blanks"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString file = dir + QStringLiteral("/report%1.txt").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        TLoadSystem ls;
        TSimpleChaps list;
        const TLoadError answer = ls.ReadChapterFile(file, list);
        EXPECT_EQ(list.Format, cfMediaInfo_txt);
        if (c.Whole > 0) {
            EXPECT_EQ(answer, leOK) << list.ErrorText.toStdString();
            EXPECT_EQ(list.Count(), c.Whole);
            continue;
        }
        EXPECT_EQ(answer, leLoading);
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(list.ErrorText.contains(QLatin1String(c.Why))) << list.ErrorText.toStdString();
    }
}

} // namespace

namespace {

// A tab where the format has a blank: a chapter queue line whose last ":*:" is followed by a
// tab (lost as written and tidied alike) is refused naming the line, never loaded short. A tab
// at the end of a Scenarist BD table's lines is an empty last column: read whole, not answered
// as an unknown kind of file.
TEST(TextBlanksFormats, TabsAtLineEndsAreReadWholeOrRefusedNamingTheLine)
{
    const QByteArray tsvHead = "Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n";
    const struct
    {
        const char *Ext;
        TChapterFormat Format;
        QByteArray Text;
        const char *Why; // in the message; "" when read whole
        int Whole;
    } cases[] = {
        {".chp", cfHybridChapterQueue_chp, "1 :*: 00:00:00.000 :*: Intro :*: \r\n2 :*: 00:05:00.000 :*: Main :*:\t\r\n", "Line 2", 0},
        {".chp", cfHybridChapterQueue_chp, "1 :*: 00:00:00.000 :*: Intro :*:\t\n2 :*: 00:05:00.000 :*: Main :*: \n3 :*: 00:09:00.000 :*: End :*: \n", "Line 1", 0},
        {".chp", cfHybridChapterQueue_chp, "1 :*: 00:00:00.000 :*: Intro :*: \n2 :*: 00:05:00.000 :*: Main :*: \n3 :*: 00:09:00.000 :*: End :*:", "Line 3", 0},
        {".chp", cfHybridChapterQueue_chp, "1 :*: 00:00:00.000 :*: Intro :*: \t\n2 :*: 00:05:00.000 :*: Main :*: \t", "", 2},
        // An empty column after the last one holds nothing: read whole.
        {".tsv", cfScenaristBD_tsv, tsvHead + "01\t00:00:10:00\tIntro\t1\t\r\n02\t00:01:00:00\tMain\t1\r\n", "", 2},
        {".tsv", cfScenaristBD_tsv, "Timecode Format\t25\tNonDrop\t\t\nChapter Number\tTimecode\tChapter Label\tMark Type\t\n01\t00:00:10:00\tIntro\t1\t\n", "", 1},
        {".tsv", cfScenaristBD_tsv, tsvHead + "\r\n01\t00:00:10:00\tIntro\t1 \t\r\n02\t00:01:00:00\tMain\t1\t\t", "", 2},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("tabs_refused"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString file = dir + QStringLiteral("/list%1%2").arg(++n).arg(QLatin1String(c.Ext));
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        TLoadSystem ls;
        TSimpleChaps list;
        TLoadError answer = ls.ReadChapterFile(file, list);
        EXPECT_EQ(list.Format, c.Format) << "found as another format";
        if (answer == leOK && TLoadSystem::IsFrameFormat(list.Format)) {
            list.Fps = 25;
            answer = ls.LoadFrameFormat(list);
        }
        if (c.Whole > 0) {
            EXPECT_EQ(answer, leOK) << list.ErrorText.toStdString();
            EXPECT_EQ(list.Count(), c.Whole);
            continue;
        }
        EXPECT_EQ(answer, leLoading) << list.Count() << " chapters loaded";
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(list.ErrorText.contains(QLatin1String(c.Why))) << list.ErrorText.toStdString();
    }
}

} // namespace
