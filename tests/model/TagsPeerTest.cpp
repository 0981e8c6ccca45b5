// Tags XML exchanged with MKVToolNix.
#include "model/MatroskaTagsXml.h"

#include "common/TagsXmlRoutes.h"
#include "common/TestSupport.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using testsupport::makeTempDir;
using testsupport::runTool;
using testsupport::writeFile;

namespace {

// A Matroska file with one subtitle track, written by mkvmerge with its statistics tags.
QString MakeMkv(const QString &dir)
{
    const QString srt = dir + "/sub.srt";
    EXPECT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n"
                               "2\n00:00:03,000 --> 00:00:04,000\nWorld\n"));
    const QString mkv = dir + "/t.mkv";
    QByteArray out;
    const int rc = runTool("mkvmerge", {"-o", mkv, srt}, &out);
    EXPECT_TRUE(rc == 0 || rc == 1) << out.toStdString();
    return mkv;
}

// "name|value|language" of every simple tag of every tag without track target, in order.
QStringList GlobalSimpleTags(const TMkTags &tags)
{
    QStringList out;
    std::function<void(const TSimpleTagClass *, const QString &)> add =
        [&](const TSimpleTagClass *s, const QString &prefix) {
            out << prefix + s->Name + "|" + (s->IsString ? "S:" : "B:") + s->Value + "|"
                    + s->TagLanguageIETF;
            for (int c = 0; c < s->Count(); ++c)
                add(s->GetChild(c), prefix + "+");
        };
    for (int s = 0; s < tags.Count(); ++s)
        for (int t = 0; t < tags.GetTags(s)->Count(); ++t) {
            const TTagClass *tag = tags.GetTags(s)->GetTag(t);
            const TTargetClass *first = tag->GetTargets()->GetTarget(0);
            if (first && first->Kind == utTrack)
                continue;
            for (int k = 1; k < tag->Count(); ++k)
                add(tag->GetSimpleTag(k), QString());
        }
    return out;
}

TEST(TagsPeer, StatisticsTagsFromMkvmerge)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    const QString mkv = MakeMkv(dir);
    QByteArray out;
    ASSERT_EQ(runTool("mkvextract", {mkv, "tags", dir + "/s.xml"}, &out), 0) << out.toStdString();

    TMkTags tags;
    QString error;
    LoadTagsXml(&tags, error, dir + "/s.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(tags.Count(), 1);
    const TTagClass *tag = tags.GetTags(0)->GetTag(0);
    ASSERT_NE(tag, nullptr);
    const TTargetClass *target = tag->GetTargets()->GetTarget(0);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Kind, utTrack);
    EXPECT_TRUE(IsValidTargetUID(target->UID));
    EXPECT_EQ(tag->GetSimpleTag(tag->Count() - 1)->Name, "_STATISTICS_TAGS");
    EXPECT_EQ(tag->GetSimpleTag(1)->TagLanguageIETF, "und");

    QString duration;
    EXPECT_TRUE(tags.GetTrackTagValue(target->UID, duration));
    EXPECT_EQ(duration, "00:00:03.000000000");

    // The statistics set is picked up and written beside other tags.
    TMkTags mine;
    mine.AppendTags()->AppendTag()->AppendSimpleTag()->Name = "TITLE";
    EXPECT_TRUE(mine.SaveXmlWithStatisticsFrom(dir + "/with_stats.xml", &tags));
    TMkTags back;
    LoadTagsXml(&back, error, dir + "/with_stats.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QString again;
    EXPECT_TRUE(back.GetTrackTagValue(target->UID, again));
    EXPECT_EQ(again, duration);
}

