/*
 * Builds and drives the part of a disc page that the DVD and the Blu-ray page share, with the
 * differences in control names, text numbers and defaults taken from one table. The build steps
 * depend on each other: the logs are found before the settings side takes the log tabs over, and
 * wiring comes last because it needs the finished controls. User input, dialogs and stored
 * settings end in the same setters, which keep a member and its control in step. While m_busy is
 * held, changes made by code are not taken as the user's. Reading a subtitle file runs beside the
 * window: the page is locked, and the end callback unlocks it before the result is used.
 */
#include "disc2mkv/ui/DiscPage.h"

#include "base/Texts.h"
#include "disc2mkv/BlurayPageRules.h"
#include "disc2mkv/DvdPageRules.h"
#include "disc2mkv/DiscEditorHandOver.h"
#include "disc2mkv/DiscFileIdentify.h"
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "disc2mkv/ui/DiscTreeModel.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/EventHandlers.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/ui/WaitCursor.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>

#include <vector>

using discui::TBusy;

// Both pages' names side by side, a row a field of TDiscPageNames in its order: the DVD page's,
// the Blu-ray page's.
#define DISC_PAGE_NAMES(X) \
    X(InfoLog, "PgC_D2m_DVD_InfoLog", "PgC_D2m_BD_InfoLog") \
    X(InfoPage, "TaS_D2m_DVD_Info", "TaS_D2m_BD_Info") \
    X(LogPage, "TaS_D2m_DVD_Log", "TaS_D2m_BD_Log") \
    X(MtxPage, "TaS_D2m_DVD_LogMTX", "TaS_D2m_BD_LogMTX") \
    X(BdsPage, "TaS_D2m_DVD_LogBDS2S", "TaS_D2m_BD_LogBDS2S") \
    X(InfoMemo, "Mem_D2m_DVD_Info", "Mem_D2m_BD_Info") \
    X(LogMemo, "Mem_D2m_DVD_Log", "Mem_D2m_BD_Log") \
    X(MtxMemo, "Mem_D2m_DVD_LogMTX", "Mem_D2m_BD_LogMTX") \
    X(BdsMemo, "Mem_D2m_DVD_LogBDS2S", "Mem_D2m_BD_LogBDS2S") \
    X(StartPanel, "Pan_D2m_DVD_Start", "Pan_D2m_BD_Start") \
    X(Source, "LaE_D2m_DVD_PathSource", "LaE_D2m_BD_PathSource") \
    X(Target, "LaE_D2m_DVD_PathTarget", "LaE_D2m_BD_PathTarget") \
    X(SourceFolder, "SpB_D2m_DVD_PathDVD", "SpB_D2m_BD_PathBD") \
    X(SourceFile, "SpB_D2m_DVD_PathIFO", "SpB_D2m_BD_Pathmpls") \
    X(TargetFolder, "SpB_D2m_DVD_PathTarget", "SpB_D2m_BD_PathTarget") \
    X(SourceFolderText, 119, 184) \
    X(SourceFileText, 121, 183) \
    X(SourceFolderDialog, ddDVD_Folder, ddBD_Folder) \
    X(SourceFileDialog, odIFO, odmpls) \
    X(ModeLabel, "Lbl_D2m_DVD_Mode", "Lbl_D2m_BD_Mode") \
    X(Mode, "CBE_D2m_DVD_Mode", "CBE_D2m_BD_Mode") \
    X(SubFolder, "ChB_D2m_DVD_FileNameAsSubFolder", "ChB_D2m_BD_FileNameAsSubFolder") \
    X(Start, "SpB_D2m_DVD_Start", "SpB_D2m_BD_Start") \
    X(StartText, 109, 186) \
    X(TargetHelp, 212, 211) \
    X(Reset, "SpB_D2m_DVD_Reset", "SpB_D2m_BD_Reset") \
    X(ResetText, 143, 191) \
    X(Settings, "Pan_D2m_DVD_Settings", "Pan_D2m_BD_Settings") \
    X(FileName, "LaE_D2m_DVD_MKV_FileName", "LaE_D2m_BD_MKV_FileName") \
    X(FileTitle, "LaE_D2m_DVD_MKV_FileTitle", "LaE_D2m_BD_MKV_FileTitle") \
    X(Edition, "LaE_D2m_DVD_MKV_EditionName", "LaE_D2m_BD_MKV_EditionName") \
    X(EditionFavs, "SpB_D2m_DVD_MKV_EditionName", "SpB_D2m_BD_MKV_EditionName") \
    X(TrackPanel, "Pan_D2m_DVD_Track", "Pan_D2m_BD_Track") \
    X(TrackName, "LaE_D2m_DVD_Track_Name", "LaE_D2m_BD_Track_Name") \
    X(TrackNameFavs, "SpB_D2m_DVD_Track_Name", "SpB_D2m_BD_Track_Name") \
    X(TrackLanguage, "CBE_D2m_DVD_Track_LngIETF", "CBE_D2m_BD_Track_LngIETF") \
    X(TrackLanguageLabel, "Lbl_D2m_DVD_Settings_Track_Lng", "Lbl_D2m_BD_Settings_Track_Lng") \
    X(TrackDelay, "LaE_D2m_DVD_Track_Delay", "LaE_D2m_BD_Track_Delay") \
    X(TrackDefault, "ChB_D2m_DVD_Track_Default", "ChB_D2m_BD_Track_Default") \
    X(TrackForced, "ChB_D2m_DVD_Track_Forced", "ChB_D2m_BD_Track_Forced") \
    X(TrackCompression, "ChB_D2m_DVD_Track_Compression", "ChB_D2m_BD_Track_Compression") \
    X(RunBatchPanel, "Pan_SpB_D2m_DVD_RunBatch", "Pan_SpB_D2m_BD_RunBatch") \
    X(MultiPanel, "Pan_SpB_D2m_DVD_DemuxMulti", "Pan_SpB_D2m_BD_Multi") \
    X(CuttingPanel, "Pan_SpB_D2m_DVD_Cutting", "Pan_SpB_D2m_BD_Cutting") \
    X(RunBatch, "SpB_D2m_DVD_RunBatch", "SpB_D2m_BD_RunBatch") \
    X(HelpOnEnter, "D2m_DVD_CompsEnter", "D2m_BD_CompsEnter") \
    X(TreeKeys, "VST - DVD2mkv", "VST - BD2mkv") \
    X(Section, "DVD2mkv", "BD2mkv") \
    X(SectionOwner, "dvd page", "bluray page") \
    X(SourceKey, "PathDVD_IFO", "PathBD_Folder") \
    X(DefaultMinFreeSpace, 8, 30) \
    X(RefusedPath, IsRefusedDvdPathText, IsRefusedBDPathText)
