/*
 * Shows and edits the tracks and the process commands of one chapter atom, as a flat list and a
 * two-level tree. Fill hands the atom to both models, which read it directly, so an edit is
 * written into the atom and the model is then told which row to repaint. Moving the focus loads
 * the row into the edits with m_filling set, which keeps the change handlers from writing it back.
 * Adding, deleting, moving or loading rows changes the atom between model notifications or before
 * a reset, and then sets the current row again. The column functions are shared with the names
 * list and keep widths in MatroskaSettings.
 */
#include "MatroskaListsPanel.h"

#include "MatroskaEditor.h"
#include "MatroskaPanelHelpers.h"
#include "MatroskaTreeView.h"
#include "RowDragDrop.h"

#include "base/Texts.h"
#include "editors/MatroskaEditorSettings.h"
#include "editors/MatroskaTrackRules.h"
#include "editors/MatroskaTreeModel.h"
#include "model/MatroskaChapters.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/EventHooks.h"
#include "sources/LoadSystem.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"
#include "shell/ui/Icons.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDropEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

namespace {

// Fills an edit without emitting textChanged, so the handlers that store typed text don't run.
// Where the new text must reach the atom, the code calls the edit's own setText instead.
void setText(QLineEdit *e, const QString &text)
{
    const QSignalBlocker block(e);
    e->setText(text);
}

} // namespace

// ---- models -------------------------------------------------------------------------------------------

namespace {

// Rows = the track UIDs of one chapter atom with their comments.
const TAtomColumns TrackColumns = {
    [](const TChapterAtom &atom) { return atom.Tracks.Count(); },
    [](const TChapterAtom &atom, int row, int column) -> QVariant {
        // The row may not exist, as when nothing is focused, so the result is checked before use.
        const TChapterTrackNumber *t = atom.Tracks.At(row);
        if (!t)
            return {};
        return column == 0 ? t->TrackUID : t->Comment;
    },
    // Both columns follow the window's language.
    [](int section) { return section == 0 ? LangComponentText(132) + QStringLiteral(" UID") : LangComponentText(80); },
    {9, 33},
};

} // namespace

// Internal id: 0 for a process row, process index + 1 for a command row.
QModelIndex TProcessModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex asks rowCount and columnCount, so this also refuses rows while no atom is set and
    // children below a command.
    if (!hasIndex(row, column, parent))
        return {};
    // The id carries the parent's row, since a command's own row says nothing about its process.
    // Command 2 of process 3 gets row 2 and id 4; process 3 itself gets row 3 and id 0.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

// Undoes the id made in index(): id 4 leads back to process row 3, in column 0 and with id 0. Both
// must change together, or commands end up under the wrong process.
QModelIndex TProcessModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

// Without a parent the count is the processes, below a process its commands. Commands have no
// children, and only column 0 of a process reports any, as is usual for Qt trees.
int TProcessModel::rowCount(const QModelIndex &parent) const
{
    if (!m_atom)
        return 0;
    if (!parent.isValid())
        return m_atom->Processes.Count();
    if (parent.internalId() != 0 || parent.column() != 0)
        return 0;
    const TChapterProcess *p = m_atom->GetProcess(parent.row());
    return p ? p->Commands.Count() : 0;
}

int TProcessModel::columnCount(const QModelIndex &) const { return 4; }

QVariant TProcessModel::data(const QModelIndex &index, int role) const
{
    if (!m_atom || !index.isValid())
        return {};
    if (role == Qt::DecorationRole) {
        // Only the CodecID / Time column has cell icons. The setting is read on each request, so a
        // repaint is enough to show or hide them.
        if (index.column() != 1 || !Image || !MatroskaSettings.useNodeIcons)
            return {};
        const bool command = index.internalId() != 0;
        // The image depends on the cell's text, fetched through data() with its default display
        // role, so the call does not come back into this branch. The parameter hides the method
        // named index, hence the this->.
        const int image = ProcessCellImage(command, this->index(index.row(), 1, index.parent()).data().toString());
        const QIcon icon = image >= 0 ? Image(image) : QIcon();
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    if (role != Qt::DisplayRole)
        return {};
    if (index.internalId() == 0) {
        const TChapterProcess *p = m_atom->GetProcess(index.row());
        if (!p)
            return {};
        switch (index.column()) {
        case 0: return LangComponentText(102);
        case 1: return p->CodecID;
        case 2: return p->PrivateData;
        default: return p->Comment;
        }
    }
    // The id less one is the process row, and index.row() counts within that process. Both lookups
    // are checked, so a stale index gives an empty cell.
    const TChapterProcess *p = m_atom->GetProcess(int(index.internalId() - 1));
    const TChapterProcessCommand *c = p ? p->GetCommand(index.row()) : nullptr;
    if (!c)
        return {};
    switch (index.column()) {
    case 0: return LangComponentText(103);
    case 1: return c->Time;
    case 2: return c->Data;
    default: return c->Comment;
    }
}

QVariant TProcessModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Section 1 has no header icon, because its icons stand in the cells.
    if (o == Qt::Horizontal && role == Qt::DecorationRole && Image && section != 1) {
        const QIcon icon = Image(section == 0 ? 30 : section == 2 ? 29 : 33);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == 0)
        return LangComponentText(135) + QLatin1Char('/') + LangComponentText(137);
    if (section == 1)
        return OwnText(QStringLiteral("CodecID / Time"));
    return section == 2 ? OwnText(QStringLiteral("Data")) : LangComponentText(80);
}

