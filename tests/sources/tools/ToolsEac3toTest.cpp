// eac3to wrapper: run-time settings, the line parsers, and a run of a scripted stand-in.
#include "common/FakeTool.h"
#include "common/TestSupport.h"
#include "sources/tools/eac3to.h"

#include <gtest/gtest.h>

// Both limits are process-wide settings. Each setter is last called with a malformed value here,
// so later tests find the fallbacks 0:15:00 and 4:00:00 in force.
TEST(Eac3toSettings, PlaylistRuntimes)
{
    for (const char *ok : {"0:15:00", "4:00:00", "9:59:59"})
        EXPECT_TRUE(IsValidPlaylistRuntime(QString::fromLatin1(ok))) << ok;
    // Each entry breaks one rule: a two-digit hour, minute 60, a one-digit minute, second 60, a
    // trailing line end, a leading blank, nothing at all. The line end has its own entry because
    // "$" in a regular expression also matches just before a final "\n".
    for (const char *bad : {"10:00:00", "0:60:00", "0:5:00", "0:15:60", "0:15:00\n", " 0:15:00", ""})
        EXPECT_FALSE(IsValidPlaylistRuntime(QString::fromLatin1(bad))) << bad;
    SetMinPlaylistRuntime(QStringLiteral("1:00:00"));
    EXPECT_EQ(MinPlaylistRuntime(), "1:00:00");
    // A malformed value does not leave the earlier 1:00:00 standing; it puts the fallback 0:15:00
    // back.
    SetMinPlaylistRuntime(QStringLiteral("1:5:00"));
    EXPECT_EQ(MinPlaylistRuntime(), "0:15:00");
    SetMaxPlaylistRuntime(QStringLiteral("2:30:00"));
    EXPECT_EQ(MaxPlaylistRuntime(), "2:30:00");
    SetMaxPlaylistRuntime(QStringLiteral("x"));
    EXPECT_EQ(MaxPlaylistRuntime(), "4:00:00");
}

TEST(Eac3toParsers, PIDLines)
{
    const QString log = "M2TS, 1 video track, 2 audio tracks\n"
                        "   PID: 4113/4113 (0x1011), h264/AVC, 1080p24\n"
                        "   PID: 4352/4352 (0x1100), E-AC3, English, 5.1\n"
                        "   PID: 4353/4353 (0x1101), E-AC3, German, 5.1\n";
    // The parser changes the log it is given, so it works on a copy. The same copy must go into
    // each following call, since the removed lines are what keeps two tracks from getting one PID.
    QString pidLog = log, pid;
    ParsePIDLine(QStringLiteral("3: E-AC3, English, 5.1 channels"), pidLog, pid);
    EXPECT_EQ(pid, "4352");
    // The used line is gone, so the next track of the kind takes the next line.
    EXPECT_FALSE(pidLog.contains("4352/4352"));
    ParsePIDLine(QStringLiteral("4: E-AC3, German, 5.1 channels"), pidLog, pid);
    EXPECT_EQ(pid, "4353");
    // No line is left for French. The PID is emptied, so the 4353 of the call before cannot pass
    // for this track's.
    ParsePIDLine(QStringLiteral("5: E-AC3, French, 5.1 channels"), pidLog, pid);
    EXPECT_EQ(pid, "");

    // With "AC-3" in the log, E-AC3 is searched as AC3.
    QString ac3Log = "PID: 4352/4352 (0x1100), AC-3 marker\n PID: 4400/4401 (0x1), AC3, English\n";
    // The first line holds the "AC-3" that switches the search to AC3; the second then matches. Of
    // 4400/4401 the number behind the slash is taken.
    ParsePIDLine(QStringLiteral("3: E-AC3, English, 5.1 channels"), ac3Log, pid);
    EXPECT_EQ(pid, "4401");

    struct Case { const char *line; const char *log; const char *pid; };
    // Codec names in the track line and the PID log differ: "TrueHD/AC3" is looked up as TrueHD,
    // and "E-AC3 EX", "AC3 Surround" and "AC3 Headphone" as AC3. The last row matches in codec and
    // language but holds no PID.
    const Case cases[] = {
        {"2: TrueHD/AC3 (Atmos), English", "PID: 1/4354 x, TrueHD, English\n", "4354"},
        {"2: TrueHD/AC3, English", "PID: 1/4355 x, TrueHD, English\n", "4355"},
        {"2: E-AC3 EX, English", "PID: 1/4356 x, AC3, English\n", "4356"},
        {"2: AC3 Surround, English", "PID: 1/4357 x, AC3, English\n", "4357"},
        {"2: AC3 Headphone, English", "PID: 1/4358 x, AC3, English\n", "4358"},
        {"2: DTS Master Audio, English", "PID: 1/4359 x, DTS Master Audio, English\n", "4359"},
        {"2: DTS, English", "no pid here, DTS, English\n", ""},
    };
    // The log is fresh for each row, but pid is shared, so the last row also proves that 4359 from
    // the row before is cleared.
    for (const Case &c : cases) {
        QString l = QString::fromLatin1(c.log);
        ParsePIDLine(QString::fromLatin1(c.line), l, pid);
        EXPECT_EQ(pid, QString::fromLatin1(c.pid)) << c.line;
    }
}

