// The disc-file lists: filters and counts over written playlists and title sets, the clip and
// last-chapter rules, the automatic-load cycle and the loads with their deletions; the frame
// files' rates, check order and deletions.
#include "common/IfoTestSupport.h"
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"
#include "sources/DiscFiles.h"
#include "sources/DiscFilesModels.h"
#include "sources/FrameFiles.h"
#include "sources/LoadSystem.h"
#include "sources/SourceFps.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace mplsbuild;

namespace {

// Clip times run at 45000 ticks a second, so this in-point stands for 600 s. A mark holds clip
// time, not playlist time, which is why each mark below adds this base to its own offset.
constexpr quint32 In = 27000000;

// One clip of `seconds` with entry marks at the given seconds.
Playlist playlist(double seconds, const QList<double> &marks)
{
    Playlist p;
    p.items = {simpleItem(QStringLiteral("00001"), seconds)};
    // The second number of a mark is the index of its play item, 0 here because there is one item.
    // The third is the clip time: a mark at 600 s becomes 27000000 + 27000000 = 54000000, well
    // within 32 bits.
    for (double m : marks)
        p.marks.append({1, 0, quint32(In + m * 45000)});
    return p;
}

// Spreads the marks from 0 without putting one at the end: 6 marks over 1800 s give 0, 300, ...
// 1500. The last chapter is thus a full interval long and stays clear of the rule that leaves out
// a chapter close to the end.
QList<double> evenMarks(int count, double seconds)
{
    QList<double> out;
    for (int i = 0; i < count; ++i)
        out << i * seconds / count;
    return out;
}

// Writes the playlists and returns their paths in ascending number order, since QMap iterates by
// key. Tests rely on that order when they take index 0 for the lowest number. The name pads the
// key to five digits, 1 becoming 00001.mpls, and has to match what writeDisc puts on disk.
QStringList writePlaylists(const QMap<int, Playlist> &disc)
{
    const QString bdmv = writeDisc(testsupport::makeTempDir(QStringLiteral("discfiles")), disc);
    QStringList files;
    for (auto it = disc.cbegin(); it != disc.cend(); ++it)
        files << bdmv + QStringLiteral("/PLAYLIST/%1.mpls").arg(it.key(), 5, 10, QLatin1Char('0'));
    return files;
}

// Stands in for the editor and notes each list handed over as "file|source name|chapter count".
// The lambda captures this object by pointer, so a Sink has to outlive the targets it makes. It
// reads the list but leaves the pointer filled.
struct Sink
{
    QStringList names;
    TDiscLoadTarget target(TMorvanes editor, bool directSave = false)
    {
        TDiscLoadTarget t;
        t.Editor = editor;
        t.ConverterDirectSave = directSave;
        t.HandOver = [this](std::unique_ptr<TSimpleChaps> &list, bool) {
            // dirName() gives the last component of a path, so on a file path it yields the file
            // name.
            names << QDir(list->FileName).dirName() + QLatin1Char('|') + list->SourceName
                         + QLatin1Char('|') + QString::number(list->Count());
        };
        return t;
    }
};

} // namespace

TEST(DiscFiles, DefaultFiltersHideShortAndFewChapterPlaylists)
{
    QMap<int, Playlist> disc;
    disc[1] = playlist(30 * 60, evenMarks(6, 30 * 60));
    disc[2] = playlist(9 * 60, evenMarks(6, 9 * 60)); // shorter than 10 minutes
    disc[3] = playlist(40 * 60, evenMarks(3, 40 * 60)); // fewer than 4 chapters
    disc[4] = playlist(20 * 60, evenMarks(8, 20 * 60));
    disc[5] = playlist(60 * 60, evenMarks(12, 60 * 60));
    TDisc_Files f;
    // The scan keeps all five playlists whatever the filters say. Rows and counts come from
    // BuildBlurayList, which is why a hidden playlist still adds to Total.
    f.ScanBluray(writePlaylists(disc));
    ASSERT_EQ(f.Playlists.size(), 5u);
    f.BuildBlurayList();
    EXPECT_EQ(f.BlurayCounts.Total, 5);
    EXPECT_EQ(f.BlurayCounts.Shown, 3);
    EXPECT_EQ(f.BlurayCounts.Hidden, 2);
    QStringList names;
    for (const TDisk_FileData &row : f.BlurayRows)
        names << row.Name;
    EXPECT_EQ(names, (QStringList{"00001.mpls", "00004.mpls", "00005.mpls"}));
    EXPECT_EQ(f.BlurayRows.first().DurationText, QStringLiteral("00:30:00.000000000"));
    EXPECT_EQ(f.BlurayRows.first().ChaptersText, QStringLiteral("6"));

    // More than 200 chapters is hidden too; switching the filters off shows everything.
    f.HideLessMin = f.HideLessChaps = false;
    f.BuildBlurayList();
    EXPECT_EQ(f.BlurayCounts.Shown, 5);
    // With a limit of 7 the playlists of 8 and 12 chapters drop out, leaving those with 6, 6 and
    // 3. The new limit shows after the list is built again.
    f.HideMoreChaps = true;
    f.MoreChaps = 7;
    f.BuildBlurayList();
    EXPECT_EQ(f.BlurayCounts.Shown, 3);
}

