/*
 * Tests the in-memory tree of Matroska tags: sets hold tags, tags hold a Targets element and
 * simple tags, and simple tags can nest. Most tests start from SampleTags and address elements by
 * position, where position 0 of a tag is its Targets and simple tags count from 1. Parents own
 * their children, so the pointers taken from a tree are valid only while it lives and the element
 * stays in it. Lookups and inserts out of range answer nullptr, which the tests rely on
 * throughout.
 */
#include "model/MatroskaTags.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// One set; tag 0 targets track 1 with TITLE (with a nested child) and BPS; tag 1 edition 222.
std::unique_ptr<TMkTags> SampleTags()
{
    auto tags = std::make_unique<TMkTags>();
    // The resulting paths are {0,0,1} for TITLE, {0,0,1,0} for SUB, {0,0,2} for BPS and {0,1,1}
    // for the second TITLE. Several tests below use these positions, so a change here shifts them.
    TTagsClass *set = tags->AppendTags();
    TTagClass *tag = set->AppendTag();
    tag->GetTargets()->AppendTarget(utTrack, "1");
    TSimpleTagClass *title = tag->AppendSimpleTag();
    title->Name = "TITLE";
    title->Value = "x";
    title->AppendChild()->Name = "SUB";
    tag->AppendSimpleTag()->Name = "BPS";
    TTagClass *second = set->AppendTag();
    second->GetTargets()->TargetTypeValue = "70";
    second->GetTargets()->AppendTarget(utEdition, "222");
    TSimpleTagClass *t2 = second->AppendSimpleTag();
    t2->Name = "TITLE";
    t2->Value = "Part B";
    return tags;
}

TEST(TagsModel, NewElementsHaveTheirDefaults)
{
    TTagClass tag;
    // A new tag already counts its Targets, so an empty one has a count of 1.
    EXPECT_EQ(tag.Count(), 1);
    EXPECT_NE(tag.GetTargets(), nullptr);
    EXPECT_EQ(tag.GetItem(0), tag.GetTargets());
    EXPECT_EQ(tag.GetSimpleTag(0), nullptr);
    // Position 0 belongs to the Targets. Inserting there is refused, so that the Targets stay
    // first.
    EXPECT_EQ(tag.InsertSimpleTag(0), nullptr);
    EXPECT_EQ(tag.Count(), 1);

    EXPECT_EQ(tag.GetTargets()->TargetTypeValue, "50");
    EXPECT_TRUE(tag.GetTargets()->TargetType.isEmpty());

    TSimpleTagClass *simple = tag.InsertSimpleTag(1);
    ASSERT_NE(simple, nullptr);
    EXPECT_TRUE(simple->IsString);
    EXPECT_TRUE(simple->TagLanguageIETF.isEmpty());
    EXPECT_FALSE(simple->DefaultLanguage);
    EXPECT_EQ(tag.GetSimpleTag(1), simple);
}

TEST(TagsModel, AccessorsAndInsertersRefuseOutOfRange)
{
    TMkTags tags;
    EXPECT_EQ(tags.GetTags(0), nullptr);
    // An insert position may equal the count, which appends, but not exceed it: an empty list
    // takes 0 and refuses 1.
    EXPECT_EQ(tags.InsertTags(1), nullptr);
    EXPECT_EQ(tags.InsertTags(-1), nullptr);
    TTagsClass *set = tags.InsertTags(0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->InsertTag(2), nullptr);
    TTagClass *tag = set->InsertTag(0);
    ASSERT_NE(tag, nullptr);
    // Only the Targets are there, so the count is 1 and the one valid position for a simple tag is
    // 1.
    EXPECT_EQ(tag->InsertSimpleTag(3), nullptr);
    ASSERT_NE(tag->InsertSimpleTag(1), nullptr);
    EXPECT_NE(tag->InsertSimpleTag(2), nullptr); // at count: appends
    EXPECT_EQ(tag->GetSimpleTag(3), nullptr);
    EXPECT_EQ(tag->GetSimpleTag(-1), nullptr);
    TSimpleTagClass *simple = tag->GetSimpleTag(1);
    EXPECT_EQ(simple->InsertChild(1), nullptr);
    EXPECT_EQ(simple->GetChild(0), nullptr);
    TTargetsClass *targets = tag->GetTargets();
    // Targets number their own entries from 0, unlike simple tags within a tag.
    EXPECT_EQ(targets->InsertTarget(1, utTrack, "5"), nullptr);
    ASSERT_NE(targets->InsertTarget(0, utChapter, "5"), nullptr);
    EXPECT_EQ(targets->GetTarget(0)->Kind, utChapter);
    EXPECT_EQ(targets->GetTarget(1), nullptr);
}

