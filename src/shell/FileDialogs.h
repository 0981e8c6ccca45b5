#pragma once
// Open, save and folder dialogs prepared by purpose. The main window owns one dialog of
// each kind; a feature asks for the preparation (title, filter, default extension,
// multiple selection, start folder), then runs the dialog itself and reads the result. The
// dialogs keep whatever a preparation does not set from their previous use.
#include <QObject>
#include <QString>
#include <QStringList>

enum TOpenDialogType {
    odAllChapters,
    odNamesList,
    odWAV,
    odMatroska,
    odMatroskaMulti,
    odMultiMKV,
    odPlayTime,
    odMkTags,
    odMatroskaDelChaps,
    odMatroskaDelTags,
    odMatroskaDelStatsTags,
    odMatroskaAddStatsTags,
    odIFO,
    odExternSubs,
    odDummySub_idx,
    odmpls,
    odDGI,
    odXMLChaps
};

enum TSaveDialogType {
    sdMatroskaChaps,
    sdOGG,
    sdAVCHD,
    sdTimecodes,
    sdCueSheet,
    sdCelltimes,
    sdMeGUI,
    sdx264QP,
    sdMkTags,
    sdScenaristBD,
    sdScenaristSD,
    sdCCE_SDDVD_csv,
    sdGrassValeyEdiusV2,
    sdGrassValeyEdiusV3
};

enum TDirDialogType {
    ddAlternateFolder,
    ddDiskFolder,
    ddTags,
    ddMKVToolNix,
    ddPgcDemuxMod,
    ddBDSup2Sub,
    ddeac3to,
    ddtsMuxeR,
    ddDGIndexNV,
    ddDVD_Folder,
    ddOutFolder,
    ddMkTagsProfilesFolder,
    ddBD_Folder,
    ddDB_Folder,
    ddJava
};

enum class TFileDialogMode { Open, Save, Folder };

class TFileDialog;

// Shows a prepared dialog and fills in the chosen names; false when the user cancelled.
class IFileDialogRunner
{
public:
    virtual ~IFileDialogRunner() = default;
    virtual bool Run(TFileDialog &dialog) = 0;
};

// One long-lived dialog of the main window (OpD_mrv, SvD_mrv, DiD_mrv).
class TFileDialog : public QObject
{
    Q_OBJECT
public:
    explicit TFileDialog(TFileDialogMode mode, QObject *parent = nullptr);

    TFileDialogMode Mode;
    QString Title;
    // Platform filter text: description|patterns|description|patterns...
    QString Filter;
    // With the dot (".xml"); empty for none.
    QString DefaultExt;
    bool MultiSelect = false;
    // Open: the files must exist. Save: the folder must exist; ask before overwriting.
    bool OverwritePrompt = true;
    QString InitialDir;
    // Proposed name (save) and, after a run, the chosen file or folder.
    QString FileName;
    // After a run: every chosen file.
    QStringList Files;

    // Runs the dialog through the installed runner; false when cancelled or none is set.
    bool Execute();
};

void SetFileDialogRunner(IFileDialogRunner *runner);
IFileDialogRunner *FileDialogRunner();

// The main window's three dialogs; the window sets them when it is made (tests set their own).
struct TShellDialogs
{
    TFileDialog *OpD_mrv = nullptr;
    TFileDialog *SvD_mrv = nullptr;
    TFileDialog *DiD_mrv = nullptr;
};
TShellDialogs &ShellDialogs();

// Setting "WarningOverrideFile" (default true): the save dialog asks before overwriting.
extern bool WarningOverrideFile;

// A path that is not an existing folder loses its last component until it is one or holds
// no "/" (a trailing "/" is an empty last component); an empty path stays empty.
QString ExistingFolder(const QString &path);

// Preparations. The open dialog keeps its last start folder when `folder` is empty.
void ExecuteOpenDialog(TOpenDialogType kind, const QString &folder);
// The chapters and tags dialogs (sdMatroskaChaps, sdMkTags) do not ask before overwriting:
// their callers ask for the XML files they replace, never for a Matroska file.
void ExecuteSaveDialog(TSaveDialogType kind, const QString &folder, const QString &fileName);
// While it lives, every save dialog's title names the tab it saves (the question before
// changed tabs are thrown away saves one tab after the other).
class TSaveDialogForTab
{
public:
    explicit TSaveDialogForTab(const QString &caption);
    ~TSaveDialogForTab();
    TSaveDialogForTab(const TSaveDialogForTab &) = delete;
    TSaveDialogForTab &operator=(const TSaveDialogForTab &) = delete;

private:
    QString m_previous;
};
void ExecuteDirDialog(TDirDialogType kind, const QString &folder);

// What a preparation sets on a dialog, by kind.
void PrepareOpenDialog(TFileDialog &dialog, TOpenDialogType kind);
void PrepareSaveDialog(TFileDialog &dialog, TSaveDialogType kind);
QString DirDialogTitle(TDirDialogType kind);

// The title and the first filter's description of a dialog about to show, to the watch of
// shown texts (base/ShownTexts.h); Execute does it for the window's dialogs.
void NoteFileDialogTexts(const QString &title, const QString &filter);

// One description with its patterns.
struct TFilterEntry
{
    QString Description;
    QStringList Patterns;
};
// The pairs of a filter text; an empty trailing part is ignored.
QList<TFilterEntry> ParseDialogFilter(const QString &filter);
// Filter entries in the toolkit's form "description (p1 p2)".
QStringList ToolkitNameFilters(const QString &filter);
// Whether a file name matches one of the patterns, ignoring case ("vts_*.IFO" matches
// "VTS_01_0.IFO").
bool FileNameMatchesPatterns(const QStringList &patterns, const QString &fileName);
