// MKVToolNix runner: settings, options file, script writer, and every operation against the
// real mkvmerge / mkvextract / mkvpropedit (results checked with those tools), plus the failure
// paths through a scripted stand-in.
#include "common/FakeTool.h"
#include "common/ToolsTestMedia.h"
#include "common/TestSupport.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"
#include "base/FileCommit.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "sources/tools/MKVToolNix.h"

#include <QCoreApplication>

#include <cstdio>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The first UID lies above 2^63 but below 2^64, so it is lost wherever it passes through a signed
// 64-bit number or a double. The tests look for "Opening" and "Middle" in what comes back.
const QByteArray ChaptersXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry><ChapterAtom>"
    "<ChapterUID>18446744073709551000</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Opening</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF>"
    "</ChapterDisplay></ChapterAtom><ChapterAtom><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>"
    "<ChapterDisplay><ChapterString>Middle</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry></Chapters>\n";

// The target names no track, so the tag applies to the file as a whole.
const QByteArray TagsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue>"
    "</Targets><Simple><Name>TITLE</Name><String>Tagged title</String></Simple></Tag></Tags>\n";

// Asks mkvmerge directly and not through TMTX, so a mistake in the runner's own reading cannot
// hide itself in the comparison.
nlohmann::json identifyJson(const QString &file)
{
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
    // The false turns exceptions off: unreadable output gives a discarded value, on which the
    // checks of the caller then fail.
    return nlohmann::json::parse(out.toStdString(), nullptr, false);
}

// mkvextract's chapters (or tags) of a file as text, empty when there are none.
QByteArray extracted(const QString &file, const char *what)
{
    // Each call writes into a folder made for it. When mkvextract writes nothing, there is no
    // earlier result at that path to be read by mistake.
    const QString out = testsupport::makeTempDir(QStringLiteral("x")) + QStringLiteral("/out.xml");
    testsupport::runTool(QStringLiteral("mkvextract"), {file, QString::fromLatin1(what), out});
    return readFile(out);
}

void useRealMTX()
{
    // Setting the folder that is already set does nothing, so it is cleared first to force a new
    // look for the programs.
    SetMTXPath(QString());
    SetMTXPath(QFileInfo(testsupport::findTool(QStringLiteral("mkvmerge"))).path());
    // Other tests switch this process-wide flag on, and it changes the argument lists.
    SetNoLanguageIETF(false);
}

// The order matters: useRealMTX takes the folder from the mkvmerge found, so the checks for the
// tools come first. It points the process-wide path at the real programs, which undoes a fake
// folder set earlier.
#define REQUIRE_MTX()                                                          \
    do {                                                                       \
        REQUIRE_TOOL("mkvmerge");                                              \
        REQUIRE_TOOL("mkvextract");                                            \
        REQUIRE_TOOL("mkvpropedit");                                           \
        useRealMTX();                                                          \
    } while (0)

// A macro because GTEST_SKIP returns only from the function it stands in. It has no do/while
// around it, since the variable must stay visible in the test; so it cannot be the body of an if
// without braces.
#define REQUIRE_MEDIA(var, expr)                                               \
    const QString var = (expr);                                                \
    if (var.isEmpty())                                                         \
        GTEST_SKIP() << "needs ffmpeg to make the test media";

} // namespace

// --- unit state and small helpers -----------------------------------------------------------

TEST(MKVToolNixSettings, PathsAndFoundFlags)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // Only one of the three programs is put there, to show that each flag stands for its own
    // program.
    ASSERT_TRUE(dir.install(QStringLiteral("mkvmerge")));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    EXPECT_TRUE(MKVmergeFound());
    EXPECT_FALSE(MKVextractFound());
    EXPECT_FALSE(MKVpropeditFound());
    EXPECT_EQ(MKVmergePath(), dir.path() + "/mkvmerge");

    // The same folder again changes nothing, even when the folder's content changed.
    ASSERT_TRUE(dir.install(QStringLiteral("mkvextract")));
    SetMTXPath(dir.path());
    EXPECT_FALSE(MKVextractFound());

    // A trailing "/" is kept as given.
    SetMTXPath(dir.path() + "/");
    // The spelling with "/" counts as a different folder, so the programs are looked up again and
    // mkvextract, added meanwhile, is found. The doubled slash means the same path to the system.
    EXPECT_EQ(MKVextractPath(), dir.path() + "//mkvextract");
    EXPECT_TRUE(MKVextractFound());

    // An empty path clears the flags and the stored paths. Other tests use this to start from a
    // known state.
    SetMTXPath(QString());
    EXPECT_FALSE(MKVmergeFound());
    EXPECT_FALSE(MKVextractFound());
    EXPECT_FALSE(MKVpropeditFound());
    EXPECT_TRUE(MKVmergePath().isEmpty());
}

TEST(MKVToolNixSettings, UILanguageAndExtensionKind)
{
    // A "_def" at the end is ignored, an empty name means English, and a name without an entry
    // such as "fr" is passed on as it is.
    const QList<QPair<QString, QString>> langs = {{"ger_def", "de_DE"}, {"ger", "de_DE"},
                                                  {"eng_def", "en_US"}, {"fr", "fr"}, {"", "en_US"}};
    for (const auto &[in, out] : langs)
        EXPECT_EQ(MTXUILanguage(in), out) << in.toStdString();

    // 1 stands for video, 2 for subtitles and 0 for anything else. The comparison respects case,
    // so "H264" gives 0.
    const QList<QPair<QString, int>> kinds = {{"h264", 1}, {"vc1", 1}, {"m2v", 1}, {"idx", 2}, {"sup", 2},
                                              {"srt", 2}, {"mp4", 0}, {"thd+ac3", 0}, {"xyz", 0}, {"H264", 0}};
    for (const auto &[ext, kind] : kinds)
        EXPECT_EQ(ExtensionKind(ext), kind) << ext.toStdString();
}

TEST(MKVToolNixOptionsFile, EntriesInOrder)
{
    TMTXOptionsFile opts(QStringLiteral("ger_def"));
    // The language pair is there from the constructor on, before any option is added.
    EXPECT_EQ(opts.Items(), QStringList({"--ui-language", "de_DE"}));
    opts.AddOption(QStringLiteral("--no-chapters"));
    // The true puts "+" in front, which makes mkvmerge append the file to the one before. The
    // further parts go with the first into one pair of brackets, which mkvmerge reads as a single
    // long file.
    opts.AddFile(QStringLiteral("a.vob"), true, {QStringLiteral("b.vob"), QStringLiteral("c.vob")});
    // Without a description no description option is written. The last argument chooses between
    // attaching to the first output file only (false) and to each one (true).
    opts.AddAttachment(QStringLiteral("cover.jpg"), QString(), false);
    // The description has to stand before its file, because mkvmerge applies it to the attachment
    // that follows.
    opts.AddAttachment(QStringLiteral("font.ttf"), QStringLiteral("Font"), true);
    EXPECT_EQ(opts.Items(), QStringList({"--ui-language", "de_DE", "--no-chapters", "+", "(", "a.vob", "b.vob",
                                         "c.vob", ")", "--attach-file-once", "cover.jpg",
                                         "--attachment-description", "Font", "--attach-file", "font.ttf"}));
    EXPECT_EQ(TMTXOptionsFile(QStringLiteral("eng_def")).Items().at(1), "en_US");
}

TEST(MKVToolNixAttachments, ArgumentsMkvpropeditUnderstands)
{
    struct Case { TMTXAttachment a; QStringList args; };
    // The meaning of FileName depends on the kind: the file to add, the attachment name to look
    // for, or, by UID, the new file itself. mkvpropedit splits the name form at colons, so in
    // a:b\c.jpg the colon becomes \c and the backslash is doubled. Update and delete yield no
    // arguments here. The largest UID, 2^64-1, must be printed unsigned.
    const QList<Case> cases = {
        {{matAdd, "Cover art", "/x/cover one.jpg", "", 0},
         {"--attachment-description", "Cover art", "--add-attachment", "/x/cover one.jpg"}},
        {{matReplaceByName, "", "cover.jpg", "/x/new.jpg", 0}, {"--replace-attachment", "name:cover.jpg:/x/new.jpg"}},
        {{matReplaceByName, "", "a:b\\c.jpg", "/x/n.jpg", 0}, {"--replace-attachment", "name:a\\cb\\\\c.jpg:/x/n.jpg"}},
        {{matReplaceByUID, "", "/x/new.jpg", "", 18446744073709551615ULL},
         {"--replace-attachment", "=18446744073709551615:/x/new.jpg"}},
        {{matUpdate, "d", "f", "r", 1}, {}},
        {{matDelete, "d", "f", "r", 1}, {}},
    };
    for (const Case &c : cases) {
        // AddAttachmentArgs appends, so each case starts with an empty list.
        QStringList args;
        TMTX::AddAttachmentArgs(args, c.a);
        EXPECT_EQ(args, c.args) << c.a.FileName.toStdString();
    }
}

