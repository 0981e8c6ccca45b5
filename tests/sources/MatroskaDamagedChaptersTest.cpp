// A Chapters element whose size field is broken: what mkvmerge and mkvextract read of it is read
// here too, and said to be damaged; what cannot be read is an error naming the element and its
// position, never a file without chapters.
#include "common/DamagedMatroska.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using damagedmkv::TPlace;

struct TDamagedChaptersCase
{
    const char *Name;
    TPlace Place;
    qint64 DeclaredSize; // 0: the true size
    int CutBytes;
    bool ExtractReads; // mkvextract reads the chapters whole (mkvmerge -J counts them where we read them)
    bool Readable;
};

TEST(MatroskaDamagedChaptersTest, ReadWholeLikeThePeersOrRefusedWithTheElementAndPosition)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const TDamagedChaptersCase cases[] = {
        {"true size, last element", TPlace::AtEnd, 0, 0, true, true},
        {"1 GiB, last element", TPlace::AtEnd, qint64(1) << 30, 0, true, true},
        {"1 GiB, before the clusters", TPlace::InPlace, qint64(1) << 30, 0, false, true},
        {"8 bytes short of the file end", TPlace::AtEnd, 0, 8, false, false},
        {"1 GiB, cut inside the edition", TPlace::AtEnd, qint64(1) << 30, 10, false, false},
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("damaged_chapters"));
    int n = 0;
    for (const TDamagedChaptersCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = damagedmkv::ChaptersWithSize(dir, QStringLiteral("case%1.mkv").arg(++n), c.Place,
                                                           c.DeclaredSize, c.CutBytes);
        ASSERT_FALSE(file.isEmpty());
        if (c.Readable)
            EXPECT_EQ(toolmedia::peerChapterEntries(file), 2);
        if (c.ExtractReads) {
            QByteArray xml;
            ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"), {file, QStringLiteral("chapters"), QStringLiteral("-")}, &xml),
                      0)
                << xml.toStdString();
            EXPECT_TRUE(xml.contains("<ChapterString>One</ChapterString>") && xml.contains("<ChapterString>Two</ChapterString>"));
        }

        TMatroska_Parser reader(file, {mptChaps, mptDuration});
        ASSERT_TRUE(reader.SegmentFound);
        TMkChapters chapters;
        const bool read = reader.ChaptersFound && reader.GetChapters(chapters, false);
        if (!c.Readable) {
            // Never "no chapters": an error that names the element and where it stands.
            EXPECT_FALSE(read);
            EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("position"))) << reader.ErrorText.toStdString();
            EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("EditionEntry"))
                        || reader.ErrorText.contains(QStringLiteral("Chapters")))
                << reader.ErrorText.toStdString();
            continue;
        }
        ASSERT_TRUE(read) << reader.ErrorText.toStdString();
        EXPECT_TRUE(reader.ErrorText.isEmpty()) << reader.ErrorText.toStdString();
        ASSERT_EQ(chapters.Count(), 1);
        const TChapterAtom *one = chapters.GetAtomAtPath({0, 0});
        const TChapterAtom *two = chapters.GetAtomAtPath({0, 1});
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->GetDisplay(0)->ChapterString, QStringLiteral("One"));
        EXPECT_EQ(two->GetDisplay(0)->ChapterString, QStringLiteral("Two"));
        EXPECT_EQ(two->Start, 1000000000);
        EXPECT_EQ(chapters.GetAtomAtPath({0, 2}), nullptr);
        if (c.DeclaredSize == 0) {
            EXPECT_TRUE(reader.Notes.isEmpty()) << reader.Notes.join('\n').toStdString();
        } else {
            ASSERT_EQ(reader.Notes.size(), 1);
            EXPECT_TRUE(reader.Notes[0].contains(QStringLiteral("Chapters"))) << reader.Notes[0].toStdString();
            EXPECT_TRUE(reader.Notes[0].contains(QString::number(reader.ChaptersElement.Position)))
                << reader.Notes[0].toStdString();
        }
    }
}

// A file cut while it is read: what could not be read is named with the file and its sizes, as
// for text files, instead of a bare read error.
TEST(MatroskaDamagedChaptersTest, AFileCutWhileItIsReadSaysSo)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    const QString dir = testsupport::makeTempDir(QStringLiteral("cut_while_read"));
    testsupport::writeFile(dir + QStringLiteral("/chapters.xml"), damagedmkv::OneTwoChapters);
    // A tag value far larger than one read ahead, at the end of the file.
    testsupport::writeFile(dir + QStringLiteral("/tags.xml"),
                           "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>COMMENT</Name><String>" + QByteArray(300000, 'x')
                               + "</String></Simple></Tag></Tags>");
    const QString file = dir + QStringLiteral("/cut.mkv");
    ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"),
                                   {QStringLiteral("-q"), QStringLiteral("-o"), file, QStringLiteral("--chapters"),
                                    dir + QStringLiteral("/chapters.xml"), QStringLiteral("--global-tags"), dir + QStringLiteral("/tags.xml"),
                                    toolmedia::videoMkv()}),
              1);
    TMatroska_Parser reader(file, {mptChaps, mptTags});
    ASSERT_TRUE(reader.ChaptersFound && reader.TagsFound) << reader.ErrorText.toStdString();
    const qint64 size = QFileInfo(file).size();
    ASSERT_GT(reader.TagsElement.EndPosition, reader.ChaptersElement.EndPosition);
    ASSERT_TRUE(QFile::resize(file, reader.TagsElement.DataPosition + 1000));

    TMkChapters chapters;
    EXPECT_TRUE(reader.GetChapters(chapters, false)) << reader.ErrorText.toStdString();
    TMkTags tags;
    EXPECT_FALSE(reader.GetTags(tags, false));
    EXPECT_TRUE(reader.ErrorText.contains(QStringLiteral("changed while it was read"))) << reader.ErrorText.toStdString();
    EXPECT_TRUE(reader.ErrorText.contains(file)) << reader.ErrorText.toStdString();
    EXPECT_TRUE(reader.ErrorText.contains(QString::number(size))) << reader.ErrorText.toStdString();
}

} // namespace
