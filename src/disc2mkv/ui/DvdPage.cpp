#include "disc2mkv/ui/DvdPage.h"
#include "sources/tools/ToolRun.h"

#include "base/ShownTexts.h"
#include "base/Texts.h"
#include "disc2mkv/ui/DiscDragTree.h"
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "shell/ui/WaitCursor.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdPageRules.h"
#include "disc2mkv/DiscTitleProfiles.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "disc2mkv/ui/DiscTitleProfilesPanel.h"
#include "disc2mkv/ui/DvdTitleTreeModel.h"
#include "disc2mkv/DiscEditorHandOver.h"
#include "disc2mkv/DiscPageTexts.h"
#include "disc2mkv/DvdDummySubtitle.h"
#include "editors/EditorsInterface.h"
#include "langtags/LanguageLists.h"
#include "langtags/LanguageListsInterface.h"
#include "langtags/LegacyLanguages.h"
#include "langtags/ui/LanguageCombos.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/EventHandlers.h"
#include "shell/ui/EventHooks.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/KeyDispatch.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/pages/Disc2mkvPage.h"
#include "sources/tools/MKVToolNix.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

TDvdPageHooks &DvdPageHooks()
{
    static TDvdPageHooks hooks = [] {
        TDvdPageHooks h;
        h.ChooseTitleProfile = [](std::unique_ptr<TTitleProfile> &reference, bool addMode) -> const TTitleProfile * {
            ShowDiscTitleProfiles(reference, addMode);
            TDisc_Title_Profiles *c = DiscTitleProfilesController();
            SaveDiscTitleProfiles(c);
            return c && c->Chosen() ? c->ChosenProfile() : nullptr;
        };
        h.LastTitleProfile = []() -> const TTitleProfile * {
            TDisc_Title_Profiles *c = DiscTitleProfilesController();
            return c ? c->ChosenProfile() : nullptr;
        };
        return h;
    }();
    return hooks;
}

namespace {

using discui::TBusy;

using discui::Check;
using discui::Edit;
using discui::Memo;
using discui::Tool;

using discui::FlagState;
using discui::StateFlag;

} // namespace

namespace {

QComboBox *PlainCombo(QWidget *parent) { return new QComboBox(parent); }

} // namespace

TDVD2mkvEditor::TDVD2mkvEditor(TTabSheet *page, TComponentRegistry &registry, QObject *parent)
    : TDiscPage(DvdPageNames, registry, parent)
{
    // The shipped pair in the user's data folder, written there when first needed.
    SetDummySubtitle(DefaultDummySubtitle());
    m_emptySubFile = m_dummyIdx;
    Build(page, registry);
    SetUseMenus(m_useMenus);
    BindSettings();
    {
        TBusy busy(m_busy);
        m_mode->setCurrentIndex(int(Mode()));
    }
    Reset();
    ApplyLayout();
}

void TDVD2mkvEditor::BindSettings()
{
    // The page's own keys of section "DVD2mkv" beside the common ones.
    BindCommonSettings();
    QPointer<TDVD2mkvEditor> self(this);
    auto present = [self] { return !self.isNull(); };
    TSettingsRegistry &r = SettingsRegistry();
    const QString section = QStringLiteral("DVD2mkv");
    r.Bind(section, QStringLiteral("DummySubFile"),
           While(present, BindText([self] { return self ? self->m_dummyIdx : QString(); },
                                   [self](const QString &v) {
                                       if (self)
                                           self->SetDummySubtitle(v);
                                   })));
    r.Bind(section, QStringLiteral("UseMenuPGCs"),
           While(present, BindBool([self] { return !self || self->m_useMenus; },
                                   [self](bool v) {
                                       if (self)
                                           self->SetUseMenus(v);
                                   })));
}

TDVD2mkvEditor::~TDVD2mkvEditor()
{
    StopWorker();
    if (m_editThread)
        m_editThread->CancelAndWait();
    ToolRuns().StopRunsOf(this);
    m_model->Clear();
    m_dvd.reset();
}

void TDVD2mkvEditor::Build(TTabSheet *page, TComponentRegistry &reg)
{
    BuildLogs(reg);

    // Source, target, mode and start.
    const TPathButtons paths = BuildStartPanel(reg, page);
    auto *grid = qobject_cast<QGridLayout *>(m_startPanel->layout());
    m_subFolder = Check(reg, m_startPanel, QStringLiteral("ChB_D2m_DVD_FileNameAsSubFolder"), TLangText::Component(545), false);
    SetLanguageText(m_subFolder, TLanguageTextSlot::Hint, 'h', 210);
    m_useMenu = Check(reg, m_startPanel, QStringLiteral("ChB_D2m_DVD_UseMenu"), TLangText::Component(513), false);
    m_start = discui::StartButton(reg, m_startPanel, QStringLiteral("SpB_D2m_DVD_Start"), DvdPageNames.StartText);
    discui::PlaceModeAndSwitches(grid, 1, 3, m_modeLabel, m_mode, m_start, m_subFolder, m_useMenu);
    QWidget *top = BuildTop(reg, page, {m_startPanel});

    // The tree left, names, track panel and logs right.
    auto *split = new QSplitter(Qt::Horizontal, page);
    reg.Register(split, QStringLiteral("Spl_DVD2mkv"), TComponentKind::Splitter);
    auto *tree = new discui::TDiscDragTree<TDvdDropPos>(split);
    m_tree = tree;
    reg.Register(m_tree, QStringLiteral("VST_D2m_DVD"), TComponentKind::VirtualStringTree);
    m_model = new TDvdTitleTreeModel(this);
    m_tree->setModel(m_model);
    SetUpTree(448, 170, 60);
    // A right click toggles the check mark anywhere on a node; a double click on a track's
    // text opens the favourites of its name.
    tree->Released = [this](const QModelIndex &i, Qt::MouseButton b) {
        if (b != Qt::RightButton)
            return false;
        if (TDvdNode *n = m_model->NodeOf(i))
            ToggleCheckMark(n);
        return true;
    };
    tree->DoubleClicked = [this](const QModelIndex &i) {
        // The name column keeps its expand and collapse.
        if (i.column() == 0)
            return false;
        TDvdNode *n = m_model->NodeOf(i);
        if (n && n->Track && n == CurrentNode())
            OpenTextFavorites(m_trackName);
        return true;
    };
    tree->Drop = [this](const QModelIndex &dragged, const QModelIndex &target, TDvdDropPos pos, bool apply) {
        TDvdNode *d = m_model->NodeOf(dragged);
        TDvdNode *t = m_model->NodeOf(target);
        if (!apply)
            return CanDropNode(d, t, pos);
        return DropNode(d, t, pos);
    };
    m_model->CheckClicked = [this](TDvdNode *n) { ToggleCheckMark(n); };
    m_model->BatchClicked = [this](TDvdNode *n) { ToggleBatchMark(n); };

    QBoxLayout *delayRow = BuildSettings(reg, split, PlainCombo);
    m_delayVobIDsLabel = NamedLabel(reg, m_trackPanel, QStringLiteral("Lbl_D2m_DVD_Track_DelayVobIDs"),
                                    QStringLiteral("VobID ") + TLangText::Component(95));
    m_delayVobIDs = new QComboBox(m_trackPanel);
    reg.Register(m_delayVobIDs, QStringLiteral("CoB_D2m_DVD_Track_DelayVobIDs"), TComponentKind::ComboBox);
    delayRow->addWidget(m_delayVobIDsLabel);
    delayRow->addWidget(m_delayVobIDs);
    PlacePage(page, top, split);

    WireCommon(paths, {"ChB_D2m_DVD_UseMenu", "VST_D2m_DVD", "CoB_D2m_DVD_Track_DelayVobIDs"});
    WireLanguageLabel([this](Qt::MouseButton b) {
        EditTrackLanguage(b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft);
    });
    connect(m_trackNameFavs, &QToolButton::clicked, this, [this] { OpenTextFavorites(m_trackName); });
    connect(m_editionFavs, &QToolButton::clicked, this, [this] { OpenTextFavorites(m_edition); });
    connect(m_delayVobIDs, &QComboBox::currentIndexChanged, this, [this] { SetTrackDelayVobID(); });
    connect(m_useMenu, &QCheckBox::toggled, this, &TDVD2mkvEditor::SetUseMenus);
    connect(m_trackName, &QLineEdit::textEdited, this, [this] { SetTrackName(); });
    connect(m_trackDelay, &QLineEdit::textEdited, this, [this] { SetTrackDelay(); });
    WireTrackChoices();
}

