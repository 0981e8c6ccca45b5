// Hostile nesting and size in every reader of XML files: a clear error, no stack overflow and
// no document built from it.
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "base/XmlGuard.h"
#include "sources/LoadSystem.h"
#include "common/FakeTool.h"
#include "common/XmlDeclarationForms.h"
#include "sources/MplsChapterNames.h"
#include "sources/tools/MKVToolNix.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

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

struct DeepCase {
    const char *name;
    QByteArray (*fixture)(int levels);
    std::function<QString(const QString &path)> errorOf;
    bool buildsDocument = true;
    bool readsText = false; // takes the file's bytes as UTF-8 text
};

QByteArray DeepTags(int levels)
{
    return Nested("<Tags><Tag><Targets/>", "<Simple><String>v</String><Name>N</Name>", "</Simple>", "</Tag></Tags>", levels);
}

QByteArray DeepAtoms(int levels)
{
    return Nested("<Chapters><EditionEntry>", "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart>", "</ChapterAtom>", "</EditionEntry></Chapters>",
                  levels);
}

QByteArray DeepGrabber(int levels)
{
    return Nested("<chapterInfo><title>t</title><source/><chapters>", "<chapter time=\"00:00:01\">",
                  "</chapter>", "</chapters></chapterInfo>", levels);
}

QByteArray DeepPlaylist(int levels)
{
    return Nested("<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList><track><extension>", "<x>", "</x>",
                  "</extension></track></trackList></playlist>", levels);
}

TSimpleChaps ListFor(const QString &path)
{
    TSimpleChaps list;
    list.FileName = path;
    list.Extension = QStringLiteral(".") + QFileInfo(path).suffix();
    return list;
}

const DeepCase DeepCases[] = {
    {"tags xml", DeepTags,
     [](const QString &path) {
         TMkTags tags;
         QString error;
         LoadTagsXml(&tags, error, path, false);
         return error;
     }},
    {"chapter names", DeepAtoms,
     [](const QString &path) {
         QString error;
         QStringList names;
         LoadChapterNamesXml(error, path, names);
         return error;
     }},
    {"tags text", DeepTags,
     [](const QString &path) {
         TMkTags tags;
         QString error;
         LoadTagsXmlText(&tags, QString::fromUtf8(testsupport::readFile(path)), error);
         return error;
     }, true, true},
    {"format peek", DeepAtoms,
     [](const QString &path) {
         // As the window opens a file: the peek reads the chapters of a chapters file.
         TLoadSystem ls;
         QDomDocument document;
         QString error;
         TMkChapters read;
         QString failure;
         EXPECT_EQ(ls.PeekXmlFormat(path, document, &error, &read, &failure), cfUnknown);
         EXPECT_TRUE(document.isNull());
         EXPECT_EQ(read.Count(), 0);
         return error;
     }},
    {"ChapterGrabber", DeepGrabber,
     [](const QString &path) {
         TLoadSystem ls;
         TSimpleChaps list = ListFor(path);
         EXPECT_EQ(ls.ReadChapterGrabber(list, false, false), leLoading);
         return list.ErrorText;
     }},
    {"XSPF", DeepPlaylist,
     [](const QString &path) {
         TLoadSystem ls;
         TSimpleChaps list = ListFor(path);
         EXPECT_EQ(ls.ReadVlcXspf(list, false), leLoading);
         return list.ErrorText;
     }},
    {"chapters xml", DeepAtoms,
     [](const QString &path) {
         TMkChapters chapters;
         QString error;
         LoadChaptersXml(chapters, error, path, false);
         return error;
     }, false},
    // The chapters of a database record; it builds no document, but takes no more nodes than one.
    {"chapters text", DeepAtoms,
     [](const QString &path) {
         TMkChapters chapters;
         QString error;
         EXPECT_FALSE(LoadChaptersXmlText(chapters, QString::fromUtf8(testsupport::readFile(path)), error));
         EXPECT_EQ(chapters.Count(), 0);
         return error;
     }, true, true},
    {"tags xml appended", DeepTags,
     [](const QString &path) {
         TMkTags tags;
         QString error;
         EXPECT_TRUE(LoadTagsXmlText(&tags, QStringLiteral("<Tags><Tag><Targets/><Simple><String>v</String><Name>A</Name></Simple></Tag></Tags>"), error));
         LoadTagsXml(&tags, error, path, true);
         EXPECT_EQ(tags.Count(), 1); // a refused append leaves the tags as they were
         return error;
     }},
};

