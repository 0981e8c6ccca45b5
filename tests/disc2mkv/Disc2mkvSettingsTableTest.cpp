// The section "Disc2mkv" as the settings file sees it.
#include "disc2mkv/Disc2mkvSettingsTable.h"
#include "disc2mkv/DiscShared.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(Disc2mkvSettingsTable, EveryKeyReachesItsVariable)
{
    TSettingsRegistry registry;
    RegisterDisc2mkvSettings(registry);
    EXPECT_EQ(registry.BoundNames().size(), 24);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());

    auto binding = [&registry](const char *key) { return registry.Find("Disc2mkv", key); };
    binding("PreTrackFlagDefault")->set(QString("btUndetermined"));
    binding("MinPlayDuration")->set(qint64(300));
    binding("Attach_QPFile")->set(true);
    binding("PreSelectLangsIETF")->set(QStringList({"de", "not a tag", "en-us"}));
    const TDisc2mkvSettings s = Disc2mkvSettings();
    EXPECT_EQ(s.PreTrackFlagDefault, btUndetermined);
    EXPECT_EQ(s.MinPlayDuration, 300);
    EXPECT_TRUE(s.Attach_QPFile);
    EXPECT_EQ(s.PreSelectLangsIETF, QStringList({"de", "en-US"}));
    EXPECT_EQ(std::get<QString>(binding("PreTrackFlagDefault")->get()), "btUndetermined");
    EXPECT_EQ(std::get<QString>(binding("DeleteTempFolder")->get()), "btFalse");
    EXPECT_EQ(std::get<qint64>(binding("MinPlayDuration")->get()), 300);
    SetDisc2mkvSettings(TDisc2mkvSettings());
}

} // namespace
