#pragma once
// The Matroska chapter editor: one tab per open chapter tree on the page control
// PgC_ChapsMatroska, each tab owning its TMkChapters, the item model over it and the tree view.
// Every command of the menus, bars, key bindings, loaders and tools acts on the current tab.
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "editors/MatroskaElementRules.h"
#include "editors/SplitChapsPanel.h"
#include "editors/MultiChaps.h"
#include "editors/TimeEdit.h"
#include "shell/OpenFiles.h"
#include "shell/SaveAllPass.h"

#include <QIcon>
#include <QObject>
#include <QPointer>

#include "shell/ui/Controls.h"

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QKeyEvent;
class QMenu;
class QAction;
class TPageControl;
class TTabSheet;
class TComponentRegistry;
class TMkChapters;
class TChapterNode;
class TEditionEntry;
class TChapterAtom;
class TMatroskaTreeModel;
class TMatroskaTreeView;
class TFrm_mrv;
class TMatroskaFieldsPanel;
class TMTX;
struct TToolRunEnd;

// The window's parts the editor works on; tests make their own.
struct TMatroskaEditorWidgets
{
    TPageControl *Pages = nullptr; // PgC_ChapsMatroska
    QMenu *TreeMenu = nullptr; // PoM_Matroska_VST
    QMenu *HeaderMenu = nullptr; // PoM_Matroska_VSTHeader
    QMenu *NamesHeaderMenu = nullptr; // PoM_Matroska_NamesVSTHeader
    QMenu *ProcsHeaderMenu = nullptr; // PoM_Matroska_ProcsVSTHeader
    TPageControl *ChapSettings = nullptr; // PgC_ChapSettings
    QWidget *SettingsSheet = nullptr; // TaS_ChapSet_Matroska
    QWidget *ChapterPages = nullptr; // PgC_ChapSet_Matroska_Chapter
    // Registers the menu items by name; none in tests without a window.
    TComponentRegistry *Registry = nullptr;
    std::function<QIcon(int image)> Image16;
};

TMatroskaEditorWidgets MatroskaEditorWidgets(TFrm_mrv &window);

class TMatroskaTab
{
public:
    TMatroskaTab(const IChapterEditor *editor, int number, const std::function<QIcon(int)> &image);
    ~TMatroskaTab();
    TMatroskaTab(const TMatroskaTab &) = delete;
    TMatroskaTab &operator=(const TMatroskaTab &) = delete;

    // Guarded: at exit the page control may have freed its pages before the editor goes.
    QPointer<TTabSheet> TabSheet;
    QLabel *CaptionLabel = nullptr;
    QLabel *PathLabel = nullptr;
    TMatroskaTreeView *Tree = nullptr;
    bool HasFile = false;
    std::unique_ptr<TMkChapters> Chapters;
    std::unique_ptr<TMatroskaTreeModel> Model;
    TEditionEntry *FocusedEdition = nullptr;
    TChapterAtom *FocusedAtom = nullptr;
    int NamesFocusRow = -1;
    int TracksFocusRow = -1;
    int ProcessFocusRow = -1;
    // The counter value the tab was made with.
    int Number = 0;
    // Editions the tree had at its last rebuild (appending rebuilds from there).
    int BuiltEditions = 0;
    // What the tree was as loaded or last saved (ChaptersFingerprint), and a mark for content
    // made elsewhere that no file holds yet: the tab counts as changed when either says so.
    QString SavedFingerprint;
    bool MarkedChanged = false;
    // The tab's file in the record of open files, as the tab last read or wrote it (its
    // chapters, for a Matroska file): a save over a file that changed since asks first.
    TTabFile Hold;

    TXMLIndex FocusedPath() const;
    void Focus(const TXMLIndex &path);
    bool HasNodes() const;
    QString FileName() const;
};

// What a run that writes chapters into a Matroska file made of its copy of the tree: the
// fingerprint of what it writes (ChaptersFingerprint), or the value the muxer would refuse
// (UnwritableChapterValue), when nothing was written for it.
struct TChaptersWrite
{
    QString Fingerprint;
    QString Unwritable;
};
using TChaptersWriteThen = std::function<void(TMTX &runner, bool ok, const TToolRunEnd &end, const TChaptersWrite &write)>;

