/*
 * Answers the questions a track list raises and carries out its edits: node texts, which actions a
 * track allows, default flags, converted copies, external subtitle tracks and title profiles. The
 * functions keep no state of their own; they read or change the track and playlist handed in. New
 * tracks enter the playlist's owning list only for audio conversions, while a new subtitle track
 * goes to the caller as a unique_ptr. Profiles are matched by position among the selected tracks,
 * so the list order ties saving to applying.
 */
#include "disc2mkv/BlurayTrackEdits.h"

#include "base/Texts.h"
#include "langtags/LegacyLanguages.h"

#include <QFileInfo>

// The eac3to number follows in brackets once it is known: "DTS" with number "3" gives "DTS [3]".
QString BDTrackMainText(const TTrack_Data &track)
{
    if (track.Eac3toTrackNumber.isEmpty())
        return track.Description;
    return track.Description + QStringLiteral(" [") + track.Eac3toTrackNumber + QLatin1Char(']');
}

// Puts a non-empty track name before the main text with " - " between them, then appends the
// remarks that apply, each after a comma.
QString BDTrackNodeText(const TTrack_Data &track, const QString &mainText)
{
    QString text = track.TrackName.isEmpty() ? mainText : track.TrackName + QStringLiteral(" - ") + mainText;
    // Must come before the next branch, which accepts every ttySubExt and would give a forced one
    // the general text.
    if (track.Kind == ttySubExt && track.SubPicKind == sptForced)
        text += QStringLiteral(", ") + LangComponentText(556);
    else if (track.Kind == ttySubExt || track.Kind == ttyVidExtern || track.Kind == ttyAudExtern)
        text += QStringLiteral(", ") + LangComponentText(557);
    if (track.Kind == ttyAud || track.Kind == ttyAudExtern)
        text.replace(QLatin1String("xxxxx"), LangComponentText(642));
    if (BDIsEmbedded(track))
        text += QStringLiteral(", ") + LangComponentText(652);
    return text;
}

// Only disc audio that is not embedded qualifies, so a converted copy (ttyAudExtern) can't be
// converted again. The stream type matters only when button is set and the tool isn't eac3to;
// without button the answer is the same for every tool.
bool BDCanConvertAudio(const TTrack_Data &track, TTrackEditTool tool, bool button)
{
    if (track.Kind != ttyAud || BDIsEmbedded(track))
        return false;
    if (!button || tool == teteac3to)
        return true;
    // tsMuxeR converts only the lossless and extended streams down to their core.
    static const QStringList convertible{QStringLiteral("TRUE-HD"), QStringLiteral("E-AC3 (DD+)"),
                                         QStringLiteral("DTS-HD")};
    return convertible.contains(track.TsMuxeRStreamType);
}

// External tracks are refused because they are already files of their own; audio must also not be
// embedded.
bool BDCanDemuxTrack(const TTrack_Data &track)
{
    return track.Kind == ttyVid || track.Kind == ttySub || (track.Kind == ttyAud && !BDIsEmbedded(track));
}

// Looks only at the state passed in. Actions not named here are allowed, so a new action that
// needs track editing has to be added. A missing track refuses the audio actions instead of being
// dereferenced.
bool BDTrackKeyActionAllowed(const QString &action, const TBDTrackKeyState &s)
{
    const TTrack_Data *t = s.Track;
    if (action == QLatin1String("Extract Track") || action == QLatin1String("Extract Tracks"))
        return s.TrackEditing;
    if (action == QLatin1String("Extract All Subs") || action == QLatin1String("Only Checked Subs"))
        return s.TrackEditing && s.PlaylistPrepared;
    if (action == QLatin1String("Audio Convert"))
        return s.TrackEditing && t && BDCanConvertAudio(*t, s.Tool, false);
    if (action == QLatin1String("Open eac3to Options") || action == QLatin1String("eac3to Output Format"))
        return s.TrackEditing && s.Tool == teteac3to && t && t->Kind == ttyAud && !t->Eac3toTrackNumber.isEmpty();
    return true;
}

const QStringList &BDAudioFormats()
{
    static const QStringList formats{QStringLiteral("ac3"), QStringLiteral("dts"), QStringLiteral("flac"),
                                     QStringLiteral("m4a"), QStringLiteral("mp4"), QStringLiteral("wav")};
    return formats;
}

