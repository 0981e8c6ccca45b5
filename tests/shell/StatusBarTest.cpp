#include "shell/StatusBar.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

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

// Entering a control without help takes the last help off the line, but never a result or an
// error the line shows.
TEST_F(StatusBarTest, ClearingHelpLeavesOtherStatusTexts)
{
    struct Case
    {
        const char *what;
        std::function<void()> before;
        bool suppressed;
        QString left;
        TColor color;
    };
    const Case cases[] = {
        {"help", [] { ShowHelpText(QStringLiteral("help")); }, false, QString(), clBtnFace},
        {"forced help", [] { ShowHelpText(QStringLiteral("help"), true); }, false, QString(), clBtnFace},
        {"help while suppressed", [] { ShowHelpText(QStringLiteral("help")); }, true, QStringLiteral("help"),
         StatusColorHelp},
        {"error", [] { SetStatusText(StatusColorError, QStringLiteral("error")); }, false, QStringLiteral("error"),
         StatusColorError},
        {"error after help",
         [] {
             ShowHelpText(QStringLiteral("help"));
             SetStatusText(StatusColorError, QStringLiteral("error"));
         },
         false, QStringLiteral("error"), StatusColorError},
    };
    for (const Case &c : cases) {
        SetStatusText(StatusColorIdle, QString());
        c.before();
        EventsSuppressed = c.suppressed;
        ClearHelpText();
        EventsSuppressed = false;
        EXPECT_EQ(StatusText(), c.left) << c.what;
        EXPECT_EQ(StatusColor(), c.color) << c.what;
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

// What the start said outlasts the box of a stopped settings load, which blanks the status line:
// the word put back, not over a newer one; a word said while the box asked that waits to be seen
// (a late answer of the secret service) comes first, made anew in the language the window goes on
// in (the box may have spoken the file's language).
TEST_F(StatusBarTest, AWordBlankedByTheStartsBoxComesBack)
{
    struct TRow
    {
        const char *name;
        QString before;   // on the status line before the box
        QString duringBox; // a word said while the box asked, waiting to be drawn
        QString after;    // said after the box, before the restore
        QString expected;
    };
    const QString language[] = {QStringLiteral("Sie gelten nur für diesen Lauf."), QStringLiteral("They serve this run only.")};
    const TRow rows[] = {
        {"the word before the box", QStringLiteral("Before."), QString(), QString(), QStringLiteral("Before.")},
        {"a newer word stays", QStringLiteral("Before."), QString(), QStringLiteral("Newer."), QStringLiteral("Newer.")},
        {"a word said during the box, in the window's language", QStringLiteral("Before."), language[0], QString(),
         language[1]},
        {"nothing to put back", QString(), QString(), QString(), QString()},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.name);
        bool english = false;
        SetStatusText(StatusColorWarning, row.before);
        const TStatusLineWord loadWord;
        SetStatusText(StatusColorError, QString());
        int steps = 0;
        if (!row.duringBox.isEmpty()) {
            SetStatusText(StatusColorError, row.duringBox);
            AfterStatusWordDrawn(row.duringBox, [&steps] { ++steps; }, [&] { return language[english ? 1 : 0]; });
        }
        SetStatusText(StatusColorIdle, QString());
        english = true; // "Continue" goes on in English
        if (!row.after.isEmpty())
            SetStatusText(StatusColorOK, row.after);
        loadWord.Restore();
        EXPECT_EQ(StatusText(), row.expected);
        if (!row.duringBox.isEmpty()) {
            EXPECT_EQ(StatusColor(), StatusColorError);
            // Drawn in the window's language, the step runs.
            StatusTextDrawn(row.expected);
            for (int round = 0; round < 100 && steps == 0; ++round)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(steps, 1);
        }
        AfterStatusWordDrawn(QString(), {});
        SetStatusText(StatusColorIdle, QString());
    }
}
