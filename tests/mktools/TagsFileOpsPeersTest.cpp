// Writing tags into Matroska files with the real mkvmerge, mkvpropedit and mkvextract, and the
// save-all pass over tabs.
#include "common/DamagedMatroska.h"
#include "common/TagsXmlRoutes.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "base/Texts.h"
#include "mktools/TagsEditorSettings.h"
#include "mktools/TagsFileOps.h"
#include "model/MatroskaTagsXml.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

using namespace testsupport;

namespace {

const char *kGlobalTags = R"(<?xml version="1.0"?>
<Tags>
  <Tag>
    <Targets><TargetTypeValue>50</TargetTypeValue><TargetType>MOVIE</TargetType></Targets>
    <Simple><Name>TITLE</Name><String>Film</String><TagLanguage>eng</TagLanguage>
      <Simple><Name>SUBTITLE</Name><String>Part one</String></Simple>
    </Simple>
    <Simple><Name>ICRA</Name><Binary>0a0b0c</Binary></Simple>
  </Tag>
</Tags>
)";

const char *kTrackTags = R"(<?xml version="1.0"?>
<Tags>
  <Tag>
    <Targets><TargetTypeValue>30</TargetTypeValue></Targets>
    <Simple><Name>COMMENT</Name><String>video track</String></Simple>
  </Tag>
</Tags>
)";

// An mkvmerge-made file with global, track and statistics tags.
QString taggedMkv()
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        return {};
    const QString dir = makeTempDir(QStringLiteral("tagsmkv"));
    writeFile(dir + "/global.xml", kGlobalTags);
    writeFile(dir + "/track.xml", kTrackTags);
    const QString out = dir + "/movie.mkv";
    if (runTool(QStringLiteral("mkvmerge"), {"-q", "-o", out, "--global-tags", dir + "/global.xml", "--tags",
                                            "0:" + dir + "/track.xml", video}) > 1)
        return {};
    return out;
}

std::unique_ptr<TMkTags> tagsOf(const QString &mkv)
{
    auto tags = std::make_unique<TMkTags>();
    TMatroska_Parser reader(mkv, {mptTags});
    EXPECT_TRUE(reader.TagsFound);
    EXPECT_TRUE(reader.GetTags(*tags, false)) << reader.ErrorText.toStdString();
    return tags;
}

// mkvextract's view of the file's tags, as text.
QString extracted(const QString &mkv)
{
    const QString xml = QFileInfo(mkv).absolutePath() + "/extracted.xml";
    QFile::remove(xml);
    EXPECT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, "tags", xml}), 0);
    TMkTags tags;
    QString error;
    LoadTagsXml(&tags, error, xml, false);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QString text;
    tags.DumpAsText(text);
    return text;
}

int statisticsTagCount(const TMkTags &tags)
{
    int n = 0;
    for (int s = 0; s < tags.Count(); ++s)
        for (int t = 0; t < tags.GetTags(s)->Count(); ++t) {
            TTagClass *tag = tags.GetTags(s)->GetTag(t);
            if (tag->SimpleTagCount() > 0 && tag->GetSimpleTag(tag->Count() - 1)->Name == "_STATISTICS_TAGS")
                ++n;
        }
    return n;
}

class TagsFileOpsPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        TagsSettings = TTagsEditorSettings();
    }
    void TearDown() override { TagsSettings = TTagsEditorSettings(); }
};

} // namespace

TEST(TagsFileOps, KeptXmlPathsAndExtensions)
{
    TagsSettings = TTagsEditorSettings();
    EXPECT_EQ(KeptTagsXmlPath("/v/movie.mkv", ""), "/v/movie.mkv.tags.xml");
    EXPECT_EQ(KeptTagsXmlPath("/v/movie.mkv", "mytags"), "/v/mytags.xml");
    EXPECT_EQ(LowerExtension("/a.b/Movie.MKV"), ".mkv");
    EXPECT_EQ(LowerExtension("/a.b/noext"), "");
    EXPECT_TRUE(IsMatroskaTagsTarget("x.webmv"));
    EXPECT_FALSE(IsMatroskaTagsTarget("x.mp4"));
}

