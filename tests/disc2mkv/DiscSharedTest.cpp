// The shared disc unit: settings defaults, QP files and the work-folder life cycle.
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "model/MatroskaChapters.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The section is process-wide: every test starts from the defaults and leaves them behind.
class DiscShared : public ::testing::Test
{
protected:
    void SetUp() override { SetDisc2mkvSettings(TDisc2mkvSettings()); }
    void TearDown() override { SetDisc2mkvSettings(TDisc2mkvSettings()); }
};

void AddStarts(TMkChapters &chapters, const QStringList &starts)
{
    TEditionEntry *e = chapters.AddEdition(chapters.Count(), 0, false, false, false);
    for (const QString &s : starts)
        e->AppendAtom()->SetStartText(s);
}

} // namespace

TEST_F(DiscShared, SettingsDefaultsAndLanguageList)
{
    const TDisc2mkvSettings s = Disc2mkvSettings();
    EXPECT_EQ(s.MinPlayDuration, 120);
    EXPECT_EQ(s.MinChapterCount, 4);
    EXPECT_EQ(s.LngIETF_Chaps_Tags, "en");
    EXPECT_EQ(s.PreTrackFlagDefault, btFalse);
    EXPECT_TRUE(s.Save_QPFile && s.SaveMKV2TempDir && s.OrderPreSelLangs);
    EXPECT_FALSE(s.Save_MeGUIFile || s.MuxMkFilesManually);
    EXPECT_EQ(MinTitleDurationNs(), 120000000000LL);
    // Seconds are widened before multiplying: no 32-bit overflow.
    SetMinPlayDuration(3 * 3600);
    EXPECT_EQ(MinTitleDurationNs(), 10800LL * 1000000000LL);

    // The list is stored as comma text; invalid tags are not kept.
    SetPreSelectLangsCommaText(QStringLiteral("de, en-US,x y,fr"));
    EXPECT_EQ(Disc2mkvSettings().PreSelectLangsIETF, QStringList({"de", "en-US", "fr"}));
    EXPECT_EQ(PreSelectLangsCommaText(), "de,en-US,fr");

    const QStringList keys = Disc2mkvSettingKeys();
    EXPECT_EQ(keys.size(), 24);
    EXPECT_EQ(keys.indexOf("PreSelectLangsIETF"), keys.indexOf("UsePreSelectLangs") + 1);
    EXPECT_EQ(keys.last(), "Attach_QPFile_Text");

    {
        TDisc2mkv life;
        EXPECT_EQ(Disc2mkvSettings().PreSelectLangsIETF.size(), 3);
        SetAutoNameDefSubTrack(QStringLiteral("Forced"));
    }
    EXPECT_TRUE(Disc2mkvSettings().PreSelectLangsIETF.isEmpty());
    EXPECT_TRUE(Disc2mkvSettings().AutoNameDefSubTrack.isEmpty());
    EXPECT_TRUE(Disc2mkvSettings().LngIETF_Chaps_Tags.isEmpty());
}

// A run's copy answers on its own thread only, while the window's values change: what a
// worker's writers read stays what the run started with.
TEST_F(DiscShared, RunCopyOfTheSettingsHoldsOnItsThread)
{
    TDisc2mkvSettings run = Disc2mkvSettings();
    run.Save_mtxcfgFile = false;
    TBD2mkvSettings bluray;
    bluray.BDEditMode = demMulti;
    std::atomic<int> step{0};
    TDisc2mkvSettings seen[2];
    TDiscEditMode mode[2] = {demBatch, demBatch};
    std::thread worker([&] {
        const TDisc2mkvSettingsScope disc(&run);
        const TDiscPageSettingsScope page(nullptr, &bluray);
        seen[0] = Disc2mkvSettings();
        mode[0] = BD2mkvSettings().BDEditMode;
        step = 1;
        while (step != 2)
            std::this_thread::yield();
        seen[1] = Disc2mkvSettings();
        mode[1] = BD2mkvSettings().BDEditMode;
    });
    while (step != 1)
        std::this_thread::yield();
    // The window changes a setting while the run goes on; the main thread sees it at once.
    SetSave_mtxcfgFile(true);
    SetMuxMkFilesManually(true);
    EXPECT_TRUE(Disc2mkvSettings().MuxMkFilesManually);
    EXPECT_EQ(BD2mkvSettings().BDEditMode, demBatch);
    step = 2;
    worker.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(seen[i].Save_mtxcfgFile) << i;
        EXPECT_FALSE(seen[i].MuxMkFilesManually) << i;
        EXPECT_EQ(mode[i], demMulti) << i;
    }
    // Without a scope the thread reads the current values again.
    std::thread after([&] { seen[0] = Disc2mkvSettings(); });
    after.join();
    EXPECT_TRUE(seen[0].MuxMkFilesManually);
    SetDisc2mkvSettings(TDisc2mkvSettings());
}

