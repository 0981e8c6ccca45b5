/*
 * Builds one dialog with seven panels, of which one shows at a time. The constructor fills the
 * image lists, makes the panels by name, binds the registered controls and then makes four
 * controllers on the bound panels. ShowPanel records the current panel in m_visible, and the exit
 * action, the show event and the key dispatch all decide by it. Requests to fill a panel go
 * straight to its controller, while a key press goes through FindKeyAction first and then to a
 * controller or to an action set from outside.
 */
#include "SideWindow.h"

#include "DiscFilesPanel.h"
#include "FavoritesPanel.h"
#include "FrameFilesPanel.h"
#include "SegmentLinkingPanel.h"

#include "shell/Bars.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"
#include "EventHooks.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygonF>

// Set on the constructor's last line, so the panel controllers cannot reach the window through it
// while they are being made.
TFrm_DFF *Frm_DFF = nullptr;

namespace {
// The member pointer lets one function read any bar colour; the fallback answers while there is no
// XBarMain.
TColor barColor(TColor TXBar::*field, TColor fallback)
{
    return XBarMain ? XBarMain->*field : fallback;
}

// The switch glyphs (5 on, 6 middle, 7 off) and the checked-files glyph (21), drawn in two
// tones so they read on the dark bars as on light ones (the theme's are dark outlines).
QIcon switchGlyph(int kind)
{
    QIcon icon;
    for (int size : {24, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // All coordinates below are on a 24-unit grid. For the 48-pixel picture the factor is 2,
        // so the box from 4.5 to 19.5 covers pixels 9 to 39.
        p.scale(size / 24.0, size / 24.0);
        const QRectF box(4.5, 4.5, 15, 15);
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
        p.setBrush(kind == 7 ? QColor(0xE0, 0xE0, 0xE0) : kind == 6 ? QColor(0xF0, 0xC0, 0x40) : QColor(0x60, 0xC0, 0x60));
        p.drawRoundedRect(box, 3, 3);
        QPen mark(QColor(0x10, 0x10, 0x10), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        // Kind 7 matches no branch and stays an empty grey box. Kind 21 shares the green box and
        // the tick with 5 and gets its two lines afterwards.
        if (kind == 5 || kind == 21)
            p.drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 8.5)}));
        else if (kind == 6)
            p.drawLine(QPointF(8, 12), QPointF(16, 12));
        if (kind == 21) {
            p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 1.6));
            p.drawLine(QPointF(1, 22.5), QPointF(23, 22.5));
            p.drawLine(QPointF(1, 1.5), QPointF(23, 1.5));
        }
        // Painting has to end before the icon takes the pixmap, while the painter still goes out
        // of scope only after that.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
} // namespace

