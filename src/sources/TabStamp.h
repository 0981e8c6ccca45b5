#pragma once
// What a tab knew of its file when it read it or last wrote it, to tell before a save whether
// something else wrote the file since (a second tab of the same file, another program). A plain
// file is known by its identity (device, inode, size, time); of a Matroska file only the element
// the save replaces counts, byte for byte (its Chapters or its Tags): the chapters editor's save
// and the tags editor's save into the same file change the file's size and time, never each
// other's element.
#include "base/TextFiles.h"

#include <QByteArray>
#include <QString>

#include <optional>

enum class TStampedPart { WholeFile, MatroskaChapters, MatroskaTags };

struct TTabStamp
{
    // Empty: the tab read no file (a new tab), so no change can be told.
    QString File;
    TStampedPart Part = TStampedPart::WholeFile;
    // None: the file did not exist.
    std::optional<TFileIdentity> Identity;
    // Matroska parts: whether the file holds the element, and a hash of its bytes (header
    // included). Unreadable: the file's layout could not be read, so the element is unknown.
    bool ElementFound = false;
    bool Unreadable = false;
    QByteArray ElementHash;
};

// The stamp of file as it is now; an empty name gives an empty stamp.
TTabStamp TabStampOfFile(const QString &file, TStampedPart part);
// The same for the file a tab shows: a label that is no absolute path (a new tab's caption)
// names no file and gives an empty stamp.
TTabStamp TakeTabStamp(const QString &label, TStampedPart part);

// Whether a save now would overwrite what the tab never saw: the file changed between the
// stamp the tab took and now. Never for an empty stamp (nothing was read), nor for a file that
// is gone (a save makes it anew, nothing is lost); always for a file that appeared. Whole
// files: another identity. Matroska parts: the element appeared, went or holds other bytes, or
// its file can no longer be read where it could be.
bool ChangedSinceRead(const TTabStamp &read, const TTabStamp &now);

// ChangedSinceRead against the file's stamp now.
bool FileChangedSinceRead(const TTabStamp &read);

// Whether two names name one file: the same device and inode where both exist (a link, another
// spelling of the path), else the same absolute path. Empty names name no file.
bool SameFile(const QString &a, const QString &b);
