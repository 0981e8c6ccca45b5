// tsMuxeR, PgcDemux and BDSup2Sub wrappers.
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/PgcDemux.h"
#include "sources/tools/tsMuxeR.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// The parser test reads this text directly and the run test replays it through the fake program.
// It carries the awkward cases on purpose: a "Stream type" line before any "Track ID", an empty
// language, a delay on the middle track only, a blank line between the first two tracks but none
// between the last two, and a closing line too short to hold a field.
const char *Listing =
    "tsMuxeR version 2.6.12. github.com/justdan96/tsMuxer\r\n"
    "Stream type: ignored before the first track\r\n"
    "Track ID:    4113\r\n"
    "Stream type: H.264\r\n"
    "Stream ID:   V_MPEG4/ISO/AVC\r\n"
    "Stream info: Profile: High@4.1  Resolution: 1920:1080p  Frame rate: 23.976\r\n"
    "Stream lang: \r\n"
    "\r\n"
    "Track ID:    4352\r\n"
    "Stream type: DTS-HD\r\n"
    "Stream ID:   A_DTS\r\n"
    "Stream info: Bitrate: 1509Kbps Sample Rate: 48KHz Channels: 5.1 (DTS-HD MA) (core 1509Kbps)\r\n"
    "Stream lang: eng\r\n"
    "Stream delay: -12\r\n"
    "Track ID:    4353\r\n"
    "Stream type: AC3\r\n"
    "Stream ID:   A_AC3\r\n"
    "Stream info: Bitrate: 640Kbps Sample Rate: 48KHz Channels: 5.1\r\n"
    "short\r\n";

} // namespace

TEST(TsMuxeRParsers, StreamList)
{
    TtsMuxeR t;
    t.Output = QString::fromLatin1(Listing);
    QString err;
    ASSERT_TRUE(t.ParseStreamList(err));
    ASSERT_EQ(t.Tracks.size(), 3);
    EXPECT_EQ(t.Tracks[0].TrackID, "4113");
    EXPECT_EQ(t.Tracks[0].StreamType, "H.264");
    EXPECT_EQ(t.Tracks[0].StreamID, "V_MPEG4/ISO/AVC");
    // This track has no "Stream delay" line, so the field stays empty. Only track 4352 gets a
    // value, "-12".
    EXPECT_EQ(t.Tracks[0].StreamDelay, "");
    EXPECT_EQ(t.Tracks[1].StreamID, "A_DTS");
    EXPECT_EQ(t.Tracks[1].StreamDelay, "-12");
    EXPECT_EQ(t.Tracks[2].StreamType, "AC3");

    // The video text is the stream type followed by the values of Profile, Resolution and Frame
    // rate, without their labels.
    QString text;
    EXPECT_TRUE(t.BuildVideoInfo(t.Tracks[0], text));
    EXPECT_EQ(text, "H.264, High@4.1, 1920:1080p, 23.976");

    // The "keep" marker shows that a track without a delay leaves the caller's string alone, while
    // the next call, for a track with a delay, overwrites it.
    QString desc, coreDesc, coreRate, delay = QStringLiteral("keep");
    t.BuildAudioInfo(t.Tracks[2], desc, coreDesc, coreRate, delay, false);
    EXPECT_EQ(desc, "AC3, 5.1 xxxxx, 640Kbps, 48KHz");
    EXPECT_EQ(delay, "keep");
    // For DTS-HD the first bracketed text, "DTS-HD MA", replaces the plain stream type in the
    // description, and the second one is returned whole as the core rate.
    t.BuildAudioInfo(t.Tracks[1], desc, coreDesc, coreRate, delay, false);
    EXPECT_EQ(desc, "DTS-HD MA, 5.1 xxxxx, 1509Kbps, 48KHz");
    EXPECT_EQ(coreRate, "core 1509Kbps");
    EXPECT_EQ(delay, "-12");
    // With the last argument true, the core description is the text before "+DTS-HD" plus the
    // bracketed rate without its "core " prefix, here 768Kbps. The core rate still held "core
    // 1509Kbps" from the call before, so the empty result proves it is reset.
    TtsMuxeR_TrackData core = t.Tracks[1];
    core.StreamInfo = QStringLiteral("Bitrate: 1509Kbps DTS core+DTS-HD: 48KHz Channels: 5.1 (DTS-HD MA) (core 768Kbps)");
    t.BuildAudioInfo(core, desc, coreDesc, coreRate, delay, true);
    EXPECT_EQ(coreDesc, "Bitrate: 1509Kbps DTS core, 768Kbps");
    EXPECT_EQ(coreRate, "");
    // Missing stream info does not shorten the description: the separators stay and the values
    // between them are empty.
    TtsMuxeR_TrackData bare;
    bare.StreamType = QStringLiteral("LPCM");
    t.BuildAudioInfo(bare, desc, coreDesc, coreRate, delay, false);
    EXPECT_EQ(desc, "LPCM,  xxxxx, , ");

    // A second parse (the next disc title) lists only its own tracks.
    t.Output = QStringLiteral("tsMuxeR version 2.6.12\r\nTrack ID:    4114\r\nStream type: VC-1\r\n");
    ASSERT_TRUE(t.ParseStreamList(err));
    ASSERT_EQ(t.Tracks.size(), 1);
    EXPECT_EQ(t.Tracks[0].TrackID, "4114");
    EXPECT_EQ(t.Tracks[0].StreamType, "VC-1");
    EXPECT_EQ(t.Tracks[0].StreamID, "");
}

