/*
 * Runs the tabbed tags editor: a tab joins a tags tree, a model over it and a tree view, and
 * m_tabs keeps the order of the pages in m_pages, so one index serves both. An element command
 * works out an index path, edits the tags inside changeTree so that the model is rebuilt around
 * the edit, and then sets the focus, which tells listeners through FocusChanged. Loading fills a
 * new or the current tab and binds it to its file; saving asks the tab's Hold first and then
 * records the XML that was written. Writes into Matroska files end later, so their end handlers
 * check that the tab still exists. Column settings are shared by the tabs and applied to the
 * headers while m_columnsUpdating is set.
 */
#include "TagsEditorUi.h"

#include "TagsEditPanelUi.h"
#include "TagsProfilesUi.h"

#include "base/Texts.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"
#include "mktools/TagsFileOps.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/EventHandlers.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/KeyCodeMapper.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "shell/ui/MainWindow.h"
#include "sources/MatroskaHeld.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/ToolRun.h"
#include "shell/ui/EventHooks.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QDomDocument>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTabBar>
#include <QTimer>

namespace {

// tiNew marks a tab without a file to save to, tiSaved one bound to a file, and tiMatroska one
// made by AddTabForFile for a file that has no tags yet.
enum TTabIcon { tiNew, tiSaved, tiMatroska };

// The kind is an int because bindToFile passes it on, and a class declaration outside this file
// cannot name an enum from the unnamed namespace. A value without its own case gets the icon of a
// new tab.
QIcon tabIcon(int kind)
{
    switch (kind) {
    case tiSaved: return ThemeOrStandardIcon(QStringLiteral("document-save"), QStringLiteral("SP_DialogSaveButton"));
    case tiMatroska: return ThemeOrStandardIcon(QStringLiteral("video-x-generic"), QStringLiteral("SP_MediaPlay"));
    default: return ThemeOrStandardIcon(QStringLiteral("document-new"), QStringLiteral("SP_FileIcon"));
    }
}

QString fileNameOnly(const QString &file) { return QFileInfo(file).fileName(); }

// Marks a drag as coming from a tags tree. The data is the element's path as text, but the drop
// handlers below take the path from m_dragged and use the format only to recognise the drag.
const char *kMime = "application/x-morvane-tags-element";

} // namespace

// The icons are function statics, so they are made on the first call, when the application and its
// style already exist, and are then shared by the models that have this function as IconFor. Kinds
// other than Tags, Tag and Targets share the text icon.
QVariant TagsNodeIcon(TDataType kind)
{
    static const QIcon tags = ThemeOrStandardIcon(QStringLiteral("folder"), QStringLiteral("SP_DirIcon"));
    static const QIcon tag = ThemeOrStandardIcon(QStringLiteral("tag"), QStringLiteral("SP_FileDialogListView"));
    static const QIcon targets =
        ThemeOrStandardIcon(QStringLiteral("emblem-default"), QStringLiteral("SP_DialogApplyButton"));
    static const QIcon simple =
        ThemeOrStandardIcon(QStringLiteral("text-x-generic"), QStringLiteral("SP_FileDialogDetailedView"));
    switch (kind) {
    case dtTags: return tags;
    case dtTag: return tag;
    case dtTargets: return targets;
    default: return simple;
    }
}

// ---------------------------------------------------------------------------------------------
// The tree view

TTagsTreeView::TTagsTreeView(TMT_Tags &editor, QWidget *parent) : QTreeView(parent), m_editor(editor)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // Lets the view measure one row and use that height for the rest, which keeps large trees
    // quick. It holds only while rows have the same height.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    // Values are changed in the edit panel, so a double click or a key must not open an editor
    // inside the row.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(false);
    header()->setHighlightSections(false);
    // The room that is left goes to column 3 through SyncTagsColumnWidths; a stretched last
    // section would compete with that calculation.
    header()->setStretchLastSection(false);
    // Makes the header emit customContextMenuRequested, which AddTagsTab connects to the column
    // menu.
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TTagsTreeView::startDrag(Qt::DropActions)
{
    TTagsTreeModel *m = TagsModel();
    const TXMLIndex path = m ? m->PathOf(currentIndex()) : TXMLIndex();
    if (!CanDragElement(path))
        return;
    // Kept for the whole drag: exec() below returns only when the drag has ended, and the move and
    // drop handlers read this path in the meantime. Clearing it afterwards makes acceptedDrop
    // refuse anything that arrives without a drag of this view.
    m_dragged = path;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMime), NodePathToText(path).toUtf8());
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    m_dragged.clear();
}

bool TTagsTreeView::dropTarget(const QPoint &pos, TXMLIndex &target, TTagsDropMode &mode) const
{
    const QModelIndex at = indexAt(pos);
    target = TagsModel()->PathOf(at);
    // Below the last row there is no element to aim at, so the mode alone tells DropAllowed and
    // DropPlace what is meant.
    if (!at.isValid()) {
        mode = tgdNowhere;
        return true;
    }
    const QRect r = visualRect(at);
    // A quarter of the row at the top and at the bottom means beside the row, the middle means on
    // it. A row 20 pixels high starting at y 100 has a margin of 5: 100 to 104 is above, 105 to
    // 114 on, 115 to 119 below. In very low rows the margin stays at 2 so that the edges can still
    // be hit.
    const int margin = qMax(2, r.height() / 4);
    if (pos.y() < r.top() + margin)
        mode = tgdAbove;
    else if (pos.y() > r.bottom() - margin)
        mode = tgdBelow;
    else
        mode = tgdOn;
    return true;
}

void TTagsTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the tree's own drags are accepted.
    if (event->source() == this && event->mimeData()->hasFormat(QString::fromLatin1(kMime)))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Shared by the move and the drop, so a drop follows the same rules as the mark shown while
// dragging. The order of the tests matters: dropTarget fills target and mode, which DropAllowed
// then reads. When the result is false the two may be unset, so callers must not use them.
bool TTagsTreeView::acceptedDrop(const QDropEvent *event, TXMLIndex &target, TTagsDropMode &mode) const
{
    return event->source() == this && !m_dragged.isEmpty() && dropTarget(event->position().toPoint(), target, mode)
           && DropAllowed(*TagsModel()->Tags(), m_dragged, target, mode);
}

void TTagsTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    TXMLIndex target;
    TTagsDropMode mode;
    if (!acceptedDrop(event, target, mode)) {
        event->ignore();
        return;
    }
    // The base class draws the drop indicator and scrolls near the edges, but it may refuse the
    // event by the model's own drop rules. The acceptance therefore comes after it and overrules
    // that.
    QTreeView::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TTagsTreeView::dropEvent(QDropEvent *event)
{
    TXMLIndex target;
    TTagsDropMode mode;
    if (!acceptedDrop(event, target, mode)) {
        event->ignore();
        return;
    }
    // The view does not move rows itself: the editor moves the element in the tags tree.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The base dropEvent is not called, so its tidying up is done here: scrolling stops, the view
    // leaves its dragging state, and the repaint removes the drop indicator.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    // The tab is found by the view and not taken from m_current. m_dragged is still filled, as
    // startDrag clears it only after exec() returns.
    m_editor.DropElement(m_editor.tabOfView(this), m_dragged, target, mode);
}

// A right press on a row has already moved the focus there, so the paste entries are set for that
// row before the menu opens.
void TTagsTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && m_editor.m_treePopup) {
        m_editor.PrepareTagsTreePopup();
        m_editor.m_treePopup->popup(event->globalPosition().toPoint());
    }
}

void TTagsTreeView::keyPressEvent(QKeyEvent *event)
{
    // Every key first goes to the window's key dispatch (the bound actions of "VST - Tags");
    // moving through the tree stays with the view.
    const bool handled = DispatchTagsKey(this, event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The keypad modifier is masked out because arrow keys can carry it without another key
        // being held. With Shift, Ctrl or Alt the key is not passed to the view: Shift+Down either
        // has a bound action or does nothing.
        if (!handled && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            QTreeView::keyPressEvent(event);
            return;
        }
        break;
    default: break;
    }
    // Accepted even when no action took the key, because Qt hands an ignored key press on to the
    // parent widget.
    event->accept();
}

// Left empty so that typed text does not move the focus through the type-ahead search of
// QTreeView.
void TTagsTreeView::keyboardSearch(const QString &) {}

bool DispatchTagsKey(QObject *sender, const QKeyEvent *event)
{
    TEventArgs args;
    args.Sender = sender;
    args.QtKey = event->key();
    // The mapper may not be set, and calling an empty std::function throws, hence the test.
    // Without it Key holds the plain Qt key, the same number as QtKey.
    const std::function<int(const QKeyEvent &)> &mapper = EventKeyCodeMapper();
    args.Key = mapper ? mapper(*event) : event->key();
    args.Shift.Shift = event->modifiers().testFlag(Qt::ShiftModifier);
    args.Shift.Alt = event->modifiers().testFlag(Qt::AltModifier);
    args.Shift.Ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    EventHandlers().Call(QStringLiteral("Hotkeys_AllCompsKeyDown"), args);
    // The handler receives args by reference and reports back through this flag; the tree view
    // uses it to decide whether a movement key is still its own.
    return args.Handled;
}

// ---------------------------------------------------------------------------------------------
// The editor

TMT_Tags::TMT_Tags(TPageControl *pages, TComponentRegistry &registry, QMenu *treePopup, QMenu *headerPopup,
                   QObject *parent)
    : QObject(parent), m_pages(pages), m_treePopup(treePopup)
{
    // SyncTagsColumnWidths overwrites ColWidth[3] with a calculated width, so the width the user
    // chose is kept apart from the start. It is whatever TagsSettings holds now, so the settings
    // have to be in place before the editor is made.
    TagsSettings.ColWidthStringBinaryUserSet = TagsSettings.ColWidth[3];
    // Main type 1 puts the tree lines into the element column, which must then be visible.
    // FixMainColumn and ToggleTagsColumn keep the same rule.
    if (TagsSettings.ColFixMainType == 1)
        TagsSettings.ColShowElements = true;
    buildMenus(registry, treePopup, headerPopup);
    if (m_pages) {
        connect(m_pages, &QTabWidget::currentChanged, this, [this] { pageShown(); });
        // The TagString column takes the room the page control gains or loses.
        OnEvent(m_pages, QEvent::Resize, this, [this](QEvent *) { SyncTagsColumnWidths(); });
    }
}

