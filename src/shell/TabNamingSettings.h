#pragma once
// Shell settings that every tab editor reads when it opens a tab or binds one to a file
// (section "Morvane").
#include "MorvaneBase.h" // TInsertType

#include <QString>

class TSettingsRegistry;

extern bool UserTabNaming;         // "UserTabNaming": captions are user names, not file names
extern QString UserTabName;        // "UserTabName"
extern bool UserTabNameFirst;      // "UserTabNameFirst": "Tab 3" instead of "3. Tab"
extern TInsertType NewTabInsertType; // "NewTabInsertType": where a new tab goes
extern bool SaveInMatroskaFiles;   // "SaveInMatroskaFiles": Save writes into the loaded MKV

// The user caption of the tab whose counter is `counter` (numbered counter + 1).
QString UserTabCaption(int counter);
// Position of a new page among `count` pages, `current` the current one (-1 none).
int NewTabPosition(TInsertType type, int current, int count);

void RegisterTabNamingSettings(TSettingsRegistry &registry);
