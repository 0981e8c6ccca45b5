#pragma once
// Reports the outcome of a finished MKVToolNix run to the user.
#include "MessageDialogs.h"
#include "sources/tools/MKVToolNix.h" // TMTXErrorType

#include <QString>
#include <QStringList>

#include <functional>

struct TToolRunEnd;

// Opens the settings page on a navigation node (9: external tools). Unset, the settings
// feature object (Features().Settings) opens it.
void SetOpenSettingsPageHandler(std::function<void(int node)> handler);

void HandleMkvToolNixResult(TMTXErrorType errorType, const QString &errorText, const QString &inputFile);

// Any runner with ErrorType, ErrorText and InputFile.
template <class Runner>
void HandleMkvToolNixResult(const Runner &runner)
{
    HandleMkvToolNixResult(runner.ErrorType, runner.ErrorText, runner.InputFile);
}

// Before an action on files starts: a tool still working on one of them (sources/tools/ToolRun.h)
// is said on the status line, and the answer is true: the action is not started.
bool RefusedWhileToolRuns(const QStringList &files);

// A tool run that Stop ended: what became of the file (the runner's words) on the status line,
// without a box; the user asked for it.
void ShowStoppedToolRun(const QString &errorText);

// After a runner's run off the window's thread (ok: its answer): true when it went well; else a
// stop or the failure is said (HandleMkvToolNixResult) and the answer is false.
bool ToolRunWentWell(const TMTX &runner, bool ok, const TToolRunEnd &end);
