#include "database/SqlDb.h"

#include "base/Texts.h"
#include "database/MariaDbClientTls.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <dlfcn.h>

namespace {

QAtomicInt connectionCounter;

const QString MySqlDriver = QStringLiteral("QMYSQL");

// Client error numbers that mean the connection is no longer there.
bool IsConnectionLost(const QString &nativeCode)
{
    static const QStringList lost{QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                  QStringLiteral("1927"), QStringLiteral("4031")};
    return lost.contains(nativeCode);
}

// The driver sends a null QString as NULL; only SqlNull() is meant as one.
QVariant Bindable(const QVariant &value)
{
    if (!value.isNull() && value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    if (!value.isNull() && value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull())
        return QVariant(QByteArray(""));
    return value;
}

// mariadb_cancel of the MariaDB client the driver loaded: shuts the connection's socket, so a
// read that waits for a hung server returns at once. Looked up until the driver has loaded it.
using TCancelFunction = int (*)(void *);
TCancelFunction MariaDbCancel()
{
    static std::atomic<TCancelFunction> found{nullptr};
    if (TCancelFunction f = found.load())
        return f;
    void *library = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    auto f = reinterpret_cast<TCancelFunction>(::dlsym(library, "mariadb_cancel"));
    found = f;
    return f;
}

// Modern ciphers only; TLS 1.3 takes its own suites.
const QString TlsCipherList = QStringLiteral("ECDHE+AESGCM:ECDHE+CHACHA20:DHE+AESGCM");

QString ClientText(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.driverText().trimmed() : db;
}

} // namespace

QVariant SqlNull(QMetaType::Type type) { return QVariant(QMetaType(type)); }

TSQL_DB::TSQL_DB()
    : FConnectionName(QStringLiteral("morvane-chapterdb-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    FKeepAlive.setInterval(KeepAliveIntervalMs);
    QObject::connect(&FKeepAlive, &QTimer::timeout, [this] { KeepAliveTick(); });
}

TSQL_DB::~TSQL_DB()
{
    FKeepAlive.stop();
    FQuery = QSqlQuery();
    const bool added = FConnection.isValid();
    CloseConnectionHandle();
    FConnection = QSqlDatabase();
    if (added)
        QSqlDatabase::removeDatabase(FConnectionName);
}

void TSQL_DB::SQLErrorKind(const QString &message, bool clear)
{
    if (clear) {
        ErrorText.clear();
        ErrorKind = sqeNone;
        return;
    }
    // The client's own messages are told apart by their wording; ours give their kind.
    ErrorText = message;
    if (message.contains(QLatin1String("server has gone away")))
        ErrorKind = sqeGoneAway;
    else if (message.contains(QLatin1String("during query")))
        ErrorKind = sqeDuringQuery;
    else if (message.contains(QLatin1String("Server connect failed")))
        ErrorKind = sqeNoConnect;
    else
        ErrorKind = sqeUnknown;
}

void TSQL_DB::SQLErrorKind(TSQLErrorType kind, const QString &message)
{
    ErrorText = message;
    ErrorKind = kind;
}

// The messages keep the wording of the MySQL client that the kinds are told apart by; the
// MariaDB client words them differently, and only the connection layer knows whether a lost
// connection could have applied the statement.
void TSQL_DB::RecordError(const QSqlError &error, bool effectPossible)
{
    if (IsConnectionLost(error.nativeErrorCode()))
        SQLErrorKind(effectPossible ? sqeDuringQuery : sqeGoneAway,
                     effectPossible ? OwnText(QStringLiteral("Lost connection to MySQL server during query"))
                                    : OwnText(QStringLiteral("MySQL server has gone away")));
    else
        SQLErrorKind(ClientText(error), false);
}

void TSQL_DB::RecordStatementError(const QSqlError &error, bool effectPossible, qint64 elapsedMs)
{
    Loss = TSqlConnectionLoss();
    if (IsConnectionLost(error.nativeErrorCode())) {
        Loss.Lost = true;
        Loss.DuringCommit = effectPossible;
    }
    // A hung server keeps the connection until the read time is over; asking it again would
    // only wait as long once more.
    if (IsConnectionLost(error.nativeErrorCode()) && elapsedMs >= qint64(ReadTimeoutS) * 1000 - 1000) {
        Loss.NoAnswerS = ReadTimeoutS;
        SQLErrorKind(sqeDuringQuery,
                     OwnText(QStringLiteral("Lost connection to MySQL server during query: the server did not answer "
                                            "within %1 s"))
                         .arg(ReadTimeoutS));
        return;
    }
    RecordError(error, effectPossible);
}

void TSQL_DB::PublishHandle()
{
    void *handle = nullptr;
    if (QSqlDriver *driver = FConnection.driver()) {
        const QVariant v = driver->handle();
        // The driver names the type by its struct.
        if (v.isValid() && (qstrcmp(v.typeName(), "MYSQL*") == 0 || qstrcmp(v.typeName(), "st_mysql*") == 0))
            handle = *static_cast<void *const *>(v.constData());
    }
    std::lock_guard<std::mutex> lock(FHandleMutex);
    FHandle = handle;
}

void TSQL_DB::CloseConnectionHandle()
{
    {
        // Not while AbortRunningStatement uses it.
        std::lock_guard<std::mutex> lock(FHandleMutex);
        FHandle = nullptr;
    }
    if (FConnection.isValid())
        FConnection.close();
}

void TSQL_DB::AbortRunningStatement()
{
    std::lock_guard<std::mutex> lock(FHandleMutex);
    if (FHandle)
        if (TCancelFunction cancel = MariaDbCancel())
            cancel(FHandle);
}

void TSQL_DB::AbortForClose()
{
    FClosing = true;
    AbortRunningStatement();
}

bool TSQL_DB::ConnectionEncrypted()
{
    QSqlQuery q(FConnection);
    return q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) && q.next() && !q.value(1).toString().isEmpty();
}

bool TSQL_DB::OpenConnection()
{
    TRequireClientTls tls(TlsRequired);
    QElapsedTimer waited;
    waited.start();
    const bool opened = FConnection.open();
    if (tls.Failed()) {
        CloseConnectionHandle();
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: %1")).arg(tls.FailureText()));
        return false;
    }
    if (opened) {
        PublishHandle();
        // A second look, should a client library have let plain text through all the same.
        if (TlsRequired && !ConnectionEncrypted()) {
            CloseConnectionHandle();
            SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: the server offers no TLS connection "
                                                             "(Server_TLS=1 in section [Chapter_Database] of the settings)")));
            return false;
        }
        return true;
    }
    const QSqlError error = FConnection.lastError();
    const QString code = error.nativeErrorCode();
    // Refused, unknown host, no route, no answer: the server was not reached at all.
    static const QStringList unreached{QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2005")};
    // What answered is no MariaDB or MySQL server: its first words are no greeting of one.
    static const QStringList notMySql{QStringLiteral("2007"), QStringLiteral("2012"), QStringLiteral("2027"),
                                      QStringLiteral("2054"), QStringLiteral("1156")};
    const bool lost = IsConnectionLost(code);
    if (unreached.contains(code) || lost || notMySql.contains(code))
        Loss.NotReached = true;
    // Only a wait of the whole connect time is the server not answering; a refusal or a closed
    // connection comes at once and is said as what it is.
    const bool waitedOut = waited.elapsed() >= qint64(ConnectTimeoutS) * 1000 - 1000;
    if (TlsRequired && code == QLatin1String("2026") && ClientText(error).contains(QLatin1String("does not support")))
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: the server offers no TLS connection "
                                                         "(Server_TLS=1 in section [Chapter_Database] of the settings)")));
    else if ((lost || unreached.contains(code)) && waitedOut)
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: the server did not answer within %1 s (%2)"))
                                       .arg(ConnectTimeoutS)
                                       .arg(ClientText(error)));
    else if (lost)
        SQLErrorKind(sqeNoConnect,
                     OwnText(QStringLiteral("Server connect failed: the connection was closed before the server greeted: "
                                            "what listens at %1 port %2 is no MariaDB or MySQL server, or it turned this "
                                            "client away (%3)"))
                         .arg(Host)
                         .arg(Port)
                         .arg(ClientText(error)));
    else if (notMySql.contains(code))
        SQLErrorKind(sqeNoConnect,
                     OwnText(QStringLiteral("Server connect failed: what listens at %1 port %2 is no MariaDB or MySQL "
                                            "server (%3)"))
                         .arg(Host)
                         .arg(Port)
                         .arg(ClientText(error)));
    else if (code == QLatin1String("2002") || code == QLatin1String("2003"))
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: the connection was refused: nothing "
                                                         "takes connections at %1 port %2 (%3)"))
                                       .arg(Host)
                                       .arg(Port)
                                       .arg(ClientText(error)));
    else
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: %1")).arg(ClientText(error)));
    return false;
}

