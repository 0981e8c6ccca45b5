/*
 * Gives tests their temporary folders, small file and process helpers, and ways to make writing
 * fail. Folders from makeTempDir are recorded in a locked list that removeTempDirsAfterPass works
 * through at the end of a run. The mount helpers first move the calling thread into a mount name
 * space of its own, so the work under test must run on that thread, or on one started from it
 * later, to meet the mount. TCommitFault builds on them to make a folder read-only just before a
 * commit. A test listener puts tool folders back after a test, and turnUntil waits while events go
 * on being handled.
 */
#include "TestSupport.h"

#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/DGIndexNV.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"
#include "sources/tools/ToolRun.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <gtest/gtest.h>
#include "base/TextFiles.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QString sourceDir() { return QStringLiteral(MORVANE_SOURCE_DIR); }

namespace {
QMutex g_madeDirsLock;
// The list is made on first use, so it is ready even for a call during static initialisation.
// Callers hold g_madeDirsLock while they use it.
QStringList &madeDirs()
{
    static QStringList dirs;
    return dirs;
}
} // namespace

// The variable counts as set even when its value is empty.
void removeTempDirsAfterPass(int result)
{
    // A failed run keeps its folders to be looked at; a passed one leaves nothing: a test repeated
    // fifty times would otherwise leave fifty copies of its files (some of hundreds of megabytes).
    if (result != 0 || qEnvironmentVariableIsSet("MORVANE_KEEP_TEST_WORK"))
        return;
    const QMutexLocker lock(&g_madeDirsLock);
    // By bytes: some tests make names that are no text in the locale.
    for (const QString &dir : std::as_const(madeDirs())) {
        // With an error code, remove_all does not throw, so one folder that resists does not keep
        // the others. Links inside are removed themselves and not followed, which matters for a
        // link to /dev/zero.
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir).toStdString(), ignored);
    }
}

QString makeTempDir(const QString &hint)
{
    QString base = QStringLiteral(MORVANE_TEST_WORK_DIR);
    // Twelve hex digits of a random UUID keep folders apart, also between test programs that run
    // at once with the same hint.
    QString name = (hint.isEmpty() ? QStringLiteral("t") : hint) + QLatin1Char('-')
                   + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(base + QLatin1Char('/') + name);
    {
        const QMutexLocker lock(&g_madeDirsLock);
        madeDirs().append(base + QLatin1Char('/') + name);
    }
    return base + QLatin1Char('/') + name;
}

// Gives an empty array both for an empty file and for one that cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

const std::vector<TOddFile> &oddFiles()
{
    static const std::vector<TOddFile> odd = {
        {"a pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "no regular file"},
        {"a link to /dev/zero", [](const QString &path) { return QFile::link(QStringLiteral("/dev/zero"), path); },
         "no regular file"},
        {"a loop of links",
         [](const QString &path) {
             // Two links that point at each other, so opening either one ends in ELOOP. It takes a
             // second name beside path, which removeOddFile clears too.
             return QFile::link(path + QStringLiteral(".loop"), path) && QFile::link(path, path + QStringLiteral(".loop"));
         },
         "Too many levels of symbolic links"},
    };
    return odd;
}

void removeOddFile(const QString &path)
{
    // unlink takes away the link or pipe itself without following or opening it. For the kinds
    // that have no ".loop" name the second call finds nothing, which does no harm.
    for (const QString &p : {path, path + QStringLiteral(".loop")})
        ::unlink(QFile::encodeName(p).constData());
}

// Publishes a finished file under its final name so that the first of several writers wins and no
// reader sees half a file. A target that exists already counts as success and is left as it was.
// Both paths must be on one file system, since a hard link cannot cross.
bool publishOnce(const QString &tmp, const QString &target)
{
    const int linked = ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData());
    // errno has to be read before the remove below, which may change it.
    const bool ok = linked == 0 || errno == EEXIST;
    QFile::remove(tmp);
    return ok;
}

QString findTool(const QString &name) { return QStandardPaths::findExecutable(name); }

// Returns the exit code, or -1 when the program did not start, ran past timeoutMs or crashed.
// Standard output and error arrive mixed in out, which stays untouched if the program did not
// start or was killed for the time.
int runTool(const QString &program, const QStringList &args, QByteArray *out, const QString &workDir,
            int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void withFileSizeLimit(qint64 limit, const std::function<void()> &work)
{
    // By default this signal ends the process; ignored, it lets the write fail with EFBIG instead.
    // It stays ignored after the call.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered: the hard one stays, so the old value can be set again
    // without privileges. The limit holds for the whole process, other threads included.
    small.rlim_cur = rlim_t(limit);
    setrlimit(RLIMIT_FSIZE, &small);
    work();
    setrlimit(RLIMIT_FSIZE, &old);
}

bool mountSmallFileSystem(const QString &dir, QString &why, qint64 bytes, qint64 inodes)
{
    // For 65536 bytes and 16 inodes the options read "size=65536,nr_inodes=16"; with inodes at 0
    // the file system's own default applies.
    QByteArray options = "size=" + QByteArray::number(bytes);
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    const QByteArray path = QFile::encodeName(dir);
    // A name space of this thread's own, so that nothing outside sees the mount and it goes
    // with the test program.
    if (::unshare(CLONE_NEWNS) != 0) {
        why = QStringLiteral("no mount name space: ") + qt_error_string(errno);
        return false;
    }
    // The new name space may still pass mounts on to the one it was copied from, so everything is
    // made private before the tmpfs goes in.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0) {
        why = QStringLiteral("cannot mount: ") + qt_error_string(errno);
        return false;
    }
    return true;
}

