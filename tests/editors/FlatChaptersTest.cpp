// Flat chapter lists: automatic names, the written OGG and multiAVCHD texts byte for byte, the
// list keys a copy buffer relies on, the table model, and mkvmerge/mkvextract reading our file.
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/FlatChapterModels.h"
#include "editors/FlatChapters.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Builds a record whose text is made from the same nanoseconds, so the two cannot disagree. The
// number stays empty until a list or model renumbers.
TOGGChapData Ogg(qint64 ns, const QString &name)
{
    TOGGChapData r;
    r.Time = ns;
    r.TimeText = NsToTimeText(ns, tfHHMMSSMS);
    r.Name = name;
    return r;
}

// The position counts from 0 and the name shows position plus 1. The length is a minimum width
// filled with zeros: position 4 gives 005 at length 3 and plain 5 at length 1 or 0. Without the
// naming switch the result is empty, even if numbering is on.
TEST(FlatChapterNames, OggRuleTable)
{
    struct Case {
        bool named, numbered, nameFirst;
        qint64 length;
        int position;
        const char *expected;
    };
    const Case cases[] = {
        {true, true, true, 2, 0, "Chapter 01"},   {true, true, true, 3, 4, "Chapter 005"},
        {true, true, true, 2, 122, "Chapter 123"}, // a longer number is not cut
        {true, true, true, 1, 4, "Chapter 5"},    {true, true, true, 0, 4, "Chapter 5"},
        {true, true, false, 2, 0, "01. Chapter"}, {true, false, true, 2, 7, "Chapter"},
        {false, true, true, 2, 7, ""},
    };
    for (const Case &c : cases) {
        TOGGChapterSettings s;
        s.autoChapNamed = c.named;
        s.autoChapNumbered = c.numbered;
        s.autoChapNameFirst = c.nameFirst;
        s.autoChapNumLenght = c.length;
        s.ChapNumStartAt1 = true; // never part of a name
        EXPECT_EQ(OGGAutoChapterName(s, c.position), QString::fromUtf8(c.expected))
            << c.length << " " << c.position;
    }
}

// Unlike the OGG rule, the number comes from the record itself and not from its row: "7" becomes
// "07".
TEST(FlatChapterNames, AvchdPadsTheRecordNumberAndFillsTheOtherNamesUnnumbered)
{
    TAVCHDChapterSettings s;
    s.autoChapName2 = "Zwei";
    s.autoChapName4 = "Vier";
    s.autoChapNameFirst = false;
    TAVCHDChapData r;
    r.Number = "7";
    r.Name3 = "old";
    AVCHDAutoChapterName(s, r);
    EXPECT_EQ(r.Name1, "07. Chapter");
    EXPECT_EQ(r.Name2, "Zwei");
    // No automatic text is set for the third name, so the old one is emptied rather than kept.
    EXPECT_EQ(r.Name3, "");
    EXPECT_EQ(r.Name4, "Vier");

    // Switching naming off also clears the names filled in by the call before.
    s.autoChapNamed = false;
    AVCHDAutoChapterName(s, r);
    EXPECT_TRUE(r.Name1.isEmpty() && r.Name2.isEmpty() && r.Name4.isEmpty());
}

