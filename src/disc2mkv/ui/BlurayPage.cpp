/*
 * Turns a Blu-ray folder or a single playlist into MKV files from one page of the window. Start
 * collects its checks for m_sequence, and Step carries out the step that answers; scan, listing
 * and identification feed their results back until Fill shows the disc or the page is taken back.
 * Longer work goes through BeginRun to a worker thread, whose end gives the controls back. The
 * tree nodes point into the playlists of m_disc, so workers stop and models are emptied before it
 * is let go. m_busy silences change handlers while code fills controls; m_running blocks edits
 * while a run uses the data.
 */
#include "disc2mkv/ui/BlurayPage.h"
#include "sources/tools/ToolRun.h"

#include "base/ShownTexts.h"
#include "base/Texts.h"
#include "disc2mkv/DiscEditorHandOver.h"
#include "disc2mkv/DiscPageTexts.h"
#include "disc2mkv/ui/DiscDragTree.h"
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "shell/ui/WaitCursor.h"
#include "disc2mkv/BlurayTrackEdits.h"
#include "disc2mkv/ui/BlurayPlaylistTreeModel.h"
#include "langtags/ui/LanguageCombos.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/EventHandlers.h"
#include "shell/KeyDispatch.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeView>

namespace {

using discui::TBusy;

using TBDDragTree = discui::TDiscDragTree<TBDDropPos>;

using discui::Check;
using discui::Edit;
using discui::Memo;
using discui::Panel;
using discui::Tool;

// No playlist and a playlist without tracks both count as nothing selected, so CreateMkvFor can
// use this as its test for something to mux.
bool HasSelectedTrack(const Tmpls_Data *p)
{
    if (!p)
        return false;
    for (const TTrack_Data *t : p->Tracks)
        if (t->Selected)
            return true;
    return false;
}

// Only paints. Callers set m_logWhite beside it, and that flag is what UpdateLastLogLine and
// SetLogLine test.
void SetMemoWhite(QPlainTextEdit *memo, bool white)
{
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, white ? QColor(Qt::white) : memo->style()->standardPalette().color(QPalette::Button));
    memo->setPalette(pal);
}

// Closing lines of a mux in the log: the first for success, the second for any other end.
const QString OkLine = QStringLiteral("<-------------------- OK ------------------------>");
const QString PlainLine = QStringLiteral("<------------------------------------------------>");


QComboBox *ExtCombo(QWidget *parent) { return new TComboBoxEx(parent); }

} // namespace

// The controls must exist before anything else touches them. The stored mode is shown under m_busy
// so that it is not taken for a choice of the user, and ApplyLayout follows Reset so that the
// layout of the mode has the last word on controls both of them set.
TBD2mkvEditor::TBD2mkvEditor(TTabSheet *page, TComponentRegistry &registry, QObject *parent)
    : TDiscPage(BlurayPageNames, registry, parent)
{
    Build(page, registry);
    {
        TBusy busy(m_busy);
        m_mode->setCurrentIndex(int(BD2mkvSettings().BDEditMode));
    }
    Reset();
    ApplyLayout();
    // The page's own keys of section "BD2mkv" are the common ones; the variables the worker
    // reads are bound with the disc settings.
    BindCommonSettings();
}

TBD2mkvEditor::~TBD2mkvEditor()
{
    // The worker and the tool runs use the disc, and the models point into it, so they go in this
    // order and the disc last.
    StopWorker();
    m_model->Clear();
    m_covers->Fill(nullptr);
    m_disc.reset();
}

// Read from the settings at each call and not from the combo box, so a newly chosen mode counts
// only once StoreMode has saved it.
TDiscEditMode TBD2mkvEditor::Mode() const { return BD2mkvSettings().BDEditMode; }

void TBD2mkvEditor::StoreMode(TDiscEditMode mode)
{
    // The settings are handed out and taken back as a whole: copy, change one member and store, so
    // the others keep their values.
    TBD2mkvSettings s = BD2mkvSettings();
    s.BDEditMode = mode;
    SetBD2mkvSettings(s);
}

void TBD2mkvEditor::ShowStoredSettings() { m_trackEditing->setChecked(BD2mkvSettings().TrackEditing); }