TEST(TagsPeer, OurXmlThroughMkvpropedit)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("mkvpropedit");
    const QString dir = makeTempDir("tagspeer");
    const QString mkv = MakeMkv(dir);

    TMkTags tags;
    TTagClass *tag = tags.AppendTags()->AppendTag();
    tag->GetTargets()->TargetType = "MOVIE";
    TSimpleTagClass *title = tag->AppendSimpleTag();
    title->Name = "TITLE";
    title->Value = QString::fromUtf8("Grüße & <more>") + QChar(0x01);
    title->TagLanguageIETF = "de-CH";
    title->DefaultLanguage = true;
    TSimpleTagClass *sub = title->AppendChild();
    sub->Name = "SUBTITLE";
    sub->Value = "nested";
    sub->TagLanguageIETF = "en";
    TSimpleTagClass *data = tag->AppendSimpleTag();
    data->Name = "MY_DATA";
    data->IsString = false;
    data->Value = "0a0bff";
    data->TagLanguageIETF = "und";
    TSimpleTagClass *french = tag->AppendSimpleTag();
    french->Name = "COMMENT";
    french->Value = "bonjour";
    french->TagLanguageIETF = "fr";

    QString error;
    SaveTagsXml(&tags, error, dir + "/ours.xml");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    QByteArray out;
    ASSERT_EQ(runTool("mkvpropedit", {mkv, "--tags", "global:" + dir + "/ours.xml"}, &out), 0)
        << out.toStdString();
    ASSERT_EQ(runTool("mkvextract", {mkv, "tags", dir + "/back.xml"}, &out), 0) << out.toStdString();

    // The legacy TagLanguage we wrote is what mkvextract gives back.
    const QByteArray backBytes = testsupport::readFile(dir + "/back.xml");
    EXPECT_TRUE(backBytes.contains("<TagLanguage>ger</TagLanguage>")) << backBytes.toStdString();
    EXPECT_TRUE(backBytes.contains("<TagLanguage>fre</TagLanguage>")) << backBytes.toStdString();

    TMkTags back;
    LoadTagsXml(&back, error, dir + "/back.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(GlobalSimpleTags(back), GlobalSimpleTags(tags).replaceInStrings(QString(QChar(0x01)), ""));
    EXPECT_EQ(GlobalSimpleTags(back).size(), 4);
}

