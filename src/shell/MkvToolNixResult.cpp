/*
 * Turns the outcome a runner leaves behind into a message for the user. ToolRunWentWell branches
 * after a run: a stop goes to ShowStoppedToolRun, a failure to HandleMkvToolNixResult, which picks
 * the message by error type. A missing program goes through notFound, which can lead on to the
 * settings page. RefusedWhileToolRuns stands apart, as it is asked before an action starts.
 */
#include "MkvToolNixResult.h"

#include "FeatureServices.h"
#include "base/Texts.h"
#include "StatusBar.h"
#include "settings/SettingsInterface.h"
#include "sources/tools/ToolRun.h"

namespace {
// Empty until a handler is set; notFound tests it first, since calling an empty std::function
// throws.
std::function<void(int)> g_openSettingsPage;

void notFound(const QString &program)
{
    if (ExternalProgramNotFound(program) != mvoSetExternProg)
        return;
    // Without a handler of its own the answer goes to the settings feature, so "Edit settings"
    // never does nothing.
    if (g_openSettingsPage)
        g_openSettingsPage(9);
    else if (ISettings *settings = Features().Settings)
        settings->OpenSettingsPage(9);
}
} // namespace

void SetOpenSettingsPageHandler(std::function<void(int node)> handler)
{
    g_openSettingsPage = std::move(handler);
}

void HandleMkvToolNixResult(TMTXErrorType errorType, const QString &errorText, const QString &inputFile)
{
    const QString merge = QStringLiteral("mkvmerge");
    switch (errorType) {
    case metNoMergeExe: notFound(merge); break;
    case metNoExtractExe: notFound(QStringLiteral("mkvextract")); break;
    case metNoPropEditExe: notFound(QStringLiteral("mkvpropedit")); break;
    case metMergeError: ExternalToolError(merge, errorText); break;
    case metExtractError: ExternalToolError(QStringLiteral("mkvextract"), errorText); break;
    case metPropEditError: ExternalToolError(QStringLiteral("mkvpropedit"), errorText); break;
    case metException: ShowErrorMessage(errorText); break;
    case metNotSupported:
        // The runner's errorText is not shown in this case; the input file's name stands above the
        // text, parted by a blank line.
        ExternalToolError(merge, inputFile + QStringLiteral("\n\n") + LangDialogText(66));
        break;
    case metNoTracks: ExternalToolError(merge, LangDialogText(195)); break;
    // These two show nothing, so ToolRunWentWell can answer false without a word to the user.
    case metNone:
    case metNoChaps_Tags: break;
    }
}

bool RefusedWhileToolRuns(const QStringList &files)
{
    const QString refusal = ToolRuns().Refusal(files);
    if (refusal.isEmpty())
        return false;
    SetStatusText(StatusColorWarning, refusal, true);
    return true;
}

void ShowStoppedToolRun(const QString &errorText)
{
    // Folds line breaks and runs of blanks to fit one line: " file\n kept " gives "Stopped: file
    // kept", and text of blanks alone gives "Stopped."
    const QString said = errorText.simplified();
    SetStatusText(StatusColorWarning, said.isEmpty() ? OwnText(QStringLiteral("Stopped.")) : OwnText(QStringLiteral("Stopped: %1")).arg(said), true);
}

bool ToolRunWentWell(const TMTX &runner, bool ok, const TToolRunEnd &end)
{
    // Tested before ok, so a stopped run answers false even when the runner reported success.
    if (end.Stopped) {
        ShowStoppedToolRun(runner.ErrorText);
        return false;
    }
    if (!ok)
        HandleMkvToolNixResult(runner);
    return ok;
}