// Repaints the whole row, columns 0 to 3. The parent is passed on, since without it command row 1
// would be taken for process row 1.
void TProcessModel::RowChanged(const QModelIndex &i)
{
    if (i.isValid())
        emit dataChanged(index(i.row(), 0, i.parent()), index(i.row(), 3, i.parent()));
}

// ---- columns ------------------------------------------------------------------------------------------

bool &MatroskaListResizing()
{
    // One flag for the three lists, handed out by reference. While it is set, width changes come
    // from code and the sectionResized handlers don't store them.
    static bool resizing = false;
    return resizing;
}

// Puts the stored order, visibility and widths on a list. It runs on setup, on each resize of the
// tree and after a settings change, so it must give the same result when repeated.
void ApplyMatroskaListColumns(QTreeView *tree, TMatroskaList list)
{
    if (!tree)
        return;
    const TMatroskaEditorSettings &s = MatroskaSettings;
    QHeaderView *h = tree->header();
    bool &resizing = MatroskaListResizing();
    // The earlier value is put back at the end instead of false, so a call made while the flag is
    // already set does not clear it too early for the outer one.
    const bool was = resizing;
    resizing = true;
    switch (list) {
    case mlNames:
        // moveSection takes visual positions, while the 1 in visualIndex(1) is the logical
        // language column. It is moved only if it isn't already second.
        if (h->visualIndex(1) != 1)
            h->moveSection(h->visualIndex(1), 1);
        tree->setColumnHidden(1, !s.NamesColShowLanguage);
        h->resizeSection(1, s.NamesColWidthLanguage);
        break;
    case mlTracks:
        tree->setColumnHidden(1, !s.TracksCommentShown());
        h->resizeSection(1, s.TracksColWidthComment);
        break;
    case mlProcesses:
        tree->setColumnHidden(3, !s.ProcsCommentShown());
        h->resizeSection(0, s.ProcsColWidthProcComm);
        h->resizeSection(1, s.ProcsColWidthCodecTime);
        h->resizeSection(3, s.ProcsColWidthComment);
        break;
    }
    // The fill column comes last and gets its width from the tree's current width, which is why
    // the function has to run again on every resize.
    h->resizeSection(MatroskaListFillColumn(list), MatroskaListFillWidth(s, list, tree->width()));
    resizing = was;
}

// Ties a list's columns to the settings in both directions: resizing the tree applies them,
// dragging a border stores them. The tree needs its model by now, as the sections addressed here
// come from it.
void WatchMatroskaListColumns(QTreeView *tree, TMatroskaList list)
{
    QHeaderView *h = tree->header();
    // Qt's own stretching would compete with the fill column, whose width is calculated by
    // ApplyMatroskaListColumns.
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    OnEvent(tree, QEvent::Resize, [tree, list](QEvent *) { ApplyMatroskaListColumns(tree, list); });
    QObject::connect(h, &QHeaderView::sectionResized, tree, [list](int column, int, int width) {
        if (!MatroskaListResizing())
            StoreMatroskaListWidth(MatroskaSettings, list, column, width);
    });
    if (list == mlNames) {
        // The language column can be dragged but always comes back behind the name.
        h->setSectionsMovable(true);
        // Moving the section back emits sectionMoved again, so this handler runs nested once. By
        // then the language column is at position 1 and the condition is false, which ends the
        // recursion.
        QObject::connect(h, &QHeaderView::sectionMoved, tree, [h] {
            if (h->visualIndex(1) == 0)
                h->moveSection(0, 1);
            MatroskaSettings.NamesColPosLanguage = h->visualIndex(1);
        });
    }
    ApplyMatroskaListColumns(tree, list);
}

namespace {
// A bar panel around buttons; it takes the bars' panel colour.
QWidget *barOf(std::initializer_list<QWidget *> buttons)
{
    // Adding the buttons to the layout makes the bar their parent, so they are shown, hidden and
    // destroyed with it.
    auto *bar = new TPanel;
    auto *box = new QHBoxLayout(bar);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (QWidget *w : buttons)
        box->addWidget(w);
    return bar;
}
} // namespace

// ---- panel --------------------------------------------------------------------------------------------

