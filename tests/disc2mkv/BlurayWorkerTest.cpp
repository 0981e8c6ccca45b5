// The Blu-ray worker's listing, identification and track preparation over the fixture disc:
// eac3to and tsMuxeR played by the fake tool, real mkvmerge for the identification.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/BlurayWorker.h"
#include "langtags/LegacyLanguages.h"
#include "model/MatroskaChapters.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Stands in for the real page and records what a worker reports, so that the tests can check it
// once the worker has ended. A fixture test prepares the disc and the fake tools, creates a worker
// with this page and the disc, runs it with RunToEnd and reads the records. Log calls, questions
// and end calls all pass through Check, which notes the calling thread. Assigning a fresh object
// to the page clears the records between two runs; without that, Ends and Lines go on growing.
class TBDRecordingPage : public IBD2mkvWorkerPage
{
public:
    QStringList Lines;    // stamp removed
    QStringList Appended; // pieces put onto the last line
    QStringList Ends;
    TBDTaskResult Last;
    std::shared_ptr<TBDTrackList> Tracks;
    // Stays -1 until a hand-over with a playlist, so 0 means that a hand-over took place and found
    // the playlist's own list still empty.
    int PlaylistTracksAtHandOver = -1;
    int ChaptersOpened = 0;
    // Turns false at the first call from another thread and stays so, since Check combines it with
    // its former value; one look at the end of a run covers the whole run.
    bool OnMainThread = true;

    void AddLogLine(const QString &line) override
    {
        Check();
        Lines << line.mid(10);
    }
    void UpdateLastLogLine(const QString &text, bool append) override
    {
        Check();
        // An appended piece goes to its own list and leaves Lines alone. Otherwise the last line
        // is replaced, so Lines keeps just the final state of a line that was rewritten many
        // times, such as a percentage.
        if (append)
            Appended << text;
        else if (Lines.isEmpty())
            Lines << text.mid(10);
        else
            Lines.last() = text.mid(10);
    }
    void OpenChaptersInEditor(std::shared_ptr<TMkChapters>, const QString &, const QString &) override
    {
        Check();
        ++ChaptersOpened;
    }
    bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) override
    {
        Check();
        AskedRemove << folder + ": " + files.join(", ");
        // The answer is always no, so a run that has to ask must leave the folder as it is. The
        // question is recorded first, with the folder and the file names in one string.
        return false;
    }
    QStringList AskedRemove;
    void PlaylistsListed(const TBDTaskResult &r) override { End("listed", r); }
    void PlaylistsIdentified(const TBDTaskResult &r) override { End("identified", r); }
    void TracksPrepared(Tmpls_Data *playlist, std::shared_ptr<TBDTrackList> tracks, const TBDTaskResult &r) override
    {
        // The count is taken inside the call, before a test can install the tracks. The shared
        // pointer kept next lets the tests read the list after the worker is gone.
        PlaylistTracksAtHandOver = playlist ? playlist->Tracks.Count() : -1;
        Tracks = tracks;
        End("prepared", r);
    }

private:
    void Check() { OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread(); }
    void End(const char *which, const TBDTaskResult &r)
    {
        Check();
        Ends << QString::fromLatin1(which);
        Last = r;
    }
};

using discfix::RunToEnd;

// "kind lang pid" per track.
QStringList Summary(const TBDTrackList &tracks)
{
    // Indexed by the value of Kind, so the order of these names must follow the order of
    // TTrackType.
    static const char *const kinds[] = {"vid", "vidx", "aud", "audx", "sub", "subx"};
    QStringList out;
    for (const TTrack_Data *t : tracks)
        out << QString::fromLatin1(kinds[t->Kind]) + " " + t->Language + " " + t->PID;
    return out;
}

std::unique_ptr<TTrack_Data> Track(TTrackType kind, const QString &lang)
{
    auto t = std::make_unique<TTrack_Data>();
    t->Kind = kind;
    t->Language = lang;
    // Tracks start out selected, so a deselected one in a result can only come from the code under
    // test.
    t->Selected = true;
    return t;
}

