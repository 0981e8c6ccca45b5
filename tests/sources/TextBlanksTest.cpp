// Blanks and empty lines around the entries of text chapter lists: where mkvmerge (and
// cuebreakpoints for cue sheets) reads a file whole, the whole load reads it whole with the same
// times and names; where no peer reads the format, the list is refused with the line named,
// never loaded with a chapter less.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/TimesEx.h"
#include "sources/LoadSystem.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One chapter reduced to what both sides can be compared on. PeerChapters fills it from
// mkvextract's text and OurChapters from the loaded list, so the tests compare plain text instead
// of two data models.
struct TPeerEntry
{
    QString Time; // HH:MM:SS.mmm
    QString Name;
    // Exact comparison of both strings: a blank kept or dropped in a name makes two entries
    // differ. EXPECT_EQ on whole vectors relies on it.
    bool operator==(const TPeerEntry &) const = default;
};

// Lets a failed comparison print readable entries. It has to stay in the namespace of TPeerEntry,
// or GoogleTest's argument-dependent lookup will not find it.
std::ostream &operator<<(std::ostream &os, const TPeerEntry &e)
{
    return os << e.Time.toStdString() << " " << e.Name.toStdString();
}

// The chapters mkvmerge takes from a chapter file, as mkvextract gives them back in the simple
// format; empty when mkvmerge refuses the file.
std::vector<TPeerEntry> PeerChapters(const QString &chapterFile, const QString &dir)
{
    // Each call with the same folder uses this one path. The old output is removed first, so
    // chapters of an earlier case can't be taken for those of this one.
    const QString mkv = dir + QStringLiteral("/peer.mkv");
    QFile::remove(mkv);
    QByteArray out;
    // mkvmerge exits with 1 when it only has warnings and still writes the file, so just 2 and
    // above count as a refusal. The chapters are muxed together with a small video because they
    // need a file to be carried in.
    if (testsupport::runTool(QStringLiteral("mkvmerge"),
                             {QStringLiteral("-q"), QStringLiteral("-o"), mkv, QStringLiteral("--chapters"), chapterFile,
                              toolmedia::videoMkv()},
                             &out)
        > 1)
        return {};
    // What mkvmerge printed is dropped, so that only mkvextract's lines are parsed below.
    out.clear();
    testsupport::runTool(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), QStringLiteral("-s"), QStringLiteral("-")},
                         &out);
    std::vector<TPeerEntry> entries;
    // The simple format gives two lines per chapter: "CHAPTER02=00:00:01.000" adds an entry with
    // an empty name, then "CHAPTER02NAME=Two" puts Two into that last entry. This depends on the
    // time line coming before its name line.
    for (const QByteArray &line : out.split('\n')) {
        const int eq = line.indexOf('=');
        // Skips lines without a key, such as the empty piece after the last line break.
        if (eq < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(eq));
        // The split is at the first equals sign and the value is not trimmed, so further equals
        // signs and blanks around a name survive for the comparison.
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key.endsWith(QLatin1String("NAME")) && !entries.empty())
            entries.back().Name = value;
        else if (!key.endsWith(QLatin1String("NAME")))
            entries.push_back({value, QString()});
    }
    return entries;
}

// The chapters of the whole load (file, detection, reader): main chapters only, times as
// HH:MM:SS.mmm; empty with error set when the load refused the file.
std::vector<TPeerEntry> OurChapters(const QString &file, TLoadError &answer, QString &error)
{
    TLoadSystem ls;
    TSimpleChaps list;
    answer = ls.ReadChapterFile(file, list);
    // Copied before the early return, because callers need the message exactly when the load is
    // refused.
    error = list.ErrorText;
    std::vector<TPeerEntry> entries;
    if (answer != leOK)
        return entries;
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterData *c = list.GetChapter(i);
        if (c->IsSubChapter)
            continue;
        // The time is written in the form mkvextract uses, so one second gives 00:00:01.000 on
        // both sides and compares as text.
        entries.push_back({NsToTimeText(c->StartNs, tfHHMMSSMS), c->Name1});
    }
    return entries;
}

