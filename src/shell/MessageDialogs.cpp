/*
 * Puts questions and error reports to the user and turns the pressed button into a bool or an
 * option for the caller. A typical function builds caption, message and buttons, and patternDialog
 * sets the status colour, calls QuestionDlg and blanks the status line again. QuestionDlg notes
 * the texts and passes them to the IDialogs registered with SetDialogs; until one is registered
 * the answer is mrCancel, which the yes-or-no functions read as a refusal. A count of open
 * questions and a queue, shared by QuestionDlg and AfterQuestions, hold back steps that must not
 * run while a question shows.
 */
#include "MessageDialogs.h"

#include "FileDialogs.h"
#include "StatusBar.h"
#include "base/ShownTexts.h"
#include "base/TextFiles.h"
#include "base/Texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>

#include <utility>
#include <vector>

namespace {

// Not owned: nothing here deletes it, so whoever registers an object must call SetDialogs with
// another one or null before that object goes away.
IDialogs *g_dialogs = nullptr;

const QString LF = QStringLiteral("\n");

QList<TDialogButton> okButton(const QString &caption = QStringLiteral("OK"))
{
    return {{caption, mrOk}};
}

// The usual pattern: status line on the given colour with no text, the dialog, then the idle
// colour with no text.
int patternDialog(TColor before, const QString &caption, const QString &message, TMsgDlgType kind,
                  const QList<TDialogButton> &buttons)
{
    // The line is blanked again after the answer, so a caller with something to say about the
    // answer must set its status text after this function has returned; said earlier, it would be
    // wiped.
    SetStatusText(before, QString(), false);
    const int r = QuestionDlg(caption, message, kind, buttons);
    SetStatusText(StatusColorIdle, QString(), false);
    return r;
}

void errorDialog(const QString &caption, const QString &message)
{
    patternDialog(StatusColorError, caption, message, TMsgDlgType::mtError, okButton());
}

void linkingDialog(const QString &name, const QString &text, bool isError)
{
    // An empty text means there is nothing to report, so callers may pass on a result without
    // testing it first.
    if (text.isEmpty())
        return;
    QString caption = name;
    QString message = text;
    // Only an error gets the suffix on its caption and the lead text above the message; a plain
    // notice shows name and text as they came.
    if (isError) {
        caption += QStringLiteral(" - ") + LangDialogText(8);
        message = LangDialogText(9) + LF + LF + text;
    }
    patternDialog(isError ? StatusColorError : StatusColorOK, caption, message,
                  isError ? TMsgDlgType::mtError : TMsgDlgType::mtInformation, okButton());
}

} // namespace

// Works by elimination: each step fills Escape only while it is still -1, so the order of the
// steps is the order of preference. With "Read again" (mrYes) and "Show the tab" (mrNo), neither
// destroying, Enter gets 0 and Escape gets 1. With a destroying mrOk first and mrCancel second,
// both keys get 1.
TDialogKeys DialogKeys(const QList<TDialogButton> &buttons)
{
    TDialogKeys keys;
    if (buttons.isEmpty())
        return keys;
    // Gives the index of the first button that passes the test, or -1, the same value that marks a
    // key as not yet decided.
    auto find = [&buttons](auto &&test) {
        for (int i = 0; i < buttons.size(); ++i)
            if (test(buttons.at(i)))
                return i;
        return -1;
    };
    const int firstKeeping = find([](const TDialogButton &b) { return !b.destroys; });
    if (buttons.size() == 1)
        keys.Escape = 0;
    // The outer loop runs over the results, not the buttons: a Cancel anywhere in the list wins
    // over an Abort or Close placed before it.
    for (const int result : {int(mrCancel), int(mrAbort), int(mrClose)})
        if (keys.Escape < 0)
            keys.Escape = find([result](const TDialogButton &b) { return b.result == result; });
    if (keys.Escape < 0)
        keys.Escape = find([](const TDialogButton &b) { return b.result == mrNo && !b.destroys; });
    // Reached for pairs such as mrOk and mrIgnore, where no button says cancel or no: both keys
    // then press index 0. If every button destroys, the last one is taken, so a list that is not
    // empty always gets valid indexes.
    if (keys.Escape < 0)
        keys.Escape = firstKeeping >= 0 ? firstKeeping : int(buttons.size()) - 1;
    keys.Enter = firstKeeping >= 0 ? firstKeeping : keys.Escape;
    return keys;
}

