// The settings file as the program reads and writes it: after one run it holds no password.
#include "common/TestSupport.h"
#include "database/ChapterDBSettingsTable.h"
#include "database/ChapterDataBase.h"
#include "database/DatabasePassword.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "shell/SecretStore.h"
#include "common/MemorySecrets.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using MemoryStore = testsupport::MemorySecrets;

class SettingsPasswordsTest : public ::testing::TestWithParam<bool>
{
};

// Both passwords typed into the settings file are gone from it after one load and save; the
// server password serves the run either way and is kept in the secret service when one runs.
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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutService, SettingsPasswordsTest, ::testing::Bool());

} // namespace
