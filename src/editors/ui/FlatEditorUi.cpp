/*
 * Builds and runs the window side shared by two flat chapter editors, OGG and multiAVCHD: the tree
 * popup, the tabs with one chapter tree each, and the edit fields beside them. TFlatTreeView turns
 * drags and wheel turns into signals; TFlatPagesView passes these on through the callbacks in
 * Events, naming each tab by a slot number kept on its sheet. TFlatChapterView adds the time,
 * thumbnail and name edits and works through the callbacks in m_edits. The popup has to be built,
 * and its items registered, before BindFlatTreePopup looks them up by name. While m_syncing is
 * set, header and focus signals caused by the code itself are ignored.
 */
#include "FlatEditorUi.h"

#include "settings/SettingsInterface.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/EventHooks.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/Icons.h"
#include "model/TimesEx.h"

#include <QAbstractButton>
#include <QDrag>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWheelEvent>

// ---- helpers of both flat editors ----------------------------------------------------------------------------

QIcon FlatEditorIcon(const TImageList *images, int image)
{
    // A null image list is allowed and leads straight to the theme icons below.
    QIcon icon = images ? images->Icon(image) : QIcon();
    if (!icon.isNull())
        return icon;
    // Numbers the window's lists leave empty: the theme's icon for the same meaning.
    static const QHash<int, const char *> themed = {
        {8, "view-refresh"},    {12, "document-new"},    {13, "list-add"},          {14, "go-top"},
        {15, "go-bottom"},      {16, "go-previous"},     {17, "go-next"},           {18, "edit-copy"},
        {19, "edit-delete"},    {20, "applications-utilities"}, {21, "go-up"},      {22, "go-down"},
        {24, "edit-copy"},      {25, "edit-cut"},        {26, "edit-paste"},        {28, "bookmark-new"},
        {48, "document-edit"},  {49, "appointment-new"}, {50, "video-x-generic"},   {51, "media-optical"},
        {127, "edit-cut"},      {1, "text-x-generic"},   {2, "media-optical"},      {9, "format-justify-left"},
        {10, "appointment-soon"}, {11, "format-text-bold"}};
    // A number missing from the table gives an empty icon, so the caller's item simply shows none.
    const auto it = themed.constFind(image);
    return it == themed.constEnd() ? QIcon() : ThemeOrStandardIcon(QString::fromLatin1(it.value()), QString());
}

// Works on a copy of the edit's own palette, so just the background changes: white for a valid
// text, the time error colour for a refused one.
void SetEditColor(QLineEdit *edit, bool valid)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : ToQColor(TimeErrorColor()));
    edit->setPalette(p);
}

void FocusAfterRefusal(QLineEdit *edit)
{
    // The zero timer runs after the current event is done, when the focus change in progress has
    // finished and can no longer take the focus away again. The edit is the timer's context, so
    // nothing runs if it is deleted first. Visibility is tested then, not now, because the page
    // may have changed in between.
    QTimer::singleShot(0, edit, [edit] {
        if (edit->isVisible() && edit->isEnabled())
            edit->setFocus();
    });
}

