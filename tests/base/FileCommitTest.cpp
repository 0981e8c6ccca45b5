#include "base/FileCommit.h"
#include "common/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QByteArray Bytes(const QString &path) { return QFile::encodeName(path); }

// Another program's save: its file written whole, then renamed over the name.
void SaveAsAnotherProgram(const QString &path, const QByteArray &content)
{
    const QString own = path + QStringLiteral(".other");
    ASSERT_TRUE(testsupport::writeFile(own, content));
    ASSERT_EQ(::rename(Bytes(own).constData(), Bytes(path).constData()), 0);
}

// Another program writing into the file itself (same inode).
void RewriteInPlace(const QString &path, const QByteArray &content)
{
    const int fd = ::open(Bytes(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// Another program making a new file of that name, never over one.
bool CreateAsAnotherProgram(const QString &path, const QByteArray &content)
{
    const int fd = ::open(Bytes(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
    ::close(fd);
    return written;
}

class FileCommit : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetCommitWayForTests(TCommitWay::Auto);
        SetCommitStepHookForTests({});
    }
};

constexpr TCommitWay AllWays[] = {TCommitWay::Auto, TCommitWay::LinkOrCheck, TCommitWay::CheckOnly};

const char *WayName(TCommitWay way)
{
    return way == TCommitWay::Auto ? "rename flags" : way == TCommitWay::LinkOrCheck ? "link" : "check and rename";
}

// What a commit answers and leaves behind, on each way a file system allows, with another program
// acting before it or in its moments between look and rename.
TEST_F(FileCommit, NeverReplacesWhatItDidNotCheck)
{
    using Act = std::function<void(const QString &target)>;
    struct Case
    {
        const char *what;
        bool overOld;           // the target holds "old", and the commit expects that file
        Act before;             // another program, before the commit
        Act inGap;              // another program, in the moment before the rename (once)
        Act afterExchange;      // another program, after the exchange (once)
        // The ways that close the moment: the gap of a check and a rename is where a file system
        // without the better ways stays open.
        TCommitWay upTo;
        TCommitResult result;
        const char *targetAfter; // nullptr: no file of that name
        bool tempKept;
    };
    const Act none;
    constexpr TCommitWay All = TCommitWay::CheckOnly;
    const Case cases[] = {
        {"new name, free", false, none, none, none, All, TCommitResult::Done, "new", false},
        {"new name, taken", false, [](const QString &t) { CreateAsAnotherProgram(t, "other"); }, none, none, All,
         TCommitResult::Exists, "other", true},
        {"new name, a link to nowhere", false,
         [](const QString &t) { ASSERT_EQ(::symlink("nowhere", Bytes(t).constData()), 0); }, none, none, All,
         TCommitResult::Exists, nullptr, true},
        {"new name, taken in the gap", false, none, [](const QString &t) { CreateAsAnotherProgram(t, "other"); },
         none, TCommitWay::LinkOrCheck, TCommitResult::Exists, "other", true},
        {"over the file read", true, none, none, none, All, TCommitResult::Done, "new", false},
        {"over a file saved by another program", true, [](const QString &t) { SaveAsAnotherProgram(t, "other"); },
         none, none, All, TCommitResult::Changed, "other", true},
        {"over a file rewritten in place", true, [](const QString &t) { RewriteInPlace(t, "changed"); }, none, none,
         All, TCommitResult::Changed, "changed", true},
        {"over a file rewritten with its size and time", true,
         [](const QString &t) {
             struct stat st {};
             ASSERT_EQ(::stat(Bytes(t).constData(), &st), 0);
             RewriteInPlace(t, "OLD");
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, Bytes(t).constData(), times, 0), 0);
         },
         none, none, All, TCommitResult::Changed, "OLD", true},
        {"over a file removed", true, [](const QString &t) { QFile::remove(t); }, none, none, All,
         TCommitResult::Changed, nullptr, true},
        {"over a file saved in the gap", true, none, [](const QString &t) { SaveAsAnotherProgram(t, "other"); },
         none, TCommitWay::Auto, TCommitResult::Changed, "other", true},
        {"over a file rewritten in the gap", true, none, [](const QString &t) { RewriteInPlace(t, "changed"); },
         none, TCommitWay::Auto, TCommitResult::Changed, "changed", true},
        // Same inode, same size: only the time of the change tells it.
        {"over a file rewritten in the gap, its size kept", true, none, [](const QString &t) { RewriteInPlace(t, "OLD"); },
         none, TCommitWay::Auto, TCommitResult::Changed, "OLD", true},
        // A third save lands on the new file between the exchange and its check: the latest save
        // stands, and what it replaced is left for the caller.
        {"over a file saved in the gap and again after the exchange", true, none,
         [](const QString &t) { SaveAsAnotherProgram(t, "other"); },
         [](const QString &t) { SaveAsAnotherProgram(t, "latest"); }, TCommitWay::Auto, TCommitResult::Changed, "latest", true},
    };
    for (const TCommitWay way : AllWays) {
        SetCommitWayForTests(way);
        int n = 0;
        for (const Case &c : cases) {
            if (int(way) > int(c.upTo))
                continue;
            const std::string what = std::string(WayName(way)) + ", " + c.what;
            const QString dir = testsupport::makeTempDir(QStringLiteral("commit"));
            const QString target = dir + QStringLiteral("/target-%1.xml").arg(n++);
            const QString temp = target + QStringLiteral(".aside");
            std::optional<TFileIdentity> expected;
            if (c.overOld) {
                ASSERT_TRUE(testsupport::writeFile(target, "old"));
                // Read a while ago, as a save finds it: a rewrite now bears another time.
                const timespec earlier[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, Bytes(target).constData(), earlier, 0), 0);
                expected = FileIdentityOf(target);
                ASSERT_TRUE(expected);
            }
            ASSERT_TRUE(testsupport::writeFile(temp, "new"));
            if (c.before)
                c.before(target);
            bool gapDone = false, exchangeDone = false;
            SetCommitStepHookForTests([&](TCommitStep step, const QString &) {
                if (step == TCommitStep::BeforeRename && c.inGap && !gapDone) {
                    gapDone = true;
                    c.inGap(target);
                }
                if (step == TCommitStep::Exchanged && c.afterExchange && !exchangeDone) {
                    exchangeDone = true;
                    c.afterExchange(target);
                }
            });
            int error = -1;
            const TCommitResult result = CommitFileName(temp, target, expected, error);
            SetCommitStepHookForTests({});
            EXPECT_EQ(int(result), int(c.result)) << what << ", errno " << error;
            EXPECT_EQ(error, 0) << what;
            if (c.targetAfter)
                EXPECT_EQ(testsupport::readFile(target), QByteArray(c.targetAfter)) << what;
            else
                EXPECT_FALSE(QFileInfo(target).isFile()) << what;
            EXPECT_EQ(QFileInfo::exists(temp), c.tempKept) << what;
            if (c.tempKept && !c.afterExchange)
                EXPECT_EQ(testsupport::readFile(temp), QByteArray("new")) << what;
            if (c.afterExchange)
                EXPECT_EQ(testsupport::readFile(temp), QByteArray("other")) << what;
        }
    }
}

