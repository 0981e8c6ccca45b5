/*
 * Keeps a list of named tags profiles on a page of the tags editor and applies or appends the
 * focused one to the open tabs. The store holds the profiles and their order, the model only reads
 * it, and the panel carries out each command on the store, then resets the model and focuses a row
 * again. A model reset drops the current row, so the panel's pointer to the current profile is
 * fetched anew every time. Drops, keys, buttons and double clicks all end in the same panel
 * methods. The panel is made on first opening and belongs to the editor.
 */
#include "TagsProfilesUi.h"
#include "shell/ui/ControlServicesUi.h"

#include "TagsEditPanelUi.h"
#include "TagsEditorUi.h"
#include "base/Texts.h"
#include "shell/EventHandlers.h"
#include "settings/SettingsInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "shell/ui/EventHooks.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// The one panel of the program. The guarded pointer turns null by itself when the editor deletes
// its child, so a later opening builds a new panel instead of using a dead one.
QPointer<TMkTagsProfiles> &panelPointer()
{
    static QPointer<TMkTagsProfiles> panel;
    return panel;
}

// Registers the object under its name and hands the same pointer back, so a control can be made,
// registered and stored in one expression with its own type kept.
template <class T>
T *makeProfiles(TComponentRegistry &registry, const char *name, TComponentKind kind, T *object)
{
    registry.Register(object, QString::fromLatin1(name), kind);
    return object;
}

void statusOk(int text) { SetStatusText(StatusColorOK, LangDialogText(text), true); }

} // namespace

// ---- model --------------------------------------------------------------------------------------

void TTagsProfilesModel::SetStore(TMatroskaTagsProfiles *store)
{
    // The store is borrowed, not owned. The pointer changes between the two reset calls so that no
    // view asks for rows of the old store while the new one is set.
    beginResetModel();
    m_store = store;
    endResetModel();
}

// For changes made in the store itself: call it after the store has changed. Views lose their
// current row here, so the caller has to focus one afterwards.
void TTagsProfilesModel::Reset()
{
    beginResetModel();
    endResetModel();
}

int TTagsProfilesModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, and without a store there are no rows at all.
    return parent.isValid() || !m_store ? 0 : m_store->Count();
}

QVariant TTagsProfilesModel::data(const QModelIndex &index, int role) const
{
    const TMatroskaTagsProfile *p = m_store && index.isValid() ? m_store->GetProfile(index.row()) : nullptr;
    if (!p)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return p->Name;
    if (role == Qt::DecorationRole)
        return ThemeOrStandardIcon(QStringLiteral("text-x-generic"), QStringLiteral("SP_FileIcon"));
    return {};
}

Qt::ItemFlags TTagsProfilesModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the empty area around the rows. It must take drops too, or a
    // profile could not be dropped below the last row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

// ---- view ---------------------------------------------------------------------------------------

