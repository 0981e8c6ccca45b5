/*
 * Checks how a chapter database connection is made, reused, kept alive, lost and refused. The
 * tests built on the ChapterDbTest fixture find the test server's address and account in
 * process-wide settings; ConnectDataBase takes them from there, so a test changes a setting first
 * and connects afterwards. FakeListener plays the peers that refuse or misbehave before any login.
 * Outcomes are read from the return value together with ErrorKind and ErrorText, because false
 * with an empty text is a plain no, while false with a text is a failure.
 */
#include "ChapterDbFixture.h"

#include <QEventLoop>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A listener on the loopback that meets each connection one way: closes it at once, says bytes
// that are no greeting of a MariaDB server and closes, or keeps it open and says nothing.
class FakeListener
{
public:
    enum TWay { CloseAtOnce, Say, Silent };
    FakeListener(TWay way, QByteArray words = {}) : m_way(way), m_words(std::move(words))
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // The port was left 0, so the system picked a free one at bind; getsockname reads it back
        // for port().
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 8);
        // Comes last: the socket already listens and m_port is set, so serve() finds m_fd ready
        // and a client may connect as soon as the constructor returns.
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeListener()
    {
        // serve() sees the flag after about one 50 ms wait. The join must come before the closes,
        // since the thread uses m_fd and m_open until it ends.
        m_stop = true;
        m_thread.join();
        for (int fd : m_open)
            ::close(fd);
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // A timed wait instead of a blocking accept, which without a client would not return
            // to look at m_stop and would hang the join.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept(m_fd, nullptr, nullptr);
            if (fd < 0)
                continue;
            if (m_way == Say && ::write(fd, m_words.constData(), size_t(m_words.size())) < 0)
                ADD_FAILURE() << "write";
            // A silent peer must keep its socket: closing it would tell the client at once, and
            // the connect timeout would not be tried. The destructor closes it.
            if (m_way == Silent)
                m_open.push_back(fd);
            else
                ::close(fd);
        }
    }
    TWay m_way;
    QByteArray m_words;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Filled by the thread and read by the destructor after the join, so it needs no lock.
    std::vector<int> m_open;
    std::thread m_thread;
};

} // namespace

