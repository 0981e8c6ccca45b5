/*
 * Stamps files and compares two stamps to tell whether a save would overwrite foreign changes.
 * TabStampOfFile records the identity and, for a Matroska part, hashes the bytes of that one
 * element; ChangedSinceRead only compares stamps, and FileChangedSinceRead hands it a fresh one.
 * SameFile stands apart and works on names alone.
 */
#include "TabStamp.h"

#include "sources/MatroskaReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Hash of the bytes first..last of the file; empty when they cannot all be read.
QByteArray hashOfRange(const QString &fileName, qint64 first, qint64 last)
{
    QFile file(fileName);
    if (last < first || !file.open(QIODevice::ReadOnly) || !file.seek(first))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both ends belong to the range: 100 to 149 gives 50 bytes.
    qint64 left = last - first + 1;
    QByteArray buffer;
    while (left > 0) {
        buffer = file.read(qMin<qint64>(left, 1 << 20));
        // A read error or a file cut short drops the hash, since one over part of the range would
        // look like a change.
        if (buffer.isEmpty())
            return {};
        hash.addData(buffer);
        left -= buffer.size();
    }
    return hash.result();
}

} // namespace

TTabStamp TabStampOfFile(const QString &file, TStampedPart part)
{
    TTabStamp stamp;
    stamp.File = file;
    stamp.Part = part;
    if (file.isEmpty())
        return stamp;
    stamp.Identity = FileIdentityOf(file);
    if (!stamp.Identity || part == TStampedPart::WholeFile)
        return stamp;
    const bool chapters = part == TStampedPart::MatroskaChapters;
    TMatroska_Parser reader(file, {chapters ? mptChaps : mptTags});
    const bool found = chapters ? reader.ChaptersFound : reader.TagsFound;
    // A parser error counts only when the element was not found: its absence then proves nothing.
    if (!reader.SegmentFound || (!found && !reader.ErrorText.isEmpty())) {
        stamp.Unreadable = true;
        return stamp;
    }
    stamp.ElementFound = found;
    if (found) {
        const TEbmlElement &element = chapters ? reader.ChaptersElement : reader.TagsElement;
        stamp.ElementHash = hashOfRange(file, element.Position, element.EndPosition);
        stamp.Unreadable = stamp.ElementHash.isEmpty();
    }
    return stamp;
}

TTabStamp TakeTabStamp(const QString &label, TStampedPart part)
{
    return QFileInfo(label).isAbsolute() ? TabStampOfFile(label, part) : TTabStamp();
}

bool ChangedSinceRead(const TTabStamp &read, const TTabStamp &now)
{
    if (read.File.isEmpty() || !now.Identity)
        return false;
    if (!read.Identity)
        return true;
    if (read.Part == TStampedPart::WholeFile)
        return read.Identity != now.Identity;
    // The element fields mean nothing in an unreadable stamp, so they are not compared: two
    // unreadable stamps count as unchanged, one of each kind as changed.
    if (read.Unreadable || now.Unreadable)
        return read.Unreadable != now.Unreadable;
    return read.ElementFound != now.ElementFound || read.ElementHash != now.ElementHash;
}

bool FileChangedSinceRead(const TTabStamp &read)
{
    return ChangedSinceRead(read, TabStampOfFile(read.File, read.Part));
}

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const std::optional<TFileIdentity> ia = FileIdentityOf(a), ib = FileIdentityOf(b);
    if (ia && ib)
        return ia->device == ib->device && ia->inode == ib->inode;
    // Reached when either identity is missing; cleanPath resolves ".." in the text only, so links
    // are not followed here.
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
