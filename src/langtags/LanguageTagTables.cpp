// Registry tables, their lookups and captions. The rows are compiled in as resources
// (data/langtags/*.json, made by tools/make_langtags.py) and read once on first use.
#include "LanguageTags.h"

#include <QDir>
#include <QFile>
#include <QReadWriteLock>

#include <nlohmann/json.hpp>

namespace {

using json = nlohmann::ordered_json;

// One cell of a data file: a text or a flag.
struct TCell
{
    QString text;
    bool flag = false;
};
using TRow = std::vector<TCell>;

// One data file: column index by name and the rows. Cells are read by column position, looked
// up once per table (col()).
struct TDataFile
{
    QHash<QString, int> columns;
    std::vector<TRow> rows;

    int col(const char *column) const { return columns.value(QString::fromLatin1(column), -1); }

    static QString text(const TRow &row, int i) { return i >= 0 && i < int(row.size()) ? row[i].text : QString(); }
    static bool flag(const TRow &row, int i) { return i >= 0 && i < int(row.size()) && row[i].flag; }
    QString text(const TRow &row, const char *column) const { return text(row, col(column)); }
    bool flag(const TRow &row, const char *column) const { return flag(row, col(column)); }
};

// Reads {"columns": [...], "rows": [[...], ...]} (other members are skipped) straight into
// cells, without building a document tree first: the language table has some 80,000 cells.
class TDataFileReader : public nlohmann::json_sax<json>
{
public:
    explicit TDataFileReader(TDataFile &f) : m_file(f) {}

    bool null() override { return cell({}); }
    bool boolean(bool val) override { return cell({QString(), val}); }
    bool number_integer(number_integer_t val) override { return cell({QString::number(val)}); }
    bool number_unsigned(number_unsigned_t val) override { return cell({QString::number(val)}); }
    bool number_float(number_float_t, const string_t &s) override { return cell({QString::fromStdString(s)}); }
    bool string(string_t &val) override
    {
        return cell({QString::fromUtf8(val.data(), qsizetype(val.size()))});
    }
    bool binary(binary_t &) override { return cell({}); }
    bool start_object(std::size_t) override { return ++m_depth == 1; } // only the outer object
    bool key(string_t &val) override
    {
        m_member = val == "columns" ? Member::Columns : val == "rows" ? Member::Rows : Member::Other;
        return true;
    }
    bool end_object() override { return --m_depth >= 0; }
    bool start_array(std::size_t) override
    {
        ++m_depth;
        if (m_member == Member::Rows && m_depth == 3)
            m_file.rows.emplace_back();
        return m_depth <= 3;
    }
    bool end_array() override { return --m_depth >= 0; }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    enum class Member { Other, Columns, Rows };

    bool cell(TCell c)
    {
        if (m_member == Member::Columns && m_depth == 2)
            m_file.columns.insert(c.text, int(m_file.columns.size()));
        else if (m_member == Member::Rows && m_depth == 3)
            m_file.rows.back().push_back(std::move(c));
        return true;
    }

