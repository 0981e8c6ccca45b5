/*
 * Turns the registry tables and the current options into caption lists for the tag dialog, and a
 * typed tag into a status with texts. Each list item but the empty first one carries its row
 * number, from which LanguageTagDialogCaption can make the caption again without a rebuild.
 * Options are read afresh on every call and nothing is cached, so a list built earlier keeps its
 * old captions and rows until it is built again. The verdict's texts come from the message store
 * that LoadLanguageTagDialogTexts fills, so the language has to be loaded before a tag is judged.
 */
#include "LanguageTagDialogLists.h"

#include "LanguageLists.h"
#include "base/Texts.h"

#include "LanguageTablesData.h"

#include <algorithm>
#include <cstring>

namespace {

// Item 0 is left out of the sort, so the list must already hold it: with an empty vector begin() +
// 1 would be out of range. Captions equal but for case keep their table order.
void sortByCaption(TTagList &items)
{
    std::stable_sort(items.begin() + 1, items.end(), [](const TTagListItem &a, const TTagListItem &b) {
        return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0;
    });
}

// The row must lie inside this very table, since the number is a pointer difference; a pointer to
// a copy of the row would give a meaningless one.
template <class Row> int rowIndex(const std::vector<Row> &table, const Row *row)
{
    return int(row - table.data());
}

// With the favourites-only option but no favourites the table is listed after all, so the list
// does not end up empty. In the full list a favourite that passes the filters shows twice: at the
// top and in its sorted place.
TTagList languages()
{
    const bool codesFirst = GetCodesAtFirstPlace();
    const auto &table = LanguageTable();
    const auto &favs = LanguageFavRecords();
    TTagList items{{}};
    if (!(GetLanguagesOftenOnly() && !favs.isEmpty())) {
        const bool deprecated = GetShowDeprecatedCodes();
        const bool all = GetUseISO639_3and5();
        items.reserve(table.size() + favs.size() + 1);
        for (size_t i = 0; i < table.size(); ++i) {
            const TLanguage &row = table[i];
            if ((row.Deprecated && !deprecated) || (!row.IsISO639_2 && !all))
                continue;
            items.push_back({LanguageRecordCaption(&row, codesFirst, false), int(i)});
        }
        sortByCaption(items);
        if (!codesFirst) {
            // Captions that begin with digits or signs go to the end.
            const auto a = std::find_if(items.begin() + 1, items.end(), [](const TTagListItem &it) {
                return it.Caption.startsWith(QLatin1Char('A'));
            });
            // Just what sorted before the first capital A moves: "!Kung", "Abkhazian", "Zulu"
            // becomes "Abkhazian", "Zulu", "!Kung". With no such caption the sorted order stays.
            if (a != items.end())
                std::rotate(items.begin() + 1, a, items.end());
        }
    }
    // Counting from 1 keeps the empty item first and the favourites in their own order. They pass
    // no filter, so a deprecated favourite is listed even while deprecated codes are hidden.
    int at = 1;
    for (const auto &fav : favs)
        items.insert(items.begin() + at++, {LanguageRecordCaption(fav.second, codesFirst, false), rowIndex(table, fav.second)});
    return items;
}

TTagList regions()
{
    const bool codesFirst = GetCodesAtFirstPlace();
    const auto &table = RegionTable();
    const auto &favs = RegionFavRecords();
    TTagList items{{}};
    if (!(GetRegionsOftenOnly() && !favs.isEmpty())) {
        const bool deprecated = GetShowDeprecatedCodes();
        for (size_t i = 0; i < table.size(); ++i)
            if (!table[i].Deprecated || deprecated)
                items.push_back({RegionRecordCaption(&table[i], codesFirst), int(i)});
        sortByCaption(items);
    }
    int at = 1;
    for (const auto &fav : favs)
        items.insert(items.begin() + at++, {RegionRecordCaption(fav.second, codesFirst), rowIndex(table, fav.second)});
    return items;
}

// Every row of a table (deprecated ones only when shown), sorted by caption.
template <class Row, class Caption, class Deprecated>
TTagList plainList(const std::vector<Row> &table, Caption caption, Deprecated isDeprecated)
{
    const bool codesFirst = GetCodesAtFirstPlace();
    const bool deprecated = GetShowDeprecatedCodes();
    TTagList items{{}};
    for (size_t i = 0; i < table.size(); ++i)
        if (!isDeprecated(table[i]) || deprecated)
            items.push_back({caption(&table[i], codesFirst), int(i)});
    sortByCaption(items);
    return items;
}

template <class Row> bool deprecatedFlag(const Row &row) { return row.Deprecated; }
template <class Row> bool never(const Row &) { return false; }

} // namespace

