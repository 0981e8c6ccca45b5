/*
 * Checks what the chapter database holds after accounts, uploads, edits, downloads and log reads,
 * and who may change it. A typical test logs in through cdb, acts as the program would, and
 * compares the rows with root queries from the fixture; a refused action must leave both the
 * record and the logs as they were. Edits work on a pair of TMovieData, the record as it was shown
 * and the record as wanted, so a test first searches, copies a result and changes the copy. Root
 * statements between the search and the edit play another user who works at the same time.
 */
#include "ChapterDbFixture.h"

#include <functional>

#include <QDate>
#include <QRegularExpression>
#include <zlib.h>

#include "database/DataPacker.h"

namespace {

// Builds a chapter text of a chosen size. The number counts from 1 and the start minute is i % 60
// with two digits, so i = 7 gives chapter 8 at 00:07 and i = 60 gives chapter 61 at 00:00 again;
// the times need not rise, as the text is stored and not parsed here. The umlaut takes two bytes
// in UTF-8, so byte and character counts differ.
QString chaptersXml(int count)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>");
    for (int i = 0; i < count; ++i)
        xml += QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>00:%2:00.000000000"
                              "</ChapterTimeStart><ChapterDisplay><ChapterString>Kapitel %1 \u00e4</ChapterString>"
                              "<ChapLanguageIETF>de</ChapLanguageIETF></ChapterDisplay></ChapterAtom>")
                   .arg(i + 1)
                   .arg(i % 60, 2, 10, QLatin1Char('0'));
    return xml + QStringLiteral("</EditionEntry></Chapters>\n");
}

const QString TagsXml = QStringLiteral("<Tags><Tag><Simple><Name>TITLE</Name><String>x</String></Simple></Tag></Tags>");

} // namespace

TEST_F(ChapterDbTest, AccountsAndTheirLogRows)
{
    ASSERT_TRUE(cdb.ConnectDataBase(dbhBuiltInServer, QString()));
    EXPECT_TRUE(cdb.UserNameExists(QStringLiteral("alice")));
    // The apostrophe in the name would end an SQL string early if the name were pasted into the
    // statement; the empty ErrorText below shows that it was not.
    EXPECT_FALSE(cdb.UserNameExists(QStringLiteral("Dora's")));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());

    ASSERT_TRUE(cdb.CreateUserAccount(QStringLiteral("Dora's"), QStringLiteral("p\u00e4ss"), QStringLiteral("d@x.org")))
        << cdb.ErrorText.toStdString();
    EXPECT_TRUE(cdb.UserNameExists(QStringLiteral("Dora's")));
    // The five seeded users hold ids 1 to 5, so the new account gets 6; level 7 and both counters
    // at 0 are what a new account starts with.
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',u_id,u_pass,u_email,u_level,u_uploads,u_downloads) "
                                   "FROM users WHERE u_name=?"),
                    {QStringLiteral("Dora's")})
                  .toString(),
              QStringLiteral("6|%1|d@x.org|7|0|0").arg(TChapterDataBase::PasswordDigest(QStringLiteral("p\u00e4ss"))));
    // CONCAT_WS skips NULL values together with their separator. The bar at the end of the
    // expected text therefore also shows that l_log is an empty string and not NULL.
    const QString newLog = value(QStringLiteral("SELECT CONCAT_WS('|',l_uid,l_date,l_time,l_action,l_log) FROM logs")).toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^6\\|%1\\|\\d\\d:\\d\\d:\\d\\d\\|new\\|$")
                                       .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))))
                    .match(newLog)
                    .hasMatch())
        << newLog.toStdString();

    ASSERT_TRUE(cdb.LoginUser(QStringLiteral("Dora's"), QStringLiteral("p\u00e4ss")));
    // An empty e-mail or password means "leave it as it is", and the log names what was changed:
    // the third case changes both and logs "email pass".
    const struct
    {
        const char *email, *password, *log;
    } edits[] = {{"d2@x.org", "", "email"}, {"", "new", "pass"}, {"d3@x.org", "newer", "email pass"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.log);
        ASSERT_TRUE(cdb.EditUserAccount(QString::fromLatin1(e.email), QString::fromLatin1(e.password)))
            << cdb.ErrorText.toStdString();
        // cdb keeps its own copy of e-mail and digest, which must follow the stored row after an
        // edit, also for the part that was not edited.
        EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',u_email,u_pass) FROM users WHERE u_id=6")).toString(),
                  cdb.UserEmail + QLatin1Char('|') + cdb.UserPass);
        EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',l_uid,l_uid_edit,l_action,l_log) FROM logs "
                                       "ORDER BY l_id DESC LIMIT 1"))
                      .toString(),
                  QStringLiteral("6|6|edit|") + QLatin1String(e.log));
    }
    EXPECT_EQ(cdb.UserEmail, "d3@x.org");
    EXPECT_EQ(cdb.UserPass, TChapterDataBase::PasswordDigest(QStringLiteral("newer")));
    // Two empty values leave nothing to change, and that is answered with false.
    EXPECT_FALSE(cdb.EditUserAccount(QString(), QString()));
    EXPECT_TRUE(cdb.LoginUser(QStringLiteral("Dora's"), QStringLiteral("newer")));
}

