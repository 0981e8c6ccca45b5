// Registry tables, their lookups and captions. The rows are compiled in, in their final form
// (data/langtags/*.json, made by tools/make_langtags.py and turned into C++ tables by
// tools/make_language_tables.cpp at build time); the rows of a table are made on first use.
#include "LanguageTags.h"

#include "LanguageTablesData.h"

#include <QReadWriteLock>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using langtag_data::Pool;

// One compiled data file: cells are read by column position, looked up once per table (col()).
struct TDataFile
{
    // Null when the file is not among the compiled tables. rows() is then 0 and col() and find()
    // give -1, so loops over the file do nothing and look-ups find nothing. text() and flag()
    // check just the column, so give them a column from col() or a row that find() returned.
    const langtag_data::TTable *table = nullptr;

    int rows() const { return table ? table->RowCount : 0; }
    int col(const char *column) const
    {
        for (int i = 0; table && i < table->ColumnCount; ++i)
            if (std::strcmp(table->Columns[i], column) == 0)
                return i;
        return -1;
    }
    // The text points into the pool: nothing is copied.
    QString text(int row, int column) const
    {
        if (column < 0)
            return QString();
        // Cells lie row after row: with 10 columns, row 2 and column 3 is cell 23. The string
        // borrows the pool's memory, which lasts as long as the program; changing the string first
        // gives it memory of its own, so the pool is not written.
        const langtag_data::TCell &c = table->Cells[row * table->ColumnCount + column];
        return QString::fromRawData(reinterpret_cast<const QChar *>(Pool + c.Offset), c.Size);
    }
    bool flag(int row, int column) const
    {
        return column >= 0 && table->Cells[row * table->ColumnCount + column].Flag;
    }
    QString text(int row, const char *column) const { return text(row, col(column)); }
    bool flag(int row, const char *column) const { return flag(row, col(column)); }

    // The first row, in table order, that holds key in one of the indexed columns; -1: none.
    int find(QStringView key) const
    {
        if (!table || !table->Index)
            return -1;
        // Both sides are compared by UTF-16 code unit, the order the index is sorted in; another
        // ordering would make the binary search miss keys. Case counts too, so the key must
        // already have the index's letter case.
        const std::u16string_view wanted(key.utf16(), size_t(key.size()));
        auto keyOf = [](const langtag_data::TIndexEntry &e) {
            return std::u16string_view(Pool + e.Offset, e.Size);
        };
        const langtag_data::TIndexEntry *end = table->Index + table->IndexSize;
        const langtag_data::TIndexEntry *it = std::lower_bound(
            table->Index, end, wanted,
            [&](const langtag_data::TIndexEntry &e, std::u16string_view k) { return keyOf(e) < k; });
        // lower_bound stops at the first key not below the wanted one: with "de" and "en" in the
        // index, "df" lands on "en", and the equality test turns that into -1.
        return it != end && keyOf(*it) == wanted ? it->Row : -1;
    }
};

