// Language-tag parser and composer (RFC 5646 structure, registry checks, prefix rules).
#include "LanguageTags.h"

#include "base/RegEx.h"

#include <algorithm>

namespace {

// Group numbers of the structure expression.
enum : int {
    // Each number is the count of opening parentheses up to that group, so a group added to the
    // pattern shifts the later ones. The script is 11 because group 10 also takes its hyphen.
    gLanguage = 5,
    gExtLangs = 6,
    gLanguage4 = 8,
    gLanguage5_8 = 9,
    gScript = 11,
    gRegion = 13,
    gVariants = 14,
    gExtensions = 17,
    gPrivateUse = 21,
    gPrivateUseOnly = 24,
    gGrandfathered = 26,
};

const QString &structurePattern()
{
    // Tags such as "art-lojban" also fit the first branch, as language art with variant lojban, so
    // the branch that matched does not tell whether a tag is grandfathered; parseInto asks the
    // table for that.
    static const QString p = QStringLiteral(
        "^((((([a-zA-Z]{2,3})((-[a-zA-Z]{3}){0,3})?)|([a-zA-Z]{4})|([a-zA-Z]{5,8}))(-([a-zA-Z]{4}))?"
        "(-([a-zA-Z]{2}|[0-9]{3}))?((-([a-zA-Z0-9]{5,8}|[0-9][a-zA-Z0-9]{3}))*)"
        "((-[a-wA-WyYzZ0-9](-[a-zA-Z0-9]{2,8})+)*)(-[xX]((-[a-zA-Z0-9]{1,8})+))?)"
        "|([xX]((-[a-zA-Z0-9]{1,8})+))"
        "|(en-GB-oed|i-ami|i-bnn|i-default|i-enochian|i-hak|i-klingon|i-lux|i-mingo|i-navajo|i-pwn|"
        "i-tao|i-tay|i-tsu|sgn-BE-FR|sgn-BE-NL|sgn-CH-DE|art-lojban|cel-gaulish|no-bok|no-nyn|"
        "zh-guoyu|zh-hakka|zh-min|zh-min-nan|zh-xiang))$");
    return p;
}

// The matcher keeps its last match, so every thread gets its own compiled copy.
TRegEx &structureRegEx()
{
    thread_local TRegEx re(structurePattern());
    return re;
}

// Formats the message at once, in the text language of that moment. It does not stop the parse, so
// the caller must return right after; parts read so far stay in the tag.
void fail(TLanguageBCP47 &tag, const char *name, const QStringList &args = {})
{
    tag.Status = FormatResourceString(bcp_47_rs::Text(name), args);
    tag.Valid = false;
}

// "-a-b" -> ["a", "b"]: the parts after the leading empty one.
QStringList subtagsOf(const QString &dashed)
{
    QStringList parts = dashed.split(QLatin1Char('-'));
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    return parts;
}

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QChar singletonOf(const QString &extension)
{
    return extension.isEmpty() ? QChar() : extension.at(0).toLower();
}

// Each extlang's registry prefix must equal everything before it: in "zh-yue" the prefix of yue
// must be "zh", and a further extlang would need the prefix "zh-yue".
bool extLangPrefixesOk(TLanguageBCP47 &tag)
{
    QString expected = tag.Language;
    for (const TExtLangItem &item : tag.ExtLangs) {
        const QString prefix = item.Record ? item.Record->Prefix : QString();
        if (prefix != expected) {
            fail(tag, bcp_47_rs::rsnovalidextlangprefix, {item.Subtag, prefix});
            return false;
        }
        expected += QLatin1Char('-') + item.Subtag;
    }
    return true;
}

TRestrictions restrictionsOf(const TLanguageBCP47 &t)
{
    TRestrictions r;
    r.ExtLang = !t.ExtLangs.isEmpty();
    r.Script = !t.Script.isEmpty();
    r.Region = !t.Region.isEmpty();
    r.Variants = !t.Variants.isEmpty();
    return r;
}

// Tells whether at least one registry prefix of the variant agrees with the tag. Prefixes for
// another language are dropped first; the presence of a part in the tag then matters where some
// remaining prefix names such a part. A variant without prefixes fits any tag, and one whose
// prefixes are all for other languages fits none.
bool variantPrefixOk(const TLanguageBCP47 &tag, const TVariantItem &variant)
{
    const TVariant *row = variant.Record;
    if (!row || row->Prefixes.isEmpty())
        return true;

    std::vector<std::unique_ptr<TLanguageBCP47>> candidates;
    TRestrictions any;
    for (const QString &entry : row->Prefixes.split(QLatin1Char(','))) {
        // Prefix checks are off here, because a prefix may itself hold variants, whose check would
        // lead back into this function.
        auto p = ParseLanguageTagEx(entry, true);
        if (!sameText(p->Language, tag.Language))
            continue;
        const TRestrictions r = restrictionsOf(*p);
        // With the single prefix "de" for variant 1996, for example, no flag is set, so
        // "de-AT-1996" passes with its region unexamined.
        any.ExtLang |= r.ExtLang;
        any.Script |= r.Script;
        any.Region |= r.Region;
        any.Variants |= r.Variants;
        candidates.push_back(std::move(p));
    }
    if (candidates.empty())
        return false;

    const TRestrictions has = restrictionsOf(tag);
    // Collects the variants in front of the checked one, each with a hyphen after it: for 1994 in
    // "sl-rozaj-biske-1994" it is "rozaj-biske-", which the prefix "sl-rozaj-biske" matches below
    // and "sl-rozaj" does not.
    QString variantPath;
    for (const TVariantItem &v : tag.Variants) {
        if (sameText(v.Subtag, variant.Subtag))
            break;
        variantPath += v.Subtag + QLatin1Char('-');
    }

    for (const auto &cand : candidates) {
        const TLanguageBCP47 &p = *cand;
        const TRestrictions ph = restrictionsOf(p);
        // The candidate must have an extlang when the tag has one, and may not have more of them
        // than the tag.
        if (any.ExtLang && !((ph.ExtLang || !has.ExtLang) && p.ExtLangs.size() <= tag.ExtLangs.size()))
            continue;
        // Once some candidate names a script, candidate and tag must both have one or both lack
        // one: with the prefix "zh-Latn", "zh-pinyin" is refused. Regions follow the same rule.
        if (any.Script && ph.Script != has.Script)
            continue;
        if (any.Region && ph.Region != has.Region)
            continue;
        // A candidate without variants (plain "oc" among "oc", "oc-aranes", ...) still fits when
        // V is the tag's first variant; only listing candidates with variants would turn away
        // tags the registry allows, such as oc-grclass.
        if (any.Variants) {
            // Fewer, not equal, because the tag's count includes the checked variant itself.
            const bool fits = ph.Variants ? p.Variants.size() < tag.Variants.size()
                                          : (!has.Variants || variantPath.isEmpty());
            if (!fits)
                continue;
        }
        if (has.ExtLang && ph.ExtLang) {
            bool same = true;
            for (qsizetype i = 0; i < p.ExtLangs.size() && same; ++i)
                same = i < tag.ExtLangs.size() && sameText(p.ExtLangs[i].Subtag, tag.ExtLangs[i].Subtag);
            if (!same)
                continue;
        }
        if (has.Script && ph.Script && !sameText(p.Script, tag.Script))
            continue;
        if (has.Region && ph.Region && !sameText(p.Region, tag.Region))
            continue;
        if (has.Variants && ph.Variants) {
            QString path;
            for (const TVariantItem &v : p.Variants)
                path += v.Subtag + QLatin1Char('-');
            if (!sameText(path, variantPath))
                continue;
        }
        return true;
    }
    return false;
}

bool isNumber(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Which rules a parse follows. The muxer's rules are mkvmerge's where its reading differs from
// the registry's: grandfathered tags in any case, the private-use ranges qaa..qtz and
// Qaaa..Qabx and the region number 000, no deprecated language without an ISO 639 code, no
// variant twice.
struct TParseRules
{
    // The callers fill these by position, so reordering the three fields would silently change
    // which rules a parse follows.
    bool ExtLangPrefixes = true;
    bool VariantPrefixes = true;
    bool Muxer = false;
};

// Equal length is required because text order alone would let "qaab" pass between "qaa" and "qtz".
bool inRange(const QString &text, QLatin1StringView first, QLatin1StringView last)
{
    return text.size() == first.size() && text.compare(first, Qt::CaseInsensitive) >= 0
           && text.compare(last, Qt::CaseInsensitive) <= 0;
}

// Stores the table's spelling, not the typed one, and leaves the other parts empty;
// ComposeLanguageTag then returns this text alone.
bool findGrandfathered(TLanguageBCP47 &tag, const QString &text, bool anyCase)
{
    for (const TGrandfathered &g : GrandfatheredTable()) {
        if (anyCase ? sameText(g.Tag, text) : g.Tag == text) {
            tag.Grandfathered = g.Tag;
            tag.Valid = true;
            return true;
        }
    }
    return false;
}

// Checks the parts from left to right and stops at the first error. The tag must be fresh:
// extlangs and variants are appended to what it holds, and Valid becomes true just at points where
// no check has failed.
void parseInto(TLanguageBCP47 &tag, const QString &text, TParseRules checks)
{
    // The structure expression spells the irregular ones in the registry's case.
    if (checks.Muxer && findGrandfathered(tag, text, true))
        return;
    TRegEx &re = structureRegEx();
    if (text.isEmpty() || !re.exec(text)) {
        fail(tag, bcp_47_rs::rsnovalidbcpstructure);
        return;
    }
    // Take every group now: the variant prefix check parses other tags with the same matcher.
    const QString privateOnly = re.group(gPrivateUseOnly);
    const QString language4 = re.group(gLanguage4);
    const QString language5_8 = re.group(gLanguage5_8);
    const QString language = re.group(gLanguage);
    const QString extLangs = re.group(gExtLangs);
    const QString script = re.group(gScript);
    const QString region = re.group(gRegion);
    const QString variants = re.group(gVariants);
    const QString extensions = re.group(gExtensions);
    const QString privateUse = re.group(gPrivateUse);

    if (!privateOnly.isEmpty()) {
        tag.PrivateUse = subtagsOf(privateOnly);
        tag.Valid = true;
        return;
    }

    // Comes before the ordinary checks, which would take "art-lojban" for language art with a
    // variant lojban.
    if (findGrandfathered(tag, text, false))
        return;

    // The structure allows languages of four and of five to eight letters; both are refused here
    // without a look-up, each with its own message.
    if (!language4.isEmpty()) {
        fail(tag, bcp_47_rs::rsnosupportlanguage4letter);
        return;
    }
    if (!language5_8.isEmpty()) {
        fail(tag, bcp_47_rs::rsnosupportlanguage5_8letter);
        return;
    }

    const TLanguage *langRow = FindLanguageRecord(language);
    if (checks.Muxer && inRange(language, QLatin1StringView("qaa"), QLatin1StringView("qtz"))) {
        tag.Language = language.toLower();
    } else if (!langRow || (checks.Muxer && langRow->Code3.isEmpty())) {
        fail(tag, bcp_47_rs::rsnovalidlanguagecode, {language});
        return;
    } else {
        // Takes the record's tag instead of the typed code, so "ger" becomes "de" if that row's
        // Subtag is "de".
        tag.SetLanguageRecord(langRow);
    }

    if (!extLangs.isEmpty()) {
        for (const QString &part : subtagsOf(extLangs)) {
            const TExtLang *row = FindExtLangRecord(part);
            if (!row) {
                fail(tag, bcp_47_rs::rsnovalidextlangcode, {part});
                return;
            }
            tag.ExtLangs.append({part, row});
        }
        if (checks.ExtLangPrefixes && !extLangPrefixesOk(tag))
            return;
    }

    if (!script.isEmpty() && checks.Muxer && inRange(script, QLatin1StringView("Qaaa"), QLatin1StringView("Qabx"))) {
        tag.Script = script;
    } else if (!script.isEmpty()) {
        const TScript *row = FindScriptRecord(script);
        if (!row) {
            fail(tag, bcp_47_rs::rsnovalidscriptcode, {script});
            return;
        }
        tag.Script = row->Code;
        tag.ScriptRecord = row;
    }

    if (checks.Muxer && region == QLatin1String("000")) {
        tag.Region = region;
    } else if (!region.isEmpty()) {
        const bool number = isNumber(region);
        const TRegion *row = FindRegionRecord(region);
        if (!row) {
            fail(tag, number ? bcp_47_rs::rsnovalidregionnumber : bcp_47_rs::rsnovalidregioncode, {region});
            return;
        }
        // Keeps the kind of code that was typed: a number stays a number, a letter code becomes
        // the table's Alpha2.
        tag.Region = number ? row->Number : row->Alpha2;
        tag.RegionRecord = row;
    }

    if (!variants.isEmpty()) {
        for (const QString &part : subtagsOf(variants)) {
            const TVariant *row = FindVariantRecord(part);
            if (!row) {
                fail(tag, bcp_47_rs::rsnovalidvariantcode, {part});
                return;
            }
            // Under the muxer's rules a repeated variant, in any letter case, gets the same
            // message as an unknown one.
            if (checks.Muxer)
                for (const TVariantItem &v : std::as_const(tag.Variants))
                    if (sameText(v.Subtag, part)) {
                        fail(tag, bcp_47_rs::rsnovalidvariantcode, {part});
                        return;
                    }
            tag.Variants.append({part, row});
        }
        // Waits until all variants are listed, because the check compares their number and order.
        if (checks.VariantPrefixes) {
            for (const TVariantItem &v : std::as_const(tag.Variants)) {
                if (!variantPrefixOk(tag, v)) {
                    QString prefixes = v.Record->Prefixes;
                    prefixes.replace(QLatin1Char(','), QStringLiteral(", "));
                    fail(tag, bcp_47_rs::rsnovalidvariantprefix, {v.Record->Subtag, prefixes});
                    return;
                }
            }
        }
    }

    if (!extensions.isEmpty()) {
        QStringList list;
        // A one-character part opens a new extension and longer parts join the last one: t, en, u,
        // ca, buddhist becomes "t-en" and "u-ca-buddhist".
        for (const QString &part : subtagsOf(extensions)) {
            if (part.size() == 1 || list.isEmpty())
                list.append(part);
            else
                list.last() += QLatin1Char('-') + part;
        }
        // Sorting puts equal singletons side by side, which lets the loop below find duplicates by
        // looking at the next entry alone; it also fixes the order of the extensions in the
        // composed tag.
        if (list.size() > 1)
            std::stable_sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
                return singletonOf(a) < singletonOf(b);
            });
        tag.Extensions = list;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QChar s = singletonOf(list[i]);
            if (s != QLatin1Char('t') && s != QLatin1Char('u')) {
                fail(tag, bcp_47_rs::rsnovalidextensionsid, {QString(list[i].at(0))});
                return;
            }
            if (i + 1 < list.size() && singletonOf(list[i + 1]) == s) {
                fail(tag, bcp_47_rs::rsextensionsidduplicated, {list[i], list[i + 1], QString(list[i].at(0))});
                return;
            }
        }
    }

    if (!privateUse.isEmpty())
        tag.PrivateUse = subtagsOf(privateUse);

    tag.Valid = true;
}