    TDataFile &m_file;
    int m_depth = 0;
    Member m_member = Member::Other;
};

TDataFile readDataFile(const char *name)
{
    TDataFile f;
    QFile file(QStringLiteral(":/data/langtags/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("language table %s is missing", name);
        return f;
    }
    const QByteArray bytes = file.readAll();
    TDataFileReader reader(f);
    if (!json::sax_parse(bytes.constBegin(), bytes.constEnd(), &reader) || f.columns.isEmpty()) {
        qWarning("language table %s is damaged", name);
        return TDataFile();
    }
    return f;
}

// Each index maps a normalised code to the position of the first row that matches it, which
// is the row a scan in table order would find.
void indexFirst(QHash<QString, int> &index, const QString &code, int row)
{
    if (!code.isEmpty() && !index.contains(code))
        index.insert(code, row);
}

struct TTables
{
    std::vector<TLanguage> languages;
    std::vector<TExtLang> extLangs;
    std::vector<TScript> scripts;
    std::vector<TRegion> regions;
    std::vector<TVariant> variants;
    std::vector<TExtensions> extensions;
    std::vector<TGrandfathered> grandfathered;

    QHash<QString, int> languageIndex;
    QHash<QString, int> extLangIndex;
    QHash<QString, int> scriptIndex;
    QHash<QString, int> regionIndex;
    QHash<QString, int> variantIndex;
    QHash<QString, int> grandfatheredIndex; // lower-cased tags

    TTables()
    {
        {
            const TDataFile f = readDataFile("languages.json");
            const int cSubtag = f.col("Subtag"), cCode3 = f.col("Code3"), cCodeT = f.col("CodeT"),
                      cIs2 = f.col("IsISO639_2"), cIs3 = f.col("IsISO639_3"), cIs5 = f.col("IsISO639_5"),
                      cSuppress = f.col("SuppressScript"), cDeprecated = f.col("Deprecated"),
                      cPreferred = f.col("PreferredValue"), cDescription = f.col("Description");
            languages.reserve(f.rows.size());
            for (const auto &r : f.rows) {
                TLanguage l;
                l.Subtag = TDataFile::text(r, cSubtag);
                l.Code3 = TDataFile::text(r, cCode3);
                l.CodeT = TDataFile::text(r, cCodeT);
                l.IsISO639_2 = TDataFile::flag(r, cIs2);
                l.IsISO639_3 = TDataFile::flag(r, cIs3);
                l.IsISO639_5 = TDataFile::flag(r, cIs5);
                l.SuppressScript = TDataFile::text(r, cSuppress);
                l.Deprecated = TDataFile::flag(r, cDeprecated);
                l.PreferredValue = TDataFile::text(r, cPreferred);
                l.Description = TDataFile::text(r, cDescription);
                languages.push_back(std::move(l));
            }
            languageIndex.reserve(qsizetype(languages.size()) * 2);
            for (int i = 0; i < int(languages.size()); ++i) {
                // Within a row the three codes are all "first" for that row, so their order
                // does not matter for the first-match result.
                indexFirst(languageIndex, languages[i].Code3, i);
                indexFirst(languageIndex, languages[i].Subtag, i);
                indexFirst(languageIndex, languages[i].CodeT, i);
            }
        }
        {
            const TDataFile f = readDataFile("extlangs.json");
            for (const auto &r : f.rows)
                extLangs.push_back({f.text(r, "Subtag"), f.flag(r, "Deprecated"), f.text(r, "Prefix"),
                                    f.text(r, "Description")});
            for (int i = 0; i < int(extLangs.size()); ++i)
                indexFirst(extLangIndex, extLangs[i].Subtag, i);
        }
        {
            const TDataFile f = readDataFile("scripts.json");
            for (const auto &r : f.rows)
                scripts.push_back({f.text(r, "Code"), f.text(r, "Number"), f.text(r, "Name")});
            for (int i = 0; i < int(scripts.size()); ++i)
                indexFirst(scriptIndex, scripts[i].Code, i);
        }
        {
            const TDataFile f = readDataFile("regions.json");
            for (const auto &r : f.rows) {
                TRegion g;
                g.Alpha2 = f.text(r, "Alpha2");
                g.Alpha3 = f.text(r, "Alpha3");
                g.Number = f.text(r, "Number");
                g.IsCountry = f.flag(r, "IsCountry");
                g.Deprecated = f.flag(r, "Deprecated");
                g.PreferredValue = f.text(r, "PreferredValue");
                g.Name = f.text(r, "Name");
                g.OfficialName = f.text(r, "OfficialName");
                regions.push_back(g);
            }
            for (int i = 0; i < int(regions.size()); ++i) {
                indexFirst(regionIndex, regions[i].Alpha2, i);
                indexFirst(regionIndex, regions[i].Number, i);
                indexFirst(regionIndex, regions[i].Alpha3, i);
            }
        }
        {
            const TDataFile f = readDataFile("variants.json");
            for (const auto &r : f.rows)
                variants.push_back({f.text(r, "Subtag"), f.flag(r, "Deprecated"), f.text(r, "Description"),
                                    f.text(r, "Prefixes")});
            for (int i = 0; i < int(variants.size()); ++i)
                indexFirst(variantIndex, variants[i].Subtag, i);
        }
        {
            const TDataFile f = readDataFile("extensions.json");
            for (const auto &r : f.rows) {
                const QString s = f.text(r, "Singleton");
                extensions.push_back({s.isEmpty() ? QChar() : s.at(0), f.text(r, "Description")});
            }
        }
        {
            const TDataFile f = readDataFile("grandfathered.json");
            for (const auto &r : f.rows)
                grandfathered.push_back({f.text(r, "Tag"), f.flag(r, "Deprecated"),
                                         f.text(r, "PreferredValue"), f.text(r, "Description")});
            for (int i = 0; i < int(grandfathered.size()); ++i)
                indexFirst(grandfatheredIndex, grandfathered[i].Tag.toLower(), i);
        }
    }
};

const TTables &tagTables()
{
    static const TTables t;
    return t;
}

template <class Row>
const Row *rowAt(const std::vector<Row> &table, const QHash<QString, int> &index, const QString &key)
{
    const auto it = index.constFind(key);
    return it == index.constEnd() ? nullptr : &table[it.value()];
}

// "Reads as a whole number": an optional sign and decimal digits.
bool isWholeNumber(const QString &s)
{
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    if (i >= s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s.at(i) < QLatin1Char('0') || s.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

QString layoutCaption(const QString &codes, const QString &text, bool codesFirst)
{
    if (codesFirst)
        return codes + QLatin1Char(' ') + text;
    return text + QStringLiteral(" (") + codes + QLatin1Char(')');
}

} // namespace

const std::vector<TLanguage> &LanguageTable() { return tagTables().languages; }
const std::vector<TExtLang> &ExtLangTable() { return tagTables().extLangs; }
const std::vector<TScript> &ScriptTable() { return tagTables().scripts; }
const std::vector<TRegion> &RegionTable() { return tagTables().regions; }
const std::vector<TVariant> &VariantTable() { return tagTables().variants; }
const std::vector<TExtensions> &ExtensionTable() { return tagTables().extensions; }
const std::vector<TGrandfathered> &GrandfatheredTable() { return tagTables().grandfathered; }

bool LanguageRecordMatches(const TLanguage &row, const QString &code)
{
    return row.Code3 == code || row.Subtag == code || row.CodeT == code;
}

bool RegionRecordMatches(const TRegion &row, const QString &code)
{
    return row.Alpha2 == code || row.Number == code || row.Alpha3 == code;
}

const TLanguage *FindLanguageRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    const TTables &t = tagTables();
    const QString key = code.toLower();
    if (const TLanguage *row = rowAt(t.languages, t.languageIndex, key))
        return row;
    // Withdrawn ISO 639-2 codes still met in old files.
    QString mapped;
    if (key == QLatin1String("scr"))
        mapped = QStringLiteral("hrv");
    else if (key == QLatin1String("scc"))
        mapped = QStringLiteral("srp");
    else if (key == QLatin1String("mol"))
        mapped = QStringLiteral("rum");
    else
        return nullptr;
    return rowAt(t.languages, t.languageIndex, mapped);
}

const TExtLang *FindExtLangRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().extLangs, tagTables().extLangIndex, code.toLower());
}

