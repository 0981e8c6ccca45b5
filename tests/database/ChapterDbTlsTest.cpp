// TLS to the chapter database server: a private MariaDB server with a certificate of a test
// authority made here with openssl, and the shared server without TLS.
#include "ChapterDbFixture.h"

#include <QFile>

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
TTlsResult connectWith(int port, const QString &user, const QString &password, bool required, const QString &ca)
{
    TChapterDBServer s;
    s.Host = QStringLiteral("127.0.0.1");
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
    tls.setExtraArgs({"--ssl-ca=" + files.CA, "--ssl-cert=" + files.Cert, "--ssl-key=" + files.Key});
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
        bool connected;
        bool encrypted;
        const char *inError;
    } cases[] = {
        {"offered, nothing set: used", true, false, QString(), true, true, ""},
        {"offered, required with its authority", true, true, files.CA, true, true, ""},
        {"offered, certificate of another authority", true, true, files.OtherCA, false, false, "Server connect failed"},
        {"not offered, nothing set: plain", false, false, QString(), true, false, ""},
        {"not offered, required", false, true, QString(), false, false, "offers no TLS"},
        {"a path the driver would split", true, false, files.Dir + "/a;SSL_CA=b.pem", false, false, "holds"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TTlsResult r = c.tlsServer ? connectWith(tls.port(), "tlsuser", "tls-pw", c.required, c.ca)
                                         : connectWith(plain->server.port(), plain->user, plain->password, c.required, c.ca);
        EXPECT_EQ(r.Connected, c.connected) << r.Error.toStdString();
        EXPECT_EQ(r.Encrypted, c.encrypted);
        EXPECT_TRUE(r.Error.contains(QLatin1String(c.inError))) << r.Error.toStdString();
    }
}

} // namespace
