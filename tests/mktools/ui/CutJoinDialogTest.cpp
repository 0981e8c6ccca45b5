// The cut-and-join dialog in the side window: opening a title without cutting, the checks of
// typed cut times, direct joining, the part click region, "NO cutting", and DGIndexNV's key
// frames through the fake tool with progress, stop and the missing-program question.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "mktools/ui/CutJoinDialog.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/SideWindow.h"
#include "sources/tools/DGIndexNV.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the message dialogs: each question is recorded by its message text and answered at
// once with `answer`, so no test waits for a user.
struct CutJoinDialogs : IDialogs
{
    QStringList messages;
    int answer = mrOk;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return answer;
    }
};

// Runs the event loop in slices of up to 10 ms until the condition holds or the time is over.
// Process output and timers are delivered only while events are processed, so a plain sleep would
// not do. The condition is asked once more at the end, so success right at the deadline still
// counts.
bool waitFor(const std::function<bool()> &done, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class CutJoinDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSharedState();
        SetDialogs(&dialogs);
        window = std::make_unique<TFrm_DFF>();
        // Replaces the modal loop: the window is shown, `onShow` plays the user, and the window is
        // hidden again. ShowCutJoinDialog therefore returns without waiting for input, and
        // whatever needs a visible window has to happen inside `onShow`.
        window->RunModal = [this] {
            ++shown;
            window->show();
            if (onShow)
                onShow();
            window->hide();
        };
        Features().Frm_DFF = window.get();
        // One hour is the total length against which the tests check cut times, part lengths and
        // the new playtime.
        cutting.SetDuration(QStringLiteral("01:00:00.000000000"));
    }
    // The shared feature pointers are cleared before the window is destroyed, so that none of them
    // points to a dead window. The dialogs stay set until the window is gone.
    void TearDown() override
    {
        Features() = TFeatureObjects();
        window.reset();
        SetDialogs(nullptr);
    }
    // The tests use this and `c()` only from `onShow` or after ShowCutJoinDialog has been called,
    // when the controller is in place.
    TCutJoin &cj() { return *CutJoinController(); }
    const TCutJoinControls &c() { return CutJoinController()->Controls(); }
    // Puts the text in the field and calls the controller directly, so it also works after the
    // window has been hidden.
    void add(const QString &text)
    {
        c().LaE_Cut_Join_CutTime->setText(text);
        cj().AddCutTime();
    }
    // `x` counts from the left edge of the viewport and not of the cell, so a test can aim at the
    // image, before it or beyond it. The height comes from the middle of the row.
    void clickPart(int row, int x, Qt::MouseButton button)
    {
        QTreeView *parts = c().VST_Cut_Join_Parts;
        const QRect r = parts->visualRect(parts->model()->index(row, 0));
        QTest::mouseClick(parts->viewport(), button, Qt::NoModifier, QPoint(x, r.center().y()));
    }

    CutJoinDialogs dialogs;
    std::unique_ptr<TFrm_DFF> window;
    TCutting_Join cutting;
    int shown = 0;
    // May stay empty; the dialog then just opens and closes.
    std::function<void()> onShow;
};

} // namespace

TEST_F(CutJoinDialogTest, ATitleWithoutCuttingOpensInTimestampMode)
{
    ASSERT_EQ(cutting.CutMode, cmNone);
    // Starts as true so that the check below fails if `onShow` never ran. The box has to be read
    // while the window is shown, because every child counts as invisible once it is hidden.
    bool directVisible = true;
    onShow = [&] { directVisible = c().ChB_Cut_Join_PartsDirect->isVisible(); };
    ShowCutJoinDialog(&cutting);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(cutting.CutMode, cmTimestamps);
    EXPECT_EQ(c().CoB_Cut_Join_Mode->currentIndex(), 0);
    EXPECT_EQ(c().CoB_Cut_Join_Mode->currentText(), QStringLiteral("After specific timestamps"));
    EXPECT_FALSE(directVisible);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Cutting and Join"));
    EXPECT_EQ(window->VisiblePanel(), spCutJoin);
    EXPECT_EQ(window->width(), TFrm_DFF::WideWidth);
    // The hook the disc pages call leads here once the composition root set it.
    CutJoinDialog() = [](TCutting_Join *t) { ShowCutJoinDialog(t); };
    CutJoinDialog()(&cutting);
    EXPECT_EQ(shown, 2);
    // The hook is global, so it is taken back for the tests that follow.
    CutJoinDialog() = nullptr;
}

