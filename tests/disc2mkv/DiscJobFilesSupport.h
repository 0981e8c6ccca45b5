/*
 * Builds test input in two steps: an add function appends one track with typical identification
 * data to a list, and the test then changes single fields through the returned pointer. The list
 * takes ownership of the track, so that pointer is only borrowed. The fixture works on the
 * program's global settings, which outlive a test, and its helpers change single values on top of
 * whatever is set at that moment. For a DVD title read from a VOB, the video has to be added first
 * and is then extended with the VOB's audio tracks.
 */
#pragma once
// Track data of DVD titles and Blu-ray playlists built by hand for the job-file tests, and a
// guard that gives every test the settings' defaults.
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DvdTitleData.h"
#include "sources/tools/MKVToolNix.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace jobfix {

class JobFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Static and callable from a test body, because a test that loops over several cases gets
    // SetUp only once and has to reset between the cases itself.
    static void Reset()
    {
        SetDisc2mkvSettings(TDisc2mkvSettings());
        SetDVD2mkvSettings(TDVD2mkvSettings());
        SetBD2mkvSettings(TBD2mkvSettings());
        SetNoLanguageIETF(false);
    }
    // Changes a copy of the current settings and stores it back, so several calls add up until the
    // next Reset.
    static void Disc(const std::function<void(TDisc2mkvSettings &)> &change)
    {
        TDisc2mkvSettings s = Disc2mkvSettings();
        change(s);
        SetDisc2mkvSettings(s);
    }
    static void Dvd(bool vobDemux, TDiscEditMode mode)
    {
        TDVD2mkvSettings s = DVD2mkvSettings();
        s.VobDemux = vobDemux;
        s.DVD2mkvMode = mode;
        SetDVD2mkvSettings(s);
    }
    static void Bluray(TDiscEditMode mode)
    {
        TBD2mkvSettings s = BD2mkvSettings();
        s.BDEditMode = mode;
        SetBD2mkvSettings(s);
    }
};

// The number counts from one while the ID counts from zero: ID 0 gives number 1.
inline TIdentifyTrack IdTrack(int id, const char *type, const char *codec)
{
    TIdentifyTrack t;
    t.ID = id;
    t.TrackType = QString::fromLatin1(type);
    t.Codec = QString::fromLatin1(codec);
    t.Number = quint64(id + 1);
    return t;
}

// Container type 11 is the one type here that is marked as not providing timestamps; the other
// types passed in are marked as providing them.
inline TIdentifyJSONContent Identified(const QString &file, int containerType, QList<TIdentifyTrack> tracks)
{
    TIdentifyJSONContent c;
    c.FileName = file;
    c.Container.ContainerTypeID = containerType;
    c.Container.IsProvidingTimestamps = containerType != 11;
    c.Tracks = std::move(tracks);
    return c;
}

// DVD track data as the PgcDemux log reader leaves them; the identification names the file.
inline TDataVideo *AddVideo(TDataTrackList &tracks, const QString &file, const QString &name = QString())
{
    auto v = std::make_unique<TDataVideo>();
    v->SourceFile = file;
    v->TrackName = name;
    TIdentifyTrack t = IdTrack(0, "video", "MPEG-1/2");
    t.PixelDimensions = QStringLiteral("720x576");
    t.DisplayDimensions = QStringLiteral("1024x576");
    t.StreamID = QStringLiteral("224");
    v->Identify = Identified(file, 11, {t});
    return static_cast<TDataVideo *>(tracks.Append(std::move(v)));
}

// The given ID goes only into TrackID; the identified track keeps ID 0. A format other than DTS is
// identified as AC-3 with container type 0, and that includes LPCM.
inline TDataAudio *AddAudio(TDataTrackList &tracks, const QString &id, const QString &language,
                            const QString &format, bool selected, const QString &file, const QString &delay = "0")
{
    auto a = std::make_unique<TDataAudio>();
    a->TrackID = id;
    a->LanguageCode = language;
    a->Format = format;
    a->Selected = selected;
    a->SourceFile = file;
    a->Delay = delay;
    TIdentifyTrack t = IdTrack(0, "audio", format == "DTS" ? "DTS" : "AC-3");
    t.AudioChannels = 6;
    t.AudioSamplingFrequency = 48000;
    a->Identify = Identified(file, format == "DTS" ? 8 : 0, {t});
    return static_cast<TDataAudio *>(tracks.Append(std::move(a)));
}

// The file goes into ConvertedFile, not into SourceFile as for video and audio.
inline TDataSubPic *AddSubPic(TDataTrackList &tracks, const QString &language, bool selected,
                              const QString &file, TSubPicType kind = sptNormal)
{
    auto s = std::make_unique<TDataSubPic>();
    s->TrackID = QStringLiteral("0");
    s->LanguageCode = language;
    s->Selected = selected;
    s->SubPicKind = kind;
    s->ConvertedFile = file;
    s->Identify = Identified(file, 19, {IdTrack(0, "subtitles", "VobSub")});
    return static_cast<TDataSubPic *>(tracks.Append(std::move(s)));
}

// A VOB as mkvmerge identifies it: video 0 and one audio track per id.
inline void MakeVob(TDataVideo &video, const QStringList &otherFiles, const QList<int> &audioIDs)
{
    // Starts from the tracks the video already has, so AddVideo must run first, and a second call
    // would add the audio tracks again.
    QList<TIdentifyTrack> tracks = video.Identify.Tracks;
    for (int id : audioIDs) {
        TIdentifyTrack t = IdTrack(id, "audio", "AC-3");
        t.AudioChannels = 2;
        t.AudioSamplingFrequency = 48000;
        t.StreamID = QStringLiteral("189");
        // The sub-stream number follows from the ID: audio ID 1 gives 128, ID 2 gives 129 and ID
        // 10 gives 137.
        t.SubStreamID = QString::number(127 + id);
        tracks << t;
    }
    // This replaces the whole identification, so the further files must be set afterwards or they
    // would be lost.
    video.Identify = Identified(video.SourceFile, 11, tracks);
    video.Identify.Container.OtherFiles = otherFiles;
}

inline TTrack_Data *AddBDTrack(Tmpls_Data &p, TTrackType kind, const QString &id, const QString &language,
                               bool selected)
{
    auto t = std::make_unique<TTrack_Data>();
    t->Kind = kind;
    t->TrackID = id;
    t->Language = language;
    t->Selected = selected;
    return p.Tracks.Append(std::move(t));
}

// An external track is its own input file, hence track ID 0, and it is selected from the start.
// The file name overwrites the one in the identification, so callers may pass an empty name or an
// empty identification.
inline TTrack_Data *AddBDExternal(Tmpls_Data &p, TTrackType kind, const QString &file, const QString &extension,
                                  const QString &language, TIdentifyJSONContent identify)
{
    TTrack_Data *t = AddBDTrack(p, kind, QStringLiteral("0"), language, true);
    t->FileName = file;
    t->Extension = extension;
    identify.FileName = file;
    t->Identify = std::move(identify);
    return t;
}

} // namespace jobfix
