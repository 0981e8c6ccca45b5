#include "shell/SingleInstance.h"

#include "common/TestSupport.h"
#include "shell/CommandLine.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

TEST(SingleInstanceTest, ForwardedTextAndWhatCountsAsACommandLine)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("unique-text"));
    testsupport::writeFile(dir + "/a.xml", "x");
    QDir(dir).mkdir("disc");
    // Relative names of existing files and folders become absolute; the rest stays as given.
    EXPECT_EQ(ForwardedCommandLine({"./morvane", "-l", "mvOGG", "a.xml", "disc|a.xml|gone.txt", "/abs.txt"}, dir),
              "./morvane\n-l\nmvOGG\n" + dir + "/a.xml\n" + dir + "/disc|" + dir + "/a.xml|gone.txt\n/abs.txt\n");
    EXPECT_EQ(ForwardedCommandLine({"./morvane"}, dir), QString());

    const struct
    {
        QByteArray bytes;
        bool accepted;
    } messages[] = {
        {"", true},
        {"/bin/morvane\n/a.xml\n", true},
        {"/bin/morvane\n/\xc3\xa4.xml\n", true},
        {"/bin/morvane\n/a.xml", false},     // last line not ended
        {"\n/a.xml\n", false},               // no program path
        {"/bin/morvane\n/\xff\xfe.xml\n", false}, // no UTF-8
        {QByteArray("GET / HTTP/1.1\r\nHost: x"), false},
    };
    for (const auto &m : messages) {
        QString text;
        EXPECT_EQ(ReadChannelMessage(m.bytes, text), m.accepted) << m.bytes.toStdString();
    }
    QString text;
    EXPECT_FALSE(ReadChannelMessage(QByteArray("/bin/morvane\n/a\0b\n", 18), text)); // NUL
    EXPECT_FALSE(ReadChannelMessage(QByteArray(MaxChannelMessageBytes, 'a') + "\n", text));
}

class SingleInstanceChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runtime = testsupport::makeTempDir(QStringLiteral("unique-run"));
        QFile(runtime).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        markerFolder = testsupport::makeTempDir(QStringLiteral("unique-marker"));
        TCommandLineTargets &t = CommandLineTargets();
        t.ShowEditorByName = [this](const QString &id) { calls << "show " + id; };
        t.LoadCommandLinePath = [this](const QString &path) { calls << "load " + path; };
        MainWindowToFront() = [this] { calls << "front"; };
    }
    void TearDown() override
    {
        FreeUniqueServer();
        ResetCommandLineTargets();
        MainWindowToFront() = nullptr;
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }
    // Lets the server take what arrived.
    void settle(int expectedCalls, int waitMs = 5000)
    {
        QDeadlineTimer deadline(waitMs);
        while (calls.size() < expectedCalls && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    QString runtime, markerFolder;
    QByteArray previousRuntime;
    QStringList calls;
};

TEST_F(SingleInstanceChannelTest, WithoutTheMarkerNoChannelIsUsed)
{
    EXPECT_FALSE(CheckSingleInstance({"morvane", "a.xml"}, markerFolder));
    EXPECT_EQ(UniqueServer, nullptr);
    EXPECT_FALSE(QFileInfo::exists(SingleInstanceSocketPath()));
}

TEST_F(SingleInstanceChannelTest, SecondStartHandsOverAndTheFirstOpensAndComesToTheFront)
{
    testsupport::writeFile(markerFolder + "/1.mv", {});
    ASSERT_FALSE(CheckSingleInstance({"morvane"}, markerFolder));
    ASSERT_NE(UniqueServer, nullptr);
    // Only the user reaches the socket.
    const QFileDevice::Permissions perms = QFileInfo(SingleInstanceSocketPath()).permissions();
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther));

    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane", "/x/a.xml", "/x/b.txt"}, markerFolder));
    settle(4);
    EXPECT_EQ(calls, (QStringList{"show mvMatroska", "load /x/a.xml", "load /x/b.txt", "front"}));

    calls.clear();
    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane", "-l", "mvOGG", "/x/c.txt"}, markerFolder));
    settle(3);
    EXPECT_EQ(calls, (QStringList{"show mvOGG", "load /x/c.txt", "front"}));

    // Without parameters the empty text only brings the window to the front.
    calls.clear();
    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane"}, markerFolder));
    settle(1);
    EXPECT_EQ(calls, QStringList{"front"});

    // Anything that is no command line is ignored.
    calls.clear();
    QLocalSocket stranger;
    stranger.connectToServer(SingleInstanceSocketPath());
    ASSERT_TRUE(stranger.waitForConnected(30000));
    stranger.write("/bin/morvane\n/etc/passwd");
    stranger.waitForBytesWritten(30000);
    stranger.disconnectFromServer();
    settle(1, 500);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
}

