#include "model/XmlElementRules.h"

#include "base/Texts.h"

std::optional<quint64> MkvmergeUnsigned(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 digit = quint64(c.unicode() - u'0');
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

QString SecondInstanceText(QAnyStringView child, qint64 line, QAnyStringView first, QAnyStringView parent)
{
    return OwnText(QStringLiteral("<%1> in line %2 is a second <%3> beneath <%4>, where mkvmerge allows only one; "
                                  "mkvmerge refuses such a file."))
        .arg(child.toString())
        .arg(line)
        .arg(first.toString(), parent.toString());
}

QString OneOfTwoText(QAnyStringView child, qint64 line, QAnyStringView other, QAnyStringView parent)
{
    return OwnText(QStringLiteral("<%1> in line %2 stands beside <%3> beneath <%4>; mkvmerge takes only one of the "
                                  "two and refuses such a file."))
        .arg(child.toString())
        .arg(line)
        .arg(other.toString(), parent.toString());
}

QString WrongRootText(QAnyStringView root, qint64 line, QAnyStringView needed)
{
    return OwnText(QStringLiteral("The root element <%1> in line %2 is not <%3>; mkvmerge refuses such a file."))
        .arg(root.toString())
        .arg(line)
        .arg(needed.toString());
}