TEST(Eac3toParsers, ExtensionFromCodec)
{
    // Many names contain another: "E-AC3" contains "AC3", "TrueHD/AC3" contains "TrueHD", "DTS
    // Master Audio" contains "DTS". The longer name has to win, and "E-AC3 EX" must give ac3, not
    // eac3.
    const QList<QPair<QString, QString>> cases = {
        {"1: h265/HEVC, 2160p", "h265"}, {"1: h264/AVC, 1080p", "h264"}, {"1: VC-1, 1080p", "vc1"},
        {"2: TrueHD/AC3 (Atmos), English", "thd+ac3"}, {"2: TrueHD/AC3, English", "thd+ac3"},
        {"2: TrueHD, English", "thd"}, {"6: Subtitle (PGS), English", "sup"}, {"2: RAW/PCM, English", "pcm"},
        {"1: MPEG2, 480i", "m2v"}, {"2: E-AC3 EX, English", "ac3"}, {"2: E-AC3, English", "eac3"},
        {"2: DTS Master Audio, English", "dtsma"}, {"2: DTS Hi-Res, English", "dtshr"},
        {"2: DTS Express, English", "dts"}, {"2: DTS, English", "dts"}, {"2: AC3 Surround, English", "ac3"},
        {"2: AC3 Headphone, English", "ac3"}, {"2: AC3, English", "ac3"}, {"2: FLAC, English", "keep"},
        {"no codec here", "keep"}};
    for (const auto &[line, ext] : cases) {
        // The preset value shows that the extension stays untouched when no known codec is found,
        // as for FLAC.
        QString e = QStringLiteral("keep");
        ExtensionFromCodec(line, e);
        EXPECT_EQ(e, ext) << line.toStdString();
    }
}

TEST(Eac3toParsers, LabelsAndSpinner)
{
    QString label;
    // A label is the type letter and the number padded to two digits, in brackets, with a blank
    // behind it: 3 becomes 03, while 12 stays.
    FormatTrackLabel(label, QStringLiteral("3"), QStringLiteral("a"));
    EXPECT_EQ(label, "[a03] ");
    FormatTrackLabel(label, QStringLiteral("12"), QStringLiteral("v"));
    EXPECT_EQ(label, "[v12] ");
    FormatTrackLabel(label, QStringLiteral("7"), QStringLiteral("s"));
    EXPECT_EQ(label, "[s07] ");

    Teac3to e;
    QString c, seq;
    // Four characters make one turn, so the fifth call shows the wrap back to "-". Spinner holds
    // the character handed out last.
    for (int i = 0; i < 5; ++i) {
        e.NextSpinnerChar(c);
        seq += c;
    }
    EXPECT_EQ(seq, "-\\|/-");
    EXPECT_EQ(e.Spinner, "-");

    Teac3to w;
    // The words are split at every single blank, so the two blanks leave an empty word between the
    // options.
    w.AddOptionWords(QStringLiteral("-core  -log"));
    EXPECT_EQ(w.Parameters, QStringList({"-core", "", "-log"}));
    // Even a null text adds one empty word: three entries become four.
    w.AddOptionWords(QString());
    EXPECT_EQ(w.Parameters.size(), 4);
    EXPECT_EQ(w.Parameters.last(), "");
}

