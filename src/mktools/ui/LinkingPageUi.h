#pragma once
// The Matroska linking page: a folder or list of Matroska files is read by TMenuThread, then
// linked by hard linking, simple medium linking or menu editions (the menu-edition panel).
#include "mktools/LinkingReader.h"
#include "mktools/MkToolsInterface.h"
#include "mktools/ui/EditionTreeModel.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class QTreeView;
class QWidget;
class TComponentRegistry;
class TImageList;
class TPageControl;
class TPanel;

// The menu editions with their entries as children; four columns.
class TMenuEditionsModel : public TJobEditionsModel<TMatroskaLinking, TMenuEdition>
{
    Q_OBJECT
public:
    explicit TMenuEditionsModel(QObject *parent);
    void Repaint();
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    TImageList *Images = nullptr;
};

class TMT_Menu : public QObject, public IMT_Menu, public IMenuReaderPage
{
    Q_OBJECT
public:
    // menu: Pan_MT_Menu with its control bar and PgC_MT_MenuLinkings; the page's own controls
    // are added to it and registered by name.
    TMT_Menu(TPanel *menu, TComponentRegistry &registry, TImageList *images16, QObject *parent = nullptr);
    ~TMT_Menu() override;

    // ---- IMT_Menu ------------------------------------------------------------------------------
    void SelectTool() override;
    void Start() override;
    void PlaySourceFile() override;
    void AddMenuEdition() override;
    void AddFileToMenuEdition() override;
    void Reset(bool stopRead) override;
    void CreateOrPlayMainFile(bool play, bool report) override;
    void AddSourceFiles(const QStringList &names, int lastIndex) override;
    void ShowHelp(QObject *control) override;
    void HotkeyAction(QObject *sender, int key, int shift) override;

    // ---- the page's own ----------------------------------------------------------------------------
    void ApplySettings();
    // Typed text: a folder source (the text when such a folder exists, else empty).
    void SetSource(const QString &text);
    void OpenSourceFolder();
    void OpenSourceFiles();
    // The file list source, shown as after the file dialog.
    void SetSourceFiles(const QStringList &files);
    void SetLinkingMode(int item);
    void SetHardLinkOption(int item);
    void SetupHardLinking();
    void DeleteHardLinking();
    void SetSimpleChapOption(int item);
    void CreateSimpleMediumLinking();
    // Runs an action of the key bindings by its name; false for one the page does not know.
    bool RunKeyAction(const QString &action);

    // ---- menu-edition panel ------------------------------------------------------------------------
    void SetMenuEditionName(const QString &text);
    void OpenEditionNameFavorites();
    // load: copy the selected edition's name into the field; otherwise rename it from the field.
    void LoadOrSaveEditionName(bool load);
    void SetDefaultMenuEdition();
    void SetMenuEditionRepeat(int value);
    void SetMenuFileEdition(int item);
    // all: every entry of the selected menu edition; otherwise the entries after the selected one.
    void SetMenuFileEditionAll(bool all);
    void DeleteMenuElement();
    void ClearMenuEditions();
    void SetMenuAutoTask(int item);
    void RunMenuAutoTask(bool all);
    void SaveMenu();
    void FillMenuTree();

    // ---- state for the window and the tests ---------------------------------------------------
    TMatroskaLinking *Linking() const { return m_job.get(); }
    bool ReaderRunning() const { return !m_reader.isNull(); }
    TMenuThread *Reader() const { return m_reader; }
    bool SourceIsFileList() const { return m_sourceIsFileList; }
    bool SourceIsMenuConfig() const { return m_sourceIsMenuConfig; }
    QString SourceFolder() const { return m_sourceFolder; }
    QStringList SourceFiles() const { return m_sourceFiles; }
    TMKLinkingTask LinkingMode() const { return m_mode; }
    TMenuEdition *SelectedEdition() const { return m_selectedEdition; }
    TMenuFile *SelectedEntry() const { return m_selectedEntry; }
    int SelectedEditionIndex() const { return m_editionIndex; }
    int SelectedEntryIndex() const { return m_entryIndex; }
    int FocusedSourceIndex() const;
    void FocusSourceNode(int index);
    // Focuses an edition (entry -1) or one of its entries in the menu tree.
    void FocusMenuNode(int edition, int entry);
    bool DropOnSource(const QMimeData *data, int row, const QModelIndex &parent, bool test);
    bool DropOnMenu(const QMimeData *data, int row, const QModelIndex &parent, bool test);
    // Called with each new reader before it starts (tests watch its cluster scan).
    std::function<void(TMenuThread &)> PrepareReader;

