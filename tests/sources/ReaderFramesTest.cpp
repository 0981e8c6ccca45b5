/*
 * Checks how a loader turns index files and frame-based chapter lists into chapters with times in
 * nanoseconds. A text is first detected by its content and extension, which sets the format of the
 * list; the reader for that format then fills the same list with chapters, names and durations.
 * Index files bring their own frame rate, while the other formats are only recognised at first and
 * are read once the caller has set a rate. Several tests set the format by hand and so go straight
 * to the reader. The last test covers the queue that owns such lists.
 */
#include "base/RegEx.h"
#include "common/TestSupport.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"

#include <gtest/gtest.h>

namespace {

using testtimes::S;
using testtimes::MS;

// The type goes into the first line, the only part of the header that differs between the AVC,
// HEVC, MPG and VC1 texts of these tests.
QString DgiHeader(const char *type)
{
    // Fourteen lines before the frame lines, as DGIndexNV writes them.
    QString t = QString("DG%1IndexFileNV16 DGIndexNV 2053.0.0.173 X64\r\n").arg(type);
    // Runs from 1 to 12, so with the first line and the one added after the loop the header comes
    // to fourteen lines. One line more or less would shift where the frame lines begin.
    for (int i = 1; i < 13; ++i)
        t += QString("HEADER%1 0:FRM 2 1:FRM 7\r\n").arg(i); // never read as frames
    // The fourteenth line looks like a frame line too: reading from one line early must show.
    t += "0: 99:FRM 2\r\n";
    return t;
}

// Detection leaves the format in the list, so the same list can go to ReadDGIndex afterwards. The
// loader here is a local one, and options set on the loader of a test play no part in detection.
TLoadError DetectDgi(const QString &text, TSimpleChaps &list)
{
    TLoadSystem ls;
    list.Text = text;
    list.Extension = ".dgi";
    return ls.DetectChapterFormat(list);
}

} // namespace

TEST(ReadDGIndex, AvcKeyFramesByMode)
{
    // Three groups of frames: one before any group heading, one under IDR and one under I. Each
    // gives at most one chapter, taken from its first frame, so 13 and 25 never appear as times.
    const QString text = DgiHeader("AVC") + "0 12:FRM 2 13:FRM 1\r\n\r\nIDR 00\r\n0 24:FRM 2 25:FRM 1\r\n"
                                            "I 00\r\n0 48:FRM 7\r\n\r\nFPS 25 / 1\r\nCODED 500\r\n";
    TSimpleChaps list;
    ASSERT_EQ(DetectDgi(text, list), leOK);
    ASSERT_EQ(list.Format, cfDGIndexAVC_dgi);
    // Kept after detection, so the lists below can start from the text the first reading started
    // from and need only their format set.
    const QString base = list.Text;

    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    ASSERT_EQ(ls.ReadDGIndex(list, false, false), leOK);
    EXPECT_EQ(list.FpsText, "25/1");
    EXPECT_DOUBLE_EQ(list.Fps, 25.0);
    // CODED gives the length in frames: 500 / 25 = 20 seconds.
    EXPECT_EQ(list.DurationNs, 20 * S);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetChapter(0)->TimeText, "12"); // before the first group: a plain intra group
    // Names count frames from 1 while the index counts from 0, so frame 12 is named 13. The time
    // text keeps the number of the index.
    EXPECT_EQ(list.GetChapter(0)->Name1, "I Frame: 13");
    EXPECT_EQ(list.GetChapter(1)->Name1, "IDR Frame: 25");
    EXPECT_EQ(list.GetChapter(1)->Name2, "25");
    // 24 frames at 25 per second are 0.96 seconds.
    EXPECT_EQ(list.GetChapter(1)->StartNs, 960 * MS);
    EXPECT_EQ(list.GetChapter(2)->Name1, "I Frame: 49");

    TSimpleChaps idr;
    idr.Text = base;
    idr.Format = cfDGIndexAVC_dgi;
    ls.AVCKeyFrameOption = mvoOnly;
    ASSERT_EQ(ls.ReadDGIndex(idr, false, false), leOK);
    ASSERT_EQ(idr.Count(), 1);
    // Of the three groups only the one under IDR is left in this mode.
    EXPECT_EQ(idr.GetChapter(0)->TimeText, "24");

    // Asked: the answer picks the frames; any other answer ends the reader, and so does a loader
    // without a question.
    ls.AVCKeyFrameOption = mvoASK;
    int asked = 0;
    TMorvaneOption answer = mvoOnly;
    // The lambda captures by reference, so the loop below changes the reply by assigning answer,
    // with no need to set the callback again.
    ls.AskKeyframeType = [&] {
        ++asked;
        return answer;
    };
    TSimpleChaps onlyIdr;
    onlyIdr.Text = base;
    onlyIdr.Format = cfDGIndexAVC_dgi;
    EXPECT_EQ(ls.ReadDGIndex(onlyIdr, false, false), leOK);
    EXPECT_EQ(onlyIdr.Count(), 1);
    // One question serves the whole reading, however many groups the index has.
    EXPECT_EQ(asked, 1);
    for (TMorvaneOption stop : {mvoExit, mvoOK}) {
        answer = stop;
        TSimpleChaps cancelled;
        cancelled.Text = base;
        cancelled.Format = cfDGIndexAVC_dgi;
        EXPECT_EQ(ls.ReadDGIndex(cancelled, false, false), leUserExit);
        // Ending at the question leaves the list empty, with no chapters half read.
        EXPECT_EQ(cancelled.Count(), 0);
    }
    ls.AskKeyframeType = nullptr;
    TSimpleChaps unasked;
    unasked.Text = base;
    unasked.Format = cfDGIndexAVC_dgi;
    EXPECT_EQ(ls.ReadDGIndex(unasked, false, false), leUserExit);
}

