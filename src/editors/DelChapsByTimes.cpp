/*
 * Finds chapters whose start times repeat or lie within a tolerance, and removes them from
 * Matroska editions, flat lists and editor tabs. DuplicateTimePositions makes the decision for all
 * of them from a plain list of start times; the callers collect the starts, then delete the
 * returned positions from the highest down. The two editor functions at the end go through the
 * current tab or all tabs, suspend tree updates around the deletions, and empty the node buffer
 * once if something was removed.
 */
#include "DelChapsByTimes.h"

#include "model/MatroskaChapters.h"
#include "model/SimpleChapters.h"
#include "settings/SettingsKeysInterface.h"

#include <algorithm>
#include <limits>

qint64 DelChapsByTimes_Tolerance = 0;

void RegisterDelChapsByTimesSettings(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Morvane"), {{"DelChapsByTimes_Tolerance", BindVar(DelChapsByTimes_Tolerance)}});
}

namespace {
// lo <= v <= lo + width without overflow (width may be negative: lo + width <= v <= lo).
bool within(qint64 v, qint64 lo, qint64 width)
{
    // The difference of two 64-bit times can exceed 64 bits, so it is taken in 128.
    const __int128 d = __int128(v) - __int128(lo);
    return width >= 0 ? d >= 0 && d <= width : d <= 0 && d >= width;
}
} // namespace

QList<int> DuplicateTimePositions(const QList<qint64> &starts, qint64 toleranceNs)
{
    struct Item
    {
        int pos;
        qint64 start;
    };
    std::vector<Item> items;
    // Each item keeps its original position, because erasing shifts the indexes in this working
    // list.
    for (int i = 0; i < starts.size(); ++i)
        items.push_back({i, starts.at(i)});
    QList<int> removed;
    const auto take = [&](size_t at) {
        removed << items[at].pos;
        items.erase(items.begin() + qsizetype(at));
    };
    if (toleranceNs >= 0) {
        // Each surviving start is compared with all later ones, going backwards so that an erase
        // does not disturb the entries still to be checked. Removed chapters no longer count as a
        // reference: with starts 0, 5, 8 and tolerance 5, the 5 goes because of 0, and 8 stays
        // since it is 8 away from 0.
        for (size_t i = 0; i < items.size(); ++i)
            for (size_t j = items.size() - 1; j > i; --j)
                if (within(items[j].start, items[i].start, toleranceNs))
                    take(j);
    } else {
        // The mirror case works from the end, so the later chapter survives: starts 0, 5, 8 with
        // tolerance -5 keep 8, drop 5 because it lies in 3 to 8, and keep 0.
        for (qsizetype n = qsizetype(items.size()) - 1; n >= 1; --n) {
            if (n >= qsizetype(items.size()))
                continue;
            const qint64 s = items[size_t(n)].start;
            for (qsizetype k = n - 1; k >= 0; --k)
                if (within(items[size_t(k)].start, s, toleranceNs)) {
                    take(size_t(k));
                    --n; // the chapter at n moved one place down
                }
        }
    }
    // Callers rely on ascending order for deleting from the back; the loops above collect
    // positions in a different order.
    std::sort(removed.begin(), removed.end());
    return removed;
}

bool DelChapsByTimes(TEditionEntry *edition, qint64 toleranceNs)
{
    if (!edition || edition->FlagOrdered || edition->Atoms.Count() < 2)
        return false;
    QList<qint64> starts;
    for (const TChapterAtom *a : edition->Atoms)
        starts << a->Start;
    const QList<int> gone = DuplicateTimePositions(starts, toleranceNs);
    // Deleting the highest position first keeps the lower ones valid.
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        edition->Atoms.Delete(gone.at(i));
    return !gone.isEmpty();
}

TDelChapsByDuplicateTimes::TDelChapsByDuplicateTimes()
{
    // Milliseconds beyond what nanoseconds can hold are cut to the largest tolerance.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 1000000;
    // Clamped before multiplying, so the conversion to nanoseconds cannot overflow in either
    // direction.
    Tolerance = std::clamp(DelChapsByTimes_Tolerance, -limit, limit) * 1000000;
}

