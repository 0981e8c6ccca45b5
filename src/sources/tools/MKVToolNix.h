#pragma once
// Runs the MKVToolNix programs: mkvmerge (identify as JSON, mux from an options file, split, MP4
// chapters into a Matroska file), mkvextract (chapters and tags XML) and mkvpropedit (chapters,
// tags, attachments, statistics tags, segment information in place).
//
// A TMTX serves one operation on the thread that made it and blocks that thread until the
// program has ended (the mux excepted: the caller reads its output). The arguments reach the
// program through a JSON options file, where MKVToolNix takes every value literally. Outcomes come back as a
// Boolean with ErrorType and ErrorText; nothing throws.
#include "ConfirmUnguarded.h"
#include "base/TextFiles.h"
#include "ProcessUTF8.h"
#include "sources/MatroskaReader.h" // TFirstVideoData

#include <QByteArray>
#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryDir;
class TMkChapters;
class TMkTags;
struct TIdentifyRefusals;

// Outcome of an MKVToolNix run (order fixed); the shell reports it to the user.
enum TMTXErrorType {
    metNone,
    metNoMergeExe,
    metNoExtractExe,
    metNoPropEditExe,
    metMergeError,
    metExtractError,
    metPropEditError,
    metException,
    metNotSupported,
    metNoTracks,
    metNoChaps_Tags,
};

// ---------------------------------------------------------------------------------------------
// Process-wide settings of the unit. Written by the settings on the main thread, read anywhere.

// The folder until the settings set one.
inline const QString DefaultMTXFolder = QStringLiteral("/usr/bin");
// Stores the folder and looks for the three programs in it (nothing when it is unchanged);
// an empty folder forgets them.
void SetMTXPath(const QString &folder);
QString MTXFolder();
QString MKVmergePath();
QString MKVextractPath();
bool MKVmergeFound();
bool MKVextractFound();
bool MKVpropeditFound();
// When on, writing and muxing runs pass "--disable-language-ietf".
void SetNoLanguageIETF(bool value);
bool NoLanguageIETF();

// "de_DE" for "ger_def"/"ger", a two-character text unchanged, else "en_US".
QString MTXUILanguage(const QString &guiLanguage);
// The tools' "--ui-language" for the window's language: "de_DE" in a German window, else "en_US".
QString MTXWindowUILanguage();
// What mkvmerge said went wrong: its error lines (its GUI mode, "--gui-mode", marks them whatever
// its language), else that it was ended or with what exit code; a run that did not start gives
// startError.
QString MKVmergeFailureText(const QString &output, int exitCode, const QString &startError);
// The disk that holds folder has no room (or no inode) left for file: said as such, naming the
// file when it lies on that disk; empty while there is room.
QString MTXFullDiskText(const QString &file, const QString &folder);
// Track kind of an extension (without dot) in the GUI job file: 1 video, 2 subtitles, 0 audio.
int ExtensionKind(const QString &extension);

// Writes "mtxMKVmerge" (or "mtxMKVmergeJoin") into folder: a bash script that runs mkvmerge with
// the options file beside it and, when mkvFile is not empty, mkvpropedit with the chapters file.
// Every path is quoted for the shell. false with a message on a write failure.
bool WriteMKVmergeScript(const QString &folder, bool join, const QString &mkvFile,
                         const QString &chaptersFile, QString *errorText = nullptr);

// Why file could not be written when the disk that holds its folder is full (or out of inodes),
// in words naming it; empty while there is room.
QString FullDiskTextOf(const QString &file);

// Quotes a text so that bash takes it as one literal word.
QString ShellQuote(const QString &text);

// ---------------------------------------------------------------------------------------------
// Types

enum TMTXTask {
    mtExtractChaps,
    mtExtractTags,
    mtSaveChaps,
    mtSaveTags,
    mtIdentifyJSON,
    mtMKVmux,
    mtEditSegmentInfo,
    mtSplitMainVideo,
    mtAddTrackStatsTags,
    mtMP4ToMKVChaps
};

enum TIdentifyJSONTask { ijtFull, ijtPlayTime, ijtSUID, ijtTrackUIDs };

enum TMTXAttachmentTask { matAdd, matReplaceByName, matReplaceByUID, matUpdate, matDelete };

