#include "RegEx.h"
#include "base/Texts.h"

TRegEx::TRegEx(const QString &pattern) { setPattern(pattern); }

QString TRegEx::translate(const QString &pattern)
{
    // PCRE's "$" also matches before a final line feed and "\s" takes the vertical tab too;
    // neither is wanted, so rewrite them outside and inside character classes.
    QString out;
    out.reserve(pattern.size() + 8);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar n = pattern.at(i + 1);
            if (n == QLatin1Char('s')) {
                out += inClass ? QStringLiteral(" \\t\\n\\r\\f") : QStringLiteral("[ \\t\\n\\r\\f]");
            } else {
                out += c;
                out += n;
            }
            ++i;
            continue;
        }
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            // A "]" right after "[" or "[^" is a literal member of the class.
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char('^')) {
                out += pattern.at(++i);
            }
            if (i + 1 < pattern.size() && pattern.at(i + 1) == QLatin1Char(']')) {
                out += pattern.at(++i);
            }
            continue;
        }
        if (c == QLatin1Char('$')) {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

void TRegEx::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    m_re = QRegularExpression(translate(pattern), QRegularExpression::DotMatchesEverythingOption);
    m_match = QRegularExpressionMatch();
}

QString TRegEx::errorText() const
{
    if (m_re.isValid())
        return {};
    return OwnText(QStringLiteral("Invalid regular expression \"%1\": %2 at %3"))
        .arg(m_pattern, m_re.errorString())
        .arg(m_re.patternErrorOffset());
}

bool TRegEx::exec(const QString &text) { return execAt(text, 0); }

bool TRegEx::execAt(const QString &text, qsizetype offset)
{
    // Scans that move on with execAt search the same text again and again: it was checked as
    // UTF-16 by the first search, and the reference kept here stops its buffer from changing.
    const bool checked = m_checked && !text.isNull() && text.constData() == m_text.constData()
                         && text.size() == m_text.size();
    m_text = text;
    m_gaveUp = false;
    m_checked = false;
    if (!m_re.isValid() || offset < 0 || offset > m_text.size()) {
        m_match = QRegularExpressionMatch();
        return false;
    }
    m_match = m_re.match(m_text, offset, QRegularExpression::NormalMatch,
                         checked ? QRegularExpression::DontCheckSubjectStringMatchOption
                                 : QRegularExpression::NoMatchOption);
    // No match object for a valid pattern: the engine's error (its limits, or text that is not
    // UTF-16).
    m_gaveUp = !m_match.isValid();
    m_checked = !m_gaveUp;
    return m_match.hasMatch();
}

bool TRegEx::execNext()
{
    m_gaveUp = false;
    if (!m_match.hasMatch())
        return false;
    qsizetype next = m_match.capturedEnd(0);
    if (m_match.capturedLength(0) == 0)
        ++next;
    if (next > m_text.size()) {
        m_match = QRegularExpressionMatch();
        return false;
    }
    // The text was checked as UTF-16 by the first search; checking it again on every next
    // match would make a scan over n matches cost n times the text's length.
    m_match = m_re.match(m_text, next, QRegularExpression::NormalMatch,
                         QRegularExpression::DontCheckSubjectStringMatchOption);
    m_gaveUp = !m_match.isValid();
    return m_match.hasMatch();
}

bool TRegEx::matches(const QString &pattern, const QString &text)
{
    TRegEx re(pattern);
    return re.exec(text);
}

QString TRegEx::firstGroup(const QString &pattern, const QString &text)
{
    TRegEx re(pattern);
    return re.exec(text) ? re.group(1) : QString();
}
