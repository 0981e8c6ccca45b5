// The disc test harness itself: mkvmerge accepts the made media, and the fake tools, run
// through the program's own wrappers, leave what the disc pipelines read afterwards.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "sources/LoadSystem.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/PgcDemux.h"
#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Asks the real mkvmerge for its JSON description. The parser runs without exceptions, so a
// missing tool or broken output gives a discarded value, which callers test before they look
// inside.
nlohmann::json Identify(const QString &file)
{
    QByteArray out;
    QProcess p;
    p.start(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file});
    p.waitForFinished(60000);
    out = p.readAllStandardOutput();
    return nlohmann::json::parse(out.toStdString(), nullptr, false);
}

// "type:codec" of every track, in order.
QStringList TrackKinds(const nlohmann::json &j)
{
    // The key is tested first because reading a missing key of a constant object is not allowed. A
    // description without tracks gives an empty list, which then fails against the expected one.
    QStringList kinds;
    if (j.contains("tracks"))
        for (const auto &t : j["tracks"])
            kinds << QString::fromStdString(t["type"].get<std::string>() + ":" + t["codec"].get<std::string>());
    return kinds;
}

// Reads until the tool closes its output. The result of the read is dropped here, so callers judge
// the run by its exit code, its files or the text itself.
QByteArray Output(TProcessUTF8 &p)
{
    QByteArray out;
    p.ReadToEnd(out);
    return out;
}

} // namespace