// Turns a table row into a designated initializer with the DVD column; the next macro takes the
// Blu-ray column. Such initializers must follow the order in which the fields are declared, so a
// new field needs its row at the same place in the table.
#define DISC_PAGE_DVD_NAME(field, dvd, bd) .field = dvd,
#define DISC_PAGE_BD_NAME(field, dvd, bd) .field = bd,
const TDiscPageNames DvdPageNames = {DISC_PAGE_NAMES(DISC_PAGE_DVD_NAME)};
const TDiscPageNames BlurayPageNames = {DISC_PAGE_NAMES(DISC_PAGE_BD_NAME)};
#undef DISC_PAGE_DVD_NAME
#undef DISC_PAGE_BD_NAME
#undef DISC_PAGE_NAMES


// Makes no controls: the Build functions do that later, through the same registry. The free space
// limit starts at the page's own default, 8 for the DVD page and 30 for the Blu-ray page, and
// holds until a stored value is read.
TDiscPage::TDiscPage(const TDiscPageNames &names, TComponentRegistry &registry, QObject *parent)
    : QObject(parent), m_names(names), m_registry(&registry), m_minFreeSpace(names.DefaultMinFreeSpace)
{
}

namespace {
QString DiscPageName(const char *name) { return QString::fromLatin1(name); }
} // namespace

// The tab control and its pages are looked up in the registry, and only the memos inside them are
// made here. Call it before BuildSettings, which moves m_infoLog to the right side, and before
// WireCommon, which hooks help to the memos by name.
void TDiscPage::BuildLogs(TComponentRegistry &reg)
{
    const TDiscPageNames &n = m_names;
    m_infoLog = qobject_cast<TPageControl *>(reg.TryFind(DiscPageName(n.InfoLog)));
    m_infoPage = Control(n.InfoPage);
    m_logPage = Control(n.LogPage);
    QWidget *mtxPage = Control(n.MtxPage);
    QWidget *bdsPage = Control(n.BdsPage);
    // The registry may have no tab control under this name. Captions are then left out, and
    // ShowTab and BuildSettings make the same test before they use it.
    if (m_infoLog) {
        SetLanguageText(m_infoPage, TLanguageTextSlot::TabCaption, TLangText::Component(539));
        SetLanguageText(m_logPage, TLanguageTextSlot::TabCaption, TLangText::Component(540));
        SetLanguageText(mtxPage, TLanguageTextSlot::TabCaption, TLangText::Component(815));
        SetLanguageText(bdsPage, TLanguageTextSlot::TabCaption, TLangText::Component(816));
    }
    m_info = discui::Memo(reg, m_infoPage, DiscPageName(n.InfoMemo));
    m_log = discui::Memo(reg, m_logPage, DiscPageName(n.LogMemo));
    m_logMtx = discui::Memo(reg, mtxPage, DiscPageName(n.MtxMemo));
    m_logBds = discui::Memo(reg, bdsPage, DiscPageName(n.BdsMemo));
}

