// The disc title profiles panel in the side window: the list per disc page, choosing by right
// click or double click, deleting by middle click, renaming, add mode, match images, the track
// description, reordering by drag and drop, and a profiles file that cannot be read.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/ui/DiscTitleProfilesPanel.h"
#include "shell/FeatureServices.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/SideWindow.h"

#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers each question with mrOk without waiting for a user and keeps its text, so a test can
// count the messages and look into them afterwards.
struct ProfilesDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return mrOk;
    }
};

// Builds a profile with one track per kind, in the given order. {0, 2} yields tracks T0 and T2,
// both in English. The kinds used here are 0 for video, 1 for audio and 2 for subtitles. The
// caller owns the result.
std::unique_ptr<TTitleProfile> profile(const QString &name, std::initializer_list<int> kinds)
{
    auto p = std::make_unique<TTitleProfile>();
    p->Name = name;
    for (int k : kinds)
        p->AddTrack(quint8(k), QStringLiteral("T%1").arg(k), QStringLiteral("en"));
    return p;
}

class DiscTitleProfilesPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSharedState();
        // The slash is needed because file names are appended to ConfigFolder directly. The folder
        // must be set before the store and the window below are created.
        ConfigFolder = testsupport::makeTempDir(QStringLiteral("dtpanel")) + QLatin1Char('/');
        {
            TDiscTitleProfiles store(ConfigFolder);
            ASSERT_TRUE(store.ReadProfiles(dtBluray));
            store.InsertProfile(profile(QStringLiteral("Movie"), {0, 1}), false);
            store.InsertProfile(profile(QStringLiteral("Movie with subs"), {0, 1, 2}), false);
            store.InsertProfile(profile(QStringLiteral("Concert"), {1, 1}), false);
            // The Blu-ray list has to be saved before the same store turns to the DVD list.
            ASSERT_TRUE(store.SaveToFile());
            ASSERT_TRUE(store.ReadProfiles(dtDVD));
            store.InsertProfile(profile(QStringLiteral("Series"), {0, 1, 1}), false);
            ASSERT_TRUE(store.SaveToFile());
        }
        SetDialogs(&dialogs);
        window = std::make_unique<TFrm_DFF>();
        // Replaces the blocking modal loop: the window is shown, onShow plays the user, and the
        // window is hidden again before show() returns. It has to be really shown so that the rows
        // have positions to click on.
        window->RunModal = [this] {
            ++shown;
            window->show();
            if (onShow)
                onShow();
            window->hide();
        };
    }
    void TearDown() override
    {
        // The window goes first, while the dialogs are still registered. The registered pointer is
        // then cleared because it points into this fixture, which is about to be destroyed.
        window.reset();
        SetDialogs(nullptr);
        ActiveEditor = mvNone;
        ConfigFolder.clear();
    }
    TDisc_Title_Profiles &ctl() { return *DiscTitleProfilesController(); }
    QTreeView *list() { return ctl().Controls().VST_DiscTitleProfiles; }
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // view itself. The row must exist and be laid out, or the rectangle is empty.
    void click(int row, Qt::MouseButton button)
    {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), button, Qt::NoModifier, r.center());
    }
    QStringList names()
    {
        QStringList n;
        for (int i = 0; i < list()->model()->rowCount(); ++i)
            n << list()->model()->index(i, 0).data().toString();
        return n;
    }
    // Opens the panel for a title with the given kinds; it returns once onShow has run. The
    // default kinds equal those of "Movie".
    void show(std::initializer_list<int> kinds = {0, 1}, bool addMode = false)
    {
        std::unique_ptr<TTitleProfile> ref = profile(QStringLiteral("New title"), kinds);
        ShowDiscTitleProfiles(ref, addMode);
    }

    ProfilesDialogs dialogs;
    std::unique_ptr<TFrm_DFF> window;
    int shown = 0;
    // Stays set until replaced, so a second show() without a new assignment would repeat the
    // previous actions.
    std::function<void()> onShow;
};

} // namespace