// Both list models may be made before the lists: a refresh resets them onto the current ones.
// Their headers differ only in the name column.
TEST(DiscFiles, ModelsTakeTheListsOnRefreshAndShareTheirHeaders)
{
    QMap<int, Playlist> disc;
    disc[1] = playlist(30 * 60, evenMarks(6, 30 * 60));
    disc[2] = playlist(20 * 60, evenMarks(8, 20 * 60));
    TDisc_Files f;
    f.ScanBluray(writePlaylists(disc));
    f.BuildBlurayList();
    // A model without lists has to answer as empty instead of reaching through the null pointer.
    TBlurayListModel bluray(nullptr);
    TDVDTreeModel dvd(nullptr);
    EXPECT_EQ(bluray.rowCount(), 0);
    // One counter serves both models, so 2 means one reset from each Refresh. A view attached to a
    // model depends on that signal to drop its old indexes.
    int resets = 0;
    QObject::connect(&bluray, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&dvd, &QAbstractItemModel::modelReset, [&] { ++resets; });
    bluray.Refresh(&f);
    dvd.Refresh(&f);
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(bluray.rowCount(), 2);
    EXPECT_EQ(bluray.index(1, 0).data().toString(), QStringLiteral("00002.mpls"));
    // No title set was scanned, so the tree stays empty even though it was refreshed from the same
    // object.
    EXPECT_EQ(dvd.rowCount(), 0);

    const QStringList shared = {QStringLiteral("Playing duration"), QStringLiteral("Chapters"), QString()};
    const std::pair<QAbstractItemModel *, QString> models[] = {{&bluray, QStringLiteral("MPLS list")},
                                                               {&dvd, QStringLiteral("IFO-Title")}};
    for (const auto &[model, name] : models) {
        QStringList headers;
        // Four sections are asked for; the last one has to come back as empty text.
        for (int section = 0; section < 4; ++section)
            headers << model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(headers, QStringList{name} + shared);
        EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
        EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }
}

TEST(DiscFiles, BrokenPlaylistsAreLeftOutSilently)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("discfiles-bad"));
    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/00009.mpls"), "not a playlist"));
    QStringList files = writePlaylists({{1, playlist(30 * 60, evenMarks(5, 30 * 60))}});
    // Two kinds of failure stand beside one good playlist: content that is no playlist and a path
    // that does not exist. Neither may stop the scan or add to Total.
    files << dir + QStringLiteral("/00009.mpls") << dir + QStringLiteral("/missing.mpls");
    TDisc_Files f;
    f.ScanBluray(files);
    f.BuildBlurayList();
    EXPECT_EQ(f.BlurayCounts.Total, 1);
}

TEST(DiscFiles, LastChapterNearTheEndIsLeftOutBySeconds)
{
    // 30 minutes, the last chapter 3 s before the end.
    const QStringList files = writePlaylists({{1, playlist(1800, {0, 600, 1200, 1797})}});
    // The last chapter is 1800 - 1797 = 3 s long. A limit of 4 s leaves it out and gives 3
    // chapters; a limit of 2 s keeps all 4.
    for (const auto &[seconds, shown, flag] : {std::tuple{4, "3", true}, std::tuple{2, "4", false}}) {
        TDisc_Files f;
        // Three chapters are below the default minimum of four, so with this filter on the first
        // case would have no row to look at.
        f.HideLessChaps = false;
        f.LastChapSeconds = seconds;
        f.ScanBluray(files);
        f.BuildBlurayList();
        ASSERT_EQ(f.BlurayRows.size(), 1) << seconds;
        EXPECT_EQ(f.BlurayRows.first().ChaptersText, QString::fromLatin1(shown)) << seconds;
        EXPECT_EQ(f.Playlists[0]->LastChapterNearEnd, flag) << seconds;
        // The load leaves the chapter out exactly when the list shows it so.
        Sink sink;
        f.LoadPlaylists({0}, sink.target(mvOGG));
        ASSERT_EQ(sink.names.size(), 1);
        EXPECT_TRUE(sink.names.first().endsWith(QLatin1Char('|') + QString::fromLatin1(shown))) << sink.names.first().toStdString();
    }
}

