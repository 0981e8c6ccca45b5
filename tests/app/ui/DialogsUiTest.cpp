// Every question the program asks, in the window's message box (shell/ui/DialogsUi.h): its
// caption and answers in both languages, the answer of each button, of Enter, of Escape and of
// the window's close. The table holds the questions of every feature, so it lives with the
// assembled program.
#include "base/Texts.h"
#include "database/ChapterDBQuestions.h"
#include "settings/KeyQuestions.h"
#include "shell/MessageDialogs.h"
#include "shell/Startup.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "shell/ui/DialogsUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct SeenBox
{
    bool found = false;
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Escape or the window's close left the box open (the test closed it another way).
    bool stayedOpen = false;
};

constexpr int kEscape = -1; // the Escape key
constexpr int kClose = -2;  // the window's close, as the title bar's button and Alt+F4 ask for it

// Runs a dialog routine while a timer waits for its message box and hands the box to act.
int runWithBox(const std::function<int()> &routine, const std::function<void(QMessageBox *)> &act)
{
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (clock.elapsed() > 5000)
                timer.stop(); // the routine showed nothing; let the test fail on what act records
            return;
        }
        timer.stop();
        act(box);
    });
    timer.start();
    return routine();
}

// Runs a dialog routine, records its message box and presses the button at clickIndex, or
// Escape (kEscape), or closes the box as the window manager does (kClose).
int runAndClick(const std::function<int()> &routine, int clickIndex, SeenBox *seen)
{
    return runWithBox(routine, [&](QMessageBox *box) {
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        const auto buttons = box->buttons();
        for (QAbstractButton *b : buttons)
            seen->buttons << b->text();
        if (clickIndex >= 0 && clickIndex < buttons.size()) {
            buttons[clickIndex]->click();
            return;
        }
        if (clickIndex == kClose)
            box->close();
        else
            QTest::keyClick(box, Qt::Key_Escape);
        if (box->isVisible()) {
            seen->stayedOpen = true;
            box->reject();
        }
    });
}

// Runs a dialog routine and presses Enter in its message box; notes the default button's text.
int runAndPressEnter(const std::function<int()> &routine, QString *defaultButton)
{
    return runWithBox(routine, [&](QMessageBox *box) {
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
        if (box->isVisible())
            box->reject(); // Enter pressed nothing
    });
}

struct UiCase
{
    const char *name;
    std::function<int()> run;
    std::function<QString()> caption;
    std::function<QStringList()> buttons;
    QList<QPair<int, int>> clicks; // button index -> routine answer
    int safe = 0;                  // the routine's answer that changes nothing
    int enter = 0;                 // the button Enter presses: the first that destroys nothing
};

int none(const std::function<void()> &f)
{
    f();
    return 0;
}

