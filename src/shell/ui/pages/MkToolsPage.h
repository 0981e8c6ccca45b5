/*
 * Declares the typed control set of the Matroska tools page and the function that builds it.
 * MKTOOLS_PAGE_CONTROLS follows the order of building: the tool bar, then the tags editor, the
 * menu tool and the multiple-MKV tool, each opened by its outer panel. MORVANE_CONTROL_SET makes
 * TMkToolsPageControls from the list, and BuildMkToolsPage returns it bound to the widgets
 * registered under the same names. To switch tools, code can show and hide Pan_MT_Editors,
 * Pan_MT_Menu and Pan_MT_MultiMKV through the set.
 */
#pragma once
// The Matroska tools page: the tool bar, the tags editor (file and control bars, tabs,
// settings and profiles), the menu tool and the multiple-MKV tool.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

// The full class is needed only in MkToolsPage.cpp, where the builder's members are called.
class TPageBuilder;

// A bar made with Bar takes two panels, a pair for each button and a focus button: the tool bar
// with its three buttons has 2 + 6 + 1 = 9 entries. A row made with ButtonRow has one panel and no
// focus button, so the menu tool's six buttons give 1 + 12 = 13. SpB_MkTagsProfilesStart is made
// singly and stands outside this scheme: its panel is Pan_MkTagsProfilesStart, without the SpB_
// part. A button added to a bar needs both of its entries here.
#define MKTOOLS_PAGE_CONTROLS(X) \
    X(TPanel, Pan_MToolBar_down) \
    X(TPanel, Pan_MToolBar) \
    X(TPanel, Pan_SpB_MToolBar_Tags) \
    X(TSpeedButton, SpB_MToolBar_Tags) \
    X(TPanel, Pan_SpB_MToolBar_Menu) \
    X(TSpeedButton, SpB_MToolBar_Menu) \
    X(TPanel, Pan_SpB_MToolBar_MultiMKV) \
    X(TSpeedButton, SpB_MToolBar_MultiMKV) \
    X(TFocusButton, Btn_Focus_MToolBar) \
    X(TPanel, Pan_MT_Editors) \
    X(TPanel, Pan_MT_Filebar_down) \
    X(TPanel, Pan_MT_Filebar) \
    X(TPanel, Pan_SpB_MT_FiBa_OpenFiles) \
    X(TSpeedButton, SpB_MT_FiBa_OpenFiles) \
    X(TPanel, Pan_SpB_MT_FiBa_OpenFolder) \
    X(TSpeedButton, SpB_MT_FiBa_OpenFolder) \
    X(TPanel, Pan_SpB_MT_FiBa_FileSaveAs) \
    X(TSpeedButton, SpB_MT_FiBa_FileSaveAs) \
    X(TPanel, Pan_SpB_MT_FiBa_FileSave) \
    X(TSpeedButton, SpB_MT_FiBa_FileSave) \
    X(TFocusButton, Btn_Focus_MT_FiBa) \
    X(TPanel, Pan_MT_Ctrlbar_down) \
    X(TPanel, Pan_MT_Ctrlbar_Tags) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_New) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_New) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Add) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Add) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Tag) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Tag) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_SimpleTag) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_SimpleTag) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_SubSimpleTag) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_SubSimpleTag) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_UpDown) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_UpDown) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Copy) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Copy) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Duplicate) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Duplicate) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Delete) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Delete) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Play) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Play) \
    X(TPanel, Pan_SpB_MT_Ctrlbar_Tags_Settings) \
    X(TSpeedButton, SpB_MT_Ctrlbar_Tags_Settings) \
    X(TFocusButton, Btn_Focus_MT_CtrlBa) \
    X(TPanel, Pan_MT_Editors_PgCs) \
    X(TPageControl, PgC_MT_Edit_Tags) \
    X(TPageControl, PgC_MT_Edit_Settings) \
    X(TTabSheet, TaS_MT_Edit_MkTags) \
    X(TTabSheet, TaS_MT_Edit_MTProfiles) \
    X(TPanel, Pan_MkTagsProfilesStart) \
    X(TSpeedButton, SpB_MkTagsProfilesStart) \
    X(TPanel, Pan_MT_Menu) \
    X(TPanel, Pan_MT_Menu_CtrlBar) \
    X(TPanel, Pan_SpB_MT_MenuReset) \
    X(TSpeedButton, SpB_MT_MenuReset) \
    X(TPanel, Pan_SpB_MT_MenuMainMkFile) \
    X(TSpeedButton, SpB_MT_MenuMainMkFile) \
    X(TPanel, Pan_SpB_MT_MenuAddEdition) \
    X(TSpeedButton, SpB_MT_MenuAddEdition) \
    X(TPanel, Pan_SpB_MT_MenuAddFile) \
    X(TSpeedButton, SpB_MT_MenuAddFile) \
    X(TPanel, Pan_SpB_MT_MenuPlay) \
    X(TSpeedButton, SpB_MT_MenuPlay) \
    X(TPanel, Pan_SpB_MT_MenuStart) \
    X(TSpeedButton, SpB_MT_MenuStart) \
    X(TPageControl, PgC_MT_MenuLinkings) \
    X(TTabSheet, TaS_MT_MenuHard) \
    X(TTabSheet, TaS_MT_MenuMedSimple) \
    X(TTabSheet, TaS_MT_MenuMedMenu) \
    X(TPanel, Pan_MT_MultiMKV) \
    X(TPanel, Pan_MT_MultiMKV_CtrlBar) \
    X(TPanel, Pan_SpB_MT_MultiMKVReset) \
    X(TSpeedButton, SpB_MT_MultiMKVReset) \
    X(TPanel, Pan_SpB_MT_MultiMKV_Undo) \
    X(TSpeedButton, SpB_MT_MultiMKV_Undo) \
    X(TPanel, Pan_SpB_MT_MultiMKV_Join) \
    X(TSpeedButton, SpB_MT_MultiMKV_Join) \
    X(TPanel, Pan_SpB_MT_MultiMKVAddEdition) \
    X(TSpeedButton, SpB_MT_MultiMKVAddEdition) \
    X(TPanel, Pan_SpB_MT_MultiMKVAddPart) \
    X(TSpeedButton, SpB_MT_MultiMKVAddPart) \
    X(TPanel, Pan_SpB_MT_MultiMKVPlay) \
    X(TSpeedButton, SpB_MT_MultiMKVPlay) \
    X(TPanel, Pan_SpB_MT_MultiMKVStart) \
    X(TSpeedButton, SpB_MT_MultiMKVStart) \
    X(TPanel, Pan_MT_MultiMKV_EditionsSplit)

// The type named here is also the one BuildMkToolsPage gives to BoundControls and the one
// TMainWindowPages stores as MkTools, so a new name has to be carried to those places too.
MORVANE_CONTROL_SET(TMkToolsPageControls, MKTOOLS_PAGE_CONTROLS)

// Makes the controls, registers each under its name and returns them bound.
TMkToolsPageControls BuildMkToolsPage(TPageBuilder &b, TTabSheet *page);
