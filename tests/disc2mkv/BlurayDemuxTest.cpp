// The Blu-ray worker's demux tasks and conversion runs over the fixture disc: eac3to, tsMuxeR
// and BDSup2Sub played by the fake tool, real mkvmerge for identifications and muxing.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "base/FileCommit.h"
#include "base/Texts.h"
#include "disc2mkv/BlurayDemuxNames.h"
#include "disc2mkv/BlurayWorker.h"
#include "disc2mkv/DiscLog.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stands in for the page and records what the worker reports, so a test can look at it once the
// run has ended. Workers get the address of the fixture's page. Assigning a new TDemuxPage between
// cases empties the records and keeps that address.
class TDemuxPage : public IBD2mkvWorkerPage
{
public:
    QStringList Lines;       // stamp removed
    QMap<int, QString> Set;  // indexed lines, stamp removed
    QStringList EditToolLog;
    QStringList BDSup2SubLog;
    QStringList Errors;
    // The finishing callbacks in the order they came. Comparing the whole list with a single name
    // proves both that the right one was called and that no second one followed.
    QStringList Ends;
    TBDTaskResult Last;
    // The shared pointers keep the reported tracks alive after the worker is done, until the page
    // is reset or the test ends.
    QList<std::shared_ptr<TBDNewTrack>> Forced, Demuxed;
    Tmpls_Data *AddedTo = nullptr;
    QString SupEditExtract;
    QStringList Mkvmerge;
    int BatchDone = 0;
    QString AudioLog;

    // Cuts the first ten characters, the time stamp, so that lines compare equal whenever the test
    // runs. A stamp of another width would break the comparisons of logged text throughout the
    // tests.
    void AddLogLine(const QString &line) override { Lines << line.mid(10); }
    // A later text for the same index replaces the earlier one, so a test sees the final state of
    // the line and not its progress.
    void SetLogLine(int index, const QString &line) override { Set[index] = line.mid(10); }
    void AddEditToolLog(const QString &block) override { EditToolLog << block; }
    void ShowBDSup2SubOutput(const QString &output) override { BDSup2SubLog << output; }
    void ShowErrorMessage(const QString &text) override { Errors << text; }
    void ForcedTrackAdded(Tmpls_Data *p, std::shared_ptr<TBDNewTrack> t) override
    {
        AddedTo = p;
        Forced << t;
    }
    void DemuxedTrackAdded(Tmpls_Data *p, std::shared_ptr<TBDNewTrack> t, const void *) override
    {
        AddedTo = p;
        Demuxed << t;
    }
    void DemuxedTrackFromListAdded(Tmpls_Data *p, std::shared_ptr<TBDNewTrack> t) override
    {
        AddedTo = p;
        Demuxed << t;
    }
    void AudioConverted(Tmpls_Data *, TTrack_Data *, const void *, const TBDTaskResult &r, const QString &log) override
    {
        AudioLog = log;
        End("audio", r);
    }
    // Records no end of its own: a subtitle edit is finished by DemuxTaskFinished, and the test
    // expects "demux" as the sole entry in Ends.
    void SupEditDone(Tmpls_Data *, TTrack_Data *, const void *, const QString &extract) override
    {
        SupEditExtract = extract;
    }
    void DemuxTaskFinished(TBDThreadTask, const TBDTaskResult &r) override { End("demux", r); }
    void ShowMkvmergeOutput(const QString &piece) override { Mkvmerge << piece; }
    void BatchItemMuxed(Tmpls_Data *) override { ++BatchDone; }
    void MuxFinished(const TBDTaskResult &r) override { End("mux", r); }
    void BatchFinished(const TBDTaskResult &r) override { End("batch", r); }
    void MultiPrepareFinished(const TBDTaskResult &r) override { End("multi", r); }
    // Notes the question and gives the prepared answer. The answer is no unless a case sets it, so
    // a question that a case did not expect leaves the files in place.
    bool ConfirmReplace(const QStringList &files) override
    {
        Asked << files;
        return ReplaceAnswer;
    }
    QList<QStringList> Asked;
    bool ReplaceAnswer = false;

    // Builds the expected text with the same function as the log and compares it as a beginning,
    // since the real line may go on with details. The context is left empty, so a line that needs
    // a playlist name must be built by the test itself.
    bool Logged(TLogTask step, const QString &param = QString()) const
    {
        const QString line = BuildLogLine(TDiscLogSide::Bluray, step, param, {});
        for (const QString &l : Lines)
            if (l.startsWith(line))
                return true;
        return false;
    }

private:
    void End(const char *which, const TBDTaskResult &r)
    {
        Ends << QString::fromLatin1(which);
        Last = r;
    }
};

using discfix::RunToEnd;

// The forced-caption report of BDSup2Sub: `forced` forced among `captions` marked lines; the
// extract is a copy of source unless source is empty.
QStringList SupScript(int captions, int forced, const QString &source, const QString &extra = QString())
{
    QStringList s{"out BDSup2Sub - convert subtitle streams"};
    // The summary line is left out when nothing is forced, so the worker has to cope with a report
    // that does not mention forced captions.
    if (forced > 0)
        s << QStringLiteral("out Detected %1 forced captions.").arg(forced);
    // The mark in front of the caption number tells the two kinds apart: "<" for the first
    // `forced` captions, ">" for the rest. SupScript(3, 1, ...) therefore prints "#< 1", "#> 2"
    // and "#> 3".
    for (int i = 1; i <= captions; ++i)
        s << QStringLiteral("out #%1 %2 (00:00:01.000)").arg(i <= forced ? '<' : '>').arg(i);
    if (!extra.isEmpty())
        s << "out " + extra;
    // The fake tool copies source to the path that follows "-o" in its arguments, which is where
    // the worker asked for the extract. Without a source the tool still exits with 0 but leaves no
    // file.
    if (!source.isEmpty())
        s << "copy after:-o " + source;
    s << "exit 0";
    return s;
}