// Returns false when nothing was chosen. The side panel path writes text and append even then, so
// callers have to test the result before using them.
bool PickFavorite(QWidget *anchor, QString &text, bool &append)
{
    // The side window's favourites panel leaves its choice in the store.
    if (IFrm_DFF *side = Features().Frm_DFF; side && FavoritesStore) {
        side->ShowFavorites(fttChapName);
        text = FavoritesStore->FavText();
        append = FavoritesStore->FavAppend();
        return !text.isEmpty();
    }
    // Without it: a menu of the chapter-name favourites at the button.
    QMenu menu(anchor);
    const QStringList favorites = FavoritesStore ? FavoritesStore->FavoriteList(fttChapName) : QStringList();
    if (FavoritesStore)
        FavoritesStore->SetCurrentFavoriteType(fttChapName);
    // An entry can carry more after "||", and the menu shows just the part before it: "Intro||x"
    // appears as "Intro". An entry without the separator is shown whole.
    for (const QString &favorite : favorites)
        menu.addAction(favorite.section(QStringLiteral("||"), 0, 0))->setData(favorite);
    // An empty list still gets one disabled line, so the user sees a menu with an explanation
    // instead of nothing. The isEnabled() test after exec keeps that line from counting as a
    // choice.
    if (favorites.isEmpty())
        WithLanguageText(menu.addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(380))->setEnabled(false);
    SetLanguageText(&menu, TLanguageTextSlot::Hint, TLangText::Help(110)); // made for this one showing
    // exec() blocks until the menu closes. The menu opens at the lower left corner of the button,
    // or at the mouse pointer when there is no anchor.
    const QAction *chosen = menu.exec(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
    if (!chosen || !chosen->isEnabled())
        return false;
    // The shown text is what goes back to the caller, so whatever followed "||" in the entry is
    // not part of it.
    text = chosen->text();
    // With Ctrl held the favourite goes after the text already there.
    append = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    return true;
}

// The popup items of both flat editors: prefix "Mit_OGG_VST_" or "Mit_AVCHD_VST_".
void BuildFlatTreePopup(TComponentRegistry &r, QMenu *popup, const QString &prefix, const TImageList *im)
{
    // A row without a name is a separator; "Features" opens the tools' submenu for the rows after it.
    static const struct
    {
        const char *suffix;
        // Number of the caption among the component texts, so the item follows the language.
        int text;
        // Number handed to FlatEditorIcon, which falls back to a theme icon when the image list
        // has none.
        int image;
    } rows[] = {{"AddFirst", 45, 14},    {"AddLast", 48, 15},   {"AddBefore", 46, 16},  {"AddAfter", 47, 17},
                {nullptr, 0, 0},         {"Duplicate", 49, 18}, {"MoveUp", 52, 21},     {"MoveDown", 53, 22},
                {"Delete", 50, 19},      {nullptr, 0, 0},       {"Copy", 57, 24},       {"Cut", 58, 25},
                {"Paste", 59, 26},       {nullptr, 0, 0},       {"Features", 51, 20},   {"MultiChaps", 29, 13},
                {"ChapNaming", 152, 48}, {"TimeEdit", 168, 49}, {"SplitChaps", 899, 127}, {nullptr, 0, 0},
                {"SourceFPS", 241, 50},  {"DiskFiles", 242, 51}};
    // The menu that receives the next row. It starts as the popup and moves to the submenu at
    // "Features", with no way back, so the order of the rows decides where each item lands, the
    // later separator included.
    QMenu *menu = popup;
    for (const auto &row : rows) {
        if (!row.suffix) {
            menu->addSeparator();
            continue;
        }
        // The registered name is prefix plus suffix, for example "Mit_OGG_VST_" and "AddFirst"
        // give "Mit_OGG_VST_AddFirst". BindFlatTreePopup composes the same names, so a suffix
        // changed here has to change there too.
        const QString name = prefix + QLatin1String(row.suffix);
        if (qstrcmp(row.suffix, "Features") == 0) {
            // A submenu is reached through its menuAction(), so that action takes the caption and
            // the registration in place of an ordinary item.
            menu = popup->addMenu(FlatEditorIcon(im, row.image), QString());
            SetLanguageText(menu->menuAction(), TLanguageTextSlot::Caption, TLangText::Component(row.text));
            r.Register(menu->menuAction(), name, TComponentKind::MenuItem);
            continue;
        }
        QAction *a = FlatMenuItem(r, menu, name, TLangText::Component(row.text), FlatEditorIcon(im, row.image));
        if (qstrcmp(row.suffix, "Copy") == 0)
            a->setShortcutVisibleInContextMenu(false);
    }
}

QAction *FlatMenuItem(TComponentRegistry &r, QMenu *menu, const QString &name, const TLangText &caption, const QIcon &icon)
{
    // The action starts without text because WithLanguageText supplies the caption and ties it to
    // the language.
    QAction *a = WithLanguageText(menu->addAction(icon, QString()), TLanguageTextSlot::Caption, caption);
    r.Register(a, name, TComponentKind::MenuItem);
    return a;
}

// Puts the label in column 0 and the edit in column 1 of the given grid row. Just the edit is
// registered, so the label cannot be looked up by name.
QLineEdit *FlatLabelledEdit(TComponentRegistry &r, const QString &name, int textId, const QString &suffix, QWidget *parent,
                            QGridLayout *grid, int row)
{
    auto *label = new QLabel(parent);
    SetLanguageText(label, TLanguageTextSlot::Caption, 'c', textId, suffix);
    auto *edit = new QLineEdit(parent);
    r.Register(edit, name, TComponentKind::LabelledEdit);
    // With the buddy set, a mnemonic in the label's text moves the focus to the edit.
    label->setBuddy(edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

TSpeedButton *FlatSpeedButton(TComponentRegistry &r, const QString &name, const QIcon &icon, int size, int helpId,
                              QWidget *parent)
{
    auto *sb = new TSpeedButton(parent);
    r.Register(sb, name, TComponentKind::SpeedButton);
    sb->setIcon(icon);
    sb->setIconSize(QSize(size, size));
    sb->setAutoRaise(true);
    SetHelpHint(sb, helpId);
    return sb;
}

TSpeedButton *FlatDupTimesButton(TComponentRegistry &r, const QString &name, QWidget *parent)
{
    // ImL_24 has to be registered before this call. If it holds no image 8, FlatEditorIcon
    // supplies the theme's refresh icon.
    TSpeedButton *dup = FlatSpeedButton(r, name, FlatEditorIcon(r.Get<TImageList>(QStringLiteral("ImL_24")), 8), 24, 262, parent);
    // The hint joins two texts, the caption on the first line and the help text below it.
    SetLanguageText(dup, TLanguageTextSlot::Hint, TLangText::Component(916) + QStringLiteral("\n") + TLangText::Help(262));
    return dup;
}

// The tree popup's items act on the editor the same way in both flat editors.
void BindFlatTreePopup(TComponentRegistry &r, const QString &prefix, IChapterEditor &editor, QObject *context)
{
    // Finds the item by its registered name and connects it with context as receiver, so the
    // connections end when context is destroyed. The helper captures by reference, which is fine
    // because it is used during this call alone; the run functions outlive it and must not do the
    // same.
    auto on = [&](const char *suffix, std::function<void()> run) {
        QAction *a = r.Get<QAction>(prefix + QLatin1String(suffix));
        QObject::connect(a, &QAction::triggered, context, std::move(run));
    };
    // The handlers hold this pointer by value, since they run long after the function has
    // returned. The editor therefore has to exist for as long as the items can be triggered.
    IChapterEditor *e = &editor;
    on("AddFirst", [e] { e->AddElement(itFirst, dtChapter); });
    on("AddLast", [e] { e->AddElement(itLast, dtChapter); });
    on("AddBefore", [e] { e->AddElement(itBefore, dtChapter); });
    on("AddAfter", [e] { e->AddElement(itAfter, dtChapter); });
    on("Duplicate", [e] { e->DuplicateElement(); });
    on("MoveUp", [e] { e->MoveElement(true); });
    on("MoveDown", [e] { e->MoveElement(false); });
    on("Delete", [e] { e->DeleteElement(); });
    on("Copy", [e] { e->CopyElement(false); });
    on("Cut", [e] { e->CopyElement(true); });
    on("Paste", [e] { e->PasteElement(false); });
    // FeatureBar is tested on each click and not while binding, so it may be set later, and a
    // click without it does nothing.
    on("MultiChaps", [] { if (FeatureBar) FeatureBar->OpenMultiChaps(); });
    on("ChapNaming", [] { if (FeatureBar) FeatureBar->OpenChapNaming(); });
    on("TimeEdit", [] { if (FeatureBar) FeatureBar->OpenTimeEdit(); });
    // "SplitChaps" is bound by the window together with the feature bar's split button.
    on("SourceFPS", [] { if (FeatureBar) FeatureBar->OpenSourceFPS(true); });
    on("DiskFiles", [] { if (FeatureBar) FeatureBar->OpenDiscFiles(true); });
}

namespace {
// Private format for a dragged row; its data is the row number as decimal text.
const char *const kFlatRowMime = "application/x-mv-flat-row";
// Property on each sheet that holds the editor's slot number. Tab positions shift when pages are
// inserted or removed, while the slot stays with its sheet.
const char *const kSlotProperty = "mvSlot";
} // namespace

// ---- the tree --------------------------------------------------------------------------------

TFlatTreeView::TFlatTreeView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    // Lets the view measure one row instead of all of them. It holds just as long as every row has
    // the same height.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Makes the tree emit customContextMenuRequested, which AddPage connects to the popup.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAlternatingRowColors(true);
    setProperty(TabTreeProperty, true);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
}

// Replaces the base class's drag, which would ask the model for the data and remove the source row
// after a move. Here just the row number travels, and the move itself is left to the receiver of
// RowDropped.
void TFlatTreeView::startDrag(Qt::DropActions)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    m_dragRow = index.row();
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kFlatRowMime), QByteArray::number(m_dragRow));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec() returns after the drop or the cancel, so m_dragRow is valid exactly during the drag
    // and is -1 otherwise.
    drag->exec(Qt::MoveAction);
    m_dragRow = -1;
}