// Steps through the list and wraps: "wav" at index 5 gives (5 + 1) % 6 = 0, so "ac3". An unknown
// or empty format also starts at "ac3".
QString BDNextAudioFormat(const QString &current)
{
    const QStringList &f = BDAudioFormats();
    const int i = f.indexOf(current);
    return f.at(i < 0 ? 0 : (i + 1) % f.size());
}

// Setting 1 takes the default away from the first other subtitle that has it, disc or external,
// and returns that track so the caller knows what else changed. Values 0 and 2 touch only the
// given track and return null.
TTrack_Data *BDSetSubtitleDefault(Tmpls_Data &playlist, TTrack_Data &track, int value)
{
    track.DefaultFlag = value;
    if (value != 1)
        return nullptr;
    for (TTrack_Data *t : playlist.Tracks)
        if (t != &track && (t->Kind == ttySub || t->Kind == ttySubExt) && t->DefaultFlag == 1) {
            t->DefaultFlag = 0;
            return t;
        }
    return nullptr;
}

// Reuses the source's earlier copy or makes one, then fills it from the source. The list owns the
// result; created tells the caller whether the list has grown.
TTrack_Data *BDPrepareConvertedCopy(Tmpls_Data &playlist, TTrack_Data &source, TTrackEditTool tool, bool &created)
{
    created = false;
    TTrack_Data *copy = source.ConvertedCopy;
    // The pointer counts only while the list still holds that track; it is compared, not
    // dereferenced, so a deleted copy leads to a new one.
    if (!copy || playlist.Tracks.IndexOf(copy) < 0) {
        const int at = playlist.Tracks.IndexOf(&source);
        // The copy goes directly behind its source, from index 2 to index 3 for example, or to the
        // end when the source isn't in the list.
        copy = playlist.Tracks.Insert(at < 0 ? playlist.Tracks.Count() : at + 1, std::make_unique<TTrack_Data>());
        source.ConvertedCopy = copy;
        created = true;
    }
    copy->Selected = true;
    copy->Kind = ttyAudExtern;
    copy->TrackID = QStringLiteral("0");
    copy->Language = source.Language;
    copy->Delay = QStringLiteral("0");
    // Built from the source each time, so a second run carries one suffix only.
    if (tool == teteac3to) {
        copy->Extension = source.AudioTargetFormat;
        copy->Description = source.Description + QStringLiteral(" [") + source.AudioTargetFormat + QLatin1Char(']');
    } else {
        copy->Extension = source.Extension;
        copy->Description = source.Description + QStringLiteral(" [core]");
    }
    // The copy takes the source's place in the selection, so the same audio isn't selected twice.
    source.Selected = false;
    return copy;
}

// Deletes the copy only if the list still holds it, but clears the pointer either way, so the next
// conversion makes a new one. The source stays deselected.
void BDRemoveConvertedCopy(Tmpls_Data &playlist, TTrack_Data &source)
{
    const int at = playlist.Tracks.IndexOf(source.ConvertedCopy);
    if (at >= 0)
        playlist.Tracks.Delete(at);
    source.ConvertedCopy = nullptr;
}

// Ignores case; an extension not listed gives an empty string.
QString BDSubtitleFileText(const QString &extension)
{
    const QString e = extension.toLower();
    if (e == QLatin1String("xml") || e == QLatin1String("usf"))
        return QStringLiteral("Universal Subtitle Format-usf");
    if (e == QLatin1String("sup"))
        return QStringLiteral("PGS Bluray-sup");
    if (e == QLatin1String("ssa"))
        return QStringLiteral("Substation Alpha-ssa");
    if (e == QLatin1String("srt"))
        return QStringLiteral("Subtitle Ripper-srt");
    if (e == QLatin1String("ogx") || e == QLatin1String("ogg"))
        return QStringLiteral("OggKate-ogx");
    if (e == QLatin1String("ass"))
        return QStringLiteral("Advanced Substation Alpha-ass");
    if (e == QLatin1String("idx"))
        return QStringLiteral("VobSub-idx");
    return {};
}

