#pragma once
// The split panel's controls on the tab sheet TaS_ChapSet_SplitChaps and their binding to the
// panel logic (TSplit_Chaps).
#include "editors/SplitChapsPanel.h"

#include <QObject>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeView;
class TPageBuilder;
class TPageControl;
class TSpeedButton;
class TTabSheet;
class TComponentRegistry;

struct TSplitChapsControls
{
    TTabSheet *Page = nullptr;
    QCheckBox *AllTabs = nullptr;
    QComboBox *Options = nullptr;
    QLabel *XChapsLabel = nullptr;
    QSpinBox *XChaps = nullptr;
    QCheckBox *Save = nullptr;
    QCheckBox *Load = nullptr;
    QLabel *EditionNrLabel = nullptr;
    QSpinBox *EditionNr = nullptr;
    QLabel *ListLabel = nullptr;
    QTreeView *List = nullptr;
    QLabel *StartLabel = nullptr;
    QSpinBox *Start = nullptr;
    QLabel *EndLabel = nullptr;
    QSpinBox *End = nullptr;
    TSpeedButton *Add = nullptr;
    TSpeedButton *Edit = nullptr;
    TSpeedButton *Del = nullptr;
    QLineEdit *NewName = nullptr;
    QPushButton *Split = nullptr;
    QPushButton *SplitExit = nullptr;
    QPushButton *Exit = nullptr;
};

// Makes the panel's named controls on its tab sheet and registers them.
TSplitChapsControls BuildSplitChapsPage(TPageBuilder &b, TTabSheet *page);

// The panel: logic plus controls. `editor` answers the active chapter editor (none while no
// split-capable editor is shown); `settings` is the chapter-settings page control.
class TSplitChapsPanelUi : public QObject, public ISplitPanelView
{
    Q_OBJECT
public:
    TSplitChapsPanelUi(const TSplitChapsControls &controls, TComponentRegistry &registry,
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int focusedRow() const;
    TSplitChapsControls m_c;
    TComponentRegistry &m_registry;
    std::function<ISplitEditor *()> m_editor;
    TSplit_Chaps m_logic;
};
