// mkvpropedit on a disk that is full: the real tool on a small file system of the test's own.
// A run that fails half-way used to leave the Matroska file without chapters and tags; the file
// is now put back byte for byte, also when the per-user cache lies on the same full disk, and
// the message says why the write failed and that the old chapters and tags are kept. A file
// that cannot be kept is written only when the caller's question allows it.
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "common/EnglishWords.h"
#include "common/DamagedMatroska.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/MatroskaSnapshot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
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
    return toolmedia::manyChaptersXml();
}

QByteArray ManyTags()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>";
    for (int i = 0; i < 3000; ++i)
        xml += "<Simple><Name>COMMENT</Name><String>A tag with a long text, number " + QByteArray::number(i) + "</String></Simple>";
    return xml + "</Tag></Tags>\n";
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
    const QByteArray oldChapters = toolmedia::extracted(source, "chapters");
    const QByteArray oldTags = toolmedia::extracted(source, "tags");
    ASSERT_TRUE(oldChapters.contains("Two") && oldTags.contains("Old title"));
    ASSERT_EQ(toolmedia::peerChapterEntries(source), 2);

    // The disk: the file and a little room, then filled.
    const QString disk = work + QStringLiteral("/disk");
    QDir().mkpath(disk);
    QString why;
    if (!testsupport::mountSmallFileSystem(disk, why, original.size() + 64 * 1024))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    // The copies go to the user's cache folder: one on another disk, and, as on a machine with
    // one partition, one in a home folder on the very disk that is full; there the temporary
    // folder may lie as well, and the XML for mkvpropedit cannot even be written.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QString putBack = OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."));
    const struct {
        const char *name;
        QString folder;
        QString temp;    // empty: the system's
        QString verdict; // what the message ends with
    } caches[] = {
        {"cache on another disk", testsupport::makeTempDir(QStringLiteral("propedit-cache")), QString(), putBack},
        {"cache on the full disk", disk + QStringLiteral("/home/.cache"), QString(), putBack},
        {"cache and temporary folder on the full disk", disk + QStringLiteral("/home/.cache"), disk + QStringLiteral("/tmp"),
         OwnText(QStringLiteral("The file is unchanged."))},
    };
    const struct {
        const char *name;
        std::optional<QByteArray> chapters, tags;
    } cases[] = {
        {"chapters", ManyChapters(), std::nullopt},
        {"tags", std::nullopt, ManyTags()},
        {"both", ManyChapters(), ManyTags()},
    };
    const QString file = disk + QStringLiteral("/movie.mkv");
    for (const auto &cache : caches) {
        ASSERT_TRUE(QDir().mkpath(cache.folder));
        qputenv("XDG_CACHE_HOME", cache.folder.toLocal8Bit());
        if (cache.temp.isEmpty()) {
            qputenv("TMPDIR", oldTemp);
        } else {
            ASSERT_TRUE(QDir().mkpath(cache.temp));
            qputenv("TMPDIR", cache.temp.toLocal8Bit());
        }
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(cache.name) + ", " + c.name);
            QFile::remove(disk + "/filler");
            QFile::remove(file);
            ASSERT_TRUE(testsupport::writeFile(file, original));
            ASSERT_TRUE(testsupport::fillFileSystem(disk));
            TMTX mtx;
            EXPECT_FALSE(mtx.SaveChapsTagsXml(file, c.chapters, c.tags));
            EXPECT_EQ(mtx.ErrorType, metPropEditError);
            // The cause: the tool's own words (when it ran) and the full disk; and that nothing
            // was lost.
            if (cache.temp.isEmpty()) {
                EXPECT_TRUE(mtx.ErrorText.contains(QStringLiteral("mkvpropedit")) || mtx.ErrorText.contains(QStringLiteral("Error")))
                    << mtx.ErrorText.toStdString();
            }
            const QString full = OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                     .arg(file)
                                     .section(QLatin1Char('('), 0, 0);
            EXPECT_TRUE(mtx.ErrorText.contains(full)) << mtx.ErrorText.toStdString();
            EXPECT_TRUE(mtx.ErrorText.endsWith(cache.verdict)) << mtx.ErrorText.toStdString();
            // No temporary file or folder is named: nobody could find it.
            for (const QString &name : {QStringLiteral("chapters.xml"), QStringLiteral("tags.xml"), QStringLiteral("arguments.json")})
                EXPECT_FALSE(mtx.ErrorText.contains(name)) << mtx.ErrorText.toStdString();
            if (!cache.temp.isEmpty()) {
                EXPECT_FALSE(mtx.ErrorText.contains(cache.temp)) << mtx.ErrorText.toStdString();
            }
            EXPECT_TRUE(testsupport::readFile(file) == original);
            EXPECT_EQ(toolmedia::extracted(file, "chapters"), oldChapters);
            EXPECT_EQ(toolmedia::extracted(file, "tags"), oldTags);
            EXPECT_EQ(toolmedia::peerChapterEntries(file), 2);
            EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
        }
    }

    qputenv("TMPDIR", oldTemp);

    // With room, the same write goes through and leaves no copy behind.
    QFile::remove(disk + "/filler");
    QFile::remove(file);
    testsupport::unmountFileSystem(disk);
    ASSERT_TRUE(testsupport::writeFile(file, original));
    TMTX mtx;
    EXPECT_TRUE(mtx.SaveChapsTagsXml(file, ManyChapters(), std::nullopt)) << mtx.ErrorText.toStdString();
    EXPECT_TRUE(toolmedia::extracted(file, "chapters").contains("number 2999"));
    EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
    qputenv("XDG_CACHE_HOME", oldCache);
}

