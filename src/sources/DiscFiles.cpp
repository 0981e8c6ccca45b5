/*
 * Keeps the parsed playlists and DVD title chains of a disc, shows a filtered selection of them
 * and loads the chosen ones as chapter lists. A scan fills Playlists or IFOs; the matching Build
 * method then applies the filters, makes the rows or tree nodes and sets the counts. Rows and
 * nodes refer back to the parsers by index or raw pointer, so they have to be rebuilt whenever the
 * parsers change. The load methods take such references, hand each finished list to the target,
 * drop loaded entries if DelFiles is set, and rebuild the view themselves.
 */
#include "DiscFiles.h"

#include "base/Texts.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "sources/FlatListImport.h"

#include <algorithm>

TDisc_Files *DiscFiles = nullptr;

namespace {
constexpr qint64 NsPerSecond = 1000000000LL;
constexpr qint64 NsPerMinute = 60 * NsPerSecond;
// Playlist times are counted in 45 kHz ticks, while the filters below work in nanoseconds.
constexpr qint32 kMplsTicksPerSecond = 45000;

int chapterCount(const TmplsParser &p)
{
    return int(p.Chapters.size());
}

// 0 for a playlist without chapters, which LastChapterTooNear rules out by its own count.
qint64 lastPlaylistChapterStart(const TmplsParser &p)
{
    return p.Chapters.isEmpty() ? 0 : Ticks45kToNs(p.Chapters.last().Time);
}

// Chains are counted from 0 in the code and from 1 on screen.
QString titleCaption(int chain)
{
    return LangComponentText(240) + QLatin1Char(' ') + QString::number(chain + 1);
}
} // namespace

QString AutoLoadOptionName(TAutoLoadOption option)
{
    switch (option) {
    case aloNo: return QStringLiteral("aloNo");
    case aloAll: return QStringLiteral("aloAll");
    default: return QStringLiteral("aloFiltered");
    }
}

// An unknown or empty name means aloFiltered, matching the default branch of AutoLoadOptionName.
TAutoLoadOption AutoLoadOptionFromName(const QString &name)
{
    if (name == QLatin1String("aloNo"))
        return aloNo;
    if (name == QLatin1String("aloAll"))
        return aloAll;
    return aloFiltered;
}

// The cycle runs from none to filtered to all and back to none.
TAutoLoadOption NextAutoLoadOption(TAutoLoadOption option)
{
    switch (option) {
    case aloNo: return aloFiltered;
    case aloFiltered: return aloAll;
    default: return aloNo;
    }
}

int AutoLoadGlyph(TAutoLoadOption option)
{
    switch (option) {
    case aloNo: return 7;
    case aloFiltered: return 6;
    default: return 5;
    }
}

// The numeric value of the option is the offset into a run of texts, so the enum's values and the
// order of those texts are tied together.
int AutoLoadCaptionId(TDiscType page, TAutoLoadOption option)
{
    const int base = page == dtDVD ? 235 : 228;
    return base + int(option);
}

// ---- scans -------------------------------------------------------------------------------

void TDisc_Files::ScanBluray(const QStringList &files)
{
    // Rows made earlier still hold indexes into the old list, so BuildBlurayList has to follow a
    // scan. Files that do not parse are left out without a message.
    Playlists.clear();
    for (const QString &file : files) {
        auto parser = std::make_unique<TmplsParser>(file);
        if (parser->ParseChapters())
            Playlists.push_back(std::move(parser));
    }
    if (!Playlists.empty() && (IgnoreFirstM2ts || IgnoreLastM2ts))
        ApplyM2tsIgnore();
}

void TDisc_Files::ScanDVD(const QStringList &files)
{
    // The tree goes first because its nodes point into the parsers that the next line frees.
    DVDTree.Clear();
    IFOs.clear();
    for (const QString &file : files) {
        auto parser = std::make_unique<TIFOvtsParser>(file);
        if (parser->Parse(ptChaptersOnly))
            IFOs.push_back(std::move(parser));
    }
}

void TDisc_Files::ApplyM2tsIgnore()
{
    for (const auto &p : Playlists) {
        // A playlist with a single item is left alone, since ignoring that item would leave
        // nothing.
        if (p->Items.size() <= 1)
            continue;
        QStringList ignored;
        // The limit is turned into ticks: 10 seconds are 450000, and an item of exactly that
        // length is kept. Items are named by their index as text, so for three items the first is
        // "0" and the last "2".
        if (IgnoreFirstM2ts && p->Items.first().Duration < qint64(IgnoreFirstSeconds) * kMplsTicksPerSecond)
            ignored << QStringLiteral("0");
        if (IgnoreLastM2ts && p->Items.last().Duration < qint64(IgnoreLastSeconds) * kMplsTicksPerSecond)
            ignored << QString::number(p->Items.size() - 1);
        if (ignored.isEmpty())
            p->BuildChapters();
        else
            p->ChaptersToStrings(ignored);
    }
}

// ---- filters and lists --------------------------------------------------------------------