// Builds the media once and has mkvmerge identify them, so that later tests on the same media can
// rely on their track order, codecs and ids.
TEST(DiscFixtures, MkvmergeIdentifiesTheMedia)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("spumux");
    // Collects what the makers of the media report, and is shown only when one of them fails.
    QString log;
    const discfix::TDvdStreams dvd = discfix::DvdStreams(&log);
    ASSERT_TRUE(dvd.ok()) << log.toStdString();
    const QString idx = discfix::VobSubIdx(&log);
    ASSERT_FALSE(idx.isEmpty()) << log.toStdString();
    const QString bd = discfix::BlurayRoot(&log);
    ASSERT_FALSE(bd.isEmpty()) << log.toStdString();
    const discfix::TBlurayStreams bdStreams = discfix::BlurayStreams(&log);
    ASSERT_TRUE(bdStreams.ok()) << log.toStdString();
    const QString mkv = discfix::MkvWithEditionsAndTags(&log);
    ASSERT_FALSE(mkv.isEmpty()) << log.toStdString();

    // An index laid out as BDSup2Sub writes it, beside a copy of the ".sub".
    const QString styled = testsupport::makeTempDir(QStringLiteral("idx")) + "/Subpictures_20.idx";
    ASSERT_TRUE(testsupport::writeFile(styled, discfix::BDSup2SubIndexText("French", "fr", &log).toUtf8()));
    // mkvmerge looks for the ".sub" under the name of the index, so the copy needs the same base
    // name. The names are wrapped in new QStrings because replace changes the string it is called
    // on.
    ASSERT_TRUE(QFile::copy(QString(idx).replace(".idx", ".sub"), QString(styled).replace(".idx", ".sub")));
    const QStringList styledLines = QString::fromUtf8(testsupport::readFile(styled)).split('\n');
    EXPECT_TRUE(styledLines[31].startsWith("palette: "));
    EXPECT_EQ(styledLines[39], "# French");
    EXPECT_EQ(styledLines[40], "id: fr, index: 0");
    EXPECT_EQ(styledLines[42], "# alt: French");

    struct Case {
        const char *what;
        QString file;
        QStringList tracks;
    };
    // The codec names are the ones mkvmerge prints, and the tracks are listed in its order, so a
    // track that moves fails as well as one that is missing.
    const Case cases[] = {
        {"VOB", dvd.Vob, {"video:MPEG-1/2", "audio:AC-3", "audio:AC-3"}},
        {"demuxed video", dvd.VideoM2v, {"video:MPEG-1/2"}},
        {"demuxed audio", dvd.Audio81, {"audio:AC-3"}},
        {"VobSub pair", idx, {"subtitles:VobSub"}},
        {"BDSup2Sub index", styled, {"subtitles:VobSub"}},
        {"playlist", bd + "/BDMV/PLAYLIST/00800.mpls",
         {"video:AVC/H.264/MPEG-4p10", "audio:AC-3", "audio:AC-3", "subtitles:HDMV PGS"}},
        {"demuxed Blu-ray video", bdStreams.Video, {"video:AVC/H.264/MPEG-4p10"}},
        {"demuxed Blu-ray subtitles", bdStreams.Subtitles, {"subtitles:HDMV PGS"}},
        {"Matroska with editions", mkv, {"video:MPEG-4p2", "audio:PCM"}},
    };
    for (const Case &c : cases) {
        const auto j = Identify(c.file);
        // This has to end the test, because looking up a key in a discarded value throws.
        ASSERT_FALSE(j.is_discarded()) << c.what;
        EXPECT_TRUE(j["errors"].empty()) << c.what << ": " << j["errors"].dump();
        EXPECT_EQ(TrackKinds(j), c.tracks) << c.what;

        // The further checks are chosen by the text of the case, so renaming a case in the table
        // without renaming it here would silently leave them out.
        const QString what = QString::fromLatin1(c.what);
        if (what == "VOB") {
            // The audio tracks carry the sub-stream ids the DVD reading maps 0x80 and 0x81 to.
            EXPECT_EQ(j["tracks"][1]["properties"]["sub_stream_id"], 128);
            EXPECT_EQ(j["tracks"][2]["properties"]["sub_stream_id"], 129);
        } else if (what == "VobSub pair" || what == "BDSup2Sub index") {
            // mkvmerge reports the three-letter code in this property, so the "fr" of the index
            // comes back as "fre".
            EXPECT_EQ(j["tracks"][0]["properties"]["language"], "fre") << c.what;
        } else if (what == "playlist") {
            const auto &props = j["container"]["properties"];
            // The playlist joins two clips, and mkvmerge lists a file for each.
            EXPECT_EQ(props["playlist_file"].size(), 2u) << props.dump();
            EXPECT_GE(props["playlist_chapters"].get<int>(), 2) << props.dump();
            // In decimal this is 4352, the form in which the eac3to and tsMuxeR output elsewhere
            // in these tests gives the same id.
            EXPECT_EQ(j["tracks"][1]["properties"]["stream_id"], 0x1100);
            EXPECT_EQ(j["tracks"][2]["properties"]["language"], "ger");
        } else if (what == "Matroska with editions") {
            // Three chapter atoms over both editions.
            EXPECT_EQ(j["chapters"][0]["num_entries"], 3) << j["chapters"].dump();
            EXPECT_FALSE(j["global_tags"].empty());
        }
    }
}

