/*
 * Fills the feature table's two store slots with lambdas; each call makes a new store for the
 * given path with new.
 */
#include "StoreFactories.h"

#include "Favorites.h"
#include "HotKeys.h"
#include "shell/FeatureServices.h"

void RegisterSettingsStores(TFeatureFactories &f)
{
    f.Favorites = [](const QString &path) -> IFavorites * { return new TFavorites(path); };
    f.HotKeys = [](const QString &path) -> IHotKeys * { return new THotKeys(path); };
}
