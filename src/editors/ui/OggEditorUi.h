#pragma once
// The OGG/OGM editor's controls: the chapter edits on TaS_ChapSet_OGG and the tree and header
// popup items; the shared flat view (FlatEditorUi.h) binds them and the tab pages to the
// editor's logic.
#include "FlatEditorUi.h"
#include "editors/OggEditor.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

class TFrm_mrv;
class TPageBuilder;

#define OGG_EDITOR_CONTROLS(X) \
    X(TPanel, Pan_ChapSet_OGG) \
    X(QLineEdit, LaE_mV_OGG_ChapTime) \
    X(QLineEdit, LaE_mV_OGG_ChapName) \
    X(TSpeedButton, SpB_mV_OGG_ChapNameFavs) \
    X(TSpeedButton, SpB_mV_OGG_DelChapsByDupTimes) \
    X(QAction, Mit_OGG_VST_AddFirst) \
    X(QAction, Mit_OGG_VST_AddLast) \
    X(QAction, Mit_OGG_VST_AddBefore) \
    X(QAction, Mit_OGG_VST_AddAfter) \
    X(QAction, Mit_OGG_VST_Duplicate) \
    X(QAction, Mit_OGG_VST_MoveUp) \
    X(QAction, Mit_OGG_VST_MoveDown) \
    X(QAction, Mit_OGG_VST_Delete) \
    X(QAction, Mit_OGG_VST_Features) \
    X(QAction, Mit_OGG_VST_MultiChaps) \
    X(QAction, Mit_OGG_VST_ChapNaming) \
    X(QAction, Mit_OGG_VST_TimeEdit) \
    X(QAction, Mit_OGG_VST_SplitChaps) \
    X(QAction, Mit_OGG_VST_SourceFPS) \
    X(QAction, Mit_OGG_VST_DiskFiles) \
    X(QAction, Mit_OGG_VST_Copy) \
    X(QAction, Mit_OGG_VST_Cut) \
    X(QAction, Mit_OGG_VST_Paste) \
    X(QAction, Mit_OGG_VSTHeader_ResetCols) \
    X(QAction, Mit_OGG_VSTHeader_ShowColChapNum)

MORVANE_CONTROL_SET(TOGGEditorControls, OGG_EDITOR_CONTROLS)

// Makes the named controls (the edits on `page`, the items in the two popup menus).
TOGGEditorControls BuildOGGEditorPage(TPageBuilder &b, TTabSheet *page, QMenu *treePopup, QMenu *headerPopup);

// The editor with its controls on the window (null window: the editor alone).
IOGG *MakeOGGEditor(TFrm_mrv *window);