void SetDialogs(IDialogs *dialogs) { g_dialogs = dialogs; }
IDialogs *Dialogs() { return g_dialogs; }

namespace {
// Questions showing now (one may ask from within another's event loop), and what waits for
// their end.
int g_questionsShown = 0;
// Filled only while g_questionsShown is above zero, and emptied by the question that brings the
// count back to zero.
std::vector<std::function<void()>> g_afterQuestions;
} // namespace

int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                const QList<TDialogButton> &buttons)
{
    // Noted before the check for a registered dialog, so the texts are recorded even when no box
    // can be shown.
    NoteShownText(TShownTextPlace::Box, caption);
    NoteShownText(TShownTextPlace::Box, message);
    for (const TDialogButton &b : buttons)
        NoteShownText(TShownTextPlace::Box, b.caption);
    if (!g_dialogs)
        return int(mrCancel);
    // Raised before the modal call because its event loop can run queued code that calls
    // AfterQuestions or asks another question.
    ++g_questionsShown;
    const int answer = g_dialogs->QuestionDlg(caption, message, kind, buttons);
    // The decrement has to stay the first operand: behind the test for an empty queue it would be
    // skipped whenever nothing waits, and the count would never return to zero. With one question
    // opened inside another, the inner end takes the count from 2 to 1 and posts nothing; the
    // outer end reaches 0 and posts the steps.
    if (--g_questionsShown == 0 && !g_afterQuestions.empty()) {
        // After the handler that asked has returned: what it says after the answer comes first.
        QCoreApplication *app = QCoreApplication::instance();
        // The exchange empties the shared queue before the loop starts, so each step is posted
        // once. The queued connection keeps the order in which the steps were added and runs them
        // when control is back in the event loop. Without an application object there is no loop
        // to run them, and they are dropped.
        for (std::function<void()> &step : std::exchange(g_afterQuestions, {}))
            if (app)
                QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
    }
    return answer;
}

void AfterQuestions(std::function<void()> step)
{
    // With no question open the step runs inside this call, before it returns; otherwise it is
    // only stored. Whatever the step captures must therefore stay valid until later, and the
    // caller can't count on its effect straight away.
    if (g_questionsShown > 0)
        g_afterQuestions.push_back(std::move(step));
    else
        step();
}

void ShowTimeFormatHelp(bool matroskaEditor)
{
    QString format = LangDialogText(4);
    // The help text is shared by the editors, so only its "ms" pattern is exchanged here. The
    // search ignores case, changes the first match and leaves a text without the pattern as it is.
    if (matroskaEditor) {
        const QString ms = QStringLiteral("HH.MM.SS.ms");
        const qsizetype at = format.indexOf(ms, 0, Qt::CaseInsensitive);
        if (at >= 0)
            format.replace(at, ms.size(), QStringLiteral("HH.MM.SS.ns"));
    }
    const QString message = format + LF + LF + LangDialogText(6)
        + LF + QStringLiteral("HH.MM.SS - (00:00:00)")
        + LF + QStringLiteral("HH.MM.SS.ms/ns - (00:00:00.123456789)")
        + LF + LangComponentText(25) + QStringLiteral(" - (120)")
        + LF + LangComponentText(108) + QStringLiteral(" - (7m)")
        + LF + LangComponentText(27) + QStringLiteral(" - (1,23456789 ") + LangComponentText(26)
        + QStringLiteral(" 1.23456789)");
    errorDialog(LangDialogText(3), message);
}

void ShowChapterTimesError(bool endBeforeStart)
{
    const QString message = endBeforeStart ? LangDialogText(26) + LF + LangDialogText(27)
                                           : LangDialogText(28) + LF + LangDialogText(29);
    errorDialog(LangDialogText(30), message);
}

void ShowCutTimeError() { errorDialog(LangDialogText(37), LangDialogText(36)); }

void ShowErrorMessage(const QString &text)
{
    if (text.isEmpty())
        return;
    // Written out instead of going through errorDialog, because patternDialog would end on the
    // idle colour while this one ends on StatusColorDefault.
    SetStatusText(StatusColorError, QString(), false);
    QuestionDlg(LangDialogText(8), LangDialogText(9) + LF + LF + text, TMsgDlgType::mtError, okButton());
    SetStatusText(StatusColorDefault, QString(), false);
}