// The models read tags that the tabs own, while the views belong to pages that can live longer.
// Taking the model away first keeps a view from painting rows whose elements are gone.
TMT_Tags::~TMT_Tags()
{
    // The views go with their pages; the tags trees go with the tabs.
    for (auto &tab : m_tabs)
        if (tab->Tree)
            tab->Tree->setModel(nullptr);
}

// Gives null for an index outside the list. Callers count on this, because m_current is -1 when no
// tab is shown.
TMT_TagsTab *TMT_Tags::GetTagsTab(int index) const
{
    return index >= 0 && index < int(m_tabs.size()) ? m_tabs[size_t(index)].get() : nullptr;
}

// Finds the tab by the address of its tags. Tags of no open tab give -1, which GetTagsTab turns
// into null, so the two calls can be chained as PasteTagsElement does.
int TMT_Tags::tabIndexOf(const TMkTags *tags) const
{
    for (size_t i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i]->Tags.get() == tags)
            return int(i);
    return -1;
}

TMT_TagsTab *TMT_Tags::tabOfView(const QObject *view) const
{
    for (const auto &tab : m_tabs)
        if (tab->Tree == view)
            return tab.get();
    return nullptr;
}

QAction *TMT_Tags::MenuItem(const QString &name) const { return m_menu.value(name); }

void TMT_Tags::ShowTagsEditor()
{
    if (ActiveEditor == mvMTTags)
        return;
    SetActiveEditor(mvMTTags);
    pageShown();
    SetStatusText(StatusColorIdle, QString());
}

void TMT_Tags::pageShown()
{
    if (!m_pages)
        return;
    m_current = m_pages->currentIndex();
    // A page without an entry in m_tabs counts as no tab, like the -1 that QTabWidget gives when
    // it has no pages.
    if (m_current >= int(m_tabs.size()))
        m_current = -1;
    emit FocusChanged();
}

void TMT_Tags::AddTagsTab(bool withFirstElement)
{
    if (!m_pages)
        return;
    // Numbers the tabs for the user-defined captions and is not lowered when a single tab closes.
    // CloseTagsTab sets it to -1 when the last one goes, so the tab made then gets 0.
    ++m_counter;
    auto tab = std::make_unique<TMT_TagsTab>(this);
    tab->Sheet = new TTabSheet;
    tab->Sheet->setProperty("Tag", m_counter);
    auto *box = new QVBoxLayout(tab->Sheet);
    box->setContentsMargins(2, 4, 2, 2);
    box->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    tab->PathCaption = new QLabel;
    SetLanguageText(tab->PathCaption, TLanguageTextSlot::Caption, 'c', 16, QStringLiteral(":"));
    // A tab without a file names it in the language of the moment.
    tab->FileLabel = new QLabel;
    SetLanguageText(tab->FileLabel, TLanguageTextSlot::Caption, 'c', 78);
    tab->FileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(tab->PathCaption);
    row->addWidget(tab->FileLabel, 1);
    box->addLayout(row);
    tab->Tree = new TTagsTreeView(*this);
    QFont f = tab->Tree->font();
    f.setFamily(FontName().isEmpty() ? f.family() : FontName());
    f.setPointSize(9);
    tab->Tree->setFont(f);
    QFont hf = f;
    hf.setBold(true);
    tab->Tree->header()->setFont(hf);
    box->addWidget(tab->Tree, 1);
    tab->Tags = std::make_unique<TMkTags>();
    // The tree is the model's parent, so deleting the page removes view and model together. The
    // tags belong to the tab and need their own order in removeTab.
    tab->Model = new TTagsTreeModel(tab->Tags.get(), tab->Tree);
    tab->Model->IconFor = TagsNodeIcon;
    tab->Model->SetNodeIcons(TagsSettings.useNodeIcons);
    tab->Tree->setModel(tab->Model);
    // The handlers below keep this plain pointer. It stays right when m_tabs grows or is
    // reordered, because only the unique_ptr moves and not the tab itself.
    TMT_TagsTab *t = tab.get();
    // Another tab saved over this tab's file: the tab keeps its tags, without the file.
    t->Hold.Released = [this, t] {
        if (m_pages && t->Sheet)
            resetCaption(t);
    };
    // Must come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one. Focus changes in a tab that is not current are not
    // reported.
    connect(tab->Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, t] {
        if (t == CurrentTab())
            emit FocusChanged();
    });
    connect(tab->Tree->header(), &QHeaderView::sectionResized, this,
            [this, t](int column, int, int size) { columnResized(t, column, size); });
    connect(tab->Tree->header(), &QHeaderView::sectionMoved, this, [this, t] { columnMoved(t); });
    // Expanding shows deeper rows; one fit after a burst of expansions (a whole tree) is enough.
    connect(tab->Tree, &QTreeView::expanded, this, [this, tree = QPointer<TTagsTreeView>(tab->Tree)] {
        if (tree->property("mvFitPending").toBool())
            return;
        tree->setProperty("mvFitPending", true);
        // The tab can be closed before the timer fires. The QPointer is null then and the fit is
        // skipped.
        QTimer::singleShot(0, this, [this, tree] {
            if (tree) {
                tree->setProperty("mvFitPending", false);
                fitIndexColumn(tree);
            }
        });
    });
    connect(tab->Tree->header(), &QWidget::customContextMenuRequested, this, [this, t](const QPoint &pos) {
        if (QAction *a = m_menu.value(QStringLiteral("PoM_MT_Tags_VSTHeader")))
            if (QMenu *m = a->menu())
                m->popup(t->Tree->header()->mapToGlobal(pos));
    });

    const QString caption = TabNaming().UserTabNaming ? TagsUserTabCaption(m_counter) : LangComponentText(78);
    const int position = TagsNewTabPosition(TabNaming().NewTabInsertType, m_current, int(m_tabs.size()));
    m_tabs.insert(m_tabs.begin() + position, std::move(tab));
    {
        // Inserting a page can change the current page, and pageShown would run before the tab is
        // ready. With the signals blocked, m_current is set by hand below and FocusChanged goes
        // out once at the end.
        const QSignalBlocker block(m_pages);
        m_pages->insertTab(position, t->Sheet, tabIcon(tiNew), caption);
        if (!TabNaming().UserTabNaming)
            SetLanguageText(t->Sheet, TLanguageTextSlot::TabCaption, 'c', 78);
        m_pages->setCurrentIndex(position);
    }
    m_current = position;
    applyColumns(t);
    SyncTagsColumnWidths();
    if (withFirstElement)
        AddTagsElement(itLast, dtTags);
    // Taken after the first element was added, so a fresh tab counts as unchanged although it
    // already holds tags.
    MarkTabSaved(t);
    emit FocusChanged();
}

void TMT_Tags::FillTagsTree(TMT_TagsTab *tab, bool append)
{
    if (!tab)
        return;
    // Must be read before Rebuild, while the model still shows the old sets. With 2 sets shown and
    // 3 appended it is 2, so only rows 2 to 4 are expanded and searched for a focus, and the old
    // rows are left as they are.
    const int start = append ? tab->Model->rowCount() : 0;
    tab->Tree->setUpdatesEnabled(false);
    tab->Model->Rebuild();
    for (int s = 0; s < tab->Model->rowCount(); ++s) {
        if (s >= start)
            tab->Tree->expandRecursively(tab->Model->index(s, 0));
    }
    tab->Tree->setUpdatesEnabled(true);
    fitIndexColumn(tab->Tree);
    // The first simple tag made gets the focus.
    for (int s = start; s < tab->Tags->Count(); ++s) {
        TTagsClass *set = tab->Tags->GetTags(s);
        for (int t = 0; t < set->Count(); ++t)
            if (set->GetTag(t)->SimpleTagCount() > 0) {
                // The first SimpleTag of a Tag is at index 1: for set 0 and tag 2 the path is {0,
                // 2, 1}.
                FocusPath(tab, {s, t, 1});
                return;
            }
    }
    // Without a SimpleTag no row is focused here, so listeners are told directly that the content
    // changed.
    emit FocusChanged();
}

TXMLIndex TMT_Tags::FocusedPath() const
{
    TMT_TagsTab *tab = CurrentTab();
    return tab ? tab->Model->PathOf(tab->Tree->currentIndex()) : TXMLIndex();
}

// Moves the focus to an element and opens its parents so that it can be seen. A path the model
// does not know clears the focus instead of leaving it on an unrelated row.
void TMT_Tags::FocusPath(TMT_TagsTab *tab, const TXMLIndex &path)
{
    if (!tab)
        return;
    const QModelIndex index = tab->Model->IndexAtPath(path);
    if (!index.isValid()) {
        tab->Tree->setCurrentIndex(QModelIndex());
        return;
    }
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        tab->Tree->expand(p);
    tab->Tree->setCurrentIndex(index);
    tab->Tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tab->Tree->scrollTo(index);
}

namespace {

// Expanded elements of a view, to be expanded again after the model was rebuilt.
void collectExpanded(QTreeView *view, TTagsTreeModel *model, const QModelIndex &parent, QSet<const TTagsNode *> &out)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        if (view->isExpanded(i)) {
            // The element's address serves as the key, because rows and model indexes lose their
            // meaning in the rebuild while an element that was only moved keeps its address.
            if (const TTagsNodeData *d = model->Node(i))
                out.insert(d->Element);
            // Only open rows are entered, so what was open beneath a closed row is forgotten by
            // the next change.
            collectExpanded(view, model, i, out);
        }
    }
}

void restoreExpanded(QTreeView *view, TTagsTreeModel *model, const QModelIndex &parent,
                     const QSet<const TTagsNode *> &expanded)
{
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex i = model->index(r, 0, parent);
        const TTagsNodeData *d = model->Node(i);
        // The stored addresses are compared and not followed, because the change may have deleted
        // the element behind one of them.
        if (d && expanded.contains(d->Element)) {
            view->expand(i);
            restoreExpanded(view, model, i, expanded);
        }
    }
}

