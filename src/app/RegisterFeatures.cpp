#include "RegisterFeatures.h"

#include "shell/FeatureServices.h"

void RegisterFeatures(TFeatureFactories &factories)
{
    // Every feature is installed here by name, never by a static initializer of its own (the
    // linker drops unreferenced objects of static libraries, and with them such registrations).
    // A feature adds one line, with its interface header and its class's header above, e.g.
    //     factories.Settings = [] { return new TSettings; };
    //     factories.HotKeys = [](const QString &path) { return new THotKeys(path); };
    // No feature is built yet: every entry keeps its do-nothing default.
    Q_UNUSED(factories);
}