TEST_F(TagsFileOpsPeers, EditedTagsOfAnMkvGoBackExactlyWithStatistics)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = taggedMkv();
    ASSERT_FALSE(mkv.isEmpty());
    std::unique_ptr<TMkTags> tags = tagsOf(mkv);
    ASSERT_GE(statisticsTagCount(*tags), 1);
    // Global tag with a nested simple tag and a binary value came in.
    QString dump;
    tags->DumpAsText(dump);
    ASSERT_TRUE(dump.contains("SUBTITLE")) << dump.toStdString();
    ASSERT_TRUE(dump.contains("ICRA")) << dump.toStdString();

    // Edit: a new value, a new nested simple tag, one simple tag less.
    TTagClass *global = nullptr;
    for (int s = 0; s < tags->Count() && !global; ++s)
        for (int t = 0; t < tags->GetTags(s)->Count(); ++t)
            if (tags->GetTags(s)->GetTag(t)->GetTargets()->TargetType == "MOVIE")
                global = tags->GetTags(s)->GetTag(t);
    ASSERT_NE(global, nullptr);
    global->GetSimpleTag(1)->Value = QStringLiteral("Film – edited ✓");
    TSimpleTagClass *nested = global->GetSimpleTag(1)->AppendChild();
    nested->Name = QStringLiteral("URL");
    nested->Value = QStringLiteral("https://example.org");
    global->DeleteSimpleTag(2);

    // "Save" of a tab loaded from the file: its tags (statistics included) go back as they are.
    const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(tags.get(), mkv, false, false, {});
    ASSERT_EQ(r.Outcome, TTagsIntoMatroska::Written) << r.ErrorText.toStdString();
    EXPECT_FALSE(QFileInfo::exists(r.XmlPath)); // the hand-over file is gone
    EXPECT_FALSE(QFileInfo::exists(mkv + ".tags.xml"));
    QString expected;
    tags->DumpAsText(expected);
    // The file always carries a language: an empty one reads back as "und".
    expected.replace("LanguageIETF=,", "LanguageIETF=und,");
    EXPECT_EQ(extracted(mkv), expected);
}

TEST_F(TagsFileOpsPeers, XmlTagsSavedIntoAnMkvKeepItsStatistics)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = taggedMkv();
    ASSERT_FALSE(mkv.isEmpty());
    std::unique_ptr<TMkTags> before = tagsOf(mkv);
    const int stats = statisticsTagCount(*before);
    ASSERT_GE(stats, 1);

    TMkTags tags;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&tags, QString::fromUtf8(kGlobalTags), error)) << error.toStdString();
    tags.GetTags(0)->GetTag(0)->GetSimpleTag(1)->Value = QStringLiteral("New title");

    // Kept beside the file (right mouse button): the kept XML holds only the user's tags.
    const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(&tags, mkv, true, true, {});
    ASSERT_EQ(r.Outcome, TTagsIntoMatroska::Written) << r.ErrorText.toStdString();
    ASSERT_EQ(r.KeptXmlPath, mkv + ".tags.xml");
    TMkTags kept;
    LoadTagsXml(&kept, error, r.KeptXmlPath, false);
    EXPECT_EQ(statisticsTagCount(kept), 0);

    std::unique_ptr<TMkTags> after = tagsOf(mkv);
    EXPECT_EQ(statisticsTagCount(*after), stats);
    QString dump;
    after->DumpAsText(dump);
    EXPECT_TRUE(dump.contains("New title"));
    EXPECT_FALSE(dump.contains("video track")); // the old track tag was replaced

    // Without statistics they are gone.
    const TTagsIntoMatroska plain = SaveTagsIntoMatroskaFile(&tags, mkv, false, false, {});
    ASSERT_EQ(plain.Outcome, TTagsIntoMatroska::Written);
    EXPECT_EQ(statisticsTagCount(*tagsOf(mkv)), 0);
}

