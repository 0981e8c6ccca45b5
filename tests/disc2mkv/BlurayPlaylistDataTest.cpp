// The Blu-ray structure of a conversion: which playlists a scan keeps and in what order, angle
// entries, the clip choice, covers, eac3to's listing, mkvmerge's identification and the joined
// clips of the multi-playlist output.
#include "common/DiscFixtures.h"
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscPageSettings.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace mplsbuild;

namespace {

// Clip times and durations are compared in these ticks, so 80 * T stands for 80 seconds.
constexpr qint32 T = 45000; // ticks per second

// The Disc2mkv and BD2mkv settings outlive a single test, so each test starts from the defaults
// and puts them back at the end. Without that, a limit or mode set in one test would change what
// the scan of the next one keeps.
class BlurayPlaylistData : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
    }
    // A playlist that just meets the limits is kept. SetMinimum(0, 0) lets playlists of a few
    // seconds through, which the multi-playlist test needs.
    static void SetMinimum(int seconds, int chapters)
    {
        SetMinPlayDuration(seconds);
        SetMinChapterCount(chapters);
    }
    // Changes a copy of the current settings and stores it again, so whatever an earlier call in
    // the same test set stays in force.
    static void SetBD(const std::function<void(TBD2mkvSettings &)> &change)
    {
        TBD2mkvSettings s = BD2mkvSettings();
        change(s);
        SetBD2mkvSettings(s);
    }
};

// The angles list holds only the further angles: {"00050", 90, {"00051", "00052"}} describes an
// item with three angles, the first of which plays 00050.
struct ClipSpec
{
    const char *clip;
    double seconds;
    QStringList angles = {};
};

// A playlist of the clips with entry marks at (item, seconds into the item); without marks one
// at each item start.
Playlist MakePlaylist(const QList<ClipSpec> &clips, const QList<QPair<int, int>> &marks = {})
{
    Playlist pl;
    for (const ClipSpec &c : clips) {
        Item it = simpleItem(QString::fromLatin1(c.clip), c.seconds);
        it.angleClips = c.angles;
        pl.items << it;
    }
    // The default marks need the finished item list, so they are made after the loop above. In
    // that case the loop below has nothing to add.
    if (marks.isEmpty())
        pl.marks = marksAtItemStarts(pl.items);
    // A mark's time runs on the clock of its own item, not from the start of the playlist, hence
    // the inTime. The pair {1, 10} becomes the second item's inTime plus 450000 ticks. The first
    // number must be an index of pl.items.
    for (const auto &m : marks)
        pl.marks.append({1, quint16(m.first), pl.items[m.first].inTime + quint32(m.second) * T});
    return pl;
}

// The names come in list order, so one comparison checks both which playlists were kept and how
// they were sorted.
QStringList DisplayNames(const TBD2mkv &bd)
{
    QStringList names;
    for (const Tmpls_Data *p : bd.Playlists)
        names << p->DisplayName;
    return names;
}

// One playlist given as a file: loaded as it is.
struct Single
{
    // Owns the disc whose list holds the playlist below, so a Single must stay alive as long as
    // its Playlist is used. Moving the Single keeps that pointer valid, since the disc stays where
    // it is on the heap.
    std::unique_ptr<TBD2mkv> Disc;
    Tmpls_Data *Playlist = nullptr;
};

// The path names the .mpls file and not the folder, so the limits for duration and chapters do not
// apply and lists of one-second clips load too. A scan that loads nothing leaves no entry 0, so
// the caller checks Playlist for null first.
Single LoadSingle(const Playlist &pl)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("bd"));
    const QString bdmv = writeDisc(root, {{1, pl}});
    Single s;
    s.Disc = std::make_unique<TBD2mkv>(bdmv + QStringLiteral("/PLAYLIST/00001.mpls"));
    s.Disc->ScanBluray();
    s.Playlist = s.Disc->GetPlaylist(0);
    return s;
}

} // namespace