// mkvextract leaves TagDefault out when it is 1: a load and save of an mkvmerge-made file must
// keep every tag default, and a tag switched off must stay off after the round trip.
TEST(TagsPeer, DefaultFlagsSurviveASaveThroughMkvpropedit)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("mkvpropedit");
    const QString dir = makeTempDir("tagspeer");
    const QString mkv = MakeMkv(dir);
    QByteArray out;
    ASSERT_EQ(runTool("mkvextract", {mkv, "tags", dir + "/made.xml"}, &out), 0) << out.toStdString();
    ASSERT_FALSE(testsupport::readFile(dir + "/made.xml").contains("DefaultLanguage"));

    auto defaults = [](const TMkTags &tags) {
        QString flags;
        std::function<void(const TSimpleTagClass *)> add = [&](const TSimpleTagClass *s) {
            flags += s->DefaultLanguage ? '1' : '0';
            for (int c = 0; c < s->Count(); ++c)
                add(s->GetChild(c));
        };
        for (int s = 0; s < tags.Count(); ++s)
            for (int t = 0; t < tags.GetTags(s)->Count(); ++t)
                for (int k = 1; k < tags.GetTags(s)->GetTag(t)->Count(); ++k)
                    add(tags.GetTags(s)->GetTag(t)->GetSimpleTag(k));
        return flags;
    };
    TMkTags tags;
    QString error;
    LoadTagsXml(&tags, error, dir + "/made.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString made = defaults(tags);
    ASSERT_GE(made.size(), 5);
    EXPECT_EQ(made, QString(made.size(), '1'));

    tags.GetTags(0)->GetTag(0)->GetSimpleTag(1)->DefaultLanguage = false;
    SaveTagsXml(&tags, error, dir + "/saved.xml");
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(runTool("mkvpropedit", {mkv, "--tags", "all:" + dir + "/saved.xml"}, &out), 0)
        << out.toStdString();
    ASSERT_EQ(runTool("mkvextract", {mkv, "tags", dir + "/back.xml"}, &out), 0) << out.toStdString();
    TMkTags back;
    LoadTagsXml(&back, error, dir + "/back.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(defaults(back), "0" + QString(made.size() - 1, '1'));
}

// Targets named as the file format names them (TagTrackUID...) or as the tools write them
// (TrackUID...): both are read as mkvmerge reads them, and written in the short form.
TEST(TagsPeer, TargetsInBothSpellingsAreReadAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    // The edition and chapter the tags name: mkvmerge drops tags of targets the file lacks.
    ASSERT_TRUE(writeFile(dir + "/chapters.xml",
                          "<?xml version=\"1.0\"?><Chapters><EditionEntry><EditionUID>222</EditionUID><ChapterAtom>"
                          "<ChapterUID>333</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                          "</ChapterAtom></EditionEntry></Chapters>"));
    auto tag = [](const QByteArray &value, const QByteArray &targets) {
        return "<Tag><Targets>" + targets + "</Targets><Simple><Name>N</Name><String>" + value + "</String></Simple></Tag>";
    };
    const QByteArray xml =
        "<?xml version=\"1.0\"?><Tags>"
        + tag("track", "<TargetTypeValue>50</TargetTypeValue><TagTrackUID>111</TagTrackUID>")
        + tag("edition", "<TargetTypeValue>50</TargetTypeValue><TagEditionUID>222</TagEditionUID>")
        + tag("chapter", "<TargetTypeValue>30</TargetTypeValue><TagChapterUID>333</TagChapterUID>")
        + tag("attachment", "<TargetTypeValue>50</TargetTypeValue><TagAttachmentUID>444</TagAttachmentUID>")
        + tag("mixed", "<TargetTypeValue>50</TargetTypeValue><TrackUID>555</TrackUID><TagTrackUID>666</TagTrackUID>"
                       "<ChapterUID>333</ChapterUID><TagEditionUID>222</TagEditionUID>")
        + tag("global", "<TargetTypeValue>50</TargetTypeValue>") + "</Tags>";
    ASSERT_TRUE(writeFile(dir + "/tags.xml", xml));

    // What mkvmerge makes of the file, read back from mkvextract's short names.
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    QByteArray out;
    ASSERT_EQ(runTool("mkvmerge", {"-o", dir + "/t.mkv", "--chapters", dir + "/chapters.xml", "--global-tags",
                                   dir + "/tags.xml", "--disable-track-statistics-tags", srt},
                      &out),
              0)
        << out.toStdString();
    ASSERT_EQ(runTool("mkvextract", {dir + "/t.mkv", "tags", dir + "/back.xml"}, &out), 0) << out.toStdString();
    // "value: kind uid, ..." of every tag.
    auto targets = [](const TMkTags &tags) {
        QStringList lines;
        for (int s = 0; s < tags.Count(); ++s)
            for (int t = 0; t < tags.GetTags(s)->Count(); ++t) {
                const TTagClass *tag = tags.GetTags(s)->GetTag(t);
                QStringList uids;
                for (int u = 0; u < tag->GetTargets()->Count(); ++u)
                    uids << QStringLiteral("%1 %2").arg(int(tag->GetTargets()->GetTarget(u)->Kind))
                                .arg(tag->GetTargets()->GetTarget(u)->UID);
                lines << tag->GetSimpleTag(1)->Value + ": " + uids.join(", ");
            }
        return lines;
    };
    TMkTags peer;
    QString error;
    LoadTagsXml(&peer, error, dir + "/back.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(targets(peer).size(), 6) << targets(peer).join('\n').toStdString();
    ASSERT_EQ(targets(peer).last(), "global: ");

    // The file read through the stream and through the document alike.
    TMkTags fromFile;
    LoadTagsXml(&fromFile, error, dir + "/tags.xml", false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(targets(fromFile), targets(peer));
    auto document = std::make_unique<QDomDocument>();
    ASSERT_TRUE(document->setContent(xml));
    TMkTags fromDocument;
    LoadTagsXml(&fromDocument, error, QString(), false, std::move(document));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(targets(fromDocument), targets(peer));

    // Written as the program writes targets.
    QString written;
    ASSERT_TRUE(SaveTagsXmlText(&fromFile, written));
    EXPECT_FALSE(written.contains("<TagTrackUID>")) << written.toStdString();
    EXPECT_EQ(written.count("<TrackUID>"), 3);
    EXPECT_EQ(written.count("<EditionUID>"), 2);
    EXPECT_EQ(written.count("<ChapterUID>"), 2);
    EXPECT_EQ(written.count("<AttachmentUID>"), 1);
}

// What mkvmerge puts into a file from a tags file (global tags of a one-track file), as
// mkvextract gives it back; empty with the tool's words in refusal when mkvmerge refuses it.
QString MuxedAndExtracted(const QString &dir, const QString &tagsFile, QString *refusal = nullptr)
{
    const QString srt = dir + "/sub.srt";
    if (!QFile::exists(srt))
        EXPECT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const QString mkv = dir + "/muxed.mkv";
    const QString back = dir + "/extracted.xml";
    QFile::remove(mkv);
    QFile::remove(back);
    QByteArray out;
    const int rc = runTool("mkvmerge", {"-o", mkv, "--global-tags", tagsFile, "--disable-track-statistics-tags", srt},
                           &out);
    if (rc != 0) {
        if (refusal)
            *refusal = QString::fromUtf8(out);
        EXPECT_EQ(rc, 2) << out.toStdString();
        return {};
    }
    EXPECT_EQ(runTool("mkvextract", {mkv, "tags", back}, &out), 0) << out.toStdString();
    return back;
}

QString Dump(const QString &file, QString &error)
{
    TMkTags tags;
    LoadTagsXml(&tags, error, file, false);
    QString dump;
    tags.DumpAsText(dump);
    return dump;
}

// The element names of the file format, which mkvmerge reads as its short ones: read as mkvmerge
// reads them (the oracle: what mkvextract gives back from the file mkvmerge made of the same
// tags file), saved in the short spelling, and the saved file again muxed to the same.
TEST(TagsPeer, FormatNamesAreReadAsMkvmergeReadsThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    const struct
    {
        const char *spelling;
        const char *tag; // one Tag element
        const char *meant; // a line of our dump the spelling must give
    } cases[] = {
        {"TagTargetTypeValue",
         "<Tag><Targets><TagTargetTypeValue>70</TagTargetTypeValue></Targets><Simple><Name>A</Name><String>a</String></Simple></Tag>",
         "++Targets: TargetTypeValue=70, TargetType="},
        {"TagTargetType",
         "<Tag><Targets><TargetTypeValue>70</TargetTypeValue><TagTargetType>COLLECTION</TagTargetType></Targets>"
         "<Simple><Name>A</Name><String>a</String></Simple></Tag>",
         "++Targets: TargetTypeValue=70, TargetType=COLLECTION"},
        {"TagTargets",
         "<Tag><TagTargets><TargetTypeValue>30</TargetTypeValue><TrackUID>111</TrackUID></TagTargets>"
         "<Simple><Name>A</Name><String>a</String></Simple></Tag>",
         "+++Target: TagTrackUID=111"},
        {"TagName", "<Tag><Targets/><Simple><TagName>TITLE</TagName><String>t</String></Simple></Tag>",
         "++SimpleTag: Name=TITLE, String=t, LanguageIETF=und, Default=1"},
        {"TagString", "<Tag><Targets/><Simple><Name>TITLE</Name><TagString>hello</TagString></Simple></Tag>",
         "++SimpleTag: Name=TITLE, String=hello, LanguageIETF=und, Default=1"},
        {"TagBinary",
         "<Tag><Targets/><Simple><Name>DATA</Name><TagBinary format=\"hex\">0a0b</TagBinary></Simple></Tag>",
         "++SimpleTag: Name=DATA, Binary=0a0b, LanguageIETF=und, Default=1"},
        {"TagDefault",
         "<Tag><Targets/><Simple><Name>A</Name><String>a</String><TagLanguage>ger</TagLanguage><TagDefault>0</TagDefault></Simple></Tag>",
         "++SimpleTag: Name=A, String=a, LanguageIETF=de, Default=0"},
        {"TagSimple",
         "<Tag><Targets/><Simple><Name>A</Name><String>a</String><TagSimple><Name>B</Name><String>b</String></TagSimple></Simple>"
         "<TagSimple><Name>C</Name><String>c</String></TagSimple></Tag>",
         "+++SimpleTag: Name=B, String=b, LanguageIETF=und, Default=1"},
        {"all at once",
         "<Tag><TagTargets><TagTargetTypeValue>70</TagTargetTypeValue><TagTargetType>COLLECTION</TagTargetType>"
         "<TagTrackUID>222</TagTrackUID></TagTargets><TagSimple><TagName>TITLE</TagName><TagString>x</TagString>"
         "<TagLanguage>fre</TagLanguage><TagDefault>0</TagDefault><TagSimple><TagName>RAW</TagName>"
         "<TagBinary>AAE=</TagBinary></TagSimple></TagSimple></Tag>",
         "+++SimpleTag: Name=RAW, Binary=0001, LanguageIETF=und, Default=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spelling);
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, QByteArray("<?xml version=\"1.0\"?>\n<Tags>") + c.tag + "</Tags>\n"));
        // read
        QString error;
        const QString ours = Dump(file, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(ours.split('\n').contains(c.meant)) << ours.toStdString();
        // mux and extract: the oracle
        QString refusal;
        const QString peer = MuxedAndExtracted(dir, file, &refusal);
        ASSERT_FALSE(peer.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(Dump(peer, error), ours);
        // save: the program's own spelling, read and muxed to the same
        TMkTags tags;
        LoadTagsXml(&tags, error, file, false);
        const QString saved = dir + "/saved.xml";
        SaveTagsXml(&tags, error, saved);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QByteArray written = testsupport::readFile(saved);
        EXPECT_FALSE(QString::fromUtf8(written).contains(
            QRegularExpression("<Tag(Targets|TargetType|Simple|Name|String|Binary|Default|TrackUID)")))
            << written.toStdString();
        EXPECT_EQ(Dump(saved, error), ours);
        const QString savedPeer = MuxedAndExtracted(dir, saved, &refusal);
        ASSERT_FALSE(savedPeer.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(Dump(savedPeer, error), ours);
    }
}

// TargetTypeValue texts and empty languages: the program reads what mkvmerge reads, to the same
// value, and refuses what mkvmerge refuses; what it reads it writes so that mkvmerge takes it.
TEST(TagsPeer, TypeValuesAndEmptyLanguagesAsMkvmergeTakesThem)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    const struct
    {
        const char *targets;
        const char *simple;
        bool read;
        bool nested = false; // in a simple tag nested in the first
    } cases[] = {
        {"<TargetTypeValue> \t+070\t</TargetTypeValue>", "", true},
        {"<TargetTypeValue>18446744073709551615</TargetTypeValue>", "", true},
        {"<TargetTypeValue>7&#x30;</TargetTypeValue>", "", true},
        {"<TargetTypeValue></TargetTypeValue>", "", false},
        {"<TagTargetTypeValue>  </TagTargetTypeValue>", "", false},
        {"<TargetTypeValue>\n50\n</TargetTypeValue>", "", false},
        {"<TargetTypeValue>0x46</TargetTypeValue>", "", false},
        {"<TargetTypeValue>-1</TargetTypeValue>", "", false},
        {"<TargetTypeValue>18446744073709551616</TargetTypeValue>", "", false},
        {"", "<TagLanguage>ger</TagLanguage>", true},
        {"", "<TagLanguage></TagLanguage>", false},
        {"", "<TagLanguageIETF></TagLanguageIETF>", false},
        {"", "<TagLanguage>ger</TagLanguage><TagLanguageIETF> </TagLanguageIETF>", false},
        {"", "<TagLanguage></TagLanguage><TagLanguageIETF>fr</TagLanguageIETF>", true},
        // Legacy codes as mkvmerge reads and writes them: qtz came back with an empty
        // TagLanguage, which mkvmerge refuses.
        {"", "<TagLanguage>qtz</TagLanguage>", true},
        {"", "<TagLanguageIETF>qtz</TagLanguageIETF>", true},
        {"", "<TagLanguage>iw</TagLanguage>", true},
        {"", "<TagLanguage>mol</TagLanguage>", true},
        {"", "<TagLanguage>ENG</TagLanguage>", true},
        {"", "<TagLanguage>yue</TagLanguage>", true},
        {"", "<TagLanguage>en-GB</TagLanguage>", true},
        {"", "<TagLanguage>xyz</TagLanguage><TagLanguageIETF>fr</TagLanguageIETF>", true},
        {"", "<TagLanguage> eng </TagLanguage>", false},
        {"", "<TagLanguage>xyz</TagLanguage>", false},
        {"", "<TagLanguage>en-UK</TagLanguage>", false},
        // Both read as language tags: one line end at the end is taken, no other blank.
        {"", "<TagLanguage>ger\n</TagLanguage>", true},
        {"", "<TagLanguageIETF>de\n</TagLanguageIETF>", true},
        {"", "<TagLanguage>ger\n\n</TagLanguage>", false},
        {"", "<TagLanguage>ger \n</TagLanguage>", false},
        {"", "<TagLanguageIETF>de </TagLanguageIETF>", false},
        {"", "<TagLanguageIETF>\tde</TagLanguageIETF>", false},
        {"", "<TagLanguageIETF>\nde</TagLanguageIETF>", false},
        {"", "<TagLanguageIETF>de\n </TagLanguageIETF>", false},
        // mkvmerge keeps an empty language of a nested simple tag as it stands (of size 0).
        {"", "<TagLanguageIETF></TagLanguageIETF>", true, true},
        {"", "<TagLanguage>ger</TagLanguage><TagLanguageIETF></TagLanguageIETF>", true, true},
        {"", "<TagLanguage></TagLanguage>", true, true},
    };
    for (const auto &c : cases) {
        const QByteArray simple = c.nested ? QByteArray("<Simple><Name>B</Name><String>y</String>") + c.simple + "</Simple>"
                                           : QByteArray(c.simple);
        const QByteArray xml = QByteArray("<?xml version=\"1.0\"?>\n<Tags><Tag><Targets>") + c.targets
            + "</Targets><Simple><Name>A</Name><String>x</String>" + simple + "</Simple></Tag></Tags>\n";
        SCOPED_TRACE(xml.toStdString());
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, xml));
        QString refusal;
        const QString peer = MuxedAndExtracted(dir, file, &refusal);
        // The table holds what mkvmerge does.
        ASSERT_EQ(!peer.isEmpty(), c.read) << refusal.toStdString();
        QString error;
        const QString ours = Dump(file, error);
        // The text and the document route answer alike.
        TMkTags fromText, fromDocument;
        QString textError, documentError, textDump, documentDump;
        LoadTagsXmlText(&fromText, QString::fromUtf8(xml), textError);
        auto document = std::make_unique<QDomDocument>();
        ASSERT_TRUE(document->setContent(xml));
        LoadTagsXml(&fromDocument, documentError, QString(), false, std::move(document));
        fromText.DumpAsText(textDump);
        fromDocument.DumpAsText(documentDump);
        if (!c.read) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(error.contains(" in line 2 ")) << error.toStdString();
            EXPECT_EQ(file + ": " + textError, error);
            EXPECT_EQ(documentError, textError);
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(textError.isEmpty()) << textError.toStdString();
        EXPECT_TRUE(documentError.isEmpty()) << documentError.toStdString();
        EXPECT_EQ(textDump, ours);
        EXPECT_EQ(documentDump, ours);
        EXPECT_EQ(Dump(peer, error), ours);
        TMkTags tags;
        LoadTagsXml(&tags, error, file, false);
        SaveTagsXml(&tags, error, dir + "/saved.xml");
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const QString savedPeer = MuxedAndExtracted(dir, dir + "/saved.xml", &refusal);
        ASSERT_FALSE(savedPeer.isEmpty()) << refusal.toStdString();
        EXPECT_EQ(Dump(savedPeer, error), ours);
    }
}

// A simple tag that holds nested ones needs no String or Binary of its own (mkvmerge takes it
// and mkvextract gives it back): read on every route, five levels deep, and saved without a
// value, so that mkvmerge makes of the saved file what it made of the original. One without
// nested ones and without a value is refused, as mkvmerge refuses it.
TEST(TagsPeer, ASimpleTagHoldingNestedOnesNeedsNoValue)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    const auto simple = [](const QByteArray &name, const QByteArray &value, const QByteArray &inner = {}) {
        return "<Simple><Name>" + name + "</Name>" + value + inner + "</Simple>";
    };
    const QByteArray nested =
        simple("ALBUM", "", "<TagLanguage>ger</TagLanguage>"
               + simple("PART", "", "<DefaultLanguage>0</DefaultLanguage>"
                        + simple("COVER", "<Binary format=\"hex\">0a0b</Binary>",
                                 simple("SIDE", "<EBMLVoid/>", simple("TITLE", "<String>Five</String>")))));
    const struct
    {
        const char *what;
        QByteArray simple;
        const char *refused; // how every route's refusal begins; nullptr: read
    } cases[] = {
        {"five levels, two without a value", nested, nullptr},
        {"a value beside nested ones", simple("A", "<String>a</String>", simple("B", "<String>b</String>")), nullptr},
        {"no value and nothing nested", simple("A", "<EBMLVoid/>"),
         "<Simple> in line 3 holds neither <String> nor <Binary> nor a nested <Simple>"},
        // Only one of the tag itself: mkvmerge takes a nested one without either.
        {"a nested one without a value", simple("A", "", simple("B", "", simple("C", "<String>c</String>")) + simple("D", "")),
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<Tags>\n<Tag><Targets/>" + c.simple + "</Tag>\n</Tags>\n";
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, xml));
        QString refusal;
        const QString peer = MuxedAndExtracted(dir, file, &refusal);
        // The table holds what mkvmerge does.
        ASSERT_EQ(peer.isEmpty(), c.refused != nullptr) << refusal.toStdString();
        TMkTags fromFile, fromText, fromDocument, fromPeer;
        QString fileError, textError, documentError, peerError;
        LoadTagsXml(&fromFile, fileError, file, false);
        LoadTagsXmlText(&fromText, QString::fromUtf8(xml), textError);
        auto document = std::make_unique<QDomDocument>();
        ASSERT_TRUE(document->setContent(xml));
        LoadTagsXml(&fromDocument, documentError, QString(), false, std::move(document));
        if (c.refused) {
            EXPECT_TRUE(textError.startsWith(QLatin1String(c.refused))) << textError.toStdString();
            EXPECT_EQ(fileError, file + ": " + textError);
            EXPECT_EQ(documentError, textError);
            EXPECT_EQ(fromFile.Count() + fromText.Count() + fromDocument.Count(), 0);
            continue;
        }
        ASSERT_TRUE(fileError.isEmpty()) << fileError.toStdString();
        ASSERT_TRUE(textError.isEmpty()) << textError.toStdString();
        ASSERT_TRUE(documentError.isEmpty()) << documentError.toStdString();
        // mkvextract's file, behind its document type.
        LoadTagsXml(&fromPeer, peerError, peer, false);
        ASSERT_TRUE(peerError.isEmpty()) << peerError.toStdString();
        QString dump, textDump, documentDump, peerDump;
        fromFile.DumpAsText(dump);
        fromText.DumpAsText(textDump);
        fromDocument.DumpAsText(documentDump);
        fromPeer.DumpAsText(peerDump);
        EXPECT_EQ(textDump, dump);
        EXPECT_EQ(documentDump, dump);
        EXPECT_EQ(peerDump, dump);
        // Saved as it was: no value where the file gave none.
        QString written;
        ASSERT_TRUE(SaveTagsXmlText(&fromFile, written));
        EXPECT_EQ(written.count(QLatin1String("<String>")) + written.count(QLatin1String("<Binary")),
                  xml.count("<String>") + xml.count("<Binary")) << written.toStdString();
        ASSERT_TRUE(writeFile(dir + "/saved.xml", written.toUtf8()));
        const QString peerOfSaved = MuxedAndExtracted(dir, dir + "/saved.xml", &refusal);
        ASSERT_FALSE(peerOfSaved.isEmpty()) << refusal.toStdString();
        QString savedError;
        EXPECT_EQ(Dump(peerOfSaved, savedError), dump);
        EXPECT_TRUE(savedError.isEmpty()) << savedError.toStdString();
    }
    // The dump tells a simple tag without a value from one with an empty string.
    TMkTags tags;
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(&tags, QString::fromUtf8("<Tags><Tag><Simple><Name>A</Name>" + simple("B", "<String/>")
                                                          + "</Simple></Tag></Tags>"),
                                error))
        << error.toStdString();
    QString dump;
    tags.DumpAsText(dump);
    EXPECT_TRUE(dump.contains("\n++SimpleTag: Name=A, -, ")) << dump.toStdString();
    EXPECT_TRUE(dump.contains("\n+++SimpleTag: Name=B, String=, ")) << dump.toStdString();
}

// The legacy TagLanguage written beside a tag is the one mkvmerge writes for it (a code of the
// private range was written empty).
TEST(TagsPeer, TheLegacyLanguageIsWrittenAsMkvmergeWritesIt)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString dir = makeTempDir("tagspeer");
    const QRegularExpression legacy(QStringLiteral("<TagLanguage>([^<]*)</TagLanguage>"));
    for (const char *tag : {"qtz", "qaa", "he", "iw", "de", "en-GB", "ro", "sr-Latn"}) {
        SCOPED_TRACE(tag);
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, QByteArray("<?xml version=\"1.0\"?>\n<Tags><Tag><Targets/><Simple><Name>A</Name>"
                                               "<String>x</String><TagLanguageIETF>")
                                        + tag + "</TagLanguageIETF></Simple></Tag></Tags>\n"));
        QString refusal;
        const QString peer = MuxedAndExtracted(dir, file, &refusal);
        ASSERT_FALSE(peer.isEmpty()) << refusal.toStdString();
        const auto theirs = legacy.match(QString::fromUtf8(testsupport::readFile(peer)));
        ASSERT_TRUE(theirs.hasMatch());
        TMkTags tags;
        QString error, text;
        LoadTagsXml(&tags, error, file, false);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(SaveTagsXmlText(&tags, text));
        EXPECT_EQ(legacy.match(text).captured(1), theirs.captured(1)) << text.toStdString();
    }
}