bool TSQL_DB::IsConnected() const { return FConnection.isValid() && FConnection.isOpen(); }

bool TSQL_DB::ConnectDB()
{
    const QString oldType = ConnectorType;
    ConnectorType = WantedConnectorType;
    SQLErrorKind(QString(), true);
    Loss = TSqlConnectionLoss();

    FQuery = QSqlQuery();
    CloseConnectionHandle();

    // The driver is loaded once per connector type, like a client library.
    if (!FConnection.isValid() || oldType != ConnectorType) {
        if (FConnection.isValid()) {
            FConnection = QSqlDatabase();
            QSqlDatabase::removeDatabase(FConnectionName);
        }
        if (!QSqlDatabase::isDriverAvailable(MySqlDriver)) {
            SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: the MySQL driver of Qt (QMYSQL, Debian "
                                                             "package libqt6sql6-mysql) is not installed")));
            return false;
        }
        FConnection = QSqlDatabase::addDatabase(MySqlDriver, FConnectionName);
    }
    FConnection.setHostName(Host);
    FConnection.setPort(Port);
    FConnection.setDatabaseName(DataBase);
    FConnection.setUserName(User);
    FConnection.setPassword(Password);
    // A dead or hung server ends a statement with a message instead of holding it for minutes.
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3")
                          .arg(ConnectTimeoutS)
                          .arg(ReadTimeoutS)
                          .arg(WriteTimeoutS);
    // A change's count of rows is of the rows it met, also those it left as they were: a change
    // that must meet its record tells "not there" from "already so".
    options += QStringLiteral(";CLIENT_FOUND_ROWS");
    // Any TLS option makes the client ask for TLS; it takes plain text from a server that offers
    // none unless TlsRequired (OpenConnection) makes the client refuse that before the log-in.
    options += QStringLiteral(";SSL_CIPHER=%1").arg(TlsCipherList);
    for (const QString &path : {TlsCA, TlsCert, TlsKey})
        // The driver splits its options at ";" and "=": such a path would name something else.
        if (path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('='))) {
            SQLErrorKind(sqeNoConnect,
                         OwnText(QStringLiteral("Server connect failed: a TLS file path holds \";\" or \"=\": %1")).arg(path));
            return false;
        }
    const auto addPath = [&options](const char *key, const QString &path) {
        if (!path.isEmpty())
            options += QLatin1Char(';') + QLatin1String(key) + QLatin1Char('=') + path;
    };
    addPath("SSL_CA", TlsCA);
    addPath("SSL_CERT", TlsCert);
    addPath("SSL_KEY", TlsKey);
    FConnection.setConnectOptions(options);
    return OpenConnection();
}

