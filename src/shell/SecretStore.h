#pragma once
// Secrets (passwords) kept out of the settings file: in the desktop's secret service through
// qtkeychain. Without a running service nothing is stored anywhere; callers then do not
// remember the secret and say so. Calls wait for the service, at most a few seconds.
#include <QString>

#include <memory>
#include <optional>

class ISecretStore
{
public:
    virtual ~ISecretStore() = default;
    // False (with errorText) when no secret service took it.
    virtual bool Write(const QString &key, const QString &secret, QString *errorText = nullptr) = 0;
    // Nothing when the key is not stored or no service answered.
    virtual std::optional<QString> Read(const QString &key, QString *errorText = nullptr) = 0;
    virtual bool Remove(const QString &key) = 0;
    // Whether a service answered the last call (a missing entry counts as an answer).
    virtual bool Available() const = 0;
    // Whether a service answered the last call at all, also when it refused it (a locked store).
    virtual bool Answered() const { return Available(); }
};

// The desktop's secret service under the service name "Morvane".
std::unique_ptr<ISecretStore> MakeKeychainSecretStore();

// The program's store (the keychain unless a test installs its own).
ISecretStore &SecretStore();
void SetSecretStore(std::unique_ptr<ISecretStore> store);
