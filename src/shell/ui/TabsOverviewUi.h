#pragma once
// The widget side of the tab overview (shell/TabManagement.h): a one-column tree of the rows,
// shown in a host window (the side window's tab-management panel), with the pop-up of its two
// items. The pages are those of the tab editor's page control (ITabControlView). The side
// window makes one with its tree and installs it: SetTabsOverviewView(new TTabsOverviewUi(...)).
#include "shell/TabManagement.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QTreeWidget;
class QWidget;
class ITabControlView;

class TTabsOverviewUi : public QObject, public ITabsOverviewView
{
    Q_OBJECT
public:
    // tree: the overview's tree; host: the window that shows it (caption, icon, modal showing);
    // showPanel: brings the tree's panel to the front of the host (none: nothing to switch).
    TTabsOverviewUi(QTreeWidget *tree, QWidget *host, std::function<void()> showPanel = {});
    ~TTabsOverviewUi() override;

    QMenu *Popup() const { return m_popup; }
    QAction *DeleteItem() const { return m_delete; }
    QAction *CompareItem() const { return m_compare; }
    // Captions of the two items in the current language.
    void UpdateTabsPopupCaptions();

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ITabControlView *pages() const;
    // Row under a point of the tree's viewport and where on it (-1 and nowhere below the rows).
    int dropTarget(const QPoint &pos, TTabDropMode &mode) const;

    QPointer<QTreeWidget> m_tree;
    QPointer<QWidget> m_host;
    std::function<void()> m_showPanel;
    QMenu *m_popup;
    QAction *m_delete;
    QAction *m_compare;
    bool m_filling = false;
};
