// mkvmerge is the oracle of the names of a split: for each output name a user can give a cut
// title and each kind of cut the cut dialog makes, the files the disc pages ask about before
// the run are the files mkvmerge then writes, run on an options file as the pages run it.
#include "common/TestSupport.h"
#include "disc2mkv/DiscShared.h"
#include "model/CuttingJoin.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

// Three seconds of video with a key frame every 0.2 s: every cut lands where it is asked.
QString ShortVideo()
{
    const QString file = testsupport::makeTempDir(QStringLiteral("split-source")) + QStringLiteral("/source.mkv");
    const int code = testsupport::runTool(QStringLiteral("ffmpeg"),
                                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                           QStringLiteral("-i"), QStringLiteral("testsrc=size=64x48:rate=25:duration=3"),
                                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-g"), QStringLiteral("5"), file});
    return code == 0 ? file : QString();
}

// Every file below folder, by its path from there.
QStringList FilesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    files.sort();
    return files;
}

} // namespace

TEST(DiscSplitNamesPeers, TheFilesAskedAboutAreTheFilesMkvmergeWrites)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString source = ShortVideo();
    ASSERT_FALSE(source.isEmpty());
    const char *const names[] = {"Film.mkv", "50%d.mkv", "x%02d.mkv", "y%3d %d%d.mkv", "z%3d%02d.mkv", "a%x%0d.mkv", "d%0005d.mkv",
                                 "p%%.mkv", "50%.mkv", "k%-3d.mkv", "Film.2024.mkv", "%d",
                                 // widths in digits of other scripts (Arabic-Indic, full width)
                                 "w%\u0660\u0663d.mkv", "f%\uFF10\uFF12d.mkv"};
    // The cuts as the cut dialog makes them: at times, ranges kept apart, one range, ranges joined.
    const struct
    {
        const char *what;
        TCut_Mode mode;
        QStringList times;
        bool joinDirectly;
    } cuts[] = {
        {"at two times", cmTimestamps, {"00:00:01.000000000", "00:00:02.000000000"}, false},
        {"two ranges", cmByParts_Times, {"00:00:00.400000000", "00:00:01.000000000", "00:00:01.600000000", "00:00:02.400000000"}, false},
        {"one range", cmByParts_Times, {"00:00:00.400000000", "00:00:01.000000000"}, false},
        {"two ranges joined", cmByParts_Times, {"00:00:00.400000000", "00:00:01.000000000", "00:00:01.600000000", "00:00:02.400000000"}, true},
    };
    for (const auto &cut : cuts) {
        TCutting_Join c;
        c.SetDuration(QStringLiteral("00:00:03.000000000"));
        c.SetCutMode(cut.mode);
        for (const QString &t : cut.times)
            c.AddCutTime(t);
        c.SetJoinParts(cut.joinDirectly);
        const QString split = (cut.mode == cmTimestamps ? QStringLiteral("timestamps:") : QStringLiteral("parts:")) + c.SplitValue;
        for (const char *name : names) {
            SCOPED_TRACE(std::string(cut.what) + ": " + name + " (" + split.toStdString() + ")");
            const QString folder = testsupport::makeTempDir(QStringLiteral("split-names"));
            const QString out = folder + QStringLiteral("/out");
            ASSERT_TRUE(QDir().mkpath(out));
            const QString output = out + QLatin1Char('/') + QString::fromUtf8(name);
            TMTXOptionsFile options(QStringLiteral("eng_def"));
            options.AddOption(QStringLiteral("--output"), output);
            options.AddOption(QStringLiteral("--split"), split);
            options.AddFile(source, false);
            QString error;
            ASSERT_TRUE(options.SaveToFile(folder + QStringLiteral("/mtxOptions.json"), error)) << error.toStdString();
            QByteArray said;
            const int code = testsupport::runTool(QStringLiteral("mkvmerge"), {QLatin1Char('@') + folder + QStringLiteral("/mtxOptions.json")}, &said);
            ASSERT_LE(code, 1) << said.toStdString();
            QStringList asked;
            for (const QString &file : MuxOutputFiles(output, split))
                asked << file.mid(out.size() + 1);
            asked.sort();
            EXPECT_EQ(asked, FilesBelow(out));
        }
    }
}