TEST_F(BlurayPlaylistData, ClipTextAndRepeatedClips)
{
    // Gives n different names, c0 to c(n-1), so the long lists test the line breaks without
    // counting as repeated.
    auto names = [](int n) {
        QStringList list;
        for (int i = 0; i < n; ++i)
            list << QStringLiteral("c%1").arg(i);
        return list;
    };
    // A single clip stands alone; from two on, the text starts with a line break. Further breaks
    // are expected after index 7 and index 14: nine names give a row of eight and then "+c8",
    // while 15 names end in a line break. A repeat counts even when another clip lies between.
    struct Case {
        QStringList clips;
        QString text;
        bool repeated;
    } cases[] = {
        {{}, "", false},
        {{"00001"}, "00001", false},
        {{"00001", "00002"}, "\n00001+00002", false},
        {{"00001", "00002", "00001"}, "\n00001+00002+00001", true},
        {names(9), "\nc0+c1+c2+c3+c4+c5+c6+c7\n+c8", false},
        {names(15), "\nc0+c1+c2+c3+c4+c5+c6+c7\n+c8+c9+c10+c11+c12+c13+c14\n", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ClipListText(c.clips), c.text) << c.clips.join(',').toStdString();
        EXPECT_EQ(HasRepeatedClips(c.clips), c.repeated) << c.clips.join(',').toStdString();
    }
}

TEST_F(BlurayPlaylistData, ClipChoiceLeavesOutPlayItems)
{
    // The three flags are the choices made by hand; kept and seconds are what must remain. With
    // two clips and both ends ignored, the last clip goes and the first stays, yet a single clip
    // can be ignored down to an empty list.
    struct Case {
        const char *what;
        QList<ClipSpec> clips;
        bool first, last, repeated;
        QStringList kept;
        qint32 seconds; // of the kept play items
    } cases[] = {
        {"one clip, last ignored by hand", {{"00010", 30}}, false, true, false, {}, 0},
        {"two clips, first and last: one is left", {{"00010", 1}, {"00011", 30}}, true, true, false, {"00010"}, 1},
        {"repeated clip", {{"00010", 10}, {"00011", 20}, {"00010", 10}, {"00012", 5}}, false, false, true,
         {"00010", "00011", "00012"}, 35},
        {"repeat, then first", {{"00010", 1}, {"00011", 20}, {"00011", 20}, {"00012", 1}}, true, false, true,
         {"00011", "00012"}, 21},
        {"all three", {{"00010", 1}, {"00011", 20}, {"00012", 1}, {"00011", 20}}, true, true, true,
         {"00011", "00012"}, 21},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Single s = LoadSingle(MakePlaylist(c.clips));
        ASSERT_NE(s.Playlist, nullptr) << s.Disc->ErrorText.toStdString();
        Tmpls_Data &p = *s.Playlist;
        // With the default settings the automatic ignore is off, so no choice is made before the
        // setters run, even for one-second clips.
        EXPECT_FALSE(p.IgnoreFirstClip || p.IgnoreLastClip || p.IgnoreRepeatedClips);
        // The choices work together on the full item list. In "all three" the last play item is
        // the second 00011, so 00012 stays and 20 + 1 = 21 seconds remain. If repeats went first
        // and the last clip were taken from the rest, 00012 would be lost.
        p.SetIgnoreLastClip(c.last);
        p.SetIgnoreRepeatedClips(c.repeated);
        p.SetIgnoreFirstClip(c.first);
        EXPECT_EQ(p.ClipList, c.kept);
        EXPECT_EQ(p.ClipText, ClipListText(c.kept));
        // The duration follows the kept play items: in "repeated clip" the second 00010 takes its
        // 10 of 45 seconds with it, leaving 35.
        EXPECT_EQ(p.Parser->Duration, c.seconds * T);
        // Each path has its own quotes and the plus signs stand between them. An empty choice
        // gives an empty string.
        QStringList quoted;
        for (const QString &clip : c.kept)
            quoted << QLatin1Char('"') + s.Disc->StreamFolder + clip + QStringLiteral(".m2ts\"");
        EXPECT_EQ(p.GetQuotedClipFiles(), quoted.join('+'));

        // Taking the choice back restores every clip and the full duration.
        p.SetIgnoreLastClip(false);
        p.SetIgnoreRepeatedClips(false);
        p.SetIgnoreFirstClip(false);
        // Repeats are counted again as well: "repeated clip" goes from three names back to four.
        EXPECT_EQ(p.ClipList.size(), c.clips.size());
        EXPECT_EQ(p.Parser->Duration, p.Parser->FullDuration);
    }
}

