/*
 * Feeds cue sheets and OGG chapter texts to TLoadSystem and compares the chapters that land in a
 * TSimpleChaps list with expected rows or with mkvmerge's result. Most cue tests go through
 * ReadCue, which runs format detection before the reader, while the edge cases call the reader
 * directly. The peer tests write a chapter file, let mkvmerge put it into a Matroska file, extract
 * the chapters with mkvextract and compare both lists entry by entry. That extracted text comes
 * back through ReadOggChapters, so the cue comparison depends on that reader too.
 */
#include "base/RegEx.h"
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "sources/LoadSystem.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using testtimes::S;

// Detection has to accept the text first; if it does not, its code is returned and ReadCueSheet
// never runs. A test that expects leLoading from here therefore also relies on detection letting
// the sheet pass.
TLoadError ReadCue(const QString &text, TSimpleChaps &list)
{
    TLoadSystem ls;
    // The sheet is handed over as text with an extension and no file name, so these tests need no
    // file on disk.
    list.Text = text;
    list.Extension = ".cue";
    const TLoadError detected = ls.DetectChapterFormat(list);
    if (detected != leOK)
        return detected;
    return ls.ReadCueSheet(list);
}

// Each track covers a different case: 1 has its own performer, 2 has a pregap, 3 has no index and
// 4 has a time above 59 minutes. The album performer holds quotation marks inside its quoted
// value.
const char *Album = "REM GENRE Rock\r\n"
                    "PERFORMER \"The \"Band\"\"\r\n"
                    "TITLE \"Album\"\r\n"
                    "FILE \"album.wav\" WAVE\r\n"
                    "  TRACK 01 AUDIO\r\n"
                    "    TITLE \"One\"\r\n"
                    "    PERFORMER \"SINGER A\"\r\n"
                    "    INDEX 01 00:00:00\r\n"
                    "  TRACK 02 AUDIO\r\n"
                    "    TITLE \"Two\"\r\n"
                    "    INDEX 00 02:10:00\r\n"
                    "    INDEX 01 02:12:00\r\n"
                    "  TRACK 03 AUDIO\r\n"
                    "    REM no index\r\n"
                    "  TRACK 04 AUDIO\r\n"
                    "    INDEX 01 61:00:74\r\n";

} // namespace

TEST(ReadCueSheet, TracksIndexPointsAndNames)
{
    for (QString text : {QString(Album), QString(Album).replace("\r\n", "\n")}) {
        TSimpleChaps list;
        ASSERT_EQ(ReadCue(text, list), leOK);
        // A track with an index gives one entry for itself plus one for each INDEX line: 2 for
        // track 1, 3 for track 2, none for track 3 and 2 for track 4.
        ASSERT_EQ(list.Count(), 7);
        // The time text stays as written in the sheet, while the nanoseconds are computed from
        // minutes, seconds and frames of 1/75 s. For 61:00:74 that is 61 * 60 = 3660 s plus 74/75
        // s, cut off to 986666666 ns.
        struct Row {
            const char *time;
            qint64 ns;
            const char *n1, *n2;
            bool sub;
        } rows[] = {
            {"00:00:00", 0, "One", "SINGER A", false},
            {"00:00:00", 0, "INDEX 01", "SINGER A", true},
            {"02:10:00", 130 * S, "Two", "", false}, // a pregap: the track starts at INDEX 00
            {"02:10:00", 130 * S, "INDEX 00", "", true},
            {"02:12:00", 132 * S, "INDEX 01", "", true},
            // Track 3 has no index line and adds nothing.
            {"61:00:74", 3660 * S + 986666666, "", "", false}, // 74/75 s
            {"61:00:74", 3660 * S + 986666666, "INDEX 01", "", true},
        };
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const TChapterData *c = list.GetChapter(i);
            EXPECT_EQ(c->TimeText, rows[i].time);
            EXPECT_EQ(c->StartNs, rows[i].ns);
            EXPECT_EQ(c->Name1, rows[i].n1);
            EXPECT_EQ(c->Name2, rows[i].n2);
            EXPECT_EQ(c->Name3, "Album");
            EXPECT_EQ(c->Name4, "The \"Band\""); // to the last quotation mark of the line
            EXPECT_EQ(c->IsSubChapter, rows[i].sub);
        }
    }
}

