#pragma once
// Client of the online chapter database: tables users, movies and logs on one MySQL server.
// Chapters and tags XML are stored as packed, compressed records. Every writing operation is one
// transaction that also appends its row to logs; every value is bound, never put into SQL text.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database/SqlDb.h"

enum TDataBaseHoster { dbhNone, dbhBuiltInServer };

enum TOrderByOption {
    oboDef,
    oboDurationASC,
    oboDurationDESC,
    oboChapsASC,
    oboChapsDESC,
    oboFPS_ASC,
    oboFPS_DESC,
    oboDownloadASC,
    oboDownloadDESC
};

enum TIDSearchType { istNone, istmV, istCG };

struct TMovieData
{
    QString m_id;
    QString m_uid;
    QString u_name;
    QString m_disc;
    QString m_title;
    QString m_episode;
    QString m_duration;
    QString m_editions;
    QString m_chapters;
    QString m_langietf;
    QString m_notes;
    QString m_downloads;
    bool m_chapnaming = false;
    QString m_fps;
    QString m_cgid;
    QString m_chaps; // chapters XML, empty until loaded
    QString m_tags;  // tags XML; "delTags" in an edit asks for the removal of the tags
};

// The server the program logs in to; section [Chapter_Database] of the settings file, keys
// "Server_Host", "Server_Port", "Server_Database", "Server_User", "Server_Pass" (the password
// moves from the file into the secret service, see DatabasePassword.h).
// No server or account is built in: host and user must be set.
struct TChapterDBServer
{
    QString Host;
    int Port = 3306;
    QString DataBase = QStringLiteral("chapterdb");
    QString User;
    QString Password;
    // "Server_TLS": refuse a connection without TLS; "Server_TLS_CA", "Server_TLS_Cert",
    // "Server_TLS_Key": files of the certificate authority and of a client certificate.
    bool TlsRequired = false;
    QString TlsCA;
    QString TlsCert;
    QString TlsKey;
};
const TChapterDBServer &ChapterDBServer();
void SetChapterDBServerHost(const QString &host);
void SetChapterDBServerPort(int port);
void SetChapterDBServerDatabase(const QString &database);
void SetChapterDBServerUser(const QString &user);
void SetChapterDBServerPassword(const QString &password);
void SetChapterDBServerTls(bool required, const QString &ca, const QString &cert, const QString &key);

// What the page and the database object share: the logged-in user, the search filters and the
// results. The page keeps its own copy; each statement run on the database thread takes it in
// and hands it back (ChapterDBWorker.h).
struct TChapterDBState
{
    // Logged-in user
    QString UserID;
    QString UserName;
    QString UserPass; // MD5 digest, lower-case hex
    int UserLevel = 0;
    QString UserEmail;
    int UserUploads = 0;

    bool MoviesWithChapNames = true;

    // Search filters, written by the page before SearchMovies
    QString SearchTitle;
    QString SearchLangIETF;
    QString SearchDisc;
    QString SearchFPS;
    QString SearchUser;
    QStringList UploaderIDs;
    QString EditSearchTitle;
    QString EditSearchUserID;
    QStringList EditSearchUserIDs;
    QList<TMovieData> SearchResults;
    TIDSearchType IDSearchType = istNone;
};

// What LoadMovieBlobs read of one record. A column that cannot be read stays empty, with the
// cause in words.
struct TMovieBlobs
{
    QString Chaps;
    QString Tags;
    QString ChapsDamage;
    QString TagsDamage;
};

class TChapterDataBase : public TSQL_DB, public TChapterDBState
{
public:
    // Inflated chapters or tags text of one record beyond this is refused as damaged.
    static constexpr qint64 MaxRecordTextSize = 64LL * 1024 * 1024;

    // Connects to the server of the settings (ChapterDBServer) or to the given one.
    bool ConnectDataBase(TDataBaseHoster hoster, const QString &mySqlFolder);
    bool ConnectDataBase(TDataBaseHoster hoster, const QString &mySqlFolder, const TChapterDBServer &s);
    bool LoginUser(const QString &name, const QString &password);
    void LogoutUser();
    bool UserNameExists(const QString &name);
    bool CreateUserAccount(const QString &name, const QString &password, const QString &email);
    bool EditUserAccount(const QString &email, const QString &password);
    bool LoadUploaders();
    bool SearchMovies(bool ownRecords, bool showAll, TOrderByOption order);
    // Records are named by their id, never by a row of a list that may have changed meanwhile.
    // False with a text when the record is no longer on the server.
    bool LoadMovieBlobs(const QString &id, TMovieBlobs &blobs);
    bool CountDownload(const QString &id, bool namesOnly, bool withTags, bool tagsOnly);
    bool UploadMovie(const TMovieData &movie);
    // Changes the record the user saw (`shown`: its id, its owner and the values he saw) into
    // `movie`: only what differs from `shown` is written, and the statement meets the record only
    // while it has that id and owner, so nothing else can be changed; a changed field only while
    // the server still holds the value shown (or already the new one). A record changed meanwhile
    // is left as it is, and `current` gets its values as the server holds them now. Users who may
    // not change other users' records change their own only.
    bool EditMovie(const TMovieData &movie, const TMovieData &shown, TMovieData *current = nullptr);
    // Below level 3 a user may change the records of others (and search them by id). The level
    // is that of the log-in; every write checks the server's current one.
    bool MayEditOthers() const { return UserLevel < 3; }
    bool MovieAlreadyUploaded(const QString &title, const QString &episode);
    // Dates as "yyyy-mm-dd".
    bool LoadLogs(const QString &firstDate, const QString &lastDate);

    // The BLOB value of a chapters or tags text: NULL for an empty text, else the packed,
    // compressed record. Throws EPackerError.
    static QVariant PackBlob(const QString &text);
    // Text of a packed BLOB column of the current row; empty for NULL. Throws EPackerError.
    QString UnpackBlobField(const QString &column) const;

    static QString PasswordDigest(const QString &password);
    static QString CurrentDateText();
    // Always "HH:mm:ss", whatever the locale.
    static QString CurrentTimeText();

    TDataBaseHoster Hoster = dbhNone;

private:
    bool Refuse();
    // After a write met no row: true, with the cause in words, when the user's account as the
    // server holds it now refuses the write (removed, blocked, or its level no longer allows
    // another user's record); the level read becomes the user's. Else the write's words stay.
    bool AccountRefused(bool othersRecord);
    bool RecordGone(const QString &id);
};

// A record as a successful EditMovie with `edit` left it on the server.
void ApplyMovieEdit(TMovieData &record, const TMovieData &edit);