// Rows move within one tree only: a row of another tab's tree is refused.
void TFlatTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kFlatRowMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Accepts every spot in the tree, the space below the last row too. Where the row goes is worked
// out once, in dropEvent.
void TFlatTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kFlatRowMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TFlatTreeView::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !event->mimeData()->hasFormat(QString::fromLatin1(kFlatRowMime))) {
        event->ignore();
        return;
    }
    const int from = event->mimeData()->data(QString::fromLatin1(kFlatRowMime)).toInt();
    const QPoint pos = event->position().toPoint();
    const QModelIndex target = indexAt(pos);
    int mode = 0; // nowhere
    if (target.isValid()) {
        const QRect r = visualRect(target);
        const int quarter = qMax(1, r.height() / 4);
        // The row is split into a top quarter (1, before), the middle (2, on the row) and a bottom
        // quarter (3, after). For a row 20 high with top 40 and bottom 59 the quarter is 5: y up
        // to 44 gives 1, 45 to 54 gives 2, and 55 upward gives 3. The minimum of 1 keeps an edge
        // zone on very low rows.
        mode = pos.y() < r.top() + quarter ? 1 : (pos.y() > r.bottom() - quarter ? 3 : 2);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The base class is not called, so the view changes no data itself. A drop outside the rows is
    // reported as target -1 with mode 0.
    emit RowDropped(from, target.isValid() ? target.row() : -1, mode);
}

void TFlatTreeView::wheelEvent(QWheelEvent *event)
{
    // Only the direction counts, so a fast turn gives one step per event whatever its size. The
    // event is accepted even without a vertical part, so neither the tree nor a parent scrolls
    // with it.
    const int delta = event->angleDelta().y();
    if (delta != 0)
        emit WheelStep(delta > 0);
    event->accept();
}

// ---- the pages -------------------------------------------------------------------------------

void SetEditorTabIcon(QWidget *page, const QIcon &icon)
{
    // Climbs to the nearest page control above the page. The page has to be a tab of that control
    // itself; for a widget deeper inside, indexOf() finds no tab.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *pc = qobject_cast<TPageControl *>(w)) {
            pc->setTabIcon(pc->indexOf(page), icon);
            return;
        }
}

