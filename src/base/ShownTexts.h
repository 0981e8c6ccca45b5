#pragma once
// Every text on its way to the user passes here: the status line, the message boxes, the hints
// bound to controls, the logs of the disc and multi-MKV pages, the titles and filters of the
// file dialogs, and (when the window's texts are swept, shell/ui/ShownTextSweep.h) the titles
// of the windows and the column headers on the screen. Nothing happens unless a watcher is set;
// the tests and the end-to-end roads (MORVANE_SHOWN_TEXTS) set one to check what a language
// shows.
#include <QString>

#include <functional>

enum class TShownTextPlace { StatusLine, Box, Hint, Log, FileDialog, WindowTitle, ColumnHeader };

using TShownTextWatcher = std::function<void(TShownTextPlace place, const QString &text)>;

// An empty watcher stops watching. Main thread only; the watcher runs on the thread that shows.
void WatchShownTexts(TShownTextWatcher watcher);
void NoteShownText(TShownTextPlace place, const QString &text);
const char *ShownTextPlaceName(TShownTextPlace place);
// For the end-to-end tests only: with MORVANE_SHOWN_TEXTS naming a file, every shown text is
// appended to it as one line of JSON, {"place": "status line", "german": true, "text": "..."}
// ("german": shown while German was chosen).
void WatchShownTextsFromEnvironment();