TEST(DeepXml, EveryReaderStopsWithAMessage)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("deepxml"));
    int n = 0;
    // Just past the limit, and as deep as a small file gets (a document of that took minutes
    // to build and overflowed the stack when walked or freed).
    for (const int levels : {2000, 200000}) {
        for (const DeepCase &c : DeepCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(levels);
            const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
            ASSERT_TRUE(testsupport::writeFile(path, c.fixture(levels)));
            const QString error = c.errorOf(path);
            EXPECT_TRUE(error.contains(QStringLiteral("nested deeper than"), Qt::CaseInsensitive))
                << error.toStdString();
        }
    }
}

TEST(DeepXml, NoDocumentOfMillionsOfNodes)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("widexml"));
    int n = 0;
    for (const DeepCase &c : DeepCases) {
        if (!c.buildsDocument)
            continue;
        SCOPED_TRACE(c.name);
        // The fixture's frame with a flat run of empty elements inside.
        QByteArray wide = c.fixture(1);
        wide.insert(wide.indexOf("</"), QByteArray("<a/>").repeated(MaxXmlNodes));
        const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(path, wide));
        const QString error = c.errorOf(path);
        QFile::remove(path); // 32 MB each, run after run
        EXPECT_TRUE(error.contains(QStringLiteral("XML nodes"))) << error.toStdString();
    }
}

QByteArray AttributesOf(int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"\"";
    return attributes;
}

// Forms of a file that once took the count around it: behind a document type whose instruction
// holds a quote, and in EBCDIC behind a declaration in ASCII. Each with the line its second line
// becomes, and what is said.
struct TCrowdedForm
{
    const char *name;
    QByteArray (*form)(const QByteArray &xml);
    int lineOfSecond;
    const char *says; // %1 is the line, %2 the limit
    bool bytesOnly = false; // an encoding: no form of a text

    QString Says() const
    {
        const QString text = QString::fromLatin1(says);
        return bytesOnly ? text : text.arg(lineOfSecond).arg(MaxXmlAttributes);
    }
};

const TCrowdedForm CrowdedForms[] = {
    {"as it stands", [](const QByteArray &xml) { return xml; }, 2, "The element in line %1 carries more than %2 attributes"},
    {"behind a document type", [](const QByteArray &xml) { return "<!DOCTYPE x [ <?note don't ?> ]>\n" + xml; }, 3,
     "The element in line %1 carries more than %2 attributes"},
    {"in EBCDIC",
     [](const QByteArray &xml) {
         QStringEncoder ebcdic("IBM037");
         return QByteArray("<?xml version=\"1.0\" encoding=\"IBM037\"?>") + QByteArray(ebcdic(QString::fromLatin1(xml)));
     },
     2, "The file is written in the encoding IBM037, which the program does not read", true},
};

// The fixture with count attributes on its innermost element, which begins its second line.
QByteArray Crowded(const QByteArray &fixture, int count)
{
    QByteArray xml = fixture;
    const qsizetype close = xml.indexOf("</");
    const qsizetype open = xml.lastIndexOf('<', close - 1);
    xml.insert(xml.indexOf('>', open), AttributesOf(count));
    xml.insert(open, '\n');
    return xml;
}

