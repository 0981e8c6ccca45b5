// The multiAVCHD editor without widgets: column widths, thumbnails of appended chapters, the
// typed time texts, the thumbnail-time generator, durations from files and the written list
// read back through our detection and reader.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/AvchdEditor.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "sources/LoadSystem.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

using testtimes::S;

// Answers each question with mrOk and counts it, so a test can check that a message came up and
// also that none did.
struct CountingDialogs : IDialogs
{
    int shown = 0;
    int QuestionDlg(const QString &, const QString &, TMsgDlgType, const QList<TDialogButton> &) override
    {
        ++shown;
        return mrOk;
    }
};

class AvchdEditor : public ::testing::Test
{
protected:
    // The editor works directly on the fixture's settings object: tests change settings after this
    // point and read back what the editor has stored there.
    void SetUp() override
    {
        settings = TAVCHDSettings();
        avchd = std::make_unique<TAVCHD>(settings);
        SetDialogs(&dialogs);
    }
    // dialogs is a member and ends with the fixture, so the global pointer has to be cleared
    // before that.
    void TearDown() override { SetDialogs(nullptr); }
    TAVCHDChapters &core() { return avchd->Chapters(); }
    // Looks up the current tab at each call, so after AddTab it gives the new tab's chapters. A
    // reference kept across a tab change would still mean the old tab.
    TAVCHDChapList &list() { return core().Current()->Chapters; }
    // A tab with chapters at these nanoseconds.
    void tabWith(const QList<qint64> &times)
    {
        // With true the tab starts without chapters; AddTab(false) puts a first chapter in it.
        core().AddTab(true);
        for (qint64 t : times) {
            TAVCHDChapData r;
            r.Time = t;
            r.TimeText = NsToTimeText(t, tfHHMMSSMS);
            // A fixed zero text instead of a calculated one, so that a thumbnail the generator has
            // left alone can be told from one it has written.
            r.ThumbnailText = QStringLiteral("00:00:00.000");
            core().Current()->Model->AppendRecord(r);
        }
        core().Current()->Model->Renumber(0);
    }
    QStringList thumbnails()
    {
        QStringList out;
        for (int i = 0; i < list().Count(); ++i)
            out << list().At(i).ThumbnailText;
        return out;
    }

    // Declared before avchd and therefore destroyed after it, because the editor works on this
    // object.
    TAVCHDSettings settings;
    std::unique_ptr<TAVCHD> avchd;
    CountingDialogs dialogs;
};

// The other visible columns and 24 more are taken off the sheet width, with 100 as the lower
// limit. 700 - 380 - 24 gives 296; 400 - 380 - 24 would be -4, so 100 is returned. With nothing
// hidden the two columns add 200, which makes 580 + 24 = 604.
TEST(AvchdColumns, NameOneTakesTheRestOfTheSheet)
{
    TAVCHDSettings s;
    s.ColShow[3] = false; // name 2
    s.ColShow[6] = false; // thumbnail
    EXPECT_EQ(AVCHDName1Width(s, 700), 700 - (80 + 100 + 100 + 100) - 24);
    EXPECT_EQ(AVCHDName1Width(s, 400), 100);
    TAVCHDSettings all;
    EXPECT_EQ(AVCHDName1Width(all, 1000), 1000 - 604);
}

TEST_F(AvchdEditor, AppendedChaptersGetThumbnailsByTheMode)
{
    struct Case {
        TThumbnailMode mode;
        const char *first, *previous, *added;
    };
    // The texts follow from a chapter at 0, one appended at 5 minutes, a movie of 2 hours and a
    // variable duration of 1 second. The middle of 0 and 5:00 is 2:30; the middle of 5:00 and
    // 2:00:00 is 1:02:30. Without the movie duration the last chapter has no end, so it keeps its
    // own time.
    const Case cases[] = {
        {tmTimeMiddle, "00:00:00.000", "00:02:30.000", "00:05:00.000"},
        {tmTimeMiddleMovieDuration, "01:00:00.000", "00:02:30.000", "01:02:30.000"},
        {tmVariableDuration, "00:00:01.000", "00:00:01.000", "00:05:01.000"},
    };
    for (const Case &c : cases) {
        settings.ThumbnailMode = c.mode;
        core().AddTab(false); // the first chapter of an empty tab
        EXPECT_EQ(list().At(0).ThumbnailText, QString::fromLatin1(c.first)) << c.mode;
        // Appending also recalculates the chapter before, because its middle depends on where the
        // next one starts. That is why row 0 is checked again below.
        core().InsertChapter(itLast);
        // The appended chapter lies five minutes after the last one, here 0 + 5:00.
        EXPECT_EQ(list().At(1).TimeText, QStringLiteral("00:05:00.000"));
        EXPECT_EQ(list().At(0).ThumbnailText, QString::fromLatin1(c.previous)) << c.mode;
        EXPECT_EQ(list().At(1).ThumbnailText, QString::fromLatin1(c.added)) << c.mode;
        EXPECT_EQ(list().At(1).Name1, QStringLiteral("Chapter 02"));
    }
    // Past the movie's end a new chapter's thumbnail is its own time.
    settings.ThumbnailMode = tmTimeMiddleMovieDuration;
    // The chapter sits exactly at the 2 hour movie duration, so the appended one gets 2:05:00,
    // which is already behind the end.
    tabWith({7200 * S});
    core().FocusChanged(core().TabIndex, 0);
    core().InsertChapter(itLast);
    EXPECT_EQ(list().At(1).ThumbnailText, QStringLiteral("02:05:00.000"));
    settings.autoThumbnail = false;
    core().InsertChapter(itLast);
    EXPECT_EQ(list().At(2).ThumbnailText, list().At(2).TimeText);
}

