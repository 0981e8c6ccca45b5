/*
 * Turns single XML values into numbers, times, flags, UIDs and language tags as mkvmerge reads
 * them, and words the messages for what it refuses. The value readers answer a refused text with
 * an empty optional; the wording is a separate call that gets the element name and line. Flags and
 * UIDs go through the unsigned reader and narrow its range, while a time is tried as a number with
 * a unit first and as a clock second. Declared attribute defaults are gathered once, when their
 * object is built from a document, and only looked up afterwards.
 */
#include "model/XmlElementRules.h"

#include "base/Texts.h"

#include <QDomDocument>

#include <algorithm>
#include <limits>

std::optional<quint64> MkvmergeUnsigned(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    // One plus goes, and only after the blanks: " +7 " gives 7, while "+ 7" and "++7" fail at the
    // character behind the first plus.
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, since quint64 wraps silently. At 1844674407370955161 a digit
        // 5 still fits and gives 2^64 - 1; for a 6 the bound is one lower and the text is refused.
        if (value > (~quint64(0) - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

bool IsXmlVoidElement(QStringView name) { return name == QLatin1String("EBMLVoid"); }

QString NoValidChildText(QAnyStringView child, qint64 line, QAnyStringView parent)
{
    return OwnText(QStringLiteral("<%1> in line %2 is no valid child element of <%3>; mkvmerge refuses such a file."))
        .arg(child.toString())
        .arg(line)
        .arg(parent.toString());
}

namespace {

// A child refused for the one beside it beneath the same parent: text names the child, its line,
// the other and the parent, in that order.
QString BesideText(const QString &text, QAnyStringView child, qint64 line, QAnyStringView other,
                   QAnyStringView parent)
{
    // The last two names go in through one call, which fills %3 and %4 in a single pass, so
    // nothing inside the first of them can be taken for a placeholder.
    return text.arg(child.toString()).arg(line).arg(other.toString(), parent.toString());
}

} // namespace

QString SecondInstanceText(QAnyStringView child, qint64 line, QAnyStringView first, QAnyStringView parent)
{
    return BesideText(OwnText(QStringLiteral("<%1> in line %2 is a second <%3> beneath <%4>, where mkvmerge allows "
                                             "only one; mkvmerge refuses such a file.")),
                      child, line, first, parent);
}

QString OneOfTwoText(QAnyStringView child, qint64 line, QAnyStringView other, QAnyStringView parent)
{
    return BesideText(OwnText(QStringLiteral("<%1> in line %2 stands beside <%3> beneath <%4>; mkvmerge takes only "
                                             "one of the two and refuses such a file.")),
                      child, line, other, parent);
}

QString WrongRootText(QAnyStringView root, qint64 line, QAnyStringView needed)
{
    return OwnText(QStringLiteral("The root element <%1> in line %2 is not <%3>; mkvmerge refuses such a file."))
        .arg(root.toString())
        .arg(line)
        .arg(needed.toString());
}

namespace {

// Narrows the view without copying, so the result lives only as long as the caller's text. Blanks
// alone end as an empty view.
QStringView WithoutBlanksAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

// ASCII digits only: QChar::isDigit would also take digits of other scripts, for which subtracting
// u'0' gives no digit value.
bool IsDecimalDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Decimal digits as a signed 64-bit value; none past its range.
std::optional<qint64> SignedDecimalDigits(QStringView digits)
{
    quint64 value = 0;
    for (const QChar c : digits) {
        value = value * 10 + quint64(c.unicode() - u'0');
        if (value > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
    }
    return qint64(value);
}

// Clamps instead of refusing: 9223372037 s would be 9223372037000000000 ns and comes out as
// 9223372036854775807.
qint64 NsNotBelowZero(__int128 value)
{
    if (value < 0)
        return 0;
    return value > std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max() : qint64(value);
}

// "3s", "1.5ms": a whole part and a fraction, each within the signed 64-bit range, and a unit,
// cut to the nanosecond below and at most 2^63 - 1 ns, as mkvmerge reads them. mkvmerge takes the
// fraction's denominator, 10 to the power of its digits, in signed 64-bit arithmetic: beyond 18
// digits it wraps and the time is another than the text's; refused here.
std::optional<qint64> MkvmergeNumberWithUnit(QStringView text)
{
    // The first matching row wins, so ms, us and ns must stand before s: otherwise "5ms" would be
    // split into the number "5m" and the unit s, and refused. Units are written in lower case
    // because endsWith lowers only the text.
    static const struct
    {
        QStringView unit;
        qint64 ns;
    } kUnits[] = {{u"min", 60000000000}, {u"ms", 1000000}, {u"us", 1000}, {u"\u00B5s", 1000}, {u"ns", 1},
                  {u"h", 3600000000000}, {u"m", 60000000000}, {u"s", 1000000000}};
    qint64 multiplier = 0;
    QStringView number;
    // ASCII letters in either case; the micro sign as it stands.
    const auto endsWith = [text](QStringView unit) {
        if (text.size() <= unit.size())
            return false;
        const QStringView end = text.last(unit.size());
        for (qsizetype i = 0; i < unit.size(); ++i) {
            const char16_t c = end[i].unicode();
            if ((c >= u'A' && c <= u'Z' ? c + 32 : c) != unit[i].unicode())
                return false;
        }
        return true;
    };
    for (const auto &u : kUnits)
        if (endsWith(u.unit)) {
            multiplier = u.ns;
            number = text.chopped(u.unit.size());
            break;
        }
    if (!multiplier)
        return std::nullopt;
    const qsizetype point = number.indexOf(u'.');
    const QStringView whole = point < 0 ? number : number.left(point);
    const QStringView fraction = point < 0 ? QStringView() : number.mid(point + 1);
    // The whole part is required, the fraction is not: ".5s" is refused, "5.s" passes with a
    // fraction of 0 over 1. A second point stays in the fraction and fails the digit test.
    if (whole.isEmpty() || !std::all_of(whole.begin(), whole.end(), IsDecimalDigit)
        || !std::all_of(fraction.begin(), fraction.end(), IsDecimalDigit))
        return std::nullopt;
    const std::optional<qint64> wholeValue = SignedDecimalDigits(whole);
    const std::optional<qint64> fractionValue = SignedDecimalDigits(fraction);
    if (!wholeValue || !fractionValue)
        return std::nullopt;
    if (fraction.size() > 18)
        return std::nullopt;
    qint64 denominator = 1;
    for (qsizetype i = 0; i < fraction.size(); ++i)
        denominator *= 10;
    // whole * multiplier + fraction * multiplier / denominator, to the whole nanosecond below.
    const __int128 base = __int128(*wholeValue) * multiplier;
    // Multiplying before dividing keeps the fraction's digits: "1.5ms" gives 1 * 1000000 + 5 *
    // 1000000 / 10 = 1500000. The products can exceed 64 bits, hence __int128.
    const __int128 part = __int128(*fractionValue) * multiplier;
    return NsNotBelowZero(base + part / denominator);
}

// "[[H:]M:]S[.n]", a third colon as the decimal point. mkvmerge reads each field into a 32-bit
// number and adds them up in 64-bit arithmetic, both wrapping: past 2^31 - 1 in a field or 2^63 - 1
// ns in all the time is another than the text's (or none, and the chapter is dropped); refused here.
std::optional<qint64> MkvmergeClockTime(QStringView text)
{
    // Fields fill from the left; which one holds hours, minutes or seconds is settled only after
    // the loop, from the number of colons.
    quint64 fields[3] = {0, 0, 0};
    int field = 0;
    int colons = 0;
    int digits = 0;
    bool decimal = false;
    qint64 fraction = 0;
    int fractionDigits = 0;
    for (const QChar c : text) {
        if (IsDecimalDigit(c)) {
            ++digits;
            if (decimal) {
                if (++fractionDigits > 9)
                    return std::nullopt;
                fraction = fraction * 10 + (c.unicode() - u'0');
            } else {
                fields[field] = fields[field] * 10 + quint64(c.unicode() - u'0');
                // Checked after each digit, so the field is at most 2^31 - 1 before the next one
                // and the 64-bit product cannot wrap.
                if (fields[field] > quint64(std::numeric_limits<qint32>::max()))
                    return std::nullopt;
            }
        } else if (c == u':' || c == u'.') {
            // digits counts those since the last separator, so a separator at the start or right
            // behind another is refused, as is any separator after the decimals have begun.
            if (decimal || digits == 0)
                return std::nullopt;
            // After two colons all three fields are in use; a third colon must open the decimals,
            // or field would run past the array.
            if (c == u'.' || colons == 2) {
                decimal = true;
            } else {
                ++colons;
                ++field;
            }
            digits = 0;
        } else {
            return std::nullopt;
        }
    }
    // Refuses a separator at the end and a bare "5" or "5.3". The colon required here also keeps
    // the index colons - 1 from going negative.
    if (digits == 0 || colons == 0)
        return std::nullopt;
    const quint64 hours = colons == 2 ? fields[0] : 0;
    const quint64 minutes = fields[colons - 1];
    const quint64 seconds = fields[colons];
    // Minutes keep their bound even without an hours field: "75:00" is refused, "1:15:00" is read.
    if (minutes > 59 || seconds > 59)
        return std::nullopt;
    // Scales the decimals to nanoseconds. In "01:05.25" the 25 is multiplied by ten seven times to
    // 250000000, and with 65 seconds the total is 65250000000.
    for (int i = fractionDigits; i < 9; ++i)
        fraction *= 10;
    const __int128 total = __int128(hours) * 3600000000000 + __int128(minutes * 60 + seconds) * 1000000000 + fraction;
    if (total > std::numeric_limits<qint64>::max())
        return std::nullopt;
    return qint64(total);
}

// The text as a message quotes it.
QString QuotedValue(QStringView text)
{
    constexpr qsizetype kShown = 60;
    return text.size() <= kShown ? text.toString() : text.left(kShown).toString() + QStringLiteral("…");
}

QString RefusedValueText(const QString &text, QAnyStringView element, qint64 line, QStringView value)
{
    // The value goes in last because it is free text from the file: a later arg call would fill a
    // "%1" inside it. Formats passed in must number element, line and value in this order.
    return text.arg(element.toString()).arg(line).arg(QuotedValue(value));
}

} // namespace

std::optional<qint64> MkvmergeTime(QStringView text)
{
    // A number with a unit may end in one line end once blanks and tabs are gone, a clock not.
    text = WithoutBlanksAndTabs(text);
    if (text.isEmpty() || text.front() == u'-')
        return std::nullopt;
    if (const std::optional<qint64> ns = MkvmergeNumberWithUnit(text.endsWith(u'\n') ? text.chopped(1) : text))
        return ns;
    // A text with a unit that failed above gets here too, but its letters make the clock refuse
    // it, so it cannot turn into another time.
    return MkvmergeClockTime(text);
}

std::optional<QString> MkvmergeLanguageTag(const QString &text)
{
    // Just one line feed goes: "en\n" gives "en", while "en\n\n" and "en\r\n" keep a line end and
    // are refused. An empty text gives an empty tag, not none, so callers must test for emptiness
    // themselves.
    const QString tag = text.endsWith(u'\n') ? text.chopped(1) : text;
    for (const QChar c : tag)
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r')
            return std::nullopt;
    return tag;
}

std::optional<bool> MkvmergeFlag(QStringView text)
{
    // "+01" counts as true, as the unsigned reader takes a plus and leading zeros. Testing the
    // returned optional itself tells whether the text was readable, not whether the flag is set.
    const std::optional<quint64> number = MkvmergeUnsigned(text);
    if (!number || *number > 1)
        return std::nullopt;
    return *number == 1;
}

std::optional<quint64> MkvmergeUID(QStringView text)
{
    const std::optional<quint64> number = MkvmergeUnsigned(text);
    if (!number || *number == 0)
        return std::nullopt;
    return number;
}

QString NoTimeText(QAnyStringView element, qint64 line, QStringView text)
{
    return RefusedValueText(OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no time mkvmerge reads "
                                            "(HH:MM:SS.nnnnnnnnn, MM:SS, or a number with h, min, m, s, ms, us or ns); "
                                            "mkvmerge refuses such a file.")),
                     element, line, text);
}

QString NoFlagText(QAnyStringView element, qint64 line, QStringView text)
{
    return RefusedValueText(OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", where mkvmerge takes only 0 or 1; "
                                            "mkvmerge refuses such a file.")),
                     element, line, text);
}

