// One nesting limit, counted alike on every route: a Matroska file mkvmerge makes with chapters
// and simple tags nested as deep as the limit opens and reopens from the XML saved of it; one
// level more is refused by every route with the same message.
#include "common/TestSupport.h"
#include "model/ChapterLimits.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"
#include "sources/LoadSystem.h"
#include "sources/MatroskaReader.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <functional>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

QByteArray DeepChapters(int levels)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n<EditionEntry>\n";
    // The UIDs count from 1, so they are distinct and none is 0, a value Matroska does not allow
    // for a chapter.
    for (int i = 0; i < levels; ++i)
        out += "<ChapterAtom><ChapterUID>" + QByteArray::number(i + 1)
               + "</ChapterUID><ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>"
                 "<ChapterDisplay><ChapterString>c</ChapterString></ChapterDisplay>\n";
    out += QByteArray("</ChapterAtom>").repeated(levels);
    return out + "\n</EditionEntry>\n</Chapters>\n";
}

QByteArray DeepTags(int levels)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n<Tag>\n"
                     "<Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n";
    for (int i = 0; i < levels; ++i)
        out += "<Simple><Name>N</Name><String>s</String>\n";
    out += QByteArray("</Simple>").repeated(levels);
    return out + "\n</Tag>\n</Tags>\n";
}

// Levels of the deepest chain of first chapters.
int Depth(const TMkChapters &tree)
{
    // Only the first edition and the first chapter of each list are followed; siblings do not
    // count. A tree without editions gives a null list and an edition without chapters an empty
    // one, and both end at 0. Three nested chapters pass three filled lists and stop at the empty
    // one of the innermost, giving 3.
    int depth = 0;
    const TOwningList<TChapterAtom> *atoms = tree.Count() ? &tree.GetEdition(0)->Atoms : nullptr;
    for (; atoms && !atoms->IsEmpty(); atoms = &atoms->At(0)->Atoms)
        ++depth;
    return depth;
}

// Follows the entry at index 1 of the first tag; index 0 is left out of the count, so a tag with
// fewer than two entries has depth 0. The size checks run from the outside in, because each one
// guards the access after it.
int Depth(const TMkTags &tags)
{
    if (tags.Count() == 0 || tags.GetTags(0)->Count() == 0 || tags.GetTags(0)->GetTag(0)->Count() < 2)
        return 0;
    // The starting entry is itself the first level, and each entry that has a child adds one.
    // Three nested simple tags give 1 + 2 = 3, as the innermost has no child.
    int depth = 1;
    for (const TSimpleTagClass *s = tags.GetTags(0)->GetTag(0)->GetSimpleTag(1); s->Count() > 0; s = s->GetChild(0))
        ++depth;
    return depth;
}

// Every route that reads chapters XML: the levels read (0 when refused) and the message.
struct TChaptersRoute
{
    const char *name;
    // An empty error is the only sign of success, so a level count is returned only when the
    // reader left no message.
    std::function<int(const QString &path, QString &error)> read;
};