bool TDisc_Files::IsShown(qint64 durationNs, int chapters) const
{
    // The limits themselves still pass: with LessMin 5, a title of exactly 5 minutes is shown, and
    // so is one with exactly MoreChaps chapters.
    if (HideLessMin && durationNs < qint64(LessMin) * NsPerMinute)
        return false;
    if (HideLessChaps && chapters < LessChaps)
        return false;
    if (HideMoreChaps && chapters > MoreChaps)
        return false;
    return true;
}

// True when the last chapter starts less than LastChapSeconds before the end. With 3600 s in
// total, a last start at 3595 s and a limit of 10 s, 3600 < 3605 holds. Two chapters are required,
// so that removing one leaves at least one.
bool TDisc_Files::LastChapterTooNear(qint64 durationNs, int chapters, qint64 lastStartNs) const
{
    return RemoveLastChap && chapters >= 2 && durationNs < lastStartNs + qint64(LastChapSeconds) * NsPerSecond;
}

void TDisc_Files::BuildBlurayList()
{
    BlurayRows.clear();
    for (int i = 0; i < int(Playlists.size()); ++i) {
        TmplsParser &p = *Playlists[size_t(i)];
        const qint64 d = Ticks45kToNs(p.Duration);
        const int c = chapterCount(p);
        // The flag belongs to the list as shown; hidden playlists load with every chapter.
        p.LastChapterNearEnd = false;
        if (!IsShown(d, c))
            continue;
        TDisk_FileData row;
        row.Name = p.Name;
        row.DurationText = NsToTimeText(d, tfHHMMSSNS);
        // The position in Playlists, not in the rows, so it stays right when hidden playlists lie
        // in between.
        row.Index = i;
        int shownChapters = c;
        if (LastChapterTooNear(d, c, lastPlaylistChapterStart(p))) {
            p.LastChapterNearEnd = true;
            // Lowers just the number on display. The parser keeps the chapter and carries the
            // flag; the filter above has already judged the full count.
            --shownChapters;
        }
        row.ChaptersText = QString::number(shownChapters);
        BlurayRows.append(row);
    }
    BlurayCounts.Total = int(Playlists.size());
    BlurayCounts.Shown = int(BlurayRows.size());
    BlurayCounts.Hidden = BlurayCounts.Total - BlurayCounts.Shown;
}

void TDisc_Files::BuildDVDTreeData()
{
    DVDTree.Clear();
    DVDCounts = {};
    for (const auto &parser : IFOs) {
        auto ifo = std::make_unique<TIFOData>();
        ifo->Caption = parser->Name;
        ifo->Parser = parser.get();
        for (int j = 0; j < int(parser->Pgcs.size()); ++j) {
            TPGCTable *pgc = parser->GetPGCTable(j);
            // A chain without a table is skipped before counting, so it appears in neither the
            // total nor the hidden count.
            if (!pgc)
                continue;
            ++DVDCounts.Total;
            const qint64 d = pgc->PlaybackTime;
            const int c = pgc->Programs;
            pgc->LastChapterNearEnd = false;
            if (!IsShown(d, c))
                continue;
            TTitleData *title = ifo->AddTitle();
            // Numbered by place in the file: if the first chain is hidden, the second is still
            // shown as 2.
            title->Caption = titleCaption(j);
            title->DurationText = NsToTimeText(d, tfHHMMSSNS);
            title->PgcIndex = j;
            int shownChapters = c;
            const qint64 lastStart = pgc->ChapterStarts.isEmpty() ? 0 : pgc->ChapterStarts.last();
            if (LastChapterTooNear(d, c, lastStart)) {
                pgc->LastChapterNearEnd = true;
                --shownChapters;
            }
            title->ChaptersText = QString::number(shownChapters);
            ++DVDCounts.Shown;
        }
        // A file whose titles are all filtered out stays as an empty node unless HideIFO is set.
        if (!ifo->Titles.IsEmpty() || !HideIFO)
            DVDTree.Append(std::move(ifo));
    }
    DVDCounts.Hidden = DVDCounts.Total - DVDCounts.Shown;
}

// ---- entries ----------------------------------------------------------------------------------

QList<int> TDisc_Files::VisiblePlaylists() const
{
    QList<int> out;
    for (const TDisk_FileData &row : BlurayRows)
        out << row.Index;
    return out;
}

QList<int> TDisc_Files::AllPlaylists() const
{
    QList<int> out;
    for (int i = 0; i < int(Playlists.size()); ++i)
        out << i;
    return out;
}

QList<TDvdEntry> TDisc_Files::VisibleTitles() const
{
    QList<TDvdEntry> out;
    // -1 asks TitlesOfNode for each shown title of the node.
    for (int i = 0; i < DVDTree.Count(); ++i)
        out += TitlesOfNode(i, -1);
    return out;
}

QList<TDvdEntry> TDisc_Files::AllTitles() const
{
    QList<TDvdEntry> out;
    // Goes to the parsers directly, past the tree and its filters. An entry may hold a null table,
    // which LoadTitles skips.
    for (const auto &parser : IFOs)
        for (int j = 0; j < int(parser->Pgcs.size()); ++j)
            out.append({parser.get(), parser->GetPGCTable(j), titleCaption(j)});
    return out;
}

