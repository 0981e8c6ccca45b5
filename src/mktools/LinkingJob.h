#pragma once
// A Matroska linking job: a set of Matroska files that belong together is read once (segment
// UID, play time, chapters, tags, video times) and then linked so that players treat them as
// one presentation:
//   mltHard          each file's segment information gets its neighbours' segment UIDs;
//   mltMediumSimple  a one-frame main play file gets one ordered edition pointing into the files;
//   mltMediumMenu    the main play file gets one ordered edition per menu edition, and the menu
//                    is kept as a ".mmmcfg" configuration beside the files and attached to it.
//
// Reading may run on a worker thread (handlers and a cancel token report back); every other
// operation runs the MKVToolNix programs and waits for them (the page runs it off the window's
// thread, sources/tools/ToolRun.h). No window code: results are the
// job's fields, and each operation clears ErrorText first and fills it on failure.
#include "base/OwnFiles.h"
#include "mktools/LinkingSettings.h"
#include "model/ChapterEditOptions.h"
#include "model/OwningList.h"
#include "sources/tools/MKVToolNix.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TMkChapters;
class TMkTags;
class TChapterAtom;
class TEditionEntry;

enum TMKLinkingTask { mltHard, mltMediumSimple, mltMediumMenu };

QString LinkingTaskName(TMKLinkingTask value);
// "mltMediumSimple" and "mltMediumMenu" by name, anything else mltHard.
TMKLinkingTask LinkingTaskFromName(const QString &name);

// One edition of a read file, as the menu shows it.
struct TFileEdition
{
    QString Number;      // position from "1"
    QString DisplayName; // the TITLE of the tag targeting the edition, else the EditionUID
    QString EditionUID;
    QString ChapterCount; // top-level chapters
};

// One read file.
class TMKFileData
{
public:
    TMKFileData();
    ~TMKFileData();
    TMKFileData(const TMKFileData &) = delete;
    TMKFileData &operator=(const TMKFileData &) = delete;

    QString Path;
    QString Name; // with extension (the main play file: without)
    std::unique_ptr<TMkChapters> Chapters;
    std::unique_ptr<TMkTags> Tags;
    QString DurationText;
    QString VideoStart;
    QString VideoEnd;
    bool VideoTimesKnown = false;
    QString SegmentUID; // hexadecimal digits as the reader gives them
    // The file as it was when it was read (or last written by a linking): a file changed or
    // replaced since may hold another segment UID, other times and chapters. None: not known
    // (a file made otherwise than by reading), not checked.
    std::optional<TFileIdentity> Identity;
    QList<TFileEdition> FileEditions;
    qint32 DefaultEdition = -1; // first edition with EditionFlagDefault

    void BuildFileEditions();
    // Name without its extension.
    QString BaseName() const;
};

// One entry of a menu edition: a file of the job (not owned) and which of its editions plays.
class TMenuFile
{
public:
    TMKFileData *File = nullptr;
    qint32 EditionIndex = 0;
};

// A named playlist of entries, played Repeat times.
class TMenuEdition
{
public:
    QString Name;
    quint8 Repeat = 1;
    TOwningList<TMenuFile> Files;

    int Count() const { return Files.Count(); }
    TMenuFile *GetFile(int index) const { return Files.At(index); }
    // Appends an entry playing edition 0.
    TMenuFile *AddFile(TMKFileData *file);
};

// The files a page's linkings wrote, as they were then.
using TWrittenFiles = TOwnFiles;

enum TMenuAutoTask { matEditionAllFiles, matEditionPerFile, matEditionPerFile_AllEditions };

// Description of the configuration attachment of a main play file.
inline const QString MenuConfigDescription = QStringLiteral("Matroska Medium Menu Config");

class TMatroskaLinking
{
public:
    explicit TMatroskaLinking(TMKLinkingTask task);
    ~TMatroskaLinking();
    TMatroskaLinking(const TMatroskaLinking &) = delete;
    TMatroskaLinking &operator=(const TMatroskaLinking &) = delete;