TMatroskaListsPanel::TMatroskaListsPanel(TMatroska &editor, QWidget *tracksPage, QWidget *processPage,
                                         std::function<QIcon(int)> image, QMenu *headerMenu)
    : QObject(&editor), m_editor(editor), m_image(std::move(image))
{
    // Builds both pages, then connects the handlers, sets up dragging, the columns and the header
    // menu, and ends with an empty fill. The connections rely on the controls and models made
    // before them.
    auto *tv = new QVBoxLayout(tracksPage);
    tv->setContentsMargins(4, 4, 4, 4);
    auto *tb = new QHBoxLayout;
    TrackAdd = mkvpanels::button(QStringLiteral("list-add"), 82);
    TrackDelete = mkvpanels::button(QStringLiteral("list-remove"), 84);
    TrackLoad = mkvpanels::button(QStringLiteral("document-open"), 83);
    TrackUID = new QLineEdit;
    TrackUID->setPlaceholderText(QStringLiteral("ChapterTrackUID"));
    TrackComment = new QLineEdit;
    SetLanguageText(TrackComment, TLanguageTextSlot::Placeholder, TLangText::Component(80));
    TracksBar = barOf({TrackAdd, TrackDelete, TrackLoad});
    tb->addWidget(TracksBar);
    tb->addWidget(TrackUID, 2);
    tb->addWidget(TrackComment, 1);
    tv->addLayout(tb);
    Tracks = new QTreeView;
    Tracks->setRootIsDecorated(false);
    TracksModel = new TAtomTableModel(TrackColumns, this);
    TracksModel->Image = m_image;
    Tracks->setModel(TracksModel);
    tv->addWidget(Tracks, 1);
    // The atom's list is reordered first and the model reset after it, since the model keeps no
    // rows of its own.
    EnableRowDragDrop(Tracks, [this](int from, int to) {
        if (TChapterAtom *a = TracksModel->Atom()) {
            a->Tracks.Move(from, to);
            TracksModel->Reset();
        }
    });
    TrackUID->setObjectName(QStringLiteral("LaE_ChapSet_Matroska_ChapterTrackUID"));
    TrackComment->setObjectName(QStringLiteral("LaE_ChapSet_Matroska_ChapterTrackComment"));
    Tracks->setObjectName(QStringLiteral("VST_ChapSet_Matroska_ChapterTrackUIDs"));
    TrackLoad->setObjectName(QStringLiteral("SpB_ChapSet_Matroska_ChapterTrackUIDsLoad"));

    auto *pv = new QVBoxLayout(processPage);
    pv->setContentsMargins(4, 4, 4, 4);
    auto *pb = new QHBoxLayout;
    ProcessAdd = mkvpanels::button(QStringLiteral("list-add"), 85);
    CommandAdd = mkvpanels::button(QStringLiteral("insert-object"), 86);
    ProcessDelete = mkvpanels::button(QStringLiteral("list-remove"), 28);
    Commands = mkvpanels::button(QStringLiteral("media-playback-start"), TLangText::Data(QStringLiteral("GotoAndPlay")));
    ProcessBar = barOf({ProcessAdd, CommandAdd, ProcessDelete});
    pb->addWidget(ProcessBar);
    pb->addWidget(Commands);
    pb->addStretch(1);
    pv->addLayout(pb);
    auto *pg = new QGridLayout;
    CodecTimeLabel = new QLabel(QStringLiteral("ChapterProcessCodecID"));
    CodecTime = new QComboBox;
    DataLabel = new QLabel(QStringLiteral("ChapterProcessPrivate"));
    Data = new QLineEdit;
    ProcessComment = new QLineEdit;
    SetLanguageText(ProcessComment, TLanguageTextSlot::Placeholder, TLangText::Component(80));
    pg->addWidget(CodecTimeLabel, 0, 0);
    pg->addWidget(CodecTime, 0, 1);
    pg->addWidget(DataLabel, 1, 0);
    pg->addWidget(Data, 1, 1);
    pg->addWidget(ProcessComment, 2, 1);
    pg->setColumnStretch(1, 1);
    pv->addLayout(pg);
    Processes = new QTreeView;
    ProcessModel = new TProcessModel(this);
    ProcessModel->Image = m_image;
    Processes->setModel(ProcessModel);
    pv->addWidget(Processes, 1);
    Data->setObjectName(QStringLiteral("LaE_ChapSet_Matroska_ChapterProcessPrivate_Data"));
    Processes->setObjectName(QStringLiteral("VST_ChapSet_Matroska_ChapterProcess"));

    connect(TrackAdd, &QToolButton::clicked, this, [this] { AddChapterTrack(); });
    connect(TrackDelete, &QToolButton::clicked, this, [this] { DeleteChapterTrack(); });
    connect(TrackLoad, &QToolButton::clicked, this, [this] { SelectTrackUIDsFile(); });
    connect(TrackUID, &QLineEdit::textChanged, this, [this] { TrackUIDChanged(); });
    // Comments are stored on each keystroke without a check, unlike the UID beside them. Without a
    // focused track the row is -1 and nothing is written.
    connect(TrackComment, &QLineEdit::textChanged, this, [this](const QString &t) {
        TChapterAtom *a = TracksModel->Atom();
        if (m_filling || !a || !a->Tracks.At(trackRow()))
            return;
        a->Tracks.At(trackRow())->Comment = t;
        TracksModel->RowChanged(trackRow());
    });
    // setModel gives the view a new selection model, so this connection has to follow it. Setting
    // another model later would silently lose the connection.
    connect(Tracks->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { TrackFocusChanged(); });
    connect(ProcessAdd, &QToolButton::clicked, this, [this] { AddChapterProcess(); });
    connect(CommandAdd, &QToolButton::clicked, this, [this] { AddProcessCommand(); });
    connect(ProcessDelete, &QToolButton::clicked, this, [this] { DeleteProcessCommand(); });
    connect(Commands, &QToolButton::clicked, this, [this] { MakeGotoAndPlayCommand(); });
    connect(CodecTime, &QComboBox::currentIndexChanged, this, [this] { ProcessCodecIDChange(); });
    connect(Data, &QLineEdit::textChanged, this, [this] { ProcessDataChanged(); });
    connect(ProcessComment, &QLineEdit::textChanged, this, [this](const QString &t) {
        const QModelIndex i = Processes->currentIndex();
        TChapterAtom *a = ProcessModel->Atom();
        if (m_filling || !a || !i.isValid())
            return;
        // An id of 0 means that the process itself is focused; otherwise the comment belongs to
        // the command at this row of process id - 1.
        if (i.internalId() == 0)
            a->GetProcess(i.row())->Comment = t;
        else
            a->GetProcess(int(i.internalId() - 1))->GetCommand(i.row())->Comment = t;
        ProcessModel->RowChanged(i);
    });
    connect(Processes->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ProcessFocusChanged(); });
    // The checks on leaving hang on FocusOut rather than editingFinished, so they also run when
    // the focus moves away by mouse.
    OnEvent(TrackUID, QEvent::FocusOut, this, [this](QEvent *) { TrackUIDLeft(); });
    OnEvent(Data, QEvent::FocusOut, this, [this](QEvent *) { ProcessDataLeft(); });
    Processes->setDragEnabled(true);
    Processes->setAcceptDrops(true);
    Processes->setDropIndicatorShown(true);
    Processes->setDragDropMode(QAbstractItemView::DragDrop);
    // Process rows move only within their own list.
    for (QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove})
        FilterEvent(Processes->viewport(), type, this, [this](QEvent *event) {
            // Both event types derive from QDropEvent, so the cast holds. Returning true stops the
            // view from handling the event and accepting a foreign drag; false lets it draw its
            // drop indicator as usual.
            if (static_cast<QDropEvent *>(event)->source() != Processes)
                return event->ignore(), true;
            return false;
        });
    // The drop is carried out here and always swallowed. The view's own handling would pass it to
    // the model as dropped data, which knows nothing of the rules for processes and commands.
    FilterEvent(Processes->viewport(), QEvent::Drop, this, [this](QEvent *event) {
        auto *e = static_cast<QDropEvent *>(event);
        if (e->source() == Processes) {
            const QPoint pos = e->position().toPoint();
            const QModelIndex t = Processes->indexAt(pos);
            int drop = rdNowhere;
            if (t.isValid()) {
                const QRect r = Processes->visualRect(t);
                // The upper and lower quarter of a row mean above and below, the middle means on
                // it. For a row 20 pixels high starting at 100, the margin is 5: 100 to 104 is
                // above, 115 to 119 below, 105 to 114 on. Low rows keep at least 2 pixels for each
                // edge.
                const int margin = qMax(2, r.height() / 4);
                drop = pos.y() < r.top() + margin ? rdAbove : pos.y() > r.bottom() - margin ? rdBelow : rdOn;
            }
            // Column 0 stands for the row whichever cell was hit. Below the last row t is invalid,
            // its sibling is too, and drop stays rdNowhere.
            DropProcessRow(t.sibling(t.row(), 0), drop);
        }
        // After a finished MoveAction the source view removes the dragged row by itself. Reporting
        // IgnoreAction prevents that, as DropProcessRow has already moved the row in the atom.
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        return true;
    });
    WatchMatroskaListColumns(Tracks, mlTracks);
    WatchMatroskaListColumns(Processes, mlProcesses);

    // Header menu of the process list.
    ProcsHeaderMenu = headerMenu ? headerMenu : new QMenu(Processes);
    ProcsResetItem = WithLanguageText(ProcsHeaderMenu->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(22));
    ProcsResetItem->setObjectName(QStringLiteral("Mit_Matroska_ProcsVSTHeader_ResetCols"));
    ProcsCommentSeparator = ProcsHeaderMenu->addSeparator();
    ProcsCommentItem = WithLanguageText(ProcsHeaderMenu->addAction(QString()), TLanguageTextSlot::Caption, TLangText::Component(80));
    ProcsCommentItem->setObjectName(QStringLiteral("Mit_Matroska_ProcsVSTHeader_ShowColComment"));
    if (m_image) {
        ProcsResetItem->setIcon(m_image(8));
        ProcsCommentItem->setIcon(m_image(MatroskaSettings.ProcsColShowComment ? 5 : 7));
    }
    connect(ProcsResetItem, &QAction::triggered, this, [this] { ResetProcessColumns(); });
    connect(ProcsCommentItem, &QAction::triggered, this, [this] { ToggleProcessColumn(); });
    // The comment setting can change while the panel exists, so the entries are shown or hidden
    // each time the menu opens.
    connect(ProcsHeaderMenu, &QMenu::aboutToShow, this, [this] { ProcessHeaderPopup(); });
    Processes->header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Processes->header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint &p) {
        ProcsHeaderMenu->popup(Processes->header()->mapToGlobal(p));
    });
    // Starts with no chapter: empty edits, disabled buttons and columns already following the
    // settings.
    Fill(nullptr);
}

