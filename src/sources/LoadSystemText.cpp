// Readers of the text chapter lists whose chapters one expression finds.
#include "sources/LoadSystem.h"

#include "base/ProgramHeap.h"
#include "base/Texts.h"
#include "model/MediaInfoNames.h"
#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace loadsystem_detail;

namespace {

// A time with or without its fraction group.
qint64 ClockTimeNs(const QString &time, const QString &fraction)
{
    return TimeTextToNs(time, fraction.isEmpty() ? tfHHMMSS : tfHHMMSSMS);
}

} // namespace

TLoadError TLoadSystem::ReadOggChapters(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        LS_REGEX(re, "([\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?)\\r?\\nCHAPTER[\\d]+NAME=(.*?)\\r?\\n");
        // Read as mkvmerge reads it: blanks around lines and empty lines do not count.
        const QString text = OggLines(list.Text);
        std::vector<qsizetype> read;
        for (bool ok = re.exec(text); ok; ok = re.execNext()) {
            AddTimed(list, re.group(1), ClockTimeNs(re.group(1), re.group(2)))->Name1 = re.group(3);
            read.push_back(re.groupPos(1));
        }
        // Every time line must have given its chapter: a list is read whole or not at all.
        LS_REGEX(timeLine, "^CHAPTER[\\d]+=");
        size_t next = 0;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype end = text.indexOf(QLatin1String("\r\n"), at);
            const QString line = text.mid(at, end - at);
            while (next < read.size() && read[next] < at)
                ++next;
            if (timeLine.exec(line) && (next >= read.size() || read[next] >= end))
                throw std::runtime_error(OwnText(QStringLiteral("The chapter line \"%1\" could not be read (a time "
                                                                "line followed by its name line is needed); the "
                                                                "list is not loaded."))
                                             .arg(line.left(200))
                                             .toStdString());
            at = end + 2;
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadHybridChapterQueue(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        LS_REGEX(re, "([\\d]{2,18}:[0-5][\\d]:[0-5][\\d](\\.[\\d]{1,3})?) :\\*: (.*?) :\\*: ");
        std::vector<std::pair<qsizetype, qsizetype>> read; // where each match starts and ends
        for (bool ok = re.exec(list.Text); ok; ok = re.execNext()) {
            AddTimed(list, re.group(1), ClockTimeNs(re.group(1), re.group(2)))->Name1 = re.group(3);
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
            if ((chapterLine || (next < read.size() && read[next].first < end)) && !whole) {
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
        ForEachHeadTail(head, tail, text, [&](qsizetype nameStart, qsizetype tailAt) {
            TChapterData *c = AddTimed(list, head.group(1), ClockTimeNs(head.group(1), head.group(2)));
            if (!tail.group(2).isEmpty()) {
                c->EndTimeNs = TimeTextToNs(tail.group(1), tfHHMMSSMS);
                c->EndTimeText = tail.group(1);
            } else {
                c->EndTimeNs = TimeTextToNs(tail.group(1), tfHHMMSS);
                c->EndTimeText = tail.group(1) + QStringLiteral(".000");
            }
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
        while (FindFrom(tail, text, from) >= 0) {
            const qsizetype at = tail.groupPos(0);
            AddTimed(list, tail.group(1), TimeTextToNs(tail.group(1), tfHHMMSScc))->Name1 = text.mid(from, at - from);
            from = at + tail.groupLen(0);
            if (tail.groupLen(0) == 0)
                ++from;
        }
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadBSPlayer(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        LS_REGEX(re, "[\\d]+=([\\d]{2,18}:[0-5][\\d]:[\\d]{2}) (.*?)\\r\\n");
        for (bool ok = re.exec(WithCrLf(list.Text)); ok; ok = re.execNext())
            AddTimed(list, re.group(1), TimeTextToNs(re.group(1), tfHHMMSS))->Name1 = re.group(2);
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadTimeList(const QString &expression, TSimpleChaps &list)
{
    return Guarded(list, [&] {
        TRegEx re(expression);
        if (!re.isValid())
            throw std::runtime_error(re.errorText().toStdString());
        const TTimeFormat format = list.Format == cfBeSplit_txt ? tfFloatPoint : tfHHMMSSMS;
        const QStringList parts = IsLineLocal(expression) ? SplitLines(list.Text) : QStringList{list.Text};
        for (const QString &part : parts)
            for (bool ok = re.exec(part); ok; ok = re.execNext())
                AddTimed(list, re.group(1), TimeTextToNs(re.group(1), format));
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
        qsizetype start = 0;
        while (start < size) {
            qsizetype end = start;
            bool ascii = true;
            for (; end < size && d[end] != QLatin1Char('\r') && d[end] != QLatin1Char('\n'); ++end)
                ascii = ascii && d[end].unicode() < 0x80;
            if (!ascii) {
                const QString line = text.mid(start, end - start);
                for (bool ok = re.exec(line); ok; ok = re.execNext())
                    AddTimed(list, re.group(1), TimeTextToNs(re.group(1), tfHHMMSSMS));
            } else {
                // The hours are the last 2 to 18 digits of a run that ends at the ':'; a run
                // that does not end in the rest of a time holds no match.
                qsizetype i = start;
                while (i < end) {
                    if (!AsciiDigit(d[i])) {
                        ++i;
                        continue;
                    }
                    qsizetype q = i;
                    while (q < end && AsciiDigit(d[q]))
                        ++q;
                    const qsizetype from = qMax(i, q - 18);
                    const qsizetype to = q - from >= 2 ? TimeCodeTail(d, q, end) : -1;
                    if (to < 0) {
                        i = q;
                        continue;
                    }
                    const QString time = text.mid(from, to - from);
                    AddTimed(list, time, TimeTextToNs(time, tfHHMMSSMS));
                    i = to;
                }
            }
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
static QString MediaInfoBlock(const QString &text)
{
    LS_REGEX(head, "[\\d]{2}:[\\d]{2}:[\\d]{2}\\.[\\d]{3}[ ]+:[ ]");
    const qsizetype start = FindFrom(head, text, 0);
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
        const QString block = MediaInfoBlock(WithCrLf(list.Text));
        LS_REGEX(re, "([\\d]{2}:[\\d]{2}:[\\d]{2}\\.[\\d]{3})[ ]+:[ ](.*?)\\r\\n");
        for (bool ok = re.exec(block); ok; ok = re.execNext()) {
            TChapterData *c = AddTimed(list, re.group(1), TimeTextToNs(re.group(1), tfHHMMSSMS));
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
