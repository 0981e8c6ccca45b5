/*
 * Holds the two installed functions in file-wide variables and passes status-line and question
 * calls on to them. A later setter call replaces the earlier function, and an empty one takes it
 * away again.
 */
#include "ShellBridge.h"

namespace shellbridge {
namespace {
TStatusSetter g_status;
TQuestionRunner g_question;
} // namespace

void SetStatusSetter(TStatusSetter setter) { g_status = std::move(setter); }
void SetQuestionRunner(TQuestionRunner runner) { g_question = std::move(runner); }

void ResetStatusLine()
{
    if (g_status)
        g_status(QString(), IdleColor, QString());
}

void ClearStatusLineWith(const QString &colorKey)
{
    if (g_status)
        g_status(colorKey, 0, QString());
}

int QuestionDialog(TDialogKind kind, const QString &caption, const QString &message,
                   const QVector<TDialogButton> &buttons)
{
    return g_question ? g_question(kind, caption, message, buttons) : int(mrNone);
}

} // namespace shellbridge
