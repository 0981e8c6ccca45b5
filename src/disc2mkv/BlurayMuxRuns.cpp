// The Blu-ray worker's conversion runs: one-click over the checked playlists, the mux of one
// prepared playlist, the batch over the marked playlists, the multi-edition preparation, and
// the mkvmerge run they share.
#include "BlurayWorker.h"

#include "base/Texts.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/tools/MKVToolNix.h"

#include <QFileInfo>

void TBD2mkvThread::RemoveUncheckedPlaylists(TBD2mkv *disc)
{
    if (!disc)
        return;
    for (int i = disc->Playlists.Count() - 1; i >= 0; --i)
        if (!disc->GetPlaylist(i)->Checked)
            disc->Playlists.Delete(i);
}

void TBD2mkvThread::OpenChapters()
{
    if (!Playlist || !Playlist->Chapters)
        return;
    // The editor's copy names its editions for the editor; the playlist keeps what it wrote.
    std::shared_ptr<TMkChapters> copy(Playlist->Chapters->Clone().release());
    if (!copy)
        return;
    copy->SetEditionProperties(0, copy->Count() - 1, -1, LangComponentText(79), QStringLiteral(" "));
    const QString label = Playlist->WorkFolder + QStringLiteral("/chapters.xml");
    const QString caption = Playlist->OutputName.isEmpty() ? QStringLiteral("chapters.xml") : Playlist->OutputName;
    IBD2mkvWorkerPage *page = m_page;
    Post([page, copy, label, caption] { page->OpenChaptersInEditor(copy, label, caption); });
}

void TBD2mkvThread::OpenTags()
{
    if (!Playlist || !Playlist->Tags)
        return;
    std::shared_ptr<TMkTags> copy(Playlist->Tags->Clone().release());
    if (!copy)
        return;
    const QString label = Playlist->WorkFolder + QStringLiteral("/tags.xml");
    const QString caption = Playlist->OutputName.isEmpty() ? QStringLiteral("tags.xml") : Playlist->OutputName;
    IBD2mkvWorkerPage *page = m_page;
    Post([page, copy, label, caption] { page->OpenTagsInEditor(copy, label, caption); });
}

bool TBD2mkvThread::JobFiles(bool batch, bool oneClick, bool withQP, bool &severalParts)
{
    severalParts = false;
    Tmpls_Data *p = Playlist;
    const QString work = p->WorkFolder;
    // The job files are the program's; they are noted when JobFiles returns, before mkvmerge runs.
    TWorkFolderStep step = Step(work);
    step.Claim(DiscJobFiles(work));
    if (!m_disc->WriteMkvMergeOptions(p, Options.Language, false, &m_outputs)) {
        m_errorText = m_disc->ErrorText;
        if (!oneClick)
            AddLogStep(ltMTXoptionNO);
        // The reason, as the DVD page gives it.
        if (!m_errorText.isEmpty())
            AddLogStep(ltErrorText);
        return false;
    }
    AddLogStep(ltMTXoption);
    if (oneClick && Cancelled())
        return false;
    // The script is for the user to run; the run goes on without it, and says so.
    QString scriptError;
    if (WriteMKVmergeScript(work, false, QString(), QString(), &scriptError))
        AddLogStep(ltMTXmerge);
    else
        PostLogLine(scriptError);
    if (oneClick && Cancelled())
        return false;

    // Its name follows the output's, which the options have settled.
    const QString cfg = DiscGuiJobFile(work, p->OutputName);
    if (Options.Disc.Save_mtxcfgFile)
        step.Claim({cfg});
    if (Options.Disc.Save_mtxcfgFile && m_disc->WriteMtxCfg(p)) {
        AddLogStep(ltMTXcfg);
        if (Options.Disc.MuxMkFilesManually && Options.Disc.Open_mtxcfgFile) {
            IBD2mkvWorkerPage *page = m_page;
            const QString &file = cfg;
            Post([page, file] { page->OpenDocument(file); });
        }
    }

    if (withQP && Options.Disc.Save_QPFile) {
        QString rate;
        if (p->Parser)
            p->Parser->GetVideoFrameRate(rate, p->IgnoreFirstClip);
        const QStringList *extra = batch && p->CutJoin ? &p->CutJoin->CutTimes : nullptr;
        QString error;
        // A QP file that cannot be written is logged; the mux goes on without it.
        if (WriteQPFile(work, rate, p->Chapters.get(), extra, error)) {
            AddLogStep(ltQPFile);
        } else {
            m_errorText = error;
            AddLogStep(ltErrorText);
        }
    }

    if (batch && p->CutJoin && p->CutJoin->HasSeveralParts()) {
        // The parts are there to be joined: without the join's options the run cannot make what
        // it is asked for, so it makes nothing and says why.
        if (!m_disc->WriteMkvMergeOptions(p, Options.Language, true, &m_joinOutputs)) {
            m_errorText = m_disc->ErrorText;
            PostLogLine(OwnText(QStringLiteral("Could not create MTX-options-join file")));
            if (!m_errorText.isEmpty())
                AddLogStep(ltErrorText);
            return false;
        }
        severalParts = true;
        AddLogStep(ltMTXoptionJoin);
        if (WriteMKVmergeScript(work, true, QString(), QString(), &scriptError))
            AddLogStep(ltMTXmergeJoin);
        else
            PostLogLine(scriptError);
    }
    return true;
}