bool TDelChapsByDuplicateTimes::DelChapsInEditions(TMkChapters &chapters, int editionIndex)
{
    bool removed = false;
    if (editionIndex < 0) {
        for (TEditionEntry *e : chapters.Editions)
            removed = DelChapsByTimes(e, Tolerance) || removed;
    } else {
        removed = DelChapsByTimes(chapters.GetEdition(editionIndex), Tolerance);
    }
    // The caller empties its copy buffer (ClearNodeBuffer).
    if (removed)
        chapters.Renumber();
    return removed;
}

bool TDelChapsByDuplicateTimes::DelChapsInList(TSimpleChaps &list)
{
    if (list.Count() < 2)
        return false;
    QList<qint64> starts;
    for (int i = 0; i < list.Count(); ++i)
        starts << list.GetChapter(i)->StartNs;
    const QList<int> gone = DuplicateTimePositions(starts, Tolerance);
    for (qsizetype i = gone.size() - 1; i >= 0; --i)
        list.DeleteChapter(gone.at(i));
    return !gone.isEmpty();
}

bool DeleteMatroskaChapsByDuplicateTimes(IDupTimesMatroskaTabs &editor, bool focusedEditionOnly,
                                         bool allTabs, qint64 toleranceNs)
{
    const int current = editor.CurrentTab();
    if (current < 0 || current >= editor.TabCount())
        return false;
    TDelChapsByDuplicateTimes removal(toleranceNs);
    bool any = false;
    const int first = allTabs ? 0 : current;
    const int last = allTabs ? editor.TabCount() - 1 : current;
    for (int t = first; t <= last; ++t) {
        TMkChapters *tree = editor.TabChapters(t);
        if (!tree || tree->Count() == 0)
            continue;
        TXMLIndex path;
        const bool focused = editor.FocusedPath(t, path) && !path.isEmpty();
        if (focusedEditionOnly && !focused)
            continue;
        // The first path entry is the edition, even when a chapter is focused. Without a focus,
        // edition 0 is used, but merely as the node to focus after the rebuild, since a run
        // limited to the focused edition has already skipped this tab.
        const int edition = focused ? path.first() : 0;
        editor.BeginUpdate(t);
        const bool removed = removal.DelChapsInEditions(*tree, focusedEditionOnly ? edition : -1);
        editor.EndUpdate(t);
        if (removed) {
            // Runs after EndUpdate and only for a changed tree, so tabs that lost nothing are not
            // rebuilt.
            editor.RebuildTab(t, edition);
            any = true;
        }
    }
    if (any)
        editor.ClearNodeBuffer();
    return any;
}

bool DeleteFlatChapsByDuplicateTimes(IDupTimesFlatTabs &editor, bool allTabs, qint64 toleranceNs)
{
    const int current = editor.CurrentTab();
    if (current < 0 || current >= editor.TabCount())
        return false;
    bool any = false;
    const int first = allTabs ? 0 : current;
    const int last = allTabs ? editor.TabCount() - 1 : current;
    for (int t = first; t <= last; ++t) {
        if (editor.ChapterCount(t) < 2)
            continue;
        QList<qint64> starts;
        for (int i = 0; i < editor.ChapterCount(t); ++i)
            starts << editor.StartNs(t, i);
        // The positions are complete before the first deletion, so a tab without duplicates is
        // left without an update cycle.
        const QList<int> gone = DuplicateTimePositions(starts, toleranceNs);
        if (gone.isEmpty())
            continue;
        editor.BeginUpdate(t);
        for (qsizetype i = gone.size() - 1; i >= 0; --i)
            editor.DeleteChapter(t, gone.at(i));
        editor.EndUpdate(t);
        any = true;
    }
    if (any)
        editor.ClearNodeBuffer();
    return any;
}
