#pragma once
// What the DVD and the Blu-ray page have in common: the controls both show (paths, mode, the
// output names, the track panel, the logs), their building, the page settings both keep, the
// path and log routines and the checks before a run. The pages differ in their names and
// numbers, handed over as data, and in what they do with a disc.
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "shell/Colors.h"
#include "shell/FileDialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QToolButton;
class QTreeView;
class QWidget;
class TComponentRegistry;
class TMTX;
class TToolRun;
struct TIdentifyJSONContent;
class TMkChapters;
class TMkTags;
class TPageControl;
class TTabSheet;

// The names and texts that make one page's common controls; the help numbers are dialog
// texts unless named so.
struct TDiscPageNames
{
    // Logs: the page control, the info, log, mkvmerge and BDSup2Sub pages and their memos.
    const char *InfoLog;
    const char *InfoPage, *LogPage, *MtxPage, *BdsPage;
    const char *InfoMemo, *LogMemo, *MtxMemo, *BdsMemo;
    // Start panel: source and target edits, the two source buttons and the target button
    // (each with its dialog text, which is also the source edit's grey text).
    const char *StartPanel;
    const char *Source, *Target;
    const char *SourceFolder, *SourceFile, *TargetFolder;
    int SourceFolderText, SourceFileText;
    // The window's dialogs the two source buttons ask through.
    TDirDialogType SourceFolderDialog;
    TOpenDialogType SourceFileDialog;
    const char *ModeLabel, *Mode;
    const char *SubFolder, *Start;
    // The dialog text of Start's help, the help text of the target edit's.
    int StartText, TargetHelp;
    // Reset, beside the start panel, with its dialog text.
    const char *Reset;
    int ResetText;
    // Settings panel and track panel.
    const char *Settings, *FileName, *FileTitle, *Edition, *EditionFavs;
    const char *TrackPanel, *TrackName, *TrackNameFavs, *TrackLanguage, *TrackLanguageLabel, *TrackDelay;
    const char *TrackDefault, *TrackForced, *TrackCompression;
    // The bar's panels of Run Batch, the multi-edition button and cut and join.
    const char *RunBatchPanel, *MultiPanel, *CuttingPanel;
    // The bar's Run Batch button.
    const char *RunBatch;
    // The handler of the help on entering the page's controls, and the controls it serves
    // besides the common ones.
    const char *HelpOnEnter;
    // The key-binding sub-component of the tree.
    const char *TreeKeys;
    // Settings section and the key of the source path; the free space asked for by default.
    const char *Section, *SectionOwner;
    const char *SourceKey;
    int DefaultMinFreeSpace;
    // A path text the page refuses (left out of its path field).
    bool (*RefusedPath)(const QString &);
};

// The two pages' names.
extern const TDiscPageNames DvdPageNames;
extern const TDiscPageNames BlurayPageNames;

class TDiscPage : public QObject
{
public:
    void SetFileNameAsSubFolder(bool on);
    // The mode chosen: stored unless the page fills its controls; the layout follows it.
    void SetEditMode(int mode);
    void SetMinFreeSpace(int gib) { m_minFreeSpace = gib; }
    // Setting "EmptySubFile": the file the empty subtitle is made of.
    void SetEmptySubFile(const QString &file) { m_emptySubFile = file; }
    int BatchCount() const { return m_batchCount; }
    // The items marked for the batch run; Run Batch is usable with some while no run goes.
    void SetBatchCount(int count);
    QTreeView *Tree() const { return m_tree; }

protected:
    TDiscPage(const TDiscPageNames &names, TComponentRegistry &registry, QObject *parent);

    // ---- what the page does its own way ----------------------------------------------------
    virtual void Log(const QString &text, bool clear = false) = 0;
    // A run (or a read) starts or ends: the page's controls follow.
    virtual void SetRunning(bool running) = 0;
    virtual bool HasDisc() const = 0;
    virtual void Start() = 0;
    virtual void Reset() = 0;
    virtual void ApplyLayout() = 0;
    // The edit mode of the page's settings, and storing a new one.
    virtual TDiscEditMode Mode() const = 0;
    virtual void StoreMode(TDiscEditMode mode) = 0;
    // Shows the page's own stored settings beside the mode (when the settings were read).
    virtual void ShowStoredSettings() {}
    virtual void SetOutputFileName() = 0;
    virtual void SetOutputTitle() = 0;
    virtual void SetEditionName() = 0;
    virtual void SelectTool() = 0;
    // Shows the current node (the page's handlers are muted meanwhile).
    virtual void FocusChanged() = 0;
    // An existing or newly made folder the run may write to.
    virtual bool TargetUsable(const QString &folder) const = 0;
    // The track panel's language combo and check boxes taken into the current track.
    virtual void SetTrackLanguage() = 0;
    virtual void SetTrackDefault() = 0;
    virtual void SetTrackForced() = 0;
    virtual void SetTrackCompression() = 0;

