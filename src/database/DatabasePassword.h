#pragma once
// The remembered login password of the chapter database. It is kept in the desktop's secret
// service, never in the settings file: "Chapter_Database.User_Pass" stays in the file, empty.
// A password found there (written by an older version) moves into the secret service at start
// and is blanked at the next save; without a secret service it is not remembered at all.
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
