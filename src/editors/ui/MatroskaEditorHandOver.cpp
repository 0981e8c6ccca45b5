// The Matroska tabs as other features list, fill, read and bind to files (the chapter database
// page, the disc pages, the Matroska tools).
#include "MatroskaEditor.h"

#include "editors/MatroskaEditorSettings.h"
#include "editors/MatroskaSaveRules.h"
#include "shell/ui/Controls.h"
#include "shell/ui/ToolRunRow.h"

#include <QFileInfo>

QString TMatroska::EditorTabCaption(int index) const
{
    const TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index);
    if (!tab || !tab->TabSheet || !m_w.Pages)
        return {};
    return m_w.Pages->tabText(m_w.Pages->indexOf(tab->TabSheet));
}

QString TMatroska::EditorTabFile(int index) const
{
    const TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index);
    return tab && tab->HasFile ? tab->FileName() : QString();
}

void TMatroska::SetEditorTabCaption(int index, const QString &caption)
{
    TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index);
    if (tab && tab->TabSheet && !MatroskaSettings.UserTabNaming)
        setTabCaption(tab, caption);
}

bool TMatroska::EditorTabChanged(int index) const
{
    const TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index);
    return tab && (tab->MarkedChanged || ChaptersFingerprint(*tab->Chapters) != tab->SavedFingerprint);
}

void TMatroska::MarkEditorTabChanged(int index)
{
    if (TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index))
        tab->MarkedChanged = true;
}

void TMatroska::MarkEditorTabSaved(int index)
{
    MarkTabSaved(GetMatroskaTab(index < 0 ? m_index : index));
}

bool TMatroska::SaveEditorTab(int index)
{
    const int at = index < 0 ? m_index : index;
    TMatroskaTab *tab = GetMatroskaTab(at);
    if (!tab)
        return true;
    // The save commands work on the current tab.
    if (at != m_index && m_w.Pages)
        m_w.Pages->setCurrentIndex(m_w.Pages->indexOf(tab->TabSheet));
    // The question's road goes on with the result: a write into a Matroska file is waited for.
    WaitForToolRun(StartedBy(this, [this] { SaveChapters(false); }), m_w.Pages ? m_w.Pages->window() : nullptr);
    return !EditorTabChanged(at);
}

void TMatroska::MarkTabSaved(TMatroskaTab *tab)
{
    if (!tab)
        return;
    tab->SavedFingerprint = ChaptersFingerprint(*tab->Chapters);
    tab->MarkedChanged = false;
    // The tab holds what its file holds now: the stamp a later save compares with.
    tab->Hold.Read(tab->FileName());
}

void TMatroska::savedTab(TMatroskaTab *tab) { savedTab(tab, ChaptersFingerprint(*tab->Chapters)); }

void TMatroska::savedTab(TMatroskaTab *tab, const QString &writtenFingerprint)
{
    tab->SavedFingerprint = writtenFingerprint;
    tab->MarkedChanged = false;
    tab->Hold.Wrote(tab->FileName());
}

int TMatroska::NewEmptyMatroskaTab()
{
    TMatroskaTab *tab = AddEmptyMatroskaTab();
    if (!tab)
        return -1;
    for (int i = 0; i < TabCount(); ++i)
        if (GetMatroskaTab(i) == tab)
            return i;
    return -1;
}

TMkChapters *TMatroska::MatroskaTabChapters(int index)
{
    TMatroskaTab *tab = GetMatroskaTab(index);
    return tab ? tab->Chapters.get() : nullptr;
}

void TMatroska::RefreshMatroskaTab(int index)
{
    RebuildChapterTree(GetMatroskaTab(index), false);
}

void TMatroska::BindTabToFile(int index, const QString &fileLabel, const QString &caption)
{
    TMatroskaTab *tab = GetMatroskaTab(index < 0 ? m_index : index);
    if (!tab || !tab->TabSheet)
        return;
    if (!fileLabel.isEmpty()) {
        setTabFile(tab, fileLabel, true, false);
        // The file as the feature that filled the tab left it.
        tab->Hold.Read(fileLabel);
    }
    if (!MatroskaSettings.UserTabNaming)
        setTabCaption(tab, caption.isEmpty() ? QFileInfo(fileLabel).fileName() : caption);
}
