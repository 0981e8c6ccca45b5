// Chapter lists of authoring tools whose times count frames: read once the frame rate is known.
#include "sources/LoadSystem.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

#include <vector>

using namespace loadsystem_detail;

namespace {

// A new chapter at a time code that counts frames of the list's rate, from that line.
TChapterData *AddFrameTimed(TSimpleChaps &list, const QString &time, double fps, int line)
{
    return AddTimed(list, time, ListFrameTimeNs(time, fps, line));
}

} // namespace

bool TLoadSystem::IsFrameFormat(TChapterFormat format)
{
    switch (format) {
    case cfMicroDVDPlayer_ini:
    case cfSpruceDVDMaestro_chp:
    case cfCCESP_txt:
    case cfSonicCinevision_csv:
    case cfSonicScenarist_csv:
    case cfTCL_HHMMSSFF_DoublePoints_txt:
    case cfCelltimes_txt:
    case cfHCEnc_txt:
    case cfDVDAuthor_txt:
    case cfx264QP_txt:
    case cfMeGUI_qpf:
    case cfCCE_SDDVD_csv:
    case cfPremiere_csv:
    case cfScenaristBD_tsv:
    case cfScenaristSD_csv:
    case cfGrassValleyEdiusV3:
    case cfGrassValleyEdiusV2: return true;
    default: return false;
    }
}

TLoadError TLoadSystem::LoadFrameFormat(TSimpleChaps &list)
{
    const auto read = [this](TSimpleChaps &l) -> TLoadError {
        l.Clear();
        switch (l.Format) {
        case cfMicroDVDPlayer_ini: return ReadFrameList(QStringLiteral("=(\\d+) (.*?)\\r\\n?"), l);
        case cfSpruceDVDMaestro_chp:
        case cfCCESP_txt:
        case cfSonicCinevision_csv:
        case cfSonicScenarist_csv:
        case cfTCL_HHMMSSFF_DoublePoints_txt:
            return ReadFrameList(QStringLiteral("(\\d{2,18}:[0-5]\\d:[0-5]\\d:\\d{2})"), l);
        case cfCelltimes_txt:
        case cfHCEnc_txt: return ReadFrameList(QStringLiteral("(\\d+)"), l);
        case cfDVDAuthor_txt: return ReadFrameList(QStringLiteral("(\\d{2,18}:[0-5]\\d:[0-5]\\d\\.\\d{2})+"), l);
        case cfx264QP_txt: return ReadFrameList(QStringLiteral("(\\d+) I"), l);
        case cfMeGUI_qpf: return ReadFrameList(QStringLiteral("(\\d+) K"), l);
        case cfCCE_SDDVD_csv: return ReadCceSdDvd(l);
        case cfPremiere_csv: return ReadPremiere(l);
        case cfScenaristBD_tsv: return ReadScenaristBD(l);
        case cfScenaristSD_csv: return ReadScenaristSD(l);
        case cfGrassValleyEdiusV3:
        case cfGrassValleyEdiusV2: return ReadEdius(l);
        default:
            l.ErrorText = OwnText(QStringLiteral("%1 is no frame-based chapter format.")).arg(ChapterFormatName(l.Format));
            return leLoading;
        }
    };
    const TLoadError answer = ReadWhole(list, read);
    // The frame lists are read after their detection, with their source's frame rate: a list
    // that gives no chapter says so where the frame files are loaded.
    if (answer == leNoContent && list.ErrorText.isEmpty())
        list.ErrorText = LangDialogText(46);
    return answer;
}