// One input file: Name labels the failure trace, Ext includes its dot, and Text spells out every
// blank and line end.
struct TBlankCase
{
    const char *Name;
    const char *Ext;
    QByteArray Text;
};

// No expected names or times are written down here: each list goes through mkvmerge and through
// our load, and the two results must be equal, blanks in names included.
TEST(TextBlanks, OggListsReadWholeAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const TBlankCase cases[] = {
        {"blanks and tabs after the times", ".txt",
         "CHAPTER01=00:00:00.000  \nCHAPTER01NAME=One\nCHAPTER02=00:00:01.000\t\nCHAPTER02NAME=Two\n"},
        {"blanks and tabs after the names", ".txt",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One \t\nCHAPTER02=00:00:01.000\nCHAPTER02NAME=Two  \n"},
        {"empty lines inside the pairs", ".txt",
         "CHAPTER01=00:00:00.000\n\nCHAPTER01NAME=One\nCHAPTER02=00:00:01.000\n \t\nCHAPTER02NAME=Two\n"},
        {"empty lines between the entries", ".txt",
         "\nCHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n\n\nCHAPTER02=00:00:01.000\nCHAPTER02NAME=Two\n\n"},
        {"no line end after the last line", ".txt",
         "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:01.000\nCHAPTER02NAME=Two"},
        {"CR CR LF line ends", ".txt",
         "CHAPTER01=00:00:00.000\r\r\nCHAPTER01NAME=One\r\r\nCHAPTER02=00:00:01.000\r\r\nCHAPTER02NAME=Two\r\r\n"},
        {"blanks in front of lines, one kept in the name", ".txt",
         "  CHAPTER01=00:00:00.000\nCHAPTER01NAME= One\nCHAPTER02=00:00:01.000\n\tCHAPTER02NAME=Two\n"},
        {"all of it in a .chp file", ".chp",
         "CHAPTER01=00:00:00.000 \r\r\n\r\r\nCHAPTER01NAME=One\t\r\r\n\r\r\nCHAPTER02=00:00:01.000\r\r\nCHAPTER02NAME=Two "},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("ogg_blanks"));
    int n = 0;
    for (const TBlankCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir + QStringLiteral("/list%1%2").arg(++n).arg(QLatin1String(c.Ext));
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        const std::vector<TPeerEntry> peer = PeerChapters(file, dir);
        // Must stop the case here: a refusal by mkvmerge gives an empty vector, which would equal
        // the empty result of a refused load of ours.
        ASSERT_EQ(peer.size(), 2u);
        TLoadError answer = leOK;
        QString error;
        const std::vector<TPeerEntry> ours = OurChapters(file, answer, error);
        EXPECT_EQ(answer, leOK) << error.toStdString();
        EXPECT_EQ(ours, peer);
    }
}

// A time line the OGG expression cannot read is no silent loss: the list is refused, naming it.
TEST(TextBlanks, AnOggTimeLineThatCannotBeReadRefusesTheList)
{
    // The second time of the first text has no milliseconds; in the second text CHAPTER02 has a
    // time but no name line before CHAPTER03 begins.
    const QByteArray texts[] = {
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:01\nCHAPTER02NAME=Two\n",
        "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:00:01.000\nCHAPTER03=00:00:02.000\nCHAPTER03NAME=Three\n",
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("ogg_refused"));
    int n = 0;
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString file = dir + QStringLiteral("/list%1.txt").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(file, text));
        TLoadError answer = leOK;
        QString error;
        OurChapters(file, answer, error);
        EXPECT_EQ(answer, leLoading);
        // With the equals sign the text matches the time line only, not "CHAPTER02NAME=".
        EXPECT_TRUE(error.contains(QStringLiteral("CHAPTER02="))) << error.toStdString();
    }
}

