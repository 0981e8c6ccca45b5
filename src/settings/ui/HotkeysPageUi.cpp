/*
 * Shows the global key bindings in a list and the component bindings in a tree, and turns double
 * clicks and keys into changes of both. The constructor makes the two views without models;
 * BuildHotkeyEditorTree(true) supplies the models, and until then the capture and clear methods
 * return early. A capture notes the row, runs the modal dialog, lets takeKey settle conflicts and
 * only then writes the key. A global binding is written through TSettings and the list model is
 * told with RowChanged afterwards, while a component binding is written by the tree model's
 * ApplyKey.
 */
#include "HotkeysPageUi.h"
#include "shell/ui/ControlServicesUi.h"

#include "KeyEvents.h"
#include "base/Texts.h"
#include "settings/HotKeys.h"
#include "settings/HotkeyEditor.h"
#include "settings/KeyQuestions.h"
#include "settings/KeyTexts.h"
#include "settings/Settings.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/EventHooks.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {
const QString kGroupChange = QStringLiteral("Morvane.HotkeyCompGroupChange");

QVBoxLayout *boxOf(QWidget *page)
{
    // Qt installs one layout per widget, so a page that already has a vertical box keeps it.
    if (auto *box = qobject_cast<QVBoxLayout *>(page->layout()))
        return box;
    return new QVBoxLayout(page);
}

QTreeView *makeView(bool tree)
{
    auto *view = new QTreeView;
    view->setRootIsDecorated(tree);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    view->setIconSize(QSize(16, 16));
    SetLanguageText(view, TLanguageTextSlot::Hint, 'h', 111);
    return view;
}
} // namespace

THotkeysPageUi::THotkeysPageUi(TSettings &settings, TFrm_mrv &window,
                               std::function<void(QWidget *, const QString &, int)> add, QObject *parent)
    : QObject(parent), m_settings(settings), m_window(window)
{
    // boxOf reads both pages at once, so they have to be registered before this object is made.
    const TComponentRegistry &r = window.Components();
    auto *global = r.Get<QWidget>(QStringLiteral("TaS_Set_GUI_HKs_GlobalGUI"));
    auto *comps = r.Get<QWidget>(QStringLiteral("TaS_Set_GUI_HKs_Comps"));

    m_list = makeView(false);
    add(m_list, QStringLiteral("LiV_Set_GUI_HKs_GlobalGUI"), int(TComponentKind::ListView));
    boxOf(global)->addWidget(m_list);

    m_tree = makeView(true);
    add(m_tree, QStringLiteral("VST_Set_GUI_HKs_Comps"), int(TComponentKind::VirtualStringTree));
    m_group = WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(492));
    add(m_group, QStringLiteral("ChB_Set_GUI_HKs_CompsMultiChanging"), int(TComponentKind::CheckBox));
    QVBoxLayout *box = boxOf(comps);
    box->addWidget(m_tree, 1);
    box->addWidget(m_group);

    for (QTreeView *view : {m_list, m_tree}) {
        // Help under the mouse and in focus; coming back from the capture dialog keeps its
        // report in the status bar.
        OnEvent(view, QEvent::Enter, [](QEvent *) { ShowHelpText(LangHelpText(111), true); });
        OnEvent(view, QEvent::Leave, [](QEvent *) { SetStatusText(StatusColorDefault, QString()); });
        OnEvent(view, QEvent::FocusIn, [](QEvent *event) {
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
                ShowHelpText(LangHelpText(111), true);
        });
        OnEvent(view, QEvent::FocusOut, [](QEvent *event) {
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason)
                SetStatusText(StatusColorDefault, QString());
        });
        const bool tree = view == m_tree;
        // A key acts on its release only after its press reached the view: the Escape or Enter
        // that answered a question comes up here once the question has gone.
        auto pressed = std::make_shared<int>(0);
        OnEvent(view, QEvent::KeyPress, this, [pressed](QEvent *event) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // A held key sends further presses; only the first one is remembered.
            if (!k->isAutoRepeat())
                *pressed = KeyCodeOfEvent(*k);
        });
        FilterEvent(view, QEvent::KeyRelease, this, [this, tree, pressed](QEvent *event) {
            const auto *k = static_cast<QKeyEvent *>(event);
            // exchange hands over the remembered press and sets it back to 0, so one press gives
            // at most one action. Repeats are tested first and leave the memory as it is. A key
            // without a code gives 0 on both sides, passes here and ends in the default case.
            if (k->isAutoRepeat() || std::exchange(*pressed, 0) != KeyCodeOfEvent(*k))
                return false;
            switch (KeyCodeOfEvent(*k)) {
            case vk::Enter:
            case vk::Space:
                tree ? CaptureComponentHotkey() : CaptureGlobalHotkey();
                return true;
            case vk::Escape:
            case vk::Delete:
                tree ? ClearComponentHotkey() : ClearGlobalHotkey();
                return true;
            default: return false;
            }
        });
    }
    connect(m_list, &QTreeView::doubleClicked, this, [this] { CaptureGlobalHotkey(); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this] { CaptureComponentHotkey(); });
    connect(m_group, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_filling)
            m_settings.Values().SetValue(kGroupChange, on);
    });
}

