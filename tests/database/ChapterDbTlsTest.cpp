// TLS to the chapter database server: a private MariaDB server with a certificate of a test
// authority made here with openssl, and the shared server without TLS.
#include "ChapterDbFixture.h"
#include "database/MariaDbClientTls.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QThread>

#include <cstring>

#include <dlfcn.h>

namespace {

struct TTlsFiles
{
    QString Dir, CA, Cert, Key, OtherCA;
};

// A test authority, a server certificate signed by it, and an unrelated second authority.
bool makeTlsFiles(TTlsFiles &f)
{
    f.Dir = testsupport::makeTempDir(QStringLiteral("tls"));
    f.CA = f.Dir + QStringLiteral("/ca.pem");
    f.Cert = f.Dir + QStringLiteral("/server.pem");
    f.Key = f.Dir + QStringLiteral("/server.key");
    f.OtherCA = f.Dir + QStringLiteral("/other-ca.pem");
    const QString openssl = testsupport::findTool(QStringLiteral("openssl"));
    auto run = [&](const QStringList &args) { return testsupport::runTool(openssl, args) == 0; };
    return run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f.Dir + "/ca.key", "-out", f.CA, "-days",
                "2", "-subj", "/CN=Morvane test authority"})
           && run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f.Dir + "/other.key", "-out",
                   f.OtherCA, "-days", "2", "-subj", "/CN=Someone else"})
           && run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", f.Key, "-out", f.Dir + "/server.csr", "-subj",
                   "/CN=127.0.0.1"})
           && run({"x509", "-req", "-in", f.Dir + "/server.csr", "-CA", f.CA, "-CAkey", f.Dir + "/ca.key",
                   "-CAcreateserial", "-out", f.Cert, "-days", "2"});
}

// Connects with the given TLS settings; whether it connected and whether the connection is
// encrypted, with the error text.
struct TTlsResult
{
    bool Connected = false;
    bool Encrypted = false;
    QString Error;
};
TTlsResult connectWith(int port, const QString &user, const QString &password, bool required, const QString &ca,
                       const QString &host = QStringLiteral("127.0.0.1"))
{
    TChapterDBServer s;
    s.Host = host;
    s.Port = port;
    s.DataBase = QString();
    s.User = user;
    s.Password = password;
    s.TlsRequired = required;
    s.TlsCA = ca;
    TChapterDataBase db;
    TTlsResult r;
    r.Connected = db.ConnectDataBase(dbhBuiltInServer, QString(), s);
    r.Encrypted = r.Connected && db.ConnectionEncrypted();
    r.Error = db.ErrorText;
    return r;
}

