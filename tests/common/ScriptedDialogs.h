#pragma once
// Stand-ins for the window's questions and file dialogs in tests of features that ask: they
// note what was asked and answer from the test. Header only: the programs that use them link
// the shell; the other test programs never include this.
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// Notes each question's message and answers Answer to every one.
class TAnsweringDialogs : public IDialogs
{
public:
    QStringList Messages;
    int Answer = mrCancel;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        Messages << message;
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

} // namespace testsupport
