/*
 * Connects the flat editor template to the window's services. Each service pointer is tested
 * before use, so an absent service means a skipped step or a plain fallback.
 */
#include "FlatChapterEditor.h"

#include "shell/BarsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/StatusBar.h"

namespace flateditor {

bool Activate(TMorvanes kind)
{
    if (ActiveEditor == kind)
        return false;
    SetActiveEditor(kind);
    if (IXBar *bars = Features().XBarMain) {
        bars->UpdateSaveGlyphs();
        bars->UpdateNewGlyph();
        bars->ShowEditorTabs();
    }
    return true;
}

void ReloadFile(const QString &file, int editionIndex, std::function<void()> then)
{
    // Without a load system nothing is read, but then still runs, so work queued behind the reload
    // is not lost.
    if (ILoadSystem *loader = Features().LoadSystem)
        loader->ReloadFile(file, editionIndex, std::move(then));
    else if (then)
        then();
}

bool NamingToolTakesKey(QObject *sender, int key, int shift)
{
    IChapNaming *naming = Features().ChapNaming;
    return ActiveFeatureTool == ftChapNaming && naming && naming->HotkeyAction(sender, key, shift);
}

void ReportDuplicateTimesRemoved() { SetStatusText(StatusColorOK, LangDialogText(304), true); }

} // namespace flateditor
