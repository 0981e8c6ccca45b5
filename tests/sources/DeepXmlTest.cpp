// Hostile nesting in every reader of XML files: a clear error, no stack overflow and no
// document built from it.
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray Nested(const QByteArray &head, const QByteArray &open, const QByteArray &close,
                  const QByteArray &tail, int levels)
{
    QByteArray out = head;
    out.reserve(head.size() + tail.size() + qsizetype(levels) * (open.size() + close.size()));
    for (int i = 0; i < levels; ++i)
        out += open;
    for (int i = 0; i < levels; ++i)
        out += close;
    return out + tail;
}

struct Case {
    const char *name;
    QByteArray (*fixture)(int levels);
    std::function<QString(const QString &path)> errorOf;
};

QByteArray DeepTags(int levels)
{
    return Nested("<Tags><Tag><Targets/>", "<Simple><Name>N</Name>", "</Simple>", "</Tag></Tags>", levels);
}

QByteArray DeepAtoms(int levels)
{
    return Nested("<Chapters><EditionEntry>", "<ChapterAtom>", "</ChapterAtom>", "</EditionEntry></Chapters>",
                  levels);
}

const Case Cases[] = {
    {"tags xml", DeepTags,
     [](const QString &path) {
         TMkTags tags;
         QString error;
         LoadTagsXml(&tags, error, path, false);
         return error;
     }},
    {"tags document", DeepTags,
     [](const QString &path) {
         auto document = std::make_unique<QDomDocument>();
         document->setContent(testsupport::readFile(path));
         TMkTags tags;
         QString error;
         LoadTagsXml(&tags, error, QString(), false, std::move(document));
         return error;
     }},
    {"chapter names", DeepAtoms,
     [](const QString &path) {
         QString error;
         QStringList names;
         LoadChapterNamesXml(error, path, names);
         return error;
     }},
    {"chapters xml", DeepAtoms,
     [](const QString &path) {
         TMkChapters chapters;
         QString error;
         LoadChaptersXml(chapters, error, path, false);
         return error;
     }},
};

TEST(DeepXml, EveryReaderStopsWithAMessage)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("deepxml"));
    int n = 0;
    for (const Case &c : Cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
        // Past the limit, yet cheap enough to build a document of.
        ASSERT_TRUE(testsupport::writeFile(path, c.fixture(2000)));
        const QString error = c.errorOf(path);
        EXPECT_TRUE(error.contains(QStringLiteral("nested deeper than"), Qt::CaseInsensitive)) << error.toStdString();
    }
}

// Real files nest a few levels; a hundred pass every reader unchanged.
TEST(DeepXml, ModestNestingStillReads)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("deepxml"));
    const QString tags = dir + QStringLiteral("/tags.xml");
    ASSERT_TRUE(testsupport::writeFile(tags, DeepTags(100)));
    TMkTags list;
    QString error;
    LoadTagsXml(&list, error, tags, false);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const TSimpleTagClass *simple = list.GetTags(0)->GetTag(0)->GetSimpleTag(1);
    int depth = 1;
    for (; simple && simple->Count() > 0; simple = simple->GetChild(0))
        ++depth;
    EXPECT_EQ(depth, 100);

    const QString atoms = dir + QStringLiteral("/names.xml");
    ASSERT_TRUE(testsupport::writeFile(atoms, Nested("<Chapters><EditionEntry>",
                                                     "<ChapterAtom><ChapterDisplay><ChapterString>x</ChapterString></ChapterDisplay>",
                                                     "</ChapterAtom>", "</EditionEntry></Chapters>", 100)));
    QStringList names;
    LoadChapterNamesXml(error, atoms, names);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(names.size(), 100);
}

} // namespace
