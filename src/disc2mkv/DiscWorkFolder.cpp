#include "DiscWorkFolder.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/DiscShared.h"
#include "sources/tools/MkvMergeAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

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

// The marker's record: the own files, then a line per name claimed by a step that has not
// ended ("claim-name" or "claim-pattern" and the percent-encoded name). Older programs read the
// own files and pass over the claims.
struct TRecord
{
    TOwnFiles Own;
    QList<TWorkFolderClaim> Claims;
};

const QByteArray ClaimNameTag = QByteArrayLiteral("claim-name");
const QByteArray ClaimPatternTag = QByteArrayLiteral("claim-pattern");

TRecord ReadRecord(const QString &folder)
{
    TRecord record;
    QFile marker(MarkerOf(folder));
    if (!marker.open(QIODevice::ReadOnly))
        return record;
    const QByteArray text = marker.read(16 * 1024 * 1024);
    record.Own.FromText(text, AbsoluteFolder(folder));
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() != 2 || (f[0] != ClaimNameTag && f[0] != ClaimPatternTag))
            continue;
        const QString name = QUrl::fromPercentEncoding(f[1]);
        if (name.isEmpty() || QDir::isAbsolutePath(name) || name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            continue;
        record.Claims << TWorkFolderClaim{f[0] == ClaimPatternTag, name};
    }
    return record;
}

bool WriteRecord(const QString &folder, const TRecord &record, QString *errorText)
{
    QByteArray text = record.Own.ToText(AbsoluteFolder(folder));
    for (const TWorkFolderClaim &c : record.Claims)
        text += (c.Pattern ? ClaimPatternTag : ClaimNameTag) + ' ' + QUrl::toPercentEncoding(c.Name, "/") + '\n';
    QString error;
    const bool saved = SaveTextFileBytes(MarkerOf(folder), text, error);
    if (!saved && errorText)
        *errorText = error;
    return saved;
}

// A file name against a pattern of '*' (any run of characters) and '?' (any one).
bool WildcardMatch(QStringView pattern, QStringView name)
{
    qsizetype p = 0, n = 0, star = -1, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// The file (relative to its folder) is of a claimed name: the name itself, what a save of it
// leaves aside for a moment, or a file directly in the folder that the pattern names.
bool IsClaimed(const TWorkFolderClaim &claim, const QString &relative)
{
    if (claim.Pattern)
        return !relative.contains(QLatin1Char('/')) && WildcardMatch(claim.Name, relative);
    if (relative == claim.Name)
        return true;
    const QString aside = SaveTempPrefix(claim.Name);
    return relative.size() == aside.size() + 6 && relative.startsWith(aside);
}

bool IsClaimed(const QList<TWorkFolderClaim> &claims, const QString &relative)
{
    return std::any_of(claims.cbegin(), claims.cend(), [&](const TWorkFolderClaim &c) { return IsClaimed(c, relative); });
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

// The program's: as it noted the file, or of a name a step claimed and never ended (the tool
// that wrote it went with a killed program and left it as it is). Never a link.
bool IsOwnEntry(const TRecord &record, const QDir &base, const QFileInfo &f)
{
    if (f.isSymLink())
        return false;
    return record.Own.IsOwn(f.absoluteFilePath()) || IsClaimed(record.Claims, base.relativeFilePath(f.absoluteFilePath()));
}

void CollectUserFiles(const QString &folder, const QString &prefix, QStringList &out)
{
    const TRecord record = ReadRecord(folder);
    QFileInfoList files, folders;
    QStringList marked;
    ListEntries(folder, true, files, folders, &marked);
    const QDir base(AbsoluteFolder(folder));
    for (const QFileInfo &f : files)
        if (!IsOwnEntry(record, base, f))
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
    const QDir base(AbsoluteFolder(folder));
    for (const QFileInfo &f : files) {
        const QString path = f.absoluteFilePath();
        if ((IsOwnEntry(record, base, f) || also.contains(path)) && !RemoveEntry(path, errorText))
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

TWorkFolderStep::TWorkFolderStep(const QString &folder, TSaid said) : m_folder(folder), m_said(std::move(said)) {}

TWorkFolderStep::~TWorkFolderStep() { Done(); }

bool TWorkFolderStep::Claim(const QStringList &files, const QStringList &patterns)
{
    if (m_done || !IsMarkedWorkFolder(m_folder))
        return true;
    const QDir base(AbsoluteFolder(m_folder));
    QList<TWorkFolderClaim> claims;
    for (const QString &file : files) {
        const QString relative = base.relativeFilePath(QFileInfo(file).absoluteFilePath());
        if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("../"))
            || relative == QLatin1String("..") || QDir::isAbsolutePath(relative) || IsMachinery(relative))
            continue;
        claims << TWorkFolderClaim{false, relative};
    }
    for (const QString &pattern : patterns)
        if (!pattern.isEmpty() && !pattern.contains(QLatin1Char('/')))
            claims << TWorkFolderClaim{true, pattern};
    if (claims.isEmpty())
        return true;
    // What stands under those names now: a file the step leaves as it is keeps what it was.
    QFileInfoList entries, folders;
    ListEntries(m_folder, true, entries, folders);
    for (const QFileInfo &f : entries) {
        const QString path = f.absoluteFilePath();
        if (!m_before.contains(path) && IsClaimed(claims, base.relativeFilePath(path)))
            m_before.insert(path, f.isSymLink() ? std::nullopt : FileIdentityOf(path));
    }
    std::lock_guard<std::mutex> lock(g_recordMutex);
    TRecord record = ReadRecord(m_folder);
    record.Claims += claims;
    m_claims += claims;
    QString error;
    if (WriteRecord(m_folder, record, &error))
        return true;
    if (m_said)
        m_said(WorkFolderRecordFailure(m_folder, error));
    return false;
}

bool TWorkFolderStep::Wrote(const QStringList &files)
{
    const bool claimed = Claim(files);
    for (const QString &file : files)
        m_before.remove(QFileInfo(file).absoluteFilePath());
    return claimed;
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
    const QDir base(AbsoluteFolder(m_folder));
    QFileInfoList files, folders;
    ListEntries(m_folder, true, files, folders);
    for (const QFileInfo &f : files) {
        const QString path = f.absoluteFilePath();
        if (!IsClaimed(m_claims, base.relativeFilePath(path)))
            continue; // the user's, whenever it came
        if (f.isSymLink()) {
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
    for (const TWorkFolderClaim &claim : std::as_const(m_claims))
        record.Claims.removeOne(claim);
    QString error;
    if (!WriteRecord(m_folder, record, &error) && m_said)
        m_said(WorkFolderRecordFailure(m_folder, error));
}
