/*
 * Runs the message dialogs as real modal boxes and checks their title, buttons and answers. A
 * table built by cases() holds for each routine how to call it, the expected texts and the answer
 * that belongs to each button. As a routine blocks until its box is closed, runAndClick and
 * runAndPressEnter start a timer first, whose handler works inside the box's own event loop. The
 * fixture puts a TDialogsUi behind the free dialog functions, and runAll takes the table through
 * in the language set before it.
 */
#include "base/Texts.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/DialogsUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A copy of what the box showed, because the box cannot be relied on once the routine has
// returned. `found` stays false when no box came up.
struct SeenBox
{
    bool found = false;
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs a dialog routine while a timer waits for the message box, records it and presses the
// button at clickIndex (-1: closes the box with Escape).
int runAndClick(const std::function<int()> &routine, int clickIndex, SeenBox *seen)
{
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    timer.setInterval(5);
    // Capturing by reference holds good because the timer is a local of this function and cannot
    // fire after it has returned.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The box may not be up at the first ticks, so the timer goes on every 5 ms until one is
        // the active modal widget or 5 seconds have passed.
        if (!box) {
            if (clock.elapsed() > 5000)
                timer.stop(); // the routine showed nothing; let the test fail on `found`
            return;
        }
        // Stopped before the click, so that no later tick answers a second time.
        timer.stop();
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        // clickIndex counts in the order of this list, which is also the order in which the texts
        // are recorded and compared.
        const auto buttons = box->buttons();
        for (QAbstractButton *b : buttons)
            seen->buttons << b->text();
        // An index beyond the last button ends in reject as well, so a box with too few buttons
        // still closes and the routine does not hang.
        if (clickIndex >= 0 && clickIndex < buttons.size())
            buttons[clickIndex]->click();
        else
            box->reject();
    });
    timer.start();
    return routine();
}

// Runs a dialog routine and presses Enter in its message box; notes the default button's text.
int runAndPressEnter(const std::function<int()> &routine, QString *defaultButton)
{
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (clock.elapsed() > 5000)
                timer.stop();
            return;
        }
        timer.stop();
        *defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
        // A box still open after Enter would keep the routine blocked, so it is rejected; the
        // comparison of the answer then shows the failure.
        if (box->isVisible())
            box->reject(); // Enter pressed nothing
    });
    timer.start();
    return routine();
}

// One row of the table. Caption and buttons are functions, not strings, so they are read in the
// language in force when they are called.
struct UiCase
{
    const char *name;
    std::function<int()> run;
    std::function<QString()> caption;
    std::function<QStringList()> buttons;
    QList<QPair<int, int>> clicks; // button index (-1 Escape) -> routine answer
};

// Gives a routine without an answer the same shape as the others. Its result is 0, which is why
// those rows expect {0, 0}: button 0, answer 0.
int none(const std::function<void()> &f)
{
    f();
    return 0;
}

QList<UiCase> cases()
{
    // The row functions capture these helpers by value, so they stay valid after cases() has
    // returned.
    const auto D = [](int id) { return LangDialogText(id); };
    const auto C = [](int id) { return LangComponentText(id); };
    const auto okOnly = [] { return QStringList{QStringLiteral("OK")}; };
    const QList<QPair<int, int>> click0{{0, 0}};
    return {
        {"ShowTimeFormatHelp", [] { return none([] { ShowTimeFormatHelp(); }); }, [=] { return D(3); }, okOnly,
         click0},
        {"ShowChapterTimesError", [] { return none([] { ShowChapterTimesError(true); }); }, [=] { return D(30); },
         okOnly, click0},
        {"ShowCutTimeError", [] { return none(ShowCutTimeError); }, [=] { return D(37); }, okOnly, click0},
        {"ShowErrorMessage", [] { return none([] { ShowErrorMessage(QStringLiteral("x")); }); },
         [=] { return D(8); }, okOnly, click0},
        {"ShowUIDError", [] { return none([] { ShowUIDError(false, true); }); }, [=] { return D(17); },
         [=] { return QStringList{D(20)}; }, click0},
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
        {"AskOverwriteFile", [] { return int(AskOverwriteFile()); }, [=] { return D(296); },
         [=] { return QStringList{D(296), C(28)}; }, {{0, 1}, {1, 0}, {-1, 0}}},
        {"AskKeyframeType", [] { return int(AskKeyframeType()); }, [=] { return D(50); },
         [=] { return QStringList{D(52), D(53), C(28)}; }, {{0, mvoALL}, {1, mvoOnly}, {2, mvoExit}, {-1, mvoExit}}},
        {"ExternalProgramNotFound", [] { return int(ExternalProgramNotFound(QStringLiteral("java"))); },
         [] { return QStringLiteral("java.exe:"); }, [=] { return QStringList{QStringLiteral("OK"), D(62)}; },
         {{0, mvoOK}, {1, mvoSetExternProg}, {-1, mvoOK}}},
        {"AskSegmentLinking", [] { return int(AskSegmentLinking()); }, [=] { return C(209); },
         [=] { return QStringList{C(210), C(211), C(28)}; },
         {{0, mvoChapter}, {1, mvoPlayTime}, {2, mvoNO}, {-1, mvoNO}}},
        {"AskAutoMuxAfterAudio", [] { return int(AskAutoMuxAfterAudio(2)); },
         [=] { return D(226) + QStringLiteral(" (2)"); }, [=] { return QStringList{D(228), C(28)}; },
         {{0, mvoOK}, {1, mvoNO}}},
        {"AskEditionNames", [] { return int(AskEditionNames()); }, [=] { return D(254); },
         [=] { return QStringList{D(253), C(28)}; }, {{0, mvoOK}, {1, mvoNO}, {-1, mvoNO}}},
    };
}

