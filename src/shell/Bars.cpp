/*
 * Turns mouse and wheel events on the main window's button bars into calls on the active editor or
 * tool, and paints the bars through IBarsView. TXBar owns the sub-bars, the colours and the link
 * to the view, and publishes itself and them in global pointers. On a selector bar, Choose marks
 * the button and runs the bar's action, which activates an editor and sets ActiveEditor; the file,
 * feature and control bars read ActiveEditor to find whom a button addresses. Buttons are known by
 * their object names, so the tables and prefixes here must match the names the view uses. Feature
 * objects may be null.
 */
#include "Bars.h"

#include "ControlServices.h"
#include "FeatureServices.h"
#include "LoadSystemInterface.h"
#include "StatusBar.h"
#include "base/Texts.h"
#include "database/DatabaseInterface.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"

#include <QHash>

#include <optional>

// These pointers do not own anything. publishBars sets and clears all of them together, so they
// are null while no TXBar exists.
TXBar *XBarMain = nullptr;
TSideBar *SideBar = nullptr;
TFilebar *FileBar = nullptr;
TFeaturebar *FeatureBar = nullptr;
TCtrlbar *CtrlBar = nullptr;
TChapEditsBar *ChapEditsBar = nullptr;
TDisc2mkvBar *Disc2mkvBar = nullptr;
TMkEditsBar *MkEditsBar = nullptr;
// Run by SetActiveEditor after ActiveEditor has changed; it may be empty.
std::function<void()> EditorMenusHook;

TFileOpenHooks &FileOpenHooks()
{
    // Built at the first call, so a caller in another unit does not depend on the order in which
    // globals are initialised.
    static TFileOpenHooks hooks;
    return hooks;
}

namespace {
// These names are handed to the view's TakeFocus. FocusButtonOf and PanelMouseEnter both answer
// with them, so a bar is reached the same way from its buttons and from its panel.
const QString kFocusSide = QStringLiteral("Btn_Focus_SiBa");
const QString kFocusChapEdits = QStringLiteral("Btn_Focus_ChapEditsBa");
const QString kFocusFile = QStringLiteral("Btn_Focus_FiBa");
const QString kFocusFeature = QStringLiteral("Btn_Focus_FeatBa");
const QString kFocusCtrl = QStringLiteral("Btn_Focus_CtrlBa");
const QString kFocusTools = QStringLiteral("Btn_Focus_MToolBar");
const QString kFocusToolsFile = QStringLiteral("Btn_Focus_MT_FiBa");
const QString kFocusToolsCtrl = QStringLiteral("Btn_Focus_MT_CtrlBa");
const QString kFocusDisc = QStringLiteral("Btn_Focus_D2mkvBar");

// The converter counts as a chapter editor here, which gives it a sub bar and save glyphs, while
// TFeaturebar::openTool treats it apart from the three tab editors.
bool isChapterEditor(TMorvanes e) { return e == mvMatroska || e == mvOGG || e == mvAVCHD || e == mvConverter; }

void resetStatus() { SetStatusText(StatusColorIdle, QString()); }

TXBars barOfFocus(const QString &focus)
{
    // Only five focus buttons have an entry. Those of the tools and disc bars give xbNone, and
    // focusBar then leaves FocusedBar as it was.
    static const QHash<QString, TXBars> bars = {{kFocusFile, xbFilebar},     {kFocusFeature, xbFeaturebar},
                                                {kFocusCtrl, xbCtrlBar},     {kFocusChapEdits, xbChapEdits},
                                                {kFocusSide, xbSidebar}};
    return bars.value(focus, xbNone);
}

// Focus of a bar by its focus button; the bars of the chapter editors also record it.
void focusBar(TXBar &x, const QString &focus)
{
    // The order matters: an empty name never reaches the view, and when the view refuses the focus
    // the recorded bar stays unchanged.
    if (focus.isEmpty() || !x.View().TakeFocus(focus))
        return;
    const TXBars bar = barOfFocus(focus);
    if (bar != xbNone)
        x.FocusedBar = bar;
}

void showHelp(const TBarHelp &h)
{
    // Any separates "no text for this button" from a text; without it the status line keeps what
    // it shows.
    if (h.Any)
        ShowHelpText(h.Text, h.Force);
}

QString editorName(TMorvanes e)
{
    // Used for the title of a tool page; an editor outside the four chapter editors gives an empty
    // name.
    switch (e) {
    case mvMatroska: return LangComponentText(12);
    case mvOGG: return LangComponentText(13);
    case mvAVCHD: return LangComponentText(14);
    case mvConverter: return LangComponentText(11);
    default: return {};
    }
}

// The shell's share of showing an editor when its own activation did not (the editor is not
// built yet): the window still switches to it.
void activateFallback(TXBar &x, TMorvanes editor)
{
    // Run even when the editor is already the active one: the settings load names the last
    // editor before any bar chose it, and the shell's share is the same again.
    SetActiveEditor(editor);
    // ActiveEditor has to be set before this block, because UpdateSaveGlyphs and UpdateNewGlyph
    // read it to pick their images. The sub bar is shown here again because SetActiveEditor
    // returns early when the editor has not changed.
    if (isChapterEditor(editor)) {
        x.View().ShowEditorSubBar(editor);
        x.View().ShowEditorTabs(editor);
        x.File()->UpdateSaveGlyphs();
        x.Ctrl()->UpdateNewGlyph();
    } else {
        x.View().ShowEditorTabs(editor);
        if (editor == mvMTTags)
            x.File()->UpdateSaveGlyphs();
    }
}

void paintHover(TXBar &x, const QString &button)
{
    // The colours are read from the bar object at each call, so a changed hover colour shows at
    // the next mouse enter without a repaint.
    x.View().PaintHolder(button, x.PanelSpBMouseEnter);
    x.View().PaintCaption(button, x.SpBFontMouseEnter);
}

void paintNormal(TXBar &x, const QString &button)
{
    x.View().PaintHolder(button, x.PanelSpB);
    x.View().PaintCaption(button, x.SpBFont);
}

IDiscEditor *discEditorOf(TMorvanes editor)
{
    // The result is null both for an editor that is not a disc page and for a disc page whose
    // object does not exist, so callers need one check only.
    const TFeatureObjects &f = Features();
    if (editor == mvBD2mkv)
        return f.BD2mkvEditor;
    return editor == mvDVD2mkv ? f.DVD2mkvEditor : nullptr;
}

// An id has a meaning only together with its text table: help(145) and dialogHelp(145) read
// different tables, and both are used below.
TBarHelp help(int id, bool force = false) { return {true, LangHelpText(id), force}; }
TBarHelp dialogHelp(int id, bool force = false) { return {true, LangDialogText(id), force}; }
// Joins the button's own help text and dialog text 265 with a space; the result is always forced.
TBarHelp saveAllHelp(int id) { return {true, LangHelpText(id) + QLatin1Char(' ') + LangDialogText(265), true}; }
} // namespace

// ---- help texts ---------------------------------------------------------------------------------

