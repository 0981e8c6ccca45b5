#include "database/MariaDbClientTls.h"

#include <atomic>

#include <dlfcn.h>

namespace {

thread_local bool t_required = false;
thread_local bool t_failed = false;

// Values of the client library's ABI (mysql.h of libmariadb 3).
constexpr int OptSslVerifyServerCert = 21; // MYSQL_OPT_SSL_VERIFY_SERVER_CERT

using TRealConnect = void *(*)(void *, const char *, const char *, const char *, const char *, unsigned int,
                               const char *, unsigned long);
using TOptions = int (*)(void *, int, const void *);

// A function of the client library the driver loaded (it is loaded before it connects).
template <class F> F clientFunction(std::atomic<F> &cache, const char *name)
{
    if (F f = cache.load())
        return f;
    void *library = ::dlopen("libmariadb.so.3", RTLD_NOW | RTLD_NOLOAD);
    // Another client library can only be passed through.
    auto f = reinterpret_cast<F>(library ? ::dlsym(library, name) : ::dlsym(RTLD_NEXT, name));
    cache = f;
    return f;
}

std::atomic<TRealConnect> clientConnect{nullptr};
std::atomic<TOptions> clientOptions{nullptr};

} // namespace

// The driver's call to the client library comes here first (the executables export this name,
// so it takes precedence over the library's own); everything else passes through unchanged.
extern "C" __attribute__((visibility("default"))) void *mysql_real_connect(void *mysql, const char *host,
                                                                             const char *user, const char *passwd,
                                                                             const char *db, unsigned int port,
                                                                             const char *unixSocket,
                                                                             unsigned long clientFlag)
{
    const TRealConnect connect = clientFunction(clientConnect, "mysql_real_connect");
    if (t_required) {
        const TOptions set = clientFunction(clientOptions, "mysql_options");
        const char on = 1;
        if (!connect || !set || set(mysql, OptSslVerifyServerCert, &on) != 0) {
            t_failed = true;
            return nullptr;
        }
    }
    return connect ? connect(mysql, host, user, passwd, db, port, unixSocket, clientFlag) : nullptr;
}

TRequireClientTls::TRequireClientTls(bool required) : m_previous(t_required)
{
    t_required = required;
    t_failed = false;
}

TRequireClientTls::~TRequireClientTls() { t_required = m_previous; }

bool TRequireClientTls::Failed() const { return t_failed; }
