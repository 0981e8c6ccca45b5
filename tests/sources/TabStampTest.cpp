// The rules before a save: whether a tab's file changed since the tab read it (plain files by
// size, time and inode; Matroska files by the one element the save replaces), and what a
// Matroska file holds that "save as" would replace. The rules on stamps and trees are tables;
// the readings of real files take files made by mkvmerge and changed by mkvpropedit.
#include "base/TextFiles.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"
#include "sources/TabStamp.h"
#include "sources/MatroskaHeld.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::runTool;

TTabStamp wholeStamp(qint64 size, qint64 time, quint64 inode, quint64 device = 1)
{
    TTabStamp s;
    s.File = QStringLiteral("/v/a.xml");
    s.Identity = TFileIdentity{device, inode, size, time};
    return s;
}

TTabStamp elementStamp(qint64 size, bool found, const QByteArray &hash, bool unreadable = false)
{
    TTabStamp s = wholeStamp(size, size * 7, 1);
    s.File = QStringLiteral("/v/a.mkv");
    s.Part = TStampedPart::MatroskaChapters;
    s.ElementFound = found;
    s.ElementHash = hash;
    s.Unreadable = unreadable;
    return s;
}

TEST(TabStampTest, ChangedSinceReadByRule)
{
    const TTabStamp gone = [] {
        TTabStamp s;
        s.File = QStringLiteral("/v/a.xml");
        return s;
    }();
    const TTabStamp file = wholeStamp(100, 5, 9);
    const TTabStamp mkv = elementStamp(1000, true, "h1");
    const struct
    {
        const char *name;
        TTabStamp read, now;
        bool changed;
    } cases[] = {
        {"nothing was read", TTabStamp(), file, false},
        {"unchanged", file, file, false},
        {"gone since: a save makes it anew", file, gone, false},
        {"appeared since", gone, file, true},
        {"other size", file, wholeStamp(101, 5, 9), true},
        {"other time", file, wholeStamp(100, 6, 9), true},
        {"renamed over (other inode)", file, wholeStamp(100, 5, 10), true},
        {"another file system mounted over its folder", file, wholeStamp(100, 5, 9, 2), true},
        {"element unchanged", mkv, mkv, false},
        {"the other element written: size and time differ", mkv, elementStamp(2000, true, "h1"), false},
        {"element rewritten", mkv, elementStamp(1000, true, "h2"), true},
        {"element removed", mkv, elementStamp(1000, false, {}), true},
        {"element added", elementStamp(1000, false, {}), elementStamp(1000, true, "h1"), true},
        {"no element either time", elementStamp(1000, false, {}), elementStamp(3000, false, {}), false},
        {"can no longer be read", mkv, elementStamp(1000, false, {}, true), true},
        {"could not be read either time", elementStamp(1000, false, {}, true), elementStamp(9, false, {}, true), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ChangedSinceRead(c.read, c.now), c.changed) << c.name;
}

TEST(TabStampTest, PlainFilesOnDisk)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("stamp"));
    const QString file = dir + QStringLiteral("/chapters.xml");
    ASSERT_TRUE(testsupport::writeFile(file, "<Chapters/>"));
    const struct
    {
        const char *name;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"left alone", [] {}, false},
        {"the same bytes written aside and renamed over it",
         [&] {
             ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/new"), "<Chapters/>"));
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::rename(dir + QStringLiteral("/new"), file));
         },
         true},
        {"written in place, longer",
         [&] {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("\n");
         },
         true},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(file)); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::exists(file) || testsupport::writeFile(file, "<Chapters/>"));
        const TTabStamp read = TabStampOfFile(file, TStampedPart::WholeFile);
        ASSERT_TRUE(read.Identity);
        c.change();
        EXPECT_EQ(FileChangedSinceRead(read), c.changed);
    }
    EXPECT_FALSE(FileChangedSinceRead(TabStampOfFile(QString(), TStampedPart::WholeFile)));
}

TEST(TabStampTest, SameFileFollowsLinksAndSpellings)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("same"));
    const QString file = dir + QStringLiteral("/a.xml");
    ASSERT_TRUE(testsupport::writeFile(file, "x"));
    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/b.xml"), "x"));
    ASSERT_TRUE(QFile::link(file, dir + QStringLiteral("/link.xml")));
    EXPECT_TRUE(SameFile(file, file));
    EXPECT_TRUE(SameFile(file, dir + QStringLiteral("/sub/../a.xml")));
    EXPECT_TRUE(SameFile(file, dir + QStringLiteral("/link.xml")));
    EXPECT_FALSE(SameFile(file, dir + QStringLiteral("/b.xml")));
    EXPECT_TRUE(SameFile(dir + QStringLiteral("/gone.xml"), dir + QStringLiteral("/./gone.xml")));
    EXPECT_FALSE(SameFile(file, QString()));
}