// Runs the wrapper for both program variants and compares three things per run: the exit code, the
// files in the work folder and the arguments that reached the tool.
TEST(DiscFakeTools, PgcDemuxWritesTheDemuxedFiles)
{
    REQUIRE_FAKETOOL();
    REQUIRE_TOOL("ffmpeg");
    QString log;
    const discfix::TDvdStreams dvd = discfix::DvdStreams(&log);
    ASSERT_TRUE(dvd.ok()) << log.toStdString();
    FakeToolDir tools;
    ASSERT_TRUE(discfix::InstallDiscTools(tools));
    // The folder is a program-wide setting, from which the wrapper takes the executable. It has to
    // point at the fake tools before a TPgcDemux is started.
    SetPgcDemuxFolder(tools.path());

    // The flag mod picks the program variant, end tells the fake tool how to finish, and files has
    // to be sorted by name because the folder is listed that way.
    struct Case {
        const char *what;
        bool mod;
        QStringList args;
        discfix::TFakeEnding end;
        QStringList files;
        int exitCode;
    };
    const QString ifo = discfix::VideoTs(&log) + "/VTS_01_0.IFO";
    // With -vob the streams stay together in one VOB and only the subpictures come out apart. With
    // -m2v there is one file per stream. The failing run leaves the folder empty, so its missing
    // log can be told from a log that reports an error.
    const Case cases[] = {
        {"title, VOB demux", true, {"-pgc", "1", "-vob", "-noaud", "-sub"}, {},
         {"LogFile.txt", "Subpictures_20.sup", "VTS_01_1.VOB"}, 0},
        {"menu, elementary streams", false, {"-pgc", "1", "-menu", "-m2v"}, {},
         {"AudioFile_80.ac3", "AudioFile_81.ac3", "LogFile.txt", "Subpictures_20.sup", "VideoFile.m2v"}, 0},
        {"failure without a log", true, {"-pgc", "2", "-m2v"}, {discfix::TFakeEnd::ExitCode, 1, false}, {}, 1},
    };
    for (const Case &c : cases) {
        const QString work = testsupport::makeTempDir(QStringLiteral("pgc"));
        TPgcDemux p(c.mod);
        p.Parameters = c.args;
        // The source and the target folder follow the switches, as the last two arguments.
        p.Parameters << ifo << work;
        const QString exe = c.mod ? "PgcDemuxMod.exe" : "PgcDemux.exe";
        ASSERT_TRUE(tools.setScript(exe, discfix::PgcDemuxScript(dvd, c.end)));
        QString err;
        ASSERT_TRUE(p.Prepare(err)) << err.toStdString();
        // The output has to be drained before the exit code and the files are looked at, since
        // they are final only when the tool has ended.
        Output(p);
        EXPECT_EQ(p.ExitCode(), c.exitCode) << c.what;
        EXPECT_EQ(QDir(work).entryList(QDir::Files, QDir::Name), c.files) << c.what;
        // The fake tool records its arguments, so this shows that the wrapper passed them on
        // unchanged and in order.
        EXPECT_EQ(tools.calls(exe).last(), p.Parameters) << c.what;
    }
    // One more run, this time for the contents: the log has to match the fixture text exactly, and
    // the VOB has to be as long as the one it was copied from.
    const QString work = testsupport::makeTempDir(QStringLiteral("pgc"));
    TPgcDemux p(true);
    p.Parameters << "-pgc" << "1" << "-vob" << ifo << work;
    tools.setScript("PgcDemuxMod.exe", discfix::PgcDemuxScript(dvd));
    QString err;
    ASSERT_TRUE(p.Prepare(err));
    Output(p);
    EXPECT_EQ(testsupport::readFile(work + "/LogFile.txt"), discfix::PgcDemuxLogFile());
    EXPECT_EQ(QFileInfo(work + "/VTS_01_1.VOB").size(), QFileInfo(dvd.Vob).size());
}