    // ---- building ----------------------------------------------------------------------------
    // The log pages' captions and memos.
    void BuildLogs(TComponentRegistry &reg);
    // The start panel with the paths (its grid; the mode on row 2, for PlaceModeAndSwitches).
    struct TPathButtons
    {
        QToolButton *SourceFolder, *SourceFile, *TargetFolder;
    };
    TPathButtons BuildStartPanel(TComponentRegistry &reg, QWidget *page);
    // The top row: the start panel's column and Reset beside it (usable while the start panel
    // is disabled, after Start and during a run).
    QWidget *BuildTop(TComponentRegistry &reg, QWidget *page, std::initializer_list<QWidget *> column);
    // The tree's columns, its moves inside itself, and the current node shown (after its model
    // is set).
    void SetUpTree(int minWidth, int nameWidth, int languageWidth);
    // The right side of the splitter: the settings panel with the output names and the track
    // panel below it (the language combo made by the page), the logs under it. Answers the row
    // the delay edit sits in.
    QBoxLayout *BuildSettings(TComponentRegistry &reg, QSplitter *split, QComboBox *(*makeLanguage)(QWidget *));
    // The page's layout: the top row (start column and Reset) above the splitter.
    void PlacePage(QWidget *page, QWidget *top, QSplitter *split);
    // Editor keys, the path edits and buttons, mode, sub-folder switch, start, reset, output
    // names, the help on entering a control (pageControls: the page's own controls beside the
    // common ones).
    void WireCommon(const TPathButtons &paths, std::initializer_list<const char *> pageControls);
    // The language label: a release edits the track's language (left a new tag, right from
    // the chosen one, middle deletes the chosen entry unless it is a favourite).
    void WireLanguageLabel(std::function<void(Qt::MouseButton)> edit);
    // The track panel's language combo and check boxes to the page's setters above.
    void WireTrackChoices();
    // The page's own keys every disc page keeps (paths, sub-folder, free space, empty subtitle).
    void BindCommonSettings();

    // What every mode shows on both pages.
    void ApplyCommonLayout(const TDiscPageLayout &l);
    // The settings were read after the page was made: show their mode (not while a disc is open).
    void ShowStoredMode();

    // The current node changed: shown unless the page is filling its controls.
    void ShowCurrentNode();
    // Empties the page's common fields, logs, batch count and status line and disables the
    // bar's buttons and the track panel (the caller mutes the change handlers).
    void ClearPage(std::initializer_list<const char *> buttons);

    // The help of the page's controls: the common ones and the page's own rows.
    void ShowHelpOf(QObject *control, std::initializer_list<discui::THelpRow> own) const;

