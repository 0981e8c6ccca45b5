/*
 * Turns the user's actions on the chapter database into SQL and keeps the results in the database
 * object. A method fills SQLText with statements and bound parameters, then runs them with
 * OpenQuery for a read or ExecScript for a write. Writes by an existing account begin with a guard
 * on that account; when no row matched, a second read finds out why and puts the reason into the
 * error fields. The user fields set by LoginUser feed the later statements, and the server
 * settings reach the object only through ConnectDataBase.
 */
#include "database/ChapterDataBase.h"
#include "base/Texts.h"

#include <QCryptographicHash>
#include <QDate>
#include <QTime>

#include "database/DataPacker.h"
#include "database/DatabasePassword.h"

namespace {

TChapterDBServer &server()
{
    // One record for the whole process, created at the first call, so settings code may run before
    // a database object exists.
    static TChapterDBServer s;
    return s;
}

// Two tables are listed without a join condition: the WHERE that follows must hold M.m_uid=U.u_id,
// or each movie would be paired with every user. The packed chapters and tags are left out to keep
// long lists small; LoadMovieBlobs fetches them for one movie.
const QString MovieColumns = QStringLiteral(
    "SELECT M.m_id,M.m_uid,M.m_disc,M.m_title,M.m_episode,M.m_duration,M.m_editions,M.m_chapters,"
    "M.m_langietf,M.m_notes,M.m_downloads,M.m_chapnaming,M.m_fps,M.m_cgid,U.u_name FROM movies M,users U ");

// Ids and codes are numbers on the server. A text that is not one becomes NULL, which matches
// nothing (the server would read "2 OR 1=1" as 2).
QVariant NumberValue(const QString &text)
{
    // "12" gives 12, while an empty text or "12a" gives NULL.
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    return ok ? QVariant(n) : SqlNull(QMetaType::LongLong);
}

// Prefix search: "%" typed by the user stays a wildcard; "_" and "\" match themselves.
QString TitlePattern(const QString &title)
{
    QString s = title;
    // The backslash has to be doubled first, or the one added for "_" would be doubled in turn.
    // "a_b" becomes "a\_b%". An empty title gives "%" alone, which SearchMovies uses to list all
    // titles of one user.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return s + QLatin1Char('%');
}

// The suffix continues an ORDER BY that already sorts by title and episode, hence the leading
// comma: the chosen order only ranks rows that agree in both. It also closes the statement with
// the semicolon.
QString OrderSuffix(TOrderByOption order)
{
    switch (order) {
    case oboDurationASC: return QStringLiteral(",m_duration;");
    case oboDurationDESC: return QStringLiteral(",m_duration DESC;");
    case oboChapsASC: return QStringLiteral(",m_chapters;");
    case oboChapsDESC: return QStringLiteral(",m_chapters DESC;");
    case oboFPS_ASC: return QStringLiteral(",m_fps;");
    case oboFPS_DESC: return QStringLiteral(",m_fps DESC;");
    case oboDownloadASC: return QStringLiteral(",m_downloads;");
    case oboDownloadDESC: return QStringLiteral(",m_downloads DESC;");
    case oboDef: break;
    }
    return QStringLiteral(",M.m_disc,M.m_langietf,M.m_fps,M.m_downloads DESC;");
}

// Column and value lists go into the statement's text as they are, so they must be fixed text of
// the program; anything a user typed belongs in params.
TSqlStatement LogRow(const QString &columns, const QString &values, QVariantMap params)
{
    return {QStringLiteral("INSERT INTO logs (%1) VALUES (%2);").arg(columns, values), std::move(params)};
}

// Levels of the users table: below OthersLevel an account changes other users' records too;
// BlockedLevel is an account the administrator blocked.
constexpr int OthersLevel = 3;
constexpr int BlockedLevel = 255;

// The first statement of every write: the user's row as the server holds it now, locked until the
// commit, so an administrator's change of the account cannot slip in between. The write goes on
// only while the account exists, is not blocked and its level allows the record's owner; the
// program's own server account may change every row, so this is the only guard.
TSqlStatement AccountGuard(const QVariant &uid, bool othersRecord)
{
    // Level 3 passes for the user's own record (3 < 255) but not for another user's (3 < 3 is
    // false). A uid that is NULL matches no row, so a write without a valid user stops here as
    // well.
    return {QStringLiteral("UPDATE users SET u_level=u_level WHERE u_id=:p_guard_uid AND u_level<:p_guard_level;"),
            {{QStringLiteral(":p_guard_uid"), uid}, {QStringLiteral(":p_guard_level"), othersRecord ? OthersLevel : BlockedLevel}},
            1};
}

} // namespace

const TChapterDBServer &ChapterDBServer() { return server(); }
// The setters change the shared record only. A database object goes on with its own copy until
// ConnectDataBase compares the two.
void SetChapterDBServerHost(const QString &host) { server().Host = host; }
void SetChapterDBServerPort(int port) { server().Port = port; }
void SetChapterDBServerDatabase(const QString &database) { server().DataBase = database; }
void SetChapterDBServerUser(const QString &user) { server().User = user; }
void SetChapterDBServerPassword(const QString &password) { server().Password = password; }
void SetChapterDBServerTls(bool required, const QString &ca, const QString &cert, const QString &key)
{
    server().TlsRequired = required;
    server().TlsCA = ca;
    server().TlsCert = cert;
    server().TlsKey = key;
}

