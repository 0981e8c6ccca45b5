#pragma once
// Writing a tags tree into a Matroska file through mkvpropedit, and the save-all pass over the
// tags tabs. No dialogs here: results come back as texts the editor shows.
#include "sources/tools/MKVToolNix.h"

#include <QList>
#include <QString>

#include <functional>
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
    enum TOutcome { Written, FileMissing, XmlError, ToolError, Declined };
    TOutcome Outcome = Written;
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

// One tab for the save-all pass.
struct TTagsSaveAllItem
{
    TMkTags *Tags = nullptr;
    QString FileName;
    bool HasFile = false;
    // The tab changed since it was read or saved (an emptied one is reported, a new one is not).
    bool Changed = false;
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
TTagsSaveAllResult SaveAllTagsTabs(const QList<TTagsSaveAllItem> &items, bool keepXml,
                                   const TConfirmUnguarded &confirmUnguarded,
                                   const std::function<std::optional<TSaveOver>(int item)> &mayWrite = {});
