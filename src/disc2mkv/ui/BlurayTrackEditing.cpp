// The Blu-ray page's track editing: the track panel and its edits, the demux, conversion and
// subtitle tools with their workers, added subtitle files, play/open, cut and join, text
// favourites and title profiles.
#include "disc2mkv/ui/BlurayPage.h"

#include "base/Texts.h"
#include "disc2mkv/BlurayTrackEdits.h"
#include "disc2mkv/DiscLog.h"
#include "disc2mkv/ui/BlurayPlaylistTreeModel.h"
#include "disc2mkv/ui/DiscPageWidgets.h"
#include "disc2mkv/ui/DiscTitleProfilesPanel.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/Controls.h"
#include "shell/ui/EventHooks.h"
#include "sources/tools/MKVToolNix.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTime>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

using discui::FlagState;
using discui::StateFlag;

bool IsVideo(TTrackType k) { return k == ttyVid || k == ttyVidExtern; }
bool IsAudio(TTrackType k) { return k == ttyAud || k == ttyAudExtern; }
bool IsSubtitle(TTrackType k) { return k == ttySub || k == ttySubExt; }

} // namespace

void TBD2mkvEditor::BuildTrackEditing()
{
    // These handlers write the panel's fields straight into the current track on every change, so
    // code that fills the fields must block their signals or set m_busy.
    connect(m_trackName, &QLineEdit::textChanged, this, [this] { SetTrackName(); });
    connect(m_trackDelay, &QLineEdit::textChanged, this, [this] { SetTrackDelay(); });
    WireTrackChoices();
    connect(m_audioFormat, &QComboBox::currentIndexChanged, this, [this] { SetAudioFormat(); });
    connect(m_eac3toOptions, &QLineEdit::textChanged, this, [this] { Seteac3toOptions(); });
    WireLanguageLabel([this](Qt::MouseButton b) { EditTrackLanguage(b); });
    if (auto *demux = qobject_cast<QToolButton *>(Control("SpB_D2m_BD_TrackEdit_DemuxTracks")))
        // Left: demux the focused track; right: all of them (the right release is used up).
        FilterEvent(demux, QEvent::MouseButtonRelease, this, [this, demux](QEvent *event) {
            auto *m = static_cast<QMouseEvent *>(event);
            // A release outside the button, or on a disabled one, starts nothing and is passed on,
            // as a normal button click would behave.
            if (!demux->isEnabled() || !demux->rect().contains(m->position().toPoint()))
                return false;
            const bool single = m->button() == Qt::LeftButton;
            // The filter runs before the button's own release handling, so the button is raised by
            // hand before the task starts.
            if (single)
                demux->setDown(false);
            DemuxTracks(single);
            return !single;
        });
    if (auto *b = qobject_cast<QToolButton *>(Control("SpB_D2m_BD_TrackEdit_DemuxSubs")))
        connect(b, &QToolButton::clicked, this, &TBD2mkvEditor::DemuxSubtitles);
    if (auto *b = qobject_cast<QToolButton *>(Control("SpB_D2m_BD_TrackEdit_AudioConvert")))
        connect(b, &QToolButton::clicked, this, &TBD2mkvEditor::ConvertAudio);
    // Each lambda keeps the bare name pointer. That works because the names are string literals,
    // which outlive the loop and the connections.
    for (const char *name : {"SpB_D2m_BD_Track_Name", "SpB_D2m_BD_MKV_EditionName",
                             "SpB_D2m_BD_TrackEdit_eac3toOptionsFavs"})
        if (auto *b = qobject_cast<QToolButton *>(Control(name)))
            connect(b, &QToolButton::clicked, this, [this, name] { OpenTextFavorites(QString::fromLatin1(name)); });
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        TBDNode *n = m_model->NodeOf(i);
        if (n && !n->IsPlaylist())
            OpenTextFavorites(QStringLiteral("SpB_D2m_BD_Track_Name"));
    });
}

// Gives null for a playlist node, for no selection and without a disc, so the edit handlers need
// only this one test before they use the track.
TBDNode *TBD2mkvEditor::CurrentTrackNode() const
{
    TBDNode *n = CurrentNode();
    return n && !n->IsPlaylist() && m_disc ? n : nullptr;
}

TBDNode *TBD2mkvEditor::NodeOfTrack(TBDNode *playlistNode, const TTrack_Data *track) const
{
    if (!playlistNode || !track)
        return nullptr;
    // The track is matched by address and never read, so a pointer to a track that is already gone
    // finds nothing.
    for (const auto &c : playlistNode->Children)
        if (c->Track == track)
            return c.get();
    return nullptr;
}