TEST_F(AvchdEditor, TypedTimesAreKeptOrNormalisedOnLeaving)
{
    tabWith({0});
    // The edit calls take no row; the focused chapter is the one they change.
    core().FocusChanged(core().TabIndex, 0);
    // Starts with the opposite of the expected value, so the check for false proves that
    // ChapterTimesExit writes it.
    bool refocus = true;
    // The first argument chooses the field: false is the chapter time, true the thumbnail time.
    // While typing only the text is stored; the nanoseconds follow on leaving the field.
    EXPECT_TRUE(avchd->ChapterTimeChange(false, QStringLiteral("00:01:02.5")));
    EXPECT_EQ(list().At(0).TimeText, QStringLiteral("00:01:02.5")); // as typed
    EXPECT_EQ(list().At(0).Time, 0);                               // not yet
    EXPECT_EQ(avchd->ChapterTimesExit(false, QStringLiteral("00:01:02.5"), refocus), QStringLiteral("00:01:02.5"));
    // 1 minute and 2.5 seconds are 62.5 * 1000000000 ns. The short fraction stays in the text,
    // whereas a time without a fraction gets .000 added below.
    EXPECT_EQ(list().At(0).Time, 62500000000);
    EXPECT_FALSE(refocus);

    EXPECT_EQ(avchd->ChapterTimesExit(false, QStringLiteral("01:02:03"), refocus), QStringLiteral("01:02:03.000"));
    EXPECT_EQ(list().At(0).TimeText, QStringLiteral("01:02:03.000"));

    // An unreadable text is reported by the return value but stored all the same. Only leaving the
    // field replaces it with zero, shows the message and asks for the focus back.
    EXPECT_FALSE(avchd->ChapterTimeChange(true, QStringLiteral("zz")));
    EXPECT_EQ(list().At(0).ThumbnailText, QStringLiteral("zz"));
    EXPECT_EQ(avchd->ChapterTimesExit(true, QStringLiteral("zz"), refocus), QStringLiteral("00:00:00.000"));
    EXPECT_TRUE(refocus);
    EXPECT_EQ(dialogs.shown, 1);
    EXPECT_EQ(list().At(0).ThumbnailText, QStringLiteral("00:00:00.000"));

    avchd->ChapterNameChange(3, QStringLiteral("drei"));
    EXPECT_EQ(list().At(0).Name3, QStringLiteral("drei"));
}

TEST(AvchdThumbnails, GeneratorRules)
{
    struct Case {
        TThumbnailMode mode;
        QList<qint64> times;
        QList<qint64> expected;
    };
    // In the middle modes each chapter takes half the sum of its own time and the next one. The
    // last keeps its time, or is paired with the 7200 s movie duration: (6600 + 7200) / 2 = 6900.
    // At 7800 s it is past the end and keeps its own time.
    const Case cases[] = {
        {tmTimeMiddle, {0, 10 * S, 25 * S}, {5 * S, 17500000000, 25 * S}},
        {tmTimeMiddle, {0, 3}, {2, 3}}, // 1.5 rounds to the even 2
        {tmTimeMiddle, {0, 5}, {2, 5}}, // 2.5 rounds to the even 2
        {tmTimeMiddleMovieDuration, {0, 6600 * S}, {3300 * S, 6900 * S}},
        {tmTimeMiddleMovieDuration, {0, 7800 * S}, {3900 * S, 7800 * S}},
        {tmVariableDuration, {0, 10 * S}, {S, 11 * S}},
    };
    for (const Case &c : cases) {
        TAVCHDSettings s;
        s.ThumbnailMode = c.mode;
        TAVCHDChapList list;
        for (qint64 t : c.times) {
            TAVCHDChapData r;
            r.Time = t;
            r.TimeText = NsToTimeText(t, tfHHMMSSMS);
            list.Append(r);
        }
        ApplyThumbnailTimes(list, 0, s);
        QList<qint64> got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.At(i).ThumbnailTime;
        EXPECT_EQ(got, c.expected) << c.mode;
    }
    // Rounding half up would give 4 here too; the pair {0, 5} above, with 2 instead of 3, is the
    // one that tells the two rules apart.
    EXPECT_EQ(HalfSumRounded(0, 7), 4); // 3.5 to the even 4
}

