#include "OwnFiles.h"

#include <QFileInfo>

namespace {

QString AbsolutePath(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

void TOwnFiles::Note(const QString &path)
{
    const QString absolute = AbsolutePath(path);
    if (const std::optional<TFileIdentity> identity = FileIdentityOf(absolute))
        m_files.insert(absolute, *identity);
    else
        m_files.remove(absolute);
}

void TOwnFiles::Forget(const QString &path) { m_files.remove(AbsolutePath(path)); }

bool TOwnFiles::IsOwn(const QString &path) const
{
    const auto it = m_files.constFind(AbsolutePath(path));
    return it != m_files.cend() && FileIdentityOf(it.key()) == *it;
}
