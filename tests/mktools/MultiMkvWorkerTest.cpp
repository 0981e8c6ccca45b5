// The multi-MKV worker: a split of a real multi-MKV file by real mkvmerge and mkvpropedit, the
// question in the window before an output that cannot be kept gets its chapters, the log lines
// of every exit code and the progress of a scripted mkvmerge, and the cancel of a join whose
// mkvmerge hangs.
#include "MultiMkvTestSupport.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "mktools/MultiMkvWorker.h"
#include "sources/tools/MKVToolNix.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <gtest/gtest.h>

using namespace mmkv;

namespace {

QString D(int id)
{
    return LangDialogText(id);
}

class MultiMkvRecordingPage : public IMultiMKVWorkerPage
{
public:
    QStringList Log;
    QStringList Output;
    QStringList Progress; // what went in place of the last line or to the status bar
    QStringList Errors;
    QList<int> Joins;
    int SplitEnds = 0;
    bool OnMainThread = true;

    void AddLogLine(const QString &line) override { check(); Log << line; }
    void ReplaceLastLogLine(const QString &line) override
    {
        check();
        if (!Log.isEmpty())
            Log.removeLast();
        Log << line;
    }
    void ShowOutput(const QString &chunk, bool) override
    {
        check();
        Output << chunk;
        const QString p = MultiMkvProgressText(chunk);
        if (!p.isEmpty())
            Progress << p;
    }
    void JoinFinished(int code, const QString &why) override
    {
        check();
        Joins << code;
        Errors << why;
    }
    void SplitFinished(const QString &failure) override
    {
        check();
        ++SplitEnds;
        SplitFailure = failure;
    }
    QString SplitFailure;
    // Before an output that cannot be kept is written: the questions put and the answer given.
    QStringList Questions;
    bool Answer = false;
    bool ConfirmUnguarded(const QString &file, const QString &why) override
    {
        check();
        Questions << file + QStringLiteral(": ") + why;
        return Answer;
    }

private:
    void check() { OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread(); }
};

bool RunToEnd(TMT_MultiMKVThread *w, int ms = 180000)
{
    QPointer<TMT_MultiMKVThread> guard(w);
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

// A multi-MKV "Film.mkv" over the segment fixture (0-1, 1-2, 2-3, 3-4, 4-6.5 s) with these
// editions by segment numbers, read back in split mode.
std::shared_ptr<TMultiMKV> SplitJob(const QList<QList<int>> &editions)
{
    const QString segments = discfix::MkvWithSegmentChapters(nullptr);
    if (segments.isEmpty())
        return nullptr;
    const QString film = CopyInto(segments, testsupport::makeTempDir(QStringLiteral("multimkv-worker")),
                                  QStringLiteral("Film.mkv"));
    {
        TMultiMKV create(false);
        if (!create.ReadSource(film))
            return nullptr;
        int n = 0;
        for (const QList<int> &parts : editions) {
            TMultiEdition *e = create.AddMultiEdition();
            e->Name = QStringLiteral("Cut %1").arg(++n);
            for (int p : parts)
                e->AddPart(create.GetPart(p - 1));
        }
        create.ChapterOption = mcoParts;
        if (!create.WriteChaptersAndTags(QString()))
            return nullptr;
    }
    auto job = std::make_shared<TMultiMKV>(true);
    if (!job->ReadSource(film))
        return nullptr;
    return job;
}

} // namespace

TEST(MultiMkvWorker, ProgressIsTheLastLineUpToItsPercentSign)
{
    struct Case {
        const char *chunk;
        const char *progress;
    };
    const Case cases[] = {
        {"Progress: 45%\n", "Progress: 45%"},
        {"Multiplexing\nProgress: 45% done", "Progress: 45%"},
        {"\rProgress: 12%\rProgress: 45%\r", "Progress: 45%"},
        {"Progress: 100%\nThe cue entries are written.\n", ""},
        {"", ""},
        {"Progress: 5%% odd", "Progress: 5%"},
        // Its GUI mode: the figure in the window's words, whatever language mkvmerge speaks.
        {"#GUI#progress 34%\n", "Progress: 34%"},
        {"\xbb""a.mkv\xab: Demultiplexer\n#GUI#progress 7%\r#GUI#progress 8%\r", "Progress: 8%"},
        {"#GUI#progress 100%\nDie Cue-Eintr\xe4ge werden geschrieben\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chunk);
        EXPECT_EQ(MultiMkvProgressText(QString::fromLatin1(c.chunk)), QString::fromLatin1(c.progress));
    }
    // In the German window the word is ours in German.
    SetLanguage(QStringLiteral("ger_def"));
    const QString german = MultiMkvProgressText(QStringLiteral("#GUI#progress 34%"));
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(german, QStringLiteral("Fortschritt: 34%"));
}

TEST(MultiMkvWorker, SplitsTheSelectedEditionsOfARealFile)
{
    // Edition 1 is one range (plain cut), edition 2 plays segment 4 before segment 1 (cut apart,
    // then joined), edition 3 is not selected.
    auto job = SplitJob({{1, 2}, {4, 1}, {5}});
    if (!job)
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    ASSERT_EQ(job->EditionCount(), 3);
    job->GetEdition(2)->Selected = false;
    job->SplitOption = msoEditions;
    ASSERT_TRUE(job->SplitEditions()) << job->ErrorText.toStdString();
    ASSERT_EQ(job->GetEdition(1)->Task, mstSplitAndJoin);

    MultiMkvRecordingPage page;
    QObject receiver;
    auto *w = new TMT_MultiMKVThread(&page, &receiver);
    w->Job = job;
    w->SplitTask = true;
    ASSERT_TRUE(RunToEnd(w));
    EXPECT_TRUE(page.OnMainThread);
    EXPECT_EQ(page.SplitEnds, 1);
    const QString first = D(244) + " 1\n" + D(250) + ": " + job->GetEdition(0)->SplitMap;
    ASSERT_TRUE(page.Log.contains(first)) << page.Log.join('|').toStdString();
    EXPECT_FALSE(page.Log.join('|').contains(D(244) + " 3"));
    // Edition 2: its parts are extracted, then joined.
    const int second = page.Log.indexOf(D(244) + " 2\n" + D(250) + ": " + job->GetEdition(1)->SplitMap);
    ASSERT_GE(second, 0);
    const QStringList tail = page.Log.mid(second + 1);
    ASSERT_GE(tail.size(), 5) << page.Log.join('|').toStdString();
    EXPECT_EQ(tail[0], D(245));
    EXPECT_EQ(tail[1], D(249));
    EXPECT_EQ(tail[2], D(246));
    EXPECT_EQ(tail[3], D(131));
    EXPECT_EQ(tail[4], D(247));
    EXPECT_FALSE(page.Output.isEmpty());

    const TFileInfo one = Inspect(job->EditionOutputFile(*job->GetEdition(0)));
    ASSERT_TRUE(one.Ok);
    EXPECT_NEAR(double(one.Duration), 2.0 * Sec, 0.25 * Sec);
    const TFileInfo two = Inspect(job->EditionOutputFile(*job->GetEdition(1)));
    ASSERT_TRUE(two.Ok);
    EXPECT_NEAR(double(two.Duration), 2.0 * Sec, 0.25 * Sec);
    EXPECT_FALSE(QFileInfo::exists(job->EditionOutputFile(*job->GetEdition(2))));
}

// A source with an attachment of more than 64 MiB passes it on to its cuts, of which nothing is
// then kept before mkvpropedit writes: the worker asks in the window and waits for the answer.
TEST(MultiMkvWorker, ACutThatCannotBeKeptGetsItsChaptersOnlyWhenTheWindowSaysSo)
{
    auto job = SplitJob({{1, 2}, {2, 3}});
    if (!job)
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    ASSERT_EQ(job->EditionCount(), 2);
    job->GetEdition(0)->Selected = false;
    const QString big = testsupport::makeTempDir(QStringLiteral("multimkv-big")) + QStringLiteral("/big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(64 * 1024 * 1024 + 1));
    }
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvpropedit"), {job->SourceFile, QStringLiteral("--add-attachment"), big}), 0);
    QFile::remove(big);
    job->SplitOption = msoEditions;
    ASSERT_TRUE(job->SplitEditions()) << job->ErrorText.toStdString();
    const TMultiEdition &later = *job->GetEdition(1);
    ASSERT_EQ(later.Task, mstSplitAddChapters);
    const QString cut = job->EditionOutputFile(later);
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        MultiMkvRecordingPage page;
        page.Answer = answer;
        QObject receiver;
        auto *w = new TMT_MultiMKVThread(&page, &receiver);
        w->Job = job;
        w->SplitTask = true;
        ASSERT_TRUE(RunToEnd(w));
        EXPECT_TRUE(page.OnMainThread);
        ASSERT_EQ(page.Questions.size(), 1);
        EXPECT_TRUE(page.Questions[0].startsWith(cut + QStringLiteral(": "))) << page.Questions[0].toStdString();
        EXPECT_TRUE(page.Questions[0].contains(QStringLiteral("64 MiB"))) << page.Questions[0].toStdString();
        const QString declined = OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined."));
        EXPECT_EQ(page.Log.contains(declined), !answer) << page.Log.join('|').toStdString();
        const TFileInfo info = Inspect(cut);
        ASSERT_TRUE(info.Ok);
        EXPECT_EQ(info.ChapterNames.isEmpty(), !answer) << info.ChapterNames.join('|').toStdString();
    }
}

TEST(MultiMkvWorker, ExitCodesGiveTheirLogLinesAndProgressReplacesTheLastLine)
{
    REQUIRE_FAKETOOL();
    auto job = SplitJob({{1, 2}, {3, 4}});
    if (!job)
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    job->SplitOption = msoEditions;
    ASSERT_TRUE(job->SplitEditions()) << job->ErrorText.toStdString();
    FakeToolDir mtx(QStringLiteral("mtx"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    struct Case {
        int code;
        bool writes; // mkvmerge writes its output
        QString last;
        QString said; // mkvmerge's error line in its GUI mode
        QString reason; // the log line after the last
    };
    const Case cases[] = {
        {0, true, D(131), {}, {}},
        {1, true, D(131) + "  --->   " + D(170), {}, {}},
        // Refused: its own reason follows.
        {2, false, D(141), "#GUI#error The width of the two tracks is different: 96 and 64", "The width of the two tracks is different: 96 and 64"},
        {2, false, D(141), {}, OwnText(QStringLiteral("mkvmerge ended with exit code %1.")).arg(2)},
        // Ended well and wrote nothing (a range without a key frame): no edition was made.
        {0, false, D(141), {}, OwnText(QStringLiteral("mkvmerge ended without an error but wrote no file."))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // The progress line last: a piece that ends with another line shows no progress.
        QStringList script;
        if (c.writes)
            script << "write after:--output cut";
        if (!c.said.isEmpty())
            script << "out " + c.said;
        script << "out Progress: 45%";
        ASSERT_TRUE(mtx.install("mkvmerge", script + QStringList{"exit " + QString::number(c.code)}));
        SetMTXPath(QString());
        SetMTXPath(mtx.path());
        MultiMkvRecordingPage page;
        QObject receiver;
        auto *w = new TMT_MultiMKVThread(&page, &receiver);
        w->Job = job;
        w->SplitTask = true;
        ASSERT_TRUE(RunToEnd(w));
        EXPECT_TRUE(page.Progress.contains("Progress: 45%"));
        const QStringList wanted = {D(244) + " 1\n" + D(250) + ": " + job->GetEdition(0)->SplitMap, D(245),
                                    c.last};
        ASSERT_GE(page.Log.size(), 3);
        EXPECT_EQ(page.Log.mid(0, 3), wanted) << page.Log.join('|').toStdString();
        if (!c.reason.isEmpty())
            EXPECT_TRUE(page.Log.value(3).startsWith(c.reason + "\n\n")) << page.Log.join('|').toStdString();
        // A failed edition does not stop the next one.
        EXPECT_TRUE(page.Log.join('|').contains(D(244) + " 2"));
        // Only an edition that was made is said to be extracted.
        EXPECT_EQ(page.Log.contains(D(247)), c.writes) << page.Log.join('|').toStdString();
    }
    SetMTXPath(DefaultMTXFolder);
}

TEST(MultiMkvWorker, CancelEndsAHangingJoinAndStillFinishesIt)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("mtxhang"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install("mkvmerge", {"write after:--output half", "out #GUI#progress 10%", "hang"}));
    SetMTXPath(DefaultMTXFolder);
    SetMTXPath(mtx.path());
    MultiMkvRecordingPage page;
    QObject receiver;
    auto *w = new TMT_MultiMKVThread(&page, &receiver);
    const QString folder = testsupport::makeTempDir(QStringLiteral("multimkv-join"));
    const QString output = folder + "/a_Final.mkv";
    ASSERT_TRUE(testsupport::writeFile(folder + "/mtxOptionsJoin.json",
                                       "[\"--ui-language\",\"en_US\",\"--output\",\"" + output.toUtf8() + "\"]"));
    w->JoinFolder = folder;
    QPointer<TMT_MultiMKVThread> guard(w);
    bool ended = false;
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
    w->start();
    QDeadlineTimer started(30000);
    while (page.Progress.isEmpty() && !started.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(page.Progress.value(0), OwnText("Progress: %1").arg("10%"));
    w->RequestCancel();
    // Hang guard only: the tool is ended within one read cycle.
    QDeadlineTimer deadline(10000);
    while ((guard || !ended) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ASSERT_TRUE(ended);
    ASSERT_EQ(page.Joins.size(), 1);
    EXPECT_EQ(page.Joins[0], -1);
    // mkvmerge wrote aside, and what it wrote is gone: no cut file under the result's name.
    const QStringList call = mtx.calls("mkvmerge").value(0);
    EXPECT_EQ(call.mid(0, 4), QStringList({"--gui-mode", "--ui-language", "en_US", "--output"}));
    EXPECT_TRUE(call.value(4).startsWith(SaveTempPrefix(output))) << call.join(' ').toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"mtxOptionsJoin.json"});
    // A stop is no failure to explain.
    EXPECT_EQ(page.Errors, QStringList{QString()});
    SetMTXPath(DefaultMTXFolder);
}

// A split that fails while mkvmerge writes (a full disk, say) leaves the cut of an earlier split
// that the user was asked to replace as it was, nothing aside, and says so in the log.
TEST(MultiMkvWorker, AFailedSplitKeepsTheEarlierCutAndLeavesNothingAside)
{
    REQUIRE_FAKETOOL();
    auto job = SplitJob({{1, 2}, {3, 4}});
    if (!job)
        GTEST_SKIP() << "mkvtoolnix or ffmpeg missing";
    job->GetEdition(1)->Selected = false;
    job->SplitOption = msoEditions;
    ASSERT_TRUE(job->SplitEditions()) << job->ErrorText.toStdString();
    const QString cut = job->EditionOutputFile(*job->GetEdition(0));
    ASSERT_TRUE(testsupport::writeFile(cut, "the earlier cut"));
    const QStringList listed = QDir(QFileInfo(cut).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    FakeToolDir mtx(QStringLiteral("mtxfull"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install("mkvmerge", {"write after:--output half", "out #GUI#error The drive may be full.", "exit 2"}));
    SetMTXPath(QString());
    SetMTXPath(mtx.path());
    MultiMkvRecordingPage page;
    QObject receiver;
    auto *w = new TMT_MultiMKVThread(&page, &receiver);
    w->Job = job;
    w->SplitTask = true;
    ASSERT_TRUE(RunToEnd(w));
    SetMTXPath(DefaultMTXFolder);
    EXPECT_EQ(testsupport::readFile(cut), "the earlier cut");
    EXPECT_EQ(QDir(QFileInfo(cut).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), listed);
    const QString said = "The drive may be full.\n\n" + OwnText("\"%1\" was not made; nothing of it is left.").arg(cut) + "\n\n"
                         + OwnText("The file is unchanged.");
    EXPECT_TRUE(page.Log.contains(said)) << page.Log.join('|').toStdString();
}

// The join's result replaces only the file the question about it saw: one another program saved
// under that name while the question showed (or made where there was none) stays, and the join
// says so; the file the question saw is replaced.
TEST(MultiMkvWorker, TheJoinReplacesOnlyTheResultTheQuestionSaw)
{
    REQUIRE_FAKETOOL();
    FakeToolDir mtx(QStringLiteral("mtxjoinasked"));
    for (const char *p : {"mkvextract", "mkvpropedit"})
        ASSERT_TRUE(mtx.install(QString::fromLatin1(p)));
    ASSERT_TRUE(mtx.install("mkvmerge", {"write after:--output joined", "exit 0"}));
    SetMTXPath(DefaultMTXFolder);
    SetMTXPath(mtx.path());
    const struct {
        const char *Name;
        bool ThereWhenAsked;
        bool OtherProgramMeanwhile;
        QByteArray Expected;
    } cases[] = {
        {"the file asked about", true, false, "joined"},
        {"saved by another program while asked", true, true, "another program's"},
        {"made by another program while asked", false, true, "another program's"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString folder = testsupport::makeTempDir(QStringLiteral("multimkv-join-asked"));
        for (const char *name : {"a.mkv", "b.mkv"})
            ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, QByteArray("x")));
        const QString output = folder + "/a_Final.mkv";
        if (c.ThereWhenAsked)
            ASSERT_TRUE(testsupport::writeFile(output, "the earlier join"));
        QString planned, error;
        TSaveOver asked;
        ASSERT_TRUE(JoinFilesFinal(nullptr, {folder + "/a.mkv", folder + "/b.mkv"}, planned, error,
                                   [&](const QStringList &) {
                                       if (c.OtherProgramMeanwhile) {
                                           testsupport::writeFile(output + ".other", "another program's");
                                           QFile::remove(output);
                                           QFile::rename(output + ".other", output);
                                       }
                                       return true;
                                   },
                                   &asked))
            << error.toStdString();
        if (!c.ThereWhenAsked && c.OtherProgramMeanwhile)
            // Nothing was there to ask about: the question is not asked, the file made "meanwhile" now.
            ASSERT_TRUE(testsupport::writeFile(output, "another program's"));
        ASSERT_EQ(planned, output);
        MultiMkvRecordingPage page;
        QObject receiver;
        auto *w = new TMT_MultiMKVThread(&page, &receiver);
        w->JoinFolder = folder;
        w->JoinOver = asked;
        ASSERT_TRUE(RunToEnd(w));
        EXPECT_EQ(testsupport::readFile(output), c.Expected);
        ASSERT_EQ(page.Joins.size(), 1);
        EXPECT_EQ(page.Joins[0] == 0, c.Expected == "joined") << page.Errors.join('|').toStdString();
    }
    SetMTXPath(DefaultMTXFolder);
}
