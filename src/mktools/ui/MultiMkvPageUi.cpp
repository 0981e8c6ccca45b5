/*
 * Drives the page that builds new editions from the segments of a Matroska file, splits a file by
 * its editions, and joins the Matroska files of a folder. Start reads the source into a fresh
 * TMultiMKV job off the window's thread, and applyRead then hands that job to the parts list and
 * the editions tree. Buttons, fields and drops change the job directly, after which the models are
 * refreshed and the focus is set again. CreateFiles ends in startWrite for chapters and tags or in
 * a worker for a split; a join uses the same kind of worker but no job. The flags m_started,
 * m_reading, m_writing, m_joinRunning and the pointer m_worker decide what may run, and m_updating
 * marks changes the code makes to a field itself.
 */
#include "MultiMkvPageUi.h"
#include "shell/ui/ControlServicesUi.h"

#include "base/ShownTexts.h"
#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "mktools/MultiMkvEditing.h"
#include "mktools/ui/MkToolsPageParts.h"
#include "mktools/ui/MkToolsWidgets.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/WaitCursor.h"
#include "shell/ui/Icons.h"
#include "sources/tools/ToolRun.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QToolButton>

#include <utility>

namespace {

// The payload is a list of part rows as text, read back with unpackInts: "0,2," stands for the
// first and the third part.
const QString kPartsMime = QStringLiteral("application/x-morvane-multimkv-segments");
// The payload is a pair, edition and part, with a negative part for a whole edition;
// DropOnEditions turns down any other length.
const QString kEditionsMime = QStringLiteral("application/x-morvane-multimkv-editions");


} // namespace

// ---- editions model ---------------------------------------------------------------------------

TMultiMkvEditionsModel::TMultiMkvEditionsModel(QObject *parent)
    : TJobEditionsModel(
          kEditionsMime, {kPartsMime, kEditionsMime}, 2, [](const TMultiMKV &job) { return job.EditionCount(); },
          [](const TMultiMKV &job, int edition) -> const TMultiEdition * { return job.GetEdition(edition); }, parent)
{
}

// Locate turns the tree index into an edition and a part, both counted from 0; a negative part
// means the row is the edition itself. Without a job, or for an index it can't place, the cell
// stays empty.
QVariant TMultiMkvEditionsModel::data(const QModelIndex &index, int role) const
{
    int ed = -1, part = -1;
    if (!m_job || !Locate(index, ed, part))
        return {};
    const TMultiEdition *e = m_job->GetEdition(ed);
    if (!e)
        return {};
    if (role == Qt::DisplayRole) {
        if (part < 0)
            return index.column() == 0 ? QVariant(ed + 1) : QVariant(e->Name);
        const TSegmentPart *p = e->GetPart(part);
        if (!p)
            return {};
        // Shown numbers count from 1, so part 2 of edition 1 (both from 0) reads "2.3".
        return index.column() == 0 ? QVariant(QString::number(ed + 1) + QLatin1Char('.') + QString::number(part + 1))
                                   : QVariant(p->Name);
    }
    // Returning a state here is what makes the view draw a check box, so it is limited to the name
    // column of edition rows in split mode.
    if (role == Qt::CheckStateRole && SplitMode && part < 0 && index.column() == 1)
        return e->Selected ? Qt::Checked : Qt::Unchecked;
    // DefaultEdition is the model's own copy of the job's value; updateDefaultImage keeps the two
    // equal.
    if (role == Qt::FontRole && part < 0 && ed == DefaultEdition && !SplitMode) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

// Takes nothing but the check state of an edition row in split mode. Names are not edited in the
// tree: they reach the job through SetEditionName.
bool TMultiMkvEditionsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    int ed = -1, part = -1;
    if (role != Qt::CheckStateRole || !SplitMode || !Locate(index, ed, part) || part >= 0)
        return false;
    TMultiEdition *e = m_job->GetEdition(ed);
    if (!e)
        return false;
    // Selected is what CreateFiles later looks at when it lists the output files of a split. A
    // partly checked state would count as not selected.
    e->Selected = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant TMultiMkvEditionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? OwnText(QStringLiteral("No.")) : LangComponentText(807);
}

Qt::ItemFlags TMultiMkvEditionsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = TEditionTreeModel::flags(index);
    int ed = -1, part = -1;
    // The view passes a click on the box to setData only when this flag is set, so the condition
    // has to agree with the one for the check state in data().
    if (SplitMode && m_job && Locate(index, ed, part) && part < 0 && index.column() == 1)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// ---- page -------------------------------------------------------------------------------------

TMT_MultiMKV::TMT_MultiMKV(TPanel *multi, TComponentRegistry &registry, TImageList *images16, QObject *parent)
    : QObject(parent)
{
    // The order matters: ApplySettings and applyIdle both work on controls that build creates.
    build(multi, registry, images16);
    ApplySettings();
    applyIdle();
}

TMT_MultiMKV::~TMT_MultiMKV()
{
    // A running write, split or join reads the job: stop it and wait before anything goes.
    ToolRuns().StopRunsOf(this);
    // The Ended handler in startWorker sets m_worker to null, so a pointer still here belongs to a
    // thread whose end has not been reported to the page.
    if (m_worker)
        m_worker->CancelAndWait();
}

