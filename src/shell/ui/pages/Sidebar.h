#pragma once
// The side bar: the four area buttons on their bar.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

class TPageBuilder;
class QWidget;

#define SIDEBAR_CONTROLS(X) \
    X(TPanel, Pan_mrv_Sidebar_down) \
    X(TPanel, Pan_mrv_Sidebar) \
    X(TPanel, Pan_SpB_Sidebar_chapters) \
    X(TSpeedButton, SpB_Sidebar_chapters) \
    X(TPanel, Pan_SpB_Sidebar_database) \
    X(TSpeedButton, SpB_Sidebar_database) \
    X(TPanel, Pan_SpB_Sidebar_Disk2mkv) \
    X(TSpeedButton, SpB_Sidebar_Disk2mkv) \
    X(TPanel, Pan_SpB_Sidebar_Matroska) \
    X(TSpeedButton, SpB_Sidebar_Matroska) \
    X(TFocusButton, Btn_Focus_SiBa)

MORVANE_CONTROL_SET(TSidebarControls, SIDEBAR_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TSidebarControls BuildSidebar(TPageBuilder &b, QWidget *parent);
