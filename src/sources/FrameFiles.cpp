/*
 * Shows the queue of frame-based sources as a table with check marks and loads chosen entries into
 * the active editor. Format names and time code styles come from a resource table read once. The
 * model holds only the marks, one per queue entry and in the same order, so queue and marks must
 * shrink together or be matched again by Rebuild. LoadFrameFiles picks rows by those marks, runs
 * each through the load system, hands over copies and at the end drops the loaded entries from
 * both sides if the queue asks for it.
 */
#include "FrameFiles.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
struct TFrameFormatRow
{
    QString Name;
    QString Style;
};

// A cell is a quoted literal or names a components text ('text 181 "Frames"').
QString cellText(const QString &cell)
{
    // For 'text 181 "Frames"' the number after "text " is cut out up to the next space, giving
    // 181. A cell that starts with a quote stays a literal even if it contains "text ".
    const int at = cell.indexOf(QLatin1String("text "));
    if (at >= 0 && !cell.startsWith(QLatin1Char('"'))) {
        bool ok = false;
        const int id = cell.mid(at + 5).section(QLatin1Char(' '), 0, 0).toInt(&ok);
        if (ok)
            return LangComponentText(id);
    }
    QString s = cell;
    // A single quote mark is both first and last character; the size test leaves such a cell as it
    // is.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

const QHash<int, QPair<QString, QString>> &formatCells()
{
    // The static is filled on first use and then kept. If the resource cannot be opened the table
    // stays empty, and the two lookups below return empty texts.
    static const QHash<int, QPair<QString, QString>> table = [] {
        QHash<int, QPair<QString, QString>> t;
        QFile f(QStringLiteral(":/data/sources/frame_formats.json"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QJsonArray rows = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
        for (const QJsonValue &r : rows) {
            const QJsonArray row = r.toArray();
            bool ok = false;
            // Rows whose format name is not recognised are skipped; if a format occurs twice, the
            // later row replaces the earlier one.
            const TChapterFormat format = ChapterFormatFromName(row.at(0).toString(), &ok);
            if (ok)
                t.insert(int(format), {row.at(1).toString(), row.at(2).toString()});
        }
        return t;
    }();
    return table;
}
} // namespace

QString FrameFormatName(TChapterFormat format)
{
    // The raw cell is stored and resolved here on each call, so a components text is looked up
    // anew each time.
    const auto it = formatCells().constFind(int(format));
    return it == formatCells().cend() ? QString() : cellText(it->first);
}

QString FrameTimeCodeStyle(TChapterFormat format)
{
    const auto it = formatCells().constFind(int(format));
    return it == formatCells().cend() ? QString() : cellText(it->second);
}

TSourceRate SourceRateOfText(const QString &text)
{
    // These texts must match exactly and give the quotient in long double, so "24000/1001" does
    // not pass through the text conversion below. Any other spelling goes on to the format
    // detection.
    static const QList<QPair<QString, long double>> standard = {
        {QStringLiteral("24000/1001"), 24000.0L / 1001.0L}, {QStringLiteral("24"), 24.0L},
        {QStringLiteral("25000/1001"), 25000.0L / 1001.0L}, {QStringLiteral("25"), 25.0L},
        {QStringLiteral("30000/1001"), 30000.0L / 1001.0L}, {QStringLiteral("30"), 30.0L},
        {QStringLiteral("48000/1001"), 48000.0L / 1001.0L}, {QStringLiteral("48"), 48.0L},
        {QStringLiteral("50000/1001"), 50000.0L / 1001.0L}, {QStringLiteral("50"), 50.0L},
        {QStringLiteral("60000/1001"), 60000.0L / 1001.0L}, {QStringLiteral("60"), 60.0L},
    };
    for (const auto &[entry, rate] : standard)
        if (entry == text)
            return {true, rate};
    const TFPSFormat format = DetectFPSFormat(text);
    if (format == fpsUnknown)
        return {};
    return {true, (long double)FPSTextToFloat(text, format)};
}

// ---- model -----------------------------------------------------------------------------------

TFrameFilesModel::TFrameFilesModel(TSourceFPS *queue, QObject *parent) : QAbstractTableModel(parent), m_queue(queue)
{
}

void TFrameFilesModel::Rebuild(TSourceFPS *queue)
{
    beginResetModel();
    // A null queue keeps the present one and only renews the marks.
    if (queue)
        m_queue = queue;
    // All marks are lost here: the list is made anew with one unchecked entry per queue item.
    m_checked = QList<bool>(m_queue ? m_queue->Count() : 0, false);
    endResetModel();
}

void TFrameFilesModel::SetChecked(int row, bool checked)
{
    // An unchanged value returns early, so views get no needless dataChanged.
    if (row < 0 || row >= m_checked.size() || m_checked[row] == checked)
        return;
    m_checked[row] = checked;
    emit dataChanged(index(row, 0), index(row, 0));
}

void TFrameFilesModel::RemoveRow(int row)
{
    if (row < 0 || row >= m_checked.size())
        return;
    // Only the mark goes; deleting the queue entry is the caller's part, as LoadFrameFiles does.
    beginRemoveRows({}, row, row);
    m_checked.removeAt(row);
    endRemoveRows();
}

int TFrameFilesModel::rowCount(const QModelIndex &parent) const
{
    // The marks, not the queue, give the row count, so it changes only between the begin and end
    // calls that tell the views about it.
    return parent.isValid() ? 0 : int(m_checked.size());
}

int TFrameFilesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant TFrameFilesModel::data(const QModelIndex &index, int role) const
{
    const TSimpleChaps *list = m_queue && index.isValid() ? m_queue->GetItem(index.row()) : nullptr;
    if (!list)
        return {};
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == 0)
        return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (column) {
        // The cell shows the bare file name, the tool tip the whole stored name.
        case 1: return role == Qt::ToolTipRole ? list->FileName : QFileInfo(list->FileName).fileName();
        case 2: return FrameFormatName(list->Format);
        case 3: return FrameTimeCodeStyle(list->Format);
        default: return {};
        }
    }
    return {};
}

