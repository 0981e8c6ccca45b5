#pragma once
// The shell's settings about editor tabs that every tab editor follows: where a new tab goes,
// user tab names, and whether deleting a chapter closes the gap in the times.
#include "MorvaneBase.h"

#include <QString>

class TSettingsRegistry;

extern TInsertType NewTabInsertType; // "NewTabInsertType", default itLast
extern bool UserTabNaming;           // "UserTabNaming", default off
extern bool UserTabNameFirst;        // "UserTabNameFirst", default on
extern QString UserTabName;          // "UserTabName", default "Tab"
extern bool AutoTimeAdjustment;      // "AutoTimeAdjustment", default off

// Caption of the tab numbered n (slot + 1) with user tab names: "Tab 3" or "3. Tab".
QString UserTabCaption(int n);

// Section "Morvane": the keys above.
void RegisterTabSettings(TSettingsRegistry &registry);