class TMatroska : public QObject, public IMatroska, public ISplitEditor, public ITimeEditTarget,
                  public IMultiChapsTarget
{
    Q_OBJECT
public:
    explicit TMatroska(const TMatroskaEditorWidgets &widgets);
    ~TMatroska() override;

    // ---- tabs --------------------------------------------------------------------------------
    int TabCount() const override { return int(m_tabs.size()); }
    int CurrentTabIndex() const override { return m_index; }
    TMatroskaTab *GetMatroskaTab(int index) const;
    TMatroskaTab *CurrentTab() const { return GetMatroskaTab(m_index); }
    int TabCounter() const { return m_counter; }

    void ActivateEditor() override;
    void AddMatroskaTab() override;
    TMatroskaTab *AddMatroskaTabEx();
    TMatroskaTab *AddEmptyMatroskaTab();
    void ClearMatroskaTab() override;
    void CloseMatroskaTab(int index, int pageCount) override;
    void CloseMatroskaTabs(bool right, bool all) override;
    void DuplicateMatroskaTab() override;
    void MoveMatroskaTab(int from, int to) override;
    void SaveSettingsTreeFocus(int tabIndex) override;
    void TabSheetShow(int index);
    bool RebuildChapterTree(TMatroskaTab *tab, bool append);
    void AssignChaptersToTab(TMatroskaTab *tab, const QString &path, std::unique_ptr<TMkChapters> chapters,
                             const QString &caption);
    void ResizeColumns() override;
    void CreateTagsFromChapters() override;
    // Tabs as the chapter database lists, fills and reads them.
    int EditorTabCount() const override { return TabCount(); }
    int CurrentEditorTab() const override { return m_index; }
    QString EditorTabCaption(int index) const override;
    QString EditorTabFile(int index) const override;
    void SetEditorTabCaption(int index, const QString &caption) override;
    bool EditorTabChanged(int index) const override;
    void MarkEditorTabChanged(int index) override;
    void MarkEditorTabSaved(int index) override;
    bool SaveEditorTab(int index) override;
    // The tab's tree becomes its unchanged state (after a load or a save).
    void MarkTabSaved(TMatroskaTab *tab);
    int NewEmptyMatroskaTab() override;
    TMkChapters *MatroskaTabChapters(int index) override;
    void RefreshMatroskaTab(int index) override;
    void BindTabToFile(int index, const QString &fileLabel, const QString &caption) override;

    // ---- elements ------------------------------------------------------------------------------
    void AddElement(TInsertType insertType, TDataType kind) override { AddElementEx(insertType, kind, false); }
    // The new element's path (empty when nothing was added).
    TXMLIndex AddElementEx(TInsertType insertType, TDataType kind, bool noFocus);
    void MoveElement(bool up) override;
    void DuplicateElement() override;
    void CopyElement(bool cut) override;
    void PasteElement(bool nested) override;
    void DeleteElement() override;
    void DeleteAllElements();
    void ExpandAllNodes(bool expand);
    void CopyOrInsertDisplays(bool remember) override;
    // Runs the focus handler again for the focused node (after a change from outside).
    void RefreshFocusedNode();

    // ---- menus ---------------------------------------------------------------------------------
    void TreePopup();
    void HeaderPopup() override;
    void TreeMenuClick(QObject *item) override;
    void ToggleFixedNameColumn();
    void ResetColumns();
    void ToggleColumnForAll(int column);
    // The comment switch: the panel's comment fields and the comment columns of the panel's
    // lists and of every tab's tree follow it at once (MatroskaCommentsApplier).
    void SetCommentsVisible(bool visible);
    QAction *MenuItem(const QString &name) const;

    // ---- files (load and save) -------------------------------------------------------------------
    void LoadChaptersXml(QString &errorText, const QString &fileName, bool append, QDomDocument *document,
                         qint64 duration) override;
    QStringList LastLoadNotes() const override { return m_loadNotes; }
    void LoadReadChaptersXml(QString &errorText, const QString &fileName, bool append, TMkChapters &read,
                             const QString &failure, qint64 duration) override;
    bool LoadChaptersFromParser(TMatroska_Parser *parser, bool append, qint64 duration,
                                const QString &fileName) override;
    void AddTabForFile(const QString &fileName) override;
    void AddSimpleChapsToMatroska(TSimpleChaps *list, bool append) override;
    void ReloadFile() override;
    void ShowTab(const TTabFile &hold) override;
    const TTabFile *CurrentTabHold() const override { return CurrentTab() ? &CurrentTab()->Hold : nullptr; }
    void SaveChapters(bool keepXml) override;
    void SaveChaptersAs(bool keepXml) override;
    void SaveAllChapters(bool quiet) override;
    // Asks what a save into a Matroska file asks and starts its write off the window's thread
    // (startChaptersWrite, sources/tools/ToolRun.h); then gets whether it was written, after
    // the result was said. Not called when nothing was started. over: the Matroska file as the
    // question before the save saw it; mkvpropedit writes only into that very file.
    // written: the fingerprint (ChaptersFingerprint) of the chapters as written.
    void SaveChaptersIntoMatroska(TMkChapters *chapters, const QString &matroskaFile, bool keepXml, const TSaveOver &over,
                                  std::function<void(bool saved, const QString &written)> then = {});
    QString LastDir() const override;
    void SetLastDir(const QString &folder) override;
    void FocusTree() override { FocusCurrentTree(); }
    // Commits the field being edited before a save; false keeps the save from running. The
    // chapter-settings panel sets it.
    std::function<bool()> CommitPendingEdit;
    // Asked before a kept hand-over file replaces an existing one (the overwrite warning).
    std::function<bool(const QString &file)> ConfirmOverwrite;
    // Asked before chapters are written into a Matroska file whose own chapters cannot be read,
    // or hold elements a save drops (reason names what failed, or what is dropped); true replaces
    // them.
    std::function<bool(const QString &file, const QString &reason)> ConfirmUnreadableChapters;

    // ---- split panel -----------------------------------------------------------------------------
    TMorvanes Kind() const override { return mvMatroska; }
    bool TabHasFile(int tab) const override;
    QString TabFileName(int tab) const override;
    const TMkChapters *TabChapters(int tab) const override;
    std::unique_ptr<TSimpleChaps> TabSimpleChaps(int) const override { return nullptr; }
    void AddMatroskaTab(std::unique_ptr<TMkChapters> chapters, const QString &fileName) override;
    void AddFlatTab(const TSimpleChaps &) override {}
    void FocusCurrentTree() override;

    // ---- chapter-settings panel (none without the window's sheets) ------------------------------
    TMatroskaFieldsPanel *Fields() const { return m_fields; }
    void LoadEditionDurationFromFile(const QString &file) override;
    void LoadSegmentUIDFromFile(const QString &file) override;
    void LoadTrackUIDsFromFile(const QString &file) override;
    void OpenSegmentLinking() override;
    TChapterEditOptions ChapterOptions() const override { return MatroskaSettings.ChapterOptions; }

    // ---- keys, help, play --------------------------------------------------------------------------
    void EditorHotkeyAction(QObject *sender, int key, int shift) override;
    void ShowFieldHelp(QObject *control) override;
    void ShowBarButtonHelp(QObject *button) override;
    void PlayVideo() override;
    void OpenNameFavorites() override;

    // ---- chapter tools (MatroskaEditorTools.cpp) -----------------------------------------------
    // The time tool on the current tab, through the tab's model.
    bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor) override;
    bool MoveTimes(qint64 time, TActionRange range, int count) override;
    bool CutTimes(qint64 start, qint64 end, TActionRange range, int count) override;
    // Removal of chapters with duplicate times: the focused edition only, or every tab.
    void DeleteChapsByDuplicateTimes(bool focusedEditionOnly, bool allTabs);
    // The multiple chapters tool's hook.
    bool InsertMultiChapters(int count, qint64 duration, qint64 movieDuration, bool append, bool nested,
                             bool newEdition, bool moveTimes, bool allTabs, bool deleteExisting,
                             TInsertType insertType) override;
    bool HasOpenTab() const override { return CurrentTab() != nullptr; }
    // The editor's copy buffer (its tabs' chapters only).
    TChapterClipboard &Clipboard() { return m_clipboard; }

    // Called after the focus moved in a tab's tree (the chapter-settings panel fills itself).
    std::function<void(TMatroskaTab *tab)> FocusChangedHook;