// Feeds the made listings to the real parsers. A change in the format of a listing or in a parser
// shows up here before it disturbs a whole pipeline test.
TEST(DiscFakeTools, ListingsFitTheParsers)
{
    REQUIRE_FAKETOOL();
    FakeToolDir tools;
    ASSERT_TRUE(discfix::InstallDiscTools(tools));
    SetEac3toFolder(tools.path());
    SettsMuxeRFolder(tools.path());
    QString err;

    tools.setScript("eac3to.exe", discfix::Eac3toPlaylistsScript());
    Teac3to list;
    list.Parameters << "/disc";
    ASSERT_TRUE(list.Prepare(err));
    const QString listing = QString::fromUtf8(Output(list));
    EXPECT_EQ(list.ExitCode(), 0);
    // Console programs wipe a progress line with a run of backspaces. They are part of the
    // captured text, so whatever reads the listing has to cope with them.
    EXPECT_TRUE(listing.contains(QString(80, QChar('\b'))));
    EXPECT_EQ(listing.count(".mpls"), 2);

    // Takes the place of the playlist script under the same tool name, so from here on eac3to.exe
    // answers with the scan output.
    tools.setScript("eac3to.exe", discfix::Eac3toScanScript());
    Teac3to scan;
    // Two clips are joined with a plus sign inside a single argument, which carries its own quotes
    // around each path.
    scan.Parameters << "\"/disc/BDMV/STREAM/00001.m2ts\"+\"/disc/BDMV/STREAM/00002.m2ts\"" << "-progressnumbers"
                    << "-logpids";
    ASSERT_TRUE(scan.Prepare(err));
    const QString scanText = QString::fromUtf8(Output(scan));
    // With true the percentage goes to AnalyzeProgress. The demux test passes false and reads
    // ProcessProgress.
    scan.ParseProgress(scanText, true);
    EXPECT_EQ(scan.AnalyzeProgress, "100");
    QString head = scanText.left(scanText.indexOf("analyze")), pid;
    // The line numbers below count from the line holding "M2TS,", not from the start of the
    // output, so progress lines ahead of it do not shift them.
    const QString listingPart = scanText.mid(scanText.indexOf("M2TS,"));
    const QStringList lines = listingPart.split('\n');
    // The ids come out in decimal: 4352 is 0x1100, 4353 is 0x1101 and 4608 is 0x1200.
    ParsePIDLine(lines[3], head, pid);
    EXPECT_EQ(pid, "4352");
    ParsePIDLine(lines[4], head, pid);
    EXPECT_EQ(pid, "4353");
    ParsePIDLine(lines[5], head, pid);
    EXPECT_EQ(pid, "4608");
    QString description, delay;
    scan.ParseAudioInfo(lines[4], description, delay);
    // The delay keeps its sign and loses its unit. This is the line of stream 4353.
    EXPECT_EQ(delay, "-20");

    tools.setScript("tsMuxeR", discfix::TsMuxeRListScript());
    TtsMuxeR ts;
    ts.Parameters << "/disc/BDMV/PLAYLIST/00800.mpls";
    ASSERT_TRUE(ts.Prepare(err));
    // ParseStreamList reads the text from this member, so it has to be filled between the run and
    // the parsing.
    ts.Output = QString::fromUtf8(Output(ts));
    ASSERT_TRUE(ts.ParseStreamList(err)) << err.toStdString();
    ASSERT_EQ(ts.Tracks.size(), 4);
    EXPECT_EQ(ts.Tracks[3].StreamID, "S_HDMV/PGS");
    // Decimal again: 4113 is 0x1011.
    EXPECT_EQ(ts.Tracks[0].TrackID, "4113");
    // The same delay as in the eac3to scan above, so both tools describe the made disc alike.
    EXPECT_EQ(ts.Tracks[2].StreamDelay, "-20");
}

