#pragma once
// What the shell calls on the long-lived feature objects. Each feature implements its
// interface and registers a factory in FeatureFactories(); until it does, the shell makes
// the interface itself, whose operations do nothing (so the window and start-up run with
// every feature still missing).
#include "mV_class.h"
#include "model/uMatroska.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QObject;
class QDomDocument;
class TSimpleChaps;
class TMatroska_Parser;


// ---- chapter editors and chapter tools ------------------------------------------------

class IMatroska : public TMorvane
{
public:
    virtual void ActivateEditor() {}
    virtual void AddMatroskaTab() {}
    virtual void ClearMatroskaTab() {}
    virtual void CloseMatroskaTab(int index, int pageCount) {}
    virtual void CloseMatroskaTabs(bool right, bool all) {}
    virtual void DuplicateMatroskaTab() {}
    virtual void MoveMatroskaTab(int from, int to) {}
    virtual void ReloadFile() {}
    virtual void AddElement(TInsertType insertType, TDataType kind) {}
    virtual void MoveElement(bool up) {}
    virtual void DuplicateElement() {}
    virtual void DeleteElement() {}
    virtual void CopyElement(bool cut) {}
    virtual void PasteElement(bool nested) {}
    virtual void CopyOrInsertDisplays(bool remember) {}
    virtual void CreateTagsFromChapters() {}
    virtual void SaveChaptersAs(bool keepXml) {}
    virtual void SaveChapters(bool keepXml) {}
    virtual void SaveAllChapters(bool quiet) {}
    virtual void PlayVideo() {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void ShowBarButtonHelp(QObject *button) {}
    virtual void SaveSettingsTreeFocus(int tabIndex) {}
    virtual void HeaderPopup() {}
    virtual void TreeMenuClick(QObject *item) {}
    virtual void EditorHotkeyAction(QObject *sender, int key, int shift) {}
    // Name-column widths of every tab, on each resize of the main window.
    virtual void ResizeColumns() {}
    virtual void LoadChaptersXml(QString &errorText, const QString &fileName, bool append,
                                 QDomDocument *document, qint64 duration) { errorText.clear(); }
    virtual bool LoadChaptersFromParser(TMatroska_Parser *parser, bool append, qint64 duration,
                                        const QString &fileName) { return false; }
    virtual void AddTabForFile(const QString &fileName) {}
    virtual void AddSimpleChapsToMatroska(TSimpleChaps *list, bool append) {}
    virtual void LoadEditionDurationFromFile(const QString &file) {}
    virtual void LoadSegmentUIDFromFile(const QString &file) {}
    virtual void LoadTrackUIDsFromFile(const QString &file) {}
    virtual void OpenSegmentLinking() {}
    virtual void OpenNameFavorites() {}
};

class IOGG : public TMorvane
{
public:
    virtual void ActivateEditor() {}
    virtual void AddOGGTab(bool noFirstChapter) {}
    virtual void ClearOGGTab() {}
    virtual void CloseOGGTab(int index, int pageCount) {}
    virtual void CloseOGGTabs(bool right, bool all) {}
    virtual void DuplicateOGGTab(int index) {}
    virtual void ReloadFile() {}
    virtual void InsertOGGChapter(TInsertType insertType) {}
    virtual void DuplicateChapter() {}
    virtual void DeleteChapter() {}
    virtual void MoveChapter(bool up) {}
    virtual void SaveChaptersAs() {}
    virtual void SaveChapters() {}
    virtual void SaveAllChapters(bool quiet) {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void EditorHotkeyAction(QObject *sender, int key, int shift) {}
    virtual void ResizeColumns() {}
    virtual void FillOGGTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) {}
    virtual void OpenNameFavorites() {}
};

class IAVCHD : public TMorvane
{
public:
    virtual void ActivateEditor() {}
    virtual void AddAVCHDTab() {}
    virtual void ClearAVCHDTab() {}
    virtual void CloseAVCHDTab(int index, int pageCount) {}
    virtual void CloseAVCHDTabs(bool right, bool all) {}
    virtual void DuplicateAVCHDTab(int index) {}
    virtual void ReloadFile() {}
    virtual void InsertAVCHDChapter(TInsertType insertType) {}
    virtual void DuplicateChapter() {}
    virtual void DeleteChapter() {}
    virtual void MoveChapter(bool up) {}
    virtual void SaveChaptersAs() {}
    virtual void SaveChapters() {}
    virtual void SaveAllChapters(bool quiet) {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void EditorHotkeyAction(QObject *sender, int key, int shift) {}
    virtual void ResizeColumns() {}
    virtual void FillAVCHDTabFromSimpleChaps(TSimpleChaps *list, bool append, QObject *tab) {}
    virtual void LoadMovieDurationFromFile(const QString &file) {}
    virtual void ApplyThumbnailTimes() {}
    virtual void CloseThumbnailGenerator() {}
    virtual void OpenNameFavorites() {}
};

class IConverter : public TMorvane
{
public:
    virtual void ActivateEditor() {}
    virtual bool CanNameChapters() { return false; }
    virtual void SaveAs() {}
    virtual void Save() {}
    virtual void ReloadFile() {}
    virtual void LoadChapters(TSimpleChaps *list, bool isFirstEdition, bool isLastEdition) {}
    virtual void ShowFieldHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
    virtual void OpenTextFavorites() {}
};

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
    virtual void ApplyMoveCut() {}
    virtual void ClosePanel() {}
    virtual void ShowFieldHelp(QObject *control) {}
};

// ---- settings, key bindings, favourites --------------------------------------------------

class ISettings : public TMorvane
{
public:
    // Reads the settings file; a non-empty errorText reports a failed read.
    virtual void LoadSettings(QString &errorText) { errorText.clear(); }
    virtual void SaveSettings() {}
    virtual void AssignMenuShortcuts() {}
    virtual void AddRecentFile(const QString &file) {}
    virtual void UpdateRecentFilesMenu() {}
    virtual void OpenSettingsTab() {}
    virtual void OpenSettingsPage(int node) {}
    virtual void UpdateDependentSettings(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
};

class IHotKeys
{
public:
    virtual ~IHotKeys() = default;
    virtual QString FindComponentAction(const QString &component, const QString &subComponent,
                                        int key, int shift) { return {}; }
};

class IFavorites
{
public:
    virtual ~IFavorites() = default;
    virtual bool LoadFavorites() { return true; }
    virtual bool SaveFavoritesCategory() { return true; }
};

class IFrm_Shortcut
{
public:
    virtual ~IFrm_Shortcut() = default;
};

// ---- Matroska tools ------------------------------------------------------------------------

class IMT_Tags : public TMorvane
{
public:
    virtual void ShowTagsEditor() {}
    virtual void AddTagsTab(bool withFirstElement) {}
    virtual void NewTagsDocument() {}
    virtual void ReloadTagsTab() {}
    virtual void MoveTagsTab(int from, int to) {}
    virtual void DuplicateTagsTab() {}
    virtual void CloseTabs(bool right, bool all) {}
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
    virtual void SaveAllTabs(bool quiet) {}
    virtual void ShowEditHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
    // Column widths of all tags trees, on each resize of the main window.
    virtual void SyncTagsColumnWidths() {}
    virtual void LoadTagsXmlIntoTab(QString &errorText, const QString &fileName, bool append,
                                    QDomDocument *document) { errorText.clear(); }
    virtual bool LoadTagsFromParser(TMatroska_Parser *parser, bool append) { return false; }
    virtual void AddTabForFile(const QString &fileName) {}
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

// ---- disc to MKV ---------------------------------------------------------------------------

class IDisc2mkv : public TMorvane
{
};

class IDiscEditor : public TMorvane
{
public:
    virtual void SelectTool() {}
    virtual void CreateMkv() {}
    virtual void RunBatch() {}
    virtual void CancelConversion() {}
    virtual void PlayOrEditFile() {}
    virtual void OpenCutting() {}
    virtual void LoadEmptySubtitle() {}
    virtual void LoadSubtitleFile(const QString &file, bool flag) {}
    virtual void TitleProfileAction(int button) {}
    virtual void ShowHelp(QObject *control) {}
    virtual void HotkeyAction(QObject *sender, int key, int shift) {}
};

class IBD2mkvEditor : public IDiscEditor
{
public:
    virtual void StartMultiEditionPrepare() {}
};

class IDVD2mkvEditor : public IDiscEditor
{
public:
    virtual void StartMultiEditionDemux() {}
};

// ---- chapter database ----------------------------------------------------------------------

class IChapterDB : public TMorvane
{
public:
    virtual void ShowDataBasePage() {}
    virtual void ShowHelp(QObject *control) {}
    virtual void UploadChapters() {}
    virtual void EditChapters() {}
    virtual void EditAccount() {}
    virtual void ShowLogs() {}
    virtual void LogOut() {}
};

// ---- shell neighbours made by the window builder -------------------------------------------

class IFrm_DFF
{
public:
    virtual ~IFrm_DFF() = default;
};

class IDisc_Files
{
public:
    virtual ~IDisc_Files() = default;
};

class IXBar : public TMorvane
{
};

class ILoadSystem
{
public:
    virtual ~ILoadSystem() = default;
    virtual void LoadDroppedFiles(const QStringList &paths) {}
    virtual void LoadCommandLinePath(const QString &path) {}
};

class ISourceFPS
{
public:
    virtual ~ISourceFPS() = default;
};

class ImV_BCP47
{
public:
    virtual ~ImV_BCP47() = default;
};

// The long-lived feature objects made by the window builder (none before it runs). The exit
// code frees them all (FreeFeatureObjects).
struct TFeatureObjects
{
    IFrm_DFF *Frm_DFF = nullptr;
    IFrm_Shortcut *Frm_Shortcut = nullptr;
    IDisc_Files *DiscFiles = nullptr;
    IDisc2mkv *Disc2mkv = nullptr;
    IDVD2mkvEditor *DVD2mkvEditor = nullptr;
    IBD2mkvEditor *BD2mkvEditor = nullptr;
    IChapterDB *ChapterDB = nullptr;
    IMT_Menu *MT_Menu = nullptr;
    IMT_MultiMKV *MT_MultiMKV = nullptr;
    IXBar *XBarMain = nullptr;
    IConverter *Converter = nullptr;
    IChapNaming *ChapNaming = nullptr;
    IMultiChaps *MultiChaps = nullptr;
    ITimeEdit *TimeEdit = nullptr;
    ILoadSystem *LoadSystem = nullptr;
    ISourceFPS *SourceFPS = nullptr;
    ISettings *Settings = nullptr;
    IMatroska *Matroska = nullptr;
    IOGG *OGG = nullptr;
    IAVCHD *AVCHD = nullptr;
    IMT_Tags *MT_Tags = nullptr;
};

TFeatureObjects &Features();

// How each object is made. A feature replaces its entry with its own class; every entry
// starts as a maker of the do-nothing interface. The store makers get their file path.
struct TFeatureFactories
{
    std::function<IFrm_DFF *()> Frm_DFF;
    std::function<IFrm_Shortcut *()> Frm_Shortcut;
    std::function<IDisc_Files *()> DiscFiles;
    std::function<IDisc2mkv *()> Disc2mkv;
    std::function<IDVD2mkvEditor *()> DVD2mkvEditor;
    std::function<IBD2mkvEditor *()> BD2mkvEditor;
    std::function<IChapterDB *()> ChapterDB;
    std::function<IMT_Menu *()> MT_Menu;
    std::function<IMT_MultiMKV *()> MT_MultiMKV;
    std::function<IXBar *()> XBar;
    std::function<IConverter *()> Converter;
    std::function<IChapNaming *()> ChapNaming;
    std::function<IMultiChaps *()> MultiChaps;
    std::function<ITimeEdit *()> TimeEdit;
    std::function<ILoadSystem *()> LoadSystem;
    std::function<ISourceFPS *()> SourceFPS;
    std::function<ISettings *()> Settings;
    std::function<IMatroska *()> Matroska;
    std::function<IOGG *()> OGG;
    std::function<IAVCHD *()> AVCHD;
    std::function<IMT_Tags *()> MT_Tags;
    std::function<IFavorites *(const QString &path)> Favorites;
    std::function<IHotKeys *(const QString &path)> HotKeys;
    std::function<ImV_BCP47 *()> mV_BCP47;
};

TFeatureFactories &FeatureFactories();
// Every factory back to its do-nothing default.
void ResetFeatureFactories();

// Frees every feature object (first the disc, database and Matroska-tool controllers in the
// units' exit order, then the rest, the last made first) and forgets every reference.
void FreeFeatureObjects();
