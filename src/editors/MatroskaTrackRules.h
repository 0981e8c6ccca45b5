#pragma once
// Small rules of a chapter's tracks and processes: track kinds by type, the info text of an
// atom and the row-move rule shared by the names and track lists.
#include <QList>
#include <QString>

class TChapterAtom;

// Kind of a track: "video" 0, "audio" 1, "subtitles" 2 (mkvmerge's type names) or by Matroska
// track type 1, 2, 17; -1 for a track that is not taken (built-in reader, other types).
int TrackKindOfTypeName(const QString &type);
int TrackKindOfMatroskaType(int type);

// "Tracks: n; Processes: m" with the parts that are not 0; empty for neither.
QString TrackProcessInfoText(int tracks, int processes, const QString &tracksWord, const QString &processesWord);

enum TRowDrop { rdAbove, rdOn, rdBelow, rdNowhere };
// Where a dragged row s goes when dropped at row t (t < 0: below all rows) of `count` rows;
// -1 for no move.
int RowDropTarget(int s, int t, TRowDrop drop, int count);

// An accepted hex data text (whole bytes) or the empty text.
bool IsAcceptedHexData(const QString &text);

// A row of the process tree: a process (Command -1) or one of its commands.
struct TProcessRow
{
    int Process = -1;
    int Command = -1;
};

// Where a dragged process or command goes. ToPath is the path for TChapterAtom::MoveProcessItem
// ([p] or [p, c]); Expand names a process that had no commands and now shows one (-1: none).
struct TProcessMove
{
    bool Valid = false;
    int ToProcess = -1;
    int ToCommand = -1;
    int Expand = -1;
};
// counts: the number of commands of each process; t.Process < 0 with rdNowhere: below all rows.
TProcessMove ProcessDropTarget(const QList<int> &counts, TProcessRow s, TProcessRow t, TRowDrop drop);

// Image of a process row's codec ID (process) or time (command) cell: codec "0" 0, "1" 40;
// time "0" 43, "1" 42, "2" 41; -1 for other values.
int ProcessCellImage(bool command, const QString &value);
// Image of the codec/time box's item `index` in codec mode (0) or time mode (1).
int ProcessBoxItemImage(int mode, int index);
