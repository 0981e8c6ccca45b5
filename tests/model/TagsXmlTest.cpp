/*
 * Checks reading and writing of tags XML against what mkvmerge and mkvextract take and write.
 * There are two ways in: text or a file is streamed, while a QDomDocument handed to LoadTagsXml is
 * walked, and both must give the same tree or the same refusal. Doc and Simple wrap small pieces
 * into a document, and ReadBothWays runs one text through both routes for the later tables.
 * Expected errors name a line, so the line breaks put into the texts are part of the checks. Lists
 * built by hand check the written layout, the text dump and the statistics tags.
 */
#include "model/MatroskaTagsXml.h"

#include "common/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <limits>
#include <optional>

#include <gtest/gtest.h>

using testsupport::makeTempDir;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

QString Doc(const QString &tags)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>" + tags + "</Tags>\n";
}

// Gives the content of a Simple a whole tag with a Targets in front, all in one line, so line
// breaks in the result come from inner alone.
QString Simple(const QString &inner)
{
    return "<Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets><Simple>" + inner
        + "</Simple></Tag>";
}

// Place 0 of a tag is its Targets, so the first simple tag is at 1. A null set or tag is passed on
// as null.
TSimpleTagClass *FirstSimple(TMkTags &tags)
{
    TTagsClass *set = tags.GetTags(0);
    TTagClass *tag = set ? set->GetTag(0) : nullptr;
    return tag ? tag->GetSimpleTag(1) : nullptr;
}

// Two checks must agree on each text: IsTagsXml on the parsed document and LoadTagsXmlText on the
// plain text. The first Tag decides: with just Targets in it the text is no tags XML, even though
// a later Tag has a Simple. Names are compared with case, so a root written in small letters is
// refused.
TEST(TagsXml, Recognition)
{
    const struct
    {
        const char *xml;
        bool isTags;
    } cases[] = {
        {"<Tags><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Tags>", true},
        {"<Tags><Tag><TagSimple><Name>N</Name><String>v</String></TagSimple></Tag></Tags>", true}, // the file format's name, as mkvmerge takes it
        {"<Tags><EBMLVoid/><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Tags>", true},
        // the first Tag holds only Targets, even when a later one has simple tags
        {"<Tags><Tag><Targets/></Tag><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Tags>", false},
        {"<Tags/>", false},
        // Not tags XML, whatever stands in it that mkvmerge would refuse.
        {"<Tags><Foo/></Tags>", false},
        {"<Tags><Tag><Targets><Foo/></Targets></Tag><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Tags>", false},
        {"<Chapters><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Chapters>", false},
        {"<tags><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></tags>", false},
    };
    for (const auto &c : cases) {
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(QString(c.xml)));
        EXPECT_EQ(IsTagsXml(doc), c.isTags) << c.xml;
        TMkTags tags;
        QString error;
        EXPECT_EQ(LoadTagsXmlText(&tags, c.xml, error), c.isTags) << c.xml;
        if (!c.isTags) {
            // Text that parses but is no tags XML gets this one fixed word, and nothing of it may
            // reach the list.
            EXPECT_EQ(error, "invalid");
            EXPECT_EQ(tags.Count(), 0);
        }
    }
}

