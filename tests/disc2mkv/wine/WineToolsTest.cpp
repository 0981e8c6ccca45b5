// The Windows-only tools under Wine, played by the Windows stand-in WineTool.exe (built with
// mingw-w64, tests/programs/winetool): the command line each tool receives from the real
// argument builders, and a DVD one-click run that ends in an MKV made by the real mkvmerge.
// Skipped with a message when Wine is not installed.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "disc2mkv/BlurayDemuxNames.h"
#include "disc2mkv/BlurayWorker.h"
#include "disc2mkv/DvdWorker.h"
#include "disc2mkv/PgcDemuxRun.h"
#include "model/CuttingJoin.h"
#include "sources/LoadSystem.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/DGIndexNV.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"
#include "sources/tools/WineRun.h"
#include "sources/tools/eac3to.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

QString StandIn()
{
    const QString p = QCoreApplication::applicationDirPath() + QStringLiteral("/programs/winetool/WineTool.exe");
    return QFileInfo::exists(p) ? p : QString();
}

// Wine set up the quiet way for every test program: one prefix in the build tree's work folder
// (booted once, under a lock, by whichever test comes first), no Mono or Gecko prompts, no
// diagnostics, no display. Without Wine the tests are skipped; with Wine installed a set-up that
// fails is a failure, not a skip.
struct TWineSetUp
{
    bool Missing = false; // Wine or the stand-in is not there
    QString Why;          // empty when ready
};

TWineSetUp PrepareWine()
{
    static const TWineSetUp result = []() -> TWineSetUp {
        if (StandIn().isEmpty())
            return {true, QStringLiteral("WineTool.exe is not in the build tree")};
        const QString work = QStringLiteral(MORVANE_TEST_WORK_DIR);
        QDir().mkpath(work);
        qputenv("WINEPREFIX", (work + QStringLiteral("/wine-prefix")).toUtf8());
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        qputenv("WINEDEBUG", "-all");
        qputenv("XDG_CACHE_HOME", (work + QStringLiteral("/wine-cache")).toUtf8());
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
        const QString wine = WineProgram();
        if (wine.isEmpty())
            return {true, QStringLiteral("Wine is not installed (Debian: apt-get install wine)")};
        QLockFile lock(work + QStringLiteral("/wine-prefix.lock"));
        lock.setStaleLockTime(0);
        if (!lock.lock())
            return {false, QStringLiteral("the lock of the Wine prefix cannot be taken")};
        const QString booted = work + QStringLiteral("/wine-prefix/morvane-booted");
        if (QFileInfo::exists(booted))
            return {};
        QProcess boot;
        boot.setProcessChannelMode(QProcess::MergedChannels);
        boot.start(wine, {QStringLiteral("wineboot"), QStringLiteral("-i")});
        // A first boot takes a while on a busy machine.
        if (!boot.waitForFinished(600000) || boot.exitStatus() != QProcess::NormalExit || boot.exitCode() != 0)
            return {false, QStringLiteral("wineboot failed (exit %1): ").arg(boot.exitCode())
                               + QString::fromLocal8Bit(boot.readAll())};
        if (!testsupport::writeFile(booted, QByteArray()))
            return {false, QStringLiteral("the mark of the booted prefix cannot be written")};
        return {};
    }();
    return result;
}

#define REQUIRE_WINE()                                                                             \
    do {                                                                                           \
        const TWineSetUp wineSetUp = PrepareWine();                                                \
        if (wineSetUp.Missing)                                                                     \
            GTEST_SKIP() << "Wine tests skipped: " << wineSetUp.Why.toStdString();                \
        if (!wineSetUp.Why.isEmpty())                                                              \
            FAIL() << "Wine is installed but could not be set up: " << wineSetUp.Why.toStdString(); \
    } while (0)