TEST_F(DiscShared, QPFileLines)
{
    struct Case {
        const char *what;
        QString rate;
        QList<QStringList> editions;
        QStringList extra;
        bool megui;
        QByteArray x264;
    };
    const Case cases[] = {
        {"repeated starts across editions", "25",
         {{"00:00:00.000000000", "00:10:00.000000000"}, {"00:10:00.000000000"}}, {}, false, "0 I\n15000 I\n"},
        {"unreadable rate counts as 24000/1001", "fast", {{"00:00:10.000000000"}}, {}, false, "240 I\n"},
        {"cut times join the chapter starts, sorted", "25", {{"00:00:02.000000000"}},
         {"00:00:04.000000000", "00:00:01.000000000"}, false, "25 I\n50 I\n100 I\n"},
        // Only chapter starts are checked against the list: repeated cut times stay.
        {"repeated cut times stay", "25", {{"00:00:01.000000000"}},
         {"00:00:03.000000000", "00:00:03.000000000"}, false, "25 I\n75 I\n75 I\n"},
        {"rounded to the nearest frame", "30000/1001", {{"00:00:01.000000000", "00:00:00.520000000"}}, {},
         true, "16 I\n30 I\n"},
    };
    for (const Case &c : cases) {
        SetSave_MeGUIFile(c.megui);
        const QString dir = testsupport::makeTempDir(QStringLiteral("qp"));
        TMkChapters chapters;
        for (const QStringList &e : c.editions)
            AddStarts(chapters, e);
        QString error;
        ASSERT_TRUE(WriteQPFile(dir, c.rate, &chapters, c.extra.isEmpty() ? nullptr : &c.extra, error)) << c.what;
        EXPECT_EQ(error, "");
        EXPECT_EQ(testsupport::readFile(dir + "/QP_x264.txt"), c.x264) << c.what;
        EXPECT_EQ(QFile::exists(dir + "/QP_MeGUI.qpf"), c.megui) << c.what;
        if (c.megui)
            EXPECT_EQ(testsupport::readFile(dir + "/QP_MeGUI.qpf"), QByteArray(c.x264).replace('I', 'K'));
    }
}