QList<UiCase> cases()
{
    const auto D = [](int id) { return LangDialogText(id); };
    const auto C = [](int id) { return LangComponentText(id); };
    const auto okOnly = [] { return QStringList{QStringLiteral("OK")}; };
    const QList<QPair<int, int>> click0{{0, 0}};
    const auto unsaved = [](const QStringList &captions) { return int(AskSaveChangedTabs(captions)); };
    return {
        {"ShowTimeFormatHelp", [] { return none([] { ShowTimeFormatHelp(); }); }, [=] { return D(3); }, okOnly,
         click0},
        {"ShowChapterTimesError", [] { return none([] { ShowChapterTimesError(true); }); }, [=] { return D(30); },
         okOnly, click0},
        {"ShowCutTimeError", [] { return none(ShowCutTimeError); }, [=] { return D(37); }, okOnly, click0},
        {"ShowErrorMessage", [] { return none([] { ShowErrorMessage(QStringLiteral("x")); }); },
         [=] { return D(8); }, okOnly, click0},
        {"ShowUIDError", [] { return none([] { ShowUIDError(false); }); }, [=] { return D(17); }, okOnly, click0},
        {"AskNewUID", [] { return int(AskNewUID(true)); }, [=] { return D(21); },
         [=] { return QStringList{OwnText(QStringLiteral("Keep the previous UID")), D(20)}; }, {{0, 0}, {1, 1}}},
        {"ShowHexDataError", [] { return none([] { ShowHexDataError(true); }); }, [=] { return D(25); }, okOnly,
         click0},
        {"ShowNoStartChapterError", [] { return none(ShowNoStartChapterError); }, [=] { return D(39); }, okOnly,
         click0},
        {"ShowChapterLoadError", [] { return none([] { ShowChapterLoadError(QStringLiteral("x")); }); },
         [=] { return D(43); }, okOnly, click0},
        {"ShowTagsLoadError", [] { return none([] { ShowTagsLoadError(QStringLiteral("x")); }); },
         [=] { return D(80); }, okOnly, click0},
        {"ExternalToolError", [] { return none([] { ExternalToolError(QStringLiteral("db"), QStringLiteral("x")); }); },
         [=] { return C(247); }, okOnly, click0},
        {"ShowMatroskaLinkingError",
         [] { return none([] { ShowMatroskaLinkingError(QStringLiteral("x"), true); }); },
         [=] { return C(704) + QStringLiteral(" - ") + D(8); }, okOnly, click0},
        {"ShowMultiMKVError", [] { return none([] { ShowMultiMKVError(QStringLiteral("x"), false); }); },
         [=] { return C(796); }, okOnly, click0},
        {"AskOverwriteFile", [] { return int(AskOverwriteFile({QStringLiteral("/v/movie.xml")})); }, [=] { return D(296); },
         [=] { return QStringList{D(296), C(28)}; }, {{0, 1}, {1, 0}}, 0, 1},
        // A work folder holding files of the user's; closing while a run goes on.
        {"AskRemoveWorkFolderFiles",
         [] { return int(AskRemoveWorkFolderFiles(QStringLiteral("/v/I1_T1"), {QStringLiteral("I1_T1.mkv")})); },
         [] { return OwnText(QStringLiteral("Work folder")); },
         [] { return QStringList{OwnText(QStringLiteral("Keep files")), OwnText(QStringLiteral("Remove files"))}; },
         {{0, 0}, {1, 1}}, 0},
        {"AskStopRunsAndClose", [] { return int(AskStopRunsAndClose({QStringLiteral("DVD2mkv")})); },
         [] { return OwnText(QStringLiteral("Close the program")); },
         [] { return QStringList{OwnText(QStringLiteral("Keep working")), OwnText(QStringLiteral("Stop and close"))}; },
         {{0, 0}, {1, 1}}, 0},
        {"AskWriteUnguarded", [] { return int(AskWriteUnguarded(QStringLiteral("/v/a.mkv"), QStringLiteral("x"))); },
         [] { return ExternalToolCaption(QStringLiteral("mkvpropedit")); },
         [=] { return QStringList{C(28), OwnText(QStringLiteral("Write anyway"))}; }, {{0, 0}, {1, 1}}, 0},
        // A copy kept from a write that did not end, found at a later start.
        {"AskPutBackKeptCopy", [] { return int(AskPutBackKeptCopy(QStringLiteral("/v/a.mkv"), QStringLiteral("/c/a.mkvparts"))); },
         [] { return ExternalToolCaption(QStringLiteral("mkvpropedit")); },
         [] { return QStringList{OwnText(QStringLiteral("Keep the copy")), OwnText(QStringLiteral("Put back"))}; },
         {{0, 0}, {1, 1}}, 0},
        {"AskReplaceUnreadableChapters",
         [] { return int(AskReplaceUnreadableChapters(QStringLiteral("/v/a.mkv"), QStringLiteral("x"))); },
         [=] { return D(8); }, [=] { return QStringList{C(28), OwnText(QStringLiteral("Replace chapters"))}; },
         {{0, 0}, {1, 1}}, 0},
        // The same question over chapters that were read but hold elements a save drops.
        {"AskReplaceUnreadableChapters kept elements",
         [] { return int(AskReplaceUnreadableChapters(QStringLiteral("/v/a.mkv"), QStringLiteral("x"), true)); },
         [] { return OwnText(QStringLiteral("Replace chapters")); },
         [=] { return QStringList{C(28), OwnText(QStringLiteral("Replace chapters"))}; }, {{0, 0}, {1, 1}}, 0},
        // A save over a file changed since its tab read it; "save as" over what a Matroska file holds.
        {"AskOverwriteChangedFile", [] { return int(AskOverwriteChangedFile(QStringLiteral("/v/a.xml"))); },
         [=] { return D(296); }, [=] { return QStringList{D(296), C(28)}; }, {{0, 1}, {1, 0}}, 0, 1},
        // An open of a file whose tab shows it as it was before another write.
        {"AskReadChangedFileAgain", [] { return int(AskReadChangedFileAgain(QStringLiteral("/v/a.mkv"))); },
         [] { return OwnText(QStringLiteral("File changed on disk")); },
         [] { return QStringList{OwnText(QStringLiteral("Read again")), OwnText(QStringLiteral("Show the tab"))}; },
         {{0, 1}, {1, 0}}, 0, 0},
        {"AskReplaceMatroskaContent",
         [] { return int(AskReplaceMatroskaContent(QStringLiteral("/v/a.mkv"), QStringLiteral("x"), false)); },
         [] { return OwnText(QStringLiteral("Replace chapters")); },
         [=] { return QStringList{C(28), OwnText(QStringLiteral("Replace chapters"))}; }, {{0, 0}, {1, 1}}, 0},
        {"AskReplaceMatroskaContent tags",
         [] { return int(AskReplaceMatroskaContent(QStringLiteral("/v/a.mkv"), QStringLiteral("x"), true)); },
         [] { return OwnText(QStringLiteral("Replace tags")); },
         [=] { return QStringList{C(28), OwnText(QStringLiteral("Replace tags"))}; }, {{0, 0}, {1, 1}}, 0},
        {"AskKeyframeType", [] { return int(AskKeyframeType()); }, [=] { return D(50); },
         [=] { return QStringList{D(52), D(53), C(28)}; }, {{0, mvoALL}, {1, mvoOnly}, {2, mvoExit}}, mvoExit},
        {"ExternalProgramNotFound", [] { return int(ExternalProgramNotFound(QStringLiteral("java"))); },
         [] { return QStringLiteral("java.exe:"); }, [=] { return QStringList{QStringLiteral("OK"), D(62)}; },
         {{0, mvoOK}, {1, mvoSetExternProg}}, mvoOK},
        {"ExternalProgramsNotFound", [] { return int(ExternalProgramsNotFound(QStringLiteral("x"))); },
         [=] { return C(336); }, [=] { return QStringList{QStringLiteral("OK"), D(62)}; },
         {{0, mvoOK}, {1, mvoSetExternProg}}, mvoOK},
        {"AskSegmentLinking", [] { return int(AskSegmentLinking()); }, [=] { return C(209); },
         [=] { return QStringList{C(210), C(211), C(28)}; }, {{0, mvoChapter}, {1, mvoPlayTime}, {2, mvoNO}}, mvoNO},
        {"AskAutoMuxAfterAudio", [] { return int(AskAutoMuxAfterAudio(2)); },
         [=] { return D(226) + QStringLiteral(" (2)"); }, [=] { return QStringList{D(228), C(28)}; },
         {{0, mvoOK}, {1, mvoNO}}, mvoNO},
        {"AskEditionNames", [] { return int(AskEditionNames()); }, [=] { return D(254); },
         [=] { return QStringList{D(253), C(28)}; }, {{0, mvoOK}, {1, mvoNO}}, mvoNO},
        // Closing tabs or the program with unsaved changes: saving and discarding both change data.
        {"AskSaveChangedTabs", [=] { return unsaved({QStringLiteral("a.xml"), QStringLiteral("b.xml")}); },
         [] { return OwnText(QStringLiteral("Unsaved changes")); },
         [=] { return QStringList{C(10), OwnText(QStringLiteral("Discard")), C(28)}; },
         {{0, int(TUnsavedAnswer::Save)}, {1, int(TUnsavedAnswer::Discard)}, {2, int(TUnsavedAnswer::Cancel)}},
         int(TUnsavedAnswer::Cancel), 2},
        // The settings file could not be read: "Continue" runs in English and saves the settings
        // at the end; "Terminate" runs and writes nothing.
        {"SettingsFailureTerminates",
         [] {
             // "Continue" switches to English; the next case is asked in the language of the test.
             const QString language = LanguageName();
             const int terminates = SettingsFailureTerminates(QStringLiteral("x"));
             SetLanguage(language);
             return terminates;
         },
         [=] { return D(1); }, [=] { return QStringList{C(5), C(6)}; }, {{0, 0}, {1, 1}}, 1},
        // The chapter database page.
        {"AskUploadDetailsCorrect", [] { return int(AskUploadDetailsCorrect()); }, [=] { return C(247); },
         [=] { return QStringList{C(620), C(28)}; }, {{0, 1}, {1, 0}}, 0},
        {"AskAlreadyUploaded", [] { return int(AskAlreadyUploaded()); }, [=] { return C(247); },
         [=] { return QStringList{D(276), D(275), C(28)}; },
         {{0, int(TAlreadyUploadedAnswer::EditUploaded)},
          {1, int(TAlreadyUploadedAnswer::UploadAnyway)},
          {2, int(TAlreadyUploadedAnswer::Cancel)}},
         int(TAlreadyUploadedAnswer::Cancel)},
        {"AskEditMissingDownloadFolder", [] { return int(AskEditMissingDownloadFolder()); },
         [=] { return C(247); }, [=] { return QStringList{D(62), C(28)}; }, {{0, 1}, {1, 0}}, 0},
        // A key caught for a command that another command holds: taking it leaves the other without.
        {"AskTakeBoundKey",
         [] {
             return int(AskTakeBoundKey(QStringLiteral("Ctrl+S"), {QStringLiteral("Save File")},
                                        QStringLiteral("Split chapters")));
         },
         [] { return OwnText(QStringLiteral("Key bindings")); },
         [=] { return QStringList{OwnText(QStringLiteral("Take the key")), C(28)}; }, {{0, 1}, {1, 0}}, 0, 1},
    };
}

