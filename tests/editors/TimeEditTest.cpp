// The time tool without widgets: rate and time texts, scaling and cutting one time, the tool's
// flow over a recording editor, and the flat editors' and the Matroska model's time changes.
#include "common/TestSupport.h"
#include "editors/AvchdEditor.h"
#include "editors/OggEditor.h"
#include "editors/TimeEdit.h"
#include "model/MatroskaChapters.h"
#include "shell/MainWindowLogic.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {
using testtimes::S;
using testtimes::MS;

// Stands in for the message dialogs: it keeps each message and answers mrOk at once, so a test can
// count what would have been shown.
struct TimeCountingDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return mrOk;
    }
};

struct RecordingTarget : ITimeEditTarget
{
    // One string per call, in call order. Each operation writes its arguments in its own parameter
    // order, so a move reads "time range count" and a cut "start end range count".
    QStringList calls;
    bool changes = true; // what the operations answer
    bool ConvertFPS(TActionRange range, int count, qint64 offset, long double factor) override
    {
        // The factor is narrowed to double and written with 12 significant digits, so tests
        // compare the start of the text rather than the whole of it.
        calls << QStringLiteral("fps %1 %2 %3 %4").arg(int(range)).arg(count).arg(offset).arg(double(factor), 0, 'g', 12);
        return changes;
    }
    bool MoveTimes(qint64 time, TActionRange range, int count) override
    {
        calls << QStringLiteral("move %1 %2 %3").arg(time).arg(int(range)).arg(count);
        return changes;
    }
    bool CutTimes(qint64 start, qint64 end, TActionRange range, int count) override
    {
        calls << QStringLiteral("cut %1 %2 %3 %4").arg(start).arg(end).arg(int(range)).arg(count);
        return changes;
    }
};

// Keeps the last state the tool set for each part of its panel. Earlier states are overwritten, so
// a check has to follow directly on the call it is about.
struct RecordingView : ITimeEditView
{
    QMap<int, TTimeFieldState> fields;
    TTimeFieldState source = tfsNormal, target = tfsNormal, offset = tfsNormal;
    double stretch = 0;
    QMap<int, QString> texts;
    // -1 stands for no field focused so far, as a focus request stores the field's own value here.
    int focused = -1;
    // The conditional yields the member itself, not a copy, so the assignment lands in source when
    // s is true and in target otherwise.
    void SetFpsState(bool s, TTimeFieldState state) override { (s ? source : target) = state; }
    void SetOffsetState(TTimeFieldState state) override { offset = state; }
    void SetTimeFieldState(TTimeAdjust f, TTimeFieldState state) override { fields[f] = state; }
    void SetStretchValue(double v) override { stretch = v; }
    void FocusTimeField(TTimeAdjust f) override { focused = f; }
    // Answers what the test put into texts, and an empty string for a field that was never filled.
    QString TimeFieldText(TTimeAdjust f) const override { return texts.value(f); }
};
} // namespace

// A rate may be a fraction, a whole number or a decimal with point or comma. Zero, a zero on
// either side of the fraction, a negative number and an empty text are refused. For refused texts
// only the answer is checked, not what fps holds afterwards.
TEST(TimeEditTexts, FrameRates)
{
    struct Case { const char *text; bool ok; double fps; };
    const Case cases[] = {
        {"24000/1001", true, 24000.0 / 1001.0}, {"25", true, 25.0}, {"29.97", true, 29.97}, {"29,97", true, 29.97},
        {"50/2", true, 25.0}, {"0", false, 0}, {"0/1001", false, 0}, {"25/0", false, 0}, {"0.0", false, 0},
        {"-25", false, 0}, {"abc", false, 0}, {"", false, 0}};
    for (const Case &c : cases) {
        long double fps = -1;
        EXPECT_EQ(FpsFromText(QString::fromLatin1(c.text), fps), c.ok) << c.text;
        if (c.ok) {
            // The rate is a long double and the expected value was divided in double, so the last
            // digits may differ and a tolerance is needed.
            EXPECT_NEAR(double(fps), c.fps, 1e-12) << c.text;
        }
    }
}