void ShowUIDError(bool duplicate)
{
    patternDialog(StatusColorError, LangDialogText(duplicate ? 21 : 17), LangDialogText(duplicate ? 19 : 18),
                  TMsgDlgType::mtError, okButton());
}

bool AskNewUID(bool duplicate)
{
    // Shows the same caption and message as ShowUIDError, but with a choice. The button for a new
    // UID is marked as destroying, so Enter and Escape both land on keeping the previous one.
    return patternDialog(StatusColorError, LangDialogText(duplicate ? 21 : 17), LangDialogText(duplicate ? 19 : 18),
                         TMsgDlgType::mtError,
                         {{OwnText(QStringLiteral("Keep the previous UID")), mrCancel}, {LangDialogText(20), mrYes, true}})
           == mrYes;
}

void ShowHexDataError(bool hexData)
{
    QString message;
    // Only the case without hexData puts a lead text before the list of accepted notations; the
    // list itself is the same in both cases.
    if (!hexData)
        message = LangDialogText(23) + LF + LF;
    message += LangDialogText(24)
        + LF + LangComponentText(104) + QStringLiteral(": 11aaFF")
        + LF + LangComponentText(105) + QStringLiteral(": 11 aa FF")
        + LF + LangComponentText(106) + QStringLiteral(": 0x110xaa0xFF")
        + LF + LangComponentText(107) + QStringLiteral(": 0x11 0xaa 0xFF");
    errorDialog(LangDialogText(hexData ? 25 : 22), message);
}

void ShowNoStartChapterError() { errorDialog(LangDialogText(39), LangDialogText(33)); }

void ShowChapterLoadError(const QString &text)
{
    if (!text.isEmpty())
        errorDialog(LangDialogText(43), text);
}

void ShowTagsLoadError(const QString &text)
{
    if (!text.isEmpty())
        errorDialog(LangDialogText(80), text);
}

// Names are compared exactly, case included: "mkvmerge" gives "MKVToolNix: mkvmerge", while
// "MKVmerge" gives an empty caption. ExternalProgramCaption knows a different set of names, so the
// two can't stand in for each other; "mkvextract" and "mysql" are known only here.
QString ExternalToolCaption(const QString &tool)
{
    if (tool == QLatin1String("mysql"))
        return QStringLiteral("MySQL");
    if (tool == QLatin1String("mkvpropedit") || tool == QLatin1String("mkvmerge")
        || tool == QLatin1String("mkvextract"))
        return QStringLiteral("MKVToolNix: ") + tool;
    if (tool == QLatin1String("eac3to"))
        return QStringLiteral("eac3to.exe");
    if (tool == QLatin1String("db"))
        return LangComponentText(247);
    return QString();
}

void ExternalToolError(const QString &tool, const QString &text)
{
    errorDialog(ExternalToolCaption(tool), text);
}

void ShowMatroskaLinkingError(const QString &text, bool isError)
{
    linkingDialog(LangComponentText(704), text, isError);
}

void ShowMultiMKVError(const QString &text, bool isError)
{
    linkingDialog(LangComponentText(796), text, isError);
}

bool AskOverwriteFile(const QStringList &files)
{
    // The question would name nothing if the list were empty. The assertion checks this in debug
    // builds only, so callers must pass at least one file.
    Q_ASSERT(!files.isEmpty());
    const QString message = LangDialogText(297) + LF + files.join(LF);
    // The overwriting button stands first but is marked as destroying, so Enter skips it and
    // presses the second one.
    const int r = patternDialog(StatusColorWarning, LangDialogText(296), message,
                                TMsgDlgType::mtConfirmation,
                                {{LangDialogText(296), mrOk, true}, {LangComponentText(28), mrCancel}});
    return r == mrOk;
}

bool MayOverwriteFile(const QString &file, TSaveOver *asked)
{
    // Taken before the question: the write replaces only what it asked about.
    if (asked)
        *asked = TSaveOver::AsNow(file);
    // The tests run from left to right, so the user is asked only when the warning is switched on
    // and the file exists. In the other cases the save may go on without a question, and asked has
    // been filled all the same.
    if (!WarningOverrideFile || !QFileInfo::exists(file) || AskOverwriteFile({file}))
        return true;
    // Has to follow the question, whose end blanks the status line.
    SetStatusText(StatusColorWarning, OwnText(QStringLiteral("Not saved: %1 exists and was kept.")).arg(file), true);
    return false;
}

