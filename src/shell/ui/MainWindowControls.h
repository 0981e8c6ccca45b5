/*
 * Holds one list of type and name pairs and has MORVANE_CONTROL_SET make the type
 * TMainWindowControls from it. TFrm_mrv registers its components under these names while it is
 * being built, then fills its m_controls from the registry with BoundControls. A name here and the
 * string used at registration therefore have to agree exactly, and the component must be of the
 * listed type.
 */
#pragma once
// The main window's own named components: image lists, the prepared dialogs, the status bar, the
// main menu, the action list and the popup menus (the pages' controls are in pages/).
#include "ControlSet.h"
#include "Controls.h"
#include "StatusBarUi.h"
#include "shell/FileDialogs.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// Each entry gives the type first and then the name, which is both the member and the key in the
// registry. Menus of the menu bar, such as Mit_mrv_Editors, are listed as QAction because addMenu
// registers the menu's action; popup menus are registered as QMenu objects themselves. Separators
// appear only if they were given a name. Put no // comment between the entries: the lines are
// joined before comments are removed, so it would swallow the rest of the list.
#define MAIN_WINDOW_CONTROLS(X) \
    X(TImageList, ImL_16) \
    X(TImageList, ImL_24) \
    X(TImageList, ImL_32) \
    X(TImageList, ImL_48) \
    X(TFileDialog, OpD_mrv) \
    X(TFileDialog, SvD_mrv) \
    X(TFileDialog, DiD_mrv) \
    X(TFontDialog, FoD_mrv) \
    X(TColorDialog, ClD_mrv) \
    X(TStatusBarUi, StB_mrv) \
    X(QMenuBar, MaM_mrv) \
    X(QAction, Mit_mrv_Morvane) \
    X(QAction, Mit_mrv_mVSettings) \
    X(QAction, Mit_mrv_mVChapEdits) \
    X(QAction, Mit_mrv_mVDatabase) \
    X(QAction, Mit_mrv_mVDisc2mkv) \
    X(QAction, Mit_mrv_mVMatroskaTools) \
    X(QAction, Mit_mrv_mVExit) \
    X(QAction, Mit_mrv_Editors) \
    X(QAction, Mit_mrv_Editors_New) \
    X(QAction, Mit_mrv_Editors_Clear) \
    X(QAction, Mit_mrv_Editors_empty1) \
    X(QAction, Mit_mrv_Editors_OpenFile) \
    X(QAction, Mit_mrv_Editors_AppendFile) \
    X(QAction, Mit_mrv_Editors_OpenDiscFolder) \
    X(QAction, Mit_mrv_Editors_AppendDiscFolder) \
    X(QAction, Mit_mrv_Editors_OpenFileReload) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent0) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent1) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent2) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent3) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent4) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent5) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent6) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent7) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent8) \
    X(QAction, Mit_mrv_Editors_OpenFileRecent9) \
    X(QAction, Mit_mrv_Editors_empty2) \
    X(QAction, Mit_mrv_Editors_TabManagement) \
    X(QAction, Mit_mrv_Editors_empty3) \
    X(QAction, Mit_mrv_Editors_SaveFileAs) \
    X(QAction, Mit_mrv_Editors_SaveFile) \
    X(QAction, Mit_mrv_Editors_SaveAll) \
    X(QAction, Mit_mrv_Editors_Close) \
    X(QAction, Mit_mrv_Editors_empty4) \
    X(QAction, Mit_mrv_Editors_DelMkChaps) \
    X(QAction, Mit_mrv_Editors_DelMkTags) \
    X(QAction, Mit_mrv_Editors_DelMkStatsTags) \
    X(QAction, Mit_mrv_Editors_AddMkStatsTags) \
    X(QAction, Mit_mrv_DataBase) \
    X(QAction, Mit_mrv_DB_ChapUpload) \
    X(QAction, Mit_mrv_DB_ChapEdit) \
    X(QAction, Mit_mrv_DB_Acc) \
    X(QAction, Mit_mrv_DB_Acc_Edit) \
    X(QAction, Mit_mrv_DB_Logs) \
    X(QAction, Mit_mrv_DB_LogOut) \
    X(TActionList, AcL) \
    X(QAction, Act_ChapEdit_Matroska) \
    X(QAction, Act_ChapEdit_OGG) \
    X(QAction, Act_ChapEdit_AVCHD) \
    X(QAction, Act_ChapEdit_Converter) \
    X(QAction, Act_MkTools_Tags) \
    X(QAction, Act_Feature_MultiChapters) \
    X(QAction, Act_Feature_ChapterNaming) \
    X(QAction, Act_Feature_TimeEdit) \
    X(QAction, Act_Feature_SplitChaps) \
    X(QAction, Act_Feature_OKandExit) \
    X(QAction, Act_Feature_OKonly) \
    X(QAction, Act_AutoFocusOnOff) \
    X(QMenu, PoM_Matroska_VST) \
    X(QMenu, PoM_Matroska_VSTHeader) \
    X(QMenu, PoM_Matroska_NamesVSTHeader) \
    X(QMenu, PoM_Matroska_ProcsVSTHeader) \
    X(QMenu, PoM_OGG_VST) \
    X(QMenu, PoM_OGG_VSTHeader) \
    X(QMenu, PoM_AVCHD_VST) \
    X(QMenu, PoM_AVCHD_VSTHeader) \
    X(QMenu, PoM_MT_Tags_VST) \
    X(QMenu, PoM_MT_Tags_VSTHeader) \
    X(QMenu, PoM_PgC_TabHelper) \
    X(QAction, Mit_PgCTabNew) \
    X(QAction, Mit_PgCTabDuplicate) \
    X(QAction, Mit_PgCTabClear) \
    X(QAction, Mit_PgCTabClose) \
    X(QAction, Mit_PgCTabCloseAllLeft) \
    X(QAction, Mit_PgCTabCloseAllRight) \
    X(QAction, Mit_PgCTabCloseAll) \
    X(QAction, Mit_PgCPlayOpenFile) \
    X(QAction, Mit_PgCTabManagement) \
    X(QAction, Mit_PgCTabs)

// The binding takes place once, after the constructor's last build step. A component added to the
// list must be registered by then, in one of the build steps or in BuildTabPopupMenu; one
// registered during the creation event would come too late.
MORVANE_CONTROL_SET(TMainWindowControls, MAIN_WINDOW_CONTROLS)