TEST(TagsModel, ResolvePath)
{
    auto tags = SampleTags();
    TTagsClass *set = tags->GetTags(0);
    TTagClass *tag0 = set->GetTag(0);
    TTagClass *tag1 = set->GetTag(1);
    struct Case
    {
        // The positions run set, tag, item within the tag, then nested children. A kind in what
        // stops the walk at that level, and parent asks for the holder of the element instead of
        // the element.
        TXMLIndex path;
        TXMLObject what;
        bool parent;
        TTagsNode *expected;
    } cases[] = {
        {{}, xoNone, false, nullptr},
        {{0}, xoNone, false, set},
        {{1}, xoNone, false, nullptr},
        {{-1}, xoNone, false, nullptr},
        {{0, 1}, xoNone, false, tag1},
        {{0, 5}, xoNone, false, nullptr},
        {{0, 0, 0}, xoNone, false, tag0->GetTargets()},
        {{0, 0, 0, 3}, xoNone, false, tag0->GetTargets()}, // positions after the Targets unused
        {{0, 0, 1}, xoNone, false, tag0->GetSimpleTag(1)},
        {{0, 0, 1, 0}, xoNone, false, tag0->GetSimpleTag(1)->GetChild(0)},
        {{0, 0, 1, 1}, xoNone, false, nullptr},
        {{0, 0, 3}, xoNone, false, nullptr},
        {{0, 1, 1}, xoTags, false, set},
        {{0, 1, 1}, xoTag, false, tag1},
        {{0}, xoTag, false, set}, // positions ran out first
        {{0, 1, 0}, xoTargets, false, tag1->GetTargets()},
        {{0, 1, 2}, xoNone, true, tag1},
        {{0, 0, 1, 0}, xoNone, true, tag0->GetSimpleTag(1)},
        {{0, 1}, xoNone, true, set},
        {{0}, xoNone, true, nullptr},
    };
    // With parent set, the last position need not exist: tag 1 has items 0 and 1, yet {0,1,2}
    // gives tag 1, the place where a new item would go. A set has no parent node, so {0} gives
    // nullptr.
    for (const Case &c : cases)
        EXPECT_EQ(tags->ResolvePath(c.path, c.what, c.parent), c.expected)
            << NodePathToText(c.path).toStdString() << " what " << c.what << " parent " << c.parent;
    EXPECT_EQ(tags->GetItemAtPath({0, 0, 2}), tag0->GetSimpleTag(2));
}

TEST(TagsModel, IsValidTargetUID)
{
    // Valid is a plain decimal number without sign, blank or leading zero that fits 64 bits
    // unsigned. 18446744073709551615 is 2^64 - 1, the largest; one more is refused rather than
    // wrapped to 0.
    const struct
    {
        const char *text;
        bool valid;
    } cases[] = {
        {"0", true},
        {"007", false},
        {"00", false},
        {"7", true},
        {"18446744073709551615", true},
        {"18446744073709551616", false},
        {"abc", false},
        {"", false},
        {"-1", false},
        {"+5", false},
        {" 5", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsValidTargetUID(c.text), c.valid) << c.text;
}

TEST(TagsModel, CloneIsDeepAndGoesInFront)
{
    TMkTags empty;
    // A list without sets has nothing to clone. Both calls answer nullptr, and the target keeps
    // the one set it had.
    EXPECT_EQ(empty.Clone(), nullptr);
    TMkTags target;
    target.AppendTags()->AppendTag();
    EXPECT_EQ(empty.CloneInto(&target), nullptr);
    EXPECT_EQ(target.Count(), 1);

    auto tags = SampleTags();
    // Fields moved off their defaults, so that a clone which forgets one of them shows up in the
    // dump.
    tags->GetTags(0)->GetTag(0)->GetSimpleTag(1)->TagLanguageIETF = "de";
    tags->GetTags(0)->GetTag(0)->GetSimpleTag(2)->IsString = false;
    tags->GetTags(0)->GetTag(0)->GetSimpleTag(2)->DefaultLanguage = true;
    auto copy = tags->Clone();
    ASSERT_NE(copy, nullptr);
    QString a, b;
    tags->DumpAsText(a);
    copy->DumpAsText(b);
    EXPECT_EQ(a, b);
    // Equal dumps could also come from shared elements; different addresses show that the tags
    // were really copied.
    EXPECT_NE(copy->GetTags(0)->GetTag(0), tags->GetTags(0)->GetTag(0));

    EXPECT_EQ(tags->CloneInto(&target), &target);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target.GetTags(0)->Count(), 2); // the copy first
    EXPECT_EQ(target.GetTags(1)->Count(), 1); // then the set it held

    // Into itself: the copies of the original sets only.
    EXPECT_EQ(tags->CloneInto(tags.get()), tags.get());
    // One set becomes two. A loop that kept reading the growing count would copy its own copies
    // without end.
    EXPECT_EQ(tags->Count(), 2);
}