TEST(ReadCueSheet, EdgeCases)
{
    // Detection is left out here, so the reader itself must cope with sheets that lack a FILE line
    // or start with a data track.
    TLoadSystem ls;
    struct Case {
        const char *text;
        int count;
        const char *firstTime;
        qint64 firstNs;
    } cases[] = {
        // No FILE line: read, no chapters (no content, never a loaded empty list).
        {"TITLE \"x\"\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", 0, "", 0},
        // First track not audio: nothing.
        {"FILE \"a.bin\" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n", 0, "", 0},
        // Indented album lines are not album lines, but the track still reads.
        {"  TITLE \"x\"\r\nFILE \"a.wav\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:01:00\r\n", 2, "00:01:00", S},
        // Old-style CR line ends.
        {"FILE \"a.wav\" WAVE\rTRACK 01 AUDIO\rINDEX 01 00:02:00\r", 2, "00:02:00", 2 * S},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleChaps list;
        list.Text = c.text;
        // The expected count also selects the expected code: 0 means leNoContent, anything else
        // leOK.
        EXPECT_EQ(ls.ReadCueSheet(list), c.count ? leOK : leNoContent);
        ASSERT_EQ(list.Count(), c.count);
        if (c.count) {
            EXPECT_EQ(list.GetChapter(0)->TimeText, c.firstTime);
            EXPECT_EQ(list.GetChapter(0)->StartNs, c.firstNs);
            // Empty in both cases that get here: the indented TITLE "x" must not become the album
            // title, and the CR sheet has no title.
            EXPECT_EQ(list.GetChapter(0)->Name3, "");
        }
    }
}

// Frames 75 to 79 pass the detection expression but are no time: the read fails naming the line,
// in the user's language, never making a chapter at 0. What was read before stays.
TEST(ReadCueSheet, FrameCountsFrom75AreAnErrorNamingTheLine)
{
    const struct {
        const char *language;
        const char *index;
        const char *mentions;
    } cases[] = {
        {"eng_def", "INDEX 01 01:00:75", "Line 6 of the cue sheet: the time 01:00:75 of INDEX 01 has 75 frames"},
        {"eng_def", "INDEX 00 00:00:79", "Line 6 of the cue sheet: the time 00:00:79 of INDEX 00 has 79 frames"},
        {"ger_def", "INDEX 01 01:00:75", "Zeile 6 des Cue-Sheets: Die Zeit 01:00:75 von INDEX 01 hat 75 Frames"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        SetLanguage(QString::fromLatin1(c.language));
        // The index under test replaces %1 on the sixth line, which is the line number the
        // messages must name.
        const QString text = QStringLiteral("FILE \"a.flac\" FLAC\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 00 00:10:00\n    %1\n")
                                 .arg(QLatin1String(c.index));
        TSimpleChaps list;
        ASSERT_EQ(ReadCue(text, list), leLoading);
        EXPECT_TRUE(list.ErrorText.startsWith(QLatin1String(c.mentions))) << list.ErrorText.toStdString();
        EXPECT_EQ(list.Count(), 2); // the first track and its index point
    }
    // The language is not tied to an object of this test, so the last case would otherwise leave
    // German set for whatever runs next.
    SetLanguage(QStringLiteral("eng_def"));
}

// mkvmerge reads the same cue sheets and OGG files: it must find the same chapter times.
namespace {

struct PeerChapter {
    qint64 ns;
    QString name;
};

// Chapters of a file made by mkvmerge with --chapters, read back through mkvextract's simple form.
bool PeerChapters(const QString &chapterFile, QList<PeerChapter> &out)
{
    const QString dir = QFileInfo(chapterFile).absolutePath();
    const QString wav = dir + "/silence.wav";
    // One second of silence is made once per directory and reused by later calls. Chapter times
    // may lie far beyond its end, since only the times and names are compared.
    if (!QFileInfo::exists(wav)
        && testsupport::runTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                                           "-t", "1", "-c:a", "pcm_s16le", wav}) != 0)
        return false;
    const QString mka = chapterFile + ".mka";
    QByteArray log;
    // mkvmerge exits with 1 for mere warnings and with 2 for errors, so 1 still counts as success
    // here.
    if (testsupport::runTool("mkvmerge", {"-q", "-o", mka, "--chapters", chapterFile, wav}, &log) > 1)
        return false;
    const QString simple = chapterFile + ".simple.txt";
    if (testsupport::runTool("mkvextract", {mka, "chapters", "--simple", simple}) != 0)
        return false;
    TLoadSystem ls;
    TSimpleChaps list;
    list.Text = QString::fromUtf8(testsupport::readFile(simple));
    list.Extension = ".txt";
    if (ls.DetectChapterFormat(list) != leOK || ls.ReadOggChapters(list) != leOK)
        return false;
    // Filled only after every step has succeeded, so a failed call leaves the caller's list as it
    // was.
    for (int i = 0; i < list.Count(); ++i)
        out.append({list.GetChapter(i)->StartNs, list.GetChapter(i)->Name1});
    return true;
}

} // namespace

