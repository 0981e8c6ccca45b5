// Real mkvmerge runs the written options files: a DVD title from demuxed streams (through the
// written script, in a work folder whose name tries to break out of the shell), a DVD title
// from its VOB, and a two-clip Blu-ray playlist with an external subtitle. mkvmerge -J of each
// result shows what the track data asked for.
#include "DiscJobFilesSupport.h"
#include "common/DiscFixtures.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace jobfix;

namespace {

using json = nlohmann::json;

class DiscJobFilesPeers : public JobFilesTest
{
};

// Describes a finished file. The exit code is not looked at: output that is no JSON gives a
// discarded value, which a caller can test for.
json MkvmergeJ(const QString &file)
{
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
    return json::parse(out.toStdString(), nullptr, false);
}

// Uses the program's own identification, so the writers get track data of the same kind as in a
// real run. A failure is only recorded, because ASSERT cannot be used in a function that returns a
// value.
TIdentifyJSONContent IdentifyFile(const QString &file)
{
    TMTX mtx;
    EXPECT_TRUE(mtx.IdentifyFull(file)) << file.toStdString() << ": " << mtx.ErrorText.toStdString();
    return mtx.Identify;
}

// "type lang name default forced" of each track of a muxed file.
QStringList TrackSummary(const json &j)
{
    QStringList list;
    for (const auto &t : j["tracks"]) {
        const auto &p = t["properties"];
        list << QString::fromStdString(t["type"].get<std::string>() + " " + p.value("language_ietf", std::string("?"))
                                       + " " + p.value("track_name", std::string("-"))
                                       + (p.value("default_track", false) ? " default" : "")
                                       + (p.value("forced_track", false) ? " forced" : ""));
    }
    return list;
}

QStringList AttachmentNames(const json &j)
{
    // A missing description leaves nothing after the slash, so it differs from the expected text.
    QStringList names;
    for (const auto &a : j["attachments"])
        names << QString::fromStdString(a["file_name"].get<std::string>() + " / " + a.value("description", std::string()));
    return names;
}

// Returns -1 when mkvmerge could not be started, otherwise its exit code. Code 1 means that it
// finished with warnings, which is why callers accept 0 and 1.
int Mux(const QString &optionsFile, QString *output)
{
    TMTX mtx;
    if (!mtx.MuxFromOptionsFile(optionsFile))
        return -1;
    const int code = mtx.WaitMux();
    *output = mtx.Output;
    return code;
}

// Title 1 of the fixture disc, scanned with every title kept.
struct TDvdTitle
{
    // Owns the scanned disc and with it the title, so the struct has to be kept for as long as
    // Title is used.
    std::unique_ptr<TDVD2mkv> Disc;
    // Stays null when the scan found no title, which callers have to check.
    TTitle_Data *Title = nullptr;
};

// The limits are program-wide settings and would otherwise filter out short titles or those with
// few chapters, so they are lowered before the disc is opened.
TDvdTitle FixtureTitle(const QString &videoTs)
{
    SetMinPlayDuration(0);
    SetMinChapterCount(0);
    TDvdTitle t;
    t.Disc = std::make_unique<TDVD2mkv>(videoTs);
    if (TIFO_Data *ifo = t.Disc->GetIFO(0))
        t.Title = ifo->GetTitle(0);
    return t;
}

} // namespace

