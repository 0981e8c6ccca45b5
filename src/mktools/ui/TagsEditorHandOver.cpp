// The tags tabs as other features list, fill and read them (the chapter database page); their
// binding to a file (BindTabToFile) lives beside the editor's own in TagsEditorUi.cpp.
#include "TagsEditorUi.h"

#include "mktools/TagsEditorSettings.h"
#include "mktools/TagsFileOps.h"
#include "model/MatroskaTagsXml.h"
#include "shell/ui/Controls.h"
#include "shell/ui/ToolRunRow.h"

QString TMT_Tags::EditorTabCaption(int index) const
{
    const TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    if (!tab || !tab->Sheet || !m_pages)
        return {};
    return m_pages->tabText(m_pages->indexOf(tab->Sheet));
}

QString TMT_Tags::EditorTabFile(int index) const
{
    const TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    return tab && tab->HasFile ? tab->FileName() : QString();
}

void TMT_Tags::SetEditorTabCaption(int index, const QString &caption)
{
    TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    if (tab && tab->Sheet && m_pages && !TabNaming().UserTabNaming)
        m_pages->setTabText(m_pages->indexOf(tab->Sheet), caption);
}

TMkTags *TMT_Tags::TagsTabTags(int index)
{
    TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    return tab ? tab->Tags.get() : nullptr;
}

QString TagsTabXml(TMkTags *tags)
{
    QString text;
    if (!tags || tags->Count() == 0 || !SaveTagsXmlText(tags, text))
        return {};
    return text;
}

bool TMT_Tags::EditorTabChanged(int index) const
{
    const TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    return tab && (tab->MarkedChanged || TagsTabXml(tab->Tags.get()) != tab->SavedXml);
}

void TMT_Tags::MarkEditorTabChanged(int index)
{
    if (TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index))
        tab->MarkedChanged = true;
}

void TMT_Tags::MarkEditorTabSaved(int index)
{
    MarkTabSaved(GetTagsTab(index < 0 ? m_current : index));
}

bool TMT_Tags::SaveEditorTab(int index)
{
    const int at = index < 0 ? m_current : index;
    TMT_TagsTab *tab = GetTagsTab(at);
    if (!tab)
        return true;
    // The save commands work on the current tab.
    if (at != m_current && m_pages)
        m_pages->setCurrentIndex(m_pages->indexOf(tab->Sheet));
    // The question's road goes on with the result: a write into a Matroska file is waited for.
    WaitForToolRun(StartedBy(this, [this] { SaveFile(false); }), m_pages ? m_pages->window() : nullptr);
    return !EditorTabChanged(at);
}

void TMT_Tags::MarkTabSaved(TMT_TagsTab *tab)
{
    if (!tab)
        return;
    tab->SavedXml = TagsTabXml(tab->Tags.get());
    tab->MarkedChanged = false;
    // The tab holds what its file holds now: the stamp a later save compares with.
    tab->Hold.Read(tab->FileName());
}

void TMT_Tags::savedTab(TMT_TagsTab *tab) { savedTab(tab, TagsTabXml(tab->Tags.get())); }

void TMT_Tags::savedTab(TMT_TagsTab *tab, const QString &writtenXml)
{
    tab->SavedXml = writtenXml;
    tab->MarkedChanged = false;
    tab->Hold.Wrote(tab->FileName());
}

TMT_TagsTab::TMT_TagsTab(const IChapterEditor *editor)
    : Hold(editor, [](const QString &file) {
          return IsMatroskaTagsTarget(file) ? TStampedPart::MatroskaTags : TStampedPart::WholeFile;
      })
{
}

void TMT_Tags::FillTagsTreeOfTab(int index)
{
    if (TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index))
        FillTagsTree(tab, false);
}