TEST_F(BlurayPlaylistData, FolderScanFiltersSortsAndSplitsAngles)
{
    SetMinimum(10, 3);
    // A folder above the disc that happens to hold the disc's folder words.
    const QString root = testsupport::makeTempDir(QStringLiteral("bd")) + QStringLiteral("/Playlist STREAM copy");
    // Marks close to the end are not counted as chapters: in 00007 the mark at 58 of 60 seconds
    // counts and the one at 59 does not, which leaves two and drops the playlist. Three are
    // enough, so 00006 stays.
    const QString bdmv = writeDisc(root, {
        {1, MakePlaylist({{"00010", 60}}, {{0, 0}, {0, 10}, {0, 20}})},
        {2, MakePlaylist({{"00020", 60}}, {{0, 0}, {0, 10}})},                        // too few chapters
        {3, MakePlaylist({{"00030", 9}}, {{0, 0}, {0, 3}, {0, 6}})},                  // too short
        {4, MakePlaylist({{"00040", 30}, {"00041", 30}}, {{0, 0}, {0, 10}, {1, 0}})}, // as long as 00001
        {5, MakePlaylist({{"00050", 90, {"00051", "00052"}}}, {{0, 0}, {0, 10}, {0, 20}})},
        // The last of four marks lies 1 s before the end and does not count: three are left.
        {6, MakePlaylist({{"00060", 1}, {"00061", 80}, {"00062", 1}}, {{0, 0}, {1, 0}, {1, 10}, {2, 0}})},
        {7, MakePlaylist({{"00070", 60}}, {{0, 0}, {0, 58}, {0, 59}})},               // near end: two left
    });
    // Eight bytes with nothing behind them cannot be parsed as a playlist. The scan must name this
    // file in its error text and still load the others.
    testsupport::writeFile(bdmv + QStringLiteral("/PLAYLIST/00009.mpls"), "MPLS0200");
    const QString dl = bdmv + QStringLiteral("/META/DL/");
    QDir().mkpath(dl);
    // The contents are not pictures, so only file names and sizes can decide. The largest file,
    // d.png, must not be listed at all.
    testsupport::writeFile(dl + "a.jpg", QByteArray(10, 'a'));
    testsupport::writeFile(dl + "b.jpg", QByteArray(30, 'b'));
    testsupport::writeFile(dl + "c.jpg", QByteArray(30, 'c'));
    testsupport::writeFile(dl + "d.png", QByteArray(90, 'd'));

    // Longest first: 90, 82, 60 and 60 seconds. The equally long 00001 and 00004 stay in number
    // order, and the three angles of 00005 stand together in angle order.
    const QStringList expected = {"00005_A1", "00005_A2", "00005_A3", "00006", "00001", "00004"};
    // The disc's root, its BDMV folder and its PLAYLIST folder must all lead to the same
    // playlists, error text and STREAM folder.
    for (const QString &source : {root, bdmv, bdmv + QStringLiteral("/PLAYLIST")}) {
        SCOPED_TRACE(source.toStdString());
        TBD2mkv bd(source);
        bd.ScanBluray();
        EXPECT_EQ(DisplayNames(bd), expected);
        const QString broken = bdmv + QStringLiteral("/PLAYLIST/00009.mpls");
        EXPECT_TRUE(bd.ErrorText.startsWith(QStringLiteral("\n\n") + broken + QLatin1Char('\n')))
            << bd.ErrorText.toStdString();
        EXPECT_EQ(bd.StreamFolder, bdmv + QStringLiteral("/STREAM/"));

        // Angle entries share one parser and play their own clips.
        const Tmpls_Data *a1 = bd.GetPlaylist(0);
        for (int a = 0; a < 3; ++a) {
            const Tmpls_Data *p = bd.GetPlaylist(a);
            EXPECT_EQ(p->Angle, a + 1);
            EXPECT_EQ(p->Number, "00005");
            EXPECT_EQ(p->Parser, a1->Parser);
            // Angle 1 is the item's main clip 00050 and the further angles follow it, so angle 3
            // plays 00052.
            EXPECT_EQ(p->ClipList, QStringList{QStringLiteral("0005%1").arg(a)});
        }
        // Zero marks a playlist without angles, since real angles count from 1.
        EXPECT_EQ(bd.GetPlaylist(4)->Angle, 0);
        // Six entries make 5 the last index; one past it gives null.
        EXPECT_EQ(bd.GetPlaylist(6), nullptr);

        // Short first and last clips are found but, without the automatic ignore, kept.
        const Tmpls_Data *p6 = bd.GetPlaylist(3);
        // 00006 is at index 3 because the angles of 00005 take 0 to 2. Its outer clips last one
        // second each.
        EXPECT_TRUE(p6->FirstClipShort && p6->LastClipShort);
        EXPECT_FALSE(p6->RepeatedClipFound);
        EXPECT_FALSE(p6->IgnoreFirstClip || p6->IgnoreLastClip);
        EXPECT_EQ(p6->ClipList.size(), 3);
        EXPECT_FALSE(bd.GetPlaylist(4)->FirstClipShort || bd.GetPlaylist(4)->LastClipShort);

        // The largest cover comes first (the first of two equally large ones) and is chosen.
        ASSERT_EQ(bd.Covers.Count(), 3);
        EXPECT_EQ(bd.GetCover(0)->Name, "b.jpg");
        EXPECT_EQ(bd.GetCover(0)->Path, dl + "b.jpg");
        // Behind the largest cover the order is by name, not size: a.jpg with 10 bytes comes
        // before c.jpg with 30.
        EXPECT_EQ(bd.GetCover(1)->Name, "a.jpg");
        EXPECT_EQ(bd.GetCover(2)->Name, "c.jpg");
        EXPECT_TRUE(bd.GetCover(0)->Chosen);
        EXPECT_FALSE(bd.GetCover(1)->Chosen);
        EXPECT_TRUE(bd.HasChosenCover());
    }

    // The automatic ignore takes the short clips out.
    SetBD([](TBD2mkvSettings &s) { s.m2tsAutoIgnore = true; });
    {
        TBD2mkv bd(root);
        bd.ScanBluray();
        // The order does not change: 00006 now plays 80 instead of 82 seconds, which is still
        // between 90 and 60.
        ASSERT_EQ(DisplayNames(bd), expected);
        const Tmpls_Data *p6 = bd.GetPlaylist(3);
        EXPECT_TRUE(p6->IgnoreFirstClip && p6->IgnoreLastClip);
        EXPECT_FALSE(p6->IgnoreRepeatedClips);
        EXPECT_EQ(p6->ClipList, QStringList{"00061"});
        EXPECT_EQ(p6->Parser->Duration, 80 * T);
        EXPECT_FALSE(bd.GetPlaylist(4)->IgnoreFirstClip);
    }

    // Without covers the cover folder is not read; with covers on and no picture, nothing chosen.
    SetBD([](TBD2mkvSettings &s) { s.UseCovers = false; });
    {
        TBD2mkv bd(root);
        bd.ScanBluray();
        EXPECT_EQ(bd.Covers.Count(), 0);
        EXPECT_FALSE(bd.HasChosenCover());
    }
    SetBD([](TBD2mkvSettings &s) { s.UseCovers = true; });
    // Removed only after covers are switched on again, so the empty list below comes from the
    // absent folder and not from the setting.
    QDir(bdmv + QStringLiteral("/META")).removeRecursively();
    {
        TBD2mkv bd(root);
        bd.ScanBluray();
        EXPECT_EQ(DisplayNames(bd), expected);
        EXPECT_EQ(bd.Covers.Count(), 0);
        EXPECT_FALSE(bd.HasChosenCover());
    }

    // A playlist given as a file is neither filtered nor sorted.
    TBD2mkv single(bdmv + QStringLiteral("/PLAYLIST/00002.mpls"));
    // The folder scan drops this playlist for its two chapters. The error text stays empty
    // although 00009 lies in the same folder, since only the named file is loaded.
    single.ScanBluray();
    EXPECT_EQ(DisplayNames(single), QStringList{"00002"});
    EXPECT_TRUE(single.ErrorText.isEmpty());

    // Nothing there: no playlists, no error, no STREAM folder.
    TBD2mkv none(root + QStringLiteral("/missing"));
    none.ScanBluray();
    EXPECT_EQ(none.Playlists.Count(), 0);
    EXPECT_TRUE(none.ErrorText.isEmpty());
    EXPECT_TRUE(none.StreamFolder.isEmpty());
}

