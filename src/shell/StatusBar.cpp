/*
 * Keeps the text and colour of the status line, passes them on to the bar if one is set, and
 * decides when hover help may replace a message. Messages come in through SetStatusText, which
 * notes where the pointer stands, and help through ShowHelpText, which gives way while the pointer
 * is still there; both end in showStatus. One pending step at a time waits until StatusTextDrawn
 * reports a text holding its word, then runs from the event loop.
 */
#include "StatusBar.h"

#include "base/ShownTexts.h"

#include <QCoreApplication>
#include <QTimer>

#include <iterator>
#include <utility>

namespace {

IStatusBar *g_bar = nullptr;
TColor g_statusColor = clBtnFace;
QString g_statusText;
// Where the pointer stood when the message now shown came; none when help may replace it.
std::optional<QPoint> g_heldAt;
// The status line shows a help text (not a result or an error).
bool g_helpShown = false;
TColor g_timeErrorColor = TimeErrorColorDefault;
TColor g_timeWarningColor = TimeWarningColorDefault;

} // namespace

TColor StatusColorDefault = clBtnFace;
TColor StatusColorOK = 0x8FBC8F;
TColor StatusColorHelp = 0xFACE87;
TColor StatusColorWarning = 0xAAE8EE;
TColor StatusColorError = 0x507FFF;

bool ShowHelpStB = true;
bool EventsSuppressed = false;

namespace {
// ResetStatusColors and the fallback for unreadable texts use the default texts here, not the
// initial values above, so a changed default has to be entered in both places.
const TStatusColorSetting g_statusSettings[] = {
    {"ColorDefault", "$8000000F", &StatusColorDefault},
    {"ColorOK", "$8FBC8F", &StatusColorOK},
    {"ColorHelp", "$FACE87", &StatusColorHelp},
    {"ColorWarning", "$AAE8EE", &StatusColorWarning},
    {"ColorError", "$507FFF", &StatusColorError},
};

const TStatusColorSetting *findSetting(const QString &key)
{
    for (const auto &s : g_statusSettings)
        if (key == QLatin1String(s.key))
            return &s;
    return nullptr;
}
} // namespace

void SetStatusBar(IStatusBar *bar)
{
    // The held position was measured through the former bar, so it goes with it.
    g_bar = bar;
    g_heldAt.reset();
}
IStatusBar *StatusBar() { return g_bar; }

const TStatusColorSetting *StatusColorSettings(int *count)
{
    if (count)
        *count = int(std::size(g_statusSettings));
    return g_statusSettings;
}

bool SetStatusColorSetting(const QString &key, const QString &text)
{
    const TStatusColorSetting *s = findSetting(key);
    if (!s)
        return false;
    *s->color = ColorFromText(text, ColorFromText(QLatin1String(s->defaultText), clBtnFace));
    return true;
}

QString StatusColorSettingText(const QString &key)
{
    const TStatusColorSetting *s = findSetting(key);
    return s ? ColorToText(*s->color) : QString();
}

void ResetStatusColors()
{
    for (const auto &s : g_statusSettings)
        *s.color = ColorFromText(QLatin1String(s.defaultText), clBtnFace);
}

TColor StatusColor() { return g_statusColor; }
void SetStatusColor(TColor color) { g_statusColor = color; }
QString StatusText() { return g_statusText; }

namespace {
void showStatus(TColor color, const QString &text, bool beep)
{
    NoteShownText(TShownTextPlace::StatusLine, text);
    // Text and colour are stored before the bar is called, because it draws on StatusColor().
    g_statusText = text;
    g_statusColor = color;
    // Cleared for every text; ShowHelpText sets it again after this call, so only help leaves it
    // true.
    g_helpShown = false;
    if (g_bar) {
        g_bar->ShowStatus(text);
        if (beep)
            g_bar->Beep();
    }
}
} // namespace

void SetStatusText(TColor color, const QString &text, bool beep)
{
    g_heldAt.reset();
    // An empty text or one in the help colour holds nothing, so the next help text may replace it
    // at once.
    if (g_bar && !text.isEmpty() && color != StatusColorHelp)
        g_heldAt = g_bar->PointerPosition();
    showStatus(color, text, beep);
}

namespace {
struct TDrawnStep
{
    QString word;
    std::function<void()> step;
    TColor color = StatusColorError;
    std::function<QString()> again; // the word in the language of the moment
};

TDrawnStep &drawnStep()
{
    static TDrawnStep pending;
    return pending;
}
} // namespace

void AfterStatusWordDrawn(const QString &word, std::function<void()> step, std::function<QString()> again)
{
    // The step is stored before the redraw below, so a bar that draws at once and reports back
    // already finds it. The colour of the moment is kept for Restore.
    drawnStep() = {word, std::move(step), StatusColor(), std::move(again)};
    // A word said while the window shows was drawn before the step was known: drawn again.
    if (g_bar && !word.isEmpty() && g_statusText.contains(word))
        g_bar->ShowStatus(g_statusText);
}

void StatusTextDrawn(const QString &text)
{
    TDrawnStep &pending = drawnStep();
    if (!pending.step || pending.word.isEmpty() || !text.contains(pending.word))
        return;
    // The exchange empties the pending entry before the step runs: a second drawing of the same
    // text starts nothing, and the step may itself register a new one.
    QTimer::singleShot(0, QCoreApplication::instance(), std::exchange(pending, {}).step);
}

TStatusLineWord::TStatusLineWord() : m_color(StatusColor()), m_text(StatusText()) {}

void TStatusLineWord::Restore() const
{
    if (!StatusText().isEmpty())
        return;
    // A word said meanwhile that waits to be seen (a late answer of the secret service) comes
    // first, in the window's language (the box before may have spoken another).
    if (TDrawnStep &pending = drawnStep(); pending.step && !pending.word.isEmpty()) {
        // The renewed word also replaces the pending one, since StatusTextDrawn looks for exactly
        // this word in the text drawn.
        if (pending.again)
            pending.word = pending.again();
        SetStatusText(pending.color, pending.word);
    } else if (!m_text.isEmpty())
        SetStatusText(m_color, m_text);
}

void ShowHelpText(const QString &text, bool force)
{
    if (EventsSuppressed)
        return;
    if (!ShowHelpStB && !force)
        return;
    if (g_heldAt && g_bar && g_bar->PointerPosition() == g_heldAt)
        return;
    // Once the pointer has moved the hold is gone for good: returning to the old spot does not
    // bring it back.
    g_heldAt.reset();
    showStatus(StatusColorHelp, text, false);
    g_helpShown = true;
}

void ClearHelpText()
{
    if (EventsSuppressed || !g_helpShown)
        return;
    // The empty text sets no hold and clears g_helpShown, so a repeated call does nothing.
    SetStatusText(StatusColorIdle, QString(), false);
}

TColor TimeErrorColor() { return g_timeErrorColor; }
TColor TimeWarningColor() { return g_timeWarningColor; }
void SetTimeErrorColor(TColor color) { g_timeErrorColor = color == clWhite ? 0xFFFFFE : color; }
void SetTimeWarningColor(TColor color) { g_timeWarningColor = color == clWhite ? 0xFFFFFE : color; }
