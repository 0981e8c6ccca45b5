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

// The login password of this run that no secret service took.
QString &runUserPassword()
{
    static QString password;
    return password;
}

// Keys of the settings file whose password no service took: said after the load and again at
// the first use of the server.
struct TNotKept
{
    bool server = false;
    bool user = false;
    bool refused = false; // a secret service answered, but did not take it (locked, refused)
    bool any() const { return server || user; }
};

TNotKept &notKeptAfterLoad()
{
    static TNotKept keys;
    return keys;
}

TNotKept &notKeptAtUse()
{
    static TNotKept keys;
    return keys;
}

void sayNotKept(const TNotKept &keys)
{
    if (!keys.any())
        return;
    const QString word = PasswordsNotKeptText(keys.server, keys.user, keys.refused);
    SetStatusText(StatusColorError, word, true);
    // The settings file keeps them until the user has seen this.
    AfterStatusWordDrawn(word, [] { SettingsSecretsSaid(); });
}

// Notes a password no secret service took.
void notKept(bool TNotKept::*key)
{
    const bool refused = SecretStore().Answered();
    for (TNotKept *keys : {&notKeptAfterLoad(), &notKeptAtUse()}) {
        keys->*key = true;
        keys->refused = keys->refused || refused;
    }
}

// Both keys are registered with one after-load step that says what neither service took.
void registerNotKeptWord(TSettingsRegistry &registry)
{
    // Said after the whole file was read: the status line's own section would reset it.
    registry.AfterLoad(QStringLiteral("chapterdb-passwords"),
                       [] { sayNotKept(std::exchange(notKeptAfterLoad(), {})); });
}
} // namespace

QString PasswordsNotKeptText(bool server, bool user, bool refused)
{
    QStringList keys;
    if (server)
        keys << QStringLiteral("Server_Pass");
    if (user)
        keys << QStringLiteral("User_Pass");
    const bool both = keys.size() > 1;
    QString text;
    if (refused)
        text = both ? OwnText(QStringLiteral("The secret service did not take the passwords from the settings file (%1): "
                                             "they serve this run only and will not be kept."))
                    : OwnText(QStringLiteral("The secret service did not take the password from the settings file (%1): "
                                             "it serves this run only and will not be kept."));
    else
        text = both ? OwnText(QStringLiteral("No secret service runs: the passwords from the settings file (%1) "
                                             "serve this run only and will not be kept."))
                    : OwnText(QStringLiteral("No secret service runs: the password from the settings file (%1) "
                                             "serves this run only and will not be kept."));
    return text.arg(keys.join(QStringLiteral(", ")));
}

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"User_Pass", BindSecret([](const QString &clear) {
                             if (RememberDBUserPassword(clear))
                                 return true;
                             notKept(&TNotKept::user);
                             return false;
                         })}});
    registerNotKeptWord(registry);
}

QString RememberedDBUserPassword()
{
    const std::optional<QString> secret = SecretStore().Read(kKey);
    probed() = SecretStore().Available() ? 1 : 0;
    return secret ? *secret : runUserPassword();
}

bool RememberDBUserPassword(const QString &password)
{
    const bool ok = SecretStore().Write(kKey, password);
    probed() = SecretStore().Available() ? 1 : 0;
    runUserPassword() = ok ? QString() : password;
    return ok;
}

void ForgetDBUserPassword()
{
    runUserPassword().clear();
    SecretStore().Remove(kKey);
}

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
                       {{"Server_Pass", BindSecret([](const QString &clear) {
                             // Serves the run from memory, whether a secret service took it or not.
                             SetChapterDBServerPassword(clear);
                             if (SecretStore().Write(kServerKey, clear))
                                 return true;
                             notKept(&TNotKept::server);
                             return false;
                         })}});
    registerNotKeptWord(registry);
}

void SayPasswordsNotKeptAtFirstUse() { sayNotKept(std::exchange(notKeptAtUse(), {})); }

QString RememberedDBServerPassword() { return SecretStore().Read(kServerKey).value_or(QString()); }