TEST(ChapterDbTls, UsedWhenOfferedRequiredWhenSet)
{
    REQUIRE_TOOL("openssl");
    TTlsFiles files;
    ASSERT_TRUE(makeTlsFiles(files));
    testsupport::MariaDbServer tls;
    // Also on a second loopback address, which the certificate does not name.
    tls.setExtraArgs({"--ssl-ca=" + files.CA, "--ssl-cert=" + files.Cert, "--ssl-key=" + files.Key,
                      "--bind-address=127.0.0.1,127.0.0.2"});
    ASSERT_TRUE(tls.start()) << tls.error().toStdString();
    ASSERT_TRUE(tls.adminExec("CREATE USER 'tlsuser'@'127.0.0.1' IDENTIFIED BY 'tls-pw'"))
        << tls.lastAdminError().toStdString();

    testsupport::ChapterDbServer *plain = testsupport::sharedChapterDb();
    ASSERT_TRUE(plain->server.running());

    const struct
    {
        const char *what;
        bool tlsServer;
        bool required;
        QString ca;
        QString host;
        bool connected;
        bool encrypted;
        const char *inError;
    } cases[] = {
        {"offered, nothing set: used", true, false, QString(), "127.0.0.1", true, true, ""},
        {"offered, required with its authority", true, true, files.CA, "127.0.0.1", true, true, ""},
        {"offered, certificate of another authority", true, true, files.OtherCA, "127.0.0.1", false, false,
         "Server connect failed"},
        {"offered, required without an authority: a certificate no system authority signed", true, true, QString(),
         "127.0.0.1", false, false, "Server connect failed"},
        {"offered, required, the certificate names another host", true, true, files.CA, "127.0.0.2", false, false,
         "Server connect failed"},
        {"offered, not required: another host is not checked", true, false, files.CA, "127.0.0.2", true, true, ""},
        {"not offered, nothing set: plain", false, false, QString(), "127.0.0.1", true, false, ""},
        {"not offered, required", false, true, QString(), "127.0.0.1", false, false, "offers no TLS"},
        {"a path the driver would split", true, false, files.Dir + "/a;SSL_CA=b.pem", "127.0.0.1", false, false,
         "holds"},
    };
    ASSERT_TRUE(tls.adminExec("CREATE USER 'tlsuser'@'127.0.0.2' IDENTIFIED BY 'tls-pw'"))
        << tls.lastAdminError().toStdString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TTlsResult r = c.tlsServer
                                 ? connectWith(tls.port(), "tlsuser", "tls-pw", c.required, c.ca, c.host)
                                 : connectWith(plain->server.port(), plain->user, plain->password, c.required, c.ca);
        EXPECT_EQ(r.Connected, c.connected) << r.Error.toStdString();
        EXPECT_EQ(r.Encrypted, c.encrypted);
        EXPECT_TRUE(r.Error.contains(QLatin1String(c.inError))) << r.Error.toStdString();
    }
}

// With TLS required the client refuses a server without TLS before it logs in: the server's
// general log, which lists every log-in, shows none for the refused connection.
TEST(ChapterDbTls, RequiredTlsRefusesBeforeTheLogIn)
{
    const QString log = testsupport::makeTempDir(QStringLiteral("tlslog")) + QStringLiteral("/general.log");
    testsupport::MariaDbServer plain;
    plain.setExtraArgs({"--general-log=1", "--general-log-file=" + log});
    ASSERT_TRUE(plain.start()) << plain.error().toStdString();
    ASSERT_TRUE(plain.adminExec("CREATE USER 'refused'@'127.0.0.1' IDENTIFIED BY 'pw-1'"))
        << plain.lastAdminError().toStdString();
    ASSERT_TRUE(plain.adminExec("CREATE USER 'welcome'@'127.0.0.1' IDENTIFIED BY 'pw-2'"))
        << plain.lastAdminError().toStdString();

    const TTlsResult refused = connectWith(plain.port(), "refused", "pw-1", true, QString());
    EXPECT_FALSE(refused.Connected);
    EXPECT_TRUE(refused.Error.contains(QLatin1String("offers no TLS"))) << refused.Error.toStdString();

    // A log-in after it shows that the log is written, and that it came after the refusal.
    const TTlsResult welcome = connectWith(plain.port(), "welcome", "pw-2", false, QString());
    EXPECT_TRUE(welcome.Connected) << welcome.Error.toStdString();
    QDeadlineTimer deadline(30000);
    while (!testsupport::readFile(log).contains("welcome@127.0.0.1") && !deadline.hasExpired())
        QThread::msleep(20);
    const QByteArray lines = testsupport::readFile(log);
    ASSERT_TRUE(lines.contains("welcome@127.0.0.1")) << lines.toStdString();
    EXPECT_FALSE(lines.contains("refused@")) << lines.toStdString();
}

