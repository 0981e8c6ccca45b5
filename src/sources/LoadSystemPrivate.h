#pragma once
// Helpers shared by the reader files of the loader (not part of its interface).
#include "base/RegEx.h"
#include "base/Texts.h"
#include <QStringList>
#include "model/ChapterLimits.h"
#include "model/SimpleChapters.h"
#include "sources/LoadSystem.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

// Each thread keeps its own compiled expressions: TRegEx carries match state.
#define LS_REGEX(var, pattern) thread_local TRegEx var(QStringLiteral(pattern))

namespace loadsystem_detail {

// leNoContent for an empty list, leOK otherwise.
inline TLoadError ListAnswer(const TSimpleChaps &list) { return list.Count() == 0 ? leNoContent : leOK; }

// Runs a reader body; anything it throws becomes leLoading with the message in ErrorText.
template <typename F>
TLoadError Guarded(TSimpleChaps &list, F &&body)
{
    try {
        return body();
    } catch (const std::exception &e) {
        list.ErrorText = QString::fromUtf8(e.what());
    } catch (...) {
        list.ErrorText = OwnText(QStringLiteral("Unknown error while reading the chapters."));
    }
    return leLoading;
}

// A new chapter at the end of the list; past the chapter limit the reader stops with its
// message (through Guarded), so memory stays bounded by the chapters a file may give.
inline TChapterData *NewChapter(TSimpleChaps &list)
{
    if (list.Count() >= MaxChapters)
        throw std::runtime_error(TooManyChaptersText().toStdString());
    return list.AddChapter();
}

// A new chapter that starts at a time given as text and as nanoseconds.
inline TChapterData *AddTimed(TSimpleChaps &list, const QString &timeText, qint64 ns)
{
    TChapterData *c = NewChapter(list);
    c->TimeText = timeText;
    c->StartNs = ns;
    return c;
}

// Position of the first match of re at or after from, -1 when none; the match stays in re.
inline qsizetype FindFrom(TRegEx &re, const QString &text, qsizetype from)
{
    if (from < 0 || from > text.size())
        return -1;
    return re.execAt(text, from) ? re.groupPos(0) : -1;
}

// Each match of head with the first match of tail after it: found gets the end of the head and
// the start of the tail. Without a tail after a head no later head can have one either.
template <typename F>
void ForEachHeadTail(TRegEx &head, TRegEx &tail, const QString &text, F &&found)
{
    qsizetype from = 0;
    while (FindFrom(head, text, from) >= 0) {
        const qsizetype headEnd = head.groupPos(0) + head.groupLen(0);
        const qsizetype tailAt = FindFrom(tail, text, headEnd);
        if (tailAt < 0)
            break;
        found(headEnd, tailAt);
        from = tailAt + tail.groupLen(0);
    }
}

// True when no match of the expression can hold a line break (no ".", no blank or negated
// classes, no line-break escapes): its matches are then found line by line alike, which keeps
// every search on a short text.
inline bool IsLineLocal(const QString &pattern)
{
    static const QString spanning = QStringLiteral("sSDWrnxuv0fRhHNpPXcbBAzZG123456789");
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= pattern.size() || spanning.contains(pattern.at(i + 1)))
                return false;
            ++i;
        } else if (c == QLatin1Char('.') || c == QLatin1Char('^') || c == QLatin1Char('$')) {
            return false; // also "[^": a negated class takes line breaks
        }
    }
    return true;
}

// The text with its lone LF and lone CR made CR LF (no copy when it has none), for the readers
// whose expressions need line breaks: they must not rely on detection having normalised the
// text first.
inline QString WithCrLf(const QString &text)
{
    QString copy = text;
    TLoadSystem::NormalizeLineBreaks(copy);
    // The last line counts without its line end too.
    if (!copy.isEmpty() && !copy.endsWith(QLatin1Char('\n')))
        copy += QLatin1String("\r\n");
    return copy;
}

// The 1-based line of a position in text (lines end at CR LF, LF or CR).
int LineAt(const QString &text, qsizetype pos);

// Ends the reading (through Guarded): the line could not be read, with why when given.
[[noreturn]] void RefuseLine(int line, const QString &lineText, const QString &why = {});

// Ends the reading: the time in that line is out of range or no time.
[[noreturn]] void RefuseTime(int line, const QString &time);