const TChaptersRoute kChaptersRoutes[] = {
    {"chapters XML", [](const QString &path, QString &error) {
         TMkChapters tree;
         LoadChaptersXml(tree, error, path, false);
         return error.isEmpty() ? Depth(tree) : 0;
     }},
    {"loader", [](const QString &path, QString &error) {
         TLoadSystem loader;
         QDomDocument document;
         TMkChapters read, tree;
         QString failure;
         // Both tests run this check, so a file nested too deep must still be recognised as
         // Matroska chapters. The second step gets no path: it works from what detection left in
         // read and failure, and its error is what the tests compare.
         EXPECT_EQ(loader.PeekXmlFormat(path, document, &error, &read, &failure), cfMatroskaChapters_xml);
         LoadReadChaptersXml(tree, error, read, failure, false);
         return error.isEmpty() ? Depth(tree) : 0;
     }},
    {"document", [](const QString &path, QString &error) {
         auto document = std::make_unique<QDomDocument>();
         // Qt's own parser has to accept the file even one level past the limit, so the refusal
         // comes from the loader and not from setContent.
         EXPECT_TRUE(document->setContent(readFile(path)));
         TMkChapters tree;
         // The document is moved into the loader, so this lambda no longer owns it after the call.
         LoadChaptersXml(tree, error, path, false, std::move(document));
         return error.isEmpty() ? Depth(tree) : 0;
     }},
    {"text", [](const QString &path, QString &error) {
         TMkChapters tree;
         LoadChaptersXmlText(tree, QString::fromUtf8(readFile(path)), error);
         return error.isEmpty() ? Depth(tree) : 0;
     }},
    {"stream", [](const QString &path, QString &error) {
         TMkChapters tree;
         // Gets the same text as the route above through another function, so both must agree on
         // the count and on the line they name.
         LoadChaptersXmlTextStreamed(tree, QString::fromUtf8(readFile(path)), error);
         return error.isEmpty() ? Depth(tree) : 0;
     }},
    {"chapter names", [](const QString &path, QString &error) {
         QStringList names;
         LoadChapterNamesXml(error, path, names);
         // This route yields a flat list instead of a tree. Its size can stand for the depth
         // because each nested chapter carries exactly one name.
         return error.isEmpty() ? int(names.size()) : 0;
     }},
};

struct TTagsRoute
{
    const char *name;
    std::function<int(const QString &path, QString &error)> read;
};

const TTagsRoute kTagsRoutes[] = {
    {"tags XML", [](const QString &path, QString &error) {
         TMkTags tags;
         LoadTagsXml(&tags, error, path, false);
         return error.isEmpty() ? Depth(tags) : 0;
     }},
    {"document", [](const QString &path, QString &error) {
         auto document = std::make_unique<QDomDocument>();
         EXPECT_TRUE(document->setContent(readFile(path)));
         TMkTags tags;
         // With an empty path the tags can come only from the document handed over.
         LoadTagsXml(&tags, error, QString(), false, std::move(document));
         return error.isEmpty() ? Depth(tags) : 0;
     }},
    {"text", [](const QString &path, QString &error) {
         TMkTags tags;
         LoadTagsXmlText(&tags, QString::fromUtf8(readFile(path)), error);
         return error.isEmpty() ? Depth(tags) : 0;
     }},
};

class NestingLimit : public ::testing::Test
{
protected:
    void SetUp() override { dir = testsupport::makeTempDir(QStringLiteral("nesting")); }

    // mkvmerge's file of the chapters and tags nested so deep.
    QString Muxed(int levels)
    {
        // The level count is part of the three file names and the files stay in dir after the
        // call; the refusal test builds the same names again to read them.
        const QString chapters = dir + QStringLiteral("/c%1.xml").arg(levels);
        const QString tags = dir + QStringLiteral("/t%1.xml").arg(levels);
        // EXPECT is used throughout because the fatal ASSERT macros work only in functions
        // returning void.
        EXPECT_TRUE(writeFile(chapters, DeepChapters(levels)));
        EXPECT_TRUE(writeFile(tags, DeepTags(levels)));
        const QString mkv = dir + QStringLiteral("/n%1.mkv").arg(levels);
        QByteArray log;
        // mkvmerge exits with 1 for mere warnings, so a file muxed with a warning fails here as
        // well, and its log is printed.
        EXPECT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"),
                                       {QStringLiteral("-o"), mkv, QStringLiteral("--chapters"), chapters,
                                        QStringLiteral("--global-tags"), tags},
                                       &log),
                  0)
            << log.toStdString();
        return mkv;
    }

    QString dir;
};

