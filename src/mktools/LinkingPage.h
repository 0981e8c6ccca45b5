#pragma once
// What the linking page decides without its window: the start rules, the texts of its trees and
// status line, where a dragged node lands, and the page's own settings. The page (ui/) shows
// the results; the rules are plain functions so they can be table-tested.
#include "mktools/LinkingJob.h"

#include <QString>
#include <QStringList>

// The page's settings of section "Matroska_Menu" (the job's own are in LinkingSettings.h).
struct TLinkingPageSettings
{
    QString SrcFolder;
    TMKLinkingTask LinkingMode = mltMediumMenu;
    bool LoadChapTagsFiles = false;
};
TLinkingPageSettings &LinkingPageSettings();

class TSettingsRegistry;
// Every key of section "Matroska_Menu": the job's variables and the page's fields. `apply`
// runs after the section was read (the page's ApplySettings).
void RegisterLinkingSettings(TSettingsRegistry &registry, std::function<void()> apply = {});

// ---- starting ----------------------------------------------------------------------------------

enum TLinkingStartKind { lskNothing, lskFolder, lskFileList, lskMenuConfig };
// What a start reads: nothing for an empty source; in menu mode a list of exactly one file is
// a saved menu (a ".mmmcfg" or a main play file).
TLinkingStartKind LinkingStartKind(TMKLinkingTask mode, bool fileList, int fileCount, const QString &folder);

// ---- texts ---------------------------------------------------------------------------------------

// One line per file edition: "1.Edition entry: name - 3 Chapters", " (Default)" on the default.
QStringList FileEditionsLines(const TMKFileData &file);
// The details field of a focused source file.
QString SourceFileDetails(const TMKFileData &file, TMKLinkingTask mode);
// Status lines of the reader's cluster scan (count is the last reported cluster, from 0).
QString ClusterFileStatus(const QString &fileName);
QString ClusterProgressStatus(const QString &fileName, qint32 count);
// Columns 0..3 of a menu-tree node (entry -1: the edition node). An entry whose edition index
// names no edition of its file shows the asked number with " (?)" and no chapter count.
QString MenuTreeText(const TMatroskaLinking &job, int edition, int entry, int column);
// The file name a result tab is labelled with: folder + "/" + main name + "_" + suffix.
QString LinkingResultFileName(const QString &folder, const QString &mainName, const QString &suffix);

// ---- drag and drop -------------------------------------------------------------------------------

// Where a drop lands among siblings: into the gap before sibling `gap` (0..count; count is
// below the last) or onto sibling `onto` (pass -1 for the other).
struct TSiblingDrop
{
    int gap = -1;
    int onto = -1;
};
// The new position of the sibling at `from`, or -1 when the drop is refused: onto itself,
// nowhere, or a gap that touches it (above its next sibling, below its previous one). Onto a
// sibling places it before that one when it came from further down, after it otherwise.
int SiblingDropIndex(int from, int count, TSiblingDrop drop);
// An entry dropped on its own edition node: first place when dropped above it, last place
// otherwise; -1 when it is already there.
int EntryOnOwnEditionIndex(int from, int count, bool above);
