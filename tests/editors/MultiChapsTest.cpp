// The multiple chapters tool without widgets: derived values, the exclusive boxes, the cap of
// Apply, and the series hooks of the OGG and multiAVCHD editors.
#include "common/TestSupport.h"
#include "editors/AvchdEditor.h"
#include "editors/MultiChaps.h"
#include "editors/OggEditor.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"

#include <gtest/gtest.h>

namespace {
using testtimes::S;
constexpr qint64 MIN = 60 * S;

struct SeriesTarget : IMultiChapsTarget
{
    QList<int> counts;
    qint64 movie = -1;
    bool InsertMultiChapters(int count, qint64, qint64 movieDuration, bool, bool, bool, bool, bool, bool, TInsertType) override
    {
        counts << count;
        movie = movieDuration;
        return true;
    }
    bool HasOpenTab() const override { return true; }
};

struct BoxesView : IMultiChapsView
{
    bool nested = false, edition = false, del = false;
    int count = -1;
    qint64 duration = -1;
    void SetExclusiveBoxes(bool n, bool e, bool d) override
    {
        nested = n;
        edition = e;
        del = d;
    }
    void ShowDerived(int c, qint64 d) override
    {
        count = c;
        duration = d;
    }
};

QList<qint64> oggTimes(TOGG &ogg)
{
    QList<qint64> out;
    const auto &list = ogg.Chapters().Current()->Chapters;
    for (int i = 0; i < list.Count(); ++i)
        out << list.At(i).Time;
    return out;
}
} // namespace

TEST(MultiChaps, DerivedValues)
{
    EXPECT_EQ(CountFromDurations(90 * MIN, 10 * MIN), 9);
    EXPECT_EQ(CountFromDurations(120 * MIN, S / 2), 14400);
    EXPECT_EQ(CountFromDurations(120 * MIN, 0), 0);
    EXPECT_EQ(DurationFromCount(60 * MIN, 8), 7 * MIN + 30 * S);
    EXPECT_EQ(NsToTimeText(DurationFromCount(60 * MIN, 8)), QStringLiteral("00:07:30.000000000"));
    EXPECT_EQ(DurationFromCount(10, 4), 2); // 2.5 to even

    BoxesView view;
    TMultiChaps tool(&view, {});
    tool.MovieDuration = 60 * MIN;
    tool.ModeChange(mcDependChapNumber, 8, QString());
    EXPECT_EQ(tool.ChapDuration, 7 * MIN + 30 * S);
    tool.MovieDurationChange(QStringLiteral("01:30:00"), true, 8, QStringLiteral("00:10:00"));
    tool.DependDurationChange(QStringLiteral("00:10:00"));
    EXPECT_EQ(tool.ChapNumber, 9);
    EXPECT_EQ(view.count, 9);
    EXPECT_FALSE(tool.FixDurationChange(QStringLiteral("ten")));
    EXPECT_TRUE(tool.FixDurationChange(QStringLiteral("0.01")));
    EXPECT_EQ(tool.ChapDuration, S / 10); // raised to 0.1 s
    // A movie shorter than the chapter duration is raised to it.
    tool.ChapDuration = 10 * MIN;
    tool.MovieDurationChange(QStringLiteral("00:05:00"), true, 2, QString());
    EXPECT_EQ(tool.MovieDuration, 10 * MIN);
}

TEST(MultiChaps, ExclusiveBoxesAndTheCap)
{
    BoxesView view;
    SeriesTarget target;
    TMultiChaps tool(&view, [&target](TMorvanes) { return &target; });
    tool.ChapsNestedChange(true);
    tool.NewEditionChange(true);
    EXPECT_FALSE(tool.ChapsNested);
    EXPECT_TRUE(view.edition && !view.nested && !view.del);
    tool.DelExistChapsChange(true);
    EXPECT_FALSE(tool.NewEdition);
    EXPECT_TRUE(view.del && !view.edition);
    tool.ChapsNestedChange(true);
    EXPECT_FALSE(tool.DelExistChaps);

    ActiveEditor = mvMatroska;
    tool.MovieDuration = 120 * MIN;
    tool.ModeChange(mcDependChapDuration, 0, QStringLiteral("0.5"));
    EXPECT_EQ(tool.ChapNumber, 14400);
    tool.Apply(false);
    EXPECT_EQ(target.counts, QList<int>{10000});
    EXPECT_EQ(target.movie, 120 * MIN);
    EXPECT_EQ(StatusText(), LangDialogText(13));
    tool.ModeChange(mcFix, 5, QStringLiteral("00:01:00"));
    tool.Apply(false);
    EXPECT_EQ(target.movie, 0); // no movie duration in the fixed mode
    ActiveEditor = mvConverter;
    tool.Apply(false); // no tool there
    EXPECT_EQ(target.counts.size(), 2);
}

