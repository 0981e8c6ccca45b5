#pragma once
// What mkvmerge takes in chapters and tags XML, shared by their readers and the checks before a
// save: numbers as it reads them, and the messages for elements it refuses where they stand.
#include <QString>
#include <QAnyStringView>
#include <QSet>
#include <QStringView>

#include <optional>

// An unsigned integer as mkvmerge reads one: blanks and tabs around it (no other space: a line
// end, a CR, a no-break space make it refuse the file), an optional plus sign, decimal digits
// with any leading zeros, up to 2^64 - 1. None for any other text.
std::optional<quint64> MkvmergeUnsigned(QStringView text);

// The element mkvmerge pads with; it holds nothing and is taken beneath any element.
bool IsXmlVoidElement(QStringView name);

// "<child> in line N is no valid child element of <parent>": mkvmerge refuses the file.
QString NoValidChildText(QAnyStringView child, qint64 line, QAnyStringView parent);
// A second element where mkvmerge allows one: child as written, first the name it repeats.
QString SecondInstanceText(QAnyStringView child, qint64 line, QAnyStringView first, QAnyStringView parent);
// child beside other beneath parent, where mkvmerge takes one of the two.
QString OneOfTwoText(QAnyStringView child, qint64 line, QAnyStringView other, QAnyStringView parent);
// A root element that is not the one the kind of file needs.
QString WrongRootText(QAnyStringView root, qint64 line, QAnyStringView needed);

// A time as mkvmerge reads one in a chapters file, in nanoseconds; none for a text it refuses.
// Blanks and tabs around it do not count; then a number with a unit may end in one line end, a
// clock not. Two forms: a number (digits, a decimal point and more digits allowed) with one of the
// units h, min, m, s, ms, us, µs, ns in any letter case ("3s", "0.05m", "1.5min", "1.5ms"), cut
// to whole nanoseconds; or [[H:]M:]S[.n] with minutes and seconds up to 59
// and at most nine digits n ("0:0:3", "01:05", "00:03.5"), where a third colon stands for the
// decimal point ("1:00:00:03" is an hour and 30 ms). Never below 0, at most 2^63 - 1 ns (a number
// with a unit beyond is that, as mkvmerge takes it). Where mkvmerge's arithmetic overflows (a clock
// field past 2^31 - 1, a clock beyond 2^63 - 1 ns, a fraction of more than 18 digits) it makes a
// time unlike the text or drops the chapter: none here, so that the reading refuses it.
std::optional<qint64> MkvmergeTime(QStringView text);
// A language tag as mkvmerge reads one (ChapLanguageIETF, TagLanguageIETF, and a tags file's
// TagLanguage, which it reads as a tag too): as it stands, one line end at its very end left out.
// None when a blank, a tab or a line end stays in it: mkvmerge reads no such tag.
std::optional<QString> MkvmergeLanguageTag(const QString &text);
// A flag as mkvmerge reads one: MkvmergeUnsigned's text of 0 or 1.
std::optional<bool> MkvmergeFlag(QStringView text);
// A UID as mkvmerge reads one: MkvmergeUnsigned's text of 1 to 2^64 - 1.
std::optional<quint64> MkvmergeUID(QStringView text);

// What mkvmerge refuses in a value: the element, its line and the text as written (cut when
// long), with the kind of value it takes.
QString NoTimeText(QAnyStringView element, qint64 line, QStringView text);
QString NoFlagText(QAnyStringView element, qint64 line, QStringView text);
QString NoUIDText(QAnyStringView element, qint64 line, QStringView text);
QString NoUnsignedText(QAnyStringView element, qint64 line, QStringView text);
// A language tag with a blank, tab or line end in it (MkvmergeLanguageTag).
QString BlankInLanguageTagText(QAnyStringView element, qint64 line, QStringView text);
// An empty language element, which mkvmerge refuses.
QString EmptyLanguageText(QAnyStringView element, qint64 line);
// A child element mkvmerge requires, missing from parent (in its line).
QString MissingChildText(QAnyStringView parent, qint64 line, QAnyStringView child);
// An attribute mkvmerge refuses on an element that holds a value.
QString RefusedAttributeText(QAnyStringView element, qint64 line, QStringView attribute);
// An attribute of an element that holds others: mkvmerge reads it as a child element of that
// name and refuses one it does not take there.
QString AttributeNoChildText(QStringView attribute, qint64 line, QAnyStringView element);

class QDomDocument;

// The attributes a document's type gives default values (ATTLIST declarations of its internal
// subset). mkvmerge reads no document type: the readers pass over an attribute it would not see.
// The stream reader marks such an attribute; a document does not, so this reads the
// declarations (an attribute both declared so and written counts as declared).
class TDeclaredDefaults
{
public:
    TDeclaredDefaults() = default;
    explicit TDeclaredDefaults(const QDomDocument &document);
    bool Has(QStringView element, QStringView attribute) const;

private:
    QSet<QString> m_pairs; // "element attribute"
};
// A legacy language (country: a country) code mkvmerge has no row for, as written.
QString NoLegacyCodeText(QAnyStringView element, qint64 line, const QString &code, bool country);
