#pragma once
// The one limit on the chapters a file may give, the same on every route (text lists, indexes,
// chapters XML, Matroska and MP4 files): memory grows with the chapters held, in the loader and
// again in the editors, while a file costs a few bytes a chapter. A file beyond it is refused
// with this message, never cut.
#include "base/Texts.h"
#include "base/XmlGuard.h"

#include <QString>

inline constexpr int MaxChapters = 200'000;

inline QString TooManyChaptersText()
{
    return OwnText(QStringLiteral("The file holds more than %1 chapters, the most one file may give; it is not loaded."))
        .arg(MaxChapters);
}

// The one limit on nesting, counted alike on every route that reads nested chapters or simple tags
// (Matroska files, chapters and tags XML): MaxChapterNesting levels are read, one more is refused
// with this message and where it stands.
inline QString NestedTooDeepText(bool chapters)
{
    return OwnText(QStringLiteral("%1 nested deeper than %2 levels"))
        .arg(chapters ? LangComponentText(18) : OwnText(QStringLiteral("Simple tags")))
        .arg(MaxChapterNesting);
}

// The same for chapters or simple tags XML, with the line the refused element stands in.
inline QString NestedTooDeepText(bool chapters, qint64 line)
{
    return OwnText(QStringLiteral("%1 (line %2)")).arg(NestedTooDeepText(chapters)).arg(line);
}