// The rows of the language table take some 1.5 MB: the pages are made in one call rather than
// one fault at a time as the rows are filled (about a thousand of faults, which cost more than
// filling the rows). Without the call (older kernels) the faults come as before.
void prefault(void *data, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The start rounds up and the end rounds down, so just whole pages inside the buffer are
    // touched. With 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000, two pages. A
    // buffer without a whole page gives to <= from and is skipped.
    const uintptr_t from = (uintptr_t(data) + page - 1) & ~(page - 1);
    const uintptr_t to = (uintptr_t(data) + size) & ~(page - 1);
    if (page > 0 && to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

TDataFile dataFile(const char *name)
{
    for (int i = 0; i < langtag_data::TableCount; ++i)
        if (std::strcmp(langtag_data::Tables[i].Name, name) == 0)
            return TDataFile{&langtag_data::Tables[i]};
    qWarning("language table %s is missing", name);
    return TDataFile();
}

// The tables are filled together in the constructor and constant afterwards, so the row pointers
// handed out by the Find functions stay good. Vector index equals file row, because find() returns
// file rows: a row skipped, sorted or inserted while filling would make the look-ups return wrong
// records.
struct TTables
{
    std::vector<TLanguage> languages;
    std::vector<TExtLang> extLangs;
    std::vector<TScript> scripts;
    std::vector<TRegion> regions;
    std::vector<TVariant> variants;
    std::vector<TExtensions> extensions;
    std::vector<TGrandfathered> grandfathered;

    // The look-ups go to the compiled indexes (grandfathered tags by their lower-cased text).
    TDataFile languageFile = dataFile("languages.json");
    TDataFile extLangFile = dataFile("extlangs.json");
    TDataFile scriptFile = dataFile("scripts.json");
    TDataFile regionFile = dataFile("regions.json");
    TDataFile variantFile = dataFile("variants.json");
    TDataFile grandfatheredFile = dataFile("grandfathered.json");

    TTables()
    {
        {
            const TDataFile &f = languageFile;
            const int cSubtag = f.col("Subtag"), cCode3 = f.col("Code3"), cCodeT = f.col("CodeT"),
                      cIs2 = f.col("IsISO639_2"), cIs3 = f.col("IsISO639_3"), cIs5 = f.col("IsISO639_5"),
                      cSuppress = f.col("SuppressScript"), cDeprecated = f.col("Deprecated"),
                      cPreferred = f.col("PreferredValue"), cDescription = f.col("Description");
            // The reserve comes before prefault, which needs the allocated buffer, and it keeps
            // emplace_back from moving the rows to another buffer whose pages were not made ready.
            languages.reserve(size_t(f.rows()));
            prefault(languages.data(), languages.capacity() * sizeof(TLanguage));
            for (int r = 0; r < f.rows(); ++r) {
                TLanguage &l = languages.emplace_back();
                l.Subtag = f.text(r, cSubtag);
                l.Code3 = f.text(r, cCode3);
                l.CodeT = f.text(r, cCodeT);
                l.IsISO639_2 = f.flag(r, cIs2);
                l.IsISO639_3 = f.flag(r, cIs3);
                l.IsISO639_5 = f.flag(r, cIs5);
                l.SuppressScript = f.text(r, cSuppress);
                l.Deprecated = f.flag(r, cDeprecated);
                l.PreferredValue = f.text(r, cPreferred);
                l.Description = f.text(r, cDescription);
            }
        }
        {
            const TDataFile &f = extLangFile;
            for (int r = 0; r < f.rows(); ++r)
                extLangs.push_back({f.text(r, "Subtag"), f.flag(r, "Deprecated"), f.text(r, "Prefix"),
                                    f.text(r, "Description")});
        }
        {
            const TDataFile &f = scriptFile;
            for (int r = 0; r < f.rows(); ++r)
                scripts.push_back({f.text(r, "Code"), f.text(r, "Number"), f.text(r, "Name")});
        }
        {
            const TDataFile &f = regionFile;
            for (int r = 0; r < f.rows(); ++r) {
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
        }
        {
            const TDataFile &f = variantFile;
            for (int r = 0; r < f.rows(); ++r)
                variants.push_back({f.text(r, "Subtag"), f.flag(r, "Deprecated"), f.text(r, "Description"),
                                    f.text(r, "Prefixes")});
        }
        {
            const TDataFile f = dataFile("extensions.json");
            for (int r = 0; r < f.rows(); ++r) {
                const QString s = f.text(r, "Singleton");
                extensions.push_back({s.isEmpty() ? QChar() : s.at(0), f.text(r, "Description")});
            }
        }
        {
            const TDataFile &f = grandfatheredFile;
            for (int r = 0; r < f.rows(); ++r)
                grandfathered.push_back({f.text(r, "Tag"), f.flag(r, "Deprecated"),
                                         f.text(r, "PreferredValue"), f.text(r, "Description")});
        }
    }
};

const TTables &tagTables()
{
    // Built by whichever thread gets here first; C++ makes the others wait until it is complete.
    // The preload thread counts on this: a call that comes during its reading simply blocks until
    // the tables are there.
    static const TTables t;
    return t;
}

template <class Row>
const Row *rowAt(const std::vector<Row> &table, const TDataFile &file, const QString &key)
{
    const int row = file.find(key);
    return row < 0 || size_t(row) >= table.size() ? nullptr : &table[size_t(row)];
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

// Codes "de" and text "German" give "de German" or "German (de)".
QString layoutCaption(const QString &codes, const QString &text, bool codesFirst)
{
    if (codesFirst)
        return codes + QLatin1Char(' ') + text;
    return text + QStringLiteral(" (") + codes + QLatin1Char(')');
}

} // namespace

// The first call of any of these getters builds all seven tables, so touching this one is enough
// to preload them all.
const std::vector<TLanguage> &LanguageTable() { return tagTables().languages; }
const std::vector<TExtLang> &ExtLangTable() { return tagTables().extLangs; }
const std::vector<TScript> &ScriptTable() { return tagTables().scripts; }
const std::vector<TRegion> &RegionTable() { return tagTables().regions; }
const std::vector<TVariant> &VariantTable() { return tagTables().variants; }
const std::vector<TExtensions> &ExtensionTable() { return tagTables().extensions; }
const std::vector<TGrandfathered> &GrandfatheredTable() { return tagTables().grandfathered; }

// An exact match on any of the three codes, case included. An empty code matches a row with an
// empty column, which the Find functions rule out by returning early, so test for it before
// calling.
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
    // The table is asked first, so the replacements below apply just to codes it does not hold.
    if (const TLanguage *row = rowAt(t.languages, t.languageFile, key))
        return row;
    // Withdrawn ISO 639-2 codes still met in old files.
    QString mapped;
    // For example "MOL" is lower-cased, not found, mapped to "rum" and looked up again; the result
    // is the record of that code, or null if that is missing as well.
    if (key == QLatin1String("scr"))
        mapped = QStringLiteral("hrv");
    else if (key == QLatin1String("scc"))
        mapped = QStringLiteral("srp");
    else if (key == QLatin1String("mol"))
        mapped = QStringLiteral("rum");
    else
        return nullptr;
    return rowAt(t.languages, t.languageFile, mapped);
}

const TExtLang *FindExtLangRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().extLangs, tagTables().extLangFile, code.toLower());
}

