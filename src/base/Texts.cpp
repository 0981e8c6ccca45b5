#include "Texts.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <atomic>
#include <mutex>

namespace {

// One table: row n holds the text with id n; row 0 is the header.
struct TTextTable
{
    QStringList loaded; // column 10
    QStringList english; // column 11
    QStringList german; // column 12
    bool germanFound = false;

    const QStringList *column(quint8 c) const
    {
        switch (c) {
        case LanguageColumnLoaded: return &loaded;
        case LanguageColumnEnglish: return &english;
        case LanguageColumnGerman: return &german;
        default: return nullptr;
        }
    }
};

struct TTextTables
{
    TTextTable components, dialogs, help;
};

// Reads {"columns":["id", column],"rows":[["1","text"],...]} into the rows of one column.
// Missing or unreadable files leave the column empty.
bool readColumn(const QString &path, const char *columnName, QStringList &rows)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = f.readAll();
    const auto doc = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array())
        return false;
    int textCol = 1;
    if (doc.contains("columns") && doc["columns"].is_array()) {
        const auto &cols = doc["columns"];
        textCol = -1;
        for (size_t i = 0; i < cols.size(); ++i)
            if (cols[i].is_string() && cols[i].get<std::string>() == columnName)
                textCol = int(i);
        if (textCol < 0)
            return false;
    }
    for (const auto &row : doc["rows"]) {
        if (!row.is_array() || int(row.size()) <= textCol || !row[0].is_string() || !row[textCol].is_string())
            continue;
        bool ok = false;
        const int id = QString::fromStdString(row[0].get<std::string>()).toInt(&ok);
        if (!ok || id <= 0 || id >= rows.size())
            continue;
        rows[id] = QString::fromStdString(row[textCol].get<std::string>());
    }
    return true;
}

void loadTable(TTextTable &t, const char *name, int rowCount, const QString &loadedHeader)
{
    t.loaded.fill(QString(), rowCount);
    t.english.fill(QString(), rowCount);
    t.german.fill(QString(), rowCount);
    t.loaded[0] = loadedHeader;
    t.english[0] = QStringLiteral("eng_def");
    t.german[0] = QStringLiteral("ger_def");
    const QString base = QStringLiteral(":/data/texts/") + QLatin1String(name);
    readColumn(base + QStringLiteral("_eng.json"), "eng_def", t.english);
    t.germanFound = readColumn(base + QStringLiteral("_ger.json"), "ger_def", t.german);
}

// Our own texts for what the three tables lack: English text -> German text.
QHash<QString, QString> loadOwnTexts()
{
    QHash<QString, QString> german;
    QFile f(QStringLiteral(":/data/texts/own_components.json"));
    if (!f.open(QIODevice::ReadOnly))
        return german;
    const QByteArray data = f.readAll();
    const auto doc = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array())
        return german;
    for (const auto &row : doc["rows"])
        if (row.is_array() && row.size() == 2 && row[0].is_string() && row[1].is_string())
            german.insert(QString::fromStdString(row[0].get<std::string>()), QString::fromStdString(row[1].get<std::string>()));
    return german;
}

const QHash<QString, QString> &ownTexts()
{
    static const QHash<QString, QString> texts = loadOwnTexts();
    return texts;
}

const TTextTables &tables()
{
    static TTextTables t;
    static std::once_flag once;
    std::call_once(once, [] {
        loadTable(t.components, "components", 930, QStringLiteral("10 LngLoaded"));
        loadTable(t.dialogs, "dialogs", 330, QStringLiteral("LngLoaded"));
        loadTable(t.help, "help", 300, QStringLiteral("LngLoaded"));
    });
    return t;
}

std::atomic<quint8> g_languageColumn{LanguageColumnEnglish};
QString g_languageName;
QString g_fontName = QStringLiteral("Arial");
QList<ICaptionPass *> g_captionTargets;
QList<IFontTarget *> g_fontTargets;

QString lookup(const TTextTable &t, int id)
{
    const QStringList *col = t.column(g_languageColumn.load(std::memory_order_relaxed));
    // Ids outside the table are a caller's mistake; answer empty rather than crash.
    if (!col || id < 0 || id >= col->size())
        return QString();
    return col->at(id);
}

} // namespace

QString LangComponentText(int id) { return lookup(tables().components, id); }
QString LangDialogText(int id) { return lookup(tables().dialogs, id); }
QString LangHelpText(int id) { return lookup(tables().help, id); }

QString OwnText(const QString &english)
{
    if (g_languageColumn.load(std::memory_order_relaxed) != LanguageColumnGerman)
        return english;
    return ownTexts().value(english, english);
}

bool OwnTextKnown(const QString &english) { return ownTexts().contains(english); }

quint8 LanguageColumn() { return g_languageColumn.load(std::memory_order_relaxed); }
QString LanguageName() { return g_languageName; }
QString FontName() { return g_fontName; }

void SetLanguage(const QString &name)
{
    if (name == g_languageName)
        return;
    g_languageName = name;
    quint8 col = LanguageColumnLoaded;
    if (name == QLatin1String("ger_def"))
        col = LanguageColumnGerman;
    else if (name == QLatin1String("eng_def"))
        col = LanguageColumnEnglish;
    tables(); // load before the first switch so workers never wait on the main thread
    g_languageColumn.store(col, std::memory_order_relaxed);
    const auto targets = g_captionTargets;
    for (ICaptionPass *t : targets)
        t->ApplyCaptions();
}

void ReapplyCaptions()
{
    if (g_languageName.isEmpty())
        return;
    const auto targets = g_captionTargets;
    for (ICaptionPass *t : targets)
        t->ApplyCaptions();
}

void SetFontName(const QString &name)
{
    if (name == g_fontName)
        return;
    g_fontName = name;
    const auto targets = g_fontTargets;
    for (IFontTarget *t : targets)
        t->ApplyFontName(name);
}

QString YesNoText(bool value) { return LangComponentText(value ? 848 : 849); }

QString YesNoUndeterminedText(qint8 value)
{
    switch (value) {
    case 1: return LangComponentText(848);
    case 0: return LangComponentText(849);
    case -1: return LangComponentText(850);
    default: return QString();
    }
}

void RegisterCaptionPass(ICaptionPass *target)
{
    if (target && !g_captionTargets.contains(target))
        g_captionTargets.append(target);
}
void UnregisterCaptionPass(ICaptionPass *target) { g_captionTargets.removeAll(target); }
void RegisterFontTarget(IFontTarget *target)
{
    if (target && !g_fontTargets.contains(target))
        g_fontTargets.append(target);
}
void UnregisterFontTarget(IFontTarget *target) { g_fontTargets.removeAll(target); }

int ComponentTextRows() { return int(tables().components.english.size()); }
int DialogTextRows() { return int(tables().dialogs.english.size()); }
int HelpTextRows() { return int(tables().help.english.size()); }
bool GermanTextsLoaded()
{
    const auto &t = tables();
    return t.components.germanFound && t.dialogs.germanFound && t.help.germanFound;
}