TEST_F(BlurayPlaylistData, Eac3toListingChoosesAndOrdersThePlaylists)
{
    // A plain folder scan with these limits would drop 00002 and 00003, which have one mark each.
    // Their presence at the end shows that eac3to's list overrides the limits.
    SetMinimum(10, 3);
    const QString root = testsupport::makeTempDir(QStringLiteral("bd"));
    writeDisc(root, {
        {1, MakePlaylist({{"00010", 60}}, {{0, 0}, {0, 10}, {0, 20}})},
        {2, MakePlaylist({{"00020", 60}}, {{0, 0}})},
        {3, MakePlaylist({{"00030", 9}}, {{0, 0}})},
    });
    const QString bs(80, QLatin1Char('\b'));
    // The listing is made awkward on purpose: backspace runs stand directly before entries, 00003
    // is named a second time in brackets, and the last entry has no duration.
    const QString listing = QStringLiteral("1) 00003.mpls, 0:00:09\n") + bs + QStringLiteral("2) 00002.mpls, 0:01:00\n")
                            + QStringLiteral("   [00003.mpls again]\n") + bs + bs + QStringLiteral("3) 00001.mpls\n");

    // Off: the listing is kept without its backspace runs, the numbers are not taken.
    {
        TBD2mkv bd(root);
        bd.SetEac3toPlaylists(listing);
        EXPECT_FALSE(bd.UsesEac3toList());
        EXPECT_FALSE(bd.Eac3toListing.contains(QLatin1Char('\b')));
        // Taking out the backspaces leaves the line break in front of them, so the entries stay on
        // separate lines.
        EXPECT_TRUE(bd.Eac3toListing.contains(QStringLiteral("0:00:09\n2) 00002")));
        EXPECT_TRUE(bd.Eac3toPlaylistNumbers.isEmpty());
    }

    SetBD([](TBD2mkvSettings &s) { s.Use_eac3to_mpls_only = true; });
    TBD2mkv bd(root);
    // The listing is handed over before ScanBluray, because the scan takes its selection and order
    // from these numbers. They are only taken while the setting above is on.
    bd.SetEac3toPlaylists(listing);
    // The first mention decides the place; the second 00003 adds nothing.
    EXPECT_EQ(bd.Eac3toPlaylistNumbers, QStringList({"00003", "00002", "00001"}));
    bd.ScanBluray();
    // eac3to's order; the short and the chapterless playlist stay.
    EXPECT_EQ(DisplayNames(bd), QStringList({"00003", "00002", "00001"}));
    EXPECT_TRUE(bd.ErrorText.isEmpty()) << bd.ErrorText.toStdString();

    // An empty listing clears both the text and the numbers of the previous one.
    bd.SetEac3toPlaylists(QString());
    EXPECT_TRUE(bd.Eac3toListing.isEmpty());
    EXPECT_TRUE(bd.Eac3toPlaylistNumbers.isEmpty());
}

