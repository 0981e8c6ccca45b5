// The Matroska editor's key actions against a recording fake editor.
#include "editors/MatroskaKeyActions.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {
// A fake editor writes each command it receives into a list of short texts, and the tests compare
// that list with what a key action's name should cause. Actions go in through
// RunMatroskaKeyAction, which asks the fake which page is visible and which control takes the
// focus, then calls back into it. Tests steer those answers through chapterFocused and focusable,
// and must empty the list between actions.
class FakeEditor : public IMatroskaKeyTarget
{
public:
    // Holds the commands in the order they arrived, so a test also sees that a step came before a
    // focus change. The visibility queries and refused focus requests leave no entry.
    QStringList calls;
    // Both visibility queries derive from this one flag, so exactly one of the two pages is
    // visible at any time.
    bool chapterFocused = true; // chapter pages shown, else the edition panel
    // The edition controls are missing by default, so a request to focus one of them fails and the
    // fallback shows up in the log.
    QList<TMatroskaControl> focusable{mcoStart, mcoEnd, mcoName, mcoSegmentUID, mcoChapterTree};

    void AddElement(TInsertType p, TDataType k, bool noFocus) override
    {
        // Enum values are logged as numbers here and below, so reordering an enum changes the
        // expected texts. "add 3 edition 1" reads as insert type 3, an edition, noFocus set.
        calls << QStringLiteral("add %1 %2 %3").arg(int(p)).arg(k == dtEdition ? "edition" : "chapter").arg(noFocus);
    }
    void MoveElement(bool up) override { calls << (up ? "up" : "down"); }
    void DuplicateElement() override { calls << "duplicate"; }
    void DeleteElement() override { calls << "delete"; }
    void CopyElement(bool cut) override { calls << (cut ? "cut" : "copy"); }
    void PasteElement(bool nested) override { calls << (nested ? "paste nested" : "paste"); }
    void ExpandAllNodes(bool e) override { calls << (e ? "expand" : "collapse"); }
    void DuplicateTab() override { calls << "duplicate tab"; }
    void Save(bool as) override { calls << (as ? "save as" : "save"); }
    void Append(bool disc) override { calls << (disc ? "append disc" : "append files"); }
    void CreateTags() override { calls << "tags"; }
    void PlayVideo() override { calls << "play"; }
    void OpenTool(TMatroskaTool t, bool append) override { calls << QStringLiteral("tool %1 %2").arg(int(t)).arg(append); }
    bool ChapterPagesVisible() const override { return chapterFocused; }
    bool EditionPanelVisible() const override { return !chapterFocused; }
    void InvertBox(TMatroskaBox b) override { calls << QStringLiteral("box %1").arg(int(b)); }
    // Succeeds only for controls in the focusable list.
    bool Focus(TMatroskaControl c) override
    {
        // Returns before logging, so after a fallback the log shows only the control that really
        // took the focus.
        if (!focusable.contains(c))
            return false;
        calls << QStringLiteral("focus %1").arg(int(c));
        return true;
    }
    void StepTree(bool forward) override { calls << (forward ? "next" : "prior"); }
    void AddChapterDisplay() override { calls << "add name"; }
    void OpenNameFavorites() override { calls << "favourites"; }
    void OpenSegmentLinking(int b) override { calls << QStringLiteral("link %1").arg(b); }
    void SelectSegmentUIDFile() override { calls << "segment file"; }
    void ExtractFileDuration() override { calls << "duration file"; }
};

// Runs one action as if the chapter tree had the focus and returns the logged commands joined by
// "|". The action must be reported as handled, even one that logs nothing, such as "Edition
// Ordered" on a chapter.
QString runTree(FakeEditor &f, const char *action, bool autoFirstChap = true)
{
    // Without this, the result would still hold the commands of the action before.
    f.calls.clear();
    EXPECT_TRUE(RunMatroskaKeyAction(f, mksTree, mcoChapterTree, QString::fromLatin1(action), true, autoFirstChap))
        << action;
    return f.calls.join(QLatin1Char('|'));
}
} // namespace