bool AskRemoveWorkFolderFiles(const QString &folder, const QStringList &files)
{
    // A long list would push the answers off the screen: the first ones and how many more.
    constexpr int shown = 12;
    QStringList lines = files.mid(0, shown);
    // With 15 files, 12 names are followed by "... and 3 more"; with exactly 12 no such line is
    // added.
    if (files.size() > shown)
        lines << OwnText(QStringLiteral("... and %1 more")).arg(files.size() - shown);
    // The folder name is filled in before the file names are joined on, so a file name that
    // contains "%1" is shown unchanged.
    const QString message =
        OwnText(QStringLiteral("The work folder \"%1\" holds files that this program did not make there or that were "
                               "changed after it made them:")).arg(folder)
        + LF + LF + lines.join(LF) + LF + LF
        + OwnText(QStringLiteral("Remove them with the rest of the work folder? Kept, they stay as they are and "
                                 "nothing is written into the folder."));
    const int r = patternDialog(StatusColorWarning, OwnText(QStringLiteral("Work folder")), message,
                                TMsgDlgType::mtConfirmation,
                                {{OwnText(QStringLiteral("Keep files")), mrNo},
                                 {OwnText(QStringLiteral("Remove files")), mrYes, true}});
    // Anything but the explicit mrYes keeps the files, including the mrCancel that comes back when
    // no dialog is registered.
    return r == mrYes;
}

bool AskStopRunsAndClose(const QStringList &runs)
{
    // The names of the runs go on one line, separated by commas, because they complete the
    // sentence; file lists elsewhere take a line each.
    const QString message = OwnText(QStringLiteral("A run is still going on: %1.")).arg(runs.join(QStringLiteral(", "))) + LF
                            + LF + OwnText(QStringLiteral("Closing stops it; what it has not finished is not made. Stop it and close the program?"));
    const int r = patternDialog(StatusColorWarning, OwnText(QStringLiteral("Close the program")), message,
                                TMsgDlgType::mtConfirmation,
                                {{OwnText(QStringLiteral("Keep working")), mrNo},
                                 {OwnText(QStringLiteral("Stop and close")), mrYes, true}});
    // Without a registered dialog the answer is false, so the program stays open and its runs go
    // on.
    return r == mrYes;
}

bool AskWriteUnguarded(const QString &file, const QString &why)
{
    const QString message = OwnText(QStringLiteral("Nothing could be kept of this file to put it back if writing fails:")) + LF
                            + file + LF + why + LF + LF
                            + OwnText(QStringLiteral("If mkvpropedit fails half-way (a full disk, the program ended), the file can be left damaged, without its chapters and tags. Write anyway?"));
    // Cancel stands first and writing is marked as destroying, so both Enter and Escape refuse the
    // write.
    const int r = patternDialog(StatusColorWarning, ExternalToolCaption(QStringLiteral("mkvpropedit")), message,
                                TMsgDlgType::mtWarning,
                                {{LangComponentText(28), mrCancel}, {OwnText(QStringLiteral("Write anyway")), mrOk, true}});
    return r == mrOk;
}

bool AskPutBackKeptCopy(const QString &file, const QString &copy)
{
    const QString message = OwnText(QStringLiteral("When the program last ended, mkvpropedit was writing into this file and did not finish:")) + LF
                            + file + LF + LF
                            + OwnText(QStringLiteral("A copy of its previous chapters and tags was kept in \"%1\". Put them back into the file?")).arg(copy);
    // Putting the copy back writes over what the file holds now, so that button counts as
    // destroying and Enter keeps the copy. Keeping answers mrCancel, the same as closing the box,
    // so the two can't be told apart by the result.
    const int r = patternDialog(StatusColorWarning, ExternalToolCaption(QStringLiteral("mkvpropedit")), message,
                                TMsgDlgType::mtWarning,
                                {{OwnText(QStringLiteral("Keep the copy")), mrCancel}, {OwnText(QStringLiteral("Put back")), mrOk, true}});
    return r == mrOk;
}

