// The section "Disc2mkv" as the settings file sees it.
#include "disc2mkv/Disc2mkvSettingsTable.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

// Sets values through the registry and reads them back from the settings structures, then the
// other way round, so that a key bound to the wrong variable shows up.
TEST(Disc2mkvSettingsTable, EveryKeyReachesItsVariable)
{
    TSettingsRegistry registry;
    RegisterDisc2mkvSettings(registry);
    // The sum is 37 bound keys; registering or dropping one means changing it here.
    EXPECT_EQ(registry.BoundNames().size(), 24 + 4 + 9);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());

    auto binding = [&registry](const char *key) { return registry.Find("Disc2mkv", key); };
    binding("PreTrackFlagDefault")->set(QString("btUndetermined"));
    binding("MinPlayDuration")->set(qint64(300));
    binding("Attach_QPFile")->set(true);
    // The list is filtered on the way in: the entry that is no language tag is dropped, and
    // "en-us" gets its usual spelling "en-US".
    binding("PreSelectLangsIETF")->set(QStringList({"de", "not a tag", "en-us"}));
    const TDisc2mkvSettings s = Disc2mkvSettings();
    EXPECT_EQ(s.PreTrackFlagDefault, btUndetermined);
    EXPECT_EQ(s.MinPlayDuration, 300);
    EXPECT_TRUE(s.Attach_QPFile);
    EXPECT_EQ(s.PreSelectLangsIETF, QStringList({"de", "en-US"}));
    EXPECT_EQ(std::get<QString>(binding("PreTrackFlagDefault")->get()), "btUndetermined");
    // Not set above, so this is the default, given by its name rather than as a number.
    EXPECT_EQ(std::get<QString>(binding("DeleteTempFolder")->get()), "btFalse");
    EXPECT_EQ(std::get<qint64>(binding("MinPlayDuration")->get()), 300);
    // The settings are global to the process; without this, later tests would start from the
    // values set here.
    SetDisc2mkvSettings(TDisc2mkvSettings());

    // The pages' variables: names by the key's list, numbers cut to the variable.
    registry.Find("DVD2mkv", "DVD2mkvMode")->set(QString("dem1Click"));
    registry.Find("DVD2mkv", "IgnoreLastVobID_Time")->set(qint64(500));
    registry.Find("BD2mkv", "TrackEditTool")->set(QString("teteac3to"));
    registry.Find("BD2mkv", "UseCovers")->set(false);
    EXPECT_EQ(DVD2mkvSettings().DVD2mkvMode, dem1Click);
    EXPECT_EQ(DVD2mkvSettings().IgnoreLastVobID_Time, 500);
    EXPECT_TRUE(DVD2mkvSettings().VobDemux); // the other fields stay
    EXPECT_EQ(BD2mkvSettings().TrackEditTool, teteac3to);
    EXPECT_FALSE(BD2mkvSettings().UseCovers);
    // A key left alone must still show its default after its neighbours have been changed.
    EXPECT_EQ(std::get<QString>(registry.Find("BD2mkv", "BDEditMode")->get()), "demBatch");
    SetDVD2mkvSettings(TDVD2mkvSettings());
    SetBD2mkvSettings(TBD2mkvSettings());
}

} // namespace