// Takes one list value; a combined set such as dlAll matches no case and gives just the empty
// item.
TTagList BuildLanguageTagDialogList(TLanguageTagDialogList list)
{
    switch (list) {
    case dlLanguage: return languages();
    case dlExtLang: return plainList(ExtLangTable(), ExtLangRecordCaption, deprecatedFlag<TExtLang>);
    case dlScript: return plainList(ScriptTable(), ScriptRecordCaption, never<TScript>);
    case dlRegion: return regions();
    case dlVariants: return plainList(VariantTable(), VariantRecordCaption, deprecatedFlag<TVariant>);
    case dlExtensions: return plainList(ExtensionTable(), ExtensionRecordCaption, never<TExtensions>);
    case dlGrandfathered: return plainList(GrandfatheredTable(), GrandfatheredRecordCaption, deprecatedFlag<TGrandfathered>);
    default: return TTagList{{}};
    }
}

QString LanguageTagDialogCaption(TLanguageTagDialogList list, int row)
{
    const bool c = GetCodesAtFirstPlace();
    // Row -1, the empty item, and rows past the end become a null record, for which the caption
    // functions return an empty string.
    auto at = [row](const auto &table) { return row >= 0 && size_t(row) < table.size() ? &table[size_t(row)] : nullptr; };
    switch (list) {
    case dlLanguage: return LanguageRecordCaption(at(LanguageTable()), c, false);
    case dlExtLang: return ExtLangRecordCaption(at(ExtLangTable()), c);
    case dlScript: return ScriptRecordCaption(at(ScriptTable()), c);
    case dlRegion: return RegionRecordCaption(at(RegionTable()), c);
    case dlVariants: return VariantRecordCaption(at(VariantTable()), c);
    case dlExtensions: return ExtensionRecordCaption(at(ExtensionTable()), c);
    case dlGrandfathered: return GrandfatheredRecordCaption(at(GrandfatheredTable()), c);
    default: return {};
    }
}

TLanguageTagVerdict JudgeLanguageTag(const QString &text)
{
    TLanguageTagVerdict v;
    v.Result = ParseLanguageTag(text);
    TLanguageBCP47 &tag = *v.Result;
    if (tag.Valid) {
        v.CurrentTag = ComposeLanguageTag(tag);
        v.ParserMessage = bcp_47_rs::Text("rsnoerrorfound");
        // Grandfathered and private-use-only tags are parsed without a language record and so get
        // the plain OK text; the warning is for a known language outside ISO 639-2.
        if (tag.LanguageRecord && !tag.LanguageRecord->IsISO639_2) {
            v.StatusText = FormatResourceString(bcp_47_rs::Text("rswarninglanguagetag"), {tag.Language});
            v.Status = stWarnig;
        } else {
            v.StatusText = bcp_47_rs::Text("rsvalidlanguagetag");
            v.Status = stOK;
        }
    } else {
        v.StatusText = bcp_47_rs::Text("rsnovalidlanguagetag");
        v.ParserMessage = tag.Status;
        v.Status = stError;
    }
    return v;
}

QString LanguageTagDialogLanguage()
{
    const QString name = LanguageName();
    return name == QLatin1String("ger_def") || name == QLatin1String("ger") ? QStringLiteral("de") : QStringLiteral("en");
}

void LoadLanguageTagDialogTexts(const QString &language)
{
    // Stays empty for a language other than "de"; storing the empty set then drops earlier
    // translations, which brings the English texts back.
    QHash<QString, QString> texts;
    for (int t = 0; language == QLatin1String("de") && t < langtag_data::TableCount; ++t) {
        const langtag_data::TTable &table = langtag_data::Tables[t];
        if (std::strcmp(table.Name, "german_bcp_47_rs.json") != 0)
            continue;
        int name = -1, text = -1;
        for (int c = 0; c < table.ColumnCount; ++c) {
            if (std::strcmp(table.Columns[c], "Name") == 0)
                name = c;
            else if (std::strcmp(table.Columns[c], "Text") == 0)
                text = c;
        }
        auto cell = [&](int row, int column) {
            const langtag_data::TCell &c = table.Cells[row * table.ColumnCount + column];
            return QString(reinterpret_cast<const QChar *>(langtag_data::Pool + c.Offset), c.Size);
        };
        // Names go in as the file has them, and look-ups use the full name with its "bcp_47_rs."
        // prefix, so a name without it would not be found.
        for (int r = 0; name >= 0 && text >= 0 && r < table.RowCount; ++r)
            texts.insert(cell(r, name), cell(r, text));
    }
    bcp_47_rs::SetTranslations(texts);
}