// The three path buttons are returned instead of kept in members, since only WireCommon needs them
// afterwards. The mode label and its combo are made here too but get no cell in this grid, so the
// caller has to place them.
TDiscPage::TPathButtons TDiscPage::BuildStartPanel(TComponentRegistry &reg, QWidget *page)
{
    const TDiscPageNames &n = m_names;
    auto *start = discui::Panel(reg, page, DiscPageName(n.StartPanel));
    m_startPanel = start;
    auto *grid = new QGridLayout(start);
    grid->setContentsMargins(6, 6, 6, 2);
    // Made in the order they stand on the page, row by row, which the Tab key follows.
    m_source = discui::Edit(reg, start, DiscPageName(n.Source));
    // The source field shows the folder button's text as its placeholder, although a single file
    // can be chosen as well.
    SetLanguageText(m_source, TLanguageTextSlot::Placeholder, TLangText::Dialog(n.SourceFolderText));
    TPathButtons b;
    b.SourceFolder = discui::Tool(reg, start, DiscPageName(n.SourceFolder), QStringLiteral("media-optical"), TLangText::Dialog(n.SourceFolderText));
    b.SourceFile = discui::Tool(reg, start, DiscPageName(n.SourceFile), QStringLiteral("document-open"), TLangText::Dialog(n.SourceFileText));
    m_target = discui::Edit(reg, start, DiscPageName(n.Target));
    SetLanguageText(m_target, TLanguageTextSlot::Placeholder, TLangText::Dialog(122));
    b.TargetFolder = discui::Tool(reg, start, DiscPageName(n.TargetFolder), QStringLiteral("folder-open"), TLangText::Dialog(122));
    auto *sourceLabel = WithLanguageText(new QLabel(start), TLanguageTextSlot::Caption, TLangText::Component(535) + QStringLiteral(":"));
    sourceLabel->setBuddy(m_source);
    auto *targetLabel = WithLanguageText(new QLabel(start), TLanguageTextSlot::Caption, TLangText::Component(536) + QStringLiteral(":"));
    targetLabel->setBuddy(m_target);
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(m_source, 0, 1);
    grid->addWidget(b.SourceFolder, 0, 2);
    grid->addWidget(b.SourceFile, 0, 3);
    grid->addWidget(targetLabel, 1, 0);
    grid->addWidget(m_target, 1, 1);
    grid->addWidget(b.TargetFolder, 1, 2);
    grid->setColumnStretch(1, 1);
    m_modeLabel = NamedLabel(reg, start, DiscPageName(n.ModeLabel), TLangText::Own(QStringLiteral("Mode:")));
    m_mode = new QComboBox(start);
    reg.Register(m_mode, DiscPageName(n.Mode), TComponentKind::ExtComboBox);
    // The order of these three items is the numbering of TDiscEditMode: SetEditMode casts the
    // index to the mode, and ShowStoredMode casts the mode back to an index. Moving an item would
    // store a different mode than the one shown.
    AddLanguageItems(m_mode, {TLangText::Component(516), TLangText::Component(517), TLangText::Component(518)});
    m_modeLabel->setBuddy(m_mode);
    return b;
}

// Stacks the given widgets in a column that takes all spare width, and sets the reset button
// beside it at the bottom edge. Reset is made here, so WireCommon can connect it only after this
// call.
QWidget *TDiscPage::BuildTop(TComponentRegistry &reg, QWidget *page, std::initializer_list<QWidget *> column)
{
    auto *top = new QWidget(page);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 6, 0);
    auto *topColumn = new QVBoxLayout;
    for (QWidget *w : column)
        topColumn->addWidget(w);
    topLayout->addLayout(topColumn, 1);
    m_reset = discui::Tool(reg, top, DiscPageName(m_names.Reset), QStringLiteral("edit-clear"), TLangText::Dialog(m_names.ResetText));
    SetLanguageText(m_reset, TLanguageTextSlot::Caption, QStringLiteral("Reset"));
    m_reset->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    topLayout->addWidget(m_reset, 0, Qt::AlignBottom);
    return top;
}

// The tree must already have its model. A view gets its selection model with the model, and a
// later setModel would put in a new one, so the connection at the end would no longer hear the
// current row change.
void TDiscPage::SetUpTree(int minWidth, int nameWidth, int languageWidth)
{
    m_tree->setMinimumWidth(minWidth);
    // The detail column takes the spare width instead of the last one, so the narrow batch column
    // keeps its 50 pixels when the window grows.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(TDiscTreeColumns::ColDetail, QHeaderView::Stretch);
    m_tree->setColumnWidth(TDiscTreeColumns::ColName, nameWidth);
    m_tree->setColumnWidth(TDiscTreeColumns::ColLanguage, languageWidth);
    m_tree->setColumnWidth(TDiscTreeColumns::ColBatch, 50);
    // One row at a time, which also fits the drag: the tree hands its current index to the page as
    // the dragged row.
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    // Fires for a change made by code as well as by the user; ShowCurrentNode drops those that
    // come while the page is busy.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { ShowCurrentNode(); });
}

