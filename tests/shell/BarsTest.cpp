// The bars' decisions with a recording window and recording editors: selector choices, wheel
// stepping, help texts, file and feature bar actions, control-bar dispatch and the colours.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/Bars.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/StatusBar.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
// Drives the bars through their public entry points with fakes on the far side and compares what
// reaches them. RecordingView writes the requests to the window into its own log, while the Rec
// editors append to the shared g_calls, so one list shows the order of calls across editors. SetUp
// installs the fakes in Features(), creates TXBar on the view and empties the log; a test then
// sets ActiveEditor or chooses a page, works a button and compares. Loops that compare g_calls
// clear it for each case, since an earlier case's calls would otherwise still be in it.
QStringList g_calls;

// Records what the bars ask of the window.
struct RecordingView : IBarsView
{
    QStringList log;
    // The answers for HasCurrentTab and CurrentTabChapters, the same for whatever editor is asked
    // about. A test sets them to meet or miss the conditions under which a feature tool opens.
    bool hasTab = false;
    int chapters = 0;
    // Colours are written in base 16 without prefix or padding, so 0x0045FF is logged as 45ff and
    // 0 as a single 0. Expected entries must be spelled the same way.
    void PaintBarPanels(TColor c) override { log << QString("bars %1").arg(c, 0, 16); }
    void PaintFramePanels(TColor c) override { log << QString("frames %1").arg(c, 0, 16); }
    void PaintHolderPanels(TColor c) override { log << QString("holders %1").arg(c, 0, 16); }
    void PaintCaptions(TColor c) override { log << QString("captions %1").arg(c, 0, 16); }
    void PaintHolder(const QString &b, TColor c) override { log << QString("holder %1 %2").arg(b).arg(c, 0, 16); }
    void PaintCaption(const QString &b, TColor c) override { log << QString("caption %1 %2").arg(b).arg(c, 0, 16); }
    bool TakeFocus(const QString &f) override
    {
        log << "focus " + f;
        return true;
    }
    void ShowAreaPage(int area) override { log << QString("area %1").arg(area); }
    void ShowEditorTabs(TMorvanes e) override
    {
        // The fake has to clear the tool itself: a tool without its own object is closed through
        // this call, and the test of the time tool expects ftNone afterwards.
        ActiveFeatureTool = ftNone;
        log << "tabs " + MorvanesName(e);
    }
    // Records only and leaves ActiveFeatureTool alone, so when a test finds a tool active after
    // opening it, the value was not set by this fake. The tool is logged as its number,
    // ftMultiChaps as 1.
    void ShowToolPage(TFeatureTool tool, TMorvanes, const QString &caption) override
    {
        log << QString("tool %1 %2").arg(tool).arg(caption);
    }
    bool HasCurrentTab(TMorvanes) override { return hasTab; }
    int CurrentTabChapters(TMorvanes) override { return chapters; }
};