bool AskReplaceUnreadableChapters(const QString &file, const QString &why, bool readButNotWhole)
{
    const QString lead = readButNotWhole
                             ? OwnText(QStringLiteral("The chapters in this file hold elements this tab cannot keep:"))
                             : OwnText(QStringLiteral("The chapters in this file could not be read:"));
    const QString message = lead + LF + file + LF + why + LF + LF
                            + OwnText(QStringLiteral("Saving replaces them with the chapters of this tab. Replace them anyway?"));
    // Chapters that were read are no error of the file: the question is named by its answer.
    const QString caption = readButNotWhole ? OwnText(QStringLiteral("Replace chapters")) : LangDialogText(8);
    // Calls QuestionDlg directly, so unlike most questions here it neither colours nor blanks the
    // status line: a text already standing there survives the question.
    return QuestionDlg(caption, message, TMsgDlgType::mtWarning,
                       {{LangComponentText(28), mrCancel}, {OwnText(QStringLiteral("Replace chapters")), mrOk, true}})
           == mrOk;
}

bool AskOverwriteChangedFile(const QString &file)
{
    const QString message = OwnText(QStringLiteral("This file was changed on disk after this tab read it:")) + LF + file + LF
                            + LF + OwnText(QStringLiteral("Saving overwrites those changes with the content of this tab. Overwrite the file?"));
    const int r = patternDialog(StatusColorWarning, LangDialogText(296), message, TMsgDlgType::mtWarning,
                                {{LangDialogText(296), mrOk, true}, {LangComponentText(28), mrCancel}});
    // Every answer except mrOk ends here, closing the box included. The message comes after
    // patternDialog, which would otherwise wipe it.
    if (r != mrOk)
        SayFileLeftAsItIs(file);
    return r == mrOk;
}

bool AskReadChangedFileAgain(const QString &file)
{
    const QString message = OwnText(QStringLiteral("This file was changed on disk after its tab read it:")) + LF + file + LF + LF
                            + OwnText(QStringLiteral("Read it again? It opens in a new tab; the tab shown keeps what it shows, no longer bound to the file."));
    // Neither answer is marked as destroying, so the keys differ: Enter reads the file again,
    // Escape picks mrNo and shows the tab as it is.
    const int r = patternDialog(StatusColorWarning, OwnText(QStringLiteral("File changed on disk")), message,
                                TMsgDlgType::mtConfirmation,
                                {{OwnText(QStringLiteral("Read again")), mrYes}, {OwnText(QStringLiteral("Show the tab")), mrNo}});
    return r == mrYes;
}

bool AskReplaceMatroskaContent(const QString &file, const QString &held, bool tags)
{
    const QString holds = tags ? OwnText(QStringLiteral("This Matroska file already holds tags:"))
                               : OwnText(QStringLiteral("This Matroska file already holds chapters:"));
    const QString replaces = tags ? OwnText(QStringLiteral("Saving replaces them with the tags of this tab. Replace them?"))
                                  : OwnText(QStringLiteral("Saving replaces them with the chapters of this tab. Replace them?"));
    // Used for both the caption and the confirming button, so the question and its answer keep the
    // same wording for tags and for chapters.
    const QString replace = tags ? OwnText(QStringLiteral("Replace tags")) : OwnText(QStringLiteral("Replace chapters"));
    const int r = patternDialog(StatusColorWarning, replace, holds + LF + file + LF + held + LF + LF + replaces,
                                TMsgDlgType::mtWarning, {{LangComponentText(28), mrCancel}, {replace, mrOk, true}});
    // As with a changed file, the refusal is put on the status line only after the question has
    // blanked it.
    if (r != mrOk)
        SayFileLeftAsItIs(file);
    return r == mrOk;
}

void SayFileLeftAsItIs(const QString &file)
{
    SetStatusText(StatusColorWarning, OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(file), true);
}

void SayFileOpenInTabs(const QString &file, int tabs)
{
    // Both values go in with a single arg call, which replaces the markers in one pass; a file
    // name that contains "%1" or "%2" is shown as it is.
    SetStatusText(StatusColorWarning,
                  OwnText(QStringLiteral("This file is open in %1 tabs now: %2. A save from one of them asks before it overwrites what another one saved."))
                      .arg(QString::number(tabs), file),
                  false);
}