TEST(TagsXml, SimpleTagLanguagesAndDefaults)
{
    // A TagLanguageIETF wins over a TagLanguage whichever stands first, and a legacy code is
    // turned into its short form: ger gives de and iw gives he. DefaultLanguage is kept as an
    // unsigned 64-bit number, so " +02 " gives 2 and the largest value survives, while TagDefault
    // takes 0 and 1 and refuses 2.
    const struct
    {
        QString inner;
        QString language;
        std::optional<quint64> isDefault; // none: refused with the element and its line
    } cases[] = {
        // No DefaultLanguage element: Matroska's default 1 (mkvextract writes none for it).
        {"<TagLanguage>ger</TagLanguage>", "de", 1},
        {"", "und", 1},
        {"<TagLanguage>und</TagLanguage>", "und", 1},
        {"<TagLanguageIETF>en-US</TagLanguageIETF><TagLanguage>fre</TagLanguage>", "en-US", 1},
        {"<TagLanguage>fre</TagLanguage><TagLanguageIETF>en-US</TagLanguageIETF>", "en-US", 1},
        // As mkvmerge reads them (it refuses xyz: the peer test has it).
        {"<TagLanguage>iw</TagLanguage>", "he", 1},
        {"<TagLanguage>qtz</TagLanguage>", "qtz", 1},
        {"<TagLanguage>ENG</TagLanguage>", "en", 1},
        // The short name takes any number mkvmerge reads and keeps it; the file format's is a flag.
        {"<DefaultLanguage>0</DefaultLanguage>", "und", 0},
        {"<DefaultLanguage>1</DefaultLanguage>", "und", 1},
        {"<DefaultLanguage> +02 </DefaultLanguage>", "und", 2},
        {"<DefaultLanguage>18446744073709551615</DefaultLanguage>", "und", std::numeric_limits<quint64>::max()},
        {"<TagDefault>0</TagDefault>", "und", 0},
        {"<TagDefault>1</TagDefault>", "und", 1},
        {"<TagDefault>2</TagDefault>", "und", std::nullopt},
        {"<DefaultLanguage></DefaultLanguage>", "und", std::nullopt},
        {"<DefaultLanguage>maybe</DefaultLanguage>", "und", std::nullopt},
        {"<DefaultLanguage>FALSE</DefaultLanguage>", "und", std::nullopt},
        {"<DefaultLanguage>True</DefaultLanguage>", "und", std::nullopt},
        {"<DefaultLanguage>-1</DefaultLanguage>", "und", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inner.toStdString());
        TMkTags tags;
        QString error;
        const QString xml = Doc("\n" + Simple("<Name>A</Name><String>x</String>\n" + c.inner));
        if (!c.isDefault) {
            EXPECT_FALSE(LoadTagsXmlText(&tags, xml, error));
            EXPECT_TRUE(error.contains(QStringLiteral(" in line 4 holds \""))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(LoadTagsXmlText(&tags, xml, error)) << error.toStdString();
        TSimpleTagClass *simple = FirstSimple(tags);
        ASSERT_NE(simple, nullptr);
        EXPECT_EQ(simple->TagLanguageIETF, c.language);
        EXPECT_EQ(simple->DefaultLanguage, *c.isDefault);
        // Written as read.
        QString written;
        // The number is written under the short name even if it was read from TagDefault or did
        // not stand in the text at all, in which case 1 is written.
        ASSERT_TRUE(SaveTagsXmlText(&tags, written));
        EXPECT_TRUE(written.contains(QStringLiteral("<DefaultLanguage>%1</DefaultLanguage>").arg(*c.isDefault)));
    }
}

// Every element mkvmerge takes in its place, in any order: the UIDs of every kind in the order
// written, nested simple tags, and the padding passed over.
TEST(TagsXml, ReadsTheStructureMkvmergeReads)
{
    // The type value stands behind a UID and padding lies between, so the reader may not count on
    // an order. The Simple within the EBMLVoid must not become a tag, which leaves two tags.
    const QString xml = Doc(
        "<Tag><Targets><TargetType>CHAPTER</TargetType><ChapterUID>5</ChapterUID><EBMLVoid/>"
        "<AttachmentUID>6</AttachmentUID><TargetTypeValue>30</TargetTypeValue><EditionUID>7</EditionUID>"
        "<TrackUID>8</TrackUID></Targets>"
        "<Simple><Name>N</Name><Binary format=\"hex\">0aff</Binary>"
        "<Simple><Name>C</Name><String>c</String></Simple></Simple></Tag>"
        "<EBMLVoid><Simple><Name>S</Name><String>s</String></Simple></EBMLVoid>"
        "<Tag><Simple><Name>S</Name><String>s</String></Simple></Tag>");
    TMkTags tags;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&tags, xml, error)) << error.toStdString();
    ASSERT_EQ(tags.Count(), 1);
    ASSERT_EQ(tags.GetTags(0)->Count(), 2);
    TTagClass *tag = tags.GetTags(0)->GetTag(0);
    TTargetsClass *targets = tag->GetTargets();
    EXPECT_EQ(targets->TargetTypeValue, "30");
    EXPECT_EQ(targets->TargetType, "CHAPTER");
    // The four kinds share one list in the order of the text: 5, 6, 7, 8.
    ASSERT_EQ(targets->Count(), 4);
    EXPECT_EQ(targets->GetTarget(0)->Kind, utChapter);
    EXPECT_EQ(targets->GetTarget(1)->Kind, utAttachment);
    EXPECT_EQ(targets->GetTarget(2)->Kind, utEdition);
    EXPECT_EQ(targets->GetTarget(3)->Kind, utTrack);
    EXPECT_EQ(targets->GetTarget(3)->UID, "8");
    TSimpleTagClass *simple = tag->GetSimpleTag(1);
    EXPECT_FALSE(simple->IsString);
    // Hex content is kept as its digits and not turned into bytes.
    EXPECT_EQ(simple->Value, "0aff");
    ASSERT_EQ(simple->Count(), 1);
    EXPECT_EQ(simple->GetChild(0)->Name, "C");
    EXPECT_EQ(simple->GetChild(0)->TagLanguageIETF, "und");
    EXPECT_EQ(tags.GetTags(0)->GetTag(1)->GetSimpleTag(1)->Name, "S");
}

