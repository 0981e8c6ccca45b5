// The linking job against real MKVToolNix: files read by both readers, hard links seen by
// mkvmerge -J, the main play file, medium linking read back with mkvextract, and the menu
// configuration attached, replaced and restored.
#include "LinkingTestMedia.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/LinkingJob.h"
#include "sources/tools/MKVToolNix.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using json = nlohmann::json;

namespace {

class LinkingPeers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_TOOL("mkvmerge");
        REQUIRE_TOOL("ffmpeg");
        m_saved = LinkingSettings();
        m_dir = testsupport::makeTempDir(QStringLiteral("linking"));
    }
    void TearDown() override { SetLinkingSettings(m_saved); }

    // Episodes ep1.mkv .. epN.mkv; the chapters of episode i are chapters[i] when given.
    QStringList Episodes(int n, const QList<QString> &chapters = {})
    {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            QString log;
            const QString p = linkmedia::Episode(m_dir, QStringLiteral("ep%1.mkv").arg(i + 1), chapters.value(i), &log);
            EXPECT_FALSE(p.isEmpty()) << log.toStdString();
            paths << p;
        }
        return paths;
    }

    // Two episodes, the first with chapters, for a main play file "Menu" with an edition a file.
    QStringList MenuEpisodes()
    {
        const QStringList eps = Episodes(2, {linkmedia::ChaptersXml({{"A1", "A2"}})});
        TLinkingSettings s;
        s.MainMkFile_NameOption = mnoFix;
        s.MainMkFile_Name = QStringLiteral("Menu");
        s.SimpleChapOption = scoEditions;
        SetLinkingSettings(s);
        return eps;
    }

    static json Identify(const QString &file) { return json::parse(linkmedia::IdentifyJson(file).toStdString()); }
    static std::string Prop(const json &j, const char *key)
    {
        const json &p = j["container"]["properties"];
        return p.contains(key) ? p[key].get<std::string>() : std::string();
    }

    // Chapters and tags of a file through mkvextract.
    static void Extract(const QString &file, TMkChapters &chapters, TMkTags &tags)
    {
        const QString dir = testsupport::makeTempDir(QStringLiteral("extract"));
        ASSERT_EQ(testsupport::runTool("mkvextract", {file, "chapters", dir + "/c.xml", "tags", dir + "/t.xml"}), 0);
        QString err;
        LoadChaptersXml(chapters, err, dir + "/c.xml", false);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        LoadTagsXml(&tags, err, dir + "/t.xml", false);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    }

    QString m_dir;

private:
    TLinkingSettings m_saved;
};

QStringList Uids(const TMatroskaLinking &job)
{
    QStringList l;
    for (const TMKFileData *f : job.Files)
        l << f->SegmentUID;
    return l;
}

} // namespace

TEST_F(LinkingPeers, CandidatesAndBothReaders)
{
    const QStringList eps = Episodes(2, {linkmedia::ChaptersXml({{"Intro", "Story"}, {"Alt"}}, false)});
    // mkvmerge writes no WebM with these codecs; the reader goes by the extension anyway.
    const QString made = linkmedia::Episode(testsupport::makeTempDir(), QStringLiteral("extra.mkv"));
    const QString webm = m_dir + "/extra.webm";
    ASSERT_TRUE(QFile::copy(made, webm));
    testsupport::writeFile(m_dir + "/notes.txt", "not a video");

    TMatroskaLinking hard(mltHard);
    EXPECT_TRUE(hard.ReadFolder(m_dir, true));
    EXPECT_EQ(hard.Files.Count(), 3);
    EXPECT_EQ(hard.Folder, m_dir + "/");

    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own reader" : "MKVToolNix");
        TMatroskaLinking menu(mltMediumMenu);
        ASSERT_TRUE(menu.ReadFolder(m_dir, own)) << menu.ErrorText.toStdString();
        ASSERT_EQ(menu.Files.Count(), 2);
        const TMKFileData *first = menu.GetFile(0);
        EXPECT_EQ(first->Name, "ep1.mkv");
        EXPECT_EQ(first->SegmentUID, QString::fromStdString(Prop(Identify(eps[0]), "segment_uid")));
        EXPECT_EQ(first->DurationText, "00:00:01.000000000");
        // Video times from the statistics tags (ffmpeg's ENCODER tag comes before them).
        EXPECT_TRUE(first->VideoTimesKnown);
        EXPECT_EQ(first->VideoStart, "00:00:00.000000000");
        EXPECT_EQ(first->VideoEnd, "00:00:01.000000000");
        // Unordered editions were made ordered with end times; no default edition.
        ASSERT_EQ(first->FileEditions.size(), 2);
        EXPECT_EQ(first->DefaultEdition, -1);
        EXPECT_EQ(first->FileEditions[0].ChapterCount, "2");
        const TEditionEntry *e = first->Chapters->GetEdition(0);
        EXPECT_TRUE(e->FlagOrdered);
        EXPECT_EQ(e->GetAtom(0)->EndText, "00:00:00.300000000");
        EXPECT_EQ(e->GetAtom(1)->EndText, "00:00:01.000000000");
        // A file without chapters gets one chapter under its name.
        const TMKFileData *second = menu.GetFile(1);
        ASSERT_EQ(second->FileEditions.size(), 1);
        EXPECT_EQ(second->Chapters->GetEdition(0)->GetAtom(0)->Name, "ep2.mkv");
        EXPECT_EQ(second->DefaultEdition, -1);
    }

    QFile::remove(eps[1]);
    TMatroskaLinking simple(mltMediumSimple);
    EXPECT_FALSE(simple.ReadFolder(m_dir, true));
    EXPECT_TRUE(simple.ErrorText.isEmpty());

    // A list reads only Matroska names (".webm" is not taken here).
    QStringList list = {webm, eps[0]};
    TMatroskaLinking fromList(mltHard);
    EXPECT_FALSE(fromList.ReadFileList(list, true));
    EXPECT_EQ(list.first(), eps[0]);
    EXPECT_EQ(fromList.Files.Count(), 1);
}

