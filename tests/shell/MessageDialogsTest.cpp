/*
 * Runs the program's message boxes and questions against dialogs that record what they were given
 * and return a scripted result, so no window opens. Most tests walk a table: each loop puts the
 * shared state back to a known start, calls one routine, then compares the record, the returned
 * answer and the status line with the row. Installed dialogs, language, status line and colours,
 * overwrite warning, settings handler and feature table are global to the process, so a test that
 * changes one has to undo it for the next. The last two tests stand apart from the fixture: one
 * installs its own recorder, the other needs no dialogs at all.
 */
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "shell/FileDialogs.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One QuestionDlg call as the dialogs received it, together with the status line as it stood at
// that moment, before the calling routine could reset it.
struct MsgShown
{
    QString caption, message;
    TMsgDlgType kind;
    QList<TDialogButton> buttons;
    TColor statusColor;
    QString statusText;
};

// Answers with a scripted result and records what was shown and the status line meanwhile.
class MsgScriptedDialogs : public IDialogs
{
public:
    // Grows with each call and is not emptied by itself, so a loop that counts dialogs has to
    // clear it before each run.
    QList<MsgShown> shown;
    // Returned whatever buttons were offered, so a test can also script results that no button
    // carries, such as mrClose for Escape or the window's close.
    int answer = mrOk;
    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                    const QList<TDialogButton> &buttons) override
    {
        // The values fill MsgShown by position, so their order must follow its members. The status
        // line is read here because most of the routines change it again once this call has
        // returned.
        shown.append({caption, message, kind, buttons, StatusColor(), StatusText()});
        return answer;
    }
};

// With two distinct values a test can tell a routine that returns to StatusColorDefault from one
// that returns to clBtnFace.
constexpr TColor kUserDefault = 0x123456; // a user's "ColorDefault" differs from the idle colour
// Works as a marker: if it is still there after a call, the routine did not touch the status
// colour.
constexpr TColor kBefore = 0x00ABCDEF;    // the status colour before a dialog

// Gives each test English texts, known colours, recording dialogs and a status line reading
// "loaded", then detaches everything that points into the test.
class MessageDialogsTest : public ::testing::Test
{
protected:
    MsgScriptedDialogs dlg;
    void SetUp() override
    {
        // The expected captions and messages below are the English ones, so the language has to be
        // fixed first.
        SetLanguage(QStringLiteral("eng_def"));
        ResetStatusColors();
        // Set after ResetStatusColors, so that the reset cannot overwrite it.
        StatusColorDefault = kUserDefault;
        SetDialogs(&dlg);
        SetStatusText(kBefore, QStringLiteral("loaded"));
    }
    void TearDown() override
    {
        // The dialogs are held by pointer and dlg dies with the fixture object, so the pointer has
        // to go first.
        SetDialogs(nullptr);
        ResetStatusColors();
        // A test may have installed a handler that captured its own locals by reference. Those are
        // gone by now, and a later call would write through a dangling reference.
        SetOpenSettingsPageHandler({});
    }
};

const QString OK = QStringLiteral("OK");
const QString Cancel = QStringLiteral("Cancel");
QString s(const char *t) { return QString::fromUtf8(t); }

// One row of the error table. The call is wrapped with its arguments in run, so routines with
// different parameters fit the same loop.
struct DialogCase
{
    const char *name;
    std::function<void()> run;
    QString caption, message;
    TMsgDlgType kind;
    QList<TDialogButton> buttons;
    // The colour while the dialog is up, taken from the record; statusAfter is read from the
    // status line once the routine has returned.
    TColor statusDuring;
    TColor statusAfter;
};

} // namespace