const TScript *FindScriptRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    QString key = code.toLower();
    key[0] = key.at(0).toUpper();
    return rowAt(tagTables().scripts, tagTables().scriptIndex, key);
}

const TRegion *FindRegionRecord(const QString &code)
{
    if (code.isEmpty() || code == QLatin1String("000"))
        return nullptr;
    const QString key = isWholeNumber(code) ? code : code.toUpper();
    return rowAt(tagTables().regions, tagTables().regionIndex, key);
}

const TVariant *FindVariantRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().variants, tagTables().variantIndex, code.toLower());
}

const TGrandfathered *FindGrandfatheredRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().grandfathered, tagTables().grandfatheredIndex, code.toLower());
}

QString LanguageRecordTag(const TLanguage *row)
{
    if (!row)
        return {};
    return row->Subtag.isEmpty() ? row->Code3 : row->Subtag;
}

QString LanguageRecordCaption(const TLanguage *row, bool codesFirst, bool tagOnly)
{
    if (!row)
        return {};
    QString codes;
    if (tagOnly)
        codes = LanguageRecordTag(row);
    else if (!row->Subtag.isEmpty() && !row->Code3.isEmpty())
        codes = row->Subtag + QLatin1Char(',') + row->Code3;
    else
        codes = row->Subtag.isEmpty() ? row->Code3 : row->Subtag;
    return layoutCaption(codes, row->Description, codesFirst);
}

QString ExtLangRecordCaption(const TExtLang *row, bool codesFirst)
{
    return row ? layoutCaption(row->Subtag, row->Description, codesFirst) : QString();
}