// Files on two file systems with one inode number (each new tmpfs numbers its files alike) are
// two files.
TEST(TabStampTest, SameFileTellsFileSystemsApart)
{
    QString why;
    if (!testsupport::canMount(why))
        GTEST_SKIP() << why.toStdString();
    const QString first = testsupport::makeTempDir(QStringLiteral("same-fs1"));
    const QString second = testsupport::makeTempDir(QStringLiteral("same-fs2"));
    ASSERT_TRUE(testsupport::mountSmallFileSystem(first, why)) << why.toStdString();
    const bool mounted = testsupport::mountSmallFileSystem(second, why);
    if (mounted) {
        ASSERT_TRUE(testsupport::writeFile(first + QStringLiteral("/a.xml"), "x"));
        ASSERT_TRUE(testsupport::writeFile(second + QStringLiteral("/a.xml"), "x"));
        const std::optional<TFileIdentity> a = FileIdentityOf(first + QStringLiteral("/a.xml"));
        const std::optional<TFileIdentity> b = FileIdentityOf(second + QStringLiteral("/a.xml"));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->inode, b->inode);
        EXPECT_FALSE(SameFile(first + QStringLiteral("/a.xml"), second + QStringLiteral("/a.xml")));
        EXPECT_TRUE(SameFile(first + QStringLiteral("/a.xml"), first + QStringLiteral("/./a.xml")));
        testsupport::unmountFileSystem(second);
    }
    testsupport::unmountFileSystem(first);
    ASSERT_TRUE(mounted) << why.toStdString();
}

const char *kTwoEditions = R"(<?xml version="1.0"?>
<Chapters>
  <EditionEntry>
    <ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>A</ChapterString></ChapterDisplay>
      <ChapterAtom><ChapterTimeStart>00:00:00.100000000</ChapterTimeStart><ChapterDisplay><ChapterString>A1</ChapterString></ChapterDisplay></ChapterAtom>
    </ChapterAtom>
    <ChapterAtom><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart><ChapterDisplay><ChapterString>B</ChapterString></ChapterDisplay></ChapterAtom>
  </EditionEntry>
  <EditionEntry>
    <ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>C</ChapterString></ChapterDisplay></ChapterAtom>
    <ChapterAtom><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart><ChapterDisplay><ChapterString>D</ChapterString></ChapterDisplay></ChapterAtom>
  </EditionEntry>
</Chapters>
)";

const char *kGlobalTags = R"(<?xml version="1.0"?>
<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>
  <Simple><Name>ENCODER</Name><String>someone</String><Simple><Name>NOTE</Name><String>n</String></Simple></Simple>
  <Simple><Name>ARTIST</Name><String>x</String></Simple>
</Tag></Tags>
)";

// A file made by mkvmerge from the one-second video: with the chapters and global tags given,
// and mkvmerge's own track statistics tags unless bare.
QString makeMkv(const QString &name, const char *chapters, const char *tags, bool bare = false)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty())
        return {};
    const QString dir = testsupport::makeTempDir(QStringLiteral("held"));
    const QString out = dir + QLatin1Char('/') + name;
    QStringList args{QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("--no-chapters"),
                     QStringLiteral("--no-global-tags"), QStringLiteral("--no-track-tags")};
    if (bare)
        args << QStringLiteral("--disable-track-statistics-tags");
    if (chapters) {
        testsupport::writeFile(dir + QStringLiteral("/c.xml"), chapters);
        args << QStringLiteral("--chapters") << dir + QStringLiteral("/c.xml");
    }
    if (tags) {
        testsupport::writeFile(dir + QStringLiteral("/t.xml"), tags);
        args << QStringLiteral("--global-tags") << dir + QStringLiteral("/t.xml");
    }
    args << video;
    return runTool(QStringLiteral("mkvmerge"), args) < 2 ? out : QString();
}