// Shared setup for the tests that need a disc. The settings and tool folders are global to the
// process, so TearDown puts them back for the tests that follow. Workers hold plain pointers to
// the page and the disc, so each must have ended before the fixture is destroyed.
class BlurayWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDisc2mkvSettings s;
        // With both minimums at 0, neither limit can keep the fixture's playlists out of the scan
        // that Prepare makes.
        s.MinPlayDuration = 0;
        s.MinChapterCount = 0;
        SetDisc2mkvSettings(s);
        SetBD2mkvSettings(TBD2mkvSettings());
    }
    void TearDown() override
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
        SetEac3toFolder(QString());
        SettsMuxeRFolder(QString());
        SetUsePlaylistRuntimes(false);
    }

    // Returns false when a needed tool or the fixture disc cannot be had, which the callers turn
    // into a skip. With eac3toList the disc is not scanned, because the worker is to fetch the
    // playlists itself; otherwise the scan must find exactly two playlists, as the tests address
    // them by the indexes 0 and 1.
    bool Prepare(bool eac3toList = false)
    {
        if (FakeToolDir::binary().isEmpty() || testsupport::findTool("mkvmerge").isEmpty()
            || testsupport::findTool("ffmpeg").isEmpty())
            return false;
        QString log;
        root = discfix::BlurayRoot(&log);
        if (root.isEmpty())
            return false;
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetEac3toFolder(tools.path());
        SettsMuxeRFolder(tools.path());
        TBD2mkvSettings b;
        b.Use_eac3to_mpls_only = eac3toList;
        SetBD2mkvSettings(b);
        disc = std::make_unique<TBD2mkv>(root);
        if (!eac3toList)
            disc->ScanBluray();
        disc->TargetFolder = testsupport::makeTempDir(QStringLiteral("bdwork"));
        return eac3toList || disc->Playlists.Count() == 2;
    }

    TBD2mkvThread *NewWorker(TBDThreadTask task)
    {
        // Handed back without being started, so that the caller can still set the playlist and the
        // options that the thread will read.
        auto *w = new TBD2mkvThread(&page, disc.get());
        w->Task = task;
        return w;
    }

    // The first playlist prepared with the given track editing.
    bool PrepareFirst(bool trackEditing, TTrackEditTool tool, const std::function<void(TBD2mkvThread *)> &more = {})
    {
        Tmpls_Data *p = disc->GetPlaylist(0);
        // Preparation builds on the identification, so it is made up for here if no earlier worker
        // has done it. A playlist already identified is not read again.
        if (!p->Identified && !p->IdentifyPlaylist())
            return false;
        TBD2mkvThread *w = NewWorker(btt_TracksPrepare);
        w->Playlist = p;
        w->Options.Bluray.TrackEditing = trackEditing;
        w->Options.Bluray.TrackEditTool = tool;
        if (more)
            more(w);
        // True means that the worker came to its end, not that the preparation succeeded; the
        // failure tests assert this value and then expect Last.Success to be false.
        return RunToEnd(w);
    }

    QString root;
    FakeToolDir tools;
    std::unique_ptr<TBD2mkv> disc;
    TBDRecordingPage page;
};

// A macro rather than a function because GTEST_SKIP returns from the function it stands in, which
// has to be the test body itself. The loop that runs once makes it a single statement, and the
// variable arguments allow the call without any.
#define PREPARE_OR_SKIP(...)                                                                       \
    do {                                                                                           \
        if (!Prepare(__VA_ARGS__))                                                                 \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

} // namespace

