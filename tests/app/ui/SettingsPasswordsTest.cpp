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

#include <QCoreApplication>
#include <QHash>
#include <QTest>

#include <optional>
#include <gtest/gtest.h>

namespace {

using MemoryStore = testsupport::MemorySecrets;

// The secret service: running, none, or running but taking nothing (a locked store).
enum class TService { Takes, None, Locked };

class SettingsPasswordsTest : public ::testing::TestWithParam<TService>
{
};

std::unique_ptr<MemoryStore> storeFor(TService service)
{
    auto store = std::make_unique<MemoryStore>();
    store->service = service != TService::None;
    store->locked = service == TService::Locked;
    return store;
}

// What the page would get for its log-in field (the stand-in answers at once).
QString rememberedUserPassword()
{
    std::optional<QString> got;
    AskRememberedDBUserPassword(nullptr, [&got](const QString &password) { got = password; });
    EXPECT_TRUE(got.has_value());
    return got.value_or(QStringLiteral("(no answer)"));
}

// What the secret service holds of the server's password.
QString storedServerPassword()
{
    QString got;
    SecretStore().Read(QStringLiteral("Chapter_Database.Server_Pass"), nullptr, [&got](const TSecretAnswer &a) {
        got = a.Value;
    });
    return got;
}

// The window draws the status line: what waited for its word runs.
void drawStatusLine()
{
    StatusTextDrawn(StatusText());
    QCoreApplication::processEvents();
}

// A secret service that holds its answers until the test gives them, and a settings file with
// both passwords typed in.
struct THeldService
{
    MemoryStore *store = nullptr;
    QString path;
    QByteArray stored = "[Morvane]\n[Chapter_Database]\nServer_Host=db.example\nServer_User=morvane\n"
                        "Server_Pass=server-s3cret\nUser_Pass=user-s3cret\n";

