/*
 * Runs the Matroska chapter editor: a row of tabs, each owning a chapter tree, the model over it
 * and the view that shows it, with the menus and the clipboard that act on them. Element commands
 * take the focused path of the current tab, change the tree through the tab's model and set the
 * focus again; focusChanged() then hands the new element to the settings panel through
 * FocusChangedHook. m_tabs has to keep the order of the pages in the row, with m_index as the
 * current place. Column layout lives in the shared MatroskaSettings, from which applyColumns()
 * lays out a tab. Flags such as m_building and m_resizeGuard keep signal handlers quiet while the
 * code itself changes tabs or columns.
 */
#include "MatroskaEditor.h"

#include "MatroskaFieldsPanel.h"
#include "MatroskaListsPanel.h"
#include "MatroskaTreeView.h"

#include "editors/MatroskaKeyActions.h"
#include "shell/ui/KeyDispatchUi.h"

#include "base/Texts.h"
#include "base/XmlGuard.h"
#include "editors/MatroskaTagsFromChapters.h"
#include "editors/MatroskaSaveRules.h"
#include "editors/MatroskaTreeModel.h"
#include "mktools/MkToolsInterface.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/MatroskaChapters.h"
#include "shell/Bars.h"
#include "shell/BarsInterface.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QBoxLayout>
#include <QDomDocument>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTabBar>
#include <QTreeView>
#include <QScopedValueRollback>
#include <QTimer>

TMatroskaEditorWidgets MatroskaEditorWidgets(TFrm_mrv &window)
{
    TMatroskaEditorWidgets w;
    const TChapEditsPageControls &c = window.Pages().ChapEdits;
    w.Pages = c.PgC_ChapsMatroska;
    w.TreeMenu = window.Controls().PoM_Matroska_VST;
    w.HeaderMenu = window.Controls().PoM_Matroska_VSTHeader;
    w.NamesHeaderMenu = window.Controls().PoM_Matroska_NamesVSTHeader;
    w.ProcsHeaderMenu = window.Controls().PoM_Matroska_ProcsVSTHeader;
    w.ChapSettings = c.PgC_ChapSettings;
    w.SettingsSheet = c.TaS_ChapSet_Matroska;
    w.ChapterPages = c.PgC_ChapSet_Matroska_Chapter;
    w.Registry = &window.Components();
    // The lambda keeps the pointer to the image list, so the list has to outlive these widgets'
    // users. Without a list it answers a null icon.
    const TImageList *images = window.Controls().ImL_16;
    w.Image16 = [images](int i) { return images ? images->Icon(i) : QIcon(); };
    return w;
}

// ---- the tab -------------------------------------------------------------------------------------

TMatroskaTab::TMatroskaTab(const IChapterEditor *editor, int number, const std::function<QIcon(int)> &image)
    : Number(number), Hold(editor, [](const QString &file) {
          // For a Matroska file the hold is kept on its chapters part; a file of another kind
          // counts as a whole.
          return MatroskaSaveKind(file) == mskMatroska ? TStampedPart::MatroskaChapters : TStampedPart::WholeFile;
      })
{
    TabSheet = new TTabSheet;
    TabSheet->setProperty("Tag", number);
    auto *layout = new QVBoxLayout(TabSheet);
    layout->setContentsMargins(2, 4, 2, 2);
    layout->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    CaptionLabel = new QLabel(TabSheet);
    SetLanguageText(CaptionLabel, TLanguageTextSlot::Caption, 'c', 16, QStringLiteral(":"));
    PathLabel = new QLabel(TabSheet);
    SetLanguageText(PathLabel, TLanguageTextSlot::Caption, 'c', 78);
    PathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With its width hint ignored, a long path is cut off at the label's edge instead of forcing
    // the sheet to grow wider.
    PathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(CaptionLabel);
    row->addWidget(PathLabel, 1);
    layout->addLayout(row);
    Tree = new TMatroskaTreeView(TabSheet);
    QFont f = Tree->font();
    f.setPointSize(9);
    Tree->setFont(f);
    layout->addWidget(Tree, 1);
    Chapters = std::make_unique<TMkChapters>();
    Model = std::make_unique<TMatroskaTreeModel>(Chapters.get());
    // A null icon is passed on as an invalid variant, so the view sees no decoration at all rather
    // than an empty one.
    if (image)
        Model->Image = [image](int i) -> QVariant {
            const QIcon icon = image(i);
            return icon.isNull() ? QVariant() : QVariant(icon);
        };
    Tree->setModel(Model.get());
}

TMatroskaTab::~TMatroskaTab()
{
    // The view goes with its sheet before the model, the model before the tree it shows.
    delete TabSheet.data();
    Model.reset();
    Chapters.reset();
}

TXMLIndex TMatroskaTab::FocusedPath() const { return Tree->FocusedPath(); }
void TMatroskaTab::Focus(const TXMLIndex &path) { Tree->FocusPath(path); }
bool TMatroskaTab::HasNodes() const { return Chapters && Chapters->Count() > 0; }
// A tab without a file answers the placeholder text its label shows, not an empty string; HasFile
// tells the two cases apart.
QString TMatroskaTab::FileName() const { return PathLabel->text(); }

// ---- the controller --------------------------------------------------------------------------------

TMatroska::TMatroska(const TMatroskaEditorWidgets &widgets) : m_w(widgets)
{
    if (m_w.Pages) {
        connect(m_w.Pages, &QTabWidget::currentChanged, this, [this](int i) {
            // Inserting or removing a page makes the row change its current page by itself. The
            // flags keep such changes from showing a tab while the list and the row are still
            // being altered.
            if (!m_building && !m_switching)
                TabSheetShow(i);
        });
        connect(m_w.Pages->tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) {
            if (from < 0 || to < 0 || from >= TabCount() || to >= TabCount())
                return;
            // The row has moved its page already, so here the list follows. Because the entry is
            // taken out first, `to` is its final place: moving 0 to 2 in A B C leaves B C, and A
            // goes in at 2 to give B C A.
            auto tab = std::move(m_tabs[size_t(from)]);
            m_tabs.erase(m_tabs.begin() + from);
            m_tabs.insert(m_tabs.begin() + to, std::move(tab));
            m_index = m_w.Pages->currentIndex();
        });
    }
    buildTreeMenu();
    buildHeaderMenu();
    // The fields panel is made only when both the sheet and its pages are there, so each later use
    // of m_fields and of the hook tests it first.
    if (m_w.SettingsSheet && m_w.ChapterPages) {
        m_fields = new TMatroskaFieldsPanel(*this, m_w);
        FocusChangedHook = [this](TMatroskaTab *tab) { m_fields->Fill(tab); };
        CommitPendingEdit = [this] { return m_fields->CommitPending(); };
        bindPanelKeys();
    }
    MatroskaCommentsApplier = [this](bool visible) { SetCommentsVisible(visible); };
}

void TMatroska::LoadEditionDurationFromFile(const QString &file)
{
    if (m_fields)
        m_fields->LoadEditionDurationFromFile(file);
}

void TMatroska::LoadSegmentUIDFromFile(const QString &file)
{
    if (m_fields)
        m_fields->LoadSegmentUIDFromFile(file);
}

void TMatroska::LoadTrackUIDsFromFile(const QString &file)
{
    if (m_fields && m_fields->Lists)
        m_fields->Lists->LoadTrackUIDsFromFile(file);
}

void TMatroska::OpenSegmentLinking()
{
    if (m_fields)
        m_fields->OpenSegmentLinking(0);
}

TMatroska::~TMatroska()
{
    // The applier captured `this`, so it is cleared before the tabs go; a call after that must not
    // reach a destroyed editor.
    MatroskaCommentsApplier = nullptr;
    // The tabs leave from the back, and with m_building set the row's page changes on the way
    // don't show one of the tabs still waiting to go.
    m_building = true;
    while (!m_tabs.empty())
        removeTab(TabCount() - 1);
}

TMatroskaTab *TMatroska::GetMatroskaTab(int index) const
{
    // An index outside the list answers null, so the -1 of a row without a current page may be
    // passed in.
    return index >= 0 && index < TabCount() ? m_tabs[size_t(index)].get() : nullptr;
}

int TMatroska::indexOfTab(const TMatroskaTab *tab) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (m_tabs[size_t(i)].get() == tab)
            return i;
    return -1;
}

TMatroskaTab *TMatroska::tabOfTree(const TMkChapters *tree) const
{
    // The pointer is compared, not followed. Paste and the tree menu use this to learn whether the
    // tab a remembered tree came from is still open; null means it is not.
    for (const auto &t : m_tabs)
        if (t->Chapters.get() == tree)
            return t.get();
    return nullptr;
}