struct TMTXAttachment
{
    TMTXAttachmentTask Task = matAdd;
    QString Description;
    QString FileName;        // matAdd: the file to attach; matReplaceByName: the attached name
    QString ReplacementFile; // matReplaceByName: the new content; matReplaceByUID uses FileName
    quint64 UID = 0;
};
using TMTXAttachments = QList<TMTXAttachment>;

using TStringArray = QStringList;

struct TIdentifyContainer
{
    bool Recognized = false;
    bool Supported = false;
    QString ContainerType;
    qint32 ContainerTypeID = 0;
    bool IsProvidingTimecodes = false;
    bool IsProvidingTimestamps = false;
    QString SegmentUID;
    TStringArray OtherFiles;
};

// The fields marked "caller" are not filled by the identify; the disc conversions keep their
// own data in them after copying the record.
struct TIdentifyTrack
{
    QString Codec;
    qint32 ID = 0;
    QString TrackType; // "video", "audio", "subtitles"
    QString CallerText1;   // caller
    qint32 CallerNumber1 = 0; // caller
    bool DefaultTrack = false;
    bool EnabledTrack = false;
    bool CallerFlag = false; // caller
    QString Language;
    TStringArray MultiplexedTracks;
    quint64 Number = 0;
    QString CallerText2; // caller
    QString UID;         // decimal
    QString StreamID;
    QString SubStreamID;
    qint64 MinimumTimestamp = 0; // ns
    QString DisplayDimensions;
    QString CallerText3; // caller
    QString PixelDimensions;
    QString CallerText4;      // caller
    qint32 CallerNumber2 = 0; // caller
    qint32 AudioBitsPerSample = 0;
    qint32 AudioChannels = 0;
    qint32 AudioSamplingFrequency = 0;
    QString CallerText5; // caller
    bool TextSubtitles = false;
};
using TIdentifyTracks = QList<TIdentifyTrack>;

struct TIdentifyJSONContent
{
    qint64 Duration = 0; // ns
    TIdentifyContainer Container;
    QString FirstError;
    QString FileName;
    TIdentifyTracks Tracks;
    QString CallerText; // caller
};

// mkvmerge's options file: a JSON array of arguments, always starting with "--ui-language".
class TMTXOptionsFile
{
public:
    explicit TMTXOptionsFile(const QString &guiLanguage);

    void AddOption(const QString &option, const QString &value = QString());
    void AddFile(const QString &file, bool append, const QStringList &extraFiles = {});
    void AddAttachment(const QString &file, const QString &description, bool everyPart);

    QStringList Items() const;
    const nlohmann::ordered_json &Json() const { return m_json; }
    QByteArray JsonText() const;
    // Saves the array as an options file (UTF-8, replaced atomically; over as SaveTextFile's).
    bool SaveToFile(const QString &fileName, QString &errorText, const TSaveOver &over = {}) const;

private:
    nlohmann::ordered_json m_json = nlohmann::ordered_json::array();
};

// ---------------------------------------------------------------------------------------------

// mkvpropedit runs only through RunGuardedPropEdit: the program, its arguments and the start of
// the runner underneath are the runner's own, so a caller cannot start a program with it.
class TMTX : private TProcessUTF8
{
public:
    TMTX();
    ~TMTX() override;

    // Of the runner underneath, only these are the caller's.
    using TProcessUTF8::CancelToken;
    using TProcessUTF8::CurrentDirectory;
    using TProcessUTF8::ExitCode;
    using TProcessUTF8::Running;
    using TProcessUTF8::WasCancelled;
    // The arguments of the last run, to read.
    const QStringList &Arguments() const { return Parameters; }

    QString Output; // everything the program wrote (standard error merged), as UTF-8
    std::unique_ptr<QDomDocument> ChaptersXML; // extracted chapters; the caller may take it
    std::unique_ptr<QDomDocument> TagsXML;
    TMTXTask Task = mtIdentifyJSON;
    QString InputFile;
    QString ErrorText;
    TMTXErrorType ErrorType = metNone;
    TIdentifyJSONContent Identify;
    TFirstVideoData VideoData;
    // The Matroska file written by MP4ToMKVChapsTemp; removed with the runner.
    QString TempMKVFile;
    // Asked before mkvpropedit writes into a file of which nothing could be kept to put it back
    // after a failed run; false leaves the file alone. Unset, such a file is not written either:
    // no write goes unguarded unasked. Called on the runner's thread.
    TConfirmUnguarded ConfirmUnguarded;
    // The file as a question (or the silent check) before this write saw it: mkvpropedit writes
    // only into that very file. Another one there now (saved, made or rewritten by another
    // program since) is left as it is, Declined and said. Not given: the file as it is.
    TSaveOver WriteOver;
    // The last write was not run: nothing of the file could be kept, and ConfirmUnguarded
    // answered false or was not set, or the file is not the one WriteOver names (ErrorType
    // metNone, ErrorText says which).
    bool Declined = false;