// Runs a structural change of a tab's tags and keeps the view's expanded rows.
void changeTree(TMT_TagsTab *tab, const std::function<void()> &change)
{
    // The open rows are collected before the edit and opened again after it. Painting is off in
    // between so that the tree is not seen collapsed.
    QSet<const TTagsNode *> expanded;
    collectExpanded(tab->Tree, tab->Model, QModelIndex(), expanded);
    tab->Tree->setUpdatesEnabled(false);
    // The edit has to run inside Change: the model's nodes hold pointers to elements, and they are
    // renewed around the edit.
    tab->Model->Change(change);
    restoreExpanded(tab->Tree, tab->Model, QModelIndex(), expanded);
    tab->Tree->setUpdatesEnabled(true);
}

void expandAt(TMT_TagsTab *tab, const TXMLIndex &path)
{
    const QModelIndex i = tab->Model->IndexAtPath(path);
    if (i.isValid())
        tab->Tree->expandRecursively(i);
}

// The three show a dialog text by its number in the status bar. Warnings and errors sound the
// beep, while ok leaves that to the caller.
void warn(int text) { SetStatusText(StatusColorWarning, LangDialogText(text), true); }
void fail(int text) { SetStatusText(StatusColorError, LangDialogText(text), true); }
void ok(int text, bool beep) { SetStatusText(StatusColorOK, LangDialogText(text), beep); }

} // namespace

// ---- tabs -------------------------------------------------------------------------------------

void TMT_Tags::resetCaption(TMT_TagsTab *tab)
{
    SetLanguageText(tab->FileLabel, TLanguageTextSlot::Caption, 'c', 78);
    const int i = m_pages->indexOf(tab->Sheet);
    if (!TabNaming().UserTabNaming)
        SetLanguageText(tab->Sheet, TLanguageTextSlot::TabCaption, 'c', 78);
    m_pages->setTabIcon(i, tabIcon(tiNew));
    // From here on SaveFile asks for a name through SaveFileAs and does not write over the former
    // file.
    tab->HasFile = false;
}

void TMT_Tags::DuplicateTagsTab()
{
    TMT_TagsTab *source = CurrentTab();
    if (!source)
        return;
    // Makes the new tab the current one, so the source is fetched before this call and the copy
    // after it. The source pointer stays valid because m_tabs holds its tabs by unique_ptr.
    AddTagsTab(false);
    TMT_TagsTab *tab = CurrentTab();
    source->Tags->CloneInto(tab->Tags.get());
    FillTagsTree(tab, false);
    // AddTagsTab recorded the empty tab as the saved state. Taking the source's state instead
    // means that changes unsaved there count as unsaved in the copy too.
    tab->SavedXml = source->SavedXml;
    tab->MarkedChanged = source->MarkedChanged;
    const int from = m_pages->indexOf(source->Sheet);
    const int to = m_pages->indexOf(tab->Sheet);
    tab->FileLabel->setText(source->FileLabel->text());
    m_pages->setTabText(to, m_pages->tabText(from));
    // AddTagsTab tied the label to a language text. If the source shows a path, that tie is
    // removed here, or a change of language would overwrite the path. The tab caption below is
    // treated in the same way.
    if (!source->FileLabel->property("mvLangCaption").isValid())
        ClearLanguageText(tab->FileLabel, TLanguageTextSlot::Caption);
    if (!source->Sheet->property("mvLangTabCaption").isValid())
        ClearLanguageText(tab->Sheet, TLanguageTextSlot::TabCaption);
    if (source->HasFile) {
        tab->HasFile = true;
        m_pages->setTabIcon(to, tabIcon(tiSaved));
    }
    // The copy knows the file as the source read it: whichever saves second is asked.
    tab->Hold.CopyOf(source->Hold);
    const QString file = source->Hold.File();
    if (!file.isEmpty() && (LowerExtension(file) == QLatin1String(".xml") || IsMatroskaTagsTarget(file))) {
        SayFileOpenInTabs(file, source->Hold.TabsOfFile());
    } else {
        ok(14, false);
    }
}

void TMT_Tags::NewTagsDocument()
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab)
        return;
    // Emptied first, because the buffer refers to elements that Clear removes.
    if (m_clipboard.Source() == tab->Tags.get())
        m_clipboard.Clear();
    changeTree(tab, [tab] { tab->Tags->Clear(); });
    resetCaption(tab);
    // Hands the tab's present FileName() to Hold, so it has to follow resetCaption, which takes
    // the old path off the label.
    MarkTabSaved(tab);
    emit FocusChanged();
}

// Takes a tab out without choosing a new one: callers have to set m_current afterwards.
// LoadTagsXmlIntoTab also uses it to withdraw a tab whose load failed.
void TMT_Tags::removeTab(int index)
{
    TMT_TagsTab *tab = GetTagsTab(index);
    if (!tab)
        return;
    // The copy buffer refers into this tab.
    if (m_clipboard.Source() == tab->Tags.get())
        m_clipboard.Clear();
    // Holding the tab here keeps its tags alive until the end of the function, after the view has
    // let go of the model and the page is deleted. QTabWidget::removeTab only takes the page out,
    // so the sheet needs its own delete.
    std::unique_ptr<TMT_TagsTab> owned = std::move(m_tabs[size_t(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    {
        const QSignalBlocker block(m_pages);
        m_pages->removeTab(m_pages->indexOf(owned->Sheet));
    }
    owned->Tree->setModel(nullptr);
    delete owned->Sheet;
}

void TMT_Tags::CloseTagsTab(int index, int pageCount)
{
    if (index < 0 || index >= int(m_tabs.size()))
        return;
    removeTab(index);
    // pageCount is the number before closing, so 1 means that the last tab went. An empty tab
    // takes its place, which leaves the editor with a tab to work on.
    if (pageCount <= 1 || m_tabs.empty()) {
        m_current = -1;
        m_counter = -1;
        AddTagsTab(false);
        return;
    }
    m_current = m_pages->currentIndex();
    emit FocusChanged();
}

void TMT_Tags::CloseTabs(bool right, bool all)
{
    // Copied because CloseTagsTab changes m_current. The loop runs from the end so that the
    // indexes still to be visited do not shift: of five tabs with current 2, closing to the right
    // removes 4 and then 3, closing to the left 1 and then 0.
    const int current = m_current;
    for (int i = int(m_tabs.size()) - 1; i >= 0; --i) {
        const bool close = all || (right ? i > current : i < current);
        if (close)
            CloseTagsTab(i, int(m_tabs.size()));
    }
}

void TMT_Tags::MoveTagsTab(int from, int to)
{
    if (from < 0 || from >= int(m_tabs.size()) || to < 0 || to >= int(m_tabs.size()) || from == to)
        return;
    std::unique_ptr<TMT_TagsTab> tab = std::move(m_tabs[size_t(from)]);
    m_tabs.erase(m_tabs.begin() + from);
    // The index is counted after the tab was taken out, as QTabBar::moveTab does. Moving A from 0
    // to 2 in A B C D gives B C A D.
    m_tabs.insert(m_tabs.begin() + to, std::move(tab));
    // The page control has the page at `to` already when a tab was dragged there.
    if (m_pages->indexOf(m_tabs[size_t(to)]->Sheet) != to) {
        const QSignalBlocker block(m_pages);
        m_pages->tabBar()->moveTab(from, to);
    }
    m_current = to;
}

// ---- elements ---------------------------------------------------------------------------------

void TMT_Tags::AddTagsElement(TInsertType insertType, TDataType kind)
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab) {
        // Without a tab the wanted kind is not used: the new tab begins with a Tags element, which
        // AddTagsTab adds by calling back into this method.
        AddTagsTab(true);
        return;
    }
    const TTagsPlace where = AddPlace(*tab->Tags, FocusedPath(), insertType, kind);
    if (!where.Valid) {
        warn(95);
        return;
    }
    TXMLIndex focus;
    // The place is worked out before the edit and InsertNewElement returns the path to focus. An
    // empty path means that nothing was inserted, and the same warning is given as for a place
    // that is not allowed.
    changeTree(tab, [&] { focus = InsertNewElement(*tab->Tags, where, TagsSettings); });
    if (focus.isEmpty()) {
        warn(95);
        return;
    }
    expandAt(tab, where.Path());
    FocusPath(tab, focus);
}

// Common start of duplicating, moving and deleting. Without a focused element it ends silently; on
// a Targets it warns with the text number of the calling command, since these commands do not work
// on a Targets.
TMT_TagsTab *TMT_Tags::elementCommandTab(TXMLIndex &path, int targetsWarning)
{
    TMT_TagsTab *tab = CurrentTab();
    path = FocusedPath();
    if (!tab || path.isEmpty())
        return nullptr;
    if (IsTargetsPath(path)) {
        warn(targetsWarning);
        return nullptr;
    }
    return tab;
}

void TMT_Tags::DuplicateTagsElement()
{
    TXMLIndex path;
    TMT_TagsTab *tab = elementCommandTab(path, 90);
    if (!tab)
        return;
    // The row is worked out on the unchanged tags and also gives the path of the copy: {0, 1, 2}
    // with row 3 leads to {0, 1, 3}.
    const int row = DuplicateRow(*tab->Tags, path, TagsSettings.DuplicateInsertType);
    changeTree(tab, [&] { tab->Tags->DuplicateItem(path, row); });
    TXMLIndex copy = path;
    copy.last() = row;
    expandAt(tab, copy);
    FocusPath(tab, copy);
}

void TMT_Tags::MoveTagsElement(bool up)
{
    TXMLIndex path;
    TMT_TagsTab *tab = elementCommandTab(path, 99);
    if (!tab)
        return;
    // Works out beforehand where MoveItemUpDown will put the element, from the same direction and
    // Looping, so the focus can follow it. An unchanged path means that there is nowhere to move
    // to.
    const TXMLIndex to = MovedPath(*tab->Tags, path, up, Looping);
    if (to == path)
        return;
    changeTree(tab, [&] { tab->Tags->MoveItemUpDown(path, up, Looping); });
    FocusPath(tab, to);
}

void TMT_Tags::DeleteTagsElement()
{
    TXMLIndex path;
    TMT_TagsTab *tab = elementCommandTab(path, 91);
    if (!tab)
        return;
    // Must be asked while the element still exists, because the neighbours are found from its
    // place. The path returned is used after the deletion.
    const TXMLIndex next = FocusAfterDelete(*tab->Tags, path);
    m_busy = true;
    changeTree(tab, [&] { tab->Tags->DeleteItem(path); });
    m_busy = false;
    // A buffered element that was deleted with it is no longer found: empty the buffer.
    if (m_clipboard.Source() == tab->Tags.get() && !m_clipboard.Item())
        m_clipboard.Clear();
    // With an empty tree no row can take the focus, so the signal is sent by hand to let the
    // panels follow.
    if (!tab->HasNodes()) {
        tab->Tree->setCurrentIndex(QModelIndex());
        emit FocusChanged();
        return;
    }
    FocusPath(tab, next);
}

void TMT_Tags::CopyTagsElement(bool cut)
{
    TMT_TagsTab *tab = CurrentTab();
    const TXMLIndex path = FocusedPath();
    if (!tab || path.isEmpty())
        return;
    // Cutting leaves the tree unchanged at this point. The flag is kept with the buffer, and the
    // element moves when it is pasted.
    if (m_clipboard.Fill(tab->Tags.get(), path, cut))
        ok(92, false);
}

void TMT_Tags::PasteTagsElement(bool nested)
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab || m_clipboard.IsEmpty())
        return;
    TXMLIndex source;
    // Looks the element up again and gives its present path, since the tree may have changed after
    // copying. If it is gone, nothing is pasted.
    TTagsNode *item = m_clipboard.Item(&source);
    TMkTags *from = m_clipboard.Source();
    if (!item || !from)
        return;
    const bool cut = m_clipboard.Cut();
    const bool sameTab = from == tab->Tags.get();
    const TXMLIndex focus = FocusedPath();
    // The source path is passed on only within one tab, because the same numbers in another tab
    // point to a different element.
    const TTagsPasteDecision d = PastePlace(*tab->Tags, focus, sameTab ? source : TXMLIndex(),
                                            TagsLevel(source), item->Kind() == xoTargets, sameTab && cut,
                                            !sameTab && !cut, nested);
    switch (d.Result) {
    case TTagsPasteDecision::NoFocus: fail(93); return;
    case TTagsPasteDecision::NotTargets: fail(94); return;
    case TTagsPasteDecision::NotPossible: warn(95); return;
    // The content of a copied Targets goes into the focused one. No row is added, so the focus
    // path stays valid.
    case TTagsPasteDecision::TargetsData: {
        bool done = false;
        changeTree(tab, [&] { done = tab->Tags->PasteItem(focus, m_clipboard); });
        if (done) {
            FocusPath(tab, focus);
            ok(98, true);
        }
        return;
    }
    case TTagsPasteDecision::Place: break;
    }
    // The place is counted with the source still in the tree, but a cut element is taken out
    // first. With source {0, 1, 2} and target {0, 1, 5} the later siblings move up by one and the
    // target becomes {0, 1, 4}.
    TXMLIndex target = d.Where.Path();
    if (sameTab && cut)
        target = PathAfterRemoval(source, target);
    bool done = false;
    // A cut from another tab changes two trees in one step, so the calls are nested and both
    // models are rebuilt around the same PasteItem. A copy leaves its source tab alone and needs
    // only the target.
    TMT_TagsTab *other = sameTab || !cut ? nullptr : GetTagsTab(tabIndexOf(from));
    if (other)
        changeTree(other, [&] { changeTree(tab, [&] { done = tab->Tags->PasteItem(target, m_clipboard); }); });
    else
        changeTree(tab, [&] { done = tab->Tags->PasteItem(target, m_clipboard); });
    if (!done) {
        warn(95);
        return;
    }
    expandAt(tab, target);
    FocusPath(tab, target);
    ok(cut ? 96 : 97, true);
}

