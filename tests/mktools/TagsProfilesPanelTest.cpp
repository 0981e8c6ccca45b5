// Applying and appending tags profiles with the value switches, the profile name checks and
// where a dragged profile lands.
#include "common/TestSupport.h"
#include "mktools/TagsProfilesPanel.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One set, one tag: Targets (value, type, one UID) and `simple` simple tags named and valued
// by `prefix` and their number.
std::unique_ptr<TMkTags> tagsWith(const QString &prefix, int simple, const QString &value = QString())
{
    // Prefix "p" builds the profile side and any other prefix the tab side. Targets, names,
    // language and flags differ between the two, so a checked field shows which side it came from.
    auto tags = std::make_unique<TMkTags>();
    TTagClass *t = tags->AppendTags()->AppendTag();
    t->GetTargets()->TargetTypeValue = prefix == QLatin1String("p") ? QStringLiteral("30") : QStringLiteral("50");
    t->GetTargets()->TargetType = prefix == QLatin1String("p") ? QStringLiteral("TRACK") : QStringLiteral("MOVIE");
    t->GetTargets()->AppendTarget(utTrack, prefix == QLatin1String("p") ? QStringLiteral("7") : QStringLiteral("1"));
    for (int i = 0; i < simple; ++i) {
        TSimpleTagClass *s = t->AppendSimpleTag();
        s->Name = prefix + QString::number(i);
        // A null `value` gives numbered values such as "tv0". An empty but non-null string is
        // taken as it is, which lets a test build a profile with empty values.
        s->Value = value.isNull() ? prefix + QStringLiteral("v") + QString::number(i) : value;
        s->TagLanguageIETF = prefix == QLatin1String("p") ? QStringLiteral("de") : QStringLiteral("en");
        s->DefaultLanguage = prefix == QLatin1String("p");
        s->IsString = prefix != QLatin1String("p");
    }
    return tags;
}

// Starts from the default switches and toggles those whose state differs from the list. For {6,
// 8}, items 6 and 8 are on already and stay, item 9 is off already, and 0 to 5 and 7 are switched
// off.
TUseTagValues only(std::initializer_list<int> items)
{
    TUseTagValues use;
    for (int i = 0; i < UseTagValueItems; ++i)
        if (UseTagValue(use, i) != (std::find(items.begin(), items.end(), i) != items.end()))
            ToggleUseTagValue(use, i);
    return use;
}

// The tags are moved in, so the profile owns them and the caller's pointer is empty afterwards.
TMatroskaTagsProfile profileOf(std::unique_ptr<TMkTags> tags)
{
    TMatroskaTagsProfile p(QStringLiteral("/x/p.xml"));
    p.Tags = std::move(tags);
    return p;
}

} // namespace

TEST(TagsProfilesPanel, SwitchesStartAsSetAndReadTheirItems)
{
    // Item 9, the target UIDs, is the one switch that starts off. Tests passing a plain
    // TUseTagValues() rely on this when they expect the tab's UID to survive.
    const TUseTagValues use;
    for (int i = 0; i < UseTagValueItems; ++i)
        EXPECT_EQ(UseTagValue(use, i), i != 9) << i;
    EXPECT_EQ(UseTagValueCaption(0), "SimpleTag");
    EXPECT_EQ(UseTagValueCaption(8), "Targets - TargetType");
    EXPECT_TRUE(UseTagValueCaption(9).startsWith("Targets - "));
    // Ties item numbers to fields: 8 reaches the target type, while the type value stays off
    // because its item is not in the list.
    EXPECT_TRUE(only({6, 8}).TargetsValues.UseTargetType);
    EXPECT_FALSE(only({6, 8}).TargetsValues.UseTargetTypeValue);
}

