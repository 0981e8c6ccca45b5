/*
 * Runs the tab overview: a list of row texts kept in the same order as the pages of the active
 * editor, with moving, closing and comparing of tabs. Open fills m_rows through the source
 * registered for the editor, and later actions change the view's pages, the editor's own tabs and
 * m_rows together, by the same index. Comparison results live only as a mark at the start of each
 * row text, from which CompareGrade and CompareGradeImage work out the icon. UpdateTabManagement
 * makes the object when needed and opens it.
 */
#include "TabManagement.h"

#include "ChapterEditorInterface.h"
#include "FeatureServices.h"
#include "MorvaneBase.h"
#include "UnsavedTabs.h"
#include "base/Texts.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {
QHash<int, TTabOverviewSource> g_sources;
ITabsOverviewView *g_view = nullptr;
std::function<ITabsOverviewView *()> g_maker;
std::unique_ptr<TTabManagement> g_object;

// The Matroska and tags editors keep their own tab lists in page order; the flat editors find
// their tabs through the pages.
void moveEditorTab(TMorvanes editor, int s, int t)
{
    if (editor == mvMatroska || editor == mvMTTags)
        if (IChapterEditor *e = ChapterEditorOf(editor))
            e->MoveTab(s, t);
}

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
} // namespace

QString MatroskaTabRowText(const QString &caption, int editions, int chapters, const QString &languages)
{
    return caption + QStringLiteral(" | ") + QString::number(editions) + QLatin1Char('/') + QString::number(chapters)
           + QStringLiteral(" | ") + languages;
}

QString FlatTabRowText(const QString &caption, int topLevelChapters)
{
    return caption + QStringLiteral(" | ") + QString::number(topLevelChapters);
}

QString MatroskaCompareMark(bool editions, bool chapters, bool names, bool languages)
{
    return QLatin1Char('<') + flag(editions) + QLatin1Char(',') + flag(chapters) + QLatin1Char(',') + flag(names)
           + QLatin1Char(',') + flag(languages) + QStringLiteral("> ");
}

// With flags 4 the mark is "<1,0> ", with 12 it is "<1,1> ": a 1 stands for a difference.
QString FlatCompareMark(int flags)
{
    if (flags == 1)
        return QStringLiteral("<0,0> ");
    return QLatin1Char('<') + flag(flags & 4) + QLatin1Char(',') + flag(flags & 8) + QStringLiteral("> ");
}

// Marks hold no blank except the one that ends them, so the first blank is the cut: "<1,0> Film |
// 3" becomes "Film | 3".
QString StripCompareMark(const QString &text)
{
    if (!text.startsWith(QLatin1Char('<')))
        return text;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.mid(blank + 1);
}

// Grades by the share of ones in the mark. "<1,0> " has its ">" at index 4, so p is 5, the divisor
// 2 and the grade 50; "<1,1,0,0> " gives p 9, divisor 5 and grade 40.
int CompareGrade(const QString &text)
{
    const qsizetype end = text.indexOf(QStringLiteral("> "));
    if (!text.startsWith(QLatin1Char('<')) || end < 0)
        return TabGradeUnmarked;
    if (text.startsWith(QStringLiteral("<>")))
        return TabGradeReference;
    const qsizetype p = end + 1; // counted from 1
    // Five, not four, for the Matroska mark: its rows never reach 100.
    const int divisor = p == 5 ? 2 : 5;
    const QString flags = text.mid(1, end - 1);
    const int ones = int(std::count_if(flags.begin(), flags.end(), [](QChar c) { return c == QLatin1Char('1'); }));
    return ones * 100 / divisor;
}

// The steps fit the grades that can occur: 20, 40, 60 and 80 from four flags give 120, 121, 123
// and 124, while 50 and 100 from two flags give 122 and 125.
int CompareGradeImage(int grade)
{
    if (grade == TabGradeReference)
        return 63;
    if (grade < 0)
        return -1;
    if (grade == 0)
        return 5;
    if (grade <= 30)
        return 120;
    if (grade <= 45)
        return 121;
    if (grade <= 55)
        return 122;
    if (grade <= 70)
        return 123;
    if (grade <= 99)
        return 124;
    return 125;
}

// The result is the index after the row has been taken out of its old place. Row 1 dropped above
// row 4 goes to 3, because the target itself moves up by one; row 4 dropped below row 1 goes to 2.
int TabDropIndex(int s, int t, TTabDropMode mode)
{
    if (mode == tdmAbove && s < t)
        return t - 1;
    if (mode == tdmBelow && s > t)
        return t + 1;
    return t;
}

