#pragma once
// The window side the OGG/OGM and multiAVCHD editors share: one page per tab on the editor's
// page control, each with its path labels and a tree view over the tab's table model; columns
// follow the editor's settings; drag and drop within a tree, the wheel, the popup menus and the
// keys reach the editor's logic. The chapter edits and their buttons are wired here for both,
// from what tells the two editors apart (TFlatChapterEdits).
#include "editors/FlatEditor.h"

#include <QAction>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTreeView>

#include <functional>
#include <memory>
#include <optional>

class IChapterEditor;
class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class TComponentRegistry;
class TFrm_mrv;
class TPageBuilder;
class TPageControl;
class TImageList;
class TSpeedButton;
class TTabSheet;

// A tree that moves its own rows by drag and drop and steps with the wheel.
class TFlatTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit TFlatTreeView(QWidget *parent = nullptr);

signals:
    void RowDropped(int from, int target, int mode); // mode: TFlatEditor::TDropMode
    void WheelStep(bool up);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int m_dragRow = -1;
};

// One column of an editor's trees and the settings it follows (null: none).
struct TFlatColumn
{
    int *Width = nullptr;    // stored width; none for a computed one
    int *Position = nullptr; // stored position; none: always 0
    bool *Shown = nullptr;   // none: always shown
    int Image = 0;
};

// What the shared view calls back into the editor (slot numbers as the logic counts them).
struct TFlatViewEvents
{
    std::function<void(int slot)> TabShown;
    std::function<void(int slot, int row)> FocusChanged;
    std::function<void(int slot, int from, int target, int mode)> RowDropped;
    std::function<void(bool up)> WheelStep;
    // true when the key ran an action (the control then ignores it).
    std::function<bool(QObject *sender, int key, int shift)> Key;
    std::function<void()> PopupAboutToShow;
    // Name column width for the current sheet width.
    std::function<int(int sheetWidth)> NameWidth;
};

class TFlatPagesView : public QObject, public IFlatEditorView
{
    Q_OBJECT
public:
    TFlatPagesView(TPageControl *pages, QMenu *treePopup, QMenu *headerPopup, QList<TFlatColumn> columns,
                   int nameColumn, bool *resizeAll, bool storeNameWidth, TImageList *images16, QObject *parent = nullptr);

    TFlatViewEvents Events;

    // IFlatEditorView (the pages and trees)
    void AddPage(int slot, QAbstractItemModel *model, const TFlatTabLabels &labels, TInsertType placement) override;
    void RemovePage(int slot) override;
    void ShowPage(int slot) override;
    void SetLabels(int slot, const TFlatTabLabels &labels) override;
    QList<int> PageSlots() const override;
    int CurrentPagePosition() const override;
    void FocusRow(int slot, int row) override;
    void FocusTree(int slot) override;
    int SheetWidth() const override;
    void ResizeColumns() override;
    void EditorGone() override;
    void EnableMultiChapsAppend() override;

    // Header commands: every column back to its default, or one column shown or hidden.
    void ResetColumns(const QList<int> &defaultWidths, const QList<int> &defaultPositions);
    void ToggleColumn(int column);
    // Applies the settings to every tree (after the settings were read).
    void ApplyColumnSettings();

    QTreeView *Tree(int slot) const;
    QWidget *Sheet(int slot) const;
    // Key events of these controls reach Events.Key.
    void WatchKeys(QWidget *control);
    TPageControl *Pages() const { return m_pages; }
    int SlotOfSheet(const QWidget *sheet) const;

protected:
    bool EditorAlive() const { return !m_editorGone; }

private:
    // A key of a watched control through the editor's key bindings; true when it was used.
    bool dispatchKey(QObject *control, QEvent *event);
    void applyColumns(QTreeView *tree, int nameWidth);
    void columnResized(QTreeView *tree, int column, int newWidth);
    void columnMoved(QTreeView *tree);

