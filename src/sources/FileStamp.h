#pragma once
// What a tab knew of its file when it read it or last wrote it, to tell before a save whether
// something else wrote the file since (a second tab of the same file, another program). A plain
// file is known by its size, time and inode; of a Matroska file only the element the save
// replaces counts, byte for byte (its Chapters or its Tags): the chapters editor's save and the
// tags editor's save into the same file change the file's size and time, never each other's
// element.
#include <QByteArray>
#include <QString>

enum class TStampedPart { WholeFile, MatroskaChapters, MatroskaTags };

struct TFileStamp
{
    // Empty: the tab read no file (a new tab), so no change can be told.
    QString File;
    TStampedPart Part = TStampedPart::WholeFile;
    bool Exists = false;
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    quint64 Inode = 0;
    // Matroska parts: whether the file holds the element, and a hash of its bytes (header
    // included). Unreadable: the file's layout could not be read, so the element is unknown.
    bool ElementFound = false;
    bool Unreadable = false;
    QByteArray ElementHash;
};

// The stamp of file as it is now; an empty name gives an empty stamp.
TFileStamp TakeFileStamp(const QString &file, TStampedPart part);
// The same for the file a tab shows: a label that is no absolute path (a new tab's caption)
// names no file and gives an empty stamp.
TFileStamp TakeTabStamp(const QString &label, TStampedPart part);

// Whether a save now would overwrite what the tab never saw: the file changed between the
// stamp the tab took and now. Never for an empty stamp (nothing was read), nor for a file that
// is gone (a save makes it anew, nothing is lost); always for a file that appeared. Whole
// files: another size, time or inode. Matroska parts: the element appeared, went or holds other
// bytes, or its file can no longer be read where it could be.
bool ChangedSinceRead(const TFileStamp &read, const TFileStamp &now);

// ChangedSinceRead against the file's stamp now.
bool FileChangedSinceRead(const TFileStamp &read);

// Whether two names name one file: the same device and inode where both exist (a link, another
// spelling of the path), else the same absolute path. Empty names name no file.
bool SameFile(const QString &a, const QString &b);
