// The edition rules of the multi-MKV page on the job: deletes, moves and the default edition.
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "mktools/MultiMkvEditing.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A create-mode job with five segments and `editions` editions of segments {0, 1}.
std::unique_ptr<TMultiMKV> JobWith(int editions)
{
    auto job = std::make_unique<TMultiMKV>(false);
    for (int i = 0; i < 5; ++i) {
        auto p = std::make_unique<TSegmentPart>();
        p->Name = QStringLiteral("S%1").arg(i + 1);
        job->Parts.Append(std::move(p));
    }
    for (int e = 0; e < editions; ++e)
        AddEditionOfParts(*job, {0, 1});
    return job;
}

QStringList Names(const TMultiMKV &job)
{
    QStringList names;
    for (int i = 0; i < job.EditionCount(); ++i)
        names << job.GetEdition(i)->Name;
    return names;
}

} // namespace

TEST(MultiMkvEditing, NewEditionsAreNumberedAndKeepTheSelectionOrder)
{
    auto job = JobWith(2);
    TMultiEdition *e = AddEditionOfParts(*job, {3, 0, 42, 2});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Name, LangComponentText(79) + " 3");
    ASSERT_EQ(e->Count(), 3);
    EXPECT_EQ(e->GetPart(0)->Name, "S4");
    EXPECT_EQ(e->GetPart(2)->Name, "S3");
    EXPECT_EQ(AddEditionOfParts(*job, {}), nullptr);
    EXPECT_EQ(job->EditionCount(), 3);
}

TEST(MultiMkvEditing, DeletingKeepsTheRightDefaultEdition)
{
    struct Case {
        int editions;
        int defaultEdition;
        int deleted;
        TDeleteResult result;
        int defaultAfter;
        int countAfter;
    };
    const Case cases[] = {
        {3, 2, 2, TDeleteResult::Deleted, 0, 2},  // the default goes: the first becomes it
        {3, 2, 0, TDeleteResult::Deleted, 1, 2},  // one before it: the same edition stays default
        {3, 1, 2, TDeleteResult::Deleted, 1, 2},  // one after it: nothing moves
        {1, 0, 0, TDeleteResult::Cleared, 0, 0},  // the only edition: all cleared
        {2, 1, 5, TDeleteResult::Nothing, 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.editions << "/" << c.defaultEdition << "/" << c.deleted);
        auto job = JobWith(c.editions);
        job->DefaultEdition = c.defaultEdition;
        const QString defaultName = Names(*job).value(c.defaultEdition);
        EXPECT_EQ(DeleteEditionElement(*job, c.deleted, -1), c.result);
        EXPECT_EQ(job->DefaultEdition, c.defaultAfter);
        EXPECT_EQ(job->EditionCount(), c.countAfter);
        if (c.result == TDeleteResult::Deleted && c.deleted != c.defaultEdition) {
            EXPECT_EQ(Names(*job).value(job->DefaultEdition), defaultName);
        }
    }
}

TEST(MultiMkvEditing, TheLastSegmentOfAnEditionIsKept)
{
    auto job = JobWith(1);
    EXPECT_EQ(DeleteEditionElement(*job, 0, 1), TDeleteResult::Deleted);
    EXPECT_EQ(DeleteEditionElement(*job, 0, 0), TDeleteResult::LastSegmentRefused);
    ASSERT_EQ(job->GetEdition(0)->Count(), 1);
    // The segment stays one of the job's.
    EXPECT_EQ(job->PartCount(), 5);
}

TEST(MultiMkvEditing, MovingAnEditionTakesTheDefaultWithIt)
{
    struct Case {
        int from, to, defaultBefore, defaultAfter;
    };
    const Case cases[] = {
        {3, 0, 3, 0}, // the default to the top stays default
        {0, 3, 2, 1}, // one from before it to behind it
        {3, 1, 2, 3}, // one from behind it to before it
        {0, 1, 3, 3}, // both on one side
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        auto job = JobWith(4);
        job->DefaultEdition = c.defaultBefore;
        const QString name = Names(*job).value(c.defaultBefore);
        ASSERT_TRUE(MoveEdition(*job, c.from, c.to));
        EXPECT_EQ(job->DefaultEdition, c.defaultAfter);
        EXPECT_EQ(Names(*job).value(job->DefaultEdition), name);
    }
    auto job = JobWith(2);
    EXPECT_FALSE(MoveEdition(*job, 0, 2));
}

TEST(MultiMkvEditing, PathEditsRefuseFileUrlsAndJoinListsMatroskaFiles)
{
    EXPECT_TRUE(IsRefusedPathText("file:///home/a/film.mkv"));
    EXPECT_TRUE(IsRefusedPathText("x file:///"));
    EXPECT_FALSE(IsRefusedPathText("/home/a/file:/film.mkv"));
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv-folder"));
    for (const char *n : {"b.mkv", "a.mka", "c.txt", "d.mk3d"}) {
        QFile f(dir + "/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir).mkdir("sub.mkv");
    EXPECT_EQ(MatroskaFilesOfFolder(dir), (QStringList{dir + "/a.mka", dir + "/b.mkv", dir + "/d.mk3d"}));
    EXPECT_EQ(MatroskaFilesOfFolder(dir + "/"), MatroskaFilesOfFolder(dir));
}
