#include "DiscWorkFolder.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"
#include "sources/tools/MkvMergeAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Steps of several workers may note files of one folder: the record is read and written whole.
std::mutex g_recordMutex;

QString MarkerOf(const QString &folder) { return QDir(folder).filePath(QLatin1String(WorkFolderMarkerName)); }

QString AbsoluteFolder(const QString &folder) { return QFileInfo(folder).absoluteFilePath(); }

// The marker itself and what a save of it leaves for a moment (or after a kill) are the
// folder's own machinery, never a file of anyone's.
bool IsMachinery(const QString &name)
{
    static const QString tempStart = SaveTempPrefix(QLatin1String(WorkFolderMarkerName));
    return name == QLatin1String(WorkFolderMarkerName) || name.startsWith(tempStart) || TMkvMergeAside::IsAsideName(name);
}

bool IsPlainFolder(const QFileInfo &info) { return info.isDir() && !info.isSymLink(); }

TOwnFiles ReadRecord(const QString &folder)
{
    TOwnFiles own;
    QFile marker(MarkerOf(folder));
    if (marker.open(QIODevice::ReadOnly))
        own.FromText(marker.read(16 * 1024 * 1024), AbsoluteFolder(folder));
    return own;
}

bool WriteRecord(const QString &folder, const TOwnFiles &own, QString *errorText)
{
    QString error;
    const bool saved = SaveTextFileBytes(MarkerOf(folder), own.ToText(AbsoluteFolder(folder)), error);
    if (!saved && errorText)
        *errorText = error;
    return saved;
}

// Every entry of folder and of the folders inside it that carry no marker of their own, by
// absolute path; folders come after their contents. Links are entries, never followed.
void ListEntries(const QString &folder, bool top, QFileInfoList &files, QFileInfoList &folders,
                 QStringList *markedInside = nullptr)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        if (top && IsMachinery(e.fileName()))
            continue;
        if (IsPlainFolder(e)) {
            if (IsMarkedWorkFolder(e.absoluteFilePath())) {
                if (markedInside)
                    *markedInside << e.absoluteFilePath();
                continue;
            }
            ListEntries(e.absoluteFilePath(), false, files, folders, markedInside);
            folders << e;
            continue;
        }
        files << e;
    }
}

void CollectUserFiles(const QString &folder, const QString &prefix, QStringList &out)
{
    const TOwnFiles own = ReadRecord(folder);
    QFileInfoList files, folders;
    QStringList marked;
    ListEntries(folder, true, files, folders, &marked);
    const QDir base(AbsoluteFolder(folder));
    for (const QFileInfo &f : files)
        if (f.isSymLink() || !own.IsOwn(f.absoluteFilePath()))
            out << prefix + base.relativeFilePath(f.absoluteFilePath());
    for (const QString &inner : marked)
        CollectUserFiles(inner, prefix + base.relativeFilePath(inner) + QLatin1Char('/'), out);
}