    bool Cancelled = false;
    QString ErrorText;
    const TMKLinkingTask Task;
    QString Folder; // always ends in "/"
    TOwningList<TMKFileData> Files;
    QStringList FilePaths;
    std::unique_ptr<TMKFileData> MainFile;
    TOwningList<TMenuEdition> MenuEditions;
    qint32 DefaultEditionIndex = 0;
    QString PresetEditionName;
    bool ConfigAttachmentPrepared = false;
    TMTXAttachment ConfigAttachment;
    // Called on the reading thread; setting cancel stops the reading.
    std::function<void(qint32 clusterCount, bool &cancel)> OnProgress;
    std::function<void(const QString &fileName, bool &cancel)> OnFile;
    // Called on the linking thread before each file is written (the window names it).
    std::function<void(const QString &path)> OnWrite;
    // Per-run cancel token of the thread that reads or links (optional): checked between files
    // and during cluster scans; set, the tools of a linking are killed.
    std::atomic<bool> *CancelToken = nullptr;
    // The chapter switches the chapter reads follow (the page sets the Matroska editor's).
    TChapterEditOptions ChapterOptions;
    // Asked on the thread that links before mkvpropedit writes into a file of which nothing
    // could be kept to put it back; unset, such a file is not written (see
    // TMTX::ConfirmUnguarded).
    TConfirmUnguarded ConfirmUnguarded;
    // Asked once on the thread that links before the main play file, or the files a save writes
    // beside it, replace files that exist and are not this page's own (the question names
    // them); false keeps them. Unset, such files are not replaced.
    std::function<bool(const QStringList &files)> ConfirmReplace;
    // The last operation wrote nothing because ConfirmReplace answered no (or was unset):
    // ErrorText says so; nothing went wrong.
    bool ReplaceDeclined = false;
    // The files the linkings wrote (main play files and the "_chapters.xml", "_tags.xml" and
    // ".mmmcfg" beside them), as they were then: one still so is the page's own and written
    // again without a question; one changed since (saved from an editor, say) is asked about
    // again. The page hands the same record to each of its jobs.
    std::shared_ptr<TWrittenFiles> WrittenFiles = std::make_shared<TWrittenFiles>();

    // ---- reading (any thread) ----
    // Reads the Matroska files of a folder (".webm" too for hard linking); true when more than
    // one file was read.
    bool ReadFolder(const QString &folder, bool ownReader);
    // Sorts the list and reads its Matroska files; true when more than one file was read.
    bool ReadFileList(QStringList &list, bool ownReader);
    // Read every path of FilePaths; false only when cancelled. Per-file failures are collected
    // in ErrorText.
    bool ReadFiles();
    bool ReadFilesWithMKVToolNix();
    TMKFileData *GetFile(int index) const { return Files.At(index); }
    // Reorders the linking order (the page's drag and drop).
    bool MoveFile(int from, int to) { return Files.Move(from, to); }

    // ---- linking (runs the tools and waits) ----
    bool HardLinking(bool remove);
    bool CreateMainPlayFile(int index);
    bool CreateSimpleMediumLinking();
    bool SaveMainFile();
    // The main play file's name for the file at index under the current settings, without
    // extension; empty when the index is out of range.
    QString MainFileNameFor(int index) const;

