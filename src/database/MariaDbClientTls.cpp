/*
 * Stands in for the client library's connect function, so that a connection opened under a TLS
 * requirement either carries that requirement or is not made. A TRequireClientTls puts its demand
 * in thread-local state; the exported mysql_real_connect finds the real library among those
 * already loaded, and ConnectThroughClient reads the state, sets the option and forwards the call.
 * A refusal travels back through the same state, so the scope must be asked on the thread that
 * connected and before it ends.
 */
#include "database/MariaDbClientTls.h"

#include "base/Texts.h"

#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <link.h>

// Declared ahead because findDefiningLibrary compares against its address to avoid taking this
// hook for the real function, which would make it call itself.
extern "C" __attribute__((visibility("default"))) void *mysql_real_connect(void *, const char *, const char *,
                                                                             const char *, const char *, unsigned int,
                                                                             const char *, unsigned long);

namespace {

// What the innermost TRequireClientTls of the thread asked, and why it failed.
struct TThreadTls
{
    bool Required = false;
    // Empty means that nothing was refused; Failed() relies on this.
    QString Failure;
};
thread_local TThreadTls t_tls;

// MYSQL_OPT_SSL_VERIFY_SERVER_CERT in MariaDB Connector/C's mysql.h; other libraries number
// their options otherwise (in MySQL 8's client 21 is MYSQL_OPT_SSL_CA).
constexpr int OptSslVerifyServerCert = 21;

using TRealConnect = void *(*)(void *, const char *, const char *, const char *, const char *, unsigned int,
                               const char *, unsigned long);
using TOptions = int (*)(void *, int, const void *);

// A loaded library, other than this program, that defines mysql_real_connect itself.
int findDefiningLibrary(struct dl_phdr_info *info, size_t, void *found)
{
    // The main program is listed with an empty name and is passed over.
    if (!info->dlpi_name || !*info->dlpi_name)
        return 0;
    // RTLD_NOLOAD loads nothing new, but a handle it returns still counts as a reference, hence
    // the dlclose below on a mismatch.
    void *handle = ::dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return 0;
    void *f = ::dlsym(handle, "mysql_real_connect");
    // dlsym also searches the library's dependencies, so a library merely linked to the client
    // finds the function too. Only the one whose own file holds it matches.
    Dl_info where{};
    if (f && f != reinterpret_cast<void *>(&mysql_real_connect) && ::dladdr(f, &where) && where.dli_fname
        && std::strcmp(where.dli_fname, info->dlpi_name) == 0) {
        *static_cast<void **>(found) = handle;
        // Non-zero ends the iteration. The handle stays open, which keeps the function pointers
        // taken from it valid.
        return 1;
    }
    ::dlclose(handle);
    return 0;
}

// The client library the driver loaded (it is loaded before it connects): Connector/C by its
// name, else whichever loaded library defines the function. Kept once found.
TMySqlClientLibrary processClient()
{
    static std::mutex mutex;
    static TMySqlClientLibrary found;
    std::lock_guard<std::mutex> lock(mutex);
    // Only a successful search is kept; after a failed one the next connection searches again.
    if (found.Connect)
        return found;
    void *library = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        ::dl_iterate_phdr(findDefiningLibrary, &library);
    if (library)
        found = MySqlClientLibraryIn(library);
    return found;
}

} // namespace

TMySqlClientLibrary MySqlClientLibraryIn(void *handle)
{
    TMySqlClientLibrary c;
    if (!handle)
        return c;
    c.Connect = ::dlsym(handle, "mysql_real_connect");
    c.Options = ::dlsym(handle, "mysql_options");
    Dl_info where{};
    if (c.Connect && ::dladdr(c.Connect, &where) && where.dli_fname)
        c.File = QString::fromLocal8Bit(where.dli_fname);
    // Connector/C's own function, from the same file as the connect.
    void *marker = ::dlvsym(handle, "mariadb_get_infov", "libmariadb_3");
    // Equal base addresses mean the same loaded object, so a marker found in a dependency does not
    // pass another library off as Connector/C.
    Dl_info markerWhere{};
    c.ConnectorC = marker && c.Connect && c.Options && ::dladdr(marker, &markerWhere)
                   && markerWhere.dli_fbase == where.dli_fbase;
    return c;
}

void *ConnectThroughClient(const TMySqlClientLibrary &client, void *mysql, const char *host, const char *user,
                           const char *passwd, const char *db, unsigned int port, const char *unixSocket,
                           unsigned long clientFlag)
{
    const auto connect = reinterpret_cast<TRealConnect>(client.Connect);
    if (t_tls.Required) {
        const QString notTold = OwnText(QStringLiteral("the MariaDB client library (libmariadb.so.3) could not be "
                                                       "told to require TLS (Server_TLS=1 in section "
                                                       "[Chapter_Database] of the settings)"));
        if (!connect) {
            t_tls.Failure = notTold;
            return nullptr;
        }
        // Must come before the option call: it keeps number 21 from a library where it means
        // something else, and ConnectorC also implies that Options is not null.
        if (!client.ConnectorC) {
            t_tls.Failure = OwnText(QStringLiteral("the client library of the MySQL driver (%1) is not MariaDB "
                                                   "Connector/C, the only one that can be told to require TLS "
                                                   "(Server_TLS=1 in section [Chapter_Database] of the settings)"))
                                .arg(client.File);
            return nullptr;
        }
        const char on = 1;
        if (reinterpret_cast<TOptions>(client.Options)(mysql, OptSslVerifyServerCert, &on) != 0) {
            t_tls.Failure = notTold;
            return nullptr;
        }
    }
    return connect ? connect(mysql, host, user, passwd, db, port, unixSocket, clientFlag) : nullptr;
}

// The driver's call to the client library comes here first (the executables export this name,
// so it takes precedence over the library's own).
extern "C" __attribute__((visibility("default"))) void *mysql_real_connect(void *mysql, const char *host,
                                                                             const char *user, const char *passwd,
                                                                             const char *db, unsigned int port,
                                                                             const char *unixSocket,
                                                                             unsigned long clientFlag)
{
    return ConnectThroughClient(processClient(), mysql, host, user, passwd, db, port, unixSocket, clientFlag);
}

TRequireClientTls::TRequireClientTls(bool required) : m_outerRequired(t_tls.Required), m_outerFailure(t_tls.Failure)
{
    // The outer values were saved in the initializer list before this. With an outer scope of true
    // and an inner one of false, inner connections pass through, and the destructor makes it true
    // again. A failure stays set for the rest of its scope, even if a later connection succeeds.
    t_tls.Required = required;
    t_tls.Failure.clear();
}

TRequireClientTls::~TRequireClientTls()
{
    t_tls.Required = m_outerRequired;
    t_tls.Failure = m_outerFailure;
}

bool TRequireClientTls::Failed() const { return !t_tls.Failure.isEmpty(); }

QString TRequireClientTls::FailureText() const { return t_tls.Failure; }