int TBD2mkvEditor::RunningEditTasks() const
{
    int n = 0;
    // Entries are guarded pointers that turn null when their worker is deleted, so only workers
    // that still exist are counted.
    for (const auto &w : m_editWorkers)
        if (w)
            ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// The track panel

void TBD2mkvEditor::ShowTrackPanel(TBDNode *node)
{
    // The panel is also off during a run, even with a track selected, so no field can change a
    // track meanwhile.
    const bool on = node && !node->IsPlaylist() && !m_running;
    // Filling a field would otherwise fire its change handler and write the shown value back into
    // a track, or clear it there when the panel is emptied.
    QSignalBlocker b1(m_trackName), b2(m_trackDelay), b3(m_default), b4(m_forced), b5(m_compression),
        b6(m_trackLanguage), b7(m_audioFormat), b8(m_eac3toOptions);
    m_trackPanel->setEnabled(on);
    Enable("SpB_D2m_BD_Track_Name", on);
    m_trackName->setEnabled(on);
    m_trackLanguage->setEnabled(on);
    auto offDelay = [this] {
        m_trackDelay->clear();
        m_trackDelay->setEnabled(false);
    };
    auto offFlags = [this] {
        for (QCheckBox *c : {m_default, m_forced, m_compression}) {
            c->setCheckState(Qt::Unchecked);
            c->setEnabled(false);
        }
    };
    if (!on) {
        m_trackName->clear();
        if (!m_shownLanguage.isEmpty()) {
            m_shownLanguage.clear();
            m_trackLanguage->setCurrentIndex(-1);
            offDelay();
            offFlags();
        }
        return;
    }
    const TTrack_Data *t = node->Track;
    m_trackName->setText(t->TrackName);
    if (IsVideo(t->Kind)) {
        offDelay();
        offFlags();
    } else if (IsAudio(t->Kind)) {
        m_trackDelay->setText(t->Delay);
        m_trackDelay->setEnabled(true);
        offFlags();
        // A format the combo does not list gives -1; the combo then keeps its entry instead of
        // going blank, and the track's own value stays untouched.
        const int f = m_audioFormat->findText(t->AudioTargetFormat);
        if (f >= 0)
            m_audioFormat->setCurrentIndex(f);
        m_eac3toOptions->setText(t->Eac3toOptions);
    } else {
        // Default and compression pass through FlagState because they are stored as numbers with
        // their own check state mapping; forced is a plain yes or no.
        m_default->setCheckState(FlagState(t->DefaultFlag));
        m_compression->setCheckState(FlagState(t->Compression));
        m_forced->setCheckState(t->Forced ? Qt::Checked : Qt::Unchecked);
        offDelay();
        for (QCheckBox *c : {m_default, m_forced, m_compression})
            c->setEnabled(true);
    }
    // The combo is touched only when the language differs from the one last shown or nothing is
    // selected, so stepping through tracks of one language leaves it alone.
    if (t->Language != m_shownLanguage || m_trackLanguage->currentIndex() < 0) {
        if (t->Language.isEmpty())
            m_trackLanguage->setCurrentIndex(-1);
        else
            AddLanguageToCombo(m_trackLanguage, t->Language, true);
        m_shownLanguage = t->Language;
    }
}

void TBD2mkvEditor::EnableTrackTools(TBDNode *node)
{
    const TBD2mkvSettings s = BD2mkvSettings();
    // The conditions narrow step by step: editing opens the demux tools, convert also needs a
    // suitable audio track, and the format and option controls also need eac3to as the tool. A
    // null node makes editing false, which keeps the next line from reading it.
    const bool editing = s.TrackEditing && Mode() != dem1Click && m_disc && node && node->Playlist->Checked
                         && !PlaylistInRun(node->Playlist);
    for (const char *name : {"SpB_D2m_BD_TrackEdit_DemuxTracks", "ChB_D2m_BD_TrackEdit_DemuxCheckedSubs",
                             "SpB_D2m_BD_TrackEdit_DemuxSubs"})
        Enable(name, editing);
    const bool convert = editing && !node->IsPlaylist() && BDCanConvertAudio(*node->Track, s.TrackEditTool, true);
    Enable("SpB_D2m_BD_TrackEdit_AudioConvert", convert);
    const bool eac3to = convert && s.TrackEditTool == teteac3to;
    for (const char *name : {"Lbl_D2m_BD_TrackEdit_AudioFormat", "CoB_D2m_BD_TrackEdit_AudioFormat",
                             "LaE_D2m_BD_TrackEdit_eac3toOptions", "SpB_D2m_BD_TrackEdit_eac3toOptionsFavs"})
        Enable(name, eac3to);
}

void TBD2mkvEditor::SetTrackName()
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n)
        return;
    n->Track->TrackName = m_trackName->text();
    m_model->RefreshNode(n);
}

