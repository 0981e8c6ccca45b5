#pragma once
// Legacy language codes (ISO 639-2 of ChapterLanguage/TagLanguage, country codes of
// ChapterCountry) and IETF BCP 47 tags, both ways. Everything goes through the tag parser and
// composer, so only valid tags in canonical form come out. The lists are the caller's; an item
// counts as present when the list holds it without regard to case.
#include <QString>
#include <QStringList>
#include <QStringView>

// The legacy codes are read and written as mkvmerge reads and writes them, by its own tables
// (data/langtags/legacy_*.json, made by asking it): one conversion for chapters and tags, files
// and Matroska files alike.

// The language of the tag mkvmerge makes of a legacy language code (ISO 639-2, B or T, ISO
// 639-1, the private range qaa..qtz and a few withdrawn codes; "ger" gives "de", "iw" "he");
// empty for a code mkvmerge refuses (unknown, not lower-case, blanks around it).
QString LegacyLanguageToIETF(QStringView code);
// The region of the tag mkvmerge makes of a legacy country code (the Internet's country codes,
// which Matroska files used: "uk" gives GB; the registry's two-letter regions, deprecated ones
// by their successor, "tp" TL; the three-letter codes of ISO 3166), in any case; empty for a
// code mkvmerge refuses.
QString LegacyCountryToRegion(QStringView code);
// The country code mkvmerge writes for a region of a tag ("uk" for GB); empty for a region it
// writes none for (private use, numbers).
QString RegionToLegacyCountry(QStringView region);

// The tag mkvmerge makes of a TagLanguage: a legacy code as LegacyLanguageToIETF reads it, else
// the text read as a tag in its canonical form (mkvmerge takes "ENG", "yue" and "en-GB" there);
// empty when it refuses the text.
QString TagLanguageToIETF(const QString &text);

// Appends the tags made from the legacy codes (each language with each country, or each
// language alone when there are no countries) unless present; codes mkvmerge refuses add
// nothing (readers that may refuse a file check them first). With clear, empties the legacy
// lists afterwards (countries may be null).
void AddIETFFromLegacyLanguages(QStringList &tags, QStringList &languages, QStringList *countries, bool clear);
// Replaces the legacy lists by the codes mkvmerge writes for the tags: the language row's ISO
// 639-2 code ("und" for a language without one, a private-use code as it stands) and the
// country of the region. Invalid tags contribute what was read before the failure.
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