// An empty text is a valid zero. A trailing f counts whole frames at the given rate, so "48f" at
// 24 fps is 48 / 24 = 2 s. A fraction of a frame or a clock time with an f is refused.
TEST(TimeEditTexts, MoveAndCutTimes)
{
    struct Case { const char *text; TTimeAdjust field; double fps; bool ok; qint64 ns; };
    const Case cases[] = {
        {"", taMove, 24, true, 0},
        {"-5", taMove, 24, true, -5 * S},
        {"48f", taMove, 24, true, 2 * S},
        {"-48f", taMove, 24, true, -2 * S},
        {"1.5f", taMove, 24, false, 0},
        {"00:01:00.000f", taMove, 24, false, 0},
        {"00:01:30.500", taCutStart, 24, true, 90 * S + 500 * MS},
        {"-5", taCutStart, 24, false, 0}, // only a shift can be negative
        {"2m", taCutEnd, 24, true, 120 * S},
        {"x", taCutEnd, 24, false, 0}};
    for (const Case &c : cases) {
        // The odd starting value shows that a time is really written: for the empty text ns has to
        // become 0, and 12345 left in place would fail.
        qint64 ns = 12345;
        EXPECT_EQ(TimeAdjustTextToNs(QString::fromLatin1(c.text), c.field, c.fps, ns), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ns, c.ns) << c.text;
        }
    }
}

TEST(TimeEditScaling, OneTime)
{
    // The factor 25 / (24000/1001) is 25025/24000, about 1.0427083, and 600 s times that is
    // exactly 625.625 s.
    const long double ntsc = 24000.0L / 1001.0L;
    // 25 fps to 24000/1001: ten minutes become 00:10:25.625.
    EXPECT_EQ(ScaleChapterTime(600 * S, 0, 1.0L, 25.0L / ntsc), 625 * S + 625 * MS);
    // Around an offset: later times scale from it, earlier ones as usual.
    EXPECT_EQ(ScaleChapterTime(180 * S, 60 * S, 1.0L, 2.0L), 300 * S);
    // 30 s lies before the offset of 60 s, so it is simply doubled from zero. The 180 s above lie
    // after it and become 60 + 2 × 120 = 300 s.
    EXPECT_EQ(ScaleChapterTime(30 * S, 60 * S, 1.0L, 2.0L), 60 * S);
    // The offset is the fixed point: a time on it stays.
    EXPECT_EQ(ScaleChapterTime(60 * S, 60 * S, 1.0L, 2.0L), 60 * S);
    // With a factor below 1 the fixed point matters just as much: treated as an earlier time, 60 s
    // would be halved to 30 s.
    EXPECT_EQ(ScaleChapterTime(60 * S, 60 * S, 1.0L, 0.5L), 60 * S);
    // The recorded factor is divided out first: 1.25 then 1.0 restores.
    const qint64 scaled = ScaleChapterTime(600 * S + 1, 0, 1.0L, 1.25L);
    // The single extra nanosecond tests the rounding. 600000000001 × 1.25 is 750000000001.25, kept
    // as 750000000001, and dividing that by 1.25 gives 600000000000.8. Rounding to the nearest
    // brings the start value back, while dropping the fraction both times would lose the
    // nanosecond.
    EXPECT_EQ(ScaleChapterTime(scaled, 0, 1.25L, 1.0L), 600 * S + 1);
    // A recorded factor of 0 (never stored by the tool) counts as 1.
    EXPECT_EQ(ScaleChapterTime(10 * S, 0, 0.0L, 2.0L), 20 * S);

    // A time inside the cut span falls onto the start of the span.
    EXPECT_EQ(CutChapterTime(90 * S, 60 * S, 120 * S), 60 * S);
    // A time behind the span moves forward by the length of the span: 300 - (120 - 60) = 240 s.
    EXPECT_EQ(CutChapterTime(300 * S, 60 * S, 120 * S), 240 * S);
    // The start of the span is where the cut times land, so a time on it keeps its value.
    EXPECT_EQ(CutChapterTime(60 * S, 60 * S, 120 * S), 60 * S);
    // Times before the span are not touched.
    EXPECT_EQ(CutChapterTime(30 * S, 60 * S, 120 * S), 30 * S);
    EXPECT_EQ(CutChapterTime(300 * S, 120 * S, 60 * S), 300 * S); // inverted span: nothing

    // Positions run from 0 to 62, with no stretch in the middle at 31; position 30 is the step
    // just below it.
    EXPECT_NEAR(StretchFactorAt(30), 0.999000999, 1e-12);
    EXPECT_DOUBLE_EQ(StretchFactorAt(31), 1.0);
    // The tolerance ties this to the digits written here. 1 / 2.5025 is 0.39960039960..., about
    // 4e-10 away, so position 0 is not the exact reciprocal of position 62.
    EXPECT_NEAR(StretchFactorAt(0), 0.3996004, 1e-12);
    EXPECT_NEAR(StretchFactorAt(62), 2.5025, 1e-12);
}