// Creates and registers the controls from the start panel down to the covers, then wires them. The
// order matters: BuildTop takes the three panels made before it, and the names given to WireCommon
// belong to controls registered further up.
void TBD2mkvEditor::Build(TTabSheet *page, TComponentRegistry &reg)
{
    BuildLogs(reg);
    QWidget *editToolPage = Control("TaS_D2m_BD_LogEditTool");
    if (m_infoLog)
        SetLanguageText(editToolPage, TLanguageTextSlot::TabCaption, TLangText::Component(662));
    m_logEditTool = Memo(reg, editToolPage, QStringLiteral("Mem_D2m_BD_LogEditTool"));

    // Source, target, mode and start.
    const TPathButtons paths = BuildStartPanel(reg, page);
    QWidget *start = m_startPanel;
    auto *grid = qobject_cast<QGridLayout *>(start->layout());
    SetHelpHint(m_target, 211);
    m_pathButtons[0] = paths.SourceFolder;
    m_pathButtons[1] = paths.SourceFile;
    m_pathButtons[2] = paths.TargetFolder;
    m_trackEditing = Check(reg, start, QStringLiteral("ChB_D2m_BD_TrackEditing"), TLangText::Component(639));
    SetLanguageText(m_trackEditing, TLanguageTextSlot::Hint, 'h', 128);
    m_subFolder = Check(reg, start, QStringLiteral("ChB_D2m_BD_FileNameAsSubFolder"), TLangText::Component(545));
    SetLanguageText(m_subFolder, TLanguageTextSlot::Hint, 'h', 210);
    m_start = discui::StartButton(reg, start, QStringLiteral("SpB_D2m_BD_Start"), BlurayPageNames.StartText);
    discui::PlaceModeAndSwitches(grid, 0, 4, m_modeLabel, m_mode, m_start, m_trackEditing, m_subFolder);

    // The m2ts options and the track-edit tools take the start panel's place after Start.
    m_mplsOptions = Panel(reg, page, QStringLiteral("Pan_D2m_BD_mplsOptions"));
    auto *mplsLayout = new QHBoxLayout(m_mplsOptions);
    mplsLayout->setContentsMargins(6, 0, 6, 0);
    m_ignoreRepeated = Check(reg, m_mplsOptions, QStringLiteral("ChB_D2m_BD_mplsOptions_RemoveDuplicate"), TLangText::Component(646));
    m_ignoreFirst = Check(reg, m_mplsOptions, QStringLiteral("ChB_D2m_BD_mplsOptions_IgnoreFirst"), TLangText::Component(647));
    m_ignoreLast = Check(reg, m_mplsOptions, QStringLiteral("ChB_D2m_BD_mplsOptions_IgnoreLast"), TLangText::Component(648));
    // The three boxes share one handler, which is told the box that changed and picks the
    // playlist's setting by it.
    for (QCheckBox *c : {m_ignoreRepeated, m_ignoreFirst, m_ignoreLast}) {
        mplsLayout->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this, c] { SetIgnoreM2tsFiles(c); });
    }
    mplsLayout->addStretch();
    m_trackEditPanel = Panel(reg, page, QStringLiteral("Pan_D2m_BD_TrackEdit"));
    auto *editLayout = new QHBoxLayout(m_trackEditPanel);
    editLayout->setContentsMargins(6, 0, 6, 0);
    auto *demuxTracks = Tool(reg, m_trackEditPanel, QStringLiteral("SpB_D2m_BD_TrackEdit_DemuxTracks"), QStringLiteral("document-export"), TLangText::Help(131));
    SetLanguageText(demuxTracks, TLanguageTextSlot::Caption, TLangText::Own(QStringLiteral("Demux")));
    demuxTracks->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editLayout->addWidget(demuxTracks);
    auto *demuxSubs = Tool(reg, m_trackEditPanel, QStringLiteral("SpB_D2m_BD_TrackEdit_DemuxSubs"), QStringLiteral("media-view-subtitles"), TLangText::Component(658));
    SetLanguageText(demuxSubs, TLanguageTextSlot::Caption, TLangText::Own(QStringLiteral("Subtitles")));
    demuxSubs->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editLayout->addWidget(demuxSubs);
    m_checkedSubs = Check(reg, m_trackEditPanel, QStringLiteral("ChB_D2m_BD_TrackEdit_DemuxCheckedSubs"), TLangText::Own(QStringLiteral("Only checked")));
    editLayout->addWidget(m_checkedSubs);
    auto *convert = Tool(reg, m_trackEditPanel, QStringLiteral("SpB_D2m_BD_TrackEdit_AudioConvert"), QStringLiteral("audio-x-generic"), TLangText::Component(654));
    SetLanguageText(convert, TLanguageTextSlot::Caption, TLangText::Component(654));
    convert->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    editLayout->addWidget(convert);
    auto *eac3toOptions = Edit(reg, m_trackEditPanel, QStringLiteral("LaE_D2m_BD_TrackEdit_eac3toOptions"));
    SetLanguageText(eac3toOptions, TLanguageTextSlot::Placeholder, TLangText::Component(661));
    m_eac3toOptions = eac3toOptions;
    editLayout->addWidget(eac3toOptions, 1);
    editLayout->addWidget(Tool(reg, m_trackEditPanel, QStringLiteral("SpB_D2m_BD_TrackEdit_eac3toOptionsFavs"), QStringLiteral("bookmarks"), TLangText::Help(110)));
    QLabel *formatLabel = NamedLabel(reg, m_trackEditPanel, QStringLiteral("Lbl_D2m_BD_TrackEdit_AudioFormat"),
                                     TLangText::Component(659) + QStringLiteral(":"));
    auto *format = new QComboBox(m_trackEditPanel);
    reg.Register(format, QStringLiteral("CoB_D2m_BD_TrackEdit_AudioFormat"), TComponentKind::ComboBox);
    format->addItems(BDAudioFormats());
    m_audioFormat = format;
    editLayout->addWidget(formatLabel);
    editLayout->addWidget(format);
    m_eac3toOnly[0] = eac3toOptions;
    m_eac3toOnly[1] = format;

    QWidget *top = BuildTop(reg, page, {start, m_mplsOptions, m_trackEditPanel});

    // The tree and covers left, names, track panel and logs right.
    m_split = new QSplitter(Qt::Horizontal, page);
    reg.Register(m_split, QStringLiteral("Spl_BD2mkv"), TComponentKind::Splitter);
    auto *left = new QWidget(m_split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *tree = new TBDDragTree(left);
    m_tree = tree;
    reg.Register(m_tree, QStringLiteral("VST_D2m_BD"), TComponentKind::VirtualStringTree);
    m_model = new TBlurayPlaylistTreeModel(this);
    m_tree->setModel(m_model);
    SetUpTree(300, 150, 40);
    tree->Released = [this](const QModelIndex &i, Qt::MouseButton b) { return TreeReleased(i, b); };
    tree->Moved = [this](const QModelIndex &i) { TreeMoved(i); };
    // Serves both the question and the deed: with apply false it only says whether the drop would
    // be allowed, with apply true DropNode also moves the row.
    tree->Drop = [this](const QModelIndex &dragged, const QModelIndex &target, TBDDropPos pos, bool apply) {
        TBDNode *d = m_model->NodeOf(dragged);
        TBDNode *t = m_model->NodeOf(target);
        // Only rows under the same parent change places, so a track cannot be dragged into another
        // playlist.
        if (!d || !t || d->Parent != t->Parent)
            return false;
        const bool merged = m_merged;
        const bool allowed = d->IsPlaylist() ? BDCanDragPlaylists(Mode(), merged) : BDCanDragTracks(Mode(), merged);
        if (!allowed || m_running || BDDropIndex(m_model->RowOf(d), m_model->RowOf(t), pos) < 0)
            return false;
        return !apply || DropNode(d, t, pos);
    };
    // Without tracking, Qt reports mouse moves only while a button is held, and the hints of
    // TreeMoved would not appear.
    m_tree->viewport()->setMouseTracking(true);
    m_model->CheckClicked = [this](TBDNode *n) { ToggleCheckMark(n); };
    m_model->BatchClicked = [this](TBDNode *n) { ToggleBatchMark(n); };
    leftLayout->addWidget(m_tree, 3);

    m_coverPanel = Panel(reg, left, QStringLiteral("Pan_D2m_BD_Cover"));
    auto *coverLayout = new QVBoxLayout(m_coverPanel);
    coverLayout->setContentsMargins(0, 0, 0, 0);
    auto *coverList = new TBDDragTree(m_coverPanel);
    m_coverList = coverList;
    reg.Register(m_coverList, QStringLiteral("VST_D2m_BD_Cover"), TComponentKind::VirtualStringTree);
    m_covers = new TBlurayCoverModel(this);
    m_coverList->setModel(m_covers);
    m_coverList->setRootIsDecorated(false);
    m_coverList->setHeaderHidden(true);
    m_coverList->setColumnWidth(0, 28);
    SetLanguageText(m_coverList, TLanguageTextSlot::Hint, 'h', 251);
    m_coverList->setDragEnabled(true);
    m_coverList->setAcceptDrops(true);
    m_coverList->setDropIndicatorShown(true);
    m_coverList->setDragDropMode(QAbstractItemView::InternalMove);
    coverList->Released = [this](const QModelIndex &i, Qt::MouseButton b) {
        // The left button is not used for toggling here, since it also drags and selects; another
        // button released over a cover toggles it.
        if (b == Qt::LeftButton)
            return false;
        if (i.isValid())
            ToggleCover(i.row());
        return true;
    };
    coverList->Drop = [this](const QModelIndex &dragged, const QModelIndex &target, TBDDropPos pos, bool apply) {
        if (!dragged.isValid())
            return false;
        // A drop below the last cover has no valid target and is passed as row -1; a negative
        // answer means there is nothing to move.
        const int to = BDCoverDropIndex(dragged.row(), target.isValid() ? target.row() : -1, pos, m_covers->rowCount());
        if (to < 0)
            return false;
        return !apply || DropCover(dragged.row(), target.isValid() ? target.row() : -1, pos);
    };
    auto openCover = [this] {
        const TCover *c = m_covers->CoverAt(m_coverList->currentIndex().row());
        if (c && !TryOpenDocument(c->Path))
            ShowErrorMessage(c->Path);
    };
    connect(m_coverList, &QTreeView::activated, this, openCover);
    coverLayout->addWidget(m_coverList);
    leftLayout->addWidget(m_coverPanel, 1);

    BuildSettings(reg, m_split, ExtCombo);
    PlacePage(page, top, m_split);
    // The page has no signal for its growing.
    OnEvent(page, QEvent::Resize, this, [this](QEvent *) { FitSplitter(); });

    WireCommon(paths, {"ChB_D2m_BD_TrackEditing", "SpB_D2m_BD_TrackEdit_eac3toOptionsFavs",
                       "SpB_D2m_BD_TrackEdit_DemuxTracks", "VST_D2m_BD_Cover", "VST_D2m_BD",
                       "ChB_D2m_BD_mplsOptions_RemoveDuplicate", "ChB_D2m_BD_mplsOptions_IgnoreFirst",
                       "ChB_D2m_BD_mplsOptions_IgnoreLast", "SpB_D2m_BD_TrackEdit_DemuxSubs",
                       "ChB_D2m_BD_TrackEdit_DemuxCheckedSubs", "SpB_D2m_BD_TrackEdit_AudioConvert",
                       "LaE_D2m_BD_TrackEdit_eac3toOptions", "CoB_D2m_BD_TrackEdit_AudioFormat", "Mem_D2m_BD_LogEditTool"});
    BindEditorKeys(m_eac3toOptions, QStringLiteral("Edit - eac3to Options"));

    // Stored at once when the user clicks. Reset also sets this box, but under m_busy, so showing
    // the stored value does not write it again.
    connect(m_trackEditing, &QCheckBox::toggled, this, [this](bool on) {
        if (m_busy)
            return;
        TBD2mkvSettings s = BD2mkvSettings();
        s.TrackEditing = on;
        SetBD2mkvSettings(s);
    });
    BuildTrackEditing();
}

// Moves the divider without changing the sum of both parts: sizes 300 and 700 with a wanted
// position of 400 become 400 and 600. A position that would leave the right part nothing is not
// applied.
void TBD2mkvEditor::FitSplitter()
{
    const QList<int> sizes = m_split->sizes();
    if (sizes.size() != 2)
        return;
    const int total = sizes[0] + sizes[1];
    const int left = BDSplitterPosition(sizes[0], m_split->width());
    if (left != sizes[0] && left < total)
        m_split->setSizes({left, total - left});
}

// The return value is false for the left button and true for the others, whether or not a row was
// hit. A right release on a row toggles its check mark; beside the rows it does nothing.
bool TBD2mkvEditor::TreeReleased(const QModelIndex &i, Qt::MouseButton b)
{
    TBDNode *n = m_model->NodeOf(i);
    if (b == Qt::LeftButton) {
        // A left release on a converting track's batch column stops its conversion.
        if (n && !n->IsPlaylist() && i.column() == TBlurayPlaylistTreeModel::ColBatch && n->Running)
            StopAudioConversion(n);
        return false;
    }
    if (b == Qt::RightButton && n)
        ToggleCheckMark(n);
    return true;
}

void TBD2mkvEditor::TreeMoved(const QModelIndex &i)
{
    // Moving the editions is only possible before they are merged.
    if (!m_disc || Mode() != demMulti || m_merged)
        return;
    // Leaving the rows clears the status line again, so the hint does not outlast the pointer.
    if (i.isValid())
        ShowHelpText(LangHelpText(213), true);
    else
        SetStatusText(StatusColorIdle, QString());
}

// ---------------------------------------------------------------------------------------------
// Paths, mode, options

void TBD2mkvEditor::ApplyLayout()
{
    const TBDPageLayout l = BDPageLayout(Mode());
    ApplyCommonLayout(l);
    m_trackEditing->setEnabled(l.TrackEditingEnabled);
    Show("Pan_SpB_D2m_BD_AddSub", l.AddSubShown);
    Show("Pan_SpB_D2m_BD_TitleProfiles", l.TitleProfilesShown);
}

// ---------------------------------------------------------------------------------------------
// Logs and status

void TBD2mkvEditor::Log(const QString &text, bool clear)
{
    if (clear)
        m_log->clear();
    // The time is added here; AddLogLine takes its line as it stands, for callers that bring a
    // finished one.
    AddLogLine(StampLogLine(text, QTime::currentTime()));
}

void TBD2mkvEditor::AddLogLine(const QString &line)
{
    NoteShownText(TShownTextPlace::Log, line);
    m_log->appendPlainText(line);
    ShowTab(m_logPage);
    FollowLog();
}