// Builds the right half of the splitter: output fields, the track panel inside them, then the log
// tabs. The page supplies its own language combo through makeLanguage. The delay row is returned
// so that the page can add controls behind the delay field.
QBoxLayout *TDiscPage::BuildSettings(TComponentRegistry &reg, QSplitter *split, QComboBox *(*makeLanguage)(QWidget *))
{
    const TDiscPageNames &n = m_names;
    auto *right = new QWidget(split);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    const discui::TOutputFields out =
        discui::OutputFields(reg, right, {n.Settings, n.FileName, n.FileTitle, n.Edition, n.EditionFavs});
    m_settingsPanel = out.Settings;
    m_fileName = out.FileName;
    m_fileTitle = out.FileTitle;
    m_editionRow = out.EditionRow;
    m_edition = out.Edition;
    m_editionFavs = out.EditionFavs;

    auto *track = discui::Panel(reg, out.Settings, DiscPageName(n.TrackPanel));
    m_trackPanel = track;
    auto *tform = new QFormLayout(track);
    tform->setContentsMargins(0, 4, 0, 0);
    auto *nameRow = new QHBoxLayout;
    m_trackName = discui::Edit(reg, track, DiscPageName(n.TrackName));
    nameRow->addWidget(m_trackName);
    m_trackNameFavs = discui::Tool(reg, track, DiscPageName(n.TrackNameFavs), QStringLiteral("bookmarks"), TLangText::Help(110));
    nameRow->addWidget(m_trackNameFavs);
    tform->addRow(LanguageLabel(TLangText::Component(551) + QStringLiteral(":")), nameRow);
    m_trackLanguage = makeLanguage(track);
    reg.Register(m_trackLanguage, DiscPageName(n.TrackLanguage), TComponentKind::ExtComboBox);
    m_trackLanguageLabel =
        NamedLabel(reg, track, DiscPageName(n.TrackLanguageLabel), TLangText::Component(128) + QStringLiteral(":"));
    SetLanguageText(m_trackLanguageLabel, TLanguageTextSlot::Hint, 'h', 266);
    tform->addRow(m_trackLanguageLabel, m_trackLanguage);
    auto *delayRow = new QHBoxLayout;
    m_trackDelay = discui::Edit(reg, track, DiscPageName(n.TrackDelay));
    delayRow->addWidget(m_trackDelay);
    tform->addRow(LanguageLabel(TLangText::Component(845) + QStringLiteral(" (ms):")), delayRow);
    auto *flags = new QHBoxLayout;
    m_default = discui::Check(reg, track, DiscPageName(n.TrackDefault), TLangText::Component(89), true);
    SetLanguageText(m_default, TLanguageTextSlot::Hint, TLangText::Help(208) + QStringLiteral(" - ") + TLangText::Help(207));
    m_forced = discui::Check(reg, track, DiscPageName(n.TrackForced), TLangText::Component(829));
    SetLanguageText(m_forced, TLanguageTextSlot::Hint, 'h', 222);
    m_compression = discui::Check(reg, track, DiscPageName(n.TrackCompression), TLangText::Component(555), true);
    SetLanguageText(m_compression, TLanguageTextSlot::Hint, TLangText::Help(209) + QStringLiteral(" - ") + TLangText::Help(207));
    for (QCheckBox *c : {m_default, m_forced, m_compression})
        flags->addWidget(c);
    flags->addStretch();
    tform->addRow(flags);
    out.Form->addRow(track);
    // Filled before WireTrackChoices connects the combo. Its index signal also fires for changes
    // made by code, so with the connection already there the filling would run SetTrackLanguage.
    FillIETFLanguageCombo(m_trackLanguage);

    rightLayout->addWidget(out.Settings);
    // The log tabs move from the page to the space under the settings. They leave the old layout
    // first, as a widget may stand in one layout only; adding them to the new one also gives them
    // their new parent. The stretch of 1 lets them take the spare height.
    if (m_infoLog) {
        if (QLayout *pageLayout = m_infoLog->parentWidget() ? m_infoLog->parentWidget()->layout() : nullptr)
            pageLayout->removeWidget(m_infoLog);
        rightLayout->addWidget(m_infoLog, 1);
    }
    return delayRow;
}

// Needs a page whose layout is a box layout, and a splitter that already holds both halves,
// because the stretch factors go by index. The top part is inserted before whatever the page
// already holds, and the splitter goes to the end with the spare height.
void TDiscPage::PlacePage(QWidget *page, QWidget *top, QSplitter *split)
{
    auto *pageLayout = qobject_cast<QBoxLayout *>(page->layout());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    pageLayout->insertWidget(0, top);
    pageLayout->addWidget(split, 1);
}