// Runs the tool between a recording target and a recording view. The active editor and the active
// tool are global, so SetUp gives both a known value before the panel opens.
class TimeEditFlow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be set before ShowPanel, which takes the active editor over as the tool's
        // PanelEditor.
        ActiveEditor = mvOGG;
        ActiveFeatureTool = ftNone;
        // The lookup ignores which editor is asked for and hands out the same target, so calls
        // made for different editors end up in one list.
        tool = std::make_unique<TTimeEdit>(&view, [this](TMorvanes) { return &target; });
        tool->ShowPanel();
        SetDialogs(&dialogs);
    }
    void TearDown() override
    {
        // The dialogs object is a member of this fixture and goes with it, so the global pointer
        // has to be cleared first.
        SetDialogs(nullptr);
        ActiveFeatureTool = ftNone;
    }
    RecordingTarget target;
    RecordingView view;
    TimeCountingDialogs dialogs;
    // Declared last and therefore destroyed first, while the view and the target it points to
    // still exist.
    std::unique_ptr<TTimeEdit> tool;
};

// Each accepted rate is applied at once, without a separate button: two rate changes give two
// recorded calls. The factor is the source rate divided by the target rate.
TEST_F(TimeEditFlow, RatesStretchAndApplyAtOnce)
{
    EXPECT_EQ(ActiveFeatureTool, ftTimeEdit);
    EXPECT_EQ(tool->PanelEditor, int(mvOGG));
    tool->FPSChange(QStringLiteral("25"), true);
    tool->FPSChange(QStringLiteral("24000/1001"), false);
    EXPECT_NEAR(double(tool->Stretch), 25.0 / (24000.0 / 1001.0), 1e-15);
    ASSERT_EQ(target.calls.size(), 2);
    // Range value 1, count 1, offset 0 and the factor 25025/24000 = 1.0427083... Only the start is
    // compared, so the digits at the end of the text do not matter.
    EXPECT_TRUE(target.calls.last().startsWith(QStringLiteral("fps 1 1 0 1.04270833")));

    // A text that is no rate (or a rate of 0) colours the combo and changes nothing.
    for (const char *bad : {"abc", "0", "0/1001"}) {
        tool->FPSChange(QString::fromLatin1(bad), true);
        EXPECT_EQ(view.source, tfsError) << bad;
    }
    // The refused texts added no call, and the source rate below is still the last good one.
    EXPECT_EQ(target.calls.size(), 2);
    EXPECT_NEAR(double(tool->SourceFPS), 25.0, 1e-15);
    // The same rate typed correctly again has to take the error colour away.
    tool->FPSChange(QStringLiteral("25"), true);
    EXPECT_EQ(view.source, tfsNormal);

    tool->StretchPositionChange(30);
    EXPECT_NEAR(view.stretch, 0.999000999, 1e-12);

    tool->FPSOffsetChange(QStringLiteral("00:01:00.000"));
    EXPECT_EQ(tool->Offset, 60 * S);
    // A bad offset falls back to 0 instead of keeping the earlier 60 s, unlike a bad rate, which
    // leaves the last good one in force.
    tool->FPSOffsetChange(QStringLiteral("nonsense"));
    EXPECT_EQ(view.offset, tfsError);
    EXPECT_EQ(tool->Offset, 0);
    // An empty offset is a normal entry, not an error.
    tool->FPSOffsetChange(QString());
    EXPECT_EQ(view.offset, tfsNormal);
}