TEST_F(CutJoinDialogTest, TypedCutTimesAreNormalisedAndChecked)
{
    ShowCutJoinDialog(&cutting);
    struct Case
    {
        const char *typed;
        const char *stored; // nullptr: nothing added
        int dialogText;     // 0: none
    };
    // The rows build on each other and must keep their order: the second and third repeat the time
    // stored by the first, as 600.5 seconds are 10 minutes and half a second. With a length of one
    // hour, 00:59:59 is the last time accepted.
    const Case cases[] = {
        {"00:10:00.500", "00:10:00.500000000", 0},
        {"00:10:00.500000000", nullptr, 208},   // the same time again
        {"600.5", nullptr, 208},                // the same time in another form
        {"00:59:59", "00:59:59.000000000", 0},  // one second before the end
        {"00:59:59.5", nullptr, 209},           // half a second before the end
        {"01:00:00", nullptr, 209},
        {"soon", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case &k : cases) {
        const QStringList before = cutting.CutTimes;
        dialogs.messages.clear();
        add(QString::fromLatin1(k.typed));
        if (k.stored) {
            EXPECT_TRUE(cutting.CutTimes.contains(QString::fromLatin1(k.stored))) << k.typed;
            EXPECT_EQ(cutting.CutTimes.size(), before.size() + 1) << k.typed;
        } else {
            EXPECT_EQ(cutting.CutTimes, before) << k.typed;
        }
        // A repeated time brings text 208 and one too near the end text 209. Unreadable or empty
        // input is dropped without a message.
        EXPECT_EQ(dialogs.messages, k.dialogText ? QStringList{LangDialogText(k.dialogText)} : QStringList()) << k.typed;
    }
    EXPECT_EQ(cj().CutTimesModel()->rowCount(), 2);
    // Two cut times make three parts. The last runs from 00:59:59 to 01:00:00, which is the one
    // second checked in the next line.
    EXPECT_EQ(cj().PartsModel()->rowCount(), 3);
    EXPECT_EQ(cj().PartsModel()->index(2, 1).data().toString(), QStringLiteral("00:00:01.000000000"));
    // The new playtime adds up only the selected parts, and none is selected yet.
    EXPECT_EQ(c().LaE_Cut_Join_NewPlaytime->text(), QStringLiteral("00:00:00.000000000"));

    // Deleting the last focused time focuses the one before.
    c().VST_Cut_Join_CutTimes->setCurrentIndex(cj().CutTimesModel()->index(1, 1));
    cj().DeleteCutTime();
    EXPECT_EQ(cutting.CutTimes, QStringList{QStringLiteral("00:10:00.500000000")});
    EXPECT_EQ(c().VST_Cut_Join_CutTimes->currentIndex().row(), 0);
    EXPECT_EQ(cj().PartsModel()->rowCount(), 2);
}

TEST_F(CutJoinDialogTest, DirectJoiningSelectsEveryPartAndLocksTheList)
{
    ShowCutJoinDialog(&cutting);
    c().CoB_Cut_Join_Mode->setCurrentIndex(1);
    EXPECT_EQ(cutting.CutMode, cmByParts_Times);
    // In this mode the times are taken in pairs as start and end, so four times give two parts, 1
    // to 2 and 10 to 15 minutes, and the gaps belong to none.
    for (const char *t : {"00:01:00", "00:02:00", "00:10:00", "00:15:00"})
        add(QString::fromLatin1(t));
    EXPECT_EQ(cutting.PartCount, 2u);
    c().ChB_Cut_Join_PartsDirect->setChecked(true);
    EXPECT_TRUE(cutting.JoinDirectly);
    EXPECT_FALSE(c().VST_Cut_Join_Parts->isEnabled());
    EXPECT_FALSE(c().ChB_Cut_Join_PartsAuto->isEnabled());
    // Each part is written as start-end, and the plus sign before the second one marks it as
    // joined to the part before. The lengths of 1 and 5 minutes give the playtime of 6.
    EXPECT_EQ(cutting.SplitValue, QStringLiteral("00:01:00.000000000-00:02:00.000000000,+00:10:00.000000000-00:15:00.000000000"));
    EXPECT_EQ(c().LaE_Cut_Join_NewPlaytime->text(), QStringLiteral("00:06:00.000000000"));
    // Equal cache keys mean that both icons are the same image, so this shows that each row
    // displays Image1.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(cj().PartsModel()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                  cj().PartsModel()->Image1.cacheKey());
    // Back to timestamps: the list opens again, the box hides.
    c().CoB_Cut_Join_Mode->setCurrentIndex(0);
    EXPECT_TRUE(c().VST_Cut_Join_Parts->isEnabled());
    EXPECT_TRUE(c().ChB_Cut_Join_PartsAuto->isEnabled());
    EXPECT_TRUE(c().VST_Cut_Join_CutTimes->isColumnHidden(0));
}

TEST_F(CutJoinDialogTest, PartsToggleOnlyInTheImageOrByRightClick)
{
    onShow = [&] {
        add(QStringLiteral("00:10:00"));
        add(QStringLiteral("00:20:00"));
        // An ASSERT inside the lambda leaves only the lambda; the test goes on after
        // ShowCutJoinDialog.
        ASSERT_EQ(cj().PartsModel()->rowCount(), 3);
        clickPart(0, 60, Qt::LeftButton); // on the number, outside the image
        EXPECT_FALSE(cutting.Parts[0].Selected);
        clickPart(0, 10, Qt::LeftButton); // before the image
        EXPECT_FALSE(cutting.Parts[0].Selected);
        clickPart(0, 28, Qt::LeftButton);
        EXPECT_TRUE(cutting.Parts[0].Selected);
        // A right click toggles the part anywhere in the row, so x = 150, far from the image,
        // works here while a left click needs the image. The middle button does nothing even on
        // the image.
        clickPart(1, 150, Qt::RightButton);
        EXPECT_TRUE(cutting.Parts[1].Selected);
        clickPart(2, 28, Qt::MiddleButton);
        EXPECT_FALSE(cutting.Parts[2].Selected);
        // The image sits where the left click acts.
        QTreeView *parts = c().VST_Cut_Join_Parts;
        // The clicks use fixed positions, so this ties them to the layout: a 16 pixel icon at the
        // start of the cell must lie within the range where a left click counts, with 4 pixels of
        // tolerance on the left.
        const QRect cell = parts->visualRect(parts->model()->index(0, 0));
        EXPECT_GE(cell.left(), TCutJoin::PartImageLeft - 4);
        EXPECT_LE(cell.left() + 16, TCutJoin::PartImageRight);
    };
    ShowCutJoinDialog(&cutting);
    EXPECT_TRUE(cutting.HasSeveralParts());
    // Parts 0 and 1 last 10 minutes each; the unselected third part of 40 minutes is left out.
    EXPECT_EQ(c().LaE_Cut_Join_NewPlaytime->text(), QStringLiteral("00:20:00.000000000"));
}

TEST_F(CutJoinDialogTest, NoCuttingKeepsTheTimesAndReopeningKeepsTheControls)
{
    onShow = [&] {
        add(QStringLiteral("00:10:00"));
        c().ChB_Cut_Join_PartsAuto->setChecked(true);
        c().SpB_Cut_Join_Exit->click();
    };
    ShowCutJoinDialog(&cutting);
    // The exit button switches only the mode off. The time and the auto-join choice remain, but
    // HasCutTimes is false because it also depends on the mode.
    EXPECT_EQ(cutting.CutMode, cmNone);
    EXPECT_EQ(cutting.CutTimes.size(), 1);
    EXPECT_TRUE(cutting.AutoJoin);
    EXPECT_FALSE(cutting.HasCutTimes());

    // Another title loads its own settings; the first one again switches cutting back on.
    TCutting_Join other;
    other.SetDuration(QStringLiteral("00:30:00.000000000"));
    other.CutMode = cmByParts_Times;
    // Without this, the next opening would add a time to `other` and switch its cutting off again.
    onShow = nullptr;
    ShowCutJoinDialog(&other);
    EXPECT_EQ(c().CoB_Cut_Join_Mode->currentIndex(), 1);
    EXPECT_EQ(cj().CutTimesModel()->rowCount(), 0);
    EXPECT_FALSE(c().ChB_Cut_Join_PartsAuto->isChecked());
    ShowCutJoinDialog(&cutting);
    // Opening a title whose mode is cmNone sets timestamp mode, and its kept time splits it into
    // two parts again.
    EXPECT_EQ(cutting.CutMode, cmTimestamps);
    EXPECT_EQ(cj().PartsModel()->rowCount(), 2);
}

TEST_F(CutJoinDialogTest, DGIndexNVKeyFramesThroughTheFakeTool)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // Half done, the tool waits until the test opens the gate: the run and its progress stay
    // on screen until they have been seen.
    const QString gate = dir.path() + QStringLiteral("/half-done.gate");
    QStringList script = discfix::DGIndexNVScript();
    const qsizetype pause = script.indexOf(QStringLiteral("sleep 300"));
    // indexOf gives -1 if the script has no such line, so this must come before the write to that
    // position.
    ASSERT_GT(pause, 0);
    script[pause] = QStringLiteral("waitfor ") + gate;
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe"), script));
    SetDGIndexNVFolder(dir.path());
    const QString work = testsupport::makeTempDir(QStringLiteral("cutjoin"));
    // Several files are joined by commas and reach the tool as one single argument after "-i".
    cutting.VideoFile = QStringLiteral("/disc/VIDEO_TS/VTS_01_1.VOB,/disc/VIDEO_TS/VTS_01_2.VOB");
    cutting.WorkFolder = work;
    QStringList labels;
    onShow = [&] {
        // The right button asks DGIndexNV for "-h".
        QTest::mouseClick(c().SpB_Cut_Join_DGI_Create, Qt::RightButton);
        // The condition also collects the label texts on each round, adding one only when it
        // differs from the last. It holds once a run is active and a percentage is on screen.
        const bool halfDone = waitFor(
            [&] {
                const QString text = c().Lbl_Cut_Join_DGI_KeyFrames->text();
                if (labels.isEmpty() || labels.last() != text)
                    labels << text;
                return cj().IndexRunning && text.contains(QLatin1String("%"));
            },
            60000);
        // A second start while one runs is ignored.
        if (halfDone)
            cj().CreateDGIndexFile(false);
        // The gate is opened before the result is checked. If the ASSERT came first, a failure
        // would leave the tool waiting for a file that never appears.
        testsupport::writeFile(gate, QByteArray());
        ASSERT_TRUE(halfDone) << labels.join(QLatin1Char('|')).toStdString();
        // The run has to finish while `onShow` is still active, since the window is hidden right
        // after it.
        ASSERT_TRUE(waitFor([&] { return !cj().IndexRunning; }, 60000));
    };
    ShowCutJoinDialog(&cutting);
    // Exactly one call is expected, which also proves that the second start was ignored. That
    // start would have passed "-e" instead of "-h".
    EXPECT_EQ(dir.calls(QStringLiteral("DGIndexNV.exe")),
              QList<QStringList>({{"-i", cutting.VideoFile, "-o", work + "/DGIndexNV.dgi", "-h"}}));
    EXPECT_TRUE(labels.filter(QRegularExpression(QStringLiteral("^Keyframes \\(\\d+%\\)$"))).size() >= 1)
        << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c().Lbl_Cut_Join_DGI_KeyFrames->text(), QStringLiteral("Keyframes"));
    EXPECT_FALSE(c().SpB_Cut_Join_DGI_Exit->isEnabled());
    ASSERT_EQ(cj().KeyFramesModel()->rowCount(), 3);
    // Frame 12 at 0.48 seconds fits 25 frames per second; in the same way the third key frame lies
    // at 0.96 seconds.
    EXPECT_EQ(cj().KeyFramesModel()->index(1, 0).data().toString(), QStringLiteral("00:00:00.480000000"));
    EXPECT_EQ(cj().KeyFramesModel()->index(1, 1).data().toString(), QStringLiteral("12"));
    // The first key frame is focused and its time waits in the field; a right click adds one.
    EXPECT_EQ(c().LaE_Cut_Join_CutTime->text(), QStringLiteral("00:00:00.000000000"));
    // On this second opening no index run is started, yet the key frames are listed. The right
    // click on row 2 stores its time directly, without the add step.
    onShow = [&] {
        QTreeView *keys = c().VST_Cut_Join_DGI_KeyFrames;
        const QRect r = keys->visualRect(keys->model()->index(2, 0));
        QTest::mouseClick(keys->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
    };
    ShowCutJoinDialog(&cutting);
    EXPECT_EQ(cutting.CutTimes, QStringList{QStringLiteral("00:00:00.960000000")});
}