// With append the text goes behind the last line, otherwise it takes that line's place, as when
// "12%" becomes "13%". Only an appended text brings the log tab to the front, so a running
// percentage does not pull the user away from another tab.
void TBD2mkvEditor::UpdateLastLogLine(const QString &text, bool append)
{
    // Progress only reaches a loaded page.
    if (!m_logWhite || m_log->document()->isEmpty())
        return;
    NoteShownText(TShownTextPlace::Log, text);
    QTextBlock last = m_log->document()->lastBlock();
    QTextCursor c(last);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::MoveAnchor);
    if (append) {
        c.insertText(text);
        ShowTab(m_logPage);
    } else {
        // Selects from the end of the line back to its start, and inserting then replaces the
        // selection. The paragraph mark stays outside it, so the number of lines does not change.
        c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        c.insertText(text);
    }
}

// Replaces one line by its number, counted from 0; a number past the end is ignored. A line break
// in the new text would add a paragraph and shift the numbers after it.
void TBD2mkvEditor::SetLogLine(int index, const QString &line)
{
    if (!m_logWhite)
        return;
    QTextBlock b = m_log->document()->findBlockByNumber(index);
    if (!b.isValid())
        return;
    NoteShownText(TShownTextPlace::Log, line);
    QTextCursor c(b);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(line);
}

void TBD2mkvEditor::LogEditToolBlock(const QString &number, const QString &output)
{
    m_logEditTool->appendPlainText(QStringLiteral("\n\n-------------------- ") + number
                                   + QStringLiteral(".mpls --------------------\n") + output);
    m_logEditTool->appendPlainText(QString(53, QLatin1Char('-')));
}

// ---------------------------------------------------------------------------------------------
// Start sequence

bool TBD2mkvEditor::TargetUsable(const QString &folder) const
{
    // Asking may create the folder. mkdir makes one level only, so "/a/b/c" becomes usable when
    // "/a/b" exists and is refused otherwise.
    return !folder.isEmpty() && (QFileInfo(folder).isDir() || QDir().mkdir(folder));
}

// Gathers what can be checked before a disc is opened and lets m_sequence decide. m_disc is
// created only when it answers with a real step, so a refused start leaves the page ready for
// another try.
void TBD2mkvEditor::Start()
{
    SetStatusText(StatusColorIdle, QString());
    // A loaded disc blocks a new start until Reset, or the Discard step, has released it.
    if (m_disc)
        return;
    // Each check runs only when the ones before it passed.
    TBDStartChecks c;
    c.SourcePath = m_sourcePath;
    c.TargetPath = m_targetPath;
    c.MinFreeSpaceGiB = m_minFreeSpace;
    if (!c.SourcePath.isEmpty() && !c.TargetPath.isEmpty()) {
        c.TargetUsable = TargetUsable(m_targetPath);
        if (c.TargetUsable)
            c.MissingTools = MissingBlurayTools(BD2mkvSettings(), FindBlurayTools());
        if (c.TargetUsable && c.MissingTools.isEmpty()) {
            m_logWhite = true;
            SetMemoWhite(m_log, true);
            // A limit below 1 switches the test off: 0 passes without looking at the drive, while
            // 50 asks for 50 GiB.
            c.EnoughFreeSpace = m_minFreeSpace < 1 || HasEnoughFreeSpace(m_targetPath, m_minFreeSpace);
        }
    }
    // Listing through eac3to is for folders. A chosen playlist file goes without it even when the
    // setting is on, and the ending is compared without case, so "00800.MPLS" counts as well.
    const bool eac3toListing = BD2mkvSettings().Use_eac3to_mpls_only
                               && !(QFileInfo(m_sourcePath).isFile()
                                    && m_sourcePath.endsWith(QLatin1String(".mpls"), Qt::CaseInsensitive));
    const TBDStartStep step = m_sequence.Begin(c, eac3toListing);
    // A numbered message goes to the status line. Without one, missing programs are reported in a
    // dialog, and the settings page opens only if the user picks that answer.
    if (step == TBDStartStep::Stop) {
        if (m_sequence.MessageNumber() > 0)
            Status(m_sequence.MessageIsWarning() ? StatusColorWarning : StatusColorError,
                   LangDialogText(m_sequence.MessageNumber()));
        else if (!c.MissingTools.isEmpty()
                 && ExternalProgramsNotFound(MissingToolsText(c.MissingTools)) == mvoSetExternProg)
            if (ISettings *settings = Features().Settings)
                settings->OpenSettingsPage(9);
        return;
    }
    if (step == TBDStartStep::None)
        return;
    m_userStart = true;
    // The flag clears the log, so the lines of an earlier try are gone before the first line of
    // this one.
    Log(LangDialogText(186), true);
    m_disc = std::make_unique<TBD2mkv>(m_sourcePath);
    Step(step);
}

// Carries out one step and no more. Scan and the two result methods call it again with the
// follow-up step, so the chain continues from there and not from a loop here.
void TBD2mkvEditor::Step(TBDStartStep step)
{
    switch (step) {
    case TBDStartStep::None:
    case TBDStartStep::Stop:
        return;
    case TBDStartStep::ListPlaylists: {
        // While the worker runs, the start panel is locked and Reset stays open as the way to
        // break off.
        m_start->setEnabled(false);
        m_reset->setEnabled(true);
        m_settingsPanel->setEnabled(true);
        m_startPanel->setEnabled(false);
        Log(LangDialogText(190));
        StartWorker(NewWorker(btt_eac3to_mplsList));
        return;
    }
    case TBDStartStep::Scan:
        Scan();
        return;
    case TBDStartStep::Identify:
        m_start->setEnabled(false);
        m_reset->setEnabled(true);
        m_settingsPanel->setEnabled(true);
        m_startPanel->setEnabled(false);
        Log(LangDialogText(192) + QStringLiteral(": "));
        StartWorker(NewWorker(btt_MTXIdentify));
        return;
    case TBDStartStep::Fill:
        Fill();
        return;
    case TBDStartStep::Reset: {
        // Everything to be shown is copied first: Reset also resets m_sequence, and the messages
        // would be lost with it.
        const QString error = m_sequence.ErrorText();
        const bool eac3to = m_sequence.Eac3toError();
        const int message = m_sequence.MessageNumber();
        const bool warning = m_sequence.MessageIsWarning();
        Reset();
        if (!error.isEmpty()) {
            if (eac3to)
                ExternalToolError(QStringLiteral("eac3to"), error);
            else
                ShowErrorMessage(error);
        }
        if (message > 0)
            Status(warning ? StatusColorWarning : StatusColorError, LangDialogText(message));
        return;
    }
    case TBDStartStep::Discard:
        // Lighter than Reset: it releases the disc and empties the log but stops no worker. With
        // m_disc empty, Start no longer returns early.
        Status(StatusColorWarning, LangDialogText(m_sequence.MessageNumber()));
        m_disc.reset();
        m_logWhite = false;
        SetMemoWhite(m_log, false);
        m_log->clear();
        return;
    }
}

// Runs in the window's own thread under a wait cursor, so the page does not react until the disc
// has been read.
void TBD2mkvEditor::Scan()
{
    Log(LangDialogText(187));
    {
        TWaitCursor wait;
        m_disc->ScanBluray();
    }
    Log(LangDialogText(188));
    // Counted before the filter below, so the sequence can tell a disc without playlists from one
    // whose playlists all have a single clip. With five playlists, two of them with several clips,
    // it receives 5 and 2 in multi-edition mode.
    const int found = m_disc->Playlists.Count();
    int multiClip = 0;
    if (Mode() == demMulti) {
        // Single-clip playlists cannot make an edition of a segment map.
        for (int i = m_disc->Playlists.Count() - 1; i >= 0; --i)
            if (m_disc->GetPlaylist(i)->ClipList.size() <= 1)
                m_disc->Playlists.Delete(i);
        multiClip = m_disc->Playlists.Count();
    }
    Step(m_sequence.Scanned(m_disc->ErrorText, found, multiClip, Mode(),
                            BD2mkvSettings().mplsIdentify_directly));
}

void TBD2mkvEditor::PlaylistsListed(const TBDTaskResult &result)
{
    // A report can arrive after Reset has released the disc; there is nothing left for it to
    // continue.
    if (!m_disc)
        return;
    // A worker error is eac3to's own unless an exception ended the task.
    Step(m_sequence.Listed(result.ErrorText, result.FailureText.isEmpty() ? 1 : 0, result.Cancelled));
}

void TBD2mkvEditor::PlaylistsIdentified(const TBDTaskResult &result)
{
    if (!m_disc)
        return;
    // The failure is shown but does not decide the next step; only the cancel flag reaches the
    // sequence.
    ShowFailure(result.FailureText);
    Step(m_sequence.Identified(result.Cancelled));
}

