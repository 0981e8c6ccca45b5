#pragma once
// Reports the outcome of a finished MKVToolNix run to the user.
#include "MessageDialogs.h"

#include <QString>

#include <functional>

// Outcome of an MKVToolNix run (order fixed). The runner's unit uses this type.
enum TMTXErrorType {
    metNone,
    metNoMergeExe,
    metNoExtractExe,
    metNoPropEditExe,
    metMergeError,
    metExtractError,
    metPropEditError,
    metException,
    metNotSupported,
    metNoTracks,
    metNoChaps_Tags,
};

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