// The flag shifts only the number in the keys. The names are written as held, so "Chapter 01"
// stands under CHAPTER00 when counting starts at 0.
TEST(FlatChapterTexts, OggLinesNumbersAndFieldsAsHeld)
{
    TOGGChapList list;
    list.Append(Ogg(0, "Chapter 01"));
    list.Append(Ogg(300'000'000'000, "Chapter 02"));
    EXPECT_EQ(OGGChapterText(list, false), "CHAPTER00=00:00:00.000\nCHAPTER00NAME=Chapter 01\n"
                                           "CHAPTER01=00:05:00.000\nCHAPTER01NAME=Chapter 02\n");
    EXPECT_EQ(OGGChapterText(list, true), "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Chapter 01\n"
                                          "CHAPTER02=00:05:00.000\nCHAPTER02NAME=Chapter 02\n");

    // Blanks are kept, an empty name ends its line at "=", a line break cannot start a line.
    TOGGChapList odd;
    odd.Append(Ogg(1'500'000'000, ""));
    // The CR LF pair becomes one blank, not two, and the closing line feed becomes a blank at the
    // end of the name.
    odd.Append(Ogg(2'000'000'000, " Akt 1\r\nDer Anfang\n"));
    EXPECT_EQ(OGGChapterText(odd, false), "CHAPTER00=00:00:01.500\nCHAPTER00NAME=\n"
                                          "CHAPTER01=00:00:02.000\nCHAPTER01NAME= Akt 1 Der Anfang \n");

    // Row 99 is the last one: it is written as 99 when counting from 0 and as 100 when counting
    // from 1, so the number may grow to three digits. Its time of 99 s reads 00:01:39.
    TOGGChapList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.Append(Ogg(i * 1'000'000'000LL, "x"));
    EXPECT_TRUE(OGGChapterText(hundred, false).endsWith("CHAPTER99=00:01:39.000\nCHAPTER99NAME=x\n"));
    EXPECT_TRUE(OGGChapterText(hundred, true).endsWith("CHAPTER100=00:01:39.000\nCHAPTER100NAME=x\n"));
}

// A line is the time, a tab, a single blank, a tab, the four names, a tab and the thumbnail time.
// The separator between names is a backslash followed by the letter n, not a line break, and it is
// written for empty names as well, so a name keeps its place.
TEST(FlatChapterTexts, AvchdLineAlwaysHoldsThreeSeparators)
{
    TAVCHDChapList list;
    TAVCHDChapData only;
    only.TimeText = "00:01:00.000";
    only.Name1 = "Intro";
    only.ThumbnailText = "00:01:05.000";
    list.Append(only);
    TAVCHDChapData full = only;
    // Tabs and line breaks inside a name become blanks; left in, they would read as the end of a
    // column or of the row.
    full.Name1 = "Ein\tTab";
    full.Name2 = "zwei\nZeilen";
    full.Name3 = "Drei";
    full.Name4 = "Vi\ter"; // the last name too: a tab there would end the row's names early
    list.Append(full);
    EXPECT_EQ(AVCHDChapterText(list), "00:01:00.000\t \tIntro\\n\\n\\n\t00:01:05.000\n"
                                      "00:01:00.000\t \tEin Tab\\nzwei Zeilen\\nDrei\\nVi er\t00:01:05.000\n");
}

// Both writers return an empty string on success and a message on failure.
TEST(FlatChapterTexts, WritingReplacesAtomicallyAndReportsFailures)
{
    const QString dir = makeTempDir("flatwrite");
    const QString ogg = dir + "/chapters.txt";
    const QString avchd = dir + "/chapters.avchd.txt";
    ASSERT_TRUE(writeFile(ogg, "old content that must go\n"));

    TOGGChapList list;
    list.Append(Ogg(0, QString::fromUtf8("Größe – 章")));
    EXPECT_EQ(WriteOGGChapters(ogg, list, false), "");
    // The comparison is byte for byte, so the file is UTF-8 and begins directly with the first
    // key, without a byte order mark.
    EXPECT_EQ(readFile(ogg), QString::fromUtf8("CHAPTER00=00:00:00.000\nCHAPTER00NAME=Größe – 章\n").toUtf8());

    // An empty tab gives an empty file, for both kinds.
    EXPECT_EQ(WriteOGGChapters(ogg, TOGGChapList(), true), "");
    EXPECT_EQ(WriteAVCHDChapters(avchd, TAVCHDChapList()), "");
    // The file must exist with size 0: an empty list is still written, and the earlier content of
    // the OGG file is gone.
    for (const QString &f : {ogg, avchd}) {
        ASSERT_TRUE(QFile::exists(f));
        EXPECT_EQ(QFile(f).size(), 0) << f.toStdString();
    }

    // A folder that is gone: a message, and nothing appears.
    const QString gone = dir + "/missing/chapters.txt";
    EXPECT_FALSE(WriteOGGChapters(gone, list, false).isEmpty());
    EXPECT_FALSE(WriteAVCHDChapters(gone, TAVCHDChapList()).isEmpty());
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).size(), 2); // no temporary left behind
}

// A key names a record, not a row. Code that remembers a key finds the record again after moves
// and gets -1 once it is removed.
TEST(FlatChapterList, KeysFollowRecordsAndDieWithThem)
{
    TOGGChapList list;
    for (int i = 0; i < 4; ++i)
        list.Append(Ogg(i, QString::number(i)));
    const quint64 second = list.KeyAt(1);
    const quint64 last = list.KeyAt(3);

    // The second argument is the row the record has afterwards, not an insertion position in the
    // old order.
    ASSERT_TRUE(list.Move(1, 3)); // 0 2 3 1
    EXPECT_EQ(list.IndexOfKey(second), 3);
    EXPECT_EQ(list.At(3).Name, "1");
    // Numbers are row plus 1, written from the given row to the end.
    list.Renumber(2);
    EXPECT_EQ(list.At(2).Number, "3");
    EXPECT_EQ(list.At(3).Number, "4");
    EXPECT_TRUE(list.At(0).Number.isEmpty()); // before the start: untouched

    ASSERT_TRUE(list.Remove(3));
    EXPECT_EQ(list.IndexOfKey(second), -1);
    // A new record at the freed place never takes the old key.
    list.Insert(3, Ogg(9, "new"));
    EXPECT_EQ(list.IndexOfKey(second), -1);
    EXPECT_NE(list.KeyAt(3), second);

    // This key was still valid until here, as its record had only moved from row 3 to row 2.
    list.Clear();
    EXPECT_EQ(list.IndexOfKey(last), -1);
    // On an empty list the calls answer false or null instead of touching a row.
    EXPECT_FALSE(list.Remove(0));
    EXPECT_FALSE(list.Move(0, 0));
    EXPECT_EQ(list.Get(0), nullptr);
}

// The model works on the caller's list and not on a copy, so a change made through the model is
// checked on both sides. The list must outlive the model.
TEST(FlatChapterModel, CommandsChangeTheListAndTheViewSeesThem)
{
    TOGGChapList list;
    TOGGChapModel model(list);
    for (int i = 0; i < 3; ++i)
        model.AppendRecord(Ogg(i * 1'000'000'000LL, QString("c%1").arg(i)));
    model.Renumber();
    auto name = [&](int row) { return model.index(row, TOGGChapModel::colName).data().toString(); };

    ASSERT_TRUE(model.MoveRecord(0, 2)); // down
    EXPECT_EQ(name(0) + name(1) + name(2), "c1c2c0");
    ASSERT_TRUE(model.MoveRecord(2, 0)); // up
    EXPECT_EQ(name(0) + name(1) + name(2), "c0c1c2");
    // The target has to be an existing row; with three records that is 0 to 2.
    EXPECT_FALSE(model.MoveRecord(0, 3));

    const quint64 key = model.index(1, 0).data(TOGGChapModel::KeyRole).toULongLong();
    EXPECT_EQ(list.IndexOfKey(key), 1);
    ASSERT_TRUE(model.RemoveRecord(1));
    // Removing a record leaves the numbers behind it as they were, so the former third record
    // becomes "2" only through this call.
    model.Renumber(1);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(1, TOGGChapModel::colNumber).data().toString(), "2");
    EXPECT_EQ(list.IndexOfKey(key), -1);
    EXPECT_EQ(model.index(1, TOGGChapModel::colTime).data().toString(), "00:00:02.000");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Time stamp");

    TAVCHDChapList avList;
    TAVCHDChapModel av(avList);
    EXPECT_EQ(av.columnCount(), 7);
    EXPECT_EQ(av.headerData(3, Qt::Horizontal).toString(), "Name 2");
}

// The format of the loaded list decides which names go into the single OGG name: multiAVCHD joins
// all that are filled, the other two formats here take Name1 only. The end time text follows in
// each case, and empty parts leave no extra blank.
TEST(FlatChapterModel, FillFromLoadedListJoinsNamesByFormat)
{
    TSimpleChaps loaded;
    TChapterData *c = loaded.AddChapter();
    c->StartNs = 61'234'567'891;
    c->Name1 = "Eins";
    c->Name3 = "Drei";
    c->EndTimeText = "00:01:05.000";
    loaded.AddChapter()->Name2 = "nur zwei";

    struct Case {
        TChapterFormat format;
        const char *first, *second;
    };
    const Case cases[] = {
        {cfmultiAVCHD_txt, "Eins Drei 00:01:05.000", "nur zwei"},
        {cfOGG_txt, "Eins 00:01:05.000", ""},
        {cfBluray_mpls, "Eins 00:01:05.000", ""},
    };
    for (const Case &k : cases) {
        loaded.Format = k.format;
        TOGGChapList list;
        TOGGChapModel model(list);
        model.AppendRecord(Ogg(0, "before"));
        // The result is the row of the first added record, not the number of added ones, which is
        // two.
        EXPECT_EQ(model.AppendSimpleChaps(loaded), 1);
        ASSERT_EQ(list.Count(), 3);
        EXPECT_EQ(list.At(1).Name, k.first);
        EXPECT_EQ(list.At(2).Name, k.second);
        EXPECT_EQ(list.At(1).Number, "2");
        EXPECT_EQ(list.At(1).Time, 61'234'567'891);
        // The text is cut to milliseconds, while Time above keeps all nanoseconds.
        EXPECT_EQ(list.At(1).TimeText, "00:01:01.234");
        EXPECT_EQ(list.At(1).Factor, 1.0L);
    }
}

// mkvmerge reads the file we write and mkvextract's simple form gives it back unchanged.
TEST(FlatChapterPeers, MkvToolNixRoundTripsOurOggText)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    const QString media = toolmedia::videoMkv();
    if (media.isEmpty())
        GTEST_SKIP() << "no test media";
    const QString dir = makeTempDir("flatpeer");

    TOGGChapList list;
    const QStringList names = {QString::fromUtf8("Überblick"), QString::fromUtf8("Глава"),
                               QString::fromUtf8("第一章 始まり"), QString::fromUtf8("Ende – fin")};
    // 120 chapters take the numbers past 99. The step of 7.654321 s is finer than the text can
    // hold, so chapter 2 is written as 00:00:07.654; the round trip compares these cut texts.
    for (int i = 0; i < 120; ++i)
        list.Append(Ogg(i * 7'654'321'000LL, names[i % names.size()] + QString(" %1").arg(i + 1)));
    const QString ours = dir + "/ours.txt";
    ASSERT_EQ(WriteOGGChapters(ours, list, true), "");

    QByteArray out;
    // mkvmerge exits with 1 for warnings and 2 for errors, so anything up to 1 means the file was
    // made.
    ASSERT_LE(runTool("mkvmerge", {"-q", "-o", dir + "/with.mkv", "--chapters", ours, media}, &out), 1)
        << out.toStdString();
    ASSERT_EQ(runTool("mkvextract", {dir + "/with.mkv", "chapters", "--simple", dir + "/back.txt"}, &out), 0)
        << out.toStdString();
    // This works only because our file was written with numbers starting at 1, as mkvextract
    // writes them.
    EXPECT_EQ(readFile(dir + "/back.txt"), readFile(ours));
}

} // namespace
