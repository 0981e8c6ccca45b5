/*
 * Translates between Qt keys and the stored key codes, and packs a code with its modifiers into a
 * 16-bit menu shortcut value. Code ranges that run in step with Qt's (letters, digits, function
 * keys, keypad digits) are computed by offset; the rest is looked up in the tables. The tables are
 * searched from the top in both directions, so the order of rows decides which of several aliases
 * wins. An event goes through KeyCodeFromQt and ShiftStateFromQt to a code and a modifier set; a
 * stored shortcut goes through QtKeyFromMenuShortcut and QtKeyFromKeyCode back to Qt.
 */
#include "KeyCodes.h"
#include "SettingsInterface.h"

#include <initializer_list>
#include <utility>

namespace {

using Pair = std::pair<int, quint16>; // Qt key, key code

// Keys whose code does not depend on the layout or on Shift.
constexpr Pair kFixedKeys[] = {
    {Qt::Key_Backspace, vk::Back},   {Qt::Key_Tab, vk::Tab},           {Qt::Key_Backtab, vk::Tab},
    {Qt::Key_Clear, vk::Clear},      {Qt::Key_Return, vk::Enter},      {Qt::Key_Enter, vk::Enter},
    {Qt::Key_Shift, vk::Shift},      {Qt::Key_Control, vk::Control},   {Qt::Key_Alt, vk::Alt},
    {Qt::Key_Pause, vk::Pause},      {Qt::Key_CapsLock, vk::CapsLock}, {Qt::Key_Escape, vk::Escape},
    {Qt::Key_Space, vk::Space},      {Qt::Key_PageUp, vk::PageUp},     {Qt::Key_PageDown, vk::PageDown},
    {Qt::Key_End, vk::End},          {Qt::Key_Home, vk::Home},         {Qt::Key_Left, vk::Left},
    {Qt::Key_Up, vk::Up},            {Qt::Key_Right, vk::Right},       {Qt::Key_Down, vk::Down},
    {Qt::Key_Print, vk::Print},      {Qt::Key_Insert, vk::Insert},     {Qt::Key_Delete, vk::Delete},
    {Qt::Key_Help, vk::Help},        {Qt::Key_Meta, vk::LeftWin},      {Qt::Key_Super_L, vk::LeftWin},
    {Qt::Key_Super_R, vk::RightWin}, {Qt::Key_Menu, vk::Apps},         {Qt::Key_NumLock, vk::NumLock},
    {Qt::Key_ScrollLock, vk::ScrollLock},
};

// Keypad keys with Num Lock on; with it off they arrive as the navigation keys above.
constexpr Pair kKeypadKeys[] = {
    {Qt::Key_Asterisk, vk::Multiply}, {Qt::Key_Plus, vk::Add},     {Qt::Key_Minus, vk::Subtract},
    {Qt::Key_Slash, vk::Divide},      {Qt::Key_Comma, vk::Decimal}, {Qt::Key_Period, vk::Decimal},
};

// Punctuation by the character the key gives without Shift, on a German or a US keyboard (no
// character means two different keys on the two).
constexpr Pair kUnshifted[] = {
    // German
    {Qt::Key_AsciiCircum, vk::Circumflex}, {Qt::Key_Dead_Circumflex, vk::Circumflex},
    {Qt::Key_ssharp, vk::SharpS},          {Qt::Key_acute, vk::Acute},
    {Qt::Key_Dead_Acute, vk::Acute},       {Qt::Key_Udiaeresis, vk::UDiaeresis},
    {Qt::Key_Plus, vk::Plus},              {Qt::Key_NumberSign, vk::NumberSign},
    {Qt::Key_Odiaeresis, vk::ODiaeresis},  {Qt::Key_Adiaeresis, vk::ADiaeresis},
    {Qt::Key_Less, vk::Less},              {Qt::Key_Comma, vk::Comma},
    {Qt::Key_Period, vk::Period},          {Qt::Key_Minus, vk::Minus},
    // US
    {Qt::Key_QuoteLeft, vk::ODiaeresis},   {Qt::Key_Equal, vk::Plus},
    {Qt::Key_BracketLeft, vk::SharpS},     {Qt::Key_BracketRight, vk::Acute},
    {Qt::Key_Backslash, vk::Circumflex},   {Qt::Key_Semicolon, vk::UDiaeresis},
    {Qt::Key_Apostrophe, vk::ADiaeresis},  {Qt::Key_Slash, vk::NumberSign},
};

// The same with Shift held. Where the two layouts differ the German key wins, as the key
// names are those of a German keyboard.
constexpr Pair kShifted[] = {
    // German
    {Qt::Key_degree, vk::Circumflex},      {Qt::Key_Question, vk::SharpS},
    {Qt::Key_QuoteLeft, vk::Acute},        {Qt::Key_Dead_Grave, vk::Acute},
    {Qt::Key_Asterisk, vk::Plus},          {Qt::Key_Apostrophe, vk::NumberSign},
    {Qt::Key_Semicolon, vk::Comma},        {Qt::Key_Colon, vk::Period},
    {Qt::Key_Underscore, vk::Minus},       {Qt::Key_Greater, vk::Less},
    {Qt::Key_Udiaeresis, vk::UDiaeresis},  {Qt::Key_Odiaeresis, vk::ODiaeresis},
    {Qt::Key_Adiaeresis, vk::ADiaeresis},
    {Qt::Key_Exclam, vk::Digit0 + 1},      {Qt::Key_QuoteDbl, vk::Digit0 + 2},
    {Qt::Key_section, vk::Digit0 + 3},     {Qt::Key_Dollar, vk::Digit0 + 4},
    {Qt::Key_Percent, vk::Digit0 + 5},     {Qt::Key_Ampersand, vk::Digit0 + 6},
    {Qt::Key_Slash, vk::Digit0 + 7},       {Qt::Key_ParenLeft, vk::Digit0 + 8},
    {Qt::Key_ParenRight, vk::Digit0 + 9},  {Qt::Key_Equal, vk::Digit0},
    // US, where the German layout has nothing else there
    {Qt::Key_AsciiTilde, vk::ODiaeresis},  {Qt::Key_At, vk::Digit0 + 2},
    {Qt::Key_NumberSign, vk::Digit0 + 3},  {Qt::Key_AsciiCircum, vk::Digit0 + 6},
    {Qt::Key_Plus, vk::Plus},              {Qt::Key_BraceLeft, vk::SharpS},
    {Qt::Key_BraceRight, vk::Acute},       {Qt::Key_Bar, vk::Circumflex},
    {Qt::Key_Less, vk::Comma},
};

// Qt key for each punctuation code: the German cap, as the key names show it.
constexpr Pair kPunctuationCaps[] = {
    {Qt::Key_Udiaeresis, vk::UDiaeresis}, {Qt::Key_Plus, vk::Plus},
    {Qt::Key_Comma, vk::Comma},           {Qt::Key_Minus, vk::Minus},
    {Qt::Key_Period, vk::Period},         {Qt::Key_NumberSign, vk::NumberSign},
    {Qt::Key_Odiaeresis, vk::ODiaeresis}, {Qt::Key_ssharp, vk::SharpS},
    {Qt::Key_AsciiCircum, vk::Circumflex}, {Qt::Key_acute, vk::Acute},
    {Qt::Key_Adiaeresis, vk::ADiaeresis}, {Qt::Key_Less, vk::Less},
};

// Returns the code of the first row with this Qt key. 0 can stand for "not found" because no row
// holds the code 0.
template <std::size_t N> quint16 codeOf(const Pair (&table)[N], int qtKey)
{
    for (const Pair &p : table)
        if (p.first == qtKey)
            return p.second;
    return 0;
}

// The reverse search, where several rows may share a code and the first wins: vk::Decimal gives
// Qt::Key_Comma, as that row stands before Qt::Key_Period. Moving rows changes the result.
template <std::size_t N> int qtKeyOf(const Pair (&table)[N], int code)
{
    for (const Pair &p : table)
        if (p.second == code)
            return p.first;
    return Qt::Key_unknown;
}

// X keycodes 10 to 19 are the top row "1" … "9", "0".
constexpr quint32 kScanDigit1 = 10, kScanDigit0 = 19;

} // namespace

