// The DVD worker over the fixture disc: PgcDemux and BDSup2Sub played by the fake tool, real
// mkvmerge (or a scripted one for its exit codes). The page is a recorder that checks every
// call arrives on the main thread.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/DvdWorker.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"
#include "model/MatroskaChapters.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

using json = nlohmann::json;

class TRecordingPage : public IDVD2mkvWorkerPage
{
public:
    QStringList Log; // without the time stamp
    QStringList MkvMergeOutput;
    int BDSup2SubOutputs = 0;
    struct TLoaded
    {
        std::shared_ptr<TMkChapters> Chapters;
        std::shared_ptr<TMkTags> Tags;
        QString Label;
        QString Caption;
    };
    QList<TLoaded> Loaded;
    QStringList Ends;
    TDVDRunResult Last;
    int ItemsMuxed = 0;
    QStringList Opened;
    bool OnMainThread = true;

    void AppendLogText(const QString &line) override
    {
        Check();
        EXPECT_EQ(line.mid(8, 2), "> ") << line.toStdString();
        Log << line.mid(10);
    }
    void ShowMkvMergeOutput(const QString &text) override
    {
        Check();
        MkvMergeOutput << text;
    }
    void ShowBDSup2SubOutput(const QString &) override
    {
        Check();
        ++BDSup2SubOutputs;
    }
    // Like the page, each hand-over logs that it was loaded (so the log shows where it came).
    void LoadChaptersIntoEditor(std::shared_ptr<TMkChapters> c, const QString &label, const QString &caption) override
    {
        Check();
        Loaded << TLoaded{c, nullptr, label, caption};
        Log << LangDialogText(128);
    }
    void LoadTagsIntoEditor(std::shared_ptr<TMkTags> t, const QString &label, const QString &caption) override
    {
        Check();
        Loaded << TLoaded{nullptr, t, label, caption};
        Log << LangDialogText(153);
    }
    void BatchItemMuxed() override
    {
        Check();
        ++ItemsMuxed;
    }
    void OpenDocument(const QString &file) override { Opened << file; }
    bool ConfirmReplace(const QStringList &files) override
    {
        Check();
        Asked << files;
        return ReplaceAnswer;
    }
    bool ConfirmRemoveWorkFiles(const QString &folder, const QStringList &files) override
    {
        Check();
        AskedRemove << folder + ": " + files.join(", ");
        return RemoveAnswer;
    }
    QStringList AskedRemove;
    bool RemoveAnswer = false;
    QList<QStringList> Asked;
    bool ReplaceAnswer = false;
    void InsertEditedSubtitle(const void *node, TDataSubPic *track, const QString &index) override
    {
        Check();
        Inserted << index;
        InsertedNode = node;
        InsertedTrack = track;
    }
    QStringList Inserted;
    const void *InsertedNode = nullptr;
    TDataSubPic *InsertedTrack = nullptr;
    void RunFinished(const TDVDRunResult &r) override { End("run", r); }
    void BatchDemuxFinished(const TDVDRunResult &r) override { End("batch demux", r); }
    void MultiDemuxFinished(const TDVDRunResult &r) override { End("multi demux", r); }
    void BatchFinished(const TDVDRunResult &r) override { End("batch", r); }

private:
    void Check() { OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread(); }
    void End(const char *which, const TDVDRunResult &r)
    {
        Check();
        Ends << QString::fromLatin1(which);
        Last = r;
    }
};

// Serves the main thread until the worker has ended and freed itself.
bool WaitForEnd(QPointer<TDVD2mkvThread> guard, const bool &ended, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while ((guard || !ended) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !guard && ended;
}

// True when every item of wanted appears in list in this order (others may lie between).
bool InOrder(const QStringList &list, const QStringList &wanted)
{
    int i = 0;
    for (const QString &line : list)
        if (i < wanted.size() && line == wanted.at(i))
            ++i;
    return i == wanted.size();
}

json DvdMkvmergeJ(const QString &file)
{
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
    return json::parse(out.toStdString(), nullptr, false);
}

QString D(int n) { return LangDialogText(n); }

class DvdWorker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDisc2mkvSettings s;
        s.MinPlayDuration = 0;
        s.MinChapterCount = 1;
        SetDisc2mkvSettings(s);
        SetDVD2mkvSettings(TDVD2mkvSettings());
    }
    void TearDown() override
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
        SetBDSup2SubFolder(QString());
        SetJavaFolder(QString());
        SetBDSup2SubUseJar(false);
        SetPgcDemuxFolder(QString());
        SetMTXPath(DefaultMTXFolder);
    }

    bool Prepare()
    {
        if (FakeToolDir::binary().isEmpty())
            return false;
        for (const char *t : {"ffmpeg", "dvdauthor", "spumux", "mkvmerge", "mkvextract"})
            if (testsupport::findTool(QString::fromLatin1(t)).isEmpty())
                return false;
        QString log;
        streams = discfix::DvdStreams(&log);
        videoTs = discfix::VideoTs(&log);
        const QString idx = discfix::VobSubIdx(&log);
        if (!streams.ok() || videoTs.isEmpty() || idx.isEmpty())
            return false;
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetPgcDemuxFolder(tools.path());
        SetJavaFolder(tools.path());
        SetBDSup2SubFolder(tools.path());
        SetBDSup2SubUseJar(false);
        tools.setScript("PgcDemux.exe", discfix::PgcDemuxScript(streams));
        const QString sub = QString(idx).replace(QStringLiteral(".idx"), QStringLiteral(".sub"));
        tools.setScript("BDSup2Sub",
                        discfix::BDSup2SubScript(discfix::BDSup2SubIndexText("French", "fr", nullptr), sub, 3, 1));
        dvd = std::make_unique<TDVD2mkv>(videoTs);
        dvd->TargetFolder = testsupport::makeTempDir(QStringLiteral("dvdwork"));
        ifo = dvd->GetIFO(0);
        if (!ifo || ifo->Titles.Count() < 2)
            return false;
        for (TTitle_Data *t : ifo->Titles)
            t->Selected = false;
        return true;
    }

    TTitle_Data *TitleNumber(int n) const
    {
        for (TTitle_Data *t : ifo->Titles)
            if (t->TitleNumber == n)
                return t;
        return nullptr;
    }

    // A worker for the page in mode; the caller sets the run's fields.
    TDVD2mkvThread *NewWorker(TDiscEditMode mode)
    {
        // The page's mode is a setting the job writers read as well.
        TDVD2mkvSettings d = DVD2mkvSettings();
        d.DVD2mkvMode = mode;
        SetDVD2mkvSettings(d);
        auto *w = new TDVD2mkvThread(&page, dvd.get());
        EXPECT_EQ(w->Options.Dvd.DVD2mkvMode, mode);
        w->Options.Language = QStringLiteral("eng");
        return w;
    }

    bool Run(TDVD2mkvThread *w)
    {
        QPointer<TDVD2mkvThread> guard(w);
        bool ended = false;
        QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
        w->start();
        return WaitForEnd(guard, ended);
    }

    // Title 1 ticked for a run that deletes the work folder after a good run and keeps no job
    // file beside the MKV (in the work folder or beside it).
    TTitle_Data *WorkFolderRunTitle(bool mkvInWorkFolder)
    {
        SetSaveMKV2TempDir(mkvInWorkFolder);
        SetDeleteTempFolder(btTrue);
        SetSave_mtxcfgFile(false);
        TTitle_Data *title = TitleNumber(1);
        if (title)
            title->Selected = true;
        return title;
    }

    // The batch mux of one title; false when the run did not end.
    bool MuxInBatch(TTitle_Data *title) { return Run(NewMuxWorker(title)); }
    TDVD2mkvThread *NewMuxWorker(TTitle_Data *title)
    {
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtMuxSingle;
        w->TitleFlag = true;
        w->Title = title;
        w->IFO = ifo;
        return w;
    }

    bool DemuxInBatch(TTitle_Data *title)
    {
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtDemux;
        w->TitleFlag = true;
        w->Title = title;
        w->IFO = ifo;
        return Run(w) && page.Last.DemuxSuccess;
    }

    discfix::TDvdStreams streams;
    QString videoTs;
    FakeToolDir tools;
    std::unique_ptr<TDVD2mkv> dvd;
    TIFO_Data *ifo = nullptr;
    TRecordingPage page;
};