    // mkvmerge -J file.
    bool IdentifyFull(const QString &file) { return IdentifyJSON(file, ijtFull); }
    bool IdentifyPlayTime(const QString &file) { return IdentifyJSON(file, ijtPlayTime); }
    bool IdentifySegmentUID(const QString &file) { return IdentifyJSON(file, ijtSUID); }
    bool IdentifyTrackUIDs(const QString &file) { return IdentifyJSON(file, ijtTrackUIDs); }
    bool IdentifyByTask(const QString &file, TIdentifyJSONTask task) { return IdentifyJSON(file, task); }
    bool IdentifyJSON(const QString &file, TIdentifyJSONTask task);
    // The identify's JSON read from a text (used by IdentifyJSON after the run).
    bool ReadIdentifyOutput(const QByteArray &json, int exitCode, TIdentifyJSONTask task);

    // mkvextract into a temporary folder (below folder when it can be made there): true when
    // the chapters (or, without chapters, the tags) were read. A file without them gives
    // metNoChaps_Tags; a failing mkvextract gives metExtractError with its output.
    bool ExtractChapsTags(const QString &file, const QString &folder, bool chapters, bool tags);

    // Writes a file that mkvpropedit is to get for matroskaFile: at keptPath, where it stays, or
    // (keptPath empty) as name in a temporary folder of this runner, which goes with it. write
    // writes the file at the path it is given and leaves its error text empty on success. The
    // path written; empty when it could not be written, with metPropEditError and an ErrorText
    // that says why (naming a full disk) and that matroskaFile is unchanged.
    QString WriteHandOver(const QString &matroskaFile, const QString &name, const QString &keptPath,
                          const std::function<void(const QString &path, QString &errorText)> &write);

    // mkvpropedit with the given chapters and tags files (an empty name leaves that part alone;
    // MTXRemoveFileArg removes it) and the attachment requests.
    bool SaveChapsTags(const QString &file, const QString &chaptersFile, const QString &tagsFile,
                       const TMTXAttachments &attachments = {});
    bool SaveChapsTagsList(const QString &file, const QString &chaptersFile,
                           const QString &tagsFile, const TMTXAttachment &attachment);
    // The same with the XML held in memory: each given text is written to a temporary file of
    // this run; an empty text removes the chapters or tags; nullopt leaves them alone.
    bool SaveChapsTagsXml(const QString &file, const std::optional<QByteArray> &chaptersXml,
                          const std::optional<QByteArray> &tagsXml,
                          const TMTXAttachments &attachments = {});
    // The same straight from the trees (written as XML first); a null tree is left alone.
    bool SaveChapsTagsTrees(const QString &file, TMkChapters *chapters, TMkTags *tags,
                            const TMTXAttachments &attachments = {});
    // Deletes (del) or adds the track statistics tags; waits for mkvpropedit and reports its
    // result in both cases.
    bool TrackStatsTags(const QString &file, bool del);
    // mkvpropedit with the edits of the segment information ("-s", "prev-uid=...", "-d", ...).
    bool EditSegmentInfo(const QString &file, const QStringList &edits);
    // Starts mkvmerge @optionsFile and returns while it runs; then WaitMux reads its output. In its
    // GUI mode it marks its errors, warnings and progress ("#GUI#progress 34%") whatever its
    // language (MKVmergeFailureText reads them).
    bool MuxFromOptionsFile(const QString &optionsFile, bool guiMode = false);
    // Reads the running mux's output into Output (onPiece gets each new piece) until it ends;
    // returns mkvmerge's exit code (0 done, 1 warnings, 2 error; -1 killed or not started).
    int WaitMux(const std::function<void(const QString &piece)> &onPiece = {});
    // mkvmerge with the options file, in its GUI mode, and its output (the file of "--output",
    // or the numbered files of a split) written aside: each takes its name only after a run that
    // ended well, and only over the file that stood there when it began (TMkvMergeAside). Waits
    // for the end; onPiece gets each piece of the output. The exit code: 0, 1 (warnings, in
    // Output), 2 when mkvmerge refused or a file could not take its name, -1 when it did not run,
    // was killed or cancelled. After 2 or -1 ErrorText says why (mkvmerge's reason, a full disk)
    // and what became of the files; after a cancel it is 132, "Canceled by user". MuxNamed: the
    // files named.
    int MuxAside(const QString &optionsFile, const std::function<void(const QString &piece)> &onPiece = {});
    QStringList MuxNamed;
    bool SplitMainVideo(const QString &source, const QString &output, const QString &segmentUID);
    bool MP4ToMKVChaps(const QString &mp4File, const QString &outputFile);
    // MP4ToMKVChaps into TempMKVFile, a file in a temporary folder of this runner.
    bool MP4ToMKVChapsTemp(const QString &mp4File);

