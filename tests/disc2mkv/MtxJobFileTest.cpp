// The MKVToolNix GUI job of disc titles and playlists, compared with reviewed documents under
// fixtures/ (the work folder stands there as "@WORK@"). Set MORVANE_WRITE_GOLDEN=1 to write them
// anew after a deliberate change, and review the difference.
#include "DiscJobFilesSupport.h"
#include "common/TestSupport.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <QDir>

#include <nlohmann/json.hpp>

using namespace jobfix;

namespace {

using ojson = nlohmann::ordered_json;

// Adds nothing to JobFilesTest; the separate type gives these tests their own suite name, so a
// filter on MtxJobFile.* picks them alone.
class MtxJobFile : public JobFilesTest
{
};

// Points into the source tree, so a rewrite of the reviewed documents changes the checked-in files
// themselves.
QString GoldenPath(const QString &name)
{
    return testsupport::sourceDir() + "/tests/disc2mkv/fixtures/" + name;
}

// Checks that the file has content and parses as JSON, then compares its whole text with the
// reviewed document, so key order and spacing count too. A failed ASSERT leaves only this
// function; the calling test goes on.
void ExpectGolden(const QString &written, const QString &work, const QString &golden)
{
    const QByteArray text = testsupport::readFile(written);
    ASSERT_FALSE(text.isEmpty()) << written.toStdString();
    // With exceptions switched off, broken JSON comes back as a discarded value. That is reported
    // as a failure, and the text comparison below still runs to show the difference.
    EXPECT_FALSE(ojson::parse(text.toStdString(), nullptr, false).is_discarded());
    QByteArray portable = text;
    // The work folder is a fresh temporary one, so its path has to go before the comparison. The
    // replacement runs on the raw text and matches only where the path stands exactly as in work,
    // without JSON escapes.
    portable.replace(work.toUtf8(), "@WORK@");
    // Only the presence of the variable counts; a value of 0 also turns writing on. The comparison
    // below then reads back the text just written, so such a run proves nothing about the content.
    if (qEnvironmentVariableIsSet("MORVANE_WRITE_GOLDEN")) {
        QDir().mkpath(QFileInfo(GoldenPath(golden)).path());
        ASSERT_TRUE(testsupport::writeFile(GoldenPath(golden), portable));
    }
    EXPECT_EQ(QString::fromUtf8(portable), QString::fromUtf8(testsupport::readFile(GoldenPath(golden))))
        << "compare with " << golden.toStdString();
}

// Broken JSON gives a discarded value instead of an exception.
ojson ReadJob(const QString &file)
{
    return ojson::parse(testsupport::readFile(file).toStdString(), nullptr, false);
}

// The track IDs 0 to 3 are the ones MakePlaylist passes to AddBDTrack as "0" to "3"; change both
// together.
TIdentifyJSONContent PlaylistIdentification()
{
    TIdentifyTrack video = IdTrack(0, "video", "AVC/H.264/MPEG-4p10");
    video.PixelDimensions = "1920x1080";
    video.StreamID = "4113";
    TIdentifyTrack eng = IdTrack(1, "audio", "AC-3");
    eng.AudioChannels = 6;
    eng.AudioSamplingFrequency = 48000;
    eng.StreamID = "4352";
    // The copy carries over the codec, channels and sampling frequency, so each field that tells
    // the two audio tracks apart must be set again.
    TIdentifyTrack ger = eng;
    ger.ID = 2;
    ger.Number = 3;
    ger.StreamID = "4353";
    TIdentifyTrack pgs = IdTrack(3, "subtitles", "HDMV PGS");
    pgs.StreamID = "4608";
    return Identified("/bd/BDMV/PLAYLIST/00800.mpls", 16, {video, eng, ger, pgs});
}

// Playlist points at an object held by Disc and is valid only as long as Disc lives.
struct TBluray
{
    std::unique_ptr<TBD2mkv> Disc;
    Tmpls_Data *Playlist = nullptr;
};

// Builds a disc with one playlist of four tracks. The disc sits on the heap, so the pointer given
// to Tmpls_Data stays right when the struct is returned by value.
TBluray MakePlaylist(const QString &work, const QStringList &clips)
{
    TBluray b;
    b.Disc = std::make_unique<TBD2mkv>(QString());
    b.Disc->StreamFolder = "/bd/BDMV/STREAM/";
    b.Playlist = b.Disc->Playlists.Append(std::make_unique<Tmpls_Data>(b.Disc.get(), "/bd/BDMV/PLAYLIST/00800.mpls", nullptr));
    Tmpls_Data &p = *b.Playlist;
    p.DisplayName = "00800";
    p.WorkFolder = work;
    p.ClipList = clips;
    p.Identify = PlaylistIdentification();
    AddBDTrack(p, ttyVid, "0", "und", true);
    AddBDTrack(p, ttyAud, "1", "en", true)->TrackName = "Surround";
    AddBDTrack(p, ttyAud, "2", "de", false);
    AddBDTrack(p, ttySub, "3", "de", true)->DefaultFlag = 0;
    return b;
}

} // namespace