QString TChapterDataBase::PasswordDigest(const QString &password)
{
    // The digest is 32 lowercase hex digits of the UTF-8 bytes. Login compares it with the stored
    // column, and account creation and password changes write it, so a different form here would
    // no longer match the accounts already stored.
    return QString::fromLatin1(QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The date comes from this computer's clock in local time, not from the server. Year first makes
// the text sort by date.
QString TChapterDataBase::CurrentDateText() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

QString TChapterDataBase::CurrentTimeText() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

bool TChapterDataBase::Refuse()
{
    // For calls that cannot be carried out as given, such as a search without a title: the error
    // is recorded before a statement is sent, and the false return lets callers write "return
    // Refuse()".
    SQLErrorKind(QString(), true);
    return false;
}

bool TChapterDataBase::RecordGone(const QString &id)
{
    SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("The record (ID %1) is no longer on the chapter database server.")).arg(id));
    return false;
}

// Meant for the moment after a write that matched no row. True means that the account is the
// reason and the error fields now say so; false means that they hold what the write left there,
// and the caller has to look for another cause.
bool TChapterDataBase::AccountRefused(bool othersRecord)
{
    // Read after the write was rolled back: only to say why, the write itself held the rule.
    // Without a refusal to say, the write's own words stay.
    const TSQLErrorType kind = ErrorKind;
    // OpenQuery below may overwrite the error fields, so the write's own error is saved first and
    // put back by keep().
    const QString text = ErrorText;
    const TSqlConnectionLoss loss = Loss;
    const auto keep = [&] {
        ErrorKind = kind;
        ErrorText = text;
        Loss = loss;
        return false;
    };
    SQLText = {{QStringLiteral("SELECT u_level FROM users WHERE u_id=:p_uid;"), {{QStringLiteral(":p_uid"), NumberValue(UserID)}}}};
    if (!OpenQuery())
        return keep();
    QString why;
    // No row means that the account has been deleted since the login.
    if (Eof()) {
        why = OwnText(QStringLiteral("The chapter database server refused the change: your account may no longer write "
                                     "to it (the account was removed). Nothing was stored."));
    } else {
        // The fresh level replaces the one remembered from the login, so the tests below judge the
        // account as the server holds it now.
        UserLevel = int(FieldAsInteger(QStringLiteral("u_level")));
        if (UserLevel >= BlockedLevel)
            why = OwnText(QStringLiteral("The chapter database server refused the change: your account may no longer "
                                         "write to it (the account was blocked). Nothing was stored."));
        else if (othersRecord && !MayEditOthers())
            why = OwnText(QStringLiteral("The chapter database server refused the change: your account may no longer "
                                         "change other users' records. Nothing was stored."));
    }
    // The account is in order, so the missing row was not the guard's: CountDownload then reports
    // the record as gone, and EditMovie reads it again.
    if (why.isEmpty())
        return keep();
    SQLErrorKind(sqeUnknown, why);
    return true;
}

bool TChapterDataBase::ConnectDataBase(TDataBaseHoster hoster, const QString &mySqlFolder)
{
    // Uses the process-wide settings; the overload below takes them from the caller instead.
    return ConnectDataBase(hoster, mySqlFolder, server());
}

bool TChapterDataBase::ConnectDataBase(TDataBaseHoster hoster, const QString &mySqlFolder, const TChapterDBServer &s)
{
    // Statements connect on demand; only a changed server asks for a new connection.
    if (hoster == Hoster
        && (hoster == dbhNone
            || (Host == s.Host && Port == s.Port && DataBase == s.DataBase && User == s.User && Password == s.Password
                && TlsRequired == s.TlsRequired && TlsCA == s.TlsCA && TlsCert == s.TlsCert && TlsKey == s.TlsKey)))
        return hoster != dbhNone;
    // Taken over before the dbhNone test, so that switching the database off is remembered too.
    Hoster = hoster;
    if (hoster == dbhNone)
        return false;

    LibraryFile = mySqlFolder + QStringLiteral("/5.6/libmysqlclient.so.18.1.0");
    // These are the fields that the comparison above reads. A new server setting has to be added
    // in both places, or a change of it would not lead to a new connection.
    Host = s.Host;
    Port = s.Port;
    DataBase = s.DataBase;
    User = s.User;
    Password = s.Password;
    TlsRequired = s.TlsRequired;
    TlsCA = s.TlsCA;
    TlsCert = s.TlsCert;
    TlsKey = s.TlsKey;
    WantedConnectorType = QStringLiteral("MySQL 5.6");
    // Only host and user are required here; an empty password or database name is passed on to the
    // connection.
    if (Host.isEmpty() || User.isEmpty()) {
        SQLErrorKind(sqeNoConnect, OwnText(QStringLiteral("Server connect failed: no chapter database server is set "
                                                         "(Server_Host and Server_User in section [Chapter_Database] of "
                                                         "the settings)")));
        return false;
    }
    return ConnectDB();
}

