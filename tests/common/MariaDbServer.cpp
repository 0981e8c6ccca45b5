/*
 * Runs a private MariaDB server for tests from a temporary folder. prepareTemplate() builds one
 * data folder with mariadb-install-db and keeps it; startOnce() copies it, launches mariadbd and
 * polls until the admin connection opens, and start() repeats that when the port was taken.
 * ChapterDbServer puts a database and a limited account on top. sharedChapterDb() hands out one
 * instance for the whole test program, which a gtest environment stops at the end. The admin
 * methods use the connection opened in startOnce(), so they belong on the thread that started the
 * server.
 */
#include "common/MariaDbServer.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <cstdio>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "common/TestSupport.h"

namespace testsupport {

namespace {

// Gives each instance its own connection name: Qt keeps connections in one list for the program,
// and adding a name twice replaces the first.
QAtomicInt adminCounter;

QString findServerTool(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin"),
                                                      QStringLiteral("/usr/bin")});
    return path;
}

// Settings shared by the template and every started server.
QStringList commonArgs()
{
    // MariaDB programs accept --no-defaults only as the first argument; it keeps the settings of
    // the machine out of the tests. As root, mariadbd refuses to start without an explicit --user.
    QStringList args{QStringLiteral("--no-defaults")};
    if (::geteuid() == 0)
        args << QStringLiteral("--user=root");
    args << QStringLiteral("--innodb-log-file-size=4M");
    return args;
}

// from must have no trailing slash: for /t/data the file /t/data/mysql/x leaves /mysql/x to
// append. QFile::copy does not overwrite, so the target has to be new.
bool copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else if (!QFile::copy(src, dst)) {
            return false;
        }
    }
    return true;
}

// The probe gives the port up on return, so another program can take it before mariadbd binds it;
// start() tries again for that case.
int freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString tail(const QString &path)
{
    QByteArray log = readFile(path);
    if (log.size() > 3000)
        log = log.right(3000);
    return QString::fromLocal8Bit(log);
}

} // namespace

MariaDbServer::MariaDbServer()
    : m_adminName(QStringLiteral("test-mariadb-admin-%1").arg(adminCounter.fetchAndAddRelaxed(1)))
{
}

MariaDbServer::~MariaDbServer() { stop(); }

// install-db takes seconds; a finished data folder is kept in the build tree and copied.
bool MariaDbServer::prepareTemplate(QString *templateDir)
{
    const QString base = QStringLiteral(MORVANE_TEST_WORK_DIR);
    const QString target = base + QStringLiteral("/mariadb-template-1");
    *templateDir = target;
    // The data folder gets this name only by the rename below, when it is complete, so its
    // presence is enough. The check is repeated after waiting for the lock.
    if (QFile::exists(target + QStringLiteral("/data/mysql")))
        return true;
    const QString installDb = findServerTool(QStringLiteral("mariadb-install-db"));
    if (installDb.isEmpty()) {
        m_error = QStringLiteral("mariadb-install-db not found (Debian package mariadb-server)");
        return false;
    }
    QDir().mkpath(base);
    // Test programs started together wait for the first one's template instead of each running
    // install-db; a lock left by a dead program is taken over. Without the lock a parallel
    // template is built and thrown away below.
    QLockFile lock(base + QStringLiteral("/mariadb-template.lock"));
    lock.setStaleLockTime(0);
    lock.tryLock(300000);
    if (QFile::exists(target + QStringLiteral("/data/mysql")))
        return true;
    const QString tmp = base + QStringLiteral("/mariadb-template-tmp-") + QUuid::createUuid().toString(QUuid::Id128);
    // Every starting server deletes the "#sql" files in its tmpdir: a shared /tmp lets one
    // install-db wipe the temporary tables of another one running at the same time.
    const QString tmpDir = tmp + QStringLiteral("/tmp");
    QDir().mkpath(tmpDir);
    QByteArray out;
    QStringList args = commonArgs();
    // The normal method gives root an empty password in place of a check of the system account,
    // which lets startOnce() log in as root under any user.
    args << QStringLiteral("--datadir=") + tmp + QStringLiteral("/data") << QStringLiteral("--tmpdir=") + tmpDir
         << QStringLiteral("--auth-root-authentication-method=normal") << QStringLiteral("--skip-test-db");
    const int rc = runTool(installDb, args, &out, QString(), 180000);
    if (rc != 0) {
        QDir(tmp).removeRecursively();
        m_error = QStringLiteral("mariadb-install-db failed (%1): %2").arg(rc).arg(QString::fromLocal8Bit(out.right(3000)));
        return false;
    }
    // The first finished template wins; a parallel one is thrown away.
    if (::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        QDir(tmp).removeRecursively();
    // Asks for the target, not for the result of the rename: renaming onto a folder with content
    // fails, but then the other process's template serves as well.
    return QFile::exists(target + QStringLiteral("/data/mysql"));
}

bool MariaDbServer::start()
{
    if (running())
        return true;
    m_error.clear();
    // Only a port taken between probing and binding is worth another try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce())
            return true;
        // Clears the process, folder and connection of this attempt but leaves m_error, which is
        // read next. The address text gets there through the tail of the server's log.
        stop();
        if (!m_error.contains(QLatin1String("Address already in use")))
            break;
    }
    return false;
}

