/*
 * Builds a set of the words found in the English text tables but not in the German ones, and uses
 * it to catch English left in texts shown while German is chosen. A shown text travels through the
 * callback a TWatch registers into Check, which takes out data strings and file patterns, looks up
 * the words that remain and notes a finding. One mutex guards the data strings, the shown texts
 * and the findings.
 */
#include "EnglishWords.h"

#include "base/Texts.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace englishwords {
namespace {

QJsonArray tableRows(const QString &name)
{
    // A table that can't be opened or parsed gives no rows instead of an error, so it adds no
    // words to either set.
    QFile f(testsupport::sourceDir() + QStringLiteral("/data/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String("rows")).toArray();
}

void addWords(QSet<QString> &words, const QString &text)
{
    // With Unicode properties "Übersicht" is one run; without them \w matches ASCII only and would
    // yield "bersicht".
    static const QRegularExpression word(QStringLiteral("\\w+"), QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (w.size() >= 2 && std::all_of(w.cbegin(), w.cend(), [](QChar c) { return c.isLetter(); }))
            words.insert(w);
    }
}

QSet<QString> wordsOf(const QString &text)
{
    QSet<QString> words;
    addWords(words, text);
    return words;
}

QSet<QString> buildEnglishOnly()
{
    QSet<QString> english, german;
    for (const char *table : {"components", "dialogs", "help"}) {
        for (const QJsonValue &row : tableRows(QStringLiteral("texts/%1_eng.json").arg(QLatin1String(table))))
            addWords(english, row.toArray().at(1).toString());
        for (const QJsonValue &row : tableRows(QStringLiteral("texts/%1_ger.json").arg(QLatin1String(table))))
            addWords(german, row.toArray().at(1).toString());
    }
    for (const QJsonValue &row : tableRows(QStringLiteral("texts/own_components.json"))) {
        addWords(english, row.toArray().at(0).toString());
        addWords(german, row.toArray().at(1).toString());
    }
    // "EBML 0x1A45DFA3, Segment 0x18538067, ...": the element names are data.
    for (const QJsonValue &row : tableRows(QStringLiteral("sources/matroska_element_ids.json")))
        addWords(german, row.toArray().at(1).toString());
    // The comparison is case-sensitive: "Delete Video" against "Video löschen" leaves "Delete",
    // but a German "Text" doesn't cancel an English "text".
    return english - german;
}

} // namespace

const QSet<QString> &EnglishOnlyWords()
{
    // Built on the first call, then shared; the tables are not read again.
    static const QSet<QString> words = buildEnglishOnly();
    return words;
}

QStringList EnglishWordsIn(const QString &text, const QStringList &data)
{
    QString rest = text;
    // Longest first: a path before the name it ends with.
    QStringList pieces = data;
    std::sort(pieces.begin(), pieces.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // A space takes the place of each piece so that the words around it don't run together. Empty
    // pieces are skipped because replacing an empty string would put a space between all
    // characters.
    for (const QString &piece : pieces)
        if (!piece.isEmpty())
            rest.replace(piece, QStringLiteral(" "));
    // A file pattern ("CueSheet (*.cue)") names an extension, no word.
    static const QRegularExpression pattern(QStringLiteral("\\S*\\*\\.\\w+"));
    rest.replace(pattern, QStringLiteral(" "));
    QStringList found;
    for (const QString &w : wordsOf(rest))
        if (EnglishOnlyWords().contains(w))
            found << w;
    // A set has no fixed order, so sorting keeps the result the same from run to run.
    found.sort();
    return found;
}

TWatch::TWatch(QStringList data) : m_data(std::move(data))
{
    WatchShownTexts([this](TShownTextPlace place, const QString &text) { Check(place, text); });
}

// The callback holds this object's address, so it must be withdrawn before the members go.
TWatch::~TWatch() { WatchShownTexts({}); }

void TWatch::AddData(const QString &data)
{
    const std::lock_guard lock(m_mutex);
    m_data << data;
}

void TWatch::AddPath(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    // "/tmp/a/Film.mkv" adds itself, "/tmp/a" and "Film.mkv".
    m_data << path << path.section(QLatin1Char('/'), 0, -2) << path.section(QLatin1Char('/'), -1);
}

void TWatch::Check(TShownTextPlace place, const QString &text)
{
    // What the start shows before the stored language is read is English by right; the
    // language pass makes what stays shown again.
    if (LanguageColumn() != LanguageColumnGerman)
        return;
    const std::lock_guard lock(m_mutex);
    m_shown.append({place, text});
    // Uses the data strings known at this moment; one added later doesn't clear a finding already
    // noted.
    const QStringList words = EnglishWordsIn(text, m_data);
    // One arg() call with all three values keeps a "%2" inside the shown text from being taken for
    // a placeholder.
    if (!words.isEmpty())
        m_findings << QStringLiteral("%1: %2 [%3]").arg(QLatin1String(ShownTextPlaceName(place)), text, words.join(QLatin1Char(' ')));
}

QStringList TWatch::Findings() const
{
    const std::lock_guard lock(m_mutex);
    return m_findings;
}

QStringList TWatch::Shown(TShownTextPlace place) const
{
    const std::lock_guard lock(m_mutex);
    QStringList texts;
    for (const auto &s : m_shown)
        if (s.first == place)
            texts << s.second;
    return texts;
}

} // namespace englishwords
