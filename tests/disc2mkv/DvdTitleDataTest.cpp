// The DVD structure of a conversion: which title sets, titles, angles and menus a scan keeps,
// the multi-title VobID list and the stream lists, and the title's track helpers.
#include "base/Texts.h"
#include "common/DiscFixtures.h"
#include "common/EnglishWords.h"
#include "common/IfoTestSupport.h"
#include "common/TestSupport.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DvdTitleData.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ifotest;

namespace {

using testtimes::S;

// The sections are process-wide: every test starts from the defaults and leaves them behind.
class DvdTitleData : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
    }
    static void SetMinimum(int seconds, int chapters)
    {
        SetMinPlayDuration(seconds);
        SetMinChapterCount(chapters);
    }
};

Cell C(int seconds, quint8 category, quint16 vob, int frames = 0)
{
    Cell c;
    c.Seconds = seconds;
    c.Frames = frames;
    c.Category = category;
    c.VobId = vob;
    return c;
}

Chain MakeChain(QVector<Cell> cells, QVector<quint8> programs, int seconds)
{
    Chain c;
    c.Cells = std::move(cells);
    c.ProgramMap = std::move(programs);
    c.Seconds = seconds;
    return c;
}

// Chain 1: three angles over VOBs 2, 3 and 4 (cells of 10 to 14 s); chain 2: 9 s; chain 3:
// exactly 10 s with two chapters; chain 4: 10 s with one chapter. Menus: "en" with a 3 s entry,
// an entry without duration and another 3 s entry; "de" with one entry.
Ifo HandMadeTitleSet()
{
    Ifo ifo;
    ifo.Chains = {
        MakeChain({C(10, 0x00, 1), C(11, 0x40, 2), C(12, 0x80, 3), C(13, 0xC0, 4), C(14, 0x00, 5)}, {1, 2, 5}, 35),
        MakeChain({C(9, 0, 6)}, {1, 1}, 9),
        MakeChain({C(4, 0, 7), C(6, 0, 8)}, {1, 2}, 10),
        MakeChain({C(10, 0, 9)}, {1}, 10),
    };
    const Chain menu = MakeChain({C(3, 0, 20)}, {1}, 3);
    const Chain empty = MakeChain({C(0, 0, 21)}, {1}, 0);
    MenuUnit en;
    en.Chains = {menu, empty, menu};
    MenuUnit de;
    de.Lang[0] = 'd';
    de.Lang[1] = 'e';
    de.Chains = {menu};
    ifo.Menus = {en, de};
    return ifo;
}

// A disc folder <root>/VIDEO_TS with the given title sets; returns root.
QString WriteDisc(const QList<QPair<QString, QByteArray>> &files)
{
    const QString root = testsupport::makeTempDir(QStringLiteral("dvd"));
    QDir().mkpath(root + QStringLiteral("/VIDEO_TS"));
    for (const auto &f : files)
        EXPECT_TRUE(testsupport::writeFile(root + QStringLiteral("/VIDEO_TS/") + f.first, f.second));
    return root;
}

QStringList TitleNames(const TIFO_Data &ifo)
{
    QStringList names;
    for (const TTitle_Data *t : ifo.Titles)
        names << t->Name;
    return names;
}

QStringList VobIDTexts(const TIFO_Data &ifo)
{
    QStringList texts;
    for (const TDataVobID *v : ifo.VobIDs)
        texts << v->VobID;
    return texts;
}

void Select(TIFO_Data &ifo, std::initializer_list<int> titles)
{
    for (TTitle_Data *t : ifo.Titles)
        t->Selected = false;
    for (int i : titles)
        ifo.GetTitle(i)->Selected = true;
    ifo.BuildSelectedTitles();
}

} // namespace

