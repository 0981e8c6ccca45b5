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

// The marker's record: the own files. Lines of claims an older program wrote before a step ran
// are passed over: the names of a step that never ended are nobody's.
struct TRecord
{
    TOwnFiles Own;
};

// Files a step noted whose record could not be written (a full disk): this run still knows
// them, as long as they stay as they were.
QHash<QString, TOwnFiles> g_unwritten;

TRecord ReadRecord(const QString &folder)
{
    TRecord record;
    QFile marker(MarkerOf(folder));
    if (marker.open(QIODevice::ReadOnly))
        record.Own.FromText(marker.read(16 * 1024 * 1024), AbsoluteFolder(folder));
    const auto unwritten = g_unwritten.constFind(AbsoluteFolder(folder));
    if (unwritten != g_unwritten.cend())
        for (const QString &path : unwritten->Paths())
            if (unwritten->IsOwn(path))
                record.Own.Note(path);
    return record;
}

bool WriteRecord(const QString &folder, const TRecord &record, QString *errorText)
{
    QString error;
    const bool saved = SaveTextFileBytes(MarkerOf(folder), record.Own.ToText(AbsoluteFolder(folder)), error);
    if (saved)
        g_unwritten.remove(AbsoluteFolder(folder));
    else if (errorText)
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

// The program's: as a step of it noted the file when the step ended. Never a link.
bool IsOwnEntry(const TRecord &record, const QFileInfo &f)
{
    return !f.isSymLink() && record.Own.IsOwn(f.absoluteFilePath());
}

void CollectUserFiles(const QString &folder, const QString &prefix, QStringList &out)
{
    const TRecord record = ReadRecord(folder);
    QFileInfoList files, folders;
    QStringList marked;
    ListEntries(folder, true, files, folders, &marked);
    const QDir base(AbsoluteFolder(folder));
    for (const QFileInfo &f : files)
        if (!IsOwnEntry(record, f))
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
    TRecord record = ReadRecord(folder);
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
        if ((IsOwnEntry(record, f) || also.contains(path)) && !RemoveEntry(path, errorText))
            return false;
    }
    // Folders come after their contents; one that still holds something stays.
    for (const QFileInfo &d : folders)
        ::rmdir(QFile::encodeName(d.absoluteFilePath()).constData());
    // Only the files that are still their old selves stay in the record.
    TOwnFiles own;
    for (const QString &path : record.Own.Paths())
        if (record.Own.IsOwn(path))
            own.Note(path);
    record.Own = own;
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
    return ReadRecord(folder).Own;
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
            return WriteRecord(folder, TRecord(), &errorText);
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
    return WriteRecord(folder, TRecord(), &errorText);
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

bool RemoveWorkFolder(const QString &folder, quint8 exitCode, QString *keptWhy)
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
    const auto kept = [&](const QString &why) {
        if (keptWhy)
            *keptWhy = OwnText(QStringLiteral("The work folder \"%1\" is kept: %2")).arg(folder, why);
        return false;
    };
    if (!RemoveOwnFiles(folder, {}, error))
        return kept(error);
    // Whatever is not the program's keeps the folder, and the marker with it.
    QStringList users;
    CollectUserFiles(folder, QString(), users);
    if (!users.isEmpty()) {
        std::sort(users.begin(), users.end());
        if (keptWhy)
            *keptWhy = OwnText(QStringLiteral("The work folder \"%1\" is kept: it holds files this program did not make "
                                              "there or that were changed after it made them: %2."))
                           .arg(folder, users.join(QStringLiteral(", ")));
        return false;
    }
    QFileInfoList rest, folders;
    ListEntries(folder, true, rest, folders);
    if (!rest.isEmpty() || !folders.isEmpty())
        return false;
    // Only the marker is left, and what killed runs may have left of its saves.
    errno = 0;
    if (!QDir(folder).removeRecursively())
        return kept(SystemErrorText(errno != 0 ? errno : EACCES));
    return true;
}

// ---------------------------------------------------------------------------------------------

QString WorkFolderRecordFailure(const QString &folder, const QString &reason)
{
    return OwnText(QStringLiteral("The record of this program's files in the work folder \"%1\" could not be written: %2"))
        .arg(folder, reason);
}

TWorkFolderStep::TWorkFolderStep(const QString &folder, TSaid said) : m_folder(folder), m_said(std::move(said))
{
    if (!IsMarkedWorkFolder(m_folder))
        return;
    // What stands in the folder before the step: a file the step leaves as it is keeps what it
    // was, whatever name the step gives its outputs.
    std::lock_guard<std::mutex> lock(g_recordMutex);
    QFileInfoList files, folders;
    ListEntries(m_folder, true, files, folders);
    for (const QFileInfo &f : files)
        m_before.insert(f.absoluteFilePath(), f.isSymLink() ? std::nullopt : FileIdentityOf(f.absoluteFilePath()));
}

TWorkFolderStep::~TWorkFolderStep() { Done(); }

namespace {

// The path of file inside folder, or empty for one outside it (or the folder's machinery).
QString PathInside(const QString &folder, const QString &file)
{
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const QString relative = QDir(AbsoluteFolder(folder)).relativeFilePath(path);
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../"))
        || relative == QLatin1String("..") || QDir::isAbsolutePath(relative) || IsMachinery(relative))
        return {};
    return path;
}

} // namespace

void TWorkFolderStep::Claim(const QStringList &files)
{
    if (m_done)
        return;
    for (const QString &file : files)
        if (const QString path = PathInside(m_folder, file); !path.isEmpty() && !m_claims.contains(path))
            m_claims << path;
}

void TWorkFolderStep::Wrote(const QStringList &files)
{
    Claim(files);
    for (const QString &file : files)
        if (const QString path = PathInside(m_folder, file); !path.isEmpty())
            m_before.remove(path);
}

void TWorkFolderStep::Done()
{
    if (m_done)
        return;
    m_done = true;
    if (m_claims.isEmpty() || !IsMarkedWorkFolder(m_folder))
        return;
    std::lock_guard<std::mutex> lock(g_recordMutex);
    TRecord record = ReadRecord(m_folder);
    for (const QString &path : std::as_const(m_claims)) {
        const QFileInfo f(path);
        if (f.isSymLink() || !f.isFile()) {
            record.Own.Forget(path);
            continue;
        }
        // Left as it was: what it was (the user's stays the user's).
        const auto before = m_before.constFind(path);
        if (before != m_before.cend() && before->has_value() && FileIdentityOf(path) == *before)
            continue;
        record.Own.Note(path);
    }
    // Noted files that are gone leave the record.
    for (const QString &path : record.Own.Paths())
        if (!QFileInfo::exists(path))
            record.Own.Forget(path);
    QString error;
    if (!WriteRecord(m_folder, record, &error)) {
        g_unwritten.insert(AbsoluteFolder(m_folder), record.Own);
        if (m_said)
            m_said(WorkFolderRecordFailure(m_folder, error));
    }
}
