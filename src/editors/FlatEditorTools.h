/*
 * Adapts one editor core to three tool interfaces, so a tool can read, rename or delete chapters
 * without knowing the core. Each tab number a tool passes goes through slot() to become a core
 * slot, and record() goes on from there to a single chapter. A tab or chapter that can't be found
 * gives an empty or neutral result, not an error. Edits go straight into the core's records, so a
 * run of them has to end with EndUpdate.
 */
#pragma once
// A flat editor's tabs as the chapter tools see them: the split panel, the naming tool and the
// removal of duplicate times. Tools count the open tabs from 0 in slot order.
#include "ChapterNaming.h"
#include "DelChapsByTimes.h"
#include "FlatEditor.h"
#include "SplitChapsPanel.h"

template <class Core>
class TFlatToolTabs : public ISplitEditor, public INamingFlatTabs, public IDupTimesFlatTabs
{
public:
    // Only a reference to the core is kept, so the core must outlive this object.
    TFlatToolTabs(Core &core, TMorvanes kind) : m_core(core), m_kind(kind) {}

    int TabCount() const override { return int(m_core.OpenSlots().size()); }

    // ISplitEditor
    TMorvanes Kind() const override { return m_kind; }
    int CurrentTabIndex() const override { return CurrentTab(); }
    bool TabHasFile(int tab) const override
    {
        auto *t = m_core.TabAt(slot(tab));
        return t && t->HasFile;
    }
    QString TabFileName(int tab) const override
    {
        auto *t = m_core.TabAt(slot(tab));
        return t ? t->Labels.PathText : QString();
    }
    // Flat tabs offer no Matroska chapters; their content is handed over through TabSimpleChaps
    // instead.
    const TMkChapters *TabChapters(int) const override { return nullptr; }
    std::unique_ptr<TSimpleChaps> TabSimpleChaps(int tab) const override { return m_core.GetSimpleChaps(slot(tab)); }
    void AddMatroskaTab(std::unique_ptr<TMkChapters>, const QString &) override {}
    void AddFlatTab(const TSimpleChaps &list) override { m_core.FillFromSimpleChaps(list, false, -1); }
    // Passes TabIndex as it is, because it is already a slot and not a tab number.
    void FocusCurrentTree() override { m_core.View().FocusTree(m_core.TabIndex); }

    // INamingFlatTabs / IDupTimesFlatTabs
    int CurrentTab() const override { return int(m_core.OpenSlots().indexOf(m_core.TabIndex)); }
    int ChapterCount(int tab) const override
    {
        auto *t = m_core.TabAt(slot(tab));
        return t ? t->Chapters.Count() : 0;
    }
    int FocusedChapter(int tab) const override
    {
        auto *t = m_core.TabAt(slot(tab));
        return t ? t->Focused : -1;
    }
    QString NumberText(int tab, int chapter) const override
    {
        const auto *r = record(tab, chapter);
        return r ? r->Number : QString();
    }
    QString Name(int tab, int chapter, int line) const override
    {
        const auto *r = record(tab, chapter);
        return r ? m_core.RecordName(*r, line) : QString();
    }
    void SetName(int tab, int chapter, int line, const QString &name) override
    {
        if (auto *r = record(tab, chapter))
            m_core.SetRecordName(*r, line, name);
    }
    QString ThumbnailText(int tab, int chapter) const override
    {
        const auto *r = record(tab, chapter);
        return r ? m_core.RecordThumbnailText(*r) : QString();
    }
    // A missing record also gives 0, so the result alone can't tell it from a chapter that starts
    // at 0.
    qint64 StartNs(int tab, int chapter) const override
    {
        const auto *r = record(tab, chapter);
        return r ? r->Time : 0;
    }
    // Removed in place: the other records keep their nanoseconds and factors.
    void DeleteChapter(int tab, int chapter) override
    {
        if (auto *t = m_core.TabAt(slot(tab)))
            t->Chapters.Remove(chapter);
    }
    // The tools change records under the model; the views reload once at the end.
    void EndUpdate(int tab) override
    {
        // Numbers are renewed here and not in DeleteChapter, so NumberText may be out of date
        // until this has run.
        m_core.ChangeRecords(slot(tab), [](typename Core::List &list) { list.Renumber(0); });
    }
    void ClearNodeBuffer() override { m_core.Copy = {}; }

private:
    // With open slots 0, 2 and 5, tab 1 gives slot 2, while tab 3 or -1 gives -1. Callers pass
    // that -1 on to TabAt and test the pointer they get back.
    int slot(int tab) const
    {
        const QList<int> open = m_core.OpenSlots();
        return tab >= 0 && tab < open.size() ? open.at(tab) : -1;
    }
    // The record can be changed even though the method is const, since m_core is a reference;
    // SetName relies on this.
    typename Core::Record *record(int tab, int chapter) const
    {
        auto *t = m_core.TabAt(slot(tab));
        return t ? t->Chapters.Get(chapter) : nullptr;
    }
    Core &m_core;
    TMorvanes m_kind;
};
