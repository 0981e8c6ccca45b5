// The tags tabs as other features list, fill and read them (the chapter database page); their
// binding to a file (BindTabToFile) lives beside the editor's own in TagsEditorUi.cpp.
#include "TagsEditorUi.h"

#include "mktools/TagsEditorSettings.h"
#include "shell/ui/Controls.h"

QString TMT_Tags::EditorTabCaption(int index) const
{
    const TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    if (!tab || !tab->Sheet || !m_pages)
        return {};
    return m_pages->tabText(m_pages->indexOf(tab->Sheet));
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

void TMT_Tags::FillTagsTreeOfTab(int index)
{
    if (TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index))
        FillTagsTree(tab, false);
}
