// mkvmerge's output written aside: a scripted mkvmerge (every end a run can have, a file changed
// or made beside it meanwhile, a split into numbered files) and the real one (a split, a run
// stopped while it writes, a full disk). After every run nothing is aside, and the user's file of
// the output's name is byte for byte as it was unless the run ended well.
#include "base/Texts.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/MkvMergeAside.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// An options file of mkvmerge writing output from source (the join plans write theirs alike).
QString OptionsFile(const QString &folder, const QString &output, const QStringList &more = {})
{
    nlohmann::json items = nlohmann::json::array({"--ui-language", "en_US", "--output", output.toStdString()});
    for (const QString &m : more)
        items.push_back(m.toStdString());
    const QString file = folder + QStringLiteral("/options.json");
    writeFile(file, QByteArray::fromStdString(items.dump()));
    return file;
}

// Everything in folder, folders aside included.
QStringList Listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QString Own(const char *text) { return OwnText(QString::fromLatin1(text)); }

} // namespace

TEST(MkvMergeAside, EveryEndOfAScriptedRun)
{
    REQUIRE_FAKETOOL();
    FakeToolDir tools(QStringLiteral("aside"));
    ASSERT_TRUE(tools.install(QStringLiteral("mkvmerge")));
    SetMTXPath(QString());
    SetMTXPath(tools.path());
    const QString folder = testsupport::makeTempDir(QStringLiteral("aside-runs"));
    const QString out = folder + QStringLiteral("/Film_Final.mkv");
    const QByteArray mine = "the user's earlier join";
    const QString notMade = Own("\"%1\" was not made; nothing of it is left.").arg(out);
    const QString unchanged = Own("The file is unchanged.");
    struct Case {
        const char *what;
        QStringList script;
        bool there;         // the user's file stands at the name before the run
        int code;
        QByteArray after;   // the file at the name afterwards (empty: none)
        QStringList named;  // names of the files the run named
        QStringList said;   // ErrorText in pieces
    };
    const Case cases[] = {
        {"made", {"write after:--output joined", "exit 0"}, false, 0, "joined", {"Film_Final.mkv"}, {}},
        {"made over the user's file", {"write after:--output joined", "out #GUI#warning odd", "exit 1"}, true, 1, "joined",
         {"Film_Final.mkv"}, {}},
        {"refused, half written", {"write after:--output half", "out #GUI#error The tracks differ.", "exit 2"}, true, 2, mine, {},
         {"The tracks differ.", notMade, unchanged}},
        {"refused, no file there", {"write after:--output half", "out #GUI#error The tracks differ.", "exit 2"}, false, 2, {}, {},
         {"The tracks differ.", notMade}},
        {"ended without a word", {"write after:--output half", "exit 3"}, true, 3, mine, {},
         {Own("mkvmerge ended with exit code %1.").arg(3), notMade, unchanged}},
        {"the user's file changed meanwhile", {"write " + out + " saved meanwhile", "write after:--output joined", "exit 0"},
         true, 2, "saved meanwhile", {},
         {Own("\"%1\" was changed while mkvmerge wrote its new version; it is kept as it is now.").arg(out), notMade}},
        {"a file made meanwhile", {"write " + out + " made meanwhile", "write after:--output joined", "exit 0"}, false, 2,
         "made meanwhile", {}, {Own("\"%1\" was made by another program while mkvmerge ran; it is kept as it is.").arg(out), notMade}},
        // A split numbers its files aside as it would beside the output.
        {"numbered", {"write after:--output@-001.mkv one", "write after:--output@-002.mkv two", "exit 0"}, false, 0, {},
         {"Film_Final-001.mkv", "Film_Final-002.mkv"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : Listing(folder))
            QFile::remove(folder + "/" + f);
        if (c.there) {
            ASSERT_TRUE(writeFile(out, mine));
            ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        tools.setScript(QStringLiteral("mkvmerge"), c.script);
        const QString options = OptionsFile(folder, out);
        TMTX mtx;
        EXPECT_EQ(mtx.MuxAside(options), c.code);
        const QStringList call = tools.calls(QStringLiteral("mkvmerge")).last();
        const QString aside = call.value(call.indexOf(QStringLiteral("--output")) + 1);
        EXPECT_EQ(call.value(0), QStringLiteral("--gui-mode"));
        EXPECT_TRUE(aside.startsWith(SaveTempPrefix(out)) && aside.endsWith("/Film_Final.mkv")) << aside.toStdString();
        EXPECT_EQ(readFile(out), c.after);
        QStringList named;
        for (const QString &n : mtx.MuxNamed)
            named << QFileInfo(n).fileName();
        EXPECT_EQ(named, c.named);
        for (const QString &n : c.named)
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + n));
        // The options as written stay; nothing else is left beside them.
        QStringList expected = c.named + QStringList{"options.json"};
        if (!c.after.isEmpty() && !expected.contains("Film_Final.mkv"))
            expected << "Film_Final.mkv";
        expected.sort();
        EXPECT_EQ(Listing(folder), expected);
        EXPECT_EQ(mtx.ErrorText, c.said.isEmpty() ? mtx.ErrorText : c.said.join(QStringLiteral("\n\n")));
        // A file it replaces keeps its permissions.
        struct stat st {};
        if (c.there && c.code < 2 && ::stat(QFile::encodeName(out).constData(), &st) == 0)
            EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    SetMTXPath(DefaultMTXFolder);
}

// A program killed during a run leaves its folder aside: a later run beside the same output
// removes it once no program holds it (a run of another program holds its folder while it
// writes), and nothing that only looks like one; RemoveLeftovers takes those of every output.
TEST(MkvMergeAside, WhatAKilledRunLeftGoesAtTheNextRun)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("aside-stale"));
    const QString out = folder + QStringLiteral("/Film_Final.mkv");
    const QString prefix = SaveTempPrefix(out);
    ASSERT_TRUE(QDir().mkpath(prefix + "Ab12Cd"));
    ASSERT_TRUE(writeFile(prefix + "Ab12Cd/Film_Final.mkv", "cut"));
    // Not a run's: a longer tail, a folder inside, another output's.
    ASSERT_TRUE(QDir().mkpath(prefix + "Ab12Cd7"));
    ASSERT_TRUE(QDir().mkpath(prefix + "Zz99Yy/inner"));
    const QString other = SaveTempPrefix(folder + "/Other.mkv") + "Ab12Cd";
    ASSERT_TRUE(QDir().mkpath(other));
    const QStringList before = Listing(folder);
    EXPECT_EQ(TMkvMergeAside::IsAsideName(QFileInfo(prefix).fileName() + "Ab12Cd"), true);
    EXPECT_EQ(TMkvMergeAside::IsAsideName(QFileInfo(prefix).fileName() + "Ab12Cd7"), false);
    EXPECT_EQ(TMkvMergeAside::IsAsideName(QStringLiteral("Film_Final.mkv")), false);
    // Held as a run of another program holds it.
    const int held = ::open(QFile::encodeName(prefix + "Ab12Cd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    {
        TMkvMergeAside fresh(out);
        ASSERT_TRUE(fresh.Prepare()) << fresh.Why().toStdString();
        // Its own folder is held too: another run beside it leaves it.
        EXPECT_EQ(TMkvMergeAside::RemoveLeftovers(folder), 1); // only the other output's
        EXPECT_TRUE(QFileInfo::exists(fresh.Output().section('/', 0, -2)));
    }
    QStringList kept = before;
    kept.removeOne(QFileInfo(other).fileName());
    EXPECT_EQ(Listing(folder), kept);
    ::close(held);
    {
        TMkvMergeAside next(out);
        ASSERT_TRUE(next.Prepare()) << next.Why().toStdString();
        QStringList left = kept;
        left.removeOne(QFileInfo(prefix).fileName() + "Ab12Cd");
        left << QFileInfo(next.Output()).dir().dirName();
        left.sort();
        EXPECT_EQ(Listing(folder), left);
    }
}