TFrm_DFF::TFrm_DFF()
    : m_iml16(std::make_unique<TImageList>(16)), m_iml24(std::make_unique<TImageList>(24)),
      m_iml32(std::make_unique<TImageList>(32)), m_iml48(std::make_unique<TImageList>(48))
{
    setObjectName(QStringLiteral("Frm_DFF"));
    FillImageList(*m_iml16, QStringLiteral("ImL_16"));
    FillImageList(*m_iml24, QStringLiteral("ImL_24"));
    FillImageList(*m_iml32, QStringLiteral("ImL_32"));
    FillImageList(*m_iml48, QStringLiteral("ImL_48"));
    // Has to come after m_iml24 is filled, so that the drawn glyphs are the ones that stay at
    // these numbers.
    for (int glyph : {5, 6, 7, 21})
        m_iml24->SetIcon(glyph, switchGlyph(glyph));
    m_builder = std::make_unique<TPageBuilder>(m_registry, m_iml16.get(), m_iml32.get(), m_iml48.get());
    TPageBuilder &b = *m_builder;

    resize(DesignWidth, DesignHeight);
    setMinimumSize(DesignWidth, DesignHeight);
    // This limit of 701 lasts only until the ShowPanel call below, which finds a maximum other
    // than 600 and fixes the width at 600.
    setMaximumWidth(DesignWidth + 101);
    setSizeGripEnabled(true);
    QBoxLayout *box = TPageBuilder::VBox(this);
    box->setContentsMargins(6, 6, 6, 6);

    // The registry is asked for panels by these names further down, and SIDE_WINDOW_CONTROLS lists
    // the same ones, so a rename has to be made in each place.
    const char *names[] = {"Pan_DiscFiles", "Pan_FrameFiles", "Pan_SegmentLinking", "Pan_Favorites",
                           "Pan_Cut_Join", "Pan_TabManagement", "Pan_DiscTitleProfiles"};
    for (const char *name : names) {
        TPanel *p = b.Panel(this, QString::fromLatin1(name));
        p->setFrameShape(QFrame::NoFrame);
        p->hide();
    }
    // Tab management: the tree only; its owner gives it model and events.
    auto *tabs = new QTreeView;
    m_registry.Register(tabs, QStringLiteral("VST_TabManagement"), TComponentKind::VirtualStringTree);
    QBoxLayout *tl = TPageBuilder::VBox(m_registry.Get<TPanel>(QStringLiteral("Pan_TabManagement")));
    tl->addWidget(tabs);
    tabs->setHeaderHidden(true);
    tabs->setRootIsDecorated(false);
    tabs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabs->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabs->setDragDropMode(QAbstractItemView::InternalMove);
    tabs->setDropIndicatorShown(true);
    TPageBuilder::VBox(m_registry.Get<TPanel>(QStringLiteral("Pan_Cut_Join")));
    TPageBuilder::VBox(m_registry.Get<TPanel>(QStringLiteral("Pan_DiscTitleProfiles")));

    // The window's action list holds its one action; the window takes it for the shortcut.
    auto *exit = new QAction(new TActionList(this));
    m_registry.Register(exit, QStringLiteral("Act_Exit"), TComponentKind::Action);
    exit->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Escape));
    exit->setShortcutContext(Qt::WindowShortcut);
    addAction(exit);
    connect(exit, &QAction::triggered, this, [this] { Act_ExitExecute(); });

    // Binding waits until the panels, the tree and the action are registered. The controllers and
    // ShowPanel below take their panels from this set.
    m_controls = BoundControls<TSideWindowControls>(m_registry);
    m_disc = new TDiscFilesPanel(*this, b, m_controls.Pan_DiscFiles);
    m_frames = new TFrameFilesPanel(*this, b, m_controls.Pan_FrameFiles);
    m_segLink = new TSegmentLinkingPanel(*this, b, m_controls.Pan_SegmentLinking);
    m_favorites = new TFavoritesPanel(*this, b, m_controls.Pan_Favorites);
    // Hooks only the child widgets that exist by now, hence after the controllers; controls made
    // later need another call.
    HookKeys();
    ShowPanel(spDiscFiles);
    RunModal = [this] { exec(); };
    Frm_DFF = this;
}

TFrm_DFF::~TFrm_DFF()
{
    // An older window that is destroyed after a newer one was made must not clear the newer one's
    // pointer.
    if (Frm_DFF == this)
        Frm_DFF = nullptr;
}

TImageList &TFrm_DFF::Images(int size)
{
    // A size other than 24, 32 or 48 gets the list of 16.
    switch (size) {
    case 24: return *m_iml24;
    case 32: return *m_iml32;
    case 48: return *m_iml48;
    default: return *m_iml16;
    }
}

// ShowPanel uses the result without a null check, so each panel value in its loop needs a case
// here.
TPanel *TFrm_DFF::PanelOf(TSidePanel panel) const
{
    switch (panel) {
    case spDiscFiles: return m_controls.Pan_DiscFiles;
    case spFrameFiles: return m_controls.Pan_FrameFiles;
    case spSegmentLinking: return m_controls.Pan_SegmentLinking;
    case spFavorites: return m_controls.Pan_Favorites;
    case spCutJoin: return m_controls.Pan_Cut_Join;
    case spTabManagement: return m_controls.Pan_TabManagement;
    case spDiscTitleProfiles: return m_controls.Pan_DiscTitleProfiles;
    }
    return nullptr;
}

void TFrm_DFF::ShowPanel(TSidePanel panel)
{
    // Set first, because the show() at the end can bring on showEvent, which already has to see
    // the new panel.
    m_visible = panel;
    // Counts through the enum by number, so spDiscFiles has to stay the first value and
    // spDiscTitleProfiles the last, with no gaps between them.
    for (int p = spDiscFiles; p <= spDiscTitleProfiles; ++p)
        if (p != panel)
            PanelOf(TSidePanel(p))->hide();
    PanelOf(panel)->show();
    if (panel == spCutJoin || panel == spDiscTitleProfiles) {
        // With minimum and maximum both at 700 only the height can be changed. Going from one wide
        // panel to the other finds the maximum already at 700 and leaves the size alone.
        if (maximumWidth() != WideWidth) {
            setMinimumWidth(WideWidth);
            setMaximumWidth(WideWidth);
            resize(WideWidth, height());
        }
    } else if (panel == spTabManagement) {
        // Lifts the upper limit and keeps 600 as the lower one; the present size stays as it is.
        setMaximumWidth(QWIDGETSIZE_MAX);
        setMinimumWidth(DesignWidth);
    } else if (maximumWidth() != DesignWidth) {
        // The maximum differs from 600 after a wide panel or the tab overview. The overview may
        // have left the window maximised, so it returns to normal before the width is fixed.
        if (isMaximized())
            showNormal();
        setMinimumWidth(DesignWidth);
        setMaximumWidth(DesignWidth);
        resize(DesignWidth, height());
    }
    // Only the tab overview may be maximised.
    Qt::WindowFlags flags = windowFlags() | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags.setFlag(Qt::WindowMaximizeButtonHint, panel == spTabManagement);
    flags.setFlag(Qt::WindowContextHelpButtonHint, false);
    // Qt hides a window when its flags are set, so visibility is read beforehand and restored
    // afterwards. Equal flags skip this and spare the window the hiding and showing.
    if (flags != windowFlags()) {
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown)
            show();
    }
}

