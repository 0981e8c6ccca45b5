#include "FileCommit.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Named, as the files of a unity build share their unnamed namespace.
namespace filecommit {
namespace {

std::atomic<TCommitWay> g_way{TCommitWay::Auto};
std::mutex g_listenerMutex;
std::function<void(const QString &)> g_listener;
std::mutex g_stepMutex;
std::function<void(TCommitStep, const QString &)> g_step;

void Step(TCommitStep step, const QByteArray &target)
{
    std::function<void(TCommitStep, const QString &)> hook;
    {
        std::lock_guard<std::mutex> lock(g_stepMutex);
        hook = g_step;
    }
    if (hook)
        hook(step, QFile::decodeName(target));
}

qint64 Nanoseconds(const timespec &t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The expected file after a rename: the rename itself set its status-change time.
bool IsExpected(const struct stat &st, const TFileIdentity &expected)
{
    return quint64(st.st_dev) == expected.device && quint64(st.st_ino) == expected.inode
           && qint64(st.st_size) == expected.size && Nanoseconds(st.st_mtim) == expected.modifiedNs;
}

bool SameInode(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The file system (or the kernel, or a sandbox's filter) does not know the flag or the call; a
// layered file system may refuse the exchange as if the names lay on two (a plain rename then
// says whether they do).
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EXDEV; }

TCommitResult Failed(int &error, int what)
{
    error = what;
    return TCommitResult::Failed;
}

int Exchange(const QByteArray &a, const QByteArray &b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
}

TCommitResult CommitNew(const QByteArray &temp, const QByteArray &target, TCommitWay way, int &error)
{
    if (way == TCommitWay::Auto) {
        Step(TCommitStep::BeforeRename, target);
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return TCommitResult::Done;
        if (errno == EEXIST)
            return TCommitResult::Exists;
        if (!Unsupported(errno))
            return Failed(error, errno);
    }
    if (way != TCommitWay::CheckOnly) {
        Step(TCommitStep::BeforeRename, target);
        if (::link(temp.constData(), target.constData()) == 0) {
            ::unlink(temp.constData()); // a second name left behind is harmless: the file is whole
            return TCommitResult::Done;
        }
        if (errno == EEXIST)
            return TCommitResult::Exists;
        // A file system without hard links (FAT, some network shares) says so in one of these.
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK)
            return Failed(error, errno);
    }
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0)
        return TCommitResult::Exists;
    if (errno != ENOENT)
        return Failed(error, errno);
    Step(TCommitStep::BeforeRename, target);
    if (::rename(temp.constData(), target.constData()) != 0)
        return Failed(error, errno);
    return TCommitResult::Done;
}

TCommitResult CommitOver(const QByteArray &temp, const QByteArray &target, const TFileIdentity &expected,
                         TCommitWay way, int &error)
{
    struct stat mine {};
    if (::lstat(temp.constData(), &mine) != 0)
        return Failed(error, errno);
    // A change seen before the exchange needs no swap back; its status-change time also shows a
    // change whose time was set back.
    struct stat now {};
    if (::lstat(target.constData(), &now) != 0)
        return errno == ENOENT ? TCommitResult::Changed : Failed(error, errno);
    if (!IsExpected(now, expected) || Nanoseconds(now.st_ctim) != expected.statusChangedNs)
        return TCommitResult::Changed;
    if (way == TCommitWay::Auto) {
        Step(TCommitStep::BeforeRename, target);
        if (Exchange(temp, target) == 0) {
            Step(TCommitStep::Exchanged, target);
            struct stat out {};
            if (::lstat(temp.constData(), &out) == 0 && IsExpected(out, expected)) {
                ::unlink(temp.constData());
                return TCommitResult::Done;
            }
            // Another file stood there: it goes back. When a third program saved the target again
            // in the moment between, its file came out of this exchange; one more puts it back
            // and what its save replaced is left under the temporary name.
            if (Exchange(temp, target) != 0) {
                if (::rename(temp.constData(), target.constData()) != 0)
                    return Failed(error, errno);
                return TCommitResult::Changed;
            }
            struct stat back {};
            if (::lstat(temp.constData(), &back) == 0 && !SameInode(back, mine))
                Exchange(temp, target);
            return TCommitResult::Changed;
        }
        if (errno == ENOENT)
            return TCommitResult::Changed; // the target was removed meanwhile
        if (!Unsupported(errno))
            return Failed(error, errno);
    } else {
        Step(TCommitStep::BeforeRename, target);
    }
    if (::rename(temp.constData(), target.constData()) != 0)
        return Failed(error, errno);
    return TCommitResult::Done;
}

} // namespace
} // namespace filecommit

TCommitResult CommitFileName(const QString &tempName, const QString &target,
                             const std::optional<TFileIdentity> &expected, int &error)
{
    error = 0;
    const QByteArray temp = QFile::encodeName(tempName);
    const QByteArray final = QFile::encodeName(target);
    const TCommitWay way = filecommit::g_way.load();
    const TCommitResult result = expected ? filecommit::CommitOver(temp, final, *expected, way, error)
                                          : filecommit::CommitNew(temp, final, way, error);
    if (result == TCommitResult::Done)
        TellFileWritten(target);
    return result;
}

void SetFileWrittenListener(std::function<void(const QString &file)> listener)
{
    std::lock_guard<std::mutex> lock(filecommit::g_listenerMutex);
    filecommit::g_listener = std::move(listener);
}

namespace filecommit {
thread_local QStringList *t_keptTells = nullptr;
}

void KeepFileWrittenTells(QStringList *kept) { filecommit::t_keptTells = kept; }

void TellFileWritten(const QString &file)
{
    if (QStringList *kept = filecommit::t_keptTells) {
        if (!kept->contains(file))
            kept->append(file);
        return;
    }
    std::function<void(const QString &)> listener;
    {
        std::lock_guard<std::mutex> lock(filecommit::g_listenerMutex);
        listener = filecommit::g_listener;
    }
    if (listener)
        listener(file);
}

void SetCommitWayForTests(TCommitWay way) { filecommit::g_way = way; }

void SetCommitStepHookForTests(std::function<void(TCommitStep, const QString &target)> hook)
{
    std::lock_guard<std::mutex> lock(filecommit::g_stepMutex);
    filecommit::g_step = std::move(hook);
}