bool TChapterDataBase::LoginUser(const QString &name, const QString &password)
{
    // The password is turned into its digest before it goes into the statement; the plain text is
    // not sent.
    const QString digest = PasswordDigest(password);
    SQLText = {{QStringLiteral("SELECT * FROM users WHERE u_pass=:p_pass AND u_name=:p_user;"),
                {{QStringLiteral(":p_pass"), digest}, {QStringLiteral(":p_user"), name}}}};
    // A wrong name or password is no query error: the query succeeds with 0 rows. The user fields
    // are written only below this test, so a failed login leaves them as they were.
    if (!OpenQuery() || RecordCount() != 1)
        return false;
    UserLevel = int(FieldAsInteger(QStringLiteral("u_level")));
    UserID = FieldAsString(QStringLiteral("u_id"));
    UserName = FieldAsString(QStringLiteral("u_name"));
    UserPass = FieldAsString(QStringLiteral("u_pass"));
    UserEmail = FieldAsString(QStringLiteral("u_email"));
    UserUploads = int(FieldAsInteger(QStringLiteral("u_uploads")));
    // The edit list starts with the user's own records; SearchMovies takes its owner filter from
    // this field.
    EditSearchUserID = UserID;
    return true;
}

void TChapterDataBase::LogoutUser()
{
    // The list belongs to the session that ends, so it goes together with the connection.
    SearchResults.clear();
    CloseConnection();
}

bool TChapterDataBase::UserNameExists(const QString &name)
{
    SQLText = {{QStringLiteral("SELECT u_id FROM users WHERE u_name=:p_user;"), {{QStringLiteral(":p_user"), name}}}};
    // False also when the query failed, so false alone does not prove that the name is free.
    return OpenQuery() && RecordCount() > 0;
}

bool TChapterDataBase::CreateUserAccount(const QString &name, const QString &password, const QString &email)
{
    // There is no account to guard yet, so this write starts without AccountGuard. User variables
    // last as long as the connection, hence the reset of @var_uid; it then carries the new id into
    // the log row. The new account gets level 7, which passes the guard for its own records (7 <
    // 255) but not for those of others (7 < 3 is false).
    SQLText = {
        {QStringLiteral("SET @var_uid=0;"), {}},
        {QStringLiteral("INSERT INTO users (u_name,u_pass,u_email,u_level,u_uploads,u_downloads) "
                        "VALUES (:p_name,:p_pass,:p_email,7,0,0);"),
         {{QStringLiteral(":p_name"), name},
          {QStringLiteral(":p_pass"), PasswordDigest(password)},
          {QStringLiteral(":p_email"), email}}},
        {QStringLiteral("SET @var_uid=LAST_INSERT_ID();"), {}},
        LogRow(QStringLiteral("l_uid,l_date,l_time,l_action"), QStringLiteral("@var_uid,:p_date,:p_time,'new'"),
               {{QStringLiteral(":p_date"), CurrentDateText()}, {QStringLiteral(":p_time"), CurrentTimeText()}}),
    };
    return ExecScript();
}

bool TChapterDataBase::EditUserAccount(const QString &email, const QString &password)
{
    // An empty argument means "leave as it is", so this method cannot clear an email or a
    // password. With both empty there is nothing to write.
    const bool withEmail = !email.isEmpty();
    const bool withPass = !password.isEmpty();
    if (!withEmail && !withPass)
        return Refuse();
    // Computed once, so the value sent to the server and the one kept in UserPass are the same.
    const QString digest = withPass ? PasswordDigest(password) : QString();

    // Email and digest are added further down only when the chosen statement names them, which
    // keeps parameters and placeholders in step.
    QVariantMap params{{QStringLiteral(":p_uid"), NumberValue(UserID)}};
    QString update;
    QString logText;
    if (withEmail && withPass) {
        update = QStringLiteral("UPDATE users SET u_email=:p_email,u_pass=:p_pass WHERE u_id=:p_uid;");
        logText = QStringLiteral("email pass");
    } else if (withEmail) {
        update = QStringLiteral("UPDATE users SET u_email=:p_email WHERE u_id=:p_uid;");
        logText = QStringLiteral("email");
    } else {
        update = QStringLiteral("UPDATE users SET u_pass=:p_pass WHERE u_id=:p_uid;");
        logText = QStringLiteral("pass");
    }
    if (withEmail)
        params.insert(QStringLiteral(":p_email"), email);
    if (withPass)
        params.insert(QStringLiteral(":p_pass"), digest);

    // The guard has to come first: it locks the user's row before the update and the log row are
    // written.
    SQLText = {
        AccountGuard(NumberValue(UserID), false),
        {update, params},
        LogRow(QStringLiteral("l_uid,l_uid_edit,l_date,l_time,l_action,l_log"),
               QStringLiteral(":p_uid,:p_uid_edit,:p_date,:p_time,'edit',:p_log"),
               {{QStringLiteral(":p_uid"), NumberValue(UserID)},
                {QStringLiteral(":p_uid_edit"), NumberValue(UserID)},
                {QStringLiteral(":p_date"), CurrentDateText()},
                {QStringLiteral(":p_time"), CurrentTimeText()},
                {QStringLiteral(":p_log"), logText}}),
    };
    if (!ExecScript()) {
        // The guard is the only statement of this script that asks for a matching row, so a
        // missing row points to the account.
        if (NoRowMatched)
            AccountRefused(false);
        return false;
    }
    // The object's copies follow only after the script has succeeded; after a failure they still
    // show what the server holds.
    if (withEmail)
        UserEmail = email;
    if (withPass)
        UserPass = digest;
    return true;
}

