#include "DatabasePassword.h"

#include "ChapterDataBase.h"
#include "base/Texts.h"
#include "shell/SecretStore.h"
#include "shell/StatusBar.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <utility>

namespace {
const QString kKey = QStringLiteral("Chapter_Database.User_Pass");
const QString kServerKey = QStringLiteral("Chapter_Database.Server_Pass");

int &patienceMs()
{
    static int ms = 3000;
    return ms;
}

int &probed()
{
    static int state = -1; // -1 not asked, 0 no service (or one that takes nothing), 1 service
    return state;
}

void noteAnswer(const TSecretAnswer &a)
{
    probed() = a.Outcome == TSecretOutcome::Done || a.Outcome == TSecretOutcome::NotFound ? 1 : 0;
}

// The login password of this run that no secret service took (yet).
QString &runUserPassword()
{
    static QString password;
    return password;
}

// Each remember or forget; an answer to an older one leaves the run's password alone.
int &userGeneration()
{
    static int generation = 0;
    return generation;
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

// The passwords one reading of the settings file handed over, while their answers come.
struct TLoadRequests
{
    bool over = false;     // the reading ended (its after-load step ran)
    bool notYetSaid = false;
    TNotKept pending;      // asked, not answered yet
    TNotKept stored;       // the service took them
    TNotKept storedLate;   // stored after the status line said they were not answered
    TNotKept lost;         // the session bus ended before the service answered: they stay in the file
};

std::shared_ptr<TLoadRequests> &currentLoad()
{
    static std::shared_ptr<TLoadRequests> load;
    return load;
}

std::shared_ptr<TLoadRequests> loadForTake()
{
    std::shared_ptr<TLoadRequests> &load = currentLoad();
    if (!load || load->over)
        load = std::make_shared<TLoadRequests>();
    return load;
}

void sayNotKept(const TNotKept &keys)
{
    if (!keys.any())
        return;
    const QString word = PasswordsNotKeptText(keys.server, keys.user, keys.refused);
    SetStatusText(StatusColorError, word, true);
    // The settings file keeps them until the user has seen this.
    AfterStatusWordDrawn(word, [] { SettingsSecretsSaid(); },
                         [keys] { return PasswordsNotKeptText(keys.server, keys.user, keys.refused); });
}

// Notes a password no secret service took.
void notKept(bool TNotKept::*key, bool refused)
{
    for (TNotKept *keys : {&notKeptAfterLoad(), &notKeptAtUse()}) {
        keys->*key = true;
        keys->refused = keys->refused || refused;
    }
}

// What became of the reading's passwords, once all answers are in: those no service took, and
// where those are whose answer the end of the session bus took away (with the ones it stored).
void sayAfterLoad(const TLoadRequests &load)
{
    const TNotKept keys = std::exchange(notKeptAfterLoad(), {});
    const TNotKept lost = load.lost, stored = load.stored;
    auto text = [keys, lost, stored] {
        QStringList words;
        if (keys.any())
            words << PasswordsNotKeptText(keys.server, keys.user, keys.refused);
        if (lost.any())
            words << PasswordsBusEndedText(lost.server, lost.user, stored.server, stored.user);
        return words.join(QLatin1Char(' '));
    };
    if (keys.any()) {
        const QString word = text();
        SetStatusText(StatusColorError, word, true);
        // The settings file keeps them until the user has seen this.
        AfterStatusWordDrawn(word, [] { SettingsSecretsSaid(); }, text);
    } else if (lost.any()) {
        SetStatusText(StatusColorWarning, text(), true);
    } else if (load.storedLate.any()) {
        SetStatusText(StatusColorOK, PasswordsStoredLateText(load.storedLate.server, load.storedLate.user));
    }
}

// The answer about a password from the settings file; the word comes once the reading's last
// answer is in (and the reading is over), before the file is told: a run-only password leaves
// the file only after the word was drawn.
void answered(const std::shared_ptr<TLoadRequests> &load, bool TNotKept::*key, const TSecretAnswer &a)
{
    noteAnswer(a);
    load->pending.*key = false;
    if (a.BusEnded) {
        load->lost.*key = true;
    } else if (a.Outcome != TSecretOutcome::Done) {
        notKept(key, a.Answered());
    } else {
        load->stored.*key = true;
        if (load->notYetSaid)
            load->storedLate.*key = true;
    }
    if (!load->over || load->pending.any())
        return;
    sayAfterLoad(*load);
}

// Hands a password from the settings file to the secret service.
void take(bool TNotKept::*key, const QString &storeKey, const QString &clear, const std::function<void(bool)> &answer)
{
    std::shared_ptr<TLoadRequests> load = loadForTake();
    load->pending.*key = true;
    // This request's answer is the one to say, not an earlier one's of the same key (a save's
    // requests share the reading's record until the next reading ends).
    load->stored.*key = load->storedLate.*key = load->lost.*key = false;
    SecretStore().Write(storeKey, clear, nullptr, [load, key, answer](const TSecretAnswer &a) {
        answered(load, key, a);
        // Whether the service has it is unknown: the file keeps it, as for a service that never
        // answers, and the next start hands it over again.
        if (!a.BusEnded)
            answer(a.Outcome == TSecretOutcome::Done);
    });
}

// Both keys are registered with one after-load step that says what neither service took, or,
// after a while, that the service has not answered yet.
void registerNotKeptWord(TSettingsRegistry &registry)
{
    // Said after the whole file was read: the status line's own section would reset it.
    registry.AfterLoad(QStringLiteral("chapterdb-passwords"), [] {
        std::shared_ptr<TLoadRequests> load = currentLoad();
        if (load && !load->over) {
            load->over = true;
            if (load->pending.any()) {
                QTimer::singleShot(patienceMs(), [weak = std::weak_ptr<TLoadRequests>(load)] {
                    const std::shared_ptr<TLoadRequests> waiting = weak.lock();
                    if (!waiting || !waiting->pending.any())
                        return;
                    waiting->notYetSaid = true;
                    SetStatusText(StatusColorWarning,
                                  PasswordsNotAnsweredText(waiting->pending.server, waiting->pending.user), true);
                });
                return;
            }
            sayAfterLoad(*load);
            return;
        }
        sayNotKept(std::exchange(notKeptAfterLoad(), {}));
    });
}

QString keyList(bool server, bool user)
{
    QStringList keys;
    if (server)
        keys << QStringLiteral("Server_Pass");
    if (user)
        keys << QStringLiteral("User_Pass");
    return keys.join(QStringLiteral(", "));
}
} // namespace

QString PasswordsNotKeptText(bool server, bool user, bool refused)
{
    const bool both = server && user;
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
    return text.arg(keyList(server, user));
}

QString PasswordsBusEndedText(bool server, bool user, bool storedServer, bool storedUser)
{
    QString text = (server && user ? OwnText(QStringLiteral("The session bus ended before the secret service answered: "
                                                            "the passwords from the settings file (%1) serve this run "
                                                            "and stay in the file for the next start."))
                                   : OwnText(QStringLiteral("The session bus ended before the secret service answered: "
                                                            "the password from the settings file (%1) serves this run "
                                                            "and stays in the file for the next start.")))
                       .arg(keyList(server, user));
    if (storedServer || storedUser)
        text += QLatin1Char(' ')
                + OwnText(QStringLiteral("The secret service holds %1.")).arg(keyList(storedServer, storedUser));
    return text;
}

QString PasswordsNotAnsweredText(bool server, bool user)
{
    return (server && user ? OwnText(QStringLiteral("The secret service has not answered yet: the passwords from the "
                                                    "settings file (%1) serve this run and stay in the file until it "
                                                    "takes them."))
                           : OwnText(QStringLiteral("The secret service has not answered yet: the password from the "
                                                    "settings file (%1) serves this run and stays in the file until it "
                                                    "takes it.")))
        .arg(keyList(server, user));
}

QString PasswordsStoredLateText(bool server, bool user)
{
    return (server && user ? OwnText(QStringLiteral("The secret service has now stored the passwords from the settings "
                                                    "file (%1)."))
                           : OwnText(QStringLiteral("The secret service has now stored the password from the settings "
                                                    "file (%1).")))
        .arg(keyList(server, user));
}

void SetSecretServicePatience(int milliseconds) { patienceMs() = milliseconds; }
int SecretServicePatience() { return patienceMs(); }

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"User_Pass", BindSecret([](const QString &clear, std::function<void(bool)> answer) {
                             // Serves the run from memory until the service took it.
                             runUserPassword() = clear;
                             const int generation = ++userGeneration();
                             take(&TNotKept::user, kKey, clear, [generation, answer](bool stored) {
                                 if (stored && generation == userGeneration())
                                     runUserPassword().clear();
                                 answer(stored);
                             });
                         })}});
    registerNotKeptWord(registry);
}

