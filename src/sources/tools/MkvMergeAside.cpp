#include "MkvMergeAside.h"

#include "MKVToolNix.h"
#include "base/FileCommit.h"
#include "base/Texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Named, as the files of a unity build share their unnamed namespace.
namespace mkvmergeaside {
namespace {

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

// The tail of every folder aside's name: what SaveTempPrefix adds, then six letters or digits.
const QString &asideTail()
{
    static const QString tail = SaveTempPrefix(QString());
    return tail;
}

bool hasAsideTail(const QString &name)
{
    static const QRegularExpression random(QStringLiteral("^[A-Za-z0-9]{6}$"));
    const qsizetype at = name.size() - 6 - asideTail().size();
    return at >= 0 && QStringView(name).mid(at, asideTail().size()) == asideTail()
           && random.match(name.mid(at + asideTail().size())).hasMatch();
}

// Folders aside of earlier runs that a killed program left: named namePrefix (empty: any
// output's) plus six letters or digits, of this user, and no program holds their lock (a run of
// this or another program holds it while it writes).
int removeStaleFolders(const QString &folder, const QString &namePrefix)
{
    int removed = 0;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        if (!name.startsWith(namePrefix) || !hasAsideTail(name) || (!namePrefix.isEmpty() && name.size() != namePrefix.size() + 6))
            continue;
        const QString path = dir.filePath(name);
        {
            std::lock_guard<std::mutex> lock(g_inUseMutex);
            if (g_inUse.count(path))
                continue;
        }
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && removeFolder(path))
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace
} // namespace mkvmergeaside

using namespace mkvmergeaside;

bool TMkvMergeAside::IsAsideName(const QString &name) { return hasAsideTail(name); }

int TMkvMergeAside::RemoveLeftovers(const QString &folder) { return removeStaleFolders(folder, QString()); }

namespace {

// The file a link names, followed to the end of its chain; a link to no file names the file
// mkvmerge would make through it.
QString LinkedFile(const QFileInfo &link)
{
    if (!link.isSymLink())
        return link.absoluteFilePath();
    if (const QString canonical = link.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    QFileInfo target(link.symLinkTarget());
    for (int hops = 0; target.isSymLink() && hops < 40; ++hops)
        target.setFile(target.symLinkTarget());
    return target.isSymLink() ? link.absoluteFilePath() : target.absoluteFilePath();
}

} // namespace

TMkvMergeAside::TMkvMergeAside(const QString &output)
{
    // The file a link names is what the run replaces or makes; the link stays.
    m_output = LinkedFile(QFileInfo(output));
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

// A file of the run's names that is a link would not take the new file's place: its commit finds
// the link, not the file it names, and keeps it. Said before anything is written, so that no
// set of parts is left half old, half new.
QString TMkvMergeAside::linkText(const QString &path)
{
    return OwnText(QStringLiteral("\"%1\" is a symbolic link where the run would write one of its files; nothing was written. Remove the link or choose another name."))
        .arg(path);
}

void TMkvMergeAside::noteBefore()
{
    m_before.clear();
    m_modes.clear();
    m_link.clear();
    const QDir dir(m_folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isOutputName(name))
            continue;
        const QString path = m_folder + name;
        if (QFileInfo(path).isSymLink()) {
            if (m_link.isEmpty())
                m_link = path;
            continue;
        }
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
    // mkvmerge numbers a split at the first "%d" of the whole path: the folder aside bears none.
    QString prefix = SaveTempPrefix(m_output);
    prefix = prefix.left(m_folder.size()) + prefix.mid(m_folder.size()).replace(QLatin1Char('%'), QLatin1Char('_'));
    // What killed runs left: a folder aside of this, and files aside of the single-file writers.
    removeStaleFolders(m_folder, QFileInfo(prefix).fileName());
    RemoveStaleSaveFiles(m_output);
    noteBefore();
    if (!m_link.isEmpty()) {
        m_why = linkText(m_link);
        return false;
    }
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
    // Held until the folder goes: a later run of any program leaves it while it is held.
    m_lock = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lock >= 0)
        ::flock(m_lock, LOCK_EX | LOCK_NB);
    {
        std::lock_guard<std::mutex> lock(g_inUseMutex);
        g_inUse.insert(m_asideFolder);
    }
    m_asideOutput = m_asideFolder + QLatin1Char('/') + QFileInfo(m_output).fileName();
    return true;
}

bool TMkvMergeAside::Allow(const QHash<QString, TFileIdentity> &allowed)
{
    for (auto it = allowed.cbegin(); it != allowed.cend(); ++it) {
        if (QFileInfo(it.key()).absolutePath() + QLatin1Char('/') != m_folder)
            continue;
        // The output's own link is followed (the constructor); another would stay a link.
        if (const QFileInfo fi(it.key()); fi.isSymLink()) {
            if (fi.canonicalFilePath() == m_output)
                continue;
            m_why = linkText(it.key());
            return false;
        }
        struct stat st {};
        if (::stat(QFile::encodeName(it.key()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        m_before.insert(it.key(), *it);
        m_modes.insert(it.key(), uint(st.st_mode & 07777));
    }
    return true;
}

void TMkvMergeAside::ReplaceOnly(const TSaveOver &over)
{
    if (!over.Given)
        return;
    if (over.Read)
        m_before.insert(m_output, *over.Read);
    else
        m_before.remove(m_output);
}

QString TMkvMergeAside::OptionsOutput(const QString &optionsFile, QString &errorText)
{
    errorText.clear();
    QByteArray bytes;
    if (!ReadFileBytes(optionsFile, bytes, errorText))
        return QString();
    const nlohmann::json items = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (items.is_array())
        for (size_t i = 0; i + 1 < items.size(); ++i)
            if (items[i].is_string() && (items[i] == "--output" || items[i] == "-o") && items[i + 1].is_string())
                return QString::fromStdString(items[i + 1].get<std::string>());
    errorText = OwnText(QStringLiteral("The options file \"%1\" names no output file.")).arg(optionsFile);
    return QString();
}

QString TMkvMergeAside::WriteOptions(const QString &optionsFile)
{
    m_why.clear();
    QByteArray bytes;
    if (m_asideFolder.isEmpty() || !ReadFileBytes(optionsFile, bytes, m_why))
        return QString();
    nlohmann::ordered_json items = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    bool found = false;
    if (items.is_array())
        for (size_t i = 0; i + 1 < items.size() && !found; ++i)
            if (items[i].is_string() && (items[i] == "--output" || items[i] == "-o") && items[i + 1].is_string()) {
                items[i + 1] = m_asideOutput.toStdString();
                found = true;
            }
    if (!found) {
        m_why = OwnText(QStringLiteral("The options file \"%1\" names no output file.")).arg(optionsFile);
        return QString();
    }
    // Never a name mkvmerge writes.
    QString name = QStringLiteral(".options.json");
    while (name == QFileInfo(m_output).fileName())
        name.prepend(QLatin1Char('.'));
    const QString copy = m_asideFolder + QLatin1Char('/') + name;
    if (!SaveTextFileBytes(copy, QByteArray::fromStdString(items.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)), m_why)) {
        const QString full = FullDiskText();
        if (!full.isEmpty())
            m_why = full;
        return QString();
    }
    m_optionsCopy = copy;
    return copy;
}

bool TMkvMergeAside::Commit()
{
    m_why.clear();
    m_named.clear();
    if (m_asideFolder.isEmpty())
        return false;
    if (!m_optionsCopy.isEmpty())
        QFile::remove(m_optionsCopy);
    m_optionsCopy.clear();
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
    if (m_lock >= 0)
        ::close(m_lock);
    m_lock = -1;
    m_optionsCopy.clear();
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
