#pragma once
// The passwords of the chapter database: the remembered login password ("User_Pass") and the
// password of the program's server account ("Server_Pass"). Both are kept in the desktop's secret
// service, never in the settings file: the two keys stay in the file, empty. A password found
// there (typed in by the user, or written by an older version) moves into the secret service
// when the file was read, wherever the reading stopped, and leaves the file once the service took
// it; without one (or when the service refuses it) it serves this run only, from memory, the
// status line says so, and it leaves the file once the window has shown that word.
#include "settings/SettingsKeysInterface.h"

#include <QString>

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry);

// The remembered password: the secret service's, else the one this run was given (from the
// settings file or a log-in) while no service took it; empty when there is none.
QString RememberedDBUserPassword();
// False when no secret service took it (it is then remembered for this run only).
bool RememberDBUserPassword(const QString &password);
void ForgetDBUserPassword();
// Whether a secret service answers (asks it once per run).
bool DBPasswordCanBeRemembered();

// The "Server_Pass" key: reads as empty, a clear value set into it moves to the secret service
// and serves the connection of this run.
void RegisterDBServerPasswordSetting(TSettingsRegistry &registry);
// Passwords from the settings file that no service took are said after the load (both keys in
// one word, PasswordsNotKeptText), and once more when the page has used the server for the first
// time (a file opened at start takes the status line at once); nothing otherwise. Window's
// thread.
void SayPasswordsNotKeptAtFirstUse();
// The word for the keys whose password no service took: none runs, or one answered but refused.
QString PasswordsNotKeptText(bool server, bool user, bool refused = false);
// The server account's password from the secret service; empty when none is stored.
QString RememberedDBServerPassword();
