// Paste through the tags copy buffer, including stale buffers (run under AddressSanitizer too).
#include "TagsTestSupport.h"
#include "model/MatroskaTagsXml.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace tagstest;

class TagsPaste : public ::testing::Test
{
protected:
    // The buffer a tags editor owns.
    TTagsClipboard clipboard;
};

TEST_F(TagsPaste, CutTargetsCopiesValuesAndEmptiesTheBuffer)
{
    auto tags = Make("a;b");
    TTargetsClass *source = tags->GetTags(0)->GetTag(0)->GetTargets();
    source->TargetTypeValue = "30";
    source->TargetType = "CHAPTER";
    source->AppendTarget(utChapter, "11");
    source->AppendTarget(utTrack, "12");
    TTargetsClass *dest = tags->GetTags(0)->GetTag(1)->GetTargets();
    dest->AppendTarget(utEdition, "99");

    ASSERT_TRUE(clipboard.Fill(tags.get(), {0, 0, 0}, true));
    EXPECT_TRUE(tags->PasteItem({0, 1, 0}, clipboard));
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_EQ(dest->TargetTypeValue, "30");
    EXPECT_EQ(dest->TargetType, "CHAPTER");
    ASSERT_EQ(dest->Count(), 2);
    EXPECT_EQ(dest->GetTarget(0)->UID, "11");
    EXPECT_EQ(dest->GetTarget(1)->Kind, utTrack);
    EXPECT_EQ(tags->GetTags(0)->GetTag(0)->GetTargets(), source); // the source keeps its Targets
    EXPECT_EQ(source->Count(), 2);

    // Onto itself: nothing is lost.
    ASSERT_TRUE(clipboard.Fill(tags.get(), {0, 0, 0}, false));
    EXPECT_TRUE(tags->PasteItem({0, 0, 0}, clipboard));
    EXPECT_EQ(source->Count(), 2);
    // Onto something that is not a Targets: refused.
    EXPECT_FALSE(tags->PasteItem({0, 1, 1}, clipboard));
}

TEST_F(TagsPaste, CutAndCopyIntoAnotherList)
{
    auto source = Make("a,b,c");
    auto dest = Make("x");

    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 2}, false));
    EXPECT_TRUE(dest->PasteItem({0, 0, 1}, clipboard));
    EXPECT_TRUE(dest->PasteItem({0, 0, 3}, clipboard)); // copy: can be pasted again
    EXPECT_EQ(Shape(*dest), "b,x,b");
    EXPECT_EQ(Shape(*source), "a,b,c");
    EXPECT_FALSE(clipboard.IsEmpty());

    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 2}, true));
    EXPECT_TRUE(dest->PasteItem({0, 0, 1}, clipboard));
    EXPECT_EQ(Shape(*dest), "b,b,x,b");
    EXPECT_EQ(Shape(*source), "a,c");
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_FALSE(dest->PasteItem({0, 0, 1}, clipboard));

    // Tags and sets.
    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0}, true));
    EXPECT_TRUE(dest->PasteItem({0, 0, 2}, clipboard)); // a tag goes to t[1] of set t[0]
    EXPECT_EQ(Shape(*dest), "a,c;b,b,x,b");
    EXPECT_EQ(Shape(*source), "");
    ASSERT_TRUE(clipboard.Fill(dest.get(), {0}, false));
    EXPECT_TRUE(source->PasteItem({1}, clipboard));
    EXPECT_EQ(Shape(*source), "|a,c;b,b,x,b");

    // Nested: into the children of a simple tag.
    auto nested = Make("p(q)");
    ASSERT_TRUE(clipboard.Fill(source.get(), {1, 0, 1}, false));
    EXPECT_TRUE(nested->PasteItem({0, 0, 1, 1}, clipboard));
    EXPECT_EQ(nested->GetTags(0)->GetTag(0)->GetSimpleTag(1)->Count(), 2);
    EXPECT_EQ(nested->GetTags(0)->GetTag(0)->GetSimpleTag(1)->GetChild(1)->Name, "a");
}