void TMatroska::ActivateEditor()
{
    if (ActiveEditor == mvMatroska)
        return;
    SetActiveEditor(mvMatroska);
    if (IXBar *bars = Features().XBarMain) {
        bars->UpdateSaveGlyphs();
        bars->ShowEditorTabs();
    }
}

void TMatroska::setTabCaption(TMatroskaTab *tab, const QString &caption)
{
    // The page is found by its sheet, not by the tab's place in m_tabs. With -1 the sheet is not
    // in the row, and just its own title and language binding are set.
    const int i = m_w.Pages ? m_w.Pages->indexOf(tab->TabSheet) : -1;
    if (i >= 0)
        m_w.Pages->setTabText(i, caption);
    tab->TabSheet->setWindowTitle(caption);
    // The caption of a tab without a file follows the language.
    if (caption == LangComponentText(78))
        SetLanguageText(tab->TabSheet, TLanguageTextSlot::TabCaption, 'c', 78);
    else
        ClearLanguageText(tab->TabSheet, TLanguageTextSlot::TabCaption);
}

void TMatroska::setTabFile(TMatroskaTab *tab, const QString &path, bool hasFile, bool setCaption)
{
    tab->PathLabel->setText(path);
    tab->PathLabel->setToolTip(path);
    if (path == LangComponentText(78))
        SetLanguageText(tab->PathLabel, TLanguageTextSlot::Caption, 'c', 78);
    else
        ClearLanguageText(tab->PathLabel, TLanguageTextSlot::Caption);
    tab->HasFile = hasFile;
    // With user naming on, the caption is left alone. Otherwise it is the part after the last
    // slash: "/a/b.mkv" gives "b.mkv", while text without a slash, such as the placeholder, is
    // used whole.
    if (setCaption && !MatroskaSettings.UserTabNaming) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        setTabCaption(tab, slash >= 0 ? path.mid(slash + 1) : path);
    }
    const int i = m_w.Pages ? m_w.Pages->indexOf(tab->TabSheet) : -1;
    if (i >= 0 && m_w.Image16)
        m_w.Pages->setTabIcon(i, m_w.Image16(hasFile ? 0 : 12));
}

void TMatroska::setupTab(TMatroskaTab *tab)
{
    TMatroskaTreeView *tree = tab->Tree;
    applyColumns(tab);
    // The selection model exists because the tab's constructor has already given the tree its
    // model. Another setModel() would bring a new selection model without this connection, so a
    // tab changes its chapters inside the same model. The tree is the context object, so these
    // connections end with it.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, tree, [this, tab] {
        if (!m_switching)
            focusChanged(tab);
    });
    // A reset drops the current row without sending currentChanged, so the focus has to be read
    // again here or the tab would keep pointers to the old elements.
    connect(tab->Model.get(), &QAbstractItemModel::modelReset, tree, [this, tab] {
        if (!m_switching)
            focusChanged(tab);
    });
    tree->Dropped = [this, tab](const TXMLIndex &s, const TXMLIndex &t, TDropMode mode) { drop(tab, s, t, mode); };
    tree->MenuRequested = [this](const QPoint &pos) {
        TreePopup();
        if (m_w.TreeMenu)
            m_w.TreeMenu->popup(pos);
    };
    // Keys act only through the bindings (and the fixed Ctrl+V) of the editor's key routine.
    BindEditorKeys(tree, MatroskaKeySubComponent(mksTree));
    QHeaderView *header = tree->header();
    auto fitIndex = [this, tree] { fitIndexColumn(tree); };
    // Expanding a whole tree sends one signal per parent row, and each fit measures up to a
    // thousand rows: a burst of expansions is fitted once.
    connect(tree, &QTreeView::expanded, tree, [this, tree] {
        if (m_fitQuiet || tree->property("mvFitPending").toBool())
            return;
        // The pending mark sits on the tree, so each tab has its own. The zero timer fires when
        // the event loop runs again, after the whole burst, and clears the mark before it
        // measures.
        tree->setProperty("mvFitPending", true);
        QTimer::singleShot(0, tree, [this, tree] {
            tree->setProperty("mvFitPending", false);
            fitIndexColumn(tree);
        });
    });
    // Queued, so the fit runs after the view has dealt with the reset or the new rows itself.
    connect(tab->Model.get(), &QAbstractItemModel::modelReset, tree, fitIndex, Qt::QueuedConnection);
    connect(tab->Model.get(), &QAbstractItemModel::rowsInserted, tree, fitIndex, Qt::QueuedConnection);
    connect(header, &QHeaderView::sectionResized, tree, [this, tab](int column, int, int width) {
        // The guard marks a resize made by this code. Hiding a column reports width 0, which must
        // not replace the stored width, as that is needed when the column is shown again.
        if (m_resizeGuard || width <= 0)
            return;
        MatroskaSettings.ColWidth[column] = width;
        // The name column's width is kept a second time as the user's own choice, because
        // ResizeColumns() may overwrite the value in ColWidth.
        if (column == mcName)
            MatroskaSettings.ColWidthNameUserSet = width;
        if (!MatroskaSettings.ColResizeAll)
            return;
        m_resizeGuard = true;
        for (const auto &t : m_tabs)
            if (t.get() != tab)
                t->Tree->header()->resizeSection(column, width);
        m_resizeGuard = false;
    });
    connect(header, &QHeaderView::sectionMoved, tree, [this, tab, header] {
        if (m_resizeGuard)
            return;
        // Moving one column shifts the ones it passes as well, so the places of all columns are
        // read again, not just that of the moved one.
        for (int c = 0; c < mcColumnCount; ++c)
            MatroskaSettings.ColPos[c] = header->visualIndex(c);
        m_resizeGuard = true;
        for (const auto &t : m_tabs)
            if (t.get() != tab)
                applyColumns(t.get());
        m_resizeGuard = false;
    });
    connect(header, &QWidget::customContextMenuRequested, tree, [this, header](const QPoint &p) {
        HeaderPopup();
        if (m_w.HeaderMenu)
            m_w.HeaderMenu->popup(header->mapToGlobal(p));
    });
}

// The index column grows to show the deepest index it shows ("1.2.3.4"), never shrinks.
void TMatroska::fitIndexColumn(TMatroskaTreeView *tree)
{
    QHeaderView *header = tree->header();
    if (header->isSectionHidden(mcXMLIndex))
        return;
    // Every shown row counts, also those outside the view or of a tab not laid out yet.
    const int need = tree->ColumnWidthForShownRows(mcXMLIndex, TMatroskaTreeModel::NumberRole);
    if (need > header->sectionSize(mcXMLIndex)) {
        // The earlier value is put back rather than false, because a caller may hold the guard
        // already, as the sectionMoved handler does through applyColumns(). While it is held, the
        // grown width is not stored or passed to other tabs.
        const bool guard = m_resizeGuard;
        m_resizeGuard = true;
        header->resizeSection(mcXMLIndex, need);
        m_resizeGuard = guard;
    }
}

void TMatroska::applyColumns(TMatroskaTab *tab)
{
    const bool guard = m_resizeGuard;
    m_resizeGuard = true;
    QHeaderView *h = tab->Tree->header();
    const TMatroskaEditorSettings &s = MatroskaSettings;
    for (int c = 0; c < mcColumnCount; ++c) {
        h->setSectionHidden(c, !s.ColumnShown(c));
        if (c != mcName)
            h->resizeSection(c, s.ColWidth[c]);
    }
    // The name column's width is worked out from the width of the pages; while they have none, the
    // stored width is used.
    const int pageWidth = m_w.Pages ? m_w.Pages->width() : 0;
    h->resizeSection(mcName, pageWidth > 0 ? MatroskaNameColumnWidth(s, pageWidth) : s.ColWidth[mcName]);
    // Positions in the order of their visual places.
    QList<int> order;
    for (int c = 0; c < mcColumnCount; ++c)
        order << c;
    // The columns are sorted by their wanted place and then moved in from the left. A move to
    // place v leaves the places before it alone, so one pass is enough. With three columns and
    // ColPos {0, 2, 1} the order is 0, 2, 1: column 2 moves from place 2 to 1, and column 1 is
    // then at 2 already. Columns with equal positions keep their numeric order through the stable
    // sort.
    std::stable_sort(order.begin(), order.end(), [&s](int a, int b) { return s.ColPos[a] < s.ColPos[b]; });
    for (int v = 0; v < order.size(); ++v) {
        const int from = h->visualIndex(order.at(v));
        if (from != v)
            h->moveSection(from, v);
    }
    // The branches and expand arrows are drawn in the index column, unless it is hidden, which
    // would hide them too, or the name column is fixed as the main one.
    const bool nameMain = !s.ColumnShown(mcXMLIndex) || s.ColMainNameFix;
    tab->Tree->setTreePosition(nameMain ? mcName : mcXMLIndex);
    m_resizeGuard = guard;
    // The stored width may be narrower than this tab's deepest index.
    fitIndexColumn(tab->Tree);
}