TEST_F(DiscTitleProfilesPanelTest, EachDiscPageReadsItsOwnListAndKeepsItsChoice)
{
    ActiveEditor = mvBD2mkv;
    QString caption;
    onShow = [&] {
        caption = window->windowTitle();
        EXPECT_EQ(names(), QStringList({"Movie", "Movie with subs", "Concert"}));
        EXPECT_EQ(ctl().Controls().LaE_DTProfiles_Name->text(), QStringLiteral("Movie"));
        click(1, Qt::RightButton);
    };
    show();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, QStringLiteral("Disc Title Profiles: Blu-ray"));
    EXPECT_EQ(window->VisiblePanel(), spDiscTitleProfiles);
    ASSERT_TRUE(ctl().Chosen());
    EXPECT_EQ(ctl().ChosenProfile()->Name, QStringLiteral("Movie with subs"));

    ActiveEditor = mvDVD2mkv;
    onShow = [&] {
        caption = window->windowTitle();
        EXPECT_EQ(names(), QStringList({"Series"}));
        // The choice made on the Blu-ray page must not carry over, so this is checked before the
        // double click makes a new one.
        EXPECT_EQ(ctl().ChosenProfile(), nullptr);
        const QRect r = list()->visualRect(list()->model()->index(0, 0));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    };
    show();
    EXPECT_EQ(caption, QStringLiteral("Disc Title Profiles: DVD"));
    ASSERT_TRUE(ctl().Chosen());
    // Kept as a raw pointer so that the third opening can be compared by address: the same object,
    // not just one of the same name.
    TTitleProfile *series = ctl().ChosenProfile();
    EXPECT_EQ(series->Name, QStringLiteral("Series"));

    // The same page again: nothing re-read, the last choice kept; a left click chooses nothing.
    onShow = [&] { click(0, Qt::LeftButton); };
    show();
    // Chosen() tells about the latest opening only, while ChosenProfile() outlasts an opening that
    // ends without a choice.
    EXPECT_FALSE(ctl().Chosen());
    EXPECT_EQ(ctl().ChosenProfile(), series);
}