QList<TDvdEntry> TDisc_Files::TitlesOfNode(int ifo, int title) const
{
    QList<TDvdEntry> out;
    const TIFOData *data = DVDTree.GetIFO(ifo);
    if (!data || !data->Parser)
        return out;
    for (int t = 0; t < data->Titles.Count(); ++t) {
        // title counts the shown titles of the node; PgcIndex leads from there back to the chain
        // in the parser.
        if (title >= 0 && t != title)
            continue;
        const TTitleData *td = data->GetTitle(t);
        out.append({data->Parser, data->Parser->GetPGCTable(td->PgcIndex), td->Caption});
    }
    return out;
}

// ---- loads -------------------------------------------------------------------------------------

TDiscLoadResult TDisc_Files::LoadPlaylists(const QList<int> &indexes, const TDiscLoadTarget &target)
{
    TDiscLoadResult result;
    QList<const TmplsParser *> loaded;
    const TMplsNameStyle style = MplsNameStyleFor(target.Editor);
    for (int index : indexes) {
        // An index outside the list is passed over and does not count as attempted.
        if (index < 0 || index >= int(Playlists.size()))
            continue;
        TmplsParser &p = *Playlists[size_t(index)];
        auto list = std::make_unique<TSimpleChaps>();
        ++result.Attempted;
        if (!LoadMplsChapters(p, *list, style)) {
            result.AnyFailed = true;
            if (result.FirstError.isEmpty())
                result.FirstError = list->ErrorText;
            result.Collected += p.Name + QLatin1Char('\n') + list->ErrorText + QStringLiteral("\n\n");
        } else {
            // A list can load and still carry messages; these are collected without marking a
            // failure.
            if (!list->ErrorText.isEmpty())
                result.Collected += p.Name + QLatin1Char('\n') + list->ErrorText + QStringLiteral("\n\n");
            // The list may refer to the playlist's name files: hand it over while p lives.
            if (target.HandOver)
                target.HandOver(list, Append);
            ++result.Loaded;
            loaded << &p;
        }
        // Stops after the first real attempt, even a failed one.
        if (target.OneAtATime())
            break;
    }
    if (DelFiles) {
        // When as many were asked for as exist, the whole list is emptied, failed ones included.
        // Otherwise just the loaded ones go, and the rest stay for another try.
        const bool all = indexes.size() == int(Playlists.size()) && !target.OneAtATime();
        if (all)
            Playlists.clear();
        else
            std::erase_if(Playlists, [&](const std::unique_ptr<TmplsParser> &p) { return loaded.contains(p.get()); });
    }
    // Removal shifts the indexes stored in the rows, so they are made anew.
    BuildBlurayList();
    return result;
}

TDiscLoadResult TDisc_Files::LoadTitles(const QList<TDvdEntry> &entries, const TDiscLoadTarget &target)
{
    TDiscLoadResult result;
    QList<TDvdEntry> loaded;
    // Counted over the parsers and not the tree, so hidden titles are part of the total.
    int totalChains = 0;
    for (const auto &parser : IFOs)
        totalChains += int(parser->Pgcs.size());
    for (const TDvdEntry &e : entries) {
        if (!e.Parser || !e.Pgc)
            continue;
        auto list = std::make_unique<TSimpleChaps>();
        ++result.Attempted;
        const QString head = e.Parser->Name + QStringLiteral(" - ") + e.Caption + QLatin1Char('\n');
        if (!LoadIfoChapters(e.Parser->FileName, e.Caption, e.Pgc, *list)) {
            result.AnyFailed = true;
            if (result.FirstError.isEmpty())
                result.FirstError = list->ErrorText;
            result.Collected += head + list->ErrorText;
        } else {
            // Read before the hand-over, after which the list may belong to the target.
            if (!list->ErrorText.isEmpty())
                result.Collected += head + list->ErrorText;
            if (target.HandOver)
                target.HandOver(list, Append);
            ++result.Loaded;
            loaded << e;
        }
        if (target.OneAtATime())
            break;
    }
    if (DelFiles) {
        const bool all = entries.size() == totalChains && !target.OneAtATime();
        // The nodes point to parsers that may be freed below, so they are dropped beforehand.
        DVDTree.Clear();
        if (all) {
            IFOs.clear();
        } else {
            for (const TDvdEntry &e : loaded) {
                auto &chains = e.Parser->Pgcs;
                // Looks for the chain by address, because positions shift as earlier ones are
                // erased.
                const auto it = std::find_if(chains.begin(), chains.end(),
                                             [&](const std::unique_ptr<TPGCTable> &c) { return c.get() == e.Pgc; });
                if (it != chains.end()) {
                    chains.erase(it);
                    e.Parser->PgcCount = int(chains.size());
                }
            }
            // Waits until the loop is done: several entries can share one parser, and freeing it
            // earlier would leave the later ones with a dangling pointer.
            std::erase_if(IFOs, [](const std::unique_ptr<TIFOvtsParser> &p) { return p->Pgcs.empty(); });
        }
    }
    BuildDVDTreeData();
    return result;
}