bool TChapterDataBase::LoadUploaders()
{
    // Lists users with at least one upload, fewest uploads first, and leaves out the account with
    // ID 2. The rows stay in the open query for the caller to read, unlike those of SearchMovies,
    // which are copied.
    SQLText = {{QStringLiteral("SELECT u_id,u_name FROM users WHERE u_uploads>0 AND u_id!=2 ORDER BY u_uploads,u_name;"),
                {}}};
    return OpenQuery();
}

bool TChapterDataBase::SearchMovies(bool ownRecords, bool showAll, TOrderByOption order)
{
    // Emptied before any test, so a refused or failed search leaves an empty list and not the hits
    // of the previous one.
    SearchResults.clear();
    QString text;
    QVariantMap params;

    // The edit list of a user who may change only his own records holds only those, whatever
    // the page's filters say.
    const bool onlyOwn = ownRecords && !MayEditOthers();
    // Someone who may edit other users' records can pick another owner on the edit page; for the
    // rest the filter is their own ID.
    const QString ownerFilter = onlyOwn ? UserID : EditSearchUserID;
    // A search by ID has no owner condition, so it is skipped for users limited to their own
    // records; they get the title search with the owner filter instead.
    if (IDSearchType != istNone && !onlyOwn) {
        const QString idText = ownRecords ? EditSearchTitle : SearchTitle;
        bool ok = false;
        const qlonglong id = idText.toLongLong(&ok);
        // IDs start at 1: "0", "-3" and "abc" are refused here and do not reach the server.
        if (!ok || id < 1)
            return Refuse();
        // A column name cannot be a bound parameter, so it is chosen from two fixed names and put
        // into the text.
        text = MovieColumns + QStringLiteral("WHERE M.%1=:p_id AND M.m_uid=U.u_id;")
                                  .arg(IDSearchType == istmV ? QStringLiteral("m_id") : QStringLiteral("m_cgid"));
        params.insert(QStringLiteral(":p_id"), id);
    } else {
        QString title;
        QString filters;
        if (ownRecords) {
            filters = QStringLiteral(" AND m_uid=:p_uid");
            params.insert(QStringLiteral(":p_uid"), NumberValue(ownerFilter));
            // With showAll the title stays empty and the pattern becomes "%", which lists all
            // titles of the owner. Without it an empty title is refused, so that an empty field
            // does not fetch the whole list.
            if (!showAll) {
                if (EditSearchTitle.isEmpty())
                    return Refuse();
                title = EditSearchTitle;
            }
        } else if (showAll) {
            // Outside the edit list, showAll means everything by one uploader, so the uploader is
            // required and the other filters are ignored.
            if (SearchUser.isEmpty())
                return Refuse();
            filters = QStringLiteral(" AND m_uid=:p_uid");
            params.insert(QStringLiteral(":p_uid"), NumberValue(SearchUser));
        } else {
            if (SearchTitle.isEmpty())
                return Refuse();
            title = SearchTitle;
            // Each filter begins with " AND ", so any number of them can be appended in any order.
            // A filter left empty adds neither text nor parameter.
            if (!SearchLangIETF.isEmpty()) {
                filters += QStringLiteral(" AND m_langietf=:p_lang");
                params.insert(QStringLiteral(":p_lang"), SearchLangIETF);
            }
            if (!SearchDisc.isEmpty()) {
                filters += QStringLiteral(" AND m_disc=:p_disc");
                params.insert(QStringLiteral(":p_disc"), NumberValue(SearchDisc));
            }
            if (!SearchFPS.isEmpty()) {
                filters += QStringLiteral(" AND m_fps=:p_fps");
                params.insert(QStringLiteral(":p_fps"), SearchFPS);
            }
            if (!SearchUser.isEmpty()) {
                filters += QStringLiteral(" AND m_uid=:p_uid");
                params.insert(QStringLiteral(":p_uid"), NumberValue(SearchUser));
            }
            if (MoviesWithChapNames)
                filters += QStringLiteral(" AND m_chapnaming>0");
        }
        // For the title "Heat" and the disc "5" the condition reads m_title LIKE "Heat%" AND
        // m_disc=5, followed by the join with the uploader and the order.
        params.insert(QStringLiteral(":p_title"), TitlePattern(title));
        text = MovieColumns + QStringLiteral("WHERE M.m_title LIKE :p_title") + filters
               + QStringLiteral(" AND M.m_uid=U.u_id  ORDER BY M.m_title,M.m_episode") + OrderSuffix(order);
    }

    SQLText = {{text, params}};
    if (!OpenQuery())
        return false;
    // A common first word matches thousands of movies: the column positions are looked up once.
    const int cId = FieldIndex(QStringLiteral("m_id")), cUid = FieldIndex(QStringLiteral("m_uid")),
              cName = FieldIndex(QStringLiteral("u_name")), cDisc = FieldIndex(QStringLiteral("m_disc")),
              cTitle = FieldIndex(QStringLiteral("m_title")), cEpisode = FieldIndex(QStringLiteral("m_episode")),
              cDuration = FieldIndex(QStringLiteral("m_duration")), cEditions = FieldIndex(QStringLiteral("m_editions")),
              cChapters = FieldIndex(QStringLiteral("m_chapters")), cLang = FieldIndex(QStringLiteral("m_langietf")),
              cNotes = FieldIndex(QStringLiteral("m_notes")), cDownloads = FieldIndex(QStringLiteral("m_downloads")),
              cNaming = FieldIndex(QStringLiteral("m_chapnaming")), cFps = FieldIndex(QStringLiteral("m_fps")),
              cCgid = FieldIndex(QStringLiteral("m_cgid"));
    // QSqlQuery reports a size of -1 when the number of rows is unknown, so memory is reserved
    // only for a positive count.
    if (const int rows = Query().size(); rows > 0)
        SearchResults.reserve(rows);
    // OpenQuery leaves the query on the first row, so a row is read before Next is called; an
    // empty result ends the loop at once.
    for (; !Eof(); Next()) {
        TMovieData &m = SearchResults.emplace_back();
        m.m_id = FieldAsString(cId);
        m.m_uid = FieldAsString(cUid);
        m.u_name = FieldAsString(cName);
        m.m_disc = FieldAsString(cDisc);
        m.m_title = FieldAsString(cTitle);
        m.m_episode = FieldAsString(cEpisode);
        m.m_duration = FieldAsString(cDuration);
        m.m_editions = FieldAsString(cEditions);
        m.m_chapters = FieldAsString(cChapters);
        m.m_langietf = FieldAsString(cLang);
        m.m_notes = FieldAsString(cNotes);
        m.m_downloads = FieldAsString(cDownloads);
        m.m_chapnaming = FieldAsBoolean(cNaming);
        m.m_fps = FieldAsString(cFps);
        m.m_cgid = FieldAsString(cCgid);
    }
    return true;
}