// An element of more attributes than the limit is refused by every route with the limit's
// message, before the platform's readers (whose check of each attribute against every other one
// took a minute for 200,000 of them) see it, also in the forms that took a pass over the bytes
// around the count; as many as the limit are read.
TEST(DeepXml, AnElementOfTooManyAttributesIsRefusedOnEveryRoute)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("crowdedxml"));
    const QString full = dir + QStringLiteral("/full.xml");
    // On the padding, which takes any attribute (mkvmerge reads one of an edition as its child).
    ASSERT_TRUE(testsupport::writeFile(full, "<Chapters><EditionEntry><EBMLVoid" + AttributesOf(MaxXmlAttributes)
                                                 + "/><ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart></ChapterAtom>"
                                                   "</EditionEntry></Chapters>"));
    TMkChapters chapters;
    QString fullError;
    LoadChaptersXml(chapters, fullError, full, false);
    EXPECT_TRUE(fullError.isEmpty()) << fullError.toStdString();
    EXPECT_EQ(chapters.Count(), 1);

    int n = 0;
    for (const int count : {MaxXmlAttributes + 1, 200000}) {
        for (const TCrowdedForm &form : CrowdedForms) {
            for (const DeepCase &c : DeepCases) {
                if (c.readsText && form.bytesOnly)
                    continue;
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(form.name);
                SCOPED_TRACE(count);
                const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
                ASSERT_TRUE(testsupport::writeFile(path, form.form(Crowded(c.fixture(1), count))));
                const QString error = c.errorOf(path);
                EXPECT_TRUE(error.contains(form.Says())) << error.toStdString();
            }
            // The chapter names of a Blu-ray playlist.
            SCOPED_TRACE(form.name);
            const QString names = dir + QStringLiteral("/names%1.xml").arg(n++);
            ASSERT_TRUE(testsupport::writeFile(
                names, form.form(Crowded("<chapters xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                         "xsi:noNamespaceSchemaLocation=\"x.xsd\"><name>N</name></chapters>",
                                         count))));
            QStringList read;
            EXPECT_FALSE(Ttnmt_Parser::ReadNames(names, read));
            EXPECT_TRUE(read.join(QLatin1Char(' ')).contains(form.Says())) << read.join(QLatin1Char(' ')).toStdString();
        }
    }
}

// A declaration that names two encodings (the checks took the first, the readers decode by the
// last) is refused by every route with its line, before any reader decodes the body: 50,000
// attributes in EBCDIC behind one kept a split busy for seconds and a reader for minutes.
TEST(DeepXml, ADeclarationOfTwoEncodingsIsRefusedOnEveryRoute)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("twoencodings"));
    int n = 0;
    for (const DeepCase &c : DeepCases) {
        for (const testsupport::TTwoEncodingsForm &form : testsupport::TwoEncodingsForms(Crowded(c.fixture(1), 50000))) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(form.name);
            const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
            // A text is characters: as the same declaration before the document in ASCII.
            ASSERT_TRUE(testsupport::writeFile(path, c.readsText ? form.bytes.left(form.bytes.indexOf("?>") + 2) + Crowded(c.fixture(1), 50000)
                                                                 : form.bytes));
            const QString error = c.errorOf(path);
            QFile::remove(path);
            EXPECT_TRUE(error.contains(testsupport::DeclarationRefusedSays(form.line))) << error.toStdString();
        }
    }
    for (const testsupport::TTwoEncodingsForm &form :
         testsupport::TwoEncodingsForms(Crowded("<chapters><name>N</name></chapters>", 50000))) {
        SCOPED_TRACE(form.name);
        const QString names = dir + QStringLiteral("/names%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(names, form.bytes));
        QStringList read;
        EXPECT_FALSE(Ttnmt_Parser::ReadNames(names, read));
        EXPECT_TRUE(read.join(QLatin1Char(' ')).contains(testsupport::DeclarationRefusedSays(form.line)))
            << read.join(QLatin1Char(' ')).toStdString();
    }
}