// Brings the page from the start panel to the loaded disc: locks the paths, shows the panels of
// the mode, fills covers and tree, and last lets the current row set its controls. One copy of the
// settings is used throughout, so the choices in here agree with each other.
void TBD2mkvEditor::Fill()
{
    const TBD2mkvSettings s = BD2mkvSettings();
    const TDiscEditMode mode = s.BDEditMode;
    {
        TBusy busy(m_busy);
        m_startPanel->setEnabled(true);
        // With track editing on, outside one-click mode, the track-edit panel is shown and the
        // path fields are hidden to make room for it.
        const bool hideSources = s.TrackEditing && mode != dem1Click;
        for (QWidget *w : {static_cast<QWidget *>(m_source), static_cast<QWidget *>(m_target), m_pathButtons[0],
                           m_pathButtons[1], m_pathButtons[2]}) {
            w->setVisible(!hideSources);
            // Disabled even where they stay visible: the paths belong to the loaded disc until
            // Reset opens them again.
            w->setEnabled(false);
        }
        for (QWidget *w : {static_cast<QWidget *>(m_modeLabel), static_cast<QWidget *>(m_mode),
                           static_cast<QWidget *>(m_trackEditing), static_cast<QWidget *>(m_subFolder)})
            w->setVisible(false);
        m_mplsOptions->setVisible(true);
        m_trackEditPanel->setVisible(hideSources);
        m_tree->setEnabled(true);
        m_logWhite = true;
        SetMemoWhite(m_log, true);
        m_start->setEnabled(false);
        m_reset->setEnabled(true);
        m_settingsPanel->setEnabled(true);
        if (s.Use_eac3to_mpls_only) {
            m_logEditTool->appendPlainText(QStringLiteral("-------------------- Bluray --------------------"));
            m_logEditTool->appendPlainText(m_disc->Eac3toListing);
            m_logEditTool->appendPlainText(QString(50, QLatin1Char('-')));
        }
        m_disc->TargetFolder = m_targetPath;
        if (mode == dem1Click) {
            // One-click mode offers no choice by row, so each playlist is checked and named here
            // and the MKV button can work right away.
            for (Tmpls_Data *p : m_disc->Playlists) {
                p->Checked = true;
                p->OutputName = BDOneClickOutputName(*p);
            }
            Enable("SpB_D2m_BD_MKV", !m_disc->Playlists.IsEmpty());
        } else {
            // The options and the audio format apply to eac3to alone, so they are hidden when
            // another track tool is set.
            const bool eac3to = s.TrackEditTool == teteac3to;
            for (const char *name : {"LaE_D2m_BD_TrackEdit_eac3toOptions", "SpB_D2m_BD_TrackEdit_eac3toOptionsFavs",
                                     "Lbl_D2m_BD_TrackEdit_AudioFormat", "CoB_D2m_BD_TrackEdit_AudioFormat"})
                if (QWidget *w = Control(name))
                    w->setVisible(eac3to);
        }
        if (!m_disc->Covers.IsEmpty()) {
            m_covers->Fill(m_disc.get());
            m_coverList->setEnabled(true);
            m_coverPanel->setVisible(true);
        }
        m_model->Fill(m_disc.get(), mode);
        m_tree->setFocus();
        m_userStart = false;
    }
    // The first row is current without a change of row: its focus handler runs here (info,
    // identification, the controls of a focused playlist).
    if (m_model->RootCount() > 0 && !m_tree->currentIndex().isValid())
        m_tree->setCurrentIndex(m_model->IndexOf(m_model->Root(0)));
    ShowCurrentNode();
}

// ---------------------------------------------------------------------------------------------
// Reset

void TBD2mkvEditor::StopWorker()
{
    // The page's worker goes first, then the tool runs this page started, then the workers of the
    // track editing. Callers release the disc afterwards, so nothing that reads it may still be
    // running.
    if (m_thread)
        m_thread->CancelAndWait();
    ToolRuns().StopRunsOf(this);
    StopEditWorkers();
}

// Takes the page back to its state before Start. Its order matters: first stop what reads the
// disc, then forget the pending work, then empty the models, and release the disc at the end.
void TBD2mkvEditor::Reset()
{
    StopWorker();
    // Actions waiting for an identification are dropped without being run, as their playlists are
    // about to go.
    m_identifying.clear();
    m_sequence.Reset();
    // Set directly and not through SetRunning, which would run the held track changes on a disc
    // that is being given up; they are discarded below.
    m_running = false;
    m_batchAfterConversions = false;
    m_heldTrackChanges.clear();
    m_workerPlaylist = nullptr;
    m_prepared = {};
    m_merged = false;
    {
        // Unchecking the boxes fires their handlers; m_busy keeps these from writing to a playlist
        // or to the settings.
        TBusy busy(m_busy);
        m_model->Clear();
        m_coverList->setEnabled(false);
        m_covers->Fill(nullptr);
        m_coverPanel->setVisible(false);
        ClearPage({"SpB_D2m_BD_Multi", "SpB_D2m_BD_RunBatch", "SpB_D2m_BD_MKV", "SpB_D2m_BD_UserExit", "SpB_D2m_BD_AddSub",
                   "SpB_D2m_BD_PlayOpen", "SpB_D2m_BD_Cutting", "SpB_D2m_BD_TitleProfiles",
                   "SpB_D2m_BD_MKV_EditionName"});
        for (QLineEdit *e : {m_fileName, m_fileTitle, m_edition})
            e->setEnabled(false);
        m_logEditTool->clear();
        m_logWhite = false;
        SetMemoWhite(m_log, false);
        m_start->setEnabled(true);
        for (QWidget *w : {static_cast<QWidget *>(m_source), static_cast<QWidget *>(m_target), m_pathButtons[0],
                           m_pathButtons[1], m_pathButtons[2], static_cast<QWidget *>(m_mode),
                           static_cast<QWidget *>(m_modeLabel), static_cast<QWidget *>(m_subFolder)}) {
            w->setVisible(true);
            w->setEnabled(true);
        }
        m_trackEditing->setVisible(true);
        m_trackEditing->setEnabled(Mode() != dem1Click);
        m_trackEditing->setChecked(BD2mkvSettings().TrackEditing);
        for (QCheckBox *c : {m_ignoreRepeated, m_ignoreFirst, m_ignoreLast}) {
            c->setChecked(false);
            c->setEnabled(false);
        }
        m_mplsOptions->setVisible(false);
        m_trackEditPanel->setVisible(false);
        m_startPanel->setEnabled(true);
    }
    // Gives up the page's share only. A worker keeps its own through DiscHold, so the data lives
    // until the last holder is gone.
    m_disc.reset();
}

// ---------------------------------------------------------------------------------------------
// Focus, names, m2ts options

TBDNode *TBD2mkvEditor::CurrentNode() const { return m_model->NodeOf(m_tree->currentIndex()); }

// Starts mkvmerge and returns at once; then is called later, when the result is in the playlist.
// It also runs when the identification failed, so a caller that needs the data must test
// Identified. It is dropped when the run was stopped or could not start, or when another run has
// begun.
void TBD2mkvEditor::identifyPlaylist(Tmpls_Data *p, std::function<void()> then)
{
    // One read a playlist: what a second asks for follows the first.
    const bool reading = m_identifying.contains(p);
    // The operator creates a missing entry, so the look for a read under way had to come before
    // it. An entry stands for such a read even when nobody waits on it.
    QList<std::function<void()>> &waiting = m_identifying[p];
    if (then)
        waiting.append(std::move(then));
    if (reading)
        return;
    const QString file = p->File;
    const TToolRun *started = StartMTX(
        QStringLiteral("mkvmerge"), file, this, std::make_shared<TMTX>(),
        [file](TMTX &mtx) { return mtx.IdentifyFull(file); },
        [this, p, file](TMTX &mtx, bool ok, const TToolRunEnd &end) {
            // Taken out before anything else, so the playlist no longer counts as being read and a
            // waiting action may ask again. The playlist pointer is used only after the tree has
            // confirmed it, because the playlist may have been removed in the meantime.
            const QList<std::function<void()>> follow = m_identifying.take(p);
            // A run of the page's worker that started meanwhile reads the playlists and
            // identifies them itself.
            if (!m_disc || !m_model->PlaylistNode(p) || m_running)
                return;
            if (end.Stopped) {
                // What mkvmerge left unread says nothing of the playlist: the stop is what happened.
                SetStatusText(StatusColorWarning, BDIdentifyStoppedText(file), true);
                return;
            }
            // The result is stored and described before the waiting actions run, since they read
            // it.
            p->TakeIdentify(mtx, ok);
            p->BuildDescriptions();
            m_model->Refresh();
            for (const std::function<void()> &f : follow)
                f();
        });
    if (started)
        return;
    // No run was started, so the entry goes again; left in place, it would make later requests
    // wait for an end that never comes.
    m_identifying.remove(p);
    RefusedWhileToolRuns({file});
}