void TMatroska::ResizeColumns()
{
    if (m_tabs.empty() || !m_w.Pages)
        return;
    bool store = false;
    const int width = MatroskaNameColumnWidth(MatroskaSettings, m_w.Pages->width(), &store);
    if (store)
        MatroskaSettings.ColWidth[mcName] = width;
    // With the guard held, these resizes don't reach ColWidth through sectionResized; whether the
    // width is stored depends on the flag that MatroskaNameColumnWidth() set above.
    m_resizeGuard = true;
    for (const auto &t : m_tabs)
        t->Tree->header()->resizeSection(mcName, width);
    m_resizeGuard = false;
}

// ---- tab commands ----------------------------------------------------------------------------------

void TMatroska::AddMatroskaTab() { AddMatroskaTabEx(); }

TMatroskaTab *TMatroska::AddMatroskaTabEx()
{
    // CloseMatroskaTab() sets the counter to -1 when the last tab goes, so the tab after that has
    // number 0 here and passes 1 to NewTabCaption().
    ++m_counter;
    auto owned = std::make_unique<TMatroskaTab>(this, m_counter, m_w.Image16);
    TMatroskaTab *tab = owned.get();
    // Another tab saved over this tab's file: the tab keeps its chapters, without the file.
    tab->Hold.Released = [this, tab] {
        setTabFile(tab, LangComponentText(78), false, false);
        if (!MatroskaSettings.UserTabNaming)
            setTabCaption(tab, LangComponentText(78));
    };
    if (m_w.ChapSettings)
        m_w.ChapSettings->setUpdatesEnabled(false);
    const int previous = m_w.Pages ? m_w.Pages->currentIndex() : m_index;
    const int count = TabCount();
    // The current page was read before the insertion, since the new tab's place depends on it and
    // the row's own index changes once the page is in. -1 stands for a row without tabs.
    const int pos = NewTabPosition(MatroskaSettings.NewTabInsertType, m_tabs.empty() ? -1 : previous, count);
    const QString caption = NewTabCaption(MatroskaSettings.UserTabNaming, MatroskaSettings.UserTabName,
                                          MatroskaSettings.UserTabNameFirst, m_counter + 1, LangComponentText(78));
    // The list gets the tab before the row does, so whatever the row's signals reach finds it
    // there. Both insertTab() and setCurrentIndex() can send currentChanged; it is ignored until
    // TabSheetShow() below, when the list, the row and the tab's connections are complete.
    m_building = true;
    m_tabs.insert(m_tabs.begin() + pos, std::move(owned));
    if (m_w.Pages) {
        m_w.Pages->insertTab(pos, tab->TabSheet, m_w.Image16 ? m_w.Image16(12) : QIcon(), caption);
        m_w.Pages->setCurrentIndex(pos);
    }
    setTabCaption(tab, caption); // a new tab's caption follows the language
    m_index = pos;
    m_building = false;
    setupTab(tab);
    if (m_w.ChapSettings)
        m_w.ChapSettings->setUpdatesEnabled(true);
    TabSheetShow(m_index);
    if (MatroskaSettings.autoFirstEdition)
        AddElementEx(itFirst, dtEdition, false);
    // Marked after the automatic edition went in, so that this edition belongs to the saved state
    // and does not count as a change by the user.
    MarkTabSaved(tab);
    // Number 0 belongs to the first tab after the numbering started over, so the append control is
    // enabled then and not again with each further tab.
    if (m_counter == 0 && m_w.Registry)
        if (QWidget *append = qobject_cast<QWidget *>(m_w.Registry->TryFind(QStringLiteral("RaB_MultiChaps_Append"))))
            append->setEnabled(true);
    return tab;
}

TMatroskaTab *TMatroska::AddEmptyMatroskaTab()
{
    // AddMatroskaTabEx() reads this setting itself, so it is switched off for the call and put
    // back afterwards. The caller gets a tree with no editions, ready for its own content.
    const bool keep = MatroskaSettings.autoFirstEdition;
    MatroskaSettings.autoFirstEdition = false;
    TMatroskaTab *tab = AddMatroskaTabEx();
    MatroskaSettings.autoFirstEdition = keep;
    return tab;
}

void TMatroska::DuplicateMatroskaTab()
{
    TMatroskaTab *source = CurrentTab();
    if (!source)
        return;
    TMatroskaTab *target = AddEmptyMatroskaTab();
    // The new tab may have made m_tabs grow, but `source` is still good: the list holds pointers,
    // and the tab objects themselves don't move.
    source->Chapters->CloneInto(target->Chapters.get());
    RebuildChapterTree(target, false);
    setTabFile(target, source->PathLabel->text(), source->HasFile, false);
    // The saved state is copied after the tree, replacing the one the empty tab was given. A
    // source with unsaved changes therefore gives a copy that has them too.
    target->SavedFingerprint = source->SavedFingerprint;
    target->MarkedChanged = source->MarkedChanged;
    // The copy knows the file as the source read it: whichever saves second is asked.
    target->Hold.CopyOf(source->Hold);
    const int si = m_w.Pages ? m_w.Pages->indexOf(source->TabSheet) : -1;
    if (si >= 0)
        setTabCaption(target, m_w.Pages->tabText(si));
    if (target->HasNodes()) {
        target->Focus({0});
        if (target->Tree->isVisible())
            target->Tree->setFocus();
    }
    const QString file = source->Hold.File();
    if (!file.isEmpty() && MatroskaSaveKind(file) != mskNone) {
        SayFileOpenInTabs(file, source->Hold.TabsOfFile());
    } else {
        SetStatusText(StatusColorOK, LangDialogText(14), false);
    }
}

void TMatroska::clearSettingsPanel()
{
    setSettingsCaption(TLangText());
    if (m_w.ChapterPages)
        m_w.ChapterPages->hide();
    if (m_w.Registry)
        if (QWidget *edition = qobject_cast<QWidget *>(m_w.Registry->TryFind(QStringLiteral("Pan_ChapSet_Matroska_Edition"))))
            edition->hide();
}

TLangText TMatroska::focusCaption(TMatroskaTab *tab) const
{
    const TXMLIndex path = tab->FocusedPath();
    TChapterNode *node = tab->Chapters->GetItemAtPath(path);
    if (!node)
        return TLangText();
    return TLangText::Component(node->AsAtom() ? 17 : 79) + QStringLiteral(" ") + NodePathToText(path);
}

void TMatroska::setSettingsCaption(const TLangText &caption)
{
    if (!m_w.ChapSettings || !m_w.SettingsSheet || m_w.ChapSettings->indexOf(m_w.SettingsSheet) < 0)
        return;
    SetLanguageText(m_w.SettingsSheet, TLanguageTextSlot::TabCaption, caption);
}

void TMatroska::ClearMatroskaTab()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return;
    emptyTab(tab);
    setTabFile(tab, LangComponentText(78), false, false);
    if (!MatroskaSettings.UserTabNaming)
        setTabCaption(tab, LangComponentText(78));
    // Done last, so that later changes are measured against the emptied tree.
    MarkTabSaved(tab);
}

void TMatroska::removeTab(int index)
{
    // Out of the list before its sheet leaves the row: whatever the row's signals reach (the
    // window's tab-change handler among them) finds the list as the row is, with no tab
    // destroyed or half destroyed in it.
    std::unique_ptr<TMatroskaTab> going = std::move(m_tabs[size_t(index)]);
    m_tabs.erase(m_tabs.begin() + index);
    // Destroying the tab deletes its sheet, and the row then picks another page and signals it;
    // the flags cover that moment. m_closing makes SaveSettingsTreeFocus() record nothing. The
    // rollbacks restore the earlier values, as the destructor calls this with m_building already
    // set. The index is not checked here: callers pass one that is in the list.
    const QScopedValueRollback building(m_building, true);
    const QScopedValueRollback closing(m_closing, true);
    going.reset();
}