bool TSQL_DB::Reconnect()
{
    SQLErrorKind(QString(), true);
    if (!FConnection.isValid()) {
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: no connection was set up")));
        return false;
    }
    FQuery = QSqlQuery();
    CloseConnectionHandle();
    return OpenConnection();
}

void TSQL_DB::CloseConnection()
{
    FQuery = QSqlQuery();
    FAtEnd = true;
    FColumns.clear();
    CloseConnectionHandle();
    FKeepAlive.stop();
}

bool TSQL_DB::RunQuery()
{
    FQuery = QSqlQuery();
    FAtEnd = true;
    FColumns.clear();
    if (SQLText.isEmpty()) {
        SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("No statement to run")));
        return false;
    }
    if (!FConnection.isValid()) {
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: no connection was set up")));
        return false;
    }
    if (!FConnection.isOpen() && !OpenConnection())
        return false;
    const TSqlStatement &st = SQLText.first();
    FQuery = QSqlQuery(FConnection);
    // Preparing asks the server too.
    QElapsedTimer waited;
    waited.start();
    if (!FQuery.prepare(st.Text)) {
        RecordStatementError(FQuery.lastError(), false, waited.elapsed());
        return false;
    }
    for (auto it = st.Params.cbegin(); it != st.Params.cend(); ++it)
        FQuery.bindValue(it.key(), Bindable(it.value()));
    // A SELECT changes nothing, so a connection lost on the way can always be retried.
    waited.start();
    if (!FQuery.exec()) {
        RecordStatementError(FQuery.lastError(), false, waited.elapsed());
        return false;
    }
    FColumns.clear();
    const QSqlRecord record = FQuery.record();
    for (int i = 0; i < record.count(); ++i)
        FColumns.insert(record.fieldName(i), i);
    FAtEnd = !FQuery.first();
    return true;
}

bool TSQL_DB::OpenQuery()
{
    FKeepAlive.stop();
    SQLErrorKind(QString(), true);
    Loss = TSqlConnectionLoss();
    bool ok = RunQuery();
    if (!ok && ErrorKind == sqeGoneAway && !Cancelled() && Reconnect())
        ok = RunQuery();
    if (!FClosing)
        FKeepAlive.start();
    return ok;
}