// The comment edits depend only on useComments. Hiding the comment column from the header menu
// leaves the edit usable.
void TMatroskaListsPanel::ApplyColumns()
{
    ApplyMatroskaListColumns(Tracks, mlTracks);
    ApplyMatroskaListColumns(Processes, mlProcesses);
    TrackComment->setVisible(MatroskaSettings.useComments);
    ProcessComment->setVisible(MatroskaSettings.useComments);
}

void TMatroskaListsPanel::ProcessHeaderPopup()
{
    ProcsCommentItem->setVisible(MatroskaSettings.useComments);
    ProcsCommentSeparator->setVisible(MatroskaSettings.useComments);
}

// The settings are reset first because ApplyMatroskaListColumns takes its widths and visibility
// from them.
void TMatroskaListsPanel::ResetProcessColumns()
{
    MatroskaSettings.ResetProcsColumns();
    ApplyMatroskaListColumns(Processes, mlProcesses);
    if (m_image)
        ProcsCommentItem->setIcon(m_image(5));
}

void TMatroskaListsPanel::ToggleProcessColumn()
{
    MatroskaSettings.ProcsColShowComment = !MatroskaSettings.ProcsColShowComment;
    ApplyMatroskaListColumns(Processes, mlProcesses);
    if (m_image)
        ProcsCommentItem->setIcon(m_image(MatroskaSettings.ProcsColShowComment ? 5 : 7));
}

