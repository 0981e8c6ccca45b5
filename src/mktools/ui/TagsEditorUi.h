#pragma once
// The tags editor: one tab per open tags document on PgC_MT_Edit_Tags, each with its TMkTags and
// a tree view over it (TTagsTreeModel), the header and popup menus, element operations and the
// file operations.
#include "mktools/MkToolsInterface.h"
#include "mktools/TagsElementOps.h"
#include "mktools/TagsTreeModel.h"
#include "model/MatroskaTags.h" // TTagsClipboard
#include "shell/ui/Controls.h"
#include "shell/OpenFiles.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <memory>
#include <vector>

class TPageControl;
class TTabSheet;
class TComponentRegistry;
class QMenu;
class QAction;
class QKeyEvent;
class TImageList;
class TPanel;
class TMT_Tags;
class TTagsEditPanelUi;

// The tree of one tab: drag and drop by the editor's rules, the popup on right click.
class TTagsTreeView : public QTreeView
{
    Q_OBJECT
public:
    TTagsTreeView(TMT_Tags &editor, QWidget *parent = nullptr);
    TTagsTreeModel *TagsModel() const { return qobject_cast<TTagsTreeModel *>(model()); }
    // Width a column needs for the rows shown now, the tree column with their indentation.
    int ColumnWidthNeeded(int column) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;

private:
    bool dropTarget(const QPoint &pos, TXMLIndex &target, TTagsDropMode &mode) const;
    // A drag of this view's element onto a place that may take it (target and mode filled).
    bool acceptedDrop(const QDropEvent *event, TXMLIndex &target, TTagsDropMode &mode) const;
    TMT_Tags &m_editor;
    TXMLIndex m_dragged;
};

class TMT_TagsTab
{
public:
    explicit TMT_TagsTab(const IChapterEditor *editor);
    // Guarded: the window may end before the editor.
    QPointer<TTabSheet> Sheet;
    QLabel *PathCaption = nullptr;
    QLabel *FileLabel = nullptr;
    QPointer<TTagsTreeView> Tree;
    bool HasFile = false;
    std::unique_ptr<TMkTags> Tags;
    TTagsTreeModel *Model = nullptr;
    int RememberedUIDRow = -1;
    // The tags as loaded or last saved (their XML), and a mark for content made elsewhere that
    // no file holds yet: the tab counts as changed when either says so.
    QString SavedXml;
    bool MarkedChanged = false;
    // The tab's file in the record of open files, as the tab last read or wrote it (its tags,
    // for a Matroska file): a save over a file that changed since asks first.
    TTabFile Hold;
    QString FileName() const { return FileLabel->text(); }
    bool HasNodes() const { return Tags && Tags->Count() > 0; }
};

class TMT_Tags : public QObject, public IMT_Tags
{
    Q_OBJECT
public:
    // pages: PgC_MT_Edit_Tags; registry for the menus' entries.
    TMT_Tags(TPageControl *pages, TComponentRegistry &registry, QMenu *treePopup, QMenu *headerPopup,
             QObject *parent = nullptr);
    ~TMT_Tags() override;