TEST_F(LinkingPeers, ClusterScanCanBeCancelled)
{
    Episodes(2);
    TLinkingSettings s;
    s.VidTimes_StatsTags = false;
    s.VidTimes_Clusters = true;
    SetLinkingSettings(s);

    TMatroskaLinking job(mltMediumSimple);
    QStringList scanned;
    job.OnFile = [&](const QString &name, bool &) { scanned << name; };
    ASSERT_TRUE(job.ReadFolder(m_dir, true));
    EXPECT_EQ(scanned, QStringList({"ep1.mkv", "ep2.mkv"}));
    EXPECT_TRUE(job.GetFile(1)->VideoTimesKnown);
    EXPECT_EQ(job.GetFile(1)->VideoEnd, "00:00:01.000000000");

    TMatroskaLinking cancelled(mltMediumSimple);
    cancelled.OnFile = [&](const QString &, bool &cancel) { cancel = true; };
    EXPECT_FALSE(cancelled.ReadFolder(m_dir, true));
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Files.Count(), 0);
}

TEST_F(LinkingPeers, HardLinkingSetsAndRemovesNeighbours)
{
    const QStringList eps = Episodes(4);
    struct Case {
        const char *what;
        THardLinkingOption option;
        int files;
        // Per file: index of the prev and next file, -1 for none.
        QList<QPair<int, int>> links;
    };
    const Case cases[] = {
        {"full over three", hloFull, 3, {{-1, 1}, {0, 2}, {1, -1}}},
        {"full over four", hloFull, 4, {{-1, 1}, {0, 2}, {1, 3}, {2, -1}}},
        {"series with credits", hloSeriesCredits, 4, {{-1, 3}, {-1, 3}, {-1, 3}, {-1, -1}}},
        {"series with intro", hloSeriesIntro, 4, {{-1, -1}, {0, -1}, {0, -1}, {0, -1}}},
        {"intro and credits", hloSeriesIntroCredits, 4, {{-1, -1}, {0, 3}, {0, 3}, {-1, -1}}},
        {"next only", hloNext, 3, {{-1, 1}, {-1, 2}, {-1, -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList list = eps.mid(0, c.files);
        TLinkingSettings s;
        s.HardLinkingOption = c.option;
        SetLinkingSettings(s);
        TMatroskaLinking job(mltHard);
        ASSERT_TRUE(job.ReadFileList(list, true));
        const QStringList uids = Uids(job);
        ASSERT_TRUE(job.HardLinking(false)) << job.ErrorText.toStdString();
        for (int i = 0; i < c.files; ++i) {
            const json id = Identify(list[i]);
            const auto [prev, next] = c.links[i];
            EXPECT_EQ(Prop(id, "previous_segment_uid"), prev < 0 ? "" : uids[prev].toStdString()) << i;
            EXPECT_EQ(Prop(id, "next_segment_uid"), next < 0 ? "" : uids[next].toStdString()) << i;
        }
        ASSERT_TRUE(job.HardLinking(true));
        for (const QString &f : list) {
            const json id = Identify(f);
            EXPECT_EQ(Prop(id, "previous_segment_uid") + Prop(id, "next_segment_uid"), "");
        }
    }

    // A file that is gone since it was read is named, and no file points at it.
    SetHardLinkingOption(hloFull);
    QStringList list = eps.mid(0, 3);
    TMatroskaLinking job(mltHard);
    ASSERT_TRUE(job.ReadFileList(list, true));
    QFile::remove(eps[1]);
    EXPECT_FALSE(job.HardLinking(false));
    EXPECT_TRUE(job.ErrorText.endsWith("\n\n" + eps[1])) << job.ErrorText.toStdString();
    EXPECT_EQ(Prop(Identify(eps[2]), "previous_segment_uid"), "");
}

// A hard linking stopped while mkvpropedit writes the second of three files (the tool held at
// its start until the stop): the first stays linked and is named as written, the second is as it
// was and says so, the third is named as not started; the window is told of each file in turn.
TEST_F(LinkingPeers, AStoppedHardLinkingNamesEachFileAsItIs)
{
    REQUIRE_TOOL("mkvpropedit");
    QStringList eps = Episodes(3);
    SetHardLinkingOption(hloFull);
    TMatroskaLinking job(mltHard);
    ASSERT_TRUE(job.ReadFileList(eps, true));
    const QByteArray second = testsupport::readFile(eps[1]), third = testsupport::readFile(eps[2]);
    // mkvpropedit: the first run goes through, the later ones note their start and wait.
    const QString tools = testsupport::makeTempDir(QStringLiteral("held-linking"));
    ASSERT_TRUE(testsupport::writeFile(tools + "/mkvpropedit",
                                       "#!/bin/sh\nD='" + tools.toUtf8() + "'\nn=$(cat \"$D/count\" 2>/dev/null || echo 0); "
                                       "n=$((n+1)); echo $n > \"$D/count\"\nif [ $n -ge 2 ]; then touch \"$D/held\"; "
                                       "while :; do sleep 1; done; fi\nexec '" + testsupport::findTool("mkvpropedit").toUtf8() + "' \"$@\"\n"));
    QFile::setPermissions(tools + "/mkvpropedit", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString mtx = MTXFolder();
    SetMTXPath(QString());
    SetMTXPath(tools);
    std::atomic<bool> cancel{false};
    job.CancelToken = &cancel;
    QStringList told;
    std::thread stopper;
    job.OnWrite = [&](const QString &path) {
        told << path;
        if (told.size() == 2)
            stopper = std::thread([&cancel, held = tools + "/held"] {
                // The held tool says it runs by its file; a run that never gets there fails the
                // test by the linking's result instead of hanging it.
                const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                while (!QFile::exists(held) && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                cancel = true;
            });
    };
    EXPECT_FALSE(job.HardLinking(false));
    if (stopper.joinable())
        stopper.join();
    SetMTXPath(QString());
    SetMTXPath(mtx);
    EXPECT_EQ(told, eps.mid(0, 2));
    const QString stopped = OwnText("Stopped before this file was written; it is as it was.");
    EXPECT_TRUE(job.ErrorText.startsWith(OwnText("The segment information was written into these files:") + "\n" + eps[0] + "\n\n" + eps[1] + "\n"))
        << job.ErrorText.toStdString();
    EXPECT_TRUE(job.ErrorText.contains(OwnText("mkvpropedit was ended before it finished."))) << job.ErrorText.toStdString();
    EXPECT_TRUE(job.ErrorText.endsWith(eps[2] + "\n" + stopped + "\n\n")) << job.ErrorText.toStdString();
    EXPECT_EQ(job.ErrorText.count(stopped), 1);
    EXPECT_NE(Prop(Identify(eps[0]), "next_segment_uid"), "");
    EXPECT_TRUE(testsupport::readFile(eps[1]) == second);
    EXPECT_TRUE(testsupport::readFile(eps[2]) == third);
}

// A file replaced after the page read it (another episode moved over it) holds another segment
// UID: no linking goes on with the old one, nothing is written, and the replaced file is named.
TEST_F(LinkingPeers, ASourceReplacedAfterItWasReadIsNotLinked)
{
    const QStringList eps = Episodes(3);
    const QString other = m_dir + "/other";
    ASSERT_TRUE(QDir().mkpath(other));
    QString log;
    const QString replacement = linkmedia::Episode(other, QStringLiteral("ep2.mkv"), QString(), &log);
    ASSERT_FALSE(replacement.isEmpty()) << log.toStdString();
    const QString original = other + "/original.mkv";
    ASSERT_TRUE(QFile::copy(eps[1], original));
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("Mainmenu");
    SetLinkingSettings(s);
    const QString said = OwnText("Nothing was linked: these files were changed or replaced after they were read. Read the files again.")
                         + "\n\n" + eps[1];
    struct Case {
        const char *what;
        TMKLinkingTask task;
        std::function<bool(TMatroskaLinking &)> link;
    };
    const Case cases[] = {
        {"hard", mltHard, [](TMatroskaLinking &j) { return j.HardLinking(false); }},
        {"main play file", mltMediumSimple, [](TMatroskaLinking &j) { return j.CreateMainPlayFile(0); }},
        {"simple medium", mltMediumSimple, [](TMatroskaLinking &j) { return j.CreateSimpleMediumLinking() && j.SaveMainFile(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(eps[1]);
        ASSERT_TRUE(QFile::copy(original, eps[1]));
        QStringList list = eps;
        TMatroskaLinking job(c.task);
        ASSERT_TRUE(job.ReadFileList(list, true));
        const QString readUid = job.GetFile(1)->SegmentUID;
        ASSERT_TRUE(QFile::remove(eps[1]) && QFile::copy(replacement, eps[1]));
        ASSERT_NE(Prop(Identify(eps[1]), "segment_uid"), readUid.toStdString());
        QMap<QString, QByteArray> before;
        for (const QString &f : QDir(m_dir).entryList(QDir::Files))
            before[f] = testsupport::readFile(m_dir + "/" + f);
        EXPECT_FALSE(c.link(job));
        EXPECT_EQ(job.ErrorText, said);
        QMap<QString, QByteArray> after;
        for (const QString &f : QDir(m_dir).entryList(QDir::Files))
            after[f] = testsupport::readFile(m_dir + "/" + f);
        EXPECT_TRUE(after == before) << QStringList(after.keys()).join(' ').toStdString();
    }
}

TEST_F(LinkingPeers, MainPlayFileIsOneFrameWithItsOwnSegment)
{
    Episodes(2);
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoAppend;
    s.MainMkFile_Name = QStringLiteral(" - menu");
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumSimple);
    ASSERT_TRUE(job.ReadFolder(m_dir, true));
    ASSERT_TRUE(job.CreateMainPlayFile(1)) << job.ErrorText.toStdString();
    ASSERT_TRUE(job.MainFile);
    EXPECT_EQ(job.MainFile->Path, m_dir + "/ep2 - menu.mkv");
    EXPECT_EQ(job.MainFile->Name, "ep2 - menu");
    EXPECT_EQ(job.MainFile->SegmentUID.size(), 32);
    const json id = Identify(job.MainFile->Path);
    EXPECT_EQ(Prop(id, "segment_uid"), job.MainFile->SegmentUID.toStdString());
    // The first millisecond: mkvmerge keeps the one frame that starts in it.
    const qint64 duration = id["container"]["properties"]["duration"].get<qint64>();
    EXPECT_GT(duration, 0);
    EXPECT_LT(duration, 100000000);
    EXPECT_FALSE(id.contains("chapters") && !id["chapters"].empty());

    // A name that would overwrite a linked file is refused before mkvmerge runs.
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("ep1");
    SetLinkingSettings(s);
    const QByteArray before = testsupport::readFile(m_dir + "/ep1.mkv");
    EXPECT_FALSE(job.CreateMainPlayFile(0));
    EXPECT_TRUE(job.ErrorText.contains("ep1.mkv"));
    EXPECT_EQ(testsupport::readFile(m_dir + "/ep1.mkv"), before);
    EXPECT_EQ(job.MainFile->Name, "ep2 - menu");
}

// A file of the main play file's name that the job did not make is the user's: replaced only
// when the question allows it, else left byte for byte with a message that says so. A main play
// file the job made itself is made again without a question.
TEST_F(LinkingPeers, MainPlayFileReplacesAUsersFileOnlyWhenAsked)
{
    const QStringList eps = Episodes(2);
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoAppend;
    s.MainMkFile_Name = QStringLiteral(" - menu");
    SetLinkingSettings(s);
    const QString users = m_dir + "/ep1 - menu.mkv";
    QByteArray mine(42 * 1024, '\0');
    for (int i = 0; i < mine.size(); ++i)
        mine[i] = char(i * 7 + 3);
    const struct
    {
        const char *what;
        int answer; // -1: no question set
        bool replaced;
    } cases[] = {{"no question", -1, false}, {"answered no", 0, false}, {"answered yes", 1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeFile(users, mine));
        QStringList list = eps;
        TMatroskaLinking job(mltMediumSimple);
        ASSERT_TRUE(job.ReadFileList(list, true)) << job.ErrorText.toStdString();
        QStringList asked;
        if (c.answer >= 0)
            job.ConfirmReplace = [&asked, &c](const QStringList &files) {
                asked << files;
                return c.answer == 1;
            };
        EXPECT_EQ(job.CreateMainPlayFile(0), c.replaced) << job.ErrorText.toStdString();
        EXPECT_EQ(asked, c.answer >= 0 ? QStringList{users} : QStringList{});
        if (!c.replaced) {
            EXPECT_EQ(testsupport::readFile(users), mine);
            EXPECT_EQ(job.ErrorText, LangDialogText(297) + "\n" + users + "\n\n" + OwnText(QStringLiteral("The file is unchanged.")));
            EXPECT_FALSE(job.MainFile);
            continue;
        }
        ASSERT_TRUE(job.MainFile);
        EXPECT_EQ(Prop(Identify(users), "segment_uid"), job.MainFile->SegmentUID.toStdString());
        // Its own file: made again, not asked.
        const QString first = job.MainFile->SegmentUID;
        ASSERT_TRUE(job.CreateMainPlayFile(0)) << job.ErrorText.toStdString();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_NE(job.MainFile->SegmentUID, first);
        EXPECT_EQ(Prop(Identify(users), "segment_uid"), job.MainFile->SegmentUID.toStdString());
    }
}

// A main play file the page made is its own while it stays as made: made again without a
// question, by the same job and by the page's next one. Changed since, in its bytes with its
// size kept or with its time set back, it is the user's again: asked about, and kept when the
// answer is no.
TEST_F(LinkingPeers, AMainPlayFileMadeIsThePagesOwnWhileUnchanged)
{
    const QStringList eps = Episodes(2);
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("Menu");
    SetLinkingSettings(s);
    const QString main = m_dir + "/Menu.mkv";
    const struct
    {
        const char *what;
        int change; // 0 none; 1 other bytes of the same size; 2 more bytes, its time set back
        bool nextJob;
        bool asked;
    } cases[] = {
        {"unchanged", 0, false, false},
        {"unchanged, the page's next job", 0, true, false},
        {"changed, its size kept", 1, false, true},
        {"changed, its time set back", 2, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(main);
        const auto written = std::make_shared<TWrittenFiles>();
        QStringList asked;
        auto newJob = [&] {
            auto job = std::make_unique<TMatroskaLinking>(mltMediumSimple);
            QStringList list = eps;
            EXPECT_TRUE(job->ReadFileList(list, true)) << job->ErrorText.toStdString();
            job->WrittenFiles = written;
            job->ConfirmReplace = [&asked](const QStringList &files) {
                asked << files;
                return false;
            };
            return job;
        };
        auto job = newJob();
        ASSERT_TRUE(job->CreateMainPlayFile(0)) << job->ErrorText.toStdString();
        ASSERT_TRUE(asked.isEmpty());
        QByteArray now = testsupport::readFile(main);
        if (c.change > 0) {
            struct stat made {};
            ::stat(QFile::encodeName(main).constData(), &made);
            now = c.change == 1 ? QByteArray(now.size(), 'u') : now + "more";
            ASSERT_TRUE(testsupport::writeFile(main, now));
            if (c.change == 2) {
                const timespec times[2] = {made.st_mtim, made.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(main).constData(), times, 0), 0);
            }
        }
        if (c.nextJob)
            job = newJob();
        EXPECT_EQ(job->CreateMainPlayFile(0), !c.asked) << job->ErrorText.toStdString();
        EXPECT_EQ(asked, c.asked ? QStringList{main} : QStringList{});
        if (c.asked)
            EXPECT_EQ(testsupport::readFile(main), now);
        else
            EXPECT_NE(testsupport::readFile(main), now); // a new segment
    }
}

// The files a save writes beside the main play file (its chapters and tags for mkvpropedit, the
// menu configuration): a file of such a name that the page did not write is the user's and is
// replaced only when one question, naming all of them, allows it; no leaves every file of the
// folder as it was. What the page's saves wrote is its own while it stays as written, also for
// the page's next job.
TEST_F(LinkingPeers, SaveReplacesTheUsersFilesBesideTheMainFileOnlyWhenAsked)
{
    const QByteArray mine = "<user's own notes, kept here for years>\n";
    const struct
    {
        const char *what;
        TMKLinkingTask task;
        TMkSimpleChapOption simple;
        bool mainFirst; // the main play file made by its button before the linking
        int earlier;    // 0 none; 1 a save of the page's earlier job; 2 that, then the user rewrote its chapters file
        QStringList users;
        int answer; // -1: no question set
        QStringList named;
        bool saved;
    } cases[] = {
        {"nothing there", mltMediumMenu, scoEditions, false, 0, {}, 0, {}, true},
        {"the user's files, yes", mltMediumMenu, scoEditions, false, 0, {"_chapters.xml", ".mmmcfg"}, 1,
         {"_chapters.xml", ".mmmcfg"}, true},
        {"the user's files, no", mltMediumMenu, scoEditions, false, 0, {"_chapters.xml", ".mmmcfg"}, 0,
         {"_chapters.xml", ".mmmcfg"}, false},
        {"the user's file, no, after the main file's button", mltMediumMenu, scoEditions, true, 0, {"_chapters.xml"}, 0,
         {"_chapters.xml"}, false},
        {"the user's file, no question set", mltMediumSimple, scoEditions, true, 0, {"_tags.xml"}, -1, {"_tags.xml"}, false},
        {"the page's own from an earlier save", mltMediumMenu, scoEditions, false, 1, {}, 0, {}, true},
        {"the page's own, changed since", mltMediumMenu, scoEditions, false, 2, {}, 0, {"_chapters.xml"}, false},
        {"a tags file the save does not write", mltMediumSimple, scoSimple, false, 0, {"_tags.xml"}, 0, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TLinkingSettings s;
        s.MainMkFile_NameOption = mnoFix;
        s.MainMkFile_Name = QStringLiteral("Menu");
        s.SimpleChapOption = c.simple;
        SetLinkingSettings(s);
        const QString dir = testsupport::makeTempDir(QStringLiteral("linking-save-over"));
        const QStringList eps = {linkmedia::Episode(dir, "ep1.mkv", linkmedia::ChaptersXml({{"A1", "A2"}})),
                                 linkmedia::Episode(dir, "ep2.mkv")};
        ASSERT_FALSE(eps[0].isEmpty() || eps[1].isEmpty());
        const QString main = dir + "/Menu";
        const auto written = std::make_shared<TWrittenFiles>();
        QStringList asked;
        auto linkAndSave = [&c](TMatroskaLinking &job) {
            const bool linked = c.task == mltMediumMenu ? job.CreateMenuMediumLinking() : job.CreateSimpleMediumLinking();
            return linked && job.SaveMainFile();
        };
        auto newJob = [&](std::unique_ptr<TMatroskaLinking> &job) {
            job = std::make_unique<TMatroskaLinking>(c.task);
            QStringList list = eps;
            ASSERT_TRUE(job->ReadFileList(list, true)) << job->ErrorText.toStdString();
            job->WrittenFiles = written;
            if (c.task == mltMediumMenu)
                job->RunMenuAutoTask(matEditionAllFiles, -1, 0, false);
        };
        std::unique_ptr<TMatroskaLinking> job;
        if (c.earlier > 0) {
            newJob(job);
            ASSERT_TRUE(linkAndSave(*job)) << job->ErrorText.toStdString();
            if (c.earlier == 2)
                ASSERT_TRUE(testsupport::writeFile(main + "_chapters.xml", mine));
        }
        for (const QString &u : c.users)
            ASSERT_TRUE(testsupport::writeFile(main + u, mine));
        newJob(job);
        if (c.mainFirst)
            ASSERT_TRUE(job->CreateMainPlayFile(0)) << job->ErrorText.toStdString();
        if (c.answer >= 0)
            job->ConfirmReplace = [&asked, &c](const QStringList &files) {
                asked << files.join('|');
                return c.answer == 1;
            };
        QMap<QString, QByteArray> before;
        for (const QString &f : QDir(dir).entryList(QDir::Files))
            before[f] = testsupport::readFile(dir + "/" + f);

        EXPECT_EQ(linkAndSave(*job), c.saved) << job->ErrorText.toStdString();
        QStringList named;
        for (const QString &n : c.named)
            named << main + n;
        // One question for all of them, or none.
        EXPECT_EQ(asked, c.answer >= 0 && !named.isEmpty() ? QStringList{named.join('|')} : QStringList{});
        QMap<QString, QByteArray> after;
        for (const QString &f : QDir(dir).entryList(QDir::Files))
            after[f] = testsupport::readFile(dir + "/" + f);
        if (!c.saved) {
            EXPECT_TRUE(job->ReplaceDeclined);
            EXPECT_EQ(job->ErrorText, LangDialogText(297) + "\n" + named.join('\n') + "\n\n"
                                          + OwnText(named.size() == 1 ? QStringLiteral("The file is unchanged.")
                                                                      : QStringLiteral("The files are unchanged.")));
            // Nothing written, nothing made: not even a main play file where there was none.
            EXPECT_EQ(after.keys(), before.keys());
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_TRUE(after.value(it.key()) == it.value()) << it.key().toStdString();
            continue;
        }
        EXPECT_FALSE(job->ReplaceDeclined);
        EXPECT_TRUE(Identify(main + ".mkv").contains("chapters"));
        EXPECT_FALSE(Identify(main + ".mkv")["chapters"].empty());
        for (const QString &u : c.users)
            EXPECT_EQ(after.value("Menu" + u) == mine, !c.named.contains(u)) << u.toStdString();
        // The save's own files: saved again without a question.
        asked.clear();
        EXPECT_TRUE(linkAndSave(*job)) << job->ErrorText.toStdString();
        EXPECT_EQ(asked, QStringList{});
    }
}

// What was asked about is what is replaced: a file beside the main play file that another
// program saves again while "Overwrite" is asked stays as that program wrote it, and the save
// says so, naming it.
TEST_F(LinkingPeers, AFileSavedByAnotherProgramWhileTheQuestionShowsIsKept)
{
    REQUIRE_TOOL("mkvpropedit");
    const QStringList eps = MenuEpisodes();
    for (const char *name : {"_chapters.xml", ".mmmcfg"}) {
        SCOPED_TRACE(name);
        const QString users = m_dir + "/Menu" + name;
        ASSERT_TRUE(testsupport::writeFile(users, "<the user's first version>\n"));
        TMatroskaLinking job(mltMediumMenu);
        QStringList list = eps;
        ASSERT_TRUE(job.ReadFileList(list, true)) << job.ErrorText.toStdString();
        job.RunMenuAutoTask(matEditionAllFiles, -1, 0, false);
        const QByteArray meanwhile = "<saved by another program while the question showed>\n";
        job.ConfirmReplace = [&](const QStringList &files) {
            EXPECT_EQ(files, QStringList{users});
            EXPECT_TRUE(testsupport::writeFile(users, meanwhile));
            return true;
        };
        EXPECT_FALSE(job.CreateMenuMediumLinking() && job.SaveMainFile());
        EXPECT_EQ(testsupport::readFile(users), meanwhile) << "replaced what the question did not show";
        EXPECT_TRUE(job.ErrorText.contains(users) && job.ErrorText.contains(QStringLiteral("another program")))
            << job.ErrorText.toStdString();
        // Not the page's own for that: the next save asks again.
        QStringList asked;
        job.ConfirmReplace = [&asked](const QStringList &files) {
            asked << files;
            return false;
        };
        EXPECT_FALSE(job.SaveMainFile());
        EXPECT_EQ(asked, QStringList{users});
        EXPECT_EQ(testsupport::readFile(users), meanwhile);
        for (const char *made : {".mkv", "_chapters.xml", "_tags.xml", ".mmmcfg"})
            QFile::remove(m_dir + "/Menu" + made);
    }
}

// A main play file the user made (here in an earlier session) and opened with its menu is
// saved into, not made by the page: a later linking of the same files whose main play file
// takes its name asks before it replaces it.
TEST_F(LinkingPeers, MainFileOnlySavedIntoStaysTheUsers)
{
    REQUIRE_TOOL("mkvpropedit");
    const QStringList eps = MenuEpisodes();
    const QString main = m_dir + "/Menu.mkv";
    {
        TMatroskaLinking earlier(mltMediumMenu);
        QStringList list = eps;
        ASSERT_TRUE(earlier.ReadFileList(list, true)) << earlier.ErrorText.toStdString();
        earlier.RunMenuAutoTask(matEditionAllFiles, -1, 0, false);
        ASSERT_TRUE(earlier.CreateMenuMediumLinking() && earlier.SaveMainFile()) << earlier.ErrorText.toStdString();
    }
    const auto written = std::make_shared<TWrittenFiles>();
    QStringList asked;
    auto answer = [&asked](bool yes) {
        return [&asked, yes](const QStringList &files) {
            asked << files.join('|');
            return yes;
        };
    };
    TMatroskaLinking opened(mltMediumMenu);
    opened.WrittenFiles = written;
    opened.ConfirmReplace = answer(true);
    ASSERT_TRUE(opened.ReadMenuConfig(main)) << opened.ErrorText.toStdString();
    ASSERT_TRUE(opened.MainFile);
    ASSERT_TRUE(opened.CreateMenuMediumLinking() && opened.SaveMainFile()) << opened.ErrorText.toStdString();
    ASSERT_EQ(asked.size(), 1); // the files beside it, from the earlier session
    EXPECT_FALSE(asked.first().contains(main));

    const QByteArray kept = testsupport::readFile(main);
    asked.clear();
    TMatroskaLinking later(mltMediumSimple);
    QStringList list = eps;
    ASSERT_TRUE(later.ReadFileList(list, true)) << later.ErrorText.toStdString();
    later.WrittenFiles = written;
    later.ConfirmReplace = answer(false);
    EXPECT_FALSE(later.CreateSimpleMediumLinking());
    EXPECT_TRUE(later.ReplaceDeclined);
    EXPECT_EQ(asked, QStringList{main});
    EXPECT_EQ(testsupport::readFile(main), kept);
}

TEST_F(LinkingPeers, SimpleMediumLinkingWithEditions)
{
    Episodes(3, {linkmedia::ChaptersXml({{"Intro", "Story"}}), QString(), linkmedia::ChaptersXml({{"Only"}})});
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("Mainmenu");
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumSimple);
    ASSERT_TRUE(job.ReadFolder(m_dir, true));
    ASSERT_TRUE(job.CreateSimpleMediumLinking()) << job.ErrorText.toStdString();
    ASSERT_TRUE(job.SaveMainFile()) << job.ErrorText.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir + "/Mainmenu_chapters.xml"));
    EXPECT_TRUE(QFile::exists(m_dir + "/Mainmenu_tags.xml"));

    TMkChapters chapters;
    TMkTags tags;
    Extract(m_dir + "/Mainmenu.mkv", chapters, tags);
    ASSERT_EQ(chapters.Count(), 4);
    QStringList editionUIDs;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(chapters.GetEdition(i)->FlagOrdered);
        editionUIDs << chapters.GetEdition(i)->EditionUID;
    }
    EXPECT_EQ(chapters.GetEdition(0)->Atoms.Count(), 4);
    EXPECT_EQ(chapters.GetEdition(0)->GetAtom(3)->SegmentUID.toLower(), job.GetFile(2)->SegmentUID);
    EXPECT_EQ(chapters.GetEdition(1)->Atoms.Count(), 2);
    QStringList titles = editionUIDs;
    tags.GetEditionTitles(titles);
    EXPECT_EQ(titles, QStringList({"Mainmenu", "ep1.mkv", "ep2.mkv", "ep3.mkv"}));
}

// A main play file made by its button first carries no configuration: the first save adds it
// (a replace by name used to fail with "No attachment matched" on every save), later ones
// replace it.
TEST_F(LinkingPeers, MenuConfigurationOfAMainFileMadeByItsButtonIsAddedThenReplaced)
{
    Episodes(2, {linkmedia::ChaptersXml({{"A1", "A2"}})});
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("Menu");
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumMenu);
    ASSERT_TRUE(job.ReadFolder(m_dir, true));
    ASSERT_TRUE(job.CreateMainPlayFile(0)) << job.ErrorText.toStdString();
    job.RunMenuAutoTask(matEditionPerFile_AllEditions, 0, 0, true);
    const QString main = m_dir + "/Menu.mkv";
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(job.CreateMenuMediumLinking()) << job.ErrorText.toStdString();
        ASSERT_TRUE(job.SaveMainFile()) << job.ErrorText.toStdString();
        const json id = Identify(main);
        ASSERT_EQ(id["attachments"].size(), 1u);
        EXPECT_EQ(id["attachments"][0]["file_name"], "Menu.mmmcfg");
        EXPECT_EQ(id["attachments"][0]["size"].get<qint64>(), job.MenuConfigText().size());
        job.RenameMenuEdition(0, QStringLiteral("Renamed"));
    }
}

TEST_F(LinkingPeers, MenuConfigurationAttachedReplacedAndRestored)
{
    Episodes(3, {linkmedia::ChaptersXml({{"A1", "A2"}, {"B1"}}), linkmedia::ChaptersXml({{"C1"}})});
    TLinkingSettings s;
    s.MainMkFile_NameOption = mnoFix;
    s.MainMkFile_Name = QStringLiteral("Menu");
    SetLinkingSettings(s);
    TMatroskaLinking job(mltMediumMenu);
    ASSERT_TRUE(job.ReadFolder(m_dir, true));
    job.RunMenuAutoTask(matEditionPerFile_AllEditions, 0, 0, true);
    job.SetMenuEditionRepeat(2, 2);
    job.SetDefaultMenuEdition(1);
    ASSERT_TRUE(job.CreateMenuMediumLinking()) << job.ErrorText.toStdString();
    EXPECT_EQ(job.ConfigAttachment.Task, matAdd);
    ASSERT_TRUE(job.SaveMainFile()) << job.ErrorText.toStdString();

    const QString main = m_dir + "/Menu.mkv";
    json id = Identify(main);
    ASSERT_EQ(id["attachments"].size(), 1u);
    EXPECT_EQ(id["attachments"][0]["description"], "Matroska Medium Menu Config");
    EXPECT_EQ(id["attachments"][0]["file_name"], "Menu.mmmcfg");
    const qint64 uid = id["attachments"][0]["properties"]["uid"].get<qint64>();

    // A second save replaces the attachment instead of adding one.
    job.RenameMenuEdition(0, QStringLiteral("Renamed"));
    ASSERT_TRUE(job.CreateMenuMediumLinking());
    ASSERT_TRUE(job.SaveMainFile()) << job.ErrorText.toStdString();
    id = Identify(main);
    ASSERT_EQ(id["attachments"].size(), 1u);
    EXPECT_EQ(id["attachments"][0]["size"].get<qint64>(), job.MenuConfigText().size());

    TMkChapters chapters;
    TMkTags tags;
    Extract(main, chapters, tags);
    ASSERT_EQ(chapters.Count(), 3);
    EXPECT_TRUE(chapters.GetEdition(1)->FlagDefault);
    EXPECT_EQ(chapters.GetEdition(0)->Atoms.Count(), 3); // B1, then A1 A2 of the same file
    EXPECT_EQ(chapters.GetEdition(2)->Atoms.Count(), 2); // ep3, completed with one chapter, twice

    // Restored from the main play file and from the configuration file (any case of the
    // extension): the same menu, the attachment found by its UID.
    QFile::copy(m_dir + "/Menu.mmmcfg", m_dir + "/Copy.MMMCFG");
    for (const QString &source : {main, m_dir + "/Copy.MMMCFG"}) {
        SCOPED_TRACE(source.toStdString());
        TMatroskaLinking back(mltMediumMenu);
        ASSERT_TRUE(back.ReadMenuConfig(source)) << back.ErrorText.toStdString();
        ASSERT_TRUE(back.MainFile);
        EXPECT_EQ(back.MainFile->Name, "Menu");
        EXPECT_EQ(back.Files.Count(), 3);
        EXPECT_EQ(back.ConfigAttachment.UID, quint64(uid));
        EXPECT_EQ(back.DefaultEditionIndex, 1);
        ASSERT_EQ(back.MenuEditions.Count(), 3);
        EXPECT_EQ(back.MenuEditions.At(0)->Name, "Renamed");
        EXPECT_EQ(back.MenuEditions.At(2)->Repeat, 2);
        EXPECT_EQ(back.MenuConfigText(), job.MenuConfigText());
        ASSERT_TRUE(back.CreateMenuMediumLinking());
        EXPECT_EQ(back.ConfigAttachment.Task, matReplaceByUID);
    }
}

TEST_F(LinkingPeers, ForeignConfigurationIsChecked)
{
    Episodes(2, {linkmedia::ChaptersXml({{"A1"}, {"A2"}})});
    TMatroskaLinking probe(mltMediumMenu);
    ASSERT_TRUE(probe.ReadFolder(m_dir, true));
    const QByteArray a = probe.GetFile(0)->SegmentUID.toUtf8(), b = probe.GetFile(1)->SegmentUID.toUtf8();
    struct Case {
        const char *what;
        QByteArray text;
        bool ok;
        int editions, defaultIndex;
        QList<QList<int>> played;
    };
    auto doc = [](const QByteArray &def, const QByteArray &editions) {
        return "{\"Matroska Medium Menu Config\": {\"version\": 0}, \"Default Edition Index\": " + def
               + ", \"Menu Editions\": {" + editions + "}, \"Main Menu File\": \"ffff\"}";
    };
    const Case cases[] = {
        {"repeated names and files survive",
         doc("1", "\"M\": {\"Repeat\": 1, \"Edition Files\": {\"" + a + "\": {\"File Edition Index\": 1}, \"" + a
                      + "\": {\"File Edition Index\": 0}}}, \"M\": {\"Repeat\": 3, \"Edition Files\": {\"" + b
                      + "\": {\"File Edition Index\": 0}}}"),
         true, 2, 1, {{1, 0}, {0}}},
        {"unknown files and editions out of range are dropped",
         doc("-4", "\"M\": {\"Repeat\": 1, \"Edition Files\": {\"" + b + "\": {\"File Edition Index\": 1}, \"0000\": "
                   "{\"File Edition Index\": 0}, \"" + a + "\": {\"File Edition Index\": -1}}}, \"N\": {\"Repeat\": 0, "
                   "\"Edition Files\": {\"" + b + "\": {\"File Edition Index\": 0}}}"),
         true, 1, 0, {{0}}},
        {"default beyond the editions", doc("1", "\"M\": {\"Repeat\": 1, \"Edition Files\": {\"" + a
                                                     + "\": {\"File Edition Index\": 0}}}"),
         true, 1, 0, {{0}}},
        {"not JSON", "{\"Menu Editions\": ", false, 0, 0, {}},
        {"wrong member type", doc("\"x\"", ""), false, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString cfg = m_dir + "/menu.mmmcfg";
        testsupport::writeFile(cfg, c.text);
        TMatroskaLinking job(mltMediumMenu);
        EXPECT_EQ(job.ReadMenuConfig(cfg), c.ok) << job.ErrorText.toStdString();
        EXPECT_EQ(job.ErrorText.isEmpty(), c.ok);
        if (!c.ok)
            continue;
        EXPECT_FALSE(job.MainFile);
        ASSERT_EQ(job.MenuEditions.Count(), c.editions);
        EXPECT_EQ(job.DefaultEditionIndex, c.defaultIndex);
        for (int i = 0; i < c.editions; ++i) {
            QList<int> played;
            for (const TMenuFile *f : job.MenuEditions.At(i)->Files)
                played << f->EditionIndex;
            EXPECT_EQ(played, c.played[i]);
        }
    }
    // The second member "N" of the dropped-entries case kept Repeat 0 as 1.
    TMatroskaLinking job(mltMediumMenu);
    testsupport::writeFile(m_dir + "/menu.mmmcfg",
                           doc("0", "\"N\": {\"Repeat\": 0, \"Edition Files\": {\"" + b + "\": {\"File Edition Index\": 0}}}"));
    ASSERT_TRUE(job.ReadMenuConfig(m_dir + "/menu.mmmcfg"));
    EXPECT_EQ(job.MenuEditions.At(0)->Repeat, 1);
}