TEST_F(CutJoinDialogTest, StoppedIndexRunLoadsNothing)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    QStringList script = discfix::DGIndexNVScript();
    // The extra pause keeps the tool busy, so that 50% can be seen and the stop button clicked
    // before the run would end by itself.
    script.insert(3, QStringLiteral("sleep 1500"));
    ASSERT_TRUE(dir.install(QStringLiteral("DGIndexNV.exe"), script));
    SetDGIndexNVFolder(dir.path());
    cutting.VideoFile = QStringLiteral("/v/movie.m2ts");
    cutting.WorkFolder = testsupport::makeTempDir(QStringLiteral("cutjoin"));
    onShow = [&] {
        cj().CreateDGIndexFile(false);
        ASSERT_TRUE(waitFor([&] { return c().Lbl_Cut_Join_DGI_KeyFrames->text() == QLatin1String("Keyframes (50%)"); }));
        EXPECT_TRUE(c().SpB_Cut_Join_DGI_Exit->isEnabled());
        c().SpB_Cut_Join_DGI_Exit->click();
        ASSERT_TRUE(waitFor([&] { return !cj().IndexRunning; }));
    };
    ShowCutJoinDialog(&cutting);
    // Called with false, the controller passes "-e" as the fifth argument. value() returns an
    // empty default if there was no call, so the check fails instead of reading out of range.
    EXPECT_EQ(dir.calls(QStringLiteral("DGIndexNV.exe")).value(0).value(4), QStringLiteral("-e"));
    EXPECT_EQ(cj().KeyFramesModel()->rowCount(), 0);
    // The stop flag has to be down again after the run, or it would still be set when the next one
    // starts.
    EXPECT_FALSE(cj().IndexCancel);
}

