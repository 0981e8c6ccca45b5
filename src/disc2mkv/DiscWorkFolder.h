#pragma once
// The work folder of a disc title or playlist: made by the program, marked as its own, and
// holding the record of the files the program made there. What is still as the program left it
// is its own and goes without a question when the folder is made ready again; a result the user
// changed, or a file put beside it, is the user's: it stays, or goes only when the user says so.
// No window code; the workers call this from their threads.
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
// files the program did not make there, or made and someone changed since. Marked folders
// inside it are looked into with their own records; links are never followed (a link is
// listed as it is).
QStringList WorkFolderUserFiles(const QString &folder);
// Notes files of a marked work folder in its record, as they are now (a file that is gone is
// forgotten). Files outside the folder are left out. False with the reason when the record
// could not be written.
bool NoteWorkFolderFiles(const QString &folder, const QStringList &files, QString *errorText = nullptr);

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
// the folder when nothing else is left in it. True when the folder is gone.
bool RemoveWorkFolder(const QString &folder, quint8 exitCode);

// One step of a run that writes into a work folder (a tool's demux, the job files): the files
// made there meanwhile, and the own files written again, are noted in the folder's record when
// the step ends (Done, or the end of the scope). A file of the user's that a step touched is
// not made its own. Files in marked folders inside are their own folder's business.
class TWorkFolderStep
{
public:
    explicit TWorkFolderStep(const QString &folder);
    ~TWorkFolderStep();
    TWorkFolderStep(const TWorkFolderStep &) = delete;
    TWorkFolderStep &operator=(const TWorkFolderStep &) = delete;

    const QString &Folder() const { return m_folder; }
    void Done();

private:
    QString m_folder;
    QHash<QString, std::optional<TFileIdentity>> m_before; // absolute path -> identity
    bool m_done = false;
};

// The steps of one worker's run, one a work folder; a run ends them together (or a title's
// folder when the title is done), so that what it wrote is noted once.
class TWorkFolderSteps
{
public:
    ~TWorkFolderSteps() { EndAll(); }
    // Begins a step for folder unless one runs for it; nothing for a folder without a marker.
    void Begin(const QString &folder);
    // Ends the folder's step, if one runs, and begins a new one: after the folder was made ready
    // again, what the run writes is measured from the fresh folder.
    void Restart(const QString &folder);
    void EndAll();

private:
    std::vector<std::unique_ptr<TWorkFolderStep>> m_steps;
};
