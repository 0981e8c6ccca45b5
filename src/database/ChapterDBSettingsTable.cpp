/*
 * Links the server keys of one settings section to the process-wide server record of the chapter
 * database. Each table entry pairs a key with a reader that fetches the current value through
 * ChapterDBServer() and a writer that passes a new value to a setter, so no copy of the settings
 * is kept here. The password is registered apart from the table, by a call of its own.
 */
#include "ChapterDBSettingsTable.h"

#include "ChapterDataBase.h"
#include "DatabasePassword.h"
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
            {"Server_TLS", BindBool([] { return ChapterDBServer().TlsRequired; },
                                    [](bool v) {
                                        // The TLS setter takes its four values together, so this
                                        // writer hands the other three back unchanged, and the TLS
                                        // keys may arrive in any order without undoing each other.
                                        // s refers to the live record, so those three are assigned
                                        // to themselves, which leaves a QString as it was.
                                        const TChapterDBServer &s = ChapterDBServer();
                                        SetChapterDBServerTls(v, s.TlsCA, s.TlsCert, s.TlsKey);
                                    })},
            {"Server_TLS_CA", BindText([] { return ChapterDBServer().TlsCA; },
                                       [](const QString &v) {
                                           const TChapterDBServer &s = ChapterDBServer();
                                           SetChapterDBServerTls(s.TlsRequired, v, s.TlsCert, s.TlsKey);
                                       })},
            {"Server_TLS_Cert", BindText([] { return ChapterDBServer().TlsCert; },
                                         [](const QString &v) {
                                             const TChapterDBServer &s = ChapterDBServer();
                                             SetChapterDBServerTls(s.TlsRequired, s.TlsCA, v, s.TlsKey);
                                         })},
            {"Server_TLS_Key", BindText([] { return ChapterDBServer().TlsKey; },
                                        [](const QString &v) {
                                            const TChapterDBServer &s = ChapterDBServer();
                                            SetChapterDBServerTls(s.TlsRequired, s.TlsCA, s.TlsCert, v);
                                        })},
        });
    // The password goes to the secret service, not back to the file.
    RegisterDBServerPasswordSetting(registry);
}