// Connects what both pages have in common and must run after every control is made, including the
// start button and the subfolder box, which the shared Build functions do not make. The track
// controls are connected apart from this, in WireTrackChoices.
void TDiscPage::WireCommon(const TPathButtons &paths, std::initializer_list<const char *> pageControls)
{
    const TDiscPageNames &n = m_names;
    BindEditorKeys(m_source, QStringLiteral("Edit - Source"));
    BindEditorKeys(m_target, QStringLiteral("Edit - Target"));
    BindEditorKeys(m_tree, DiscPageName(n.TreeKeys));
    BindEditorKeys(m_trackName, QStringLiteral("Edit - Track Name"));
    BindEditorKeys(m_edition, QStringLiteral("Edit - Edition Name"));

    // Change handlers (each returns at once while the page fills its controls).
    discui::BindPathEdit(this, m_source, m_sourcePath, m_busy, n.RefusedPath);
    discui::BindPathEdit(this, m_target, m_targetPath, m_busy, n.RefusedPath);
    // A choice in a dialog goes through the same setter as a path read from the settings, so both
    // meet the page's test for refused paths.
    const auto setSource = [this](const QString &p) { TakeSourcePath(p); };
    discui::BindFolderButton(this, paths.SourceFolder, n.SourceFolderDialog, m_sourcePath, setSource);
    discui::BindFileButton(this, paths.SourceFile, n.SourceFileDialog, m_sourcePath, setSource);
    discui::BindFolderButton(this, paths.TargetFolder, ddOutFolder, m_targetPath,
                             [this](const QString &p) { TakeTargetPath(p); });
    // These signals also fire when code changes the control, so the slots have to cope with that:
    // SetEditMode stores nothing while m_busy is held, and SetFileNameAsSubFolder ends after one
    // repeat.
    connect(m_mode, &QComboBox::currentIndexChanged, this, &TDiscPage::SetEditMode);
    connect(m_subFolder, &QCheckBox::toggled, this, &TDiscPage::SetFileNameAsSubFolder);
    connect(m_start, &QToolButton::clicked, this, [this] { Start(); });
    connect(m_reset, &QToolButton::clicked, this, [this] { Reset(); });
    // textEdited comes from the user's typing only, not from setText or clear. ClearPage and
    // CleanFileName can therefore change these fields without running the handlers; with
    // textChanged they would write back into the disc's data.
    connect(m_fileName, &QLineEdit::textEdited, this, [this] { SetOutputFileName(); });
    connect(m_fileTitle, &QLineEdit::textEdited, this, [this] { SetOutputTitle(); });
    connect(m_edition, &QLineEdit::textEdited, this, [this] { SetEditionName(); });

    // The help of the page's controls on the mouse or the focus entering them: the window's
    // binder runs the named handler. A control without help of its own takes the last help off
    // the status line, so none is shown for the wrong control.
    TBindingTable &bindings = EventBindings();
    const QString handler = DiscPageName(n.HelpOnEnter);
    const auto entered = [&](const char *c) {
        bindings.Add(handler, DiscPageName(c), TEventKind::MouseEnter);
        bindings.Add(handler, DiscPageName(c), TEventKind::FocusEnter);
    };
    for (const char *c : {n.Source, n.SourceFolder, n.SourceFile, n.Target, n.TargetFolder, n.Mode, n.SubFolder,
                          n.Start, n.Reset, n.FileName, n.FileTitle, n.Edition, n.EditionFavs, n.TrackName,
                          n.TrackNameFavs, n.TrackLanguage, n.TrackDelay, n.TrackDefault, n.TrackCompression,
                          n.TrackForced, n.InfoLog, n.InfoMemo, n.LogMemo, n.MtxMemo, n.BdsMemo})
        entered(c);
    for (const char *c : pageControls)
        entered(c);
    // Mouse only: a label does not take the keyboard focus by default, so there is no focus event
    // to wait for.
    bindings.Add(handler, DiscPageName(n.TrackLanguageLabel), TEventKind::MouseEnter);
}

// The callback is copied into the handler and called without a test, so it must not be empty. It
// gets the button, which EditLanguageCombo needs to tell its three actions apart.
void TDiscPage::WireLanguageLabel(std::function<void(Qt::MouseButton)> edit)
{
    // A label has no signal for a release with its button.
    OnMouseRelease(m_trackLanguageLabel, [edit](Qt::MouseButton b, Qt::KeyboardModifiers) { edit(b); });
}

// Call this after the controls are filled with their first values. These signals make no
// difference between the user and code, so a setter running during the build would act on a
// half-made page.
void TDiscPage::WireTrackChoices()
{
    connect(m_trackLanguage, &QComboBox::currentIndexChanged, this, [this] { SetTrackLanguage(); });
    connect(m_default, &QCheckBox::stateChanged, this, [this] { SetTrackDefault(); });
    connect(m_forced, &QCheckBox::stateChanged, this, [this] { SetTrackForced(); });
    connect(m_compression, &QCheckBox::stateChanged, this, [this] { SetTrackCompression(); });
}

// Ties the page's own values to its settings section. The registry keeps these functions and may
// call them after the page is gone, so they hold a QPointer and test it instead of capturing this.
void TDiscPage::BindCommonSettings()
{
    // The variables the scan and the worker read are bound with the disc settings.
    QPointer<TDiscPage> self(this);
    auto present = [self] { return !self.isNull(); };
    TSettingsRegistry &r = SettingsRegistry();
    const QString section = DiscPageName(m_names.Section);
    // Binds one text setting from a pointer to the field and a pointer to its setter. Reading goes
    // straight to the member, while writing goes through the setter, so a loaded value takes the
    // same way as any other change.
    auto text = [&](const char *key, QString TDiscPage::*field, void (TDiscPage::*set)(const QString &)) {
        r.Bind(section, DiscPageName(key),
               While(present, BindText([self, field] { return self ? (*self).*field : QString(); },
                                       [self, set](const QString &v) {
                                           if (self)
                                               (self.data()->*set)(v);
                                       })));
    };
    text(m_names.SourceKey, &TDiscPage::m_sourcePath, &TDiscPage::TakeSourcePath);
    text("PathTarget", &TDiscPage::m_targetPath, &TDiscPage::TakeTargetPath);
    text("EmptySubFile", &TDiscPage::m_emptySubFile, &TDiscPage::SetEmptySubFile);
    r.Bind(section, QStringLiteral("FileNameAsSubFolder"),
           While(present, BindBool([self] { return self && self->m_fileNameAsSubFolder; },
                                   [self](bool v) {
                                       if (self)
                                           self->SetFileNameAsSubFolder(v);
                                   })));
    // Copied out of the names so that the getter can still answer when the page no longer exists.
    const int freeDefault = m_names.DefaultMinFreeSpace;
    r.Bind(section, QStringLiteral("MinFreeSpace"),
           While(present, BindInt([self, freeDefault] { return self ? qint64(self->m_minFreeSpace) : freeDefault; },
                                  [self](qint64 v) {
                                      // Clamped while still 64 bits wide, then narrowed: 5000
                                      // becomes 1000 and -5 becomes 0. Narrowing first could turn
                                      // a huge stored number into an arbitrary one within the
                                      // range.
                                      if (self)
                                          self->SetMinFreeSpace(int(qBound(qint64(0), v, qint64(1000))));
                                  })));
    r.OnSectionRead(section, DiscPageName(m_names.SectionOwner), [self] {
        if (self)
            self->SelectTool();
    });
}