void TMT_Tags::DropElement(TMT_TagsTab *tab, const TXMLIndex &source, const TXMLIndex &target, TTagsDropMode mode)
{
    if (!tab || !DropAllowed(*tab->Tags, source, target, mode))
        return;
    const TTagsPlace where = DropPlace(*tab->Tags, source, target, mode);
    if (!where.Valid)
        return;
    // Both the new place and the drop target have to be counted without the source. If {0, 0} is
    // dropped onto {0, 2}, the target is found at {0, 1} after the move.
    const TXMLIndex to = PathAfterRemoval(source, where.Path());
    changeTree(tab, [&] { tab->Tags->MoveItem(source, to); });
    // The drop target shows its new children.
    const TXMLIndex targetNow = PathAfterRemoval(source, target);
    if (const QModelIndex t = tab->Model->IndexAtPath(targetNow); t.isValid() && tab->Model->rowCount(t) > 0)
        tab->Tree->expand(t);
    FocusPath(tab, to);
}

// Unlike NewTagsDocument this keeps the file and the saved XML, so the emptied tab counts as
// changed if its saved state had tags.
void TMT_Tags::ClearAllNodes()
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab || !tab->HasNodes())
        return;
    if (m_clipboard.Source() == tab->Tags.get())
        m_clipboard.Clear();
    changeTree(tab, [tab] { tab->Tags->Clear(); });
    emit FocusChanged();
}

void TMT_Tags::ExpandAll(bool expand)
{
    if (TMT_TagsTab *tab = CurrentTab()) {
        if (expand)
            tab->Tree->expandAll();
        else
            tab->Tree->collapseAll();
    }
}

void TMT_Tags::HotkeyAction(QObject *sender, int key, int shift)
{
    // Keys of the profiles page stay there.
    if (TMkTagsProfiles *profiles = TagsProfilesPanel();
        profiles && sender && (sender == profiles->VST_MkTagsProfiles || sender == profiles->LaE_MkTagsProfiles_Name)) {
        profiles->HotkeyAction(sender, key, shift);
        return;
    }
    const QString sub = KeySubComponent(sender);
    if (sub.isEmpty() || !HotKeysStore)
        return;
    // The store turns the key into an action name for this control. A name that the action table
    // does not know, an empty one included, does nothing in RunTreeAction.
    const QString action = HotKeysStore->FindComponentAction(QStringLiteral("Matroska Tags"), sub, key, shift);
    if (sub == QLatin1String("VST - Tags"))
        RunTreeAction(action);
    else
        RunFieldAction(sub, action);
}

// The returned names are the ones key bindings are looked up by, so they must match the names in
// the hot key store exactly. The tree is recognised by its type, since each tab has its own; the
// edit fields are recognised by object name. Other controls give an empty name.
QString TMT_Tags::KeySubComponent(const QObject *control) const
{
    if (!control)
        return {};
    if (qobject_cast<const TTagsTreeView *>(control))
        return QStringLiteral("VST - Tags");
    const QString name = control->objectName();
    if (name == QLatin1String("LaE_MT_Edit_TagTargetUID"))
        return QStringLiteral("Edit - TagElementUID");
    if (name == QLatin1String("LaE_MT_Edit_TagSimpleTag_StringBinary"))
        return QStringLiteral("Edit - TagStringBinary");
    if (name == QLatin1String("CoB_MT_Edit_TagSimpleTag_Name"))
        return QStringLiteral("ComboBox - TagName");
    return {};
}

void TMT_Tags::OpenProfiles()
{
    if (SettingsPages && ProfilesSheet)
        SettingsPages->setCurrentWidget(ProfilesSheet);
    OpenTagsProfiles(*this);
}

// Steps through the visible rows, so children of a collapsed row are passed over. Without a focus
// both directions begin at the first row; at an end the step wraps around only with Looping.
void TMT_Tags::StepTreeNode(bool forward)
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab || !tab->HasNodes())
        return;
    QTreeView *tree = tab->Tree;
    const QModelIndex current = tree->currentIndex();
    QModelIndex next;
    if (!current.isValid()) {
        next = tab->Model->index(0, 0);
    } else {
        next = forward ? tree->indexBelow(current) : tree->indexAbove(current);
        if (!next.isValid() && Looping) {
            if (forward) {
                next = tab->Model->index(0, 0);
            } else {
                // The last visible row.
                QModelIndex last = tab->Model->index(tab->Model->rowCount() - 1, 0);
                // Goes from the last top row to its last child for as long as the row is open. If
                // the last Tags is open and its last Tag is closed, that Tag is the result.
                while (last.isValid() && tree->isExpanded(last) && tab->Model->rowCount(last) > 0)
                    last = tab->Model->index(tab->Model->rowCount(last) - 1, 0, last);
                next = last;
            }
        }
    }
    if (next.isValid())
        tree->setCurrentIndex(next);
}

