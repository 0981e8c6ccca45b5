#pragma once
// The chapter names of one chapter line of a MediaInfo text report.
#include <QList>
#include <QString>

struct TMediaInfoName {
    QString Language; // the IETF tag of the prefix; empty when the name has none
    QString Name;
};

// The names of a report line's text, in order. A name may carry a language prefix ("en:",
// "de-CH:", "gsw:"); mediainfo writes none for an undetermined language and none at all for
// files without chapter languages. Names are separated by " - " (older reports: " / "); a
// separator counts only where a language prefix follows it, so a dash inside a name stays.
QList<TMediaInfoName> SplitMediaInfoNames(const QString &text);