// Uploads store exactly the packed, compressed record; downloads give the text back and count.
TEST_F(ChapterDbTest, UploadDownloadAndCounters)
{
    ASSERT_TRUE(login(SeedAlice));
    // Makes the text longer than 65535 bytes, which the check of the four-byte length below needs.
    const QString chapters = chaptersXml(500);
    TMovieData m;
    // Holds characters with a meaning in SQL strings, LIKE patterns and comments; the title must
    // be stored, found and read back unchanged.
    m.m_title = QStringLiteral("It's a \\ _ % ' OR 1=1 -- title");
    m.m_episode = QStringLiteral("S01E02");
    m.m_duration = QStringLiteral("01:02:03.000000000");
    m.m_chapters = QStringLiteral("500");
    m.m_fps = QStringLiteral("25");
    m.m_chapnaming = true;
    m.m_notes = QStringLiteral("Notes; DROP TABLE movies;");
    m.m_chaps = chapters;
    m.m_tags = TagsXml;
    EXPECT_FALSE(cdb.MovieAlreadyUploaded(m.m_title, m.m_episode));
    ASSERT_TRUE(cdb.UploadMovie(m)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(cdb.UserUploads, SeedAlice.uploads + 1);
    EXPECT_TRUE(cdb.MovieAlreadyUploaded(m.m_title, m.m_episode));
    // Title and episode are compared together: another episode of the same title is not yet
    // uploaded.
    EXPECT_FALSE(cdb.MovieAlreadyUploaded(m.m_title, QStringLiteral("S01E03")));

    const QByteArray stored = value(QStringLiteral("SELECT m_chaps FROM movies WHERE m_id=1")).toByteArray();
    EXPECT_TRUE(stored.startsWith("\x78\x9c"));
    // Packing the same text again gives the same bytes, so the column can be compared as a whole.
    EXPECT_EQ(stored, TChapterDataBase::PackBlob(chapters).toByteArray());
    {
        // The stream inside is one record: header 0xC0 (no name, 4-byte length), length, UTF-8 text.
        const QByteArray text = chapters.toUtf8();
        ASSERT_GT(text.size(), 65535);
        // Room for exactly one record: 1 header byte, 4 length bytes and the text. uncompress
        // answers Z_BUF_ERROR when the output does not fit, so Z_OK also shows that nothing more
        // is in the stream.
        QByteArray plain(text.size() + 5, '\0');
        uLongf n = uLongf(plain.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(plain.data()), &n,
                             reinterpret_cast<const Bytef *>(stored.constData()), uLong(stored.size())),
                  Z_OK);
        // Compared as it lies in memory, so the expected bytes have the byte order of the machine
        // that runs the test.
        const quint32 length = quint32(text.size());
        EXPECT_EQ(plain.left(5), QByteArray(1, char(0xC0)) + QByteArray(reinterpret_cast<const char *>(&length), 4));
        EXPECT_EQ(plain.mid(5), chapters.toUtf8());
    }
    // Disc 5, one edition and language "und" were not set above: they are what an upload gets when
    // these fields are left alone.
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',m_uid,m_disc,m_title,m_episode,m_duration,m_editions,"
                                   "m_chapters,m_langietf,m_notes,m_downloads,m_chapnaming,m_fps) FROM movies"))
                  .toString(),
              QStringLiteral("3|5|%1|S01E02|01:02:03.000000000|1|500|und|Notes; DROP TABLE movies;|0|1|25").arg(m.m_title));
    // The log row belongs to user 3 and movie 1, and its text is "tags" because the upload carried
    // tags.
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',l_uid,l_mid,l_action,l_log) FROM logs")).toString(),
              "3|1|up|tags");
    EXPECT_EQ(value(QStringLiteral("SELECT u_uploads FROM users WHERE u_id=3")).toInt(), SeedAlice.uploads + 1);

    // Without tags: NULL in m_tags and an empty log text.
    TMovieData plainUpload;
    plainUpload.m_title = QStringLiteral("No tags");
    plainUpload.m_chaps = QStringLiteral("<Chapters/>");
    ASSERT_TRUE(cdb.UploadMovie(plainUpload));
    EXPECT_TRUE(value(QStringLiteral("SELECT m_tags FROM movies WHERE m_id=2")).isNull());
    // The bar after the 2 shows an empty text; a NULL would have been dropped by CONCAT_WS and
    // left just "2".
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',l_mid,l_log) FROM logs WHERE l_mid=2")).toString(), "2|");

    // Refused uploads change nothing and leave no error text.
    TMovieData noTitle = plainUpload;
    noTitle.m_title.clear();
    EXPECT_FALSE(cdb.UploadMovie(noTitle));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());
    EXPECT_EQ(count(QStringLiteral("movies")), 2);

    // Searching the exact title finds it and only it; its texts come back whole.
    cdb.SearchTitle = m.m_title;
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
    ASSERT_EQ(cdb.SearchResults.size(), 1);
    EXPECT_EQ(cdb.SearchResults[0].m_title, m.m_title);
    EXPECT_EQ(cdb.SearchResults[0].m_notes, m.m_notes);
    TMovieBlobs blobs;
    // The long texts are fetched in a step of their own, by the id the search gave.
    ASSERT_TRUE(cdb.LoadMovieBlobs(cdb.SearchResults[0].m_id, blobs)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(blobs.Chaps, chapters);
    EXPECT_EQ(blobs.Tags, TagsXml);

    // The flags have a rank. namesOnly wins over the others (the first case has all three set and
    // logs "names"), then tagsOnly; withTags decides between "chaps tags" and "chaps".
    const struct
    {
        bool namesOnly, withTags, tagsOnly;
        const char *log;
    } downloads[] = {{true, true, true, "names"},
                     {false, true, true, "tags"},
                     {false, true, false, "chaps tags"},
                     {false, false, false, "chaps"}};
    int n = 0;
    for (const auto &d : downloads) {
        SCOPED_TRACE(d.log);
        ASSERT_TRUE(cdb.CountDownload(QStringLiteral("1"), d.namesOnly, d.withTags, d.tagsOnly)) << cdb.ErrorText.toStdString();
        ++n;
        EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',l_uid,l_mid,l_action,l_log) FROM logs "
                                       "ORDER BY l_id DESC LIMIT 1"))
                      .toString(),
                  QStringLiteral("3|1|down|") + QLatin1String(d.log));
    }
    // Four downloads were counted, one per case, both on the record and on the user who
    // downloaded.
    EXPECT_EQ(value(QStringLiteral("SELECT m_downloads FROM movies WHERE m_id=1")).toInt(), n);
    EXPECT_EQ(value(QStringLiteral("SELECT u_downloads FROM users WHERE u_id=3")).toInt(), n);
    // A record no longer on the server: nothing counted, nothing logged, and said.
    const qint64 logs = count(QStringLiteral("logs"));
    // Just two records exist, so id 5 matches none. The user's own counter must stay too, or it
    // would run ahead of the records.
    EXPECT_FALSE(cdb.CountDownload(QStringLiteral("5"), false, false, false));
    EXPECT_EQ(cdb.ErrorText, OwnText("The record (ID %1) is no longer on the chapter database server.").arg(5));
    EXPECT_EQ(count(QStringLiteral("logs")), logs);
    EXPECT_EQ(value(QStringLiteral("SELECT u_downloads FROM users WHERE u_id=3")).toInt(), n);
    EXPECT_FALSE(cdb.LoadMovieBlobs(QStringLiteral("5"), blobs));
    EXPECT_FALSE(cdb.ErrorText.isEmpty());
}