// Gives null when the name is not registered or does not belong to a widget. Enable and Show then
// do nothing, so shared code may name a control that a page does not have.
QWidget *TDiscPage::Control(const char *name) const { return qobject_cast<QWidget *>(m_registry->TryFind(DiscPageName(name))); }

void TDiscPage::Enable(const char *name, bool on) const
{
    if (QWidget *w = Control(name))
        w->setEnabled(on);
}

void TDiscPage::Show(const char *name, bool on) const
{
    if (QWidget *w = Control(name))
        w->setVisible(on);
}

// Called by the settings and by the box itself. When the setting changes from off to on,
// setChecked emits toggled and this runs once more with the same value; the box is then already
// checked, emits nothing, and the round ends.
void TDiscPage::SetFileNameAsSubFolder(bool on)
{
    m_fileNameAsSubFolder = on;
    TBusy busy(m_busy);
    m_subFolder->setChecked(on);
}

void TDiscPage::TakeSourcePath(const QString &path)
{
    discui::TakePath(m_source, m_sourcePath, m_busy, m_names.RefusedPath, path);
}

void TDiscPage::TakeTargetPath(const QString &path)
{
    discui::TakePath(m_target, m_targetPath, m_busy, m_names.RefusedPath, path);
}

void TDiscPage::Status(TColor color, const QString &text) { SetStatusText(color, text, true); }

// Starts the read and returns at once; the result arrives later in the callback. The page is
// locked before the start and unlocked by ended on each way out: success, failure, stop, or a read
// that could not start. take is called only after a successful read.
void TDiscPage::IdentifySubtitleFile(const QString &file, std::function<bool()> stillThere, bool toolErrorBox,
                                     std::function<void(const TIdentifyJSONContent &identify)> take)
{
    // The item stays as it is meanwhile: the tree is off.
    SetRunning(true);
    m_tree->setEnabled(false);
    Status(StatusColorIdle, OwnText(QStringLiteral("mkvmerge is reading \"%1\"...")).arg(file));
    auto ended = [this] {
        SetRunning(false);
        // The tree comes back only if a disc is still loaded; otherwise it stays off, as ClearPage
        // leaves it.
        m_tree->setEnabled(HasDisc());
    };
    m_identify = IdentifyFileOffWindow(file, this, [this, ended, stillThere, toolErrorBox, take](const TFileIdentify &r) {
        // Unlock first, whatever the result, or an early return below would leave the page stuck
        // in its running state. Then ask whether the item still exists, because take would
        // otherwise work on something that went away during the read.
        ended();
        if (!stillThere())
            return;
        if (!r.Identified) {
            // A stop by the user is shown as a warning, a stop by the time limit as an error. A
            // failure without a stop goes to the common tool error handling if the caller wants
            // the box, and to the status line as an error if not.
            if (r.Stopped || !toolErrorBox)
                Status(r.Stopped && !r.TimedOut ? StatusColorWarning : StatusColorError, r.FailureWords());
            else
                HandleMkvToolNixResult(r.ErrorType, r.ErrorText, r.File);
            return;
        }
        SetStatusText(StatusColorIdle, QString());
        take(r.Identify);
    });
    // Null means that the read did not start and the callback will not come, so the lock is undone
    // here by hand and the user is told that a tool is running.
    if (m_identify)
        return;
    ended();
    RefusedWhileToolRuns({file});
}

// Returns true only if a read was under way. m_identify is kept after the end of a read, hence the
// test for Done. Unlocking the page is left to the callback in IdentifySubtitleFile, which handles
// the stopped case.
bool TDiscPage::StopSubtitleRead()
{
    if (!m_identify || m_identify->Done())
        return false;
    m_identify->Stop();
    return true;
}

void TDiscPage::ShowTab(QWidget *page)
{
    if (m_infoLog && page)
        m_infoLog->setCurrentWidget(page);
}

// Stores the mode only for a real choice: not while code fills the page, and not for -1, which a
// combo reports when nothing is selected. The layout is brought up to date in either case.
void TDiscPage::SetEditMode(int mode)
{
    if (!m_busy && mode >= 0 && mode <= 2)
        StoreMode(TDiscEditMode(mode));
    ApplyLayout();
}

