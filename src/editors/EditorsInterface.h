#pragma once
// What the shell and the other features call on the chapter editors (Matroska, OGG, multiAVCHD,
// converter) and the chapter tools (multiple chapters, naming, time edit). Every operation does
// nothing until the editor is built, so the window and start-up run without it.
#include "shell/ChapterEditorInterface.h"

#include "model/ChapterEditOptions.h"
#include "model/SimpleChapters.h" // TChapterFormat

#include <QString>
#include <QStringList>

#include <memory>

class QDomDocument;
class QObject;
class TSimpleChaps;
class TMatroska_Parser;
class TMkChapters;

class IMatroska : public IChapterEditor
{
public:
    // ActivateEditor, ReloadFile, AddElement, MoveElement, DuplicateElement, DeleteElement,
    // CopyElement, PasteElement, ShowFieldHelp, EditorHotkeyAction, ResizeColumns and
    // OpenNameFavorites are the shared operations under the same names.
    virtual void AddMatroskaTab() {}
    virtual void ClearMatroskaTab() {}
    virtual void CloseMatroskaTab(int index, int pageCount) {}
    virtual void CloseMatroskaTabs(bool right, bool all) {}
    virtual void DuplicateMatroskaTab() {}
    virtual void MoveMatroskaTab(int from, int to) {}
    virtual void CopyOrInsertDisplays(bool remember) {}
    virtual void CreateTagsFromChapters() {}
    virtual void SaveChaptersAs(bool keepXml) {}
    virtual void SaveChapters(bool keepXml) {}
    virtual void SaveAllChapters(bool quiet) {}
    virtual void PlayVideo() {}
    virtual void ShowBarButtonHelp(QObject *button) {}
    virtual void SaveSettingsTreeFocus(int tabIndex) {}
    virtual void HeaderPopup() {}
    virtual void TreeMenuClick(QObject *item) {}
    // document: the parsed file, borrowed for the call (none: the editor reads the file);
    // errorText "invalid" for a document that is no chapters XML. duration 0: none, -1: keep
    // the durations the editions were read with.
    virtual void LoadChaptersXml(QString &errorText, const QString &fileName, bool append,
                                 QDomDocument *document, qint64 duration) { errorText.clear(); }
    // What the last LoadChaptersXml changed to make the file muxable, one sentence each.
    virtual QStringList LastLoadNotes() const { return {}; }
    // The same for chapters the file-kind check read already (ReadPlainChaptersXml): read is
    // taken over, failure is the reader's message.
    virtual void LoadReadChaptersXml(QString &errorText, const QString &fileName, bool append,
                                     TMkChapters &read, const QString &failure, qint64 duration) { errorText.clear(); }
    virtual bool LoadChaptersFromParser(TMatroska_Parser *parser, bool append, qint64 duration,
                                        const QString &fileName) { return false; }
    virtual void AddTabForFile(const QString &fileName) {}
    virtual void AddSimpleChapsToMatroska(TSimpleChaps *list, bool append) {}
    virtual void LoadEditionDurationFromFile(const QString &file) {}
    virtual void LoadSegmentUIDFromFile(const QString &file) {}
    virtual void LoadTrackUIDsFromFile(const QString &file) {}
    virtual void OpenSegmentLinking() {}
    // The editor's switches for chapter operations and reads, from its settings (the defaults
    // while it is not built).
    virtual TChapterEditOptions ChapterOptions() const { return {}; }
    // What the chapter database fills and reads: a new tab without an edition (its index, -1
    // when none was made), the chapter tree of a tab (none for a wrong index) and, after the
    // caller changed that tree, the rebuild of the tab's view.
    virtual int NewEmptyMatroskaTab() { return -1; }
    virtual TMkChapters *MatroskaTabChapters(int index) { return nullptr; }
    virtual void RefreshMatroskaTab(int index) {}
    // A tab (-1: the current one) filled by another feature (a disc run, a job, a download):
    // with a fileLabel the tab belongs to that file, so "Save" writes there without asking, and
    // shows the image of a saved file; an empty fileLabel leaves it without file. The caption
    // (the label's file name when empty) replaces the tab's unless the user names the tabs.
    virtual void BindTabToFile(int index, const QString &fileLabel, const QString &caption) {}

    void NewTab() final { AddMatroskaTab(); }
    void ClearTab() final { ClearMatroskaTab(); }
    void CloseTab(int index, int pageCount) final { CloseMatroskaTab(index, pageCount); }
    void CloseTabs(bool right, bool all) final { CloseMatroskaTabs(right, all); }
    void DuplicateTab(int) final { DuplicateMatroskaTab(); }
    void MoveTab(int from, int to) final { MoveMatroskaTab(from, to); }
    void SaveTabAs(bool keepXml) final { SaveChaptersAs(keepXml); }
    void SaveTab(bool keepXml) final { SaveChapters(keepXml); }
    void SaveAllTabs(bool quiet) final { SaveAllChapters(quiet); }
    void FillTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *) final
    {
        AddSimpleChapsToMatroska(list, append);
    }
};

// The chapter commands the OGG/OGM and multiAVCHD editors name alike (one kind of element each).
class IFlatChapterEditor : public IChapterEditor
{
public:
    virtual void DuplicateChapter() {}
    virtual void DeleteChapter() {}
    virtual void MoveChapter(bool up) {}
    virtual void SaveChaptersAs() {}
    virtual void SaveChapters() {}
    virtual void SaveAllChapters(bool quiet) {}

