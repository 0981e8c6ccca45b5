#pragma once
// TLS required by the MariaDB client library itself. Qt's QMYSQL driver (6.4) hands the client
// only the certificate files and the cipher list; with those the client sends the log-in in
// plain text to a server that offers no TLS. While a TRequireClientTls lives on a thread, every
// connection the driver opens there gets the client's MYSQL_OPT_SSL_VERIFY_SERVER_CERT before it
// connects: the client then refuses a server without TLS before it authenticates, and checks the
// server's certificate (signed by the given authority or one of the system's, for the host
// name connected to).
class TRequireClientTls
{
public:
    explicit TRequireClientTls(bool required);
    ~TRequireClientTls();
    TRequireClientTls(const TRequireClientTls &) = delete;
    TRequireClientTls &operator=(const TRequireClientTls &) = delete;

    // True when a connection was opened in the scope without the option: the client library
    // could not be reached, and the connection was refused.
    bool Failed() const;

private:
    bool m_previous;
};