TEST(ReadDGIndex, HevcMpgVc1AndDuration)
{
    TLoadSystem ls;
    TSimpleChaps hevc;
    // The index holds an IDR, a TRL and a CRA frame, and its CODED value differs from PLAYBACK on
    // purpose, so the duration shows which of the two was used.
    ASSERT_EQ(DetectDgi(DgiHeader("HEVC") + "0:IDR 1:TRL 2:CRA \r\nFPS 30000 / 1001\r\nCODED 999\r\nPLAYBACK 30000\r\n", hevc), leOK);
    ASSERT_EQ(ls.ReadDGIndex(hevc, false, false), leOK);
    // PLAYBACK wins over CODED: 30000 frames at 30000/1001 are 1001 seconds.
    EXPECT_EQ(hevc.DurationNs, 1001 * S);
    EXPECT_EQ(hevc.DurationText, "00:16:41.000000000");
    ASSERT_GE(hevc.Count(), 2);
    EXPECT_EQ(hevc.GetChapter(0)->Name1, "IDR-Frame: 1");
    EXPECT_EQ(hevc.GetChapter(0)->Name2, "1");
    // The last chapter is looked up from the end, so the test fixes the first and the last key
    // frame but not the exact number of chapters.
    EXPECT_EQ(hevc.GetChapter(hevc.Count() - 1)->Name1, "CRA-Frame: 3");

    TSimpleChaps mpg;
    ASSERT_EQ(DetectDgi(DgiHeader("MPG") + "0:FRM I 1:FRM P 25:FRM I\r\nFPS 25 / 1\r\n", mpg), leOK);
    ASSERT_EQ(ls.ReadDGIndex(mpg, false, false), leOK);
    // The P frame gives no chapter, which leaves frames 0 and 25 of the three.
    ASSERT_EQ(mpg.Count(), 2);
    EXPECT_EQ(mpg.GetChapter(1)->Name1, "Frame: 26");
    EXPECT_EQ(mpg.GetChapter(1)->StartNs, S);
    EXPECT_EQ(mpg.DurationNs, 0); // neither PLAYBACK nor CODED

    TSimpleChaps vc1;
    ASSERT_EQ(DetectDgi(DgiHeader("VC1") + "50:FRM 0\r\nFPS 25 / 1\r\n", vc1), leOK);
    ASSERT_EQ(ls.ReadDGIndex(vc1, false, false), leOK);
    ASSERT_EQ(vc1.Count(), 1);
    // Frame 50 at 25 per second starts at 2 seconds.
    EXPECT_EQ(vc1.GetChapter(0)->StartNs, 2 * S);

    // Play-time use reads no chapters.
    TSimpleChaps noChaps;
    ASSERT_EQ(DetectDgi(DgiHeader("MPG") + "0:FRM I\r\nFPS 25 / 1\r\nCODED 50\r\n", noChaps), leOK);
    ASSERT_EQ(ls.ReadDGIndex(noChaps, true, false), leOK);
    EXPECT_EQ(noChaps.Count(), 0);
    EXPECT_EQ(noChaps.DurationNs, 2 * S);
}

