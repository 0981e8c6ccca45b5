// The binary elements of chapters and tags XML (ChapterSegmentUID, ChapterProcessPrivate,
// ChapterProcessData, Binary) in each form they are written in, through every route that reads
// these files, against what mkvmerge makes of the same file (read back with mkvextract).
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"

#include "common/TestSupport.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

namespace {

struct TBinaryForm
{
    const char *format; // the format attribute; none when null
    const char *text;   // the element's content as written in the file
    bool sixteen;       // 16 bytes: also a ChapterSegmentUID (mkvmerge leaves out any other length)
};

// Values mkvmerge takes, each in its form.
const TBinaryForm kTaken[] = {
    {nullptr, "AAECAwQFBgcICQoLDA0ODw==", true},
    {nullptr, "\n      AAECAwQFBgcI CQoL\n      DA0ODw==\n    ", true},
    {"base64", "AAECAwQFBgcICQoLDA0ODw==", true},
    {"BASE64", "AAECAwQFBgcICQoLDA0ODw==", true},
    {"", "AAECAwQFBgcICQoLDA0ODw==", true},
    {"hex", "000102030405060708090a0b0c0d0e0f", true},
    {"hex", "0x00 0x01 02 03 04 05 06 07\n 08 09 0A 0B 0C 0D 0E 0F", true},
    {"Hex", "00010203040506070809 0a0b0c0d0e0f", true},
    {"hex", "0X00 0X01 0X02 0X03 0X04 0X05 0X06 0X07 0x08 0X09 0X0A 0X0B 0X0C 0X0D 0X0E 0X0F", true},
    {"hex", "0X00 0XFF", false},
    {"ascii", "ABCDEFGHIJKLMNOP", true},
    {nullptr, "AP8=", false},
    {nullptr, "00ff", false}, // hex digits, but base64 without the attribute
    {nullptr, "AP8", false},  // a short group is filled with zeros
    {nullptr, "AAAA\n", false}, // a group of blanks after a full one gives three bytes
    {nullptr, "AP8=AP8=", false}, // the group with a "=" is the last one read
    {nullptr, "", false},
    {"hex", "0x00 0xff", false},
    {"hex", "", false},
    {"ascii", "  Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\t", false},
    {"ascii", "A&amp;B\n", false},
};

// Values mkvmerge refuses (the whole file).
const TBinaryForm kRefused[] = {
    {nullptr, "AP8=!!", false},
    {nullptr, "AA\xC2\xA0" "AA", false},
    {nullptr, "AAE-_w==", false},
    {"hex", "zz", false},
    {"hex", "0ff", false},
    {"hex", "00:ff", false},
    {"foo", "AP8=", false},
    {" hex", "00ff", false},
};

QByteArray Element(const char *name, const TBinaryForm &f)
{
    QByteArray out = QByteArray("<") + name;
    if (f.format)
        out += QByteArray(" format=\"") + f.format + "\"";
    return out + ">" + f.text + "</" + name + ">";
}

// One chapter per form, its UID the form's number from 1; each binary element of it holds the
// value, or one form given by binary(name) when that is not empty.
QByteArray ChaptersFile(const std::vector<TBinaryForm> &forms,
                        const std::function<QByteArray(const char *name, const TBinaryForm &f)> &binary)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n  <EditionEntry>\n";
    for (size_t i = 0; i < forms.size(); ++i) {
        const TBinaryForm &f = forms[i];
        out += "    <ChapterAtom>\n      <ChapterUID>" + QByteArray::number(qulonglong(i + 1)) + "</ChapterUID>\n";
        out += "      <ChapterTimeStart>00:00:01.000000000</ChapterTimeStart>\n";
        if (f.sixteen)
            out += "      " + binary("ChapterSegmentUID", f) + "\n";
        out += "      <ChapterDisplay><ChapterString>c</ChapterString></ChapterDisplay>\n";
        out += "      <ChapterProcess>\n        <ChapterProcessCodecID>0</ChapterProcessCodecID>\n";
        out += "        " + binary("ChapterProcessPrivate", f) + "\n";
        out += "        <ChapterProcessCommand>\n          <ChapterProcessTime>0</ChapterProcessTime>\n";
        out += "          " + binary("ChapterProcessData", f) + "\n";
        out += "        </ChapterProcessCommand>\n      </ChapterProcess>\n    </ChapterAtom>\n";
    }
    return out + "  </EditionEntry>\n</Chapters>\n";
}