TFlatPagesView::TFlatPagesView(TPageControl *pages, QMenu *treePopup, QMenu *headerPopup, QList<TFlatColumn> columns,
                               int nameColumn, bool *resizeAll, bool storeNameWidth, TImageList *images16,
                               QObject *parent)
    : QObject(parent), m_pages(pages), m_treePopup(treePopup), m_headerPopup(headerPopup),
      m_columns(std::move(columns)), m_nameColumn(nameColumn), m_resizeAll(resizeAll),
      m_storeNameWidth(storeNameWidth), m_images(images16)
{
    // The callback is looked up when the tab changes, so Events may be filled after construction.
    // Removing the last tab gives index -1, which is passed on as slot -1.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (Events.TabShown)
            Events.TabShown(index >= 0 ? SlotOfSheet(m_pages->widget(index)) : -1);
    });
}

int TFlatPagesView::SlotOfSheet(const QWidget *sheet) const
{
    if (!sheet)
        return -1;
    const QVariant v = sheet->property(kSlotProperty);
    return v.isValid() ? v.toInt() : -1;
}

// Searches the tabs each time instead of keeping a map, so there is nothing to update when tabs
// are inserted, moved or removed.
QWidget *TFlatPagesView::Sheet(int slot) const
{
    for (int i = 0; i < m_pages->count(); ++i)
        if (SlotOfSheet(m_pages->widget(i)) == slot)
            return m_pages->widget(i);
    return nullptr;
}

QTreeView *TFlatPagesView::Tree(int slot) const
{
    QWidget *sheet = Sheet(slot);
    return sheet ? sheet->findChild<QTreeView *>() : nullptr;
}

void TFlatPagesView::AddPage(int slot, QAbstractItemModel *model, const TFlatTabLabels &labels, TInsertType placement)
{
    // Taken before the insertion, because itBefore and itAfter are meant relative to the tab that
    // is current now.
    const int before = m_pages->currentIndex();
    auto *sheet = new TTabSheet;
    // Has to be set before SetLabels below, which finds the sheet through this property.
    sheet->setProperty(kSlotProperty, slot);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel;
    SetLanguageText(caption, TLanguageTextSlot::Caption, 'c', 16, QStringLiteral(":"));
    caption->setObjectName(QStringLiteral("mvCaptionLabel"));
    auto *path = new QLabel;
    // SetLabels finds the label by this object name.
    path->setObjectName(QStringLiteral("mvPathLabel"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Ignoring the text's width keeps a long path from widening the window; the tooltip set in
    // SetLabels has it in full.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(caption);
    row->addSpacing(4);
    row->addWidget(path, 1);
    layout->addLayout(row);

    auto *tree = new TFlatTreeView;
    // A view does not own its model, so the caller keeps it and it has to stay until RemovePage
    // detaches it.
    tree->setModel(model);
    layout->addWidget(tree, 1);
    QHeaderView *header = tree->header();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    header->setSectionsClickable(false);
    // Stretching would change the last column's width on its own and so spoil the width kept in
    // the settings.
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);

    // The end is the default and also serves the first page. With 3 tabs and tab 1 current,
    // itFirst gives 0, itBefore 1, itAfter 2 and any other placement 3.
    int position = m_pages->count();
    if (before >= 0) {
        switch (placement) {
        case itFirst: position = 0; break;
        case itBefore: position = before; break;
        case itAfter: position = before + 1; break;
        default: break;
        }
    }
    {
        // Inserting the first tab, or one in front of the current tab, changes the current index.
        // Without the block, TabShown would fire for a page that is still half built.
        const QSignalBlocker block(m_pages);
        m_pages->insertTab(position, sheet, QString());
    }
    SetLabels(slot, labels);
    m_syncing = true;
    applyColumns(tree, Events.NameWidth ? Events.NameWidth(SheetWidth()) : 200);
    m_syncing = false;

    // The selection model exists only since setModel(), so this connection has to come after it.
    // The m_syncing test keeps a focus set by FocusRow from coming back as a user action.
    connect(tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, slot](const QModelIndex &current) {
                if (!m_syncing && Events.FocusChanged)
                    Events.FocusChanged(slot, current.isValid() ? current.row() : -1);
            });
    connect(tree, &TFlatTreeView::RowDropped, this, [this, slot](int from, int target, int mode) {
        if (Events.RowDropped)
            Events.RowDropped(slot, from, target, mode);
    });
    connect(tree, &TFlatTreeView::WheelStep, this, [this](bool up) {
        if (Events.WheelStep)
            Events.WheelStep(up);
    });
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint &pos) {
        if (!m_treePopup)
            return;
        // Called before the popup opens, so changes made to its items there are already visible.
        if (Events.PopupAboutToShow)
            Events.PopupAboutToShow();
        m_treePopup->popup(tree->viewport()->mapToGlobal(pos));
    });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &pos) {
        if (m_headerPopup)
            m_headerPopup->popup(header->mapToGlobal(pos));
    });
    // Connected after the first applyColumns, so laying out the new page does not count as the
    // user's resizing.
    connect(header, &QHeaderView::sectionResized, this, [this, tree](int column, int, int newWidth) {
        columnResized(tree, column, newWidth);
    });
    connect(header, &QHeaderView::sectionMoved, this, [this, tree](int, int, int) { columnMoved(tree); });
    WatchKeys(tree);

    // The new page becomes current: the logic learns it from the caller, not from here.
    const QSignalBlocker block(m_pages);
    m_pages->setCurrentIndex(position);
}

