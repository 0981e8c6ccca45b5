/*
 * Keeps a hash from absolute path to file identity and answers whether a file on disk still
 * matches its entry. Lookups go through AbsolutePath, so a relative path depends on the current
 * directory and finds its entry only while that stays the same. ToText and FromText carry the
 * entries between runs as sorted lines, with paths relative to the folder passed in.
 */
#include "OwnFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace {

QString AbsolutePath(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

} // namespace

void TOwnFiles::Note(const QString &path)
{
    const QString absolute = AbsolutePath(path);
    // A path without an identity loses its old entry too, so a stale one cannot vouch for a file
    // created there later.
    if (const std::optional<TFileIdentity> identity = FileIdentityOf(absolute))
        m_files.insert(absolute, *identity);
    else
        m_files.remove(absolute);
}

void TOwnFiles::Forget(const QString &path) { m_files.remove(AbsolutePath(path)); }

bool TOwnFiles::IsOwn(const QString &path) const
{
    const auto it = m_files.constFind(AbsolutePath(path));
    // For a file that is gone the identity is empty, which equals no stored one, so the answer is
    // false.
    return it != m_files.cend() && FileIdentityOf(it.key()) == *it;
}

std::optional<TFileIdentity> TOwnFiles::NotedAs(const QString &path) const
{
    const auto it = m_files.constFind(AbsolutePath(path));
    if (it == m_files.cend())
        return std::nullopt;
    return *it;
}

QByteArray TOwnFiles::ToText(const QString &folder) const
{
    const QDir base(AbsolutePath(folder));
    QList<QByteArray> lines;
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        const QString relative = base.relativeFilePath(it.key());
        // Testing for "../" rather than a leading ".." keeps a file named "..notes" inside the
        // folder.
        if (relative.isEmpty() || relative == QLatin1String("..") || relative.startsWith(QLatin1String("../"))
            || QDir::isAbsolutePath(relative))
            continue;
        const TFileIdentity &i = *it;
        // Encoding turns a blank into %20 and a line feed into %0A, so a name cannot break the six
        // fields or the line.
        lines << QByteArray::number(i.device) + ' ' + QByteArray::number(i.inode) + ' ' + QByteArray::number(i.size)
                     + ' ' + QByteArray::number(i.modifiedNs) + ' ' + QByteArray::number(i.statusChangedNs) + ' '
                     + QUrl::toPercentEncoding(relative, "/");
    }
    // The same record gives the same text.
    std::sort(lines.begin(), lines.end());
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + '\n';
    return text;
}

void TOwnFiles::FromText(const QByteArray &text, const QString &folder)
{
    m_files.clear();
    const QDir base(AbsolutePath(folder));
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 6 || f[5].isEmpty())
            continue;
        bool ok[5] = {};
        TFileIdentity i;
        i.device = f[0].toULongLong(&ok[0]);
        i.inode = f[1].toULongLong(&ok[1]);
        i.size = f[2].toLongLong(&ok[2]);
        i.modifiedNs = f[3].toLongLong(&ok[3]);
        i.statusChangedNs = f[4].toLongLong(&ok[4]);
        // Decoded before the checks, so that "%2E%2E/x" is seen as "../x" and left out.
        const QString relative = QUrl::fromPercentEncoding(f[5]);
        if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || QDir::isAbsolutePath(relative)
            || relative.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            continue;
        m_files.insert(QDir::cleanPath(base.filePath(relative)), i);
    }
}
