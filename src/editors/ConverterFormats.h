#pragma once
// The converter page's output formats (data/editors/converter_formats.json): the combo item,
// its text, the chapter format, the grid's headers and column widths, the save-dialog kind; and
// the page's small rules that need no window (widths, the output-folder edit).
#include "model/SimpleChapters.h"

#include <QList>
#include <QString>

// How wide a grid column is, from the grid's width.
enum TConverterColumnWidth { cwNone, cwRest, cwHalfRest };

struct TConverterFormat
{
    int Item = -1;
    QString ItemText;
    TChapterFormat Format = cfUnknown;
    int Header0 = 0; // component text numbers; 0: none
    int Header1 = 0;
    TConverterColumnWidth Width1 = cwNone;
    TConverterColumnWidth Width2 = cwNone;
    QString SaveDialogKind; // "sdOGG", ...
};

// The eleven formats in item order.
const QList<TConverterFormat> &ConverterFormats();
// nullptr for an item or format outside the table.
const TConverterFormat *ConverterFormatOfItem(int item);
const TConverterFormat *ConverterFormatOf(TChapterFormat format);

// Widths of grid columns 1 and 2 for a format (both 0 outside the table). The space left of
// column 0's 120 pixels goes to the name column, halved (remainder dropped) when the performer
// column shows too.
struct TColumnWidths
{
    int Column1 = 0;
    int Column2 = 0;
};
TColumnWidths ConverterColumnWidths(TChapterFormat format, int gridWidth);
// The same on a resize, from the widths the columns have now.
TColumnWidths ConverterResizeWidths(int column1, int column2, int gridWidth);

// What the output-folder edit makes of a typed text: refused ("file:///"), or the folder with a
// trailing "/" (none for an empty text) and where the caret goes (before the added "/").
struct TOutFolderEdit
{
    bool Refused = false;
    QString Folder;
    int Caret = -1; // -1: leave the caret
};
TOutFolderEdit ConverterOutFolderEdit(const QString &text);