// A file of which nothing can be kept is written only when the caller's question allows it;
// a file that can be kept, and one that is no Matroska file (mkvpropedit refuses it itself),
// are never asked about.
TEST(PropEditFullDisk, AFileThatCannotBeKeptIsWrittenOnlyWhenTheQuestionAllowsIt)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    const QString dir = testsupport::makeTempDir(QStringLiteral("propedit-unguarded"));
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", testsupport::makeTempDir(QStringLiteral("propedit-cache")).toLocal8Bit());
    // Chapters whose size reaches beyond the file (the reader repairs it; nothing safe to keep).
    const QString repaired = damagedmkv::ChaptersWithSize(dir, QStringLiteral("repaired.mkv"), damagedmkv::TPlace::AtEnd,
                                                          qint64(1) << 30);
    ASSERT_FALSE(repaired.isEmpty());
    const QString sound = toolmedia::copyTo(video, QStringLiteral("sound.mkv"));
    const QString text = dir + QStringLiteral("/text.mkv");
    ASSERT_TRUE(testsupport::writeFile(text, "no Matroska file"));
    const struct {
        const char *name;
        QString file;
        bool asked;
    } files[] = {
        {"repaired size", repaired, true},
        {"sound file", sound, false},
        {"no Matroska file", text, false},
    };
    const struct {
        const char *name;
        std::optional<QByteArray> chapters, tags;
    } writes[] = {
        {"chapters", kOldChapters, std::nullopt},
        {"tags", std::nullopt, kOldTags},
    };
    for (const auto &f : files) {
        const QByteArray before = testsupport::readFile(f.file);
        for (const auto &w : writes) {
            SCOPED_TRACE(std::string(f.name) + ", " + w.name);
            QStringList asked;
            TMTX declining;
            declining.ConfirmUnguarded = [&](const QString &file, const QString &why) {
                asked << file + QStringLiteral(": ") + why;
                return false;
            };
            const bool written = declining.SaveChapsTagsXml(f.file, w.chapters, w.tags);
            ASSERT_EQ(asked.size(), f.asked ? 1 : 0);
            if (!f.asked) {
                EXPECT_FALSE(declining.Declined);
                if (f.file == sound)
                    EXPECT_TRUE(written) << declining.ErrorText.toStdString();
                else
                    EXPECT_TRUE(declining.ErrorText.endsWith(OwnText(QStringLiteral("The file is unchanged."))))
                        << declining.ErrorText.toStdString();
                continue;
            }
            // Declined: mkvpropedit never ran, the file is as it was and nothing is reported
            // as a tool error.
            EXPECT_FALSE(written);
            EXPECT_TRUE(declining.Declined);
            EXPECT_EQ(declining.ErrorType, metNone);
            EXPECT_EQ(declining.ErrorText, OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined.")));
            EXPECT_TRUE(asked[0].startsWith(f.file + QStringLiteral(": "))) << asked[0].toStdString();
            EXPECT_TRUE(asked[0].contains(QStringLiteral("reaches beyond the end of the file"))) << asked[0].toStdString();
            EXPECT_TRUE(testsupport::readFile(f.file) == before);

            // A runner without a question writes no such file either: nothing is written
            // unguarded unasked.
            TMTX unasked;
            EXPECT_FALSE(unasked.SaveChapsTagsXml(f.file, w.chapters, w.tags));
            EXPECT_TRUE(unasked.Declined);
            EXPECT_EQ(unasked.ErrorType, metNone);
            EXPECT_TRUE(unasked.ErrorText.startsWith(OwnText(QStringLiteral("Not saved: nothing of the file could be kept to put it back if writing fails (%1)."))
                                                         .section(QLatin1Char('('), 0, 0)))
                << unasked.ErrorText.toStdString();
            EXPECT_TRUE(unasked.ErrorText.contains(QStringLiteral("reaches beyond the end of the file"))) << unasked.ErrorText.toStdString();
            EXPECT_TRUE(testsupport::readFile(f.file) == before);

            // Allowed, the write runs as before.
            TMTX allowing;
            allowing.ConfirmUnguarded = [](const QString &, const QString &) { return true; };
            EXPECT_TRUE(allowing.SaveChapsTagsXml(f.file, w.chapters, w.tags)) << allowing.ErrorText.toStdString();
            EXPECT_FALSE(allowing.Declined);
            EXPECT_TRUE(toolmedia::extracted(f.file, w.chapters ? "chapters" : "tags").contains(w.chapters ? "Two" : "Old title"));
            ASSERT_TRUE(testsupport::writeFile(f.file, before));
        }
    }
    // Every other kind of write through mkvpropedit goes through the same gate: the statistics
    // tags and the segment information (the hard links) of such a file are not written unasked,
    // and are written when the question allows it.
    const QByteArray before = testsupport::readFile(repaired);
    const QStringList link = {QStringLiteral("-s"), QStringLiteral("prev-uid=00112233445566778899aabbccddeeff")};
    const struct {
        const char *name;
        std::function<bool(TMTX &)> write;
        QString says; // what mkvmerge -J then shows
    } kinds[] = {
        {"statistics tags", [&](TMTX &m) { return m.TrackStatsTags(repaired, false); }, QString()},
        {"segment information", [&](TMTX &m) { return m.EditSegmentInfo(repaired, link); },
         QStringLiteral("00112233445566778899aabbccddeeff")},
    };
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        TMTX unasked;
        EXPECT_FALSE(k.write(unasked));
        EXPECT_TRUE(unasked.Declined);
        EXPECT_TRUE(unasked.ErrorText.contains(QStringLiteral("reaches beyond the end of the file"))) << unasked.ErrorText.toStdString();
        EXPECT_TRUE(testsupport::readFile(repaired) == before);
        int asked = 0;
        TMTX allowing;
        allowing.ConfirmUnguarded = [&asked](const QString &, const QString &) { return ++asked > 0; };
        EXPECT_TRUE(k.write(allowing)) << allowing.ErrorText.toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(testsupport::readFile(repaired) == before);
        QByteArray identified;
        EXPECT_LE(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), repaired}, &identified), 1);
        EXPECT_TRUE(identified.contains(k.says.toUtf8())) << identified.toStdString();
        ASSERT_TRUE(testsupport::writeFile(repaired, before));
    }
    qputenv("XDG_CACHE_HOME", oldCache);
}

