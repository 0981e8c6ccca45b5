#pragma once
// The widget side of the tab overview (shell/TabManagement.h): the side window's tree
// VST_TabManagement over a list model of the overview's rows, the pop-up of its two items, and
// the side window's tab-management panel that shows it. The pages are those of the tab
// editor's page control (ITabControlView). Made on the first opening of the overview.
#include "shell/TabManagement.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>

class IFrm_DFF;
class ITabControlView;
class QAction;
class QMenu;
class QTreeView;

// The overview's rows as the tree shows them: text and grade icon of each row.
class TTabRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void SetCount(int count);
    void Refresh();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    int m_count = 0;
};

class TTabsOverviewUi : public QObject, public ITabsOverviewView
{
    Q_OBJECT
public:
    TTabsOverviewUi(QTreeView *tree, IFrm_DFF *side);
    ~TTabsOverviewUi() override;

    QMenu *Popup() const { return m_popup; }
    QAction *DeleteItem() const { return m_delete; }
    QAction *CompareItem() const { return m_compare; }

    int PageCount() const override;
    int CurrentPage() const override;
    void SetCurrentPage(int page) override;
    QString PageCaption(int page) const override;
    void MovePage(int from, int to) override;
    void SetRows(int count, int focused) override;
    int FocusedRow() const override;
    QList<int> SelectedRows() const override;
    void FocusRow(int row) override;
    void Repaint() override;
    void SetCompareVisible(bool visible) override;
    void ShowOverview(const QString &caption) override;
    void CloseOverview() override;

private:
    ITabControlView *pages() const;
    // Row under a point of the tree's viewport and where on it (-1 and nowhere below the rows).
    int dropTarget(const QPoint &pos, TTabDropMode &mode) const;

    QPointer<QTreeView> m_tree;
    IFrm_DFF *m_side;
    TTabRowsModel *m_model;
    QMenu *m_popup;
    QAction *m_delete;
    QAction *m_compare;
    bool m_filling = false;
};

// Makes the overview's view over the side window on first use (installed by the window).
void InstallTabsOverviewMaker();