    // ---- run time ------------------------------------------------------------------------------
    QWidget *Control(const char *name) const;
    void Enable(const char *name, bool on) const;
    void Show(const char *name, bool on) const;
    void TakeSourcePath(const QString &path);
    void TakeTargetPath(const QString &path);
    void Status(TColor color, const QString &text);
    // Brings the info or the log page to the front.
    void ShowTab(QWidget *page);
    // An exception that ended a run: a log line (with a disc) and the error status. True when
    // there was one.
    bool ShowFailure(const QString &failure);
    // The end of a run: the log shows its last line, and the status line the result: text
    // when given, else (a failure) the log's last line, which says what went wrong.
    void ShowRunEnd(TColor color, const QString &text = QString());
    // The last line of the log without its time stamp.
    QString LastLogLine() const;
    // A line was added to the log: it stays in view unless the settings say otherwise.
    void FollowLog();
    // A run's chapters and tags in new editor tabs bound to the written files; logged when there.
    void ChaptersToEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel, const QString &caption);
    void TagsToEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption);
    // What every run takes from the page: the target, the sub-folder switch, the language.
    template <class TOptions> void FillRunOptions(TOptions &o) const
    {
        o.TargetFolder = m_targetPath;
        o.FileNameAsSubFolder = m_fileNameAsSubFolder;
        o.Language = LanguageName();
    }
    // The checks before a mux: a usable target, a file name when it names the sub-folder.
    bool OutputReady();
    // The mux's work folder is there; else the error status.
    bool WorkFolderReady(const QString &folder);
    // A mux starts in the mode: what both pages disable and log.
    void MuxStarts(TDiscEditMode mode);
    // The output file name cleaned by `clean`, shown again when it changed.
    QString CleanFileName(QString (*clean)(const QString &));
    // The track language from the label (see WireLanguageLabel) on the page's combo; `ask`
    // answers a tag for a start tag. True when the combo changed.
    bool EditLanguageCombo(Qt::MouseButton button, const std::function<QString(const QString &)> &ask);
    // The tag chosen in the track language combo, now the one shown; empty when none is.
    QString TakeChosenLanguage();
    // mkvmerge reads an external subtitle file off the window's thread (DiscFileIdentify.h): the
    // page runs meanwhile (its Stop ends the read) with its tree off, and the status line says
    // what is read. take gets the identification of a good read while stillThere (a Reset may
    // have taken the item along); a read that did not end well is said, a failing mkvmerge in its
    // box when toolErrorBox.
    void IdentifySubtitleFile(const QString &file, std::function<bool()> stillThere, bool toolErrorBox,
                              std::function<void(const TIdentifyJSONContent &identify)> take);
    // Stop of the page during that read: true when there was one.
    bool StopSubtitleRead();
    // The external subtitle file to load: `file` when given, else the one `ask` answers (set by
    // tests) or the window's dialog picks, opened in `folder`; empty when none was picked.
    static QString SubtitleFileToLoad(const QString &file, const std::function<QString()> &ask, const QString &folder);

    const TDiscPageNames &m_names;
    TComponentRegistry *m_registry = nullptr;
    QPointer<TToolRun> m_identify; // mkvmerge reading a subtitle file to add
    bool m_busy = false;
    bool m_running = false;
    QString m_sourcePath;
    QString m_targetPath;
    bool m_fileNameAsSubFolder = false;
    int m_batchCount = 0;
    int m_minFreeSpace = 0;
    QString m_emptySubFile;
    QString m_shownLanguage;

    QTreeView *m_tree = nullptr;
    QWidget *m_startPanel = nullptr;
    QWidget *m_settingsPanel = nullptr;
    QWidget *m_trackPanel = nullptr;
    QLineEdit *m_source = nullptr;
    QLineEdit *m_target = nullptr;
    QLabel *m_modeLabel = nullptr;
    QComboBox *m_mode = nullptr;
    QCheckBox *m_subFolder = nullptr;
    QToolButton *m_start = nullptr;
    QToolButton *m_reset = nullptr;
    QLineEdit *m_fileName = nullptr;
    QLineEdit *m_fileTitle = nullptr;
    QLineEdit *m_edition = nullptr;
    QWidget *m_editionRow = nullptr;
    QToolButton *m_editionFavs = nullptr;
    QLineEdit *m_trackName = nullptr;
    QToolButton *m_trackNameFavs = nullptr;
    QComboBox *m_trackLanguage = nullptr;
    QLabel *m_trackLanguageLabel = nullptr;
    QLineEdit *m_trackDelay = nullptr;
    QCheckBox *m_default = nullptr;
    QCheckBox *m_forced = nullptr;
    QCheckBox *m_compression = nullptr;
    QPlainTextEdit *m_info = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QPlainTextEdit *m_logMtx = nullptr;
    QPlainTextEdit *m_logBds = nullptr;
    TPageControl *m_infoLog = nullptr;
    QWidget *m_infoPage = nullptr;
    QWidget *m_logPage = nullptr;
};

// The window builder's maker of a page: its controller on the main window's page `sheet`, a
// do-nothing interface without the window.
template <class TPage, class TInterface> TInterface *MakeDiscPage(const QString &sheet)
{
    TComponentRegistry *registry = nullptr;
    if (TTabSheet *page = discui::PageSheet(sheet, registry))
        return new TPage(page, *registry);
    return new TInterface;
}