TEST(BlurayWorkerParts, Eac3toProgressAndIdleRefresh)
{
    // The reader keeps its state from call to call, so the order of the reads matters. The first
    // text holds two pieces parted by a carriage return: 40 is taken as the analysis, 70 is
    // dropped. Once the analysis has reached 100, the figure 55 counts as process.
    TEac3toProgress p;
    // While the analysis runs, process figures never move the process percentage.
    EXPECT_EQ(p.Read("analyze: 40%\rprocess: 70%", true), TEac3toProgress::AnalyzeCall);
    EXPECT_EQ(p.Analyze, "40");
    EXPECT_EQ(p.Process, "0");
    EXPECT_EQ(p.Read("analyze: 100%", true), TEac3toProgress::AnalyzeCall);
    EXPECT_EQ(p.Read("process: 55%", true), TEac3toProgress::ProcessCall);
    EXPECT_EQ(p.Process, "55");
    EXPECT_EQ(p.Read("process: 100%", true), TEac3toProgress::ProcessCall);
    EXPECT_EQ(p.Read("Starting 2nd pass...", false), TEac3toProgress::None) << "no second pass in this step";
    // A second pass starts the process figure over, so it may fall: it stood at 100 and is now 5.
    EXPECT_EQ(p.Read("Starting 2nd pass...\rprocess: 5%", true), TEac3toProgress::ProcessCall);
    EXPECT_EQ(p.Process, "5");

    // Sixty-two ticks must give two hits, at 31 and 62, which shows that the count starts afresh
    // after a hit. The conditional below picks the variable to assign: the first hit goes to
    // first, a later one to second.
    TIdleRefresh idle;
    int first = 0, second = 0;
    for (int round = 1; round <= 62; ++round)
        if (idle.Tick())
            (first == 0 ? first : second) = round;
    EXPECT_EQ(first, 31);
    EXPECT_EQ(second, 62);
}