TEST_F(MessageDialogsTest, ErrorDialogsShowTheirTextsAndRestoreTheIdleLine)
{
    // Shared by both time format rows, whose messages differ in the first sentence alone:
    // HH.MM.SS.ms by default, HH.MM.SS.ns when true is passed.
    const QString timeFormatTail = s(
        "\n\nThe time can be specified with the following formats.\nHH.MM.SS - (00:00:00)\n"
        "HH.MM.SS.ms/ns - (00:00:00.123456789)\nSeconds - (120)\nMinutes - (7m)\n"
        "Float value - (1,23456789 or 1.23456789)");
    // For hex data this is the whole message; for a Hex-UID it follows the sentence about 16
    // bytes.
    const QString hexFormats = s("Hex data can be specified using the following formats.\nNormal: 11aaFF\n"
                                 "Normal with spaces: 11 aa FF\nwith Hex prefix: 0x110xaa0xFF\n"
                                 "with Hex prefix and spaces: 0x11 0xaa 0xFF");
    const auto E = TMsgDlgType::mtError;
    const QList<TDialogButton> ok{{OK, mrOk}};
    // Two things vary beside the texts. ShowErrorMessage ends on the user's default colour while
    // the other rows end on clBtnFace, and the linking and multi routines called with false show
    // plain information in StatusColorOK instead of an error. The AskNewUID rows check just the
    // dialog: their answer is dropped, since this table has no column for it.
    const DialogCase cases[] = {
        {"time format", [] { ShowTimeFormatHelp(); }, s("Incorrect time format"),
         s("The time format must be HH.MM.SS.ms.") + timeFormatTail, E, ok, StatusColorError, clBtnFace},
        {"time format matroska", [] { ShowTimeFormatHelp(true); }, s("Incorrect time format"),
         s("The time format must be HH.MM.SS.ns.") + timeFormatTail, E, ok, StatusColorError, clBtnFace},
        {"end before start", [] { ShowChapterTimesError(true); }, s("Chapter times error"),
         s("The end time must not be smaller than the start time.\nThe end time is set to the start time."), E,
         ok, StatusColorError, clBtnFace},
        {"start after end", [] { ShowChapterTimesError(false); }, s("Chapter times error"),
         s("The start time must not be greater than the end time.\nThe start time is set to the end time."), E,
         ok, StatusColorError, clBtnFace},
        {"cut time", [] { ShowCutTimeError(); }, s("Cut time error"),
         s("The cut start time must be smaller than the cut end time."), E, ok, StatusColorError, clBtnFace},
        {"error message", [] { ShowErrorMessage(s("disk full")); }, s("An error has occurred."),
         s("The following error occurred:\n\ndisk full"), E, ok, StatusColorError, kUserDefault},
        {"invalid uid", [] { ShowUIDError(false); }, s("Invalid UID"),
         s("The UID range is from 1 to 18446744073709551615."), E, ok, StatusColorError, clBtnFace},
        {"invalid uid: keep or new", [] { AskNewUID(false); }, s("Invalid UID"),
         s("The UID range is from 1 to 18446744073709551615."), E,
         {{s("Keep the previous UID"), mrCancel}, {s("A new UID will be generate."), mrYes, true}}, StatusColorError, clBtnFace},
        {"duplicate uid: keep or new", [] { AskNewUID(true); }, s("Duplicate UID"),
         s("This entered UID is already present."), E,
         {{s("Keep the previous UID"), mrCancel}, {s("A new UID will be generate."), mrYes, true}}, StatusColorError, clBtnFace},
        {"duplicate uid", [] { ShowUIDError(true); }, s("Duplicate UID"),
         s("This entered UID is already present."), E, ok, StatusColorError, clBtnFace},
        {"hex uid", [] { ShowHexDataError(false); }, s("Invalid Hex-UID"),
         s("A Hex-UID must have 16 bytes (128 bits).\n\n") + hexFormats, E, ok, StatusColorError, clBtnFace},
        {"hex data", [] { ShowHexDataError(true); }, s("Invalid hex data"), hexFormats, E, ok, StatusColorError,
         clBtnFace},
        {"no start chapter", [] { ShowNoStartChapterError(); }, s("No start chapter"),
         s("It has not been selected a starting chapter."), E, ok, StatusColorError, clBtnFace},
        {"chapter load", [] { ShowChapterLoadError(s("a.txt\nb.txt")); }, s("Error loading of chapter files"),
         s("a.txt\nb.txt"), E, ok, StatusColorError, clBtnFace},
        {"tags load", [] { ShowTagsLoadError(s("t.xml")); }, s("Error loading of Matroska Tags files"), s("t.xml"),
         E, ok, StatusColorError, clBtnFace},
        {"tool mysql", [] { ExternalToolError(s("mysql"), s("x")); }, s("MySQL"), s("x"), E, ok, StatusColorError,
         clBtnFace},
        {"tool mkvpropedit", [] { ExternalToolError(s("mkvpropedit"), s("x")); }, s("MKVToolNix: mkvpropedit"),
         s("x"), E, ok, StatusColorError, clBtnFace},
        {"tool mkvextract", [] { ExternalToolError(s("mkvextract"), s("x")); }, s("MKVToolNix: mkvextract"), s("x"),
         E, ok, StatusColorError, clBtnFace},
        {"tool eac3to", [] { ExternalToolError(s("eac3to"), s("x")); }, s("eac3to.exe"), s("x"), E, ok,
         StatusColorError, clBtnFace},
        {"tool db", [] { ExternalToolError(s("db"), s("x")); }, s("Chapter database"), s("x"), E, ok,
         StatusColorError, clBtnFace},
        {"tool other", [] { ExternalToolError(s("ffmpeg"), s("x")); }, QString(), s("x"), E, ok, StatusColorError,
         clBtnFace},
        {"linking error", [] { ShowMatroskaLinkingError(s("x"), true); },
         s("Matroska-Linking - An error has occurred."), s("The following error occurred:\n\nx"), E, ok,
         StatusColorError, clBtnFace},
        {"linking info", [] { ShowMatroskaLinkingError(s("done"), false); }, s("Matroska-Linking"), s("done"),
         TMsgDlgType::mtInformation, ok, StatusColorOK, clBtnFace},
        {"multi error", [] { ShowMultiMKVError(s("x"), true); }, s("Multi-MKV - An error has occurred."),
         s("The following error occurred:\n\nx"), E, ok, StatusColorError, clBtnFace},
        {"multi info", [] { ShowMultiMKVError(s("done"), false); }, s("Multi-MKV"), s("done"),
         TMsgDlgType::mtInformation, ok, StatusColorOK, clBtnFace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the count below stand for this row alone; without it the second row would already
        // find two records.
        dlg.shown.clear();
        // The row before has emptied the text and changed the colour, so both are seeded again to
        // show that this routine does the same itself.
        SetStatusText(kBefore, QStringLiteral("loaded"));
        c.run();
        // ASSERT and not EXPECT, because the next line takes the first record and must not run on
        // an empty list.
        ASSERT_EQ(dlg.shown.size(), 1);
        const MsgShown &d = dlg.shown[0];
        EXPECT_EQ(d.caption, c.caption);
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.buttons, c.buttons);
        EXPECT_EQ(d.statusColor, c.statusDuring);
        // The old text is already gone while the dialog is up, not just after it closes.
        EXPECT_TRUE(d.statusText.isEmpty());
        EXPECT_EQ(StatusColor(), c.statusAfter);
        // "loaded" is not brought back afterwards: the line ends empty.
        EXPECT_TRUE(StatusText().isEmpty());
    }
}