quint16 MenuShortcutValue(int key, TShiftState shift)
{
    // The key has only the low byte, as the modifier bits start above it; a larger key would run
    // into them.
    if (key < 0 || key > 255)
        return 0;
    // Ctrl+A, for example: 65 is 0x41, and with 0x4000 the value is 0x4041.
    quint16 value = quint16(key);
    if (shift & ssShift)
        value |= 0x2000;
    if (shift & ssCtrl)
        value |= 0x4000;
    if (shift & ssAlt)
        value |= 0x8000;
    return value;
}

quint16 CapturedShortcutValue(int key, TShiftState shift)
{
    const quint16 value = MenuShortcutValue(key, shift);
    // A key that was refused stays 0, as a lone Meta bit would look like a shortcut. Meta+Ctrl+A
    // gives 0x5041.
    return value != 0 && (shift & ssMeta) ? quint16(value | 0x1000) : value;
}

// Copies the four modifiers bit by bit, since the two sets number them differently. Other Qt
// flags, the keypad one among them, are dropped.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::MetaModifier)
        s |= ssMeta;
    return s;
}

// The counterpart of ShiftStateFromQt. Mouse button and lock bits in shift have no match here and
// are left out.
Qt::KeyboardModifiers QtModifiersFromShiftState(TShiftState shift)
{
    Qt::KeyboardModifiers m;
    if (shift & ssShift)
        m |= Qt::ShiftModifier;
    if (shift & ssCtrl)
        m |= Qt::ControlModifier;
    if (shift & ssAlt)
        m |= Qt::AltModifier;
    if (shift & ssMeta)
        m |= Qt::MetaModifier;
    return m;
}

