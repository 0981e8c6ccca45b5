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

enum TSQLErrorType { sqeNone, sqeGoneAway, sqeDuringQuery, sqeNoConnect, sqeUnknown };

// One statement with named placeholders (":p_user") and their values.
struct TSqlStatement
{
    QString Text;
    QVariantMap Params;
};
using TSqlScript = QList<TSqlStatement>;

// A NULL of the given type as a bound value (a null QByteArray is not NULL to the driver).
QVariant SqlNull(QMetaType::Type type = QMetaType::QString);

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
    QSqlQuery &Query() { return FQuery; }

    QTimer &KeepAliveTimer() { return FKeepAlive; }
    bool IsConnected() const;

    TSQLErrorType ErrorKind = sqeNone;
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

    QString FConnectionName;
    QSqlDatabase FConnection;
    QSqlQuery FQuery;
    QTimer FKeepAlive;
    bool FAtEnd = true;
    // Column positions of the open result: looking a name up through the query's record costs
    // a record per value.
    QHash<QString, int> FColumns;
    QVariant FieldValue(const QString &column) const;
};
