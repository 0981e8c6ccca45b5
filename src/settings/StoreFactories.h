#pragma once
// Lets the base object make the real key-binding and favourites stores at start-up.
void RegisterSettingsStores();
