#pragma once
// The passwords of the chapter database: the remembered login password ("User_Pass") and the
// password of the program's server account ("Server_Pass"). Both are kept in the desktop's secret
// service, never in the settings file: the two keys stay in the file, empty. A password found
// there (typed in by the user, or written by an older version) moves into the secret service
// when the file was read, wherever the reading stopped, and leaves the file once the service took
// it; without one (or when the service refuses it) it serves this run only, from memory, the
// status line says so, and it leaves the file once the window has shown that word. A service
// that has not answered yet leaves it in the file, which the status line says after a while; it
// moves when the answer comes, however late.
#include "settings/SettingsKeysInterface.h"

#include "shell/SecretStore.h"

#include <QObject>
#include <QString>

#include <functional>

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry);

// The secret service is never waited for: each of these hands its answer on whenever the service
// gives it (at once, after the user unlocked it a minute later, or never), and only while the
// context lives. Window's thread.

// The remembered password: the one this run holds while no service took it (given by the settings
// file or a log-in, also while the service has not answered yet), else the service's; empty when
// there is none.
void AskRememberedDBUserPassword(QObject *context, std::function<void(const QString &password)> done);
// Remembers a password that logged in: it serves this run at once, and `done` gets what the
// service answered (Done: stored).
void RememberDBUserPassword(const QString &password, QObject *context = nullptr,
                            std::function<void(const TSecretAnswer &)> done = {});
void ForgetDBUserPassword();
// Whether a secret service takes passwords (asks it once per run).
void AskDBPasswordCanBeRemembered(QObject *context, std::function<void(bool)> done);

// The "Server_Pass" key: reads as empty, a clear value set into it moves to the secret service
// and serves the connection of this run.
void RegisterDBServerPasswordSetting(TSettingsRegistry &registry);
// Passwords from the settings file that no service took are said after the load (both keys in
// one word, PasswordsNotKeptText) or once the service answered, and once more when the page has
// used the server for the first time (a file opened at start takes the status line at once);
// nothing otherwise. A service that has not answered a few seconds after the load is said
// (PasswordsNotAnsweredText), and so is its late answer. Window's thread.
void SayPasswordsNotKeptAtFirstUse();
// The word for the keys whose password no service took: none runs, or one answered but refused.
QString PasswordsNotKeptText(bool server, bool user, bool refused = false);
// The word for the keys whose answer the end of the session bus took away (they stay in the
// file), and those the service stored before.
QString PasswordsBusEndedText(bool server, bool user, bool storedServer = false, bool storedUser = false);
// The word for the keys whose password the service has not answered about yet.
QString PasswordsNotAnsweredText(bool server, bool user);
// The word once a late service stored them.
QString PasswordsStoredLateText(bool server, bool user);
// How long the service may take before the status line says it has not answered (tests shorten
// it); answers are taken whenever they come.
void SetSecretServicePatience(int milliseconds);
int SecretServicePatience();
// The server account's password for the connection: from the settings file, else the secret
// service's (asked once, when the server is first used); `done` runs once it is known.
void AskChapterDBServerPassword(QObject *context, std::function<void()> done);
