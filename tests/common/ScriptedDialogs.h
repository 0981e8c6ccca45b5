#pragma once
// Stand-ins for the window's questions and file dialogs in tests of features that ask: they
// note what was asked and answer from the test. Header only: the programs that use them link
// the shell; the other test programs never include this.
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// Notes each question's message and answers Answer to every one. WhileShown, when set, runs
// while a question shows, with its message (another program acting meanwhile).
class TAnsweringDialogs : public IDialogs
{
public:
    QStringList Messages;
    int Answer = mrCancel;
    std::function<void(const QString &message)> WhileShown;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Messages << message;
        if (WhileShown)
            WhileShown(message);
        return Answer;
    }
};

// A file dialog the user answers with Answer; an empty Answer cancels it. Proposed: the name the
// program put into it.
class TChosenFile : public IFileDialogRunner
{
public:
    QString Answer;
    QString Proposed;
    bool Run(TFileDialog &dialog) override
    {
        Proposed = dialog.FileName;
        if (Answer.isEmpty())
            return false;
        dialog.FileName = Answer;
        dialog.Files = {Answer};
        return true;
    }
};

// One of several ways to do a thing (Save, Save As, Save All), named for the test's trace.
struct TNamedStep
{
    const char *Name;
    std::function<void()> Run;
};

// What a step said: the messages of the questions it asked, or else the status line; both are
// cleared before it runs.
inline QString SaidBy(TAnsweringDialogs &dialogs, const std::function<void()> &step)
{
    SetStatusText(StatusColorIdle, QString());
    dialogs.Messages.clear();
    step();
    return dialogs.Messages.isEmpty() ? StatusText() : dialogs.Messages.join(QLatin1Char('\n'));
}

} // namespace testsupport
