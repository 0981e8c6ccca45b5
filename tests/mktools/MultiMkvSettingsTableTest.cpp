// The multi-MKV variables as the settings file sees them.
#include "mktools/MultiMkvJob.h"
#include "mktools/MultiMkvSettingsTable.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(MultiMkvSettingsTable, KeysReachTheUnitVariables)
{
    TSettingsRegistry registry;
    RegisterMultiMkvSettings(registry);
    EXPECT_EQ(registry.BoundNames().size(), 2);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    const QString language = MultiMKVLanguage();
    registry.Find("Matroska_MultiMKV", "LngIETF")->set(QString("de"));
    EXPECT_EQ(MultiMKVLanguage(), "de");
    EXPECT_EQ(std::get<QString>(registry.Find("Matroska_MultiMKV", "MTXChapNameTemplate")->get()),
              MTXChapNameTemplate());
    SetMultiMKVLanguage(language);
}

} // namespace
