// The Matroska editor's side of the chapter tools: time changes and the removal of chapters
// with duplicate times, each through the tab's model so views and copy buffers stay valid.
#include "MatroskaEditor.h"
#include "MatroskaEditorTools.h"
#include "MatroskaFieldsPanel.h"
#include "MatroskaTreeView.h"

#include "base/Texts.h"
#include "editors/DelChapsByTimes.h"
#include "editors/MatroskaTreeModel.h"
#include "model/MatroskaChapters.h"
#include "shell/EventHandlers.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/EventHooks.h"

namespace {
// Runs a time change on the current tab's model; false (with "No start chapter") when the
// range needs a focused node and there is none, and for a tab without editions.
template <class F>
bool changeTimes(TMatroska &editor, TActionRange range, F &&change)
{
    TMatroskaTab *tab = editor.CurrentTab();
    if (!tab || !tab->Chapters || tab->Chapters->Count() == 0)
        return false;
    const TXMLIndex path = tab->FocusedPath();
    if (range != arAll && path.isEmpty()) {
        ShowNoStartChapterError();
        return false;
    }
    change(*tab->Chapters, path);
    tab->Model->AllChanged();
    editor.RefreshFocusedNode();
    return true;
}

// The editor's tabs as the chapter tools see them (Tools: the tool's interface).
template <class Tools>
class TMatroskaToolTabs : public Tools
{
public:
    explicit TMatroskaToolTabs(TMatroska &editor) : m_editor(editor) {}
    int TabCount() const override { return m_editor.TabCount(); }
    int CurrentTab() const override { return m_editor.CurrentTabIndex(); }
    TMkChapters *TabChapters(int tab) override
    {
        TMatroskaTab *t = m_editor.GetMatroskaTab(tab);
        return t ? t->Chapters.get() : nullptr;
    }
    bool FocusedPath(int tab, TXMLIndex &path) const override
    {
        TMatroskaTab *t = m_editor.GetMatroskaTab(tab);
        path = t ? t->FocusedPath() : TXMLIndex();
        return !path.isEmpty();
    }

protected:
    TMatroska &m_editor;
};

class TDupTimesTabs final : public TMatroskaToolTabs<IDupTimesMatroskaTabs>
{
public:
    using TMatroskaToolTabs::TMatroskaToolTabs;
    void BeginUpdate(int tab) override
    {
        if (TMatroskaTab *t = m_editor.GetMatroskaTab(tab))
            t->Tree->setUpdatesEnabled(false);
    }
    void EndUpdate(int tab) override
    {
        if (TMatroskaTab *t = m_editor.GetMatroskaTab(tab))
            t->Tree->setUpdatesEnabled(true);
    }
    void RebuildTab(int tab, int focusedEdition) override
    {
        TMatroskaTab *t = m_editor.GetMatroskaTab(tab);
        if (!t)
            return;
        m_editor.RebuildChapterTree(t, false);
        if (focusedEdition >= 0 && focusedEdition < t->Chapters->Count())
            t->Focus({focusedEdition});
    }
    void ClearNodeBuffer() override { m_editor.Clipboard().Clear(); }
};
} // namespace

bool TMatroska::ConvertFPS(TActionRange range, int count, qint64 offset, long double factor)
{
    if (!(factor >= 1e-9L) || factor > 10000.0L) // the model refuses these
        return false;
    return changeTimes(*this, range,
                       [&](TMkChapters &c, const TXMLIndex &path) { c.ScaleTimes(path, range, count, offset, factor); });
}

bool TMatroska::MoveTimes(qint64 time, TActionRange range, int count)
{
    if (time == 0)
        return false;
    return changeTimes(*this, range, [&](TMkChapters &c, const TXMLIndex &path) { c.MoveTimes(path, time, range, count); });
}

bool TMatroska::CutTimes(qint64 start, qint64 end, TActionRange range, int count)
{
    if (end == 0)
        return false;
    return changeTimes(*this, range,
                       [&](TMkChapters &c, const TXMLIndex &path) { c.CutTimes(path, start, end, range, count); });
}

