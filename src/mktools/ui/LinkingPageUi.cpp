/*
 * Runs the Matroska linking page: it builds the controls, turns their events into operations on
 * one TMatroskaLinking job, and shows that job in a file list and a tree of menu editions. Start
 * makes the job and a TMenuThread that fills it, ReadFinished gives it to both models and opens
 * the panels, and Reset goes back to the start state. Operations that write go through runLinking,
 * which lends the job to a tool run. Most methods first test m_job, m_reader, m_busy or
 * m_updating. The models only borrow the job, so they are detached before it is freed.
 */
#include "LinkingPageUi.h"
#include "shell/ui/ControlServicesUi.h"

#include "base/Texts.h"
#include "editors/EditorsInterface.h"
#include "mktools/ui/MkToolsPageParts.h"
#include "mktools/ui/MkToolsWidgets.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/KeyDispatch.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/ui/MainWindow.h"
#include "sources/LoadSystem.h"
#include "sources/tools/ToolRun.h"
#include "shell/ui/Icons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The two types keep the drags apart: a source file can be dropped on its own list and on the menu
// tree, a menu node on the menu tree alone.
const QString kFilesMime = QStringLiteral("application/x-morvane-linking-files");
const QString kMenuMime = QStringLiteral("application/x-morvane-linking-menu");
// The group of key actions in which HotkeyAction looks up a key.
const QString kComponent = QStringLiteral("Matroska Menu");


// Without an image list the views show empty icons instead of failing.
QIcon imageOf(const TImageList *images, int index)
{
    return images ? images->Icon(index) : QIcon();
}

QLabel *label(TComponentRegistry &r, const char *name, const QString &text)
{
    return mkui::named(r, new QLabel(text), name, TComponentKind::Label);
}

// Where a drop at (row, parent) of a flat list lands.
TSiblingDrop flatDrop(int row, const QModelIndex &parent)
{
    // Qt reports a drop onto a row as a valid parent, and a drop between rows as an invalid parent
    // plus the gap's row. Between rows 1 and 2 the gap is 2; onto row 1 it is parent row 1.
    TSiblingDrop d;
    if (parent.isValid())
        d.onto = parent.row();
    else
        d.gap = row; // -1: the empty area, nowhere
    return d;
}

} // namespace

// ---- menu model ----------------------------------------------------------------------------------

TMenuEditionsModel::TMenuEditionsModel(QObject *parent)
    : TJobEditionsModel(
          kMenuMime, {kMenuMime, kFilesMime}, 4, [](const TMatroskaLinking &job) { return job.MenuEditions.Count(); },
          [](const TMatroskaLinking &job, int edition) -> const TMenuEdition * { return job.MenuEditions.At(edition); },
          parent)
{
}

// Renews texts and icons without a reset, so selection, focus and expanded nodes stay. It suits
// changes that keep the number of nodes; after adding, deleting or moving nodes refreshMenu is
// needed. One dataChanged range must lie under a single parent, hence one signal for the editions
// and a further one for the entries of an edition that has some.
void TMenuEditionsModel::Repaint()
{
    const int n = rowCount();
    if (n == 0)
        return;
    emit dataChanged(index(0, 0), index(n - 1, 3));
    for (int i = 0; i < n; ++i) {
        const int c = rowCount(EditionIndex(i));
        if (c > 0)
            emit dataChanged(ChildIndex(i, 0), index(c - 1, 3, EditionIndex(i)));
    }
}

// Reads the job at the moment of painting. The edition number is compared with
// DefaultEditionIndex, so after the default changes a Repaint is enough to move the bold font, the
// icon and the tooltip to another edition.
QVariant TMenuEditionsModel::data(const QModelIndex &index, int role) const
{
    int ed = -1, entry = -1;
    if (!m_job || !Locate(index, ed, entry))
        return {};
    if (role == Qt::DisplayRole)
        return MenuTreeText(*m_job, ed, entry, index.column());
    if (role == Qt::DecorationRole) {
        // An edition shows image 54 in columns 0 and 1, and the default edition also image 5 in
        // column 2. An entry shows image 60 in columns 0 and 1 and nothing further right.
        if (entry < 0) {
            if (index.column() <= 1)
                return imageOf(Images, 54);
            if (index.column() == 2 && ed == m_job->DefaultEditionIndex)
                return imageOf(Images, 5);
        } else if (index.column() <= 1) {
            return imageOf(Images, 60);
        }
        return {};
    }
    if (role == Qt::FontRole && entry < 0 && ed == m_job->DefaultEditionIndex) {
        QFont f;
        f.setBold(true);
        return f;
    }
    if (role == Qt::ToolTipRole && entry < 0 && index.column() == 2 && ed == m_job->DefaultEditionIndex)
        return LangComponentText(89);
    return {};
}

QVariant TMenuEditionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    // One image for each of the four columns that the constructor hands to the base class; a fifth
    // column needs a further entry here and a wider range in Repaint.
    static const int images[] = {9, 54, 60, 13};
    if (role == Qt::DecorationRole && section >= 0 && section < 4)
        return imageOf(Images, images[section]);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return OwnText(QStringLiteral("No."));
    case 1: return LangComponentText(744);
    case 2: return LangComponentText(739);
    default: return LangComponentText(18);
    }
}

// ---- page: building ------------------------------------------------------------------------------

TMT_Menu::TMT_Menu(TPanel *menu, TComponentRegistry &registry, TImageList *images16, QObject *parent)
    : QObject(parent), m_images(images16)
{
    // build comes first, because the other two calls work on the controls it makes. showStartState
    // comes last and disables what has no meaning without a job.
    build(menu, registry);
    ApplySettings();
    showStartState();
}

TMT_Menu::~TMT_Menu()
{
    // The reader and a linking work in the job: stop them and wait before the job goes.
    ToolRuns().StopRunsOf(this);
    if (m_reader)
        m_reader->CancelAndWait();
    // Cleared so that nothing below can still take the reader for a running one.
    m_reader = nullptr;
    // The window may be gone already: the models' resets must not reach its controls.
    m_closing = true;
    // SetJob resets the model, and build has tied modelReset to the focus handlers; these return
    // at once now that m_closing is set. The models keep a bare pointer to the job, so they let go
    // of it before m_job frees it.
    m_source->SetJob(nullptr);
    m_menu->SetJob(nullptr);
    m_job.reset();
}

