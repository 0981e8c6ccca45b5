#include "RegisterFeatures.h"
#include "settings/SettingsFolder.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/MainWindow.h"

int main(int argc, char **argv)
{
    // The user's files live in the per-user folder unless the program folder is a portable
    // install with its own settings file.
    ConfigFolder = SettingsFolder(ExecutableFolder());
    RegisterFeatures(FeatureFactories());
    return RunProgram(argc, argv);
}