    explicit THeldService(const QString &hint)
    {
        auto owned = std::make_unique<MemoryStore>();
        store = owned.get();
        store->hold = true;
        SetSecretStore(std::move(owned));
        SetChapterDBServerPassword(QString());
        SetStatusText(StatusColorDefault, QString());
        path = testsupport::makeTempDir(hint) + "/Morvane.ini";
        testsupport::writeFile(path, stored);
    }
};

// The owners of both passwords, as the program registers them.
struct TPasswordOwners
{
    TSettingsRegistry registry;
    TPasswordOwners()
    {
        RegisterChapterDBServerSettings(registry);
        RegisterDBUserPasswordSetting(registry);
    }
};

// Both passwords typed into the settings file leave it once their holder has them: as soon as it
// was read where the secret service took them, also when the reading stopped at a colour before
// their section; without a service, or with one that takes nothing, once the window has drawn the
// word that names both (the login password used to be dropped without a word), never before.
// Both serve the run either way. What the reading did not reach keeps its text.
TEST_P(SettingsPasswordsTest, SettingsFileHoldsNoPasswordAfterOneRun)
{
    const bool service = GetParam() == TService::Takes;
    const QString word = service ? QString() : PasswordsNotKeptText(true, true, GetParam() == TService::Locked);
    const TChapterDBServer before = ChapterDBServer();
    for (const QByteArray &stop : {QByteArray(), QByteArray("ColorTimeError=notacolour\n")}) {
        SCOPED_TRACE(stop.toStdString());
        SetSecretStore(storeFor(GetParam()));
        SetChapterDBServerPassword(QString());
        SetStatusText(StatusColorDefault, QString());

        const QString path = testsupport::makeTempDir(QStringLiteral("dbpass")) + "/Morvane.ini";
        testsupport::writeFile(path, "[Morvane]\n" + stop + "[Chapter_Database]\nServer_Host=db.example\n"
                                     "Server_User=morvane\nServer_Pass=server-s3cret\nUser_Pass=user-s3cret\n");
        TSettingsRegistry registry;
        TColor timeError = 0;
        registry.Bind("Morvane", "ColorTimeError", BindColorVar(timeError));
        RegisterChapterDBServerSettings(registry);
        RegisterDBUserPasswordSetting(registry);
        TSettingsFile file(TSettingsKeyTable::Instance(), registry);
        const QString error = file.Load(path);
        EXPECT_EQ(error.isEmpty(), stop.isEmpty()) << error.toStdString();
        // Out of the file at once where the service took them, else once the word was drawn.
        EXPECT_EQ(testsupport::readFile(path).contains("s3cret"), !service);
        EXPECT_EQ(StatusText(), word);
        drawStatusLine();
        const QByteArray running = testsupport::readFile(path);
        EXPECT_FALSE(running.contains("s3cret")) << running.toStdString();
        EXPECT_TRUE(running.contains("Server_User=morvane")) << running.toStdString();
        EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");
        EXPECT_EQ(rememberedUserPassword(), "user-s3cret");
        ASSERT_EQ(file.Save(path), QString());

        const QByteArray text = testsupport::readFile(path);
        EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
        TIniDocument doc;
        ASSERT_TRUE(doc.LoadFromFile(path));
        EXPECT_EQ(doc.Value("Chapter_Database", "Server_Pass"), QString(""));
        EXPECT_EQ(doc.Value("Chapter_Database", "User_Pass"), QString(""));
        EXPECT_EQ(doc.Value("Chapter_Database", "Server_User"), QString("morvane"));
        EXPECT_EQ(doc.Value("Chapter_Database", "Server_Host"), QString("db.example"));
        if (!stop.isEmpty()) {
            EXPECT_EQ(doc.Value("Morvane", "ColorTimeError"), QString("notacolour"));
        }

        EXPECT_EQ(storedServerPassword(), service ? "server-s3cret" : "");
        // The next run reads the empty keys and keeps the passwords it has.
        SetStatusText(StatusColorDefault, QString());
        EXPECT_EQ(file.Load(path).isEmpty(), stop.isEmpty());
        EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");
        EXPECT_EQ(rememberedUserPassword(), "user-s3cret");
        EXPECT_EQ(StatusText(), QString());
        // Said once more at the first use of the server, then no more.
        for (int use = 0; use < 2; ++use) {
            SetStatusText(StatusColorDefault, QString());
            SayPasswordsNotKeptAtFirstUse();
            EXPECT_EQ(StatusText(), !service && use == 0 ? word : QString());
        }
        ForgetDBUserPassword();
    }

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
    const bool service = GetParam() == TService::Takes;
    const QString word = service ? QString() : PasswordsNotKeptText(true, false, GetParam() == TService::Locked);
    testsupport::ChapterDbServer *db = testsupport::sharedChapterDb();
    ASSERT_TRUE(db->server.running()) << db->server.error().toStdString();
    SetSecretStore(storeFor(GetParam()));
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
    drawStatusLine();

    const QByteArray running = testsupport::readFile(path);
    EXPECT_FALSE(running.contains(db->password.toUtf8())) << running.toStdString();
    EXPECT_TRUE(running.contains("Server_User=" + db->user.toUtf8()));
    if (service) {
        EXPECT_EQ(StatusText(), QString());
    } else {
        EXPECT_EQ(StatusText(), word);
        EXPECT_EQ(StatusColor(), StatusColorError);
    }
    QString error;
    EXPECT_TRUE(connects(ChapterDBServer(), &error)) << error.toStdString();
    // Said once more after the page first used the server (a file opened at start hides the
    // first word), and then no more.
    for (int use = 0; use < 2; ++use) {
        SetStatusText(StatusColorDefault, QString());
        SayPasswordsNotKeptAtFirstUse();
        EXPECT_EQ(StatusText(), !service && use == 0 ? word : QString());
    }

    ASSERT_EQ(file.Save(path), QString());
    EXPECT_FALSE(testsupport::readFile(path).contains(db->password.toUtf8()));

    // The next run: the empty key says nothing; the password comes from the service or is gone.
    SetChapterDBServerPassword(QString());
    SetStatusText(StatusColorDefault, QString());
    ASSERT_EQ(file.Load(path), QString());
    EXPECT_EQ(StatusText(), QString());
    TChapterDBServer next = ChapterDBServer();
    next.Password = storedServerPassword();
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

// Both passwords typed into the settings file while the secret service takes its time: it answers
// after the user unlocked it, never, refuses, its prompt is cancelled, the bus gives up, or it
// answers after the run has ended. Nothing waits for it and the passwords serve the run at once;
// they stay in the file until the service took them, the status line says after a while that it
// has not answered, and then what it answered. A refusal is the refusal of a service that answers
// at once: they serve this run only and leave the file once that was said.
TEST(SettingsPasswordsLateTest, ALateSecretServiceMovesThePasswordsWhenItAnswers)
{
    enum class TEnd { Stored, RunOnly, InFile };
    struct TRow
    {
        const char *name;
        std::optional<TSecretOutcome> answer; // none: the service never answers
        bool afterTheRun;                     // answers once the settings file object is gone
        TEnd end;
        QString word; // the status line after the answer
    };
    const TRow rows[] = {
        {"answers after the user unlocked it", TSecretOutcome::Done, false, TEnd::Stored,
         PasswordsStoredLateText(true, true)},
        {"never answers", std::nullopt, false, TEnd::InFile, PasswordsNotAnsweredText(true, true)},
        {"refuses (a locked store)", TSecretOutcome::Refused, false, TEnd::RunOnly, PasswordsNotKeptText(true, true, true)},
        {"the unlock prompt cancelled", TSecretOutcome::Refused, false, TEnd::RunOnly,
         PasswordsNotKeptText(true, true, true)},
        {"the bus gives up", TSecretOutcome::NoService, false, TEnd::RunOnly, PasswordsNotKeptText(true, true, false)},
        {"answers after the run ended", TSecretOutcome::Done, true, TEnd::InFile, PasswordsNotAnsweredText(true, true)},
    };
    const TChapterDBServer before = ChapterDBServer();
    SetSecretServicePatience(50);
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.name);
        const THeldService held(QStringLiteral("latepass"));
        MemoryStore *store = held.store;
        const QString &path = held.path;
        const QByteArray &stored = held.stored;
        {
            TPasswordOwners owners;
            TSettingsFile file(TSettingsKeyTable::Instance(), owners.registry);
            ASSERT_EQ(file.Load(path), QString());
            // Nothing waited; both serve the run; the file keeps them; nothing said yet.
            EXPECT_EQ(store->held.size(), 2);
            EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");
            EXPECT_EQ(rememberedUserPassword(), "user-s3cret");
            EXPECT_EQ(testsupport::readFile(path), stored);
            EXPECT_EQ(StatusText(), QString());
            ASSERT_TRUE(QTest::qWaitFor([] { return StatusText() == PasswordsNotAnsweredText(true, true); }, 30000))
                << StatusText().toStdString();
            drawStatusLine();
            EXPECT_EQ(testsupport::readFile(path), stored);

            // A locked store refuses by itself; the other answers are given as they come.
            store->locked = std::string(row.name).find("a locked store") != std::string::npos;
            if (store->locked)
                store->AnswerHeld();
            else if (row.answer && !row.afterTheRun)
                store->AnswerHeld(*row.answer);
            EXPECT_EQ(StatusText(), row.word);
            store->hold = !row.answer || row.afterTheRun; // a service that answered now answers at once
            drawStatusLine();
            const QByteArray running = testsupport::readFile(path);
            EXPECT_EQ(running.contains("s3cret"), row.end == TEnd::InFile) << running.toStdString();
            EXPECT_EQ(rememberedUserPassword(), "user-s3cret");
            // The close keeps what the service has not taken.
            ASSERT_EQ(file.Save(path), QString());
        }
        if (row.answer && row.afterTheRun)
            store->AnswerHeld(*row.answer);
        const QByteArray closed = testsupport::readFile(path);
        EXPECT_EQ(closed.contains("Server_Pass=server-s3cret"), row.end == TEnd::InFile) << closed.toStdString();
        EXPECT_EQ(closed.contains("User_Pass=user-s3cret"), row.end == TEnd::InFile) << closed.toStdString();
        EXPECT_TRUE(closed.contains("Server_User=morvane")) << closed.toStdString();
        const bool inService = row.answer == TSecretOutcome::Done;
        EXPECT_EQ(store->secrets.value("Chapter_Database.Server_Pass"), inService ? "server-s3cret" : "");
        EXPECT_EQ(store->secrets.value("Chapter_Database.User_Pass"), inService ? "user-s3cret" : "");
        store->held.clear();
        ForgetDBUserPassword();
        SayPasswordsNotKeptAtFirstUse(); // this run's word said, for the next run's test
        SetStatusText(StatusColorDefault, QString());
    }
    SetSecretServicePatience(3000);
    SetChapterDBServerHost(before.Host);
    SetChapterDBServerUser(before.User);
    SetChapterDBServerPassword(before.Password);
    SetSecretStore(nullptr);
}