// A clock time of a list ("HH:MM:SS", with a fraction after a point or comma, or hundredths after
// a third colon) by the rule the chapters XML is read by: minutes and seconds at most 59, never
// below 0, at most 2^63 - 1 ns. The time stands at pos in text; a minus sign right before it makes
// it negative. Refused with its line otherwise.
qint64 ListTimeNs(const QString &time, const QString &text, qsizetype pos);
// The same for a time of that line, without a sign before it.
qint64 ListTimeNs(const QString &time, int line);

// A time of a list that counts frames (or cue sheet frames at 75 a second): refused with its line
// where its numbers leave the range a time can hold.
qint64 ListFrameTimeNs(const QString &time, double fps, int line);

// The lines of positions met in increasing order, counted as the text is walked once.
class TLineCounter
{
public:
    explicit TLineCounter(const QString &text) : m_text(text) {}
    int At(qsizetype pos)
    {
        for (const qsizetype end = qMin(pos, m_text.size()); m_at < end; ++m_at) {
            const QChar c = m_text.at(m_at);
            if (c == QLatin1Char('\n')
                || (c == QLatin1Char('\r') && (m_at + 1 >= m_text.size() || m_text.at(m_at + 1) != QLatin1Char('\n'))))
                ++m_line;
        }
        return m_line;
    }

private:
    const QString &m_text;
    qsizetype m_at = 0;
    int m_line = 1;
};

// Every line of text from fromLine on that holds more than blanks and tabs must be among the lines
// that gave a chapter (in increasing order) or, where ownLine is given, one of the list's own lines
// that give none (a head, a comment; seen without the blanks and tabs at its end); the first other
// one is refused with why.
void RefuseUnreadLines(const QString &text, const std::vector<int> &readLines, const QString &why, int fromLine = 1,
                       const std::function<bool(QStringView line)> &ownLine = {});

// The column head of a Premiere marker list.
inline QLatin1String PremiereHeader() { return QLatin1String("Marker Name\tDescription\tIn\tOut\tDuration\tMarker Type"); }

// True when a match from from to to stays on one line: a line break inside it only ends blank lines
// before that line (those the reading without empty lines compares).
bool OnOneLine(const QString &text, qsizetype from, qsizetype to);

// True when only blanks and tabs stand between the start of pos's line and pos.
bool OnlyBlanksBefore(const QString &text, qsizetype pos);

// True when only blanks and tabs stand between pos and the end of its line.
bool OnlyBlanksAfter(const QString &text, qsizetype pos);

// An OGG chapter list the way mkvmerge reads one: every line without the blanks and tabs around
// it, empty lines left out, each line ended by CR LF.
QString OggLines(const QString &text);

// Lines split at CR, LF or CR LF; a line break at the very end makes no empty last line.
QStringList SplitLines(const QString &text);

// The list with the blanks at line ends (and the tabs, unless keepTabs) and its empty lines
// left out, each line ended by CR LF; a null string when it has none of them. keepEmptyLines
// keeps those but one right before a line that begins with a time. firstLine gets the number of
// the first line that changed (0 when none).
QString TidyLines(const QString &text, bool keepTabs, bool keepEmptyLines, int *firstLine);

// leLoading with the reason, the list emptied, when the tidy reading found more chapters than
// the list as it stands, or other times or names; leOK otherwise.
TLoadError RefuseUnlikeTidy(TSimpleChaps &list, const TSimpleChaps &tidy, int firstLine);

// Runs read on the list and, where it has blanks at line ends or empty lines, once more on the
// list without them: where those cost a chapter or changed one, the list is refused with the
// reason rather than loaded short. No peer reads these formats, so nothing is widened.
template <typename F>
TLoadError ReadWhole(TSimpleChaps &list, F &&read)
{
    const TLoadError answer = read(list);
    if (answer != leOK && answer != leNoContent)
        return answer;
    int firstLine = 0;
    // Tabs end fields in tab-separated tables; the menu block of a MediaInfo report ends at an
    // empty line.
    const QString tidyText = TidyLines(list.Text, list.Extension == QLatin1String(".tsv"),
                                       list.Format == cfMediaInfo_txt, &firstLine);
    if (tidyText.isNull())
        return answer;
    TSimpleChaps tidy;
    tidy.Format = list.Format;
    tidy.FileName = list.FileName;
    tidy.Extension = list.Extension;
    tidy.Fps = list.Fps;
    tidy.Text = tidyText;
    if (read(tidy) != leOK)
        return answer;
    const TLoadError refused = RefuseUnlikeTidy(list, tidy, firstLine);
    return refused == leOK ? answer : refused;
}

} // namespace loadsystem_detail
