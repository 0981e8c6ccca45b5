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
    QHash<QString, QString> secrets;
    bool Write(const QString &key, const QString &secret, QString *) override
    {
        if (service)
            secrets.insert(key, secret);
        return service;
    }
    std::optional<QString> Read(const QString &key, QString *) override
    {
        if (!service || !secrets.contains(key))
            return std::nullopt;
        return secrets.value(key);
    }
    bool Remove(const QString &key) override { return secrets.remove(key) > 0; }
    bool Available() const override { return service; }
};

} // namespace testsupport
