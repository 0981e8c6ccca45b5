#include "ChapterDBSettingsTable.h"

#include "ChapterDataBase.h"
#include "settings/SettingsKeysInterface.h"

void RegisterChapterDBServerSettings(TSettingsRegistry &registry)
{
    registry.BindTable(
        QStringLiteral("Chapter_Database"),
        {
            {"Server_Host", BindText([] { return ChapterDBServer().Host; }, SetChapterDBServerHost)},
            {"Server_Port", BindInt([] { return qint64(ChapterDBServer().Port); },
                                    [](qint64 v) { SetChapterDBServerPort(int(v)); })},
            {"Server_Database", BindText([] { return ChapterDBServer().DataBase; }, SetChapterDBServerDatabase)},
            {"Server_User", BindText([] { return ChapterDBServer().User; }, SetChapterDBServerUser)},
            {"Server_Pass", BindText([] { return ChapterDBServer().Password; }, SetChapterDBServerPassword)},
        });
}