TTagsProfilesView::TTagsProfilesView(TMkTagsProfiles &panel, QWidget *parent) : QTreeView(parent), m_panel(panel)
{
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TTagsProfilesView::dropEvent(QDropEvent *event)
{
    // Only the tree's own rows move; the store decides the order and the model follows.
    if (event->source() != this) {
        // Drags from the tags tree or from other programs are refused here.
        event->ignore();
        return;
    }
    const QModelIndex over = indexAt(event->position().toPoint());
    TProfileDrop where = TProfileDrop::On;
    switch (dropIndicatorPosition()) {
    case QAbstractItemView::AboveItem: where = TProfileDrop::Above; break;
    case QAbstractItemView::BelowItem: where = TProfileDrop::Below; break;
    default: break;
    }
    // With single selection the dragged row is also the current one, so no drag data has to be
    // read. A drop on the empty area passes -1 as the row under the mouse.
    const int source = currentIndex().row();
    const int target = ProfileDropTarget(source, over.isValid() ? over.row() : -1, where, model()->rowCount());
    // The view would remove the dragged row itself after a finished move. Reporting no action
    // while accepting the event prevents that, as the store has the order and the model is reset
    // from it.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // A negative target means that nothing moves.
    if (target >= 0)
        m_panel.MoveProfile(source, target);
}

void TTagsProfilesView::keyPressEvent(QKeyEvent *event)
{
    // The dispatch gets every key first, including the ones that move through the list below.
    DispatchTagsKey(this, event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Plain navigation keys still reach the tree. With a modifier they are left to the
        // dispatch alone.
        if (event->modifiers() == Qt::NoModifier) {
            QTreeView::keyPressEvent(event);
            return;
        }
        break;
    default: break;
    }
    // All other keys end here: the tree's own type-ahead search does not start and the key does
    // not travel on to the parent widgets.
    event->accept();
}

// ---- switches -----------------------------------------------------------------------------------

TUseTagValues_PoM::TUseTagValues_PoM(const TImageList *images, QWidget *parent) : QMenu(parent), m_images(images)
{
    // The action carries the number of its switch as data, which is how the images and clicks find
    // the switch again.
    for (int i = 0; i < UseTagValueItems; ++i)
        addAction(UseTagValueCaption(i))->setData(i);
}

void TUseTagValues_PoM::updateImages()
{
    const QList<QAction *> items = actions();
    for (QAction *a : items) {
        const bool on = m_use && UseTagValue(*m_use, a->data().toInt());
        // Image 5 ticked, 7 not (the window's 16-pixel list); a check mark where it has none.
        const QIcon icon = m_images ? m_images->Icon(on ? 5 : 7) : QIcon();
        a->setIcon(icon);
        // Without an image the item falls back to a check mark, which needs a checkable action, so
        // this comes before the checked state is set.
        a->setCheckable(icon.isNull());
        a->setChecked(on);
    }
}

void TUseTagValues_PoM::ShowUseTagValues(TUseTagValues *use, const QPoint &at)
{
    if (!use)
        return;
    // The pointer is kept beyond this call because clicks in the open list write through it, so
    // the switches must live as long as the menu is in use.
    m_use = use;
    updateImages();
    popup(at);
}

// The base class is not called, so no action is triggered and the menu does not close by itself. A
// release at x = 10 flips the switch of that row, one at x = 22 or beyond closes the list
// unchanged.
void TUseTagValues_PoM::mouseReleaseEvent(QMouseEvent *event)
{
    QAction *a = actionAt(event->position().toPoint());
    // A click on the image flips the switch and keeps the list open; anywhere else closes it.
    if (a && m_use && event->position().x() < 22) {
        ToggleUseTagValue(*m_use, a->data().toInt());
        updateImages();
        event->accept();
        return;
    }
    close();
}

// ---- panel --------------------------------------------------------------------------------------

TMkTagsProfiles::TMkTagsProfiles(TMT_Tags &editor, TPageControl *settings, TTabSheet *page,
                                 TComponentRegistry &registry, const TImageList *images, QObject *parent)
    : QObject(parent), m_editor(editor), m_settings(settings), m_images(images)
{
    // The folder setting is replaced by a usable folder before the store is opened on it. The
    // controls are built before the store is set, because setting it already needs the model.
    TagsProfilesFolder() = UsableTagsProfilesFolder(TagsProfilesFolder(), UserFilesFolder());
    build(page, registry);
    setStore(std::make_unique<TMatroskaTagsProfiles>(TagsProfilesFolder()));
    TagsProfilesFolderHook() = [this](const QString &folder) { ChangeFolder(folder); };
    EventHandlers().Set(QStringLiteral("MkTagsProfiles_CompsEnter"),
                        [this](TEventArgs &a) { ShowTagsProfilesHelp(a.Sender); });
}

TMkTagsProfiles::~TMkTagsProfiles()
{
    // Both the hook and the handler captured this panel, so they are replaced before it goes. The
    // handler name stays known and then does nothing.
    TagsProfilesFolderHook() = nullptr;
    EventHandlers().Set(QStringLiteral("MkTagsProfiles_CompsEnter"), [](TEventArgs &) {});
}

void TMkTagsProfiles::build(TTabSheet *page, TComponentRegistry &r)
{
    auto *content = new QWidget;
    auto *box = new QVBoxLayout(content);
    auto *rangeRow = new QHBoxLayout;
    Lbl_MkTagsProfiles_ActRng =
        makeProfiles(r, "Lbl_MkTagsProfiles_ActRng", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(163)));
    ChB_MkTagsProfiles_ActRngALL =
        makeProfiles(r, "ChB_MkTagsProfiles_ActRngALL", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(832)));
    rangeRow->addWidget(Lbl_MkTagsProfiles_ActRng);
    rangeRow->addWidget(ChB_MkTagsProfiles_ActRngALL);
    rangeRow->addStretch(1);
    box->addLayout(rangeRow);

    // The help of every control of the panel, by the handler's name.
    auto helpOnEnter = [](QWidget *w) {
        // Goes through the handler registered by name rather than calling the panel directly, so
        // the widget passed as sender is what selects the text.
        OnEvent(w, QEvent::Enter, [w](QEvent *) {
            TEventArgs a;
            a.Sender = w;
            EventHandlers().Call(QStringLiteral("MkTagsProfiles_CompsEnter"), a);
        });
    };
    auto *buttons = new QHBoxLayout;
    auto button = [&](const char *name, const char *theme, const char *standard, int help) {
        auto *b = makeProfiles(r, name, TComponentKind::SpeedButton, new TSpeedButton);
        b->setIcon(ThemeOrStandardIcon(QString::fromLatin1(theme), QString::fromLatin1(standard)));
        // The same help number is used again in ShowTagsProfilesHelp, so a changed number has to
        // be changed in both places.
        SetLanguageText(b, TLanguageTextSlot::Hint, 'h', help);
        b->setIconSize(QSize(22, 22));
        helpOnEnter(b);
        buttons->addWidget(b);
        return b;
    };
    SpB_MkTagsProfiles_ApplyData = button("SpB_MkTagsProfiles_ApplyData", "dialog-ok-apply", "SP_DialogApplyButton", 239);
    // The release is watched instead of the clicked signal, which comes for the left button only:
    // left applies the profile, right opens the list of switches.
    OnMouseRelease(SpB_MkTagsProfiles_ApplyData, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers) {
        if (b == Qt::LeftButton)
            ApplyProfile(false);
        else if (b == Qt::RightButton)
            ShowUseTagValues();
    });
    SpB_MkTagsProfiles_Append = button("SpB_MkTagsProfiles_Append", "list-add", "SP_ArrowDown", 240);
    // The two actions carry their captions; the help texts stay their hints.
    SetLanguageText(SpB_MkTagsProfiles_ApplyData, TLanguageTextSlot::Caption, TLangText::Component(875) + QStringLiteral("*"));
    SetLanguageText(SpB_MkTagsProfiles_Append, TLanguageTextSlot::Caption, TLangText::Component(876));
    buttons->addSpacing(12);
    SpB_MkTagsProfiles_Add = button("SpB_MkTagsProfiles_Add", "document-new", "SP_FileDialogNewFolder", 242);
    SpB_MkTagsProfiles_NameChange = button("SpB_MkTagsProfiles_NameChange", "edit-rename", "SP_FileDialogDetailedView", 244);
    SpB_MkTagsProfiles_Del = button("SpB_MkTagsProfiles_Del", "edit-delete", "SP_TrashIcon", 243);
    buttons->addStretch(1);
    box->addLayout(buttons);

    Lbl_MkTagsProfiles_Name = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(851));
    SetLanguageText(Lbl_MkTagsProfiles_Name, TLanguageTextSlot::Hint, 'h', 241);
    helpOnEnter(Lbl_MkTagsProfiles_Name);
    LaE_MkTagsProfiles_Name = makeProfiles(r, "LaE_MkTagsProfiles_Name", TComponentKind::LabelledEdit, new QLineEdit);
    LaE_MkTagsProfiles_Name->setClearButtonEnabled(true);
    Lbl_MkTagsProfiles_Name->setBuddy(LaE_MkTagsProfiles_Name);
    SetLanguageText(LaE_MkTagsProfiles_Name, TLanguageTextSlot::Hint, 'h', 241);
    helpOnEnter(LaE_MkTagsProfiles_Name);
    // Keys of the name field go to the same dispatch as those of the tree and come back through
    // HotkeyAction, where the sender tells the two apart.
    OnEvent(LaE_MkTagsProfiles_Name, QEvent::KeyPress, this,
            [this](QEvent *event) { DispatchTagsKey(LaE_MkTagsProfiles_Name, static_cast<QKeyEvent *>(event)); });
    Lbl_MkTagsProfiles_Name->setBuddy(LaE_MkTagsProfiles_Name);
    box->addWidget(Lbl_MkTagsProfiles_Name);
    box->addWidget(LaE_MkTagsProfiles_Name);

    VST_MkTagsProfiles = makeProfiles(r, "VST_MkTagsProfiles", TComponentKind::VirtualStringTree, new TTagsProfilesView(*this));
    m_model = new TTagsProfilesModel(this);
    VST_MkTagsProfiles->setModel(m_model);
    box->addWidget(VST_MkTagsProfiles, 2);
    Lbl_MkTagsProfiles_Info = makeProfiles(r, "Lbl_MkTagsProfiles_Info", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(539)));
    box->addWidget(Lbl_MkTagsProfiles_Info);
    Mem_MkTagsProfiles_Info = makeProfiles(r, "Mem_MkTagsProfiles_Info", TComponentKind::Memo, new QPlainTextEdit);
    Lbl_MkTagsProfiles_Info->setBuddy(Mem_MkTagsProfiles_Info);
    Mem_MkTagsProfiles_Info->setReadOnly(true);
    Mem_MkTagsProfiles_Info->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->addWidget(Mem_MkTagsProfiles_Info, 3);
    if (page->layout())
        page->layout()->addWidget(content);
    else
        (new QVBoxLayout(page))->addWidget(content);

    for (QWidget *w : std::initializer_list<QWidget *>{Lbl_MkTagsProfiles_ActRng, ChB_MkTagsProfiles_ActRngALL})
        helpOnEnter(w);
    SetLanguageText(ChB_MkTagsProfiles_ActRngALL, TLanguageTextSlot::Hint, 'h', 238);
    CBE_MkTags_UseTagValues = new TUseTagValues_PoM(m_images, VST_MkTagsProfiles);
    r.Register(CBE_MkTags_UseTagValues, QStringLiteral("CBE_MkTags_UseTagValues"), TComponentKind::PopupMenu);

    // The selection model exists only once the view has its model, so this connection must stay
    // after setModel.
    connect(VST_MkTagsProfiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { focusChanged(); });
    // A selection model emits no signal when its model is reset. Without this connection the panel
    // would keep pointing at a profile that may be gone.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { focusChanged(); });
    connect(VST_MkTagsProfiles, &QAbstractItemView::doubleClicked, this, [this] { ApplyProfile(false); });
    connect(ChB_MkTagsProfiles_ActRngALL, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updating)
            m_allTabs = on;
    });
    connect(SpB_MkTagsProfiles_Append, &QToolButton::clicked, this, [this] { AppendProfile(false); });
    connect(SpB_MkTagsProfiles_NameChange, &QToolButton::clicked, this, [this] { RenameProfile(); });
    connect(SpB_MkTagsProfiles_Add, &QToolButton::clicked, this, [this] { AddProfile(); });
    connect(SpB_MkTagsProfiles_Del, &QToolButton::clicked, this, [this] { DeleteProfile(); });
}

