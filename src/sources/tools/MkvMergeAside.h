#pragma once
// What mkvmerge writes goes aside first, and takes its name only when whole.
//
// mkvmerge writes into a folder of the run's own beside the output (the same disk), under the
// output's own name: it picks the container by the extension and numbers the files of a split
// as it would beside it. Only after a run that ended well does each file take its name beside
// the folder (CommitFileName), and only over the file that stood there when the run began. A
// failed, cancelled or killed run leaves every file of those names as it was, and what it wrote
// goes: no cut file ever stands under a final name. A folder that a killed program left is
// removed by a later run beside the same output once it is a minute old.
#include "base/TextFiles.h"

#include <QHash>
#include <QString>
#include <QStringList>

class TMkvMergeAside
{
public:
    // output: the name mkvmerge is to write (its "--output"); a link is followed to its file.
    explicit TMkvMergeAside(const QString &output);
    // Removes what is still aside.
    ~TMkvMergeAside();
    TMkvMergeAside(const TMkvMergeAside &) = delete;
    TMkvMergeAside &operator=(const TMkvMergeAside &) = delete;

    // Makes the folder aside and notes the files of the output's names that stand there now;
    // false with Why() when the folder cannot be made (a full disk named as such).
    bool Prepare();
    // mkvmerge's "--output": the output's name inside the folder aside.
    const QString &Output() const { return m_asideOutput; }
    // Whether a file of the output's own name stood there when the run began.
    bool OutputExisted() const { return m_before.contains(m_output); }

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

    // For a run that failed, was cancelled or killed: removes what is aside (the room left is
    // looked at first) and says why (mkvmerge's reason), a full disk, that the output was not made
    // and whether anything of it is left, and that the files of its names stand as they were.
    QString Fail(const QString &why);

private:
    void noteBefore();
    bool isOutputName(const QString &name) const;

    QString m_output;
    QString m_folder;      // the output's folder, with "/"
    QString m_asideFolder; // empty until made and after it went
    QString m_asideOutput;
    QHash<QString, TFileIdentity> m_before; // by path
    QHash<QString, uint> m_modes;           // their permissions
    QStringList m_named;
    QString m_leftOver;
    QString m_why;
    bool m_changedMeanwhile = false;
};

// Tests only: the age from which a folder aside counts as left by a killed program (60 s; 0
// takes every one not in use by this process).
void SetStaleAsideAgeForTests(int seconds);