// Takes the whole way from track data to a finished Matroska file: chapters, QP file, options file
// and job file are written, then the script is run by bash and its result identified.
TEST_F(DiscJobFilesPeers, DvdTitleFromDemuxedStreamsThroughTheScript)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("spumux");
    REQUIRE_TOOL("bash");
    QString log;
    const QString videoTs = discfix::VideoTs(&log);
    const discfix::TDvdStreams streams = discfix::DvdStreams(&log);
    const QString idx = discfix::VobSubIdx(&log);
    ASSERT_TRUE(streams.ok() && !idx.isEmpty() && !videoTs.isEmpty()) << log.toStdString();

    Dvd(false, demBatch);
    Disc([](TDisc2mkvSettings &s) {
        s.Attach_QPFile = true;
        s.Attach_QPFile_Text = "Key frames";
    });
    TDvdTitle dvd = FixtureTitle(videoTs);
    ASSERT_TRUE(dvd.Title) << dvd.Disc->ErrorText.toStdString();
    TTitle_Data &title = *dvd.Title;
    const QString parent = testsupport::makeTempDir(QStringLiteral("peers"));
    // Both kinds of quotes, a command substitution, backticks and a semicolon have to reach
    // mkvmerge as plain characters of the path. If the quoting slipped, touch would leave a file
    // PWNED or TICK, and those are looked for after the run.
    title.WorkFolder = parent + "/work 'q' \"dq\" $(touch PWNED) `touch TICK` ;x";
    ASSERT_TRUE(QDir().mkpath(title.WorkFolder));
    title.TitleText = "Fixture film";

    TDataVideo *video = AddVideo(title.Tracks, streams.VideoM2v, "Main video");
    video->Identify = IdentifyFile(streams.VideoM2v);
    // Each demuxed stream is a file of its own with a single track, so the id is "0" for both
    // audio tracks.
    TDataAudio *en = AddAudio(title.Tracks, "0", "en", "AC3", true, streams.Audio80);
    en->Identify = IdentifyFile(streams.Audio80);
    TDataAudio *de = AddAudio(title.Tracks, "0", "de", "AC3", true, streams.Audio81, "-40");
    de->TrackName = "Deutsch";
    de->Identify = IdentifyFile(streams.Audio81);
    TDataSubPic *fr = AddSubPic(title.Tracks, "fr", true, idx);
    fr->Identify = IdentifyFile(idx);
    fr->Forced = true;
    // An explicit 0 and not just an unset flag: the result has to say that this track is not a
    // default one.
    fr->DefaultFlag = 0;
    fr->Compression = 1;

    TDVD2mkv &writer = *dvd.Disc;
    ASSERT_TRUE(writer.WriteTitleChapters(&title, "Chapter")) << writer.ErrorText.toStdString();
    QString error;
    // The chapter times come from the tree made by WriteTitleChapters, so it has to run first. The
    // QP file in turn is written before the options, which have to name it as an attachment.
    ASSERT_TRUE(WriteQPFile(title.WorkFolder, "25", title.Chapters.get(), nullptr, error)) << error.toStdString();
    ASSERT_TRUE(writer.WriteMkvMergeOptions(&title, "eng_def", false)) << writer.ErrorText.toStdString();
    ASSERT_TRUE(writer.WriteMtxCfg(&title)) << writer.ErrorText.toStdString();
    // Only the syntax is checked: the job file has to be valid JSON even with quotes and backticks
    // in its paths.
    EXPECT_FALSE(json::parse(testsupport::readFile(title.WorkFolder + "/I1_T1.mtxcfg").toStdString(), nullptr, false)
                     .is_discarded());
    // The script also puts the chapters into the result with mkvpropedit: both lines carry the
    // folder's name.
    ASSERT_TRUE(WriteMKVmergeScript(title.WorkFolder, false, title.OutputPath, title.WorkFolder + "/chapters.xml", &error))
        << error.toStdString();

    QByteArray out;
    // Started from elsewhere: the script finds its options file by itself.
    const int code = testsupport::runTool("bash", {title.WorkFolder + "/mtxMKVmerge"}, &out, parent);
    ASSERT_TRUE(code == 0 || code == 1) << out.toStdString();
    // A command that slipped out would run in an unknown current folder, so the starting folder,
    // the work folder and the folder of the test itself are searched.
    for (const QString &folder : {parent, title.WorkFolder, QDir::currentPath()})
        for (const char *marker : {"PWNED", "TICK"})
            EXPECT_FALSE(QFile::exists(folder + "/" + marker)) << "the folder name ran a command";

    const json j = MkvmergeJ(title.OutputPath);
    ASSERT_FALSE(j.is_discarded());
    // Both audio tracks are selected, and with "eng_def" only the English one becomes the default.
    EXPECT_EQ(TrackSummary(j), QStringList({"video en Main video default", "audio en - default",
                                            "audio de Deutsch", "subtitles fr - forced"}));
    EXPECT_EQ(j["container"]["properties"]["title"], "Fixture film");
    EXPECT_EQ(AttachmentNames(j), QStringList({"QP_x264.txt / Key frames"}));
    EXPECT_EQ(j["chapters"][0]["num_entries"], int(title.Chapters->GetEdition(0)->Atoms.Count()));
    // The fallback is true, so a result that leaves the property out fails here too. The track
    // list above would read a missing flag as not default.
    EXPECT_FALSE(j["tracks"][3]["properties"].value("default_track", true));
}