// One tag per form, its simple tag named "C" and the form's number from 1.
QByteArray TagsFile(const std::vector<TBinaryForm> &forms)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n";
    for (size_t i = 0; i < forms.size(); ++i)
        out += "  <Tag>\n    <Targets><TargetTypeValue>50</TargetTypeValue></Targets>\n    <Simple><Name>C"
               + QByteArray::number(qulonglong(i + 1)) + "</Name>\n      " + Element("Binary", forms[i])
               + "\n    </Simple>\n  </Tag>\n";
    return out + "</Tags>\n";
}

// The line of the first element named so (counting from 1).
int LineOf(const QByteArray &file, const char *name)
{
    return int(file.left(file.indexOf(QByteArray("<") + name)).count('\n')) + 1;
}

// Per chapter UID: the hex texts of its ChapterSegmentUID, ChapterProcessPrivate and
// ChapterProcessData (lower case; a missing element as an empty text).
using TChapterValues = std::map<QString, QStringList>;
// Per simple tag name: its Binary value.
using TTagValues = std::map<QString, QString>;

TChapterValues ValuesOf(const TMkChapters &tree)
{
    TChapterValues out;
    for (const TEditionEntry *e : tree.Editions)
        for (const TChapterAtom *a : e->Atoms) {
            const TChapterProcess *p = a->Processes.IsEmpty() ? nullptr : a->Processes.At(0);
            const TChapterProcessCommand *c = p && !p->Commands.IsEmpty() ? p->Commands.At(0) : nullptr;
            out[a->ChapterUID] = {a->SegmentUID.toLower(), p ? p->PrivateData.toLower() : QString(),
                                  c ? c->Data.toLower() : QString()};
        }
    return out;
}

TTagValues ValuesOf(const TMkTags &tags)
{
    TTagValues out;
    for (int s = 0; s < tags.Count(); ++s)
        for (int t = 0; t < tags.GetTags(s)->Count(); ++t) {
            const TTagClass *tag = tags.GetTags(s)->GetTag(t);
            for (int k = 1; k < tag->Count(); ++k)
                out[tag->GetSimpleTag(k)->Name] = tag->GetSimpleTag(k)->Value.toLower();
        }
    return out;
}

// The same from mkvextract's files, read as plain documents.
TChapterValues ExtractedChapterValues(const QByteArray &xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    TChapterValues out;
    const QDomElement edition = document.documentElement().firstChildElement("EditionEntry");
    for (QDomElement a = edition.firstChildElement("ChapterAtom"); !a.isNull(); a = a.nextSiblingElement("ChapterAtom")) {
        const QDomElement p = a.firstChildElement("ChapterProcess");
        out[a.firstChildElement("ChapterUID").text()] = {
            a.firstChildElement("ChapterSegmentUID").text(), p.firstChildElement("ChapterProcessPrivate").text(),
            p.firstChildElement("ChapterProcessCommand").firstChildElement("ChapterProcessData").text()};
    }
    return out;
}

TTagValues ExtractedTagValues(const QByteArray &xml)
{
    QDomDocument document;
    EXPECT_TRUE(document.setContent(xml));
    TTagValues out;
    for (QDomElement tag = document.documentElement().firstChildElement("Tag"); !tag.isNull();
         tag = tag.nextSiblingElement("Tag")) {
        const QDomElement simple = tag.firstChildElement("Simple");
        out[simple.firstChildElement("Name").text()] = simple.firstChildElement("Binary").text();
    }
    return out;
}

// Every route that reads a chapters file: its error text and what it read.
struct TRoute
{
    const char *name;
    std::function<QString(const QString &path, TMkChapters &tree)> read;
};

