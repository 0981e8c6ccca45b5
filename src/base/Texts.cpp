/*
 * Resolves numeric ids and English source texts into display texts of the chosen language, and
 * tells registered targets when the language or the font name changes. Three id-indexed tables
 * come from JSON resources, their German columns only on first use, and a hash maps further
 * English texts to German. Lookups choose their column through one atomic value, which SetLanguage
 * stores once the column is loaded and before it calls the targets. TLangText keeps a text as a
 * key of pieces, so that Text() can build the words anew in the language of the moment. Names and
 * target lists are plain globals without a lock.
 */
#include "Texts.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTranslator>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>

namespace {

// One table: row n holds the text with id n; row 0 is the header.
struct TTextTable
{
    QStringList loaded; // column 10
    QStringList english; // column 11
    QStringList german; // column 12
    // The size of the german column can't show a failed read, since loadGerman fills it with empty
    // rows first; this flag does.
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
// Missing or unreadable files leave the column empty. The toolkit's reader gives the texts as
// they are kept, without a detour through byte strings.
bool readColumn(const QString &path, const char *columnName, QStringList &rows)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject object = doc.object();
    const QJsonValue rowList = object.value(QLatin1String("rows"));
    if (!rowList.isArray())
        return false;
    // Without a "columns" list the text is taken from the second entry of a row; with one, the
    // named column must be in it or nothing is read.
    qsizetype textCol = 1;
    if (const QJsonValue cols = object.value(QLatin1String("columns")); cols.isArray()) {
        const QJsonArray names = cols.toArray();
        textCol = -1;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names.at(i).isString() && names.at(i).toString() == QLatin1String(columnName))
                textCol = i;
        if (textCol < 0)
            return false;
    }
    for (const QJsonValue &value : rowList.toArray()) {
        const QJsonArray row = value.toArray();
        if (!value.isArray() || row.size() <= textCol || !row.at(0).isString() || !row.at(textCol).isString())
            continue;
        bool ok = false;
        // Ids are kept as strings in the file: "12" fills row 12, while a row with a bare number
        // as its id was skipped above.
        const int id = row.at(0).toString().toInt(&ok);
        // The caller sizes rows beforehand and nothing grows here. Id 0 is refused because row 0
        // holds the header.
        if (!ok || id <= 0 || id >= rows.size())
            continue;
        rows[id] = row.at(textCol).toString();
    }
    return true;
}

void loadTable(TTextTable &t, const char *name, int rowCount, const QString &loadedHeader)
{
    // rowCount includes the header, so 930 rows take the ids 1 to 929. An id the file lacks keeps
    // an empty text, and a missing file leaves all but the header empty.
    t.loaded.fill(QString(), rowCount);
    t.english.fill(QString(), rowCount);
    t.loaded[0] = loadedHeader;
    t.english[0] = QStringLiteral("eng_def");
    readColumn(QStringLiteral(":/data/texts/") + QLatin1String(name) + QStringLiteral("_eng.json"), "eng_def", t.english);
}

// The German column is read when German is first asked for: a start in English never needs it.
void loadGerman(TTextTable &t, const char *name)
{
    // Takes its size from the english column, so loadTable must have run before; germanTables sees
    // to that by calling loadedTables first.
    t.german.fill(QString(), t.english.size());
    t.german[0] = QStringLiteral("ger_def");
    t.germanFound = readColumn(QStringLiteral(":/data/texts/") + QLatin1String(name) + QStringLiteral("_ger.json"), "ger_def", t.german);
}

// Our own texts for what the three tables lack: English text -> German text.
QHash<QString, QString> loadOwnTexts()
{
    QHash<QString, QString> german;
    QFile f(QStringLiteral(":/data/texts/own_components.json"));
    if (!f.open(QIODevice::ReadOnly))
        return german;
    const QByteArray data = f.readAll();
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // the next check catches.
    const auto doc = nlohmann::ordered_json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array())
        return german;
    // Rows of another shape are skipped one by one. When an English text occurs twice, the later
    // row wins.
    for (const auto &row : doc["rows"])
        if (row.is_array() && row.size() == 2 && row[0].is_string() && row[1].is_string())
            german.insert(QString::fromStdString(row[0].get<std::string>()), QString::fromStdString(row[1].get<std::string>()));
    return german;
}

