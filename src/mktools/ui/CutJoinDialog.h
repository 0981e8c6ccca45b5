#pragma once
// The cut-and-join dialog: the cut-and-join panel of the side window, shown modally over the
// TCutting_Join of one DVD title or Blu-ray playlist. The user picks the cutting mode, enters
// cut times (typed or taken from DGIndexNV's key frames), sees the parts and marks those to join.
#include "model/CuttingJoin.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTreeView>

class TFrm_DFF;
class TDGIndexNVThread;

#define CUT_JOIN_CONTROLS(X) \
    X(QComboBox, CoB_Cut_Join_Mode) \
    X(QLineEdit, LaE_Cut_Join_CutTime) \
    X(TSpeedButton, SpB_Cut_Join_CutTimeAdd) \
    X(TSpeedButton, SpB_Cut_Join_CutTimeDel) \
    X(QTreeView, VST_Cut_Join_CutTimes) \
    X(QCheckBox, ChB_Cut_Join_PartsDirect) \
    X(QCheckBox, ChB_Cut_Join_PartsAuto) \
    X(QTreeView, VST_Cut_Join_Parts) \
    X(QLineEdit, LaE_Cut_Join_NewPlaytime) \
    X(TSpeedButton, SpB_Cut_Join_DGI_Create) \
    X(TSpeedButton, SpB_Cut_Join_DGI_Load) \
    X(TSpeedButton, SpB_Cut_Join_DGI_Exit) \
    X(QLabel, Lbl_Cut_Join_DGI_KeyFrames) \
    X(QLabel, Lbl_Cut_Join_Mode) \
    X(QLabel, Lbl_Cut_Join_CutTimes) \
    X(QLabel, Lbl_Cut_Join_Parts) \
    X(QTreeView, VST_Cut_Join_DGI_KeyFrames) \
    X(TSpeedButton, SpB_Cut_Join_OK) \
    X(TSpeedButton, SpB_Cut_Join_Exit)

MORVANE_CONTROL_SET(TCutJoinControls, CUT_JOIN_CONTROLS)

// The three lists over the settings being edited. Each reads the settings at paint time; the
// controller resets a model after it changed the settings behind it.
class TCutJoinListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TKind { CutTimes, Parts, KeyFrames };
    TCutJoinListModel(TKind kind, QObject *parent);

    void SetCutting(TCutting_Join *cutting);
    void Refill();
    void RepaintAll();
    // Icons of column 0: start/end of a range for cut times, selected/not for parts.
    QIcon Image1, Image2;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TKind m_kind;
    TCutting_Join *m_cutting = nullptr;
};

class TCutJoin : public QObject, public TMorvane
{
    Q_OBJECT
public:
    // Where a left click toggles a part: the part's image.
    static constexpr int PartImageLeft = 19;
    static constexpr int PartImageRight = 39;
    static constexpr int KeyFrameHeaderHeight = 20;

    explicit TCutJoin(TFrm_DFF &window);
    ~TCutJoin() override;

    bool Loading = false;
    TCutting_Join *Cutting = nullptr;
    bool IndexRunning = false;
    bool IndexCancel = false;

    const TCutJoinControls &Controls() const { return m_c; }
    TCutJoinListModel *CutTimesModel() const { return m_times; }
    TCutJoinListModel *PartsModel() const { return m_parts; }
    TCutJoinListModel *KeyFramesModel() const { return m_keys; }

    // Fills the panel for the settings (unless they are the ones shown last) and shows it.
    void Show(TCutting_Join *cutting);
    void SetCutMode();
    void AddCutTime();
    void DeleteCutTime();
    void SetJoinParts();
    void SetAutoParts();
    void LoadDGIndexFrames(const QString &file = QString());
    void CreateDGIndexFile(bool rightButton);
    // "NO cutting": cutting off, the cut times stay.
    void Cancel();
    void PartsMouseUp(Qt::MouseButton button, const QPoint &pos);
    void KeyFrameFocusChanged();
    void KeyFramesMouseUp(Qt::MouseButton button, const QPoint &pos);

private:
    void loadControls();
    void applyMode(int item);
    void showNewPlayTime();
    void refillParts();
    void refillKeyFrames();
    void setGreyed(QTreeView *view, bool greyed);
    void selectRow(QTreeView *view, int row);
    void indexProgress(TDGIndexNVThread *thread);
    void indexEnd(TDGIndexNVThread *thread);

    TFrm_DFF &m_window;
    TCutJoinControls m_c;
    TCutJoinListModel *m_times = nullptr;
    TCutJoinListModel *m_parts = nullptr;
    TCutJoinListModel *m_keys = nullptr;
    QPointer<TDGIndexNVThread> m_thread;
    bool m_prepared = false;
};

// Shows the cut-and-join dialog modally for a title's settings (the controller is made on first
// use and lives with the side window). Nothing without a side window.
void ShowCutJoinDialog(TCutting_Join *cutting);
// The controller once made (for tests and the composition root).
TCutJoin *CutJoinController();
