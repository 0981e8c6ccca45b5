#pragma once
// Tests against the real chapter database: one private MariaDB server per test program, the
// tables emptied and seeded before every test, the program logging in with a per-run account.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>

#include "common/MariaDbServer.h"
#include "common/TestSupport.h"
#include "database/ChapterDataBase.h"

// Seeded users: id, name and password as typed.
struct SeedUser
{
    int id;
    const char *name;
    const char *password;
    int level;
    int uploads;
};
inline constexpr SeedUser SeedAdmin{1, "admin", "admin-pw", 2, 0};
inline constexpr SeedUser SeedGrabber{2, "ChapterGrabber", "cg-pw", 7, 2};
inline constexpr SeedUser SeedAlice{3, "alice", "alice-pw", 7, 5};
inline constexpr SeedUser SeedBob{4, "bob", "bob-pw", 7, 2};
inline constexpr SeedUser SeedCarol{5, "carol", "carol-pw", 7, 0};

class ChapterDbTest : public ::testing::Test
{
protected:
    void SetUp() override;

    testsupport::MariaDbServer &server() { return m_db->server; }
    // A value read as root from the chapter database.
    QVariant value(const QString &sql, const QVariantList &values = {});
    qint64 count(const QString &where);
    bool admin(const QString &sql, const QVariantList &values = {});
    // Inserts a record as root; returns its id.
    int addMovie(int uid, const QString &title, const QString &episode, int disc, const QString &lang,
                 const QString &fps, bool chapnaming, int downloads, const QVariant &cgid = QVariant(),
                 const QString &chapters = QStringLiteral("<Chapters/>"));

    bool login(const SeedUser &user);
    // The server's id of the program's connection.
    QString connectionId();

    testsupport::ChapterDbServer *m_db = nullptr;
    TChapterDataBase cdb;
};