TEST_F(ChapterDbTest, RecordChangesSendOnlyWhatChanged)
{
    addMovie(SeedAlice.id, QStringLiteral("Edit me"), QStringLiteral("E1"), 1, QStringLiteral("en"),
             QStringLiteral("25"), false, 0);
    // addMovie stores no tags, so they are put in here as root for the edit that removes them.
    admin(QStringLiteral("UPDATE movies SET m_tags=? WHERE m_id=1"), {TChapterDataBase::PackBlob(TagsXml)});
    ASSERT_TRUE(login(SeedAlice));
    cdb.SearchTitle = QStringLiteral("Edit");
    cdb.MoviesWithChapNames = false;
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
    ASSERT_EQ(cdb.SearchResults.size(), 1);

    // Nothing changed: no statement, no log row, no error text.
    TMovieData shown = cdb.SearchResults[0];
    EXPECT_FALSE(cdb.EditMovie(shown, shown));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());
    EXPECT_EQ(count(QStringLiteral("logs")), 0);

    TMovieData dropTags = shown;
    // In m_tags this word is an order and not a text: the column becomes NULL, and the log repeats
    // the word.
    dropTags.m_tags = QStringLiteral("delTags");
    ASSERT_TRUE(cdb.EditMovie(dropTags, shown)) << cdb.ErrorText.toStdString();
    EXPECT_TRUE(value(QStringLiteral("SELECT m_tags FROM movies WHERE m_id=1")).isNull());
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',l_uid,l_mid,l_action,l_log) FROM logs")).toString(),
              "3|1|edit|delTags");
    // Brings the shown copy up to the stored state. Without it the next edit would be compared
    // with values the server no longer holds.
    ApplyMovieEdit(shown, dropTags);
    EXPECT_TRUE(shown.m_tags.isEmpty());

    // Starts from the updated copy, whose tags are now empty, so setting TagsXml counts as a
    // change again.
    TMovieData change = shown;
    change.m_chaps = chaptersXml(3);
    change.m_chapters = QStringLiteral("3");
    change.m_editions = QStringLiteral("1");
    change.m_tags = TagsXml;
    change.m_title = QStringLiteral("Edited 'title'");
    change.m_disc = QStringLiteral("6");
    change.m_chapnaming = true;
    ASSERT_TRUE(cdb.EditMovie(change, shown)) << cdb.ErrorText.toStdString();
    // Episode E1 and language en were not touched and must still be there.
    EXPECT_EQ(value(QStringLiteral("SELECT CONCAT_WS('|',m_title,m_episode,m_disc,m_chapters,m_chapnaming,m_langietf) "
                                   "FROM movies"))
                  .toString(),
              "Edited 'title'|E1|6|3|1|en");
    EXPECT_EQ(value(QStringLiteral("SELECT m_chaps FROM movies")).toByteArray(),
              TChapterDataBase::PackBlob(change.m_chaps).toByteArray());
    // The log names the two long texts; the title, disc and other small fields were changed as
    // well but are not listed.
    EXPECT_EQ(value(QStringLiteral("SELECT l_log FROM logs ORDER BY l_id DESC LIMIT 1")).toString(), "chaps tags");
    ApplyMovieEdit(shown, change);
    EXPECT_EQ(shown.m_title, change.m_title);
    EXPECT_EQ(shown.m_chapters, "3");
    EXPECT_EQ(shown.m_tags, TagsXml);
    // An empty shown record has no id and no owner, so there is no row the edit could mean.
    EXPECT_FALSE(cdb.EditMovie(change, TMovieData()));
}