TEST(ReadDGIndex, BrokenRatesAndFrameNumbers)
{
    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    struct Case {
        const char *fps;
        TLoadError answer;
    } cases[] = {
        {"", leInvalidFormat},                  // no FPS line
        {"FPS 25 / 0\r\n", leLoading},           // zero denominator: no division
        {"FPS 0 / 1001\r\n", leLoading},         // zero rate
        {"FPS 99999999999 / 1001\r\n", leOK},    // unreadable: 24000
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fps);
        TSimpleChaps list;
        list.Text = DgiHeader("MPG") + "0:FRM I\r\nCODED 50\r\n" + c.fps;
        list.Format = cfDGIndexMPG_dgi;
        EXPECT_EQ(ls.ReadDGIndex(list, false, false), c.answer);
        // Only a loading error has to bring a text with it; the missing FPS line is told by its
        // return value alone.
        if (c.answer == leLoading) {
            EXPECT_FALSE(list.ErrorText.isEmpty());
        }
    }
    TSimpleChaps tooLarge;
    tooLarge.Text = DgiHeader("MPG") + "99999999999:FRM I\r\nFPS 25 / 1\r\n";
    tooLarge.Format = cfDGIndexMPG_dgi;
    EXPECT_EQ(ls.ReadDGIndex(tooLarge, false, false), leLoading);
    TSimpleChaps none;
    none.Text = DgiHeader("MPG") + "1:FRM P\r\nFPS 25 / 1\r\n";
    none.Format = cfDGIndexMPG_dgi;
    EXPECT_EQ(ls.ReadDGIndex(none, false, false), leNoContent);
}

namespace {

// One text with what is expected of it. The size of starts is also the expected number of
// chapters, and the first time and name are compared with chapter 0 alone.
struct FrameCase {
    const char *ext;
    const char *text;
    double fps;
    TChapterFormat format;
    TLoadError answer;
    std::vector<qint64> starts;
    const char *firstTime;
    const char *firstName;
};

} // namespace

