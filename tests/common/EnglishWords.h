#pragma once
// Words that only the English texts hold: what a German window must never show. Built from the
// text tables (components, dialogs, help and our own texts): every word of an English text that
// no German text holds, less the names of Matroska elements (data in every language). A word is
// a run of letters of two or more; runs with digits or "_" (IDs, hex numbers, names of controls)
// are no words.
#include "base/ShownTexts.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace englishwords {

const QSet<QString> &EnglishOnlyWords();

// The English-only words of text once every data string (a file name, a chapter name) and every
// file pattern ("*.cue") is taken out of it.
QStringList EnglishWordsIn(const QString &text, const QStringList &data = {});

// Watches every text shown while German is chosen (base/ShownTexts.h) and keeps those with
// English-only words: "status line: <text> [words]".
class TWatch
{
public:
    explicit TWatch(QStringList data = {});
    ~TWatch();
    TWatch(const TWatch &) = delete;
    TWatch &operator=(const TWatch &) = delete;

    // A data string that may stand in a text: a file's path, its folder and its name are added
    // for a path.
    void AddData(const QString &data);
    void AddPath(const QString &path);
    // Checks a text shown elsewhere (a control's hint) like the watched ones.
    void Check(TShownTextPlace place, const QString &text);

    QStringList Findings() const;
    // Every watched text of one place, in order.
    QStringList Shown(TShownTextPlace place) const;

private:
    mutable std::mutex m_mutex;
    QStringList m_data;
    QStringList m_findings;
    QList<QPair<TShownTextPlace, QString>> m_shown;
};

} // namespace englishwords