// The toolbar buttons are looked up by name in the registry, the other controls are created and
// registered here. Signals are connected at the end, when the widgets they touch exist.
void TMT_MultiMKV::build(TPanel *multi, TComponentRegistry &r, TImageList *)
{
    // A name that is not registered, or belongs to another kind of widget, gives null. That is why
    // the toolbar buttons are tested before use throughout the page, unlike the controls made
    // below.
    auto find = [&r](const char *name) { return qobject_cast<QToolButton *>(r.TryFind(QString::fromLatin1(name))); };
    StartButton = find("SpB_MT_MultiMKVStart");
    ResetButton = find("SpB_MT_MultiMKVReset");
    UndoButton = find("SpB_MT_MultiMKV_Undo");
    JoinButton = find("SpB_MT_MultiMKV_Join");
    AddEditionButton = find("SpB_MT_MultiMKVAddEdition");
    AddPartButton = find("SpB_MT_MultiMKVAddPart");
    PlayButton = find("SpB_MT_MultiMKVPlay");
    if (JoinButton) {
        m_joinIcon = JoinButton->icon();
        // Stop is taken when the button goes down: the click that follows may come only after the
        // join ended, and must not start a new one then.
        connect(JoinButton, &QAbstractButton::pressed, this, [this] {
            // Written on each press, also with false, so a mark left by an earlier press can't
            // swallow the click that belongs to this one.
            m_stopPressed = m_joinRunning;
            if (m_joinRunning)
                stopJoin();
        });
    }

    auto *content = new QSplitter(Qt::Horizontal);
    content->setChildrenCollapsible(false);
    // The cast is not checked: a layout that the panel brings along must be a box layout. Index 1
    // puts the splitter right after the panel's first item.
    if (multi->layout())
        static_cast<QBoxLayout *>(multi->layout())->insertWidget(1, content, 1);

    // Source side.
    auto *source = new QWidget;
    auto *grid = new QGridLayout(source);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *pathLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(797));
    PathEdit = mkui::named(r, new QLineEdit, "LaE_MT_MultiMKV_PathMKV", TComponentKind::LabelledEdit);
    PathEdit->setClearButtonEnabled(true);
    pathLabel->setBuddy(PathEdit);
    PathButton = mkui::speedButton(r, "SpB_MT_MultiMKV_PathMKV", mkui::themeIcon("document-open", QStyle::SP_DialogOpenButton), TLangText::Help(193));
    SplitCheck = mkui::named(r, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(799)), "ChB_MT_MultiMKV_Split", TComponentKind::CheckBox);
    SetLanguageText(SplitCheck, TLanguageTextSlot::Hint, 'h', 186);
    grid->addWidget(pathLabel, 0, 0, 1, 3);
    grid->addWidget(PathEdit, 1, 0);
    grid->addWidget(PathButton, 1, 1);
    grid->addWidget(SplitCheck, 1, 2);

    auto *endLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(798));
    endLabel->setObjectName(QStringLiteral("Lbl_MT_MultiMKV_EndTimeMKV"));
    EndTimeEdit = mkui::named(r, new QLineEdit, "LaE_MT_MultiMKV_EndTimeMKV", TComponentKind::LabelledEdit);
    SetLanguageText(EndTimeEdit, TLanguageTextSlot::Hint, 'h', 187);
    endLabel->setBuddy(EndTimeEdit);
    ChapOptions = mkui::named(r, new QComboBox, "CBE_MT_MultiMKV_ChapOptions", TComponentKind::ExtComboBox);
    AddLanguageItems(ChapOptions, {TLangText::Component(715), TLangText::Component(803), TLangText::Component(804)});
    ChapOptionsLabel = mkui::named(r, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(18)), "Lbl_MT_MultiMKV_ChapOptions", TComponentKind::Label);
    ChapOptionsLabel->setBuddy(ChapOptions);
    grid->addWidget(endLabel, 2, 0, 1, 3);
    grid->addWidget(EndTimeEdit, 3, 0, 1, 3);
    auto *chapRow = new QHBoxLayout;
    chapRow->addWidget(ChapOptionsLabel);
    chapRow->addWidget(ChapOptions, 1);
    grid->addLayout(chapRow, 4, 0, 1, 3);
    auto *xmlLabel = m_xmlLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(805));
    xmlLabel->setObjectName(QStringLiteral("Lbl_MT_MultiMKV_ChapterXML"));
    ChapterXmlEdit = mkui::named(r, new QLineEdit, "LaE_MT_MultiMKV_ChapterXML", TComponentKind::LabelledEdit);
    SetLanguageText(ChapterXmlEdit, TLanguageTextSlot::Hint, 'h', 195);
    xmlLabel->setBuddy(ChapterXmlEdit);
    ChapterXmlButton = mkui::speedButton(r, "SpB_MT_MultiMKV_ChapterXML", mkui::themeIcon("document-open", QStyle::SP_DialogOpenButton), TLangText::Dialog(238));
    grid->addWidget(xmlLabel, 5, 0, 1, 3);
    grid->addWidget(ChapterXmlEdit, 6, 0, 1, 2);
    grid->addWidget(ChapterXmlButton, 6, 2);

    // The list asks the job for its parts through these two functions each time, so after a change
    // to a part a repaint is enough to show it.
    m_parts = new TJobListModel<TMultiMKV>(
        kPartsMime, {800, 801}, false, [](const TMultiMKV &job) { return job.PartCount(); },
        [](const TMultiMKV &job, const QModelIndex &index, int role) -> QVariant {
            const TSegmentPart *p = job.GetPart(index.row());
            if (!p || role != Qt::DisplayRole)
                return {};
            switch (index.column()) {
            case 0: return index.row() + 1;
            case 1: return p->Name;
            default: return p->StartText + QStringLiteral(" - ") + p->EndText;
            }
        },
        this);
    PartsTree = mkui::named(r, new QTreeView, "VST_MT_MultiMKV_Parts", TComponentKind::VirtualStringTree);
    PartsTree->setModel(m_parts);
    PartsTree->setRootIsDecorated(false);
    PartsTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PartsTree->setDragEnabled(true);
    // Parts can be dragged out to the editions tree but not dropped here, so the order of the
    // source segments stays as it was read.
    PartsTree->setDragDropMode(QAbstractItemView::DragOnly);
    PartsTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    PartsTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    PartsTree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    PartsTree->header()->setStretchLastSection(false);
    grid->addWidget(PartsTree, 7, 0, 1, 3);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(0, 1);
    content->addWidget(source);

    // Editions side.
    EditionsPanel = mkui::named(r, new TPanel, "Pan_MT_MultiMKV_Editions", TComponentKind::Panel);
    auto *ev = new QVBoxLayout(EditionsPanel);
    ev->setContentsMargins(4, 4, 4, 4);
    m_editions = new TMultiMkvEditionsModel(this);
    // The model asks with test set to learn whether a drop would be accepted; DropOnEditions then
    // answers without changing the job.
    m_editions->Drop = [this](const QMimeData *d, int row, const QModelIndex &p, bool test) {
        return DropOnEditions(d, row, p, test);
    };
    EditionsTree = mkui::named(r, new QTreeView, "VST_MT_MultiMKV_Editions", TComponentKind::VirtualStringTree);
    mkui::SetupEditionTree(EditionsTree, m_editions);
    // In split mode a right click anywhere on an edition row toggles it as well as its check box.
    FilterEvent(EditionsTree->viewport(), QEvent::MouseButtonPress, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        int ed = -1, part = -1;
        if (!m_splitMode || me->button() != Qt::RightButton
            || !TMultiMkvEditionsModel::Locate(EditionsTree->indexAt(me->position().toPoint()), ed, part) || part >= 0)
            return false;
        // This writes to the job without going through setData, so no dataChanged is sent and the
        // tree has to be repainted by hand.
        if (TMultiEdition *e = m_job ? m_job->GetEdition(ed) : nullptr) {
            e->Selected = !e->Selected;
            EditionsTree->viewport()->update();
        }
        return true;
    });
    ev->addWidget(EditionsTree, 1);
    auto *nameRow = new QHBoxLayout;
    auto *nameLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(806));
    EditionNameEdit = mkui::named(r, new QLineEdit, "LaE_MT_MultiMKV_EditionName", TComponentKind::LabelledEdit);
    nameLabel->setBuddy(EditionNameEdit);
    FavsButton = mkui::speedButton(r, "SpB_MT_MultiMKV_EditionNameFavs", mkui::themeIcon("bookmarks", QStyle::SP_FileDialogContentsView), TLangText::Help(110));
    DefaultButton = mkui::speedButton(r, "SpB_MT_MultiMKV_EditionDef", QIcon(), TLangText::Help(196));
    mkui::ShowDefaultEdition(DefaultButton, false);
    DeleteButton = mkui::speedButton(r, "SpB_MT_MultiMKV_Del", mkui::themeIcon("edit-delete", QStyle::SP_TrashIcon), TLangText::Help(197));
    ClearButton = mkui::speedButton(r, "SpB_MT_MultiMKV_Clear", mkui::themeIcon("edit-clear-all", QStyle::SP_DialogDiscardButton), TLangText::Help(198));
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(EditionNameEdit, 1);
    for (QToolButton *b : {FavsButton, DefaultButton, DeleteButton, ClearButton})
        nameRow->addWidget(b);
    ev->addLayout(nameRow);
    // Without a caption speedButton makes a flat, auto-raised button with an icon alone. This one
    // gets its caption later from SetSplitMode, so text beside the icon and the raised look are
    // set here.
    CreateButton = mkui::speedButton(r, "SpB_MT_MultiMKV_Create", mkui::themeIcon("document-save", QStyle::SP_DialogSaveButton), TLangText());
    CreateButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    CreateButton->setAutoRaise(false);
    ev->addWidget(CreateButton, 0, Qt::AlignRight);
    content->addWidget(EditionsPanel);
    content->setStretchFactor(0, 1);
    content->setStretchFactor(1, 1);

    // Split panel: the split option and the log, below both.
    SplitPanel = r.TryFind(QStringLiteral("Pan_MT_MultiMKV_EditionsSplit")) ? qobject_cast<QWidget *>(
                     r.TryFind(QStringLiteral("Pan_MT_MultiMKV_EditionsSplit")))
                                                                             : new QWidget(multi);
    // A widget can hold one layout, so a panel from the registry that already has one keeps it; it
    // must be a box layout for the cast to hold.
    auto *sv = SplitPanel->layout() ? static_cast<QBoxLayout *>(SplitPanel->layout()) : new QVBoxLayout(SplitPanel);
    sv->setContentsMargins(4, 0, 4, 4);
    SplitOptions = mkui::named(r, new QComboBox, "CBE_MT_MultiMKV_SpliOptions", TComponentKind::ExtComboBox);
    AddLanguageItems(SplitOptions, {TLangText::Component(810), TLangText::Component(811), TLangText::Component(812)});
    Log = mkui::named(r, new QPlainTextEdit, "Mem_MT_MultiMKV_EditionsSplit", TComponentKind::Memo);
    Log->setReadOnly(true);
    Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    Log->setMinimumHeight(140);
    sv->addWidget(SplitOptions);
    sv->addWidget(Log, 1);

    // Each control's event reaches its operation; programmatic fills run under m_updating.
    connect(PathEdit, &QLineEdit::textChanged, this, &TMT_MultiMKV::SetSourcePath);
    // A plain click also clears the split box, and the right button sets it: OpenSource applies
    // its argument to SplitCheck once a file is chosen.
    connect(PathButton, &QToolButton::clicked, this, [this] { OpenSource(false); });
    // The right button opens the file for a split (a click signal does not tell the button).
    OnMouseRelease(PathButton, Qt::RightButton, this, [this](Qt::MouseButton, Qt::KeyboardModifiers) { OpenSource(true); });
    connect(SplitCheck, &QCheckBox::toggled, this, &TMT_MultiMKV::SetSplitMode);
    connect(EndTimeEdit, &QLineEdit::textChanged, this, &TMT_MultiMKV::SetEndTime);
    connect(ChapOptions, &QComboBox::currentIndexChanged, this, &TMT_MultiMKV::SetChapOption);
    connect(ChapterXmlEdit, &QLineEdit::textChanged, this, &TMT_MultiMKV::SetChapterFile);
    connect(ChapterXmlButton, &QToolButton::clicked, this, &TMT_MultiMKV::OpenChapterFile);
    connect(EditionNameEdit, &QLineEdit::textChanged, this, &TMT_MultiMKV::SetEditionName);
    connect(FavsButton, &QToolButton::clicked, this, &TMT_MultiMKV::OpenEditionNameFavorites);
    connect(DefaultButton, &QToolButton::clicked, this, &TMT_MultiMKV::SetDefaultEdition);
    connect(DeleteButton, &QToolButton::clicked, this, &TMT_MultiMKV::DeleteElement);
    connect(ClearButton, &QToolButton::clicked, this, &TMT_MultiMKV::ClearEditions);
    connect(SplitOptions, &QComboBox::currentIndexChanged, this, &TMT_MultiMKV::SetSplitOption);
    connect(CreateButton, &QToolButton::clicked, this, &TMT_MultiMKV::CreateFiles);
    // The selection model comes into being when the tree gets its model, so this connection has to
    // follow SetupEditionTree. Giving the tree another model later would leave it bound to the old
    // selection.
    connect(EditionsTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { editionFocusChanged(); });
    // A model reset drops the current row without a currentChanged signal. Without this line the
    // name field and the buttons would go on showing an edition that may be gone.
    connect(m_editions, &QAbstractItemModel::modelReset, this, [this] { editionFocusChanged(); });
    // ShowHelp finds its text by object name, so a control added here also needs a row in the
    // table there. The two labels in the list were given object names above for this reason.
    mkui::helpOnEntering({PathButton, PathEdit, SplitCheck, endLabel, xmlLabel, ChapterXmlEdit, ChapterXmlButton, FavsButton,
                          DefaultButton, DeleteButton, ClearButton},
                         this, [this](QObject *control) { ShowHelp(control); });
}

