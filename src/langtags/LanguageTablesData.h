#pragma once
// The language data files (data/langtags/*.json) compiled in, in their final form: written at
// build time by tools/make_language_tables.cpp, so that no JSON is read for them at run time.
#include <QtGlobal>

namespace langtag_data {

// Every text of the tables, UTF-16, each distinct text once.
extern const char16_t Pool[];

// A text (its place in Pool) or a flag.
struct TCell
{
    quint32 Offset;
    quint16 Size;
    bool Flag;
};

// A key of an index (its place in Pool) and the first row, in table order, that holds it in
// one of the indexed columns. Keys are sorted by UTF-16 code unit.
struct TIndexEntry
{
    quint32 Offset;
    quint16 Size;
    qint32 Row;
};

struct TTable
{
    const char *Name; // the data file's name, "languages.json"
    int ColumnCount;
    const char *const *Columns;
    int RowCount;
    const TCell *Cells; // row after row
    int IndexSize;
    const TIndexEntry *Index; // nullptr for tables without look-up
};

// Sorted by name.
extern const TTable Tables[];
extern const int TableCount;

} // namespace langtag_data
