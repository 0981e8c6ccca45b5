#pragma once
// IETF BCP 47 language tags: the registry tables with their lookups and captions, and the
// tag parser and composer. The tables are constant for the whole run; lookups return a
// pointer into them (or nullptr) and rows are never copied or freed by their users.
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// ---- Registry rows -----------------------------------------------------------------------

struct TLanguage
{
    QString Subtag;          // ISO 639-1 code, then the registry subtag; empty when none
    QString Code3;           // ISO 639-2/B code, else the ISO 639-3/-5 code (= registry subtag)
    QString CodeT;           // ISO 639-2/T code where it differs from Code3
    bool IsISO639_2 = false;
    bool IsISO639_3 = false;
    bool IsISO639_5 = false;
    QString SuppressScript;
    bool Deprecated = false;
    QString PreferredValue;
    QString Description;
};

struct TExtLang
{
    QString Subtag;
    bool Deprecated = false;
    QString Prefix;
    QString Description;
};

struct TScript
{
    QString Code;   // Latn
    QString Number; // 215
    QString Name;
};

struct TRegion
{
    QString Alpha2;
    QString Alpha3;
    QString Number; // "000" where there is none
    bool IsCountry = false;
    bool Deprecated = false;
    QString PreferredValue;
    QString Name;
    QString OfficialName;
};

struct TVariant
{
    QString Subtag;
    bool Deprecated = false;
    QString Description;
    QString Prefixes; // joined by "," without blanks; empty: any tag
};

struct TExtensions
{
    QChar Singleton;
    QString Description;
};

struct TGrandfathered
{
    QString Tag;
    bool Deprecated = false;
    QString PreferredValue;
    QString Description;
};

// What a tag (or a variant prefix) has, for the variant prefix check.
struct TRestrictions
{
    bool ExtLang = false;
    bool Script = false;
    bool Region = false;
    bool Variants = false;
};

// ---- Tables --------------------------------------------------------------------------------

const std::vector<TLanguage> &LanguageTable();
const std::vector<TExtLang> &ExtLangTable();
const std::vector<TScript> &ScriptTable();
const std::vector<TRegion> &RegionTable();
const std::vector<TVariant> &VariantTable();
const std::vector<TExtensions> &ExtensionTable();
const std::vector<TGrandfathered> &GrandfatheredTable();

// ---- Lookups (first matching row in table order, or nullptr) ---------------------------------

// Code is already lower-cased: matches Code3, Subtag or CodeT.
bool LanguageRecordMatches(const TLanguage &row, const QString &code);
// Code is already normalised: matches Alpha2, Number or Alpha3.
bool RegionRecordMatches(const TRegion &row, const QString &code);

const TLanguage *FindLanguageRecord(const QString &code);
const TExtLang *FindExtLangRecord(const QString &code);
const TScript *FindScriptRecord(const QString &code);
const TRegion *FindRegionRecord(const QString &code);
const TVariant *FindVariantRecord(const QString &code);
const TGrandfathered *FindGrandfatheredRecord(const QString &code);

// The second column of the first row of a table of legacy codes (legacy_languages.json,
// legacy_countries.json: by Code; legacy_countries_written.json: by Region) that holds key;
// empty when none does.
QString FindLegacyCodeRow(const char *file, QStringView key);

// ---- Codes and captions (a null row gives the empty text) -------------------------------------

QString LanguageRecordTag(const TLanguage *row);
QString LanguageRecordCaption(const TLanguage *row, bool codesFirst, bool tagOnly = false);
QString ExtLangRecordCaption(const TExtLang *row, bool codesFirst);
QString ScriptRecordCaption(const TScript *row, bool codesFirst);
QString RegionRecordTag(const TRegion *row);
QString RegionRecordCaption(const TRegion *row, bool codesFirst);
QString VariantRecordCaption(const TVariant *row, bool codesFirst);
QString ExtensionRecordCaption(const TExtensions *row, bool codesFirst);
QString GrandfatheredRecordCaption(const TGrandfathered *row, bool codesFirst);

// ---- Messages of the tag checks (resource group bcp_47_rs) ------------------------------------

