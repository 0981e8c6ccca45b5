#pragma once
// A secret service in memory for the tests, present or not.
#include "shell/SecretStore.h"

#include <QHash>
#include <QString>

#include <optional>

namespace testsupport {

struct MemorySecrets : ISecretStore
{
    bool service = true;
    bool locked = false; // the service runs and answers, but takes nothing
    QHash<QString, QString> secrets;
    bool Write(const QString &key, const QString &secret, QString *) override
    {
        if (service && !locked)
            secrets.insert(key, secret);
        return service && !locked;
    }
    std::optional<QString> Read(const QString &key, QString *) override
    {
        if (!service || locked || !secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    bool Remove(const QString &key) override { return secrets.remove(key) > 0; }
    bool Available() const override { return service && !locked; }
    bool Answered() const override { return service; }
};

} // namespace testsupport