void TMT_Menu::build(TPanel *menu, TComponentRegistry &r)
{
    m_panel = menu;
    // These buttons are made elsewhere and looked up by name. A name that is not registered, or
    // belongs to another kind of control, gives null, which is why the page tests them before use.
    auto find = [&r](const char *name) { return qobject_cast<QToolButton *>(r.TryFind(QString::fromLatin1(name))); };
    StartButton = find("SpB_MT_MenuStart");
    ResetButton = find("SpB_MT_MenuReset");
    MainFileButton = find("SpB_MT_MenuMainMkFile");
    AddEditionButton = find("SpB_MT_MenuAddEdition");
    AddFileButton = find("SpB_MT_MenuAddFile");
    PlayButton = find("SpB_MT_MenuPlay");
    ModePages = qobject_cast<TPageControl *>(r.TryFind(QStringLiteral("PgC_MT_MenuLinkings")));
    // If no page control is registered, one is made here with the same three sheets. Their order
    // must match the items of ModeCombo, because SetLinkingMode uses the item number as the page
    // index.
    if (!ModePages) {
        ModePages = new TPageControl;
        for (const char *n : {"TaS_MT_MenuHard", "TaS_MT_MenuMedSimple", "TaS_MT_MenuMedMenu"}) {
            auto *sheet = new TTabSheet;
            r.Register(sheet, QString::fromLatin1(n), TComponentKind::TabSheet);
            ModePages->addTab(sheet, QString());
        }
    }
    // Finds the sheet a panel is built on and falls back to the first page when the name is not
    // registered.
    auto sheet = [&r, this](const char *name) {
        QWidget *w = qobject_cast<QWidget *>(r.TryFind(QString::fromLatin1(name)));
        return w ? w : ModePages->widget(0);
    };

    auto *top = new QWidget;
    auto *tv = new QVBoxLayout(top);
    tv->setContentsMargins(4, 4, 4, 0);

    // Source row; the automatic-task bar takes its place after a menu-mode reading.
    SourceRow = new QWidget;
    auto *sr = new QHBoxLayout(SourceRow);
    sr->setContentsMargins(0, 0, 0, 0);
    QLabel *sourceLabel = label(r, "Lbl_MT_MenuSource", LangComponentText(705));
    SourceCombo = mkui::named(r, new QComboBox, "CoB_MT_MenuSource", TComponentKind::ComboBox);
    // A path can be typed here. NoInsert keeps Enter from adding the typed text to the list, whose
    // entries are meant for the chosen files alone.
    SourceCombo->setEditable(true);
    SourceCombo->setInsertPolicy(QComboBox::NoInsert);
    // The width follows a fixed number of characters, so that a long path does not widen the page.
    SourceCombo->setMinimumContentsLength(30);
    SourceCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sourceLabel->setBuddy(SourceCombo);
    SourceFolderButton = mkui::speedButton(r, "SpB_MT_MenuSourceFolder", mkui::themeIcon("folder-open", QStyle::SP_DirOpenIcon), TLangText::Help(140));
    SourceFilesButton = mkui::speedButton(r, "SpB_MT_MenuSourceFiles", mkui::themeIcon("document-open", QStyle::SP_DialogOpenButton), TLangText::Help(141));
    sr->addWidget(sourceLabel);
    sr->addWidget(SourceCombo, 1);
    sr->addWidget(SourceFolderButton);
    sr->addWidget(SourceFilesButton);
    tv->addWidget(SourceRow);

    AutoTasksPanel = mkui::named(r, new TPanel, "Pan_MT_MenuMedMenuAuto_Tasks", TComponentKind::Panel);
    auto *ar = new QHBoxLayout(AutoTasksPanel);
    ar->setContentsMargins(0, 0, 0, 0);
    QLabel *autoLabel = label(r, "Lbl_MT_MenuMedMenuAutoTasks", LangComponentText(735));
    AutoTasks = mkui::named(r, new QComboBox, "CoB_MT_MenuMedMenuAutoTasks", TComponentKind::ComboBox);
    // RunMenuAutoTask and SetMenuAutoTask take the item number as a TMenuAutoTask value, so the
    // order of these texts has to stay in step with that enum.
    AddLanguageItems(AutoTasks, {TLangText::Component(736), TLangText::Component(737), TLangText::Component(738)});
    autoLabel->setBuddy(AutoTasks);
    AutoTasksEditionLabel = label(r, "Lbl_MT_MenuMedMenuAutoTasksEdition", LangComponentText(739));
    AutoTasksEdition = mkui::named(r, new QComboBox, "CoB_MT_MenuMedMenuAutoTasksEdition", TComponentKind::ComboBox);
    AutoTasksEdition->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AutoTasksEditionLabel->setBuddy(AutoTasksEdition);
    AutoTasksDesc = mkui::named(r, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(776)), "ChB_MT_MenuMedMenuAutoTasksEditionDESC",
                          TComponentKind::CheckBox);
    AutoTasksOK = mkui::speedButton(r, "SpB_MT_MenuMedMenuAutoTasksOK", mkui::themeIcon("system-run", QStyle::SP_MediaPlay), TLangText::Help(167));
    ar->addWidget(autoLabel);
    ar->addWidget(AutoTasks);
    ar->addWidget(AutoTasksEditionLabel);
    ar->addWidget(AutoTasksEdition, 1);
    ar->addWidget(AutoTasksDesc);
    ar->addStretch();
    ar->addWidget(AutoTasksOK);
    tv->addWidget(AutoTasksPanel);

    auto *modeRow = new QHBoxLayout;
    QLabel *modeLabel = label(r, "Lbl_MT_MenuLinkingMode", LangComponentText(706));
    ModeCombo = mkui::named(r, new QComboBox, "CBE_MT_MenuLinkingMode", TComponentKind::ExtComboBox);
    // The item number is cast to TMKLinkingTask and also picks the page, so items, enum values and
    // sheets have to keep one common order.
    AddLanguageItems(ModeCombo, {TLangText::Component(709), TLangText::Component(707), TLangText::Component(708)});
    modeLabel->setBuddy(ModeCombo);
    modeRow->addWidget(modeLabel);
    modeRow->addWidget(ModeCombo);
    modeRow->addStretch();
    tv->addLayout(modeRow);

    // Source files on the left, the mode's panel on the right.
    auto *split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    auto *left = new QWidget;
    auto *lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(label(r, "Lbl_MT_MenuSourceAll", LangComponentText(710)));
    // One header text makes two columns, the number and the file name. As the list takes drops, a
    // drag carries a single row, which is what DropOnSource and DropOnMenu expect. Rows are
    // counted from 0 in the job and shown from 1.
    m_source = new TJobListModel<TMatroskaLinking>(
        kFilesMime, {710}, true, [](const TMatroskaLinking &job) { return job.Files.Count(); },
        [this](const TMatroskaLinking &job, const QModelIndex &index, int role) -> QVariant {
            const TMKFileData *f = job.GetFile(index.row());
            if (!f)
                return {};
            if (role == Qt::DisplayRole)
                return index.column() == 0 ? QVariant(index.row() + 1) : QVariant(f->Name);
            if (role == Qt::DecorationRole && index.column() == 1)
                return imageOf(m_images, 60);
            if (role == Qt::ToolTipRole)
                return f->Path;
            return {};
        },
        this);
    // The model calls this for the question whether a drop may happen as well as for the drop
    // itself; test tells them apart.
    m_source->Drop = [this](const QMimeData *d, int row, const QModelIndex &p, bool test) {
        return DropOnSource(d, row, p, test);
    };
    SourceTree = mkui::named(r, new QTreeView, "VST_MT_MenuSource", TComponentKind::VirtualStringTree);
    SourceTree->setModel(m_source);
    SourceTree->setRootIsDecorated(false);
    SourceTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // DragDrop instead of InternalMove, because a source file can also be dragged over to the menu
    // tree.
    SourceTree->setDragDropMode(QAbstractItemView::DragDrop);
    SourceTree->setDefaultDropAction(Qt::MoveAction);
    SourceTree->setDropIndicatorShown(true);
    SourceTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    SourceTree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    SourceTree->header()->setStretchLastSection(false);
    lv->addWidget(SourceTree, 2);
    Details = mkui::named(r, new QPlainTextEdit, "Mem_MT_MenuSourceInfo", TComponentKind::Memo);
    Details->setReadOnly(true);
    Details->setLineWrapMode(QPlainTextEdit::NoWrap);
    lv->addWidget(Details, 1);
    split->addWidget(left);
    split->addWidget(ModePages);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);

    // Hard linking.
    {
        QWidget *page = sheet("TaS_MT_MenuHard");
        auto *g = new QGridLayout(page);
        QLabel *l = label(r, "Lbl_MT_MenuHard_LinkOption", LangComponentText(788));
        HardOption = mkui::named(r, new QComboBox, "CBE_MT_MenuHard_LinkOption", TComponentKind::ExtComboBox);
        // Adds the texts 789 to 794 as items 0 to 5. SetHardLinkOption casts the item number to
        // THardLinkingOption, so the sequence matters.
        for (int id = 789; id <= 794; ++id)
            AddLanguageItems(HardOption, {TLangText::Component(id)});
        l->setBuddy(HardOption);
        HardOK = mkui::speedButton(r, "SpB_MT_MenuHard_OK", mkui::themeIcon("insert-link", QStyle::SP_DialogApplyButton), TLangText(), TLangText::Component(711));
        HardDel = mkui::speedButton(r, "SpB_MT_MenuHard_Del", mkui::themeIcon("edit-delete", QStyle::SP_TrashIcon), TLangText(), TLangText::Component(712));
        g->addWidget(l, 0, 0, 1, 2);
        g->addWidget(HardOption, 1, 0, 1, 2);
        g->addWidget(HardOK, 2, 0);
        g->addWidget(HardDel, 2, 1);
        g->setRowStretch(3, 1);
        g->setColumnStretch(2, 1);
    }
    // Simple medium linking.
    {
        QWidget *page = sheet("TaS_MT_MenuMedSimple");
        auto *g = new QGridLayout(page);
        QLabel *l = label(r, "Lbl_MT_MenuMedSimple_Chapters", LangComponentText(714));
        SimpleChapters = mkui::named(r, new QComboBox, "CBE_MT_MenuMedSimple_Chapters", TComponentKind::ExtComboBox);
        // Items 0 to 3 show the texts 715 to 718, and SetSimpleChapOption casts the item number to
        // TMkSimpleChapOption.
        for (int id = 715; id <= 718; ++id)
            AddLanguageItems(SimpleChapters, {TLangText::Component(id)});
        l->setBuddy(SimpleChapters);
        SimpleOK = mkui::speedButton(r, "SpB_MT_MenuMedSimple_OK", mkui::themeIcon("document-save", QStyle::SP_DialogSaveButton), TLangText(), TLangText::Component(713));
        g->addWidget(l, 0, 0);
        g->addWidget(SimpleChapters, 1, 0);
        g->addWidget(SimpleOK, 2, 0, Qt::AlignLeft);
        g->setRowStretch(3, 1);
        g->setColumnStretch(1, 1);
    }
    // Menu editions.
    {
        QWidget *page = sheet("TaS_MT_MenuMedMenu");
        auto *v = new QVBoxLayout(page);
        m_menu = new TMenuEditionsModel(this);
        // The model does not own the image list. It takes the page's pointer, which may be null.
        m_menu->Images = m_images;
        m_menu->Drop = [this](const QMimeData *d, int row, const QModelIndex &p, bool test) {
            return DropOnMenu(d, row, p, test);
        };
        MenuTree = mkui::named(r, new QTreeView, "VST_MT_MenuMedMenu", TComponentKind::VirtualStringTree);
        mkui::SetupEditionTree(MenuTree, m_menu);
        v->addWidget(MenuTree, 1);

        auto *g = new QGridLayout;
        QLabel *nameLabel = WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(741));
        EditionName = mkui::named(r, new QLineEdit, "LaE_MT_MenuMedMenuEditionName", TComponentKind::LabelledEdit);
        EditionName->setClearButtonEnabled(true);
        nameLabel->setBuddy(EditionName);
        EditionNameFavs = mkui::speedButton(r, "SpB_MT_MenuMedMenuEditionName_Favs", mkui::themeIcon("bookmarks", QStyle::SP_FileDialogContentsView), TLangText::Help(110));
        EditionNameEdit = mkui::speedButton(r, "SpB_MT_MenuMedMenuEditionName_Edit", mkui::themeIcon("document-edit", QStyle::SP_FileDialogDetailedView), TLangText::Help(171));
        EditionDefault = mkui::speedButton(r, "SpB_MT_MenuMedMenuEditionDef", QIcon(), TLangText::Help(172));
        mkui::ShowDefaultEdition(EditionDefault, false);
        auto *nameRow = new QHBoxLayout;
        nameRow->addWidget(EditionName, 1);
        nameRow->addWidget(EditionNameFavs);
        nameRow->addWidget(EditionNameEdit);
        nameRow->addWidget(EditionDefault);
        g->addWidget(nameLabel, 0, 0);
        g->addLayout(nameRow, 0, 1, 1, 3);

        RepeatLabel = label(r, "Lbl_MT_MenuMedMenuEditionRepeat", LangComponentText(742));
        Repeat = mkui::named(r, new QSpinBox, "SpE_MT_MenuMedMenuEditionRepeat", TComponentKind::SpinEdit);
        // The lower end, 1, is also what menuFocusChanged shows when no edition is selected.
        Repeat->setRange(1, 255);
        SetLanguageText(Repeat, TLanguageTextSlot::Hint, 'h', 173);
        RepeatLabel->setBuddy(Repeat);
        g->addWidget(RepeatLabel, 1, 0);
        g->addWidget(Repeat, 1, 1, Qt::AlignLeft);

        FileEditionLabel = label(r, "Lbl_MT_MenuMedMenuFileEdition", LangComponentText(743));
        FileEdition = mkui::named(r, new QComboBox, "CoB_MT_MenuMedMenuFileEdition", TComponentKind::ComboBox);
        FileEditionLabel->setBuddy(FileEdition);
        FileEditionAll = mkui::speedButton(r, "SpB_MT_MenuMedMenuFileEditionAll", mkui::themeIcon("edit-select-all", QStyle::SP_ArrowDown), TLangText::Help(174));
        g->addWidget(FileEditionLabel, 2, 0);
        g->addWidget(FileEdition, 2, 1, 1, 2);
        g->addWidget(FileEditionAll, 2, 3);
        g->setColumnStretch(2, 1);
        v->addLayout(g);

        auto *buttons = new QHBoxLayout;
        MenuDelete = mkui::speedButton(r, "SpB_MT_MenuMedMenu_Del", mkui::themeIcon("edit-delete", QStyle::SP_TrashIcon), TLangText::Help(175));
        MenuClear = mkui::speedButton(r, "SpB_MT_MenuMedMenu_Clear", mkui::themeIcon("edit-clear-all", QStyle::SP_DialogDiscardButton), TLangText::Help(176));
        MenuSave = mkui::speedButton(r, "SpB_MT_MenuMedMenuSave", mkui::themeIcon("document-save", QStyle::SP_DialogSaveButton), TLangText(), TLangText::Component(740));
        buttons->addWidget(MenuDelete);
        buttons->addWidget(MenuClear);
        buttons->addStretch();
        buttons->addWidget(MenuSave);
        v->addLayout(buttons);
    }
    // The mode is chosen with the mode list, not with tabs.
    ModePages->SetTabsVisible(false);
    tv->addWidget(split, 1);
    // In a panel that has a box layout the page goes to position 1, behind the item already at
    // position 0, and takes the spare height. Otherwise the panel gets a layout of its own.
    if (auto *box = qobject_cast<QBoxLayout *>(menu->layout()))
        box->insertWidget(1, top, 1);
    else
        (new QVBoxLayout(menu))->addWidget(top);

    // Each control's event reaches its operation; programmatic fills run under m_updating.
    connect(SourceCombo->lineEdit(), &QLineEdit::textEdited, this, &TMT_Menu::SetSource);
    // activated, like the line edit's textEdited, comes from the user's actions and not from
    // changes made in code, so filling the box does not start SetSource.
    connect(SourceCombo, &QComboBox::activated, this, [this](int) {
        // A listed entry only shows what the source is: the folder in the first line.
        if (m_sourceIsFileList && SourceCombo->count() > 0) {
            m_updating = true;
            SourceCombo->setCurrentIndex(0);
            m_updating = false;
        } else {
            SetSource(SourceCombo->currentText());
        }
    });
    connect(SourceFolderButton, &QToolButton::clicked, this, &TMT_Menu::OpenSourceFolder);
    connect(SourceFilesButton, &QToolButton::clicked, this, &TMT_Menu::OpenSourceFiles);
    // currentIndexChanged, textChanged and valueChanged are also emitted when code changes the
    // control. Their handlers therefore have to look at m_updating, or the code that fills the
    // control has to block its signals.
    connect(ModeCombo, &QComboBox::currentIndexChanged, this, &TMT_Menu::SetLinkingMode);
    connect(HardOption, &QComboBox::currentIndexChanged, this, &TMT_Menu::SetHardLinkOption);
    connect(HardOK, &QToolButton::clicked, this, &TMT_Menu::SetupHardLinking);
    connect(HardDel, &QToolButton::clicked, this, &TMT_Menu::DeleteHardLinking);
    connect(SimpleChapters, &QComboBox::currentIndexChanged, this, &TMT_Menu::SetSimpleChapOption);
    connect(SimpleOK, &QToolButton::clicked, this, &TMT_Menu::CreateSimpleMediumLinking);
    connect(EditionName, &QLineEdit::textChanged, this, &TMT_Menu::SetMenuEditionName);
    connect(EditionNameFavs, &QToolButton::clicked, this, &TMT_Menu::OpenEditionNameFavorites);
    connect(EditionNameEdit, &QToolButton::clicked, this, [this] { LoadOrSaveEditionName(false); });
    connect(EditionDefault, &QToolButton::clicked, this, &TMT_Menu::SetDefaultMenuEdition);
    connect(Repeat, &QSpinBox::valueChanged, this, &TMT_Menu::SetMenuEditionRepeat);
    connect(FileEdition, &QComboBox::currentIndexChanged, this, &TMT_Menu::SetMenuFileEdition);
    connect(FileEditionAll, &QToolButton::clicked, this, [this] { SetMenuFileEditionAll(true); });
    connect(MenuDelete, &QToolButton::clicked, this, &TMT_Menu::DeleteMenuElement);
    connect(MenuClear, &QToolButton::clicked, this, &TMT_Menu::ClearMenuEditions);
    connect(AutoTasks, &QComboBox::currentIndexChanged, this, &TMT_Menu::SetMenuAutoTask);
    connect(AutoTasksOK, &QToolButton::clicked, this, [this] { RunMenuAutoTask(true); });
    connect(MenuSave, &QToolButton::clicked, this, &TMT_Menu::SaveMenu);
    // The selection model must exist already, so this stands after setModel. modelReset is
    // connected as well, because a reset clears the current index without emitting currentChanged,
    // and the details, the buttons and the stored selection would stay as they were.
    connect(SourceTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { sourceFocusChanged(); });
    connect(m_source, &QAbstractItemModel::modelReset, this, [this] { sourceFocusChanged(); });
    connect(MenuTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { menuFocusChanged(); });
    connect(m_menu, &QAbstractItemModel::modelReset, this, [this] { menuFocusChanged(); });

    // The buttons that tell the mouse button apart act on release of the other buttons.
    mkui::onOtherButtonRelease(EditionNameEdit, this, [this] { LoadOrSaveEditionName(true); });
    mkui::onOtherButtonRelease(FileEditionAll, this, [this] { SetMenuFileEditionAll(false); });
    mkui::onOtherButtonRelease(AutoTasksOK, this, [this] { RunMenuAutoTask(false); });
    // The help shown is picked by ShowHelp from the control's object name; a control added here
    // needs an entry there as well, or entering it shows nothing.
    mkui::helpOnEntering({SourceFolderButton, SourceFilesButton, ModeCombo, AutoTasks, AutoTasksEditionLabel, AutoTasksEdition,
                          AutoTasksOK, EditionName, EditionNameEdit, EditionNameFavs, EditionDefault, Repeat, FileEditionAll,
                          MenuDelete, MenuClear},
                         this, [this](QObject *control) { ShowHelp(control); });

    // Pairs each of these controls with the name under which its editing keys are bound.
    const std::pair<QWidget *, const char *> keyed[] = {
        {SourceCombo, "ComboBox - Source"},   {ModeCombo, "ComboBox - Matroska-Linking Mode"},
        {SourceTree, "VST - Source Files"},   {EditionName, "Edit - Edition Name"},
        {FileEdition, "ComboBox - File Editions"}, {MenuTree, "VST - Menu Editions"}};
    for (const auto &[control, component] : keyed)
        BindEditorKeys(control, QString::fromLatin1(component));
}

