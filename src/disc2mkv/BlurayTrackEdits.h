#pragma once
// The Blu-ray page's track editing without a window: the texts of a track node, which tools a
// focused track may use, the key actions' conditions, the converted copy of an audio track,
// the default-subtitle rule, tracks for added subtitle files, the audio formats of eac3to and
// the title profiles built from and applied to a playlist's tracks. The page (disc2mkv/ui)
// calls these and redraws its tree.
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscTitleProfiles.h"

#include <QString>
#include <QStringList>

#include <memory>

// ---- texts ----------------------------------------------------------------------------------

// The main text a disc track's node starts with: its description, and " [n]" when eac3to
// numbered it.
QString BDTrackMainText(const TTrack_Data &track);
// Column 1 of a track node: name and main text, then the kind's notes (forced, external,
// embedded); the channel placeholder of audio descriptions is spelled out.
QString BDTrackNodeText(const TTrack_Data &track, const QString &mainText);

// ---- tools and key actions ------------------------------------------------------------------

// A track whose audio is only the core part of another track of the playlist.
inline bool BDIsEmbedded(const TTrack_Data &track) { return track.Kind == ttyAud && track.IsCore; }
// Whether the conversion tools serve a focused track. The codec condition of tsMuxeR applies to
// the button only (button false: the key action's check).
bool BDCanConvertAudio(const TTrack_Data &track, TTrackEditTool tool, bool button);
// Whether a single track may be demuxed.
bool BDCanDemuxTrack(const TTrack_Data &track);

// What the track key actions look at.
struct TBDTrackKeyState
{
    bool TrackEditing = false;
    TTrackEditTool Tool = tettsMuxeR;
    bool PlaylistPrepared = false; // the current playlist's tracks are prepared
    const TTrack_Data *Track = nullptr; // the current track, if any
};
// Whether a key action of the track editing may run; true for actions it has no condition for.
bool BDTrackKeyActionAllowed(const QString &action, const TBDTrackKeyState &state);

// ---- edits ----------------------------------------------------------------------------------

// The audio formats eac3to converts to, in the combo's order.
const QStringList &BDAudioFormats();
// The format after current, from the last back to the first (the first for an unknown one).
QString BDNextAudioFormat(const QString &current);

// Check state of the tri-state boxes: 0 unchecked, 1 checked, 2 greyed.
// Sets a subtitle track's default value. When it becomes 1, the first other subtitle track
// of the playlist that is default loses it; answers that track (nullptr when none).
TTrack_Data *BDSetSubtitleDefault(Tmpls_Data &playlist, TTrack_Data &track, int value);

// The copy an audio conversion of source writes into: made right after the source in the
// track list, or the existing one reused, and filled for this run. The source is unselected.
// created tells whether it is new.
TTrack_Data *BDPrepareConvertedCopy(Tmpls_Data &playlist, TTrack_Data &source, TTrackEditTool tool,
                                    bool &created);
// A failed conversion: the copy leaves the track list and the source forgets it.
void BDRemoveConvertedCopy(Tmpls_Data &playlist, TTrack_Data &source);

// ---- added subtitle files -------------------------------------------------------------------

// The node text of a subtitle file by its extension (any case); empty for unknown ones.
QString BDSubtitleFileText(const QString &extension);
// The track of an added subtitle file, identified by mkvmerge.
std::unique_ptr<TTrack_Data> BDSubtitleFileTrack(const QString &file, const TIdentifyJSONContent &identify,
                                                 const TDisc2mkvSettings &settings);
// Where the empty subtitle goes: before the playlist's first subtitle track, else at the end.
int BDEmptySubtitlePosition(const Tmpls_Data &playlist);

// ---- title profiles -------------------------------------------------------------------------

// Profile kind of a track: 0 video, 1 audio, 2 subtitle.
quint8 BDProfileKind(const TTrack_Data &track);
// A profile of the playlist's selected tracks (with details: delay and flags).
std::unique_ptr<TTitleProfile> BDProfileFromTracks(const Tmpls_Data &playlist, const QString &name, bool details);
// Applies a profile to the selected tracks in order. False when a kind does not match or the
// tracks run out before the profile does; the tracks changed until then keep their changes.
bool BDApplyProfile(Tmpls_Data &playlist, const TTitleProfile &profile);
