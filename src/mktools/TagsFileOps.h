#pragma once
// Writing a tags tree into a Matroska file through mkvpropedit, and the save-all pass over the
// tags tabs. No dialogs here: results come back as texts the editor shows.
#include "sources/tools/MKVToolNix.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TMkTags;

// Where the XML is kept beside the Matroska file: the folder + xmlName + ".xml", or, without a
// name, the file's full name + ".tags.xml".
QString KeptTagsXmlPath(const QString &matroskaFile, const QString &xmlName);
// The extension in lower case with its dot, empty when the name has none.
QString LowerExtension(const QString &fileName);
bool IsMatroskaTagsTarget(const QString &fileName); // .webmv .webma .webm .mkv .mks .mka .mk3d

struct TTagsIntoMatroska
{
    // Declined: nothing of the file could be kept to put it back after a failed write, and
    // confirmUnguarded answered no; ErrorText says so.
    // NotRun: the hand-over is ready and mkvpropedit has not (yet) written; only a run that
    // wrote makes it Written, so that a write that never started counts as none.
    enum TOutcome { NotRun, Written, FileMissing, XmlError, ToolError, Declined };
    TOutcome Outcome = NotRun;
    QString ErrorText;   // XML or tool message (with what became of the Matroska file)
    TMTXErrorType ToolErrorType = metNone;
    QString XmlPath;     // the XML mkvpropedit was given; empty when it was a temporary one
    QString KeptXmlPath; // the XML kept beside the Matroska file, empty when none
};

// Writes tags into file. keepXml keeps the XML beside the file; withStatistics merges the
// file's own track statistics tags (read with the program's reader) into what is written.
// The hand-over XML is a file of a temporary folder of this call, removed with it, unless it
// is the kept XML. confirmUnguarded: see TMTX::ConfirmUnguarded (an empty one writes no file
// that cannot be kept). over: the Matroska file as the question before the save saw it
// (TMTX::WriteOver); a kept XML file is replaced only as keptOver says.
TTagsIntoMatroska SaveTagsIntoMatroskaFile(TMkTags *tags, const QString &file, bool keepXml, bool withStatistics,
                                           const TConfirmUnguarded &confirmUnguarded, const TSaveOver &over = {},
                                           const TSaveOver &keptOver = {});
// The same in two halves, both for the run's thread (tags: a copy of the tab's, which only the
// window's thread touches). The first writes the hand-over from tags, for runner: its path in
// handOver, or none, with the outcome (FileMissing, XmlError) saying why; keptXml: where it is
// kept (KeptTagsXmlPath), empty for a temporary one (a kept XML file replaced only as keptOver
// says). The second runs mkvpropedit with it (into what runner.WriteOver saw) and needs nothing
// of the tree; it fills r (which the first gave) with what came of it.
TTagsIntoMatroska WriteTagsHandOver(TMkTags *tags, const QString &file, const QString &keptXml, bool withStatistics,
                                    TMTX &runner, QString &handOver, const TSaveOver &keptOver = {});
void RunTagsHandOver(TMTX &runner, const QString &file, const QString &handOver, TTagsIntoMatroska &r);

// One tab for the save-all pass.
struct TTagsSaveAllItem
{
    TMkTags *Tags = nullptr;
    QString FileName;
    bool HasFile = false;
    // The tab changed since it was read or saved (an emptied one is reported, a new one is not).
    bool Changed = false;
    // Whether the tab is still there when its turn comes (a pass that waits for its writes);
    // unset: always.
    std::function<bool()> Present;
};

// A save of a tab without tags (all deleted) writes nothing: an empty tags file or a Matroska
// file stripped of its tags is not what a save means. What the window says instead.
QString NoTagsToSaveText();
// Whether tags hold a tag to save: a "Tags" left without any (its tags deleted one by one) holds
// none, as no "Tags" at all.
bool HoldsTagsToSave(const TMkTags *tags);

struct TTagsSaveAllResult
{
    int Written = 0;
    QList<int> WrittenItems; // positions in the items of the tabs that were written
    QString Errors; // "file\nmessage\n\n" per tab that was not written
};

// Saves every tab that has elements and a file: XML files directly, Matroska files (not the
// WebM video and audio extensions) through mkvpropedit without statistics. Every tab bound to
// a file that could not be written is reported, also one whose extension cannot be written,
// and one the user emptied.
// mayWrite (item position) is asked right before an item is written: none leaves its file as it
// is, and the report says so (the tab's file changed since it was read, and the user kept it);
// else it answers what the write may replace (the file as the question saw it).
using TTagsMayWrite = std::function<std::optional<TSaveOver>(int item)>;
TTagsSaveAllResult SaveAllTagsTabs(const QList<TTagsSaveAllItem> &items, bool keepXml,
                                   const TConfirmUnguarded &confirmUnguarded, const TTagsMayWrite &mayWrite = {});

// Runs a write into a Matroska file of the pass: write (mkvpropedit with runner, touching nothing
// else), then `then` on the pass's thread, stopped when the run was stopped.
using TTagsWriteRun = std::function<void(const QString &file, const std::shared_ptr<TMTX> &runner,
                                         std::function<void()> write, std::function<void(bool stopped)> then)>;
// The same pass with the writes into Matroska files run by run (the window runs them off its
// thread; unset: here), one after the other; done gets the result when the pass has ended. A
// stopped write ends the pass.
void SaveAllTagsTabsThen(const QList<TTagsSaveAllItem> &items, bool keepXml, const TConfirmUnguarded &confirmUnguarded,
                         const TTagsMayWrite &mayWrite, const TTagsWriteRun &run,
                         std::function<void(const TTagsSaveAllResult &result)> done);