// Covers the demux side of both Blu-ray tools: files written under the requested names, progress
// read from the output, and a run that is cancelled.
TEST(DiscFakeTools, DemuxRunsWriteTheNamedFiles)
{
    REQUIRE_FAKETOOL();
    FakeToolDir tools;
    ASSERT_TRUE(discfix::InstallDiscTools(tools));
    SetEac3toFolder(tools.path());
    SettsMuxeRFolder(tools.path());
    // Plain text is enough, because the fake tools only copy it to the target and never look at
    // the format.
    const QString source = testsupport::makeTempDir(QStringLiteral("src")) + "/stream.bin";
    testsupport::writeFile(source, "stream bytes");
    const QString work = testsupport::makeTempDir(QStringLiteral("bdw"));
    QString err;

    // Tracks 2 and 5 both get the source bytes. The last argument concerns track 5 alone and makes
    // it the one reported as partly forced below.
    tools.setScript("eac3to.exe", discfix::Eac3toDemuxScript({{2, source}, {5, source}}, {}, {{5, 40, 3}}));
    Teac3to e;
    // The target names hold brackets and blanks, so the files are found afterwards only if each
    // name travels as one argument.
    e.Parameters << "clips" << "-progressnumbers" << "2:" << work + "/[v02] video.h264" << "5:"
                 << work + "/[s05] PGS.sup" << "-log=\"" + work + "/Demux_Log.txt\"";
    ASSERT_TRUE(e.Prepare(err));
    const QString eOut = QString::fromUtf8(Output(e));
    e.ParseProgress(eOut, false);
    EXPECT_EQ(e.ProcessProgress, "100");
    EXPECT_EQ(testsupport::readFile(work + "/[v02] video.h264"), "stream bytes");
    EXPECT_EQ(testsupport::readFile(work + "/[s05] PGS.sup"), "stream bytes");
    // The progress lines are taken out before the forced tracks are looked up.
    e.RemoveProgressLines(eOut);
    QStringList partlyForced;
    ASSERT_TRUE(e.ListPartlyForcedTracks(partlyForced));
    // Track 2 was written by the same run but must not be listed.
    EXPECT_EQ(partlyForced, QStringList{"5"});

    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({{"00001+00002.track_4352.ac3", source}}));
    TtsMuxeR t;
    // The file demux.meta is not created here. The fake tool needs only the folder it writes to.
    t.Parameters << work + "/demux.meta" << work;
    ASSERT_TRUE(t.Prepare(err));
    t.ParseProgress(QString::fromUtf8(Output(t)));
    // tsMuxeR reports its percentage with a decimal, unlike the plain "100" of eac3to.
    EXPECT_EQ(t.Progress, "100.0");
    EXPECT_TRUE(QFile::exists(work + "/00001+00002.track_4352.ac3"));

    // A tool told to hang is stopped by the cancel token.
    tools.setScript("tsMuxeR", discfix::TsMuxeRDemuxScript({}, {discfix::TFakeEnd::Hang}));
    // Set before the tool starts, so the first look at the token has to end the read. If it were
    // ignored, the read would wait for a tool that never finishes.
    std::atomic<bool> cancel{true};
    TtsMuxeR hung;
    hung.CancelToken = &cancel;
    hung.Parameters << work + "/demux.meta" << work;
    ASSERT_TRUE(hung.Prepare(err));
    QByteArray out;
    // Called directly and not through Output, because here the returned false is the point of the
    // check.
    EXPECT_FALSE(hung.ReadToEnd(out));
    EXPECT_TRUE(hung.WasCancelled());
}