// Everything that points into the old store is cleared first, and the model is moved to the new
// store before the old one is destroyed by the assignment. The reset runs focusChanged while
// m_store is still the old one; that works because no row is current then and the store is not
// asked.
void TMkTagsProfiles::setStore(std::unique_ptr<TMatroskaTagsProfiles> store)
{
    m_current = nullptr;
    m_last = nullptr;
    m_currentIndex = -1;
    m_model->SetStore(store.get());
    // The old store writes its order when it changed.
    m_store = std::move(store);
}

void TMkTagsProfiles::ChangeFolder(const QString &folder)
{
    // A folder that cannot be used is replaced in the same way as at the start. Read errors are
    // told last, when the new list is already shown.
    setStore(std::make_unique<TMatroskaTagsProfiles>(UsableTagsProfilesFolder(folder, UserFilesFolder())));
    FocusFirst(false);
    SayReadErrors();
}

void TMkTagsProfiles::SayReadErrors()
{
    const QString errors = m_store ? m_store->ErrorText.trimmed() : QString();
    if (!errors.isEmpty())
        ShowErrorMessage(errors);
}

// Makes the row current and brings the panel's state in line with it. A row out of range, such as
// -1 after the last profile was deleted or 0 in an empty list, only refreshes that state.
void TMkTagsProfiles::focusRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        focusChanged();
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    VST_MkTagsProfiles->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    // Needed when the row was already current, since no change is signalled then. After a real
    // change it runs a second time with the same result.
    focusChanged();
}

