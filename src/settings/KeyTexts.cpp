/*
 * Builds the shown text of a key or key combination from a name table in the program's resources.
 * The table is read once, on the first request, and shared by all later calls. Name parts with a
 * text id are fetched at each call, so the table itself holds no translated text.
 */
#include "KeyTexts.h"

#include "base/Texts.h"

#include <QFile>
#include <QHash>
#include <nlohmann/json.hpp>

namespace {

struct TKeyName
{
    int TextId = 0; // components text in front of Text, 0 for none
    QString Text;
};

struct TKeyNames
{
    // Keyed by key code; a code without an entry is shown as OtherPrefix and its number.
    QHash<int, TKeyName> Names;
    QString OtherPrefix = QStringLiteral("?");
};

const TKeyNames &keyNames()
{
    // When the resource cannot be opened or has no rows, the empty table is kept for the rest of
    // the run, and key 65 shows as "?65".
    static const TKeyNames table = [] {
        TKeyNames t;
        QFile f(QStringLiteral(":/data/settings/key_names.json"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QByteArray data = f.readAll();
        // The last argument turns exceptions off: broken text gives a discarded value, which the
        // is_object test below rejects.
        const auto doc = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (!doc.is_object() || !doc.contains("rows"))
            return t;
        for (const auto &row : doc["rows"]) {
            const QString code = QString::fromStdString(row.at(0).get<std::string>());
            const QString id = QString::fromStdString(row.at(1).get<std::string>());
            const QString text = QString::fromStdString(row.at(2).get<std::string>());
            // The row with the code "*" names no key; its text replaces the "?" prefix.
            if (code == QLatin1String("*"))
                t.OtherPrefix = text;
            else
                t.Names.insert(code.toInt(), TKeyName{id.toInt(), text});
        }
        return t;
    }();
    return table;
}

void appendPart(QString &result, const QString &part)
{
    if (!result.isEmpty())
        result += QStringLiteral(" + ");
    result += part;
}

} // namespace

QString KeyName(int key)
{
    if (key == 0)
        return {};
    const TKeyNames &t = keyNames();
    const auto it = t.Names.constFind(key);
    if (it == t.Names.constEnd())
        return t.OtherPrefix + QString::number(key);
    // A name can be a translated part, a fixed part or both in a row; id 0 means there is no
    // translated part.
    return (it->TextId ? LangComponentText(it->TextId) : QString()) + it->Text;
}

// Shift, Ctrl and Alt are the modifiers that show; Meta and the other bits of shift leave no trace
// in the text.
QString KeyComboToText(int key, TShiftState shift)
{
    if (key == 0)
        return {};
    QString result;
    if (shift & ssShift)
        result = QStringLiteral("Shift");
    if (shift & ssCtrl)
        appendPart(result, LangComponentText(392));
    if (shift & ssAlt)
        appendPart(result, QStringLiteral("Alt"));
    appendPart(result, KeyName(key));
    return result;
}
