#include "base/RegEx.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "sources/LoadSystem.h"

#include <QDir>
#include <QDomDocument>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct DetectCase {
    const char *ext;
    const char *text;
    TChapterFormat expected; // cfUnknown: leInvalidFormat
};

const QString Cue = QStringLiteral("REM GENRE Rock\r\nPERFORMER \"Band\"\r\nTITLE \"Album\"\r\nFILE \"a.wav\" WAVE\r\n"
                                   "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n");

// For every expression a sample it accepts and a near miss it refuses.
const DetectCase DetectCases[] = {
    {".txt", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\n", cfOGG_txt},
    // A time line mkvmerge refuses is still an OGG list: its reader names the line.
    {".txt", "CHAPTER01=00:60:00.000\r\nCHAPTER01NAME=Intro\r\n", cfOGG_txt},
    {".txt", "chapter01=00:00:00.000\r\nchapter01name=Intro\r\n", cfUnknown},
    {".txt", "00:00:00.000\t \tIntro\t00:05:00.000\r\n", cfmultiAVCHD_txt},
    {".txt", "x 00:00:00.000\t \tIntro\t0:05:00.000\r\n", cfUnknown},
    {".txt", "Menu\r\n00:00:00.000                : en:Chapter 1\r\n", cfMediaInfo_txt},
    {".txt", "Menu\r\n00:00:00.000 : Chapter 1\r\n", cfMediaInfo_txt}, // no language prefix
    {".txt", "Menu\r\n00:00:00.000 :en:Chapter 1\r\n", cfUnknown},
    {".txt", "00:00:00.000\r\n00:05:00.000\r\n", cfTimecodes_txt},
    {".txt", "00:00:00.00\r\n", cfUnknown},
    {".txt", "0\r\n1500\r\n3000\r\n", cfCelltimes_txt},
    {".txt", "0 1500 3000", cfUnknown},
    {".txt", "0 I -1\r\n1500 I -1\r\n", cfx264QP_txt},
    {".txt", "0 P -1\r\n", cfUnknown},
    {".txt", "--custom-\r\nchapters=00:00:00.000;00:05:00.000\r\n", cfTsMuxerMeta_txt},
    {".txt", "--custom-chapters=00:00:00.00;\r\n", cfUnknown},
    {".txt", "%Frame Rate 25\r\n00:00:00:00\r\n00:05:00:00\r\n", cfCCESP_txt},
    {".txt", "%Frame rate 25\r\n00:00:00:00\r\n", cfUnknown},
    {".txt", "chapters=\"00:00:00.00,00:05:10.12\"", cfDVDAuthor_txt},
    {".txt", "chapters=\"00:00:00.00,00:05:10.12", cfUnknown},
    {".txt", "*CHAPTER 1\r\n0\r\n1500\r\n", cfHCEnc_txt},
    {".txt", "*CHAPTERS 1\r\n0\r\n", cfUnknown},
    {".txt", "BeSplit -core( -input a.ac3 -output b.ac3 ) -split( 300.000 600.000 )", cfBeSplit_txt},
    {".txt", "BeSplit -core( -input a.ac3 ) -split( 300.00 )", cfUnknown},
    {".txt", "Intro = 00:00:00:00\r\nMain = 00:05:00:00\r\n", cfSVCD_txt},
    {".txt", "Intro = 00:00:00:0\r\n", cfUnknown},
    {".txt", "00:00:00:00\r\n00:05:00:00\r\n", cfTCL_HHMMSSFF_DoublePoints_txt},
    {".txt", "00:00:00;00\r\n", cfUnknown},
    {".tsv", "Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n"
             "01\t00:00:00:00\tIntro\t1\r\n", cfScenaristBD_tsv},
    {".tsv", "Timecode Format\t25\tDropFrame\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n"
             "01\t00:00:00:00\tIntro\t1\r\n", cfUnknown},
    {".qpf", "0 K\r\n1500 K\r\n", cfMeGUI_qpf},
    {".qpf", "0 I\r\n", cfUnknown},
    {".ini", "[ChaptersX]\r\n1=00:00:00 Intro\r\n", cfBSPlayer_ini},
    {".ini", "[ChaptersX]\r\n1=00:00:00Intro\r\n", cfUnknown},
    {".ini", "[CHAPTERS]\r\n1=0 Intro\r\n2=1500 Main\r\n", cfMicroDVDPlayer_ini},
    {".ini", "[CHAPTERS]\r\n1=0\r\n", cfUnknown},
    {".cue", "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.wav\" WAVE\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n", cfUnknown},
    {".cue", "FILE \"a.flac\" FLAC\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.mp3\" MP3\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.aiff\" AIFF\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.raw\" MOTOROLA\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfCueSheet_cue},
    {".cue", "FILE \"a.flac\" flac\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n", cfUnknown},
    {".cue", "FILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:80\r\n", cfUnknown},
    {".csv", "00:00:00:00\r\n00:05:00:00\r\n", cfSonicCinevision_csv},
    {".csv", "00:00:00:0\r\n", cfUnknown},
    {".csv", "25\r\nNonDrop\r\n00:00:00:00\r\n", cfSonicScenarist_csv},
    {".csv", "25\r\nDrop\r\n00:00:00:00\r\n", cfUnknown},
    {".csv", "Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type\r\n"
             "Intro\t\t00:00:00:00\t00:00:00:00\t00:00:00:00\tComment\r\n", cfPremiere_csv},
    {".csv", "Marker Name\tDescription\tIn\tOut\tDuration\tMarkerType\r\n"
             "Intro\t\t00:00:00:00\t00:00:00:00\t00:00:00:00\tComment\r\n", cfUnknown},
    {".csv", "00,00,00,00,Intro\r\n00,05,00,00,Main\r\n", cfCCE_SDDVD_csv},
    {".csv", "00;00;00;00,Intro\r\n", cfUnknown},
    {".csv", "01,Intro,00:00:00;00\r\n02,Main,00:05:00;00\r\n", cfScenaristSD_csv},
    {".csv", "01,Intro,00:00:00:0\r\n", cfUnknown},
    {".csv", "# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
             "# No, Anchor, Position, Duration, Comment\r\n1,\"ON\",\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n",
     cfGrassValleyEdiusV3},
    {".csv", "# EDIUS Marker list\r\n# Format Version 4\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
             "# No, Anchor, Position, Duration, Comment\r\n1,\"ON\",\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n",
     cfUnknown},
    {".csv", "# EDIUS Marker list\r\n# Format Version 2\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
             "# No, Position, Duration, Comment\r\n1,\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n",
     cfGrassValleyEdiusV2},
    {".csv", "# EDIUS Marker list\r\n# Format Version 2\r\n# Created Date : Mon Jan 1 2024\r\n#\r\n"
             "# No, Position, Duration, Comment\r\n2,\"00:00:00:00\",\"00:00:10:00\",\"Intro\"\r\n",
     cfUnknown},
    {".chp", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\n", cfHybridOGG_chp},
    // Blanks around lines and empty lines do not count, as mkvmerge reads OGG lists.
    {".chp", "CHAPTER01=00:00:00.000 \r\nCHAPTER01NAME=Intro\r\n", cfHybridOGG_chp},
    {".chp", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAM=Intro\r\n", cfUnknown},
    {".chp", "1 :*: 00:00:00.000 :*: Intro :*: \r\n", cfHybridChapterQueue_chp},
    {".chp", "1 :*: 00:00:00.000 :*: Intro\r\n", cfUnknown},
    {".chp", "$Spruce_IFrame_List\r\n00:00:00:00\r\n00:05:00:00\r\n", cfSpruceDVDMaestro_chp},
    {".chp", "$Spruce_IFrame_list\r\n00:00:00:00\r\n", cfUnknown},
    {".chf", "[CHAPTERS]\r\n1=00:00:00 Intro\r\n", cfBSPlayer_chf},
    {".chf", "[CHAPTERS]\r\n1=00:00 Intro\r\n", cfUnknown},
    {".dgi", "DGAVCIndexFileNV16 DGIndexNV 2053.0.0.173 X64\r\nx\r\n0:FRM 2\r\nFPS 24000 / 1001\r\n", cfDGIndexAVC_dgi},
    {".dgi", "DGMPGIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\nFPS 25 / 1\r\n", cfDGIndexMPG_dgi},
    {".dgi", "DGVC1IndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\nFPS 25 / 1\r\n", cfDGIndexVC1_dgi},
    {".dgi", "DGHEVCIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\nFPS 25 / 1\r\n", cfDGIndexHEVC_dgi},
    {".dgi", "DGXYZIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\nFPS 25 / 1\r\n", cfUnknown},
    {".dgi", "DGAVCIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\n", cfUnknown}, // no FPS line
    // Overlaps decided by the order of the list or by the extension.
    {".txt", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=A\t \tB\t00:01:00.000\r\n", cfOGG_txt},
    {".csv", "00:00:00:00\r\n00:05:00:00\r\n", cfSonicCinevision_csv},
    {".txt", "0 I\r\n1500 I\r\n", cfx264QP_txt},
    {".doc", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\n", cfUnknown},
    {".TXT", "CHAPTER01=00:00:00.000\r\nCHAPTER01NAME=Intro\r\n", cfUnknown},
};

TLoadError Detect(const QString &ext, const QString &text, TSimpleChaps &list)
{
    list.Extension = ext;
    list.Text = text;
    TLoadSystem ls;
    return ls.DetectChapterFormat(list);
}

// The text as the peers read the two kinds whose detection takes more than the expression: OGG
// lists (mkvmerge) without blanks around lines and without empty lines, cue sheets (mkvmerge,
// cuebreakpoints) without blanks at line ends.
QString PeerLines(const QString &text, bool ogg)
{
    QString out;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        QString l = line;
        if (ogg)
            l = l.trimmed();
        else
            while (!l.isEmpty() && (l.endsWith(QLatin1Char(' ')) || l.endsWith(QLatin1Char('\t'))))
                l.chop(1);
        if (ogg && l.isEmpty())
            continue;
        out += l + QStringLiteral("\r\n");
    }
    return out;
}

// The lines without blanks (and tabs, but in .tsv tables) at their ends, empty lines left out.
QString TidyText(const QString &text, bool keepTabs)
{
    QString out;
    for (const QString &line : text.split(QStringLiteral("\r\n"))) {
        if (line.trimmed().isEmpty())
            continue;
        QString l = line;
        while (l.endsWith(QLatin1Char(' ')) || (!keepTabs && l.endsWith(QLatin1Char('\t'))))
            l.chop(1);
        out += l + QStringLiteral("\r\n");
    }
    return out;
}

// The first expression of the data file that matches, run as written (OGG lists also on the
// text as mkvmerge reads it, cue sheets only so); where none does, the same on the text without
// blanks at line ends and empty lines.
TChapterFormat RawDetect(const QString &ext, QString text)
{
    TLoadSystem::NormalizeLineBreaks(text);
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QStringLiteral("\r\n");
    const auto first = [&](const QString &t) {
        for (const auto &row : DetectPatternsFor(ext)) {
            const bool ogg = row.first == cfOGG_txt || row.first == cfHybridOGG_chp;
            if (row.first == cfCueSheet_cue ? TRegEx::matches(row.second, PeerLines(t, false))
                                            : TRegEx::matches(row.second, t) || (ogg && TRegEx::matches(row.second, PeerLines(t, true))))
                return row.first;
        }
        return cfUnknown;
    };
    const TChapterFormat found = first(text);
    return found != cfUnknown ? found : first(TidyText(text, ext == QLatin1String(".tsv")));
}

} // namespace

TEST(DetectChapterFormat, EveryExpressionWithSampleAndNearMiss)
{
    for (const DetectCase &c : DetectCases) {
        SCOPED_TRACE(std::string(c.ext) + " | " + c.text);
        TSimpleChaps list;
        const TLoadError answer = Detect(QString::fromLatin1(c.ext), QString::fromUtf8(c.text), list);
        if (c.expected == cfUnknown) {
            EXPECT_EQ(answer, leInvalidFormat);
            EXPECT_EQ(list.Format, cfUnknown);
        } else {
            EXPECT_EQ(answer, leOK);
            EXPECT_EQ(ChapterFormatName(list.Format), ChapterFormatName(c.expected));
        }
    }
}

TEST(DetectChapterFormat, LineFeedFilesAreRecognisedLikeCrLfFiles)
{
    for (const DetectCase &c : DetectCases) {
        QString lf = QString::fromUtf8(c.text);
        if (!lf.contains(QLatin1String("\r\n")))
            continue;
        lf.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        SCOPED_TRACE(std::string(c.ext) + " | " + c.text);
        TSimpleChaps crlf, plain;
        const TLoadError a = Detect(QString::fromLatin1(c.ext), QString::fromUtf8(c.text), crlf);
        const TLoadError b = Detect(QString::fromLatin1(c.ext), lf, plain);
        EXPECT_EQ(a, b);
        EXPECT_EQ(crlf.Format, plain.Format);
        EXPECT_EQ(plain.Text, crlf.Text); // the text itself is normalised
    }
    // The usual cue sheet written with LF only, and an SVCD list.
    TSimpleChaps cue, svcd;
    EXPECT_EQ(Detect(".cue", QString(Cue).replace("\r\n", "\n"), cue), leOK);
    EXPECT_EQ(cue.Format, cfCueSheet_cue);
    EXPECT_EQ(Detect(".txt", "Intro = 00:00:00:00\nMain = 00:05:00:00\n", svcd), leOK);
    EXPECT_EQ(svcd.Format, cfSVCD_txt);
}

// The bounded checks that stand in for the backtracking expressions must accept exactly what the
// expressions accept: compared on the samples and on many mutations of them.
TEST(DetectChapterFormat, BoundedChecksAgreeWithTheExpressions)
{
    QStringList seeds;
    QStringList exts;
    for (const DetectCase &c : DetectCases) {
        if (QString::fromLatin1(c.ext) == QLatin1String(".dgi"))
            continue;
        seeds << QString::fromUtf8(c.text);
        exts << QString::fromLatin1(c.ext).toLower();
    }
    seeds << Cue << QStringLiteral("REM x\r\nFILE \"a\" WAVE\r\nFILE \"b\" WAVE\r\n TRACK 02 AUDIO\r\nx\r\n  \r\n INDEX 00 01:02:03\r\n");
    exts << ".cue" << ".cue";
    const QString pieces[] = {"\r\n", "\t", " ", "\"", ":", "0", "12", " = ", " :*: ", "INDEX 01 00:00:00\r\n",
                              "TRACK 01 AUDIO\r\n", " \t", "\\n", "00:00:00:00", "00:01:00.000"};
    QRandomGenerator rng(20261214);
    int compared = 0;
    for (int round = 0; round < 40; ++round) {
        for (int s = 0; s < seeds.size(); ++s) {
            QString t = seeds[s];
            const int edits = 1 + rng.bounded(3);
            for (int e = 0; e < edits && !t.isEmpty(); ++e) {
                const int pos = rng.bounded(t.size() + 1);
                switch (rng.bounded(3)) {
                case 0: t.remove(pos, 1 + rng.bounded(3)); break;
                case 1: t.insert(pos, pieces[rng.bounded(int(std::size(pieces)))]); break;
                default: t.insert(pos, t.mid(rng.bounded(t.size()), rng.bounded(12))); break;
                }
            }
            TSimpleChaps list;
            const TLoadError answer = Detect(exts[s], t, list);
            const TChapterFormat raw = RawDetect(exts[s], t);
            ASSERT_EQ(ChapterFormatName(answer == leOK ? list.Format : cfUnknown), ChapterFormatName(raw))
                << exts[s].toStdString() << " | " << t.toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}

// Multi-megabyte texts built against the backtracking expressions: detection must come back
// (no time limit asserted here; the benchmark measures it) with the answer the text deserves.
TEST(DetectChapterFormat, CraftedHostileTextsEndWithASensibleAnswer)
{
    const int size = 3 * 1024 * 1024;
    auto repeat = [&](const QString &unit, const QString &tail = QString()) {
        QString t;
        t.reserve(size + tail.size());
        while (t.size() < size)
            t += unit;
        return t + tail;
    };
    struct Hostile {
        const char *ext;
        QString text;
        TChapterFormat expected;
    };
    const QString cueHead = QStringLiteral("FILE \"a\" WAVE\r\n  TRACK 01 AUDIO\r\n");
    const Hostile cases[] = {
        // Valid cue sheet behind megabytes of comments: the expression as written gives up here.
        {".cue", repeat("REM x\r\n", cueHead + "    INDEX 01 00:00:00\r\n"), cfCueSheet_cue},
        {".cue", repeat("FILE \"a\" WAVE\r\nTRACK 01 AUDIO\r\n"), cfUnknown},
        // FILE in the middle of a line behind a few dozen lines: the expression as written gives
        // up inside the engine already on such a short text, although it describes it.
        {".cue", QString("x\r\n").repeated(30) + "x FILE \"a\" WAVE\r\n TRACK 01 AUDIO\r\n INDEX 01 00:00:00\r\ne\r\n",
         cfCueSheet_cue},
        {".cue", repeat("\r\n"), cfUnknown},
        {".txt", repeat("00:00:00\t \tx"), cfUnknown},                 // multiAVCHD heads, no end
        {".txt", repeat("x = 00:00:00:0\r\n"), cfUnknown},             // SVCD near misses
        {".txt", repeat("x = 00:00:00:0\r\n", "y = 00:00:01:00\r\n"), cfSVCD_txt},
        {".chp", repeat(" :*: 00:00:00 :*"), cfUnknown},
        {".csv", repeat("# EDIUS Marker list\r\n# Format Version 3\r\n# Created Date :\r\n#\r\n"), cfUnknown},
        {".csv", repeat("Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type 0"), cfUnknown},
        {".txt", repeat("1500 I -1\r\n"), cfx264QP_txt},
        {".txt", repeat("1"), cfUnknown},
    };
    for (const Hostile &h : cases) {
        SCOPED_TRACE(std::string(h.ext) + " | " + h.text.left(40).toStdString());
        TSimpleChaps list;
        const TLoadError answer = Detect(QString::fromLatin1(h.ext), h.text, list);
        if (h.expected == cfUnknown) {
            EXPECT_EQ(answer, leInvalidFormat);
        } else {
            EXPECT_EQ(answer, leOK);
            EXPECT_EQ(ChapterFormatName(list.Format), ChapterFormatName(h.expected));
        }
    }
    // Beyond the size limit nothing is taken for a chapter list, and the user is told why.
    TSimpleChaps big;
    EXPECT_EQ(Detect(".txt", QString(TLoadSystem::MaxDetectChars + 1, QLatin1Char('1')), big), leLoading);
    EXPECT_TRUE(big.ErrorText.contains(QString::number(TLoadSystem::MaxDetectChars)));
    EXPECT_EQ(big.Format, cfUnknown);
}

// Lists of tens of thousands of entries: the expressions that walk every entry made the engine
// give up at about 20,000, and the list was silently not recognised. Each is recognised and read
// whole now; a text that is still too much for an expression is refused with a message.
TEST(DetectChapterFormat, LongListsAreReadWhole)
{
    const int n = 30000;
    auto clock = [](int i, const char *sep, int fraction) {
        return QString("%1:%2:%3%4%5")
            .arg(i / 3600 % 100, 2, 10, QLatin1Char('0'))
            .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(i % 60, 2, 10, QLatin1Char('0'))
            .arg(QLatin1String(sep))
            .arg(fraction, 2, 10, QLatin1Char('0'));
    };
    auto list = [&](const QString &head, const std::function<QString(int)> &entry) {
        QString t = head;
        for (int i = 0; i < n; ++i)
            t += entry(i);
        return t;
    };
    struct Long {
        const char *ext;
        TChapterFormat format;
        QString text;
    };
    const Long cases[] = {
        {".ini", cfBSPlayer_ini, list("[ChaptersX]\r\n", [&](int i) { return QString("%1=%2 Chapter\r\n").arg(i).arg(clock(i, "", 0).left(8)); })},
        {".chf", cfBSPlayer_chf, list("[CHAPTERS]\r\n", [&](int i) { return QString("%1=%2 Chapter\r\n").arg(i).arg(clock(i, "", 0).left(8)); })},
        {".ini", cfMicroDVDPlayer_ini, list("[CHAPTERS]\r\n", [&](int i) { return QString("%1=%2 Chapter\r\n").arg(i).arg(i * 25); })},
        {".tsv", cfScenaristBD_tsv,
         list("Timecode Format\t25\tNonDrop\t\r\nChapter Number\tTimecode\tChapter Label\tMark Type\r\n",
              [&](int i) { return QString("%1\t%2\tChapter\t1\r\n").arg(i + 10).arg(clock(i, ":", 0)); })},
        {".txt", cfTimecodes_txt, list("", [&](int i) { return clock(i, ".", 0) + "0\r\n"; })},
        {".txt", cfTimecodes_txt, list("", [&](int i) { return clock(i, ".", 0) + "0 "; })},
        {".txt", cfTimecodes_txt, list("", [&](int i) { return clock(i, ".", 0) + "0\r"; })},
        {".txt", cfTsMuxerMeta_txt, list("--custom-chapters=", [&](int i) { return clock(i, ".", 0) + "0;"; })},
        {".txt", cfx264QP_txt, list("", [&](int i) { return QString("%1 I -1\n").arg(i * 25); })},
        {".txt", cfCelltimes_txt, list("0\r\n", [&](int i) { return QString("%1 ").arg(i * 25 + 1); })},
        {".txt", cfTCL_HHMMSSFF_DoublePoints_txt, list("", [&](int i) { return clock(i, ":", i % 25) + " "; })},
        {".txt", cfCCESP_txt, list("%Frame Rate 25\r\n", [&](int i) { return clock(i, ":", i % 25) + "\r\n"; })},
        {".qpf", cfMeGUI_qpf, list("", [&](int i) { return QString("%1 K\r\n").arg(i * 25); })},
        {".csv", cfSonicCinevision_csv, list("", [&](int i) { return clock(i, ":", i % 25) + "\r\n"; })},
        {".chp", cfSpruceDVDMaestro_chp, list("$Spruce_IFrame_List\r\n", [&](int i) { return clock(i, ":", i % 25) + "\r\n"; })},
    };
    TLoadSystem ls;
    for (const Long &c : cases) {
        SCOPED_TRACE(std::string(c.ext) + " | " + c.text.left(40).toStdString());
        TSimpleChaps chapters;
        ASSERT_EQ(Detect(QString::fromLatin1(c.ext), c.text, chapters), leOK) << chapters.ErrorText.toStdString();
        EXPECT_EQ(ChapterFormatName(chapters.Format), ChapterFormatName(c.format));
        ls.ReadDetectedText(chapters);
        if (TLoadSystem::IsFrameFormat(chapters.Format)) {
            chapters.Fps = 25;
            ls.LoadFrameFormat(chapters);
        }
        EXPECT_GE(chapters.Count(), n);
    }
    // Expressions that need the whole list before their closing part: read, or refused with a
    // message, never taken for no chapter list at all.
    const Long whole[] = {
        {".txt", cfDVDAuthor_txt, list("chapters=\"", [&](int i) { return clock(i, ".", i % 100) + ","; }) + "\""},
        {".txt", cfBeSplit_txt, list("BeSplit -core( -input a.ac3 ) -split( ", [&](int i) { return QString("%1.000 ").arg(i); }) + ")"},
    };
    for (const Long &c : whole) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        TSimpleChaps chapters;
        const TLoadError answer = Detect(QString::fromLatin1(c.ext), c.text, chapters);
        if (answer == leOK)
            EXPECT_EQ(ChapterFormatName(chapters.Format), ChapterFormatName(c.format));
        else
            EXPECT_TRUE(answer == leLoading && chapters.ErrorText.contains(ChapterFormatName(c.format)))
                << int(answer) << " " << chapters.ErrorText.toStdString();
    }
}

TEST(CheckFileExt, GroupsAndCase)
{
    EXPECT_TRUE(TLoadSystem::CheckFileExt(".MKV", fecMatroska));
    EXPECT_FALSE(TLoadSystem::CheckFileExt(".webm", fecMatroska));
    EXPECT_TRUE(TLoadSystem::CheckFileExt(".webm", fecMatroskaWebm));
    EXPECT_TRUE(TLoadSystem::CheckFileExt(".mkv", fecPlayTime));
    EXPECT_FALSE(TLoadSystem::CheckFileExt(".webm", fecPlayTime));
    EXPECT_TRUE(TLoadSystem::CheckFileExt(".chapters", fecChapter));
    EXPECT_FALSE(TLoadSystem::CheckFileExt(".doc", fecChapter));
    EXPECT_FALSE(TLoadSystem::CheckFileExt("", fecChapter));
    EXPECT_FALSE(TLoadSystem::CheckFileExt("mkv", fecMatroska)); // the dot belongs to it
    EXPECT_TRUE(TLoadSystem::CheckFileExt(".srt", fecMTXSubs));
    EXPECT_EQ(TLoadSystem::FileExtensions(fecChapter).size(), 27);
    EXPECT_EQ(TLoadSystem::FileExtensions(fecNameList), QStringList({".xml", ".txt"}));
}

TEST(CheckFFprobeJson, ChaptersNeedTimeBaseAndStart)
{
    struct JsonCase {
        const char *text;
        TLoadError expected;
    } cases[] = {
        {R"({"chapters":[{"id":0,"time_base":"1/1000","start":0,"end":5000}]})", leOK},
        {R"({"chapters":[]})", leInvalidFormat},
        {R"({"chapters":[{"time_base":"1/1000"}]})", leInvalidFormat},
        {R"({"streams":[]})", leInvalidFormat},
        {R"({"chapters":[{"time_base":"1/1000","start":0})", leInvalidFormat}, // not well-formed
        {R"([1,2])", leInvalidFormat},
    };
    for (const JsonCase &c : cases) {
        SCOPED_TRACE(c.text);
        TSimpleChaps list;
        list.Text = QString::fromUtf8(c.text);
        list.Extension = ".json";
        nlohmann::ordered_json data;
        TLoadSystem ls;
        EXPECT_EQ(ls.CheckFFprobeJson(list, data), c.expected);
        EXPECT_EQ(list.Format, c.expected == leOK ? cfffprobe_json : cfUnknown);
    }
}

TEST(PeekXmlFormat, RootDecidesTheKind)
{
    const QString dir = testsupport::makeTempDir("peekxml");
    struct XmlCase {
        const char *name;
        const char *text;
        TChapterFormat expected;
        const char *failure = nullptr; // why a chapters file gives no chapters
    } cases[] = {
        {"mk.xml", "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom/></EditionEntry></Chapters>",
         cfMatroskaChapters_xml},
        // A Chapters root without an edition: mkvmerge reads no chapters of it, and the reader
        // says why.
        {"empty.xml", "<Chapters></Chapters>", cfMatroskaChapters_xml,
         "<Chapters> in line 1 holds no <EditionEntry>; the file holds no chapters."},
        {"ff.xml", "<ffprobe><chapters><chapter id=\"0\" time_base=\"1/1000\" start=\"0\" end=\"1\"/></chapters></ffprobe>",
         cfffprobe_xml},
        {"ffnochap.xml", "<ffprobe><streams/></ffprobe>", cfUnknown},
        {"other.xml", "<Tags><Tag/></Tags>", cfUnknown},
        {"broken.xml", "<Chapters><EditionEntry>", cfUnknown},
        {"streamed.xml", "<?p?><Chapters><EBMLVoid/><EditionEntry><ChapterAtom/></EditionEntry></Chapters>",
         cfMatroskaChapters_xml},
        {"no edition.xml", "<?p?><Chapters><x><EditionEntry/></x></Chapters>", cfMatroskaChapters_xml,
         "<x> in line 1 is no valid child element of <Chapters>; mkvmerge refuses such a file."},
        {"streamed, broken.xml", "<?p?><Chapters><EditionEntry><ChapterAtom></EditionEntry></Chapters>", cfUnknown},
    };
    for (const XmlCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(path, c.text));
        // As the window asks, reading the chapters of a chapters file.
        QDomDocument doc;
        TLoadSystem ls;
        TMkChapters read;
        QString failure;
        QString error;
        EXPECT_EQ(ChapterFormatName(ls.PeekXmlFormat(path, doc, &error, &read, &failure)), ChapterFormatName(c.expected));
        EXPECT_EQ(read.Count() > 0, c.expected == cfMatroskaChapters_xml && !c.failure);
        if (c.failure)
            EXPECT_EQ(failure, QLatin1String(c.failure));
        // A broken chapters file says where.
        EXPECT_EQ(error.contains(QLatin1String("(line 1, column")), QByteArray(c.name).startsWith("broken")
                                                                        || QByteArray(c.name).startsWith("streamed, broken"))
            << error.toStdString();
    }
    QDomDocument doc;
    TLoadSystem ls;
    EXPECT_EQ(ls.PeekXmlFormat(dir + "/missing.xml", doc), cfUnknown);
}

// Chapters files as programs write them are told without a document; the reader reads the file.
TEST(PeekXmlFormat, PlainChaptersFilesBuildNoDocument)
{
    const QString dir = testsupport::makeTempDir("peekxml");
    const QString plain = dir + "/plain.xml";
    const QString cdata = dir + "/cdata.xml";
    ASSERT_TRUE(testsupport::writeFile(plain, "<Chapters><EditionEntry><ChapterAtom/></EditionEntry></Chapters>"));
    // Beyond what the quick pass takes: streamed up to the first edition, no document either.
    ASSERT_TRUE(testsupport::writeFile(cdata, "<Chapters><EditionEntry><![CDATA[x]]><ChapterAtom/></EditionEntry></Chapters>"));
    TLoadSystem ls;
    QDomDocument doc;
    EXPECT_EQ(ls.PeekXmlFormat(plain, doc), cfMatroskaChapters_xml);
    EXPECT_TRUE(doc.isNull());
    EXPECT_EQ(ls.PeekXmlFormat(cdata, doc), cfMatroskaChapters_xml);
    EXPECT_TRUE(doc.isNull());
    // Other files still hand their document back.
    const QString ffprobe = dir + "/ffprobe.xml";
    ASSERT_TRUE(testsupport::writeFile(ffprobe, "<ffprobe><chapters><chapter id=\"0\" time_base=\"1/1000\" start=\"0\" end=\"1\"/></chapters></ffprobe>"));
    EXPECT_EQ(ls.PeekXmlFormat(ffprobe, doc), cfffprobe_xml);
    EXPECT_FALSE(doc.isNull());
    // So is a Chapters root of padding alone, which gives no chapters; other XML is told by one
    // streamed pass as well: a document of millions of padding elements took seconds and
    // gigabytes only to be no chapters file. Where a file is not well-formed, the pass says so as
    // the document parser says it.
    const QString padding = dir + "/padding.xml";
    ASSERT_TRUE(testsupport::writeFile(padding, "<Chapters>" + QByteArray("<EBMLVoid/>").repeated(1000) + "</Chapters>"));
    EXPECT_EQ(ls.PeekXmlFormat(padding, doc), cfMatroskaChapters_xml);
    EXPECT_TRUE(doc.isNull());
    const struct
    {
        const char *name;
        QByteArray xml;
        bool broken;
    } others[] = {
        {"tags.xml", "<Tags><Tag><Simple><Name>A</Name></Simple></Tag></Tags>", false},
        {"ffprobe-without-chapters.xml", "<ffprobe><streams/></ffprobe>", false},
        {"broken.xml", "<Chapters>\n" + QByteArray("<EBMLVoid/>").repeated(1000) + "\n</Chapterz>", true},
        {"broken-ffprobe.xml", "<ffprobe><chapters>\n</ffprobe>", true},
    };
    for (const auto &c : others) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        ASSERT_TRUE(testsupport::writeFile(path, c.xml));
        QString error;
        EXPECT_EQ(ls.PeekXmlFormat(path, doc, &error), cfUnknown);
        EXPECT_TRUE(doc.isNull());
        QString message;
        int line = 0, column = 0;
        EXPECT_EQ(!QDomDocument().setContent(c.xml, &message, &line, &column), c.broken);
        EXPECT_EQ(error, c.broken ? QStringLiteral("\"%1\": %2 (line %3, column %4)").arg(path, message).arg(line).arg(column)
                                  : QString());
    }
}