// A folder of Windows stand-ins, each a copy of WineTool.exe with its own script and record.
class TWineTools
{
public:
    TWineTools() : m_path(testsupport::makeTempDir(QStringLiteral("wine tools"))) {}
    QString path() const { return m_path; }
    bool install(const QString &name, const QStringList &script = {})
    {
        return QFile::copy(StandIn(), m_path + QLatin1Char('/') + name) && (script.isEmpty() || setScript(name, script));
    }
    bool setScript(const QString &name, const QStringList &script)
    {
        return testsupport::writeFile(m_path + QLatin1Char('/') + name + QStringLiteral(".script"),
                                      script.join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    // The command line of every run of name, and its parse.
    QStringList commandLines(const QString &name) const { return read(name, nullptr); }
    QList<QStringList> arguments(const QString &name) const
    {
        QList<QStringList> args;
        read(name, &args);
        return args;
    }

private:
    QStringList read(const QString &name, QList<QStringList> *args) const
    {
        QStringList lines;
        const QByteArray log = testsupport::readFile(m_path + QLatin1Char('/') + name + QStringLiteral(".cmdline"));
        for (const QByteArray &line : log.split('\n')) {
            if (line.isEmpty())
                continue;
            const json j = json::parse(line.toStdString());
            lines << QString::fromStdString(j["cmdline"].get<std::string>());
            if (args) {
                QStringList a;
                for (const auto &x : j["args"])
                    a << QString::fromStdString(x.get<std::string>());
                *args << a;
            }
        }
        return lines;
    }
    QString m_path;
};

// Whether a process of this machine names the folder in its command line (Wine shows a Windows
// process under its Windows command line).
bool ProcessesNaming(const QString &folder)
{
    const QByteArray name = QFileInfo(folder).fileName().toUtf8();
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0 || pid.toLongLong() == QCoreApplication::applicationPid())
            continue;
        if (testsupport::readFile("/proc/" + pid + "/cmdline").contains(name))
            return true;
    }
    return false;
}

// "Z:\..." of a Unix path, as the tables below write it.
QString W(const QString &unixPath) { return WindowsPath(unixPath); }

template <class Worker>
bool RunToEnd(Worker *w, int ms = 300000)
{
    QPointer<Worker> guard(w);
    bool ended = false;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
    w->start();
    QDeadlineTimer deadline(ms);
    while ((guard || !ended) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !guard && ended;
}

class TBDPage : public IBD2mkvWorkerPage
{
public:
    QStringList Ends;
    TBDTaskResult Last;
    void AddLogLine(const QString &) override {}
    void PlaylistsListed(const TBDTaskResult &r) override { End("listed", r); }
    void TracksPrepared(Tmpls_Data *playlist, std::shared_ptr<TBDTrackList> tracks, const TBDTaskResult &r) override
    {
        // As the page does: the prepared tracks go into the playlist on the main thread.
        if (playlist && tracks)
            TBD2mkvThread::InstallTracks(playlist, *tracks);
        End("prepared", r);
    }
    void DemuxTaskFinished(TBDThreadTask, const TBDTaskResult &r) override { End("demuxed", r); }

private:
    void End(const char *which, const TBDTaskResult &r)
    {
        Ends << QString::fromLatin1(which);
        Last = r;
    }
};

class TDvdPage : public IDVD2mkvWorkerPage
{
public:
    QStringList Log;
    QStringList Ends;
    TDVDRunResult Last;
    void AppendLogText(const QString &line) override { Log << line; }
    void RunFinished(const TDVDRunResult &r) override
    {
        Ends << QStringLiteral("run");
        Last = r;
    }
};

class WineTools : public ::testing::Test
{
protected:
    void TearDown() override
    {
        SetEac3toFolder(QString());
        SetPgcDemuxFolder(QString());
        SetDGIndexNVFolder(QString());
        SetUsePlaylistRuntimes(false);
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
        SetBDSup2SubFolder(QString());
        SetJavaFolder(QString());
    }
    TWineTools tools;
};

} // namespace