TEST_F(DvdTitleData, TitleFilterKeepsTheMinimumAndNothingShorter)
{
    struct Case {
        const char *what;
        int minSeconds;
        int minChapters;
        qint64 duration;
        quint8 chapters;
        bool kept;
    } cases[] = {
        {"exactly the minimum duration", 120, 4, 120 * S, 4, true},
        {"one nanosecond less", 120, 4, 120 * S - 1, 4, false},
        {"one chapter too few", 120, 4, 3600 * S, 3, false},
        {"no duration, no minimum", 0, 0, 0, 9, false},
        {"negative duration", 0, 0, -1, 9, false},
        {"anything with a duration, no minimum", 0, 0, 1, 0, true},
        {"three hours, no 32-bit overflow", 3 * 3600, 1, 3 * 3600 * S - 1, 1, false},
    };
    for (const Case &c : cases) {
        TDisc2mkvSettings settings;
        settings.MinPlayDuration = c.minSeconds;
        settings.MinChapterCount = c.minChapters;
        TPGCTable pgc;
        pgc.PlaybackTime = c.duration;
        pgc.Programs = c.chapters;
        EXPECT_EQ(IsConvertibleTitle(pgc, settings), c.kept) << c.what;
    }
}

TEST_F(DvdTitleData, ScanFindsTitleSetsTitlesAnglesAndMenus)
{
    SetMinimum(10, 2);
    const QByteArray good = BuildIfo(HandMadeTitleSet());
    // The video manager holds the same bytes: loaded by mistake it would add a second entry.
    const QString root = WriteDisc({{"VIDEO_TS.IFO", good}, {"VTS_01_0.IFO", good}, {"VTS_02_0.IFO", "broken"}});

    for (const QString &source : {root, root + QStringLiteral("/VIDEO_TS")}) {
        SCOPED_TRACE(source.toStdString());
        TDVD2mkv dvd(source);
        ASSERT_EQ(dvd.IFOs.Count(), 1);
        EXPECT_EQ(dvd.SourcePath, source);
        // The broken title set is described and left out.
        const QString broken = root + QStringLiteral("/VIDEO_TS/VTS_02_0.IFO");
        EXPECT_TRUE(dvd.ErrorText.startsWith(QStringLiteral("\n\n") + broken + QLatin1Char('\n')))
            << dvd.ErrorText.toStdString();
        EXPECT_GT(dvd.ErrorText.size(), broken.size() + 3);

        const TIFO_Data &ifo = *dvd.GetIFO(0);
        EXPECT_EQ(QFileInfo(ifo.FileName).fileName(), "VTS_01_0.IFO");
        EXPECT_EQ(dvd.GetIFO(1), nullptr);
        EXPECT_EQ(dvd.GetIFO(-1), nullptr);
        EXPECT_EQ(ifo.CheckedTitleCount, 0);

        // Chain 2 is too short, chain 4 has too few chapters; chain 3 is exactly long enough.
        EXPECT_EQ(TitleNames(ifo), QStringList({"I1_T1_A1", "I1_T1_A2", "I1_T1_A3", "I1_T3"}));
        const TTitle_Data *a1 = ifo.GetTitle(0);
        for (int i = 0; i < 3; ++i) {
            const TTitle_Data *t = ifo.GetTitle(i);
            EXPECT_EQ(t->TitleNumber, 1);
            EXPECT_EQ(t->Angle, i + 1);
            EXPECT_EQ(t->ProgramChain, a1->ProgramChain);
        }
        EXPECT_EQ(ifo.GetTitle(0)->VobIDText, "1,2,5");
        EXPECT_EQ(ifo.GetTitle(1)->VobIDText, "1,3,5");
        EXPECT_EQ(ifo.GetTitle(2)->VobIDText, "1,4,5");
        const TTitle_Data *t3 = ifo.GetTitle(3);
        EXPECT_EQ(t3->TitleNumber, 3);
        EXPECT_EQ(t3->Angle, 0);
        EXPECT_EQ(t3->VobIDText, "7,8");
        EXPECT_EQ(t3->VobIDList, &t3->ProgramChain->VobIds);
        EXPECT_EQ(ifo.GetTitle(4), nullptr);

        // The counter runs over every menu entry, also the one without duration.
        ASSERT_EQ(ifo.MenuList.Count(), 3);
        const struct {
            const char *name;
            int unit;
            int number;
            const char *counter;
        } menus[] = {{"I1_LU1_M1", 1, 1, "1"}, {"I1_LU1_M3", 1, 3, "3"}, {"I1_LU2_M1", 2, 1, "4"}};
        for (int i = 0; i < 3; ++i) {
            const TMenu_Data *m = ifo.GetMenu(i);
            EXPECT_EQ(m->Name, menus[i].name);
            EXPECT_EQ(m->LanguageUnit, menus[i].unit);
            EXPECT_EQ(m->MenuNumber, menus[i].number);
            EXPECT_EQ(m->CounterText, menus[i].counter);
            EXPECT_EQ(m->VobIDText, "20");
        }
        EXPECT_EQ(ifo.GetMenu(3), nullptr);
    }

    // One IFO given directly; a path that is neither folder nor file gives nothing and no error.
    TDVD2mkv single(root + QStringLiteral("/VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_EQ(single.IFOs.Count(), 1);
    EXPECT_TRUE(single.ErrorText.isEmpty());
    TDVD2mkv none(root + QStringLiteral("/missing"));
    EXPECT_EQ(none.IFOs.Count(), 0);
    EXPECT_TRUE(none.ErrorText.isEmpty());
    TDVD2mkv manager(root + QStringLiteral("/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_EQ(manager.IFOs.Count(), 1) << "a file given by name is loaded whatever its name";

    // A disc mounted with lower-case names reads the same.
    const QString lower = testsupport::makeTempDir(QStringLiteral("dvd"));
    QDir().mkpath(lower + QStringLiteral("/video_ts"));
    ASSERT_TRUE(testsupport::writeFile(lower + QStringLiteral("/video_ts/vts_01_0.ifo"), good));
    ASSERT_TRUE(testsupport::writeFile(lower + QStringLiteral("/video_ts/video_ts.ifo"), good));
    TDVD2mkv lowerCase(lower);
    ASSERT_EQ(lowerCase.IFOs.Count(), 1) << lowerCase.ErrorText.toStdString();
    EXPECT_EQ(TitleNames(*lowerCase.GetIFO(0)), QStringList({"I1_T1_A1", "I1_T1_A2", "I1_T1_A3", "I1_T3"}));
}

TEST_F(DvdTitleData, CutAndJoinOnlyInBatchMode)
{
    for (TDiscEditMode mode : {dem1Click, demBatch, demMulti}) {
        TDVD2mkvSettings s;
        s.DVD2mkvMode = mode;
        SetDVD2mkvSettings(s);
        TTitle_Data title;
        EXPECT_EQ(title.CutJoin != nullptr, mode == demBatch) << DiscEditModeName(mode).toStdString();
    }
}

TEST_F(DvdTitleData, VobIDListOfTheMultiTitleOutput)
{
    SetMinimum(1, 1);
    Ifo source;
    // Title 1: VOBs 1, 2, 3. Title 2 shares VOB 1 and ends in VOB 5 of 0.48 s. Title 3 ends in
    // VOB 6 of exactly 1.001 s... as near as frames get: 1 s + 1 frame (1.04 s).
    source.Chains = {
        MakeChain({C(10, 0, 1), C(10, 0, 2), C(10, 0, 3)}, {1}, 30),
        MakeChain({C(10, 0, 1), C(20, 0, 4), C(0, 0, 5, 12)}, {1}, 30),
        MakeChain({C(10, 0, 1), C(1, 0, 6, 1)}, {1}, 11),
        MakeChain({C(10, 0x00, 1), C(11, 0x40, 2), C(12, 0x80, 3), C(13, 0xC0, 4), C(14, 0x00, 5)}, {1}, 35),
    };
    const QString root = WriteDisc({{"VTS_01_0.IFO", BuildIfo(source)}});
    TDVD2mkv dvd(root);
    ASSERT_EQ(dvd.IFOs.Count(), 1) << dvd.ErrorText.toStdString();
    TIFO_Data &ifo = *dvd.GetIFO(0);
    ASSERT_EQ(TitleNames(ifo), QStringList({"I1_T1", "I1_T2", "I1_T3", "I1_T4_A1", "I1_T4_A2", "I1_T4_A3"}));

    // Nothing selected: a failure with a reason, no crash.
    Select(ifo, {});
    EXPECT_FALSE(ifo.BuildVobIDList());
    EXPECT_FALSE(ifo.ErrorText.isEmpty());

    Select(ifo, {0, 1, 2});
    ASSERT_EQ(ifo.SelectedTitles.size(), 3);
    EXPECT_EQ(ifo.GetSelectedTitle(2), ifo.GetTitle(2));
    EXPECT_EQ(ifo.GetSelectedTitle(3), nullptr);
    ASSERT_TRUE(ifo.BuildVobIDList()) << ifo.ErrorText.toStdString();
    EXPECT_TRUE(ifo.ErrorText.isEmpty()) << "the failure before is not carried along";
    EXPECT_EQ(ifo.MainTitle, ifo.GetTitle(0));
    EXPECT_FALSE(ifo.AngleGroup);
    // The short last VOB of title 2 is left out; 1.04 s is not below 1001 ms.
    EXPECT_EQ(VobIDTexts(ifo), QStringList({"1", "2", "3", "4", "6"}));
    EXPECT_EQ(ifo.VobIDText, "1,2,3,4,6");
    const qint64 starts[] = {0, 10 * S, 20 * S, 30 * S, 50 * S};
    for (int i = 0; i < ifo.VobIDs.Count(); ++i) {
        const TDataVobID *v = ifo.GetVobID(i);
        EXPECT_EQ(v->Start, starts[i]) << i;
        EXPECT_EQ(v->End, v->Start + v->Duration) << i;
    }
    EXPECT_EQ(ifo.GetVobID(0)->ProgramChain, nullptr);
    EXPECT_EQ(ifo.GetVobID(3)->ProgramChain, ifo.GetTitle(1)->ProgramChain);
    EXPECT_EQ(ifo.GetVobID(3)->TitleNumberText, "2");
    EXPECT_EQ(ifo.GetVobID(4)->Duration, S + 40000000);

    // 0 keeps every last VobID.
    TDVD2mkvSettings keepAll;
    keepAll.IgnoreLastVobID_Time = 0;
    SetDVD2mkvSettings(keepAll);
    ASSERT_TRUE(ifo.BuildVobIDList());
    EXPECT_EQ(ifo.VobIDText, "1,2,3,4,5,6");
    EXPECT_EQ(ifo.GetVobID(4)->Duration, 480000000);

    // Two angles of one chain form an angle group; each VOB keeps its own cell's duration.
    Select(ifo, {3, 4});
    ASSERT_TRUE(ifo.BuildVobIDList());
    EXPECT_TRUE(ifo.AngleGroup);
    EXPECT_EQ(ifo.VobIDText, "1,2,5,3");
    EXPECT_EQ(ifo.GetVobID(3)->Duration, 12 * S);
    EXPECT_EQ(ifo.GetVobID(3)->AngleText, "2");

    // A later angle leads without a group: its VOBs still take their own durations.
    Select(ifo, {0, 4});
    ifo.SelectedTitles = {ifo.GetTitle(4), ifo.GetTitle(0)};
    ASSERT_TRUE(ifo.BuildVobIDList());
    EXPECT_FALSE(ifo.AngleGroup);
    EXPECT_EQ(ifo.VobIDText, "1,3,5,2");
    EXPECT_EQ(ifo.GetVobID(1)->Duration, 12 * S);
    EXPECT_EQ(ifo.GetVobID(2)->Duration, 14 * S);

    // A VobID its chain has no duration for ends in a failure, not in a read past the list.
    static const QStringList stray = {QStringLiteral("1"), QStringLiteral("99")};
    ifo.GetTitle(4)->VobIDList = &stray;
    Select(ifo, {4});
    EXPECT_FALSE(ifo.BuildVobIDList());
    EXPECT_TRUE(ifo.ErrorText.contains(QStringLiteral("99"))) << ifo.ErrorText.toStdString();
    EXPECT_EQ(ifo.VobIDText, "1");
}

// The failures of the VobID list in German: nothing of them stays English but the data (the
// VobID and the title's name).
TEST_F(DvdTitleData, NoEnglishWordsInTheGermanFailuresOfTheVobIDList)
{
    SetMinimum(1, 1);
    Ifo source;
    source.Chains = {MakeChain({C(10, 0, 1), C(10, 0, 2)}, {1}, 20)};
    const QString root = WriteDisc({{"VTS_01_0.IFO", BuildIfo(source)}});
    TDVD2mkv dvd(root);
    ASSERT_EQ(dvd.IFOs.Count(), 1) << dvd.ErrorText.toStdString();
    TIFO_Data &ifo = *dvd.GetIFO(0);
    SetLanguage(QStringLiteral("ger_def"));
    QStringList failures;
    Select(ifo, {});
    EXPECT_FALSE(ifo.BuildVobIDList());
    failures << ifo.ErrorText;
    static const QStringList strayThird = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("99")};
    ifo.GetTitle(0)->VobIDList = &strayThird;
    Select(ifo, {0});
    EXPECT_FALSE(ifo.BuildVobIDList());
    failures << ifo.ErrorText;
    SetLanguage(QStringLiteral("eng_def"));
    for (const QString &text : failures) {
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(englishwords::EnglishWordsIn(text, {ifo.GetTitle(0)->Name}), QStringList()) << text.toStdString();
    }
    EXPECT_TRUE(failures[1].contains(QStringLiteral("99"))) << failures[1].toStdString();
}

TEST_F(DvdTitleData, StreamListsHoldWhatAllSelectedTitlesShare)
{
    SetMinimum(1, 1);
    Ifo source;
    source.TitleAudio = {AudioRecord(0, 1, "en"), AudioRecord(0, 1, "de")};
    Chain a = MakeChain({C(10, 0, 1)}, {1}, 10);
    a.AudioControl[0] = 0x80;
    a.AudioControl[1] = 0x81;
    a.SubPicControl[0] = 0x81010203; // 0x21 (4:3 and wide), 0x22, 0x23
    Chain b = MakeChain({C(10, 0, 2)}, {1}, 10);
    b.AudioControl[0] = 0x80;
    b.SubPicControl[0] = 0x81010000; // 0x21, 0x20
    source.Chains = {a, b};
    const QString root = WriteDisc({{"VTS_01_0.IFO", BuildIfo(source)}});
    TDVD2mkv dvd(root);
    ASSERT_EQ(dvd.IFOs.Count(), 1) << dvd.ErrorText.toStdString();
    TIFO_Data &ifo = *dvd.GetIFO(0);

    Select(ifo, {0});
    ASSERT_TRUE(ifo.BuildVobIDList());
    ifo.BuildAudioList(false);
    ifo.BuildSubPicList(false);
    EXPECT_EQ(ifo.AudioList, QStringList({"0x80", "0x81"}));
    EXPECT_EQ(ifo.SubPicList, QStringList({"0x21", "0x22", "0x23"}));

    Select(ifo, {0, 1});
    ASSERT_TRUE(ifo.BuildVobIDList());
    ifo.BuildAudioList(false);
    ifo.BuildSubPicList(false);
    EXPECT_EQ(ifo.AudioList, QStringList({"0x80"}));
    EXPECT_EQ(ifo.SubPicList, QStringList({"0x21"}));

    // From the demuxed tracks: every audio and subpicture track after the video, in order.
    TTitle_Data &main = *ifo.MainTitle;
    main.Tracks.Append(std::make_unique<TDataVideo>());
    auto audio = [](const char *stream) {
        auto t = std::make_unique<TDataAudio>();
        t->StreamText = QString::fromLatin1(stream);
        return t;
    };
    main.Tracks.Append(audio("0x81"));
    auto sub = std::make_unique<TDataSubPic>();
    sub->StreamText = QStringLiteral("0x20");
    main.Tracks.Append(std::move(sub));
    main.Tracks.Append(audio("0x80"));
    ifo.BuildAudioList(true);
    ifo.BuildSubPicList(true);
    EXPECT_EQ(ifo.AudioList, QStringList({"0x81", "0x80"}));
    EXPECT_EQ(ifo.SubPicList, QStringList({"0x20"}));
}

TEST_F(DvdTitleData, TrackHelpersOfATitle)
{
    TTitle_Data main;
    auto video = std::make_unique<TDataVideo>();
    video->SourceFile = QStringLiteral("/w/VTS_01_1.VOB");
    video->Identify.Container.OtherFiles = {QStringLiteral("/w/VTS_01_2.VOB"), QStringLiteral("/w/VTS_01_3.VOB")};
    EXPECT_EQ(video->LanguageName, "English");
    EXPECT_EQ(video->LanguageCode, "en");
    EXPECT_EQ(video->TrackID, "0");
    main.Tracks.Append(std::move(video));
    auto audio = [](const char *id, bool selected) {
        auto t = std::make_unique<TDataAudio>();
        t->TrackID = QString::fromLatin1(id);
        t->Selected = selected;
        return t;
    };
    TDataAudio *a1 = static_cast<TDataAudio *>(main.Tracks.Append(audio("1", false)));
    TDataAudio *a2 = static_cast<TDataAudio *>(main.Tracks.Append(audio("2", true)));
    EXPECT_EQ(main.FirstSelectedAudio(), a2);
    EXPECT_EQ(main.AudioByTrackID(1), a1);
    EXPECT_EQ(main.AudioByTrackID(0), nullptr) << "the video is no audio track";
    EXPECT_EQ(main.AudioByTrackID(7), nullptr);
    EXPECT_EQ(a1->Delay, "0");

    // The appended titles follow every move.
    TTitle_Data *other = main.OtherTitles.Append(std::make_unique<TTitle_Data>());
    other->Tracks.Append(std::make_unique<TDataVideo>());
    TDataTrack *o1 = other->Tracks.Append(audio("1", false));
    TDataTrack *o2 = other->Tracks.Append(audio("2", false));
    EXPECT_TRUE(main.MoveTrack(2, 1));
    EXPECT_EQ(main.GetTrack(1), a2);
    EXPECT_EQ(other->GetTrack(1), o2);
    EXPECT_EQ(other->GetTrack(2), o1);
    // A position one list lacks moves nothing anywhere.
    other->Tracks.Delete(2);
    EXPECT_FALSE(main.MoveTrack(1, 2));
    EXPECT_EQ(main.GetTrack(1), a2);
    EXPECT_FALSE(main.MoveTrack(0, 5));

    // The video source for the cut-and-join dialog, worked out once.
    EXPECT_EQ(main.GetVideoFileList(), "\"/w/VTS_01_1.VOB\",\"/w/VTS_01_2.VOB\",\"/w/VTS_01_3.VOB\"");
    TDVD2mkvSettings noVob;
    noVob.VobDemux = false;
    SetDVD2mkvSettings(noVob);
    EXPECT_EQ(main.GetVideoFileList(), "\"/w/VTS_01_1.VOB\",\"/w/VTS_01_2.VOB\",\"/w/VTS_01_3.VOB\"");
    TTitle_Data elementary;
    auto m2v = std::make_unique<TDataVideo>();
    m2v->SourceFile = QStringLiteral("/w/VideoFile.m2v");
    elementary.Tracks.Append(std::move(m2v));
    EXPECT_EQ(elementary.GetVideoFileList(), "/w/VideoFile.m2v");
    TTitle_Data empty;
    EXPECT_EQ(empty.GetVideoFileList(), "");
}

TEST_F(DvdTitleData, FixtureDiscAgreesWithLsdvd)
{
    REQUIRE_TOOL("ffmpeg");
    REQUIRE_TOOL("dvdauthor");
    REQUIRE_TOOL("spumux");
    REQUIRE_TOOL("lsdvd");
    QString log;
    const QString videoTs = discfix::VideoTs(&log);
    ASSERT_FALSE(videoTs.isEmpty()) << log.toStdString();
    QString error;
    const QVector<LsdvdTrack> tracks = RunLsdvd(QFileInfo(videoTs).path(), &error);
    ASSERT_FALSE(tracks.isEmpty()) << error.toStdString();

    // With the default minimum (two minutes) the short titles are left out, the menu is not.
    {
        TDVD2mkv dvd(videoTs);
        ASSERT_EQ(dvd.IFOs.Count(), 1) << dvd.ErrorText.toStdString();
        EXPECT_EQ(dvd.GetIFO(0)->Titles.Count(), 0);
        ASSERT_EQ(dvd.GetIFO(0)->MenuList.Count(), 1);
        EXPECT_EQ(dvd.GetIFO(0)->GetMenu(0)->Name, "I1_LU1_M1");
    }

    SetMinimum(0, 1);
    TDVD2mkv dvd(QFileInfo(videoTs).path());
    ASSERT_EQ(dvd.IFOs.Count(), 1) << dvd.ErrorText.toStdString();
    EXPECT_TRUE(dvd.ErrorText.isEmpty());
    TIFO_Data &ifo = *dvd.GetIFO(0);
    ASSERT_EQ(ifo.Titles.Count(), tracks.size());
    for (int i = 0; i < tracks.size(); ++i) {
        const LsdvdTrack &t = tracks[i];
        SCOPED_TRACE(t.Ttn);
        TTitle_Data *title = ifo.GetTitle(i);
        EXPECT_EQ(title->TitleNumber, t.Ttn);
        EXPECT_EQ(title->Name, QStringLiteral("I%1_T%2").arg(t.Vts).arg(t.Ttn));
        EXPECT_EQ(title->ProgramChain->Programs, t.Chapters.size());
        EXPECT_NEAR(title->ProgramChain->PlaybackTime / 1e9, t.Length, 0.0015);

        Select(ifo, {i});
        ASSERT_TRUE(ifo.BuildVobIDList()) << ifo.ErrorText.toStdString();
        // The VobIDs of a title cover its cells (the chain's own time can differ from their sum).
        qint64 joined = 0;
        for (const TDataVobID *v : ifo.VobIDs)
            joined += v->Duration;
        double cells = 0;
        for (double c : t.Cells)
            cells += c;
        EXPECT_NEAR(joined / 1e9, cells, 0.0015 * t.Cells.size());
        ifo.BuildAudioList(false);
        ifo.BuildSubPicList(false);
        QStringList audio;
        for (const QString &id : ifo.AudioList)
            audio << id.toLower();
        EXPECT_EQ(audio, t.AudioIds);
        // lsdvd names each subpicture stream once; its id is among the chain's stream texts.
        ASSERT_EQ(t.SubIds.size(), title->ProgramChain->SubPicCount);
        for (const QString &id : t.SubIds)
            EXPECT_TRUE(ifo.SubPicList.contains(id, Qt::CaseInsensitive)) << id.toStdString();
    }
    ASSERT_EQ(ifo.MenuList.Count(), 1);
    EXPECT_EQ(ifo.GetMenu(0)->CounterText, "1");
}