// ---- settings and state ----------------------------------------------------------------------------

void TMT_Menu::ApplySettings()
{
    // Takes over the saved settings, at construction and whenever the caller wants them applied
    // again. With m_updating set, the handlers reached by these changes do not write the values
    // back as if the user had chosen them.
    const TLinkingPageSettings &s = LinkingPageSettings();
    const TLinkingSettings job = LinkingSettings();
    m_updating = true;
    // While a job exists its source stays as it was shown; without one the saved folder replaces
    // both a typed folder and a file list.
    if (!m_job) {
        m_sourceFolder = s.SrcFolder;
        m_sourceIsFileList = false;
        m_sourceFiles.clear();
        SourceCombo->clear();
        SourceCombo->setEditText(m_sourceFolder);
    }
    ModeCombo->setCurrentIndex(int(s.LinkingMode));
    m_updating = false;
    m_updating = true;
    // Called directly, because setCurrentIndex emits nothing when the item is current already. If
    // the saved mode is item 0 and the box stands on item 0, the page and the visible buttons
    // would otherwise not be set.
    SetLinkingMode(int(s.LinkingMode));
    HardOption->setCurrentIndex(int(job.HardLinkingOption));
    SimpleChapters->setCurrentIndex(int(job.SimpleChapOption));
    m_updating = false;
    ModePages->SetTabsVisible(false);
}

