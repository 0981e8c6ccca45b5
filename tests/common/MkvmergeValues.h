#pragma once
// Values of chapters and tags files with what mkvmerge 74 makes of them (found by running it on
// each): the readers' own tests hold the program to them, and the peer tests hold mkvmerge and
// every route to them.
#include <QList>
#include <QString>

#include <optional>

namespace testsupport {

struct TMkvmergeTime
{
    QString text;              // as it stands in ChapterTimeStart or ChapterTimeEnd
    std::optional<qint64> ns;  // none: refused (by mkvmerge too, unless overflows)
    // mkvmerge takes the file, but its arithmetic overflows: the time is another than the text's
    // (or the chapter is dropped). The readers refuse it.
    bool overflows = false;
};
QList<TMkvmergeTime> MkvmergeTimes();

// A text of an unsigned element, read as a flag (0 or 1), a UID (1 and more) and a number.
struct TMkvmergeNumber
{
    QString text;
    std::optional<quint64> number; // none: no number mkvmerge reads
};
QList<TMkvmergeNumber> MkvmergeNumbers();

} // namespace testsupport