void TFlatPagesView::RemovePage(int slot)
{
    QWidget *sheet = Sheet(slot);
    if (!sheet)
        return;
    QTreeView *tree = sheet->findChild<QTreeView *>();
    if (tree)
        tree->setModel(nullptr); // the model goes with the tab, after the page
    const int index = m_pages->indexOf(sheet);
    // removeTab() takes the page out without deleting it, hence the delete that follows. Signals
    // are not blocked here, so if the current tab goes, TabShown reports the one that takes its
    // place, or -1 after the last.
    m_pages->removeTab(index);
    delete sheet;
}

// Signals stay on, so TabShown fires when the tab really changes; for a tab that is already
// current nothing happens.
void TFlatPagesView::ShowPage(int slot)
{
    if (QWidget *sheet = Sheet(slot))
        m_pages->setCurrentIndex(m_pages->indexOf(sheet));
}

void TFlatPagesView::SetLabels(int slot, const TFlatTabLabels &labels)
{
    QWidget *sheet = Sheet(slot);
    if (!sheet)
        return;
    const int index = m_pages->indexOf(sheet);
    sheet->setProperty("mvImageIndex", labels.Image); // the shell's tab lists show it
    m_pages->setTabText(index, labels.Caption);
    m_pages->setTabToolTip(index, labels.PathText);
    if (m_images)
        m_pages->setTabIcon(index, FlatEditorIcon(m_images, labels.Image));
    // The texts of a tab without a file (components 15 OGG, 60 multiAVCHD) follow the language.
    auto newFileText = [](const QString &text) {
        for (int id : {15, 60})
            if (text == LangComponentText(id))
                return id;
        return 0;
    };
    // A placeholder caption is tied to the language. Otherwise an older tie is removed, or the
    // next language change would put the placeholder over the file's name.
    if (const int id = newFileText(labels.Caption))
        SetLanguageText(sheet, TLanguageTextSlot::TabCaption, 'c', id);
    else
        ClearLanguageText(sheet, TLanguageTextSlot::TabCaption);
    if (auto *path = sheet->findChild<QLabel *>(QStringLiteral("mvPathLabel"))) {
        path->setText(labels.PathText);
        path->setToolTip(labels.PathText);
        if (const int id = newFileText(labels.PathText))
            SetLanguageText(path, TLanguageTextSlot::Caption, 'c', id);
        else
            ClearLanguageText(path, TLanguageTextSlot::Caption);
    }
}

// The slots come in tab order, not sorted: a page with slot 2 inserted in front of slot 0 gives 2,
// 0.
QList<int> TFlatPagesView::PageSlots() const
{
    QList<int> list;
    for (int i = 0; i < m_pages->count(); ++i)
        list.append(SlotOfSheet(m_pages->widget(i)));
    return list;
}

int TFlatPagesView::CurrentPagePosition() const { return m_pages->currentIndex(); }

void TFlatPagesView::FocusRow(int slot, int row)
{
    QTreeView *tree = Tree(slot);
    if (!tree || !tree->model())
        return;
    // Whoever sets the row from code knows it already, so FocusChanged stays silent during the
    // change.
    m_syncing = true;
    if (row < 0) {
        // Clears the current index together with the selection, which leaves the tree with no
        // focused row.
        tree->selectionModel()->clear();
    } else {
        const QModelIndex index = tree->model()->index(row, 0);
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
    m_syncing = false;
}

void TFlatPagesView::FocusTree(int slot)
{
    if (QTreeView *tree = Tree(slot))
        if (tree->isVisible() && tree->isEnabled())
            tree->setFocus();
}

// Measures the current page, since a page in the background may not have been laid out yet;
// without pages the page control's own width serves.
int TFlatPagesView::SheetWidth() const
{
    QWidget *w = m_pages->currentWidget();
    return w ? w->width() : m_pages->width();
}

void TFlatPagesView::applyColumns(QTreeView *tree, int nameWidth)
{
    QHeaderView *header = tree->header();
    for (int c = 0; c < m_columns.size(); ++c) {
        const TFlatColumn &col = m_columns.at(c);
        // A column without a Shown setting cannot be hidden.
        tree->setColumnHidden(c, col.Shown && !*col.Shown);
        const int width = c == m_nameColumn ? nameWidth : (col.Width ? *col.Width : 100);
        // The lower limit of 20 keeps a column with a tiny or zero stored width visible and within
        // the mouse's reach.
        header->resizeSection(c, qMax(20, width));
    }
    // Positions from the settings, lowest first so each lands where it is asked.
    QList<int> order;
    for (int c = 0; c < m_columns.size(); ++c)
        order.append(c);
    // Sorts column numbers by their stored position; a column without one counts as 0. Positions
    // 0, 2, 1 give the order 0, 2, 1, so column 2 is shown before column 1.
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const int pa = m_columns.at(a).Position ? *m_columns.at(a).Position : 0;
        const int pb = m_columns.at(b).Position ? *m_columns.at(b).Position : 0;
        return pa < pb;
    });
    for (int visual = 0; visual < order.size(); ++visual) {
        // Looked up anew in each round, because every move shifts the sections after it. Going
        // from left to right leaves the places already filled untouched.
        const int from = header->visualIndex(order.at(visual));
        if (from != visual)
            header->moveSection(from, visual);
    }
}