// Every stream is a file of its own here: one video, two audio and one subtitle file make four
// entries.
TEST_F(MtxJobFile, DvdTitleFromStreams)
{
    Dvd(false, dem1Click);
    SetNoLanguageIETF(true);
    Disc([](TDisc2mkvSettings &s) {
        s.Attach_QPFile = true;
        s.Attach_QPFile_Text = "Key frames";
        s.RemoveDialNorm = true;
    });
    const QString work = testsupport::makeTempDir(QStringLiteral("cfg"));
    // The braces matter: with round brackets this line would declare a function.
    TDVD2mkv dvd{QString()};
    TTitle_Data title;
    title.Name = "I1_T1";
    title.WorkFolder = work;
    title.TitleText = "Film";
    AddVideo(title.Tracks, "/d/VideoFile.m2v", "Main");
    AddAudio(title.Tracks, "0", "de", "AC3", true, "/d/AudioFile_80.ac3", "-40");
    AddAudio(title.Tracks, "0", "en", "DTS", false, "/d/AudioFile_81.dts");
    TDataSubPic *sp = AddSubPic(title.Tracks, "fr", true, "/d/Subpictures_20.idx");
    sp->DefaultFlag = 1;
    sp->Forced = true;
    sp->Compression = 1;
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&title, "eng_def", false));
    ASSERT_TRUE(dvd.WriteMtxCfg(&title)) << dvd.ErrorText.toStdString();
    ExpectGolden(work + "/I1_T1.mtxcfg", work, "dvd_streams.mtxcfg");

    const ojson job = ReadJob(work + "/I1_T1.mtxcfg");
    const auto &files = job["input"]["files"];
    EXPECT_EQ(files["numberOfEntries"], 4);
    // Object IDs count up from 1000 in file order, and each file's track moves the order number by
    // 100: file 2 has ID 1002 and track order 100200.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(files[std::to_string(i)]["objectID"], 1000 + i);
    EXPECT_EQ(job["input"]["trackOrder"], ojson({100000, 100100, 100200, 100300}));
}

// OutputName, when set, names the job file: Movie.mtxcfg and not I1_T1.mtxcfg.
TEST_F(MtxJobFile, DvdMultiTitleFromVobs)
{
    Dvd(true, demMulti);
    const QString work = testsupport::makeTempDir(QStringLiteral("cfgvob"));
    TDVD2mkv dvd{QString()};
    TTitle_Data title;
    title.Name = "I1_T1";
    title.OutputName = "Movie";
    title.WorkFolder = work;
    // Gives both titles the same track layout; vob is the first file and more holds the ones that
    // continue it.
    auto fill = [](TTitle_Data &t, const QString &vob, const QStringList &more) {
        TDataVideo *v = AddVideo(t.Tracks, vob);
        MakeVob(*v, more, {1, 2});
        AddAudio(t.Tracks, "1", "de", "AC3", true, vob + ".a1", "8");
        AddAudio(t.Tracks, "2", "en", "AC3", false, vob + ".a2");
        AddSubPic(t.Tracks, "fr", true, vob + ".idx");
        AddSubPic(t.Tracks, "fr", true, vob + ".forced.idx", sptForced);
    };
    fill(title, "/d/VTS_01_1.VOB", {"/d/VTS_01_2.VOB", "/d/VTS_01_3.VOB"});
    auto other = std::make_unique<TTitle_Data>();
    fill(*other, "/d/VTS_02_1.VOB", {"/d/VTS_02_2.VOB"});
    // The move leaves other empty, so it must be filled before this line.
    title.OtherTitles.Append(std::move(other));
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&title, "eng_def", false));
    ASSERT_TRUE(dvd.WriteMtxCfg(&title)) << dvd.ErrorText.toStdString();
    ExpectGolden(work + "/Movie.mtxcfg", work, "dvd_vob_multi.mtxcfg");

    // Copied, because the parsed document is a temporary that is gone after this statement; a
    // reference would dangle.
    const ojson vob = ReadJob(work + "/Movie.mtxcfg")["input"]["files"]["0"];
    // The first title has three VOBs: the first is file 1000, the other two are its parts 3000 and
    // 3001. The numbering runs on into the appended title, whose second VOB gets 3002.
    EXPECT_EQ(vob["additionalParts"]["numberOfEntries"], 2);
    EXPECT_EQ(vob["additionalParts"]["0"]["objectID"], 3000);
    EXPECT_EQ(vob["additionalParts"]["1"]["objectID"], 3001);
    EXPECT_EQ(vob["additionalParts"]["1"]["appendedTo"], 1000);
    EXPECT_EQ(vob["appendedFiles"]["0"]["additionalParts"]["0"]["objectID"], 3002);
}