void TMT_MultiMKV::ApplySettings()
{
    // Keeps setText from running SetSourcePath, which would write the path just read back into the
    // settings. SetSourcePath's other effects, m_sourcePath and the play button, are therefore
    // taken care of here.
    m_updating = true;
    m_sourcePath = MultiMkvPageSettings().PathMkFile;
    PathEdit->setText(m_sourcePath);
    m_updating = false;
    if (PlayButton)
        PlayButton->setEnabled(!m_sourcePath.isEmpty());
}

void TMT_MultiMKV::SelectTool()
{
    // The settings are read after the page is made: show the stored path on first use.
    if (!m_started && PathEdit->text().isEmpty() && !MultiMkvPageSettings().PathMkFile.isEmpty())
        ApplySettings();
    if (ActiveEditor != mvMTMultiMKV)
        SetActiveEditor(mvMTMultiMKV);
    SetStatusText(StatusColorDefault, QString());
}

void TMT_MultiMKV::setLogEnabled(bool on)
{
    Log->setEnabled(on);
    if (!on)
        Log->clear();
}

// Puts the page into the state without a job: source path, split box, Start and Join are open, and
// what works on editions is closed. It is used at construction, by Reset, and when a read could
// not be started.
void TMT_MultiMKV::applyIdle()
{
    m_started = false;
    // The clear() calls below would otherwise reach SetEndTime, SetChapterFile and SetEditionName
    // as if the user had typed.
    const QSignalBlocker b1(EndTimeEdit), b2(ChapterXmlEdit), b3(EditionNameEdit);
    PathEdit->setEnabled(true);
    PathButton->setEnabled(true);
    SplitCheck->setEnabled(true);
    PartsTree->setEnabled(false);
    EditionsPanel->setEnabled(false);
    SplitOptions->setEnabled(false);
    setLogEnabled(false);
    EndTimeEdit->setEnabled(false);
    EndTimeEdit->clear();
    ChapOptions->setEnabled(false);
    ChapOptionsLabel->setEnabled(false);
    ChapterXmlEdit->setEnabled(false);
    ChapterXmlButton->setEnabled(false);
    EditionNameEdit->clear();
    for (QToolButton *b : {FavsButton, DefaultButton, DeleteButton, ClearButton})
        b->setEnabled(false);
    EditionNameEdit->setEnabled(false);
    if (StartButton)
        StartButton->setEnabled(true);
    if (JoinButton)
        JoinButton->setEnabled(true);
    for (QToolButton *b : {ResetButton, UndoButton, AddEditionButton, AddPartButton})
        if (b)
            b->setEnabled(false);
    m_updating = true;
    // Called directly because the check box sends toggled only on a change, while captions and
    // visibility must match it from the first showing on.
    SetSplitMode(SplitCheck->isChecked());
    m_updating = false;
    m_splitMode = SplitCheck->isChecked();
    // Comes last because the lines above enable Start and Join, which a running write or split has
    // to keep off.
    applyWorkerLock();
}

// Opens the page for editing a loaded job. Path and split box are closed until applyIdle, so the
// source and the mode can't be changed under the job.
void TMT_MultiMKV::applyStarted()
{
    m_started = true;
    if (StartButton)
        StartButton->setEnabled(false);
    if (ResetButton)
        ResetButton->setEnabled(true);
    // Join, Undo and the two add buttons are hidden in split mode by SetSplitMode, so their state
    // is left alone there.
    if (!m_splitMode) {
        if (JoinButton)
            JoinButton->setEnabled(false);
        for (QToolButton *b : {UndoButton, AddEditionButton, AddPartButton})
            if (b)
                b->setEnabled(true);
    }
    PathEdit->setEnabled(false);
    PathButton->setEnabled(false);
    SplitCheck->setEnabled(false);
    PartsTree->setEnabled(true);
    EndTimeEdit->setEnabled(true);
}

// A running split, write or restore works on the job: nothing may start, reset, restore or
// rewrite it meanwhile.
void TMT_MultiMKV::applyWorkerLock()
{
    // A join works on the files of a folder and not on the job, so it locks nothing here.
    // JoinFolder sets m_joinRunning before the worker starts, so that the two kinds of worker can
    // be told apart.
    const bool splitting = (m_worker && !m_joinRunning) || m_writing;
    if (!splitting)
        return;
    for (QToolButton *b : {StartButton, ResetButton, UndoButton, CreateButton})
        if (b)
            b->setEnabled(false);
    if (JoinButton)
        JoinButton->setEnabled(false);
}