QString NoUIDText(QAnyStringView element, qint64 line, QStringView text)
{
    return RefusedValueText(OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no UID (a whole number from 1 "
                                            "to 18446744073709551615); mkvmerge refuses such a file.")),
                     element, line, text);
}

QString NoUnsignedText(QAnyStringView element, qint64 line, QStringView text)
{
    return RefusedValueText(OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no whole number from 0 to "
                                            "18446744073709551615; mkvmerge refuses such a file.")),
                     element, line, text);
}

QString BlankInLanguageTagText(QAnyStringView element, qint64 line, QStringView text)
{
    return RefusedValueText(OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", a language tag with a blank, tab or "
                                                   "line end in it or around it; mkvmerge refuses such a file.")),
                            element, line, text);
}

QString EmptyLanguageText(QAnyStringView element, qint64 line)
{
    return OwnText(QStringLiteral("<%1> in line %2 holds no language; mkvmerge refuses an empty language."))
        .arg(element.toString())
        .arg(line);
}

QString MissingChildText(QAnyStringView parent, qint64 line, QAnyStringView child)
{
    return OwnText(QStringLiteral("<%1> in line %2 holds no <%3>, which mkvmerge requires there; mkvmerge refuses "
                                  "such a file."))
        .arg(parent.toString())
        .arg(line)
        .arg(child.toString());
}

