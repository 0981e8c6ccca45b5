/*
 * Names each control once, in an X-macro list of type and name pairs, and lets MORVANE_CONTROL_SET
 * turn that list into the struct TAVCHDEditorControls. BuildAVCHDEditorPage returns such a struct
 * by value, and the view takes it together with the editor and the window parts. So the page has
 * to be built before the view can be constructed.
 */
#pragma once
// The multiAVCHD editor's controls: the seven chapter edits and the thumbnail-time generator on
// TaS_ChapSet_AVCHD and the tree and header popup items; the view, the shared flat view with the
// generator, binds them and the tab pages to the editor's logic.
#include "FlatEditorUi.h"
#include "editors/AvchdEditor.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Only pointers and references to these two classes occur below, so their full headers are not
// needed here.
class TFrm_mrv;
class TPageBuilder;

// Each entry is a widget type followed by the control's name. Every entry except the last needs
// its trailing backslash, and a // comment inside the list would swallow the entries after it.
#define AVCHD_EDITOR_CONTROLS(X) \
    X(TPanel, Pan_ChapSet_AVCHD) \
    X(QLineEdit, LaE_mV_AVCHD_ChapTime) \
    X(QLineEdit, LaE_mV_AVCHD_ChapThumbnail) \
    X(QLineEdit, LaE_mV_AVCHD_ChapName1) \
    X(QLineEdit, LaE_mV_AVCHD_ChapName2) \
    X(QLineEdit, LaE_mV_AVCHD_ChapName3) \
    X(QLineEdit, LaE_mV_AVCHD_ChapName4) \
    X(TSpeedButton, SpE_mV_AVCHD_ChapName1Favs) \
    X(TSpeedButton, SpE_mV_AVCHD_ChapName2Favs) \
    X(TSpeedButton, SpE_mV_AVCHD_ChapName3Favs) \
    X(TSpeedButton, SpE_mV_AVCHD_ChapName4Favs) \
    X(TSpeedButton, SpB_mV_AVCHD_DelChapsByDupTimes) \
    X(TPanel, Pan_AVCHD_ThumbnailGenerator) \
    X(TSpeedButton, SpB_AVCHD_ThumbnailGenerator) \
    X(TPanel, Pan_ChapSet_AVCHD_Thumbnail) \
    X(QLabel, Lbl_AVCHD_ThumbnailStart) \
    X(TPanel, Pan_AVCHD_ThumbnailStart) \
    X(QRadioButton, RaB_AVCHD_ThumbnailStartFirst) \
    X(QRadioButton, RaB_AVCHD_ThumbnailStartSelected) \
    X(QRadioButton, RaB_AVCHD_Thumbnail_Middle) \
    X(QRadioButton, RaB_AVCHD_Thumbnail_MiddleMovie) \
    X(QRadioButton, RaB_AVCHD_Thumbnail_Variable) \
    X(QLineEdit, LaE_AVCHD_Thumbnail_Movie) \
    X(TSpeedButton, SpB_AVCHD_Thumbnail_Movie) \
    X(QLineEdit, LaE_AVCHD_Thumbnail_Variable) \
    X(QPushButton, BiB_AVCHD_Thumbnail_OKExit) \
    X(QPushButton, BiB_AVCHD_Thumbnail_OK) \
    X(QPushButton, BiB_AVCHD_Thumbnail_Exit) \
    X(QAction, Mit_AVCHD_VST_AddFirst) \
    X(QAction, Mit_AVCHD_VST_AddLast) \
    X(QAction, Mit_AVCHD_VST_AddBefore) \
    X(QAction, Mit_AVCHD_VST_AddAfter) \
    X(QAction, Mit_AVCHD_VST_Duplicate) \
    X(QAction, Mit_AVCHD_VST_MoveUp) \
    X(QAction, Mit_AVCHD_VST_MoveDown) \
    X(QAction, Mit_AVCHD_VST_Delete) \
    X(QAction, Mit_AVCHD_VST_Features) \
    X(QAction, Mit_AVCHD_VST_MultiChaps) \
    X(QAction, Mit_AVCHD_VST_ChapNaming) \
    X(QAction, Mit_AVCHD_VST_TimeEdit) \
    X(QAction, Mit_AVCHD_VST_SplitChaps) \
    X(QAction, Mit_AVCHD_VST_SourceFPS) \
    X(QAction, Mit_AVCHD_VST_DiskFiles) \
    X(QAction, Mit_AVCHD_VST_Copy) \
    X(QAction, Mit_AVCHD_VST_Cut) \
    X(QAction, Mit_AVCHD_VST_Paste) \
    X(QAction, Mit_AVCHD_VSTHeader_ResetCols) \
    X(QAction, Mit_AVCHD_VSTHeader_ShowColChapNum) \
    X(QAction, Mit_AVCHD_VSTHeader_ShowColChapName2) \
    X(QAction, Mit_AVCHD_VSTHeader_ShowColChapName3) \
    X(QAction, Mit_AVCHD_VSTHeader_ShowColChapName4) \
    X(QAction, Mit_AVCHD_VSTHeader_ShowColThumbnail)

MORVANE_CONTROL_SET(TAVCHDEditorControls, AVCHD_EDITOR_CONTROLS)

TAVCHDEditorControls BuildAVCHDEditorPage(TPageBuilder &b, TTabSheet *page, QMenu *treePopup, QMenu *headerPopup);

// Adds the thumbnail generator's opening and closing to the flat view through two overrides.
class TAVCHDEditorView : public TFlatChapterView
{
    Q_OBJECT
public:
    TAVCHDEditorView(TAVCHD &editor, const TAVCHDEditorControls &controls, const TFlatWindowParts &window);

    void OpenThumbnailGenerator() override;
    void CloseThumbnailGenerator() override;

private:
    void showDurations();
    void modeStates();
    // Held by reference, so the editor has to outlive this view.
    TAVCHD &m_editor;
    // The view's own copy of the set, so the struct given to the constructor may be a temporary.
    TAVCHDEditorControls m_c;
    // False in a new view, so the state belongs to the view and not to the editor.
    bool m_generatorPrepared = false;
};

IAVCHD *MakeAVCHDEditor(TFrm_mrv *window);
