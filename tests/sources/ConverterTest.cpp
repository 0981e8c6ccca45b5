/*
 * Checks how chapter times are converted, written out as lines of text, given default file names
 * and saved, by driving one TChapterConverter per scenario and comparing exact results. Data runs
 * from a Source list through ConvertChapterTimes, which fills Target, to BuildLines or
 * SaveConvertedChapters. Rates, the output format and options that affect the conversion have to
 * be set before converting, while edits to Target entries come after it, since a conversion with
 * false rebuilds the list. The helpers at the top build sources, fix the clock and flatten
 * results; the tests then follow the same path, from times to writers to files.
 */
#include "ConverterTestSupport.h"

#include "common/TestSupport.h"
#include "sources/ChapterConverter.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <gtest/gtest.h>

#include <vector>

#include <csignal>
#include <sys/resource.h>

namespace {

using convtest::Keep;

using testtimes::S;

// The defaults allow short initialisers: {60 * S} is an unnamed main chapter with no end, and an
// end of 0 counts as "no end" in the conversion. The field order matters because the tests fill
// the struct by position, as in {7 * S, "", 0, true} for a sub-entry.
struct Chap {
    qint64 start;
    const char *name = "";
    qint64 end = 0;
    bool sub = false;
};

// Copies the entries in the given order without sorting or checking them, so a test can pass an
// end before its start or no chapters at all. The file name only has to look like a path unless
// the test saves beside it.
std::unique_ptr<TSimpleChaps> MakeList(std::initializer_list<Chap> chaps, const QString &file = QStringLiteral("/videos/movie.mkv"))
{
    auto list = std::make_unique<TSimpleChaps>();
    list->FileName = file;
    for (const Chap &c : chaps) {
        TChapterData *d = list->AddChapter();
        d->StartNs = c.start;
        d->EndNs = c.end;
        d->Name1 = QString::fromUtf8(c.name);
        d->IsSubChapter = c.sub;
    }
    return list;
}

// Stands in for the clock through conv.Now, so the creation date in the EDIUS headers is the same
// on each run and can be compared as text: Mon Dec 14 05:52:43 2026.
QDateTime FixedNow() { return QDateTime(QDate(2026, 12, 14), QTime(5, 52, 43)); }

// A converter at equal rates over the given chapters, converted for format.
void Prepare(TChapterConverter &conv, TChapterFormat format, std::initializer_list<Chap> chaps,
             const char *fps = "25")
{
    // Rates and format go in before the conversion because the time texts depend on both. Other
    // options are left as the caller set them, so a test that needs IgnoreFirstChap sets it before
    // calling here. Passing false builds Target anew, so changes to its entries must wait until
    // this returns.
    conv.SetSourceFpsText(QString::fromLatin1(fps));
    conv.SetTargetFpsText(QString::fromLatin1(fps));
    conv.OutFormat = format;
    conv.Now = &FixedNow;
    conv.Source = Keep(MakeList(chaps));
    conv.ConvertChapterTimes(false);
}

// Ends the last line with a line feed too, which makes the result comparable with the bytes of a
// saved file. It also means that the number of line feeds equals the number of lines as long as no
// line contains one itself.
QString Joined(const QStringList &lines) { return lines.join(QLatin1Char('\n')) + QLatin1Char('\n'); }

// Reads the texts stored in Target, so they reflect the last ConvertChapterTimes call and not
// later changes to rates or format.
QStringList TimeTexts(const TChapterConverter &conv)
{
    QStringList out;
    for (int i = 0; i < conv.Target->Count(); ++i)
        out << conv.Target->GetChapter(i)->TimeText;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Time conversion

TEST(ConverterTimes, FrameRateChangeKeepsTheFrame)
{
    // 60 s at 25 fps shown at 24000/1001: 62.5625 s; the frame formats count source frames.
    struct Case {
        // The factor is 25 / (24000/1001) = 1.0427083, so 60 s becomes 62.5625 s. The fraction
        // gives 562 ms, 0.5625 x 75 = 42 cue frames and 0.5625 x 23.976 = 13.49, hence frame 13.
        // Splitting the whole count of 1500 frames by 24 would give 12 instead. The three plain
        // frame formats expect 60 x 25 = 1500, untouched by the target rate.
        TChapterFormat format;
        const char *text;
    } const cases[] = {
        {cfOGG_txt, "00:01:02.562"},          {cfTimecodes_txt, "00:01:02.562"},
        {cfCueSheet_cue, "01:02:42"},          {cfCelltimes_txt, "1500"},
        {cfx264QP_txt, "1500"},                {cfMeGUI_qpf, "1500"},
        {cfCCE_SDDVD_csv, "00,01,02,13"},      {cfGrassValleyEdiusV2, "00:01:02:13"},
        {cfGrassValleyEdiusV3, "00:01:02:13"}, {cfScenaristBD_tsv, "00:01:02:13"},
        {cfScenaristSD_csv, "00:01:02;13"},
    };
    for (const Case &c : cases) {
        // A fresh converter per format keeps the target list and texts of one case out of the
        // next.
        TChapterConverter conv;
        conv.SetSourceFpsText(QStringLiteral("25"));
        conv.SetTargetFpsText(QStringLiteral("24000/1001"));
        conv.OutFormat = c.format;
        conv.Source = Keep(MakeList({{60 * S}}));
        conv.ConvertChapterTimes(false);
        ASSERT_EQ(conv.Target->Count(), 1);
        EXPECT_EQ(conv.Target->GetChapter(0)->TimeText, QString::fromLatin1(c.text)) << ChapterFormatName(c.format).toStdString();
    }
}

TEST(ConverterTimes, EqualRatesKeepEveryTime)
{
    // The digits after the milliseconds are chosen to tell cutting from rounding: .456789123 has
    // to appear as .456, where rounding would give .457.
    const qint64 t = 3723 * S + 456789123; // 01:02:03.456789123
    TChapterConverter conv;
    Prepare(conv, cfOGG_txt, {{t}}, "24000/1001");
    EXPECT_EQ(TimeTexts(conv), QStringList{QStringLiteral("01:02:03.456")});
    // The same time at a different pair of rates moves; at equal rates it must not.
    conv.SetTargetFpsText(QStringLiteral("25"));
    // Now the factor is 23.976 / 25 = 0.959, which moves 3723.457 s to about 3570.9 s. This guards
    // against the equal-rate case passing merely because the rates are ignored.
    conv.ConvertChapterTimes(true);
    EXPECT_NE(TimeTexts(conv), QStringList{QStringLiteral("01:02:03.456")});
}

TEST(ConverterTimes, UnusableRatesNeverDivideByZero)
{
    // Rates set directly to nonsense keep the times; texts that are no rate fall back.
    for (double bad : {0.0, -25.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TChapterConverter conv;
        conv.OutFormat = cfOGG_txt;
        conv.Source = Keep(MakeList({{60 * S}}));
        // The fields are assigned directly because the text setters would replace an unusable rate
        // with the default, and the conversion's own guard would never be reached.
        conv.SourceFps = 25;
        conv.TargetFps = bad;
        conv.ConvertChapterTimes(false);
        EXPECT_EQ(TimeTexts(conv), QStringList{QStringLiteral("00:01:00.000")}) << bad;
        conv.SourceFps = bad;
        conv.TargetFps = 25;
        conv.OutFormat = cfCelltimes_txt; // frames at an unusable rate: the default rate counts
        conv.ConvertChapterTimes(false);
        // 60 s x 24000/1001 = 1438.56 frames, so the expected 1439 also pins that frame counts go
        // to the nearest frame and are not cut off.
        EXPECT_EQ(TimeTexts(conv), QStringList{QStringLiteral("1439")}) << bad;
    }
    // Number and text have to stay in step. A usable text is kept as typed, including the comma in
    // "29,97", while an unusable one replaces both the rate and the text with the default. A zero
    // numerator or denominator counts as unusable.
    struct Case {
        const char *text;
        double fps;
        const char *kept;
    } const cases[] = {
        {"25", 25, "25"},
        {"24000/1001", 24000.0 / 1001.0, "24000/1001"},
        {"29,97", 29.97, "29,97"},
        {"23.976", 23.976, "23.976"},
        {"24000/0", DefaultFPS, "24000/1001"},
        {"0/1001", DefaultFPS, "24000/1001"},
        {"0", DefaultFPS, "24000/1001"},
        {"0.0", DefaultFPS, "24000/1001"},
        {"", DefaultFPS, "24000/1001"},
        {"fast", DefaultFPS, "24000/1001"},
    };
    for (const Case &c : cases) {
        TChapterConverter conv;
        conv.SetSourceFpsText(QString::fromLatin1(c.text));
        conv.SetTargetFpsText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(conv.SourceFps, c.fps) << c.text;
        EXPECT_DOUBLE_EQ(conv.TargetFps, c.fps) << c.text;
        EXPECT_EQ(conv.SourceFpsText, QString::fromLatin1(c.kept)) << c.text;
        EXPECT_EQ(conv.TargetFpsText, QString::fromLatin1(c.kept)) << c.text;
    }
}

TEST(ConverterTimes, IgnoreFirstChapAndRecomputeWithKeptTarget)
{
    TChapterConverter conv;
    // Has to be set before Prepare, which already converts. With it on, target entry i belongs to
    // source entry i + 1, so four sources give three targets beginning with "B".
    conv.IgnoreFirstChap = true;
    Prepare(conv, cfOGG_txt, {{0, "A"}, {10 * S, "B"}, {20 * S, "C"}, {30 * S, "D"}});
    ASSERT_EQ(conv.Target->Count(), 3);
    EXPECT_EQ(TimeTexts(conv), (QStringList{"00:00:10.000", "00:00:20.000", "00:00:30.000"}));
    EXPECT_EQ(conv.Target->FileName, QStringLiteral("/videos/movie.mkv"));

    // Names edited in the target stay; times come from the source entry one further on.
    conv.Target->GetChapter(0)->Name1 = QStringLiteral("edited");
    // Starts at 1 because source entry 0 has no counterpart in the target. The other three move
    // from 10, 20 and 30 s to 11, 21 and 31 s.
    for (int i = 1; i < 4; ++i)
        conv.Source->GetChapter(i)->StartNs += S;
    // With true the existing target entries stay and only their times are computed again, which is
    // what lets a name edited by the user survive a change of rate or format.
    conv.ConvertChapterTimes(true);
    ASSERT_EQ(conv.Target->Count(), 3);
    EXPECT_EQ(TimeTexts(conv), (QStringList{"00:00:11.000", "00:00:21.000", "00:00:31.000"}));
    EXPECT_EQ(conv.Target->GetChapter(0)->Name1, QStringLiteral("edited"));
    EXPECT_EQ(conv.Target->GetChapter(1)->Name1, QStringLiteral("C"));

    // A rebuild takes the names from the source again.
    conv.ConvertChapterTimes(false);
    EXPECT_EQ(conv.Target->GetChapter(0)->Name1, QStringLiteral("B"));

    // An empty source changes nothing.
    conv.Source = Keep(MakeList({}));
    conv.ConvertChapterTimes(false);
    // The three entries are those of the previous source: converting an empty list returns without
    // clearing what was there.
    EXPECT_EQ(conv.Target->Count(), 3);
}

TEST(ConverterTimes, EndTimesAndEdiusDurations)
{
    TChapterConverter conv;
    conv.SetSourceFpsText(QStringLiteral("25"));
    conv.SetTargetFpsText(QStringLiteral("24000/1001"));
    conv.OutFormat = cfGrassValleyEdiusV3;
    // Three different cases: an end after the start, no end at all, and an end 5 s before the
    // start. The second gets its duration by hand below, to show that a duration already present
    // is not overwritten.
    conv.Source = Keep(MakeList({{60 * S, "a", 120 * S}, {120 * S, "b"}, {130 * S, "c", 125 * S}}));
    conv.Source->GetChapter(1)->DurationNs = 4 * S;
    conv.ConvertChapterTimes(false);
    // Source durations are filled from end - start where they were 0 and the end lies behind.
    EXPECT_EQ(conv.Source->GetChapter(0)->DurationNs, 60 * S);
    EXPECT_EQ(conv.Source->GetChapter(1)->DurationNs, 4 * S);
    // 125 s - 130 s would be negative, so the duration stays 0 and is not filled in.
    EXPECT_EQ(conv.Source->GetChapter(2)->DurationNs, 0);
    // Target durations are scaled like the times: 60 s x 25 / 23.976 = 62.5625 s.
    EXPECT_EQ(conv.Target->GetChapter(0)->DurationNs, 62562500000LL);
    // 4 s x 1.0427083 = 4.17083333 s. The duration comes from the field itself, since this chapter
    // has no end from which it could be derived.
    EXPECT_EQ(conv.Target->GetChapter(1)->DurationNs, 4170833333LL);
    EXPECT_EQ(conv.Target->GetChapter(2)->DurationNs, 0);

    // From here the end of each chapter is shown in place of its start, and the target durations
    // drop to 0.
    conv.UseStartTimes = false;
    conv.ConvertChapterTimes(true);
    // The end at 120 s becomes 125.125 s, and 0.125 x 23.976 = 2.997 gives frame 03, so frames are
    // rounded and not cut. The end at 125 s becomes 130.3385 s, whose fraction gives 8.12, frame
    // 08. The missing end stays at zero.
    EXPECT_EQ(TimeTexts(conv), (QStringList{"00:02:05:03", "00:00:00:00", "00:02:10:08"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(conv.Target->GetChapter(i)->DurationNs, 0);
}

// ---------------------------------------------------------------------------------------------
// Writers, byte by byte

const std::initializer_list<Chap> kThree = {{0, "Intro"}, {60 * S + 520000000, "Main"}, {125 * S + 40000000, "End"}};

TEST(ConverterWriters, LineFormats)
{
    struct Case {
        // The source times fall on exact steps at 25 fps, so rounding plays no part here: 60.52 s
        // is frame 1513, or 13 within its second, and 125.04 s is frame 3126, or 1 within its
        // second. In cue frames the fractions are 0.52 x 75 = 39 and 0.04 x 75 = 3. None of the
        // chapters has an end, which is why the EDIUS duration column holds a single blank.
        TChapterFormat format;
        const char *expected;
    } const cases[] = {
        {cfOGG_txt, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\nCHAPTER02=00:01:00.520\nCHAPTER02NAME=Main\n"
                    "CHAPTER03=00:02:05.040\nCHAPTER03NAME=End\n"},
        {cfTimecodes_txt, "00:00:00.000\n00:01:00.520\n00:02:05.040\n"},
        {cfCelltimes_txt, "0\n1513\n3126\n"},
        {cfx264QP_txt, "0 I\n1513 I\n3126 I\n"},
        {cfMeGUI_qpf, "0 K\n1513 K\n3126 K\n"},
        {cfCCE_SDDVD_csv, "00,00,00,00,Intro\n00,01,00,13,Main\n00,02,05,01,End\n"},
        {cfScenaristSD_csv, "01,Intro,00:00:00;00\n02,Main,00:01:00;13\n03,End,00:02:05;01\n"},
        {cfScenaristBD_tsv, "Timecode Format\t25\tNonDrop\t\nChapter Number\tTimecode\tChapter Label\tMark Type\n"
                            "01\t00:00:00:00\tIntro\t1\n02\t00:01:00:13\tMain\t1\n03\t00:02:05:01\tEnd\t1\n"},
        {cfGrassValleyEdiusV2, "# EDIUS Marker list\n# Format Version 2\n# Created Date : Mon Dec 14 05:52:43 2026\n#\n"
                               "# No, Position, Duration, Comment\n"
                               "1,\"00:00:00:00\", ,\"Intro\"\n2,\"00:01:00:13\", ,\"Main\"\n3,\"00:02:05:01\", ,\"End\"\n"},
        {cfGrassValleyEdiusV3, "# EDIUS Marker list\n# Format Version 3\n# Created Date : Mon Dec 14 05:52:43 2026\n#\n"
                               "# No, Anchor, Position, Duration, Comment\n"
                               "1,\"ON\",\"00:00:00:00\", ,\"Intro\"\n2,\"ON\",\"00:01:00:13\", ,\"Main\"\n"
                               "3,\"ON\",\"00:02:05:01\", ,\"End\"\n"},
        {cfCueSheet_cue, "REM GENRE \"\"\nREM DATE \"\"\nTITLE \"\"\nPERFORMER \"\"\nFILE \"\" WAVE\n"
                         "\tTRACK 01 AUDIO\n\t\tTITLE \"Intro\"\n\t\tPERFORMER \"\"\n\t\tINDEX 01 00:00:00\n"
                         "\tTRACK 02 AUDIO\n\t\tTITLE \"Main\"\n\t\tPERFORMER \"\"\n\t\tINDEX 01 01:00:39\n"
                         "\tTRACK 03 AUDIO\n\t\tTITLE \"End\"\n\t\tPERFORMER \"\"\n\t\tINDEX 01 02:05:03\n"},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("convlines"));
    for (const Case &c : cases) {
        TChapterConverter conv;
        Prepare(conv, c.format, kThree);
        EXPECT_EQ(Joined(conv.BuildLines()), QString::fromUtf8(c.expected)) << ChapterFormatName(c.format).toStdString();
        // The file holds exactly these bytes: UTF-8, LF only, no byte-order mark.
        const QString file = dir + QLatin1Char('/') + ChapterFormatName(c.format);
        QString error;
        // An explicit path bypasses the derived default name, so the source's folder /videos does
        // not need to exist.
        ASSERT_TRUE(conv.SaveConvertedChapters(error, file)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(testsupport::readFile(file), QByteArray(c.expected)) << ChapterFormatName(c.format).toStdString();
    }
}

TEST(ConverterWriters, ScenaristNumbersAndRateHeader)
{
    TChapterConverter conv;
    // The starts are 0 to 11 nanoseconds, all within frame 0, because only the numbering matters.
    // Twelve entries cover the step from the zero-padded 09 to 10.
    std::initializer_list<Chap> twelve = {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}};
    Prepare(conv, cfScenaristSD_csv, twelve);
    QStringList numbers;
    for (const QString &line : conv.BuildLines())
        numbers << line.section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(numbers.join(QLatin1Char(' ')), QStringLiteral("01 02 03 04 05 06 07 08 09 10 11 12"));

    // No new conversion is needed: BuildLines looks at OutFormat and the target rate when it is
    // called, and the header and chapter number checked here do not depend on the stored time
    // texts.
    conv.OutFormat = cfScenaristBD_tsv;
    for (const char *rate : {"24000/1001", "30000/1001", "50"}) {
        conv.SetTargetFpsText(QString::fromLatin1(rate));
        const QString first = conv.BuildLines().value(0);
        EXPECT_EQ(first, QStringLiteral("Timecode Format\t%1\tNonDrop\t").arg(FPSFractionToDecimal(QString::fromLatin1(rate))));
    }
    // Two header lines come first, so chapter n stands at index n + 1 and chapter 12 at index 13.
    EXPECT_EQ(conv.BuildLines().value(13).section(QLatin1Char('\t'), 0, 0), QStringLiteral("12"));
}

TEST(ConverterWriters, EdiusAnchorAndDuration)
{
    TChapterConverter conv;
    Prepare(conv, cfGrassValleyEdiusV3, {{60 * S, "Intro", 65 * S}, {70 * S, "Off"}});
    // Set on the target after Prepare, because a rebuild would discard it. The first entry is left
    // alone and shows that an anchor not set is written as ON.
    conv.Target->GetChapter(1)->Anchor = QStringLiteral("OFF");
    const QStringList lines = conv.BuildLines();
    // Five header lines and two markers. The count is asserted first because the lines are then
    // accessed by index, which must stay in range.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[5], QStringLiteral("1,\"ON\",\"00:01:00:00\",\"00:00:05:00\",\"Intro\""));
    EXPECT_EQ(lines[6], QStringLiteral("2,\"OFF\",\"00:01:10:00\", ,\"Off\""));
    conv.OutFormat = cfGrassValleyEdiusV2;
    EXPECT_EQ(conv.BuildLines().value(5), QStringLiteral("1,\"00:01:00:00\",\"00:00:05:00\",\"Intro\""));
}

TEST(ConverterWriters, EdiusDateIsEnglishWhateverTheLocale)
{
    // Holds the current default locale so that it can be put back. The default is global to the
    // process, so German would otherwise remain in force for the tests that follow. The checks in
    // between are EXPECTs, which do not leave the function early and skip the restore.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        // The dates cover four weekdays and months, with days and clock fields below ten to pin
        // the zero padding, as in "Mar 03 23:00:09".
        QDateTime time;
        const char *text;
    } const cases[] = {
        {QDateTime(QDate(2026, 12, 14), QTime(5, 52, 43)), "Mon Dec 14 05:52:43 2026"},
        {QDateTime(QDate(2024, 3, 3), QTime(23, 0, 9)), "Sun Mar 03 23:00:09 2024"},
        {QDateTime(QDate(2025, 5, 1), QTime(0, 0, 0)), "Thu May 01 00:00:00 2025"},
        {QDateTime(QDate(2023, 10, 7), QTime(12, 30, 0)), "Sat Oct 07 12:30:00 2023"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EdiusDateText(c.time), QString::fromLatin1(c.text));
    TChapterConverter conv;
    Prepare(conv, cfGrassValleyEdiusV2, {{0}});
    EXPECT_EQ(conv.BuildLines().value(2), QStringLiteral("# Created Date : Mon Dec 14 05:52:43 2026"));
    QLocale::setDefault(saved);
}

TEST(ConverterWriters, CueSheetTracksIndexesAndPregaps)
{
    TChapterConverter conv;
    conv.CueGenre = QStringLiteral("Rock");
    conv.CueDate = QStringLiteral("2020");
    conv.CueTitle = QStringLiteral("Album");
    conv.CuePerformer = QStringLiteral("Band");
    conv.CueAudioFile = QStringLiteral("audio.wav");
    conv.CuePreGap = pgoFirst;
    conv.CuePreGapTime = 2;
    // The two sub-entries do not become tracks: they continue the index numbers of "One" as INDEX
    // 02 and 03. "One" itself is track 02, since its start at 5 s makes the writer put an untitled
    // track at 0 in front.
    Prepare(conv, cfCueSheet_cue, {{5 * S, "One"}, {7 * S, "", 0, true}, {8 * S, "", 0, true}, {60 * S, "Two"}});
    // Index 3 is "Two", because sub-entries take up places in the target list as well. A track
    // without a performer of its own is written with an empty one, not with the sheet's "Band".
    conv.Target->GetChapter(3)->Performer = QStringLiteral("Guest");
    const char *head = "REM GENRE \"Rock\"\nREM DATE \"2020\"\nTITLE \"Album\"\nPERFORMER \"Band\"\nFILE \"audio.wav\" WAVE\n";
    // The first chapter starts after 0: an opening track 01 at 0 takes the pregap.
    EXPECT_EQ(Joined(conv.BuildLines()),
              QString::fromLatin1(head) +
                  "\tTRACK 01 AUDIO\n\t\tTITLE \"\"\n\t\tPERFORMER \"\"\n\t\tPREGAP 00:02:00\n\t\tINDEX 01 00:00:00\n"
                  "\tTRACK 02 AUDIO\n\t\tTITLE \"One\"\n\t\tPERFORMER \"\"\n\t\tINDEX 01 00:05:00\n"
                  "\t\tINDEX 02 00:07:00\n\t\tINDEX 03 00:08:00\n"
                  "\tTRACK 03 AUDIO\n\t\tTITLE \"Two\"\n\t\tPERFORMER \"Guest\"\n\t\tINDEX 01 01:00:00\n");

    // Starting at 0: no opening track, the first chapter is track 01 and takes the pregap.
    conv.Source->GetChapter(0)->StartNs = 0;
    conv.CuePreGap = pgoAll;
    // True keeps the target entries, so just the times change. With the first start now at 0 the
    // extra track disappears and the numbering begins at "One".
    conv.ConvertChapterTimes(true);
    const QStringList lines = conv.BuildLines();
    EXPECT_EQ(lines.filter(QStringLiteral("TRACK")), (QStringList{"\tTRACK 01 AUDIO", "\tTRACK 02 AUDIO"}));
    EXPECT_EQ(lines.filter(QStringLiteral("PREGAP")).size(), 2);
    EXPECT_EQ(lines.value(5), QStringLiteral("\tTRACK 01 AUDIO"));
    // Five header lines, then TRACK, TITLE, PERFORMER and PREGAP at 5 to 8 put the index at 9, so
    // this also fixes the pregap's place before INDEX 01.
    EXPECT_EQ(lines.value(9), QStringLiteral("\t\tINDEX 01 00:00:00"));

    conv.CuePreGap = pgoNone;
    EXPECT_TRUE(conv.BuildLines().filter(QStringLiteral("PREGAP")).isEmpty());

    // An empty list writes the header only.
    conv.Target->Clear();
    EXPECT_EQ(Joined(conv.BuildLines()), QString::fromLatin1(head));
}

// Field texts that would break a line of the format are replaced, never written raw.
TEST(ConverterWriters, NamesCannotBreakTheLines)
{
    // Holds each kind of line end once: \r\n collapses to one space, and a lone \n or \r becomes
    // one space each. The quote, comma and tab are replaced only where the format uses them as a
    // delimiter, so the comma turns into a semicolon in the unquoted CSV formats and the tab into
    // a space in the TSV format.
    const char *name = "Say \"hi\",\tyou\r\nthere\nnow\rend";
    struct Case {
        TChapterFormat format;
        const char *line; // the chapter's line (or the cue title line)
        // Both numbers include header lines. For the cue sheet, five header lines and the four
        // lines of the opening track at 0 come first, so the chapter's title is at 5 + 4 + 1 = 10,
        // and the total is 5 + 4 + 4 = 13.
        int lineIndex;
        int lineCount;
    } const cases[] = {
        {cfOGG_txt, "CHAPTER01NAME=Say \"hi\",\tyou there now end", 1, 2},
        {cfCCE_SDDVD_csv, "00,00,01,00,Say \"hi\";\tyou there now end", 0, 1},
        {cfScenaristSD_csv, "01,Say \"hi\";\tyou there now end,00:00:01;00", 0, 1},
        {cfScenaristBD_tsv, "01\t00:00:01:00\tSay \"hi\", you there now end\t1", 2, 3},
        {cfGrassValleyEdiusV2, "1,\"00:00:01:00\", ,\"Say 'hi',\tyou there now end\"", 5, 6},
        {cfGrassValleyEdiusV3, "1,\"ON\",\"00:00:01:00\", ,\"Say 'hi',\tyou there now end\"", 5, 6},
        {cfCueSheet_cue, "\t\tTITLE \"Say 'hi',\tyou there now end\"", 10, 13},
    };
    for (const Case &c : cases) {
        TChapterConverter conv;
        Prepare(conv, c.format, {{S, name}});
        // The cue writer also puts the performer on a line of its own, so an unreplaced line end
        // there would raise the line count even though the title line still matched.
        conv.Target->GetChapter(0)->Performer = QString::fromUtf8(name);
        const QStringList lines = conv.BuildLines();
        const QString text = Joined(lines);
        EXPECT_EQ(text.count(QLatin1Char('\n')), c.lineCount) << ChapterFormatName(c.format).toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\r')));
        EXPECT_EQ(lines.value(c.lineIndex), QString::fromUtf8(c.line)) << ChapterFormatName(c.format).toStdString();
    }

    // The cue sheet's own fields as well.
    TChapterConverter conv;
    conv.CueTitle = QStringLiteral("The \"Best\"\nOf");
    conv.CueAudioFile = QStringLiteral("a\"b.wav");
    conv.CueGenre = conv.CueDate = conv.CuePerformer = QStringLiteral("x\r\"y");
    // With no chapters there are no tracks, which leaves just the five header lines that carry the
    // sheet's own fields.
    Prepare(conv, cfCueSheet_cue, {});
    EXPECT_EQ(Joined(conv.BuildLines()), QStringLiteral("REM GENRE \"x 'y\"\nREM DATE \"x 'y\"\nTITLE \"The 'Best' Of\"\n"
                                                        "PERFORMER \"x 'y\"\nFILE \"a'b.wav\" WAVE\n"));
}

// ---------------------------------------------------------------------------------------------
// File names and saving

TEST(ConverterSave, DefaultNamesBesideTheSource)
{
    struct Case {
        TChapterFormat format;
        const char *name;
    } const cases[] = {
        {cfOGG_txt, "OGG_OGM.txt"},
        {cfTimecodes_txt, "Timescodes.txt"},
        {cfCueSheet_cue, "CueSheet.cue"},
        {cfCelltimes_txt, "Celltimes.txt"},
        {cfx264QP_txt, "x264QP.txt"},
        {cfMeGUI_qpf, "MeGUI.qpf"},
        {cfCCE_SDDVD_csv, "CCE_SDDVD.csv"},
        {cfGrassValleyEdiusV2, "GrassValleyEdiusV2.csv"},
        {cfGrassValleyEdiusV3, "GrassValleyEdiusV3.csv"},
        {cfScenaristBD_tsv, "ScenaristBD.tsv"},
        {cfScenaristSD_csv, "ScenaristSD.csv"},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("convnames"));
    for (const Case &c : cases) {
        TChapterConverter conv;
        conv.OutFormat = c.format;
        conv.Source = Keep(MakeList({{0, "A"}}, dir + QStringLiteral("/movie.mkv")));
        conv.ConvertChapterTimes(false);
        QString error;
        ASSERT_TRUE(conv.SaveConvertedChapters(error)) << error.toStdString();
        EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/movie.mkv.") + QLatin1String(c.name))) << c.name;
    }
    // One file per format and nothing else: movie.mkv itself is never created, two formats sharing
    // a name would lower the count, and a leftover temporary file would raise it.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 11);

    // Target exists from construction on but has no file name, so saving without a path has to
    // fail with a message.
    TChapterConverter none;
    none.OutFormat = cfOGG_txt;
    QString error;
    EXPECT_FALSE(none.SaveConvertedChapters(error)); // nothing loaded: no name to derive
    EXPECT_FALSE(error.isEmpty());
}

TEST(ConverterSave, EditionAndTitleMarks)
{
    struct Case {
        // The source format decides which caption supplies the mark: Title for Matroska,
        // SourceName for DVD, neither for other formats. The mark is the text before the first
        // dot, so "12." gives (12), while "Edition" has no dot and gives no mark.
        TChapterFormat sourceFormat;
        const char *title;
        const char *sourceName;
        const char *suffix;
    } const cases[] = {
        {cfMatroskaChapters_xml, "2. Edition", "", ".OGG_OGM(2).txt"},
        {cfMatroskaChapters_xml, "12.", "", ".OGG_OGM(12).txt"},
        {cfMatroskaChapters_xml, "Edition", "", ".OGG_OGM.txt"},
        {cfMatroskaChapters_xml, "", "", ".OGG_OGM.txt"},
        {cfDVD_IFO, "", "3. Title 3 (1:20:00)", ".OGG_OGM(3).txt"},
        {cfDVD_IFO, "", "a/b. x", ".OGG_OGM(a_b).txt"}, // no folder separator from a caption
        {cfOGG_txt, "2. Edition", "3. Title", ".OGG_OGM.txt"},
    };
    for (const Case &c : cases) {
        TChapterConverter conv;
        conv.OutFormat = cfOGG_txt;
        conv.Source = Keep(MakeList({{0}}));
        conv.Source->Format = c.sourceFormat;
        conv.Source->Title = QString::fromUtf8(c.title);
        conv.Source->SourceName = QString::fromUtf8(c.sourceName);
        conv.ConvertChapterTimes(false);
        EXPECT_EQ(conv.DefaultFileNameSuffix(), QString::fromUtf8(c.suffix)) << c.title << c.sourceName;
    }
    TChapterConverter conv;
    conv.OutFormat = cfCueSheet_cue;
    conv.Source = Keep(MakeList({{0}}, QStringLiteral("/videos/movie.mkv")));
    conv.Source->Format = cfMatroskaChapters_xml;
    conv.Source->Title = QStringLiteral("2. Edition");
    conv.ConvertChapterTimes(false);
    EXPECT_EQ(conv.DefaultTargetPath(), QStringLiteral("/videos/movie.mkv.CueSheet(2).cue"));
    conv.OutFolder = QStringLiteral("/out/");
    // A folder alone changes nothing, as it is only a fallback until OutFolderAlwaysUse is set.
    // After that it replaces the source's directory while the name and the edition mark stay the
    // same.
    EXPECT_EQ(conv.DefaultTargetPath(), QStringLiteral("/videos/movie.mkv.CueSheet(2).cue"));
    conv.OutFolderAlwaysUse = true;
    EXPECT_EQ(conv.DefaultTargetPath(), QStringLiteral("/out/movie.mkv.CueSheet(2).cue"));
}

TEST(ConverterSave, OutFolderAlwaysAndAsFallback)
{
    // The trailing slash is part of the value, in the same form as the other output folders in
    // these tests.
    const QString out = testsupport::makeTempDir(QStringLiteral("convout")) + QLatin1Char('/');
    const QString src = testsupport::makeTempDir(QStringLiteral("convsrc"));
    TChapterConverter conv;
    conv.OutFormat = cfOGG_txt;
    conv.Source = Keep(MakeList({{0, "A"}}, src + QStringLiteral("/movie.mkv")));
    conv.ConvertChapterTimes(false);
    conv.OutFolder = out;
    QString error;

    conv.OutFolderAlwaysUse = true;
    ASSERT_TRUE(conv.SaveConvertedChapters(error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("movie.mkv.OGG_OGM.txt")));
    EXPECT_FALSE(QFile::exists(src + QStringLiteral("/movie.mkv.OGG_OGM.txt")));

    conv.OutFolderAlwaysUse = false;
    ASSERT_TRUE(conv.SaveConvertedChapters(error));
    EXPECT_TRUE(QFile::exists(src + QStringLiteral("/movie.mkv.OGG_OGM.txt")));

    // The source's folder cannot be written: the output folder takes the file.
    QFile::remove(out + QStringLiteral("movie.mkv.OGG_OGM.txt"));
    // The default path is built from the target's file name, so changing it there is enough to
    // point the save at a folder that does not exist. Source keeps its valid path.
    conv.Target->FileName = src + QStringLiteral("/missing/movie.mkv");
    EXPECT_TRUE(conv.SaveConvertedChapters(error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("movie.mkv.OGG_OGM.txt")));

    // Both fail: the failure is reported with the output folder's message.
    conv.OutFolder = src + QStringLiteral("/missing-too/");
    EXPECT_FALSE(conv.SaveConvertedChapters(error));
    // Two attempts fail here, and the message of the second one is the one to report, because the
    // output folder is the last place that was tried.
    EXPECT_TRUE(error.contains(QStringLiteral("missing-too"))) << error.toStdString();
    // Without an output folder the first failure counts.
    conv.OutFolder.clear();
    EXPECT_FALSE(conv.SaveConvertedChapters(error));
    EXPECT_TRUE(error.contains(QStringLiteral("/missing/"))) << error.toStdString();
}

TEST(ConverterSave, FailedWriteKeepsThePreviousFile)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("convkeep"));
    const QString file = dir + QStringLiteral("/chapters.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "previous\n"));
    TChapterConverter conv;
    conv.OutFormat = cfOGG_txt;
    conv.Source = Keep(std::make_unique<TSimpleChaps>());
    // The names alone come to 2000 x 20 = 40000 bytes, far above the 4096-byte limit set below, so
    // the write has to break off partway.
    for (int i = 0; i < 2000; ++i)
        conv.Source->AddChapter()->Name1 = QString(20, QLatin1Char('n'));
    conv.ConvertChapterTimes(false);

    // Exceeding the file size limit raises SIGXFSZ, whose default action ends the process.
    // Ignored, it lets the write call fail with an error that the converter can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft limit again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved = conv.SaveConvertedChapters(error, file);
    // Restored before the checks, so that files written afterwards, including the test program's
    // own output, are not cut off by the limit.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(testsupport::readFile(file), QByteArray("previous\n"));
}

TEST(ConverterSettings, PreGapNames)
{
    for (TPreGapOption o : {pgoNone, pgoFirst, pgoAll}) {
        // Starts with the opposite of the expected value here and below, so a call that never
        // writes to ok would be noticed. The fallback likewise differs from the expected result
        // for pgoFirst and pgoAll.
        bool ok = false;
        EXPECT_EQ(PreGapOptionFromName(PreGapOptionName(o), pgoNone, &ok), o);
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_EQ(PreGapOptionFromName(QStringLiteral("pgoSome"), pgoFirst, &ok), pgoFirst);
    EXPECT_FALSE(ok);
    // A converter that has not been touched pins the defaults: Target can be used at once, whereas
    // Source stays null until a list is assigned.
    TChapterConverter conv;
    EXPECT_EQ(conv.OutFormat, cfCueSheet_cue);
    EXPECT_TRUE(conv.UseStartTimes);
    EXPECT_EQ(conv.CuePreGapTime, 2);
    EXPECT_EQ(conv.TargetFpsText, QStringLiteral("24000/1001"));
    EXPECT_NE(conv.Target, nullptr);
    EXPECT_EQ(conv.Source, nullptr);
}

} // namespace
