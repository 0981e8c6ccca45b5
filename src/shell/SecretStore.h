#pragma once
// Secrets (passwords) kept out of the settings file: in the desktop's secret service through
// qtkeychain. Without a running service nothing is stored anywhere; callers then do not
// remember the secret and say so. Nothing waits for the service: a request outlives its caller's
// patience (a service may ask the user to unlock it and be answered a minute later), and its
// answer is handed over whenever it comes.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

enum class TSecretOutcome {
    Done,      // stored, read or removed
    NotFound,  // a read or removal of a key the service does not hold
    Refused,   // a service answered but did not do it (a locked store, a cancelled prompt)
    NoService, // no service on the session bus (or no session bus)
};

struct TSecretAnswer
{
    TSecretOutcome Outcome = TSecretOutcome::NoService;
    QString Value;     // a read's secret
    QString ErrorText; // the service's words when it failed
    // NoService because the session bus ended while the request waited: the service may have
    // done it all the same (its answer was lost with the bus).
    bool BusEnded = false;
    // A service answered, whatever it answered.
    bool Answered() const { return Outcome != TSecretOutcome::NoService; }
};

// Runs on the window's thread once the service answered, at once or later; never when the
// context given with the request is gone by then.
using TSecretDone = std::function<void(const TSecretAnswer &)>;

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    // Requests run in the order they were made. `done` may run inside the call (a service known
    // to be missing) or from the event loop later.
    virtual void Write(const QString &key, const QString &secret, QObject *context, TSecretDone done) = 0;
    virtual void Read(const QString &key, QObject *context, TSecretDone done) = 0;
    virtual void Remove(const QString &key, QObject *context, TSecretDone done) = 0;
};

// The desktop's secret service under the service name "Morvane".
std::unique_ptr<ISecretStore> MakeKeychainSecretStore();

// The program's store (the keychain unless a test installs its own).
ISecretStore &SecretStore();
void SetSecretStore(std::unique_ptr<ISecretStore> store);
