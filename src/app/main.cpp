#include "settings/Settings.h"
#include "settings/SettingsFolder.h"
#include "settings/StoreFactories.h"
#include "settings/ui/SettingsWindowUi.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/MainWindow.h"

int main(int argc, char **argv)
{
    // The user's files live in the per-user folder unless the program folder is a portable
    // install with its own settings file.
    ConfigFolder = SettingsFolder(ExecutableFolder());
    RegisterSettingsStores();
    InstallSettingsFeature(MakeSettingsWindow);
    return RunProgram(argc, argv);
}