// Turns the layout computed for the current mode into visible and hidden controls. The widths for
// the batch and multi buttons count only as shown or not: above 0 is shown.
void TDiscPage::ApplyCommonLayout(const TDiscPageLayout &l)
{
    m_tree->setColumnHidden(TDiscTreeColumns::ColLanguage, !l.Column2);
    m_tree->setColumnHidden(TDiscTreeColumns::ColBatch, !l.Column3);
    m_editionRow->setVisible(l.EditionShown);
    // Hiding the whole form row takes its label and spacing away too; hiding the field alone would
    // leave the label behind.
    if (auto *form = qobject_cast<QFormLayout *>(m_settingsPanel->layout()))
        form->setRowVisible(m_editionRow, l.EditionShown);
    m_trackPanel->setVisible(l.TrackPanelShown);
    Show(m_names.RunBatchPanel, l.RunBatchWidth > 0);
    Show(m_names.MultiPanel, l.MultiWidth > 0);
    Show(m_names.CuttingPanel, l.CuttingShown);
}

// Each row names a control, then a dialog text number, then a help text number, with 0 where there
// is none. Rows both pages share come first, and the page's own rows are added behind them.
void TDiscPage::ShowHelpOf(QObject *control, std::initializer_list<discui::THelpRow> own) const
{
    const TDiscPageNames &n = m_names;
    std::vector<discui::THelpRow> table = {
        {n.SourceFolder, n.SourceFolderText, 0}, {n.SourceFile, n.SourceFileText, 0}, {n.TargetFolder, 122, 0},
        {n.Target, 0, n.TargetHelp},           {n.Start, n.StartText, 0},           {n.Reset, n.ResetText, 0},
        {n.SubFolder, 0, 210},                 {n.EditionFavs, 0, 110},             {n.TrackNameFavs, 0, 110},
        {n.TrackForced, 0, 222},
    };
    table.insert(table.end(), own.begin(), own.end());
    discui::ShowPageHelp(control, {n.TrackDefault, n.TrackCompression, n.TrackLanguageLabel}, table);
}

// A negative count becomes 0. The count is kept even during a run, but the button then stays off:
// 3 while running is remembered and still gives a disabled button, so its state must be set again
// when the run ends.
void TDiscPage::SetBatchCount(int count)
{
    m_batchCount = qMax(0, count);
    Enable(m_names.RunBatch, m_batchCount > 0 && !m_running);
}

// Showing a node writes into the same controls whose signals change nodes. Holding m_busy
// meanwhile keeps those signals from being taken as edits, and the test in front stops a row
// change caused by code from starting another fill.
void TDiscPage::ShowCurrentNode()
{
    if (m_busy)
        return;
    TBusy busy(m_busy);
    FocusChanged();
}

// Puts the page into its state without a disc. The paths, the mode and the subfolder box are left
// alone because they are settings, not data of the disc. The tree is only turned off; its rows are
// not removed here.
void TDiscPage::ClearPage(std::initializer_list<const char *> buttons)
{
    m_shownLanguage.clear();
    SetBatchCount(0);
    SetStatusText(StatusColorIdle, QString());
    m_tree->setEnabled(false);
    m_settingsPanel->setEnabled(false);
    for (QLineEdit *e : {m_fileName, m_fileTitle, m_edition, m_trackName, m_trackDelay})
        e->clear();
    for (const char *b : buttons)
        Enable(b, false);
    m_trackPanel->setEnabled(false);
    for (QPlainTextEdit *m : {m_info, m_log, m_logMtx, m_logBds})
        m->clear();
    ShowTab(m_logPage);
    m_reset->setEnabled(false);
}

// With a disc loaded nothing happens, so a settings read does not switch the mode under the user's
// work.
void TDiscPage::ShowStoredMode()
{
    if (HasDisc())
        return;
    {
        // Busy, so that the index change is not stored again as a new choice. ApplyLayout follows
        // after the block because setting an index that is already current emits no signal and
        // would leave the layout as it was.
        TBusy busy(m_busy);
        m_mode->setCurrentIndex(int(Mode()));
        ShowStoredSettings();
    }
    ApplyLayout();
}

// True means there was a failure, so a caller can test and leave in one step. It goes into the log
// only with a disc loaded, but to the status line in both cases.
bool TDiscPage::ShowFailure(const QString &failure)
{
    if (failure.isEmpty())
        return false;
    if (HasDisc())
        Log(failure);
    Status(StatusColorError, failure);
    return true;
}

// Scrolls only if the user's setting asks for it, unlike ShowRunEnd, which goes to the last line
// in any case.
void TDiscPage::FollowLog()
{
    if (Disc2mkvSettings().Log_GotoLastLine)
        m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

QString TDiscPage::LastLogLine() const
{
    // For "12:34:56> Done" the colons stand at 2 and 5 and "> " at 8, so the text from 10 on,
    // "Done", is returned. The length is tested first because at() needs a valid index; a line
    // without the stamp comes back whole.
    const QString last = m_log->document()->lastBlock().text();
    // "hh:mm:ss> " in front of the line.
    const bool stamped = last.size() >= 10 && last.at(2) == QLatin1Char(':') && last.at(5) == QLatin1Char(':')
                         && QStringView(last).mid(8, 2) == QLatin1String("> ");
    return stamped ? last.mid(10) : last;
}

// With an empty text the status line repeats the last log line, so the closing line must be in the
// log before this is called.
void TDiscPage::ShowRunEnd(TColor color, const QString &text)
{
    ShowTab(m_logPage);
    // The last line from its start: a long line would else show only its end.
    m_log->moveCursor(QTextCursor::End);
    m_log->moveCursor(QTextCursor::StartOfBlock);
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
    // Last of the scroll steps, since moving the cursor can itself scroll the view sideways.
    m_log->horizontalScrollBar()->setValue(0);
    Status(color, text.isEmpty() ? LastLogLine() : text);
}

// Null chapters are passed over without a message, so the caller may hand over whatever the disc
// gave.
void TDiscPage::ChaptersToEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel, const QString &caption)
{
    // Said only when the tab is there.
    if (chapters && ShowChaptersInTab(*chapters, fileLabel, caption))
        Log(LangDialogText(128));
}