// --- script writer ----------------------------------------------------------------------------

TEST(MKVToolNixScript, TextAndMode744)
{
    SetMTXPath(QString());
    SetMTXPath(QStringLiteral("/usr/bin"));
    const QString dir = testsupport::makeTempDir(QStringLiteral("script"));
    // With no file names given, the script has no mkvpropedit line. The folder is passed with a
    // trailing "/" here and without one below; both forms must lead to the same place.
    ASSERT_TRUE(WriteMKVmergeScript(dir + "/", false, QString(), QString()));
    const QString script = dir + "/mtxMKVmerge";
    EXPECT_EQ(readFile(script), QByteArray("#!/bin/bash\ncd \"$(dirname -- \"$0\")\" || exit 1\n"
                                           "'/usr/bin/mkvmerge' @mtxOptions.json\n"));
    // The mask leaves out 0x0700, Qt's bits for the current user, because they depend on who runs
    // the test. What remains is rwx for the owner and r for group and others.
    EXPECT_EQ(QFileInfo(script).permissions() & QFileDevice::Permissions(0x7077),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::ReadOther);

    // The true selects the Join names for both the script and its options file. With an MKV and a
    // chapters file given, a second command writes the chapters after the mux.
    ASSERT_TRUE(WriteMKVmergeScript(dir, true, QStringLiteral("/m/a.mkv"), QStringLiteral("/m/c.xml")));
    EXPECT_EQ(readFile(dir + "/mtxMKVmergeJoin"),
              QByteArray("#!/bin/bash\ncd \"$(dirname -- \"$0\")\" || exit 1\n"
                         "'/usr/bin/mkvmerge' @mtxOptionsJoin.json\n"
                         "'/usr/bin/mkvpropedit' '/m/a.mkv' --chapters '/m/c.xml'\n"));
}

TEST(MKVToolNixScript, HostileFileNamesRunNothing)
{
    REQUIRE_FAKETOOL();
    REQUIRE_TOOL("bash");
    // The tool folder itself has a quote and a blank in its name.
    FakeToolDir base(QStringLiteral("script"));
    // Inside single quotes the shell has no escape for a single quote, so the writer must close
    // the quoted text, add the quote and open it again. The folder name tests this for the program
    // path too.
    const QString tools = base.path() + "/it's tools";
    QDir().mkpath(tools);
    // The links give one fake binary two names in a folder of the test's own; each name has its
    // own log there.
    for (const char *n : {"mkvmerge", "mkvpropedit"})
        ASSERT_TRUE(QFile::link(FakeToolDir::binary(), tools + "/" + n));
    SetMTXPath(QString());
    SetMTXPath(tools);

    const QString work = base.path() + "/work";
    QDir().mkpath(work);
    const QString marker = work + "/pwned";
    // Command substitution in both spellings, both kinds of quotes and a semicolon: had the shell
    // evaluated one of the commands, it would create the marker file.
    const QString mkv = work + "/a $(touch " + marker + ") `touch " + marker + "` \"q\" 'x'; touch " + marker + ".mkv";
    const QString chaps = work + "/c $(touch " + marker + ")'\".xml";
    ASSERT_TRUE(WriteMKVmergeScript(work, false, mkv, chaps));

    // Started from another folder: the script finds its options file beside itself.
    QByteArray out;
    // The working folder is the parent of the script's folder, so the relative options file is
    // found only if the script's own cd works.
    const int code = testsupport::runTool(QStringLiteral("bash"), {work + "/mtxMKVmerge"}, &out, base.path());
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));

    // Each log line is one call, stored as a JSON array of its arguments. Blanks, quotes and
    // argument borders can therefore be compared exactly, which a joined line would not allow.
    auto calls = [&](const char *name) {
        QList<QStringList> r;
        for (const QByteArray &line : readFile(tools + "/" + name + ".log").split('\n'))
            if (!line.isEmpty()) {
                QStringList args;
                for (const auto &a : nlohmann::json::parse(line.toStdString()))
                    args << QString::fromStdString(a.get<std::string>());
                r << args;
            }
        return r;
    };
    EXPECT_EQ(calls("mkvmerge"), QList<QStringList>({{"@mtxOptions.json"}}));
    // Both names arrive whole, each as a single argument.
    EXPECT_EQ(calls("mkvpropedit"), QList<QStringList>({{mkv, "--chapters", chaps}}));
}

// --- identify -----------------------------------------------------------------------------------

TEST(MKVToolNixIdentify, NotFoundTextFileAndMissingFile)
{
    // This part runs before REQUIRE_MTX, which would set a path and may end the test. The file
    // does not exist either, yet the missing program is what gets reported.
    SetMTXPath(QString());
    {
        TMTX mtx;
        EXPECT_FALSE(mtx.IdentifyFull(QStringLiteral("/nonexistent.mkv")));
        EXPECT_EQ(mtx.ErrorType, metNoMergeExe);
    }
    REQUIRE_MTX();
    const QString dir = testsupport::makeTempDir(QStringLiteral("ident"));
    writeFile(dir + "/notes.txt", "just some text\n");
    {
        TMTX mtx;
        EXPECT_FALSE(mtx.IdentifyFull(dir + "/notes.txt"));
        EXPECT_EQ(mtx.ErrorType, metNotSupported);
    }
    {
        TMTX mtx;
        EXPECT_FALSE(mtx.IdentifyPlayTime(dir + "/missing.mkv"));
        // The type stays metNone although the call failed: when mkvmerge supplies its own error
        // entry, only the text is set. Callers must go by the return value, not by ErrorType.
        EXPECT_EQ(mtx.ErrorType, metNone);
        EXPECT_FALSE(mtx.ErrorText.isEmpty());
        EXPECT_FALSE(mtx.ErrorText.startsWith('{')) << "the error entry, not the whole JSON";
    }
}

TEST(MKVToolNixIdentify, FullReadOfARealFile)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    // The reference comes from a separate mkvmerge run on the same file.
    const nlohmann::json ref = identifyJson(media);
    TMTX mtx;
    ASSERT_TRUE(mtx.IdentifyFull(media)) << mtx.ErrorText.toStdString();
    const TIdentifyJSONContent &id = mtx.Identify;
    EXPECT_EQ(id.FileName, media);
    EXPECT_EQ(id.Container.ContainerType, "Matroska");
    // Durations are in nanoseconds, so this asks for more than 0.9 seconds.
    EXPECT_GT(id.Duration, 900000000);
    // A segment UID has 128 bits, which makes 32 hexadecimal digits.
    EXPECT_EQ(id.Container.SegmentUID.size(), 32);
    ASSERT_EQ(id.Tracks.size(), 2);
    const TIdentifyTrack &v = id.Tracks.at(0);
    const TIdentifyTrack &a = id.Tracks.at(1);
    EXPECT_EQ(v.TrackType, "video");
    EXPECT_EQ(v.PixelDimensions, "64x48");
    EXPECT_EQ(a.TrackType, "audio");
    EXPECT_EQ(a.AudioChannels, 1);
    EXPECT_EQ(a.AudioSamplingFrequency, 44100);
    EXPECT_EQ(a.AudioBitsPerSample, 16);
    // UIDs as decimal texts, exactly as mkvmerge wrote them (often above 2^63).
    EXPECT_EQ(v.UID.toStdString(), std::to_string(ref["tracks"][0]["properties"]["uid"].get<std::uint64_t>()));
    EXPECT_EQ(a.UID.toStdString(), std::to_string(ref["tracks"][1]["properties"]["uid"].get<std::uint64_t>()));
    // IdentifyFull also copies the video track's values into VideoData, so both places must agree.
    EXPECT_EQ(mtx.VideoData.VideoTrackUID, v.UID);
    EXPECT_EQ(mtx.VideoData.VideoTrackNumber, 1u);
    EXPECT_EQ(mtx.VideoData.FirstVideoTime, v.MinimumTimestamp);

    // The short form reads the container values alone: the duration is there, but the track list
    // stays empty although the file has two tracks.
    TMTX suid;
    ASSERT_TRUE(suid.IdentifySegmentUID(media));
    EXPECT_EQ(suid.Identify.Container.SegmentUID, id.Container.SegmentUID);
    EXPECT_EQ(suid.Identify.Duration, id.Duration);
    EXPECT_TRUE(suid.Identify.Tracks.isEmpty());
}

