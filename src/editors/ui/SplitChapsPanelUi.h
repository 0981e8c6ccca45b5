#pragma once
// The split panel's controls on the tab sheet TaS_ChapSet_SplitChaps and their binding to the
// panel logic (TSplit_Chaps).
#include "editors/SplitChapsPanel.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>

#include <functional>

class TPageBuilder;
class TFrm_mrv;

#define SPLITCHAPS_PANEL_CONTROLS(X) \
    X(QLabel, Lbl_SplitChaps_ActionRange) \
    X(QCheckBox, ChB_SplitChaps_AllTabs) \
    X(QCheckBox, ChB_SplitChaps_Load) \
    X(QCheckBox, ChB_SplitChaps_Save) \
    X(QLabel, Lbl_SplitOptions) \
    X(QComboBox, CoB_SplitChaps_Options) \
    X(QSpinBox, SpE_SplitChaps_XChaps) \
    X(QLabel, Lbl_SplitChaps_EditionNr) \
    X(QSpinBox, SpE_SplitChaps_EditionNr) \
    X(QLabel, Lbl_SplitChaps_List) \
    X(QTreeView, VST_SplitChaps) \
    X(QLabel, Lbl_SplitChaps_Start) \
    X(QLabel, Lbl_SplitChaps_End) \
    X(QSpinBox, SpE_SplitChaps_Start) \
    X(QSpinBox, SpE_SplitChaps_End) \
    X(TSpeedButton, SpB_SplitChaps_Add) \
    X(TSpeedButton, SpB_SplitChaps_Edit) \
    X(TSpeedButton, SpB_SplitChaps_Del) \
    X(QLineEdit, LaE_SplitChaps_NewName) \
    X(QPushButton, BiB_SplitChaps_Split_Exit) \
    X(QPushButton, BiB_SplitChaps_Split) \
    X(QPushButton, BiB_SplitChaps_Exit)

MORVANE_CONTROL_SET(TSplitChapsControls, SPLITCHAPS_PANEL_CONTROLS)

// Makes the panel's named controls on its tab sheet (TaS_ChapSet_SplitChaps), registers them
// and returns them bound.
TSplitChapsControls BuildSplitChapsPage(TPageBuilder &b, TTabSheet *page);

// The panel: logic plus controls. `editor` answers the active chapter editor (none while no
// split-capable editor is shown); `chapEdits` holds the chapter-settings page control and its
// tabs.
class TSplitChapsPanelUi : public QObject, public ISplitPanelView
{
    Q_OBJECT
public:
    TSplitChapsPanelUi(const TSplitChapsControls &controls, const TChapEditsPageControls &chapEdits,
                       std::function<ISplitEditor *()> editor, QObject *parent = nullptr);
    ~TSplitChapsPanelUi() override;

    TSplit_Chaps &Logic() { return m_logic; }
    // The feature bar's button and the feature-OK keys.
    void Toggle();
    void Apply(bool exitAfter);
    void Close();

    // ISplitPanelView
    void ShowModeControls(TSplitMode mode) override;
    void SetLoadChecked(bool checked) override;
    void SetSaveChecked(bool checked) override;
    void FocusSplitListRow(int row) override;
    void ShowPanel(const QString &caption, bool editionControls) override;
    void HidePanel(TMorvanes editor) override;

private:
    int focusedRow() const;
    TSplitChapsControls m_c;
    TChapEditsPageControls m_chapEdits;
    std::function<ISplitEditor *()> m_editor;
    TSplit_Chaps m_logic;
    // The list may go before the panel when the window frees its children.
    QPointer<QTreeView> m_list;
};

// Builds the panel on the window's split page; the feature bar opens and closes it, the
// window's feature-OK keys and its own buttons split.
void MakeSplitChapsPanel(TFrm_mrv *window);