void TMkTagsProfiles::FocusFirst(bool takeFocus)
{
    focusRow(0);
    // A hidden or disabled tree is not given the keyboard focus; the row is made current either
    // way.
    if (takeFocus && VST_MkTagsProfiles->isVisible() && VST_MkTagsProfiles->isEnabled())
        VST_MkTagsProfiles->setFocus();
}

void TMkTagsProfiles::focusChanged()
{
    const QModelIndex i = VST_MkTagsProfiles->currentIndex();
    // The pointer belongs to the store and is good only until the next change of the list; index
    // and pointer are always set together, -1 going with null.
    m_current = i.isValid() ? m_store->GetProfile(i.row()) : nullptr;
    m_currentIndex = m_current ? i.row() : -1;
    if (!m_current) {
        // Only the text dump is emptied. The name field keeps what was typed, so it can still
        // serve as the name of a new profile.
        Mem_MkTagsProfiles_Info->clear();
        return;
    }
    QString text;
    m_current->Tags->DumpAsText(text);
    Mem_MkTagsProfiles_Info->setPlainText(text);
    LaE_MkTagsProfiles_Name->setText(m_current->Name);
}

bool TMkTagsProfiles::ValidateName(const QString &name)
{
    // Zero lets the name pass. A positive result is the number of the message to show; a negative
    // one refuses the name without a message.
    const int text = CheckProfileName(name, *m_store);
    if (text > 0)
        SetStatusText(StatusColorError, LangDialogText(text), true);
    return text == 0;
}

