#pragma once
// File dialogs of the disc pages' tests. The path buttons: each asks through the window's dialog of its kind (titled and
// filtered in the user's language, its patterns blind to case) and puts the choice into its field.
#include "base/Texts.h"
#include "shell/FileDialogs.h"
#include "shell/ui/ComponentRegistry.h"

#include <QLineEdit>
#include <QToolButton>

#include <initializer_list>

#include <gtest/gtest.h>

struct TPathButtonCase
{
    const char *button;
    bool folder; // else an open dialog
    int title;
    const char *firstPattern; // open dialogs
    const char *answer, *field;
};

// Answers every file dialog with Answer and keeps what it showed.
struct TAnsweringDialogRunner : IFileDialogRunner
{
    TFileDialog *Shown = nullptr;
    QString Title, Filter, Answer;
    bool Run(TFileDialog &d) override
    {
        Shown = &d;
        Title = d.Title;
        Filter = d.Filter;
        d.FileName = Answer;
        d.Files = {Answer};
        return true;
    }
};

inline void ExpectPathButtonsAsk(TComponentRegistry &registry, std::initializer_list<TPathButtonCase> cases)
{
    TAnsweringDialogRunner runner;
    TFileDialog open(TFileDialogMode::Open), folder(TFileDialogMode::Folder);
    ShellDialogs().OpD_mrv = &open;
    ShellDialogs().DiD_mrv = &folder;
    SetFileDialogRunner(&runner);
    for (const TPathButtonCase &c : cases) {
        SCOPED_TRACE(c.button);
        runner.Shown = nullptr;
        runner.Answer = QString::fromLatin1(c.answer);
        auto *button = qobject_cast<QToolButton *>(registry.TryFind(QString::fromLatin1(c.button)));
        EXPECT_TRUE(button);
        if (!button)
            continue; // the runner is unset below, whatever fails
        button->click();
        EXPECT_EQ(runner.Shown, c.folder ? &folder : &open);
        EXPECT_EQ(runner.Title, LangDialogText(c.title));
        if (c.firstPattern)
            EXPECT_EQ(ParseDialogFilter(runner.Filter).value(0).Patterns.value(0), QString::fromLatin1(c.firstPattern));
        EXPECT_EQ(qobject_cast<QLineEdit *>(registry.TryFind(QString::fromLatin1(c.field)))->text(), runner.Answer);
    }
    SetFileDialogRunner(nullptr);
    ShellDialogs() = TShellDialogs();
}