TEST_F(CutJoinDialogTest, MissingDGIndexNVAsksAndMayLeadToTheSettings)
{
    // A new folder without the program makes the start fail before any process runs, which brings
    // up the question.
    SetDGIndexNVFolder(testsupport::makeTempDir(QStringLiteral("nodgi")));
    struct Settings : ISettings
    {
        int page = -1;
        void OpenSettingsPage(int node) override { page = node; }
    } settings;
    Features().Settings = &settings;
    dialogs.answer = mrOk;
    onShow = [&] {
        add(QStringLiteral("00:10:00"));
        cj().CreateDGIndexFile(false);
    };
    ShowCutJoinDialog(&cutting);
    // Answering with OK only closes the question: the dialog stays in timestamp mode and the
    // settings page keeps its starting value of -1.
    EXPECT_EQ(dialogs.messages, QStringList{LangDialogText(63)});
    EXPECT_EQ(cutting.CutMode, cmTimestamps);
    EXPECT_EQ(settings.page, -1);

    dialogs.answer = mrIgnore; // "Edit settings"
    bool closed = false;
    onShow = [&] {
        cj().CreateDGIndexFile(false);
        // Read inside `onShow`, because RunModal hides the window afterwards in any case and a
        // later check would prove nothing.
        closed = !window->isVisible();
    };
    ShowCutJoinDialog(&cutting);
    EXPECT_TRUE(closed);
    // Going to the settings leaves the dialog as "NO cutting" does: the mode is cmNone, page 9 is
    // opened and no index run is left active.
    EXPECT_EQ(cutting.CutMode, cmNone);
    EXPECT_EQ(settings.page, 9);
    EXPECT_FALSE(cj().IndexRunning);
}
