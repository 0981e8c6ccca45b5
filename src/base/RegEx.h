#pragma once
// The one regular-expression wrapper of the program. Every pattern is matched with the same
// semantics: searched anywhere, case-sensitive, "." matches line breaks, "^" only at the very
// start and "$" only at the very end of the whole text (never before a final line feed),
// greedy unless "?", "\s" is blank, tab, LF, CR or FF. exec() finds the first match and
// execNext() the next one after it.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TRegEx
{
public:
    TRegEx() = default;
    explicit TRegEx(const QString &pattern);

    void setPattern(const QString &pattern);
    QString pattern() const { return m_pattern; }
    bool isValid() const { return m_re.isValid(); }
    QString errorText() const;

    // First match in text; false when there is none or the pattern is invalid.
    bool exec(const QString &text);
    // First match at or after the given offset of text.
    bool execAt(const QString &text, qsizetype offset);
    // Next match after the previous one (an empty match moves on by one character).
    bool execNext();

    bool hasMatch() const { return m_match.hasMatch(); }
    // True when the last search ended without an answer: the engine gave up on a valid pattern
    // (its stack or match limits, or a text that is not valid UTF-16), so "no match" is not
    // known to be true.
    bool gaveUp() const { return m_gaveUp; }
    int groupCount() const { return m_re.captureCount(); }
    // Group 0 is the whole match; a group that did not take part gives an empty text.
    QString group(int n) const { return m_match.captured(n); }
    qsizetype groupPos(int n) const { return m_match.capturedStart(n); }
    qsizetype groupLen(int n) const { return m_match.capturedLength(n); }
    QStringList groups() const { return m_match.capturedTexts(); }

    // One-shot helpers.
    static bool matches(const QString &pattern, const QString &text);
    // First group of the first match, empty when there is no match.
    static QString firstGroup(const QString &pattern, const QString &text);

    // The pattern as handed to PCRE (exposed for tests).
    static QString translate(const QString &pattern);

private:
    QString m_pattern;
    QRegularExpression m_re;
    QRegularExpressionMatch m_match;
    QString m_text;
    bool m_gaveUp = false;
    bool m_checked = false; // m_text passed the UTF-16 check
};
