#include "SecretStore.h"

#include "StatusBar.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <qt6keychain/keychain.h>

#include <dlfcn.h>

namespace {
const QString kService = QStringLiteral("Morvane");

// GLib's shared connection to the session bus, which the secret service's library under
// qtkeychain uses, ends the process with SIGTERM when the bus goes away (a restart of the bus,
// a logout that ends it first): the window would be gone without a word, its unsaved work and
// this run's settings with it. Before each request the program asks GLib for that connection
// itself (the library then gets the same one), turns the ending off, and says the secret
// service is gone when the connection closes. GLib is looked up at run time, as qtkeychain looks
// up the library: without it no such connection exists.
class TSessionBusGuard
{
public:
    static TSessionBusGuard &Instance()
    {
        static TSessionBusGuard guard;
        return guard;
    }

    void Arm()
    {
        if (!m_ready || m_connection || m_asking || !busKnown())
            return;
        m_asking = true;
        m_busGet(kSessionBus, nullptr, &TSessionBusGuard::got, this);
    }

    // How often the watched connection closed so far.
    quint64 Closures() const { return m_closures; }
    // Whether the bus ended since Closures() gave closures: its end was signalled, or the
    // connection is closed already while the signal is still on its way.
    bool EndedSince(quint64 closures) const
    {
        return m_closures != closures || (m_connection && m_isClosed(m_connection));
    }

private:
    using GObject = void;
    using GAsyncReadyCallback = void (*)(GObject *, void *, void *);
    struct GError
    {
        quint32 domain;
        int code;
        char *message;
    };
    static constexpr int kSessionBus = 2; // G_BUS_TYPE_SESSION

    TSessionBusGuard()
    {
        // Only where GLib's part for D-Bus is there (the secret service's library needs it).
        void *gio = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!gio)
            return;
        m_busGet = reinterpret_cast<decltype(m_busGet)>(::dlsym(gio, "g_bus_get"));
        m_busGetFinish = reinterpret_cast<decltype(m_busGetFinish)>(::dlsym(gio, "g_bus_get_finish"));
        m_setExitOnClose =
            reinterpret_cast<decltype(m_setExitOnClose)>(::dlsym(gio, "g_dbus_connection_set_exit_on_close"));
        m_isClosed = reinterpret_cast<decltype(m_isClosed)>(::dlsym(gio, "g_dbus_connection_is_closed"));
        m_connect = reinterpret_cast<decltype(m_connect)>(::dlsym(gio, "g_signal_connect_data"));
        m_unref = reinterpret_cast<decltype(m_unref)>(::dlsym(gio, "g_object_unref"));
        m_errorFree = reinterpret_cast<decltype(m_errorFree)>(::dlsym(gio, "g_error_free"));
        m_ready = m_busGet && m_busGetFinish && m_setExitOnClose && m_isClosed && m_connect && m_unref && m_errorFree;
    }

    // A bus the library would reach without starting one: asking GLib for the connection where
    // there is none would start one (or try to) on the window's thread.
    static bool busKnown()
    {
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            return true;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
    }

    static void got(GObject *, void *result, void *self)
    {
        auto *guard = static_cast<TSessionBusGuard *>(self);
        guard->m_asking = false;
        GError *error = nullptr;
        void *connection = guard->m_busGetFinish(result, &error);
        if (error)
            guard->m_errorFree(error);
        if (!connection)
            return;
        guard->m_setExitOnClose(connection, 0);
        if (guard->m_isClosed(connection)) {
            // The library keeps a closed one until it lets go of it: nothing to watch.
            guard->m_unref(connection);
            return;
        }
        guard->m_connection = connection;
        guard->m_connect(connection, "closed", reinterpret_cast<void *>(&TSessionBusGuard::closed), guard, nullptr, 0);
    }

    static void closed(void *connection, int, GError *, void *self)
    {
        auto *guard = static_cast<TSessionBusGuard *>(self);
        if (guard->m_connection != connection)
            return;
        guard->m_connection = nullptr;
        ++guard->m_closures;
        guard->m_unref(connection);
        // Said from the event loop, not inside GLib's signal.
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    SetStatusText(StatusColorWarning,
                                  OwnText(QStringLiteral("The session bus has ended, and with it the connection to "
                                                         "the secret service: this run stores no more passwords in it.")),
                                  true);
                },
                Qt::QueuedConnection);
    }

    bool m_ready = false;
    bool m_asking = false;
    quint64 m_closures = 0;
    void *m_connection = nullptr;
    void (*m_busGet)(int, void *, GAsyncReadyCallback, void *) = nullptr;
    void *(*m_busGetFinish)(void *, GError **) = nullptr;
    void (*m_setExitOnClose)(void *, int) = nullptr;
    int (*m_isClosed)(void *) = nullptr;
    unsigned long (*m_connect)(void *, const char *, void *, void *, void *, int) = nullptr;
    void (*m_unref)(void *) = nullptr;
    void (*m_errorFree)(GError *) = nullptr;
};

TSecretOutcome outcomeOf(QKeychain::Error e)
{
    switch (e) {
    case QKeychain::NoError:
        return TSecretOutcome::Done;
    case QKeychain::EntryNotFound:
        return TSecretOutcome::NotFound;
    // A locked store, a cancelled prompt, an entry it would not delete: a service answered.
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::CouldNotDeleteEntry:
        return TSecretOutcome::Refused;
    // No session bus, or no service on it.
    default:
        return TSecretOutcome::NoService;
    }
}

class TKeychainSecretStore : public ISecretStore
{
public:
    void Write(const QString &key, const QString &secret, QObject *context, TSecretDone done) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setTextData(secret);
        start(job, key, context, std::move(done));
    }

    void Read(const QString &key, QObject *context, TSecretDone done) override
    {
        start(new QKeychain::ReadPasswordJob(kService), key, context, std::move(done));
    }

    void Remove(const QString &key, QObject *context, TSecretDone done) override
    {
        start(new QKeychain::DeletePasswordJob(kService), key, context, std::move(done));
    }

private:
    // The job lives on the heap until the service answered, however long that takes, and
    // deletes itself then; the answer goes to `done` only while the context lives.
    static void start(QKeychain::Job *job, const QString &key, QObject *context, TSecretDone done)
    {
        TSessionBusGuard::Instance().Arm();
        const quint64 closures = TSessionBusGuard::Instance().Closures();
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain-text file
        job->setKey(key);
        QObject::connect(job, &QKeychain::Job::finished, context ? context : job,
                         [done = std::move(done), closures](QKeychain::Job *finished) {
                             TSecretAnswer answer;
                             answer.Outcome = outcomeOf(finished->error());
                             // Sent before the bus ended, unanswered: the service may hold it.
                             answer.BusEnded = answer.Outcome == TSecretOutcome::NoService
                                               && TSessionBusGuard::Instance().EndedSince(closures);
                             if (answer.Outcome == TSecretOutcome::Done)
                                 if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                                     answer.Value = read->textData();
                             if (finished->error() != QKeychain::NoError)
                                 answer.ErrorText = finished->errorString();
                             if (done)
                                 done(answer);
                         });
        job->start();
    }
};

std::unique_ptr<ISecretStore> &store()
{
    static std::unique_ptr<ISecretStore> s;
    return s;
}
} // namespace

std::unique_ptr<ISecretStore> MakeKeychainSecretStore() { return std::make_unique<TKeychainSecretStore>(); }

ISecretStore &SecretStore()
{
    if (!store())
        store() = MakeKeychainSecretStore();
    return *store();
}

void SetSecretStore(std::unique_ptr<ISecretStore> s) { store() = std::move(s); }