class DialogsUiTest : public ::testing::Test
{
protected:
    TDialogsUi dialogs;
    void SetUp() override { SetDialogs(&dialogs); }
    void TearDown() override
    {
        SetDialogs(nullptr);
        SetLanguage(QStringLiteral("eng_def"));
        ResetStatusColors();
    }

    void runAll()
    {
        for (const UiCase &c : cases()) {
            const QString caption = c.caption();
            const QStringList buttons = c.buttons();
            EXPECT_FALSE(caption.isEmpty()) << c.name;
            for (const QString &b : buttons)
                EXPECT_FALSE(b.isEmpty()) << c.name;
            for (const auto &click : c.clicks) {
                SCOPED_TRACE(std::string(c.name) + " button " + std::to_string(click.first));
                SeenBox seen;
                EXPECT_EQ(runAndClick(c.run, click.first, &seen), click.second);
                ASSERT_TRUE(seen.found);
                EXPECT_EQ(seen.title, caption);
                EXPECT_EQ(seen.buttons, buttons);
                EXPECT_FALSE(seen.text.isEmpty());
            }
        }
    }
};

} // namespace

TEST_F(DialogsUiTest, EnglishDialogsShowTheirButtonsAndAnswer)
{
    SetLanguage(QStringLiteral("eng_def"));
    runAll();

    // Spot checks of the English wording and of the kinds' icons.
    SeenBox seen;
    runAndClick([] { return int(AskSegmentLinking()); }, 2, &seen);
    EXPECT_EQ(seen.title, QStringLiteral("Matroska Chapter-Segment-Linking"));
    EXPECT_EQ(seen.text, QStringLiteral("Select a segment linking."));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Chapter segment linking"),
                                         QStringLiteral("Linking to the entire durartion"), QStringLiteral("Cancel")}));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    SeenBox err;
    runAndClick([] { return int(AskNewUID(false)); }, 1, &err);
    EXPECT_EQ(err.buttons, (QStringList{QStringLiteral("Keep the previous UID"), QStringLiteral("A new UID will be generate.")}));
    EXPECT_EQ(err.icon, QMessageBox::Critical);
    SeenBox info;
    runAndClick([] { return none([] { ShowMultiMKVError(QStringLiteral("<b>done</b>"), false); }); }, 0, &info);
    EXPECT_EQ(info.icon, QMessageBox::Information);
    EXPECT_EQ(info.text, QStringLiteral("<b>done</b>"));
}