bool TabDropAccepted(int s, int t, int rowCount, TTabDropMode mode, const QList<int> &selected)
{
    if (s < 0 || rowCount <= 0 || s == t)
        return false;
    const int target = t < 0 ? rowCount - 1 : t;
    if (selected.size() > 1 && selected.contains(target))
        return false;
    // A drop that would leave the row where it is gets refused, such as row 1 dropped above row 2.
    return TabDropIndex(s, target, mode) != s;
}

QList<QPair<int, int>> MoveSelectedPlan(QList<int> selected, int target, int rowCount, TTabDropMode mode, int focused)
{
    QList<QPair<int, int>> plan;
    if (rowCount <= 0)
        return plan;
    if (target < 0 || mode == tdmNowhere)
        target = target < 0 ? rowCount - 1 : target;
    // A drop on a row itself puts the selection before it when the target lies above the focused
    // row, else after it.
    const bool before = mode == tdmAbove || (mode == tdmOnNode && target < focused);
    std::sort(selected.begin(), selected.end());
    // Every row is put directly next to the target, so the rows placed after it go in reverse to
    // keep their order. With 5 rows, rows 0 and 1 dropped below row 3 give the moves (1,3) and
    // (0,2), and the order 2, 3, 0, 1, 4.
    if (!before)
        std::reverse(selected.begin(), selected.end());
    // Rows by identity: the indexes move with every single move.
    QList<int> order;
    for (int i = 0; i < rowCount; ++i)
        order.append(i);
    for (int id : selected) {
        // The current places of row and target are looked up anew, as earlier moves may have
        // shifted both; an index outside the list is skipped.
        const int s = int(order.indexOf(id));
        int t = int(order.indexOf(target));
        if (s < 0 || t < 0)
            continue;
        if (before && s < t)
            --t;
        else if (!before && s > t)
            ++t;
        if (s != t) {
            order.move(s, t);
            plan.append({s, t});
        }
    }
    return plan;
}

void SetTabOverviewSource(TMorvanes editor, TTabOverviewSource source) { g_sources.insert(editor, std::move(source)); }

// ---- the overview ----------------------------------------------------------------------------------

QString TTabManagement::rowText(int page) const
{
    const TTabOverviewSource s = g_sources.value(m_editor);
    return s.RowText ? s.RowText(page) : m_view->PageCaption(page);
}

bool TTabManagement::Open()
{
    // The rows are built afresh without marks, so RowImage must not look for any.
    m_compared = false;
    QString title;
    switch (ActiveEditor) {
    case mvMatroska: title = LangComponentText(12) + QLatin1Char(' ') + LangComponentText(18); break;
    case mvOGG: title = LangComponentText(13) + QLatin1Char(' ') + LangComponentText(18); break;
    case mvAVCHD: title = LangComponentText(14) + QLatin1Char(' ') + LangComponentText(18); break;
    case mvMTTags: title = LangComponentText(246); break;
    default: return false;
    }
    m_editor = ActiveEditor;
    if (!m_view || m_view->PageCount() < 2)
        return false;
    m_view->SetCompareVisible(m_editor != mvMTTags);
    m_rows.clear();
    for (int i = 0; i < m_view->PageCount(); ++i)
        m_rows.append(rowText(i));
    // The flag makes RowFocused ignore focus reports that come while the rows are being set, which
    // would otherwise switch the page.
    m_updating = true;
    m_view->SetRows(int(m_rows.size()), qMax(0, m_view->CurrentPage()));
    m_updating = false;
    m_view->ShowOverview(LangComponentText(840) + QStringLiteral(": ") + title);
    return true;
}

int TTabManagement::RowImage(int row) const
{
    // Row texts are read for marks only after a comparison, so a caption that happens to begin
    // with "<" gets no image before that.
    return m_compared ? CompareGradeImage(CompareGrade(m_rows.value(row))) : -1;
}

void TTabManagement::RowFocused(int row)
{
    if (!m_updating && m_view && row >= 0)
        m_view->SetCurrentPage(row);
}

bool TTabManagement::DragOver(int target, TTabDropMode mode) const
{
    return m_view && TabDropAccepted(m_view->FocusedRow(), target, int(m_rows.size()), mode, m_view->SelectedRows());
}

// Moves page, editor tab and row text by the same pair of indexes; leaving one out would make rows
// and tabs disagree. Focus and repainting are left to the caller.
void TTabManagement::MoveTab(int s, int t)
{
    if (!m_view || s == t)
        return;
    m_view->MovePage(s, t);
    moveEditorTab(m_editor, s, t);
    MoveListEntry(m_rows, s, t);
}