// The last argument of TimeFieldChange separates a plain change (false), which only colours the
// field, from the full check (true), which may also show a message and move the focus.
TEST_F(TimeEditFlow, MoveAndCutOnlyWithUsableTimes)
{
    tool->ApplyMoveCut(); // no shift: nothing, no message
    EXPECT_TRUE(target.calls.isEmpty());
    tool->TimeFieldChange(taMove, QStringLiteral("1.5f"), false);
    EXPECT_EQ(view.fields[taMove], tfsError);
    EXPECT_EQ(tool->MoveTime, 0);
    EXPECT_FALSE(tool->TimeFieldChange(taMove, QStringLiteral("1.5f"), true)); // help, focus stays
    EXPECT_EQ(view.focused, taMove);
    tool->TimeFieldChange(taMove, QStringLiteral("-5"), false);
    tool->ApplyMoveCut();
    // The shift arrives in nanoseconds. It is the only entry in the list, so neither the empty nor
    // the refused shift reached the editor.
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("move %1 1 1").arg(-5 * S)});

    // False switches from moving to cutting, which also disables the move field.
    tool->TimeAdjustModeChange(false);
    EXPECT_EQ(tool->AdjustMode, taCutStart);
    EXPECT_EQ(view.fields[taMove], tfsDisabled);
    // The texts are stored in the view too, so TimeFieldText returns the same as what is passed to
    // the tool.
    view.texts[taCutStart] = QStringLiteral("00:02:00");
    view.texts[taCutEnd] = QStringLiteral("00:01:00");
    tool->TimeFieldChange(taCutStart, view.texts[taCutStart], false);
    tool->TimeFieldChange(taCutEnd, view.texts[taCutEnd], false);
    // Each of the two times is valid by itself. Only their order is wrong, so the field shows a
    // warning and not an error.
    EXPECT_EQ(view.fields[taCutEnd], tfsWarning);
    dialogs.messages.clear();
    tool->TimeFieldChange(taCutEnd, view.texts[taCutEnd], true);
    ASSERT_EQ(dialogs.messages.size(), 1); // "Cut time error"
    EXPECT_EQ(view.focused, taCutStart);
    target.calls.clear();
    tool->ApplyMoveCut(); // inverted span: nothing
    EXPECT_TRUE(target.calls.isEmpty());

    // The view still holds the old inverted texts here, so the span recorded below, 60 s to 120 s,
    // comes from the texts passed in these calls.
    tool->TimeFieldChange(taCutStart, QStringLiteral("00:01:00"), false);
    tool->TimeFieldChange(taCutEnd, QStringLiteral("00:02:00"), false);
    EXPECT_EQ(view.fields[taCutStart], tfsNormal);
    EXPECT_EQ(view.fields[taCutEnd], tfsNormal);
    tool->ApplyMoveCut();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("cut %1 %2 1 1").arg(60 * S).arg(120 * S)});

    // Closing gives up both marks, the global active tool and the editor the panel belonged to.
    tool->ClosePanel();
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_EQ(tool->PanelEditor, 0);
}