// ---------------------------------------------------------------------------------------------
// Paths, mode, options

TDiscEditMode TDVD2mkvEditor::Mode() const { return DVD2mkvSettings().DVD2mkvMode; }

void TDVD2mkvEditor::StoreMode(TDiscEditMode mode)
{
    TDVD2mkvSettings s = DVD2mkvSettings();
    s.DVD2mkvMode = mode;
    SetDVD2mkvSettings(s);
}

void TDVD2mkvEditor::ApplyLayout()
{
    const TDvdPageLayout l = DvdPageLayout(Mode());
    ApplyCommonLayout(l);
    m_useMenu->setEnabled(l.UseMenuEnabled && m_startPanel->isEnabled());
    m_delayVobIDs->setVisible(l.DelayVobIDsShown);
    m_delayVobIDsLabel->setVisible(l.DelayVobIDsShown);
    for (const char *panel : {"Pan_SpB_D2m_DVD_AddSub", "Pan_SpB_D2m_DVD_PlayOpen", "Pan_SpB_D2m_DVD_TitleProfiles"})
        Show(panel, l.ItemButtonsShown);
}

void TDVD2mkvEditor::SetUseMenus(bool on)
{
    m_useMenus = on;
    TBusy busy(m_busy);
    m_useMenu->setChecked(on);
}

void TDVD2mkvEditor::SetDummySubtitle(const QString &indexFile)
{
    if (indexFile == m_dummyIdx)
        return;
    m_dummyIdx = indexFile;
    m_dummySub = indexFile.left(indexFile.size() - 4) + QStringLiteral(".sub");
}

// ---------------------------------------------------------------------------------------------
// Log and status

void TDVD2mkvEditor::Log(const QString &text, bool clear)
{
    AppendLogText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QStringLiteral("> ") + text);
    if (clear) {
        const QString last = m_log->toPlainText().section(QLatin1Char('\n'), -1);
        m_log->setPlainText(last);
    }
}

void TDVD2mkvEditor::AppendLogText(const QString &line)
{
    NoteShownText(TShownTextPlace::Log, line);
    m_log->appendPlainText(line);
    ShowTab(m_logPage);
    FollowLog();
}

void TDVD2mkvEditor::ShowMkvMergeOutput(const QString &text)
{
    m_logMtx->appendPlainText(text);
    if (Disc2mkvSettings().Log_GotoLastLine)
        m_logMtx->verticalScrollBar()->setValue(m_logMtx->verticalScrollBar()->maximum());
}

void TDVD2mkvEditor::ShowBDSup2SubOutput(const QString &text)
{
    m_logBds->appendPlainText(QStringLiteral("{------------- BDSup2Sub -------------}"));
    m_logBds->appendPlainText(text);
}

void TDVD2mkvEditor::LoadChaptersIntoEditor(std::shared_ptr<TMkChapters> chapters, const QString &fileLabel,
                                            const QString &caption)
{
    ChaptersToEditor(std::move(chapters), fileLabel, caption);
}

void TDVD2mkvEditor::LoadTagsIntoEditor(std::shared_ptr<TMkTags> tags, const QString &fileLabel, const QString &caption)
{
    TagsToEditor(std::move(tags), fileLabel, caption);
}

void TDVD2mkvEditor::OpenDocument(const QString &file) { TryOpenDocument(file); }

// ---------------------------------------------------------------------------------------------
// Start, scan, tree

bool TDVD2mkvEditor::CheckExternalTools()
{
    const TDvdToolPresence tools = FindDvdTools();
    m_pgcDemuxFound = tools.PgcDemux;
    m_pgcDemuxModFound = m_pgcDemuxModFound || tools.PgcDemuxMod;
    const QStringList missing = MissingDvdTools(tools);
    if (missing.isEmpty())
        return true;
    if (ExternalProgramsNotFound(MissingToolsText(missing)) == mvoSetExternProg)
        if (ISettings *settings = Features().Settings)
            settings->OpenSettingsPage(9);
    return false;
}

bool TDVD2mkvEditor::TargetUsable(const QString &folder) const
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

void TDVD2mkvEditor::Start()
{
    // A run cancelled by a reset has not ended yet (its Start button is off meanwhile).
    if (m_workersOut > 0)
        return;
    SetStatusText(StatusColorIdle, QString());
    if (!CheckExternalTools())
        return;
    Log(LangDialogText(109), true);
    m_log->setPlainText(m_log->toPlainText().section(QLatin1Char('\n'), -1));
    if (m_sourcePath.isEmpty()) {
        Status(StatusColorError, LangDialogText(106));
        return;
    }
    if (m_targetPath.isEmpty()) {
        Status(StatusColorError, LangDialogText(107));
        return;
    }
    if (!TargetUsable(m_targetPath)) {
        Status(StatusColorError, LangDialogText(108));
        return;
    }
    if (m_minFreeSpace > 0 && !HasEnoughFreeSpace(m_targetPath, m_minFreeSpace)) {
        Status(StatusColorWarning, LangDialogText(256));
        return;
    }
    Log(LangDialogText(110));
    {
        TWaitCursor wait;
        m_dvd = std::make_unique<TDVD2mkv>(m_sourcePath);
    }
    Log(LangDialogText(111));
    if (!m_dvd->ErrorText.isEmpty())
        Log(LangDialogText(235) + m_dvd->ErrorText);
    if (m_dvd->IFOs.IsEmpty()) {
        Status(StatusColorWarning, LangDialogText(120));
        m_dvd.reset();
        m_log->clear();
        return;
    }
    m_startPanel->setEnabled(false);
    m_tree->setEnabled(true);
    m_settingsPanel->setEnabled(true);
    m_reset->setEnabled(true);
    m_dvd->TargetFolder = m_targetPath;
    FillTitleTree();
    switch (Mode()) {
    case dem1Click: PrepareOneClick(); break;
    case demBatch:
        Enable("SpB_D2m_DVD_MKV", false);
        if (!m_pgcDemuxFound)
            Log(LangDialogText(135));
        break;
    case demMulti:
        if (m_model->RootCount() == 0) {
            Reset();
            Status(StatusColorWarning, LangDialogText(233));
        }
        break;
    }
    if (m_model->RootCount() > 0)
        m_tree->setCurrentIndex(m_model->index(0, 0));
    m_tree->setFocus();
}

void TDVD2mkvEditor::FillTitleTree()
{
    m_model->Fill(m_dvd.get(), Mode(), m_pgcDemuxFound && m_useMenus);
    m_tree->expandAll();
}

