/*
 * Declares the control set of the settings page and the function that fills it. One macro list
 * supplies the type and name of each control, and MORVANE_CONTROL_SET turns that list into the
 * struct handed back to the caller.
 */
#pragma once
// The settings page: the navigation tree, the way back to the editor and the settings pages.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

class TPageBuilder;

// A row pairs a control's type with the name it is registered under. A control added in
// BuildSettingsPage needs a row here with the same spelling and type before callers can reach it
// through the set.
#define SETTINGS_PAGE_CONTROLS(X) \
    X(TVirtualStringTree, VST_Settings) \
    X(TPanel, Pan_mrv_Settings_BacktoEditor) \
    X(TSpeedButton, SpB_mrv_Settings_BacktoEditor) \
    X(TPageControl, PgC_Settings) \
    X(TTabSheet, TaS_Set_GUI) \
    X(TTabSheet, TaS_Set_GUI_XBars) \
    X(TTabSheet, TaS_Set_GUI_OftenSelections) \
    X(TPageControl, PgC_Set_GUI_OftSelect) \
    X(TTabSheet, TaS_Set_GUI_OftSelect_Lng) \
    X(TTabSheet, TaS_Set_GUI_OftSelect_Regions) \
    X(TTabSheet, TaS_Set_GUI_Hotkeys) \
    X(TPageControl, PgC_Set_GUI_Hotkeys) \
    X(TTabSheet, TaS_Set_GUI_HKs_GlobalGUI) \
    X(TTabSheet, TaS_Set_GUI_HKs_Comps) \
    X(TTabSheet, TaS_Set_ChapEdits) \
    X(TTabSheet, TaS_Set_ChapMatroska) \
    X(TTabSheet, TaS_Set_ChapOGG) \
    X(TTabSheet, TaS_Set_ChapAVCHD) \
    X(TTabSheet, TaS_Set_Database) \
    X(TTabSheet, TaS_Set_Disc2mkv) \
    X(TPageControl, PgC_Set_Disc2mkv) \
    X(TTabSheet, TaS_Set_Disc2mkv_Bluray) \
    X(TTabSheet, TaS_Set_Disc2mkv_DVD) \
    X(TTabSheet, TaS_Set_Disc2mkv_Attachments) \
    X(TTabSheet, TaS_Set_MkT_Tags) \
    X(TTabSheet, TaS_Set_MkT_Menu) \
    X(TTabSheet, TaS_Set_MkT_MultiMKV) \
    X(TTabSheet, TaS_Set_ExternTools)

MORVANE_CONTROL_SET(TSettingsPageControls, SETTINGS_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TSettingsPageControls BuildSettingsPage(TPageBuilder &b, TTabSheet *page);