TEST(TsMuxeRParsers, ProgressNamesAndCodecs)
{
    TtsMuxeR t;
    // Two percentages in one chunk: the last one wins. Text without a percentage then keeps the
    // earlier value.
    t.ParseProgress(QStringLiteral("12.0% complete\n13.5% complete\n"));
    EXPECT_EQ(t.Progress, "13.5");
    t.ParseProgress(QStringLiteral("nothing"));
    EXPECT_EQ(t.Progress, "13.5");

    QString name;
    BuildDemuxFileName(name, {QStringLiteral("a.m2ts"), QStringLiteral("b.m2ts")}, QStringLiteral("4113"),
                       QStringLiteral("264"));
    EXPECT_EQ(name, "a.m2ts+b.m2ts.track_4113.264");

    // The last pair is the fallback case: A_TRUEHD has no mapping, so the caller's extension must
    // come back unchanged.
    const QList<QPair<QString, QString>> codecs = {
        {"V_MS/VFW/WVC1", "vc1"}, {"V_MPEGH/ISO/HEVC", "hevc"}, {"V_MPEG4/ISO/MVC", "mvc"},
        {"V_MPEG4/ISO/AVC", "264"}, {"V_MPEG-2", "mpv"}, {"S_HDMV/PGS", "sup"}, {"A_LPCM", "wav"},
        {"A_DTS", "dts"}, {"A_AC3", "ac3"}, {"A_TRUEHD", "keep"}};
    for (const auto &[id, ext] : codecs) {
        // Set again on each pass, so that an extension left from the codec before cannot pass for
        // a result.
        QString e = QStringLiteral("keep");
        CodecIDToExtension(id, e);
        EXPECT_EQ(e, ext) << id.toStdString();
    }
}

TEST(TsMuxeRRun, ListingThroughTheProgram)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // Splitting at "\r\n" turns each listing line into one "out" command, so the carriage returns
    // are gone from the script and the parser has to manage without them.
    QStringList script;
    for (const QString &l : QString::fromLatin1(Listing).split("\r\n"))
        script << "out " + l;
    ASSERT_TRUE(dir.install(QStringLiteral("tsMuxeR"), script));
    SettsMuxeRFolder(dir.path());
    TtsMuxeR t;
    t.Parameters << QStringLiteral("/disc/BDMV/STREAM/00001.m2ts");
    QString err;
    ASSERT_TRUE(t.Prepare(err)) << err.toStdString();
    // Reading does not fill Output. The caller collects the bytes, stores them as text and only
    // then parses.
    QByteArray all;
    t.ReadToEnd(all);
    t.Output = QString::fromUtf8(all);
    ASSERT_TRUE(t.ParseStreamList(err));
    EXPECT_EQ(t.Tracks.size(), 3);
    EXPECT_EQ(dir.calls(QStringLiteral("tsMuxeR")), QList<QStringList>({{"/disc/BDMV/STREAM/00001.m2ts"}}));
}