// Switches captions and visibility between editing and splitting. Enabled states are not touched
// here; they belong to applyIdle, applyStarted and the locks.
void TMT_MultiMKV::SetSplitMode(bool split)
{
    SetLanguageText(CreateButton, TLanguageTextSlot::Caption, split ? TLangText::Component(799) : TLangText::Component(802));
    // The widget around the button is hidden instead of the button, so whatever else it holds
    // disappears with it.
    for (QToolButton *b : {UndoButton, JoinButton, AddEditionButton, AddPartButton})
        if (b && b->parentWidget())
            b->parentWidget()->setVisible(!split);
    SplitPanel->setVisible(split);
    ChapOptions->setVisible(!split);
    ChapOptionsLabel->setVisible(!split);
    ChapterXmlEdit->setVisible(!split);
    ChapterXmlButton->setVisible(!split);
    m_xmlLabel->setVisible(!split);
    if (!m_updating)
        m_splitMode = split;
}

// Begins a job by reading the source into a new TMultiMKV. The page gets the job in applyRead
// after success; until then m_job stays null and m_reading blocks Reset, JoinFolder and a second
// Start.
void TMT_MultiMKV::Start()
{
    // Nothing happens when a job is loaded, a run of this page is active, or the path does not
    // name an existing file. RestoreOriginalChapsTags with restart relies on Reset having cleared
    // m_started first.
    if (m_started || m_worker || m_writing || m_reading || m_sourcePath.isEmpty() || !QFileInfo(m_sourcePath).isFile())
        return;
    // Its read writes the backups beside the file: not while a tool works on it.
    if (RefusedWhileToolRuns({m_sourcePath}))
        return;
    // Taken once more from the box, since the job is made for one mode and keeps it.
    m_splitMode = SplitCheck->isChecked();
    auto job = std::make_shared<TMultiMKV>(m_splitMode);
    job->ChapterOptions = MatroskaChapterOptions();
    job->AskOverwrite = [](const QStringList &files) { return AskOverwriteFile(files); };
    // Create and Undo ask it through their run; the split's worker through the page.
    job->ConfirmUnguarded = AskWriteUnguarded;
    // The read (the whole file for the video times) and mkvextract's backups run as every tool
    // of the window: off its thread, named in the status bar with Stop, asked about at the close.
    // The job is the run's alone until it has ended.
    const QString path = m_sourcePath;
    // Shared by both functions below: the run's thread writes it, the end handler reads it, and
    // Start has returned long before either is done.
    auto ok = std::make_shared<bool>(false);
    // Set before the run is handed over, so the page is already locked when the read begins; the
    // end of this method takes it back if no run was started.
    m_reading = true;
    applyReadingLock();
    const TToolRun *started = ToolRuns().Start(
        QStringLiteral("mkvextract"), {path}, this,
        [job, ok, path](TToolRunControl &run) {
            // The job's field takes a pointer to a non-const flag, hence the cast. With it a stop
            // asked of the run also reaches the code inside ReadSource.
            job->CancelToken = const_cast<std::atomic<bool> *>(run.CancelToken());
            *ok = job->ReadSource(path);
            // The job lives on after this run, so it must not keep a pointer to the run's flag.
            job->CancelToken = nullptr;
        },
        [this, job, ok](const TToolRunEnd &end) {
            // Has to come before the calls of Reset below, because Reset returns at once while
            // m_reading is set and the page would stay locked.
            m_reading = false;
            if (end.Stopped) {
                Reset();
                ShowStoppedToolRun(job->ErrorText);
                return;
            }
            // A failure of the run itself takes precedence over the job's error text, which may be
            // empty in that case.
            const QString failure = !end.FailureText.isEmpty() ? end.FailureText : *ok ? QString() : job->ErrorText;
            if (!end.FailureText.isEmpty() || !*ok) {
                Reset();
                SetStatusText(StatusColorError, failure, true);
                return;
            }
            applyRead(job);
        });
    if (started)
        return;
    // No run was started, so the flag and the lock set above are undone here, and the files are
    // checked again for a run that holds them.
    m_reading = false;
    applyIdle();
    RefusedWhileToolRuns({path});
}

// Holds the page still during the read; applyStarted or applyIdle sets these controls again
// afterwards. CreateButton is not in the list because it sits in EditionsPanel, which applyIdle
// has left disabled.
void TMT_MultiMKV::applyReadingLock()
{
    for (QToolButton *b : {StartButton, ResetButton, UndoButton, JoinButton})
        if (b)
            b->setEnabled(false);
    PathEdit->setEnabled(false);
    PathButton->setEnabled(false);
    SplitCheck->setEnabled(false);
}

// Takes over a job that was read successfully and fills both sides of the page. A file that has
// nothing to work on sends the page back to idle through Reset, and the message follows so that it
// is the last thing shown.
void TMT_MultiMKV::applyRead(const std::shared_ptr<TMultiMKV> &job)
{
    applyStarted();
    // Set before the models get the job: a model reset runs editionFocusChanged, which looks the
    // edition up in m_job.
    m_job = job;
    m_parts->SetJob(m_job.get());
    m_editions->SplitMode = m_splitMode;
    m_editions->DefaultEdition = m_job->DefaultEdition;
    m_editions->SetJob(m_job.get());
    // Must be done before an edition is focused, since editionFocusChanged opens the name field
    // and its buttons only when the panel is enabled.
    EditionsPanel->setEnabled(true);
    if (m_splitMode) {
        // A split needs at least two editions, otherwise there would be nothing to separate.
        if (m_job->NotEnoughEditions || m_job->EditionCount() < 2) {
            Reset();
            SetStatusText(StatusColorError, LangDialogText(242), true);
            return;
        }
        EditionsTree->expandAll();
        FocusEditionNode(0, -1);
        EditionsTree->setFocus();
        SplitOptions->setEnabled(true);
        {
            const QSignalBlocker b(EndTimeEdit);
            EndTimeEdit->clear();
        }
        EndTimeEdit->setEnabled(false);
        // The position in the box is used as the enum value, so the items must stay in the order
        // of TMKVSplitOption. A box without a selection gives -1, which becomes 0.
        m_job->SplitOption = TMKVSplitOption(qMax(0, SplitOptions->currentIndex()));
    } else {
        if (m_job->PartCount() == 0) {
            Reset();
            SetStatusText(StatusColorError, LangDialogText(46), true);
            return;
        }
        ChapOptions->setEnabled(true);
        ChapOptionsLabel->setEnabled(true);
        {
            // The text shown here comes from the job; without the blocker it would travel through
            // SetEndTime and be written back after a round trip through text.
            const QSignalBlocker b(EndTimeEdit);
            EndTimeEdit->setText(NsToTimeText(m_job->LastEnd, tfHHMMSSNS));
        }
        m_job->ChapterOption = TMKVChapterOption(qMax(0, ChapOptions->currentIndex()));
        // Called by hand because the box sends no signal for a choice it already had, and the
        // chapter file field was closed by applyIdle.
        SetChapOption(ChapOptions->currentIndex());
        m_job->AfterWrite = [this](TMultiMKV &j) { afterWrite(j); };
    }
    // Both modes show the parts, but in split mode the focus stays on the editions, where the
    // selection is made.
    if (m_job->PartCount() > 0) {
        PartsTree->setCurrentIndex(m_parts->index(0, 0));
        if (!m_splitMode)
            PartsTree->setFocus();
    } else {
        PartsTree->setEnabled(false);
    }
}

// Drops the job and returns to idle. It does nothing while a write, a read or a split is running,
// so callers in an end handler must clear their flag first.
void TMT_MultiMKV::Reset()
{
    if ((m_worker && !m_joinRunning) || m_writing || m_reading)
        return;
    m_currentEdition = m_currentPart = -1;
    // The models hold plain pointers into the job. They have to let go before m_job is reset, or
    // they could read a job that is gone.
    m_parts->SetJob(nullptr);
    m_editions->SetJob(nullptr);
    m_job.reset();
    applyIdle();
}