// The copy and its way back on their own: a damaged head and a grown end are undone byte for
// byte, from memory also when no copy can be written to the cache; layouts that cannot be kept
// give no snapshot and say why.
TEST(PropEditFullDisk, TheSnapshotReadsTheLayoutAndPutsTheBytesBack)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    const QString cache = testsupport::makeTempDir(QStringLiteral("snapshot-cache"));
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QString file = toolmedia::copyTo(video);
    const QByteArray original = testsupport::readFile(file);
    // Damage as a failed run leaves it: the head overwritten, the end grown.
    QByteArray damaged = original;
    for (int i = 40; i < 200; ++i)
        damaged[i] = 'x';
    damaged += QByteArray(5000, 'y');

    // A cache folder that cannot be made (a file stands in its place) leaves no copy, and the
    // bytes in memory still put the file back.
    const QString blocked = cache + QStringLiteral("/blocked");
    ASSERT_TRUE(testsupport::writeFile(blocked, "a file"));
    const struct {
        const char *name;
        QString cacheHome;
        bool copied;
    } places[] = {{"cache folder", cache, true}, {"no cache folder", blocked, false}};
    for (const auto &place : places) {
        SCOPED_TRACE(place.name);
        qputenv("XDG_CACHE_HOME", place.cacheHome.toLocal8Bit());
        TMatroskaSnapshot snapshot;
        QString error;
        ASSERT_TRUE(snapshot.Take(file, error)) << error.toStdString();
        EXPECT_EQ(QFileInfo(snapshot.KeptCopy()).isFile(), place.copied);
        EXPECT_EQ(snapshot.CopyError().isEmpty(), place.copied) << snapshot.CopyError().toStdString();
        EXPECT_TRUE(snapshot.Unchanged());
        ASSERT_TRUE(testsupport::writeFile(file, damaged));
        EXPECT_FALSE(snapshot.Unchanged());
        EXPECT_TRUE(snapshot.Restore(error)) << error.toStdString();
        EXPECT_TRUE(testsupport::readFile(file) == original);
        snapshot.Discard();
        EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
    }
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());

    // Layouts that cannot be kept: no Matroska file, a size the reader repairs, and more than
    // the limit besides the clusters (an attachment).
    const QString dir = testsupport::makeTempDir(QStringLiteral("snapshot-layouts"));
    const QString text = dir + QStringLiteral("/a.mkv");
    ASSERT_TRUE(testsupport::writeFile(text, "not matroska"));
    const QString repaired = damagedmkv::ChaptersWithSize(dir, QStringLiteral("repaired.mkv"), damagedmkv::TPlace::AtEnd,
                                                          qint64(1) << 30);
    ASSERT_FALSE(repaired.isEmpty());
    const QString big = dir + QStringLiteral("/big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(TMatroskaSnapshot::MaxKeptBytes + 1));
    }
    const QString attached = dir + QStringLiteral("/attached.mkv");
    ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), attached,
                                                               QStringLiteral("--attach-file"), big, video}),
              1);
    QFile::remove(big);
    const struct {
        const char *name;
        QString file;
        QString why;
        bool noMatroska;
    } layouts[] = {
        {"no Matroska file", text, OwnText(QStringLiteral("the file is no Matroska file")), true},
        {"repaired size", repaired, QStringLiteral("reaches beyond the end of the file"), false},
        {"large attachment", attached, QStringLiteral("64 MiB"), false},
    };
    for (const auto &l : layouts) {
        SCOPED_TRACE(l.name);
        TMatroskaSnapshot snapshot;
        QString error;
        EXPECT_FALSE(snapshot.Take(l.file, error));
        EXPECT_FALSE(snapshot.Taken());
        EXPECT_EQ(snapshot.NoMatroska(), l.noMatroska);
        EXPECT_TRUE(error.contains(l.why)) << error.toStdString();
    }
    EXPECT_TRUE(QDir(TMatroskaSnapshot::CacheFolder()).entryList(QDir::Files).isEmpty());
    qputenv("XDG_CACHE_HOME", oldCache);
}

