// Chapters and tags the reader refuses are taken whole or not at all: the tree read into stays
// as it was, appended to or opened over.
#include "common/DamagedMatroska.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "sources/MatroskaReader.h"

#include <gtest/gtest.h>

namespace {

using damagedmkv::TDamaged;
using damagedmkv::TRefused;

// The tree is compared as the XML it would be saved as, so a change to anything the save writes
// shows up, not just a changed count.
QString TreeText(TMkChapters &chapters)
{
    QString text;
    EXPECT_TRUE(SaveChaptersXmlText(chapters, text)) << text.toStdString();
    return text;
}

QString TreeText(TMkTags &tags)
{
    QString text;
    EXPECT_TRUE(SaveTagsXmlText(&tags, text)) << text.toStdString();
    return text;
}

} // namespace

// Each damaged file is read twice, with append on and off, each time into newly filled trees, so
// an earlier refusal cannot affect the next check.
TEST(MatroskaRefusedReadsTest, ARefusedReadLeavesTheTreeAsItWas)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir(QStringLiteral("refused_reads"));
    const QString sound = damagedmkv::SoundContent(dir, QStringLiteral("sound.mkv"));
    ASSERT_FALSE(sound.isEmpty());
    const struct
    {
        const char *Name;
        TDamaged Which;
        TRefused How;
    } files[] = {
        {"chapters nested one level too deep", TDamaged::Chapters, TRefused::DeepNesting},
        {"ChapString longer than its display", TDamaged::Chapters, TRefused::OversizedString},
        {"simple tags nested one level too deep", TDamaged::Tags, TRefused::DeepNesting},
        {"TagString longer than its simple tag", TDamaged::Tags, TRefused::OversizedString},
    };
    int n = 0;
    for (const auto &f : files) {
        // The counter gives each damaged file a name of its own in the shared directory.
        const QString file = damagedmkv::RefusedContent(dir, QStringLiteral("damaged%1.mkv").arg(++n), f.Which, f.How);
        ASSERT_FALSE(file.isEmpty()) << f.Name;
        for (const bool append : {true, false}) {
            SCOPED_TRACE(std::string(f.Name) + (append ? ", appended" : ", opened over a tree"));
            // The tree holds the sound file's chapters and tags, as an open tab does.
            TMatroska_Parser good(sound, {mptChaps, mptTags});
            TMkChapters chapters;
            TMkTags tags;
            ASSERT_TRUE(good.GetChapters(chapters, false)) << good.ErrorText.toStdString();
            ASSERT_TRUE(good.GetTags(tags, false)) << good.ErrorText.toStdString();
            // There has to be something to lose: with empty trees the comparisons at the end would
            // hold even if a refused read cleared them.
            ASSERT_EQ(chapters.Count(), 1);
            ASSERT_EQ(tags.Count(), 1);
            // Taken after the sound read and before the refused one, as the state both trees must
            // still be in.
            const QString chaptersBefore = TreeText(chapters);
            const QString tagsBefore = TreeText(tags);

            TMatroska_Parser reader(file, {mptChaps, mptTags});
            // These checks make sure the refusal comes from the damaged content: the segment and
            // its chapters or tags were found, so the failure is not that of an unreadable or
            // empty file.
            ASSERT_TRUE(reader.SegmentFound) << reader.ErrorText.toStdString();
            if (f.Which == TDamaged::Chapters) {
                ASSERT_TRUE(reader.ChaptersFound);
                EXPECT_FALSE(reader.GetChapters(chapters, append));
            } else {
                ASSERT_TRUE(reader.TagsFound);
                EXPECT_FALSE(reader.GetTags(tags, append));
            }
            EXPECT_FALSE(reader.ErrorText.isEmpty());
            // Both trees are compared although just one was read into, so a refusal that touches
            // the other one is noticed too.
            EXPECT_EQ(TreeText(chapters), chaptersBefore);
            EXPECT_EQ(TreeText(tags), tagsBefore);
        }
    }
}