TEST(MKVToolNixIdentify, JsonTable)
{
    // The exit code is part of the input, since the same JSON can mean success or failure
    // depending on it.
    struct Case { const char *name; const char *json; int code; TIdentifyJSONTask task; bool ok; TMTXErrorType type; };
    // Rows 0, 1 and 6 are used again by index below, so new rows belong at the end. Exit code 1
    // means warnings and passes. With code 2 an error entry supplies the text and leaves metNone;
    // without one the type is metMergeError. An empty track array is metNoTracks, while an absent
    // one passes.
    const Case cases[] = {
        {"uid above 2^63 kept exact",
         R"({"container":{"recognized":true,"supported":true,"properties":{"duration":5}},"errors":[],)"
         R"("tracks":[{"id":0,"type":"video","codec":"AVC","properties":{"uid":18446744073709551615,)"
         R"("number":1,"default_track":true,"enabled_track":true,"minimum_timestamp":40000000}}]})",
         0, ijtFull, true, metNone},
        {"error entry", R"({"container":{"recognized":false,"supported":false},"errors":["bad file"]})", 2, ijtFull,
         false, metNone},
        {"exit 2 without entries", R"({"container":{"recognized":true,"supported":true},"errors":[]})", 2,
         ijtPlayTime, false, metMergeError},
        {"unsupported", R"({"container":{"recognized":true,"supported":false},"errors":[]})", 0, ijtFull, false,
         metNotSupported},
        {"no tracks", R"({"container":{"recognized":true,"supported":true},"tracks":[]})", 0, ijtTrackUIDs, false,
         metNoTracks},
        {"tracks absent", R"({"container":{"recognized":true,"supported":true}})", 0, ijtTrackUIDs, true, metNone},
        {"warnings", R"({"container":{"recognized":true,"supported":true,"properties":{"duration":7}}})", 1,
         ijtPlayTime, true, metNone},
        {"not JSON", "Error: something", 2, ijtFull, false, metException},
        {"exit 3", R"({"container":{"recognized":true,"supported":true}})", 3, ijtFull, false, metNone},
    };
    // ReadIdentifyOutput gets bytes and an exit code, so this table needs no program and covers
    // answers a real mkvmerge would rarely give.
    for (const Case &c : cases) {
        TMTX mtx;
        EXPECT_EQ(mtx.ReadIdentifyOutput(QByteArray(c.json), c.code, c.task), c.ok) << c.name;
        EXPECT_EQ(mtx.ErrorType, c.type) << c.name;
    }
    TMTX mtx;
    ASSERT_TRUE(mtx.ReadIdentifyOutput(QByteArray(cases[0].json), 0, ijtFull));
    EXPECT_EQ(mtx.Identify.Tracks.at(0).UID, "18446744073709551615");
    EXPECT_EQ(mtx.VideoData.VideoTrackUID, "18446744073709551615");
    // A timestamp in nanoseconds: 40 ms.
    EXPECT_EQ(mtx.VideoData.FirstVideoTime, 40000000);
    TMTX err;
    // The entry from the errors array becomes the message as it stands, without the JSON around
    // it.
    err.ReadIdentifyOutput(QByteArray(cases[1].json), 2, ijtFull);
    EXPECT_EQ(err.ErrorText, "bad file");
    TMTX warn;
    ASSERT_TRUE(warn.ReadIdentifyOutput(QByteArray(cases[6].json), 1, ijtPlayTime));
    EXPECT_EQ(warn.Identify.Duration, 7);
}

// Numbers are taken only where they fit the field as they stand: no wrapped value, no undefined
// cast of a float too large for 64 bits, no UID turned into text like "1.84467e+19", no negative
// duration or count, no text or flag where a number or a flag belongs. The rest refuses the
// answer with the path and the value as mkvmerge gave it.
TEST(MKVToolNixIdentify, NumbersThatDoNotFitAreRefusedWithTheValue)
{
    // -1 can serve as the mark for a refusal because negative durations are themselves refused.
    // The pair around 2^63 shows the limit: 9223372036854775807.0 rounds up to 2^63 as a double
    // and no longer fits, while the next smaller double, 2^63-1024, does.
    const struct {
        const char *duration;
        qint64 expected; // -1: refused
    } durations[] = {
        {"7", 7},
        {"7.9", -1},
        {"-2.5", -1},
        {"-7", -1},
        {"1e300", -1},
        {"-1e300", -1},
        {"9223372036854775807.0", -1}, // 2^63 as a double
        {"9.2233720368547748e18", 9223372036854774784LL},
        {"18446744073709551615", -1},
        {"\"123\"", -1},
        {"\"-5\"", -1},
        {"true", -1},
        {"[7]", -1},
        {"\"99999999999999999999\"", -1},
    };
    for (const auto &c : durations) {
        SCOPED_TRACE(c.duration);
        // The duration is read by each of these three tasks, and they must agree on what they
        // refuse.
        for (const TIdentifyJSONTask task : {ijtPlayTime, ijtSUID, ijtFull}) {
            TMTX mtx;
            const QByteArray json = QByteArray(R"({"container":{"recognized":true,"supported":true,"properties":{"duration":)")
                + c.duration + "}}}";
            EXPECT_EQ(mtx.ReadIdentifyOutput(json, 0, task), c.expected >= 0) << task;
            if (c.expected >= 0) {
                EXPECT_EQ(mtx.Identify.Duration, c.expected);
                continue;
            }
            EXPECT_EQ(mtx.ErrorType, metException);
            // The value is expected just as the answer spelled it. A number printed again from a
            // double would lose digits, and text would lose its quotes.
            EXPECT_TRUE(mtx.ErrorText.contains(QStringLiteral("container.properties.duration = ") + c.duration))
                << mtx.ErrorText.toStdString();
        }
    }
    // A row with property "uid" names the UID expected. In the other rows the track has the UID 1,
    // so "1" simply means that the value was accepted. 4294967296 is 2^32, one more than 32 bits
    // can hold.
    const struct {
        const char *property;
        const char *value;
        const char *uid; // the UID taken, nullptr: refused
    } uids[] = {
        {"uid", "18446744073709551615", "18446744073709551615"},
        {"uid", "\"18446744073709551615\"", nullptr},
        {"uid", "\"123\"", nullptr},
        {"uid", "true", nullptr},
        {"uid", "0", "0"},
        {"uid", "18446744073709551616", nullptr}, // 2^64
        {"uid", "-7", nullptr},
        {"uid", "1.8e19", nullptr},
        {"uid", "\"1.8e19\"", nullptr},
        {"uid", "\"-7\"", nullptr},
        {"id", "4294967296", nullptr},
        {"number", "-1", nullptr},
        {"audio_channels", "-2", nullptr},
        {"audio_channels", "1e10", nullptr},
        {"audio_sampling_frequency", "48000.0", "1"},
        {"audio_channels", "\"2\"", nullptr},
        {"minimum_timestamp", "-40000000", "1"},
        {"minimum_timestamp", "\"x\"", nullptr},
        {"minimum_timestamp", "\"40\"", nullptr},
        {"minimum_timestamp", "1e19", nullptr},
        {"default_track", "\"yes\"", nullptr},
        {"enabled_track", "1", nullptr},
    };
    for (const auto &c : uids) {
        SCOPED_TRACE(std::string(c.property) + " " + c.value);
        const QByteArray value = QByteArray(c.value);
        // The id belongs to the track and not to its properties, so that branch closes the
        // properties object before it adds the member. A uid row supplies the only uid; other rows
        // place their value behind a fixed uid of 1.
        const QByteArray props = QByteArray(c.property) == "id" ? QByteArray(R"("uid":1})") + R"(,"id":)" + value
                                 : QByteArray(c.property) == "uid" ? R"("uid":)" + value + "}"
                                                                    : QByteArray(R"("uid":1,")") + c.property + "\":" + value + "}";
        const QByteArray json = R"({"container":{"recognized":true,"supported":true},"tracks":[{"type":"audio","properties":{)" + props
                                + "}]}";
        for (const TIdentifyJSONTask task : {ijtFull, ijtTrackUIDs}) {
            TMTX mtx;
            const bool uidRow = QByteArray(c.property) == "uid";
            // ijtTrackUIDs looks at nothing but the UIDs of a track. A bad channel count therefore
            // stops only the full read, while a bad UID stops both.
            const bool refused = !c.uid && (task == ijtFull || uidRow);
            EXPECT_EQ(mtx.ReadIdentifyOutput(json, 0, task), !refused) << task << " " << json.toStdString();
            if (refused) {
                EXPECT_TRUE(mtx.ErrorText.contains(QString::fromLatin1(c.property) + " = " + c.value)) << mtx.ErrorText.toStdString();
                continue;
            }
            ASSERT_EQ(mtx.Identify.Tracks.size(), 1);
            EXPECT_EQ(mtx.Identify.Tracks.at(0).UID, QString::fromLatin1(c.uid && uidRow ? c.uid : "1"));
        }
    }
    TMTX mtx;
    // The fraction in 48000.0 is zero, so the value is taken as the whole number 48000. The id 3
    // and the number 2 differ on purpose, so that mixing up the two fields would show.
    ASSERT_TRUE(mtx.ReadIdentifyOutput(R"({"container":{"recognized":true,"supported":true},"tracks":[)"
                                       R"({"id":3,"type":"audio","properties":{"number":2,)"
                                       R"("audio_channels":6,"audio_sampling_frequency":48000.0}}]})",
                                       0, ijtFull));
    ASSERT_EQ(mtx.Identify.Tracks.size(), 1);
    const TIdentifyTrack &track = mtx.Identify.Tracks.at(0);
    EXPECT_EQ(track.ID, 3);
    EXPECT_EQ(track.Number, 2u);
    EXPECT_EQ(track.AudioChannels, 6);
    EXPECT_EQ(track.AudioSamplingFrequency, 48000);

    // The container's typed values too; a minimum timestamp may lie before 0.
    const struct {
        // A complete JSON member, pasted into the properties as it stands.
        const char *property;
        // The part the message must contain: path, equals sign and value, with quotes where the
        // answer had them. A number in quotes is not a number here, and 0 is not a flag.
        const char *named;
    } containers[] = {
        {R"("container_type":"17")", R"(container.properties.container_type = "17")"},
        {R"("container_type":4294967296)", "container.properties.container_type = 4294967296"},
        {R"("is_providing_timestamps":"true")", R"(container.properties.is_providing_timestamps = "true")"},
        {R"("is_providing_timecodes":0)", "container.properties.is_providing_timecodes = 0"},
    };
    for (const auto &c : containers) {
        SCOPED_TRACE(c.property);
        TMTX refused;
        EXPECT_FALSE(refused.ReadIdentifyOutput(QByteArray(R"({"container":{"recognized":true,"supported":true,"properties":{)")
                                                    + c.property + "}}}",
                                                0, ijtFull));
        EXPECT_EQ(refused.ErrorType, metException);
        EXPECT_TRUE(refused.ErrorText.contains(QString::fromLatin1(c.named))) << refused.ErrorText.toStdString();
    }
    // The counterpart to the refusals: an unquoted 17 is accepted as the container type, and the
    // negative timestamp reaches VideoData unchanged as -40 ms.
    TMTX early;
    ASSERT_TRUE(early.ReadIdentifyOutput(R"({"container":{"recognized":true,"supported":true,"properties":{"container_type":17}},)"
                                         R"("tracks":[{"type":"video","properties":{"uid":5,"number":1,"default_track":true,)"
                                         R"("enabled_track":true,"minimum_timestamp":-40000000}}]})",
                                         0, ijtFull));
    EXPECT_EQ(early.Identify.Container.ContainerTypeID, 17);
    EXPECT_EQ(early.VideoData.FirstVideoTime, -40000000);
}