void TMT_MultiMKV::PlaySource()
{
    if (!m_sourcePath.isEmpty() && !TryOpenDocument(m_sourcePath))
        ShowErrorMessage(LangDialogText(63) + QLatin1Char(' ') + m_sourcePath);
}

// Rows come in the order the selection model lists them, which need not be their order in the
// list; no sorting is done here.
QList<int> TMT_MultiMKV::selectedParts() const
{
    QList<int> rows;
    for (const QModelIndex &i : PartsTree->selectionModel()->selectedRows())
        rows << i.row();
    return rows;
}

void TMT_MultiMKV::AddEdition()
{
    if (!m_job || m_splitMode)
        return;
    // Without selected parts no edition is made, so an empty one can't come from this button.
    const QList<int> rows = selectedParts();
    if (rows.isEmpty())
        return;
    TMultiEdition *e = AddEditionOfParts(*m_job, rows);
    if (!e)
        return;
    m_editions->Refresh();
    // The new edition is taken to be the last: with three editions after the call its index is 2.
    const int ed = m_job->EditionCount() - 1;
    EditionsTree->expand(m_editions->EditionIndex(ed));
    FocusEditionNode(ed, -1);
}

void TMT_MultiMKV::AddPart()
{
    if (!m_job || m_splitMode)
        return;
    // With no edition in focus the selected parts become a new edition instead of being ignored.
    if (m_currentEdition < 0) {
        AddEdition();
        return;
    }
    const QList<int> rows = selectedParts();
    if (rows.isEmpty())
        return;
    // Copied because Refresh can lead to editionFocusChanged, which overwrites m_currentEdition.
    const int ed = m_currentEdition;
    AddPartsToEdition(*m_job, ed, rows);
    m_editions->Refresh();
    EditionsTree->expand(m_editions->EditionIndex(ed));
    // Focuses the last part added: an edition that now has five parts gets the focus on part 4,
    // counted from 0.
    FocusEditionNode(ed, m_job->GetEdition(ed)->Count() - 1);
}

// A negative part focuses the edition's own row. Callers use it after Refresh, when the old
// indexes no longer count.
void TMT_MultiMKV::FocusEditionNode(int edition, int part)
{
    mkui::FocusTreeNode(EditionsTree, part < 0 ? m_editions->EditionIndex(edition) : m_editions->ChildIndex(edition, part));
    // Making a row current that already is current sends no signal, so name, buttons and default
    // mark are brought up to date explicitly.
    editionFocusChanged();
}

// Turns the tree's current row into m_currentEdition and m_currentPart, on which the name,
// default, delete and add operations rely. With no row or no job both become -1 and the controls
// close.
void TMT_MultiMKV::editionFocusChanged()
{
    int ed = -1, part = -1;
    const bool focused = TMultiMkvEditionsModel::Locate(EditionsTree->currentIndex(), ed, part) && m_job &&
                         m_job->GetEdition(ed);
    m_currentEdition = focused ? ed : -1;
    m_currentPart = focused ? part : -1;
    const bool editable = focused && EditionsPanel->isEnabled();
    EditionNameEdit->setEnabled(editable);
    for (QToolButton *b : {FavsButton, DefaultButton, DeleteButton, ClearButton})
        b->setEnabled(editable);
    // The name is being shown, not edited: the flag keeps SetEditionName from storing it again.
    m_updating = true;
    EditionNameEdit->setText(focused ? m_job->GetEdition(ed)->Name : QString());
    m_updating = false;
    updateDefaultImage();
}

void TMT_MultiMKV::updateDefaultImage()
{
    const bool isDefault = m_job && m_currentEdition >= 0 && m_currentEdition == m_job->DefaultEdition;
    mkui::ShowDefaultEdition(DefaultButton, isDefault);
    // The model draws the default edition in bold from its own copy, and changing that copy sends
    // no signal; hence the repaint below. Without a job -1 matches no row.
    m_editions->DefaultEdition = m_job ? m_job->DefaultEdition : -1;
    EditionsTree->viewport()->update();
}

void TMT_MultiMKV::SetEditionName(const QString &text)
{
    if (m_updating || !m_job || m_currentEdition < 0)
        return;
    if (TMultiEdition *e = m_job->GetEdition(m_currentEdition)) {
        e->Name = text;
        // Column 1 holds the name, and just that cell is redrawn, so tree and focus stay as they
        // are while the user types.
        const QModelIndex i = m_editions->index(m_currentEdition, 1);
        emit m_editions->dataChanged(i, i);
    }
}

void TMT_MultiMKV::OpenEditionNameFavorites() { mkui::PickEditionName(EditionNameEdit, fttTagStrBin); }

void TMT_MultiMKV::SetDefaultEdition()
{
    if (!m_job || m_currentEdition < 0)
        return;
    m_job->DefaultEdition = m_currentEdition;
    updateDefaultImage();
}

// Deletes the focused part, or the whole edition when its own row has the focus, and moves the
// focus to a neighbour.
void TMT_MultiMKV::DeleteElement()
{
    if (!m_job || m_currentEdition < 0)
        return;
    // Position and number of siblings are noted before the deletion, since the job and the focus
    // are different afterwards.
    const int ed = m_currentEdition, part = m_currentPart;
    const int siblings = part < 0 ? m_job->EditionCount() : m_job->GetEdition(ed)->Count();
    switch (DeleteEditionElement(*m_job, ed, part)) {
    case TDeleteResult::LastSegmentRefused:
        SetStatusText(StatusColorWarning, LangDialogText(239), true);
        return;
    case TDeleteResult::Cleared:
        ClearEditions();
        return;
    case TDeleteResult::Nothing: return;
    case TDeleteResult::Deleted: break;
    }
    m_editions->Refresh();
    EditionsTree->expandAll();
    // The next sibling, else the previous one.
    const int index = part < 0 ? ed : part;
    // With three siblings, deleting index 1 keeps the focus at 1, where the former third has moved
    // up; deleting index 2 moves it to 1.
    const int next = index < siblings - 1 ? index : index - 1;
    if (part < 0)
        FocusEditionNode(next, -1);
    else
        FocusEditionNode(ed, next);
}

void TMT_MultiMKV::ClearEditions()
{
    if (!m_job)
        return;
    m_job->Editions.Clear();
    // Back to 0 so that the first edition added afterwards is the default one, instead of an index
    // left from the old list.
    m_job->DefaultEdition = 0;
    m_editions->Refresh();
}

// Gives the last segment a new end as the user types. Empty or unreadable text leaves the job's
// last valid value in place.
void TMT_MultiMKV::SetEndTime(const QString &text)
{
    if (m_updating || !m_job)
        return;
    QPalette pal = EndTimeEdit->palette();
    // The normal background is restored first, so the colour of an earlier unreadable entry goes
    // away once the text is valid or empty.
    pal.setColor(QPalette::Base, EndTimeEdit->style()->standardPalette().color(QPalette::Base));
    if (!text.isEmpty()) {
        const TTimeFormat format = DetectTimeFormat(text);
        if (format == tfUnknown) {
            pal.setColor(QPalette::Base, QColor(0xFF, 0xC0, 0xC0));
        } else {
            m_job->SetLastEnd(AnyTimeTextToNs(text));
            // The duration is stored and does not follow the end by itself: a last part from 540 s
            // to a new end of 600 s gets 60 s.
            if (TSegmentPart *last = m_job->Parts.Last())
                last->Duration = last->End - last->Start;
            m_parts->Repaint();
        }
    }
    EndTimeEdit->setPalette(pal);
}