    // ---- IMenuReaderPage ----------------------------------------------------------------------------
    void ShowReaderStatus(const TMenuThread *reader, const QString &text) override;
    void ReadFinished(const TMenuThread *reader) override;

    // The controls (named as registered).
    QComboBox *SourceCombo = nullptr;
    QToolButton *SourceFolderButton = nullptr;
    QToolButton *SourceFilesButton = nullptr;
    QWidget *SourceRow = nullptr;
    QComboBox *ModeCombo = nullptr;
    QTreeView *SourceTree = nullptr;
    QPlainTextEdit *Details = nullptr;
    TPageControl *ModePages = nullptr;
    QComboBox *HardOption = nullptr;
    QToolButton *HardOK = nullptr;
    QToolButton *HardDel = nullptr;
    QComboBox *SimpleChapters = nullptr;
    QToolButton *SimpleOK = nullptr;
    TPanel *AutoTasksPanel = nullptr;
    QComboBox *AutoTasks = nullptr;
    QLabel *AutoTasksEditionLabel = nullptr;
    QComboBox *AutoTasksEdition = nullptr;
    QCheckBox *AutoTasksDesc = nullptr;
    QToolButton *AutoTasksOK = nullptr;
    QTreeView *MenuTree = nullptr;
    QLineEdit *EditionName = nullptr;
    QToolButton *EditionNameFavs = nullptr;
    QToolButton *EditionNameEdit = nullptr;
    QToolButton *EditionDefault = nullptr;
    QLabel *RepeatLabel = nullptr;
    QSpinBox *Repeat = nullptr;
    QLabel *FileEditionLabel = nullptr;
    QComboBox *FileEdition = nullptr;
    QToolButton *FileEditionAll = nullptr;
    QToolButton *MenuDelete = nullptr;
    QToolButton *MenuClear = nullptr;
    QToolButton *MenuSave = nullptr;
    QToolButton *StartButton = nullptr;
    QToolButton *ResetButton = nullptr;
    QToolButton *MainFileButton = nullptr;
    QToolButton *AddEditionButton = nullptr;
    QToolButton *AddFileButton = nullptr;
    QToolButton *PlayButton = nullptr;

private:
    void build(TPanel *menu, TComponentRegistry &registry);
    void sourceFocusChanged();
    void menuFocusChanged();
    void updateDefaultImage();
    void setSourceControlsEnabled(bool on);
    void setModePanelsEnabled(bool on);
    void showStartState();
    void loadResultIntoEditors();
    void addMenuEditionFor(int fileIndex);
    void addFileToEdition(int edition, int fileIndex);
    void refreshMenu();
    void setGreyed(QWidget *w, bool grey);
    // Runs op on the job off the window's thread (its tools: mkvmerge, mkvpropedit); then gets
    // its answer here, unless Stop ended it (said on the status line).
    void runLinking(const QString &tool, std::function<bool(TMatroskaLinking &job)> op, std::function<void(bool ok)> then);
    // After a linking that saved the main play file: said, and the result into the editors.
    void linkingSaved(bool ok, int doneText);

    std::unique_ptr<TMatroskaLinking> m_job;
    // The files beside main play files that this page's saves wrote, for each of its jobs.
    std::shared_ptr<TWrittenFiles> m_writtenFiles = std::make_shared<TWrittenFiles>();
    QPointer<TMenuThread> m_reader;
    TJobListModel<TMatroskaLinking> *m_source = nullptr;
    TMenuEditionsModel *m_menu = nullptr;
    TImageList *m_images = nullptr;
    // The page's panel: off while a linking runs.
    QPointer<QWidget> m_panel;
    bool m_updating = false;
    bool m_closing = false;
    bool m_busy = false;
    bool m_sourceIsFileList = false;
    bool m_sourceIsMenuConfig = false;
    QString m_sourceFolder;
    QStringList m_sourceFiles;
    TMKLinkingTask m_mode = mltMediumMenu;
    TMenuEdition *m_selectedEdition = nullptr;
    TMenuFile *m_selectedEntry = nullptr;
    int m_editionIndex = -1;
    int m_entryIndex = -1;
};

// The page for the window (Frm_mrv); none without a window.
IMT_Menu *MakeMenuPage();
