#pragma once
// The coloured button bars of the main window as controllers: the nine bar colours and the bar
// that holds the keyboard focus (TXBar), the selector bars that choose the area, the chapter
// editor, the disc page and the Matroska tool, the file, feature and control bars. Buttons are
// known by their component names; the bars decide and dispatch here, and reach the widgets only
// through IBarsView, which the window implements (ui/BarsUi.h).
#include "BarsInterface.h"
#include "Colors.h"
#include "MorvaneBase.h"
#include "base/SharedEnums.h"

#include <QString>
#include <QStringList>

#include <functional>

enum TXBars { xbNone, xbSidebar, xbChapEdits, xbFilebar, xbFeaturebar, xbCtrlBar, xbCtrlbarXML, xbCtrlbarAVCH_OGG };

enum TSpBType {
    sbSibaNone,
    sbSibaChapEdit,
    sbSibaDatabase,
    sbSibaDisk2mkv,
    sbSibaMkTools,
    sbMVsNone,
    sbMVsMatroska,
    sbMVsOGG,
    sbMVsAVCHD,
    sbMVsConverter,
    sbD2mkvNone,
    sbBD2mkv,
    sbDVD2mkv,
    sbMTNone,
    sbMTTags,
    sbMTMenu,
    sbMTMultiMKV
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

struct TBarShiftState
{
    bool Shift = false;
    bool Alt = false;
    bool Ctrl = false;
    // Alt with neither Shift nor Ctrl.
    bool AltOnly() const { return Alt && !Shift && !Ctrl; }
};

// Default bar colours ($00BBGGRR).
namespace XBarDefault {
constexpr TColor PanelBar = 0x000000;
constexpr TColor PanelDown = 0x0045FF;
constexpr TColor PanelDownFocused = 0x00FFFF;
constexpr TColor PanelSpB = 0x000000;
constexpr TColor PanelSpBActive = 0xFACE87;
constexpr TColor PanelSpBMouseEnter = 0xFFFFFF;
constexpr TColor SpBFont = 0xFFFFFF;
constexpr TColor SpBFontActive = 0x000000;
constexpr TColor SpBFontMouseEnter = 0x0045FF;
} // namespace XBarDefault

// The widget side of the bars. Every call is by component name; a name the window does not know
// is ignored there.
class IBarsView
{
public:
    virtual ~IBarsView() = default;
    // The colour groups of the colour setters: bar panels, frame panels, holder panels, captions.
    virtual void PaintBarPanels(TColor) {}
    virtual void PaintFramePanels(TColor) {}
    virtual void PaintHolderPanels(TColor) {}
    virtual void PaintCaptions(TColor) {}
    // One button's holder panel or caption; one frame panel.
    virtual void PaintHolder(const QString &button, TColor) {}
    virtual void PaintCaption(const QString &button, TColor) {}
    virtual void PaintFrame(const QString &frame, TColor) {}
    // A bar's focus button takes the focus when it can; true when it did.
    virtual bool TakeFocus(const QString &focusButton) { return false; }
    // Area page of the side bar: 0 chapter editors, 1 database, 2 disc to MKV, 3 Matroska tools.
    virtual void ShowAreaPage(int area) {}
    // The shell's share of activating a chapter editor: control-bar row, page controls, settings
    // page, feature-bar states.
    virtual void ShowEditorSubBar(TMorvanes editor) {}
    virtual void ShowEditorTabs(TMorvanes editor) {}
    // Image of the file bar's save buttons and of the OGG/AVCHD new button (-1 none).
    virtual void SetSaveGlyphs(int imageIndex) {}
    virtual void SetNewGlyph(int imageIndex) {}
    // Visibility of the side bar, the two file bars, the feature bar and the control bars.
    virtual void SetBarVisible(TXBars bar, bool visible) {}
    // Shows a chapter tool's page beside the editor with its caption and its states.
    virtual void ShowToolPage(TFeatureTool tool, TMorvanes editor, const QString &caption) {}
    // The current tab of a chapter editor and its chapter count (preconditions of the tools).
    virtual bool HasCurrentTab(TMorvanes editor) { return false; }
    virtual int CurrentTabChapters(TMorvanes editor) { return 0; }
};

// What a bar button shows in the status line on hover: nothing, or a text and whether it shows
// even while the help switch is off.
struct TBarHelp
{
    bool Any = false;
    QString Text;
    bool Force = false;
};
// Help of a file, feature or control bar button (and of the tools and disc bars) with `editor`
// active.
TBarHelp BarButtonHelp(const QString &button, TMorvanes editor);

// Wheel stepping of a selector bar with `count` buttons from `current` (-1 none): the index to
// choose, or -1 to do nothing. A negative delta steps forward.
int SelectorWheelStep(int current, int count, int wheelDelta, bool looping);

class TXBar;

// A selector bar: its buttons in bar order and the chosen one.
class TSelectorBar : public TMorvane
{
public:
    TSelectorBar(TXBar &owner, QStringList buttons, QString focusButton, TSpBType noneKind);
    const QStringList &Buttons() const { return m_buttons; }
    QString ActiveButton;
    TSpBType ButtonKind(const QString &button) const;
    // Chooses a button: nothing for none or the chosen one; otherwise moves the highlight and
    // runs the bar's action. True when it acted.
    bool Choose(const QString &button);
    // Moves the highlight only.
    void SetActiveButton(const QString &button);
    // One wheel step along the bar.
    void Step(int wheelDelta);
    void ButtonMouseEnter(const QString &button);
    void ButtonMouseLeave(const QString &button);

protected:
    virtual void action(const QString &button) = 0;
    virtual int helpFor(const QString &) const { return 0; }
    virtual bool resetOnLeave() const { return true; }
    // The window's share of showing the bar's editor or tool, then the bar's focus.
    void showEditor(TMorvanes editor);
    TXBar &m_owner;
    QStringList m_buttons;
    QString m_focus;
    TSpBType m_noneKind;
};

class TSideBar : public TSelectorBar
{
public:
    explicit TSideBar(TXBar &owner);
    void SelectPage(const QString &button) { Choose(button); }
    void ButtonMouseWheel(const QString &button, int wheelDelta);

protected:
    void action(const QString &button) override;
    bool resetOnLeave() const override { return false; }
};

class TChapEditsBar : public TSelectorBar
{
public:
    explicit TChapEditsBar(TXBar &owner);
    void SelectEditor(const QString &button) { Choose(button); }
    static TMorvanes EditorOf(TSpBType kind);

protected:
    void action(const QString &button) override;
    bool resetOnLeave() const override { return false; }
};

class TMkEditsBar : public TSelectorBar
{
public:
    explicit TMkEditsBar(TXBar &owner);
    void SelectTool(const QString &button) { Choose(button); }
    static TMorvanes EditorOf(TSpBType kind);

protected:
    void action(const QString &button) override;
    int helpFor(const QString &button) const override;
};

class TDisc2mkvBar : public TSelectorBar
{
public:
    explicit TDisc2mkvBar(TXBar &owner);
    void SelectTool(const QString &button) { Choose(button); }

protected:
    void action(const QString &button) override;
};

class TFilebar : public TMorvane
{
public:
    explicit TFilebar(TXBar &owner) : m_owner(owner) {}
    void SaveAs(bool rightButton);
    void Save(TMouseButton button);
    // Open buttons act on release; a right-button release appends to the current tab.
    void OpenFiles(TMouseButton button);
    void OpenDiscFolder(TMouseButton button);
    void UpdateSaveGlyphs();
    void ButtonMouseEnter(const QString &button);
    void ButtonMouseLeave(const QString &button);

private:
    TXBar &m_owner;
};

class TFeaturebar : public TMorvane
{
public:
    explicit TFeaturebar(TXBar &owner) : m_owner(owner) {}
    void OpenMultiChaps(bool leftButton = true);
    void OpenChapNaming(bool leftButton = true);
    void OpenTimeEdit(bool leftButton = true);
    void OpenSplitChaps(bool leftButton = true);
    void OpenSourceFPS(bool leftButton);
    void OpenDiscFiles(bool leftButton);
    void OpenSettings();
    void ButtonMouseEnter(const QString &button);

private:
    void openTool(TFeatureTool tool);
    TXBar &m_owner;
};

class TCtrlbar : public TMorvane
{
public:
    explicit TCtrlbar(TXBar &owner) : m_owner(owner) {}
    // Chapter editors: click (and wheel over the buttons that have a wheel binding).
    void ButtonClick(const QString &button);
    void ButtonMouseUp(const QString &button, TMouseButton mouse, TBarShiftState shift);
    void ButtonMouseEnter(const QString &button);
    // The buttons whose wheel runs their click.
    static bool HasWheelBinding(const QString &button);
    void UpdateNewGlyph();
    // Matroska tools.
    void ToolsButtonClick(const QString &button);
    void ToolsButtonMouseUp(const QString &button, TMouseButton mouse, TBarShiftState shift);
    void ToolsButtonMouseWheel(const QString &button, int wheelDelta);
    void ToolsButtonMouseEnter(const QString &button);
    // Disc pages.
    void DiscButtonClick(const QString &button);
    void DiscButtonMouseUp(const QString &button, TMouseButton mouse);
    void DiscButtonMouseEnter(const QString &button);

private:
    void hover(const QString &button);
    TXBar &m_owner;
};

class TXBar : public IXBar
{
public:
    explicit TXBar(IBarsView *view = nullptr);
    ~TXBar() override;

