#pragma once
// The OGG/OGM editor's controls: the chapter edits on TaS_ChapSet_OGG, the tree and header
// popup items, and the view that binds them and the tab pages to the editor's logic.
#include "FlatEditorUi.h"
#include "editors/OggEditor.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

class TFrm_mrv;
class TPageBuilder;

#define OGG_EDITOR_CONTROLS(X) \
    X(TPanel, Pan_ChapSet_OGG) \
    X(QLineEdit, LaE_mV_OGG_ChapTime) \
    X(QLineEdit, LaE_mV_OGG_ChapName) \
    X(TSpeedButton, SpB_mV_OGG_ChapNameFavs) \
    X(TSpeedButton, SpB_mV_OGG_DelChapsByDupTimes) \
    X(QAction, Mit_OGG_VST_AddFirst) \
    X(QAction, Mit_OGG_VST_AddLast) \
    X(QAction, Mit_OGG_VST_AddBefore) \
    X(QAction, Mit_OGG_VST_AddAfter) \
    X(QAction, Mit_OGG_VST_Duplicate) \
    X(QAction, Mit_OGG_VST_MoveUp) \
    X(QAction, Mit_OGG_VST_MoveDown) \
    X(QAction, Mit_OGG_VST_Delete) \
    X(QAction, Mit_OGG_VST_Features) \
    X(QAction, Mit_OGG_VST_MultiChaps) \
    X(QAction, Mit_OGG_VST_ChapNaming) \
    X(QAction, Mit_OGG_VST_TimeEdit) \
    X(QAction, Mit_OGG_VST_SplitChaps) \
    X(QAction, Mit_OGG_VST_SourceFPS) \
    X(QAction, Mit_OGG_VST_DiskFiles) \
    X(QAction, Mit_OGG_VST_Copy) \
    X(QAction, Mit_OGG_VST_Cut) \
    X(QAction, Mit_OGG_VST_Paste) \
    X(QAction, Mit_OGG_VSTHeader_ResetCols) \
    X(QAction, Mit_OGG_VSTHeader_ShowColChapNum)

MORVANE_CONTROL_SET(TOGGEditorControls, OGG_EDITOR_CONTROLS)

// Makes the named controls (the edits on `page`, the items in the two popup menus).
TOGGEditorControls BuildOGGEditorPage(TPageBuilder &b, TTabSheet *page, QMenu *treePopup, QMenu *headerPopup);

class TOGGEditorView : public TFlatPagesView
{
    Q_OBJECT
public:
    TOGGEditorView(TOGG &editor, TComponentRegistry &registry, const TOGGEditorControls &controls, TPageControl *pages, TPageControl *chapSettings,
                   TTabSheet *settingsSheet, QMenu *treePopup, QMenu *headerPopup, TImageList *images16,
                   QObject *parent = nullptr);
    ~TOGGEditorView() override;

    void ShowChapterFields(int slot, int row) override;
    TFlatKeySender SenderKind(QObject *sender, int &line) const override;
    void FocusTimeEdit(bool thumbnail) override;
    void FocusNameEdit(int line) override;
    bool ChooseFavorite(int line, QString &text, bool &append) override;
    QString NameEditText(int line) const override;
    void SetNameEditText(int line, const QString &text) override;
    void CloseToolPanel() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setTimeColor(bool valid);
    TOGG &m_editor;
    TOGGEditorControls m_c;
    TPageControl *m_chapSettings;
    TTabSheet *m_sheet;
};

// The editor with its controls on the window (null window: the editor alone).
IOGG *MakeOGGEditor(TFrm_mrv *window);

// Shared by both flat editors' pages: the edit colour of a time text, a favourite from the
// chapter-name category, and the tree popup's items (prefix "Mit_OGG_VST_" or "Mit_AVCHD_VST_").
void BuildFlatTreePopup(TComponentRegistry &r, QMenu *popup, const QString &prefix, const TImageList *images);
void BindFlatTreePopup(TComponentRegistry &r, const QString &prefix, IChapterEditor &editor, QObject *context);
void SetEditColor(QLineEdit *edit, bool valid);
// After a refused time: the field takes the focus back once the move that left it has ended
// (the refusal's message runs inside that move, which would else finish in the next field).
void FocusAfterRefusal(QLineEdit *edit);
// An image of the window's list, or the theme's icon of the same meaning where the list has none.
QIcon FlatEditorIcon(const TImageList *images, int image);
bool PickFavorite(QWidget *anchor, QString &text, bool &append);
