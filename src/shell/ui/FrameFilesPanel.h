#pragma once
// The frame-files panel of the side window: the queued frame-based chapter files, the source
// frame rate they are converted with and the loads into the active editor.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "sources/FrameFiles.h"

#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QTreeView>

class TFrm_DFF;
class TPageBuilder;

#define FRAME_FILES_CONTROLS(X) \
    X(QLabel, Lbl_Frames_SourceFPS) \
    X(QComboBox, CoB_Frames_SourceFPS) \
    X(QTreeView, LiV_Frames_Files) \
    X(TPanel, Pan_FrameFiles_XBar) \
    X(TSpeedButton, SpB_FrameFiles_XBar_All) \
    X(TSpeedButton, SpB_FrameFiles_XBar_Checked) \
    X(TSpeedButton, SpB_FrameFiles_XBar_Selected) \
    X(TSpeedButton, SpB_FrameFiles_XBar_DirectLoad) \
    X(TSpeedButton, SpB_FrameFiles_XBar_DelAfterLoad) \
    X(TSpeedButton, SpB_FrameFiles_XBar_AutoExit) \
    X(TSpeedButton, SpB_FrameFiles_XBar_Exit)

MORVANE_CONTROL_SET(TFrameFilesControls, FRAME_FILES_CONTROLS)

class TFrameFilesPanel : public QObject
{
    Q_OBJECT
public:
    TFrameFilesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel);
    ~TFrameFilesPanel() override;

    const TFrameFilesControls &Controls() const { return m_c; }
    TFrameFilesModel *Model() const { return m_model; }

    void Show(bool onlyShow);
    // The source rate from the box's text (colour on a text that is no rate).
    void SourceFPSChange();
    void Load(TFrameLoadKind kind);
    void ToggleDirectLoad();
    void ToggleDelAfterLoad();
    void ToggleAutoExit();
    void ToggleSelectedCheck();
    bool KeyAction(const QString &action);

private:
    void setGlyph(TSpeedButton *button, bool on);
    int selectedRow() const;

    TFrm_DFF &m_window;
    TFrameFilesControls m_c;
    TFrameFilesModel *m_model = nullptr;
    bool m_prepared = false;
};