// A connection the driver opens on this thread without asking anything of TLS itself (TLS
// asked for, not required, as the chapter database asks for it): whether it connected.
bool openDirect(const testsupport::ChapterDbServer &db, const QString &name)
{
    bool opened = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        c.setHostName(QStringLiteral("127.0.0.1"));
        c.setPort(db.server.port());
        c.setUserName(db.user);
        c.setPassword(db.password);
        c.setConnectOptions(QStringLiteral("SSL_CIPHER=ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM"));
        opened = c.open();
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

// The requirement holds for the connections of its own scope: a second connection on the same
// thread after a required one connects in plain text to a server without TLS, and when an inner
// scope ends the outer one's requirement is in force again.
TEST(ChapterDbTls, RequirementIsGivenBackAfterEachConnection)
{
    testsupport::ChapterDbServer *plain = testsupport::sharedChapterDb();
    ASSERT_TRUE(plain->server.running());

    const TTlsResult refused = connectWith(plain->server.port(), plain->user, plain->password, true, QString());
    EXPECT_FALSE(refused.Connected);
    EXPECT_TRUE(refused.Error.contains(QLatin1String("offers no TLS"))) << refused.Error.toStdString();
    EXPECT_TRUE(openDirect(*plain, QStringLiteral("after-required")));
    const TTlsResult again = connectWith(plain->server.port(), plain->user, plain->password, false, QString());
    EXPECT_TRUE(again.Connected) << again.Error.toStdString();

    TRequireClientTls outer(true);
    {
        TRequireClientTls inner(false);
        EXPECT_TRUE(openDirect(*plain, QStringLiteral("inner")));
    }
    EXPECT_FALSE(openDirect(*plain, QStringLiteral("outer again")));
}

// Option numbers are MariaDB Connector/C's own: another client library (a stand-in that counts
// its calls) is never given one. Without TLS required it is passed through unchanged; with TLS
// required the connection is refused, naming the library, and the library is not called. The
// same holds for a stand-in that loads Connector/C beside it: Connector/C's marker is found
// through its handle, but it comes from another file than the function that connects.
TEST(ChapterDbTls, OnlyMariaDbConnectorCIsToldToRequireTls)
{
    void *connectorC = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(connectorC, nullptr) << ::dlerror();
    EXPECT_TRUE(MySqlClientLibraryIn(connectorC).ConnectorC);

    for (const char *stand : {"libfakemysqlclient.so", "libfakemysqlclientonmariadb.so"}) {
        SCOPED_TRACE(stand);
        const QByteArray fakeFile = (QCoreApplication::applicationDirPath() + QStringLiteral("/programs/fakeclient/")
                                     + QLatin1String(stand))
                                        .toLocal8Bit();
        void *fake = ::dlopen(fakeFile.constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fake, nullptr) << ::dlerror();
        if (std::strcmp(stand, "libfakemysqlclientonmariadb.so") == 0)
            ASSERT_NE(::dlvsym(fake, "mariadb_get_infov", "libmariadb_3"), nullptr) << "Connector/C beside it";

        const TMySqlClientLibrary other = MySqlClientLibraryIn(fake);
        ASSERT_NE(other.Connect, nullptr);
        EXPECT_FALSE(other.ConnectorC);
        EXPECT_EQ(other.File, QString::fromLocal8Bit(fakeFile));
        const auto connects = reinterpret_cast<int (*)()>(::dlsym(fake, "fake_client_connects"));
        const auto options = reinterpret_cast<int (*)()>(::dlsym(fake, "fake_client_options"));
        ASSERT_TRUE(connects && options);

        int handle = 0;
        const auto connect = [&] {
            return ConnectThroughClient(other, &handle, "127.0.0.1", "user", "pw", nullptr, 3306, nullptr, 0);
        };
        {
            TRequireClientTls tls(false);
            EXPECT_EQ(connect(), &handle);
            EXPECT_FALSE(tls.Failed());
        }
        EXPECT_EQ(connects(), 1);
        {
            TRequireClientTls tls(true);
            EXPECT_EQ(connect(), nullptr);
            EXPECT_TRUE(tls.Failed());
            EXPECT_TRUE(tls.FailureText().contains(QLatin1String("is not MariaDB Connector/C")))
                << tls.FailureText().toStdString();
            EXPECT_TRUE(tls.FailureText().contains(QString::fromLocal8Bit(fakeFile))) << tls.FailureText().toStdString();
        }
        EXPECT_EQ(connects(), 1);
        EXPECT_EQ(options(), 0);
        ::dlclose(fake);
    }
    ::dlclose(connectorC);
}

} // namespace