// A tab read from an MKV, saved as XML and then "saved as" into an MKV (which asks for the
// file's statistics): each track's Tag is written once, not once from the tab and once more
// from the file.
TEST_F(TagsFileOpsPeers, TagsOfAnMkvSavedAsXmlAndBackHoldEachTrackTagOnce)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = taggedMkv();
    ASSERT_FALSE(mkv.isEmpty());
    std::unique_ptr<TMkTags> read = tagsOf(mkv);
    const int stats = statisticsTagCount(*read);
    ASSERT_GE(stats, 1);
    const QString xml = QFileInfo(mkv).absolutePath() + "/saved.xml";
    QString error;
    SaveTagsXml(read.get(), error, xml);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    TMkTags tab;
    LoadTagsXml(&tab, error, xml, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QString expected;
    tab.DumpAsText(expected);
    expected.replace("LanguageIETF=,", "LanguageIETF=und,");

    const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(&tab, mkv, false, true, {});
    ASSERT_EQ(r.Outcome, TTagsIntoMatroska::Written) << r.ErrorText.toStdString();
    EXPECT_EQ(statisticsTagCount(*tagsOf(mkv)), stats);
    // Binary values read back in lower case hex.
    EXPECT_EQ(extracted(mkv).toLower(), expected.toLower());
}

// A failed write leaves the file as it was and says so; the temporary hand-over XML goes with
// its folder and is named nowhere.
TEST_F(TagsFileOpsPeers, FailingPropeditKeepsTheFileAndSaysSo)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString dir = makeTempDir(QStringLiteral("badmkv"));
    const QString fake = dir + "/broken.mkv";
    const QByteArray junk("this is no Matroska file at all");
    writeFile(fake, junk);
    TMkTags tags;
    tags.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(&tags, fake, false, true, {});
    EXPECT_EQ(r.Outcome, TTagsIntoMatroska::ToolError);
    EXPECT_TRUE(r.ErrorText.endsWith(OwnText(QStringLiteral("The file is unchanged.")))) << r.ErrorText.toStdString();
    EXPECT_FALSE(r.ErrorText.contains(QStringLiteral("tags.xml"))) << r.ErrorText.toStdString();
    EXPECT_TRUE(r.XmlPath.isEmpty()) << r.XmlPath.toStdString();
    EXPECT_EQ(readFile(fake), junk);

    const TTagsIntoMatroska missing = SaveTagsIntoMatroskaFile(&tags, dir + "/none.mkv", false, false, {});
    EXPECT_EQ(missing.Outcome, TTagsIntoMatroska::FileMissing);
    EXPECT_EQ(missing.ErrorText, LangDialogText(11));
}