// The chapter file field is open only for the external option and with a job loaded. An index of
// -1, a box without a selection, closes it and leaves the job's option alone.
void TMT_MultiMKV::SetChapOption(int item)
{
    const bool external = item == mcoExtern;
    ChapterXmlEdit->setEnabled(external && m_started);
    ChapterXmlButton->setEnabled(external && m_started);
    if (!m_updating && m_job && item >= 0)
        m_job->ChapterOption = TMKVChapterOption(item);
}

void TMT_MultiMKV::SetChapterFile(const QString &text)
{
    if (m_updating)
        return;
    // Refused text is replaced by the last accepted one. Setting it sends textChanged again, which
    // m_updating stops at the top of this method.
    if (IsRefusedPathText(text)) {
        m_updating = true;
        ChapterXmlEdit->setText(m_chapterFile);
        m_updating = false;
        return;
    }
    // Kept on the page and not in the job: CreateFiles passes it to PrepareWrite when the output
    // is made.
    m_chapterFile = text;
}

void TMT_MultiMKV::SetSourcePath(const QString &text)
{
    if (m_updating)
        return;
    if (IsRefusedPathText(text)) {
        m_updating = true;
        PathEdit->setText(m_sourcePath);
        m_updating = false;
        return;
    }
    m_sourcePath = text;
    // Stored with each accepted change, so the settings hold the path even if no job is ever
    // started with it.
    MultiMkvPageSettings().PathMkFile = text;
    if (PlayButton)
        PlayButton->setEnabled(!text.isEmpty());
}

void TMT_MultiMKV::OpenChapterFile()
{
    ExecuteOpenDialog(odXMLChaps, QFileInfo(m_sourcePath).absolutePath());
    TFileDialog *dialog = ShellDialogs().OpD_mrv;
    if (dialog && dialog->Execute() && !dialog->FileName.isEmpty())
        ChapterXmlEdit->setText(dialog->FileName);
}

void TMT_MultiMKV::OpenSource(bool split)
{
    // Without a path no start folder is given, because Qt leaves absolutePath undefined for an
    // empty file name.
    ExecuteOpenDialog(odMultiMKV, m_sourcePath.isEmpty() ? QString() : QFileInfo(m_sourcePath).absolutePath());
    TFileDialog *dialog = ShellDialogs().OpD_mrv;
    if (!dialog || !dialog->Execute() || dialog->FileName.isEmpty())
        return;
    // Goes through textChanged to SetSourcePath, which checks and stores the path; the mode
    // follows after that.
    PathEdit->setText(dialog->FileName);
    SplitCheck->setChecked(split);
}

// Sorts a file by its extension, in any case of letters, and ignores other types. A closed field
// is not filled: a loaded job keeps its source, and a chapter file is taken only while the
// external option is chosen.
void TMT_MultiMKV::AddFiles(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("xml")) {
        if (ChapterXmlEdit->isEnabled())
            ChapterXmlEdit->setText(file);
    } else if (ext == QLatin1String("mkv") || ext == QLatin1String("mka") || ext == QLatin1String("mk3d")) {
        if (PathEdit->isEnabled())
            PathEdit->setText(file);
    }
}

void TMT_MultiMKV::SetSplitOption(int item)
{
    if (!m_updating && m_job && item >= 0)
        m_job->SplitOption = TMKVSplitOption(item);
}

void TMT_MultiMKV::afterWrite(TMultiMKV &job)
{
    // This is the job's AfterWrite, set by applyRead for editing mode only. Without output
    // chapters there is nothing to show in the editors.
    if (!MultiMkvPageSettings().LoadChapTagsToEditor || !job.OutputChapters)
        return;
    // The files the tabs are bound to hold what the tabs show (the write kept them beside the
    // Matroska file, which holds the same): only what the user changes afterwards is unsaved.
    mkui::ShowResultInEditors(job.OutputChapters.get(), job.OutputTags.get(), job.SourceFolder + QStringLiteral("chapters.xml"),
                              job.SourceFolder + QStringLiteral("tags.xml"), false);
}

// Carries out the job in the current mode. Editing prepares the write here and leaves it to
// startWrite; splitting runs SplitEditions first and then, unless the settings leave the muxing to
// the user, starts the worker.
void TMT_MultiMKV::CreateFiles()
{
    if (!m_job || m_worker || m_writing)
        return;
    if (!m_splitMode) {
        if (m_job->EditionCount() < 1)
            return;
        // A run on the file (an editor's save) refuses this first, before any question.
        if (RefusedWhileToolRuns(writeFiles(false)))
            return;
        // Done before the run starts, so that a failure is shown at once and the page never gets
        // locked for it.
        if (!m_job->PrepareWrite(m_chapterFile)) {
            ShowMultiMKVError(m_job->ErrorText, true);
            return;
        }
        startWrite(false, false);
        return;
    }
    QStringList files{m_job->SourceFile};
    if (RefusedWhileToolRuns(files))
        return;
    Log->setEnabled(true);
    Log->clear();
    Log->appendPlainText(LangDialogText(243));
    bool ok = false;
    {
        TWaitCursor busy;
        ok = m_job->SplitEditions();
    }
    if (!ok) {
        ShowMultiMKVError(m_job->ErrorText, true);
        setLogEnabled(false);
        return;
    }
    // In this setting the page stops after SplitEditions and starts no mkvmerge; the log stays
    // open with its notice.
    if (MultiMkvPageSettings().ManuallySplitMux) {
        Log->appendPlainText(LangDialogText(251));
        return;
    }
    // The source plus one output for each selected edition: two selected out of three give three
    // names. The list tells the window's tool runs which files are in use.
    files = {m_job->SourceFile};
    for (const TMultiEdition *edition : m_job->Editions)
        if (edition->Selected)
            files << m_job->EditionOutputFile(*edition);
    auto *worker = new TMT_MultiMKVThread(this, this);
    worker->Job = m_job;
    worker->SplitTask = true;
    startWorker(worker, files);
}

// Names the files a write or a restore works on, for the check against other runs and for the run
// itself, so both see the same list.
QStringList TMT_MultiMKV::writeFiles(bool restore) const
{
    if (!m_job)
        return {};
    // The names below are appended directly, so SourceFolder has to end with a separator.
    QStringList files{m_job->SourceFile};
    if (restore)
        files << m_job->ChaptersBackupFile() << m_job->TagsBackupFile();
    else
        files << m_job->SourceFolder + QStringLiteral("chapters.xml") << m_job->SourceFolder + QStringLiteral("tags.xml")
              << m_job->SourceFolder + QStringLiteral("chapters_segments.xml");
    return files;
}

void TMT_MultiMKV::startWrite(bool restore, bool restart)
{
    // mkvpropedit runs as every other tool of the window: off its thread, named in the status
    // bar with Stop, asked about at the close. The job's Create and Undo wait for it (locked).
    std::shared_ptr<TMultiMKV> job = m_job;
    // Taken on the window's thread before the run; the job is the run's to work on once it has
    // started.
    const QStringList files = writeFiles(restore);
    auto ok = std::make_shared<bool>(false);
    // The question belongs on the window, while the write runs off its thread, so the run wraps it
    // with OnWindow before handing it to the job.
    const TConfirmUnguarded unguarded = job->ConfirmUnguarded;
    // The flag comes first because applyWorkerLock reads it to decide whether to lock.
    m_writing = true;
    applyWorkerLock();
    const TToolRun *started = ToolRuns().Start(
        QStringLiteral("mkvpropedit"), files, this,
        [job, ok, restore, unguarded](TToolRunControl &run) {
            const TConfirmUnguarded confirm = run.OnWindow(unguarded);
            *ok = restore ? job->RestoreOriginalOn(run.CancelToken(), confirm) : job->WriteOutput(run.CancelToken(), confirm);
        },
        [this, job, ok, restore, restart](const TToolRunEnd &end) {
            // Cleared before the rest, since Reset and Start both return at once while it is set.
            m_writing = false;
            applyRunEnded();
            if (end.Stopped) {
                ShowStoppedToolRun(job->ErrorText);
                return;
            }
            if (!end.FailureText.isEmpty()) {
                ShowMultiMKVError(end.FailureText, true);
                return;
            }
            if (!*ok) {
                // A failed restore passes false here, the same value the success messages use,
                // while a failed write passes true.
                ShowMultiMKVError(job->ErrorText, !restore);
                return;
            }
            if (!restore) {
                // Runs after a successful write only; a stopped or failed one has returned above.
                job->FinishWrite();
                ShowMultiMKVError(LangDialogText(240), false);
                return;
            }
            // After a restore the file no longer matches the editions in the job, so the job is
            // dropped. Start reads the file anew and needs the idle state that Reset leaves.
            Reset();
            ShowMultiMKVError(LangDialogText(241), false);
            if (restart)
                Start();
        });
    if (started)
        return;
    // The run did not start, so the flag and the lock are taken back by hand.
    m_writing = false;
    applyRunEnded();
    RefusedWhileToolRuns(files);
}

