#pragma once
// The list of recently opened files, most recent first. The list may grow beyond ten; the
// menu and the settings file take the first ten.
#include <QString>
#include <QStringList>

constexpr int RecentFilesShown = 10;

// Puts name on top: nothing when it is already entry 0 (exactly); otherwise the first entry
// equal to it without regard to case goes, and name is inserted at position 0.
void AddRecentFileTo(QStringList &list, const QString &name);
// Entry i, or empty when the list is shorter.
QString RecentFileEntry(const QStringList &list, int i);
// Removes entry i and keeps at least ten entries (empty ones appended).
void RemoveRecentFileAt(QStringList &list, int i);