void AskRememberedDBUserPassword(QObject *context, std::function<void(const QString &)> done)
{
    if (!runUserPassword().isEmpty()) {
        done(runUserPassword());
        return;
    }
    SecretStore().Read(kKey, context, [done = std::move(done)](const TSecretAnswer &a) {
        noteAnswer(a);
        // A password remembered meanwhile is the newer one.
        done(!runUserPassword().isEmpty() ? runUserPassword()
                                          : a.Outcome == TSecretOutcome::Done ? a.Value : QString());
    });
}

void RememberDBUserPassword(const QString &password, QObject *context, std::function<void(const TSecretAnswer &)> done)
{
    runUserPassword() = password;
    const int generation = ++userGeneration();
    // The run's copy goes once the service has it; the context only decides who hears of it.
    QPointer<QObject> listener(context);
    SecretStore().Write(kKey, password, nullptr,
                        [generation, listener, hadListener = context != nullptr, done = std::move(done)](const TSecretAnswer &a) {
                            noteAnswer(a);
                            if (a.Outcome == TSecretOutcome::Done && generation == userGeneration())
                                runUserPassword().clear();
                            if (done && (!hadListener || listener))
                                done(a);
                        });
}

void ForgetDBUserPassword()
{
    ++userGeneration();
    runUserPassword().clear();
    SecretStore().Remove(kKey, nullptr, {});
}