// The chapters editor's save and the tags editor's save into the same file never take each
// other for a change: each knows only its own element.
TEST(TabStampTest, MatroskaElementsThroughMkvpropedit)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString mkv = makeMkv(QStringLiteral("both.mkv"), kTwoEditions, kGlobalTags);
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString dir = QFileInfo(mkv).absolutePath();
    const QString tags = dir + QStringLiteral("/other-tags.xml");
    testsupport::writeFile(tags, R"(<?xml version="1.0"?><Tags><Tag><Simple><Name>TITLE</Name><String>new</String></Simple></Tag></Tags>)");

    const TTabStamp chapters = TabStampOfFile(mkv, TStampedPart::MatroskaChapters);
    const TTabStamp tagsRead = TabStampOfFile(mkv, TStampedPart::MatroskaTags);
    ASSERT_TRUE(chapters.ElementFound);
    ASSERT_TRUE(tagsRead.ElementFound);
    EXPECT_FALSE(chapters.Unreadable);
    ASSERT_EQ(runTool(QStringLiteral("mkvpropedit"), {QStringLiteral("-q"), mkv, QStringLiteral("--tags"), QStringLiteral("all:") + tags}), 0);
    EXPECT_FALSE(FileChangedSinceRead(chapters)) << "the tags' save is no change of the chapters";
    EXPECT_TRUE(FileChangedSinceRead(tagsRead));
    ASSERT_EQ(runTool(QStringLiteral("mkvpropedit"), {QStringLiteral("-q"), mkv, QStringLiteral("--chapters"), dir + QStringLiteral("/c.xml")}), 0);
    EXPECT_TRUE(FileChangedSinceRead(chapters));
    EXPECT_FALSE(FileChangedSinceRead(TabStampOfFile(mkv, TStampedPart::MatroskaChapters)));

    // A file without chapters whose first chapters came from elsewhere.
    const QString bare = makeMkv(QStringLiteral("bare.mkv"), nullptr, nullptr, true);
    ASSERT_FALSE(bare.isEmpty());
    const TTabStamp none = TabStampOfFile(bare, TStampedPart::MatroskaChapters);
    EXPECT_FALSE(none.ElementFound);
    EXPECT_FALSE(none.Unreadable);
    ASSERT_EQ(runTool(QStringLiteral("mkvpropedit"), {QStringLiteral("-q"), bare, QStringLiteral("--chapters"), dir + QStringLiteral("/c.xml")}), 0);
    EXPECT_TRUE(FileChangedSinceRead(none));
}

// A change of one byte of the element, the file's size kept, is a change: its first, one between,
// its last.
TEST(TabStampTest, EveryByteOfTheElementCounts)
{
    const QString mkv = makeMkv(QStringLiteral("bytes.mkv"), kTwoEditions, kGlobalTags);
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    for (const TStampedPart part : {TStampedPart::MatroskaChapters, TStampedPart::MatroskaTags}) {
        const bool chapters = part == TStampedPart::MatroskaChapters;
        TMatroska_Parser reader(mkv, {chapters ? mptChaps : mptTags});
        const TEbmlElement element = chapters ? reader.ChaptersElement : reader.TagsElement;
        ASSERT_TRUE(chapters ? reader.ChaptersFound : reader.TagsFound);
        const QByteArray pristine = testsupport::readFile(mkv);
        const struct
        {
            const char *name;
            qint64 at;
            bool changed;
        } cases[] = {
            {"its first byte", element.Position, true},
            {"a byte between", (element.Position + element.EndPosition) / 2, true},
            {"its last byte", element.EndPosition, true},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(chapters ? "chapters, " : "tags, ") + c.name);
            const TTabStamp read = TabStampOfFile(mkv, part);
            QByteArray bytes = pristine;
            bytes[c.at] = char(bytes[c.at] ^ 0x01);
            ASSERT_TRUE(testsupport::writeFile(mkv, bytes));
            EXPECT_EQ(FileChangedSinceRead(read), c.changed);
            ASSERT_TRUE(testsupport::writeFile(mkv, pristine));
        }
    }
}

