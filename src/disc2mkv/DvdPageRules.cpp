/*
 * Turns DVD title and track data into the texts, layout switches and list positions a page needs,
 * and carries track settings between a title and a profile. The functions work on what they are
 * passed and keep no state between calls; only the tool search looks outside. Two pairs have to
 * stay in step: BuildDvdTitleProfile and ApplyDvdTitleProfile walk the tracks in the same order
 * with the same skips, and DvdCanDrag and DvdDropIndex both keep a title's first track in place.
 */
#include "disc2mkv/DvdPageRules.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "disc2mkv/DiscTitleProfiles.h"
#include "sources/IfoParser.h"
#include "sources/tools/BDSup2Sub.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/PgcDemux.h"

#include <QDir>
#include <QFileInfo>

// Drops the characters instead of replacing them: "a/b:c" becomes "abc". The result can be empty
// or "..", so it still has to pass IsUsableDvdOutputName.
QString CleanDvdOutputName(const QString &text)
{
    static const QString banned = QStringLiteral("\\/:*?<>|");
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!banned.contains(c) && c.category() != QChar::Other_Control)
            out += c;
    return out;
}

bool IsUsableDvdOutputName(const QString &name)
{
    // Comparing with the cleaned copy rejects a name that holds even one banned or control
    // character, so both functions share one list.
    return !name.trimmed().isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.startsWith(QLatin1Char('-')) && CleanDvdOutputName(name) == name;
}

bool IsRefusedDvdPathText(const QString &text) { return text.contains(QLatin1String("file:///")); }

int ShownChapterCount(const TPGCTable &pgc)
{
    // A last chapter near the end is not counted: 12 programs show as 11. The n > 0 test keeps an
    // empty title at 0 instead of -1.
    const int n = pgc.Programs;
    return pgc.LastChapterNearEnd && n > 0 ? n - 1 : n;
}

QString DvdItemDetailText(const TPGCTable *pgc, int angle)
{
    if (!pgc)
        return {};
    const int n = ShownChapterCount(*pgc);
    QString text = QString::number(n) + QLatin1Char(' ') + LangComponentText(n == 1 ? 17 : 18) + QStringLiteral(" - ")
                   + NsToTimeText(pgc->PlaybackTime, tfHHMMSSMS);
    if (angle > 0)
        text += QStringLiteral(" (") + LangComponentText(514) + QLatin1Char(' ') + QString::number(angle) + QLatin1Char(')');
    return text;
}

QString SubtitleFileDescription(const QString &file)
{
    const QString ext = QFileInfo(file).suffix().toLower();
    if (ext == QLatin1String("xml") || ext == QLatin1String("usf"))
        return QStringLiteral("Universal Subtitle Format-usf");
    if (ext == QLatin1String("sup"))
        return QStringLiteral("PGS Bluray-sup");
    if (ext == QLatin1String("ssa"))
        return QStringLiteral("Substation Alpha-ssa");
    if (ext == QLatin1String("srt"))
        return QStringLiteral("Subtitle Ripper-srt");
    if (ext == QLatin1String("ogx") || ext == QLatin1String("ogg"))
        return QStringLiteral("OggKate-ogx");
    if (ext == QLatin1String("idx"))
        return QStringLiteral("VobSub-idx");
    if (ext == QLatin1String("ass"))
        return QStringLiteral("Advanced Substation Alpha-ass");
    return {};
}

QString DvdTrackDescription(const TDataTrack &track)
{
    switch (track.Kind) {
    case dtkVideo: {
        const auto &v = static_cast<const TDataVideo &>(track);
        return v.Format + QStringLiteral(", ") + v.Resolution + QStringLiteral(", ") + v.Standard + QStringLiteral(", ")
               + v.AspectRatio;
    }
    case dtkAudio: {
        const auto &a = static_cast<const TDataAudio &>(track);
        QString text = a.Format + QStringLiteral(", ") + a.Channels;
        // Left out when empty, so the text does not end in a stray comma.
        if (!a.Quantisation.isEmpty())
            text += QStringLiteral(", ") + a.Quantisation;
        return text;
    }
    case dtkSubPic: {
        const auto &s = static_cast<const TDataSubPic &>(track);
        // An added file is described by its extension; its content text ("external") is the
        // mark the detail column adds.
        if (s.SubPicKind == sptExtern)
            return SubtitleFileDescription(s.ConvertedFile);
        return QStringLiteral("VobSub-idx");
    }
    }
    return {};
}