TEST(MultiChapsOgg, SeriesPlaces)
{
    TOGGSettings settings;
    TOGG ogg(settings);
    ogg.Chapters().AddTab(true);
    // Ten chapters of five minutes at the end of an empty tab.
    ogg.InsertMultiChapters(10, 5 * MIN, 0, true, false, false, true, false, false, itLast);
    QList<qint64> expected;
    for (int i = 0; i < 10; ++i)
        expected << i * 5 * MIN;
    EXPECT_EQ(oggTimes(ogg), expected);
    const auto &list = ogg.Chapters().Current()->Chapters;
    EXPECT_EQ(list.At(9).Number, QStringLiteral("10"));
    EXPECT_EQ(list.At(9).TimeText, QStringLiteral("00:45:00.000"));
    EXPECT_EQ(ogg.Chapters().Current()->Focused, 9);

    // After the last chapter: as at the end.
    ogg.InsertMultiChapters(1, MIN, 0, true, false, false, true, false, false, itAfter);
    EXPECT_EQ(oggTimes(ogg).last(), 46 * MIN);

    // Before a chapter at 10:00, three of a minute: with moving the former chapter goes to 13:00.
    ogg.InsertMultiChapters(3, MIN, 0, true, false, false, true, false, true, itLast); // delete existing: 0, 1, 2 min
    ogg.Chapters().FocusChanged(ogg.Chapters().TabIndex, 2);
    ogg.Chapters().Current()->Model->Change([](TOGGChapList &l) { l.At(2).Time = 10 * MIN; });
    ogg.InsertMultiChapters(3, MIN, 0, true, false, false, true, false, false, itBefore);
    EXPECT_EQ(oggTimes(ogg), (QList<qint64>{0, MIN, 10 * MIN, 11 * MIN, 12 * MIN, 13 * MIN}));
    EXPECT_EQ(list.At(5).TimeText, QStringLiteral("00:13:00.000"));
    ogg.Chapters().FocusChanged(ogg.Chapters().TabIndex, 5);
    ogg.InsertMultiChapters(1, MIN, 0, true, false, false, false, false, false, itBefore);
    EXPECT_EQ(oggTimes(ogg).mid(5), (QList<qint64>{13 * MIN, 13 * MIN}));

    // Not appending: a new tab without its automatic first chapter.
    const int tabs = ogg.Chapters().OpenSlots().size();
    ogg.InsertMultiChapters(2, MIN, 0, false, false, false, true, false, false, itFirst);
    EXPECT_EQ(ogg.Chapters().OpenSlots().size(), tabs + 1);
    EXPECT_EQ(oggTimes(ogg), (QList<qint64>{0, MIN}));
}

// The multiAVCHD editor with one tab, its thumbnails in the middle of each chapter.
class MultiChapsAvchd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.autoThumbnail = true;
        settings.ThumbnailMode = tmTimeMiddle;
        avchd.Chapters().AddTab(true);
    }
    TAVCHDSettings settings;
    TAVCHD avchd{settings};
};

TEST_F(MultiChapsAvchd, MiddleThumbnails)
{
    avchd.InsertMultiChapters(1, 10 * MIN, 0, true, false, false, true, false, false, itLast); // a chapter at 0
    avchd.InsertMultiChapters(3, 10 * MIN, 0, true, false, false, true, false, false, itAfter);
    const auto &list = avchd.Chapters().Current()->Chapters;
    ASSERT_EQ(list.Count(), 4);
    QList<qint64> thumbs;
    for (int i = 0; i < 4; ++i)
        thumbs << list.At(i).ThumbnailTime;
    EXPECT_EQ(thumbs, (QList<qint64>{5 * MIN, 15 * MIN, 25 * MIN, 30 * MIN}));
    EXPECT_EQ(list.At(1).ThumbnailText, QStringLiteral("00:15:00.000"));
}

// Several chapters inserted before others with "move following times": each later chapter moves
// whole, its thumbnail time with its start.
TEST_F(MultiChapsAvchd, MovedChaptersTakeTheirThumbnailsAlong)
{
    avchd.InsertMultiChapters(3, 10 * MIN, 0, true, false, false, true, false, false, itLast); // 0, 10, 20 min
    const auto &list = avchd.Chapters().Current()->Chapters;
    ASSERT_EQ(list.Count(), 3);
    const qint64 thumbOf1 = list.At(1).ThumbnailTime;
    const qint64 thumbOf2 = list.At(2).ThumbnailTime;
    settings.autoThumbnail = false; // no new thumbnails: the moved ones are the ones kept
    avchd.Chapters().FocusChanged(avchd.Chapters().TabIndex, 0);
    avchd.InsertMultiChapters(2, MIN, 0, true, false, false, true, false, false, itAfter);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.At(3).Time, 12 * MIN);
    EXPECT_EQ(list.At(4).Time, 22 * MIN);
    EXPECT_EQ(list.At(3).ThumbnailTime, thumbOf1 + 2 * MIN);
    EXPECT_EQ(list.At(4).ThumbnailTime, thumbOf2 + 2 * MIN);
    EXPECT_EQ(list.At(4).ThumbnailText, NsToTimeText(thumbOf2 + 2 * MIN, tfHHMMSSMS));
}