TEST(TagsXml, WrittenLayout)
{
    // Built by hand, so the fields start with their own defaults and not with those of the reader:
    // b gets no language and no default flag here, and is written without language elements and
    // with DefaultLanguage 0. A simple tag read without these elements has und and 1 instead.
    TMkTags tags;
    TTagsClass *set = tags.AppendTags();
    TTagClass *tag = set->AppendTag();
    tag->GetTargets()->TargetType = "MOVIE";
    tag->GetTargets()->AppendTarget(utTrack, "123");
    tag->GetTargets()->AppendTarget(utAttachment, "9");
    TSimpleTagClass *a = tag->AppendSimpleTag();
    a->Name = "TITLE";
    a->Value = "Fish & <Chips>";
    a->TagLanguageIETF = "de-CH";
    a->DefaultLanguage = true;
    TSimpleTagClass *b = a->AppendChild();
    b->IsString = false;
    b->Value = "0a0b";
    TTagClass *bare = set->AppendTag(); // only Targets: left out
    bare->GetTargets()->AppendTarget(utEdition, "77");

    QString xml;
    ASSERT_TRUE(SaveTagsXmlText(&tags, xml));
    // Writing to a string must leave no trace in the list: XmlText is empty and WriteToText is off
    // afterwards.
    EXPECT_TRUE(tags.XmlText.isEmpty());
    EXPECT_FALSE(tags.WriteToText);
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!--<!DOCTYPE Tags SYSTEM \"matroskatags.dtd\">-->\n<Tags>"))
        << xml.toStdString();
    // With a single set no set comment is written, and 77 would show that the tag with just
    // Targets got through.
    EXPECT_FALSE(xml.contains("______"));
    EXPECT_FALSE(xml.contains("77"));
    // Taking the indentation off each line lets the order of the elements be compared as one
    // string: type value before type, then the UIDs, and within a Simple the name, content,
    // languages, default flag and children. The ger is worked out from de-CH.
    QString compact;
    for (const QString &line : xml.split('\n'))
        compact += line.trimmed();
    EXPECT_TRUE(compact.contains(
        "<Tag><Targets><TargetTypeValue>50</TargetTypeValue><TargetType>MOVIE</TargetType>"
        "<TrackUID>123</TrackUID><AttachmentUID>9</AttachmentUID></Targets>"
        "<Simple><Name>TITLE</Name><String>Fish &amp; &lt;Chips&gt;</String>"
        "<TagLanguage>ger</TagLanguage><TagLanguageIETF>de-CH</TagLanguageIETF>"
        "<DefaultLanguage>1</DefaultLanguage>"
        "<Simple><Name></Name><Binary format=\"hex\">0a0b</Binary>"
        "<DefaultLanguage>0</DefaultLanguage></Simple></Simple></Tag></Tags>"))
        << compact.toStdString();

    // An empty type value is left out; a language without a single legacy code gives an empty
    // TagLanguage.
    tag->GetTargets()->TargetTypeValue.clear();
    // No legacy code belongs to x-foo. The empty TagLanguage can be read again because a
    // TagLanguageIETF stands beside it; alone it would be refused.
    a->TagLanguageIETF = "x-foo";
    ASSERT_TRUE(SaveTagsXmlText(&tags, xml));
    EXPECT_FALSE(xml.contains("TargetTypeValue"));
    EXPECT_TRUE(xml.contains("<TagLanguage></TagLanguage>")) << xml.toStdString();

    TMkTags back;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&back, xml, error)) << error.toStdString();
    // The child was written with an empty Name, which must not keep it from being read back.
    TSimpleTagClass *child = FirstSimple(back)->GetChild(0);
    EXPECT_FALSE(child->IsString);
    EXPECT_EQ(child->Value, "0a0b");
    EXPECT_EQ(FirstSimple(back)->Value, "Fish & <Chips>");
    EXPECT_EQ(FirstSimple(back)->TagLanguageIETF, "x-foo");
}

TEST(TagsXml, SetComments)
{
    // The number in a set comment is the place of the set, so the empty second set leaves a gap
    // and the third is still called 3.
    TMkTags tags;
    for (int s = 0; s < 3; ++s) {
        TTagsClass *set = tags.AppendTags();
        if (s == 1)
            continue; // an empty set gets no comment
        TSimpleTagClass *simple = set->AppendTag()->AppendSimpleTag();
        simple->Name = QString("N%1").arg(s);
    }
    QString xml;
    ASSERT_TRUE(SaveTagsXmlText(&tags, xml));
    EXPECT_TRUE(xml.contains("<!--______Tags 1______-->"));
    EXPECT_FALSE(xml.contains("______Tags 2______"));
    EXPECT_TRUE(xml.contains("<!--______Tags 3______-->"));
    // Each comment must stand before the tags of its own set and behind those of the set before.
    EXPECT_LT(xml.indexOf("Tags 1"), xml.indexOf("N0"));
    EXPECT_LT(xml.indexOf("N0"), xml.indexOf("Tags 3"));
    EXPECT_LT(xml.indexOf("Tags 3"), xml.indexOf("N2"));

    // Read back into a single set.
    TMkTags back;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&back, xml, error));
    // The comments mean nothing to the reader, so the tags of both written sets end up together.
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.GetTags(0)->Count(), 2);
}

// XML 1.0 allows no control characters below the space but tab, line feed and carriage return, and
// neither U+FFFF nor half a surrogate pair. They have to be dropped on writing, or the text could
// not be parsed again. 0xD800 stands alone before z and goes; the character at the end is a
// complete pair and stays.
TEST(TagsXml, CharactersXmlCannotCarryAreLeftOut)
{
    TMkTags tags;
    TSimpleTagClass *simple = tags.AppendTags()->AppendTag()->AppendSimpleTag();
    simple->Name = QString("A") + QChar(0x01) + "B";
    simple->Value = QString("x") + QChar(0x00) + QChar(0x1F) + "\t\ny" + QChar(0xFFFF)
        + QChar(0xD800) + "z" + QString::fromUtf8("\xF0\x9F\x98\x80");
    simple->TagLanguageIETF = QString("de") + QChar(0x07);
    QString xml;
    ASSERT_TRUE(SaveTagsXmlText(&tags, xml));
    TMkTags back;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&back, xml, error)) << error.toStdString();
    EXPECT_EQ(FirstSimple(back)->Name, "AB");
    EXPECT_EQ(FirstSimple(back)->Value, "x\t\nyz" + QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(FirstSimple(back)->TagLanguageIETF, "de");

    // Carriage returns survive the round trip (a raw one would come back as a line feed).
    simple->Value = "a\r\nb\rc\r";
    // At this point back still holds the first result; the comparison works because a load
    // replaces the list and does not add to it.
    ASSERT_TRUE(SaveTagsXmlText(&tags, xml));
    ASSERT_TRUE(LoadTagsXmlText(&back, xml, error)) << error.toStdString();
    EXPECT_EQ(FirstSimple(back)->Value, simple->Value);
}

