#include "LegacyLanguages.h"

#include "LanguageTags.h"

namespace {

void appendUnlessPresent(QStringList &list, const QString &item)
{
    if (!list.contains(item, Qt::CaseInsensitive))
        list.append(item);
}

} // namespace

void AddIETFFromLegacyLanguages(QStringList &tags, QStringList &languages, QStringList *countries, bool clear)
{
    QStringList candidates;
    if (countries && !countries->isEmpty()) {
        for (const QString &language : std::as_const(languages))
            for (const QString &country : std::as_const(*countries))
                candidates << language + QLatin1Char('-') + country;
    } else {
        candidates = languages;
    }
    for (const QString &candidate : std::as_const(candidates)) {
        auto tag = ParseLanguageTag(candidate);
        if (tag->Valid)
            appendUnlessPresent(tags, ComposeLanguageTag(*tag));
    }
    if (clear) {
        languages.clear();
        if (countries)
            countries->clear();
    }
}

void AddLegacyFromIETFLanguages(const QStringList &tags, QStringList &languages, QStringList *countries)
{
    languages.clear();
    if (countries)
        countries->clear();
    for (const QString &text : tags) {
        const auto tag = ParseLanguageTag(text);
        if (const TLanguage *row = tag->LanguageRecord) {
            // mkvmerge refuses a chapter whose legacy code is no ISO 639-2 code (ase, yue).
            appendUnlessPresent(languages, row->IsISO639_2 && !row->Code3.isEmpty() ? row->Code3 : QStringLiteral("und"));
        }
        if (countries && tag->RegionRecord && !tag->RegionRecord->Alpha2.isEmpty())
            appendUnlessPresent(*countries, tag->RegionRecord->Alpha2.toLower());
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
        return tag->Valid && tag->LanguageRecord ? tag->LanguageRecord->Description : QString();
    }
    const TLanguage *row = FindLanguageRecord(code);
    return row ? row->Description : QString();
}

QString NormalizeLanguageTag(const QString &tag)
{
    auto parsed = ParseLanguageTag(tag);
    return parsed->Valid ? ComposeLanguageTag(*parsed) : QString();
}

void SetIETFListFromCommaText(const QString &text, QStringList &list)
{
    list.clear();
    if (!text.isEmpty()) {
        for (QString item : text.split(QLatin1Char(','))) {
            item = item.trimmed();
            if (item.size() >= 2 && item.startsWith(QLatin1Char('"')) && item.endsWith(QLatin1Char('"')))
                item = item.mid(1, item.size() - 2);
            list << item;
        }
    }
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const QString tag = NormalizeLanguageTag(list[i]);
        if (tag.isEmpty())
            list.removeAt(i);
        else
            list[i] = tag;
    }
}