TTrack_Data *TBD2mkvEditor::EditedTrack() const
{
    // While m_busy is set no track is returned, so the setters built on this do nothing when the
    // page itself changes the fields.
    TBDNode *n = m_busy ? nullptr : CurrentTrackNode();
    return n ? n->Track : nullptr;
}

void TBD2mkvEditor::SetTrackDelay()
{
    if (TTrack_Data *t = EditedTrack())
        t->Delay = m_trackDelay->text();
}

void TBD2mkvEditor::SetTrackDefault()
{
    TBDNode *n = CurrentTrackNode();
    // The kind is checked again here, so a signal from the check box cannot set a subtitle flag on
    // a video or audio track.
    if (m_busy || !n || !IsSubtitle(n->Track->Kind))
        return;
    const qint32 value = StateFlag(m_default->checkState());
    if (value == 1) {
        // The automatic name fills only an empty track name; a name already given stays.
        const QString autoName = Disc2mkvSettings().AutoNameDefSubTrack;
        if (!autoName.isEmpty() && n->Track->TrackName.isEmpty())
            m_trackName->setText(autoName); // the name's change handler names the track
    }
    // A subtitle returned here is another one of the same playlist that was affected too, so its
    // row is looked up under the shared parent and redrawn as well.
    if (TTrack_Data *other = BDSetSubtitleDefault(*n->Playlist, *n->Track, value))
        m_model->RefreshNode(NodeOfTrack(n->Parent, other));
    m_model->RefreshNode(n);
}

void TBD2mkvEditor::SetTrackForced()
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n || !IsSubtitle(n->Track->Kind))
        return;
    n->Track->Forced = m_forced->isChecked();
}

void TBD2mkvEditor::SetTrackCompression()
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n || !IsSubtitle(n->Track->Kind))
        return;
    n->Track->Compression = StateFlag(m_compression->checkState());
}

void TBD2mkvEditor::SetTrackLanguage()
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n)
        return;
    // An empty tag means no language was chosen, and the track keeps the one it has.
    const QString tag = TakeChosenLanguage();
    if (tag.isEmpty())
        return;
    n->Track->Language = tag;
    m_model->RefreshNode(n);
}

void TBD2mkvEditor::EditTrackLanguage(Qt::MouseButton button)
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n)
        return;
    // The callback opens the tag editor with the start value and hands back its result. Only when
    // the combo reports a change is the language taken over, by the same path as a direct choice.
    if (EditLanguageCombo(button, [](const QString &start) {
            EditLanguageTag(start);
            return GetBCP47FormTag();
        }))
        SetTrackLanguage();
}

void TBD2mkvEditor::SetAudioFormat()
{
    if (TTrack_Data *t = EditedTrack())
        t->AudioTargetFormat = m_audioFormat->currentText();
}

void TBD2mkvEditor::Seteac3toOptions()
{
    if (TTrack_Data *t = EditedTrack())
        t->Eac3toOptions = m_eac3toOptions->text();
}

void TBD2mkvEditor::NextAudioFormat()
{
    TBDNode *n = CurrentTrackNode();
    if (m_busy || !n)
        return;
    const QString next = BDNextAudioFormat(m_audioFormat->currentText());
    {
        // The signal is blocked because the format is written directly below. The track then gets
        // the next format even if the combo has no such entry and goes to -1.
        QSignalBlocker block(m_audioFormat);
        m_audioFormat->setCurrentIndex(m_audioFormat->findText(next));
    }
    n->Track->AudioTargetFormat = next;
}

// ---------------------------------------------------------------------------------------------
// Workers of the track editing

int TBD2mkvEditor::AppendProgressLine(const QString &text)
{
    Log(text);
    // Blocks count from zero, so with 13 blocks after the append the new line is number 12.
    // Workers and conversions keep this number to rewrite the line later, which holds as long as
    // nothing above it is removed.
    return m_log->document()->blockCount() - 1;
}

void TBD2mkvEditor::StartEditWorker(TBD2mkvThread *worker)
{
    if (PrepareWorker)
        PrepareWorker(worker);
    // The worker is registered and connected before it starts, so that even one that ends at once
    // is found and taken off the list.
    m_editWorkers.emplace_back(worker);
    connect(worker, &TWorkerThread::Ended, this, [this](TWorkerThread *ended) {
        // Besides the ended worker this drops entries whose worker was already deleted.
        std::erase_if(m_editWorkers, [ended](const QPointer<TBD2mkvThread> &w) { return !w || w.data() == ended; });
        m_model->Refresh();
    });
    worker->start();
}