bool RemoveEntry(const QString &path, QString &errorText)
{
    if (::remove(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return true;
    errorText = OwnText(QStringLiteral("Cannot remove \"%1\": %2")).arg(path, SystemErrorText(errno));
    return false;
}

// Removes the own files of folder (and of the marked folders inside it), and the files of
// `also` (absolute paths); then every folder inside that is left empty. Files of anyone else
// stay. False with the reason when a removal failed.
bool RemoveOwnFiles(const QString &folder, const QStringList &also, QString &errorText)
{
    const TOwnFiles own = ReadRecord(folder);
    QFileInfoList files, folders;
    QStringList marked;
    ListEntries(folder, true, files, folders, &marked);
    for (const QString &inner : marked) {
        if (!RemoveOwnFiles(inner, also, errorText))
            return false;
        // A folder inside that only its marker is left in goes with it.
        QFileInfoList rest, restFolders;
        ListEntries(inner, true, rest, restFolders);
        if (rest.isEmpty() && restFolders.isEmpty() && !QDir(inner).removeRecursively()) {
            errorText = OwnText(QStringLiteral("Cannot remove \"%1\": %2")).arg(inner, SystemErrorText(EACCES));
            return false;
        }
    }
    for (const QFileInfo &f : files) {
        const QString path = f.absoluteFilePath();
        const bool ownFile = !f.isSymLink() && own.IsOwn(path);
        if ((ownFile || also.contains(path)) && !RemoveEntry(path, errorText))
            return false;
    }
    // Folders come after their contents; one that still holds something stays.
    for (const QFileInfo &d : folders)
        ::rmdir(QFile::encodeName(d.absoluteFilePath()).constData());
    // Only the files that are still their old selves stay in the record.
    TOwnFiles record;
    for (const QString &path : own.Paths())
        if (own.IsOwn(path))
            record.Note(path);
    return WriteRecord(folder, record, &errorText);
}

} // namespace

bool IsMarkedWorkFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QFileInfo marker(MarkerOf(folder));
    const QFileInfo info(folder);
    return marker.isFile() && !marker.isSymLink() && IsPlainFolder(info);
}

TOwnFiles WorkFolderOwnFiles(const QString &folder)
{
    if (!IsMarkedWorkFolder(folder))
        return {};
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return ReadRecord(folder);
}

QStringList WorkFolderUserFiles(const QString &folder)
{
    QStringList out;
    if (!IsMarkedWorkFolder(folder))
        return out;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    CollectUserFiles(folder, QString(), out);
    std::sort(out.begin(), out.end());
    return out;
}

bool NoteWorkFolderFiles(const QString &folder, const QStringList &files, QString *errorText)
{
    if (!IsMarkedWorkFolder(folder))
        return false;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    TOwnFiles own = ReadRecord(folder);
    for (const QString &file : files)
        own.Note(file);
    return WriteRecord(folder, own, errorText);
}

bool PrepareWorkFolder(const QString &folder, const TConfirmRemoveWorkFiles &confirm, QString &errorText)
{
    errorText.clear();
    if (folder.isEmpty()) {
        errorText = OwnText(QStringLiteral("The work folder has no name."));
        return false;
    }
    const QFileInfo info(folder);
    if (info.exists() || info.isSymLink()) {
        if (!IsPlainFolder(info)) {
            errorText = OwnText(QStringLiteral("A file or link of that name is in the way; it is left as it is."));
            return false;
        }
        if (IsMarkedWorkFolder(folder)) {
            // What a killed mkvmerge run left aside is no one's.
            TMkvMergeAside::RemoveLeftovers(folder);
            const QStringList users = WorkFolderUserFiles(folder);
            QStringList also;
            if (!users.isEmpty()) {
                // Asked without holding the record: the question waits for the user.
                if (!confirm || !confirm(folder, users)) {
                    errorText = OwnText(QStringLiteral("It holds files this program did not make there or that were "
                                                       "changed after it made them: %1. They are kept, and nothing "
                                                       "was written into the folder."))
                                    .arg(users.join(QStringLiteral(", ")));
                    return false;
                }
                const QDir base(AbsoluteFolder(folder));
                for (const QString &user : users)
                    also << QDir::cleanPath(base.filePath(user));
            }
            std::lock_guard<std::mutex> lock(g_recordMutex);
            if (!RemoveOwnFiles(folder, also, errorText))
                return false;
            // A file that came meanwhile is nobody's to remove: the folder is not fresh.
            QStringList late;
            CollectUserFiles(folder, QString(), late);
            if (!late.isEmpty()) {
                errorText = OwnText(QStringLiteral("It holds files this program did not make there or that were "
                                                   "changed after it made them: %1. They are kept, and nothing "
                                                   "was written into the folder."))
                                .arg(late.join(QStringLiteral(", ")));
                return false;
            }
            return WriteRecord(folder, TOwnFiles(), &errorText);
        }
        if (!QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            // Same name as a folder of the user's: never ours to clear.
            errorText = OwnText(QStringLiteral("A folder of that name holds files this program did not make; it is "
                                               "left as it is."));
            return false;
        }
    } else if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        // One level only: the target folder has to exist.
        const int error = errno;
        errorText = SystemErrorText(error);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_recordMutex);
    return WriteRecord(folder, TOwnFiles(), &errorText);
}

