/*
 * Holds the shell's tab settings with their starting values, binds them to their keys in section
 * "Morvane", and builds user tab captions from them.
 */
#include "TabSettings.h"

#include "settings/SettingsKeysInterface.h"

TInsertType NewTabInsertType = itLast;
bool UserTabNaming = false;
bool UserTabNameFirst = true;
QString UserTabName = QStringLiteral("Tab");
bool AutoTimeAdjustment = false;

// The number is used as given, with nothing added: the caller passes 3 to get "Tab 3" or "3. Tab".
QString UserTabCaption(int n)
{
    return UserTabNameFirst ? UserTabName + QLatin1Char(' ') + QString::number(n)
                            : QString::number(n) + QLatin1String(". ") + UserTabName;
}

// The starting values above stand until the registry sets others.
void RegisterTabSettings(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Morvane"),
                       {
                           {"NewTabInsertType",
                            BindEnum(NewTabInsertType,
                                     {"itFirst", "itLast", "itBefore", "itAfter", "itNestedFirst", "itNestedLast"})},
                           {"UserTabNaming", BindVar(UserTabNaming)},
                           {"UserTabNameFirst", BindVar(UserTabNameFirst)},
                           {"UserTabName", BindVar(UserTabName)},
                           {"AutoTimeAdjustment", BindVar(AutoTimeAdjustment)},
                       });
}
