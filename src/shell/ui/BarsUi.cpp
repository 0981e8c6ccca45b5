/*
 * Joins the main window's bar buttons to the logic of the bars in TXBar. AddBarBindings says which
 * component's event runs which named handler, and TBarsView::installHandlers gives those handlers
 * their bodies, so a handler name has to be spelled alike in both. A handler passes the sender's
 * name to a dispatcher, which picks the bar by the name's prefix. The rest of the view finds
 * components by name to paint panels, fit captions and switch pages. MakeBars builds the pair, and
 * handlers stay idle until Attach has run.
 */
#include "BarsUi.h"

#include <QTreeView>

#include "Controls.h"
#include "ControlServicesUi.h"
#include "MainWindow.h"
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/EventHandlers.h"
#include "shell/StatusBar.h"
#include "EventHooks.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QWheelEvent>

namespace {
// PaintBarPanels colours these and the XBar_PanelMouseEnter rule answers the same names, so a
// panel entered here gets both.
const char *const kBarPanels[] = {
    "Pan_mrv_Sidebar", "Pan_mV_Filebar", "Pan_mV_Featurebar", "Pan_mV_Controllbar_AVCHD_OGG",
    "Pan_mV_Controllbar_XML", "Pan_mV_ChapEditsbar", "Pan_ChapSet_Matroska_ChapterNames",
    "Pan_ChapSet_Matroska_ChapterTrackUIDs", "Pan_ChapSet_Matroska_ChapterProcess", "Pan_MToolBar",
    "Pan_MT_Filebar", "Pan_MT_Ctrlbar_Tags", "Pan_D2mkvBar", "Pan_D2m_DVD_CtrlBar", "Pan_D2m_BD_CtrlBar",
    "Pan_MT_Menu_CtrlBar", "Pan_MT_MultiMKV_CtrlBar"};
// Painted apart from the bars above so that the two groups can differ in colour. SetBarVisible
// shows and hides a bar through its panel from this group.
const char *const kFramePanels[] = {"Pan_mrv_Sidebar_down", "Pan_mV_Filebar_down", "Pan_mV_Featurebar_down",
                                    "Pan_mV_Controllbar_down", "Pan_mV_ChapEditsbar_down", "Pan_MToolBar_down",
                                    "Pan_MT_Filebar_down", "Pan_MT_Ctrlbar_down", "Pan_D2mkvBar_down"};
// Buttons with a caption.
const char *const kCaptioned[] = {
    "SpB_Sidebar_chapters", "SpB_Sidebar_database", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska",
    "SpB_mV_FiBa_Open_Files", "SpB_mV_FiBa_Open_DiskFolder", "SpB_mV_FiBa_Files_save_as", "SpB_mV_FiBa_Files_save",
    "SpB_MT_FiBa_OpenFiles", "SpB_MT_FiBa_OpenFolder", "SpB_MT_FiBa_FileSaveAs", "SpB_MT_FiBa_FileSave",
    "SpB_mV_ChapEditsBa_Matroska", "SpB_mV_ChapEditsBa_OGG", "SpB_mV_ChapEditsBa_AVCHD",
    "SpB_mV_ChapEditsBa_Converter", "SpB_D2mkvBar_Bluray", "SpB_D2mkvBar_DVD", "SpB_MToolBar_Tags",
    "SpB_MToolBar_Menu", "SpB_MToolBar_MultiMKV"};

// A caption that does not fit beside (or under) its icon goes on two lines, broken at the
// blank or after the hyphen that gives the shortest longest line; one that fits stays on one
// line. The text beside an icon needs the icon, a gap and the frame, under it only the frame.
void fitCaption(TSpeedButton *b)
{
    // The one-line form is kept in a property because the shown text may already be broken, and
    // each fit has to start from the whole caption.
    QString one = b->property("oneLineCaption").toString();
    QString shown = b->text();
    // Both texts are compared without blanks and line breaks, since a break replaces a blank or
    // follows a hyphen. If they still differ, the caption was set anew elsewhere and the one-line
    // form is rebuilt from it: "Chapter-\nEditors" becomes "Chapter-Editors".
    auto joined = [](QString t) { return t.remove(QLatin1Char('\n')).remove(QLatin1Char(' ')); };
    if (one.isEmpty() || joined(one) != joined(shown))
        one = QString(shown).replace(QStringLiteral("-\n"), QStringLiteral("-")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    b->setProperty("oneLineCaption", one);
    const QFontMetrics fm(b->font());
    const bool under = b->toolButtonStyle() == Qt::ToolButtonTextUnderIcon;
    // With a 24 pixel icon the text beside it needs 34 pixels on top of its own width.
    const int pad = under ? 8 : b->iconSize().width() + 10;
    // The break that gives the shortest longest line.
    QString two;
    // Starting from the full width means that only a break that narrows the caption is taken.
    // Without one, two stays empty and twoWidth remains the one-line width, which is then the
    // minimum set below.
    int twoWidth = fm.horizontalAdvance(one);
    for (int i = 0; i < one.size(); ++i) {
        const bool blank = one.at(i) == QLatin1Char(' ');
        // A hyphen at the very start or end is no break: it would leave a line with the hyphen
        // alone or an empty one.
        if (!blank && !(one.at(i) == QLatin1Char('-') && i + 1 < one.size() && i > 0))
            continue;
        const QString first = blank ? one.left(i) : one.left(i + 1);
        const QString second = one.mid(i + 1);
        const int w = qMax(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (w < twoWidth) {
            twoWidth = w;
            two = first + QLatin1Char('\n') + second;
        }
    }
    // A button never gets less than its caption on two lines: when the bar is short of room, the
    // layout would otherwise shrink the buttons by their one-line size hints and clip the longer
    // captions. A bar of captions beside icons also shares the rest by the same measure.
    if (auto *holder = b->parentWidget()) {
        // The minimum goes to the holder, the button's parent, because that is what the bar's
        // layout places. With texts of 60 and 90 pixels beside 24 pixel icons, two holders get
        // minimums and stretch factors of 94 and 124.
        holder->setMinimumWidth(twoWidth + pad);
        if (auto *box = holder->parentWidget() ? qobject_cast<QBoxLayout *>(holder->parentWidget()->layout()) : nullptr; box && !under)
            box->setStretchFactor(holder, twoWidth + pad);
    }
    if (fm.horizontalAdvance(one) + pad <= b->width() || two.isEmpty())
        b->setText(one);
    else
        b->setText(two);
}

bool startsWith(const QString &s, const char *prefix) { return s.startsWith(QLatin1String(prefix)); }

// Buttons that act on release (with the released mouse button) instead of on click.
bool actsOnRelease(const QString &n)
{
    // For the control bars this list splits the rules in AddBarBindings: a name in it is bound to
    // the mouse-up handler, another one to the click handler, so a press and release does not act
    // twice.
    static const QStringList names = {
        "SpB_mV_FiBa_Open_Files", "SpB_mV_FiBa_Open_DiskFolder", "SpB_mV_FiBa_Files_save_as",
        "SpB_mV_FiBa_Files_save", "SpB_MT_FiBa_OpenFiles", "SpB_MT_FiBa_OpenFolder", "SpB_MT_FiBa_FileSaveAs",
        "SpB_MT_FiBa_FileSave", "SpB_mV_FeatBa_SourceFPS", "SpB_mV_FeatBa_DiskOption", "SpB_mV_CtrlBa_XML_Copy",
        "SpB_MT_Ctrlbar_Tags_Add", "SpB_MT_Ctrlbar_Tags_Tag", "SpB_MT_Ctrlbar_Tags_SimpleTag",
        "SpB_MT_Ctrlbar_Tags_SubSimpleTag", "SpB_MT_Ctrlbar_Tags_UpDown", "SpB_MT_Ctrlbar_Tags_Copy",
        "SpB_MT_MenuMainMkFile", "SpB_MT_MultiMKV_Undo", "SpB_D2m_BD_TitleProfiles", "SpB_D2m_BD_AddSub",
        "SpB_D2m_DVD_TitleProfiles", "SpB_D2m_DVD_AddSub"};
    return names.contains(n);
}

// The editor in which a button is shown, for its tooltip while another editor is active.
TMorvanes homeEditor(const QString &n)
{
    if (startsWith(n, "SpB_MT_Ctrlbar_Tags_") || startsWith(n, "SpB_MT_FiBa_"))
        return mvMTTags;
    if (startsWith(n, "SpB_MT_Menu"))
        return mvMTMenu;
    if (startsWith(n, "SpB_MT_MultiMKV"))
        return mvMTMultiMKV;
    if (startsWith(n, "SpB_D2m_BD_"))
        return mvBD2mkv;
    if (startsWith(n, "SpB_D2m_DVD_"))
        return mvDVD2mkv;
    // ShowEditorSubBar shows the bar of these buttons for OGG and AVCHD alike; OGG stands for the
    // pair.
    if (startsWith(n, "SpB_mV_CtrlBa_AVCHD_OGG_"))
        return mvOGG;
    return mvMatroska;
}

// The tools' control-bar buttons: the tags bar's, and the SpB_MT_Menu / SpB_MT_MultiMKV buttons of
// the bars' help table. The pages' own buttons of the same prefixes (source, linking, editions)
// are connected by their pages: one way per control.
bool isToolsCtrl(const QString &n)
{
    if (startsWith(n, "SpB_MT_Ctrlbar_Tags_"))
        return true;
    // The prefix alone is not enough: a button without an entry in the help table gets no handler
    // from the bars.
    if (startsWith(n, "SpB_MT_Menu"))
        return BarButtonHelp(n, mvMTMenu).Any;
    return startsWith(n, "SpB_MT_MultiMKV") && BarButtonHelp(n, mvMTMultiMKV).Any;
}

// The disc pages' control-bar buttons: the SpB_D2m_ buttons of the disc bars' help table (the
// pages' other buttons are connected by the pages).
bool isDiscCtrl(const QString &n)
{
    if (!startsWith(n, "SpB_D2m_"))
        return false;
    return BarButtonHelp(n, startsWith(n, "SpB_D2m_BD_") ? mvBD2mkv : mvDVD2mkv).Any;
}
} // namespace

// The view is made a child of the window, so Qt deletes it with the window it refers to.
TBarsView::TBarsView(TFrm_mrv &window) : QObject(&window), m_window(window) {}

// Null for a name that is not registered and also for a component of another type, so callers test
// the result before they use it.
template <class T> T *TBarsView::find(const QString &name) const
{
    // Bars of windows not built yet (the side window) are skipped.
    return qobject_cast<T *>(m_window.Components().TryFind(name));
}

// Has to run once, after the TXBar exists: a second run would enter the button names in m_buttons
// twice. The tooltips come last because they go through the list that hookButton has filled.
void TBarsView::Attach(TXBar &bars)
{
    m_bars = &bars;
    const TComponentRegistry &r = m_window.Components();
    for (const QString &name : r.Names()) {
        QObject *o = r.TryFind(name);
        if (auto *b = qobject_cast<TSpeedButton *>(o)) {
            if (IsBarButton(name))
                hookButton(b);
        } else if (auto *pc = qobject_cast<TPageControl *>(o)) {
            // A tab row without a single caption is switched by its bars, not by tabs.
            bool anyCaption = false;
            // One caption is enough to keep the row. The count is tested as well, since a control
            // without pages would otherwise pass for one whose captions are all empty.
            for (int i = 0; i < pc->count(); ++i)
                anyCaption = anyCaption || !pc->tabText(i).isEmpty();
            if (pc->count() > 0 && !anyCaption)
                pc->SetTabsVisible(false);
        }
    }
    installHandlers();
    RefreshToolTips();
}

// Enters the button in m_buttons, the list that tooltips, holder painting and refitting run over;
// a button not hooked here is left out of all three.
void TBarsView::hookButton(TSpeedButton *button)
{
    const QString name = button->objectName();
    m_buttons.append(name);
    // Only the caption fitting; the buttons' events reach the bars through the handlers.
    if (startsWith(name, "SpB_mV_FiBa_") || startsWith(name, "SpB_MT_FiBa_") || startsWith(name, "SpB_Sidebar_"))
        OnEvent(button, QEvent::Resize, this, [this, button](QEvent *) { fitCaption(button); });
    // File-bar icons at 24 pixels leave their captions the room of one line more.
    if (startsWith(name, "SpB_mV_FiBa_") || startsWith(name, "SpB_MT_FiBa_"))
        button->setIconSize(QSize(24, 24));
}

// Many handler names share one body, because the sender's name and not the handler's decides what
// happens.
void TBarsView::installHandlers()
{
    // The handlers sit in a table outside the view, so each holds a guarded pointer and does
    // nothing once the view is gone.
    QPointer<TBarsView> self(this);
    auto on = [self](const char *handler, std::function<void(TBarsView &, TEventArgs &)> f) {
        EventHandlers().Set(QString::fromLatin1(handler), [self, f](TEventArgs &a) {
            if (self && self->m_bars)
                f(*self, a);
        });
    };
    // An event without a sender gives an empty name, which matches no prefix in the dispatchers.
    auto name = [](const TEventArgs &a) { return a.Sender ? a.Sender->objectName() : QString(); };
    auto click = [name](TBarsView &v, TEventArgs &a) { v.buttonClick(name(a)); };
    for (const char *h : {"Siba_SpBClick", "MVsba_SpBClick", "SpB_MToolBarClick", "SpB_D2mkvBarClick",
                          "Ctrlba_SpBClick", "SpB_MT_Ctrlbar_TagsClick", "SpB_D2m_Ctrlbar_Click"})
        on(h, click);
    auto enter = [name](TBarsView &v, TEventArgs &a) { v.buttonEnter(name(a)); };
    for (const char *h : {"Siba_SpBMouseEnter", "MVsba_SpBMouseEnter", "SpB_MToolBarMouseEnter", "SpB_D2mkvBarMouseEnter",
                          "Fiba_SpBMouseEnter", "FeatBa_SpBMouseEnter", "Ctrlbar_SpBMouseEnter",
                          "SpB_MT_Ctrlbar_TagsMouseEnter", "SpB_D2m_Ctrlbar_MouseEnter"})
        on(h, enter);
    auto leave = [name](TBarsView &v, TEventArgs &a) { v.buttonLeave(name(a)); };
    for (const char *h : {"Siba_SpBMouseLeave", "MVsba_SpBMouseLeave", "SpB_MToolBarMouseLeave",
                          "SpB_D2mkvBarMouseLeave", "Fiba_SpBMouseLeave", "XBar_SpBMouseLeave"})
        on(h, leave);
    // A release passes on the mouse button and the shift state, which the click handlers do not;
    // buttonRelease gives left and right different meanings.
    auto release = [name](TBarsView &v, TEventArgs &a) { v.buttonRelease(name(a), a.Button, a.Shift); };
    for (const char *h : {"FiBa_SpB_OpenFilesMouseUp", "SpB_mV_FiBa_Open_DiskFolderMouseUp", "FiBa_Files_save_asMouseUp",
                          "FiBa_Files_saveMouseUp", "SpB_mV_FeatBa_SourceFPSMouseUp", "SpB_mV_FeatBa_DiskOptionMouseUp",
                          "Ctrlbar_SpBMouseUp", "SpB_MT_Ctrlbar_TagsMouseUp", "SpB_D2m_Ctrlbar_MouseUp"})
        on(h, release);
    auto wheel = [name](TBarsView &v, TEventArgs &a) { v.buttonWheel(name(a), a.WheelDelta); };
    for (const char *h : {"Siba_SpBMouseWheel", "Ctrlba_SpBMouseWheel", "Ctrlba_MT_SpBMouseWheel"})
        on(h, wheel);
    // The feature bar's tools also come from actions and tree popups: no button name needed.
    on("FeatBa_SpBMultiChapsClick", [](TBarsView &v, TEventArgs &) {
        FeatureBar->OpenMultiChaps();
        v.RefreshToolTips();
    });
    on("FeatBa_SpBChapNamingClick", [](TBarsView &v, TEventArgs &) {
        FeatureBar->OpenChapNaming();
        v.RefreshToolTips();
    });
    on("FeatBa_SpBChapTimeEditClick", [](TBarsView &v, TEventArgs &) {
        FeatureBar->OpenTimeEdit();
        v.RefreshToolTips();
    });
    on("SpB_FeatBa_ChapSplitClick", [](TBarsView &v, TEventArgs &) {
        FeatureBar->OpenSplitChaps();
        v.RefreshToolTips();
    });
    on("FeatBa_SpBSettingsClick", [](TBarsView &, TEventArgs &) { FeatureBar->OpenSettings(); });
    on("FeatBa_SpBVideoPlayClick", [](TBarsView &, TEventArgs &) {
        if (IMatroska *m = Features().Matroska)
            m->PlayVideo();
    });
    on("XBar_PanelMouseEnter", [name](TBarsView &v, TEventArgs &a) { v.m_bars->PanelMouseEnter(name(a)); });
    on("XBar_BtnFocusEnter", [name](TBarsView &v, TEventArgs &a) { v.m_bars->BtnFocusEnter(name(a)); });
    on("XBar_BtnFocusExit", [name](TBarsView &v, TEventArgs &a) { v.m_bars->BtnFocusExit(name(a)); });
}

// Decides two things: which buttons Attach hooks, and which may use the common mouse-leave
// handler. A button whose name yields no focus button can still qualify through the help tables.
bool IsBarButton(const QString &name)
{
    return !TXBar::FocusButtonOf(name).isEmpty() || isToolsCtrl(name) || isDiscCtrl(name);
}

// Joins components to handlers by name without needing a TBarsView. Small fixed groups are listed;
// larger ones, or those that depend on the help tables, are rules that test a name.
void AddBarBindings(TBindingTable &t)
{
    using E = TEventKind;
    auto add = [&t](const char *handler, std::initializer_list<const char *> buttons, E event) {
        for (const char *b : buttons)
            t.Add(QString::fromLatin1(handler), QString::fromLatin1(b), event);
    };
    const auto side = {"SpB_Sidebar_chapters", "SpB_Sidebar_database", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska"};
    add("Siba_SpBClick", side, E::Click);
    add("Siba_SpBMouseEnter", side, E::MouseEnter);
    add("Siba_SpBMouseLeave", side, E::MouseLeave);
    add("Siba_SpBMouseWheel", {"SpB_Sidebar_chapters", "SpB_Sidebar_Disk2mkv", "SpB_Sidebar_Matroska"}, E::MouseWheel);
    const auto editors = {"SpB_mV_ChapEditsBa_Matroska", "SpB_mV_ChapEditsBa_OGG", "SpB_mV_ChapEditsBa_AVCHD",
                          "SpB_mV_ChapEditsBa_Converter"};
    add("MVsba_SpBClick", editors, E::Click);
    add("MVsba_SpBMouseEnter", editors, E::MouseEnter);
    add("MVsba_SpBMouseLeave", editors, E::MouseLeave);
    const auto tools = {"SpB_MToolBar_Tags", "SpB_MToolBar_Menu", "SpB_MToolBar_MultiMKV"};
    add("SpB_MToolBarClick", tools, E::Click);
    add("SpB_MToolBarMouseEnter", tools, E::MouseEnter);
    add("SpB_MToolBarMouseLeave", tools, E::MouseLeave);
    const auto discs = {"SpB_D2mkvBar_Bluray", "SpB_D2mkvBar_DVD"};
    add("SpB_D2mkvBarClick", discs, E::Click);
    add("SpB_D2mkvBarMouseEnter", discs, E::MouseEnter);
    add("SpB_D2mkvBarMouseLeave", discs, E::MouseLeave);
    // File buttons act on mouse-up because the released button is part of the command: SaveAs, for
    // example, is told whether it was the right one. The SpB_mV_ and SpB_MT_ buttons share each
    // handler, and buttonRelease treats both names alike.
    add("FiBa_SpB_OpenFilesMouseUp", {"SpB_mV_FiBa_Open_Files", "SpB_MT_FiBa_OpenFiles"}, E::MouseUp);
    add("SpB_mV_FiBa_Open_DiskFolderMouseUp", {"SpB_mV_FiBa_Open_DiskFolder", "SpB_MT_FiBa_OpenFolder"}, E::MouseUp);
    add("FiBa_Files_save_asMouseUp", {"SpB_mV_FiBa_Files_save_as", "SpB_MT_FiBa_FileSaveAs"}, E::MouseUp);
    add("FiBa_Files_saveMouseUp", {"SpB_mV_FiBa_Files_save", "SpB_MT_FiBa_FileSave"}, E::MouseUp);
    const auto files = {"SpB_mV_FiBa_Open_Files", "SpB_mV_FiBa_Open_DiskFolder", "SpB_mV_FiBa_Files_save_as",
                        "SpB_mV_FiBa_Files_save", "SpB_MT_FiBa_OpenFiles", "SpB_MT_FiBa_OpenFolder",
                        "SpB_MT_FiBa_FileSaveAs", "SpB_MT_FiBa_FileSave"};
    add("Fiba_SpBMouseEnter", files, E::MouseEnter);
    add("Fiba_SpBMouseLeave", files, E::MouseLeave);
    add("FeatBa_SpBMultiChapsClick", {"SpB_mV_FeatBa_MultiChaps"}, E::Click);
    add("FeatBa_SpBMultiChapsClick", {"Act_Feature_MultiChapters"}, E::Execute);
    add("FeatBa_SpBChapNamingClick", {"SpB_mV_FeatBa_ChapNaming"}, E::Click);
    add("FeatBa_SpBChapNamingClick", {"Act_Feature_ChapterNaming"}, E::Execute);
    add("FeatBa_SpBChapTimeEditClick", {"SpB_mV_FeatBa_ChapTimeEdit"}, E::Click);
    add("FeatBa_SpBChapTimeEditClick", {"Act_Feature_TimeEdit"}, E::Execute);
    // The Mit_ entries reach the handler with other sender names, which it does not read.
    add("SpB_FeatBa_ChapSplitClick", {"SpB_mV_FeatBa_ChapSplit", "Mit_Matroska_VST_SplitChaps", "Mit_OGG_VST_SplitChaps",
                                      "Mit_AVCHD_VST_SplitChaps"}, E::Click);
    add("SpB_FeatBa_ChapSplitClick", {"Act_Feature_SplitChaps"}, E::Execute);
    add("FeatBa_SpBSettingsClick", {"SpB_mV_FeatBa_Settings"}, E::Click);
    add("FeatBa_SpBVideoPlayClick", {"SpB_mV_FeatBa_VideoPlay"}, E::Click);
    // A prefix could also fit a component that is no button, so the rules ask the registry as
    // well. While there is no main window the answer is false, and the rules built on it match
    // nothing.
    auto button = [](const QString &n) {
        return Frm_mrv && qobject_cast<TSpeedButton *>(Frm_mrv->Components().TryFind(n)) != nullptr;
    };
    auto rule = [&t](const char *handler, E event, TBindingTable::TRule r) {
        t.AddRule(QString::fromLatin1(handler), event, std::move(r));
    };
    rule("FeatBa_SpBMouseEnter", E::MouseEnter, [button](const QString &n) { return startsWith(n, "SpB_mV_FeatBa_") && button(n); });
    auto ctrl = [button](const QString &n) { return startsWith(n, "SpB_mV_CtrlBa_") && button(n); };
    // Together with the mouse-up rule below this gives a control button one way to act:
    // SpB_mV_CtrlBa_XML_Copy is in the release list and gets only mouse-up, a button outside the
    // list only click.
    rule("Ctrlba_SpBClick", E::Click, [ctrl](const QString &n) { return ctrl(n) && !actsOnRelease(n); });
    rule("Ctrlba_SpBMouseWheel", E::MouseWheel, [ctrl](const QString &n) { return ctrl(n) && TCtrlbar::HasWheelBinding(n); });
    rule("Ctrlbar_SpBMouseUp", E::MouseUp, [ctrl](const QString &n) { return ctrl(n) && actsOnRelease(n); });
    rule("Ctrlbar_SpBMouseEnter", E::MouseEnter, ctrl);
    auto toolsCtrl = [button](const QString &n) { return isToolsCtrl(n) && button(n); };
    rule("SpB_MT_Ctrlbar_TagsClick", E::Click, [toolsCtrl](const QString &n) { return toolsCtrl(n) && !actsOnRelease(n); });
    rule("SpB_MT_Ctrlbar_TagsMouseUp", E::MouseUp, [toolsCtrl](const QString &n) { return toolsCtrl(n) && actsOnRelease(n); });
    rule("SpB_MT_Ctrlbar_TagsMouseEnter", E::MouseEnter, toolsCtrl);
    // Only the tags bar takes the wheel, although toolsCtrl also holds for menu and MultiMKV
    // buttons; buttonWheel tests the same prefix.
    rule("Ctrlba_MT_SpBMouseWheel", E::MouseWheel,
         [toolsCtrl](const QString &n) { return toolsCtrl(n) && startsWith(n, "SpB_MT_Ctrlbar_Tags_"); });
    auto discCtrl = [button](const QString &n) { return isDiscCtrl(n) && button(n); };
    rule("SpB_D2m_Ctrlbar_Click", E::Click, [discCtrl](const QString &n) { return discCtrl(n) && !actsOnRelease(n); });
    rule("SpB_D2m_Ctrlbar_MouseUp", E::MouseUp, [discCtrl](const QString &n) { return discCtrl(n) && actsOnRelease(n); });
    rule("SpB_D2m_Ctrlbar_MouseEnter", E::MouseEnter, discCtrl);
    // Buttons without a leave of their own bar.
    rule("XBar_SpBMouseLeave", E::MouseLeave, [button](const QString &n) {
        // Each excluded prefix has a mouse-leave list above; without the exclusion, leaving such a
        // button would match two handlers and buttonLeave would answer twice.
        return button(n) && IsBarButton(n) && !startsWith(n, "SpB_Sidebar_") && !startsWith(n, "SpB_mV_ChapEditsBa_")
               && !startsWith(n, "SpB_MToolBar_") && !startsWith(n, "SpB_D2mkvBar_") && !startsWith(n, "SpB_mV_FiBa_")
               && !startsWith(n, "SpB_MT_FiBa_");
    });
    rule("XBar_PanelMouseEnter", E::MouseEnter, [](const QString &n) {
        // Whole names are compared, not the prefix: the holder panels of single buttons also begin
        // with Pan_ and are no bars.
        for (const char *p : kBarPanels)
            if (n == QLatin1String(p))
                return true;
        for (const char *p : kFramePanels)
            if (n == QLatin1String(p))
                return true;
        return false;
    });
    rule("XBar_BtnFocusEnter", E::FocusEnter, [](const QString &n) { return startsWith(n, "Btn_Focus_"); });
    rule("XBar_BtnFocusExit", E::FocusExit, [](const QString &n) { return startsWith(n, "Btn_Focus_"); });
}

// Each tip comes from the first source that has one: the help for the active editor, the help for
// the button's own editor, its caption, its accessible name. As the result depends on
// ActiveEditor, it is run again after clicks and wheel turns.
void TBarsView::RefreshToolTips()
{
    for (const QString &name : m_buttons) {
        auto *b = find<TSpeedButton>(name);
        if (!b)
            continue;
        TBarHelp h = BarButtonHelp(name, ActiveEditor);
        if (!h.Any)
            h = BarButtonHelp(name, homeEditor(name));
        // A caption broken over two lines is one line again in its hint ("Chapter-\nEditors").
        QString tip = h.Any ? h.Text
                            : b->text().replace(QStringLiteral("-\n"), QStringLiteral("-")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (tip.isEmpty())
            tip = b->accessibleName();
        b->setToolTip(tip);
        b->setStatusTip(QString());
        // Only a button without text and without an accessible name gets one, and once set it
        // stays: a later tip for another editor does not rename the control for screen readers.
        if (b->accessibleName().isEmpty() && !tip.isEmpty() && b->text().isEmpty())
            b->setAccessibleName(tip);
    }
}

// Renews the hovered button's tip for the editor active now; when that editor has no help for it,
// the tip that RefreshToolTips chose stays. The prefix then selects the bar that reacts to the
// mouse.
void TBarsView::buttonEnter(const QString &name)
{
    if (auto *b = find<TSpeedButton>(name)) {
        const TBarHelp h = BarButtonHelp(name, ActiveEditor);
        if (h.Any)
            b->setToolTip(h.Text);
    }
    if (startsWith(name, "SpB_Sidebar_"))
        SideBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_mV_ChapEditsBa_"))
        ChapEditsBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_MToolBar_"))
        MkEditsBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_D2mkvBar_"))
        Disc2mkvBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_mV_FiBa_") || startsWith(name, "SpB_MT_FiBa_"))
        FileBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_mV_FeatBa_"))
        FeatureBar->ButtonMouseEnter(name);
    else if (startsWith(name, "SpB_mV_CtrlBa_"))
        CtrlBar->ButtonMouseEnter(name);
    else if (isToolsCtrl(name))
        CtrlBar->ToolsButtonMouseEnter(name);
    else if (startsWith(name, "SpB_D2m_"))
        CtrlBar->DiscButtonMouseEnter(name);
}

// Bars with a leave of their own are named here; the other buttons fall to the common
// SpBMouseLeave. This split has to agree with the exclusions in the XBar_SpBMouseLeave rule.
void TBarsView::buttonLeave(const QString &name)
{
    if (startsWith(name, "SpB_Sidebar_"))
        SideBar->ButtonMouseLeave(name);
    else if (startsWith(name, "SpB_mV_ChapEditsBa_"))
        ChapEditsBar->ButtonMouseLeave(name);
    else if (startsWith(name, "SpB_MToolBar_"))
        MkEditsBar->ButtonMouseLeave(name);
    else if (startsWith(name, "SpB_D2mkvBar_"))
        Disc2mkvBar->ButtonMouseLeave(name);
    else if (startsWith(name, "SpB_mV_FiBa_") || startsWith(name, "SpB_MT_FiBa_"))
        FileBar->ButtonMouseLeave(name);
    else
        m_bars->SpBMouseLeave(name);
}

// Selector bars are told apart by prefix, feature buttons by full name, as each opens something
// different. The tooltips are renewed whichever branch ran, because the help depends on the active
// editor and a click may choose another.
void TBarsView::buttonClick(const QString &name)
{
    if (startsWith(name, "SpB_Sidebar_"))
        SideBar->SelectPage(name);
    else if (startsWith(name, "SpB_mV_ChapEditsBa_"))
        ChapEditsBar->SelectEditor(name);
    else if (startsWith(name, "SpB_MToolBar_"))
        MkEditsBar->SelectTool(name);
    else if (startsWith(name, "SpB_D2mkvBar_"))
        Disc2mkvBar->SelectTool(name);
    else if (name == QLatin1String("SpB_mV_FeatBa_MultiChaps"))
        FeatureBar->OpenMultiChaps();
    else if (name == QLatin1String("SpB_mV_FeatBa_ChapNaming"))
        FeatureBar->OpenChapNaming();
    else if (name == QLatin1String("SpB_mV_FeatBa_ChapTimeEdit"))
        FeatureBar->OpenTimeEdit();
    else if (name == QLatin1String("SpB_mV_FeatBa_ChapSplit"))
        FeatureBar->OpenSplitChaps();
    else if (name == QLatin1String("SpB_mV_FeatBa_Settings"))
        FeatureBar->OpenSettings();
    else if (name == QLatin1String("SpB_mV_FeatBa_VideoPlay")) {
        if (IMatroska *m = Features().Matroska)
            m->PlayVideo();
    } else if (startsWith(name, "SpB_mV_CtrlBa_"))
        CtrlBar->ButtonClick(name);
    else if (isToolsCtrl(name))
        CtrlBar->ToolsButtonClick(name);
    else if (startsWith(name, "SpB_D2m_"))
        CtrlBar->DiscButtonClick(name);
    RefreshToolTips();
}

// SaveAs gets true for the right button only, OpenSourceFPS and OpenDiscFiles for the left only,
// so a middle button counts as not right in the first and not left in the others. The remaining
// file commands receive the button itself.
void TBarsView::buttonRelease(const QString &name, TMouseButton b, TBarShiftState shift)
{
    if (name == QLatin1String("SpB_mV_FiBa_Open_Files") || name == QLatin1String("SpB_MT_FiBa_OpenFiles"))
        FileBar->OpenFiles(b);
    else if (name == QLatin1String("SpB_mV_FiBa_Open_DiskFolder") || name == QLatin1String("SpB_MT_FiBa_OpenFolder"))
        FileBar->OpenDiscFolder(b);
    else if (name == QLatin1String("SpB_mV_FiBa_Files_save_as") || name == QLatin1String("SpB_MT_FiBa_FileSaveAs"))
        FileBar->SaveAs(b == mbRight);
    else if (name == QLatin1String("SpB_mV_FiBa_Files_save") || name == QLatin1String("SpB_MT_FiBa_FileSave"))
        FileBar->Save(b);
    else if (name == QLatin1String("SpB_mV_FeatBa_SourceFPS"))
        FeatureBar->OpenSourceFPS(b == mbLeft);
    else if (name == QLatin1String("SpB_mV_FeatBa_DiskOption"))
        FeatureBar->OpenDiscFiles(b == mbLeft);
    else if (startsWith(name, "SpB_mV_CtrlBa_"))
        CtrlBar->ButtonMouseUp(name, b, shift);
    else if (isToolsCtrl(name))
        CtrlBar->ToolsButtonMouseUp(name, b, shift);
    else if (startsWith(name, "SpB_D2m_"))
        CtrlBar->DiscButtonMouseUp(name, b);
}

void TBarsView::buttonWheel(const QString &name, int delta)
{
    // The sidebar and the tags bar receive the delta and can tell the directions apart. A
    // control-bar button gets a plain ButtonClick, the same for a turn up or down.
    if (startsWith(name, "SpB_Sidebar_"))
        SideBar->ButtonMouseWheel(name, delta);
    else if (startsWith(name, "SpB_mV_CtrlBa_") && TCtrlbar::HasWheelBinding(name))
        CtrlBar->ButtonClick(name);
    else if (startsWith(name, "SpB_MT_Ctrlbar_Tags_"))
        CtrlBar->ToolsButtonMouseWheel(name, delta);
    RefreshToolTips();
}

// ---- painting -------------------------------------------------------------------------------------

void TBarsView::PaintBarPanels(TColor color)
{
    for (const char *n : kBarPanels)
        if (auto *p = find<TPanel>(QString::fromLatin1(n)))
            p->SetColor(color);
}

void TBarsView::PaintFramePanels(TColor color)
{
    for (const char *n : kFramePanels)
        if (auto *p = find<TPanel>(QString::fromLatin1(n)))
            p->SetColor(color);
}

// Order matters: the holders first get the plain colour, then the chosen buttons are painted over
// with PanelSpBActive. Reversed, the plain colour would wipe the highlight. The sidebar is in the
// loop but passed over, so no highlight is painted for it here.
void TBarsView::PaintHolderPanels(TColor color)
{
    for (const QString &b : m_buttons)
        PaintHolder(b, color);
    if (auto *p = find<TPanel>(QStringLiteral("Pan_mrv_Settings_BacktoEditor")))
        p->SetColor(color);
    // The chosen buttons keep their highlight.
    if (m_bars)
        for (TSelectorBar *bar : {static_cast<TSelectorBar *>(m_bars->Side()), static_cast<TSelectorBar *>(m_bars->ChapEdits()),
                                  static_cast<TSelectorBar *>(m_bars->Disc2mkv()), static_cast<TSelectorBar *>(m_bars->MkEdits())})
            if (bar && !bar->ActiveButton.isEmpty() && bar != m_bars->Side())
                PaintHolder(bar->ActiveButton, m_bars->PanelSpBActive);
}

// Serves changes that need not bring a resize event, such as a new font or caption text, which
// fitCaption measures anew. The prefixes are those hookButton watches. Tooltips follow because
// they may be taken from the caption.
void TBarsView::RefitCaptions()
{
    for (const QString &name : m_buttons)
        if (startsWith(name, "SpB_mV_FiBa_") || startsWith(name, "SpB_MT_FiBa_") || startsWith(name, "SpB_Sidebar_"))
            if (auto *b = find<TSpeedButton>(name))
                fitCaption(b);
    RefreshToolTips();
}

void TBarsView::PaintCaptions(TColor color)
{
    for (const char *n : kCaptioned)
        PaintCaption(QString::fromLatin1(n), color);
}

// The holder is found by name, not as the button's parent: SpB_MToolBar_Tags is painted through
// Pan_SpB_MToolBar_Tags.
void TBarsView::PaintHolder(const QString &button, TColor color)
{
    if (auto *p = find<TPanel>(QStringLiteral("Pan_") + button))
        p->SetColor(color);
}

void TBarsView::PaintCaption(const QString &button, TColor color)
{
    if (auto *b = find<TSpeedButton>(button))
        b->SetFontColor(color);
}

// Unlike a holder, the frame is the direct parent of the focus button. Nothing is painted when the
// button is missing or its parent is no TPanel.
void TBarsView::PaintFrame(const QString &focusButton, TColor color)
{
    auto *f = find<TFocusButton>(focusButton);
    if (auto *frame = f ? qobject_cast<TPanel *>(f->parentWidget()) : nullptr)
        frame->SetColor(color);
}

// A disabled button is refused, and so is a hidden one, which includes a button on a page that is
// not showing; false lets the caller turn elsewhere.
bool TBarsView::TakeFocus(const QString &focusButton)
{
    auto *f = find<TFocusButton>(focusButton);
    if (!f || !f->isVisible() || !f->isEnabled())
        return false;
    f->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- pages and bars -------------------------------------------------------------------------------

void TBarsView::ShowAreaPage(int area)
{
    // The area number is used directly as the page index, so the callers' numbers have to match
    // the order of the pages.
    if (auto *pc = find<TPageControl>(QStringLiteral("PgC_mrv")))
        pc->setCurrentIndex(area);
}

void TBarsView::ShowEditorSubBar(TMorvanes editor)
{
    // While the control bar is switched off nothing changes, so choosing an editor cannot bring it
    // back. Whoever switches it on has to set ControllbarShown before calling this.
    if (m_bars && !m_bars->ControllbarShown)
        return;
    const TChapEditsPageControls &c = m_window.Pages().ChapEdits;
    switch (editor) {
    case mvMatroska:
        // The other inner bar is hidden before this one shows, and the outer panel's height
        // follows the bar in use: 90 here, 50 for OGG and AVCHD.
        c.Pan_mV_Controllbar_AVCHD_OGG->hide();
        c.Pan_mV_Controllbar_down->setFixedHeight(90);
        c.Pan_mV_Controllbar_XML->show();
        c.Pan_mV_Controllbar_down->show();
        break;
    case mvOGG:
    case mvAVCHD:
        c.Pan_mV_Controllbar_XML->hide();
        c.Pan_mV_Controllbar_down->setFixedHeight(50);
        c.Pan_mV_Controllbar_AVCHD_OGG->show();
        c.Pan_mV_Controllbar_down->show();
        break;
    // The inner bars keep their state under the hidden panel until the next editor sets them.
    case mvConverter: c.Pan_mV_Controllbar_down->hide(); break;
    default: break;
    }
}

void TBarsView::ShowEditorTabs(TMorvanes editor)
{
    const TMainWindowPages &p = m_window.Pages();
    switch (editor) {
    case mvMTTags:
    case mvMTMenu:
    case mvMTMultiMKV:
        // One of the three panels is visible at a time. This branch returns before the chapter
        // part, so ActiveFeatureTool and the status line stay as they are.
        p.MkTools.Pan_MT_Editors->setVisible(editor == mvMTTags);
        p.MkTools.Pan_MT_Menu->setVisible(editor == mvMTMenu);
        p.MkTools.Pan_MT_MultiMKV->setVisible(editor == mvMTMultiMKV);
        return;
    case mvBD2mkv:
    case mvDVD2mkv:
        p.Disc2mkv.PgC_Disc2mkv->setCurrentIndex(editor == mvBD2mkv ? 0 : 1);
        return;
    default: break;
    }
    const TChapEditsPageControls &c = p.ChapEdits;
    TPageControl *set = c.PgC_ChapSettings;
    // Everything is hidden first and only the chosen editor's controls come back, so no case has
    // to know which editor was shown before. The settings control stays hidden while its tabs are
    // rearranged and returns at the end.
    for (TPageControl *pc : {c.PgC_ChapsMatroska, c.PgC_ChapsOGG, c.PgC_ChapsAVCHD, c.PgC_ChapsConverter, set})
        pc->hide();
    for (int i = 0; i < set->count(); ++i)
        set->setTabVisible(i, false);
    TPageControl *tabs = nullptr;
    TTabSheet *page = nullptr;
    switch (editor) {
    case mvMatroska: tabs = c.PgC_ChapsMatroska; page = c.TaS_ChapSet_Matroska; break;
    case mvOGG: tabs = c.PgC_ChapsOGG; page = c.TaS_ChapSet_OGG; break;
    case mvAVCHD: tabs = c.PgC_ChapsAVCHD; page = c.TaS_ChapSet_AVCHD; break;
    case mvConverter: tabs = c.PgC_ChapsConverter; page = c.TaS_ChapSet_Converter; break;
    default: break;
    }
    if (tabs)
        tabs->show();
    if (page) {
        const int i = set->indexOf(page);
        // The converter's page is selected like the others, but its tab stays hidden.
        if (editor != mvConverter)
            set->setTabVisible(i, true);
        set->SetPageIndexQuietly(i);
    }
    // The settings page has just taken the place of any tool page, so no tool counts as open.
    ActiveFeatureTool = ftNone;
    // Chapter naming is not in this list, so it is not switched off for the converter;
    // ShowToolPage has a layout of that page for it.
    const bool tabEditor = editor == mvMatroska || editor == mvOGG || editor == mvAVCHD;
    for (TSpeedButton *b : {c.SpB_mV_FeatBa_MultiChaps, c.SpB_mV_FeatBa_ChapTimeEdit, c.SpB_mV_FeatBa_ChapSplit})
        b->setEnabled(tabEditor);
    c.SpB_mV_FeatBa_VideoPlay->setEnabled(editor == mvMatroska);
    set->show();
    SetStatusText(StatusColorIdle, QString());
}

void TBarsView::SetSaveGlyphs(int imageIndex)
{
    const TImageList *im = m_window.Component<TImageList>(QStringLiteral("ImL_32"));
    for (TSpeedButton *b : {m_window.Pages().ChapEdits.SpB_mV_FiBa_Files_save_as, m_window.Pages().ChapEdits.SpB_mV_FiBa_Files_save})
        b->setIcon(im->Icon(imageIndex));
    RefreshToolTips();
}

void TBarsView::SetNewGlyph(int imageIndex)
{
    const TImageList *im = m_window.Component<TImageList>(QStringLiteral("ImL_32"));
    // A negative index removes the icon.
    m_window.Pages().ChapEdits.SpB_mV_CtrlBa_AVCHD_OGG_new->setIcon(imageIndex < 0 ? QIcon() : im->Icon(imageIndex));
}

void TBarsView::SetBarVisible(TXBars bar, bool visible)
{
    const TMainWindowPages &p = m_window.Pages();
    switch (bar) {
    case xbSidebar:
        p.Sidebar.Pan_mrv_Sidebar_down->setVisible(visible);
        // The splitter is held at 426 or more whether the sidebar was shown or hidden: 400 becomes
        // 426, 500 stays.
        if (m_window.ChapEditsSplitterLeft() < 426)
            m_window.SetChapEditsSplitterLeft(426);
        break;
    case xbFilebar:
        p.ChapEdits.Pan_mV_Filebar_down->setVisible(visible);
        p.MkTools.Pan_MT_Filebar_down->setVisible(visible);
        break;
    case xbFeaturebar: p.ChapEdits.Pan_mV_Featurebar_down->setVisible(visible); break;
    case xbCtrlBar:
        // For the chapter pages only hiding is done here. Showing is the work of ShowEditorSubBar,
        // since the height and the inner bar depend on the editor and the converter has none.
        if (!visible)
            p.ChapEdits.Pan_mV_Controllbar_down->hide();
        p.MkTools.Pan_MT_Ctrlbar_down->setVisible(visible);
        break;
    default: break;
    }
}

void TBarsView::ShowToolPage(TFeatureTool tool, TMorvanes editor, const QString &caption)
{
    const TChapEditsPageControls &c = m_window.Pages().ChapEdits;
    TPageControl *set = c.PgC_ChapSettings;
    // The last case is untested: a tool other than the first three, ftSplitChaps included, leads
    // to the split page.
    TTabSheet *page = tool == ftMultiChaps  ? c.TaS_ChapSet_MultiChaps
                      : tool == ftChapNaming ? c.TaS_ChapSet_Naming
                      : tool == ftTimeEdit   ? c.TaS_ChapSet_TimeEdit
                                             : c.TaS_ChapSet_SplitChaps;
    set->hide();
    // The old tab has to be hidden while currentIndex still names it; after the page change it
    // would stay beside the new one. When the same tool is opened again, the tab hidden here is
    // the one shown again below.
    set->setTabVisible(set->currentIndex(), false);
    const int i = set->indexOf(page);
    set->SetPageIndexQuietly(i);
    set->setTabVisible(i, true);
    set->setTabText(i, caption);
    // The tools' own controls, where their pages are built.
    auto show = [this](const char *name, bool on) {
        if (auto *w = find<QWidget>(QString::fromLatin1(name)))
            w->setVisible(on);
    };
    const bool mk = editor == mvMatroska;
    // The tool pages are shared by the editors and keep the state of the last call, so these
    // controls are set both on and off each time. Time edit has none and falls to default.
    switch (tool) {
    case ftMultiChaps:
        show("ChB_MultiChaps_Append_SubChaps", mk);
        show("ChB_MultiChaps_Append_NewEdition", mk);
        break;
    case ftChapNaming:
        show("CoB_ChapNaming_Type", mk);
        show("Pan_ChapNaming_Matroska", mk);
        show("Pan_ChapNaming_AVCHD", editor == mvAVCHD);
        show("ChB_ChapNaming_ApplyAllTab", editor != mvConverter);
        show("ChB_ChapNaming_NameListGlobal", editor != mvConverter);
        show("ChB_ChapNaming_NewDisplay", mk);
        break;
    case ftSplitChaps:
        show("SpE_SplitChaps_EditionNr", mk);
        show("Lbl_SplitChaps_EditionNr", mk);
        break;
    default: break;
    }
    set->show();
}

namespace {
// Null for every editor but the three listed, the converter included although it has a page
// control; HasCurrentTab then answers false and CurrentTabChapters 0.
TPageControl *tabsOf(const TChapEditsPageControls &c, TMorvanes editor)
{
    switch (editor) {
    case mvMatroska: return c.PgC_ChapsMatroska;
    case mvOGG: return c.PgC_ChapsOGG;
    case mvAVCHD: return c.PgC_ChapsAVCHD;
    default: return nullptr;
    }
}
} // namespace

bool TBarsView::HasCurrentTab(TMorvanes editor)
{
    TPageControl *pc = tabsOf(m_window.Pages().ChapEdits, editor);
    return pc && pc->count() > 0 && pc->currentIndex() >= 0;
}

int TBarsView::CurrentTabChapters(TMorvanes editor)
{
    TPageControl *pc = tabsOf(m_window.Pages().ChapEdits, editor);
    QWidget *page = pc && pc->currentIndex() >= 0 ? pc->currentWidget() : nullptr;
    // Editor tabs show their chapters in a tree view over the tab's list.
    auto *tree = page ? page->findChild<QTreeView *>() : nullptr;
    // rowCount() without an argument counts the top level only: 12 chapters with 5 sub-chapters
    // below them give 12. No tab, no tree or a tree without a model gives 0.
    return tree && tree->model() ? tree->model()->rowCount() : 0;
}

// The view is built first because TXBar takes it, and Attach then gives the view its bars. The
// window owns the view, while the bars go to the caller as a plain pointer. Without a window the
// bars are made with no view, so the caller still gets an object.
IXBar *MakeBars()
{
    TFrm_mrv *window = MainForm ? MainForm : Frm_mrv;
    if (!window)
        return new TXBar;
    auto *view = new TBarsView(*window);
    auto *bars = new TXBar(view);
    view->Attach(*bars);
    // The settings load then gives the lists their stored values.
    FillFpsLists(*window);
    SetMenuImages(*window);
    return bars;
}