// Shared ground for the tests: a scanned fixture disc, a folder with the fake tools and the
// recording page. A test calls Prepare through one of the macros, gets its playlist, gives the
// fake tools their scripts, runs a worker to its end and then checks the page, the files and the
// arguments the tools were called with.
class BlurayDemux : public ::testing::Test
{
protected:
    // These settings are global to the program. Both minimums are set to 0 before Prepare scans
    // the disc, so that neither length nor chapter count is a reason to drop one of the short
    // fixture playlists.
    void SetUp() override
    {
        TDisc2mkvSettings s;
        s.MinPlayDuration = 0;
        s.MinChapterCount = 0;
        SetDisc2mkvSettings(s);
        SetBD2mkvSettings(TBD2mkvSettings());
    }
    // Puts the global settings and tool folders back, so that the next test does not start with
    // this one's edit mode or look for tools in its temporary folder.
    void TearDown() override
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
        SetEac3toFolder(QString());
        SettsMuxeRFolder(QString());
        SetBDSup2SubFolder(QString());
        SetBDSup2SubUseJar(false);
    }

    // Settings come first, then the disc is created and scanned, so anything that must influence
    // the disc has to be set before this call. False means that a tool or the fixture is missing
    // or the scan did not give two playlists, and the macros turn that into a skipped test.
    bool Prepare()
    {
        if (FakeToolDir::binary().isEmpty() || testsupport::findTool("mkvmerge").isEmpty()
            || testsupport::findTool("ffmpeg").isEmpty())
            return false;
        QString log;
        root = discfix::BlurayRoot(&log);
        streams = discfix::BlurayStreams(&log);
        if (root.isEmpty() || !streams.ok())
            return false;
        // The three fake tools lie in one folder, so each of the folder settings points to the
        // same place. mkvmerge is not among them and stays the real one.
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetEac3toFolder(tools.path());
        SettsMuxeRFolder(tools.path());
        SetBDSup2SubFolder(tools.path());
        SetBDSup2SubUseJar(false);
        disc = std::make_unique<TBD2mkv>(root);
        disc->ScanBluray();
        disc->TargetFolder = testsupport::makeTempDir(QStringLiteral("bddemux"));
        return disc->Playlists.Count() == 2;
    }

    // The playlist cut at 1 s and 3 s, every part kept (joined when autoJoin), named "film" and
    // marked for the batch mux; false when that gives no parts to join.
    static bool CutIntoKeptParts(Tmpls_Data &p, bool autoJoin)
    {
        if (!p.CutJoin)
            return false;
        TCutting_Join &cut = *p.CutJoin;
        // Five seconds cut at 1 s and 3 s give three parts: 0 to 1, 1 to 3 and 3 to 5.
        cut.SetDuration("00:00:05.000000000");
        cut.SetCutMode(cmTimestamps);
        // Cases in a loop come back with the same playlist, which still has its cut times. Adding
        // them again is avoided by adding them to an empty list only.
        if (cut.CutTimes.isEmpty()) {
            cut.AddCutTime("00:00:01.000000000");
            cut.AddCutTime("00:00:03.000000000");
        }
        // TogglePart flips the selection, so a part that is already kept must be left alone or it
        // would drop out.
        for (int i = 0; i < cut.Parts.size(); ++i)
            if (!cut.Parts[i].Selected)
                cut.TogglePart(i);
        cut.AutoJoin = autoJoin;
        p.OutputName = "film";
        p.Checked = p.BatchMark = true;
        return cut.HasSeveralParts();
    }

    // The first playlist with its mkvmerge tracks, numbered and described as a scan leaves
    // them, in a fresh work folder.
    Tmpls_Data *Playlist()
    {
        // Tests that loop over cases call this repeatedly for the same playlist, so a playlist
        // already identified is not identified again. The work folder and the track list are made
        // anew each time.
        Tmpls_Data *p = disc->GetPlaylist(0);
        if (!p->Identified && !p->IdentifyPlaylist())
            return nullptr;
        // This worker is not started. It lives on the stack and lends its preparation methods, so
        // the playlist gets its folder and tracks through the same code as in a real run.
        TBD2mkvThread w(&page, disc.get());
        w.Playlist = p;
        if (!w.PrepareWorkFolder())
            return nullptr;
        TBDTrackList tracks;
        w.BuildTrackList(tracks);
        TBD2mkvThread::InstallTracks(p, tracks);
        // As the preparation leaves it: the chapters file beside the tracks, the program's.
        TWorkFolderStep step(p->WorkFolder);
        // Claiming the chapters file marks it as the program's. Without that WorkFolderUserFiles
        // would list it, and the tests that expect an empty list would fail.
        step.Claim({p->WorkFolder + "/chapters.xml"});
        if (!disc->WriteTitleChapters(p, LangComponentText(17)))
            return nullptr;
        // The four arrays run in parallel with the playlist's tracks: video, two audio tracks,
        // subtitle. Index 1 thus has eac3to number 3 and gives the label "[a03]", and index 3 has
        // number 5 and gives "[s05]".
        const char *numbers[] = {"2", "3", "4", "5"};
        const char *descriptions[] = {"h264/AVC, 480p24 /1.001", "AC3, 2.0 xxxxx, 96kbps", "AC3, 2.0 xxxxx, 96kbps",
                                      "Subtitle (PGS)"};
        const char *extensions[] = {"h264", "ac3", "ac3", "sup"};
        const char *codecs[] = {"V_MPEG4/ISO/AVC", "A_AC3", "A_AC3", "S_HDMV/PGS"};
        for (int i = 0; i < p->Tracks.Count() && i < 4; ++i) {
            TTrack_Data *t = p->GetTrack(i);
            t->Eac3toTrackNumber = numbers[i];
            t->Description = descriptions[i];
            t->Extension = extensions[i];
            t->TsMuxeRCodecID = codecs[i];
            t->TsMuxeRStreamType = i == 0 ? "H.264" : i == 3 ? "PGS" : "AC3";
            // A language found by the identification is kept. The second audio track stays "de"
            // that way, which the name of its converted file later shows.
            if (t->Language.isEmpty())
                t->Language = "en";
        }
        return p;
    }

    // The batch mux over the marked playlists, run to its end; more(w) sets what a case changes.
    bool RunBatchMux(const std::function<void(TBD2mkvThread &)> &more = {})
    {
        // The callback runs after the defaults are set and before the worker starts, so a case can
        // override each of them. The run is given 120000 ms because real mkvmerge does the muxing.
        auto *w = new TBD2mkvThread(&page, disc.get());
        w->Task = btt_EditMode;
        w->Options.Bluray.BDEditMode = demBatch;
        w->BatchTask = bmtMuxBatch;
        w->Options.Disc.Save_mtxcfgFile = false;
        if (more)
            more(*w);
        return RunToEnd(w, 120000);
    }

    TBD2mkvThread *NewWorker(TBDThreadTask task, Tmpls_Data *p, TTrackEditTool tool)
    {
        auto *w = new TBD2mkvThread(&page, disc.get());
        w->Task = task;
        w->Playlist = p;
        w->LogLineIndex = 7;
        w->Options.Bluray.TrackEditing = true;
        w->Options.Bluray.TrackEditTool = tool;
        return w;
    }

    QString root;
    discfix::TBlurayStreams streams;
    FakeToolDir tools;
    std::unique_ptr<TBD2mkv> disc;
    // Declared last and so destroyed first: the recorded tracks go before the disc that holds the
    // playlist tracks their Source points to.
    TDemuxPage page;
};

