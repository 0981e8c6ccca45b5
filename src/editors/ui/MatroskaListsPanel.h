#pragma once
// The tracks and processes pages of a chapter: the track-UID list and the two-level process
// tree over the focused atom, with their edits and buttons.
#include "MatroskaAtomModel.h"
#include "editors/MatroskaEditorSettings.h" // TMatroskaList

#include <QAbstractItemModel>
#include <QIcon>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class QWidget;
class TChapterAtom;
class TMatroska;

// Top-level rows are processes, their children the commands.
class TProcessModel : public TAtomListModel<QAbstractItemModel>
{
    Q_OBJECT
public:
    using TAtomListModel::TAtomListModel;
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void RowChanged(const QModelIndex &index);
};

// Set while the program itself sets column widths of the names, track and process lists, so
// that only the user's resizing is kept in the settings.
bool &MatroskaListResizing();
// Widths, shown columns and the language column's place of a list from the settings; the
// filling column takes the room the others leave.
void ApplyMatroskaListColumns(QTreeView *tree, TMatroskaList list);
// Applies the columns whenever the tree is resized and keeps the widths the user gives them.
void WatchMatroskaListColumns(QTreeView *tree, TMatroskaList list);

class TMatroskaListsPanel : public QObject
{
    Q_OBJECT
public:
    // `headerMenu` is the window's process-header menu (one of our own without a window).
    TMatroskaListsPanel(TMatroska &editor, QWidget *tracksPage, QWidget *processPage,
                        std::function<QIcon(int)> image = {}, QMenu *headerMenu = nullptr);

    QTreeView *Tracks = nullptr;
    TAtomTableModel *TracksModel = nullptr;
    QLineEdit *TrackUID = nullptr, *TrackComment = nullptr;
    QToolButton *TrackAdd = nullptr, *TrackDelete = nullptr, *TrackLoad = nullptr;
    QWidget *TracksBar = nullptr; // the bar panel of the track buttons
    QTreeView *Processes = nullptr;
    TProcessModel *ProcessModel = nullptr;
    QLabel *CodecTimeLabel = nullptr, *DataLabel = nullptr;
    QComboBox *CodecTime = nullptr;
    QLineEdit *Data = nullptr, *ProcessComment = nullptr;
    QToolButton *ProcessAdd = nullptr, *CommandAdd = nullptr, *ProcessDelete = nullptr, *Commands = nullptr;
    QWidget *ProcessBar = nullptr; // the bar panel of the process and command buttons
    QMenu *ProcsHeaderMenu = nullptr;
    QAction *ProcsResetItem = nullptr, *ProcsCommentItem = nullptr, *ProcsCommentSeparator = nullptr;
    // -1 empty, 0 codec IDs, 1 command times.
    int BoxMode() const { return m_mode; }

    void Fill(TChapterAtom *atom);
    int AddChapterTrack();
    void DeleteChapterTrack();
    void TrackFocusChanged();
    void TrackUIDChanged();
    void TrackUIDLeft();
    void SelectTrackUIDsFile();
    void LoadTrackUIDsFromFile(const QString &file);
    int AddChapterProcess();
    int AddProcessCommand();
    void DeleteProcessCommand();
    void ProcessFocusChanged();
    void ProcessCodecIDChange();
    void ProcessDataChanged();
    void ProcessDataLeft();
    void MakeGotoAndPlayCommand();
    bool DataRefused() const { return m_dataRefused; }
    bool TrackUIDRefused() const { return m_uidRefused; }
    // Moves the focused process or command as a drop at `target` says (the process drag table).
    bool DropProcessRow(const QModelIndex &target, int drop);
    // Column layout of both lists (the comment columns follow the settings).
    void ApplyColumns();
    void ProcessHeaderPopup();
    void ResetProcessColumns();
    void ToggleProcessColumn();

private:
    struct TFoundTrack
    {
        QString uid;
        int kind;
        QString codec;
    };
    // The tracks read from a file into the chapter's list (exitCode 1: with mkvmerge's warnings).
    void addFoundTracks(TChapterAtom *a, const QList<TFoundTrack> &found, int exitCode, const QString &output);
    void infoChanged();
    void setMode(int mode);
    void setBoxImages(int mode);
    int trackRow() const;
    void colour(QLineEdit *edit, bool refused);

    TMatroska &m_editor;
    std::function<QIcon(int)> m_image;
    bool m_filling = false;
    bool m_leaving = false;
    bool m_dataRefused = false;
    bool m_uidRefused = false;
    int m_mode = -1; // codec/time box: -1 empty, 0 codec IDs, 1 command times
};
