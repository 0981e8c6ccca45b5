#pragma once
// The multi-MKV job: one Matroska file that carries several versions of a film as ordered
// editions over segments of the one file.
//
// Create mode reads a linear file whose chapters mark the segments; the page assembles editions
// from them and the job writes the ordered editions, a hidden "Segment Info" edition and one
// TITLE tag per edition into the file with mkvpropedit, after backing up the file's own
// chapters and tags beside it. Split mode reads such a file back and plans, per selected
// edition, the mkvmerge runs that cut it into separate files; a folder of files can be planned
// into one joined file as well.
//
// The job never shows anything and runs on whatever thread calls it: operations answer a flag
// and leave a message in ErrorText. Replacing an existing file goes through AskOverwrite. The
// plans only write option files, chapter files and scripts; RunMkvMergeOptions and
// InsertEditionChapters run them (a worker calls those with its cancel token).
#include "base/TextFiles.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "model/OwningList.h"
#include "sources/tools/ConfirmUnguarded.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

enum TMKVChapterOption : qint32 {
    mcoNone,   // one hidden chapter per segment
    mcoParts,  // one visible chapter per segment
    mcoExtern, // chapters of an external chapters XML file laid onto the segments
};

enum TMKVSplitOption : qint32 {
    msoEditions,     // each selected edition becomes one file
    msoSegments,     // the segments of the selected editions, each one only once
    msoSegmentsFull, // every segment of every selected edition
};

// What is left to do for an edition after its split run (stored as its ordinal).
enum TMKVSplitTask : qint32 {
    mstSplitSimple,      // nothing: mkvmerge took the chapters
    mstSplitAddChapters, // put "chapters.xml" into the output with mkvpropedit
    mstSplitAndJoin,     // join the separately cut parts with "mtxOptionsJoin.json"
    mstSplitSegs,        // segments were extracted; RenameSegmentFiles names them
};

class TSegmentPart
{
public:
    qint64 Start = 0;
    QString StartText = QStringLiteral("00:00:00.000000000");
    qint64 End = 0;
    QString EndText = QStringLiteral("00:00:00.000000000");
    QString Name;
    qint64 Duration = 0; // End - Start, kept by whoever sets the end
    qint32 Number = 0;
    QString SplitFile;   // the file mkvmerge writes for this segment
    QString NumberText;  // final name of an extracted segment file

    // Value and text together; nothing when the value is unchanged.
    void SetStart(qint64 ns);
    void SetEnd(qint64 ns);
};

// One output edition: an ordered list of borrowed segments plus its split state.
class TMultiEdition
{
public:
    QString Name;
    bool Selected = true;      // split mode: extract this edition
    QString SplitMap;          // split mode: the segment numbers used, for the log
    TOwningList<TSegmentPart> SplitFiles; // split mode: one item per file the split writes
    QString OutputFolder;      // split mode: "<source folder><position>/"
    qint32 Task = mstSplitSimple;
    // Split mode: the source edition this one was read from and its UID.
    int SourceEdition = -1;
    QString EditionUID;

    int Count() const { return int(m_parts.size()); }
    TSegmentPart *GetPart(int index) const;
    const QList<TSegmentPart *> &Parts() const { return m_parts; }
    void AddPart(TSegmentPart *part);
    void InsertPart(int index, TSegmentPart *part);
    bool RemovePart(int index);
    bool MovePart(int from, int to);
    qint64 PartsDuration() const;

private:
    friend class TMultiMKV;
    QList<TSegmentPart *> m_parts;
    // Split mode without segment information: the parts made for this edition alone.
    TOwningList<TSegmentPart> m_ownParts;
};

// Asked once with every existing file an operation would replace; true lets it replace them.
// Without a question nothing existing is replaced: the operation fails with a message.
using TOverwriteQuestion = std::function<bool(const QStringList &existingFiles)>;

class TMultiMKV
{
public:
    explicit TMultiMKV(bool splitMode);
    ~TMultiMKV();
    TMultiMKV(const TMultiMKV &) = delete;
    TMultiMKV &operator=(const TMultiMKV &) = delete;

    QString ErrorText;
    QString SourceFile;
    QString SourceName;   // split mode
    QString SourceFolder; // with a trailing "/"
    QString SegmentUID;   // of the source, as read; names the owner inside the backups
    std::unique_ptr<TMkChapters> ExternalChapters;
    TMkChapters SourceChapters;
    std::unique_ptr<TMkChapters> OutputChapters;
    std::unique_ptr<TMkTags> SourceTags; // none when the file has no tags
    std::unique_ptr<TMkTags> OutputTags;
    qint64 Duration = 0;
    qint64 LastEnd = 0;
    TOwningList<TSegmentPart> Parts;
    TOwningList<TMultiEdition> Editions;
    qint32 DefaultEdition = 0;
    TMKVChapterOption ChapterOption = mcoNone;
    const bool SplitMode;
    bool NotEnoughEditions = false;
    bool SegmentInfo = false;
    TMKVSplitOption SplitOption = msoEditions;