// The disc pages' runs: the options file copied aside with the output aside, and files the user
// allowed to be replaced that bear no name of the output's (the parts of a split named by a
// pattern) replaced only as they were allowed.
TEST(MkvMergeAside, OptionsCopyAndFilesAllowedToBeReplaced)
{
    const QString folder = testsupport::makeTempDir(QStringLiteral("aside-allowed"));
    const QString out = folder + QStringLiteral("/Film %02d.mkv");
    const QString options = OptionsFile(folder, out, {"--split", "parts:00:00:00-00:00:01,00:00:02-00:00:03", "in.m2v"});
    QString why;
    EXPECT_EQ(TMkvMergeAside::OptionsOutput(options, why), out);
    const QString none = folder + QStringLiteral("/none.json");
    ASSERT_TRUE(writeFile(none, "[\"in.m2v\"]"));
    EXPECT_EQ(TMkvMergeAside::OptionsOutput(none, why), QString());
    EXPECT_EQ(why, Own("The options file \"%1\" names no output file.").arg(none));
    struct Case {
        const char *what;
        bool allowed;          // the part stood there and the user allowed it to be replaced
        bool changedMeanwhile; // the part changed after that
        QByteArray after;
    };
    const Case cases[] = {
        {"allowed", true, false, "new part"},
        {"changed after it was allowed", true, true, "changed"},
        {"not allowed", false, false, "mine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString part = folder + QStringLiteral("/Film 01.mkv");
        QFile::remove(part);
        ASSERT_TRUE(writeFile(part, "mine"));
        QHash<QString, TFileIdentity> allowed;
        if (c.allowed)
            allowed.insert(part, *FileIdentityOf(part));
        TMkvMergeAside aside(out);
        ASSERT_TRUE(aside.Prepare()) << aside.Why().toStdString();
        ASSERT_TRUE(aside.Allow(allowed));
        // mkvmerge would number the folder's "%d" instead of the name's.
        EXPECT_FALSE(QFileInfo(aside.Output()).path().contains('%')) << aside.Output().toStdString();
        const QString copy = aside.WriteOptions(options);
        ASSERT_FALSE(copy.isEmpty()) << aside.Why().toStdString();
        const auto items = nlohmann::json::parse(readFile(copy).toStdString());
        EXPECT_EQ(items[3].get<std::string>(), aside.Output().toStdString());
        EXPECT_EQ(items[5].get<std::string>(), "parts:00:00:00-00:00:01,00:00:02-00:00:03");
        // What mkvmerge writes aside.
        ASSERT_TRUE(writeFile(QFileInfo(aside.Output()).path() + "/Film 01.mkv", "new part"));
        if (c.changedMeanwhile) {
            QFile::remove(part);
            ASSERT_TRUE(writeFile(part, "changed"));
        }
        EXPECT_EQ(aside.Commit(), c.after == "new part");
        EXPECT_EQ(readFile(part), c.after);
        // The copy of the options never takes a name.
        EXPECT_EQ(Listing(folder), QStringList({"Film 01.mkv", "none.json", "options.json"}));
    }
    // A part allowed to be replaced that is a link: the run is not to start, and says why.
    const QString part = folder + QStringLiteral("/Film 01.mkv");
    ASSERT_TRUE(QFile::remove(part));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/none.json"), part));
    TMkvMergeAside aside(out);
    ASSERT_TRUE(aside.Prepare()) << aside.Why().toStdString();
    EXPECT_FALSE(aside.Allow({{part, *FileIdentityOf(part)}}));
    EXPECT_EQ(aside.Why(), Own("\"%1\" is a symbolic link where the run would write one of its files; nothing was written. Remove the link or choose another name.").arg(part));
}

// A split into numbered files, and the same split again over its own earlier parts (also for a
// name with more dots than the extension's). A part's name that is a symbolic link stops the run
// before it starts, naming the link: the parts are never left half old, half new.
TEST(MkvMergeAside, RealSplitIntoNumberedFiles)
{
    REQUIRE_TOOL("mkvmerge");
    const QString media = toolmedia::videoMkv();
    if (media.isEmpty())
        GTEST_SKIP() << "needs ffmpeg to make the test media";
    SetMTXPath(QString());
    SetMTXPath(QFileInfo(testsupport::findTool(QStringLiteral("mkvmerge"))).path());
    for (const QString &base : {QStringLiteral("Cut"), QStringLiteral("Film.Final")}) {
        SCOPED_TRACE(base.toStdString());
        const QString folder = testsupport::makeTempDir(QStringLiteral("aside-split"));
        const QString out = folder + "/" + base + ".mkv";
        const QString one = folder + "/" + base + "-001.mkv", two = folder + "/" + base + "-002.mkv";
        const QString options = OptionsFile(folder, out, {"--split", "parts:00:00:00-00:00:00.5,00:00:00.5-00:00:01", media});
        for (const char *run : {"first run", "again over its parts"}) {
            SCOPED_TRACE(run);
            TMTX mtx;
            const int code = mtx.MuxAside(options);
            ASSERT_TRUE(code == 0 || code == 1) << mtx.ErrorText.toStdString();
            EXPECT_EQ(mtx.MuxNamed, QStringList({one, two}));
            EXPECT_EQ(Listing(folder), QStringList({base + "-001.mkv", base + "-002.mkv", "options.json"}));
            for (const QString &f : mtx.MuxNamed) {
                QByteArray json;
                ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), f}, &json), 0);
                EXPECT_TRUE(nlohmann::json::parse(json.toStdString())["container"]["recognized"].get<bool>());
            }
        }
        // The second part's name a link to a file elsewhere: nothing runs, nothing changes.
        const QString elsewhere = testsupport::makeTempDir(QStringLiteral("aside-link")) + "/kept.mkv";
        ASSERT_TRUE(writeFile(elsewhere, "the link's file"));
        ASSERT_TRUE(QFile::remove(two));
        ASSERT_TRUE(QFile::link(elsewhere, two));
        const QByteArray first = readFile(one);
        TMTX mtx;
        EXPECT_EQ(mtx.MuxAside(options), -1);
        EXPECT_TRUE(mtx.ErrorText.contains(Own("\"%1\" is a symbolic link where the run would write one of its files; nothing was written. Remove the link or choose another name.").arg(two)))
            << mtx.ErrorText.toStdString();
        EXPECT_EQ(readFile(one), first);
        EXPECT_TRUE(QFileInfo(two).isSymLink());
        EXPECT_EQ(readFile(elsewhere), QByteArray("the link's file"));
        EXPECT_EQ(Listing(folder), QStringList({base + "-001.mkv", base + "-002.mkv", "options.json"}));
    }
    SetMTXPath(DefaultMTXFolder);
}

