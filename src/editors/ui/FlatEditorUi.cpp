#include "FlatEditorUi.h"
#include "OggEditorUi.h"

#include "settings/SettingsInterface.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/EventHooks.h"

#include <QDrag>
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

namespace {
const char *const kFlatRowMime = "application/x-mv-flat-row";
const char *const kSlotProperty = "mvSlot";
} // namespace

// ---- the tree --------------------------------------------------------------------------------

TFlatTreeView::TFlatTreeView(QWidget *parent) : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAlternatingRowColors(true);
    setProperty(TabTreeProperty, true);
    QFont f = font();
    f.setPointSize(9);
    setFont(f);
}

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
        mode = pos.y() < r.top() + quarter ? 1 : (pos.y() > r.bottom() - quarter ? 3 : 2);
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit RowDropped(from, target.isValid() ? target.row() : -1, mode);
}

void TFlatTreeView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta != 0)
        emit WheelStep(delta > 0);
    event->accept();
}

// ---- the pages -------------------------------------------------------------------------------

void SetEditorTabIcon(QWidget *page, const QIcon &icon)
{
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
    const int before = m_pages->currentIndex();
    auto *sheet = new TTabSheet;
    sheet->setProperty(kSlotProperty, slot);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel;
    SetLanguageText(caption, TLanguageTextSlot::Caption, 'c', 16, QStringLiteral(":"));
    caption->setObjectName(QStringLiteral("mvCaptionLabel"));
    auto *path = new QLabel;
    path->setObjectName(QStringLiteral("mvPathLabel"));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(caption);
    row->addSpacing(4);
    row->addWidget(path, 1);
    layout->addLayout(row);

    auto *tree = new TFlatTreeView;
    tree->setModel(model);
    layout->addWidget(tree, 1);
    QHeaderView *header = tree->header();
    header->setSectionsMovable(true);
    header->setFirstSectionMovable(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont hf = header->font();
    hf.setBold(true);
    header->setFont(hf);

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
        const QSignalBlocker block(m_pages);
        m_pages->insertTab(position, sheet, QString());
    }
    SetLabels(slot, labels);
    m_syncing = true;
    applyColumns(tree, Events.NameWidth ? Events.NameWidth(SheetWidth()) : 200);
    m_syncing = false;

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
        if (Events.PopupAboutToShow)
            Events.PopupAboutToShow();
        m_treePopup->popup(tree->viewport()->mapToGlobal(pos));
    });
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint &pos) {
        if (m_headerPopup)
            m_headerPopup->popup(header->mapToGlobal(pos));
    });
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
    m_pages->removeTab(index);
    delete sheet;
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
    m_syncing = true;
    if (row < 0) {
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
        tree->setColumnHidden(c, col.Shown && !*col.Shown);
        const int width = c == m_nameColumn ? nameWidth : (col.Width ? *col.Width : 100);
        header->resizeSection(c, qMax(20, width));
    }
    // Positions from the settings, lowest first so each lands where it is asked.
    QList<int> order;
    for (int c = 0; c < m_columns.size(); ++c)
        order.append(c);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const int pa = m_columns.at(a).Position ? *m_columns.at(a).Position : 0;
        const int pb = m_columns.at(b).Position ? *m_columns.at(b).Position : 0;
        return pa < pb;
    });
    for (int visual = 0; visual < order.size(); ++visual) {
        const int from = header->visualIndex(order.at(visual));
        if (from != visual)
            header->moveSection(from, visual);
    }
}

void TFlatPagesView::ApplyColumnSettings()
{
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
    if (m_syncing || column < 0 || column >= m_columns.size() || newWidth <= 0)
        return;
    const TFlatColumn &col = m_columns.at(column);
    if (col.Width && (column != m_nameColumn || m_storeNameWidth))
        *col.Width = newWidth;
    if (!m_resizeAll || !*m_resizeAll)
        return;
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
    m_syncing = true;
    // The number column stays first.
    if (header->logicalIndex(0) != 0)
        header->moveSection(header->visualIndex(0), 0);
    for (int c = 1; c < m_columns.size(); ++c)
        if (int *pos = m_columns.at(c).Position)
            *pos = header->visualIndex(c);
    for (int slot : PageSlots()) {
        QTreeView *other = Tree(slot);
        if (!other || other == tree)
            continue;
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
    FilterEvent(control, QEvent::KeyPress, this, [this, control](QEvent *event) { return dispatchKey(control, event); });
}

bool TFlatPagesView::dispatchKey(QObject *control, QEvent *event)
{
    if (!Events.Key)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const int code = KeyBindingCode(key->key(), int(key->modifiers()), key->nativeScanCode());
    return code != 0 && Events.Key(control, code, KeyBindingShift(int(key->modifiers())));
}

// The OGG and AVCHD views still filter their buttons themselves; their keys go the same road.
bool TFlatPagesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && dispatchKey(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

void TFlatPagesView::EnableMultiChapsAppend()
{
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

