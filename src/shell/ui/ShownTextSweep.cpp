/*
 * Reads the titles of the visible top-level windows and the labels of their visible headers'
 * unhidden sections, and passes the non-empty ones to NoteShownText. Titles and labels go through
 * one private helper, which drops repeats when it is given a set. If the environment asks for it,
 * a timer repeats the walk with one set shared by all rounds.
 */
#include "ShownTextSweep.h"

#include "base/ShownTexts.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

void note(TShownTextPlace place, const QString &text, QSet<QString> *seen)
{
    if (text.isEmpty())
        return;
    // The place leads the key, so a word that is both a title and a column header is noted once
    // for each.
    if (seen) {
        const QString key = QString::number(int(place)) + QLatin1Char('|') + text;
        if (seen->contains(key))
            return;
        seen->insert(key);
    }
    NoteShownText(place, text);
}

} // namespace

void NoteShownWindowTexts(QSet<QString> *seen)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        note(TShownTextPlace::WindowTitle, top->windowTitle(), seen);
        for (QHeaderView *header : top->findChildren<QHeaderView *>()) {
            const QAbstractItemModel *model = header->model();
            if (!model || !header->isVisible())
                continue;
            for (int section = 0; section < header->count(); ++section)
                if (!header->isSectionHidden(section))
                    note(TShownTextPlace::ColumnHeader,
                         model->headerData(section, header->orientation(), Qt::DisplayRole).toString(), seen);
        }
    }
}

void SweepShownWindowTextsFromEnvironment()
{
    if (qEnvironmentVariable("MORVANE_SHOWN_TEXTS").isEmpty())
        return;
    auto *timer = new QTimer(qApp);
    // The connected lambda shares ownership of the set, so it outlives this function and each
    // round knows the texts of the earlier ones.
    auto seen = std::make_shared<QSet<QString>>();
    QObject::connect(timer, &QTimer::timeout, timer, [seen] { NoteShownWindowTexts(seen.get()); });
    timer->start(250);
}
