/*
 * Runs the long jobs of the DVD page on a worker thread: demuxing, chapter and tag files, job
 * files and mkvmerge. Work picks one pipeline from the mode and the task, the pipelines pass their
 * current item on through IFO, Title, Menu and TitleFlag, and WorkDone reports the outcome to the
 * page. Helpers such as AddLogStep and ItemWorkFolder read those shared members, so a pipeline has
 * to set them before it calls one. The page is reached through Post for news and through AskOwner
 * for questions that need an answer, and cancelling is checked between the steps.
 */
#include "DvdWorker.h"

#include "base/Texts.h"
#include "disc2mkv/PgcDemuxRun.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFileInfo>

TDVD2mkvThread::TDVD2mkvThread(IDVD2mkvWorkerPage *page, TDVD2mkv *dvd, QObject *receiver)
    : m_page(page), m_dvd(dvd)
{
    if (receiver)
        SetReceiver(receiver);
    // Taken over when the worker is made, so a later change of the target folder in the scan data
    // does not reach this run.
    if (m_dvd)
        Options.TargetFolder = m_dvd->TargetFolder;
    LogSink = [page](const QString &line) {
        if (page)
            page->AppendLogText(line);
    };
}

TDVD2mkvThread::~TDVD2mkvThread() = default;

// ---------------------------------------------------------------------------------------------

void TDVD2mkvThread::Work()
{
    if (!m_page)
        return;
    // The scan's writers read the settings the run started with (taken when the worker was
    // made), never the window's current ones.
    const TDisc2mkvSettingsScope discSettings(&Options.Disc);
    // Both scope objects have to live until Work returns, because the pipelines below read
    // settings deep inside the writers and in the constructor of TTitle_Data.
    const TDiscPageSettingsScope pageSettings(&Options.Dvd, nullptr);
    // Comes before the test of m_dvd because editing a subtitle file needs no scanned disc. It
    // sets no m_end and posts its own result.
    if (SubtitleEdit) {
        RunSubtitleEdit();
        return;
    }
    if (!m_dvd)
        return;
    switch (Options.Dvd.DVD2mkvMode) {
    case dem1Click:
        // In every branch m_end is set before the pipeline starts, so WorkDone still calls the
        // right page handler when the pipeline returns early or throws.
        m_end = TEnd::Run;
        RunOneClick();
        break;
    case demBatch:
        switch (BatchTask) {
        case bmtDemux:
            m_end = TEnd::BatchDemux;
            RunBatchDemux();
            break;
        case bmtMuxSingle:
            m_end = TEnd::Run;
            RunMuxSingle();
            break;
        case bmtMuxBatch:
            m_end = TEnd::Batch;
            RunMuxBatch();
            break;
        }
        break;
    case demMulti:
        if (MultiDemux) {
            m_end = TEnd::MultiDemux;
            RunMultiDemux();
        } else {
            m_end = TEnd::Run;
            RunMultiMux();
        }
        break;
    }
}

void TDVD2mkvThread::WorkDone()
{
    // Also after a cancel, a failed step or an exception: the page decides from the result.
    IDVD2mkvWorkerPage *page = m_page;
    // The result is copied into the posted calls together with the page pointer, so they do not
    // reach back into this worker when they run.
    const TDVDRunResult result = Result();
    switch (m_end) {
    case TEnd::None:
        break;
    case TEnd::Run:
        Post([page, result] { page->RunFinished(result); });
        break;
    case TEnd::BatchDemux:
        Post([page, result] { page->BatchDemuxFinished(result); });
        break;
    case TEnd::MultiDemux:
        Post([page, result] { page->MultiDemuxFinished(result); });
        break;
    case TEnd::Batch:
        Post([page, result] { page->BatchFinished(result); });
        break;
    }
}

