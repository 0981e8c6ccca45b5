// Text chapter lists read line by line: every line that is not blank gives its chapter or the list
// is refused with that line, and a time out of range, negative or with a field past its limit is
// refused with its line, by the rule a chapters XML is read by. OGG lists as mkvmerge 74 reads
// them (the table says where it answers otherwise, and why the answer here is sounder); mkvmerge
// itself checks the table where it is installed.
#include "common/TestSupport.h"
#include "model/TimesEx.h"
#include "sources/FrameFiles.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>

namespace {

using testtimes::S;

// A chapter as "ns|name", or the refusal as "line N".
QStringList Answer(const TSimpleChaps &list, TLoadError answer)
{
    // For a list that was read, each chapter gives one entry, so an expected row checks count,
    // order, start times and names at once.
    if (answer == leOK) {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << QStringLiteral("%1|%2").arg(list.GetChapter(i)->StartNs).arg(list.GetChapter(i)->Name1);
        return out;
    }
    const QString text = list.ErrorText;
    // The refusal is cut down to its line number, so the tables don't depend on the wording after
    // it.
    const qsizetype at = text.indexOf(QLatin1String("Line "));
    return {at < 0 ? QStringLiteral("answer %1: %2").arg(answer).arg(text) : text.mid(at, text.indexOf(QLatin1Char(' '), at + 5) - at)};
}

// One OGG list with the answer expected for it. A chapter entry begins with its nanoseconds, so an
// entry that begins with "Line " can only be a refusal; MkvmergeAnswersAsTheTableSays relies on
// this to tell the two apart.
struct OggRow
{
    const char *what;
    QByteArray text;
    QStringList read; // chapters, or {"Line N"}
    const char *why;  // a word of the refusal ("" for a read list)
    // mkvmerge's own answer where it is another: the chapters it writes ("" when the same).
    const char *mkvmerge;
};

const QByteArray kFirst = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=one\n";

// Built at the first call and then shared by both OGG tests, so the loader and mkvmerge are held
// to the same rows.
const QList<OggRow> &OggRows()
{
    // Times are worked out in nanoseconds: 1:2:01.5 is 3600 + 120 + 1.5 = 3721.5 seconds, so
    // 3721500000000. The largest signed 64-bit value is 9223372036854775807; 2562047:47:16.854 is
    // 9223372036854000000 and fits, one millisecond more does not. The text with a NUL is given
    // its length, 23 + 19 = 42 bytes, because it would otherwise end at the NUL. An empty name
    // takes the chapter's place in the list, so CHAPTER07 becomes "Chapter 02".
    static const QList<OggRow> rows = {
        {"six fraction digits", kFirst + "CHAPTER02=00:00:01.500000\nCHAPTER02NAME=two\n", {"0|one", "1500000000|two"}, "", ""},
        {"nine fraction digits", kFirst + "CHAPTER02=00:00:01.123456789\nCHAPTER02NAME=two\n", {"0|one", "1123456789|two"}, "", ""},
        {"ten fraction digits: the first nine count", kFirst + "CHAPTER02=00:00:01.1234567899\nCHAPTER02NAME=two\n",
         {"0|one", "1123456789|two"}, "", ""},
        {"a comma before the fraction", kFirst + "CHAPTER02=00:00:01,5\nCHAPTER02NAME=two\n", {"0|one", "1500000000|two"}, "", ""},
        {"one-digit hour and minute", kFirst + "CHAPTER02=1:2:01.5\nCHAPTER02NAME=two\n", {"0|one", "3721500000000|two"}, "", ""},
        {"blanks around the equals signs", "CHAPTER01 = 00:00:00.000\nCHAPTER01NAME = one\nCHAPTER02= 00 : 00 : 01 . 5\nCHAPTER02NAME =two\n",
         {"0| one", "1500000000|two"}, "", ""},
        {"text after the fraction", kFirst + "CHAPTER02=00:00:01.5 x\nCHAPTER02NAME=two\n", {"0|one", "1500000000|two"}, "", ""},
        {"an empty name is named by its number", kFirst + "CHAPTER07=00:00:01.000\nCHAPTER07NAME=\n", {"0|one", "1000000000|Chapter 02"}, "", ""},
        {"a NUL ends the name", kFirst + QByteArray("CHAPTER02=00:00:01.000\nCHAPTER02NAME=t\0wo\n", 42), {"0|one", "1000000000|t"}, "", ""},
        {"the largest time", kFirst + "CHAPTER02=2562047:47:16.854\nCHAPTER02NAME=two\n", {"0|one", "9223372036854000000|two"}, "", ""},
        {"a time without fraction", kFirst + "CHAPTER02=00:00:01\nCHAPTER02NAME=two\n", {"Line 3"}, "no time mkvmerge reads", ""},
        {"a minus sign", kFirst + "CHAPTER02=-00:00:01.000\nCHAPTER02NAME=two\n", {"Line 3"}, "no time mkvmerge reads", ""},
        {"minute 60", kFirst + "CHAPTER02=00:60:01.000\nCHAPTER02NAME=two\n", {"Line 3"}, "out of range", ""},
        {"second 99", kFirst + "CHAPTER02=00:01:99.000\nCHAPTER02NAME=two\n", {"Line 3"}, "out of range", ""},
        {"a name line without its time line", kFirst + "CHAPTER02NAME=two\nCHAPTER03=00:00:02.000\nCHAPTER03NAME=three\n",
         {"Line 3"}, "a name line without the time line", ""},
        {"an orphan name line at the end", kFirst + "CHAPTER02=00:00:01.000\nCHAPTER02NAME=two\nCHAPTER03NAME=x\n", {"Line 5"},
         "a name line without the time line", ""},
        {"a line of another kind", kFirst + "foo\nCHAPTER02=00:00:01.000\nCHAPTER02NAME=two\n", {"Line 3"}, "no CHAPTERxx=", ""},
        // mkvmerge drops the chapter without a word: here the line is named.
        {"a time line without its name at the end", kFirst + "CHAPTER02=00:00:01.000\n", {"Line 3"}, "no CHAPTERxxNAME= line",
         "0|one"},
        {"one past the largest time", kFirst + "CHAPTER02=2562047:47:16.855\nCHAPTER02NAME=two\n", {"Line 3"}, "out of range",
         "0|one"},
        // mkvmerge's 32-bit hours wrap: it writes another time than the text's.
        {"hours past 32 bits", kFirst + "CHAPTER02=999999999999999999:00:00.000\nCHAPTER02NAME=two\n", {"Line 3"}, "out of range",
         "0|one;7208949328873218048|two"},
    };
    return rows;
}

QString WriteList(const QString &dir, const QString &name, const QByteArray &text)
{
    // A failed write is recorded, but the path is still returned, so the caller goes on to a read
    // that then fails as well. Callers number the names to keep the rows of one folder apart.
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(testsupport::writeFile(path, text));
    return path;
}

} // namespace

