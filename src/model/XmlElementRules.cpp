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

namespace {

// A child refused for the one beside it beneath the same parent: text names the child, its line,
// the other and the parent, in that order.
QString BesideText(const QString &text, QAnyStringView child, qint64 line, QAnyStringView other,
                   QAnyStringView parent)
{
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

QString NoLegacyCodeText(QAnyStringView element, qint64 line, const QString &code, bool country)
{
    return (country ? OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no country code mkvmerge reads; "
                                             "mkvmerge refuses such a file."))
                    : OwnText(QStringLiteral("<%1> in line %2 holds \"%3\", which is no language code mkvmerge reads; "
                                             "mkvmerge refuses such a file.")))
        .arg(element.toString())
        .arg(line)
        .arg(code);
}