void TMatroska::CloseMatroskaTab(int index, int pageCount)
{
    if (index < 0 || index >= TabCount())
        return;
    removeTab(index);
    // pageCount is the number of tabs before the close. With tabs left, the page the row has
    // chosen is shown. Without a row it is the closed place or the last tab: closing 2 of three
    // tabs gives qMin(2, 1) = 1.
    if (pageCount != 1 && !m_tabs.empty()) {
        m_index = m_w.Pages ? m_w.Pages->currentIndex() : qMin(index, TabCount() - 1);
        TabSheetShow(m_index);
        return;
    }
    // The row does not stay empty: the numbering starts over here, and AddEmptyMatroskaTab() at
    // the end puts in a fresh tab without editions.
    m_index = -1;
    m_counter = -1;
    // One of these chapter tools may be open among the settings pages. Its page is found by the
    // start and end of its object name and hidden, then the editor's own sheet is shown and made
    // current before the tool is marked as closed.
    if (ActiveFeatureTool == ftChapNaming || ActiveFeatureTool == ftTimeEdit || ActiveFeatureTool == ftSplitChaps) {
        if (m_w.ChapSettings && m_w.SettingsSheet) {
            for (int i = 0; i < m_w.ChapSettings->count(); ++i)
                if (m_w.ChapSettings->widget(i) != m_w.SettingsSheet &&
                    m_w.ChapSettings->widget(i)->objectName().startsWith(QStringLiteral("TaS_ChapSet_")) &&
                    m_w.ChapSettings->isTabVisible(i) &&
                    (m_w.ChapSettings->widget(i)->objectName().endsWith(QStringLiteral("Naming")) ||
                     m_w.ChapSettings->widget(i)->objectName().endsWith(QStringLiteral("TimeEdit")) ||
                     m_w.ChapSettings->widget(i)->objectName().endsWith(QStringLiteral("SplitChaps"))))
                    m_w.ChapSettings->setTabVisible(i, false);
            const int own = m_w.ChapSettings->indexOf(m_w.SettingsSheet);
            m_w.ChapSettings->setTabVisible(own, true);
            m_w.ChapSettings->setCurrentIndex(own);
        }
        ActiveFeatureTool = ftNone;
    }
    clearSettingsPanel();
    AddEmptyMatroskaTab();
}

void TMatroska::CloseMatroskaTabs(bool right, bool all)
{
    if (m_tabs.empty())
        return;
    int first = 0, last = TabCount() - 1;
    if (!all) {
        if (right)
            first = m_index + 1;
        else
            last = m_index - 1;
    }
    // Running from the back keeps the indices still to come valid. The bounds were fixed
    // beforehand because each close changes m_index. With four tabs and tab 1 current, closing to
    // the right takes 3, then 2. When all go, the last call has a count of 1 and so brings in the
    // fresh tab.
    for (int i = last; i >= first; --i)
        CloseMatroskaTab(i, TabCount());
}

void TMatroska::MoveMatroskaTab(int from, int to)
{
    if (from < 0 || to < 0 || from >= TabCount() || to >= TabCount() || !m_w.Pages)
        return;
    // The tab bar may have moved the page already (drag); then only the list follows.
    if (m_w.Pages->widget(to) != m_tabs[size_t(to)]->TabSheet)
        m_w.Pages->tabBar()->moveTab(from, to);
    m_w.Pages->setCurrentIndex(to);
    m_index = to;
}

namespace {
// The next row after `i` in tree order (children first), whether its parent is expanded or not.
QModelIndex nextInTreeOrder(const QModelIndex &i)
{
    // A row with children is followed by its first child. Otherwise the walk climbs until the row
    // or one of its ancestors has a next sibling: after the last child of A comes A's sibling B.
    // An invalid index means the end of the tree.
    const QAbstractItemModel *m = i.model();
    if (m->rowCount(i) > 0)
        return m->index(0, 0, i);
    for (QModelIndex at = i; at.isValid(); at = at.parent()) {
        const QModelIndex next = at.siblingAtRow(at.row() + 1);
        if (next.isValid())
            return next;
    }
    return {};
}
} // namespace

void TMatroska::SaveSettingsTreeFocus(int tabIndex)
{
    // A tab closing leaves the row: the panel shows its rows, which no other tab keeps.
    TMatroskaTab *tab = m_closing ? nullptr : GetMatroskaTab(tabIndex);
    if (!tab || !m_w.Registry)
        return;
    // The steps from the first row in tree order, as the switch back walks them: a command
    // counts the processes and commands above it, not only its place in its process.
    auto row = [this](const char *name) {
        auto *view = qobject_cast<QTreeView *>(m_w.Registry->TryFind(QString::fromLatin1(name)));
        // The walk below passes over column 0, so a current cell in another column is first turned
        // into the one at the start of its row; otherwise it would match no step.
        const QModelIndex current = view ? view->currentIndex().siblingAtColumn(0) : QModelIndex();
        if (!current.isValid())
            return -1;
        int steps = 0;
        for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = nextInTreeOrder(i), ++steps)
            if (i == current)
                return steps;
        // -1 stands for no current row; the restore in TabSheetShow() skips it together with row
        // 0.
        return -1;
    };
    tab->NamesFocusRow = row("VST_ChapSet_Matroska_ChapterNames");
    tab->TracksFocusRow = row("VST_ChapSet_Matroska_ChapterTrackUIDs");
    tab->ProcessFocusRow = row("VST_ChapSet_Matroska_ChapterProcess");
}

void TMatroska::TabSheetShow(int index)
{
    // The row's current page wins over the argument, which counts only when there is no row.
    m_index = m_w.Pages ? m_w.Pages->currentIndex() : index;
    TMatroskaTab *tab = CurrentTab();
    if (!tab) {
        clearSettingsPanel();
        return;
    }
    focusChanged(tab);
    // Names, tracks and processes belong to a chapter, so an edition or an empty tree has nothing
    // to restore. focusChanged() has to come first, as its hook fills the panel whose rows are
    // walked here.
    if (!tab->FocusedAtom || !m_w.Registry)
        return;
    // The rows of the chapter's names, tracks and processes that were focused when the tab was
    // left (row 0 is where the panel starts anyway).
    auto restore = [this](const char *name, int row) {
        auto *view = qobject_cast<QTreeView *>(m_w.Registry->TryFind(QString::fromLatin1(name)));
        if (!view || !view->model() || row <= 0)
            return;
        QModelIndex idx = view->model()->index(0, 0);
        // Row 3 is three steps from the first row. If the list has become shorter since, the index
        // turns invalid on the way and the panel stays at its start. The parents are expanded
        // before the row is made current, so that it can be scrolled into view.
        for (int i = 0; i < row && idx.isValid(); ++i)
            idx = nextInTreeOrder(idx);
        if (!idx.isValid())
            return;
        for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent())
            view->expand(p);
        view->setCurrentIndex(idx);
        view->scrollTo(idx, QAbstractItemView::PositionAtCenter);
    };
    restore("VST_ChapSet_Matroska_ChapterNames", tab->NamesFocusRow);
    restore("VST_ChapSet_Matroska_ChapterTrackUIDs", tab->TracksFocusRow);
    restore("VST_ChapSet_Matroska_ChapterProcess", tab->ProcessFocusRow);
}

bool TMatroska::RebuildChapterTree(TMatroskaTab *tab, bool append)
{
    if (!tab)
        return true;
    // With `append`, the first edition added since the last build gets the focus: with
    // BuiltEditions at 2 and five editions now, that is {2}. The minimum covers a tree that has
    // become shorter. Without `append` it is {0}.
    const int first = append ? qMin(tab->BuiltEditions, tab->Chapters->Count()) : 0;
    tab->Tree->setUpdatesEnabled(false);
    tab->Model->Reset();
    {
        // The expansions' fit is taken here, once, so the first paint has the width.
        const QScopedValueRollback quiet(m_fitQuiet, true);
        // The reset has folded the view, so the older editions are expanded again as well, not
        // just the appended ones.
        for (int e = 0; e < tab->Chapters->Count(); ++e)
            if (e >= first || append)
                tab->Tree->expandRecursively(tab->Model->IndexOf({e}));
    }
    fitIndexColumn(tab->Tree);
    tab->BuiltEditions = tab->Chapters->Count();
    tab->Tree->setUpdatesEnabled(true);
    // Nothing is focused when the tree is empty or the append brought no edition.
    if (first < tab->Chapters->Count())
        tab->Focus({first});
    return true;
}