TEST(Eac3toParsers, TrackLines)
{
    Teac3to e;
    QString s, delay;
    e.ParseTrackNumber(QStringLiteral("12: DTS Master Audio, English"), s);
    EXPECT_EQ(s, "12");
    e.ParseTrackNumber(QStringLiteral("no number"), s);
    EXPECT_EQ(s, "");
    // The track number in front and the blank and line end behind are cut off; blanks inside the
    // text stay.
    e.ParseVideoInfo(QStringLiteral("1: h264/AVC, 1080p24 /1.001 (16:9) \r\n"), s);
    EXPECT_EQ(s, "h264/AVC, 1080p24 /1.001 (16:9)");
    e.ParseVideoInfo(QStringLiteral("nothing"), s);
    EXPECT_EQ(s, "");
    e.ParseCore(QStringLiteral("3: DTS Master Audio, English, 5.1 channels (core: DTS, 1509kbps)"), s);
    EXPECT_EQ(s, "core: DTS, 1509kbps");
    e.ParseCore(QStringLiteral("3: AC3, English"), s);
    EXPECT_EQ(s, "");
    e.ParseSubtitleInfo(QStringLiteral("6: Subtitle (PGS), English, 45 captions"), s);
    EXPECT_EQ(s, "Subtitle (PGS)");

    struct Case { const char *line; const char *desc; const char *delay; };
    // The language is dropped, "channels" becomes "xxxxx", and a remark in brackets moves behind
    // it. The delay is the signed number before "ms", so the -27 of dialnorm must not be taken for
    // one.
    const Case cases[] = {
        {"3: AC3, English", "AC3, ", ""},
        {"3: AC3, English, 5.1 channels, 640kbps, 48kHz, dialnorm: -27dB, -20ms",
         "AC3, 5.1 xxxxx, 640kbps, 48kHz, dialnorm: -27dB, -20ms", "-20"},
        {"4: DTS, English, 5.1 (strange setup) channels, 1509kbps, 48kHz, +5ms",
         "DTS, 5.1 xxxxx  (strange setup), 1509kbps, 48kHz, +5ms", "+5"},
        {"5: TrueHD, English, 7.1 channels, 48kHz", "TrueHD, 7.1 xxxxx, 48kHz", ""},
    };
    // delay is reused from row to row; the last row has none and must clear the "+5" left by the
    // row before.
    for (const Case &c : cases) {
        e.ParseAudioInfo(QString::fromLatin1(c.line), s, delay);
        EXPECT_EQ(s, QString::fromLatin1(c.desc)) << c.line;
        EXPECT_EQ(delay, QString::fromLatin1(c.delay)) << c.line;
    }
}