void TDVD2mkvEditor::PrepareOneClick()
{
    for (int r = 0; r < m_model->RootCount(); ++r)
        for (const auto &n : m_model->Root(r)->Children) {
            if (!n->Title)
                continue;
            TTitle_Data *t = n->Title;
            t->Selected = true;
            t->OutputName = QStringLiteral("IFO ") + n->IFO->VtsNumber + QStringLiteral(" - ") + LangComponentText(240)
                            + QLatin1Char(' ') + QString::number(t->TitleNumber);
            if (t->Angle > 0)
                t->OutputName += QStringLiteral("(") + LangComponentText(514) + QLatin1Char(' ') + QString::number(t->Angle)
                                 + QLatin1Char(')');
        }
    m_model->Refresh();
    Enable("SpB_D2m_DVD_MKV", true);
}

void TDVD2mkvEditor::StopWorker()
{
    if (m_thread) {
        m_thread->CancelAndWait();
    }
}

void TDVD2mkvEditor::Reset()
{
    // Cancelled, not waited for: a run holds the scan it reads until its end, and Start stays
    // off until then so that nothing of it lands in a new scan.
    for (TDVD2mkvThread *w : {m_thread.data(), m_editThread.data()})
        if (w)
            w->RequestCancel();
    StopSubtitleRead();
    m_demuxNode = nullptr;
    m_delayIfoNode = nullptr;
    m_delayVobIndex = 0;
    m_pendingInserts.clear();
    {
        TBusy busy(m_busy);
        m_model->Clear();
        ClearPage({"SpB_D2m_DVD_DemuxMulti", "SpB_D2m_DVD_RunBatch", "SpB_D2m_DVD_MKV", "SpB_D2m_DVD_UserExit",
                   "SpB_D2m_DVD_AddSub", "SpB_D2m_DVD_PlayOpen", "SpB_D2m_DVD_Cutting", "SpB_D2m_DVD_TitleProfiles"});
        m_delayVobIDs->clear();
        m_default->setCheckState(Qt::PartiallyChecked);
        m_compression->setCheckState(Qt::PartiallyChecked);
        m_forced->setChecked(false);
        m_startPanel->setEnabled(m_workersOut == 0);
    }
    ApplyLayout();
    m_dvd.reset();
}

// ---------------------------------------------------------------------------------------------
// Focus and the item edits

TDvdNode *TDVD2mkvEditor::CurrentNode() const { return m_model->NodeOf(m_tree->currentIndex()); }

void TDVD2mkvEditor::FocusChanged()
{
    TDvdNode *n = CurrentNode();
    const TDiscEditMode mode = Mode();
    if (!n)
        return;
    m_info->clear();
    ShowTab(m_infoPage);
    const bool running = ConversionRunning();
    if (n->Kind == TDvdNode::nkIFO) {
        m_fileName->clear();
        m_fileTitle->clear();
        m_fileName->setEnabled(false);
        m_fileTitle->setEnabled(false);
        Enable("SpB_D2m_DVD_AddSub", false);
        Enable("SpB_D2m_DVD_PlayOpen", false);
        Enable("SpB_D2m_DVD_TitleProfiles", false);
        if (mode == demBatch) {
            Enable("SpB_D2m_DVD_MKV", false);
            Enable("SpB_D2m_DVD_Cutting", false);
        }
        if (mode == demMulti) {
            m_edition->clear();
            m_edition->setEnabled(false);
            if (n->IFO->MultiDemuxed)
                m_info->appendPlainText(LangComponentText(559) + QStringLiteral(": ") + n->IFO->VobIDText);
        }
        ShowTrackPanel(false);
    } else {
        const bool checked = n->ItemChecked();
        const QString out = n->Title ? n->Title->OutputName : n->Menu->OutputName;
        const QString titleText = n->Title ? n->Title->TitleText : n->Menu->TitleText;
        if (n->IsItem()) {
            const TPGCTable *pgc = n->Title ? n->Title->ProgramChain : n->Menu->ProgramChain;
            m_info->appendPlainText(LangComponentText(515) + QStringLiteral(": ")
                                    + (n->Title ? n->Title->VobIDText : n->Menu->VobIDText));
            if (pgc) {
                m_info->appendPlainText(LangComponentText(547) + QStringLiteral(": ") + pgc->AudioSummary);
                m_info->appendPlainText(LangComponentText(548) + QStringLiteral(": ") + pgc->SubPicSummary);
            }
        } else if (n->Track->Kind == dtkAudio) {
            m_info->appendPlainText(QStringLiteral("ID: ") + static_cast<TDataAudio *>(n->Track)->StreamText);
        } else if (n->Track->Kind == dtkSubPic && static_cast<TDataSubPic *>(n->Track)->SubPicKind != sptExtern) {
            m_info->appendPlainText(QStringLiteral("ID: ") + static_cast<TDataSubPic *>(n->Track)->StreamText);
        }
        m_fileName->setText(out);
        m_fileTitle->setText(titleText);
        m_fileName->setEnabled(!running);
        m_fileTitle->setEnabled(!running);
        const bool isTrack = n->Kind == TDvdNode::nkTrack;
        const bool firstOfIfo = n->IFO->Titles.First() == n->Title;
        Enable("SpB_D2m_DVD_TitleProfiles", n->Title && (isTrack || checked) && (mode != demMulti || firstOfIfo));
        Enable("SpB_D2m_DVD_AddSub", isTrack || checked);
        Enable("SpB_D2m_DVD_PlayOpen", isTrack || checked);
        if (mode == demBatch) {
            Enable("SpB_D2m_DVD_Cutting", n->Title && (isTrack || checked));
            Enable("SpB_D2m_DVD_MKV", checked && !running && (isTrack || !n->Children.empty()));
        }
        if (mode == demMulti) {
            Enable("SpB_D2m_DVD_DemuxMulti", !isTrack && !n->IFO->MultiDemuxed && n->IFO->CheckedTitleCount > 1 && !running);
            if (n->Title) {
                m_edition->setEnabled(true);
                m_edition->setText(n->Title->EditionName);
            }
        }
        ShowTrackPanel(isTrack);
    }
    if (mode == demMulti)
        Enable("SpB_D2m_DVD_MKV", n->IFO->MultiDemuxed && !running);
}

void TDVD2mkvEditor::ShowTrackPanel(bool on)
{
    TDvdNode *n = CurrentNode();
    TDataTrack *t = on && n ? n->Track : nullptr;
    m_trackPanel->setEnabled(t != nullptr);
    if (!t) {
        m_trackName->clear();
        m_trackDelay->clear();
        m_shownLanguage.clear();
        return;
    }
    m_trackName->setText(t->TrackName);
    const bool audio = t->Kind == dtkAudio;
    const bool sub = t->Kind == dtkSubPic;
    m_trackDelay->setEnabled(audio);
    m_delayVobIDs->setEnabled(audio && Mode() == demMulti);
    m_trackDelay->setText(audio ? static_cast<TDataAudio *>(t)->Delay : QString());
    m_delayVobIDsLabel->setVisible(audio && Mode() == demMulti);
    if (audio && Mode() == demMulti)
        FillDelayVobIDs();
    m_default->setEnabled(sub);
    m_forced->setEnabled(sub);
    m_compression->setEnabled(sub);
    if (sub) {
        auto *s = static_cast<TDataSubPic *>(t);
        m_default->setCheckState(FlagState(s->DefaultFlag));
        m_compression->setCheckState(FlagState(s->Compression));
        m_forced->setChecked(s->Forced);
    }
    if (t->LanguageCode != m_shownLanguage) {
        AddLanguageToCombo(m_trackLanguage, t->LanguageCode, true);
        m_shownLanguage = t->LanguageCode;
    }
}

