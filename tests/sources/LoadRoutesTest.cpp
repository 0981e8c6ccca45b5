// Routing by extension, folder scans, path lists and the loads that need no editor.
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "sources/FlatListImport.h"
#include "sources/LoadSystem.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace mplsbuild;
using testsupport::makeTempDir;
using testsupport::writeFile;

// Checks how TLoadSystem turns a path into work: an extension picks a route, a disc folder or a
// "|" separated list fills Files, and play times or simple chapter lists are then read from the
// file itself. The tests build their inputs in temporary folders, apart from the Matroska one,
// which takes its video from the tool helpers and is skipped when there is none. Calls report
// through return values, through Files or through the TSimpleChaps passed in, whose FileName must
// be set before loading. The last test follows playlist names from the parser through the flat
// list into the chapter tree.
TEST(LoadRoutes, ExtensionDecidesTheRoute)
{
    // Rows differ in case on purpose: ".XML", ".CUE" and ".IFO" must match as their lower-case
    // forms would. An unknown or empty extension has to give lrUnsupported rather than fall into a
    // neighbouring route.
    const struct
    {
        const char *ext;
        TLoadRoute route;
    } cases[] = {
        {".xml", lrXml},         {".XML", lrXml},          {".json", lrFFprobeJson},
        {".txt", lrDetectText},  {".CUE", lrDetectText},   {".dgi", lrDetectText},
        {".xspf", lrVlcXspf},    {".m3u", lrVlcM3u8},      {".m3u8", lrVlcM3u8},
        {".chapters", lrChapterGrabber},                   {".mpls", lrBlurayPlaylist},
        {".IFO", lrDvdIfo},      {".webma", lrMatroska},   {".mk3d", lrMatroska},
        {".m4a", lrMP4},         {".mp4", lrMP4},          {".doc", lrUnsupported},
        {".srt", lrUnsupported}, {"", lrUnsupported},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLoadSystem::RouteByExtension(QString::fromLatin1(c.ext)), c.route) << c.ext;
    // Only the exact upper-case name VIDEO_TS.IFO counts as the video manager. A title set IFO
    // such as VTS_01_0.IFO does not, and neither does the lower-case spelling.
    EXPECT_TRUE(TLoadSystem::IsVideoManagerIfo(QStringLiteral("/disc/VIDEO_TS/VIDEO_TS.IFO")));
    EXPECT_FALSE(TLoadSystem::IsVideoManagerIfo(QStringLiteral("/disc/VIDEO_TS/VTS_01_0.IFO")));
    EXPECT_FALSE(TLoadSystem::IsVideoManagerIfo(QStringLiteral("/disc/video_ts.ifo")));
}