TBarHelp BarButtonHelp(const QString &button, TMorvanes editor)
{
    // Buttons whose text depends on the editor are answered first, the others by the table below.
    // For example, SpB_mV_FiBa_Open_Files gives help text 63 in the converter and 62 elsewhere. A
    // button without a text gives an empty TBarHelp.
    const bool conv = editor == mvConverter;
    // Buttons of the chapter editors' file bar.
    if (button == QLatin1String("SpB_mV_FiBa_Open_Files"))
        return help(conv ? 63 : 62);
    if (button == QLatin1String("SpB_mV_FiBa_Open_DiskFolder"))
        return help(conv ? 21 : 64);
    // The save texts exist only for the chapter editors: the three tab editors take a dialog text
    // here, the converter a help text.
    if (button == QLatin1String("SpB_mV_FiBa_Files_save_as")) {
        switch (editor) {
        case mvMatroska: return dialogHelp(84);
        case mvOGG: return dialogHelp(85);
        case mvAVCHD: return dialogHelp(86);
        case mvConverter: return help(24);
        default: return {};
        }
    }
    if (button == QLatin1String("SpB_mV_FiBa_Files_save")) {
        switch (editor) {
        case mvMatroska: return saveAllHelp(20);
        case mvOGG: return saveAllHelp(22);
        case mvAVCHD: return saveAllHelp(23);
        case mvConverter: return help(25);
        default: return {};
        }
    }
    if (button == QLatin1String("SpB_mV_CtrlBa_AVCHD_OGG_new")) {
        // One button serves both editors, so the editor decides the text; in any other editor it
        // has none.
        if (editor == mvOGG)
            return help(65);
        if (editor == mvAVCHD)
            return help(66);
        return {};
    }

    struct Row
    {
        const char *name;
        TMorvanes editor; // mvNone: any editor
        int id;
        // Chooses the text table for the id: true reads LangDialogText, false LangHelpText.
        bool dialogs;
        // Handed on to ShowHelpText as its second argument.
        bool force;
    };
    // Searched from the top by exact name, and the first row with the name decides. A second row
    // for the same button with another editor would never be reached, so such buttons belong in
    // the conditions above.
    static const Row rows[] = {
        // tools bar
        {"SpB_MToolBar_Tags", mvNone, 2, false, false},
        {"SpB_MToolBar_Menu", mvNone, 3, false, false},
        // feature bar
        {"SpB_mV_FeatBa_MultiChaps", mvNone, 57, false, false},
        {"SpB_mV_FeatBa_ChapNaming", mvNone, 58, false, false},
        {"SpB_mV_FeatBa_ChapTimeEdit", mvNone, 59, false, false},
        {"SpB_mV_FeatBa_ChapSplit", mvNone, 113, false, false},
        {"SpB_mV_FeatBa_SourceFPS", mvNone, 60, false, false},
        {"SpB_mV_FeatBa_DiskOption", mvNone, 61, false, false},
        {"SpB_mV_FeatBa_Settings", mvNone, 108, false, false},
        {"SpB_mV_FeatBa_VideoPlay", mvNone, 117, false, false},
        // chapter editors' control bar
        {"SpB_mV_CtrlBa_XML_new", mvNone, 41, false, false},
        {"SpB_mV_CtrlBa_XML_Edition_addFirst", mvNone, 42, false, false},
        {"SpB_mV_CtrlBa_XML_Edition_addLast", mvNone, 43, false, false},
        {"SpB_mV_CtrlBa_XML_Edition_addBefore", mvNone, 44, false, false},
        {"SpB_mV_CtrlBa_XML_Edition_addAfter", mvNone, 45, false, false},
        {"SpB_mV_CtrlBa_XML_up", mvNone, 46, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_up", mvNone, 46, false, false},
        {"SpB_mV_CtrlBa_XML_down", mvNone, 47, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_down", mvNone, 47, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addFirst", mvNone, 48, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addFirst", mvNone, 48, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addLast", mvNone, 49, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addLast", mvNone, 49, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addBefor", mvNone, 50, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addBefore", mvNone, 50, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addAfter", mvNone, 51, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addAfter", mvNone, 51, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addSubFirst", mvNone, 52, false, false},
        {"SpB_mV_CtrlBa_XML_Chap_addSubLast", mvNone, 53, false, false},
        {"SpB_mV_CtrlBa_XML_Duplicate", mvNone, 27, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_copy", mvNone, 54, false, false},
        {"SpB_mV_CtrlBa_XML_del", mvNone, 28, false, false},
        {"SpB_mV_CtrlBa_AVCHD_OGG_del", mvNone, 55, false, false},
        {"SpB_mV_CtrlBa_XML_Copy", mvNone, 29, false, true},
        {"SpB_mV_CtrlBa_XML_Tags", mvNone, 56, false, false},
        // tags file bar and control bar
        {"SpB_MT_FiBa_OpenFiles", mvMTTags, 233, false, false},
        {"SpB_MT_FiBa_OpenFolder", mvMTTags, 234, false, false},
        {"SpB_MT_FiBa_FileSaveAs", mvMTTags, 83, true, false},
        {"SpB_MT_Ctrlbar_Tags_New", mvMTTags, 1, false, false},
        {"SpB_MT_Ctrlbar_Tags_Add", mvMTTags, 4, false, false},
        {"SpB_MT_Ctrlbar_Tags_Tag", mvMTTags, 5, false, false},
        {"SpB_MT_Ctrlbar_Tags_SimpleTag", mvMTTags, 6, false, false},
        {"SpB_MT_Ctrlbar_Tags_SubSimpleTag", mvMTTags, 7, false, false},
        {"SpB_MT_Ctrlbar_Tags_UpDown", mvMTTags, 26, false, false},
        {"SpB_MT_Ctrlbar_Tags_Duplicate", mvMTTags, 27, false, false},
        {"SpB_MT_Ctrlbar_Tags_Copy", mvMTTags, 29, false, false},
        {"SpB_MT_Ctrlbar_Tags_Delete", mvMTTags, 28, false, false},
        {"SpB_MT_Ctrlbar_Tags_Play", mvMTTags, 117, false, false},
        {"SpB_MT_Ctrlbar_Tags_Settings", mvMTTags, 108, false, false},
        // menu tool
        {"SpB_MT_MenuStart", mvMTMenu, 145, false, false},
        {"SpB_MT_MenuPlay", mvMTMenu, 117, false, true},
        {"SpB_MT_MenuReset", mvMTMenu, 146, false, false},
        {"SpB_MT_MenuMainMkFile", mvMTMenu, 147, false, false},
        {"SpB_MT_MenuAddEdition", mvMTMenu, 168, false, false},
        {"SpB_MT_MenuAddFile", mvMTMenu, 169, false, false},
        // multi-MKV tool
        {"SpB_MT_MultiMKVStart", mvMTMultiMKV, 188, false, false},
        {"SpB_MT_MultiMKVPlay", mvMTMultiMKV, 117, false, true},
        {"SpB_MT_MultiMKVReset", mvMTMultiMKV, 189, false, false},
        {"SpB_MT_MultiMKVAddEdition", mvMTMultiMKV, 190, false, true},
        {"SpB_MT_MultiMKVAddPart", mvMTMultiMKV, 191, false, true},
        {"SpB_MT_MultiMKV_Undo", mvMTMultiMKV, 192, false, true},
        {"SpB_MT_MultiMKV_Join", mvMTMultiMKV, 202, false, true},
        // DVD page
        {"SpB_D2m_DVD_DemuxMulti", mvDVD2mkv, 144, true, false},
        {"SpB_D2m_DVD_RunBatch", mvDVD2mkv, 139, true, false},
        {"SpB_D2m_DVD_MKV", mvDVD2mkv, 133, true, false},
        {"SpB_D2m_DVD_UserExit", mvDVD2mkv, 145, true, false},
        {"SpB_D2m_DVD_AddSub", mvDVD2mkv, 155, true, false},
        {"SpB_D2m_DVD_PlayOpen", mvDVD2mkv, 137, false, false},
        {"SpB_D2m_DVD_Cutting", mvDVD2mkv, 136, false, false},
        {"SpB_D2m_DVD_TitleProfiles", mvDVD2mkv, 230, false, false},
        // Blu-ray page
        {"SpB_D2m_BD_RunBatch", mvBD2mkv, 139, true, false},
        {"SpB_D2m_BD_MKV", mvBD2mkv, 133, true, false},
        {"SpB_D2m_BD_UserExit", mvBD2mkv, 145, true, false},
        {"SpB_D2m_BD_AddSub", mvBD2mkv, 155, true, false},
        {"SpB_D2m_BD_Multi", mvBD2mkv, 135, false, false},
        {"SpB_D2m_BD_PlayOpen", mvBD2mkv, 134, false, false},
        {"SpB_D2m_BD_Cutting", mvBD2mkv, 136, false, false},
        {"SpB_D2m_BD_TitleProfiles", mvBD2mkv, 230, false, false},
    };
    // Kept out of the table because its text is put together from two; outside the tags editor the
    // button has no text.
    if (button == QLatin1String("SpB_MT_FiBa_FileSave"))
        return editor == mvMTTags ? saveAllHelp(19) : TBarHelp{};
    for (const Row &r : rows) {
        if (button != QLatin1String(r.name))
            continue;
        // A button found under the wrong editor ends the search with no text, instead of trying
        // further rows.
        if (r.editor != mvNone && r.editor != editor)
            return {};
        return r.dialogs ? dialogHelp(r.id, r.force) : help(r.id, r.force);
    }
    return {};
}

// Returns the index to choose, or -1 for no move. A negative delta goes forward, any other goes
// back. With four buttons and current 3, a delta of -120 gives 0 when looping and -1 when not;
// with current 0, a delta of 120 gives 3 or -1.
int SelectorWheelStep(int current, int count, int wheelDelta, bool looping)
{
    if (count <= 0)
        return -1;
    // With no button chosen, indexOf has given -1, and the first notch picks the first button
    // whatever its direction.
    if (current < 0 || current >= count)
        return 0;
    if (wheelDelta < 0)
        return current + 1 < count ? current + 1 : (looping ? 0 : -1);
    return current > 0 ? current - 1 : (looping ? count - 1 : -1);
}

// ---- active editor --------------------------------------------------------------------------------

void SetActiveEditor(TMorvanes editor)
{
    // Returning here keeps the menu hook from running again for the same editor. Callers that need
    // the view refreshed anyway, such as activateFallback, do that themselves.
    if (editor == ActiveEditor)
        return;
    // Assigned before the view and the hook are called, so both already find the new editor.
    ActiveEditor = editor;
    // The bar object may not exist yet when the first editor is set, hence the check on XBarMain.
    if (isChapterEditor(editor) && XBarMain)
        XBarMain->View().ShowEditorSubBar(editor);
    if (EditorMenusHook)
        EditorMenusHook();
}

// ---- selector bars ------------------------------------------------------------------------------

TSelectorBar::TSelectorBar(TXBar &owner, QStringList buttons, QString focusButton, TSpBType noneKind)
    : m_owner(owner), m_buttons(std::move(buttons)), m_focus(std::move(focusButton)), m_noneKind(noneKind)
{
}

// Relies on the TSpBType values: the kinds of a bar must follow its none kind directly, in the
// order of its button list. In the side bar the database button has index 1 and so becomes
// sbSibaNone + 2. Reordering either the enum or a button list alone would send clicks to the wrong
// editor.
TSpBType TSelectorBar::ButtonKind(const QString &button) const
{
    const int i = int(m_buttons.indexOf(button));
    return i < 0 || button.isEmpty() ? m_noneKind : TSpBType(m_noneKind + 1 + i);
}

// Only marks and paints; it does not run the button's action, which is the part Choose adds. A
// name that is not in the list, or an empty one, leaves the bar with no chosen button.
void TSelectorBar::SetActiveButton(const QString &button)
{
    IBarsView &v = m_owner.View();
    // The old button is painted back first, so that setting the same button again still ends in
    // the active colours.
    if (!ActiveButton.isEmpty())
        paintNormal(m_owner, ActiveButton);
    ActiveButton = m_buttons.contains(button) ? button : QString();
    if (!ActiveButton.isEmpty()) {
        v.PaintHolder(ActiveButton, m_owner.PanelSpBActive);
        v.PaintCaption(ActiveButton, m_owner.SpBFontActive);
    }
}

// The single path from a click or a wheel step to an action. It returns false, and does nothing,
// for an empty or unknown name and for the button already chosen, so a second click does not
// activate the editor again.
bool TSelectorBar::Choose(const QString &button)
{
    if (button.isEmpty() || button == ActiveButton || !m_buttons.contains(button))
        return false;
    // Marked before the action runs, so whatever the action calls already sees the new
    // ActiveButton.
    SetActiveButton(button);
    action(button);
    return true;
}

void TSelectorBar::Step(int wheelDelta)
{
    // An index of -1, when no button is chosen, makes SelectorWheelStep start at the first one. A
    // result of -1 means the end of a bar that does not loop, or an empty bar.
    const int next = SelectorWheelStep(int(m_buttons.indexOf(ActiveButton)), int(m_buttons.size()), wheelDelta, Looping);
    if (next >= 0)
        Choose(m_buttons.at(next));
}

void TSelectorBar::ButtonMouseEnter(const QString &button)
{
    if (!m_buttons.contains(button))
        return;
    // The chosen button keeps its active colours under the mouse; the leave handler below makes
    // the same exception, or it would lose them there.
    if (button != ActiveButton)
        paintHover(m_owner, button);
    focusBar(m_owner, m_focus);
    // A help id of 0 stands for no text and leaves the status line alone.
    if (const int id = helpFor(button))
        ShowHelpText(LangHelpText(id));
}

void TSelectorBar::ButtonMouseLeave(const QString &button)
{
    if (!m_buttons.contains(button))
        return;
    if (button != ActiveButton)
        paintNormal(m_owner, button);
    // The derived bar decides whether leaving one of its buttons clears the status text.
    if (resetOnLeave())
        resetStatus();
}

void TSelectorBar::showEditor(TMorvanes editor)
{
    // Runs after the editor's own activation and repeats the switch in the view, so the page
    // changes even when the editor object does not exist.
    activateFallback(m_owner, editor);
    // Goes to the view directly instead of through focusBar, so FocusedBar is not recorded here.
    m_owner.View().TakeFocus(m_focus);
}

// The order of the names follows the sbSiba kinds, as ButtonKind needs.
TSideBar::TSideBar(TXBar &owner)
    : TSelectorBar(owner,
                   {"SpB_Sidebar_chapters", "SpB_Sidebar_database", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska"},
                   kFocusSide, sbSibaNone)
{
}

// Shows the area's page and then settles which editor in it is active. An area whose inner bar has
// no chosen button gets its first one selected, which runs that editor's full activation.
// Otherwise the earlier choice stands and only ActiveEditor is set back to it.
void TSideBar::action(const QString &button)
{
    IBarsView &v = m_owner.View();
    const TFeatureObjects &f = Features();
    switch (ButtonKind(button)) {
    case sbSibaChapEdit: {
        v.ShowAreaPage(0);
        TChapEditsBar *bar = m_owner.ChapEdits();
        // Happens on the first visit to the area; SelectEditor leads to the inner bar's own
        // action, which also sets ActiveEditor.
        if (bar->ActiveButton.isEmpty())
            bar->SelectEditor(bar->Buttons().first());
        else
            SetActiveEditor(TChapEditsBar::EditorOf(bar->ButtonKind(bar->ActiveButton)));
        break;
    }
    case sbSibaDatabase:
        v.ShowAreaPage(1);
        // The page and ActiveEditor change even without a database object; only its own refresh is
        // left out.
        if (f.ChapterDB)
            f.ChapterDB->ShowDataBasePage();
        SetActiveEditor(mvDatabase);
        break;
    case sbSibaDisk2mkv: {
        v.ShowAreaPage(2);
        TDisc2mkvBar *bar = m_owner.Disc2mkv();
        if (bar->ActiveButton.isEmpty())
            bar->SelectTool(bar->Buttons().first());
        else
            SetActiveEditor(bar->ButtonKind(bar->ActiveButton) == sbBD2mkv ? mvBD2mkv : mvDVD2mkv);
        // The bar has just two buttons, so a chosen one that is not Blu-ray must be DVD.
        break;
    }
    case sbSibaMkTools: {
        v.ShowAreaPage(3);
        TMkEditsBar *bar = m_owner.MkEdits();
        if (bar->ActiveButton.isEmpty())
            bar->SelectTool(bar->Buttons().first());
        else
            SetActiveEditor(TMkEditsBar::EditorOf(bar->ButtonKind(bar->ActiveButton)));
        break;
    }
    default: break;
    }
}

void TSideBar::ButtonMouseWheel(const QString &button, int wheelDelta)
{
    // The wheel does two things: over a button that is not chosen it selects that area, whatever
    // the direction; over the chosen one it steps through the editors inside the area.
    if (!m_buttons.contains(button))
        return;
    if (button != ActiveButton) {
        SelectPage(button);
        return;
    }
    TSelectorBar *area = nullptr;
    switch (ButtonKind(button)) {
    case sbSibaChapEdit: area = m_owner.ChapEdits(); break;
    case sbSibaDisk2mkv: area = m_owner.Disc2mkv(); break;
    case sbSibaMkTools: area = m_owner.MkEdits(); break;
    default: return; // the database button has no wheel binding
    }
    // For example, with the chapters area open and its Matroska button chosen, a notch down moves
    // on to OGG.
    area->Step(wheelDelta);
    // The step's action moves the focus to the inner bar, so it is taken back to the side bar,
    // over which the mouse still is.
    m_owner.View().TakeFocus(kFocusSide);
}

TChapEditsBar::TChapEditsBar(TXBar &owner)
    : TSelectorBar(owner,
                   {"SpB_mV_ChapEditsBa_Matroska", "SpB_mV_ChapEditsBa_OGG", "SpB_mV_ChapEditsBa_AVCHD",
                    "SpB_mV_ChapEditsBa_Converter"},
                   kFocusChapEdits, sbMVsNone)
{
}

// Needs no bar object, so the side bar can use it to turn the remembered button back into an
// editor.
TMorvanes TChapEditsBar::EditorOf(TSpBType kind)
{
    switch (kind) {
    case sbMVsMatroska: return mvMatroska;
    case sbMVsOGG: return mvOGG;
    case sbMVsAVCHD: return mvAVCHD;
    case sbMVsConverter: return mvConverter;
    default: return mvNone;
    }
}

void TChapEditsBar::action(const QString &button)
{
    const TMorvanes editor = EditorOf(ButtonKind(button));
    if (editor == mvNone)
        return;
    // The converter has an interface of its own and is tried only when ChapterEditorOf gives
    // nothing.
    if (IChapterEditor *e = ChapterEditorOf(editor))
        e->ActivateEditor();
    else if (IConverter *c = Features().Converter; c && editor == mvConverter)
        c->ActivateEditor();
    showEditor(editor);
}

TMkEditsBar::TMkEditsBar(TXBar &owner)
    : TSelectorBar(owner, {"SpB_MToolBar_Tags", "SpB_MToolBar_Menu", "SpB_MToolBar_MultiMKV"}, kFocusTools, sbMTNone)
{
}

int TMkEditsBar::helpFor(const QString &button) const
{
    // The multi-MKV button has no text here; the 0 keeps ButtonMouseEnter from showing one.
    switch (ButtonKind(button)) {
    case sbMTTags: return 2;
    case sbMTMenu: return 3;
    default: return 0;
    }
}

TMorvanes TMkEditsBar::EditorOf(TSpBType kind)
{
    switch (kind) {
    case sbMTTags: return mvMTTags;
    case sbMTMenu: return mvMTMenu;
    case sbMTMultiMKV: return mvMTMultiMKV;
    default: return mvNone;
    }
}

void TMkEditsBar::action(const QString &button)
{
    const TFeatureObjects &f = Features();
    // Each tool object is checked together with its editor, so a missing tool skips its own call
    // but the page still switches through showEditor below.
    const TMorvanes editor = EditorOf(ButtonKind(button));
    if (editor == mvMTTags && f.MT_Tags)
        f.MT_Tags->ShowTagsEditor();
    else if (editor == mvMTMenu && f.MT_Menu)
        f.MT_Menu->SelectTool();
    else if (editor == mvMTMultiMKV && f.MT_MultiMKV)
        f.MT_MultiMKV->SelectTool();
    if (editor != mvNone)
        showEditor(editor);
}

TDisc2mkvBar::TDisc2mkvBar(TXBar &owner)
    : TSelectorBar(owner, {"SpB_D2mkvBar_Bluray", "SpB_D2mkvBar_DVD"}, kFocusDisc, sbD2mkvNone)
{
}

void TDisc2mkvBar::action(const QString &button)
{
    const TSpBType kind = ButtonKind(button);
    if (kind != sbBD2mkv && kind != sbDVD2mkv)
        return;
    const TMorvanes editor = kind == sbBD2mkv ? mvBD2mkv : mvDVD2mkv;
    // Without an editor object only its own selection is skipped; the page is shown all the same.
    if (IDiscEditor *e = discEditorOf(editor))
        e->SelectTool();
    showEditor(editor);
}

// ---- file bar -----------------------------------------------------------------------------------

// The tab editors save through their shared operations (the right button keeps the XML where
// the editor has one); the converter has its own.
void TFilebar::SaveAs(bool rightButton)
{
    // Set before saving so that a message the save writes into the status line survives the mouse
    // leaving the button. ButtonMouseLeave uses the flag up once, and the next ButtonMouseEnter
    // clears it.
    KeepStatusText = true;
    if (IChapterEditor *e = ChapterEditorOf(ActiveEditor))
        e->SaveTabAs(rightButton);
    else if (IConverter *c = Features().Converter; c && ActiveEditor == mvConverter)
        c->SaveAs();
}

void TFilebar::Save(TMouseButton button)
{
    if (IChapterEditor *e = ChapterEditorOf(ActiveEditor)) {
        // The middle button saves every tab; otherwise the current tab is saved, and the flag
        // tells whether the right button was used.
        if (button == mbMiddle)
            e->SaveAllTabs(false);
        else
            e->SaveTab(button == mbRight);
    } else if (IConverter *c = Features().Converter; c && ActiveEditor == mvConverter) {
        c->Save();
    }
}

void TFilebar::OpenFiles(TMouseButton button)
{
    // A hook that has been set takes the place of the load system altogether. Both get true for
    // the right button and false for any other.
    if (const auto &open = FileOpenHooks().OpenFiles)
        open(button == mbRight);
    else if (ILoadSystem *loader = Features().LoadSystem)
        loader->OpenFiles(button == mbRight);
}

void TFilebar::OpenDiscFolder(TMouseButton button)
{
    if (const auto &open = FileOpenHooks().OpenDiscFolder)
        open(button == mbRight);
    else if (ILoadSystem *loader = Features().LoadSystem)
        loader->OpenDiscFolder(button == mbRight);
}

void TFilebar::UpdateSaveGlyphs()
{
    // 0 is what the view gets for every editor without an image of its own, the tags editor and
    // the disc pages among them.
    int image = 0;
    switch (ActiveEditor) {
    case mvMatroska: image = 2; break;
    case mvOGG: image = 3; break;
    case mvAVCHD: image = 4; break;
    case mvConverter: image = 5; break;
    default: break;
    }
    m_owner.View().SetSaveGlyphs(image);
}

void TFilebar::ButtonMouseEnter(const QString &button)
{
    // A flag left over from an earlier save must not keep this button's help text in the status
    // line after the mouse has left.
    KeepStatusText = false;
    paintHover(m_owner, button);
    focusBar(m_owner, TXBar::FocusButtonOf(button));
    showHelp(BarButtonHelp(button, ActiveEditor));
}

void TFilebar::ButtonMouseLeave(const QString &button)
{
    paintNormal(m_owner, button);
    // Keeps the text once and drops the flag, so the next leave clears the status line as usual.
    if (KeepStatusText)
        KeepStatusText = false;
    else
        resetStatus();
}

// ---- feature bar --------------------------------------------------------------------------------

void TFeaturebar::openTool(TFeatureTool tool)
{
    // Works as a switch: the tool that is open is closed, any other is opened after its
    // preconditions are checked. A refused click leaves ActiveFeatureTool and the page as they
    // were.
    const TMorvanes editor = ActiveEditor;
    const bool tabEditor = editor == mvMatroska || editor == mvOGG || editor == mvAVCHD;
    // Chapter naming also works in the converter; the other tools need one of the three tab
    // editors, and a click anywhere else is ignored.
    if (!(tabEditor || (tool == ftChapNaming && editor == mvConverter)))
        return;
    resetStatus();
    const TFeatureObjects &f = Features();
    IBarsView &v = m_owner.View();
    // The three panel tools show and close alike; the split tool has no panel object.
    const auto panel = [&f, tool](bool show) {
        // A generic lambda, because the three panels are reached through pointers of different
        // types; a panel that does not exist is skipped.
        const auto run = [show](auto *p) {
            if (!p)
                return;
            if (show)
                p->ShowPanel();
            else
                p->ClosePanel();
        };
        switch (tool) {
        case ftMultiChaps: run(f.MultiChaps); break;
        case ftChapNaming: run(f.ChapNaming); break;
        case ftTimeEdit: run(f.TimeEdit); break;
        default: break;
        }
    };
    if (ActiveFeatureTool == tool) {
        // ClosePanel may change ActiveFeatureTool, which is why it is read again after this call.
        panel(false);
        // A tool that is not built closes by showing its editor's page again.
        if (ActiveFeatureTool == tool)
            v.ShowEditorTabs(editor);
        return;
    }
    // Preconditions, before anything changes.
    switch (tool) {
    case ftChapNaming:
    case ftTimeEdit:
        // Naming and time editing need something to work on: a current tab in Matroska, at least
        // one chapter in the current tab of OGG or AVCHD, and the converter's own consent.
        if (editor == mvMatroska && !v.HasCurrentTab(editor))
            return;
        if ((editor == mvOGG || editor == mvAVCHD) && v.CurrentTabChapters(editor) < 1)
            return;
        if (editor == mvConverter && !(f.Converter && f.Converter->CanNameChapters()))
            return;
        break;
    case ftSplitChaps:
        // Splitting needs only a current tab, even one without chapters. The multi-chapter tool
        // has no condition and falls to the default.
        if (!v.HasCurrentTab(editor))
            return;
        break;
    default: break;
    }
    // Set before the panel opens, so code run by ShowPanel already finds the new tool.
    ActiveFeatureTool = tool;
    panel(true);
    // The title joins the tool's and the editor's name: naming in Matroska gives text 152, a colon
    // with a space, and text 12. The last branch, 29, is the multi-chapter tool.
    const int captionId = tool == ftChapNaming ? 152 : tool == ftTimeEdit ? 168 : tool == ftSplitChaps ? 899 : 29;
    v.ShowToolPage(tool, editor, LangComponentText(captionId) + QStringLiteral(": ") + editorName(editor));
}

// The mouse button is ignored by these four, so left and right open the same tool.
void TFeaturebar::OpenMultiChaps(bool) { openTool(ftMultiChaps); }
void TFeaturebar::OpenChapNaming(bool) { openTool(ftChapNaming); }
void TFeaturebar::OpenTimeEdit(bool) { openTool(ftTimeEdit); }
void TFeaturebar::OpenSplitChaps(bool) { openTool(ftSplitChaps); }

void TFeaturebar::OpenSourceFPS(bool leftButton)
{
    if (const auto &show = FileOpenHooks().ShowFrameFiles)
        show(!leftButton);
}

void TFeaturebar::OpenDiscFiles(bool leftButton)
{
    // The hook's flag is the reverse of this parameter: it gets true when the button was not the
    // left one. Without a hook the click does nothing.
    if (const auto &show = FileOpenHooks().ShowDiscFiles)
        show(!leftButton);
}

void TFeaturebar::OpenSettings()
{
    if (ISettings *s = Features().Settings)
        s->OpenSettingsPage(0);
}

void TFeaturebar::ButtonMouseEnter(const QString &button)
{
    // Paints only the holder, not the caption as paintHover does for the file bar.
    m_owner.View().PaintHolder(button, m_owner.PanelSpBMouseEnter);
    focusBar(m_owner, kFocusFeature);
    showHelp(BarButtonHelp(button, ActiveEditor));
}

// ---- control bars -------------------------------------------------------------------------------

namespace {
// What a control bar button does, apart from the editor it acts on. ButtonClick maps each value to
// a call on the active editor.
enum TCtrlOp { opNew, opAdd, opMove, opDuplicate, opDelete, opTags };
struct TCtrlRow
{
    const char *name;
    TCtrlOp op;
    // Read only for opAdd. The itLast in the other rows is a filler without effect.
    TInsertType place;
    TDataType kind;
    // Read only for opMove: true for the up button, false for the down button.
    bool up;
};
// The names must match the controls letter for letter, including the spelling addBefor, since
// findRow compares the whole name. A button without a row here is ignored by ButtonClick and has
// no wheel binding unless the other table lists it.
const TCtrlRow kMatroskaRow[] = {
    {"SpB_mV_CtrlBa_XML_new", opNew, itLast, dtEdition, false},
    {"SpB_mV_CtrlBa_XML_Edition_addFirst", opAdd, itFirst, dtEdition, false},
    {"SpB_mV_CtrlBa_XML_Edition_addLast", opAdd, itLast, dtEdition, false},
    {"SpB_mV_CtrlBa_XML_Edition_addBefore", opAdd, itBefore, dtEdition, false},
    {"SpB_mV_CtrlBa_XML_Edition_addAfter", opAdd, itAfter, dtEdition, false},
    {"SpB_mV_CtrlBa_XML_Chap_addFirst", opAdd, itFirst, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Chap_addLast", opAdd, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Chap_addBefor", opAdd, itBefore, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Chap_addAfter", opAdd, itAfter, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Chap_addSubFirst", opAdd, itNestedFirst, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Chap_addSubLast", opAdd, itNestedLast, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_up", opMove, itLast, dtChapter, true},
    {"SpB_mV_CtrlBa_XML_down", opMove, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Duplicate", opDuplicate, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_del", opDelete, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_XML_Tags", opTags, itLast, dtChapter, false},
};
// OGG and AVCHD have no editions, nested chapters or tags rows, so one shorter table serves both
// editors.
const TCtrlRow kOggAvchdRow[] = {
    {"SpB_mV_CtrlBa_AVCHD_OGG_new", opNew, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_addFirst", opAdd, itFirst, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_addLast", opAdd, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_addBefore", opAdd, itBefore, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_addAfter", opAdd, itAfter, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_up", opMove, itLast, dtChapter, true},
    {"SpB_mV_CtrlBa_AVCHD_OGG_down", opMove, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_copy", opDuplicate, itLast, dtChapter, false},
    {"SpB_mV_CtrlBa_AVCHD_OGG_del", opDelete, itLast, dtChapter, false},
};

// The array size is deduced, so rows can be added without a count to maintain. The pointer leads
// into the table itself and stays valid; null means no such button.
template <size_t N> const TCtrlRow *findRow(const TCtrlRow (&rows)[N], const QString &name)
{
    for (const TCtrlRow &r : rows)
        if (name == QLatin1String(r.name))
            return &r;
    return nullptr;
}

// Left adds at the end, right at the start, middle after the current element.
TInsertType placeOf(TMouseButton b) { return b == mbRight ? itFirst : b == mbMiddle ? itAfter : itLast; }

// A disc page's button without its page's prefix ("MKV", "AddSub"...), empty for a button of the
// other page or none.
QString discButtonRole(const QString &button)
{
    // The active editor chooses the prefix: on the Blu-ray page SpB_D2m_BD_MKV gives "MKV", while
    // SpB_D2m_DVD_MKV gives an empty string and its click is dropped.
    const QString prefix = ActiveEditor == mvBD2mkv    ? QStringLiteral("SpB_D2m_BD_")
                           : ActiveEditor == mvDVD2mkv ? QStringLiteral("SpB_D2m_DVD_")
                                                       : QString();
    return prefix.isEmpty() || !button.startsWith(prefix) ? QString() : button.mid(prefix.size());
}

// The tags bar's add buttons: what they add.
std::optional<TDataType> tagsAddKind(const QString &button)
{
    if (button == QLatin1String("SpB_MT_Ctrlbar_Tags_Add"))
        return dtTags;
    if (button == QLatin1String("SpB_MT_Ctrlbar_Tags_Tag"))
        return dtTag;
    if (button == QLatin1String("SpB_MT_Ctrlbar_Tags_SimpleTag"))
        return dtSimpleTag;
    // The sub simple tag button is left out on purpose: it takes nested places, which
    // ToolsButtonMouseUp chooses itself.
    return std::nullopt;
}
} // namespace

void TCtrlbar::ButtonClick(const QString &button)
{
    const TFeatureObjects &f = Features();
    if (ActiveEditor == mvMatroska) {
        const TCtrlRow *r = findRow(kMatroskaRow, button);
        IMatroska *m = f.Matroska;
        // No row is normal for SpB_mV_CtrlBa_XML_Copy, which ButtonMouseUp handles because it
        // depends on the mouse button and the shift keys.
        if (!r || !m)
            return;
        switch (r->op) {
        case opNew: m->AddMatroskaTab(); break;
        case opAdd: m->AddElement(r->place, r->kind); break;
        case opMove: m->MoveElement(r->up); break;
        case opDuplicate: m->DuplicateElement(); break;
        case opDelete: m->DeleteElement(); break;
        case opTags: m->CreateTagsFromChapters(); break;
        }
        return;
    }
    // The other editors have no buttons on this bar; their tool and disc buttons come in through
    // ToolsButtonClick and DiscButtonClick.
    if (ActiveEditor != mvOGG && ActiveEditor != mvAVCHD)
        return;
    const TCtrlRow *r = findRow(kOggAvchdRow, button);
    IChapterEditor *e = ChapterEditorOf(ActiveEditor);
    if (!r || !e)
        return;
    switch (r->op) {
    case opNew: e->NewTab(); break; // the OGG editor's new tab keeps its first chapter
    case opAdd: e->AddElement(r->place, dtChapter); break;
    case opMove: e->MoveElement(r->up); break;
    case opDuplicate: e->DuplicateElement(); break;
    case opDelete: e->DeleteElement(); break;
    // No row of kOggAvchdRow carries opTags; the case only completes the switch.
    case opTags: break;
    }
}

bool TCtrlbar::HasWheelBinding(const QString &button)
{
    // These buttons must be sorted out before the table search, because several of them do have a
    // row there and would otherwise answer true. Copying, deleting or creating tags is not
    // repeated by turning the wheel.
    static const QStringList none = {"SpB_mV_CtrlBa_XML_Copy",      "SpB_mV_CtrlBa_XML_Duplicate",
                                     "SpB_mV_CtrlBa_XML_del",       "SpB_mV_CtrlBa_XML_Tags",
                                     "SpB_mV_CtrlBa_AVCHD_OGG_copy", "SpB_mV_CtrlBa_AVCHD_OGG_del"};
    if (none.contains(button))
        return false;
    return findRow(kMatroskaRow, button) || findRow(kOggAvchdRow, button);
}

void TCtrlbar::ButtonMouseUp(const QString &button, TMouseButton mouse, TBarShiftState shift)
{
    IMatroska *m = Features().Matroska;
    if (button != QLatin1String("SpB_mV_CtrlBa_XML_Copy") || ActiveEditor != mvMatroska || !m)
        return;
    // The right button pastes and any other copies. With Alt alone the same pair works on the
    // displays instead, where true copies and false inserts; otherwise the state of Shift is
    // passed on.
    if (mouse == mbRight) {
        if (shift.AltOnly())
            m->CopyOrInsertDisplays(false);
        else
            m->PasteElement(shift.Shift);
    } else {
        if (shift.AltOnly())
            m->CopyOrInsertDisplays(true);
        else
            m->CopyElement(shift.Shift);
    }
}

// Shared by the chapter, tools and disc buttons. FocusButtonOf gives an empty name for the disc
// page buttons, and focusBar then leaves the focus where it is.
void TCtrlbar::hover(const QString &button)
{
    m_owner.View().PaintHolder(button, m_owner.PanelSpBMouseEnter);
    focusBar(m_owner, TXBar::FocusButtonOf(button));
    showHelp(BarButtonHelp(button, ActiveEditor));
}

void TCtrlbar::ButtonMouseEnter(const QString &button) { hover(button); }

void TCtrlbar::UpdateNewGlyph()
{
    // OGG and AVCHD use the same image numbers as in UpdateSaveGlyphs; -1 goes to the view for
    // every other editor.
    m_owner.View().SetNewGlyph(ActiveEditor == mvOGG ? 3 : ActiveEditor == mvAVCHD ? 4 : -1);
}

void TCtrlbar::ToolsButtonClick(const QString &button)
{
    const TFeatureObjects &f = Features();
    auto is = [&button](const char *name) { return button == QLatin1String(name); };
    // The active editor is asked first, so a button name that belongs to another tool matches
    // nothing and is ignored. Buttons whose effect depends on the mouse button are handled in
    // ToolsButtonMouseUp.
    switch (ActiveEditor) {
    case mvMTTags:
        if (!f.MT_Tags)
            return;
        if (is("SpB_MT_Ctrlbar_Tags_New"))
            f.MT_Tags->AddTagsTab(true);
        else if (is("SpB_MT_Ctrlbar_Tags_Duplicate"))
            f.MT_Tags->DuplicateTagsElement();
        else if (is("SpB_MT_Ctrlbar_Tags_Delete"))
            f.MT_Tags->DeleteTagsElement();
        else if (is("SpB_MT_Ctrlbar_Tags_Play"))
            f.MT_Tags->PlayTabFile();
        else if (is("SpB_MT_Ctrlbar_Tags_Settings") && f.Settings)
            f.Settings->OpenSettingsPage(0);
        break;
    case mvMTMenu:
        if (!f.MT_Menu)
            return;
        if (is("SpB_MT_MenuStart"))
            f.MT_Menu->Start();
        else if (is("SpB_MT_MenuPlay"))
            f.MT_Menu->PlaySourceFile();
        else if (is("SpB_MT_MenuAddEdition"))
            f.MT_Menu->AddMenuEdition();
        else if (is("SpB_MT_MenuAddFile"))
            f.MT_Menu->AddFileToMenuEdition();
        else if (is("SpB_MT_MenuReset"))
            f.MT_Menu->Reset(true);
        break;
    case mvMTMultiMKV:
        if (!f.MT_MultiMKV)
            return;
        if (is("SpB_MT_MultiMKVStart"))
            f.MT_MultiMKV->Start();
        else if (is("SpB_MT_MultiMKVPlay"))
            f.MT_MultiMKV->PlaySource();
        else if (is("SpB_MT_MultiMKVAddEdition"))
            f.MT_MultiMKV->AddEdition();
        else if (is("SpB_MT_MultiMKVAddPart"))
            f.MT_MultiMKV->AddPart();
        else if (is("SpB_MT_MultiMKVReset"))
            f.MT_MultiMKV->Reset();
        else if (is("SpB_MT_MultiMKV_Join"))
            f.MT_MultiMKV->JoinFiles();
        break;
    default: break;
    }
}

void TCtrlbar::ToolsButtonMouseUp(const QString &button, TMouseButton mouse, TBarShiftState shift)
{
    const TFeatureObjects &f = Features();
    auto is = [&button](const char *name) { return button == QLatin1String(name); };
    switch (ActiveEditor) {
    case mvMTTags: {
        IMT_Tags *t = f.MT_Tags;
        if (!t)
            return;
        // The mouse button chooses the place: a right click on the Tag button becomes
        // AddTagsElement(itFirst, dtTag), a left click uses itLast. The sub simple tag goes inside
        // the current element instead, first with the right button and last with any other.
        if (const auto kind = tagsAddKind(button))
            t->AddTagsElement(placeOf(mouse), *kind);
        else if (is("SpB_MT_Ctrlbar_Tags_SubSimpleTag"))
            t->AddTagsElement(mouse == mbRight ? itNestedFirst : itNestedLast, dtSubSimpleTag);
        else if (is("SpB_MT_Ctrlbar_Tags_UpDown"))
            t->MoveTagsElement(mouse == mbLeft);
        else if (is("SpB_MT_Ctrlbar_Tags_Copy")) {
            // The same rule as for the Matroska copy button: right pastes, any other copies, and
            // Shift is passed on.
            if (mouse == mbRight)
                t->PasteTagsElement(shift.Shift);
            else
                t->CopyTagsElement(shift.Shift);
        }
        break;
    }
    case mvMTMenu:
        if (f.MT_Menu && is("SpB_MT_MenuMainMkFile"))
            f.MT_Menu->CreateOrPlayMainFile(mouse == mbRight, true);
        break;
    case mvMTMultiMKV:
        // The flag is true only for the left button; right and middle act alike.
        if (f.MT_MultiMKV && is("SpB_MT_MultiMKV_Undo"))
            f.MT_MultiMKV->RestoreOriginalChapsTags(mouse == mbLeft);
        break;
    default: break;
    }
}

void TCtrlbar::ToolsButtonMouseWheel(const QString &button, int wheelDelta)
{
    IMT_Tags *t = Features().MT_Tags;
    if (ActiveEditor != mvMTTags || !t)
        return;
    // For the new and add buttons each wheel event adds one more element at the end, in either
    // direction. Only the up/down button looks at the sign, where a positive delta equals a left
    // click.
    if (button == QLatin1String("SpB_MT_Ctrlbar_Tags_New"))
        t->AddTagsTab(true);
    else if (const auto kind = tagsAddKind(button))
        t->AddTagsElement(itLast, *kind);
    else if (button == QLatin1String("SpB_MT_Ctrlbar_Tags_UpDown"))
        t->MoveTagsElement(wheelDelta > 0);
}

void TCtrlbar::ToolsButtonMouseEnter(const QString &button) { hover(button); }

void TCtrlbar::DiscButtonClick(const QString &button)
{
    const TFeatureObjects &f = Features();
    const bool bd = ActiveEditor == mvBD2mkv;
    IDiscEditor *e = discEditorOf(ActiveEditor);
    const QString role = discButtonRole(button);
    // Once this check is passed, the editor is one of the two disc pages and its object exists.
    // That is why f.BD2mkvEditor and f.DVD2mkvEditor can be used below without a check of their
    // own.
    if (!e || role.isEmpty())
        return;
    if (role == QLatin1String("MKV"))
        e->CreateMkv();
    else if (role == QLatin1String("RunBatch"))
        e->RunBatch();
    else if (role == QLatin1String("UserExit"))
        e->CancelConversion();
    else if (role == QLatin1String("PlayOpen"))
        e->PlayOrEditFile();
    else if (role == QLatin1String("Cutting"))
        e->OpenCutting();
    else if (bd && role == QLatin1String("Multi"))
        f.BD2mkvEditor->StartMultiEditionPrepare();
    else if (!bd && role == QLatin1String("DemuxMulti"))
        f.DVD2mkvEditor->StartMultiEditionDemux();
}

void TCtrlbar::DiscButtonMouseUp(const QString &button, TMouseButton mouse)
{
    IDiscEditor *e = discEditorOf(ActiveEditor);
    const QString role = discButtonRole(button);
    if (!e || role.isEmpty())
        return;
    // The action number is 0 for left, 1 for right and 2 for the middle button.
    if (role == QLatin1String("TitleProfiles"))
        e->TitleProfileAction(mouse == mbLeft ? 0 : mouse == mbRight ? 1 : 2);
    else if (role == QLatin1String("AddSub")) {
        // Left loads a subtitle file, starting from an empty name; right loads an empty subtitle;
        // the middle button does nothing.
        if (mouse == mbLeft)
            e->LoadSubtitleFile(QString(), false);
        else if (mouse == mbRight)
            e->LoadEmptySubtitle();
    }
}

void TCtrlbar::DiscButtonMouseEnter(const QString &button) { hover(button); }

namespace {
// The global pointers to the bar object and its sub-bars (none: all cleared).
void publishBars(TXBar *x)
{
    XBarMain = x;
    SideBar = x ? x->Side() : nullptr;
    FileBar = x ? x->File() : nullptr;
    FeatureBar = x ? x->Feature() : nullptr;
    CtrlBar = x ? x->Ctrl() : nullptr;
    ChapEditsBar = x ? x->ChapEdits() : nullptr;
    Disc2mkvBar = x ? x->Disc2mkv() : nullptr;
    MkEditsBar = x ? x->MkEdits() : nullptr;
}
} // namespace

// ---- TXBar --------------------------------------------------------------------------------------

TXBar::TXBar(IBarsView *view) : m_view(view)
{
    // The sub-bars get a reference to this object and use it for colours, view and each other, so
    // they must not outlive it.
    FocusedBar = xbNone;
    m_side = new TSideBar(*this);
    m_file = new TFilebar(*this);
    m_feature = new TFeaturebar(*this);
    m_ctrl = new TCtrlbar(*this);
    m_chapEdits = new TChapEditsBar(*this);
    m_disc = new TDisc2mkvBar(*this);
    m_mkEdits = new TMkEditsBar(*this);
    // Comes last, so the global pointers are never set to a bar object whose sub-bars are still
    // missing.
    publishBars(this);
}

TXBar::~TXBar()
{
    // Another TXBar may have published itself since, and its pointers must stay. The clearing
    // comes before the deletes, so no global pointer is left pointing at a deleted sub-bar.
    if (XBarMain == this)
        publishBars(nullptr);
    delete m_mkEdits;
    delete m_disc;
    delete m_chapEdits;
    delete m_ctrl;
    delete m_feature;
    delete m_file;
    delete m_side;
}

// Each of these four setters stores the colour and repaints with it in one expression, so the
// stored value and the screen stay the same.
void TXBar::SetPanelColor(TColor color) { View().PaintBarPanels(PanelBar = color); }
void TXBar::SetPanelDownColor(TColor color) { View().PaintFramePanels(PanelDown = color); }
void TXBar::SetSpeedButtonColor(TColor color) { View().PaintHolderPanels(PanelSpB = color); }
void TXBar::SetSpeedButtonFontColor(TColor color) { View().PaintCaptions(SpBFont = color); }

// Colours set through a setter are repainted at once; the focused, active and hover colours are
// only stored and show at the next focus or mouse event.
void TXBar::ResetColors()
{
    SetPanelColor(XBarDefault::PanelBar);
    SetPanelDownColor(XBarDefault::PanelDown);
    PanelDownFocused = XBarDefault::PanelDownFocused;
    SetSpeedButtonColor(XBarDefault::PanelSpB);
    PanelSpBActive = XBarDefault::PanelSpBActive;
    PanelSpBMouseEnter = XBarDefault::PanelSpBMouseEnter;
    SetSpeedButtonFontColor(XBarDefault::SpBFont);
    SpBFontActive = XBarDefault::SpBFontActive;
    SpBFontMouseEnter = XBarDefault::SpBFontMouseEnter;
    // Must follow both SetSpeedButtonColor, which paints the holders in the normal colour, and the
    // assignment of PanelSpBActive, which it paints with.
    ApplyActiveButtonColor();
}

// The casts give the list a single element type, without which the loop could not deduce it from
// three different pointer types.
void TXBar::ApplyActiveButtonColor()
{
    // The side bar's chosen button is left alone, and so is every caption.
    for (TSelectorBar *bar : {static_cast<TSelectorBar *>(m_chapEdits), static_cast<TSelectorBar *>(m_disc),
                              static_cast<TSelectorBar *>(m_mkEdits)})
        if (!bar->ActiveButton.isEmpty())
            View().PaintHolder(bar->ActiveButton, PanelSpBActive);
}

void TXBar::PanelMouseEnter(const QString &panel)
{
    struct Row
    {
        const char *a;
        const char *b;
        // The second alternative panel, null where there is none; only the control bar, with its
        // two sub bars, has one.
        const char *c;
        const QString *focus;
    };
    static const Row rows[] = {
        {"Pan_mV_Filebar_down", "Pan_mV_Filebar", nullptr, &kFocusFile},
        {"Pan_mV_Featurebar_down", "Pan_mV_Featurebar", nullptr, &kFocusFeature},
        {"Pan_mV_Controllbar_down", "Pan_mV_Controllbar_XML", "Pan_mV_Controllbar_AVCHD_OGG", &kFocusCtrl},
        {"Pan_mV_ChapEditsbar_down", "Pan_mV_ChapEditsbar", nullptr, &kFocusChapEdits},
        {"Pan_mrv_Sidebar_down", "Pan_mrv_Sidebar", nullptr, &kFocusSide},
        {"Pan_MToolBar_down", "Pan_MToolBar", nullptr, &kFocusTools},
        {"Pan_MT_Filebar_down", "Pan_MT_Filebar", nullptr, &kFocusToolsFile},
        {"Pan_MT_Ctrlbar_down", "Pan_MT_Ctrlbar_Tags", nullptr, &kFocusToolsCtrl},
        {"Pan_D2mkvBar_down", "Pan_D2mkvBar", nullptr, &kFocusDisc},
    };
    for (const Row &r : rows) {
        // The null check has to come before the third name is compared. A panel that is not listed
        // leaves the focus alone.
        if (panel == QLatin1String(r.a) || panel == QLatin1String(r.b) || (r.c && panel == QLatin1String(r.c))) {
            focusBar(*this, *r.focus);
            return;
        }
    }
}

void TXBar::SpBMouseEnter(const QString &button)
{
    focusBar(*this, FocusButtonOf(button));
    View().PaintHolder(button, PanelSpBMouseEnter);
}

void TXBar::SpBMouseLeave(const QString &button)
{
    View().PaintHolder(button, PanelSpB);
    // Clears the status text without asking for KeepStatusText, which only the file bar's own
    // leave handler does.
    resetStatus();
}

void TXBar::BtnFocusEnter(const QString &focusButton) { View().PaintFrame(focusButton, PanelDownFocused); }

void TXBar::BtnFocusExit(const QString &focusButton)
{
    View().PaintFrame(focusButton, PanelDown);
    // focusBar records the new bar after TakeFocus has returned, so an exit of the old bar during
    // that call cannot wipe the new entry.
    FocusedBar = xbNone;
}

// Goes by the prefix of the button name, up to and including the underscore. Buttons of the menu
// and multi-MKV tools and of the disc pages have no focus button here and give an empty string,
// which focusBar ignores.
QString TXBar::FocusButtonOf(const QString &button)
{
    if (button.startsWith(QLatin1String("SpB_Sidebar_")))
        return kFocusSide;
    if (button.startsWith(QLatin1String("SpB_mV_ChapEditsBa_")))
        return kFocusChapEdits;
    if (button.startsWith(QLatin1String("SpB_mV_FiBa_")))
        return kFocusFile;
    if (button.startsWith(QLatin1String("SpB_mV_FeatBa_")))
        return kFocusFeature;
    if (button.startsWith(QLatin1String("SpB_mV_CtrlBa_")))
        return kFocusCtrl;
    if (button.startsWith(QLatin1String("SpB_MToolBar_")))
        return kFocusTools;
    if (button.startsWith(QLatin1String("SpB_MT_FiBa_")))
        return kFocusToolsFile;
    if (button.startsWith(QLatin1String("SpB_MT_Ctrlbar_Tags_")))
        return kFocusToolsCtrl;
    if (button.startsWith(QLatin1String("SpB_D2mkvBar_")))
        return kFocusDisc;
    return {};
}

void TXBar::UpdateSaveGlyphs() { m_file->UpdateSaveGlyphs(); }
void TXBar::UpdateNewGlyph() { m_ctrl->UpdateNewGlyph(); }

// Stores the new visibility and passes the same value to the view, so the flag can be read later
// without asking the view.
void TXBar::ShowSidebar(bool visible) { View().SetBarVisible(xbSidebar, SidebarShown = visible); }
void TXBar::ShowFilebar(bool visible) { View().SetBarVisible(xbFilebar, FilebarShown = visible); }
void TXBar::ShowFeaturebar(bool visible) { View().SetBarVisible(xbFeaturebar, FeaturebarShown = visible); }

void TXBar::ShowControllbar(bool visible)
{
    View().SetBarVisible(xbCtrlBar, ControllbarShown = visible);
    // The control bar has a different sub bar for each kind of editor, so showing it also has to
    // pick the one for ActiveEditor.
    if (visible)
        View().ShowEditorSubBar(ActiveEditor);
}