    TPageControl *m_pages;
    QMenu *m_treePopup;
    QMenu *m_headerPopup;
    QList<TFlatColumn> m_columns;
    int m_nameColumn;
    bool *m_resizeAll;
    bool m_storeNameWidth;
    TImageList *m_images;
    bool m_syncing = false; // set while the view itself changes headers or focus
    bool m_editorGone = false;
};

// The view events both flat editors route alike to their chapters and editor; `paste` is the
// tree popup's paste item, enabled while the copy holds a chapter.
template <class Core, class Editor>
void BindFlatViewEvents(TFlatViewEvents &events, Core &core, Editor &editor, QAction *paste)
{
    events.TabShown = [&core](int slot) { core.TabShown(slot); };
    events.FocusChanged = [&core](int slot, int row) { core.FocusChanged(slot, row); };
    events.RowDropped = [&core](int slot, int from, int target, int mode) {
        core.DropChapter(slot, from, target, typename Core::TDropMode(mode));
    };
    events.WheelStep = [&core](bool up) { core.WheelStep(up); };
    events.Key = [&editor](QObject *sender, int key, int shift) { return editor.HandleKey(sender, key, shift); };
    events.PopupAboutToShow = [paste, &core] { paste->setEnabled(core.CopyHoldsChapter()); };
}

// The editor's image on the tab of its page in the nearest page control above it.
void SetEditorTabIcon(QWidget *page, const QIcon &icon);

// Where a flat editor's view sits in the window: its tabs, its sheet of the settings page
// control and its two popups.
struct TFlatWindowParts
{
    TComponentRegistry *Registry = nullptr;
    std::shared_ptr<TPageBuilder> Builder;
    TPageControl *Pages = nullptr;
    TPageControl *ChapSettings = nullptr;
    TTabSheet *Sheet = nullptr;
    QMenu *TreePopup = nullptr;
    QMenu *HeaderPopup = nullptr;
    TImageList *Images16 = nullptr;
    QObject *Parent = nullptr;
};
// The parts of the OGG (mvOGG) or multiAVCHD (mvAVCHD) editor.
TFlatWindowParts FlatWindowParts(TFrm_mrv &window, TMorvanes editor);

// What a row shows in the chapter edits.
struct TFlatRowTexts
{
    QString Number;
    QString Time;
    QString Thumbnail;
    QStringList Names;
};

// The chapter edits of a flat editor's settings sheet and what they reach in the editor: the OGG
// and multiAVCHD views differ only in these.
struct TFlatChapterEdits
{
    QLineEdit *Time = nullptr;
    QLineEdit *Thumbnail = nullptr;       // none in the OGG editor
    QList<QLineEdit *> Names;             // name lines 1..n
    QList<QAbstractButton *> Favorites;   // the favourites button of each name line
    QAbstractButton *DupTimes = nullptr;  // delete chapters by duplicate times
    QList<QWidget *> Helped;              // further controls with a help on entering
    // A shown time that is no time is coloured as an error (else a shown time counts as valid).
    bool CheckShownTimes = false;

    // The editor behind them and its tree popup's items ("Mit_OGG_VST_", "Mit_AVCHD_VST_").
    IChapterEditor *Editor = nullptr;
    QString PopupPrefix;
    // What they reach in the editor (called only while the editor is there).
    std::function<void(QObject *control)> ShowHelp;
    std::function<void(int line)> OpenFavorites;
    std::function<void(bool allEditions)> DeleteByDuplicateTimes;
    std::function<void(int line, const QString &text)> NameChanged;
    // A typed time (or thumbnail) text: whether it is valid; none leaves the colour.
    std::function<std::optional<bool>(bool thumbnail, const QString &text)> TimeChanged;
    // The time edit left: the text to show, and whether the edit takes the focus back.
    std::function<QString(bool thumbnail, const QString &typed, bool &refocus)> TimeLeft;
    // The view goes: the editor forgets it.
    std::function<void()> Detach;
    // The texts of the slot's row; false when there is none.
    std::function<bool(int slot, int row, TFlatRowTexts &texts)> RowTexts;
    // The chapter edits' panels shown (a row) or hidden (none).
    std::function<void(bool shown)> ShowPanels;
};