const TRoute kChapterRoutes[] = {
    {"file", [](const QString &path, TMkChapters &tree) {
         QString error;
         LoadChaptersXml(tree, error, path, false);
         return error;
     }},
    {"loader's check", [](const QString &path, TMkChapters &tree) {
         TMkChapters read;
         QString failure, error;
         EXPECT_TRUE(ReadPlainChaptersXml(readFile(path), read, failure));
         LoadReadChaptersXml(tree, error, read, failure, false);
         return error;
     }},
    {"document", [](const QString &path, TMkChapters &tree) {
         auto document = std::make_unique<QDomDocument>();
         EXPECT_TRUE(document->setContent(readFile(path)));
         QString error;
         LoadChaptersXml(tree, error, path, false, std::move(document));
         return error;
     }},
    {"text", [](const QString &path, TMkChapters &tree) {
         QString error;
         LoadChaptersXmlText(tree, QString::fromUtf8(readFile(path)), error);
         return error;
     }},
    {"stream", [](const QString &path, TMkChapters &tree) {
         QString error;
         LoadChaptersXmlTextStreamed(tree, QString::fromUtf8(readFile(path)), error);
         return error;
     }},
    // An instruction the quick reader leaves to the platform's reader.
    {"file, not plain", [](const QString &path, TMkChapters &tree) {
         QByteArray bytes = readFile(path);
         bytes.replace("<Chapters>", "<Chapters><?other instruction?>");
         const QString other = path + QStringLiteral(".other.xml");
         EXPECT_TRUE(writeFile(other, bytes));
         QString error;
         LoadChaptersXml(tree, error, other, false);
         return error;
     }},
};

struct TTagsRoute
{
    const char *name;
    std::function<QString(const QString &path, TMkTags &tags)> read;
};

const TTagsRoute kTagsRoutes[] = {
    {"file", [](const QString &path, TMkTags &tags) {
         QString error;
         LoadTagsXml(&tags, error, path, false);
         return error;
     }},
    {"document", [](const QString &path, TMkTags &tags) {
         auto document = std::make_unique<QDomDocument>();
         EXPECT_TRUE(document->setContent(readFile(path)));
         QString error;
         LoadTagsXml(&tags, error, QString(), false, std::move(document));
         return error;
     }},
    {"text", [](const QString &path, TMkTags &tags) {
         QString error;
         LoadTagsXmlText(&tags, QString::fromUtf8(readFile(path)), error);
         return error;
     }},
    // A document type sends the file past the stream reader to the document.
    {"file, not plain", [](const QString &path, TMkTags &tags) {
         QByteArray bytes = readFile(path);
         bytes.replace("<Tags>", "<!DOCTYPE Tags><Tags>");
         const QString other = path + QStringLiteral(".other.xml");
         EXPECT_TRUE(writeFile(other, bytes));
         QString error;
         LoadTagsXml(&tags, error, other, false);
         return error;
     }},
};

class XmlBinaryPeer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testsupport::findTool("mkvmerge").isEmpty() || testsupport::findTool("mkvextract").isEmpty())
            GTEST_SKIP() << "needs mkvmerge and mkvextract";
        dir = testsupport::makeTempDir(QStringLiteral("xmlbinary"));
    }

    // mkvmerge's exit code for a file of the chapters and tags (either may be empty), and the
    // extracted chapters and tags when it made the file.
    int Mux(const QString &chapters, const QString &tags, QByteArray *extractedChapters = nullptr,
            QByteArray *extractedTags = nullptr)
    {
        const QString mkv = dir + QStringLiteral("/t.mkv");
        QStringList args{QStringLiteral("--ui-language"), QStringLiteral("en_US"), QStringLiteral("-o"), mkv};
        if (!chapters.isEmpty())
            args << QStringLiteral("--chapters") << chapters;
        if (!tags.isEmpty())
            args << QStringLiteral("--global-tags") << tags;
        QByteArray log;
        const int rc = runTool(QStringLiteral("mkvmerge"), args, &log);
        if (rc == 2)
            return rc;
        EXPECT_EQ(rc, 0) << log.toStdString();
        if (extractedChapters) {
            EXPECT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), dir + "/x.xml"}, &log), 0);
            *extractedChapters = readFile(dir + "/x.xml");
        }
        if (extractedTags) {
            EXPECT_EQ(runTool(QStringLiteral("mkvextract"), {mkv, QStringLiteral("tags"), dir + "/y.xml"}, &log), 0);
            *extractedTags = readFile(dir + "/y.xml");
        }
        return rc;
    }

    QString dir;
};

