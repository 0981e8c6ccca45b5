/*
 * Edits the caller's list in place and keeps no state of its own.
 */
#include "RecentFiles.h"

void AddRecentFileTo(QStringList &list, const QString &name)
{
    if (!list.isEmpty() && list.first() == name)
        return;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            break;
        }
    list.prepend(name);
}

QString RecentFileEntry(const QStringList &list, int i) { return list.value(i); }

void RemoveRecentFileAt(QStringList &list, int i)
{
    if (i >= 0 && i < list.size())
        list.removeAt(i);
    // Runs for an index out of range too: an empty list comes back with ten empty entries.
    while (list.size() < RecentFilesShown)
        list.append(QString());
}