// An edit meets the record the user saw, by its id and owner, and only a record he may change:
// his own below the levels that change other users' records. The statement holds the rule, so a
// record that is not his, or no longer his, is never changed, and neither is a log row written.
TEST_F(ChapterDbTest, AnEditChangesOnlyTheShownRecordOfItsOwner)
{
    const int alices = addMovie(SeedAlice.id, QStringLiteral("Alice's"), QString(), 1, QStringLiteral("en"),
                                QStringLiteral("25"), true, 0);
    const int bobs = addMovie(SeedBob.id, QStringLiteral("Bob's"), QString(), 1, QStringLiteral("en"),
                              QStringLiteral("25"), true, 0);
    // Reads a record the way the program shows it. The search fields live in cdb and survive a
    // change of user, so they are set again on each call; the title "%" lets the search return
    // both records.
    const auto record = [&](int id) {
        cdb.IDSearchType = istNone;
        cdb.SearchTitle = QStringLiteral("%");
        cdb.SearchUser.clear();
        cdb.MoviesWithChapNames = false;
        EXPECT_TRUE(cdb.SearchMovies(false, false, oboDef)) << cdb.ErrorText.toStdString();
        for (const TMovieData &m : cdb.SearchResults)
            if (m.m_id.toInt() == id)
                return m;
        ADD_FAILURE() << "no record " << id;
        return TMovieData();
    };
    const struct
    {
        const char *what;
        SeedUser user;
        int id;
        // Replaces the owner in the shown record, to play a list that is out of date or wrong.
        QString owner; // as the page saw it; empty: as the server has it
        bool stored;
        const char *word; // of a refusal, with %1 the title
    } cases[] = {
        {"his own record", SeedAlice, alices, QString(), true, nullptr},
        {"another user's record", SeedAlice, bobs, QString(), false,
         "The record \"%1\" is not yours: only its uploader can change it. Nothing was sent."},
        {"another user's record shown as his own", SeedAlice, bobs, QStringLiteral("3"), false,
         "The record \"%1\" (ID %2) was not changed: the server no longer holds it as the list showed it (removed, or of "
         "another owner). Nothing was stored."},
        {"an administrator, another user's record", SeedAdmin, bobs, QString(), true, nullptr},
        {"an administrator, a record whose owner changed meanwhile", SeedAdmin, alices, QStringLiteral("4"), false,
         "The record \"%1\" (ID %2) was not changed: the server no longer holds it as the list showed it (removed, or of "
         "another owner). Nothing was stored."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(login(c.user));
        TMovieData shown = record(c.id);
        // With Bob's real owner id Alice is refused before anything is sent. With the owner faked
        // as 3 that check passes, and the statement itself must find no row of that id and owner.
        // An administrator meets the same condition: owner 4 is shown, the server holds 3, nothing
        // is stored.
        if (!c.owner.isEmpty())
            shown.m_uid = c.owner;
        // Read anew for each case, because the notes stored by an earlier case stay in the table.
        const QString before = value(QStringLiteral("SELECT CONCAT_WS('|',m_uid,m_notes) FROM movies WHERE m_id=?"), {c.id}).toString();
        const qint64 logs = count(QStringLiteral("logs"));
        TMovieData edit = shown;
        edit.m_notes = QStringLiteral("edited by ") + QLatin1String(c.user.name);
        EXPECT_EQ(cdb.EditMovie(edit, shown), c.stored) << cdb.ErrorText.toStdString();
        const QString after = value(QStringLiteral("SELECT CONCAT_WS('|',m_uid,m_notes) FROM movies WHERE m_id=?"), {c.id}).toString();
        if (c.stored) {
            // The part before the first bar is the owner, which an edit must not change: "3|"
            // before gives "3|edited by alice" after.
            EXPECT_EQ(after, before.section(QLatin1Char('|'), 0, 0) + QLatin1Char('|') + edit.m_notes);
            EXPECT_EQ(count(QStringLiteral("logs")), logs + 1);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(count(QStringLiteral("logs")), logs);
            // Texts without %2 pass the second replace unchanged.
            EXPECT_EQ(cdb.ErrorText, OwnText(c.word).replace("%1", shown.m_title).replace("%2", shown.m_id));
        }
    }
}

// The edit list of a user who may change only his own records holds only those: also with
// another user chosen in the edit search, or an id search left from an administrator's log-in.
TEST_F(ChapterDbTest, TheEditListOfAUserHoldsHisOwnRecordsOnly)
{
    addMovie(SeedAlice.id, QStringLiteral("Shared title A"), QString(), 1, QStringLiteral("en"), QStringLiteral("25"), true, 0);
    const int bobs = addMovie(SeedBob.id, QStringLiteral("Shared title B"), QString(), 1, QStringLiteral("en"),
                              QStringLiteral("25"), true, 0);
    ASSERT_TRUE(login(SeedAlice));
    const auto titles = [&] {
        QStringList out;
        for (const TMovieData &m : cdb.SearchResults)
            out << m.m_title;
        return out;
    };
    // Alice may not list Bob's records, so this choice must have no effect on her list; it is what
    // an administrator could have left here.
    cdb.EditSearchUserID = QString::number(SeedBob.id);
    ASSERT_TRUE(cdb.SearchMovies(true, true, oboDef)) << cdb.ErrorText.toStdString();
    EXPECT_EQ(titles(), QStringList{"Shared title A"});
    // With the second argument false the list is searched by title. "Shared" fits both records,
    // yet hers alone may come back.
    cdb.EditSearchTitle = QStringLiteral("Shared");
    ASSERT_TRUE(cdb.SearchMovies(true, false, oboDef));
    EXPECT_EQ(titles(), QStringList{"Shared title A"});
    // Now the search text is taken as a record id. Bob's record exists under it, so an empty list
    // shows that the owner rule holds for id searches too.
    cdb.IDSearchType = istmV;
    cdb.EditSearchTitle = QString::number(bobs);
    ASSERT_TRUE(cdb.SearchMovies(true, false, oboDef));
    EXPECT_TRUE(titles().isEmpty()) << titles().join(',').toStdString();

    // An administrator's edit list follows his choice.
    ASSERT_TRUE(login(SeedAdmin));
    // Must be set after the log-in, which puts the user's own id here. The id search also has to
    // be reset, as it stays in cdb across log-ins.
    cdb.EditSearchUserID = QString::number(SeedBob.id);
    cdb.IDSearchType = istNone;
    ASSERT_TRUE(cdb.SearchMovies(true, true, oboDef));
    EXPECT_EQ(titles(), QStringList{"Shared title B"});
}

// Plain and compressed streams both read; a damaged column is left empty with its cause in words.
TEST_F(ChapterDbTest, StoredRecordsOfEveryShape)
{
    TMemoryDataPacker plainPacker(1 << 30);
    plainPacker.PackerAddString(QStringLiteral("<Chapters>plain</Chapters>"));
    const QByteArray plain = plainPacker.Bytes();
    // Slightly larger than the allowed text size when unpacked, but a run of equal bytes that
    // compresses to very little. It shows that the limit is applied to the unpacked size and not
    // to the stored one.
    QByteArray bomb;
    {
        TMemoryDataPacker p(0);
        p.PackerAddBuffer(QByteArray(TChapterDataBase::MaxRecordTextSize + 1024, ' ').constData(),
                          TChapterDataBase::MaxRecordTextSize + 1024);
        p.PackerCompress();
        bomb = p.Bytes();
    }
    const struct
    {
        const char *what;
        QVariant chaps;
        // NULL and an empty value both stand for "no tags" and must not be reported as damage.
        QVariant tags;
        const char *chapsText;
        // Three causes are told apart: bytes that are no valid stream, data that end too soon, and
        // a text over the limit. In "length beyond the data" the header announces a four-byte
        // length, and that length claims far more than the three bytes that follow it.
        const char *damage; // the cause in words, with %1 the cap in MiB
    } cases[] = {
        {"plain stream", plain, SqlNull(QMetaType::QByteArray), "<Chapters>plain</Chapters>", ""},
        {"compressed", TChapterDataBase::PackBlob(QStringLiteral("<Chapters>z</Chapters>")), QByteArray(""),
         "<Chapters>z</Chapters>", ""},
        {"damaged zlib", QByteArray::fromHex("789c0102030405"), SqlNull(QMetaType::QByteArray), "",
         "the stored data are corrupt"},
        {"cut in half", TChapterDataBase::PackBlob(QStringLiteral("<Chapters>cut</Chapters>")).toByteArray().left(12),
         SqlNull(QMetaType::QByteArray), "", "the stored data end before they are whole"},
        {"length beyond the data", QByteArray::fromHex("c0ffffff00414243"), SqlNull(QMetaType::QByteArray), "",
         "the stored data end before they are whole"},
        {"inflates beyond the cap", bomb, SqlNull(QMetaType::QByteArray), "",
         "unpacked, the text would be larger than %1 MiB"},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // id holds the previous record's id, so the titles run from "Shape 1" upwards.
        id = addMovie(SeedBob.id, QStringLiteral("Shape %1").arg(id + 1), QString(), 1, QStringLiteral("en"),
                      QStringLiteral("25"), true, 0);
        // addMovie packs its text properly, so the raw bytes of the case are written over it
        // afterwards.
        admin(QStringLiteral("UPDATE movies SET m_chaps=?, m_tags=? WHERE m_id=?"), {c.chaps, c.tags, id});
    }
    ASSERT_TRUE(login(SeedAlice));
    cdb.SearchTitle = QStringLiteral("Shape");
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
    // The loop below pairs result i with case i, so it relies on oboDef giving the records in the
    // order they were added.
    ASSERT_EQ(cdb.SearchResults.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].what);
        TMovieBlobs blobs;
        // Damage does not make the load fail: it returns true, leaves the text empty and puts the
        // cause into ChapsDamage.
        ASSERT_TRUE(cdb.LoadMovieBlobs(cdb.SearchResults[i].m_id, blobs)) << cdb.ErrorText.toStdString();
        EXPECT_EQ(blobs.Chaps, QString::fromLatin1(cases[i].chapsText));
        // Shifting right by 20 divides by 1048576 and turns bytes into MiB, so 16777216 would give
        // 16. Causes without %1 are left as they are.
        EXPECT_EQ(blobs.ChapsDamage, OwnText(cases[i].damage).replace("%1", QString::number(TChapterDataBase::MaxRecordTextSize >> 20)));
        EXPECT_TRUE(blobs.Tags.isEmpty());
        EXPECT_TRUE(blobs.TagsDamage.isEmpty());
    }
    // Damaged tags leave the chapters readable.
    admin(QStringLiteral("UPDATE movies SET m_tags=? WHERE m_id=1"), {QByteArray::fromHex("789c0102030405")});
    TMovieBlobs blobs;
    ASSERT_TRUE(cdb.LoadMovieBlobs(QStringLiteral("1"), blobs));
    EXPECT_EQ(blobs.Chaps, QStringLiteral("<Chapters>plain</Chapters>"));
    EXPECT_EQ(blobs.TagsDamage, OwnText("the stored data are corrupt"));
}