    // Runs inside WriteChaptersAndTags after mkvpropedit succeeded, while OutputChapters still
    // holds every written edition (the page opens copies in the editors).
    std::function<void(TMultiMKV &job)> AfterWrite;
    // Asked with the files that exist; each write that follows replaces a file only as the
    // question saw it (Asked).
    TOverwriteQuestion AskOverwrite;
    TAskedFiles Asked;
    // The source as ReadSource found it before reading it, and as this job's own writes into it
    // left it: Create and Undo write only into that very file (one another program replaced or
    // changed since is left as it is, and the page says so).
    std::optional<TFileIdentity> SourceAsRead;
    // Asked on the caller's thread before WriteChaptersAndTags or RestoreOriginal writes into a
    // file of which nothing could be kept to put it back; unset, such a file is not written (see
    // TMTX::ConfirmUnguarded).
    TConfirmUnguarded ConfirmUnguarded;
    // Optional; stops the video-time scan of ReadSource and ends a running MKVToolNix program.
    std::atomic<bool> *CancelToken = nullptr;
    // The chapter switches the chapter reads follow (the page sets the Matroska editor's).
    TChapterEditOptions ChapterOptions;

    bool ReadSource(const QString &path);
    TMultiEdition *AddMultiEdition(TSegmentPart *firstPart = nullptr);
    void SetLastEnd(qint64 ns);
    // Create mode: the editions into the file; chapterFile serves mcoExtern. The three steps of
    // PrepareWrite (on the window's thread: it asks about the files beside the source and builds
    // the chapters and tags to write), WriteOutput (any thread: the hand-over files and
    // mkvpropedit, reading only what PrepareWrite built) and FinishWrite (the window's thread
    // again: AfterWrite).
    bool WriteChaptersAndTags(const QString &chapterFile);
    bool PrepareWrite(const QString &chapterFile);
    bool WriteOutput(const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded);
    void FinishWrite();
    // Puts the backed-up chapters (and tags) of this source file back into it; RestoreOriginalOn
    // runs on any thread.
    bool RestoreOriginal();
    bool RestoreOriginalOn(const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded);

    // Split mode: folders, option files, chapter files and scripts of the selected editions.
    bool SplitEditions();
    // After a segment extraction: Film-002.mkv of segment 7 becomes 7.mkv (CommitFileName), over
    // a file of that name only as SplitEditions asked about it; one made or changed by another
    // program since stays. false with every file that could not be renamed in ErrorText (those
    // keep their names).
    bool RenameSegmentFiles();

    int PartCount() const { return Parts.Count(); }
    TSegmentPart *GetPart(int index) const { return Parts.At(index); }
    int EditionCount() const { return Editions.Count(); }
    TMultiEdition *GetEdition(int index) const { return Editions.At(index); }

    // Files beside the source: the backups of this file, and the files of an edition's plan.
    QString ChaptersBackupFile() const;
    QString TagsBackupFile() const;
    QString EditionOutputFile(const TMultiEdition &edition) const;
    static QString SplitOptionsFile(const TMultiEdition &edition);
    static QString JoinOptionsFile(const TMultiEdition &edition);
    static QString EditionChaptersFile(const TMultiEdition &edition);

private:
    bool ReadFile(const QString &path);
    void MakeCreateParts();
    void MakeSplitParts();
    void MakeSplitEditions();
    void MakeEditionParts(TMultiEdition &edition, const TEditionEntry &source);
    // The backups beside the source, unless they exist: the files it made.
    QStringList WriteBackups();
    bool stopped() const;
    // The source is no longer the file ReadSource began with (ErrorText says so).
    bool changedSinceRead();
    bool BuildOutputChapters();
    void BuildOutputTags();
    bool ConfirmOverwrite(const QStringList &files);
    bool BackupBelongsToSource(const QString &backup, QString &owner) const;
    struct TEditionPlan;
    void PlanEdition(TEditionPlan &plan, QStringList *extractedKeys);
    // The plain files of the plans' names as SplitEditions asked about them, by path: the
    // segments' renames replace only these.
    QHash<QString, TFileIdentity> m_askedTargets;
    bool WriteEditionPlan(TEditionPlan &plan);
};

// The folder join: options and script for mkvmerge to join the Matroska files of one kind into
// "<first name>_Final<extension>" in the first file's folder. Earlier "_Final" results and files
// of other Matroska kinds are left out. Uses nothing of the job. outputAsked: the output as the
// question saw it, for the run (RunMkvMergeOptions) to replace only that.
bool JoinFilesFinal(TMultiMKV *job, const QStringList &files, QString &outputPath,
                    QString &errorText, const TOverwriteQuestion &askOverwrite = {},
                    TSaveOver *outputAsked = nullptr);

// mkvmerge with an options file, its output written aside and named only when whole
// (TMTX::MuxAside); onOutput gets each piece of its output. The exit code (0 done, 1 warnings, 2
// error; -1 when it could not run or was cancelled); after 2 or -1 errorText says why, in
// mkvmerge's own words where it gave any, and what became of the files.
// outputOver: what the output may replace (as a question saw it); not given, the file there when
// the run began.
int RunMkvMergeOptions(const QString &optionsFile, const std::atomic<bool> *cancelToken,
                       const std::function<void(const QString &piece)> &onOutput,
                       QString &errorText, const TSaveOver &outputOver = {});
// mstSplitAddChapters: mkvpropedit puts the edition's "chapters.xml" into its output file;
// confirmUnguarded is asked (on the calling thread) before an output that cannot be kept is
// written (see TMTX::ConfirmUnguarded).
bool InsertEditionChapters(const TMultiMKV &job, const TMultiEdition &edition,
                           const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded,
                           QString &errorText);

// Unit settings (section "Matroska_MultiMKV"); any thread may read them.
void SetMultiMKVLanguage(const QString &ietf); // "LngIETF", default "en"
QString MultiMKVLanguage();
void SetMTXChapNameTemplate(const QString &text); // "MTXChapNameTemplate", "Part <NUM:2>"
QString MTXChapNameTemplate();