    // The defaults until the settings give the colours: a load that stopped before their
    // section (a colour that is no colour) leaves them so, not black.
    TColor PanelBar = XBarDefault::PanelBar;
    TColor PanelDown = XBarDefault::PanelDown;
    TColor PanelDownFocused = XBarDefault::PanelDownFocused;
    TColor PanelSpB = XBarDefault::PanelSpB;
    TColor PanelSpBActive = XBarDefault::PanelSpBActive;
    TColor PanelSpBMouseEnter = XBarDefault::PanelSpBMouseEnter;
    TColor SpBFont = XBarDefault::SpBFont;
    TColor SpBFontActive = XBarDefault::SpBFontActive;
    TColor SpBFontMouseEnter = XBarDefault::SpBFontMouseEnter;
    TXBars FocusedBar = xbNone;

    // IXBar
    void UpdateSaveGlyphs() override;
    void UpdateNewGlyph() override;
    void ShowEditorTabs() override { View().ShowEditorTabs(ActiveEditor); }
    void ShowEditorSubBar() override { View().ShowEditorSubBar(ActiveEditor); }
    void ShowSidebar(bool visible) override;
    void ShowFilebar(bool visible) override;
    void ShowFeaturebar(bool visible) override;
    void ShowControllbar(bool visible) override;
    // The stored visibility of the four bars.
    bool SidebarShown = true;
    bool FilebarShown = true;
    bool FeaturebarShown = true;
    bool ControllbarShown = true;