struct RecMatroska : IMatroska
{
    void ShowTab(const TTabFile &) override {}
    void ActivateEditor() override
    {
        g_calls << "Matroska.Activate";
        // The side bar test reads ActiveEditor after the default editor was chosen, so the fake
        // makes itself active as well as recording the call.
        SetActiveEditor(mvMatroska);
    }
    void AddMatroskaTab() override { g_calls << "Matroska.AddTab"; }
    void AddElement(TInsertType it, TDataType dt) override { g_calls << QString("Matroska.Add %1 %2").arg(it).arg(dt); }
    // QString::arg writes a bool as 1 or 0: Matroska.Move 1 is a move up and Matroska.Move 0 a
    // move down. The other flags in g_calls read the same way.
    void MoveElement(bool up) override { g_calls << QString("Matroska.Move %1").arg(up); }
    void DuplicateElement() override { g_calls << "Matroska.Duplicate"; }
    void DeleteElement() override { g_calls << "Matroska.Delete"; }
    void CreateTagsFromChapters() override { g_calls << "Matroska.Tags"; }
    void CopyElement(bool cut) override { g_calls << QString("Matroska.Copy %1").arg(cut); }
    void PasteElement(bool nested) override { g_calls << QString("Matroska.Paste %1").arg(nested); }
    void CopyOrInsertDisplays(bool remember) override { g_calls << QString("Matroska.Displays %1").arg(remember); }
    void SaveChapters(bool keep) override { g_calls << QString("Matroska.Save %1").arg(keep); }
    // The flag is not recorded, so the expected entry is the bare name, unlike Matroska.Save with
    // its 0 or 1.
    void SaveAllChapters(bool) override { g_calls << "Matroska.SaveAll"; }
};
struct RecOGG : IOGG
{
    void ShowTab(const TTabFile &) override {}
    void AddOGGTab(bool noFirst) override { g_calls << QString("OGG.AddTab %1").arg(noFirst); }
    void InsertOGGChapter(TInsertType it) override { g_calls << QString("OGG.Insert %1").arg(it); }
    void DuplicateChapter() override { g_calls << "OGG.Duplicate"; }
    void MoveChapter(bool up) override { g_calls << QString("OGG.Move %1").arg(up); }
};
struct RecConverter : IConverter
{
    void Save() override { g_calls << "Converter.Save"; }
};
struct RecTags : IMT_Tags
{
    void ShowTab(const TTabFile &) override {}
    void AddTagsElement(TInsertType it, TDataType dt) override { g_calls << QString("Tags.Add %1 %2").arg(it).arg(dt); }
    void MoveTagsElement(bool up) override { g_calls << QString("Tags.Move %1").arg(up); }
    void PasteTagsElement(bool nested) override { g_calls << QString("Tags.Paste %1").arg(nested); }
};
struct RecMultiChaps : IMultiChaps
{
    void ShowPanel() override { g_calls << "MultiChaps.Show"; }
    void ClosePanel() override
    {
        g_calls << "MultiChaps.Close";
        // This tool has its own object and is closed through it rather than through
        // ShowEditorTabs, so the reset to ftNone is done here. Without it the second
        // OpenMultiChaps would not end with ftNone in the test.
        ActiveFeatureTool = ftNone;
    }
};

class BarsTest : public ::testing::Test
{
protected:
    RecordingView view;
    // Holds a pointer to view, which is declared first and therefore outlives it.
    std::unique_ptr<TXBar> bars;
    void SetUp() override
    {
        g_calls.clear();
        // Shared state is global and survives from one test to the next, so it is reset before the
        // flags below are given their starting values. In the other order the reset could undo
        // them.
        ResetSharedState();
        Looping = true;
        ShowHelpStB = true;
        EventsSuppressed = false;
        TFeatureObjects &f = Features();
        // The fixture owns these objects: Features() holds plain pointers, and TearDown deletes
        // them one by one. A fake added here needs its delete there.
        f.Matroska = new RecMatroska;
        f.OGG = new RecOGG;
        f.Converter = new RecConverter;
        f.MT_Tags = new RecTags;
        f.MultiChaps = new RecMultiChaps;
        bars = std::make_unique<TXBar>(&view);
        bars->ResetColors();
        // Creating the bars and resetting the colours can paint through the view. Those entries
        // are dropped so that a test starts with an empty log.
        view.log.clear();
    }
    void TearDown() override
    {
        TFeatureObjects &f = Features();
        // The bars go first, while the editors they call still exist.
        bars.reset();
        delete f.Matroska;
        delete f.OGG;
        delete f.Converter;
        delete f.MT_Tags;
        delete f.MultiChaps;
        // Replaces the deleted pointers with a fresh set, so nothing that runs later finds a
        // dangling one in the registry.
        f = TFeatureObjects();
        ResetSharedState();
        Looping = true;
    }
    // QStringList::filter keeps the entries that contain the text anywhere, in their order, which
    // leaves the page switches and drops paints, focus and tabs.
    QStringList areaSwitches() const { return view.log.filter("area "); }
};
} // namespace