TEST(TagsProfilesPanel, ApplyOverlaysOnlyTheSwitchedValues)
{
    // Only "Targets" and "Targets - TargetType": only the type changes.
    {
        auto tab = tagsWith("t", 2);
        const TMatroskaTagsProfile p = profileOf(tagsWith("p", 2));
        // The 0 is the current tab and false limits the work to it. The result says whether a tab
        // took the profile, so the checks below would mean nothing without it.
        ASSERT_TRUE(ApplyProfileToTabs(p, {tab.get()}, 0, false, only({6, 8})));
        const TTagClass *t = tab->GetTags(0)->GetTag(0);
        EXPECT_EQ(t->GetTargets()->TargetType, "TRACK");
        // The profile carries "30" here, so "50" proves that the switch for the value was
        // respected even though its parent "Targets" is on.
        EXPECT_EQ(t->GetTargets()->TargetTypeValue, "50");
        EXPECT_EQ(t->GetTargets()->GetTarget(0)->UID, "1");
        // Simple tags are read from index 1 while their names count from 0, so index 1 is "t0".
        // Tags, tag and target indexes start at 0.
        EXPECT_EQ(t->GetSimpleTag(1)->Name, "t0");
        EXPECT_EQ(t->GetSimpleTag(1)->Value, "tv0");
    }
    // An empty profile value keeps the tab's value; the other simple values follow.
    {
        auto tab = tagsWith("t", 1);
        const TMatroskaTagsProfile p = profileOf(tagsWith("p", 1, QStringLiteral("")));
        ApplyProfileToTabs(p, {tab.get()}, 0, false, TUseTagValues());
        const TSimpleTagClass *s = tab->GetTags(0)->GetTag(0)->GetSimpleTag(1);
        EXPECT_EQ(s->Value, "tv0");
        EXPECT_EQ(s->Name, "p0");
        EXPECT_EQ(s->TagLanguageIETF, "de");
        EXPECT_TRUE(s->DefaultLanguage);
        EXPECT_FALSE(s->IsString);
        // The UIDs only with their switch.
        EXPECT_EQ(tab->GetTags(0)->GetTag(0)->GetTargets()->GetTarget(0)->UID, "1");
        // The same tab is used again. Item 6 opens the targets and item 9 the UIDs, so "1" now
        // becomes "7".
        ApplyProfileToTabs(p, {tab.get()}, 0, false, only({6, 9}));
        EXPECT_EQ(tab->GetTags(0)->GetTag(0)->GetTargets()->GetTarget(0)->UID, "7");
    }
    // Two simple tags under a profile with five: the two change, nothing is added.
    {
        auto tab = tagsWith("t", 2);
        const TMatroskaTagsProfile p = profileOf(tagsWith("p", 5));
        // Simple tags are paired by position: p0 and p1 overwrite t0 and t1, and p2 to p4 find no
        // partner and are dropped.
        ApplyProfileToTabs(p, {tab.get()}, 0, false, TUseTagValues());
        const TTagClass *t = tab->GetTags(0)->GetTag(0);
        EXPECT_EQ(t->SimpleTagCount(), 2);
        EXPECT_EQ(t->GetSimpleTag(1)->Name, "p0");
        EXPECT_EQ(t->GetSimpleTag(2)->Name, "p1");
    }
    // Neither "SimpleTag" nor "Targets": nothing.
    {
        auto tab = tagsWith("t", 1);
        const TMatroskaTagsProfile p = profileOf(tagsWith("p", 1));
        // Items 1 to 3 depend on item 0 and items 7 and 8 on item 6. With both parents off, the
        // detail switches have no effect.
        ApplyProfileToTabs(p, {tab.get()}, 0, false, only({1, 2, 3, 7, 8}));
        EXPECT_EQ(tab->GetTags(0)->GetTag(0)->GetSimpleTag(1)->Name, "t0");
        EXPECT_EQ(tab->GetTags(0)->GetTag(0)->GetTargets()->TargetType, "MOVIE");
    }
}

