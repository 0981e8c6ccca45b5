// The multi-MKV variables as the settings file sees them.
#include "mktools/MultiMkvJob.h"
#include "mktools/MultiMkvSettingsTable.h"
#include "mktools/MultiMkvWorker.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

// Writes go through the registry entries and are read back through the unit's own accessors, which
// shows that both reach the same storage and no copy.
TEST(MultiMkvSettingsTable, KeysReachTheUnitVariables)
{
    TSettingsRegistry registry;
    RegisterMultiMkvSettings(registry);
    EXPECT_EQ(registry.BoundNames().size(), 5);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    // The language outlives this test, so its value is kept here and put back after the check.
    const QString language = MultiMKVLanguage();
    registry.Find("Matroska_MultiMKV", "LngIETF")->set(QString("de"));
    EXPECT_EQ(MultiMKVLanguage(), "de");
    EXPECT_EQ(std::get<QString>(registry.Find("Matroska_MultiMKV", "MTXChapNameTemplate")->get()),
              MTXChapNameTemplate());
    SetMultiMKVLanguage(language);

    // The page's own keys and their defaults.
    MultiMkvPageSettings() = TMultiMkvPageSettings();
    EXPECT_TRUE(std::get<bool>(registry.Find("Matroska_MultiMKV", "LoadChapTagsToEditor")->get()));
    EXPECT_FALSE(std::get<bool>(registry.Find("Matroska_MultiMKV", "ManuallySplitMux")->get()));
    // Setting through the entry has to change the page's struct itself, which is read directly
    // below.
    registry.Find("Matroska_MultiMKV", "ManuallySplitMux")->set(true);
    registry.Find("Matroska_MultiMKV", "PathMkFile")->set(QString("/films/a.mkv"));
    EXPECT_TRUE(MultiMkvPageSettings().ManuallySplitMux);
    EXPECT_EQ(MultiMkvPageSettings().PathMkFile, "/films/a.mkv");
    // Reset once more, so that the changed flag and path do not carry over to later tests in the
    // same process.
    MultiMkvPageSettings() = TMultiMkvPageSettings();
}

} // namespace
