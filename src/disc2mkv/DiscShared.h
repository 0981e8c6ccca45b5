#pragma once
// What the DVD and the Blu-ray conversion share: the settings of section "Disc2mkv", the
// enumerations of both pipelines, the QP-file writer, the work-folder life cycle and the
// shortest title length. No window code; the workers call this from their threads.
#include "base/OwnFiles.h"
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/DiscWorkFolder.h"
#include "model/TimesEx.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <functional>

class TMkChapters;

// ---------------------------------------------------------------------------------------------
// Settings of section "Disc2mkv". The keys are the field names. The loader and the settings
// page write through the setters on the main thread; the workers read a snapshot.

#define MORVANE_DISC2MKV_SETTINGS(X)                                                               \
    X(qint32, MinPlayDuration, 120)                                                                \
    X(qint32, MinChapterCount, 4)                                                                  \
    X(bool, LoadChapsToEditor, true)                                                               \
    X(bool, LoadTagsToEditor, true)                                                                \
    X(QString, LngIETF_Chaps_Tags, QStringLiteral("en"))                                           \
    X(bool, UsePreSelectLangs, false)                                                              \
    X(bool, OrderPreSelLangs, true)                                                                \
    X(BoolTri, PreTrackFlagDefault, btFalse)                                                       \
    X(BoolTri, PreTrackFlagCompress, btFalse)                                                      \
    X(bool, Save_QPFile, true)                                                                     \
    X(bool, Save_MeGUIFile, false)                                                                 \
    X(bool, Save_mtxcfgFile, true)                                                                 \
    X(bool, Open_mtxcfgFile, false)                                                                \
    X(QString, AutoNameDefSubTrack, QString())                                                     \
    X(bool, RemoveDialNorm, false)                                                                 \
    X(bool, MuxMkFilesManually, false)                                                             \
    X(bool, SaveMKV2TempDir, true)                                                                 \
    X(BoolTri, DeleteTempFolder, btFalse)                                                          \
    X(bool, Make_SegInfoEdition, false)                                                            \
    X(bool, Log_MTXTabInFront, true)                                                               \
    X(bool, Log_GotoLastLine, true)                                                                \
    X(bool, Attach_QPFile, false)                                                                  \
    X(QString, Attach_QPFile_Text, QString())

struct TDisc2mkvSettings
{
#define MORVANE_DISC2MKV_FIELD(type, name, def) type name = def;
    MORVANE_DISC2MKV_SETTINGS(MORVANE_DISC2MKV_FIELD)
#undef MORVANE_DISC2MKV_FIELD
    // "PreSelectLangsIETF": the preferred languages, in order of preference.
    QStringList PreSelectLangsIETF;
};

// A consistent copy of every variable of the section (on a thread with a run's copy
// installed, that copy).
TDisc2mkvSettings Disc2mkvSettings();
void SetDisc2mkvSettings(const TDisc2mkvSettings &settings);

// A run's copy of the settings, installed on the calling thread for the life of the scope: the
// job-file writers and helpers a worker calls then read the settings the run started with,
// whatever the window changes meanwhile. The copy must outlive the scope.
class TDisc2mkvSettingsScope
{
public:
    explicit TDisc2mkvSettingsScope(const TDisc2mkvSettings *run);
    ~TDisc2mkvSettingsScope();
    TDisc2mkvSettingsScope(const TDisc2mkvSettingsScope &) = delete;
    TDisc2mkvSettingsScope &operator=(const TDisc2mkvSettingsScope &) = delete;

private:
    const TDisc2mkvSettings *m_previous;
};

#define MORVANE_DISC2MKV_SETTER(type, name, def) void Set##name(const type &value);
MORVANE_DISC2MKV_SETTINGS(MORVANE_DISC2MKV_SETTER)
#undef MORVANE_DISC2MKV_SETTER
void SetPreSelectLangsIETF(const QStringList &tags);

// "PreSelectLangsIETF" as stored: the tags joined by ",". Reading keeps the valid tags only.
QString PreSelectLangsCommaText();
void SetPreSelectLangsCommaText(const QString &text);

// The key names of the section, in table order (for the settings file).
QStringList Disc2mkvSettingKeys();

// Lives as long as the program; when it ends it releases the preferred-languages list and the
// three free texts of the section.
class TDisc2mkv
{
public:
    TDisc2mkv();
    ~TDisc2mkv();
    TDisc2mkv(const TDisc2mkv &) = delete;
    TDisc2mkv &operator=(const TDisc2mkv &) = delete;
};

// ---------------------------------------------------------------------------------------------
// Enumerations (order fixed: values are stored by name)

enum TDiscEditMode { dem1Click, demBatch, demMulti };
enum TBatchModeTask { bmtDemux, bmtMuxSingle, bmtMuxBatch };
enum TTrackType { ttyVid, ttyVidExtern, ttyAud, ttyAudExtern, ttySub, ttySubExt };
enum TSubPicType { sptNormal, sptForced, sptExtern };

QString DiscEditModeName(TDiscEditMode value);
// demBatch (and ok false, when given) for an unknown name.
TDiscEditMode DiscEditModeFromName(const QString &name, bool *ok = nullptr);