// This has to be a macro, because GTEST_SKIP returns from the function it stands in. In a helper
// it would leave the helper and the test would go on without a disc.
#define PREPARE_OR_SKIP()                                                                          \
    do {                                                                                           \
        if (!Prepare())                                                                            \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

// Prepared as for the batch mode.
#define PREPARE_BATCH_OR_SKIP()                                                                    \
    do {                                                                                           \
        TBD2mkvSettings bd;                                                                        \
        bd.BDEditMode = demBatch;                                                                  \
        SetBD2mkvSettings(bd);                                                                     \
        PREPARE_OR_SKIP();                                                                         \
    } while (0)

} // namespace

// tsMuxeR writes the subtitle under its own name; the step renames it and BDSup2Sub decides
// whether a forced-only track comes of it.
TEST_F(BlurayDemux, ForcedSubtitlesAfterTsMuxeR)
{
    PREPARE_OR_SKIP();
    // Logged names a line the case must find in the log. ltTitleStart serves as the mark for
    // "nothing to check" and is not looked for.
    struct Case
    {
        const char *What;
        QStringList BDSup2Sub;
        bool TrackAdded;
        bool ExtractStays;
        TLogTask Logged;
    };
    const QString sup = streams.Subtitles;
    // The extract's fate is separate from the track's: after an error no track is added but the
    // extract stays, while with no forced captions or nothing but forced ones the extract is
    // removed.
    const Case cases[] = {
        {"forced and normal captions", SupScript(3, 1, sup), true, true, ltSubForced},
        {"a warning is logged, the track still comes", SupScript(3, 1, sup, "WARNING: odd palette"), true, true,
         ltBDS2Swarn},
        {"an error stops the step", SupScript(3, 1, sup, "ERROR: cannot decode"), false, true, ltBDS2Serror},
        {"only normal captions: the extract goes", SupScript(3, 0, sup), false, false, ltTitleStart},
        {"all captions forced: the extract goes", SupScript(2, 2, sup), false, false, ltTitleStart},
    };
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p);
    const QString work = p->WorkFolder;
    const QString final = work + "/en, Subtitle (PGS)_track_4608.sup";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = TDemuxPage();
        // The extract of the case before must be gone, or its leftover would be taken for a result
        // of this one.
        QFile::remove(bdnames::ForcedExtractFile(final));
        tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4608.sup", sup}}));
        tools.setScript("BDSup2Sub", c.BDSup2Sub);
        ASSERT_TRUE(RunToEnd(NewWorker(btt_DemuxSubs, p, tettsMuxeR)));
        EXPECT_EQ(page.Ends, QStringList{"demux"});
        EXPECT_TRUE(QFileInfo::exists(final));
        EXPECT_FALSE(QFileInfo::exists(work + "/00001+00002.track_4608.sup"));
        // The source track must point to the renamed file, since later steps such as BDSup2Sub are
        // given the path from there.
        EXPECT_EQ(p->GetTrack(3)->FileName.toStdString(), final.toStdString());
        EXPECT_EQ(page.Set.value(7), LangDialogText(199) + ": -- OK -- ->" + LangDialogText(202));
        EXPECT_EQ(page.Forced.size(), c.TrackAdded ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(bdnames::ForcedExtractFile(final)), c.ExtractStays);
        if (c.Logged != ltTitleStart)
            EXPECT_TRUE(page.Logged(c.Logged)) << page.Lines.join('\n').toStdString();
        if (c.TrackAdded) {
            const TTrack_Data *t = page.Forced.first()->Track.get();
            EXPECT_EQ(t->Kind, ttySubExt);
            EXPECT_EQ(t->SubPicKind, sptForced);
            EXPECT_EQ(t->FileName, bdnames::ForcedExtractFile(final));
            EXPECT_EQ(t->Language, p->GetTrack(3)->Language);
            EXPECT_EQ(t->DefaultFlag, btFalse);
            EXPECT_EQ(t->Identify.Tracks.size(), 1) << "identified by mkvmerge";
            EXPECT_EQ(page.Forced.first()->Source, p->GetTrack(3));
            // On the page's side it goes right before its source.
            TTrack_Data *source = p->GetTrack(3);
            // The worker just hands over the new track; the playlist changes here. The new track
            // takes index 3 and its source moves to 4.
            TTrack_Data *inserted = TBD2mkvThread::InsertTrack(p, *page.Forced.first(), source);
            EXPECT_EQ(p->GetTrack(3), inserted);
            EXPECT_EQ(p->GetTrack(4), source);
            // Takes the inserted track out again, so that index 3 is the source subtitle for the
            // next case and for the checks after the loop.
            p->Tracks.Delete(3);
        }
    }
    // The job file and BDSup2Sub's arguments.
    QFile meta(work + "/demux.meta");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(meta.readAll()),
              "MUXOPT --demux\nS_HDMV/PGS, " + p->GetQuotedClipFiles() + ", track=4608\n");
    EXPECT_EQ(tools.calls("tsMuxeR").last(), QStringList({work + "/demux.meta", work}));
    EXPECT_EQ(tools.calls("BDSup2Sub").last(),
              QStringList({"--palette-mode", "keep", "--resolution", "keep", "--forced-only", "-o",
                           bdnames::ForcedExtractFile(final), final}));

    // Another program makes a file of the stream's name just as tsMuxeR's file is to take it:
    // that file stays, the stream keeps tsMuxeR's name, and the step fails, saying so.
    page = TDemuxPage();
    QFile::remove(final);
    const QString own = work + "/00001+00002.track_4608.sup";
    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4608.sup", sup}}));
    // The hook is called just before the rename, the moment between finding the name free and
    // taking it. It looks at the target, so other commits pass untouched, and writes the foreign
    // file once, as it does nothing when the file already exists.
    SetCommitStepHookForTests([&](TCommitStep step, const QString &target) {
        if (step == TCommitStep::BeforeRename && target == final && !QFileInfo::exists(final))
            testsupport::writeFile(final, "another program's");
    });
    ASSERT_TRUE(RunToEnd(NewWorker(btt_DemuxSubs, p, tettsMuxeR)));
    // The hook captures local variables by reference and is global, so it is taken out as soon as
    // the run is over.
    SetCommitStepHookForTests({});
    EXPECT_FALSE(page.Last.Success);
    EXPECT_EQ(testsupport::readFile(final), QByteArray("another program's"));
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(page.Errors.join('\n').contains(
        OwnText(QStringLiteral("\"%1\" was made by another program while tsMuxeR ran; it is kept as it is, and the stream stays in \"%2\"."))
            .arg(final, own)))
        << page.Errors.join('\n').toStdString();
    EXPECT_EQ(page.Set.value(7), LangDialogText(199) + ": -- " + LangDialogText(201) + " --");
    // The other program's file is never the program's; the stream under tsMuxeR's name is.
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList{QFileInfo(final).fileName()});

    // A failed tsMuxeR run keeps its own names and reports the step incomplete.
    page = TDemuxPage();
    // The other program's file has to go first, otherwise the check below that the failed run
    // renamed nothing could not hold.
    QFile::remove(final);
    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4608.sup", sup}},
                                                           {discfix::TFakeEnd::ExitCode, 1, true}));
    ASSERT_TRUE(RunToEnd(NewWorker(btt_DemuxSubs, p, tettsMuxeR)));
    EXPECT_FALSE(page.Last.Success);
    EXPECT_TRUE(QFileInfo::exists(work + "/00001+00002.track_4608.sup"));
    EXPECT_FALSE(QFileInfo::exists(final));
    EXPECT_EQ(page.Set.value(7), LangDialogText(199) + ": -- " + LangDialogText(201) + " --");
}

