/*
 * Holds the settings for naming and placing new tabs, binds them to their keys in the registry,
 * and derives a tab's caption and page position from them.
 */
#include "TabNamingSettings.h"

#include "settings/SettingsKeysInterface.h"

bool UserTabNaming = false;
QString UserTabName = QStringLiteral("Tab");
bool UserTabNameFirst = true;
TInsertType NewTabInsertType = itLast;
bool SaveInMatroskaFiles = true;

// The counter starts from 0, so counter 2 gives "Tab 3" or, with the number first, "3. Tab".
QString UserTabCaption(int counter)
{
    const QString number = QString::number(counter + 1);
    return UserTabNameFirst ? UserTabName + QLatin1Char(' ') + number : number + QStringLiteral(". ") + UserTabName;
}

int NewTabPosition(TInsertType type, int current, int count)
{
    // Checked before the type: without a valid current page even itFirst gives the end.
    if (current < 0 || current >= count)
        return count;
    switch (type) {
    case itFirst: return 0;
    case itBefore: return current;
    case itAfter: return current + 1;
    // itLast and the nested types append: with 3 pages the result is 3.
    default: return count;
    }
}

// A renamed key would no longer match a value stored under the old name.
void RegisterTabNamingSettings(TSettingsRegistry &registry)
{
    registry.BindTable(QStringLiteral("Morvane"),
                       {
                           {"UserTabNaming", BindVar(UserTabNaming)},
                           {"UserTabName", BindVar(UserTabName)},
                           {"UserTabNameFirst", BindVar(UserTabNameFirst)},
                           {"NewTabInsertType", BindEnum(NewTabInsertType, {"itFirst", "itLast", "itBefore", "itAfter",
                                                                            "itNestedFirst", "itNestedLast"})},
                           {"SaveInMatroskaFiles", BindVar(SaveInMatroskaFiles)},
                       });
}