// The free dialog functions reach the screen through the pointer given to SetDialogs. It is taken
// back in TearDown, before the member it points to is destroyed.
class DialogsUiTest : public ::testing::Test
{
protected:
    TDialogsUi dialogs;
    void SetUp() override { SetDialogs(&dialogs); }
    void TearDown() override
    {
        SetDialogs(nullptr);
        SetLanguage(QStringLiteral("eng_def"));
    }

    // Calls the routine anew for each listed answer, as a box can be answered once only.
    // AskOverwriteFile thus runs three times: button 0 must give 1, button 1 must give 0 and
    // Escape must give 0.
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
                // Without a box the fields below are empty and tell nothing. ASSERT leaves runAll,
                // so the remaining rows are not run either.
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
    // The table takes its expected texts from the same lookup by number as the rest of the
    // program, so a wrong number or wording could pass there. Literal strings are compared here;
    // button 2 is Cancel.
    runAndClick([] { return int(AskSegmentLinking()); }, 2, &seen);
    EXPECT_EQ(seen.title, QStringLiteral("Matroska Chapter-Segment-Linking"));
    EXPECT_EQ(seen.text, QStringLiteral("Select a segment linking."));
    EXPECT_EQ(seen.buttons, (QStringList{QStringLiteral("Chapter segment linking"),
                                         QStringLiteral("Linking to the entire durartion"), QStringLiteral("Cancel")}));
    EXPECT_EQ(seen.icon, QMessageBox::Question);
    SeenBox err;
    runAndClick([] { return none([] { ShowUIDError(false, true); }); }, 0, &err);
    EXPECT_EQ(err.buttons, QStringList{QStringLiteral("A new UID will be generate.")});
    EXPECT_EQ(err.icon, QMessageBox::Critical);
    SeenBox info;
    // Text with markup has to arrive in the box unchanged, tags included.
    runAndClick([] { return none([] { ShowMultiMKVError(QStringLiteral("<b>done</b>"), false); }); }, 0, &info);
    EXPECT_EQ(info.icon, QMessageBox::Information);
    EXPECT_EQ(info.text, QStringLiteral("<b>done</b>"));
}

TEST_F(DialogsUiTest, GermanDialogsShowTheirButtonsAndAnswer)
{
    // Skipped rather than failed, since the German wording can only be compared once its files are
    // loaded.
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
        const bool overwrite = QLatin1String(c.name) == QLatin1String("AskOverwriteFile");
        // Enter is expected on button 0, but on button 1, Cancel, for the overwrite question. The
        // loop below looks up that button's answer in the row, so for overwriting it finds 0.
        const int index = overwrite ? 1 : 0;
        int expected = -1;
        for (const auto &click : c.clicks)
            if (click.first == index)
                expected = click.second;
        if (expected < 0)
            continue;
        QString pressed;
        EXPECT_EQ(runAndPressEnter(c.run, &pressed), expected);
        EXPECT_EQ(pressed, c.buttons().at(index));
    }
    // The same rule once more with fixed values, so that a mistake in the table cannot hide it:
    // Enter means Cancel and the answer is false.
    QString pressed;
    EXPECT_FALSE(runAndPressEnter([] { return int(AskOverwriteFile()); }, &pressed));
    EXPECT_EQ(pressed, QStringLiteral("Cancel"));
}
