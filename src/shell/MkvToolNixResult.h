#pragma once
// Reports the outcome of a finished MKVToolNix run to the user.
#include "MessageDialogs.h"
#include "sources/tools/MKVToolNix.h" // TMTXErrorType

#include <QString>

#include <functional>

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
