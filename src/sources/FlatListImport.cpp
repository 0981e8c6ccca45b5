/*
 * Picks the playlist name style for each editor and passes a flat list on to the chapter tree,
 * adding the names by language when the list is a Blu-ray playlist that has them.
 */
#include "sources/FlatListImport.h"

#include "model/MatroskaChaptersXml.h"
#include "model/SimpleChapters.h"

TMplsNameStyle MplsNameStyleFor(TMorvanes editor)
{
    switch (editor) {
    case mvMatroska: return mnsMatroska;
    case mvOGG: return mnsOneText;
    case mvAVCHD:
    case mvConverter: return mnsFourSlots;
    default: return mnsClipOnly;
    }
}

TChapterNamesTable ChapterNamesTableOf(const TSimpleChaps &list)
{
    TChapterNamesTable table;
    if (!list.ChapterNames)
        return table;
    for (const TtnmtLanguage &language : list.ChapterNames->Languages)
        table.append({language.Tag, language.Names});
    return table;
}

void ImportFlatList(TMkChapters &chapters, const TSimpleChaps &list, bool append)
{
    // Both conditions are needed: other formats, and playlists without names, take the plain
    // import below.
    if (list.Format == cfBluray_mpls && list.ChapterNames) {
        const TChapterNamesTable table = ChapterNamesTableOf(list);
        ImportSimpleChapters(chapters, list, append, &table);
        return;
    }
    ImportSimpleChapters(chapters, list, append);
}