const QHash<QString, QString> &ownTexts()
{
    // Read once, at the first request from whichever thread comes first. A failed read leaves an
    // empty hash for the whole run, and OwnText then answers the English.
    static const QHash<QString, QString> texts = loadOwnTexts();
    return texts;
}

TTextTables &loadedTables()
{
    static TTextTables t;
    static std::once_flag once;
    // Threads that arrive together wait here until one of them has loaded all three tables, so no
    // one sees a half-filled column.
    std::call_once(once, [] {
        loadTable(t.components, "components", 930, QStringLiteral("10 LngLoaded"));
        loadTable(t.dialogs, "dialogs", 330, QStringLiteral("LngLoaded"));
        loadTable(t.help, "help", 300, QStringLiteral("LngLoaded"));
    });
    return t;
}

const TTextTables &tables() { return loadedTables(); }

const TTextTables &germanTables()
{
    TTextTables &t = loadedTables();
    static std::once_flag once;
    // Has a flag of its own, apart from that of loadedTables. The load writes only german and
    // germanFound, so threads reading the other columns meanwhile are not disturbed.
    std::call_once(once, [&t] {
        loadGerman(t.components, "components");
        loadGerman(t.dialogs, "dialogs");
        loadGerman(t.help, "help");
    });
    return t;
}

// Starts as English while g_languageName starts empty, so the first SetLanguage("eng_def") is
// still a change and reaches the caption targets.
std::atomic<quint8> g_languageColumn{LanguageColumnEnglish};
QString g_languageName;
QString g_fontName = QStringLiteral("Arial");
// Neither list owns its targets: each must unregister before it is destroyed, or the next pass
// calls a dead object.
QList<ICaptionPass *> g_captionTargets;
QList<IFontTarget *> g_fontTargets;

// The toolkit's own dialogs and controls (file, colour and font dialogs, an edit's context menu)
// take their texts from the toolkit's translations (Debian: qt6-translations-l10n). The
// translator belongs to the application, so a test's next application starts without it.
QPointer<QTranslator> g_toolkitTranslator;

void switchToolkitTexts(quint8 column)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // The old translator goes first in any case, so at most one is installed. The QPointer turns
    // null by the delete here and also when the application deletes its child.
    if (g_toolkitTranslator) {
        QCoreApplication::removeTranslator(g_toolkitTranslator);
        delete g_toolkitTranslator;
    }
    if (column != LanguageColumnGerman)
        return;
    auto *translator = new QTranslator(app);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && QCoreApplication::installTranslator(translator))
        g_toolkitTranslator = translator;
    else
        delete translator; // not installed: the toolkit's texts stay English
}

QString lookup(const TTextTable TTextTables::*table, int id)
{
    // Relaxed order is enough: the table contents reach other threads through call_once, not
    // through this value.
    const quint8 c = g_languageColumn.load(std::memory_order_relaxed);
    // The pointer to member picks the table, so one function serves all three. Only the German
    // column goes through germanTables, which loads it if need be.
    const QStringList *col = ((c == LanguageColumnGerman ? germanTables() : tables()).*table).column(c);
    // Ids outside the table are a caller's mistake; answer empty rather than crash.
    if (!col || id < 0 || id >= col->size())
        return QString();
    return col->at(id);
}

} // namespace

QString LangComponentText(int id) { return lookup(&TTextTables::components, id); }
QString LangDialogText(int id) { return lookup(&TTextTables::dialogs, id); }
QString LangHelpText(int id) { return lookup(&TTextTables::help, id); }