TLoadError TLoadSystem::ReadFrameList(const QString &expression, TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const double fps = list.Fps;
        const QString text = WithCrLf(list.Text); // the MicroDVD names end at CR
        bool first = true;
        TLineCounter lines(text);
        std::vector<int> read; // the lines that gave a chapter
        auto add = [&](const QString &time, int line) {
            if (first) {
                list.Clear();
                first = false;
            }
            if (read.empty() || read.back() != line)
                read.push_back(line);
            return AddFrameTimed(list, time, fps, line);
        };
        // The head of a list (its name, rate or count) stands before its first entry; after that
        // a line that gives no chapter is named, not passed over.
        const QString why = OwnText(QStringLiteral("no entry of the list's kind"));
        const auto unread = [&] {
            if (!read.empty())
                RefuseUnreadLines(text, read, why, read.front());
        };
        if (list.Format == cfMicroDVDPlayer_ini) {
            // "=(\d+) (.*?)\r\n?" without the lazy search: the name runs to the next CR, and
            // without one no later entry can match either.
            LS_REGEX(head, "=(\\d+) ");
            qsizetype from = 0;
            while (FindFrom(head, text, from) >= 0) {
                const qsizetype nameStart = head.groupPos(0) + head.groupLen(0);
                const qsizetype cr = text.indexOf(QLatin1Char('\r'), nameStart);
                if (cr < 0)
                    break;
                add(head.group(1), lines.At(head.groupPos(1)))->Name1 = text.mid(nameStart, cr - nameStart);
                from = cr + 1;
                if (from < text.size() && text.at(from) == QLatin1Char('\n'))
                    ++from;
            }
            unread();
            return ListAnswer(list);
        }
        TRegEx re(expression);
        if (!re.isValid())
            throw std::runtime_error(re.errorText().toStdString());
        bool skip = list.Format == cfHCEnc_txt; // the first number is the chapter count
        const bool byLine = IsLineLocal(expression);
        const QStringList parts = byLine ? SplitLines(text) : QStringList{text};
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const QString &part = parts.at(i);
            for (bool ok = re.exec(part); ok; ok = re.execNext()) {
                const int line = byLine ? int(i + 1) : lines.At(re.groupPos(1));
                // A minus sign before a frame count or time makes it negative: no frame to read as
                // the count after it.
                if (re.groupPos(1) > 0 && part.at(re.groupPos(1) - 1) == QLatin1Char('-'))
                    RefuseTime(line, QLatin1Char('-') + re.group(1));
                if (skip)
                    skip = false;
                else
                    add(re.group(1), line);
            }
        }
        if (byLine)
            unread();
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadCceSdDvd(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const double fps = list.Fps;
        LS_REGEX(re, "(\\d{2,18},[0-5]\\d,[0-5]\\d,\\d{2}),?(.*)?");
        const QStringList lines = SplitLines(list.Text);
        std::vector<int> read; // the lines read whole
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (!re.exec(line))
                continue;
            AddFrameTimed(list, re.group(1), fps, int(i + 1))->Name1 = re.group(2);
            // The time begins the line and a comma or the line's end follows it.
            const qsizetype timeEnd = re.groupPos(1) + re.groupLen(1);
            if (OnlyBlanksBefore(line, re.groupPos(1)) && (timeEnd == line.size() || line.at(timeEnd) == QLatin1Char(',')))
                read.push_back(int(i + 1));
        }
        // A list that gives chapters gives them from every line: one that is not read is named.
        if (list.Count() > 0)
            RefuseUnreadLines(list.Text, read,
                              OwnText(QStringLiteral("a chapter line is the time HH,MM,SS,FF and, after a comma, the name")));
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadPremiere(TSimpleChaps &list)
{
    // "\n(.*?)\t(.*?)\t(in)\t(out)": from the next line feed, the marker name runs to the first
    // tab and the description to the first in/out pair after it. When that pair is missing no
    // later line feed can match either.
    return Guarded(list, [&] {
        const double fps = list.Fps;
        const QString text = WithCrLf(list.Text);
        LS_REGEX(times, "\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)\\t(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)");
        TLineCounter lines(text);
        std::vector<int> read; // the rows read whole
        // The rows follow the column head: lines above it (empty ones too) are no marker's name.
        qsizetype from = qMax(qsizetype(0), text.indexOf(PremiereHeader()));
        for (;;) {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
            if (lf < 0)
                break;
            const qsizetype tab = text.indexOf(QLatin1Char('\t'), lf + 1);
            if (tab < 0 || FindFrom(times, text, tab + 1) < 0)
                break;
            const qsizetype pair = times.groupPos(0);
            const qsizetype end = pair + times.groupLen(0);
            const int line = lines.At(pair);
            TChapterData *c = AddFrameTimed(list, times.group(1), fps, line);
            c->Name1 = text.mid(lf + 1, tab - lf - 1);
            c->Name2 = text.mid(tab + 1, pair - tab - 1);
            c->OutTimeText = times.group(2);
            c->EndNs = ListFrameTimeNs(c->OutTimeText, fps, line);
            // A row is one line; after its out time come the duration and the marker type, each
            // after a tab. A name or description that runs into the next line takes that line in;
            // a tab in the description is a column more, whose times would be read as in and out.
            const qsizetype rowStart = qMax(text.lastIndexOf(QLatin1Char('\n'), pair - 1), lf) + 1;
            if (OnOneLine(text, lf + 1, pair) && QStringView(text).mid(rowStart, pair - rowStart).count(QLatin1Char('\t')) == 1
                && (OnlyBlanksAfter(text, end) || text.at(end) == QLatin1Char('\t')))
                read.push_back(line);
            from = end;
        }
        if (list.Count() > 0)
            RefuseUnreadLines(text, read,
                              OwnText(QStringLiteral("a marker row is its name, description, in and out time, separated "
                                                     "by tabs, on one line")),
                              1, [](QStringView line) { return line == PremiereHeader(); });
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadScenaristBD(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const double fps = list.Fps;
        LS_REGEX(re, "(\\d{2,18}:[0-5]\\d:[0-5]\\d:[0-5]\\d)\\t(.*?)\\t");
        const QString &text = list.Text;
        const QString why = OwnText(QStringLiteral("a chapter row is its number, time code HH:MM:SS:FF, label and mark "
                                                   "type, separated by tabs, on one line"));
        TLineCounter lines(text);
        std::vector<int> read; // the rows read whole
        for (bool ok = re.exec(text); ok; ok = re.execNext()) {
            const int line = lines.At(re.groupPos(1));
            AddFrameTimed(list, re.group(1), fps, line)->Name1 = re.group(2);
            // A label without the tab after it takes the next line in; a second time code in a
            // row is no chapter of its own.
            if (!read.empty() && read.back() == line)
                RefuseLine(line, SplitLines(text).value(line - 1), why);
            if (OnOneLine(text, re.groupPos(1), re.groupPos(0) + re.groupLen(0)))
                read.push_back(line);
        }
        if (list.Count() > 0)
            RefuseUnreadLines(text, read, why, 1, [](QStringView line) {
                return line.startsWith(QLatin1String("Timecode Format\t"))
                       || line == QLatin1String("Chapter Number\tTimecode\tChapter Label\tMark Type");
            });
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadScenaristSD(TSimpleChaps &list)
{
    // "\d{2,18},(.*?),(time)": the leftmost number with its comma, then the name up to the first
    // time code after it; without one no later number can match either.
    return Guarded(list, [&] {
        const double fps = list.Fps;
        const QString &text = list.Text;
        LS_REGEX(head, "\\d{2,18},");
        LS_REGEX(tail, ",(\\d{2,18}:[0-5]\\d:[0-5]\\d;[0-5]\\d)");
        TLineCounter lines(text);
        std::vector<int> read; // the rows read whole
        ForEachHeadTail(head, tail, text, [&](qsizetype nameStart, qsizetype at) {
            const int line = lines.At(at);
            AddFrameTimed(list, tail.group(1), fps, line)->Name1 = text.mid(nameStart, at - nameStart);
            // A row begins its line and ends with its time code: a name that runs over lines takes
            // them in, and more after the time code is another row's start.
            const qsizetype start = head.groupPos(0);
            if (OnlyBlanksBefore(text, start) && OnOneLine(text, start, at) && OnlyBlanksAfter(text, at + tail.groupLen(0)))
                read.push_back(line);
        });
        if (list.Count() > 0)
            RefuseUnreadLines(text, read,
                              OwnText(QStringLiteral("a chapter row is its number, name and time code HH:MM:SS;FF, "
                                                     "separated by commas, on one line")));
        return ListAnswer(list);
    });
}

TLoadError TLoadSystem::ReadEdius(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const double fps = list.Fps;
        const bool v2 = list.Format == cfGrassValleyEdiusV2;
        LS_REGEX(re3, "(\\d+),\"(O[NF]F?)\",\"(\\d{2,}:[0-5]\\d:[0-5]\\d:\\d\\d)\",( |\"?(\\d{2,}:[0-5]\\d:[0-5]\\d:\\d\\d)\"?),\"(.*?)\"");
        LS_REGEX(re2, "(\\d+),\"(\\d{2,}:[0-5]\\d:[0-5]\\d:\\d\\d)\",( |\"?(\\d{2,}:[0-5]\\d:[0-5]\\d:\\d\\d)\"?),\"(.*?)\"");
        TRegEx &re = v2 ? re2 : re3;
        const int pos = v2 ? 2 : 3;
        const QString &text = list.Text;
        TLineCounter lines(text);
        std::vector<int> read; // the rows read whole
        for (bool ok = re.exec(text); ok; ok = re.execNext()) {
            const int line = lines.At(re.groupPos(pos));
            // A row begins its line and ends with its quoted comment: a comment without its closing
            // quote takes the next lines in.
            const qsizetype start = re.groupPos(0);
            const qsizetype end = start + re.groupLen(0);
            if (OnlyBlanksBefore(text, start) && OnOneLine(text, start, end) && OnlyBlanksAfter(text, end))
                read.push_back(line);
            TChapterData *c = AddFrameTimed(list, re.group(pos), fps, line);
            c->Name1 = re.group(pos + 3);
            if (!v2)
                c->Anchor = re.group(2);
            if (re.group(pos + 1) != QLatin1String(" ")) {
                c->DurationNs = ListFrameTimeNs(re.group(pos + 2), fps, line);
                c->EndNs = c->StartNs + c->DurationNs;
            }
        }
        // Lines that begin with "#" are the list's head and comments.
        if (list.Count() > 0)
            RefuseUnreadLines(text, read,
                              v2 ? OwnText(QStringLiteral("a marker row is its number, position, duration and comment, "
                                                          "separated by commas, on one line"))
                                 : OwnText(QStringLiteral("a marker row is its number, anchor, position, duration and "
                                                          "comment, separated by commas, on one line")),
                              1, [](QStringView line) { return line.startsWith(QLatin1Char('#')); });
        return ListAnswer(list);
    });
}
