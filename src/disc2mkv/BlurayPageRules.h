#pragma once
// The Blu-ray page's rules that need no window: the layout of each edit mode, the tool check,
// the texts of the playlist tree and the info memo, the start sequence (listing, scan,
// identification, fill) as a state machine, the check and batch marks, the drop positions of
// the playlist tree and the cover list, and the edition names of a multi-edition output.
// The page (disc2mkv/ui) applies them to its controls.
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"

#include <QList>
#include <QString>
#include <QStringList>

// How the page looks in an edit mode.
struct TBDPageLayout : TDiscPageLayout
{
    bool TrackEditingEnabled = false;
    bool AddSubShown = false;
    bool TitleProfilesShown = false;
};
TBDPageLayout BDPageLayout(TDiscEditMode mode);

// Column 1 takes what the others leave of the client width, less 24 pixels.
int BDDetailColumnWidth(int clientWidth, int col0, int col2, int col3, bool col2Shown, bool col3Shown);
// The splitter stays at least 448 pixels from the left and 426 from the right edge.
int BDSplitterPosition(int position, int tabWidth);

// What the program folders hold.
struct TBDToolPresence : TBDSup2SubPresence
{
    bool MkvMerge = true;
    bool Eac3to = true;
    bool TsMuxeR = true;
};
// Every missing program the settings need, in the order "mkvmerge", "eac3to", "tsMuxeR",
// "java", "BDS2Sjar" (all of them, so that one start names everything to set up).
QStringList MissingBlurayTools(const TBD2mkvSettings &settings, const TBDToolPresence &tools);
TBDToolPresence FindBlurayTools();

// ---- texts ----------------------------------------------------------------------------------

// The playlist's number, and " (Angle n)" for one angle of a multi-angle playlist.
QString BDPlaylistNameText(const Tmpls_Data &playlist);
// The chapter count shown: one less when the last mark lies near the end.
int BDShownChapterCount(const TmplsParser &parser);
// Column 1: "n Chapter(s) - hh:mm:ss.mmm".
QString BDPlaylistDetailText(const Tmpls_Data &playlist);
// Playlist duration (45 kHz ticks) as the tree shows it.
QString BDDurationText(qint32 ticks);
// The info memo of a focused playlist.
QString BDPlaylistInfoText(const Tmpls_Data &playlist, bool merged);
// The status line after the user stopped mkvmerge's reading of a playlist file.
QString BDIdentifyStoppedText(const QString &playlistFile);
// The output file name a playlist gets in one-click mode.
QString BDOneClickOutputName(const Tmpls_Data &playlist);
// The column 0 text of a track node (column 1: BDTrackNodeText).
QString BDTrackKindText(const TTrack_Data &track);

// Drops \ / : * ? < > | from a typed output name.
QString CleanBDOutputName(const QString &text);
// A path edit refuses texts holding "file:///".
bool IsRefusedBDPathText(const QString &text);

// ---- the start sequence ---------------------------------------------------------------------

// What the page does next. Every step the page takes reports its outcome back; the machine
// answers the next step. A step that fails ends in Reset (with a message) or in a plain stop
// that leaves the page as it was.
enum class TBDStartStep {
    None,          // nothing to do (a late worker result, or the sequence has ended)
    Stop,          // a check failed before anything was made; the page stays empty
    ListPlaylists, // start the eac3to listing worker
    Scan,          // scan the source now
    Identify,      // start the mkvmerge identification worker
    Fill,          // fill the page from the scan
    Reset,         // reset the page (after a message)
    Discard,       // no playlists: drop the disc object, the log turns grey
};

// The checks of a start by the user, in their order.
struct TBDStartChecks
{
    QString SourcePath;
    QString TargetPath;
    bool TargetUsable = true; // exists or could be made
    QStringList MissingTools; // from MissingBlurayTools
    qint32 MinFreeSpaceGiB = 30;
    bool EnoughFreeSpace = true;
};

class TBDStartSequence
{
public:
    enum TState { Empty, Listing, Identifying, Loaded };

    TState State() const { return m_state; }
    // The message of the last Stop, Reset or Discard: a dialog text number (0: none; the
    // missing-program dialog has none) and whether it is a warning rather than an error.
    int MessageNumber() const { return m_message; }
    bool MessageIsWarning() const { return m_warning; }
    // The error text that goes with a Reset (a scan or worker error), when there is one.
    QString ErrorText() const { return m_errorText; }
    bool Eac3toError() const { return m_eac3toError; }

    // Start by the user. eac3toListing: Use_eac3to_mpls_only is set and the source is no
    // ".mpls" file.
    TBDStartStep Begin(const TBDStartChecks &checks, bool eac3toListing);
    // The eac3to listing worker ended (also when cancelled: then nothing follows).
    TBDStartStep Listed(const QString &workerError, int exitCode, bool cancelled);
    // The scan ran: its error text, the playlists found and, in demMulti, those made of more
    // than one clip.
    TBDStartStep Scanned(const QString &scanError, int playlists, int multiClipPlaylists, TDiscEditMode mode,
                         bool identifyDirectly);
    // The identification worker ended.
    TBDStartStep Identified(bool cancelled);
    // Reset from any state.
    void Reset();

private:
    TBDStartStep Fail(TBDStartStep step, int message, bool warning, const QString &error = QString());

    TState m_state = Empty;
    int m_message = 0;
    bool m_warning = false;
    QString m_errorText;
    bool m_eac3toError = false;
    bool m_scanning = false;
};

// ---- marks ----------------------------------------------------------------------------------

enum class TBDCheckAction { Nothing, ToggleTrack, TogglePlaylist, PrepareTracks };
// What a check-mark toggle on a node does.
TBDCheckAction BDCheckAction(TDiscEditMode mode, bool trackNode, bool playlistChecked, bool merged);
// The check image of a node: x from 21 to 39 (playlist) or 33 to 54 (track).
bool BDInCheckImage(int x, bool trackNode);
// The batch mark of column 3: beyond columns 0 to 2 plus 2, before that plus column 3 less 10.
bool BDInBatchMark(int x, int col0, int col1, int col2, int col3);

// ---- drag and drop --------------------------------------------------------------------------

enum class TBDDropPos { Above, Below, On, Nowhere };
// Which level of the tree may be dragged: playlists (true) or tracks (false); nothing in
// one-click mode.
bool BDCanDragPlaylists(TDiscEditMode mode, bool merged);
bool BDCanDragTracks(TDiscEditMode mode, bool merged);
// The index the dragged row moves to among its siblings; -1 when the drop is refused (same
// row, or an order that would not change).
int BDDropIndex(int from, int target, TBDDropPos pos);
// The cover list's drop: target -1 (nowhere) moves the row to the end. -1 when the order
// would not change.
int BDCoverDropIndex(int from, int target, TBDDropPos pos, int count);

// ---- multi-edition --------------------------------------------------------------------------

// The editions of the multi list (up to count) that have no name.
int BDUnnamedEditionCount(const QList<Tmpls_Data *> &editions, int count);
// Names each unnamed edition "Edition entry n" (1-based position).
void BDNameUnnamedEditions(const QList<Tmpls_Data *> &editions, int count);
