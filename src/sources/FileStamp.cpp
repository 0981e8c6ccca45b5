/*
 * Records the state of a file and compares two such records. stat supplies existence, size, time
 * and inode; for a Matroska part the parser then locates the element and its bytes are hashed.
 * FileChangedSinceRead takes a second stamp with the File and Part of the first, so both describe
 * the same thing.
 */
#include "FileStamp.h"

#include "sources/MatroskaReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Hash of the bytes first..last of the file; empty when they cannot all be read.
QByteArray hashOfRange(const QString &fileName, qint64 first, qint64 last)
{
    QFile file(fileName);
    if (last < first || !file.open(QIODevice::ReadOnly) || !file.seek(first))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Both ends count: first 10 and last 13 are 4 bytes.
    qint64 left = last - first + 1;
    QByteArray buffer;
    while (left > 0) {
        buffer = file.read(qMin<qint64>(left, 1 << 20));
        // No data before the range is complete means a read error or a file that ends early; a
        // hash of part of the range is never returned.
        if (buffer.isEmpty())
            return {};
        hash.addData(buffer);
        left -= buffer.size();
    }
    return hash.result();
}

} // namespace

TFileStamp TakeFileStamp(const QString &file, TStampedPart part)
{
    TFileStamp stamp;
    stamp.File = file;
    stamp.Part = part;
    if (file.isEmpty())
        return stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return stamp;
    stamp.Exists = true;
    stamp.Size = qint64(st.st_size);
    // Seconds are widened to 64 bits before scaling: 2 s and 5 ns give 2000000005.
    stamp.ModifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
    stamp.Inode = quint64(st.st_ino);
    if (part == TStampedPart::WholeFile)
        return stamp;
    const bool chapters = part == TStampedPart::MatroskaChapters;
    TMatroska_Parser reader(file, {chapters ? mptChaps : mptTags});
    const bool found = chapters ? reader.ChaptersFound : reader.TagsFound;
    // An element that is absent without an error text is a valid result, kept as ElementFound
    // false.
    if (!reader.SegmentFound || (!found && !reader.ErrorText.isEmpty())) {
        stamp.Unreadable = true;
        return stamp;
    }
    stamp.ElementFound = found;
    if (found) {
        const TEbmlElement &element = chapters ? reader.ChaptersElement : reader.TagsElement;
        stamp.ElementHash = hashOfRange(file, element.Position, element.EndPosition);
        // A SHA-256 result is never empty, so an empty one can only mean the range was not read.
        stamp.Unreadable = stamp.ElementHash.isEmpty();
    }
    return stamp;
}

TFileStamp TakeTabStamp(const QString &label, TStampedPart part)
{
    return QFileInfo(label).isAbsolute() ? TakeFileStamp(label, part) : TFileStamp();
}

bool ChangedSinceRead(const TFileStamp &read, const TFileStamp &now)
{
    if (read.File.isEmpty() || !now.Exists)
        return false;
    if (!read.Exists)
        return true;
    if (read.Part == TStampedPart::WholeFile)
        return read.Size != now.Size || read.ModifiedNs != now.ModifiedNs || read.Inode != now.Inode;
    // Without two hashes only readability can be compared: two unreadable stamps count as
    // unchanged, a switch in either direction as changed.
    if (read.Unreadable || now.Unreadable)
        return read.Unreadable != now.Unreadable;
    return read.ElementFound != now.ElementFound || read.ElementHash != now.ElementHash;
}

bool FileChangedSinceRead(const TFileStamp &read)
{
    return ChangedSinceRead(read, TakeFileStamp(read.File, read.Part));
}

bool SameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa {}, sb {};
    // Inode numbers are unique only within one device, hence both are compared.
    if (::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