TEST_F(DialogsUiTest, GermanDialogsShowTheirButtonsAndAnswer)
{
    if (!GermanTextsLoaded())
        GTEST_SKIP() << "no German text files yet";
    SetLanguage(QStringLiteral("ger_def"));
    runAll();
}

// Enter presses the first answer, except where that answer overwrites data: then the safe one.
TEST_F(DialogsUiTest, EnterNeverChoosesTheAnswerThatOverwrites)
{
    SetLanguage(QStringLiteral("eng_def"));
    for (const UiCase &c : cases()) {
        SCOPED_TRACE(c.name);
        int expected = -1;
        for (const auto &click : c.clicks)
            if (click.first == c.enter)
                expected = click.second;
        ASSERT_GE(expected, 0);
        QString pressed;
        EXPECT_EQ(runAndPressEnter(c.run, &pressed), expected);
        EXPECT_EQ(pressed, c.buttons().at(c.enter));
    }
    QString pressed;
    EXPECT_FALSE(runAndPressEnter([] { return int(AskOverwriteFile({QStringLiteral("/v/movie.xml")})); }, &pressed));
    EXPECT_EQ(pressed, QStringLiteral("Cancel"));
}

// Every question closes with Escape and with the window's close (the title bar's button,
// Alt+F4) and then takes its safe answer, the one that changes nothing: the shared dialog decides
// that for every set of answers, so no question can be left without.
TEST_F(DialogsUiTest, EscapeAndCloseGiveEveryQuestionItsSafeAnswer)
{
    SetLanguage(QStringLiteral("eng_def"));
    for (const UiCase &c : cases()) {
        for (const int how : {kEscape, kClose}) {
            SCOPED_TRACE(std::string(c.name) + (how == kEscape ? " Escape" : " close"));
            SeenBox seen;
            const int answer = runAndClick(c.run, how, &seen);
            ASSERT_TRUE(seen.found);
            EXPECT_FALSE(seen.stayedOpen) << "the box stays open";
            EXPECT_EQ(answer, c.safe);
        }
    }
}