// Throws EPackerError when packing fails, so callers wrap it in a try block. An empty text is
// stored as NULL, which UnpackBlobField reads back as an empty text.
QVariant TChapterDataBase::PackBlob(const QString &text)
{
    if (text.isEmpty())
        return SqlNull(QMetaType::QByteArray);
    // UnpackBlobField mirrors these steps in reverse with the same arguments. A change on one side
    // needs the same on the other, or records already stored become unreadable.
    TMemoryDataPacker packer(0);
    packer.PackerAddString(text, QString(), QByteArray());
    packer.PackerCompress();
    return packer.Bytes();
}

QString TChapterDataBase::UnpackBlobField(const QString &column) const
{
    const QByteArray bytes = FieldAsBytes(column);
    if (bytes.isEmpty())
        return {};
    TMemoryDataPacker packer(0);
    // The limit has to be set before PackerDecompress: a few stored bytes can unpack to a very
    // large text.
    packer.MaxInflatedSize = MaxRecordTextSize;
    packer.LoadBytes(bytes);
    packer.PackerDecompress();
    return packer.PackerReadString(QString());
}

namespace {
// Why a stored chapters or tags column cannot be read, in the user's words.
QString BlobDamageText(const EPackerError &e)
{
    switch (e.Fault()) {
    case TPackerFault::Incomplete: return OwnText(QStringLiteral("the stored data end before they are whole"));
    case TPackerFault::Corrupt: return OwnText(QStringLiteral("the stored data are corrupt"));
    case TPackerFault::TooLarge:
        return OwnText(QStringLiteral("unpacked, the text would be larger than %1 MiB"))
            .arg(TChapterDataBase::MaxRecordTextSize / (1024 * 1024));
    case TPackerFault::Other: break;
    }
    // Reached for the fault Other, and for any fault that the switch does not name.
    return OwnText(QStringLiteral("the stored data are no packed text"));
}
} // namespace

bool TChapterDataBase::LoadMovieBlobs(const QString &id, TMovieBlobs &blobs)
{
    // Cleared first, so a failed load does not leave the texts of the record shown before.
    blobs = TMovieBlobs();
    SQLText = {{QStringLiteral("SELECT m_chaps,m_tags FROM movies WHERE m_id=:p_id;"),
                {{QStringLiteral(":p_id"), NumberValue(id)}}}};
    if (!OpenQuery())
        return false;
    if (Eof())
        return RecordGone(id);
    // Each column on its own: damaged tags leave the chapters readable, and damaged chapters
    // leave the record to be mended by an edit that replaces them.
    auto unpack = [this](const char *column, QString &text, QString &damage) {
        // When unpacking throws, the assignment does not happen: the text stays empty and only the
        // damage message is set.
        try {
            text = UnpackBlobField(QLatin1String(column));
        } catch (const EPackerError &e) {
            damage = BlobDamageText(e);
        }
    };
    unpack("m_chaps", blobs.Chaps, blobs.ChapsDamage);
    unpack("m_tags", blobs.Tags, blobs.TagsDamage);
    // True means that the record was read, even if a column was damaged. The caller has to look at
    // ChapsDamage and TagsDamage before it takes an empty text for "none stored".
    return true;
}

