// The mkvmerge options files of disc titles and playlists: every argument in its order, for each
// mode and track kind, and the join file of a cut title.
#include "DiscJobFilesSupport.h"
#include "common/TestSupport.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <QFileInfo>

#include <nlohmann/json.hpp>

using namespace jobfix;

namespace {

// Reads an options file back as a flat argument list, so that a test can compare the complete
// command in its order with one check.
QStringList ReadOptions(const QString &file)
{
    // The last argument turns parse exceptions off: broken JSON yields a discarded value, which is
    // no array and ends in the marker below.
    const auto j = nlohmann::ordered_json::parse(testsupport::readFile(file).toStdString(), nullptr, false);
    QStringList args;
    // The marker equals no expected list, so the comparison fails with a readable text instead of
    // an empty list.
    if (!j.is_array())
        return {QStringLiteral("<not an array>")};
    // The elements have to be JSON strings; a number would make get throw and fail the test.
    for (const auto &v : j)
        args << QString::fromStdString(v.get<std::string>());
    return args;
}

// Gives the tests their own suite name and inherits the settings reset.
class DiscMuxOptions : public JobFilesTest
{
};

} // namespace

// Each case describes a title and the full argument list expected for it. Inputs are numbered in
// the order of their files in that list, which is what the track order and append entries refer
// to.
TEST_F(DiscMuxOptions, DvdTitlesAndMenus)
{
    // The settings run before the title is built, and the builder both fills the title and returns
    // the expectation, so that input and result stand side by side.
    struct Case {
        const char *what;
        std::function<void()> settings;
        // Builds the title in work; returns the expected arguments after "--ui-language".
        std::function<QStringList(TTitle_Data &, const QString &work)> build;
        // The language argument decides the interface language at the head of the list: "eng"
        // gives en_US and "ger" gives de_DE.
        QString language = QStringLiteral("eng");
    };
    const Case cases[] = {
        {"one click from streams: no order, no append; an unselected DTS track writes nothing, a later "
         "audio track is no default",
         [] {
             Dvd(false, dem1Click);
             // The option is expected for the AC3 track only; the LPCM track below is written
             // without it.
             Disc([](TDisc2mkvSettings &s) { s.RemoveDialNorm = true; });
         },
         [](TTitle_Data &t, const QString &w) {
             AddVideo(t.Tracks, "/d/VideoFile.m2v", "Main");
             // A delay other than 0 becomes a sync option, here "0:-40". The tracks left at the
             // default delay of "0" get none.
             AddAudio(t.Tracks, "0", "de", "AC3", true, "/d/AudioFile_80.ac3", "-40");
             AddAudio(t.Tracks, "0", "en", "DTS", false, "/d/AudioFile_81.dts");
             // The second written audio track is marked "0:no" explicitly, while the first one
             // gets "0:yes".
             TDataAudio *second = AddAudio(t.Tracks, "0", "fr", "LPCM", true, "/d/AudioFile_A0.wav");
             second->TrackName = "Commentary";
             TDataSubPic *sp = AddSubPic(t.Tracks, "fr", true, "/d/Subpictures_20.idx");
             // The subtitle flags are written only when set: DefaultFlag 1 gives "0:yes", Forced
             // adds the forced option and Compression 0 gives "none". Other cases leave them alone
             // and expect the language only.
             sp->DefaultFlag = 1;
             sp->Forced = true;
             sp->Compression = 0;
             AddSubPic(t.Tracks, "it", false, "/d/Subpictures_21.idx");
             return QStringList{"en_US", "--output", w + "/I1_T1.mkv",
                                "--language", "0:en", "--track-name", "0:Main", "(", "/d/VideoFile.m2v", ")",
                                "--remove-dialog-normalization-gain", "0", "--language", "0:de",
                                "--default-track", "0:yes", "--sync", "0:-40", "(", "/d/AudioFile_80.ac3", ")",
                                "--language", "0:fr", "--track-name", "0:Commentary", "--default-track", "0:no", "(", "/d/AudioFile_A0.wav", ")",
                                "--language", "0:fr", "--default-track", "0:yes", "--forced-track", "0:yes",
                                "--compression", "0:none", "(", "/d/Subpictures_20.idx", ")",
                                "--chapters", w + "/chapters.xml"};
         }},
        {"VOB mode in batch: audio ids in text order, cut split, QP file without description",
         [] {
             Dvd(true, demBatch);
             Disc([](TDisc2mkvSettings &s) {
                 s.Attach_QPFile = true;
                 // With the temp folder switched off as target, the MKV goes to the parent of the
                 // work folder, while chapters and the QP file still come from the work folder.
                 s.SaveMKV2TempDir = false;
             });
         },
         [](TTitle_Data &t, const QString &w) {
             TDataVideo *v = AddVideo(t.Tracks, "/d/VTS_01_1.VOB");
             // The IDs 2 and 10 are chosen because text order and number order differ: as text
             // "10" comes before "2", so the selection reads "10,2" and the options of track 10
             // come first. The track order at the end still follows the title's list with 0:2
             // before 0:10.
             MakeVob(*v, {"/d/VTS_01_2.VOB"}, {2, 10});
             AddAudio(t.Tracks, "2", "de", "AC3", true, "/d/AudioFile_80.ac3");
             AddAudio(t.Tracks, "10", "en", "AC3", true, "/d/AudioFile_81.ac3", "12");
             TDataSubPic *sp = AddSubPic(t.Tracks, "fr", true, "/d/Subpictures_20.idx");
             // The counterparts of the first case: Compression 1 gives "zlib" and DefaultFlag 0
             // gives an explicit "0:no".
             sp->Compression = 1;
             sp->DefaultFlag = 0;
             t.TitleText = "Der Film";
             // A set output name takes precedence over the title's Name, so the file is Film.mkv
             // and not I1_T1.mkv.
             t.OutputName = "Film";
             // One cut at 4 of 9 seconds gives a single split time. No part is toggled for joining
             // here, and the QP file stays in the mux options, unlike in the join test below.
             t.CutJoin->SetDuration("00:00:09.000000000");
             t.CutJoin->SetCutMode(cmTimestamps);
             t.CutJoin->AddCutTime("00:00:04.000000000");
             const QString parent = QFileInfo(w).path();
             return QStringList{"de_DE", "--output", parent + "/Film.mkv",
                                "--audio-tracks", "10,2", "--language", "0:en",
                                "--language", "10:en", "--default-track", "10:no", "--sync", "10:12",
                                "--language", "2:de", "--default-track", "2:yes",
                                "(", "/d/VTS_01_1.VOB", "/d/VTS_01_2.VOB", ")",
                                "--language", "0:fr", "--default-track", "0:no", "--compression", "0:zlib",
                                "(", "/d/Subpictures_20.idx", ")",
                                "--title", "Der Film", "--attach-file", w + "/QP_x264.txt",
                                "--split", "timestamps:00:00:04.000000000",
                                "--chapters", w + "/chapters.xml", "--track-order", "0:0,0:2,0:10,1:0"};
         },
         QStringLiteral("ger")},
        {"VOB mode without selected audio takes no audio instead of a dangling option",
         [] { Dvd(true, dem1Click); },
         [](TTitle_Data &t, const QString &w) {
             TDataVideo *v = AddVideo(t.Tracks, "/d/VTS_01_1.VOB");
             MakeVob(*v, {}, {1});
             // The VOB does contain audio track 1, and mkvmerge copies all tracks unless told
             // otherwise, so an unselected track has to lead to "--no-audio".
             AddAudio(t.Tracks, "1", "de", "AC3", false, "/d/AudioFile_80.ac3");
             return QStringList{"en_US", "--output", w + "/I1_T1.mkv", "--no-audio", "--language", "0:en",
                                "(", "/d/VTS_01_1.VOB", ")", "--chapters", w + "/chapters.xml"};
         }},
        {"multi-title VOB mode: other titles appended track by track, tags, IETF off",
         [] {
             Dvd(true, demMulti);
             // Adds the option that disables IETF language tags directly after the output file.
             SetNoLanguageIETF(true);
         },
         [](TTitle_Data &t, const QString &w) {
             TDataVideo *v = AddVideo(t.Tracks, "/d/VTS_01_1.VOB");
             MakeVob(*v, {}, {1, 2});
             AddAudio(t.Tracks, "1", "de", "AC3", true, "/d/a.ac3");
             // Unselected in all three titles, so ID 2 appears neither in the audio selection nor
             // in the append list.
             AddAudio(t.Tracks, "2", "en", "AC3", false, "/d/b.ac3");
             AddSubPic(t.Tracks, "fr", true, "/d/s1.idx");
             AddSubPic(t.Tracks, "de", true, "/d/ext.srt", sptExtern);
             // Two further titles are needed to show the chaining: the third is appended to the
             // second, not to the first. The subtitle name is derived from the VOB name, so each
             // appended file can be told apart.
             for (const char *vob : {"/d/VTS_02_1.VOB", "/d/VTS_03_1.VOB"}) {
                 auto other = std::make_unique<TTitle_Data>();
                 TDataVideo *ov = AddVideo(other->Tracks, vob);
                 MakeVob(*ov, {}, {1, 2});
                 // The delay belongs to the appended title, so "1:5" is expected before its VOB
                 // and not before the first one.
                 AddAudio(other->Tracks, "1", "de", "AC3", true, "/o/a.ac3", "5");
                 AddAudio(other->Tracks, "2", "en", "AC3", false, "/o/b.ac3");
                 AddSubPic(other->Tracks, "fr", true, QString::fromLatin1(vob) + ".idx");
                 // External subtitles of the other titles are not appended; only the first title's
                 // ext.srt becomes an input.
                 AddSubPic(other->Tracks, "de", true, "/o/ext.srt", sptExtern);
                 t.OtherTitles.Append(std::move(other));
             }
             // The inputs are 0 to 2 for the VOBs, 3 to 5 for the subtitles and 6 for ext.srt. An
             // append entry reads source file, source track, target file, target track: "2:1:1:1"
             // puts audio 1 of the third VOB behind audio 1 of the second. The track order names
             // only the inputs that start a chain, hence 3:0 and 6:0 but not 4:0.
             return QStringList{"en_US", "--output", w + "/I1_T1.mkv", "--disable-language-ietf",
                                "--audio-tracks", "1", "--language", "0:en", "--language", "1:de",
                                "--default-track", "1:yes", "(", "/d/VTS_01_1.VOB", ")",
                                "--audio-tracks", "1", "--sync", "1:5", "+", "(", "/d/VTS_02_1.VOB", ")",
                                "--audio-tracks", "1", "--sync", "1:5", "+", "(", "/d/VTS_03_1.VOB", ")",
                                "--language", "0:fr", "(", "/d/s1.idx", ")",
                                "+", "(", "/d/VTS_02_1.VOB.idx", ")", "+", "(", "/d/VTS_03_1.VOB.idx", ")",
                                "--language", "0:de", "(", "/d/ext.srt", ")",
                                "--chapters", w + "/chapters.xml", "--global-tags", w + "/tags.xml",
                                "--track-order", "0:0,0:1,3:0,6:0",
                                "--append-to", "1:0:0:0,2:0:1:0,1:1:0:1,2:1:1:1,4:0:3:0,5:0:4:0"};
         }},
        {"multi-title from streams: each stream followed by the same stream of the others",
         [] { Dvd(false, demMulti); },
         [](TTitle_Data &t, const QString &w) {
             AddVideo(t.Tracks, "/d/v.m2v");
             AddAudio(t.Tracks, "0", "de", "AC3", true, "/d/a.ac3");
             AddSubPic(t.Tracks, "fr", true, "/d/s.idx");
             auto other = std::make_unique<TTitle_Data>();
             AddVideo(other->Tracks, "/o/v.m2v");
             // The delay of an appended stream is written before its own "+", so it does not touch
             // the first title's audio.
             AddAudio(other->Tracks, "0", "de", "AC3", true, "/o/a.ac3", "-8");
             AddSubPic(other->Tracks, "fr", true, "/o/s.idx");
             t.OtherTitles.Append(std::move(other));
             // Each stream is a file of its own here, and the "+" alone says what follows what:
             // neither a track order nor an append list is expected.
             return QStringList{"en_US", "--output", w + "/I1_T1.mkv",
                                "--language", "0:en", "(", "/d/v.m2v", ")", "+", "(", "/o/v.m2v", ")",
                                "--language", "0:de", "--default-track", "0:yes", "(", "/d/a.ac3", ")",
                                "--sync", "0:-8", "+", "(", "/o/a.ac3", ")",
                                "--language", "0:fr", "(", "/d/s.idx", ")", "+", "(", "/o/s.idx", ")",
                                "--chapters", w + "/chapters.xml", "--global-tags", w + "/tags.xml"};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the settings of one case, such as the disabled IETF tags, would carry over
        // into the next.
        Reset();
        c.settings();
        // A new folder per case, so that an options file from an earlier case cannot be read by
        // mistake.
        const QString work = testsupport::makeTempDir(QStringLiteral("opts"));
        // The braces matter: with round brackets the line would declare a function instead of an
        // object.
        TDVD2mkv dvd{QString()};
        TTitle_Data title;
        title.Name = "I1_T1";
        title.WorkFolder = work;
        // The builder has to run before the options are written, because it fills the title as a
        // side effect.
        const QStringList expected = QStringList{"--ui-language"} + c.build(title, work);
        // The last argument selects the file: false writes mtxOptions.json for the mux, true
        // writes mtxOptionsJoin.json.
        ASSERT_TRUE(dvd.WriteMkvMergeOptions(&title, c.language, false)) << dvd.ErrorText.toStdString();
        EXPECT_TRUE(dvd.ErrorText.isEmpty());
        EXPECT_EQ(ReadOptions(work + "/mtxOptions.json"), expected);
        // Index 3 is the value after "--output", following "--ui-language" and the language. The
        // writer also has to store that path in the title.
        EXPECT_EQ(title.OutputPath, expected.at(3));
    }

    // A menu never gets tags, split or other titles, whatever the mode.
    Dvd(true, demMulti);
    const QString work = testsupport::makeTempDir(QStringLiteral("menu"));
    TDVD2mkv dvd{QString()};
    TMenu_Data menu;
    menu.Name = "I1_LU1_M1";
    menu.WorkFolder = work;
    AddVideo(menu.Tracks, "/m/VideoFile.m2v");
    AddAudio(menu.Tracks, "0", "de", "AC3", true, "/m/a.ac3");
    // VOB demuxing and multi mode are both on, yet the menu is expected as single streams: no
    // audio selection, no track order and no append list. The language "eng_def" leads to en_US
    // just as "eng" does.
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&menu, "eng_def"));
    // The name was left empty and is filled from the menu's Name while writing.
    EXPECT_EQ(menu.OutputName, "I1_LU1_M1");
    EXPECT_EQ(ReadOptions(work + "/mtxOptions.json"),
              QStringList({"--ui-language", "en_US", "--output", work + "/I1_LU1_M1.mkv", "--language", "0:en", "(",
                           "/m/VideoFile.m2v", ")", "--language", "0:de", "--default-track", "0:yes", "(",
                           "/m/a.ac3", ")", "--chapters", work + "/chapters.xml"}));
}

