#pragma once
// What mkvmerge takes in chapters and tags XML, shared by their readers and the checks before a
// save: numbers as it reads them, and the messages for elements it refuses where they stand.
#include <QString>
#include <QAnyStringView>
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
// A legacy language (country: a country) code mkvmerge has no row for, as written.
QString NoLegacyCodeText(QAnyStringView element, qint64 line, const QString &code, bool country);