void TMatroska::AssignChaptersToTab(TMatroskaTab *tab, const QString &path, std::unique_ptr<TMkChapters> chapters,
                                    const QString &caption)
{
    if (!tab || !chapters)
        return;
    tab->FocusedEdition = nullptr;
    tab->FocusedAtom = nullptr;
    // The model is turned to the new tree first, because the assignment after it destroys the old
    // one. For the same reason the focus pointers into the old tree were cleared before.
    tab->Model->SetChapters(chapters.get());
    tab->Chapters = std::move(chapters);
    RebuildChapterTree(tab, false);
    setTabFile(tab, path, QFileInfo::exists(path), false);
    // setTabFile() gives a path that does not exist the image of a tab without a file; chapters
    // assigned from a path show the file image either way.
    if (m_w.Pages && m_w.Image16)
        m_w.Pages->setTabIcon(m_w.Pages->indexOf(tab->TabSheet), m_w.Image16(0));
    if (!MatroskaSettings.UserTabNaming)
        setTabCaption(tab, !caption.isEmpty() ? caption : QFileInfo(path).fileName());
    MarkTabSaved(tab);
}

void TMatroska::CreateTagsFromChapters()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab || !tab->HasNodes())
        return;
    std::unique_ptr<TMkTags> tags = TagsFromChapters(*tab->Chapters, TagsFromChaptersOptions(), LangComponentText(79));
    QString xml;
    if (!tags || !SaveTagsXmlText(tags.get(), xml))
        return;
    // Pages are switched only after the tags were built and written as text, so a failure in
    // either step leaves the user in the chapter editor.
    if (SideBar)
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_Matroska"));
    if (ActiveEditor != mvMTTags && MkEditsBar)
        MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Tags"));
    // The tags editor takes the set as a parsed document into a new tab without a file, checked as
    // every document the editor reads.
    QDomDocument document;
    QString error;
    if (!ParseXmlDocument(xml, document, error)) {
        ShowErrorMessage(error);
        return;
    }
    if (IMT_Tags *editor = Features().MT_Tags)
        editor->LoadTagsXmlIntoTab(error, QString(), false, &document);
}

// ---- focus ------------------------------------------------------------------------------------------

void TMatroska::focusChanged(TMatroskaTab *tab)
{
    // Cleared before the path is looked up, so that a tab that is not current or has nothing
    // focused keeps no pointer to an element that may be gone. Afterwards at most one of the two
    // is set.
    tab->FocusedEdition = nullptr;
    tab->FocusedAtom = nullptr;
    // The panel belongs to the current tab. Another tab's pointers stay null until TabSheetShow()
    // calls this for it.
    if (tab != CurrentTab())
        return;
    const TXMLIndex path = tab->FocusedPath();
    TChapterNode *node = tab->Chapters->GetItemAtPath(path);
    if (!node) {
        clearSettingsPanel();
        if (FocusChangedHook)
            FocusChangedHook(tab);
        return;
    }
    if (TChapterAtom *atom = node->AsAtom())
        tab->FocusedAtom = atom;
    else
        tab->FocusedEdition = node->AsEdition();
    setSettingsCaption(focusCaption(tab));
    if (FocusChangedHook)
        FocusChangedHook(tab);
}

void TMatroska::RefreshFocusedNode()
{
    if (TMatroskaTab *tab = CurrentTab()) {
        // For a change inside the focused element: the focus does not move, so no signal would
        // repaint the row or refill the panel.
        tab->Model->ElementChanged(tab->FocusedPath());
        focusChanged(tab);
    }
}

void TMatroska::FocusCurrentTree()
{
    if (TMatroskaTab *tab = CurrentTab())
        tab->Tree->setFocus();
}

// ---- element commands ----------------------------------------------------------------------------

TXMLIndex TMatroska::AddElementEx(TInsertType type, TDataType kind, bool noFocus)
{
    TMatroskaEditorSettings &s = MatroskaSettings;
    // The new tab must not bring more than was asked for. For an edition the automatic edition is
    // switched off, since the code below adds it. For a chapter the edition is forced on, as the
    // chapter needs one, but without its automatic chapter. The settings are shared, so both are
    // put back afterwards.
    if (!CurrentTab()) {
        const bool keepEdition = s.autoFirstEdition, keepChap = s.autoFirstChap;
        s.autoFirstEdition = kind != dtEdition;
        if (kind != dtEdition)
            s.autoFirstChap = false;
        AddMatroskaTabEx();
        s.autoFirstEdition = keepEdition;
        s.autoFirstChap = keepChap;
        type = itFirst;
    }
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return {};
    TXMLIndex focused = tab->FocusedPath();
    TXMLIndex added;
    if (kind == dtEdition) {
        const TTreePlace place = AddPlace(*tab->Chapters, focused, type, dtEdition);
        if (!place.Valid)
            return {};
        TEditionEntry *edition = tab->Model->AddEdition(place.Row, MatroskaSettings.ChapterOptions);
        if (!edition)
            return {};
        edition->Name = LangComponentText(79);
        added = {place.Row};
        tab->BuiltEditions = tab->Chapters->Count();
        if (s.autoFirstChap) {
            // The inner call places its chapter by the focused path, so the edition is focused
            // first. Passing true for noFocus leaves the focus on the edition. The inner call
            // cannot add another edition, because something is focused by then.
            tab->Focus(added);
            AddElementEx(itFirst, dtChapter, true);
            tab->Tree->expand(tab->Model->IndexOf(added));
        }
    } else {
        // A chapter needs an edition to go into. With nothing focused, one is added at the end
        // without its automatic chapter, which would come on top of the chapter asked for, and its
        // path then serves as the focused one.
        if (focused.isEmpty()) {
            const bool keepChap = s.autoFirstChap;
            s.autoFirstChap = false;
            focused = AddElementEx(itLast, dtEdition, true);
            s.autoFirstChap = keepChap;
            if (focused.isEmpty())
                return {};
        }
        const TTreePlace place = AddPlace(*tab->Chapters, focused, type, dtChapter);
        if (!place.Valid)
            return {};
        TChapterAtom *atom = tab->Model->AddAtom(place.Parent, place.Row, MatroskaSettings.ChapterOptions);
        if (!atom)
            return {};
        added = place.Parent;
        added << place.Row;
        if (s.autoChapNamed) {
            atom->AddDisplay(0, s.autoChapName, s.autoChapLangIETF, s.autoChapNumbering, s.autoChapNameFirst,
                             s.autoChapNumLenght);
            // The atom was already in the model when it got its name, so its row has to be
            // announced as changed.
            tab->Model->ElementChanged(added);
        }
        tab->Tree->expand(tab->Model->IndexOf(place.Parent));
    }
    // The caller gets the path either way; an empty one, returned further up, means nothing was
    // added.
    if (!noFocus)
        tab->Focus(added);
    return added;
}

void TMatroska::MoveElement(bool up)
{
    TXMLIndex f;
    TMatroskaTab *tab = focusedElementTab(f);
    if (!tab)
        return;
    TTreePlace place;
    // The parent is the path without its last step: {1, 0, 2} is row 2 under {1, 0}, and the
    // parent of an edition is the empty path.
    place.Parent = f.mid(0, f.size() - 1);
    const int count = ChildCountAt(*tab->Chapters, place.Parent);
    const int target = MoveTargetRow(f.last(), count, up, Looping);
    if (target < 0)
        return;
    place.Valid = true;
    // The place is a gap counted while the element is still in the list, so a move down needs one
    // more: from row 1 to row 2 is place 3, the gap after row 2. A move up from row 2 to row 1 is
    // simply place 1.
    place.Row = target > f.last() ? target + 1 : target;
    const TXMLIndex moved = tab->Model->Move(f, place);
    if (!moved.isEmpty()) {
        tab->Focus(moved);
        focusChanged(tab); // the current row moved with its element: no focus change was seen
    }
}

void TMatroska::DuplicateElement()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return;
    const TXMLIndex f = tab->FocusedPath();
    TChapterNode *node = tab->Chapters->GetItemAtPath(f);
    if (!node)
        return;
    const TXMLIndex parent = f.mid(0, f.size() - 1);
    const int count = ChildCountAt(*tab->Chapters, parent);
    // The new row is added to the parent's path once the insertion has succeeded. For an edition
    // the parent is empty and the result is just {row}.
    TXMLIndex added = parent;
    if (TEditionEntry *e = node->AsEdition()) {
        const int row = DuplicateRow(f.last(), count, MatroskaSettings.DuplicateInsertTypeEdition);
        if (!tab->Model->InsertEdition(row, CloneEditionEntry(e, MatroskaSettings.ChapterOptions)))
            return;
        added << row;
        tab->Tree->expandRecursively(tab->Model->IndexOf(added));
    } else {
        const int row = DuplicateRow(f.last(), count, MatroskaSettings.DuplicateInsertTypeChapter);
        if (!tab->Model->InsertAtom(parent, row, CloneChapterAtom(node->AsAtom(), MatroskaSettings.ChapterOptions)))
            return;
        added << row;
    }
    tab->Focus(added);
}

