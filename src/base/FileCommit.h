#pragma once
// The one step that gives a file written aside its final name. Every output that is written under
// a temporary name and named only when whole goes through CommitFileName, so that no writer
// replaces a file it did not check: a check followed by a plain rename leaves a gap in which
// another program can create or save the target, and the rename then takes it without a word.
#include "base/TextFiles.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class TCommitResult {
    Done,    // tempName now is target; a file that stood there is gone
    Exists,  // a new name was asked for and the target exists: nothing moved
    Changed, // the target is not (or no longer) the expected file: it stands as it was
    Failed,  // the system refused (error holds errno): nothing moved
};

// Renames tempName (a finished file in the target's folder, on its file system) to target.
// expected empty: only when no file of that name exists (renameat2 RENAME_NOREPLACE; where the
// file system lacks it link and unlink; only where neither works a check and a rename).
// expected set: only over that very file, compared by device, inode, size and time of the last
// change (a rename sets the status-change time, so that one is not compared): the two names are
// exchanged in one step (RENAME_EXCHANGE) and what came out is checked; another file is swapped
// back and stands as it was. Where the file system cannot exchange, a check and a rename.
// Whenever the answer is not Done the file under tempName is the caller's to remove or keep: it
// holds the new file, or (after a swap back raced by a third program that saved the target
// again) the file that program's save replaced.
TCommitResult CommitFileName(const QString &tempName, const QString &target,
                             const std::optional<TFileIdentity> &expected, int &error);

// After the program wrote a file it names (a commit that gave it its name, a tool that changed it
// in place): the record of open files hears of it through the listener it sets, so that a tab
// showing the file knows it shows what the file no longer holds. Any thread may tell; the
// listener hands on to its own. Unset, nothing is told.
void SetFileWrittenListener(std::function<void(const QString &file)> listener);
void TellFileWritten(const QString &file);
// While set on a thread, what that thread tells is kept in `kept` instead (each file once), for
// the thread's owner to tell after what follows the work: a save run off the window's thread has
// its tab take the file up (Wrote) before the record hears of the write. nullptr tells again.
void KeepFileWrittenTells(QStringList *kept);

// Tests only: which way a commit goes, as on a file system that lacks the better ones. Auto tries
// them in order.
enum class TCommitWay { Auto, LinkOrCheck, CheckOnly };
void SetCommitWayForTests(TCommitWay way);
// Tests only: runs at these moments of a commit, where another program may act, with the
// target's name; an empty function ends it.
enum class TCommitStep {
    BeforeRename, // after the look at the target, before each rename, link or exchange tried
    Exchanged,    // after the exchange, before what came out of it is checked
};
void SetCommitStepHookForTests(std::function<void(TCommitStep, const QString &target)> hook);