void TMT_Tags::RunTreeAction(const QString &action)
{
    // Built once and shared, so the entries receive the editor as an argument; a captured one
    // would tie the table to the first editor that used it. The keys are the action names of the
    // hot key store and must match them letter by letter.
    static const QHash<QString, std::function<void(TMT_Tags &)>> actions = {
        {QStringLiteral("Video Play"), [](TMT_Tags &e) { e.PlayTabFile(); }},
        {QStringLiteral("Use Last Profile"),
         [](TMT_Tags &) {
             if (TMkTagsProfiles *p = TagsProfilesPanel())
                 p->ApplyProfile(true);
         }},
        {QStringLiteral("Append Last Profile"),
         [](TMT_Tags &) {
             if (TMkTagsProfiles *p = TagsProfilesPanel())
                 p->AppendProfile(true);
         }},
        {QStringLiteral("Open Tags Profiles"), [](TMT_Tags &e) { e.OpenProfiles(); }},
        {QStringLiteral("Focus - Tag Main Edit"),
         [](TMT_Tags &e) {
             if (e.EditPanel)
                 e.EditPanel->FocusMainEdit();
         }},
        {QStringLiteral("Consolidate SimpleTag"),
         [](TMT_Tags &e) {
             if (e.EditPanel)
                 e.EditPanel->ConsolidateSimpleTags();
         }},
        {QStringLiteral("Append Files"),
         [](TMT_Tags &) {
             if (ILoadSystem *l = Features().LoadSystem)
                 l->OpenFiles(true);
         }},
        {QStringLiteral("Append Disc Or Folder"),
         [](TMT_Tags &) {
             if (ILoadSystem *l = Features().LoadSystem)
                 l->OpenDiscFolder(true);
         }},
        {QStringLiteral("Save File As"), [](TMT_Tags &e) { e.SaveFileAs(false); }},
        {QStringLiteral("Save File"), [](TMT_Tags &e) { e.SaveFile(false); }},
        {QStringLiteral("Paste Sub-Element"), [](TMT_Tags &e) { e.PasteTagsElement(true); }},
        {QStringLiteral("Paste Element"), [](TMT_Tags &e) { e.PasteTagsElement(false); }},
        {QStringLiteral("Move Element UP"), [](TMT_Tags &e) { e.MoveTagsElement(true); }},
        {QStringLiteral("Move Element DOWN"), [](TMT_Tags &e) { e.MoveTagsElement(false); }},
        {QStringLiteral("Expand Nodes"), [](TMT_Tags &e) { e.ExpandAll(true); }},
        {QStringLiteral("Collapse Nodes"), [](TMT_Tags &e) { e.ExpandAll(false); }},
        {QStringLiteral("Duplicate Tab"), [](TMT_Tags &e) { e.DuplicateTagsTab(); }},
        {QStringLiteral("Duplicate Element"), [](TMT_Tags &e) { e.DuplicateTagsElement(); }},
        {QStringLiteral("Delete Element"), [](TMT_Tags &e) { e.DeleteTagsElement(); }},
        {QStringLiteral("Cut Element"), [](TMT_Tags &e) { e.CopyTagsElement(true); }},
        {QStringLiteral("Copy Element"), [](TMT_Tags &e) { e.CopyTagsElement(false); }},
        {QStringLiteral("Add Tags Last"), [](TMT_Tags &e) { e.AddTagsElement(itLast, dtTags); }},
        {QStringLiteral("Add Tag Last"), [](TMT_Tags &e) { e.AddTagsElement(itLast, dtTag); }},
        {QStringLiteral("Add Sub-SimpleTag Last"), [](TMT_Tags &e) { e.AddTagsElement(itLast, dtSubSimpleTag); }},
        {QStringLiteral("Add SimpleTag Last"), [](TMT_Tags &e) { e.AddTagsElement(itLast, dtSimpleTag); }},
    };
    auto it = actions.constFind(action);
    if (it != actions.constEnd())
        it.value()(*this);
}

void TMT_Tags::RunFieldAction(const QString &subComponent, const QString &action)
{
    if (EditPanel && !action.isEmpty())
        EditPanel->RunFieldAction(subComponent, action);
}

// ---- files ------------------------------------------------------------------------------------

void TMT_Tags::bindToFile(TMT_TagsTab *tab, const QString &file, bool hasFile, int icon)
{
    // Has to be cleared as well as overwritten: while the label is tied to a language text, a
    // change of language would replace the path.
    ClearLanguageText(tab->FileLabel, TLanguageTextSlot::Caption);
    tab->FileLabel->setText(file);
    const int i = m_pages->indexOf(tab->Sheet);
    if (!TabNaming().UserTabNaming) {
        ClearLanguageText(tab->Sheet, TLanguageTextSlot::TabCaption);
        m_pages->setTabText(i, fileNameOnly(file));
    }
    // Without hasFile the path is only shown: the icon and HasFile stay as they were, and a new
    // tab still asks for a name when it is saved.
    if (hasFile) {
        tab->HasFile = true;
        m_pages->setTabIcon(i, tabIcon(icon));
    }
}

void TMT_Tags::BindTabToFile(int index, const QString &fileLabel, const QString &caption)
{
    TMT_TagsTab *tab = GetTagsTab(index < 0 ? m_current : index);
    if (!tab || !tab->Sheet || !m_pages)
        return;
    if (!fileLabel.isEmpty()) {
        bindToFile(tab, fileLabel, true, tiSaved);
        // The file as the feature that filled the tab left it.
        tab->Hold.Read(fileLabel);
    }
    // Comes after bindToFile, which has set the bare file name, so a given caption wins over it.
    // With user-defined tab names neither is applied.
    if (!TabNaming().UserTabNaming) {
        ClearLanguageText(tab->Sheet, TLanguageTextSlot::TabCaption);
        m_pages->setTabText(m_pages->indexOf(tab->Sheet), caption.isEmpty() ? fileNameOnly(fileLabel) : caption);
    }
}

TMT_TagsTab *TMT_Tags::loadTargetTab(bool append, bool &made)
{
    // An append without an open tab becomes a normal load into a new tab. The caller needs to know
    // this, because after a failure a tab made here is removed while an existing one gets its old
    // content back.
    made = !append || !CurrentTab();
    if (made)
        AddTagsTab(false);
    return CurrentTab();
}

void TMT_Tags::LoadTagsXmlIntoTab(QString &errorText, const QString &fileName, bool append, QDomDocument *document)
{
    errorText.clear();
    bool made = false;
    TMT_TagsTab *tab = loadTargetTab(append, made);
    const bool appending = append && !made;
    // Only an append into an existing tab can lose something, so only then are the present tags
    // copied.
    std::unique_ptr<TMkTags> before = appending ? tab->Tags->Clone() : nullptr;
    // LoadTagsXml takes over the document it is given, so it gets its own QDomDocument handle and
    // the caller keeps theirs.
    std::unique_ptr<QDomDocument> doc = document ? std::make_unique<QDomDocument>(*document) : nullptr;
    LoadTagsXml(tab->Tags.get(), errorText, fileName, appending, std::move(doc));
    if (!errorText.isEmpty()) {
        if (made) {
            removeTab(m_current);
            m_current = m_pages->currentIndex();
        } else {
            // Nothing of a failed append stays: the tab shows what it had.
            changeTree(tab, [&] {
                tab->Tags->Clear();
                if (before)
                    before->CloneInto(tab->Tags.get());
            });
        }
        return;
    }
    FillTagsTree(tab, appending);
    // A document without a file (tags made from chapters) keeps the new tab's caption and path.
    if (!appending && !fileName.isEmpty()) {
        // An .xml file can be saved back directly. Another file becomes the save target only with
        // SaveInMatroskaFiles; without it the path is shown and SaveFile asks for a name.
        bindToFile(tab, fileName, LowerExtension(fileName) == QLatin1String(".xml") || TabNaming().SaveInMatroskaFiles, tiSaved);
        MarkTabSaved(tab);
    }
}

bool TMT_Tags::LoadTagsFromParser(TMatroska_Parser *parser, bool append)
{
    if (!parser)
        return false;
    bool made = false;
    TMT_TagsTab *tab = loadTargetTab(append, made);
    const bool appending = append && !made;
    // The reader hands over whole sets only: a refused append leaves the tab as it was.
    if (!parser->GetTags(*tab->Tags, appending)) {
        if (made) {
            removeTab(m_current);
            m_current = m_pages->currentIndex();
        }
        return false;
    }
    FillTagsTree(tab, appending);
    if (!appending) {
        // Only a tab filled from scratch takes the file's name. After an append it stays bound as
        // before, and the added sets count as unsaved changes.
        bindToFile(tab, parser->FileName, TabNaming().SaveInMatroskaFiles, tiSaved);
        MarkTabSaved(tab);
    }
    return true;
}

void TMT_Tags::AddTabForFile(const QString &fileName)
{
    AddTagsTab(false);
    bindToFile(CurrentTab(), fileName, TabNaming().SaveInMatroskaFiles, tiMatroska);
    // An empty tab of a file without tags: saving it puts the first tags into the file.
    CurrentTab()->Hold.Read(fileName);
}

// Compares the address of the Hold and not the file name, because several tabs can have the same
// file.
void TMT_Tags::ShowTab(const TTabFile &hold)
{
    for (const auto &tab : m_tabs) {
        if (&tab->Hold != &hold || !tab->Sheet)
            continue;
        if (m_pages)
            m_pages->setCurrentIndex(m_pages->indexOf(tab->Sheet));
        return;
    }
}

void TMT_Tags::ReloadTagsTab()
{
    TMT_TagsTab *tab = CurrentTab();
    // A tab without a file shows language text 78 in place of a path, so there is nothing to read
    // again.
    if (!tab || tab->FileName() == LangComponentText(78))
        return;
    if (!QFileInfo::exists(tab->FileName())) {
        warn(101);
        return;
    }
    if (m_clipboard.Source() == tab->Tags.get())
        m_clipboard.Clear();
    // Asked before the tags are cleared, so a refusal leaves the tab as it is.
    if (RefusedWhileToolRuns({tab->FileName()}))
        return;
    // A file that gives nothing now (refused, or without tags) leaves the tab as it was.
    std::shared_ptr<TMkTags> before = tab->Tags->Clone();
    changeTree(tab, [tab] { tab->Tags->Clear(); });
    // The load may wait for mkvextract: what follows runs when it has ended.
    auto reloaded = [this, tab, before] {
        // The tab may have been closed during the wait; the pointer must not be used before this
        // check.
        if (!tabAlive(tab))
            return;
        // The old tags return without touching the saved XML, so changes that were unsaved before
        // the reload still count as unsaved.
        if (tab->Tags->Count() == 0 && before->Count() > 0) {
            changeTree(tab, [&] { before->CloneInto(tab->Tags.get()); });
            FillTagsTree(tab, false);
        } else {
            MarkTabSaved(tab); // the file as read again is the tab's unchanged state
        }
    };
    // Without a load system the end handler runs at once; the tab is empty by then, so it puts the
    // old tags back.
    if (ILoadSystem *loader = Features().LoadSystem)
        loader->ReloadTagsFile(tab->FileName(), reloaded);
    else
        reloaded();
}

void TMT_Tags::PlayTabFile()
{
    TMT_TagsTab *tab = CurrentTab();
    if (!tab || !QFileInfo::exists(tab->FileName()))
        return;
    if (!TryOpenDocument(tab->FileName()))
        ShowErrorMessage(tab->FileName());
}