TEST_F(BlurayPlaylistData, TrackLookups)
{
    // Works with neither disc nor parser. The number is the file name without folder and
    // extension.
    Tmpls_Data p(nullptr, QStringLiteral("/d/BDMV/PLAYLIST/00042.mpls"), nullptr);
    EXPECT_EQ(p.Number, "00042");
    EXPECT_EQ(p.CutJoin, nullptr) << "no disc, no batch mode";
    // Without tracks there is no selected one to say otherwise, so both forms answer true.
    EXPECT_TRUE(p.OnlyExternalTracks(true));
    EXPECT_TRUE(p.OnlyExternalTracks(false));

    // The list takes ownership, and Append hands back a plain pointer that can be used while the
    // track stays in the list.
    auto add = [&](TTrackType kind, const char *id, bool selected) {
        auto t = std::make_unique<TTrack_Data>();
        t->Kind = kind;
        t->TrackID = QString::fromLatin1(id);
        t->Selected = selected;
        return p.Tracks.Append(std::move(t));
    };
    // Three of the four tracks share the ID 0, one from the disc and two external ones. TrackByID
    // must pick the disc's track, while FirstSelectedVideo passes over it as unselected and
    // returns the external one.
    TTrack_Data *video = add(ttyVid, "0", false);
    TTrack_Data *extVideo = add(ttyVidExtern, "0", true);
    TTrack_Data *audio = add(ttyAud, "1", true);
    TTrack_Data *extSub = add(ttySubExt, "0", true);
    EXPECT_EQ(p.TrackByID(0), video) << "disc tracks only";
    EXPECT_EQ(p.TrackByID(1), audio);
    EXPECT_EQ(p.TrackByID(2), nullptr);
    EXPECT_EQ(p.FirstSelectedVideo(), extVideo);
    EXPECT_EQ(p.FirstSelectedAudio(), audio);
    EXPECT_EQ(audio->InputFileNumber, "0");
    EXPECT_EQ(audio->AudioTargetFormat, "mp4");

    struct Case {
        bool audioSelected;
        bool extSelected;
        bool discOnly;
        bool result;
    } cases[] = {
        {true, true, true, false},   // a selected disc track
        {false, true, true, true},   // only external ones selected
        {false, true, false, false}, // any selected track
        {false, false, false, true},
    };
    for (const Case &c : cases) {
        // The disc's video track stays unselected throughout, so audio is the only disc track that
        // can change the result.
        audio->Selected = c.audioSelected;
        extVideo->Selected = extSub->Selected = c.extSelected;
        EXPECT_EQ(p.OnlyExternalTracks(c.discOnly), c.result)
            << c.audioSelected << c.extSelected << c.discOnly;
    }
}