namespace {
// One entry per tab in tab order, so a position in this list is also a tab index. The tags stay
// owned by their tabs.
std::vector<TMkTags *> tabTags(const TMT_Tags &editor)
{
    std::vector<TMkTags *> tags;
    for (int i = 0; i < editor.TabCount(); ++i)
        tags.push_back(editor.GetTagsTab(i)->Tags.get());
    return tags;
}
} // namespace

// Writes the profile's values into the current tab or, with the range switch on, into all tabs, as
// far as the switches allow. With useLast it takes the profile last applied or appended, whatever
// row is focused now.
void TMkTagsProfiles::ApplyProfile(bool useLast)
{
    TMatroskaTagsProfile *p = useLast ? m_last : m_current;
    // Remembered before the tab is checked, so the choice holds even when there is no tab to apply
    // it to.
    if (!useLast && p)
        m_last = p;
    TMT_TagsTab *tab = m_editor.CurrentTab();
    if (!p || !tab)
        return;
    if (!ApplyProfileToTabs(*p, tabTags(m_editor), m_editor.CurrentIndex(), m_allTabs, Switches))
        return;
    // Every tab's tree is refreshed, whichever tabs were changed, and then the edit panel, which
    // would otherwise go on showing the old values.
    for (int i = 0; i < m_editor.TabCount(); ++i)
        m_editor.GetTagsTab(i)->Model->Refresh();
    if (m_editor.EditPanel)
        m_editor.EditPanel->Refill();
    statusOk(284);
}