QString ScriptRecordCaption(const TScript *row, bool codesFirst)
{
    return row ? layoutCaption(row->Code, row->Name, codesFirst) : QString();
}

QString RegionRecordTag(const TRegion *row)
{
    if (!row)
        return {};
    return row->Alpha2.isEmpty() ? row->Number : row->Alpha2;
}

QString RegionRecordCaption(const TRegion *row, bool codesFirst)
{
    return row ? layoutCaption(RegionRecordTag(row), row->Name, codesFirst) : QString();
}

QString VariantRecordCaption(const TVariant *row, bool codesFirst)
{
    return row ? layoutCaption(row->Subtag, row->Description, codesFirst) : QString();
}

QString ExtensionRecordCaption(const TExtensions *row, bool codesFirst)
{
    return row ? layoutCaption(QString(row->Singleton), row->Description, codesFirst) : QString();
}

QString GrandfatheredRecordCaption(const TGrandfathered *row, bool codesFirst)
{
    return row ? layoutCaption(row->Tag, row->Description, codesFirst) : QString();
}

// ---- Messages ------------------------------------------------------------------------------

namespace {

struct TMessages
{
    QStringList names;                // full names in table order
    QHash<QString, QString> english;  // by full name
    QHash<QString, QString> current;  // translations by full name
    mutable QReadWriteLock lock;

    // Every "bcp_47_rs*.json" of the language data belongs to the group (the dialog keeps its
    // captions in a file of its own). Columns "Name"/"Text", or "name"/"English text" with the
    // text in double quotes as the table converter leaves it.
    TMessages()
    {
        const QStringList files =
            QDir(QStringLiteral(":/data/langtags")).entryList({QStringLiteral("bcp_47_rs*.json")}, QDir::Files, QDir::Name);
        for (const QString &file : files) {
            const TDataFile f = readDataFile(file.toLatin1().constData());
            const bool converted = f.columns.contains(QStringLiteral("English text"));
            for (const auto &r : f.rows) {
                QString name = f.text(r, converted ? "name" : "Name");
                // The dialog's tables name their strings without the group.
                if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
                    name.prepend(QStringLiteral("bcp_47_rs."));
                QString text = f.text(r, converted ? "English text" : "Text");
                if (converted && text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
                    text = text.mid(1, text.size() - 2);
                if (name.isEmpty() || english.contains(name))
                    continue;
                names << name;
                english.insert(name, text);
            }
        }
    }
};

TMessages &messages()
{
    static TMessages m;
    return m;
}

QString fullName(const char *name) { return QStringLiteral("bcp_47_rs.") + QString::fromLatin1(name); }

} // namespace

QString bcp_47_rs::Text(const char *name)
{
    TMessages &m = messages();
    const QString key = fullName(name);
    {
        QReadLocker lock(&m.lock);
        const auto it = m.current.constFind(key);
        if (it != m.current.constEnd())
            return it.value();
    }
    return m.english.value(key);
}

QString bcp_47_rs::EnglishText(const char *name) { return messages().english.value(fullName(name)); }

QStringList bcp_47_rs::Names() { return messages().names; }

void bcp_47_rs::SetTranslations(const QHash<QString, QString> &byFullName)
{
    TMessages &m = messages();
    QHash<QString, QString> kept;
    for (auto it = byFullName.constBegin(); it != byFullName.constEnd(); ++it)
        if (!it.value().isEmpty())
            kept.insert(it.key(), it.value());
    QWriteLocker lock(&m.lock);
    m.current = kept;
}

QString FormatResourceString(const QString &format, const QStringList &args)
{
    QString out;
    out.reserve(format.size() + 32);
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        int index = -1;
        if (format.at(j).isDigit()) {
            qsizetype k = j;
            int n = 0;
            while (k < format.size() && format.at(k).isDigit())
                n = n * 10 + format.at(k++).digitValue();
            if (k < format.size() && format.at(k) == QLatin1Char(':')) {
                index = n;
                j = k + 1;
            }
        }
        if (j < format.size() && (format.at(j) == QLatin1Char('s') || format.at(j) == QLatin1Char('S'))) {
            const int use = index >= 0 ? index : next;
            out += use < args.size() ? args.at(use) : QString();
            next = use + 1;
            i = j;
            continue;
        }
        out += c; // not a placeholder this formatter knows: keep it
    }
    return out;
}
