// The benchmark and fuzz programs beside the sources they drive. Their scratch files go to a
// fresh folder per run: a name of their own in the shared temporary folder can be prepared by
// another user (a link to elsewhere) and collides between two runs. Every fuzz target starts
// from a seed corpus, as the README's command expects.
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QStringList Programs(const QString &folder)
{
    QStringList files;
    const QDir dir(testsupport::sourceDir() + QLatin1Char('/') + folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files))
        files << dir.filePath(name);
    return files;
}

TEST(BenchAndFuzzPrograms, ScratchFilesGoToAFreshFolderPerRun)
{
    // Ways to name a place in the shared temporary folder instead of asking for a fresh one; the
    // temporary folder itself only with a template of a fresh folder ("XXXXXX").
    const char *const fixedPlaces[] = {"\"/tmp", "\"/var/tmp", "\"/dev/shm", "getpid()", "applicationPid()"};
    const QStringList files = Programs(QStringLiteral("bench")) + Programs(QStringLiteral("fuzz"));
    ASSERT_GT(files.size(), 4);
    for (const QString &file : files) {
        const QByteArray text = testsupport::readFile(file);
        ASSERT_FALSE(text.isEmpty()) << file.toStdString();
        const std::string name = QFileInfo(file).fileName().toStdString();
        for (const char *place : fixedPlaces)
            EXPECT_FALSE(text.contains(place)) << name << " uses " << place;
        for (const QByteArray &line : text.split('\n'))
            if (line.contains("tempPath()"))
                EXPECT_TRUE(line.contains("XXXXXX")) << name << ": " << line.toStdString();
    }
}

TEST(BenchAndFuzzPrograms, EveryFuzzTargetHasASeedCorpus)
{
    const QStringList targets = Programs(QStringLiteral("fuzz"));
    ASSERT_FALSE(targets.isEmpty());
    for (const QString &target : targets) {
        const QDir corpus(testsupport::sourceDir() + QStringLiteral("/fuzz/corpus/") + QFileInfo(target).baseName());
        EXPECT_FALSE(corpus.entryList(QDir::Files).isEmpty()) << corpus.path().toStdString();
    }
}

} // namespace