// The success text follows an operation that changed chapters, never one that did not (after
// "No start chapter", say).
TEST_F(TimeEditFlow, SuccessTextOnlyWhenTheEditorChangedChapters)
{
    tool->TimeFieldChange(taMove, QStringLiteral("5"), false);
    for (bool changes : {false, true}) {
        target.changes = changes;
        // The status line is emptied before each operation, otherwise the text of the previous one
        // could pass for the result of this one.
        SetStatusText(StatusColorIdle, QString());
        tool->ApplyMoveCut();
        // Comparing with the flag checks both directions: the success text must appear after a
        // change and must be missing without one.
        EXPECT_EQ(StatusText() == LangDialogText(38), changes) << "move " << changes;
        SetStatusText(StatusColorIdle, QString());
        tool->ApplyFPS();
        EXPECT_EQ(StatusText() == LangDialogText(38), changes) << "fps " << changes;
    }
    tool->TimeAdjustModeChange(false);
    tool->TimeFieldChange(taCutStart, QStringLiteral("00:01:00"), false);
    tool->TimeFieldChange(taCutEnd, QStringLiteral("00:02:00"), false);
    target.changes = false;
    SetStatusText(StatusColorIdle, QString());
    tool->ApplyMoveCut();
    EXPECT_TRUE(StatusText().isEmpty());
    // Two moves, two rate conversions and one cut. This shows that the runs without a success text
    // did reach the editor and were not stopped earlier.
    EXPECT_EQ(target.calls.size(), 5);
}

// The same item number stands for different ranges: item 2 is arCounted for OGG and
// arEditionFromChapter for Matroska, whose list has four items instead of three.
TEST_F(TimeEditFlow, RangesPerEditor)
{
    tool->ActionRangeChange(1);
    EXPECT_EQ(tool->ActionRange, arSelected);
    tool->ActionRangeChange(2);
    EXPECT_EQ(tool->ActionRange, arCounted);
    ActiveEditor = mvMatroska;
    tool->ShowPanel();
    EXPECT_EQ(tool->ActionRange, arAll); // opening resets the range only
    tool->ActionRangeChange(2);
    EXPECT_EQ(tool->ActionRange, arEditionFromChapter);
    EXPECT_EQ(TimeEditRangeItems(mvMatroska).size(), 4);
    EXPECT_EQ(TimeEditRangeItems(mvAVCHD).size(), 3);
    // Another editor has no time tool.
    ActiveEditor = mvConverter;
    // The lookup would still return a target here, so the empty call list shows that the tool
    // itself stops for this editor.
    tool->ApplyFPS();
    EXPECT_TRUE(target.calls.isEmpty());
}

// ---- the editors -------------------------------------------------------------------------------

namespace {
// Time and text are separate members of a record, so both are filled from the same value, as the
// tests also check the texts.
TOGGChapData oggAt(qint64 ns)
{
    TOGGChapData r;
    r.Time = ns;
    r.TimeText = NsToTimeText(ns, tfHHMMSSMS);
    return r;
}
// As for OGG, with a second time and text for the thumbnail, which can lie before or after the
// chapter itself.
TAVCHDChapData avchdAt(qint64 ns, qint64 thumb)
{
    TAVCHDChapData r;
    r.Time = ns;
    r.TimeText = NsToTimeText(ns, tfHHMMSSMS);
    r.ThumbnailTime = thumb;
    r.ThumbnailText = NsToTimeText(thumb, tfHHMMSSMS);
    return r;
}
} // namespace

// Runs real editors without widgets; only the dialogs are replaced, so that refusals can be
// counted.
class TimeEditEditors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogs(&dialogs);
        ActiveFeatureTool = ftNone;
    }
    void TearDown() override { SetDialogs(nullptr); }
    TimeCountingDialogs dialogs;
};