void TFlatPagesView::ApplyColumnSettings()
{
    // Without the flag, each resize and move made here would run columnResized and columnMoved,
    // which write the settings and change the other trees while these are still being laid out.
    m_syncing = true;
    const int nameWidth = Events.NameWidth ? Events.NameWidth(SheetWidth()) : 200;
    for (int slot : PageSlots())
        if (QTreeView *tree = Tree(slot))
            applyColumns(tree, nameWidth);
    m_syncing = false;
}

void TFlatPagesView::ResizeColumns()
{
    if (m_pages->count() == 0 || !Events.NameWidth)
        return;
    const int width = Events.NameWidth(SheetWidth());
    // The computed width is written back just for an editor that keeps the name width as a
    // setting.
    if (m_storeNameWidth && m_columns.at(m_nameColumn).Width)
        *m_columns.at(m_nameColumn).Width = width;
    m_syncing = true;
    for (int slot : PageSlots())
        if (QTreeView *tree = Tree(slot))
            tree->header()->resizeSection(m_nameColumn, width);
    m_syncing = false;
}

void TFlatPagesView::columnResized(QTreeView *tree, int column, int newWidth)
{
    // Hiding a column also reports a resize, to width 0; that must not replace the stored width.
    if (m_syncing || column < 0 || column >= m_columns.size() || newWidth <= 0)
        return;
    const TFlatColumn &col = m_columns.at(column);
    // The name column's width is normally computed from the sheet width, so a width set by hand is
    // stored for it only with m_storeNameWidth.
    if (col.Width && (column != m_nameColumn || m_storeNameWidth))
        *col.Width = newWidth;
    if (!m_resizeAll || !*m_resizeAll)
        return;
    // Resizing the other trees makes their headers report back to this same method; the flag ends
    // that at the first test.
    m_syncing = true;
    for (int slot : PageSlots())
        if (QTreeView *other = Tree(slot); other && other != tree)
            other->header()->resizeSection(column, newWidth);
    m_syncing = false;
}

void TFlatPagesView::columnMoved(QTreeView *tree)
{
    if (m_syncing)
        return;
    QHeaderView *header = tree->header();
    // Set before the correcting move below, which would otherwise call this method again.
    m_syncing = true;
    // The number column stays first.
    if (header->logicalIndex(0) != 0)
        header->moveSection(header->visualIndex(0), 0);
    // Stores where each column stands now. If column 3 is dragged to place 1, the order is 0, 3,
    // 1, 2, so column 1 gets position 2, column 2 gets 3 and column 3 gets 1.
    for (int c = 1; c < m_columns.size(); ++c)
        if (int *pos = m_columns.at(c).Position)
            *pos = header->visualIndex(c);
    for (int slot : PageSlots()) {
        QTreeView *other = Tree(slot);
        if (!other || other == tree)
            continue;
        // The other trees take over the order from left to right. Unlike widths, this does not
        // depend on m_resizeAll.
        for (int visual = 0; visual < m_columns.size(); ++visual) {
            const int logical = header->logicalIndex(visual);
            const int from = other->header()->visualIndex(logical);
            if (from != visual)
                other->header()->moveSection(from, visual);
        }
    }
    m_syncing = false;
}

void TFlatPagesView::ResetColumns(const QList<int> &defaultWidths, const QList<int> &defaultPositions)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (bool *shown = m_columns.at(c).Shown)
            *shown = true;
        if (int *pos = m_columns.at(c).Position)
            *pos = defaultPositions.value(c, c);
    }
    m_syncing = true;
    const int nameWidth = Events.NameWidth ? Events.NameWidth(SheetWidth()) : 200;
    for (int slot : PageSlots()) {
        QTreeView *tree = Tree(slot);
        if (!tree)
            continue;
        QHeaderView *header = tree->header();
        for (int c = 0; c < m_columns.size(); ++c) {
            tree->setColumnHidden(c, false);
            header->resizeSection(c, c == m_nameColumn ? nameWidth : defaultWidths.value(c, 100));
        }
        for (int visual = 0; visual < m_columns.size(); ++visual) {
            const int from = header->visualIndex(visual);
            if (from != visual)
                header->moveSection(from, visual);
        }
    }
    m_syncing = false;
}

void TFlatPagesView::ToggleColumn(int column)
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column).Shown)
        return;
    bool &shown = *m_columns.at(column).Shown;
    shown = !shown;
    m_syncing = true;
    // Asked after the setting has flipped, so a calculation that goes by the visible columns
    // already counts the new state.
    const int nameWidth = Events.NameWidth ? Events.NameWidth(SheetWidth()) : 200;
    for (int slot : PageSlots())
        if (QTreeView *tree = Tree(slot)) {
            tree->setColumnHidden(column, !shown);
            tree->header()->resizeSection(m_nameColumn, nameWidth);
        }
    m_syncing = false;
}

void TFlatPagesView::WatchKeys(QWidget *control)
{
    // The filter gets the key before the control does; the result of dispatchKey says whether the
    // editor has used it.
    FilterEvent(control, QEvent::KeyPress, this, [this, control](QEvent *event) { return dispatchKey(control, event); });
}

