#pragma once
// One DVD item (title, VobID of a multi-title output, or menu) taken through PgcDemux and its
// subpictures through BDSup2Sub: the steps a DVD worker calls from its thread. Nothing here
// touches the window: log lines and tool output go through the callbacks, the cancel token is
// read between steps and while a tool runs, results land in the item's track list.
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <atomic>
#include <functional>

// What a multi-title run keeps of each subpicture stream of its main title, for the VobIDs that
// follow.
struct TSubPicStreamRecord
{
    QString StreamText;               // the main title's "Subs_nn" value
    bool HasForced = false;           // a forced-only track was made for it
    const TDataSubPic *Normal = nullptr; // borrowed from the main title's track list
    QString PaletteLine;              // read by the first dummy of the stream
};

class TPgcDemuxRun
{
public:
    TPgcDemuxRun() = default;
    ~TPgcDemuxRun() { EndStep(); }
    TPgcDemuxRun(const TPgcDemuxRun &) = delete;
    TPgcDemuxRun &operator=(const TPgcDemuxRun &) = delete;
    // --- set by the worker before a step ---
    const std::atomic<bool> *Cancel = nullptr;
    std::function<void(TLogTask task, const QString &param)> Log;
    // A tool's whole output once it has ended (the framed block of the tool memo).
    std::function<void(const QString &toolName, const QString &output)> ToolOutput;

    TDiscEditMode Mode = dem1Click;
    TDisc2mkvSettings Disc;
    TDVD2mkvSettings Dvd;
    bool FileNameAsSubFolder = false; // the page's option
    bool PgcDemuxModFound = false;    // the page found PgcDemuxMod.exe
    bool PgcDemuxShowGUI = false;     // setting PgcDemuxMod/ShowGUI
    QString TargetFolder;
    QString DummyIdxFile;             // the page's dummy VobSub pair
    QString DummySubFile;

    TIFO_Data *IFO = nullptr;
    TTitle_Data *Title = nullptr;     // the title, or the VobID's title of a multi-title run
    TMenu_Data *Menu = nullptr;       // set instead of Title for a menu
    const TDataVobID *VobID = nullptr;
    bool VobIDDemux = false;
    bool MainStreamsOnly = false;
    TTitle_Data *MainTitle = nullptr; // the main title of a multi-title run
    std::array<TSubPicStreamRecord, 32> SubPicRecords;

    bool Cancelled() const { return Cancel && Cancel->load(); }

    // ----- PgcDemux -----
    // Asked before files of the user's in the item's work folder are removed (on the worker's
    // thread); unset, they are kept and the item is not demuxed.
    TConfirmRemoveWorkFiles ConfirmRemove;
    // How a record of the work folder that cannot be written is told.
    TWorkFolderStep::TSaid Said;
    // Makes the item's work folder ready; false (ltNoTempFolder logged with the folder and the
    // reason) when it cannot be. A folder made ready begins the demux step there; at EndStep the
    // files of the names PgcDemux and the subpicture steps give the item's streams are noted as
    // the program's (PgcDemuxOutputNames), nothing else.
    bool PrepareWorkFolder();
    void EndStep();
    // The argument list of the current item, without the program.
    QStringList PgcDemuxArguments() const;
    bool UsesPgcDemuxMod() const;
    // Work folder, then PgcDemux; true only for exit code 0.
    bool RunPgcDemux();
    bool ParsePgcDemuxLog();
    bool ParseMenuPgcDemuxLog();
    void PreselectTracks();

    // ----- BDSup2Sub -----
    QStringList BDSup2SubArguments(const TDataSubPic &track, bool forced) const;
    // True when the normal VobSub was made; forcedTrack is set when a forced-only track was made
    // as well (the caller owns both).
    bool ConvertSubPictures(TDataSubPic &track, std::unique_ptr<TDataSubPic> &forcedTrack);
    // The user's edit of a VobSub file in BDSup2Sub's own window, then the forced captions of
    // the export ("<edit file less its last four characters>_exp.sub") extracted into
    // resultFile. False when cancelled, nothing was exported or the export holds no forced
    // captions (the extract's files are then removed again).
    bool RunSubtitleEdit(const QString &editFile, const TDataSubPic &track, QString &resultFile);
    // For stream index k (0 to 31) the main title has and the VobID lacks.
    bool AddDummySubtitle(int k, bool forced, std::unique_ptr<TDataSubPic> &track);

    // The failure text of the last step that logged none of its own (e.g. a bad index).
    QString ErrorText;

private:
    std::unique_ptr<TWorkFolderStep> m_step;
    void DoLog(TLogTask task, const QString &param = QString()) const;
    // Runs BDSup2Sub with the arguments, reads its output; false when cancelled or not started.
    bool RunBDSup2Sub(const QStringList &arguments, QString &output);
    // A conversion run: its output shown, its errors and warnings logged; false when cancelled,
    // not started or failed.
    bool ConvertRun(const QStringList &arguments, QString &output);
    bool FixVobSubLanguage(const TDataSubPic &track);
    void Identify(const QString &file, TIdentifyJSONContent &record);
    QString WorkFolder() const;
    bool ReadLog(const void *item);
};

// The file names a demux step gives what it writes into its work folder for the audio and
// subpicture streams ("0x80", "0x20") PgcDemux demuxed; nothing of another form.
QStringList PgcDemuxOutputNames(const QStringList &audioStreams, const QStringList &subStreams);

// What the subtitle edit of editFile writes: BDSup2Sub's export beside it ("_exp.sub", then its
// index) and the forced-only result of the track (".sub", then ".idx").
QStringList SubtitleEditFiles(const QString &editFile, const TDataSubPic &track, bool fileNameAsSubFolder);

// VobSub index edits (lines counted from 0). False, and the lines untouched, when the block or
// palette line is not there or the lines after "id: " are missing.
bool SetVobSubLanguage(QStringList &lines, const QString &name, const QString &code);
bool ReadVobSubPalette(const QStringList &lines, QString &palette);
bool WriteVobSubPalette(QStringList &lines, const QString &palette);

// PgcDemux's "LogFile.txt": a missing entry reads as the default.
class TPgcDemuxLog
{
public:
    bool Load(const QString &fileName);
    // The log has the section (also with no entries in it).
    bool HasSection(const QString &section) const;
    QString Value(const QString &section, const QString &key, const QString &def = QString()) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;
};