TEST(MatroskaKeyActions, TreeActions)
{
    FakeEditor f;
    // The first number after "add" is the insert type: 0 first, 1 last, 2 before, 3 after, 4 and 5
    // first and last sub-chapter. Editions are added with noFocus 1 here because runTree passes
    // autoFirstChap as true by default; chapters get 0 all the same.
    const std::pair<const char *, const char *> table[] = {
        {"Add Chapter first", "add 0 chapter 0"},      {"Add Chapter last", "add 1 chapter 0"},
        {"Add Chapter before", "add 2 chapter 0"},     {"Add Chapter after", "add 3 chapter 0"},
        {"Add Sub-Chapter first", "add 4 chapter 0"},  {"Add Sub-Chapter last", "add 5 chapter 0"},
        {"Add Edition first", "add 0 edition 1"},      {"Add Edition after", "add 3 edition 1"},
        {"Move Element UP", "up"},                     {"Move Element DOWN", "down"},
        {"Duplicate Element", "duplicate"},            {"Delete Element", "delete"},
        {"Copy Element", "copy"},                      {"Cut Element", "cut"},
        {"Paste Element", "paste"},                    {"Paste Sub-Element", "paste nested"},
        {"Expand Nodes", "expand"},                    {"Collapse Nodes", "collapse"},
        {"Duplicate Tab", "duplicate tab"},            {"Save File", "save"},
        {"Save File As", "save as"},                   {"Append Files", "append files"},
        {"Append Disc Or Folder", "append disc"},      {"Create Matroska Tags", "tags"},
        {"Video Play", "play"},                        {"Multi Chapters", "tool 0 0"},
        {"Chapter Naming", "tool 1 0"},                {"Time Adjustment", "tool 2 0"},
        {"FPS Files", "tool 3 0"},                     {"FPS Files - Append Mode", "tool 3 1"},
        {"Disc Files", "tool 4 0"},                    {"Disc Files - Append Mode", "tool 4 1"},
        {"Focus - Chapter Time", "focus 0"},           {"Focus - Chapter SegmentUID", "focus 3"},
        {"Focus - Chapter Name", "focus 4"},
        // On a chapter: U (enabled/default) and H (hidden) act on the chapter's boxes.
        {"Chapter Enabled", "box 0"},                  {"Edition Default", "box 0"},
        {"Chapter Hidden", "box 1"},                   {"Edition Hidden", "box 1"},
        // An edition-only action on a chapter does nothing.
        {"Edition Ordered", ""},
    };
    for (const auto &[action, expected] : table)
        EXPECT_EQ(runTree(f, action), QString::fromLatin1(expected)) << action;
    // With autoFirstChap off, the new edition is added with noFocus 0.
    EXPECT_EQ(runTree(f, "Add Edition last", false), QStringLiteral("add 1 edition 0"));

    // On an edition the same keys act on the edition's boxes.
    f.chapterFocused = false;
    EXPECT_EQ(runTree(f, "Chapter Enabled"), QStringLiteral("box 2"));
    EXPECT_EQ(runTree(f, "Chapter Hidden"), QStringLiteral("box 3"));
    // Returned an empty log on a chapter; now the action reaches a box.
    EXPECT_EQ(runTree(f, "Edition Ordered"), QStringLiteral("box 4"));
    // Focus falls back when the first control cannot take it.
    f.focusable = {mcoEditionDuration, mcoEditionUID};
    // On a chapter this action logged "focus 0". That control is no longer in the list, and its
    // refusal leaves no trace.
    EXPECT_EQ(runTree(f, "Focus - Chapter Time"), QStringLiteral("focus 2"));
    EXPECT_EQ(runTree(f, "Focus - Chapter Name"), QStringLiteral("focus 5"));

    // Unknown names and names of other sub-components do nothing.
    f.calls.clear();
    // This name is valid in the name field only. The result false separates it from a known action
    // that merely has nothing to do.
    EXPECT_FALSE(RunMatroskaKeyAction(f, mksTree, mcoChapterTree, QStringLiteral("Add Chapter Name"), true, true));
    EXPECT_FALSE(RunMatroskaKeyAction(f, mksTree, mcoChapterTree, QString(), true, true));
    EXPECT_TRUE(f.calls.isEmpty());
}

