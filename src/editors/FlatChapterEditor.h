#pragma once
// What the OGG/OGM and multiAVCHD editors do alike: the shell's tab and chapter commands, the
// tab services and the chapter tools' hooks, all on the editor's TFlatEditor. Interface is IOGG
// or IAVCHD; the editor's kind and the key component of its tree are the differences.
#include "EditorsInterface.h"
#include "FlatEditorTools.h"
#include "MultiChaps.h"
#include "TimeEdit.h"

#include <functional>
#include <memory>

class QObject;

// The shares that need the window's services, as the flat editors use them.
namespace flateditor {
// Makes `kind` the active editor and brings its bars along; false when it was already.
bool Activate(TMorvanes kind);
// Reads a tab's file again through the load system.
void ReloadFile(const QString &file, int editionIndex, std::function<void()> then);
// The naming tool takes a key first while it is open.
bool NamingToolTakesKey(QObject *sender, int key, int shift);
void ReportDuplicateTimesRemoved();
} // namespace flateditor

template <class Interface, class Core, class Settings>
class TFlatChapterEditor : public Interface, public ITimeEditTarget, public IMultiChapsTarget
{
public:
    TFlatChapterEditor(Settings &settings, TMorvanes kind, QString keyComponent)
        : m_settings(settings), m_core(settings, this), m_kind(kind), m_keyComponent(std::move(keyComponent)),
          m_tools(std::make_unique<TFlatToolTabs<Core>>(m_core, kind))
    {
    }

    Core &Chapters() { return m_core; }

    // IChapterEditor and the commands both interfaces name alike.
    void ActivateEditor() override
    {
        if (!flateditor::Activate(m_kind))
            return;
        m_core.TabShown(m_core.TabIndex);
        m_core.View().ResizeColumns();
    }
    void DuplicateChapter() override { m_core.DuplicateChapter(); }
    void DeleteChapter() override { m_core.DeleteChapter(); }
    void MoveChapter(bool up) override { m_core.MoveChapter(up); }
    void CopyElement(bool cut) override { m_core.CopyChapter(cut); }
    void PasteElement(bool) override { m_core.PasteChapter(); }
    void SaveChaptersAs() override { m_core.SaveChaptersAs(); }
    void SaveChapters() override { m_core.SaveChapters(); }
    void SaveAllChapters(bool quiet) override { m_core.SaveAllChapters(quiet); }
    // Unsaved work and tab names (index: the page position, -1 the current tab).
    int EditorTabCount() const override { return int(m_core.OpenSlots().size()); }
    int CurrentEditorTab() const override
    {
        const QList<int> pages = m_core.View().PageSlots();
        return pages.isEmpty() ? m_core.TabIndex : int(pages.indexOf(m_core.TabIndex));
    }
    QString EditorTabCaption(int index) const override
    {
        auto *t = m_core.TabAt(m_core.SlotOfPage(index));
        return t ? t->Labels.Caption : QString();
    }
    QString EditorTabFile(int index) const override
    {
        auto *t = m_core.TabAt(m_core.SlotOfPage(index));
        return t && t->HasFile ? t->Labels.PathText : QString();
    }
    bool EditorTabChanged(int index) const override { return m_core.TabChanged(m_core.SlotOfPage(index)); }
    void MarkEditorTabChanged(int index) override { m_core.MarkChanged(m_core.SlotOfPage(index)); }
    void MarkEditorTabSaved(int index) override { m_core.MarkSaved(m_core.SlotOfPage(index)); }
    bool SaveEditorTab(int index) override { return m_core.SaveTab(m_core.SlotOfPage(index)); }
    void ReloadFile() override
    {
        m_core.ReloadFile([](const QString &file, int edition, std::function<void()> then) {
            flateditor::ReloadFile(file, edition, std::move(then));
        });
    }
    void ShowTab(const TTabFile &hold) override
    {
        const int slot = m_core.SlotOfHold(hold);
        if (slot < 0)
            return;
        m_core.View().ShowPage(slot);
        if (m_core.View().PageSlots().isEmpty())
            m_core.TabShown(slot); // no page control tells the editor
    }
    const TTabFile *CurrentTabHold() const override { return m_core.Current() ? &m_core.Current()->Hold : nullptr; }
    void EditorHotkeyAction(QObject *sender, int key, int shift) override { HandleKey(sender, key, shift); }
    // The naming tool first while it is open, then the bound action; true when one ran.
    bool HandleKey(QObject *sender, int key, int shift)
    {
        return flateditor::NamingToolTakesKey(sender, key, shift)
               || m_core.HotkeyAction(m_keyComponent, sender, key, shift);
    }
    void ResizeColumns() override { m_core.View().ResizeColumns(); }
    void OpenNameFavorites() override { m_core.OpenNameFavorites(1); }
    QString LastDir() const override { return m_settings.LastDir; }
    void SetLastDir(const QString &folder) override { m_settings.LastDir = folder; }
    void FocusTree() override { FocusCurrentTree(); }

    // Removal of chapters with duplicate times from the current tab or all tabs.
    void DeleteChapsByDuplicateTimes(bool allTabs)
    {
        TDelChapsByDuplicateTimes remover;
        if (DeleteFlatChapsByDuplicateTimes(*m_tools, allTabs, remover.Tolerance))
            flateditor::ReportDuplicateTimesRemoved();
    }

    // The time tool on the current tab.
    bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor) override
    {
        return m_core.ConvertFPS(range, count, offset, factor);
    }
    bool MoveTimes(qint64 time, TActionRange range, int count) override
    {
        return m_core.MoveTimesInRange(time, range, count);
    }
    bool CutTimes(qint64 start, qint64 end, TActionRange range, int count) override
    {
        return m_core.CutTimesInRange(start, end, range, count);
    }
    void FocusCurrentTree() override { m_core.View().FocusTree(m_core.TabIndex); }
    // The multiple chapters tool's hook (no movie duration, nesting or editions here).
    bool InsertMultiChapters(int count, qint64 duration, qint64, bool append, bool, bool, bool moveTimes, bool allTabs,
                             bool deleteExisting, TInsertType insertType) override
    {
        return m_core.InsertMultiChapters(count, duration, append, moveTimes, allTabs, deleteExisting, insertType);
    }
    bool HasOpenTab() const override { return m_core.Current() != nullptr; }

    // The tabs as the chapter tools see them (tab numbers are page-independent open slots).
    ISplitEditor &SplitEditor() { return *m_tools; }
    INamingFlatTabs &NamingTabs() { return *m_tools; }
    IDupTimesFlatTabs &DupTimesTabs() { return *m_tools; }

protected:
    // The shell's tab commands under the editor's own names.
    void closeTab(int index, int pageCount) { m_core.CloseTab(m_core.SlotAtPage(index), pageCount); }
    void duplicateTab(int index) { m_core.DuplicateTab(index < 0 ? m_core.TabIndex : m_core.SlotAtPage(index)); }
    void fillTab(TSimpleChaps *list, bool append, QObject *tab)
    {
        if (list)
            m_core.FillFromSimpleChaps(*list, append, tab ? tab->property("mvSlot").toInt() : -1);
    }

    Settings &m_settings;
    Core m_core;

private:
    TMorvanes m_kind;
    QString m_keyComponent;
    std::unique_ptr<TFlatToolTabs<Core>> m_tools;
};