void TMT_Menu::SelectTool()
{
    // Activates the page's editor unless it is active already, then empties the status bar.
    if (ActiveEditor != mvMTMenu)
        SetActiveEditor(mvMTMenu);
    SetStatusText(StatusColorDefault, QString());
}

void TMT_Menu::setGreyed(QWidget *w, bool grey)
{
    // Changes the background colour and nothing else; enabling is done separately. Both colours
    // come from the style's standard palette and not from the control's present one, so a greyed
    // control finds its way back to the normal colour however often this is called.
    QPalette pal = w->palette();
    const QPalette standard = w->style()->standardPalette();
    pal.setColor(QPalette::Base, grey ? standard.color(QPalette::Window) : standard.color(QPalette::Base));
    w->setPalette(pal);
}

void TMT_Menu::setSourceControlsEnabled(bool on)
{
    for (QWidget *w : std::initializer_list<QWidget *>{SourceCombo, SourceFolderButton, SourceFilesButton, ModeCombo})
        w->setEnabled(on);
    if (StartButton)
        StartButton->setEnabled(on);
}

void TMT_Menu::setModePanelsEnabled(bool on)
{
    // Disabling a sheet disables the controls on it too, while their own enabled state is kept for
    // when the sheet is enabled again.
    for (int i = 0; i < ModePages->count(); ++i)
        ModePages->widget(i)->setEnabled(on);
}

// Puts the controls in the state for a page without a job: a source can be chosen and started, the
// rest is off. It does not touch the job or the models, so Reset detaches and frees the job before
// calling it.
void TMT_Menu::showStartState()
{
    setSourceControlsEnabled(true);
    setModePanelsEnabled(false);
    for (QToolButton *b : {ResetButton, MainFileButton, PlayButton, AddEditionButton, AddFileButton})
        if (b)
            b->setEnabled(false);
    SourceTree->setEnabled(false);
    setGreyed(SourceTree, true);
    Details->clear();
    Details->setEnabled(false);
    setGreyed(HardOption, true);
    setGreyed(SimpleChapters, true);
    MenuTree->setEnabled(false);
    setGreyed(MenuTree, true);
    SourceRow->setVisible(true);
    AutoTasksPanel->setVisible(false);
    {
        // Clearing the name emits textChanged, which would reach SetMenuEditionName; the blockers
        // end with this block.
        const QSignalBlocker b1(AutoTasksEdition), b2(EditionName);
        AutoTasksEdition->clear();
        EditionName->clear();
    }
    EditionName->setEnabled(false);
    EditionNameFavs->setEnabled(false);
    // Without a job this empties the stored selection and disables the fields for editions and
    // entries.
    menuFocusChanged();
}

int TMT_Menu::FocusedSourceIndex() const
{
    const QModelIndex i = SourceTree->currentIndex();
    // Gives -1 without a current row, without a job, or for a row that has no file. An index of 0
    // or more therefore also proves that m_job exists, on which sourceFocusChanged and
    // PlaySourceFile rely.
    return i.isValid() && m_job && m_job->GetFile(i.row()) ? i.row() : -1;
}

void TMT_Menu::FocusSourceNode(int index)
{
    // An index outside the list gives an invalid model index; the focus then stays where it is and
    // just the dependent controls are renewed.
    const QModelIndex i = m_source->index(index, 0);
    if (i.isValid())
        SourceTree->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Called directly as well, since currentChanged does not come when the row was current before,
    // although another file may now stand in it.
    sourceFocusChanged();
}

void TMT_Menu::sourceFocusChanged()
{
    if (m_closing)
        return;
    // Brings what depends on the focused source file into line with it: the details, the play
    // button, the buttons that use the file, and the editions offered for the automatic task.
    const int index = FocusedSourceIndex();
    const bool focused = index >= 0;
    const TMKFileData *file = focused ? m_job->GetFile(index) : nullptr;
    Details->setEnabled(focused);
    Details->setPlainText(file ? SourceFileDetails(*file, m_job->Task) : QString());
    if (PlayButton)
        PlayButton->setEnabled(focused);
    // The job's own task counts while there is one; m_mode is just the choice for the next start.
    const TMKLinkingTask mode = m_job ? m_job->Task : m_mode;
    if (MainFileButton)
        MainFileButton->setEnabled(focused && mode != mltHard);
    for (QToolButton *b : {AddEditionButton, AddFileButton})
        if (b)
            b->setEnabled(focused && mode == mltMediumMenu);
    // Item 0 is a fixed text and the file's editions follow it, so edition n of the file is item n
    // + 1. RunMenuAutoTask undoes this shift. Without a focused file the list stays empty.
    if (mode == mltMediumMenu) {
        const QSignalBlocker block(AutoTasksEdition);
        AutoTasksEdition->clear();
        if (file) {
            AddLanguageItems(AutoTasksEdition, {TLangText::Component(734)});
            AutoTasksEdition->addItems(FileEditionsLines(*file));
            AutoTasksEdition->setCurrentIndex(0);
        }
    }
}

// ---- source --------------------------------------------------------------------------------------------

void TMT_Menu::SetSource(const QString &text)
{
    // A job has taken over its source already, so the source cannot change until Reset.
    if (m_updating || m_job)
        return;
    m_sourceIsFileList = false;
    m_sourceFiles.clear();
    // Text that is not an existing folder leaves the folder empty, as happens while a path is
    // being typed. The saved folder is replaced just when the text names a real one.
    m_sourceFolder = !text.isEmpty() && QFileInfo(text).isDir() ? text : QString();
    if (!m_sourceFolder.isEmpty())
        LinkingPageSettings().SrcFolder = m_sourceFolder;
    // Earlier file entries go; the typed text stays.
    if (SourceCombo->count() > 0) {
        // clear empties the line edit too, in the middle of the user's typing, so the text and the
        // cursor position are put back.
        m_updating = true;
        const int cursor = SourceCombo->lineEdit()->cursorPosition();
        SourceCombo->clear();
        SourceCombo->setEditText(text);
        SourceCombo->lineEdit()->setCursorPosition(cursor);
        m_updating = false;
    }
}

void TMT_Menu::OpenSourceFolder()
{
    if (m_job)
        return;
    ExecuteDirDialog(ddDiskFolder, m_sourceFolder);
    TFileDialog *dialog = ShellDialogs().DiD_mrv;
    if (!dialog || !dialog->Execute() || dialog->FileName.isEmpty())
        return;
    m_updating = true;
    SourceCombo->clear();
    SourceCombo->setEditText(dialog->FileName);
    m_updating = false;
    // setEditText does not emit textEdited, so the new folder has to be handed to SetSource here.
    SetSource(dialog->FileName);
}

void TMT_Menu::OpenSourceFiles()
{
    if (m_job)
        return;
    ExecuteOpenDialog(odMatroskaMulti, m_sourceFolder);
    TFileDialog *dialog = ShellDialogs().OpD_mrv;
    if (!dialog)
        return;
    // A saved menu (".mmmcfg") is chosen here as well.
    dialog->Filter = QStringLiteral("Matroska, ") + LangComponentText(355) +
                     QStringLiteral("(mkv,mka,mks,mk3d,mmmcfg)|*.mkv;*.mka;*.mks;*.mk3d;*.mmmcfg|") + dialog->Filter;
    if (!dialog->Execute())
        return;
    QStringList files = dialog->Files;
    // FileName stands in when the dialog fills no list of files.
    if (files.isEmpty() && !dialog->FileName.isEmpty())
        files << dialog->FileName;
    SetSourceFiles(files);
}

void TMT_Menu::SetSourceFiles(const QStringList &files)
{
    if (m_job || files.isEmpty())
        return;
    // Makes a list of files the source. The folder comes from the first file and is remembered for
    // later dialogs. For x.mkv and y.mkv in one folder the box gets three entries: the folder,
    // x.mkv and y.mkv. The full paths stay in m_sourceFiles, which is what Start passes on.
    m_sourceIsFileList = true;
    m_sourceFiles = files;
    m_sourceFolder = QFileInfo(files.first()).absolutePath();
    LinkingPageSettings().SrcFolder = m_sourceFolder;
    m_updating = true;
    SourceCombo->clear();
    SourceCombo->addItem(m_sourceFolder);
    for (const QString &f : files)
        SourceCombo->addItem(QFileInfo(f).fileName());
    SourceCombo->setCurrentIndex(0);
    m_updating = false;
}

void TMT_Menu::AddSourceFiles(const QStringList &names, int)
{
    if (m_job || names.isEmpty())
        return;
    // The first name decides: if it is a folder, it becomes the source and the other names are
    // dropped; otherwise the names are taken as a list of files.
    if (QFileInfo(names.first()).isDir()) {
        m_updating = true;
        SourceCombo->clear();
        SourceCombo->setEditText(names.first());
        m_updating = false;
        SetSource(names.first());
        return;
    }
    SetSourceFiles(names);
}

void TMT_Menu::SetLinkingMode(int item)
{
    // Item -1 comes from a box without a selection; the upper limit is the last mode.
    if (item < 0 || item > int(mltMediumMenu))
        return;
    const auto mode = TMKLinkingTask(item);
    ModePages->setCurrentIndex(item);
    // The widget holding the button is hidden, not just the button, so that no empty group stays
    // behind in the bar.
    if (MainFileButton && MainFileButton->parentWidget())
        MainFileButton->parentWidget()->setVisible(mode != mltHard);
    for (QToolButton *b : {AddEditionButton, AddFileButton})
        if (b && b->parentWidget())
            b->parentWidget()->setVisible(mode == mltMediumMenu);
    // A choice by the user is saved and explained with the help text of its item, 142 to 144.
    // Under m_updating the mode is taken over without either.
    if (!m_updating) {
        m_mode = mode;
        LinkingPageSettings().LinkingMode = mode;
        ShowHelpText(LangHelpText(142 + item));
    } else {
        m_mode = mode;
    }
}