// dynamic_cast gives null for a null store or one of another class, so the callers test the
// result.
THotKeys *THotkeysPageUi::store() const { return dynamic_cast<THotKeys *>(HotKeysStore); }

void THotkeysPageUi::BuildHotkeyEditorTree(bool rebuild)
{
    if (!rebuild) {
        if (m_listModel)
            m_listModel->RefreshTexts();
        if (m_treeModel)
            m_treeModel->RefreshTexts();
        return;
    }
    // Tested before the old models go, so without a store the page stays as it was.
    THotKeys *keys = store();
    if (!keys)
        return;
    // The image list is looked up on each call; without one the rows get an invalid QVariant, that
    // is, no icon.
    auto image = [this](int i) -> QVariant {
        const TImageList *images = m_window.Controls().ImL_16;
        return images ? QVariant(images->Icon(i)) : QVariant();
    };
    // Null on the first run, which delete permits. A view whose model is deleted shows nothing
    // until setModel below.
    delete m_listModel;
    delete m_treeModel;
    m_listModel = new TGlobalHotkeyModel(*keys, this);
    m_listModel->Image = image;
    m_treeModel = new THotkeyTreeModel(*keys, this);
    m_treeModel->Image = image;
    m_list->setModel(m_listModel);
    m_tree->setModel(m_treeModel);
    m_list->setColumnWidth(0, 330);
    m_list->setColumnWidth(1, 300);
    m_tree->setColumnWidth(0, 416);
    m_tree->setColumnWidth(1, 160);
    m_tree->setColumnWidth(2, 70);
}

void THotkeysPageUi::FillGroupChange(bool on)
{
    // setChecked sends toggled, whose handler would otherwise write the value straight back to the
    // settings.
    m_filling = true;
    m_group->setChecked(on);
    m_filling = false;
}

bool THotkeysPageUi::capture(int &key, int &shift)
{
    // key and shift are written only when a key was caught; the callers start them at 0.
    IFrm_Shortcut *dialog = Features().Frm_Shortcut;
    if (!dialog)
        return false;
    dialog->ShowModal();
    if (!dialog->Captured())
        return false;
    key = dialog->CapturedKey();
    shift = dialog->CapturedShift();
    return true;
}

void THotkeysPageUi::done(bool cleared)
{
    SetStatusText(StatusColorOK, LangDialogText(cleared ? 105 : 104), true);
}

QString THotkeysPageUi::actionName(const QModelIndex &row) const
{
    // row must be an action at level 2: its parent is the sub-component at level 1 and the parent
    // of that the component at level 0. Column 0 is taken because row may point to another column.
    const QModelIndex action = row.siblingAtColumn(0);
    const QModelIndex sub = action.parent();
    return m_treeModel->data(action, Qt::DisplayRole).toString() + QStringLiteral(" (")
           + m_treeModel->data(sub.parent(), Qt::DisplayRole).toString() + QStringLiteral(", ")
           + m_treeModel->data(sub, Qt::DisplayRole).toString() + QLatin1Char(')');
}