TEST_F(ChapterDbTest, ConnectsOnceAndAgainOnDemandAfterLogout)
{
    ASSERT_TRUE(login(SeedAlice)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(cdb.UserID, "3");
    EXPECT_EQ(cdb.UserLevel, 7);
    EXPECT_EQ(cdb.UserEmail, "alice@example.org");
    EXPECT_EQ(cdb.UserPass, TChapterDataBase::PasswordDigest(QStringLiteral("alice-pw")));
    EXPECT_EQ(cdb.EditSearchUserID, "3");

    // The same server choice again changes nothing: no second connect.
    const QString first = connectionId();
    // connectionId() gives an empty string when its query fails, and two such failures would
    // compare equal below.
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(cdb.ConnectDataBase(dbhBuiltInServer, QString()));
    EXPECT_TRUE(cdb.LoginUser(QStringLiteral("alice"), QStringLiteral("alice-pw")));
    EXPECT_EQ(connectionId(), first);

    cdb.LogoutUser();
    EXPECT_FALSE(cdb.IsConnected());
    EXPECT_FALSE(cdb.KeepAliveTimer().isActive());
    // LoginUser alone is enough here: after LogoutUser closed the connection it opens a new one
    // with the server choice made earlier. A new session has a new id on the server.
    EXPECT_TRUE(cdb.LoginUser(QStringLiteral("bob"), QStringLiteral("bob-pw"))) << cdb.ErrorText.toStdString();
    EXPECT_NE(connectionId(), first);
}

TEST_F(ChapterDbTest, ConnectFailuresAreReportedNotThrown)
{
    const struct
    {
        const char *what;
        QString host;
        int port;
        QString user;
        QString password;
        const char *inText;
    } cases[] = {
        {"wrong password", QStringLiteral("127.0.0.1"), m_db->server.port(), m_db->user, QStringLiteral("wrong"),
         "Access denied"},
        {"no server on the port", QStringLiteral("127.0.0.1"), 1, m_db->user, m_db->password, "Server connect failed"},
        {"nothing set up", QString(), 3306, QString(), QString(), "Server_Host"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's settings are overwritten and not put back here; SetUp writes them again
        // before the next test of the fixture.
        SetChapterDBServerHost(c.host);
        SetChapterDBServerPort(c.port);
        SetChapterDBServerUser(c.user);
        SetChapterDBServerPassword(c.password);
        // A new object per case, so no open connection or old error carries over.
        TChapterDataBase db;
        EXPECT_FALSE(db.ConnectDataBase(dbhBuiltInServer, QString()));
        EXPECT_EQ(db.ErrorKind, sqeNoConnect);
        EXPECT_TRUE(db.ErrorText.contains(QLatin1String(c.inText))) << db.ErrorText.toStdString();
        // The password is never part of an error text.
        EXPECT_FALSE(db.ErrorText.contains(m_db->password));
        // Without a connection a login fails with a text, unlike a wrong password on a working
        // connection, which leaves ErrorText empty.
        EXPECT_FALSE(db.LoginUser(QStringLiteral("alice"), QStringLiteral("alice-pw")));
        EXPECT_FALSE(db.ErrorText.isEmpty());
    }
    TChapterDataBase none;
    EXPECT_FALSE(none.ConnectDataBase(dbhNone, QString()));
}

// A connection that cannot be made says its real cause: refused at once, closed before a greeting,
// a greeting of another protocol, and only after the whole connect time that nothing answered.
TEST_F(ChapterDbTest, AFailedConnectSaysItsCause)
{
    // Taken from a listener that is destroyed when the block ends: nothing listens on that port
    // any more, so the system refuses the connect.
    int closedPort = 0;
    {
        FakeListener gone(FakeListener::CloseAtOnce);
        closedPort = gone.port();
    }
    FakeListener closing(FakeListener::CloseAtOnce);
    // A packet of five bytes whose protocol version is 5: no MariaDB or MySQL greeting.
    FakeListener other(FakeListener::Say, QByteArray::fromHex("05000000") + "\x05" "abcd");
    FakeListener silent(FakeListener::Silent);
    const struct
    {
        const char *what;
        int port;
        // The expected text without its closing bracket, whose detail is not compared: section
        // keeps what stands before the first " (". For the silent listener arg(2) fills in the
        // seconds, and "within 2 s (%2)" becomes "within 2 s".
        QString says;
    } cases[] = {
        {"refused", closedPort,
         OwnText("Server connect failed: the connection was refused: nothing takes connections at %1 port %2 (%3)")
             .arg("127.0.0.1")
             .arg(closedPort)
             .section(" (", 0, 0)},
        {"closed at once", closing.port(),
         OwnText("Server connect failed: the connection was closed before the server greeted: what listens at %1 port "
                 "%2 is no MariaDB or MySQL server, or it turned this client away (%3)")
             .arg("127.0.0.1")
             .arg(closing.port())
             .section(" (", 0, 0)},
        {"another protocol", other.port(),
         OwnText("Server connect failed: what listens at %1 port %2 is no MariaDB or MySQL server (%3)")
             .arg("127.0.0.1")
             .arg(other.port())
             .section(" (", 0, 0)},
        {"nothing answers", silent.port(),
         OwnText("Server connect failed: the server did not answer within %1 s (%2)").arg(2).section(" (", 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetChapterDBServerPort(c.port);
        TChapterDataBase db;
        // Keeps the silent case short, and is the number its expected text names.
        db.ConnectTimeoutS = 2;
        EXPECT_FALSE(db.ConnectDataBase(dbhBuiltInServer, QString()));
        EXPECT_EQ(db.ErrorKind, sqeNoConnect);
        // Adding " (" again checks that a bracketed detail really follows the sentence.
        EXPECT_TRUE(db.ErrorText.startsWith(c.says + " (")) << db.ErrorText.toStdString();
        EXPECT_TRUE(db.Loss.NotReached);
    }
}

TEST_F(ChapterDbTest, LoginNeedsExactlyOneMatchingRow)
{
    ASSERT_TRUE(cdb.ConnectDataBase(dbhBuiltInServer, QString()));
    // The capital A gives another digest, so no row matches. That is an ordinary no, not an error,
    // and the text stays empty.
    EXPECT_FALSE(cdb.LoginUser(QStringLiteral("alice"), QStringLiteral("Alice-pw")));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());
    EXPECT_FALSE(cdb.LoginUser(QStringLiteral("' OR '1'='1"), QStringLiteral("' OR '1'='1")));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());

    // A database made before user names were unique may hold a name twice.
    ASSERT_TRUE(admin(QStringLiteral("ALTER TABLE users DROP INDEX u_name, ADD INDEX u_name (u_name)")));
    admin(QStringLiteral("INSERT INTO users (u_name,u_pass,u_email) VALUES ('alice',?,'')"),
          {TChapterDataBase::PasswordDigest(QStringLiteral("alice-pw"))});
    // Name and digest now match two rows, and a login that cannot tell which user is meant is
    // refused.
    EXPECT_FALSE(cdb.LoginUser(QStringLiteral("alice"), QStringLiteral("alice-pw")));
    // The copy has to go before the unique index returns, or adding the index fails. The server is
    // shared by the tests of this program, so the index must not stay changed.
    admin(QStringLiteral("DELETE FROM users WHERE u_name='alice' AND u_id<>3"));
    ASSERT_TRUE(admin(QStringLiteral("ALTER TABLE users DROP INDEX u_name, ADD UNIQUE INDEX u_name (u_name)")));
}

// The keep-alive statement comes only after a pause and runs on the program's own session.
TEST_F(ChapterDbTest, KeepAliveRunsAfterAPause)
{
    EXPECT_FALSE(cdb.KeepAliveTimer().isActive());
    ASSERT_TRUE(login(SeedAlice));
    EXPECT_TRUE(cdb.KeepAliveTimer().isActive());
    EXPECT_EQ(cdb.KeepAliveTimer().interval(), 90000);
    EXPECT_GT(cdb.KeepAliveTimer().remainingTime(), 80000);

    // A user variable belongs to one server session and is NULL until set there. Reading it on the
    // program's connection before and after the pause shows whether the keep-alive statement ran
    // on that session: NULL first, then 0.
    cdb.SQLText = {{QStringLiteral("SELECT @v_dummy AS v"), {}}};
    ASSERT_TRUE(cdb.OpenQuery());
    EXPECT_TRUE(cdb.Query().value(0).isNull());

    cdb.KeepAliveTimer().setInterval(20);
    cdb.KeepAliveTimer().start();
    // A QTimer fires only while an event loop runs, so the test spins one for 300 ms, time for
    // several 20 ms ticks.
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    cdb.SQLText = {{QStringLiteral("SELECT @v_dummy AS v"), {}}};
    ASSERT_TRUE(cdb.OpenQuery());
    EXPECT_EQ(cdb.FieldAsString(QStringLiteral("v")), "0");
}

// A connection the server dropped is opened again once and the statement runs once: the
// transaction of the first try never reached the tables.
TEST_F(ChapterDbTest, KilledConnectionReconnectsOnceWithoutDuplicates)
{
    ASSERT_TRUE(login(SeedAlice));
    TMovieData m;
    m.m_title = QStringLiteral("Reconnected");
    m.m_chaps = QStringLiteral("<Chapters/>");

    // The id is asked through cdb, the KILL goes over the root connection, and cdb meets the loss
    // in the statement that follows.
    ASSERT_TRUE(admin(QStringLiteral("KILL ") + connectionId()));
    EXPECT_TRUE(cdb.UploadMovie(m)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(count(QStringLiteral("movies WHERE m_title='Reconnected'")), 1);
    EXPECT_EQ(count(QStringLiteral("logs WHERE l_action='up'")), 1);
    // One more than the seeded 5, so 6; an upload that was counted twice would give 7.
    EXPECT_EQ(value(QStringLiteral("SELECT u_uploads FROM users WHERE u_id=3")).toInt(), SeedAlice.uploads + 1);

    // A second loss on the same object: the one reconnect is granted per loss, not once for the
    // object's lifetime, and a read recovers like a write.
    ASSERT_TRUE(admin(QStringLiteral("KILL ") + connectionId()));
    cdb.SearchTitle = QStringLiteral("Reconnected");
    cdb.MoviesWithChapNames = false;
    EXPECT_TRUE(cdb.SearchMovies(false, false, oboDef)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(cdb.SearchResults.size(), 1);
}

// A server that is gone for good gives one failed reconnect and an error, not a hang or a loop.
TEST(ChapterDbServerGone, StatementFailsWithConnectError)
{
    // A server of its own, since stopping the shared one would fail the tests that follow.
    testsupport::ChapterDbServer own;
    ASSERT_TRUE(own.start()) << own.server.error().toStdString() << own.server.lastAdminError().toStdString();
    SetChapterDBServerHost(QStringLiteral("127.0.0.1"));
    SetChapterDBServerPort(own.server.port());
    SetChapterDBServerDatabase(own.database);
    SetChapterDBServerUser(own.user);
    SetChapterDBServerPassword(own.password);
    TChapterDataBase db;
    ASSERT_TRUE(db.ConnectDataBase(dbhBuiltInServer, QString())) << db.ErrorText.toStdString();
    // On a running server, false with no text means the name is free. After the stop the same
    // false comes with sqeNoConnect, so a caller must look at the error too.
    EXPECT_FALSE(db.UserNameExists(QStringLiteral("alice")));
    EXPECT_TRUE(db.ErrorText.isEmpty());

    own.server.stop();
    EXPECT_FALSE(db.UserNameExists(QStringLiteral("alice")));
    EXPECT_EQ(db.ErrorKind, sqeNoConnect) << db.ErrorText.toStdString();
    TMovieData m;
    m.m_title = QStringLiteral("t");
    m.m_chaps = QStringLiteral("c");
    EXPECT_FALSE(db.UploadMovie(m));
    EXPECT_EQ(db.ErrorKind, sqeNoConnect) << db.ErrorText.toStdString();
}
