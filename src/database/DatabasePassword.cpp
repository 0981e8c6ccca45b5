#include "DatabasePassword.h"

#include "ChapterDataBase.h"
#include "shell/SecretStore.h"

namespace {
const QString kKey = QStringLiteral("Chapter_Database.User_Pass");
const QString kServerKey = QStringLiteral("Chapter_Database.Server_Pass");

int &probed()
{
    static int state = -1; // -1 not asked, 0 no service, 1 service
    return state;
}
} // namespace

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"User_Pass", BindText([] { return QString(); },
                                               [](const QString &clear) {
                                                   if (!clear.isEmpty())
                                                       RememberDBUserPassword(clear);
                                               })}});
}

QString RememberedDBUserPassword()
{
    const std::optional<QString> secret = SecretStore().Read(kKey);
    probed() = SecretStore().Available() ? 1 : 0;
    return secret.value_or(QString());
}

bool RememberDBUserPassword(const QString &password)
{
    const bool ok = SecretStore().Write(kKey, password);
    probed() = SecretStore().Available() ? 1 : 0;
    return ok;
}

void ForgetDBUserPassword() { SecretStore().Remove(kKey); }

bool DBPasswordCanBeRemembered()
{
    if (probed() < 0) {
        SecretStore().Read(kKey);
        probed() = SecretStore().Available() ? 1 : 0;
    }
    return probed() == 1;
}

void RegisterDBServerPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"Server_Pass", BindText([] { return QString(); },
                                                 [](const QString &clear) {
                                                     if (clear.isEmpty())
                                                         return;
                                                     SetChapterDBServerPassword(clear);
                                                     SecretStore().Write(kServerKey, clear);
                                                 })}});
}

QString RememberedDBServerPassword() { return SecretStore().Read(kServerKey).value_or(QString()); }