template <class List>
void assignNonEmpty(List &target, const List *source)
{
    // A null source just empties the list. The target is cleared first, so it must not be its own
    // source.
    target.clear();
    if (!source)
        return;
    for (const auto &item : *source)
        if (!item.Subtag.isEmpty())
            target.append(item);
}

// Plain strings have no Subtag to test; for a QStringList this overload is chosen over the
// template.
void assignNonEmpty(QStringList &target, const QStringList *source)
{
    target.clear();
    if (!source)
        return;
    for (const QString &item : *source)
        if (!item.isEmpty())
            target.append(item);
}

} // namespace

// Keeps record and text in step; a null row clears both.
void TLanguageBCP47::SetLanguageRecord(const TLanguage *row)
{
    LanguageRecord = row;
    Language = LanguageRecordTag(row);
}

void TLanguageBCP47::AssignExtLangs(const TExtLangList *list) { assignNonEmpty(ExtLangs, list); }
void TLanguageBCP47::AssignVariants(const TVariantList *list) { assignNonEmpty(Variants, list); }
void TLanguageBCP47::AssignExtensions(const QStringList *list) { assignNonEmpty(Extensions, list); }
void TLanguageBCP47::AssignPrivateUse(const QStringList *list) { assignNonEmpty(PrivateUse, list); }