// eac3to reports which subtitle tracks hold forced captions; BDSup2Sub extracts those.
TEST_F(BlurayDemux, ForcedSubtitlesReportedByEac3to)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p);
    const QString work = p->WorkFolder;
    const QString file = work + "/[s05] en, Subtitle (PGS).sup";
    // Normal and Forced are the counts the fake eac3to reports for track 5. With 2 and 1 the track
    // goes on to BDSup2Sub. With 2 and 2 it does not, although the script stands ready to give an
    // extract, so Runs is 0.
    struct Case
    {
        const char *What;
        int Normal, Forced;
        QStringList BDSup2Sub;
        int Tracks;
        int Runs; // of BDSup2Sub
        TLogTask Logged;
    };
    const Case cases[] = {
        {"partly forced", 2, 1, SupScript(3, 1, streams.Subtitles), 1, 1, ltSubForced},
        {"BDSup2Sub leaves no extract", 2, 1, SupScript(3, 1, QString()), 0, 1, ltNoSubFile},
        {"all forced: nothing to extract", 2, 2, SupScript(3, 1, streams.Subtitles), 0, 0, ltTitleStart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = TDemuxPage();
        QFile::remove(bdnames::ForcedExtractFile(file));
        tools.setScript("eac3to.exe",
                        discfix::Eac3toDemuxScript({{5, streams.Subtitles}}, {}, {{5, c.Normal, c.Forced}}));
        tools.setScript("BDSup2Sub", c.BDSup2Sub);
        // The list of calls grows over the whole test. The difference to this count gives the runs
        // of the present case.
        const qsizetype runs = tools.calls("BDSup2Sub").size();
        TBD2mkvThread *w = NewWorker(btt_DemuxSubs, p, teteac3to);
        w->OnlyCheckedSubtitles = true;
        ASSERT_TRUE(RunToEnd(w));
        EXPECT_EQ(tools.calls("eac3to.exe").last(),
                  QStringList({p->GetQuotedClipFiles(), "-progressnumbers", "5:", file,
                               "-log=\"" + work + "/Sups_Log.txt\""}));
        EXPECT_EQ(page.Set.value(7), LangDialogText(199) + ": -- OK --, " + LangDialogText(200));
        ASSERT_FALSE(page.EditToolLog.isEmpty());
        EXPECT_TRUE(page.EditToolLog.first().startsWith("\n-------------------- Sups --------------------\n"));
        EXPECT_FALSE(page.EditToolLog.first().contains("process:")) << "progress lines are not kept";
        EXPECT_EQ(page.Forced.size(), c.Tracks);
        EXPECT_EQ(tools.calls("BDSup2Sub").size() - runs, c.Runs);
        if (c.Logged != ltTitleStart)
            EXPECT_TRUE(page.Logged(c.Logged)) << page.Lines.join('\n').toStdString();
        // The line names the subtitle by PID and by its label, here 4608 and "[s05]", so that
        // several subtitles in one run can be told apart.
        if (c.Runs > 0)
            EXPECT_TRUE(page.Logged(ltSubForced, " (PID: 4608 [s05] )")) << page.Lines.join('\n').toStdString();
    }
}