void TFrm_DFF::SetPanelIcon(int imageIndex)
{
    setWindowIcon(m_iml16->Icon(imageIndex));
}

void TFrm_DFF::SetCaption(const TLangText &caption)
{
    SetLanguageText(this, TLanguageTextSlot::WindowTitle, caption);
}

void TFrm_DFF::ShowModal()
{
    // A second call during a modal run returns at once. m_modal is needed beside isVisible()
    // because a replaced RunModal may never show the window.
    if (m_modal || isVisible())
        return;
    m_modal = true;
    if (RunModal)
        RunModal();
    m_modal = false;
}

void TFrm_DFF::CloseWindow()
{
    // done() ends the exec() of the default RunModal; a hidden window has nothing to end.
    if (isVisible())
        done(QDialog::Accepted);
}

// QDialog also comes here when a visible window is asked to close, as by its title bar button. The
// base method is not called, so the window stays open unless the exit action closes it.
void TFrm_DFF::reject()
{
    // Escape leaves every panel the way its exit button does.
    Act_ExitExecute();
}

void TFrm_DFF::Act_ExitExecute()
{
    if (m_visible == spFavorites)
        m_favorites->Exit();
    else
        CloseWindow();
}

void TFrm_DFF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_visible == spDiscFiles)
        m_disc->FocusTree();
}

void TFrm_DFF::ShowFrameFiles(bool onlyShow)
{
    m_frames->Show(onlyShow);
}

void TFrm_DFF::ShowDVDFiles(const QStringList &ifoFiles, bool onlyShow, bool keepPage)
{
    m_disc->ShowDVDFiles(ifoFiles, onlyShow, keepPage);
}

void TFrm_DFF::ShowBlurayFiles(const QStringList &playlists, bool onlyShow)
{
    m_disc->ShowBlurayFiles(playlists, onlyShow);
}

void TFrm_DFF::ShowSegmentLinking(const QString &file, bool onlyShow, qint64 duration, TMatroska_Parser *parser)
{
    m_segLink->Show(file, onlyShow, duration, parser);
}

bool TFrm_DFF::HasLinkedChapters() const
{
    return m_segLink->HasChapters();
}

void TFrm_DFF::ShowFavorites(int category)
{
    m_favorites->Show(category);
}

// Keeps one action per panel, a later call replacing the earlier one. dispatchKey looks here only
// for spTabManagement and spDiscTitleProfiles.
void TFrm_DFF::SetPanelKeyAction(TSidePanel panel, std::function<void(const QString &)> run)
{
    m_panelKeys.insert(int(panel), std::move(run));
}

// ---- bars ----------------------------------------------------------------------------------------

void TFrm_DFF::PaintBar(TPanel *bar)
{
    bar->SetColor(barColor(&TXBar::PanelBar, XBarDefault::PanelBar));
    // A button's parent is taken for its holder, so a button placed directly on the bar would give
    // the whole bar the holder's colour.
    for (TSpeedButton *button : bar->findChildren<TSpeedButton *>()) {
        if (auto *holder = qobject_cast<TPanel *>(button->parentWidget()))
            holder->SetColor(barColor(&TXBar::PanelSpB, XBarDefault::PanelSpB));
        button->SetFontColor(barColor(&TXBar::SpBFont, XBarDefault::SpBFont));
    }
}

void TFrm_DFF::SetUpBar(TPanel *bar, const QList<QPair<TSpeedButton *, int>> &hints)
{
    PaintBar(bar);
    for (TSpeedButton *button : bar->findChildren<TSpeedButton *>())
        HookBarButton(button);
    for (const auto &[button, text] : hints)
        SetLanguageText(button, TLanguageTextSlot::Hint, 'c', text);
}