QString DvdTrackDetailText(const TDataTrack &track)
{
    const QString description = DvdTrackDescription(track);
    QString text = track.TrackName.isEmpty() ? description : track.TrackName + QStringLiteral(" - ") + description;
    if (track.Kind == dtkSubPic) {
        const auto &s = static_cast<const TDataSubPic &>(track);
        // The forced mark is tested first, so an added file with ForcedOnly set shows text 556 and
        // not 557.
        if (s.SubPicKind == sptForced || s.ForcedOnly)
            text += QStringLiteral(", ") + LangComponentText(556);
        else if (s.SubPicKind == sptExtern)
            text += QStringLiteral(", ") + LangComponentText(557);
    }
    return text;
}

TDvdPageLayout DvdPageLayout(TDiscEditMode mode)
{
    TDvdPageLayout l;
    // Fills only the base part with the layout shared with other disc pages; the fields below are
    // the DVD page's own.
    static_cast<TDiscPageLayout &>(l) = DiscPageLayout(mode);
    l.UseMenuEnabled = mode == demBatch;
    l.DelayVobIDsShown = mode == demMulti;
    l.ItemButtonsShown = mode != dem1Click;
    return l;
}

QStringList MissingDvdTools(const TDvdToolPresence &t)
{
    QStringList missing;
    if (!t.MkvMerge)
        missing << QStringLiteral("mkvmerge");
    // Either of the two programs is enough; one is reported missing only when both are.
    if (!t.PgcDemux && !t.PgcDemuxMod)
        missing << QStringLiteral("PgcDemux");
    AddMissingBDSup2Sub(t, missing);
    return missing;
}

TDvdToolPresence FindDvdTools()
{
    TDvdToolPresence t;
    static_cast<TBDSup2SubPresence &>(t) = FindBDSup2Sub();
    t.MkvMerge = MKVmergeFound();
    t.PgcDemux = ProgramInFolder(PgcDemuxFolder(), "PgcDemux.exe");
    t.PgcDemuxMod = ProgramInFolder(PgcDemuxFolder(), "PgcDemuxMod.exe");
    return t;
}

void SetSubtitleDefault(TDataTrackList &tracks, TDataSubPic *track, qint32 flag, const QString &autoName)
{
    if (!track)
        return;
    // Only one subtitle may hold flag 1, so the others that hold it drop to 0. Other values on
    // them stay, and setting a flag other than 1 leaves the other tracks alone.
    if (flag == 1) {
        for (TDataTrack *t : tracks)
            if (t != track && t->Kind == dtkSubPic) {
                auto *other = static_cast<TDataSubPic *>(t);
                if (other->DefaultFlag == 1)
                    other->DefaultFlag = 0;
            }
        // A name the track already has is kept; autoName only fills an empty one.
        if (!autoName.isEmpty() && track->TrackName.isEmpty())
            track->TrackName = autoName;
    }
    track->DefaultFlag = flag;
}

int SubtitleInsertPosition(const TDataTrackList &tracks, bool emptySubtitle)
{
    // An empty subtitle goes before the first subtitle and pushes the rest down one; with no
    // subtitle in the list it goes to the end like any other.
    if (emptySubtitle)
        for (int i = 0; i < tracks.Count(); ++i)
            if (tracks.At(i)->Kind == dtkSubPic)
                return i;
    return tracks.Count();
}

namespace {
// The profile's byte has no room for a negative or third state as such, so anything but 0 and 1 is
// stored as 255. ProfileToFlag turns that into 2: a flag of 2 survives the round trip, while -1
// would come back as 2.
quint8 FlagToProfile(qint32 flag) { return flag == 1 ? 1 : flag == 0 ? 0 : 255; }
qint32 ProfileToFlag(quint8 value) { return value == 1 ? 1 : value == 0 ? 0 : 2; }
} // namespace