// The track belongs to the caller until it is put into a list.
std::unique_ptr<TTrack_Data> BDSubtitleFileTrack(const QString &file, const TIdentifyJSONContent &identify,
                                                 const TDisc2mkvSettings &settings)
{
    auto t = std::make_unique<TTrack_Data>();
    const QString ext = QFileInfo(file).suffix().toLower();
    t->Selected = true;
    t->Kind = ttySubExt;
    t->SubPicKind = sptExtern;
    t->Extension = ext;
    t->FileName = file;
    t->Identify = identify;
    t->TrackID = QStringLiteral("0");
    // Never 1, so adding a file doesn't compete with a subtitle that is already the default.
    t->DefaultFlag = settings.PreTrackFlagDefault == btUndetermined ? 2 : 0;
    t->Compression = settings.PreTrackFlagCompress;
    if (ext == QLatin1String("idx") || ext == QLatin1String("usf")) {
        // These carry their language; the others get the page's chapter language.
        const QString code = identify.Tracks.isEmpty() ? QString() : identify.Tracks.first().Language;
        t->Language = code.isEmpty() ? QStringLiteral("und") : LanguageToBCP47(code);
    } else {
        t->Language = settings.LngIETF_Chaps_Tags;
    }
    t->Description = BDSubtitleFileText(ext);
    return t;
}

// Index of the first subtitle, or the end of the list without one: video, audio, subtitle gives 2,
// and so does video, audio alone.
int BDEmptySubtitlePosition(const Tmpls_Data &playlist)
{
    int i = 0;
    for (const TTrack_Data *t : playlist.Tracks) {
        if (t->Kind == ttySub || t->Kind == ttySubExt)
            return i;
        ++i;
    }
    return playlist.Tracks.Count();
}

// Disc and external tracks share a number, 0 video, 1 audio and 2 subtitle, so a profile saved
// with one can be applied to the other.
quint8 BDProfileKind(const TTrack_Data &track)
{
    switch (track.Kind) {
    case ttyVid:
    case ttyVidExtern: return 0;
    case ttyAud:
    case ttyAudExtern: return 1;
    case ttySub:
    case ttySubExt: break;
    }
    return 2;
}

namespace {

// Flags as a profile stores them: "not set" is 255 there.
quint8 ToProfileFlag(qint32 value) { return value == 0 ? 0 : value == 1 ? 1 : 255; }
// Everything except 0 and 1 becomes "not set", so 2 is stored as 255 and comes back as 2.
qint32 FromProfileFlag(quint8 value) { return value == 0 ? 0 : value == 1 ? 1 : 2; }

} // namespace

// Stores the selected tracks in list order. Without details only kind, name and language are kept;
// video has no further details in either case.
std::unique_ptr<TTitleProfile> BDProfileFromTracks(const Tmpls_Data &playlist, const QString &name, bool details)
{
    auto profile = std::make_unique<TTitleProfile>();
    profile->Name = name;
    for (const TTrack_Data *t : playlist.Tracks) {
        if (!t->Selected)
            continue;
        const quint8 kind = BDProfileKind(*t);
        TTitleTrack *p = profile->AddTrack(kind, t->TrackName, t->Language);
        if (!details)
            continue;
        if (kind == 1) {
            p->Delay = t->Delay;
        } else if (kind == 2) {
            p->Forced = t->Forced;
            p->Default = ToProfileFlag(t->DefaultFlag);
            p->Compression = ToProfileFlag(t->Compression);
        }
    }
    return profile;
}

// Pairs the n-th selected track with the n-th profile entry and stops at the first difference in
// kind; tracks before it keep the values they were given. Selected tracks beyond the profile stay
// as they are.
bool BDApplyProfile(Tmpls_Data &playlist, const TTitleProfile &profile)
{
    int next = 0;
    for (TTrack_Data *t : playlist.Tracks) {
        if (next >= profile.Count())
            return true;
        if (!t->Selected)
            continue;
        const TTitleTrack *p = profile.GetTrack(next);
        const quint8 kind = BDProfileKind(*t);
        if (p->Kind != kind)
            return false;
        if (kind == 1) {
            t->Delay = p->Delay;
        } else if (kind == 2) {
            t->Forced = p->Forced;
            t->DefaultFlag = FromProfileFlag(p->Default);
            t->Compression = FromProfileFlag(p->Compression);
        }
        t->TrackName = p->Name;
        t->Language = p->Language;
        ++next;
    }
    // Reached when the tracks run out. It is true if the last one took the last entry, and false
    // if entries are left, such as three entries for two selected tracks.
    return next >= profile.Count();
}