TEST(DiscFiles, ShortFirstClipIsIgnoredWhenAsked)
{
    Playlist p;
    // The first clip of 1.5 s lies between the two limits tried below, 2 s and 1 s.
    p.items = {simpleItem(QStringLiteral("00001"), 1.5), simpleItem(QStringLiteral("00002"), 1200)};
    p.marks = marksAtItemStarts(p.items);
    // Item index 1 puts this mark in the second clip, 600 s into it, which is 601.5 s into the
    // whole playlist.
    p.marks.append({1, 1, In + 600 * 45000});
    const QStringList files = writePlaylists({{1, p}});
    TDisc_Files f;
    f.ScanBluray(files);
    ASSERT_EQ(f.Playlists.size(), 1u);
    // The full values are taken now because ApplyM2tsIgnore changes the duration and chapters of
    // the stored playlist in place.
    const qint32 fullDuration = f.Playlists[0]->Duration;
    const int fullChapters = int(f.Playlists[0]->Chapters.size());
    f.IgnoreFirstM2ts = true;
    f.IgnoreFirstSeconds = 2;
    f.ApplyM2tsIgnore();
    const TmplsParser &pl = *f.Playlists[0];
    // Durations are in 45 kHz ticks, so dropping the clip takes off 1.5 * 45000 = 67500. The
    // chapters shift with it: the one at the start of the second clip moves to 0, and the first
    // clip's own chapter goes.
    EXPECT_EQ(pl.Duration, fullDuration - qint32(1.5 * 45000));
    ASSERT_FALSE(pl.Chapters.isEmpty());
    EXPECT_EQ(pl.Chapters.first().Time, 0);
    EXPECT_EQ(pl.Chapters.first().ClipFile, QStringLiteral("00002.m2ts"));
    EXPECT_EQ(pl.Chapters.size(), fullChapters - 1);
    // One second is not enough to call the 1.5 s clip short: everything comes back.
    f.IgnoreFirstSeconds = 1;
    f.ApplyM2tsIgnore();
    // The second call has to work from the full playlist, not from the shortened one, or the
    // removed clip could not return.
    EXPECT_EQ(f.Playlists[0]->Duration, fullDuration);
}

TEST(DiscFiles, AutoLoadCycleAndNames)
{
    TAutoLoadOption o = aloNo;
    QList<int> glyphs;
    // There are three options, so the fourth glyph has to repeat the first; that shows the cycle
    // closes.
    for (int i = 0; i < 4; ++i) {
        glyphs << AutoLoadGlyph(o);
        o = NextAutoLoadOption(o);
    }
    EXPECT_EQ(glyphs, (QList<int>{7, 6, 5, 7}));
    for (TAutoLoadOption x : {aloNo, aloFiltered, aloAll})
        EXPECT_EQ(AutoLoadOptionFromName(AutoLoadOptionName(x)), x);
    // An unknown name, as a damaged setting might hold, falls back to the filtered load and not to
    // an error.
    EXPECT_EQ(AutoLoadOptionFromName(QStringLiteral("aloSometimes")), aloFiltered);
    EXPECT_EQ(AutoLoadCaptionId(dtBluray, aloAll), 230);
    EXPECT_EQ(AutoLoadCaptionId(dtDVD, aloNo), 235);
}

