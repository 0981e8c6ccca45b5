// One account per name, also when the name was taken between the check and the insert (two
// clients racing): the server's unique key refuses the second.
#include "ChapterDbFixture.h"

TEST_F(ChapterDbTest, SecondAccountOfANameIsRefusedByTheServer)
{
    ASSERT_TRUE(cdb.ConnectDataBase(dbhBuiltInServer, QStringLiteral("/nonexistent/Data/MySQL")));
    // As if another client had created "zoe" after this one asked.
    ASSERT_FALSE(cdb.UserNameExists(QStringLiteral("zoe")));
    ASSERT_TRUE(admin(QStringLiteral("INSERT INTO users (u_name,u_pass,u_email) VALUES ('zoe','x','')")));
    EXPECT_FALSE(cdb.CreateUserAccount(QStringLiteral("zoe"), QStringLiteral("pw"), QStringLiteral("z@example.org")));
    EXPECT_TRUE(cdb.ErrorText.contains(QStringLiteral("Duplicate entry"))) << cdb.ErrorText.toStdString();
    EXPECT_EQ(count(QStringLiteral("users WHERE u_name='zoe'")), 1);
    EXPECT_EQ(count(QStringLiteral("logs")), 0);
}
