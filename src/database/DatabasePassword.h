#pragma once
// The passwords of the chapter database: the remembered login password ("User_Pass") and the
// password of the program's server account ("Server_Pass"). Both are kept in the desktop's secret
// service, never in the settings file: the two keys stay in the file, empty. A password found
// there (typed in by the user, or written by an older version) leaves the file as soon as the
// file was read, and moves into the secret service; without one it is not remembered beyond the
// run (the server password read from the file still serves this run from memory).
#include "settings/SettingsKeysInterface.h"

#include <QString>

void RegisterDBUserPasswordSetting(TSettingsRegistry &registry);

// The remembered password; empty when none is stored or no secret service runs.
QString RememberedDBUserPassword();
// False when no secret service took it (the password is then not remembered).
bool RememberDBUserPassword(const QString &password);
void ForgetDBUserPassword();
// Whether a secret service answers (asks it once per run).
bool DBPasswordCanBeRemembered();

// The "Server_Pass" key: reads as empty, a clear value set into it moves to the secret service
// and serves the connection of this run. It leaves the file as soon as the file was read;
// without a service the status line says after the load that it is not kept
// (ServerPasswordNotKeptText).
void RegisterDBServerPasswordSetting(TSettingsRegistry &registry);
// The same word once more when the page has used the server for the first time in a run whose
// server password no service took; nothing otherwise. Window's thread.
void SayServerPasswordNotKeptAtFirstUse();
QString ServerPasswordNotKeptText();
// The server account's password from the secret service; empty when none is stored.
QString RememberedDBServerPassword();
