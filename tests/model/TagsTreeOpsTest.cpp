/*
 * Checks the operations that rearrange, copy, merge and edit a whole TMkTags tree. A test builds a
 * tree with Make, runs an operation and compares Shape with the expected text; values, languages
 * and targets, which Shape does not show, are read from the elements. A path holds the set, the
 * tag, the place in the tag and then child places, counted from 0. Place 0 in a tag is its
 * Targets, so simple tags start at 1 while nested children start at 0.
 */
#include "TagsTestSupport.h"
#include "model/MatroskaTags.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace tagstest;

// Moving up means towards the front, and wrap decides what happens at an end. With wrap the
// element leaves one end and joins the other while the rest close up: moving A of "A,B,C" up gives
// "B,C,A", not a swap of A and C. Without wrap the element at the end stays.
TEST(TagsTreeOps, MoveUpDown)
{
    const struct
    {
        const char *start;
        TXMLIndex path;
        bool up;
        bool wrap;
        const char *result;
    } cases[] = {
        {"A,B,C", {0, 0, 1}, true, false, "A,B,C"},
        {"A,B,C", {0, 0, 1}, true, true, "B,C,A"},
        {"A,B,C", {0, 0, 3}, false, true, "C,A,B"},
        {"A,B,C", {0, 0, 3}, false, false, "A,B,C"},
        {"A,B,C", {0, 0, 2}, true, false, "B,A,C"},
        {"A,B,C", {0, 0, 2}, false, false, "A,C,B"},
        {"A,B,C", {0, 0, 0}, true, true, "A,B,C"},   // the Targets never move
        {"A,B,C", {0, 0, 4}, true, true, "A,B,C"},   // beyond the list
        {"A;B;C", {0, 0}, true, true, "B;C;A"},
        {"A;B;C", {0, 2}, false, true, "C;A;B"},
        {"A;B;C", {0, 1}, false, false, "A;C;B"},
        {"A|B|C", {0}, true, false, "A|B|C"},
        {"A|B|C", {2}, false, true, "C|A|B"},
        {"A(x,y,z)", {0, 0, 1, 0}, true, true, "A(y,z,x)"},
        {"A(x,y,z)", {0, 0, 1, 2}, false, true, "A(z,x,y)"},
        {"A(x,y,z)", {0, 0, 1, 1}, true, false, "A(y,x,z)"},
    };
    for (const auto &c : cases) {
        auto tags = Make(c.start);
        tags->MoveItemUpDown(c.path, c.up, c.wrap);
        EXPECT_EQ(Shape(*tags), c.result) << c.start << " " << NodePathToText(c.path).toStdString();
    }
}

// The target path is read after the element has been taken out. Moving A of "A,B,C" to {0, 0, 3}
// leaves B at 1 and C at 2, so 3 is the place behind C. A refused move must leave the element
// where it was, so those rows repeat their start text.
TEST(TagsTreeOps, MoveItem)
{
    const struct
    {
        const char *start;
        TXMLIndex from;
        TXMLIndex to;
        const char *result;
    } cases[] = {
        {"A|B|C", {0}, {2}, "B|C|A"},
        {"A;B;C", {0, 0}, {0, 2}, "B;C;A"},
        {"A;B|C", {0, 1}, {1, 0}, "A|B;C"},           // tag to another set
        {"A;B|C", {0, 1}, {1, 5}, "A;B|C"},           // refused position: nothing lost
        {"A,B,C", {0, 0, 1}, {0, 0, 3}, "B,C,A"},     // within the tag
        {"A,B;C", {0, 0, 1}, {0, 1, 2}, "B;C,A"},     // to another tag
        {"A,B;C", {0, 0, 1}, {0, 1, 0}, "A,B;C"},     // never before the Targets
        {"A(x),B", {0, 0, 2}, {0, 0, 1, 1}, "A(x,B)"}, // into a sibling
        {"A,B,C(x)", {0, 0, 1}, {0, 0, 2, 0}, "B,C(A,x)"}, // deeper to path read after removal
        {"A(x),B", {0, 0, 1, 0}, {0, 0, 3}, "A,B,x"}, // nested up to the tag
        {"A(x(y)),B", {0, 0, 1}, {0, 0, 1, 0, 0}, "A(x(y)),B"}, // into itself: refused
        {"A,B", {0, 0, 1}, {0, 0, 1, 0}, "A,B"},          // into itself: refused
        {"A,B", {0, 0, 0}, {0, 0, 2}, "A,B"},             // the Targets never move
        {"A,B", {0, 0, 1}, {0, 0, 2, 0, 0}, "A,B"},       // no such parent: element kept
    };
    for (const auto &c : cases) {
        auto tags = Make(c.start);
        tags->MoveItem(c.from, c.to);
        EXPECT_EQ(Shape(*tags), c.result) << c.start << " " << NodePathToText(c.from).toStdString()
                                          << " -> " << NodePathToText(c.to).toStdString();
    }
}