TDataAudio *TDVD2mkvEditor::DelayTarget(TDvdNode *n, int vobIndex) const
{
    if (!n || !n->Track || n->Track->Kind != dtkAudio)
        return nullptr;
    if (vobIndex <= 0 || !n->Title)
        return static_cast<TDataAudio *>(n->Track);
    const int pos = n->Title->Tracks.IndexOf(n->Track);
    TTitle_Data *other = n->Title->OtherTitles.At(vobIndex - 1);
    TDataTrack *t = other ? other->GetTrack(pos) : nullptr;
    return t && t->Kind == dtkAudio ? static_cast<TDataAudio *>(t) : nullptr;
}

void TDVD2mkvEditor::FillDelayVobIDs()
{
    TDvdNode *n = CurrentNode();
    TDvdNode *ifoNode = n && n->Parent ? n->Parent->Parent : nullptr;
    if (!ifoNode)
        return;
    const QSignalBlocker block(m_delayVobIDs);
    if (ifoNode != m_delayIfoNode || !m_model->Contains(m_delayIfoNode)) {
        // One entry per appended title, each made from one VobID after the main title's own.
        m_delayIfoNode = ifoNode;
        m_delayVobIndex = 0;
        m_delayVobIDs->clear();
        AddLanguageItems(m_delayVobIDs, {TLangText::Component(562)});
        if (TTitle_Data *main = n->Title) {
            const int k = main->VobIDList ? int(main->VobIDList->size()) : 0;
            for (int i = k; i < n->IFO->VobIDs.Count(); ++i)
                if (TDataVobID *v = n->IFO->GetVobID(i))
                    m_delayVobIDs->addItem(QStringLiteral("VobID ") + v->VobID);
        }
    }
    if (m_delayVobIndex >= m_delayVobIDs->count())
        m_delayVobIndex = 0;
    m_delayVobIDs->setCurrentIndex(m_delayVobIndex);
    TDataAudio *a = DelayTarget(n, m_delayVobIndex);
    m_trackDelay->setText(a ? a->Delay : QString());
}

void TDVD2mkvEditor::SetTrackDelayVobID()
{
    if (m_busy)
        return;
    m_delayVobIndex = qMax(0, m_delayVobIDs->currentIndex());
    TBusy busy(m_busy);
    TDataAudio *a = DelayTarget(CurrentNode(), m_delayVobIndex);
    m_trackDelay->setText(a ? a->Delay : QString());
}

void TDVD2mkvEditor::SetOutputFileName()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || n->Kind == TDvdNode::nkIFO)
        return;
    const QString cleaned = CleanFileName(CleanDvdOutputName);
    if (n->Menu)
        n->Menu->OutputName = cleaned;
    else if (Mode() == demMulti)
        for (TTitle_Data *t : n->IFO->Titles)
            t->OutputName = cleaned;
    else
        n->Title->OutputName = cleaned;
    if (!cleaned.isEmpty() && !IsUsableDvdOutputName(cleaned))
        SetStatusText(StatusColorWarning, LangDialogText(134), false);
}

void TDVD2mkvEditor::SetOutputTitle()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || n->Kind == TDvdNode::nkIFO)
        return;
    if (n->Menu)
        n->Menu->TitleText = m_fileTitle->text();
    else if (Mode() == demMulti)
        for (TTitle_Data *t : n->IFO->Titles)
            t->TitleText = m_fileTitle->text();
    else
        n->Title->TitleText = m_fileTitle->text();
}

void TDVD2mkvEditor::SetEditionName()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Title)
        return;
    n->Title->EditionName = m_edition->text();
}

void TDVD2mkvEditor::SetTrackName()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track)
        return;
    n->Track->TrackName = m_trackName->text();
    m_model->Refresh();
}

void TDVD2mkvEditor::SetTrackLanguage()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track)
        return;
    const QString tag = TakeChosenLanguage();
    if (tag.isEmpty())
        return;
    n->Track->LanguageCode = tag;
    m_model->Refresh();
}

void TDVD2mkvEditor::SetTrackDelay()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track || n->Track->Kind != dtkAudio)
        return;
    const bool multi = Mode() == demMulti;
    TDataAudio *target = DelayTarget(n, multi ? m_delayVobIndex : 0);
    if (!target)
        return;
    bool ok = false;
    const int delay = m_trackDelay->text().trimmed().toInt(&ok);
    target->Delay = ok ? QString::number(delay) : QStringLiteral("0");
    m_model->Refresh();
}

void TDVD2mkvEditor::SetTrackDefault()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track || n->Track->Kind != dtkSubPic || !n->ItemTracks())
        return;
    auto *s = static_cast<TDataSubPic *>(n->Track);
    SetSubtitleDefault(*n->ItemTracks(), s, StateFlag(m_default->checkState()), Disc2mkvSettings().AutoNameDefSubTrack);
    TBusy busy(m_busy);
    m_trackName->setText(s->TrackName);
    m_model->Refresh();
}

void TDVD2mkvEditor::SetTrackForced()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track || n->Track->Kind != dtkSubPic)
        return;
    static_cast<TDataSubPic *>(n->Track)->Forced = m_forced->isChecked();
}

void TDVD2mkvEditor::SetTrackCompression()
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track || n->Track->Kind != dtkSubPic)
        return;
    static_cast<TDataSubPic *>(n->Track)->Compression = StateFlag(m_compression->checkState());
}

// ---------------------------------------------------------------------------------------------
// Check marks, batch marks, moves

void TDVD2mkvEditor::ToggleCheckMark(TDvdNode *node)
{
    if (!node || node->Kind == TDvdNode::nkIFO || ConversionRunning())
        return;
    const TDiscEditMode mode = Mode();
    if (node->IsItem()) {
        bool &checked = node->Title ? node->Title->Selected : node->Menu->Selected;
        switch (mode) {
        case dem1Click: checked = !checked; break;
        case demBatch:
            if (checked)
                return;
            checked = true;
            m_demuxNode = node;
            StartBatchDemux(node);
            break;
        case demMulti:
            if (node->IFO->MultiDemuxed || !node->Title)
                return;
            checked = !checked;
            node->IFO->CheckedTitleCount = qMax(0, node->IFO->CheckedTitleCount + (checked ? 1 : -1));
            Enable("SpB_D2m_DVD_DemuxMulti", node->IFO->CheckedTitleCount >= 2);
            break;
        }
    } else if (node->Track) {
        TDataTrack *t = node->Track;
        if (t->Kind == dtkVideo)
            return;
        bool &sel = t->Kind == dtkAudio ? static_cast<TDataAudio *>(t)->Selected : static_cast<TDataSubPic *>(t)->Selected;
        sel = !sel;
        if (mode == demMulti && node->Title) {
            const int pos = node->Title->Tracks.IndexOf(t);
            for (TTitle_Data *other : node->Title->OtherTitles) {
                TDataTrack *o = other->GetTrack(pos);
                if (o && o->Kind == dtkAudio)
                    static_cast<TDataAudio *>(o)->Selected = sel;
                else if (o && o->Kind == dtkSubPic)
                    static_cast<TDataSubPic *>(o)->Selected = sel;
            }
        }
    }
    m_model->Refresh();
    ShowCurrentNode();
}

void TDVD2mkvEditor::ToggleBatchMark(TDvdNode *node)
{
    if (!node || !node->IsItem() || Mode() != demBatch || !node->ItemChecked()
        || ConversionRunning())
        return;
    bool &ready = node->Title ? node->Title->ReadyForBatch : node->Menu->ReadyForBatch;
    ready = !ready;
    SetBatchCount(m_batchCount + (ready ? 1 : -1));
    m_model->Refresh();
}