void TMatroska::CopyElement(bool cut)
{
    TXMLIndex f;
    TMatroskaTab *tab = focusedElementTab(f);
    // A cut takes nothing out of the tree yet. The element is only marked here and leaves its
    // place in PasteElement().
    if (!tab || !m_clipboard.Fill(tab->Chapters.get(), f, cut))
        return;
    SetStatusText(StatusColorOK, LangDialogText(92), false);
}

void TMatroska::reportNoPlace() { SetStatusText(StatusColorWarning, LangDialogText(95), true); }

void TMatroska::PasteElement(bool nested)
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return;
    TXMLIndex bufferPath;
    TChapterNode *item = m_clipboard.Item(&bufferPath);
    if (!item)
        return;
    TMkChapters *sourceTree = m_clipboard.Source();
    TMatroskaTab *source = tabOfTree(sourceTree);
    // The element is still read from its own tree, so that tree must belong to an open tab, which
    // may differ from the current one.
    if (!source) {
        reportNoPlace();
        return;
    }
    const bool cut = m_clipboard.Cut();
    const bool same = source == tab;
    const TDataType kind = item->AsEdition() ? dtEdition : dtChapter;
    const TPastePlan plan =
        PastePlan(*tab->Chapters, tab->FocusedPath(), kind, same, bufferPath, cut, nested);
    if (plan.Action == paNone) {
        reportNoPlace();
        return;
    }
    // The edition goes in at the end before the paste itself, so that the place worked out in the
    // plan has an edition to lie in.
    if (plan.NewEdition) {
        TEditionEntry *e = tab->Model->AddEdition(tab->Chapters->Count(), MatroskaSettings.ChapterOptions);
        if (!e) {
            reportNoPlace();
            return;
        }
        e->Name = LangComponentText(79);
    }
    TXMLIndex r;
    const TTreePlace &p = plan.Place;
    // A copy inserts a clone and leaves the source alone. Otherwise the element itself changes
    // place: within one tab as a move in its model, between tabs by taking it out of the source's
    // model and handing it over to the target's. A path left empty below means the paste did not
    // happen.
    if (plan.Action == paCopy) {
        bool ok;
        if (kind == dtEdition)
            ok = tab->Model->InsertEdition(p.Row, CloneEditionEntry(item->AsEdition(), MatroskaSettings.ChapterOptions));
        else
            ok = tab->Model->InsertAtom(p.Parent, p.Row, CloneChapterAtom(item->AsAtom(), MatroskaSettings.ChapterOptions));
        if (ok)
            r = TXMLIndex(p.Parent) << p.Row;
    } else if (same) {
        r = tab->Model->Move(bufferPath, p);
        if (r.isEmpty()) // already in its place
            r = bufferPath;
    } else {
        bool ok;
        if (kind == dtEdition) {
            // Between the two models `e` is the element's owner; a null result means there was
            // nothing to take, and then nothing is inserted.
            std::unique_ptr<TEditionEntry> e = source->Model->TakeEdition(bufferPath.at(0));
            ok = e && tab->Model->InsertEdition(p.Row, std::move(e));
        } else {
            std::unique_ptr<TChapterAtom> a = source->Model->TakeAtom(bufferPath);
            ok = a && tab->Model->InsertAtom(p.Parent, p.Row, std::move(a));
        }
        if (ok)
            r = TXMLIndex(p.Parent) << p.Row;
    }
    if (r.isEmpty()) {
        reportNoPlace();
        return;
    }
    if (!p.Parent.isEmpty())
        tab->Tree->expand(tab->Model->IndexOf(p.Parent));
    tab->BuiltEditions = tab->Chapters->Count();
    // A cut element can be pasted once, as the buffered path no longer fits after the move. A copy
    // stays in the buffer for further pastes.
    if (cut) {
        m_clipboard.Clear();
        SetStatusText(StatusColorOK, LangDialogText(96), true);
    } else {
        SetStatusText(StatusColorOK, LangDialogText(97), true);
    }
    tab->Tree->expandRecursively(tab->Model->IndexOf(r));
    tab->Focus(r);
    // Called as well as Focus(), because focusing the row that is already current sends no signal
    // and the panel would keep what it showed.
    focusChanged(tab);
}

void TMatroska::DeleteElement()
{
    TXMLIndex f;
    TMatroskaTab *tab = focusedElementTab(f);
    if (!tab)
        return;
    // The next focus and the clipboard test both need the tree as it is now; after the removal the
    // same paths may lead to other elements.
    const TXMLIndex next = DeleteNextFocus(*tab->Chapters, f);
    // A buffered element inside the deleted one goes with it.
    TXMLIndex bufferPath;
    if (m_clipboard.Source() == tab->Chapters.get() && m_clipboard.Item(&bufferPath) &&
        (bufferPath == f || PathIsBelow(bufferPath, f)))
        m_clipboard.Clear();
    tab->Model->Remove(f, MatroskaSettings.AutoTimeAdjustment);
    tab->BuiltEditions = tab->Chapters->Count();
    // Without a next path no focus call follows, so the pointers and the panel are brought up to
    // date directly.
    if (!next.isEmpty())
        tab->Focus(next);
    else
        focusChanged(tab);
}

void TMatroska::DeleteAllElements()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab || !tab->HasNodes())
        return;
    emptyTab(tab);
}

void TMatroska::emptyTab(TMatroskaTab *tab, std::vector<std::unique_ptr<TEditionEntry>> *kept)
{
    // The panel is cleared while its element still exists. With `kept` the editions are handed to
    // the caller, who then owns them; otherwise the model clears them. The focus pointers go last,
    // as they would lead into elements the tree no longer has.
    clearSettingsPanel();
    if (kept)
        *kept = tab->Model->TakeAll();
    else
        tab->Model->ClearAll();
    tab->BuiltEditions = 0;
    tab->FocusedEdition = nullptr;
    tab->FocusedAtom = nullptr;
}

TMatroskaTab *TMatroska::focusedElementTab(TXMLIndex &path) const
{
    TMatroskaTab *tab = CurrentTab();
    path = tab ? tab->FocusedPath() : TXMLIndex();
    // A tab without a focused element answers null too, so callers test the result and may then
    // use the last step of the path without checking it for emptiness.
    return path.isEmpty() ? nullptr : tab;
}

void TMatroska::ExpandAllNodes(bool expand)
{
    if (TMatroskaTab *tab = CurrentTab()) {
        if (expand)
            tab->Tree->expandAll();
        else
            tab->Tree->collapseAll();
    }
}

void TMatroska::CopyOrInsertDisplays(bool remember)
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab || tab->Chapters->CountTopChapters(true, -1) < 1)
        return;
    if (remember) {
        m_displaySource.Remember(tab->Chapters.get());
        SetStatusText(StatusColorOK, LangDialogText(292), true);
        return;
    }
    TMkChapters *source = m_displaySource.Tree();
    // This is the other tab's own tree, so the names come as they stand now, not as they were when
    // the source was chosen. A tab is not used as a source for itself.
    if (!source || source == tab->Chapters.get())
        return;
    tab->Chapters->TakeNamesFrom(source);
    tab->Model->AllChanged();
    // The focused chapter may have got a new name, which the panel would not show without being
    // filled again.
    if (tab->FocusedAtom)
        RefreshFocusedNode();
    SetStatusText(StatusColorOK, LangDialogText(293), true);
}

void TMatroska::drop(TMatroskaTab *tab, const TXMLIndex &s, const TXMLIndex &t, TDropMode mode)
{
    const TTreePlace place = DropPlace(*tab->Chapters, s, t, mode);
    if (!place.Valid)
        return;
    const TXMLIndex moved = tab->Model->Move(s, place);
    if (moved.isEmpty())
        return;
    if (place.Expand && !place.Parent.isEmpty())
        tab->Tree->expand(tab->Model->IndexOf(place.Parent));
    tab->Focus(moved);
    focusChanged(tab);
    // A path of one step is an edition, a longer one a chapter: {2} takes text 79 and {2, 0} takes
    // text 17.
    setSettingsCaption(TLangText::Component(moved.size() > 1 ? 17 : 79) + QStringLiteral(" ") + NodePathToText(moved));
}