// Brings the page in line with the current row: names, m2ts boxes, info text, and the buttons that
// the mode and the state of the playlist allow. Without a row or a disc it only switches things
// off.
void TBD2mkvEditor::FocusChanged()
{
    TBDNode *n = CurrentNode();
    if (!n || !m_disc) {
        Enable("SpB_D2m_BD_PlayOpen", false);
        ShowTrackPanel(nullptr);
        EnableTrackTools(nullptr);
        return;
    }
    const TDiscEditMode mode = Mode();
    const bool running = m_running;
    Tmpls_Data *p = n->Playlist;
    Enable("SpB_D2m_BD_PlayOpen", true);
    m_info->clear();
    ShowTab(m_infoPage);
    // The m2ts choice is open until the tracks are prepared (batch) or the editions merged.
    const bool choiceOpen = mode == demBatch ? !p->Checked : mode == demMulti ? !m_merged : true;
    // Each box also needs its own finding: in batch mode an unchecked playlist whose first clip is
    // short, and nothing else, opens the second box alone.
    m_ignoreRepeated->setEnabled(choiceOpen && p->RepeatedClipFound);
    m_ignoreFirst->setEnabled(choiceOpen && p->FirstClipShort);
    m_ignoreLast->setEnabled(choiceOpen && p->LastClipShort);
    m_ignoreRepeated->setChecked(p->IgnoreRepeatedClips);
    m_ignoreFirst->setChecked(p->IgnoreFirstClip);
    m_ignoreLast->setChecked(p->IgnoreLastClip);
    const bool first = !m_disc->Playlists.IsEmpty() && m_disc->Playlists.First() == p;
    m_fileName->setText(p->OutputName);
    m_fileTitle->setText(p->TitleText);
    m_fileName->setEnabled(!running);
    m_fileTitle->setEnabled(!running);
    if (n->IsPlaylist()) {
        // Its tracks come when mkvmerge has read it: shown then, while it is still the row.
        if (!p->Identified)
            identifyPlaylist(p, [this, p] {
                const TBDNode *now = CurrentNode();
                if (now && now->IsPlaylist() && now->Playlist == p)
                    m_info->setPlainText(BDPlaylistInfoText(*p, Mode() == demMulti && m_merged));
            });
        // Shows what is known right now; a read started above replaces the text when it ends.
        m_info->setPlainText(BDPlaylistInfoText(*p, mode == demMulti && m_merged));
        ShowTrackPanel(nullptr);
        if (mode == demBatch) {
            // During a run the button is left as it is, so moving through the rows cannot switch
            // it on again.
            if (!running)
                Enable("SpB_D2m_BD_MKV", p->Checked);
            // In batch mode Checked means that the tracks of the playlist are prepared, and these
            // tools work on those tracks.
            Enable("SpB_D2m_BD_AddSub", p->Checked);
            Enable("SpB_D2m_BD_Cutting", p->Checked);
            Enable("SpB_D2m_BD_TitleProfiles", p->Checked);
        } else if (mode == demMulti) {
            m_edition->setEnabled(!running);
            Enable("SpB_D2m_BD_MKV_EditionName", !running);
            m_edition->setText(p->EditionName);
            // In multi-edition mode the title profiles are offered on the first playlist only, not
            // on the other playlist rows.
            Enable("SpB_D2m_BD_TitleProfiles", first);
        }
        m_coverPanel->setVisible(!m_disc->Covers.IsEmpty());
    } else {
        ShowTrackPanel(n);
        Enable("SpB_D2m_BD_AddSub", true);
        Enable("SpB_D2m_BD_TitleProfiles", true);
        if (!n->Track->PID.isEmpty())
            m_info->setPlainText(QStringLiteral("PID: ") + n->Track->PID + QLatin1Char('\n') + n->Track->CoreDescription);
        if (mode == demBatch) {
            if (!running)
                Enable("SpB_D2m_BD_MKV", true);
            Enable("SpB_D2m_BD_Cutting", true);
        } else if (mode == demMulti) {
            m_edition->setEnabled(!running);
            Enable("SpB_D2m_BD_MKV_EditionName", !running);
            m_edition->setText(p->EditionName);
        }
        m_coverPanel->setVisible(false);
    }
    EnableTrackTools(n);
}

// Passes the choice to the playlist and refreshes text and tree. A checked playlist of batch mode
// is left alone, because its tracks were built with the choice made before.
void TBD2mkvEditor::SetIgnoreM2tsFiles(QCheckBox *box)
{
    TBDNode *n = CurrentNode();
    if (m_busy || !n || !m_disc || (n->Playlist->Checked && Mode() == demBatch))
        return;
    Tmpls_Data *p = n->Playlist;
    if (box == m_ignoreRepeated)
        p->SetIgnoreRepeatedClips(box->isChecked());
    else if (box == m_ignoreFirst)
        p->SetIgnoreFirstClip(box->isChecked());
    else if (box == m_ignoreLast)
        p->SetIgnoreLastClip(box->isChecked());
    // Set only after the playlist has been changed; from here on the page just shows the new
    // state.
    TBusy busy(m_busy);
    m_info->setPlainText(BDPlaylistInfoText(*p, Mode() == demMulti && m_merged));
    m_model->Refresh();
}

// In multi-edition mode the playlists end up in one file, so they share one name; in the other
// modes the name belongs to the current playlist. The text passes through CleanFileName because it
// becomes part of a file name.
void TBD2mkvEditor::SetOutputFileName()
{
    TBDNode *n = CurrentNode();
    if (m_busy || !n)
        return;
    const QString cleaned = CleanFileName(CleanBDOutputName);
    if (Mode() == demMulti)
        for (Tmpls_Data *p : m_disc->Playlists)
            p->OutputName = cleaned;
    else
        n->Playlist->OutputName = cleaned;
}

void TBD2mkvEditor::SetOutputTitle()
{
    TBDNode *n = CurrentNode();
    if (m_busy || !n)
        return;
    // Shared in multi-edition mode like the file name, but taken as typed, since a title is not
    // bound by the rules for file names.
    if (Mode() == demMulti)
        for (Tmpls_Data *p : m_disc->Playlists)
            p->TitleText = m_fileTitle->text();
    else
        n->Playlist->TitleText = m_fileTitle->text();
}

void TBD2mkvEditor::SetEditionName()
{
    TBDNode *n = CurrentNode();
    if (m_busy || !n)
        return;
    // Set for the current playlist in multi-edition mode too: unlike file name and title, each
    // edition has its own.
    n->Playlist->EditionName = m_edition->text();
}

// ---------------------------------------------------------------------------------------------
// Marks, moves, covers

void TBD2mkvEditor::ToggleCheckMark(TBDNode *node)
{
    if (!node || !m_disc || m_running)
        return;
    Tmpls_Data *p = node->Playlist;
    // What a click means depends on the mode, the kind of row, the check state and the merge; the
    // decision is made in one place and only carried out here.
    switch (BDCheckAction(Mode(), !node->IsPlaylist(), p->Checked, m_merged)) {
    case TBDCheckAction::Nothing:
        return;
    case TBDCheckAction::ToggleTrack:
        node->Track->Selected = !node->Track->Selected;
        break;
    case TBDCheckAction::TogglePlaylist:
        p->Checked = !p->Checked;
        if (Mode() == demMulti) {
            // The multi-edition preparation builds its tracks from the identification.
            if (p->Checked && !p->Identified)
                identifyPlaylist(p, {});
            // Counted along in steps of one instead of anew, and kept from going below 0. The
            // button needs two editions: the second check switches it on, and going back to one
            // switches it off.
            m_disc->SelectedPlaylistCount = qMax(0, m_disc->SelectedPlaylistCount + (p->Checked ? 1 : -1));
            Enable("SpB_D2m_BD_Multi", m_disc->SelectedPlaylistCount > 1);
        }
        break;
    case TBDCheckAction::PrepareTracks:
        // PrepareTracks tests the name field, which shows the current row, so this row has to be
        // current before the call.
        m_tree->setCurrentIndex(m_model->IndexOf(node));
        PrepareTracks(node);
        break;
    }
    m_model->Refresh();
}

// Only a prepared playlist of batch mode can be marked. The count moves with each mark, because
// RunBatch and BatchFinished go by the count and do not look through the marks.
void TBD2mkvEditor::ToggleBatchMark(TBDNode *node)
{
    if (!node || !node->IsPlaylist() || Mode() != demBatch || !node->Playlist->Checked || m_running)
        return;
    Tmpls_Data *p = node->Playlist;
    p->BatchMark = !p->BatchMark;
    SetBatchCount(m_batchCount + (p->BatchMark ? 1 : -1));
    m_model->Refresh();
}

// Moves the entry in the disc's list first and the tree row after it. The conditions are tested
// again here, so a caller need not have asked the drag callback before.
bool TBD2mkvEditor::DropNode(TBDNode *node, TBDNode *target, TBDDropPos pos)
{
    if (!node || !target || !m_disc || m_running || node->Parent != target->Parent)
        return false;
    const bool allowed = node->IsPlaylist() ? BDCanDragPlaylists(Mode(), m_merged) : BDCanDragTracks(Mode(), m_merged);
    const int from = m_model->RowOf(node);
    const int to = BDDropIndex(from, m_model->RowOf(target), pos);
    if (!allowed || to < 0)
        return false;
    if (node->IsPlaylist()) {
        // Tree rows are translated into positions of the disc's list through the playlist objects,
        // so the move is right even where the two numberings differ.
        const int dataFrom = m_disc->Playlists.IndexOf(node->Playlist);
        const int dataTo = m_disc->Playlists.IndexOf(m_model->Root(to)->Playlist);
        if (dataFrom < 0 || dataTo < 0 || !m_disc->Playlists.Move(dataFrom, dataTo))
            return false;
    } else {
        TOwningList<TTrack_Data> &tracks = node->Playlist->Tracks;
        const int dataFrom = tracks.IndexOf(node->Track);
        const int dataTo = tracks.IndexOf(node->Parent->Children[size_t(to)]->Track);
        if (dataFrom < 0 || dataTo < 0 || !tracks.Move(dataFrom, dataTo))
            return false;
    }
    // Reached only after the list has been changed; a refused move returns earlier with tree and
    // list both as they were.
    m_model->MoveRow(node->Parent, from, to);
    return true;
}

bool TBD2mkvEditor::DropCover(int from, int target, TBDDropPos pos)
{
    // Uses the same function as the drag callback, so what was shown as a possible drop is also
    // what happens.
    const int to = BDCoverDropIndex(from, target, pos, m_covers->rowCount());
    return to >= 0 && m_covers->Move(from, to);
}

void TBD2mkvEditor::ToggleCover(int row) { m_covers->Toggle(row); }

