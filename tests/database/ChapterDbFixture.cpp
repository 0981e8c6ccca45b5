/*
 * Brings the shared chapter database into a known state before a test and gives the test two ways
 * into it. SetUp empties the tables, seeds five users and points the process-wide server settings
 * at the test server. The tests then act through cdb, as the program does, while admin, value,
 * count and addMovie use the server's root connection, so what one side wrote can be checked from
 * the other.
 */
#include "ChapterDbFixture.h"

void ChapterDbTest::SetUp()
{
    m_db = testsupport::sharedChapterDb();
    ASSERT_TRUE(m_db->server.running()) << "test MariaDB server: " << m_db->server.error().toStdString() << " "
                                        << m_db->server.lastAdminError().toStdString();
    // Tests expect the first added movie to have id 1 and the first new account id 6, so clearing
    // must also start the ids afresh.
    ASSERT_TRUE(m_db->clearTables()) << m_db->server.lastAdminError().toStdString();
    for (const SeedUser &u : {SeedAdmin, SeedGrabber, SeedAlice, SeedBob, SeedCarol})
        ASSERT_TRUE(admin(QStringLiteral("INSERT INTO users (u_id,u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
                                         "VALUES (?,?,?,?,?,?,0)"),
                          {u.id, QString::fromLatin1(u.name),
                           TChapterDataBase::PasswordDigest(QString::fromLatin1(u.password)),
                           QString::fromLatin1(u.name) + QStringLiteral("@example.org"), u.level, u.uploads}));

    SetChapterDBServerHost(QStringLiteral("127.0.0.1"));
    SetChapterDBServerPort(m_db->server.port());
    SetChapterDBServerDatabase(m_db->database);
    SetChapterDBServerUser(m_db->user);
    SetChapterDBServerPassword(m_db->password);
}

bool ChapterDbTest::admin(const QString &sql, const QVariantList &values)
{
    // The statements name tables without a database, so USE comes first; if it fails, the
    // statement itself is not run.
    const bool ok = server().adminExec(QStringLiteral("USE ") + m_db->database) && server().adminExec(sql, values);
    if (!ok)
        ADD_FAILURE() << sql.toStdString() << ": " << server().lastAdminError().toStdString();
    return ok;
}

QVariant ChapterDbTest::value(const QString &sql, const QVariantList &values)
{
    server().adminExec(QStringLiteral("USE ") + m_db->database);
    return server().adminValue(sql, values);
}

qint64 ChapterDbTest::count(const QString &where)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM ") + where).toLongLong();
}

int ChapterDbTest::addMovie(int uid, const QString &title, const QString &episode, int disc, const QString &lang,
                            const QString &fps, bool chapnaming, int downloads, const QVariant &cgid,
                            const QString &chapters)
{
    // A null QString would be bound as SQL NULL, so a missing episode is turned into an empty
    // text. The tags are left NULL.
    admin(QStringLiteral("INSERT INTO movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
                         "m_langietf,m_notes,m_downloads,m_chapnaming,m_fps,m_cgid,m_chaps,m_tags) "
                         "VALUES (?,?,?,?,'01:30:00.000000000',1,12,?,'',?,?,?,?,?,NULL)"),
          {uid, disc, title, episode.isNull() ? QStringLiteral("") : episode, lang, downloads, chapnaming ? 1 : 0, fps,
           cgid.isValid() ? cgid : SqlNull(QMetaType::Int), TChapterDataBase::PackBlob(chapters)});
    // The new row has the highest id, as ids grow and nobody else inserts meanwhile.
    return value(QStringLiteral("SELECT MAX(m_id) FROM movies")).toInt();
}

bool ChapterDbTest::login(const SeedUser &user)
{
    // May be called again on a connected cdb to change the user, as tests with several users do.
    return cdb.ConnectDataBase(dbhBuiltInServer, QStringLiteral("/nonexistent/Data/MySQL"))
           && cdb.LoginUser(QString::fromLatin1(user.name), QString::fromLatin1(user.password));
}

QString ChapterDbTest::connectionId()
{
    cdb.SQLText = {{QStringLiteral("SELECT CONNECTION_ID() AS cid"), {}}};
    return cdb.OpenQuery() ? cdb.FieldAsString(QStringLiteral("cid")) : QString();
}
