/*
 * Holds the arithmetic behind the track and process lists, free of any widget: type to kind, drop
 * position to final row, and value to image number. The drop functions take the state before the
 * move and return the position the item has after it, so the gap left by the dragged item is
 * already counted in. A drop that would change nothing is reported as no move, which spares the
 * caller an empty change.
 */
#include "MatroskaTrackRules.h"

#include "model/TimesEx.h"

int TrackKindOfTypeName(const QString &type)
{
    if (type == QLatin1String("video"))
        return 0;
    if (type == QLatin1String("audio"))
        return 1;
    if (type == QLatin1String("subtitles"))
        return 2;
    return 0; // other types keep kind 0
}

// An unknown number gives -1, while an unknown type name above falls back to 0, so only this
// lookup can tell a caller to leave a track out.
int TrackKindOfMatroskaType(int type)
{
    switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 17: return 2;
    default: return -1;
    }
}

QString TrackProcessInfoText(int tracks, int processes, const QString &tracksWord, const QString &processesWord)
{
    QString text;
    if (tracks > 0)
        text = tracksWord + QStringLiteral(": ") + QString::number(tracks);
    if (processes > 0) {
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        text += processesWord + QStringLiteral(": ") + QString::number(processes);
    }
    return text;
}

// Returns the final row. Above: s = 1, t = 3 gives 2, since removing row 1 shifts the target up,
// while s = 3, t = 1 gives 1. Below: s = 1, t = 3 gives 3, while s = 3, t = 1 gives 2. Only s is
// compared with count, so t has to be a row of the same list.
int RowDropTarget(int s, int t, TRowDrop drop, int count)
{
    if (s < 0 || s >= count)
        return -1;
    int to = -1;
    switch (drop) {
    case rdAbove:
        if (t >= 0 && s + 1 != t)
            to = s < t ? t - 1 : t;
        break;
    case rdOn: to = t; break;
    case rdBelow:
        if (t >= 0 && t + 1 != s)
            to = t < s ? t + 1 : t;
        break;
    case rdNowhere:
        if (count > 1 && s != count - 1)
            to = count - 1;
        break;
    }
    // Catches the cases the branches let through, such as a row dropped on itself.
    return to == s ? -1 : to;
}

bool IsAcceptedHexData(const QString &text)
{
    return DetectHexDataType(text, true) != dhUnknown;
}

namespace {
TProcessMove processTo(int p)
{
    return {true, p, -1, -1};
}

// A command moved into process tp at final position c (same process) or inserted at c (another).
TProcessMove commandTo(const QList<int> &counts, int tp, int c)
{
    // counts holds the numbers before the move, so 0 means the process is about to get its first
    // command and has to be expanded.
    return {true, tp, c, counts.value(tp) == 0 ? tp : -1};
}
} // namespace

TProcessMove ProcessDropTarget(const QList<int> &counts, TProcessRow s, TProcessRow t, TRowDrop drop)
{
    const int processes = int(counts.size());
    if (s.Process < 0 || s.Process >= processes)
        return {};
    if (drop != rdNowhere && (t.Process < 0 || t.Process >= processes))
        return {};
    const int sp = s.Process, tp = t.Process;
    if (s.Command < 0) {
        // A process goes only among processes.
        if (drop == rdNowhere)
            return processes > 1 && sp != processes - 1 ? processTo(processes - 1) : TProcessMove{};
        if (t.Command >= 0 || sp == tp)
            return {};
        switch (drop) {
        // Same rule as for rows: process 0 dropped above process 2 ends at 1, and below it at 2.
        case rdAbove: return sp + 1 == tp ? TProcessMove{} : processTo(sp < tp ? tp - 1 : tp);
        case rdOn: return processTo(tp);
        case rdBelow: return tp + 1 == sp ? TProcessMove{} : processTo(sp < tp ? tp : tp + 1);
        default: return {};
        }
    }
    const int sc = s.Command;
    if (sc >= counts.value(sp))
        return {};
    const bool same = sp == tp;
    if (drop == rdNowhere) {
        const int last = processes - 1;
        if (sp == last && sc == counts.value(last) - 1)
            return {};
        // Within the last process the command leaves a gap, so with 3 commands it ends at 2;
        // coming from another process it is appended at 3.
        return commandTo(counts, last, sp == last ? counts.value(last) - 1 : counts.value(last));
    }
    // Above a process row means first among its own commands, not last in the process before it;
    // on or below it means last.
    if (t.Command < 0) {
        // Onto or next to a process.
        if (drop == rdAbove)
            return same && sc == 0 ? TProcessMove{} : commandTo(counts, tp, 0);
        if (same && sc == counts.value(tp) - 1)
            return {};
        return commandTo(counts, tp, same ? counts.value(tp) - 1 : counts.value(tp));
    }
    const int tc = t.Command;
    if (same && sc == tc)
        return {};
    // Only a move down within one process needs the shift by one: command 0 above command 2 ends
    // at 1, but a command from another process ends at 2.
    switch (drop) {
    case rdAbove:
        if (same && sc < tc)
            return sc + 1 == tc ? TProcessMove{} : commandTo(counts, tp, tc - 1);
        return commandTo(counts, tp, tc);
    case rdOn:
        return commandTo(counts, tp, tc);
    case rdBelow:
        if (same && sc < tc)
            return commandTo(counts, tp, tc);
        if (same && sc == tc + 1)
            return {};
        return commandTo(counts, tp, tc + 1);
    default:
        return {};
    }
}

int ProcessCellImage(bool command, const QString &value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    // The length test refuses texts that toInt accepts but that are not the plain digit, such as
    // "01" or "+1".
    if (!ok || value.size() != 1)
        return -1;
    return ProcessBoxItemImage(command ? 1 : 0, n);
}

int ProcessBoxItemImage(int mode, int index)
{
    static const int codecs[] = {0, 40};
    static const int times[] = {43, 42, 41};
    if (mode == 0 && index >= 0 && index < 2)
        return codecs[index];
    if (mode == 1 && index >= 0 && index < 3)
        return times[index];
    return -1;
}
