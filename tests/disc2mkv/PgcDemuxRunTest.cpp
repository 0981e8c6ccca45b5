// A DVD item through PgcDemux and BDSup2Sub (played by the fake tool): the exact argument lists,
// the reading of PgcDemux's log into tracks that mkvmerge identifies, the language preselection
// and the VobSub index edits.
#include "common/DiscFixtures.h"
#include "common/FakeTool.h"
#include "common/IfoTestSupport.h"
#include "common/TestSupport.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/DvdDummySubtitle.h"
#include "disc2mkv/PgcDemuxRun.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/PgcDemux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Collects what a run reports through its Log callback. Both lists grow in the same call, so
// Params[i] belongs to Tasks[i]. The callback set in Wire holds a reference to this object, so it
// must live as long as the run can still log.
struct TLogged
{
    QList<TLogTask> Tasks;
    QStringList Params;
};

// Prepare fills the members and Wire copies what a run needs into a fresh TPgcDemuxRun. The disc
// data is shared by the cases inside one test, so a case that changes title or ifo has to set or
// restore the value for the next one.
class PgcDemuxRun : public ::testing::Test
{
protected:
    // The settings are global to the process, so they are fixed before each test. The limits are
    // set low because titles here last only seconds, such as the 6 second chain built further
    // down.
    void SetUp() override
    {
        TDisc2mkvSettings s;
        s.MinPlayDuration = 0;
        s.MinChapterCount = 1;
        SetDisc2mkvSettings(s);
        SetDVD2mkvSettings(TDVD2mkvSettings());
    }
    // Undoes the global settings and tool folders. The fakes lie in the temporary folder of the
    // tools member, which ends with the fixture, so a folder left set would point later tests at
    // programs that no longer exist.
    void TearDown() override
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
        SetBDSup2SubFolder(QString());
        SetJavaFolder(QString());
        SetBDSup2SubUseJar(false);
        SetPgcDemuxFolder(QString());
    }

    // The fixture disc with title 1 and its menu, the fakes installed; false (test skipped by
    // the caller) without the media tools.
    bool Prepare()
    {
        // Without the fake's binary no script can be played, so nothing below would be worth
        // building.
        if (FakeToolDir::binary().isEmpty())
            return false;
        // These are real programs: the fixture media and the identification depend on them. One
        // missing name is enough to give up, which the caller turns into a skip and not into a
        // failure.
        for (const char *t : {"ffmpeg", "dvdauthor", "spumux", "mkvmerge", "mkvextract"})
            if (testsupport::findTool(QString::fromLatin1(t)).isEmpty())
                return false;
        QString log;
        streams = discfix::DvdStreams(&log);
        videoTs = discfix::VideoTs(&log);
        idx = discfix::VobSubIdx(&log);
        if (!streams.ok() || videoTs.isEmpty() || idx.isEmpty())
            return false;
        // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a function that returns bool.
        EXPECT_TRUE(discfix::InstallDiscTools(tools));
        SetPgcDemuxFolder(tools.path());
        SetJavaFolder(tools.path());
        SetBDSup2SubFolder(tools.path());
        SetBDSup2SubUseJar(false);
        // Both program names play the same script, so a test can switch between plain PgcDemux and
        // the Mod through the run's fields and still get the same files and log.
        tools.setScript(QStringLiteral("PgcDemux.exe"), discfix::PgcDemuxScript(streams));
        tools.setScript(QStringLiteral("PgcDemuxMod.exe"), discfix::PgcDemuxScript(streams));
        // The standard answer: a French index with three captions, one of them forced. Tests that
        // need another language or no forced caption install their own answer over it.
        SetBDSup2Sub(discfix::BDSup2SubIndexText(QStringLiteral("French"), QStringLiteral("fr"), nullptr), 3, 1);
        // ifo and title are plain pointers into the data held by dvd. Replacing or resetting dvd
        // would leave both of them dangling.
        dvd = std::make_unique<TDVD2mkv>(videoTs);
        ifo = dvd->GetIFO(0);
        if (!ifo)
            return false;
        // title stays null when the disc has no title 1, and the return below then reports that as
        // not prepared.
        for (TTitle_Data *t : ifo->Titles)
            if (t->TitleNumber == 1)
                title = t;
        // The menu is required as well because the argument test reads GetMenu(0) without checking
        // the result for null.
        return title && ifo->MenuList.Count() > 0;
    }

    // Installs one answer under both the native name and java, so that SetBDSup2SubUseJar alone
    // decides which of the two gets the call. The call lists are kept per name, which lets a test
    // prove the form that was used.
    void SetBDSup2Sub(const QString &indexText, int captions, int forced, discfix::TFakeEnding end = {})
    {
        // The .sub file lies beside the index under the same base name. QString::replace edits in
        // place and replaces every occurrence, hence the copy, and hence the folder's path must
        // not contain ".idx" itself.
        const QString sub = QString(idx).replace(QStringLiteral(".idx"), QStringLiteral(".sub"));
        for (const char *exe : {"BDSup2Sub", "java"})
            tools.setScript(QString::fromLatin1(exe), discfix::BDSup2SubScript(indexText, sub, captions, forced, end));
    }

    // Connects a run to the log, the settings, the disc and an empty target folder of its own.
    // Title or Menu is left to the caller, and settings for one case are changed on run.Disc or
    // run.Dvd after this call, since it overwrites both.
    void Wire(TPgcDemuxRun &run, TLogged &logged)
    {
        run.Log = [&logged](TLogTask t, const QString &p) {
            logged.Tasks << t;
            logged.Params << p;
        };
        run.Disc = Disc2mkvSettings();
        run.Dvd = DVD2mkvSettings();
        run.IFO = ifo;
        run.TargetFolder = testsupport::makeTempDir(QStringLiteral("target"));
    }

    discfix::TDvdStreams streams;
    QString videoTs;
    QString idx;
    FakeToolDir tools;
    std::unique_ptr<TDVD2mkv> dvd;
    // Borrowed from dvd, or from a test's own disc; the fixture does not delete it.
    TIFO_Data *ifo = nullptr;
    TTitle_Data *title = nullptr;
};

