/*
 * Checks how a parsed playlist is turned into the flat chapter list that the editors use. Each
 * test writes a one-clip disc, parses it with ParseChapters and passes the parser to
 * LoadMplsChapters, so parsing has to come first. The list is then compared for start times,
 * playlist details and the names that each name style produces.
 */
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "model/SimpleChapters.h"
#include "sources/MplsParser.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mplsbuild;

namespace {

// Playlist 00001 of one 60 s clip 00005 with entry marks every `step` seconds.
QString discPlaylist(int chapters, bool withNames)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("mplsload"));
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00005"), 60)};
    // The marks are one second apart, 45000 ticks each, so chapter i starts at i seconds.
    for (int i = 0; i < chapters; ++i)
        pl.marks.append({1, 0, 27000000 + quint32(i) * 45000});
    const QString bdmv = writeDisc(root, {{1, pl}});
    // Both name files hold two names, so with three chapters the last one has no name in either
    // language.
    if (withNames) {
        QDir().mkpath(bdmv + QStringLiteral("/META/TN"));
        const QByteArray head = "<chapters xmlns:xsi=\"x\" xsi:noNamespaceSchemaLocation=\"tnmt.xsd\">";
        testsupport::writeFile(bdmv + QStringLiteral("/META/TN/tnmt_eng_00001.xml"),
                               head + "<name>Opening</name><name>Middle</name></chapters>");
        testsupport::writeFile(bdmv + QStringLiteral("/META/TN/tnmt_ger_00001.xml"),
                               head + "<name>Beginn</name><name>Mitte</name></chapters>");
    }
    return bdmv + QStringLiteral("/PLAYLIST/00001.mpls");
}

} // namespace

TEST(MplsLoadChapters, FillsTheFlatList)
{
    TmplsParser p(discPlaylist(5, false));
    ASSERT_TRUE(p.ParseChapters());
    TSimpleChaps list;
    ASSERT_TRUE(LoadMplsChapters(p, list, mnsFourSlots));
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.GetChapter(1)->StartNs, 1000000000); // 45,000 ticks
    EXPECT_EQ(list.GetChapter(4)->StartNs, 4000000000LL);
    // The loader sets the start as a number and leaves the text form empty.
    EXPECT_TRUE(list.GetChapter(1)->TimeText.isEmpty());
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(list.GetChapter(i)->Name1, QStringLiteral("00005.m2ts")); // no name files
        EXPECT_TRUE(list.GetChapter(i)->Name2.isEmpty());
    }
    EXPECT_EQ(list.DurationNs, 60000000000LL);
    EXPECT_EQ(list.DurationText, QStringLiteral("00:01:00.000000000"));
    EXPECT_EQ(list.Extension, QStringLiteral(".mpls"));
    EXPECT_EQ(list.FileName, p.FileName);
    EXPECT_EQ(list.Format, cfBluray_mpls);
    EXPECT_EQ(list.ChapterNames, nullptr);
    EXPECT_TRUE(list.ErrorText.isEmpty());
}

TEST(MplsLoadChapters, LastChapterNearEndIsLeftOut)
{
    // The second pair shows that leaving out a lone chapter gives an empty list, which still
    // counts as success.
    for (const auto &[chapters, expected] : {std::pair{5, 4}, std::pair{1, 0}}) {
        TmplsParser p(discPlaylist(chapters, false));
        ASSERT_TRUE(p.ParseChapters());
        // Set by hand, because ParseChapters leaves the flag false and these marks are far from
        // the end of the 60 s clip anyway.
        p.LastChapterNearEnd = true;
        TSimpleChaps list;
        EXPECT_TRUE(LoadMplsChapters(p, list, mnsOneText));
        EXPECT_EQ(list.Count(), expected);
        EXPECT_EQ(list.Format, cfBluray_mpls);
    }
}

TEST(MplsLoadChapters, NamesByEditor)
{
    struct Case
    {
        TMplsNameStyle style;
        QStringList entry1; // Name1..Name4 of the second chapter
        // True just for the Matroska style: its entries carry the clip name, and the list points
        // to the names for all languages instead.
        bool listRefersToNames;
    };
    // Without language tables the file's three-letter codes stand as tags.
    const QList<Case> cases = {
        {mnsOneText, {"Middle(eng) Mitte(ger) [00005.m2ts]", "", "", ""}, false},
        {mnsFourSlots, {"Middle(eng)", "Mitte(ger)", "00005.m2ts", ""}, false},
        {mnsMatroska, {"00005.m2ts", "", "", ""}, true},
        {mnsClipOnly, {"00005.m2ts", "", "", ""}, false},
    };
    for (const Case &c : cases) {
        TmplsParser p(discPlaylist(3, true));
        ASSERT_TRUE(p.ParseChapters());
        ASSERT_NE(p.ChapterNames, nullptr);
        TSimpleChaps list;
        ASSERT_TRUE(LoadMplsChapters(p, list, c.style));
        ASSERT_EQ(list.Count(), 3);
        const TChapterData *d = list.GetChapter(1);
        EXPECT_EQ((QStringList{d->Name1, d->Name2, d->Name3, d->Name4}), c.entry1) << int(c.style);
        // This compares addresses. The parser owns the names and the list merely points to them,
        // so the parser must live as long as the list uses that pointer.
        EXPECT_EQ(list.ChapterNames == p.ChapterNames.get(), c.listRefersToNames) << int(c.style);
        // The third chapter has no name in either language.
        if (c.style == mnsOneText) {
            EXPECT_EQ(list.GetChapter(2)->Name1, QStringLiteral("00005.m2ts"));
        }
    }
}
