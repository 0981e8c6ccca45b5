// Large chapters and tags files that the muxer takes are taken here too, through the route the
// window uses (the format peek builds the document the editor then reads) and through the file
// readers: more than a million XML nodes, more than 64 MiB.
#include "common/TestSupport.h"
#include "base/TextFiles.h"
#include "base/XmlGuard.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"
#include "sources/LoadSystem.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Clock(qint64 s)
{
    return NsToTimeText(s * 1000000000LL).toLatin1();
}

// One chapter with two displays, as mkvextract writes it; nested chapters inside.
void WriteAtom(QFile &f, int &uid, qint64 start, int nested)
{
    const int id = uid++;
    QByteArray a = "<ChapterAtom>\n<ChapterUID>" + QByteArray::number(id) + "</ChapterUID>\n<ChapterTimeStart>"
        + Clock(start) + "</ChapterTimeStart>\n<ChapterTimeEnd>" + Clock(start + 1)
        + "</ChapterTimeEnd>\n<ChapterFlagHidden>0</ChapterFlagHidden>\n<ChapterFlagEnabled>1</ChapterFlagEnabled>\n"
          "<ChapterDisplay>\n<ChapterString>Chapter "
        + QByteArray::number(id)
        + "</ChapterString>\n<ChapterLanguage>eng</ChapterLanguage>\n<ChapLanguageIETF>en</ChapLanguageIETF>\n"
          "</ChapterDisplay>\n<ChapterDisplay>\n<ChapterString>Kapitel "
        + QByteArray::number(id)
        + "</ChapterString>\n<ChapterLanguage>ger</ChapterLanguage>\n<ChapLanguageIETF>de</ChapLanguageIETF>\n"
          "</ChapterDisplay>\n";
    // Indented as the muxer's tools write it, which takes the file past 64 MiB.
    f.write(a.replace("\n<", "\n        <"));
    for (int n = 0; n < nested; ++n)
        WriteAtom(f, uid, start + n, 0);
    f.write("</ChapterAtom>\n");
}

// 100,000 chapters in four editions, each top-level chapter with four nested ones: some 70 MB
// and 2.5 million nodes.
QString BigChaptersFile(const QString &dir)
{
    const QString path = dir + QStringLiteral("/chapters.xml");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n");
    int uid = 1;
    for (int e = 0; e < 4; ++e) {
        f.write("<EditionEntry>\n<EditionUID>" + QByteArray::number(1000 + e) + "</EditionUID>\n");
        for (int i = 0; i < 5000; ++i)
            WriteAtom(f, uid, qint64(i) * 10, 4);
        f.write("</EditionEntry>\n");
    }
    f.write("</Chapters>\n");
    return path;
}

// 100,000 simple tags with their language elements: 1.1 million nodes.
QString BigTagsFile(const QString &dir)
{
    const QString path = dir + QStringLiteral("/tags.xml");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n<Tag>\n<Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n");
    for (int i = 0; i < 100000; ++i)
        f.write("<Simple><Name>NAME_" + QByteArray::number(i) + "</Name><String>value " + QByteArray::number(i)
                + "</String><TagLanguage>eng</TagLanguage><TagLanguageIETF>en</TagLanguageIETF>"
                  "<DefaultLanguage>1</DefaultLanguage></Simple>\n");
    f.write("</Tag>\n</Tags>\n");
    return path;
}

int LargeCountAtoms(const TOwningList<TChapterAtom> &atoms)
{
    int n = 0;
    for (const TChapterAtom *a : atoms)
        n += 1 + LargeCountAtoms(a->Atoms);
    return n;
}

int LargeCountAtoms(const TMkChapters &tree)
{
    int n = 0;
    for (const TEditionEntry *e : tree.Editions)
        n += LargeCountAtoms(e->Atoms);
    return n;
}

} // namespace

TEST(LargeXml, ChaptersTheMuxerTakesAreTaken)
{
    const QString path = BigChaptersFile(testsupport::makeTempDir(QStringLiteral("largexml")));
    ASSERT_GT(QFileInfo(path).size(), MaxTextFileBytes);

    // The window's route: the peek builds the document, the editor reads it.
    TLoadSystem ls;
    auto document = std::make_unique<QDomDocument>();
    QString error;
    ASSERT_EQ(ls.PeekXmlFormat(path, *document, &error), cfMatroskaChapters_xml) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    TMkChapters viaDocument;
    LoadChaptersXml(viaDocument, error, path, false, std::move(document));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(viaDocument.Count(), 4);
    EXPECT_EQ(LargeCountAtoms(viaDocument), 100000);

    // The file reader of the other callers (splitting, disc pipelines).
    TMkChapters viaFile;
    LoadChaptersXml(viaFile, error, path, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(LargeCountAtoms(viaFile), 100000);
    const TChapterAtom *last = viaFile.GetEdition(3)->Atoms.Last()->Atoms.Last();
    ASSERT_EQ(last->Displays.Count(), 2);
    EXPECT_EQ(last->Displays.At(1)->ChapterString, QStringLiteral("Kapitel 100000"));
}

TEST(LargeXml, TagsTheMuxerTakesAreTaken)
{
    const QString path = BigTagsFile(testsupport::makeTempDir(QStringLiteral("largetags")));
    TMkTags tags;
    QString error;
    LoadTagsXml(&tags, error, path, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(tags.Count(), 1);
    ASSERT_EQ(tags.GetTags(0)->Count(), 1);
    EXPECT_EQ(tags.GetTags(0)->GetTag(0)->SimpleTagCount(), 100000);
}