// The session bus ends while the secret service answers: the answers still on their way are lost
// with it, though the service may have stored the passwords. They used to count as "not kept"
// (which the status line said of a password the keyring held) and left the file. Now they stay
// in the file and serve the run, the status line says where each is, and the close keeps them
// in the file for the next start.
TEST(SettingsPasswordsLateTest, TheBusEndingWhileTheServiceAnswersLeavesThePasswordsInTheFile)
{
    const QString server = QStringLiteral("Chapter_Database.Server_Pass"), user = QStringLiteral("Chapter_Database.User_Pass");
    const struct
    {
        const char *name;
        bool serverStored; // answered before the bus ended
        QString word;
    } rows[] = {
        {"the server's stored, the user's lost", true, PasswordsBusEndedText(false, true, true, false)},
        {"both lost", false, PasswordsBusEndedText(true, true)},
    };
    const TChapterDBServer before = ChapterDBServer();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const THeldService held(QStringLiteral("buspass"));
        MemoryStore *store = held.store;
        const QString &path = held.path;
        {
            TPasswordOwners owners;
            TSettingsFile file(TSettingsKeyTable::Instance(), owners.registry);
            ASSERT_EQ(file.Load(path), QString());
            ASSERT_EQ(store->held.size(), 2);
            if (row.serverStored)
                store->AnswerKey(server);
            else
                store->AnswerLostWithTheBus(server);
            store->AnswerLostWithTheBus(user);
            EXPECT_EQ(StatusText(), row.word);
            EXPECT_TRUE(row.word.contains("User_Pass") && row.word.contains("stay"));
            drawStatusLine();
            const QByteArray running = testsupport::readFile(path);
            EXPECT_TRUE(running.contains("User_Pass=user-s3cret")) << running.toStdString();
            EXPECT_EQ(ChapterDBServer().Password, "server-s3cret");
            EXPECT_EQ(rememberedUserPassword(), "user-s3cret");
            // The bus is gone at the close: no service answers.
            ASSERT_EQ(file.Save(path), QString());
        }
        const QByteArray closed = testsupport::readFile(path);
        EXPECT_TRUE(closed.contains("Server_Pass=server-s3cret")) << closed.toStdString();
        EXPECT_TRUE(closed.contains("User_Pass=user-s3cret")) << closed.toStdString();
        store->held.clear();
        ForgetDBUserPassword();
        SayPasswordsNotKeptAtFirstUse();
        SetStatusText(StatusColorDefault, QString());
    }
    SetChapterDBServerHost(before.Host);
    SetChapterDBServerUser(before.User);
    SetChapterDBServerPassword(before.Password);
    SetSecretStore(nullptr);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutService, SettingsPasswordsTest,
                         ::testing::Values(TService::Takes, TService::None, TService::Locked));

} // namespace