// Why a file for mkvpropedit could not be written, in the user's language and naming the place
// that is full: the system's words in German (also where a writer hands them bare, as a file's
// error text gives them), the folder of a kept file when its disk is full, the temporary folder
// by what it is, and that the Matroska file is unchanged.
TEST(PropEditFullDisk, TheHandOverFailureSaysWhyInTheUsersLanguage)
{
    ASSERT_TRUE(GermanTextsLoaded());
    const QString work = testsupport::makeTempDir(QStringLiteral("hand-over"));
    const QString mkv = work + QStringLiteral("/movie.mkv");
    ASSERT_TRUE(testsupport::writeFile(mkv, "a Matroska file"));
    const QByteArray many = toolmedia::manyChaptersXml();
    // The system's bare words, as a writer that reports its file's error text hands them.
    const auto bareWords = [&many](const QString &path, QString &error) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(many) != many.size() || !f.flush())
            error = f.errorString();
    };
    const auto checkedWriter = [&many](const QString &path, QString &error) { SaveTextFileBytes(path, many, error); };
    const QString unchanged = QStringLiteral("The file is unchanged.");
    const QString fullFolder = QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free).");
    const QString fullTemp = QStringLiteral("There is not enough free space on the disk that holds the temporary folder (%1 bytes free).");
    // Each case in German and in English: the text, and what it must say (our own texts by their
    // English: the system's words, a full disk with its folder, or the temporary folder).
    struct TCase
    {
        const char *what;
        QString kept; // empty: a temporary file
        std::function<void(const QString &, QString &)> write;
        QString says; // the first sentence, its data and figures left out
    };
    auto run = [&](const TCase &c) {
        for (const char *language : {"ger_def", "eng_def"}) {
            SCOPED_TRACE(language);
            SetLanguage(QString::fromLatin1(language));
            TMTX mtx;
            EXPECT_TRUE(mtx.WriteHandOver(mkv, QStringLiteral("tags.xml"), c.kept, c.write).isEmpty());
            EXPECT_EQ(mtx.ErrorType, metPropEditError);
            const QString says = OwnText(c.says).section(QLatin1Char('%'), 0, 0);
            EXPECT_TRUE(mtx.ErrorText.contains(says)) << mtx.ErrorText.toStdString();
            EXPECT_TRUE(mtx.ErrorText.endsWith(QStringLiteral("\n\n") + OwnText(unchanged))) << mtx.ErrorText.toStdString();
            if (QLatin1String(language) == QLatin1String("ger_def"))
                EXPECT_EQ(englishwords::EnglishWordsIn(mtx.ErrorText, {mkv, c.kept, QFileInfo(c.kept).absolutePath(), work}),
                          QStringList())
                    << mtx.ErrorText.toStdString();
            EXPECT_EQ(testsupport::readFile(mkv), QByteArray("a Matroska file"));
        }
        SetLanguage(QStringLiteral("eng_def"));
    };
    const QString missing = work + QStringLiteral("/no such folder/movie.tags.xml");
    for (const TCase &c : {TCase{"kept file, bare words", missing, bareWords, QStringLiteral("No such file or directory")},
                           TCase{"kept file, the checked writer", missing, checkedWriter, QStringLiteral("Cannot create \"%1\": %2")}}) {
        SCOPED_TRACE(c.what);
        run(c);
    }

    // Full disks of their own, apart from the Matroska file's: a kept file's folder is named,
    // a temporary folder is said to be one, never named.
    const QString disk = work + QStringLiteral("/disk");
    QDir().mkpath(disk);
    QString why;
    if (!testsupport::mountSmallFileSystem(disk, why))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/tmp")));
    ASSERT_TRUE(testsupport::fillFileSystem(disk));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    for (const TCase &c : {TCase{"kept file, bare words", disk + QStringLiteral("/movie.tags.xml"), bareWords, fullFolder},
                           TCase{"kept file, the checked writer", disk + QStringLiteral("/movie.tags.xml"), checkedWriter, fullFolder},
                           TCase{"temporary file", QString(), checkedWriter, fullTemp}}) {
        SCOPED_TRACE(c.what);
        qputenv("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));
        run(c);
        qputenv("TMPDIR", oldTemp);
    }
    testsupport::unmountFileSystem(disk);
}