// Runs the converter as a native program and as a jar started by java. Both have to leave the same
// files and the same kind of output.
TEST(DiscFakeTools, BDSup2SubNativeAndThroughJava)
{
    REQUIRE_FAKETOOL();
    REQUIRE_TOOL("mkvmerge");
    QString log;
    const QString idx = discfix::VobSubIdx(&log);
    ASSERT_FALSE(idx.isEmpty()) << log.toStdString();
    const QString indexText = discfix::BDSup2SubIndexText("German", "de", &log);
    const QString sub = QString(idx).replace(".idx", ".sub");
    FakeToolDir tools;
    ASSERT_TRUE(discfix::InstallDiscTools(tools));

    // The flag files is false when the run reports an error, and forced is what
    // ParseForcedCaptions has to answer for the printed lines.
    struct Case {
        const char *what;
        bool jar;
        discfix::TFakeEnding end;
        int forcedCaptions;
        bool markedLines;
        bool files;
        bool forced;
    };
    // Forced captions have to be found with and without marked lines. The run with the reported
    // error still prints its captions, so forced stays true there although no files are left.
    const Case cases[] = {
        {"native", false, {}, 1, true, true, true},
        {"jar run by java", true, {}, 1, true, true, true},
        {"caption lines without marks", true, {}, 1, false, true, true},
        {"no forced captions", false, {}, 0, true, true, false},
        {"reported error", false, {discfix::TFakeEnd::ErrorLine}, 1, true, false, true},
    };
    for (const Case &c : cases) {
        // The folder setter only switches the jar form on; the switch itself comes last.
        SetBDSup2SubFolder(QString());
        // In the jar form the wrapper starts java from this folder, so the fake one answers and no
        // installed Java is needed.
        SetJavaFolder(tools.path());
        SetBDSup2SubFolder(tools.path());
        SetBDSup2SubUseJar(c.jar);
        const QString exe = c.jar ? "java" : "BDSup2Sub";
        ASSERT_TRUE(tools.setScript(exe, discfix::BDSup2SubScript(indexText, sub, 3, c.forcedCaptions, c.end, c.markedLines)));
        const QString work = testsupport::makeTempDir(QStringLiteral("bds"));
        TBDSup2Sub b;
        b.Parameters << "--palette-mode" << "keep" << "--resolution" << "keep" << "-o" << work + "/Subpictures_21.sub"
                     << work + "/Subpictures_21.IFO";
        QString err;
        ASSERT_TRUE(b.Prepare(true, err)) << c.what << err.toStdString();
        const QString out = QString::fromUtf8(Output(b));
        // The parser has to be told whether the caption lines carry marks, since both forms occur.
        EXPECT_EQ(ParseForcedCaptions(out, c.markedLines), c.forced) << c.what;
        // An error line and finished files exclude each other: either check alone would miss a run
        // that gives both or neither.
        EXPECT_EQ(out.contains("ERROR: "), !c.files) << c.what;
        EXPECT_EQ(QFile::exists(work + "/Subpictures_21.idx"), c.files) << c.what;
        if (c.files) {
            // The real mkvmerge reads the pair the fake tool left, which shows that the index and
            // its ".sub" belong together.
            const auto j = Identify(work + "/Subpictures_21.idx");
            EXPECT_EQ(TrackKinds(j), QStringList{"subtitles:VobSub"}) << c.what;
        }
        const QStringList call = tools.calls(exe).last();
        // Only the start of the call differs. Java needs -jar and the path of the jar first, while
        // the native program begins with its own options.
        EXPECT_EQ(call.mid(0, 2), c.jar ? QStringList({"-jar", tools.path() + "/BDSup2Sub.jar"})
                                        : QStringList({"--palette-mode", "keep"}))
            << c.what;
    }
    // The folders are program-wide settings that outlast this test, so they are emptied to keep
    // later ones from reaching into its temporary tools.
    SetBDSup2SubFolder(QString());
    SetJavaFolder(QString());
}

// Runs the tool without a wrapper class, then sends the written index through the chapter loader
// that turns key frames into chapters.
TEST(DiscFakeTools, DGIndexNVIndexGivesKeyFrames)
{
    REQUIRE_FAKETOOL();
    FakeToolDir tools;
    ASSERT_TRUE(discfix::InstallDiscTools(tools));
    tools.setScript("DGIndexNV.exe", discfix::DGIndexNVScript());
    const QString index = testsupport::makeTempDir(QStringLiteral("dgi")) + "/DGIndexNV.dgi";
    TProcessUTF8 p;
    p.Executable = tools.path() + "/DGIndexNV.exe";
    p.Parameters << "-i" << "/v/VTS_01_1.VOB" << "-o" << index << "-e";
    // Error output is merged into the normal output, so a single read gets both.
    p.Options = poUsePipes | poStderrToOutPut;
    QString err;
    ASSERT_TRUE(p.Execute(err));
    EXPECT_TRUE(QString::fromUtf8(Output(p)).startsWith("Project"));

    TSimpleChaps list;
    list.Text = QString::fromUtf8(testsupport::readFile(index));
    // The text is given to the loader directly and not opened from a file, so the extension has to
    // be set by hand.
    list.Extension = ".dgi";
    TLoadSystem ls;
    ASSERT_EQ(ls.DetectChapterFormat(list), leOK);
    EXPECT_EQ(list.Format, cfDGIndexMPG_dgi);
    ASSERT_EQ(ls.ReadDGIndex(list, false, false), leOK) << list.ErrorText.toStdString();
    ASSERT_EQ(list.Count(), 3);
    // Chapters count from 0, so this is the third key frame, at 0.96 s in nanoseconds.
    EXPECT_EQ(list.GetChapter(2)->StartNs, 960000000);
}