namespace bcp_47_rs {
// Names without the group prefix, e.g. "rsnovalidbcpstructure".
inline constexpr const char *rsnovalidbcpstructure = "rsnovalidbcpstructure";
inline constexpr const char *rsnovalidlanguagecode = "rsnovalidlanguagecode";
inline constexpr const char *rsnosupportlanguage4letter = "rsnosupportlanguage4letter";
inline constexpr const char *rsnosupportlanguage5_8letter = "rsnosupportlanguage5_8letter";
inline constexpr const char *rsnovalidextlangcode = "rsnovalidextlangcode";
inline constexpr const char *rsnovalidextlangprefix = "rsnovalidextlangprefix";
inline constexpr const char *rsnovalidscriptcode = "rsnovalidscriptcode";
inline constexpr const char *rsnovalidregionnumber = "rsnovalidregionnumber";
inline constexpr const char *rsnovalidregioncode = "rsnovalidregioncode";
inline constexpr const char *rsnovalidvariantcode = "rsnovalidvariantcode";
inline constexpr const char *rsnovalidvariantprefix = "rsnovalidvariantprefix";
inline constexpr const char *rsnovalidextensionsid = "rsnovalidextensionsid";
inline constexpr const char *rsextensionsidduplicated = "rsextensionsidduplicated";

// The current text of a resource string (translated when a translation was set, else English).
QString Text(const char *name);
// The English default.
QString EnglishText(const char *name);
// Full names ("bcp_47_rs.rsnovalidbcpstructure") of every string of the group, in table order.
QStringList Names();
// Replaces the translations; keys are full names, empty texts are ignored. An empty map
// brings back the English texts.
void SetTranslations(const QHash<QString, QString> &byFullName);
} // namespace bcp_47_rs

// Format-string convention of the messages: "%s" takes the next argument, "%N:s" argument N
// (and the following "%s" continues after it); "%%" is a percent sign.
QString FormatResourceString(const QString &format, const QStringList &args);

// ---- Tag parts ------------------------------------------------------------------------------

struct TExtLangItem
{
    QString Subtag; // as written
    const TExtLang *Record = nullptr;
};

struct TVariantItem
{
    QString Subtag; // as written
    const TVariant *Record = nullptr;
};

using TExtLangList = QList<TExtLangItem>;
using TVariantList = QList<TVariantItem>;

class TLanguageBCP47
{
public:
    TLanguageBCP47() = default;

    QString Status;
    bool Valid = false;
    QString Language;
    const TLanguage *LanguageRecord = nullptr;
    TExtLangList ExtLangs;
    QString Script;
    const TScript *ScriptRecord = nullptr;
    QString Region;
    const TRegion *RegionRecord = nullptr;
    TVariantList Variants;
    QStringList Extensions;
    QStringList PrivateUse;
    QString Grandfathered;

    void SetLanguageRecord(const TLanguage *row);
    // Clear the list and copy the non-empty items in order; nullptr only clears.
    void AssignExtLangs(const TExtLangList *list);
    void AssignVariants(const TVariantList *list);
    void AssignExtensions(const QStringList *list);
    void AssignPrivateUse(const QStringList *list);
};

// Never null; the caller owns the result. With skipPrefixChecks the prefix rules of extended
// languages and variants are not checked.
std::unique_ptr<TLanguageBCP47> ParseLanguageTagEx(const QString &text, bool skipPrefixChecks);
std::unique_ptr<TLanguageBCP47> ParseLanguageTag(const QString &text);
// Whether mkvmerge takes the tag in what it reads (chapters, tags, options): it checks the
// structure, the registered subtags and the prefix of an extended language, but not the
// prefixes of variants, so es-valencia passes where ParseLanguageTag refuses it.
bool MuxerTakesLanguageTag(const QString &text);
// The canonical text of the parts, valid or not; stores Script back in its canonical spelling.
QString ComposeLanguageTag(TLanguageBCP47 &tag);

// The structure expression of a tag (exposed for tests and the dialog).
QString LanguageTagStructurePattern();