TEST(LoadRoutes, DiscFolderScan)
{
    const QString root = makeTempDir(QStringLiteral("scan"));
    // Creates the parent folders before the file, so a nested disc layout can be written from one
    // relative path. The content is a single "x", because the scan is expected to pick entries by
    // place and name.
    auto touch = [&](const QString &rel) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + rel).absolutePath());
        writeFile(root + QLatin1Char('/') + rel, "x");
    };
    touch(QStringLiteral("bd/BDMV/PLAYLIST/00001.mpls"));
    touch(QStringLiteral("bd/BDMV/PLAYLIST/00002.mpls"));
    touch(QStringLiteral("bd/BDMV/PLAYLIST/readme.txt"));
    QDir().mkpath(root + QStringLiteral("/bdempty/BDMV"));
    touch(QStringLiteral("bdempty/other.txt"));
    touch(QStringLiteral("dvd/VIDEO_TS/VIDEO_TS.IFO"));
    touch(QStringLiteral("dvd/VIDEO_TS/VTS_01_0.IFO"));
    touch(QStringLiteral("dvd/VIDEO_TS/VTS_01_1.VOB"));
    touch(QStringLiteral("plain/a.txt"));
    // An empty subfolder still has to appear in the result for "plain", since a folder that is no
    // disc lists its subfolders along with its files.
    QDir().mkpath(root + QStringLiteral("/plain/sub"));
    QDir().mkpath(root + QStringLiteral("/empty"));

    const QString pl = root + QStringLiteral("/bd/BDMV/PLAYLIST/");
    // The disc root, its BDMV or VIDEO_TS folder and, for Blu-ray, PLAYLIST itself with a trailing
    // slash must all lead to the same files. readme.txt is left out, as are VIDEO_TS.IFO and the
    // VOB. For "bdempty" the BDMV folder settles that it is a disc, so other.txt is not offered as
    // a plain file.
    const struct
    {
        QString folder;
        QStringList files;
    } cases[] = {
        {root + QStringLiteral("/bd"), {pl + "00001.mpls", pl + "00002.mpls"}},
        {root + QStringLiteral("/bd/BDMV"), {pl + "00001.mpls", pl + "00002.mpls"}},
        {root + QStringLiteral("/bd/BDMV/PLAYLIST/"), {pl + "00001.mpls", pl + "00002.mpls"}},
        {root + QStringLiteral("/bdempty"), {}},      // BDMV without PLAYLIST: nothing
        {root + QStringLiteral("/bdempty/BDMV"), {}},
        {root + QStringLiteral("/dvd"), {root + "/dvd/VIDEO_TS/VTS_01_0.IFO"}},
        {root + QStringLiteral("/dvd/VIDEO_TS"), {root + "/dvd/VIDEO_TS/VTS_01_0.IFO"}},
        {root + QStringLiteral("/plain"), {root + "/plain/a.txt", root + "/plain/sub"}},
        {root + QStringLiteral("/empty"), {}},
        {root + QStringLiteral("/missing"), {}},
    };
    for (const auto &c : cases) {
        TLoadSystem ls;
        // The old entry must be gone after the scan even when nothing is found. The return value
        // is true exactly when Files ends up non-empty, so an empty or missing folder gives false
        // and an empty list.
        ls.Files = {QStringLiteral("stale")};
        EXPECT_EQ(ls.ScanDiscFolder(c.folder), !c.files.isEmpty()) << c.folder.toStdString();
        EXPECT_EQ(ls.Files, c.files) << c.folder.toStdString();
    }
}

