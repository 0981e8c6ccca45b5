#include "MatroskaSnapshot.h"

#include "base/TextFiles.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kEbmlHeaderId = 0x1A45DFA3;
constexpr quint32 kSegmentId = 0x18538067;
constexpr quint32 kClusterId = 0x1F43B675;
// Far more top-level elements than any real file has (one cluster every few seconds).
constexpr int kMostElements = 20'000'000;

// One element head at the file's position: its id, its data size (-1 unknown) and the head's
// length. false at the end of the file or for bytes that are no element head.
bool readHead(QFile &f, qint64 pos, quint32 &id, qint64 &size, int &headLength)
{
    uchar b[12];
    if (!f.seek(pos))
        return false;
    const qint64 got = f.read(reinterpret_cast<char *>(b), sizeof b);
    if (got < 2)
        return false;
    int idLength = 1;
    while (idLength <= 4 && !(b[0] & (0x80 >> (idLength - 1))))
        ++idLength;
    if (idLength > 4 || idLength >= got)
        return false;
    id = 0;
    for (int i = 0; i < idLength; ++i)
        id = id << 8 | b[i];
    const uchar first = b[idLength];
    int sizeLength = 1;
    while (sizeLength <= 8 && !(first & (0x80 >> (sizeLength - 1))))
        ++sizeLength;
    if (sizeLength > 8 || idLength + sizeLength > got)
        return false;
    quint64 value = first & (0xFF >> sizeLength);
    bool allOnes = value == quint64(0xFF >> sizeLength);
    for (int i = 1; i < sizeLength; ++i) {
        value = value << 8 | b[idLength + i];
        allOnes = allOnes && b[idLength + i] == 0xFF;
    }
    headLength = idLength + sizeLength;
    size = allOnes ? -1 : qint64(value);
    return size >= -1;
}

// The blocks the way back compares and writes: only those mkvpropedit changed are written.
constexpr qint64 kBlock = 4096;

} // namespace

TMatroskaSnapshot::~TMatroskaSnapshot() = default;

QString TMatroskaSnapshot::CacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/Morvane/matroska-backup");
}

bool TMatroskaSnapshot::holdFile(const QString &file, QString &errorText)
{
    m_held.close();
    if (!OpenRegularFile(m_held, file, errorText))
        return false;
    struct stat st {};
    if (::fstat(m_held.handle(), &st) != 0) {
        errorText = SystemErrorText(errno);
        m_held.close();
        return false;
    }
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    // For the way back the very file just opened is opened for writing as well (the link names
    // the open file, not the path); by the path only when it is still that file. A file that
    // cannot be written is held for reading: mkvpropedit cannot change it either.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_held.handle());
    int fd = ::open(self.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat again {};
        if (fd >= 0 && (::fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino)) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd >= 0) {
        m_held.close();
        if (!m_held.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            errorText = SystemErrorText(m_held.errorString());
            ::close(fd);
            return false;
        }
    }
    return true;
}

bool TMatroskaSnapshot::readRegions(QByteArray &bytes, QString &errorText)
{
    QFile &f = m_held;
    m_size = f.size();
    quint32 id = 0;
    qint64 size = 0;
    int head = 0;
    if (!readHead(f, 0, id, size, head) || id != kEbmlHeaderId || size < 0) {
        m_noMatroska = true;
        errorText = OwnText(QStringLiteral("the file is no Matroska file"));
        return false;
    }
    qint64 pos = head + size;
    if (!readHead(f, pos, id, size, head) || id != kSegmentId) {
        errorText = OwnText(QStringLiteral("no segment follows the EBML head"));
        return false;
    }
    const qint64 segmentEnd = size < 0 ? m_size : pos + head + size;
    if (segmentEnd != m_size) {
        errorText = OwnText(QStringLiteral("the segment does not end with the file"));
        return false;
    }
    pos += head;
    // The heads in front of the first element belong to the first region.
    m_regions = {TRegion{0, pos}};
    int elements = 0;
    while (pos < segmentEnd) {
        if (++elements > kMostElements || !readHead(f, pos, id, size, head)) {
            errorText = OwnText(QStringLiteral("no element can be read at position %1")).arg(pos);
            return false;
        }
        // An unknown size (a live recording) and a size the reader repairs (Chapters or Tags
        // reaching beyond the file) leave the element's end unknown: nothing safe to keep.
        if (size < 0) {
            errorText = OwnText(QStringLiteral("the element at position %1 has an unknown size")).arg(pos);
            return false;
        }
        if (pos + head + size > segmentEnd) {
            errorText = OwnText(QStringLiteral("the size of the element at position %1 reaches beyond the end of the file")).arg(pos);
            return false;
        }
        const qint64 length = head + size;
        if (id != kClusterId) {
            TRegion &last = m_regions.last();
            if (last.Offset + last.Length == pos)
                last.Length += length;
            else
                m_regions.append(TRegion{pos, length});
        }
        pos += length;
    }
    qint64 total = 0;
    for (const TRegion &r : std::as_const(m_regions))
        total += r.Length;
    if (total > MaxKeptBytes) {
        errorText = OwnText(QStringLiteral("more than %1 MiB besides the clusters (large attachments)"))
                        .arg(MaxKeptBytes / (1024 * 1024));
        return false;
    }
    bytes.clear();
    bytes.reserve(total);
    for (const TRegion &r : std::as_const(m_regions)) {
        if (!f.seek(r.Offset)) {
            errorText = SystemErrorText(f.errorString());
            return false;
        }
        const QByteArray part = f.read(r.Length);
        if (part.size() != r.Length) {
            errorText = OwnText(QStringLiteral("the file ended early"));
            return false;
        }
        bytes += part;
    }
    return true;
}