void TBD2mkvEditor::StopEditWorkers()
{
    // The list is moved out first: an Ended handler that runs during the wait then erases from the
    // emptied member, not from the list being walked here.
    const auto workers = std::move(m_editWorkers);
    m_editWorkers.clear();
    for (const auto &w : workers)
        if (w) {
            // The flag is set before the cancel, so a worker that reacts to the cancel already
            // sees that the disc data is going away.
            w->DiscDataGone.store(true);
            w->CancelAndWait();
        }
    // The records point at tracks and nodes of the disc. With them gone, a late AudioConverted
    // finds no entry for its source and returns.
    m_conversions.clear();
}

// ---------------------------------------------------------------------------------------------
// Audio conversion

void TBD2mkvEditor::ConvertAudio()
{
    TBDNode *n = CurrentTrackNode();
    // Only an audio track of the disc itself is converted; external audio, which includes files
    // added later, and embedded tracks are refused.
    if (!n || n->Track->Kind != ttyAud || BDIsEmbedded(*n->Track))
        return;
    // The copy goes into the track list a running mux reads.
    if (PlaylistInRun(n->Playlist)) {
        QApplication::beep();
        return;
    }
    TTrack_Data *source = n->Track;
    // A copy is written by one conversion at a time: a second run of a running one would
    // share its file and, on failure, free the copy under the first.
    for (const TConversion &c : m_conversions)
        if (c.Source == source && c.Worker) {
            QApplication::beep();
            return;
        }
    Tmpls_Data *p = n->Playlist;
    const TTrackEditTool tool = BD2mkvSettings().TrackEditTool;
    // Counted up before the worker exists and down in AudioConversionEnded; a mux or batch that
    // waits for conversions starts when this count is back at zero.
    ++p->PendingConversions;
    bool created = false;
    TTrack_Data *copy = BDPrepareConvertedCopy(*p, *source, tool, created);
    // A second conversion of the same source may reuse the copy made before. Its row is then
    // looked up; a new copy, or one without a row, gets a row right below the source, for example
    // row 3 for a source in row 2.
    TBDNode *copyNode = created ? nullptr : NodeOfTrack(n->Parent, copy);
    if (!copyNode)
        copyNode = m_model->InsertTrackNode(n->Parent, m_model->RowOf(n) + 1, copy, copy->Description);
    copyNode->MainText = copy->Description;

    TBD2mkvThread *w = NewWorker(btt_AudioConvert);
    w->Playlist = p;
    w->AudioTrack = source;
    w->AudioNode = n;
    const int line = AppendProgressLine(LangComponentText(654) + QStringLiteral(": 0%"));
    w->LogLineIndex = line;
    copyNode->Running = w;
    // Must be recorded before the worker starts, since AudioConverted finds the copy's node and
    // log line only through this entry.
    m_conversions.push_back({w, source, copyNode, line});
    m_tree->setCurrentIndex(m_model->IndexOf(copyNode));
    m_tree->setFocus();
    m_model->Refresh();
    ShowTab(m_logPage);
    StartEditWorker(w);
}

void TBD2mkvEditor::StopAudioConversion(TBDNode *node)
{
    if (!node || !node->Running || Mode() != demBatch)
        return;
    // The stop is only requested, not waited for, and the record stays in m_conversions so that
    // AudioConverted can still find it and clear up the copy.
    for (const TConversion &c : m_conversions)
        if (c.CopyNode == node && c.Worker)
            c.Worker->RequestStop();
    // Cleared at once so that the stop mark vanishes with the click, although the worker may still
    // be winding down.
    node->Running = nullptr;
    m_model->RefreshNode(node);
}