// The table above holds every question the program asks: each call of the shared dialog in the
// sources is one of these, by file. A new question gets its row above and its count here.
TEST_F(DialogsUiTest, TheTableHoldsEveryQuestionOfTheProgram)
{
    // File, calls, and the rows of the table that ask them; "one answer": messages with a single
    // answer, which Escape and the close always give.
    const struct
    {
        const char *file;
        int calls;
        QStringList rows;
    } sites[] = {
        {"shell/MessageDialogs.cpp", 5,
         {"ShowTimeFormatHelp", "ShowErrorMessage", "AskOverwriteFile", "AskRemoveWorkFolderFiles",
          "AskStopRunsAndClose", "AskWriteUnguarded", "AskPutBackKeptCopy",
          "AskReplaceUnreadableChapters", "AskReplaceUnreadableChapters kept elements", "AskOverwriteChangedFile", "AskReadChangedFileAgain", "AskReplaceMatroskaContent",
          "AskReplaceMatroskaContent tags", "AskKeyframeType", "ExternalProgramNotFound", "ExternalProgramsNotFound",
          "AskSegmentLinking", "AskAutoMuxAfterAudio", "AskEditionNames"}},
        {"shell/UnsavedTabs.cpp", 1, {"AskSaveChangedTabs"}},
        {"shell/Startup.cpp", 1, {"SettingsFailureTerminates"}},
        {"database/ChapterDBQuestions.cpp", 3,
         {"AskUploadDetailsCorrect", "AskAlreadyUploaded", "AskEditMissingDownloadFolder"}},
        {"shell/EditorDispatch.cpp", 2, {"one answer"}},
        {"settings/Settings.cpp", 3, {"one answer"}},
        {"settings/KeyQuestions.cpp", 1, {"AskTakeBoundKey"}},
        {"editors/SplitChapsPanel.cpp", 1, {"one answer"}},
        {"mktools/ui/CutJoinDialog.cpp", 1, {"one answer"}},
    };
    QStringList rows;
    for (const UiCase &c : cases())
        rows << QString::fromLatin1(c.name);
    QMap<QString, int> expected;
    for (const auto &site : sites) {
        expected.insert(QString::fromLatin1(site.file), site.calls);
        for (const QString &row : site.rows)
            EXPECT_TRUE(row == QLatin1String("one answer") || rows.contains(row)) << row.toStdString();
    }
    // A call: the name not preceded by a word, "::" or a declaration's return type.
    const QRegularExpression call(QStringLiteral("(?<![\\w:])(?<!int )(?<!->)QuestionDlg\\("));
    const QString root = QStringLiteral(MORVANE_SOURCE_DIR "/src/");
    QMap<QString, int> found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const int n = int(QString::fromUtf8(f.readAll()).count(call));
        if (n)
            found.insert(f.fileName().mid(root.size()), n);
    }
    EXPECT_EQ(found, expected);
}