void TMatroskaListsPanel::colour(QLineEdit *edit, bool refused)
{
    QPalette p = edit->palette();
    // A disabled edit takes the button face, as the panel's other disabled controls.
    const QColor face = edit->style() ? edit->style()->standardPalette().color(QPalette::Button) : QColor(Qt::lightGray);
    // Being disabled wins over being refused, so a disabled edit never shows the error colour.
    // Callers therefore enable or disable the edit before they call this.
    p.setColor(QPalette::Base, !edit->isEnabled() ? face : ToQColor(refused ? TimeErrorColor() : TColor(0xFFFFFF)));
    p.setColor(QPalette::Text, Qt::black);
    edit->setPalette(p);
}

// Shows the atom's tracks and processes, or empties the pages for null. The models keep the
// pointer, so Fill must run again with another atom or null before this one is destroyed.
void TMatroskaListsPanel::Fill(TChapterAtom *atom)
{
    ApplyColumns(); // the comment columns follow the comment setting
    TracksModel->SetAtom(atom);
    ProcessModel->SetAtom(atom);
    if (atom && atom->Tracks.Count() > 0)
        Tracks->setCurrentIndex(TracksModel->index(0, 0));
    if (atom && atom->Processes.Count() > 0)
        Processes->setCurrentIndex(ProcessModel->index(0, 0));
    // Called directly because an empty list gets no current row, and then no currentChanged would
    // clear the edits of the previous chapter.
    TrackFocusChanged();
    ProcessFocusChanged();
    // These need only a chapter. The delete buttons and the edits need a row, and are set by the
    // two focus handlers.
    for (QWidget *w : std::initializer_list<QWidget *>{TrackAdd, TrackLoad, ProcessAdd, CommandAdd})
        w->setEnabled(atom != nullptr);
}

void TMatroskaListsPanel::infoChanged()
{
    // The chapter tree's track/process column reads the counts when it paints.
    if (TMatroskaTab *tab = m_editor.CurrentTab()) {
        tab->Model->ElementChanged(tab->FocusedPath());
        tab->Tree->viewport()->update();
    }
}

// ---- tracks -------------------------------------------------------------------------------------------

int TMatroskaListsPanel::trackRow() const
{
    // Gives -1 when no row is current; callers either test for that or check the track they look
    // up with it.
    const QModelIndex i = Tracks->currentIndex();
    return i.isValid() ? i.row() : -1;
}

int TMatroskaListsPanel::AddChapterTrack()
{
    TChapterAtom *a = TracksModel->Atom();
    if (!a)
        return -1;
    // The count before adding is the row the new track will get, as it goes to the end.
    const int row = a->Tracks.Count();
    TracksModel->Reset();
    a->AddTrack(QString());
    TracksModel->Reset();
    Tracks->setCurrentIndex(TracksModel->index(row, 0));
    // With the page hidden the focus stays where it is, so adding by code does not pull it away
    // from another control.
    if (TrackUID->isVisible())
        TrackUID->setFocus();
    infoChanged();
    return row;
}

void TMatroskaListsPanel::DeleteChapterTrack()
{
    TChapterAtom *a = TracksModel->Atom();
    const int row = trackRow();
    if (!a || row < 0)
        return;
    const int count = a->Tracks.Count();
    // The focus stays at the same position, or goes one up if the last row goes. Of 3 tracks,
    // deleting row 1 focuses the new row 1, deleting row 2 focuses row 1, and deleting the only
    // track gives -1.
    const int next = count > 1 ? (row + 1 < count ? row : row - 1) : -1;
    a->DeleteTrack(row);
    TracksModel->Reset();
    if (next >= 0)
        Tracks->setCurrentIndex(TracksModel->index(next, 0));
    // Needed when the last track is gone, since no row is set then and the edits would keep its
    // values.
    TrackFocusChanged();
    infoChanged();
}

void TMatroskaListsPanel::TrackFocusChanged()
{
    // The flag is restored, not cleared, because this can run inside another fill that still needs
    // it.
    const bool was = m_filling;
    m_filling = true;
    const bool rows = TracksModel->rowCount() > 0;
    TrackUID->setEnabled(rows);
    TrackComment->setEnabled(rows);
    TrackDelete->setEnabled(rows);
    TChapterAtom *a = TracksModel->Atom();
    const TChapterTrackNumber *t = a ? a->Tracks.At(trackRow()) : nullptr;
    setText(TrackUID, t ? t->TrackUID : QString());
    setText(TrackComment, t ? t->Comment : QString());
    // The text now comes from the atom, so a refusal left over from the previous row must not lead
    // to an error on leaving.
    m_uidRefused = false;
    colour(TrackUID, false);
    m_filling = was;
}

