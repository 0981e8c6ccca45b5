/*
 * Exercises the chapter list from its format names to the text it writes to disk. The tests fill a
 * TSimpleChaps through AddChapter or InsertChapter, which hand back a pointer to the chapter held
 * by the list, and then read the outcome from Text or from a saved file. The Ogg and multiAVCHD
 * builders are tried on their own before SaveToFile, which picks the text by Format and leaves
 * what it built in Text.
 */
#include "common/TestSupport.h"
#include "model/SimpleChapters.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SimpleChapters, FormatNamesInFixedOrder)
{
    // The numeric values are pinned here, so inserting or reordering a format in the enum fails at
    // once.
    EXPECT_EQ(ChapterFormatCount, 43); // cfUnknown and 42 formats
    EXPECT_EQ(int(cfUnknown), 0);
    EXPECT_EQ(int(cfOGG_txt), 5);
    EXPECT_EQ(int(cfmultiAVCHD_txt), 8);
    EXPECT_EQ(int(cfDVD_IFO), 40);
    EXPECT_EQ(ChapterFormatName(cfTCL_HHMMSSFF_DoublePoints_txt), QStringLiteral("cfTCL_HHMMSSFF_DoublePoints_txt"));
    EXPECT_EQ(ChapterFormatName(cfffprobe_json), QStringLiteral("cfffprobe_json"));
    for (int i = 0; i < ChapterFormatCount; ++i) {
        // Starts as the opposite of the expected result, so the lookup has to set it. The failing
        // lookup below starts from true for the same reason.
        bool ok = false;
        EXPECT_EQ(ChapterFormatFromName(ChapterFormatName(TChapterFormat(i)), &ok), TChapterFormat(i));
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    EXPECT_EQ(ChapterFormatFromName(QStringLiteral("cfogg_txt"), &ok), cfUnknown); // exact case
    EXPECT_FALSE(ok);
    // The count itself is one past the last format: it gives an empty name and reads nothing
    // beyond the names.
    EXPECT_TRUE(ChapterFormatName(TChapterFormat(ChapterFormatCount)).isEmpty());
}

TEST(SimpleChapters, ListOwnsAndCopiesDeeply)
{
    TSimpleChaps list;
    EXPECT_EQ(list.Format, cfUnknown);
    EXPECT_EQ(list.Fps, 0.0);
    EXPECT_EQ(list.GetChapter(0), nullptr);
    TChapterData *a = list.AddChapter();
    EXPECT_TRUE(a->TimeText.isEmpty());
    EXPECT_EQ(a->StartNs, 0);
    a->Name1 = QStringLiteral("A");
    list.AddChapter()->Name1 = QStringLiteral("C");
    list.InsertChapter(1)->Name1 = QStringLiteral("B");
    // The list holds three chapters here, so position 4 would leave a gap; it is refused with
    // nullptr and nothing is added.
    EXPECT_EQ(list.InsertChapter(4), nullptr);
    EXPECT_EQ(list.GetChapter(list.Count()), nullptr);
    EXPECT_EQ(list.GetChapter(-1), nullptr);
    EXPECT_EQ(list.GetChapter(1)->Name1, QStringLiteral("B"));

    TSimpleChaps copy = list;
    copy.GetChapter(0)->Name1 = QStringLiteral("changed");
    EXPECT_EQ(list.GetChapter(0)->Name1, QStringLiteral("A"));
    // Deleting from the original after the copy was made must leave the copy at its three
    // chapters.
    EXPECT_TRUE(list.DeleteChapter(0));
    EXPECT_FALSE(list.DeleteChapter(5));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(copy.Count(), 3);

    TChapterData src;
    src.TimeText = QStringLiteral("00:01:00.000");
    src.Anchor = QStringLiteral("on");
    src.EndNs = 7;
    src.IsSubChapter = true;
    // Without a target a new object is allocated and the caller owns it, hence the unique_ptr.
    // With a target, as below, that same object is filled and returned.
    std::unique_ptr<TChapterData> made(CopyChapterData(&src, nullptr));
    EXPECT_EQ(*made, src);
    TChapterData target;
    EXPECT_EQ(CopyChapterData(&src, &target), &target);
    src.Anchor = QStringLiteral("off");
    EXPECT_EQ(target.Anchor, QStringLiteral("on")); // independent copy
}

TEST(SimpleChapters, OggTextNumbersWithTwoDigitsAndKeepsTimesAsRead)
{
    TSimpleChaps list;
    for (int i = 0; i < 100; ++i) {
        TChapterData *c = list.AddChapter();
        // Values such as "t7" are no times at all; they must reach the output unchanged, which
        // shows that the builder neither parses nor reformats TimeText.
        c->TimeText = i == 0 ? QStringLiteral("00:05:00") : QStringLiteral("t%1").arg(i);
        c->Name1 = QStringLiteral("n%1").arg(i);
        // Name2 and the sub-chapter flag have no place in this format: neither may add a line or
        // change the numbering.
        c->Name2 = QStringLiteral("unused");
        c->IsSubChapter = i == 3;
    }
    BuildOggChapterText(list);
    const QStringList lines = list.Text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 201); // the last line feed leaves one empty piece
    EXPECT_EQ(lines[0], QStringLiteral("CHAPTER01=00:05:00"));
    EXPECT_EQ(lines[1], QStringLiteral("CHAPTER01NAME=n0"));
    EXPECT_EQ(lines[196], QStringLiteral("CHAPTER99=t98"));
    EXPECT_EQ(lines[198], QStringLiteral("CHAPTER100=t99"));
    EXPECT_EQ(lines[199], QStringLiteral("CHAPTER100NAME=n99"));
    EXPECT_FALSE(list.Text.contains(QLatin1Char('\r')));

    // Building appends to Text.
    TSimpleChaps one;
    one.Text = QStringLiteral("head\n");
    one.AddChapter()->TimeText = QStringLiteral("00:00:00.000");
    BuildOggChapterText(one);
    EXPECT_EQ(one.Text, QStringLiteral("head\nCHAPTER01=00:00:00.000\nCHAPTER01NAME=\n"));
}

