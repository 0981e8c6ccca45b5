// The shipped empty VobSub pair: written to the user's data folder from the copy compiled in,
// readable by mkvmerge; files of the user's own choice are never written.
#include "common/TestSupport.h"
#include "disc2mkv/DvdDummySubtitle.h"
#include "sources/tools/MKVToolNix.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// XDG_DATA_HOME of a test, restored afterwards.
class DataHome
{
public:
    explicit DataHome(const QString &folder) : m_old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", folder.toUtf8()); }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }

private:
    QByteArray m_old;
};

QByteArray Resource(const char *name)
{
    QFile f(QStringLiteral(":/data/disc2mkv/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DvdDummySubtitle, WrittenOnFirstUseIntoTheUsersDataFolder)
{
    const QString home = testsupport::makeTempDir(QStringLiteral("dummyhome"));
    DataHome guard(home);
    const QString idx = DefaultDummySubtitle();
    EXPECT_EQ(idx, home + QStringLiteral("/Morvane/DVD/dummy.idx"));
    EXPECT_FALSE(QFileInfo::exists(idx));
    QString error;
    ASSERT_TRUE(ProvideDummySubtitle(idx, error)) << error.toStdString();
    const QString sub = home + QStringLiteral("/Morvane/DVD/dummy.sub");
    EXPECT_EQ(testsupport::readFile(idx), Resource("dummy.idx"));
    EXPECT_EQ(testsupport::readFile(sub), Resource("dummy.sub"));
    EXPECT_FALSE(Resource("dummy.sub").isEmpty());

    // A pair that is there stays as it is (the user may have replaced it).
    ASSERT_TRUE(testsupport::writeFile(sub, "own"));
    EXPECT_TRUE(ProvideDummySubtitle(idx, error));
    EXPECT_EQ(testsupport::readFile(sub), QByteArray("own"));
    // Half a pair is made whole again.
    ASSERT_TRUE(QFile::remove(sub));
    EXPECT_TRUE(ProvideDummySubtitle(idx, error));
    EXPECT_EQ(testsupport::readFile(sub), Resource("dummy.sub"));

    // A file of the user's choice that is missing is reported, not made.
    const QString own = home + QStringLiteral("/mine/dummy.idx");
    EXPECT_FALSE(ProvideDummySubtitle(own, error));
    EXPECT_EQ(error, own);
    EXPECT_FALSE(QFileInfo::exists(own));
}

TEST(DvdDummySubtitle, MkvmergeReadsTheShippedPair)
{
    if (testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty())
        GTEST_SKIP() << "mkvmerge missing";
    const QString home = testsupport::makeTempDir(QStringLiteral("dummyhome"));
    DataHome guard(home);
    QString error;
    ASSERT_TRUE(ProvideDummySubtitle(DefaultDummySubtitle(), error)) << error.toStdString();
    TMTX mtx;
    ASSERT_TRUE(mtx.IdentifyFull(DefaultDummySubtitle())) << mtx.ErrorText.toStdString();
    ASSERT_EQ(mtx.Identify.Tracks.size(), 1);
    EXPECT_EQ(mtx.Identify.Tracks.first().Codec, QStringLiteral("VobSub"));
}