TEST(MatroskaKeyActions, FieldActionsAndFocusAfterStep)
{
    FakeEditor f;
    struct Case
    {
        // Selects the set of actions that applies, while self is the control the key was pressed
        // in and the first choice for getting the focus back.
        TMatroskaKeySub sub;
        TMatroskaControl self;
        const char *action;
        bool autoFocus;
        const char *expected;
    };
    // After a step, the name and edition UID rows set the focus only when autoFocus is off, while
    // the time, segment UID and edition duration rows set it even when it is on. The edition
    // controls are not focusable in this fake, so their rows end at the name, "focus 4". The
    // number after "link" is the variant: 0 opens the selection, 1 takes the UID only, 2 the UID
    // and duration.
    const Case table[] = {
        {mksName, mcoName, "Select Next Element", false, "next|focus 4"},
        {mksName, mcoName, "Select Next Element", true, "next"},
        {mksTime, mcoEnd, "Select Prior Element", true, "prior|focus 1"},
        {mksSegmentUID, mcoSegmentUID, "Select Next Element", true, "next|focus 3"},
        {mksEditionUID, mcoEditionUID, "Select Next Element", false, "next|focus 4"},
        {mksEditionUID, mcoEditionUID, "Select Next Element", true, "next"},
        {mksEditionDuration, mcoEditionDuration, "Select Next Element", true, "next|focus 4"},
        {mksTime, mcoStart, "Back To Main Component", true, "focus 9"},
        {mksName, mcoName, "Add Chapter Name", true, "add name"},
        {mksName, mcoName, "Open Text Favorites", true, "favourites"},
        {mksSegmentUID, mcoSegmentUID, "Open Chapter Selection", true, "link 0"},
        {mksSegmentUID, mcoSegmentUID, "Segment-Linking UID Only", true, "link 1"},
        {mksSegmentUID, mcoSegmentUID, "Segment-Linking UID + Duration", true, "link 2"},
        {mksSegmentUID, mcoSegmentUID, "Load Matroska File", true, "segment file"},
        {mksEditionDuration, mcoEditionDuration, "Extract File Duration", true, "duration file"},
    };
    for (const Case &c : table) {
        f.calls.clear();
        EXPECT_TRUE(RunMatroskaKeyAction(f, c.sub, c.self, QString::fromLatin1(c.action), c.autoFocus, true)) << c.action;
        // Compares the whole joined log, so an extra command or a wrong order fails as well as a
        // missing one.
        EXPECT_EQ(f.calls.join(QLatin1Char('|')), QString::fromLatin1(c.expected)) << c.action;
    }
    // An action of one field is nothing in another.
    f.calls.clear();
    EXPECT_FALSE(RunMatroskaKeyAction(f, mksTime, mcoStart, QStringLiteral("Add Chapter Name"), true, true));
    EXPECT_FALSE(RunMatroskaKeyAction(f, mksName, mcoName, QStringLiteral("Extract File Duration"), true, true));
    // Tree actions are refused inside a field too, so this name cannot delete the element while
    // its name is being edited.
    EXPECT_FALSE(RunMatroskaKeyAction(f, mksName, mcoName, QStringLiteral("Delete Element"), true, true));
    // Covers all three calls above, as the list was last emptied before the first of them.
    EXPECT_TRUE(f.calls.isEmpty());
}