TEST_F(BlurayPlaylistData, DescriptionsFromTheIdentification)
{
    Tmpls_Data p(nullptr, QStringLiteral("00001.mpls"), nullptr);
    // Each track gets a picture size and audio values whatever its type, so the expected texts
    // show that a type prints only its own fields.
    auto track = [&](const char *type, const char *codec, const char *language = "") {
        TIdentifyTrack t;
        t.TrackType = QString::fromLatin1(type);
        t.Codec = QString::fromLatin1(codec);
        t.Language = QString::fromLatin1(language);
        t.PixelDimensions = QStringLiteral("1920x1080");
        t.AudioChannels = 6;
        t.AudioSamplingFrequency = 48000;
        p.Identify.Tracks << t;
    };
    // Older mkvmerge names; the first occurrence of each is shortened, case ignored.
    track("video", "mpeg-4P10/avc/H.264");
    track("video", "MPEG-1/2");
    track("audio", "DTS-HD Master Audio", "eng");
    // A type without a description of its own; it must not turn up in any of the three texts.
    track("buttons", "HDMV IGS");
    track("subtitles", "HDMV PGS", "fre");
    // Old text must be replaced, not added to.
    p.VideoDescription = QStringLiteral("stale");
    p.BuildDescriptions();
    // The shortened name brings its own spelling: "mpeg-4P10/avc/H.264" becomes "AVC/h.264",
    // whatever the case of the input.
    EXPECT_EQ(p.VideoDescription, "\n- AVC/h.264, 1920x1080\n- MPEG 2, 1920x1080");
    EXPECT_EQ(p.AudioDescription, "\n- eng, DTS-HD Master Audio, 6 xxxxx, 48000");
    EXPECT_EQ(p.SubtitleDescription, "\n- fre, HDMV PGS");
}