bool TBD2mkvThread::RunMkvMerge(bool join)
{
    m_errorText.clear();
    IBD2mkvWorkerPage *page = m_page;
    TDiscMkvMergeRun run;
    run.WorkFolder = Playlist->WorkFolder;
    run.Join = join;
    // The parts of a cut batch playlist stay for the join run.
    run.KeepFolder = !join && Options.Bluray.BDEditMode == demBatch && Playlist->CutJoin
                     && Playlist->CutJoin->HasSeveralParts();
    run.CancelToken = CancelToken();
    run.Log = [this](TLogTask step, const QString &param) { AddLogStep(step, param); };
    run.Output = [this, page](const QString &piece) { Post([page, piece] { page->ShowMkvmergeOutput(piece); }); };
    run.NotStarted = [this](const QString &reason) {
        // The work folder stays for another try.
        m_errorText = reason;
        AddLogStep(ltErrorText);
    };
    run.Said = [this](const QString &why) {
        m_errorText = why;
        AddLogStep(ltErrorText);
    };
    run.ConfirmReplace = [this, page](const QStringList &existing) {
        return AskOwner([page, existing] { return page->ConfirmReplace(existing); });
    };
    run.Outputs = join ? m_joinOutputs : m_outputs;
    run.Made = &m_made;
    run.Note = [this](const QString &text) { PostLogLine(text); };
    return ::RunMkvMerge(run, m_exitCode);
}

void TBD2mkvThread::RunOneClick()
{
    // "OK" only when every checked playlist made its MKV.
    bool allDone = true;
    for (Tmpls_Data *p : m_disc->Playlists) {
        if (Cancelled())
            return;
        if (!p->Checked)
            continue;
        Playlist = p;
        m_errorText.clear();
        AddLogStep(ltmplsStart);
        m_success = false;
        RunOneClickPlaylist(p);
        allDone = allDone && m_success;
    }
    m_success = allDone && !Cancelled();
}

void TBD2mkvThread::RunOneClickPlaylist(Tmpls_Data *p)
{
    {
        if (!PrepareWorkFolder())
            return;
        if (Cancelled())
            return;
        if (!p->Identified) {
            m_disc->ErrorText.clear();
            if (!p->IdentifyPlaylist(CancelToken())) {
                if (Cancelled())
                    return;
                AddLogStep(ltMTXIdentifyError);
                return;
            }
        }
        // Every track of the identification, all selected: no scan, no language choice.
        TBDTrackList tracks;
        BuildTrackList(tracks);
        if (Cancelled())
            return;
        InstallTracks(p, tracks);
        TWorkFolderStep step = Step(p->WorkFolder);
        step.Claim({InFolder(p->WorkFolder, DiscChaptersFile)});
        const bool written = m_disc->WriteTitleChapters(p, LangComponentText(17), QString());
        step.Done();
        if (!written) {
            m_errorText = OwnText(QStringLiteral("The chapter file could not be written: %1")).arg(m_disc->ErrorText);
            AddLogStep(ltErrorText);
            return;
        }
        AddLogStep(ltChapFile);
        if (Options.Disc.LoadChapsToEditor)
            OpenChapters();
        if (Cancelled())
            return;
        bool severalParts = false;
        if (!JobFiles(false, true, true, severalParts))
            return;
        if (Options.Disc.MuxMkFilesManually) {
            // Left to the user: done as far as this run goes.
            AddLogStep(ltMuxMkManually);
            m_success = true;
            return;
        }
        if (RunMkvMerge(false))
            m_success = true;
    }
}

