/*
 * Builds texts for the disc pages from JSON tables in the program's resources. Each table is read
 * once, on first use, into a static hash keyed by the first cell of a row. Both languages are
 * kept, and the column is picked at each call, so a language change needs no reload.
 */
#include "DiscPageTexts.h"

#include "base/Texts.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The rows of a table of data/disc2mkv/.
QJsonArray Rows(const QString &file)
{
    QFile f(QStringLiteral(":/data/disc2mkv/") + file);
    // A table that can't be opened or parsed gives no rows, and the caller's static hash then
    // stays empty until the program ends.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray();
}

int TextColumn() { return LanguageColumn() == LanguageColumnGerman ? 1 : 0; }

struct TToolRow
{
    QString Field;      // caption of the folder field on the settings page
    QString Purpose[2]; // English, German
};

const QHash<QString, TToolRow> &ToolRows()
{
    static const QHash<QString, TToolRow> rows = [] {
        QHash<QString, TToolRow> out;
        for (const QJsonValue &row : Rows(QStringLiteral("missing_tools.json"))) {
            const QJsonArray cells = row.toArray();
            // Cells missing from a short row become empty strings; of rows with the same name, the
            // last one wins.
            out.insert(cells.at(0).toString(), {cells.at(1).toString(), {cells.at(2).toString(), cells.at(3).toString()}});
        }
        return out;
    }();
    return rows;
}

} // namespace

QString DiscPageMessage(const char *key)
{
    static const QHash<QString, QStringList> messages = [] {
        QHash<QString, QStringList> out;
        for (const QJsonValue &row : Rows(QStringLiteral("page_messages.json"))) {
            const QJsonArray cells = row.toArray();
            out.insert(cells.at(0).toString(), {cells.at(1).toString(), cells.at(2).toString()});
        }
        return out;
    }();
    // An unknown key finds an empty list, whose value() gives an empty string instead of failing.
    return messages.value(QString::fromLatin1(key)).value(TextColumn());
}

QString MissingToolsText(const QStringList &programs)
{
    // "External programs > Paths > <field>": the page and the field of the folder.
    const QString where = LangComponentText(336) + QStringLiteral(" > ") + LangComponentText(337) + QStringLiteral(" > ");
    const int language = TextColumn();
    QStringList blocks;
    for (const QString &program : programs) {
        const auto it = ToolRows().constFind(program);
        if (it == ToolRows().constEnd()) {
            // A program without a row is still listed, by its bare name.
            blocks << program;
            continue;
        }
        blocks << it->Field + QStringLiteral(": ") + it->Purpose[language] + QLatin1Char('\n') + QStringLiteral("    ")
                      + where + it->Field;
    }
    return blocks.join(QStringLiteral("\n\n"));
}