// ---------------------------------------------------------------------------------------------
// Runs

TBD2mkvThread *TBD2mkvEditor::NewWorker(TBDThreadTask task)
{
    auto *w = new TBD2mkvThread(this, m_disc.get(), this);
    // The worker shares the ownership of the disc, so the page may let go of it without pulling
    // the data away.
    w->DiscHold = m_disc;
    w->Task = task;
    // The options are filled in here, in the page's thread, before the worker begins.
    FillRunOptions(w->Options);
    return w;
}

// Starts any worker of the page and handles its end in one place. By then a task has usually
// reported; the end handler installs prepared tracks, and steps in for a task that ended without a
// report so that the page does not stay locked.
void TBD2mkvEditor::StartWorker(TBD2mkvThread *worker)
{
    if (PrepareWorker)
        PrepareWorker(worker);
    m_thread = worker;
    m_everStarted = true;
    // Override cursors are stacked, so each one set here needs exactly one restore. That is why
    // the end handler restores before it asks whether the worker is still the current one.
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const TBDThreadTask task = worker->Task;
    connect(worker, &TWorkerThread::Ended, this, [this, task](TWorkerThread *ended) {
        QGuiApplication::restoreOverrideCursor();
        // An older worker's end says nothing about the run that followed it.
        if (ended != m_thread.data())
            return;
        // The prepared tracks go into their playlist once the worker has also written the
        // chapters: only then is the playlist the page's alone again.
        if (m_running && task == btt_TracksPrepare) {
            auto *w = static_cast<TBD2mkvThread *>(ended);
            // The result must belong to the playlist this page is waiting for, and the disc must
            // still be loaded; otherwise the tracks are not installed.
            const bool ok = m_prepared.Success && m_prepared.Playlist == m_workerPlaylist && m_disc;
            if (ok && m_prepared.Tracks)
                TBD2mkvThread::InstallTracks(m_workerPlaylist, *m_prepared.Tracks);
            // After a success this is the output of the track tool in use, after a failure the
            // worker's error text. It is logged only when track editing is on.
            const QString output = ok ? (w->Options.Bluray.TrackEditTool == teteac3to ? w->Eac3toOutput()
                                                                                     : w->TsMuxeROutput())
                                      : w->ErrorText();
            m_prepared = {};
            // For a cancelled worker the failure text is withheld, so a stop by the user is not
            // shown as a failure.
            PrepareTracksFinished(ok, w->Cancelled() ? QString() : w->FailureText());
            if (m_workerPlaylist && w->Options.Bluray.TrackEditing && !output.isEmpty())
                LogEditToolBlock(m_workerPlaylist->Number, output);
        }
        // A run whose worker ended without its end call (cancelled before it began, or a
        // task the worker does not run) still gives the page back.
        if (m_running && m_disc && task == m_run.Task) {
            // Marked as cancelled so that MuxFinished and BatchFinished report a stop and no
            // success.
            TBDTaskResult end;
            end.Cancelled = true;
            switch (task) {
            case btt_MultiPrepare: MultiPrepareFinished(end); break;
            case btt_EditMode:
                if (m_run.BatchTask == bmtMuxBatch && Mode() == demBatch)
                    BatchFinished(end);
                else
                    MuxFinished(end);
                break;
            default: break;
            }
        }
        // A listing or identification that never reported leaves no half-started page.
        if (m_disc && ((task == btt_eac3to_mplsList && m_sequence.State() == TBDStartSequence::Listing)
                       || (task == btt_MTXIdentify && m_sequence.State() == TBDStartSequence::Identifying)))
            Step(task == btt_eac3to_mplsList ? m_sequence.Listed(QString(), 0, true) : m_sequence.Identified(true));
    });
    worker->start();
}

bool TBD2mkvEditor::BeginRun(const TBDRunRequest &request)
{
    // Request and flag are set before the worker starts, because its end handler and PlaylistInRun
    // decide by them.
    m_run = request;
    m_running = true;
    if (m_disc)
        EnableTrackTools(CurrentNode());
    // When this callback is set it takes over the whole start: no worker is created here, and its
    // answer is passed on.
    if (StartRun)
        return StartRun(request);
    TBD2mkvThread *w = NewWorker(request.Task);
    w->BatchTask = request.BatchTask;
    w->Playlist = request.Playlist;
    StartWorker(w);
    return true;
}

// Tells whether the current run uses the playlist, so that others can stay editable. In a batch
// run with one playlist marked and another not, only the marked one gives true; whatever is not
// told apart here falls through to true, the cautious answer.
bool TBD2mkvEditor::PlaylistInRun(const Tmpls_Data *playlist) const
{
    if (!m_running)
        return false;
    if (m_run.Task == btt_TracksPrepare)
        return playlist == m_run.Playlist;
    if (m_run.Task == btt_EditMode && Mode() == demBatch) {
        if (m_run.BatchTask == bmtMuxSingle)
            return playlist == m_run.Playlist;
        if (m_run.BatchTask == bmtMuxBatch)
            return playlist && playlist->Checked && playlist->BatchMark;
    }
    // One-click, multi-edition: every playlist.
    return true;
}

// Adds up conversions, not playlists: marked playlists with one and two open conversions give 3. A
// playlist without a mark does not count, since the batch run passes it by.
int TBD2mkvEditor::PendingBatchConversions() const
{
    int pending = 0;
    if (m_disc)
        for (const Tmpls_Data *p : m_disc->Playlists)
            if (p->Checked && p->BatchMark)
                pending += p->PendingConversions;
    return pending;
}

// Switches the flag together with the buttons that follow it. At the end of a run it also carries
// out the track changes that were held back while the worker used the data.
void TBD2mkvEditor::SetRunning(bool running)
{
    m_running = running;
    Enable("SpB_D2m_BD_UserExit", running);
    // The track tools follow (they are off for a playlist a run reads).
    if (m_disc)
        EnableTrackTools(CurrentNode());
    if (!running) {
        // Moved out before the loop, because a change may hold back another one or start a run,
        // and that must not alter the list being walked. The clear() puts the member into a known
        // empty state after the move.
        const auto held = std::move(m_heldTrackChanges);
        m_heldTrackChanges.clear();
        for (const auto &change : held)
            change();
    }
}

// Gets the tracks of one playlist built by a worker. If the playlist has not been identified, it
// only asks for that and returns; the callback then calls it a second time.
void TBD2mkvEditor::PrepareTracks(TBDNode *node)
{
    if (m_fileNameAsSubFolder && m_fileName->text().isEmpty()) {
        Status(StatusColorError, LangDialogText(134));
        m_fileName->setFocus();
        return;
    }
    Tmpls_Data *p = node->Playlist;
    // The tracks are built from the identification; a playlist that was already the current
    // row when the page was filled has not been identified by a focus change.
    if (!p->Identified) {
        identifyPlaylist(p, [this, p] {
            // The callback also comes after a failed read. Testing again here ends the matter with
            // a message instead of starting the same read over.
            if (!p->Identified) {
                Status(StatusColorError, m_disc->ErrorText);
                return;
            }
            // The node is looked up anew, because the tree may have changed during the read and
            // the old pointer may be stale.
            if (TBDNode *again = m_model->PlaylistNode(p))
                PrepareTracks(again);
        });
        return;
    }
    // Set before the worker starts; PrepareTracksFinished takes it back if the preparation fails.
    p->Checked = true;
    m_workerPlaylist = p;
    m_tree->setEnabled(false);
    m_fileName->setEnabled(false);
    SetRunning(true);
    Enable("SpB_D2m_BD_RunBatch", false);
    BeginRun({btt_TracksPrepare, bmtDemux, p});
}

void TBD2mkvEditor::TracksPrepared(Tmpls_Data *playlist, std::shared_ptr<TBDTrackList> tracks,
                                   const TBDTaskResult &result)
{
    // A report for another playlist, or one arriving after Reset, is dropped.
    if (!m_disc || playlist != m_workerPlaylist)
        return;
    // Kept until the worker has ended (it still writes the playlist's chapters).
    m_prepared.Playlist = playlist;
    m_prepared.Tracks = std::move(tracks);
    m_prepared.Success = result.Success;
}

// Gives the page back after a preparation. On success the track rows are added and the m2ts boxes
// closed; on failure the check mark goes, so the same click can start another try.
void TBD2mkvEditor::PrepareTracksFinished(bool success, const QString &failure)
{
    SetRunning(false);
    ShowFailure(failure);
    m_fileName->setEnabled(true);
    SetBatchCount(m_batchCount);
    Enable("SpB_D2m_BD_AddSub", success);
    Tmpls_Data *p = m_workerPlaylist;
    TBDNode *node = p ? m_model->PlaylistNode(p) : nullptr;
    if (node) {
        if (success) {
            // The tracks have been installed by the end handler before this call, so the child
            // rows are built from the new list.
            m_model->FillTrackNodes(node);
            m_tree->expand(m_model->IndexOf(node));
            for (const char *b : {"SpB_D2m_BD_MKV", "SpB_D2m_BD_Cutting", "SpB_D2m_BD_TitleProfiles"})
                Enable(b, true);
            Log(QStringLiteral("----- ") + LangDialogText(138) + QStringLiteral(" -----"));
            for (QCheckBox *c : {m_ignoreRepeated, m_ignoreFirst, m_ignoreLast})
                c->setEnabled(false);
        } else {
            p->Checked = false;
            // The line before the frame says what went wrong.
            const QString why = LastLogLine();
            Log(QStringLiteral("--------------- ") + LangDialogText(197) + QStringLiteral(" ---------------"));
            // A failure text has already been shown by ShowFailure and is not covered by a second
            // message.
            if (failure.isEmpty())
                ShowRunEnd(StatusColorError, why);
        }
    }
    m_model->Refresh();
    m_tree->setEnabled(m_disc != nullptr);
    m_tree->setFocus();
}

