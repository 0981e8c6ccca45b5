// The names the Blu-ray demux steps give their files and tsMuxeR's "demux.meta".
#include "disc2mkv/BlurayDemuxNames.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The work folder for the expected paths. It has no slash at its end, so names are written as W +
// "/...", and its length of 8 is also the index of the slash that must be the last one in a
// finished path.
const QString W = QStringLiteral("/t/00800");

// Rows fill this by position, so the order of the fields is part of every initializer below: a
// field moved or put in between shifts the values that follow. The last four have defaults, which
// lets a plain track stop after its PID.
struct TTrackSpec
{
    TTrackType Kind;
    const char *Number;
    const char *Language;
    const char *Description;
    const char *Extension;
    const char *PID;
    const char *Options = "";
    const char *Core = "";
    const char *Target = "mp4";
};

// Builds a new track for each call, so a case can change its own without touching another. Fields
// not set here keep what TTrack_Data starts with. TsMuxeRStreamType is one of them, which is why
// the conversion test sets it by hand.
std::unique_ptr<TTrack_Data> Make(const TTrackSpec &s)
{
    auto t = std::make_unique<TTrack_Data>();
    t->Kind = s.Kind;
    t->Eac3toTrackNumber = QString::fromUtf8(s.Number);
    t->Language = QString::fromUtf8(s.Language);
    t->Description = QString::fromUtf8(s.Description);
    t->Extension = QString::fromUtf8(s.Extension);
    t->PID = QString::fromUtf8(s.PID);
    t->Eac3toOptions = QString::fromUtf8(s.Options);
    t->CoreDescription = QString::fromUtf8(s.Core);
    t->AudioTargetFormat = QString::fromUtf8(s.Target);
    return t;
}

} // namespace

TEST(BlurayDemuxNames, DescriptionsAndLabels)
{
    // The channel placeholder is found whatever its case, so "XxXxX" becomes "Ch" as well. Slash,
    // backslash and colon each turn into an underscore.
    EXPECT_EQ(CleanTrackDescription("AC-3, 2 xxxxx, 48000"), "AC-3, 2 Ch, 48000");
    EXPECT_EQ(CleanTrackDescription("DTS, 5.1 XxXxX, xxxxx"), "DTS, 5.1 Ch, xxxxx") << "only the first";
    EXPECT_EQ(CleanTrackDescription("a/b\\c:d"), "a_b_c_d");
    // Replaces the path characters but leaves the placeholder alone, unlike CleanTrackDescription:
    // the colon after 1080p becomes "_" while "xxxxx" stays.
    EXPECT_EQ(SafeTrackDescription("AVC/h.264, 1080p: 24 xxxxx"), "AVC_h.264, 1080p_ 24 xxxxx");
    // The label pads the number to two digits and ends in a space, so the description can follow
    // directly: "3" gives "[a03] ", and "12" stays as it is.
    EXPECT_EQ(TrackLabel("3", "a"), "[a03] ");
    EXPECT_EQ(TrackLabel("12", "s"), "[s12] ");
}

