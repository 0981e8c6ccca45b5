// Tags XML exchanged with MKVToolNix.
#include "model/MatroskaTagsXml.h"

#include "common/TestSupport.h"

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

} // namespace