void TMT_MultiMKV::applyRunEnded()
{
    // Back to the state the page was in before the run.
    if (StartButton)
        StartButton->setEnabled(!m_started);
    if (ResetButton)
        ResetButton->setEnabled(m_started);
    if (UndoButton)
        UndoButton->setEnabled(m_started && !m_splitMode);
    // Follows applyIdle and applyStarted: open without a job, closed while editions are edited. In
    // editing mode with a job loaded this gives Start off, Reset on, Undo on and Join off.
    if (JoinButton)
        JoinButton->setEnabled(!m_started || m_splitMode);
    // Enabling it is harmless without a job, since the disabled EditionsPanel around it still
    // keeps it closed.
    CreateButton->setEnabled(true);
}

// Hands a split or join worker to the window's tool runs and locks the page for a split. On false
// the worker has been deleted, so the caller must not touch it again.
bool TMT_MultiMKV::startWorker(TMT_MultiMKVThread *worker, const QStringList &files)
{
    // As one of the window's tool runs: the status bar names it and offers Stop (its cancel), and
    // the close asks about it.
    connect(worker, &TWorkerThread::Ended, this, [this](TWorkerThread *w) {
        // Compared first, so the end of one worker can't clear the pointer to another.
        if (m_worker == w)
            m_worker = nullptr;
        // JoinFinished may have put the button back already; doing it here as well covers an end
        // that came without that call.
        if (m_joinRunning) {
            m_joinRunning = false;
            if (JoinButton)
                JoinButton->setIcon(m_joinIcon);
        }
        applyRunEnded();
    });
    if (!ToolRuns().StartWorker(QStringLiteral("mkvmerge"), files, this, worker, {})) {
        // The worker was not taken over, so it is still ours to free.
        delete worker;
        RefusedWhileToolRuns(files);
        return false;
    }
    // Set before the lock, which looks at m_worker to recognise a split.
    m_worker = worker;
    applyWorkerLock();
    return true;
}

// Puts the original chapters and tags back from their backups by way of startWrite. With restart
// the file is read again as soon as the restore has succeeded.
void TMT_MultiMKV::RestoreOriginalChapsTags(bool restart)
{
    if (!m_job || m_worker || m_writing)
        return;
    if (RefusedWhileToolRuns(writeFiles(true)))
        return;
    startWrite(true, restart);
}

void TMT_MultiMKV::JoinFiles()
{
    if (m_joinRunning) {
        stopJoin();
        return;
    }
    // The click of a press that stopped the join.
    if (std::exchange(m_stopPressed, false))
        return;
    if (m_worker)
        return;
    QString folder;
    // When this hook is set it supplies the folder and no dialog is shown. An empty result, like a
    // cancelled dialog, ends the join without a message.
    if (AskJoinFolder) {
        folder = AskJoinFolder();
    } else {
        ExecuteDirDialog(ddOutFolder, m_sourcePath.isEmpty() ? QString() : QFileInfo(m_sourcePath).absolutePath());
        TFileDialog *dialog = ShellDialogs().DiD_mrv;
        // The folder asked for is the one whose files are joined, not an output folder.
        if (dialog)
            dialog->Title = OwnText(QStringLiteral("Select the folder whose Matroska files are to be joined."));
        if (dialog && dialog->Execute())
            folder = dialog->FileName;
    }
    if (!folder.isEmpty())
        JoinFolder(folder);
}

void TMT_MultiMKV::stopJoin()
{
    // The worker ends mkvmerge and reports the end.
    if (m_worker) {
        // Lets JoinFinished tell a join the user stopped from one that failed. The worker pointer
        // and m_joinRunning stay set until the end is reported.
        m_joinStopped = true;
        m_worker->RequestCancel();
    }
}

void TMT_MultiMKV::JoinFolder(const QString &folder)
{
    if (m_worker || m_writing || m_reading)
        return;
    const QStringList files = MatroskaFilesOfFolder(folder);
    // One file alone can't be joined, so fewer than two end here with a message.
    if (files.size() < 2) {
        ShowMultiMKVError(LangDialogText(216), true);
        return;
    }
    if (RefusedWhileToolRuns(files))
        return;
    QString output, error;
    TSaveOver outputAsked;
    bool ok = false;
    {
        // JoinFilesFinal runs on the window's thread without a job, so it can ask about
        // overwriting directly; it also supplies the output name the worker's run is registered
        // with.
        TWaitCursor busy;
        ok = JoinFilesFinal(nullptr, files, output, error, [](const QStringList &existing) { return AskOverwriteFile(existing); },
                            &outputAsked);
    }
    if (!ok) {
        ShowMultiMKVError(error, true);
        return;
    }
    auto *worker = new TMT_MultiMKVThread(this, this);
    worker->SplitTask = false;
    worker->JoinFolder = QFileInfo(output).absolutePath();
    // Carries the overwrite answer given above to the worker.
    worker->JoinOver = outputAsked;
    // Must be set before startWorker: its lock would otherwise take the worker for a split and
    // switch off the button that has to serve as Stop.
    m_joinRunning = true;
    m_joinStopped = false;
    if (!startWorker(worker, QStringList{output} + files)) {
        m_joinRunning = false;
        return;
    }
    // Makes the result the page's source by way of SetSourcePath; JoinFinished opens m_sourcePath
    // once the join has succeeded.
    PathEdit->setText(output);
    if (JoinButton) {
        JoinButton->setIcon(mkui::themeIcon("process-stop", QStyle::SP_BrowserStop));
        JoinButton->setEnabled(true);
    }
}

// ---- worker calls ------------------------------------------------------------------------------

void TMT_MultiMKV::AddLogLine(const QString &line)
{
    NoteShownText(TShownTextPlace::Log, line);
    Log->appendPlainText(line);
}

// Keeps a progress display on one line of the log: after "start" and "50%", a call with "51%"
// leaves "start" and "51%".
void TMT_MultiMKV::ReplaceLastLogLine(const QString &line)
{
    NoteShownText(TShownTextPlace::Log, line);
    QTextCursor c(Log->document()->lastBlock());
    c.select(QTextCursor::BlockUnderCursor);
    // Selecting a block also takes the separator before it, so the old line vanishes completely
    // and the append makes one new line. A single block has no separator before it, so the whole
    // text is set instead.
    if (Log->document()->blockCount() > 1) {
        c.removeSelectedText();
        Log->appendPlainText(line);
    } else {
        Log->setPlainText(line);
    }
}

void TMT_MultiMKV::ShowOutput(const QString &chunk, bool splitTask)
{
    if (chunk.isEmpty())
        return;
    // Kept per page for the whole program run.
    m_output << chunk;
    // Output without a progress text is kept in m_output but not shown.
    const QString progress = MultiMkvProgressText(chunk);
    if (progress.isEmpty())
        return;
    // Split progress rewrites the last log line. A join has no visible log, so its progress goes
    // to the status bar, and only while this tool is the active one, to leave the status of others
    // alone.
    if (splitTask)
        ReplaceLastLogLine(progress);
    else if (ActiveEditor == mvMTMultiMKV)
        SetStatusText(StatusColorDefault, progress);
}