// The real mkvmerge stopped while it writes, and on a disk that fills: the user's earlier file
// stays byte for byte, nothing is aside, and the full disk is named.
TEST(MkvMergeAside, RealRunStoppedOrOnAFullDiskKeepsTheUsersFile)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    SetMTXPath(QString());
    SetMTXPath(QFileInfo(testsupport::findTool(QStringLiteral("mkvmerge"))).path());
    // Some 12 MB of sound: long enough to be stopped while written, too much for the small disk.
    const QString source = testsupport::makeTempDir(QStringLiteral("aside-source")) + QStringLiteral("/sound.mkv");
    ASSERT_EQ(testsupport::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=r=48000:d=60",
                                                              "-ac", "2", "-c:a", "pcm_s16le", source}),
              0);
    const QByteArray mine(300 * 1024, 'u');
    {
        SCOPED_TRACE("stopped");
        const QString folder = testsupport::makeTempDir(QStringLiteral("aside-stop"));
        const QString out = folder + QStringLiteral("/Sound_Final.mkv");
        ASSERT_TRUE(writeFile(out, mine));
        const QString options = OptionsFile(folder, out, {source, "+", source, "+", source});
        std::atomic<bool> cancel{false};
        // Stopped once mkvmerge has written a part of it aside.
        std::thread stopper([&] {
            QDeadlineTimer deadline(60000);
            while (!deadline.hasExpired() && !cancel) {
                for (const QString &f : Listing(folder))
                    if (QFileInfo(folder + "/" + f).isDir() && QFileInfo(folder + "/" + f + "/Sound_Final.mkv").size() > 1000000)
                        cancel = true;
                QThread::msleep(5);
            }
        });
        TMTX mtx;
        mtx.CancelToken = &cancel;
        const int code = mtx.MuxAside(options);
        stopper.join();
        EXPECT_EQ(code, -1);
        EXPECT_EQ(mtx.ErrorText, LangDialogText(132));
        EXPECT_EQ(readFile(out), mine);
        EXPECT_EQ(Listing(folder), QStringList({"Sound_Final.mkv", "options.json"}));
    }
    QString why;
    const QString disk = testsupport::makeTempDir(QStringLiteral("aside-disk"));
    if (!testsupport::mountSmallFileSystem(disk, why, 20 * 1024 * 1024)) {
        SetMTXPath(DefaultMTXFolder);
        GTEST_SKIP() << why.toStdString();
    }
    {
        SCOPED_TRACE("full disk");
        const QString out = disk + QStringLiteral("/Sound_Final.mkv");
        ASSERT_TRUE(writeFile(out, mine));
        const QString options = OptionsFile(disk, out, {source, "+", source});
        TMTX mtx;
        EXPECT_EQ(mtx.MuxAside(options), 2);
        EXPECT_TRUE(mtx.ErrorText.contains(Own("There is not enough free space on the disk that holds \"%1\" (%2 bytes free).")
                                               .arg(out).section(QStringLiteral(" ("), 0, 0)))
            << mtx.ErrorText.toStdString();
        EXPECT_TRUE(mtx.ErrorText.endsWith(Own("\"%1\" was not made; nothing of it is left.").arg(out) + "\n\n"
                                           + Own("The file is unchanged.")))
            << mtx.ErrorText.toStdString();
        EXPECT_EQ(readFile(out), mine);
        EXPECT_EQ(Listing(disk), QStringList({"Sound_Final.mkv", "options.json"}));
    }
    testsupport::unmountFileSystem(disk);
    SetMTXPath(DefaultMTXFolder);
}