bool MariaDbServer::startOnce()
{
    const QString mariadbd = findServerTool(QStringLiteral("mariadbd"));
    if (mariadbd.isEmpty()) {
        m_error = QStringLiteral("mariadbd not found (Debian package mariadb-server)");
        return false;
    }
    QString templateDir;
    if (!prepareTemplate(&templateDir))
        return false;

    // Under /tmp: a socket path must stay short.
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/morvane-mariadb-XXXXXX"));
    if (!m_dir->isValid() || !copyTree(templateDir + QStringLiteral("/data"), m_dir->filePath(QStringLiteral("data")))) {
        m_error = QStringLiteral("cannot make a data folder for the test server");
        return false;
    }
    m_port = freeLoopbackPort();
    const QString socket = m_dir->filePath(QStringLiteral("s.sock"));
    const QString errorLog = m_dir->filePath(QStringLiteral("error.log"));
    QStringList args = commonArgs();
    args << QStringLiteral("--datadir=") + m_dir->filePath(QStringLiteral("data"))
         << QStringLiteral("--socket=") + socket << QStringLiteral("--port=%1").arg(m_port)
         << QStringLiteral("--bind-address=127.0.0.1") << QStringLiteral("--skip-name-resolve")
         << QStringLiteral("--skip-log-bin") << QStringLiteral("--innodb-buffer-pool-size=16M")
         << QStringLiteral("--tmpdir=") + m_dir->path() << QStringLiteral("--log-error=") + errorLog
         << QStringLiteral("--pid-file=") + m_dir->filePath(QStringLiteral("mariadbd.pid")) << m_extraArgs;

    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // The server dies with the test program, also when that one crashes.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The death signal set above is tied to the thread that calls start() here, so that thread has
    // to live as long as the server is needed.
    m_process->start(mariadbd, args);
    if (!m_process->waitForStarted(10000)) {
        m_error = QStringLiteral("mariadbd did not start: %1").arg(m_process->errorString());
        return false;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_adminName);
    db.setUserName(QStringLiteral("root"));
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=%1;MYSQL_OPT_CONNECT_TIMEOUT=2").arg(socket));
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (m_process->state() == QProcess::NotRunning) {
            m_error = QStringLiteral("mariadbd ended at start: %1").arg(tail(errorLog));
            return false;
        }
        if (QFile::exists(socket) && db.open())
            return true;
        // Serves as the pause between tries and returns early when the server dies; it also keeps
        // state() current without an event loop.
        m_process->waitForFinished(100);
    }
    m_error = QStringLiteral("mariadbd did not accept connections within 60 s: %1").arg(tail(errorLog));
    return false;
}

bool MariaDbServer::running() const
{
    return m_process && m_process->state() == QProcess::Running && admin().isOpen();
}

QSqlDatabase MariaDbServer::admin() const
{
    // The false keeps Qt from opening a closed connection by itself. Without a connection of this
    // name the result is an invalid database whose isOpen() is false.
    return QSqlDatabase::contains(m_adminName) ? QSqlDatabase::database(m_adminName, false) : QSqlDatabase();
}

void MariaDbServer::stop()
{
    // The inner block ends the handle's life before removeDatabase(), which otherwise warns about
    // a connection still in use. The folder goes last, after the process that writes to it. A
    // second call finds nothing to do.
    if (QSqlDatabase::contains(m_adminName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_adminName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_adminName);
    }
    if (m_process) {
        // The data is thrown away, so there is no need to wait for a clean shutdown.
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(10000);
        }
        m_process.reset();
    }
    m_dir.reset();
}