namespace {
// The log row of an action on a movie: mid is its id, or none for the movie the script has just
// inserted (@v_mid).
TSqlStatement MovieLogRow(const QVariant &uid, const QVariant &mid, const char *action, const QString &log)
{
    // The action goes into the statement's text and must be a literal of the program, while log is
    // bound. Without a mid, the script must have set @v_mid in an earlier statement.
    QVariantMap params{{QStringLiteral(":p_uid"), uid},
                       {QStringLiteral(":p_date"), TChapterDataBase::CurrentDateText()},
                       {QStringLiteral(":p_time"), TChapterDataBase::CurrentTimeText()},
                       {QStringLiteral(":p_log"), log}};
    if (mid.isValid())
        params.insert(QStringLiteral(":p_mid"), mid);
    return LogRow(QStringLiteral("l_uid,l_date,l_time,l_mid,l_action,l_log"),
                  QStringLiteral(":p_uid,:p_date,:p_time,%1,'%2',:p_log")
                      .arg(mid.isValid() ? QStringLiteral(":p_mid") : QStringLiteral("@v_mid"), QLatin1String(action)),
                  std::move(params));
}

// The text columns of a movie that an edit writes when they changed, in the statement's order.
struct TEditedColumn
{
    const char *Column;
    QString TMovieData::*Field;
    bool Number;
};
// EditMovie and ApplyMovieEdit both walk this table, so a new row serves the two of them. Its
// column must also be in MovieColumns, because EditMovie reads it back after a conflict. The flag
// marks a column that is bound as a number and compared without BINARY.
constexpr TEditedColumn kEditedColumns[] = {
    {"m_title", &TMovieData::m_title, false},       {"m_episode", &TMovieData::m_episode, false},
    {"m_notes", &TMovieData::m_notes, false},       {"m_langietf", &TMovieData::m_langietf, false},
    {"m_disc", &TMovieData::m_disc, true},          {"m_fps", &TMovieData::m_fps, false},
    {"m_duration", &TMovieData::m_duration, false},
};
} // namespace

bool TChapterDataBase::CountDownload(const QString &id, bool namesOnly, bool withTags, bool tagsOnly)
{
    // The first flag that is set wins: namesOnly together with withTags is logged as "names".
    const QString logText = namesOnly  ? QStringLiteral("names")
                            : tagsOnly ? QStringLiteral("tags")
                            : withTags ? QStringLiteral("chaps tags")
                                       : QStringLiteral("chaps");
    const QVariant mid = NumberValue(id);
    const QVariant uid = NumberValue(UserID);
    // The download counts on the movie, on the user and in the log stand in one script, so they
    // are stored together or not at all. The movie's update asks for a matching row; without that,
    // a deleted movie would still raise the user's count.
    SQLText = {
        AccountGuard(uid, false),
        {QStringLiteral("UPDATE movies SET m_downloads=m_downloads+1 WHERE m_id=:p_mid;"), {{QStringLiteral(":p_mid"), mid}}, 1},
        {QStringLiteral("UPDATE users SET u_downloads=u_downloads+1 WHERE u_id=:p_uid;"), {{QStringLiteral(":p_uid"), uid}}},
        MovieLogRow(uid, mid, "down", logText),
    };
    // Either the guard or the movie's update may have found no row. The account is asked first;
    // only if it gives no reason is the record reported as gone.
    if (!ExecScript())
        return NoRowMatched && !AccountRefused(false) ? RecordGone(id) : false;
    return true;
}

bool TChapterDataBase::UploadMovie(const TMovieData &movie)
{
    if (movie.m_chaps.isEmpty() || movie.m_title.isEmpty())
        return Refuse();
    QVariant chaps, tags;
    // Packed before the script is built, so a packing error ends the upload with nothing sent.
    try {
        chaps = PackBlob(movie.m_chaps);
        tags = PackBlob(movie.m_tags);
    } catch (const EPackerError &e) {
        SQLErrorKind(e.Message(), false);
        return false;
    }
    // Only disc, editions, chapters and language get a default when empty ("und" is the standard
    // code for an undetermined language). Episode, duration, notes and frame rate are stored as
    // given.
    auto orDefault = [](const QString &v, const char *def) { return v.isEmpty() ? QString::fromLatin1(def) : v; };
    const QVariant uid = NumberValue(UserID);
    // The order matters: LAST_INSERT_ID() has to be saved in @v_mid right after the movie's
    // INSERT, because the log row is an INSERT as well and needs the movie's ID.
    SQLText = {
        AccountGuard(uid, false),
        {QStringLiteral("INSERT INTO movies (m_uid,m_disc,m_title,m_episode,m_duration,m_editions,m_chapters,"
                        "m_langietf,m_notes,m_chaps,m_tags,m_chapnaming,m_fps) VALUES (:p_uid,:p_disc,:p_title,"
                        ":p_episode,:p_duration,:p_editions,:p_chapters,:p_lang,:p_notes,:p_chaps,:p_tags,"
                        ":p_chapnaming,:p_fps);"),
         {{QStringLiteral(":p_uid"), uid},
          {QStringLiteral(":p_disc"), orDefault(movie.m_disc, "5")},
          {QStringLiteral(":p_title"), movie.m_title},
          {QStringLiteral(":p_episode"), movie.m_episode},
          {QStringLiteral(":p_duration"), movie.m_duration},
          {QStringLiteral(":p_editions"), orDefault(movie.m_editions, "1")},
          {QStringLiteral(":p_chapters"), orDefault(movie.m_chapters, "1")},
          {QStringLiteral(":p_lang"), orDefault(movie.m_langietf, "und")},
          {QStringLiteral(":p_notes"), movie.m_notes},
          {QStringLiteral(":p_chaps"), chaps},
          {QStringLiteral(":p_tags"), tags},
          {QStringLiteral(":p_chapnaming"), movie.m_chapnaming ? QStringLiteral("1") : QStringLiteral("0")},
          {QStringLiteral(":p_fps"), movie.m_fps}}},
        {QStringLiteral("SET @v_mid=LAST_INSERT_ID();"), {}},
        {QStringLiteral("UPDATE users SET u_uploads=u_uploads+1 WHERE u_id=:p_uid;"), {{QStringLiteral(":p_uid"), uid}}},
        MovieLogRow(uid, QVariant(), "up", movie.m_tags.isEmpty() ? QString() : QStringLiteral("tags")),
    };
    if (!ExecScript()) {
        if (NoRowMatched)
            AccountRefused(false);
        return false;
    }
    // Keeps the count read at login in step with the u_uploads that the script has just raised.
    ++UserUploads;
    return true;
}

