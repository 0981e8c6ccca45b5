// A chapter file reads the same whatever its line ends: CR LF, LF alone or CR alone.
#include "common/TestSupport.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

namespace {

// One format with a small list in it. The extension takes part in detection: the same OGG text has
// to come out as cfOGG_txt under .txt and as cfHybridOGG_chp under .chp. The test asks every row
// for at least two chapters.
struct Sample {
    const char *ext;
    TChapterFormat format;
    const char *text; // written with CR LF; the test makes the other forms
};

// The first line of an AVC index and twelve filler lines, thirteen in all. It is put together at
// run time, so the AVC row of the table holds a null text and SampleText joins this head and the
// frames.
const QString AvcHead = QStringLiteral("DGAVCIndexFileNV16 DGIndexNV 2053.0.0.173 X64\r\n") + QStringLiteral("x\r\n").repeated(12);

// Write a new row with CR LF throughout, since WithLineEnds replaces that pair and nothing else.
// Frame numbers are read at 25 frames a second, so 1500 stands for 1500 / 25 = 60 seconds.
const Sample Samples[] = {
    {".txt", cfOGG_txt, "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\nCHAPTER02=00:05:00.000\r\nCHAPTER02NAME=Main\r\n"},
    {".txt", cfmultiAVCHD_txt, "00:00:00.000\t \tIntro\t00:05:00.000\r\n00:05:00.000\t \tMain\t00:10:00.000\r\n"},
    {".txt", cfMediaInfo_txt, "General\r\nFormat : Matroska\r\n\r\nMenu\r\n00:00:00.000 : en:Intro\r\n"
                              "00:05:00.000 : en:Main / de:Haupt\r\n\r\nText\r\nFormat : UTF-8\r\n"},
    {".txt", cfTimecodes_txt, "00:00:00.000\r\n00:05:00.000\r\n"},
    {".txt", cfCelltimes_txt, "0\r\n1500\r\n3000\r\n"},
    {".txt", cfx264QP_txt, "0 I -1\r\n1500 I -1\r\n"},
    {".txt", cfTsMuxerMeta_txt, "--custom-\r\nchapters=00:00:00.000;00:05:00.000\r\n"},
    {".txt", cfCCESP_txt, "%Frame Rate 25\r\n00:00:00:00\r\n00:05:00:00\r\n"},
    {".txt", cfDVDAuthor_txt, "chapters=\"00:00:00.00,00:05:10.12\"\r\n"},
    {".txt", cfHCEnc_txt, "*CHAPTER 1\r\n0\r\n1500\r\n"},
    {".txt", cfBeSplit_txt, "BeSplit -core( -input a.ac3 -output b.ac3 ) -split( 300.000 600.000 )\r\n"},
    {".txt", cfSVCD_txt, "Intro = 00:00:00:00\r\nMain = 00:05:00:00\r\n"},
    {".txt", cfTCL_HHMMSSFF_DoublePoints_txt, "00:00:00:00\r\n00:05:00:00\r\n"},
    {".tsv", cfScenaristBD_tsv, "Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n"
                                "01\t00:00:00:00\tIntro\t1\r\n02\t00:05:00:00\tMain\t1\r\n"},
    {".qpf", cfMeGUI_qpf, "0 K\r\n1500 K\r\n"},
    {".ini", cfBSPlayer_ini, "[ChaptersX]\r\n1=00:00:00 Intro\r\n2=00:05:00 Main\r\n"},
    {".ini", cfMicroDVDPlayer_ini, "[CHAPTERS]\r\n1=0 Intro\r\n2=1500 Main\r\n"},
    {".cue", cfCueSheet_cue, "PERFORMER \"Band\"\r\nTITLE \"Album\"\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n"
                             "    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n"
                             "    INDEX 00 03:10:00\r\n    INDEX 01 03:12:00\r\n"},
    {".csv", cfSonicCinevision_csv, "00:00:00:00\r\n00:05:00:00\r\n"},
    {".csv", cfSonicScenarist_csv, "25\r\nNonDrop\r\n00:00:00:00\r\n00:05:00:00\r\n"},
    {".csv", cfPremiere_csv, "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\r\n"
                             "Intro\t\t00:00:00:00\t00:00:10:00\t00:00:10:00\tComment\r\n"
                             "Main\tthe film\t00:05:00:00\t00:06:00:00\t00:01:00:00\tComment\r\n"},
    {".csv", cfCCE_SDDVD_csv, "00,00,00,00,Intro\r\n00,05,00,00,Main\r\n"},
    {".csv", cfScenaristSD_csv, "01,Intro,00:00:00;00\r\n02,Main,00:05:00;00\r\n"},
    {".csv", cfGrassValleyEdiusV3, "# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
                                   "# No, Anchor, Position, Duration, Comment\r\n"
                                   "1,\"ON\",\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n"
                                   "2,\"OFF\",\"00:05:00:00\", ,\"Main\"\r\n"},
    {".csv", cfGrassValleyEdiusV2, "# EDIUS Marker list\r\n# Format Version 2\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
                                   "# No, Position, Duration, Comment\r\n1,\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n"
                                   "2,\"00:05:00:00\", ,\"Main\"\r\n"},
    {".chp", cfHybridOGG_chp, "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\nCHAPTER02=00:05:00.000\r\nCHAPTER02NAME=Main\r\n"},
    {".chp", cfHybridChapterQueue_chp, "1 :*: 00:00:00.000 :*: Intro :*: \r\n2 :*: 00:05:00.000 :*: Main :*: \r\n"},
    {".chp", cfSpruceDVDMaestro_chp, "$Spruce_IFrame_List\r\n00:00:00:00\r\n00:05:00:00\r\n"},
    {".chf", cfBSPlayer_chf, "[CHAPTERS]\r\n1=00:00:00 Intro\r\n2=00:05:00 Main\r\n"},
    {".dgi", cfDGIndexMPG_dgi, "DGMPGIndexFileNV16 DGIndexNV 2053 X64\r\n0:FRM I\r\n900:FRM I\r\nFPS 25 / 1\r\nCODED 1500\r\n"},
    {".dgi", cfDGIndexHEVC_dgi, "DGHEVCIndexFileNV16 DGIndexNV 2053 X64\r\n0:IDR 24:CRA \r\nFPS 25 / 1\r\n"},
    {".dgi", cfDGIndexAVC_dgi, nullptr}, // AvcHead, then frames
};

QString SampleText(const Sample &s)
{
    // Only the AVC row has a null text; any other row with one would be given the AVC text below
    // and then fail the format check.
    if (s.text)
        return QString::fromUtf8(s.text);
    return AvcHead + QStringLiteral("IDR\r\n0:FRM 2\r\nI\r\n48:FRM 2\r\n0:\r\nFPS 24000 / 1001\r\n");
}

// CR CR LF: a CR LF text written once more in text mode. "No final" is CR LF without the line
// end after the last line.
enum TLineEnd { leCrLf, leLf, leCr, leCrCrLf, leNoFinal };
// Indexed by TLineEnd in the trace of the test, so the order here has to stay that of the enum.
const char *const LineEndNames[] = {"CR LF", "LF", "CR", "CR CR LF", "no final line end"};

// Works on its own copy, so the caller's CR LF text serves for each form in turn. With leCrLf the
// text comes back unchanged.
QString WithLineEnds(QString text, TLineEnd ends)
{
    // For "a CR LF b CR LF" the results are "a LF b LF", "a CR b CR", "a CR CR LF b CR CR LF" and
    // "a CR LF b". The replacement goes over the text once, so the CR LF inside a new CR CR LF
    // isn't replaced again.
    if (ends == leLf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    else if (ends == leCr)
        text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    else if (ends == leCrCrLf)
        text.replace(QLatin1String("\r\n"), QLatin1String("\r\r\n"));
    else if (ends == leNoFinal && text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

// The chapters of the file as the loader reads them; frame formats at 25 fps.
TLoadError ReadFile(const QString &path, TSimpleChaps &list)
{
    TLoadSystem ls;
    // Set before the first read, and to the same value as in ReadText, so that both routes choose
    // the AVC key frames alike.
    ls.AVCKeyFrameOption = mvoALL;
    const TLoadError answer = ls.ReadChapterFile(path, list);
    // A text format is complete at this point, and a failed read has nothing to go on with. Just a
    // frame format needs the second step, once it has a rate.
    if (answer != leOK || !TLoadSystem::IsFrameFormat(list.Format))
        return answer;
    // The rate is set to 25 for every frame format, even for the AVC sample, whose own text says
    // 24000 / 1001. Both sides of a comparison get the same rate, so their times can be compared.
    list.Fps = 25;
    list.FpsText = QStringLiteral("25");
    return ls.LoadFrameFormat(list);
}

// The reader of the format run on the text as it stands, without detection before it.
TLoadError ReadText(const QString &text, TChapterFormat format, TSimpleChaps &list)
{
    TLoadSystem ls;
    ls.AVCKeyFrameOption = mvoALL;
    list.Text = text;
    // No detection runs on this route, so the format has to be handed in; it also decides which of
    // the two readers below is called.
    list.Format = format;
    if (!TLoadSystem::IsFrameFormat(format))
        return ls.ReadDetectedText(list);
    list.Fps = 25;
    return ls.LoadFrameFormat(list);
}

// The ASSERT on the counts leaves just this function, before an index could run past the shorter
// list; the calling test goes on with its next form. A failed chapter prints the time and name of
// the list under test, not of the reference.
void ExpectSameChapters(const TSimpleChaps &got, const TSimpleChaps &want)
{
    ASSERT_EQ(got.Count(), want.Count());
    for (int i = 0; i < want.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(*got.GetChapter(i) == *want.GetChapter(i))
            << got.GetChapter(i)->TimeText.toStdString() << " | " << got.GetChapter(i)->Name1.toStdString();
    }
}

} // namespace

TEST(LineEnds, EveryFormatReadsAlikeWithEveryLineEnd)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("lineends"));
    // Counts over all samples, so each file has its own name: the first sample writes f0.txt with
    // CR LF and f1.txt to f4.txt in the other forms, and the second begins at f5.txt.
    int n = 0;
    for (const Sample &s : Samples) {
        SCOPED_TRACE(ChapterFormatName(s.format).toStdString());
        const QString crlfText = SampleText(s);
        TSimpleChaps want;
        const QString wantPath = dir + QStringLiteral("/f%1%2").arg(n++).arg(QLatin1String(s.ext));
        ASSERT_TRUE(testsupport::writeFile(wantPath, crlfText.toUtf8()));
        // The CR LF file gives the reference that all later comparisons use, so the test stops
        // here if it can't be read, has another format or holds fewer than two chapters.
        ASSERT_EQ(ReadFile(wantPath, want), leOK) << want.ErrorText.toStdString();
        ASSERT_EQ(ChapterFormatName(want.Format), ChapterFormatName(s.format));
        ASSERT_GE(want.Count(), 2);
        // leCrLf is left out because it is the reference itself.
        for (const TLineEnd ends : {leLf, leCr, leCrCrLf, leNoFinal}) {
            SCOPED_TRACE(LineEndNames[ends]);
            const QString text = WithLineEnds(crlfText, ends);
            // The whole load: file, detection, reader.
            const QString path = dir + QStringLiteral("/f%1%2").arg(n++).arg(QLatin1String(s.ext));
            ASSERT_TRUE(testsupport::writeFile(path, text.toUtf8()));
            TSimpleChaps loaded;
            EXPECT_EQ(ReadFile(path, loaded), leOK) << loaded.ErrorText.toStdString();
            EXPECT_EQ(ChapterFormatName(loaded.Format), ChapterFormatName(s.format));
            ExpectSameChapters(loaded, want);
            // The reader alone, given the text as it is in the file.
            TSimpleChaps direct;
            // This route catches a reader that leans on the file route to have put the line ends
            // right before it is called.
            EXPECT_EQ(ReadText(text, s.format, direct), leOK) << direct.ErrorText.toStdString();
            ExpectSameChapters(direct, want);
        }
    }
}

TEST(LineEnds, NormalizeLineBreaksMakesEveryLineEndCrLf)
{
    // The text is changed in place. "CR CR LF LF CR" shows the grouping: CR CR LF is the first
    // end, LF the second and CR the third, so three CR LF come out. In "a CR CR b" no LF follows,
    // so each CR counts by itself and gives two. Text already in CR LF stays as it is.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a\nb\r\nc\rd\n\n", "a\r\nb\r\nc\r\nd\r\n\r\n"},
        {"\nx", "\r\nx"},
        {"\rx\r", "\r\nx\r\n"},
        {"\r\r\n\n\r", "\r\n\r\n\r\n"}, // CR CR LF is one line end
        {"a\r\r\nb\r\r\n", "a\r\nb\r\n"},
        {"a\r\rb", "a\r\n\r\nb"},
        {"a\r\nb", "a\r\nb"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        QString text = QString::fromLatin1(c.in);
        TLoadSystem::NormalizeLineBreaks(text);
        EXPECT_EQ(text, QString::fromLatin1(c.out));
    }
}