// The window's open and the file reader (one reader), and the loader of the command-line split.
TEST(OggListForms, ReadAsMkvmergeReadsThemOrRefusedWithTheLine)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("ogg-forms"));
    int n = 0;
    for (const OggRow &row : OggRows()) {
        SCOPED_TRACE(row.what);
        const QString path = WriteList(dir, QStringLiteral("l%1.txt").arg(n++), row.text);
        // A new loader for each row, so nothing from one list can reach the next. Within the row
        // it serves both routes.
        TLoadSystem ls;
        TSimpleChaps file;
        const TLoadError fileAnswer = ls.ReadChapterFile(path, file);
        EXPECT_EQ(Answer(file, fileAnswer), row.read) << file.ErrorText.toStdString();
        // For a list that is read, the expected word is empty, and every text contains the empty
        // string, so this line checks refusals only.
        EXPECT_TRUE(file.ErrorText.contains(QString::fromUtf8(row.why))) << file.ErrorText.toStdString();
        if (fileAnswer == leOK)
            EXPECT_EQ(file.Format, cfOGG_txt);
        TSimpleChaps split;
        // This route gets just the name of the file and fetches the text itself, so its list
        // starts without text or format.
        split.FileName = path;
        const TLoadError splitAnswer = ls.LoadTextChapters(split);
        EXPECT_EQ(Answer(split, splitAnswer), row.read) << split.ErrorText.toStdString();
    }
}

// The table's answers are mkvmerge's, where it is installed.
TEST(OggListForms, MkvmergeAnswersAsTheTableSays)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = testsupport::makeTempDir(QStringLiteral("ogg-peer"));
    int n = 0;
    for (const OggRow &row : OggRows()) {
        SCOPED_TRACE(row.what);
        // The number is not raised here but at the next line, so that a list and its Matroska file
        // share it: l0.txt goes into l0.mks.
        const QString path = WriteList(dir, QStringLiteral("l%1.txt").arg(n), row.text);
        const QString mks = dir + QStringLiteral("/l%1.mks").arg(n++);
        QByteArray out;
        const int code = testsupport::runTool("mkvmerge", {"-o", mks, "--chapters", path}, &out);
        const QString mkvmerge = QString::fromLatin1(row.mkvmerge);
        // Tells a refusal from a list with one chapter: both have a single entry, but only the
        // refusal begins with "Line ".
        const bool refused = row.read.size() == 1 && row.read.first().startsWith(QLatin1String("Line "));
        // An empty mkvmerge column means the same answer as ours, here a refusal. mkvmerge ends
        // with 2 on an error, and no chapters are read back after that. A refused row with a
        // filled column goes on, because mkvmerge does write chapters for it.
        if (refused && mkvmerge.isEmpty()) {
            EXPECT_EQ(code, 2) << out.toStdString();
            continue;
        }
        // 0 is success and 1 is success with warnings. Both leave a file to extract from, so only
        // 2 and above stop the test.
        ASSERT_LT(code, 2) << out.toStdString();
        const QString xml = mks + QStringLiteral(".xml");
        ASSERT_EQ(testsupport::runTool("mkvextract", {mks, "chapters", xml}, &out), 0);
        // Start times and names as mkvmerge wrote them.
        QStringList got;
        const QString text = QString::fromUtf8(testsupport::readFile(xml));
        qsizetype at = 0;
        // A plain text search instead of an XML parser: each round takes one start time and the
        // first name after it. Names are compared as they stand in the XML, so a row whose name
        // holds an ampersand or an angle bracket would come back escaped and not match.
        for (;;) {
            const qsizetype start = text.indexOf(QLatin1String("<ChapterTimeStart>"), at);
            if (start < 0)
                break;
            const qsizetype name = text.indexOf(QLatin1String("<ChapterString>"), start);
            // 18 is the length of the start tag "<ChapterTimeStart>" and 15, in the next line,
            // that of "<ChapterString>". The value runs from there to the next opening angle
            // bracket.
            const QString time = text.mid(start + 18, text.indexOf(QLatin1Char('<'), start + 18) - start - 18);
            const QString string = text.mid(name + 15, text.indexOf(QLatin1Char('<'), name + 15) - name - 15);
            got << QStringLiteral("%1|%2").arg(TimeTextToNs(time, tfHHMMSSNS)).arg(string);
            // Moves the search behind the start tag just used; without it the loop would find the
            // same chapter forever.
            at = name;
        }
        // The mkvmerge column holds its chapters with semicolons between them, so
        // "0|one;7208949328873218048|two" becomes two entries. A name with a semicolon can't be
        // written in that column.
        EXPECT_EQ(got, mkvmerge.isEmpty() ? row.read : mkvmerge.split(QLatin1Char(';')));
    }
}

