#include "settings/StoreFactories.h"
#include "shell/ui/MainWindow.h"

int main(int argc, char **argv)
{
    RegisterSettingsStores();
    return RunProgram(argc, argv);
}