TEST(PgcDemuxRun, ProgramChoiceAndLogFile)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    ASSERT_TRUE(dir.install(QStringLiteral("PgcDemux.exe"), {"out plain"}));
    // Each program prints its own word, so the captured output tells which one really ran.
    ASSERT_TRUE(dir.install(QStringLiteral("PgcDemuxMod.exe"),
                            {"out mod", "write after:-outdir\\LogFile.txt [General]", "exit 0"}));
    SetPgcDemuxFolder(dir.path());
    const QString out = testsupport::makeTempDir(QStringLiteral("pgc"));
    for (bool mod : {false, true}) {
        TPgcDemux p(mod);
        // Constructing the object is what changes the global choice; the flag is not private to
        // the object.
        EXPECT_EQ(UsePgcDemuxMod(), mod);
        p.Parameters << QStringLiteral("-pgc") << QStringLiteral("1") << QStringLiteral("-outdir") << out + "/"
                     << QStringLiteral("/dvd/VIDEO_TS/VTS_01_0.IFO");
        QString err;
        ASSERT_TRUE(p.Prepare(err)) << err.toStdString();
        QByteArray all;
        p.ReadToEnd(all);
        EXPECT_EQ(all, mod ? QByteArray("mod\n") : QByteArray("plain\n"));
        EXPECT_EQ(p.ProgramPath, dir.path() + (mod ? "/PgcDemuxMod.exe" : "/PgcDemux.exe"));
    }
    // One call each shows that neither pass started the other program. With no calls logged,
    // value(0) gives an empty list, so the comparison fails instead of reading out of range.
    EXPECT_EQ(dir.calls(QStringLiteral("PgcDemuxMod.exe")).size(), 1);
    EXPECT_EQ(dir.calls(QStringLiteral("PgcDemux.exe")).value(0),
              QStringList({"-pgc", "1", "-outdir", out + "/", "/dvd/VIDEO_TS/VTS_01_0.IFO"}));
}

TEST(BDSup2SubSettings, JarAndJavaFolder)
{
    REQUIRE_FAKETOOL();
    FakeToolDir java, noJar, jar;
    testsupport::writeFile(jar.path() + "/BDSup2Sub.jar", "PK");
    // These settings outlive a test, so the jar form is switched off before the plain command is
    // remembered for comparison.
    SetBDSup2SubUseJar(false);
    SetJavaFolder(java.path());
    const QString command = BDSup2SubToolCommand();
    SetBDSup2SubFolder(noJar.path());
    EXPECT_FALSE(BDSup2SubUseJar());
    EXPECT_EQ(BDSup2SubToolCommand(), command);
    SetBDSup2SubFolder(jar.path());
    EXPECT_TRUE(BDSup2SubUseJar());
    EXPECT_EQ(BDSup2SubToolCommand(), java.path() + "/java");
    // A folder without the jar later leaves the jar form as it was.
    SetBDSup2SubFolder(noJar.path());
    EXPECT_TRUE(BDSup2SubUseJar());
    EXPECT_EQ(BDSup2SubToolCommand(), java.path() + "/java");
    // Nothing was installed in this folder, yet the command follows it at once: the path is put
    // together without looking for the program.
    SetJavaFolder(noJar.path());
    EXPECT_EQ(BDSup2SubToolCommand(), noJar.path() + "/java");
}

TEST(BDSup2SubRun, JarArgumentsAndCaptureOrWait)
{
    REQUIRE_FAKETOOL();
    FakeToolDir java, jar;
    testsupport::writeFile(jar.path() + "/BDSup2Sub.jar", "PK");
    // Arguments count from 0: -jar, the jar path, the input, the option, then the output file as
    // number 4. Both calls below keep that order. The pause before the write matters: a caller
    // that did not wait would find no file yet.
    ASSERT_TRUE(java.install(QStringLiteral("java"),
                             {"out #> 1 (0:00:01.000)", "out Detected 1 forced captions.", "sleep 100",
                              "write arg:4 converted", "exit 0"}));
    SetJavaFolder(java.path());
    SetBDSup2SubFolder(jar.path());
    SetBDSup2SubUseJar(true);
    const QString out = testsupport::makeTempDir(QStringLiteral("bds")) + "/out.sub";
    {
        TBDSup2Sub b;
        b.Parameters << QStringLiteral("/w/in.sup") << QStringLiteral("-o") << out;
        QString err;
        ASSERT_TRUE(b.Prepare(false, err)) << err.toStdString();
        // Without capture the call has waited for the end.
        EXPECT_FALSE(b.Running());
        EXPECT_EQ(testsupport::readFile(out), "converted");
    }
    {
        TBDSup2Sub b;
        b.Parameters << QStringLiteral("/w/in.sup") << QStringLiteral("--forced-only") << out;
        QString err;
        ASSERT_TRUE(b.Prepare(true, err)) << err.toStdString();
        QByteArray all;
        b.ReadToEnd(all);
        EXPECT_TRUE(all.contains("Detected 1 forced captions."));
    }
    const QString jarPath = jar.path() + "/BDSup2Sub.jar";
    EXPECT_EQ(java.calls(QStringLiteral("java")),
              QList<QStringList>({{"-jar", jarPath, "/w/in.sup", "-o", out},
                                  {"-jar", jarPath, "/w/in.sup", "--forced-only", out}}));
}