TEST(MKVToolNixIdentify, ExitCodeTwoFromTheProgram)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // The JSON itself reports no error, so only the exit code can make this fail.
    ASSERT_TRUE(dir.install(QStringLiteral("mkvmerge"),
                            {R"(out {"container":{"recognized":true,"supported":true},"errors":[]})", "exit 2"}));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    TMTX mtx;
    // The file need not exist, because the fake tool does not look at it; what matters is the
    // argument it receives.
    EXPECT_FALSE(mtx.IdentifyPlayTime(QStringLiteral("-odd.mkv")));
    EXPECT_EQ(mtx.ErrorType, metMergeError);
    EXPECT_EQ(mtx.ExitCode(), 2);
    // A name that starts like an option is passed as a path.
    EXPECT_EQ(dir.calls(QStringLiteral("mkvmerge")), QList<QStringList>({{"--ui-language", "en_US", "-J", "./-odd.mkv"}}));
}

// --- extraction ---------------------------------------------------------------------------------

TEST(MKVToolNixExtract, ChaptersTagsNoneAndFailure)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    // The test writes chapters and tags into the file, so it works on a copy and leaves the source
    // media as it was.
    const QString file = toolmedia::copyTo(media);
    const QString work = testsupport::makeTempDir(QStringLiteral("extract"));

    {   // No chapters: the read fails, nothing is left behind.
        TMTX mtx;
        // The two flags ask for chapters and tags separately; here only chapters are wanted.
        EXPECT_FALSE(mtx.ExtractChapsTags(file, work, true, false));
        EXPECT_EQ(mtx.ErrorType, metNoChaps_Tags);
        EXPECT_FALSE(mtx.ChaptersXML);
        EXPECT_FALSE(QFileInfo::exists(work + "/chapters.xml"));
    }
    // The run's own folder goes with the runner.
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    {
        // Saving through the runner prepares the file for the next steps, hence the ASSERT:
        // without the data the reads below would prove nothing.
        TMTX put;
        ASSERT_TRUE(put.SaveChapsTagsXml(file, ChaptersXml, TagsXml)) << put.ErrorText.toStdString();
    }
    {
        // The block ends the runner's life before the folder is checked again. The XML documents
        // are already in memory by then, so they do not depend on the extracted files.
        TMTX mtx;
        ASSERT_TRUE(mtx.ExtractChapsTags(file, work, true, true)) << mtx.ErrorText.toStdString();
        ASSERT_TRUE(mtx.ChaptersXML);
        ASSERT_TRUE(mtx.TagsXML);
        EXPECT_EQ(mtx.ErrorType, metNone);
        EXPECT_EQ(mtx.ChaptersXML->elementsByTagName("ChapterAtom").size(), 2);
        // The UID is compared as text, since a conversion to a signed number could not hold it.
        EXPECT_EQ(mtx.ChaptersXML->elementsByTagName("ChapterUID").at(0).toElement().text(), "18446744073709551000");
        EXPECT_TRUE(mtx.TagsXML->toString().contains("Tagged title"));
    }
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    {   // Tags only.
        TMTX mtx;
        // An empty work folder is allowed. Chapters that were not asked for stay null, even though
        // the file has some.
        EXPECT_TRUE(mtx.ExtractChapsTags(file, QString(), false, true));
        EXPECT_FALSE(mtx.ChaptersXML);
        EXPECT_TRUE(mtx.TagsXML);
    }
    {   // A file mkvextract cannot read is an error, not "no chapters".
        writeFile(work + "/broken.mkv", "this is no Matroska file");
        TMTX mtx;
        EXPECT_FALSE(mtx.ExtractChapsTags(work + "/broken.mkv", work, true, false));
        EXPECT_EQ(mtx.ErrorType, metExtractError);
        EXPECT_FALSE(mtx.ErrorText.isEmpty());
    }
    {
        // The path is cleared and stays so after this test. Each test that needs a program sets
        // the path itself.
        SetMTXPath(QString());
        TMTX mtx;
        EXPECT_FALSE(mtx.ExtractChapsTags(file, work, true, false));
        EXPECT_EQ(mtx.ErrorType, metNoExtractExe);
    }
}