TEST_F(BarsTest, SideBarChoosesAreaThenDefaultEditorAndNothingTwice)
{
    SideBar->SelectPage("SpB_Sidebar_chapters");
    // Exactly one switch: choosing the default editor that follows must not show the area a second
    // time.
    EXPECT_EQ(areaSwitches(), QStringList{"area 0"});
    EXPECT_EQ(ChapEditsBar->ActiveButton, "SpB_mV_ChapEditsBa_Matroska");
    EXPECT_EQ(ActiveEditor, mvMatroska);
    EXPECT_TRUE(view.log.contains(QString("holder SpB_Sidebar_chapters face87")));

    // The chosen button again: not even a page switch.
    view.log.clear();
    g_calls.clear();
    SideBar->SelectPage("SpB_Sidebar_chapters");
    EXPECT_TRUE(view.log.isEmpty());
    EXPECT_TRUE(g_calls.isEmpty());

    // Back from another area: the editor chosen before is made active again, not re-chosen.
    ChapEditsBar->SelectEditor("SpB_mV_ChapEditsBa_OGG");
    SideBar->SelectPage("SpB_Sidebar_Matroska");
    EXPECT_EQ(ActiveEditor, mvMTTags);
    g_calls.clear();
    SideBar->SelectPage("SpB_Sidebar_chapters");
    EXPECT_EQ(ActiveEditor, mvOGG);
    EXPECT_EQ(ChapEditsBar->ActiveButton, "SpB_mV_ChapEditsBa_OGG");
    // Choosing the default again would have put Matroska.Activate in the list, so an empty list
    // shows that the remembered OGG editor was kept.
    EXPECT_TRUE(g_calls.isEmpty());
    // Not one of the bar's buttons: nothing.
    EXPECT_FALSE(ChapEditsBar->Choose("SpB_Sidebar_chapters"));
    // A button of another bar gives the none kind instead of failing, and Choose above refuses it
    // with false.
    EXPECT_EQ(ChapEditsBar->ButtonKind("SpB_Sidebar_chapters"), sbMVsNone);
    EXPECT_EQ(MkEditsBar->ButtonKind("SpB_MToolBar_MultiMKV"), sbMTMultiMKV);
}

TEST_F(BarsTest, WheelOverChosenSideButtonStepsItsArea)
{
    struct Case
    {
        // One notch of a wheel is 120, and a negative delta steps forward through the buttons.
        // Looping decides what happens at either end.
        bool looping;
        int delta;
        QStringList expected; // editors chosen after each of four notches
    };
    const QStringList forward = {"SpB_mV_ChapEditsBa_OGG", "SpB_mV_ChapEditsBa_AVCHD", "SpB_mV_ChapEditsBa_Converter"};
    // Each run starts on Matroska. Three notches of -120 reach OGG, AVCHD and Converter; the
    // fourth wraps to Matroska with looping and stays on Converter without it. With +120 and
    // looping the first notch already wraps from Matroska to Converter.
    const Case cases[] = {
        {true, -120, forward + QStringList{"SpB_mV_ChapEditsBa_Matroska"}},
        {false, -120, forward + QStringList{"SpB_mV_ChapEditsBa_Converter"}},
        {true, 120, {"SpB_mV_ChapEditsBa_Converter", "SpB_mV_ChapEditsBa_AVCHD", "SpB_mV_ChapEditsBa_OGG",
                     "SpB_mV_ChapEditsBa_Matroska"}},
    };
    for (const Case &c : cases) {
        // Called by hand to give each case new bars with no button chosen. The calls stay paired,
        // because the framework's own TearDown after the test matches the last SetUp here.
        TearDown();
        SetUp();
        // Has to follow SetUp, which sets Looping to true.
        Looping = c.looping;
        // Over a button that is not chosen the wheel only chooses it.
        SideBar->ButtonMouseWheel("SpB_Sidebar_chapters", c.delta);
        EXPECT_EQ(ChapEditsBar->ActiveButton, "SpB_mV_ChapEditsBa_Matroska");
        QStringList got;
        for (int i = 0; i < 4; ++i) {
            SideBar->ButtonMouseWheel("SpB_Sidebar_chapters", c.delta);
            got << ChapEditsBar->ActiveButton;
        }
        EXPECT_EQ(got, c.expected) << "looping " << c.looping << " delta " << c.delta;
        EXPECT_TRUE(view.log.contains("focus Btn_Focus_SiBa"));
    }
    // The database button has no wheel binding.
    SideBar->SelectPage("SpB_Sidebar_database");
    view.log.clear();
    SideBar->ButtonMouseWheel("SpB_Sidebar_database", -120);
    EXPECT_TRUE(view.log.isEmpty());
    // With index -1, that is nothing chosen, an upward step without looping gives 0 and not a
    // negative index.
    EXPECT_EQ(SelectorWheelStep(-1, 3, 120, false), 0);
}