bool TMatroskaSnapshot::Take(const QString &file, QString &errorText)
{
    Discard();
    m_regions.clear();
    m_bytes.clear();
    m_copyError.clear();
    m_noMatroska = false;
    QByteArray bytes;
    if (!holdFile(file, errorText) || !readRegions(bytes, errorText)) {
        m_regions.clear();
        m_held.close();
        return false;
    }
    m_file = file;
    m_bytes = std::move(bytes);
    // The guard is the copy in memory; the cache copy only outlives a way back that fails.
    if (!writeCopy(file, m_bytes, m_copyError))
        m_copy.clear();
    return true;
}

bool TMatroskaSnapshot::writeCopy(const QString &file, const QByteArray &bytes, QString &errorText)
{
    // The copy: one line naming the file, its length and the regions, then their bytes.
    nlohmann::ordered_json index;
    index["file"] = QFileInfo(file).absoluteFilePath().toStdString();
    index["size"] = m_size;
    // Which file it was: a later start puts the copy back only into that very file.
    index["device"] = m_device;
    index["inode"] = m_inode;
    auto regions = nlohmann::ordered_json::array();
    for (const TRegion &r : std::as_const(m_regions))
        regions.push_back({r.Offset, r.Length});
    index["regions"] = regions;
    const QString folder = CacheFolder();
    if (!QDir().mkpath(folder)) {
        errorText = OwnText(QStringLiteral("\"%1\" cannot be made")).arg(folder);
        return false;
    }
    QString copy;
    {
        // Only the unique name is taken here; the checked writer writes the copy.
        QTemporaryFile name(folder + QLatin1Char('/') + QFileInfo(file).completeBaseName()
                            + QStringLiteral("-XXXXXX.mkvparts"));
        name.setAutoRemove(false);
        if (!name.open()) {
            errorText = QStringLiteral("\"%1\": %2").arg(folder, SystemErrorText(name.errorString()));
            return false;
        }
        copy = name.fileName();
    }
    if (!SaveTextFileBytes(copy, QByteArray::fromStdString(index.dump()) + '\n' + bytes, errorText)) {
        QFile::remove(copy);
        return false;
    }
    m_copy = copy;
    return true;
}

bool TMatroskaSnapshot::Unchanged() const
{
    if (!Taken())
        return true;
    // Read through the handle: the file taken, not what has its name now.
    QFile &f = m_held;
    if (!f.isOpen() || f.size() != m_size)
        return false;
    qint64 at = 0;
    for (const TRegion &r : m_regions) {
        if (!f.seek(r.Offset) || f.read(r.Length) != QByteArrayView(m_bytes).sliced(at, r.Length))
            return false;
        at += r.Length;
    }
    return true;
}

TMatroskaSnapshot::TWhereabouts TMatroskaSnapshot::Whereabouts() const
{
    struct stat held {};
    if (!m_held.isOpen() || ::fstat(m_held.handle(), &held) != 0 || held.st_nlink == 0)
        return Gone;
    struct stat named {};
    if (::stat(QFile::encodeName(m_file).constData(), &named) == 0 && quint64(named.st_dev) == m_device
        && quint64(named.st_ino) == m_inode)
        return Named;
    return Moved;
}

QString TMatroskaSnapshot::Where() const
{
    if (!m_held.isOpen())
        return {};
    // The system keeps the name of an open file up to date through renames.
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(m_held.handle()));
    if (link.isEmpty() || link.endsWith(QStringLiteral(" (deleted)")))
        return {};
    return link;
}

QString TMatroskaSnapshot::WhereaboutsText() const
{
    switch (Whereabouts()) {
    case Named: return {};
    case Moved: {
        const QString where = Where();
        return where.isEmpty() ? OwnText(QStringLiteral("The file was given another name meanwhile."))
                               : OwnText(QStringLiteral("The file was moved to \"%1\" meanwhile.")).arg(where);
    }
    case Gone: break;
    }
    if (QFileInfo::exists(m_file))
        return OwnText(QStringLiteral("Another program's file now has the name \"%1\"; it was left as it is, and nothing was put back.")).arg(m_file);
    return OwnText(QStringLiteral("\"%1\" was removed meanwhile; nothing was put back.")).arg(m_file);
}