// Same scheme as for the DVD, but disc tracks are read from the playlist's clips with the clip's
// own track IDs, and external files follow as further inputs.
TEST_F(DiscMuxOptions, BlurayPlaylists)
{
    // The builder also gets the TBD2mkv object, because covers, the joined clip list and the
    // stream folder belong to it and not to the playlist.
    struct Case {
        const char *what;
        TDiscEditMode mode;
        std::function<QStringList(TBD2mkv &, Tmpls_Data &, const QString &work)> build;
    };
    const Case cases[] = {
        {"batch with only external tracks: no clip file, the first external is input 0", demBatch,
         [](TBD2mkv &, Tmpls_Data &p, const QString &w) {
             // Both disc tracks are unselected, so no clip becomes an input and the numbering
             // starts with the first external file. Without a selected video the output is an
             // .mka, even though it holds a subtitle.
             AddBDTrack(p, ttyVid, "0", "und", false);
             AddBDTrack(p, ttyAud, "1", "en", false);
             // The m4a input is expected with "--no-chapters", the sup file below without it.
             TTrack_Data *a = AddBDExternal(p, ttyAudExtern, "/x/audio.m4a", "m4a", "de",
                                            Identified("", 12, {IdTrack(0, "audio", "AAC")}));
             a->Delay = "20";
             TTrack_Data *s = AddBDExternal(p, ttySubExt, "/x/subs.sup", "sup", "fr",
                                            Identified("", 26, {IdTrack(0, "subtitles", "HDMV PGS")}));
             s->DefaultFlag = 0;
             s->Forced = true;
             return QStringList{"--output", w + "/00800.mka",
                                "--language", "0:de", "--default-track", "0:yes", "--sync", "0:20",
                                "--no-chapters", "(", "/x/audio.m4a", ")",
                                "--language", "0:fr", "--default-track", "0:no", "--forced-track", "0:yes",
                                "(", "/x/subs.sup", ")",
                                "--chapters", w + "/chapters.xml", "--track-order", "0:0,1:0"};
         }},
        {"one click over three clips: append list per track, covers, an external track stays out", dem1Click,
         [](TBD2mkv &bd, Tmpls_Data &p, const QString &w) {
             Disc([](TDisc2mkvSettings &s) { s.RemoveDialNorm = true; });
             // Three clips show the chaining again: clip 2 is appended to clip 1, and clip 3 to
             // clip 2, which gives "1:4:0:4,2:4:1:4".
             p.ClipList = QStringList{"00001", "00002", "00003"};
             AddBDTrack(p, ttyVid, "0", "und", false);
             TTrack_Data *a = AddBDTrack(p, ttyAud, "4", "de", true);
             a->TrackName = "Deutsch";
             a->Extension = "ac3";
             // One click mode leaves this selected external track out, so neither the file nor an
             // entry in the track order is expected.
             AddBDExternal(p, ttySubExt, "/x/subs.sup", "sup", "fr", {});
             // The file name goes into the description, while the attachment itself is always
             // expected as cover.jpg.
             auto cover = std::make_unique<TCover>();
             cover->Path = "/bd/BDMV/META/DL/big.jpg";
             cover->Name = "big.jpg";
             cover->Chosen = true;
             bd.Covers.Append(std::move(cover));
             const QString s = bd.StreamFolder;
             // Collects the clips as one flat list. The first takes three entries and each later
             // one four because of its "+", which explains the slices (0,3), (3,4) and (7,4)
             // below.
             QStringList clips;
             for (const char *c : {"00001", "00002", "00003"}) {
                 if (!clips.isEmpty())
                     clips << "+";
                 clips << "(" << s + c + ".m2ts" << ")";
             }
             // mkvmerge applies a track selection to the next input only, so it has to be repeated
             // before every clip. Language, name and default flag are expected once, before the
             // first clip.
             auto select = QStringList{"--no-video", "--audio-tracks", "4", "--no-subtitles"};
             return QStringList{"--output", w + "/00800.mka",
                                "--language", "4:de", "--track-name", "4:Deutsch", "--default-track", "4:yes",
                                "--remove-dialog-normalization-gain", "4"}
                    + select + clips.mid(0, 3) + select + clips.mid(3, 4) + select + clips.mid(7, 4)
                    + QStringList{"--attachment-name", "cover.jpg", "--attachment-description", "big.jpg",
                                  "--attach-file", "/bd/BDMV/META/DL/big.jpg",
                                  "--chapters", w + "/chapters.xml", "--track-order", "0:4",
                                  "--append-to", "1:4:0:4,2:4:1:4"};
         }},
        {"multi-playlist: the joined clips, disc and external tracks, tags", demMulti,
         [](TBD2mkv &bd, Tmpls_Data &p, const QString &w) {
             // The joined list has two clips and the playlist's own list just one. Both clips are
             // expected, so the joined list is the one that counts in this mode.
             bd.JoinedClipList = QStringList{"00001", "00002"};
             p.ClipList = QStringList{"00001"};
             AddBDTrack(p, ttyVid, "0", "und", true);
             AddBDTrack(p, ttySub, "3", "de", true)->Compression = 1;
             // In multi mode the external track is taken. The two clips are inputs 0 and 1, which
             // makes it input 2 and gives "2:0" in the track order.
             AddBDExternal(p, ttyVidExtern, "/x/video.h264", "h264", "und", {});
             const QString s = bd.StreamFolder;
             // Audio is excluded explicitly because no audio track is selected, while video and
             // subtitles are named by their IDs.
             const QStringList select{"--video-tracks", "0", "--no-audio", "--subtitle-tracks", "3"};
             return QStringList{"--output", w + "/00800.mkv", "--language", "0:und",
                                "--language", "3:de", "--compression", "3:zlib"}
                    + select + QStringList{"(", s + "00001.m2ts", ")"} + select
                    + QStringList{"+", "(", s + "00002.m2ts", ")", "--language", "0:und", "(", "/x/video.h264", ")",
                                  "--chapters", w + "/chapters.xml", "--global-tags", w + "/tags.xml",
                                  "--track-order", "0:0,0:3,2:0", "--append-to", "1:0:0:0,1:3:0:3"};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Bluray(c.mode);
        const QString work = testsupport::makeTempDir(QStringLiteral("bdopts"));
        TBD2mkv bd{QString()};
        // Set before the builder runs, since the expected clip paths are put together from it. The
        // trailing slash is needed because the clip name is simply added.
        bd.StreamFolder = "/bd/BDMV/STREAM/";
        auto owned = std::make_unique<Tmpls_Data>(&bd, "/bd/BDMV/PLAYLIST/00800.mpls", nullptr);
        // The playlist list takes ownership; the plain pointer is only for filling the entry and
        // for the call below.
        Tmpls_Data *p = bd.Playlists.Append(std::move(owned));
        // Supplies the output name, as no OutputName is set in these cases.
        p->DisplayName = "00800";
        p->WorkFolder = work;
        const QStringList expected = QStringList{"--ui-language", "en_US"} + c.build(bd, *p, work);
        ASSERT_TRUE(bd.WriteMkvMergeOptions(p, "eng", false)) << bd.ErrorText.toStdString();
        EXPECT_EQ(ReadOptions(work + "/mtxOptions.json"), expected);
    }

    // Nothing selected: no extension, no input.
    Reset();
    TBD2mkv bd{QString()};
    Tmpls_Data p(&bd, "/bd/BDMV/PLAYLIST/00800.mpls", nullptr);
    p.OutputName = "Empty";
    p.WorkFolder = testsupport::makeTempDir(QStringLiteral("bdempty"));
    AddBDTrack(p, ttyVid, "0", "und", false);
    ASSERT_TRUE(bd.WriteMkvMergeOptions(&p, "en", false));
    // Writing still succeeds without an input, but with no selected track there is no kind to
    // choose an extension from, so the path ends in the bare name.
    EXPECT_EQ(p.OutputExtension, "");
    EXPECT_EQ(p.OutputPath, p.WorkFolder + "/Empty");
}

// The join file takes the parts that the mux has split off and puts the kept ones together under
// the final name. Title, covers and QP file belong there, chapters do not.
TEST_F(DiscMuxOptions, JoinFileGluesTheKeptParts)
{
    Dvd(false, demBatch);
    Disc([](TDisc2mkvSettings &s) {
        s.Attach_QPFile = true;
        s.Attach_QPFile_Text = "QP";
    });
    const QString work = testsupport::makeTempDir(QStringLiteral("join"));
    TDVD2mkv dvd{QString()};
    TTitle_Data title;
    title.WorkFolder = work;
    // Set by hand, because the join does not work out the output path here but derives the part
    // names from it: Movie.mkv gives Movie-002.mkv.
    title.OutputPath = "/out/Movie.mkv";
    title.TitleText = "Movie";
    title.CutJoin->SetDuration("00:00:09.000000000");
    title.CutJoin->SetCutMode(cmTimestamps);
    // Cuts at 2 and 5 of 9 seconds give three parts: 0 to 2, 2 to 5 and 5 to 9.
    title.CutJoin->AddCutTime("00:00:02.000000000");
    title.CutJoin->AddCutTime("00:00:05.000000000");
    // The index counts from zero and the file number from one: toggling 1 and 2 keeps the second
    // and third part, which are the files -002 and -003.
    title.CutJoin->TogglePart(1);
    title.CutJoin->TogglePart(2);
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&title, "eng_def", true)) << dvd.ErrorText.toStdString();
    EXPECT_EQ(ReadOptions(work + "/mtxOptionsJoin.json"),
              QStringList({"--ui-language", "en_US", "--output", "/out/Movie.mkv", "(", "/out/Movie-002.mkv", ")", "+",
                           "(", "/out/Movie-003.mkv", ")", "--title", "Movie", "--attachment-description", "QP",
                           "--attach-file", work + "/QP_x264.txt"}));
    // The mux file leaves the QP file to the join when the cut gives several parts.
    ASSERT_TRUE(dvd.WriteMkvMergeOptions(&title, "eng_def", false));
    const QStringList mux = ReadOptions(work + "/mtxOptions.json");
    EXPECT_FALSE(mux.contains("--attach-file"));
    // The split names both cut times although the first part is not kept; leaving a part out is up
    // to the join.
    EXPECT_TRUE(mux.contains("timestamps:00:00:02.000000000,00:00:05.000000000"));

    // A playlist's join brings its covers along; the parts keep the output's extension.
    Bluray(demBatch);
    TBD2mkv bd{QString()};
    Tmpls_Data p(&bd, "/bd/BDMV/PLAYLIST/00800.mpls", nullptr);
    // The same work folder is used again, so the playlist's join file replaces the title's before
    // it is read.
    p.WorkFolder = work;
    p.OutputPath = "/out/00800.mka";
    auto cover = std::make_unique<TCover>();
    cover->Path = "/bd/BDMV/META/DL/a.jpg";
    cover->Name = "a.jpg";
    cover->Chosen = true;
    bd.Covers.Append(std::move(cover));
    // The parts are set directly instead of through cut times. Dropping the middle one shows that
    // file numbers follow the position and are not closed up: -001 is followed by -003.
    p.CutJoin->Parts = {{1, "", true}, {1, "", false}, {1, "", true}};
    // The QP settings from the start of the test still apply, since the Blu-ray helper changes
    // only the Blu-ray settings. The cover comes first, then the QP file.
    ASSERT_TRUE(bd.WriteMkvMergeOptions(&p, "eng_def", true)) << bd.ErrorText.toStdString();
    EXPECT_EQ(ReadOptions(work + "/mtxOptionsJoin.json"),
              QStringList({"--ui-language", "en_US", "--output", "/out/00800.mka", "(", "/out/00800-001.mka", ")",
                           "+", "(", "/out/00800-003.mka", ")", "--attachment-name", "cover.jpg",
                           "--attachment-description", "a.jpg", "--attach-file", "/bd/BDMV/META/DL/a.jpg",
                           "--attachment-description", "QP", "--attach-file", work + "/QP_x264.txt"}));

    // A title without a cut has nothing to join.
    Dvd(false, dem1Click);
    TTitle_Data plain;
    plain.WorkFolder = work;
    // The join must fail rather than write a command without inputs, and the reason has to be left
    // in ErrorText.
    EXPECT_FALSE(dvd.WriteMkvMergeOptions(&plain, "en", true));
    EXPECT_FALSE(dvd.ErrorText.isEmpty());
}
