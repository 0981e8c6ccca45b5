#pragma once
// What other folders use of the settings: each unit registers the table of its settings keys
// (section, key, how to reach the value, the settings-page control) with SettingsRegistry(),
// and its apply routine for the end of its section. The settings file then reads those values
// at start and writes them at close. A store that keeps its own file (key bindings, favourites)
// takes its folder from SettingsFolder(); the key-binding store registers its save as the step
// before the section "MKVToolNix":
//   SettingsRegistry().BeforeSectionSaved("MKVToolNix", "hotkeys", [] { ... });
#include "SettingsFolder.h"
#include "SettingsRegistry.h"
