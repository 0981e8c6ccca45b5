#pragma once
// The rule of a disc page's question before mkvmerge replaces a user's file, for both pages:
// with "Warn before overwriting files" on, the question names the files and its answer decides
// (Escape and the window's close keep them); with it off nothing is asked and they are replaced.
#include "base/Texts.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"

#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

inline void ExpectReplaceQuestionRule(const std::function<bool(const QStringList &files)> &confirmReplace)
{
    struct TRecordingDialogs : IDialogs
    {
        int Answer = mrOk;
        QStringList Asked;
        int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
        {
            Asked << message;
            return Answer;
        }
    } dialogs;
    const struct
    {
        const char *what;
        bool warning;
        int answer;
        bool asked;
        bool replace;
    } cases[] = {
        {"warning on, overwrite", true, mrOk, true, true},
        {"warning on, cancel", true, mrCancel, true, false},
        {"warning on, closed", true, mrClose, true, false},
        {"warning off", false, mrCancel, false, true},
    };
    const QStringList files = {QStringLiteral("/films/Film-001.mkv"), QStringLiteral("/films/Film-002.mkv")};
    const bool saved = WarningOverrideFile;
    IDialogs *previous = Dialogs();
    SetDialogs(&dialogs);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        WarningOverrideFile = c.warning;
        dialogs.Answer = c.answer;
        dialogs.Asked.clear();
        EXPECT_EQ(confirmReplace(files), c.replace);
        EXPECT_EQ(dialogs.Asked, c.asked ? QStringList{LangDialogText(297) + QLatin1Char('\n') + files.join(QLatin1Char('\n'))}
                                         : QStringList());
    }
    SetDialogs(previous);
    WarningOverrideFile = saved;
}