// An empty text means there is nothing to report, so these routines return before they open a
// dialog or touch the status line, with the error flag set or not.
TEST_F(MessageDialogsTest, EmptyTextsShowNothing)
{
    const std::function<void()> runs[] = {
        [] { ShowErrorMessage(QString()); },          [] { ShowChapterLoadError(QString()); },
        [] { ShowTagsLoadError(QString()); },         [] { ShowMatroskaLinkingError(QString(), true); },
        [] { ShowMultiMKVError(QString(), false); },
    };
    // The status line is seeded once, in SetUp, and not per run, so a routine that changed it
    // would make the later runs fail as well.
    for (const auto &run : runs) {
        run();
        EXPECT_TRUE(dlg.shown.isEmpty());
        EXPECT_EQ(StatusColor(), kBefore);
        EXPECT_EQ(StatusText(), QStringLiteral("loaded"));
    }
}

TEST_F(MessageDialogsTest, QuestionsTurnResultsIntoAnswers)
{
    const auto Q = TMsgDlgType::mtConfirmation;
    // One question with the dialog it must show and several scripted results. Unlike DialogCase it
    // also checks what the routine returns.
    struct Case
    {
        const char *name;
        // The routines return bool or a TMorvaneOption; casting both to int lets one table and one
        // comparison serve them all.
        std::function<int()> run;
        QString caption, message;
        TMsgDlgType kind;
        QList<TDialogButton> buttons;
        TColor statusDuring; // kBefore: left untouched
        TColor statusAfter;
        // Includes results without a button of their own. The missing program dialog offers mrOk
        // and mrIgnore, yet mrCancel is tried too and has to count as mvoOK, just as closing the
        // overwrite question with mrClose has to count as 0.
        QList<QPair<int, int>> answers; // dialog result -> routine answer
    };
    // The keyframe question leaves the status line alone, so it expects kBefore twice. The changed
    // file and replace rows list mrOk alone, because a refusal there ends in the warning colour
    // with a text and not in clBtnFace; the next test covers it. Button order is part of the
    // check: the overwrite questions put Cancel last, the replace and write anyway questions put
    // it first.
    const Case cases[] = {
        {"overwrite", [] { return int(AskOverwriteFile({s("/v/movie.xml")})); }, s("Overwrite file"),
         s("The file already exists.\n/v/movie.xml"), Q,
         {{s("Overwrite file"), mrOk, true}, {Cancel, mrCancel}}, StatusColorWarning, clBtnFace,
         {{mrOk, 1}, {mrCancel, 0}, {mrClose, 0}}},
        {"overwrite named files", [] { return int(AskOverwriteFile({s("/v/a.mkv"), s("/v/a-002.mkv")})); },
         s("Overwrite file"), s("The file already exists.\n/v/a.mkv\n/v/a-002.mkv"), Q,
         {{s("Overwrite file"), mrOk, true}, {Cancel, mrCancel}}, StatusColorWarning, clBtnFace,
         {{mrOk, 1}, {mrCancel, 0}, {mrClose, 0}}},
        {"keyframes", [] { return int(AskKeyframeType()); }, s("DGIndexNV AVC keyframes"),
         s("Which keyframes should be used as a chapter?"), Q,
         {{s("All I and IDR frames"), mrAll}, {s("Only IDR frames"), mrOk}, {Cancel, mrCancel}}, kBefore, kBefore,
         {{mrAll, mvoALL}, {mrOk, mvoOnly}, {mrCancel, mvoExit}}},
        {"program not found", [] { return int(ExternalProgramNotFound(s("mkvmerge"))); },
         s("MKVToolNix: mkvmerge"), s("External program not found."), TMsgDlgType::mtError,
         {{OK, mrOk}, {s("Edit settings"), mrIgnore}}, StatusColorError, clBtnFace,
         {{mrOk, mvoOK}, {mrIgnore, mvoSetExternProg}, {mrCancel, mvoOK}}},
        {"segment linking", [] { return int(AskSegmentLinking()); }, s("Matroska Chapter-Segment-Linking"),
         s("Select a segment linking."), Q,
         {{s("Chapter segment linking"), mrOk}, {s("Linking to the entire durartion"), mrAll}, {Cancel, mrCancel}},
         clBtnFace, clBtnFace, {{mrOk, mvoChapter}, {mrAll, mvoPlayTime}, {mrCancel, mvoNO}}},
        {"auto mux", [] { return int(AskAutoMuxAfterAudio(3)); }, s("Audio files are still being converted. (3)"),
         s("Only when all audio files have been converted, the MKV can be created."), Q,
         {{s("Start the MKV mux process automatically when all audio has been converted"), mrOk},
          {Cancel, mrCancel}},
         StatusColorWarning, clBtnFace, {{mrOk, mvoOK}, {mrCancel, mvoNO}}},
        {"edition names", [] { return int(AskEditionNames()); }, s("Multi-Edition-MKV"),
         s("At least one edition has no name."), TMsgDlgType::mtWarning,
         {{s("Use standard edition name"), mrOk}, {Cancel, mrCancel}}, StatusColorWarning, clBtnFace,
         {{mrOk, mvoOK}, {mrCancel, mvoNO}}},
        // A save over a file changed since its tab read it, and "save as" over the chapters or tags
        // a Matroska file holds: each names the file (the answers that keep it: below).
        {"changed since read", [] { return int(AskOverwriteChangedFile(s("/v/movie.xml"))); }, s("Overwrite file"),
         s("This file was changed on disk after this tab read it:\n/v/movie.xml\n\n"
           "Saving overwrites those changes with the content of this tab. Overwrite the file?"),
         TMsgDlgType::mtWarning, {{s("Overwrite file"), mrOk, true}, {Cancel, mrCancel}}, StatusColorWarning,
         clBtnFace, {{mrOk, 1}}},
        {"replace chapters", [] { return int(AskReplaceMatroskaContent(s("/v/movie.mkv"), s("Editions: 2, chapters: 5"), false)); },
         s("Replace chapters"),
         s("This Matroska file already holds chapters:\n/v/movie.mkv\nEditions: 2, chapters: 5\n\n"
           "Saving replaces them with the chapters of this tab. Replace them?"),
         TMsgDlgType::mtWarning, {{Cancel, mrCancel}, {s("Replace chapters"), mrOk, true}}, StatusColorWarning,
         clBtnFace, {{mrOk, 1}}},
        {"replace tags", [] { return int(AskReplaceMatroskaContent(s("/v/movie.mkv"), s("x"), true)); },
         s("Replace tags"),
         s("This Matroska file already holds tags:\n/v/movie.mkv\nx\n\n"
           "Saving replaces them with the tags of this tab. Replace them?"),
         TMsgDlgType::mtWarning, {{Cancel, mrCancel}, {s("Replace tags"), mrOk, true}}, StatusColorWarning,
         clBtnFace, {{mrOk, 1}}},
        // Writing into a file that could not be kept first: Enter and Escape keep the file.
        {"write unguarded", [] { return int(AskWriteUnguarded(s("/v/movie.mkv"), s("the reason"))); },
         s("MKVToolNix: mkvpropedit"),
         s("Nothing could be kept of this file to put it back if writing fails:\n/v/movie.mkv\nthe reason\n\n"
           "If mkvpropedit fails half-way (a full disk, the program ended), the file can be left damaged, without "
           "its chapters and tags. Write anyway?"),
         TMsgDlgType::mtWarning, {{Cancel, mrCancel}, {s("Write anyway"), mrOk, true}}, StatusColorWarning, clBtnFace,
         {{mrOk, 1}, {mrCancel, 0}, {mrClose, 0}}},
    };
    for (const auto &c : cases) {
        // The whole dialog is compared again for each result, so statusAfter has to hold for every
        // answer a row lists, agreeing or not.
        for (const auto &a : c.answers) {
            SCOPED_TRACE(std::string(c.name) + " result " + std::to_string(a.first));
            dlg.shown.clear();
            // Must be set before the call, since the dialog returns it at once from inside the
            // routine.
            dlg.answer = a.first;
            // Needed for the keyframe row above all: without it kBefore would already have been
            // replaced by the colour an earlier row left behind.
            SetStatusText(kBefore, QStringLiteral("loaded"));
            EXPECT_EQ(c.run(), a.second);
            ASSERT_EQ(dlg.shown.size(), 1);
            const MsgShown &d = dlg.shown[0];
            EXPECT_EQ(d.caption, c.caption);
            EXPECT_EQ(d.message, c.message);
            EXPECT_EQ(d.kind, c.kind);
            EXPECT_EQ(d.buttons, c.buttons);
            EXPECT_EQ(d.statusColor, c.statusDuring);
            EXPECT_EQ(StatusColor(), c.statusAfter);
        }
    }
}

