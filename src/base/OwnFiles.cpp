#include "OwnFiles.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

QString AbsolutePath(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

TFileStamp FileStamp(const QString &path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1000000000LL + t.tv_nsec; };
    return {true, qint64(st.st_size), ns(st.st_mtim), ns(st.st_ctim), quint64(st.st_dev), quint64(st.st_ino)};
}

void TOwnFiles::Note(const QString &path)
{
    const QString absolute = AbsolutePath(path);
    const TFileStamp stamp = FileStamp(absolute);
    if (stamp.Valid)
        m_files.insert(absolute, stamp);
    else
        m_files.remove(absolute);
}

void TOwnFiles::Forget(const QString &path) { m_files.remove(AbsolutePath(path)); }

bool TOwnFiles::IsOwn(const QString &path) const
{
    const auto it = m_files.constFind(AbsolutePath(path));
    return it != m_files.cend() && FileStamp(it.key()) == *it;
}