// movie holds the wanted values and old the record as the list showed it; the difference between
// them decides what is written. If the record was changed meanwhile, nothing is stored, and
// current, when given, receives the values that the server holds now.
bool TChapterDataBase::EditMovie(const TMovieData &movie, const TMovieData &old, TMovieData *current)
{
    if (old.m_id.isEmpty())
        return Refuse();
    const bool othersRecord = old.m_uid != UserID;
    // Refused before anything is sent; the statement below holds the same rule.
    if (!MayEditOthers() && othersRecord) {
        SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("The record \"%1\" is not yours: only its uploader can change it. "
                                                       "Nothing was sent."))
                                     .arg(old.m_title));
        return false;
    }
    // The exact text "delTags" in place of tags is the order to delete them. Empty tags leave the
    // stored ones alone, and any other text replaces them. ApplyMovieEdit follows the same rule.
    const bool delTags = movie.m_tags == QLatin1String("delTags");
    QString set;
    // A field changes only where the server still holds the value the user saw (or already the
    // new one): an edit made meanwhile by another editor is never overwritten unseen.
    QString held;
    QString logText;
    QVariantMap params;
    // Appends "m_title=:p_m_title," for the column m_title; the last comma is cut off before the
    // statement is built.
    auto assign = [&](const char *column, const QVariant &value) {
        const QString name = QStringLiteral(":p_") + QLatin1String(column);
        set += QLatin1String(column) + QLatin1Char('=') + name + QLatin1Char(',');
        params.insert(name, value);
    };
    // Texts compare byte for byte: the table's collation would take "Heat" for "HEAT".
    auto assignHeld = [&](const char *column, const QVariant &value, const QVariant &oldValue, bool text) {
        assign(column, value);
        const QString name = QStringLiteral(":p_old_") + QLatin1String(column);
        const QString col = (text ? QStringLiteral("BINARY ") : QString()) + QLatin1String(column);
        // For m_title this adds " AND (BINARY m_title=:p_old_m_title OR BINARY
        // m_title=:p_m_title)". If neither value is found, the update matches no row and the whole
        // script fails.
        held += QStringLiteral(" AND (%1=%2 OR %1=:p_%3)").arg(col, name, QLatin1String(column));
        params.insert(name, oldValue);
    };

    // Empty chapters mean that the stored ones stay. The chapter and edition counts are written
    // only along with the text they were counted from.
    if (!movie.m_chaps.isEmpty()) {
        try {
            assign("m_chaps", PackBlob(movie.m_chaps));
        } catch (const EPackerError &e) {
            SQLErrorKind(e.Message(), false);
            return false;
        }
        assign("m_chapters", movie.m_chapters);
        assign("m_editions", movie.m_editions);
        logText = QStringLiteral("chaps");
    }
    if (delTags) {
        set += QStringLiteral("m_tags=NULL,");
        // New chapters with deleted tags are logged as "chaps delTags", deleted tags alone as
        // "delTags". An edit of text fields only has an empty log text.
        logText += logText.isEmpty() ? QStringLiteral("delTags") : QStringLiteral(" delTags");
    } else if (!movie.m_tags.isEmpty()) {
        try {
            assign("m_tags", PackBlob(movie.m_tags));
        } catch (const EPackerError &e) {
            SQLErrorKind(e.Message(), false);
            return false;
        }
        logText = logText == QLatin1String("chaps") ? QStringLiteral("chaps tags") : QStringLiteral("tags");
    }
    const auto bound = [](const TEditedColumn &c, const QString &text) {
        return c.Number ? NumberValue(text) : QVariant(text);
    };
    // Unchanged fields are neither written nor checked. If one editor changes the title and
    // another the notes of the same record, both edits are kept.
    for (const TEditedColumn &c : kEditedColumns)
        if (movie.*c.Field != old.*c.Field)
            assignHeld(c.Column, bound(c, movie.*c.Field), bound(c, old.*c.Field), !c.Number);
    if (movie.m_chapnaming != old.m_chapnaming)
        assignHeld("m_chapnaming", movie.m_chapnaming ? 1 : 0, old.m_chapnaming ? 1 : 0, false);
    // Nothing differs, so there is nothing to send; an UPDATE with an empty SET list would be a
    // syntax error.
    if (set.isEmpty())
        return Refuse();
    set.chop(1);

    const QVariant mid = NumberValue(old.m_id);
    params.insert(QStringLiteral(":p_mid"), mid);
    // The record the user saw, by its id and its owner.
    params.insert(QStringLiteral(":p_owner"), NumberValue(old.m_uid));
    // The log row comes last, so it is written only when the guard and the update have each found
    // their row.
    SQLText = {
        AccountGuard(NumberValue(UserID), othersRecord),
        {QStringLiteral("UPDATE movies SET ") + set + QStringLiteral(" WHERE m_id=:p_mid AND m_uid=:p_owner") + held
             + QLatin1Char(';'),
         params, 1},
        MovieLogRow(NumberValue(UserID), mid, "edit", logText),
    };
    if (ExecScript())
        return true;
    // An error other than a missing row already has its message. For a missing row the account is
    // ruled out first, so the read below only has to explain the record.
    if (!NoRowMatched || AccountRefused(othersRecord))
        return false;
    // The record as the server holds it now tells a record gone or given away from one changed.
    SQLText = {{MovieColumns + QStringLiteral("WHERE M.m_id=:p_id AND M.m_uid=U.u_id;"), {{QStringLiteral(":p_id"), mid}}}};
    const bool read = OpenQuery();
    // The record still exists with the same owner, so what failed was one of the conditions on the
    // old values.
    if (read && !Eof() && FieldAsString(QStringLiteral("m_uid")) == old.m_uid) {
        // Starts from old, so fields that are not read again, such as the ID, keep their values;
        // the columns of the table, the naming flag and the downloads are then replaced by the
        // server's.
        if (current) {
            *current = old;
            for (const TEditedColumn &c : kEditedColumns)
                current->*c.Field = FieldAsString(QLatin1String(c.Column));
            current->m_chapnaming = FieldAsBoolean(QStringLiteral("m_chapnaming"));
            current->m_downloads = FieldAsString(QStringLiteral("m_downloads"));
        }
        // Title and ID go into one arg call, which fills both places in a single pass. With two
        // chained calls, a title containing "%2" would have the ID put into it.
        SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("The record \"%1\" (ID %2) was changed meanwhile, by another editor "
                                                       "or window: nothing was stored.")).arg(old.m_title, old.m_id));
        return false;
    }
    SQLErrorKind(sqeUnknown, OwnText(QStringLiteral("The record \"%1\" (ID %2) was not changed: the server no longer "
                                                   "holds it as the list showed it (removed, or of another owner). "
                                                   "Nothing was stored."))
                                 .arg(old.m_title, old.m_id));
    return false;
}