TEST(ReadCueSheet, PeerMkvmergeFindsTheSameTrackTimes)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("cuepeer");
    const QString cue = "PERFORMER \"Band\"\nTITLE \"Album\"\nFILE \"silence.%1\" %2\n"
                        "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                        "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:00:37\n"
                        "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 02:10:74\n";
    // Every file type mkvmerge and cuetools accept, with both line ends.
    const char *const types[][2] = {{"wav", "WAVE"}, {"flac", "FLAC"}, {"mp3", "MP3"},
                                    {"aiff", "AIFF"}, {"bin", "BINARY"}, {"raw", "MOTOROLA"}};
    // k / 2 picks the file type and the lowest bit the line end: k = 5 is MP3 with CRLF.
    for (int k = 0; k < int(std::size(types)) * 2; ++k) {
        const char *eol = k % 2 ? "\r\n" : "\n";
        const char *const *type = types[k / 2];
        SCOPED_TRACE(std::string(type[1]) + (eol[0] == '\r' ? " CRLF" : " LF"));
        // Type and line end are part of the name because PeerChapters derives its output names
        // from it; only silence.wav is shared.
        const QString path = dir + "/" + type[1] + (eol[0] == '\r' ? "_crlf.cue" : "_lf.cue");
        ASSERT_TRUE(testsupport::writeFile(path, cue.arg(type[0], type[1]).replace("\n", eol).toUtf8()));
        TSimpleChaps ours;
        ASSERT_EQ(ReadCue(QString::fromUtf8(testsupport::readFile(path)), ours), leOK);
        QList<PeerChapter> theirs;
        ASSERT_TRUE(PeerChapters(path, theirs));
        QList<PeerChapter> tracks;
        // Our list also holds an entry for each INDEX line, while the peer is expected to give one
        // chapter per track, so subchapters are left out.
        for (int i = 0; i < ours.Count(); ++i)
            if (!ours.GetChapter(i)->IsSubChapter)
                tracks.append({ours.GetChapter(i)->StartNs, ours.GetChapter(i)->Name1});
        ASSERT_EQ(tracks.size(), theirs.size());
        for (int i = 0; i < tracks.size(); ++i) {
            // mkvextract's simple form has milliseconds.
            EXPECT_EQ(tracks[i].ns / 1000000, theirs[i].ns / 1000000) << i;
            // The peer's name may hold more than the track title, so it only has to contain it.
            EXPECT_TRUE(theirs[i].name.contains(tracks[i].name)) << theirs[i].name.toStdString();
        }
    }
}

TEST(ReadOggChapters, PeerMkvmergeFindsTheSameTimes)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("oggpeer");
    // These times are whole milliseconds, which the simple form can carry exactly, so they are
    // compared to the nanosecond below, unlike the cue frames. The name with umlaut and sharp s
    // checks that UTF-8 survives the way through both tools.
    const QString ogg = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=00:00:00.500\n"
                        "CHAPTER02NAME=Größe\nCHAPTER03=01:02:03.456\nCHAPTER03NAME=Late\n";
    for (const char *eol : {"\n", "\r\n"}) {
        const QString path = dir + (eol[0] == '\r' ? "/crlf.txt" : "/lf.txt");
        ASSERT_TRUE(testsupport::writeFile(path, QString(ogg).replace("\n", eol).toUtf8()));
        TLoadSystem ls;
        TSimpleChaps ours;
        ours.Text = QString::fromUtf8(testsupport::readFile(path));
        ours.Extension = ".txt";
        ASSERT_EQ(ls.DetectChapterFormat(ours), leOK);
        ASSERT_EQ(ls.ReadOggChapters(ours), leOK);
        QList<PeerChapter> theirs;
        ASSERT_TRUE(PeerChapters(path, theirs));
        ASSERT_EQ(ours.Count(), theirs.size());
        for (int i = 0; i < ours.Count(); ++i) {
            EXPECT_EQ(ours.GetChapter(i)->StartNs, theirs[i].ns) << i;
            EXPECT_EQ(ours.GetChapter(i)->Name1, theirs[i].name) << i;
        }
    }
}