bool TMatroskaSnapshot::Restore(QString &errorText)
{
    errorText.clear();
    if (!Taken() || Unchanged())
        return true;
    // In place, as mkvpropedit writes: the clusters stay where they are. Cutting first gives
    // back the room the failed run took at the end; then only the blocks that differ are
    // written, over bytes the file already holds, so that a full disk needs no new room (and
    // a file system that copies on write as little as can be).
    // Only into the file taken, and only while a name still holds it: never by its old name,
    // which another program's file may have taken meanwhile.
    if (Whereabouts() == Gone) {
        errorText = WhereaboutsText();
        return false;
    }
    QFile &f = m_held;
    if (!f.isOpen() || !f.isWritable()) {
        errorText = OwnText(QStringLiteral("the file cannot be written"));
        return false;
    }
    if (f.size() > m_size && !f.resize(m_size)) {
        errorText = SystemErrorText(f.errorString());
        return false;
    }
    qint64 at = 0;
    for (const TRegion &r : std::as_const(m_regions)) {
        for (qint64 done = 0; done < r.Length; done += kBlock) {
            const qint64 length = std::min(kBlock, r.Length - done);
            const QByteArrayView kept = QByteArrayView(m_bytes).sliced(at + done, length);
            if (!f.seek(r.Offset + done)) {
                errorText = SystemErrorText(f.errorString());
                return false;
            }
            if (f.read(length) == kept)
                continue;
            if (!f.seek(r.Offset + done) || f.write(kept.data(), length) != length) {
                errorText = SystemErrorText(f.errorString());
                return false;
            }
        }
        at += r.Length;
    }
    // A file that came out shorter (never seen from mkvpropedit) gets its old length back.
    if (f.size() != m_size && !f.resize(m_size)) {
        errorText = SystemErrorText(f.errorString());
        return false;
    }
    if (::fsync(f.handle()) != 0) {
        errorText = SystemErrorText(errno);
        return false;
    }
    if (!Unchanged()) {
        errorText = OwnText(QStringLiteral("the file reads otherwise after the repair"));
        return false;
    }
    return true;
}

QStringList TMatroskaSnapshot::KeptCopies()
{
    QStringList copies;
    const QDir folder(CacheFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*.mkvparts")}, QDir::Files, QDir::Name))
        copies << folder.filePath(name);
    return copies;
}

bool TMatroskaSnapshot::LoadCopy(const QString &copy, QString &errorText)
{
    Release();
    QFile f;
    if (!OpenRegularFile(f, copy, errorText))
        return false;
    const QByteArray all = f.readAll();
    const qsizetype end = all.indexOf('\n');
    const nlohmann::ordered_json index = nlohmann::ordered_json::parse(all.left(end < 0 ? 0 : end).toStdString(), nullptr, false);
    auto unreadable = [&errorText, &copy] {
        errorText = OwnText(QStringLiteral("\"%1\" cannot be read as a kept copy")).arg(copy);
        return false;
    };
    if (end < 0 || !index.is_object() || !index.contains("file") || !index.contains("regions") || !index["file"].is_string())
        return unreadable();
    const QString file = QString::fromStdString(index["file"].get<std::string>());
    QList<TRegion> regions;
    qint64 total = 0;
    try {
        m_size = index.value("size", qint64(-1));
        for (const auto &r : index["regions"]) {
            const TRegion region{r.at(0).get<qint64>(), r.at(1).get<qint64>()};
            if (region.Offset < 0 || region.Length < 0 || region.Offset + region.Length > m_size)
                return unreadable();
            regions.append(region);
            total += region.Length;
        }
    } catch (const nlohmann::json::exception &) {
        return unreadable();
    }
    if (total != all.size() - end - 1 || m_size < 0)
        return unreadable();
    // Only into the very file it was taken from: a copy that does not say which (an older one)
    // or a file another one replaced is not put back.
    QString notHeld;
    if (!holdFile(file, notHeld)) {
        errorText = OwnText(QStringLiteral("\"%1\" is no longer there")).arg(file);
        return false;
    }
    if (index.value("device", quint64(0)) != m_device || index.value("inode", quint64(0)) != m_inode) {
        m_held.close();
        errorText = OwnText(QStringLiteral("another file has the name \"%1\" now")).arg(file);
        return false;
    }
    m_file = file;
    m_copy = copy;
    m_regions = regions;
    m_bytes = all.mid(end + 1);
    return true;
}

void TMatroskaSnapshot::Release()
{
    m_copy.clear();
    Discard();
}

void TMatroskaSnapshot::Discard()
{
    if (!m_copy.isEmpty())
        QFile::remove(m_copy);
    m_copy.clear();
    m_file.clear();
    m_bytes.clear();
    m_held.close();
}