TEST(TagsTreeOps, DuplicateAndDelete)
{
    auto tags = Make("A(x),B;C");
    // Second argument 3 puts the copy at the end of its list and 0 puts it at the front, as the
    // copy of C below shows.
    tags->DuplicateItem({0, 0, 1}, 3);
    EXPECT_EQ(Shape(*tags), "A(x),B,A(x);C");
    tags->DuplicateItem({0, 0, 1, 0}, 0);
    EXPECT_EQ(Shape(*tags), "A(x,x),B,A(x);C");
    tags->DuplicateItem({0, 1}, 0);
    EXPECT_EQ(Shape(*tags), "C;A(x,x),B,A(x);C");
    tags->DuplicateItem({0}, 1);
    EXPECT_EQ(Shape(*tags), "C;A(x,x),B,A(x);C|C;A(x,x),B,A(x);C");
    tags->DuplicateItem({0, 0, 0}, 1); // the Targets: nothing
    // Tag 0 is now the copied C, so its Targets and one simple tag make 2.
    EXPECT_EQ(tags->GetTags(0)->GetTag(0)->Count(), 2);

    // Duplicates are deep: changing the copy leaves the original.
    tags->GetTags(0)->GetTag(1)->GetSimpleTag(3)->GetChild(0)->Name = "changed";
    EXPECT_EQ(tags->GetTags(0)->GetTag(1)->GetSimpleTag(1)->GetChild(0)->Name, "x");

    // One tree serves the whole table, so each result is the start of the next row and the rows
    // can't be reordered. The refused paths that come first cover the empty path, the Targets,
    // something beneath the Targets and places beyond the end.
    auto del = Make("A(x,y),B;C|D");
    const struct
    {
        TXMLIndex path;
        bool ok;
        const char *result;
    } deletes[] = {
        {{}, false, "A(x,y),B;C|D"},
        {{0, 5}, false, "A(x,y),B;C|D"},
        {{0, 0, 0}, false, "A(x,y),B;C|D"},
        {{0, 0, 0, 0}, false, "A(x,y),B;C|D"},
        {{0, 0, 3}, false, "A(x,y),B;C|D"},
        {{0, 0, 1, 1}, true, "A(x),B;C|D"},
        {{0, 0, 2}, true, "A(x);C|D"},
        {{0, 1}, true, "A(x)|D"},
        {{1}, true, "A(x)"},
        {{3}, false, "A(x)"},
    };
    for (const auto &d : deletes) {
        EXPECT_EQ(del->DeleteItem(d.path), d.ok) << NodePathToText(d.path).toStdString();
        EXPECT_EQ(Shape(*del), d.result);
    }
}

// The first tag of a set takes in the simple tags of the tags behind it. Set -1 means each set,
// and count is how many following tags to take, with 0 for all of them: count 2 in "A;B,C;D;E"
// takes the tag B,C and the tag D and leaves E.
TEST(TagsTreeOps, MergeTags)
{
    const struct
    {
        const char *start;
        int set;
        int count;
        const char *result;
    } cases[] = {
        {"A;B,C;D;E", 0, 0, "A,B,C,D,E"},
        {"A;B,C;D;E", 0, 2, "A,B,C,D;E"},
        {"A;B|C;D", -1, 0, "A,B|C,D"},
        {"A;B|C;D", 1, 0, "A;B|C,D"},
        {"A;B|C;D", 2, 0, "A;B|C;D"},
        {"A|C;D", 0, 0, "A|C;D"},
    };
    for (const auto &c : cases) {
        auto tags = Make(c.start);
        // The target marks the first tag: it must still be there with its UID afterwards, since
        // merging keeps that tag's Targets.
        tags->GetTags(0)->GetTag(0)->GetTargets()->AppendTarget(utTrack, "1");
        tags->MergeTags(c.set, c.count);
        EXPECT_EQ(Shape(*tags), c.result) << c.start;
        EXPECT_EQ(tags->GetTags(0)->GetTag(0)->GetTargets()->GetTarget(0)->UID, "1");
    }
}

