// The settings file as the program reads and writes it: after one run it holds no password.
#include "common/TestSupport.h"
#include "database/ChapterDBSettingsTable.h"
#include "database/ChapterDataBase.h"
#include "database/DatabasePassword.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "shell/SecretStore.h"
#include "common/MariaDbServer.h"
#include "common/MemorySecrets.h"
#include "shell/StatusBar.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using MemoryStore = testsupport::MemorySecrets;

class SettingsPasswordsTest : public ::testing::TestWithParam<bool>
{
};

// Both passwords typed into the settings file are gone from it as soon as it was read, with a
// secret service or without one (they used to stay in the clear for the whole run, and after a
// killed run for good); the server password serves the run either way and is kept in the secret
// service when one runs.
TEST_P(SettingsPasswordsTest, SettingsFileHoldsNoPasswordAfterOneRun)
{
    auto owned = std::make_unique<MemoryStore>();
    MemoryStore *store = owned.get();
    store->service = GetParam();
    SetSecretStore(std::move(owned));
    const TChapterDBServer before = ChapterDBServer();

    const QString path = testsupport::makeTempDir(QStringLiteral("dbpass")) + "/Morvane.ini";
    testsupport::writeFile(path, "[Morvane]\n[Chapter_Database]\nServer_Host=db.example\nServer_User=morvane\n"
                                 "Server_Pass=server-s3cret\nUser_Pass=user-s3cret\n");
    TSettingsRegistry registry;
    RegisterChapterDBServerSettings(registry);
    RegisterDBUserPasswordSetting(registry);
    TSettingsFile file(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(file.Load(path), QString());
    // Out of the file at once, not only at the close.
    const QByteArray running = testsupport::readFile(path);
    EXPECT_FALSE(running.contains("s3cret")) << running.toStdString();
    EXPECT_TRUE(running.contains("Server_User=morvane")) << running.toStdString();
    ASSERT_EQ(file.Save(path), QString());

    const QByteArray text = testsupport::readFile(path);
    EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
    TIniDocument doc;
    ASSERT_TRUE(doc.LoadFromFile(path));
    EXPECT_EQ(doc.Value("Chapter_Database", "Server_Pass"), QString(""));
    EXPECT_EQ(doc.Value("Chapter_Database", "User_Pass"), QString(""));
    EXPECT_EQ(doc.Value("Chapter_Database", "Server_User"), QString("morvane"));

    EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");
    EXPECT_EQ(RememberedDBServerPassword(), GetParam() ? "server-s3cret" : "");
    EXPECT_EQ(RememberedDBUserPassword(), GetParam() ? "user-s3cret" : "");

    // The next run reads the empty key and keeps the password it has.
    ASSERT_EQ(file.Load(path), QString());
    EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");

    SetChapterDBServerHost(before.Host);
    SetChapterDBServerUser(before.User);
    SetChapterDBServerPassword(before.Password);
    SetSecretStore(nullptr);
}

bool connects(const TChapterDBServer &server, QString *error)
{
    TChapterDataBase db;
    const bool ok = db.ConnectDataBase(dbhBuiltInServer, QString(), server);
    *error = db.ErrorText;
    return ok;
}

// The server account's password typed into the file, against the private server: it leaves the
// file at start and serves the run from memory; without a service the status line says that it
// will not be kept, and the next run has none.
TEST_P(SettingsPasswordsTest, ServerPasswordLeavesTheFileAtStartAndServesTheRun)
{
    const bool service = GetParam();
    testsupport::ChapterDbServer *db = testsupport::sharedChapterDb();
    ASSERT_TRUE(db->server.running()) << db->server.error().toStdString();
    auto store = std::make_unique<MemoryStore>();
    store->service = service;
    SetSecretStore(std::move(store));
    const TChapterDBServer before = ChapterDBServer();

    const QString path = testsupport::makeTempDir(QStringLiteral("serverpass")) + "/Morvane.ini";
    testsupport::writeFile(path, QStringLiteral("[Morvane]\n[Chapter_Database]\nServer_Host=127.0.0.1\nServer_Port=%1\n"
                                                "Server_Database=%2\nServer_User=%3\nServer_Pass=%4\n")
                                     .arg(db->server.port())
                                     .arg(db->database, db->user, db->password)
                                     .toUtf8());
    SetChapterDBServerPassword(QString());
    SetStatusText(StatusColorDefault, QString());

    TSettingsRegistry registry;
    RegisterChapterDBServerSettings(registry);
    TSettingsFile file(TSettingsKeyTable::Instance(), registry);
    ASSERT_EQ(file.Load(path), QString());

    const QByteArray running = testsupport::readFile(path);
    EXPECT_FALSE(running.contains(db->password.toUtf8())) << running.toStdString();
    EXPECT_TRUE(running.contains("Server_User=" + db->user.toUtf8()));
    if (service) {
        EXPECT_EQ(StatusText(), QString());
    } else {
        EXPECT_EQ(StatusText(), ServerPasswordNotKeptText());
        EXPECT_EQ(StatusColor(), StatusColorError);
    }
    QString error;
    EXPECT_TRUE(connects(ChapterDBServer(), &error)) << error.toStdString();
    // Said once more after the page first used the server (a file opened at start hides the
    // first word), and then no more.
    for (int use = 0; use < 2; ++use) {
        SetStatusText(StatusColorDefault, QString());
        SayServerPasswordNotKeptAtFirstUse();
        EXPECT_EQ(StatusText(), !service && use == 0 ? ServerPasswordNotKeptText() : QString());
    }

    ASSERT_EQ(file.Save(path), QString());
    EXPECT_FALSE(testsupport::readFile(path).contains(db->password.toUtf8()));

    // The next run: the empty key says nothing; the password comes from the service or is gone.
    SetChapterDBServerPassword(QString());
    SetStatusText(StatusColorDefault, QString());
    ASSERT_EQ(file.Load(path), QString());
    EXPECT_EQ(StatusText(), QString());
    TChapterDBServer next = ChapterDBServer();
    next.Password = RememberedDBServerPassword();
    EXPECT_EQ(connects(next, &error), service) << error.toStdString();
    if (!service) {
        EXPECT_TRUE(error.contains(QLatin1String("Access denied"))) << error.toStdString();
    }

    SetChapterDBServerHost(before.Host);
    SetChapterDBServerPort(before.Port);
    SetChapterDBServerDatabase(before.DataBase);
    SetChapterDBServerUser(before.User);
    SetChapterDBServerPassword(before.Password);
    SetSecretStore(nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutService, SettingsPasswordsTest, ::testing::Bool());

} // namespace