// eac3to: the disc folder for the listing, the quoted clip list joined by "+" for the scan and
// the demux, and the log argument with its quotes inside one argument.
TEST_F(WineTools, Eac3toGetsTheClipListAndTheLogArgumentAsItsSyntaxWantsThem)
{
    REQUIRE_WINE();
    QString log;
    const QString root = discfix::BlurayRoot(&log);
    if (root.isEmpty() || testsupport::findTool("mkvmerge").isEmpty())
        GTEST_SKIP() << "Blu-ray fixture or mkvmerge missing: " << log.toStdString();
    ASSERT_TRUE(tools.install("eac3to.exe"));
    SetEac3toFolder(tools.path());
    TDisc2mkvSettings s;
    s.MinPlayDuration = 0;
    s.MinChapterCount = 0;
    SetDisc2mkvSettings(s);
    TBD2mkv disc(root);
    disc.ScanBluray();
    disc.TargetFolder = testsupport::makeTempDir(QStringLiteral("bd target"));
    ASSERT_EQ(disc.Playlists.Count(), 2);
    Tmpls_Data *p = disc.GetPlaylist(0);
    ASSERT_TRUE(p->IdentifyPlaylist());
    const QString exe = "\"" + W(tools.path() + "/eac3to.exe") + "\" ";
    const QString stream = W(root + "/BDMV/STREAM");
    TBDPage page;

    // The playlist listing with run times.
    tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript());
    SetUsePlaylistRuntimes(true);
    auto *listing = new TBD2mkvThread(&page, &disc);
    listing->Task = btt_eac3to_mplsList;
    ASSERT_TRUE(RunToEnd(listing));
    ASSERT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    EXPECT_TRUE(disc.Eac3toListing.contains("00800.mpls"));

    // The scan of the first playlist's clips.
    tools.setScript("eac3to.exe", discfix::Eac3toScanScript());
    auto *scan = new TBD2mkvThread(&page, &disc);
    scan->Task = btt_TracksPrepare;
    scan->Playlist = p;
    scan->Options.Bluray.TrackEditing = true;
    scan->Options.Bluray.TrackEditTool = teteac3to;
    ASSERT_TRUE(RunToEnd(scan));
    ASSERT_TRUE(page.Last.Success) << page.Last.ErrorText.toStdString();
    TTrack_Data *audio = p->GetTrack(1);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Eac3toTrackNumber, "3");

    // One audio track demuxed with options and eac3to's log.
    audio->Eac3toOptions = "-448 -down2";
    const QString file = bdnames::Eac3toAudioFile(p->WorkFolder, *audio);
    tools.setScript("eac3to.exe", {"out Creating file...", QStringLiteral("copy after:3: ") + root + "/BDMV/STREAM/00001.m2ts",
                                   "write after:-progressnumbers@.txt x"});
    auto *demux = new TBD2mkvThread(&page, &disc);
    demux->Task = btt_DemuxTrack;
    demux->Playlist = p;
    demux->CurrentTrack = audio;
    demux->Options.Bluray.TrackEditing = true;
    demux->Options.Bluray.TrackEditTool = teteac3to;
    ASSERT_TRUE(RunToEnd(demux));

    const QString clips = "\"" + stream + "\\00001.m2ts\"+\"" + stream + "\\00002.m2ts\"";
    const QString logFile = W(file.chopped(4) + "_Log.txt");
    const QStringList expected = {
        exe + W(root) + " -minPlayListRuntime=0:15:00 -maxPlayListRuntime=4:00:00",
        exe + clips + " -progressnumbers -logpids",
        exe + clips + " -progressnumbers 3: \"" + W(file) + "\" -448 -down2 -log=\"" + logFile + "\"",
    };
    EXPECT_EQ(tools.commandLines("eac3to.exe"), expected);
    // What a Windows program's parser makes of it: the quotes of the syntax are gone.
    const QList<QStringList> args = tools.arguments("eac3to.exe");
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[2].first(), stream + "\\00001.m2ts+" + stream + "\\00002.m2ts");
    EXPECT_EQ(args[2].last(), "-log=" + logFile);
    // The file written at the Windows path is the one the program reads back.
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(page.Ends, QStringList({"listed", "prepared", "demuxed"}));
}