TEST(MKVToolNixExtract, TwoRunsDoNotShareFiles)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString a = toolmedia::copyTo(media), b = toolmedia::copyTo(media);
    TMTX put;
    // Only the first file gets chapters; std::nullopt leaves its tags alone.
    ASSERT_TRUE(put.SaveChapsTagsXml(a, ChaptersXml, std::nullopt));
    const QString work = testsupport::makeTempDir(QStringLiteral("extract2"));
    // Both runners exist at once and extract into the same folder.
    TMTX one, two;
    // The second file has no chapters, so its read must fail. If both runs used the same
    // chapters.xml, the second would find the result of the first and report success.
    EXPECT_TRUE(one.ExtractChapsTags(a, work, true, false));
    EXPECT_FALSE(two.ExtractChapsTags(b, work, true, false));
    EXPECT_EQ(two.ErrorType, metNoChaps_Tags);
    EXPECT_TRUE(one.ChaptersXML);
}

// --- property edit ------------------------------------------------------------------------------

TEST(MKVToolNixPropEdit, WriteAndRemoveChaptersAndTags)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    // Quotes and $(x) in the file name show that the name reaches the program as one argument and
    // is not interpreted on the way.
    const QString file = toolmedia::copyTo(media, QStringLiteral("it's a \"movie\" $(x).mkv"));

    const QString dir = testsupport::makeTempDir(QStringLiteral("propedit"));
    writeFile(dir + "/chapters.xml", ChaptersXml);
    writeFile(dir + "/tags.xml", TagsXml);
    {
        TMTX mtx;
        ASSERT_TRUE(mtx.SaveChapsTags(file, dir + "/chapters.xml", dir + "/tags.xml")) << mtx.ErrorText.toStdString();
    }
    EXPECT_TRUE(extracted(file, "chapters").contains("Middle"));
    EXPECT_TRUE(extracted(file, "tags").contains("Tagged title"));

    {   // Removal of the chapters leaves the tags.
        TMTX mtx;
        // Two values that are easy to mix up: MTXRemoveFileArg removes what is there, while an
        // empty text leaves it alone.
        ASSERT_TRUE(mtx.SaveChapsTags(file, MTXRemoveFileArg, QString())) << mtx.ErrorText.toStdString();
    }
    EXPECT_TRUE(extracted(file, "chapters").isEmpty());
    EXPECT_TRUE(extracted(file, "tags").contains("Tagged title"));
    {
        TMTX mtx;
        // The same difference for XML in memory: std::nullopt leaves the chapters alone, and empty
        // bytes remove the tags.
        ASSERT_TRUE(mtx.SaveChapsTagsXml(file, std::nullopt, QByteArray())) << mtx.ErrorText.toStdString();
    }
    EXPECT_TRUE(extracted(file, "tags").isEmpty());
    {   // In-memory XML goes through files of the run that are gone afterwards.
        // Held by pointer so that the runner can be destroyed in the middle of the block and its
        // files checked after that.
        auto mtx = std::make_unique<TMTX>();
        ASSERT_TRUE(mtx->SaveChapsTagsXml(file, ChaptersXml, std::nullopt));
        // The arguments went through an options file of the run.
        ASSERT_EQ(mtx->Arguments().size(), 1);
        ASSERT_TRUE(mtx->Arguments().at(0).startsWith('@'));
        const nlohmann::json args = nlohmann::json::parse(readFile(mtx->Arguments().at(0).mid(1)).toStdString());
        // The seven entries are the file, --chapters with its path, and the two pairs for language
        // and output charset. That puts the path at index 2.
        ASSERT_EQ(args.size(), 7u);
        const QString tmp = QString::fromStdString(args[2].get<std::string>());
        EXPECT_TRUE(QFileInfo(tmp).isAbsolute());
        // The folder of the program may not be writable, so temporary files must not go there.
        EXPECT_NE(QFileInfo(tmp).path(), QCoreApplication::applicationDirPath());
        // The run has ended, but its files stay until the runner is destroyed.
        EXPECT_TRUE(QFileInfo::exists(tmp));
        EXPECT_TRUE(extracted(file, "chapters").contains("Opening"));
        mtx.reset();
        EXPECT_FALSE(QFileInfo::exists(tmp));
    }
}

// Its reason for a refusal comes in the window's language, read whole (umlauts and all).
TEST(MKVToolNixPropEdit, SaysWhyInTheWindowsLanguage)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString file = toolmedia::copyTo(media);
    // Nothing creates this file, so mkvpropedit has to refuse and give its reason.
    const QString missing = QFileInfo(file).absolutePath() + QStringLiteral("/missing-chapters.xml");
    struct Case {
        const char *language;
        QString said;
    };
    // The "ö" in the German message matches only if the output is decoded in the charset
    // mkvpropedit was told to write.
    const Case cases[] = {{"eng_def", QStringLiteral("Could not open")},
                          {"ger_def", QStringLiteral("konnte nicht zum Lesen geöffnet werden")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(QString::fromLatin1(c.language));
        TMTX mtx;
        const bool saved = mtx.SaveChapsTags(file, missing, QString());
        // The language is a process-wide setting. It goes back right after the call, so that the
        // next case and later tests start in English.
        SetLanguage(QStringLiteral("eng_def"));
        EXPECT_FALSE(saved);
        EXPECT_TRUE(mtx.ErrorText.contains(c.said) && mtx.ErrorText.contains(missing)) << mtx.ErrorText.toStdString();
    }
}

TEST(MKVToolNixPropEdit, TreesInAndOut)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString file = toolmedia::copyTo(media);
    TMkChapters chapters;
    QString err;
    ASSERT_TRUE(LoadChaptersXmlText(chapters, QString::fromUtf8(ChaptersXml), err)) << err.toStdString();
    TMkTags tags;
    ASSERT_TRUE(LoadTagsXmlText(&tags, QString::fromUtf8(TagsXml), err)) << err.toStdString();
    {
        TMTX mtx;
        // Chapters and tags are passed as trees, and the runner turns them into XML for
        // mkvpropedit itself.
        ASSERT_TRUE(mtx.SaveChapsTagsTrees(file, &chapters, &tags)) << mtx.ErrorText.toStdString();
    }
    EXPECT_TRUE(extracted(file, "tags").contains("Tagged title"));
    // The extracted document goes back into a tree with the same chapters.
    TMTX mtx;
    ASSERT_TRUE(mtx.ExtractChapsTags(file, QString(), true, false)) << mtx.ErrorText.toStdString();
    TMkChapters back;
    // The document is moved out, so the runner no longer owns it afterwards. Success is judged by
    // err, which has to stay empty.
    LoadChaptersXml(back, err, file, false, std::move(mtx.ChaptersXML));
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    QString a, b;
    ASSERT_TRUE(SaveChaptersXmlText(chapters, a));
    ASSERT_TRUE(SaveChaptersXmlText(back, b));
    // The UID above 2^63 must survive the whole way: text, tree, file, extraction, tree and text
    // again.
    EXPECT_TRUE(b.contains("18446744073709551000"));
    EXPECT_TRUE(b.contains("Middle"));
}

TEST(MKVToolNixPropEdit, Attachments)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString file = toolmedia::copyTo(media);
    const QString dir = testsupport::makeTempDir(QStringLiteral("attach"));
    // The three contents differ in length (14, 23 and 6 bytes), so the size alone tells later
    // which file is attached.
    writeFile(dir + "/a:b.txt", "first content\n");
    writeFile(dir + "/new.txt", "second content, longer\n");
    writeFile(dir + "/third.txt", "third\n");

    // Identifies the file anew at each call; a result taken before an edit would be out of date.
    auto attachments = [&] { return identifyJson(file)["attachments"]; };
    {
        TMTX mtx;
        ASSERT_TRUE(mtx.SaveChapsTagsList(file, QString(), QString(),
                                          {matAdd, QStringLiteral("My note"), dir + "/a:b.txt", QString(), 0}))
            << mtx.ErrorText.toStdString();
    }
    auto att = attachments();
    ASSERT_EQ(att.size(), 1u);
    EXPECT_EQ(att[0]["file_name"], "a:b.txt");
    EXPECT_EQ(att[0]["description"], "My note");
    // Read as unsigned, because a UID may use all 64 bits.
    const std::uint64_t uid = att[0]["properties"]["uid"].get<std::uint64_t>();
    {   // By name, with a colon in the name.
        TMTX mtx;
        // The colon in the name must be escaped for mkvpropedit, or it would look for an
        // attachment called "a". After the replacement there is still one attachment, now of 23
        // bytes.
        ASSERT_TRUE(mtx.SaveChapsTagsList(file, QString(), QString(),
                                          {matReplaceByName, QString(), QStringLiteral("a:b.txt"), dir + "/new.txt", 0}))
            << mtx.ErrorText.toStdString();
    }
    att = attachments();
    ASSERT_EQ(att.size(), 1u);
    EXPECT_EQ(att[0]["size"], 23);
    {
        TMTX mtx;
        // Uses the UID noted before the replacement by name, so this also relies on that step
        // having kept it. The new file stands in FileName here, not in the fourth field.
        ASSERT_TRUE(mtx.SaveChapsTagsList(file, QString(), QString(),
                                          {matReplaceByUID, QString(), dir + "/third.txt", QString(), uid}))
            << mtx.ErrorText.toStdString();
    }
    att = attachments();
    ASSERT_EQ(att.size(), 1u);
    EXPECT_EQ(att[0]["size"], 6);
}

