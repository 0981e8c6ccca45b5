// The Blu-ray track editing's rules: node texts, tool and key conditions, converted copies, the
// default subtitle, added subtitle files and title profiles.
#include "base/Texts.h"
#include "disc2mkv/BlurayTrackEdits.h"

#include <gtest/gtest.h>

namespace {

// Filled by position, so {ttyAud} alone gives a selected English track without a name. Language
// and selection come last because few tests change them.
struct TEditTrackSpec
{
    TTrackType Kind = ttyVid;
    const char *Name = "";
    const char *Language = "en";
    bool Selected = true;
};

// A playlist without a disc behind it, holding tracks of the given kinds.
std::unique_ptr<Tmpls_Data> MakePlaylist(std::initializer_list<TEditTrackSpec> specs)
{
    // With neither disc nor parser behind it, the playlist only serves rules that work on the
    // track list.
    auto p = std::make_unique<Tmpls_Data>(nullptr, QStringLiteral("/disc/BDMV/PLAYLIST/00800.mpls"), nullptr);
    for (const TEditTrackSpec &s : specs) {
        auto t = std::make_unique<TTrack_Data>();
        t->Kind = s.Kind;
        t->TrackName = QString::fromUtf8(s.Name);
        t->Language = QString::fromUtf8(s.Language);
        t->Selected = s.Selected;
        // The same fixed text for all tracks, so that a suffix such as " [flac]" on a converted
        // copy is easy to check.
        t->Description = QStringLiteral("desc");
        p->Tracks.Append(std::move(t));
    }
    return p;
}

} // namespace