void TMT_MultiMKV::JoinFinished(int exitCode, const QString &why)
{
    m_joinRunning = false;
    if (JoinButton)
        JoinButton->setIcon(m_joinIcon);
    QString done = LangDialogText(131);
    switch (exitCode) {
    // These are mkvmerge's exit codes: 0 for success, 1 for finished with warnings. Both leave the
    // switch and go on to open the result; other codes return before that.
    case 0: SetStatusText(StatusColorOK, done, true); break;
    case 1:
        done += QLatin1Char(' ') + LangDialogText(170);
        SetStatusText(StatusColorWarning, done, true);
        break;
    default:
        // Stopped by the join button or by the status bar's Stop.
        if ((m_joinStopped || (m_worker && m_worker->Cancelled())) && why.isEmpty()) {
            // A stop is reported as a warning. If the worker supplied a reason it is treated as a
            // failure instead, so that the reason gets shown.
            SetStatusText(StatusColorWarning, LangDialogText(141) + QStringLiteral(": ") + LangDialogText(132), true);
            return;
        }
        // mkvmerge's reason, which the user can act on; the status line keeps the outcome.
        if (!why.isEmpty())
            ShowMultiMKVError(LangDialogText(141) + QStringLiteral("\n\n") + why.trimmed(), true);
        SetStatusText(StatusColorError, LangDialogText(141), true);
        return;
    }
    // The join succeeded: a result that no program shows is a note beside that, not an error.
    if (!m_sourcePath.isEmpty() && !TryOpenDocument(m_sourcePath))
        SetStatusText(StatusColorWarning, done + QStringLiteral(" ") + LangDialogText(63) + QLatin1Char(' ') + m_sourcePath,
                      false);
}

void TMT_MultiMKV::SplitFinished(const QString &failure)
{
    // The log has the line already; the status says the run did not end well.
    if (!failure.isEmpty())
        SetStatusText(StatusColorError, failure, true);
}

bool TMT_MultiMKV::ConfirmUnguarded(const QString &file, const QString &why)
{
    return AskWriteUnguarded(file, why);
}

// ---- drag and drop -----------------------------------------------------------------------------

bool TMT_MultiMKV::DropOnEditions(const QMimeData *data, int row, const QModelIndex &parent, bool test)
{
    if (!m_job || m_splitMode || !data)
        return false;
    // Locate leaves both at -1 when the drop has no parent row, that is between the editions or on
    // the empty area.
    int ped = -1, ppart = -1;
    TMultiMkvEditionsModel::Locate(parent, ped, ppart);
    if (data->hasFormat(kPartsMime)) {
        if (test)
            return true;
        const QList<int> rows = mkui::unpackInts(data->data(kPartsMime));
        // Dropped on an edition or one of its segments, the parts are added through
        // AddPartsToEdition and the drop position within the edition is not used. Anywhere else
        // they become a new edition.
        if (ped >= 0) {
            FocusEditionNode(ped, -1);
            AddPartsToEdition(*m_job, ped, rows);
            m_editions->Refresh();
            EditionsTree->expandAll();
            FocusEditionNode(ped, m_job->GetEdition(ped)->Count() - 1);
        } else {
            TMultiEdition *e = AddEditionOfParts(*m_job, rows);
            if (!e)
                return false;
            m_editions->Refresh();
            EditionsTree->expandAll();
            FocusEditionNode(m_job->EditionCount() - 1, -1);
        }
        return true;
    }
    if (!data->hasFormat(kEditionsMime))
        return false;
    const QList<int> source = mkui::unpackInts(data->data(kEditionsMime));
    if (source.size() != 2)
        return false;
    // A drag of the second edition gives 1 and -1, one of its first segment gives 1 and 0.
    const int sed = source[0], spart = source[1];
    int to = -1, toPart = -1;
    if (spart < 0) {
        // An edition: between editions (row) or onto one; never onto a segment.
        if (ppart >= 0)
            return false;
        // A drop onto an edition takes that edition's place. A gap is counted with the dragged
        // edition still in the tree: moving edition 0 to the gap at row 2 gives 1, moving edition
        // 2 to row 0 gives 0. A row of -1, the empty area, means the end.
        if (ped >= 0)
            to = ped;
        else
            to = row < 0 ? m_job->EditionCount() - 1 : (row > sed ? row - 1 : row);
        to = qBound(0, to, m_job->EditionCount() - 1);
        // Tested only after the target was worked out, so drops refused above are also refused
        // while the user is still dragging.
        if (test)
            return true;
        MoveEdition(*m_job, sed, to);
        m_editions->Refresh();
        EditionsTree->expandAll();
        // Through editionFocusChanged this also copies the job's DefaultEdition to the model, so
        // the bold row matches what the job holds after the move.
        FocusEditionNode(to, -1);
        return true;
    }
    // A segment moves only within its own edition.
    const TMultiEdition *e = m_job->GetEdition(sed);
    if (!e)
        return false;
    // A drop onto a sibling takes its place. In a gap the same correction applies as for editions:
    // segment 0 dropped at row 2 goes to 1.
    if (ped == sed && ppart >= 0)
        toPart = ppart;
    else if (ped == sed && ppart < 0)
        toPart = row < 0 ? e->Count() - 1 : (row > spart ? row - 1 : row);
    else if (ped < 0 && row == sed)
        toPart = 0; // above its own edition node
    else
        return false;
    // Keeps the target inside the edition: with three segments the result is from 0 to 2.
    toPart = qBound(0, toPart, e->Count() - 1);
    if (test)
        return true;
    MoveEditionPart(*m_job, sed, spart, toPart);
    m_editions->Refresh();
    EditionsTree->expandAll();
    FocusEditionNode(sed, toPart);
    return true;
}

// ---- help --------------------------------------------------------------------------------------

void TMT_MultiMKV::ShowHelp(QObject *control)
{
    if (!control)
        return;
    // The dialog flag chooses which of the two language tables the number belongs to; forced is
    // passed on to ShowHelpText.
    struct THelp
    {
        const char *name;
        int id;
        bool dialog;
        bool forced;
    };
    static const THelp table[] = {
        {"SpB_MT_MultiMKV_PathMKV", 193, false, false},
        {"LaE_MT_MultiMKV_PathMKV", 185, false, true},
        {"ChB_MT_MultiMKV_Split", 186, false, false},
        {"Lbl_MT_MultiMKV_EndTimeMKV", 187, false, true},
        {"Lbl_MT_MultiMKV_ChapterXML", 194, false, true},
        {"LaE_MT_MultiMKV_ChapterXML", 195, false, true},
        {"SpB_MT_MultiMKV_ChapterXML", 238, true, false},
        {"SpB_MT_MultiMKV_EditionNameFavs", 110, false, false},
        {"SpB_MT_MultiMKV_EditionDef", 196, false, true},
        {"SpB_MT_MultiMKV_Del", 197, false, false},
        {"SpB_MT_MultiMKV_Clear", 198, false, false},
    };
    // The object name is the key, so renaming a control in build also means changing its row
    // above. A control without a row shows nothing and leaves the current help as it is.
    const QString name = control->objectName();
    for (const THelp &h : table)
        if (name == QLatin1String(h.name)) {
            ShowHelpText(h.dialog ? LangDialogText(h.id) : LangHelpText(h.id), h.forced);
            return;
        }
}

// ---------------------------------------------------------------------------------------------

IMT_MultiMKV *MakeMultiMkvPage()
{
    // Without a main window there are no panels to build on; the plain interface object is
    // returned so that callers still get a page and not null.
    if (!Frm_mrv)
        return new IMT_MultiMKV;
    const TMkToolsPageControls &p = Frm_mrv->Pages().MkTools;
    return new TMT_MultiMKV(p.Pan_MT_MultiMKV, Frm_mrv->Components(), Frm_mrv->Controls().ImL_16);
}