void TTabManagement::Drop(int target, TTabDropMode mode)
{
    if (!m_view)
        return;
    const QList<int> selected = m_view->SelectedRows();
    const int rows = int(m_rows.size());
    if (selected.size() > 1) {
        // The plan is worked out in full before the first move, and its pairs count on being
        // carried out in this order.
        for (const auto &m : MoveSelectedPlan(selected, target, rows, mode, m_view->FocusedRow())) {
            m_view->MovePage(m.first, m.second);
            moveEditorTab(m_editor, m.first, m.second);
            MoveListEntry(m_rows, m.first, m.second);
        }
        m_view->Repaint();
        return;
    }
    const int s = m_view->FocusedRow();
    if (s < 0 || s == target)
        return;
    int t = target;
    // Without a usable target the row is meant for the end of the list.
    if (mode == tdmNowhere || t < 0) {
        t = rows - 1;
        if (t == s)
            return;
    }
    t = TabDropIndex(s, t, mode);
    if (s == t)
        return;
    MoveTab(s, t);
    m_view->FocusRow(t);
    m_view->Repaint();
}

void TTabManagement::closeEditorTab(int row)
{
    if (IChapterEditor *e = ChapterEditorOf(m_editor))
        e->CloseTab(row, m_view->PageCount());
}

void TTabManagement::DeleteSelectedTabs()
{
    if (!m_view)
        return;
    QList<int> selected = m_view->SelectedRows();
    if (selected.isEmpty())
        return;
    // With one row selected the focused row is the one closed; the question and the removal below
    // pick it in the same way.
    const QList<int> closing =
        selected.size() == 1 ? QList<int>{m_view->FocusedRow() >= 0 ? m_view->FocusedRow() : selected.first()} : selected;
    IChapterEditor *editor = ChapterEditorOf(m_editor);
    // Asked before anything is removed, so Cancel or a failed save leaves all tabs and rows as
    // they were.
    if (editor && !ConfirmDiscardTabs(*editor, closing))
        return;
    int next = -1;
    if (selected.size() == 1) {
        const int i = m_view->FocusedRow() >= 0 ? m_view->FocusedRow() : selected.first();
        // The following row takes over the index, or the one before if the last was closed: of 4
        // rows, closing 1 gives 1, closing 3 gives 2. Closing the only row gives -1.
        next = i + 1 < m_rows.size() ? i : i - 1;
        m_rows.removeAt(i);
        closeEditorTab(i);
    } else {
        // From the last to the first: the rows still to visit keep their indexes.
        std::sort(selected.begin(), selected.end(), std::greater<int>());
        for (int i : selected) {
            m_rows.removeAt(i);
            closeEditorTab(i);
        }
        next = m_rows.isEmpty() ? -1 : 0;
    }
    m_updating = true;
    m_view->SetRows(int(m_rows.size()), next);
    m_updating = false;
    // The flag is down again here, so a focus report caused by this call gets through and shows
    // the tab.
    if (next >= 0)
        m_view->FocusRow(next);
    m_view->Repaint();
    if (m_rows.isEmpty())
        m_view->CloseOverview();
}

void TTabManagement::CompareTabs()
{
    if (!m_view || m_editor == mvMTTags)
        return;
    const QList<int> selected = m_view->SelectedRows();
    if (selected.isEmpty())
        return;
    // A single selected row is compared with all the others; with several, only the selected ones
    // get a mark.
    const bool single = selected.size() == 1;
    const int reference = m_view->FocusedRow() >= 0 ? m_view->FocusedRow() : selected.first();
    const TTabOverviewSource source = g_sources.value(m_editor);
    for (int i = 0; i < m_rows.size(); ++i) {
        QString text = m_rows.at(i);
        // Old marks go from every row, also from those not compared this time, so marks never pile
        // up.
        if (m_compared)
            text = StripCompareMark(text);
        if (i == reference)
            text = QLatin1String(TabReferenceMark) + text;
        else if ((single || selected.contains(i)) && source.CompareMark)
            text = source.CompareMark(reference, i) + text;
        m_rows[i] = text;
    }
    m_compared = true;
    m_view->Repaint();
}

void SetTabsOverviewView(ITabsOverviewView *view)
{
    g_view = view;
    // The object holds a plain pointer to the former view, so it is dropped and made anew by
    // UpdateTabManagement.
    g_object.reset();
}

TTabManagement *TabManagement() { return g_object.get(); }

void SetTabsOverviewViewMaker(std::function<ITabsOverviewView *()> maker) { g_maker = std::move(maker); }

void UpdateTabManagement()
{
    if (!g_view && g_maker)
        g_view = g_maker();
    // An object made while there was no view is replaced; otherwise it is reused, and Open refills
    // it.
    if (!g_object || !g_object->HasView())
        g_object = std::make_unique<TTabManagement>(g_view);
    g_object->Open();
}

void FreeTabManagement() { g_object.reset(); }