// The variant without demuxing: video and audio come from one source file, and a track the user
// left out must not reach the result.
TEST_F(DiscJobFilesPeers, DvdTitleFromItsVob)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("spumux");
    QString log;
    const QString videoTs = discfix::VideoTs(&log);
    const discfix::TDvdStreams streams = discfix::DvdStreams(&log);
    const QString idx = discfix::VobSubIdx(&log);
    ASSERT_TRUE(streams.ok() && !idx.isEmpty() && !videoTs.isEmpty()) << log.toStdString();

    Dvd(true, dem1Click);
    TDvdTitle dvd = FixtureTitle(videoTs);
    ASSERT_TRUE(dvd.Title);
    TTitle_Data &title = *dvd.Title;
    title.WorkFolder = testsupport::makeTempDir(QStringLiteral("vobpeer"));
    title.OutputName = "Vob film";

    // The VOB holds video 0 and the audio streams 0x80 and 0x81 as tracks 1 and 2.
    TDataVideo *video = AddVideo(title.Tracks, streams.Vob);
    video->Identify = IdentifyFile(streams.Vob);
    // The audio tracks below refer to ids 1 and 2 of this file, so the test stops if the VOB does
    // not hold exactly three tracks.
    ASSERT_EQ(video->Identify.Tracks.size(), 3);
    // Not selected, so track 1 of the VOB has to be left out although its video and second audio
    // track are used.
    AddAudio(title.Tracks, "1", "en", "AC3", false, streams.Audio80);
    TDataAudio *de = AddAudio(title.Tracks, "2", "de", "AC3", true, streams.Audio81);
    de->TrackName = "Deutsch";
    TDataSubPic *fr = AddSubPic(title.Tracks, "fr", true, idx);
    fr->Identify = IdentifyFile(idx);
    fr->DefaultFlag = 1;

    TDVD2mkv &writer = *dvd.Disc;
    ASSERT_TRUE(writer.WriteTitleChapters(&title, "Chapter"));
    ASSERT_TRUE(writer.WriteMkvMergeOptions(&title, "eng_def", false)) << writer.ErrorText.toStdString();
    ASSERT_TRUE(writer.WriteMtxCfg(&title)) << writer.ErrorText.toStdString();
    QString output;
    // mkvmerge is started from the options file directly, without the script.
    const int code = Mux(title.WorkFolder + "/mtxOptions.json", &output);
    ASSERT_TRUE(code == 0 || code == 1) << output.toStdString();

    // The test sets only the folder and the output name. The full path with its extension is made
    // from them.
    EXPECT_EQ(title.OutputPath, title.WorkFolder + "/Vob film.mkv");
    const json j = MkvmergeJ(title.OutputPath);
    // With the English track left out, "eng_def" has no English audio to prefer and the German
    // track becomes the default.
    EXPECT_EQ(TrackSummary(j), QStringList({"video en - default", "audio de Deutsch default", "subtitles fr - default"}));
}

// Mixes tracks of the playlist itself with a subtitle file from outside, and checks that both
// clips end up in one result.
TEST_F(DiscJobFilesPeers, TwoClipPlaylistWithAnExternalSubtitle)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    QString log;
    const QString root = discfix::BlurayRoot(&log);
    const discfix::TBlurayStreams streams = discfix::BlurayStreams(&log);
    ASSERT_TRUE(!root.isEmpty() && streams.ok()) << log.toStdString();

    Bluray(demBatch);
    SetMinPlayDuration(0);
    SetMinChapterCount(0);
    Disc([](TDisc2mkvSettings &s) { s.LngIETF_Chaps_Tags = "de"; });
    TBD2mkv bd(root);
    bd.ScanBluray();
    Tmpls_Data *p = bd.GetPlaylist(0);
    // Makes sure the scan really returned the made playlist before its tracks are relied on.
    ASSERT_TRUE(p && p->Number == "00800") << bd.ErrorText.toStdString();
    ASSERT_EQ(p->ClipList.size(), 2);
    // Fills p->Identify, from which the tracks are added below.
    ASSERT_TRUE(p->IdentifyPlaylist()) << bd.ErrorText.toStdString();
    p->WorkFolder = testsupport::makeTempDir(QStringLiteral("bdpeer"));
    p->TitleText = "Blu-ray film";

    // The disc tracks as the page lists them: video, English and German audio, PGS.
    const TTrackType kinds[] = {ttyVid, ttyAud, ttyAud, ttySub};
    const char *languages[] = {"und", "en", "de", "en"};
    // The two tables are indexed by track id, so the ids have to run from 0 to 3. Only ids 0 and 2
    // are selected: the English audio and the disc's own subtitles stay out.
    for (const TIdentifyTrack &t : p->Identify.Tracks)
        AddBDTrack(*p, kinds[t.ID], QString::number(t.ID), languages[t.ID], t.ID == 0 || t.ID == 2);
    // The tracks were added in the order of their ids, so index 2 is the German audio.
    p->GetTrack(2)->TrackName = "Deutsch";
    TTrack_Data *subs = AddBDExternal(*p, ttySubExt, streams.Subtitles, "sup", "fr", IdentifyFile(streams.Subtitles));
    subs->Forced = true;
    subs->DefaultFlag = 1;

    ASSERT_TRUE(bd.WriteTitleChapters(p, "Chapter")) << bd.ErrorText.toStdString();
    ASSERT_TRUE(bd.WriteMkvMergeOptions(p, "eng_def", false)) << bd.ErrorText.toStdString();
    ASSERT_TRUE(bd.WriteMtxCfg(p)) << bd.ErrorText.toStdString();
    QString output;
    const int code = Mux(p->WorkFolder + "/mtxOptions.json", &output);
    ASSERT_TRUE(code == 0 || code == 1) << output.toStdString();

    const json j = MkvmergeJ(p->OutputPath);
    ASSERT_FALSE(j.is_discarded());
    // The subtitle is the external French one, added last and marked as both default and forced.
    EXPECT_EQ(TrackSummary(j), QStringList({"video und - default", "audio de Deutsch default",
                                            "subtitles fr - default forced"}));
    EXPECT_EQ(j["container"]["properties"]["title"], "Blu-ray film");
    // Both clips were appended: 3 s + 2 s.
    EXPECT_GT(j["container"]["properties"]["duration"].get<qint64>(), qint64(4500000000));
    EXPECT_GE(j["chapters"][0]["num_entries"].get<int>(), 2);
}
