#pragma once
// What the chapter database page decides without widgets: its settings, the disc lists, the
// cells of the result list and the chapters view, the ordering by header, download file names
// and the checks of an upload.
#include "database/ChapterDataBase.h"

#include <QString>
#include <QStringList>

#include <functional>

class TMkChapters;
class TMkTags;
class TEditionEntry;
class TChapterAtom;
class TSettingsRegistry;

// Section [Chapter_Database] as the page uses it (the password lives in the keyring, see
// DatabasePassword.h; the server keys in ChapterDBSettingsTable.h).
struct TChapterDBPageSettings
{
    bool MoviesWithChapNames = true;
    bool SearchDirect = false;
    QString UserName;
    bool RememberUserData = false;
    bool AutoLogin = false;
    bool AutoLoadTags = true;
    bool AutoSelTabs_Chaps = true;
    bool AutoSelTabs_Names = true;
    bool AutoSelTabs_Append = true;
    bool AutoSelTabs_Tags = true;
    bool DownloadToFolder = false;
    QString DownloadFolder;
};
TChapterDBPageSettings &ChapterDBPageSettings();

// Binds the keys and runs `initPage` after the section was read (the page's InitPage).
void RegisterChapterDBPageSettings(TSettingsRegistry &registry, std::function<void()> initPage);

// ---- disc types ------------------------------------------------------------------------------
// Entries of the info disc list (the search list has "All" in front).
QStringList DiscListEntries();
// Code of an info-list position, empty for none.
QString DiscCodeOfInfoPos(int pos);
// Position in the info list of a code, 0 for an unknown one.
int InfoPosOfDiscCode(const QString &code);
// Cell text of a disc code ("0".."6").
QString DiscCodeText(const QString &code);

// ---- result list -----------------------------------------------------------------------------
enum { MovieColumnCount = 13 };
QString MovieColumnCaption(int column);
QString MovieCellText(const TMovieData &movie, int column);
// The order a header click asks for; false for a column that does not order.
bool HeaderClickOrder(int column, bool plainLeftClick, TOrderByOption &order);
// Title, and " - " and the episode when there is one (tab captions, file names).
QString RecordTitleText(const TMovieData &movie);

// ---- chapters view ---------------------------------------------------------------------------
QString EditionFlagsText(const TEditionEntry &edition);
QString ChapterFlagsText(const TChapterAtom &atom);
QString ChapterNamesText(const TChapterAtom &atom);

// ---- downloads -------------------------------------------------------------------------------
// A file name from a record's title text: no path or reserved characters, no control
// characters, never "." or ".." or empty.
QString DownloadFileName(const QString &titleText);

// ---- uploads ---------------------------------------------------------------------------------
// Editions and top-level chapters over all editions.
void CountChapters(const TMkChapters &chapters, int &editions, int &topChapters);
// Whether a tag holds a SimpleTag besides its Targets.
bool HasSimpleTags(const TMkTags &tags);

enum TUploadFault { ufNone, ufTitle, ufFPS, ufDuration, ufChapters, ufSimpleTags, ufWriter, ufTooLong };

// The texts of a record that the movies table takes up to a size, and those sizes: characters,
// the notes in UTF-8 bytes.
enum TUploadText { utTitle, utEpisode, utFPS, utDuration, utLanguage, utNotes };
int UploadTextLimit(TUploadText text);
// Characters the users table takes of an account's name and e-mail.
constexpr int AccountNameLimit = 100;
constexpr int AccountEmailLimit = 255;

struct TUploadInput
{
    QString Title;
    QString Episode;
    QString FPS;
    QString Duration;
    QString Notes;
    QString LangIETF;
    QString DiscCode;
    bool ChapNaming = false;
    TMkChapters *Chapters = nullptr; // none: keep the stored chapters (edit mode)
    TMkTags *Tags = nullptr;         // none: no tags (upload) or keep them (edit)
    bool DeleteTags = false;
    // An edit: the record shown and the form's values as they were when it was shown. A value
    // the user left as it was keeps the record's, which is neither checked nor sent again.
    const TMovieData *Record = nullptr;
    const TUploadInput *Shown = nullptr;
};

// Fills the record from the panel's values in the order the page checks them; the first
// fault stops. errorText holds a writer's message for ufWriter; for ufTooLong `tooLong` names
// the text that is longer than its column, checked before anything is sent.
TUploadFault BuildUploadRecord(const TUploadInput &in, TMovieData &out, QString &errorText,
                               TUploadText *tooLong = nullptr);

// ---- failures ------------------------------------------------------------------------------
// What a failed request was to store.
enum TDbWrite { dwNone, dwUpload, dwEdit, dwAccount };
// The message for a failed request: when the connection went or could not be made, what
// happened in words and, for a write, whether it was stored, with the client's own text below;
// any other failure is the client's text as it stands.
QString DatabaseFailureMessage(const QString &clientText, const TSqlConnectionLoss &loss, TDbWrite write);
// The same in one line, without the write: what became of the connection, or the client's text.
QString DatabaseFailureCause(const QString &clientText, const TSqlConnectionLoss &loss);
// The word for a request the user cancelled: and for a write, that nothing was stored while its
// commit was not sent, and that whether it was stored is not known once it was.
QString CancelledRequestText(TDbWrite write, bool commitSent);

// What the server holds now of the fields an edit changed (`sent` against `shown`): a line each,
// under a heading, for an edit refused because another editor changed the record meanwhile.
QString ChangedMeanwhileText(const TMovieData &sent, const TMovieData &shown, const TMovieData &current);

// Logs list: the caption of a row and its sub-items, from the current row of LoadLogs.
QStringList LogRowTexts(const TChapterDataBase &db);