TEST_F(AvchdEditor, GeneratingFromTheFocusedChapterKeepsTheOnesBefore)
{
    tabWith({0, 10 * S, 20 * S, 30 * S, 40 * S});
    // Generation then starts at the focused row 2 and not at row 0. Rows 0 and 1 keep the zero
    // text from tabWith; the others get (20 + 30) / 2 = 25, (30 + 40) / 2 = 35 and the last its
    // own 40.
    settings.ThumbnailStartFirst = false;
    core().FocusChanged(core().TabIndex, 2);
    avchd->ApplyThumbnailTimes();
    EXPECT_EQ(thumbnails(), (QStringList{"00:00:00.000", "00:00:00.000", "00:00:25.000", "00:00:35.000", "00:00:40.000"}));
    EXPECT_EQ(StatusText(), LangDialogText(15));

    // The run before has left its status text, which would hide whether the empty tab sets one.
    SetStatusText(StatusColorIdle, QString());
    core().AddTab(true);
    avchd->ApplyThumbnailTimes(); // an empty tab: nothing, not even a status text
    EXPECT_TRUE(StatusText().isEmpty());
}

TEST_F(AvchdEditor, DurationEdits)
{
    // The first argument chooses the duration: false is the variable one, true the movie duration.
    // These texts carry nine decimals, unlike the three of the chapter times.
    bool refocus = false;
    EXPECT_EQ(avchd->ThumbnailTimeExit(false, QStringLiteral("00:00:02"), refocus), QStringLiteral("00:00:02.000000000"));
    EXPECT_EQ(settings.ThumbnailVariableDuration, 2 * S);
    // A file address dropped into the field is not taken as text: Replace tells the caller to put
    // the stored duration back.
    const TDurationEditState dropped = avchd->ThumbnailTimeChange(false, QStringLiteral("file:///tmp/a.mkv"));
    EXPECT_TRUE(dropped.Replace);
    EXPECT_EQ(dropped.Text, QStringLiteral("00:00:02.000000000"));
    EXPECT_FALSE(avchd->ThumbnailTimeChange(true, QStringLiteral("abc")).Valid);
    EXPECT_EQ(avchd->ThumbnailTimeExit(true, QStringLiteral("abc"), refocus), QStringLiteral("02:00:00.000000000"));
    EXPECT_TRUE(refocus);
}

TEST_F(AvchdEditor, MovieDurationFromFileAnswers)
{
    struct Case {
        TFileData data;
        qint64 expected;
        int dialogs;
    };
    // A play time above zero is accepted even when an error comes with it. Only the answer without
    // a play time shows a message, and it leaves the old 7200 s in place.
    const Case cases[] = {
        {{3600 * S, 0, {}, {}}, 3600 * S, 0},
        {{0, 1, QStringLiteral("no duration"), {}}, 7200 * S, 1},
        {{1800 * S, 1, QStringLiteral("remark"), {}}, 1800 * S, 0},
    };
    for (const Case &c : cases) {
        settings.ThumbnailMovieDuration = 7200 * S;
        dialogs.shown = 0;
        // The answer is given inside the call, so the settings can be checked as soon as
        // LoadMovieDurationFromFile returns.
        avchd->PlayTimeOf = [&c](const QString &, std::function<void(const TFileData &)> then) { then(c.data); };
        avchd->LoadMovieDurationFromFile(QStringLiteral("/x/film.mkv"));
        EXPECT_EQ(settings.ThumbnailMovieDuration, c.expected);
        EXPECT_EQ(dialogs.shown, c.dialogs);
    }
    bool asked = false;
    avchd->PlayTimeOf = [&asked](const QString &, std::function<void(const TFileData &)> then) {
        asked = true;
        then(TFileData());
    };
    avchd->LoadMovieDurationFromFile(QStringLiteral("/x/notes.doc")); // not a play-time file
    EXPECT_FALSE(asked);
}