TEST_F(BlurayDemux, OneTrackWithEac3to)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p);
    const QString work = p->WorkFolder;
    TTrack_Data *audio = p->GetTrack(1);
    struct Case
    {
        const char *What;
        QString Extension;
        QString Options;
        QString File;
        bool Added;
    };
    // For PCM the tool's part goes well: the file exists and the log line says OK. The task still
    // ends without success, because no track came of it, so Added is compared with both Success
    // and the number of tracks.
    const Case cases[] = {
        {"AC3 with options", "ac3", "-448 -down2", work + "/[a03] en, AC3, 2.0 Ch, 96kbps.ac3", true},
        {"raw PCM is written but not added", "pcm", "", work + "/[a03] en, AC3, 2.0 Ch, 96kbps.pcm", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = TDemuxPage();
        audio->Extension = c.Extension;
        audio->Eac3toOptions = c.Options;
        // The fake tool's streams are keyed by eac3to track number. The track at index 1 has
        // number 3, hence the key here and the "3:" among the arguments.
        tools.setScript("eac3to.exe", discfix::Eac3toDemuxScript({{3, streams.AudioEng}}));
        TBD2mkvThread *w = NewWorker(btt_DemuxTrack, p, teteac3to);
        w->CurrentTrack = audio;
        ASSERT_TRUE(RunToEnd(w));
        QStringList args{p->GetQuotedClipFiles(), "-progressnumbers", "3:", c.File};
        // Each option has to reach eac3to as an argument of its own: "-448 -down2" becomes two,
        // placed between the output file and the log argument.
        if (!c.Options.isEmpty())
            args << c.Options.split(' ');
        // Both extensions have four characters with their dot, so cutting four leaves the bare
        // name, and "_Log.txt" takes their place.
        args << "-log=\"" + c.File.chopped(4) + "_Log.txt\"";
        EXPECT_EQ(tools.calls("eac3to.exe").last(), args);
        EXPECT_TRUE(QFileInfo::exists(c.File));
        EXPECT_EQ(page.Set.value(7), LangDialogText(204) + ": -- OK --");
        EXPECT_EQ(page.Last.Success, c.Added);
        ASSERT_EQ(page.Demuxed.size(), c.Added ? 1 : 0);
        if (c.Added) {
            const TTrack_Data *t = page.Demuxed.first()->Track.get();
            EXPECT_EQ(t->Kind, ttyAudExtern);
            EXPECT_EQ(t->FileName, c.File);
            // The ID counts within the new file, where the audio is the first and only track, not
            // within the playlist it came from.
            EXPECT_EQ(t->TrackID, "0");
            EXPECT_EQ(t->Language, audio->Language);
            ASSERT_EQ(t->Identify.Tracks.size(), 1);
            EXPECT_EQ(t->Identify.Tracks.first().TrackType, "audio");
        }
    }
}

// tsMuxeR demuxes every selected track at once (not a core) and one audio track converted.
TEST_F(BlurayDemux, TracksAndConversionWithTsMuxeR)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p);
    const QString work = p->WorkFolder;
    // Leaves the second audio track out, so the job file below must not have a line for PID 4353.
    p->GetTrack(2)->Selected = false;
    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4113.h264", streams.Video},
                                                            {"00001+00002.track_4352.ac3", streams.AudioEng},
                                                            {"00001+00002.track_4608.sup", streams.Subtitles}}));
    // No forced captions and no extract: the subtitle is searched, and the run must still count as
    // a success.
    tools.setScript("BDSup2Sub", SupScript(3, 0, QString()));
    ASSERT_TRUE(RunToEnd(NewWorker(btt_DemuxTracks, p, tettsMuxeR)));
    EXPECT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    EXPECT_EQ(page.Set.value(7), LangDialogText(205) + ": -- OK --");
    QFile meta(work + "/demux.meta");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QString clips = p->GetQuotedClipFiles();
    EXPECT_EQ(QString::fromUtf8(meta.readAll()), "MUXOPT --demux\nV_MPEG4/ISO/AVC, " + clips + ", track=4113\nA_AC3, "
                                                     + clips + ", track=4352\nS_HDMV/PGS, " + clips + ", track=4608\n");
    // The second run writes the job file anew, so it is closed here and opened again later to read
    // the new content.
    meta.close();
    QStringList added;
    for (const auto &t : page.Demuxed)
        added << QFileInfo(t->Track->FileName).fileName();
    // The subtitle is renamed like the others but is not reported as a new track: it already
    // belongs to the playlist, and just the video and the audio come back through the Demuxed
    // callbacks.
    EXPECT_EQ(added, QStringList({"h264_AVC, 480p24 _1.001_track_4113.h264", "en, AC3, 2.0 Ch, 96kbps_track_4352.ac3"}));
    EXPECT_EQ(page.Demuxed.first()->Track->Kind, ttyVidExtern);
    EXPECT_TRUE(QFileInfo::exists(work + "/en, Subtitle (PGS)_track_4608.sup"));
    EXPECT_EQ(tools.calls("BDSup2Sub").size(), 1) << "the subtitle is searched for forced captions";
    // The streams under the names they took are the program's, as are its job file and chapters.
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList());

    // An AC3 track converted by tsMuxeR: no conversion option, no extension.
    page = TDemuxPage();
    TTrack_Data *audio = p->GetTrack(2);
    auto copy = std::make_unique<TTrack_Data>();
    copy->Kind = ttyAudExtern;
    // The playlist owns the copy, and ConvertedCopy merely points to it, so the copy must stay in
    // the list while the audio track refers to it. It stands right behind its source, which moves
    // the subtitle from index 3 to 4. The run fills in its file name and identification.
    audio->ConvertedCopy = p->Tracks.Insert(3, std::move(copy));
    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4353.ac3", streams.AudioGer}}));
    TBD2mkvThread *w = NewWorker(btt_AudioConvert, p, tettsMuxeR);
    w->AudioTrack = audio;
    ASSERT_TRUE(RunToEnd(w));
    EXPECT_EQ(page.Ends, QStringList{"audio"});
    EXPECT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(meta.readAll()), "MUXOPT --demux\nA_AC3, " + clips + ", track=4353\n");
    EXPECT_EQ(audio->ConvertedCopy->FileName, work + "/AC3, 2.0 Ch, 96kbps_de_track_4353");
    EXPECT_EQ(audio->ConvertedCopy->Identify.Tracks.size(), 1);
    EXPECT_TRUE(page.AudioLog.contains("Demux complete."));
    EXPECT_EQ(WorkFolderUserFiles(work), QStringList());
}

