// Readers of the text chapter lists whose chapters one expression finds.
#include "sources/LoadSystem.h"

#include "base/ProgramHeap.h"
#include "base/Texts.h"
#include "model/MediaInfoNames.h"
#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

using namespace loadsystem_detail;

namespace {

// mkvmerge's forms of the two lines: the time "CHAPTERnn=H:M:S.f" with blanks allowed around the
// "=", the colons and the point (or comma), any digits in each field (the fraction's first nine
// count) and anything after the fraction; the name "CHAPTERnnNAME=" and the rest of the line.
// Lines come without the blanks around them, as mkvmerge reads them.
struct TOggTime
{
    bool ok = false;
    qint64 hours = 0, minutes = 0, seconds = 0, fraction = 0;
    bool fits = true; // every field within 32 bits
};

TOggTime ReadOggTimeLine(const QString &line)
{
    LS_REGEX(re, "^CHAPTER\\d+\\s*=\\s*(\\d+)\\s*:\\s*(\\d+)\\s*:\\s*(\\d+)\\s*[.,]\\s*(\\d+)");
    TOggTime t;
    if (!re.exec(line))
        return t;
    t.ok = true;
    qint64 *fields[3] = {&t.hours, &t.minutes, &t.seconds};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        *fields[i] = re.group(i + 1).toLongLong(&ok);
        t.fits = t.fits && ok && *fields[i] <= std::numeric_limits<qint32>::max();
    }
    const QString digits = re.group(4).left(9);
    t.fraction = digits.toLongLong();
    for (qsizetype i = digits.size(); i < 9; ++i)
        t.fraction *= 10;
    return t;
}

// True when only blanks, tabs or a minus sign stand between the line's start and pos.
bool StartsItsLine(const QString &text, qsizetype pos)
{
    for (qsizetype i = pos - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && !(c == QLatin1Char('-') && i == pos - 1))
            return false;
    }
    return true;
}

} // namespace

