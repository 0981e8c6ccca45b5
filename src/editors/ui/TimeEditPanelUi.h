#pragma once
// The time tool's controls on the tab sheet TaS_ChapSet_TimeEdit and the view the tool's logic
// (TTimeEdit) drives. Events come through the window's named handlers.
#include "editors/TimeEdit.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

class TPageBuilder;
class TFrm_mrv;

#define TIMEEDIT_PANEL_CONTROLS(X) \
    X(QComboBox, CBE_TimeEdit_ActionRange) \
    X(QLabel, Lbl_TimeEdit_ActionRange) \
    X(QLabel, Lbl_TimeEdit_FPS_Source) \
    X(QLabel, Lbl_TimeEdit_FPS_Target) \
    X(QLabel, Lbl_TimeEdit_FPS_Stretch) \
    X(QSpinBox, SpE_TimeEdit_RangeCountFix) \
    X(TPanel, Pan_TimeEdit_FPS) \
    X(QComboBox, CoB_TimeEdit_FPS_Source) \
    X(QComboBox, CoB_TimeEdit_FPS_Target) \
    X(QDoubleSpinBox, FSE_TimeEdit_FPS_Stretch) \
    X(QSlider, TrB_TimeEdit_FPS_Stretch) \
    X(QLineEdit, LaE_TimeEdit_FPS_OffSet) \
    X(TPanel, Pan_TimeEdit_MoveCut) \
    X(QRadioButton, RaB_TimeEdit_Move) \
    X(QRadioButton, RaB_TimeEdit_Cut) \
    X(QLineEdit, LaE_TimeEdit_Move) \
    X(QLineEdit, LaE_TimeEdit_CutStart) \
    X(QLineEdit, LaE_TimeEdit_CutEnd) \
    X(QPushButton, BiB_TimeEdit_MoveCut_OK) \
    X(QPushButton, BiB_TimeEdit_MoveCut_OKExit) \
    X(QPushButton, BiB_TimeEdit_Exit)

MORVANE_CONTROL_SET(TTimeEditControls, TIMEEDIT_PANEL_CONTROLS)

// Makes the named controls on their tab sheet, registers them and returns them bound.
TTimeEditControls BuildTimeEditPage(TPageBuilder &b, TTabSheet *page);

class TTimeEditPanelUi : public QObject, public ITimeEditView
{
public:
    TTimeEditPanelUi(const TTimeEditControls &controls, const TChapEditsPageControls &chapEdits, TImageList *images32,
                     QObject *parent = nullptr);

    // Sets the window's named handlers of the panel to `logic` (which must outlive the window).
    void Connect(TTimeEdit &logic);

    void SetFpsState(bool source, TTimeFieldState state) override;
    void SetOffsetState(TTimeFieldState state) override;
    void SetTimeFieldState(TTimeAdjust field, TTimeFieldState state) override;
    void SetRangeCountVisible(bool visible) override;
    void SetStretchValue(double value) override;
    void FocusTimeField(TTimeAdjust field) override;
    void SetMoveCutImage(int image) override;
    void ShowPanel(TMorvanes editor, const QString &caption, const QStringList &ranges) override;
    void HidePanel(TMorvanes editor) override;
    QString TimeFieldText(TTimeAdjust field) const override;

private:
    QLineEdit *field(TTimeAdjust f) const;
    TTimeEditControls m_c;
    TChapEditsPageControls m_chapEdits;
    TImageList *m_images32;
};

// The tool with its panel on the window (none: the logic alone).
ITimeEdit *MakeTimeEdit(TFrm_mrv *window);