#define PREPARE_OR_SKIP()                                                                          \
    do {                                                                                           \
        if (!Prepare())                                                                            \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

} // namespace

TEST_F(DvdWorker, OneClickMakesAnMkvPerCheckedTitle)
{
    PREPARE_OR_SKIP();
    TTitle_Data *title = TitleNumber(1);
    ASSERT_TRUE(title);
    title->Selected = true;
    title->OutputName = "Film";
    ASSERT_TRUE(Run(NewWorker(dem1Click)));
    EXPECT_TRUE(page.OnMainThread);
    EXPECT_EQ(page.Ends, QStringList{"run"});
    EXPECT_FALSE(page.Last.Cancelled);
    // Only the checked title went through PgcDemux.
    EXPECT_EQ(tools.calls("PgcDemux.exe").size(), 1);

    const QString header = "{---------- IFO " + ifo->VtsNumber + ": " + LangComponentText(240) + " 1 ----------}";
    EXPECT_TRUE(InOrder(page.Log, {header, D(113), D(116), D(117), D(123), D(124), D(127), D(128), D(129), D(130),
                                   D(230), D(213), D(133), D(131)}))
        << page.Log.join('\n').toStdString();
    EXPECT_FALSE(page.MkvMergeOutput.isEmpty());
    EXPECT_GE(page.BDSup2SubOutputs, 1);

    // The MKV lies in the kept work folder with the title's tracks and chapters.
    ASSERT_TRUE(QFileInfo::exists(title->OutputPath)) << title->OutputPath.toStdString();
    EXPECT_TRUE(title->OutputPath.startsWith(title->WorkFolder + "/"));
    EXPECT_TRUE(QFileInfo::exists(title->WorkFolder + "/QP_x264.txt"));
    EXPECT_TRUE(QFileInfo::exists(title->WorkFolder + "/mtxMKVmerge"));
    const json j = DvdMkvmergeJ(title->OutputPath);
    ASSERT_FALSE(j.is_discarded());
    QStringList kinds;
    for (const auto &t : j["tracks"])
        kinds << QString::fromStdString(t["type"].get<std::string>() + " "
                                        + t["properties"].value("language_ietf", std::string("?")));
    EXPECT_EQ(kinds, QStringList({"video en", "audio en", "audio de", "subtitles fr", "subtitles fr"}));
    ASSERT_TRUE(title->Chapters);
    ASSERT_EQ(j["chapters"].size(), 1u);
    EXPECT_EQ(j["chapters"][0]["num_entries"].get<int>(), title->Chapters->GetEdition(0)->Atoms.Count());

    // The editor gets a copy with its edition name; the title keeps what it wrote.
    ASSERT_EQ(page.Loaded.size(), 1);
    const auto &loaded = page.Loaded.first();
    ASSERT_TRUE(loaded.Chapters);
    EXPECT_NE(loaded.Chapters.get(), title->Chapters.get());
    EXPECT_EQ(loaded.Chapters->GetEdition(0)->Name, LangComponentText(79));
    EXPECT_EQ(loaded.Label, title->WorkFolder + "/chapters.xml");
    EXPECT_EQ(loaded.Caption, "Film");
    EXPECT_EQ(QFileInfo(title->OutputPath).fileName(), "Film.mkv");
}

