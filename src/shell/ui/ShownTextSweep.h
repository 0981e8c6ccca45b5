#pragma once
// The texts the windows show that no routine hands out one by one: the title of every window
// on the screen and the column headers of its lists and trees (a model answers them whenever the
// header paints). A sweep hands each to the watch of shown texts (base/ShownTexts.h), so that the
// German window's checks read them like the status line and the boxes.
#include <QSet>
#include <QString>

// Notes the texts of every visible window; with seen, a text noted before at the same place is
// not noted again.
void NoteShownWindowTexts(QSet<QString> *seen = nullptr);

// For the end-to-end tests only: with MORVANE_SHOWN_TEXTS set, sweeps the windows a few times a
// second, each text once.
void SweepShownWindowTextsFromEnvironment();