void TBD2mkvEditor::AudioConverted(Tmpls_Data *playlist, TTrack_Data *source, const void *sourceNode,
                                   const TBDTaskResult &result, const QString &toolLog)
{
    if (!m_disc)
        return;
    // The source track is the key, which is unique because ConvertAudio refuses a second
    // conversion of a source whose worker still exists.
    const auto it = std::find_if(m_conversions.begin(), m_conversions.end(),
                                 [source](const TConversion &c) { return c.Source == source; });
    if (it == m_conversions.end())
        return;
    // Copied before the erase, because the iterator is invalid afterwards and the node and line
    // are still needed.
    const TConversion conversion = *it;
    m_conversions.erase(it);
    if (!result.Cancelled)
        ShowFailure(result.FailureText);
    if (!toolLog.isEmpty()) {
        m_logEditTool->appendPlainText(QStringLiteral("\n-------------------- Audio --------------------\n") + toolLog);
        m_logEditTool->appendPlainText(QString(53, QLatin1Char('-')));
    }
    const bool ok = result.Success && !result.Cancelled;
    const bool treeWasEnabled = m_tree->isEnabled();
    // The tree takes no input while rows and selection change; its former state is put back at the
    // end, so a tree disabled for another reason stays disabled.
    m_tree->setEnabled(false);
    // The tree may have been refilled while the worker ran. The saved pointer is therefore looked
    // up in the model before anything is read from it.
    TBDNode *copyNode = m_model->Contains(conversion.CopyNode) ? conversion.CopyNode : nullptr;
    if (copyNode)
        copyNode->Running = nullptr;
    const QString title = LangComponentText(654) + QStringLiteral(": ");
    if (ok) {
        SetLogLine(conversion.Line, StampLogLine(title + QStringLiteral("-- OK --"), QTime::currentTime()));
    } else {
        auto *srcNode = static_cast<TBDNode *>(const_cast<void *>(sourceNode));
        // Being in the tree is not enough: a new node may have the address of a deleted one, so it
        // must also still stand for the source track.
        if (!m_model->Contains(srcNode) || srcNode->Track != source)
            srcNode = nullptr;
        // The selection goes back to the source while the copy's row still exists; otherwise the
        // view would pick some neighbour when the row is removed.
        if (copyNode && CurrentNode() == copyNode && srcNode)
            m_tree->setCurrentIndex(m_model->IndexOf(srcNode));
        // The row goes before the track: the node points at the copy, and the view could still ask
        // for its texts after the copy is freed.
        if (copyNode)
            m_model->RemoveNode(copyNode);
        BDRemoveConvertedCopy(*playlist, *source);
        SetLogLine(conversion.Line, StampLogLine(title + QStringLiteral("-- ") + LangDialogText(201) + QStringLiteral(" --"),
                                                 QTime::currentTime()));
        if (!result.ErrorText.isEmpty())
            ShowErrorMessage(result.ErrorText);
    }
    m_tree->setEnabled(treeWasEnabled);
    m_model->Refresh();
    m_tree->setFocus();
    // Comes last because it may start the mux or batch that waited for this conversion, and by
    // then the tree, track list and log must be settled.
    AudioConversionEnded(playlist, ok);
}

void TBD2mkvEditor::AudioConversionEnded(Tmpls_Data *playlist, bool success)
{
    // The playlist is looked up by address before it is read, as the disc may have been replaced
    // while the conversion ran.
    if (!m_disc || !playlist || m_disc->Playlists.IndexOf(playlist) < 0)
        return;
    playlist->PendingConversions = qMax(0, playlist->PendingConversions - 1);
    Log(LangDialogText(203) + QLatin1Char(' ') + playlist->Number + QStringLiteral(": ")
        + QString::number(playlist->PendingConversions));
    // With two conversions pending, the first end leaves 1 and starts nothing; the second reaches
    // 0 and starts the mux. The flag is cleared before the call so that the mux is requested once.
    if (success && playlist->PendingConversions == 0 && playlist->MuxAfterConversions) {
        playlist->MuxAfterConversions = false;
        CreateMkvFor(playlist);
    }
    // The batch waits for the conversions of all batch playlists, not just this one, and starts
    // whether or not this last one succeeded.
    if (m_batchAfterConversions && PendingBatchConversions() == 0) {
        m_batchAfterConversions = false;
        RunBatch();
    }
}

// ---------------------------------------------------------------------------------------------
// Demuxing and subtitles

TBDNode *TBD2mkvEditor::DemuxNode() const
{
    TBDNode *n = CurrentNode();
    // Shared entry check of the demux commands. A track node passes as well as a playlist node,
    // because both carry the playlist.
    if (!m_disc || !n || !n->Playlist->Checked || !BD2mkvSettings().TrackEditing)
        return nullptr;
    // The demuxed tracks would join the track list a running mux reads.
    if (PlaylistInRun(n->Playlist)) {
        QApplication::beep();
        return nullptr;
    }
    return n;
}

void TBD2mkvEditor::DemuxTracks(bool single)
{
    TBDNode *n = DemuxNode();
    if (!n)
        return;
    TBD2mkvThread *w = nullptr;
    int line = -1;
    if (single) {
        // Checked before a worker is made or a log line written, so a refused track leaves no
        // trace of either.
        if (n->IsPlaylist() || !BDCanDemuxTrack(*n->Track))
            return;
        w = NewWorker(btt_DemuxTrack);
        w->CurrentTrack = n->Track;
        w->CurrentNode = n;
        line = AppendProgressLine(LangDialogText(204) + QStringLiteral(": 0%"));
    } else {
        w = NewWorker(btt_DemuxTracks);
        line = AppendProgressLine(LangDialogText(205) + QStringLiteral(": 0%"));
    }
    w->Playlist = n->Playlist;
    w->LogLineIndex = line;
    StartEditWorker(w);
}