namespace {

// Like OggRow, but for formats with no tool to compare with, so it needs the extension and, for
// frame lists, a rate. Rows of text formats leave the rate out and it stays 0, which is never used
// for them.
struct ListRow
{
    const char *what;
    const char *ext;
    QByteArray text;
    QStringList read; // chapters, or {"Line N"}
    double fps = 0;   // a frame list read at this rate
};

// Each row's list as a file, read by the file reader (frame lists at their rate).
void ExpectRows(const QList<ListRow> &rows, const QString &folder)
{
    const QString dir = testsupport::makeTempDir(folder);
    int n = 0;
    for (const ListRow &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = WriteList(dir, QStringLiteral("l%1%2").arg(n++).arg(QString::fromLatin1(row.ext)), row.text);
        TLoadSystem ls;
        TSimpleChaps list;
        // For a text format this is the final answer. For a frame list it covers the file and its
        // format; the entries are turned into times in the second step below.
        TLoadError answer = ls.ReadChapterFile(path, list);
        // Only a first answer of leOK leads to the second step, whose answer replaces it. A
        // refusal from the file reader is kept and compared as it is.
        if (answer == leOK && TLoadSystem::IsFrameFormat(list.Format)) {
            list.Fps = row.fps;
            answer = ls.LoadFrameFormat(list);
        }
        // The format isn't compared here: a list detected as another format shows only if its
        // chapters or its line number differ. ExpectRoutes does check it.
        EXPECT_EQ(Answer(list, answer), row.read);
    }
}

const QByteArray kCueHead = "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";

} // namespace

// A line in another form is named, not passed over; an impossible time is refused with its line
// rather than read as another time.
TEST(ListLines, EveryLineIsReadOrNamed)
{
    // Line numbers count from the top of the file, with heads and blank lines included, so the
    // third line under "[ChaptersX]" counts as such. Frame 1500 at 25 a second is 60 seconds. Cue
    // sheet times are minutes, seconds and frames of 1/75 second: 00:58:00 is 58 seconds, and
    // frame 80 is past the last one, 74. In the long cue sheet the second track starts at its
    // INDEX 00, 58 seconds, not at INDEX 01, and the line of blanks is passed over.
    const QList<ListRow> rows = {
        {"multiAVCHD: no blank between the tabs", ".txt",
         "00:00:00.000\t \tone\t00:00:02.000\n00:00:02.000\t\ttwo\t00:00:04.000\n00:00:04.000\t \tthree\t00:00:06.000\n", {"Line 2"}},
        {"multiAVCHD: a blank before a tab", ".txt",
         "00:00:00.000\t \tone\t00:00:02.000\n00:00:02.000 \t \ttwo\t00:00:04.000\n", {"Line 2"}},
        {"multiAVCHD: rows as written", ".txt", "00:00:00.000\t \tone\t00:00:02.000\n\n00:00:02.000\t \ttwo\t00:00:04.000\n",
         {"0|one", "2000000000|two"}},
        {"timecodes: a comma", ".txt", "00:00:00.000\n00:00:02,000\n00:00:04.000\n", {"Line 2"}},
        {"timecodes: hours of one digit", ".txt", "00:00:00.000\n0:00:02.000\n", {"Line 2"}},
        {"MediaInfo: two fraction digits", ".txt",
         "Menu\n00:00:00.000 : en:one\n00:00:02.00 : en:two\n00:00:04.000 : en:three\n", {"Line 3"}},
        {"tsMuxeR: two fraction digits", ".txt", "--custom-chapters=00:00:00.000;00:00:02.00;00:00:04.000\n", {"Line 1"}},
        {"tsMuxeR: as written", ".txt", "--custom-chapters=00:00:00.000;00:00:02.000\n", {"0|", "2000000000|"}},
        {"BSPlayer: a line without its name", ".ini", "[ChaptersX]\n1=00:00:00 one\n2=00:00:02\n", {"Line 3"}},
        // Frame lists: their head comes before the first entry; a line after it is an entry.
        {"Celltimes: a word among the numbers", ".txt", "0\n1500\nabc\n3000\n", {"Line 3"}, 25},
        {"Celltimes as written", ".txt", "0\n1500\n", {"0|", "60000000000|"}, 25},
        {"CCE SP: a time with a point", ".txt", "%Frame Rate 25\n00:00:10:00\n00:00:20.00\n", {"Line 3"}, 25},
        {"MicroDVD: a line without its frame", ".ini", "[CHAPTERS]\n1=0 one\nfoo\n2=1500 two\n", {"Line 3"}, 25},
        // Cue sheets: a line is one of the format's commands; an INDEX line gives its index point.
        {"cue sheet: an unknown command", ".cue", kCueHead + "  TRACK 02 AUDIO\n    COMPOSER \"x\"\n    INDEX 01 00:01:00\n",
         {"Line 5"}},
        {"cue sheet: a line of no command", ".cue", kCueHead + "abc\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n", {"Line 4"}},
        {"cue sheet: a minus before the index time", ".cue", kCueHead + "  TRACK 02 AUDIO\n    INDEX 01 -00:00:01\n", {"Line 5"}},
        {"cue sheet: frame 80", ".cue", kCueHead + "  TRACK 02 AUDIO\n    INDEX 01 00:01:80\n", {"Line 5"}},
        {"cue sheet behind a byte order mark", ".cue", "\xEF\xBB\xBFREM x\n" + kCueHead, {"0|", "0|INDEX 01"}},
        {"cue sheet with the format's other commands", ".cue",
         "REM GENRE Rock\nCATALOG 0123456789012\nCDTEXTFILE \"a.cdt\"\nPERFORMER \"Band\"\nTITLE \"Album\"\n"
         "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    FLAGS DCP PRE\n    ISRC ABCDE1234567\n    TITLE \"One\"\n"
         "    SONGWRITER \"Writer\"\n    PREGAP 00:02:00\n    INDEX 01 00:00:00\n    POSTGAP 00:01:00\n \t\n"
         "  TRACK 02 AUDIO\n    REM a comment\n    TITLE \"Two\"\n    INDEX 00 00:58:00\n    INDEX 01 01:00:00\n",
         {"0|One", "0|INDEX 01", "58000000000|Two", "58000000000|INDEX 00", "60000000000|INDEX 01"}},
    };
    ExpectRows(rows, QStringLiteral("list-lines"));
}