void TDiscPage::TagsToEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption)
{
    if (tags && ShowTagsInTab(*tags, fileLabel, caption))
        Log(LangDialogText(153));
}

// Checks made before output is written; the first that fails sets the status line and ends the
// test. An empty file name matters here only if it also has to name the subfolder, and the focus
// then goes to the field to be filled.
bool TDiscPage::OutputReady()
{
    if (!TargetUsable(m_targetPath)) {
        Status(StatusColorError, LangDialogText(257));
        return false;
    }
    if (m_fileNameAsSubFolder && m_fileName->text().isEmpty()) {
        Status(StatusColorError, LangDialogText(134));
        m_fileName->setFocus();
        return false;
    }
    return true;
}

// The folder must already exist, as it is not created here. The empty path is refused on its own
// before the file system is asked.
bool TDiscPage::WorkFolderReady(const QString &folder)
{
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return true;
    Status(StatusColorError, LangDialogText(257));
    return false;
}

// Locks what must not change during a run of the given mode. A batch run leaves the tree on and
// turns off only its own button; the other two turn the tree off, and a multi run the track panel
// and edition name as well. Nothing is turned back on here.
void TDiscPage::MuxStarts(TDiscEditMode mode)
{
    switch (mode) {
    case dem1Click:
        m_tree->setEnabled(false);
        Log(LangDialogText(112));
        break;
    case demBatch:
        Enable(m_names.RunBatch, false);
        break;
    case demMulti:
        m_tree->setEnabled(false);
        m_trackPanel->setEnabled(false);
        m_edition->setEnabled(false);
        break;
    }
}

// Writes the field only if cleaning changed something, because setText would otherwise move the
// user's cursor for nothing. After a change the cursor goes to the end without selecting text. The
// cleaned name is returned in both cases.
QString TDiscPage::CleanFileName(QString (*clean)(const QString &))
{
    const QString cleaned = clean(m_fileName->text());
    if (cleaned != m_fileName->text()) {
        TBusy busy(m_busy);
        m_fileName->setText(cleaned);
        m_fileName->end(false);
    }
    return cleaned;
}

// An entry without a tag returns an empty text and leaves m_shownLanguage at the last real
// language, so the caller can tell that there is nothing to apply.
QString TDiscPage::TakeChosenLanguage()
{
    const QString tag = LanguageComboTag(m_trackLanguage, m_trackLanguage->currentIndex());
    if (!tag.isEmpty())
        m_shownLanguage = tag;
    return tag;
}

// Three sources in order: a file already given, the caller's own question, then the window's
// dialog. Once ask is set its answer is final, even an empty one. An empty result means that there
// is no file to load.
QString TDiscPage::SubtitleFileToLoad(const QString &file, const std::function<QString()> &ask, const QString &folder)
{
    if (!file.isEmpty())
        return file;
    if (ask)
        return ask();
    // The window's dialog: its title and filter in the user's language, and the patterns
    // match names in capitals too (a disc's "SUB.SRT").
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (!d)
        return QString();
    ExecuteOpenDialog(odExternSubs, folder);
    return d->Execute() ? d->FileName : QString();
}

// The middle button removes the current entry, the right one asks with the current tag filled in,
// and any other asks with an empty one. True means the combo changed. Its signals are blocked
// during the change, so SetTrackLanguage does not run by itself and the caller must apply the new
// choice.
bool TDiscPage::EditLanguageCombo(Qt::MouseButton button, const std::function<QString(const QString &)> &ask)
{
    QComboBox *combo = m_trackLanguage;
    const int sel = combo->currentIndex();
    const QString current = sel >= 0 ? LanguageComboTag(combo, sel) : QString();
    if (button == Qt::MiddleButton) {
        // Favourites stay in the list, and without a selected entry there is nothing to remove.
        if (current.isEmpty() || IsLanguageIETFFavorite(current))
            return false;
        const QSignalBlocker block(combo);
        // With five entries, removing index 2 selects the new index 2. Removing index 4 leaves
        // four, so index 3 is selected, and removing a sole entry gives -1, which selects nothing.
        combo->removeItem(sel);
        // The item now at that place, or the one before when the last went; with nothing left
        // to choose the track keeps its language.
        combo->setCurrentIndex(sel < combo->count() ? sel : combo->count() - 1);
        return true;
    }
    const QString chosen = ask(button == Qt::RightButton ? current : QString());
    // An empty answer counts as cancelled and leaves both the list and the selection as they were.
    if (chosen.isEmpty())
        return false;
    const QSignalBlocker block(combo);
    AddLanguageToCombo(combo, chosen, true);
    return true;
}