// Has no direct checks on the job, so the reviewed document alone guards external tracks, cover
// and cut times.
TEST_F(MtxJobFile, BlurayBatchWithExternalTracks)
{
    Bluray(demBatch);
    Disc([](TDisc2mkvSettings &s) { s.Attach_QPFile = true; });
    const QString work = testsupport::makeTempDir(QStringLiteral("cfgbd"));
    TBluray b = MakePlaylist(work, {"00001", "00002"});
    Tmpls_Data &p = *b.Playlist;
    p.TitleText = "Film";
    p.GetTrack(1)->Delay = "-12";
    TIdentifyTrack aac = IdTrack(0, "audio", "AAC");
    aac.AudioChannels = 2;
    aac.AudioSamplingFrequency = 48000;
    aac.AudioBitsPerSample = 16;
    AddBDExternal(p, ttyAudExtern, "/x/commentary.m4a", "m4a", "en", Identified("", 12, {aac}))->TrackName = "Comments";
    TTrack_Data *subs = AddBDExternal(p, ttySubExt, "/x/forced.sup", "sup", "de",
                                      Identified("", 26, {IdTrack(0, "subtitles", "HDMV PGS")}));
    subs->Forced = true;
    subs->Compression = 0;
    auto cover = std::make_unique<TCover>();
    cover->Path = "/bd/BDMV/META/DL/front.jpg";
    cover->Name = "front.jpg";
    cover->Chosen = true;
    // Covers belong to the disc, not to the playlist.
    b.Disc->Covers.Append(std::move(cover));
    p.CutJoin->SetDuration("00:01:00.000000000");
    p.CutJoin->SetCutMode(cmByParts_Times);
    p.CutJoin->AddCutTime("00:00:10.000000000");
    p.CutJoin->AddCutTime("00:00:20.000000000");
    ASSERT_TRUE(b.Disc->WriteMkvMergeOptions(&p, "en", false));
    ASSERT_TRUE(b.Disc->WriteMtxCfg(&p)) << b.Disc->ErrorText.toStdString();
    ExpectGolden(work + "/00800.mtxcfg", work, "bd_batch.mtxcfg");
}

TEST_F(MtxJobFile, SplitOnlyInBatchAndSingleClipsStayAlone)
{
    // A menu, and a playlist in the multi mode, get no split even when a cut has times.
    Dvd(false, demBatch);
    const QString work = testsupport::makeTempDir(QStringLiteral("cfgsmall"));
    TDVD2mkv dvd{QString()};
    TMenu_Data menu;
    menu.Name = "I1_LU1_M1";
    menu.WorkFolder = work;
    AddVideo(menu.Tracks, "/m/v.m2v");
    AddAudio(menu.Tracks, "0", "de", "AC3", true, "/m/a.ac3");
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&menu, "eng_def"));
    ASSERT_TRUE(dvd.WriteMtxCfg(&menu));
    const ojson menuJob = ReadJob(work + "/I1_LU1_M1.mtxcfg");
    EXPECT_EQ(menuJob["global"]["splitMode"], 0);
    EXPECT_EQ(menuJob["global"]["splitOptions"], "");
    // The key must be there with a null value; menuJob is const, so a lookup cannot add it.
    EXPECT_EQ(menuJob["global"]["globalTags"], nullptr);
    EXPECT_EQ(menuJob["input"]["files"]["1"]["tracks"]["0"]["defaultTrackFlag"], 2) << "menu audio is no default";

    Bluray(demMulti);
    TBluray b = MakePlaylist(work, {"00001"});
    // The joined list holds just the playlist's own clip, so there is nothing to append, as the
    // checks on appendedFiles and appendedTracks confirm.
    b.Disc->JoinedClipList = {"00001"};
    ASSERT_TRUE(b.Disc->WriteMkvMergeOptions(b.Playlist, "en", false));
    ASSERT_TRUE(b.Disc->WriteMtxCfg(b.Playlist));
    const ojson job = ReadJob(work + "/00800.mtxcfg");
    EXPECT_EQ(job["global"]["splitMode"], 0);
    EXPECT_EQ(job["global"]["globalTags"], work.toStdString() + "/tags.xml");
    const auto &files = job["input"]["files"];
    EXPECT_EQ(files["numberOfEntries"], 1);
    EXPECT_EQ(files["0"]["appendedFiles"]["numberOfEntries"], 0);
    // The tracks object holds its count next to the numbered entries, so the count is passed over.
    for (const auto &[key, track] : files["0"]["tracks"].items())
        if (key != "numberOfEntries")
            EXPECT_EQ(track["appendedTracks"], ojson::array()) << key;
    // All four tracks come from one file, so their order numbers are consecutive, unlike the steps
    // of 100 in the test with one file per stream.
    EXPECT_EQ(job["input"]["trackOrder"], ojson({100000000, 100000001, 100000002, 100000003}));
}
