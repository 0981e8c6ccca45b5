#include "StoreFactories.h"

#include "Favorites.h"
#include "HotKeys.h"

void RegisterSettingsStores()
{
    TFeatureFactories &f = FeatureFactories();
    f.Favorites = [](const QString &path) -> IFavorites * { return new TFavorites(path); };
    f.HotKeys = [](const QString &path) -> IHotKeys * { return new THotKeys(path); };
}