// Merges the checked playlists into editions through a worker. Once m_merged is set this returns
// at once, so it runs a single time for a loaded disc unless it fails.
void TBD2mkvEditor::StartMultiEditionPrepare()
{
    if (!m_disc || m_running || Mode() != demMulti || m_merged)
        return;
    // The key action calls this directly without going through the button, so the button's state
    // has to be tested here; it carries the rule that at least two playlists are checked.
    QWidget *button = Control("SpB_D2m_BD_Multi");
    if (!button || !button->isEnabled() || !OutputReady())
        return;
    // The preparation builds the editions from the identifications: not while mkvmerge still
    // reads a playlist for the page.
    QStringList reading;
    for (const Tmpls_Data *p : m_identifying.keys())
        reading << p->File;
    // Going on depends on RefusedWhileToolRuns: when it answers false, the start continues even
    // though the list was not empty.
    if (!reading.isEmpty() && RefusedWhileToolRuns(reading))
        return;
    m_tree->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(m_fileName), static_cast<QWidget *>(m_fileTitle),
                       static_cast<QWidget *>(m_edition), Control("SpB_D2m_BD_MKV_EditionName"), button})
        if (w)
            w->setEnabled(false);
    SetRunning(true);
    Log(QStringLiteral("{----------------- ") + LangDialogText(207) + QStringLiteral(" -------------------}"));
    BeginRun({btt_MultiPrepare, bmtDemux, nullptr});
}

// On success the unchecked playlists leave the tree and the disc, and the first remaining one is
// opened with its tracks. On failure the button comes back for another try.
void TBD2mkvEditor::MultiPrepareFinished(const TBDTaskResult &end)
{
    SetRunning(false);
    if (!m_disc)
        return;
    ShowFailure(end.FailureText);
    Enable("SpB_D2m_BD_AddSub", end.Success);
    m_merged = end.Success;
    m_model->SetMerged(m_merged);
    if (end.Success) {
        // Backwards, as removing a row shifts the ones behind it. The rows go before the playlists
        // are deleted below, because the test and the nodes both use the playlists.
        for (int r = m_model->RootCount() - 1; r >= 0; --r)
            if (!m_model->Root(r)->Playlist->Checked)
                m_model->RemoveNode(m_model->Root(r));
        TBD2mkvThread::RemoveUncheckedPlaylists(m_disc.get());
        if (m_model->RootCount() > 0) {
            TBDNode *first = m_model->Root(0);
            m_model->FillTrackNodes(first);
            m_tree->expand(m_model->IndexOf(first));
            m_tree->setCurrentIndex(m_model->IndexOf(first));
        }
        Enable("SpB_D2m_BD_MKV", true);
        Enable("SpB_D2m_BD_TitleProfiles", true);
        Log(QStringLiteral("----- ") + LangDialogText(138) + QStringLiteral(" -----"));
        for (QCheckBox *c : {m_ignoreRepeated, m_ignoreFirst, m_ignoreLast})
            c->setEnabled(false);
        m_fileName->setEnabled(true);
        m_edition->setEnabled(true);
    } else {
        Enable("SpB_D2m_BD_Multi", true);
        Log(QStringLiteral("--------------- ") + LangDialogText(197) + QStringLiteral(" ---------------"));
    }
    m_model->Refresh();
    m_tree->setEnabled(true);
    m_tree->setFocus();
    ShowCurrentNode();
}

// A null playlist is the user's own command for the current row: it needs the enabled button and
// may ask questions. A playlist passed in skips the button and the questions and needs only a
// usable folder and a selected track.
void TBD2mkvEditor::CreateMkvFor(Tmpls_Data *playlist)
{
    QWidget *mkv = Control("SpB_D2m_BD_MKV");
    if (!m_disc || m_running || (!playlist && (!mkv || !mkv->isEnabled())))
        return;
    const TDiscEditMode mode = Mode();
    TBDNode *n = CurrentNode();
    Tmpls_Data *current = playlist ? playlist : n ? n->Playlist : nullptr;
    Tmpls_Data *main = m_disc->SelectedPlaylists.isEmpty() ? nullptr : m_disc->SelectedPlaylists.first();
    // The folder to test depends on the mode: the target itself for one-click, the work folder of
    // the current playlist for batch, that of the first selected playlist for multi-edition.
    // Without such a playlist the path is empty.
    QString folder = m_targetPath;
    if (mode == demBatch)
        folder = current ? current->WorkFolder : QString();
    else if (mode == demMulti)
        folder = main ? main->WorkFolder : QString();
    if (!WorkFolderReady(folder))
        return;
    if (playlist) {
        if (!HasSelectedTrack(playlist))
            return;
    } else if (mode == demBatch) {
        if (!current || !current->Checked || !HasSelectedTrack(current))
            return;
        // Nothing starts while audio is still being converted. Agreeing only leaves a note on the
        // playlist that the mux is to follow; either answer ends this call.
        if (current->PendingConversions > 0) {
            if (AskAutoMuxAfterAudio(current->PendingConversions) == mvoOK)
                current->MuxAfterConversions = true;
            return;
        }
    } else if (mode == demMulti) {
        if (!main || main->PendingConversions > 0 || !HasSelectedTrack(main))
            return;
        // Unnamed editions get names only after the user has agreed; any other answer ends the
        // start with nothing changed.
        if (BDUnnamedEditionCount(m_disc->SelectedPlaylists, m_disc->SelectedPlaylistCount) > 0) {
            if (AskEditionNames() != mvoOK)
                return;
            BDNameUnnamedEditions(m_disc->SelectedPlaylists, m_disc->SelectedPlaylistCount);
        }
    }
    if (mkv)
        mkv->setEnabled(false);
    m_fileName->setEnabled(false);
    m_fileTitle->setEnabled(false);
    SetRunning(true);
    MuxStarts(mode);
    TBDRunRequest request;
    if (mode == demBatch) {
        request.BatchTask = bmtMuxSingle;
        request.Playlist = current;
    } else if (mode == demMulti) {
        for (const char *b : {"SpB_D2m_BD_MKV_EditionName", "SpB_D2m_BD_AddSub"})
            Enable(b, false);
        request.Playlist = main;
    }
    BeginRun(request);
}

void TBD2mkvEditor::AddEditToolLog(const QString &block) { m_logEditTool->appendPlainText(block); }

void TBD2mkvEditor::ShowBDSup2SubOutput(const QString &output)
{
    m_logBds->appendPlainText(output);
    m_logBds->appendPlainText(QString(56, QLatin1Char('-')));
}

// The leading colons call the free function of the same name; without them the method would call
// itself without end.
void TBD2mkvEditor::ShowErrorMessage(const QString &text) { ::ShowErrorMessage(text); }

// With the warning switched off the answer is yes without a question.
bool TBD2mkvEditor::ConfirmReplace(const QStringList &files) { return !WarningOverrideFile || AskOverwriteFile(files); }

bool TBD2mkvEditor::ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files)
{
    return AskRemoveWorkFolderFiles(folder, files);
}

void TBD2mkvEditor::ShowMkvmergeOutput(const QString &piece)
{
    // Output arrives in pieces that may end within a line, so it is inserted at the end and not
    // appended as a new paragraph. The cursor is moved first because the user may have clicked
    // elsewhere in the text.
    m_logMtx->moveCursor(QTextCursor::End);
    m_logMtx->insertPlainText(piece);
    if (Disc2mkvSettings().Log_GotoLastLine)
        m_logMtx->moveCursor(QTextCursor::End);
}

void TBD2mkvEditor::OpenDocument(const QString &file) { TryOpenDocument(file); }

void TBD2mkvEditor::OpenChaptersInEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                                         const QString &caption)
{
    ChaptersToEditor(std::move(chapters), fileLabel, caption);
}

void TBD2mkvEditor::OpenTagsInEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption)
{
    TagsToEditor(std::move(tags), fileLabel, caption);
}

// Gives the page back after a mux that was no batch run, writes the closing line and reports the
// end. The controls are released whatever the result was, and nothing happens beyond ending the
// run when the disc is already gone.
void TBD2mkvEditor::MuxFinished(const TBDTaskResult &end)
{
    SetRunning(false);
    if (!m_disc)
        return;
    // A run an exception ended is no success, whatever it did before; a one-click run is one
    // when every checked playlist made its MKV.
    const bool failed = ShowFailure(end.FailureText);
    const bool ok = end.Success && !failed && !end.Cancelled;
    Enable("SpB_D2m_BD_MKV", true);
    m_fileName->setEnabled(true);
    m_fileTitle->setEnabled(true);
    m_tree->setEnabled(true);
    switch (Mode()) {
    case dem1Click:
        // A cancelled one-click run gets no closing line; the other two modes write the plain one
        // in that case.
        if (!end.Cancelled)
            Log(ok ? OkLine : PlainLine);
        break;
    case demBatch:
        Log(end.Success && !failed ? OkLine : PlainLine);
        SetBatchCount(m_batchCount);
        break;
    case demMulti:
        Log(end.Success && !failed ? OkLine : PlainLine);
        m_edition->setEnabled(true);
        Enable("SpB_D2m_BD_MKV_EditionName", true);
        m_trackPanel->setEnabled(true);
        break;
    }
    // The order decides which message wins: a cancel before success, success before the general
    // error. After an exception nothing is added, as its words are already shown.
    if (end.Cancelled)
        ShowRunEnd(StatusColorWarning, LangDialogText(132));
    else if (ok)
        ShowRunEnd(StatusColorOK, LangDialogText(Disc2mkvSettings().MuxMkFilesManually ? 231 : 131));
    else if (!failed)
        ShowRunEnd(StatusColorError, LangDialogText(141));
    m_model->Refresh();
}

