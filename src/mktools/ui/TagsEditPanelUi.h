#pragma once
// The edit page beside the tags tree (TaS_MT_Edit_MkTags): the Tags, Targets and SimpleTag
// panels, filled from the focused element and writing every change into the tags tree, alone
// or over the action range in this tab or all tabs.
#include "model/TimesEx.h" // TActionRange

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTreeView;
class TTagsTargetUidModel;
class TTargetsClass;
class QPushButton;
class TComponentRegistry;
class TImageList;
class TMT_Tags;
class TPanel;
class TPageControl;
class TSpeedButton;
class TTabSheet;

class TTagsEditPanelUi : public QObject
{
    Q_OBJECT
public:
    TTagsEditPanelUi(TMT_Tags &editor, TPageControl *settings, TTabSheet *page, TComponentRegistry &registry,
                     const TImageList *images, QObject *parent = nullptr);

    // Fills the panels from the focused element of the current tab.
    void Refill();

    // The edits (also run by the key actions).
    void SetTargetTypeValue();
    void SetTargetType();
    void AddTargetUID(int position);
    void EditTargetUID();
    void DeleteTargetUID();
    void ClearTargetUIDs();
    void SelectTargetUIDItem();
    void SetTargetUIDKind();
    void CheckTargetUIDText();
    void SetSimpleTagName();
    void SetSimpleTagKind();
    void SetSimpleTagValue();
    void SetSimpleTagDefault();
    void SetSimpleTagLanguage();
    void EditSimpleTagLanguage(Qt::MouseButton button);
    void ConsolidateSimpleTags();
    // "Focus - Tag Main Edit": the value edit of a SimpleTag, else the UID edit of a Targets.
    void FocusMainEdit();
    // The key actions of the edit fields by sub-component and action name.
    void RunFieldAction(const QString &subComponent, const QString &action);
    // The text favourites for the name (nameButton) or the value.
    void OpenTagTextFavorites(bool nameButton);

    // Controls (named as the components).
    TPanel *Pan_MT_Edit_Tags = nullptr;
    QLabel *Lbl_MT_Edit_Tags_ActRng = nullptr;
    QCheckBox *ChB_MT_Edit_Tags_ActRng = nullptr;
    QCheckBox *ChB_MT_Edit_Tags_ActRngALL = nullptr;
    QLabel *Lbl_MT_Edit_Tags_TagCountMax = nullptr;
    QSpinBox *SpE_MT_Edit_Tags_TagCountMax = nullptr;
    QPushButton *BiB_MT_Edit_Tags_ConsolidateSimpleTag = nullptr;

    TPanel *Pan_MT_Edit_TagTarget = nullptr;
    QLabel *Lbl_MT_Edit_TagTargetTypeValue = nullptr;
    QComboBox *CoB_MT_Edit_TagTargetTypeValue = nullptr;
    QLabel *Lbl_MT_Edit_TagTargetType = nullptr;
    QComboBox *CBE_MT_Edit_TagTargetType = nullptr;
    QLabel *Lbl_MT_Edit_TagTargetUIDType = nullptr;
    QComboBox *CBE_MT_Edit_TagTargetUIDType = nullptr;
    QLabel *Lbl_MT_Edit_TagTargetUID = nullptr;
    QLineEdit *LaE_MT_Edit_TagTargetUID = nullptr;
    TSpeedButton *SpB_MT_AktionBar_TargetsAdd = nullptr;
    TSpeedButton *SpB_MT_AktionBar_TargetsEdit = nullptr;
    TSpeedButton *SpB_MT_AktionBar_TargetsDelete = nullptr;
    TSpeedButton *SpB_MT_AktionBar_TargetsClear = nullptr;
    QLabel *Lbl_MT_Edit_TagTargetUIDs = nullptr;
    QTreeView *LiV_MT_Edit_TagTargetUIDs = nullptr;
    QLabel *Lbl_MT_Edit_TagTargets_ActRng = nullptr;
    QComboBox *CBE_MT_Edit_TagTargets_ActRngOptions = nullptr;
    QSpinBox *SpE_MT_Edit_TagTargets_RangeCountFix = nullptr;
    QCheckBox *ChB_MT_Edit_TagTargets_ActRngALL = nullptr;

    TPanel *Pan_MT_Edit_TagSimpleTag = nullptr;
    QLabel *Lbl_MT_Edit_TagSimpleTag_Name = nullptr;
    QComboBox *CoB_MT_Edit_TagSimpleTag_Name = nullptr;
    QRadioButton *RaB_MT_Edit_TagSimpleTag_String = nullptr;
    QRadioButton *RaB_MT_Edit_TagSimpleTag_Binary = nullptr;
    QLabel *Lbl_MT_Edit_TagSimpleTag_StringBinary = nullptr;
    QLineEdit *LaE_MT_Edit_TagSimpleTag_StringBinary = nullptr;
    TSpeedButton *SpB_MT_Edit_TagSimpleTag_NameFavs = nullptr;
    TSpeedButton *SpB_MT_Edit_TagSimpleTag_StringBinaryFavs = nullptr;
    QCheckBox *ChB_MT_Edit_TagSimpleTag_LngDef = nullptr;
    QLabel *Lbl_MT_Edit_TagSimpleTag_Lng = nullptr;
    QComboBox *CBE_MT_Edit_TagSimpleTag_LngIETF = nullptr;
    QLabel *Lbl_MT_Edit_TagSimpleTag_ActRng = nullptr;
    QComboBox *CBE_MT_Edit_TagSimpleTag_ActRngOptions = nullptr;
    QSpinBox *SpE_MT_Edit_TagSimpleTag_RangeCountFix = nullptr;
    QCheckBox *ChB_MT_Edit_TagSimpleTag_ActRngALL = nullptr;

    bool TagsRange = false;
    bool TagsAllTabs = false;
    bool TargetsAllTabs = false;
    bool SimpleTagAllTabs = false;
    // Which elements a Targets or SimpleTag edit reaches: the range boxes and their counts.
    TActionRange TargetsEditRange = arNone;
    TActionRange SimpleTagEditRange = arNone;
    int TargetsEditCount = 1;
    int SimpleTagEditCount = 1;

private:
    // The mouse over a control: its help, and the UID bar's highlight.
    void controlEntered(QObject *watched);
    void build(TTabSheet *page, TComponentRegistry &registry, const TImageList *images);
    void showPanel(TPanel *panel, const QString &caption);
    void fillUidList();
    TTargetsClass *currentTargets() const;
    int currentUidRow() const;
    void selectUidRow(int row);
    void fillTargetTypes(int valueIndex);
    void finish(const QString &errors, bool ranged, int okText);
    void setEditColor(QLineEdit *edit, int state); // 0 white, 1 warning, 2 error
    bool uidInvalid() const;

    QWidget *m_uidBar = nullptr;
    TTagsTargetUidModel *m_uids = nullptr;
    TMT_Tags &m_editor;
    TPageControl *m_settings;
    TTabSheet *m_page;
    const TImageList *m_images;
    bool m_busy = false;
    QString m_lastLanguage;
};