// ---- start, reading and reset ------------------------------------------------------------------------

void TMT_Menu::Start()
{
    // One job at a time: a second start has to wait until Reset has removed the first.
    if (m_job || m_reader)
        return;
    m_sourceIsMenuConfig = false;
    // Decides from mode and source what would be read. When that is nothing, the page is left as
    // it is, with no job made.
    const TLinkingStartKind kind = LinkingStartKind(m_mode, m_sourceIsFileList, int(m_sourceFiles.size()), m_sourceFolder);
    if (kind == lskNothing)
        return;
    m_sourceIsMenuConfig = kind == lskMenuConfig;
    m_job = std::make_unique<TMatroskaLinking>(m_mode);
    m_job->ChapterOptions = MatroskaChapterOptions();
    // The linking itself (hard links, the main file's save) runs on this thread.
    m_job->ConfirmUnguarded = AskWriteUnguarded;
    m_job->ConfirmReplace = [](const QStringList &files) { return !WarningOverrideFile || AskOverwriteFile(files); };
    m_job->WrittenFiles = m_writtenFiles;
    // The reader gets its own copies of the source settings and the bare pointer to the job. From
    // here until m_reader is cleared the job is the thread's, which is why the operations on the
    // job test m_reader, and why Reset waits for the thread before it frees the job.
    auto *reader = new TMenuThread(this, this);
    reader->Job = m_job.get();
    reader->SourceIsMenuConfig = m_sourceIsMenuConfig;
    reader->SourceIsFileList = m_sourceIsFileList;
    reader->SourceFiles = m_sourceFiles;
    reader->SourceFolder = m_sourceFolder;
    // Without a LoadSystem the program's own parser is used.
    reader->OwnReader = ::LoadSystem ? ::LoadSystem->UseMatroskaParser : true;
    reader->ReportClusters = LinkingSettings().VidTimes_Clusters;
    m_reader = reader;
    connect(reader, &TWorkerThread::Ended, this, [this](TWorkerThread *w) {
        // Reset clears m_reader itself, and another Start may have put a new reader there. The end
        // of any reader but the current one has no say over the page.
        if (m_reader != w)
            return;
        m_reader = nullptr;
        // An exception ended the reading before its hand-over: said like a failed reading,
        // and the page goes back to its start.
        const QString failure = w->Cancelled() ? QString() : w->FailureText();
        // A normal end and a cancelled reading leave no text here; for a finished reading
        // ReadFinished has done the rest.
        if (failure.isEmpty())
            return;
        // m_reader is null by now, so Reset does not wait for the thread whose end is being
        // handled.
        Reset(false);
        // The dialog clears the status bar when it closes: the status comes after it.
        ShowMatroskaLinkingError(failure, true);
        SetStatusText(StatusColorError, failure, true);
    });
    setSourceControlsEnabled(false);
    if (ResetButton)
        ResetButton->setEnabled(true);
    // In this mode the source row goes at once; the automatic tasks take its place when
    // ReadFinished has the files.
    if (m_mode == mltMediumMenu)
        SourceRow->setVisible(false);
    SetStatusText(StatusColorWarning, LangDialogText(217));
    // A hook for the caller: it sees the reader fully set up and not yet running, the last moment
    // at which its fields can be changed without the thread using them.
    if (PrepareReader)
        PrepareReader(*reader);
    // Started last, after the connection to Ended and the hook, so that even a very short reading
    // finds them in place.
    reader->start();
}

void TMT_Menu::ShowReaderStatus(const TMenuThread *reader, const QString &text)
{
    // Drops a text that arrives after Reset or from an earlier reader.
    if (reader != m_reader || !m_job)
        return;
    SetStatusText(StatusColorWarning, text);
}

void TMT_Menu::ReadFinished(const TMenuThread *reader)
{
    // Only the current reader's hand-over, and only while its job is there.
    if (reader != m_reader || !m_job)
        return;
    // m_reader stays set until Ended arrives, so operations that test it are still refused while
    // this method runs.
    const bool ok = m_reader->ReadResult;
    // Its work is done; it ends on its own.
    if (!ok) {
        // The job's own error text comes first. Without one, fewer than two files read gives
        // message 216, since linking needs at least two. In any other case the page resets without
        // a message.
        const QString error = m_job->ErrorText;
        const int read = m_job->Files.Count();
        if (!error.isEmpty())
            ShowMatroskaLinkingError(error, true);
        else if (read < 2)
            ShowMatroskaLinkingError(LangDialogText(216), true);
        Reset(false);
        return;
    }
    setModePanelsEnabled(true);
    // The models get the job now and not in Start, because the views would otherwise have read it
    // while the thread was filling it.
    m_source->SetJob(m_job.get());
    m_menu->SetJob(m_job.get());
    SourceTree->setEnabled(true);
    setGreyed(SourceTree, false);
    // Gives the page a focused file from the beginning, which fills the details and enables the
    // buttons that need one.
    FocusSourceNode(0);
    SourceTree->setFocus();
    // Hard and simple linking need no more than their option box in normal colour. What follows is
    // for menu editions.
    if (m_job->Task != mltMediumMenu) {
        setGreyed(m_job->Task == mltHard ? HardOption : SimpleChapters, false);
        SetStatusText(StatusColorOK, LangDialogText(218), true);
        return;
    }
    SourceRow->setVisible(false);
    AutoTasksPanel->setVisible(true);
    AutoTasks->setEnabled(true);
    AutoTasksEdition->setEnabled(true);
    // Called directly, since the item has not changed and no signal would come; it shows or hides
    // the fields that belong to the task.
    SetMenuAutoTask(AutoTasks->currentIndex());
    EditionName->setEnabled(true);
    EditionNameFavs->setEnabled(true);
    MenuTree->setEnabled(true);
    {
        // The text comes from the job, so it must not go back there through SetMenuEditionName.
        const QSignalBlocker b(EditionName);
        EditionName->setText(m_job->PresetEditionName);
    }
    // A saved menu brings its editions along: they are shown at once, and FillMenuTree sets the
    // status itself.
    if (m_sourceIsMenuConfig)
        FillMenuTree();
    else
        SetStatusText(StatusColorOK, LangDialogText(218), true);
}

void TMT_Menu::Reset(bool stopRead)
{
    // A linking still running works in the job: it is stopped and waited for first.
    if (!ToolRuns().RunsOf(this).isEmpty()) {
        ToolRuns().StopRunsOf(this);
        // runLinking disabled the panel for its run, so it is enabled again along with stopping
        // that run.
        if (m_panel)
            m_panel->setEnabled(true);
    }
    if (m_reader) {
        // Cancel, then wait: the reader may be inside a file and reads the job until it ends.
        if (stopRead)
            m_reader->CancelAndWait();
        else
            m_reader->wait();
        m_reader = nullptr;
    }
    m_busy = false;
    // These point into the job and would dangle once it is freed.
    m_selectedEdition = nullptr;
    m_selectedEntry = nullptr;
    m_editionIndex = m_entryIndex = -1;
    // Both models let go of the job before m_job frees it; their resets also run the focus
    // handlers, which then find no rows.
    m_source->SetJob(nullptr);
    m_menu->SetJob(nullptr);
    m_job.reset();
    showStartState();
    // With no job left this empties the details and disables the buttons that need a focused file.
    sourceFocusChanged();
}

void TMT_Menu::PlaySourceFile()
{
    const int index = FocusedSourceIndex();
    if (index < 0)
        return;
    // FocusedSourceIndex has checked both the job and the file, so neither needs another test.
    const QString path = m_job->GetFile(index)->Path;
    if (!TryOpenDocument(path))
        ShowErrorMessage(path);
}

void TMT_Menu::CreateOrPlayMainFile(bool play, bool report)
{
    // Hard linking has no main play file.
    if (!m_job || m_reader || m_job->Task == mltHard)
        return;
    // Playing needs a main file that still exists on disk; without one nothing happens, and an
    // error appears just when opening it fails.
    if (play) {
        if (m_job->MainFile && QFileInfo::exists(m_job->MainFile->Path) && !TryOpenDocument(m_job->MainFile->Path))
            ShowErrorMessage(m_job->MainFile->Path);
        return;
    }
    const int index = FocusedSourceIndex();
    // A main file is made once per job, from the focused source file. m_busy covers a run still at
    // work, during which MainFile may not be set yet.
    if (m_job->MainFile || index < 0 || m_busy)
        return;
    runLinking(QStringLiteral("mkvmerge"), [index](TMatroskaLinking &job) { return job.CreateMainPlayFile(index); },
               [this, report](bool ok) {
                   if (!ok)
                       ShowMatroskaLinkingError(m_job->ErrorText, !m_job->ReplaceDeclined);
                   else if (report)
                       ShowMatroskaLinkingError(LangDialogText(220), false);
               });
}