// A save declined at one of these questions leaves the file as it was and says so in words,
// naming the file, whichever answer keeps it (Cancel, Escape, the window's close).
TEST_F(MessageDialogsTest, ADeclinedSaveSaysTheFileWasLeftAsItIs)
{
    // These three share one refusal text and differ in the dialog they show, which the table above
    // has already checked.
    const std::function<bool()> questions[] = {
        [] { return AskOverwriteChangedFile(s("/v/movie.xml")); },
        [] { return AskReplaceMatroskaContent(s("/v/movie.xml"), s("x"), false); },
        [] { return AskReplaceMatroskaContent(s("/v/movie.xml"), s("x"), true); },
    };
    // Three questions with three results each give nine runs. None of the results is mrOk, so all
    // of them have to count as a refusal.
    for (const auto &ask : questions)
        for (const int answer : {int(mrCancel), int(mrClose), int(mrNone)}) {
            SCOPED_TRACE(answer);
            dlg.answer = answer;
            SetStatusText(kBefore, QStringLiteral("loaded"));
            EXPECT_FALSE(ask());
            // The warning colour stays after a refusal, whereas agreeing to the same questions
            // ends on clBtnFace.
            EXPECT_EQ(StatusColor(), StatusColorWarning);
            EXPECT_EQ(StatusText(), s("Not saved; the file was left as it is: /v/movie.xml"));
        }
    // With nobody to ask, a save must not go ahead, so missing dialogs count as a refusal.
    SetDialogs(nullptr);
    EXPECT_FALSE(AskOverwriteChangedFile(s("/v/movie.xml")));
    EXPECT_FALSE(AskReplaceMatroskaContent(s("/v/movie.xml"), s("x"), false));
}