TEST_F(BlurayPlaylistData, MultiPlaylistClipData)
{
    // Set before the disc is made, because the mode decides whether its playlists get a CutJoin.
    SetBD([](TBD2mkvSettings &s) { s.BDEditMode = demMulti; });
    SetMinimum(0, 0);
    const QString root = testsupport::makeTempDir(QStringLiteral("bd"));
    // 00011 is shared by the first two playlists and 00014 occurs twice within the third, so both
    // kinds of duplicate are covered.
    writeDisc(root, {
        {1, MakePlaylist({{"00010", 10}, {"00011", 20}, {"00012", 5}})},
        {2, MakePlaylist({{"00011", 20}, {"00013", 7}})},
        {3, MakePlaylist({{"00014", 1}, {"00015", 4}, {"00014", 1}, {"00016", 3}})},
    });
    TBD2mkv bd(root);
    bd.ScanBluray();
    ASSERT_EQ(bd.Playlists.Count(), 3) << bd.ErrorText.toStdString();
    // The scan sorts by duration, so the playlists are fetched by number and not by position.
    auto byNumber = [&](const char *n) {
        for (Tmpls_Data *p : bd.Playlists)
            if (p->Number == QLatin1String(n))
                return p;
        // The cast gives both returns the same type; a bare nullptr would not match the lambda's
        // deduced return type.
        return static_cast<Tmpls_Data *>(nullptr);
    };
    Tmpls_Data *p1 = byNumber("00001");
    Tmpls_Data *p2 = byNumber("00002");
    Tmpls_Data *p3 = byNumber("00003");
    EXPECT_EQ(p1->CutJoin, nullptr) << "multi mode has no cut and join";

    // Start and End are positions in the joined output, shown in whole seconds. The disc is
    // captured by reference, so each call reads the current entries.
    auto entries = [&] {
        QStringList list;
        for (const Tm2ts_Data *e : bd.ClipEntries)
            list << QStringLiteral("%1 %2-%3").arg(e->ClipName).arg(e->Start / T).arg(e->End / T);
        return list;
    };

    // The second playlist adds only the clips the joined list does not hold yet.
    bd.SelectedPlaylists = {p1, p2};
    ASSERT_TRUE(bd.BuildMultiClipList()) << bd.ErrorText.toStdString();
    EXPECT_EQ(bd.JoinedClipList, QStringList({"00010", "00011", "00012", "00013"}));
    // 00011 is not added again for the second playlist, so 00013 with its 7 seconds starts at 35
    // and ends at 42.
    EXPECT_EQ(entries(), QStringList({"00010 0-10", "00011 10-30", "00012 30-35", "00013 35-42"}));
    EXPECT_EQ(p1->ClipList, QStringList({"00010", "00011", "00012"})) << "its own list stays";
    // After the build, the clip text and the quoted files of both playlists describe the joined
    // list.
    EXPECT_EQ(p1->ClipText, "\n00010+00011+00012+00013");
    EXPECT_EQ(p2->ClipText, p1->ClipText);
    const QString quoted = p1->GetQuotedClipFiles();
    EXPECT_EQ(quoted.count(QStringLiteral(".m2ts")), 4);
    EXPECT_TRUE(quoted.startsWith(QLatin1Char('"') + bd.StreamFolder + QStringLiteral("00010.m2ts\"+")));
    EXPECT_EQ(p2->GetQuotedClipFiles(), quoted);

    // An ignored first clip shifts the play item; with repeated clips ignored the item is found
    // by name (position 2 of the kept list is item 3).
    p1->SetIgnoreFirstClip(true);
    p3->SetIgnoreRepeatedClips(true);
    ASSERT_EQ(p3->ClipList, QStringList({"00014", "00015", "00016"}));
    bd.SelectedPlaylists = {p1, p3};
    ASSERT_TRUE(bd.BuildMultiClipList()) << bd.ErrorText.toStdString();
    // The entries of the first build are gone. 00016 is at position 2 of the kept list, but play
    // item 2 is the second 00014 with one second; taken by position, the last entry would end at
    // 31 instead of 33.
    EXPECT_EQ(entries(), QStringList({"00011 0-20", "00012 20-25", "00014 25-26", "00015 26-30", "00016 30-33"}));

    // A clip without a play item behind it ends in a failure, not in a read past the list.
    p2->ClipList << QStringLiteral("00099");
    // The playlist has two play items but now three clip names, so nothing stands behind position
    // 2.
    bd.SelectedPlaylists = {p2};
    EXPECT_FALSE(bd.BuildMultiClipList());
    EXPECT_TRUE(bd.ErrorText.contains(QStringLiteral("00099"))) << bd.ErrorText.toStdString();
}