TEST_F(AvchdEditor, MovieDurationOfARealMatroskaFile)
{
    const QString mkv = toolmedia::videoMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "no test media";
    TLoadSystem loader;
    avchd->PlayTimeOf = [&loader](const QString &file, std::function<void(const TFileData &)> then) {
        then(loader.GetPlayTime(file));
    };
    // Starting from zero, a value above zero can only come from the file.
    settings.ThumbnailMovieDuration = 0;
    avchd->LoadMovieDurationFromFile(mkv);
    EXPECT_GT(settings.ThumbnailMovieDuration, 0);
    EXPECT_EQ(settings.ThumbnailMovieDuration, loader.GetPlayTime(mkv).PlayTime);
}

TEST_F(AvchdEditor, OtherListsGiveNamesAndEmptyThumbnails)
{
    TSimpleChaps ogg;
    ogg.Format = cfOGG_txt;
    ogg.FileName = QStringLiteral("/films/a.txt");
    TChapterData *c = ogg.AddChapter();
    c->Name1 = QStringLiteral("Intro");
    c->StartNs = 5 * S;
    // An OGG list brings no thumbnail times, so the text is zero and not calculated from the 5 s
    // start. The tab also does not count the file as its own, unlike the multiAVCHD list read back
    // in the next test.
    core().FillFromSimpleChaps(ogg, false, -1);
    EXPECT_EQ(list().At(0).Name1, QStringLiteral("Intro"));
    EXPECT_EQ(list().At(0).ThumbnailText, QStringLiteral("00:00:00.000"));
    EXPECT_FALSE(core().Current()->HasFile);
    EXPECT_EQ(core().Current()->Labels.Caption, QStringLiteral("a.txt"));
}

TEST_F(AvchdEditor, AWrittenListReadsBackTheSame)
{
    tabWith({0, 62500000000, 3723 * S});
    list().At(0).Name1 = QStringLiteral("Anfang");
    list().At(1).Name2 = QStringLiteral("Zweite Zeile");
    list().At(1).TimeText = QStringLiteral("00:01:02.5"); // as typed
    list().At(2).Name4 = QStringLiteral("Ende");
    settings.ThumbnailMode = tmTimeMiddle;
    // Gives the three rows different thumbnail times to compare: 31.25 s, 1892.75 s and the last
    // chapter's own 3723 s.
    ApplyThumbnailTimes(list(), 0, settings);
    const QString file = makeTempDir("avchd_roundtrip") + QStringLiteral("/list.txt");
    // An empty result means that the file was written.
    ASSERT_TRUE(WriteAVCHDChapters(file, list()).isEmpty());

    TLoadSystem loader;
    TSimpleChaps back;
    back.FileName = file;
    // Only the file name is given; the loader has to find out the format from the file, which the
    // next check confirms.
    ASSERT_EQ(loader.LoadTextChapters(back), leOK) << back.ErrorText.toStdString();
    EXPECT_EQ(back.Format, cfmultiAVCHD_txt);
    // A second editor with its own settings, so nothing compared below can come from the one that
    // wrote the list.
    TAVCHD reader;
    reader.Chapters().FillFromSimpleChaps(back, false, -1);
    const TAVCHDChapList &got = reader.Chapters().Current()->Chapters;
    ASSERT_EQ(got.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(got.At(i).Time, list().At(i).Time) << i;
        EXPECT_EQ(got.At(i).ThumbnailTime, list().At(i).ThumbnailTime) << i;
        EXPECT_EQ(got.At(i).ThumbnailText, list().At(i).ThumbnailText) << i;
        for (int line = 1; line <= 4; ++line)
            EXPECT_EQ(reader.Chapters().RecordName(got.At(i), line), core().RecordName(list().At(i), line)) << i;
    }
    EXPECT_TRUE(reader.Chapters().Current()->HasFile);
    EXPECT_EQ(reader.Chapters().Current()->Labels.Image, 2);
}

TEST(AvchdEditorSettings, TableMatchesTheSettingsKeys)
{
    TSettingsRegistry registry;
    TAVCHDSettings settings;
    RegisterAVCHDSettings(registry, settings);
    EXPECT_TRUE(SettingsBindingFaults(registry).isEmpty()) << SettingsBindingFaults(registry).join('\n').toStdString();
    // A setting added to or taken out of RegisterAVCHDSettings changes this number, so it has to
    // be adjusted with it.
    EXPECT_EQ(registry.BoundNames().size(), 36);
}

} // namespace