void TMatroska::DeleteChapsByDuplicateTimes(bool focusedEditionOnly, bool allTabs)
{
    TDupTimesTabs tabs(*this);
    TDelChapsByDuplicateTimes remover;
    if (DeleteMatroskaChapsByDuplicateTimes(tabs, focusedEditionOnly, allTabs, remover.Tolerance)) {
        RefreshFocusedNode();
        SetStatusText(StatusColorOK, LangDialogText(304), true);
    }
}

void InstallMatroskaToolHandlers(TMatroska &editor)
{
    QPointer<TMatroska> e(&editor);
    // As the button's help says: left the focused edition, right every edition; Ctrl as the
    // only modifier: every tab. A click signal knows neither button nor keys.
    if (editor.Fields() && editor.Fields()->DelChapsByDupTimes)
        OnMouseRelease(editor.Fields()->DelChapsByDupTimes, [e](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
            if (e)
                e->DeleteChapsByDuplicateTimes(b != Qt::RightButton, keys == Qt::ControlModifier);
        });
}

namespace {
class TNamingTabs final : public TMatroskaToolTabs<INamingMatroskaTabs>
{
public:
    using TMatroskaToolTabs::TMatroskaToolTabs;
    // Names and new displays change texts only: the rows stay, their texts are repainted.
    void RepaintTab(int tab) override
    {
        TMatroskaTab *t = m_editor.GetMatroskaTab(tab);
        if (!t)
            return;
        t->Model->AllChanged();
        if (tab == m_editor.CurrentTabIndex())
            m_editor.RefreshFocusedNode();
    }
};
} // namespace

std::unique_ptr<INamingMatroskaTabs> MakeMatroskaNamingTabs(TMatroska &editor)
{
    return std::make_unique<TNamingTabs>(editor);
}

bool TMatroska::InsertMultiChapters(int count, qint64 duration, qint64 movieDuration, bool append, bool nested,
                                    bool newEdition, bool moveTimes, bool allTabs, bool deleteExisting,
                                    TInsertType insertType)
{
    if (count <= 0)
        return false;
    QList<TMatroskaTab *> tabs;
    if (!append)
        tabs = {AddEmptyMatroskaTab()};
    else if (allTabs)
        for (int i = 0; i < TabCount(); ++i)
            tabs << GetMatroskaTab(i);
    else if (CurrentTab())
        tabs = {CurrentTab()};
    const int place = insertType == itFirst ? 1 : insertType == itBefore ? 2 : insertType == itAfter ? 3 : 4;
    const TMatroskaEditorSettings &s = MatroskaSettings;
    bool any = false;
    for (TMatroskaTab *tab : tabs) {
        if (!tab || !tab->Chapters)
            continue;
        TXMLIndex path = tab->FocusedPath();
        const bool edition = newEdition || deleteExisting || path.isEmpty();
        if (deleteExisting) {
            // The copy buffer must not keep nodes of the emptied tree.
            if (m_clipboard.Source() == tab->Chapters.get())
                m_clipboard.Clear();
            tab->Model->ClearAll();
            tab->FocusedEdition = nullptr;
            tab->FocusedAtom = nullptr;
            path.clear();
        }
        tab->Tree->setUpdatesEnabled(false);
        tab->Chapters->InsertChapterSeries(edition ? TXMLIndex() : path, count, duration, movieDuration, edition,
                                           !edition && (nested || path.size() == 1), moveTimes, s.autoChapNamed,
                                           s.autoChapNameFirst, s.autoChapName, s.autoChapLangIETF, s.autoChapNumbering,
                                           s.autoChapNumLenght, place, s.ChapterOptions);
        TXMLIndex focus = path;
        if (edition && tab->Chapters->Count() > 0) {
            const int e = tab->Chapters->Count() - 1;
            if (TEditionEntry *entry = tab->Chapters->GetEdition(e))
                entry->Name = LangComponentText(79);
            focus = {e};
        }
        // The series may touch any part of the tree: the views reload it.
        tab->Model->Reset();
        tab->BuiltEditions = tab->Chapters->Count();
        tab->Tree->expandAll();
        tab->Tree->setUpdatesEnabled(true);
        if (!focus.isEmpty())
            tab->Focus(focus);
        any = true;
    }
    RefreshFocusedNode();
    return any;
}