void AskDBPasswordCanBeRemembered(QObject *context, std::function<void(bool)> done)
{
    if (probed() >= 0) {
        done(probed() == 1);
        return;
    }
    SecretStore().Read(kKey, context, [done = std::move(done)](const TSecretAnswer &a) {
        noteAnswer(a);
        done(probed() == 1);
    });
}

void RegisterDBServerPasswordSetting(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Chapter_Database"),
                       {{"Server_Pass", BindSecret([](const QString &clear, std::function<void(bool)> answer) {
                             // Serves the run from memory, whether a secret service took it or not.
                             SetChapterDBServerPassword(clear);
                             take(&TNotKept::server, kServerKey, clear, answer);
                         })}});
    registerNotKeptWord(registry);
}

void SayPasswordsNotKeptAtFirstUse() { sayNotKept(std::exchange(notKeptAtUse(), {})); }

void AskChapterDBServerPassword(QObject *context, std::function<void()> done)
{
    // Asked once, when the server is first used; who asks meanwhile waits for the same answer.
    struct TWaiter
    {
        QPointer<QObject> context;
        bool hadContext;
        std::function<void()> done;
    };
    static int state = 0; // 0 not asked, 1 asked, 2 answered
    static QList<TWaiter> waiters;
    const TChapterDBServer &server = ChapterDBServer();
    if (state == 2 || !server.Password.isEmpty() || server.Host.isEmpty() || server.User.isEmpty()) {
        done();
        return;
    }
    waiters.append({context, context != nullptr, std::move(done)});
    if (state == 1)
        return;
    state = 1;
    SecretStore().Read(kServerKey, nullptr, [](const TSecretAnswer &a) {
        state = 2;
        if (a.Outcome == TSecretOutcome::Done && ChapterDBServer().Password.isEmpty())
            SetChapterDBServerPassword(a.Value);
        for (const TWaiter &w : std::exchange(waiters, {}))
            if (!w.hadContext || w.context)
                w.done();
    });
}
