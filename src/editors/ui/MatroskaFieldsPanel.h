#pragma once
// The chapter-settings panel of the Matroska editor: the edition fields, the chapter's times,
// flags, UIDs, segment link and comment, and the chapter's names (displays) with their
// languages. It fills itself when the focused node changes and writes what its field checks
// accept into the current tab's model.
#include "MatroskaAtomModel.h"
#include "editors/MatroskaFieldChecks.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QCheckBox;
class QMenu;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeView;
class QWidget;
class TMatroska;
class TMatroskaListsPanel;
class TMatroskaTab;
class TChapterAtom;
class TEditionEntry;
class TComponentRegistry;
class TMatroska_Parser;
struct TFileData;
struct TMatroskaEditorWidgets;

// The edits whose text is checked while typed and again when left.
enum TMatroskaField {
    mfEditionUID, mfEditionDuration, mfStart, mfEnd, mfChapterUID, mfSegmentUID, mfSegmentEditionUID,
    mfFieldCount
};

class TMatroskaFieldsPanel : public QObject
{
    Q_OBJECT
public:
    // Builds the controls into the editor's settings sheet and chapter pages and registers them.
    TMatroskaFieldsPanel(TMatroska &editor, const TMatroskaEditorWidgets &widgets);

    // Edition panel.
    QWidget *EditionPanel = nullptr;
    QCheckBox *EditionDefault = nullptr, *EditionHidden = nullptr, *EditionOrdered = nullptr;
    QLineEdit *EditionUID = nullptr, *EditionDuration = nullptr, *EditionComment = nullptr;
    QToolButton *EditionDurationButton = nullptr, *DelChapEndTimes = nullptr, *DelChapsByDupTimes = nullptr;
    QLabel *EditionDivider = nullptr, *EditionFlagsLabel = nullptr;
    // Chapter main page.
    QLineEdit *Start = nullptr, *End = nullptr, *ChapterUID = nullptr, *StringUID = nullptr;
    QLineEdit *SegmentUID = nullptr, *SegmentEditionUID = nullptr, *Comment = nullptr;
    QCheckBox *Enabled = nullptr, *Hidden = nullptr;
    QComboBox *PhysicalEquiv = nullptr;
    QToolButton *SegmentUIDLoad = nullptr, *SegmentLinkingOpen = nullptr;
    QLabel *PhysicalEquivLabel = nullptr, *ChapterFlagsLabel = nullptr;
    // Names.
    QTreeView *Names = nullptr;
    TAtomTableModel *NamesModel = nullptr;
    QLineEdit *Name = nullptr;
    QToolButton *NameAdd = nullptr, *NameDelete = nullptr, *NameFavs = nullptr;
    QWidget *NamesDivider = nullptr;
    QWidget *NamesBar = nullptr; // holds the add and delete buttons
    QLabel *NameLabel = nullptr, *LanguageLabel = nullptr;
    QComboBox *Language = nullptr;
    QMenu *NamesHeaderMenu = nullptr;
    QAction *NamesResetItem = nullptr, *NamesLanguageItem = nullptr;
    // Tracks and processes pages.
    TMatroskaListsPanel *Lists = nullptr;

    QLineEdit *FieldEdit(TMatroskaField field) const;
    TFieldState State(TMatroskaField field) const { return m_state[field]; }

    // Fills the controls from the tab's focused node (no change handler runs).
    void Fill(TMatroskaTab *tab);
    // Before a save: an edit still showing a refused text gets the model's value back.
    bool CommitPending();
    // The handlers, also called by key actions and tests.
    void FieldChanged(TMatroskaField field);
    void FieldLeft(TMatroskaField field);
    void EditionFlagsChange(QCheckBox *box);
    void ChapterFlagsChange(QCheckBox *box);
    void DeleteChapterEndTimes(bool allEditions);
    void ExtractFileDuration();
    void LoadEditionDurationFromFile(const QString &file);
    void SelectSegmentUIDFile();
    void LoadSegmentUIDFromFile(const QString &file);
    void OpenSegmentLinking(int button);
    void PhysicalEquivChange();
    void SetCommentsVisible(bool visible);
    // Displays.
    int AddChapterDisplay();
    void DeleteChapterDisplay();
    void ChapterDisplayNameChange();
    void NamesFocusChanged();
    // Ticks or unticks the selected language of the box for the focused display.
    void DisplayLanguageChange();
    void SelectDisplayLanguage(int button);
    void OpenNameFavorites();
    // Header menu of the names list.
    void ResetNamesColumns();
    void ToggleNamesColumn();


private:
    // What a read of the file gave, into the focused edition or chapter (mkvmerge's exit code 1:
    // with its warnings in output).
    void editionDurationRead(const TFileData &data, bool tool);
    void segmentUIDRead(const QString &file, const QString &uid, qint64 duration, TMatroska_Parser *parser, int exitCode,
                        const QString &output);
    void build();
    void buildNamesHeaderMenu(QMenu *menu);
    void setState(TMatroskaField field, TFieldState state);
    void setText(QLineEdit *edit, const QString &text);
    void repaintTree();
    void fillChapter(TChapterAtom *atom, TEditionEntry *edition);
    void fillEdition(TEditionEntry *edition);
    void fillLanguages(bool force);
    bool atomOrdered() const;
    TMatroskaTab *tab() const;
    TEditionEntry *focusedEdition() const;
    TChapterAtom *focusedAtom() const;
    int focusedDisplay() const;
    // A chapter or edition UID edit left with `typed`: what may not stay is asked about, and the
    // UID the edit had before the typing comes back unless the user asks for a new one.
    void leaveUID(TMatroskaField field, const QString &typed, TUIDLeave leave);
    void linkFollowUp(QString &note);

    TMatroska &m_editor;
    std::function<QIcon(int)> m_image;
    QWidget *m_chapterPages = nullptr;
    QWidget *m_settings = nullptr;
    TFieldState m_state[mfFieldCount] = {};
    bool m_filling = false;
    bool m_leaving = false;
    // The UIDs the chapter and edition UID edits held when the element was shown or last left.
    QString m_chapterUIDBefore, m_editionUIDBefore;
    QString m_languages; // the tags last ticked in the box
};
