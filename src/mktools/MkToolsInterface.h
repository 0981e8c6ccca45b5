#pragma once
// What the shell and the other features call on the Matroska tools: the tags editor (one of the
// four tab editors), the menu tool and the multiple-MKV tool. Every operation does nothing until
// the tool is built, so the window and start-up run without it.
#include "shell/ChapterEditorInterface.h"

#include <QString>
#include <QStringList>

#include <functional>

class QDomDocument;
class QObject;
class TMatroska_Parser;
class TMkTags;
class TCutting_Join;

class IMT_Tags : public IChapterEditor
{
public:
    // CloseTabs and SaveAllTabs are the shared operations under the same names.
    virtual void ShowTagsEditor() {}
    virtual void AddTagsTab(bool withFirstElement) {}
    virtual void NewTagsDocument() {}
    virtual void ReloadTagsTab() {}
    virtual void MoveTagsTab(int from, int to) {}
    virtual void DuplicateTagsTab() {}
    virtual void CloseTagsTab(int index, int pageCount) {}
    virtual void AddTagsElement(TInsertType insertType, TDataType kind) {}
    virtual void MoveTagsElement(bool up) {}
    virtual void DuplicateTagsElement() {}
    virtual void DeleteTagsElement() {}
    virtual void CopyTagsElement(bool cut) {}
    virtual void PasteTagsElement(bool nested) {}
    virtual void PlayTabFile() {}
    virtual void SaveFileAs(bool keepXml) {}
    virtual void SaveFile(bool keepXml) {}
    virtual void ShowEditHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
    // Column widths of all tags trees, on each resize of the main window.
    virtual void SyncTagsColumnWidths() {}
    // document: borrowed for the call (none: the editor reads the file); errorText "invalid"
    // for a document that is no tags XML.
    virtual void LoadTagsXmlIntoTab(QString &errorText, const QString &fileName, bool append,
                                    QDomDocument *document) { errorText.clear(); }
    virtual bool LoadTagsFromParser(TMatroska_Parser *parser, bool append) { return false; }
    virtual void AddTabForFile(const QString &fileName) {}
    // The tags tree of a tab (none for a wrong index); after changing it the caller fills the
    // tab's tree again.
    virtual TMkTags *TagsTabTags(int index) { return nullptr; }
    virtual void FillTagsTreeOfTab(int index) {}
    // A tab (-1: the current one) filled by another feature (a disc run, a job, a download):
    // with a fileLabel the tab belongs to that file, so "Save" writes there without asking, and
    // shows the image of a saved file; an empty fileLabel leaves it without file. The caption
    // (the label's file name when empty) replaces the tab's unless the user names the tabs.
    virtual void BindTabToFile(int index, const QString &fileLabel, const QString &caption) {}

    void ActivateEditor() final { ShowTagsEditor(); }
    void NewTab() final { AddTagsTab(true); }
    void ClearTab() final { NewTagsDocument(); }
    void CloseTab(int index, int pageCount) final { CloseTagsTab(index, pageCount); }
    void DuplicateTab(int) final { DuplicateTagsTab(); }
    void MoveTab(int from, int to) final { MoveTagsTab(from, to); }
    void ReloadFile() final { ReloadTagsTab(); }
    void AddElement(TInsertType insertType, TDataType kind) final { AddTagsElement(insertType, kind); }
    void DuplicateElement() final { DuplicateTagsElement(); }
    void DeleteElement() final { DeleteTagsElement(); }
    void MoveElement(bool up) final { MoveTagsElement(up); }
    void CopyElement(bool cut) final { CopyTagsElement(cut); }
    void PasteElement(bool nested) final { PasteTagsElement(nested); }
    void SaveTabAs(bool keepXml) final { SaveFileAs(keepXml); }
    void SaveTab(bool keepXml) final { SaveFile(keepXml); }
    void ShowFieldHelp(QObject *control) final { ShowEditHelp(control); }
    void EditorHotkeyAction(QObject *sender, int key, int shift) final { HotkeyAction(sender, key, shift); }
    void ResizeColumns() final { SyncTagsColumnWidths(); }
};

class IMT_Menu : public TMorvane
{
public:
    virtual void SelectTool() {}
    virtual void Start() {}
    virtual void PlaySourceFile() {}
    virtual void AddMenuEdition() {}
    virtual void AddFileToMenuEdition() {}
    virtual void Reset(bool stopRead) {}
    virtual void CreateOrPlayMainFile(bool rightButton, bool flag) {}
    virtual void AddSourceFiles(const QStringList &names, int lastIndex) {}
    virtual void ShowHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
};

class IMT_MultiMKV : public TMorvane
{
public:
    virtual void SelectTool() {}
    virtual void Start() {}
    virtual void PlaySource() {}
    virtual void AddEdition() {}
    virtual void AddPart() {}
    virtual void Reset() {}
    virtual void JoinFiles() {}
    virtual void RestoreOriginalChapsTags(bool leftButton) {}
    virtual void AddFiles(const QString &file) {}
    virtual void ShowHelp(QObject *control) {}
};

// Shows the cut-and-join dialog modally for a title's settings (the disc pages call it); set by
// the composition root, empty until then.
std::function<void(TCutting_Join *cutting)> &CutJoinDialog();
