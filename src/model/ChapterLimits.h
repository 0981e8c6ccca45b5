#pragma once
// The one limit on the chapters a file may give, the same on every route (text lists, indexes,
// chapters XML, Matroska and MP4 files): memory grows with the chapters held, in the loader and
// again in the editors, while a file costs a few bytes a chapter. A file beyond it is refused
// with this message, never cut.
#include <QString>

inline constexpr int MaxChapters = 200'000;

inline QString TooManyChaptersText()
{
    return QStringLiteral("The file holds more than %1 chapters, the most one file may give; it is not loaded.")
        .arg(MaxChapters);
}
