#include "RegisterFeatures.h"
#include "shell/FeatureServices.h"
#include "shell/ui/MainWindow.h"

int main(int argc, char **argv)
{
    RegisterFeatures(FeatureFactories());
    return RunProgram(argc, argv);
}