    // ---- menu editions (mltMediumMenu) ----
    TMenuEdition *AddMenuEdition(int fileIndex, int editionIndex);
    TMenuFile *AddFileToMenuEdition(int menuIndex, int fileIndex);
    // An empty name changes nothing (false).
    bool RenameMenuEdition(int menuIndex, const QString &name);
    void SetDefaultMenuEdition(int menuIndex);
    void SetMenuEditionRepeat(int menuIndex, int repeat); // clamped to 1..255
    // false when the file has no such edition.
    bool SetMenuFileEdition(int menuIndex, int entryIndex, int editionIndex);
    // Every entry (afterEntry -1) or the entries after afterEntry play edition e; an entry whose
    // file has fewer than e + 1 editions keeps its edition.
    void SetMenuFileEditionAll(int menuIndex, int afterEntry, int editionIndex);
    // Refused (false) for the only entry of a menu edition.
    bool DeleteMenuEntry(int menuIndex, int entryIndex);
    // The only menu edition clears the menu.
    void DeleteMenuEdition(int menuIndex);
    void ClearMenuEditions();
    bool MoveMenuEdition(int from, int to);
    bool MoveMenuEntry(int menuIndex, int from, int to);
    // Builds menu editions from the files startIndex.. (fileEdition -1: each file's default
    // edition); the number of menu editions added.
    int RunMenuAutoTask(TMenuAutoTask task, int fileEdition, int startIndex, bool descending);
    bool CreateMenuMediumLinking();
    // Writes Folder + main name + ".mmmcfg" (SaveMainFile asks before it replaces a file).
    bool WriteMenuConfig();
    // The configuration as written (UTF-8 JSON, two-space indent).
    QByteArray MenuConfigText() const;
    // Restores a menu from a ".mmmcfg" file or from a main play file carrying it as attachment.
    bool ReadMenuConfig(const QString &path);

private:
    bool ReadFolderFiles(const QString &folder, bool ownReader);
    bool ReadOneFile(const QString &path, const TLinkingSettings &settings);
    bool ReadOneFileWithMKVToolNix(const QString &path, const TLinkingSettings &settings);
    // Reads every file with readOne (false: stop); a file that throws is named in ErrorText.
    bool ReadEachFile(bool (TMatroskaLinking::*readOne)(const QString &, const TLinkingSettings &));
    void AppendFileError(const QString &path, const QString &message);
    // Whether every read file is still as it was read; false with ErrorText naming those that
    // were changed or replaced (nothing may be linked from what was read of them).
    bool FilesAsRead();
    bool CheckCancel();
    void CompleteChapters(TMKFileData &file, bool firstEditionOnly, const TLinkingSettings &settings) const;
    void ClearFiles();
    void AddTitleTag(TEditionEntry *edition, const QString &title, const QString &language);
    bool SaveMainFileTools(TMTX &mtx, const QString &chaptersFile, const QString &tagsFile);
    // The main play file; with saveFiles the files a save of it writes are asked about in the
    // same question.
    bool MakeMainPlayFile(int index, bool saveFiles);
    // The files a save writes beside the main play file of that name.
    QStringList SaveFiles(const QString &mainName, bool tags) const;
    // Whether the file at that absolute path is one this job may replace without a question.
    bool IsOwnFile(const QString &path) const;
    // One question for those of the files that exist and are not the page's own; false (the
    // note in ErrorText, ReplaceDeclined set) when it is answered no.
    bool ConfirmReplaceOf(const QStringList &files);
    // A file a save wrote whole: the page's own as it is now.
    void NoteWritten(const QString &path);
    // What a write of one of the files ConfirmReplaceOf was given may replace: the file as the
    // question (or the silent check of the page's own) saw it; not given for another file.
    TSaveOver AskedAs(const QString &path) const;
    bool ApplyMenuConfig(const QByteArray &json, bool fromConfigFile);
    bool FindConfigAttachment(const QString &mkvPath, QByteArray *data, quint64 *uid, QString &error);
    // Whether the Matroska file carries an attachment of that file name.
    static bool HasAttachmentNamed(const QString &mkvPath, const QString &name);
    int EditionToPlay(const TMKFileData *file, int fileEdition) const;

    // The add of the configuration attachment has not been saved yet.
    bool m_configAddPending = false;
    // Existing files the user allowed to be replaced that no save has written yet, as they were
    // when allowed: one changed since is asked about again.
    TOwnFiles m_replaceAllowed;
    // The files of the last ConfirmReplaceOf as it saw them, until written.
    QHash<QString, TSaveOver> m_askedAs;
};
