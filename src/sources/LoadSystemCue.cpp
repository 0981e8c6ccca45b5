// Audio cue sheets: one chapter per track, one sub-chapter per index point.
#include "sources/LoadSystem.h"
#include "base/Texts.h"

#include "model/TimesEx.h"
#include "sources/LoadSystemPrivate.h"

using namespace loadsystem_detail;

namespace {

// The text from the quotation mark that ends key (at its first occurrence) to the last quotation
// mark of the line; empty when there is no closing one.
QString QuotedValue(const QString &line, const QString &key)
{
    const qsizetype open = line.indexOf(key) + key.size();
    const qsizetype close = line.lastIndexOf(QLatin1Char('"'));
    return close < open ? QString() : line.mid(open, close - open);
}

// The commands of the cue sheet format; other lines are no part of a cue sheet.
bool IsCueCommand(QStringView word)
{
    static const char *const commands[] = {"REM",       "CATALOG", "CDTEXTFILE", "FILE",       "FLAGS", "INDEX", "ISRC",
                                           "PERFORMER", "POSTGAP", "PREGAP",     "SONGWRITER", "TITLE", "TRACK"};
    for (const char *command : commands)
        if (word == QLatin1String(command))
            return true;
    return false;
}

// Every line that is not blank starts with a command of the format, and an INDEX line holds its
// number and a time the reader takes (no sign): what would be passed over or lose an index point
// without a word is refused with its line instead.
void RefuseForeignLines(const QStringList &lines)
{
    LS_REGEX(indexLine, "^[ \\t]*INDEX [\\d]{2} [\\d]{2,18}:[0-5][\\d]:[0-7][\\d][ \\t]*$");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        qsizetype start = 0;
        while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        if (start == line.size())
            continue;
        qsizetype end = start;
        while (end < line.size() && line.at(end) != QLatin1Char(' ') && line.at(end) != QLatin1Char('\t'))
            ++end;
        const QStringView word = QStringView(line).mid(start, end - start);
        if (!IsCueCommand(word))
            RefuseLine(int(i + 1), line, OwnText(QStringLiteral("no cue sheet command such as FILE, TRACK, INDEX or REM")));
        if (word == QLatin1String("INDEX") && !indexLine.exec(line))
            RefuseLine(int(i + 1), line,
                       OwnText(QStringLiteral("an INDEX line is INDEX, its two-digit number and the time MM:SS:FF, never "
                                              "below 0")));
    }
}

struct TCueIndex {
    QString name;
    QString time;
    int line = 0;
};

} // namespace

TLoadError TLoadSystem::ReadCueSheet(TSimpleChaps &list)
{
    return Guarded(list, [&] {
        const QStringList lines = SplitLines(list.Text);
        RefuseForeignLines(lines);
        const QString performerKey = QStringLiteral("PERFORMER \"");
        const QString titleKey = QStringLiteral("TITLE \"");
        QString albumPerformer, albumTitle;
        qsizetype i = 0;
        bool fileFound = false;
        for (; i < lines.size(); ++i) {
            const QString &line = lines.at(i);
            if (line.startsWith(performerKey))
                albumPerformer = QuotedValue(line, performerKey);
            else if (line.startsWith(titleKey))
                albumTitle = QuotedValue(line, titleKey);
            else if (line.startsWith(QLatin1String("FILE \""))) {
                fileFound = true;
                break;
            }
        }
        // A cue sheet without a usable track gives no chapter: no content, not an empty list.
        if (!fileFound)
            return leNoContent;
        // First TRACK line after FILE; it must be an audio track.
        for (++i; i < lines.size() && !lines.at(i).contains(QLatin1String("TRACK ")); ++i) {
        }
        if (i >= lines.size())
            return leNoContent;
        LS_REGEX(audio, "[\\s]*TRACK [\\d]{2} AUDIO");
        if (!audio.exec(lines.at(i)))
            return leNoContent;
        LS_REGEX(indexRe, "(INDEX [\\d]{2}) ([\\d]{2,18}:[0-5][\\d]:[0-7][\\d])");
        while (i < lines.size()) {
            QString title, performer;
            QList<TCueIndex> indexes;
            qsizetype next = lines.size();
            for (qsizetype j = i + 1; j < lines.size(); ++j) {
                const QString &line = lines.at(j);
                if (line.contains(titleKey))
                    title = QuotedValue(line, titleKey);
                else if (line.contains(performerKey))
                    performer = QuotedValue(line, performerKey);
                else if (line.contains(QLatin1String("INDEX "))) {
                    if (!indexRe.exec(line))
                        continue;
                    // A second has 75 frames; a larger count is no time (it read as 0 before).
                    const QString time = indexRe.group(2);
                    if (QStringView(time).right(2).toInt() >= 75)
                        throw std::runtime_error(
                            OwnText(QStringLiteral("Line %1 of the cue sheet: the time %2 of %3 has %4 "
                                           "frames; a second has 75 (00 to 74)."))
                                .arg(j + 1)
                                .arg(time, indexRe.group(1), QStringView(time).right(2).toString())
                                .toStdString());
                    indexes.append({indexRe.group(1), time, int(j + 1)});
                } else if (line.contains(QLatin1String("TRACK "))) {
                    next = j;
                    break;
                }
            }
            if (!indexes.isEmpty()) {
                TChapterData *track = NewChapter(list);
                track->TimeText = indexes.first().time;
                track->StartNs = ListFrameTimeNs(track->TimeText, 75, indexes.first().line);
                track->Name1 = title;
                track->Name2 = performer;
                track->Name3 = albumTitle;
                track->Name4 = albumPerformer;
                for (const TCueIndex &ix : indexes) {
                    TChapterData *sub = NewChapter(list);
                    sub->TimeText = ix.time;
                    sub->StartNs = ListFrameTimeNs(ix.time, 75, ix.line);
                    sub->Name1 = ix.name;
                    sub->Name2 = performer;
                    sub->Name3 = albumTitle;
                    sub->Name4 = albumPerformer;
                    sub->IsSubChapter = true;
                }
            }
            i = next;
        }
        return ListAnswer(list);
    });
}