// The fixture behind a document type that declares an entity of 4,000 characters, with `uses`
// references to it in its innermost element, in the third line.
QByteArray Expanding(const QByteArray &fixture, int uses)
{
    QByteArray xml = "<!DOCTYPE x [<!ENTITY a '" + QByteArray(4000, 'a') + "'>]>\n" + fixture;
    xml.insert(xml.indexOf("</"), "\n" + QByteArray("&a;").repeated(uses));
    return xml;
}

const char *const ExpandingSays = "Up to line 3, entity references and the defaults of attribute lists add more than 1048576 "
                                  "characters to the text";

// Entity references that would give the readers more text than the file's own size (at least a
// mebibyte) are refused by every route before a reader expands them: 10,000 references to an
// entity of 4,000 characters, a file of 34 KB, were 40 million characters to them.
TEST(DeepXml, EntitiesThatExpandTooFarAreRefusedOnEveryRoute)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("expandingxml"));
    int n = 0;
    for (const DeepCase &c : DeepCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(path, Expanding(c.fixture(1), 10000)));
        const QString error = c.errorOf(path);
        EXPECT_TRUE(error.contains(QLatin1String(ExpandingSays))) << error.toStdString();
    }
    const QString names = dir + QStringLiteral("/names.xml");
    ASSERT_TRUE(testsupport::writeFile(names, Expanding("<chapters><name>N</name></chapters>", 10000)));
    QStringList read;
    EXPECT_FALSE(Ttnmt_Parser::ReadNames(names, read));
    EXPECT_TRUE(read.join(QLatin1Char(' ')).contains(QLatin1String(ExpandingSays))) << read.join(QLatin1Char(' ')).toStdString();
}

// The fixture with 401 elements <d/> inside its innermost element, each given 250 defaults by an
// attribute list: 100,250 defaults, the 401st element (in line 402) passes the limit.
QByteArray Defaulted(const QByteArray &fixture)
{
    QByteArray attributes;
    for (int i = 0; i < 250; ++i)
        attributes += " a" + QByteArray::number(i) + " CDATA 'v'";
    QByteArray xml = "<!DOCTYPE x [<!ATTLIST d" + attributes + ">]>" + fixture;
    xml.insert(xml.indexOf("</"), QByteArray("\n<d/>").repeated(401));
    return xml;
}

// The fixture with a text one character longer than the limit in its innermost element, in the
// second line.
QByteArray LongText(const QByteArray &fixture)
{
    QByteArray xml = fixture;
    xml.insert(xml.indexOf("</"), "\n" + QByteArray(MaxXmlTextLength + 1, 'n'));
    return xml;
}

struct TBoundForm
{
    const char *name;
    QByteArray (*form)(const QByteArray &fixture);
    const char *says;
};

const TBoundForm BoundForms[] = {
    {"defaults", Defaulted,
     "Up to line 402, the defaults of attribute lists give the elements more than 100000 attributes, more than any file "
     "of chapters or tags needs; the file is not read."},
    {"a long text", LongText,
     "The text that begins in line 1 is longer than 16777216 characters as the file writes them, longer than any "
     "chapter name or tag value needs; the file is not read."},
    {"U+0000", [](const QByteArray &fixture) { return QByteArray(fixture).insert(fixture.indexOf("</"), QByteArray("\n\0", 2)); },
     "Line 2 of the file holds the character U+0000, which XML does not allow; the file is not read."},
    // Its characters are the bytes of the fixture in UTF-16: a reader that sniffed the gate's
    // UTF-8 read that document unchecked. As a text (of its bytes as UTF-8) it holds U+0000 too.
    {"a UTF-16 document behind UTF-16", testsupport::HiddenUtf16Document,
     "Line 1 of the file holds the character U+0000, which XML does not allow; the file is not read."},
};