TEST_F(DiscShared, QPFileErrorIsAResult)
{
    TMkChapters chapters;
    AddStarts(chapters, {"00:00:00.000000000"});
    QString error;
    const QString dir = testsupport::makeTempDir(QStringLiteral("qp")) + "/missing";
    EXPECT_FALSE(WriteQPFile(dir, "25", &chapters, nullptr, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DiscShared, RemoveWorkFolderTruthTable)
{
    struct Case {
        BoolTri del;
        bool mkvInWorkFolder;
        quint8 exitCode;
        bool removed;
    };
    const Case cases[] = {
        {btFalse, false, 0, false},       {btTrue, false, 0, true},         {btTrue, false, 1, true},
        {btTrue, false, 2, false},        {btUndetermined, false, 0, true}, {btUndetermined, false, 1, false},
        {btUndetermined, false, 2, false}, {btTrue, true, 0, false},         {btUndetermined, true, 0, false},
    };
    for (const Case &c : cases) {
        SetDeleteTempFolder(c.del);
        SetSaveMKV2TempDir(c.mkvInWorkFolder);
        const QString work = testsupport::makeTempDir(QStringLiteral("wf")) + "/I1_T1";
        QString why;
        ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
        {
            TWorkFolderStep step(work);
            step.Claim({work + "/sub/VideoFile.m2v"});
            ASSERT_TRUE(QDir().mkdir(work + "/sub"));
            testsupport::writeFile(work + "/sub/VideoFile.m2v", "x");
        }
        EXPECT_EQ(RemoveWorkFolder(work, c.exitCode), c.removed)
            << BoolTriName(c.del).toStdString() << " exit " << int(c.exitCode) << " in " << c.mkvInWorkFolder;
        EXPECT_EQ(QFileInfo::exists(work), !c.removed);
    }
    // What the user put into the folder while the step ran keeps the folder, and the word names
    // it; the program's own files go.
    SetDeleteTempFolder(btTrue);
    SetSaveMKV2TempDir(false);
    const struct
    {
        const char *what;
        QString name;
        std::function<void(const QString &work)> add;
    } users[] = {
        {"a file", "notes.txt", [](const QString &w) { ASSERT_TRUE(testsupport::writeFile(w + "/notes.txt", "mine")); }},
        {"a link of a name the step named, to one of the program's files", "VideoFile.m1v",
         [](const QString &w) { ASSERT_TRUE(QFile::link(w + "/VideoFile.m2v", w + "/VideoFile.m1v")); }},
    };
    for (const auto &c : users) {
        SCOPED_TRACE(c.what);
        const QString work = testsupport::makeTempDir(QStringLiteral("wf")) + "/I1_T1";
        const QString user = work + "/" + c.name;
        QString why;
        ASSERT_TRUE(PrepareWorkFolder(work, {}, why));
        {
            TWorkFolderStep step(work);
            step.Claim({work + "/VideoFile.m2v", work + "/VideoFile.m1v"});
            testsupport::writeFile(work + "/VideoFile.m2v", "x");
            c.add(work);
        }
        EXPECT_FALSE(WorkFolderOwnFiles(work).NotedAs(user));
        QString kept;
        EXPECT_FALSE(RemoveWorkFolder(work, 0, &kept));
        EXPECT_TRUE(QFileInfo(user).exists() || QFileInfo(user).isSymLink());
        EXPECT_EQ(kept, OwnText(QStringLiteral("The work folder \"%1\" is kept: it holds files this program did not "
                                               "make there or that were changed after it made them: %2."))
                            .arg(work, c.name));
        EXPECT_FALSE(QFileInfo::exists(work + "/VideoFile.m2v"));
        EXPECT_TRUE(IsMarkedWorkFolder(work));
    }
}

TEST_F(DiscShared, OnlyMarkedWorkFoldersAreDeleted)
{
    SetDeleteTempFolder(btTrue);
    SetSaveMKV2TempDir(false);
    const QString target = testsupport::makeTempDir(QStringLiteral("wf"));
    QString why;

    // A user's folder that happens to carry the title's name is neither cleared nor removed.
    const QString users = target + "/I1_T2";
    QDir().mkdir(users);
    testsupport::writeFile(users + "/holiday.mkv", "mine");
    EXPECT_FALSE(PrepareWorkFolder(users, {}, why));
    EXPECT_FALSE(RemoveWorkFolder(users, 0));
    EXPECT_EQ(testsupport::readFile(users + "/holiday.mkv"), "mine");

    // An empty folder is taken over; a folder of ours is made fresh.
    const QString empty = target + "/I1_T3";
    QDir().mkdir(empty);
    EXPECT_TRUE(PrepareWorkFolder(empty, {}, why));
    EXPECT_TRUE(IsMarkedWorkFolder(empty));
    {
        TWorkFolderStep step(empty);
        step.Claim({empty + "/old.sup"});
        testsupport::writeFile(empty + "/old.sup", "old");
    }
    EXPECT_TRUE(PrepareWorkFolder(empty, {}, why));
    EXPECT_FALSE(QFile::exists(empty + "/old.sup"));
    EXPECT_TRUE(IsMarkedWorkFolder(empty));

    // A file in the way, a missing parent and an empty path all fail.
    testsupport::writeFile(target + "/afile", "x");
    EXPECT_FALSE(PrepareWorkFolder(target + "/afile", {}, why));
    EXPECT_FALSE(PrepareWorkFolder(target + "/no/such", {}, why));
    EXPECT_FALSE(PrepareWorkFolder(QString(), {}, why));
    EXPECT_FALSE(RemoveWorkFolder(QString(), 0));

    // A symbolic link to a marked folder is not followed.
    const QString link = target + "/link";
    ASSERT_TRUE(QFile::link(empty, link));
    EXPECT_FALSE(PrepareWorkFolder(link, {}, why));
    EXPECT_FALSE(RemoveWorkFolder(link, 0));
    EXPECT_TRUE(IsMarkedWorkFolder(empty));
}

// What mkvmerge writes for an output: the file, or the files of a split ("+" goes on in the file
// before, parts that make one file keep the name; mkvmerge numbers the files before the last "."
// of the path, or where a "%d" stands). The peer test holds the same against mkvmerge itself.
TEST_F(DiscShared, MuxOutputFilesOfAnOutputAndItsSplit)
{
    const struct
    {
        const char *output;
        const char *split;
        QStringList files;
    } cases[] = {
        {"/m/Film.mkv", "", {"/m/Film.mkv"}},
        {"/m/50%d.mkv", "", {"/m/50%d.mkv"}},
        {"/m/Film.mkv", "timestamps:00:02:00.000,00:04:00.000", {"/m/Film-001.mkv", "/m/Film-002.mkv", "/m/Film-003.mkv"}},
        {"/m/Film.mkv", "parts:00:00-00:01,00:02-00:03,+00:04-00:05", {"/m/Film-001.mkv", "/m/Film-002.mkv"}},
        {"/m/a.b/Film", "timestamps:00:01:00", {"/m/a-001.b/Film", "/m/a-002.b/Film"}},
        {"/m/x.y.mka", "parts:00:01-00:02", {"/m/x.y.mka"}},
        {"/m/50%d.mkv", "parts:00:01-00:02,+00:03-00:04", {"/m/50%d.mkv"}},
        {"/m/50%d.mkv", "timestamps:00:01:00", {"/m/501.mkv", "/m/502.mkv"}},
        {"/m/x%02d.mkv", "parts:00:00-00:01,00:02-00:03", {"/m/x01.mkv", "/m/x02.mkv"}},
        {"/m/y%3d%d%d.mkv", "timestamps:00:01:00", {"/m/y%3d1%d.mkv", "/m/y%3d2%d.mkv"}},
        {"/m/z%3d%02d.mkv", "timestamps:00:01:00", {"/m/z  101.mkv", "/m/z  202.mkv"}},
        {"/m/a%x%0d.mkv", "timestamps:00:01:00", {"/m/a%x1.mkv", "/m/a%x2.mkv"}},
        {"/m/p%%.mkv", "timestamps:00:01:00", {"/m/p%%-001.mkv", "/m/p%%-002.mkv"}},
        {"/m/k%-3d.mkv", "timestamps:00:01:00", {"/m/k%-3d-001.mkv", "/m/k%-3d-002.mkv"}},
        {"", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + c.split);
        EXPECT_EQ(MuxOutputFiles(c.output, c.split), c.files);
    }
    EXPECT_TRUE(SplitNamesFromChapters(QStringLiteral("/m/Film %c.mkv")));
    EXPECT_FALSE(SplitNamesFromChapters(QStringLiteral("/m/Film %C %d.mkv")));
}

// The files a worker's mkvmerge runs made are its own while they stay as mkvmerge left them:
// made again without a question, also after a run that ended with warnings; a run that ended
// with errors makes none (what it wrote aside never takes the name); a file changed since (in
// its size, its time, or both set back) is asked about again, and so is a file the run was
// allowed to replace but did not write.
TEST_F(DiscShared, FilesARunMadeAreReplacedWithoutAQuestionWhileUnchanged)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("mtx"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    const QString work = testsupport::makeTempDir(QStringLiteral("disc-own"));
    const QString film = work + QStringLiteral("/Film.mkv"), other = work + QStringLiteral("/Other.mkv");
    ASSERT_TRUE(testsupport::writeFile(work + QStringLiteral("/mtxOptions.json"),
                                       "[\"--output\", \"" + film.toUtf8() + "\", \"in.m2v\"]"));
    // The time of the last change to the nanosecond, and set back to it.
    auto timeOf = [](const QString &file) {
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        return st.st_mtim;
    };
    auto setTime = [](const QString &file, const timespec &time) {
        const timespec times[2] = {time, time};
        return ::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0;
    };
    const struct
    {
        const char *what;
        int code;      // the first run's exit code
        int change;    // 0 none; 1 new bytes of the same size; 2 more bytes, its time set back; 3 both set back
        bool asked;    // the second run asks about Film.mkv
    } cases[] = {
        {"done", 0, 0, false},
        {"warnings", 1, 0, false},
        {"errors", 2, 0, false},
        {"changed, same size", 0, 1, true},
        {"changed, time set back", 1, 2, true},
        {"changed, size and time as before", 0, 3, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(film);
        ASSERT_TRUE(testsupport::writeFile(other, "the user's other file"));
        ASSERT_TRUE(mtx.install(QStringLiteral("mkvmerge"), {"write after:--output made by mkvmerge", "exit " + QString::number(c.code)}));
        TOwnFiles made;
        QList<QStringList> asked;
        TDiscMkvMergeRun run;
        run.WorkFolder = work;
        run.KeepFolder = true;
        run.Log = [](TLogTask, const QString &) {};
        run.Output = [](const QString &) {};
        run.NotStarted = [](const QString &) {};
        run.ConfirmReplace = [&asked](const QStringList &files) {
            asked << files;
            return true;
        };
        // The run writes Film.mkv and not Other.mkv, though both are its outputs.
        run.Outputs = {film, other};
        run.Made = &made;
        int code = -1;
        RunMkvMerge(run, code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(asked, QList<QStringList>{{other}});
        EXPECT_EQ(QFileInfo::exists(film), c.code <= 1);
        if (c.code > 1)
            continue;
        const timespec written = timeOf(film);
        if (c.change == 1) {
            ASSERT_TRUE(testsupport::writeFile(film, "made by the user"));
            ASSERT_EQ(QFileInfo(film).size(), qint64(QByteArray("made by mkvmerge").size()));
        } else if (c.change >= 2) {
            ASSERT_TRUE(testsupport::writeFile(film, c.change == 3 ? "made by the user" : "made by the user, longer"));
            ASSERT_TRUE(setTime(film, written));
        }
        asked.clear();
        RunMkvMerge(run, code);
        EXPECT_EQ(asked, (c.asked ? QList<QStringList>{{film, other}} : QList<QStringList>{{other}}));
    }
    SetMTXPath(QString());
}

// mkvmerge writes aside: a file of the user's of the output's name that the run was allowed to
// replace stays byte for byte when mkvmerge fails or is stopped halfway, whatever it wrote; it is
// replaced when mkvmerge ended well. Nothing of a run stays beside the files, and the failure
// says that the file is unchanged.
TEST_F(DiscShared, AFailedOrStoppedMuxLeavesTheUsersFileAsItWas)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("mtx-aside"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    const QByteArray mine(42 * 1024, 'u');
    const struct
    {
        const char *what;
        QStringList script;
        bool stop;      // the run is stopped while mkvmerge writes
        bool replaced;
    } cases[] = {
        {"ended well", {"write after:--output the new file", "exit 0"}, false, true},
        {"warnings", {"write after:--output the new file", "exit 1"}, false, true},
        {"errors after writing half", {"write after:--output half a file", "exit 2"}, false, false},
        {"crashed", {"write after:--output half a file", "raw x", "hang"}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString work = testsupport::makeTempDir(QStringLiteral("disc-aside"));
        const QString film = work + QStringLiteral("/Film.mkv");
        ASSERT_TRUE(testsupport::writeFile(film, mine));
        ASSERT_TRUE(testsupport::writeFile(work + QStringLiteral("/mtxOptions.json"),
                                           "[\"--output\", \"" + film.toUtf8() + "\", \"in.m2v\"]"));
        ASSERT_TRUE(mtx.install(QStringLiteral("mkvmerge"), c.script));
        std::atomic<bool> cancel{false};
        QStringList said, log;
        TDiscMkvMergeRun run;
        run.WorkFolder = work;
        run.KeepFolder = true;
        run.CancelToken = &cancel;
        run.Log = [&log](TLogTask t, const QString &) { log << LogTaskName(t); };
        // Stopped once mkvmerge has written into its file aside.
        run.Output = [&](const QString &) {
            if (c.stop)
                cancel = true;
        };
        run.NotStarted = [&said](const QString &why) { said << why; };
        run.Said = [&said](const QString &why) { said << why; };
        run.ConfirmReplace = [](const QStringList &) { return true; };
        run.Outputs = {film};
        int code = -1;
        EXPECT_EQ(RunMkvMerge(run, code), c.replaced);
        EXPECT_EQ(testsupport::readFile(film), c.replaced ? QByteArray("the new file") : mine);
        EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Film.mkv", "mtxOptions.json"}));
        if (!c.replaced && !c.stop)
            EXPECT_EQ(said, QStringList{OwnText(QStringLiteral("mkvmerge ended with exit code %1.")).arg(2) + " "
                                        + OwnText(QStringLiteral("The file is unchanged."))});
    }
    SetMTXPath(QString());
}

// A mux or join whose output is a symbolic link writes the file the link names, as mkvmerge
// would through the link: over the file it names (after the question), or as that file when it
// is not there yet; the link stays as it is, nothing else is said, and the file is the run's own
// for its next mux.
TEST_F(DiscShared, AMuxOrJoinWhoseOutputIsALinkWritesTheFileItNames)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("mtx-link"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install(QStringLiteral("mkvmerge"), {"write after:--output the new file", "exit 0"}));
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    const struct
    {
        const char *what;
        bool elsewhere; // the file lies in another folder
        bool exists;
    } cases[] = {
        {"a file beside it", false, true},
        {"a file in another folder", true, true},
        {"a file that is not there yet", true, false},
    };
    for (const bool join : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(join ? "join" : "mux");
            SCOPED_TRACE(c.what);
            const QString work = testsupport::makeTempDir(QStringLiteral("disc-link"));
            const QString folder = c.elsewhere ? testsupport::makeTempDir(QStringLiteral("disc-link-file")) : work;
            const QString file = folder + "/Film.mkv";
            const QString link = work + "/Link.mkv";
            if (c.exists)
                ASSERT_TRUE(testsupport::writeFile(file, "the user's film"));
            ASSERT_TRUE(QFile::link(file, link));
            ASSERT_TRUE(testsupport::writeFile(work + (join ? "/mtxOptionsJoin.json" : "/mtxOptions.json"),
                                               "[\"--output\", \"" + link.toUtf8() + "\", \"in.m2v\"]"));
            QStringList said;
            QList<QStringList> asked;
            TDiscMkvMergeRun run;
            run.WorkFolder = work;
            run.Join = join;
            run.KeepFolder = true;
            run.Log = [](TLogTask, const QString &) {};
            run.Output = [](const QString &) {};
            run.NotStarted = [&said](const QString &why) { said << why; };
            run.Said = [&said](const QString &why) { said << why; };
            run.ConfirmReplace = [&asked](const QStringList &files) {
                asked << files;
                return true;
            };
            run.Outputs = {link};
            int code = -1;
            EXPECT_TRUE(RunMkvMerge(run, code));
            EXPECT_EQ(code, 0);
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
            EXPECT_EQ(asked, c.exists ? QList<QStringList>{{link}} : QList<QStringList>{});
            EXPECT_EQ(testsupport::readFile(file), "the new file");
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), file);
            // A worker's run asks once about the file there; the file it made through the link
            // is its own, and its next run asks nothing.
            TOwnFiles made;
            run.Made = &made;
            asked.clear();
            EXPECT_TRUE(RunMkvMerge(run, code));
            EXPECT_TRUE(RunMkvMerge(run, code));
            EXPECT_EQ(asked, QList<QStringList>{{link}});
        }
    SetMTXPath(QString());
}