// One row per line of the file-name table.
TEST(BlurayDemuxNames, FileNameTable)
{
    const TTrackSpec video{ttyVid, "1", "en", "h264/AVC, 1080p24 /1.001 (16:9)", "h264", "4113"};
    const TTrackSpec audio{ttyAud, "2", "de", "AC3, 5.1 xxxxx, 640kbps, 48kHz", "ac3", "4352"};
    // With "-core" among the options and a core description at hand, the single-track name takes
    // both description and extension from the core: "DTS, 5.1 Ch, 1509kbps" and ".dts" in place of
    // "dtsma". The name for all tracks takes just the extension.
    const TTrackSpec dtsCore{ttyAud,          "3",   "en", "DTS Master Audio, 5.1 xxxxx, 48kHz", "dtsma", "4353",
                             "-core -libav", "DTS, 5.1 xxxxx, 1509kbps"};
    const TTrackSpec thdCore{ttyAud, "4", "en", "TrueHD/AC3, 5.1 xxxxx", "thd+ac3", "4354", "-core", "AC3, 5.1 xxxxx"};
    const TTrackSpec noCoreText{ttyAud, "4", "en", "TrueHD, 5.1 xxxxx", "thd", "4354", "-core", ""};
    const TTrackSpec toFlac{ttyAud, "2", "de", "AC3, 2.0 xxxxx", "ac3", "4352", "", "", "flac"};
    const TTrackSpec sub{ttySub, "5", "fr", "Subtitle (PGS)", "sup", "4608"};
    const TTrackSpec subSlash{ttySub, "11", "fr", "PGS 1/2: forced", "sup", "4609"};

    struct Row
    {
        const char *What;
        std::function<QString(const TTrack_Data &)> Name;
        TTrackSpec Track;
        QString Expected;
    };
    using namespace bdnames;
    // The eac3to names begin with the track label, the tsMuxeR names end in "_track_" and the PID.
    // Language is in the eac3to audio and subtitle names but not in the video ones. With tsMuxeR
    // it depends on the function: TsMuxeRTrackFile leaves it out for audio, TsMuxeRTracksFile puts
    // it in.
    const std::vector<Row> rows = {
        {"eac3to video", [](auto &t) { return Eac3toVideoFile(W, t); }, video,
         W + "/[v01] h264_AVC, 1080p24 _1.001 (16_9).h264"},
        {"eac3to audio", [](auto &t) { return Eac3toAudioFile(W, t); }, audio, W + "/[a02] de, AC3, 5.1 Ch, 640kbps, 48kHz.ac3"},
        {"eac3to DTS core", [](auto &t) { return Eac3toAudioFile(W, t); }, dtsCore, W + "/[a03] en, DTS, 5.1 Ch, 1509kbps.dts"},
        {"eac3to TrueHD core", [](auto &t) { return Eac3toAudioFile(W, t); }, thdCore, W + "/[a04] en, AC3, 5.1 Ch.ac3"},
        {"-core without a core description", [](auto &t) { return Eac3toAudioFile(W, t); }, noCoreText,
         W + "/[a04] en, TrueHD, 5.1 Ch.thd"},
        {"eac3to subtitle", [](auto &t) { return Eac3toSubtitleFile(W, t); }, sub, W + "/[s05] fr, Subtitle (PGS).sup"},
        {"eac3to subtitle, path characters", [](auto &t) { return Eac3toSubtitleFile(W, t); }, subSlash,
         W + "/[s11] fr, PGS 1_2_ forced.sup"},
        {"eac3to all: video", [](auto &t) { return Eac3toTrackFile(W, t); }, video,
         W + "/[v01] h264_AVC, 1080p24 _1.001 (16_9).h264"},
        {"eac3to all: core audio keeps its description", [](auto &t) { return Eac3toTrackFile(W, t); }, dtsCore,
         W + "/[a03] en, DTS Master Audio, 5.1 Ch, 48kHz.dts"},
        {"eac3to all: subtitle", [](auto &t) { return Eac3toTrackFile(W, t); }, sub, W + "/[s05] fr, Subtitle (PGS).sup"},
        {"eac3to converted", [](auto &t) { return Eac3toConvertedAudioFile(W, t); }, toFlac, W + "/[a02] de, AC3, 2.0 Ch.flac"},
        {"tsMuxeR subtitle", [](auto &t) { return TsMuxeRSubtitleFile(W, t); }, sub, W + "/fr, Subtitle (PGS)_track_4608.sup"},
        {"tsMuxeR video", [](auto &t) { return TsMuxeRTrackFile(W, t); }, video,
         W + "/h264_AVC, 1080p24 _1.001 (16_9)_track_4113.h264"},
        {"tsMuxeR audio", [](auto &t) { return TsMuxeRTrackFile(W, t); }, audio, W + "/AC3, 5.1 Ch, 640kbps, 48kHz_track_4352.ac3"},
        {"tsMuxeR all: audio", [](auto &t) { return TsMuxeRTracksFile(W, t); }, audio,
         W + "/de, AC3, 5.1 Ch, 640kbps, 48kHz_track_4352.ac3"},
        {"tsMuxeR all: subtitle", [](auto &t) { return TsMuxeRTracksFile(W, t); }, subSlash, W + "/fr, PGS 1_2_ forced_track_4609.sup"},
        {"tsMuxeR all: video keeps xxxxx", [](auto &t) { return TsMuxeRTracksFile(W, t); },
         TTrackSpec{ttyVid, "1", "en", "V: 25 xxxxx", "264", "4113"}, W + "/V_ 25 xxxxx_track_4113.264"},
    };
    for (const Row &r : rows) {
        const auto t = Make(r.Track);
        EXPECT_EQ(r.Name(*t), r.Expected) << r.What;
    }
    // Nothing in a name leaves the work folder, whatever the tools described.
    const TTrackSpec hostile{ttyAud, "7", "../x", "../../etc/passwd: xxxxx", "a/c3", "1/2", "", "", "../mp4"};
    // The slashes sit in the language, description, extension, PID and target format, so each
    // function called below has to replace some, whichever of these fields it uses.
    const auto h = Make(hostile);
    for (const QString &name : {Eac3toAudioFile(W, *h), Eac3toConvertedAudioFile(W, *h), TsMuxeRTrackFile(W, *h),
                                TsMuxeRTracksFile(W, *h), TsMuxeRSubtitleFile(W, *h)})
        EXPECT_EQ(name.lastIndexOf('/'), W.size()) << name.toStdString();
}