TEST(Eac3toParsers, ProgressLogAndForcedTracks)
{
    Teac3to e;
    // One piece can carry several updates, here parted by a backspace character; the last one, 17,
    // counts. The flag chooses between the analyze and the process counter.
    e.ParseProgress(QStringLiteral("analyze: 5%\banalyze: 17%"), true);
    EXPECT_EQ(e.AnalyzeProgress, "17");
    EXPECT_EQ(e.ProcessProgress, "0");
    e.ParseProgress(QStringLiteral("nothing"), true);
    EXPECT_EQ(e.AnalyzeProgress, "17");
    e.ParseProgress(QStringLiteral("process: 100%"), false);
    EXPECT_EQ(e.ProcessProgress, "100");

    // Progress lines go and CR LF becomes LF; the remainder lands in Log.
    e.RemoveProgressLines(QStringLiteral("line one\r\nanalyze: 50%\r\nprocess: 3%\nSubtitle track 6 contains 40 normal "
                                         "and 2 forced captions.\nTrack 7 contains 5 normal and 5 forced captions.\n"));
    EXPECT_EQ(e.Log, "line one\nSubtitle track 6 contains 40 normal and 2 forced captions.\n"
                     "Track 7 contains 5 normal and 5 forced captions.\n");
    QStringList list;
    // Track 6 has 40 normal and 2 forced captions and is listed. Track 7 has 5 of each, so its
    // counts do not differ and it is left out.
    EXPECT_TRUE(e.ListPartlyForcedTracks(list));
    EXPECT_EQ(list, QStringList({"6"}));
}

TEST(Eac3toRun, ArgumentsOutputInPiecesAndExitCode)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // The tool goes on only once what it wrote so far has arrived, so each stage comes as a
    // piece of its own.
    const QString analyzed = dir.path() + QStringLiteral("/analyzed"), done = dir.path() + QStringLiteral("/done");
    // The "raw" lines end in a carriage return only, so a reader that waits for whole lines would
    // get nothing before the tool blocks in "waitfor".
    ASSERT_TRUE(dir.install(QStringLiteral("eac3to.exe"),
                            {"out M2TS, 1 video track, 1 audio track, 0:01:30, 24p /1.001",
                             "out 1: h264/AVC, 1080p24 /1.001 (16:9)", "raw analyze: 10%\\r",
                             QStringLiteral("waitfor ") + analyzed, "raw analyze: 100%\\r",
                             QStringLiteral("waitfor ") + done, "out process: 55%", "err Done.", "exit 3"}));
    SetEac3toFolder(dir.path());
    Teac3to e;
    e.Parameters << QStringLiteral("/disc/BDMV/PLAYLIST/00001.mpls") << QStringLiteral("1:") << QStringLiteral("/w/v one.h264");
    e.AddOptionWords(QStringLiteral("-progressnumbers"));
    QString err;
    ASSERT_TRUE(e.Prepare(err)) << err.toStdString();
    int pieces = 0;
    QByteArray all;
    // The callback is what lets the tool go on: it writes each marker file once the matching
    // progress is in Output. It searches the collected text, since a piece may end in the middle
    // of a word.
    e.ReadToEnd(all, [&](const QByteArray &piece) {
        ++pieces;
        e.Output += QString::fromUtf8(piece);
        if (e.Output.contains(QStringLiteral("analyze: 10%")))
            testsupport::writeFile(analyzed, "");
        if (e.Output.contains(QStringLiteral("analyze: 100%")))
            testsupport::writeFile(done, "");
        // The flag turns to the process counter as soon as the analysis has reached 100.
        e.ParseProgress(QString::fromUtf8(piece), e.AnalyzeProgress != "100");
    });
    // Only a lower limit is certain, because the system may cut the output into more pieces than
    // the tool wrote.
    EXPECT_GE(pieces, 2);
    EXPECT_EQ(e.AnalyzeProgress, "100");
    EXPECT_EQ(e.ProcessProgress, "55");
    // "Done." went to the error channel, so this shows that both channels end up in Output.
    EXPECT_TRUE(e.Output.endsWith("Done.\n"));
    EXPECT_EQ(e.ExitCode(), 3);
    // The file name with a blank arrives as one argument, and the option words follow the
    // parameters set before them.
    EXPECT_EQ(dir.calls(QStringLiteral("eac3to.exe")),
              QList<QStringList>({{"/disc/BDMV/PLAYLIST/00001.mpls", "1:", "/w/v one.h264", "-progressnumbers"}}));

    // The folder does not exist, so Prepare must fail before any start and say why in err.
    SetEac3toFolder(dir.path() + "/missing");
    Teac3to m;
    EXPECT_FALSE(m.Prepare(err));
    EXPECT_FALSE(err.isEmpty());
}