TEST(ListLines, ImpossibleTimesAreRefusedWithTheirLine)
{
    // Eighteen nines still fit a signed 64-bit integer, but not once they are turned from hours,
    // or even from seconds, into nanoseconds. So these rows test the range of the finished time
    // and not only the reading of the digits.
    const QByteArray huge = "999999999999999999";
    // The frame number 99999999999 is past the 32-bit limit of 2147483647, while its time at 25
    // frames a second, about 4000000000 seconds, would still fit 64-bit nanoseconds. So a check of
    // the time alone would let it through. BSPlayer has whole seconds: 2562047:47:16 is 9223372036
    // seconds, the last that fits, and is read.
    const QList<ListRow> rows = {
        {"multiAVCHD past the largest time", ".txt",
         "00:00:00.000\t \tone\t00:00:02.000\n2562047:47:16.855\t \ttwo\t00:00:04.000\n", {"Line 2"}},
        {"multiAVCHD hours past the range", ".txt", "00:00:00.000\t \tone\t00:00:02.000\n" + huge + ":00:00.000\t \ttwo\t00:00:04.000\n",
         {"Line 2"}},
        {"timecodes past the range", ".txt", "00:00:00.000\n" + huge + ":00:00.000\n", {"Line 2"}},
        {"timecodes negative", ".txt", "00:00:00.000\n-00:00:01.000\n", {"Line 2"}},
        {"tsMuxeR past the range", ".txt", "--custom-chapters=00:00:00.000;" + huge + ":00:00.000\n", {"Line 1"}},
        {"MediaInfo hours past two digits", ".txt", "Menu\n00:00:00.000 : en:one\n99999999:00:00.000 : en:two\n", {"Line 3"}},
        {"MediaInfo minute 99", ".txt", "Menu\n00:00:00.000 : en:one\n00:99:00.000 : en:two\n", {"Line 3"}},
        {"BSPlayer second 99", ".ini", "[ChaptersX]\n1=00:00:00 one\n2=00:01:99 two\n", {"Line 3"}},
        {"BSPlayer the largest time", ".ini", "[ChaptersX]\n1=2562047:47:16 one\n", {"9223372036000000000|one"}},
        {"SVCD past the range", ".txt", "one = 00:00:00:00\ntwo = " + huge + ":00:00:00\n", {"Line 2"}},
        {"BeSplit past the range", ".txt", "BeSplit -core( -input a.ac3 ) -split( 1.000 " + huge + ".000 )\n", {"Line 1"}},
        {"chapter queue past the range", ".chp", "1 :*: 00:00:00.000 :*: one :*: \n2 :*: " + huge + ":00:00.000 :*: two :*: \n",
         {"Line 2"}},
        // Frame lists: a number past the range is no frame 0.
        {"Celltimes", ".txt", "0\n99999999999\n", {"Line 2"}, 25},
        {"HCEnc", ".txt", "*CHAPTER 2\n0\n99999999999\n", {"Line 3"}, 25},
        {"x264", ".txt", "0 I\n99999999999 I\n", {"Line 2"}, 25},
        {"MeGUI", ".qpf", "0 K\n99999999999 K\n", {"Line 2"}, 25},
        {"Celltimes negative", ".txt", "0\n1500\n-3000\n", {"Line 3"}, 25},
        {"x264 negative", ".txt", "0 I\n-1500 I\n", {"Line 2"}, 25},
        {"MicroDVD", ".ini", "[CHAPTERS]\n1=0 one\n2=99999999999 two\n", {"Line 3"}, 25},
        {"TCL", ".txt", "00:00:00:00\n" + huge + ":00:00:00\n", {"Line 2"}, 25},
        {"DVDAuthor", ".txt", "chapters=\"00:00:00.00," + huge + ":00:00.00\"\n", {"Line 1"}, 25},
        {"CCE SP", ".txt", "%Frame Rate 25\n00:00:00:00\n" + huge + ":00:00:00\n", {"Line 3"}, 25},
        {"Spruce", ".chp", "$Spruce_IFrame_List\n00:00:00:00\n" + huge + ":00:00:00\n", {"Line 3"}, 25},
        {"Sonic Cinevision", ".csv", "00:00:00:00\n" + huge + ":00:00:00\n", {"Line 2"}, 25},
        {"Sonic Scenarist", ".csv", "25\nNonDrop\n00:00:00:00\n" + huge + ":00:00:00\n", {"Line 4"}, 25},
        {"CCE SD DVD", ".csv", "00,00,00,00,one\n" + huge + ",00,00,00,two\n", {"Line 2"}, 25},
        {"Scenarist SD", ".csv", "01,one,00:00:00;00\n02,two," + huge + ":00:00;00\n", {"Line 2"}, 25},
        {"Scenarist BD", ".tsv", "Timecode Format\t25\tNonDrop\t\nChapter Number\tTimecode\tChapter Label\tMark Type\n"
                                 "01\t00:00:10:00\tone\t1\n02\t" + huge + ":00:00:00\ttwo\t1\n", {"Line 4"}, 25},
        {"Premiere", ".csv", "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\n"
                             "one\ta\t00:00:10:00\t00:00:20:00\t00:00:10:00\tComment\n"
                             "two\tb\t" + huge + ":00:00:00\t00:00:20:00\t00:00:10:00\tComment\n", {"Line 3"}, 25},
        {"EDIUS", ".csv", "# EDIUS Marker list\n# Format Version 2\n# Created Date : x\n#\n# No, Position, Duration, Comment\n"
                          "1,\"00:01:00:00\",00:00:10:00,\"one\"\n2,\"" + huge + ":00:00:00\",00:00:10:00,\"two\"\n", {"Line 7"}, 25},
        {"cue sheet", ".cue", "FILE \"a.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 "
                              + huge + ":00:00\n", {"Line 5"}},
    };
    ExpectRows(rows, QStringLiteral("list-times"));
}