QString OwnText(const QString &english)
{
    if (g_languageColumn.load(std::memory_order_relaxed) != LanguageColumnGerman)
        return english;
    // A text without a German entry is answered in English, never empty.
    return ownTexts().value(english, english);
}

// Looks into the hash whatever the current language is, and loads it if that has not happened yet.
bool OwnTextKnown(const QString &english) { return ownTexts().contains(english); }

namespace {
// Pieces of a key: a kind letter and its value ("c16", "oMode:", "d: 3"), split by a character
// no text of the tables holds.
constexpr QChar kPieceSeparator(0x1F);
} // namespace

TLangText TLangText::piece(QChar kind, const QString &value)
{
    TLangText t;
    // The kind is exactly one character, since Text() reads it at position 0 and takes the rest as
    // value. The value must not hold a bare separator; Arg escapes its keys for this reason.
    t.m_key = kind + value;
    return t;
}

TLangText TLangText::Component(int id) { return piece(QLatin1Char('c'), QString::number(id)); }
TLangText TLangText::Dialog(int id) { return piece(QLatin1Char('d'), QString::number(id)); }
TLangText TLangText::Help(int id) { return piece(QLatin1Char('h'), QString::number(id)); }
TLangText TLangText::Own(const QString &english) { return piece(QLatin1Char('o'), english); }
// An empty text gives an empty key rather than a lone "-", so adding it leaves the other key
// unchanged.
TLangText TLangText::Data(const QString &text) { return text.isEmpty() ? TLangText() : piece(QLatin1Char('-'), text); }

TLangText &TLangText::operator+=(const TLangText &other)
{
    // The separator goes only between two non-empty keys, so a key built up from nothing doesn't
    // start with one.
    if (!m_key.isEmpty() && !other.m_key.isEmpty())
        m_key += kPieceSeparator;
    m_key += other.m_key;
    return *this;
}

namespace {
// An argument holds a whole key: its separators are escaped so that the outer key splits
// around it.
QString escapeKey(const QString &key)
{
    QString out = key;
    // Backslashes must be doubled before separators are replaced; the other way round, the
    // backslash of each new "\s" would be doubled too and read back as plain text.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(kPieceSeparator, QStringLiteral("\\s"));
    return out;
}

QString unescapeKey(QStringView key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // One pass from left to right, each backslash taking the character after it: "\\s" becomes
        // a backslash and an s, not a separator. Two replacements in a row could not tell these
        // apart. A lone backslash at the end stays.
        if (key.at(i) == QLatin1Char('\\') && i + 1 < key.size()) {
            ++i;
            out += key.at(i) == QLatin1Char('s') ? kPieceSeparator : key.at(i);
        } else {
            out += key.at(i);
        }
    }
    return out;
}

// QString::arg with several texts at once: the lowest placeholder (%1 to %99) takes the first
// text and so on, and nothing a text brings in is filled again.
QString fillArgs(const QString &text, const QStringList &args)
{
    // Each placeholder: where it starts, its length and its number.
    struct TMarker
    {
        qsizetype at, length;
        int number;
    };
    QList<TMarker> markers;
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('%') || !text.at(i + 1).isDigit())
            continue;
        // At most two digits belong to a placeholder: "%123" is number 12 followed by the text
        // "3". The number 0 is no placeholder and stays as text.
        qsizetype length = 2;
        if (i + 2 < text.size() && text.at(i + 2).isDigit())
            length = 3;
        const int number = QStringView(text).mid(i + 1, length - 1).toInt();
        if (number > 0)
            markers.append({i, length, number});
    }
    // The distinct numbers in rising order decide which argument goes where: in "%5 of %2" the
    // numbers are 2 and 5, so the first argument replaces %2 and the second %5. A number that
    // occurs twice gets the same argument both times.
    QList<int> numbers;
    for (const TMarker &m : markers)
        if (!numbers.contains(m.number))
            numbers << m.number;
    std::sort(numbers.begin(), numbers.end());
    QString out;
    qsizetype from = 0;
    for (const TMarker &m : markers) {
        const qsizetype slot = numbers.indexOf(m.number);
        // A placeholder without an argument is left standing: from does not move, so the next copy
        // takes it along, and a later round of arguments can still fill it.
        if (slot >= args.size())
            continue;
        out += QStringView(text).mid(from, m.at - from);
        out += args.at(slot);
        from = m.at + m.length;
    }
    out += QStringView(text).mid(from);
    return out;
}
} // namespace