void TMkTagsProfiles::AppendProfile(bool useLast)
{
    TMatroskaTagsProfile *p = useLast ? m_last : m_current;
    if (!useLast && p)
        m_last = p;
    if (!p)
        return;
    // Appending can start from nothing, unlike applying: a tab without a first element is made.
    // This happens before the list of tabs is collected, so the new tab is part of it. The check
    // is repeated in case none could be made.
    if (!m_editor.CurrentTab())
        m_editor.AddTagsTab(false);
    if (!m_editor.CurrentTab())
        return;
    // The call returns the indexes of the tabs to fill, and only those trees take up the added
    // elements.
    for (int i : AppendProfileToTabs(*p, tabTags(m_editor), m_editor.CurrentIndex(), m_allTabs))
        m_editor.FillTagsTree(m_editor.GetTagsTab(i), true);
    statusOk(285);
}

// Stores the tags of the current tab as a new profile under the typed name. Without a tab there is
// nothing to store, and a refused name leaves the store untouched.
void TMkTagsProfiles::AddProfile()
{
    TMT_TagsTab *tab = m_editor.CurrentTab();
    if (!tab)
        return;
    const QString name = LaE_MkTagsProfiles_Name->text();
    if (!ValidateName(name))
        return;
    if (!m_store->AddProfile(name, tab->Tags.get())) {
        ShowErrorMessage(m_store->ErrorText);
        return;
    }
    m_model->Reset();
    // The new profile comes first.
    focusRow(0);
    statusOk(289);
}

void TMkTagsProfiles::RenameProfile()
{
    if (!m_current)
        return;
    const QString name = LaE_MkTagsProfiles_Name->text();
    if (!ValidateName(name))
        return;
    // The row keeps its place, so a data change for this one row is enough. With a reset the
    // current row would be lost. A failure without an error text passes silently.
    if (m_store->RenameProfile(m_current, name)) {
        statusOk(287);
        const int row = m_currentIndex;
        emit m_model->dataChanged(m_model->index(row, 0), m_model->index(row, 0));
    } else if (!m_store->ErrorText.isEmpty()) {
        ShowErrorMessage(m_store->ErrorText);
    }
}

void TMkTagsProfiles::DeleteProfile()
{
    if (!m_current)
        return;
    const int row = m_currentIndex;
    // Chosen while the count still includes the profile. Of three profiles, deleting row 0 gives
    // 0, the one that moves up; deleting row 2 gives 1, the new last one; deleting the only
    // profile gives -1.
    const int next = m_store->Count() > 1 ? (row + 1 < m_store->Count() ? row : row - 1) : -1;
    TMatroskaTagsProfile *deleted = m_current;
    if (!m_store->DeleteProfile(row)) {
        ShowErrorMessage(m_store->ErrorText);
        return;
    }
    // The remembered profile must not outlive its entry in the store, or a later call with useLast
    // would use a deleted one. The old pointer is only compared here, not followed.
    if (m_last == deleted)
        m_last = nullptr;
    m_current = nullptr;
    m_model->Reset();
    focusRow(next);
}

// The target is the row the profile has after the move, which is why the same number is focused at
// the end. Equal or out-of-range rows change nothing.
void TMkTagsProfiles::MoveProfile(int source, int target)
{
    if (source < 0 || target < 0 || source == target || source >= m_store->Count() || target >= m_store->Count())
        return;
    m_store->MoveProfile(source, target);
    m_model->Reset();
    focusRow(target);
}

