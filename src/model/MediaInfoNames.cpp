/*
 * Cuts the text of a report line into chapter names with their language tags. The text is first
 * split at the separators that a language prefix follows, then each piece gives up its prefix and
 * colon.
 */
#include "model/MediaInfoNames.h"

#include "base/RegEx.h"

namespace {

// The language prefix at the start of a name, without its colon; empty when there is none.
QString LanguagePrefix(const QString &piece)
{
    thread_local TRegEx prefix(QStringLiteral("^([a-z]{2,3}(-[A-Za-z0-9]{1,8})*):"));
    return prefix.exec(piece) ? prefix.group(1) : QString();
}

} // namespace

QList<TMediaInfoName> SplitMediaInfoNames(const QString &text)
{
    // The lookahead leaves the prefix in the next piece: "en:One - de:Eins" gives "en:One" and
    // "de:Eins".
    thread_local TRegEx separator(QStringLiteral(" [-/] (?=[a-z]{2,3}(-[A-Za-z0-9]{1,8})*:)"));
    QStringList pieces;
    qsizetype from = 0;
    for (bool found = separator.exec(text); found; found = separator.execNext()) {
        pieces << text.mid(from, separator.groupPos(0) - from);
        from = separator.groupPos(0) + separator.groupLen(0);
    }
    pieces << text.mid(from);
    QList<TMediaInfoName> names;
    for (const QString &piece : std::as_const(pieces)) {
        const QString language = LanguagePrefix(piece);
        names.append({language, language.isEmpty() ? piece : piece.mid(language.size() + 1)});
    }
    return names;
}