// Writes one file until no space is left: blocks of 4096 bytes first, then single bytes. The file
// stays, as it is what holds the space.
bool fillFileSystem(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    int error = 0;
    for (;;) {
        if (::write(fd, block.constData(), size_t(block.size())) < 0) {
            error = errno;
            break;
        }
    }
    // The last part of a block may still fit.
    while (::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    // Another cause, such as a file size limit, does not count as a full file system.
    return error == ENOSPC;
}

// Makes empty files until none can be created. O_EXCL makes a name left from an earlier call end
// the loop with false, as such a file would take no new inode.
bool takeEveryInode(const QString &dir)
{
    for (int n = 0;; ++n) {
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/inode-%1").arg(n));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
}

bool bindMount(const QString &source, const QString &target, bool readOnly, QString &why)
{
    const QByteArray from = QFile::encodeName(source), onto = QFile::encodeName(target);
    if (::unshare(CLONE_NEWNS) != 0) {
        why = QStringLiteral("no mount name space: ") + qt_error_string(errno);
        return false;
    }
    // A bind mount takes no read-only flag when it is made, so a second call remounts it with the
    // flag.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(from.constData(), onto.constData(), nullptr, MS_BIND, nullptr) != 0
        || (readOnly && ::mount(nullptr, onto.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)) {
        why = QStringLiteral("cannot mount: ") + qt_error_string(errno);
        return false;
    }
    return true;
}

// Tries the read-only bind mount of a folder onto itself, the same one TCommitFault makes. The
// calling thread stays in its new name space afterwards.
bool canMount(QString &why)
{
    const QString dir = makeTempDir(QStringLiteral("mount-probe"));
    if (!bindMount(dir, dir, true, why))
        return false;
    unmountFileSystem(dir);
    return true;
}

TCommitFault::TCommitFault()
{
    // The first commit whose folder can be mounted fixes m_folder, and later commits pass through
    // here unchanged. If the mount fails, the reason is kept in m_why and the next commit tries
    // again.
    SetBeforeCommitHook([this](const QString &fileName) {
        if (!m_folder.isEmpty())
            return;
        const QString folder = QFileInfo(fileName).absolutePath();
        if (bindMount(folder, folder, true, m_why))
            m_folder = folder;
    });
}

TCommitFault::~TCommitFault()
{
    // The hook holds this object, so it goes first. The unmount must run on the thread that made
    // the mount, since it acts in that thread's name space.
    SetBeforeCommitHook({});
    if (!m_folder.isEmpty())
        unmountFileSystem(m_folder);
}

// Detaching takes the folder out of the tree even while files in it are open.
void unmountFileSystem(const QString &dir) { ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH); }

namespace {

struct TToolFolder
{
    QString (*get)();
    void (*set)(const QString &);
};

const TToolFolder ToolFolders[] = {
    {MTXFolder, SetMTXPath},           {Eac3toFolder, SetEac3toFolder},   {BDSup2SubFolder, SetBDSup2SubFolder},
    {JavaFolder, SetJavaFolder},       {DGIndexNVFolder, SetDGIndexNVFolder}, {PgcDemuxFolder, SetPgcDemuxFolder},
    {tsMuxeRFolder, SettsMuxeRFolder},
};

// Keeps a tool folder set in one test from reaching the next. Saving happens before the fixture's
// SetUp and restoring after its TearDown, so changes made there are undone too. m_saved[i] belongs
// to ToolFolders[i].
class TToolFoldersGuard : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &) override
    {
        m_saved.clear();
        for (const TToolFolder &t : ToolFolders)
            m_saved << t.get();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (qsizetype i = 0; i < m_saved.size(); ++i) {
            const TToolFolder &t = ToolFolders[i];
            if (t.get() != m_saved[i]) {
                // MKVToolNix looks its programs up again only for another folder.
                t.set(QString());
                t.set(m_saved[i]);
            }
        }
    }
    QStringList m_saved;
};

} // namespace

void InstallToolFoldersGuard()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new TToolFoldersGuard);
}

// done is asked before the first round and once more after the last, so a condition that comes
// true in the final round still counts. It may be asked again after giving true and should have no
// side effects.
bool turnUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Returns false if a tool run is still busy when the time is up.
bool waitForToolRuns(int ms)
{
    return turnUntil([] { return !ToolRuns().Busy(); }, ms);
}

} // namespace testsupport