TEST_F(TimeEditEditors, OggRangesMoveCutAndScale)
{
    TOGGSettings settings;
    TOGG ogg(settings);
    TOGGChapters &core = ogg.Chapters();
    core.AddTab(true);
    auto *tab = core.Current();
    tab->Model->AppendRecords({oggAt(3 * S), oggAt(60 * S), oggAt(90 * S), oggAt(300 * S)});
    // Reads the list anew on each call, so it shows the state after the latest operation.
    auto times = [&] {
        QList<qint64> out;
        for (int i = 0; i < tab->Chapters.Count(); ++i)
            out << tab->Chapters.At(i).Time;
        return out;
    };

    // No focused chapter: only arAll runs; the others report "No start chapter" and answer
    // that nothing changed.
    EXPECT_FALSE(ogg.MoveTimes(-5 * S, arSelected, 1));
    EXPECT_FALSE(ogg.CutTimes(S, 2 * S, arCounted, 1));
    EXPECT_FALSE(ogg.ConvertFPS(arSelected, 1, 0, 2.0L));
    EXPECT_EQ(dialogs.messages.size(), 3);
    EXPECT_EQ(times(), (QList<qint64>{3 * S, 60 * S, 90 * S, 300 * S}));

    EXPECT_TRUE(ogg.MoveTimes(-5 * S, arAll, 1));
    // 3 s minus 5 s would be negative and stops at 0.
    EXPECT_EQ(times(), (QList<qint64>{0, 55 * S, 85 * S, 295 * S}));
    EXPECT_EQ(tab->Chapters.At(0).TimeText, QStringLiteral("00:00:00.000"));
    // Moving back does not undo that stop: the first chapter comes to 5 s instead of its former 3
    // s, and the lists below start from there.
    ogg.MoveTimes(5 * S, arAll, 1);

    ogg.CutTimes(60 * S, 120 * S, arAll, 1);
    // 90 s lay inside the cut and falls onto 60 s, so two chapters now share a time and both are
    // kept. 300 s moves forward by the 60 s cut out.
    EXPECT_EQ(times(), (QList<qint64>{5 * S, 60 * S, 60 * S, 240 * S}));
    EXPECT_EQ(tab->Chapters.At(3).TimeText, QStringLiteral("00:04:00.000"));

    // Puts the focus on the second chapter, from which the counted and selected ranges below
    // start.
    core.FocusChanged(core.TabIndex, 1);
    ogg.MoveTimes(S, arCounted, 2); // the focused and the next one
    EXPECT_EQ(times(), (QList<qint64>{5 * S, 61 * S, 61 * S, 240 * S}));

    // Out-of-range factors change nothing and record nothing.
    EXPECT_FALSE(ogg.ConvertFPS(arAll, 1, 0, 0.0L));
    EXPECT_FALSE(ogg.ConvertFPS(arAll, 1, 0, 20000.0L));
    // The factor must stay 1.0, because a recorded factor is divided out by the next conversion
    // and would shift times that were never scaled.
    EXPECT_EQ(double(tab->Chapters.At(0).Factor), 1.0);

    ogg.ConvertFPS(arSelected, 1, 0, 2.0L); // from the focused chapter on
    EXPECT_EQ(times(), (QList<qint64>{5 * S, 122 * S, 122 * S, 480 * S}));
    EXPECT_EQ(tab->Chapters.At(3).TimeText, QStringLiteral("00:08:00.000"));
    EXPECT_EQ(double(tab->Chapters.At(0).Factor), 1.0);
    EXPECT_EQ(double(tab->Chapters.At(1).Factor), 2.0);
    // Going to 1.0 divides each chapter by its own recorded factor: 122 / 2 = 61 s and 480 / 2 =
    // 240 s, while the first chapter, still at factor 1, keeps its 5 s.
    ogg.ConvertFPS(arAll, 1, 0, 1.0L);
    EXPECT_EQ(times(), (QList<qint64>{5 * S, 61 * S, 61 * S, 240 * S}));
}

// Chapter and thumbnail times are scaled and moved separately, each by its own side of the offset.
TEST_F(TimeEditEditors, AvchdThumbnailsFollow)
{
    TAVCHDSettings settings;
    TAVCHD avchd(settings);
    TAVCHDChapters &core = avchd.Chapters();
    core.AddTab(true);
    auto *tab = core.Current();
    tab->Model->AppendRecords({avchdAt(10 * S, 12 * S), avchdAt(100 * S, 90 * S)});
    avchd.ConvertFPS(arAll, 1, 60 * S, 2.0L);
    EXPECT_EQ(tab->Chapters.At(0).Time, 20 * S);
    EXPECT_EQ(tab->Chapters.At(0).ThumbnailTime, 24 * S);
    EXPECT_EQ(tab->Chapters.At(1).Time, 140 * S); // 60 + 2 × 40
    // The thumbnail at 90 s lies behind the offset as well: 60 + 2 × 30 = 120 s.
    EXPECT_EQ(tab->Chapters.At(1).ThumbnailTime, 120 * S);
    EXPECT_EQ(tab->Chapters.At(1).ThumbnailText, QStringLiteral("00:02:00.000"));
    // Each time stops at zero by itself: 20 s and 24 s both become 0, while the second thumbnail
    // goes from 120 s to 90 s.
    avchd.MoveTimes(-30 * S, arAll, 1);
    EXPECT_EQ(tab->Chapters.At(0).Time, 0);
    EXPECT_EQ(tab->Chapters.At(0).ThumbnailTime, 0);
    EXPECT_EQ(tab->Chapters.At(1).ThumbnailTime, 90 * S);
}

