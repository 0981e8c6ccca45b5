#pragma once
// The work folder of a disc title or playlist: made by the program, marked as its own, and
// holding the record of the files the program made there: the names it gave them (its writes,
// the outputs it named to a tool, a tool's own names for its outputs), claimed before they were
// written, and each file as it was when the step that wrote it ended. What is still as the
// program left it is its own and goes without a question when the folder is made ready again; a
// result the user changed, or a file put beside it (also while a step ran), is the user's: it
// stays, or goes only when the user says so. No window code; the workers call this from their
// threads.
#include "base/OwnFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The marker: only a folder that carries it is ever emptied or deleted. It holds the record of
// own files (TOwnFiles::ToText) and the names claimed by steps that have not ended; an empty one
// (an older program's) names no file as own.
inline constexpr char WorkFolderMarkerName[] = ".morvane-work-folder";
bool IsMarkedWorkFolder(const QString &folder);

// The own files of a marked work folder as its record lists them (none for another folder).
TOwnFiles WorkFolderOwnFiles(const QString &folder);
// The files of a marked work folder that are not its own, relative to the folder, sorted:
// files the program did not make there, or made and someone changed since. A file of a name
// claimed by a step that never ended (the program was killed while its tool wrote) is as that
// tool left it: the program's. Marked folders inside it are looked into with their own
// records; links are never followed (a link is listed as it is).
QStringList WorkFolderUserFiles(const QString &folder);

// Asked before files of the user's (relative names) are removed from a work folder; true
// removes them.
using TConfirmRemoveWorkFiles = std::function<bool(const QString &folder, const QStringList &files)>;

// Makes folder ready as a fresh work folder. A folder that does not exist is made (one level:
// the parent must exist). A marked one loses its own files without a question; when it holds
// files of the user's, confirm is asked naming them: yes, they go too; no (or unset), nothing
// is removed and the folder is refused. An empty folder is taken over; a folder of someone
// else's with files in it is refused and left as it is. False with the reason in errorText
// (the folder's name is the caller's to add).
bool PrepareWorkFolder(const QString &folder, const TConfirmRemoveWorkFiles &confirm, QString &errorText);
// Makes a folder and the ones above it that are missing. False with the system's reason.
bool MakeFolderPath(const QString &folder, QString &errorText);

// After muxing: when DeleteTempFolder allows it for mkvmerge's exit code and the MKV file does
// not lie inside it (SaveMKV2TempDir off), removes the own files of the marked work folder and
// the folder when nothing else is left in it. True when the folder is gone; when it was to go
// and stays, keptWhy says why (the user's files in it, by name, or what could not be removed).
bool RemoveWorkFolder(const QString &folder, quint8 exitCode, QString *keptWhy = nullptr);

// A record of the program's files in a work folder that cannot be written: said in words, naming
// the folder and the system's reason.
QString WorkFolderRecordFailure(const QString &folder, const QString &reason);

// A name a step claims: a path relative to the folder, or a pattern of file names in it.
struct TWorkFolderClaim
{
    bool Pattern = false;
    QString Name;
    bool operator==(const TWorkFolderClaim &) const = default;
};

// One step of a run that writes into a marked work folder: the program's own writes, or a tool
// it runs there. The program's files are the names it gives: before anything is written, the
// step claims them in the folder's record (its own files and the outputs it names to a tool by
// path, the names a tool gives its outputs by a pattern of the file name, '*' and '?' as in a
// shell), so a run killed meanwhile still knows them as its own. When the step ends (Done, or
// the end of the scope) the files of those names are noted as they are then: a file the step
// left as it was keeps what it was, a link is never the program's. Nothing else is noted: a
// file the user put into the folder meanwhile stays the user's. Nothing for a folder without a
// marker. A record that cannot be written is said through `said` (on the step's thread).
class TWorkFolderStep
{
public:
    using TSaid = std::function<void(const QString &text)>;
    explicit TWorkFolderStep(const QString &folder, TSaid said = {});
    ~TWorkFolderStep();
    TWorkFolderStep(const TWorkFolderStep &) = delete;
    TWorkFolderStep &operator=(const TWorkFolderStep &) = delete;

    const QString &Folder() const { return m_folder; }
    // Claims files (paths; those outside the folder are left out) and patterns (file names
    // directly in the folder). False when the record could not take them (said).
    bool Claim(const QStringList &files, const QStringList &patterns = {});
    // Files the step has just written itself (paths), claimed as they are now.
    bool Wrote(const QStringList &files);
    void Done();

private:
    QString m_folder;
    TSaid m_said;
    QList<TWorkFolderClaim> m_claims;
    QHash<QString, std::optional<TFileIdentity>> m_before; // claimed paths as they were
    bool m_done = false;
};