// Two peers check each sheet: cuebreakpoints confirms the track start, mkvmerge gives the times
// and titles our load is compared with.
TEST(TextBlanks, CueSheetsWithBlanksAfterFileTrackAndIndexReadAsThePeersReadThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("cuebreakpoints");
    const QByteArray head = "PERFORMER \"Band\"\r\nTITLE \"Album\"\r\n";
    const TBlankCase cases[] = {
        {"blank after FILE ... WAVE", ".cue",
         head + "FILE \"a.wav\" WAVE \r\n  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n"},
        {"blank after TRACK nn AUDIO", ".cue",
         head + "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO \r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
                "  TRACK 02 AUDIO\t\r\n    TITLE \"Two\"\r\n    INDEX 01 00:01:00\r\n"},
        {"blanks after FILE, TRACK and INDEX, LF only", ".cue",
         "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"a.wav\" WAVE\t\n  TRACK 01 AUDIO  \n    TITLE \"One\"\n"
         "    INDEX 01 00:00:00 \n  TRACK 02 AUDIO \n    TITLE \"Two\"\n    INDEX 01 00:01:00\t\n"},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("cue_blanks"));
    int n = 0;
    for (const TBlankCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir + QStringLiteral("/sheet%1.cue").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        QByteArray breaks;
        ASSERT_EQ(testsupport::runTool(QStringLiteral("cuebreakpoints"), {file}, &breaks), 0) << breaks.toStdString();
        // Cue times are minutes, seconds and frames, so INDEX 01 00:01:00 is one second. The first
        // track starts at zero and gives no break, which leaves this single line.
        EXPECT_EQ(breaks.trimmed(), QByteArray("0:01.00"));
        const std::vector<TPeerEntry> peer = PeerChapters(file, dir);
        ASSERT_EQ(peer.size(), 2u);
        TLoadError answer = leOK;
        QString error;
        const std::vector<TPeerEntry> ours = OurChapters(file, answer, error);
        EXPECT_EQ(answer, leOK) << error.toStdString();
        // The loop indexes both vectors with one counter, so unequal sizes have to end the test
        // first.
        ASSERT_EQ(ours.size(), peer.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            // mkvmerge puts the performer in front of the title.
            EXPECT_EQ(ours[i].Time, peer[i].Time);
            EXPECT_TRUE(peer[i].Name.endsWith(ours[i].Name)) << ours[i] << " | " << peer[i];
        }
    }
}

// No peer reads SVCD lists: one whose chapter line ends in blanks is refused with that line,
// never read with its chapter lost and its text glued into the next name.
TEST(TextBlanks, SvcdListWithBlanksAtLineEndsIsRefusedWithTheLine)
{
    const struct
    {
        QByteArray Text;
        int Line; // 0: read whole
    } cases[] = {
        {"Intro = 00:00:00:00  \r\nMain = 00:05:00:00\r\n", 1},
        {"Intro = 00:00:00:00\nMain = 00:05:00:00\t\nEnd = 00:09:00:00\n", 2},
        {"Intro = 00:00:00:00\r\nMain = 00:05:00:00 ", 2},
        {"Intro = 00:00:00:00\r\nMain = 00:05:00:00", 0},
        {"Intro  = 00:00:00:00\r\n Main = 00:05:00:00\r\n", 0},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("svcd_blanks"));
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const QString file = dir + QStringLiteral("/svcd%1.txt").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(file, c.Text));
        TLoadSystem ls;
        TSimpleChaps list;
        const TLoadError answer = ls.ReadChapterFile(file, list);
        // Blanks before the equals sign or in front of the name are accepted; both whole lists
        // hold two chapters.
        if (c.Line == 0) {
            EXPECT_EQ(answer, leOK) << list.ErrorText.toStdString();
            EXPECT_EQ(list.Format, cfSVCD_txt);
            EXPECT_EQ(list.Count(), 2);
            continue;
        }
        EXPECT_EQ(answer, leLoading);
        EXPECT_TRUE(list.ErrorText.contains(QStringLiteral("Line %1 ").arg(c.Line))) << list.ErrorText.toStdString();
    }
}

} // namespace
