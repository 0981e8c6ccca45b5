/*
 * Checks helpers of the database classes that need no connection: sorting error messages into
 * kinds, preparing values and dates for SQL, time and date texts, and the password digest. The
 * error test reuses one TSQL_DB object, so each call must replace the state of the one before.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include "common/TestSupport.h"
#include "database/ChapterDataBase.h"
#include "database/SqlDb.h"

TEST(SqlDb, ErrorKindsByMessage)
{
    // A text that fits both gone-away and during-query counts as sqeGoneAway.
    const struct
    {
        const char *message;
        TSQLErrorType kind;
    } cases[] = {
        {"MySQL server has gone away", sqeGoneAway},
        // The test is case-sensitive: the MariaDB client's own wording is not the MySQL one.
        {"Server has gone away", sqeUnknown},
        {"Lost connection to MySQL server during query", sqeDuringQuery},
        {"server has gone away during query", sqeGoneAway},
        {"Server connect failed: Access denied for user 'x'@'127.0.0.1'", sqeNoConnect},
        {"Table 'chapterdb.movie' doesn't exist", sqeUnknown},
    };
    TSQL_DB db;
    for (const auto &c : cases) {
        db.SQLErrorKind(QString::fromLatin1(c.message), false);
        EXPECT_EQ(db.ErrorKind, c.kind) << c.message;
        EXPECT_EQ(db.ErrorText, QString::fromLatin1(c.message));
    }
    // With true the call reports success: it ignores the message and clears the kind and text of
    // the last case.
    db.SQLErrorKind(QStringLiteral("ignored"), true);
    EXPECT_EQ(db.ErrorKind, sqeNone);
    EXPECT_TRUE(db.ErrorText.isEmpty());
}

TEST(SqlDb, EscapeAndDateTexts)
{
    const struct
    {
        // Doubling only the quote would turn \' into \'', where MySQL reads \' as an escaped quote
        // and the second quote ends the string.
        const char *in, *out;
    } escapes[] = {{"", ""}, {"\\'", "\\\\''"}, {"O'Brien", "O''Brien"}, {"C:\\Dir", "C:\\\\Dir"}};
    for (const auto &c : escapes)
        EXPECT_EQ(TSQL_DB::EscapeSQL(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    const struct
    {
        // The form of the input picks the direction; other separators or one-digit days come back
        // unchanged.
        const char *in, *out;
    } dates[] = {{"24.12.2020", "2020-12-24"}, {"2020-12-24", "24.12.2020"}, {"24/12/2020", "24/12/2020"},
                 {"4.12.2020", "4.12.2020"},   {"2020-12-4", "2020-12-4"},   {"", ""}};
    for (const auto &c : dates)
        EXPECT_EQ(TSQL_DB::ConvertDate(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(SqlDb, LogTimesIgnoreTheLocale)
{
    // setDefault holds for the whole process, so the old default is kept and restored at the end.
    const QLocale before;
    for (const char *name : {"ar_EG", "de_DE", "en_US"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // Without the Unicode option \d matches ASCII digits only, so Arabic digits would fail
        // here.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                        .match(TChapterDataBase::CurrentTimeText())
                        .hasMatch())
            << name << " " << TChapterDataBase::CurrentTimeText().toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$"))
                        .match(TChapterDataBase::CurrentDateText())
                        .hasMatch());
    }
    QLocale::setDefault(before);
}

TEST(SqlDb, PasswordDigestIsLowerHexMd5)
{
    EXPECT_EQ(TChapterDataBase::PasswordDigest(QStringLiteral("secret")), "5eb65d433a752f20d1da4eb86c784c8a");
    EXPECT_EQ(TChapterDataBase::PasswordDigest(QStringLiteral("\u00fc")), "c042f61ef62291f4f32da6697904390a"); // UTF-8 bytes
}