TEST_F(DvdWorker, BatchDemuxThenMuxSplitsAndJoinsTheParts)
{
    PREPARE_OR_SKIP();
    SetDeleteTempFolder(btTrue);
    SetSaveMKV2TempDir(false);
    TTitle_Data *title = TitleNumber(1);
    ASSERT_TRUE(title && title->CutJoin);
    title->Selected = true;
    ASSERT_TRUE(DemuxInBatch(title));
    EXPECT_EQ(page.Ends, QStringList{"batch demux"});
    ASSERT_TRUE(QFileInfo(title->WorkFolder).isDir());

    title->CutJoin->SetDuration("00:00:06.000000000");
    title->CutJoin->SetCutMode(cmTimestamps);
    title->CutJoin->AddCutTime("00:00:02.000000000");
    title->CutJoin->AddCutTime("00:00:04.000000000");
    title->CutJoin->TogglePart(0);
    title->CutJoin->TogglePart(2);
    ASSERT_TRUE(title->CutJoin->HasSeveralParts());
    title->CutJoin->AutoJoin = true;

    page.Log.clear();
    TDVD2mkvThread *w = NewWorker(demBatch);
    w->BatchTask = bmtMuxSingle;
    w->TitleFlag = true;
    w->Title = title;
    w->IFO = ifo;
    ASSERT_TRUE(Run(w));
    EXPECT_EQ(page.Ends, QStringList({"batch demux", "run"}));
    EXPECT_TRUE(page.Last.MuxSuccess);
    EXPECT_TRUE(InOrder(page.Log, {D(129), D(130), D(213), D(211), D(210), D(133), D(131), D(212), D(131)}))
        << page.Log.join('\n').toStdString();

    // mkvmerge split the title into its parts; the join glued the first and the last.
    const QString out = title->OutputPath;
    const QString base = out.left(out.size() - 4);
    for (const char *part : {"-001.mkv", "-002.mkv", "-003.mkv"})
        EXPECT_TRUE(QFileInfo::exists(base + part)) << part;
    const json joined = DvdMkvmergeJ(out);
    ASSERT_FALSE(joined.is_discarded());
    const double seconds = joined["container"]["properties"]["duration"].get<double>() / 1e9;
    const double part1 = DvdMkvmergeJ(base + "-001.mkv")["container"]["properties"]["duration"].get<double>() / 1e9;
    const double part3 = DvdMkvmergeJ(base + "-003.mkv")["container"]["properties"]["duration"].get<double>() / 1e9;
    EXPECT_NEAR(seconds, part1 + part3, 0.3);
    // After the join the work folder goes (DeleteTempFolder on, MKV outside it).
    EXPECT_FALSE(QFileInfo::exists(title->WorkFolder));
}

TEST_F(DvdWorker, BatchMuxSkipsAVanishedFolderAndManualMuxKeepsTheMarks)
{
    PREPARE_OR_SKIP();
    TTitle_Data *gone = TitleNumber(1);
    TTitle_Data *kept = TitleNumber(2);
    ASSERT_TRUE(gone && kept);
    for (TTitle_Data *t : {gone, kept}) {
        t->Selected = true;
        ASSERT_TRUE(DemuxInBatch(t));
        t->ReadyForBatch = true;
    }
    ASSERT_TRUE(QDir(gone->WorkFolder).removeRecursively());

    struct Case {
        const char *what;
        bool manual;
        bool keptReadyAfter;
        int itemsMuxed;
        QStringList keptLines;
    };
    const Case cases[] = {
        {"by hand", true, true, 0, {D(129), D(130), D(231)}},
        {"mkvmerge", false, false, 1, {D(129), D(130), D(133), D(131)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetMuxMkFilesManually(c.manual);
        page.Log.clear();
        page.Ends.clear();
        page.ItemsMuxed = 0;
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtMuxBatch;
        ASSERT_TRUE(Run(w));
        EXPECT_EQ(page.Ends, QStringList{"batch"});
        EXPECT_EQ(page.ItemsMuxed, c.itemsMuxed);
        EXPECT_TRUE(gone->ReadyForBatch);
        EXPECT_EQ(kept->ReadyForBatch, c.keptReadyAfter);
        const QString h1 = "{---------- IFO " + ifo->VtsNumber + ": " + LangComponentText(240) + " 1 ----------}";
        const QString h2 = "{---------- IFO " + ifo->VtsNumber + ": " + LangComponentText(240) + " 2 ----------}";
        EXPECT_TRUE(InOrder(page.Log, QStringList{h1, D(257), h2} + c.keptLines)) << page.Log.join('\n').toStdString();
        EXPECT_EQ(page.Log.contains(D(133)), !c.manual);
        EXPECT_EQ(QFileInfo::exists(kept->OutputPath), !c.manual);
    }
    SetMuxMkFilesManually(false);
}

// A file of the MKV's name that the run did not make is the user's: replaced only when the
// page's question allows it, else left byte for byte, and the log says so. What the run made
// itself (the first of two titles of one name in a batch) is replaced without a question.
TEST_F(DvdWorker, MuxReplacesAFileItDidNotMakeOnlyWhenAsked)
{
    PREPARE_OR_SKIP();
    SetSaveMKV2TempDir(false);
    SetSave_mtxcfgFile(false);
    TTitle_Data *first = TitleNumber(1);
    TTitle_Data *second = TitleNumber(2);
    ASSERT_TRUE(first && second);
    for (TTitle_Data *t : {first, second}) {
        t->Selected = true;
        ASSERT_TRUE(DemuxInBatch(t));
        t->OutputName = QStringLiteral("Film");
    }
    const QString film = QFileInfo(first->WorkFolder).path() + "/Film.mkv";
    ASSERT_EQ(QFileInfo(second->WorkFolder).path() + "/Film.mkv", film);
    QByteArray mine(42 * 1024, '\0');
    for (int i = 0; i < mine.size(); ++i)
        mine[i] = char(i * 5 + 1);

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "replace" : "keep");
        ASSERT_TRUE(testsupport::writeFile(film, mine));
        page.Asked.clear();
        page.Log.clear();
        page.MkvMergeOutput.clear();
        page.ItemsMuxed = 0;
        page.ReplaceAnswer = yes;
        first->ReadyForBatch = second->ReadyForBatch = true;
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtMuxBatch;
        ASSERT_TRUE(Run(w));
        EXPECT_TRUE(page.OnMainThread);
        if (!yes) {
            // Each title asks, nothing is muxed, and each says why.
            EXPECT_EQ(page.Asked, (QList<QStringList>{{film}, {film}}));
            EXPECT_EQ(testsupport::readFile(film), mine);
            EXPECT_EQ(page.ItemsMuxed, 0);
            EXPECT_FALSE(page.Log.contains(D(131))) << page.Log.join('\n').toStdString();
            EXPECT_EQ(page.Log.count(D(141)), 2) << page.Log.join('\n').toStdString();
            EXPECT_EQ(page.Log.count(D(297) + "\n" + film + "\n\n" + OwnText(QStringLiteral("The file is unchanged."))), 2)
                << page.Log.join('\n').toStdString();
            EXPECT_EQ(page.MkvMergeOutput.count(D(297) + "\n" + film + "\n\n" + OwnText(QStringLiteral("The file is unchanged."))), 2)
                << page.MkvMergeOutput.join('\n').toStdString();
            EXPECT_TRUE(first->ReadyForBatch && second->ReadyForBatch);
            EXPECT_TRUE(QFileInfo::exists(first->WorkFolder));
            continue;
        }
        // Asked once: the second title replaces what the first made in this run.
        EXPECT_EQ(page.Asked, QList<QStringList>{{film}});
        EXPECT_EQ(page.ItemsMuxed, 2);
        EXPECT_NE(testsupport::readFile(film), mine);
        const json j = DvdMkvmergeJ(film);
        ASSERT_FALSE(j.is_discarded());
        EXPECT_TRUE(j["container"]["recognized"].get<bool>());
    }

    // A cut title: the split asks for the files of its parts that exist, by the names mkvmerge
    // gives them ("%d" in the name takes the part's number), the join for its output. Parts
    // named after their chapters ("%c") are not cut at all: nothing could name them first.
    const struct
    {
        const char *name;
        const char *part2; // what mkvmerge names the second part; nullptr: not cut
    } names[] = {{"Film", "Film-002.mkv"}, {"50%d", "502.mkv"}, {"Film %c", nullptr}};
    for (const auto &n : names) {
        SCOPED_TRACE(n.name);
        ASSERT_TRUE(DemuxInBatch(first));
        first->OutputName = QString::fromUtf8(n.name);
        first->CutJoin->SetDuration("00:00:06.000000000");
        first->CutJoin->SetCutMode(cmTimestamps);
        while (!first->CutJoin->CutTimes.isEmpty())
            first->CutJoin->DeleteCutTime(0);
        first->CutJoin->AddCutTime("00:00:02.000000000");
        first->CutJoin->AddCutTime("00:00:04.000000000");
        first->CutJoin->TogglePart(0);
        first->CutJoin->TogglePart(2);
        first->CutJoin->AutoJoin = true;
        const QString folder = QFileInfo(first->WorkFolder).path();
        const QString joined = folder + "/" + n.name + ".mkv";
        const QString part2 = folder + "/" + (n.part2 ? n.part2 : "Film %c-002.mkv");
        ASSERT_TRUE(testsupport::writeFile(part2, mine));
        ASSERT_TRUE(testsupport::writeFile(joined, mine));
        const QStringList before = QDir(folder).entryList(QDir::Files);
        page.Asked.clear();
        page.Log.clear();
        page.ReplaceAnswer = true;
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtMuxSingle;
        w->TitleFlag = true;
        w->Title = first;
        w->IFO = ifo;
        ASSERT_TRUE(Run(w));
        if (!n.part2) {
            EXPECT_FALSE(page.Last.MuxSuccess);
            EXPECT_TRUE(page.Asked.isEmpty());
            EXPECT_TRUE(page.Log.contains(OwnText(QStringLiteral("The parts of the cut cannot be named \"%1\": mkvmerge would put "
                                                                 "the name of a chapter in place of \"%c\". Choose a name without it."))
                                              .arg(joined)))
                << page.Log.join('\n').toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
            EXPECT_EQ(testsupport::readFile(part2), mine);
            EXPECT_EQ(testsupport::readFile(joined), mine);
            continue;
        }
        EXPECT_TRUE(page.Last.MuxSuccess);
        EXPECT_EQ(page.Asked, (QList<QStringList>{{part2}, {joined}}));
        for (const QString &made : {part2, joined})
            EXPECT_TRUE(DvdMkvmergeJ(made)["container"]["recognized"].get<bool>()) << made.toStdString();
    }
}