TEST(LoadRoutes, PathListsTakeTheExistingFiles)
{
    const QString dir = makeTempDir(QStringLiteral("paths"));
    const QString a = dir + QStringLiteral("/a.txt"), b = dir + QStringLiteral("/b.txt");
    writeFile(a, "x");
    writeFile(b, "x");
    TLoadSystem ls;
    // One missing path in the middle does not fail the list: gone.txt is dropped, while a and b
    // stay in the order given.
    ASSERT_TRUE(ls.ReadPathList(a + '|' + dir + "/gone.txt|" + b));
    EXPECT_EQ(ls.Files, (QStringList{a, b}));
    // When no path in the list exists, the call returns false and leaves Files as it was, unlike
    // ScanDiscFolder, which clears it.
    ls.Files = {QStringLiteral("kept")};
    EXPECT_FALSE(ls.ReadPathList(dir + "/x.txt|" + dir + "/y.txt"));
    EXPECT_EQ(ls.Files, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(ls.ReadPathList(dir)); // a folder is no file
}

TEST(LoadRoutes, PlayTimeOfPlaylistsAndChapterFiles)
{
    const QString root = makeTempDir(QStringLiteral("playtime"));
    Playlist pl;
    // Playlist times run at 45,000 ticks per second, so 120 s is 5,400,000 ticks. GetPlayTime
    // answers in nanoseconds, hence 120,000,000,000 below.
    pl.items = {simpleItem(QStringLiteral("00005"), 120)}; // 5,400,000 ticks
    pl.marks = marksAtItemStarts(pl.items);
    const QString mpls = writeDisc(root, {{1, pl}}) + QStringLiteral("/PLAYLIST/00001.mpls");
    TLoadSystem ls;
    TFileData d = ls.GetPlayTime(mpls);
    EXPECT_EQ(d.PlayTime, 120000000000LL);
    EXPECT_EQ(d.ResultCode, 0);
    EXPECT_TRUE(d.ErrorText.isEmpty());

    const QString broken = root + QStringLiteral("/broken.mpls");
    // The text starts with a playlist signature but no valid structure follows, so a check of the
    // first bytes alone would not be enough. Failure shows as play time 0, code 200 and a filled
    // error text.
    writeFile(broken, "MPLS0200 not a playlist");
    d = ls.GetPlayTime(broken);
    EXPECT_EQ(d.PlayTime, 0);
    EXPECT_EQ(d.ResultCode, 200);
    EXPECT_FALSE(d.ErrorText.isEmpty());

    // 250 frames at 25 fps, counted without reading the chapters.
    const QString dgi = root + QStringLiteral("/movie.dgi");
    // The time comes from the PLAYBACK count divided by the FPS fraction: 250 / (25 / 1) = 10 s,
    // or 10,000,000,000 ns. The frame entry 1000 lies beyond that count and has no influence on
    // it.
    writeFile(dgi, "DGMPGIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\n1000:FRM I\r\nFPS 25 / 1\r\nPLAYBACK 250\r\n");
    d = ls.GetPlayTime(dgi);
    EXPECT_EQ(d.PlayTime, 10000000000LL);
    EXPECT_EQ(d.ResultCode, 0);

    d = ls.GetPlayTime(root + QStringLiteral("/notes.txt"));
    EXPECT_EQ(d.ResultCode, 200);
}

TEST(LoadRoutes, PlayTimeOfMatroskaFiles)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    // The mkvmerge folder is a setting shared beyond this loader, so it is kept here and put back
    // after the lookup that has to fail.
    const QString folder = MTXFolder();
    TLoadSystem ls;
    TFileData d = ls.GetPlayTime(video);
    EXPECT_EQ(d.ResultCode, 0);
    // A lower bound of 0.9 s is used instead of an exact length, which leaves room for small
    // differences in the generated video.
    EXPECT_GT(d.PlayTime, 900000000LL);

    const QString notMatroska = makeTempDir(QStringLiteral("pt")) + QStringLiteral("/fake.mkv");
    // The .mkv extension chooses the Matroska route, but the content decides the result: without
    // an EBML header the code is 1, not the 200 of the playlist case.
    writeFile(notMatroska, "no EBML here");
    d = ls.GetPlayTime(notMatroska);
    EXPECT_EQ(d.ResultCode, 1);
    EXPECT_EQ(d.ErrorText, QStringLiteral("The file is not a valid Matroska file."));

    // A WebM file is always asked of mkvmerge: without mkvmerge there is no play time even
    // though the built-in reader could read it.
    const QString webm = toolmedia::copyTo(video, QStringLiteral("movie.webm"));
    // An empty folder as the tool path makes mkvmerge impossible to find there. The WebM file is a
    // copy of the video that was read above, so the failure comes from its extension and not from
    // its content.
    SetMTXPath(makeTempDir(QStringLiteral("nomtx")));
    d = ls.GetPlayTime(webm);
    // Restored before the checks, because the .mkv call at the end and later tests use the same
    // setting.
    SetMTXPath(folder);
    EXPECT_EQ(d.PlayTime, 0);
    EXPECT_EQ(d.ResultCode, PlayTimeNeedsProgram);
    EXPECT_EQ(d.ErrorText, QStringLiteral("External program not found."));
    EXPECT_GT(ls.GetPlayTime(toolmedia::copyTo(video, QStringLiteral("movie.mkv"))).PlayTime, 0);
}