bool TSQL_DB::RunScript()
{
    if (!FConnection.isValid()) {
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: no connection was set up")));
        return false;
    }
    if (!FConnection.isOpen() && !OpenConnection())
        return false;
    QElapsedTimer begun;
    begun.start();
    if (!FConnection.transaction()) {
        RecordStatementError(FConnection.lastError(), false, begun.elapsed());
        return false;
    }
    for (const TSqlStatement &st : SQLText) {
        QSqlQuery q(FConnection);
        QElapsedTimer waited;
        waited.start();
        bool ok = q.prepare(st.Text);
        if (ok) {
            for (auto it = st.Params.cbegin(); it != st.Params.cend(); ++it)
                q.bindValue(it.key(), Bindable(it.value()));
            ok = q.exec();
        }
        if (ok && st.ExpectRows >= 0 && q.numRowsAffected() != st.ExpectRows) {
            q = QSqlQuery();
            FConnection.rollback();
            NoRowMatched = true;
            SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("A change did not meet its record: nothing was stored.")));
            return false;
        }
        if (!ok) {
            // Nothing is committed yet: a lost connection took the whole transaction with it.
            const QSqlError error = q.lastError();
            const qint64 elapsed = waited.elapsed();
            q = QSqlQuery();
            FConnection.rollback();
            RecordStatementError(error, false, elapsed);
            return false;
        }
    }
    // Cancelled before this point: nothing is committed, and the owner says so.
    if (RunGate && !RunGate->BeginCommit()) {
        FConnection.rollback();
        SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("The request to the chapter database server was cancelled.")));
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    if (!FConnection.commit()) {
        RecordStatementError(FConnection.lastError(), true, waited.elapsed());
        return false;
    }
    return true;
}

bool TSQL_DB::ExecScript()
{
    FKeepAlive.stop();
    SQLErrorKind(QString(), true);
    Loss = TSqlConnectionLoss();
    NoRowMatched = false;
    bool ok = RunScript();
    if (!ok && ErrorKind == sqeGoneAway && !Cancelled() && Reconnect())
        ok = RunScript();
    if (!FClosing)
        FKeepAlive.start();
    return ok;
}

void TSQL_DB::KeepAliveTick()
{
    if (FClosing)
        return;
    SQLText = {TSqlStatement{QStringLiteral("SET @v_dummy=0;"), {}}};
    ExecScript();
}

QString TSQL_DB::EscapeSQL(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\''), QLatin1String("''"));
    return s;
}

QString TSQL_DB::ConvertDate(const QString &text)
{
    if (text.size() != 10)
        return text;
    if (text[2] == QLatin1Char('.') && text[5] == QLatin1Char('.'))
        return text.mid(6, 4) + QLatin1Char('-') + text.mid(3, 2) + QLatin1Char('-') + text.left(2);
    if (text[4] == QLatin1Char('-') && text[7] == QLatin1Char('-'))
        return text.mid(8, 2) + QLatin1Char('.') + text.mid(5, 2) + QLatin1Char('.') + text.left(4);
    return text;
}

int TSQL_DB::RecordCount() const { return FQuery.isActive() && FQuery.isSelect() ? qMax(0, FQuery.size()) : 0; }

bool TSQL_DB::Next()
{
    if (FAtEnd)
        return false;
    FAtEnd = !FQuery.next();
    return !FAtEnd;
}

bool TSQL_DB::Eof() const { return FAtEnd; }

QVariant TSQL_DB::FieldValue(const QString &column) const
{
    const auto it = FColumns.constFind(column);
    return it == FColumns.cend() || FAtEnd ? QVariant() : FQuery.value(*it);
}

QString TSQL_DB::FieldAsString(const QString &column) const
{
    const QVariant v = FieldValue(column);
    return v.isNull() ? QString() : v.toString();
}

int TSQL_DB::FieldIndex(const QString &column) const { return FColumns.value(column, -1); }

QVariant TSQL_DB::FieldValue(int column) const { return column < 0 || FAtEnd ? QVariant() : FQuery.value(column); }

QString TSQL_DB::FieldAsString(int column) const
{
    const QVariant v = FieldValue(column);
    return v.isNull() ? QString() : v.toString();
}

qint64 TSQL_DB::FieldAsInteger(const QString &column) const { return FieldValue(column).toLongLong(); }

bool TSQL_DB::FieldAsBoolean(const QString &column) const { return FieldAsBoolean(FieldIndex(column)); }

bool TSQL_DB::FieldAsBoolean(int column) const
{
    const QVariant v = FieldValue(column);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        bool isNumber = false;
        const qint64 n = s.toLongLong(&isNumber);
        return isNumber ? n != 0 : s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    return v.toLongLong() != 0;
}

QByteArray TSQL_DB::FieldAsBytes(const QString &column) const
{
    const QVariant v = FieldValue(column);
    return v.isNull() ? QByteArray() : v.toByteArray();
}