void TMT_Menu::runLinking(const QString &tool, std::function<bool(TMatroskaLinking &job)> op, std::function<void(bool ok)> then)
{
    // The shared path of the operations that write. op runs inside the tool run and works on the
    // job, so it must not touch the page's controls. then runs at the end of the run, and not at
    // all after a stop without success.
    TMatroskaLinking *job = m_job.get();
    // The run covers the source files and the main file, if there is one, so it is refused while
    // another tool run is using one of them.
    QStringList files;
    for (const TMKFileData *file : job->Files)
        files << file->Path;
    if (job->MainFile)
        files << job->MainFile->Path;
    if (RefusedWhileToolRuns(files))
        return;
    // The job is the run's until it ends: the page takes no input meanwhile (Stop is the status
    // bar's, and Escape).
    m_busy = true;
    if (m_panel)
        m_panel->setEnabled(false);
    // op writes the result and the end handler reads it, both after runLinking may have returned;
    // the shared pointer keeps it alive for them.
    auto ok = std::make_shared<bool>(false);
    const TToolRun *started = ToolRuns().Start(
        tool, files, this,
        [job, op = std::move(op), ok, tool](TToolRunControl &run) {
            // Its questions (replace files, write without a way back) are asked in the window.
            const TConfirmUnguarded unguarded = job->ConfirmUnguarded;
            // The job's own questions are kept aside and replaced for the length of op. The
            // replacements refer to run, which belongs to this call, so the originals have to be
            // back in place before it ends.
            const std::function<bool(const QStringList &)> replace = job->ConfirmReplace;
            job->ConfirmUnguarded = run.OnWindow(unguarded);
            if (replace)
                job->ConfirmReplace = [&run, replace](const QStringList &names) {
                    return run.Ask([replace, names] { return replace(names); });
                };
            // Lets a stop of the run reach the job while it is working.
            job->CancelToken = const_cast<std::atomic<bool> *>(run.CancelToken());
            job->OnWrite = [&run, tool](const QString &path) { run.Now(tool, path); };
            *ok = op(*job);
            // These two referred to run and must not outlive it in the job.
            job->OnWrite = nullptr;
            job->CancelToken = nullptr;
            job->ConfirmUnguarded = unguarded;
            job->ConfirmReplace = replace;
        },
        [this, ok, then = std::move(then)](const TToolRunEnd &end) {
            m_busy = false;
            if (m_panel)
                m_panel->setEnabled(true);
            // A stop counts just when op had not succeeded. If it came after the work was done,
            // the result is handled like that of any finished run.
            if (end.Stopped && !*ok) {
                ShowStoppedToolRun(m_job ? m_job->ErrorText : QString());
                return;
            }
            // Reset may have freed the job in the meantime, and the handlers passed as then use it
            // without a test.
            if (m_job)
                then(*ok);
        });
    if (started)
        return;
    // No run was started, so the busy state set above is taken back here instead of in the end
    // handler.
    m_busy = false;
    if (m_panel)
        m_panel->setEnabled(true);
    RefusedWhileToolRuns(files);
}

// ---- hard and simple linking ---------------------------------------------------------------------------

void TMT_Menu::SetHardLinkOption(int item)
{
    // m_updating keeps the fill in ApplySettings from being saved as a choice; -1 is a box without
    // a selection.
    if (m_updating || !m_job || item < 0)
        return;
    ::SetHardLinkingOption(THardLinkingOption(item));
}

void TMT_Menu::SetupHardLinking()
{
    if (!m_job || m_reader || m_job->Task != mltHard || m_busy)
        return;
    // The argument false sets the links up; DeleteHardLinking passes true to the same call to
    // remove them.
    runLinking(QStringLiteral("mkvpropedit"), [](TMatroskaLinking &job) { return job.HardLinking(false); },
               [this](bool ok) { ShowMatroskaLinkingError(ok ? LangDialogText(214) : m_job->ErrorText, !ok); });
}

void TMT_Menu::DeleteHardLinking()
{
    if (!m_job || m_reader || m_job->Task != mltHard || m_busy)
        return;
    // Reports like SetupHardLinking: a fixed text on success, the job's own error text otherwise.
    runLinking(QStringLiteral("mkvpropedit"), [](TMatroskaLinking &job) { return job.HardLinking(true); },
               [this](bool ok) { ShowMatroskaLinkingError(ok ? LangDialogText(215) : m_job->ErrorText, !ok); });
}

void TMT_Menu::SetSimpleChapOption(int item)
{
    // The call below needs its leading colons: the global function has the same name as this
    // method, which would otherwise be found first and call itself.
    if (m_updating || m_busy || item < 0)
        return;
    ::SetSimpleChapOption(TMkSimpleChapOption(item));
}

void TMT_Menu::CreateSimpleMediumLinking()
{
    // The two steps in op are joined so that SaveMainFile runs just when the linking was created;
    // if it was not, the job's error text from the first step is what linkingSaved shows.
    if (!m_job || m_reader || m_job->Task != mltMediumSimple || m_busy)
        return;
    // The main play file is made first (mkvmerge) when there is none yet.
    runLinking(m_job->MainFile ? QStringLiteral("mkvpropedit") : QStringLiteral("mkvmerge"),
               [](TMatroskaLinking &job) { return job.CreateSimpleMediumLinking() && job.SaveMainFile(); },
               [this](bool ok) { linkingSaved(ok, 222); });
}

// The common end of SaveMenu and CreateSimpleMediumLinking. doneText is the number of the success
// message, 224 or 222. If the user declined to replace a file, the message is not shown as an
// error.
void TMT_Menu::linkingSaved(bool ok, int doneText)
{
    if (!ok) {
        ShowMatroskaLinkingError(m_job->ErrorText, !m_job->ReplaceDeclined);
        return;
    }
    ShowMatroskaLinkingError(LangDialogText(doneText), false);
    loadResultIntoEditors();
}

void TMT_Menu::loadResultIntoEditors()
{
    // Done just when the settings ask for it and the job has a main file.
    if (!LinkingPageSettings().LoadChapTagsFiles || !m_job || !m_job->MainFile)
        return;
    const TMKFileData &main = *m_job->MainFile;
    // The page's folder is preferred; the job's own stands in when the page has none.
    const QString folder = m_sourceFolder.isEmpty() ? m_job->Folder : m_sourceFolder;
    // The tabs belong to those names although no such files are written.
    mkui::ShowResultInEditors(main.Chapters.get(), main.Tags.get(),
                              LinkingResultFileName(folder, main.Name, QStringLiteral("chapters.xml")),
                              LinkingResultFileName(folder, main.Name, QStringLiteral("tags.xml")), false);
}

// ---- menu-edition panel ---------------------------------------------------------------------------

void TMT_Menu::refreshMenu()
{
    // To be called after the number or order of editions or entries changed. The reset collapses
    // the tree, hence the expandAll, and drops the current node, so a caller that wants one
    // focused calls FocusMenuNode afterwards. The reset also runs menuFocusChanged, which replaces
    // pointers to deleted editions or entries.
    m_menu->Refresh();
    MenuTree->expandAll();
    const bool empty = !m_job || m_job->MenuEditions.Count() == 0;
    setGreyed(MenuTree, empty);
}

void TMT_Menu::FocusMenuNode(int edition, int entry)
{
    // An entry below 0 means the edition node itself.
    mkui::FocusTreeNode(MenuTree, entry < 0 ? m_menu->EditionIndex(edition) : m_menu->ChildIndex(edition, entry));
    // Called directly too, as no signal comes if the node was current already.
    menuFocusChanged();
}

void TMT_Menu::menuFocusChanged()
{
    if (m_closing)
        return;
    // Derives the stored selection from the tree's current node and sets the controls by it. The
    // other methods work with m_editionIndex and m_entryIndex: both -1 for nothing, an entry of -1
    // for an edition node, both from 0 for an entry.
    int ed = -1, entry = -1;
    const bool focused = m_job && TMenuEditionsModel::Locate(MenuTree->currentIndex(), ed, entry) &&
                         m_job->MenuEditions.At(ed) && (entry < 0 || m_job->MenuEditions.At(ed)->GetFile(entry));
    m_editionIndex = focused ? ed : -1;
    m_entryIndex = focused ? entry : -1;
    // These point into the job and hold until its editions or entries change; the next focus
    // change or model reset renews them.
    m_selectedEdition = focused ? m_job->MenuEditions.At(ed) : nullptr;
    m_selectedEntry = focused && entry >= 0 ? m_selectedEdition->GetFile(entry) : nullptr;
    const bool edition = focused && entry < 0;
    const bool isEntry = focused && entry >= 0;
    MenuDelete->setEnabled(focused);
    MenuClear->setEnabled(focused);
    for (QWidget *w : std::initializer_list<QWidget *>{EditionNameEdit, EditionDefault, RepeatLabel, Repeat})
        w->setEnabled(edition);
    for (QWidget *w : std::initializer_list<QWidget *>{FileEditionLabel, FileEdition, FileEditionAll})
        w->setEnabled(isEntry);
    // The fills below emit change signals. Without this flag, adding the lines would make item 0
    // current, and SetMenuFileEdition would store it in the entry just focused.
    m_updating = true;
    FileEdition->clear();
    if (isEntry && m_selectedEntry->File) {
        FileEdition->addItems(FileEditionsLines(*m_selectedEntry->File));
        // An entry whose stored edition lies beyond the file's list shows no selection: with 2
        // lines and EditionIndex 3 the item is -1.
        FileEdition->setCurrentIndex(m_selectedEntry->EditionIndex < FileEdition->count() ? m_selectedEntry->EditionIndex
                                                                                           : -1);
    }
    // An entry shows the repeat count of its edition, though the field is enabled for edition
    // nodes alone.
    Repeat->setValue(m_selectedEdition ? int(m_selectedEdition->Repeat) : 1);
    m_updating = false;
    updateDefaultImage();
}

void TMT_Menu::updateDefaultImage()
{
    // A focused entry does not count, even inside the default edition.
    const bool isDefault = m_job && m_editionIndex >= 0 && m_entryIndex < 0 && m_editionIndex == m_job->DefaultEditionIndex;
    mkui::ShowDefaultEdition(EditionDefault, isDefault);
}

