// Key codes and their texts: the names shown for bindings, the menu shortcut values and the
// map between Qt's keys and the stored key codes.
#include "common/TestSupport.h"
#include "settings/KeyCodes.h"
#include "settings/KeyTexts.h"
#include "base/Texts.h"

#include <gtest/gtest.h>

// Follows a key code through its forms: with shift flags into the text shown to the user and into
// a packed shortcut number, and by itself into a Qt key and back. Tables and code lists drive the
// larger tests, and each failure prints the row it came from. The tests share no state except the
// global language, which the first one switches and restores.
TEST(KeyTexts, KeyComboToText)
{
    // Key 0 gives an empty text even with shift flags set, while a code without a name shows as
    // "?" and its number. The modifiers come out in the fixed order Shift, Ctrl, Alt.
    struct Case { int key, shift; const char *text; };
    const Case cases[] = {
        {0, ssShift | ssCtrl, ""},
        {12, 0, "?12"},
        {108, 0, "?108"},           // the keypad separator has no name
        {300, ssAlt, "Alt + ?300"},
        {'S', ssCtrl, "Ctrl + S"},
        {123, ssAlt | ssShift | ssCtrl, "Shift + Ctrl + Alt + F12"},
        {13, 0, "Enter"},
        {101, ssAlt, "Alt + Numpad 5"},
        {107, 0, "Numpad +"},
        {36, 0, "Pos1"},
        {135, 0, "F24"},
        {38, ssShift, "Shift + Arrow key: up"},
        {46, 0, "Delete"},
        {226, 0, "|"},
        {221, 0, "´"},
        {186, ssShift, "Shift + ü"},
        {'0', 0, "0"},
        // Only Shift, Ctrl and Alt show.
        {'A', ssMeta | ssCaps | ssNum | ssLeft, "A"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyComboToText(c.key, c.shift), QString::fromUtf8(c.text)) << c.key << " " << c.shift;

    // The language is global, so it must go back to eng_def below, or later tests in the same
    // process would get German texts.
    SetLanguage(QStringLiteral("ger_def"));
    EXPECT_EQ(KeyComboToText(46, ssShift | ssCtrl), QStringLiteral("Shift + Strg + Löschen"));
    EXPECT_EQ(KeyComboToText(36, 0), QStringLiteral("Pos1"));
    SetLanguage(QStringLiteral("eng_def"));
}

// A shortcut value holds the key in its low byte and the modifiers as bits above it: 'A' (0x41)
// with Shift, Ctrl and Alt gives 0xE041.
TEST(KeyTexts, MenuShortcutValues)
{
    EXPECT_EQ(MenuShortcutValue('A', ssShift | ssCtrl | ssAlt), 'A' | 0x2000 | 0x4000 | 0x8000);
    EXPECT_EQ(MenuShortcutValue('A', ssMeta | ssCaps), 'A');
    EXPECT_EQ(MenuShortcutValue(255, ssCtrl), 255 | 0x4000);
    // 256 no longer fits the low byte, so the whole value becomes 0 instead of leaving a bare Ctrl
    // bit.
    EXPECT_EQ(MenuShortcutValue(256, ssCtrl), 0);
    // A captured value keeps Meta as 0x1000, which MenuShortcutValue drops: 'K' (0x4B) with Ctrl
    // and Meta gives 0x504B.
    EXPECT_EQ(CapturedShortcutValue('K', ssCtrl | ssMeta), 'K' | 0x4000 | 0x1000);
    EXPECT_EQ(CapturedShortcutValue(300, ssMeta), 0);
    const QKeyCombination ctrlEnter = QtKeyFromMenuShortcut(13 | 0x4000 | 0x8000);
    EXPECT_EQ(ctrlEnter.key(), Qt::Key_Return);
    EXPECT_EQ(ctrlEnter.keyboardModifiers(), Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QtKeyFromMenuShortcut(0).key(), Qt::Key_unknown);
}

TEST(KeyCodes, EveryNamedCodeSurvivesTheWayThroughQt)
{
    std::vector<int> codes = {8, 9, 12, 13, 19, 20, 27, 44, 45, 46, 144, 145};
    for (int c = 32; c <= 40; ++c)
        codes.push_back(c);
    for (int c = '0'; c <= '9'; ++c)
        codes.push_back(c);
    for (int c = 'A'; c <= 'Z'; ++c)
        codes.push_back(c);
    for (int c = 96; c <= 107; ++c)
        codes.push_back(c);
    // Starts at 109 because 108 has no Qt key; it is checked by itself after the loop.
    for (int c = 109; c <= 135; ++c)
        codes.push_back(c);
    for (int c : {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222, 226})
        codes.push_back(c);
    for (int code : codes) {
        const QKeyCombination k = QtKeyFromKeyCode(code);
        ASSERT_NE(k.key(), Qt::Key_unknown) << code;
        // The modifiers must go along with the key, since the keypad flag can be all that
        // separates two codes: Qt::Key_Plus is 187 without it and 107 with it.
        EXPECT_EQ(KeyCodeFromQt(k.key(), k.keyboardModifiers()), code) << code;
    }
    EXPECT_EQ(QtKeyFromKeyCode(108).key(), Qt::Key_unknown);
    EXPECT_EQ(QtKeyFromKeyCode('K', ssCtrl | ssShift).keyboardModifiers(), Qt::ControlModifier | Qt::ShiftModifier);
}

// Qt names the character a press produced, so the code must be worked out from character,
// modifiers and scan code together. Shifted ")" is '0' with scan code 19 but '9' without one; "<"
// is 226 alone and 188 with Shift.
TEST(KeyCodes, LayoutDependentKeys)
{
    const auto shift = Qt::ShiftModifier;
    const auto none = Qt::NoModifier;
    struct Case { int qtKey; Qt::KeyboardModifiers mods; quint32 scan; int code; const char *what; };
    const Case cases[] = {
        {Qt::Key_Percent, shift, 0, '5', "Shift+5 on either layout"},
        {Qt::Key_section, shift, 0, '3', "Shift+3, German"},
        {Qt::Key_At, shift, 0, '2', "Shift+2, US"},
        {Qt::Key_ParenRight, shift, 19, '0', "Shift+0, US, by the scan code"},
        {Qt::Key_ParenRight, shift, 0, '9', "Shift+9, German, without a scan code"},
        {Qt::Key_Equal, shift, 19, '0', "Shift+0, German"},
        {Qt::Key_Equal, none, 21, 187, "the US \"=\" key is the plus key"},
        {Qt::Key_Plus, none, 0, 187, "German \"+\""},
        {Qt::Key_Asterisk, shift, 0, 187, "German Shift++"},
        {Qt::Key_Plus, shift, 0, 187, "US Shift+="},
        {Qt::Key_Minus, none, 0, 189, "\"-\""},
        {Qt::Key_Underscore, shift, 0, 189, "Shift+-"},
        {Qt::Key_Dead_Circumflex, none, 0, 220, "German dead ^"},
        {Qt::Key_Odiaeresis, shift, 0, 192, "German Ö"},
        {Qt::Key_Less, none, 0, 226, "German <"},
        {Qt::Key_Greater, shift, 0, 226, "German >"},
        {Qt::Key_Less, shift, 0, 188, "US Shift+,"},
        {Qt::Key_Plus, Qt::KeypadModifier, 0, 107, "keypad +"},
        {Qt::Key_5, Qt::KeypadModifier, 0, 101, "keypad 5"},
        {Qt::Key_Clear, Qt::KeypadModifier, 0, 12, "keypad 5 without Num Lock"},
        {Qt::Key_Home, Qt::KeypadModifier, 0, 36, "keypad 7 without Num Lock"},
        {Qt::Key_Enter, Qt::KeypadModifier, 0, 13, "keypad Enter"},
        {Qt::Key_Comma, Qt::KeypadModifier, 0, 110, "keypad decimal"},
        {Qt::Key_Backtab, shift, 0, 9, "Shift+Tab"},
        {Qt::Key_mu, none, 0, 0, "no code"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyCodeFromQt(c.qtKey, c.mods, c.scan), c.code) << c.what;
    EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::KeypadModifier | Qt::MetaModifier), ssShift | ssMeta);
}