void TFrm_DFF::HookBarButton(TSpeedButton *button)
{
    button->setProperty("mvSideBarButton", true);
    // The colours are read when the pointer enters or leaves, not when the button is hooked, so a
    // change in XBarMain shows at the next hover.
    for (QEvent::Type type : {QEvent::Enter, QEvent::Leave})
        OnEvent(button, type, this, [this, button](QEvent *event) {
            const bool enter = event->type() == QEvent::Enter;
            if (auto *holder = qobject_cast<TPanel *>(button->parentWidget()))
                holder->SetColor(enter ? barColor(&TXBar::PanelSpBMouseEnter, XBarDefault::PanelSpBMouseEnter)
                                       : barColor(&TXBar::PanelSpB, XBarDefault::PanelSpB));
            button->SetFontColor(enter ? barColor(&TXBar::SpBFontMouseEnter, XBarDefault::SpBFontMouseEnter)
                                       : barColor(&TXBar::SpBFont, XBarDefault::SpBFont));
        });
}

void TFrm_DFF::HookKeys()
{
    for (QWidget *w : findChildren<QWidget *>())
        if (w->focusPolicy() != Qt::NoFocus && !w->property("mvSideKeys").toBool()) {
            // The mark lets HookKeys run again after more controls were made without filtering the
            // earlier ones twice.
            w->setProperty("mvSideKeys", true);
            FilterEvent(w, QEvent::KeyPress, this,
                        [this, w](QEvent *event) { return dispatchKey(w, static_cast<QKeyEvent *>(event)); });
        }
}

// Works in two passes over m_visible: the first names the component and sub-component for
// FindKeyAction, the second hands the action found to the panel. False means that nothing took the
// key.
bool TFrm_DFF::dispatchKey(QObject *watched, QKeyEvent *event)
{
    if (!FindKeyAction)
        return false;
    QString component, sub;
    switch (m_visible) {
    case spFrameFiles:
        component = QStringLiteral("Source FPS Files");
        sub = QStringLiteral("List - FPS Files");
        break;
    case spDiscFiles:
        component = QStringLiteral("Disc Files");
        // Every kind but dtDVD, dtNone included, is looked up under the MPLS name.
        sub = DiscKind == dtDVD ? QStringLiteral("VST - IFO Files") : QStringLiteral("VST - MPLS Files");
        break;
    case spFavorites:
        component = QStringLiteral("Text Favorites");
        // A control that is neither list nor edit leaves sub empty, and the lookup still runs for
        // the component alone.
        if (m_favorites->IsList(watched))
            sub = QStringLiteral("List - Text Favorites");
        else if (m_favorites->IsEdit(watched))
            sub = QStringLiteral("Edit - Text Favorite");
        break;
    case spSegmentLinking:
        // Here a control other than the tree leaves component empty, which ends the dispatch
        // before the lookup. Tab management below does the same.
        if (m_segLink->IsTree(watched)) {
            component = QStringLiteral("Chapter Segment Linking");
            sub = QStringLiteral("VST - Chapter Segment Linking");
        }
        break;
    case spTabManagement:
        if (watched == m_controls.VST_TabManagement) {
            component = QStringLiteral("Tab Management");
            sub = QStringLiteral("VST - Tab Management");
        }
        break;
    case spDiscTitleProfiles:
        component = QStringLiteral("Disc Title Proflies");
        sub = watched->objectName() == QLatin1String("LaE_DTProfiles_Name") ? QStringLiteral("LaE - Profile Name")
                                                                           : QStringLiteral("VST - Title Profiles");
        break;
    case spCutJoin: break;
    }
    if (component.isEmpty())
        return false;
    // The names set above are the lookup's keys, so altering their spelling changes which bindings
    // are found.
    const QString action = FindKeyAction(component, sub, *event);
    if (action.isEmpty())
        return false;
    switch (m_visible) {
    case spFrameFiles: return m_frames->KeyAction(action);
    case spDiscFiles: return m_disc->KeyAction(action);
    case spFavorites: return m_favorites->KeyAction(action, m_favorites->IsList(watched));
    case spSegmentLinking: return m_segLink->KeyAction(action);
    case spTabManagement:
        // Tabs of the tags editor are not compared.
        if (action == QLatin1String("Compare Tabs") && ActiveEditor == mvMTTags)
            return true;
        // Both panels lack a controller in this class, so their keys run the action stored by
        // SetPanelKeyAction.
        [[fallthrough]];
    case spDiscTitleProfiles: {
        const auto it = m_panelKeys.constFind(int(m_visible));
        // An empty std::function throws when called, so it counts as no action and the key stays
        // unhandled.
        if (it == m_panelKeys.cend() || !*it)
            return false;
        (*it)(action);
        return true;
    }
    case spCutJoin: break;
    }
    return false;
}

// The window has no parent and nothing here deletes it; making it also points Frm_DFF to it.
IFrm_DFF *MakeSideWindow()
{
    return new TFrm_DFF;
}
