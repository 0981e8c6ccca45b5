#pragma once
// The shared message dialogs. Every dialog goes through IDialogs::QuestionDlg (caption, message,
// kind, list of button caption / result pairs), which the window implements with a modal
// message box and tests replace with scripted answers. Main thread only.
#include "base/SharedEnums.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct TSaveOver;

// Modal results in the window library's numbering.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

struct TDialogButton
{
    QString caption;
    int result = mrOk;
    // The answer overwrites, replaces or deletes data: it is never the button that Enter
    // presses (the first safe answer is).
    bool destroys = false;
    bool operator==(const TDialogButton &o) const
    {
        return caption == o.caption && result == o.result && destroys == o.destroys;
    }
};

// The keys of every dialog, decided here for any set of answers so that no caller can leave one
// out (indexes into the answers). Escape, the title bar's close button and Alt+F4 give the safe
// answer, the one that changes nothing: the only answer; else Cancel, Abort or Close; else No
// unless it destroys; else the first answer that destroys nothing (an acknowledgement beside
// a way to go on, "OK" beside "Edit settings"); else the last one. Enter presses the first
// answer that destroys nothing, else the safe one.
struct TDialogKeys
{
    int Enter = -1;
    int Escape = -1;
};
TDialogKeys DialogKeys(const QList<TDialogButton> &buttons);

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // Shows a modal dialog; answers the result of the pressed button. Closed without one
    // (Escape, the window's close) it answers its safe answer (DialogKeys).
    virtual int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                            const QList<TDialogButton> &buttons) = 0;
};

// The dialogs in use; without one every dialog answers mrCancel at once.
void SetDialogs(IDialogs *dialogs);
IDialogs *Dialogs();
// Runs a dialog through the registered IDialogs.
int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                const QList<TDialogButton> &buttons);
// Runs step now, or, while a question shows (a queued call taken in its event loop), once the
// last question has ended and the handler that asked has returned: a word step puts on the
// status line is then not blanked by the end of the question.
void AfterQuestions(std::function<void()> step);

// Time format help; in the Matroska editor the format reads nanoseconds.
void ShowTimeFormatHelp(bool matroskaEditor = false);
void ShowChapterTimesError(bool endBeforeStart);
void ShowCutTimeError();
// Nothing for an empty text; afterwards the status colour is the "ColorDefault" setting.
void ShowErrorMessage(const QString &text);
void ShowUIDError(bool duplicate);
// A chapter or edition UID edit left with a text that cannot stay (no UID, or one another
// element has): true only when the user asks for a new UID; Escape, the title bar's close button
// and the other answer keep the UID the edit had.
bool AskNewUID(bool duplicate);
void ShowHexDataError(bool hexData);
void ShowNoStartChapterError();
void ShowChapterLoadError(const QString &text);
void ShowTagsLoadError(const QString &text);
// tool: "mysql", "mkvpropedit", "mkvmerge", "mkvextract", "eac3to", "db"; others no caption.
void ExternalToolError(const QString &tool, const QString &text);
void ShowMatroskaLinkingError(const QString &text, bool isError);
void ShowMultiMKVError(const QString &text, bool isError);
// True only when the user chose to overwrite the files the question names.
bool AskOverwriteFile(const QStringList &files);
// Before a save writes over file: with "Warn before overwriting files" on and the file there,
// asks, naming it; a refusal is said on the status line. True when the save may go on. asked
// gets the file as the question saw it, for the save to replace only that (TSaveOver).
bool MayOverwriteFile(const QString &file, TSaveOver *asked = nullptr);
// Before files of the user's in a work folder (their names in it) are removed with the folder's
// own files: true only when the user chose to remove them.
bool AskRemoveWorkFolderFiles(const QString &folder, const QStringList &files);
// Closing the program while runs go on (the pages' names): true only when the user chose to
// stop them and close.
bool AskStopRunsAndClose(const QStringList &runs);
// Before mkvpropedit writes into a Matroska file of which nothing could be kept to put it back
// (why says what stood in the way): true only when the user chose to write anyway.
bool AskWriteUnguarded(const QString &file, const QString &why);
// A copy of what mkvpropedit was writing into file was kept from a write that did not end (the
// program was ended meanwhile): true puts it back; false (Escape, the close) keeps the copy.
bool AskPutBackKeptCopy(const QString &file, const QString &copy);
// Before a save replaces the chapters of a Matroska file that could not be read (why says what
// went wrong), or, readButNotWhole, that hold elements the tab has no place for (why names them),
// which the save drops: true only when the user chose to replace them.
bool AskReplaceUnreadableChapters(const QString &file, const QString &why, bool readButNotWhole = false);
// Before a save over a file that was changed on disk after the tab read it (by a second tab of
// the same file, by another program): true only when the user chose to overwrite it. Declined,
// the status line says that the file was left as it is.
bool AskOverwriteChangedFile(const QString &file);
// An open of a file whose tab shows it as it was before something wrote it: true when the user
// chose to read it again (into a new tab; the tab keeps what it shows, without the file).
bool AskReadChangedFileAgain(const QString &file);
// Before "save as" replaces the chapters (tags: the tags) a Matroska file already holds; held
// says what it holds. True only when the user chose to replace them; declined, the status line
// says that the file was left as it is.
bool AskReplaceMatroskaContent(const QString &file, const QString &held, bool tags);
// The status line's word after a declined save: the file was left as it is.
void SayFileLeftAsItIs(const QString &file);
// The status line's word after a tab was copied with its file: the file is open in `tabs`
// tabs, and a save asks before it overwrites what another one saved.
void SayFileOpenInTabs(const QString &file, int tabs);
// mvoALL, mvoOnly or mvoExit.
TMorvaneOption AskKeyframeType();
// mvoSetExternProg when the user wants to edit the settings, mvoOK otherwise.
TMorvaneOption ExternalProgramNotFound(const QString &program);
// Several programs at once: details names each with where it is set up and what it is for.
// OK, or "Edit settings" (mvoSetExternProg).
TMorvaneOption ExternalProgramsNotFound(const QString &details);
// mvoChapter, mvoPlayTime or mvoNO.
TMorvaneOption AskSegmentLinking();
// mvoOK or mvoNO.
TMorvaneOption AskAutoMuxAfterAudio(int count);
// mvoOK or mvoNO.
TMorvaneOption AskEditionNames();

// Captions of the tool and program dialogs (exposed for the windows' own reports).
QString ExternalToolCaption(const QString &tool);
QString ExternalProgramCaption(const QString &program);
