#include "DatabasePassword.h"

#include "ChapterDataBase.h"
#include "base/Texts.h"
#include "shell/SecretStore.h"
#include "shell/StatusBar.h"

#include <utility>

namespace {
const QString kKey = QStringLiteral("Chapter_Database.User_Pass");
const QString kServerKey = QStringLiteral("Chapter_Database.Server_Pass");

int &probed()
{
    static int state = -1; // -1 not asked, 0 no service, 1 service
    return state;
}

// The file gave a server password that no secret service took: it serves this run only. Said
// after the load and again when the server is first used with it (a file opened at start takes
// the status line at once).
bool &serverPasswordLost()
{
    static bool lost = false;
    return lost;
}

bool &serverPasswordLostAtUse()
{
    static bool lost = false;
    return lost;
}

void sayServerPasswordNotKept()
{
    SetStatusText(StatusColorError, ServerPasswordNotKeptText(), true);
}
} // namespace

QString ServerPasswordNotKeptText()
{
    return OwnText(QStringLiteral("No secret service runs: the server password from the settings file (Server_Pass) "
                                  "serves this run only and will not be kept."));
}

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"User_Pass", BindText([] { return QString(); },
                                               [&registry](const QString &clear) {
                                                   // Out of the file at once, kept elsewhere or not at all:
                                                   // never in the clear on the disk for the run.
                                                   if (clear.isEmpty())
                                                       return;
                                                   RememberDBUserPassword(clear);
                                                   registry.WriteAfterLoad(QStringLiteral("Chapter_Database"),
                                                                           QStringLiteral("User_Pass"));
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
                                                 [&registry](const QString &clear) {
                                                     if (clear.isEmpty())
                                                         return;
                                                     // Serves the run from memory; out of the file at once,
                                                     // whether a secret service took it or not.
                                                     SetChapterDBServerPassword(clear);
                                                     if (!SecretStore().Write(kServerKey, clear))
                                                         serverPasswordLost() = serverPasswordLostAtUse() = true;
                                                     registry.WriteAfterLoad(QStringLiteral("Chapter_Database"),
                                                                             QStringLiteral("Server_Pass"));
                                                 })}});
    // Said after the whole file was read: the status line's own section would reset it.
    registry.AfterLoad(QStringLiteral("chapterdb-server-password"), [] {
        if (std::exchange(serverPasswordLost(), false))
            sayServerPasswordNotKept();
    });
}

void SayServerPasswordNotKeptAtFirstUse()
{
    if (std::exchange(serverPasswordLostAtUse(), false))
        sayServerPasswordNotKept();
}

QString RememberedDBServerPassword() { return SecretStore().Read(kServerKey).value_or(QString()); }