// The tags road on a full disk that also holds the user's cache folder (one partition): the file
// is put back byte for byte and the message names the full disk. A file of which nothing can be
// kept is written only when the question allows it.
TEST_F(TagsFileOpsPeers, AFullDiskOrAFileThatCannotBeKeptLeavesTheTagsAsTheyWere)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString mkv = taggedMkv();
    ASSERT_FALSE(mkv.isEmpty());
    const QByteArray original = readFile(mkv);
    const QString oldTags = extracted(mkv);
    TMkTags many;
    TTagClass *tag = many.AppendTags()->AppendTag();
    for (int i = 0; i < 3000; ++i) {
        TSimpleTagClass *simple = tag->AppendSimpleTag();
        simple->Name = QStringLiteral("COMMENT");
        simple->Value = QStringLiteral("A tag with a long text, number %1").arg(i);
    }

    const QString disk = makeTempDir(QStringLiteral("tags-full")) + QStringLiteral("/disk");
    QDir().mkpath(disk);
    QString why;
    if (!mountSmallFileSystem(disk, why, original.size() + 64 * 1024))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/home/.cache")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk + QStringLiteral("/home/.cache")));
    const QString file = disk + QStringLiteral("/movie.mkv");
    ASSERT_TRUE(writeFile(file, original));
    ASSERT_TRUE(fillFileSystem(disk));
    int asked = 0;
    const TTagsIntoMatroska full = SaveTagsIntoMatroskaFile(&many, file, false, false, [&](const QString &, const QString &) {
        ++asked;
        return true;
    });
    qputenv("XDG_CACHE_HOME", oldCache);
    EXPECT_EQ(asked, 0); // the file could be kept: no question
    EXPECT_EQ(full.Outcome, TTagsIntoMatroska::ToolError);
    EXPECT_TRUE(full.ErrorText.contains(OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                            .arg(file)
                                            .section(QLatin1Char('('), 0, 0)))
        << full.ErrorText.toStdString();
    EXPECT_TRUE(full.ErrorText.endsWith(OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."))))
        << full.ErrorText.toStdString();
    EXPECT_TRUE(readFile(file) == original);
    QFile::remove(disk + QStringLiteral("/filler")); // room for mkvextract's output beside the file
    EXPECT_EQ(extracted(file), oldTags);

    // The temporary folder on the full disk as well: the XML for mkvpropedit cannot be written.
    // The message says the same as above and names no temporary file.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/tmp")));
    qputenv("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));
    ASSERT_TRUE(fillFileSystem(disk));
    const TTagsIntoMatroska noTemp = SaveTagsIntoMatroskaFile(&many, file, false, false, [&](const QString &, const QString &) {
        ++asked;
        return true;
    });
    qputenv("TMPDIR", oldTemp);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(noTemp.Outcome, TTagsIntoMatroska::XmlError);
    EXPECT_TRUE(noTemp.ErrorText.startsWith(OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                                .arg(file)
                                                .section(QLatin1Char('('), 0, 0)))
        << noTemp.ErrorText.toStdString();
    EXPECT_TRUE(noTemp.ErrorText.endsWith(OwnText(QStringLiteral("The file is unchanged.")))) << noTemp.ErrorText.toStdString();
    EXPECT_FALSE(noTemp.ErrorText.contains(QStringLiteral("tags.xml")) || noTemp.ErrorText.contains(disk + QStringLiteral("/tmp")))
        << noTemp.ErrorText.toStdString();
    EXPECT_TRUE(readFile(file) == original);
    QFile::remove(disk + QStringLiteral("/filler"));
    EXPECT_EQ(extracted(file), oldTags);
    unmountFileSystem(disk);

    // Chapters whose size reaches beyond the end of the file: nothing can be kept.
    const QString repaired = damagedmkv::ChaptersWithSize(makeTempDir(QStringLiteral("tags-repaired")), QStringLiteral("movie.mkv"),
                                                          damagedmkv::TPlace::AtEnd, qint64(1) << 30);
    ASSERT_FALSE(repaired.isEmpty());
    const QByteArray grown = readFile(repaired);
    QStringList questions;
    const TTagsIntoMatroska declined = SaveTagsIntoMatroskaFile(&many, repaired, false, false, [&](const QString &f, const QString &w) {
        questions << f + QStringLiteral(": ") + w;
        return false;
    });
    EXPECT_EQ(declined.Outcome, TTagsIntoMatroska::Declined);
    EXPECT_EQ(declined.ErrorText, OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined.")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("reaches beyond the end of the file"))) << questions[0].toStdString();
    EXPECT_EQ(readFile(repaired), grown);

    // Save all passes the same question on and reports the file as not saved.
    TTagsSaveAllItem item{&many, repaired, true};
    const TTagsSaveAllResult all = SaveAllTagsTabs({item}, false, [](const QString &, const QString &) { return false; });
    EXPECT_EQ(all.Written, 0);
    EXPECT_TRUE(all.Errors.contains(declined.ErrorText)) << all.Errors.toStdString();
    EXPECT_EQ(readFile(repaired), grown);
}

// The temporary folder on a disk whose inodes are all taken, with its bytes free: the XML for
// mkvpropedit cannot be made, and the message says that disk has no room for another file, not
// the bare "No space left on device"; the file is untouched.
TEST_F(TagsFileOpsPeers, ATemporaryFolderOutOfInodesIsNamedAsAFullDisk)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("ffmpeg");
    const QString mkv = taggedMkv();
    ASSERT_FALSE(mkv.isEmpty());
    const QByteArray original = readFile(mkv);
    TMkTags tags;
    tags.AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");

    const QString disk = makeTempDir(QStringLiteral("tags-inodes")) + QStringLiteral("/disk");
    QDir().mkpath(disk);
    QString why;
    if (!mountSmallFileSystem(disk, why, 8 * 1024 * 1024, 64))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/tmp")));
    ASSERT_TRUE(takeEveryInode(disk));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk + QStringLiteral("/tmp")));
    const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(&tags, mkv, false, false, {});
    qputenv("TMPDIR", oldTemp);
    unmountFileSystem(disk);
    EXPECT_EQ(r.Outcome, TTagsIntoMatroska::XmlError);
    EXPECT_EQ(r.ErrorText, OwnText(QStringLiteral("There is no room for another file on the disk that holds the temporary folder: "
                                                  "all its inodes are in use."))
                               + QStringLiteral("\n\n") + OwnText(QStringLiteral("The file is unchanged.")));
    EXPECT_TRUE(readFile(mkv) == original);
}