// Texts MKVToolNix would take for an options file ("@..."), an option, or would cut at quotes,
// backslashes or line ends, each with what it must arrive as.
const QStringList HostileValues = {QStringLiteral("@2x cover"), QStringLiteral("--x"),
                                   QStringLiteral("say \"hi\" and 'so'"), QStringLiteral("back\\slash\\"),
                                   QStringLiteral("two\nlines"), QStringLiteral("#not a comment")};

TEST(MKVToolNixPropEdit, ValuesArriveAsTyped)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString file = toolmedia::copyTo(media);
    const QString dir = testsupport::makeTempDir(QStringLiteral("values"));
    // Files that "@2x cover" and "@chapters.xml" would name as options files in the working
    // folder: read as options, the first would delete the attachment added first.
    writeFile(dir + "/2x cover", "--delete-attachment 1\n");
    writeFile(dir + "/@chapters.xml", ChaptersXml);
    writeFile(dir + "/chapters.xml", "--delete-attachment 1\n");
    writeFile(dir + "/@cover.txt", "content\n");

    // All values go into a single run as descriptions, so one that is read as an option can damage
    // the others.
    TMTXAttachments adds;
    for (const QString &value : HostileValues)
        adds << TMTXAttachment{matAdd, value, QStringLiteral("@cover.txt"), QString(), 0};
    {
        TMTX mtx;
        // The relative names below are resolved against this folder, which is also where the
        // misleading files lie.
        mtx.CurrentDirectory = dir;
        ASSERT_TRUE(mtx.SaveChapsTags(file, QStringLiteral("@chapters.xml"), QString(), adds))
            << mtx.ErrorText.toStdString();
    }
    // A file has only one title, so each value needs its own run and its own check.
    for (const QString &value : HostileValues) {
        TMTX mtx;
        mtx.CurrentDirectory = dir;
        ASSERT_TRUE(mtx.EditSegmentInfo(file, {QStringLiteral("--edit"), QStringLiteral("info"), QStringLiteral("--set"),
                                               QStringLiteral("title=") + value}))
            << mtx.ErrorText.toStdString();
        EXPECT_EQ(QString::fromStdString(identifyJson(file)["container"]["properties"]["title"].get<std::string>()),
                  value);
    }
    const nlohmann::json att = identifyJson(file)["attachments"];
    // A missing attachment would mean that "@2x cover" was read as an options file and its delete
    // command carried out.
    ASSERT_EQ(att.size(), size_t(HostileValues.size()));
    for (int i = 0; i < HostileValues.size(); ++i) {
        // Attachments come back in the order they were added, so the index links each one to its
        // value.
        EXPECT_EQ(QString::fromStdString(att[i]["description"].get<std::string>()), HostileValues.at(i));
        EXPECT_EQ(att[i]["file_name"], "@cover.txt");
    }
    EXPECT_TRUE(extracted(file, "chapters").contains("Opening"));
}

TEST(MKVToolNixPropEdit, StatisticsTagsReportTheRealResult)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString file = toolmedia::copyTo(media);
    {
        TMTX mtx;
        // The flag is false to write the statistics tags and true to remove them.
        ASSERT_TRUE(mtx.TrackStatsTags(file, false)) << mtx.ErrorText.toStdString();
    }
    // NUMBER_OF_FRAMES is one of the tags mkvpropedit calculates itself; the source file is not
    // assumed to have it before.
    EXPECT_TRUE(extracted(file, "tags").contains("NUMBER_OF_FRAMES"));
    {
        TMTX mtx;
        ASSERT_TRUE(mtx.TrackStatsTags(file, true)) << mtx.ErrorText.toStdString();
    }
    EXPECT_FALSE(extracted(file, "tags").contains("NUMBER_OF_FRAMES"));
    {
        TMTX mtx;
        // The program starts normally and fails only on the missing file, so the result must come
        // from its exit code, not from the start.
        EXPECT_FALSE(mtx.TrackStatsTags(file + ".missing", false));
        EXPECT_EQ(mtx.ErrorType, metPropEditError);
        EXPECT_FALSE(mtx.ErrorText.isEmpty());
    }
}

TEST(MKVToolNixPropEdit, ArgumentListsAndFailures)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // Exit code 1 means warnings for the MKVToolNix programs.
    ASSERT_TRUE(dir.install(QStringLiteral("mkvpropedit"), {"out Warning: something", "exit 1"}));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    SetNoLanguageIETF(true);
    {
        TMTX mtx;
        // Unlike identifying, which accepts exit code 1, saving counts it as a failure and hands
        // over the output as the message. With both texts empty, neither chapters nor tags are
        // mentioned in the arguments.
        EXPECT_FALSE(mtx.SaveChapsTags(QStringLiteral("/m/f.mkv"), QString(), QString()));
        EXPECT_EQ(mtx.ErrorType, metPropEditError);
        EXPECT_EQ(mtx.ErrorText, "Warning: something\n");
    }
    // The flag is process-wide; left on, it would add an argument to each call below.
    SetNoLanguageIETF(false);
    dir.setScript(QStringLiteral("mkvpropedit"), {"exit 0"});
    {
        TMTX mtx;
        // Removal is expressed by an empty file name for the chapters and by "all:" with nothing
        // behind it for the tags.
        EXPECT_TRUE(mtx.SaveChapsTags(QStringLiteral("/m/f.mkv"), MTXRemoveFileArg, MTXRemoveFileArg));
        TMTX seg;
        EXPECT_TRUE(seg.EditSegmentInfo(QStringLiteral("/m/f.mkv"), {QStringLiteral("--edit"), QStringLiteral("info")}));
    }
    // It speaks the window's language.
    SetLanguage(QStringLiteral("ger_def"));
    {
        TMTX german;
        EXPECT_TRUE(german.EditSegmentInfo(QStringLiteral("/m/f.mkv"), {QStringLiteral("--edit"), QStringLiteral("info")}));
    }
    SetLanguage(QStringLiteral("eng_def"));
    const QStringList language = {"--ui-language", "en_US", "--output-charset", "UTF-8"};
    const QStringList germanLanguage = {"--ui-language", "de_DE", "--output-charset", "UTF-8"};
    // The log holds the calls of both scripts in order, so the first entry is the failed run. The
    // language arguments follow the operation's own.
    EXPECT_EQ(dir.calls(QStringLiteral("mkvpropedit")),
              QList<QStringList>({QStringList{"/m/f.mkv", "--disable-language-ietf"} + language,
                                  QStringList{"/m/f.mkv", "--chapters", "", "--tags", "all:"} + language,
                                  QStringList{"/m/f.mkv", "--edit", "info"} + language,
                                  QStringList{"/m/f.mkv", "--edit", "info"} + germanLanguage}));
    // Without a program both operations fail before any start, so the log above is not touched.
    SetMTXPath(QString());
    TMTX none;
    EXPECT_FALSE(none.SaveChapsTags(QStringLiteral("/m/f.mkv"), QString(), QString()));
    EXPECT_EQ(none.ErrorType, metNoPropEditExe);
    EXPECT_FALSE(none.TrackStatsTags(QStringLiteral("/m/f.mkv"), false));
    EXPECT_EQ(none.ErrorType, metNoPropEditExe);
}

// --- mkvmerge runs ------------------------------------------------------------------------------