TEST_F(ChapterDbTest, LogsBetweenTwoDates)
{
    // Two rows share a day, to check the order within it; one has no movie (l_mid NULL) and must
    // still be listed; the last lies after the end date.
    admin(QStringLiteral("INSERT INTO logs (l_uid,l_date,l_time,l_mid,l_action,l_log) VALUES "
                         "(3,'2024-01-01','10:00:00',1,'down','chaps'),(4,'2024-01-02','09:00:00',1,'up',''),"
                         "(4,'2024-01-02','11:00:00',NULL,'new',''),(3,'2024-02-01','08:00:00',1,'edit','tags')"));
    ASSERT_TRUE(login(SeedAdmin));
    ASSERT_TRUE(cdb.LoadLogs(QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31")));
    QStringList rows;
    for (; !cdb.Eof(); cdb.Next())
        rows << cdb.FieldAsString(QStringLiteral("u_name")) + QLatin1Char(' ') + cdb.FieldAsString(QStringLiteral("l_time"))
                    + QLatin1Char(' ') + cdb.FieldAsString(QStringLiteral("l_action"));
    // Newest first, by date and then by time: 11:00 stands before 09:00 on the second of January.
    // The row of the start date itself is included.
    EXPECT_EQ(rows, QStringList({"bob 11:00:00 new", "bob 09:00:00 up", "alice 10:00:00 down"}));
    // A missing date is refused like an empty form field: false, but no error text.
    EXPECT_FALSE(cdb.LoadLogs(QString(), QStringLiteral("2024-01-31")));
    EXPECT_TRUE(cdb.ErrorText.isEmpty());
}

// The rights are those the server holds when the write runs, not those of the log-in: alice (an
// administrator at log-in) lowered, blocked or removed by the administrator meanwhile. A refused
// write changes nothing, writes no log row, says why, and the page learns the level read.
TEST_F(ChapterDbTest, EveryWriteChecksTheAccountAsTheServerHoldsItNow)
{
    const QString removed = QStringLiteral("The chapter database server refused the change: your account may no longer "
                                           "write to it (the account was removed). Nothing was stored.");
    const QString blocked = QStringLiteral("The chapter database server refused the change: your account may no "
                                           "longer write to it (the account was blocked). Nothing was stored.");
    const QString lowered = QStringLiteral("The chapter database server refused the change: your account may no "
                                           "longer change other users' records. Nothing was stored.");
    TMovieData upload;
    upload.m_title = QStringLiteral("Uploaded by alice");
    upload.m_chaps = chaptersXml(3);
    upload.m_chapters = QStringLiteral("3");
    const struct
    {
        const char *what;
        // An empty string means that the administrator did nothing.
        const char *change; // the administrator's, after alice logged in
        const char *write;  // edit of carol's record, edit of her own, upload, account, download
        bool stored;
        QString word;
        // A refused write teaches cdb the level it read, 7 or 255. A stored write leaves the 2 of
        // the log-in, even where the server says 7 by now, and for a removed account there is no
        // row to read a level from, so 2 stays as well.
        int level; // as the program knows it afterwards
    } cases[] = {
        {"level 2 stays, carol's record", "", "edit others", true, QString(), 2},
        {"lowered to 7, carol's record", "UPDATE users SET u_level=7 WHERE u_id=3", "edit others", false, lowered, 7},
        {"lowered to 7, her own record", "UPDATE users SET u_level=7 WHERE u_id=3", "edit own", true, QString(), 2},
        {"blocked, her own record", "UPDATE users SET u_level=255 WHERE u_id=3", "edit own", false, blocked, 255},
        {"blocked, upload", "UPDATE users SET u_level=255 WHERE u_id=3", "upload", false, blocked, 255},
        {"blocked, account", "UPDATE users SET u_level=255 WHERE u_id=3", "account", false, blocked, 255},
        {"blocked, download count", "UPDATE users SET u_level=255 WHERE u_id=3", "download", false, blocked, 255},
        {"removed, upload", "DELETE FROM users WHERE u_id=3", "upload", false, removed, 2},
        {"removed, edit of carol's record", "DELETE FROM users WHERE u_id=3", "edit others", false, removed, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases lower, block or delete Alice, so the tables are built again from nothing
        // for each case.
        ASSERT_TRUE(m_db->clearTables());
        // Alice is given level 2 in place of her seeded 7: she must log in as an administrator for
        // a later loss of rights to matter.
        for (const SeedUser &u : {SeedAdmin, SeedAlice, SeedCarol})
            admin(QStringLiteral("INSERT INTO users (u_id,u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
                                 "VALUES (?,?,?,'x@example.org',?,0,0)"),
                  {u.id, QString::fromLatin1(u.name), TChapterDataBase::PasswordDigest(QString::fromLatin1(u.password)),
                   u.id == SeedAlice.id ? 2 : u.level});
        const int carols = addMovie(SeedCarol.id, QStringLiteral("Carol's"), QString(), 1, QStringLiteral("en"),
                                    QStringLiteral("25"), true, 0);
        const int alices = addMovie(SeedAlice.id, QStringLiteral("Alice's"), QString(), 1, QStringLiteral("en"),
                                    QStringLiteral("25"), true, 0);
        ASSERT_TRUE(login(SeedAlice));
        ASSERT_EQ(cdb.UserLevel, 2);
        cdb.SearchTitle = QStringLiteral("%");
        cdb.MoviesWithChapNames = false;
        ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
        // Runs after the log-in and the search, so cdb still believes in level 2 when it writes.
        if (*c.change)
            admin(QString::fromLatin1(c.change));
        // Joins the movie rows into one string in the order of their ids, so a single comparison
        // finds a change in either record.
        const QString rows = QStringLiteral("SELECT GROUP_CONCAT(CONCAT_WS('|',m_id,m_uid,m_title,m_notes,m_downloads) "
                                            "ORDER BY m_id SEPARATOR ';') FROM movies");
        const QString userRow = QStringLiteral("SELECT CONCAT_WS('|',u_email,u_pass,u_uploads,u_downloads) FROM users WHERE u_id=3");
        // Read after the administrator's change, so the comparison below covers the refused write
        // alone. For a removed account there is no user row, before or after.
        const QString moviesBefore = value(rows).toString(), userBefore = value(userRow).toString();
        const qint64 logs = count(QStringLiteral("logs"));
        const QString write = QString::fromLatin1(c.write);
        bool ok = false;
        if (write.startsWith(QLatin1String("edit"))) {
            const int id = write == QLatin1String("edit own") ? alices : carols;
            TMovieData shown;
            // Picks the record as the list showed it; an edit is measured against that copy.
            for (const TMovieData &m : cdb.SearchResults)
                if (m.m_id.toInt() == id)
                    shown = m;
            TMovieData edit = shown;
            edit.m_notes = QStringLiteral("edited by alice");
            ok = cdb.EditMovie(edit, shown);
        } else if (write == QLatin1String("upload")) {
            ok = cdb.UploadMovie(upload);
        } else if (write == QLatin1String("account")) {
            ok = cdb.EditUserAccount(QStringLiteral("new@example.org"), QString());
        } else {
            // Counting a download is a write too: it changes the record, the user and the logs, so
            // a blocked account is refused here as well.
            ok = cdb.CountDownload(QString::number(carols), false, false, false);
        }
        EXPECT_EQ(ok, c.stored) << cdb.ErrorText.toStdString();
        EXPECT_EQ(cdb.UserLevel, c.level);
        if (c.stored) {
            EXPECT_EQ(count(QStringLiteral("logs")), logs + 1);
            // The checks that follow are for refused writes, which must leave movies, user row and
            // logs as they were.
            continue;
        }
        EXPECT_EQ(cdb.ErrorText, c.word);
        EXPECT_EQ(value(rows).toString(), moviesBefore);
        EXPECT_EQ(value(userRow).toString(), userBefore);
        EXPECT_EQ(count(QStringLiteral("logs")), logs);
    }
}

// Two editors of one record: a field changes only while the server still holds the value the
// editor saw. The later edit of the same field is refused with the server's values; another
// field, or the same new value, goes through; letter case is a change.
TEST_F(ChapterDbTest, AnEditChangesAFieldOnlyWhereTheServerHoldsTheValueSeen)
{
    const int id = addMovie(SeedAlice.id, QStringLiteral("Heat"), QStringLiteral("E1"), 1, QStringLiteral("en"),
                            QStringLiteral("25"), false, 0);
    ASSERT_TRUE(login(SeedAlice));
    cdb.SearchTitle = QStringLiteral("Heat");
    cdb.MoviesWithChapNames = false;
    ASSERT_TRUE(cdb.SearchMovies(false, false, oboDef));
    ASSERT_EQ(cdb.SearchResults.size(), 1);
    // Seen once, before the other editor acts, and used by all cases: it plays a window that has
    // been open for a while.
    const TMovieData seen = cdb.SearchResults[0];
    const QString stored = QStringLiteral("SELECT CONCAT_WS('|',m_title,m_episode,m_notes,m_disc,m_chapnaming) FROM movies");
    const QString changed = QStringLiteral("The record \"Heat\" (ID %1) was changed meanwhile, by another editor or "
                                           "window: nothing was stored.").arg(id);
    const struct
    {
        const char *what;
        const char *meanwhile; // the other editor's change, as root
        // Applied to a copy of the seen record, so a case differs from it in the named fields
        // alone.
        std::function<void(TMovieData &)> edit;
        // An edit is stored or refused as a whole. In the last case the flag already has the
        // wanted value, but the title is neither the seen "Heat" nor the wanted "Heat 2", so
        // nothing is written and "Heat 3" stays.
        bool stored;
        const char *after;
        // Checks the server's values handed back with a refusal. Stored cases pass nullptr, and
        // calling an empty std::function would throw.
        std::function<void(const TMovieData &)> current; // of a refused edit
    } cases[] = {
        {"the same field changed meanwhile", "UPDATE movies SET m_notes='first editor'",
         [](TMovieData &m) { m.m_notes = QStringLiteral("second editor"); }, false, "Heat|E1|first editor|1|0",
         [](const TMovieData &m) { EXPECT_EQ(m.m_notes, "first editor"); }},
        {"another field changed meanwhile", "UPDATE movies SET m_episode='E2'",
         [](TMovieData &m) { m.m_notes = QStringLiteral("second editor"); }, true, "Heat|E2|second editor|1|0", nullptr},
        // Two windows making the same change: the server already holds it, and the edit stands.
        {"the server already holds the new values", "UPDATE movies SET m_notes='same', m_disc=3",
         [](TMovieData &m) {
             // Both fields differ from the seen values but equal the wanted ones. A rule that
             // accepted the seen value alone would refuse this edit; it must pass and still write
             // its log row.
             m.m_notes = QStringLiteral("same");
             m.m_disc = QStringLiteral("3");
         },
         true, "Heat|E1|same|3|0", nullptr},
        {"only the letter case changed meanwhile", "UPDATE movies SET m_title='HEAT'",
         [](TMovieData &m) { m.m_title = QStringLiteral("Heat 2"); }, false, "HEAT|E1||1|0",
         [](const TMovieData &m) { EXPECT_EQ(m.m_title, "HEAT"); }},
        {"the disc code changed meanwhile", "UPDATE movies SET m_disc=6",
         [](TMovieData &m) { m.m_disc = QStringLiteral("2"); }, false, "Heat|E1||6|0",
         [](const TMovieData &m) { EXPECT_EQ(m.m_disc, "6"); }},
        {"the chapter names flag already set meanwhile", "UPDATE movies SET m_chapnaming=1",
         [](TMovieData &m) { m.m_chapnaming = true; }, true, "Heat|E1||1|1", nullptr},
        {"the title changed meanwhile, the flag edited", "UPDATE movies SET m_title='Heat 3', m_chapnaming=1",
         [](TMovieData &m) { m.m_chapnaming = true; m.m_title = QStringLiteral("Heat 2"); }, false, "Heat 3|E1||1|1",
         [](const TMovieData &m) { EXPECT_EQ(m.m_title, "Heat 3"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the record back to the values in seen; no WHERE is needed, as the table holds this
        // one record.
        admin(QStringLiteral("UPDATE movies SET m_title='Heat',m_episode='E1',m_notes='',m_disc=1,m_chapnaming=0"));
        admin(QString::fromLatin1(c.meanwhile));
        const qint64 logs = count(QStringLiteral("logs"));
        TMovieData edit = seen;
        c.edit(edit);
        TMovieData current;
        // The third argument receives the record as the server holds it when the edit is refused,
        // so the editor can show what changed.
        EXPECT_EQ(cdb.EditMovie(edit, seen, &current), c.stored) << cdb.ErrorText.toStdString();
        EXPECT_EQ(value(stored).toString(), QString::fromLatin1(c.after));
        // A stored edit adds one log row and a refused one none, which also holds when the server
        // already had the new values.
        EXPECT_EQ(count(QStringLiteral("logs")), logs + (c.stored ? 1 : 0));
        if (!c.stored) {
            EXPECT_EQ(cdb.ErrorText, changed);
            EXPECT_EQ(current.m_id, seen.m_id);
            c.current(current);
        }
    }
}