TEST_F(DiscTitleProfilesPanelTest, MatchImagesAgainstTheTitle)
{
    ActiveEditor = mvBD2mkv;
    show({0, 1});
    // Most pairs sit on both sides of a step: 30 still gives 120, 31 already gives 121. The ends 0
    // and 100 have images of their own, and 111 gives -1.
    const QList<QPair<int, int>> images = {{0, 63}, {1, 120}, {30, 120}, {31, 121}, {45, 121}, {46, 122}, {55, 122},
                                           {56, 123}, {70, 123}, {71, 124}, {99, 124}, {100, 125}, {111, -1}};
    for (const auto &[value, image] : images)
        EXPECT_EQ(MatchImageIndex(value), image) << value;
    const TDiscTitleProfiles &store = ctl().Store();
    // Lower means closer. The title is called "New title" and this profile "Movie", yet the value
    // is 0, so the profile name does not count.
    EXPECT_EQ(store.GetProfile(0)->MatchValue, 0);   // video, audio: the same kinds
    EXPECT_EQ(store.GetProfile(1)->MatchValue, 34);  // one track more
    EXPECT_EQ(store.GetProfile(2)->MatchValue, 50);  // audio where video is
    EXPECT_FALSE(list()->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

TEST_F(DiscTitleProfilesPanelTest, DeletingTheLastProfileClosesWithNothingChosen)
{
    ActiveEditor = mvDVD2mkv;
    bool closed = false;
    onShow = [&] {
        click(0, Qt::MiddleButton);
        // Must be read inside onShow: RunModal hides the window afterwards anyway, so a check
        // after show() would prove nothing.
        closed = !window->isVisible();
    };
    show();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ctl().Chosen());
    EXPECT_EQ(ctl().Store().Count(), 0);
    EXPECT_TRUE(ctl().Controls().Mem_DTProfiles_Tracks->toPlainText().isEmpty());
    ASSERT_TRUE(SaveDiscTitleProfiles(DiscTitleProfilesController()));
    TDiscTitleProfiles reread(ConfigFolder);
    // An empty saved list still reads successfully, which sets it apart from a file that cannot be
    // read.
    ASSERT_TRUE(reread.ReadProfiles(dtDVD));
    EXPECT_EQ(reread.Count(), 0);
}

TEST_F(DiscTitleProfilesPanelTest, DeletingTheChosenProfileForgetsIt)
{
    ActiveEditor = mvBD2mkv;
    onShow = [&] { click(2, Qt::RightButton); };
    show();
    ASSERT_EQ(ctl().ChosenProfile()->Name, QStringLiteral("Concert"));
    onShow = [&] {
        click(2, Qt::MiddleButton);
        // The row before the deleted last one takes the focus.
        EXPECT_EQ(list()->currentIndex().row(), 1);
        EXPECT_EQ(ctl().FocusedProfile()->Name, QStringLiteral("Movie with subs"));
        // Two rows are left, so the test closes the window itself, without choosing anything.
        window->CloseWindow();
    };
    show();
    EXPECT_FALSE(ctl().Chosen());
    // The chosen profile was the deleted one, so a pointer kept here would refer to a destroyed
    // object.
    EXPECT_EQ(ctl().ChosenProfile(), nullptr);
    EXPECT_EQ(names(), QStringList({"Movie", "Movie with subs"}));
}

TEST_F(DiscTitleProfilesPanelTest, AddModePutsTheTitleFirstAndRenameKeepsIt)
{
    ActiveEditor = mvBD2mkv;
    onShow = [&] {
        EXPECT_EQ(list()->currentIndex().row(), 0);
        EXPECT_EQ(ctl().FocusedProfile()->Name, QStringLiteral("New title"));
        // The added entry is the title itself, with the same kinds {0, 2}, hence a perfect match.
        EXPECT_EQ(ctl().FocusedProfile()->MatchValue, 0);
        ctl().Controls().LaE_DTProfiles_Name->setText(QStringLiteral("Documentary"));
        ctl().Controls().SpB_DTProfiles_ChangeName->click();
        window->CloseWindow();
    };
    show({0, 2}, true);
    // No row was chosen before closing, yet the added title stays in the list under its new name.
    EXPECT_EQ(names(), QStringList({"Documentary", "Movie", "Movie with subs", "Concert"}));
    ASSERT_TRUE(SaveDiscTitleProfiles(DiscTitleProfilesController()));
    TDiscTitleProfiles reread(ConfigFolder);
    ASSERT_TRUE(reread.ReadProfiles(dtBluray));
    EXPECT_EQ(reread.GetProfile(0)->Name, QStringLiteral("Documentary"));
    // Three profiles from SetUp plus the added one, read back by a fresh store to prove they
    // reached the file.
    EXPECT_EQ(reread.Count(), 4);
}

TEST_F(DiscTitleProfilesPanelTest, TrackDescriptionNamesEveryFlag)
{
    TTitleProfile p;
    p.AddTrack(0, QStringLiteral("Main"), QStringLiteral("en"));
    p.AddTrack(1, QStringLiteral("Stereo"), QStringLiteral("de"))->Delay = QStringLiteral("-40");
    TTitleTrack *s = p.AddTrack(2, QStringLiteral("Forced"), QStringLiteral("de-CH"));
    s->Default = 1;
    // 255 is described as "undetermined"; the untouched value of the second subtitle reads "no".
    s->Compression = 255;
    s->Forced = true;
    p.AddTrack(2, QStringLiteral("Full"), QStringLiteral("fr"));
    EXPECT_EQ(TDisc_Title_Profiles::TracksDescription(p),
              QStringLiteral("1.Video: Main [en]\n"
                             "2.Audio: Stereo [de], Delay=-40\n"
                             "3.Subtitle: Forced [de-CH], default=yes, compressed=undetermined, forced=yes\n"
                             "4.Subtitle: Full [fr], default=no, compressed=no, forced=no"));
}

TEST_F(DiscTitleProfilesPanelTest, DropPositionsAndMoves)
{
    // row is the gap the drop falls into and onRow the row it falls on, with -1 for none. expected
    // is the final row after the move, or -1 for no move. Moving row 0 to the gap above row 2
    // gives 1, because taking row 0 out shifts the others up.
    struct Case
    {
        int from, row, onRow, count, expected;
    };
    const Case cases[] = {
        {0, 2, -1, 4, 1},  // above row 2, moving down: lands before it
        {3, 1, -1, 4, 1},  // above row 1, moving up
        {1, 2, -1, 4, -1}, // right below itself: no move
        {1, 1, -1, 4, -1}, // right above itself
        {0, -1, 2, 4, 2},  // on a row
        {2, -1, 2, 4, -1}, // on itself
        {0, -1, -1, 4, 3}, // over no row: the end
        {3, -1, -1, 4, -1},
        {1, 4, -1, 4, 3},  // below the last row
    };
    for (const Case &k : cases)
        EXPECT_EQ(ProfileDropPosition(k.from, k.row, k.onRow, k.count), k.expected)
            << k.from << " " << k.row << " " << k.onRow;

    ActiveEditor = mvBD2mkv;
    onShow = [&] {
        TDiscTitleProfilesModel *m = ctl().Model();
        // Set by hand, since no real drag is started here.
        m->DragRow = 0;
        std::unique_ptr<QMimeData> data(m->mimeData({m->index(0)}));
        // Gap 1 lies right below the dragged row 0, so the drop would change nothing and is
        // refused.
        EXPECT_FALSE(m->canDropMimeData(data.get(), Qt::MoveAction, 1, 0, {}));
        ASSERT_TRUE(m->canDropMimeData(data.get(), Qt::MoveAction, -1, 0, {}));
        m->dropMimeData(data.get(), Qt::MoveAction, -1, 0, {});
        // Dropped over no row, the profile goes to the end, row 2 of three, and the focus follows
        // it.
        EXPECT_EQ(list()->currentIndex().row(), 2);
        window->CloseWindow();
    };
    show();
    EXPECT_EQ(names(), QStringList({"Movie with subs", "Concert", "Movie"}));
    EXPECT_TRUE(ctl().Store().Modified());
}

TEST_F(DiscTitleProfilesPanelTest, UnreadableProfilesShowTheErrorInstead)
{
    // Replaces the valid file from SetUp before the panel is opened for the first time.
    ASSERT_TRUE(testsupport::writeFile(ConfigFolder + QStringLiteral("DiscTitleProfiles.dtp"), "{ not json"));
    ActiveEditor = mvDVD2mkv;
    show();
    // RunModal was never called: the message takes the place of the window.
    EXPECT_EQ(shown, 0);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(ctl().Store().ErrorText)) << dialogs.messages[0].toStdString();
    // Needed beside the check above, because contains() is true for an empty string.
    EXPECT_FALSE(ctl().Store().ErrorText.isEmpty());
}
