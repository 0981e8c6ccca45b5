// mkvpropedit on a disk that is full: the real tool on a small file system of the test's own.
// A run that fails half-way used to leave the Matroska file without chapters and tags; the file
// is now put back byte for byte, and the message says why the write failed and that the old
// chapters and tags are kept.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/MatroskaSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace {

const QByteArray kOldChapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>"
                                "<ChapterAtom><ChapterTimeStart>00:00:00.000</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>"
                                "<ChapterAtom><ChapterTimeStart>00:00:00.500</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>"
                                "</EditionEntry></Chapters>\n";
const QByteArray kOldTags = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
                            "<Simple><Name>TITLE</Name><String>Old title</String></Simple></Tag></Tags>\n";

// Far more than the room left: a few thousand chapters or tags with long names.
QByteArray ManyChapters()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>";
    for (int i = 0; i < 3000; ++i)
        xml += "<ChapterAtom><ChapterTimeStart>00:00:00." + QByteArray::number(i % 1000).rightJustified(3, '0')
               + "</ChapterTimeStart><ChapterDisplay><ChapterString>A chapter with a long name, number "
               + QByteArray::number(i) + "</ChapterString></ChapterDisplay></ChapterAtom>";
    return xml + "</EditionEntry></Chapters>\n";
}

QByteArray ManyTags()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>";
    for (int i = 0; i < 3000; ++i)
        xml += "<Simple><Name>COMMENT</Name><String>A tag with a long text, number " + QByteArray::number(i) + "</String></Simple>";
    return xml + "</Tag></Tags>\n";
}

// Chapter names and tag values as mkvextract reads them from the file.
QByteArray Extracted(const QString &file, const char *what)
{
    QByteArray out;
    const QString target = testsupport::makeTempDir(QStringLiteral("extracted")) + QStringLiteral("/x.xml");
    if (testsupport::runTool(QStringLiteral("mkvextract"), {file, QString::fromLatin1(what), target}, &out) >= 2)
        return "mkvextract failed: " + out;
    return testsupport::readFile(target);
}

} // namespace

TEST(PropEditFullDisk, TheFileKeepsItsChaptersAndTagsAndTheMessageSaysWhy)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    const QString work = testsupport::makeTempDir(QStringLiteral("propedit-full"));
    const QString source = work + QStringLiteral("/source.mkv");
    ASSERT_TRUE(testsupport::writeFile(work + "/chapters.xml", kOldChapters));
    ASSERT_TRUE(testsupport::writeFile(work + "/tags.xml", kOldTags));
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), source,
                                                               QStringLiteral("--chapters"), work + "/chapters.xml",
                                                               QStringLiteral("--global-tags"), work + "/tags.xml", video}),
              0);
    const QByteArray original = testsupport::readFile(source);
    ASSERT_FALSE(original.isEmpty());
    const QByteArray oldChapters = Extracted(source, "chapters");
    const QByteArray oldTags = Extracted(source, "tags");
    ASSERT_TRUE(oldChapters.contains("Two") && oldTags.contains("Old title"));

    // The copies go to the user's cache folder, here one of the test's own.
    const QString cache = testsupport::makeTempDir(QStringLiteral("propedit-cache"));
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());

    // The disk: the file and a little room, then filled.
    const QString disk = work + QStringLiteral("/disk");
    QDir().mkpath(disk);
    QString why;
    if (!testsupport::mountSmallFileSystem(disk, why, original.size() + 64 * 1024))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const struct {
        const char *name;
        std::optional<QByteArray> chapters, tags;
    } cases[] = {
        {"chapters", ManyChapters(), std::nullopt},
        {"tags", std::nullopt, ManyTags()},
        {"both", ManyChapters(), ManyTags()},
    };
    const QString file = disk + QStringLiteral("/movie.mkv");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(disk + "/filler");
        QFile::remove(file);
        ASSERT_TRUE(testsupport::writeFile(file, original));
        ASSERT_TRUE(testsupport::fillFileSystem(disk));
        TMTX mtx;
        EXPECT_FALSE(mtx.SaveChapsTagsXml(file, c.chapters, c.tags));
        EXPECT_EQ(mtx.ErrorType, metPropEditError);
        // The cause: the tool's own words and the full disk; and that nothing was lost.
        EXPECT_TRUE(mtx.ErrorText.contains(QStringLiteral("mkvpropedit")) || mtx.ErrorText.contains(QStringLiteral("Error")))
            << mtx.ErrorText.toStdString();
        const QString full = OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                 .arg(file)
                                 .section(QLatin1Char('('), 0, 0);
        EXPECT_TRUE(mtx.ErrorText.contains(full)) << mtx.ErrorText.toStdString();
        EXPECT_TRUE(mtx.ErrorText.contains(OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."))))
            << mtx.ErrorText.toStdString();
        EXPECT_TRUE(testsupport::readFile(file) == original);
        EXPECT_EQ(Extracted(file, "chapters"), oldChapters);
        EXPECT_EQ(Extracted(file, "tags"), oldTags);
        EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
    }

    // With room, the same write goes through and leaves no copy behind.
    QFile::remove(disk + "/filler");
    QFile::remove(file);
    testsupport::unmountFileSystem(disk);
    ASSERT_TRUE(testsupport::writeFile(file, original));
    TMTX mtx;
    EXPECT_TRUE(mtx.SaveChapsTagsXml(file, ManyChapters(), std::nullopt)) << mtx.ErrorText.toStdString();
    EXPECT_TRUE(Extracted(file, "chapters").contains("number 2999"));
    EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
    qputenv("XDG_CACHE_HOME", oldCache);
}

// The copy and its way back on their own: a damaged head and a grown end are undone byte for
// byte; a file that is no Matroska file gives no copy (its write then runs unguarded).
TEST(PropEditFullDisk, TheSnapshotReadsTheLayoutAndPutsTheBytesBack)
{
    REQUIRE_TOOL("mkvmerge");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    const QString cache = testsupport::makeTempDir(QStringLiteral("snapshot-cache"));
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    const QString file = toolmedia::copyTo(video);
    const QByteArray original = testsupport::readFile(file);

    TMatroskaSnapshot snapshot;
    QString error;
    ASSERT_TRUE(snapshot.Take(file, error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(snapshot.KeptCopy()).isFile());
    EXPECT_TRUE(snapshot.Unchanged());
    // Damage as a failed run leaves it: the head overwritten, the end grown.
    QByteArray damaged = original;
    for (int i = 40; i < 200; ++i)
        damaged[i] = 'x';
    damaged += QByteArray(5000, 'y');
    ASSERT_TRUE(testsupport::writeFile(file, damaged));
    EXPECT_FALSE(snapshot.Unchanged());
    EXPECT_TRUE(snapshot.Restore(error)) << error.toStdString();
    EXPECT_TRUE(testsupport::readFile(file) == original);
    snapshot.Discard();
    EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());

    // No Matroska file: nothing is kept.
    const QString text = testsupport::makeTempDir(QStringLiteral("snapshot-text")) + QStringLiteral("/a.mkv");
    ASSERT_TRUE(testsupport::writeFile(text, "not matroska"));
    EXPECT_FALSE(snapshot.Take(text, error));
    EXPECT_FALSE(snapshot.Taken());
    qputenv("XDG_CACHE_HOME", oldCache);
}
