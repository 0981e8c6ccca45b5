#pragma once
// The tab overview of the side window: one row per open tab of the active tab editor, in page
// order, with a short summary; rows can be focused (shows the tab), dragged (moves the tab),
// deleted (closes the tab) and compared with a reference tab. The row texts, comparison marks,
// grades and the drop arithmetic are plain functions; the tree of the side window is reached
// through ITabsOverviewView and the editors' tab data through TTabOverviewSource.
#include "base/SharedEnums.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// Where a dragged row is dropped relative to the target row.
enum TTabDropMode { tdmNowhere, tdmAbove, tdmOnNode, tdmBelow };

// Row texts without marks.
QString MatroskaTabRowText(const QString &caption, int editions, int chapters, const QString &languages);
QString FlatTabRowText(const QString &caption, int topLevelChapters);

// Comparison marks. The flat editors' comparison answers a set: 1 equal, 4 the chapter count
// differs, 8 a chapter name differs.
constexpr const char *TabReferenceMark = "<> ";
QString MatroskaCompareMark(bool editions, bool chapters, bool names, bool languages);
QString FlatCompareMark(int flags);
// The text without its mark (everything up to the first blank, when it starts with "<").
QString StripCompareMark(const QString &text);

// Grade of a row text: -1 unmarked, -2 the reference row, else 0 to 100.
constexpr int TabGradeUnmarked = -1;
constexpr int TabGradeReference = -2;
int CompareGrade(const QString &text);
// Image of ImL_16 for a grade; -1 for none.
int CompareGradeImage(int grade);

// Drag over: whether a drop of the focused row s on target t (-1: none) is taken.
bool TabDropAccepted(int s, int t, int rowCount, TTabDropMode mode, const QList<int> &selected);
// The target index after the drop mode (one row drag).
int TabDropIndex(int s, int t, TTabDropMode mode);
// The single moves (source, target) that a drop of the selected rows makes, in the order they
// are made; `target` -1 for none, `focused` the focused row.
QList<QPair<int, int>> MoveSelectedPlan(QList<int> selected, int target, int rowCount, TTabDropMode mode, int focused);
// Moves entry s of a list to index t (the entries between shift by one).
template <class List> void MoveListEntry(List &list, int s, int t)
{
    if (s != t && s >= 0 && t >= 0 && s < list.size() && t < list.size())
        list.move(s, t);
}

// What the overview needs of a tab editor's tabs (set by each editor; missing parts give the
// page caption as the row and no comparison).
struct TTabOverviewSource
{
    // Row text of page i without mark.
    std::function<QString(int page)> RowText;
    // Comparison of page `other` with page `reference`: the mark for the row.
    std::function<QString(int reference, int other)> CompareMark;
};
void SetTabOverviewSource(TMorvanes editor, TTabOverviewSource source);

// The side window's tree and the page control of the editor shown.
class ITabsOverviewView
{
public:
    virtual ~ITabsOverviewView() = default;
    virtual int PageCount() const = 0;
    virtual int CurrentPage() const = 0;
    virtual void SetCurrentPage(int page) = 0;
    virtual QString PageCaption(int page) const = 0;
    virtual void MovePage(int from, int to) = 0;
    // The tree.
    virtual void SetRows(int count, int focused) = 0;
    virtual int FocusedRow() const = 0;
    virtual QList<int> SelectedRows() const = 0;
    virtual void FocusRow(int row) = 0;
    virtual void Repaint() = 0;
    virtual void SetCompareVisible(bool visible) = 0;
    // The side window: show the panel with this caption modally, close it.
    virtual void ShowOverview(const QString &caption) = 0;
    virtual void CloseOverview() = 0;
};

class TTabManagement
{
public:
    explicit TTabManagement(ITabsOverviewView *view) : m_view(view) {}
    bool HasView() const { return m_view != nullptr; }
    // Opens the overview for ActiveEditor; false when it is not shown (another editor, fewer
    // than two tabs).
    bool Open();
    const QStringList &Rows() const { return m_rows; }
    bool Compared() const { return m_compared; }
    TMorvanes Editor() const { return m_editor; }
    // Text and image of a row (image -1 for none).
    QString RowText(int row) const { return m_rows.value(row); }
    int RowImage(int row) const;
    // Focus on a row shows its tab.
    void RowFocused(int row);
    bool DragOver(int target, TTabDropMode mode) const;
    void Drop(int target, TTabDropMode mode);
    void MoveTab(int s, int t);
    void DeleteSelectedTabs();
    void CompareTabs();

private:
    QString rowText(int page) const;
    void closeEditorTab(int row);
    ITabsOverviewView *m_view;
    TMorvanes m_editor = mvNone;
    QStringList m_rows;
    bool m_compared = false;
    bool m_updating = false;
};

// The overview object (made on first use with the view the window gave, or that the maker
// makes then; the view is owned by the window side).
void SetTabsOverviewView(ITabsOverviewView *view);
void SetTabsOverviewViewMaker(std::function<ITabsOverviewView *()> maker);
TTabManagement *TabManagement();
void UpdateTabManagement();
// Frees the overview object (exit code of the unit).
void FreeTabManagement();