// Muxes the marked playlists in one run. The key action comes here directly, so the count and the
// running state are tested again.
void TBD2mkvEditor::RunBatch()
{
    if (!m_disc || m_batchCount <= 0 || m_running)
        return;
    // Tested again although Start did so too, because the folder may have disappeared since; a
    // missing last level is created again.
    if (!TargetUsable(m_targetPath)) {
        Status(StatusColorError, LangDialogText(257));
        return;
    }
    // As Create MKV: audio still being converted for a marked playlist would be left out (or
    // its copy freed under the mux); the run may start by itself once they are done.
    if (const int pending = PendingBatchConversions(); pending > 0) {
        // Either answer ends this call. Agreeing only sets the flag for a start once the
        // conversions are done.
        if (AskAutoMuxAfterAudio(pending) == mvoOK)
            m_batchAfterConversions = true;
        return;
    }
    // This start replaces one that was waiting for conversions, so the flag must not remain and
    // trigger another run.
    m_batchAfterConversions = false;
    for (const char *b : {"SpB_D2m_BD_MKV", "SpB_D2m_BD_RunBatch", "SpB_D2m_BD_AddSub"})
        Enable(b, false);
    m_fileName->setEnabled(false);
    m_tree->setEnabled(false);
    m_trackPanel->setEnabled(false);
    m_trackEditPanel->setEnabled(false);
    SetRunning(true);
    Log(QStringLiteral("----------------") + LangDialogText(139) + QStringLiteral("-----------------"));
    BeginRun({btt_EditMode, bmtMuxBatch, nullptr});
}

// Gives the controls back and reports the batch. A count above 0 after the run is an error even if
// the worker reported success: with three marked and two muxed, one remains and the message says
// so.
void TBD2mkvEditor::BatchFinished(const TBDTaskResult &end)
{
    SetRunning(false);
    if (!m_disc)
        return;
    const bool failed = ShowFailure(end.FailureText);
    Enable("SpB_D2m_BD_MKV", true);
    SetBatchCount(m_batchCount);
    Enable("SpB_D2m_BD_AddSub", true);
    m_fileName->setEnabled(true);
    m_tree->setEnabled(true);
    m_trackPanel->setEnabled(true);
    m_trackEditPanel->setEnabled(true);
    Log(QStringLiteral("----------------") + LangDialogText(142) + QStringLiteral("-----------------"));
    // Playlists still marked were not muxed; an exception's words stay on the status line.
    if (failed)
        ShowTab(m_logPage);
    else if (end.Cancelled)
        ShowRunEnd(StatusColorWarning, LangDialogText(132));
    else if (!end.Success || m_batchCount > 0)
        ShowRunEnd(StatusColorError, LangDialogText(141));
    else
        ShowRunEnd(StatusColorOK, LangDialogText(142));
    m_model->Refresh();
}

// Only asks for the stop; the page stays in its running state until the worker's end comes in. The
// exit button goes off at once, so the request is not made twice.
void TBD2mkvEditor::CancelConversion()
{
    if (!m_running)
        return;
    // A subtitle read is tried first. When one was stopped, the worker is not asked to cancel and
    // no cancel line is logged.
    if (StopSubtitleRead()) {
        Enable("SpB_D2m_BD_UserExit", false);
        return;
    }
    if (m_thread)
        m_thread->RequestCancel();
    SetStatusText(StatusColorIdle, QString());
    Enable("SpB_D2m_BD_UserExit", false);
    Log(QStringLiteral("--------- ") + LangDialogText(132) + QStringLiteral(" ---------"));
}

// ---------------------------------------------------------------------------------------------
// Keys

void TBD2mkvEditor::HotkeyAction(QObject *sender, int key, int shift)
{
    // An empty name means the key has no action on this page; it is then not marked as handled.
    const QString action = FindKeyAction(QStringLiteral("Bluray To mkv"), sender, key, shift);
    if (action.isEmpty())
        return;
    // The shortcuts go through the button and respect its state, so a key cannot open a path while
    // the paths are locked.
    auto click = [this](int button) {
        if (m_pathButtons[button]->isEnabled())
            static_cast<QToolButton *>(m_pathButtons[button])->click();
    };
    auto toggle = [](QCheckBox *box) {
        if (box->isEnabled())
            box->toggle();
    };
    // Each entry pairs an action name with its call. Some capture the local helpers by reference,
    // which is sound because the chosen one runs before this method returns.
    const std::pair<const char *, std::function<void()>> table[] = {
        {"Open Bluray - Folder", [&] { click(0); }},
        {"Open mpls", [&] { click(1); }},
        {"Open Target Folder", [&] { click(2); }},
        {"Use mpls", [this] { ToggleCheckMark(CurrentNode()); }},
        {"Ready For Batch", [this] { ToggleBatchMark(CurrentNode()); }},
        {"Run Batch", [this] { RunBatch(); }},
        {"Create MKV", [this] { CreateMkv(); }},
        {"Multi Edition Prepare", [this] { StartMultiEditionPrepare(); }},
        {"Remove Duplicate m2ts", [&] { toggle(m_ignoreRepeated); }},
        {"Ignore First m2ts", [&] { toggle(m_ignoreFirst); }},
        {"Ignore Last m2ts", [&] { toggle(m_ignoreLast); }},
        {"Extract Track", [this] { DemuxTracks(true); }},
        {"Extract Tracks", [this] { DemuxTracks(false); }},
        {"Extract All Subs", [this] { DemuxSubtitles(); }},
        {"Only Checked Subs", [&] { toggle(m_checkedSubs); }},
        {"Audio Convert", [this] { ConvertAudio(); }},
        {"Open eac3to Options",
         [this] {
             OpenTextFavorites(QStringLiteral("SpB_D2m_BD_TrackEdit_eac3toOptionsFavs"));
             m_tree->setFocus();
         }},
        {"eac3to Output Format", [this] { NextAudioFormat(); }},
        {"Text Favs - Tracks",
         [this] {
             OpenTextFavorites(QStringLiteral("SpB_D2m_BD_Track_Name"));
             m_tree->setFocus();
         }},
        {"Load Subtitle File", [this] { LoadSubtitleFile(QString(), false); }},
        {"Load Empty Subtitle", [this] { LoadEmptySubtitle(); }},
        {"Play-Open Files", [this] { PlayOrEditFile(); }},
        {"Cutting", [this] { OpenCutting(); }},
        {"Open Disc Title Profiles", [this] { TitleProfileAction(0); }},
        {"Add Title Profile", [this] { TitleProfileAction(1); }},
        {"Use Last Profile", [this] { TitleProfileAction(2); }},
        // The favourites of the edit the key came from.
        {"Open Text Favorites",
         [this, sender] {
             if (sender == m_trackName)
                 OpenTextFavorites(QStringLiteral("SpB_D2m_BD_Track_Name"));
             else if (sender == m_edition)
                 OpenTextFavorites(QStringLiteral("SpB_D2m_BD_MKV_EditionName"));
             else if (sender == m_eac3toOptions)
                 OpenTextFavorites(QStringLiteral("SpB_D2m_BD_TrackEdit_eac3toOptionsFavs"));
         }},
    };
    TBDTrackKeyState state;
    {
        const TBD2mkvSettings s = BD2mkvSettings();
        // Without a disc there is no current row to judge, and the state then says that nothing is
        // prepared and no track is chosen.
        TBDNode *n = m_disc ? CurrentNode() : nullptr;
        state.TrackEditing = s.TrackEditing && Mode() != dem1Click;
        state.Tool = s.TrackEditTool;
        state.PlaylistPrepared = n && n->Playlist->Checked;
        state.Track = n ? n->Track : nullptr;
    }
    for (const auto &[name, run] : table)
        if (action == QLatin1String(name)) {
            // An action that is not allowed in this state does not run, yet the key still counts
            // as handled, so it does not go on to do something else.
            if (BDTrackKeyActionAllowed(action, state))
                run();
            MarkKeyHandled();
            return;
        }
}

// ---------------------------------------------------------------------------------------------
// Help

void TBD2mkvEditor::ShowHelp(QObject *control)
{
    // The numbers are those Build gives the same controls as their hints, so help and hint show
    // the same text; a change must be made in both places.
    ShowHelpOf(control, {{"ChB_D2m_BD_TrackEditing", 0, 128},
                         {"SpB_D2m_BD_TrackEdit_eac3toOptionsFavs", 0, 110},
                         {"SpB_D2m_BD_TrackEdit_DemuxTracks", 0, 131},
                         {"VST_D2m_BD_Cover", 0, 251}});
}

// ---------------------------------------------------------------------------------------------

IBD2mkvEditor *MakeBD2mkvEditor()
{
    return MakeDiscPage<TBD2mkvEditor, IBD2mkvEditor>(QStringLiteral("TaS_D2m_BD"));
}