QString TMT_Tags::LastDir() const { return TagsSettings.LastDir; }
void TMT_Tags::SetLastDir(const QString &folder) { TagsSettings.LastDir = folder; }

void TMT_Tags::FocusTree()
{
    if (TMT_TagsTab *tab = CurrentTab())
        tab->Tree->setFocus();
}

// The pointer may belong to a tab that was already deleted, so only its address is compared and
// nothing is read through it.
bool TMT_Tags::tabAlive(const TMT_TagsTab *tab) const
{
    return std::any_of(m_tabs.begin(), m_tabs.end(), [tab](const auto &t) { return t.get() == tab; });
}

void TMT_Tags::SaveTagsIntoMatroska(TMT_TagsTab *tab, const QString &file, bool keepXml, bool keepStatistics,
                                    const TSaveOver &over, std::function<void()> saved)
{
    const bool keep = keepXml || TagsSettings.SaveToMKV_KeepXML;
    const bool stats = keepsStatistics(tab, keepStatistics);
    // The run writes the hand-over from a copy of the tags as they are now (the tab may be edited
    // meanwhile) and runs mkvpropedit, off the window's thread.
    auto runner = std::make_shared<TMTX>();
    runner->ConfirmUnguarded = AskWriteUnguarded;
    runner->WriteOver = over;
    std::shared_ptr<TMkTags> copy = tab->Tags->Clone();
    // An empty path tells WriteTagsHandOver that no XML is to be kept beside the file.
    const QString kept = keep ? KeptTagsXmlPath(file, TagsSettings.SaveToMKV_XMLName) : QString();
    // Filled by the run and read by its end handler, both of which outlive this call, so they
    // share it.
    auto r = std::make_shared<TTagsIntoMatroska>();
    auto said = [this, file](const TTagsIntoMatroska &r) {
        switch (r.Outcome) {
        case TTagsIntoMatroska::FileMissing: fail(11); return false;
        // The hand-over XML was not written: the same box as a write that failed later.
        case TTagsIntoMatroska::XmlError: ExternalToolError(QStringLiteral("mkvpropedit"), r.ErrorText); return false;
        case TTagsIntoMatroska::ToolError:
            // The text says what became of the user's file.
            HandleMkvToolNixResult(r.ToolErrorType, r.ErrorText, file);
            return false;
        case TTagsIntoMatroska::Declined: SetStatusText(StatusColorWarning, r.ErrorText, true); return false;
        case TTagsIntoMatroska::NotRun: return false;
        case TTagsIntoMatroska::Written: break;
        }
        ok(89, true);
        return true;
    };
    const TToolRun *started = StartMTX(
        QStringLiteral("mkvpropedit"), file, this, runner,
        [r, file, copy, kept, stats](TMTX &mtx) {
            QString handOver;
            *r = WriteTagsHandOver(copy.get(), file, kept, stats, mtx, handOver);
            // An empty hand-over name means that there is nothing for mkvpropedit to read; the
            // reason is already in the result, which the end handler reports.
            if (!handOver.isEmpty())
                RunTagsHandOver(mtx, file, handOver, *r);
            return r->Outcome == TTagsIntoMatroska::Written;
        },
        [r, said, saved = std::move(saved)](TMTX &, bool, const TToolRunEnd &end) {
            // A stop that came after the tags were written is treated as a success, so the tab is
            // still marked as saved.
            if (end.Stopped && r->Outcome != TTagsIntoMatroska::Written) {
                ShowStoppedToolRun(r->ErrorText);
                return;
            }
            // saved runs only when the tags are in the file. After an error, a refusal or a stop
            // the tab keeps its unsaved state.
            if (said(*r) && saved)
                saved();
        });
    if (!started)
        RefusedWhileToolRuns({file});
}

bool TMT_Tags::keepsStatistics(const TMT_TagsTab *tab, bool keepStatistics) const
{
    const bool xmlTab = !tab->HasFile || LowerExtension(tab->FileName()) == QLatin1String(".xml");
    return keepStatistics && TagsSettings.StatsTagsKeep && xmlTab;
}

std::optional<TSaveOver> TMT_Tags::mayReplaceInMatroska(const TMT_TagsTab *tab, const QString &file, bool keepStatistics)
{
    // If the tab already has this file, its Hold compares the file with what the tab read, and
    // that decides.
    if (tab->Hold.Holds(file))
        return tab->Hold.MayWrite(file);
    // Taken before the question, so the permission covers the file as it was when the user was
    // asked. It is also returned without a question when the warning is off or the file holds
    // nothing that would be lost.
    const TSaveOver seen = TSaveOver::AsNow(file);
    if (!WarningOverrideFile)
        return seen;
    const TMatroskaHeld held = ReadHeldTags(file, keepsStatistics(tab, keepStatistics));
    if (!held.Holds() || AskReplaceMatroskaContent(file, HeldText(held, true), true))
        return seen;
    return std::nullopt;
}

namespace {
// A tab emptied of its tags (its "Tags" deleted, or every tag in it) writes nothing: said rather
// than silent. false then.
bool hasTagsToSave(const TMT_TagsTab *tab)
{
    if (!tab)
        return false;
    if (HoldsTagsToSave(tab->Tags.get()))
        return true;
    SetStatusText(StatusColorWarning, NoTagsToSaveText(), true);
    return false;
}
} // namespace

void TMT_Tags::SaveFileAs(bool keepXml)
{
    TMT_TagsTab *tab = CurrentTab();
    if (!hasTagsToSave(tab))
        return;
    QString proposed = m_pages->tabText(m_pages->indexOf(tab->Sheet));
    // A caption such as Tags is proposed as Tags.xml, while film.mkv keeps its ending and so leads
    // to a write into the Matroska file. The characters are checked afterwards because users can
    // name tabs freely.
    if (QFileInfo(proposed).suffix().isEmpty())
        proposed += QStringLiteral(".xml");
    ReplaceInvalidFileNameChars(proposed, QString());
    ExecuteSaveDialog(sdMkTags, TagsSettings.LastDir, proposed);
    TFileDialog *dialog = ShellDialogs().SvD_mrv;
    if (!dialog || !dialog->Execute()) {
        SetStatusText(StatusColorIdle, QString());
        return;
    }
    const QString file = dialog->FileName;
    TagsSettings.LastDir = QFileInfo(file).absolutePath();
    if (LowerExtension(file) == QLatin1String(".xml")) {
        // The dialog leaves the question to us, naming the file; without the overwrite warning the
        // tab's own file is still asked about when something else changed it. What was asked
        // about is what is replaced.
        std::optional<TSaveOver> over;
        if (WarningOverrideFile && QFileInfo::exists(file)) {
            over = TSaveOver::AsNow(file);
            if (!MayOverwriteFile(file))
                return;
        } else {
            over = tab->Hold.MayWrite(file);
            if (!over)
                return;
        }
        QString error;
        SaveTagsXml(tab->Tags.get(), error, file, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
            return;
        }
        ok(88, true);
        // Must come before savedTab, which reports the tab's FileName() to Hold as written; in the
        // other order the former file would be stamped.
        bindToFile(tab, file, true, tiSaved);
        savedTab(tab);
        return;
    }
    // A name that is neither .xml nor a possible target for Matroska tags ends here without
    // writing.
    if (!IsMatroskaTagsTarget(file) || RefusedWhileToolRuns({file}))
        return;
    const std::optional<TSaveOver> over = mayReplaceInMatroska(tab, file, true);
    if (!over)
        return;
    // The tags as written; changes made while mkvpropedit runs stay unsaved.
    SaveTagsIntoMatroska(tab, file, keepXml, true, *over, [this, tab, file, written = TagsTabXml(tab->Tags.get())] {
        if (!tabAlive(tab))
            return;
        bindToFile(tab, file, true, tiSaved);
        savedTab(tab, written);
    });
}

void TMT_Tags::SaveFile(bool keepXml)
{
    TMT_TagsTab *tab = CurrentTab();
    if (!hasTagsToSave(tab))
        return;
    if (!tab->HasFile) {
        SaveFileAs(keepXml);
        return;
    }
    const QString file = tab->FileName();
    if (LowerExtension(file) == QLatin1String(".xml")) {
        const std::optional<TSaveOver> over = tab->Hold.MayWrite(file);
        if (!over)
            return;
        QString error;
        SaveTagsXml(tab->Tags.get(), error, file, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
        } else {
            ok(88, true);
            savedTab(tab);
        }
        return;
    }
    if (IsMatroskaTagsTarget(file)) {
        // With saving into Matroska files switched off the tab's own file is not touched, and a
        // new name is asked for.
        if (TabNaming().SaveInMatroskaFiles) {
            if (RefusedWhileToolRuns({file}))
                return;
            const std::optional<TSaveOver> over = tab->Hold.MayWrite(file);
            if (!over)
                return;
            // Statistics are not asked for here. The tab is bound to a Matroska file, so
            // keepsStatistics would refuse them in any case.
            SaveTagsIntoMatroska(tab, file, keepXml, false, *over, [this, tab, written = TagsTabXml(tab->Tags.get())] {
                if (tabAlive(tab))
                    savedTab(tab, written);
            });
        } else
            SaveFileAs(keepXml);
    }
}