    // Appends the attachment arguments of one request.
    static void AddAttachmentArgs(QStringList &args, const TMTXAttachment &attachment);
    // A file name that a program cannot take for an option or an options file.
    static QString FileArg(const QString &file);
    // mkvpropedit's escaping of a name inside a "name:" selector.
    static QString EscapeSelectorName(const QString &name);

private:
    // The pass that starts mkvpropedit: only RunGuardedPropEdit can make one.
    class TPropEditPass;
    enum TMTXTool { mtoMerge, mtoExtract };

    // Names the file of this call and clears the last error; false, with missing as the error,
    // when the tool is not there.
    bool BeginCall(const QString &file, bool toolFound, TMTXErrorType missing);
    // Runs mkvmerge or mkvextract for task; metException when it could not be started.
    bool RunTask(TMTXTask task, TMTXTool tool);
    // The same for mkvpropedit, which needs the pass.
    bool RunPropEdit(TMTXTask task, const TPropEditPass &pass);
    // The one way mkvpropedit runs: for task on file, with the arguments in Parameters; true only
    // when it ended with exit code 0 (else metPropEditError). What it may change is kept first
    // and put back when the run fails after it changed the file; a file that cannot be kept is
    // written only when ConfirmUnguarded allows it. After a failure ErrorText says what became of
    // the file (unchanged, put back, or not) and names a full disk (newBytes: what was to be
    // written).
    bool RunGuardedPropEdit(TMTXTask task, const QString &file, qint64 newBytes);
    // A file for mkvpropedit (bytes long) could not be written into folder (a temporary folder
    // of this run, or where a kept file was to stay): metPropEditError, and ErrorText says why
    // the write into InputFile did not start. The one place that text is made.
    bool HandOverFailed(const QString &folder, qint64 bytes, bool temporaryFolder);
    // mkvmerge for task: true when it ended with exit code 0 or 1 (warnings).
    bool RunMerge(TMTXTask task);
    // Starts the program; called by RunTask and RunPropEdit only.
    bool RunMTX(const QString &toolPath);
    // Moves Parameters into a JSON options file of this run; Parameters then names only it.
    bool PassArgumentsByFile(QString &errorText);
    // After the output was read: waits for the end, keeps the output (and, on a failure, makes
    // it the error text); the exit code.
    int EndRun(const QByteArray &output);
    void ReadIdentifyFull(const nlohmann::ordered_json &json, TIdentifyRefusals &bad);
    bool PrepareTempDir(const QString &parent);

    std::unique_ptr<QTemporaryDir> m_tempDir;
    QByteArray m_outputBytes;
    // The arguments could not be written into the temporary folder (the run did not start).
    bool m_argumentsNotWritten = false;
};

class TMTX::TPropEditPass
{
    friend bool TMTX::RunGuardedPropEdit(TMTXTask, const QString &, qint64);
    TPropEditPass() = default;
};

// A chapters or tags file argument that makes mkvpropedit remove them (callers that pass the
// two-character text get the same: it is turned into an empty argument).
inline const QString MTXRemoveFileArg = QStringLiteral("\"\"");
