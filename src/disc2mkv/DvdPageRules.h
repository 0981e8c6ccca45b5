#pragma once
// The DVD page's rules that need no window: output-name cleaning, the chapter count a title
// shows, the layout of each edit mode, the order of the tool checks and the track-flag edits.
// The page (disc2mkv/ui) applies them to its controls.
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"

#include <QString>
#include <QStringList>

#include <memory>

class TPGCTable;

// Drops \ / : * ? < > | and control characters from a typed output name.
QString CleanDvdOutputName(const QString &text);
// A cleaned name a file may take: not empty, not "." or "..", not starting with "-".
bool IsUsableDvdOutputName(const QString &name);

// A path edit refuses texts holding "file:///" (a dropped URL, not a path).
bool IsRefusedDvdPathText(const QString &text);

// The chapters a chain shows: its programs, one less when the last one starts less than
// two seconds before the end.
int ShownChapterCount(const TPGCTable &pgc);
// Column 1 of a title or menu: "n Chapter(s) - duration" and the angle, when there is one.
QString DvdItemDetailText(const TPGCTable *pgc, int angle);
// Column 1 of a track: name and description, forced and external marks.
QString DvdTrackDetailText(const TDataTrack &track);
// The description of a track as the tree shows it, and of an added subtitle file by its
// extension (empty for unknown ones).
QString SubtitleFileDescription(const QString &file);
QString DvdTrackDescription(const TDataTrack &track);

// How the page looks in an edit mode.
struct TDvdPageLayout : TDiscPageLayout
{
    bool UseMenuEnabled = false;
    bool DelayVobIDsShown = false;
    bool ItemButtonsShown = false; // add subtitle, play/open, title profiles
};
TDvdPageLayout DvdPageLayout(TDiscEditMode mode);

// The name of the first missing program in the order they are checked, each later one
// replacing an earlier: "mkvmerge", "PgcDemux", "java", "BDS2Sjar"; empty when none misses.
struct TDvdToolPresence : TBDSup2SubPresence
{
    bool MkvMerge = true;
    bool PgcDemux = true;
    bool PgcDemuxMod = false;
};
// Every missing program in the order "mkvmerge", "PgcDemux", "java", "BDS2Sjar".
QStringList MissingDvdTools(const TDvdToolPresence &tools);
// What the program folders hold now.
TDvdToolPresence FindDvdTools();

// Track flags of one title or menu (a track list whose item 0 is the video).
// Setting default on a subtitle clears it on every other subtitle that has it; with autoName
// name set, an unnamed track gets that name.
void SetSubtitleDefault(TDataTrackList &tracks, TDataSubPic *track, qint32 flag, const QString &autoName);
// Where an added subtitle goes: before the first subtitle track, or at the end.
int SubtitleInsertPosition(const TDataTrackList &tracks, bool emptySubtitle);

// Drag and drop in the title tree. Dragging: batch mode tracks but the video; multi mode titles
// until the multi demux, afterwards tracks but the video.
enum class TDvdDropPos { Above, Below, On, Nowhere };
bool DvdCanDrag(TDiscEditMode mode, bool isTrack, bool isTitle, int row, bool multiDemuxed);
// The row a dragged sibling moves to, -1 when the drop is refused: above the next sibling and
// below the previous one change nothing; a track never goes before the video (row 0).
int DvdDropIndex(bool isTrack, int from, int target, TDvdDropPos pos);

class TTitleProfile;
// A profile made from a title's tracks: the video, each selected audio and subtitle track;
// with details also delays and subtitle flags. Named "New profile".
std::unique_ptr<TTitleProfile> BuildDvdTitleProfile(const TTitle_Data &title, bool details);
// Applies a profile to a title's tracks in list order (unselected tracks are skipped). False when
// a selected track meets a profile track of another kind or the title's tracks run out; what was
// changed before stays changed.
bool ApplyDvdTitleProfile(TTitle_Data &title, const TTitleProfile &profile);
