#pragma once
// The disc-files panel of the side window: the scanned Blu-ray playlists and DVD titles with
// their filters, the automatic load and the loads into the active editor.
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"
#include "sources/DiscFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QObject>
#include <QTreeView>

class TFrm_DFF;
class TPageBuilder;
class TBlurayListModel;
class TDVDTreeModel;
class QSortFilterProxyModel;

#define DISC_FILES_CONTROLS(X) \
    X(TPageControl, PgC_DiskFiles) \
    X(TTabSheet, TaS_DF_Bluray) \
    X(QLabel, Lbl_DF_Bluray_mpls) \
    X(QLabel, Lbl_DF_Bluray_mplsAll) \
    X(QLabel, Lbl_DF_Bluray_mplsHide) \
    X(QLabel, Lbl_DF_Bluray_mplsShow) \
    X(QTreeView, VST_DF_Bluray) \
    X(TTabSheet, TaS_DF_DVD) \
    X(QLabel, Lbl_DF_DVD_ifo) \
    X(QLabel, Lbl_DF_DVD_ifoAll) \
    X(QLabel, Lbl_DF_DVD_ifoHide) \
    X(QLabel, Lbl_DF_DVD_ifoShow) \
    X(QTreeView, VST_DF_DVD) \
    X(QLabel, Lbl_DF_Hide) \
    X(QCheckBox, ChB_DF_HideLessMin) \
    X(QComboBox, CoB_DF_HideLessMin) \
    X(QCheckBox, ChB_DF_HideLessChaps) \
    X(QComboBox, CoB_DF_HideLessChaps) \
    X(QCheckBox, ChB_DF_HideMoreChaps) \
    X(QComboBox, CoB_DF_HideMoreChaps) \
    X(QCheckBox, ChB_DF_HideIFO) \
    X(QLabel, Lbl_DF_LastChap) \
    X(QCheckBox, ChB_DF_LastChap) \
    X(QComboBox, CoB_DF_LastChap) \
    X(QLabel, Lbl_DF_m2tsIgnore) \
    X(QCheckBox, ChB_DF_m2tsIgnoreFirst) \
    X(QComboBox, CoB_DF_m2tsIgnoreFirst) \
    X(QCheckBox, ChB_DF_m2tsIgnoreLast) \
    X(QComboBox, CoB_DF_m2tsIgnoreLast) \
    X(TPanel, Pan_DF_XBar) \
    X(TSpeedButton, SpB_DF_LoadSelected) \
    X(TSpeedButton, SpB_DF_LoadVisible) \
    X(TSpeedButton, SpB_DF_LoadAll) \
    X(TSpeedButton, SpB_DF_AutoLoad) \
    X(TSpeedButton, SpB_DF_DelFiles) \
    X(TSpeedButton, SpB_DF_AutoExit) \
    X(TSpeedButton, SpB_DF_Exit)

MORVANE_CONTROL_SET(TDiscFilesControls, DISC_FILES_CONTROLS)

class TDiscFilesPanel : public QObject
{
    Q_OBJECT
public:
    TDiscFilesPanel(TFrm_DFF &window, TPageBuilder &b, TPanel *panel);
    ~TDiscFilesPanel() override;

    const TDiscFilesControls &Controls() const { return m_c; }
    TBlurayListModel *BlurayModel() const { return m_bluray; }
    TDVDTreeModel *DVDModel() const { return m_dvd; }

    void ShowBlurayFiles(const QStringList &files, bool onlyShow);
    void ShowDVDFiles(const QStringList &files, bool onlyShow, bool keepPage);
    void SelectDiscPage(TDiscType kind);
    void FillBlurayList();
    void FillDVDTree();

    // The three loads of the current page (none before a page was chosen).
    void LoadSelected();
    void LoadVisible();
    void LoadAll();
    void CycleAutoLoad();
    void ToggleDelFiles();
    void ToggleAutoExit();
    // Key actions of the disc-files bindings; false for names without an operation.
    bool KeyAction(const QString &action);
    void FocusTree();

private:
    TDisc_Files *files() const;
    void prepare();
    void putSwitches();
    void setGlyph(TSpeedButton *button, int image);
    // The on and off images of the two switch buttons.
    void setSwitchGlyph(TSpeedButton *button, bool on);
    void toggleSwitch(bool TDisc_Files::*option, TSpeedButton *button);
    void loadList(bool all);
    // Binds the captions that follow the page, the auto-load option and the counts.
    void updateCaptions();
    void showFiles(TDiscType kind, const QStringList &list, bool onlyShow, bool keepPage);
    void afterScan(TDiscType kind);
    void finishLoad(const TDiscLoadResult &result, bool selected);
    TDiscLoadTarget target() const;
    void comboChanged(QComboBox *combo, qint32 &value, QCheckBox *check, bool clip);
    void switchChanged();

    TFrm_DFF &m_window;
    TDiscFilesControls m_c;
    TBlurayListModel *m_bluray = nullptr;
    TDVDTreeModel *m_dvd = nullptr;
    QSortFilterProxyModel *m_blurayView = nullptr;
    QSortFilterProxyModel *m_dvdView = nullptr;
    bool m_prepared = false;
};