// A question listing many tabs (60 changed tabs at the end of the program) stays on the screen:
// its list scrolls and its buttons stay in sight; the answers are those of a short one. A short
// question keeps its plain label.
TEST_F(DialogsUiTest, ATallQuestionScrollsAndKeepsItsButtonsOnTheScreen)
{
    SetLanguage(QStringLiteral("eng_def"));
    for (const int tabs : {3, 60}) {
        SCOPED_TRACE(tabs);
        QStringList captions;
        for (int i = 1; i <= tabs; ++i)
            captions << QStringLiteral("road.mkv (Matroska) - /videos/road.mkv, tab %1").arg(i);
        QRect screen, box;
        bool scrolls = false;
        QList<QRect> buttons;
        const int answer = runWithBox([&] { return int(AskSaveChangedTabs(captions)); }, [&](QMessageBox *b) {
            screen = b->screen()->availableGeometry();
            box = b->frameGeometry();
            scrolls = b->findChild<QScrollArea *>() != nullptr;
            for (QAbstractButton *button : b->buttons())
                buttons << QRect(button->mapTo(b, QPoint(0, 0)) + box.topLeft(), button->size());
            QTest::keyClick(b, Qt::Key_Escape);
        });
        EXPECT_EQ(answer, int(TUnsavedAnswer::Cancel));
        EXPECT_EQ(scrolls, tabs == 60);
        EXPECT_LE(box.height(), screen.height());
        ASSERT_EQ(buttons.size(), 3);
        for (const QRect &r : buttons)
            EXPECT_LE(r.bottom(), box.top() + screen.height()) << "a button below the screen";
    }
}