TEST(LoadRoutes, DgiForCuttingKeepsTheFrameInName3)
{
    const QString file = makeTempDir(QStringLiteral("dgicut")) + QStringLiteral("/cut.dgi");
    // The frame number 1000 at 25 fps gives 1000 / 25 = 40 s, the 00:00:40 expected below. The
    // "0:" line carries no frame and must add no entry.
    writeFile(file, "DGMPGIndexFileNV16 DGIndexNV 2053 X64\r\n0:\r\n1000:FRM I\r\nFPS 25 / 1\r\nPLAYBACK 2000\r\n");
    TLoadSystem ls;
    TSimpleChaps list;
    list.FileName = file;
    // Loading replaces the list instead of adding to it. If this entry survived, the count would
    // be 2 and GetChapter(0) would return the wrong one.
    list.AddChapter(); // removed first
    ASSERT_TRUE(ls.LoadDgiForCutting(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetChapter(0)->Name3, QStringLiteral("1000"));
    EXPECT_EQ(list.GetChapter(0)->TimeText, QStringLiteral("00:00:40.000000000"));

    TSimpleChaps missing;
    missing.FileName = file + QStringLiteral(".gone");
    EXPECT_FALSE(ls.LoadDgiForCutting(missing));
}

TEST(LoadRoutes, TextChaptersForTheSplitter)
{
    const QString dir = makeTempDir(QStringLiteral("split"));
    const QString ogg = dir + QStringLiteral("/CHAPTERS.TXT");
    writeFile(ogg, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=One\nCHAPTER02=00:01:00.000\nCHAPTER02NAME=Two\n");
    TLoadSystem ls;
    TSimpleChaps list;
    list.FileName = ogg;
    EXPECT_EQ(ls.LoadTextChapters(list), leOK);
    // The loader stores the extension in lower case although the file is named CHAPTERS.TXT.
    EXPECT_EQ(list.Extension, QStringLiteral(".txt"));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.GetChapter(1)->Name1, QStringLiteral("Two"));

    // Another recognised format: no entries, still leOK; an unknown text or extension: invalid.
    const QString codes = dir + QStringLiteral("/times.txt");
    writeFile(codes, "00:00:00.000\r\n00:01:00.000\r\n");
    TSimpleChaps other;
    other.FileName = codes;
    // leOK alone does not mean that chapters were loaded, so a caller has to look at Count() too.
    EXPECT_EQ(ls.LoadTextChapters(other), leOK);
    EXPECT_EQ(other.Count(), 0);
    const QString prose = dir + QStringLiteral("/prose.txt");
    writeFile(prose, "just words");
    TSimpleChaps none;
    none.FileName = prose;
    EXPECT_EQ(ls.LoadTextChapters(none), leInvalidFormat);
    TSimpleChaps doc;
    doc.FileName = dir + QStringLiteral("/a.doc");
    EXPECT_EQ(ls.LoadTextChapters(doc), leInvalidFormat);
}

TEST(LoadRoutes, PlaylistNamesReachTheChapterTree)
{
    const QString root = makeTempDir(QStringLiteral("tnmt"));
    Playlist pl;
    pl.items = {simpleItem(QStringLiteral("00005"), 60)};
    // The second mark lies 45,000 ticks, or one second, after the first. Two marks give two
    // chapters, which the two names in each language file are matched to by position.
    pl.marks = {{1, 0, 27000000}, {1, 0, 27000000 + 45000}};
    const QString bdmv = writeDisc(root, {{1, pl}});
    QDir().mkpath(bdmv + QStringLiteral("/META/TN"));
    const QByteArray head = "<chapters xmlns:xsi=\"x\" xsi:noNamespaceSchemaLocation=\"tnmt.xsd\">";
    // The file name carries the language code and the playlist number, so these names belong to
    // 00001.mpls.
    writeFile(bdmv + QStringLiteral("/META/TN/tnmt_eng_00001.xml"), head + "<name>Opening</name><name>Middle</name></chapters>");
    writeFile(bdmv + QStringLiteral("/META/TN/tnmt_ger_00001.xml"), head + "<name>Beginn</name><name>Mitte</name></chapters>");

    TmplsParser parser(bdmv + QStringLiteral("/PLAYLIST/00001.mpls"));
    // The parser must have read the playlist successfully before its chapters are copied into the
    // flat list.
    ASSERT_TRUE(parser.ParseChapters());
    TSimpleChaps list;
    ASSERT_TRUE(LoadMplsChapters(parser, list, MplsNameStyleFor(mvMatroska)));
    TMkChapters tree;
    ImportFlatList(tree, list, false);
    ASSERT_EQ(tree.Count(), 1);
    const TChapterAtom *second = tree.Editions.At(0)->Atoms.At(1);
    ASSERT_NE(second, nullptr);
    QStringList shown;
    for (const TChapterDisplay *d : second->Displays)
        shown << d->ChapterString;
    // One display per name language, then the clip file.
    EXPECT_EQ(shown.size(), 3);
    // The order of the two languages is left open; only the clip name has a fixed place, at the
    // end.
    EXPECT_TRUE(shown.contains(QStringLiteral("Middle")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Mitte")));
    EXPECT_EQ(shown.last(), QStringLiteral("00005.m2ts"));

    // The target format decides how names are laid out, so the same playlist gives different
    // chapter texts for OGG, the converter and MTTags.
    EXPECT_EQ(MplsNameStyleFor(mvOGG), mnsOneText);
    EXPECT_EQ(MplsNameStyleFor(mvConverter), mnsFourSlots);
    EXPECT_EQ(MplsNameStyleFor(mvMTTags), mnsClipOnly);
}
