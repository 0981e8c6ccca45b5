/*
 * Shows the tab overview as rows in the side window's tree and turns mouse, drag, menu and key
 * input into calls on the object that TabManagement() returns. The model stores just a row count
 * and asks that object for text and image whenever the view paints, so a new count goes through
 * SetRows and changed content through Repaint. Page calls run the other way, to the page control
 * of the overview's editor. TabManagement() is asked again at each use, and the handlers do
 * nothing while it gives null.
 */
#include "TabsOverviewUi.h"

#include "Controls.h"
#include "LanguageTexts.h"
#include "MainWindow.h"
#include "base/Texts.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "EventHooks.h"

#include <QAction>
#include <QDropEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeView>

#include <algorithm>

namespace {
const TImageList *images16()
{
    return Frm_mrv ? qobject_cast<TImageList *>(Frm_mrv->Components().TryFind(QStringLiteral("ImL_16"))) : nullptr;
}

// A missing image list or a negative index gives an empty icon, so callers need no check of their
// own.
QIcon icon16(int index)
{
    const TImageList *im = images16();
    return im && index >= 0 ? im->Icon(index) : QIcon();
}
} // namespace

// ---- rows model ----------------------------------------------------------------------------------

void TTabRowsModel::SetCount(int count)
{
    // A reset makes the view drop its current row and selection, which is why SetRows sets the
    // focused row again afterwards.
    beginResetModel();
    m_count = count;
    endResetModel();
}

void TTabRowsModel::Refresh()
{
    // With no rows there is no valid first or last index to report. With three rows the range is 0
    // to 2, and as no roles are named, the view reads text and image again.
    if (m_count > 0)
        emit dataChanged(index(0), index(m_count - 1));
}

// A list has no child rows: answering m_count for a valid parent would give every row children in
// the tree.
int TTabRowsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_count; }

QVariant TTabRowsModel::data(const QModelIndex &index, int role) const
{
    const TTabManagement *t = TabManagement();
    if (!t || !index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return t->RowText(index.row());
    if (role == Qt::DecorationRole) {
        const int image = t->RowImage(index.row());
        // A negative image number means no image: the invalid value tells the view so, where an
        // empty icon would still count as a decoration.
        return image < 0 ? QVariant() : QVariant(icon16(image));
    }
    return {};
}

Qt::ItemFlags TTabRowsModel::flags(const QModelIndex &index) const
{
    // The invalid index, which stands for the space outside the rows, takes drops too, but only
    // real rows can be dragged.
    const Qt::ItemFlags f = QAbstractListModel::flags(index) | Qt::ItemIsDropEnabled;
    return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
}

// ---- the tree ----------------------------------------------------------------------------------------

TTabsOverviewUi::TTabsOverviewUi(QTreeView *tree, IFrm_DFF *side)
    : QObject(tree), m_tree(tree), m_side(side), m_model(new TTabRowsModel(this))
{
    tree->setModel(m_model);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are dragged inside the tree only; the drop moves the tabs, not the tree's rows.
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove})
        FilterEvent(tree->viewport(), type, this, [this](QEvent *event) {
            TTabManagement *t = TabManagement();
            if (!m_tree || !t)
                return false;
            // Enter and move events both derive from QDropEvent, so one cast serves the two types.
            auto *e = static_cast<QDropEvent *>(event);
            TTabDropMode mode;
            const int target = dropTarget(e->position().toPoint(), mode);
            // Only rows of this tree, and only where the order would change.
            if (e->source() == m_tree && t->DragOver(target, mode))
                e->acceptProposedAction();
            else
                e->ignore();
            // Only a refused move ends here, since the tree's own handling could accept it again.
            // Every DragEnter and the accepted moves go on to the tree, which keeps its drag state
            // and drop indicator by them.
            return event->type() == QEvent::DragMove && !e->isAccepted();
        });
    // A drop from another source moves nothing but is consumed all the same, so the tree never
    // handles a drop itself.
    FilterEvent(tree->viewport(), QEvent::Drop, this, [this](QEvent *event) {
        TTabManagement *t = TabManagement();
        if (!m_tree || !t)
            return false;
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() == m_tree) {
            TTabDropMode mode;
            const int target = dropTarget(e->position().toPoint(), mode);
            t->Drop(target, mode);
        }
        // The tree's rows stay where they are: their texts follow the overview's rows.
        e->setDropAction(Qt::IgnoreAction);
        // The drag ends without reporting a move, so the view that started it does not go on to
        // remove the dragged rows.
        e->accept();
        return true;
    });
    OnEvent(tree->viewport(), QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        if (!m_tree || !TabManagement())
            return;
        auto *e = static_cast<QMouseEvent *>(event);
        // m_popup is made only further down in the constructor; that works because it is read
        // through this when a button is released, not when the handler is installed.
        if (e->button() == Qt::RightButton)
            m_popup->popup(m_tree->viewport()->mapToGlobal(e->position().toPoint()));
        else if (e->button() == Qt::MiddleButton)
            CloseOverview();
    });

    m_popup = new QMenu(tree);
    m_delete = WithLanguageText(m_popup->addAction(icon16(19), QString()), TLanguageTextSlot::Caption, TLangText::Component(841));
    m_compare = WithLanguageText(m_popup->addAction(icon16(63), QString()), TLanguageTextSlot::Caption, TLangText::Component(842));
    connect(m_delete, &QAction::triggered, this, [] {
        if (TTabManagement *t = TabManagement())
            t->DeleteSelectedTabs();
    });
    connect(m_compare, &QAction::triggered, this, [] {
        if (TTabManagement *t = TabManagement())
            t->CompareTabs();
    });
    // Must follow setModel, which creates the selection model; setting another model later would
    // replace it and lose this connection.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        // While SetRows fills the tree, the change of the current row comes from the overview
        // itself and must not be reported back to it as the user's choice.
        if (m_filling || !current.isValid())
            return;
        if (TTabManagement *t = TabManagement())
            t->RowFocused(current.row());
    });
    // Actions arrive by name and are compared exactly; other names are ignored. The handler
    // captures nothing, so it does not depend on this object's lifetime.
    if (m_side)
        m_side->SetPanelKeyAction(spTabManagement, [](const QString &action) {
            TTabManagement *t = TabManagement();
            if (!t)
                return;
            if (action == QLatin1String("Delete Tab(s)"))
                t->DeleteSelectedTabs();
            else if (action == QLatin1String("Compare Tabs"))
                t->CompareTabs();
        });
}

