#include "MkvMergeAside.h"

#include "MKVToolNix.h"
#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

// Named, as the files of a unity build share their unnamed namespace.
namespace mkvmergeaside {
namespace {

std::atomic<int> g_staleAge{60};

// The folders aside of this process's runs: never taken for a killed program's.
std::mutex g_inUseMutex;
std::set<QString> g_inUse;

bool isOwnRegularFile(const struct stat &st) { return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1; }

// Removes the files mkvmerge left in a folder aside, then the folder; only regular files of this
// user are taken, so a folder that holds anything else stays.
bool removeFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name == "." || name == "..")
                continue;
            const QByteArray file = path + '/' + name;
            struct stat st {};
            if (::lstat(file.constData(), &st) == 0 && isOwnRegularFile(st))
                ::unlink(file.constData());
        }
        ::closedir(dir);
    }
    return ::rmdir(path.constData()) == 0 || errno == ENOENT;
}

// The newest change in a folder and its files (a run writes into a file for long without
// touching its folder).
time_t newestChange(const QString &folder, const struct stat &folderStat)
{
    time_t newest = folderStat.st_mtime;
    const QByteArray path = QFile::encodeName(folder);
    if (DIR *dir = ::opendir(path.constData())) {
        while (const dirent *e = ::readdir(dir)) {
            struct stat st {};
            if (::lstat((path + '/' + QByteArray(e->d_name)).constData(), &st) == 0)
                newest = std::max(newest, st.st_mtime);
        }
        ::closedir(dir);
    }
    return newest;
}

// Folders aside of earlier runs for the same output that a killed program left: named
// namePrefix plus six letters or digits, of this user, unchanged for the stale age.
void removeStaleFolders(const QString &folder, const QString &namePrefix)
{
    const QRegularExpression tail(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const QDir dir(folder);
    const time_t before = ::time(nullptr) - g_staleAge.load();
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        if (!name.startsWith(namePrefix) || !tail.match(name.mid(namePrefix.size())).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        {
            std::lock_guard<std::mutex> lock(g_inUseMutex);
            if (g_inUse.count(path))
                continue;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || newestChange(path, st) > before)
            continue;
        removeFolder(path);
    }
}

} // namespace
} // namespace mkvmergeaside

using namespace mkvmergeaside;

void SetStaleAsideAgeForTests(int seconds) { g_staleAge = seconds; }

TMkvMergeAside::TMkvMergeAside(const QString &output)
{
    const QFileInfo fi(output);
    // The file a link names is what the run replaces; the link stays.
    m_output = fi.isSymLink() && !fi.canonicalFilePath().isEmpty() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    m_folder = QFileInfo(m_output).absolutePath();
    if (!m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

TMkvMergeAside::~TMkvMergeAside() { Discard(); }

bool TMkvMergeAside::isOutputName(const QString &name) const
{
    const QFileInfo out(m_output);
    if (name == out.fileName())
        return true;
    // A split numbers its files "-001" before the extension.
    const QString suffix = out.suffix().isEmpty() ? QString() : QLatin1Char('.') + out.suffix();
    const QString base = out.suffix().isEmpty() ? out.fileName() : out.completeBaseName();
    static const QRegularExpression number(QStringLiteral("^-[0-9]{3,}$"));
    return name.startsWith(base) && name.endsWith(suffix) && name.size() > base.size() + suffix.size()
           && number.match(name.mid(base.size(), name.size() - base.size() - suffix.size())).hasMatch();
}

void TMkvMergeAside::noteBefore()
{
    m_before.clear();
    m_modes.clear();
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isOutputName(name))
            continue;
        const QString path = m_folder + name;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (const std::optional<TFileIdentity> id = FileIdentityOf(path)) {
            m_before.insert(path, *id);
            m_modes.insert(path, uint(st.st_mode & 07777));
        }
    }
}