// ---- menus -----------------------------------------------------------------------------------------

QAction *TMatroska::MenuItem(const QString &name) const { return m_items.value(name); }

void TMatroska::buildTreeMenu()
{
    QMenu *menu = m_w.TreeMenu;
    if (!menu)
        return;
    // Each item is kept twice: under its name in m_items, where TreePopup() and MenuItem() find
    // it, and with its command in m_runs. The trigger goes through TreeMenuClick(), which looks
    // the command up. A negative image number means no icon.
    auto item = [&](QMenu *m, const char *name, int text, int image, std::function<void()> run) {
        QAction *a = WithLanguageText(m->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(text));
        const QString n = QString::fromLatin1(name);
        a->setObjectName(n);
        if (image >= 0 && m_w.Image16)
            a->setIcon(m_w.Image16(image));
        if (m_w.Registry)
            m_w.Registry->Register(a, n, TComponentKind::MenuItem);
        m_items.insert(n, a);
        connect(a, &QAction::triggered, this, [this, a] { TreeMenuClick(a); });
        a->setData(QVariant::fromValue<void *>(nullptr));
        m_runs.insert(a, std::move(run));
        return a;
    };
    item(menu, "Mit_Matroska_VST_EditAddFirst", 112, 34, [this] { AddElement(itFirst, dtEdition); });
    item(menu, "Mit_Matroska_VST_EditAddBefore", 113, 36, [this] { AddElement(itBefore, dtEdition); });
    item(menu, "Mit_Matroska_VST_EditAddAfter", 114, 37, [this] { AddElement(itAfter, dtEdition); });
    item(menu, "Mit_Matroska_VST_EditAddLast", 115, 35, [this] { AddElement(itLast, dtEdition); });
    menu->addSeparator();
    item(menu, "Mit_Matroska_VST_ChapAddFirst", 45, 14, [this] { AddElement(itFirst, dtChapter); });
    item(menu, "Mit_Matroska_VST_ChapAddBefore", 46, 16, [this] { AddElement(itBefore, dtChapter); });
    item(menu, "Mit_Matroska_VST_ChapAddAfter", 47, 17, [this] { AddElement(itAfter, dtChapter); });
    item(menu, "Mit_Matroska_VST_ChapAddLast", 48, 15, [this] { AddElement(itLast, dtChapter); });
    item(menu, "Mit_Matroska_VST_ChapAddFirstNested", 116, 38, [this] { AddElement(itNestedFirst, dtChapter); });
    item(menu, "Mit_Matroska_VST_ChapAddLastNested", 117, 39, [this] { AddElement(itNestedLast, dtChapter); });
    menu->addSeparator();
    item(menu, "Mit_Matroska_VST_Duplicate", 49, 18, [this] { DuplicateElement(); });
    item(menu, "Mit_Matroska_VST_MoveUp", 52, 21, [this] { MoveElement(true); });
    item(menu, "Mit_Matroska_VST_MoveDown", 53, 22, [this] { MoveElement(false); });
    item(menu, "Mit_Matroska_VST_Delete", 50, 19, [this] { DeleteElement(); });
    menu->addSeparator();
    item(menu, "Mit_Matroska_VST_Copy", 57, 24, [this] { CopyElement(false); });
    item(menu, "Mit_Matroska_VST_Cut", 58, 25, [this] { CopyElement(true); });
    item(menu, "Mit_Matroska_VST_Paste", 59, 26, [this] { PasteElement(false); });
    item(menu, "Mit_Matroska_VST_PasteNested", 111, 26, [this] { PasteElement(true); });
    menu->addSeparator();
    QMenu *all = menu->addMenu(QString());
    SetLanguageText(all->menuAction(), TLanguageTextSlot::Caption, TLangText::Component(147));
    all->menuAction()->setObjectName(QStringLiteral("Mit_Matroska_VST_AllNodes"));
    if (m_w.Image16)
        all->menuAction()->setIcon(m_w.Image16(44));
    if (m_w.Registry)
        m_w.Registry->Register(all->menuAction(), QStringLiteral("Mit_Matroska_VST_AllNodes"), TComponentKind::MenuItem);
    item(all, "Mit_Matroska_VST_AllNodes_Expand", 432, 45, [this] { ExpandAllNodes(true); });
    item(all, "Mit_Matroska_VST_AllNodes_Collapse", 433, 46, [this] { ExpandAllNodes(false); });
    item(all, "Mit_Matroska_VST_AllNodes_Clear", 119, 47, [this] { DeleteAllElements(); });
    menu->addSeparator();
    item(menu, "Mit_Matroska_VST_TagsCreate", 377, 53, [this] { CreateTagsFromChapters(); });
    // The chapter tools: the window binds these items to the feature bar's commands.
    QMenu *tools = menu->addMenu(QString());
    SetLanguageText(tools->menuAction(), TLanguageTextSlot::Caption, TLangText::Component(51));
    tools->menuAction()->setObjectName(QStringLiteral("Mit_Matroska_VST_Features"));
    if (m_w.Image16)
        tools->menuAction()->setIcon(m_w.Image16(20));
    if (m_w.Registry)
        m_w.Registry->Register(tools->menuAction(), QStringLiteral("Mit_Matroska_VST_Features"), TComponentKind::MenuItem);
    // Unlike item(), this makes no connection and puts no command in m_runs, so TreeMenuClick()
    // would find nothing to run for these items.
    auto tool = [&](const char *name, int text, int image) {
        QAction *a = WithLanguageText(tools->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(text));
        const QString n = QString::fromLatin1(name);
        a->setObjectName(n);
        if (m_w.Image16)
            a->setIcon(m_w.Image16(image));
        if (m_w.Registry)
            m_w.Registry->Register(a, n, TComponentKind::MenuItem);
        m_items.insert(n, a);
    };
    tool("Mit_Matroska_VST_MultiChaps", 29, 13);
    tool("Mit_Matroska_VST_ChapNaming", 152, 48);
    tool("Mit_Matroska_VST_TimeEdit", 168, 49);
    tool("Mit_Matroska_VST_SplitChaps", 899, 127);
    tools->addSeparator();
    tool("Mit_Matroska_VST_SourceFPS", 241, 50);
    tool("Mit_Matroska_VST_DiskFiles", 242, 51);
    menu->addSeparator();
    item(menu, "Mit_Matroska_VST_DisplaysCopy", 890, 24, [this] { CopyOrInsertDisplays(true); });
    item(menu, "Mit_Matroska_VST_DisplaysInsert", 891, 26, [this] { CopyOrInsertDisplays(false); });
    // Captions and states depend on the focus and the clipboard, so they are worked out anew
    // whenever the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this] { TreePopup(); });
}

bool TMatroska::firstCall(QObject *sender)
{
    // The window's event binder may reach an item's command as well as our own connection;
    // one trigger runs the command once.
    if (sender && sender == m_triggered)
        return false;
    m_triggered = sender;
    // The mark is lifted when the event loop runs again, so a later click on the same item counts
    // as a new trigger. A null sender is not held back at all.
    QTimer::singleShot(0, this, [this] { m_triggered = nullptr; });
    return true;
}

void TMatroska::TreeMenuClick(QObject *item)
{
    if (!firstCall(item))
        return;
    auto *a = qobject_cast<QAction *>(item);
    // A sender that is not an action, or has no command stored, finds no entry and does nothing.
    auto it = m_runs.constFind(a);
    if (it != m_runs.constEnd() && it.value())
        it.value()();
}

