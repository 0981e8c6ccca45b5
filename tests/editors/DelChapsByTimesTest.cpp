// Removal of chapters with duplicate times on in-memory trees and flat lists.
#include "editors/DelChapsByTimes.h"

#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/SimpleChapters.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using testtimes::MS;
using testtimes::S;

// The sign of the tolerance picks who survives in a group of close starts: zero or more keeps the
// first chapter, a negative value keeps the last. Each chapter is measured against the one that
// was kept, not against its neighbour, so a chain of close starts does not collapse into a single
// chapter.
TEST(DelChapsByTimes, ToleranceRules)
{
    struct Case
    {
        qint64 toleranceMs;
        QList<qint64> startsMs;
        // Positions in the list as it was passed in, in ascending order. Code that deletes by them
        // one at a time has to start with the highest, or the remaining positions point at the
        // wrong chapters.
        QList<int> removed;
    };
    // Traced for -500 ms over 9000, 9600, 10000 and 10400: 10400 stays, 10000 lies 400 before it
    // and goes, 9600 lies 800 before it and stays, 9000 lies 600 before 9600 and stays. Only
    // position 2 is left to remove.
    const std::vector<Case> cases = {
        {0, {0, 0, 10000, 10000, 20000}, {1, 3}},
        {0, {5000, 0, 5000, 5000}, {2, 3}},            // the first of a group stays, wherever it is
        {500, {10000, 10400, 10900}, {1}},            // 10.900 s is compared with 10.000 s only
        {500, {10400, 10000}, {}},                    // a later chapter with an earlier start stays
        {500, {10000, 10500, 10501}, {1}},            // both ends of the window count
        {-500, {10000, 10400}, {0}},                  // the last of a group stays
        {-500, {10400, 10000}, {}},
        {-500, {9000, 9600, 10000, 10400}, {2}},     // 9.600 s is compared with 10.400 s, not the removed 10.000 s
        {0, {7000}, {}},
        {0, {}, {}},
    };
    for (const Case &c : cases) {
        QList<qint64> starts;
        for (qint64 s : c.startsMs)
            starts << s * MS;
        EXPECT_EQ(DuplicateTimePositions(starts, c.toleranceMs * MS), c.removed)
            << c.toleranceMs << " ms over " << c.startsMs.size() << " starts";
    }
    // Huge times and tolerances do not overflow.
    const qint64 max = std::numeric_limits<qint64>::max();
    // The starts are 1 ns apart, yet adding the tolerance to either of them would pass the largest
    // qint64. In the next check the distance equals the tolerance exactly, so position 0 goes and
    // the last chapter stays.
    EXPECT_EQ(DuplicateTimePositions({max - 1, max}, max), QList<int>{1});
    EXPECT_EQ(DuplicateTimePositions({0, max}, -max), QList<int>{0});
}

// Appends an edition whose chapters start at the given whole seconds. The tree keeps ownership;
// the returned pointer is only for further changes to that edition.
TEditionEntry *edition(TMkChapters &tree, const QList<qint64> &startsS, bool ordered = false)
{
    TEditionEntry *e = tree.AddEdition(tree.Count(), 0, ordered, false, false);
    for (qint64 s : startsS) {
        TChapterAtom *a = e->AppendAtom();
        a->SetStart(s * S);
        a->AddDisplay(-1, QStringLiteral("at %1").arg(s), "en", ntNone, false, 0);
    }
    tree.Renumber();
    return e;
}

// Reads the top level only, so sub-chapters do not show up in a comparison. The division drops
// fractions of a second, which loses nothing here because edition() sets whole seconds.
QList<qint64> startsOf(const TEditionEntry *e)
{
    QList<qint64> out;
    for (const TChapterAtom *a : e->Atoms)
        out << a->Start / S;
    return out;
}

