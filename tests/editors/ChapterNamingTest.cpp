// The naming tool on in-memory Matroska trees and flat lists standing in for the editors' tabs.
#include "editors/ChapterNaming.h"

#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

#include <QMap>

#include <functional>
#include <optional>
#include <vector>

namespace {

// Builds an atom with one English display and hands it to the list. The returned pointer stays
// owned by that list, so callers may use it to hang sub-chapters below the atom but must not
// delete it.
TChapterAtom *addAtom(TOwningList<TChapterAtom> &list, const QString &name, bool hidden = false,
                      bool enabled = true)
{
    auto atom = std::make_unique<TChapterAtom>();
    atom->FlagHidden = hidden;
    atom->FlagEnabled = enabled;
    // The flags are set directly, but the name goes in through a display. `collect` later expects
    // the atom's `Name` to equal the text of its first display.
    atom->AddDisplay(-1, name, QStringLiteral("en"), ntNone, false, 0);
    return list.Append(std::move(atom));
}

// Edition 1: A1, A2, A3 (hidden; A3a, A3b), A4 (A4a, A4b), A5 (disabled; A5a), A6 (A6a).
std::unique_ptr<TMkChapters> sampleTree()
{
    auto tree = std::make_unique<TMkChapters>();
    TEditionEntry *e = tree->AddEdition(0, 0, false, false, false);
    addAtom(e->Atoms, "A1");
    addAtom(e->Atoms, "A2");
    // The hidden flag sits on A3 alone; A3a and A3b keep the default flags, so a walk that skips
    // hidden chapters still has visible ones below a skipped parent.
    TChapterAtom *a3 = addAtom(e->Atoms, "A3", true);
    addAtom(a3->Atoms, "A3a");
    addAtom(a3->Atoms, "A3b");
    TChapterAtom *a4 = addAtom(e->Atoms, "A4");
    addAtom(a4->Atoms, "A4a");
    addAtom(a4->Atoms, "A4b");
    // The arguments are hidden = false, enabled = false. A5a itself stays enabled, so if it is
    // left unnamed the reason has to be its parent.
    TChapterAtom *a5 = addAtom(e->Atoms, "A5", false, false);
    addAtom(a5->Atoms, "A5a");
    TChapterAtom *a6 = addAtom(e->Atoms, "A6");
    addAtom(a6->Atoms, "A6a");
    tree->Renumber();
    return tree;
}

// "1.4.2" -> shown name, for every atom.
void collect(const TOwningList<TChapterAtom> &list, const QString &prefix, QMap<QString, QString> &out)
{
    for (int i = 0; i < list.Count(); ++i) {
        const TChapterAtom *a = list.At(i);
        // Path keys count from 1, while `TXMLIndex` counts from 0. The focus `TXMLIndex{0, 1}` is
        // therefore the chapter under key "1.2", and `{0, 4, 0}` is "1.5.1".
        const QString path = prefix + '.' + QString::number(i + 1);
        out[path] = a->Name;
        // Checked for each atom on the way, so any test that reads names through here also proves
        // that `Name` still mirrors the first display, or is empty when there is none.
        EXPECT_EQ(a->Name, a->GetDisplay(0) ? a->GetDisplay(0)->ChapterString : QString()) << path.toStdString();
        collect(a->Atoms, path, out);
    }
}

// Flattens the tree into a map whose keys begin with the edition number, so "1.3.1" is edition 1,
// third chapter, first sub-chapter.
QMap<QString, QString> names(const TMkChapters &tree)
{
    QMap<QString, QString> out;
    for (int e = 0; e < tree.Count(); ++e)
        collect(tree.GetEdition(e)->Atoms, QString::number(e + 1), out);
    return out;
}

// Stands in for the tabbed Matroska editor. `trees` and `focus` are parallel: a test must push one
// entry into both for each tab, since the checked `at` throws on a missing one.
struct FakeMatroska : INamingMatroskaTabs
{
    std::vector<std::unique_ptr<TMkChapters>> trees;
    // One index level is a focused edition, two a chapter, three a sub-chapter. `nullopt` means
    // that nothing in the tab has the focus.
    std::vector<std::optional<TXMLIndex>> focus;
    int current = 0;
    // Counts the calls without noting which tab was asked for.
    int repaints = 0;