TLangText &TLangText::Arg(const QString &data)
{
    // Empty data still adds a piece, a bare "a", so it fills its placeholder with nothing and the
    // arguments after it keep their places.
    return *this += piece(QLatin1Char('a'), escapeKey(Data(data).m_key));
}

TLangText &TLangText::Arg(const TLangText &text)
{
    return *this += piece(QLatin1Char('a'), escapeKey(text.m_key));
}

TLangText &TLangText::Trimmed()
{
    // Stored as a step of its own, because the words are known only in Text(). It trims what
    // stands before it; pieces added later keep their blanks.
    return *this += piece(QLatin1Char('t'), QString());
}

TLangText TLangText::FromKey(const QString &key)
{
    TLangText t;
    t.m_key = key;
    return t;
}

QString TLangText::Text() const
{
    QString text;
    QStringList args;
    // Skipping empty parts guarantees that each piece has a character at position 0.
    for (QStringView piece : QStringView(m_key).split(kPieceSeparator, Qt::SkipEmptyParts)) {
        const QStringView value = piece.mid(1);
        if (piece.at(0) == QLatin1Char('a')) {
            // An argument is a whole key and is resolved by the same method, in the current
            // language and with arguments of its own.
            args << FromKey(unescapeKey(value)).Text();
            continue;
        }
        // Arguments in a row are collected and filled together once another piece follows. Filled
        // one at a time, a "%1" inside the first argument would swallow the second. The pieces
        // "-%1 in %2", "a-x", "a-y" give "x in y".
        if (!args.isEmpty()) {
            text = fillArgs(text, args);
            args.clear();
        }
        switch (piece.at(0).unicode()) {
        case 'c': text += LangComponentText(value.toInt()); break;
        case 'd': text += LangDialogText(value.toInt()); break;
        case 'h': text += LangHelpText(value.toInt()); break;
        case 'o': text += OwnText(value.toString()); break;
        case 't': text = text.trimmed(); break;
        // Takes the "-" pieces of Data, and any unknown kind, as literal text.
        default: text += value; break;
        }
    }
    // Arguments at the end of the key have no later piece to trigger their filling, so it happens
    // here.
    return args.isEmpty() ? text : fillArgs(text, args);
}

quint8 LanguageColumn() { return g_languageColumn.load(std::memory_order_relaxed); }
QString LanguageName() { return g_languageName; }
QString FontName() { return g_fontName; }

void SetLanguage(const QString &name)
{
    // The same name again does nothing, not even a caption pass; ReapplyCaptions is there for
    // that.
    if (name == g_languageName)
        return;
    g_languageName = name;
    quint8 col = LanguageColumnLoaded;
    if (name == QLatin1String("ger_def"))
        col = LanguageColumnGerman;
    else if (name == QLatin1String("eng_def"))
        col = LanguageColumnEnglish;
    // Load before the switch so workers never wait on the main thread.
    if (col == LanguageColumnGerman)
        germanTables();
    else
        tables();
    g_languageColumn.store(col, std::memory_order_relaxed);
    // Comes before the caption pass, so that targets find the toolkit's texts already switched.
    switchToolkitTexts(col);
    // The pass runs over a copy, so a target may register or unregister others from ApplyCaptions.
    // One unregistered during the pass is still called and must live until the pass ends.
    const auto targets = g_captionTargets;
    for (ICaptionPass *t : targets)
        t->ApplyCaptions();
}