// Defaults given to many elements and one text longer than any chapter name or tag value are
// refused by every route with their message, the tags editor's append and the chapters text of
// the database included; nothing is read (an append leaves the tags as they were).
TEST(DeepXml, DefaultsAndLongTextsAreRefusedOnEveryRoute)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("boundxml"));
    int n = 0;
    for (const TBoundForm &form : BoundForms) {
        SCOPED_TRACE(form.name);
        for (const DeepCase &c : DeepCases) {
            SCOPED_TRACE(c.name);
            const QString path = dir + QStringLiteral("/f%1.xml").arg(n++);
            ASSERT_TRUE(testsupport::writeFile(path, form.form(c.fixture(1))));
            const QString error = c.errorOf(path);
            EXPECT_TRUE(error.contains(QLatin1String(form.says))) << error.left(300).toStdString();
        }
        const QString chapters = dir + QStringLiteral("/chapters%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(chapters, form.form(DeepAtoms(1))));
        TMkChapters tree;
        QString error;
        EXPECT_FALSE(LoadChaptersXmlText(tree, QString::fromUtf8(testsupport::readFile(chapters)), error));
        EXPECT_EQ(error, QLatin1String(form.says));
        EXPECT_EQ(tree.Count(), 0);

        const QString tags = dir + QStringLiteral("/tags%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(tags, form.form(DeepTags(1))));
        TMkTags held;
        ASSERT_TRUE(LoadTagsXmlText(&held, QStringLiteral("<Tags><Tag><Simple><String>v</String><Name>KEPT</Name></Simple></Tag></Tags>"), error));
        QString before;
        held.DumpAsText(before);
        LoadTagsXml(&held, error, tags, true);
        EXPECT_TRUE(error.contains(QLatin1String(form.says))) << error.left(300).toStdString();
        QString after;
        held.DumpAsText(after);
        EXPECT_TRUE(after.contains(QLatin1String("KEPT")));
        EXPECT_EQ(after, before);

        const QString names = dir + QStringLiteral("/names%1.xml").arg(n++);
        ASSERT_TRUE(testsupport::writeFile(names, form.form("<chapters><name>N</name></chapters>")));
        QStringList read;
        EXPECT_FALSE(Ttnmt_Parser::ReadNames(names, read));
        EXPECT_TRUE(read.join(QLatin1Char(' ')).contains(QLatin1String(form.says)));
    }
}

// A chapters file that names its chapters through entities reads as before: the references
// are replaced, on the quick route's fallback and on the document's.
TEST(DeepXml, ChapterNamesFromEntitiesAreRead)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("entityxml"));
    const QString path = dir + QStringLiteral("/named.xml");
    QByteArray atoms;
    for (int i = 0; i < 1000; ++i)
        atoms += "<ChapterAtom><ChapterTimeStart>00:00:01.000</ChapterTimeStart><ChapterDisplay>"
                 "<ChapterString>&part; " + QByteArray::number(i + 1) + " &amp; &#233;</ChapterString>"
                 "</ChapterDisplay></ChapterAtom>\n";
    ASSERT_TRUE(testsupport::writeFile(path, "<?xml version=\"1.0\"?>\n<!DOCTYPE Chapters [<!ENTITY part 'Part'>]>\n<Chapters><EditionEntry>\n" + atoms
                                             + "</EditionEntry></Chapters>\n"));
    TMkChapters chapters;
    QString error;
    LoadChaptersXml(chapters, error, path, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(chapters.Count(), 1);
    ASSERT_EQ(chapters.GetEdition(0)->Atoms.Count(), 1000);
    const TChapterDisplay *display = chapters.GetEdition(0)->Atoms.At(999)->GetDisplay(0);
    EXPECT_EQ(display->ChapterString, QStringLiteral(u"Part 1000 & \u00E9"));
    QStringList names;
    LoadChapterNamesXml(error, path, names);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(names.size(), 1000);
    EXPECT_EQ(names.last(), QStringLiteral(u"Part 1000 & \u00E9"));
}