TEST(TagsTreeOps, AddTagsFrom)
{
    auto other = Make("X;Y");
    auto tags = Make("A");
    tags->AddTagsFrom(other.get(), true);
    EXPECT_EQ(Shape(*tags), "A;X;Y");
    tags->AddTagsFrom(other.get(), false);
    EXPECT_EQ(Shape(*tags), "A;X;Y|X;Y");
    auto two = Make("P|Q");
    tags->AddTagsFrom(two.get(), true); // the other list holds two sets: appended as sets
    EXPECT_EQ(Shape(*tags), "A;X;Y|X;Y|P|Q");
    TMkTags empty;
    empty.AddTagsFrom(other.get(), true); // no set to merge into
    EXPECT_EQ(Shape(empty), "X;Y");
    auto self = Make("S");
    // Source and destination are the same list here, so the tag just added must not be taken as a
    // further one to copy.
    self->AddTagsFrom(self.get(), true);
    EXPECT_EQ(Shape(*self), "S;S");
}

// Profile and list are matched by place: profile tag 0 (N1,N2) acts on A,B,C and tag 1 (M1) on D.
// C, the tags from E on and the second and third set have no counterpart and stay as they are.
TEST(TagsTreeOps, ApplyValuesFrom)
{
    auto profile = Make("N1,N2;M1");
    TTagClass *p0 = profile->GetTags(0)->GetTag(0);
    p0->GetTargets()->TargetTypeValue = "30";
    p0->GetTargets()->TargetType = "CHAPTER";
    p0->GetTargets()->AppendTarget(utChapter, "99");
    p0->GetSimpleTag(1)->Value = "v1";
    p0->GetSimpleTag(1)->TagLanguageIETF = "fr";
    p0->GetSimpleTag(1)->IsString = false;
    p0->GetSimpleTag(1)->DefaultLanguage = true;
    p0->GetSimpleTag(2)->Value = ""; // an empty value never overwrites

    auto tags = Make("A,B,C;D;E;F;G|H;I;J;K;L|M;N;O;P;Q");
    TTagClass *t0 = tags->GetTags(0)->GetTag(0);
    t0->GetTargets()->AppendTarget(utTrack, "1");
    t0->GetSimpleTag(2)->Value = "keep";
    TUseTagValues use;
    tags->ApplyValuesFrom(profile.get(), use);
    EXPECT_EQ(Shape(*tags), "N1,N2,C;M1;E;F;G|H;I;J;K;L|M;N;O;P;Q");
    EXPECT_EQ(t0->GetTargets()->TargetTypeValue, "30");
    EXPECT_EQ(t0->GetTargets()->TargetType, "CHAPTER");
    EXPECT_EQ(t0->GetTargets()->GetTarget(0)->UID, "1"); // UseUIDs is off by default
    EXPECT_EQ(t0->GetSimpleTag(1)->Value, "v1");
    EXPECT_EQ(t0->GetSimpleTag(1)->TagLanguageIETF, "fr");
    EXPECT_FALSE(t0->GetSimpleTag(1)->IsString);
    EXPECT_TRUE(t0->GetSimpleTag(1)->DefaultLanguage);
    EXPECT_EQ(t0->GetSimpleTag(2)->Value, "keep");
    EXPECT_EQ(tags->GetTags(0)->GetTag(2)->GetTargets()->TargetTypeValue, "50");

    // With UseUIDs the profile's targets replace those of the tag: the track target 1 goes and the
    // chapter target is the sole one left.
    use.TargetsValues.UseUIDs = true;
    tags->ApplyValuesFrom(profile.get(), use);
    ASSERT_EQ(t0->GetTargets()->Count(), 1);
    EXPECT_EQ(t0->GetTargets()->GetTarget(0)->Kind, utChapter);

    // Both switches off: nothing.
    auto fresh = Make("A");
    use.SimTagValues.UseSimpleTags = false;
    use.TargetsValues.UseTargets = false;
    fresh->ApplyValuesFrom(profile.get(), use);
    EXPECT_EQ(Shape(*fresh), "A");

    // Nested simple tags only with UseNested.
    auto nestedProfile = Make("P(q)");
    auto nested = Make("A(b)");
    TUseTagValues nestedUse;
    nested->ApplyValuesFrom(nestedProfile.get(), nestedUse);
    EXPECT_EQ(Shape(*nested), "P(b)");
    nestedUse.SimTagValues.UseNested = true;
    nested->ApplyValuesFrom(nestedProfile.get(), nestedUse);
    EXPECT_EQ(Shape(*nested), "P(q)");
}