TEST(TagsXml, FilesAppendAndErrors)
{
    const QString dir = makeTempDir("tagsxml");
    const QString file = dir + "/t.xml";
    ASSERT_TRUE(writeFile(file, Doc(Simple("<Name>A</Name><String>a</String>")).toUtf8()));

    TMkTags tags;
    QString error;
    // The last flag says append: two loads with true give two sets, and the one with false
    // replaces both.
    LoadTagsXml(&tags, error, file, true);
    EXPECT_TRUE(error.isEmpty());
    LoadTagsXml(&tags, error, file, true);
    EXPECT_EQ(tags.Count(), 2);
    LoadTagsXml(&tags, error, file, false);
    EXPECT_EQ(tags.Count(), 1);

    // A handed-over document is read instead of the file.
    auto doc = std::make_unique<QDomDocument>();
    ASSERT_TRUE(doc->setContent(Doc(Simple("<Name>FromDoc</Name><String>d</String>"))));
    // The path does not exist, which shows that no file is needed when a document is given. The
    // document is moved in, so the test can't use it afterwards.
    LoadTagsXml(&tags, error, dir + "/missing.xml", true, std::move(doc));
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(tags.Count(), 2);
    EXPECT_EQ(tags.GetTags(1)->GetTag(0)->GetSimpleTag(1)->Name, "FromDoc");

    // Missing and malformed files: an error text, the list unchanged.
    LoadTagsXml(&tags, error, dir + "/missing.xml", false);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(tags.Count(), 2);
    ASSERT_TRUE(writeFile(dir + "/bad.xml", "<Tags><Tag><Simple></Tag>"));
    LoadTagsXml(&tags, error, dir + "/bad.xml", false);
    EXPECT_FALSE(error.isEmpty());
    // A parse error has its own text and is not mixed up with the refusal of well-formed XML.
    EXPECT_NE(error, "invalid");
    EXPECT_EQ(tags.Count(), 2);
    EXPECT_FALSE(LoadTagsXmlText(&tags, "not xml at all", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LoadTagsXmlText(&tags, "", error));
    EXPECT_EQ(tags.Count(), 2);

    // Writing: UTF-8 without BOM, LF line ends; an unwritable place gives an error text.
    TMkTags one;
    one.AppendTags()->AppendTag()->AppendSimpleTag()->Value = QString::fromUtf8("Grüße");
    // The same error string went through the failed loads above and must be empty after a save
    // that works.
    SaveTagsXml(&one, error, dir + "/out.xml");
    EXPECT_TRUE(error.isEmpty());
    const QByteArray bytes = readFile(dir + "/out.xml");
    // A byte order mark would stand before these characters and make this fail.
    EXPECT_TRUE(bytes.startsWith("<?xml"));
    EXPECT_TRUE(bytes.contains("Grüße"));
    EXPECT_FALSE(bytes.contains('\r'));
    SaveTagsXml(&one, error, dir + "/no/such/dir/out.xml");
    EXPECT_FALSE(error.isEmpty());
}

// A file that is not well-formed says where as the document parser says it, padding or a
// refusal before the fault included (the document route built a document of every element
// first: seconds and gigabytes for millions of padding elements).
TEST(TagsXml, NotWellFormedSaysWhereAsTheDocumentParser)
{
    // QDomDocument reads the same bytes first and gives the message, line and column to expect, so
    // the test does not depend on the exact wording Qt uses.
    const QString dir = makeTempDir("tagsxml");
    const QString file = dir + "/bad.xml";
    const QByteArray simple = "<Simple><Name>A</Name><String>b</String></Simple>";
    // In turn: a wrong end tag, a thousand padding elements before a wrong root end, an element
    // that would be refused before the same error, a second root, and an unknown entity. In the
    // third row the later syntax error must win over the refusal of Foo.
    const QByteArray cases[] = {
        "<Tags><Tag><Simple></Tag>",
        "<Tags><Tag>" + simple + QByteArray("<EBMLVoid/>").repeated(1000) + "\n</Tag></Tagz>",
        "<Tags><Tag>" + simple + "<Foo/>\n</Tag></Tagz>",
        "<Tags>\n<Tag>" + simple + "</Tag>\n</Tags>\n<Tags/>",
        "<Tags>\n<Tag>" + simple + "&bogus;</Tag></Tags>",
    };
    for (const QByteArray &xml : cases) {
        SCOPED_TRACE(xml.left(60).toStdString());
        ASSERT_TRUE(writeFile(file, xml));
        QString message;
        int line = 0, column = 0;
        // This also guards the table: a row that parsed would have no message to compare with.
        ASSERT_FALSE(QDomDocument().setContent(xml, &message, &line, &column));
        TMkTags tags;
        QString error;
        LoadTagsXml(&tags, error, file, false);
        EXPECT_EQ(error, QStringLiteral("%1: %2 (line %3, column %4)").arg(file, message).arg(line).arg(column));
    }
}

TEST(TagsXml, StatisticsTags)
{
    // A tag counts as statistics when it has a track target and its last simple tag is named
    // exactly _STATISTICS_TAGS. The calls below each break one of these conditions or stand in
    // another set, except for the two that are taken.
    auto statsTag = [](TTagsClass *set, TUIDType kind, const QString &lastName, bool withTarget) {
        TTagClass *tag = set->AppendTag();
        if (withTarget)
            tag->GetTargets()->AppendTarget(kind, "42");
        tag->AppendSimpleTag()->Name = "BPS";
        tag->AppendSimpleTag()->Name = lastName;
        return tag;
    };
    TMkTags other;
    TTagsClass *set = other.AppendTags();
    statsTag(set, utTrack, "_STATISTICS_TAGS", true);       // taken
    statsTag(set, utEdition, "_STATISTICS_TAGS", true);     // wrong kind
    statsTag(set, utTrack, "_STATISTICS_TAGS", false);      // no target
    statsTag(set, utTrack, "_STATISTICS_tags", true);       // name not exact
    set->AppendTag()->GetTargets()->AppendTarget(utTrack, "1"); // no simple tags
    // Renames the BPS of a second matching tag. The condition looks at the last name, so this tag
    // is taken too and can be told from the first.
    statsTag(set, utTrack, "_STATISTICS_TAGS", true)->GetSimpleTag(1)->Name = "SECOND";
    statsTag(other.AppendTags(), utTrack, "_STATISTICS_TAGS", true); // second set ignored

    TMkTags tags;
    tags.AddStatisticsTagsFrom(&other);
    // The list was empty, so one set was made for the two tags; the source without sets further
    // down adds none.
    ASSERT_EQ(tags.Count(), 1);
    ASSERT_EQ(tags.GetTags(0)->Count(), 2);
    EXPECT_EQ(tags.GetTags(0)->GetTag(1)->GetSimpleTag(1)->Name, "SECOND");

    TMkTags none;
    tags.AddStatisticsTagsFrom(&none);
    EXPECT_EQ(tags.Count(), 1);

    const QString dir = makeTempDir("stats");
    TMkTags mine;
    mine.AppendTags()->AppendTag()->AppendSimpleTag()->Name = "MINE";
    // The statistics go in as a second set for the writing alone. The list must be back to one set
    // afterwards, also when the save fails as it does below.
    EXPECT_TRUE(mine.SaveXmlWithStatisticsFrom(dir + "/s.xml", &other));
    EXPECT_EQ(mine.Count(), 1);
    const QString xml = QString::fromUtf8(readFile(dir + "/s.xml"));
    EXPECT_TRUE(xml.contains("______Tags 2______"));
    EXPECT_LT(xml.indexOf("MINE"), xml.indexOf("_STATISTICS_TAGS"));

    EXPECT_FALSE(mine.SaveXmlWithStatisticsFrom(dir + "/no/dir/s.xml", &other));
    EXPECT_FALSE(mine.ErrorText.isEmpty());
    EXPECT_EQ(mine.Count(), 1);
}

TEST(TagsXml, DumpAsText)
{
    TMkTags tags;
    QString text = "old";
    // The text is replaced and not extended: the old content goes although an empty list has
    // nothing to write.
    tags.DumpAsText(text);
    EXPECT_TRUE(text.isEmpty());

    TTagClass *tag = tags.AppendTags()->AppendTag();
    tag->GetTargets()->AppendTarget(utTrack, "123");
    TSimpleTagClass *simple = tag->AppendSimpleTag();
    simple->Name = "TITLE";
    simple->Value = "x";
    simple->TagLanguageIETF = "und";
    simple->DefaultLanguage = true;
    tags.DumpAsText(text);
    // The plus signs give the depth: 1 for a tag, 2 for Targets and simple tags, 3 for a target or
    // a child, and 4 for a child's child.
    EXPECT_EQ(text, "Tags\n"
                    "+Tag\n"
                    "++Targets: TargetTypeValue=50, TargetType=\n"
                    "+++Target: TagTrackUID=123\n"
                    "++SimpleTag: Name=TITLE, String=x, LanguageIETF=und, Default=1\n");

    TSimpleTagClass *child = simple->AppendChild();
    child->Name = "C";
    child->IsString = false;
    child->Value = "ff";
    // D keeps the fields of a new simple tag, which are dumped as an empty String, no language and
    // 0.
    child->AppendChild()->Name = "D";
    tag->GetTargets()->AppendTarget(utAttachment, "5");
    tags.DumpAsText(text);
    EXPECT_TRUE(text.endsWith("+++Target: TagAttachmentUID=5\n"
                              "++SimpleTag: Name=TITLE, String=x, LanguageIETF=und, Default=1\n"
                              "+++SimpleTag: Name=C, Binary=ff, LanguageIETF=, Default=0\n"
                              "++++SimpleTag: Name=D, String=, LanguageIETF=, Default=0\n"))
        << text.toStdString();
}

// A tags file is read in one pass; a document handed over is walked. Both read the same: the
// same elements and the same texts, whitespace-only pieces left out as the document leaves them.
TEST(TagsXml, FileAndDocumentReadAlike)
{
    // The rows hold what two parsers could split or keep differently: comments and processing
    // instructions inside a text, CDATA, character references, spaces, and elements in padding. In
    // the last row the entity n is Name, since character 109 is m, so the name reads "Name &
    // Name"; its ATTLIST gives a Binary without the attribute the format hex.
    const QString cases[] = {
        Doc(Simple("<Name>  </Name><String> a </String>")),
        Doc(Simple("<Name>A<!--b-->B <?c?> C</Name><String><![CDATA[ x < y ]]></String>")),
        Doc(Simple("<Name><![CDATA[   ]]></Name><String>1 &amp; 2 &lt; &#13;&#10;3</String>")),
        Doc(Simple("<Name>A<!-- note -->B<?pi x?></Name><String>s</String><TagLanguage>ger</TagLanguage>")),
        Doc(Simple("<EBMLVoid><x:Name xmlns:x=\"urn:a\">N</x:Name></EBMLVoid><Name>M</Name><String>s</String>"
                   "<DefaultLanguage> 0 </DefaultLanguage>")),
        Doc("<Tag><Targets><TargetTypeValue> \t 50\t</TargetTypeValue><TrackUID> 7 </TrackUID>"
            "<ChapterUID>1<!--i-->2</ChapterUID></Targets><Simple><Name>T</Name><String>t</String>"
            "<Simple><Name>S</Name><String>s</String><Simple><Name>deep</Name><String>d</String></Simple></Simple>"
            "</Simple></Tag>"
            "<Tag>text<Simple><Name>S</Name><String>s</String></Simple><Targets><EditionUID>9</EditionUID></Targets></Tag>"),
        "<!-- before --><?xml-stylesheet href=\"a\"?>\n<Tags><Tag><Simple><Name>N</Name><String>v</String></Simple></Tag></Tags>\n<!-- after -->",
        // A document type as mkvextract writes it, and one whose entities and defaults the
        // readers resolve.
        "<?xml version=\"1.0\"?>\n<!DOCTYPE Tags SYSTEM \"matroskatags.dtd\">\n<Tags>" + Simple("<Name>N</Name><String>S</String>")
            + "</Tags>",
        "<!DOCTYPE Tags [<!ENTITY n 'Na&#109;e'><!ATTLIST Binary format CDATA 'hex'>"
        "<!ATTLIST EBMLVoid x CDATA 'y'>]>\n<Tags>" + Simple("<Name>&n; &amp; &n;</Name><Binary>AAEC</Binary>") + "</Tags>",
    };
    for (const QString &xml : cases) {
        SCOPED_TRACE(xml.toStdString());
        TMkTags streamed;
        QString error;
        ASSERT_TRUE(LoadTagsXmlText(&streamed, xml, error)) << error.toStdString();
        auto document = std::make_unique<QDomDocument>();
        ASSERT_TRUE(document->setContent(xml));
        TMkTags walked;
        // The file name can be empty as the document takes its place.
        LoadTagsXml(&walked, error, QString(), false, std::move(document));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // The same two strings are compared twice, first as dumps and then as written XML.
        QString a, b;
        streamed.DumpAsText(a);
        walked.DumpAsText(b);
        EXPECT_EQ(a, b);
        ASSERT_TRUE(SaveTagsXmlText(&streamed, a));
        ASSERT_TRUE(SaveTagsXmlText(&walked, b));
        EXPECT_EQ(a, b);
    }
}

// Streamed text and handed-over document, each dumped and written.
QStringList ReadBothWays(const QString &xml, QString &error)
{
    // The list is filled only once both reads have worked, so it holds either nothing or four
    // texts: streamed dump, walked dump, streamed XML, walked XML. Callers rely on this order and
    // test for size 4 before using an index. If the streamed read is refused, the document route
    // is not tried and error holds the streamed refusal.
    QStringList out;
    TMkTags streamed;
    if (!LoadTagsXmlText(&streamed, xml, error))
        return out;
    auto document = std::make_unique<QDomDocument>();
    if (!document->setContent(xml)) {
        error = "no document";
        return out;
    }
    TMkTags walked;
    LoadTagsXml(&walked, error, QString(), false, std::move(document));
    // An empty error is the sign that the walk worked.
    if (!error.isEmpty())
        return out;
    QString dump, written;
    streamed.DumpAsText(dump);
    out << dump;
    walked.DumpAsText(dump);
    out << dump;
    SaveTagsXmlText(&streamed, written);
    out << written;
    SaveTagsXmlText(&walked, written);
    out << written;
    return out;
}

// The element names of the file format (TagName, TagTargets, ...) mean what the short names
// mean, in their place only; nothing written uses them.
TEST(TagsXml, FormatNamesReadAsTheShortOnes)
{
    // The second text is a whole tag to read for comparison, or in the refusal rows the start of
    // the error. A refusal names the element as it is spelled but the rule by its short name: a
    // TagName after a Name is called a second Name.
    const struct
    {
        const char *format;
        const char *shortForm; // or how the refusal begins
    } cases[] = {
        {"<Tag><Targets><TagTargetTypeValue>70</TagTargetTypeValue></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>",
         "<Tag><Targets><TargetTypeValue>70</TargetTypeValue></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>"},
        {"<Tag><Targets><TagTargetType>COLLECTION</TagTargetType></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>",
         "<Tag><Targets><TargetType>COLLECTION</TargetType></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>"},
        {"<Tag><TagTargets><TargetTypeValue>30</TargetTypeValue><TrackUID>7</TrackUID></TagTargets><Simple><Name>N</Name><String>v</String></Simple></Tag>",
         "<Tag><Targets><TargetTypeValue>30</TargetTypeValue><TrackUID>7</TrackUID></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>"},
        {"<Tag><Targets/><Simple><TagName>TITLE</TagName><String>v</String></Simple></Tag>",
         "<Tag><Targets/><Simple><Name>TITLE</Name><String>v</String></Simple></Tag>"},
        {"<Tag><Targets/><Simple><Name>N</Name><TagString>hello</TagString></Simple></Tag>",
         "<Tag><Targets/><Simple><Name>N</Name><String>hello</String></Simple></Tag>"},
        {"<Tag><Targets/><Simple><Name>N</Name><TagBinary format=\"hex\">0A0b</TagBinary></Simple></Tag>",
         "<Tag><Targets/><Simple><Name>N</Name><Binary format=\"hex\">0A0b</Binary></Simple></Tag>"},
        {"<Tag><Targets/><Simple><Name>N</Name><TagBinary>AAE=</TagBinary></Simple></Tag>",
         "<Tag><Targets/><Simple><Name>N</Name><Binary>AAE=</Binary></Simple></Tag>"},
        {"<Tag><Targets/><Simple><Name>N</Name><String>v</String><TagDefault>0</TagDefault></Simple></Tag>",
         "<Tag><Targets/><Simple><Name>N</Name><String>v</String><DefaultLanguage>0</DefaultLanguage></Simple></Tag>"},
        {"<Tag><Targets/><TagSimple><Name>A</Name><String>a</String><TagSimple><Name>B</Name><String>b</String></TagSimple></TagSimple></Tag>",
         "<Tag><Targets/><Simple><Name>A</Name><String>a</String><Simple><Name>B</Name><String>b</String></Simple></Simple></Tag>"},
        // Both spellings in one element count as the same element twice, which mkvmerge
        // refuses; out of their place, or no name mkvmerge knows, they are refused alike.
        {"<Tag><Targets/><Simple><Name>A</Name><TagName>B</TagName></Simple></Tag>",
         "<TagName> in line 2 is a second <Name> beneath <Simple>"},
        {"<Tag><Targets/><Simple><TagString>s</TagString><String>t</String></Simple></Tag>",
         "<String> in line 2 is a second <String> beneath <Simple>"},
        {"<Tag><TagTargets><TagTargetTypeValue>30</TagTargetTypeValue></TagTargets><Targets/><Simple><Name>N</Name><String>v</String></Simple></Tag>",
         "<Targets> in line 2 is a second <Targets> beneath <Tag>"},
        {"<Tag><Targets/><Simple><TagDefault>0</TagDefault><DefaultLanguage>1</DefaultLanguage></Simple></Tag>",
         "<DefaultLanguage> in line 2 is a second <DefaultLanguage> beneath <Simple>"},
        {"<Tag><Targets><TagName>N</TagName></Targets><Simple><Name>N</Name><String>v</String></Simple></Tag>",
         "<TagName> in line 2 is no valid child element of <Targets>"},
        {"<Tag><Targets/><Simple><Name>A</Name><TagTargetType>T</TagTargetType></Simple></Tag>",
         "<TagTargetType> in line 2 is no valid child element of <Simple>"},
        {"<Tag><Targets/><Simple><SimpleTag><Name>B</Name></SimpleTag></Simple></Tag>",
         "<SimpleTag> in line 2 is no valid child element of <Simple>"},
        {"<Tag><Targets/><Simple><Tagname>C</Tagname></Simple></Tag>",
         "<Tagname> in line 2 is no valid child element of <Simple>"},
        {"<Tag><Targets/><Simple><String>x</String><TagBinary format=\"hex\">0A0b</TagBinary></Simple></Tag>",
         "<TagBinary> in line 2 stands beside <String> beneath <Simple>"},
    };
    // Looks for start tags with the long names. TagLanguage is not in the list, as it is written
    // under that very name.
    const QRegularExpression formatName("<Tag(Targets|TargetType|Simple|Name|String|Binary|Default|TrackUID|"
                                        "EditionUID|ChapterUID)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        QString error;
        const QStringList read = ReadBothWays(Doc(c.format), error);
        // Tells the two kinds of row apart: a short form begins with a complete Tag start tag
        // including its closing bracket, while a refusal begins with another element, even if that
        // is TagName or Tagname.
        if (QByteArray(c.shortForm).startsWith('<') && !QByteArray(c.shortForm).startsWith("<Tag>")) {
            EXPECT_TRUE(read.isEmpty());
            EXPECT_TRUE(error.startsWith(QLatin1String(c.shortForm))) << error.toStdString();
            continue;
        }
        ASSERT_EQ(read.size(), 4) << error.toStdString();
        const QStringList expected = ReadBothWays(Doc(c.shortForm), error);
        ASSERT_EQ(expected.size(), 4) << error.toStdString();
        // Compares the dumps and the written XML of both routes with those of the short form at
        // once.
        EXPECT_EQ(read, expected);
        EXPECT_FALSE(read[2].contains(formatName)) << read[2].toStdString();
    }
}

// TargetTypeValue as mkvmerge reads it (blanks and tabs around, a plus sign, leading zeros, up
// to 2^64 - 1) and what it refuses; an empty language that counts is refused as mkvmerge refuses
// it. Either way the file is read or refused alike on both routes, and what is read is written
// the same again.
TEST(TagsXml, TypeValuesAndEmptyLanguagesAsMkvmergeTakesThem)
{
    // A row fills either targets or simple, and an empty value means refusal. Blanks, tabs, one
    // plus sign and leading zeros are dropped, so " \t+0070 \t" gives 70; 2^64 is one too many,
    // and line breaks, a no-break space, a second sign and digits of another script are refused.
    // element begins the error text: the bare name for a bad number, the name in angle brackets
    // for a second element or an empty language.
    const struct
    {
        QString targets;
        QString simple;
        QString value;    // TargetTypeValue, or the language when simple is given; empty: refused
        QString element;  // named in the refusal
    } cases[] = {
        {"<TargetTypeValue>70</TargetTypeValue>", {}, "70", {}},
        {"<TargetTypeValue> \t+0070 \t</TargetTypeValue>", {}, "70", {}},
        {"<TargetTypeValue>0</TargetTypeValue>", {}, "0", {}},
        {"<TargetTypeValue>300</TargetTypeValue>", {}, "300", {}},
        {"<TargetTypeValue>18446744073709551615</TargetTypeValue>", {}, "18446744073709551615", {}},
        {"<TargetTypeValue>7&#x30;</TargetTypeValue>", {}, "70", {}},
        {"<TargetTypeValue><![CDATA[60]]></TargetTypeValue>", {}, "60", {}},
        {"<TargetTypeValue></TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue/>", {}, {}, "TargetTypeValue"},
        {"<TagTargetTypeValue>  </TagTargetTypeValue>", {}, {}, "TagTargetTypeValue"},
        {"<TargetTypeValue>\n50\n</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>50&#13;</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>+</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>++5</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>-1</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>0x46</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>5 0</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>&#160;50</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {QString::fromUtf8("<TargetTypeValue>\u0665\u0660</TargetTypeValue>"), {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>18446744073709551616</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        // A second one is refused as mkvmerge refuses it, whatever it holds.
        {"<TargetTypeValue></TargetTypeValue><TargetTypeValue>30</TargetTypeValue>", {}, {}, "TargetTypeValue"},
        {"<TargetTypeValue>30</TargetTypeValue><TargetTypeValue>40</TargetTypeValue>", {}, {}, "<TargetTypeValue>"},
        {{}, "<TagLanguage>ger</TagLanguage>", "de", {}},
        {{}, "<TagLanguage></TagLanguage>", {}, "<TagLanguage>"},
        {{}, "<TagLanguage> </TagLanguage>", {}, "<TagLanguage>"},
        {{}, "<TagLanguageIETF></TagLanguageIETF>", {}, "<TagLanguageIETF>"},
        {{}, "<TagLanguage>ger</TagLanguage><TagLanguageIETF/>", {}, "<TagLanguageIETF>"},
        // The TagLanguage is not used beside a TagLanguageIETF, so it may be empty.
        {{}, "<TagLanguage></TagLanguage><TagLanguageIETF>fr</TagLanguageIETF>", "fr", {}},
        {{}, "<TagLanguageIETF>fr</TagLanguageIETF><TagLanguage/>", "fr", {}},
    };
    for (const auto &c : cases) {
        // The element stands in line 4 (the declaration, <Tags>, <Tag> before it).
        const QString xml = "<?xml version=\"1.0\"?>\n<Tags>\n<Tag><Targets>" + c.targets + "</Targets>\n<Simple>"
            + c.simple + "<Name>A</Name><String>a</String></Simple></Tag></Tags>";
        const int line = c.simple.isEmpty() ? 3 : 4;
        const QString where = c.element + QStringLiteral(" in line %1").arg(line);
        SCOPED_TRACE(xml.toStdString());
        QString error;
        const QStringList read = ReadBothWays(xml, error);
        if (c.value.isEmpty()) {
            EXPECT_TRUE(read.isEmpty());
            EXPECT_TRUE(error.startsWith(where)) << error.toStdString();
            // ReadBothWays stopped at the streamed refusal, so the document route is tried here on
            // its own and must name the same element and line.
            auto document = std::make_unique<QDomDocument>();
            ASSERT_TRUE(document->setContent(xml));
            TMkTags walked;
            LoadTagsXml(&walked, error, QString(), false, std::move(document));
            EXPECT_TRUE(error.startsWith(where)) << error.toStdString();
            // The set put in beforehand must survive, since a refused text leaves the list as it
            // was.
            TMkTags kept;
            kept.AppendTags();
            EXPECT_FALSE(LoadTagsXmlText(&kept, xml, error));
            EXPECT_TRUE(error.startsWith(where)) << error.toStdString();
            EXPECT_EQ(kept.Count(), 1);
            continue;
        }
        ASSERT_EQ(read.size(), 4) << error.toStdString();
        EXPECT_EQ(read[0], read[1]);
        EXPECT_EQ(read[2], read[3]);
        TMkTags tags;
        ASSERT_TRUE(LoadTagsXmlText(&tags, xml, error));
        if (c.simple.isEmpty())
            EXPECT_EQ(tags.GetTags(0)->GetTag(0)->GetTargets()->TargetTypeValue, c.value);
        else
            EXPECT_EQ(FirstSimple(tags)->TagLanguageIETF, c.value);
        // The written XML is read and written once more and must not change: a value such as +0070
        // already became 70 the first time.
        const QStringList again = ReadBothWays(read[2], error);
        ASSERT_EQ(again.size(), 4) << error.toStdString();
        EXPECT_EQ(again[2], read[2]);
    }
}

} // namespace