bool TDVD2mkvEditor::CanDropNode(TDvdNode *node, TDvdNode *target, TDvdDropPos pos) const
{
    if (!m_dvd || !node || !target || node->Parent != target->Parent || !node->Parent || ConversionRunning())
        return false;
    const bool isTrack = node->Kind == TDvdNode::nkTrack;
    if (target->Kind != node->Kind && !(isTrack && target->Kind == TDvdNode::nkTrack))
        return false;
    const TDiscEditMode mode = Mode();
    const int from = m_model->RowOf(node);
    if (!DvdCanDrag(mode, isTrack, node->Kind == TDvdNode::nkTitle, from, node->IFO && node->IFO->MultiDemuxed))
        return false;
    return DvdDropIndex(isTrack, from, m_model->RowOf(target), pos) >= 0;
}

bool TDVD2mkvEditor::DropNode(TDvdNode *node, TDvdNode *target, TDvdDropPos pos)
{
    if (!CanDropNode(node, target, pos))
        return false;
    const int to = DvdDropIndex(node->Kind == TDvdNode::nkTrack, m_model->RowOf(node), m_model->RowOf(target), pos);
    const bool moved = MoveNode(node, to);
    if (moved) {
        m_tree->setCurrentIndex(m_model->IndexOf(node));
        ShowCurrentNode();
    }
    return moved;
}

bool TDVD2mkvEditor::MoveNode(TDvdNode *node, int toRow)
{
    if (!node || ConversionRunning())
        return false;
    const TDiscEditMode mode = Mode();
    TDvdNode *parent = node->Parent;
    if (!parent)
        return false;
    const auto &list = parent->Children;
    int from = -1;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node)
            from = int(i);
    if (from < 0)
        return false;
    if (node->Track) {
        // The video stays first; a track dropped on it goes right after it.
        if (from == 0 || mode == dem1Click)
            return false;
        toRow = qMax(1, toRow);
        if (mode == demBatch) {
            TDataTrackList *tracks = node->ItemTracks();
            if (!tracks || toRow >= tracks->Count())
                return false;
            tracks->Move(from, toRow);
        } else if (mode == demMulti && node->Title) {
            if (!node->Title->MoveTrack(from, toRow))
                return false;
        } else {
            return false;
        }
    } else if (node->Title && mode == demMulti && !node->IFO->MultiDemuxed) {
        const int dataFrom = node->IFO->Titles.IndexOf(node->Title);
        TDvdNode *target = parent->Children[size_t(qBound(0, toRow, int(list.size()) - 1))].get();
        const int dataTo = target->Title ? node->IFO->Titles.IndexOf(target->Title) : -1;
        if (dataFrom < 0 || dataTo < 0)
            return false;
        node->IFO->Titles.Move(dataFrom, dataTo);
    } else {
        return false;
    }
    m_model->MoveRow(parent, from, qBound(0, toRow, int(list.size()) - 1));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Runs

TDVD2mkvThread *TDVD2mkvEditor::NewWorker()
{
    // A multi-title run may need the dummy subtitle; a missing one is logged where it fails.
    QString error;
    ProvideDummySubtitle(m_dummyIdx, error);
    auto *w = new TDVD2mkvThread(this, m_dvd.get(), this);
    w->ScanHold = m_dvd;
    FillRunOptions(w->Options);
    w->Options.PgcDemuxModFound = m_pgcDemuxModFound;
    w->Options.DummyIdxFile = m_dummyIdx;
    w->Options.DummySubFile = m_dummySub;
    return w;
}

void TDVD2mkvEditor::StartWorker(TDVD2mkvThread *worker)
{
    if (PrepareWorker)
        PrepareWorker(worker);
    m_thread = worker;
    m_running = true;
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    ++m_workersOut;
    connect(worker, &TWorkerThread::Ended, this, [this] {
        WorkerEnded();
        QGuiApplication::restoreOverrideCursor();
        // Also when the run was cancelled before it began and no end handler came.
        if (m_running) {
            SetRunning(false);
            m_tree->setEnabled(m_dvd != nullptr);
        }
    });
    worker->start();
}

void TDVD2mkvEditor::WorkerEnded()
{
    // Everything the worker posted has run before its end: a reset page may start again.
    if (--m_workersOut == 0 && !m_dvd)
        m_startPanel->setEnabled(true);
}

void TDVD2mkvEditor::SetRunning(bool running)
{
    m_running = running;
    for (const char *b : {"SpB_D2m_DVD_UserExit"})
        Enable(b, running);
    m_fileName->setEnabled(!running);
    m_fileTitle->setEnabled(!running);
}

void TDVD2mkvEditor::StartBatchDemux(TDvdNode *node)
{
    if (m_fileNameAsSubFolder && m_fileName->text().isEmpty()) {
        (node->Title ? node->Title->Selected : node->Menu->Selected) = false;
        m_model->Refresh();
        Status(StatusColorError, LangDialogText(134));
        m_fileName->setFocus();
        return;
    }
    m_tree->setEnabled(false);
    SetRunning(true);
    Enable("SpB_D2m_DVD_RunBatch", false);
    TDVD2mkvThread *w = NewWorker();
    w->BatchTask = bmtDemux;
    w->TitleFlag = node->Title != nullptr;
    w->Title = node->Title;
    w->Menu = node->Menu;
    w->IFO = node->IFO;
    StartWorker(w);
}

void TDVD2mkvEditor::BatchDemuxFinished(const TDVDRunResult &result)
{
    SetRunning(false);
    const bool failed = ShowFailure(result.FailureText);
    SetBatchCount(m_batchCount);
    if (m_dvd && !result.DemuxSuccess && !failed)
        DemuxFailedEnd(result);
    if (!m_dvd || !m_model->Contains(m_demuxNode)) {
        m_tree->setEnabled(m_dvd != nullptr);
        return;
    }
    TDvdNode *n = m_demuxNode;
    Enable("SpB_D2m_DVD_AddSub", result.DemuxSuccess);
    Enable("SpB_D2m_DVD_PlayOpen", result.DemuxSuccess);
    if (!result.DemuxSuccess) {
        (n->Title ? n->Title->Selected : n->Menu->Selected) = false;
    } else {
        m_model->FillTrackNodes(n);
        m_tree->expand(m_model->IndexOf(n));
        // The demuxed title becomes the current row: the MKV button makes its file, whichever
        // row was current when its box was ticked.
        m_tree->setCurrentIndex(m_model->IndexOf(n));
        Enable("SpB_D2m_DVD_MKV", true);
        Enable("SpB_D2m_DVD_Cutting", n->Title != nullptr);
        Enable("SpB_D2m_DVD_TitleProfiles", true);
        Log(QStringLiteral("----- ") + LangDialogText(138) + QStringLiteral(" -----"));
        ShowRunEnd(StatusColorOK, LangDialogText(116));
    }
    m_model->Refresh();
    m_tree->setEnabled(true);
    m_tree->setFocus();
    ApplyPendingInserts();
}

void TDVD2mkvEditor::StartMultiEditionDemux()
{
    QWidget *button = Control("SpB_D2m_DVD_DemuxMulti");
    if (!m_dvd || ConversionRunning() || !button || !button->isEnabled() || !OutputReady())
        return;
    TDvdNode *n = CurrentNode();
    if (!n)
        return;
    m_tree->setEnabled(false);
    m_edition->setEnabled(false);
    button->setEnabled(false);
    SetRunning(true);
    TDVD2mkvThread *w = NewWorker();
    w->MultiDemux = true;
    w->IFO = n->IFO;
    m_demuxNode = n->Kind == TDvdNode::nkIFO ? n : n->Parent;
    StartWorker(w);
    Log(QStringLiteral("{------------- IFO ") + n->IFO->VtsNumber + QStringLiteral(": ") + LangDialogText(146)
        + QStringLiteral(" -------------}"));
}