TEST_F(BarsTest, HelpTextsFollowEditorAndForceFlag)
{
    // With the general help switched off, only buttons whose text is shown regardless still write
    // to the status bar. The cases with shown set are those.
    ShowHelpStB = false;
    struct Case
    {
        const char *button;
        TMorvanes editor;
        bool shown;
        QString text;
    };
    const Case cases[] = {
        {"SpB_mV_FiBa_Files_save", mvMatroska, true, LangHelpText(20) + " " + LangDialogText(265)},
        {"SpB_mV_FiBa_Files_save", mvOGG, true, LangHelpText(22) + " " + LangDialogText(265)},
        {"SpB_mV_FiBa_Files_save", mvConverter, false, {}},
        {"SpB_mV_CtrlBa_XML_Copy", mvMatroska, true, LangHelpText(29)},
        {"SpB_mV_CtrlBa_XML_del", mvMatroska, false, {}},
        {"SpB_mV_FiBa_Files_save_as", mvMatroska, false, {}},
        {"SpB_MT_FiBa_FileSave", mvMTTags, true, LangHelpText(19) + " " + LangDialogText(265)},
        {"SpB_MT_MultiMKV_Join", mvMTMultiMKV, true, LangHelpText(202)},
    };
    for (const Case &c : cases) {
        ActiveEditor = c.editor;
        // A known text to start from: where no help is due, the bar must leave it standing, not
        // clear it.
        SetStatusText(StatusColorIdle, "before");
        if (QString(c.button).startsWith("SpB_mV_FiBa_") || QString(c.button).startsWith("SpB_MT_FiBa_"))
            FileBar->ButtonMouseEnter(c.button);
        else if (QString(c.button).startsWith("SpB_mV_CtrlBa_"))
            CtrlBar->ButtonMouseEnter(c.button);
        else
            CtrlBar->ToolsButtonMouseEnter(c.button);
        EXPECT_EQ(StatusText(), c.shown ? c.text : QString("before")) << c.button << " " << c.editor;
    }
    // The texts by editor; none for an editor without one.
    EXPECT_EQ(BarButtonHelp("SpB_mV_FiBa_Open_Files", mvConverter).Text, LangHelpText(63));
    // The lookup does not depend on ShowHelpStB: save-as has a text here, although entering that
    // button above left the status unchanged.
    EXPECT_EQ(BarButtonHelp("SpB_mV_FiBa_Files_save_as", mvAVCHD).Text, LangDialogText(86));
    EXPECT_FALSE(BarButtonHelp("SpB_mV_CtrlBa_AVCHD_OGG_new", mvMatroska).Any);
    EXPECT_FALSE(BarButtonHelp("SpB_MT_Ctrlbar_Tags_New", mvMatroska).Any);
    // If the language texts were not loaded, the comparisons above could match empty strings with
    // empty strings; this rules that out for text 20.
    EXPECT_FALSE(LangHelpText(20).isEmpty());
}

TEST_F(BarsTest, FileBarSavesByMouseButton)
{
    struct Case
    {
        TMorvanes editor;
        TMouseButton mouse;
        const char *call;
    };
    // For Matroska the button picks the kind of save: middle saves all, right passes the flag as
    // 1, left as 0. The converter has a single save, so different buttons end in the same call.
    const Case cases[] = {
        {mvMatroska, mbMiddle, "Matroska.SaveAll"},
        {mvMatroska, mbRight, "Matroska.Save 1"},
        {mvMatroska, mbLeft, "Matroska.Save 0"},
        {mvConverter, mbMiddle, "Converter.Save"},
        {mvConverter, mbRight, "Converter.Save"},
    };
    for (const Case &c : cases) {
        g_calls.clear();
        ActiveEditor = c.editor;
        FileBar->Save(c.mouse);
        EXPECT_EQ(g_calls, QStringList{c.call}) << c.editor << " " << c.mouse;
    }
    ActiveEditor = mvDatabase;
    g_calls.clear();
    // The database has no save behind this button, so no editor may be called, not even the one
    // used before.
    FileBar->Save(mbLeft);
    EXPECT_TRUE(g_calls.isEmpty());
}