// ffprobe's starts and VLC's bookmark times: past the range or below 0 they are refused, never a
// chapter without a time.
TEST(ListLines, ProbeAndBookmarkTimesOutOfRange)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("probe-times"));
    // The texts come from different readers, so the whole place and wording is compared rather
    // than a line number: JSON names the chapter, XML the chapter and its line, and a bookmark its
    // name and time. The JSON start 10000000000000000000 is already past 9223372036854775807
    // before any time base is applied.
    const struct
    {
        const char *name;
        QByteArray text;
        const char *says; // empty: read
    } cases[] = {
        {"big.json", R"({"chapters":[{"time_base":"1/1000","start":0,"end":1000,"tags":{"title":"one"}},)"
                     R"({"time_base":"1/1000","start":10000000000000000000,"end":10000000000000000000}]})",
         "Chapter 2 has a time out of range."},
        {"negative.json", R"({"chapters":[{"time_base":"1/1000","start":0,"end":1000},)"
                          R"({"time_base":"1/1000","start":-5000,"end":1000}]})",
         "Chapter 2 has a time out of range."},
        // A negative first start moves every chapter up: read.
        {"first.json", R"({"chapters":[{"time_base":"1/1000","start":-500,"end":1000},)"
                       R"({"time_base":"1/1000","start":1000,"end":2000}]})",
         ""},
        {"big.xml", "<ffprobe>\n<chapters>\n<chapter id=\"0\" time_base=\"1/1000\" start=\"0\" end=\"1000\"/>\n"
                    "<chapter id=\"1\" time_base=\"1/1000\" start=\"99999999999999999999\" end=\"1\"/>\n</chapters>\n</ffprobe>\n",
         "Chapter 2 (line 4) has a time out of range."},
        {"negative.m3u8", "#EXTM3U\n#EXTINF:10,a\n#EXTVLCOPT:bookmarks={name=one,time=0},{name=two,time=-5}\na.mkv\n",
         "\"two\" has the time \"-5\""},
        {"big.m3u8", "#EXTM3U\n#EXTINF:10,a\n#EXTVLCOPT:bookmarks={name=one,time=0},{name=two,time=99999999999}\na.mkv\n",
         "\"two\" has the time \"99999999999\""},
        {"fraction.m3u8", "#EXTM3U\n#EXTINF:10,a\n#EXTVLCOPT:bookmarks={name=one,time=0},{name=two,time=1.5}\na.mkv\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteList(dir, QString::fromLatin1(c.name), c.text);
        TLoadSystem ls;
        TSimpleChaps list;
        QDomDocument document;
        // Starts as a refusal, so only a reader that was really called can turn it into leOK.
        TLoadError answer = leInvalidFormat;
        // ffprobe's XML takes two steps: the peek recognises the format and fills the document,
        // and the reader takes the chapters from that document. The other files go through the
        // file reader in one call.
        if (path.endsWith(QLatin1String(".xml"))) {
            ASSERT_EQ(ls.PeekXmlFormat(path, document), cfffprobe_xml);
            answer = ls.ReadFFprobeXml(list, document);
        } else {
            answer = ls.ReadChapterFile(path, list);
        }
        // An empty text marks a list that has to be read. In first.json the start of -500 has to
        // come out at 0 or later, which the loop below checks for each chapter.
        if (*c.says == 0) {
            EXPECT_EQ(answer, leOK) << list.ErrorText.toStdString();
            for (int i = 0; i < list.Count(); ++i)
                EXPECT_GE(list.GetChapter(i)->StartNs, 0);
            continue;
        }
        // The refusal has to be a loading error: the format was recognised and a value in it was
        // not accepted.
        EXPECT_EQ(answer, leLoading);
        EXPECT_TRUE(list.ErrorText.contains(QString::fromUtf8(c.says))) << list.ErrorText.toStdString();
    }
}