TEST(BDSup2SubParsers, ForcedCaptions)
{
    // The flag picks which caption lines are counted: "#>" and "#<" when marked, "# " otherwise.
    // The result is true only if some captions are forced but fewer than the lines counted: 3 of 4
    // gives true, 3 of 3 and 0 of 2 give false.
    struct Case { const char *name; const char *output; bool marked; bool result; };
    const Case cases[] = {
        {"three forced, three lines", "Detected 3 forced captions.\n# 1 \n# 2 \n# 3 \n", false, false},
        {"three forced, four lines", "Detected 3 forced captions.\n# 1 \n# 2 \n# 3 \n# 4 \n", false, true},
        {"no forced", "Detected 0 forced captions.\n# 1 \n# 2 \n", false, false},
        {"no report", "# 1 \n# 2 \n", false, false},
        {"marked lines", "Detected 1 forced captions.\n#> 1 (x)\n#< 2 (y)\n", true, true},
        {"marked but plain counted", "Detected 1 forced captions.\n#> 1 (x)\n#< 2 (y)\n", false, false},
        {"number too large", "Detected 99999999999 forced captions.\n# 1 \n# 2 \n", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseForcedCaptions(QString::fromLatin1(c.output), c.marked), c.result) << c.name;
}

TEST(ToolCancel, HangingToolsAreKilled)
{
    REQUIRE_FAKETOOL();
    FakeToolDir java, tools;
    ASSERT_TRUE(java.install(QStringLiteral("java"), {"out converting", "hang"}));
    ASSERT_TRUE(tools.install(QStringLiteral("tsMuxeR"), {"out 1.0% complete", "hang"}));
    SetBDSup2SubUseJar(false);
    SetJavaFolder(QString());
    SetBDSup2SubUseJar(true);
    SetJavaFolder(java.path());
    SettsMuxeRFolder(tools.path());

    // Atomic because another thread sets it while the wrapper is watching it.
    std::atomic<bool> cancel{false};
    {   // Waiting for the end without reading: cancelled once the tool has logged its start.
        TBDSup2Sub b;
        b.CancelToken = &cancel;
        // A second thread is needed because Prepare without capture blocks until the tool ends,
        // and this tool never ends by itself. The deadline bounds the wait for the logged call, so
        // the flag is set and the join returns even if the tool never starts.
        std::thread c([&] {
            QDeadlineTimer started(60000);
            while (java.calls(QStringLiteral("java")).isEmpty() && !started.hasExpired())
                QThread::msleep(5);
            cancel = true;
        });
        QString err;
        // Cancelling does not count as a failed Prepare. It shows in WasCancelled and in the exit
        // code -1.
        EXPECT_TRUE(b.Prepare(false, err));
        c.join();
        // Rules out that the deadline, not the logged start, set the flag.
        EXPECT_FALSE(java.calls(QStringLiteral("java")).isEmpty());
        EXPECT_FALSE(b.Running());
        EXPECT_TRUE(b.WasCancelled());
        EXPECT_EQ(b.ExitCode(), -1);
    }
    {   // Reading the output: cancelled once the progress line arrived.
        // The flag is still true from the block above and would cancel this run too early.
        cancel = false;
        TtsMuxeR t;
        t.CancelToken = &cancel;
        QString err;
        ASSERT_TRUE(t.Prepare(err));
        QByteArray all;
        // The callback sees output while the tool is still hanging, so it can raise the flag from
        // inside the read. Unlike Prepare above, ReadToEnd reports the cancelled run as false.
        EXPECT_FALSE(t.ReadToEnd(all, [&](const QByteArray &p) {
            t.ParseProgress(QString::fromUtf8(p));
            if (t.Progress == "1.0")
                cancel = true;
        }));
        EXPECT_TRUE(cancel);
        EXPECT_FALSE(t.Running());
        EXPECT_EQ(t.Progress, "1.0");
    }
}
