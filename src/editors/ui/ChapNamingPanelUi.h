/*
 * Lists the widgets of the chapter naming panel and declares the view class that stands between
 * them and the panel logic. BuildChapNamingPage returns the controls of a sheet as one struct,
 * which TChapNamingPanelUi takes together with the controls of the chapter edits page. The logic
 * reaches the window through the IChapNamingView overrides, and events travel the other way
 * through the handlers that Connect sets. Connect is a separate step after construction, because
 * the constructor is not given the panel.
 */
#pragma once
// The chapter naming panel's controls on the tab sheet TaS_ChapSet_Naming and the view the
// panel logic (TChapNamingPanel) drives. Events come through the window's named handlers.
#include "editors/ChapNamingPanel.h"
#include "langtags/ui/LanguageCombos.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QSpinBox>

class TFrm_mrv;
class TPageBuilder;

// One list pairs each control's class with its name, and the control set below is made from it, so
// a control is added or dropped here. A backslash has to end each line but the last, and a //
// comment inside the list would swallow the entries after it.
#define CHAPNAMING_PANEL_CONTROLS(X) \
    X(QLabel, Lbl_ChapNaming_Name) \
    X(QComboBox, CoB_ChapNaming_Name1) \
    X(TSpeedButton, SpB_ChapNaming_Name1_Favs) \
    X(QCheckBox, ChB_ChapNaming_KeepOrgName) \
    X(QCheckBox, ChB_ChapNaming_Numbering) \
    X(QComboBox, CoB_ChapNaming_Type) \
    X(QLabel, Lbl_ChapNaming_MinNumbers) \
    X(QLabel, Lbl_ChapNaming_ActionRange) \
    X(QLabel, Lbl_ChapNaming_NamesChangesFor) \
    X(QSpinBox, SpE_ChapNaming_MinNumbers) \
    X(QCheckBox, ChB_ChapNaming_NameFirst) \
    X(QCheckBox, ChB_ChapNaming_StopNameListEmpty) \
    X(QPushButton, BiB_ChapNaming_Namelist) \
    X(QComboBox, CBE_ChapNaming_ActionRange) \
    X(QSpinBox, SpE_ChapNaming_RangeCountFix) \
    X(QLabel, Lbl_ChapNaming_StartNumber) \
    X(QSpinBox, SpE_ChapNaming_StartNumber) \
    X(QCheckBox, ChB_ChapNaming_ApplyAllTab) \
    X(QCheckBox, ChB_ChapNaming_NameListGlobal) \
    X(QCheckBox, ChB_ChapNaming_NewDisplay) \
    X(TPanel, Pan_ChapNaming_Matroska) \
    X(QComboBox, CBE_ChapNaming_Matroska_LangIETFReplace) \
    X(QLabel, Lbl_ChapNaming_Matroska_LanguageReplace) \
    X(QCheckBox, ChB_ChapNaming_SkipHidden) \
    X(QCheckBox, ChB_ChapNaming_SkipDisabled) \
    X(TDivider, DvB_ChapNaming_Matroska_Set_Lng) \
    X(QComboBox, CBE_ChapNaming_Matroska_Set_LangsIETF) \
    X(QLabel, Lbl_ChapNaming_Matroska_Set_Language) \
    X(QPushButton, BiB_ChapNaming_Matroska_Set_Lng_OK) \
    X(QPushButton, BiB_ChapNaming_Matroska_Set_Lng_OKExit) \
    X(QPushButton, BiB_ChapNaming_Matroska_Set_ALL) \
    X(TPanel, Pan_ChapNaming_AVCHD) \
    X(QLineEdit, LaE_ChapNaming_Name2) \
    X(TSpeedButton, SpB_ChapNaming_Name2_Favs) \
    X(QLineEdit, LaE_ChapNaming_Name3) \
    X(TSpeedButton, SpB_ChapNaming_Name3_Favs) \
    X(QLineEdit, LaE_ChapNaming_Name4) \
    X(TSpeedButton, SpB_ChapNaming_Name4_Favs) \
    X(QCheckBox, ChB_ChapNaming_Thumbnail_Use) \
    X(QComboBox, CoB_ChapNaming_Thumbnail_Zeile) \
    X(QCheckBox, ChB_ChapNaming_NamesChangesFor_Line1) \
    X(QCheckBox, ChB_ChapNaming_NamesChangesFor_Line2) \
    X(QCheckBox, ChB_ChapNaming_NamesChangesFor_Line3) \
    X(QCheckBox, ChB_ChapNaming_NamesChangesFor_Line4) \
    X(QPushButton, BiB_ChapNaming_OK) \
    X(QPushButton, BiB_ChapNaming_OKExit) \
    X(QPushButton, BiB_ChapNaming_Exit)

MORVANE_CONTROL_SET(TChapNamingControls, CHAPNAMING_PANEL_CONTROLS)

TChapNamingControls BuildChapNamingPage(TPageBuilder &b, TTabSheet *page);

// As a QObject it is deleted together with its parent when one is given. The logic knows it only
// as an IChapNamingView, so a new request from the logic to the window needs a method in both
// classes.
class TChapNamingPanelUi : public QObject, public IChapNamingView
{
public:
    TChapNamingPanelUi(const TChapNamingControls &controls, const TChapEditsPageControls &chapEdits, QObject *parent = nullptr);
    // Sets the window's named handlers of the panel to `panel` (which must outlive the window).
    void Connect(TChapNamingPanel &panel);

    void FillControls(const TChapNaming &options) override;
    void ShowPanel(TMorvanes editor, const QStringList &ranges) override;
    void HidePanel(TMorvanes editor) override;
    void ShowRangeSpins(bool count, bool startNumber) override;
    QString ChooseNameListFile() override;
    int StepRange(bool down) override;
    void MarkLanguages(const QStringList &tags) override;
    // The adapter is a member of this object: the caller must not delete it or use it after this
    // view is gone.
    ILanguageCombo *ReplaceLanguageBox() override { return &m_replace; }
    ILanguageCombo *SetLanguageBox() override { return &m_set; }
    QString NameLine(int line) const override;
    void ShowNameLine(int line, const QString &text) override;

private:
    // A press or a closing list with the mouse over the image column toggles the selected tag.
    void toggleAtImageColumn(TChapNamingPanel &panel, bool dropAgain);
    void enableNumbering(bool on);
    void enableThumbnailLine(int line, bool enable);
    // Held by value, so the structs passed to the constructor need not live on.
    TChapNamingControls m_c;
    TChapEditsPageControls m_chapEdits;
    // Both adapters live as long as the view, since the two language box getters hand out their
    // addresses.
    TLanguageComboAdapter m_replace;
    TLanguageComboAdapter m_set;
};

// The naming tool with its panel on the window (none: the logic alone).
IChapNaming *MakeChapNaming(TFrm_mrv *window);