// The sender selects the group of key actions, so one key can mean different things in the list
// and in the name field. A key without an action there does nothing.
void TMkTagsProfiles::HotkeyAction(QObject *sender, int key, int shift)
{
    if (!HotKeysStore)
        return;
    // The component, group and action names are lookup keys into the hotkey store, so they have to
    // match its entries exactly.
    const QString component = QStringLiteral("Matroska Tags Profile");
    if (sender == VST_MkTagsProfiles) {
        const QString action = HotKeysStore->FindComponentAction(component, QStringLiteral("VST - Tags Profiles"), key, shift);
        if (action == QLatin1String("Delete Tags Profile"))
            DeleteProfile();
        else if (action == QLatin1String("Apply Tags Profile"))
            ApplyProfile(false);
        else if (action == QLatin1String("Append Tags Profile"))
            AppendProfile(false);
    } else if (sender == LaE_MkTagsProfiles_Name) {
        const QString action = HotKeysStore->FindComponentAction(component, QStringLiteral("LaE - Profile Name"), key, shift);
        if (action == QLatin1String("Change Profile Name"))
            RenameProfile();
        else if (action == QLatin1String("Add Tags Profile"))
            AddProfile();
    }
}

void TMkTagsProfiles::ShowTagsProfilesHelp(QObject *control)
{
    int text = 0;
    if (control == Lbl_MkTagsProfiles_ActRng || control == ChB_MkTagsProfiles_ActRngALL)
        text = 238;
    else if (control == SpB_MkTagsProfiles_ApplyData)
        text = 239;
    else if (control == SpB_MkTagsProfiles_Append)
        text = 240;
    else if (control == Lbl_MkTagsProfiles_Name || control == LaE_MkTagsProfiles_Name)
        text = 241;
    else if (control == SpB_MkTagsProfiles_Add)
        text = 242;
    else if (control == SpB_MkTagsProfiles_Del)
        text = 243;
    else if (control == SpB_MkTagsProfiles_NameChange)
        text = 244;
    // A control that is not in the list above leaves the number at 0, and the help text shown
    // before stays.
    if (text)
        ShowHelpText(LangHelpText(text));
}

void TMkTagsProfiles::ShowUseTagValues()
{
    // Beside the tags tree: 78 pixels down, 10 pixels right of its page control.
    QWidget *tree = m_editor.TagsPageControl();
    // The mouse position is the fallback when the page control no longer exists.
    QPoint at = QCursor::pos();
    if (tree)
        at = tree->mapToGlobal(QPoint(tree->width() + 10, 78));
    // The list works directly on the panel's switches, so a flip counts from the next ApplyProfile
    // on. AppendProfile does not consult them.
    CBE_MkTags_UseTagValues->ShowUseTagValues(&Switches, at);
}

// ---- unit ---------------------------------------------------------------------------------------

TMkTagsProfiles *TagsProfilesPanel() { return panelPointer(); }

// Brings the profiles page to the front and builds the panel the first time. Later calls only
// switch the page and leave the focused profile as it is.
void OpenTagsProfiles(TMT_Tags &editor)
{
    TPageControl *settings = editor.SettingsPageControl();
    TTabSheet *page = editor.ProfilesPage();
    if (!settings || !page)
        return;
    if (settings->currentWidget() != page)
        settings->setCurrentWidget(page);
    if (panelPointer())
        return;
    try {
        // The editor becomes the parent and so deletes the panel. The pointer is set only when the
        // constructor has finished.
        panelPointer() = new TMkTagsProfiles(editor, settings, page, editor.Registry(), editor.Images(), &editor);
    } catch (const std::exception &e) {
        ShowErrorMessage(QString::fromLocal8Bit(e.what()));
        delete panelPointer().data();
        return;
    }
    TMkTagsProfiles *panel = panelPointer();
    // Hidden only after the panel was built: when that fails, the start panel stays visible and
    // the next opening tries again.
    if (QWidget *start = editor.ProfilesStartPanel())
        start->hide();
    panel->FocusFirst(true);
    panel->SayReadErrors();
}
