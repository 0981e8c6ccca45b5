#pragma once
// The files a page or job wrote itself, as they were when written. One that is still so is its
// own and may be written again without a question; one changed since (saved from an editor,
// replaced by another file, its time set back after a change) is the user's again.
#include <QHash>
#include <QString>
#include <QtGlobal>

// What tells one state of a file from another without reading it: its size, the times of its
// last change and of the last change of its status (which no one can set back), and its place
// on the disk (another file renamed over it has another). Links are followed.
struct TFileStamp
{
    bool Valid = false; // the file exists
    qint64 Size = 0;
    qint64 ModifiedNs = 0;
    qint64 StatusChangedNs = 0;
    quint64 Device = 0;
    quint64 Inode = 0;
    bool operator==(const TFileStamp &) const = default;
};
TFileStamp FileStamp(const QString &path);

// A record of such files by absolute path, the one rule of "own" for every page and job.
class TOwnFiles
{
public:
    // The file as it is now is ours; a file that does not exist is forgotten.
    void Note(const QString &path);
    void Forget(const QString &path);
    // Noted, and unchanged since in every part of its stamp.
    bool IsOwn(const QString &path) const;
    bool IsEmpty() const { return m_files.isEmpty(); }

private:
    QHash<QString, TFileStamp> m_files;
};