private:
    // A new tab (or, with append, the current one) filled by load, then named and shown; closed
    // again when load leaves an error.
    void loadChaptersIntoTab(QString &errorText, const QString &fileName, bool append, qint64 duration,
                             const std::function<void(TMkChapters &chapters, bool append)> &load);
    void bindPanelKeys();
    void buildTreeMenu();
    void buildHeaderMenu();
    void setupTab(TMatroskaTab *tab);
    void applyColumns(TMatroskaTab *tab);
    void fitIndexColumn(TMatroskaTreeView *tree);
    void focusChanged(TMatroskaTab *tab);
    void clearSettingsPanel();
    // Removes every edition of the tab (the panel follows).
    // kept: takes the editions instead of deleting them.
    void emptyTab(TMatroskaTab *tab, std::vector<std::unique_ptr<TEditionEntry>> *kept = nullptr);
    // The current tab when it has a focused element (its path), else none.
    TMatroskaTab *focusedElementTab(TXMLIndex &path) const;
    // The settings sheet's tab names the focused chapter or edition, in the current language.
    void setSettingsCaption(const TLangText &caption);
    // The panel's tab names the focused element in the language of the moment.
    TLangText focusCaption(TMatroskaTab *tab) const;
    void drop(TMatroskaTab *tab, const TXMLIndex &s, const TXMLIndex &t, TDropMode mode);
    TMatroskaTab *tabOfTree(const TMkChapters *tree) const;
    int indexOfTab(const TMatroskaTab *tab) const;
    void setTabFile(TMatroskaTab *tab, const QString &path, bool hasFile, bool setCaption);
    // After the tab was written into its file: the record takes it as the tab's, and its tree
    // is its unchanged state.
    void savedTab(TMatroskaTab *tab);
    // The same for a write of the tree as it was (its fingerprint then): what changed meanwhile
    // stays unsaved.
    void savedTab(TMatroskaTab *tab, const QString &writtenFingerprint);
    // Starts, off the window's thread, the write of a copy of chapters (taken now, UIDs kept)
    // into file: the copy's check for values the muxer refuses, (checkChapters) the look at the
    // chapters the file holds, whose question is asked in the window, the hand-over written from
    // the copy (kept at keptXml when given, else in a folder of the run) and mkvpropedit; then
    // gets the runner, whether the file was written, how the run ended (a refused question: the
    // runner Declined, its text saying so) and the copy's fingerprint or refusal. false, with why
    // (a run that holds the file), when nothing was started.
    // keptSeen: the kept file as it was asked about; over: the Matroska file so.
    bool startChaptersWrite(const TMkChapters &chapters, const QString &file, const QString &keptXml,
                            const TSaveOver &keptSeen, const TSaveOver &over, TChaptersWriteThen then, QString &why,
                            bool checkChapters = false);
    // One tab's turn of Save all.
    TSaveAllPass::TTurn saveAllTurn(TMatroskaTab *tab, int turn, const std::shared_ptr<TSaveAllPass> &pass);
    // Before "save as" into a Matroska file: the tab's own file as every save asks (the record);
    // another file that holds chapters is asked about when the overwrite warning is on.
    // The file as it was when asked about; none when the user keeps it.
    std::optional<TSaveOver> mayReplaceInMatroska(const TMatroskaTab *tab, const QString &file);
    // The current tab, unless it has no chapters: then nothing is written and the status line
    // says so.
    TMatroskaTab *tabToSave();
    void setTabCaption(TMatroskaTab *tab, const QString &caption);
    void removeTab(int index);
    void reportNoPlace();
    bool firstCall(QObject *sender);

    TMatroskaEditorWidgets m_w;
    TChapterClipboard m_clipboard;
    TDisplaySource m_displaySource; // the tab tree whose names CopyOrInsertDisplays inserts
    TMatroskaFieldsPanel *m_fields = nullptr;
    std::vector<std::unique_ptr<TMatroskaTab>> m_tabs;
    int m_counter = -1;
    int m_index = -1;
    QStringList m_loadNotes; // of the last LoadChaptersXml
    bool m_switching = false;
    bool m_building = false;
    bool m_closing = false; // a tab's sheet is leaving the row
    bool m_resizeGuard = false;
    // Set while a rebuild expands its tree: it fits the index column once afterwards.
    bool m_fitQuiet = false;
    QHash<QString, QAction *> m_items;
    QHash<QAction *, std::function<void()>> m_runs;
    QPointer<QObject> m_triggered;
};

// The window's handlers of the Matroska editor's tool buttons (removal of duplicate times).
void InstallMatroskaToolHandlers(TMatroska &editor);
