#include "shell/StatusBar.h"

#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class FakeBar : public IStatusBar
{
public:
    QStringList shown;
    QList<TColor> colors;
    int beeps = 0;
    void ShowStatus(const QString &text) override
    {
        shown << text;
        colors << StatusColor();
    }
    void Beep() override { ++beeps; }
    std::optional<QPoint> pointer;
    std::optional<QPoint> PointerPosition() const override { return pointer; }
};

class StatusBarTest : public ::testing::Test
{
protected:
    FakeBar bar;
    void SetUp() override
    {
        ResetStatusColors();
        ShowHelpStB = true;
        EventsSuppressed = false;
        SetStatusBar(&bar);
        SetStatusText(StatusColorIdle, QString(), false);
        bar = FakeBar();
    }
    void TearDown() override
    {
        SetStatusBar(nullptr);
        EventsSuppressed = false;
        ShowHelpStB = true;
    }
};

} // namespace

TEST_F(StatusBarTest, StatusTextSetsColourAndBeepsOnRequest)
{
    SetStatusText(StatusColorOK, QStringLiteral("The file has successfully loaded."), true);
    EXPECT_EQ(StatusText(), QStringLiteral("The file has successfully loaded."));
    EXPECT_EQ(StatusColor(), 0x8FBC8Fu);
    ASSERT_EQ(bar.shown.size(), 1);
    EXPECT_EQ(bar.colors[0], 0x8FBC8Fu); // the bar redraws with the new colour
    EXPECT_EQ(bar.beeps, 1);

    SetStatusText(StatusColorIdle, QString());
    EXPECT_EQ(StatusColor(), clBtnFace);
    EXPECT_EQ(bar.beeps, 1);
}

TEST_F(StatusBarTest, HelpTextFollowsSettingForceAndSuppression)
{
    struct Case
    {
        bool showHelp, suppressed, force, shown;
    };
    const Case cases[] = {
        {true, false, false, true},  {true, false, true, true},   {false, false, false, false},
        {false, false, true, true},  {true, true, false, false},  {false, true, true, false},
        {true, true, true, false},
    };
    for (const auto &c : cases) {
        SetStatusText(StatusColorIdle, QStringLiteral("before"));
        ShowHelpStB = c.showHelp;
        EventsSuppressed = c.suppressed;
        ShowHelpText(QStringLiteral("help"), c.force);
        EXPECT_EQ(StatusText(), c.shown ? QStringLiteral("help") : QStringLiteral("before"))
            << c.showHelp << c.suppressed << c.force;
        EXPECT_EQ(StatusColor(), c.shown ? StatusColorHelp : clBtnFace);
    }
}

TEST_F(StatusBarTest, ColourSettingsHaveDefaultsAndFallBackOnBadText)
{
    int n = 0;
    const TStatusColorSetting *s = StatusColorSettings(&n);
    ASSERT_EQ(n, 5);
    const char *keys[] = {"ColorDefault", "ColorOK", "ColorHelp", "ColorWarning", "ColorError"};
    const char *defaults[] = {"$8000000F", "$8FBC8F", "$FACE87", "$AAE8EE", "$507FFF"};
    for (int i = 0; i < n; ++i) {
        EXPECT_STREQ(s[i].key, keys[i]);
        EXPECT_EQ(StatusColorSettingText(QLatin1String(keys[i])), QLatin1String(defaults[i]));
    }
    EXPECT_STREQ(StatusColorSection, "Statusbar");

    EXPECT_TRUE(SetStatusColorSetting(QStringLiteral("ColorDefault"), QStringLiteral("$00FF00")));
    EXPECT_EQ(StatusColorDefault, 0x00FF00u);
    EXPECT_TRUE(SetStatusColorSetting(QStringLiteral("ColorError"), QStringLiteral("red")));
    EXPECT_EQ(StatusColorError, 0x507FFFu);
    EXPECT_FALSE(SetStatusColorSetting(QStringLiteral("ColorNone"), QStringLiteral("$000000")));
    EXPECT_TRUE(StatusColorSettingText(QStringLiteral("ColorNone")).isEmpty());
    ResetStatusColors();
    EXPECT_EQ(StatusColorDefault, clBtnFace);
}

TEST_F(StatusBarTest, TimeColoursKeepWhiteOneBelow)
{
    EXPECT_EQ(TimeErrorColor(), 0x507FFFu);
    EXPECT_EQ(TimeWarningColor(), 0xAAE8EEu);
    SetTimeErrorColor(0xFFFFFF);
    SetTimeWarningColor(0xFFFFFF);
    EXPECT_EQ(TimeErrorColor(), 0xFFFFFEu);
    EXPECT_EQ(TimeWarningColor(), 0xFFFFFEu);
    SetTimeErrorColor(0xFFFFFE);
    SetTimeWarningColor(0x000000);
    EXPECT_EQ(TimeErrorColor(), 0xFFFFFEu);
    EXPECT_EQ(TimeWarningColor(), 0x000000u);
    SetTimeErrorColor(TimeErrorColorDefault);
    SetTimeWarningColor(TimeWarningColorDefault);
}

// A load's or a save's message stays while the pointer rests where it was when the message came
// (a dialog that closes over a control makes the window enter it again); help shows again once
// the pointer has moved. Help texts themselves and an empty line hold nothing.
TEST_F(StatusBarTest, MessageOutlivesHelpUntilThePointerMoves)
{
    const QPoint resting(40, 30), moved(41, 30);
    const struct
    {
        const char *what;
        TColor color;
        QString message;
        QPoint helpAt;
        bool force;
        bool helpShown;
    } cases[] = {
        {"message, pointer resting", StatusColorWarning, "loaded, with a note", resting, false, false},
        {"message, forced help, pointer resting", StatusColorOK, "saved", resting, true, false},
        {"message, pointer moved", StatusColorOK, "saved", moved, false, true},
        {"a help text holds nothing", StatusColorHelp, "mkvextract: film.mkv", resting, false, true},
        {"an empty line holds nothing", StatusColorIdle, QString(), resting, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        bar.pointer = resting;
        SetStatusText(c.color, c.message, false);
        bar.pointer = c.helpAt;
        ShowHelpText(QStringLiteral("help"), c.force);
        EXPECT_EQ(StatusText(), c.helpShown ? QStringLiteral("help") : c.message);
    }

    // Held until the pointer moves, then help replaces the message, and the next entry at the
    // same place shows its help too.
    bar.pointer = resting;
    SetStatusText(StatusColorError, QStringLiteral("not saved"), true);
    ShowHelpText(QStringLiteral("help 1"));
    ShowHelpText(QStringLiteral("help 2"));
    EXPECT_EQ(StatusText(), QStringLiteral("not saved"));
    bar.pointer = moved;
    ShowHelpText(QStringLiteral("help 3"));
    EXPECT_EQ(StatusText(), QStringLiteral("help 3"));
    bar.pointer = resting;
    ShowHelpText(QStringLiteral("help 4"));
    EXPECT_EQ(StatusText(), QStringLiteral("help 4"));
    // Without a pointer nothing is held.
    bar.pointer.reset();
    SetStatusText(StatusColorOK, QStringLiteral("saved"));
    ShowHelpText(QStringLiteral("help 5"));
    EXPECT_EQ(StatusText(), QStringLiteral("help 5"));
}
