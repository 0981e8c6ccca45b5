/*
 * Declares the control set of the multiple chapters panel, the function that builds its page and
 * the view class that links the two to the tool. BuildMultiChapsPage yields the controls, the
 * view's constructor takes them, and Connect must follow before FillControls has any effect.
 * MakeMultiChaps does these steps in the right order.
 */
#pragma once
// The multiple chapters tool's controls on the tab sheet TaS_ChapSet_MultiChaps and the view its
// logic (TMultiChaps) drives. Events come through the window's named handlers.
#include "editors/MultiChaps.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

class TFrm_mrv;
class TPageBuilder;

// The one list of the panel's controls, as widget type and name. Each name must also be registered
// by BuildMultiChapsPage with a widget of that type.
#define MULTICHAPS_PANEL_CONTROLS(X) \
    X(QRadioButton, RaB_MultiChaps_NewTab) \
    X(QRadioButton, RaB_MultiChaps_Append) \
    X(QComboBox, CBE_MultiChaps_Append_InsertTypes) \
    X(QCheckBox, ChB_MultiChaps_Append_MoveChapTimes) \
    X(QCheckBox, ChB_MultiChaps_Append_SubChaps) \
    X(QCheckBox, ChB_MultiChaps_Append_NewEdition) \
    X(QCheckBox, ChB_MultiChaps_Append_DelExistChaps) \
    X(QCheckBox, ChB_MultiChaps_Append_AllTabs) \
    X(QRadioButton, RaB_MultiChaps_Fix) \
    X(TPanel, Pan_MultiChaps_Fix) \
    X(QSpinBox, SpE_MultiChaps_Fix_Count) \
    X(QLineEdit, LaE_MultiChaps_Fix_Time) \
    X(QRadioButton, RaB_MultiChaps_Depend) \
    X(TPanel, Pan_MultiChaps_Depend) \
    X(QLineEdit, LaE_MultiChaps_Depend_TimeMovie) \
    X(TSpeedButton, SpB_MultiChaps_Depend_TimeMovie) \
    X(QRadioButton, RaB_MultiChaps_Depend_Time) \
    X(TPanel, Pan_MultiChaps_Depend_Time) \
    X(QLineEdit, LaE_MultiChaps_Depend_Time) \
    X(QLabel, Lbl_MultiChaps_Depend_CountNum) \
    X(QLabel, Lbl_MultiChaps_Fix_Count) \
    X(QLabel, Lbl_MultiChaps_Depend_Count) \
    X(QRadioButton, RaB_MultiChaps_Depend_Count) \
    X(TPanel, Pan_MultiChaps_Depend_Count) \
    X(QSpinBox, SpE_MultiChaps_Depend_Count) \
    X(QLineEdit, LaE_MultiChaps_Depend_CountTime) \
    X(QPushButton, BiB_MultiChaps_OK) \
    X(QPushButton, BiB_MultiChaps_OKExit) \
    X(QPushButton, BiB_MultiChaps_Exit)

MORVANE_CONTROL_SET(TMultiChapsControls, MULTICHAPS_PANEL_CONTROLS)

TMultiChapsControls BuildMultiChapsPage(TPageBuilder &b, TTabSheet *page);

// Calls from the tool come in through the overrides, and user input goes out through the handlers
// that Connect installs. The widgets belong to the page, not to this object.
class TMultiChapsPanelUi : public QObject, public IMultiChapsView
{
public:
    TMultiChapsPanelUi(const TMultiChapsControls &controls, const TChapEditsPageControls &chapEdits, QObject *parent = nullptr);
    void Connect(TMultiChaps &tool);

    void FillControls() override;
    void ShowPanel(TMorvanes editor, bool hasTab) override;
    void HidePanel(TMorvanes editor) override;
    void ShowDerived(int count, qint64 duration) override;
    void SetExclusiveBoxes(bool nested, bool newEdition, bool deleteExisting) override;
    void SetAppendControlsEnabled(bool on) override;
    void SetMovieDurationText(const QString &text) override;
    void FocusMode(TMultiChapsTypes mode) override;

private:
    void applyMode();
    TMultiChapsControls m_c;
    TChapEditsPageControls m_chapEdits;
    // Not owned; null until Connect is called.
    TMultiChaps *m_tool = nullptr;
};

IMultiChaps *MakeMultiChaps(TFrm_mrv *window);