TEST(TagsModel, OfficialNames)
{
    EXPECT_TRUE(IsOfficialTagName("TITLE"));
    EXPECT_TRUE(IsOfficialTagName("ACCOMPANIMENT"));
    EXPECT_TRUE(IsOfficialTagName("CHOREGRAPHER"));
    EXPECT_TRUE(IsOfficialTagName("WRITTEN_BY"));
    EXPECT_TRUE(IsOfficialTagName("PURCHASE_CURRENCY"));
    // The match is exact: neither case nor a trailing blank is forgiven.
    EXPECT_FALSE(IsOfficialTagName("title"));
    EXPECT_FALSE(IsOfficialTagName("TITLE "));
    // Only the spelling CHOREGRAPHER, tested above, is in the list of names.
    EXPECT_FALSE(IsOfficialTagName("CHOREOGRAPHER"));
    EXPECT_FALSE(IsOfficialTagName(""));
    EXPECT_FALSE(IsOfficialTagName("_STATISTICS_TAGS"));
    EXPECT_TRUE(TMkTags::IsOfficialTagNameCached("BPS"));
    // Asked a second time on purpose: the repeated answer must equal the first.
    EXPECT_TRUE(TMkTags::IsOfficialTagNameCached("BPS"));
    EXPECT_FALSE(TMkTags::IsOfficialTagNameCached("MY_NOTE"));
    EXPECT_FALSE(TMkTags::IsOfficialTagNameCached(""));
}

TEST(TagsModel, EditionTitles)
{
    auto tags = SampleTags();
    // Edition UIDs go in and titles come out in the same list. "222" matches the target of tag 1
    // and becomes its TITLE value, while "111" matches no edition and stays as it is.
    QStringList list{"111", "222"};
    tags->GetEditionTitles(list);
    EXPECT_EQ(list, QStringList({"111", "Part B"}));

    QStringList none;
    tags->GetEditionTitles(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(TagsModel, TrackTagValue)
{
    auto tags = SampleTags();
    QString value = "unchanged";
    EXPECT_FALSE(tags->GetTrackTagValue("2", value));
    // On failure the caller's string is left alone, so the return value has to be checked, not the
    // text.
    EXPECT_EQ(value, "unchanged");
    // Position 2 is the second simple tag, whose value is the one handed back for the track; its
    // name is BPS here and plays no part.
    tags->GetTags(0)->GetTag(0)->GetSimpleTag(2)->Value = "00:01:00.000000000";
    EXPECT_TRUE(tags->GetTrackTagValue("1", value));
    EXPECT_EQ(value, "00:01:00.000000000");

    // A track tag with a single simple tag has no second value: none, and nothing read past it.
    TMkTags shortTag;
    TTagClass *tag = shortTag.AppendTags()->AppendTag();
    tag->GetTargets()->AppendTarget(utTrack, "9");
    tag->AppendSimpleTag()->Value = "only";
    value = "unchanged";
    EXPECT_FALSE(shortTag.GetTrackTagValue("9", value));
    EXPECT_EQ(value, "unchanged");
    // Without targets the tag no longer belongs to track 9.
    tag->GetTargets()->ClearTargets();
    EXPECT_FALSE(shortTag.GetTrackTagValue("9", value));
}


TEST(TagsModel, UseValuesDefaults)
{
    TUseTagValues use;
    EXPECT_TRUE(use.SimTagValues.UseSimpleTags && use.SimTagValues.UseName && use.SimTagValues.UseKind
                && use.SimTagValues.UseValue && use.SimTagValues.UseLanguage
                && use.SimTagValues.UseDefault);
    // Nested tags and target UIDs are the two options that start switched off; a caller that wants
    // them must ask.
    EXPECT_FALSE(use.SimTagValues.UseNested);
    EXPECT_TRUE(use.TargetsValues.UseTargets && use.TargetsValues.UseTargetType
                && use.TargetsValues.UseTargetTypeValue);
    EXPECT_FALSE(use.TargetsValues.UseUIDs);
}

} // namespace