namespace {

// A list as each route meets it: detection finds its format whatever a line holds. The file reader
// (which the window's open calls) reads a text list whole or names the line; a frame list waits
// for its rate, and then the file reader and the window's frame files (at 25 frames a second) give
// that one answer. The command-line split splits OGG and multiAVCHD lists only and reads none of
// these (it says so).
struct RouteRow
{
    const char *what;
    const char *ext;
    // What detection has to find, also for the rows with a bad line. If such a line changed the
    // format, the user would be told of a wrong or unknown format rather than of the line.
    TChapterFormat format;
    QByteArray text;
    QStringList read; // chapters, or {"Line N"}
};

// Takes each row through four routes: detection alone, the file reader, the command-line split
// and, for frame lists, the window's queue. A row holds one expected answer, so a route that
// answers otherwise fails. Each frame list is read at 25 frames a second, which is why RouteRow
// has no rate.
void ExpectRoutes(const QList<RouteRow> &rows, const QString &folder)
{
    const QString dir = testsupport::makeTempDir(folder);
    int n = 0;
    for (const RouteRow &row : rows) {
        SCOPED_TRACE(row.what);
        const QString path = WriteList(dir, QStringLiteral("l%1%2").arg(n++).arg(QString::fromLatin1(row.ext)), row.text);
        TLoadSystem ls;
        TSimpleChaps detected;
        // Detection is given the text and the extension directly, without a file, so a failure
        // here lies in detection and not in reading or decoding the file.
        detected.Text = QString::fromUtf8(row.text);
        detected.Extension = QString::fromLatin1(row.ext);
        ASSERT_EQ(ls.DetectChapterFormat(detected), leOK) << detected.ErrorText.toStdString();
        EXPECT_EQ(ChapterFormatName(detected.Format), ChapterFormatName(row.format));
        // Held by a pointer because the queue takes the list over further down.
        auto list = std::make_unique<TSimpleChaps>();
        const TLoadError answer = ls.ReadChapterFile(path, *list);
        // Only the format is checked at once. What the answer should be depends on the kind of
        // list and is checked in the two branches below.
        ASSERT_EQ(ChapterFormatName(list->Format), ChapterFormatName(row.format));
        TSimpleChaps split;
        split.FileName = path;
        // The split reports success and adds no chapters for these formats, and that holds for the
        // rows with a bad line too.
        EXPECT_EQ(ls.LoadTextChapters(split), leOK) << split.ErrorText.toStdString();
        EXPECT_EQ(split.Count(), 0);
        // A text list has its final answer from the file reader, so its row ends here; the rest is
        // for lists that need a rate.
        if (!TLoadSystem::IsFrameFormat(row.format)) {
            EXPECT_EQ(Answer(*list, answer), row.read) << list->ErrorText.toStdString();
            continue;
        }
        // Even a frame list with a bad line has to pass this step, since its lines are judged only
        // when the rate is known.
        ASSERT_EQ(answer, leOK) << list->ErrorText.toStdString();
        // Loads a copy, so that the list queued below is still the unloaded one the file reader
        // gave. Otherwise the window's route would start from chapters that are already there.
        TSimpleChaps file = *list;
        file.Fps = 25;
        // Answer takes the list by reference, and the load has finished before its body runs, so
        // it sees the loaded chapters or the refusal text.
        EXPECT_EQ(Answer(file, ls.LoadFrameFormat(file)), row.read) << file.ErrorText.toStdString();
        // The window: queued for its frame rate, then loaded from the frame files panel.
        TSourceFPS queue;
        // The queue owns the list from here on and the local pointer is empty, so nothing below
        // may use it.
        queue.Add(std::move(list));
        queue.FPSValue = 25;
        queue.FPSText = QStringLiteral("25");
        // The model is given the address of the queue, so the queue is declared first and outlives
        // it. Rebuild comes after the list was added and the rate set, so the model's rows are
        // built from both.
        TFrameFilesModel model(&queue);
        model.Rebuild();
        QStringList handed;
        TFrameLoadTarget target;
        target.Editor = mvOGG;
        // Stands in for the editor: it notes the chapters of the list it is handed. If the load
        // fails or hands nothing over, the note stays empty and can't match a row that should be
        // read.
        target.HandOver = [&](std::unique_ptr<TSimpleChaps> &l, bool) { handed = Answer(*l, leOK); };
        const TFrameLoadResult window = LoadFrameFiles(flkSelected, 0, queue, model, ls, target);
        // The same sign of a refusal as in the OGG table: one entry that begins with "Line ".
        if (row.read.size() == 1 && row.read.first().startsWith(QLatin1String("Line "))) {
            EXPECT_EQ(window.Failed, 1);
            EXPECT_TRUE(window.Collected.startsWith(row.read.first() + QLatin1String(" of the chapter list ")))
                << window.Collected.toStdString();
        } else {
            EXPECT_EQ(window.Loaded, 1) << window.Collected.toStdString();
            EXPECT_EQ(handed, row.read);
        }
    }
}

const QByteArray kPremiereHead = "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\n";
const QByteArray kPremiereOne = "one\ta\t00:00:10:00\t00:00:20:00\t00:00:10:00\tComment\n";
// Its marker type is Chapter while kPremiereOne has Comment; the first row of the table expects
// both to be read, at 60 and 10 seconds.
const QByteArray kPremiereTwo = "two\tb\t00:01:00:00\t00:01:10:00\t00:00:10:00\tChapter\n";
const QByteArray kBdHead = "Timecode Format\t25\tNonDrop\t\nChapter Number\tTimecode\tChapter Label\tMark Type\n";
const QByteArray kEdius3Head = "# EDIUS Marker list\n# Format Version 3\n# Created Date : Mon Jan 01 10:00:00 2024\n#\n"
                               "# No, Anchor, Position, Duration, Comment\n";
const QByteArray kEdius2Head = "# EDIUS Marker list\n# Format Version 2\n# Created Date : Mon Jan 01 10:00:00 2024\n#\n"
                               "# No, Position, Duration, Comment\n";
// The same value as in ImpossibleTimesAreRefusedWithTheirLine, kept here for the two route tests
// that follow.
const QByteArray kHuge = "999999999999999999";

} // namespace