// What a save would replace, counted on trees: nested chapters and SimpleTags count, the
// statistics tags a save keeps do not.
TEST(TabStampTest, HeldByRule)
{
    TMkChapters empty;
    TMkChapters chapters;
    {
        TEditionEntry *e = chapters.Editions.Append(std::make_unique<TEditionEntry>());
        TChapterAtom *a = e->Atoms.Append(std::make_unique<TChapterAtom>());
        a->Atoms.Append(std::make_unique<TChapterAtom>());
        a->Atoms.At(0)->Atoms.Append(std::make_unique<TChapterAtom>());
        chapters.Editions.Append(std::make_unique<TEditionEntry>()); // an edition without chapters
    }
    TMkTags tags;
    {
        TTagsClass *set = tags.AppendTags();
        TTagClass *global = set->AppendTag();
        global->AppendSimpleTag()->Name = QStringLiteral("ENCODER");
        global->GetSimpleTag(1)->AppendChild()->Name = QStringLiteral("NOTE");
        TTagClass *stats = set->AppendTag();
        stats->GetTargets()->AppendTarget(utTrack, QStringLiteral("12345"));
        stats->AppendSimpleTag()->Name = QStringLiteral("BPS");
        stats->AppendSimpleTag()->Name = QStringLiteral("_STATISTICS_TAGS");
        TTagClass *track = set->AppendTag(); // a track's own tag, not statistics
        track->GetTargets()->AppendTarget(utTrack, QStringLiteral("12345"));
        track->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    }
    TMkTags onlyStats;
    {
        TTagClass *stats = onlyStats.AppendTags()->AppendTag();
        stats->GetTargets()->AppendTarget(utTrack, QStringLiteral("1"));
        stats->AppendSimpleTag()->Name = QStringLiteral("_STATISTICS_TAGS");
    }
    const struct
    {
        const char *name;
        TMatroskaHeld held;
        int editions, chapters, tagCount, simpleTags;
        bool holds;
    } cases[] = {
        {"no chapters", HeldChapters(empty), 0, 0, 0, 0, false},
        {"nested chapters and an empty edition", HeldChapters(chapters), 2, 3, 0, 0, true},
        {"every tag", HeldTags(tags, false), 0, 0, 3, 5, true},
        {"the statistics kept", HeldTags(tags, true), 0, 0, 2, 3, true},
        {"only statistics, kept", HeldTags(onlyStats, true), 0, 0, 0, 0, false},
        {"only statistics, replaced", HeldTags(onlyStats, false), 0, 0, 1, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.held.Editions, c.editions);
        EXPECT_EQ(c.held.Chapters, c.chapters);
        EXPECT_EQ(c.held.Tags, c.tagCount);
        EXPECT_EQ(c.held.SimpleTags, c.simpleTags);
        EXPECT_EQ(c.held.Holds(), c.holds);
    }
    TMatroskaHeld unreadable;
    unreadable.Unreadable = QStringLiteral("why");
    EXPECT_TRUE(unreadable.Holds());
    EXPECT_EQ(HeldText(unreadable, true), QStringLiteral("why"));
    EXPECT_EQ(HeldText(HeldChapters(chapters), false), QStringLiteral("Editions: 2, chapters: 3"));
    EXPECT_EQ(HeldText(HeldTags(tags, true), true), QStringLiteral("Tag elements: 2, SimpleTag elements: 3"));
}

// The same read from files mkvmerge made: the counts are those of what mkvextract would give.
TEST(TabStampTest, HeldInMatroskaFiles)
{
    const QString both = makeMkv(QStringLiteral("both.mkv"), kTwoEditions, kGlobalTags);
    if (both.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString statsOnly = makeMkv(QStringLiteral("stats.mkv"), nullptr, nullptr);
    const QString bare = makeMkv(QStringLiteral("bare.mkv"), nullptr, nullptr, true);
    const QString notMatroska = testsupport::makeTempDir(QStringLiteral("held")) + QStringLiteral("/text.mkv");
    testsupport::writeFile(notMatroska, "no Matroska file");

    const TMatroskaHeld chapters = ReadHeldChapters(both);
    EXPECT_EQ(chapters.Editions, 2);
    EXPECT_EQ(chapters.Chapters, 5);
    EXPECT_TRUE(chapters.Unreadable.isEmpty());
    // mkvmerge adds statistics tags for both tracks.
    const TMatroskaHeld kept = ReadHeldTags(both, true);
    EXPECT_EQ(kept.Tags, 1);
    EXPECT_EQ(kept.SimpleTags, 3);
    EXPECT_EQ(ReadHeldTags(both, false).Tags, 3);
    EXPECT_FALSE(ReadHeldTags(statsOnly, true).Holds());
    EXPECT_TRUE(ReadHeldTags(statsOnly, false).Holds());
    for (const QString &file : {statsOnly, bare, notMatroska}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(ReadHeldChapters(file).Holds());
    }
    EXPECT_FALSE(ReadHeldTags(bare, false).Holds());
    EXPECT_FALSE(ReadHeldTags(notMatroska, false).Holds());
}

} // namespace
