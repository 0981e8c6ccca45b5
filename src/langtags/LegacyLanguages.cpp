/*
 * Converts language and country codes between the legacy lists and language tags, for single codes
 * and for whole lists. The single-code functions are lookups in three legacy tables by way of
 * FindLegacyCodeRow, and the list functions combine them with the tag parser. Towards tags,
 * languages and countries are multiplied; towards legacy codes, each tag is parsed and its
 * language and region rows are mapped separately. An empty string is the answer for "no such code"
 * throughout, and the list functions skip such entries.
 */
#include "LegacyLanguages.h"

#include "LanguageTags.h"

namespace {

void appendUnlessPresent(QStringList &list, const QString &item)
{
    if (!list.contains(item, Qt::CaseInsensitive))
        list.append(item);
}

} // namespace

QString LegacyLanguageToIETF(QStringView code)
{
    return FindLegacyCodeRow("legacy_languages.json", code);
}

QString LegacyCountryToRegion(QStringView code)
{
    // The table holds lower-case codes; mkvmerge reads them in any case.
    for (QChar c : code) {
        // The first upper-case letter settles it: the whole code is lower-cased and looked up
        // once. A code without one is looked up without a copy.
        if (c.isUpper())
            return FindLegacyCodeRow("legacy_countries.json", code.toString().toLower());
    }
    return FindLegacyCodeRow("legacy_countries.json", code);
}

QString RegionToLegacyCountry(QStringView region)
{
    return FindLegacyCodeRow("legacy_countries_written.json", region);
}

QString TagLanguageToIETF(const QString &text)
{
    const QString tag = LegacyLanguageToIETF(text);
    return tag.isEmpty() ? NormalizeLanguageTag(text) : tag;
}

void AddIETFFromLegacyLanguages(QStringList &tags, QStringList &languages, QStringList *countries, bool clear)
{
    QStringList regions;
    if (countries) {
        for (const QString &country : std::as_const(*countries)) {
            const QString region = LegacyCountryToRegion(country);
            if (!region.isEmpty() && !regions.contains(region))
                regions << region;
        }
    }
    for (const QString &code : std::as_const(languages)) {
        const QString language = LegacyLanguageToIETF(code);
        if (language.isEmpty())
            continue;
        // Also taken when countries were given but none gave a region, so the languages are not
        // lost. Otherwise "eng" and "ger" with "uk" give en-GB and de-GB.
        if (regions.isEmpty())
            appendUnlessPresent(tags, language);
        for (const QString &region : std::as_const(regions))
            appendUnlessPresent(tags, language + QLatin1Char('-') + region);
    }
    // Has to come last, since both loops read these lists. Codes that gave no tag are dropped here
    // as well.
    if (clear) {
        languages.clear();
        if (countries)
            countries->clear();
    }
}

void AddLegacyFromIETFLanguages(const QStringList &tags, QStringList &languages, QStringList *countries)
{
    // The output lists are emptied before tags is read, so neither may be the same object as tags.
    languages.clear();
    if (countries)
        countries->clear();
    for (const QString &text : tags) {
        const auto tag = ParseLanguageTag(text);
        const TLanguage *row = tag->LanguageRecord;
        // A deprecated language (iw) is written as its successor's (heb).
        if (row && row->Deprecated && !row->PreferredValue.isEmpty()) {
            // Follows a single step only; when the successor has no row, the deprecated row stays
            // in use.
            if (const TLanguage *successor = FindLanguageRecord(row->PreferredValue))
                row = successor;
        }
        if (row) {
            // mkvmerge refuses a chapter whose legacy code is no ISO 639-2 code (ase, yue).
            appendUnlessPresent(languages, row->IsISO639_2 && !row->Code3.isEmpty() ? row->Code3 : QStringLiteral("und"));
        } else {
            // A code of the private range (qtz) has no row: it is its own legacy code.
            const qsizetype dash = text.indexOf(QLatin1Char('-'));
            // For "qtz-DE" the dash is at 3, which leaves "qtz"; without a dash the whole text is
            // taken. The code counts only if the table maps it to itself.
            const QStringView language = QStringView(text).first(dash < 0 ? text.size() : dash);
            if (language.size() == 3 && LegacyLanguageToIETF(language) == language)
                appendUnlessPresent(languages, language.toString());
        }
        // Duplicates are dropped from each list on its own, so positions don't correspond: en-GB
        // and de-GB give two languages but one country.
        if (countries && tag->RegionRecord) {
            const QString country = RegionToLegacyCountry(tag->RegionRecord->Alpha2);
            if (!country.isEmpty())
                appendUnlessPresent(*countries, country);
        }
    }
}

QString IETFToLegacyLanguage(const QString &tag)
{
    QStringList languages;
    AddLegacyFromIETFLanguages(QStringList{tag}, languages, nullptr);
    return languages.size() == 1 ? languages.first() : QString();
}

QString LanguageToBCP47(const QString &code)
{
    const TLanguage *row = FindLanguageRecord(code);
    return row ? LanguageRecordTag(row) : code;
}

QString LanguageDescription(const QString &code, bool isIETF)
{
    if (isIETF) {
        const auto tag = ParseLanguageTag(code);
        // Stricter than AddLegacyFromIETFLanguages: a known language in an otherwise invalid tag
        // gives no description.
        return tag->Valid && tag->LanguageRecord ? tag->LanguageRecord->Description : QString();
    }
    const TLanguage *row = FindLanguageRecord(code);
    return row ? row->Description : QString();
}

QString NormalizeLanguageTag(const QString &tag)
{
    auto parsed = ParseLanguageTag(tag);
    // ComposeLanguageTag also returns text for invalid parts, so Valid must be tested first.
    return parsed->Valid ? ComposeLanguageTag(*parsed) : QString();
}

void SetIETFListFromCommaText(const QString &text, QStringList &list)
{
    list.clear();
    if (!text.isEmpty()) {
        for (QString item : text.split(QLatin1Char(','))) {
            item = item.trimmed();
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
                item = item.mid(1, item.size() - 2);
            list << item;
        }
    }
    // Runs backwards so that removeAt shifts only items already handled. Repeated tags are kept.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString tag = NormalizeLanguageTag(list[i]);
        if (tag.isEmpty())
            list.removeAt(i);
        else
            list[i] = tag;
    }
}