TEST(LoadFrameFormat, EveryFrameFormat)
{
    // At 25 frames per second a frame lasts 40 ms, so 1500 frames are 60 seconds. Where a time
    // ends in a frame field, that field counts frames even after a point: 00:05:10.12 is 310
    // seconds and 12 * 40 = 480 ms. Many cases share .txt or .csv, so the extension alone cannot
    // settle the format and the content has to.
    const FrameCase cases[] = {
        {".txt", "0\r\n1500\r\n3000\r\n", 25, cfCelltimes_txt, leOK, {0, 60 * S, 120 * S}, "0", ""},
        {".txt", "*CHAPTER 2\r\n1500\r\n3000\r\n", 25, cfHCEnc_txt, leOK, {60 * S, 120 * S}, "1500", ""},
        {".txt", "1500 I -1\r\n", 25, cfx264QP_txt, leOK, {60 * S}, "1500", ""},
        {".qpf", "1500 K\r\n", 25, cfMeGUI_qpf, leOK, {60 * S}, "1500", ""},
        {".txt", "chapters=\"00:00:00.00,00:05:10.12\"", 25, cfDVDAuthor_txt, leOK, {0, 310480 * MS}, "00:00:00.00", ""},
        {".txt", "00:00:00:00\r\n00:01:00:12\r\n", 25, cfTCL_HHMMSSFF_DoublePoints_txt, leOK, {0, 60480 * MS}, "00:00:00:00", ""},
        {".txt", "%Frame Rate 25\r\n00:00:10:00\r\n", 25, cfCCESP_txt, leOK, {10 * S}, "00:00:10:00", ""},
        {".chp", "$Spruce_IFrame_List\r\n00:00:01:00\r\n", 25, cfSpruceDVDMaestro_chp, leOK, {S}, "00:00:01:00", ""},
        {".csv", "00:00:02:00\r\n", 25, cfSonicCinevision_csv, leOK, {2 * S}, "00:00:02:00", ""},
        {".csv", "25\r\nNonDrop\r\n00:00:03:00\r\n", 25, cfSonicScenarist_csv, leOK, {3 * S}, "00:00:03:00", ""},
        {".ini", "[CHAPTERS]\r\n1=0 Intro\r\n2=1500 Main\r\n", 25, cfMicroDVDPlayer_ini, leOK, {0, 60 * S}, "0", "Intro"},
        // The last line counts without its line end too.
        {".ini", "[CHAPTERS]\n1=0 Intro\n2=1500 Main", 25, cfMicroDVDPlayer_ini, leOK, {0, 60 * S}, "0", "Intro"},
        {".csv", "00,01,00,00,Intro\r\n00,02,00,00\r\n", 25, cfCCE_SDDVD_csv, leOK, {60 * S, 120 * S}, "00,01,00,00", "Intro"},
        {".csv", "01,Intro,00:01:00;15\r\n", 25, cfScenaristSD_csv, leOK, {60600 * MS}, "00:01:00;15", "Intro"},
        {".tsv", "Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n"
                 "01\t00:00:10:00\tIntro\t1\r\n02\t00:01:00:00\tMain\t1\r\n",
         25, cfScenaristBD_tsv, leOK, {10 * S, 60 * S}, "00:00:10:00", "Intro"},
        {".csv", "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\r\n"
                 "Intro\tStart\t00:00:10:00\t00:00:20:00\t00:00:10:00\tComment\r\n",
         25, cfPremiere_csv, leOK, {10 * S}, "00:00:10:00", "Intro"},
        {".csv", "# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date : x\r\n#\r\n"
                 "# No, Anchor, Position, Duration, Comment\r\n1,\"ON\",\"00:01:00:00\",\"00:00:10:00\",\"Intro\"\r\n"
                 "2,\"OFF\",\"00:02:00:00\", ,\"Main\"\r\n",
         25, cfGrassValleyEdiusV3, leOK, {60 * S, 120 * S}, "00:01:00:00", "Intro"},
        {".csv", "# EDIUS Marker list\r\n# Format Version 2\r\n# Created Date : x\r\n#\r\n"
                 "# No, Position, Duration, Comment\r\n1,\"00:01:00:00\",00:00:10:00,\"Intro\"\r\n",
         25, cfGrassValleyEdiusV2, leOK, {60 * S}, "00:01:00:00", "Intro"},
    };
    TLoadSystem ls;
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleChaps list;
        list.Text = c.text;
        list.Extension = c.ext;
        ASSERT_EQ(ls.DetectChapterFormat(list), leOK);
        // Compares the names of the formats instead of their values, so a failure prints something
        // readable.
        ASSERT_EQ(ChapterFormatName(list.Format), ChapterFormatName(c.format));
        ASSERT_TRUE(TLoadSystem::IsFrameFormat(list.Format));
        // A frame number has no time without a rate, so this step succeeds but adds no chapters.
        // Fps has to be set before LoadFrameFormat does the reading.
        EXPECT_EQ(ls.ReadDetectedText(list), leOK); // queued, not read
        EXPECT_EQ(list.Count(), 0);
        list.Fps = c.fps;
        EXPECT_EQ(ls.LoadFrameFormat(list), c.answer);
        // Fatal, because the loop and the two checks of chapter 0 below index both lists by this
        // count.
        ASSERT_EQ(list.Count(), int(c.starts.size()));
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.GetChapter(i)->StartNs, c.starts[size_t(i)]) << i;
        EXPECT_EQ(list.GetChapter(0)->TimeText, c.firstTime);
        EXPECT_EQ(list.GetChapter(0)->Name1, c.firstName);
    }
}