TEST_F(TagsFileOpsPeers, SaveAllReportsEveryTabNotWritten)
{
    const QString dir = makeTempDir(QStringLiteral("saveall"));
    TMkTags a, b, c, empty, emptySet;
    for (TMkTags *t : {&a, &b, &c})
        t->AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
    emptySet.AppendTags(); // its tags deleted one by one
    const QString good = dir + "/good.xml";
    // A name that cannot be written (a folder holds it; permissions do not stop root).
    const QString locked = dir + "/locked.xml";
    QDir().mkpath(locked);
    const QString webmv = dir + "/clip.webmv";
    const TTagsSaveAllResult r = SaveAllTagsTabs({{&a, good, true},
                                                  {&b, locked, true},
                                                  {&c, webmv, true},
                                                  {&empty, dir + "/empty.xml", true},
                                                  {&empty, dir + "/emptied.xml", true, true},
                                                  {&emptySet, dir + "/rows.xml", true, true},
                                                  {&a, dir + "/unbound.xml", false}},
                                                 false, {});
    EXPECT_EQ(r.Written, 1);
    EXPECT_TRUE(QFileInfo::exists(good));
    EXPECT_TRUE(r.Errors.contains(locked + "\n")) << r.Errors.toStdString();
    EXPECT_TRUE(r.Errors.contains(webmv + "\n")) << r.Errors.toStdString();
    // A new empty tab is no loss; one the user emptied is said.
    EXPECT_FALSE(r.Errors.contains("empty.xml"));
    EXPECT_TRUE(r.Errors.contains(dir + "/emptied.xml\n" + NoTagsToSaveText())) << r.Errors.toStdString();
    EXPECT_TRUE(r.Errors.contains(dir + "/rows.xml\n" + NoTagsToSaveText())) << r.Errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/emptied.xml"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/rows.xml"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/unbound.xml"));
    EXPECT_TRUE(QFileInfo(locked).isDir());
}