// The row decides which simple tags get the name *. A nested tag comes right after its parent, so
// arSelected runs from b through its child to c, and arCounted with 2 reaches b and its child and
// stops before c. arNone leaves the child alone. A count of 0 and the two edition ranges change
// nothing, yet the call returns true.
TEST(TagsTreeOps, EditSimpleTagsOverRanges)
{
    const struct
    {
        TActionRange range;
        TXMLIndex path;
        int count;
        const char *result;
    } cases[] = {
        {arNone, {0, 0, 2}, 0, "a,*(b),c;d|e"},
        {arAll, {0, 0, 2}, 0, "*,*(*),*;*|*"},
        {arSelected, {0, 0, 2}, 0, "a,*(*),*;d|e"},
        {arCounted, {0, 0, 2}, 2, "a,*(*),c;d|e"},
        {arCounted, {0, 0, 1}, 0, "a,b(b),c;d|e"},
        {arTags, {0, 1, 1}, 0, "*,*(*),*;*|e"},
        {arTag, {0, 1}, 0, "a,b(b),c;*|e"},
        {arEdition, {0, 0, 1}, 0, "a,b(b),c;d|e"},
        {arEditionFromChapter, {0, 0, 1}, 0, "a,b(b),c;d|e"},
    };
    for (const auto &c : cases) {
        auto tags = Make("a,b(b),c;d|e");
        EXPECT_TRUE(tags->EditSimpleTags(c.path, stvName, "*", true, c.range, c.count));
        EXPECT_EQ(Shape(*tags), c.result) << "range " << c.range;
    }

    // A path that reaches no simple tag is an error.
    auto tags = Make("a,b,c");
    // Place 9 is beyond the tag's three simple tags. ErrorText must be empty again after the next
    // call that works, so that no old text is left to read.
    EXPECT_FALSE(tags->EditSimpleTags({0, 0, 9}, stvName, "*", true, arNone, 0));
    EXPECT_FALSE(tags->ErrorText.isEmpty());
    EXPECT_TRUE(tags->EditSimpleTags({0, 0, 1}, stvName, "*", true, arNone, 0));
    EXPECT_TRUE(tags->ErrorText.isEmpty());
}

TEST(TagsTreeOps, EditSimpleTagKinds)
{
    auto tags = Make("TITLE,MY_NOTE");
    TTagClass *tag = tags->GetTags(0)->GetTag(0);
    // For stvStr_or_Bin the boolean is the kind to set: false turns MY_NOTE into a Binary.
    EXPECT_TRUE(tags->EditSimpleTags({0, 0}, stvStr_or_Bin, "", false, arTag, 0));
    EXPECT_TRUE(tag->GetSimpleTag(1)->IsString); // an official name keeps String
    EXPECT_FALSE(tag->GetSimpleTag(2)->IsString);

    // For stvStrBin the boolean picks which kind gets the value: false writes to Binary tags and
    // true to String ones, so each call leaves the other tag's value alone.
    EXPECT_TRUE(tags->EditSimpleTags({0, 0}, stvStrBin, "bin", false, arTag, 0));
    EXPECT_TRUE(tag->GetSimpleTag(1)->Value.isEmpty());
    EXPECT_EQ(tag->GetSimpleTag(2)->Value, "bin");
    EXPECT_TRUE(tags->EditSimpleTags({0, 0}, stvStrBin, "str", true, arTag, 0));
    EXPECT_EQ(tag->GetSimpleTag(1)->Value, "str");
    EXPECT_EQ(tag->GetSimpleTag(2)->Value, "bin");

    EXPECT_TRUE(tags->EditSimpleTags({0, 0, 2}, stvLngDef, "", true, arNone, 0));
    EXPECT_TRUE(tag->GetSimpleTag(2)->DefaultLanguage);
    EXPECT_FALSE(tag->GetSimpleTag(1)->DefaultLanguage);
    EXPECT_TRUE(tags->EditSimpleTags({0, 0, 1}, stvLng, "de", true, arSelected, 0));
    EXPECT_EQ(tag->GetSimpleTag(1)->TagLanguageIETF, "de");
    EXPECT_EQ(tag->GetSimpleTag(2)->TagLanguageIETF, "de");
    EXPECT_TRUE(tags->EditSimpleTags({0, 0, 2}, stvName, "N", false, arNone, 0));
    EXPECT_EQ(tag->GetSimpleTag(2)->Name, "N");
    EXPECT_FALSE(tag->GetSimpleTag(2)->IsString);
}

