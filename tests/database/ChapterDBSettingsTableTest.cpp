// The database server keys as the settings file sees them.
#include "database/ChapterDBSettingsTable.h"
#include "database/ChapterDataBase.h"
#include "settings/SettingsKeysInterface.h"

#include <gtest/gtest.h>

namespace {

TEST(ChapterDBSettingsTable, ServerKeysReachTheServerSettings)
{
    TSettingsRegistry registry;
    RegisterChapterDBServerSettings(registry);
    EXPECT_EQ(registry.BoundNames().size(), 9);
    EXPECT_EQ(SettingsBindingFaults(registry), QStringList());
    // The server settings outlive this test, so the values found here are kept and Host and Port
    // are put back at the end.
    const TChapterDBServer before = ChapterDBServer();
    registry.Find("Chapter_Database", "Server_Host")->set(QString("db.example"));
    registry.Find("Chapter_Database", "Server_Port")->set(qint64(3307));
    EXPECT_EQ(ChapterDBServer().Host, "db.example");
    EXPECT_EQ(ChapterDBServer().Port, 3307);
    // Nothing was set through this key, so it must still show the old database name: writing
    // Server_Host and Server_Port touches their own fields.
    EXPECT_EQ(std::get<QString>(registry.Find("Chapter_Database", "Server_Database")->get()), before.DataBase);
    SetChapterDBServerHost(before.Host);
    SetChapterDBServerPort(before.Port);
}

} // namespace