void TDVD2mkvEditor::DemuxFailedEnd(const TDVDRunResult &result)
{
    // The log's last line says what went wrong.
    if (result.Cancelled)
        ShowRunEnd(StatusColorWarning, LangDialogText(132));
    else
        ShowRunEnd(StatusColorError);
}

void TDVD2mkvEditor::MultiDemuxFinished(const TDVDRunResult &result)
{
    SetRunning(false);
    const bool failed = ShowFailure(result.FailureText);
    if (m_dvd && !result.DemuxSuccess && !failed)
        DemuxFailedEnd(result);
    if (!m_dvd || !m_model->Contains(m_demuxNode)) {
        m_tree->setEnabled(m_dvd != nullptr);
        return;
    }
    TDvdNode *ifoNode = m_demuxNode;
    if (!result.DemuxSuccess) {
        Enable("SpB_D2m_DVD_DemuxMulti", true);
        m_edition->setEnabled(true);
    } else {
        Enable("SpB_D2m_DVD_TitleProfiles", true);
        TDvdNode *main = nullptr;
        for (int i = int(ifoNode->Children.size()) - 1; i >= 0; --i) {
            TDvdNode *c = ifoNode->Children[size_t(i)].get();
            if (c->Title && c->Title->Selected)
                main = c;
            else
                m_model->RemoveNode(c);
        }
        m_demuxNode = main;
        if (main) {
            m_model->FillTrackNodes(main);
            m_tree->expand(m_model->IndexOf(main));
        }
        m_model->Refresh();
        Log(QStringLiteral("----- ") + LangDialogText(138) + QStringLiteral(" -----"));
        ShowRunEnd(StatusColorOK, LangDialogText(116));
        m_tree->setCurrentIndex(m_model->IndexOf(ifoNode));
    }
    m_tree->setEnabled(true);
    m_tree->setFocus();
    ShowCurrentNode();
    ApplyPendingInserts();
}

void TDVD2mkvEditor::CreateMkv()
{
    auto *mkv = Control("SpB_D2m_DVD_MKV");
    if (!m_dvd || !mkv || !mkv->isEnabled() || ConversionRunning())
        return;
    const TDiscEditMode mode = Mode();
    TDvdNode *n = CurrentNode();
    QString folder = m_targetPath;
    if (mode == demBatch) {
        if (!n || (!n->Title && !n->Menu)) {
            // The disc's row names no title: say so, not that a folder is gone.
            Status(StatusColorError, DiscPageMessage("mkv_needs_title"));
            return;
        }
        folder = n->Title ? n->Title->WorkFolder : n->Menu->WorkFolder;
    }
    else if (mode == demMulti)
        folder = n && n->IFO && n->IFO->MainTitle ? n->IFO->MainTitle->WorkFolder : QString();
    if (!WorkFolderReady(folder))
        return;
    if (mode == demMulti) {
        bool asked = false;
        for (int i = 0; i < n->IFO->SelectedTitles.size(); ++i) {
            TTitle_Data *t = n->IFO->SelectedTitles.at(i);
            if (!t->EditionName.isEmpty())
                continue;
            if (!asked) {
                if (AskEditionNames() != mvoOK)
                    return;
                asked = true;
            }
            t->EditionName = LangComponentText(79) + QLatin1Char(' ') + QString::number(i + 1);
        }
    }
    mkv->setEnabled(false);
    SetRunning(true);
    TDVD2mkvThread *w = NewWorker();
    MuxStarts(mode);
    if (mode == demBatch) {
        w->BatchTask = bmtMuxSingle;
        w->TitleFlag = n->Title != nullptr;
        w->Title = n->Title;
        w->Menu = n->Menu;
        w->IFO = n->IFO;
        m_tree->setEnabled(false);
    } else if (mode == demMulti) {
        w->TitleFlag = true;
        w->IFO = n->IFO;
        w->Title = n->IFO->MainTitle;
    }
    StartWorker(w);
}

void TDVD2mkvEditor::RunBatch()
{
    if (!m_dvd || m_batchCount <= 0 || ConversionRunning())
        return;
    if (!TargetUsable(m_targetPath)) {
        Status(StatusColorError, LangDialogText(257));
        return;
    }
    for (const char *b : {"SpB_D2m_DVD_MKV", "SpB_D2m_DVD_RunBatch"})
        Enable(b, false);
    m_tree->setEnabled(false);
    m_trackPanel->setEnabled(false);
    SetRunning(true);
    Log(QStringLiteral("----------------") + LangDialogText(139) + QStringLiteral("-----------------"));
    TDVD2mkvThread *w = NewWorker();
    w->BatchTask = bmtMuxBatch;
    StartWorker(w);
}

void TDVD2mkvEditor::BatchItemMuxed() { SetBatchCount(m_batchCount - 1); }

bool TDVD2mkvEditor::ConfirmReplace(const QStringList &files) { return !WarningOverrideFile || AskOverwriteFile(files); }

bool TDVD2mkvEditor::ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files)
{
    return AskRemoveWorkFolderFiles(folder, files);
}

void TDVD2mkvEditor::RunFinished(const TDVDRunResult &result)
{
    static const QString okLine = QStringLiteral("<-------------------- OK ------------------------>");
    static const QString plainLine = QStringLiteral("<------------------------------------------------>");
    SetRunning(false);
    const bool failed = ShowFailure(result.FailureText);
    Enable("SpB_D2m_DVD_MKV", m_dvd != nullptr);
    m_tree->setEnabled(m_dvd != nullptr);
    if (!m_dvd)
        return;
    // "OK" only when each step the run depends on succeeded (every ticked title of a one-click
    // run); an exception that ended it is no success.
    const bool ok = result.MuxSuccess && !failed && !result.Cancelled;
    switch (Mode()) {
    case dem1Click:
        if (!result.Cancelled)
            Log(ok ? okLine : plainLine);
        break;
    case demBatch:
        if (!result.MuxSuccess || failed)
            Log(plainLine);
        else if (!result.Cancelled)
            Log(okLine);
        SetBatchCount(m_batchCount);
        break;
    case demMulti:
        Log(result.MuxSuccess && !failed ? okLine : plainLine);
        m_edition->setEnabled(true);
        m_trackPanel->setEnabled(true);
        break;
    }
    if (result.Cancelled)
        ShowRunEnd(StatusColorWarning, LangDialogText(132));
    else if (ok)
        ShowRunEnd(StatusColorOK, LangDialogText(Disc2mkvSettings().MuxMkFilesManually ? 231 : 131));
    else if (!failed)
        ShowRunEnd(StatusColorError, LangDialogText(141));
    m_model->Refresh();
    ApplyPendingInserts();
}

void TDVD2mkvEditor::BatchFinished(const TDVDRunResult &result)
{
    SetRunning(false);
    const bool failed = ShowFailure(result.FailureText);
    Enable("SpB_D2m_DVD_MKV", m_dvd != nullptr);
    SetBatchCount(m_batchCount);
    m_tree->setEnabled(m_dvd != nullptr);
    m_trackPanel->setEnabled(m_dvd != nullptr);
    m_model->Refresh();
    if (!m_dvd)
        return;
    Log(QStringLiteral("----------------") + LangDialogText(142) + QStringLiteral("-----------------"));
    // Items still marked were not muxed; an exception's words stay on the status line.
    if (failed)
        ShowTab(m_logPage);
    else if (result.Cancelled)
        ShowRunEnd(StatusColorWarning, LangDialogText(132));
    else if (m_batchCount > 0)
        ShowRunEnd(StatusColorError, LangDialogText(141));
    else
        ShowRunEnd(StatusColorOK, LangDialogText(142));
    ApplyPendingInserts();
}