TEST(MKVToolNixMerge, MuxFromOptionsFile)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString dir = testsupport::makeTempDir(QStringLiteral("mux"));
    writeFile(dir + "/chapters.xml", ChaptersXml);
    TMTXOptionsFile opts(QStringLiteral("eng_def"));
    // Option and value are separate entries, which is why the blank in the file name needs no
    // quoting.
    opts.AddOption(QStringLiteral("--output"), dir + "/out file.mkv");
    opts.AddOption(QStringLiteral("--chapters"), dir + "/chapters.xml");
    // mkvmerge applies this to the next source file, so it must be added before AddFile.
    opts.AddOption(QStringLiteral("--no-audio"));
    opts.AddFile(media, false);
    QString err;
    ASSERT_TRUE(opts.SaveToFile(dir + "/mtxOptions.json", err)) << err.toStdString();

    TMTX mtx;
    // This only starts mkvmerge. WaitMux has to follow: it reads the output, waits for the end and
    // returns the exit code.
    ASSERT_TRUE(mtx.MuxFromOptionsFile(dir + "/mtxOptions.json")) << mtx.ErrorText.toStdString();
    QStringList pieces;
    EXPECT_EQ(mtx.WaitMux([&](const QString &p) { pieces << p; }), 0) << mtx.Output.toStdString();
    EXPECT_FALSE(pieces.isEmpty());
    // The pieces together are the whole output: nothing lost between reads and nothing reported
    // twice.
    EXPECT_EQ(pieces.join(QString()), mtx.Output);
    const nlohmann::json id = identifyJson(dir + "/out file.mkv");
    ASSERT_TRUE(id["tracks"].is_array());
    // The source has a video and an audio track, so one track left shows that --no-audio was
    // honoured.
    EXPECT_EQ(id["tracks"].size(), 1u);
    EXPECT_EQ(id["tracks"][0]["type"], "video");
    EXPECT_TRUE(extracted(dir + "/out file.mkv", "chapters").contains("Opening"));
}

TEST(MKVToolNixMerge, MuxValuesArriveAsTyped)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString dir = testsupport::makeTempDir(QStringLiteral("mux-values"));
    // If the title "@2x cover" were read as an options file, this content would drop the video
    // track.
    writeFile(dir + "/2x cover", "--no-video\n");
    writeFile(dir + "/@cover.txt", "content\n");
    for (const QString &value : HostileValues) {
        TMTXOptionsFile opts(QStringLiteral("eng_def"));
        opts.AddOption(QStringLiteral("--output"), QStringLiteral("@out.mkv"));
        opts.AddOption(QStringLiteral("--title"), value);
        // The value follows a track ID and a colon, so it no longer stands at the start of the
        // argument.
        opts.AddOption(QStringLiteral("--track-name"), QStringLiteral("0:") + value);
        opts.AddOption(QStringLiteral("--no-audio"));
        opts.AddFile(media, false);
        opts.AddAttachment(QStringLiteral("@cover.txt"), value, false);
        QString err;
        ASSERT_TRUE(opts.SaveToFile(dir + "/mtxOptions.json", err)) << err.toStdString();
        TMTX mtx;
        // The options file and the output are named relative to this folder, so both the runner
        // and mkvmerge must use it.
        mtx.CurrentDirectory = dir;
        ASSERT_TRUE(mtx.MuxFromOptionsFile(QStringLiteral("mtxOptions.json"))) << mtx.ErrorText.toStdString();
        ASSERT_EQ(mtx.WaitMux(), 0) << mtx.Output.toStdString();

        // The runner's own identify takes the relative name "@out.mkv" for a file as well.
        TMTX id;
        id.CurrentDirectory = dir;
        ASSERT_TRUE(id.IdentifyFull(QStringLiteral("@out.mkv"))) << id.ErrorText.toStdString();
        // The video track is still there, so the content of "2x cover" was not taken as options.
        EXPECT_EQ(id.Identify.Tracks.size(), 1);
        const nlohmann::json j = identifyJson(dir + "/@out.mkv");
        EXPECT_EQ(QString::fromStdString(j["container"]["properties"]["title"].get<std::string>()), value);
        ASSERT_EQ(j["tracks"].size(), 1u);
        EXPECT_EQ(QString::fromStdString(j["tracks"][0]["properties"]["track_name"].get<std::string>()), value);
        ASSERT_EQ(j["attachments"].size(), 1u);
        EXPECT_EQ(QString::fromStdString(j["attachments"][0]["description"].get<std::string>()), value);
    }
}

TEST(MKVToolNixMerge, MuxPiecesKeepCharactersSplitBetweenReads)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    // Installed without a script, because the next step writes one as raw bytes: a lone C3 is not
    // valid UTF-8 and could not pass through a QString unharmed.
    ASSERT_TRUE(dir.install(QStringLiteral("mkvmerge")));
    // "é" is C3 A9 in UTF-8; the pause makes the two bytes arrive in separate reads.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/mkvmerge.script"),
                                       QByteArray("raw caf\xC3\nsleep 150\nraw \xA9\\n\nexit 0\n")));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    TMTX mtx;
    ASSERT_TRUE(mtx.MuxFromOptionsFile(QStringLiteral("/o.json"))) << mtx.ErrorText.toStdString();
    QStringList pieces;
    EXPECT_EQ(mtx.WaitMux([&](const QString &p) { pieces << p; }), 0);
    EXPECT_EQ(mtx.Output, QString::fromUtf8("caf\xC3\xA9\n"));
    // The decoder must keep C3 back until A9 has arrived. Decoding each read by itself would put
    // replacement characters into the pieces.
    EXPECT_EQ(pieces.join(QString()), mtx.Output);
}

