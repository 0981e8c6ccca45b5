#pragma once
// The flat chapter lists of the OGG/OGM and multiAVCHD editors: one record per chapter, held by
// value in a list that a tab owns, the automatic names of new chapters and the two chapter texts
// the editors write. The chapter tools work on these lists; views only show them.
#include "base/TextFiles.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

class TSimpleChaps;
struct TChapterData;

// One chapter of an OGG/OGM tab.
struct TOGGChapData {
    QString Number;   // position counted from 1 as decimal text; rewritten by Renumber
    QString TimeText; // HH:MM:SS.mmm of Time, written to the file as it stands
    QString Name;
    qint64 Time = 0;           // start in nanoseconds
    long double Factor = 1.0L; // frame-rate factor the time tool applied last

    bool operator==(const TOGGChapData &) const = default;
};

// One chapter of a multiAVCHD tab.
struct TAVCHDChapData {
    QString Number;
    QString TimeText; // while the time edit is typed in: the typed text
    QString Name1;
    QString Name2;
    QString Name3;
    QString Name4;
    QString ThumbnailText;
    qint64 Time = 0;
    qint64 ThumbnailTime = 0; // the picture a multiAVCHD menu shows for the chapter
    long double Factor = 1.0L;

    bool operator==(const TAVCHDChapData &) const = default;
};

// The values of section "ChapEdit_OGG" that names and the written file depend on.
struct TOGGChapterSettings {
    bool autoChapNamed = true;
    QString autoChapName = QStringLiteral("Chapter");
    bool autoChapNameFirst = true;
    bool autoChapNumbered = true;
    qint64 autoChapNumLenght = 2;
    bool ChapNumStartAt1 = false; // numbers in the file only, never in names
};

// The values of section "ChapEdit_AVCHD" that names depend on.
struct TAVCHDChapterSettings {
    bool autoChapNamed = true;
    QString autoChapName1 = QStringLiteral("Chapter");
    QString autoChapName2;
    QString autoChapName3;
    QString autoChapName4;
    bool autoChapNameFirst = true;
    bool autoChapNumbered = true;
    qint64 autoChapNumLenght = 2;
};

// Name of a new OGG chapter at 0-based position.
QString OGGAutoChapterName(const TOGGChapterSettings &settings, int position);
// Fills Name1..Name4 of a new multiAVCHD record whose Number is already set.
void AVCHDAutoChapterName(const TAVCHDChapterSettings &settings, TAVCHDChapData &record);

// A list of records owned by value. Every record also carries a key that stays with it while it
// lives in the list and is never given again, so a copy buffer can hold a key and learn that
// its record was removed (cleared, reloaded, deleted by a tool) instead of reaching freed data
// or a different record now at the same place.
template <class TRecord>
class TFlatChapList
{
public:
    using Record = TRecord;

    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // index must lie in 0..Count()-1.
    TRecord &At(int index) { return m_items[size_t(index)].second; }
    const TRecord &At(int index) const { return m_items[size_t(index)].second; }
    // nullptr outside the list.
    TRecord *Get(int index) { return InRange(index) ? &At(index) : nullptr; }
    const TRecord *Get(int index) const { return InRange(index) ? &At(index) : nullptr; }

    quint64 KeyAt(int index) const { return InRange(index) ? m_items[size_t(index)].first : 0; }
    // -1 when no record of that key is in the list (any more).
    int IndexOfKey(quint64 key) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[size_t(i)].first == key)
                return i;
        return -1;
    }

    // Inserts at index, clamped to 0..Count(); answers the index used.
    int Insert(int index, TRecord record)
    {
        index = qBound(0, index, Count());
        m_items.insert(m_items.begin() + index, {++m_lastKey, std::move(record)});
        return index;
    }
    int Append(TRecord record) { return Insert(Count(), std::move(record)); }
    void Reserve(int count) { m_items.reserve(size_t(qMax(0, count))); }
    // false outside the list.
    bool Remove(int index)
    {
        if (!InRange(index))
            return false;
        m_items.erase(m_items.begin() + index);
        return true;
    }
    // Moves the record at from so that it ends up at index to; false when either is outside.
    bool Move(int from, int to)
    {
        if (!InRange(from) || !InRange(to))
            return false;
        if (from == to)
            return true;
        auto item = std::move(m_items[size_t(from)]);
        m_items.erase(m_items.begin() + from);
        m_items.insert(m_items.begin() + to, std::move(item));
        return true;
    }
    void Clear() { m_items.clear(); }

    // Number := position + 1 for the record at from and every one after it.
    void Renumber(int from = 0)
    {
        for (int i = qMax(0, from); i < Count(); ++i)
            At(i).Number = QString::number(i + 1);
    }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }

    std::vector<std::pair<quint64, TRecord>> m_items;
    quint64 m_lastKey = 0; // keys start at 1; 0 means none
};

using TOGGChapList = TFlatChapList<TOGGChapData>;
using TAVCHDChapList = TFlatChapList<TAVCHDChapData>;

// A record for a chapter read by a loader: time and millisecond text of its start, Factor 1.0,
// Number from position. The name is the first name, with joinNames also the second to fourth,
// then the multiAVCHD thumbnail time, non-empty parts joined by one blank.
TOGGChapData OGGRecordFromChapter(const TChapterData &chapter, int position, bool joinNames);
// Whether the second to fourth names of the list's chapters belong to their OGG name: not for
// OGG text, DGIndexNV files and Blu-ray playlists, whose further names mean something else.
bool OGGJoinsNames(const TSimpleChaps &list);
// Appends the chapters of list as new records, numbered from their new positions; answers the
// index of the first added record (Count() before the call).
int AppendSimpleChaps(TOGGChapList &target, const TSimpleChaps &list);

// The texts as written: every line ends with LF, nothing is escaped or trimmed, except that a
// line break inside a field becomes a blank (and, in the tab-separated multiAVCHD list, a tab
// inside a field becomes a blank) so the file keeps its line structure.
QString OGGChapterText(const TOGGChapList &list, bool chapNumStartAt1);
QString AVCHDChapterText(const TAVCHDChapList &list);

// Write the text atomically, replacing the file of that name only as over says (by default as
// the writer found it); an empty list gives a file of zero bytes. Answer an empty text on
// success, else the failure's message.
QString WriteOGGChapters(const QString &fileName, const TOGGChapList &list, bool chapNumStartAt1,
                         const TSaveOver &over = {});
QString WriteAVCHDChapters(const QString &fileName, const TAVCHDChapList &list, const TSaveOver &over = {});
