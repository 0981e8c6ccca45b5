// The linking page's reader over real Matroska files: it reads into the job, reports its
// cluster scans and hands over once; cancelled in the middle of a scan it stops there and
// hands nothing over.
#include "LinkingTestMedia.h"
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "mktools/LinkingReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

namespace {

class RecordingPage : public QObject, public IMenuReaderPage
{
public:
    QStringList Statuses;
    int Finished = 0;
    void ShowReaderStatus(const TMenuThread *, const QString &text) override { Statuses << text; }
    void ReadFinished(const TMenuThread *) override { ++Finished; }
};

// An episode of many small clusters, so that a cluster scan reports several times.
QString ClusteredEpisode(const QString &folder, const QString &name)
{
    const QString source = linkmedia::Source();
    if (source.isEmpty())
        return {};
    const QString out = folder + QLatin1Char('/') + name;
    return testsupport::runTool("mkvmerge", {"-q", "-o", out, "--cluster-length", "100ms", source}) == 0 ? out
                                                                                                     : QString();
}

class LinkingReader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLanguage(QStringLiteral("eng_def"));
        m_saved = LinkingSettings();
        // Video times only from a scan of the clusters.
        SetVidTimes_StatsTags(false);
        SetVidTimes_Clusters(true);
    }
    void TearDown() override { SetLinkingSettings(m_saved); }

    // Starts the reader and runs the event loop until it has ended.
    bool runToEnd(TMenuThread *reader)
    {
        bool ended = false;
        QObject::connect(reader, &TWorkerThread::Ended, &page, [&ended] { ended = true; });
        reader->start();
        QDeadlineTimer deadline(120000);
        while (!ended && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ended;
    }
    TMenuThread *makeReader(TMatroskaLinking &job, const QString &folder)
    {
        auto *reader = new TMenuThread(&page, &page);
        reader->Job = &job;
        reader->SourceFolder = folder;
        reader->ReportClusters = true;
        return reader;
    }

    RecordingPage page;

private:
    TLinkingSettings m_saved;
};

TEST_F(LinkingReader, ReadsTheFolderReportsClustersAndHandsOverOnce)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("reader");
    ASSERT_FALSE(ClusteredEpisode(dir, "E01.mkv").isEmpty());
    ASSERT_FALSE(ClusteredEpisode(dir, "E02.mkv").isEmpty());
    TMatroskaLinking job(mltMediumMenu);
    TMenuThread *reader = makeReader(job, dir);
    bool result = false;
    QObject::connect(reader, &TWorkerThread::Ended, &page, [reader, &result] { result = reader->ReadResult; });
    ASSERT_TRUE(runToEnd(reader));
    EXPECT_TRUE(result) << job.ErrorText.toStdString();
    EXPECT_EQ(page.Finished, 1);
    ASSERT_EQ(job.Files.Count(), 2);
    EXPECT_TRUE(job.GetFile(0)->VideoTimesKnown);
    EXPECT_TRUE(job.GetFile(1)->VideoTimesKnown);
    EXPECT_TRUE(page.Statuses.contains("Cluster analysis: E01.mkv"));
    EXPECT_FALSE(page.Statuses.filter("Cluster analysis: E02.mkv -> Cluster: ").isEmpty()) << page.Statuses.join('|').toStdString();
    // The handlers belonged to the run.
    EXPECT_FALSE(job.OnFile);
    EXPECT_FALSE(job.OnProgress);
    EXPECT_EQ(job.CancelToken, nullptr);
}

TEST_F(LinkingReader, CancelInTheMiddleOfAClusterScanStopsWithoutHandOver)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("reader-cancel");
    ASSERT_FALSE(ClusteredEpisode(dir, "E01.mkv").isEmpty());
    ASSERT_FALSE(ClusteredEpisode(dir, "E02.mkv").isEmpty());
    TMatroskaLinking job(mltMediumSimple);
    TMenuThread *reader = makeReader(job, dir);
    int reports = 0;
    // The page's reset arrives while the first file's scan is at its second cluster.
    reader->OnClusterReport = [reader, &reports](qint32) {
        if (++reports == 2)
            reader->RequestCancel();
    };
    ASSERT_TRUE(runToEnd(reader));
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(job.Cancelled);
    EXPECT_EQ(page.Finished, 0);
    EXPECT_EQ(job.Files.Count(), 0);
}

TEST_F(LinkingReader, OneFileEndsWithAFailedRead)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir("reader-one");
    ASSERT_FALSE(ClusteredEpisode(dir, "E01.mkv").isEmpty());
    TMatroskaLinking job(mltHard);
    TMenuThread *reader = makeReader(job, dir);
    bool result = true;
    QObject::connect(reader, &TWorkerThread::Ended, &page, [reader, &result] { result = reader->ReadResult; });
    ASSERT_TRUE(runToEnd(reader));
    // The page decides what to say: no error text and fewer than two files.
    EXPECT_FALSE(result);
    EXPECT_EQ(page.Finished, 1);
    EXPECT_TRUE(job.ErrorText.isEmpty());
}

} // namespace