// Elements mkvmerge refuses where they stand (unknown ones, a second of one it allows once, in
// either spelling, String beside Binary, an element inside a value) are refused with the element
// and its line by every route, and what it takes is read: mkvmerge is asked for each file, as
// global tags and as a track's.
TEST(TagsPeer, ElementsMkvmergeRefusesAreRefusedWithTheirLine)
{
    REQUIRE_TOOL("mkvmerge");
    const QString dir = makeTempDir("tagspeer");
    const QString srt = dir + "/sub.srt";
    ASSERT_TRUE(writeFile(srt, "1\n00:00:01,000 --> 00:00:02,500\nHello\n"));
    const struct
    {
        const char *targets; // in the Tag's Targets; nullptr: the tag is given whole in simple
        const char *simple;  // in its Simple, after Name and String
        const char *refused; // how our refusal begins; nullptr: read
    } cases[] = {
        {"<TargetTypeValue>50</TargetTypeValue>", "", nullptr},
        {"<TargetTypeValue>50</TargetTypeValue><TargetTypeValue>30</TargetTypeValue>", "",
         "<TargetTypeValue> in line 4 is a second <TargetTypeValue> beneath <Targets>"},
        {"<TargetTypeValue>50</TargetTypeValue><TagTargetTypeValue>30</TagTargetTypeValue>", "",
         "<TagTargetTypeValue> in line 4 is a second <TargetTypeValue> beneath <Targets>"},
        {"<TargetType>A</TargetType><TagTargetType>B</TagTargetType>", "",
         "<TagTargetType> in line 4 is a second <TargetType>"},
        {"<TargetTypeValue>50</TargetTypeValue><EBMLVoid/>", "", nullptr},
        {"<Foo/>", "", "<Foo> in line 4 is no valid child element of <Targets>"},
        {"<TargetTypeValue>50<i/></TargetTypeValue>", "", "<i> in line 4 is no valid child element of <TargetTypeValue>"},
        {"", "<TagName>B</TagName>", "<TagName> in line 6 is a second <Name> beneath <Simple>"},
        {"", "<TagString>y</TagString>", "<TagString> in line 6 is a second <String> beneath <Simple>"},
        {"", "<String>y</String>", "<String> in line 6 is a second <String>"},
        {"", "<Binary format=\"hex\">00</Binary>", "<Binary> in line 6 stands beside <String> beneath <Simple>"},
        {"", "<DefaultLanguage>1</DefaultLanguage><TagDefault>0</TagDefault>",
         "<TagDefault> in line 6 is a second <DefaultLanguage> beneath <Simple>"},
        {"", "<TagLanguage>ger</TagLanguage><TagLanguage>fre</TagLanguage>", "<TagLanguage> in line 6 is a second"},
        {"", "<TagLanguageIETF>de</TagLanguageIETF><TagLanguageIETF>fr</TagLanguageIETF>", "<TagLanguageIETF> in line 6 is a second"},
        {"", "<TagLanguageBCP47>de</TagLanguageBCP47>", "<TagLanguageBCP47> in line 6 is no valid child element of <Simple>"},
        {"", "<Targets/>", "<Targets> in line 6 is no valid child element of <Simple>"},
        {"", "<Foo><Simple/></Foo>", "<Foo> in line 6 is no valid child element of <Simple>"},
        {"", "<EBMLVoid/><TagSimple><Name>C</Name><String>c</String></TagSimple>", nullptr},
        {"", "<TagDefaultBogus>1</TagDefaultBogus>", "<TagDefaultBogus> in line 6 is an element mkvmerge takes but"},
        {nullptr, "<Tag><Targets/><TagTargets/><Simple><Name>A</Name><String>x</String></Simple></Tag>",
         "<TagTargets> in line 3 is a second <Targets> beneath <Tag>"},
        {nullptr, "<Tag><Foo/><Simple><Name>A</Name><String>x</String></Simple></Tag>",
         "<Foo> in line 3 is no valid child element of <Tag>"},
        {nullptr, "<Tag><Simple><Name>A</Name><String>x</String></Simple></Tag><Foo/>",
         "<Foo> in line 3 is no valid child element of <Tags>"},
        {nullptr, "<EBMLVoid/><Tag><Simple><Name>A</Name><String>x</String></Simple></Tag>", nullptr},
    };
    for (const auto &c : cases) {
        // Targets in line 4, the Simple's further children in line 6.
        const QByteArray tag = c.targets ? QByteArray("<Tag>\n<Targets>") + c.targets + "</Targets>\n<Simple><Name>A</Name>"
                                               "<String>x</String>\n" + c.simple + "</Simple></Tag>"
                                         : QByteArray(c.simple);
        const QByteArray xml = "<?xml version=\"1.0\"?>\n<Tags>\n" + tag + "</Tags>\n";
        SCOPED_TRACE(xml.toStdString());
        const QString file = dir + "/in.xml";
        ASSERT_TRUE(writeFile(file, xml));
        // The oracle, as global tags and as a track's. The one element it takes that the tree
        // has no place for is refused too, so that a save cannot drop it.
        const bool peerReads = !c.refused || QByteArray(c.refused).contains("mkvmerge takes");
        QByteArray out;
        EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/g.mkv", "--global-tags", file, srt}, &out), peerReads ? 0 : 2)
            << out.toStdString();
        EXPECT_EQ(runTool("mkvmerge", {"-o", dir + "/t.mkv", "--tags", "0:" + file, srt}, &out), peerReads ? 0 : 2)
            << out.toStdString();

        TTagsXmlRoutes routes;
        ASSERT_TRUE(routes.Read(file, xml));
        auto &[fromFile, fromText, fromDocument, fileError, textError, documentError] = routes;
        if (!c.refused) {
            EXPECT_TRUE(fileError.isEmpty()) << fileError.toStdString();
            EXPECT_TRUE(textError.isEmpty()) << textError.toStdString();
            EXPECT_TRUE(documentError.isEmpty()) << documentError.toStdString();
            EXPECT_EQ(fromFile.Count(), 1);
            continue;
        }
        EXPECT_EQ(fileError, file + ": " + textError);
        EXPECT_TRUE(textError.startsWith(c.refused)) << textError.toStdString();
        EXPECT_EQ(documentError, textError);
        EXPECT_EQ(fromFile.Count(), 0);
        EXPECT_EQ(fromText.Count(), 0);
        EXPECT_EQ(fromDocument.Count(), 0);
    }
}

} // namespace