void TMatroskaListsPanel::TrackUIDChanged()
{
    TChapterAtom *a = TracksModel->Atom();
    TChapterTrackNumber *t = a ? a->Tracks.At(trackRow()) : nullptr;
    if (m_filling || !t)
        return;
    // A refused text stays in the edit in the error colour but never reaches the track, which
    // keeps the last accepted UID. TrackUIDLeft relies on that to put it back.
    m_uidRefused = !IsValidUIDText(TrackUID->text());
    if (!m_uidRefused)
        t->TrackUID = TrackUID->text();
    colour(TrackUID, m_uidRefused);
    TracksModel->RowChanged(trackRow());
}

void TMatroskaListsPanel::TrackUIDLeft()
{
    TChapterAtom *a = TracksModel->Atom();
    TChapterTrackNumber *t = a ? a->Tracks.At(trackRow()) : nullptr;
    // The error message takes the focus and can cause another FocusOut while this one is handled.
    // m_leaving stops a second message.
    if (m_filling || m_leaving || !t)
        return;
    m_leaving = true;
    // Only a refused text that isn't empty brings the message. The value put back is the last one
    // accepted, which may be a part of what was just typed, not the UID before the typing.
    if (m_uidRefused && !TrackUID->text().isEmpty()) {
        ShowUIDError(false);
        setText(TrackUID, t->TrackUID);
        if (TrackUID->isVisible())
            TrackUID->setFocus();
    }
    m_uidRefused = false;
    colour(TrackUID, false);
    m_leaving = false;
}

void TMatroskaListsPanel::SelectTrackUIDsFile()
{
    ExecuteOpenDialog(odMatroska, MatroskaSettings.LastDir);
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (d && d->Execute() && !d->FileName.isEmpty())
        LoadTrackUIDsFromFile(d->FileName);
}

void TMatroskaListsPanel::LoadTrackUIDsFromFile(const QString &file)
{
    TChapterAtom *a = TracksModel->Atom();
    // Needs a focused chapter and a Matroska file extension; otherwise nothing is read and no
    // message appears.
    if (!a || !TLoadSystem::CheckFileExt(TLoadSystem::LowerExtension(file), fecMatroska))
        return;
    if (!mkvpanels::useMatroskaParser()) {
        // mkvmerge reads the file off the window's thread; the tracks go to the chapter that
        // was focused, while it still is.
        if (RefusedWhileToolRuns({file}))
            return;
        // The callbacks run after this method has returned, so file and the atom pointer are
        // captured by value.
        const TToolRun *started = StartMTX(
            QStringLiteral("mkvmerge"), file, this, std::make_shared<TMTX>(),
            [file](TMTX &runner) { return runner.IdentifyTrackUIDs(file); },
            [this, a](TMTX &runner, bool ok, const TToolRunEnd &end) {
                if (!ToolRunWentWell(runner, ok, end))
                    return;
                QList<TFoundTrack> found;
                for (const TIdentifyTrack &t : runner.Identify.Tracks)
                    found.append({t.UID, TrackKindOfTypeName(t.TrackType), t.Codec});
                const int exitCode = runner.ExitCode();
                // Exit code 1 means warnings. With tracks found they are still added and the
                // output goes to the status bar; with none the output is shown as an error. Higher
                // codes add nothing.
                if (exitCode == 1 && found.isEmpty()) {
                    ShowErrorMessage(runner.Output);
                    return;
                }
                if (exitCode > 1)
                    return;
                // The chapter may have been left or deleted meanwhile, so a is only compared here
                // and not used until it is known to be the one on show.
                if (TracksModel->Atom() != a) {
                    SetStatusText(StatusColorWarning, mkvpanels::notAppliedText(), true);
                    return;
                }
                addFoundTracks(a, found, exitCode, runner.Output);
            });
        if (!started)
            RefusedWhileToolRuns({file});
        return;
    }
    QList<TFoundTrack> found;
    TMkParserTasks tasks;
    tasks.Include(mptTracks);
    TMatroska_Parser parser(file, tasks);
    for (int i = 0; i < parser.TrackCount(); ++i) {
        const TTrackEntry *t = parser.Track(i);
        // Types without a track kind give -1 and are left out, as are missing entries.
        const int kind = t ? TrackKindOfMatroskaType(t->TrackType) : -1;
        if (kind >= 0)
            found.append({QString::number(t->TrackUID), kind, t->CodecID});
    }
    if (found.isEmpty())
        return;
    addFoundTracks(a, found, 0, QString());
}

// Appends the tracks to those the chapter has, without looking for duplicates, so loading the same
// file twice lists its tracks twice. The codec becomes the comment.
void TMatroskaListsPanel::addFoundTracks(TChapterAtom *a, const QList<TFoundTrack> &found, int exitCode, const QString &output)
{
    for (const TFoundTrack &f : found) {
        TChapterTrackNumber *t = a->AddTrack(f.uid);
        t->TrackKind = quint8(f.kind);
        t->Comment = f.codec;
    }
    TracksModel->Reset();
    // Focuses the first row of the whole list, which is an older track if the chapter already had
    // some.
    Tracks->setCurrentIndex(TracksModel->index(0, 0));
    TrackFocusChanged();
    infoChanged();
    if (exitCode == 1)
        SetStatusText(StatusColorWarning, LangDialogText(194) + QStringLiteral(" -> ") + output, true);
    else
        SetStatusText(StatusColorOK, LangDialogText(194), true);
}

// ---- processes ----------------------------------------------------------------------------------------

void TMatroskaListsPanel::setBoxImages(int mode)
{
    if (!m_image)
        return;
    for (int i = 0; i < CodecTime->count(); ++i)
        CodecTime->setItemIcon(i, m_image(ProcessBoxItemImage(mode, i)));
}

