// The converter's files handed to the programs they are meant for.
#include "ConverterTestSupport.h"

#include "common/TestSupport.h"
#include "sources/ChapterConverter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

using convtest::Keep;

using testtimes::S;

// Media fixtures made once per build tree.
QString CachedFixture(const QString &name, const QStringList &ffmpegArgs)
{
    const QString dir = QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/converter-fixtures");
    const QString path = dir + QLatin1Char('/') + name;
    // A file under the final name counts as finished and is reused without a look at the
    // arguments, so a fixture whose ffmpeg arguments change needs a new name too.
    if (QFile::exists(path))
        return path;
    QDir().mkpath(dir);
    // The process id keeps test processes that run side by side from writing into the same partial
    // file.
    const QString tmp = path + QStringLiteral(".part") + QString::number(QCoreApplication::applicationPid());
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    // The temporary name ends in .part and a number, from which ffmpeg can't tell the format, so
    // the text after the last dot of the fixture's name is passed as the muxer:
    // tiny25.yuv4mpegpipe gives yuv4mpegpipe. A fixture must therefore be named after an ffmpeg
    // format, not just a usual extension.
    args << ffmpegArgs << QStringLiteral("-f") << name.section(QLatin1Char('.'), -1) << tmp;
    // A failed run gives an empty path, which the callers assert on before using it.
    if (testsupport::runTool(QStringLiteral("ffmpeg"), args) != 0)
        return QString();
    return testsupport::publishOnce(tmp, path) ? path : QString();
}

// Fills the caller's converter and works out its chapter times, ready for saving. The pointer
// returned is the address of that same object, so there is nothing to delete.
TChapterConverter *Make(TChapterConverter &conv, TChapterFormat format, double fps,
                        std::initializer_list<std::pair<qint64, const char *>> chaps)
{
    conv.OutFormat = format;
    // With equal rates the times are not rescaled, and the expected outputs follow from the start
    // times alone.
    conv.SourceFps = conv.TargetFps = fps;
    conv.SourceFpsText = conv.TargetFpsText = QString::number(fps);
    conv.Source = Keep(std::make_unique<TSimpleChaps>());
    for (const auto &[ns, name] : chaps) {
        TChapterData *c = conv.Source->AddChapter();
        c->StartNs = ns;
        c->Name1 = QString::fromUtf8(name);
    }
    // Comes last because the format, rates and source chapters must be in place first.
    conv.ConvertChapterTimes(false);
    return &conv;
}

