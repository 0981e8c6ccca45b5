/*
 * Turns the fields of a track into the full paths that the eac3to, tsMuxeR and BDSup2Sub steps
 * use, and builds the text of tsMuxeR's job file. Text fields pass through Part or one of the
 * description functions before they are joined behind the work folder, which itself goes in
 * unchanged. Nothing here touches the disk or keeps state, so the same fields give the same path
 * whoever asks and in whatever order. An empty path means that no name could be built, and callers
 * have to check for it.
 */
#include "BlurayDemuxNames.h"

#include "sources/tools/eac3to.h"
#include "sources/tools/tsMuxeR.h"

namespace {

// Each character is swapped one for one, so "5/1: a" becomes "5_1_ a" and the length stays the
// same.
QString WithoutPathCharacters(QString text)
{
    for (QChar c : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        text.replace(c, QLatin1Char('_'));
    return text;
}

// Tool texts that have no business in a name: the same three characters.
QString Part(const QString &text) { return WithoutPathCharacters(text); }

QString Eac3toSubtitleName(const TTrack_Data &t)
{
    // Subtitle descriptions are taken as they are, except for what would leave the folder.
    return TrackLabel(t.Eac3toTrackNumber, QStringLiteral("s")) + Part(t.Language) + QStringLiteral(", ")
           + Part(t.Description) + QStringLiteral(".sup");
}

} // namespace

QString CleanTrackDescription(const QString &description)
{
    QString d = description;
    // Only the first run counts, and five characters are replaced whatever follows them: "6xxxxx
    // 48/24" ends as "6Ch 48_24", and seven x in a row leave "Chxx".
    const qsizetype at = d.indexOf(QLatin1String("xxxxx"), 0, Qt::CaseInsensitive);
    if (at >= 0)
        d.replace(at, 5, QStringLiteral("Ch"));
    return WithoutPathCharacters(d);
}

QString SafeTrackDescription(const QString &description) { return WithoutPathCharacters(description); }

QString TrackLabel(const QString &eac3toNumber, const QString &kind)
{
    QString label;
    FormatTrackLabel(label, eac3toNumber, kind);
    return label;
}

bool CoreTaken(const TTrack_Data &track)
{
    // The second condition keeps a name from getting a blank description. Extension and
    // description both depend on this one test, so in Eac3toAudioFile they switch to the core
    // together.
    return track.Eac3toOptions.contains(QLatin1String("-core")) && !track.CoreDescription.isEmpty();
}

QString Eac3toAudioExtension(const TTrack_Data &track)
{
    if (!CoreTaken(track))
        return track.Extension;
    // "dtsma" gives "dts", while an extension without a lower-case "dts" in it, such as "thd",
    // gives "ac3".
    return track.Extension.contains(QLatin1String("dts")) ? QStringLiteral("dts") : QStringLiteral("ac3");
}

QString AudioNameDescription(const TTrack_Data &track)
{
    return CoreTaken(track) ? track.CoreDescription : track.Description;
}

bool IsSafeClipName(const QString &clip)
{
    if (clip.isEmpty() || clip.size() > 5)
        return false;
    // The ASCII limit is needed beside isLetterOrNumber, which also accepts letters such as "é".
    for (QChar c : clip)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

bool AreSafeClipNames(const QStringList &clips)
{
    for (const QString &c : clips)
        if (!IsSafeClipName(c))
            return false;
    // An empty list passes the loop untested, so it is refused here.
    return !clips.isEmpty();
}

namespace bdnames {

QString Eac3toSubtitleFile(const QString &work, const TTrack_Data &track)
{
    return work + QLatin1Char('/') + Eac3toSubtitleName(track);
}

QString Eac3toVideoFile(const QString &work, const TTrack_Data &track)
{
    return work + QLatin1Char('/') + TrackLabel(track.Eac3toTrackNumber, QStringLiteral("v"))
           + SafeTrackDescription(track.Description) + QLatin1Char('.') + Part(track.Extension);
}

QString Eac3toAudioFile(const QString &work, const TTrack_Data &track)
{
    // With the core taken, extension "dtsma" and core description "DTS, 5.1", an English track's
    // name ends in "English, DTS, 5.1.dts".
    return work + QLatin1Char('/') + TrackLabel(track.Eac3toTrackNumber, QStringLiteral("a")) + Part(track.Language)
           + QStringLiteral(", ") + CleanTrackDescription(AudioNameDescription(track)) + QLatin1Char('.')
           + Part(Eac3toAudioExtension(track));
}

// Audio is spelled out here because Eac3toAudioFile would put in the core's description. The
// extension still follows the core. A track of another kind gets an empty path.
QString Eac3toTrackFile(const QString &work, const TTrack_Data &track)
{
    switch (track.Kind) {
    case ttyVid:
        return Eac3toVideoFile(work, track);
    case ttyAud:
        // The all-at-once name keeps the track's own description, also when the core is taken.
        return work + QLatin1Char('/') + TrackLabel(track.Eac3toTrackNumber, QStringLiteral("a"))
               + Part(track.Language) + QStringLiteral(", ") + CleanTrackDescription(track.Description)
               + QLatin1Char('.') + Part(Eac3toAudioExtension(track));
    case ttySub:
        return Eac3toSubtitleFile(work, track);
    default:
        return QString();
    }
}

QString Eac3toConvertedAudioFile(const QString &work, const TTrack_Data &track)
{
    return work + QLatin1Char('/') + TrackLabel(track.Eac3toTrackNumber, QStringLiteral("a")) + Part(track.Language)
           + QStringLiteral(", ") + CleanTrackDescription(track.Description) + QLatin1Char('.')
           + Part(track.AudioTargetFormat);
}

QString Eac3toLogFile(const QString &work, const QString &writtenFile, bool subtitle)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
    QString name = writtenFile.mid(writtenFile.lastIndexOf(QLatin1Char('/')) + 1);
    if (!subtitle) {
        // Only the last dot is cut, so "DTS 5.1.dts" becomes "DTS 5.1_Log.txt".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    return work + QLatin1Char('/') + name + QStringLiteral("_Log.txt");
}

QString Eac3toLogArgument(const QString &logFile)
{
    return QStringLiteral("-log=\"") + logFile + QLatin1Char('"');
}

QString TsMuxeRSubtitleFile(const QString &work, const TTrack_Data &track)
{
    // The PID keeps apart two subtitles with the same language and description.
    return work + QLatin1Char('/') + Part(track.Language) + QStringLiteral(", ") + Part(track.Description)
           + QStringLiteral("_track_") + Part(track.PID) + QStringLiteral(".sup");
}

QString TsMuxeRTrackFile(const QString &work, const TTrack_Data &track)
{
    return work + QLatin1Char('/') + CleanTrackDescription(track.Description) + QStringLiteral("_track_")
           + Part(track.PID) + QLatin1Char('.') + Part(track.Extension);
}

QString TsMuxeRTracksFile(const QString &work, const TTrack_Data &track)
{
    QString part;
    switch (track.Kind) {
    case ttyVid:
        part = SafeTrackDescription(track.Description);
        break;
    case ttyAud:
        part = Part(track.Language) + QStringLiteral(", ") + CleanTrackDescription(track.Description);
        break;
    case ttySub:
        part = Part(track.Language) + QStringLiteral(", ") + Part(track.Description);
        break;
    default:
        return QString();
    }
    return work + QLatin1Char('/') + part + QStringLiteral("_track_") + Part(track.PID) + QLatin1Char('.')
           + Part(track.Extension);
}

QString TsMuxeRConvertedAudioFile(const QString &work, const TTrack_Data &track)
{
    // The extension brings its own dot, so none is added here. Only stream types that
    // TsMuxeRConversion knows supply one.
    return work + QLatin1Char('/') + CleanTrackDescription(track.Description) + QLatin1Char('_') + Part(track.Language)
           + QStringLiteral("_track_") + Part(track.PID) + TsMuxeRConversion(track.TsMuxeRStreamType).Extension;
}

QString TsMuxeROwnFile(const QString &work, const QStringList &clips, const QString &pid, const QString &extension)
{
    // Clip names are refused, not altered, because a changed name would no longer match the file
    // tsMuxeR wrote.
    if (!AreSafeClipNames(clips))
        return QString();
    QString name;
    BuildDemuxFileName(name, clips, Part(pid), Part(extension));
    return work + QLatin1Char('/') + name;
}

QString ForcedExtractFile(const QString &subtitleFile)
{
    // Four is the length of ".sup": "a.sup" becomes "a_forced.sup". chopped must not be asked for
    // more than the string holds, hence qMin.
    return subtitleFile.chopped(qMin<qsizetype>(4, subtitleFile.size())) + QStringLiteral("_forced.sup");
}

QString EditExportFile(const QString &subtitleFile)
{
    return subtitleFile.chopped(qMin<qsizetype>(4, subtitleFile.size())) + QStringLiteral("_exp.sup");
}

} // namespace bdnames

TTsMuxeRConversion TsMuxeRConversion(const QString &streamType)
{
    // The match is exact, case included. Options start with a comma so that DemuxMetaLine can
    // append them directly, and an empty one leaves no trace.
    if (streamType == QLatin1String("TRUE-HD") || streamType == QLatin1String("E-AC3 (DD+)"))
        return {QStringLiteral(", down-to-ac3"), QStringLiteral(".ac3")};
    if (streamType == QLatin1String("DTS-HD"))
        return {QStringLiteral(", down-to-dts"), QStringLiteral(".dts")};
    return {};
}

QString DemuxMetaLine(const QString &codecID, const QString &clipList, const QString &pid, const QString &option)
{
    // The clip list goes in as given, so any quotes it needs must already be there.
    return codecID + QStringLiteral(", ") + clipList + option + QStringLiteral(", track=") + pid;
}

QString DemuxMetaText(const QStringList &streamLines)
{
    // The MUXOPT line comes first, and every line ends in a line break, the last one too.
    QString text = QStringLiteral("MUXOPT --demux\n");
    for (const QString &l : streamLines)
        text += l + QLatin1Char('\n');
    return text;
}