// The main play file is written aside, beside the file it is to replace, and takes its name only
// when mkvmerge made it whole (with warnings too, which stay in ErrorText). A failed run, and a
// file changed while it ran, leave the file of that name as it is and nothing aside; the message
// says, in the user's language, what went wrong and what became of each file.
TEST(MKVToolNixMerge, SplitMainVideoWritesAsideAndKeepsTheFileOnAFailure)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    ASSERT_TRUE(dir.install(QStringLiteral("mkvmerge")));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    const QString folder = testsupport::makeTempDir(QStringLiteral("split-aside"));
    const QString out = folder + QStringLiteral("/Menu.mkv");
    const QByteArray mine = "the user's own file";
    // Kept with its %1, because the English text is also the key for the translation. The file
    // name is filled in only after translating.
    const QString notMade = QStringLiteral("The main play file \"%1\" was not made; nothing of it is left.");
    const QString unchanged = QStringLiteral("The file is unchanged.");
    const struct
    {
        const char *what;
        // "write after:--output" makes the fake tool write to whatever path follows --output in
        // its call, so the content lands in the file aside without the script knowing its name.
        QStringList script;
        bool there;       // the user's file stands at the name
        bool german;
        bool made;
        QByteArray after; // the file at the name afterwards (empty: none)
        QStringList said; // the message: its pieces (our own texts by their English), in order
        // Empty in most rows, which means nothing interferes before the rename.
        QByteArray inGap = {}; // another program's save at the name, the moment before the rename
    } cases[] = {
        {"warnings", {"write after:--output the main play file", "out #GUI#warning odd timestamps", "exit 1"}, true, false, true,
         "the main play file", {"#GUI#warning odd timestamps\n"}},
        {"an error, half written", {"write after:--output half", "out #GUI#error The drive may be full.", "exit 2"}, true, false,
         false, mine, {"The drive may be full.", notMade, unchanged}},
        {"an error, no file there", {"write after:--output half", "out #GUI#error Cannot read.", "exit 2"}, false, false, false,
         QByteArray(), {"Cannot read.", notMade}},
        {"ended without a word", {"write after:--output half", "exit 3"}, true, false, false, mine,
         {"mkvmerge ended with exit code 3.", notMade, unchanged}},
        {"the file changed meanwhile", {"write " + out + " saved meanwhile", "write after:--output the main play file", "exit 0"},
         true, false, false, "saved meanwhile",
         {"\"%1\" was changed while the main play file was made; it is kept as it is now.", notMade}},
        {"the file saved in the moment before the rename", {"write after:--output the main play file", "exit 0"}, true,
         false, false, "saved in the gap",
         {"\"%1\" was changed while the main play file was made; it is kept as it is now.", notMade}, "saved in the gap"},
        {"a file made in the moment before the rename", {"write after:--output the main play file", "exit 0"}, false,
         false, false, "made in the gap",
         {"\"%1\" was changed while the main play file was made; it is kept as it is now.", notMade}, "made in the gap"},
        {"an error, in German", {"write after:--output half", "out #GUI#error Das Laufwerk ist eventuell voll.", "exit 2"}, true,
         true, false, mine, {"Das Laufwerk ist eventuell voll.", notMade, unchanged}},
    };
    // The German row compares against translated texts; without them it would only compare English
    // with English.
    ASSERT_TRUE(GermanTextsLoaded());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away what the row before left, so that "there" alone decides whether a file stands
        // at the name.
        QFile::remove(out);
        if (c.there)
            ASSERT_TRUE(testsupport::writeFile(out, mine));
        dir.setScript(QStringLiteral("mkvmerge"), c.script);
        SetLanguage(c.german ? QStringLiteral("ger_def") : QStringLiteral("eng_def"));
        // The hook is called from inside the save, at the moment between the last writing and the
        // rename. That makes a gap testable that could otherwise be hit only by chance.
        SetCommitStepHookForTests([&](TCommitStep step, const QString &target) {
            if (step == TCommitStep::BeforeRename && target == out && !c.inGap.isEmpty()) {
                // The content is written beside the target and then renamed onto it, as many
                // programs save, so a different file stands at the name all at once. The rename
                // also leaves no ".other" behind for the folder check.
                testsupport::writeFile(out + QStringLiteral(".other"), c.inGap);
                ::rename(QFile::encodeName(out + QStringLiteral(".other")).constData(), QFile::encodeName(out).constData());
            }
        });
        TMTX mtx;
        EXPECT_EQ(mtx.SplitMainVideo(QStringLiteral("/s.mkv"), out, QStringLiteral("0a0b")), c.made);
        // The hook refers to variables of this row, so it must be gone before the row ends.
        SetCommitStepHookForTests({});
        SetLanguage(QStringLiteral("eng_def"));
        const QStringList call = dir.calls(QStringLiteral("mkvmerge")).last();
        // If --output were absent, indexOf would give -1 and this would pick the first argument,
        // which then fails the check of the prefix.
        const QString aside = call.value(call.indexOf(QStringLiteral("--output")) + 1);
        EXPECT_TRUE(aside.startsWith(SaveTempPrefix(out))) << aside.toStdString();
        // The name aside is chosen at run time, so it is taken from the call itself; the other
        // arguments are fixed. The split keeps just the first millisecond of the source.
        EXPECT_EQ(call, QStringList({"--ui-language", c.german ? "de_DE" : "en_US", "--output-charset", "UTF-8", "--gui-mode",
                                     "--split", "parts:00:00:00.000-00:00:00.001", "--output", aside, "--no-chapters",
                                     "--no-global-tags", "--no-attachments", "--disable-track-statistics-tags",
                                     "--segment-uid", "0a0b", "/s.mkv"}));
        // Nothing is left aside.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                  c.after.isEmpty() ? QStringList() : QStringList{QStringLiteral("Menu.mkv")});
        // An empty expectation also covers the case where no file may exist, since the folder
        // listing above has already checked that.
        EXPECT_EQ(testsupport::readFile(out), c.after);
        QStringList said;
        if (c.german)
            SetLanguage(QStringLiteral("ger_def"));
        // Only the program's own texts are translated and given the file name; lines from mkvmerge
        // are compared as they came. The language is set to that of the run for this and reset
        // afterwards.
        for (const QString &piece : c.said)
            said << (OwnTextKnown(piece) ? OwnText(piece).arg(out) : piece);
        SetLanguage(QStringLiteral("eng_def"));
        // The parts are separated by an empty line. After success the raw output stays, with its
        // "#GUI#warning" mark and line end; after a failure only the text behind "#GUI#error" is
        // used.
        EXPECT_EQ(mtx.ErrorText, said.join(QStringLiteral("\n\n")));
    }
    // WebM stays WebM: the name aside has no extension to tell mkvmerge.
    SetNoLanguageIETF(true);
    dir.setScript(QStringLiteral("mkvmerge"), {"write after:--output made", "exit 0"});
    // The empty segment UID is allowed; the two checks below look only for the options that WebM
    // and the language flag add.
    TMTX webm;
    EXPECT_TRUE(webm.SplitMainVideo(QStringLiteral("/s.webm"), folder + QStringLiteral("/Menu.webm"), QString()));
    const QStringList call = dir.calls(QStringLiteral("mkvmerge")).last();
    EXPECT_TRUE(call.contains(QStringLiteral("--webm")) && call.contains(QStringLiteral("--disable-language-ietf")))
        << call.join(' ').toStdString();
    SetNoLanguageIETF(false);
}

TEST(MKVToolNixMerge, SplitMainVideoReal)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    const QString out = testsupport::makeTempDir(QStringLiteral("split")) + "/part.mkv";
    TMTX mtx;
    // The real mkvmerge insists on a full segment UID of 32 hexadecimal digits; the short "0a0b"
    // above works only because the fake tool does not check it.
    ASSERT_TRUE(mtx.SplitMainVideo(media, out, QStringLiteral("0123456789abcdef0123456789abcdef")))
        << mtx.ErrorText.toStdString();
    QDir d(QFileInfo(out).path());
    EXPECT_FALSE(d.entryList({"*.mkv"}).isEmpty());
}

TEST(MKVToolNixMerge, MP4ChaptersThroughATemporaryFile)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(mp4, toolmedia::mp4WithChapters());
    QString temp;
    {
        TMTX mtx;
        ASSERT_TRUE(mtx.MP4ToMKVChapsTemp(mp4)) << mtx.ErrorText.toStdString();
        // The name is copied because it is needed after the runner, and TempMKVFile with it, is
        // gone.
        temp = mtx.TempMKVFile;
        EXPECT_TRUE(temp.endsWith("/mp4.mks"));
        const QByteArray chaps = extracted(temp, "chapters");
        EXPECT_TRUE(chaps.contains("Intro"));
        EXPECT_TRUE(chaps.contains("Second"));
        // A chapters-only file has no tracks.
        TMTX uids;
        // A second runner reads the temporary file while the first still holds it. The empty track
        // list is reported as an error of its own kind, so a caller can tell this from a failed
        // read.
        EXPECT_FALSE(uids.IdentifyTrackUIDs(temp));
        EXPECT_EQ(uids.ErrorType, metNoTracks);
    }
    // The temporary file belongs to the runner and goes with it, so callers must be done with it
    // before the runner ends.
    EXPECT_FALSE(QFileInfo::exists(temp));
}

TEST(MKVToolNixCancel, HangingMuxIsKilled)
{
    REQUIRE_FAKETOOL();
    FakeToolDir dir;
    ASSERT_TRUE(dir.install(QStringLiteral("mkvmerge"), {"out Progress: 1%", "hang"}));
    SetMTXPath(QString());
    SetMTXPath(dir.path());
    // The runner gets only a pointer to this flag. It is declared first and so outlives the
    // runner; being atomic, it could also be set from another thread.
    std::atomic<bool> cancel{false};
    TMTX mtx;
    mtx.CancelToken = &cancel;
    ASSERT_TRUE(mtx.MuxFromOptionsFile(QStringLiteral("/o.json")));
    // Cancelled once the tool has shown its progress; it then hangs for good, so coming back at
    // all means it was killed.
    QString seen;
    // A cancelled run returns -1, which no exit code of the program can be. The callback runs
    // inside WaitMux, so setting the flag there is noticed by the same wait.
    EXPECT_EQ(mtx.WaitMux([&](const QString &piece) {
        // The text is collected because a read may end in the middle of "Progress: 1%".
        seen += piece;
        if (seen.contains("Progress: 1%"))
            cancel = true;
    }),
              -1);
    EXPECT_TRUE(cancel);
    // WaitMux comes back only after the process is gone, and what it had printed before that stays
    // in Output.
    EXPECT_FALSE(mtx.Running());
    EXPECT_TRUE(mtx.Output.contains("Progress: 1%"));
}

TEST(MKVToolNixThreads, RunsOnAWorkerThread)
{
    REQUIRE_MTX();
    REQUIRE_MEDIA(media, toolmedia::videoMkv());
    bool ok = false;
    qint64 duration = 0;
    // A plain std::thread has no Qt event loop, so the runner must do its waiting without one. It
    // is created, used and destroyed on this one thread.
    std::thread worker([&] {
        TMTX mtx;
        ok = mtx.IdentifyPlayTime(media);
        // Copied out before the runner is destroyed at the end of the lambda. The join below makes
        // it correct to read both variables on the main thread.
        duration = mtx.Identify.Duration;
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_GT(duration, 0);
}