TEST_F(TagsPaste, CutWithinTheSameListMoves)
{
    auto tags = Make("a,b;c|d");
    TSimpleTagClass *b = tags->GetTags(0)->GetTag(0)->GetSimpleTag(2);
    ASSERT_TRUE(clipboard.Fill(tags.get(), {0, 0, 2}, true));
    EXPECT_TRUE(tags->PasteItem({0, 1, 1}, clipboard));
    EXPECT_EQ(Shape(*tags), "a;b,c|d");
    EXPECT_EQ(tags->GetTags(0)->GetTag(1)->GetSimpleTag(1), b); // moved, not copied
    EXPECT_TRUE(clipboard.IsEmpty());

    ASSERT_TRUE(clipboard.Fill(tags.get(), {1}, true));
    EXPECT_TRUE(tags->PasteItem({0}, clipboard));
    EXPECT_EQ(Shape(*tags), "d|a;b,c");

    ASSERT_TRUE(clipboard.Fill(tags.get(), {1, 1}, true));
    EXPECT_TRUE(tags->PasteItem({0, 0, 1}, clipboard)); // a tag: the target's tag position counts
    EXPECT_EQ(Shape(*tags), "b,c;d|a");
}

TEST_F(TagsPaste, IntoItsOwnDescendantIsRefused)
{
    auto tags = Make("a(x),b");
    for (bool cut : {true, false}) {
        ASSERT_TRUE(clipboard.Fill(tags.get(), {0, 0, 1}, cut));
        EXPECT_FALSE(tags->PasteItem({0, 0, 1, 0}, clipboard));
        EXPECT_FALSE(tags->PasteItem({0, 0, 1, 1}, clipboard));
        EXPECT_EQ(Shape(*tags), "a(x),b");
        EXPECT_FALSE(clipboard.IsEmpty()); // a refused paste keeps the buffer
    }
    // Next to itself is fine.
    EXPECT_TRUE(tags->PasteItem({0, 0, 3}, clipboard));
    EXPECT_EQ(Shape(*tags), "a(x),b,a(x)");
}

TEST_F(TagsPaste, StaleBuffersAreRefusedNoOps)
{
    // The source list was freed.
    auto dest = Make("x");
    {
        auto source = Make("a,b");
        ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 1}, true));
    }
    EXPECT_TRUE(clipboard.IsEmpty());
    EXPECT_FALSE(dest->PasteItem({0, 0, 1}, clipboard));
    EXPECT_EQ(Shape(*dest), "x");

    // The copied element was deleted, alone or with its tag or set.
    auto source = Make("a,b;c");
    for (const TXMLIndex &deleted : {TXMLIndex{0, 0, 2}, TXMLIndex{0, 0}, TXMLIndex{0}}) {
        auto list = Make("a,b;c");
        ASSERT_TRUE(clipboard.Fill(list.get(), {0, 0, 2}, true));
        ASSERT_TRUE(list->DeleteItem(deleted));
        EXPECT_FALSE(dest->PasteItem({0, 0, 1}, clipboard));
        EXPECT_FALSE(list->PasteItem({0, 0, 1}, clipboard));
        EXPECT_EQ(Shape(*dest), "x");
        EXPECT_TRUE(clipboard.IsEmpty());
    }

    // The source was reloaded (cleared), even when it looks the same afterwards.
    QString xml;
    ASSERT_TRUE(SaveTagsXmlText(source.get(), xml));
    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 1}, true));
    QString error;
    ASSERT_TRUE(LoadTagsXmlText(source.get(), xml, error));
    EXPECT_FALSE(dest->PasteItem({0, 0, 1}, clipboard));
    EXPECT_EQ(Shape(*source), "a,b;c");
    EXPECT_EQ(Shape(*dest), "x");

    // Empty paths do nothing.
    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 1}, false));
    EXPECT_FALSE(dest->PasteItem({}, clipboard));
    EXPECT_FALSE(clipboard.Fill(source.get(), {}, false));
    EXPECT_FALSE(dest->PasteItem({0, 0, 1}, clipboard));
    EXPECT_FALSE(clipboard.Fill(source.get(), {0, 9}, false));
    EXPECT_TRUE(clipboard.IsEmpty());
}