void TDVD2mkvEditor::CancelConversion()
{
    if (StopSubtitleRead()) {
        Enable("SpB_D2m_DVD_UserExit", false);
        return;
    }
    if (!m_thread || !m_thread->isRunning())
        return;
    m_thread->RequestCancel();
    SetStatusText(StatusColorIdle, QString());
    Enable("SpB_D2m_DVD_UserExit", false);
    Log(QStringLiteral("--------- ") + LangDialogText(132) + QStringLiteral(" ---------"));
}

// ---------------------------------------------------------------------------------------------
// Subtitles, files, cutting, profiles

void TDVD2mkvEditor::LoadSubtitleFile(const QString &fileIn, bool empty)
{
    TDvdNode *n = CurrentNode();
    if (!m_dvd || !n || n->Kind == TDvdNode::nkIFO || ConversionRunning())
        return;
    TDvdNode *item = n->IsItem() ? n : n->Parent;
    if (!item->ItemChecked())
        return;
    const QString file = SubtitleFileToLoad(fileIn, AskSubtitleFile, m_targetPath);
    if (file.isEmpty())
        return;
    IdentifySubtitleFile(
        file, [this, item] { return m_dvd && m_model->Contains(item); }, false,
        [this, item, file, empty](const TIdentifyJSONContent &identify) {
            InsertSubtitleFile(item, file, identify, empty);
            if (empty)
                SetStatusText(StatusColorOK, LangDialogText(268), false);
        });
}

void TDVD2mkvEditor::InsertSubtitleFile(TDvdNode *item, const QString &file, const TIdentifyJSONContent &identify,
                                        bool empty)
{
    auto track = std::make_unique<TDataSubPic>();
    const QString ext = QFileInfo(file).suffix().toLower();
    track->Selected = true;
    track->SubPicKind = sptExtern;
    track->Content = LangComponentText(557);
    if (ext == QLatin1String("idx") || ext == QLatin1String("usf")) {
        QString lng = identify.Tracks.isEmpty() ? QString() : identify.Tracks.first().Language;
        if (lng.isEmpty())
            lng = QStringLiteral("und");
        track->LanguageCode = LanguageToBCP47(lng);
        track->BDSup2SubLanguage = track->LanguageCode;
        track->LanguageName = lng == QLatin1String("und") ? QStringLiteral("Undetermined") : LanguageDescription(lng, false);
    } else {
        track->LanguageCode = Disc2mkvSettings().LngIETF_Chaps_Tags;
        track->LanguageName = LanguageDescription(track->LanguageCode, true);
    }
    track->ConvertedFile = file;
    track->Identify = identify;
    track->TrackID = QStringLiteral("0");
    track->DefaultFlag = Disc2mkvSettings().PreTrackFlagDefault == btUndetermined ? 2 : 0;
    const BoolTri c = Disc2mkvSettings().PreTrackFlagCompress;
    track->Compression = c == btTrue ? 1 : c == btFalse ? 0 : 2;
    if (empty)
        track->TrackName = LangComponentText(864);
    TDataTrackList *tracks = item->ItemTracks();
    const int pos = SubtitleInsertPosition(*tracks, empty);
    std::shared_ptr<TDataTrack> shared(std::move(track));
    TDataTrack *raw = tracks->Insert(pos, shared);
    // The appended titles hold the same track at the same place, so positions stay in step.
    if (Mode() == demMulti && item->Title)
        for (TTitle_Data *other : item->Title->OtherTitles)
            other->Tracks.Insert(qMin(pos, other->Tracks.Count()), shared);
    m_model->InsertTrackNode(item, pos, raw);
    m_tree->expand(m_model->IndexOf(item));
}

void TDVD2mkvEditor::LoadEmptySubtitle()
{
    SetStatusText(StatusColorIdle, QString());
    const QString file = m_emptySubFile;
    if (file.isEmpty())
        return;
    // The shipped one is written on first use; a file that is not there is named.
    QString error;
    if (!ProvideDummySubtitle(file, error) && !QFileInfo(file).isFile()) {
        Status(StatusColorError, error.isEmpty() ? file : error);
        return;
    }
    // Said when the file is in (a refused or unreadable file keeps its own message).
    LoadSubtitleFile(file, true);
}

void TDVD2mkvEditor::PlayOrEditFile()
{
    TDvdNode *n = CurrentNode();
    if (!m_dvd || !n || n->Kind == TDvdNode::nkIFO)
        return;
    QString file;
    if (n->IsItem()) {
        TDataTrackList *tracks = n->ItemTracks();
        if (!n->ItemChecked() || !tracks || tracks->IsEmpty())
            return;
        file = static_cast<TDataVideo *>(tracks->First())->SourceFile;
    } else if (n->Track->Kind == dtkVideo) {
        file = static_cast<TDataVideo *>(n->Track)->SourceFile;
    } else if (n->Track->Kind == dtkAudio) {
        file = static_cast<TDataAudio *>(n->Track)->SourceFile;
    } else {
        auto *s = static_cast<TDataSubPic *>(n->Track);
        if (s->SubPicKind != sptExtern || s->ConvertedFile.endsWith(QLatin1String(".idx"), Qt::CaseInsensitive)) {
            EditSubtitle();
            return;
        }
        file = s->ConvertedFile;
    }
    if (!TryOpenDocument(file))
        Status(StatusColorError, file);
}

void TDVD2mkvEditor::EditSubtitle()
{
    TDvdNode *n = CurrentNode();
    if (!m_dvd || !n || !n->Track || n->Track->Kind != dtkSubPic || m_editThread)
        return;
    auto *s = static_cast<TDataSubPic *>(n->Track);
    auto *w = NewWorker();
    w->SubtitleEdit = true;
    w->EditFile = s->SupFile.endsWith(QLatin1String(".sup"), Qt::CaseInsensitive)
                      ? s->SupFile.left(s->SupFile.size() - 3) + QStringLiteral("sub")
                      : s->ConvertedFile;
    w->EditNode = n;
    w->EditedSubtitle = s;
    if (PrepareWorker)
        PrepareWorker(w);
    m_editThread = w;
    ++m_workersOut;
    connect(w, &TWorkerThread::Ended, this, [this](TWorkerThread *ended) {
        WorkerEnded();
        if (!ended->Cancelled())
            ShowFailure(ended->FailureText());
    });
    w->start();
}

void TDVD2mkvEditor::InsertEditedSubtitle(const void *editNode, TDataSubPic *edited, const QString &indexFile)
{
    m_pendingInserts.push_back({editNode, edited, indexFile});
    ApplyPendingInserts();
}

void TDVD2mkvEditor::ApplyPendingInserts()
{
    // A running mux reads the track lists: the new track waits for its end.
    if (ConversionRunning())
        return;
    const auto pending = std::move(m_pendingInserts);
    m_pendingInserts.clear();
    for (const TPendingInsert &p : pending) {
        auto *node = static_cast<TDvdNode *>(const_cast<void *>(p.Node));
        // The node or its track may have gone with a Reset or a new scan.
        if (!m_dvd || !m_model->Contains(node) || node->Track != p.Track || !node->Parent)
            continue;
        TDvdNode *item = node->Parent;
        TDataTrackList *tracks = item->ItemTracks();
        const int pos = tracks ? tracks->IndexOf(p.Track) : -1;
        if (pos < 0)
            continue;
        auto track = std::make_unique<TDataSubPic>();
        track->Selected = true;
        track->SubPicKind = sptExtern;
        track->Content = LangComponentText(557);
        track->LanguageCode = p.Track->LanguageCode;
        track->LanguageName = p.Track->LanguageName;
        track->BDSup2SubLanguage = p.Track->BDSup2SubLanguage;
        track->Forced = true;
        track->ConvertedFile = p.IndexFile;
        track->TrackID = QStringLiteral("0");
        track->DefaultFlag = 0;
        track->Compression = p.Track->Compression;
        TDataTrack *raw = tracks->Insert(pos, std::move(track));
        m_model->InsertTrackNode(item, pos, raw);
    }
}