void TMatroska::TreePopup()
{
    if (m_items.isEmpty())
        return;
    TXMLIndex bufferPath;
    TChapterNode *buffered = m_clipboard.Item(&bufferPath);
    // The buffered element can be pasted only while the tab it came from is open. Nested pasting
    // is offered for a chapter alone, which is why the two cases are kept apart.
    const bool usable = buffered && tabOfTree(m_clipboard.Source());
    const bool bufferedChapter = usable && buffered->AsAtom();
    m_items.value(QStringLiteral("Mit_Matroska_VST_Paste"))->setEnabled(usable);
    // Text 83 appears for a usable edition; a chapter, or a buffer that cannot be used, leaves the
    // general text 59.
    SetLanguageText(m_items.value(QStringLiteral("Mit_Matroska_VST_Paste")), TLanguageTextSlot::Caption, TLangText::Component(bufferedChapter || !usable ? 59 : 83));
    m_items.value(QStringLiteral("Mit_Matroska_VST_PasteNested"))->setVisible(bufferedChapter);
    TMatroskaTab *tab = CurrentTab();
    const bool edition = tab && tab->FocusedEdition;
    // The first row of texts serves a focused chapter and also an empty focus, the second an
    // edition, both in the order of `names`: Duplicate reads text 49 or 84. A new entry has to go
    // into all three lists at the same position.
    const int texts[2][6] = {{49, 52, 53, 50, 57, 58}, {84, 86, 87, 85, 81, 82}};
    const char *names[6] = {"Mit_Matroska_VST_Duplicate", "Mit_Matroska_VST_MoveUp", "Mit_Matroska_VST_MoveDown",
                            "Mit_Matroska_VST_Delete", "Mit_Matroska_VST_Copy", "Mit_Matroska_VST_Cut"};
    for (int i = 0; i < 6; ++i)
        SetLanguageText(m_items.value(QString::fromLatin1(names[i])), TLanguageTextSlot::Caption,
                        TLangText::Component(texts[edition ? 1 : 0][i]));
    // With an edition focused, the chapter commands for before, after and nested places are
    // hidden, which leaves those for first and last.
    for (const char *n : {"Mit_Matroska_VST_ChapAddBefore", "Mit_Matroska_VST_ChapAddAfter",
                          "Mit_Matroska_VST_ChapAddFirstNested", "Mit_Matroska_VST_ChapAddLastNested"})
        m_items.value(QString::fromLatin1(n))->setVisible(!edition);
    const TMkChapters *source = m_displaySource.Tree();
    m_items.value(QStringLiteral("Mit_Matroska_VST_DisplaysInsert"))->setEnabled(source && tabOfTree(source));
}

void TMatroska::buildHeaderMenu()
{
    QMenu *menu = m_w.HeaderMenu;
    if (!menu)
        return;
    auto item = [&](const char *name, const QString &text, std::function<void()> run) {
        QAction *a = menu->addAction(text);
        const QString n = QString::fromLatin1(name);
        a->setObjectName(n);
        if (m_w.Registry)
            m_w.Registry->Register(a, n, TComponentKind::MenuItem);
        m_items.insert(n, a);
        // Header items run their captured command directly instead of through m_runs, but pass the
        // same check, so that one trigger doesn't switch a column on and off again.
        connect(a, &QAction::triggered, this, [this, a, run] {
            if (firstCall(a))
                run();
        });
        return a;
    };
    item("Mit_Matroska_VSTHeader_ColMainNameFix", LangComponentText(122), [this] { ToggleFixedNameColumn(); });
    menu->addSeparator();
    // Both arrays are indexed by column number, so they follow the order of the columns. A null
    // name means that column gets no switch, though its text entry still keeps the later ones in
    // step. HeaderPopup() has the same list of names and must change with it.
    const char *names[] = {"Mit_Matroska_VSTHeader_ShowColXMLIndex", nullptr,
                           "Mit_Matroska_VSTHeader_ShowColTimeStart", "Mit_Matroska_VSTHeader_ShowColTimeEnd",
                           "Mit_Matroska_VSTHeader_ShowColFlags", "Mit_Matroska_VSTHeader_ShowColTrkProcInfo",
                           "Mit_Matroska_VSTHeader_ShowColComment"};
    const int texts[] = {73, 24, 74, 75, 76, 77, 80};
    for (int c = 0; c < mcColumnCount; ++c)
        if (names[c])
            item(names[c], LangComponentText(texts[c]), [this, c] { ToggleColumnForAll(c); });
    menu->addSeparator();
    QAction *reset = item("Mit_Matroska_VSTHeader_ResetCols", LangComponentText(22), [this] { ResetColumns(); });
    if (m_w.Image16)
        reset->setIcon(m_w.Image16(8));
    connect(menu, &QMenu::aboutToShow, this, [this] { HeaderPopup(); });
    HeaderPopup(); // the switches' images from the start
}

void TMatroska::HeaderPopup()
{
    if (m_items.isEmpty() || !m_w.Image16)
        return;
    const TMatroskaEditorSettings &s = MatroskaSettings;
    const char *names[] = {"Mit_Matroska_VSTHeader_ShowColXMLIndex", nullptr,
                           "Mit_Matroska_VSTHeader_ShowColTimeStart", "Mit_Matroska_VSTHeader_ShowColTimeEnd",
                           "Mit_Matroska_VSTHeader_ShowColFlags", "Mit_Matroska_VSTHeader_ShowColTrkProcInfo",
                           "Mit_Matroska_VSTHeader_ShowColComment"};
    // The images serve as check marks: 5 for a column that is shown, 7 for one that is not.
    for (int c = 0; c < mcColumnCount; ++c)
        if (names[c])
            if (QAction *a = m_items.value(QString::fromLatin1(names[c])))
                a->setIcon(m_w.Image16(s.ColumnShown(c) ? 5 : 7));
    // While comments are switched off as a whole, the switch for their column is hidden too.
    if (QAction *a = m_items.value(QStringLiteral("Mit_Matroska_VSTHeader_ShowColComment")))
        a->setVisible(s.useComments);
    if (QAction *a = m_items.value(QStringLiteral("Mit_Matroska_VSTHeader_ColMainNameFix")))
        a->setIcon(m_w.Image16(s.ColMainNameFix ? 5 : 7));
}

void TMatroska::ToggleFixedNameColumn()
{
    MatroskaSettings.ColMainNameFix = !MatroskaSettings.ColMainNameFix;
    for (const auto &t : m_tabs)
        applyColumns(t.get());
    HeaderPopup();
}

void TMatroska::ToggleColumnForAll(int column)
{
    // The name column has no switch and is refused here as well, so it cannot be toggled through
    // this call.
    if (column < 0 || column >= mcColumnCount || column == mcName)
        return;
    TMatroskaEditorSettings &s = MatroskaSettings;
    // The comment column depends on two flags, and the toggle turns what both give together. With
    // ColShow set but comments off the result is true, where a plain negation would have given
    // false.
    if (column == mcComment)
        s.ColShow[mcComment] = !(s.ColShow[mcComment] && s.useComments);
    else
        s.ColShow[column] = !s.ColShow[column];
    for (const auto &t : m_tabs)
        applyColumns(t.get());
    // The name column's width is worked out from the settings, so it follows once the changed
    // column has been applied to the tabs.
    ResizeColumns();
    HeaderPopup();
}

void TMatroska::SetCommentsVisible(bool visible)
{
    TMatroskaEditorSettings &s = MatroskaSettings;
    s.useComments = visible;
    // Switching comments on also brings back the comment columns of the track and process lists.
    // Switching them off leaves these two flags as they are here.
    if (visible) {
        s.TracksColShowComment = true;
        s.ProcsColShowComment = true;
    }
    if (m_fields)
        m_fields->SetCommentsVisible(visible);
    for (const auto &t : m_tabs)
        applyColumns(t.get());
    ResizeColumns();
    HeaderPopup();
}

void TMatroska::ResetColumns()
{
    MatroskaSettings.ResetColumns();
    // Run before the layout because it may store a new name width in the settings just reset;
    // applyColumns() then puts widths, order and visibility into each tab.
    ResizeColumns();
    for (const auto &t : m_tabs)
        applyColumns(t.get());
    HeaderPopup();
}

// ---- split panel -------------------------------------------------------------------------------------

bool TMatroska::TabHasFile(int tab) const
{
    const TMatroskaTab *t = GetMatroskaTab(tab);
    return t && t->HasFile;
}

QString TMatroska::TabFileName(int tab) const
{
    const TMatroskaTab *t = GetMatroskaTab(tab);
    return t ? t->FileName() : QString();
}

const TMkChapters *TMatroska::TabChapters(int tab) const
{
    const TMatroskaTab *t = GetMatroskaTab(tab);
    // The tree stays the tab's own. The pointer is good until the tab is closed or is given other
    // chapters by AssignChaptersToTab().
    return t ? t->Chapters.get() : nullptr;
}

void TMatroska::AddMatroskaTab(std::unique_ptr<TMkChapters> chapters, const QString &fileName)
{
    // Started as an empty tab, so no automatic edition is made just to be replaced. The tab takes
    // over the chapters; a null tree leaves it empty.
    TMatroskaTab *tab = AddEmptyMatroskaTab();
    AssignChaptersToTab(tab, fileName, std::move(chapters), QString());
}