TEST_F(NestingLimit, TheDeepestFileMkvmergeMakesReopensFromItsSavedXml)
{
    REQUIRE_TOOL("mkvmerge");
    TMatroska_Parser parser(Muxed(MaxChapterNesting), TMkParserTasks{mptChaps, mptTags});
    TMkChapters chapters;
    TMkTags tags;
    ASSERT_TRUE(parser.GetChapters(chapters, false)) << parser.ErrorText.toStdString();
    ASSERT_TRUE(parser.GetTags(tags, false)) << parser.ErrorText.toStdString();
    // Checked fatally before saving: the routes below prove something only if the saved XML really
    // is as deep as the limit.
    ASSERT_EQ(Depth(chapters), MaxChapterNesting);
    ASSERT_EQ(Depth(tags), MaxChapterNesting);

    const QString savedChapters = dir + QStringLiteral("/saved-c.xml");
    const QString savedTags = dir + QStringLiteral("/saved-t.xml");
    QString error;
    SaveChaptersXml(chapters, error, savedChapters, true);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    SaveTagsXml(&tags, error, savedTags);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    for (const TChaptersRoute &route : kChaptersRoutes) {
        SCOPED_TRACE(route.name);
        EXPECT_EQ(route.read(savedChapters, error), MaxChapterNesting) << error.toStdString();
    }
    for (const TTagsRoute &route : kTagsRoutes) {
        SCOPED_TRACE(route.name);
        EXPECT_EQ(route.read(savedTags, error), MaxChapterNesting) << error.toStdString();
    }
}

TEST_F(NestingLimit, OneLevelMoreIsRefusedAlikeOnEveryRoute)
{
    REQUIRE_TOOL("mkvmerge");
    // The one constant bounds tags as well as chapters, so a single file goes one past both.
    const int levels = MaxChapterNesting + 1;
    TMatroska_Parser parser(Muxed(levels), TMkParserTasks{mptChaps, mptTags});
    TMkChapters chapters;
    TMkTags tags;
    EXPECT_FALSE(parser.GetChapters(chapters, false));
    // Cuts the message before " at position ", so the test does not depend on where in the file
    // the element lies.
    EXPECT_EQ(parser.ErrorText.section(QStringLiteral(" at position "), 0, 0), NestedTooDeepText(true));
    // A second parser with only the tags task reads the file already muxed, so the message
    // compared next belongs to the tags and not to the refused chapters.
    TMatroska_Parser tagsParser(dir + QStringLiteral("/n%1.mkv").arg(levels), TMkParserTasks{mptTags});
    EXPECT_FALSE(tagsParser.GetTags(tags, false));
    EXPECT_EQ(tagsParser.ErrorText.section(QStringLiteral(" at position "), 0, 0), NestedTooDeepText(false));

    // The first chapter beyond the limit stands in the line after as many as the limit.
    const QString chaptersFile = dir + QStringLiteral("/c%1.xml").arg(levels);
    const QString says = QStringLiteral("%1 (line %2)").arg(NestedTooDeepText(true)).arg(3 + levels);
    for (const TChaptersRoute &route : kChaptersRoutes) {
        SCOPED_TRACE(route.name);
        // Declared afresh for each route, so a message left by one route cannot pass for that of
        // the next.
        QString error;
        EXPECT_EQ(route.read(chaptersFile, error), 0);
        // Only the end is compared, which leaves a route free to put its own words before the
        // shared message.
        EXPECT_TRUE(error.endsWith(says)) << error.toStdString();
    }
    const QString tagsFile = dir + QStringLiteral("/t%1.xml").arg(levels);
    const QString tagsSay = QStringLiteral("%1 (line %2)").arg(NestedTooDeepText(false)).arg(4 + levels);
    for (const TTagsRoute &route : kTagsRoutes) {
        SCOPED_TRACE(route.name);
        QString error;
        EXPECT_EQ(route.read(tagsFile, error), 0);
        EXPECT_TRUE(error.endsWith(tagsSay)) << error.toStdString();
    }
}

} // namespace
