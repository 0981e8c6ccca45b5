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
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <QLocalServer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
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
        t.LoadCommandLinePaths = [this](const QStringList &paths) { calls << "load " + paths.join(QStringLiteral(", ")); };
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
    ServeSingleInstance();
    ASSERT_TRUE(UniqueServer->Listening()) << UniqueServer->ErrorText().toStdString();
    EXPECT_TRUE(SingleInstanceNote().isEmpty());
    // Only the user reaches the socket.
    const QFileDevice::Permissions perms = QFileInfo(SingleInstanceSocketPath()).permissions();
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                          | QFileDevice::WriteOther));

    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane", "/x/a.xml", "/x/b.txt"}, markerFolder));
    settle(3);
    EXPECT_EQ(calls, (QStringList{"show mvMatroska", "load /x/a.xml, /x/b.txt", "front"}));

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
    ServeSingleInstance();
    QLocalSocket probe;
    probe.connectToServer(SingleInstanceSocketPath());
    EXPECT_TRUE(probe.waitForConnected(30000));
}

// Sets an environment variable for the scope of a test (unset when value is null).
struct TEnvSet
{
    TEnvSet(const char *name, const QByteArray &value) : Name(name), Had(qEnvironmentVariableIsSet(name)), Old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~TEnvSet()
    {
        if (Had)
            qputenv(Name, Old);
        else
            qunsetenv(Name);
    }
    const char *Name;
    bool Had;
    QByteArray Old;
};

// Whether a child of this process can become another user (root outside a user name space);
// the reason when not.
bool CanBecomeAnotherUser(QString &why)
{
    const pid_t child = ::fork();
    if (child < 0) {
        why = qt_error_string(errno);
        return false;
    }
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 ? 0 : errno);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        why = QStringLiteral("the probe did not end");
        return false;
    }
    why = qt_error_string(WEXITSTATUS(status));
    return WEXITSTATUS(status) == 0;
}

