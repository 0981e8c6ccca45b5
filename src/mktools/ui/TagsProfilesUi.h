#pragma once
// The tags profiles page beside the tags editor (TaS_MT_Edit_MTProfiles): the profiles of the
// profiles folder in the user's order, adding the current tab as a profile, renaming, deleting,
// reordering by drag and drop, and applying or appending a profile to one or every tags tab.
#include "mktools/TagsProfilesPanel.h"

#include <QAbstractListModel>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TComponentRegistry;
class TImageList;
class TMT_Tags;
class TMkTagsProfiles;
class TPageControl;
class TPanel;
class TSpeedButton;
class TTabSheet;

// The profiles of the store, one row each, in store order.
class TTagsProfilesModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TTagsProfilesModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    void SetStore(TMatroskaTagsProfiles *store);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    void Reset();

private:
    TMatroskaTagsProfiles *m_store = nullptr;
};

class TTagsProfilesView : public QTreeView
{
    Q_OBJECT
public:
    TTagsProfilesView(TMkTagsProfiles &panel, QWidget *parent = nullptr);

protected:
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TMkTagsProfiles &m_panel;
};

// The ten switches as a list that stays open while the images are clicked.
class TUseTagValues_PoM : public QMenu
{
    Q_OBJECT
public:
    TUseTagValues_PoM(const TImageList *images, QWidget *parent = nullptr);
    void ShowUseTagValues(TUseTagValues *use, const QPoint &at);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateImages();
    const TImageList *m_images;
    TUseTagValues *m_use = nullptr;
};

class TMkTagsProfiles : public QObject
{
    Q_OBJECT
public:
    TMkTagsProfiles(TMT_Tags &editor, TPageControl *settings, TTabSheet *page, TComponentRegistry &registry,
                    const TImageList *images, QObject *parent = nullptr);
    ~TMkTagsProfiles() override;

    void ApplyProfile(bool useLast);
    void AppendProfile(bool useLast);
    void AddProfile();
    void RenameProfile();
    void DeleteProfile();
    void MoveProfile(int source, int target);
    bool ValidateName(const QString &name);
    void HotkeyAction(QObject *sender, int key, int shift);
    void ShowTagsProfilesHelp(QObject *control);
    void ShowUseTagValues();
    // Replaces the store by one for the folder.
    void ChangeFolder(const QString &folder);
    // The first profile focused and selected; the tree takes the focus when asked.
    void FocusFirst(bool takeFocus);
    // What the store's reading could not read (the order file that is no file, a profile that
    // is no tags file), said in a box; nothing when it read everything.
    void SayReadErrors();

    TMatroskaTagsProfiles *Store() const { return m_store.get(); }
    TMatroskaTagsProfile *CurrentProfile() const { return m_current; }
    TMatroskaTagsProfile *LastProfile() const { return m_last; }
    int CurrentIndex() const { return m_currentIndex; }
    TUseTagValues Switches;

    TTagsProfilesView *VST_MkTagsProfiles = nullptr;
    QLabel *Lbl_MkTagsProfiles_ActRng = nullptr;
    QCheckBox *ChB_MkTagsProfiles_ActRngALL = nullptr;
    TSpeedButton *SpB_MkTagsProfiles_ApplyData = nullptr;
    TSpeedButton *SpB_MkTagsProfiles_Append = nullptr;
    TSpeedButton *SpB_MkTagsProfiles_NameChange = nullptr;
    TSpeedButton *SpB_MkTagsProfiles_Add = nullptr;
    TSpeedButton *SpB_MkTagsProfiles_Del = nullptr;
    QLabel *Lbl_MkTagsProfiles_Name = nullptr;
    QLineEdit *LaE_MkTagsProfiles_Name = nullptr;
    QLabel *Lbl_MkTagsProfiles_Info = nullptr;
    QPlainTextEdit *Mem_MkTagsProfiles_Info = nullptr;
    TUseTagValues_PoM *CBE_MkTags_UseTagValues = nullptr;

private:
    void build(TTabSheet *page, TComponentRegistry &registry);
    void focusChanged();
    void focusRow(int row);
    void setStore(std::unique_ptr<TMatroskaTagsProfiles> store);

    TMT_Tags &m_editor;
    QPointer<TPageControl> m_settings;
    const TImageList *m_images;
    std::unique_ptr<TMatroskaTagsProfiles> m_store;
    TTagsProfilesModel *m_model = nullptr;
    TMatroskaTagsProfile *m_current = nullptr;
    TMatroskaTagsProfile *m_last = nullptr;
    int m_currentIndex = -1;
    bool m_allTabs = false;
    bool m_updating = false;
};

// The panel, none before the first OpenTagsProfiles.
TMkTagsProfiles *TagsProfilesPanel();
// Makes the panel on first use and shows its page.
void OpenTagsProfiles(TMT_Tags &editor);
