#pragma once
// Legacy language codes (ISO 639-2 of ChapterLanguage/TagLanguage, country codes of
// ChapterCountry) and IETF BCP 47 tags, both ways. Everything goes through the tag parser and
// composer, so only valid tags in canonical form come out. The lists are the caller's; an item
// counts as present when the list holds it without regard to case.
#include <QString>
#include <QStringList>

// Appends the tags made from the legacy codes (each language with each country, or each
// language alone when there are no countries) unless present; with clear, empties the legacy
// lists afterwards (countries may be null).
void AddIETFFromLegacyLanguages(QStringList &tags, QStringList &languages, QStringList *countries, bool clear);
// Replaces the legacy lists by the codes of the tags: the language row's ISO 639-2 code ("und"
// for a language without one) and the lower-cased two-letter region. Invalid tags contribute what was read before the failure.
void AddLegacyFromIETFLanguages(const QStringList &tags, QStringList &languages, QStringList *countries);
// The one legacy language code of the tag, or empty.
QString IETFToLegacyLanguage(const QString &tag);
// The language subtag for a legacy code, or the code unchanged when it is unknown.
QString LanguageToBCP47(const QString &code);
// The English description of the language of a tag (isIETF) or of a code, or empty.
QString LanguageDescription(const QString &code, bool isIETF);
// The canonical text of a valid tag, else empty.
QString NormalizeLanguageTag(const QString &tag);
// Replaces the list by the valid tags of a comma text, canonical and in their order.
void SetIETFListFromCommaText(const QString &text, QStringList &list);