void TDVD2mkvEditor::OpenCutting()
{
    TDvdNode *n = CurrentNode();
    if (!m_dvd || !n || !n->Title || Mode() != demBatch)
        return;
    // The cut times and parts come from the demuxed title: before (or while) its demux there
    // is nothing to cut, and the user learns why.
    // (The task fields of the running worker are set before it starts and only read.)
    const bool demuxing = ConversionRunning() && m_thread && m_thread->BatchTask == bmtDemux
                          && m_thread->TitleFlag && m_thread->Title == n->Title;
    if (!n->Title->Selected || demuxing || (!ConversionRunning() && n->Title->Tracks.IsEmpty())) {
        Status(StatusColorWarning, DiscPageMessage("cutting_needs_tracks"));
        return;
    }
    if (ConversionRunning())
        return;
    TTitle_Data *t = n->Title;
    if (!t->CutJoin)
        return;
    TCutting_Join &cut = *t->CutJoin;
    if (cut.DurationText.isEmpty() && t->ProgramChain)
        cut.SetDuration(NsToTimeText(t->ProgramChain->PlaybackTime, tfHHMMSSNS));
    if (cut.VideoFile.isEmpty())
        cut.VideoFile = t->GetVideoFileList();
    if (cut.WorkFolder.isEmpty())
        cut.WorkFolder = t->WorkFolder;
    if (DvdPageHooks().OpenCutting)
        DvdPageHooks().OpenCutting(&cut);
}

void TDVD2mkvEditor::TitleProfileAction(int action)
{
    TDvdNode *n = CurrentNode();
    if (!m_dvd || !n || !n->Title || !n->Title->Selected || Mode() == dem1Click
        || ConversionRunning() || action < 0 || action > 2)
        return;
    TTitle_Data *title = n->Title;
    TDvdPageHooks &hooks = DvdPageHooks();
    const TTitleProfile *chosen = nullptr;
    if (action == 2) {
        chosen = hooks.LastTitleProfile ? hooks.LastTitleProfile() : nullptr;
        if (!chosen)
            return;
    } else {
        std::unique_ptr<TTitleProfile> reference = BuildDvdTitleProfile(*title, action == 1);
        if (!hooks.ChooseTitleProfile)
            return;
        chosen = hooks.ChooseTitleProfile(reference, action == 1);
        if (!chosen)
            return Refocus();
    }
    const bool ok = ApplyDvdTitleProfile(*title, *chosen);
    SetStatusText(ok ? StatusColorOK : StatusColorError, LangDialogText(ok ? 266 : 267), true);
    Refocus();
}

void TDVD2mkvEditor::Refocus()
{
    m_model->Refresh();
    ShowCurrentNode();
    if (m_tree->isEnabled())
        m_tree->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Favourites, language label, keys, help

void TDVD2mkvEditor::OpenTextFavorites(QLineEdit *edit)
{
    TDvdNode *n = CurrentNode();
    IFrm_DFF *side = Features().Frm_DFF;
    if (!side || !FavoritesStore || !n || !m_dvd)
        return;
    int category = -1;
    if (edit == m_trackName && n->Track)
        category = n->Track->Kind == dtkVideo ? fttVideo : n->Track->Kind == dtkAudio ? fttAudio : fttSubs;
    else if (edit == m_edition && n->Kind != TDvdNode::nkIFO)
        category = fttTagStrBin;
    if (category < 0 || !edit->isEnabled())
        return;
    side->ShowFavorites(category);
    const QString text = FavoritesStore->FavText();
    if (!text.isEmpty()) {
        edit->setText(FavoritesStore->FavAppend() ? edit->text() + text : text);
        if (edit == m_trackName)
            SetTrackName();
        else
            SetEditionName();
    }
    edit->setFocus();
}

void TDVD2mkvEditor::EditTrackLanguage(int button)
{
    TDvdNode *n = CurrentNode();
    if (m_busy || !n || !n->Track || !m_trackLanguage->isEnabled())
        return;
    const Qt::MouseButton b = button == mbMiddle ? Qt::MiddleButton : button == mbRight ? Qt::RightButton : Qt::LeftButton;
    if (EditLanguageCombo(b, [this](const QString &start) {
            return AskLanguageTag ? AskLanguageTag(start)
                                  : (LanguageListsOwner ? LanguageListsOwner->EditLanguageTag(start) : QString());
        }))
        SetTrackLanguage();
}

void TDVD2mkvEditor::HotkeyAction(QObject *sender, int key, int shift)
{
    const QString action = FindKeyAction(QStringLiteral("DVD To mkv"), sender, key, shift);
    if (action.isEmpty())
        return;
    auto click = [this](const char *name) {
        if (auto *b = qobject_cast<QToolButton *>(m_registry->TryFind(QString::fromLatin1(name))))
            if (b->isEnabled())
                b->click();
    };
    auto enabled = [this](const char *name) {
        QWidget *w = Control(name);
        return w && w->isEnabled();
    };
    const bool onTree = sender == m_tree;
    const std::pair<const char *, std::function<void()>> table[] = {
        {"Open IFO", [&] { click("SpB_D2m_DVD_PathIFO"); }},
        {"Open DVD - Folder", [&] { click("SpB_D2m_DVD_PathDVD"); }},
        {"Open Target Folder", [&] { click("SpB_D2m_DVD_PathTarget"); }},
        {"Use Title", [this] { ToggleCheckMark(CurrentNode()); }},
        {"Use Last Profile", [&] { if (enabled("SpB_D2m_DVD_TitleProfiles")) TitleProfileAction(2); }},
        {"Text Favs - Tracks", [this] {
             OpenTextFavorites(m_trackName);
             if (m_tree->isEnabled())
                 m_tree->setFocus();
         }},
        {"Run Batch", [this] { RunBatch(); }},
        {"Ready For Batch", [this] { ToggleBatchMark(CurrentNode()); }},
        {"Play-Open Files", [&] { if (enabled("SpB_D2m_DVD_PlayOpen")) PlayOrEditFile(); }},
        {"Open Disc Title Profiles", [&] { if (enabled("SpB_D2m_DVD_TitleProfiles")) TitleProfileAction(0); }},
        {"Multi Edition Demux", [this] { StartMultiEditionDemux(); }},
        {"Load Subtitle File", [&] { if (enabled("SpB_D2m_DVD_AddSub")) LoadSubtitleFile(QString(), false); }},
        {"Load Empty Subtitle", [&] { if (enabled("SpB_D2m_DVD_AddSub")) LoadEmptySubtitle(); }},
        // OpenCutting says why it cannot open.
        {"Cutting", [this] { OpenCutting(); }},
        {"Create MKV", [this] { CreateMkv(); }},
        {"Add Title Profile", [&] { if (enabled("SpB_D2m_DVD_TitleProfiles")) TitleProfileAction(1); }},
        {"Open Text Favorites", [&] { OpenTextFavorites(sender == m_edition ? m_edition : m_trackName); }},
    };
    Q_UNUSED(onTree);
    for (const auto &[name, run] : table)
        if (action == QLatin1String(name)) {
            run();
            MarkKeyHandled();
            return;
        }
}

void TDVD2mkvEditor::ShowHelp(QObject *control) { ShowHelpOf(control, {}); }

// ---------------------------------------------------------------------------------------------

IDVD2mkvEditor *MakeDVD2mkvEditor()
{
    return MakeDiscPage<TDVD2mkvEditor, IDVD2mkvEditor>(QStringLiteral("TaS_D2m_DVD"));
}