TLoadError TLoadSystem::ReadOggChapters(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        LS_REGEX(timeHead, "^CHAPTER\\d+\\s*=");
        LS_REGEX(nameLine, "^CHAPTER\\d+NAME\\s*=(.*)$");
        // Read as mkvmerge reads it: blanks around lines and empty lines do not count; every other
        // line is a time line followed by its name line, or the list is refused with that line.
        const QStringList lines = SplitLines(list.Text);
        TChapterData *waiting = nullptr; // a chapter whose name line is due
        int waitingLine = 0;
        QString waitingText;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.isEmpty())
                continue;
            const int number = int(i + 1);
            if (waiting) {
                if (!nameLine.exec(line))
                    RefuseLine(waitingLine, waitingText,
                               OwnText(QStringLiteral("a time line needs its CHAPTERxxNAME= line right after it, not "
                                                      "\"%1\"")).arg(line.left(200)));
                // mkvmerge ends a name at a NUL and names an empty one by its number.
                QString name = nameLine.group(1);
                const qsizetype nul = name.indexOf(QChar(0));
                if (nul >= 0)
                    name.truncate(nul);
                if (name.isEmpty())
                    name = QStringLiteral("Chapter %1").arg(list.Count(), 2, 10, QLatin1Char('0'));
                waiting->Name1 = name;
                waiting = nullptr;
                continue;
            }
            const TOggTime t = ReadOggTimeLine(line);
            if (!t.ok) {
                if (nameLine.exec(line))
                    RefuseLine(number, line, OwnText(QStringLiteral("a name line without the time line before it")));
                if (timeHead.exec(line))
                    RefuseLine(number, line,
                               OwnText(QStringLiteral("no time mkvmerge reads: hours, minutes and seconds and a fraction "
                                                      "after a point or comma, as in CHAPTER01=00:00:00.000")));
                RefuseLine(number, line, OwnText(QStringLiteral("no CHAPTERxx= or CHAPTERxxNAME= line")));
            }
            const qsizetype at = line.indexOf(QLatin1Char('=')) + 1;
            const QString time = line.mid(at).trimmed();
            qint64 ns = 0;
            if (t.minutes > 59 || t.seconds > 59 || !t.fits
                || __builtin_mul_overflow(t.hours, qint64(3600), &ns)
                || __builtin_add_overflow(ns, t.minutes * 60 + t.seconds, &ns)
                || __builtin_mul_overflow(ns, qint64(1000000000), &ns) || __builtin_add_overflow(ns, t.fraction, &ns))
                RefuseTime(number, time);
            // The time as written where it has the usual form, else as read (in milliseconds where
            // that loses nothing).
            const bool usual = DetectTimeFormat(time) == tfHHMMSSMS;
            waiting = AddTimed(list, usual ? time : NsToTimeText(ns, ns % 1000000 == 0 ? tfHHMMSSMS : tfHHMMSSNS), ns);
            waitingLine = number;
            waitingText = line;
        }
        if (waiting)
            RefuseLine(waitingLine, waitingText, OwnText(QStringLiteral("the time line has no CHAPTERxxNAME= line after it")));
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadHybridChapterQueue(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        LS_REGEX(re, "([\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?) :\\*: (.*?) :\\*: ");
        std::vector<std::pair<qsizetype, qsizetype>> read; // where each match starts and ends
        for (bool ok = re.exec(list.Text); ok; ok = re.execNext()) {
            AddTimed(list, re.group(1), ListTimeNs(re.group(1), list.Text, re.groupPos(1)))->Name1 = re.group(3);
            read.emplace_back(re.groupPos(1), re.groupPos(0) + re.groupLen(0));
        }
        // A chapter line that does not end in " :*: " (a tab or nothing after its last ":*:")
        // gives no chapter, or glues the next line into its name: no peer reads these lists, so
        // the line is named rather than guessed at.
        LS_REGEX(head, " :\\*: [\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})? :\\*: ");
        const QString &text = list.Text;
        size_t next = 0;
        int number = 0;
        qsizetype headAt = -1; // the next head at or after the line; -2 when none is left
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = at;
            while (end < text.size() && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
                ++end;
            ++number;
            while (next < read.size() && read[next].first < at)
                ++next;
            bool whole = next < read.size() && read[next].first < end;
            for (size_t k = next; k < read.size() && read[k].first < end; ++k)
                whole = whole && read[k].second <= end;
            if (headAt != -2 && headAt < at) {
                const qsizetype found = FindFrom(head, text, at);
                headAt = found < 0 ? -2 : found;
            }
            const bool chapterLine = headAt >= at && headAt < end;
            const bool matched = next < read.size() && read[next].first < end;
            // A line that holds no chapter is named, not passed over.
            if (!chapterLine && !matched && !OnlyBlanksAfter(text, at)) {
                list.Clear();
                RefuseLine(number, text.mid(at, end - at),
                           OwnText(QStringLiteral("a chapter line is its number, the time, the name and \" :*: \" "
                                                  "after each")));
            }
            if ((chapterLine || matched) && !whole) {
                list.Clear();
                throw std::runtime_error(OwnText(QStringLiteral("Line %1 of the chapter queue does not end in \" :*: \" "
                                                                "(a blank after the last \":*:\"): \"%2\". The list is "
                                                                "not loaded."))
                                             .arg(number)
                                             .arg(text.mid(at, end - at).left(200))
                                             .toStdString());
            }
            at = end + 1;
            if (end + 1 < text.size() && text.at(end) == QLatin1Char('\r') && text.at(end + 1) == QLatin1Char('\n'))
                ++at;
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadMultiAvchd(TSimpleChaps &list)
{
    // "(start)\t \t(.*?)\t(end)" searched as head, then the closing time after it: the lazy
    // name runs to the first closing time, and without one no later head can match either.
    return Guarded(list, [&] {
        LS_REGEX(head, "([\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?)\\t \\t");
        LS_REGEX(tail, "\\t([\\d]{2,}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?)");
        const QString &text = list.Text;
        TLineCounter lines(text);
        std::vector<int> read;
        ForEachHeadTail(head, tail, text, [&](qsizetype nameStart, qsizetype tailAt) {
            const int line = lines.At(head.groupPos(1));
            // A row is one line that begins with its time (a minus sign is refused with it): a
            // closing time on a later line, or more digits or other text before, leave it unread.
            if (lines.At(tailAt) != line || !StartsItsLine(text, head.groupPos(1)))
                return;
            read.push_back(line);
            const qint64 start = ListTimeNs(head.group(1), text, head.groupPos(1));
            TChapterData *c = AddTimed(list, head.group(1), start);
            c->EndTimeNs = ListTimeNs(tail.group(1), text, tail.groupPos(1));
            c->EndTimeText = tail.group(2).isEmpty() ? tail.group(1) + QStringLiteral(".000") : tail.group(1);
            // Names are separated by the two characters backslash and n.
            const QString names = text.mid(nameStart, tailAt - nameStart);
            QString *nameSlots[4] = {&c->Name1, &c->Name2, &c->Name3, &c->Name4};
            qsizetype pos = 0;
            for (int i = 0; i < 4; ++i) {
                const qsizetype sep = i < 3 ? names.indexOf(QLatin1String("\\n"), pos) : -1;
                if (sep < 0) {
                    *nameSlots[i] = names.mid(pos);
                    break;
                }
                *nameSlots[i] = names.mid(pos, sep - pos);
                pos = sep + 2;
            }
        });
        RefuseUnreadLines(text, read,
                          OwnText(QStringLiteral("no multiAVCHD row: its time, a tab, a blank and a tab, the names and "
                                                 "a tab before the thumbnail time")));
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadSvcd(TSimpleChaps &list)
{
    // "(.*?) = (time)\r\n": the name is everything from the end of the previous match to the
    // next " = time" line end, found by searching that tail alone.
    return Guarded(list, [&] {
        LS_REGEX(tail, " = ([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]:[\\d]{2})\\r\\n");
        const QString text = WithCrLf(list.Text);
        // A chapter line with blanks after its time is no chapter line to the expression: its
        // chapter would be lost and the line glued into the next name. Refused instead.
        LS_REGEX(blanksAfterTime, " = [\\d]{2,18}:[0-5][\\d]:[0-5][\\d]:[\\d]{2}[ \\t]+$");
        const QStringList lines = SplitLines(text);
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (blanksAfterTime.exec(lines.at(i)))
                throw std::runtime_error(OwnText(QStringLiteral("Line %1 of the chapter list has blanks after its "
                                                                "time: \"%2\". The list is not loaded."))
                                             .arg(i + 1)
                                             .arg(lines.at(i).left(200))
                                             .toStdString());
        qsizetype from = 0;
        TLineCounter counter(text);
        std::vector<int> read; // the chapter lines
        while (FindFrom(tail, text, from) >= 0) {
            const qsizetype at = tail.groupPos(0);
            AddTimed(list, tail.group(1), ListTimeNs(tail.group(1), text, tail.groupPos(1)))->Name1 = text.mid(from, at - from);
            read.push_back(counter.At(at));
            from = at + tail.groupLen(0);
            if (tail.groupLen(0) == 0)
                ++from;
        }
        // Lines before the first chapter line are its name (a title above the list); after it a
        // line of another form would be glued into the next name: it is named instead.
        if (!read.empty())
            RefuseUnreadLines(text, read,
                              OwnText(QStringLiteral("a chapter line is the name, \" = \" and a time such as 00:01:30:50, "
                                                     "hundredths after the last colon")),
                              read.front());
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadBSPlayer(TSimpleChaps &list)
{
    // "[\d]+=(time) (name)" a line after the section's head; any other line is refused.
    return Guarded(list, [&] {
        LS_REGEX(re, "^[\\d]+=([\\d]{2,18}:[0-5][\\d]:[\\d]{2}) (.*)$");
        const QStringList lines = SplitLines(list.Text);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.trimmed().isEmpty() || (i == 0 && line.startsWith(QLatin1Char('['))))
                continue;
            if (!re.exec(line))
                RefuseLine(int(i + 1), line, OwnText(QStringLiteral("a chapter line is a number, \"=\", the time "
                                                                    "HH:MM:SS, a blank and the name")));
            AddTimed(list, re.group(1), ListTimeNs(re.group(1), int(i + 1)))->Name1 = re.group(2);
        }
        return ListAnswer(list);
    });
}

namespace {

// Seconds with a fraction ("3723.500"), within the range of a time; refused with the line.
qint64 ListSecondsNs(const QString &text, int line)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qint64 seconds = text.left(point).toLongLong(&ok);
    qint64 ns = 0;
    if (!ok || point < 0 || __builtin_mul_overflow(seconds, qint64(1000000000), &ns)
        || __builtin_add_overflow(ns, TimeTextToNs(QStringLiteral("0.") + text.mid(point + 1), tfFloatPoint), &ns))
        RefuseTime(line, text);
    return ns;
}

} // namespace

TLoadError TLoadSystem::ReadTimeList(const QString &expression, TSimpleChaps &list)
{
    return Guarded(list, [&] {
        TRegEx re(expression);
        if (!re.isValid())
            throw std::runtime_error(re.errorText().toStdString());
        const bool seconds = list.Format == cfBeSplit_txt;
        const bool byLine = IsLineLocal(expression);
        const QStringList parts = byLine ? SplitLines(list.Text) : QStringList{list.Text};
        std::vector<int> read; // the lines that gave a time
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString &part = parts.at(i);
            for (bool ok = re.exec(part); ok; ok = re.execNext()) {
                const int line = byLine ? int(i + 1) : LineAt(part, re.groupPos(1));
                if (re.groupPos(1) > 0 && part.at(re.groupPos(1) - 1) == QLatin1Char('-'))
                    RefuseTime(line, QLatin1Char('-') + re.group(1));
                AddTimed(list, re.group(1), seconds ? ListSecondsNs(re.group(1), line) : ListTimeNs(re.group(1), line));
                if (read.empty() || read.back() != line)
                    read.push_back(line);
            }
        }
        // The command line gives the times: a line without one (a time in another form) is named.
        if (byLine && list.Count() > 0)
            RefuseUnreadLines(list.Text, read,
                              OwnText(QStringLiteral("no time of the form seconds.nnn, as after -split(")));
        return ListAnswer(list);
    });
}

namespace {

bool AsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The end of a match of the time-code expression whose hours end at q (before its ':'), or -1.
qsizetype TimeCodeTail(const QChar *d, qsizetype q, qsizetype end)
{
    if (end - q < 10)
        return -1;
    const auto sixty = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('5'); };
    if (d[q] != QLatin1Char(':') || !sixty(d[q + 1]) || !AsciiDigit(d[q + 2]) || d[q + 3] != QLatin1Char(':')
        || !sixty(d[q + 4]) || !AsciiDigit(d[q + 5]) || d[q + 6] != QLatin1Char('.') || !AsciiDigit(d[q + 7])
        || !AsciiDigit(d[q + 8]) || !AsciiDigit(d[q + 9]))
        return -1;
    return q + 10;
}

} // namespace

TLoadError TLoadSystem::ReadTimecodes(TSimpleChaps &list)
{
    // The expression "([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]\\.[\\d]{3})", line by line. Lines of
    // ASCII are scanned by hand, finding the same matches: a list of hundreds of thousands of
    // lines spent most of its time on a match object and its copies per line. Other lines (digits
    // of other scripts, surrogates) go to the expression.
    return Guarded(list, [&] {
        TRegEx re(QStringLiteral("([\\d]{2,18}:[0-5][\\d]:[0-5][\\d]\\.[\\d]{3})"));
        const QString &text = list.Text;
        const QChar *d = text.constData();
        const qsizetype size = text.size();
        // A time a line, at most as many as a list may hold: the list does not grow by copying,
        // and the records and their time texts find their memory in large pages.
        const int lines = int(std::min<qsizetype>(text.count(QLatin1Char('\n')) + 1, MaxChapters));
        list.Reserve(lines);
        const THeapReserve room(qint64(lines) * qint64(sizeof(TChapterData) + 64));
        // Every line holds times and blanks (and, in a tsMuxeR meta list, its option and the
        // semicolons between the times), or it is refused: a time in another form is not passed over.
        const bool meta = list.Format == cfTsMuxerMeta_txt;
        const auto between = [meta](QChar c) {
            return c == QLatin1Char(' ') || c == QLatin1Char('\t') || (meta && c == QLatin1Char(';'));
        };
        const QString why = OwnText(QStringLiteral("only times of the form HH:MM:SS.nnn are read"));
        TLineCounter counter(text);
        qsizetype start = 0;
        while (start < size) {
            qsizetype end = start;
            bool ascii = true;
            for (; end < size && d[end] != QLatin1Char('\r') && d[end] != QLatin1Char('\n'); ++end)
                ascii = ascii && d[end].unicode() < 0x80;
            qsizetype first = start;
            if (meta) {
                for (const QLatin1String option : {QLatin1String("--custom-chapters="), QLatin1String("--custom-"),
                                                   QLatin1String("chapters=")}) {
                    if (QStringView(text).mid(start, end - start).startsWith(option)) {
                        first = start + option.size();
                        break;
                    }
                }
            }
            bool leftover = false;
            const auto add = [&](qsizetype from, qsizetype to) {
                const QString time = text.mid(from, to - from);
                AddTimed(list, time, ListTimeNs(time, text, from));
            };
            if (!ascii) {
                const QString line = text.mid(first, end - first);
                qsizetype done = 0;
                for (bool ok = re.exec(line); ok; ok = re.execNext()) {
                    for (qsizetype k = done; k < re.groupPos(0); ++k)
                        leftover = leftover || !between(line.at(k));
                    add(first + re.groupPos(1), first + re.groupPos(1) + re.groupLen(1));
                    done = re.groupPos(0) + re.groupLen(0);
                }
                for (qsizetype k = done; k < line.size(); ++k)
                    leftover = leftover || !between(line.at(k));
            } else {
                // The hours are the last 2 to 18 digits of a run that ends at the ':'; a run
                // that does not end in the rest of a time holds no match.
                qsizetype i = first;
                while (i < end) {
                    if (!AsciiDigit(d[i])) {
                        leftover = leftover || !between(d[i]);
                        ++i;
                        continue;
                    }
                    qsizetype q = i;
                    while (q < end && AsciiDigit(d[q]))
                        ++q;
                    const qsizetype from = qMax(i, q - 18);
                    const qsizetype to = q - from >= 2 ? TimeCodeTail(d, q, end) : -1;
                    if (to < 0 || from > i) {
                        leftover = true;
                        i = q;
                        continue;
                    }
                    add(from, to);
                    i = to;
                }
            }
            if (leftover)
                RefuseLine(counter.At(start), text.mid(start, end - start), why);
            start = end + 1;
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadBeSplit(TSimpleChaps &list)
{
    return ReadTimeList(QStringLiteral("([\\d]{1,18}\\.[\\d]{3})"), list);
}

// The menu block of a MediaInfo report: from the first chapter line to the next empty line.
// A chapter line is a time, blanks, a colon and a blank, then the names (with or without
// language prefixes).
static QString MediaInfoBlock(const QString &text, qsizetype &start)
{
    LS_REGEX(head, "[\\d]{2}:[\\d]{2}:[\\d]{2}\\.[\\d]{3}[ ]+:[ ]");
    start = FindFrom(head, text, 0);
    if (start < 0)
        return {};
    // The earliest head leaves the most room; the block needs a line end after the head and an
    // empty line after that.
    const qsizetype lineEnd = text.indexOf(QLatin1String("\r\n"), start + head.groupLen(0));
    if (lineEnd >= 0) {
        const qsizetype blank = text.indexOf(QLatin1String("\r\n\r\n"), lineEnd + 2);
        if (blank >= 0)
            return text.mid(start, blank + 4 - start);
        // No empty line: searched again with one appended, which then closes the block.
        if (text.endsWith(QLatin1String("\r\n")) && text.size() - 2 >= lineEnd + 2)
            return text.mid(start) + QStringLiteral("\r\n");
        return text.mid(start) + QStringLiteral("\r\n\r\n");
    }
    return {};
}

TLoadError TLoadSystem::ReadMediaInfo(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const QString text = WithCrLf(list.Text);
        qsizetype start = -1;
        const QString block = MediaInfoBlock(text, start);
        if (block.isEmpty())
            return ListAnswer(list);
        // Every line of the block is a chapter line that begins its line, or it is refused.
        LS_REGEX(re, "^([\\d]{2}:[\\d]{2}:[\\d]{2}\\.[\\d]{3})[ ]+:[ ](.*)$");
        const int firstLine = LineAt(text, start);
        const qsizetype lineStart = text.lastIndexOf(QLatin1Char('\n'), start) + 1;
        const QString why = OwnText(QStringLiteral("a chapter line of a MediaInfo report is a time HH:MM:SS.nnn, "
                                                   "blanks, a colon, a blank and the names"));
        if (lineStart < start)
            RefuseLine(firstLine, text.mid(lineStart, text.indexOf(QLatin1Char('\r'), start) - lineStart), why);
        const QStringList lines = block.split(QLatin1String("\r\n"));
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const QString &line = lines.at(k);
            if (line.trimmed().isEmpty())
                continue;
            if (!re.exec(line))
                RefuseLine(firstLine + int(k), line, why);
            TChapterData *c = AddTimed(list, re.group(1), ListTimeNs(re.group(1), firstLine + int(k)));
            const QString names = re.group(2);
            const QList<TMediaInfoName> parts = SplitMediaInfoNames(names);
            switch (TargetEditor) {
            case mvMatroska:
                c->Name1 = names; // split by language when the edition is made
                break;
            case mvAVCHD:
                for (int n = 0; n < parts.size(); ++n) {
                    const QString &part = parts.at(n).Name;
                    if (n == 0)
                        c->Name1 = part;
                    else if (n == 1)
                        c->Name2 = part;
                    else if (n == 2)
                        c->Name3 = part;
                    else if (c->Name4.isEmpty())
                        c->Name4 = part;
                    else
                        c->Name4 += QStringLiteral(" / ") + part;
                }
                break;
            default:
                c->Name1 = parts.size() > 1 ? names : parts.first().Name;
                break;
            }
        }
        return ListAnswer(list);
    });
}