const TScript *FindScriptRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    QString key = code.toLower();
    // Gives the capitalised form that is looked up: "LATN" becomes "latn", then "Latn". The first
    // character exists because empty codes have already returned.
    key[0] = key.at(0).toUpper();
    return rowAt(tagTables().scripts, tagTables().scriptFile, key);
}

const TRegion *FindRegionRecord(const QString &code)
{
    // "000" never yields a record; the parser accepts it under the muxer's rules without coming
    // here.
    if (code.isEmpty() || code == QLatin1String("000"))
        return nullptr;
    const QString key = isWholeNumber(code) ? code : code.toUpper();
    return rowAt(tagTables().regions, tagTables().regionFile, key);
}

const TVariant *FindVariantRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().variants, tagTables().variantFile, code.toLower());
}

const TGrandfathered *FindGrandfatheredRecord(const QString &code)
{
    if (code.isEmpty())
        return nullptr;
    return rowAt(tagTables().grandfathered, tagTables().grandfatheredFile, code.toLower());
}

// The key is compared as given, with no change of case. An unknown file, an unknown key and an
// empty cell all come back as an empty string, so the caller cannot tell them apart by the result.
QString FindLegacyCodeRow(const char *file, QStringView key)
{
    if (key.isEmpty())
        return {};
    const TDataFile f = dataFile(file);
    const int row = f.find(key);
    // The value is taken by position, from the second column, so a file used here needs its
    // columns in that order.
    return row < 0 ? QString() : f.text(row, 1);
}

QString LanguageRecordTag(const TLanguage *row)
{
    if (!row)
        return {};
    // The subtag wins; Code3 stands in for rows without one. SetLanguageRecord uses this too, so
    // it decides what language text a parsed tag carries.
    return row->Subtag.isEmpty() ? row->Code3 : row->Subtag;
}

// A row with Subtag "de", Code3 "ger" and Description "German" gives "German (de,ger)", with
// tagOnly "German (de)", and with codesFirst "de,ger German". If one code is empty the other
// stands alone, without the comma.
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

// The names and English texts are filled by the constructor and not changed later, so they are
// read without the lock; it guards just the translations, which SetTranslations replaces while
// other threads may be reading.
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
        for (int i = 0; i < langtag_data::TableCount; ++i) {
            const TDataFile f{&langtag_data::Tables[i]};
            // The comparison covers the first nine characters, so "german_bcp_47_rs.json" is not
            // taken as a source of English texts.
            if (std::strncmp(f.table->Name, "bcp_47_rs", 9) != 0)
                continue;
            const bool converted = f.col("English text") >= 0;
            const int cName = f.col(converted ? "name" : "Name");
            const int cText = f.col(converted ? "English text" : "Text");
            for (int r = 0; r < f.rows(); ++r) {
                // A bare "rsnoerrorfound" becomes "bcp_47_rs.rsnoerrorfound", the form that
                // fullName() makes for look-ups.
                QString name = f.text(r, cName);
                // The dialog's tables name their strings without the group.
                if (!name.isEmpty() && !name.contains(QLatin1Char('.')))
                    name.prepend(QStringLiteral("bcp_47_rs."));
                QString text = f.text(r, cText);
                // Two characters are the minimum, or a text of one lone quote mark would count as
                // both its start and its end. A quoted text of 11 characters shrinks to the 9
                // between the quotes.
                if (converted && text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
                    text = text.mid(1, text.size() - 2);
                // The first text for a name wins. The tables are sorted by name, so that is the
                // file that comes first by name, and the list of names stays free of duplicates.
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
        // The lock ends with this block, and a translation is copied out while it is held. The
        // English fallback after it needs no lock, and gives an empty string for an unknown name.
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
    // Empty translations are dropped, or Text() would show nothing instead of the English text.
    // The set is prepared before the lock is taken, so readers wait just for the assignment, which
    // replaces the former set as a whole.
    QHash<QString, QString> kept;
    for (auto it = byFullName.constBegin(); it != byFullName.constEnd(); ++it)
        if (!it.value().isEmpty())
            kept.insert(it.key(), it.value());
    QWriteLocker lock(&m.lock);
    m.current = kept;
}

// Replaces %s and %N:s, with N counted from 0, and turns %% into one percent sign. A placeholder
// without a number takes the argument after the last one used: "%1:s, %s" with a, b, c gives "b,
// c".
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
            // Digits count as an argument number just when a colon follows; in "%5s" j stays on
            // the digit, so the text is kept as it is.
            if (k < format.size() && format.at(k) == QLatin1Char(':')) {
                index = n;
                j = k + 1;
            }
        }
        if (j < format.size() && (format.at(j) == QLatin1Char('s') || format.at(j) == QLatin1Char('S'))) {
            const int use = index >= 0 ? index : next;
            // An argument that is not there leaves an empty string, so a text with too many
            // placeholders still formats.
            out += use < args.size() ? args.at(use) : QString();
            next = use + 1;
            i = j;
            continue;
        }
        out += c; // not a placeholder this formatter knows: keep it
    }
    return out;
}