void TMT_Tags::SaveAllTabs(bool)
{
    QList<TTagsSaveAllItem> items;
    std::vector<TMT_TagsTab *> tabs;
    // The items and this list share their numbers, and the list is a copy. When tabs are closed or
    // moved during the runs, number i still means the same tab, and tabAlive tells whether it
    // still exists.
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        TMT_TagsTab *tab = m_tabs[size_t(i)].get();
        tabs.push_back(tab);
        items.append({tab->Tags.get(), tab->FileName(), tab->HasFile, EditorTabChanged(i), [this, tab] { return tabAlive(tab); }});
    }
    // What each tab held when its file was written: changes made while mkvpropedit ran stay unsaved.
    auto written = std::make_shared<QHash<int, QString>>();
    // A file another tab or program wrote since its tab read it is asked about; one a tool still
    // works on is left to that run.
    auto mayWrite = [this, tabs, written](int i) -> std::optional<TSaveOver> {
        TMT_TagsTab *tab = tabs[size_t(i)];
        if (RefusedWhileToolRuns({tab->FileName()}))
            return std::nullopt;
        // Permission and snapshot are taken together, just before the write. A tab that is refused
        // gets no entry in written.
        const std::optional<TSaveOver> over = tab->Hold.MayWrite(tab->FileName());
        if (over)
            written->insert(i, TagsTabXml(tab->Tags.get()));
        return over;
    };
    auto run = [this](const QString &file, const std::shared_ptr<TMTX> &runner, std::function<void()> write,
                      std::function<void(bool stopped)> then) {
        const TToolRun *started = StartMTX(
            QStringLiteral("mkvpropedit"), file, this, runner,
            [write = std::move(write)](TMTX &) {
                write();
                return true;
            },
            [then](TMTX &, bool, const TToolRunEnd &end) { then(end.Stopped); });
        // then leads on to the next file, so it has to be called even when no run could start;
        // otherwise the remaining tabs would be left waiting. That is why the handler above takes
        // a copy and does not move it.
        if (!started)
            then(false);
    };
    SaveAllTagsTabsThen(items, TagsSettings.SaveToMKV_KeepXML, AskWriteUnguarded, mayWrite, run,
                        [this, tabs, written](const TTagsSaveAllResult &r) {
                            // Only files that were really written mark their tab as saved, each
                            // with the XML noted at its permission. The others stay changed even
                            // if the errors are shown for one file alone.
                            for (int i : r.WrittenItems)
                                if (tabAlive(tabs[size_t(i)]))
                                    savedTab(tabs[size_t(i)], written->value(i));
                            if (!r.Errors.isEmpty())
                                ShowErrorMessage(r.Errors);
                            else
                                ok(264, true);
                        });
}

// ---- columns ----------------------------------------------------------------------------------

void TMT_Tags::applyColumns(TMT_TagsTab *tab)
{
    const TTagsEditorSettings &s = TagsSettings;
    const TTagsColumnState c = TagsColumnState(s);
    // Resizing and moving sections makes the header send the same signals as the user's mouse. The
    // flag keeps columnResized and columnMoved from writing these steps back into the settings.
    m_columnsUpdating = true;
    QHeaderView *h = tab->Tree->header();
    tab->Model->SetColumnState(c);
    tab->Model->SetNodeIcons(s.useNodeIcons);
    // Only columns 0, 1 and 4 can be hidden; the name and string columns 2 and 3 stay visible.
    h->setSectionHidden(0, !c.Show0);
    h->setSectionHidden(1, !c.Show1);
    h->setSectionHidden(4, !c.Show4);
    for (int col = 0; col < 3; ++col)
        h->resizeSection(col, s.ColWidth[col]);
    h->resizeSection(3, s.ColWidth[3]);
    h->setSectionResizeMode(4, QHeaderView::Fixed);
    h->resizeSection(4, TagsLanguageColumnWidth);
    // Fills the places from the left, so a later move does not disturb a column already placed.
    // With ColPos {1, 0, 2, 3, 4}, column 1 is moved to place 0, which pushes column 0 to place 1,
    // and no further move is needed.
    for (int visual = 0; visual < TagsColumnCount; ++visual) {
        for (int logical = 0; logical < TagsColumnCount; ++logical)
            if (s.ColPos[logical] == visual && h->visualIndex(logical) != visual)
                h->moveSection(h->visualIndex(logical), visual);
    }
    tab->Tree->setTreePosition(EffectiveMainColumn(c));
    m_columnsUpdating = false;
    fitIndexColumn(tab->Tree);
}

int TTagsTreeView::ColumnWidthNeeded(int column) const
{
    if (!model())
        return 0;
    // The rows under expanded parents, each indented by its depth in the tree column.
    const int step = column == treePosition() ? indentation() : 0;
    int needed = 0;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex row = model()->index(r, 0, parent);
            // The depth starts at 1 when the root rows are decorated. With an indentation of 20, a
            // row on the third level whose text needs 60 asks for 3 * 20 + 60 = 120. Rows under
            // closed parents are not counted.
            needed = qMax(needed, depth * step + sizeHintForIndex(row.siblingAtColumn(column)).width());
            if (isExpanded(row))
                walk(row, depth + 1);
        }
    };
    walk(QModelIndex(), rootIsDecorated() ? 1 : 0);
    return needed;
}

void TMT_Tags::fitIndexColumn(TTagsTreeView *tree)
{
    // Nested SimpleTags are indented into the index column: it grows until their paths show
    // whole (never below its set width, which is not changed by this).
    if (tree->isColumnHidden(0) || tree->treePosition() != 0)
        return;
    // The column only grows here. It goes back to its set width the next time applyColumns runs,
    // which then fits it again.
    const int needed = tree->ColumnWidthNeeded(0);
    if (needed <= tree->columnWidth(0))
        return;
    // The former value is restored, not simply false, so an update that is already going on stays
    // protected. Without the flag columnResized would store the grown width as the user's choice.
    const bool updating = m_columnsUpdating;
    m_columnsUpdating = true;
    tree->header()->resizeSection(0, needed);
    m_columnsUpdating = updating;
}

void TMT_Tags::applyColumnsToAll()
{
    // Comes first because it calculates ColWidth[3], which applyColumns then reads for each tab.
    SyncTagsColumnWidths();
    for (auto &tab : m_tabs)
        applyColumns(tab.get());
    updateHeaderMarks();
}

void TMT_Tags::SyncTagsColumnWidths()
{
    if (m_tabs.empty() || !m_pages)
        return;
    TTagsEditorSettings &s = TagsSettings;
    // The width the user set goes in as a separate value. Using ColWidth[3] itself would build
    // each result on the last one, and the chosen width would be lost after a few resizes.
    s.ColWidth[3] = StringColumnWidth(m_pages->width(), TagsColumnState(s), s.ColWidth[0], s.ColWidth[1],
                                      s.ColWidth[2], s.ColWidthStringBinaryUserSet);
    m_columnsUpdating = true;
    for (auto &tab : m_tabs)
        tab->Tree->header()->resizeSection(3, s.ColWidth[3]);
    m_columnsUpdating = false;
}

void TMT_Tags::columnResized(TMT_TagsTab *tab, int column, int size)
{
    // Ignores changes made by the program and the language column 4, whose width is fixed.
    if (m_columnsUpdating || column < 0 || column > 3)
        return;
    TTagsEditorSettings &s = TagsSettings;
    s.ColWidth[column] = size;
    if (column == 3)
        s.ColWidthStringBinaryUserSet = size;
    // The width is already stored at this point. Without ColResizeAll the other open tabs keep
    // theirs until applyColumns next runs for them.
    if (!s.ColResizeAll)
        return;
    m_columnsUpdating = true;
    for (auto &other : m_tabs)
        if (other.get() != tab)
            other->Tree->header()->resizeSection(column, size);
    m_columnsUpdating = false;
}

void TMT_Tags::columnMoved(TMT_TagsTab *tab)
{
    if (m_columnsUpdating)
        return;
    QHeaderView *h = tab->Tree->header();
    // The order is read for all columns, because moving one shifts the others. Unlike the widths,
    // it goes to the other tabs without asking a setting.
    for (int logical = 0; logical < TagsColumnCount; ++logical)
        TagsSettings.ColPos[logical] = h->visualIndex(logical);
    for (auto &other : m_tabs)
        if (other.get() != tab)
            applyColumns(other.get());
}

void TMT_Tags::FixMainColumn(int type)
{
    TTagsEditorSettings &s = TagsSettings;
    if (s.ColFixMainType == type)
        return;
    s.ColFixMainType = type;
    if (type == 1)
        s.ColShowElements = true;
    applyColumnsToAll();
}

void TMT_Tags::ResetTagsColumns()
{
    TTagsEditorSettings &s = TagsSettings;
    s.ColShowXMLIndex = s.ColShowElements = s.ColShowLanguage = true;
    for (int i = 0; i < TagsColumnCount; ++i)
        s.ColPos[i] = i;
    s.ColWidth[0] = 116;
    s.ColWidth[1] = 110;
    s.ColWidth[2] = 150;
    // ColWidth[3] is not reset directly: applyColumnsToAll calculates it again from this value and
    // the page width. The main column keeps its setting.
    s.ColWidthStringBinaryUserSet = 150;
    applyColumnsToAll();
}

void TMT_Tags::ToggleTagsColumn(int column)
{
    TTagsEditorSettings &s = TagsSettings;
    // Any number other than 0 and 1 means the language column; the menu passes 4 for it.
    bool *show = column == 0 ? &s.ColShowXMLIndex : column == 1 ? &s.ColShowElements : &s.ColShowLanguage;
    *show = !*show;
    // The tree lines cannot stay in a hidden column, so the main column goes back to the default
    // type 0.
    if (column == 1 && !*show && s.ColFixMainType == 1)
        s.ColFixMainType = 0;
    applyColumnsToAll();
}

void TMT_Tags::updateHeaderMarks()
{
    const TTagsEditorSettings &s = TagsSettings;
    // The position in this list is the value of ColFixMainType, so the order must not change.
    // buildMenus numbers its entries in the same way.
    const char *fix[] = {"Mit_MT_Tags_VSTHeader_ColFixDefault", "Mit_MT_Tags_VSTHeader_ColFixXMLElement",
                         "Mit_MT_Tags_VSTHeader_ColFixTagName", "Mit_MT_Tags_VSTHeader_ColFixTagString"};
    for (int i = 0; i < 4; ++i)
        if (QAction *a = m_menu.value(QString::fromLatin1(fix[i])))
            a->setChecked(s.ColFixMainType == i);
    auto mark = [this](const char *name, bool shown) {
        if (QAction *a = m_menu.value(QString::fromLatin1(name)))
            a->setChecked(shown);
    };
    mark("Mit_MT_Tags_VSTHeader_ShowColXMLIndex", s.ColShowXMLIndex);
    mark("Mit_MT_Tags_VSTHeader_ShowColXMLElement", s.ColShowElements);
    mark("Mit_MT_Tags_VSTHeader_ShowColLanguage", s.ColShowLanguage);
}