bool TBD2mkvThread::MuxPlaylist()
{
    m_success = false;
    if (!Playlist)
        return false;
    const TDiscEditMode mode = Options.Bluray.BDEditMode;
    if (mode == demMulti) {
        TWorkFolderStep step = Step(Playlist->WorkFolder);
        step.Claim({InFolder(Playlist->WorkFolder, DiscTagsFile)});
        const bool written = m_disc->WriteTitleTags();
        step.Done();
        if (!written) {
            m_errorText = m_disc->ErrorText;
            AddLogStep(ltNoTagsFile);
            return false;
        }
        AddLogStep(ltTagsFile);
        if (Options.Disc.LoadTagsToEditor)
            OpenTags();
    }
    if (Cancelled())
        return false;
    const bool batch = mode == demBatch;
    bool severalParts = false;
    if (!JobFiles(batch, false, batch, severalParts))
        return false;
    if (Options.Disc.MuxMkFilesManually) {
        AddLogStep(ltMuxMkManually);
        m_success = true;
        return true;
    }
    m_success = RunMkvMerge(false);
    // The playlist's MKV is the joined file: a join that failed leaves it without one.
    if (m_success && severalParts && Playlist->CutJoin->AutoJoin && !Cancelled())
        m_success = RunMkvMerge(true);
    return m_success;
}

void TBD2mkvThread::MuxBatch()
{
    bool allDone = true;
    for (Tmpls_Data *p : m_disc->Playlists) {
        if (Cancelled())
            return;
        if (!p->Checked || !p->BatchMark)
            continue;
        Playlist = p;
        m_errorText.clear();
        AddLogStep(ltmplsStart);
        if (p->WorkFolder.isEmpty() || !QFileInfo(p->WorkFolder).isDir()) {
            AddLogStep(ltNoTargetFolder);
            allDone = false;
            continue;
        }
        bool severalParts = false;
        if (!JobFiles(true, false, true, severalParts)) {
            allDone = false;
            continue;
        }
        IBD2mkvWorkerPage *page = m_page;
        if (Options.Disc.MuxMkFilesManually) {
            p->BatchMark = false;
            Post([page, p] { page->BatchItemMuxed(p); });
            AddLogStep(ltMuxMkManually);
            continue;
        }
        if (!RunMkvMerge(false)) {
            allDone = false;
            continue;
        }
        // The playlist is done when its parts are joined (if it asks for that).
        if (severalParts && p->CutJoin->AutoJoin && !Cancelled() && !RunMkvMerge(true)) {
            allDone = false;
            continue;
        }
        p->BatchMark = false;
        Post([page, p] { page->BatchItemMuxed(p); });
    }
    m_success = allDone && !Cancelled();
}

bool TBD2mkvThread::PrepareMultiEdition()
{
    if (Cancelled())
        return false;
    m_disc->SelectedPlaylists.clear();
    for (Tmpls_Data *p : m_disc->Playlists)
        if (p->Checked)
            m_disc->SelectedPlaylists << p;
    Playlist = m_disc->SelectedPlaylists.value(0);
    if (!Playlist || Cancelled())
        return false;
    if (!PrepareWorkFolder() || Cancelled())
        return false;
    AddLogStep(ltMultiSegMap);
    if (!m_disc->BuildMultiClipList()) {
        m_errorText = m_disc->ErrorText;
        AddLogStep(ltErrorText);
        return false;
    }
    // In this mode the preparation puts the tracks into the playlist and writes the chapters.
    Options.Bluray.BDEditMode = demMulti;
    PrepareTracks();
    m_end = TEnd::MultiPrepare;
    if (!m_success)
        return false;
    m_success = false;
    if (Options.Disc.Save_QPFile) {
        QString rate;
        if (Playlist->Parser)
            Playlist->Parser->GetVideoFrameRate(rate, Playlist->IgnoreFirstClip);
        QString error;
        TWorkFolderStep step = Step(Playlist->WorkFolder);
        step.Claim(DiscJobFiles(Playlist->WorkFolder));
        if (WriteQPFile(Playlist->WorkFolder, rate, Playlist->Chapters.get(), nullptr, error)) {
            AddLogStep(ltQPFile);
        } else {
            m_errorText = error;
            AddLogStep(ltErrorText);
        }
    }
    // The unchecked playlists leave the disc's list on the page's thread
    // (RemoveUncheckedPlaylists), where the tree that shows them lives.
    m_success = !Cancelled();
    return m_success;
}
