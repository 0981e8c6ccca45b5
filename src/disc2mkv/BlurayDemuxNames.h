#pragma once
// The names of everything the Blu-ray demux steps write into a playlist's work folder, and
// tsMuxeR's job file "demux.meta". Pure functions over a track's fields, so the page can show
// the names the worker will use and the tests can check them without a tool.
//
// Descriptions, languages and clip names come from tools and from the disc: whatever they hold,
// no name built here leaves the work folder (no "\", "/" or ":" gets into a name) and a clip
// name that is not plain letters and digits builds no name at all.
#include "disc2mkv/BlurayPlaylistData.h"

#include <QString>
#include <QStringList>

// The description with its first "xxxxx" (any case) made "Ch", then "\", "/" and ":" made "_".
QString CleanTrackDescription(const QString &description);
// The description with only "\", "/" and ":" made "_".
QString SafeTrackDescription(const QString &description);
// "[" + kind + number (two digits at least) + "] ".
QString TrackLabel(const QString &eac3toNumber, const QString &kind);

// eac3to takes the core of an audio track: "-core" among its options and a core description.
bool CoreTaken(const TTrack_Data &track);
// The extension eac3to writes an audio track with: "dts" or "ac3" when the core is taken.
QString Eac3toAudioExtension(const TTrack_Data &track);
// The description an audio track's name and its demuxed copy carry (the core's when taken).
QString AudioNameDescription(const TTrack_Data &track);

// A clip name from a playlist: one to five ASCII letters or digits.
bool IsSafeClipName(const QString &clip);
bool AreSafeClipNames(const QStringList &clips);

namespace bdnames {

inline const QString DemuxMeta = QStringLiteral("demux.meta");
inline const QString SubtitlesLog = QStringLiteral("Sups_Log.txt");
inline const QString DemuxLog = QStringLiteral("Demux_Log.txt");

// eac3to, one track by its kind (video, audio or subtitle).
QString Eac3toSubtitleFile(const QString &work, const TTrack_Data &track);
QString Eac3toVideoFile(const QString &work, const TTrack_Data &track);
QString Eac3toAudioFile(const QString &work, const TTrack_Data &track);
// eac3to, a track of the all-selected-tracks demux, by its kind (audio keeps its own
// description in the name even when the core is taken).
QString Eac3toTrackFile(const QString &work, const TTrack_Data &track);
QString Eac3toConvertedAudioFile(const QString &work, const TTrack_Data &track);
// The log eac3to writes beside a written file: subtitles keep ".sup" in it, the others drop
// their extension.
QString Eac3toLogFile(const QString &work, const QString &writtenFile, bool subtitle);
// The "-log=" argument: the double quotes are part of it.
QString Eac3toLogArgument(const QString &logFile);

// tsMuxeR's final names.
QString TsMuxeRSubtitleFile(const QString &work, const TTrack_Data &track);
QString TsMuxeRTrackFile(const QString &work, const TTrack_Data &track);
QString TsMuxeRTracksFile(const QString &work, const TTrack_Data &track);
QString TsMuxeRConvertedAudioFile(const QString &work, const TTrack_Data &track);
// The name tsMuxeR itself gives a stream: work + "/" + clips joined by "+" + ".track_" + PID
// + "." + extension. Empty when a clip name is not safe.
QString TsMuxeROwnFile(const QString &work, const QStringList &clips, const QString &pid,
                       const QString &extension);

// BDSup2Sub's forced-only extract of a subtitle file.
QString ForcedExtractFile(const QString &subtitleFile);
// The export BDSup2Sub's own window leaves beside a subtitle file.
QString EditExportFile(const QString &subtitleFile);

} // namespace bdnames

// tsMuxeR's down-conversion of an audio stream type: the option for "demux.meta" and the
// extension of the result (both empty when the type is not converted).
struct TTsMuxeRConversion
{
    QString Option;    // ", down-to-ac3" ...
    QString Extension; // ".ac3" ...
};
TTsMuxeRConversion TsMuxeRConversion(const QString &streamType);

// One stream line of "demux.meta": codec id, clip list, the option, ", track=" + PID.
QString DemuxMetaLine(const QString &codecID, const QString &clipList, const QString &pid,
                      const QString &option = QString());
// The whole file: "MUXOPT --demux" and the stream lines, one per line.
QString DemuxMetaText(const QStringList &streamLines);
