#pragma once
// mkvmerge's files written aside: into a folder of their own beside the files they are to become
// (on their file system), under their final names, so that mkvmerge numbers the parts of a split
// there as it would in place. They take their final names only when mkvmerge ended well, each
// through CommitFileName: a name that was free when the run began only while it stays free, a
// file the user allowed to be replaced only while it is that very file. A run that failed, was
// cancelled or was killed leaves the user's files as they were; what it wrote goes with the
// folder aside (a killed program's folder goes at the next run into that folder).
//
// For every run of mkvmerge that writes a file of the user's (the disc pages, the multi-MKV join
// and split): Prepare, WriteOptions (or Output for arguments of one's own), run mkvmerge, then
// Commit after exit code 0 or 1; FullDiskText before the folder aside gives its room back.
#include "base/TextFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TMkvMergeAside
{
public:
    // finals: the files the run is to write, all in one folder (the output, or the files of its
    // split as MuxOutputFiles names them); output: the name mkvmerge is given (the first final
    // when empty; WriteOptions takes it from the options file).
    explicit TMkvMergeAside(const QStringList &finals, const QString &output = QString());
    ~TMkvMergeAside();
    TMkvMergeAside(const TMkvMergeAside &) = delete;
    TMkvMergeAside &operator=(const TMkvMergeAside &) = delete;

    const QStringList &Finals() const { return m_finals; }
    // Makes the folder aside (and removes what killed runs left in the finals' folder). False with
    // the reason, a full disk named as such.
    bool Prepare(QString &errorText);
    // The file mkvmerge is to write in place of the output (its "--output"); mkvmerge numbers
    // the parts of a split from it.
    QString Output() const;
    // The file aside that becomes final.
    QString AsideOf(const QString &final) const;
    // Writes a copy of the options file (a JSON array of arguments) whose "--output" is Output()
    // into the folder aside; the path of the copy in optionsCopy. False with the reason.
    bool WriteOptions(const QString &optionsFile, QString &optionsCopy, QString &errorText);
    // After mkvmerge ended well: every file it wrote aside takes its final name. allowed: the
    // identity each final had when the run was allowed to replace it (finals that did not exist
    // then are not in it). named: the finals that now hold the new files. False with the reason
    // when a file could not take its name (then it stays as it was) or mkvmerge wrote none.
    bool Commit(const QHash<QString, TFileIdentity> &allowed, QStringList &named, QString &errorText);
    // A full disk (or one without a free inode) under the finals' folder in words; empty while
    // there is room. Asked before Discard gives the room of the folder aside back.
    QString FullDiskText() const;
    // Removes the folder aside with what mkvmerge wrote there.
    void Discard();

    // A folder aside by its name (what killed runs may leave).
    static bool IsAsideName(const QString &name);
    // Removes the folders aside that no running program holds in folder; how many went.
    static int RemoveLeftovers(const QString &folder);

private:
    QStringList m_finals;
    QString m_output;
    QString m_folder; // the folder aside; empty before Prepare and after Discard
    int m_lock = -1;  // held while the folder aside is in use
};