    void SetPanelColor(TColor color);
    void SetPanelDownColor(TColor color);
    void SetSpeedButtonColor(TColor color);
    void SetSpeedButtonFontColor(TColor color);
    void ResetColors() override;
    void ApplyActiveButtonColor();
    // A panel of a bar under the mouse: that bar's focus button takes the focus.
    void PanelMouseEnter(const QString &panel);
    // Focuses the button's bar and paints its holder in the hover colour.
    void SpBMouseEnter(const QString &button);
    // Leave of a button without a bar-specific leave: normal holder colour, status reset.
    void SpBMouseLeave(const QString &button);
    void BtnFocusEnter(const QString &focusButton);
    void BtnFocusExit(const QString &focusButton);

    IBarsView &View() { return m_view ? *m_view : m_none; }
    void SetView(IBarsView *view) { m_view = view; }

    TSideBar *Side() const { return m_side; }
    TChapEditsBar *ChapEdits() const { return m_chapEdits; }
    TMkEditsBar *MkEdits() const { return m_mkEdits; }
    TDisc2mkvBar *Disc2mkv() const { return m_disc; }
    TFilebar *File() const { return m_file; }
    TFeaturebar *Feature() const { return m_feature; }
    TCtrlbar *Ctrl() const { return m_ctrl; }

    // The bar that contains a button (its focus button's name), empty for none.
    static QString FocusButtonOf(const QString &button);

private:
    IBarsView *m_view;
    IBarsView m_none;
    TSideBar *m_side;
    TFilebar *m_file;
    TFeaturebar *m_feature;
    TCtrlbar *m_ctrl;
    TChapEditsBar *m_chapEdits;
    TDisc2mkvBar *m_disc;
    TMkEditsBar *m_mkEdits;
};

// The one bar object and its sub-bars, while it exists.
extern TXBar *XBarMain;
extern TSideBar *SideBar;
extern TFilebar *FileBar;
extern TFeaturebar *FeatureBar;
extern TCtrlbar *CtrlBar;
extern TChapEditsBar *ChapEditsBar;
extern TDisc2mkvBar *Disc2mkvBar;
extern TMkEditsBar *MkEditsBar;

// Switches the active editor: nothing when it already is; for the chapter editors the control
// bar shows the editor's row; then the editor menus follow (EditorMenusHook, set by whoever
// builds them).
void SetActiveEditor(TMorvanes editor);
extern std::function<void()> EditorMenusHook;

// The load system's open entries of the file bar (set by the load system; none: nothing).
struct TFileOpenHooks
{
    std::function<void(bool append)> OpenFiles;
    std::function<void(bool append)> OpenDiscFolder;
    std::function<void(bool append)> ShowFrameFiles;
    std::function<void(bool append)> ShowDiscFiles;
};
TFileOpenHooks &FileOpenHooks();