// ---- menus ------------------------------------------------------------------------------------

void TMT_Tags::buildMenus(TComponentRegistry &registry, QMenu *treePopup, QMenu *headerPopup)
{
    auto item = [&](QMenu *menu, const char *name, int text, const QString &theme, const QString &standard,
                    std::function<void()> run) {
        QAction *a = WithLanguageText(menu->addAction(ThemeOrStandardIcon(theme, standard), QString()),
                                      TLanguageTextSlot::Caption, TLangText::Component(text));
        registry.Register(a, QString::fromLatin1(name), TComponentKind::MenuItem);
        // Later code finds the action by this name to enable, check or hide it, so the names here
        // and in PrepareTagsTreePopup and updateHeaderMarks have to agree.
        m_menu.insert(QString::fromLatin1(name), a);
        // triggered is sent for a choice by the user but not for setChecked, so updateHeaderMarks
        // can set the marks without starting the command again.
        connect(a, &QAction::triggered, this, std::move(run));
        return a;
    };
    if (treePopup) {
        item(treePopup, "Mit_MT_Tags_VST_TagsAddLast", 365, "folder-new", "SP_FileDialogNewFolder",
             [this] { AddTagsElement(itLast, dtTags); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_TagAddLast", 366, "list-add", "SP_FileDialogListView",
             [this] { AddTagsElement(itLast, dtTag); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_SimpleTagAddLast", 367, "document-new", "SP_FileIcon",
             [this] { AddTagsElement(itLast, dtSimpleTag); });
        item(treePopup, "Mit_MT_Tags_VST_SubSimpleTagAddLast", 368, "format-indent-more", "SP_ArrowRight",
             [this] { AddTagsElement(itNestedLast, dtSubSimpleTag); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_Duplicate", 369, "edit-copy", "SP_FileDialogContentsView",
             [this] { DuplicateTagsElement(); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_MoveUp", 370, "go-up", "SP_ArrowUp", [this] { MoveTagsElement(true); });
        item(treePopup, "Mit_MT_Tags_VST_MoveDown", 371, "go-down", "SP_ArrowDown", [this] { MoveTagsElement(false); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_Delete", 372, "edit-delete", "SP_TrashIcon", [this] { DeleteTagsElement(); });
        treePopup->addSeparator();
        QMenu *all = treePopup->addMenu(QString());
        SetLanguageText(all->menuAction(), TLanguageTextSlot::Caption, TLangText::Component(118));
        registry.Register(all->menuAction(), QStringLiteral("Mit_MT_Tags_VST_AllNodes"), TComponentKind::MenuItem);
        m_menu.insert(QStringLiteral("Mit_MT_Tags_VST_AllNodes"), all->menuAction());
        item(all, "Mit_MT_Tags_VST_AllNodes_Expand", 120, "zoom-in", "SP_ArrowDown", [this] { ExpandAll(true); });
        item(all, "Mit_MT_Tags_VST_AllNodes_Collapse", 121, "zoom-out", "SP_ArrowUp", [this] { ExpandAll(false); });
        all->addSeparator();
        all->addSeparator();
        item(all, "Mit_MT_Tags_VST_AllNodes_Clear", 119, "edit-clear", "SP_DialogResetButton",
             [this] { ClearAllNodes(); });
        treePopup->addSeparator();
        item(treePopup, "Mit_MT_Tags_VST_Copy", 373, "edit-copy", "SP_FileDialogContentsView",
             [this] { CopyTagsElement(false); });
        item(treePopup, "Mit_MT_Tags_VST_Cut", 374, "edit-cut", "SP_DialogDiscardButton", [this] { CopyTagsElement(true); });
        item(treePopup, "Mit_MT_Tags_VST_Paste", 375, "edit-paste", "SP_DialogOkButton", [this] { PasteTagsElement(false); });
        item(treePopup, "Mit_MT_Tags_VST_PasteSub", 376, "edit-paste", "SP_ArrowRight", [this] { PasteTagsElement(true); });
        connect(treePopup, &QMenu::aboutToShow, this, [this] { PrepareTagsTreePopup(); });
    }
    if (headerPopup) {
        // Stored under the menu's own name, since the header handler made in AddTagsTab looks it
        // up there and opens the menu through its action.
        m_menu.insert(QStringLiteral("PoM_MT_Tags_VSTHeader"), headerPopup->menuAction());
        auto *group = new QActionGroup(this);
        const std::pair<const char *, int> fix[] = {{"Mit_MT_Tags_VSTHeader_ColFixDefault", 361},
                                                    {"Mit_MT_Tags_VSTHeader_ColFixXMLElement", 362},
                                                    {"Mit_MT_Tags_VSTHeader_ColFixTagName", 363},
                                                    {"Mit_MT_Tags_VSTHeader_ColFixTagString", 364}};
        for (int i = 0; i < 4; ++i) {
            QAction *a = item(headerPopup, fix[i].first, fix[i].second, QString(), QString(), [this, i] { FixMainColumn(i); });
            a->setCheckable(true);
            group->addAction(a);
        }
        headerPopup->addSeparator();
        item(headerPopup, "Mit_MT_Tags_VSTHeader_ResetCols", 22, "view-refresh", "SP_BrowserReload",
             [this] { ResetTagsColumns(); });
        headerPopup->addSeparator();
        const std::pair<const char *, int> cols[] = {{"Mit_MT_Tags_VSTHeader_ShowColXMLIndex", 73},
                                                     {"Mit_MT_Tags_VSTHeader_ShowColXMLElement", 243},
                                                     {"Mit_MT_Tags_VSTHeader_ShowColLanguage", 128}};
        // Logical column numbers as ToggleTagsColumn takes them, in the order of the entries
        // above. The columns between have no entry because they cannot be hidden.
        const int columns[] = {0, 1, 4};
        for (int i = 0; i < 3; ++i) {
            const int column = columns[i];
            QAction *a = item(headerPopup, cols[i].first, cols[i].second, QString(), QString(),
                              [this, column] { ToggleTagsColumn(column); });
            a->setCheckable(true);
        }
        updateHeaderMarks();
    }
}

void TMT_Tags::PrepareTagsTreePopup()
{
    QAction *paste = m_menu.value(QStringLiteral("Mit_MT_Tags_VST_Paste"));
    QAction *pasteSub = m_menu.value(QStringLiteral("Mit_MT_Tags_VST_PasteSub"));
    if (!paste || !pasteSub)
        return;
    // Both start switched off, so an empty buffer or a copied element that no longer exists leaves
    // them off at the early return below.
    paste->setEnabled(false);
    pasteSub->setVisible(false);
    TXMLIndex source;
    TTagsNode *item = m_clipboard.IsEmpty() ? nullptr : m_clipboard.Item(&source);
    if (!item)
        return;
    const int cl = TagsLevel(source);
    const TXMLIndex focus = FocusedPath();
    // -1 stands for no focus, which is a place of its own: an element of level 0 can be pasted
    // there.
    const int fl = focus.isEmpty() ? -1 : TagsLevel(focus);
    const bool targets = item->Kind() == xoTargets;
    SetLanguageText(paste, TLanguageTextSlot::Caption, TLangText::Component(targets ? 254 : 255));
    // An element of level 0 can go beside its equals or into an empty focus, one of level 1 onto
    // levels 0 and 1. Deeper ones need a focus of level 1 or more: a Targets only another Targets,
    // others any such row, with the nested paste offered from level 2 on and not on a Targets.
    if (cl == 0)
        paste->setEnabled(fl == -1 || fl == 0);
    else if (cl == 1)
        paste->setEnabled(fl == 0 || fl == 1);
    else if (fl > 0) {
        if (targets) {
            paste->setEnabled(IsTargetsPath(focus));
        } else {
            paste->setEnabled(true);
            pasteSub->setVisible(fl > 1 && !IsTargetsPath(focus));
        }
    }
}

// ---------------------------------------------------------------------------------------------

IMT_Tags *MakeTagsEditor()
{
    // Without a main window there are no pages to build on, so callers receive an editor without
    // tabs and need no test for null.
    if (!Frm_mrv)
        return new TEditorWithoutTabs<IMT_Tags>;
    const TMkToolsPageControls &p = Frm_mrv->Pages().MkTools;
    TComponentRegistry &registry = Frm_mrv->Components();
    // A menu that is not registered gives null here, and buildMenus then leaves out its entries.
    auto *treePopup = qobject_cast<QMenu *>(registry.TryFind(QStringLiteral("PoM_MT_Tags_VST")));
    auto *headerPopup = qobject_cast<QMenu *>(registry.TryFind(QStringLiteral("PoM_MT_Tags_VSTHeader")));
    auto *editor = new TMT_Tags(p.PgC_MT_Edit_Tags, registry, treePopup, headerPopup);
    // Made after the editor, whose reference it needs, and given the editor as parent so that it
    // is deleted with it.
    editor->EditPanel = new TTagsEditPanelUi(*editor, p.PgC_MT_Edit_Settings, p.TaS_MT_Edit_MkTags, registry,
                                             Frm_mrv->Controls().ImL_16, editor);
    editor->SettingsPages = p.PgC_MT_Edit_Settings;
    // The edit page and the profiles page are switched by their tabs; each tab names its page.
    SetLanguageText(p.TaS_MT_Edit_MkTags, TLanguageTextSlot::TabCaption, 'c', 594);
    SetLanguageText(p.TaS_MT_Edit_MTProfiles, TLanguageTextSlot::TabCaption, TLangText::Component(877));
    p.PgC_MT_Edit_Settings->SetTabsVisible(true);
    editor->ProfilesSheet = p.TaS_MT_Edit_MTProfiles;
    editor->ProfilesStart = p.Pan_MkTagsProfilesStart;
    editor->Components = &registry;
    editor->ImageList = Frm_mrv->Controls().ImL_16;
    // The handler keeps the plain editor pointer, so the editor has to exist for as long as the
    // start button can be clicked.
    EventHandlers().Set(QStringLiteral("SpB_MkTagsProfilesStartClick"), [editor](TEventArgs &) { OpenTagsProfiles(*editor); });
    return editor;
}