TEST_F(FileCommit, FailuresAreTheSystems)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("commit-fail"));
    const QString temp = dir + QStringLiteral("/aside");
    ASSERT_TRUE(testsupport::writeFile(temp, "new"));
    for (const TCommitWay way : AllWays) {
        SetCommitWayForTests(way);
        int error = 0;
        EXPECT_EQ(int(CommitFileName(temp, dir + QStringLiteral("/no-folder/target"), std::nullopt, error)),
                  int(TCommitResult::Failed))
            << WayName(way);
        EXPECT_EQ(error, ENOENT) << WayName(way);
        EXPECT_EQ(testsupport::readFile(temp), QByteArray("new")) << WayName(way);
    }
}

// Commits while another thread creates or saves the target at random moments, from a little
// before the commit to a little after it: whatever the order, the other program's file is never
// lost.
TEST_F(FileCommit, AnotherProgramRacingTheCommitKeepsItsFile)
{
    using Clock = std::chrono::steady_clock;
    const QString dir = testsupport::makeTempDir(QStringLiteral("commit-race"));
    std::mt19937 random(std::random_device{}());
    auto waitFor = [](Clock::time_point until) {
        while (Clock::now() < until) {
        }
    };
    for (const bool overOld : {false, true}) {
        const char *what = overOld ? "saves over the file read" : "new names";
        // Sets up a round: the target as it is read, the new file aside, the other program's own
        // file when it saves by renaming it over the target.
        auto prepare = [&](const QString &target, std::optional<TFileIdentity> &expected) {
            expected.reset();
            if (overOld) {
                testsupport::writeFile(target, "old");
                expected = FileIdentityOf(target);
                testsupport::writeFile(target + QStringLiteral(".other"), "other");
            }
            testsupport::writeFile(target + QStringLiteral(".aside"), "new");
        };
        // The moments are spread over the time a commit takes here (the median of some).
        std::vector<Clock::duration> times;
        for (int i = 0; i < 15; ++i) {
            const QString target = dir + QStringLiteral("/measure-%1-%2").arg(overOld).arg(i);
            std::optional<TFileIdentity> expected;
            prepare(target, expected);
            int error = 0;
            const auto before = Clock::now();
            CommitFileName(target + QStringLiteral(".aside"), target, expected, error);
            times.push_back(Clock::now() - before);
        }
        std::nth_element(times.begin(), times.begin() + 7, times.end());
        const long long span = std::max<long long>(times[7].count(), 1000);
        std::uniform_int_distribution<long long> offset(-span / 4, span + span / 4);

        int replaced = 0;
        for (int i = 0; i < 50; ++i) {
            const QString target = dir + QStringLiteral("/target-%1-%2").arg(overOld).arg(i);
            const QString temp = target + QStringLiteral(".aside");
            std::optional<TFileIdentity> expected;
            prepare(target, expected);
            std::atomic<bool> ready{false};
            std::atomic<long long> otherAt{-1};
            std::atomic<bool> otherActed{false};
            std::thread other([&] {
                ready = true;
                long long at;
                while ((at = otherAt.load()) < 0) {
                }
                waitFor(Clock::time_point(Clock::duration(at)));
                otherActed = overOld ? ::rename(Bytes(target + QStringLiteral(".other")).constData(),
                                                Bytes(target).constData()) == 0
                                     : CreateAsAnotherProgram(target, "other");
            });
            while (!ready) {
            }
            const Clock::time_point commitAt = Clock::now() + Clock::duration(span);
            otherAt = (commitAt + Clock::duration(offset(random))).time_since_epoch().count();
            waitFor(commitAt);
            int error = 0;
            const TCommitResult result = CommitFileName(temp, target, expected, error);
            other.join();
            ASSERT_NE(int(result), int(TCommitResult::Failed)) << what << ": " << error;
            // The other program's file, when it made one, stands; else the commit's.
            if (testsupport::readFile(target) != (otherActed ? QByteArray("other") : QByteArray("new")))
                ++replaced;
        }
        EXPECT_EQ(replaced, 0) << what << ": replaced of 50";
    }
}

} // namespace
