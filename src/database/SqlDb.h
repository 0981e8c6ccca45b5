#pragma once
// The one MySQL connection of the chapter database, over Qt SQL's QMYSQL driver.
// Statements never carry values in their text: every value is bound. A script (the writing
// operations) runs its statements inside one transaction, so a retry after a dropped connection
// cannot apply anything twice. A statement that finds the connection dropped reconnects once and
// runs again; a connection lost while a commit was under way is reported and never retried,
// because the server may have applied it.
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <mutex>

enum TSQLErrorType { sqeNone, sqeGoneAway, sqeDuringQuery, sqeNoConnect, sqeUnknown };

// One statement with named placeholders (":p_user") and their values.
struct TSqlStatement
{
    QString Text;
    QVariantMap Params;
    // A change that must meet exactly this many rows (matched, changed or not), else the whole
    // script is rolled back (NoRowMatched); -1: any.
    int ExpectRows = -1;
};
using TSqlScript = QList<TSqlStatement>;

// What became of the connection in the last operation, beside the client's words in ErrorText
// (whose wording tells the error kinds apart): for a message that says what happened, and
// whether a write can have been stored.
struct TSqlConnectionLoss
{
    // The connection went away under a statement.
    bool Lost = false;
    // ... because the server did not answer within this many seconds (0: it was closed).
    int NoAnswerS = 0;
    // ... while the commit was under way: the server may have stored the write.
    bool DuringCommit = false;
    // No connection could be made: at first, or again after it went.
    bool NotReached = false;
};

// One run of statements as its owner sees it from another thread: cancelled, and whether its
// commit was sent. Each side sets its bit in one atomic step and reads the other's in the same
// step, so exactly one of "cancelled before the commit" (nothing is committed) and "cancelled
// after the commit was sent" (the server may have stored it) holds.
class TSqlRunGate
{
public:
    bool Cancelled() const { return (m_flags.load() & kCancelled) != 0; }
    // The worker, just before it commits: false when the run was cancelled first.
    bool BeginCommit() { return (m_flags.fetch_or(kCommitSent) & kCancelled) == 0; }
    // The owner: true when the commit had been sent already.
    bool Cancel() { return (m_flags.fetch_or(kCancelled) & kCommitSent) != 0; }

private:
    static constexpr int kCancelled = 1;
    static constexpr int kCommitSent = 2;
    std::atomic<int> m_flags{0};
};

// A NULL of the given type as a bound value (a null QByteArray is not NULL to the driver).
QVariant SqlNull(QMetaType::Type type = QMetaType::QString);

// The connection is used on the thread that made the object (the database thread of the page);
// only AbortRunningStatement may be called from another thread.
class TSQL_DB
{
public:
    static constexpr int KeepAliveIntervalMs = 90000;

    TSQL_DB();
    virtual ~TSQL_DB();
    TSQL_DB(const TSQL_DB &) = delete;
    TSQL_DB &operator=(const TSQL_DB &) = delete;

    bool ConnectDB();
    bool Reconnect();
    // Runs the first statement of SQLText; the rows stay for the field readers below.
    bool OpenQuery();
    // Runs every statement of SQLText in one transaction and commits.
    bool ExecScript();
    void SQLErrorKind(const QString &message, bool clear);
    // One of our own messages, in the user's language: its kind cannot be read from its words.
    void SQLErrorKind(TSQLErrorType kind, const QString &message);
    // Closes query and connection and stops the keep-alive timer; the next statement reconnects.
    void CloseConnection();

    // Doubles "\" first, then "'". Kept for texts shown as SQL; statements bind their values.
    static QString EscapeSQL(const QString &text);
    // "dd.mm.yyyy" <-> "yyyy-mm-dd"; other texts come back unchanged.
    static QString ConvertDate(const QString &text);

    // Result of the last OpenQuery.
    int RecordCount() const;
    bool Next();
    bool Eof() const;
    QString FieldAsString(const QString &column) const;
    qint64 FieldAsInteger(const QString &column) const;
    bool FieldAsBoolean(const QString &column) const;
    // Bytes of a BLOB column of the current row; null for NULL.
    QByteArray FieldAsBytes(const QString &column) const;
    // The same by column position, for reading many rows: the position once (-1: no such
    // column, whose values read as empty), then no name look-up per value.
    int FieldIndex(const QString &column) const;
    QString FieldAsString(int column) const;
    bool FieldAsBoolean(int column) const;
    QSqlQuery &Query() { return FQuery; }

    QTimer &KeepAliveTimer() { return FKeepAlive; }
    bool IsConnected() const;

    // From any thread: the statement under way fails at once and is not retried (the page's
    // Cancel). Without a MariaDB client library it ends at the latest after ReadTimeoutS.
    void AbortRunningStatement();
    // From any thread, when the owner goes: the statement under way (also the keep-alive's) is
    // aborted, and nothing is retried or started any more.
    void AbortForClose();
    // Set by the owner for one run: once cancelled, a failed statement is not retried and no
    // commit is sent.
    TSqlRunGate *RunGate = nullptr;

    // How long the connection waits for the server, in seconds; read at the next ConnectDB.
    // A statement that waited the whole read time is reported as unanswered, not retried.
    int ConnectTimeoutS = 10;
    int ReadTimeoutS = 30;
    int WriteTimeoutS = 30;

    // TLS: always asked for and used when the server offers it. With TlsRequired a connection
    // without it is refused; with TlsCA the server's certificate must be signed by that
    // authority. TlsCert and TlsKey are a client certificate for servers that ask for one.
    bool TlsRequired = false;
    QString TlsCA;
    QString TlsCert;
    QString TlsKey;
    // Whether the open connection is encrypted (asks the server).
    bool ConnectionEncrypted();

    TSQLErrorType ErrorKind = sqeNone;
    // Of the last ConnectDB, OpenQuery or ExecScript, over its retry.
    TSqlConnectionLoss Loss;
    // The last ExecScript was rolled back because a change met other than its ExpectRows rows.
    bool NoRowMatched = false;
    QString ConnectorType;
    // Kept for the connection's description; Qt's driver brings its own client library.
    QString LibraryFile;
    QString Host;
    int Port = 3306;
    QString DataBase;
    QString Password;
    QString User;
    QString WantedConnectorType;
    QString ErrorText;
    TSqlScript SQLText;

private:
    bool OpenConnection();
    bool RunQuery();
    bool RunScript();
    // effectPossible: the statement may have been applied when the connection was lost.
    void RecordError(const QSqlError &error, bool effectPossible);
    void KeepAliveTick();
    bool Cancelled() const { return (RunGate && RunGate->Cancelled()) || FClosing.load(); }
    // The client handle of the open connection, for AbortRunningStatement.
    void PublishHandle();
    void CloseConnectionHandle();
    // Turns a lost connection after the whole read time into the server not answering.
    void RecordStatementError(const QSqlError &error, bool effectPossible, qint64 elapsedMs);

    QString FConnectionName;
    QSqlDatabase FConnection;
    QSqlQuery FQuery;
    QTimer FKeepAlive;
    bool FAtEnd = true;
    // Column positions of the open result: looking a name up through the query's record costs
    // a record per value.
    QHash<QString, int> FColumns;
    std::mutex FHandleMutex;
    void *FHandle = nullptr;
    bool FAborted = false;
    std::atomic<bool> FClosing{false};
    QVariant FieldValue(const QString &column) const;
    QVariant FieldValue(int column) const;
};
