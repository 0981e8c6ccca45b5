#pragma once
// The files a page or job wrote itself, as they were when written. One that is still so is its
// own and may be written again without a question; one changed since (saved from an editor,
// replaced by another file, its time set back after a change) is the user's again.
#include "base/TextFiles.h"

#include <QHash>
#include <QString>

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

private:
    QHash<QString, TFileIdentity> m_files;
};