    // ---- IMT_Tags ------------------------------------------------------------------------------
    void ShowTagsEditor() override;
    void AddTagsTab(bool withFirstElement) override;
    void NewTagsDocument() override;
    void ReloadTagsTab() override;
    void MoveTagsTab(int from, int to) override;
    void DuplicateTagsTab() override;
    void CloseTagsTab(int index, int pageCount) override;
    // Tabs as the chapter database lists, fills and reads them (index -1: the current tab).
    int EditorTabCount() const override { return TabCount(); }
    int CurrentEditorTab() const override { return m_current; }
    QString EditorTabCaption(int index) const override;
    QString EditorTabFile(int index) const override;
    void SetEditorTabCaption(int index, const QString &caption) override;
    TMkTags *TagsTabTags(int index) override;
    void FillTagsTreeOfTab(int index) override;
    bool EditorTabChanged(int index) const override;
    void MarkEditorTabChanged(int index) override;
    void MarkEditorTabSaved(int index) override;
    bool SaveEditorTab(int index) override;
    // The tab's tags become its unchanged state (after a load or a save).
    void MarkTabSaved(TMT_TagsTab *tab);
    void BindTabToFile(int index, const QString &fileLabel, const QString &caption) override;
    void CloseTabs(bool right, bool all) override;
    void AddTagsElement(TInsertType insertType, TDataType kind) override;
    void MoveTagsElement(bool up) override;
    void DuplicateTagsElement() override;
    void DeleteTagsElement() override;
    void CopyTagsElement(bool cut) override;
    void PasteTagsElement(bool nested) override;
    void PlayTabFile() override;
    void SaveFileAs(bool keepXml) override;
    void SaveFile(bool keepXml) override;
    void SaveAllTabs(bool quiet) override;
    void SyncTagsColumnWidths() override;
    void HotkeyAction(QObject *sender, int key, int shift) override;
    void LoadTagsXmlIntoTab(QString &errorText, const QString &fileName, bool append,
                            QDomDocument *document) override;
    bool LoadTagsFromParser(TMatroska_Parser *parser, bool append) override;
    void AddTabForFile(const QString &fileName) override;
    void ShowTab(const TTabFile &hold) override;
    const TTabFile *CurrentTabHold() const override { return CurrentTab() ? &CurrentTab()->Hold : nullptr; }
    QString LastDir() const override;
    void SetLastDir(const QString &folder) override;
    void FocusTree() override;

    // ---- the editor's own ----------------------------------------------------------------------
    int TabCount() const { return int(m_tabs.size()); }
    int CurrentIndex() const { return m_current; }
    TMT_TagsTab *GetTagsTab(int index) const;
    TMT_TagsTab *CurrentTab() const { return GetTagsTab(m_current); }
    void FillTagsTree(TMT_TagsTab *tab, bool append);
    // Writes the hand-over and starts mkvpropedit off the window's thread; saved runs after a
    // write that went well, once its word was said. over: the file as the question before the
    // save saw it; written only into that very file.
    void SaveTagsIntoMatroska(TMT_TagsTab *tab, const QString &file, bool keepXml, bool keepStatistics,
                              const TSaveOver &over, std::function<void()> saved);
    // Clear, expand, collapse of "All nodes".
    void ClearAllNodes();
    void ExpandAll(bool expand);
    // A key action by its name: of a tags tree, or of the edit fields ("Edit - TagElementUID",
    // "Edit - TagStringBinary", "ComboBox - TagName").
    void RunTreeAction(const QString &action);
    void RunFieldAction(const QString &subComponent, const QString &action);
    // The sub-component of a control that takes the editor's keys; empty for others.
    QString KeySubComponent(const QObject *control) const;
    // "Open Tags Profiles": the profiles page, the panel made on first use.
    void OpenProfiles();
    // Selects the previous or next node of the current tree (wrapping with Looping).
    void StepTreeNode(bool forward);
    TPageControl *TagsPageControl() const { return m_pages; }
    TPageControl *SettingsPageControl() const { return SettingsPages; }
    TTabSheet *ProfilesPage() const { return ProfilesSheet; }
    TPanel *ProfilesStartPanel() const { return ProfilesStart; }
    TComponentRegistry &Registry() const { return *Components; }
    const TImageList *Images() const { return ImageList; }
    // The editor's copy buffer (its trees' elements only).
    TTagsClipboard &Clipboard() { return m_clipboard; }