void TBD2mkvEditor::DemuxSubtitles()
{
    TBDNode *n = DemuxNode();
    if (!n)
        return;
    TBD2mkvThread *w = NewWorker(btt_DemuxSubs);
    w->Playlist = n->Playlist;
    w->OnlyCheckedSubtitles = m_checkedSubs->isChecked();
    w->LogLineIndex = AppendProgressLine(LangDialogText(199) + QStringLiteral(": 0%"));
    StartEditWorker(w);
}

// The node argument is not used: the place in the tree is found again from the playlist, since
// rows may have changed meanwhile.
void TBD2mkvEditor::DemuxedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> track, const void *)
{
    DemuxedTrackFromListAdded(playlist, std::move(track));
}

// Gate for results that change a track list. A null result means that the caller must stop: either
// the playlist is gone, or the change was put aside and will be repeated through again.
TBDNode *TBD2mkvEditor::TrackChangeNode(Tmpls_Data *playlist, std::function<void()> again)
{
    if (!m_disc || m_disc->Playlists.IndexOf(playlist) < 0)
        return nullptr;
    // A task started before the run ends during it: the change waits for the run's end.
    if (PlaylistInRun(playlist)) {
        // The stored call runs the whole handler anew, so the tests for disc and playlist are
        // repeated at that later time.
        m_heldTrackChanges.push_back(std::move(again));
        return nullptr;
    }
    return m_model->PlaylistNode(playlist);
}

void TBD2mkvEditor::DemuxedTrackFromListAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> item)
{
    if (!item || !item->Track)
        return;
    // The lambda shares ownership of the item, so a new track survives until the held change is
    // carried out.
    TBDNode *pn = TrackChangeNode(playlist, [this, playlist, item] { DemuxedTrackFromListAdded(playlist, item); });
    if (!pn)
        return;
    const bool treeWasEnabled = m_tree->isEnabled();
    m_tree->setEnabled(false);
    TTrack_Data *t = TBD2mkvThread::InsertTrack(playlist, *item);
    m_model->InsertTrackNode(pn, -1, t, t->Description);
    // The source is used only if its address is still in the list. It is then deselected, so that
    // the demuxed file takes its place instead of both being selected.
    if (playlist->Tracks.IndexOf(item->Source) >= 0) {
        item->Source->Selected = false;
        m_model->RefreshNode(NodeOfTrack(pn, item->Source));
    }
    m_tree->setEnabled(treeWasEnabled);
}

void TBD2mkvEditor::ForcedTrackAdded(Tmpls_Data *playlist, std::shared_ptr<TBDNewTrack> item)
{
    if (!item || !item->Track)
        return;
    TBDNode *pn = TrackChangeNode(playlist, [this, playlist, item] { ForcedTrackAdded(playlist, item); });
    if (!pn)
        return;
    TTrack_Data *source = playlist->Tracks.IndexOf(item->Source) >= 0 ? item->Source : nullptr;
    // The text is put together before InsertTrack is given the item. A description "PGS" with
    // source number "5" becomes "PGS [5]".
    QString main = item->Track->Description;
    if (source && !source->Eac3toTrackNumber.isEmpty())
        main += QStringLiteral(" [") + source->Eac3toTrackNumber + QLatin1Char(']');
    TTrack_Data *t = TBD2mkvThread::InsertTrack(playlist, *item, source);
    // The row is read from the list after the insert, so the tree follows whatever place
    // InsertTrack chose.
    m_model->InsertTrackNode(pn, playlist->Tracks.IndexOf(t), t, main);
}

void TBD2mkvEditor::SupEditDone(Tmpls_Data *playlist, TTrack_Data *edited, const void *node, const QString &extractFile)
{
    TBDNode *pn = TrackChangeNode(
        playlist, [this, playlist, edited, node, extractFile] { SupEditDone(playlist, edited, node, extractFile); });
    if (!pn)
        return;
    TBDNode *before = NodeOfTrack(pn, edited);
    // LoadSubtitleFile works on the current node, so the selection must be on the right playlist
    // before it is called.
    m_tree->setCurrentIndex(m_model->IndexOf(before ? before : pn));
    const int count = playlist->Tracks.Count();
    LoadSubtitleFile(extractFile, false);
    // The extract goes before the track it was made from.
    if (before && playlist->Tracks.Count() == count + 1) {
        const int from = playlist->Tracks.Count() - 1;
        // The new track is last in the list. With five tracks and the edited one at 2, it moves
        // from 5 to 2 and the edited one slides to 3. The row is moved only after the list move
        // succeeded, which keeps both in step.
        const int to = playlist->Tracks.IndexOf(edited);
        if (to >= 0 && playlist->Tracks.Move(from, to))
            m_model->MoveRow(pn, from, to);
    }
}

void TBD2mkvEditor::DemuxTaskFinished(TBDThreadTask, const TBDTaskResult &result)
{
    // A cancelled task reports no failure, because the user stopped it.
    if (!result.Cancelled)
        ShowFailure(result.FailureText);
    m_model->Refresh();
}