// The order of the tests matters: the physical top row first, then the keypad, then keys that mean
// the same everywhere, and last the punctuation, where Shift decides.
quint16 KeyCodeFromQt(int qtKey, Qt::KeyboardModifiers modifiers, quint32 scanCode)
{
    // The row runs 1 to 9 and then 0 while the codes start at 0, so the 0 key needs its own case.
    // Keycode 16 gives 48 + 1 + 6 = 55, the digit 7. On a US keyboard Shift makes that key "&",
    // which the tables below would take for the 6.
    if (scanCode >= kScanDigit1 && scanCode <= kScanDigit0)
        return scanCode == kScanDigit0 ? vk::Digit0 : quint16(vk::Digit0 + 1 + (scanCode - kScanDigit1));
    // Must come before the plain digits: a 5 on the keypad is 101, one elsewhere 53. Keypad keys
    // without a row, such as Enter, fall through to the tests below.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return quint16(vk::Numpad0 + (qtKey - Qt::Key_0));
        if (const quint16 c = codeOf(kKeypadKeys, qtKey))
            return c;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return quint16(vk::LetterA + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return quint16(vk::Digit0 + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return quint16(vk::F1 + (qtKey - Qt::Key_F1));
    if (const quint16 c = codeOf(kFixedKeys, qtKey))
        return c;
    // Shift decides which character a punctuation key gives; a character that only the other
    // state gives still finds its key.
    const quint16 unshifted = codeOf(kUnshifted, qtKey), shifted = codeOf(kShifted, qtKey);
    // Qt::Key_Slash shows the difference: with Shift it is the German 7 key (55), without it the
    // US slash key (191).
    if (modifiers & Qt::ShiftModifier)
        return shifted ? shifted : unshifted;
    // Qt::Key_Question without the Shift flag is not in the unshifted table and is still found as
    // vk::SharpS. 0 comes out when neither table has the key.
    return unshifted ? unshifted : shifted;
}

// Picks the branch by code range; the ranges do not overlap. Codes outside them, such as 91 to 93
// between the letters and the keypad, are looked up in the tables of the last branch.
QKeyCombination QtKeyFromKeyCode(int key, TShiftState shift)
{
    Qt::KeyboardModifiers mods = QtModifiersFromShiftState(shift);
    int qtKey = Qt::Key_unknown;
    if (key >= vk::LetterA && key < vk::LetterA + 26)
        qtKey = Qt::Key_A + (key - vk::LetterA);
    else if (key >= vk::Digit0 && key < vk::Digit0 + 10)
        qtKey = Qt::Key_0 + (key - vk::Digit0);
    else if (key >= vk::F1 && key <= vk::F24)
        qtKey = Qt::Key_F1 + (key - vk::F1);
    else if (key >= vk::Numpad0 && key < vk::Numpad0 + 10) {
        qtKey = Qt::Key_0 + (key - vk::Numpad0);
        // Without the flag keypad 5 and top-row 5 would both be Qt::Key_5, and KeyCodeFromQt could
        // not tell them apart on the way back.
        mods |= Qt::KeypadModifier;
    } else if (key >= vk::Multiply && key <= vk::Divide && key != vk::Separator) {
        // vk::Separator lies inside this range but has no row in the keypad table; it goes to the
        // last branch and ends as Qt::Key_unknown.
        qtKey = qtKeyOf(kKeypadKeys, key);
        mods |= Qt::KeypadModifier;
    } else {
        // First match: Tab, Return and Meta stand before their aliases.
        qtKey = qtKeyOf(kFixedKeys, key);
        // The cap is the character without Shift, whatever mods holds: vk::Plus with Shift gives
        // Shift and Qt::Key_Plus, not Qt::Key_Asterisk.
        if (qtKey == Qt::Key_unknown)
            qtKey = qtKeyOf(kPunctuationCaps, key);
    }
    // An unknown key goes back bare; the modifiers are dropped so that callers need to compare
    // only the key.
    if (qtKey == Qt::Key_unknown)
        return QKeyCombination(Qt::Key_unknown);
    return QKeyCombination(mods, Qt::Key(qtKey));
}

QKeyCombination QtKeyFromMenuShortcut(quint16 value)
{
    if (value == 0)
        return QKeyCombination(Qt::Key_unknown);
    // Undoes CapturedShortcutValue, so the Meta bit is read as well. 0x6074 splits into Shift
    // (0x2000), Ctrl (0x4000) and the key 0x74 = 116, which is F5.
    TShiftState shift = 0;
    if (value & 0x2000)
        shift |= ssShift;
    if (value & 0x4000)
        shift |= ssCtrl;
    if (value & 0x8000)
        shift |= ssAlt;
    if (value & 0x1000)
        shift |= ssMeta;
    return QtKeyFromKeyCode(value & 0xFF, shift);
}

// Takes the modifiers as a plain int. They must still hold the keypad flag here, or keypad digits
// come out as top-row digits.
int KeyBindingCode(int qtKey, int qtModifiers, quint32 nativeScanCode)
{
    return KeyCodeFromQt(qtKey, Qt::KeyboardModifiers(qtModifiers), nativeScanCode);
}

// The modifier half that goes with KeyBindingCode; the keypad flag has no effect here.
int KeyBindingShift(int qtModifiers) { return ShiftStateFromQt(Qt::KeyboardModifiers(qtModifiers)); }