    void DuplicateElement() final { DuplicateChapter(); }
    void DeleteElement() final { DeleteChapter(); }
    void MoveElement(bool up) final { MoveChapter(up); }
    void SaveTabAs(bool) final { SaveChaptersAs(); }
    void SaveTab(bool) final { SaveChapters(); }
    void SaveAllTabs(bool quiet) final { SaveAllChapters(quiet); }
};

class IOGG : public IFlatChapterEditor
{
public:
    // ActivateEditor, ReloadFile, ShowFieldHelp, EditorHotkeyAction, ResizeColumns and
    // OpenNameFavorites are the shared operations under the same names.
    virtual void AddOGGTab(bool noFirstChapter) {}
    virtual void ClearOGGTab() {}
    virtual void CloseOGGTab(int index, int pageCount) {}
    virtual void CloseOGGTabs(bool right, bool all) {}
    virtual void DuplicateOGGTab(int index) {}
    virtual void InsertOGGChapter(TInsertType insertType) {}
    virtual void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) {}

    void NewTab() final { AddOGGTab(false); }
    void ClearTab() final { ClearOGGTab(); }
    void CloseTab(int index, int pageCount) final { CloseOGGTab(index, pageCount); }
    void CloseTabs(bool right, bool all) final { CloseOGGTabs(right, all); }
    void DuplicateTab(int index) final { DuplicateOGGTab(index); }
    void AddElement(TInsertType insertType, TDataType) final { InsertOGGChapter(insertType); }
    void FillTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) final
    {
        FillOGGTabFromSimpleChaps(list, append, tab);
    }
};

class IAVCHD : public IFlatChapterEditor
{
public:
    // ActivateEditor, ReloadFile, ShowFieldHelp, EditorHotkeyAction, ResizeColumns and
    // OpenNameFavorites are the shared operations under the same names.
    virtual void AddAVCHDTab() {}
    virtual void ClearAVCHDTab() {}
    virtual void CloseAVCHDTab(int index, int pageCount) {}
    virtual void CloseAVCHDTabs(bool right, bool all) {}
    virtual void DuplicateAVCHDTab(int index) {}
    virtual void InsertAVCHDChapter(TInsertType insertType) {}
    virtual void FillAVCHDTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) {}
    virtual void LoadMovieDurationFromFile(const QString &file) {}
    virtual void ApplyThumbnailTimes() {}
    virtual void CloseThumbnailGenerator() {}

    void NewTab() final { AddAVCHDTab(); }
    void ClearTab() final { ClearAVCHDTab(); }
    void CloseTab(int index, int pageCount) final { CloseAVCHDTab(index, pageCount); }
    void CloseTabs(bool right, bool all) final { CloseAVCHDTabs(right, all); }
    void DuplicateTab(int index) final { DuplicateAVCHDTab(index); }
    void AddElement(TInsertType insertType, TDataType) final { InsertAVCHDChapter(insertType); }
    void FillTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) final
    {
        FillAVCHDTabFromSimpleChaps(list, append, tab);
    }
};

// The converter has no tabs: one list in, several formats out.
class IConverter : public TMorvane
{
public:
    virtual void ActivateEditor() {}
    virtual bool CanNameChapters() { return false; }
    virtual void SaveAs() {}
    virtual void Save() {}
    virtual void ReloadFile() {}
    // The converter takes the list over.
    virtual void LoadChapters(std::unique_ptr<TSimpleChaps> list, bool isFirstEdition, bool isLastEdition) {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
    virtual void OpenTextFavorites() {}
    // What the load system asks of the converter.
    virtual QString LastDir() const { return {}; }
    // On: every loaded list is converted and saved at once (several files in one load).
    virtual bool DirectSave() const { return false; }
    virtual TChapterFormat OutputFormat() const { return cfUnknown; }
    // The output folder and the cue sheet's audio file, as dropped on their fields.
    virtual void SetOutFolder(const QString &folder) {}
    virtual void SetCueAudioFile(const QString &file) {}
    // Unsaved work: names and performers typed into the grid (or given by the naming tool) since
    // the list was loaded or written. A new file, another edition and the end of the program
    // throw them away, so those ask first (shell/UnsavedTabs.h).
    virtual bool EditsChanged() const { return false; }
    // How a question names the edits: the loaded file's name.
    virtual QString EditsCaption() const { return {}; }
    // Writes the list as the save command does; true when nothing unsaved is left.
    virtual bool SaveEdits() { return !EditsChanged(); }
};

// ---- chapter tools ---------------------------------------------------------------------------

class IMultiChaps : public TMorvane
{
public:
    virtual void ShowPanel() {}
    virtual void Apply(bool andExit) {}
    virtual void ClosePanel() {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void LoadMovieDurationFromFile(const QString &file) {}
    virtual void SetMoveChapTimes(bool on) {}
};

class IChapNaming : public TMorvane
{
public:
    virtual void ShowPanel() {}
    virtual void ClosePanel() {}
    virtual void Apply(bool rightButton, bool exit, bool shiftOnly) {}
    virtual void ApplyDisplayLanguages(bool rightButton, bool exit, bool shiftOnly) {}
    virtual void ApplyNamesAndLanguages(bool rightButton, bool exit, bool shiftOnly) {}
    virtual void LoadNameList(const QString &file) {}
    virtual void SetNameLine(int line, const QString &text) {}
    virtual void SetSkipHidden(bool on) {}
    virtual void SetSkipDisabled(bool on) {}
    virtual bool HotkeyAction(QObject *sender, int key, int shift) { return false; }
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void OpenTextFavorites() {}
};

class ITimeEdit : public TMorvane
{
public:
    virtual void ShowPanel() {}
    virtual void ApplyMoveCut() {}
    virtual void ClosePanel() {}
    virtual void ShowFieldHelp(QObject *control) {}
};