void TMT_Menu::addMenuEditionFor(int fileIndex)
{
    // If the job refuses the file, the tree keeps its nodes and its focus.
    if (!m_job->AddMenuEdition(fileIndex, 0))
        return;
    refreshMenu();
    MenuTree->setEnabled(true);
    // The new edition stands at the end, so with 3 editions afterwards node 2 is focused.
    FocusMenuNode(m_job->MenuEditions.Count() - 1, -1);
}

void TMT_Menu::addFileToEdition(int edition, int fileIndex)
{
    if (!m_job->AddFileToMenuEdition(edition, fileIndex))
        return;
    refreshMenu();
    // The file was added as the last entry of its edition, and that entry gets the focus.
    FocusMenuNode(edition, m_job->MenuEditions.At(edition)->Count() - 1);
}

void TMT_Menu::AddMenuEdition()
{
    // Needs a focused source file, from which the new edition is made.
    const int file = FocusedSourceIndex();
    if (!m_job || m_reader || m_job->Task != mltMediumMenu || file < 0)
        return;
    addMenuEditionFor(file);
}

void TMT_Menu::AddFileToMenuEdition()
{
    const int file = FocusedSourceIndex();
    // m_editionIndex is also set while an entry is focused, so the file then joins that entry's
    // edition.
    if (!m_job || m_reader || m_job->Task != mltMediumMenu || file < 0 || m_editionIndex < 0)
        return;
    addFileToEdition(m_editionIndex, file);
}

void TMT_Menu::SetMenuEditionName(const QString &text)
{
    if (m_updating || !m_job)
        return;
    // Typing changes the preset name in the job and no existing edition; an edition gets the name
    // through LoadOrSaveEditionName.
    m_job->PresetEditionName = text;
}

void TMT_Menu::OpenEditionNameFavorites() { mkui::PickEditionName(EditionName, fttMenuEdition); }

void TMT_Menu::LoadOrSaveEditionName(bool load)
{
    if (!m_job || m_editionIndex < 0 || m_entryIndex >= 0)
        return;
    // Loading copies the edition's name into the field, and through textChanged that name becomes
    // the preset as well. The left mouse button saves, another button loads.
    if (load) {
        EditionName->setText(m_selectedEdition->Name);
        return;
    }
    // The names are repainted when the job accepted the new one.
    if (m_job->RenameMenuEdition(m_editionIndex, EditionName->text()))
        m_menu->Repaint();
}

void TMT_Menu::SetDefaultMenuEdition()
{
    // On an entry or without a selection there is nothing to set; the button's image is put back
    // to match the state.
    if (!m_job || m_editionIndex < 0 || m_entryIndex >= 0) {
        updateDefaultImage();
        return;
    }
    if (m_job->DefaultEditionIndex != m_editionIndex)
        m_job->SetDefaultMenuEdition(m_editionIndex);
    updateDefaultImage();
    // Both the former and the new default edition change their look, so the whole tree is
    // repainted.
    m_menu->Repaint();
}

void TMT_Menu::SetMenuEditionRepeat(int value)
{
    // valueChanged also comes when menuFocusChanged fills the field; m_updating keeps that from
    // being stored.
    if (m_updating || !m_job || m_editionIndex < 0 || m_entryIndex >= 0)
        return;
    m_job->SetMenuEditionRepeat(m_editionIndex, value);
}

void TMT_Menu::SetMenuFileEdition(int item)
{
    // The list is emptied and filled at each focus change, and an item of -1 is no choice.
    if (m_updating || !m_job || m_entryIndex < 0 || item < 0)
        return;
    m_job->SetMenuFileEdition(m_editionIndex, m_entryIndex, item);
    m_menu->Repaint();
}

void TMT_Menu::SetMenuFileEditionAll(bool all)
{
    if (!m_job || m_editionIndex < 0 || m_entryIndex < 0 || FileEdition->currentIndex() < 0)
        return;
    // The left button passes -1 instead of an entry number, another button the focused entry; the
    // file edition is the one chosen in the list.
    m_job->SetMenuFileEditionAll(m_editionIndex, all ? -1 : m_entryIndex, FileEdition->currentIndex());
    m_menu->Repaint();
}

void TMT_Menu::DeleteMenuElement()
{
    if (!m_job || m_editionIndex < 0)
        return;
    // Copied first, because refreshMenu runs menuFocusChanged, which overwrites the members.
    const int ed = m_editionIndex, entry = m_entryIndex;
    if (entry >= 0) {
        const int siblings = m_job->MenuEditions.At(ed)->Count();
        // The job can refuse to delete an entry; the tree then stays as it is and the status bar
        // tells why.
        if (!m_job->DeleteMenuEntry(ed, entry)) {
            SetStatusText(StatusColorWarning, LangDialogText(223), true);
            return;
        }
        refreshMenu();
        // The focus goes to the entry that moved up, or to the new last one. Of 3 entries,
        // deleting entry 1 focuses 1 again, while deleting entry 2 focuses 1.
        FocusMenuNode(ed, entry < siblings - 1 ? entry : entry - 1);
        return;
    }
    const int siblings = m_job->MenuEditions.Count();
    m_job->DeleteMenuEdition(ed);
    refreshMenu();
    // After the last edition no node is left to focus, so just the controls are set.
    if (m_job->MenuEditions.Count() == 0) {
        menuFocusChanged();
        return;
    }
    // siblings was counted before deleting: of 3 editions, deleting edition 2 focuses edition 1.
    FocusMenuNode(ed < siblings - 1 ? ed : ed - 1, -1);
}

void TMT_Menu::ClearMenuEditions()
{
    if (!m_job)
        return;
    m_job->ClearMenuEditions();
    refreshMenu();
}

void TMT_Menu::SetMenuAutoTask(int item)
{
    // Two of the tasks use a chosen file edition and a third one the descending option, so each
    // field is shown just where RunMenuAutoTask reads it.
    const bool editionChoice = item == matEditionAllFiles || item == matEditionPerFile;
    AutoTasksEditionLabel->setVisible(editionChoice);
    AutoTasksEdition->setVisible(editionChoice);
    AutoTasksDesc->setVisible(item == matEditionPerFile_AllEditions);
}

void TMT_Menu::RunMenuAutoTask(bool all)
{
    if (!m_job || m_reader || m_job->Task != mltMediumMenu || AutoTasks->currentIndex() < 0)
        return;
    const auto task = TMenuAutoTask(AutoTasks->currentIndex());
    // The left button starts at the first file, another button at the focused one.
    const int start = all ? 0 : FocusedSourceIndex();
    // Without a focused file there is no "from here".
    if (start < 0)
        return;
    const bool descending = task == matEditionPerFile_AllEditions && AutoTasksDesc->isChecked();
    // Item 0 is the fixed text and becomes -1; item 2 becomes the file's edition 1. An empty list
    // reports -1, which qMax raises to 0, so it ends as -1 too.
    const int fileEdition = qMax(0, AutoTasksEdition->currentIndex()) - 1;
    const int before = m_job->MenuEditions.Count();
    const int added = m_job->RunMenuAutoTask(task, fileEdition, start, descending);
    refreshMenu();
    MenuTree->setEnabled(true);
    // The new editions stand at the end: with 2 before and 3 added, node 4 gets the focus.
    if (added > 0)
        FocusMenuNode(before + added - 1, -1);
}

void TMT_Menu::SaveMenu()
{
    // While m_reader or m_busy is set the job is in other hands, so saving has to wait.
    if (!m_job || m_reader || m_job->Task != mltMediumMenu || m_busy)
        return;
    runLinking(m_job->MainFile ? QStringLiteral("mkvpropedit") : QStringLiteral("mkvmerge"),
               [](TMatroskaLinking &job) { return job.CreateMenuMediumLinking() && job.SaveMainFile(); },
               [this](bool ok) { linkingSaved(ok, 224); });
}

void TMT_Menu::FillMenuTree()
{
    if (!m_job)
        return;
    // Shows the editions that came with a saved menu and focuses the first. If the menu brought
    // none, a different status text says so.
    refreshMenu();
    if (m_job->MenuEditions.Count() == 0) {
        SetStatusText(StatusColorOK, LangDialogText(262), true);
        return;
    }
    MenuTree->setEnabled(true);
    FocusMenuNode(0, -1);
    SetStatusText(StatusColorOK, LangDialogText(263), true);
}

// ---- drag and drop ----------------------------------------------------------------------------------

bool TMT_Menu::DropOnSource(const QMimeData *data, int row, const QModelIndex &parent, bool test)
{
    if (!m_job || m_reader || !data || !data->hasFormat(kFilesMime))
        return false;
    const QList<int> source = mkui::unpackInts(data->data(kFilesMime));
    // The list drags a single row, so any other number of values is no drag of its own.
    if (source.size() != 1)
        return false;
    const int to = SiblingDropIndex(source[0], m_job->Files.Count(), flatDrop(row, parent));
    if (to < 0)
        return false;
    // What stands above runs over and over while the mouse moves and must not change the job.
    if (test)
        return true;
    m_job->MoveFile(source[0], to);
    // The list is reset because other files now stand in its rows. The menu tree keeps its nodes,
    // so repainting it is enough.
    m_source->Reload();
    FocusSourceNode(to);
    m_menu->Repaint();
    return true;
}

