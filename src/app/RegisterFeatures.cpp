#include "RegisterFeatures.h"

#include "database/ChapterDBSettingsTable.h"
#include "disc2mkv/Disc2mkvSettingsTable.h"
#include "editors/ChapterNaming.h"
#include "editors/DelChapsByTimes.h"
#include "mktools/MultiMkvSettingsTable.h"
#include "settings/Settings.h"
#include "settings/SettingsKeysInterface.h"
#include "settings/StoreFactories.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/FeatureServices.h"

void RegisterFeatures(TFeatureFactories &factories)
{
    // Every feature is installed here, never by a static initializer of its own (the linker
    // drops unreferenced objects of static libraries, and with them such registrations). A
    // feature adds one call or line, e.g.
    //     factories.Settings = [] { return new TSettings; };
    // Entries left alone keep their do-nothing default.
    RegisterSettingsStores(factories);
    InstallSettingsFeature(factories, MakeSettingsWindow);
    // The settings tables of the features that own settings.
    RegisterDisc2mkvSettings(SettingsRegistry());
    RegisterChapterDBServerSettings(SettingsRegistry());
    RegisterMultiMkvSettings(SettingsRegistry());
    RegisterChapNamingSettings(SettingsRegistry());
    RegisterDelChapsByTimesSettings(SettingsRegistry());
}