TEST(LoadFrameFormat, FieldsOfMarkersAndRereading)
{
    TLoadSystem ls;
    TSimpleChaps edius;
    edius.Text = "1,\"ON\",\"00:01:00:00\",\"00:00:10:00\",\"Intro\"\r\n2,\"OFF\",\"00:02:00:00\", ,\"Main\"\r\n";
    // The format is set by hand, so the text can do without the comment lines at the top that a
    // full EDIUS list has.
    edius.Format = cfGrassValleyEdiusV3;
    edius.Fps = 25;
    ASSERT_EQ(ls.LoadFrameFormat(edius), leOK);
    EXPECT_EQ(edius.GetChapter(0)->Anchor, "ON");
    EXPECT_EQ(edius.GetChapter(0)->DurationNs, 10 * S);
    // The end is worked out from start and duration: 60 + 10 = 70 seconds.
    EXPECT_EQ(edius.GetChapter(0)->EndNs, 70 * S);
    EXPECT_EQ(edius.GetChapter(1)->EndNs, 0); // a single blank as duration
    EXPECT_EQ(edius.GetChapter(1)->DurationNs, 0);

    TSimpleChaps premiere;
    premiere.Text = "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\r\nA\tDesc\t00:00:01:00\t00:00:02:12\t\r\n";
    premiere.Format = cfPremiere_csv;
    premiere.Fps = 25;
    ASSERT_EQ(ls.LoadFrameFormat(premiere), leOK);
    EXPECT_EQ(premiere.GetChapter(0)->Name2, "Desc");
    EXPECT_EQ(premiere.GetChapter(0)->OutTimeText, "00:00:02:12");
    // Here the end comes from the Out column, as the duration field is empty: 2 seconds and 12
    // frames of 40 ms are 2480 ms.
    EXPECT_EQ(premiere.GetChapter(0)->EndNs, 2480 * MS);

    // Read twice at different rates: only the second reading stays.
    TSimpleChaps cells;
    cells.Text = "0\r\n1500\r\n";
    cells.Format = cfCelltimes_txt;
    cells.Fps = 25;
    ASSERT_EQ(ls.LoadFrameFormat(cells), leOK);
    cells.Fps = 24;
    ASSERT_EQ(ls.LoadFrameFormat(cells), leOK);
    // Two and not four: each reading replaces the chapters of the one before. At 24 frames per
    // second the second chapter moves from 60 to 1500 / 24 = 62.5 seconds.
    ASSERT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.GetChapter(1)->StartNs, 62500 * MS);

    // No match: no content, never a loaded empty list; the frame files panel shows why.
    for (TChapterFormat f : {cfCelltimes_txt, cfx264QP_txt, cfMeGUI_qpf, cfMicroDVDPlayer_ini, cfDVDAuthor_txt,
                             cfGrassValleyEdiusV2, cfPremiere_csv, cfScenaristSD_csv, cfScenaristBD_tsv, cfCCE_SDDVD_csv}) {
        TSimpleChaps l;
        l.Text = "nothing";
        l.Format = f;
        l.Fps = 25;
        EXPECT_EQ(ls.LoadFrameFormat(l), leNoContent) << ChapterFormatName(f).toStdString();
        EXPECT_EQ(l.ErrorText, QStringLiteral("No chapters present")) << ChapterFormatName(f).toStdString();
    }
    TSimpleChaps hcOne;
    // The heading is recognised but no frame number follows, and its own number does not count as
    // a chapter.
    hcOne.Text = "*CHAPTER 1\r\n";
    hcOne.Format = cfHCEnc_txt;
    hcOne.Fps = 25;
    EXPECT_EQ(ls.LoadFrameFormat(hcOne), leNoContent);
    EXPECT_EQ(hcOne.Count(), 0);
}