TEST_F(BarsTest, FeatureToolsOpenAndCloseWithTheirPreconditions)
{
    ActiveEditor = mvMatroska;
    FeatureBar->OpenMultiChaps();
    EXPECT_EQ(ActiveFeatureTool, ftMultiChaps);
    EXPECT_TRUE(view.log.contains("tool 1 " + LangComponentText(29) + ": " + LangComponentText(12)));
    // The same call opens and closes: a second one while the tool is active closes it. The two
    // entries in g_calls below confirm the order.
    FeatureBar->OpenMultiChaps();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_EQ(g_calls, (QStringList{"MultiChaps.Show", "MultiChaps.Close"}));

    // The time tool in an OGG tab without chapters does nothing; with one it opens.
    ActiveEditor = mvOGG;
    // A tab alone is not enough. With hasTab true and chapters at 0 the tool stays shut; setting
    // chapters to 1 is the only change before it opens.
    view.hasTab = true;
    view.log.clear();
    FeatureBar->OpenTimeEdit();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_TRUE(view.log.filter("tool").isEmpty());
    view.chapters = 1;
    FeatureBar->OpenTimeEdit();
    EXPECT_EQ(ActiveFeatureTool, ftTimeEdit);
    // A tool without its own object closes by showing the editor's page again.
    FeatureBar->OpenTimeEdit();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_TRUE(view.log.contains("tabs mvOGG"));

    // Only the naming tool works in the converter, and only when it can name chapters.
    ActiveEditor = mvConverter;
    FeatureBar->OpenMultiChaps();
    FeatureBar->OpenChapNaming();
    // One check covers both calls: the first is refused for the editor, the second because naming
    // is not possible in this state. If either had opened its tool, it would still be active here.
    EXPECT_EQ(ActiveFeatureTool, ftNone);
}

TEST_F(BarsTest, ControlBarDispatchByEditor)
{
    struct Case
    {
        TMorvanes editor;
        const char *button;
        QStringList calls;
    };
    // XML buttons belong to Matroska and AVCHD_OGG buttons to the flat editors. A button that does
    // not fit the active editor must call nothing, hence the empty lists, for example
    // AVCHD_OGG_new under mvMatroska.
    const Case cases[] = {
        {mvMatroska, "SpB_mV_CtrlBa_XML_new", {"Matroska.AddTab"}},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Edition_addBefore", {QString("Matroska.Add %1 %2").arg(itBefore).arg(dtEdition)}},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Chap_addSubFirst", {QString("Matroska.Add %1 %2").arg(itNestedFirst).arg(dtChapter)}},
        {mvMatroska, "SpB_mV_CtrlBa_XML_down", {"Matroska.Move 0"}},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Tags", {"Matroska.Tags"}},
        {mvMatroska, "SpB_mV_CtrlBa_AVCHD_OGG_new", {}},
        {mvOGG, "SpB_mV_CtrlBa_AVCHD_OGG_new", {"OGG.AddTab 0"}},
        {mvOGG, "SpB_mV_CtrlBa_AVCHD_OGG_addAfter", {QString("OGG.Insert %1").arg(itAfter)}},
        {mvOGG, "SpB_mV_CtrlBa_AVCHD_OGG_copy", {"OGG.Duplicate"}},
        {mvOGG, "SpB_mV_CtrlBa_AVCHD_OGG_up", {"OGG.Move 1"}},
        {mvOGG, "SpB_mV_CtrlBa_XML_new", {}},
        {mvConverter, "SpB_mV_CtrlBa_XML_new", {}},
    };
    for (const Case &c : cases) {
        g_calls.clear();
        ActiveEditor = c.editor;
        CtrlBar->ButtonClick(c.button);
        EXPECT_EQ(g_calls, c.calls) << c.button << " " << c.editor;
    }
    EXPECT_FALSE(TCtrlbar::HasWheelBinding("SpB_mV_CtrlBa_XML_Copy"));
    EXPECT_FALSE(TCtrlbar::HasWheelBinding("SpB_mV_CtrlBa_AVCHD_OGG_del"));
    EXPECT_TRUE(TCtrlbar::HasWheelBinding("SpB_mV_CtrlBa_XML_up"));

    // Releases: the copy button's Alt and Shift, the tags buttons' insert places.
    struct Up
    {
        TMorvanes editor;
        const char *button;
        TMouseButton mouse;
        TBarShiftState shift;
        QString call;
    };
    TBarShiftState alt;
    alt.Alt = true;
    TBarShiftState shift;
    shift.Shift = true;
    TBarShiftState altShift = alt;
    altShift.Shift = true;
    // Mouse button and modifiers are judged together. For the copy button, right with Alt gives
    // Displays 0, but right with Alt and Shift gives Paste 1, so Alt must not be taken on its own
    // before the pair is tested. For the tags buttons the mouse button alone picks the place:
    // right is first, middle is after, left on the sub tag is nested last.
    const Up ups[] = {
        {mvMatroska, "SpB_mV_CtrlBa_XML_Copy", mbMiddle, alt, "Matroska.Displays 1"},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Copy", mbLeft, shift, "Matroska.Copy 1"},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Copy", mbRight, alt, "Matroska.Displays 0"},
        {mvMatroska, "SpB_mV_CtrlBa_XML_Copy", mbRight, altShift, "Matroska.Paste 1"},
        {mvMTTags, "SpB_MT_Ctrlbar_Tags_Add", mbRight, {}, QString("Tags.Add %1 %2").arg(itFirst).arg(dtTags)},
        {mvMTTags, "SpB_MT_Ctrlbar_Tags_SimpleTag", mbMiddle, {}, QString("Tags.Add %1 %2").arg(itAfter).arg(dtSimpleTag)},
        {mvMTTags, "SpB_MT_Ctrlbar_Tags_SubSimpleTag", mbLeft, {}, QString("Tags.Add %1 %2").arg(itNestedLast).arg(dtSubSimpleTag)},
        {mvMTTags, "SpB_MT_Ctrlbar_Tags_UpDown", mbRight, {}, "Tags.Move 0"},
        {mvMTTags, "SpB_MT_Ctrlbar_Tags_Copy", mbRight, shift, "Tags.Paste 1"},
    };
    for (const Up &u : ups) {
        g_calls.clear();
        ActiveEditor = u.editor;
        // Buttons of the tools page have their own release handler, so the case's editor decides
        // which one is called.
        if (u.editor == mvMTTags)
            CtrlBar->ToolsButtonMouseUp(u.button, u.mouse, u.shift);
        else
            CtrlBar->ButtonMouseUp(u.button, u.mouse, u.shift);
        EXPECT_EQ(g_calls, QStringList{u.call}) << u.button << " " << u.mouse;
    }
}

