/*
 * Reads the converter's format table from a JSON resource on the first request and keeps it for
 * the rest of the run. The lookups return pointers into that one constant list, so callers may
 * hold on to them. If the resource cannot be opened, the list stays empty, lookups give nullptr
 * and format widths come out as 0. The resize and folder rules at the end work without the table.
 */
#include "ConverterFormats.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Cuts from the first quote to the last, so quotes inside the text survive; without two quotes the
// trimmed text comes back whole.
QString unquoted(QString s)
{
    s = s.trimmed();
    const int open = s.indexOf(QLatin1Char('"'));
    const int close = s.lastIndexOf(QLatin1Char('"'));
    return open >= 0 && close > open ? s.mid(open + 1, close - open - 1) : s;
}

// "component text 184 "Time code"" gives 184; a bare quoted text takes the number that the
// same text had before in the table.
int textNumber(const QString &cell, QHash<QString, int> &known)
{
    static const QString marker = QStringLiteral("component text ");
    const int at = cell.indexOf(marker);
    if (at >= 0) {
        // With the marker at 0, the digits of "component text 184" run from 15 up to 18; a marker
        // without digits gives 0, meaning no header.
        int end = at + marker.size();
        while (end < cell.size() && cell.at(end).isDigit())
            ++end;
        const int number = cell.mid(at + marker.size(), end - at - marker.size()).toInt();
        known.insert(unquoted(cell), number);
        return number;
    }
    return known.value(unquoted(cell), 0);
}

TConverterColumnWidth widthOf(const QString &cell, TConverterColumnWidth column1)
{
    if (cell.contains(QLatin1String("same as column 1")))
        return column1;
    // Tested before "grid width", because a cell containing both stands for half of the rest.
    if (cell.contains(QLatin1String("/ 2")))
        return cwHalfRest;
    if (cell.contains(QLatin1String("grid width")))
        return cwRest;
    return cwNone;
}

QList<TConverterFormat> load()
{
    QList<TConverterFormat> formats;
    QFile f(QStringLiteral(":/data/editors/converter_formats.json"));
    if (!f.open(QIODevice::ReadOnly))
        return formats;
    QHash<QString, int> known;
    const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
    for (const QJsonValue &value : rows) {
        const QJsonArray row = value.toArray();
        TConverterFormat c;
        // Cells are read as strings, so an item written as a bare JSON number would become 0.
        c.Item = row.at(0).toString().toInt();
        c.ItemText = unquoted(row.at(1).toString());
        bool ok = false;
        c.Format = ChapterFormatFromName(row.at(2).toString(), &ok);
        if (!ok)
            continue;
        // Row and column order matter: a bare header text finds its number only if an earlier cell
        // recorded it in known, and rows skipped above record nothing.
        c.Header0 = textNumber(row.at(3).toString(), known);
        c.Header1 = textNumber(row.at(4).toString(), known);
        c.Width1 = widthOf(row.at(5).toString(), cwNone);
        c.Width2 = widthOf(row.at(6).toString(), c.Width1);
        c.SaveDialogKind = row.at(7).toString().trimmed();
        formats << c;
    }
    return formats;
}

} // namespace

const QList<TConverterFormat> &ConverterFormats()
{
    static const QList<TConverterFormat> formats = load();
    return formats;
}

const TConverterFormat *ConverterFormatOfItem(int item)
{
    for (const TConverterFormat &f : ConverterFormats())
        if (f.Item == item)
            return &f;
    return nullptr;
}

const TConverterFormat *ConverterFormatOf(TChapterFormat format)
{
    for (const TConverterFormat &f : ConverterFormats())
        if (f.Format == format)
            return &f;
    return nullptr;
}

TColumnWidths ConverterColumnWidths(TChapterFormat format, int gridWidth)
{
    const TConverterFormat *f = ConverterFormatOf(format);
    if (!f)
        return {};
    auto width = [gridWidth](TConverterColumnWidth w) {
        switch (w) {
        case cwRest: return gridWidth - 120;
        case cwHalfRest: return (gridWidth - 120) / 2;
        case cwNone: break;
        }
        return 0;
    };
    return {width(f->Width1), width(f->Width2)};
}

// A width of 0 marks a column that is not shown. With both showing, a grid of 625 leaves 505 and
// gives each 252.
TColumnWidths ConverterResizeWidths(int column1, int column2, int gridWidth)
{
    if (column1 == 0)
        return {0, column2};
    if (column2 == 0)
        return {gridWidth - 120, 0};
    const int half = (gridWidth - 120) / 2;
    return {half, half};
}

TOutFolderEdit ConverterOutFolderEdit(const QString &text)
{
    TOutFolderEdit e;
    if (text.contains(QLatin1String("file:///"))) {
        e.Refused = true;
        return e;
    }
    e.Folder = text;
    // "/out" becomes "/out/" with the caret at 4, so typing continues before the added slash; a
    // text already ending in "/" leaves the caret alone.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/'))) {
        e.Folder += QLatin1Char('/');
        e.Caret = int(text.size());
    }
    return e;
}
