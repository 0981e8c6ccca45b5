#pragma once
// The few status-line and message-dialog calls the start-up and the file dialogs make. They
// go through replaceable functions so that the shell's status bar and dialog services (and
// tests) can take them over; unset, they do nothing and a question answers "no result".
#include <QString>
#include <QVector>
#include <functional>

namespace shellbridge {

// Modal results in the window library's numbering.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrIgnore = 5, mrAll = 8, mrClose = 11 };
enum TDialogKind { dkError, dkWarning, dkInformation, dkConfirmation };

struct TDialogButton
{
    QString Caption;
    int Result = mrNone;
};

// Idle colour of the status line, the system's button face.
constexpr quint32 IdleColor = 0x8000000F;
// Names of the status colours of the settings ("ColorError", ...), resolved by the status bar.
using TStatusSetter = std::function<void(const QString &colorKey, quint32 color, const QString &text)>;
using TQuestionRunner = std::function<int(TDialogKind kind, const QString &caption,
                                          const QString &message,
                                          const QVector<TDialogButton> &buttons)>;

void SetStatusSetter(TStatusSetter setter);
void SetQuestionRunner(TQuestionRunner runner);

// Empty text on the idle colour.
void ResetStatusLine();
// Empty text on one of the named status colours ("ColorError", "ColorWarning").
void ClearStatusLineWith(const QString &colorKey);
int QuestionDialog(TDialogKind kind, const QString &caption, const QString &message,
                   const QVector<TDialogButton> &buttons);

} // namespace shellbridge