    // Set by the window builder: the edit panel, the side page control and the profiles page.
    TTagsEditPanelUi *EditPanel = nullptr;
    TPageControl *SettingsPages = nullptr;
    TTabSheet *ProfilesSheet = nullptr;
    TPanel *ProfilesStart = nullptr;
    TComponentRegistry *Components = nullptr;
    const TImageList *ImageList = nullptr;
    // Header menu.
    void FixMainColumn(int type);
    void ResetTagsColumns();
    void ToggleTagsColumn(int column);
    void PrepareTagsTreePopup();
    // Drag and drop of the view.
    void DropElement(TMT_TagsTab *tab, const TXMLIndex &source, const TXMLIndex &target, TTagsDropMode mode);
    // Focused element of the current tab (empty: none).
    TXMLIndex FocusedPath() const;
    void FocusPath(TMT_TagsTab *tab, const TXMLIndex &path);
    QAction *MenuItem(const QString &name) const;

signals:
    // The focused element of the current tab changed (the edit panel follows it).
    void FocusChanged();

private:
    void pageShown();
    void bindToFile(TMT_TagsTab *tab, const QString &file, bool hasFile, int icon);
    // After the tab was written into its file: the record takes it as the tab's, and its tags
    // are its unchanged state.
    void savedTab(TMT_TagsTab *tab);
    // The same for a write of the tags as they were then (their XML): what changed meanwhile
    // stays unsaved.
    void savedTab(TMT_TagsTab *tab, const QString &writtenXml);
    bool tabAlive(const TMT_TagsTab *tab) const;
    // Before "save as" into a Matroska file: the tab's own file as every save asks (the record);
    // another file that holds tags the save would not keep is asked about when the overwrite
    // warning is on.
    // The file as it was when asked about; none when the user keeps it.
    std::optional<TSaveOver> mayReplaceInMatroska(const TMT_TagsTab *tab, const QString &file, bool keepStatistics);
    // Whether a save of the tab into a Matroska file keeps that file's track statistics tags.
    bool keepsStatistics(const TMT_TagsTab *tab, bool keepStatistics) const;
    void removeTab(int index);
    void applyColumns(TMT_TagsTab *tab);
    void fitIndexColumn(TTagsTreeView *tree);
    void applyColumnsToAll();
    void columnResized(TMT_TagsTab *tab, int column, int newSize);
    void columnMoved(TMT_TagsTab *tab);
    void buildMenus(TComponentRegistry &registry, QMenu *treePopup, QMenu *headerPopup);
    void updateHeaderMarks();
    int tabIndexOf(const TMkTags *tags) const;
    TMT_TagsTab *tabOfView(const QObject *view) const;
    void resetCaption(TMT_TagsTab *tab);
    // The current tab and its focused element for a command on that element; none without one or
    // for the Targets element, which warns with text `targetsWarning`.
    TMT_TagsTab *elementCommandTab(TXMLIndex &path, int targetsWarning);
    // The tab a load goes into: the current one when appending to it, else a new one (made).
    TMT_TagsTab *loadTargetTab(bool append, bool &made);

    QPointer<TPageControl> m_pages;
    std::vector<std::unique_ptr<TMT_TagsTab>> m_tabs;
    int m_current = -1;
    int m_counter = -1;
    bool m_busy = false;
    bool m_columnsUpdating = false;
    QHash<QString, QAction *> m_menu;
    QPointer<QMenu> m_treePopup;
    TTagsClipboard m_clipboard;
    // Tree half of the copy buffer: the tab the buffered element came from.
    const TMkTags *m_clipTabTags = nullptr;

    friend class TTagsTreeView;
};

// A key press of a control of the tags page goes to the window's key dispatch, which reaches
// TMT_Tags::HotkeyAction while the tags editor is active.
// True when the dispatch used the key up.
bool DispatchTagsKey(QObject *sender, const QKeyEvent *event);

// A tab's tags as XML text, its unchanged state (empty without tags).
QString TagsTabXml(TMkTags *tags);
// Icons of the tags tree's elements (the desktop theme, standard icons where it has none).
QVariant TagsNodeIcon(TDataType kind);
// The editor for the window (Frm_mrv); none without a window.
IMT_Tags *MakeTagsEditor();