// An editor reduced to data: the trees are the tabs, and the calls that would refresh a view are
// only recorded, so a test can check how often and with what they were made.
struct DupTimesMatroska : IDupTimesMatroskaTabs
{
    std::vector<std::unique_ptr<TMkChapters>> trees;
    // One entry per tab, empty for a tab without a focus. It must be as long as trees, because
    // FocusedPath reads it with at(), which throws beyond the end.
    std::vector<std::optional<TXMLIndex>> focus;
    int current = 0;
    // Tab and edition to focus, in the order of the calls.
    QList<QPair<int, int>> rebuilt;
    int buffersCleared = 0;

    int TabCount() const override { return int(trees.size()); }
    int CurrentTab() const override { return trees.empty() ? -1 : current; }
    TMkChapters *TabChapters(int tab) override { return trees.at(size_t(tab)).get(); }
    bool FocusedPath(int tab, TXMLIndex &path) const override
    {
        if (!focus.at(size_t(tab)))
            return false;
        path = *focus.at(size_t(tab));
        return true;
    }
    void RebuildTab(int tab, int focusedEdition) override { rebuilt << qMakePair(tab, focusedEdition); }
    void ClearNodeBuffer() override { ++buffersCleared; }
};

TEST(DelChapsByTimes, MatroskaEditions)
{
    DupTimesMatroska editor;
    for (int t = 0; t < 2; ++t) {
        auto tree = std::make_unique<TMkChapters>();
        edition(*tree, {0, 0, 60});
        edition(*tree, {0, 0, 60}, true); // ordered: untouched
        TEditionEntry *third = edition(*tree, {0, 30, 30});
        // The chapter at index 2 repeats the start of 30 s and is removed together with this
        // child. The chapter at index 1 is kept, and its own child starts at 0 like the edition's
        // first chapter without being taken for a duplicate.
        third->GetAtom(2)->Atoms.Append(std::make_unique<TChapterAtom>()); // goes with its parent
        third->GetAtom(1)->Atoms.Append(std::make_unique<TChapterAtom>());
        third->GetAtom(1)->Atoms.At(0)->SetStart(0); // sub-chapters are never compared
        tree->Renumber();
        editor.trees.push_back(std::move(tree));
    }
    editor.focus = {TXMLIndex{2, 0}, std::nullopt};

    // Right button: the focused (third) edition only, in the current tab.
    EXPECT_TRUE(DeleteMatroskaChapsByDuplicateTimes(editor, true, false, 0));
    const TMkChapters &t0 = *editor.trees[0];
    EXPECT_EQ(startsOf(t0.GetEdition(0)), (QList<qint64>{0, 0, 60}));
    EXPECT_EQ(startsOf(t0.GetEdition(1)), (QList<qint64>{0, 0, 60}));
    EXPECT_EQ(startsOf(t0.GetEdition(2)), (QList<qint64>{0, 30}));
    EXPECT_EQ(t0.GetEdition(2)->GetAtom(1)->Atoms.Count(), 1);
    EXPECT_EQ(t0.GetEdition(2)->GetAtom(1)->NumberText, "3.2");
    // The focused path {2, 0} names a chapter, and its first index is the edition that is worked
    // on and focused again.
    EXPECT_EQ(editor.rebuilt, (QList<QPair<int, int>>{{0, 2}}));
    EXPECT_EQ(editor.buffersCleared, 1);

    // Nothing more to remove there: nothing reported, buffers left alone.
    EXPECT_FALSE(DeleteMatroskaChapsByDuplicateTimes(editor, true, false, 0));
    EXPECT_EQ(editor.buffersCleared, 1);

    // Ctrl: every edition of every tab; the tab without a focus refocuses its first edition.
    editor.rebuilt.clear();
    EXPECT_TRUE(DeleteMatroskaChapsByDuplicateTimes(editor, false, true, 0));
    EXPECT_EQ(startsOf(t0.GetEdition(0)), (QList<qint64>{0, 60}));
    EXPECT_EQ(startsOf(t0.GetEdition(1)), (QList<qint64>{0, 0, 60}));
    EXPECT_EQ(startsOf(editor.trees[1]->GetEdition(2)), (QList<qint64>{0, 30}));
    // Tab 1 loses a chapter in two of its editions and is still rebuilt only once.
    EXPECT_EQ(editor.rebuilt, (QList<QPair<int, int>>{{0, 2}, {1, 0}}));
}

