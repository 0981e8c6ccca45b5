#pragma once
// TLS required by the MariaDB client library itself. Qt's QMYSQL driver (6.4) hands the client
// only the certificate files and the cipher list; with those the client sends the log-in in
// plain text to a server that offers no TLS. While a TRequireClientTls lives on a thread, every
// connection the driver opens there gets the client's MYSQL_OPT_SSL_VERIFY_SERVER_CERT before it
// connects: the client then refuses a server without TLS before it authenticates, and checks the
// server's certificate (signed by the given authority or one of the system's, for the host
// name connected to). Option numbers differ between client libraries, so the option is set only
// in MariaDB Connector/C; with another library a connection that must use TLS is refused, and
// one that need not passes through unchanged.
#include <QString>

class TRequireClientTls
{
public:
    explicit TRequireClientTls(bool required);
    // Gives the thread's connections back to what the scope around this one asked (none: plain).
    ~TRequireClientTls();
    TRequireClientTls(const TRequireClientTls &) = delete;
    TRequireClientTls &operator=(const TRequireClientTls &) = delete;

    // True when a connection opened in the scope was refused because the client could not be
    // told to require TLS; FailureText says why.
    bool Failed() const;
    QString FailureText() const;

private:
    bool m_outerRequired;
    QString m_outerFailure;
};

// The client library functions the hook uses, as found in a loaded library.
struct TMySqlClientLibrary
{
    void *Connect = nullptr; // mysql_real_connect
    void *Options = nullptr; // mysql_options
    // MariaDB Connector/C 3 (it defines the symbol version "libmariadb_3"): the option numbers
    // used here are its own.
    bool ConnectorC = false;
    // The file the functions come from.
    QString File;
};
// What the library of `handle` (from dlopen) offers.
TMySqlClientLibrary MySqlClientLibraryIn(void *handle);
// The hook's work for one connection through `client`: with TLS required in the current scope
// only Connector/C is given the option (another library, or an option it refuses, fails the
// scope and connects nothing); otherwise the call passes through unchanged.
void *ConnectThroughClient(const TMySqlClientLibrary &client, void *mysql, const char *host, const char *user,
                           const char *passwd, const char *db, unsigned int port, const char *unixSocket,
                           unsigned long clientFlag);