// A copy that outlived its run (the program was killed while mkvpropedit wrote) is found at a
// later start and puts back only the very file it was taken from: one that reads as kept needs
// nothing, one damaged in place is put back byte for byte, and a file another program put under
// the name, or a name that is gone, is never written.
TEST(PropEditFullDisk, ACopyThatOutlivedItsRunPutsBackOnlyItsOwnFile)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg could not make the test video";
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray others(300000, 'o');
    const struct {
        const char *name;
        std::function<bool(const QString &file, const QByteArray &original)> act;
        bool loads;
        bool unchanged;
    } cases[] = {
        {"left as kept", [](const QString &, const QByteArray &) { return true; }, true, true},
        {"damaged in place",
         [](const QString &file, const QByteArray &original) {
             QByteArray damaged = original;
             damaged.replace(40, 160, QByteArray(160, 'x'));
             return testsupport::writeFile(file, damaged + QByteArray(5000, 'y'));
         },
         true, false},
        {"replaced by another program's file",
         [&others](const QString &file, const QByteArray &) {
             return testsupport::writeFile(file + ".new", others) && std::rename(QFile::encodeName(file + ".new").constData(), QFile::encodeName(file).constData()) == 0;
         },
         false, false},
        {"removed", [](const QString &file, const QByteArray &) { return QFile::remove(file); }, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("XDG_CACHE_HOME", testsupport::makeTempDir(QStringLiteral("kept-cache")).toLocal8Bit());
        const QString file = toolmedia::copyTo(video);
        const QByteArray original = testsupport::readFile(file);
        QString copy;
        {
            TMatroskaSnapshot snapshot;
            QString error;
            ASSERT_TRUE(snapshot.Take(file, error)) << error.toStdString();
            copy = snapshot.KeptCopy();
            // As a killed program leaves it: the copy stays.
            snapshot.Release();
        }
        ASSERT_TRUE(c.act(file, original));
        const QByteArray before = QFileInfo::exists(file) ? testsupport::readFile(file) : QByteArray();
        EXPECT_EQ(TMatroskaSnapshot::KeptCopies(), QStringList{copy});
        TMatroskaSnapshot later;
        QString why;
        ASSERT_EQ(later.LoadCopy(copy, why), c.loads) << why.toStdString();
        if (c.loads) {
            EXPECT_EQ(later.File(), file);
            EXPECT_EQ(later.Unchanged(), c.unchanged);
            QString error;
            EXPECT_TRUE(later.Restore(error)) << error.toStdString();
            EXPECT_TRUE(testsupport::readFile(file) == original);
            later.Discard();
            EXPECT_TRUE(TMatroskaSnapshot::KeptCopies().isEmpty());
        } else {
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(QFileInfo::exists(file), !before.isEmpty());
            EXPECT_TRUE(!QFileInfo::exists(file) || testsupport::readFile(file) == before);
            EXPECT_EQ(TMatroskaSnapshot::KeptCopies(), QStringList{copy});
        }
    }
    qputenv("XDG_CACHE_HOME", oldCache);
}