    int TabCount() const override { return int(trees.size()); }
    int CurrentTab() const override { return trees.empty() ? -1 : current; }
    TMkChapters *TabChapters(int tab) override { return trees.at(size_t(tab)).get(); }
    // Leaves `path` untouched when it returns false, so a caller may not read it in that case.
    bool FocusedPath(int tab, TXMLIndex &path) const override
    {
        if (!focus.at(size_t(tab)))
            return false;
        path = *focus.at(size_t(tab));
        return true;
    }
    void RepaintTab(int) override { ++repaints; }
};

// Options as the settings file's defaults leave them, named from "Chapter".
TChapNaming baseOptions()
{
    // The fields set here are the ones the expected texts depend on. With them the third chapter
    // becomes "Chapter 3"; `NumberLength` 3 pads that to "Chapter 003", and `NameFirst` off turns
    // it into "003. Chapter".
    TChapNaming o;
    o.ChapName = "Chapter";
    o.SetNumbering(ntNumbered);
    o.NumberLength = 1;
    o.NameFirst = true;
    // The whole-tree range needs no focused chapter, so cases that don't set another range can
    // leave the focus empty.
    o.ActionRange = arAll;
    return o;
}

struct WalkCase
{
    const char *what;
    // Applied on top of `baseOptions`, so a case states just what differs from it.
    std::function<void(TChapNaming &)> setup;
    std::optional<TXMLIndex> focus;
    QMap<QString, QString> expected; // path -> name afterwards (original names for the unchanged)
};

// Runs the naming tool over a fresh `sampleTree` per case. The paths listed in a case are compared
// and the others are not, so a case should name the chapters on both sides of the boundary it is
// about.
TEST(ChapterNaming, MatroskaWalk)
{
    // With start number 5 and the focus on A2, A2 gets 1.5, A3 1.6 and A6 1.9, and a sub-level
    // starts at 5 again, so A6a is 1.9.5. A count of 3 runs depth first: A2, A3, A3a, leaving A3b
    // alone. A skipped chapter uses up no number: without A3, A4 becomes 1.3. List lines don't
    // shift the numbers either: after x, y, z the next ones are "Chapter 1" for A3a and "Chapter
    // 4" for A4. The stop takes effect after a chapter has been named, so an empty list still
    // names the first one.
    const std::vector<WalkCase> cases = {
        {"numbered, name first, three digits",
         [](TChapNaming &o) { o.NumberLength = 3; },
         {},
         {{"1.3", "Chapter 003"}, {"1.3.1", "Chapter 001"}, {"1.6", "Chapter 006"}}},
        {"number first", [](TChapNaming &o) { o.NumberLength = 3; o.NameFirst = false; }, {}, {{"1.3", "003. Chapter"}}},
        {"empty name", [](TChapNaming &o) { o.NumberLength = 3; o.ChapName.clear(); }, {}, {{"1.3", "003"}}},
        {"nested numbers", [](TChapNaming &o) { o.SetNumbering(ntNestedNum); }, {}, {{"1.4.2", "Chapter 4.2"}}},
        {"indexed", [](TChapNaming &o) { o.SetNumbering(ntIndexed); }, {}, {{"1.4.2", "Chapter 1.4.2"}}},
        {"no numbering", [](TChapNaming &o) { o.SetNumbering(ntNone); }, {}, {{"1.4.2", "Chapter"}}},
        {"start number from the focused chapter",
         [](TChapNaming &o) { o.SetNumbering(ntIndexed); o.ChapName.clear(); o.ActionRange = arEditionFromChapter; o.StartNumber = 5; },
         TXMLIndex{0, 1},
         {{"1.1", "A1"}, {"1.2", "1.5"}, {"1.3", "1.6"}, {"1.3.1", "1.6.5"}, {"1.6.1", "1.9.5"}}},
        {"counted from the focused chapter, sub-chapters count",
         [](TChapNaming &o) { o.SetNumbering(ntIndexed); o.ChapName.clear(); o.ActionRange = arCounted; o.StartNumber = 5; o.RangeCount = 3; },
         TXMLIndex{0, 1},
         {{"1.2", "1.5"}, {"1.3", "1.6"}, {"1.3.1", "1.6.5"}, {"1.3.2", "A3b"}, {"1.4", "A4"}}},
        {"counted on an edition starts at its first chapter",
         [](TChapNaming &o) { o.ActionRange = arCounted; o.RangeCount = 1; },
         TXMLIndex{0},
         {{"1.1", "Chapter 1"}, {"1.2", "A2"}}},
        {"edition-from-chapter on an edition is the whole edition",
         [](TChapNaming &o) { o.ActionRange = arEditionFromChapter; },
         TXMLIndex{0},
         {{"1.1", "Chapter 1"}, {"1.6", "Chapter 6"}}},
        {"hidden chapter skipped, its sub-chapters numbered under the one before",
         [](TChapNaming &o) { o.SetNumbering(ntIndexed); o.ChapName.clear(); o.SkipChapsHidden = true; },
         {},
         {{"1.3", "A3"}, {"1.3.1", "1.2.1"}, {"1.3.2", "1.2.2"}, {"1.4", "1.3"}, {"1.4.1", "1.3.1"}}},
        {"disabled chapter skipped with everything below it",
         [](TChapNaming &o) { o.SetNumbering(ntIndexed); o.ChapName.clear(); o.SkipChapsDisabled = true; },
         {},
         {{"1.5", "A5"}, {"1.5.1", "A5a"}, {"1.6", "1.5"}, {"1.6.1", "1.5.1"}}},
        {"below a disabled parent nothing is named, whatever the option",
         [](TChapNaming &o) { o.ActionRange = arEditionFromChapter; },
         TXMLIndex{0, 4, 0},
         {{"1.5", "A5"}, {"1.5.1", "A5a"}, {"1.6", "A6"}}},
        {"name list first, then the fixed name",
         [](TChapNaming &o) { o.NameList = {"x", "y", "z"}; },
         {},
         {{"1.1", "x"}, {"1.2", "y"}, {"1.3", "z"}, {"1.3.1", "Chapter 1"}, {"1.4", "Chapter 4"}}},
        {"name list with stop",
         [](TChapNaming &o) { o.NameList = {"x", "y", "z"}; o.StopIfNameListEmpty = true; },
         {},
         {{"1.1", "x"}, {"1.2", "y"}, {"1.3", "z"}, {"1.3.1", "A3a"}, {"1.4", "A4"}, {"1.6.1", "A6a"}}},
        {"stop with an empty list names the first chapter only",
         [](TChapNaming &o) { o.StopIfNameListEmpty = true; },
         {},
         {{"1.1", "Chapter 1"}, {"1.2", "A2"}}},
        {"selected range names nothing", [](TChapNaming &o) { o.ActionRange = arSelected; }, TXMLIndex{0, 0}, {{"1.1", "A1"}}},
    };
    for (const WalkCase &c : cases) {
        SCOPED_TRACE(c.what);
        FakeMatroska editor;
        editor.trees.push_back(sampleTree());
        editor.focus.push_back(c.focus);
        const QMap<QString, QString> &expected = c.expected;
        TChapNaming o = baseOptions();
        c.setup(o);
        const TNamingResult r = o.RenameMatroskaChapters(editor);
        // Holds for the selected range too: it names nothing here, but with a chapter in focus
        // that is not reported as a missing start.
        EXPECT_FALSE(r.NoStartChapter);
        // Read after the renaming, from the tree the editor still owns. A path that is absent from
        // the map yields an empty string and so fails against the expected name.
        const QMap<QString, QString> got = names(*editor.trees[0]);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(got.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
    }
}

// One chapter with the displays "A" [en], "B" [de], "C" [de-DE]; or none.
struct DisplayCase
{
    const char *what;
    std::function<void(TChapNaming &)> setup;
    // True leaves the chapter without any display, instead of giving it A, B and C.
    bool noDisplays;
    // The display texts in order after the run. The first one is also the expected `Name` of the
    // chapter, so this list must not be empty.
    QStringList names;
    QList<QStringList> languages; // empty: not checked
    // Compared in every case, so leaving it empty demands that the run has used up all the lines
    // it was given.
    QStringList listAfter;
};

TEST(ChapterNaming, MatroskaDisplays)
{
    // `NewDisplay` 1 appends a display. Mode 2 first looks for a display that already carries the
    // new name: with the line "B" the second display keeps its text and its languages grow from de
    // to de, fr, while "later" stays in the list. A new name such as "D" is appended.
    // `ChapLangsIETF` has no effect until `LanguagesSelected` is set, so without it the new
    // display has no language at all.
    const std::vector<DisplayCase> cases = {
        {"first display only", [](TChapNaming &) {}, false, {"Chapter 1", "B", "C"}, {}, {}},
        {"all displays", [](TChapNaming &o) { o.ReplaceNameType = rnAllNames; }, false, {"Chapter 1", "Chapter 1", "Chapter 1"}, {}, {}},
        {"by language matches the tag exactly",
         [](TChapNaming &o) { o.ReplaceNameType = rnByLanguage; o.ReplaceLangIETF = "de"; },
         false, {"A", "Chapter 1", "C"}, {}, {}},
        {"present names kept with a number",
         [](TChapNaming &o) { o.ReplaceNameType = rnAllNames; o.KeepOrgName = true; },
         false, {"A 1", "B 1", "C 1"}, {}, {}},
        {"all displays with a list take one line each",
         [](TChapNaming &o) { o.ReplaceNameType = rnAllNames; o.NameList = {"x", "y"}; },
         false, {"x", "y", "Chapter 1"}, {}, {}},
        {"a chapter without displays is named from the fixed name even when present names are kept",
         [](TChapNaming &o) { o.KeepOrgName = true; o.ChapName = "Kap"; },
         true, {"Kap 1"}, {{}}, {}},
        {"new display appended with the chosen languages",
         [](TChapNaming &o) { o.NewDisplay = 1; o.NameList = {"Neu"}; o.ChapLangsIETF = {"de", "fr"}; o.LanguagesSelected = true; },
         false, {"A", "B", "C", "Neu"}, {{"en"}, {"de"}, {"de-DE"}, {"de", "fr"}}, {}},
        {"new display without a language choice",
         [](TChapNaming &o) { o.NewDisplay = 1; o.ChapLangsIETF = {"de"}; },
         false, {"A", "B", "C", "Chapter 1"}, {{"en"}, {"de"}, {"de-DE"}, {}}, {}},
        {"mode 2: a display with the list name takes the languages, none is added",
         [](TChapNaming &o) { o.NewDisplay = 2; o.NameList = {"B", "later"}; o.ChapLangsIETF = {"fr"}; o.LanguagesSelected = true; },
         false, {"A", "B", "C"}, {{"en"}, {"de", "fr"}, {"de-DE"}}, {"later"}},
        {"mode 2: another name is appended",
         [](TChapNaming &o) { o.NewDisplay = 2; o.NameList = {"D"}; },
         false, {"A", "B", "C", "D"}, {}, {}},
        {"a new display on a chapter without displays becomes its name",
         [](TChapNaming &o) { o.NewDisplay = 1; },
         true, {"Chapter 1"}, {{}}, {}},
    };
    for (const DisplayCase &c : cases) {
        SCOPED_TRACE(c.what);
        FakeMatroska editor;
        editor.trees.push_back(std::make_unique<TMkChapters>());
        TEditionEntry *e = editor.trees[0]->AddEdition(0, 0, false, false, false);
        // `addAtom` would already attach an English display, so the chapter is made bare here and
        // the displays follow only when the case wants them.
        TChapterAtom *a = e->AppendAtom();
        if (!c.noDisplays) {
            // Position -1 puts the display at the end, which gives the order A, B, C that the
            // expected lists rely on.
            a->AddDisplay(-1, "A", "en", ntNone, false, 0);
            a->AddDisplay(-1, "B", "de", ntNone, false, 0);
            a->AddDisplay(-1, "C", "de-DE", ntNone, false, 0);
        }
        editor.focus.push_back(TXMLIndex{0, 0});
        TChapNaming o = baseOptions();
        c.setup(o);
        // Also expected where mode 2 merely adds languages to an existing display: the chapter
        // counts as named although no text changed.
        EXPECT_EQ(o.RenameMatroskaChapters(editor).Named > 0, true);
        QStringList got;
        QList<QStringList> langs;
        // Texts and languages are gathered in the same pass, so the same index in both lists means
        // the same display.
        for (const TChapterDisplay *d : a->Displays) {
            got << d->ChapterString;
            langs << d->LanguagesIETF;
        }
        EXPECT_EQ(got, c.names);
        EXPECT_EQ(a->Name, c.names.first());
        if (!c.languages.isEmpty())
            EXPECT_EQ(langs, c.languages);
        // The tool takes used lines out of the caller's `NameList`, so what is left over can be
        // checked on the options themselves.
        EXPECT_EQ(o.NameList, c.listAfter);
    }
}

// One edition with three chapters and no sub-chapters, so a list of three lines runs out exactly
// at the end of a tab.
std::unique_ptr<TMkChapters> threeChapters()
{
    auto tree = std::make_unique<TMkChapters>();
    TEditionEntry *e = tree->AddEdition(0, 0, false, false, false);
    for (const char *n : {"C1", "C2", "C3"})
        addAtom(e->Atoms, n);
    tree->Renumber();
    return tree;
}

// Reads the top level of the first edition alone, so the tree must have at least one edition.
QStringList topNames(const TMkChapters &tree)
{
    QStringList out;
    for (const TChapterAtom *a : tree.GetEdition(0)->Atoms)
        out << a->Name;
    return out;
}

TEST(ChapterNaming, MatroskaTabsWithOwnOrGlobalList)
{
    struct Case
    {
        // False gives each tab the list from its first line; true lets the lines run on from one
        // tab into the next.
        bool global;
        bool stop;
        QStringList first, second;
    };
    // Own list: both tabs get a, b, c and the fourth line d is never reached. Global list: the
    // first tab takes a, b, c and the second goes on with d, then falls back to the fixed name.
    // Its numbers belong to the tab's own chapters, hence "Chapter 2" and not "Chapter 5".
    const std::vector<Case> cases = {
        {false, false, {"a", "b", "c"}, {"a", "b", "c"}},
        {true, false, {"a", "b", "c"}, {"d", "Chapter 2", "Chapter 3"}},
        // The list ran out in the first tab: the second is not visited.
        {true, true, {"a", "b", "c"}, {"C1", "C2", "C3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.global);
        FakeMatroska editor;
        editor.trees.push_back(threeChapters());
        editor.trees.push_back(threeChapters());
        editor.trees.push_back(threeChapters());
        editor.focus = {TXMLIndex{0, 0}, TXMLIndex{0, 0}, std::nullopt};
        // The second tab is current, yet the first is expected to take the first lines: tabs are
        // gone through in tab order, not from the current one.
        editor.current = 1;
        TChapNaming o = baseOptions();
        // This range needs a focused chapter, which is what makes the third tab drop out. `arAll`
        // would name it as well.
        o.ActionRange = arEditionFromChapter;
        o.ApplyToAllTabs = true;
        o.NameListGlobal = c.global;
        o.StopIfNameListEmpty = c.stop;
        // With the stop there are exactly as many lines as the first tab has chapters, so the list
        // is empty before the second tab's turn.
        o.NameList = c.stop ? QStringList{"a", "b", "c"} : QStringList{"a", "b", "c", "d"};
        o.RenameMatroskaChapters(editor);
        EXPECT_EQ(topNames(*editor.trees[0]), c.first);
        EXPECT_EQ(topNames(*editor.trees[1]), c.second);
        // No focused chapter in the third tab: passed over silently.
        EXPECT_EQ(topNames(*editor.trees[2]), (QStringList{"C1", "C2", "C3"}));
        // One repaint for the whole run, however many tabs were changed, and also when the stop
        // kept the run from reaching the current tab.
        EXPECT_EQ(editor.repaints, 1);
    }
}

// Without a focused chapter in the current tab the tool must report it and leave both the tree and
// the name list as they were. The same options object is used throughout, so the later steps build
// on the earlier settings.
TEST(ChapterNaming, NoStartChapterChangesNothing)
{
    FakeMatroska editor;
    editor.trees.push_back(threeChapters());
    editor.focus.push_back(std::nullopt);
    TChapNaming o = baseOptions();
    o.ActionRange = arEditionFromChapter;
    o.NameList = {"x"};
    TNamingResult r = o.RenameMatroskaChapters(editor);
    EXPECT_TRUE(r.NoStartChapter);
    EXPECT_EQ(r.Named, 0);
    EXPECT_EQ(topNames(*editor.trees[0]), (QStringList{"C1", "C2", "C3"}));
    EXPECT_EQ(o.NameList, QStringList{"x"});

    // A language choice is made first, so that the missing start chapter is the one thing that can
    // hold the language run back.
    o.ChapLangsIETF = {"de"};
    o.LanguagesSelected = true;
    EXPECT_TRUE(o.SetDisplayLanguages(editor).NoStartChapter);

    // The whole tree needs no focus.
    o.ActionRange = arAll;
    r = o.RenameMatroskaChapters(editor);
    EXPECT_FALSE(r.NoStartChapter);
    // C1 takes the "x" still left in the list and the other two get the fixed name; all three
    // count.
    EXPECT_EQ(r.Named, 3);

    // With no tabs `CurrentTab` is -1. That is a run with nothing to do, not one that lacks a
    // start chapter.
    FakeMatroska none;
    r = o.RenameMatroskaChapters(none);
    EXPECT_FALSE(r.NoStartChapter);
    EXPECT_EQ(r.Named, 0);
}

TEST(ChapterNaming, DisplayLanguagesOnlyWhenChosen)
{
    FakeMatroska editor;
    editor.trees.push_back(sampleTree());
    editor.trees.push_back(sampleTree());
    // The first tab starts at A4 and the second at A6, so the same chapters can be inside the
    // range in one tab and outside it in the other.
    editor.focus = {TXMLIndex{0, 3}, TXMLIndex{0, 5}};
    TChapNaming o = baseOptions();
    o.ActionRange = arEditionFromChapter;
    o.ApplyToAllTabs = true;
    o.StopIfNameListEmpty = true; // has no say over languages
    o.ChapLangsIETF = {"de", "fr"};
    EXPECT_EQ(o.SetDisplayLanguages(editor).Tabs, 0); // the box shows its first entry
    o.LanguagesSelected = true;
    EXPECT_EQ(o.SetDisplayLanguages(editor).Tabs, 2);
    // Takes a zero-based path and reads the first display. The path must exist in the tree, as the
    // result is dereferenced unchecked.
    const auto langs = [&](int tab, const TXMLIndex &path) {
        return editor.trees[size_t(tab)]->GetAtomAtPath(path)->GetDisplay(0)->LanguagesIETF;
    };
    // A3 lies before the start at A4 and keeps its language. From A4 on the choice replaces "en"
    // rather than joining it, unlike the merge in mode 2 of the display test.
    EXPECT_EQ(langs(0, {0, 2}), QStringList{"en"});
    EXPECT_EQ(langs(0, {0, 3}), (QStringList{"de", "fr"}));
    EXPECT_EQ(langs(0, {0, 4, 0}), (QStringList{"de", "fr"})); // disabled is not passed over here
    // A5 was changed in the first tab but comes before A6, where the second tab starts.
    EXPECT_EQ(langs(1, {0, 4}), QStringList{"en"});
    EXPECT_EQ(langs(1, {0, 5, 0}), (QStringList{"de", "fr"}));
}

// ---- flat editors ----------------------------------------------------------------------------

struct FakeFlat : INamingFlatTabs
{
    std::vector<TSimpleChaps> tabs;
    // Zero-based chapter index per tab, parallel to `tabs`; -1 means no focused chapter.
    std::vector<int> focus;
    int current = 0;
    // Open `BeginUpdate` calls, one counter for all tabs. `SetName` insists on exactly 1, so
    // writing outside an update, or opening a second tab's update before the first is closed,
    // fails the test.
    int updating = 0;

    // Adds a list and its focus together so the two vectors stay the same length. Chapters are
    // called N1, N2 and so on, which makes an unchanged line easy to tell from a renamed one.
    void addTab(int chapters, int focused)
    {
        TSimpleChaps list;
        for (int i = 0; i < chapters; ++i) {
            TChapterData *c = list.AddChapter();
            c->Name1 = QStringLiteral("N%1").arg(i + 1);
            c->Name2 = "two";
            c->Name3 = "three";
            c->Name4 = "four";
            // Doubles as the thumbnail text that `ThumbnailText` returns. Chapter index 1 gives
            // "00:01:00.000"; the pattern suits up to ten chapters.
            c->EndTimeText = QStringLiteral("00:0%1:00.000").arg(i);
        }
        tabs.push_back(std::move(list));
        focus.push_back(focused);
    }
    // Collects name line `n` (1 to 4) of all chapters in a tab; `n` is not a chapter number.
    QStringList line(int tab, int n) const
    {
        QStringList out;
        for (int i = 0; i < tabs[size_t(tab)].Count(); ++i)
            out << Name(tab, i, n);
        return out;
    }

    int TabCount() const override { return int(tabs.size()); }
    int CurrentTab() const override { return tabs.empty() ? -1 : current; }
    int ChapterCount(int tab) const override { return tabs[size_t(tab)].Count(); }
    int FocusedChapter(int tab) const override { return focus[size_t(tab)]; }
    // Chapter indices start at 0 but the number shown starts at 1, so index 1 yields "2".
    QString NumberText(int, int chapter) const override { return QString::number(chapter + 1); }
    QString Name(int tab, int chapter, int line) const override
    {
        const TChapterData *c = tabs[size_t(tab)].GetChapter(chapter);
        // Any line other than 1, 2 or 3 falls through to `Name4`.
        return line == 1 ? c->Name1 : line == 2 ? c->Name2 : line == 3 ? c->Name3 : c->Name4;
    }
    void SetName(int tab, int chapter, int line, const QString &name) override
    {
        // Names may be written only between `BeginUpdate` and `EndUpdate`.
        EXPECT_EQ(updating, 1);
        TChapterData *c = tabs[size_t(tab)].GetChapter(chapter);
        (line == 1 ? c->Name1 : line == 2 ? c->Name2 : line == 3 ? c->Name3 : c->Name4) = name;
    }
    QString ThumbnailText(int tab, int chapter) const override
    {
        return tabs[size_t(tab)].GetChapter(chapter)->EndTimeText;
    }
    void BeginUpdate(int) override { ++updating; }
    void EndUpdate(int) override { --updating; }
};

// Two tabs of four chapters each, the focus on N2 in the first and on N3 in the second. The first
// tab is current, so the second must stay as it is unless a case applies to all tabs.
TEST(ChapterNaming, OggTabs)
{
    struct Case
    {
        const char *what;
        std::function<void(TChapNaming &)> setup;
        QStringList first, second;
        bool noStart = false;
    };
    // Numbers follow the chapter's place in the tab, not its place in the range: a count of 2 from
    // N3 gives "Chapter 3" and "Chapter 4". Stopping on an empty list differs from the Matroska
    // walk: a list that was empty from the start doesn't limit the range, while one that runs out
    // ends the run, so with a and b the chapter N3 and the whole second tab are left alone. A line
    // from the list also wins over keeping the present name.
    const std::vector<Case> cases = {
        {"counted in every tab from its focused chapter",
         [](TChapNaming &o) { o.ApplyToAllTabs = true; o.ActionRange = arCounted; o.RangeCount = 2; },
         {"N1", "Chapter 2", "Chapter 3", "N4"}, {"N1", "N2", "Chapter 3", "Chapter 4"}},
        {"stop with an empty list still names the whole range",
         [](TChapNaming &o) { o.StopIfNameListEmpty = true; o.NumberLength = 2; o.NameFirst = false; },
         {"01. Chapter", "02. Chapter", "03. Chapter", "04. Chapter"}, {"N1", "N2", "N3", "N4"}},
        {"the chapter taking the last name ends the run over all tabs",
         [](TChapNaming &o) { o.StopIfNameListEmpty = true; o.ApplyToAllTabs = true; o.NameListGlobal = true; o.NameList = {"a", "b"}; },
         {"a", "b", "N3", "N4"}, {"N1", "N2", "N3", "N4"}},
        {"a per-tab copy starts each tab at the first line",
         [](TChapNaming &o) { o.ApplyToAllTabs = true; o.ActionRange = arSelected; o.NameList = {"a"}; o.KeepOrgName = true; o.NumberingOn = false; },
         {"N1", "a", "N3", "N4"}, {"N1", "N2", "a", "N4"}},
        {"current tab without focus", [](TChapNaming &o) { o.ActionRange = arSelected; },
         {"N1", "N2", "N3", "N4"}, {"N1", "N2", "N3", "N4"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeFlat editor;
        editor.addTab(4, 1);
        editor.addTab(4, 2);
        TChapNaming o = baseOptions();
        c.setup(o);
        // Takes the focus from the current tab alone. The second tab keeps its own, which must not
        // serve as a substitute.
        if (c.noStart)
            editor.focus[0] = -1;
        const TNamingResult r = o.RenameOGGChapters(editor);
        EXPECT_EQ(r.NoStartChapter, c.noStart);
        EXPECT_EQ(editor.line(0, 1), c.first);
        EXPECT_EQ(editor.line(1, 1), c.second);
        // Updates must be balanced on every way out, including the one without a start chapter.
        EXPECT_EQ(editor.updating, 0);
    }
}

// The three runs work on the same editor and options, so each starts from the names the one before
// it left.
TEST(ChapterNaming, AvchdLines)
{
    FakeFlat editor;
    editor.addTab(2, 0);
    TChapNaming o = baseOptions();
    o.AVCHD_UseLine1 = true;
    o.AVCHD_UseLine3 = true;
    o.ChapName2 = "L2";
    o.ChapName3 = "L3";
    o.ThumbnailAsName = true;
    o.SetThumbnailLine(3);
    o.RenameAVCHDChapters(editor);
    EXPECT_EQ(editor.line(0, 1), (QStringList{"Chapter 1", "Chapter 2"}));
    EXPECT_EQ(editor.line(0, 2), (QStringList{"two", "two"}));
    EXPECT_EQ(editor.line(0, 3), (QStringList{"00:00:00.000", "00:01:00.000"}));
    // The thumbnail goes into its line only when the user ticked that line.
    o.SetThumbnailLine(2);
    o.RenameAVCHDChapters(editor);
    EXPECT_EQ(editor.line(0, 2), (QStringList{"two", "two"}));

    // Line 1 unused: the name list is not touched.
    o.AVCHD_UseLine1 = false;
    o.AVCHD_UseLine2 = true;
    o.ThumbnailAsName = false;
    o.NameList = {"x"};
    o.RenameAVCHDChapters(editor);
    EXPECT_EQ(editor.line(0, 1), (QStringList{"Chapter 1", "Chapter 2"}));
    EXPECT_EQ(editor.line(0, 2), (QStringList{"L2", "L2"}));
    EXPECT_EQ(editor.line(0, 3), (QStringList{"L3", "L3"}));
    EXPECT_EQ(o.NameList, QStringList{"x"});
}

TEST(ChapterNaming, ConverterGrid)
{
    struct Case
    {
        TActionRange range;
        // Grid row, where 0 is the header and chapter index 0 sits in row 1.
        int row;
        int count;
        QStringList names;
    };
    // The whole range ignores the row. The header row widens "selected" to all chapters, row 2
    // starts at the second and runs to the end, and a count of 2 from row 1 stops before N3. Row 9
    // is past the last chapter and names nothing.
    const std::vector<Case> cases = {
        {arAll, 3, 1, {"Chapter 1", "Chapter 2", "Chapter 3"}},
        {arSelected, 0, 1, {"Chapter 1", "Chapter 2", "Chapter 3"}}, // header row: first chapter
        {arSelected, 2, 1, {"N1", "Chapter 2", "Chapter 3"}},
        {arCounted, 1, 2, {"Chapter 1", "Chapter 2", "N3"}},
        {arSelected, 9, 1, {"N1", "N2", "N3"}},
    };
    for (const Case &c : cases) {
        TSimpleChaps list;
        for (int i = 0; i < 3; ++i)
            list.AddChapter()->Name1 = QStringLiteral("N%1").arg(i + 1);
        TChapNaming o = baseOptions();
        o.ActionRange = c.range;
        o.RangeCount = c.count;
        QMap<int, QString> cells;
        // The callback stands in for the grid and receives the grid row, not the chapter index, so
        // chapter 0 is reported as row 1.
        const TNamingResult r = o.RenameConverterChapters(list, c.row, [&](int row, const QString &t) { cells[row] = t; });
        QStringList got;
        for (int i = 0; i < list.Count(); ++i) {
            got << list.GetChapter(i)->Name1;
            // Rows left out of the run have no cell. For the others the text sent to the grid must
            // equal the one stored in the chapter, or the two would drift apart.
            if (cells.contains(i + 1))
                EXPECT_EQ(cells[i + 1], got.last());
        }
        EXPECT_EQ(got, c.names) << c.row;
        // Ties the returned count to the rows written, so it is 0 for the row past the end.
        EXPECT_EQ(r.Named, cells.size());
    }
}

TEST(ChapterNaming, ConverterFormatsThatCarryNames)
{
    // Runs through all formats by number, so a format added to the enumeration is expected to
    // refuse names until it is listed here too.
    for (int f = 0; f < ChapterFormatCount; ++f) {
        const auto format = TChapterFormat(f);
        const bool named = format == cfOGG_txt || format == cfCueSheet_cue || format == cfCCE_SDDVD_csv ||
                           format == cfGrassValleyEdiusV2 || format == cfGrassValleyEdiusV3 ||
                           format == cfScenaristBD_tsv || format == cfScenaristSD_csv;
        EXPECT_EQ(CanNameChapters(format, 1), named) << ChapterFormatName(format).toStdString();
        // A second argument of 0 rules naming out for all formats, including those that carry
        // names.
        EXPECT_FALSE(CanNameChapters(format, 0));
    }
}

TEST(ChapterNaming, SettingsKeys)
{
    TSettingsRegistry registry;
    TChapNaming o;
    RegisterChapNamingSettings(registry, &o);
    // Changes with each key that is registered or dropped, so an edit to the settings has to be
    // matched here.
    EXPECT_EQ(registry.BoundNames().size(), 23);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    // Writes through the registered setter, as opposed to assigning the field, so the corrections
    // and side effects checked below take place. `v` must hold the type the key expects, hence the
    // explicit `qint64`.
    const auto set = [&](const char *key, TSettingValue v) { registry.Find("ChapNaming", key)->set(v); };
    set("ThumbnailLine", qint64(7));
    // Out-of-range values are pulled to the nearest permitted line: 7 becomes 4 and, below, 0
    // becomes 2.
    EXPECT_EQ(o.ThumbnailLine, 4);
    set("ThumbnailLine", qint64(0));
    EXPECT_EQ(o.ThumbnailLine, 2);
    set("Numbering", qint64(2));
    // One stored number drives two fields: a value above 0 picks the kind and switches numbering
    // on, while 0 switches it off.
    EXPECT_EQ(o.Numbering, ntNestedNum);
    EXPECT_TRUE(o.NumberingOn);
    set("Numbering", qint64(0));
    EXPECT_FALSE(o.NumberingOn);
    set("ChapLangsIETF", QStringList{"de", "en"});
    // Writing a non-empty list counts as a choice, with no separate key needed to say so.
    EXPECT_TRUE(o.LanguagesChosen());
    o.LanguagesSelected = false; // the panel's box back on its first entry
    // The getter hands out an empty list once the choice is withdrawn, although nothing here
    // cleared `ChapLangsIETF` itself.
    EXPECT_EQ(std::get<QStringList>(registry.Find("ChapNaming", "ChapLangsIETF")->get()), QStringList());
}

} // namespace