TEST(TagsTreeOps, EditTargets)
{
    // Each target is shown as kind number and UID; the expected texts rest on 0 for track, 1 for
    // edition, 2 for chapter and 3 for attachment.
    auto uids = [](const TTargetsClass *t) {
        QStringList out;
        for (int i = 0; i < t->Count(); ++i)
            out << QString::number(t->GetTarget(i)->Kind) + ":" + t->GetTarget(i)->UID;
        return out.join(' ');
    };
    auto tags = Make("a;b;c;d|e");
    TTargetsClass *t0 = tags->GetTags(0)->GetTag(0)->GetTargets();
    t0->AppendTarget(utTrack, "1");
    t0->AppendTarget(utTrack, "2");

    // These calls build on one another. An add puts the target at the index and shifts the rest
    // back; 7 is beyond the two present, so this one goes to the end.
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDadd, "", "", 7, utChapter, "3", arNone, 0));
    EXPECT_EQ(uids(t0), "0:1 0:2 2:3");
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDadd, "", "", 0, utEdition, "4", arNone, 0));
    EXPECT_EQ(uids(t0), "1:4 0:1 0:2 2:3");
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDadd, "", "", 1, utTrack, "5", arNone, 0));
    EXPECT_EQ(uids(t0), "1:4 0:5 0:1 0:2 2:3");
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDedit, "", "", 1, utAttachment, "6", arNone, 0));
    EXPECT_EQ(uids(t0), "1:4 3:6 0:1 0:2 2:3");
    // Five targets hold the indexes 0 to 4, so this edit at 5 and the delete at 9 change nothing
    // but still return true; just the delete at 0 takes away 1:4.
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDedit, "", "", 5, utAttachment, "7", arNone, 0));
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDdel, "", "", 0, utTrack, "", arNone, 0));
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDdel, "", "", 9, utTrack, "", arNone, 0));
    EXPECT_EQ(uids(t0), "3:6 0:1 0:2 2:3");
    EXPECT_TRUE(tags->EditTargets({0, 0, 0}, tvTargetUIDclear, "", "", 0, utTrack, "", arNone, 0));
    EXPECT_EQ(uids(t0), "");
    // A negative index is an error, unlike one beyond the end.
    EXPECT_FALSE(tags->EditTargets({0, 0, 0}, tvTargetUIDadd, "", "", -1, utTrack, "1", arNone, 0));
    EXPECT_FALSE(tags->ErrorText.isEmpty());
    EXPECT_FALSE(tags->EditTargets({0, 0, 1}, tvTargetUIDclear, "", "", 0, utTrack, "", arNone, 0));

    // For targets a range counts tags: arSelected runs from the tag to the end of its set,
    // arCounted covers 2 tags from there, and arTags takes the whole set. arTag changes nothing
    // here, though it does for simple tags.
    const struct
    {
        TActionRange range;
        TXMLIndex path;
        int count;
        const char *values; // TargetTypeValue of the five tags
    } cases[] = {
        {arNone, {0, 1, 0}, 0, "50 30 50 50 50"},
        {arAll, {0, 1, 0}, 0, "30 30 30 30 30"},
        {arSelected, {0, 1, 0}, 0, "50 30 30 30 50"},
        {arCounted, {0, 1, 0}, 2, "50 30 30 50 50"},
        {arTags, {0, 2, 0}, 0, "30 30 30 30 50"},
        {arTag, {0, 1, 0}, 0, "50 50 50 50 50"},
        {arEdition, {0, 1, 0}, 0, "50 50 50 50 50"},
    };
    for (const auto &c : cases) {
        auto list = Make("a;b;c;d|e");
        EXPECT_TRUE(list->EditTargets(c.path, tvTargetTypeValue, "30", "CHAPTER", 0, utTrack, "",
                                      c.range, c.count));
        QStringList values;
        for (int s = 0; s < list->Count(); ++s)
            for (int t = 0; t < list->GetTags(s)->Count(); ++t)
                values << list->GetTags(s)->GetTag(t)->GetTargets()->TargetTypeValue;
        EXPECT_EQ(values.join(' '), c.values) << "range " << c.range;
    }

    auto typed = Make("a;b");
    typed->GetTags(0)->GetTag(1)->GetTargets()->TargetTypeValue = "30";
    // tvTargetType writes CHAPTER just where the tag already has the given value 30. The first tag
    // has another value, so its type stays empty even with arAll.
    EXPECT_TRUE(typed->EditTargets({0, 0, 0}, tvTargetType, "30", "CHAPTER", 0, utTrack, "", arAll, 0));
    EXPECT_TRUE(typed->GetTags(0)->GetTag(0)->GetTargets()->TargetType.isEmpty());
    EXPECT_EQ(typed->GetTags(0)->GetTag(1)->GetTargets()->TargetType, "CHAPTER");
}

} // namespace