TEST(DiscFiles, ConverterWithoutDirectSaveTakesOnePlaylistAtATime)
{
    QMap<int, Playlist> disc;
    for (int i = 1; i <= 3; ++i)
        disc[i] = playlist(1800, evenMarks(5, 1800));
    const QStringList files = writePlaylists(disc);
    TDisc_Files f;
    // With DelFiles on, a loaded playlist leaves the list, which moves the indexes of those behind
    // it.
    f.DelFiles = true;
    f.ScanBluray(files);
    f.BuildBlurayList();
    Sink sink;
    TDiscLoadResult r = f.LoadPlaylists(f.AllPlaylists(), sink.target(mvConverter));
    EXPECT_EQ(r.Loaded, 1);
    // The first playlist was taken and deleted, so 00002 has moved to index 0. Indexes collected
    // before a load are stale after it; the next load therefore asks AllPlaylists again.
    ASSERT_EQ(f.Playlists.size(), 2u);
    EXPECT_EQ(f.Playlists[0]->Name, QStringLiteral("00002.mpls"));
    // The load refreshes the counts itself, without another BuildBlurayList call here.
    EXPECT_EQ(f.BlurayCounts.Total, 2);
    // Any other editor takes them all; with DelFiles the lists empty.
    r = f.LoadPlaylists(f.AllPlaylists(), sink.target(mvMatroska));
    EXPECT_EQ(r.Loaded, 2);
    EXPECT_TRUE(f.Playlists.empty());
    EXPECT_EQ(sink.names.size(), 3);
    EXPECT_TRUE(r.Collected.isEmpty());
}

TEST(DiscFiles, VisibleTitlesLoadOnceAndEmptiedTitleSetsGo)
{
    using namespace ifotest;
    // Builds a chain with one equally long cell per program. The division is on integers, so
    // seconds has to be a multiple of programs for the cells to add up to c.Seconds; 1200 / 4,
    // 1500 / 5, 60 / 4 and 1800 / 6 all are.
    auto chain = [](int seconds, int programs) {
        Chain c;
        for (int p = 0; p < programs; ++p) {
            c.ProgramMap.append(quint8(p + 1));
            c.Cells.append(Cell{0, seconds / programs, 0, 1, quint8(p + 1)});
        }
        c.Seconds = seconds;
        return c;
    };
    const QString dir = testsupport::makeTempDir(QStringLiteral("discfiles-dvd"));
    Ifo one;
    one.Chains = {chain(1200, 4), chain(1500, 5)};
    Ifo two;
    two.Chains = {chain(60, 4), chain(1800, 6)}; // the first is too short to show
    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/VTS_01_0.IFO"), BuildIfo(one)));
    ASSERT_TRUE(testsupport::writeFile(dir + QStringLiteral("/VTS_02_0.IFO"), BuildIfo(two)));
    TDisc_Files f;
    f.DelFiles = true;
    f.ScanDVD({dir + QStringLiteral("/VTS_01_0.IFO"), dir + QStringLiteral("/VTS_02_0.IFO")});
    ASSERT_EQ(f.IFOs.size(), 2u);
    f.BuildDVDTreeData();
    EXPECT_EQ(f.DVDCounts.Total, 4);
    EXPECT_EQ(f.DVDCounts.Shown, 3);
    EXPECT_EQ(f.DVDCounts.Hidden, 1);
    ASSERT_EQ(f.DVDTree.Count(), 2);
    // The tree leaves out the short first title, but the caption keeps the title's number within
    // its file. A position in the tree is therefore not a title number.
    EXPECT_EQ(f.DVDTree.GetIFO(1)->GetTitle(0)->Caption, QStringLiteral("Title 2"));

    Sink sink;
    const TDiscLoadResult r = f.LoadTitles(f.VisibleTitles(), sink.target(mvOGG));
    // The three titles come from two files. Deleting them while loading must not make a later
    // choice point at the wrong chain, which the recorded names and chapter counts would show.
    EXPECT_EQ(r.Loaded, 3);
    EXPECT_EQ(sink.names, (QStringList{"VTS_01_0.IFO|Title 1|4", "VTS_01_0.IFO|Title 2|5", "VTS_02_0.IFO|Title 2|6"}));
    // The first title set lost every chain and went; the hidden chain stays.
    ASSERT_EQ(f.IFOs.size(), 1u);
    EXPECT_EQ(f.IFOs[0]->Name, QStringLiteral("VTS_02_0.IFO"));
    EXPECT_EQ(f.IFOs[0]->Pgcs.size(), 1u);
    EXPECT_EQ(f.DVDCounts.Total, 1);
    // The chain that stays is the 60 s one, still hidden by the duration filter, so the total is 1
    // with nothing shown.
    EXPECT_EQ(f.DVDCounts.Shown, 0);
    // With HideIFO off the emptied-out title set still shows as a node.
    EXPECT_EQ(f.DVDTree.Count(), 0);
    f.HideIFO = false;
    // The tree has to be built again before a changed filter takes effect.
    f.BuildDVDTreeData();
    EXPECT_EQ(f.DVDTree.Count(), 1);
}