// A macro because GTEST_SKIP returns from the function it stands in; called inside a helper it
// would leave only that helper. The do-while makes it a single statement that takes a semicolon.
#define PREPARE_OR_SKIP()                                                                          \
    do {                                                                                           \
        if (!Prepare())                                                                            \
            GTEST_SKIP() << "fake tool or media tools missing";                                    \
    } while (0)

// Checks the Kind tag before the cast and gives null for a missing or different track. T and kind
// must be passed as a matching pair: the static_cast relies on the tag and cannot notice a T that
// does not belong to it.
template <class T>
T *TrackAs(TDataTrackList &tracks, int i, TDVDTrackKind kind)
{
    TDataTrack *t = tracks.At(i);
    return t && t->Kind == kind ? static_cast<T *>(t) : nullptr;
}

// "a:0x80", "s:0x20", "f:0x20" (forced-only), "v" per track.
QStringList Layout(const TDataTrackList &tracks)
{
    QStringList out;
    for (const TDataTrack *t : tracks) {
        if (t->Kind == dtkVideo)
            out << QStringLiteral("v");
        else if (t->Kind == dtkAudio)
            out << QStringLiteral("a:") + static_cast<const TDataAudio *>(t)->StreamText;
        else {
            // Whatever is neither video nor audio is cast to a subpicture here, so a further track
            // kind would need a branch of its own before this one.
            const auto *s = static_cast<const TDataSubPic *>(t);
            out << (s->ForcedOnly ? QStringLiteral("f:") : QStringLiteral("s:")) + s->StreamText;
        }
    }
    return out;
}

