#pragma once
// What mkvmerge writes goes aside first, and takes its name only when whole.
//
// mkvmerge writes into a folder of the run's own beside the output (the same disk), under the
// output's own name: it picks the container by the extension and numbers the files of a split
// as it would beside it. Only after a run that ended well does each file take its name beside
// the folder (CommitFileName), and only over the file that stood there when the run began. A
// failed, cancelled or killed run leaves every file of those names as it was, and what it wrote
// goes: no cut file ever stands under a final name. A run holds a lock on its folder aside; one
// whose lock no program holds was left by a killed program and goes at a later run beside it.
#include "base/TextFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TMkvMergeAside
{
public:
    // output: the name mkvmerge is to write (its "--output"); a link is followed to its file, or
    // to the file it names that is not there yet (mkvmerge would make it through the link).
    explicit TMkvMergeAside(const QString &output);
    // Removes what is still aside.
    ~TMkvMergeAside();
    TMkvMergeAside(const TMkvMergeAside &) = delete;
    TMkvMergeAside &operator=(const TMkvMergeAside &) = delete;

    // Makes the folder aside and notes the files of the output's names that stand there now;
    // false with Why() when the folder cannot be made (a full disk named as such), or when one
    // of those names is a symbolic link (the parts of a split would be left half old, half new).
    bool Prepare();
    // mkvmerge's "--output": the output's name inside the folder aside.
    const QString &Output() const { return m_asideOutput; }
    // Whether a file of the output's own name stood there when the run began.
    bool OutputExisted() const { return m_before.contains(m_output); }
    // After Prepare: files the run may replace as they are in allowed (by path, in the output's
    // folder) besides those of the output's names, e.g. the parts of a split named by a pattern
    // that the user allowed to be replaced. false with Why() naming a symbolic link among them
    // (but the output's own, which is followed): the run is not to start.
    bool Allow(const QHash<QString, TFileIdentity> &allowed);
    // After Prepare: the output's own name is replaced only as over names it (as a question about
    // it saw it; none: only as a new file), not as it stood when the run began.
    void ReplaceOnly(const TSaveOver &over);

    // The "--output" of an options file (a JSON array of mkvmerge's arguments); empty with
    // errorText when it names none.
    static QString OptionsOutput(const QString &optionsFile, QString &errorText);
    // After Prepare: a copy of the options file whose "--output" is Output(), written into the
    // folder aside (Commit leaves it out); its path, or empty with Why() (a full disk named).
    QString WriteOptions(const QString &optionsFile);

    // After a run that ended well: each file mkvmerge wrote takes its name beside the folder. A
    // file of that name that stood there at the start is replaced only as it was then; one that
    // was changed, or made, meanwhile stays, and the new file goes. false with Why() naming each
    // file that was not named; those named stay named (they are whole). What is left aside goes.
    bool Commit();
    // The files Commit named, in name order.
    const QStringList &Named() const { return m_named; }
    // A file of the output's names was changed or made by someone else while mkvmerge ran.
    bool ChangedMeanwhile() const { return m_changedMeanwhile; }

    // Removes what is still aside; false when something could not be removed (LeftOver()).
    bool Discard();
    // The folder aside when Discard could not remove it whole.
    const QString &LeftOver() const { return m_leftOver; }
    // Why Prepare or Commit failed, in the window's language.
    const QString &Why() const { return m_why; }
    // The disk that holds the output has no room (or no inode) left: said as such; empty else.
    QString FullDiskText() const;

    // A folder aside, by its name (what a killed program may leave beside its output).
    static bool IsAsideName(const QString &name);
    // Removes the folders aside in folder that no running program holds; how many went.
    static int RemoveLeftovers(const QString &folder);

    // For a run that failed, was cancelled or killed: removes what is aside (the room left is
    // looked at first) and says why (mkvmerge's reason), a full disk, that the output was not made
    // and whether anything of it is left, and that the files of its names stand as they were.
    QString Fail(const QString &why);

private:
    void noteBefore();
    bool isOutputName(const QString &name) const;
    static QString linkText(const QString &path);

    QString m_output;
    QString m_folder;      // the output's folder, with "/"
    QString m_asideFolder; // empty until made and after it went
    QString m_asideOutput;
    QString m_optionsCopy;
    int m_lock = -1; // held while the folder aside is in use
    QHash<QString, TFileIdentity> m_before; // by path
    QHash<QString, uint> m_modes;           // their permissions
    QStringList m_named;
    QString m_link; // a file of the output's names that is a symbolic link
    QString m_leftOver;
    QString m_why;
    bool m_changedMeanwhile = false;
};