// Lists whose chapters an expression finds across lines: a line in another form was glued into a
// name or passed over. Each line is now a row of the list, one of its own head or comment lines,
// or named.
TEST(ListLines, FrameListLinesAreReadOrNamedOnEveryRoute)
{
    // The bad line stands now between good rows and now at the end, because a search across lines
    // can swallow the one and miss the other. Times are at 25 frames a second: 00:01:00;15 is 60 +
    // 15 / 25 = 60.6 seconds, so 60600000000. A comma inside a Scenarist SD name belongs to the
    // name, and a CCE SD DVD line may leave its name out, which gives an empty one. An EDIUS
    // comment line among the rows is passed over but still counts as a line.
    const QList<RouteRow> rows = {
        {"Premiere as written", ".csv", cfPremiere_csv, kPremiereHead + kPremiereOne + kPremiereTwo,
         {"10000000000|one", "60000000000|two"}},
        {"Premiere: a word among the rows", ".csv", cfPremiere_csv, kPremiereHead + kPremiereOne + "foo\n" + kPremiereTwo, {"Line 3"}},
        {"Premiere: a row without its out time at the end", ".csv", cfPremiere_csv,
         kPremiereHead + kPremiereOne + kPremiereTwo + "three\tc\t00:02:00:00\n", {"Line 4"}},
        {"Premiere: an in time with a point", ".csv", cfPremiere_csv,
         kPremiereHead + kPremiereOne + "two\tb\t00:01:00.00\t00:01:10:00\t00:00:10:00\tComment\n", {"Line 3"}},
        {"Premiere: a line before the head", ".csv", cfPremiere_csv, "Markers\n" + kPremiereHead + kPremiereOne, {"Line 1"}},
        {"Premiere under an empty line", ".csv", cfPremiere_csv, "\n" + kPremiereHead + kPremiereOne + kPremiereTwo,
         {"10000000000|one", "60000000000|two"}},
        {"Premiere: a name over two lines", ".csv", cfPremiere_csv, kPremiereHead + "on\ne\ta\t00:00:10:00\t00:00:20:00\t\tComment\n",
         {"Line 2"}},
        {"Premiere: an impossible time", ".csv", cfPremiere_csv,
         kPremiereHead + kPremiereOne + "two\tb\t" + kHuge + ":00:00:00\t00:01:10:00\t00:00:10:00\tComment\n", {"Line 3"}},

        {"Scenarist BD as written", ".tsv", cfScenaristBD_tsv, kBdHead + "01\t00:00:10:00\tone\t1\n\n02\t00:01:00:00\ttwo\t1\n",
         {"10000000000|one", "60000000000|two"}},
        {"Scenarist BD: a word among the rows", ".tsv", cfScenaristBD_tsv,
         kBdHead + "01\t00:00:10:00\tone\t1\nfoo\n02\t00:01:00:00\ttwo\t1\n", {"Line 4"}},
        {"Scenarist BD: a time with a point at the end", ".tsv", cfScenaristBD_tsv,
         kBdHead + "01\t00:00:10:00\tone\t1\n02\t00:01:00.00\ttwo\t1\n", {"Line 4"}},
        {"Scenarist BD: a label without its mark type", ".tsv", cfScenaristBD_tsv,
         kBdHead + "01\t00:00:10:00\tone\n02\t00:01:00:00\ttwo\t1\n", {"Line 3"}},
        {"Scenarist BD: two time codes in a row", ".tsv", cfScenaristBD_tsv,
         kBdHead + "01\t00:00:10:00\tone\t1\n02\t00:01:00:00\ttwo\t1\t00:02:00:00\tthree\t1\n", {"Line 4"}},
        {"Scenarist BD: an impossible time", ".tsv", cfScenaristBD_tsv,
         kBdHead + "01\t00:00:10:00\tone\t1\n02\t" + kHuge + ":00:00:00\ttwo\t1\n", {"Line 4"}},

        {"Scenarist SD as written", ".csv", cfScenaristSD_csv, "01,one,00:00:10;00\n02,two, the end,00:01:00;15\n",
         {"10000000000|one", "60600000000|two, the end"}},
        {"Scenarist SD: a word among the rows", ".csv", cfScenaristSD_csv, "01,one,00:00:10;00\nfoo\n02,two,00:01:00;00\n",
         {"Line 2"}},
        {"Scenarist SD: a time with a colon at the end", ".csv", cfScenaristSD_csv, "01,one,00:00:10;00\n02,two,00:01:00:00\n",
         {"Line 2"}},
        {"Scenarist SD: two rows on one line", ".csv", cfScenaristSD_csv, "01,one,00:00:10;00,02,two,00:01:00;00\n", {"Line 1"}},
        {"Scenarist SD: an impossible time", ".csv", cfScenaristSD_csv, "01,one,00:00:10;00\n02,two," + kHuge + ":00:00;00\n",
         {"Line 2"}},

        {"EDIUS 3 as written, a comment line among the rows", ".csv", cfGrassValleyEdiusV3,
         kEdius3Head + "1,\"ON\",\"00:00:10:00\",\"00:00:05:00\",\"one\"\n# a note\n2,\"OFF\",\"00:01:00:00\", ,\"two\"\n",
         {"10000000000|one", "60000000000|two"}},
        {"EDIUS 3: a word among the rows", ".csv", cfGrassValleyEdiusV3,
         kEdius3Head + "1,\"ON\",\"00:00:10:00\", ,\"one\"\nfoo\n2,\"ON\",\"00:01:00:00\", ,\"two\"\n", {"Line 7"}},
        {"EDIUS 3: an empty duration at the end", ".csv", cfGrassValleyEdiusV3,
         kEdius3Head + "1,\"ON\",\"00:00:10:00\", ,\"one\"\n2,\"ON\",\"00:01:00:00\",,\"two\"\n", {"Line 7"}},
        {"EDIUS 3: a comment without its closing quote", ".csv", cfGrassValleyEdiusV3,
         kEdius3Head + "1,\"ON\",\"00:00:10:00\", ,\"one\n2,\"ON\",\"00:01:00:00\", ,\"two\"\n", {"Line 6"}},
        {"EDIUS 3: an impossible time", ".csv", cfGrassValleyEdiusV3,
         kEdius3Head + "1,\"ON\",\"00:00:10:00\", ,\"one\"\n2,\"ON\",\"" + kHuge + ":00:00:00\", ,\"two\"\n", {"Line 7"}},
        {"EDIUS 2 as written", ".csv", cfGrassValleyEdiusV2,
         kEdius2Head + "1,\"00:00:10:00\",00:00:05:00,\"one\"\n2,\"00:01:00:00\", ,\"two\"\n", {"10000000000|one", "60000000000|two"}},
        {"EDIUS 2: a word among the rows", ".csv", cfGrassValleyEdiusV2,
         kEdius2Head + "1,\"00:00:10:00\", ,\"one\"\nfoo\n2,\"00:01:00:00\", ,\"two\"\n", {"Line 7"}},
        {"EDIUS 2: a version 3 row at the end", ".csv", cfGrassValleyEdiusV2,
         kEdius2Head + "1,\"00:00:10:00\", ,\"one\"\n2,\"ON\",\"00:01:00:00\", ,\"two\"\n", {"Line 7"}},
        {"EDIUS 2: text after the comment", ".csv", cfGrassValleyEdiusV2,
         kEdius2Head + "1,\"00:00:10:00\", ,\"one\"x\n2,\"00:01:00:00\", ,\"two\"\n", {"Line 6"}},
        {"EDIUS 2: an impossible time", ".csv", cfGrassValleyEdiusV2,
         kEdius2Head + "1,\"00:00:10:00\", ,\"one\"\n2,\"" + kHuge + ":00:00:00\", ,\"two\"\n", {"Line 7"}},

        {"CCE SD DVD as written", ".csv", cfCCE_SDDVD_csv, "00,00,10,00,one\n00,01,00,00\n", {"10000000000|one", "60000000000|"}},
        {"CCE SD DVD: a word among the lines", ".csv", cfCCE_SDDVD_csv, "00,00,10,00,one\nfoo\n00,01,00,00,two\n", {"Line 2"}},
        {"CCE SD DVD: a time with colons at the end", ".csv", cfCCE_SDDVD_csv, "00,00,10,00,one\n00:01:00:00,two\n", {"Line 2"}},
        {"CCE SD DVD: three frame digits", ".csv", cfCCE_SDDVD_csv, "00,00,10,00,one\n00,01,00,000\n", {"Line 2"}},
        {"CCE SD DVD: an impossible time", ".csv", cfCCE_SDDVD_csv, "00,00,10,00,one\n" + kHuge + ",00,00,00,two\n", {"Line 2"}},
    };
    ExpectRoutes(rows, QStringLiteral("frame-lines"));
}