TEST_F(DvdWorker, MkvmergeExitCodesDecideTheLineAndTheWorkFolder)
{
    PREPARE_OR_SKIP();
    TTitle_Data *title = TitleNumber(1);
    ASSERT_TRUE(title);
    title->Selected = true;
    SetSaveMKV2TempDir(false);
    SetSave_mtxcfgFile(false);
    // A cut whose parts are not joined: its time is a key frame in the QP file all the same.
    ASSERT_TRUE(title->CutJoin);
    title->CutJoin->SetDuration("00:00:06.000000000");
    title->CutJoin->SetCutMode(cmTimestamps);
    title->CutJoin->AddCutTime("00:00:02.000000000");
    ASSERT_FALSE(title->CutJoin->HasSeveralParts());
    // A scripted mkvmerge in its own folder (the wrapper looks for all three programs there).
    FakeToolDir mtx(QStringLiteral("mtx"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    struct Case {
        int code;
        BoolTri deleteFolder;
        QString line;
        bool success;
        bool folderKept;
    };
    const QString ok = D(131);
    const Case cases[] = {
        {0, btUndetermined, ok, true, false},
        {1, btUndetermined, ok + "  --->   " + D(170), true, true},
        {1, btTrue, ok + "  --->   " + D(170), true, false},
        // The failure's words follow its line: nothing was made, no file stood there before.
        {2, btTrue, OwnText(QStringLiteral("mkvmerge ended with exit code %1.")).arg(2) + " " + OwnText(QStringLiteral("No file was made.")),
         false, true},
        {0, btFalse, ok, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(int(c.deleteFolder));
        // The stand-in writes the output and the parts of its split where mkvmerge would.
        ASSERT_TRUE(mtx.install("mkvmerge", {"out Progress: 100%", "write after:--output made",
                                             "write after:--output@-001.mkv made", "write after:--output@-002.mkv made",
                                             "exit " + QString::number(c.code)}));
        SetMTXPath(QString());
        SetMTXPath(mtx.path());
        SetDeleteTempFolder(c.deleteFolder);
        ASSERT_TRUE(DemuxInBatch(title));
        page.Log.clear();
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->BatchTask = bmtMuxSingle;
        w->TitleFlag = true;
        w->Title = title;
        w->IFO = ifo;
        ASSERT_TRUE(Run(w));
        EXPECT_EQ(page.Last.MuxSuccess, c.success);
        ASSERT_FALSE(page.Log.isEmpty());
        EXPECT_EQ(page.Log.last(), c.line);
        if (!c.success)
            EXPECT_EQ(page.Log.value(page.Log.size() - 2), D(141));
        // What took a name is the run's result; each row starts without it.
        const QDir out(QFileInfo(title->OutputPath).path());
        const QStringList made = out.entryList({QStringLiteral("I1_T1*.mkv")}, QDir::Files);
        EXPECT_EQ(!made.isEmpty(), c.success) << made.join(' ').toStdString();
        for (const QString &f : made)
            QFile::remove(out.filePath(f));
        EXPECT_EQ(QFileInfo::exists(title->WorkFolder), c.folderKept);
        if (c.folderKept)
            EXPECT_TRUE(testsupport::readFile(title->WorkFolder + "/QP_x264.txt").contains("\n50 I\n"));
        // mkvmerge ran the options file of the work folder (the stand-in logs what it holds).
        const QStringList call = mtx.calls("mkvmerge").last();
        EXPECT_EQ(call.value(0), "--ui-language");
        EXPECT_TRUE(call.contains(title->WorkFolder + "/VTS_01_1.VOB")) << call.join(' ').toStdString();
        EXPECT_TRUE(page.MkvMergeOutput.join(QString()).contains("Progress: 100%"));
    }
}

TEST_F(DvdWorker, CancelDuringAHangingToolEndsTheRunAndStillReportsIt)
{
    PREPARE_OR_SKIP();
    tools.setScript("PgcDemux.exe", {"out demuxing", "hang"});
    TTitle_Data *title = TitleNumber(1);
    ASSERT_TRUE(title);
    title->Selected = true;
    const qsizetype runsBefore = tools.calls("PgcDemux.exe").size();
    TDVD2mkvThread *w = NewWorker(dem1Click);
    QPointer<TDVD2mkvThread> guard(w);
    bool ended = false;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
    w->start();
    QDeadlineTimer started(60000);
    while ((!page.Log.contains(D(113)) || tools.calls("PgcDemux.exe").size() == runsBefore)
           && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(page.Log.contains(D(113)));
    // The fake has logged its call: it is inside its hang now.
    ASSERT_EQ(tools.calls("PgcDemux.exe").size(), runsBefore + 1);
    // The page's Reset: cancel and wait without serving events; the worker never waits for us.
    QElapsedTimer timer;
    timer.start();
    w->CancelAndWait();
    const qint64 ms = timer.elapsed();
    // A guard against a hang, not a speed measurement (the loop polls every 10 ms).
    EXPECT_LT(ms, 120000);
    RecordProperty("cancel_ms", int(ms));
    ASSERT_TRUE(WaitForEnd(guard, ended));
    EXPECT_EQ(page.Ends, QStringList{"run"});
    EXPECT_TRUE(page.Last.Cancelled);
    EXPECT_FALSE(page.Log.contains(D(131)));
    EXPECT_FALSE(page.Log.contains(D(127)));
}

TEST_F(DvdWorker, MultiTitleDemuxStopsAtAFailingVobID)
{
    PREPARE_OR_SKIP();
    TTitle_Data *first = TitleNumber(1);
    TTitle_Data *second = TitleNumber(2);
    ASSERT_TRUE(first && second);
    first->Selected = true;
    second->Selected = true;
    // The main title demuxes; every VobID run fails.
    QStringList script = discfix::PgcDemuxScript(streams);
    script.prepend("ifarg -vid exit 2");
    tools.setScript("PgcDemux.exe", script);
    TDVD2mkvThread *w = NewWorker(demMulti);
    w->MultiDemux = true;
    w->IFO = ifo;
    ASSERT_TRUE(Run(w));
    EXPECT_EQ(page.Ends, QStringList{"multi demux"});
    QList<QStringList> vobRuns;
    for (const QStringList &call : tools.calls("PgcDemux.exe"))
        if (call.contains("-vid"))
            vobRuns << call;
    ASSERT_EQ(vobRuns.size(), 1) << "the fixture's second title should add VobIDs";
    EXPECT_FALSE(page.Last.DemuxSuccess);
    EXPECT_FALSE(ifo->MultiDemuxed);
    EXPECT_TRUE(InOrder(page.Log, {D(147), D(148), D(116), "------- " + D(149) + ": " + vobRuns.first().at(
                                                                    vobRuns.first().indexOf("-vid") + 1) + " -------"}))
        << page.Log.join('\n').toStdString();
    EXPECT_FALSE(page.Log.contains(D(127)));
    EXPECT_FALSE(QFileInfo::exists(ifo->MainTitle->WorkFolder + "/chapters.xml"));
    EXPECT_TRUE(page.Loaded.isEmpty());
}

TEST_F(DvdWorker, SubtitleEditExtractsTheForcedCaptionsOfTheExport)
{
    PREPARE_OR_SKIP();
    const QString idx = discfix::VobSubIdx(nullptr);
    const QString sub = QString(idx).replace(QStringLiteral(".idx"), QStringLiteral(".sub"));
    struct Case {
        const char *what;
        bool exported;
        int forced;
        bool inserted;
    };
    const Case cases[] = {
        {"export with forced captions", true, 1, true},
        {"no export", false, 1, false},
        {"export without forced captions", true, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = testsupport::makeTempDir(QStringLiteral("edit"));
        const QString editFile = folder + "/Subpictures_20.sub";
        ASSERT_TRUE(QFile::copy(sub, editFile));
        QStringList script;
        if (c.exported)
            script << "ifnoarg --forced-only copy " + folder + "/Subpictures_20_exp.sub " + sub;
        script << "ifnoarg --forced-only exit 0";
        script << discfix::BDSup2SubScript(discfix::BDSup2SubIndexText("French", "fr", nullptr), sub, 3, c.forced);
        tools.setScript("BDSup2Sub", script);
        TDataSubPic track;
        track.LanguageCode = "fr";
        track.BDSup2SubLanguage = "fr";
        track.StreamText = "0x20";
        page = TRecordingPage();
        const int node = 7;
        TDVD2mkvThread *w = NewWorker(demBatch);
        w->SubtitleEdit = true;
        w->EditFile = editFile;
        w->EditNode = &node;
        w->EditedSubtitle = &track;
        ASSERT_TRUE(Run(w));
        const QList<QStringList> calls = tools.calls("BDSup2Sub");
        ASSERT_GE(calls.size(), 1);
        const QString result = folder + "/fr(0x20)_forced.sub";
        if (c.exported) {
            EXPECT_EQ(calls.last(), QStringList({"--palette-mode", "keep", "--resolution", "keep", "--language", "fr",
                                                 "--forced-only", "-o", result, folder + "/Subpictures_20_exp.sub"}));
            EXPECT_EQ(calls.at(calls.size() - 2), QStringList({editFile, "--language", "fr"}));
        } else {
            EXPECT_EQ(calls.last(), QStringList({editFile, "--language", "fr"}));
        }
        EXPECT_EQ(page.Inserted.size(), c.inserted ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(result), c.inserted);
        EXPECT_EQ(QFileInfo::exists(folder + "/fr(0x20)_forced.idx"), c.inserted);
        if (c.inserted) {
            EXPECT_EQ(page.Inserted.first(), folder + "/fr(0x20)_forced.idx");
            EXPECT_EQ(page.InsertedNode, &node);
            EXPECT_EQ(page.InsertedTrack, &track);
        }
        EXPECT_TRUE(page.Ends.isEmpty());
    }
}

TEST_F(DvdWorker, MultiTitleDemuxAndMuxGiveOneFileWithAnEditionPerTitle)
{
    PREPARE_OR_SKIP();
    TTitle_Data *first = TitleNumber(1);
    TTitle_Data *second = TitleNumber(2);
    ASSERT_TRUE(first && second);
    first->Selected = true;
    second->Selected = true;
    TDVD2mkvThread *w = NewWorker(demMulti);
    w->MultiDemux = true;
    w->IFO = ifo;
    ASSERT_TRUE(Run(w));
    EXPECT_EQ(page.Ends, QStringList{"multi demux"});
    ASSERT_TRUE(page.Last.DemuxSuccess) << page.Log.join('\n').toStdString();
    EXPECT_TRUE(ifo->MultiDemuxed);
    TTitle_Data *main = ifo->MainTitle;
    ASSERT_TRUE(main && main->Chapters);
    EXPECT_EQ(main->Chapters->Count(), 2);
    EXPECT_EQ(main->OtherTitles.Count(), ifo->VobIDs.Count() - int(main->VobIDList->size()));
    EXPECT_TRUE(InOrder(page.Log, {D(147), D(148), D(127), D(128), D(213)})) << page.Log.join('\n').toStdString();

    page.Log.clear();
    TDVD2mkvThread *mux = NewWorker(demMulti);
    mux->IFO = ifo;
    mux->TitleFlag = true;
    mux->Title = main;
    ASSERT_TRUE(Run(mux));
    EXPECT_EQ(page.Ends, QStringList({"multi demux", "run"}));
    EXPECT_TRUE(page.Last.MuxSuccess) << page.Log.join('\n').toStdString();
    EXPECT_TRUE(InOrder(page.Log, {D(152), D(153), D(129), D(130), D(133), D(131)})) << page.Log.join('\n').toStdString();
    EXPECT_FALSE(page.Log.contains(D(213)));
    ASSERT_EQ(page.Loaded.size(), 2);
    EXPECT_TRUE(page.Loaded.last().Tags);
    // mkvmerge -J counts chapters over all editions; the editions themselves come from mkvextract.
    QByteArray xml;
    ASSERT_EQ(testsupport::runTool("mkvextract", {main->OutputPath, "chapters", "-"}, &xml), 0);
    EXPECT_EQ(xml.count("<EditionEntry>"), 2);
    QByteArray tags;
    ASSERT_EQ(testsupport::runTool("mkvextract", {main->OutputPath, "tags", "-"}, &tags), 0);
    EXPECT_EQ(tags.count("<Name>TITLE</Name>"), 2) << tags.toStdString();
}

// "OK" only when every step the run depends on succeeded: a one-click run with a title whose
// PgcDemux log stops before its streams (the other title's MKV is made), and a cut title whose
// join fails after its parts were made, are no success and say why.
TEST_F(DvdWorker, NoOkWhenAStepOfTheRunFailed)
{
    PREPARE_OR_SKIP();
    TTitle_Data *first = TitleNumber(1);
    TTitle_Data *second = TitleNumber(2);
    ASSERT_TRUE(first && second);

    // Title 2's log is cut after its head.
    QStringList script = discfix::PgcDemuxScript(streams);
    script.insert(2, "ifarg 2 write arg:-1/LogFile.txt [General]\\r\\nSelected PGC=2\\r\\n");
    tools.setScript("PgcDemux.exe", script);
    first->Selected = second->Selected = true;
    first->OutputName = "One";
    second->OutputName = "Two";
    ASSERT_TRUE(Run(NewWorker(dem1Click)));
    EXPECT_EQ(page.Ends, QStringList{"run"});
    EXPECT_FALSE(page.Last.MuxSuccess);
    EXPECT_TRUE(DvdMkvmergeJ(first->OutputPath)["container"]["recognized"].get<bool>());
    EXPECT_FALSE(QFileInfo::exists(second->WorkFolder + "/Two.mkv"));
    EXPECT_TRUE(page.Log.contains(OwnText(QStringLiteral("The log of PgcDemux \"%1\" does not say which streams it demuxed: "
                                                         "its section [%2] is missing."))
                                      .arg(second->WorkFolder + "/LogFile.txt", "Audio Streams")))
        << page.Log.join('\n').toStdString();
    tools.setScript("PgcDemux.exe", discfix::PgcDemuxScript(streams));

    // The cut title's parts are made; its join finds a part gone and fails.
    second->Selected = false;
    SetSaveMKV2TempDir(false);
    ASSERT_TRUE(DemuxInBatch(first));
    first->OutputName = "Cut";
    first->CutJoin->SetDuration("00:00:06.000000000");
    first->CutJoin->SetCutMode(cmTimestamps);
    first->CutJoin->AddCutTime("00:00:02.000000000");
    first->CutJoin->AddCutTime("00:00:04.000000000");
    first->CutJoin->TogglePart(0);
    first->CutJoin->TogglePart(2);
    first->CutJoin->AutoJoin = true;
    page.Log.clear();
    TDVD2mkvThread *w = NewWorker(demBatch);
    w->BatchTask = bmtMuxSingle;
    w->TitleFlag = true;
    w->Title = first;
    w->IFO = ifo;
    const QString part1 = QFileInfo(first->WorkFolder).path() + "/Cut-001.mkv";
    w->BeforeLogStep = [part1](TLogTask step) {
        if (step == ltMKVjoin)
            QFile::remove(part1);
    };
    ASSERT_TRUE(Run(w));
    EXPECT_FALSE(page.Last.MuxSuccess);
    EXPECT_TRUE(InOrder(page.Log, {D(133), D(131), D(212), D(141)})) << page.Log.join('\n').toStdString();
    EXPECT_EQ(page.Log.count(D(131)), 1) << page.Log.join('\n').toStdString();

    // The join's options cannot be written (a folder of that name stands in the work folder):
    // the title cannot be made, so nothing is muxed, and the log says which file and why.
    ASSERT_TRUE(DemuxInBatch(first));
    ASSERT_TRUE(QDir().mkdir(first->WorkFolder + "/mtxOptionsJoin.json"));
    for (const char *part : {"/Cut-001.mkv", "/Cut-002.mkv", "/Cut-003.mkv", "/Cut.mkv"})
        QFile::remove(QFileInfo(first->WorkFolder).path() + part);
    page.Log.clear();
    page.MkvMergeOutput.clear();
    ASSERT_TRUE(MuxInBatch(first));
    EXPECT_FALSE(page.Last.MuxSuccess);
    const qsizetype said = page.Log.indexOf(OwnText(QStringLiteral("Could not create MTX-options-join file")));
    ASSERT_GE(said, 0) << page.Log.join('\n').toStdString();
    EXPECT_TRUE(page.Log.value(said + 1).contains(first->WorkFolder + "/mtxOptionsJoin.json"))
        << page.Log.join('\n').toStdString();
    EXPECT_TRUE(page.MkvMergeOutput.isEmpty()) << page.MkvMergeOutput.join(QString()).toStdString();
    EXPECT_FALSE(page.Log.contains(D(131)));
    EXPECT_TRUE(QDir(QFileInfo(first->WorkFolder).path()).entryList({"Cut*.mkv"}, QDir::Files).isEmpty());
}

// Ticking a title again, in a later run of the program (a new worker and a new scan), removes
// what the program made in its work folder without a question; the MKV the user changed there
// and a file put beside it are named in the question, and "keep" leaves the folder as it was,
// byte for byte, with no demux; "remove" lets the title be demuxed afresh.
TEST_F(DvdWorker, TickingATitleAgainKeepsTheResultTheUserChanged)
{
    PREPARE_OR_SKIP();
    TTitle_Data *title = TitleNumber(1);
    ASSERT_TRUE(title);
    title->Selected = true;
    ASSERT_TRUE(DemuxInBatch(title));
    TDVD2mkvThread *w = NewWorker(demBatch);
    w->BatchTask = bmtMuxSingle;
    w->TitleFlag = true;
    w->Title = title;
    w->IFO = ifo;
    ASSERT_TRUE(Run(w));
    ASSERT_TRUE(page.Last.MuxSuccess);
    const QString work = title->WorkFolder;
    const QString mkv = title->OutputPath;
    ASSERT_TRUE(mkv.startsWith(work + "/"));

    // Demuxed again as it is: no question.
    const qsizetype demuxes = tools.calls("PgcDemux.exe").size();
    ASSERT_TRUE(DemuxInBatch(title));
    EXPECT_TRUE(page.AskedRemove.isEmpty()) << page.AskedRemove.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(mkv));
    ASSERT_TRUE(Run([&] {
        TDVD2mkvThread *m = NewWorker(demBatch);
        m->BatchTask = bmtMuxSingle;
        m->TitleFlag = true;
        m->Title = title;
        m->IFO = ifo;
        return m;
    }()));
    ASSERT_TRUE(QFileInfo::exists(mkv));

    // The user's changes, then a new scan as after a Reset or a new start of the program.
    QByteArray changed = testsupport::readFile(mkv);
    changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x55);
    ASSERT_TRUE(testsupport::writeFile(mkv, changed));
    ASSERT_TRUE(testsupport::writeFile(work + "/notes.txt", "mine"));
    QMap<QString, QByteArray> before;
    for (const QString &f : QDir(work).entryList(QDir::Files | QDir::Hidden))
        before.insert(f, testsupport::readFile(work + "/" + f));
    const QString target = dvd->TargetFolder;
    dvd = std::make_unique<TDVD2mkv>(videoTs);
    dvd->TargetFolder = target;
    ifo = dvd->GetIFO(0);
    title = TitleNumber(1);
    title->Selected = true;
    const qsizetype demuxesBefore = tools.calls("PgcDemux.exe").size();
    ASSERT_GT(demuxesBefore, demuxes);

    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "remove" : "keep");
        page.AskedRemove.clear();
        page.RemoveAnswer = remove;
        page.Log.clear();
        const bool demuxed = DemuxInBatch(title);
        EXPECT_EQ(page.AskedRemove, QStringList{work + ": " + QFileInfo(mkv).fileName() + ", notes.txt"});
        EXPECT_EQ(demuxed, remove);
        if (!remove) {
            QMap<QString, QByteArray> now;
            for (const QString &f : QDir(work).entryList(QDir::Files | QDir::Hidden))
                now.insert(f, testsupport::readFile(work + "/" + f));
            EXPECT_EQ(now, before);
            EXPECT_EQ(tools.calls("PgcDemux.exe").size(), demuxesBefore);
            // The log names the folder and the files kept.
            EXPECT_TRUE(std::any_of(page.Log.cbegin(), page.Log.cend(), [&](const QString &line) {
                return line.startsWith(D(114) + " \"" + work + "\": ") && line.contains("notes.txt");
            })) << page.Log.join('\n').toStdString();
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(mkv));
        EXPECT_FALSE(QFileInfo::exists(work + "/notes.txt"));
        EXPECT_TRUE(QFileInfo::exists(work + "/LogFile.txt"));
    }
}

namespace {

// MKVToolNix as stand-ins: mkvmerge writes its output, says so ("muxing" in gates) and waits
// for the test's word ("mux-go") before it ends.
bool InstallHeldMkvmerge(FakeToolDir &mtx, const QString &gates)
{
    for (const char *p : {"mkvextract", "mkvpropedit"})
        if (!mtx.install(QString::fromLatin1(p)))
            return false;
    if (!mtx.install("mkvmerge", {"ifarg --output write after:--output made by mkvmerge",
                                  "ifarg --output write " + gates + "/muxing x",
                                  "ifarg --output waitfor " + gates + "/mux-go", "exit 0"}))
        return false;
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    return true;
}

// Waits (on a thread of the test's) until path exists; false after the deadline.
bool WaitForFile(const QString &path, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

// What the user puts into a title's work folder while a step runs (a subtitle copied in during
// the demux; an edit of the program's chapters file and notes during the mux) stays the user's:
// a good run with "delete the work folder" keeps the folder with them, the program's own files
// gone, and says so naming them; ticking the title again asks about them by name. PgcDemux and
// mkvmerge are stand-ins that wait, their files written, until the user is done.
TEST_F(DvdWorker, FilesTheUserPutIntoTheWorkFolderDuringAStepStayTheUsers)
{
    PREPARE_OR_SKIP();
    TTitle_Data *title = WorkFolderRunTitle(false);
    ASSERT_TRUE(title);
    const QString gates = testsupport::makeTempDir(QStringLiteral("gates"));
    QStringList script = discfix::PgcDemuxScript(streams);
    script.insert(script.size() - 1, "write " + gates + "/demuxing x");
    script.insert(script.size() - 1, "waitfor " + gates + "/demux-go");
    tools.setScript("PgcDemux.exe", script);
    FakeToolDir mtx(QStringLiteral("mtx"));
    ASSERT_TRUE(InstallHeldMkvmerge(mtx, gates));
    const QString work = dvd->TargetFolder + "/" + title->Name;

    // A subtitle of the user's own name, a VobSub pair as subtitle rippers name it and the disc's
    // IFO: names like PgcDemux's, but not the names of what it demuxed.
    const QStringList copiedIn{"VTS_01_0.IFO", "VTS_01_0.idx", "VTS_01_0.sub", "mine.srt"};
    std::thread demuxUser([&] {
        if (WaitForFile(gates + "/demuxing"))
            for (const QString &name : copiedIn)
                testsupport::writeFile(work + "/" + name, "the user's " + name.toUtf8());
        testsupport::writeFile(gates + "/demux-go", "");
    });
    const bool demuxed = DemuxInBatch(title);
    demuxUser.join();
    ASSERT_TRUE(demuxed);
    ASSERT_EQ(title->WorkFolder, work);
    EXPECT_EQ(WorkFolderUserFiles(work), copiedIn);

    const QByteArray chapters = "<Chapters><!-- the user's --></Chapters>";
    std::thread muxUser([&] {
        if (WaitForFile(gates + "/muxing")) {
            testsupport::writeFile(work + "/chapters.xml", chapters);
            testsupport::writeFile(work + "/notes.txt", "mine");
        }
        testsupport::writeFile(gates + "/mux-go", "");
    });
    page.Log.clear();
    const bool ran = MuxInBatch(title);
    muxUser.join();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(page.Last.MuxSuccess);
    QStringList users = copiedIn + QStringList{"chapters.xml", "notes.txt"};
    users.sort();
    const auto files = [&work] {
        QStringList names = QDir(work).entryList(QDir::Files);
        names.sort();
        return names;
    };
    EXPECT_EQ(files(), users);
    for (const QString &name : copiedIn)
        EXPECT_EQ(testsupport::readFile(work + "/" + name), "the user's " + name.toUtf8());
    EXPECT_EQ(testsupport::readFile(work + "/chapters.xml"), chapters);
    EXPECT_TRUE(page.Log.contains(OwnText(QStringLiteral("The work folder \"%1\" is kept: it holds files this program "
                                                         "did not make there or that were changed after it made them: %2."))
                                      .arg(work, users.join(", "))))
        << page.Log.join('\n').toStdString();

    page.AskedRemove.clear();
    page.RemoveAnswer = false;
    EXPECT_FALSE(DemuxInBatch(title));
    EXPECT_EQ(page.AskedRemove, QStringList{work + ": " + users.join(", ")});
    EXPECT_EQ(files(), users);
}

// A file another program writes under the MKV's name in the work folder while mkvmerge runs is
// kept as it is and said so: it is never the program's, so ticking the title again asks about it
// by name, whether the run went through or was stopped.
TEST_F(DvdWorker, AFileAnotherProgramWroteUnderTheMkvsNameIsNeverTheProgramsOwn)
{
    PREPARE_OR_SKIP();
    TTitle_Data *title = WorkFolderRunTitle(true);
    ASSERT_TRUE(title);
    const QString gates = testsupport::makeTempDir(QStringLiteral("gates"));
    FakeToolDir mtx(QStringLiteral("mtx"));
    ASSERT_TRUE(InstallHeldMkvmerge(mtx, gates));
    const QByteArray theirs = "written by another program";
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "let through");
        QFile::remove(gates + "/muxing");
        QFile::remove(gates + "/mux-go");
        page.RemoveAnswer = true;
        ASSERT_TRUE(DemuxInBatch(title));
        const QString work = title->WorkFolder;
        TDVD2mkvThread *w = NewMuxWorker(title);
        QString mkv;
        std::thread other([&] {
            if (WaitForFile(gates + "/muxing")) {
                const QStringList call = mtx.calls("mkvmerge").value(mtx.calls("mkvmerge").size() - 1);
                mkv = work + "/" + QFileInfo(call.value(call.indexOf("--output") + 1)).fileName();
                testsupport::writeFile(mkv, theirs);
                if (stop)
                    w->RequestCancel();
            }
            testsupport::writeFile(gates + "/mux-go", "");
        });
        page.Log.clear();
        const bool ran = Run(w);
        other.join();
        ASSERT_TRUE(ran);
        ASSERT_TRUE(mkv.endsWith(".mkv")) << mkv.toStdString();
        EXPECT_EQ(testsupport::readFile(mkv), theirs);
        if (!stop)
            EXPECT_TRUE(page.Log.join('\n').contains(
                OwnText(QStringLiteral("\"%1\" was made by another program while mkvmerge ran; it is kept as it is.")).arg(mkv)))
                << page.Log.join('\n').toStdString();
        EXPECT_EQ(WorkFolderUserFiles(work), QStringList{QFileInfo(mkv).fileName()});

        page.AskedRemove.clear();
        page.RemoveAnswer = false;
        EXPECT_FALSE(DemuxInBatch(title));
        EXPECT_EQ(page.AskedRemove, QStringList{work + ": " + QFileInfo(mkv).fileName()});
        EXPECT_EQ(testsupport::readFile(mkv), theirs);
    }
}
