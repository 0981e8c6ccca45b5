#pragma once
// The work folder of a disc title or playlist: made by the program, marked as its own, and
// holding the record of the files the program's steps made there (its writes, the outputs it
// named to a tool, a tool's own names for its outputs), each file as it was when the step that
// wrote it ended. What is still as the program left it is its own and goes without a question
// when the folder is made ready again; a result the user changed, or a file put beside it (also
// while a step ran), is the user's: it stays, or goes only when the user says so. No window
// code; the workers call this from their threads.
#include "base/OwnFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The marker: only a folder that carries it is ever emptied or deleted. It holds the record of
// own files (TOwnFiles::ToText); an empty one (an older program's) names no file as own.
inline constexpr char WorkFolderMarkerName[] = ".morvane-work-folder";
bool IsMarkedWorkFolder(const QString &folder);

// The own files of a marked work folder as its record lists them (none for another folder).
TOwnFiles WorkFolderOwnFiles(const QString &folder);
// The files of a marked work folder that are not its own, relative to the folder, sorted:
// files the program did not make there, or made and someone changed since; also what a step
// that never ended (the program killed while its tool wrote) left. Marked folders inside it are
// looked into with their own records; links are never followed (a link is listed as it is).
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

// One step of a run that writes into a marked work folder: the program's own writes, or a tool
// it runs there. The program's files are those its steps made: the step names the files it
// writes and the outputs of its tool (Claim), and when it ends (Done, or the end of the scope)
// the files of those names are noted as they are then, each by its identity. A file that stood
// there when the step began and that the step left as it was keeps what it was; a link is never
// the program's. An output the program gives its name only once it is whole (a tool that writes
// aside) is named by Wrote when it took the name, and not before: what another program put
// under that name meanwhile is not the program's. Nothing else is noted: a file the user put
// into the folder meanwhile stays the user's, and a step that never ended (the program killed)
// noted nothing. Nothing for a folder without a marker. A record that cannot be written is said
// through `said` (on the step's thread); its files stay the program's for this run.
class TWorkFolderStep
{
public:
    using TSaid = std::function<void(const QString &text)>;
    explicit TWorkFolderStep(const QString &folder, TSaid said = {});
    ~TWorkFolderStep();
    TWorkFolderStep(const TWorkFolderStep &) = delete;
    TWorkFolderStep &operator=(const TWorkFolderStep &) = delete;

    const QString &Folder() const { return m_folder; }
    // Names files (paths; those outside the folder are left out) the step or its tool writes.
    void Claim(const QStringList &files);
    // Files the step has just written itself (paths): its own as they are at its end.
    void Wrote(const QStringList &files);
    void Done();

private:
    QString m_folder;
    TSaid m_said;
    QStringList m_claims;                                // absolute paths
    QHash<QString, std::optional<TFileIdentity>> m_before; // the folder's files as the step began
    bool m_done = false;
};