// ---- frame files -----------------------------------------------------------------------------------

TEST(FrameFiles, RatesTypedOrChosen)
{
    EXPECT_TRUE(SourceRateOfText(QStringLiteral("23.976")).Valid);
    // 23.976 has no exact binary form, hence the tolerance. The fraction in the next check is
    // divided in long double on both sides and can be compared exactly.
    EXPECT_NEAR(double(SourceRateOfText(QStringLiteral("23.976")).Value), 23.976, 1e-9);
    EXPECT_EQ(SourceRateOfText(QStringLiteral("30000/1001")).Value, 30000.0L / 1001.0L);
    for (const char *bad : {"fast", "", "24 fps", "/1001"})
        EXPECT_FALSE(SourceRateOfText(QString::fromLatin1(bad)).Valid) << bad;
    EXPECT_EQ(FrameFormatName(cfCelltimes_txt), QStringLiteral("Celltimes"));
    EXPECT_EQ(FrameTimeCodeStyle(cfCelltimes_txt), QStringLiteral("Frames"));
    EXPECT_EQ(FrameTimeCodeStyle(cfScenaristSD_csv), QStringLiteral("HH:MM:SS;ff"));
    EXPECT_EQ(FrameFormatName(cfTCL_HHMMSSFF_DoublePoints_txt), QStringLiteral("Timecode list"));
    // An empty name marks a format that is no frame format.
    // FailedConversionStaysQueuedAndIsReported uses this same format to make a conversion fail.
    EXPECT_TRUE(FrameFormatName(cfOGG_txt).isEmpty());
}

namespace {
// Queues lists that hold their frame numbers as text; the conversion to times happens in the load.
// The rate is set as value and as text, and the two have to agree. At 25 fps the frames 0, 250 and
// 500 are 0, 10 and 20 s.
void queueCelltimes(TSourceFPS &queue, const QStringList &names)
{
    for (const QString &name : names) {
        auto list = std::make_unique<TSimpleChaps>();
        list->Format = cfCelltimes_txt;
        list->FileName = QStringLiteral("/discs/") + name;
        list->Text = QStringLiteral("0\r\n250\r\n500\r\n");
        queue.Add(std::move(list));
    }
    queue.FPSValue = 25;
    queue.FPSText = QStringLiteral("25");
}
} // namespace

TEST(FrameFiles, CheckedFilesLoadLastFirstAndLeaveTheQueue)
{
    TSourceFPS queue;
    queueCelltimes(queue, {"a.txt", "b.txt", "c.txt"});
    queue.DelAfterLoad = true;
    TFrameFilesModel model(&queue);
    // The queue was filled without the model's knowledge, so the rows have to be rebuilt before
    // one of them can be checked.
    model.Rebuild();
    model.SetChecked(0, true);
    model.SetChecked(2, true);
    TLoadSystem loader;
    QStringList order;
    QList<qint64> secondChapter;
    TFrameLoadTarget target;
    target.Editor = mvOGG;
    target.HandOver = [&](std::unique_ptr<TSimpleChaps> &list, bool) {
        order << QDir(list->FileName).dirName();
        secondChapter << (list->Count() > 1 ? list->GetChapter(1)->StartNs : -1);
    };
    const TFrameLoadResult r = LoadFrameFiles(flkChecked, -1, queue, model, loader, target);
    EXPECT_EQ(r.Loaded, 2);
    // Working from the last row down keeps the remaining indexes valid when loaded files are
    // deleted: removing c.txt at 2 does not move a.txt at 0.
    EXPECT_EQ(order, (QStringList{"c.txt", "a.txt"}));
    EXPECT_EQ(secondChapter, (QList<qint64>{10000000000LL, 10000000000LL})); // frame 250 at 25 fps
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(QDir(queue.GetItem(0)->FileName).dirName(), QStringLiteral("b.txt"));
    EXPECT_EQ(model.rowCount(), 1);
    // b.txt has moved from row 1 to row 0, where a.txt was checked. The check mark must not pass
    // on to it.
    EXPECT_FALSE(model.IsChecked(0));
    // Nothing checked: nothing happens.
    EXPECT_EQ(LoadFrameFiles(flkChecked, -1, queue, model, loader, target).Chosen, 0);
}