TEST_F(BlurayPlaylistData, MkvmergeIdentifiesThePlaylist)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    QString log;
    const QString root = discfix::BlurayRoot(&log);
    ASSERT_FALSE(root.isEmpty()) << log.toStdString();
    SetMinimum(0, 0);
    TBD2mkv bd(root);
    bd.ScanBluray();
    ASSERT_EQ(DisplayNames(bd), QStringList({"00800", "00801"})) << bd.ErrorText.toStdString();
    EXPECT_EQ(bd.StreamFolder, root + QStringLiteral("/BDMV/STREAM/"));

    Tmpls_Data *p = bd.GetPlaylist(0);
    ASSERT_TRUE(p->IdentifyPlaylist()) << bd.ErrorText.toStdString();
    EXPECT_TRUE(p->Identified);
    // One video, two audio and one subtitle track.
    EXPECT_EQ(p->Identify.Tracks.size(), 4);
    // mkvmerge names no language for the PGS stream of a playlist.
    EXPECT_EQ(p->VideoDescription, "\n- AVC/H.264/MPEG-4p10, 320x240");
    EXPECT_EQ(p->AudioDescription, "\n- eng, AC-3, 2 xxxxx, 44100\n- ger, AC-3, 2 xxxxx, 44100");
    // An empty language still keeps its comma.
    EXPECT_EQ(p->SubtitleDescription, "\n- , HDMV PGS");
    EXPECT_FALSE(bd.GetPlaylist(1)->Identified) << "not an angle of the same playlist";

    // Angle entries of one file take over the identification.
    auto a1 = std::make_unique<Tmpls_Data>(&bd, p->File, p->Parser);
    a1->Angle = 1;
    auto a2 = std::make_unique<Tmpls_Data>(&bd, p->File, p->Parser);
    a2->Angle = 2;
    Tmpls_Data *first = bd.Playlists.Append(std::move(a1));
    Tmpls_Data *second = bd.Playlists.Append(std::move(a2));
    // Only the first entry is identified; the second must receive the tracks and texts without a
    // call of its own.
    ASSERT_TRUE(first->IdentifyPlaylist());
    EXPECT_TRUE(second->Identified);
    EXPECT_EQ(second->Identify.Tracks.size(), 4);
    EXPECT_EQ(second->AudioDescription, p->AudioDescription);

    // A failure leaves mkvmerge's text in the disc's error text.
    Tmpls_Data missing(&bd, root + QStringLiteral("/BDMV/PLAYLIST/00999.mpls"), nullptr);
    // Cleared first, so any text found afterwards comes from this failure. The entry is not in the
    // disc's list and reaches the error text through its pointer to the disc.
    bd.ErrorText.clear();
    EXPECT_FALSE(missing.IdentifyPlaylist());
    EXPECT_FALSE(missing.Identified);
    EXPECT_FALSE(bd.ErrorText.isEmpty());
}