TEST_F(MessageDialogsTest, ProgramCaptions)
{
    // Names are matched with their case: "mkvmerge" has a caption, "MKVMERGE" gives an empty one.
    // "mkvextract" is empty here as well, although ExternalToolError does show a caption for it.
    const QPair<const char *, const char *> cases[] = {
        {"tsMuxeR", "tsMuxeR"},
        {"mkvpropedit", "MKVToolNix: mkvpropedit"},
        {"mkvmerge", "MKVToolNix: mkvmerge"},
        {"java", "java.exe:"},
        {"eac3to", "eac3to.exe"},
        {"PgcDemux", "PgcDemux(Mod).exe:"},
        {"BDS2Swin", "bdsup2sub++1.0.2_Win32.exe"},
        {"BDS2Sjar", "BDSup2Sub.jar"},
        {"ffmpeg", ""},
        {"mkvextract", ""},
        {"MKVMERGE", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExternalProgramCaption(s(c.first)), s(c.second)) << c.first;
    // An unknown program still offers the settings.
    dlg.answer = mrIgnore;
    EXPECT_EQ(ExternalProgramNotFound(s("ffmpeg")), mvoSetExternProg);
    // Looking at the first record relies on the caption lookups above not opening a dialog.
    EXPECT_TRUE(dlg.shown[0].caption.isEmpty());
    EXPECT_EQ(dlg.shown[0].buttons[1].caption, s("Edit settings"));
}

TEST_F(MessageDialogsTest, WithoutDialogsEveryQuestionIsCancelled)
{
    // Each routine has to give the answer it gives for mrCancel. That value differs by question:
    // false for the yes or no ones, mvoExit for the keyframes, mvoNO for the linking.
    SetDialogs(nullptr);
    EXPECT_FALSE(AskOverwriteFile({s("/v/movie.xml")}));
    EXPECT_FALSE(AskWriteUnguarded(s("/v/movie.mkv"), s("the reason")));
    EXPECT_EQ(AskKeyframeType(), mvoExit);
    EXPECT_EQ(AskSegmentLinking(), mvoNO);
}

// Before a save writes over a file: the question names it, and a refusal is said on the status
// line (the question used to name no file and leave the line empty).
TEST_F(MessageDialogsTest, AnOverwriteRefusedIsSaidWithTheFile)
{
    // Real files are needed because MayOverwriteFile asks depending on whether the file exists.
    const QString dir = testsupport::makeTempDir(s("overwrite"));
    const QString there = dir + s("/there.txt"), absent = dir + s("/absent.txt");
    ASSERT_TRUE(testsupport::writeFile(there, "keep"));
    const QString kept = s("Not saved: %1 exists and was kept.").arg(there);
    const struct
    {
        const char *name;
        // The value given to the global WarningOverrideFile; when false, even an existing file is
        // passed without a question.
        bool warn;
        QString file;
        int answer;
        // asked says whether a dialog must appear, goOn what MayOverwriteFile must return. Without
        // a question the answer is to go on, even though the scripted result would be mrCancel.
        bool asked, goOn;
        // Three outcomes: a refusal names the kept file, an agreed overwrite leaves the line
        // empty, and without a question "loaded" stays untouched.
        QString status;
    } cases[] = {
        {"refused", true, there, mrCancel, true, false, kept},
        {"closed with Escape", true, there, mrClose, true, false, kept},
        {"overwritten", true, there, mrOk, true, true, QString()},
        {"no file there", true, absent, mrCancel, false, true, s("loaded")},
        {"no warning wanted", false, there, mrCancel, false, true, s("loaded")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dlg.shown.clear();
        dlg.answer = c.answer;
        WarningOverrideFile = c.warn;
        SetStatusText(kBefore, s("loaded"));
        EXPECT_EQ(MayOverwriteFile(c.file), c.goOn);
        // Also guards the access to the first record below when a question was expected.
        ASSERT_EQ(dlg.shown.size(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_EQ(dlg.shown[0].message, s("The file already exists.\n") + c.file);
        EXPECT_EQ(StatusText(), c.status);
        if (!c.goOn)
            EXPECT_EQ(StatusColor(), StatusColorWarning);
    }
    // The setting is global and the last row left it false, so it is switched on again for the
    // tests that follow.
    WarningOverrideFile = true;
    // MayOverwriteFile just asks: even after the row that agreed to overwrite, the content is
    // still "keep". Writing is left to the caller.
    EXPECT_EQ(testsupport::readFile(there), QByteArray("keep"));
}

TEST_F(MessageDialogsTest, OptionNames)
{
    // The position in this list is the enum's number, from mvoNone at 0 to mvoSetExternProg at 9,
    // so a value inserted in the middle of the enum shifts every name after it.
    const char *names[] = {"mvoNone", "mvoASK",   "mvoOK",      "mvoNO",       "mvoALL",
                           "mvoExit", "mvoOnly",  "mvoChapter", "mvoPlayTime", "mvoSetExternProg"};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(MorvaneOptionName(TMorvaneOption(i)), s(names[i]));
        // With mvoNone as the fallback, a name that was not recognised would fail here for every i
        // above 0.
        EXPECT_EQ(MorvaneOptionFromName(s(names[i]), mvoNone), TMorvaneOption(i));
    }
    EXPECT_EQ(MorvaneOptionFromName(s("mvoask"), mvoASK), mvoASK);
    // An unknown name gives back the second argument, so the caller chooses the default.
    EXPECT_EQ(MorvaneOptionFromName(s("junk"), mvoOnly), mvoOnly);
}

TEST_F(MessageDialogsTest, MkvToolNixResults)
{
    QList<int> pages;
    // Records the page numbers asked for. It holds a reference to the local list, which is why
    // TearDown removes the handler.
    SetOpenSettingsPageHandler([&](int node) { pages << node; });
    struct Case
    {
        TMTXErrorType type;
        // An empty string is different from nullptr: metNoExtractExe does show a dialog, with an
        // empty caption.
        const char *caption; // nullptr: no dialog
        QString message;
    };
    const QString file = s("/v/a.mkv");
    // The tool's own text appears just for the merge, extract, propedit and exception errors. The
    // other types that show a dialog have fixed texts, and metNotSupported puts the file name in
    // front of its own.
    const Case cases[] = {
        {metNone, nullptr, {}},
        {metNoChaps_Tags, nullptr, {}},
        {metNoMergeExe, "MKVToolNix: mkvmerge", s("External program not found.")},
        {metNoExtractExe, "", s("External program not found.")},
        {metNoPropEditExe, "MKVToolNix: mkvpropedit", s("External program not found.")},
        {metMergeError, "MKVToolNix: mkvmerge", s("tool said no")},
        {metExtractError, "MKVToolNix: mkvextract", s("tool said no")},
        {metPropEditError, "MKVToolNix: mkvpropedit", s("tool said no")},
        {metException, "An error has occurred.", s("The following error occurred:\n\ntool said no")},
        {metNotSupported, "MKVToolNix: mkvmerge", file + s("\n\nThis file was not recognized or is not supported.")},
        {metNoTracks, "MKVToolNix: mkvmerge", s("Mkvmerge has not found any tracks.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.type));
        dlg.shown.clear();
        // Answering OK must not open the settings, which the check on pages after the loop
        // confirms for all types together.
        dlg.answer = mrOk;
        HandleMkvToolNixResult(c.type, s("tool said no"), file);
        if (!c.caption) {
            EXPECT_TRUE(dlg.shown.isEmpty());
            // There is no record to look at for these types, so the checks below must be skipped.
            continue;
        }
        ASSERT_EQ(dlg.shown.size(), 1);
        EXPECT_EQ(dlg.shown[0].caption, s(c.caption));
        EXPECT_EQ(dlg.shown[0].message, c.message);
    }
    EXPECT_TRUE(pages.isEmpty());

    // Stands in for a tool runner. It has no base class, so the one-argument overload has to work
    // with any type that offers these three members by name.
    struct Runner
    {
        TMTXErrorType ErrorType = metNoPropEditExe;
        QString ErrorText, InputFile;
    } runner;
    // mrIgnore is the result of the "Edit settings" button, so one missing program has to lead to
    // exactly one request for page 9.
    dlg.answer = mrIgnore;
    HandleMkvToolNixResult(runner);
    EXPECT_EQ(pages, QList<int>{9});
}

TEST_F(MessageDialogsTest, EditSettingsReachesTheSettingsFeatureWithoutAHandler)
{
    struct Settings : ISettings
    {
        QList<int> pages;
        void OpenSettingsPage(int node) override { pages << node; }
    } settings;
    // Features() is shared by the whole program and settings is a local object, so the old pointer
    // is kept and put back before the local goes away.
    ISettings *const previous = Features().Settings;
    Features().Settings = &settings;
    // The first call picks "Edit settings" and the second OK: two dialogs are shown, but the
    // feature is asked for page 9 once.
    dlg.answer = mrIgnore;
    HandleMkvToolNixResult(metNoExtractExe, QString(), QString());
    dlg.answer = mrOk;
    HandleMkvToolNixResult(metNoMergeExe, QString(), QString());
    Features().Settings = previous;
    EXPECT_EQ(dlg.shown.size(), 2);
    EXPECT_EQ(settings.pages, QList<int>{9});
}

// The question about unsaved tabs, its list and its buttons are in the program's language.
TEST(UnsavedTabsQuestion, FollowsTheLanguage)
{
    // Keeps the latest question only, which is enough as each case is checked right after its
    // call.
    struct TRecorder : IDialogs
    {
        QString Caption, Message;
        QStringList Buttons;
        int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType, const QList<TDialogButton> &buttons) override
        {
            Caption = caption;
            Message = message;
            // One recorder serves all the cases, so the buttons of the previous question would
            // otherwise pile up in front of the new ones.
            Buttons.clear();
            for (const TDialogButton &b : buttons)
                Buttons << b.caption;
            // This result has to come back from AskSaveChangedTabs as TUnsavedAnswer::Cancel.
            return mrCancel;
        }
    } recorder;
    SetDialogs(&recorder);
    const struct
    {
        const char *Lang;
        // The number of tabs picks the wording: a single one is quoted within the sentence, two
        // are listed on lines of their own, indented by four spaces.
        QStringList Captions;
        const char *Caption;
        const char *Message;
        QStringList Buttons;
    } cases[] = {
        {"eng_def", {"a.xml"}, "Unsaved changes", "The tab \"a.xml\" has changes that were not saved.\r\n\r\nSave them?",
         {"Save", "Discard", "Cancel"}},
        {"ger_def", {"a.xml"}, "Ungespeicherte \u00c4nderungen",
         "Der Tab \u201ea.xml\u201c hat \u00c4nderungen, die nicht gespeichert wurden.\r\n\r\nSpeichern?",
         {"Speichern", "Verwerfen", "Abbrechen"}},
        {"ger_def", {"a.xml", "b.ogg"}, "Ungespeicherte \u00c4nderungen",
         "Diese Tabs haben \u00c4nderungen, die nicht gespeichert wurden:\r\n\r\n    a.xml\r\n    b.ogg\r\n\r\nSpeichern?",
         {"Speichern", "Verwerfen", "Abbrechen"}},
    };
    for (const auto &c : cases) {
        // Has to precede the question, which picks its texts from the language set at the time of
        // the call.
        SetLanguage(QString::fromLatin1(c.Lang));
        EXPECT_EQ(AskSaveChangedTabs(c.Captions), TUnsavedAnswer::Cancel);
        // The German texts hold characters beyond ASCII, so the literals must be decoded as UTF-8
        // to compare equal.
        EXPECT_EQ(recorder.Caption, QString::fromUtf8(c.Caption)) << c.Lang;
        EXPECT_EQ(recorder.Message, QString::fromUtf8(c.Message)) << c.Lang;
        EXPECT_EQ(recorder.Buttons, c.Buttons) << c.Lang;
    }
    // No fixture cleans up after this test, so it restores English and detaches the local recorder
    // itself.
    SetLanguage(QStringLiteral("eng_def"));
    SetDialogs(nullptr);
}

// Escape and the window's close give the answer that changes nothing, whatever the set: the only
// answer, Cancel, Abort or Close, a No that destroys nothing, else the first answer that destroys
// nothing. Enter never presses an answer that destroys data.
TEST(DialogKeys, EscapeTakesTheSafeAnswerOfEverySet)
{
    // Each button gets the same caption, since the choice of keys depends on the results, the
    // order and the destroys flag.
    const auto b = [](int result, bool destroys = false) { return TDialogButton{QStringLiteral("x"), result, destroys}; };
    const struct
    {
        const char *name;
        QList<TDialogButton> buttons;
        // Positions in the button list, with -1 when there is no button to press.
        int enter, escape;
    } cases[] = {
        {"none", {}, -1, -1},
        {"one answer", {b(mrOk)}, 0, 0},
        {"one answer that destroys", {b(mrOk, true)}, 0, 0},
        {"ok, cancel", {b(mrOk), b(mrCancel)}, 0, 1},
        {"overwrite, cancel", {b(mrOk, true), b(mrCancel)}, 1, 1},
        {"upload, abort", {b(mrOk), b(mrAbort)}, 0, 1},
        {"edit, still upload, abort", {b(mrOk), b(mrIgnore), b(mrAbort)}, 0, 2},
        {"cancel before abort", {b(mrAbort), b(mrOk), b(mrCancel)}, 0, 2},
        {"continue, terminate", {b(mrIgnore), b(mrClose)}, 0, 1},
        {"yes, no", {b(mrYes), b(mrNo)}, 0, 1},
        {"delete, no that discards", {b(mrYes, true), b(mrNo, true)}, 1, 1},
        {"save, no that discards, no cancel", {b(mrYes), b(mrNo, true)}, 0, 0},
        {"save, discard, cancel", {b(mrYes, true), b(mrNo, true), b(mrCancel)}, 2, 2},
        {"ok, edit settings", {b(mrOk), b(mrIgnore)}, 0, 0},
        {"all, only", {b(mrAll), b(mrOk)}, 0, 0},
        {"replace, keep going", {b(mrOk, true), b(mrIgnore)}, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on the button list alone, so no dialogs have to be installed here.
        const TDialogKeys keys = DialogKeys(c.buttons);
        EXPECT_EQ(keys.Enter, c.enter);
        EXPECT_EQ(keys.Escape, c.escape);
    }
}
