#pragma once
// What other folders use of the settings: each unit registers the table of its settings keys
// (section, key, how to reach the value, the settings-page control) with SettingsRegistry(),
// and its apply routine for the end of its section. The settings file then reads those values
// at start and writes them at close. The stores with files of their own (key bindings,
// favourites) get their paths from the shell, in the folder that SettingsFolder() chose; the
// key-binding store registers its save as the step before the section "MKVToolNix":
//   SettingsRegistry().BeforeSectionSaved("MKVToolNix", "hotkeys", [] { ... });
#include "SettingsFolder.h"
#include "SettingsRegistry.h"

#include <QStringList>

#include <functional>

class TChapterConverter;

// The converter page's table: section "ChapEdit_Converter" read into and written from the
// converter object that `converter` gives (while it gives none the keys stay as stored); `apply`
// runs after the section was read (the page's ApplySettings).
void RegisterChapterConverterSettings(TSettingsRegistry &registry, std::function<TChapterConverter *()> converter,
                                      std::function<void()> apply = {});

// What is wrong with the bindings of a registry: names that are no settings key, and bindings
// whose value is not of their key's kind ("Section.Key: ..."). Empty when all is well; every
// owner's test can ask it about its table.
QStringList SettingsBindingFaults(const TSettingsRegistry &registry);