TEST_F(TagsPaste, AMovedElementIsStillTheOnePasted)
{
    auto source = Make("a,b,c");
    auto dest = Make("x");
    ASSERT_TRUE(clipboard.Fill(source.get(), {0, 0, 3}, true)); // c
    source->MoveItemUpDown({0, 0, 3}, true, false);                  // a,c,b
    source->DeleteItem({0, 0, 1});                                   // c,b
    EXPECT_EQ(Shape(*source), "c,b");
    EXPECT_TRUE(dest->PasteItem({0, 0, 2}, clipboard));
    EXPECT_EQ(Shape(*dest), "x,c");
    EXPECT_EQ(Shape(*source), "b"); // the cut removed c, found where it is now
}

// Random copy, cut, paste, move, delete, reload and free sequences over three lists: under
// AddressSanitizer any paste through a stale buffer would show up as a use after free.
TEST_F(TagsPaste, RandomSequencesNeverReachFreedElements)
{
    std::mt19937 rng(20261214);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Mostly a path into the list (or one past the end of a level), sometimes any path.
    auto walkPath = [&](const TMkTags *list) {
        TXMLIndex path{pick(0, list->Count())};
        const TTagsClass *set = list->GetTags(path[0]);
        if (!set || pick(0, 3) == 0)
            return path;
        path.append(pick(0, set->Count()));
        const TTagClass *tag = set->GetTag(path[1]);
        if (!tag || pick(0, 3) == 0)
            return path;
        path.append(pick(0, tag->Count()));
        const TSimpleTagClass *simple = tag->GetSimpleTag(path[2]);
        while (simple && pick(0, 2) == 0) {
            path.append(pick(0, simple->Count()));
            simple = simple->GetChild(path.last());
        }
        return path;
    };
    auto randomPath = [&] {
        TXMLIndex path;
        const int len = pick(1, 5);
        for (int i = 0; i < len; ++i)
            path.append(pick(i == 2 ? 0 : -1, 3));
        return path;
    };
    const QString start = "a(x),b;c|d,e(y);f";
    std::unique_ptr<TMkTags> lists[3] = {Make(start), Make("p,q|r"), Make("s(t)")};
    int pasted = 0;
    for (int step = 0; step < 3000; ++step) {
        TMkTags *list = lists[pick(0, 2)].get();
        switch (pick(0, 9)) {
        case 0:
        case 1:
            clipboard.Fill(list, pick(0, 4) ? walkPath(list) : randomPath(), pick(0, 1) == 1);
            break;
        case 2:
        case 3:
            pasted += list->PasteItem(pick(0, 4) ? walkPath(list) : randomPath(), clipboard) ? 1 : 0;
            break;
        case 4:
            list->DeleteItem(pick(0, 3) ? walkPath(list) : randomPath());
            break;
        case 5:
            list->MoveItem(walkPath(list), pick(0, 3) ? walkPath(list) : randomPath());
            break;
        case 6:
            list->MoveItemUpDown(walkPath(list), pick(0, 1) == 1, pick(0, 1) == 1);
            break;
        case 7:
            list->DuplicateItem(walkPath(list), pick(-1, 4));
            break;
        case 8: {
            QString xml;
            QString error;
            if (SaveTagsXmlText(list, xml))
                LoadTagsXmlText(list, xml, error);
            break;
        }
        case 9:
            lists[pick(0, 2)] = Make(start);
            break;
        }
        for (auto &l : lists) {
            QString dump;
            l->DumpAsText(dump);
            if (dump.size() > 20000)
                l = Make(start);
        }
        // A buffer that is not empty always names a live element of a live list.
        if (TMkTags *source = clipboard.Source()) {
            bool alive = false;
            for (auto &l : lists)
                alive = alive || l.get() == source;
            ASSERT_TRUE(alive) << "step " << step;
            TXMLIndex path;
            if (TTagsNode *item = clipboard.Item(&path)) {
                ASSERT_EQ(source->GetItemAtPath(path), item) << "step " << step;
            }
        }
    }
    EXPECT_GT(pasted, 30); // the sequence really pastes
}

} // namespace
