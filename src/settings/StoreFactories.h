#pragma once
// Installs the real key-binding and favourites stores, which the base object makes at start-up.
// Called by the composition root (RegisterFeatures).
struct TFeatureFactories;

void RegisterSettingsStores(TFeatureFactories &factories);