QString RefusedAttributeText(QAnyStringView element, qint64 line, QStringView attribute)
{
    return OwnText(QStringLiteral("<%1> in line %2 carries the attribute \"%3\", which mkvmerge refuses on an "
                                  "element that holds a value."))
        .arg(element.toString())
        .arg(line)
        .arg(attribute.toString());
}

QString AttributeNoChildText(QStringView attribute, qint64 line, QAnyStringView element)
{
    // One arg call fills every occurrence of its number, and %1 and %3 each stand twice. The calls
    // follow the numbers, not the order in which the sentence shows them.
    return OwnText(QStringLiteral("The attribute \"%1\" of <%3> in line %2: mkvmerge reads an attribute as a child "
                                  "element, and <%1> is no valid child element of <%3>; mkvmerge refuses such a "
                                  "file."))
        .arg(attribute.toString())
        .arg(line)
        .arg(element.toString());
}

// Scans the subset with one cursor, at, which the helpers below only move forward. A list for Tag
// with lang CDATA "en" and kind (a|b) #IMPLIED yields just the pair "Tag lang", as kind has no
// default. A document without a type has an empty subset and yields no pairs.
TDeclaredDefaults::TDeclaredDefaults(const QDomDocument &document)
{
    const QString subset = document.doctype().internalSubset();
    qsizetype at = 0;
    const auto blanks = [&] {
        while (at < subset.size() && subset.at(at).isSpace())
            ++at;
    };
    const auto word = [&] {
        blanks();
        const qsizetype from = at;
        while (at < subset.size() && !subset.at(at).isSpace() && subset.at(at) != u'>' && subset.at(at) != u'('
               && subset.at(at) != u'"' && subset.at(at) != u'\'')
            ++at;
        return subset.mid(from, at - from);
    };
    // Past a quoted literal or a parenthesised list at `at`.
    const auto skipGroup = [&] {
        blanks();
        if (at >= subset.size())
            return;
        const QChar open = subset.at(at);
        // A quote closes with the same character, so a ">" or the other kind of quote inside a
        // default does not end it. With no closing character the cursor goes to the end, which
        // finishes the scan.
        const QChar close = open == u'(' ? u')' : open;
        const qsizetype end = subset.indexOf(close, at + 1);
        at = end < 0 ? subset.size() : end + 1;
    };
    for (qsizetype list = subset.indexOf(QLatin1String("<!ATTLIST")); list >= 0;
         list = subset.indexOf(QLatin1String("<!ATTLIST"), at)) {
        at = list + 9;
        const QString element = word();
        for (;;) {
            blanks();
            if (at >= subset.size() || subset.at(at) == u'>')
                break;
            const QString attribute = word();
            // An empty word leaves the cursor where it was, so going on could loop forever on a
            // malformed list.
            if (attribute.isEmpty())
                break;
            // The type: a name (NOTATION with its list) or a list of names.
            blanks();
            if (at < subset.size() && subset.at(at) == u'(')
                skipGroup();
            else if (word() == QLatin1String("NOTATION"))
                skipGroup();
            // The default: #REQUIRED, #IMPLIED, or a value (behind #FIXED or alone).
            blanks();
            // Of the keywords only #FIXED has a value behind it. Skipping a group after #REQUIRED
            // or #IMPLIED would eat into the next attribute.
            bool valued = true;
            if (at < subset.size() && subset.at(at) == u'#') {
                const QString keyword = word();
                valued = keyword == QLatin1String("#FIXED");
            }
            if (valued) {
                skipGroup();
                // word stops at a blank, so neither name holds one and the joined key is
                // unambiguous. Has must build its key the same way.
                m_pairs.insert(element + QLatin1Char(' ') + attribute);
            }
        }
    }
}

bool TDeclaredDefaults::Has(QStringView element, QStringView attribute) const
{
    if (m_pairs.isEmpty())
        return false;
    return m_pairs.contains(element.toString() + QLatin1Char(' ') + attribute.toString());
}

QString NoLegacyCodeText(QAnyStringView element, qint64 line, const QString &code, bool country)
{
    // Both texts number their placeholders alike, so one chain of calls serves either.
    return (country ? OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no country code mkvmerge reads; "
                                             "mkvmerge refuses such a file."))
                    : OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no language code mkvmerge reads; "
                                             "mkvmerge refuses such a file.")))
        .arg(element.toString())
        .arg(line)
        .arg(code);
}
