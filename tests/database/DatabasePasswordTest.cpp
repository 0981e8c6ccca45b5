// The database login password never reaches the settings file.
#include "common/TestSupport.h"
#include "database/DatabasePassword.h"
#include "shell/SecretStore.h"
#include "common/MemorySecrets.h"

#include <QHash>

#include <optional>
#include <gtest/gtest.h>

namespace {

using MemoryStore = testsupport::MemorySecrets;

class DatabasePasswordTest : public ::testing::TestWithParam<bool>
{
};

// What the page would get for its log-in field (the stand-in answers at once).
QString remembered()
{
    std::optional<QString> got;
    AskRememberedDBUserPassword(nullptr, [&got](const QString &password) { got = password; });
    EXPECT_TRUE(got.has_value());
    return got.value_or(QStringLiteral("(no answer)"));
}

bool canBeRemembered()
{
    std::optional<bool> got;
    AskDBPasswordCanBeRemembered(nullptr, [&got](bool can) { got = can; });
    EXPECT_TRUE(got.has_value());
    return got.value_or(false);
}

// A clear password read from an older settings file moves into the secret service (when one
// runs); the value the saver writes back is always empty. Without a service it is remembered for
// this run only, from memory (it used to be dropped at once), and so is one a log-in remembers.
TEST_P(DatabasePasswordTest, ClearPasswordNeverGoesBackToTheFile)
{
    auto owned = std::make_unique<MemoryStore>();
    MemoryStore *store = owned.get();
    store->service = GetParam();
    SetSecretStore(std::move(owned));
    TSettingsRegistry registry;
    RegisterDBUserPasswordSetting(registry);
    const TSettingBinding *b = registry.Find("Chapter_Database", "User_Pass");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->secret);
    EXPECT_TRUE(SettingsBindingFaults(registry).isEmpty());
    b->set(QString("s3cret"));
    EXPECT_EQ(std::get<QString>(b->get()), "");
    EXPECT_EQ(remembered(), "s3cret");
    EXPECT_EQ(canBeRemembered(), GetParam());
    EXPECT_EQ(store->secrets.size(), GetParam() ? 1 : 0);
    // An empty value (the file as this version writes it) leaves the stored one alone.
    b->set(QString());
    EXPECT_EQ(remembered(), "s3cret");
    std::optional<TSecretOutcome> outcome;
    RememberDBUserPassword("other", nullptr, [&outcome](const TSecretAnswer &a) { outcome = a.Outcome; });
    EXPECT_EQ(outcome, GetParam() ? TSecretOutcome::Done : TSecretOutcome::NoService);
    EXPECT_EQ(remembered(), "other");
    ForgetDBUserPassword();
    EXPECT_EQ(remembered(), "");
    SetSecretStore(nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutService, DatabasePasswordTest, ::testing::Bool());

} // namespace