bool TMkvMergeAside::Prepare()
{
    m_why.clear();
    m_named.clear();
    m_changedMeanwhile = false;
    const QString prefix = SaveTempPrefix(m_output);
    // What killed runs left: a folder aside of this, and files aside of the single-file writers.
    removeStaleFolders(m_folder, QFileInfo(prefix).fileName());
    RemoveStaleSaveFiles(m_output);
    noteBefore();
    // A file that may not be written is not replaced either.
    if (OutputExisted() && ::access(QFile::encodeName(m_output).constData(), W_OK) != 0) {
        m_why = OwnText(QStringLiteral("Cannot write \"%1\": %2")).arg(m_output, SystemErrorText(errno));
        return false;
    }
    QByteArray name = QFile::encodeName(prefix + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(name.data())) {
        const int error = errno;
        const QString full = FullDiskText();
        m_why = full.isEmpty() ? OwnText(QStringLiteral("Cannot create \"%1\": %2")).arg(QFile::decodeName(name), SystemErrorText(error))
                               : full;
        return false;
    }
    m_asideFolder = QFile::decodeName(name);
    {
        std::lock_guard<std::mutex> lock(g_inUseMutex);
        g_inUse.insert(m_asideFolder);
    }
    m_asideOutput = m_asideFolder + QLatin1Char('/') + QFileInfo(m_output).fileName();
    return true;
}

bool TMkvMergeAside::Commit()
{
    m_why.clear();
    m_named.clear();
    if (m_asideFolder.isEmpty())
        return false;
    QStringList written = QDir(m_asideFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    QStringList failed;
    for (const QString &name : std::as_const(written)) {
        const QString aside = m_asideFolder + QLatin1Char('/') + name;
        const QString target = m_folder + name;
        const auto before = m_before.constFind(target);
        std::optional<TFileIdentity> expected;
        if (before != m_before.constEnd()) {
            expected = *before;
            // The new file takes the permissions of the one it replaces.
            ::chmod(QFile::encodeName(aside).constData(), mode_t(m_modes.value(target)));
        }
        int error = 0;
        switch (CommitFileName(aside, target, expected, error)) {
        case TCommitResult::Done: m_named << target; break;
        case TCommitResult::Exists:
            m_changedMeanwhile = true;
            failed << OwnText(QStringLiteral("\"%1\" was made by another program while mkvmerge ran; it is kept as it is.")).arg(target);
            break;
        case TCommitResult::Changed:
            m_changedMeanwhile = true;
            failed << OwnText(QStringLiteral("\"%1\" was changed while mkvmerge wrote its new version; it is kept as it is now.")).arg(target);
            break;
        case TCommitResult::Failed:
            failed << OwnText(QStringLiteral("Cannot write \"%1\": %2")).arg(target, SystemErrorText(error));
            break;
        }
    }
    Discard();
    m_why = failed.join(QLatin1Char('\n'));
    return failed.isEmpty();
}

bool TMkvMergeAside::Discard()
{
    if (m_asideFolder.isEmpty())
        return m_leftOver.isEmpty();
    const bool gone = removeFolder(m_asideFolder);
    {
        std::lock_guard<std::mutex> lock(g_inUseMutex);
        g_inUse.erase(m_asideFolder);
    }
    if (!gone)
        m_leftOver = m_asideFolder;
    m_asideFolder.clear();
    return gone;
}

QString TMkvMergeAside::FullDiskText() const { return MTXFullDiskText(m_output, m_folder); }

QString TMkvMergeAside::Fail(const QString &why)
{
    // The room left says a full disk, before what is aside gives its room back.
    const QString full = m_asideFolder.isEmpty() ? QString() : FullDiskText();
    Discard();
    QString text = why.trimmed();
    auto add = [&text](const QString &piece) { text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + piece; };
    if (!full.isEmpty())
        add(full);
    add(m_leftOver.isEmpty() ? OwnText(QStringLiteral("\"%1\" was not made; nothing of it is left.")).arg(m_output)
                             : OwnText(QStringLiteral("\"%1\" was not made; what mkvmerge wrote of it is left in \"%2\"."))
                                   .arg(m_output, m_leftOver));
    if (!m_before.isEmpty() && !m_changedMeanwhile)
        add(m_before.size() == 1 ? OwnText(QStringLiteral("The file is unchanged."))
                                 : OwnText(QStringLiteral("The files are unchanged.")));
    return text;
}