TEST(BlurayDemuxNames, LogsExtractsAndToolNames)
{
    using namespace bdnames;
    // The flag decides what happens to the extension: with false "_Log.txt" takes the place of
    // ".ac3", with true it is put behind the whole name and ".sup" stays.
    EXPECT_EQ(Eac3toLogFile(W, W + "/[a02] de, AC3, 2.0 Ch.ac3", false), W + "/[a02] de, AC3, 2.0 Ch_Log.txt");
    EXPECT_EQ(Eac3toLogFile(W, W + "/[s05] fr, PGS.sup", true), W + "/[s05] fr, PGS.sup_Log.txt");
    EXPECT_EQ(Eac3toLogArgument(W + "/Sups_Log.txt"), "-log=\"" + W + "/Sups_Log.txt\"");
    EXPECT_EQ(ForcedExtractFile(W + "/fr, PGS_track_4608.sup"), W + "/fr, PGS_track_4608_forced.sup");
    EXPECT_EQ(EditExportFile(W + "/a.sup"), W + "/a_exp.sup");

    // The name tsMuxeR itself gives a stream: the clip names joined by "+", then ".track_", the
    // PID and the extension.
    EXPECT_EQ(TsMuxeROwnFile(W, {"00001", "00002"}, "4352", "ac3"), W + "/00001+00002.track_4352.ac3");
    // Clip names become part of a path, so lists with path parts, with six digits, with a letter
    // outside ASCII or with no clips at all give an empty result instead of a file name.
    for (const QStringList &bad : {QStringList{"../.."}, QStringList{"00001", "a/b"}, QStringList{""}, QStringList{},
                                   QStringList{"000012"}, QStringList{"0000\u00e9"}})
        EXPECT_TRUE(TsMuxeROwnFile(W, bad, "1", "sup").isEmpty()) << bad.join('|').toStdString();
}

TEST(BlurayDemuxNames, DemuxMetaAndConversions)
{
    struct Row
    {
        const char *StreamType;
        const char *Option;
        const char *Extension;
    };
    for (const Row &r : {Row{"TRUE-HD", ", down-to-ac3", ".ac3"}, Row{"E-AC3 (DD+)", ", down-to-ac3", ".ac3"},
                         Row{"DTS-HD", ", down-to-dts", ".dts"}, Row{"AC3", "", ""}, Row{"DTS", "", ""}}) {
        // The option carries its own leading comma, because DemuxMetaLine sets it between the clip
        // list and ", track=" without adding one. TRUE-HD thus gives "A_AC3, <clips>, down-to-ac3,
        // track=4352".
        const TTsMuxeRConversion c = TsMuxeRConversion(r.StreamType);
        EXPECT_EQ(c.Option, r.Option) << r.StreamType;
        EXPECT_EQ(c.Extension, r.Extension) << r.StreamType;
    }
    const QString clips = "\"/d/BDMV/STREAM/00001.m2ts\"+\"/d/BDMV/STREAM/00002.m2ts\"";
    EXPECT_EQ(DemuxMetaText({DemuxMetaLine("S_HDMV/PGS", clips, "4608"),
                             DemuxMetaLine("A_AC3", clips, "4352", TsMuxeRConversion("TRUE-HD").Option)}),
              "MUXOPT --demux\n"
              "S_HDMV/PGS, " + clips + ", track=4608\n"
              "A_AC3, " + clips + ", down-to-ac3, track=4352\n");

    // An AC3 track converted by tsMuxeR: no option, and the final name has no extension.
    const auto ac3 = Make({ttyAud, "2", "de", "AC3, 2 xxxxx", "ac3", "4352"});
    // The extension comes from the conversion of the stream type, not from the track's own "ac3".
    // That is why changing the type to DTS-HD is enough to end the name in ".dts". The language
    // follows the description here instead of leading it.
    ac3->TsMuxeRStreamType = "AC3";
    EXPECT_EQ(bdnames::TsMuxeRConvertedAudioFile(W, *ac3), W + "/AC3, 2 Ch_de_track_4352");
    ac3->TsMuxeRStreamType = "DTS-HD";
    EXPECT_EQ(bdnames::TsMuxeRConvertedAudioFile(W, *ac3), W + "/AC3, 2 Ch_de_track_4352.dts");
}
