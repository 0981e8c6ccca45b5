/*
 * Supplies the column titles, cell texts and bulk append for the two flat chapter tables. The
 * template base checks row and role in data() and then asks CellText for the column, so the
 * switches here only map columns to record fields. Titles are looked up on each request, not
 * stored.
 */
#include "FlatChapterModels.h"

#include "base/Texts.h"
#include "model/SimpleChapters.h"

QVariant TOGGChapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case colNumber: return LangComponentText(23);
    case colTime: return LangComponentText(20);
    case colName: return LangComponentText(24);
    default: return QVariant();
    }
}

int TOGGChapModel::AppendSimpleChaps(const TSimpleChaps &list)
{
    const int first = List().Count();
    // An empty list must leave here, because the row range below would end before it starts.
    if (list.Count() == 0)
        return first;
    // Both ends are inclusive: 5 rows and 3 new chapters announce rows 5 to 7. The free function
    // fills the list behind the model's back, so it has to run between the begin and end calls.
    beginInsertRows(QModelIndex(), first, first + list.Count() - 1);
    ::AppendSimpleChaps(List(), list);
    endInsertRows();
    return first;
}

QVariant TOGGChapModel::CellText(const TOGGChapData &record, int column) const
{
    switch (column) {
    case colNumber: return record.Number;
    case colTime: return record.TimeText;
    case colName: return record.Name;
    default: return QVariant();
    }
}

QVariant TAVCHDChapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case colNumber: return LangComponentText(23);
    case colTime: return LangComponentText(20);
    case colName1: return LangComponentText(24) + QLatin1String(" 1");
    case colName2: return LangComponentText(24) + QLatin1String(" 2");
    case colName3: return LangComponentText(24) + QLatin1String(" 3");
    case colName4: return LangComponentText(24) + QLatin1String(" 4");
    case colThumbnail: return LangComponentText(61);
    default: return QVariant();
    }
}

QVariant TAVCHDChapModel::CellText(const TAVCHDChapData &record, int column) const
{
    switch (column) {
    case colNumber: return record.Number;
    case colTime: return record.TimeText;
    case colName1: return record.Name1;
    case colName2: return record.Name2;
    case colName3: return record.Name3;
    case colName4: return record.Name4;
    case colThumbnail: return record.ThumbnailText;
    default: return QVariant();
    }
}
