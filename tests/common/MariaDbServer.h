#pragma once
// A private MariaDB server for tests and benchmarks: its own data folder in a temporary folder,
// its own socket, a free loopback port, started and stopped by the test program itself. A
// server that does not come up gives a clear error instead of a hang.
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

namespace testsupport {

class MariaDbServer
{
public:
    MariaDbServer();
    ~MariaDbServer();
    MariaDbServer(const MariaDbServer &) = delete;
    MariaDbServer &operator=(const MariaDbServer &) = delete;

    // Arguments for mariadbd beyond the usual ones (TLS files); before start().
    void setExtraArgs(const QStringList &args) { m_extraArgs = args; }
    bool start();
    void stop();
    bool running() const;
    // The server's process id (for a test that stops it), 0 when none runs.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }

    // Statements as root through the private socket; values bind to "?" in order.
    bool adminExec(const QString &sql, const QVariantList &values = {});
    QVariant adminValue(const QString &sql, const QVariantList &values = {});
    QSqlDatabase admin() const;
    QString lastAdminError() const { return m_adminError; }

private:
    bool prepareTemplate(QString *templateDir);
    bool startOnce();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    QString m_adminName;
    QString m_error;
    QString m_adminError;
    QStringList m_extraArgs;
    int m_port = 0;
};

// The chapter database on such a server: schema of tools/chapterdb-schema.sql in database
// "chapterdb" and an account made for this run that may only SELECT, INSERT and UPDATE.
struct ChapterDbServer
{
    MariaDbServer server;
    QString database = QStringLiteral("chapterdb");
    QString user;
    QString password;

    bool start();
    // Empties the three tables (ids start at 1 again).
    bool clearTables();
};

// After SIGSTOP: waits until the process has really stopped (the signal only asks for it).
bool waitUntilStopped(qint64 pid, int boundMs = 10000);

// One server per process, started on first use; stopShared() ends it (a test environment
// calls it at the end of the run).
ChapterDbServer *sharedChapterDb();
void stopSharedChapterDb();

} // namespace testsupport