// The modal results serve as plain codes for the choices: mrAll stands for the first button and
// mrOk for the second. Enter presses the first and so gives mvoALL, while Escape gives mvoExit.
TMorvaneOption AskKeyframeType()
{
    const int r = QuestionDlg(LangDialogText(50), LangDialogText(51), TMsgDlgType::mtConfirmation,
                              {{LangDialogText(52), mrAll},
                               {LangDialogText(53), mrOk},
                               {LangComponentText(28), mrCancel}});
    if (r == mrAll)
        return mvoALL;
    if (r == mrOk)
        return mvoOnly;
    return mvoExit;
}

// Matches names exactly and returns an empty caption for an unknown one; the dialog that uses it
// is still shown, just without a caption.
QString ExternalProgramCaption(const QString &program)
{
    if (program == QLatin1String("tsMuxeR"))
        return QStringLiteral("tsMuxeR");
    if (program == QLatin1String("mkvpropedit") || program == QLatin1String("mkvmerge"))
        return QStringLiteral("MKVToolNix: ") + program;
    if (program == QLatin1String("java"))
        return QStringLiteral("java.exe:");
    if (program == QLatin1String("eac3to"))
        return QStringLiteral("eac3to.exe");
    if (program == QLatin1String("PgcDemux"))
        return QStringLiteral("PgcDemux(Mod).exe:");
    if (program == QLatin1String("BDS2Swin"))
        return QStringLiteral("bdsup2sub++1.0.2_Win32.exe");
    if (program == QLatin1String("BDS2Sjar"))
        return QStringLiteral("BDSup2Sub.jar");
    return QString();
}

TMorvaneOption ExternalProgramNotFound(const QString &program)
{
    // mrIgnore is only the code of the settings button. As neither button destroys and neither
    // says cancel or no, Enter and Escape both press OK.
    const int r = patternDialog(StatusColorError, ExternalProgramCaption(program), LangDialogText(63),
                                TMsgDlgType::mtError,
                                {{QStringLiteral("OK"), mrOk}, {LangDialogText(62), mrIgnore}});
    // Every result other than mrIgnore counts as OK, so a missing or closed dialog never sends the
    // user to the settings.
    return r == mrIgnore ? mvoSetExternProg : mvoOK;
}

TMorvaneOption ExternalProgramsNotFound(const QString &details)
{
    // Uses one fixed caption because details may name several programs; the buttons and the
    // reading of the answer match ExternalProgramNotFound, so a change to one belongs in the other
    // too.
    const int r = patternDialog(StatusColorError, LangComponentText(336), LangDialogText(63) + LF + LF + details,
                                TMsgDlgType::mtError, {{QStringLiteral("OK"), mrOk}, {LangDialogText(62), mrIgnore}});
    return r == mrIgnore ? mvoSetExternProg : mvoOK;
}

TMorvaneOption AskSegmentLinking()
{
    // The status line is cleared before the question and not touched afterwards, so no warning
    // colour shows while the user chooses.
    SetStatusText(StatusColorIdle, QString(), false);
    const int r = QuestionDlg(LangComponentText(209), LangDialogText(72), TMsgDlgType::mtConfirmation,
                              {{LangComponentText(210), mrOk},
                               {LangComponentText(211), mrAll},
                               {LangComponentText(28), mrCancel}});
    if (r == mrOk)
        return mvoChapter;
    // mrAll is just the code of the second button here and does not mean that both kinds are
    // taken.
    if (r == mrAll)
        return mvoPlayTime;
    return mvoNO;
}

TMorvaneOption AskAutoMuxAfterAudio(int count)
{
    // The count appears only in the caption, in brackets: 3 adds " (3)" to the text. It has no
    // part in the result.
    const int r = patternDialog(StatusColorWarning,
                                LangDialogText(226) + QStringLiteral(" (") + QString::number(count)
                                    + QLatin1Char(')'),
                                LangDialogText(227), TMsgDlgType::mtConfirmation,
                                {{LangDialogText(228), mrOk}, {LangComponentText(28), mrCancel}});
    return r == mrOk ? mvoOK : mvoNO;
}

TMorvaneOption AskEditionNames()
{
    const int r = patternDialog(StatusColorWarning, LangDialogText(254), LangDialogText(252),
                                TMsgDlgType::mtWarning,
                                {{LangDialogText(253), mrOk}, {LangComponentText(28), mrCancel}});
    // Only the first button gives mvoOK; Cancel, closing the box and having no registered dialog
    // all give mvoNO.
    return r == mrOk ? mvoOK : mvoNO;
}
