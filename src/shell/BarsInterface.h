#pragma once
// What the editors and the settings page call on the window's bars (side bar, selector bars,
// file, feature and control bars). Each does nothing until the bars are built (shell/Bars.h).
#include "MorvaneBase.h"
#include "base/SharedEnums.h"

class IXBar : public TMorvane
{
public:
    // The nine colours back to their defaults, bars repainted.
    virtual void ResetColors() {}
    // Icons that follow the active editor: the file bar's save buttons, the OGG/AVCHD new button.
    virtual void UpdateSaveGlyphs() {}
    virtual void UpdateNewGlyph() {}
    // The chapter editors' pages, settings page and control-bar row of the active editor.
    virtual void ShowEditorTabs() {}
    virtual void ShowEditorSubBar() {}
    // The bars' visibility (settings "ShowSidebar", "ShowFilebar", "ShowFeaturebar",
    // "ShowControllbar").
    virtual void ShowSidebar(bool visible) {}
    virtual void ShowFilebar(bool visible) {}
    virtual void ShowFeaturebar(bool visible) {}
    virtual void ShowControllbar(bool visible) {}
};