TEST_F(SingleInstanceChannelTest, OptionAtRunTimeMakesAndRemovesMarkerAndServer)
{
    ASSERT_TRUE(SetSingleInstanceOption(true, markerFolder));
    EXPECT_TRUE(QFileInfo::exists(markerFolder + "/1.mv"));
    EXPECT_NE(UniqueServer, nullptr);
    ASSERT_TRUE(SetSingleInstanceOption(false, markerFolder));
    EXPECT_FALSE(QFileInfo::exists(markerFolder + "/1.mv"));
    EXPECT_EQ(UniqueServer, nullptr);
    // A socket left behind by an instance that ended does not stop the next one.
    testsupport::writeFile(markerFolder + "/1.mv", {});
    testsupport::writeFile(SingleInstanceSocketPath(), {});
    EXPECT_FALSE(CheckSingleInstance({"morvane"}, markerFolder));
    ASSERT_NE(UniqueServer, nullptr);
    QLocalSocket probe;
    probe.connectToServer(SingleInstanceSocketPath());
    EXPECT_TRUE(probe.waitForConnected(30000));
}

// Two starts of the program itself, from a folder of its own (no settings file there, so the
// user's files are in the per-user folder).
TEST(SingleInstanceProgramTest, SecondStartEndsAndTheFirstOpensItsFiles)
{
    const QString built = QCoreApplication::applicationDirPath() + "/../src/morvane";
    if (!QFile::exists(built))
        GTEST_SKIP() << "program not built";
    const QString dir = testsupport::makeTempDir(QStringLiteral("unique-prog"));
    const QString exe = dir + "/morvane";
    // A hard link is enough (the program finds its folder by the path it was started from).
    ASSERT_TRUE(::link(QFile::encodeName(built).constData(), QFile::encodeName(exe).constData()) == 0
                || QFile::copy(built, exe));
    // The marker lies with the user's files in the per-user folder.
    const QString config = testsupport::makeTempDir(QStringLiteral("unique-prog-config"));
    const QString marker = config + "/Morvane/1.mv";
    QDir(config).mkpath("Morvane");
    const QString runtime = testsupport::makeTempDir(QStringLiteral("unique-prog-run"));
    QFile(runtime).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Real chapter files: a file the loader refuses would stop the first instance at its
    // report dialog before it opens the next one.
    testsupport::writeFile(dir + "/a.xml", "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom>"
                                           "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                                           "</ChapterAtom></EditionEntry></Chapters>");
    testsupport::writeFile(dir + "/b.txt", "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\n");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", config);
    env.insert("QT_LOGGING_RULES", "morvane.*.info=true");
    auto start = [&](QProcess &p, const QStringList &args) {
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir);
        p.start(exe, args);
        return p.waitForStarted(60000);
    };
    auto stop = [](QProcess &p) {
        p.kill();
        p.waitForFinished(10000);
    };
    const QString socket = runtime + "/Morvane-mV-";

    // With the marker: the second start hands its files over and ends.
    testsupport::writeFile(marker, {});
    QProcess first;
    ASSERT_TRUE(start(first, {}));
    QDeadlineTimer up(60000);
    while (!QFileInfo::exists(socket) && !up.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << first.readAllStandardError().toStdString();
    QProcess second;
    ASSERT_TRUE(start(second, {"a.xml", "b.txt"}));
    EXPECT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0);
    QByteArray log;
    QDeadlineTimer opened(60000);
    while (!(log.contains("open " + (dir + "/b.txt").toUtf8())) && !opened.hasExpired()) {
        first.waitForReadyRead(100);
        log += first.readAllStandardError();
    }
    EXPECT_TRUE(log.contains("open " + (dir + "/a.xml").toUtf8())) << log.toStdString();
    EXPECT_TRUE(log.contains("open " + (dir + "/b.txt").toUtf8())) << log.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    stop(first);

    // Without it every start runs on its own.
    QFile::remove(marker);
    QProcess one, two;
    ASSERT_TRUE(start(one, {}));
    ASSERT_TRUE(start(two, {"a.xml"}));
    EXPECT_FALSE(two.waitForFinished(3000));
    EXPECT_EQ(one.state(), QProcess::Running);
    EXPECT_EQ(two.state(), QProcess::Running);
    stop(one);
    stop(two);
}

} // namespace