bool MariaDbServer::adminExec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(admin());
    bool ok = values.isEmpty() ? q.exec(sql) : q.prepare(sql);
    if (ok && !values.isEmpty()) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    m_adminError = ok ? QString() : q.lastError().text();
    return ok;
}

QVariant MariaDbServer::adminValue(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(admin());
    bool ok = q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A query without rows counts as a failure too and gives an invalid QVariant.
    ok = ok && q.exec() && q.next();
    m_adminError = ok ? QString() : q.lastError().text();
    return ok ? q.value(0) : QVariant();
}

// ---------------------------------------------------------------------------------------------

bool ChapterDbServer::start()
{
    if (!server.start())
        return false;
    auto *rng = QRandomGenerator::system();
    // Eight hex digits, padded with zeros. The password has only digits and lower-case letters, so
    // both fit between quotes in the SQL below without escaping.
    user = QStringLiteral("morvane_%1").arg(rng->generate(), 8, 16, QLatin1Char('0'));
    password = QString::number(rng->generate64(), 36) + QString::number(rng->generate64(), 36);

    QString schema = QString::fromUtf8(readFile(sourceDir() + QStringLiteral("/tools/chapterdb-schema.sql")));
    QStringList statements{
        QStringLiteral("CREATE DATABASE %1 CHARACTER SET utf8mb4").arg(database),
        QStringLiteral("USE %1").arg(database),
    };
    // Each piece between semicolons is one statement, so the schema file must not have a semicolon
    // inside a comment or a string. Comment lines are removed after the split, and a piece with
    // nothing else in it is dropped.
    for (QString st : schema.split(QLatin1Char(';'))) {
        QStringList lines = st.split(QLatin1Char('\n'));
        lines.removeIf([](const QString &l) { return l.trimmed().startsWith(QLatin1String("--")); });
        st = lines.join(QLatin1Char('\n')).trimmed();
        if (!st.isEmpty())
            statements << st;
    }
    // Generated per run; the account may read, add and change rows, nothing else.
    statements << QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password)
               << QStringLiteral("GRANT SELECT, INSERT, UPDATE ON %1.* TO '%2'@'127.0.0.1'").arg(database, user);
    // One connection runs them in order: USE makes plain table names in the schema land in the new
    // database. CREATE DATABASE fails if it exists, so a second start() on a running server ends
    // with that server stopped.
    for (const QString &st : statements)
        if (!server.adminExec(st)) {
            server.stop();
            return false;
        }
    return true;
}

bool ChapterDbServer::clearTables()
{
    // Goes through the admin connection because TRUNCATE needs the DROP right, which the account
    // lacks.
    for (const char *table : {"logs", "movies", "users"})
        if (!server.adminExec(QStringLiteral("TRUNCATE TABLE %1.%2").arg(database, QLatin1String(table))))
            return false;
    return true;
}

namespace {
ChapterDbServer *&sharedSlot()
{
    static ChapterDbServer *s = nullptr;
    return s;
}

// Every program that uses the shared server stops it and removes its data folder at the end.
struct StopServer : ::testing::Environment
{
    void TearDown() override { stopSharedChapterDb(); }
};
// Registered while static objects are set up, thus before RUN_ALL_TESTS; gtest owns and deletes
// the environment.
[[maybe_unused]] ::testing::Environment *const stopServer = ::testing::AddGlobalTestEnvironment(new StopServer);
} // namespace

ChapterDbServer *sharedChapterDb()
{
    ChapterDbServer *&s = sharedSlot();
    if (!s) {
        s = new ChapterDbServer;
        // The result is not passed on, and later calls do not repeat a failed start; callers must
        // look at the server before using it.
        s->start();
    }
    return s;
}

void stopSharedChapterDb()
{
    ChapterDbServer *&s = sharedSlot();
    delete s;
    s = nullptr;
}

bool waitUntilStopped(qint64 pid, int boundMs)
{
    QDeadlineTimer deadline(boundMs);
    do {
        // The state follows the name in parentheses: "T" once stopped.
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // Searched from the end because the name may contain parentheses itself: in "42 (a) b) T
        // 1" the state is two places behind the last one.
        const qsizetype close = stat.lastIndexOf(')');
        if (close > 0 && stat.size() > close + 2 && stat.at(close + 2) == 'T')
            return true;
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return false;
}

} // namespace testsupport