TEST_F(BarsTest, ResetColorsRepaintsInOrderAndKeepsChosenButtons)
{
    SideBar->SelectPage("SpB_Sidebar_chapters");
    // Leaves two areas with a chosen button, Matroska under chapters and Bluray under Disk2mkv,
    // although only the second is on show. Both must be repainted below.
    SideBar->SelectPage("SpB_Sidebar_Disk2mkv");
    bars->SetSpeedButtonColor(0x123456);
    // Changes the colour of chosen buttons directly, so that face87 in the log proves the default
    // was restored and not merely left in place.
    bars->PanelSpBActive = 0x00FF00;
    view.log.clear();
    bars->ResetColors();
    // The whole list is compared, so the order counts: the chosen buttons come after the general
    // holder colour, which would otherwise paint over them.
    EXPECT_EQ(view.log, (QStringList{"bars 0", "frames 45ff", "holders 0", "captions ffffff",
                                     "holder SpB_mV_ChapEditsBa_Matroska face87", "holder SpB_D2mkvBar_Bluray face87"}));
    EXPECT_EQ(bars->PanelDownFocused, XBarDefault::PanelDownFocused);
    EXPECT_EQ(bars->SpBFontMouseEnter, XBarDefault::SpBFontMouseEnter);

    // Focus of a bar by one of its panels; a focus exit forgets it.
    bars->PanelMouseEnter("Pan_mV_Controllbar_AVCHD_OGG");
    EXPECT_EQ(bars->FocusedBar, xbCtrlBar);
    // The focus stays with the control bar when the mouse moves on to this panel; it is the focus
    // exit below that releases it.
    bars->PanelMouseEnter("Pan_MToolBar");
    EXPECT_EQ(bars->FocusedBar, xbCtrlBar);
    bars->BtnFocusExit("Btn_Focus_CtrlBa");
    EXPECT_EQ(bars->FocusedBar, xbNone);
    // A panel name that belongs to no bar must not give the focus to one.
    bars->PanelMouseEnter("Pan_somewhere_else");
    EXPECT_EQ(bars->FocusedBar, xbNone);
}