TEST(BlurayTrackEdits, NodeTextsCarryNameKindNotesAndChannels)
{
    // In audio texts the five x's are replaced by this text; the video and subtitle cases keep
    // them.
    const QString ch = LangComponentText(642);
    struct Case
    {
        const char *What;
        TTrackType Kind;
        TSubPicType Sub;
        bool Core;
        const char *Name;
        QString Expected;
    };
    // The track name comes first, followed by " - ", and notes are added at the end after a comma.
    // External audio and an added subtitle file share note 557, while a forced extract gets 556
    // although its track kind is the same as the added file's.
    const Case cases[] = {
        {"plain video", ttyVid, sptNormal, false, "", "AC3, 2.0 xxxxx"},
        {"named audio", ttyAud, sptNormal, false, "Main", "Main - AC3, 2.0 " + ch},
        {"embedded core", ttyAud, sptNormal, true, "", "AC3, 2.0 " + ch + ", " + LangComponentText(652)},
        {"external audio", ttyAudExtern, sptNormal, false, "", "AC3, 2.0 " + ch + ", " + LangComponentText(557)},
        {"forced extract", ttySubExt, sptForced, false, "", "AC3, 2.0 xxxxx, " + LangComponentText(556)},
        {"added file", ttySubExt, sptExtern, false, "", "AC3, 2.0 xxxxx, " + LangComponentText(557)},
        {"disc subtitle", ttySub, sptNormal, false, "", "AC3, 2.0 xxxxx"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TTrack_Data t;
        t.Kind = c.Kind;
        t.SubPicKind = c.Sub;
        t.IsCore = c.Core;
        t.TrackName = QString::fromUtf8(c.Name);
        EXPECT_EQ(BDTrackNodeText(t, QStringLiteral("AC3, 2.0 xxxxx")), c.Expected);
    }
    // The eac3to number is added in brackets only when there is one.
    TTrack_Data numbered;
    numbered.Kind = ttyAud;
    numbered.Description = QStringLiteral("DTS");
    EXPECT_EQ(BDTrackMainText(numbered), QStringLiteral("DTS"));
    numbered.Eac3toTrackNumber = QStringLiteral("3");
    EXPECT_EQ(BDTrackMainText(numbered), QStringLiteral("DTS [3]"));
}

TEST(BlurayTrackEdits, ConversionAndKeyConditions)
{
    TTrack_Data ac3;
    ac3.Kind = ttyAud;
    ac3.TsMuxeRStreamType = QStringLiteral("AC3");
    TTrack_Data trueHd;
    trueHd.Kind = ttyAud;
    trueHd.TsMuxeRStreamType = QStringLiteral("TRUE-HD");
    TTrack_Data core;
    core.Kind = ttyAud;
    core.IsCore = true;
    core.TsMuxeRStreamType = QStringLiteral("DTS-HD");
    TTrack_Data copy;
    copy.Kind = ttyAudExtern;
    // The codec condition of tsMuxeR holds for the button only.
    EXPECT_FALSE(BDCanConvertAudio(ac3, tettsMuxeR, true));
    // The last argument tells whether the button is asking. AC3 with tsMuxeR is refused there but
    // allowed otherwise, while TRUE-HD passes for the button too.
    EXPECT_TRUE(BDCanConvertAudio(ac3, tettsMuxeR, false));
    EXPECT_TRUE(BDCanConvertAudio(ac3, teteac3to, true));
    EXPECT_TRUE(BDCanConvertAudio(trueHd, tettsMuxeR, true));
    // An embedded core and an external copy are refused even with eac3to and without the button's
    // condition. Neither can be demuxed on its own either.
    EXPECT_FALSE(BDCanConvertAudio(core, teteac3to, false));
    EXPECT_FALSE(BDCanConvertAudio(copy, teteac3to, false));
    EXPECT_FALSE(BDCanDemuxTrack(core));
    EXPECT_TRUE(BDCanDemuxTrack(ac3));
    EXPECT_FALSE(BDCanDemuxTrack(copy));

    TTrack_Data numbered;
    numbered.Kind = ttyAud;
    numbered.Eac3toTrackNumber = QStringLiteral("3");
    // Only the address of the track is stored, so the tracks must outlive the table; here they are
    // locals declared before it.
    auto state = [](bool editing, TTrackEditTool tool, bool prepared, const TTrack_Data *t) {
        TBDTrackKeyState s;
        s.TrackEditing = editing;
        s.Tool = tool;
        s.PlaylistPrepared = prepared;
        s.Track = t;
        return s;
    };
    struct Case
    {
        const char *Action;
        TBDTrackKeyState State;
        bool Allowed;
    };
    // Extracting one track needs no prepared playlist, but extracting all subtitles does. "Audio
    // Convert" with tsMuxeR is allowed for AC3, so the key follows the looser rule and not the
    // button's. The eac3to options need a track with an eac3to number, and the output format is
    // refused while tsMuxeR is the tool. "Cutting" is allowed even with track editing off.
    const Case cases[] = {
        {"Extract Track", state(true, tettsMuxeR, false, nullptr), true},
        {"Extract Tracks", state(false, tettsMuxeR, true, &ac3), false},
        {"Extract All Subs", state(true, tettsMuxeR, false, nullptr), false},
        {"Only Checked Subs", state(true, tettsMuxeR, true, nullptr), true},
        {"Audio Convert", state(true, tettsMuxeR, true, &ac3), true},
        {"Audio Convert", state(true, teteac3to, true, &core), false},
        {"Audio Convert", state(false, teteac3to, true, &ac3), false},
        {"Open eac3to Options", state(true, teteac3to, true, &ac3), false},
        {"Open eac3to Options", state(true, teteac3to, true, &numbered), true},
        {"eac3to Output Format", state(true, tettsMuxeR, true, &numbered), false},
        {"Cutting", state(false, tettsMuxeR, false, nullptr), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Action);
        EXPECT_EQ(BDTrackKeyActionAllowed(QString::fromLatin1(c.Action), c.State), c.Allowed);
    }
    EXPECT_EQ(BDNextAudioFormat(QStringLiteral("flac")), QStringLiteral("m4a"));
    EXPECT_EQ(BDNextAudioFormat(QStringLiteral("wav")), QStringLiteral("ac3"));
}

TEST(BlurayTrackEdits, ConvertingTwiceReusesTheCopy)
{
    auto p = MakePlaylist({{ttyVid}, {ttyAud}, {ttySub}});
    TTrack_Data *source = p->GetTrack(1);
    source->Selected = true;
    source->AudioTargetFormat = QStringLiteral("flac");
    bool created = false;
    // The copy goes directly behind its source, at index 2 and so before the subtitle. The
    // selection moves from the source to the copy, so the audio is not taken twice.
    TTrack_Data *copy = BDPrepareConvertedCopy(*p, *source, teteac3to, created);
    EXPECT_TRUE(created);
    EXPECT_EQ(p->Tracks.IndexOf(copy), 2);
    EXPECT_EQ(source->ConvertedCopy, copy);
    EXPECT_FALSE(source->Selected);
    EXPECT_TRUE(copy->Selected);
    EXPECT_EQ(copy->Kind, ttyAudExtern);
    EXPECT_EQ(copy->Extension, QStringLiteral("flac"));
    EXPECT_EQ(copy->Description, QStringLiteral("desc [flac]"));

    source->AudioTargetFormat = QStringLiteral("ac3");
    // The source remembers its copy through ConvertedCopy, so a second conversion updates that
    // track: the count stays at four and created is set back to false.
    EXPECT_EQ(BDPrepareConvertedCopy(*p, *source, teteac3to, created), copy);
    EXPECT_FALSE(created);
    EXPECT_EQ(p->Tracks.Count(), 4);
    EXPECT_EQ(copy->Description, QStringLiteral("desc [ac3]"));
    // With tsMuxeR the suffix is "[core]" whatever the target format. Each new suffix goes onto
    // the source's description, so suffixes do not pile up.
    EXPECT_EQ(BDPrepareConvertedCopy(*p, *source, tettsMuxeR, created)->Description, QStringLiteral("desc [core]"));

    // Takes the copy out of the list and clears the source's link to it. The local pointer to the
    // copy must not be used after this.
    BDRemoveConvertedCopy(*p, *source);
    EXPECT_EQ(source->ConvertedCopy, nullptr);
    EXPECT_EQ(p->Tracks.Count(), 3);
}

TEST(BlurayTrackEdits, OneDefaultSubtitlePerPlaylist)
{
    auto p = MakePlaylist({{ttySub}, {ttyAud}, {ttySub}, {ttySubExt}});
    TTrack_Data *first = p->GetTrack(0);
    TTrack_Data *second = p->GetTrack(2);
    // The return value is the other subtitle track that lost its default flag, or null if none
    // did. Here no other track had it.
    EXPECT_EQ(BDSetSubtitleDefault(*p, *first, 1), nullptr);
    // Setting the flag on the second subtitle clears it on the first, which is handed back.
    EXPECT_EQ(BDSetSubtitleDefault(*p, *second, 1), first);
    EXPECT_EQ(first->DefaultFlag, 0);
    EXPECT_EQ(second->DefaultFlag, 1);
    // A value other than 1 takes no flag from another track, so nothing is handed back.
    EXPECT_EQ(BDSetSubtitleDefault(*p, *second, 2), nullptr);
    EXPECT_EQ(second->DefaultFlag, 2);
}

TEST(BlurayTrackEdits, AddedSubtitleFiles)
{
    TDisc2mkvSettings s;
    s.LngIETF_Chaps_Tags = QStringLiteral("de");
    // An undetermined default becomes flag 2 on the new track, and btTrue for compression becomes
    // 1, as checked in the loop.
    s.PreTrackFlagDefault = btUndetermined;
    s.PreTrackFlagCompress = btTrue;
    // An identification without tracks, as opposed to the one below with a single French track.
    TIdentifyJSONContent none;
    TIdentifyJSONContent french;
    french.Tracks.append(TIdentifyTrack());
    french.Tracks.first().Language = QStringLiteral("fre");
    struct Case
    {
        const char *File;
        const TIdentifyJSONContent *Identify;
        const char *Language;
        const char *Text;
    };
    // For idx and usf the language comes from the identification, with "fre" shortened to "fr" and
    // "und" when there is no track. The other types take the language from the settings, so the
    // srt stays "de" even with the French identification. The extension is matched without regard
    // to case, and an unknown one gives an empty description but still a track.
    const Case cases[] = {
        {"/s/a.srt", &french, "de", "Subtitle Ripper-srt"},
        {"/s/a.IDX", &none, "und", "VobSub-idx"},
        {"/s/a.idx", &french, "fr", "VobSub-idx"},
        {"/s/a.usf", &none, "und", "Universal Subtitle Format-usf"},
        {"/s/a.ass", &none, "de", "Advanced Substation Alpha-ass"},
        {"/s/a.txt", &none, "de", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.File);
        const auto t = BDSubtitleFileTrack(QString::fromLatin1(c.File), *c.Identify, s);
        EXPECT_EQ(t->Language, QString::fromLatin1(c.Language));
        EXPECT_EQ(t->Description, QString::fromLatin1(c.Text));
        EXPECT_EQ(t->Kind, ttySubExt);
        EXPECT_EQ(t->SubPicKind, sptExtern);
        EXPECT_EQ(t->TrackID, QStringLiteral("0"));
        EXPECT_TRUE(t->Selected);
        EXPECT_EQ(t->DefaultFlag, 2);
        EXPECT_EQ(t->Compression, 1);
    }
    s.PreTrackFlagDefault = btTrue;
    // Unlike compression, where btTrue gave 1, a default setting of btTrue gives an added file
    // flag 0.
    EXPECT_EQ(BDSubtitleFileTrack(QStringLiteral("/s/a.sup"), none, s)->DefaultFlag, 0);
    EXPECT_EQ(BDSubtitleFileTrack(QStringLiteral("/s/a.sup"), none, s)->Extension, QStringLiteral("sup"));

    // The empty subtitle goes before the first subtitle track, or last without one.
    EXPECT_EQ(BDEmptySubtitlePosition(*MakePlaylist({{ttyVid}, {ttyAud}})), 2);
    // An external subtitle counts as the first one too. The playlist made here lives until the end
    // of the statement, so the reference passed on stays valid during the call.
    EXPECT_EQ(BDEmptySubtitlePosition(*MakePlaylist({{ttyVid}, {ttyAud}, {ttySubExt}, {ttySub}})), 2);
}

TEST(BlurayTrackEdits, ProfilesFromAndOntoTheSelectedTracks)
{
    auto p = MakePlaylist({{ttyVid, "Film"}, {ttyAud, "", "de", false}, {ttyAudExtern, "Stereo"}, {ttySub, "", "fr"}});
    p->GetTrack(2)->Delay = QStringLiteral("-40");
    // The profile stores this undetermined flag as 255, and applying the profile turns it back
    // into 2.
    p->GetTrack(3)->DefaultFlag = 2;
    p->GetTrack(3)->Compression = 1;
    p->GetTrack(3)->Forced = true;
    const auto detailed = BDProfileFromTracks(*p, QStringLiteral("New"), true);
    // Four tracks give three entries, since the unselected German audio is left out. Kinds shrink
    // to 0 for video, 1 for audio and 2 for subtitles, so an external audio track is stored as
    // plain audio.
    ASSERT_EQ(detailed->Count(), 3);
    EXPECT_EQ(detailed->Name, QStringLiteral("New"));
    EXPECT_EQ(detailed->GetTrack(0)->Kind, 0);
    EXPECT_EQ(detailed->GetTrack(0)->Name, QStringLiteral("Film"));
    EXPECT_EQ(detailed->GetTrack(1)->Kind, 1);
    EXPECT_EQ(detailed->GetTrack(1)->Delay, QStringLiteral("-40"));
    EXPECT_EQ(detailed->GetTrack(2)->Kind, 2);
    EXPECT_EQ(detailed->GetTrack(2)->Default, 255);
    EXPECT_EQ(detailed->GetTrack(2)->Compression, 1);
    EXPECT_TRUE(detailed->GetTrack(2)->Forced);
    // Without the detailed option the delay is not taken along.
    EXPECT_TRUE(BDProfileFromTracks(*p, QStringLiteral("Ref"), false)->GetTrack(1)->Delay.isEmpty());

    // Applied to another title: kinds map, the unselected track is passed over.
    auto other = MakePlaylist({{ttyVid}, {ttyAud, "", "ja", false}, {ttyAud, "", "en"}, {ttySubExt, "", "en"}});
    // The entries are matched in order to the selected tracks: video to index 0, audio to index 2
    // past the unselected Japanese track, and the subtitle to index 3, where an external subtitle
    // is accepted.
    ASSERT_TRUE(BDApplyProfile(*other, *detailed));
    EXPECT_EQ(other->GetTrack(0)->TrackName, QStringLiteral("Film"));
    EXPECT_EQ(other->GetTrack(1)->Language, QStringLiteral("ja"));
    EXPECT_EQ(other->GetTrack(2)->TrackName, QStringLiteral("Stereo"));
    EXPECT_EQ(other->GetTrack(2)->Delay, QStringLiteral("-40"));
    EXPECT_EQ(other->GetTrack(3)->Language, QStringLiteral("fr"));
    EXPECT_EQ(other->GetTrack(3)->DefaultFlag, 2);
    EXPECT_EQ(other->GetTrack(3)->Compression, 1);
    EXPECT_TRUE(other->GetTrack(3)->Forced);

    // Tracks run out before the profile does: failure, the changes so far stay.
    auto shorter = MakePlaylist({{ttyVid}, {ttyAud, "", "en"}});
    // Three entries meet two tracks, so the subtitle entry finds none.
    EXPECT_FALSE(BDApplyProfile(*shorter, *detailed));
    EXPECT_EQ(shorter->GetTrack(0)->TrackName, QStringLiteral("Film"));
    EXPECT_EQ(shorter->GetTrack(1)->TrackName, QStringLiteral("Stereo"));

    // A kind that does not match stops the walk there.
    auto mismatch = MakePlaylist({{ttyVid}, {ttySub, "", "en"}, {ttyAud}});
    // The audio entry meets the subtitle at index 1 and the walk ends. The audio track at index 2
    // would match but is not tried, so its name stays empty.
    EXPECT_FALSE(BDApplyProfile(*mismatch, *detailed));
    EXPECT_EQ(mismatch->GetTrack(0)->TrackName, QStringLiteral("Film"));
    EXPECT_EQ(mismatch->GetTrack(1)->Language, QStringLiteral("en"));
    EXPECT_TRUE(mismatch->GetTrack(2)->TrackName.isEmpty());
}