TEST(BlurayWorkerParts, PreselectionByLanguageKeepsTheFirstTrack)
{
    struct Case {
        const char *what;
        QStringList langs;
        QList<QPair<TTrackType, QString>> tracks;
        bool order;
        QStringList expected; // "kind lang", "-" marks a deselected track
    };
    // Matching decides both selection and place. In the second row the French tracks match
    // nothing, so they lose their selection and move behind the matched ones. In the last row "DE"
    // selects the German audio, yet it stays behind the deselected English one, because the
    // ordering compares case; the video stays selected without a match because it is first.
    const Case cases[] = {
        {"the list de, en orders audio then subtitles", {"de", "en"},
         {{ttyVid, "en"}, {ttyAud, "en"}, {ttyAud, "de"}, {ttySub, "en"}, {ttySub, "de"}}, true,
         {"vid en", "aud de", "aud en", "sub de", "sub en"}},
        {"unmatched tracks are deselected and stay behind", {"de", "en"},
         {{ttyVid, "en"}, {ttyAud, "fr"}, {ttyAud, "en"}, {ttySub, "fr"}, {ttySub, "de"}}, true,
         {"vid en", "aud en", "sub de", "aud fr-", "sub fr-"}},
        {"the first track is never deselected or moved", {"de", "en"}, {{ttyAud, "fr"}, {ttyAud, "de"}}, true,
         {"aud fr", "aud de"}},
        {"selection only", {"de", "en"}, {{ttyVid, "en"}, {ttyAud, "en"}, {ttyAud, "de"}, {ttyAud, "it"}}, false,
         {"vid en", "aud en", "aud de", "aud it-"}},
        {"selection ignores case, ordering does not", {"DE"}, {{ttyVid, "en"}, {ttyAud, "en"}, {ttyAud, "de"}},
         true, {"vid en", "aud en-", "aud de"}},
    };
    static const char *const kinds[] = {"vid", "vidx", "aud", "audx", "sub", "subx"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBDRecordingPage page;
        // Never started: PreselectTracks is called directly on the test's thread and gets by
        // without a disc.
        TBD2mkvThread w(&page, nullptr);
        w.Options.Disc.UsePreSelectLangs = true;
        w.Options.Disc.OrderPreSelLangs = c.order;
        w.Options.Disc.PreSelectLangsIETF = c.langs;
        TBDTrackList tracks;
        for (const auto &[kind, lang] : c.tracks)
            tracks.Append(Track(kind, lang));
        w.PreselectTracks(tracks);
        QStringList got;
        for (const TTrack_Data *t : tracks)
            got << QString::fromLatin1(kinds[t->Kind]) + " " + t->Language + (t->Selected ? "" : "-");
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(BlurayWorker, Eac3toListsThePlaylists)
{
    PREPARE_OR_SKIP(true);
    struct Case {
        const char *what;
        bool runtimes;
        discfix::TFakeEnding end;
        bool ok;
    };
    const Case cases[] = {
        {"listing", false, {}, true},
        {"listing with run times", true, {}, true},
        {"eac3to fails", false, {discfix::TFakeEnd::ExitCode, 1, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript(c.end));
        SetUsePlaylistRuntimes(c.runtimes);
        page = TBDRecordingPage();
        // Clears the numbers of the row before, so that those found afterwards belong to this run.
        // This matters for the failing row, which expects none after two rows that filled them.
        disc->SetEac3toPlaylists(QString());
        ASSERT_TRUE(RunToEnd(NewWorker(btt_eac3to_mplsList)));
        EXPECT_TRUE(page.OnMainThread);
        EXPECT_EQ(page.Ends, QStringList{"listed"});
        EXPECT_EQ(page.Last.Success, c.ok);
        // The whole argument list is compared, so the order counts: the disc folder first, then
        // the two run time limits, and these only when the setting is on.
        QStringList args{root};
        if (c.runtimes)
            args << "-minPlayListRuntime=0:15:00" << "-maxPlayListRuntime=4:00:00";
        EXPECT_EQ(tools.calls("eac3to.exe").last(), args);
        // While the tool is listing, the page gets a row of dashes as a sign of life, each as a
        // piece appended to the last line.
        EXPECT_FALSE(page.Appended.isEmpty());
        for (const QString &a : page.Appended)
            EXPECT_EQ(a, "-");
        if (c.ok) {
            EXPECT_EQ(disc->Eac3toPlaylistNumbers, QStringList({"00800", "00801"}));
            // The backspaces the tool prints must not reach the stored listing. In the failing
            // case the tool's output serves as the error text, and there the long run of
            // backspaces must be gone too.
            EXPECT_FALSE(disc->Eac3toListing.contains('\b'));
        } else {
            EXPECT_TRUE(disc->Eac3toPlaylistNumbers.isEmpty());
            EXPECT_TRUE(page.Last.ErrorText.contains("00800.mpls"));
            EXPECT_FALSE(page.Last.ErrorText.contains(QString(80, '\b')));
        }
    }

    // eac3to writes code page 1252: "é" is one byte E9.
    ASSERT_TRUE(testsupport::writeFile(tools.path() + "/eac3to.exe.script", QByteArray("out Caf\xE9 disc\nexit 1\n")));
    page = TBDRecordingPage();
    ASSERT_TRUE(RunToEnd(NewWorker(btt_eac3to_mplsList)));
    EXPECT_FALSE(page.Last.Success);
    EXPECT_EQ(page.Last.ErrorText.trimmed(), QString::fromUtf8("Caf\xC3\xA9 disc"));

    // A cancel during the listing ends eac3to; no end call, yet the worker ends.
    tools.setScript("eac3to.exe", {"out 1) 00800.mpls", "hang"});
    page = TBDRecordingPage();
    TBD2mkvThread *w = NewWorker(btt_eac3to_mplsList);
    // Becomes null when the worker object is deleted, so the wait below can tell a deleted worker
    // from one that has merely stopped.
    QPointer<TBD2mkvThread> guard(w);
    bool ended = false;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
    // Recorded calls add up over the whole test, so the count before the start is needed to
    // recognise the call this worker makes.
    const qsizetype listingsBefore = tools.calls("eac3to.exe").size();
    w->start();
    // Cancelled once eac3to is inside its hang.
    QDeadlineTimer inTool(60000);
    while (tools.calls("eac3to.exe").size() == listingsBefore && !inTool.hasExpired())
        QThread::msleep(5);
    ASSERT_EQ(tools.calls("eac3to.exe").size(), listingsBefore + 1);
    w->CancelAndWait();
    QDeadlineTimer deadline(10000);
    // Events must be processed here: the worker lives on in the main thread as an object, and the
    // handler of Ended runs in that thread as well. The loop waits for both the signal and the
    // deletion, up to ten seconds.
    while ((guard || !ended) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(page.Ends.isEmpty());

    // A worker made after that cancel runs normally.
    tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript());
    ASSERT_TRUE(RunToEnd(NewWorker(btt_eac3to_mplsList)));
    // The page was not cleared after the cancelled run, so exactly one entry also shows that no
    // late end call of the cancelled worker came through.
    EXPECT_EQ(page.Ends, QStringList{"listed"});
    EXPECT_TRUE(page.Last.Success);
}

TEST_F(BlurayWorker, IdentifyThenPrepareFromMkvmerge)
{
    PREPARE_OR_SKIP();
    // Set before the preparation, which copies it into the tracks; the subtitle track's
    // DefaultFlag is checked against it below.
    SetPreTrackFlagDefault(btTrue);
    ASSERT_TRUE(RunToEnd(NewWorker(btt_MTXIdentify)));
    EXPECT_EQ(page.Ends, QStringList{"identified"});
    ASSERT_FALSE(page.Lines.isEmpty());
    EXPECT_EQ(page.Lines.last(), LangDialogText(192) + ": -- OK --");
    EXPECT_TRUE(disc->GetPlaylist(0)->Identified && disc->GetPlaylist(1)->Identified);

    Tmpls_Data *p = disc->GetPlaylist(0);
    ASSERT_TRUE(PrepareFirst(false, teteac3to));
    EXPECT_TRUE(page.OnMainThread);
    // Two workers have reported to the same page by now, hence both entries in the order of the
    // runs.
    EXPECT_EQ(page.Ends, QStringList({"identified", "prepared"}));
    EXPECT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    // The worker hands its own list over; the playlist's list is the page's to fill.
    EXPECT_EQ(page.PlaylistTracksAtHandOver, 0);
    ASSERT_TRUE(page.Tracks);
    const TBDTrackList &tracks = *page.Tracks;
    // Taken from mkvmerge's own answer, so the expected text holds whatever language it reports
    // for the subtitle track. The numbers in the summary are decimal PIDs: 4113 is 0x1011, 4352 is
    // 0x1100 and 4608 is 0x1200.
    const QString pgsLanguage = LanguageToBCP47(p->Identify.Tracks.last().Language);
    EXPECT_EQ(Summary(tracks), QStringList({"vid en 4113", "aud en 4352", "aud de 4353", "sub " + pgsLanguage + " 4608"}));
    EXPECT_EQ(tracks.At(0)->Description, "AVC/H.264/MPEG-4p10, 320x240");
    EXPECT_EQ(tracks.At(1)->Description, "AC-3, 2 xxxxx, 44100");
    EXPECT_EQ(tracks.At(3)->Description, "HDMV PGS");
    EXPECT_EQ(tracks.At(3)->DefaultFlag, btTrue);
    for (const TTrack_Data *t : tracks) {
        EXPECT_TRUE(t->Selected);
        EXPECT_EQ(t->InputFileNumber, "0");
    }
    EXPECT_EQ(p->WorkFolder, disc->TargetFolder + "/00800");
    EXPECT_TRUE(QFileInfo::exists(p->WorkFolder + "/chapters.xml"));
    EXPECT_TRUE(page.Lines.contains(LangDialogText(193)));
    EXPECT_TRUE(page.Lines.contains(LangDialogText(127)));
    EXPECT_EQ(page.ChaptersOpened, 1);
    // This step, separate from the worker, fills the playlist: its list goes from 0 tracks to 4.
    TBD2mkvThread::InstallTracks(p, *page.Tracks);
    EXPECT_EQ(p->Tracks.Count(), 4);

    // Prepared again twice: what the program made there goes without a question each time.
    for (int again = 0; again < 2; ++again) {
        page = TBDRecordingPage();
        ASSERT_TRUE(PrepareFirst(false, teteac3to));
        EXPECT_TRUE(page.Last.Success) << page.Lines.join('\n').toStdString();
        EXPECT_TRUE(page.AskedRemove.isEmpty()) << page.AskedRemove.join('\n').toStdString();
    }

    // The work folder with a file of the user's put beside the program's: asked, naming it;
    // kept, nothing of the folder changes.
    ASSERT_TRUE(testsupport::writeFile(p->WorkFolder + "/mine.txt", "keep"));
    // Kept as a copy, so the checks after the refused run look at the folder as it was named
    // before it.
    const QString folder = p->WorkFolder;
    page = TBDRecordingPage();
    ASSERT_TRUE(PrepareFirst(false, teteac3to));
    EXPECT_FALSE(page.Last.Success);
    // Only the foreign file is named. The chapters file beside it is the program's own and needs
    // no question, but it stays too, since a refusal stops the removal as a whole.
    EXPECT_EQ(page.AskedRemove, QStringList{folder + ": mine.txt"});
    EXPECT_TRUE(QFileInfo::exists(folder + "/chapters.xml"));
    EXPECT_EQ(testsupport::readFile(folder + "/mine.txt"), "keep");

    // A folder of the same name holding someone else's files is refused.
    ASSERT_TRUE(QFile::remove(p->WorkFolder + "/" + WorkFolderMarkerName));
    page = TBDRecordingPage();
    ASSERT_TRUE(PrepareFirst(false, teteac3to));
    EXPECT_FALSE(page.Last.Success);
    // The line names the folder and why it was not taken.
    EXPECT_TRUE(page.Lines.contains(LangDialogText(114) + WorkFolderFailure(p->WorkFolder,
        OwnText(QStringLiteral("A folder of that name holds files this program did not make; it is left as it is.")))))
        << page.Lines.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(p->WorkFolder + "/mine.txt"));
}

// A playlist mkvmerge cannot read: the identification line says so and names it with the
// reason instead of "-- OK --".
TEST_F(BlurayWorker, FailedIdentificationIsNamedInsteadOfOk)
{
    PREPARE_OR_SKIP();
    Tmpls_Data *broken = disc->GetPlaylist(1);
    // Lies in the target folder, so the fixture disc itself is not altered; the playlist object is
    // merely pointed at it.
    const QString garbage = disc->TargetFolder + "/garbage.mpls";
    ASSERT_TRUE(testsupport::writeFile(garbage, "no playlist"));
    broken->File = garbage;
    ASSERT_TRUE(RunToEnd(NewWorker(btt_MTXIdentify)));
    EXPECT_EQ(page.Ends, QStringList{"identified"});
    // One unreadable playlist does not stop the others, and the worker still makes its normal end
    // call.
    EXPECT_TRUE(disc->GetPlaylist(0)->Identified);
    EXPECT_FALSE(broken->Identified);
    EXPECT_FALSE(broken->IdentifyError.isEmpty());
    EXPECT_FALSE(page.Lines.contains(LangDialogText(192) + ": -- OK --")) << page.Lines.join('\n').toStdString();
    EXPECT_TRUE(page.Lines.contains(LangDialogText(192) + ": -- " + LangDialogText(201) + " --"))
        << page.Lines.join('\n').toStdString();
    // The reason comes after the summary line, under the display name, which still belongs to the
    // playlist although its file was exchanged.
    EXPECT_EQ(page.Lines.last(), broken->DisplayName + ": " + broken->IdentifyError.trimmed());
}

TEST_F(BlurayWorker, Eac3toScanFillsNumbersDescriptionsAndExtensions)
{
    PREPARE_OR_SKIP();
    struct Case {
        const char *what;
        QStringList script;
        QStringList numbers;
        QStringList descriptions;
        QStringList extensions;
        QStringList delays;
        QString core;
    };
    // Two AC3 tracks get the PIDs of the head's AC3 lines in order; lines starting with "0" or a
    // blank are no tracks; a "(core:" line describes the core of the track above.
    const QStringList custom = {
        "out PID: 4113/4113 (0x1011), h264/AVC, 480p24 /1.001",
        "out PID: 4352/4352 (0x1100), AC3, English, 2.0 channels",
        "out PID: 4353/4353 (0x1101), AC3, English, 2.0 channels",
        "out PID: 4608/4608 (0x1200), Subtitle (PGS), English",
        "raw analyze: 100%\\r\\n",
        "out M2TS, 1 video track, 2 audio tracks, 1 subtitle track, 0:00:05",
        "out 0: junk, 9.9 channels",
        "out 2: h264/AVC, 480p24 /1.001 (4:3)",
        "out 3: AC3, English, 2.0 channels, 96kbps, 48kHz",
        "out    (core: AC3, 2.0 channels, 96kbps)",
        "out  4: AC3, English, 2.0 channels, 96kbps, 48kHz",
        "out 4: AC3, English, 2.0 channels, 96kbps, 48kHz, +5ms",
        "out 5: Subtitle (PGS), English",
        "exit 0"};
    // The delay is cut from the end of the track line with its sign: "-20ms" gives "-20", "+5ms"
    // gives "+5", and no such entry gives "0". The language is left out of the description. In the
    // second row the line with the indented 4 is skipped; were it taken, the track numbered 4
    // would show no delay.
    const Case cases[] = {
        {"fixture scan", discfix::Eac3toScanScript(), {"2", "3", "4", "5"},
         {"h264/AVC, 480p24 /1.001 (4:3)", "AC3, 2.0 xxxxx, 96kbps, 48kHz, dialnorm: -31dB",
          "AC3, 2.0 xxxxx, 96kbps, 48kHz, dialnorm: -31dB, -20ms", "Subtitle (PGS)"},
         {"h264", "ac3", "ac3", "sup"}, {"0", "0", "-20", "0"}, ""},
        {"same codec twice, skipped lines, core line", custom, {"2", "3", "4", "5"},
         {"h264/AVC, 480p24 /1.001 (4:3)", "AC3, 2.0 xxxxx, 96kbps, 48kHz", "AC3, 2.0 xxxxx, 96kbps, 48kHz, +5ms",
          "Subtitle (PGS)"},
         {"h264", "ac3", "ac3", "sup"}, {"0", "0", "+5", "0"}, "core: AC3, 2.0 channels, 96kbps"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        tools.setScript("eac3to.exe", c.script);
        page = TBDRecordingPage();
        // Each row prepares the same work folder again, which needs no answer from the page
        // because its content is the program's own.
        ASSERT_TRUE(PrepareFirst(true, teteac3to));
        ASSERT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
        ASSERT_TRUE(page.Tracks);
        QStringList numbers, descriptions, extensions, delays;
        for (const TTrack_Data *t : *page.Tracks) {
            numbers << t->Eac3toTrackNumber;
            descriptions << t->Description;
            extensions << t->Extension;
            delays << t->Delay;
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(descriptions, c.descriptions);
        EXPECT_EQ(extensions, c.extensions);
        EXPECT_EQ(delays, c.delays);
        // Index 1 is the first audio track, the one the core line follows in the second script.
        EXPECT_EQ(page.Tracks->At(1)->CoreDescription, c.core);
        EXPECT_EQ(tools.calls("eac3to.exe").last(),
                  QStringList({disc->GetPlaylist(0)->GetQuotedClipFiles(), "-progressnumbers", "-logpids"}));
        // The scan line shows the analysis at its end.
        EXPECT_TRUE(page.Lines.contains(LangDialogText(196) + ": 100%")) << page.Lines.join('\n').toStdString();
    }

    // eac3to failing: no preselection, no chapters; the mkvmerge tracks still come back.
    tools.setScript("eac3to.exe", discfix::Eac3toScanScript({discfix::TFakeEnd::ExitCode, 2, true}));
    page = TBDRecordingPage();
    // The rows above left this file behind. It is removed first, so that its absence at the end
    // proves the failed run wrote no chapters.
    QFile::remove(disc->GetPlaylist(0)->WorkFolder + "/chapters.xml");
    ASSERT_TRUE(PrepareFirst(true, teteac3to));
    EXPECT_FALSE(page.Last.Success);
    EXPECT_FALSE(page.Last.ErrorText.isEmpty());
    ASSERT_TRUE(page.Tracks);
    EXPECT_EQ(page.Tracks->Count(), 4);
    EXPECT_FALSE(page.Lines.contains(LangDialogText(127)));
    EXPECT_FALSE(QFileInfo::exists(disc->GetPlaylist(0)->WorkFolder + "/chapters.xml"));
}

TEST_F(BlurayWorker, TsMuxeRScanFillsCodecsDescriptionsAndPgsNumbers)
{
    PREPARE_OR_SKIP();
    tools.setScript("tsMuxeR", discfix::TsMuxeRListScript());
    ASSERT_TRUE(PrepareFirst(true, tettsMuxeR));
    ASSERT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    ASSERT_TRUE(page.Tracks);
    const TBDTrackList &tracks = *page.Tracks;
    // tsMuxeR is given the playlist file itself, whereas eac3to gets the playlist's clip files.
    EXPECT_EQ(tools.calls("tsMuxeR").last(), QStringList{disc->GetPlaylist(0)->File});
    EXPECT_TRUE(page.Lines.contains(LangDialogText(198)));
    QStringList codecs, descriptions, extensions;
    for (const TTrack_Data *t : tracks) {
        codecs << t->TsMuxeRCodecID;
        descriptions << t->Description;
        extensions << t->Extension;
    }
    EXPECT_EQ(codecs, QStringList({"V_MPEG4/ISO/AVC", "A_AC3", "A_AC3", "S_HDMV/PGS"}));
    EXPECT_EQ(descriptions, QStringList({"H.264, High@3.0, 320:240p, 23.976", "AC3, 2 xxxxx, 96Kbps, 48KHz",
                                         "AC3, 2 xxxxx, 96Kbps, 48KHz", "PGS #0"}));
    EXPECT_EQ(extensions, QStringList({"264", "ac3", "ac3", "sup"}));
    // The delay appears in its own field; the two audio descriptions are equal, so it is not part
    // of the text as it is with eac3to.
    EXPECT_EQ(tracks.At(2)->Delay, "-20");
    EXPECT_EQ(tracks.At(2)->TsMuxeRStreamType, "AC3");

    tools.setScript("tsMuxeR", discfix::TsMuxeRListScript({discfix::TFakeEnd::ExitCode, 1, true}));
    page = TBDRecordingPage();
    ASSERT_TRUE(PrepareFirst(true, tettsMuxeR));
    EXPECT_FALSE(page.Last.Success);
    // What the tool printed before it failed becomes the error text.
    EXPECT_TRUE(page.Last.ErrorText.contains("Track ID:"));
}

TEST_F(BlurayWorker, BatchDemuxTaskDoesNothing)
{
    PREPARE_OR_SKIP();
    TBD2mkvThread *w = NewWorker(btt_EditMode);
    w->Options.Bluray.BDEditMode = demBatch;
    w->BatchTask = bmtDemux;
    ASSERT_TRUE(RunToEnd(w));
    // The worker ends without an end call or a log line, so a page cannot rely on one for this
    // task.
    EXPECT_TRUE(page.Ends.isEmpty());
    EXPECT_TRUE(page.Lines.isEmpty());
}