bool THotkeysPageUi::takeKey(int key, int shift, const QString &command, const QList<int> &globals,
                             const QList<QModelIndex> &actions)
{
    THotKeys *keys = store();
    if (globals.isEmpty() && actions.isEmpty())
        return true;
    QStringList names;
    for (int h : globals)
        names << LangComponentText(keys ? keys->GlobalHotkeyCaptionID(h) : -1);
    for (const QModelIndex &h : actions)
        names << actionName(h);
    // One question covers all holders. It comes before the first write, so a refusal leaves the
    // bindings untouched; after consent the holders lose the key here, and the caller writes it to
    // the new command last.
    if (!AskTakeBoundKey(KeyComboToText(key, shift), names, command))
        return false;
    for (int h : globals) {
        m_settings.SetGlobalBinding(h, 0, 0);
        m_listModel->RowChanged(h);
    }
    // Key 0 and shift 0 mean no binding. The group argument is false here, also when the group box
    // is ticked.
    for (const QModelIndex &h : actions)
        m_treeModel->ApplyKey(h, 0, 0, false);
    return true;
}

void THotkeysPageUi::CaptureComponentHotkey()
{
    if (!m_treeModel)
        return;
    const QModelIndex row = m_tree->currentIndex();
    // Component and sub-component rows carry no key.
    if (THotkeyTreeModel::Level(row) != 2)
        return;
    // The command by its name, whichever column the current cell is in (not by its old key).
    const QPersistentModelIndex kept(row.siblingAtColumn(0));
    int key = 0, shift = 0;
    // The modal dialog runs its own event loop, in which the models can be rebuilt; the persistent
    // index is then invalid and the captured key is dropped.
    if (!capture(key, shift) || !kept.isValid())
        return;
    const bool group = m_settings.Values().Bool(kGroupChange);
    // A key another command of the same control holds is asked about (the key routine would run
    // only one of the two), and so is one of a menu command (its shortcut takes the key first).
    if (!takeKey(key, shift, m_treeModel->data(kept, Qt::DisplayRole).toString(),
                 m_treeModel->GlobalKeyHolders(kept, key, shift, group), m_treeModel->KeyHolders(kept, key, shift, group)))
        return;
    m_treeModel->ApplyKey(kept, key, shift, group);
    done(false);
}

void THotkeysPageUi::ClearComponentHotkey()
{
    if (!m_treeModel)
        return;
    const QModelIndex row = m_tree->currentIndex();
    if (!row.isValid())
        return;
    if (THotkeyTreeModel::Level(row) == 2) {
        m_treeModel->ApplyKey(row, 0, 0, m_settings.Values().Bool(kGroupChange));
        done(true);
    }
    m_tree->viewport()->update();
}

int THotkeysPageUi::selectedGlobalRow() const
{
    if (!m_listModel)
        return -1;
    // The row number doubles as the index of the global binding in the store, so the list has to
    // show the bindings in store order.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void THotkeysPageUi::CaptureGlobalHotkey()
{
    const int position = selectedGlobalRow();
    if (position < 0)
        return;
    int key = 0, shift = 0;
    if (!capture(key, shift))
        return;
    // Two menu commands with one key run neither, and a control's command with the key never
    // gets it: the commands that hold it are asked about.
    if (THotKeys *keys = store())
        if (!takeKey(key, shift, LangComponentText(keys->GlobalHotkeyCaptionID(position)),
                     keys->GlobalHolders(position, key, shift),
                     m_treeModel ? m_treeModel->KeyHoldersOfGlobal(position, key, shift) : QList<QModelIndex>()))
            return;
    // The store, the list row and the menu shortcut take the combination at once.
    m_settings.SetGlobalBinding(position, key, shift);
    m_listModel->RowChanged(position);
    done(false);
}

void THotkeysPageUi::ClearGlobalHotkey()
{
    // Giving up a key cannot collide with another command, so takeKey is not needed.
    const int position = selectedGlobalRow();
    if (position < 0)
        return;
    m_settings.SetGlobalBinding(position, 0, 0);
    m_listModel->RowChanged(position);
    done(true);
}