// A write into a Matroska file that never ran: refused by the runner (a run took the file while
// the pass's question showed), or stopped before it began. The tab is not counted as written and
// the report names it; after a stop, the changed tab the pass skips is named too and not written.
TEST_F(TagsFileOpsPeers, SaveAllCountsAWriteThatNeverRanAsNotWritten)
{
    const struct
    {
        const char *name;
        bool stopped;
    } cases[] = {{"refused", false}, {"stopped", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = makeTempDir(QStringLiteral("saveall-notrun"));
        TMkTags a, b;
        for (TMkTags *t : {&a, &b})
            t->AppendTags()->AppendTag()->AppendSimpleTag()->Name = QStringLiteral("TITLE");
        const QString mkv = dir + "/film.mkv";
        ASSERT_TRUE(writeFile(mkv, "matroska"));
        const QString xml = dir + "/other.xml";
        int runs = 0;
        std::optional<TTagsSaveAllResult> result;
        SaveAllTagsTabsThen({{&a, mkv, true, true, {}}, {&b, xml, true, true, {}}}, false, {},
                            [](int) { return std::optional<TSaveOver>(TSaveOver()); },
                            [&runs, &c](const QString &, const std::shared_ptr<TMTX> &, std::function<void()>,
                                        std::function<void(bool stopped)> then) {
                                ++runs;
                                then(c.stopped); // the write itself is not run
                            },
                            [&result](const TTagsSaveAllResult &r) { result = r; });
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(result->Written, c.stopped ? 0 : 1);
        EXPECT_EQ(result->WrittenItems, c.stopped ? QList<int>{} : QList<int>{1});
        EXPECT_TRUE(result->Errors.startsWith(mkv + "\n")) << result->Errors.toStdString();
        EXPECT_EQ(result->Errors.contains(xml + "\n" + OwnText(QStringLiteral("Stopped before this tab was saved; its file is as it was."))),
                  c.stopped)
            << result->Errors.toStdString();
        EXPECT_EQ(QFileInfo::exists(xml), !c.stopped);
        EXPECT_TRUE(readFile(mkv) == "matroska");
    }
}

namespace {

// The language elements of the simple tag named B in a tags XML, in the order written:
// "TagLanguage=ger", "TagLanguageIETF=de".
QStringList LanguagesOfB(const QByteArray &xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return {QStringLiteral("not well-formed")};
    QStringList out;
    const QDomNodeList simples = document.elementsByTagName(QStringLiteral("Simple"));
    for (int i = 0; i < simples.size(); ++i) {
        const QDomElement simple = simples.at(i).toElement();
        if (simple.firstChildElement(QStringLiteral("Name")).text() != QLatin1String("B"))
            continue;
        for (QDomElement c = simple.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (c.tagName().startsWith(QLatin1String("TagLanguage")))
                out << c.tagName() + "=" + c.text();
    }
    return out;
}

QString SavedText(TMkTags &tags)
{
    QString text;
    EXPECT_TRUE(SaveTagsXmlText(&tags, text));
    return text;
}

} // namespace

// The language elements of a simple tag, nested or of the tag itself, as mkvmerge keeps them.
// Each form is muxed by mkvmerge (the oracle: refused, or what mkvextract gives back of it) and
// read on every route: the tags XML as a file, as text and as a document, the MKV by the built-in
// reader and through mkvextract. Every route gives mkvmerge's answer and one tree, which a save
// without an edit writes as mkvmerge kept it, into an XML and into the MKV through mkvpropedit:
// mkvmerge keeps the languages of a nested simple tag as written (the legacy code too) and makes
// those of a tag's own simple tag anew of the IETF tag. An edit of the language replaces both
// elements, also where the same language is chosen again.
TEST_F(TagsFileOpsPeers, LanguagesOfSimpleTagsAsMkvmergeKeepsThemOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("mkvpropedit");
    const QString dir = makeTempDir(QStringLiteral("tagslanguages"));
    ASSERT_TRUE(writeFile(dir + "/sub.srt", "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const QString legacy = QStringLiteral("TagLanguage="), ietf = QStringLiteral("TagLanguageIETF=");
    const QStringList refused{QStringLiteral("refused")};
    const struct
    {
        bool nested;        // B beneath the tag's simple tag A, else beside it
        const char *form;   // B's language elements as written
        QStringList kept;   // what mkvextract gives back of them; refused: mkvmerge refuses the file
        QStringList saved;  // as an open and save without an edit writes them
        QStringList again;  // as written once the language B holds is chosen again
    } cases[] = {
        {false, "<TagLanguage></TagLanguage>", refused, {}, {}},
        {false, "<TagLanguage>ger</TagLanguage><TagLanguageIETF></TagLanguageIETF>", refused, {}, {}},
        {false, "<TagLanguageIETF></TagLanguageIETF>", refused, {}, {}},
        {false, "<TagLanguage>ger</TagLanguage><TagLanguageIETF>de</TagLanguageIETF>", {legacy + "ger", ietf + "de"},
         {legacy + "ger", ietf + "de"}, {legacy + "ger", ietf + "de"}},
        {false, "<TagLanguage>fre</TagLanguage><TagLanguageIETF>de</TagLanguageIETF>", {legacy + "ger", ietf + "de"},
         {legacy + "ger", ietf + "de"}, {legacy + "ger", ietf + "de"}},
        {false, "<TagLanguage>ger</TagLanguage>", {legacy + "ger", ietf + "de"}, {legacy + "ger", ietf + "de"},
         {legacy + "ger", ietf + "de"}},
        // mkvmerge leaves out the legacy "und", Matroska's default.
        {false, "", {ietf + "und"}, {legacy + "und", ietf + "und"}, {legacy + "und", ietf + "und"}},
        {true, "<TagLanguage></TagLanguage>", {legacy}, {legacy}, {}},
        {true, "<TagLanguage>ger</TagLanguage><TagLanguageIETF></TagLanguageIETF>", {legacy + "ger", ietf},
         {legacy + "ger", ietf}, {}},
        {true, "<TagLanguage>ger</TagLanguage><TagLanguageIETF>de</TagLanguageIETF>", {legacy + "ger", ietf + "de"},
         {legacy + "ger", ietf + "de"}, {legacy + "ger", ietf + "de"}},
        {true, "<TagLanguage>fre</TagLanguage><TagLanguageIETF>de</TagLanguageIETF>", {legacy + "fre", ietf + "de"},
         {legacy + "fre", ietf + "de"}, {legacy + "ger", ietf + "de"}},
        {true, "<TagLanguage>ger</TagLanguage>", {legacy + "ger"}, {legacy + "ger"}, {legacy + "ger", ietf + "de"}},
        {true, "<TagLanguageIETF></TagLanguageIETF>", {ietf}, {ietf}, {}},
        {true, "<TagLanguage></TagLanguage><TagLanguageIETF></TagLanguageIETF>", {legacy, ietf}, {legacy, ietf}, {}},
        {true, "<TagLanguage></TagLanguage><TagLanguageIETF>fr</TagLanguageIETF>", {legacy, ietf + "fr"},
         {legacy, ietf + "fr"}, {legacy + "fre", ietf + "fr"}},
        // A code mkvmerge reads in no other place is kept as it stands; chosen again, it is a tag
        // without a legacy code.
        {true, "<TagLanguage>xyz</TagLanguage>", {legacy + "xyz"}, {legacy + "xyz"}, {legacy, ietf + "xyz"}},
        {true, "", {}, {}, {legacy + "und", ietf + "und"}},
    };
    for (const auto &c : cases) {
        const QByteArray b = QByteArray("<Simple><Name>B</Name><String>y</String>") + c.form + "</Simple>";
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<Tags>\n<Tag><Targets/><Simple><Name>A</Name><String>x</String>"
                               + (c.nested ? b : QByteArray()) + "</Simple>" + (c.nested ? QByteArray() : b)
                               + "</Tag>\n</Tags>\n";
        SCOPED_TRACE(xml.toStdString());
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, xml));
        const QString mkv = dir + "/muxed.mkv";
        QFile::remove(mkv);
        QByteArray out;
        const int rc = runTool(QStringLiteral("mkvmerge"), {"-q", "-o", mkv, "--global-tags", file,
                                                            "--disable-track-statistics-tags", dir + "/sub.srt"},
                               &out);
        // The table holds mkvmerge's answer.
        ASSERT_EQ(rc >= 2 ? 2 : 0, c.kept == refused ? 2 : 0) << out.toStdString();

        // The tags XML routes.
        TTagsXmlRoutes routes;
        ASSERT_TRUE(routes.Read(file, xml));
        auto &[fromFile, fromText, fromDocument, fileError, textError, documentError] = routes;
        if (c.kept == refused) {
            EXPECT_TRUE(textError.contains(QLatin1String(" in line 3 "))) << textError.toStdString();
            EXPECT_EQ(fileError, file + ": " + textError);
            EXPECT_EQ(documentError, textError);
            continue;
        }
        ASSERT_TRUE(fileError.isEmpty()) << fileError.toStdString();
        ASSERT_TRUE(textError.isEmpty()) << textError.toStdString();
        ASSERT_TRUE(documentError.isEmpty()) << documentError.toStdString();
        const QString theirs = dir + "/extracted.xml";
        QFile::remove(theirs);
        ASSERT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, "tags", theirs}), 0);
        const QByteArray extractedBytes = readFile(theirs);
        ASSERT_EQ(LanguagesOfB(extractedBytes), c.kept) << extractedBytes.toStdString();

        // The Matroska routes: the built-in reader and mkvextract's XML.
        TMkTags builtIn, byMkvextract;
        TMatroska_Parser parser(mkv, {mptTags});
        ASSERT_TRUE(parser.GetTags(builtIn, false)) << parser.ErrorText.toStdString();
        TMTX mtx;
        ASSERT_TRUE(mtx.ExtractChapsTags(mkv, QString(), false, true)) << mtx.ErrorText.toStdString();
        QString extractError;
        LoadTagsXml(&byMkvextract, extractError, QString(), false, std::move(mtx.TagsXML));
        ASSERT_TRUE(extractError.isEmpty()) << extractError.toStdString();

        // One tree, saved alike, as mkvmerge kept it.
        QString dump;
        fromFile.DumpAsText(dump);
        const QString saved = SavedText(fromFile);
        EXPECT_EQ(LanguagesOfB(saved.toUtf8()), c.saved) << saved.toStdString();
        for (TMkTags *other : {&fromText, &fromDocument, &builtIn, &byMkvextract}) {
            QString otherDump;
            other->DumpAsText(otherDump);
            EXPECT_EQ(otherDump, dump);
            EXPECT_EQ(SavedText(*other), saved);
        }
        // A copy of the tree (a duplicated tab, a pasted element) keeps them.
        EXPECT_EQ(SavedText(*fromFile.Clone()), saved);
        // mkvmerge makes of the saved file what it made of the original.
        ASSERT_TRUE(writeFile(dir + "/saved.xml", saved.toUtf8()));
        const QString remuxed = dir + "/remuxed.mkv";
        QFile::remove(remuxed);
        ASSERT_EQ(runTool(QStringLiteral("mkvmerge"), {"-q", "-o", remuxed, "--global-tags", dir + "/saved.xml",
                                                        "--disable-track-statistics-tags", dir + "/sub.srt"}),
                  0);
        ASSERT_EQ(runTool(QStringLiteral("mkvextract"), {remuxed, "tags", theirs}), 0);
        EXPECT_EQ(readFile(theirs), extractedBytes);

        // The MKV opened and saved without an edit (mkvpropedit): its tags as they were.
        const TTagsIntoMatroska r = SaveTagsIntoMatroskaFile(&builtIn, mkv, false, false, {});
        ASSERT_EQ(r.Outcome, TTagsIntoMatroska::Written) << r.ErrorText.toStdString();
        ASSERT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, "tags", theirs}), 0);
        EXPECT_EQ(readFile(theirs), extractedBytes);

        // An edit of the language: both elements made anew of the tag chosen, the same one too.
        const TXMLIndex pathOfB = c.nested ? TXMLIndex{0, 0, 1, 0} : TXMLIndex{0, 0, 2};
        TSimpleTagClass *simple = fromFile.GetItemAtPath(pathOfB)->AsSimpleTag();
        ASSERT_EQ(simple->Name, "B");
        ASSERT_TRUE(fromFile.EditSimpleTags(pathOfB, stvLng, simple->TagLanguageIETF, true, arNone, 0));
        EXPECT_EQ(LanguagesOfB(SavedText(fromFile).toUtf8()), c.again);
        ASSERT_TRUE(fromText.EditSimpleTags(pathOfB, stvLng, QStringLiteral("fr"), true, arNone, 0));
        EXPECT_EQ(LanguagesOfB(SavedText(fromText).toUtf8()), QStringList({legacy + "fre", ietf + "fr"}));
    }
}