// A flat editor's pages with its chapter edits: both flat editors' views.
class TFlatChapterView : public TFlatPagesView
{
    Q_OBJECT
public:
    // The name column is the third.
    TFlatChapterView(TFlatChapterEdits edits, const TFlatWindowParts &window, QList<TFlatColumn> columns, bool *resizeAll,
                     bool storeNameWidth);
    ~TFlatChapterView() override;

    void ShowChapterFields(int slot, int row) override;
    TFlatKeySender SenderKind(QObject *sender, int &line) const override;
    void FocusTimeEdit(bool thumbnail) override;
    void FocusNameEdit(int line) override;
    bool ChooseFavorite(int line, QString &text, bool &append) override;
    QString NameEditText(int line) const override;
    void SetNameEditText(int line, const QString &text) override;
    void CloseToolPanel() override;

protected:
    // On leaving: the edit shows what `left` made of its text (none: nothing to do), in the valid
    // colour, and takes the focus back when `left` refused it.
    void BindEditExit(QLineEdit *edit, std::function<std::optional<QString>(const QString &typed, bool &refocus)> left);

private:
    QLineEdit *nameEdit(int line) const;
    TFlatChapterEdits m_edits;
    TPageControl *m_chapSettings;
    TTabSheet *m_sheet;
};

// A flat editor with its view on the window (null window: the editor alone); `makeView` builds
// the view's controls on the window's parts and binds them to the editor.
template <class Editor, class MakeView>
Editor *MakeFlatEditor(TFrm_mrv *window, TMorvanes kind, MakeView makeView)
{
    auto *editor = new Editor;
    if (window)
        editor->Chapters().SetView(makeView(*editor, FlatWindowParts(*window, kind)));
    return editor;
}

// The row of a flat editor's tab (null: none).
template <class Core>
auto FlatRecordAt(Core &core, int slot, int row)
{
    const auto *tab = core.TabAt(slot);
    return tab ? tab->Chapters.Get(row) : nullptr;
}

// Shared by both flat editors' pages: the tree popup's items (prefix "Mit_OGG_VST_" or
// "Mit_AVCHD_VST_") and what they do.
void BuildFlatTreePopup(TComponentRegistry &r, QMenu *popup, const QString &prefix, const TImageList *images);
void BindFlatTreePopup(TComponentRegistry &r, const QString &prefix, IChapterEditor &editor, QObject *context);
// A named item of a popup menu.
QAction *FlatMenuItem(TComponentRegistry &r, QMenu *menu, const QString &name, const TLangText &caption,
                      const QIcon &icon = QIcon());
// A labelled edit on a row of `grid`; its label follows the language: components text `textId`
// and `suffix`.
QLineEdit *FlatLabelledEdit(TComponentRegistry &r, const QString &name, int textId, const QString &suffix,
                            QWidget *parent, QGridLayout *grid, int row);
// A flat button with a `size` pixel image and help text `helpId` as its hint.
TSpeedButton *FlatSpeedButton(TComponentRegistry &r, const QString &name, const QIcon &icon, int size, int helpId,
                              QWidget *parent);
// The button that deletes chapters by duplicate times, its hint with its caption above the help.
TSpeedButton *FlatDupTimesButton(TComponentRegistry &r, const QString &name, QWidget *parent);
// The edit colour of a time text.
void SetEditColor(QLineEdit *edit, bool valid);
// After a refused time: the field takes the focus back once the move that left it has ended
// (the refusal's message runs inside that move, which would else finish in the next field).
void FocusAfterRefusal(QLineEdit *edit);
// An image of the window's list, or the theme's icon of the same meaning where the list has none.
QIcon FlatEditorIcon(const TImageList *images, int image);
// A favourite from the chapter-name category.
bool PickFavorite(QWidget *anchor, QString &text, bool &append);
