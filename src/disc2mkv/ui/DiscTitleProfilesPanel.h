#pragma once
// The disc title profiles panel of the side window: the stored track layouts of the current
// disc kind, each with how well it fits the title in hand; the user chooses one to apply,
// renames, reorders and deletes them. Both disc pages open it modally.
#include "disc2mkv/DiscTitleProfiles.h"
#include "shell/RowMoveListModel.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QTreeView>

#include <functional>
#include <memory>

class TFrm_DFF;

#define DISC_TITLE_PROFILES_CONTROLS(X) \
    X(QTreeView, VST_DiscTitleProfiles) \
    X(QLineEdit, LaE_DTProfiles_Name) \
    X(TSpeedButton, SpB_DTProfiles_ChangeName) \
    X(QLabel, Lbl_DTProfiles_Tracks) \
    X(QPlainTextEdit, Mem_DTProfiles_Tracks)

MORVANE_CONTROL_SET(TDiscTitleProfilesControls, DISC_TITLE_PROFILES_CONTROLS)

// Image of a profile's row by its match value (-1: none).
int MatchImageIndex(int matchValue);
// Where a dragged row at `from` lands: `row` is the insertion row Qt reports between rows (-1
// for none), `onRow` the row dropped on (-1 for none); -1 when the drop is refused.
int ProfileDropPosition(int from, int row, int onRow, int count);

// One row per profile of the store's current kind.
class TDiscTitleProfilesModel : public TRowMoveListModel
{
    Q_OBJECT
public:
    explicit TDiscTitleProfilesModel(QObject *parent);

    void SetStore(TDiscTitleProfiles *store) { m_store = store; }
    void Refill();
    void RepaintAll();
    // The row being dragged (the focused one), set by the panel when a drag starts.
    int DragRow = -1;
    // Moves a profile in the store; set by the panel.
    std::function<void(int from, int to)> OnMove;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

protected:
    // The focused row moves, whatever else the view collected.
    int DraggedRow(const QModelIndexList &indexes) const override
    {
        return DragRow >= 0 ? DragRow : TRowMoveListModel::DraggedRow(indexes);
    }
    int DropPosition(int from, int row, int onRow) const override
    {
        return ProfileDropPosition(from, row, onRow, rowCount());
    }
    void MoveDroppedRow(int from, int to) override
    {
        if (OnMove)
            OnMove(from, to);
    }

private:
    TDiscTitleProfiles *m_store = nullptr;
};

class TDisc_Title_Profiles : public QObject
{
    Q_OBJECT
public:
    // The store of folder/DiscTitleProfiles.dtp.
    TDisc_Title_Profiles(TFrm_DFF &window, const QString &folder);
    ~TDisc_Title_Profiles() override;

    const TDiscTitleProfilesControls &Controls() const { return m_c; }
    TDiscTitleProfiles &Store() { return *m_store; }
    TDiscTitleProfilesModel *Model() const { return m_model; }
    bool Chosen() const { return m_chosen; }
    TTitleProfile *ChosenProfile() const { return m_chosenProfile; }
    TTitleProfile *FocusedProfile() const { return m_focused; }

    // Prepares the panel for the active disc page; in add mode the reference is taken into the
    // store as its first profile. False when the profiles could not be read.
    bool Show(std::unique_ptr<TTitleProfile> &reference, bool addMode);
    void ChooseSelected();
    void DeleteSelected();
    void RenameSelected();
    void KeyAction(const QString &action);
    static QString TracksDescription(const TTitleProfile &profile);

private:
    void focusChanged();
    void selectRow(int row);
    void moveProfile(int from, int to);

    TFrm_DFF &m_window;
    TDiscTitleProfilesControls m_c;
    TDiscTitleProfilesModel *m_model = nullptr;
    std::unique_ptr<TDiscTitleProfiles> m_store;
    bool m_busy = false;
    int m_pageShownLast = -1;
    bool m_chosen = false;
    TTitleProfile *m_focused = nullptr;
    TTitleProfile *m_chosenProfile = nullptr;
};

// Shows the panel modally for the active disc page (the controller and its store are made on
// first use, in the user files folder); on a read failure the store's error text instead.
void ShowDiscTitleProfiles(std::unique_ptr<TTitleProfile> &reference, bool addMode);
// Writes the store when it was changed.
bool SaveDiscTitleProfiles(TDisc_Title_Profiles *controller);
// The controller once made.
TDisc_Title_Profiles *DiscTitleProfilesController();