void TBD2mkvEditor::LoadSubtitleFile(const QString &fileIn, bool empty)
{
    TBDNode *n = CurrentNode();
    // A running mux reads the track lists.
    if (!m_disc || !n || m_running)
        return;
    TBDNode *pn = n->IsPlaylist() ? n : n->Parent;
    Tmpls_Data *p = pn->Playlist;
    if (!p->Checked)
        return;
    const QString file = SubtitleFileToLoad(fileIn, AskSubtitleFile, QString());
    if (file.isEmpty())
        return;
    // The callbacks keep the playlist, not its node, and the first one tells whether the playlist
    // is still in the tree. A refill during identification makes new nodes, so the node is looked
    // up again before it is used.
    IdentifySubtitleFile(
        file, [this, p] { return m_disc && m_model->PlaylistNode(p); }, true,
        [this, p, file, empty](const TIdentifyJSONContent &identify) {
        TBDNode *node = m_model->PlaylistNode(p);
        std::unique_ptr<TTrack_Data> track = BDSubtitleFileTrack(file, identify, Disc2mkvSettings());
        // An added file goes to the end; only the empty subtitle gets a name and a position of its
        // own. The same index is used for list and tree, so both stay aligned.
        int at = p->Tracks.Count();
        if (empty) {
            track->TrackName = LangComponentText(864);
            at = BDEmptySubtitlePosition(*p);
        }
        TTrack_Data *t = p->Tracks.Insert(at, std::move(track));
        m_model->InsertTrackNode(node, at, t, t->Description);
        m_tree->expand(m_model->IndexOf(node));
        m_model->Refresh();
        if (empty)
            SetStatusText(StatusColorOK, LangDialogText(268), false);
    });
}

void TBD2mkvEditor::LoadEmptySubtitle()
{
    SetStatusText(StatusColorIdle, QString());
    TBDNode *n = CurrentNode();
    if (m_emptySubFile.isEmpty() || !QFileInfo(m_emptySubFile).isFile() || !n || !m_disc)
        return;
    // Said when the file is in (a refused or unreadable file keeps its own message).
    LoadSubtitleFile(m_emptySubFile, true);
}

// ---------------------------------------------------------------------------------------------
// Play or edit, cut and join

void TBD2mkvEditor::PlayOrEditFile()
{
    TBDNode *n = CurrentNode();
    if (!m_disc || !n)
        return;
    // Editing runs as a worker on the selected subtitle.
    auto edit = [this, n] {
        TBD2mkvThread *w = NewWorker(btt_SupEdit);
        w->Playlist = n->Playlist;
        w->SubtitleTrack = n->Track;
        w->EditedNode = n;
        StartEditWorker(w);
    };
    // The playlist's file is the default: it is opened for a playlist node, for video and audio
    // inside the disc, and for a disc subtitle that has not been extracted to a file yet.
    QString file = n->Playlist->File;
    if (!n->IsPlaylist()) {
        const TTrack_Data *t = n->Track;
        const bool exists = !t->FileName.isEmpty() && QFileInfo(t->FileName).isFile();
        switch (t->Kind) {
        case ttyVid:
        case ttyAud: break;
        case ttyVidExtern:
        case ttyAudExtern: file = t->FileName; break;
        case ttySub:
            if (exists) {
                edit();
                return;
            }
            break;
        case ttySubExt:
            if (!exists)
                return;
            // Picture subtitles in these two formats go to the edit worker; any other external
            // subtitle is opened with the system's program for it.
            if (t->Extension == QLatin1String("sup") || t->Extension == QLatin1String("idx")) {
                edit();
                return;
            }
            file = t->FileName;
            break;
        }
    }
    if (!TryOpenDocument(file))
        ShowErrorMessage(file);
}

void TBD2mkvEditor::OpenCutting()
{
    TBDNode *n = CurrentNode();
    if (!m_disc || !n || Mode() != demBatch || !n->Playlist->Checked)
        return;
    Tmpls_Data *p = n->Playlist;
    TCutting_Join *c = p->CutJoin.get();
    if (!c)
        return;
    // The duration counts 45 kHz ticks, and one tick is 200000/9 ns: 45000 ticks give 1000000000
    // ns, one second. Multiplying before dividing, in 64 bits, keeps the fraction and avoids
    // overflow. Only empty fields are filled here and below, so values from an earlier visit stay.
    if (c->DurationText.isEmpty() && p->Parser)
        c->SetDuration(NsToTimeText(qint64(p->Parser->Duration) * 200000 / 9, tfHHMMSSNS));
    if (c->VideoFile.isEmpty())
        c->VideoFile = p->CutJoinVideoFiles();
    if (c->WorkFolder.isEmpty())
        c->WorkFolder = p->WorkFolder;
    if (CutJoinDialog())
        CutJoinDialog()(c);
}

