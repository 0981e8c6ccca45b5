#include "TabsOverviewUi.h"

#include "Controls.h"
#include "MainWindow.h"
#include "base/Texts.h"
#include "shell/EditorDispatch.h"
#include "shell/MorvaneBase.h"

#include <QAction>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {
const TImageList *images16()
{
    return Frm_mrv ? qobject_cast<TImageList *>(Frm_mrv->Components().TryFind(QStringLiteral("ImL_16"))) : nullptr;
}

QIcon icon16(int index)
{
    const TImageList *im = images16();
    return im && index >= 0 ? im->Icon(index) : QIcon();
}
} // namespace

TTabsOverviewUi::TTabsOverviewUi(QTreeWidget *tree, QWidget *host, std::function<void()> showPanel)
    : QObject(tree), m_tree(tree), m_host(host), m_showPanel(std::move(showPanel))
{
    tree->setColumnCount(1);
    tree->setColumnWidth(0, 596);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are dragged inside the tree only; the drop moves the tabs, not the tree's items.
    tree->setDragEnabled(true);
    tree->setAcceptDrops(true);
    tree->setDropIndicatorShown(true);
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->viewport()->installEventFilter(this);

    m_popup = new QMenu(tree);
    m_delete = m_popup->addAction(icon16(19), LangComponentText(841));
    m_compare = m_popup->addAction(icon16(63), LangComponentText(842));
    connect(m_delete, &QAction::triggered, this, [] {
        if (TTabManagement *t = TabManagement())
            t->DeleteSelectedTabs();
    });
    connect(m_compare, &QAction::triggered, this, [] {
        if (TTabManagement *t = TabManagement())
            t->CompareTabs();
    });
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (m_filling || !item || !m_tree)
            return;
        if (TTabManagement *t = TabManagement())
            t->RowFocused(m_tree->indexOfTopLevelItem(item));
    });
}

TTabsOverviewUi::~TTabsOverviewUi()
{
    SetTabsOverviewView(nullptr);
}

void TTabsOverviewUi::UpdateTabsPopupCaptions()
{
    m_delete->setText(LangComponentText(841));
    m_compare->setText(LangComponentText(842));
}

ITabControlView *TTabsOverviewUi::pages() const
{
    const TTabManagement *t = TabManagement();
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
    m_filling = true;
    m_tree->clear();
    for (int i = 0; i < count; ++i)
        m_tree->addTopLevelItem(new QTreeWidgetItem);
    Repaint();
    if (QTreeWidgetItem *item = m_tree->topLevelItem(focused)) {
        m_tree->setCurrentItem(item);
        item->setSelected(true);
    }
    m_filling = false;
}

int TTabsOverviewUi::FocusedRow() const
{
    return m_tree && m_tree->currentItem() ? m_tree->indexOfTopLevelItem(m_tree->currentItem()) : -1;
}

QList<int> TTabsOverviewUi::SelectedRows() const
{
    QList<int> rows;
    if (!m_tree)
        return rows;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        if (m_tree->topLevelItem(i)->isSelected())
            rows.append(i);
    return rows;
}

void TTabsOverviewUi::FocusRow(int row)
{
    if (!m_tree)
        return;
    if (QTreeWidgetItem *item = m_tree->topLevelItem(row)) {
        m_tree->clearSelection();
        m_tree->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TTabsOverviewUi::Repaint()
{
    const TTabManagement *t = TabManagement();
    if (!m_tree || !t)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_tree->topLevelItem(i);
        item->setText(0, t->RowText(i));
        item->setIcon(0, icon16(t->RowImage(i)));
    }
}

void TTabsOverviewUi::SetCompareVisible(bool visible) { m_compare->setVisible(visible); }

void TTabsOverviewUi::ShowOverview(const QString &caption)
{
    if (!m_host)
        return;
    if (m_showPanel) {
        m_host->setWindowIcon(icon16(119));
        m_showPanel();
    }
    m_host->setWindowTitle(caption);
    if (auto *dialog = qobject_cast<QDialog *>(m_host))
        dialog->exec();
    else
        m_host->show();
}

void TTabsOverviewUi::CloseOverview()
{
    if (m_host)
        m_host->close();
}

int TTabsOverviewUi::dropTarget(const QPoint &pos, TTabDropMode &mode) const
{
    QTreeWidgetItem *item = m_tree->itemAt(pos);
    if (!item) {
        mode = tdmNowhere;
        return -1;
    }
    const QRect r = m_tree->visualItemRect(item);
    const int edge = qMax(2, r.height() / 4);
    mode = pos.y() < r.top() + edge ? tdmAbove : pos.y() >= r.bottom() - edge ? tdmBelow : tdmOnNode;
    return m_tree->indexOfTopLevelItem(item);
}

bool TTabsOverviewUi::eventFilter(QObject *watched, QEvent *event)
{
    TTabManagement *t = TabManagement();
    if (!m_tree || watched != m_tree->viewport() || !t)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDropEvent *>(event);
        TTabDropMode mode;
        const int target = dropTarget(e->position().toPoint(), mode);
        // Only rows of this tree, and only where the order would change.
        if (e->source() == m_tree && t->DragOver(target, mode))
            e->acceptProposedAction();
        else
            e->ignore();
        return event->type() == QEvent::DragMove ? !e->isAccepted() : false;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() == m_tree) {
            TTabDropMode mode;
            const int target = dropTarget(e->position().toPoint(), mode);
            t->Drop(target, mode);
        }
        // The tree's items stay where they are: their texts follow the rows.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::RightButton)
            m_popup->popup(m_tree->viewport()->mapToGlobal(e->position().toPoint()));
        else if (e->button() == Qt::MiddleButton)
            CloseOverview();
        return false;
    }
    default: return false;
    }
}
