#pragma once
// What the shell asks of any of the four tab editors (Matroska, OGG, multiAVCHD chapters and the
// tags editor): the editors menu, the tab menu, the bars, the key bindings and the relayout work
// on whichever is active through this one interface.
//
// Each editor's own interface (editors/EditorsInterface.h, mktools/MkToolsInterface.h) keeps its
// named operations (AddOGGTab, SaveChaptersAs, SyncTagsColumnWidths ...) and maps the shared ones
// onto them with final overrides, so an editor implements every operation once, under its own
// name. Operations an editor lacks stay do-nothing, but for ShowTab: the tabs of every editor
// hold their files in the one record of open files.
#include "MorvaneBase.h"
#include "model/TreeNodes.h" // TDataType

class QObject;
class TSimpleChaps;
class TTabFile;

class IChapterEditor : public TMorvane
{
public:
    // Makes this editor the active one (its bar button, page and glyphs).
    virtual void ActivateEditor() {}

    // ---- tabs ------------------------------------------------------------------------------
    // The "new" of the menus and the control bar (with the editor's first element when its
    // setting asks for one).
    virtual void NewTab() {}
    // Empties the current tab.
    virtual void ClearTab() {}
    // Closes the tab in slot `index` while `pageCount` pages exist.
    virtual void CloseTab(int index, int pageCount) {}
    // Left of the current one (false, false), right of it (true, false) or all (true, true).
    virtual void CloseTabs(bool right, bool all) {}
    // Copies the tab in slot `index` (editors without slots copy the current tab).
    virtual void DuplicateTab(int index) {}
    // After a tab was dragged to another place; the target becomes current.
    virtual void MoveTab(int from, int to) {}
    // Reads the current tab's file again.
    virtual void ReloadFile() {}
    // One file, one tab: the tab of this editor that holds `file` (it was read from it or saved
    // into it, whatever name the file is given) becomes the current one; false when no tab holds
    // it. The one record of open files answers (OpenFiles.h), for every editor alike.
    bool ShowTabOfFile(const QString &file);
    // Makes the tab whose hold this is the current one. Every tab holds its file through a
    // TTabFile of its own, in the record; this is how the record's answer is shown, so no
    // editor is without it.
    virtual void ShowTab(const TTabFile &hold) = 0;
    // The hold of the current tab; none without a tab.
    virtual const TTabFile *CurrentTabHold() const { return nullptr; }
    // Tabs as other features list and name them (the database page's tab lists and downloads).
    virtual int EditorTabCount() const { return 0; }
    // Page position of the current tab, -1 for none.
    virtual int CurrentEditorTab() const { return -1; }
    virtual QString EditorTabCaption(int index) const { return {}; }
    // The file the tab is bound to; empty for a tab without one.
    virtual QString EditorTabFile(int index) const { return {}; }
    // index -1: the current tab (the one a new-tab command just made).
    virtual void SetEditorTabCaption(int index, const QString &caption) {}

    // ---- unsaved work (page positions; -1: the current tab) -------------------------------------
    // Whether the tab's content changed since it was loaded or last saved (changes the program
    // makes while loading do not count), or it was marked changed.
    virtual bool EditorTabChanged(int index) const { return false; }
    // Marks a tab changed: content the program made for it (the multi-MKV job,
    // the database download) that no file holds yet. Cleared by the next save.
    virtual void MarkEditorTabChanged(int index) {}
    // Marks a tab unchanged: content another feature made for it together with the file the tab
    // is bound to (a disc run's chapters and tags files), so only the user's changes count.
    virtual void MarkEditorTabSaved(int index) {}
    // Saves the tab as its save command does (a tab without a file asks for one); true when it
    // is unchanged afterwards.
    virtual bool SaveEditorTab(int index) { return !EditorTabChanged(index); }

    // ---- elements of the current tab's tree ---------------------------------------------------
    // Editors with one kind of element ignore `kind`.
    virtual void AddElement(TInsertType insertType, TDataType kind) {}
    virtual void DuplicateElement() {}
    virtual void DeleteElement() {}
    virtual void MoveElement(bool up) {}
    virtual void CopyElement(bool cut) {}
    virtual void PasteElement(bool nested) {}

    // ---- files ---------------------------------------------------------------------------------
    // keepXml keeps the XML file written for a Matroska target; editors without one ignore it.
    virtual void SaveTabAs(bool keepXml) {}
    virtual void SaveTab(bool keepXml) {}
    virtual void SaveAllTabs(bool quiet) {}
    // A flat chapter list into `tab`, or with none into the current tab (append) or a new one;
    // the list stays the caller's.
    virtual void FillTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) {}

    // ---- help, keys, layout ----------------------------------------------------------------------
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void EditorHotkeyAction(QObject *sender, int key, int shift) {}
    // Column widths of every tab, on each resize of the main window.
    virtual void ResizeColumns() {}
    virtual void OpenNameFavorites() {}

    // ---- loading -----------------------------------------------------------------------------
    // The folder the editor's open dialogs start in (its "LastDir" setting).
    virtual QString LastDir() const { return {}; }
    virtual void SetLastDir(const QString &folder) {}
    // The keyboard focus to the current tab's tree (nothing without a tab).
    virtual void FocusTree() {}
};

// An editor of the interface T that is not built (no window): it has no tabs, so none to show.
template <class T> class TEditorWithoutTabs : public T
{
public:
    void ShowTab(const TTabFile &) override {}
};