TEST(SimpleChapters, MultiAvchdLine)
{
    TSimpleChaps list;
    TChapterData *c = list.AddChapter();
    c->TimeText = QStringLiteral("00:00:00.000");
    c->EndTimeText = QStringLiteral("00:05:00.000");
    c->Name1 = QStringLiteral("Intro");
    TChapterData *d = list.AddChapter();
    d->TimeText = QStringLiteral("00:05:00.000");
    d->Name1 = QStringLiteral("a");
    d->Name2 = QStringLiteral("b");
    d->Name3 = QStringLiteral("c");
    d->Name4 = QStringLiteral("d");
    BuildMultiAvchdText(list);
    // The names are joined by a backslash and the letter n, not by a line feed. All three joints
    // are written even when the later names are empty, and a missing end time still leaves its
    // tab.
    EXPECT_EQ(list.Text, QStringLiteral("00:00:00.000\t \tIntro\\n\\n\\n\t00:05:00.000\n"
                                        "00:05:00.000\t \ta\\nb\\nc\\nd\t\n"));
}

TEST(SimpleChapters, SaveToFile)
{
    const QString dir = testsupport::makeTempDir();
    TSimpleChaps list;
    list.Format = cfOGG_txt;
    // A leftover message, to show that a successful save clears it.
    list.ErrorText = QStringLiteral("old");
    EXPECT_TRUE(list.SaveToFile(dir + QStringLiteral("/empty.txt")));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/empty.txt")));
    EXPECT_EQ(testsupport::readFile(dir + QStringLiteral("/empty.txt")), QByteArray());
    EXPECT_TRUE(list.ErrorText.isEmpty());

    TChapterData *c = list.AddChapter();
    c->TimeText = QStringLiteral("00:00:00.000");
    c->Name1 = QString::fromUtf8("Začátek");
    // The builders append to Text, so the save has to empty it first; otherwise "stale" would lead
    // the file.
    list.Text = QStringLiteral("stale");
    list.FileName = dir + QStringLiteral("/default.txt");
    EXPECT_TRUE(list.SaveToFile()); // to FileName
    EXPECT_EQ(testsupport::readFile(list.FileName), QString::fromUtf8("CHAPTER01=00:00:00.000\nCHAPTER01NAME=Začátek\n").toUtf8());

    list.Format = cfmultiAVCHD_txt;
    EXPECT_TRUE(list.SaveToFile(dir + QStringLiteral("/avchd.txt")));
    EXPECT_EQ(testsupport::readFile(dir + QStringLiteral("/avchd.txt")),
              QString::fromUtf8("00:00:00.000\t \tZačátek\\n\\n\\n\t\n").toUtf8());

    // A format without a text writer fails with a message naming it.
    for (TChapterFormat format : {cfCueSheet_cue, cfMatroskaChapters_xml, cfUnknown}) {
        list.Format = format;
        list.ErrorText = QStringLiteral("old");
        EXPECT_FALSE(list.SaveToFile(dir + QStringLiteral("/other.txt")));
        // The refusal comes before the file is opened, so no empty file is left behind.
        EXPECT_FALSE(QFile::exists(dir + QStringLiteral("/other.txt")));
        EXPECT_TRUE(list.ErrorText.contains(ChapterFormatName(format))) << list.ErrorText.toStdString();
    }

    list.Format = cfOGG_txt;
    // The parent folders do not exist and are not created, so opening the file fails after the
    // text was built.
    EXPECT_FALSE(list.SaveToFile(dir + QStringLiteral("/missing/folder/x.txt")));
    EXPECT_FALSE(list.ErrorText.isEmpty());
    EXPECT_TRUE(list.Text.startsWith(QStringLiteral("CHAPTER01="))); // built text kept
    EXPECT_EQ(list.Count(), 1);
}

} // namespace