bool KnownLanguage(const QString &name)
{
    return name == QLatin1String("eng_def") || name == QLatin1String("ger_def");
}

void ReapplyCaptions()
{
    // Before the first SetLanguage there is nothing to repeat; that call runs the pass itself.
    if (g_languageName.isEmpty())
        return;
    const auto targets = g_captionTargets;
    for (ICaptionPass *t : targets)
        t->ApplyCaptions();
}

// An overlong name is dropped without a message: the current font stays and no target is called.
void SetFontName(const QString &name)
{
    // Every control compares and copies the family on its way down the window: a name of
    // megabytes (a damaged settings file) kept the start busy for half a minute.
    if (name == g_fontName || name.size() > MaxFontNameLength)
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
    // A target registered twice is kept once, so it gets one call per pass, in the order of
    // registration.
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

// Counts the header row too, so the highest valid id is one less than the answer.
int ComponentTextRows() { return int(tables().components.english.size()); }
int DialogTextRows() { return int(tables().dialogs.english.size()); }
int HelpTextRows() { return int(tables().help.english.size()); }
bool GermanTextsLoaded()
{
    // Asking loads the German columns in any language. True means that all three files could be
    // read, not that each id has a text.
    const auto &t = germanTables();
    return t.components.germanFound && t.dialogs.germanFound && t.help.germanFound;
}

namespace {

// The errors a user meets with files and folders, in the system's English words.
struct TSystemError
{
    int Error;
    // Also the key into the own texts: OwnText finds the German by exactly these words, so a
    // changed spelling here falls back to English.
    const char *Words;
};
const TSystemError kSystemErrors[] = {
    {EPERM, "Operation not permitted"},
    {ENOENT, "No such file or directory"},
    {EIO, "Input/output error"},
    {ENXIO, "No such device or address"},
    {EACCES, "Permission denied"},
    {EBUSY, "Device or resource busy"},
    {EEXIST, "File exists"},
    {EXDEV, "Invalid cross-device link"},
    {ENODEV, "No such device"},
    {ENOTDIR, "Not a directory"},
    {EISDIR, "Is a directory"},
    {EINVAL, "Invalid argument"},
    {EMFILE, "Too many open files"},
    {ETXTBSY, "Text file busy"},
    {EFBIG, "File too large"},
    {ENOSPC, "No space left on device"},
    {EROFS, "Read-only file system"},
    {ENAMETOOLONG, "File name too long"},
    {ENOTEMPTY, "Directory not empty"},
    {ELOOP, "Too many levels of symbolic links"},
    {EDQUOT, "Disk quota exceeded"},
};

} // namespace

QString SystemErrorText(int error)
{
    for (const TSystemError &e : kSystemErrors)
        if (e.Error == error)
            return OwnText(QString::fromLatin1(e.Words));
    // An error outside the list gets the system's own words, untranslated by this program.
    return qt_error_string(error);
}

TLangText SystemErrorLangText(int error)
{
    for (const TSystemError &e : kSystemErrors)
        if (e.Error == error)
            return TLangText::Own(QString::fromLatin1(e.Words));
    // Only listed errors follow a later change of language; these words are fixed as they are now.
    return TLangText::Data(qt_error_string(error));
}

QString SystemErrorText(const QString &systemWords)
{
    // Goes from words back to the error: they match either as the system gives them now or as the
    // English of the list. Unknown words come back unchanged.
    for (const TSystemError &e : kSystemErrors)
        if (systemWords == qt_error_string(e.Error) || systemWords == QLatin1String(e.Words))
            return OwnText(QString::fromLatin1(e.Words));
    return systemWords;
}

QString ListedText(const QString &text)
{
    if (text.size() <= MaxListedTextLength)
        return text;
    qsizetype cut = MaxListedTextLength;
    // If the last unit kept is the first half of a surrogate pair, the cut would split a
    // character, so that half goes too. With the ellipsis the result is at most one unit longer
    // than the limit.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.first(cut) + QChar(0x2026);
}