// One-click over both playlists: the first cannot be identified and is logged; the second is
// muxed by mkvmerge with its tracks and chapters. The run is no success: a playlist made nothing.
TEST_F(BlurayDemux, OneClickGoesOnAfterAFailedIdentification)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *bad = disc->GetPlaylist(0);
    Tmpls_Data *good = disc->GetPlaylist(1);
    const QString junk = disc->TargetFolder + "/junk.mpls";
    ASSERT_TRUE(testsupport::writeFile(junk, "not a playlist"));
    // The text file takes the place of the playlist's own file, so the real mkvmerge refuses it
    // and the identification fails as it would for a damaged disc.
    bad->File = junk;
    bad->Checked = good->Checked = true;
    good->OutputName = "second";
    TBD2mkvThread *w = new TBD2mkvThread(&page, disc.get());
    w->Task = btt_EditMode;
    w->Options.Bluray.BDEditMode = dem1Click;
    w->Options.Disc.Save_mtxcfgFile = false;
    w->Options.Disc.LoadChapsToEditor = false;
    ASSERT_TRUE(RunToEnd(w, 120000));
    EXPECT_EQ(page.Ends, QStringList{"mux"});
    EXPECT_FALSE(page.Last.Success);
    const QString lines = page.Lines.join('\n');
    // The failed playlist's header, its identification error, then the next playlist.
    TDiscLogContext c;
    // Logged cannot be used for these headers, as it knows no playlist name. They are built with
    // the name in the context and must match the whole line, which also gives their positions.
    c.PlaylistName = "00800";
    const int first = page.Lines.indexOf(BuildLogLine(TDiscLogSide::Bluray, ltmplsStart, {}, c));
    c.PlaylistName = "00801";
    const int second = page.Lines.indexOf(BuildLogLine(TDiscLogSide::Bluray, ltmplsStart, {}, c));
    ASSERT_GE(first, 0) << lines.toStdString();
    // Exactly one line may stand between the two headers, the error. If the first playlist were
    // worked on after its failure, further lines would push the second header down.
    ASSERT_EQ(second, first + 2) << lines.toStdString();
    EXPECT_FALSE(page.Lines.at(first + 1).trimmed().isEmpty());
    EXPECT_TRUE(bad->Tracks.IsEmpty());
    EXPECT_TRUE(page.Logged(ltChapFile));
    EXPECT_TRUE(page.Logged(ltMKVFile)) << lines.toStdString();
    EXPECT_FALSE(page.Mkvmerge.isEmpty());
    ASSERT_TRUE(page.Logged(ltMKVFile)) << page.Mkvmerge.join("").toStdString();

    ASSERT_FALSE(good->OutputPath.isEmpty());
    QProcess mkvmerge;
    // Asks mkvmerge about the finished file, so the check rests on what is in the MKV and not on
    // what the worker says about it.
    mkvmerge.start(testsupport::findTool("mkvmerge"), {"-J", good->OutputPath});
    ASSERT_TRUE(mkvmerge.waitForFinished(60000));
    // With exceptions switched off a broken answer gives a discarded value, which is no object,
    // and the next line fails the test instead of an exception ending it.
    const auto json = nlohmann::json::parse(mkvmerge.readAllStandardOutput().toStdString(), nullptr, false);
    ASSERT_TRUE(json.is_object());
    QStringList kinds;
    for (const auto &t : json["tracks"])
        kinds << QString::fromStdString(t["type"].get<std::string>());
    EXPECT_EQ(kinds, QStringList({"video", "audio", "audio", "subtitles"}));
    // mkvmerge gives one entry for the chapters as a whole, with their number in num_entries, so a
    // size of 1 does not mean a single chapter.
    ASSERT_EQ(json["chapters"].size(), 1u);
    EXPECT_GE(json["chapters"][0]["num_entries"].get<int>(), 1);
}