bool TFlatPagesView::dispatchKey(QObject *control, QEvent *event)
{
    if (!Events.Key)
        return false;
    // The cast holds because WatchKeys filters key presses alone.
    auto *key = static_cast<QKeyEvent *>(event);
    const int code = KeyBindingCode(key->key(), int(key->modifiers()), key->nativeScanCode());
    // Code 0 means no key the bindings know, and it goes on to the control without asking the
    // editor.
    return code != 0 && Events.Key(control, code, KeyBindingShift(int(key->modifiers())));
}

void TFlatPagesView::EnableMultiChapsAppend()
{
    // Looked up by name on each call, so a missing window or control just means nothing is
    // enabled.
    if (Frm_mrv)
        if (auto *append = qobject_cast<QWidget *>(Frm_mrv->Components().TryFind(QStringLiteral("RaB_MultiChaps_Append"))))
            append->setEnabled(true);
}

void TFlatPagesView::EditorGone()
{
    // Every callback reaches into the editor.
    Events = TFlatViewEvents();
    m_editorGone = true;
}

// ---- the chapter edits -----------------------------------------------------------------------

TFlatWindowParts FlatWindowParts(TFrm_mrv &window, TMorvanes editor)
{
    const TMainWindowControls &wc = window.Controls();
    const TChapEditsPageControls &ce = window.Pages().ChapEdits;
    TFlatWindowParts w;
    w.Registry = &window.Components();
    w.Builder = std::make_shared<TPageBuilder>(window.Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    // Any editor other than mvAVCHD gets the OGG controls.
    const bool avchd = editor == mvAVCHD;
    w.Pages = avchd ? ce.PgC_ChapsAVCHD : ce.PgC_ChapsOGG;
    w.ChapSettings = ce.PgC_ChapSettings;
    w.Sheet = avchd ? ce.TaS_ChapSet_AVCHD : ce.TaS_ChapSet_OGG;
    w.TreePopup = avchd ? wc.PoM_AVCHD_VST : wc.PoM_OGG_VST;
    w.HeaderPopup = avchd ? wc.PoM_AVCHD_VSTHeader : wc.PoM_OGG_VSTHeader;
    w.Images16 = wc.ImL_16;
    w.Parent = &window;
    return w;
}

TFlatChapterView::TFlatChapterView(TFlatChapterEdits edits, const TFlatWindowParts &window, QList<TFlatColumn> columns,
                                   bool *resizeAll, bool storeNameWidth)
    : TFlatPagesView(window.Pages, window.TreePopup, window.HeaderPopup, std::move(columns), 2, resizeAll, storeNameWidth,
                     window.Images16, window.Parent),
      m_edits(std::move(edits)), m_chapSettings(window.ChapSettings), m_sheet(window.Sheet)
{
    // The popup's items must be registered by now. The view is the context, so the bindings end
    // with it.
    BindFlatTreePopup(*window.Registry, m_edits.PopupPrefix, *m_edits.Editor, this);
    // Time and thumbnail: the typed text goes into the record at once, the value on leaving.
    for (QLineEdit *edit : {m_edits.Time, m_edits.Thumbnail}) {
        // An editor without a thumbnail field passes null for it.
        if (!edit)
            continue;
        const bool thumbnail = edit == m_edits.Thumbnail;
        connect(edit, &QLineEdit::textChanged, this, [this, edit, thumbnail](const QString &text) {
            if (!EditorAlive())
                return;
            // No value means the editor has no verdict on the text, and the colour stays as it is.
            if (const std::optional<bool> valid = m_edits.TimeChanged(thumbnail, text))
                SetEditColor(edit, *valid);
        });
        BindEditExit(edit, [this, thumbnail](const QString &typed, bool &refocus) -> std::optional<QString> {
            if (!EditorAlive())
                return std::nullopt;
            return m_edits.TimeLeft(thumbnail, typed, refocus);
        });
        WatchKeys(edit);
    }
    // Lines count from 1, as the editor's callbacks expect, while the lists count from 0.
    for (int line = 1; line <= m_edits.Names.size(); ++line) {
        QLineEdit *edit = nameEdit(line);
        connect(edit, &QLineEdit::textChanged, this, [this, line](const QString &text) {
            if (EditorAlive())
                m_edits.NameChanged(line, text);
        });
        WatchKeys(edit);
        QAbstractButton *favorites = m_edits.Favorites.value(line - 1);
        connect(favorites, &QAbstractButton::clicked, this, [this, line] {
            if (EditorAlive())
                m_edits.OpenFavorites(line);
        });
    }
    // Right button or Ctrl: every edition; a click signal knows neither button nor keys.
    OnMouseRelease(m_edits.DupTimes, this, [this](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
        // The comparison is exact: Ctrl alone counts, Ctrl with Shift does not.
        if (EditorAlive())
            m_edits.DeleteByDuplicateTimes(b == Qt::RightButton || keys == Qt::ControlModifier);
    });
    // The buttons say what they do on entering; their keys go the edits' road.
    QList<QWidget *> helped = m_edits.Helped;
    helped << m_edits.DupTimes;
    for (QAbstractButton *b : m_edits.Favorites)
        helped << b;
    for (QWidget *w : helped) {
        OnEvent(w, QEvent::Enter, this, [this, w](QEvent *) {
            if (EditorAlive())
                m_edits.ShowHelp(w);
        });
        WatchKeys(w);
    }
}

void TFlatChapterView::BindEditExit(QLineEdit *edit, std::function<std::optional<QString>(const QString &, bool &)> left)
{
    // editingFinished comes on Enter as well as on losing the focus. The callback answers with the
    // text to show, or with nothing to leave the edit alone, and can ask for the focus back.
    connect(edit, &QLineEdit::editingFinished, this, [edit, left = std::move(left)] {
        bool refocus = false;
        const std::optional<QString> shown = left(edit->text(), refocus);
        if (!shown)
            return;
        if (*shown != edit->text()) {
            // The corrected text is already the editor's own answer; without the block it would go
            // through textChanged as if it had been typed.
            const QSignalBlocker block(edit);
            edit->setText(*shown);
        }
        // The edit now shows what the editor answered, so an error colour left from typing is
        // removed.
        SetEditColor(edit, true);
        if (refocus)
            FocusAfterRefusal(edit);
    });
}

TFlatChapterView::~TFlatChapterView()
{
    // An editor that went first is not called any more.
    if (EditorAlive() && m_edits.Detach)
        m_edits.Detach();
}

QLineEdit *TFlatChapterView::nameEdit(int line) const
{
    return m_edits.Names.value(qBound(1, line, int(m_edits.Names.size())) - 1);
}

void TFlatChapterView::ShowChapterFields(int slot, int row)
{
    const int index = m_chapSettings->indexOf(m_sheet);
    TFlatRowTexts texts;
    // Without a living editor or a matching row, the tab loses its caption and the panels are
    // hidden instead of showing old values.
    if (!EditorAlive() || !m_edits.RowTexts(slot, row, texts)) {
        m_chapSettings->setTabText(index, QString());
        m_edits.ShowPanels(false);
        return;
    }
    m_edits.ShowPanels(true);
    QList<std::pair<QLineEdit *, QString>> fill = {{m_edits.Time, texts.Time}, {m_edits.Thumbnail, texts.Thumbnail}};
    for (int line = 1; line <= m_edits.Names.size(); ++line)
        fill.append({nameEdit(line), texts.Names.value(line - 1)});
    for (const auto &[edit, text] : fill)
        if (edit) {
            // Filling must not count as typing, or the handlers would write the shown texts back
            // into the record.
            const QSignalBlocker block(edit);
            edit->setText(text);
        }
    // With signals blocked, textChanged has not set the colours, so they are set here. Where
    // CheckShownTimes is off, the background is white whatever the text.
    for (QLineEdit *edit : {m_edits.Time, m_edits.Thumbnail})
        if (edit)
            SetEditColor(edit, !m_edits.CheckShownTimes || DetectTimeFormat(edit->text()) != tfUnknown);
    // The chapter's number, a dot and component text 17 make the tab's caption, which follows the
    // language.
    SetLanguageText(m_chapSettings->widget(index), TLanguageTextSlot::TabCaption, texts.Number + QLatin1String(". ") + TLangText::Component(17));
    AutoFocusControl(nameEdit(1));
}

TFlatKeySender TFlatChapterView::SenderKind(QObject *sender, int &line) const
{
    // Stays 1 for every sender that is not a name edit, so the caller has a usable line in each
    // case.
    line = 1;
    for (int l = 1; l <= m_edits.Names.size(); ++l)
        if (sender == nameEdit(l)) {
            line = l;
            return fksName;
        }
    if (sender == m_edits.Time)
        return fksTime;
    // The test for a null sender matters because Thumbnail may be null as well, and the two would
    // then compare equal.
    if (sender && sender == m_edits.Thumbnail)
        return fksThumbnail;
    if (auto *tree = qobject_cast<QTreeView *>(sender); tree && Pages()->isAncestorOf(tree))
        return fksTree;
    return fksOther;
}

void TFlatChapterView::FocusTimeEdit(bool thumbnail)
{
    // A request for the thumbnail goes to the time edit when the editor has no thumbnail field.
    QLineEdit *e = thumbnail && m_edits.Thumbnail ? m_edits.Thumbnail : m_edits.Time;
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

void TFlatChapterView::FocusNameEdit(int line)
{
    QLineEdit *e = nameEdit(line);
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

bool TFlatChapterView::ChooseFavorite(int line, QString &text, bool &append)
{
    return PickFavorite(m_edits.Favorites.value(qBound(1, line, int(m_edits.Favorites.size())) - 1), text, append);
}

QString TFlatChapterView::NameEditText(int line) const { return nameEdit(line)->text(); }

// Signals are not blocked here, unlike in ShowChapterFields: the new text runs through NameChanged
// and so reaches the record as typed text does.
void TFlatChapterView::SetNameEditText(int line, const QString &text) { nameEdit(line)->setText(text); }

void TFlatChapterView::CloseToolPanel()
{
    TPageControl *set = m_chapSettings;
    const int active = set->currentIndex();
    // Hides the tool's tab that is open now. If the editor's own sheet is the active one, nothing
    // is hidden.
    if (active >= 0 && set->widget(active) != m_sheet)
        set->setTabVisible(active, false);
    set->setTabVisible(set->indexOf(m_sheet), true);
    set->setCurrentWidget(m_sheet);
}
