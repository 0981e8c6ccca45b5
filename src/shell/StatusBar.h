#pragma once
// The status line: the first panel of the main window's status bar, a text on one of the
// status colours, with an optional beep. The window implements IStatusBar; the logic only
// talks to the interface, so it runs without widgets.
#include "Colors.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <optional>

class IStatusBar
{
public:
    virtual ~IStatusBar() = default;
    // Panel 0 shows text on StatusColor(); redraw at once, not later.
    virtual void ShowStatus(const QString &text) = 0;
    virtual void Beep() = 0;
    // Where the mouse pointer stands on the screen; none without a pointer.
    virtual std::optional<QPoint> PointerPosition() const { return std::nullopt; }
};

// The bar reports go to; none means reports are only kept in StatusColor()/StatusText().
void SetStatusBar(IStatusBar *bar);
IStatusBar *StatusBar();

// Status colours; the settings load fills them from section "Statusbar".
extern TColor StatusColorDefault; // "ColorDefault", idle line
extern TColor StatusColorOK;      // "ColorOK", success
extern TColor StatusColorHelp;    // "ColorHelp", help texts on hover
extern TColor StatusColorWarning; // "ColorWarning", warnings and questions
extern TColor StatusColorError;   // "ColorError", errors

// The idle colour dialogs return to, whatever "ColorDefault" holds.
constexpr TColor StatusColorIdle = clBtnFace;

// One status colour setting: key in section "Statusbar", its default and its variable.
struct TStatusColorSetting
{
    const char *key;
    const char *defaultText;
    TColor *color;
};
constexpr const char *StatusColorSection = "Statusbar";
// The five settings, in the order ColorDefault, ColorOK, ColorHelp, ColorWarning, ColorError.
const TStatusColorSetting *StatusColorSettings(int *count);
// Sets a status colour from its settings text (unreadable texts give the key's default);
// false for an unknown key.
bool SetStatusColorSetting(const QString &key, const QString &text);
// The settings text of a status colour; empty for an unknown key.
QString StatusColorSettingText(const QString &key);
// Back to the defaults of all five.
void ResetStatusColors();

// Colour panel 0 is drawn in; the settings load sets it to StatusColorDefault.
TColor StatusColor();
void SetStatusColor(TColor color);
// Text shown in panel 0.
QString StatusText();

// Shows text on colour; beeps when asked. A text in another colour than the help colour (a
// load's or a save's message) is held against help while the pointer stays where it stood
// when the text came, see ShowHelpText.
void SetStatusText(TColor color, const QString &text, bool beep = false);
// Runs step once the status line was drawn on the window showing a text that holds word (from
// the event loop, not inside the drawing); a later call replaces a step that has not run. For
// what may only happen after the user was told (a password that leaves the settings file).
// `again` makes the word anew in the language of the moment, for TStatusLineWord::Restore.
void AfterStatusWordDrawn(const QString &word, std::function<void()> step, std::function<QString()> again = {});
// The window drew the status line with this text.
void StatusTextDrawn(const QString &text);

// A word on the status line that the next steps may blank (a message box, the editor shown
// after a stopped settings load): Restore puts it back unless a newer word stands there; a word
// said meanwhile that waits to be drawn (AfterStatusWordDrawn) is put back before it.
class TStatusLineWord
{
public:
    TStatusLineWord();
    void Restore() const;

private:
    TColor m_color;
    QString m_text;
};

// Help text on hover: nothing while EventsSuppressed, nor while ShowHelpStB is off unless
// forced, nor while a held message shows and the pointer has not moved since it came (the
// control under a resting pointer is entered again when a dialog closes: no new entry);
// otherwise text on StatusColorHelp.
void ShowHelpText(const QString &text, bool force = false);
// A control without help was entered: the help text of the last one goes (the idle line);
// a result or an error on the line stays. Nothing while EventsSuppressed.
void ClearHelpText();

// Setting "ShowHelpStB" (default true).
extern bool ShowHelpStB;
// Set while the program itself moves the focus or loads files.
extern bool EventsSuppressed;

// Colours of wrong times in the editors' trees, main settings section.
constexpr const char *TimeErrorColorKey = "ColorTimeError";
constexpr const char *TimeWarningColorKey = "ColorTimeWarning";
constexpr TColor TimeErrorColorDefault = 0x507FFF;
constexpr TColor TimeWarningColorDefault = 0xAAE8EE;
TColor TimeErrorColor();
TColor TimeWarningColor();
// White is kept as $FFFFFE (one below white); other values unchanged.
void SetTimeErrorColor(TColor color);
void SetTimeWarningColor(TColor color);