// Repeats on a copy in memory what a successful EditMovie stored, so the list need not be loaded
// again. ID, owner and download count stay untouched. A new rule in EditMovie needs its
// counterpart here, or the copy and the server drift apart.
void ApplyMovieEdit(TMovieData &m, const TMovieData &movie)
{
    if (!movie.m_chaps.isEmpty()) {
        m.m_chaps = movie.m_chaps;
        m.m_chapters = movie.m_chapters;
        m.m_editions = movie.m_editions;
    }
    if (movie.m_tags == QLatin1String("delTags"))
        m.m_tags.clear();
    else if (!movie.m_tags.isEmpty())
        m.m_tags = movie.m_tags;
    // Copied without a comparison: for an unchanged field the value is the same.
    for (const TEditedColumn &c : kEditedColumns)
        m.*c.Field = movie.*c.Field;
    m.m_chapnaming = movie.m_chapnaming;
}

bool TChapterDataBase::MovieAlreadyUploaded(const QString &title, const QString &episode)
{
    // Looks only among the user's own uploads and compares title and episode as a whole, not as a
    // prefix like SearchMovies; "%" is an ordinary character here.
    SQLText = {{QStringLiteral("SELECT m_id FROM movies WHERE m_uid=:p_uid AND m_title=:p_searchtitle AND "
                               "m_episode=:p_SearchEpisode;"),
                {{QStringLiteral(":p_uid"), NumberValue(UserID)},
                 {QStringLiteral(":p_searchtitle"), title},
                 {QStringLiteral(":p_SearchEpisode"), episode}}}};
    // A failed query also gives false, the same answer as "not uploaded yet".
    return OpenQuery() && RecordCount() > 0;
}

bool TChapterDataBase::LoadLogs(const QString &firstDate, const QString &lastDate)
{
    if (firstDate.isEmpty() || lastDate.isEmpty())
        return Refuse();
    // BETWEEN includes both days, so the same date twice gives the log of that one day, and a
    // first date after the last gives no rows. The join adds the user's name and leaves out
    // entries whose account no longer exists. The rows stay in the open query for the caller.
    SQLText = {{QStringLiteral("SELECT L.*,U.u_name FROM logs L,users U WHERE L.l_date BETWEEN :p_first AND :p_last "
                               "AND L.l_uid=U.u_id ORDER BY l_date DESC,l_time DESC;"),
                {{QStringLiteral(":p_first"), firstDate}, {QStringLiteral(":p_last"), lastDate}}}};
    return OpenQuery();
}