struct DupTimesFlat : IDupTimesFlatTabs
{
    std::vector<TSimpleChaps> tabs;
    int current = 0;
    int buffersCleared = 0;

    int TabCount() const override { return int(tabs.size()); }
    int CurrentTab() const override { return tabs.empty() ? -1 : current; }
    int ChapterCount(int tab) const override { return tabs[size_t(tab)].Count(); }
    qint64 StartNs(int tab, int chapter) const override { return tabs[size_t(tab)].GetChapter(chapter)->StartNs; }
    // Later chapters move up by one, so the caller has to delete from the back.
    void DeleteChapter(int tab, int chapter) override { tabs[size_t(tab)].DeleteChapter(chapter); }
    void ClearNodeBuffer() override { ++buffersCleared; }
};

TEST(DelChapsByTimes, FlatTabsKeepNanoseconds)
{
    DupTimesFlat editor;
    for (int t = 0; t < 3; ++t) {
        TSimpleChaps list;
        for (qint64 ns : {1000000001LL, 1000000002LL, 1400000007LL})
            list.AddChapter()->StartNs = ns;
        editor.tabs.push_back(std::move(list));
    }
    editor.tabs[2].DeleteChapter(0);
    editor.tabs[2].DeleteChapter(0); // one chapter: passed over
    editor.current = 1;

    // Within a millisecond the two first starts are one group; 1.4 s stays to the nanosecond.
    EXPECT_TRUE(DeleteFlatChapsByDuplicateTimes(editor, false, MS));
    // Without the flag for all tabs only the current one, tab 1, is changed.
    EXPECT_EQ(editor.tabs[0].Count(), 3);
    ASSERT_EQ(editor.tabs[1].Count(), 2);
    EXPECT_EQ(editor.tabs[1].GetChapter(0)->StartNs, 1000000001LL);
    EXPECT_EQ(editor.tabs[1].GetChapter(1)->StartNs, 1400000007LL);
    EXPECT_EQ(editor.buffersCleared, 1);

    // Now all tabs with a negative tolerance: in tab 0 the first two starts differ by 1 ns, so the
    // later one, 1000000002, is kept.
    EXPECT_TRUE(DeleteFlatChapsByDuplicateTimes(editor, true, -MS));
    ASSERT_EQ(editor.tabs[0].Count(), 2);
    EXPECT_EQ(editor.tabs[0].GetChapter(0)->StartNs, 1000000002LL);
    EXPECT_EQ(editor.tabs[2].Count(), 1);

    // Starts that differ by a nanosecond or more are no duplicates at tolerance 0. Nothing is
    // removed, so the buffer count stays at the two earlier successful calls.
    EXPECT_FALSE(DeleteFlatChapsByDuplicateTimes(editor, true, 0));
    EXPECT_EQ(editor.buffersCleared, 2);
}

TEST(DelChapsByTimes, ToleranceSettingInMilliseconds)
{
    TSettingsRegistry registry;
    RegisterDelChapsByTimesSettings(registry);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    // The setting is a global, so its value is put back at the end for the tests that run after
    // this one.
    const qint64 kept = DelChapsByTimes_Tolerance;
    registry.Find("Morvane", "DelChapsByTimes_Tolerance")->set(qint64(-500));
    // The key holds milliseconds while the object works in nanoseconds. The object is created
    // after the key was set and so picks up the new value.
    EXPECT_EQ(TDelChapsByDuplicateTimes().Tolerance, -500 * MS);

    TSimpleChaps list;
    // With -500 ms the last 10400 stays; the other 10400 is 0 ms and 10000 is 400 ms before it, so
    // both go.
    for (qint64 ms : {10000, 10400, 10400})
        list.AddChapter()->StartNs = ms * MS;
    EXPECT_TRUE(TDelChapsByDuplicateTimes().DelChapsInList(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetChapter(0)->StartNs, 10400 * MS);
    DelChapsByTimes_Tolerance = kept;
}

} // namespace