TEST(ListLines, TextListLinesAreReadOrNamedOnEveryRoute)
{
    // None of these formats needs a rate. The last field of an SVCD time is hundredths of a
    // second, not frames: 00:00:02:50 is 2.5 seconds, so 2500000000. In the list under a title the
    // name holds CR LF although the text was written with LF, since line ends are made alike
    // before reading. The same kind of word between two entries is refused with its line. A
    // BeSplit list can hold several times on one line, so a bad time names the line and not its
    // place in it.
    const QList<RouteRow> rows = {
        {"SVCD as written", ".txt", cfSVCD_txt, "one = 00:00:00:00\ntwo = 00:00:02:50\n", {"0|one", "2500000000|two"}},
        // A title above the list is the first chapter's name, as ever.
        {"SVCD under a title", ".txt", cfSVCD_txt, "Film\none = 00:00:00:00\ntwo = 00:00:02:50\n",
         {"0|Film\r\none", "2500000000|two"}},
        {"SVCD: a word among the lines", ".txt", cfSVCD_txt, "one = 00:00:00:00\nfoo\ntwo = 00:00:02:50\n", {"Line 2"}},
        {"SVCD: a time with a point at the end", ".txt", cfSVCD_txt, "one = 00:00:00:00\ntwo = 00:00:02.50\n", {"Line 2"}},
        {"SVCD: an impossible time", ".txt", cfSVCD_txt, "one = 00:00:00:00\ntwo = " + kHuge + ":00:00:00\n", {"Line 2"}},

        {"chapter queue as written", ".chp", cfHybridChapterQueue_chp,
         "1 :*: 00:00:00.000 :*: one :*: \n2 :*: 00:00:02.500 :*: two :*: \n", {"0|one", "2500000000|two"}},
        {"chapter queue: a word among the lines", ".chp", cfHybridChapterQueue_chp,
         "1 :*: 00:00:00.000 :*: one :*: \nfoo\n2 :*: 00:00:02.500 :*: two :*: \n", {"Line 2"}},
        {"chapter queue: a time with a comma at the end", ".chp", cfHybridChapterQueue_chp,
         "1 :*: 00:00:00.000 :*: one :*: \n2 :*: 00:00:02,500 :*: two :*: \n", {"Line 2"}},
        {"chapter queue: an impossible time", ".chp", cfHybridChapterQueue_chp,
         "1 :*: 00:00:00.000 :*: one :*: \n2 :*: " + kHuge + ":00:00.000 :*: two :*: \n", {"Line 2"}},

        {"BeSplit as written", ".txt", cfBeSplit_txt, "BeSplit -core( -input a.ac3 -output b.ac3 ) -split( 1.000 2.500 )\n",
         {"1000000000|", "2500000000|"}},
        {"BeSplit: a line without a time", ".txt", cfBeSplit_txt,
         "BeSplit -core( -input a.ac3 -output b.ac3 ) -split( 1.000 )\n-split( 2,500 )\n", {"Line 2"}},
        {"BeSplit: an impossible time", ".txt", cfBeSplit_txt, "BeSplit -core( -input a.ac3 ) -split( 1.000 " + kHuge + ".000 )\n",
         {"Line 1"}},
    };
    // The calls end at the text branch of ExpectRoutes, so detection, the file reader and the
    // split are checked here and the window's frame queue isn't used.
    ExpectRoutes(rows, QStringLiteral("text-lines"));
}