TEST(FrameFiles, ConverterWithoutDirectSaveConvertsOnlyTheLastFile)
{
    TSourceFPS queue;
    queueCelltimes(queue, {"a.txt", "b.txt", "c.txt"});
    TFrameFilesModel model(&queue);
    model.Rebuild();
    TLoadSystem loader;
    QStringList order;
    TFrameLoadTarget target;
    target.Editor = mvConverter;
    target.HandOver = [&](std::unique_ptr<TSimpleChaps> &list, bool) {
        order << QDir(list->FileName).dirName();
        // Here the callback empties the pointer, unlike the callbacks that merely read the list,
        // so the load must not rely on the list after handing it over.
        list.reset(); // the converter takes it
    };
    const TFrameLoadResult r = LoadFrameFiles(flkAll, -1, queue, model, loader, target);
    EXPECT_EQ(r.Loaded, 1);
    // Files are taken from the last row down, so the single one the converter accepts is c.txt.
    // LoadPlaylists, in contrast, starts with the first playlist.
    EXPECT_EQ(order, QStringList{"c.txt"});
    EXPECT_EQ(queue.Count(), 3); // DelAfterLoad off: the queue keeps its lists
}

TEST(FrameFiles, FailedConversionStaysQueuedAndIsReported)
{
    TSourceFPS queue;
    queueCelltimes(queue, {"a.txt"});
    queue.GetItem(0)->Format = cfOGG_txt; // no frame format: the conversion fails
    queue.DelAfterLoad = true;
    TFrameFilesModel model(&queue);
    model.Rebuild();
    TLoadSystem loader;
    TFrameLoadTarget target;
    int handed = 0;
    target.HandOver = [&](std::unique_ptr<TSimpleChaps> &, bool) { ++handed; };
    const TFrameLoadResult r = LoadFrameFiles(flkAll, -1, queue, model, loader, target);
    EXPECT_EQ(handed, 0);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_TRUE(r.Collected.startsWith(QStringLiteral("a.txt\n"))) << r.Collected.toStdString();
    // DelAfterLoad is on, yet a file that failed stays in the queue, so it can be tried again with
    // another rate.
    EXPECT_EQ(queue.Count(), 1);
}

// A list that was taken for a frame list but gives no chapter at the frame rate is not loaded:
// the panel names it with the reason, and the list that gives chapters beside it loads.
TEST(FrameFiles, AListThatGivesNoChapterIsNamedNotLoaded)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("frame_files"));
    TLoadSystem loader;
    TSourceFPS queue;
    // The empty line makes the first detection pass miss; the one without it finds Celltimes.
    const struct
    {
        const char *name;
        const char *text;
        TChapterFormat format;
    } files[] = {
        {"cells.txt", "6\n\n3\n", cfCelltimes_txt},
        {"hcenc.txt", "*CHAPTER 1\n", cfHCEnc_txt}, // the first number is the count: no chapter
    };
    for (const auto &f : files) {
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(f.name);
        ASSERT_TRUE(testsupport::writeFile(path, f.text));
        auto list = std::make_unique<TSimpleChaps>();
        // Both files read without error, so the missing chapter comes to light in the conversion
        // and not in the detection.
        ASSERT_EQ(loader.ReadChapterFile(path, *list), leOK) << f.name;
        ASSERT_EQ(ChapterFormatName(list->Format), ChapterFormatName(f.format)) << f.name;
        queue.Add(std::move(list));
    }
    queue.FPSValue = 25;
    queue.FPSText = QStringLiteral("25");
    TFrameFilesModel model(&queue);
    model.Rebuild();
    QList<QList<qint64>> handed;
    TFrameLoadTarget target;
    target.Editor = mvOGG;
    target.HandOver = [&](std::unique_ptr<TSimpleChaps> &list, bool) {
        QList<qint64> starts;
        for (int i = 0; i < list->Count(); ++i)
            starts << list->GetChapter(i)->StartNs;
        handed << starts;
    };
    const TFrameLoadResult r = LoadFrameFiles(flkAll, -1, queue, model, loader, target);
    EXPECT_EQ(r.Loaded, 1);
    EXPECT_EQ(r.Failed, 1);
    // 6 / 25 is 0.24 s and 3 / 25 is 0.12 s. The order of the file is kept: the times are not
    // sorted.
    EXPECT_EQ(handed, (QList<QList<qint64>>{{240000000, 120000000}})); // frames 6 and 3 at 25 fps
    // Each report is the file name, the reason and an empty line. hcenc.txt is last in the queue
    // and so fails first, which does not keep cells.txt from loading.
    EXPECT_EQ(r.Collected, QStringLiteral("hcenc.txt\nNo chapters present\n\n"));
}