// Scaling by a factor and back to 1.0 restores every time, in every editor. Stretching (factors
// from 1 up) restores exactly; shrinking maps several nanoseconds onto one, so a time may come
// back one nanosecond off, never more.
TEST_F(TimeEditEditors, ScalingAndBackRestoresEveryTime)
{
    QList<qint64> starts;
    // A fixed seed gives the same 200 times on every run, so a failure can be repeated.
    quint64 seed = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200; ++i) {
        // The multiplication is meant to overflow; unsigned arithmetic wraps, which is well
        // defined.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat after short periods, so they are shifted out
        // before the remainder is taken.
        starts << qint64((seed >> 20) % (4 * 3600 * 1000ULL)) * MS; // millisecond times up to 4 h
    }
    QList<long double> factors;
    // Covers each stretch position; the conversions between 25 and 24000/1001 fps in both
    // directions and 1.25 are added below.
    for (int p = 0; p <= 62; ++p)
        factors << StretchFactorAt(p);
    factors << 25.0L / (24000.0L / 1001.0L) << (24000.0L / 1001.0L) / 25.0L << 1.25L;

    TOGGSettings os;
    TOGG ogg(os);
    ogg.Chapters().AddTab(true);
    TAVCHDSettings as;
    TAVCHD avchd(as);
    avchd.Chapters().AddTab(true);
    TMkChapters mk;
    TEditionEntry *e = mk.AddEdition(0, 0, false, false, false);
    for (qint64 s : starts) {
        ogg.Chapters().Current()->Model->AppendRecords({oggAt(s)});
        avchd.Chapters().Current()->Model->AppendRecords({avchdAt(s, s)});
        TChapterAtom *a = e->AppendAtom();
        a->SetStart(s);
        a->SetEnd(s + 1000 * MS);
    }
    for (long double f : factors) {
        ogg.ConvertFPS(arAll, 1, 0, f);
        avchd.ConvertFPS(arAll, 1, 0, f);
        // The path {0} names the edition added above, the only one in this model.
        mk.ScaleTimes({0}, arAll, 1, 0, f);
        // Each editor goes back to 1.0 before the next factor, so each factor is tested from
        // unscaled times.
        ogg.ConvertFPS(arAll, 1, 0, 1.0L);
        avchd.ConvertFPS(arAll, 1, 0, 1.0L);
        mk.ScaleTimes({0}, arAll, 1, 0, 1.0L);
        const qint64 slack = f >= 1.0L ? 0 : 1;
        for (int i = 0; i < starts.size(); ++i) {
            ASSERT_LE(qAbs(ogg.Chapters().Current()->Chapters.At(i).Time - starts[i]), slack) << double(f);
            ASSERT_LE(qAbs(avchd.Chapters().Current()->Chapters.At(i).ThumbnailTime - starts[i]), slack) << double(f);
            ASSERT_LE(qAbs(e->Atoms.At(i)->Start - starts[i]), slack) << double(f);
            // Back at 1.0 the next stretch starts from these times, so nothing accumulates.
            if (slack) {
                // Only the members compared above are put back. Without this, the nanosecond lost
                // to one factor could add to that of the next and exceed the slack.
                ogg.Chapters().Current()->Model->Change([&](TOGGChapList &l) { l.At(i).Time = starts[i]; });
                avchd.Chapters().Current()->Model->Change([&](TAVCHDChapList &l) { l.At(i).ThumbnailTime = starts[i]; });
                e->Atoms.At(i)->SetStart(starts[i]);
            }
        }
    }
}