TEST_F(XmlBinaryPeer, EveryFormIsReadAsMkvmergeReadsIt)
{
    const std::vector<TBinaryForm> taken(std::begin(kTaken), std::end(kTaken));
    const QString chaptersFile = dir + "/c.xml";
    const QString tagsFile = dir + "/t.xml";
    ASSERT_TRUE(writeFile(chaptersFile, ChaptersFile(taken, Element)));
    ASSERT_TRUE(writeFile(tagsFile, TagsFile(taken)));
    QByteArray chaptersOut, tagsOut;
    ASSERT_EQ(Mux(chaptersFile, tagsFile, &chaptersOut, &tagsOut), 0);
    const TChapterValues muxedChapters = ExtractedChapterValues(chaptersOut);
    const TTagValues muxedTags = ExtractedTagValues(tagsOut);
    ASSERT_EQ(muxedChapters.size(), taken.size());
    ASSERT_EQ(muxedTags.size(), taken.size());
    // The forms of one value mean the same bytes to mkvmerge.
    EXPECT_EQ(muxedChapters.at("2"), muxedChapters.at("1"));
    EXPECT_EQ(muxedChapters.at("7"), muxedChapters.at("1"));

    for (const TRoute &route : kChapterRoutes) {
        SCOPED_TRACE(route.name);
        TMkChapters tree;
        const QString error = route.read(chaptersFile, tree);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const TChapterValues read = ValuesOf(tree);
        for (size_t i = 0; i < taken.size(); ++i) {
            const QString uid = QString::number(i + 1);
            SCOPED_TRACE(std::string(taken[i].format ? taken[i].format : "(none)") + " " + taken[i].text);
            EXPECT_EQ(read.at(uid), muxedChapters.at(uid));
        }
    }
    for (const TTagsRoute &route : kTagsRoutes) {
        SCOPED_TRACE(route.name);
        TMkTags tags;
        const QString error = route.read(tagsFile, tags);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(ValuesOf(tags), muxedTags);
    }

    // Saved (format="hex") and muxed again, every value keeps its bytes.
    TMkChapters tree;
    TMkTags tags;
    QString error;
    LoadChaptersXml(tree, error, chaptersFile, false);
    LoadTagsXml(&tags, error, tagsFile, false);
    const QString savedChapters = dir + "/saved-c.xml";
    const QString savedTags = dir + "/saved-t.xml";
    SaveChaptersXml(tree, error, savedChapters, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    SaveTagsXml(&tags, error, savedTags);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(Mux(savedChapters, savedTags, &chaptersOut, &tagsOut), 0);
    EXPECT_EQ(ExtractedChapterValues(chaptersOut), muxedChapters);
    EXPECT_EQ(ExtractedTagValues(tagsOut), muxedTags);
}

TEST_F(XmlBinaryPeer, AValueMkvmergeRefusesIsRefusedWithItsElementAndLine)
{
    for (const TBinaryForm &bad : kRefused) {
        SCOPED_TRACE(std::string(bad.format ? bad.format : "(none)") + " " + bad.text);
        // Each binary element in turn holds the value, the others a good one.
        for (const char *element : {"ChapterSegmentUID", "ChapterProcessPrivate", "ChapterProcessData"}) {
            SCOPED_TRACE(element);
            const TBinaryForm good{"hex", "000102030405060708090a0b0c0d0e0f", true};
            const QByteArray file = ChaptersFile({good}, [&](const char *name, const TBinaryForm &f) {
                return Element(name, qstrcmp(name, element) == 0 ? bad : f);
            });
            const QString path = dir + "/bad.xml";
            ASSERT_TRUE(writeFile(path, file));
            // The oracle once per value: mkvmerge refuses the whole file.
            if (qstrcmp(element, "ChapterProcessPrivate") == 0) {
                EXPECT_EQ(Mux(path, QString()), 2);
            }
            const QString where = QStringLiteral("%1 in line %2").arg(QLatin1String(element)).arg(LineOf(file, element));
            QString first;
            for (const TRoute &route : kChapterRoutes) {
                SCOPED_TRACE(route.name);
                TMkChapters tree;
                const QString error = route.read(path, tree);
                EXPECT_TRUE(error.contains(where)) << error.toStdString();
                if (first.isEmpty())
                    first = error;
                EXPECT_EQ(error, first);
            }
        }
        const QByteArray file = TagsFile({bad});
        const QString path = dir + "/bad-tags.xml";
        ASSERT_TRUE(writeFile(path, file));
        EXPECT_EQ(Mux(QString(), path), 2);
        const QString where = QStringLiteral("Binary in line %1").arg(LineOf(file, "Binary"));
        for (const TTagsRoute &route : kTagsRoutes) {
            SCOPED_TRACE(route.name);
            TMkTags tags;
            const QString error = route.read(path, tags);
            EXPECT_TRUE(error.contains(where)) << error.toStdString();
            EXPECT_EQ(tags.Count(), 0);
        }
    }
}

} // namespace