// What both disc pages show in an edit mode: the tree's language and batch columns, the
// edition name, the track panel, the heights of the panels, the batch and multi-edition
// buttons, cut and join, and where the title profiles button sits.
struct TDiscPageLayout
{
    bool Column2 = false;
    bool Column3 = false;
    bool EditionShown = false;
    bool TrackPanelShown = false;
    int TrackPanelTop = 0; // 0 when hidden
    int InfoLogTop = 110;
    int RunBatchWidth = 0;
    int MultiWidth = 0;
    bool CuttingShown = false;
    int TitleProfilesFromRight = 0; // left of the profiles button: bar width less this
};
TDiscPageLayout DiscPageLayout(TDiscEditMode mode);

// The Java form of BDSup2Sub, when it is set up, and the two things it needs.
struct TBDSup2SubPresence
{
    bool BDSup2SubJar = false;
    bool Java = true;
    bool Jar = true;
};
// Looks in the program folders.
TBDSup2SubPresence FindBDSup2Sub();
// Adds "java" and "BDS2Sjar" when the Java form is set up and they are missing.
void AddMissingBDSup2Sub(const TBDSup2SubPresence &tools, QStringList &missing);
// A program folder is set and holds the file.
bool ProgramInFolder(const QString &folder, const char *name);

// ---------------------------------------------------------------------------------------------
// Routines

// MinPlayDuration in nanoseconds.
qint64 MinTitleDurationNs();

// Writes "QP_x264.txt" (and, with Save_MeGUIFile, "QP_MeGUI.qpf") into workFolder: one
// "<frame> I" line per key frame, taken from the extra times (cut times, kept as given) and the
// start of every top-level chapter not among them, in time order. An unreadable rate counts as
// 24000/1001. false with the reason in errorText when a file cannot be written.
bool WriteQPFile(const QString &workFolder, const QString &frameRate, const TMkChapters *chapters,
                 const QStringList *extraTimes, QString &errorText);

// The name mkvmerge gives file `number` of a split of output: "Movie.mkv", 2 -> "Movie-002.mkv";
// a "%d" in the name takes the number instead ("Movie%02d.mkv" -> "Movie02.mkv"; with a plain
// "%d" the first of those alone, else every one with a width).
QString SplitPartFileName(const QString &output, int number);
// mkvmerge names the files of a split of output after their first chapters ("%c" in the name):
// names no one can tell before the run.
bool SplitNamesFromChapters(const QString &output);
// The files mkvmerge writes for output: output itself, or with a split (the value of "--split")
// the files of the parts (a range of "parts:" that starts with "+" goes on in the file before
// it, and parts that make one file keep the name as it is; "timestamps:" gives at most one file
// more than times).
QStringList MuxOutputFiles(const QString &output, const QString &split);

// One mkvmerge run of a disc worker on the option file its job wrote into the work folder
// ("mtxOptionsJoin.json" for the join run, else "mtxOptions.json"): logs the run and its
// outcome, hands mkvmerge's output on as it comes and removes the work folder afterwards unless
// KeepFolder (the parts of a cut title wait there for the join run). The callbacks run on the
// worker's thread.
struct TDiscMkvMergeRun
{
    QString WorkFolder;
    bool Join = false;
    bool KeepFolder = false;
    const std::atomic<bool> *CancelToken = nullptr;
    std::function<void(TLogTask step, const QString &param)> Log;
    std::function<void(const QString &piece)> Output;
    // mkvmerge could not be started; the caller reports the reason its way, the work folder stays.
    std::function<void(const QString &reason)> NotStarted;
    // mkvmerge ran and its files were not made (or not all took their names): why, in words (a
    // full disk named, whether the user's file is unchanged). Before the ltMKVFileError step.
    std::function<void(const QString &why)> Said;
    // The files the run writes (what the options writer said).
    QStringList Outputs;
    // Asked before mkvmerge replaces files of Outputs that exist and are not the worker's own
    // (existing: their paths); false leaves them as they are, and mkvmerge does not run
    // (NotStarted says why, unless the run was cancelled). Unset, they are replaced.
    std::function<bool(const QStringList &existing)> ConfirmReplace;
    // The files the worker's runs made, as mkvmerge left them: replaced without a question while
    // they stay so. A run that ended (with warnings or errors too) adds each file of Outputs it
    // wrote.
    TOwnFiles *Made = nullptr;
    // A word about the work folder: kept after a good run (why), or its record not written.
    std::function<void(const QString &text)> Note;
};
// mkvmerge writes aside (TMkvMergeAside): the files take their names only after exit code 0 or
// 1, a failed, cancelled or killed run leaves the files of those names as they were. True when
// mkvmerge made the files. exitCode: mkvmerge's exit code (2 when its files could not take their
// names), -1 when it did not start or the run was cancelled.
bool RunMkvMerge(const TDiscMkvMergeRun &run, int &exitCode);

// The subfolder `name` of a disc folder ("VIDEO_TS", "BDMV", "PLAYLIST"), whatever case the file
// system shows it in; empty when there is none.
QString FindDiscFolder(const QString &folder, const QString &name);

inline QString InFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// What a disc run writes itself into an item's work folder, by name: the chapters and tags files,
// the job files of a mux (the options files and scripts of the mux and of the join, the QP
// files) and the GUI job file of the output's name.
inline const QString DiscChaptersFile = QStringLiteral("chapters.xml");
inline const QString DiscTagsFile = QStringLiteral("tags.xml");
QStringList DiscJobFiles(const QString &workFolder);
inline QString DiscGuiJobFile(const QString &workFolder, const QString &outputName)
{
    return InFolder(workFolder, outputName + QStringLiteral(".mtxcfg"));
}