bool TFrameFilesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid())
        return false;
    // Only the full Qt::Checked state sets the mark; a partial state clears it.
    SetChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags TFrameFilesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The check is toggled by the panel's mouse rules and key, not by the view itself.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant TFrameFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1: return LangComponentText(182);
    case 2: return LangComponentText(183);
    case 3: return LangComponentText(184);
    default: return QString();
    }
}

// ---- loading -----------------------------------------------------------------------------------

TFrameLoadResult LoadFrameFiles(TFrameLoadKind kind, int selectedRow, TSourceFPS &queue, TFrameFilesModel &model,
                                TLoadSystem &loader, const TFrameLoadTarget &target)
{
    TFrameLoadResult result;
    QList<int> rows;
    if (kind == flkSelected) {
        if (queue.GetItem(selectedRow))
            rows << selectedRow;
    } else {
        // Going from the last row to the first gives 4, 2, 0 for marks on rows 0, 2 and 4, which
        // is also the order of handing over.
        for (int r = queue.Count() - 1; r >= 0; --r)
            if (kind == flkAll || model.IsChecked(r))
                rows << r;
    }
    result.Chosen = int(rows.size());
    // A selected load has one row at most, so the limit matters only for the other kinds.
    const bool oneAtATime = target.Editor == mvConverter && !target.ConverterDirectSave && kind != flkSelected;
    QList<int> loaded;
    for (int r : rows) {
        TSimpleChaps *list = queue.GetItem(r);
        // The rate belongs to the queue as a whole and is put on each entry just before its load,
        // replacing what the entry held.
        list->Fps = double(queue.FPSValue);
        list->FpsText = queue.FPSText;
        // Texts of an earlier attempt would otherwise be collected again as if they came from this
        // one.
        list->ErrorText.clear();
        const QString name = QFileInfo(list->FileName).fileName();
        // A failed entry is not added to loaded, so it stays in the queue. It does not use up the
        // single place of a one-at-a-time target either: the loop goes on to the next row.
        if (loader.LoadFrameFormat(*list) != leOK) {
            ++result.Failed;
            result.Collected += kind == flkSelected ? list->ErrorText
                                                    : name + QLatin1Char('\n') + list->ErrorText + QStringLiteral("\n\n");
            continue;
        }
        // A load can succeed and still leave a warning text, which is collected under the file
        // name.
        if (!list->ErrorText.isEmpty())
            result.Collected += name + QLatin1Char('\n') + list->ErrorText;
        // HandOver may take ownership of what it gets, so it receives a copy and the queue keeps
        // its own entry.
        auto copy = std::make_unique<TSimpleChaps>(*list);
        if (target.HandOver)
            target.HandOver(copy, queue.Append);
        ++result.Loaded;
        loaded << r;
        if (oneAtATime)
            break;
    }
    if (queue.DelAfterLoad) {
        // Rows were taken from the last to the first: removing in that order keeps the rest.
        std::sort(loaded.begin(), loaded.end(), std::greater<int>());
        // With rows 1 and 3 loaded, deleting 1 first would move the other to row 2 and the second
        // deletion would hit the wrong entry. Queue and model drop the same row in each pass,
        // which keeps marks and entries paired.
        for (int r : loaded) {
            queue.Delete(r);
            model.RemoveRow(r);
        }
    }
    return result;
}