bool TMT_Menu::DropOnMenu(const QMimeData *data, int row, const QModelIndex &parent, bool test)
{
    if (!m_job || m_reader || m_job->Task != mltMediumMenu || !data)
        return false;
    int ped = -1, pentry = -1;
    // Between editions and in the empty area both numbers stay -1; on an edition node just pentry
    // does.
    TMenuEditionsModel::Locate(parent, ped, pentry);
    if (data->hasFormat(kFilesMime)) {
        // A source file: onto a menu node joins that menu edition, elsewhere starts a new one.
        const QList<int> source = mkui::unpackInts(data->data(kFilesMime));
        // The row is checked against the job before test is answered, so a file that is not there
        // is refused during the drag already.
        if (source.size() != 1 || !m_job->GetFile(source[0]))
            return false;
        if (test)
            return true;
        if (ped >= 0)
            addFileToEdition(ped, source[0]);
        else
            addMenuEditionFor(source[0]);
        return true;
    }
    if (!data->hasFormat(kMenuMime))
        return false;
    const QList<int> source = mkui::unpackInts(data->data(kMenuMime));
    // A menu node travels as a pair of edition and entry, with entry -1 for an edition.
    if (source.size() != 2)
        return false;
    const int sed = source[0], sentry = source[1];
    const int editions = m_job->MenuEditions.Count();
    if (sentry < 0) {
        // An edition among editions: never among or onto entries.
        if (pentry >= 0 || (ped >= 0 && row >= 0))
            return false;
        // Onto edition 2 gives no gap and target 2; in the gap before edition 1 it gives gap 1 and
        // no target.
        const TSiblingDrop drop = ped >= 0 ? TSiblingDrop{-1, ped} : TSiblingDrop{row, -1};
        const int to = SiblingDropIndex(sed, editions, drop);
        if (to < 0)
            return false;
        if (test)
            return true;
        m_job->MoveMenuEdition(sed, to);
        refreshMenu();
        FocusMenuNode(to, -1);
        return true;
    }
    const TMenuEdition *e = m_job->MenuEditions.At(sed);
    if (!e)
        return false;
    // An entry moves within its own edition. Where no branch below fits, as over another edition,
    // this stays -1 and the drop is refused. The gaps next to its own edition node count as well:
    // for edition 1 these are gap 1 above it and gap 2 below it.
    int to = -1;
    if (pentry >= 0 && ped == sed)
        to = SiblingDropIndex(sentry, e->Count(), {-1, pentry}); // onto an entry of its edition
    else if (ped == sed && pentry < 0 && row >= 0)
        to = SiblingDropIndex(sentry, e->Count(), {row, -1}); // between entries of its edition
    else if (ped == sed && pentry < 0)
        to = EntryOnOwnEditionIndex(sentry, e->Count(), false); // onto its edition node
    else if (ped < 0 && row == sed)
        to = EntryOnOwnEditionIndex(sentry, e->Count(), true); // just above its edition node
    else if (ped < 0 && row == sed + 1)
        to = EntryOnOwnEditionIndex(sentry, e->Count(), false);
    if (to < 0)
        return false;
    // As in DropOnSource, the question ends here and the job is changed below.
    if (test)
        return true;
    m_job->MoveMenuEntry(sed, sentry, to);
    refreshMenu();
    FocusMenuNode(sed, to);
    return true;
}

// ---- help and keys ------------------------------------------------------------------------------------

void TMT_Menu::ShowHelp(QObject *control)
{
    if (!control)
        return;
    const QString name = control->objectName();
    if (name == QLatin1String("CBE_MT_MenuLinkingMode")) {
        // The help follows the chosen mode, from 142 for item 0 to 144 for item 2. Without a
        // selection qBound turns -1 into 0.
        ShowHelpText(LangHelpText(142 + qBound(0, ModeCombo->currentIndex(), 2)));
        return;
    }
    if (name == QLatin1String("CoB_MT_MenuMedMenuAutoTasksEdition")) {
        // The fixed first item and an empty list get text 165, a chosen edition 164.
        ShowHelpText(LangHelpText(AutoTasksEdition->currentIndex() <= 0 ? 165 : 164));
        return;
    }
    struct THelp
    {
        const char *name;
        int id;
    };
    // Help numbers by object name, so renaming a control in build means renaming it here as well.
    static const THelp table[] = {
        {"SpB_MT_MenuSourceFolder", 140},
        {"SpB_MT_MenuSourceFiles", 141},
        {"CoB_MT_MenuMedMenuAutoTasks", 166},
        {"Lbl_MT_MenuMedMenuAutoTasksEdition", 164},
        {"SpB_MT_MenuMedMenuAutoTasksOK", 167},
        {"LaE_MT_MenuMedMenuEditionName", 170},
        {"SpB_MT_MenuMedMenuEditionName_Edit", 171},
        {"SpB_MT_MenuMedMenuEditionName_Favs", 110},
        {"SpB_MT_MenuMedMenuEditionDef", 172},
        {"SpE_MT_MenuMedMenuEditionRepeat", 173},
        {"SpB_MT_MenuMedMenuFileEditionAll", 174},
        {"SpB_MT_MenuMedMenu_Del", 175},
        {"SpB_MT_MenuMedMenu_Clear", 176},
    };
    // A name missing from the table leaves the help as it is.
    for (const THelp &h : table)
        if (name == QLatin1String(h.name)) {
            ShowHelpText(LangHelpText(h.id));
            return;
        }
}

void TMT_Menu::HotkeyAction(QObject *sender, int key, int shift)
{
    const QString action = FindKeyAction(kComponent, sender, key, shift);
    // The key counts as handled when its action is known here; otherwise it is left unmarked.
    if (!action.isEmpty() && RunKeyAction(action))
        MarkKeyHandled();
}

bool TMT_Menu::RunKeyAction(const QString &action)
{
    // Actions on the fields for menu editions do nothing in the other modes, though their key
    // still counts as handled.
    const bool menu = m_job && m_job->Task == mltMediumMenu;
    // Steps to the next item and from the last back to the first: with 3 items, 2 becomes 0. The
    // change emits currentIndexChanged, so the box's handler runs as after a click.
    auto next = [](QComboBox *c) {
        if (c->count() > 0)
            c->setCurrentIndex((c->currentIndex() + 1) % c->count());
    };
    const QString &a = action;
    // Actions are compared by their exact names, so the spelling here must match the one
    // FindKeyAction returns. The operations called check their own conditions.
    if (a == QLatin1String("Open Matroska Folder")) OpenSourceFolder();
    else if (a == QLatin1String("Open Matroska Files")) OpenSourceFiles();
    else if (a == QLatin1String("Start Matroska Menu")) Start();
    else if (a == QLatin1String("Video Play")) PlaySourceFile();
    else if (a == QLatin1String("Setup Hard-Linking")) SetupHardLinking();
    else if (a == QLatin1String("Delete Hard-Linking")) DeleteHardLinking();
    else if (a == QLatin1String("Menu Auto Task Start Selected")) RunMenuAutoTask(false);
    else if (a == QLatin1String("Menu Auto Task Start All")) RunMenuAutoTask(true);
    else if (a == QLatin1String("Menu Auto Task File Edition")) { if (menu) next(AutoTasksEdition); }
    else if (a == QLatin1String("Menu Auto Task")) { if (menu) next(AutoTasks); }
    else if (a == QLatin1String("Medium-Linking Chapter Option")) {
        if (m_job && m_job->Task == mltMediumSimple)
            next(SimpleChapters);
    }
    else if (a == QLatin1String("Main Video Play")) CreateOrPlayMainFile(true, false);
    else if (a == QLatin1String("Create Main Play File")) CreateOrPlayMainFile(false, true);
    else if (a == QLatin1String("Focus VST menu")) { if (menu) MenuTree->setFocus(); }
    else if (a == QLatin1String("Focus Menu-Editon Name")) { if (menu) EditionName->setFocus(); }
    else if (a == QLatin1String("Focus VST Source")) SourceTree->setFocus();
    else if (a == QLatin1String("Exit Matroska Menu")) Reset(true);
    else if (a == QLatin1String("Create Medium-Linking: Simple")) CreateSimpleMediumLinking();
    else if (a == QLatin1String("Add Menu Edition")) AddMenuEdition();
    else if (a == QLatin1String("Add File To Menu Edition")) AddFileToMenuEdition();
    else if (a == QLatin1String("Set Default Menu Edition")) SetDefaultMenuEdition();
    else if (a == QLatin1String("Save Menu Edition Name")) LoadOrSaveEditionName(false);
    else if (a == QLatin1String("Load Menu Edition Name")) LoadOrSaveEditionName(true);
    else if (a == QLatin1String("Open Text Favorites")) OpenEditionNameFavorites();
    else if (a == QLatin1String("New Edition From The Selected Files")) SetMenuFileEditionAll(false);
    else if (a == QLatin1String("New Edition For All Files")) SetMenuFileEditionAll(true);
    else if (a == QLatin1String("Save Matroska Menu")) SaveMenu();
    else if (a == QLatin1String("Expand Nodes")) MenuTree->expandAll();
    else if (a == QLatin1String("Collapse Nodes")) MenuTree->collapseAll();
    else if (a == QLatin1String("Delete Element")) DeleteMenuElement();
    else if (a == QLatin1String("Clear")) ClearMenuEditions();
    else return false;
    // Says that the action is known, not that it did something: an operation may have returned at
    // its first test.
    return true;
}

// -------------------------------------------------------------------------------------------------------

IMT_Menu *MakeMenuPage()
{
    // Without a main window there are no controls to build on, so the caller gets a plain IMT_Menu
    // instead of null.
    if (!Frm_mrv)
        return new IMT_Menu;
    const TMkToolsPageControls &p = Frm_mrv->Pages().MkTools;
    return new TMT_Menu(p.Pan_MT_Menu, Frm_mrv->Components(), Frm_mrv->Controls().ImL_16);
}
