#pragma once
// The question before tabs with unsaved changes are thrown away (closing, reloading, the end of
// the program): Save, Discard or Cancel, Cancel the default. Every road that throws a tab's
// content away on the user's command asks here first; the editors' own closes (a load that
// failed) do not.
#include <QList>
#include <QString>
#include <QStringList>

class IChapterEditor;

enum class TUnsavedAnswer { Save, Discard, Cancel };

// One question about the named tabs (one: by its name; more: a list).
TUnsavedAnswer AskSaveChangedTabs(const QStringList &captions);

// Before the tabs at the page positions `pages` of an editor are thrown away: asks once about
// those that changed and saves them when the user says so. true when the caller may go on
// (nothing changed, discarded, or every changed tab saved).
bool ConfirmDiscardTabs(IChapterEditor &editor, const QList<int> &pages);

// The end of the program: one question about the changed tabs of every tab editor and the
// converter's edits, each named once with its editor ("road.mkv (Matroska Tags)"). true when the
// program may end.
bool ConfirmDiscardAllEditors();

// Before the converter's list is replaced (a new file, another edition): asks about its unsaved
// edits and saves them when the user says so. true when the caller may go on.
bool ConfirmDiscardConverterEdits();
// What the status line says when the converter kept its edits and the new file was not opened.
QString ConverterKeptEditsText();