// Runs RunPgcDemux once per case and compares the arguments the fake recorded, element by element.
// The program name is part of the result: the calls are counted under the expected name, so a run
// that picked the other program fails too.
TEST_F(PgcDemuxRun, ArgumentListsPerModeAsThePgcDemuxFakeSeesThem)
{
    PREPARE_OR_SKIP();
    TMenu_Data *menu = ifo->GetMenu(0);
    // Both VobIDs belong to title 1. Angle "0" must leave out the -ang option, while "3" must add
    // "-ang 3" ahead of "-vid 2".
    TDataVobID vob0;
    vob0.VobID = QStringLiteral("2");
    vob0.TitleNumberText = QStringLiteral("1");
    vob0.AngleText = QStringLiteral("0");
    TDataVobID vob3 = vob0;
    vob3.AngleText = QStringLiteral("3");

    // The first group of fields is the input of a run and the last three are the expected outcome.
    // modFound and showGui are separate because the Mod may be used with or without its window.
    struct Case {
        const char *what;
        TDiscEditMode mode;
        bool menu;
        quint8 angle;
        const TDataVobID *vob;
        bool modFound, showGui, vobDemux, subFolder;
        QString exe;
        QStringList args; // before the IFO and the work folder
        bool startLogged;
    };
    // VobDemux selects "-vob -noaud -sub" and its absence "-m2v". For the menu this does not hold:
    // it expects "-m2v" and the plain program although VobDemux and modFound are both set. An
    // angle of 2 adds "-ang 2" directly after the title number, and 0 adds nothing.
    const Case cases[] = {
        {"one click", dem1Click, false, 0, nullptr, false, false, true, false, "PgcDemux.exe",
         {"-pgc", "1", "-vob", "-noaud", "-sub"}, true},
        {"Mod with its window and an angle", dem1Click, false, 2, nullptr, true, true, true, false, "PgcDemuxMod.exe",
         {"-pgc", "1", "-ang", "2", "-guism", "-vob", "-noaud", "-sub"}, true},
        {"Mod without its window", demBatch, false, 0, nullptr, true, false, true, true, "PgcDemuxMod.exe",
         {"-pgc", "1", "-vob", "-noaud", "-sub"}, true},
        {"batch menu always plain PgcDemux", demBatch, true, 0, nullptr, true, true, true, false, "PgcDemux.exe",
         {"-pgc", menu->CounterText, "-menu", "-m2v"}, true},
        {"elementary streams", demBatch, false, 0, nullptr, false, false, false, false, "PgcDemux.exe",
         {"-pgc", "1", "-m2v"}, true},
        {"multi title VobID without angle", demMulti, false, 0, &vob0, false, false, true, false, "PgcDemux.exe",
         {"-pgc", "1", "-vid", "2", "-vob", "-noaud", "-sub"}, false},
        {"multi title VobID of angle 3", demMulti, false, 0, &vob3, true, false, false, false, "PgcDemuxMod.exe",
         {"-pgc", "1", "-ang", "3", "-vid", "2", "-m2v"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPgcDemuxRun run;
        TLogged logged;
        Wire(run, logged);
        run.Mode = c.mode;
        run.PgcDemuxModFound = c.modFound;
        run.PgcDemuxShowGUI = c.showGui;
        run.Dvd.VobDemux = c.vobDemux;
        run.FileNameAsSubFolder = c.subFolder;
        // The title is shared by all cases, so the angle is written each time, also when it is 0.
        // Otherwise the 2 of the second case would show up in the following argument lists.
        title->Angle = c.angle;
        if (c.menu)
            run.Menu = menu;
        else
            run.Title = title;
        if (c.vob) {
            run.VobID = c.vob;
            run.VobIDDemux = true;
            // With VobIDDemux the work folder is given by the caller. In the other cases it is
            // read back after the run, because RunPgcDemux chooses it.
            title->WorkFolder = run.TargetFolder + QStringLiteral("/vob");
        }
        // The fake keeps its calls over the whole test. The count taken before the run shows that
        // exactly one call was added, so last() below cannot be one left by an earlier case.
        const int before = tools.calls(c.exe).size();
        ASSERT_TRUE(run.RunPgcDemux());
        const QString work = c.menu ? menu->WorkFolder : title->WorkFolder;
        // With FileNameAsSubFolder the path has a level more: target/OutputName/Name in place of
        // target/Name. The VobID cases have no check of this kind since the test set the folder
        // itself.
        if (c.subFolder)
            EXPECT_EQ(work, run.TargetFolder + "/" + title->OutputName + "/" + title->Name);
        else if (!c.vob)
            EXPECT_EQ(work, run.TargetFolder + "/" + (c.menu ? menu->Name : title->Name));
        QStringList expected = c.args;
        // The IFO and the work folder come last, in this order, after all options.
        expected << ifo->FileName << work;
        ASSERT_EQ(tools.calls(c.exe).size(), before + 1);
        EXPECT_EQ(tools.calls(c.exe).last(), expected);
        // The arguments travel as a list, one element for each. A quote character in an element
        // would reach the program as part of the file name.
        for (const QString &a : expected)
            EXPECT_FALSE(a.contains(QLatin1Char('"')));
        EXPECT_EQ(logged.Tasks.contains(ltPDMStart), c.startLogged);
        EXPECT_TRUE(logged.Tasks.contains(ltPDMEnd));
        EXPECT_TRUE(QFileInfo::exists(work + "/LogFile.txt"));
    }
    title->Angle = 0;

    // A failing run: only a missing log is logged. Exit code 0 without a log is a failure
    // too, never "completed" followed by "log file not found".
    struct
    {
        discfix::TFakeEnd end;
        int code;
        bool writes;
    } failures[] = {{discfix::TFakeEnd::ExitCode, 2, false},
                    {discfix::TFakeEnd::ExitCode, 2, true},
                    {discfix::TFakeEnd::Success, 0, false}};
    for (const auto &f : failures) {
        // The third value tells the fake whether it still writes its log before it ends, which
        // separates a failed run with a log from one without.
        tools.setScript("PgcDemux.exe", discfix::PgcDemuxScript(streams, {f.end, f.code, f.writes}));
        TPgcDemuxRun run;
        TLogged logged;
        Wire(run, logged);
        run.Title = title;
        EXPECT_FALSE(run.RunPgcDemux()) << f.code << f.writes;
        // Traced through the three rows: code 2 without a log gives the line, code 2 with a log
        // does not, and code 0 without a log gives it again. The result is false in all three.
        EXPECT_EQ(logged.Tasks.contains(ltPDMNoLog), !f.writes) << f.code;
        EXPECT_FALSE(logged.Tasks.contains(ltPDMEnd)) << f.code << f.writes;
    }

    // A target folder holding someone else's files is never emptied.
    TPgcDemuxRun run;
    TLogged logged;
    Wire(run, logged);
    run.Title = title;
    // The folder RunPgcDemux would choose for this title is filled beforehand, which needs the
    // same target/Name path as the first case above.
    ASSERT_TRUE(QDir().mkpath(run.TargetFolder + "/" + title->Name));
    ASSERT_TRUE(testsupport::writeFile(run.TargetFolder + "/" + title->Name + "/mine.txt", "keep"));
    EXPECT_FALSE(run.RunPgcDemux());
    // The whole list is compared and not just searched: the refusal must be the only line, so the
    // start of PgcDemux was not logged before it.
    EXPECT_EQ(logged.Tasks, QList<TLogTask>{ltNoTempFolder});
    EXPECT_TRUE(QFile::exists(run.TargetFolder + "/" + title->Name + "/mine.txt"));
}

// Follows one title from the demux to the finished track list, once with everything left in a VOB
// and once with a file per stream. RunPgcDemux must come first: it sets the work folder and leaves
// the log there that ParsePgcDemuxLog reads.
TEST_F(PgcDemuxRun, TitleBecomesTracksThatMkvmergeIdentifies)
{
    PREPARE_OR_SKIP();
    struct Case {
        const char *what;
        bool vobDemux;
        bool jar;
    };
    const Case cases[] = {{"VOB demux, native BDSup2Sub", true, false}, {"elementary streams, jar", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SetBDSup2SubUseJar(c.jar);
        // The jar form writes the language itself: the fake's index says German until then.
        SetBDSup2Sub(discfix::BDSup2SubIndexText(c.jar ? "German" : "French", c.jar ? "de" : "fr", nullptr), 3, 1);
        TPgcDemuxRun run;
        TLogged logged;
        Wire(run, logged);
        run.Dvd.VobDemux = c.vobDemux;
        run.Title = title;
        ASSERT_TRUE(run.RunPgcDemux());
        ASSERT_TRUE(run.ParsePgcDemuxLog());
        const QString work = title->WorkFolder;
        // One subpicture stream gives two tracks here because the fake reports one forced caption
        // among three. The forced-only track stands before the normal one of the same stream.
        EXPECT_EQ(Layout(title->Tracks), QStringList({"v", "a:0x80", "a:0x81", "f:0x20", "s:0x20"}));

        auto *v = TrackAs<TDataVideo>(title->Tracks, 0, dtkVideo);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Standard, "PAL");
        EXPECT_EQ(v->Resolution, "720x576");
        EXPECT_EQ(v->Format, "MPEG-2");
        EXPECT_EQ(v->SourceFile, work + (c.vobDemux ? "/VTS_01_1.VOB" : "/VideoFile.m2v"));
        ASSERT_FALSE(v->Identify.Tracks.isEmpty());
        EXPECT_EQ(v->Identify.Tracks.first().TrackType, "video");

        const QStringList langs = {"en", "de"};
        for (int i = 0; i < 2; ++i) {
            // Track 0 is the video, so audio i sits at index 1 + i.
            auto *a = TrackAs<TDataAudio>(title->Tracks, 1 + i, dtkAudio);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(a->LanguageCode, langs[i]);
            EXPECT_EQ(a->Format, "AC3");
            EXPECT_EQ(a->Delay, i == 0 ? "0" : "-40");
            if (c.vobDemux) {
                EXPECT_EQ(a->SourceFile, work + "/VTS_01_1.VOB");
                const TIdentifyTrack *id = nullptr;
                // In a VOB the audio shares its file with the other streams, so TrackID has to
                // pick the right entry from mkvmerge's answer. The substream number proves the
                // match: 0x80 for the first and 0x81 for the second.
                for (const TIdentifyTrack &t : a->Identify.Tracks)
                    if (QString::number(t.ID) == a->TrackID)
                        id = &t;
                ASSERT_NE(id, nullptr);
                EXPECT_EQ(id->SubStreamID.toInt(), 0x80 + i);
            } else {
                // An elementary file holds a single track, which mkvmerge numbers 0. The stream is
                // told apart by the file name instead, 80 or 81.
                EXPECT_EQ(a->SourceFile, work + (i == 0 ? "/AudioFile_80.ac3" : "/AudioFile_81.ac3"));
                EXPECT_EQ(a->TrackID, "0");
                ASSERT_EQ(a->Identify.Tracks.size(), 1);
                EXPECT_EQ(a->Identify.Tracks.first().Codec, "AC-3");
            }
        }
        auto *forced = TrackAs<TDataSubPic>(title->Tracks, 3, dtkSubPic);
        auto *normal = TrackAs<TDataSubPic>(title->Tracks, 4, dtkSubPic);
        ASSERT_TRUE(forced && normal);
        EXPECT_EQ(normal->ConvertedFile, work + "/Subpictures_20.idx");
        EXPECT_EQ(forced->ConvertedFile, work + "/Subpictures_20_forced.idx");
        EXPECT_EQ(forced->SubPicKind, sptForced);
        EXPECT_EQ(normal->SubPicKind, sptNormal);
        EXPECT_EQ(forced->Content, LangComponentText(533));
        for (const TDataSubPic *s : {forced, normal}) {
            EXPECT_EQ(s->LanguageCode, "fr");
            ASSERT_EQ(s->Identify.Tracks.size(), 1);
            EXPECT_EQ(s->Identify.Tracks.first().Codec, "VobSub");
            // Only the start is compared, so that both a two-letter and a three-letter form of the
            // language pass.
            EXPECT_TRUE(s->Identify.Tracks.first().Language.startsWith("fr"))
                << s->Identify.Tracks.first().Language.toStdString();
        }
        const QStringList call = tools.calls(c.jar ? "java" : "BDSup2Sub").last();
        const QStringList middle = c.jar ? QStringList{"--fps-target", "keep"} : QStringList{"--language", "fr"};
        // The java call carries two arguments of its own ahead of the options, which mid(2) cuts
        // off so that both forms can be compared with one list. The native form is told the
        // language, the jar form is not and gets a frame rate option in its place.
        EXPECT_EQ(call.mid(c.jar ? 2 : 0),
                  QStringList({"--palette-mode", "keep", "--resolution", "keep"}) + middle
                      + QStringList({"--forced-only", "-o", work + "/Subpictures_20_forced.sub",
                                     work + "/Subpictures_20.IFO"}));
        if (c.jar) {
            // The fake's index said German in this case. Finding "id: fr" shows that the index was
            // edited after the tool had ended.
            const QStringList lines = QString::fromUtf8(testsupport::readFile(work + "/Subpictures_20.idx")).split('\n');
            EXPECT_TRUE(lines.contains("id: fr, index: 0"));
            EXPECT_TRUE(lines.contains("# alt: " + normal->LanguageName));
        }
    }
}

// Feeds hand-written logs to ParsePgcDemuxLog without running the demuxer. Single entries that are
// absent or unusable are passed over, but a whole section that is absent makes the reading fail
// and is named in ErrorText.
TEST_F(PgcDemuxRun, LogEntriesMissingOrForeignAreSkipped)
{
    PREPARE_OR_SKIP();
    struct Case {
        const char *what;
        QByteArray log;
        QString audioUsage; // replaces the usage text of the first audio attribute when set
        TDiscEditMode mode;
        bool ok;
        QStringList layout;
        QString delay81;
        QString missingSection; // the failure names the section the log lacks
    };
    // Despite its name it holds an entry, under the one-digit key Subs_1, where the other logs in
    // these tests write Subs_01. The section therefore counts as present, but no subpicture track
    // may come from it.
    const QByteArray noSubs = "[Subs Streams]\r\nSubs_1=0x20\r\n";
    const QByteArray head = "[General]\r\nSelected PGC=1\r\n\r\n[Demux]\r\nNumber of Cells in Selected PGC=1\r\n";
    // In the first row Audio_1 is None, Audio_2 is absent and Audio_3 is 0x81: the gap does not
    // end the reading, and the one track is a:0x81. The only delay belongs to Audio_1, so the
    // track gets "0" and not "7".
    const Case cases[] = {
        {"None, missing entry, missing delay, one-digit subpicture key",
         "[Audio Streams]\r\nAudio_1=None\r\nAudio_3=0x81\r\n[Audio Delays]\r\nAudio_1=7\r\n" + noSubs, {}, demBatch,
         true, {"v", "a:0x81"}, "0"},
        {"usage of chain 12 only", "[Audio Streams]\r\nAudio_1=0x80\r\nAudio_2=0x81\r\n" + noSubs, ",0x8012",
         demBatch, true, {"v", "a:0x81"}, "0"},
        {"VobID lacking an audio stream of the main title", "[Audio Streams]\r\nAudio_1=0x80\r\n" + noSubs, {},
         demMulti, false, {}, {}},
        // A log that does not say what was demuxed is no log of "no streams".
        {"empty log", "", {}, demBatch, false, {}, {}, "Audio Streams"},
        {"cut before its audio section", head, {}, demBatch, false, {}, {}, "Audio Streams"},
        {"cut before its subpicture section", head + "[Audio Streams]\r\nAudio_1=0x80\r\nAudio_2=0x81\r\n", {},
         demBatch, false, {}, {}, "Subs Streams"},
    };
    // The usage text belongs to the shared disc data. It is kept so that a row without a text of
    // its own runs with the original and the disc is as before after the loop.
    const QString savedUsage = ifo->Title.Audio[0].StreamIds;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPgcDemuxRun run;
        TLogged logged;
        Wire(run, logged);
        run.Dvd.VobDemux = false;
        run.Title = title;
        run.Mode = c.mode;
        ifo->Title.Audio[0].StreamIds = c.audioUsage.isEmpty() ? savedUsage : c.audioUsage;
        TDataVobID vob;
        vob.TitleNumberText = "1";
        vob.AngleText = "0";
        if (c.mode == demMulti) {
            run.VobIDDemux = true;
            run.VobID = &vob;
            // The streams the main title had. The log of this row offers 0x80 only, so 0x81 is
            // lacking and the reading must fail with ltMissingAudio.
            ifo->AudioList = QStringList{"0x80", "0x81"};
        }
        // Set by hand because RunPgcDemux, which would choose the folder, is not called. A new
        // folder per case keeps one log from being read for another.
        title->WorkFolder = testsupport::makeTempDir("log");
        ASSERT_TRUE(testsupport::writeFile(title->WorkFolder + "/LogFile.txt", c.log));
        EXPECT_EQ(run.ParsePgcDemuxLog(), c.ok);
        if (c.ok) {
            EXPECT_EQ(Layout(title->Tracks), c.layout);
            if (auto *a = TrackAs<TDataAudio>(title->Tracks, 1, dtkAudio))
                EXPECT_EQ(a->Delay, c.delay81);
        } else if (c.missingSection.isEmpty()) {
            EXPECT_TRUE(logged.Tasks.contains(ltMissingAudio));
        } else {
            EXPECT_EQ(run.ErrorText, OwnText(QStringLiteral("The log of PgcDemux \"%1\" does not say which streams it "
                                                            "demuxed: its section [%2] is missing."))
                                         .arg(title->WorkFolder + "/LogFile.txt", c.missingSection));
        }
    }
    ifo->Title.Audio[0].StreamIds = savedUsage;
    ifo->AudioList.clear();

    // Without the log file the reading fails with a log line instead of reading nothing.
    TPgcDemuxRun run;
    TLogged logged;
    Wire(run, logged);
    run.Title = title;
    title->WorkFolder = testsupport::makeTempDir("nolog");
    EXPECT_FALSE(run.ParsePgcDemuxLog());
    EXPECT_TRUE(logged.Tasks.contains(ltPDMNoLog));
}

// Checks order and default flags together, for a fixed setting and for the undetermined one. The
// title is the same in both rounds, so the equal layout also shows that a second reading replaces
// the tracks of the first.
TEST_F(PgcDemuxRun, ThreeSubtitleStreamsOnlyTheFirstIsDefault)
{
    PREPARE_OR_SKIP();
    // Three streams of the log all mapped to the one French attribute by its usage text.
    ifo->Title.SubPic[0].StreamIds += ",0x211,0x221";
    // No forced captions, so no forced-only track joins the three normal ones.
    SetBDSup2Sub(discfix::BDSup2SubIndexText("French", "fr", nullptr), 3, 0);
    QByteArray log = "[Audio Streams]\r\n[Subs Streams]\r\nSubs_01=0x20\r\nSubs_02=0x21\r\nSubs_03=0x22\r\n";
    for (BoolTri setting : {btTrue, btUndetermined}) {
        TPgcDemuxRun run;
        TLogged logged;
        Wire(run, logged);
        run.Disc.PreTrackFlagDefault = setting;
        run.Dvd.VobDemux = false;
        run.Title = title;
        title->WorkFolder = testsupport::makeTempDir("subs");
        ASSERT_TRUE(testsupport::writeFile(title->WorkFolder + "/LogFile.txt", log));
        ASSERT_TRUE(run.ParsePgcDemuxLog());
        // 0x20 follows the chain's control; the rest come last to first.
        EXPECT_EQ(Layout(title->Tracks), QStringList({"v", "s:0x20", "s:0x22", "s:0x21"}));
        QList<qint32> flags;
        // Starts at 1 to leave out the video track. With btTrue the flag goes to the first
        // subtitle and the others get btFalse; the undetermined value is handed to all three as it
        // is.
        for (int i = 1; i < title->Tracks.Count(); ++i)
            flags << TrackAs<TDataSubPic>(title->Tracks, i, dtkSubPic)->DefaultFlag;
        if (setting == btTrue)
            EXPECT_EQ(flags, QList<qint32>({btTrue, btFalse, btFalse}));
        else
            EXPECT_EQ(flags, QList<qint32>({btUndetermined, btUndetermined, btUndetermined}));
    }
}

// Every subpicture stream of a title takes the attributes of its own record: language and
// content of the first, second and third stream of a title set, as the tracks show them.
TEST_F(PgcDemuxRun, EachSubpictureStreamTakesTheAttributesOfItsOwnRecord)
{
    // This test parses an IFO it builds itself, but the fake BDSup2Sub and the subtitle files
    // still come from Prepare.
    PREPARE_OR_SKIP();
    using namespace ifotest;
    Ifo made;
    Chain chain;
    chain.ProgramMap = {1};
    Cell cell;
    cell.Seconds = 6;
    chain.Cells = {cell};
    chain.Seconds = 6;
    // Stream k of every display mode is stream k.
    chain.SubPicControl[0] = 0x80000000;
    // The 1 is repeated in each of the four bytes, on top of the high bit that all three values
    // carry; the next value does the same with 2.
    chain.SubPicControl[1] = 0x81010101;
    chain.SubPicControl[2] = 0x82020202;
    made.Chains = {chain};
    const struct
    {
        const char *language;
        quint8 code;
        int content; // the component text of the code
        // Compared with the LanguageCode of the track; in these rows it equals the two-letter code
        // written into the record.
        const char *code3;
    } streams[] = {{"fr", 1, 521, "fr"}, {"de", 5, 530, "de"}, {"it", 9, 533, "it"}};
    // The order of appending gives the record number: record 0 belongs to stream 0x20, record 1 to
    // 0x21 and record 2 to 0x22.
    for (const auto &stream : streams)
        made.TitleSubPic << SubPicRecord(1, stream.language, stream.code);
    const QString root = testsupport::makeTempDir(QStringLiteral("dvd-subs"));
    ASSERT_TRUE(QDir().mkpath(root + "/VIDEO_TS"));
    ASSERT_TRUE(testsupport::writeFile(root + "/VIDEO_TS/VTS_01_0.IFO", BuildIfo(made)));
    // A local object that owns the parsed data. ifo and title are pointed into it because Wire
    // reads ifo, and they are set to null at the end so that they do not outlive it.
    TDVD2mkv disc(root);
    ASSERT_EQ(disc.IFOs.Count(), 1) << disc.ErrorText.toStdString();
    ifo = disc.GetIFO(0);
    ASSERT_EQ(ifo->Titles.Count(), 1);
    title = ifo->GetTitle(0);

    TPgcDemuxRun run;
    TLogged logged;
    Wire(run, logged);
    run.Dvd.VobDemux = false;
    run.Title = title;
    SetBDSup2Sub(discfix::BDSup2SubIndexText("French", "fr", nullptr), 3, 0);
    title->WorkFolder = testsupport::makeTempDir("subs-log");
    ASSERT_TRUE(testsupport::writeFile(title->WorkFolder + "/LogFile.txt",
                                       "[Audio Streams]\r\n[Subs Streams]\r\nSubs_01=0x20\r\nSubs_02=0x21\r\n"
                                       "Subs_03=0x22\r\n"));
    ASSERT_TRUE(run.ParsePgcDemuxLog());
    // Here the chain controls all three streams, so they keep their order. In the test before,
    // only 0x20 was controlled and 0x22 came ahead of 0x21.
    ASSERT_EQ(Layout(title->Tracks), QStringList({"v", "s:0x20", "s:0x21", "s:0x22"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(streams[i].language);
        const TDataSubPic *t = TrackAs<TDataSubPic>(title->Tracks, i + 1, dtkSubPic);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->LanguageCode, streams[i].code3);
        EXPECT_EQ(t->Content, LangComponentText(streams[i].content));
    }
    ifo = nullptr;
    title = nullptr;
}

// ---------------------------------------------------------------------------------------------

TEST(PgcDemuxPreselect, LanguagesSelectAndOrderTracks)
{
    auto audio = [](const char *lang) {
        auto a = std::make_unique<TDataAudio>();
        a->LanguageCode = QString::fromLatin1(lang);
        // The kind is part of the text, so that audio and subtitle of the same language stay apart
        // in the selected list. Layout adds its own prefix, which makes "a:aen" out of an English
        // audio track.
        a->StreamText = QStringLiteral("a") + a->LanguageCode;
        return a;
    };
    auto sub = [](const char *lang) {
        auto s = std::make_unique<TDataSubPic>();
        s->LanguageCode = QString::fromLatin1(lang);
        s->StreamText = QStringLiteral("s") + s->LanguageCode;
        return s;
    };
    struct Case {
        const char *what;
        QStringList langs;
        bool order;
        QStringList tracks; // "a:xx" audio, "s:xx" subtitle
        QStringList layout;
        QStringList selected;
    };
    // In the second row the audio pass puts English at position 1 and finds no German audio. The
    // subtitle pass goes on at position 2 with German, which pushes the unselected French audio to
    // the end.
    const Case cases[] = {
        {"audio by preference", {"de", "en"}, true, {"a:en", "a:de", "a:fr"}, {"v", "a:ade", "a:aen", "a:afr"},
         {"ade", "aen"}},
        {"subtitle pass goes on from the audio pass", {"en", "de"}, true, {"a:en", "a:fr", "s:de"},
         {"v", "a:aen", "s:sde", "a:afr"}, {"aen", "sde"}},
        {"selection without ordering", {"de"}, false, {"a:en", "a:de", "s:de"}, {"v", "a:aen", "a:ade", "s:sde"},
         {"ade", "sde"}},
        {"empty list changes nothing", {}, true, {"a:en", "a:de"}, {"v", "a:aen", "a:ade"}, {"aen", "ade"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTitle_Data title;
        // The video track must keep position 0 in every row; ordering starts behind it.
        title.Tracks.Append(std::make_unique<TDataVideo>());
        for (const QString &t : c.tracks) {
            // mid(2) cuts the "a:" or "s:" off. The byte array is a named variable because
            // constData() points into it while the track is made.
            const QByteArray lang = t.mid(2).toLatin1();
            if (t.startsWith('a')) {
                auto a = audio(lang.constData());
                // All tracks start selected, so the test sees what the preselection takes away.
                // This is also why an empty language list leaves both tracks of the last row
                // selected.
                a->Selected = true;
                title.Tracks.Append(std::move(a));
            } else {
                auto s = sub(lang.constData());
                s->Selected = true;
                title.Tracks.Append(std::move(s));
            }
        }
        TPgcDemuxRun run;
        run.Title = &title;
        run.Disc.UsePreSelectLangs = true;
        run.Disc.OrderPreSelLangs = c.order;
        run.Disc.PreSelectLangsIETF = c.langs;
        run.PreselectTracks();
        EXPECT_EQ(Layout(title.Tracks), c.layout);
        QStringList selected;
        for (const TDataTrack *t : title.Tracks) {
            if (t->Kind == dtkAudio && static_cast<const TDataAudio *>(t)->Selected)
                selected << static_cast<const TDataAudio *>(t)->StreamText;
            if (t->Kind == dtkSubPic && static_cast<const TDataSubPic *>(t)->Selected)
                selected << static_cast<const TDataSubPic *>(t)->StreamText;
        }
        EXPECT_EQ(selected, c.selected);
    }
}

// Checks the three index edits on the same texts. Language and palette are found independently: a
// text may be refused for one and accepted for the other.
TEST(VobSubIndexText, LanguageBlockAndPaletteAreFoundOrRefused)
{
    // Makes numbered filler lines and puts the id and palette lines at the given indexes; -1
    // leaves one out. An index must be below count, as the list is written to directly.
    auto lines = [](int count, int idAt, int paletteAt) {
        QStringList l;
        for (int i = 0; i < count; ++i)
            l << QStringLiteral("# line %1").arg(i);
        if (idAt >= 0)
            l[idAt] = QStringLiteral("id: de, index: 0");
        if (paletteAt >= 0)
            l[paletteAt] = QStringLiteral("palette: 000000, ffffff");
        return l;
    };
    struct Case {
        const char *what;
        QStringList text;
        int idAt;      // -1: refused
        int paletteAt; // -1: refused
    };
    QStringList twoIds = lines(50, 40, 31);
    twoIds[10] = QStringLiteral("id: en, index: 0");
    const Case cases[] = {
        {"as BDSup2Sub writes it", lines(45, 40, 31), 40, 31},
        {"line 40 is something else: first one", lines(45, 12, 5), 12, 5},
        {"usual place wins over an earlier one", twoIds, 40, 31},
        {"too short for the usual place", lines(20, 7, 3), 7, 3},
        {"no lines after id", lines(8, 7, -1), -1, -1},
        {"id on the first line", lines(8, 0, 2), -1, 2},
        {"empty", {}, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList l = c.text;
        EXPECT_EQ(SetVobSubLanguage(l, QStringLiteral("French"), QStringLiteral("fr")), c.idAt >= 0);
        if (c.idAt >= 0) {
            // The lines around the id are overwritten and not inserted: the name goes one line
            // above and the alt entry two below, so the other lines keep their index.
            EXPECT_EQ(l[c.idAt - 1], "# French");
            EXPECT_EQ(l[c.idAt], "id: fr, index: 0");
            EXPECT_EQ(l[c.idAt + 2], "# alt: French");
        } else {
            // A refusal must leave the text exactly as it was, with no half-written language
            // block.
            EXPECT_EQ(l, c.text);
        }
        QString palette;
        EXPECT_EQ(ReadVobSubPalette(c.text, palette), c.paletteAt >= 0);
        QStringList p = c.text;
        EXPECT_EQ(WriteVobSubPalette(p, QStringLiteral("palette: 111111")), c.paletteAt >= 0);
        if (c.paletteAt >= 0)
            EXPECT_EQ(p[c.paletteAt], "palette: 111111");
    }
}

// AddDummySubtitle fills the gap when a VobID lacks a stream that the main title has: it copies an
// empty subtitle pair and gives it the language and palette of the main title's stream. The steps
// build on one another, since the record keeps the palette between calls.
TEST_F(PgcDemuxRun, DummySubtitlesForAVobIDLackingAStream)
{
    PREPARE_OR_SKIP();
    // The main title's converted stream, its index with a palette of its own.
    const QString mainWork = testsupport::makeTempDir("main");
    QString text = discfix::BDSup2SubIndexText("French", "fr", nullptr);
    QStringList lines = text.split('\n');
    QString palette;
    ASSERT_TRUE(ReadVobSubPalette(lines, palette));
    // The main index gets a palette that the dummy's own index does not have. If that palette is
    // found in the copy later, it can only have come from the main title.
    ASSERT_TRUE(WriteVobSubPalette(lines, "palette: 101010, 202020"));
    ASSERT_TRUE(testsupport::writeFile(mainWork + "/Subpictures_20.idx", lines.join('\n').toUtf8()));
    // The run keeps only a pointer to this track in its record, so it must stay alive for all the
    // calls below.
    TDataSubPic main;
    main.StreamText = "0x20";
    main.BaseName = "Subpictures_20";
    main.LanguageName = "French";
    main.LanguageCode = main.BDSup2SubLanguage = "fr";
    main.Selected = true;
    main.ConvertedFile = mainWork + "/Subpictures_20.idx";

    TPgcDemuxRun run;
    TLogged logged;
    Wire(run, logged);
    run.Title = title;
    run.DummyIdxFile = mainWork + "/dummy.idx";
    ASSERT_TRUE(testsupport::writeFile(run.DummyIdxFile, text.toUtf8()));
    run.DummySubFile = QString(idx).replace(".idx", ".sub");
    run.SubPicRecords[0].StreamText = "0x20";
    run.SubPicRecords[0].Normal = &main;
    title->WorkFolder = testsupport::makeTempDir("vob");
    std::unique_ptr<TDataSubPic> dummy;
    // The first argument is the index of the record, the second asks for the forced-only variant.
    ASSERT_TRUE(run.AddDummySubtitle(0, true, dummy));
    // The palette read from the main index is stored in the record. The next step relies on this,
    // because the file is removed by then.
    EXPECT_EQ(run.SubPicRecords[0].PaletteLine, "palette: 101010, 202020");
    EXPECT_TRUE(dummy->ForcedOnly);
    EXPECT_EQ(dummy->SubPicKind, sptForced);
    EXPECT_EQ(dummy->BaseName, "Subpictures_20_dummy");
    EXPECT_EQ(logged.Params.last(), " (id: 0x20, " + LangComponentText(556) + ")");

    // The second dummy of the stream reuses the palette even when the main index is gone.
    QFile::remove(main.ConvertedFile);
    ASSERT_TRUE(run.AddDummySubtitle(0, false, dummy));
    EXPECT_EQ(dummy->SubPicKind, sptNormal);
    EXPECT_EQ(dummy->ConvertedFile, title->WorkFolder + "/Subpictures_20_dummy.idx");
    const QStringList written = QString::fromUtf8(testsupport::readFile(dummy->ConvertedFile)).split('\n');
    EXPECT_TRUE(written.contains("palette: 101010, 202020"));
    EXPECT_TRUE(written.contains("id: fr, index: 0"));
    ASSERT_EQ(dummy->Identify.Tracks.size(), 1);
    EXPECT_EQ(dummy->Identify.Tracks.first().Codec, "VobSub");

    // The pair the program ships does the same.
    const QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    // The shipped pair is written below the data folder of the user. Pointing that at a temporary
    // folder keeps the test away from the real one; the variable is set back once both paths are
    // known.
    qputenv("XDG_DATA_HOME", testsupport::makeTempDir("dummyhome").toUtf8());
    QString error;
    ASSERT_TRUE(ProvideDummySubtitle(DefaultDummySubtitle(), error)) << error.toStdString();
    run.DummyIdxFile = DefaultDummySubtitle();
    run.DummySubFile = QString(run.DummyIdxFile).replace(".idx", ".sub");
    qputenv("XDG_DATA_HOME", oldHome);
    ASSERT_TRUE(run.AddDummySubtitle(0, false, dummy));
    const QStringList shipped = QString::fromUtf8(testsupport::readFile(dummy->ConvertedFile)).split('\n');
    EXPECT_TRUE(shipped.contains("palette: 101010, 202020"));
    EXPECT_TRUE(shipped.contains("id: fr, index: 0"));
    ASSERT_EQ(dummy->Identify.Tracks.size(), 1);
    EXPECT_EQ(dummy->Identify.Tracks.first().Codec, "VobSub");

    // A dummy that cannot be copied adds no track and says so.
    const QString shippedSub = run.DummySubFile;
    run.DummySubFile = title->WorkFolder + "/missing.sub";
    // Assigning an empty object clears both lists while the callback's reference stays valid, so
    // the checks below see only the lines of the next call.
    logged = TLogged();
    EXPECT_FALSE(run.AddDummySubtitle(0, false, dummy));
    // The pointer still held the dummy of the call before. A failed call must clear it, or the
    // caller could take the old track for the new one.
    EXPECT_EQ(dummy, nullptr);
    EXPECT_TRUE(logged.Tasks.contains(ltNoCopyDummy));

    // The copy takes its name only over the file that stood there: another program's save
    // meanwhile stays, and a link is not written through; each is said.
    run.DummySubFile = shippedSub;
    const QString copy = title->WorkFolder + "/Subpictures_20_dummy.idx";
    ASSERT_TRUE(QFileInfo(copy).isFile());
    bool saved = false;
    // The hook runs between the writing of the new content and its move to the final name, which
    // is where another program's save is imitated. The saved flag limits it to one write.
    SetBeforeCommitHook([&](const QString &file) {
        if (file == copy && !saved)
            saved = testsupport::writeFile(copy, "another program's");
    });
    logged = TLogged();
    EXPECT_FALSE(run.AddDummySubtitle(0, false, dummy));
    // The hook is global and captures local variables by reference, so it is removed as soon as
    // the call is over.
    SetBeforeCommitHook({});
    EXPECT_EQ(testsupport::readFile(copy), QByteArray("another program's"));
    EXPECT_TRUE(logged.Tasks.contains(ltNoCopyDummy));
    EXPECT_TRUE(logged.Params.join('\n').contains(
        OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(copy)))
        << logged.Params.join('\n').toStdString();
    const QString outside = testsupport::makeTempDir("dummylink") + "/kept.idx";
    ASSERT_TRUE(testsupport::writeFile(outside, "kept"));
    // The copy is replaced by a link to a file elsewhere. The call must fail with that file's
    // content unchanged and the link still in place.
    ASSERT_TRUE(QFile::remove(copy));
    ASSERT_TRUE(QFile::link(outside, copy));
    logged = TLogged();
    EXPECT_FALSE(run.AddDummySubtitle(0, false, dummy));
    EXPECT_EQ(testsupport::readFile(outside), QByteArray("kept"));
    EXPECT_TRUE(QFileInfo(copy).isSymLink());
    EXPECT_TRUE(logged.Params.join('\n').contains(OwnText(QStringLiteral("\"%1\" is no plain file; it was not replaced.")).arg(copy)))
        << logged.Params.join('\n').toStdString();
}

} // namespace