QString privateDir(const QString &hint, QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
{
    const QString dir = testsupport::makeTempDir(hint);
    QFile(dir).setPermissions(perms);
    return dir;
}

// The channel lives only in a folder of the user's own with mode 0700: the runtime folder when
// it is one, else a folder made so in the temporary folder; anything else means no channel.
TEST(SingleInstanceFolderTest, OnlyAFolderOfTheUsersOwnWithMode0700)
{
    const QString own = QStringLiteral("/Morvane-%1").arg(::geteuid());
    const QFile::Permissions open755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QString runtime = privateDir("si-runtime");
    const QString wideRuntime = privateDir("si-runtime-755", open755);

    {   // The user's runtime folder.
        TEnvSet xdg("XDG_RUNTIME_DIR", runtime.toUtf8());
        EXPECT_EQ(SingleInstanceFolder(), runtime);
        EXPECT_EQ(SingleInstanceSocketPath(), runtime + "/Morvane-mV-");
    }
    for (const QByteArray &xdg : {wideRuntime.toUtf8(), QByteArray(), QByteArray("relative/run")}) {
        // A runtime folder others may enter, or none: a folder of our own is made.
        const QString tmp = privateDir("si-tmp", open755);
        TEnvSet x("XDG_RUNTIME_DIR", xdg), t("TMPDIR", tmp.toUtf8());
        EXPECT_EQ(SingleInstanceFolder(), tmp + own) << xdg.toStdString();
        EXPECT_TRUE(IsPrivateFolder(tmp + own));
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(tmp + own).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
    {   // Made by someone else first, or widened: refused, never used or changed.
        const QString tmp = privateDir("si-tmp-wide", open755);
        QDir(tmp).mkdir(own.mid(1));
        QFile(tmp + own).setPermissions(open755);
        TEnvSet x("XDG_RUNTIME_DIR", QByteArray()), t("TMPDIR", tmp.toUtf8());
        EXPECT_EQ(SingleInstanceFolder(), QString());
        EXPECT_EQ(SingleInstanceSocketPath(), QString());
        struct stat st{};
        ASSERT_EQ(::lstat(QFile::encodeName(tmp + own).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u);
    }
    {   // A link to a private folder is no private folder.
        const QString tmp = privateDir("si-tmp-link", open755);
        ASSERT_TRUE(QFile::link(runtime, tmp + own));
        TEnvSet x("XDG_RUNTIME_DIR", QByteArray()), t("TMPDIR", tmp.toUtf8());
        EXPECT_EQ(SingleInstanceFolder(), QString());
        TEnvSet linkedRuntime("XDG_RUNTIME_DIR", (tmp + own).toUtf8());
        EXPECT_EQ(SingleInstanceFolder(), QString());
    }
}

// A 0700 runtime folder of another user is none of ours: a folder of our own is made instead.
TEST(SingleInstanceFolderTest, ARuntimeFolderOfAnotherUserIsNotUsed)
{
    const QString own = QStringLiteral("/Morvane-%1").arg(::geteuid());
    const QString foreign = privateDir("si-foreign");
    if (::chown(QFile::encodeName(foreign).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "cannot give a folder to another user: " << qt_error_string(errno).toStdString();
    EXPECT_FALSE(IsPrivateFolder(foreign));
    const QString tmp = privateDir("si-tmp-foreign", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    TEnvSet x("XDG_RUNTIME_DIR", foreign.toUtf8()), t("TMPDIR", tmp.toUtf8());
    EXPECT_EQ(SingleInstanceFolder(), tmp + own);
}

TEST(SingleInstanceFolderTest, WithoutAPrivateFolderTheInstanceRunsAloneAndSaysSo)
{
    const QFile::Permissions open755 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                       | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    const QString tmp = privateDir("si-none", open755);
    const QString own = QStringLiteral("/Morvane-%1").arg(::geteuid());
    QDir(tmp).mkdir(own.mid(1));
    QFile(tmp + own).setPermissions(open755);
    const QString markerFolder = testsupport::makeTempDir(QStringLiteral("si-none-marker"));
    testsupport::writeFile(markerFolder + "/1.mv", {});
    TEnvSet x("XDG_RUNTIME_DIR", QByteArray()), t("TMPDIR", tmp.toUtf8());
    EXPECT_FALSE(CheckSingleInstance({"morvane", "a.xml"}, markerFolder));
    EXPECT_EQ(UniqueServer, nullptr);
    EXPECT_TRUE(SingleInstanceNote().contains("runs on its own")) << SingleInstanceNote().toStdString();
    EXPECT_TRUE(QDir(tmp + own).isEmpty());
}

// The user id of the other end of a local socket, as both sides check it.
TEST(SingleInstancePeerTest, PeerCredentialsOfASocketPair)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(PeerIsOwnUser(fds[0]));
    EXPECT_TRUE(PeerIsUser(fds[1], ::geteuid()));
    EXPECT_FALSE(PeerIsUser(fds[0], ::geteuid() + 1));
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(PeerIsOwnUser(-1));
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(PeerIsOwnUser(pipeFds[0])); // no socket: cannot be told
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

// Of two servers only the holder of the lock listens; when it ends the other can take over.
TEST_F(SingleInstanceChannelTest, TwoServersLeaveExactlyOneListener)
{
    auto first = std::make_unique<TUnique_mV>();
    auto second = std::make_unique<TUnique_mV>();
    EXPECT_TRUE(first->Listen());
    EXPECT_FALSE(second->Listen());
    EXPECT_FALSE(second->Listening());
    EXPECT_EQ(second->ErrorText(), "another instance serves the channel");
    // The second start hands over to the first rather than taking the socket.
    testsupport::writeFile(markerFolder + "/1.mv", {});
    UniqueServer = first.release();
    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane", "/x/a.xml"}, markerFolder));
    settle(3);
    EXPECT_EQ(calls, (QStringList{"show mvMatroska", "load /x/a.xml", "front"}));
    // Ended, the first leaves the lock and the path to the next.
    FreeUniqueServer();
    EXPECT_FALSE(QFileInfo::exists(SingleInstanceSocketPath()));
    EXPECT_TRUE(second->Listen()) << second->ErrorText().toStdString();
    QLocalSocket probe;
    probe.connectToServer(SingleInstanceSocketPath());
    EXPECT_TRUE(probe.waitForConnected(2000));
}

// A connection from another user is dropped unread (root makes one with a child that gives up
// its rights; the folder and socket are opened to it for the test).
TEST_F(SingleInstanceChannelTest, ConnectionFromAnotherUserIsDropped)
{
    QString why;
    if (!CanBecomeAnotherUser(why))
        GTEST_SKIP() << "cannot connect as another user: " << why.toStdString();
    testsupport::writeFile(markerFolder + "/1.mv", {});
    ASSERT_FALSE(CheckSingleInstance({"morvane"}, markerFolder));
    ServeSingleInstance();
    ASSERT_TRUE(UniqueServer && UniqueServer->Listening());
    const QByteArray socketPath = QFile::encodeName(SingleInstanceSocketPath());
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.constData(), 0777), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(3);
        const char message[] = "/bin/morvane\n/x/evil.xml\n";
        ::_exit(::write(fd, message, sizeof(message) - 1) > 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    settle(1, 1000);
    EXPECT_TRUE(calls.isEmpty()) << calls.join(", ").toStdString();
    // The server still serves its own user.
    EXPECT_TRUE(CheckSingleInstance({"/bin/morvane"}, markerFolder));
    settle(1);
    EXPECT_EQ(calls, QStringList{"front"});
}

// The client side: a server of another user in front of the channel (a child that binds the
// socket, gives up its rights and then listens, so the socket carries the other user) gets no
// command line, and the start runs on its own and says why. The lock is held by the test, as
// the other user's instance would hold it.
TEST_F(SingleInstanceChannelTest, ServerOfAnotherUserGetsNothing)
{
    QString why;
    if (!CanBecomeAnotherUser(why))
        GTEST_SKIP() << "cannot serve as another user: " << why.toStdString();
    testsupport::writeFile(markerFolder + "/1.mv", {});
    QLockFile held(SingleInstanceLockPath());
    held.setStaleLockTime(0);
    ASSERT_TRUE(held.tryLock(0));
    const QByteArray socketPath = QFile::encodeName(SingleInstanceSocketPath());
    int ready[2], result[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(result[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            ::_exit(2);
        // The peer credentials of a listening socket are those of the listen call.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(fd, 1) != 0)
            ::_exit(3);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(4);
        const int client = ::accept(fd, nullptr, nullptr);
        if (client < 0)
            ::_exit(5);
        long received = 0;
        char buffer[256];
        for (ssize_t n; (n = ::read(client, buffer, sizeof(buffer))) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            received += n;
        }
        const QByteArray count = QByteArray::number(qlonglong(received));
        ::_exit(::write(result[1], count.constData(), size_t(count.size())) > 0 ? 0 : 6);
    }
    ::close(ready[1]);
    ::close(result[1]);
    char byte = 0;
    const bool listening = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    bool handedOver = false;
    if (listening)
        handedOver = CheckSingleInstance({"/bin/morvane", "/x/a.xml"}, markerFolder);
    // The client has closed its end by now, so the child reads to the end and answers; a child
    // that never got a connection is not waited for longer than the bound.
    QByteArray count;
    pollfd answer{result[0], POLLIN, 0};
    if (listening && ::poll(&answer, 1, 60000) > 0) {
        char buffer[32];
        for (ssize_t n; (n = ::read(result[0], buffer, sizeof(buffer))) > 0;)
            count.append(buffer, n);
    }
    ::close(result[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(listening) << "the other user's server did not start";
    EXPECT_FALSE(handedOver) << "the command line went to another user's server";
    EXPECT_EQ(count, "0");
    EXPECT_EQ(SingleInstanceNote(), "Single instance: the channel's server runs as another user; "
                                    "this window runs on its own.");
    EXPECT_EQ(UniqueServer, nullptr);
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

    // A start without a display hands over all the same.
    {
        QProcessEnvironment headless = env;
        headless.remove("DISPLAY");
        headless.remove("WAYLAND_DISPLAY");
        headless.remove("QT_QPA_PLATFORM");
        QProcess third;
        third.setProcessEnvironment(headless);
        third.setWorkingDirectory(dir);
        third.start(exe, {"a.xml"});
        ASSERT_TRUE(third.waitForStarted(10000));
        EXPECT_TRUE(third.waitForFinished(20000));
        EXPECT_EQ(third.exitStatus(), QProcess::NormalExit) << third.readAllStandardError().toStdString();
        EXPECT_EQ(third.exitCode(), 0) << third.readAllStandardError().toStdString();
        log.clear();
        QDeadlineTimer again(10000);
        while (!log.contains("command line received") && !again.hasExpired()) {
            first.waitForReadyRead(100);
            log += first.readAllStandardError();
        }
        EXPECT_TRUE(log.contains("command line received")) << log.toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    stop(first);

    // Starts that race with no instance running: exactly one serves, the others hand over.
    {
        QProcess racers[3];
        for (QProcess &r : racers)
            ASSERT_TRUE(start(r, {}));
        auto ended = [&racers] {
            int n = 0;
            for (QProcess &r : racers)
                n += r.state() == QProcess::NotRunning ? 1 : 0;
            return n;
        };
        QDeadlineTimer settled(30000);
        while (ended() < 2 && !settled.hasExpired())
            for (QProcess &r : racers)
                r.waitForFinished(20);
        ASSERT_EQ(ended(), 2);
        for (QProcess &r : racers) {
            if (r.state() == QProcess::NotRunning) {
                EXPECT_EQ(r.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(r.exitCode(), 0);
            }
        }
        // The one left serves: a further start hands over to it.
        QProcess late;
        ASSERT_TRUE(start(late, {}));
        EXPECT_TRUE(late.waitForFinished(20000));
        EXPECT_EQ(late.exitCode(), 0);
        EXPECT_EQ(ended(), 2);
        for (QProcess &r : racers)
            stop(r);
    }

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
