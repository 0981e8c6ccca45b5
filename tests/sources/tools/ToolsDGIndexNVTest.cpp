// DGIndexNV indexing thread: progress lines, finish, cancel, all through a scripted stand-in.
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "sources/tools/DGIndexNV.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Runs the thread to its end (it frees itself), letting the main thread serve its events.
bool runToEnd(TDGIndexNVThread *t, int ms = 10000)
{
    // The thread deletes itself, so after start only this guard, which turns null with the object,
    // may be asked whether it still exists.
    QPointer<TDGIndexNVThread> guard(t);
    t->start();
    QDeadlineTimer deadline(ms);
    // The deadline turns a thread that never ends into a failed test instead of a test program
    // that hangs.
    while (guard && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents can leave a deferred delete queued when no event loop is running; it is
    // delivered here by name so that the guard tells the truth.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !guard;
}

} // namespace

TEST(DGIndexNVThread, LastLineOfAPiece)
{
    // One trailing line end is dropped, so "10\r\n42\r\n" gives 42 but "42\n\n" gives an empty
    // line. A lone \r parts lines too. A last line that is exactly "Project" counts as 0, while
    // "Project x" stays text.
    const QList<QPair<QString, QString>> cases = {
        {"10\n42", "42"}, {"10\r\n42\r\n", "42"}, {"Project", "0"}, {"12\nProject\n", "0"},
        {"42\n\n", ""}, {"a\rb", "b"}, {"", ""}, {"Project x", "Project x"}};
    for (const auto &[piece, last] : cases)
        EXPECT_EQ(TDGIndexNVThread::LastLineOf(piece), last) << piece.toStdString();
}

TEST(DGIndexNVThread, ProgressThenFinished)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // The pauses let each line arrive in a read of its own; "Project" and 42 read together would
    // report only 42, and the 0 expected below would be missing.
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe"),
                            {"out Project", "sleep 80", "out 42", "sleep 80", "out 100",
                             "write after:-o DGIndexNV index", "exit 0"}));
    SetDGIndexNVFolder(dir.path());
    const QString index = dir.path() + "/DGIndexNV.dgi";
    auto *t = new TDGIndexNVThread;
    EXPECT_EQ(t->stackSize(), 4194304u);
    // The space in the film's name shows that the arguments reach the tool unsplit.
    t->Parameters() << QStringLiteral("-i") << QStringLiteral("/v/movie file.mkv") << QStringLiteral("-o") << index
                    << QStringLiteral("-h");
    t->IndexFile = index;
    QStringList lines;
    int finished = 0;
    QString output;
    bool onMainThread = true;
    t->OnOutput = [&](TDGIndexNVThread *th) {
        // Once false it stays false, so a single call off the main thread fails the test.
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        lines << th->LastLine;
    };
    t->OnFinished = [&](TDGIndexNVThread *th) {
        ++finished;
        output = th->Output;
        EXPECT_TRUE(QFileInfo::exists(th->IndexFile));
    };
    ASSERT_TRUE(runToEnd(t));
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(lines, QStringList({"0", "42", "100"}));
    // The whole output keeps "Project" as the tool wrote it; only LastLine turns it into 0.
    EXPECT_EQ(output, "Project\n42\n100\n");
    EXPECT_EQ(dir.calls(QStringLiteral("DGIndexNV.exe")),
              QList<QStringList>({{"-i", "/v/movie file.mkv", "-o", index, "-h"}}));
}

TEST(DGIndexNVThread, CancelInTheFirstOutputKillsTheTool)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // The tool never ends by itself after its line, so the thread can only end if the cancel kills
    // it.
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe"), {"out 1", "hang"}));
    SetDGIndexNVFolder(dir.path());
    auto *t = new TDGIndexNVThread;
    int outputs = 0, finished = 0;
    t->OnOutput = [&](TDGIndexNVThread *th) {
        ++outputs;
        th->RequestCancel();
    };
    t->OnFinished = [&](TDGIndexNVThread *) { ++finished; };
    ASSERT_TRUE(runToEnd(t)) << "the hanging tool was not ended";
    EXPECT_EQ(outputs, 1);
    // A cancel during the run still reports the end, unlike one made before the start, which calls
    // neither handler.
    EXPECT_EQ(finished, 1);
}

TEST(DGIndexNVThread, CancelledBeforeStartCallsNothing)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe"), {"out 1"}));
    SetDGIndexNVFolder(dir.path());
    auto *t = new TDGIndexNVThread;
    t->RequestCancel();
    int events = 0;
    t->OnOutput = [&](TDGIndexNVThread *) { ++events; };
    t->OnFinished = [&](TDGIndexNVThread *) { ++events; };
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(dir.calls(QStringLiteral("DGIndexNV.exe")).isEmpty());
}

TEST(DGIndexNVThread, MissingProgramStillFinishes)
{
    SetDGIndexNVFolder(testsupport::makeTempDir(QStringLiteral("dgi-none")));
    auto *t = new TDGIndexNVThread;
    int finished = 0;
    QString error;
    t->OnFinished = [&](TDGIndexNVThread *th) {
        ++finished;
        error = th->ErrorText;
    };
    // A program that can't be started ends the thread the same way, with the reason in ErrorText.
    ASSERT_TRUE(runToEnd(t));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(error.isEmpty());
}

TEST(DGIndexNVThread, CharacterSplitBetweenReadsStaysWhole)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe")));
    // "é" is C3 A9 in UTF-8; the pause makes the two bytes arrive in separate reads.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/DGIndexNV.exe.script"),
                                       QByteArray("raw caf\xC3\nsleep 150\nraw \xA9\\n\nexit 0\n")));
    SetDGIndexNVFolder(dir.path());
    auto *t = new TDGIndexNVThread;
    QString output;
    t->OnFinished = [&](TDGIndexNVThread *th) { output = th->Output; };
    ASSERT_TRUE(runToEnd(t));
    // Decoding each read by itself would spoil both halves; the first byte has to wait for the
    // second.
    EXPECT_EQ(output, QString::fromUtf8("caf\xC3\xA9\n"));
}