TTabsOverviewUi::~TTabsOverviewUi()
{
    // Withdraws the view so that it is not used after its end. The tree is its parent, so this
    // happens at the latest when the tree is destroyed.
    SetTabsOverviewView(nullptr);
}

ITabControlView *TTabsOverviewUi::pages() const
{
    const TTabManagement *t = TabManagement();
    // The overview's own editor comes first; the active one stands in while the overview has none.
    // The result can be null, so callers check it.
    return TabControlView(t && t->Editor() != mvNone ? t->Editor() : ActiveEditor);
}

int TTabsOverviewUi::PageCount() const { return pages() ? pages()->Count() : 0; }
int TTabsOverviewUi::CurrentPage() const { return pages() ? pages()->Current() : -1; }

void TTabsOverviewUi::SetCurrentPage(int page)
{
    if (ITabControlView *p = pages())
        p->SetCurrent(page);
}

QString TTabsOverviewUi::PageCaption(int page) const { return pages() ? pages()->TabCaption(page) : QString(); }

void TTabsOverviewUi::MovePage(int from, int to)
{
    if (ITabControlView *p = pages())
        p->MovePage(from, to);
}

void TTabsOverviewUi::SetRows(int count, int focused)
{
    if (!m_tree)
        return;
    // The order matters: the guard goes up, the reset clears the old current row, then the new one
    // is set. A focused value outside 0 to count - 1, such as -1, leaves no current row.
    m_filling = true;
    m_model->SetCount(count);
    if (focused >= 0 && focused < count)
        m_tree->selectionModel()->setCurrentIndex(m_model->index(focused),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_filling = false;
}

int TTabsOverviewUi::FocusedRow() const
{
    return m_tree && m_tree->currentIndex().isValid() ? m_tree->currentIndex().row() : -1;
}

QList<int> TTabsOverviewUi::SelectedRows() const
{
    QList<int> rows;
    if (!m_tree)
        return rows;
    for (const QModelIndex &i : m_tree->selectionModel()->selectedRows())
        rows.append(i.row());
    // The selection model gives rows in no promised order; callers get them ascending, so rows
    // picked as 4 and then 1 come back as 1, 4.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Unlike SetRows this leaves m_filling alone, so a change of the current row does reach
// RowFocused. Rows out of range are ignored.
void TTabsOverviewUi::FocusRow(int row)
{
    if (m_tree && row >= 0 && row < m_model->rowCount())
        m_tree->selectionModel()->setCurrentIndex(m_model->index(row),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTabsOverviewUi::Repaint() { m_model->Refresh(); }

void TTabsOverviewUi::SetCompareVisible(bool visible) { m_compare->setVisible(visible); }

void TTabsOverviewUi::ShowOverview(const QString &caption)
{
    if (!m_side)
        return;
    // Icon and panel are set only when another panel is showing; the caption is renewed on each
    // call.
    if (m_side->VisiblePanel() != spTabManagement) {
        m_side->SetPanelIcon(119);
        m_side->ShowPanel(spTabManagement);
    }
    m_side->SetCaption(caption);
    m_side->ShowModal();
}

void TTabsOverviewUi::CloseOverview()
{
    if (m_side)
        m_side->CloseWindow();
}

int TTabsOverviewUi::dropTarget(const QPoint &pos, TTabDropMode &mode) const
{
    const QModelIndex index = m_tree->indexAt(pos);
    if (!index.isValid()) {
        mode = tdmNowhere;
        return -1;
    }
    const QRect r = m_tree->visualRect(index);
    // The upper and lower quarter of a row, at least 2 pixels each, mean above and below. For a
    // row 20 high with its top at 40, edge is 5 and bottom() is 59, so y 40 to 44 is above, 45 to
    // 53 on the node and 54 to 59 below.
    const int edge = qMax(2, r.height() / 4);
    mode = pos.y() < r.top() + edge ? tdmAbove : pos.y() >= r.bottom() - edge ? tdmBelow : tdmOnNode;
    return index.row();
}

void InstallTabsOverviewMaker()
{
    // Gives null when there is no side window or its tree is not a QTreeView. Otherwise the new
    // view belongs to the tree.
    SetTabsOverviewViewMaker([]() -> ITabsOverviewView * {
        IFrm_DFF *side = Features().Frm_DFF;
        auto *tree = side ? qobject_cast<QTreeView *>(side->TabManagementTree()) : nullptr;
        return tree ? new TTabsOverviewUi(tree, side) : nullptr;
    });
}
