#pragma once
// What the editors need to take a flat list from the load system: the name style of Blu-ray
// playlists by editor, and the import of a flat list into a chapter tree with the names of the
// playlist's chapter-name files (the model knows no name files, so they are handed over here).
#include "base/SharedEnums.h"
#include "model/MatroskaChaptersXml.h" // TChapterNamesTable
#include "sources/MplsParser.h"

class TMkChapters;
class TSimpleChaps;

// The name style of LoadMplsChapters for an editor.
TMplsNameStyle MplsNameStyleFor(TMorvanes editor);

// The names by language of a playlist list (its ChapterNames), empty when it has none.
TChapterNamesTable ChapterNamesTableOf(const TSimpleChaps &list);

// ImportSimpleChapters with the list's playlist names: each chapter of a Blu-ray playlist gets
// one display per name language in front of its clip-file display.
void ImportFlatList(TMkChapters &chapters, const TSimpleChaps &list, bool append);