// Extracted chapters are read the same way; a refused file is an extraction error, not a file
// without chapters (a later save would drop them).
TEST(DeepXml, ExtractedChaptersAreRefusedAsAnError)
{
    REQUIRE_FAKETOOL();
    const QString dir = testsupport::makeTempDir(QStringLiteral("deepextract"));
    const QString deep = dir + QStringLiteral("/deep.xml");
    ASSERT_TRUE(testsupport::writeFile(deep, DeepAtoms(200000)));
    // Cut off in the middle (a full disk): no file without chapters either.
    const QString cut = dir + QStringLiteral("/cut.xml");
    ASSERT_TRUE(testsupport::writeFile(cut, DeepAtoms(3).left(30)));
    // Crowded in the forms that once passed the count.
    const QString behind = dir + QStringLiteral("/behind.xml");
    ASSERT_TRUE(testsupport::writeFile(behind, CrowdedForms[1].form(Crowded(DeepAtoms(1), 200000))));
    const QString ebcdic = dir + QStringLiteral("/ebcdic.xml");
    ASSERT_TRUE(testsupport::writeFile(ebcdic, CrowdedForms[2].form(Crowded(DeepAtoms(1), 200000))));
    const QString expanding = dir + QStringLiteral("/expanding.xml");
    ASSERT_TRUE(testsupport::writeFile(expanding, Expanding(DeepAtoms(1), 10000)));
    const QString defaulted = dir + QStringLiteral("/defaulted.xml");
    ASSERT_TRUE(testsupport::writeFile(defaulted, BoundForms[0].form(DeepAtoms(1))));
    const QString longText = dir + QStringLiteral("/long.xml");
    ASSERT_TRUE(testsupport::writeFile(longText, BoundForms[1].form(DeepAtoms(1))));
    const QString twoEncodings = dir + QStringLiteral("/two-encodings.xml");
    ASSERT_TRUE(testsupport::writeFile(twoEncodings, testsupport::TwoEncodingsForms(Crowded(DeepAtoms(1), 50000)).first().bytes));
    const struct {
        QString file;
        const char *says;
    } cases[] = {
        {deep, "nested deeper than"},
        {cut, "chapters.xml: "},
        {behind, "The element in line 3 carries more than 256 attributes"},
        {ebcdic, "The file is written in the encoding IBM037"},
        {expanding, ExpandingSays},
        {defaulted, BoundForms[0].says},
        {longText, BoundForms[1].says},
        {twoEncodings, "The XML declaration in line 1 is not written as XML prescribes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.says);
        FakeToolDir tools;
        ASSERT_TRUE(tools.install(QStringLiteral("mkvextract"), {QStringLiteral("copy after:chapters ") + c.file}));
        SetMTXPath(QString());
        SetMTXPath(tools.path());
        TMTX mtx;
        EXPECT_FALSE(mtx.ExtractChapsTags(dir + QStringLiteral("/movie.mkv"), dir, true, false));
        SetMTXPath(QString());
        EXPECT_EQ(mtx.ErrorType, metExtractError);
        EXPECT_FALSE(mtx.ChaptersXML);
        EXPECT_TRUE(mtx.ErrorText.contains(QLatin1String(c.says))) << mtx.ErrorText.toStdString();
    }
}

// A document made elsewhere (extracted tags) is walked only after the same check.
TEST(DeepXml, HandedInTagsDocumentIsCheckedToo)
{
    auto document = std::make_unique<QDomDocument>();
    ASSERT_TRUE(document->setContent(DeepTags(2000)));
    TMkTags tags;
    QString error;
    LoadTagsXml(&tags, error, QString(), false, std::move(document));
    EXPECT_TRUE(error.contains(QStringLiteral("nested deeper than"))) << error.toStdString();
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
                                                     "<ChapterAtom><ChapterTimeStart>0:0</ChapterTimeStart><ChapterDisplay><ChapterString>x</ChapterString></ChapterDisplay>",
                                                     "</ChapterAtom>", "</EditionEntry></Chapters>", 100)));
    QStringList names;
    LoadChapterNamesXml(error, atoms, names);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(names.size(), 100);
}

} // namespace