TEST(ConverterPeers, X264TakesTheQpFile)
{
    REQUIRE_TOOL("x264");
    REQUIRE_TOOL("ffmpeg");
    // Twelve frames are enough to reach the last chapter, at frame 10.
    const QString y4m = CachedFixture(QStringLiteral("tiny25.yuv4mpegpipe"),
                                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("testsrc=size=64x64:rate=25"), QStringLiteral("-frames:v"),
                                       QStringLiteral("12"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
    ASSERT_FALSE(y4m.isEmpty());
    // x264 picks the demuxer by extension.
    const QString dir = testsupport::makeTempDir(QStringLiteral("convx264"));
    const QString input = dir + QStringLiteral("/in.y4m");
    ASSERT_TRUE(QFile::copy(y4m, input));

    TChapterConverter conv;
    // At 25 fps a fifth of a second is 0.2 * 25 = 5 frames.
    Make(conv, cfx264QP_txt, 25, {{0, "a"}, {S / 5, "b"}, {S * 2 / 5, "c"}}); // frames 0, 5, 10
    const QString qp = dir + QStringLiteral("/x264QP.txt");
    QString error;
    ASSERT_TRUE(conv.SaveConvertedChapters(error, qp)) << error.toStdString();
    // The exact text is checked before x264 runs, so a wrong file is told apart from one x264
    // won't take.
    ASSERT_EQ(testsupport::readFile(qp), QByteArray("0 I\n5 I\n10 I\n"));

    QByteArray out;
    // The log is kept as well as the exit code, since a warning need not make the run fail.
    const int rc = testsupport::runTool(QStringLiteral("x264"),
                                        {QStringLiteral("--qpfile"), qp, QStringLiteral("-o"), QStringLiteral("/dev/null"), input},
                                        &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    EXPECT_FALSE(out.contains("[error]")) << out.toStdString();
    EXPECT_FALSE(out.contains("[warning]")) << out.toStdString();
    // The three forced frames are the only I frames.
    EXPECT_TRUE(out.contains("frame I:3 ")) << out.toStdString();
}

TEST(ConverterPeers, CuetoolsParseTheCueSheet)
{
    REQUIRE_TOOL("cuebreakpoints");
    REQUIRE_TOOL("cueprint");
    TChapterConverter conv;
    conv.CueAudioFile = QStringLiteral("album.wav");
    conv.CueTitle = QStringLiteral("Album \"Live\"");
    conv.CuePerformer = QStringLiteral("Band");
    conv.CuePreGap = pgoFirst;
    // Starts after 0: an opening track comes first, so the breakpoints are the three chapters.
    Make(conv, cfCueSheet_cue, 25, {{5 * S, "One"}, {65 * S + 520000000, "Say \"two\""}, {3600 * S, "Three"}});
    const QString cue = testsupport::makeTempDir(QStringLiteral("convcue")) + QStringLiteral("/album.cue");
    QString error;
    ASSERT_TRUE(conv.SaveConvertedChapters(error, cue)) << error.toStdString();

    // cuebreakpoints needs no audio file: it reads the sheet alone.
    QByteArray out;
    ASSERT_EQ(testsupport::runTool(QStringLiteral("cuebreakpoints"), {cue}, &out), 0) << out.toStdString();
    // Cue times are minutes, seconds and frames of 1/75 second: 65.52 s is 1:05 and 0.52 * 75 = 39
    // frames. Minutes don't roll over into hours, so 3600 s is 60:00.00.
    EXPECT_EQ(out, QByteArray("0:05.00\n1:05.39\n60:00.00\n"));

    ASSERT_EQ(testsupport::runTool(QStringLiteral("cueprint"),
                                   {QStringLiteral("-d"), QStringLiteral("%N|%T\n"), QStringLiteral("-t"),
                                    QStringLiteral("%n|%t\n"), cue},
                                   &out),
              0);
    // The first line is the disc's track count and title, the others each track's number and
    // title. The opening track makes four and has no title. Double quotes delimit strings in a cue
    // sheet, so those inside titles come out as single ones.
    EXPECT_EQ(out, QByteArray("4|Album 'Live'\n1|\n2|One\n3|Say 'two'\n4|Three\n"));
}

TEST(ConverterPeers, MkvmergeTakesTheOggChapters)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString wav = CachedFixture(QStringLiteral("tiny.wav"),
                                      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("anullsrc=r=8000:cl=mono"), QStringLiteral("-t"), QStringLiteral("2")});
    ASSERT_FALSE(wav.isEmpty());
    TChapterConverter conv;
    // The second name has a line break and a two-byte UTF-8 letter, and the last start has digits
    // below the millisecond and lies far past the two seconds of audio.
    Make(conv, cfOGG_txt, 25, {{0, "Intro"}, {1500000000, "Main \xC3\xA9\nnext"}, {2 * 3600 * S + 123456789, "Late"}});
    const QString dir = testsupport::makeTempDir(QStringLiteral("convmkv"));
    const QString chapters = dir + QStringLiteral("/chapters.txt");
    QString error;
    ASSERT_TRUE(conv.SaveConvertedChapters(error, chapters)) << error.toStdString();

    QByteArray out;
    const QString mka = dir + QStringLiteral("/out.mka");
    // The interface language is fixed so that the search for the English word "Warning" holds
    // under any system locale.
    const int rc = testsupport::runTool(QStringLiteral("mkvmerge"),
                                        {QStringLiteral("--ui-language"), QStringLiteral("en_US"), QStringLiteral("-o"), mka,
                                         QStringLiteral("--chapters"), chapters, wav},
                                        &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    EXPECT_FALSE(out.contains("Warning")) << out.toStdString();

    const QString back = dir + QStringLiteral("/back.txt");
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"),
                                   {mka, QStringLiteral("chapters"), QStringLiteral("--simple"), back}, &out),
              0)
        << out.toStdString();
    // A name takes one line in this format, so the line break has become a space. The last start,
    // 2 h and 123456789 ns, is cut to 123 ms.
    EXPECT_EQ(testsupport::readFile(back), QByteArray("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n"
                                                      "CHAPTER02=00:00:01.500\nCHAPTER02NAME=Main \xC3\xA9 next\n"
                                                      "CHAPTER03=02:00:00.123\nCHAPTER03NAME=Late\n"));
}

} // namespace