// Switches the box and labels between a process (0), a command (1) and nothing (-1). In the last
// case the box is emptied and the labels keep their text.
void TMatroskaListsPanel::setMode(int mode)
{
    // Moving between rows of the same kind keeps the items, so the box isn't rebuilt each time.
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Clearing and refilling changes the box's index. Without the blocker ProcessCodecIDChange
    // could be called for each step.
    const QSignalBlocker block(CodecTime);
    CodecTime->clear();
    if (mode == 0) {
        CodecTimeLabel->setText(QStringLiteral("ChapterProcessCodecID"));
        DataLabel->setText(QStringLiteral("ChapterProcessPrivate"));
        // The position of an item is the value stored for it, so the order matters: the first is
        // CodecID 0, the second 1. The times below follow the same rule with 0, 1 and 2.
        for (int t : {97, 98})
            AddLanguageItems(CodecTime, {TLangText::Component(t)});
        setBoxImages(0);
    } else if (mode == 1) {
        CodecTimeLabel->setText(QStringLiteral("ChapterProcessTime"));
        DataLabel->setText(QStringLiteral("ChapterProcessData"));
        for (int t : {99, 100, 101})
            AddLanguageItems(CodecTime, {TLangText::Component(t)});
        setBoxImages(1);
    }
}

int TMatroskaListsPanel::AddChapterProcess()
{
    TChapterAtom *a = ProcessModel->Atom();
    if (!a)
        return -1;
    const int row = a->Processes.Count();
    // The model must announce the row before the atom gets it and finish afterwards, or the view's
    // counts no longer match rowCount.
    ProcessModel->BeginInsert({}, row);
    a->AddProcess(QStringLiteral("0"), QString());
    ProcessModel->EndInsert();
    Processes->setCurrentIndex(ProcessModel->index(row, 0));
    if (Data->isVisible())
        Data->setFocus();
    infoChanged();
    return row;
}

int TMatroskaListsPanel::AddProcessCommand()
{
    TChapterAtom *a = ProcessModel->Atom();
    if (!a)
        return -1;
    QModelIndex i = Processes->currentIndex();
    // A focused command stands for its process, so the new command becomes its sibling. With
    // nothing focused a process is made first; it can't fail here, as the atom was checked.
    int process = !i.isValid() ? -1 : i.internalId() == 0 ? i.row() : int(i.internalId() - 1);
    if (process < 0)
        process = AddChapterProcess();
    TChapterProcess *p = a->GetProcess(process);
    const QModelIndex parent = ProcessModel->index(process, 0);
    const int row = p->Commands.Count();
    ProcessModel->BeginInsert(parent, row);
    // The time "2" selects the third item of the box in command mode.
    p->AddCommand(QStringLiteral("2"), QString());
    ProcessModel->EndInsert();
    // A new command under a closed process would be out of sight, so the process is opened before
    // the command is focused.
    Processes->expand(parent);
    Processes->setCurrentIndex(ProcessModel->index(row, 0, parent));
    if (Data->isVisible())
        Data->setFocus();
    return row;
}

void TMatroskaListsPanel::DeleteProcessCommand()
{
    TChapterAtom *a = ProcessModel->Atom();
    const QModelIndex i = Processes->currentIndex();
    if (!a || !i.isValid())
        return;
    // The parent, the count and the rows are taken before the removal, because the index of the
    // deleted row must not be followed afterwards.
    const QModelIndex parent = i.parent();
    const int count = ProcessModel->rowCount(parent);
    const int next = count > 1 ? (i.row() + 1 < count ? i.row() : i.row() - 1) : -1;
    const int row = i.row();
    ProcessModel->BeginRemove(parent, row);
    if (i.internalId() == 0)
        a->Processes.Delete(row);
    else
        a->GetProcess(parent.row())->DeleteCommand(row);
    ProcessModel->EndRemove();
    // If commands remain, the neighbour gets the focus; after the last command its process does.
    // After the last process nothing is focused, and ProcessFocusChanged empties the edits.
    if (next >= 0)
        Processes->setCurrentIndex(ProcessModel->index(next, 0, parent));
    else if (parent.isValid())
        Processes->setCurrentIndex(parent);
    ProcessFocusChanged();
    infoChanged();
}

void TMatroskaListsPanel::ProcessFocusChanged()
{
    const bool was = m_filling;
    m_filling = true;
    const bool rows = ProcessModel->rowCount() > 0;
    for (QWidget *w : std::initializer_list<QWidget *>{CodecTimeLabel, CodecTime, Data, ProcessComment, ProcessDelete})
        w->setEnabled(rows);
    TChapterAtom *a = ProcessModel->Atom();
    const QModelIndex i = Processes->currentIndex();
    // Off by default; only a focused command whose process has the CodecID "0" turns it on again.
    Commands->setEnabled(false);
    if (!rows || !a || !i.isValid()) {
        setMode(-1);
        setText(Data, QString());
        setText(ProcessComment, QString());
    } else if (i.internalId() == 0) {
        const TChapterProcess *p = a->GetProcess(i.row());
        setMode(0);
        const QSignalBlocker block(CodecTime);
        // The stored text is the item's position. Text that is no number, or a negative one, shows
        // the first item, but the atom keeps its value until the user picks another.
        CodecTime->setCurrentIndex(qMax(0, p->CodecID.toInt()));
        setText(Data, p->PrivateData);
        setText(ProcessComment, p->Comment);
    } else {
        const TChapterProcess *p = a->GetProcess(int(i.internalId() - 1));
        const TChapterProcessCommand *c = p->GetCommand(i.row());
        Commands->setEnabled(p->CodecID == QLatin1String("0"));
        setMode(1);
        const QSignalBlocker block(CodecTime);
        CodecTime->setCurrentIndex(qMax(0, c->Time.toInt()));
        setText(Data, c->Data);
        setText(ProcessComment, c->Comment);
    }
    m_dataRefused = false;
    colour(Data, false);
    m_filling = was;
}