// Readers whose lazy searches were replaced agree with the expressions run as written.
TEST(LoadFrameFormat, BoundedReadersAgreeWithTheExpressions)
{
    // Each case names the groups that hold time and name, as their order differs: Premiere has the
    // name first, the ini file the frame first. In the second text the lazy fields take as little
    // as they can, so the name is empty, the description becomes 00:00:01:00 and the time is
    // 00:00:02:00. In the Scenarist text a number of 22 digits still matches by its last 18, and
    // the name "B,x" keeps its comma.
    struct Case {
        TChapterFormat format;
        const char *pattern;
        int timeGroup, nameGroup;
        const char *text;
    } cases[] = {
        {cfPremiere_csv, "\\n(.*?)\\t(.*?)\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)", 3, 1,
         "h\r\nA\tB\tC\t00:00:01:00\t00:00:02:00\r\nx\r\n\tD\t00:00:03:00\t00:00:04:00\t00:00:05:00\r\nE\t00:00:06:00\r\n"},
        {cfPremiere_csv, "\\n(.*?)\\t(.*?)\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)", 3, 1,
         "\n\t00:00:01:00\t00:00:02:00\t00:00:03:00\t00:00:04:00\n"},
        {cfScenaristSD_csv, "\\d{2,18},(.*?),(\\d{2,18}:[0-5]\\d:[0-5]\\d;[0-5]\\d)", 2, 1,
         "01,A,00:00:01;00\r\n1234567890123456789012,B,x,00:00:02;00\r\n02,,00:00:03;00,03,C,00:00:04;00\r\n9,"},
        {cfMicroDVDPlayer_ini, "=(\\d+) (.*?)\\r\\n?", 1, 2, "[CHAPTERS]\r\n1=0 A\r\n2=15 B\r3=x C\r\n4=20 \r\n5=30 D"},
    };
    TLoadSystem ls;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TRegEx re(c.pattern);
        QStringList expected;
        // The last line counts without its line end too: the expression runs on it ended.
        QString ended = QString::fromUtf8(c.text);
        if (!ended.endsWith(QLatin1Char('\n')))
            ended += QStringLiteral("\r\n");
        // Collects the matches in order, as time and name joined by a bar. The ini text gives 0|A,
        // 15|B, 20| and 30|D: a lone carriage return ends a line, x is no number, and an empty
        // name still counts.
        for (bool ok = re.exec(ended); ok; ok = re.execNext())
            expected << re.group(c.timeGroup) + "|" + re.group(c.nameGroup);
        TSimpleChaps list;
        list.Text = c.text;
        list.Format = c.format;
        list.Fps = 25;
        ls.LoadFrameFormat(list);
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.GetChapter(i)->TimeText + "|" + list.GetChapter(i)->Name1;
        // Comparing whole lists also catches a chapter too many, one missing or one out of order.
        EXPECT_EQ(got, expected);
    }
}

TEST(TSourceFPS, OwningQueue)
{
    TSourceFPS queue;
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.GetItem(0), nullptr);
    auto a = std::make_unique<TSimpleChaps>();
    a->FileName = "a.txt";
    auto b = std::make_unique<TSimpleChaps>();
    b->FileName = "b.txt";
    // Add takes ownership and returns the index of the new item, so a and b are empty pointers
    // from here on.
    EXPECT_EQ(queue.Add(std::move(a)), 0);
    EXPECT_EQ(queue.Add(std::move(b)), 1);
    EXPECT_EQ(queue.GetItem(1)->FileName, "b.txt");
    // An index below zero or past the end gives a null pointer, so callers can ask without
    // checking the count first.
    EXPECT_EQ(queue.GetItem(-1), nullptr);
    EXPECT_EQ(queue.GetItem(2), nullptr);
    EXPECT_TRUE(queue.Delete(0));
    EXPECT_FALSE(queue.Delete(5));
    // Deleting moves the later items down, so an index kept from before a Delete may point to
    // another item or to none.
    EXPECT_EQ(queue.GetItem(0)->FileName, "b.txt");
    // Extract removes the item like Delete but hands its ownership to the caller, so the list
    // lives on outside the queue.
    std::unique_ptr<TSimpleChaps> taken = queue.Extract(0);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->FileName, "b.txt");
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Extract(0), nullptr);
}