TEST(TagsProfilesPanel, AllTabsSkipTabsWithoutTagsAndAppendReachesEveryTab)
{
    auto a = tagsWith("t", 1);
    TMkTags empty;
    auto c = tagsWith("t", 1);
    const TMatroskaTagsProfile p = profileOf(tagsWith("p", 1));
    // With all tabs requested, the current index 1 does not matter although that tab is empty. One
    // tab that takes the profile is enough for true.
    EXPECT_TRUE(ApplyProfileToTabs(p, {a.get(), &empty, c.get()}, 1, true, TUseTagValues()));
    EXPECT_EQ(empty.Count(), 0);
    EXPECT_EQ(c->GetTags(0)->GetTag(0)->GetSimpleTag(1)->Name, "p0");
    // Only the current tab, which has no tags: nothing applied.
    EXPECT_FALSE(ApplyProfileToTabs(p, {a.get(), &empty}, 1, false, TUseTagValues()));

    // Unlike applying, appending adds a new tags set, so it also works on a tab without any. The
    // result lists the indexes of the changed tabs; the set counts go from 1, 0, 1 to 2, 1, 2.
    EXPECT_EQ(AppendProfileToTabs(p, {a.get(), &empty, c.get()}, 0, true), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a->Count(), 2);
    EXPECT_EQ(empty.Count(), 1);
    EXPECT_EQ(empty.GetTags(0)->GetTag(0)->GetSimpleTag(1)->Name, "p0");
    // Only tab 2 is meant this time, so c grows to three sets and a stays at two.
    EXPECT_EQ(AppendProfileToTabs(p, {a.get(), &empty, c.get()}, 2, false), (std::vector<int>{2}));
    EXPECT_EQ(c->Count(), 3);
    EXPECT_EQ(a->Count(), 2);
}

TEST(TagsProfilesPanel, NameChecks)
{
    QTemporaryDir dir;
    TMatroskaTagsProfiles store(dir.path());
    auto tags = tagsWith("t", 1);
    ASSERT_NE(store.AddProfile(QStringLiteral("Movie"), tags.get()), nullptr);
    // The expected number is 0 for a usable name, -1 for an empty one, 288 for a forbidden
    // character and 286 for a name already in the store. "movie" passes beside "Movie" because the
    // comparison is case-sensitive.
    const std::pair<const char *, int> cases[] = {
        {"", -1},     {"a/b", 288}, {"a\\b", 288}, {"a:b", 288}, {"a*b", 288}, {"a?b", 288},
        {"a<b", 288}, {"a>b", 288}, {"a|b", 288},  {"Movie", 286}, {"movie", 0}, {"Series", 0},
    };
    for (const auto &[name, text] : cases)
        EXPECT_EQ(CheckProfileName(QString::fromUtf8(name), store), text) << name;
}

TEST(TagsProfilesPanel, DropTargets)
{
    struct Case
    {
        int source, drop;
        TProfileDrop where;
        int target;
    };
    // There are five profiles and the target is the index after the source has been taken out.
    // Moving 0 above 3 gives 2, since the removal shifts the rows up, while moving 3 below 0 gives
    // 1. A drop of -1, on no row, means the end, index 4. A result of -1 means that nothing would
    // move.
    const Case cases[] = {
        {0, 3, TProfileDrop::On, 3},    {0, 3, TProfileDrop::Above, 2}, {0, 3, TProfileDrop::Below, 3},
        {3, 0, TProfileDrop::On, 0},    {3, 0, TProfileDrop::Below, 1}, {3, 0, TProfileDrop::Above, 0},
        {1, 2, TProfileDrop::Above, -1}, {2, 1, TProfileDrop::Below, -1}, {2, 2, TProfileDrop::On, -1},
        {0, -1, TProfileDrop::On, 4},   {4, -1, TProfileDrop::On, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProfileDropTarget(c.source, c.drop, c.where, 5), c.target) << c.source << " " << c.drop;
}

TEST(TagsProfilesPanel, FolderChangesOnlyForAnotherText)
{
    int calls = 0;
    // Writing through the returned reference sets the starting text without going through the
    // setter, so the hook is not involved.
    TagsProfilesFolder() = QStringLiteral("/a");
    TagsProfilesFolderHook() = [&](const QString &) { ++calls; };
    SetTagsProfilesFolder(QStringLiteral("/a"));
    EXPECT_EQ(calls, 0);
    SetTagsProfilesFolder(QStringLiteral("/b"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TagsProfilesFolder(), "/b");
    // The hook holds a reference to the local `calls`, so it must be cleared before the test ends.
    TagsProfilesFolderHook() = nullptr;
    TagsProfilesFolder().clear();
    EXPECT_EQ(DefaultTagsProfilesFolder(QStringLiteral("/opt/m/")), "/opt/m/Data/Matroska/Tags/Profiles/");
}