void TMatroskaListsPanel::ProcessCodecIDChange()
{
    TChapterAtom *a = ProcessModel->Atom();
    const QModelIndex i = Processes->currentIndex();
    // An index below 0 means that no item is selected, and storing it would write "-1" into the
    // atom.
    if (m_filling || !a || !i.isValid() || CodecTime->currentIndex() < 0)
        return;
    const QString value = QString::number(CodecTime->currentIndex());
    if (i.internalId() == 0)
        a->GetProcess(i.row())->CodecID = value;
    else
        a->GetProcess(int(i.internalId() - 1))->GetCommand(i.row())->Time = value;
    ProcessModel->RowChanged(i);
}

void TMatroskaListsPanel::ProcessDataChanged()
{
    TChapterAtom *a = ProcessModel->Atom();
    const QModelIndex i = Processes->currentIndex();
    if (m_filling || !a || !i.isValid())
        return;
    // Remembered for ProcessDataLeft, which shows the message; while typing only the colour tells.
    m_dataRefused = !IsAcceptedHexData(Data->text());
    colour(Data, m_dataRefused);
    // Stored as typed; a refused text is emptied when the edit is left (and never saved: the
    // save refuses malformed hex data).
    if (i.internalId() == 0)
        a->GetProcess(i.row())->PrivateData = Data->text();
    else
        a->GetProcess(int(i.internalId() - 1))->GetCommand(i.row())->Data = Data->text();
    ProcessModel->RowChanged(i);
}

void TMatroskaListsPanel::ProcessDataLeft()
{
    if (m_filling || m_leaving || !m_dataRefused)
        return;
    m_leaving = true;
    ShowHexDataError(true);
    Data->setText(QString()); // stores the empty text
    // The setText above has run ProcessDataChanged, which sets the flag again from the empty text,
    // so it is cleared only after that.
    m_dataRefused = false;
    colour(Data, false);
    if (Data->isVisible())
        Data->setFocus();
    m_leaving = false;
}

void TMatroskaListsPanel::MakeGotoAndPlayCommand()
{
    if (!Commands->isEnabled())
        return;
    const QString text = Data->text();
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    // Takes a whole number from 1 up to the 64-bit limit. "0", "abc" and numbers beyond the limit
    // end here, and "+5" too, which toULongLong itself would accept.
    if (!ok || n == 0 || text.startsWith(QLatin1Char('+')))
        return;
    // The :: selects the free function, as the method of the same name would call itself. The
    // edit's setText runs ProcessDataChanged, which stores the result in the command.
    Data->setText(::MakeGotoAndPlayCommand(text));
    SetStatusText(StatusColorOK, LangDialogText(232), true);
}

// Moves the current row, which is the dragged one, to where the drop points. Returns false and
// changes nothing if there is no row to move or the place isn't allowed.
bool TMatroskaListsPanel::DropProcessRow(const QModelIndex &target, int drop)
{
    TChapterAtom *a = ProcessModel->Atom();
    const QModelIndex current = Processes->currentIndex();
    if (!a || !current.isValid())
        return false;
    // Turns an index into a process and command pair, with Command -1 for a process row. Command 2
    // of process 3 has id 4 and gives Process 3, Command 2.
    auto rowOf = [](const QModelIndex &i) {
        TProcessRow r;
        if (i.isValid()) {
            r.Process = i.internalId() == 0 ? i.row() : int(i.internalId() - 1);
            r.Command = i.internalId() == 0 ? -1 : i.row();
        }
        return r;
    };
    // The target is worked out from the number of commands per process alone. Two processes with 3
    // commands and none give the list 3, 0.
    QList<int> counts;
    for (int p = 0; p < a->Processes.Count(); ++p)
        counts << a->GetProcess(p)->Commands.Count();
    const TProcessRow s = rowOf(current);
    const TProcessMove m = ProcessDropTarget(counts, s, rowOf(target), target.isValid() ? TRowDrop(drop) : rdNowhere);
    if (!m.Valid)
        return false;
    // One number in the path means a process, two mean a command within a process.
    if (s.Command < 0)
        a->MoveProcessItem({s.Process}, {m.ToProcess});
    else
        a->MoveProcessItem({s.Process, s.Command}, {m.ToProcess, m.ToCommand});
    // The ids contain process rows, so after a move the old indexes may point to other processes.
    // A reset drops them, at the price of closed branches, which are opened again below.
    ProcessModel->Reset();
    Processes->expandAll();
    const QModelIndex to = s.Command < 0 ? ProcessModel->index(m.ToProcess, 0)
                                         : ProcessModel->index(m.ToCommand, 0, ProcessModel->index(m.ToProcess, 0));
    Processes->setCurrentIndex(to);
    // Loads the edits for the moved row even if setting the current index brought no change
    // signal.
    ProcessFocusChanged();
    return true;
}

