// The one tool runner: a tool the program started ends with the program, also when the program
// is killed (kill -9) and has no chance to end it. The program here is this test program started
// once more in the part that starts a tool and then waits to be killed.
#include "common/TestSupport.h"
#include "sources/tools/ProcessUTF8.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const char *const kChildVariable = "MORVANE_TOOL_RUNNER_CHILD";

// Alive and not a zombie waiting to be reaped.
bool Running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

} // namespace

// The part of the program that starts the tool: runs only in the started copy.
TEST(ProcessUTF8Child, StartsAToolAndWaitsToBeKilled)
{
    if (qEnvironmentVariableIsEmpty(kChildVariable))
        GTEST_SKIP() << "runs only as the program the next test kills";
    auto *tool = new TProcessUTF8; // never ended by the runner: the program is killed first
    tool->Executable = QStringLiteral("/bin/sleep");
    tool->Parameters = {QStringLiteral("600")};
    QString error;
    ASSERT_TRUE(tool->Execute(error)) << error.toStdString();
    std::printf("tool %lld\n", static_cast<long long>(tool->process()->processId()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

TEST(ProcessUTF8, AToolEndsWhenTheProgramThatStartedItIsKilled)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    // A sharded run's share would leave the child without the one test it is to run.
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProcessUTF8Child.*")});
    ASSERT_TRUE(program.waitForStarted(30000));
    // The copy says the tool's process id on a line of its own.
    QByteArray said;
    qsizetype at = -1;
    QDeadlineTimer started(60000);
    while (!started.hasExpired() && program.state() == QProcess::Running) {
        program.waitForReadyRead(100);
        said += program.readAllStandardOutput();
        at = said.indexOf("\ntool ");
        if (at >= 0 && said.indexOf('\n', at + 1) > 0)
            break;
    }
    ASSERT_GE(at, 0) << said.toStdString();
    ++at;
    const qint64 pid = said.mid(at + 5, said.indexOf('\n', at) - at - 5).trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(Running(pid));

    ::kill(pid_t(program.processId()), SIGKILL);
    ASSERT_TRUE(program.waitForFinished(30000));
    QDeadlineTimer gone(20000);
    while (Running(pid) && !gone.hasExpired())
        QThread::msleep(20);
    const bool ended = !Running(pid);
    if (!ended)
        ::kill(pid_t(pid), SIGKILL); // leave nothing behind
    EXPECT_TRUE(ended) << "the tool runs on after the program was killed";
}