// A cancelled run takes the Windows tool down too, not only the launcher that Wine runs for it.
TEST_F(WineTools, CancelEndsTheWindowsToolItself)
{
    REQUIRE_WINE();
    ASSERT_TRUE(tools.install("eac3to.exe", {"out started", "hang"}));
    SetEac3toFolder(tools.path());
    std::atomic<bool> cancel{false};
    Teac3to eac3to;
    eac3to.Parameters << tools.path() + "/00001.m2ts";
    eac3to.CancelToken = &cancel;
    QString error;
    ASSERT_TRUE(eac3to.Prepare(error)) << error.toStdString();
    QByteArray out;
    QDeadlineTimer started(120000);
    while (!out.contains("started") && !started.hasExpired() && eac3to.Running()) {
        eac3to.WaitForOutput(100);
        out += eac3to.ReadAvailable();
    }
    ASSERT_TRUE(out.contains("started")) << out.toStdString();
    EXPECT_TRUE(ProcessesNaming(tools.path()));
    cancel = true;
    EXPECT_FALSE(eac3to.ReadToEnd(out));
    QDeadlineTimer gone(60000);
    while (ProcessesNaming(tools.path()) && !gone.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(ProcessesNaming(tools.path()));
}

// PgcDemux: a title, a title's angle with PgcDemuxMod, a menu and a VobID, each with the IFO and
// the work folder (with a blank) as the last two arguments.
TEST_F(WineTools, PgcDemuxTitleMenuAndVobIdForms)
{
    REQUIRE_WINE();
    QString log;
    const discfix::TDvdStreams streams = discfix::DvdStreams(&log);
    const QString videoTs = discfix::VideoTs(&log);
    if (!streams.ok() || videoTs.isEmpty() || testsupport::findTool("mkvmerge").isEmpty())
        GTEST_SKIP() << "DVD fixture or mkvmerge missing: " << log.toStdString();
    for (const char *name : {"PgcDemux.exe", "PgcDemuxMod.exe"})
        ASSERT_TRUE(tools.install(name, discfix::PgcDemuxScript(streams)));
    SetPgcDemuxFolder(tools.path());
    TDisc2mkvSettings s;
    s.MinPlayDuration = 0;
    s.MinChapterCount = 1;
    SetDisc2mkvSettings(s);
    TDVD2mkv dvd(videoTs);
    TIFO_Data *ifo = dvd.GetIFO(0);
    ASSERT_TRUE(ifo);
    TTitle_Data *title = nullptr;
    for (TTitle_Data *t : ifo->Titles)
        if (t->TitleNumber == 1)
            title = t;
    ASSERT_TRUE(title);
    TMenu_Data *menu = ifo->GetMenu(0);
    ASSERT_TRUE(menu);
    TDataVobID vob;
    vob.VobID = "2";
    vob.TitleNumberText = "1";
    vob.AngleText = "3";

    struct Case
    {
        const char *What;
        TDiscEditMode Mode;
        bool Menu, Mod, VobDemux;
        quint8 Angle;
        const TDataVobID *Vob;
        QString Exe, Arguments; // before the IFO and the work folder
    };
    const Case cases[] = {
        {"title", dem1Click, false, false, true, 0, nullptr, "PgcDemux.exe", "-pgc 1 -vob -noaud -sub"},
        {"angle with PgcDemuxMod", dem1Click, false, true, true, 2, nullptr, "PgcDemuxMod.exe",
         "-pgc 1 -ang 2 -vob -noaud -sub"},
        {"menu", demBatch, true, true, true, 0, nullptr, "PgcDemux.exe", "-pgc " + menu->CounterText + " -menu -m2v"},
        {"VobID of angle 3", demMulti, false, false, false, 0, &vob, "PgcDemux.exe", "-pgc 1 -ang 3 -vid 2 -m2v"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TPgcDemuxRun run;
        run.Disc = Disc2mkvSettings();
        run.Dvd = DVD2mkvSettings();
        run.Dvd.VobDemux = c.VobDemux;
        run.IFO = ifo;
        run.Mode = c.Mode;
        run.PgcDemuxModFound = c.Mod;
        run.TargetFolder = testsupport::makeTempDir("dvd target");
        title->Angle = c.Angle;
        if (c.Menu)
            run.Menu = menu;
        else
            run.Title = title;
        if (c.Vob) {
            run.VobID = c.Vob;
            run.VobIDDemux = true;
            title->WorkFolder = run.TargetFolder + "/vob id";
        }
        const int before = tools.commandLines(c.Exe).size();
        ASSERT_TRUE(run.RunPgcDemux()) << run.ErrorText.toStdString();
        const QString work = c.Menu ? menu->WorkFolder : title->WorkFolder;
        const QStringList lines = tools.commandLines(c.Exe);
        ASSERT_EQ(lines.size(), before + 1);
        EXPECT_EQ(lines.last(), "\"" + W(tools.path() + "/" + c.Exe) + "\" " + c.Arguments + " " + W(ifo->FileName)
                                    + " \"" + W(work) + "\"");
        // PgcDemux wrote its log at the Windows path; the program reads it at the Unix one.
        TPgcDemuxLog pdLog;
        ASSERT_TRUE(pdLog.Load(work + "/LogFile.txt"));
        EXPECT_EQ(pdLog.Value("Audio Streams", "Audio_1"), "0x80");
    }
    title->Angle = 0;
}

// DGIndexNV as the cut-and-join dialog runs it for a Blu-ray playlist: the playlist's quoted
// clip files (GetQuotedClipFiles, joined by "," for the dialog) after "-i", the index in the work
// folder (with a blank) after "-o"; the index it writes is read back.
TEST_F(WineTools, DGIndexNVGetsThePlaylistsClipFilesAsTheCutJoinDialogBuildsThem)
{
    REQUIRE_WINE();
    QString log;
    const QString root = discfix::BlurayRoot(&log);
    if (root.isEmpty())
        GTEST_SKIP() << "Blu-ray fixture missing: " << log.toStdString();
    ASSERT_TRUE(tools.install("DGIndexNV.exe", discfix::DGIndexNVScript()));
    SetDGIndexNVFolder(tools.path());
    TDisc2mkvSettings s;
    s.MinPlayDuration = 0;
    s.MinChapterCount = 0;
    SetDisc2mkvSettings(s);
    TBD2mkv disc(root);
    disc.ScanBluray();
    ASSERT_GE(disc.Playlists.Count(), 1);
    Tmpls_Data *p = disc.GetPlaylist(0);
    ASSERT_EQ(p->ClipList, (QStringList{"00001", "00002"}));
    TCutting_Join cut;
    cut.VideoFile = p->CutJoinVideoFiles();
    cut.WorkFolder = testsupport::makeTempDir("dgi work");
    auto *thread = new TDGIndexNVThread;
    thread->SetCutJoinRun(cut.VideoFile, cut.WorkFolder, false);
    const QString index = thread->IndexFile;
    bool finished = false;
    QStringList progress;
    thread->OnOutput = [&progress](TDGIndexNVThread *t) { progress << t->LastLine; };
    thread->OnFinished = [&finished](TDGIndexNVThread *) { finished = true; };
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(finished);
    const QString stream = W(root + "/BDMV/STREAM");
    EXPECT_EQ(tools.commandLines("DGIndexNV.exe"),
              QStringList{"\"" + W(tools.path() + "/DGIndexNV.exe") + "\" -i \"" + stream + "\\00001.m2ts\",\""
                          + stream + "\\00002.m2ts\" -o \"" + W(cut.WorkFolder + "/DGIndexNV.dgi") + "\" -e"});
    EXPECT_TRUE(progress.contains("100"));
    TSimpleChaps frames;
    frames.FileName = index;
    TLoadSystem reader;
    ASSERT_TRUE(reader.LoadDgiForCutting(frames));
    EXPECT_EQ(frames.Count(), 3);
}

// The DVD page's one-click road with PgcDemux under Wine: the MKV that mkvmerge makes from what
// the Windows program wrote is a sound Matroska file with the title's tracks.
TEST_F(WineTools, DvdOneClickRunEndsInAnMkvThatMkvmergeAccepts)
{
    REQUIRE_WINE();
    QString log;
    const discfix::TDvdStreams streams = discfix::DvdStreams(&log);
    const QString videoTs = discfix::VideoTs(&log);
    const QString idx = discfix::VobSubIdx(&log);
    for (const char *t : {"mkvmerge", "mkvextract"})
        if (testsupport::findTool(QString::fromLatin1(t)).isEmpty())
            GTEST_SKIP() << t << " missing";
    if (!streams.ok() || videoTs.isEmpty() || idx.isEmpty() || FakeToolDir::binary().isEmpty())
        GTEST_SKIP() << "DVD fixture or fake tool missing: " << log.toStdString();
    ASSERT_TRUE(tools.install("PgcDemux.exe", discfix::PgcDemuxScript(streams)));
    SetPgcDemuxFolder(tools.path());
    // BDSup2Sub is a Linux program: the fake tool plays it.
    FakeToolDir linuxTools;
    ASSERT_TRUE(linuxTools.install("BDSup2Sub"));
    const QString sub = QString(idx).replace(".idx", ".sub");
    linuxTools.setScript("BDSup2Sub",
                         discfix::BDSup2SubScript(discfix::BDSup2SubIndexText("French", "fr", nullptr), sub, 3, 1));
    SetBDSup2SubFolder(linuxTools.path());
    SetBDSup2SubUseJar(false);
    TDisc2mkvSettings s;
    s.MinPlayDuration = 0;
    s.MinChapterCount = 1;
    SetDisc2mkvSettings(s);
    TDVD2mkvSettings d;
    d.DVD2mkvMode = dem1Click;
    SetDVD2mkvSettings(d);

    TDVD2mkv dvd(videoTs);
    dvd.TargetFolder = testsupport::makeTempDir("dvd one click");
    TIFO_Data *ifo = dvd.GetIFO(0);
    ASSERT_TRUE(ifo);
    TTitle_Data *title = nullptr;
    for (TTitle_Data *t : ifo->Titles) {
        t->Selected = t->TitleNumber == 1;
        if (t->Selected)
            title = t;
    }
    ASSERT_TRUE(title);
    title->OutputName = "Film";
    TDvdPage page;
    auto *w = new TDVD2mkvThread(&page, &dvd);
    w->Options.Language = "eng";
    ASSERT_TRUE(RunToEnd(w));
    EXPECT_EQ(page.Ends, QStringList{"run"});
    ASSERT_EQ(tools.commandLines("PgcDemux.exe").size(), 1);
    EXPECT_TRUE(tools.commandLines("PgcDemux.exe").first().endsWith(" \"" + W(title->WorkFolder) + "\""));

    ASSERT_TRUE(QFileInfo::exists(title->OutputPath)) << page.Log.join('\n').toStdString();
    QByteArray out;
    ASSERT_EQ(testsupport::runTool("mkvmerge", {"-J", title->OutputPath}, &out), 0);
    const json j = json::parse(out.toStdString(), nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    EXPECT_TRUE(j["container"]["recognized"].get<bool>());
    QStringList kinds;
    for (const auto &t : j["tracks"])
        kinds << QString::fromStdString(t["type"].get<std::string>());
    EXPECT_EQ(kinds, QStringList({"video", "audio", "audio", "subtitles", "subtitles"}));
}