TDVDRunResult TDVD2mkvThread::Result() const
{
    TDVDRunResult r;
    r.DemuxSuccess = m_demuxSuccess;
    r.MuxSuccess = m_muxSuccess;
    r.Cancelled = Cancelled();
    r.FailureText = FailureText();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Helpers

void TDVD2mkvThread::AddLogStep(TLogTask step, const QString &param)
{
    if (BeforeLogStep)
        BeforeLogStep(step);
    TDiscLogContext c;
    if (IFO)
        c.VtsNumberText = IFO->VtsNumber;
    // Angle 2 of a three-angle chain gives AngleCount 2 and AngleNumber 2: the count set here
    // tells one angle from several and is not the real number.
    if (Title) {
        c.TitleNumber = Title->TitleNumber;
        // A title of a multi-angle chain is one of its angles.
        c.AngleCount = Title->Angle != 0 ? 2 : 1;
        c.AngleNumber = Title->Angle;
    }
    if (Menu) {
        c.MenuUnitNumber = Menu->LanguageUnit;
        c.MenuEntryNumber = Menu->MenuNumber;
    }
    PostLogLine(BuildLogLine(TDiscLogSide::DVD, step, param, c));
}

// Builds a demux run for the current item from a copy of the options. TitleFlag, IFO and Title or
// Menu must be set before the call, as they are read here once. The callbacks hold a pointer to
// this worker, so the run must not outlive it.
std::unique_ptr<TPgcDemuxRun> TDVD2mkvThread::NewDemuxRun() const
{
    auto run = std::make_unique<TPgcDemuxRun>();
    run->Cancel = CancelToken();
    // The run calls back on this thread; the callbacks only post.
    auto *self = const_cast<TDVD2mkvThread *>(this);
    run->Log = [self](TLogTask task, const QString &param) { self->AddLogStep(task, param); };
    IDVD2mkvWorkerPage *page = m_page;
    run->ToolOutput = [self, page](const QString &, const QString &output) {
        self->Post([page, output] { page->ShowBDSup2SubOutput(output); });
    };
    run->Mode = Options.Dvd.DVD2mkvMode;
    run->Disc = Options.Disc;
    run->Dvd = Options.Dvd;
    run->FileNameAsSubFolder = Options.FileNameAsSubFolder;
    run->PgcDemuxModFound = Options.PgcDemuxModFound;
    run->PgcDemuxShowGUI = Options.PgcDemuxShowGUI;
    run->TargetFolder = Options.TargetFolder;
    run->DummyIdxFile = Options.DummyIdxFile;
    run->DummySubFile = Options.DummySubFile;
    run->IFO = IFO;
    // Just one of the two is filled in; a Title left over from earlier work does not reach a
    // menu's run.
    if (TitleFlag)
        run->Title = Title;
    else
        run->Menu = Menu;
    // The run needs the user's answer before it can go on, so this asks through AskOwner and
    // returns the reply, where the other callbacks just post.
    run->ConfirmRemove = [self, page](const QString &folder, const QStringList &files) {
        return self->AskOwner([page, folder, files] { return page->ConfirmRemoveWorkFiles(folder, files); });
    };
    run->Said = [self](const QString &text) { self->SayRecordFailure(text); };
    return run;
}

TWorkFolderStep TDVD2mkvThread::Step(const QString &folder)
{
    return TWorkFolderStep(folder, [this](const QString &text) { SayRecordFailure(text); });
}

void TDVD2mkvThread::SayRecordFailure(const QString &text)
{
    // Each step on a full disk fails alike: once is enough, and the run's own failure follows.
    if (!m_recordFailures.contains(text)) {
        m_recordFailures.insert(text);
        PostLogLine(text);
    }
}

bool TDVD2mkvThread::Demux(TPgcDemuxRun &demux, bool menu)
{
    // The log is parsed only after a demux that succeeded and was not cancelled. Menus and titles
    // have their own parsers, and a failed parse counts as a failed demux.
    const bool ok = demux.RunPgcDemux() && !Cancelled() && (menu ? demux.ParseMenuPgcDemuxLog() : demux.ParsePgcDemuxLog());
    // What the demux wrote is noted now, also after a cancel or a failure.
    demux.EndStep();
    // A cancelled run says nothing here, since stopping on request is no error to explain.
    if (!ok && !Cancelled() && !demux.ErrorText.isEmpty())
        PostLogLine(demux.ErrorText);
    // Cancelling is tested again because it can happen while the log is parsed or the step is
    // closed.
    return ok && !Cancelled();
}

bool TDVD2mkvThread::WriteChapters(bool menu)
{
    TWorkFolderStep step = Step(ItemWorkFolder());
    // Claimed before the write, so the file is on record even when writing it stops halfway.
    step.Claim({InFolder(ItemWorkFolder(), DiscChaptersFile)});
    const bool written = menu ? m_dvd->WriteTitleChapters(Menu, LangComponentText(17))
                              : m_dvd->WriteTitleChapters(Title, LangComponentText(17));
    if (written)
        AddLogStep(ltChapFile);
    else
        PostLogLine(OwnText(QStringLiteral("The chapter file could not be written: %1")).arg(m_dvd->ErrorText));
    // The callers stop the item on false: without this file they neither mux it nor mark it as
    // demuxed.
    return written;
}

QString TDVD2mkvThread::ItemWorkFolder() const
{
    // TitleFlag decides, not which pointer is set, so a pointer left from another item is ignored.
    // With no item the answer is an empty text, as in ItemOutputName.
    if (TitleFlag)
        return Title ? Title->WorkFolder : QString();
    return Menu ? Menu->WorkFolder : QString();
}

QString TDVD2mkvThread::ItemOutputName() const
{
    if (TitleFlag)
        return Title ? Title->OutputName : QString();
    return Menu ? Menu->OutputName : QString();
}

void TDVD2mkvThread::LoadChaptersIntoEditor(const TMkChapters *chapters)
{
    if (!chapters)
        return;
    // The copy gets the editor's edition name; the item keeps the tree it wrote.
    std::shared_ptr<TMkChapters> copy(chapters->Clone().release());
    // If cloning gives nothing, the editor gets an empty tree; the tags version below returns
    // without posting instead.
    if (!copy)
        copy = std::make_shared<TMkChapters>();
    copy->SetEditionProperties(0, copy->Count() - 1, -1, LangComponentText(79), QStringLiteral(" "));
    const QString label = ItemWorkFolder() + QStringLiteral("/chapters.xml");
    const QString name = ItemOutputName();
    const QString caption = name.isEmpty() ? QStringLiteral("chapters.xml") : name;
    IDVD2mkvWorkerPage *page = m_page;
    // The copy is held by a shared pointer because the posted call runs later and has to keep the
    // tree alive until then.
    Post([page, copy, label, caption] { page->LoadChaptersIntoEditor(copy, label, caption); });
}

void TDVD2mkvThread::LoadTagsIntoEditor(const TMkTags *tags)
{
    // The label and caption come from Title, so unlike chapters, tags are shown for titles only.
    if (!tags || !Title)
        return;
    std::shared_ptr<TMkTags> copy(tags->Clone().release());
    if (!copy)
        return;
    const QString label = Title->WorkFolder + QStringLiteral("/tags.xml");
    const QString caption = Title->OutputName.isEmpty() ? QStringLiteral("tags.xml") : Title->OutputName;
    IDVD2mkvWorkerPage *page = m_page;
    Post([page, copy, label, caption] { page->LoadTagsIntoEditor(copy, label, caption); });
}

// ---------------------------------------------------------------------------------------------
// Job files and mkvmerge

TDVD2mkvThread::TMuxOutcome TDVD2mkvThread::JobFilesAndMux(bool oneClick, bool withQP, bool batch)
{
    // Writes the options, the script and the optional extra files of the current item, then runs
    // mkvmerge on them. The options come first because they settle the output name and m_outputs,
    // which later steps read. Failed options end the item, while a failed script is just logged.
    TMuxOutcome outcome;
    const bool isTitle = TitleFlag && Title;
    // The job files are the program's; they are noted before mkvmerge runs.
    TWorkFolderStep jobFiles = Step(ItemWorkFolder());
    jobFiles.Claim(DiscJobFiles(ItemWorkFolder()));
    const bool ok = isTitle ? m_dvd->WriteMkvMergeOptions(Title, Options.Language, false, &m_outputs)
                            : (Menu && m_dvd->WriteMkvMergeOptions(Menu, Options.Language, &m_outputs));
    if (!ok) {
        // The one-click run leaves out this step line; the reason below is logged in both cases.
        if (!oneClick)
            AddLogStep(ltMTXoptionNO);
        if (!m_dvd->ErrorText.isEmpty())
            PostLogLine(m_dvd->ErrorText);
        return outcome;
    }
    AddLogStep(ltMTXoption);
    const QString work = ItemWorkFolder();
    // The script is for the user to run; the run goes on without it, and says so.
    QString scriptError;
    if (WriteMKVmergeScript(work, false, QString(), QString(), &scriptError))
        AddLogStep(ltMTXmerge);
    else
        PostLogLine(scriptError);

    if (Options.Disc.Save_mtxcfgFile) {
        // Its name follows the output's, which the options have settled.
        const QString file = DiscGuiJobFile(work, ItemOutputName());
        // A second claim is needed as the file name depends on the output name, which may still
        // have been empty at the first claim.
        jobFiles.Claim({file});
        const bool cfg = isTitle ? m_dvd->WriteMtxCfg(Title) : m_dvd->WriteMtxCfg(Menu);
        if (cfg) {
            AddLogStep(ltMTXcfg);
            // The job file is opened for the user just when muxing is left to them; otherwise
            // mkvmerge runs right after this.
            if (Options.Disc.MuxMkFilesManually && Options.Disc.Open_mtxcfgFile) {
                IDVD2mkvWorkerPage *page = m_page;
                Post([page, file] { page->OpenDocument(file); });
            }
        }
    }

    if (isTitle && withQP && Options.Disc.Save_QPFile) {
        // The cut positions go into the QP file next to the chapters, but just for a batch title
        // that has a cut object. CutJoin is null for titles made in another mode.
        const QStringList *extra = batch && Title->CutJoin ? &Title->CutJoin->CutTimes : nullptr;
        QString error;
        if (WriteQPFile(work, IFO ? IFO->FrameRateText : QString(), Title->Chapters.get(), extra, error))
            AddLogStep(ltQPFile);
    }

    // Menus, the one-click run and the multi-title run pass false for batch or have no title, so
    // they take the plain path with a single mkvmerge run.
    const bool severalParts = batch && isTitle && Title->CutJoin && Title->CutJoin->HasSeveralParts();
    if (severalParts) {
        // The parts are there to be joined: without the join's options the run cannot make what
        // it is asked for, so it makes nothing and says why.
        if (!m_dvd->WriteMkvMergeOptions(Title, Options.Language, true, &m_joinOutputs)) {
            PostLogLine(OwnText(QStringLiteral("Could not create MTX-options-join file")));
            if (!m_dvd->ErrorText.isEmpty())
                PostLogLine(m_dvd->ErrorText);
            return outcome;
        }
        AddLogStep(ltMTXoptionJoin);
        // A failed join script does not stop the run, just like the first script, because
        // RunMkvMerge does not depend on its success.
        if (WriteMKVmergeScript(work, true, QString(), QString(), &scriptError))
            AddLogStep(ltMTXmergeJoin);
        else
            PostLogLine(scriptError);
    }
    jobFiles.Done();

    if (Options.Disc.MuxMkFilesManually) {
        AddLogStep(ltMuxMkManually);
        // Manual muxing sets Done but not MkvMerged. RunMuxSingle accepts that as success, while
        // RunMuxBatch asks for both and so keeps the item ready.
        outcome.Done = true;
        return outcome;
    }
    // The parts of a cut title stay for the join run.
    outcome.MkvMerged = RunMkvMerge(false, severalParts);
    outcome.Done = outcome.MkvMerged;
    // The title's MKV is the joined file: a join that failed leaves the title without it.
    if (outcome.MkvMerged && severalParts && Title->CutJoin->AutoJoin && !Cancelled())
        outcome.Done = RunMkvMerge(true, false);
    return outcome;
}

// Fills one mkvmerge run for the current item and hands it to the free function of the same name.
// With join set it uses the join options' outputs, so JobFilesAndMux must have written those
// before.
bool TDVD2mkvThread::RunMkvMerge(bool join, bool keepFolder)
{
    IDVD2mkvWorkerPage *page = m_page;
    TDiscMkvMergeRun run;
    run.WorkFolder = ItemWorkFolder();
    run.Join = join;
    run.KeepFolder = keepFolder;
    run.CancelToken = CancelToken();
    run.Log = [this](TLogTask step, const QString &param) { AddLogStep(step, param); };
    run.Output = [this, page](const QString &piece) { Post([page, piece] { page->ShowMkvMergeOutput(piece); }); };
    run.NotStarted = [this, page](const QString &reason) {
        // The reason is shown in the output view in any case; the log lines follow only if the
        // user did not cancel.
        Post([page, reason] { page->ShowMkvMergeOutput(reason); });
        if (Cancelled())
            return;
        // The log the user watches says why, not only that it failed.
        AddLogStep(ltMKVFileError);
        PostLogLine(reason);
    };
    run.Said = [this](const QString &why) { PostLogLine(why); };
    run.Note = [this](const QString &text) { PostLogLine(text); };
    // Files that already exist are put to the user, and the run gets the answer back before it
    // goes on.
    run.ConfirmReplace = [this, page](const QStringList &existing) {
        return AskOwner([page, existing] { return page->ConfirmReplace(existing); });
    };
    run.Outputs = join ? m_joinOutputs : m_outputs;
    run.Made = &m_made;
    // The leading :: is needed, as the member function would otherwise hide the free one.
    return ::RunMkvMerge(run, m_exitCode);
}

// ---------------------------------------------------------------------------------------------
// Pipelines

void TDVD2mkvThread::RunOneClick()
{
    if (Cancelled())
        return;
    TitleFlag = true;
    // "OK" only when every ticked title made its MKV.
    bool allDone = true;
    for (TIFO_Data *ifo : m_dvd->IFOs) {
        IFO = ifo;
        for (TTitle_Data *title : ifo->Titles) {
            // Leaving here skips the assignment at the end, so a cancelled run is not set to
            // success even when the titles before it were made.
            if (Cancelled())
                return;
            Title = title;
            if (!title->Selected)
                continue;
            AddLogStep(ltTitleStart);
            if (Cancelled())
                return;
            auto demux = NewDemuxRun();
            // The chain stops at the first step that fails, but the loop goes on: if the second of
            // three titles fails to demux, the third is still converted and allDone ends up false.
            // The lambda fits the optional editor step between the chapters and the mux.
            const bool done = Demux(*demux, false) && WriteChapters(false) && [&] {
                if (Options.Disc.LoadChapsToEditor)
                    LoadChaptersIntoEditor(title->Chapters.get());
                return JobFilesAndMux(true, true, false).Done;
            }();
            allDone = allDone && done;
        }
    }
    m_muxSuccess = allDone && !Cancelled();
}

void TDVD2mkvThread::RunBatchDemux()
{
    if (Cancelled())
        return;
    // Handles one item, chosen by TitleFlag and the Title or Menu set before the worker started;
    // the page starts the next one.
    AddLogStep(TitleFlag ? ltTitleStart : ltMenuStart);
    auto demux = NewDemuxRun();
    if (!Demux(*demux, !TitleFlag))
        return;
    // The MKV takes its chapters from the file: without it the item is not ready.
    if (!WriteChapters(!TitleFlag))
        return;
    if (Options.Disc.LoadChapsToEditor)
        LoadChaptersIntoEditor(TitleFlag ? Title->Chapters.get() : Menu->Chapters.get());
    // Set last, so any early return above leaves the demux without success.
    m_demuxSuccess = true;
}

void TDVD2mkvThread::RunMuxSingle()
{
    m_muxSuccess = false;
    if ((TitleFlag && !Title) || (!TitleFlag && !Menu))
        return;
    // TitleFlag is passed for both the QP file and batch, because cut parts and QP files exist for
    // titles and not for menus.
    const TMuxOutcome outcome = JobFilesAndMux(false, TitleFlag, TitleFlag);
    m_muxSuccess = outcome.Done;
}

void TDVD2mkvThread::RunMuxBatch()
{
    // Muxes the ticked items that were demuxed before, for each IFO first the titles and then the
    // menus. An item that fails does not stop the rest.
    for (TIFO_Data *ifo : m_dvd->IFOs) {
        IFO = ifo;
        TitleFlag = true;
        // AddLogStep adds the numbers of both Title and Menu when they are set, so the one not in
        // use is cleared to keep a title's log lines free of a menu's numbers.
        Menu = nullptr;
        for (TTitle_Data *title : ifo->Titles) {
            if (!title->Selected || !title->ReadyForBatch)
                continue;
            if (Cancelled())
                return;
            Title = title;
            AddLogStep(ltTitleStart);
            if (!QFileInfo(title->WorkFolder).isDir()) {
                // A work folder that was removed since the demux costs just this item; it is
                // logged and stays ready.
                AddLogStep(ltNoTargetFolder);
                continue;
            }
            // Done when its parts are joined too (if it asks for that).
            if (const TMuxOutcome o = JobFilesAndMux(false, true, true); o.MkvMerged && o.Done) {
                // Clearing the mark keeps a second batch run from muxing the title again, while
                // failed titles keep theirs and can be retried.
                title->ReadyForBatch = false;
                IDVD2mkvWorkerPage *page = m_page;
                Post([page] { page->BatchItemMuxed(); });
            }
        }
        // The switch to menus: from here the helpers take folder and name from Menu, and Title no
        // longer adds its numbers to the log.
        TitleFlag = false;
        Title = nullptr;
        for (TMenu_Data *menu : ifo->MenuList) {
            if (!menu->Selected || !menu->ReadyForBatch)
                continue;
            if (Cancelled())
                return;
            Menu = menu;
            AddLogStep(ltMenuStart);
            if (!QFileInfo(menu->WorkFolder).isDir()) {
                AddLogStep(ltNoTargetFolder);
                continue;
            }
            // Menus have neither a QP file nor cut parts, so both switches are off.
            if (const TMuxOutcome o = JobFilesAndMux(false, false, false); o.MkvMerged && o.Done) {
                menu->ReadyForBatch = false;
                IDVD2mkvWorkerPage *page = m_page;
                Post([page] { page->BatchItemMuxed(); });
            }
        }
    }
}

void TDVD2mkvThread::RunMultiDemux()
{
    if (Cancelled() || !IFO)
        return;
    TitleFlag = true;
    // The order is fixed: the selection is needed for the VobID list, and that list sets MainTitle
    // and AngleGroup, which the steps below read.
    IFO->BuildSelectedTitles();
    if (Cancelled())
        return;
    AddLogStep(ltMultiSegMap);
    // Without the segment map there is nothing to demux; the page shows the failure.
    if (!IFO->BuildVobIDList() || Cancelled())
        return;
    TTitle_Data *main = IFO->MainTitle;
    if (!main)
        return;
    Title = main;
    auto demux = NewDemuxRun();
    // Angles of one chain share its stream controls, so there is nothing to compare. Otherwise the
    // lists are first reduced to the common streams, since appended parts need the same tracks as
    // the main title.
    if (!IFO->AngleGroup) {
        // The main title keeps only the streams every selected title has.
        IFO->BuildAudioList(false);
        IFO->BuildSubPicList(false);
        demux->MainStreamsOnly = true;
    }
    AddLogStep(ltDemuxMain);
    if (!Demux(*demux, false))
        return;
    const QString mainFolder = main->WorkFolder;

    // Built again now that the main title's tracks are known, so the appended parts are demuxed
    // with the streams the main title really has.
    IFO->BuildAudioList(true);
    IFO->BuildSubPicList(true);
    demux->MainStreamsOnly = true;
    demux->VobIDDemux = true;
    demux->MainTitle = main;
    // The first k entries belong to the main title and are already demuxed. With 3 main VobIDs and
    // 5 entries in all, the loop handles entries 3 and 4.
    const int k = main->VobIDList ? int(main->VobIDList->size()) : 0;
    for (int i = k; i < IFO->VobIDs.Count(); ++i) {
        if (Cancelled())
            return;
        TDataVobID *vob = IFO->GetVobID(i);
        auto other = std::make_unique<TTitle_Data>();
        TTitle_Data *title = other.get();
        // The main title owns the new one, and the raw pointer stays valid after the move.
        // Appending in list order keeps OtherTitles in the order of the joined output.
        main->OtherTitles.Append(std::move(other));
        // Each part gets a folder of its own below the main one, so its files do not overwrite
        // those of another part.
        title->WorkFolder = mainFolder + QLatin1Char('/') + vob->VobID;
        title->Selected = true;
        title->ProgramChain = vob->ProgramChain;
        title->TitleNumber = vob->TitleNumberText.toInt();
        title->Angle = quint8(vob->AngleText.toInt());
        Title = title;
        // The same demux run is used for all parts, so its title and VobID must be replaced on
        // each pass. The member Title is changed along with it for the log lines.
        demux->Title = title;
        demux->VobID = vob;
        AddLogStep(ltDemuxVobID, vob->VobID);
        if (!Demux(*demux, false))
            return;
    }
    // Reached only when all parts are demuxed. A chapter file that fails after this is logged but
    // does not take the demux result back.
    IFO->MultiDemuxed = true;
    m_demuxSuccess = true;
    // The loop left Title on the last part; the editor's label and caption below need the folder
    // and name of the main title.
    Title = main;

    TWorkFolderStep step = Step(mainFolder);
    step.Claim(DiscJobFiles(mainFolder) << InFolder(mainFolder, DiscChaptersFile));
    // The version for a whole IFO writes one edition per selected title and keeps the tree in the
    // main title, which is why the editor and the QP file read main->Chapters.
    if (!m_dvd->WriteTitleChapters(IFO, LangComponentText(17), LangComponentText(560))) {
        PostLogLine(OwnText(QStringLiteral("The chapter file could not be written: %1")).arg(m_dvd->ErrorText));
        return;
    }
    AddLogStep(ltChapFile);
    if (Options.Disc.LoadChapsToEditor)
        LoadChaptersIntoEditor(main->Chapters.get());
    if (Options.Disc.Save_QPFile) {
        QString error;
        if (WriteQPFile(mainFolder, IFO->FrameRateText, main->Chapters.get(), nullptr, error))
            AddLogStep(ltQPFile);
    }
}

void TDVD2mkvThread::RunSubtitleEdit()
{
    if (!EditedSubtitle)
        return;
    auto run = NewDemuxRun();
    QString result;
    TWorkFolderStep step = Step(QFileInfo(EditFile).absolutePath());
    // The files the edit may write are claimed before it starts, in the folder of the edited file.
    step.Claim(SubtitleEditFiles(EditFile, *EditedSubtitle, Options.FileNameAsSubFolder));
    if (!run->RunSubtitleEdit(EditFile, *EditedSubtitle, result))
        return;
    IDVD2mkvWorkerPage *page = m_page;
    // Replaces the last three characters, so a result of film.sub becomes film.idx. This relies on
    // the result ending in a three-letter extension.
    const QString index = result.left(result.size() - 3) + QStringLiteral("idx");
    Post([page, node = EditNode, track = EditedSubtitle, index] { page->InsertEditedSubtitle(node, track, index); });
}

// Finishes what RunMultiDemux prepared: it writes the tags and then muxes the main title, which
// must be in Title when the worker starts.
void TDVD2mkvThread::RunMultiMux()
{
    if (!IFO || !Title)
        return;
    TitleFlag = true;
    TWorkFolderStep tags = Step(Title->WorkFolder);
    tags.Claim({InFolder(Title->WorkFolder, DiscTagsFile)});
    const bool written = m_dvd->WriteTitleTags(IFO);
    // The step is closed before the result is looked at, so a failed write is on record too.
    tags.Done();
    if (!written) {
        AddLogStep(ltNoTagsFile);
        if (!m_dvd->ErrorText.isEmpty())
            PostLogLine(m_dvd->ErrorText);
        // No tags file means no mux: the job ends here instead of making an MKV without its tags.
        return;
    }
    AddLogStep(ltTagsFile);
    if (Options.Disc.LoadTagsToEditor)
        LoadTagsIntoEditor(Title->Tags.get());
    if (Cancelled())
        return;
    // The QP switch is off because RunMultiDemux has already written that file, and batch is off
    // because no cut parts are joined here.
    m_muxSuccess = JobFilesAndMux(false, false, false).Done;
}