bool MakeFolderPath(const QString &folder, QString &errorText)
{
    errorText.clear();
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !MakeFolderPath(parent, errorText))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0777) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && QFileInfo(clean).isDir())
        return true;
    errorText = SystemErrorText(error);
    return false;
}

bool RemoveWorkFolder(const QString &folder, quint8 exitCode)
{
    const TDisc2mkvSettings s = Disc2mkvSettings();
    if (s.DeleteTempFolder == btFalse || exitCode >= 2 || s.SaveMKV2TempDir)
        return false;
    if (exitCode != 0 && s.DeleteTempFolder != btTrue)
        return false;
    if (!IsMarkedWorkFolder(folder))
        return false;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    QString error;
    if (!RemoveOwnFiles(folder, {}, error))
        return false;
    QFileInfoList rest, folders;
    ListEntries(folder, true, rest, folders);
    // Whatever is not the program's keeps the folder, and the marker with it.
    if (!rest.isEmpty() || !folders.isEmpty())
        return false;
    return QDir(folder).removeRecursively();
}

// ---------------------------------------------------------------------------------------------

TWorkFolderStep::TWorkFolderStep(const QString &folder) : m_folder(folder)
{
    if (!IsMarkedWorkFolder(folder))
        return;
    QFileInfoList files, folders;
    ListEntries(folder, true, files, folders);
    for (const QFileInfo &f : files)
        m_before.insert(f.absoluteFilePath(), f.isSymLink() ? std::nullopt : FileIdentityOf(f.absoluteFilePath()));
}

TWorkFolderStep::~TWorkFolderStep() { Done(); }

void TWorkFolderStep::Done()
{
    if (m_done)
        return;
    m_done = true;
    if (!IsMarkedWorkFolder(m_folder))
        return;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    const TOwnFiles own = ReadRecord(m_folder);
    TOwnFiles record = own;
    QFileInfoList files, folders;
    ListEntries(m_folder, true, files, folders);
    for (const QFileInfo &f : files) {
        if (f.isSymLink())
            continue;
        const QString path = f.absoluteFilePath();
        const auto before = m_before.constFind(path);
        if (before == m_before.cend()) {
            record.Note(path); // made during the step
            continue;
        }
        // Written again: a file that was the program's as the step began is its own again; a
        // file of the user's stays theirs.
        if (before->has_value() && FileIdentityOf(path) != *before && own.NotedAs(path) == *before)
            record.Note(path);
    }
    for (const QString &path : own.Paths())
        if (!QFileInfo::exists(path))
            record.Forget(path);
    WriteRecord(m_folder, record, nullptr);
}

void TWorkFolderSteps::Begin(const QString &folder)
{
    if (!IsMarkedWorkFolder(folder))
        return;
    const QString absolute = AbsoluteFolder(folder);
    for (const auto &step : m_steps)
        if (AbsoluteFolder(step->Folder()) == absolute)
            return;
    m_steps.push_back(std::make_unique<TWorkFolderStep>(folder));
}

void TWorkFolderSteps::Restart(const QString &folder)
{
    const QString absolute = AbsoluteFolder(folder);
    for (auto it = m_steps.begin(); it != m_steps.end(); ++it)
        if (AbsoluteFolder((*it)->Folder()) == absolute) {
            (*it)->Done();
            m_steps.erase(it);
            break;
        }
    Begin(folder);
}

void TWorkFolderSteps::EndAll()
{
    for (const auto &step : m_steps)
        step->Done();
    m_steps.clear();
}