std::unique_ptr<TLanguageBCP47> ParseLanguageTagEx(const QString &text, bool skipPrefixChecks)
{
    auto tag = std::make_unique<TLanguageBCP47>();
    // The caller gets an object even for bad text; Valid is then false and Status says why.
    parseInto(*tag, text, {!skipPrefixChecks, !skipPrefixChecks, false});
    return tag;
}

bool MuxerTakesLanguageTag(const QString &text)
{
    TLanguageBCP47 tag;
    // Extlang prefixes are checked, variant prefixes are not, so a variant after a language its
    // prefixes do not name still passes.
    parseInto(tag, text, {true, false, true});
    return tag.Valid;
}

std::unique_ptr<TLanguageBCP47> ParseLanguageTag(const QString &text) { return ParseLanguageTagEx(text, false); }

// Joins the parts in a fixed order and letter case: de, LATN, at, 1996 gives "de-Latn-AT-1996". It
// does not look at Valid, so callers test that first, and it rewrites Script inside the tag, hence
// the reference that is not const.
QString ComposeLanguageTag(TLanguageBCP47 &tag)
{
    if (!tag.Grandfathered.isEmpty())
        return QString(tag.Grandfathered).remove(QLatin1Char('"'));

    QString out = tag.Language;
    if (!tag.ExtLangs.isEmpty()) {
        QStringList parts;
        for (const TExtLangItem &e : std::as_const(tag.ExtLangs))
            parts << e.Subtag;
        out += QLatin1Char('-') + parts.join(QLatin1Char('-')).toLower();
    }
    if (!tag.Script.isEmpty()) {
        tag.Script = tag.Script.toLower();
        tag.Script[0] = tag.Script.at(0).toUpper();
        out += QLatin1Char('-') + tag.Script;
    }
    if (!tag.Region.isEmpty())
        out += QLatin1Char('-') + tag.Region.toUpper();
    if (!tag.Variants.isEmpty()) {
        QStringList parts;
        for (const TVariantItem &v : std::as_const(tag.Variants))
            parts << v.Subtag;
        out += QLatin1Char('-') + parts.join(QLatin1Char('-')).toLower();
    }
    if (!tag.Extensions.isEmpty())
        out += QLatin1Char('-') + tag.Extensions.join(QLatin1Char('-')).toLower();
    if (!tag.PrivateUse.isEmpty()) {
        // With nothing before it the private part starts the tag, "x-a-b" as against "de-x-a-b".
        // Its letter case is kept as typed.
        if (!out.isEmpty())
            out += QLatin1Char('-');
        out += QStringLiteral("x-") + tag.PrivateUse.join(QLatin1Char('-'));
    }
    return out.remove(QLatin1Char('"'));
}

QString LanguageTagStructurePattern() { return structurePattern(); }