// ---------------------------------------------------------------------------------------------
// Text favourites

void TBD2mkvEditor::OpenTextFavorites(const QString &button)
{
    TBDNode *n = CurrentNode();
    if (!m_disc || !n)
        return;
    QLineEdit *target = nullptr;
    int category = -1;
    bool options = false;
    // The edition name belongs to the page and works from any node; the other two buttons need a
    // track, and without one target stays null and nothing opens.
    if (button == QLatin1String("SpB_D2m_BD_MKV_EditionName")) {
        target = m_edition;
        category = fttTagStrBin;
    } else if (!n->IsPlaylist()) {
        if (button == QLatin1String("SpB_D2m_BD_Track_Name")) {
            target = m_trackName;
            const TTrackType k = n->Track->Kind;
            category = IsVideo(k) ? fttVideo : IsAudio(k) ? fttAudio : fttSubs;
        } else if (button == QLatin1String("SpB_D2m_BD_TrackEdit_eac3toOptionsFavs")) {
            target = m_eac3toOptions;
            category = ftteac3to;
            options = true;
        }
    }
    if (!target || !target->isEnabled())
        return;
    QString text;
    bool append = false;
    bool chosen = false;
    // When set, this hook replaces the favourites window and reports itself whether something was
    // chosen. With the window, an empty text counts as no choice.
    if (PickFavorite) {
        chosen = PickFavorite(category, text, append);
    } else if (IFrm_DFF *side = Features().Frm_DFF; side && FavoritesStore) {
        side->ShowFavorites(category);
        text = FavoritesStore->FavText();
        append = FavoritesStore->FavAppend();
        chosen = !text.isEmpty();
    }
    if (!chosen)
        return;
    // Options are separate words, so "-core" plus "-448" becomes "-core -448", with no space added
    // to an empty field. Names are joined as they are, so a wanted space must be in the favourite.
    if (append)
        text = target->text() + (options && !target->text().isEmpty() ? QStringLiteral(" ") : QString()) + text;
    // For the track fields this fires textChanged, whose handler stores the text in the track; the
    // edition name is stored by the explicit call below.
    target->setText(text);
    if (target == m_edition)
        SetEditionName();
    target->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Title profiles

void TBD2mkvEditor::TitleProfileAction(int action)
{
    TBDNode *n = CurrentNode();
    if (!m_disc || !n || Mode() == dem1Click)
        return;
    TBDNode *pn = n->IsPlaylist() ? n : n->Parent;
    Tmpls_Data *p = pn->Playlist;
    // In multi mode only the first playlist of the disc takes a profile; the others are refused.
    if (!p->Checked || (Mode() == demMulti && m_disc->Playlists.First() != p))
        return;
    TTitleProfile *chosen = nullptr;
    // Action 2 applies the profile chosen earlier without opening the window. The other actions
    // build a reference from the playlist's tracks and let the user choose, with action 1 passed
    // on as a flag.
    if (action == 2) {
        if (LastProfile)
            chosen = LastProfile();
        else if (TDisc_Title_Profiles *panel = DiscTitleProfilesController())
            chosen = panel->ChosenProfile();
        if (!chosen)
            return;
    } else {
        std::unique_ptr<TTitleProfile> reference = BDProfileFromTracks(*p, LangComponentText(847), action == 1);
        if (ProfilesPanel) {
            chosen = ProfilesPanel(reference, action == 1);
        } else {
            ShowDiscTitleProfiles(reference, action == 1);
            TDisc_Title_Profiles *panel = DiscTitleProfilesController();
            // A failed save is reported but does not end the action: a profile chosen in the
            // window is still applied.
            if (panel && !SaveDiscTitleProfiles(panel) && !panel->Store().ErrorText.isEmpty())
                ShowErrorMessage(panel->Store().ErrorText);
            chosen = panel && panel->Chosen() ? panel->ChosenProfile() : nullptr;
        }
        if (!chosen)
            return;
    }
    ApplyTitleProfile(pn, chosen);
}

void TBD2mkvEditor::ApplyTitleProfile(TBDNode *playlistNode, TTitleProfile *profile)
{
    const bool ok = BDApplyProfile(*playlistNode->Playlist, *profile);
    if (ok)
        SetStatusText(StatusColorOK, LangDialogText(266), true);
    else
        SetStatusText(StatusColorError, LangDialogText(267), true);
    // The profile is applied to the playlist data behind the panel's back, so the fields are read
    // again and the tree repainted, whether or not it succeeded.
    ShowCurrentNode();
    m_model->Refresh();
    m_tree->setFocus();
}
