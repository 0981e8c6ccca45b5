#pragma once
// The files a page or job wrote itself, as they were when written. One that is still so is its
// own and may be written again without a question; one changed since (saved from an editor,
// replaced by another file, its time set back after a change) is the user's again.
#include "base/TextFiles.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// A record of such files by absolute path and FileIdentityOf, the one rule of "own" for every
// page and job.
class TOwnFiles
{
public:
    // The file as it is now is ours; a file that does not exist is forgotten.
    void Note(const QString &path);
    void Forget(const QString &path);
    // Noted, and unchanged since in every part of its identity.
    bool IsOwn(const QString &path) const;
    bool IsEmpty() const { return m_files.isEmpty(); }
    // The identity the file had when it was noted; none when it was not.
    std::optional<TFileIdentity> NotedAs(const QString &path) const;
    // The noted files (absolute paths), in no particular order.
    QStringList Paths() const { return m_files.keys(); }

    // The record kept in a file so that a later run knows what an earlier one made: one line a
    // file below folder, its identity and its path relative to folder (percent-encoded), so the
    // record holds while the folder is renamed or moved on its disk. Files outside folder are
    // left out.
    QByteArray ToText(const QString &folder) const;
    // Takes the files of such a record (replacing what was noted); a line that does not read
    // is left out, and its file is nobody's.
    void FromText(const QByteArray &text, const QString &folder);

private:
    QHash<QString, TFileIdentity> m_files;
};
