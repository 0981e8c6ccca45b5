#pragma once
// Helpers shared by the test programs: temporary folders, files, external tools.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Readable values in gtest failure messages.
#ifndef MORVANE_QT_PRINTTO
#define MORVANE_QT_PRINTTO
#include <ostream>
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << "bytes " << b.toHex(' ').toStdString(); }
#endif

// Set in the sanitizer build: its allocator reserves its own address space and keeps its own
// heap figures, so tests of memory use skip there.
#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_SANITIZED_ALLOCATOR 1
#endif
#endif

// Nanoseconds in a second and in a millisecond, the unit of chapter times; test files take them
// with `using testtimes::S;`.
namespace testtimes {
inline constexpr qint64 S = 1000000000LL;
inline constexpr qint64 MS = 1000000LL;
} // namespace testtimes

namespace testsupport {

// Source tree root, for fixtures committed under tests/.
QString sourceDir();
// A fresh, empty folder under the build tree's test work folder, unique per call.
QString makeTempDir(const QString &hint = QString());
// Removes the folders makeTempDir made in this process when the tests passed (result 0) and
// MORVANE_KEEP_TEST_WORK is not set; the test programs' main calls it last.
void removeTempDirsAfterPass(int result);
QByteArray readFile(const QString &path);
bool writeFile(const QString &path, const QByteArray &data);
// Things in a file's place that are no regular file, each made at a path: a pipe, a link to
// /dev/zero, a loop of links (the path and path + ".loop" naming each other); says: words the
// refusal to read it holds (it is never "not found").
struct TOddFile
{
    const char *name;
    std::function<bool(const QString &path)> make;
    const char *says;
};
const std::vector<TOddFile> &oddFiles();
// Removes what one of them made at path (and its loop partner).
void removeOddFile(const QString &path);
// Full path of a program on PATH, empty when it is not installed.
QString findTool(const QString &name);
// Moves a freshly made fixture to its cached place unless a parallel test process got there
// first; the first copy is never replaced (tests may be reading it). Removes tmp; true when
// target exists afterwards.
bool publishOnce(const QString &tmp, const QString &target);
// Runs a program with an argument list and waits; returns the exit code (-1 when it could not run).
int runTool(const QString &program, const QStringList &args, QByteArray *out = nullptr,
            const QString &workDir = QString(), int timeoutMs = 120000);


// Runs work while this process may write files of at most `limit` bytes: a write past it fails
// with "File too large", as one on a full disk fails with "No space left on device".
void withFileSizeLimit(qint64 limit, const std::function<void()> &work);

// A small file system of its own (tmpfs, 256 KiB) over the folder dir, seen by this thread only
// (a mount name space of its own). false with the reason when the system allows none (not root).
// bytes: its size (rounded up to whole pages); inodes: how many files and folders it holds at
// most (0: the system's default).
bool mountSmallFileSystem(const QString &dir, QString &why, qint64 bytes = 256 * 1024, qint64 inodes = 0);
// Takes every free byte of the file system that holds dir (one file "filler" in it).
bool fillFileSystem(const QString &dir);
// Takes every free inode of the file system that holds dir (empty files "inode-N" in it), with
// its bytes left free.
bool takeEveryInode(const QString &dir);
void unmountFileSystem(const QString &dir);
// Binds source over target (a file over a file or a folder over a folder) in a mount name space
// of this thread's own; readOnly makes target a read-only view of source (source == target
// turns a folder read-only in place). A renamed or removed mount point fails with "busy", a
// write below a read-only one with "read-only file system". false with the reason when the
// system allows none. unmountFileSystem(target) ends it.
bool bindMount(const QString &source, const QString &target, bool readOnly, QString &why);

// Whether this process may mount (a read-only bind of a scratch folder, made and undone in
// this thread's own mount name space); false with the reason. Tests that need a mount skip
// with GTEST_SKIP() when it answers false.
bool canMount(QString &why);

// While it lives, the next save of a file through the checked writer (on this thread) fails
// only in its last step: the file is written in full, then its folder turns read-only just
// before the new file is put in place of the old one. Mounted() tells whether that happened
// (false with Why() when the system allows no mount).
class TCommitFault
{
public:
    TCommitFault();
    ~TCommitFault();
    bool Mounted() const { return !m_folder.isEmpty(); }
    QString Why() const { return m_why; }

private:
    QString m_folder;
    QString m_why;
};

// Installs a listener that gives every test the tool folders (MKVToolNix and the Windows tools)
// the test before it started with: a test that points a tool at a fake folder, or leaves it
// empty when it fails half-way, does not change what the tests after it run when the program
// runs as one process. Both main files install it.
void InstallToolFoldersGuard();

// Turns the event loop until no tool runs off the window's thread (sources/tools/ToolRun.h) and
// what follows each run has run; false when one still runs after ms.
bool waitForToolRuns(int ms = 120000);
// Turns the event loop until done answers true; false when it still does not after ms.
bool turnUntil(const std::function<bool()> &done, int ms = 60000);

} // namespace testsupport

// Skips the current test when a peer program is missing (it is installed by the test set-up).
#define REQUIRE_TOOL(name)                                                     \
    do {                                                                       \
        if (testsupport::findTool(name).isEmpty())                             \
            GTEST_SKIP() << "needs " << name;                                  \
    } while (0)