std::unique_ptr<TTitleProfile> BuildDvdTitleProfile(const TTitle_Data &title, bool details)
{
    auto profile = std::make_unique<TTitleProfile>();
    profile->Name = LangComponentText(847);
    for (TDataTrack *t : title.Tracks) {
        if (t->Kind == dtkVideo) {
            profile->AddTrack(0, t->TrackName, t->LanguageCode);
        } else if (t->Kind == dtkAudio) {
            auto *a = static_cast<TDataAudio *>(t);
            // Unselected tracks get no entry. ApplyDvdTitleProfile skips them too, which keeps
            // entry k on the k-th used track.
            if (!a->Selected)
                continue;
            TTitleTrack *p = profile->AddTrack(1, a->TrackName, a->LanguageCode);
            if (details)
                p->Delay = a->Delay;
        } else {
            auto *s = static_cast<TDataSubPic *>(t);
            if (!s->Selected)
                continue;
            TTitleTrack *p = profile->AddTrack(2, s->TrackName, s->LanguageCode);
            if (details) {
                p->Forced = s->Forced;
                p->Default = FlagToProfile(s->DefaultFlag);
                p->Compression = FlagToProfile(s->Compression);
            }
        }
    }
    return profile;
}

// Matches by position among the used tracks, not by name or language. True means that every
// profile entry found a track; tracks beyond the last entry keep their values. On a kind mismatch
// it stops with false, and the tracks before that point have already been changed.
bool ApplyDvdTitleProfile(TTitle_Data &title, const TTitleProfile &profile)
{
    int k = 0;
    for (TDataTrack *t : title.Tracks) {
        // Tested before GetTrack so that k is a valid entry index; an empty profile returns true
        // here and changes nothing.
        if (k >= profile.Count())
            return true;
        const TTitleTrack *p = profile.GetTrack(k);
        if (t->Kind == dtkAudio && !static_cast<TDataAudio *>(t)->Selected)
            continue;
        if (t->Kind == dtkSubPic && !static_cast<TDataSubPic *>(t)->Selected)
            continue;
        // 1 and 2 are the kinds BuildDvdTitleProfile passes to AddTrack for audio and subtitles.
        // Video takes its entry without this check.
        const quint8 wanted = t->Kind == dtkAudio ? 1 : 2;
        if (t->Kind != dtkVideo && p->Kind != wanted)
            return false;
        t->TrackName = p->Name;
        t->LanguageCode = p->Language;
        if (t->Kind == dtkAudio) {
            static_cast<TDataAudio *>(t)->Delay = p->Delay.isEmpty() ? QStringLiteral("0") : p->Delay;
        } else if (t->Kind == dtkSubPic) {
            auto *s = static_cast<TDataSubPic *>(t);
            s->Forced = p->Forced;
            s->DefaultFlag = ProfileToFlag(p->Default);
            s->Compression = ProfileToFlag(p->Compression);
        }
        ++k;
    }
    return k >= profile.Count();
}

bool DvdCanDrag(TDiscEditMode mode, bool isTrack, bool isTitle, int row, bool multiDemuxed)
{
    switch (mode) {
    case dem1Click: return false;
    // Row 0 of a track list stays where it is, so only the rows after it can be dragged.
    case demBatch: return isTrack && row > 0;
    case demMulti: return multiDemuxed ? isTrack && row > 0 : isTitle;
    }
    return false;
}

// Returns the index the row has after the move, counted with the row already taken out of its old
// place, or -1 when nothing would move.
int DvdDropIndex(bool isTrack, int from, int target, TDvdDropPos pos)
{
    if (from < 0 || target < 0 || target == from || (isTrack && from == 0))
        return -1;
    int to = -1;
    switch (pos) {
    case TDvdDropPos::Above:
        // The row already stands directly above the target, so the order would not change.
        if (target == from + 1)
            return -1;
        // Moving down, the rows after from shift up by one: from 1 above target 3 gives 2. Moving
        // up there is no shift: from 3 above target 1 gives 1.
        to = target > from ? target - 1 : target;
        break;
    case TDvdDropPos::Below:
        if (target == from - 1)
            return -1;
        // The same shift mirrored: from 1 below target 3 gives 3, from 3 below target 1 gives 2.
        to = target > from ? target : target + 1;
        break;
    case TDvdDropPos::On: to = target; break;
    case TDvdDropPos::Nowhere: return -1;
    }
    // A track dropped above row 0 lands at 1 instead. For the track already at 1 that is no move,
    // which the last line turns into -1.
    if (isTrack)
        to = qMax(1, to);
    return to == from ? -1 : to;
}