// The batch mux over the marked playlists: a playlist without its work folder is skipped, a
// cut playlist is muxed into its parts (joined only with the join flag) and keeps its folder,
// and muxing by hand clears the mark without running mkvmerge.
TEST_F(BlurayDemux, BatchMuxPartsJoinAndMuxingByHand)
{
    PREPARE_BATCH_OR_SKIP();
    struct Case
    {
        const char *What;
        bool ByHand;
        bool AutoJoin;
    };
    const Case cases[] = {
        {"parts, not joined", false, false},
        {"parts joined", false, true},
        {"muxed by hand", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = TDemuxPage();
        Tmpls_Data *p = Playlist();
        ASSERT_TRUE(p);
        ASSERT_TRUE(CutIntoKeptParts(*p, c.AutoJoin));
        Tmpls_Data *gone = disc->GetPlaylist(1);
        gone->Checked = gone->BatchMark = true;
        // This folder is not created, so the playlist cannot be muxed. It is logged and stays
        // marked for a later run, and BatchDone counts just the other one.
        gone->WorkFolder = disc->TargetFolder + "/gone";

        // The worker is told to delete the work folder in each case. For parts that are not joined
        // the folder must survive all the same, because the parts and the join options lie in it.
        // Capturing c by reference is fine, as the callback is done before RunBatchMux returns.
        ASSERT_TRUE(RunBatchMux([&c](TBD2mkvThread &w) {
            w.Options.Disc.MuxMkFilesManually = c.ByHand;
            w.Options.Disc.DeleteTempFolder = btTrue;
        }));
        const std::string lines = page.Lines.join('\n').toStdString();
        EXPECT_EQ(page.Ends, QStringList{"batch"});
        EXPECT_TRUE(page.Logged(ltNoTargetFolder)) << lines;
        EXPECT_TRUE(gone->BatchMark);
        EXPECT_FALSE(p->BatchMark);
        EXPECT_EQ(page.BatchDone, 1);
        // The options for the join are written even when the parts are not joined or the muxing is
        // left to the user, so that the join can be done by hand later.
        EXPECT_TRUE(page.Logged(ltMTXoptionJoin)) << lines;
        EXPECT_TRUE(QFileInfo::exists(p->WorkFolder + "/mtxOptionsJoin.json"));
        EXPECT_TRUE(QFileInfo::exists(p->WorkFolder + "/QP_x264.txt"));
        EXPECT_EQ(page.Logged(ltMuxMkManually), c.ByHand) << lines;
        EXPECT_EQ(page.Logged(ltMKVFile), !c.ByHand) << lines << page.Mkvmerge.join("").toStdString();
        // The join is logged exactly when AutoJoin is set; muxing the parts alone must not look
        // like a join.
        EXPECT_EQ(page.Logged(ltMKVjoin), c.AutoJoin) << lines;
        EXPECT_EQ(page.Mkvmerge.isEmpty(), c.ByHand);
        if (!c.AutoJoin)
            EXPECT_TRUE(QFileInfo(p->WorkFolder).isDir()) << "the parts' folder stays for the join";
    }
}

// A job file the mux needs that cannot be written (a folder of its name stands in the work
// folder): the options of the mux, or those of the join of a cut playlist's parts. Nothing is
// muxed, the run is no success, and the log says which file and why.
TEST_F(BlurayDemux, AJobFileThatCannotBeWrittenFailsTheMuxWithItsReason)
{
    PREPARE_BATCH_OR_SKIP();
    const struct
    {
        const char *file;
        QString line; // the line before the reason
    } cases[] = {
        {"mtxOptions.json", LangDialogText(140)},
        {"mtxOptionsJoin.json", OwnText(QStringLiteral("Could not create MTX-options-join file"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        page = TDemuxPage();
        Tmpls_Data *p = Playlist();
        ASSERT_TRUE(p);
        // Joining is switched on, so a run needs the options of the mux and those of the join, and
        // either case blocks a file that is really wanted.
        ASSERT_TRUE(CutIntoKeptParts(*p, true));
        ASSERT_TRUE(QDir().mkdir(p->WorkFolder + "/" + c.file));

        ASSERT_TRUE(RunBatchMux());
        const std::string lines = page.Lines.join('\n').toStdString();
        EXPECT_EQ(page.Ends, QStringList{"batch"});
        EXPECT_FALSE(page.Last.Success);
        // The mark stays, so the playlist is taken again by the next batch run once the file can
        // be written.
        EXPECT_TRUE(p->BatchMark);
        EXPECT_TRUE(page.Mkvmerge.isEmpty()) << page.Mkvmerge.join("").toStdString();
        // The log says what failed on one line and gives the path on the next, so the position of
        // the first is needed to check the second. Asking with value() gives an empty text if
        // there is no next line, which fails the check and does not end the program.
        const qsizetype said = page.Lines.indexOf(c.line);
        ASSERT_GE(said, 0) << lines;
        EXPECT_TRUE(page.Lines.value(said + 1).contains(p->WorkFolder + "/" + c.file)) << lines;
        EXPECT_FALSE(page.Logged(ltMKVmux)) << lines;
        // Clears the way for the next case, which needs mtxOptions.json to be writable so that it
        // fails at the join options and not earlier.
        QDir(p->WorkFolder).rmdir(c.file);
    }
}

// A part of a cut playlist over a file the user keeps there: the split asks (naming it) before
// mkvmerge runs; no leaves it byte for byte, the log says why and the playlist stays marked.
TEST_F(BlurayDemux, BatchMuxAsksBeforeAPartReplacesAUsersFile)
{
    PREPARE_BATCH_OR_SKIP();
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p && p->CutJoin);
    TCutting_Join &cut = *p->CutJoin;
    cut.SetDuration("00:00:05.000000000");
    cut.SetCutMode(cmTimestamps);
    cut.AddCutTime("00:00:01.000000000");
    cut.AddCutTime("00:00:03.000000000");
    p->OutputName = "film";
    // The second of the three parts, from 1 s to 3 s. The other two names are free, so the
    // question must name this file alone.
    const QString part2 = p->WorkFolder + "/film-002.mkv";
    const QByteArray mine(42 * 1024, 'u');
    // Both answers start from the same state: the user's file is written again and the playlist
    // marked again, as a finished mux clears the mark.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "replace" : "keep");
        page = TDemuxPage();
        page.ReplaceAnswer = yes;
        ASSERT_TRUE(testsupport::writeFile(part2, mine));
        p->Checked = p->BatchMark = true;
        ASSERT_TRUE(RunBatchMux());
        // One question for the whole run, holding a list of one file: a part must neither be asked
        // about twice nor be named when nothing is in its way.
        EXPECT_EQ(page.Asked, QList<QStringList>{{part2}});
        if (!yes) {
            EXPECT_EQ(testsupport::readFile(part2), mine);
            EXPECT_TRUE(page.Mkvmerge.isEmpty()) << page.Mkvmerge.join("").toStdString();
            EXPECT_TRUE(page.Lines.contains(LangDialogText(297) + "\n" + part2 + "\n\n"
                                            + OwnText(QStringLiteral("The file is unchanged."))))
                << page.Lines.join('\n').toStdString();
            EXPECT_TRUE(p->BatchMark);
            continue;
        }
        EXPECT_FALSE(p->BatchMark);
        QByteArray out;
        // mkvmerge exits with 1 when it merely has warnings and with 2 on an error, so up to 1 the
        // file counts as readable.
        EXPECT_LE(testsupport::runTool("mkvmerge", {"-J", part2}, &out), 1);
        EXPECT_NE(testsupport::readFile(part2), mine);
    }
}

// BDSup2Sub's own window: only an export leads to a forced-only extract, and only forced
// captions in it make a track.
TEST_F(BlurayDemux, SubtitleEditNeedsAnExportWithForcedCaptions)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *p = Playlist();
    ASSERT_TRUE(p);
    const QString work = p->WorkFolder;
    TTrack_Data *sub = p->GetTrack(3);
    sub->FileName = work + "/edit.sup";
    ASSERT_TRUE(QFile::copy(streams.Subtitles, sub->FileName));
    // Here the name is made from language and PID, "en(4608)_forced.sup", and not from the edited
    // file's name as ForcedExtractFile would do it.
    const QString extract = work + "/" + sub->Language + "(4608)_forced.sup";
    struct Case
    {
        const char *What;
        bool Export;
        int Forced;
        bool Track;
    };
    const Case cases[] = {
        {"closed without an export", false, 1, false},
        {"export with forced captions", true, 1, true},
        {"export without forced captions", true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = TDemuxPage();
        QFile::remove(work + "/edit_exp.sup");
        QFile::remove(extract);
        QStringList script;
        // The script has to play two different calls. Without "--forced-only" it is the window,
        // where the user's export is a copy put at edit_exp.sup; the lines for the extraction
        // follow below.
        if (c.Export)
            script << "ifnoarg --forced-only copy " + work + "/edit_exp.sup " + streams.Subtitles;
        // Each line of the report applies just to the call with "--forced-only", including its
        // exit, so the window call runs past them to the last line.
        for (const QString &l : SupScript(3, c.Forced, streams.Subtitles))
            script << "ifarg --forced-only " + l;
        script << "exit 0";
        tools.setScript("BDSup2Sub", script);
        const qsizetype runs = tools.calls("BDSup2Sub").size();
        TBD2mkvThread *w = NewWorker(btt_SupEdit, p, teteac3to);
        w->SubtitleTrack = sub;
        ASSERT_TRUE(RunToEnd(w));
        EXPECT_EQ(page.Ends, QStringList{"demux"});
        const QList<QStringList> calls = tools.calls("BDSup2Sub");
        // Without an export there is nothing to extract from, so the second call must not happen.
        ASSERT_EQ(calls.size() - runs, c.Export ? 2 : 1);
        EXPECT_EQ(calls.at(runs), QStringList({sub->FileName, "--palette-mode", "keep", "--resolution", "keep"}));
        EXPECT_EQ(page.SupEditExtract, c.Track ? extract : QString());
        // With no forced captions the script still leaves an extract, so its absence shows that
        // the worker removed it.
        EXPECT_EQ(QFileInfo::exists(extract), c.Track);
        if (c.Export)
            EXPECT_EQ(calls.last(), QStringList({"--palette-mode", "keep", "--resolution", "keep", "--forced-only", "-o",
                                                 extract, work + "/edit_exp.sup"}));
    }
}

// The multi-edition output: the checked playlists in order, the work folder of the first with
// its chapters and QP file, then the mux with the tags into one MKV.
TEST_F(BlurayDemux, MultiEditionPrepareAndMux)
{
    // The edit mode has to be in the settings before the disc is created, so this comes ahead of
    // the macro.
    TBD2mkvSettings bd;
    bd.BDEditMode = demMulti;
    SetBD2mkvSettings(bd);
    PREPARE_OR_SKIP();
    Tmpls_Data *first = disc->GetPlaylist(0);
    Tmpls_Data *second = disc->GetPlaylist(1);
    ASSERT_TRUE(first->IdentifyPlaylist() && second->IdentifyPlaylist());
    first->Checked = second->Checked = true;
    first->OutputName = "editions";
    // Preparation and mux are two runs with a worker each. Both get the same options, and what the
    // first one found out reaches the second through the disc alone.
    auto worker = [this](TBDThreadTask task) {
        TBD2mkvThread *w = new TBD2mkvThread(&page, disc.get());
        w->Task = task;
        w->Options.Bluray.BDEditMode = demMulti;
        w->Options.Disc.Save_mtxcfgFile = false;
        w->Options.Disc.LoadChapsToEditor = false;
        w->Options.Disc.LoadTagsToEditor = false;
        return w;
    };
    ASSERT_TRUE(RunToEnd(worker(btt_MultiPrepare), 120000));
    const std::string lines = page.Lines.join('\n').toStdString();
    EXPECT_EQ(page.Ends, QStringList{"multi"});
    ASSERT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString() << lines;
    EXPECT_EQ(disc->SelectedPlaylists, QList<Tmpls_Data *>({first, second}));
    EXPECT_TRUE(page.Logged(ltMultiSegMap)) << lines;
    EXPECT_TRUE(page.Logged(ltQPFile)) << lines;
    EXPECT_TRUE(QFileInfo::exists(first->WorkFolder + "/chapters.xml"));
    EXPECT_EQ(first->Tracks.Count(), 4) << "the tracks go straight into the playlist";

    // Only the page is emptied. The disc keeps the work folder, the tracks and the selected
    // playlists of the preparation, which the mux builds on.
    page = TDemuxPage();
    ASSERT_TRUE(RunToEnd(worker(btt_EditMode), 120000));
    EXPECT_EQ(page.Ends, QStringList{"mux"});
    EXPECT_TRUE(page.Last.Success) << page.Lines.join('\n').toStdString() << page.Mkvmerge.join("").toStdString();
    EXPECT_TRUE(page.Logged(ltTagsFile));
    EXPECT_TRUE(QFileInfo::exists(first->OutputPath));

    // On the page's side, after the preparation, only the checked playlists stay.
    second->Checked = false;
    // Removing the unchecked playlist must leave the other object as it is, so the pointer taken
    // at the start is compared and not just the count.
    TBD2mkvThread::RemoveUncheckedPlaylists(disc.get());
    ASSERT_EQ(disc->Playlists.Count(), 1);
    EXPECT_EQ(disc->GetPlaylist(0), first);
}
