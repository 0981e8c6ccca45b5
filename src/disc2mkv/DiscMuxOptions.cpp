// mkvmerge options files of a disc conversion: "mtxOptions.json" muxes a DVD title or menu or a
// Blu-ray playlist from its demuxed streams, VOBs or clips, "mtxOptionsJoin.json" glues the kept
// parts of a cut title back together.
#include "disc2mkv/BlurayPlaylistData.h"
#include "base/Texts.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace {

// Both files go into the same work folder, so they need different names: the join options must not
// replace those of the mux.
const QString OptionsFileName = QStringLiteral("mtxOptions.json");
const QString JoinOptionsFileName = QStringLiteral("mtxOptionsJoin.json");

// The MKV file lies in the work folder, or beside it when the work folder is to be removed.
QString OutputPath(const QString &workFolder, const QString &name, const QString &extension, bool inWorkFolder)
{
    // Trailing slashes go first, because QFileInfo("/tmp/run/").path() is "/tmp/run" and not its
    // parent. With name "T1" and extension ".mkv" the work folder "/tmp/run/" gives
    // "/tmp/run/T1.mkv" inside it or "/tmp/T1.mkv" beside it. The size test keeps a bare "/" from
    // being emptied.
    QString folder = workFolder;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    if (!inWorkFolder)
        folder = QFileInfo(folder).path();
    return InFolder(folder, name + extension);
}

// The form mkvmerge expects for an option of one track: id "1" and value "eng" give "1:eng".
QString TrackArg(const QString &id, const QString &value)
{
    return id + QLatin1Char(':') + value;
}

// The delay is kept as text; empty and "0" both mean that no --sync option is written.
bool HasDelay(const QString &delay)
{
    return !delay.isEmpty() && delay != QLatin1String("0");
}

// Any mode other than cmTimestamps is written as "parts:". The callers give the same string to
// --split and to MuxOutputFiles, so the expected file names follow from what mkvmerge is told.
QString SplitArg(const TCutting_Join &cut)
{
    return (cut.CutMode == cmTimestamps ? QStringLiteral("timestamps:") : QStringLiteral("parts:")) + cut.SplitValue;
}

// The file is looked for in the work folder and is attached when it is both saved and wanted as an
// attachment; saving alone leaves it out of the MKV.
void AddQPAttachment(TMTXOptionsFile &options, const TDisc2mkvSettings &settings, const QString &workFolder)
{
    if (settings.Save_QPFile && settings.Attach_QPFile)
        options.AddAttachment(InFolder(workFolder, QStringLiteral("QP_x264.txt")), settings.Attach_QPFile_Text, true);
}

void AddJoinParts(TMTXOptionsFile &options, const TCutting_Join &cut, const QString &output)
{
    bool first = true;
    // The file number is the part's place among all parts, chosen or not, since the split numbered
    // them all. The append flag depends on the first chosen part instead: with part 1 of 3 left
    // out, part 2 is added as the base file and part 3 is appended to it.
    for (int i = 0; i < cut.Parts.size(); ++i)
        if (cut.Parts.at(i).Selected) {
            options.AddFile(SplitPartFileName(output, i + 1), !first);
            first = false;
        }
}

// A split whose files mkvmerge would name after chapters is not run: no question could name them
// before they replace what stands there.
bool SplitNamesKnown(const QString &output, QString &errorText)
{
    if (!SplitNamesFromChapters(output))
        return true;
    // arg() replaces numbered markers such as %1, so the "%c" in this text reaches the user as it
    // stands.
    errorText = OwnText(QStringLiteral("The parts of the cut cannot be named \"%1\": mkvmerge would put the name of a chapter "
                                       "in place of \"%c\". Choose a name without it.")).arg(output);
    return false;
}

bool SaveOptions(const TMTXOptionsFile &options, const QString &workFolder, bool join, QString &errorText)
{
    // The join flag picks the file name. On failure the result is false and errorText is handed on
    // to SaveToFile for the reason.
    return options.SaveToFile(InFolder(workFolder, join ? JoinOptionsFileName : OptionsFileName), errorText);
}

} // namespace

// --- DVD -------------------------------------------------------------------------------------

namespace {

// What a title and a menu share for their options; the title-only parts are null for menus.
struct TDvdItem
{
    // The members are references into the title or menu, which must therefore outlive the item.
    // Copying the item copies no strings: a copy still refers to the same title or menu.
    const TDataTrackList &Tracks;
    // Not const, because the mux write stores the name and path it settles on here, and so in the
    // title or menu itself. A later join write reads the path from there.
    QString &OutputName;
    QString &OutputPath;
    const QString &Name;
    const QString &WorkFolder;
    const QString &TitleText;
    // Null turns off cutting, multi-title output, VOB input and tags in WriteDvdOptions.
    TTitle_Data *Title = nullptr;
};

// A track's file as mkvmerge identified it; the demuxed file when there is no identification.
QString DvdTrackFile(const TDataTrack &track)
{
    if (!track.Identify.FileName.isEmpty())
        return track.Identify.FileName;
    // Kind tells the real type of the track, which makes the casts valid. A subpicture gives its
    // converted file, where video and audio give the source file.
    switch (track.Kind) {
    case dtkVideo:
        return static_cast<const TDataVideo &>(track).SourceFile;
    case dtkAudio:
        return static_cast<const TDataAudio &>(track).SourceFile;
    case dtkSubPic:
        return static_cast<const TDataSubPic &>(track).ConvertedFile;
    }
    return QString();
}

bool IsSelectedAudio(const TDataTrack *t)
{
    // Null is accepted, so callers can pass what a lookup by position returned. Selected is a
    // member of the audio type, hence the test of Kind before the cast.
    return t && t->Kind == dtkAudio && static_cast<const TDataAudio *>(t)->Selected;
}

bool IsSelectedSubPic(const TDataTrack *t)
{
    return t && t->Kind == dtkSubPic && static_cast<const TDataSubPic *>(t)->Selected;
}

void AddLanguageAndName(TMTXOptionsFile &o, const TDataTrack &t)
{
    o.AddOption(QStringLiteral("--language"), TrackArg(t.TrackID, t.LanguageCode));
    if (!t.TrackName.isEmpty())
        o.AddOption(QStringLiteral("--track-name"), TrackArg(t.TrackID, t.TrackName));
}

void AddDialNorm(TMTXOptionsFile &o, const TDataAudio &a, const TDisc2mkvSettings &s)
{
    // Written for DTS and AC3 alone; the format is compared exactly, with upper and lower case
    // kept apart.
    if (s.RemoveDialNorm && (a.Format == QLatin1String("DTS") || a.Format == QLatin1String("AC3")))
        o.AddOption(QStringLiteral("--remove-dialog-normalization-gain"), a.TrackID);
}

void AddSync(TMTXOptionsFile &o, const TDataAudio &a)
{
    // Kept apart from AddAudioOptions, as is AddDialNorm: a track appended from another title
    // needs these two for its own file, while language, name and default flag come from the track
    // it is appended to.
    if (HasDelay(a.Delay))
        o.AddOption(QStringLiteral("--sync"), TrackArg(a.TrackID, a.Delay));
}

void AddAudioOptions(TMTXOptionsFile &o, const TDataAudio &a, bool isDefault, const TDisc2mkvSettings &s)
{
    // mkvmerge applies track options to the input file that follows them, so this has to run
    // before the AddFile of the track's file.
    AddDialNorm(o, a, s);
    AddLanguageAndName(o, a);
    // mkvmerge marks a track without the option as default: the others are told "no".
    o.AddOption(QStringLiteral("--default-track"),
                TrackArg(a.TrackID, isDefault ? QStringLiteral("yes") : QStringLiteral("no")));
    AddSync(o, a);
}

void AddSubPicOptions(TMTXOptionsFile &o, const TDataSubPic &sp)
{
    AddLanguageAndName(o, sp);
    // Values other than 0 and 1 write no option and leave the choice to mkvmerge. Compression
    // below works the same way, with 0 for "none" and 1 for "zlib".
    if (sp.DefaultFlag == 0 || sp.DefaultFlag == 1)
        o.AddOption(QStringLiteral("--default-track"),
                    TrackArg(sp.TrackID, sp.DefaultFlag == 1 ? QStringLiteral("yes") : QStringLiteral("no")));
    if (sp.Forced)
        o.AddOption(QStringLiteral("--forced-track"), TrackArg(sp.TrackID, QStringLiteral("yes")));
    if (sp.Compression == 0 || sp.Compression == 1)
        o.AddOption(QStringLiteral("--compression"),
                    TrackArg(sp.TrackID, sp.Compression == 1 ? QStringLiteral("zlib") : QStringLiteral("none")));
}

// The selected audio tracks of a title by id, in text order as mkvmerge's list is written.
QList<TDataAudio *> SelectedAudioByID(const TDataTrackList &tracks)
{
    QList<TDataAudio *> list;
    for (TDataTrack *t : tracks)
        if (IsSelectedAudio(t))
            list << static_cast<TDataAudio *>(t);
    // The ids are strings, so "10" comes before "2". The stable sort leaves tracks with equal ids
    // in the order of the title.
    std::stable_sort(list.begin(), list.end(),
                     [](const TDataAudio *a, const TDataAudio *b) { return a->TrackID < b->TrackID; });
    return list;
}

// "--audio-tracks" of a VOB; a title without selected audio takes none rather than leaving the
// option without its value.
void AddVobAudioTracks(TMTXOptionsFile &o, const QList<TDataAudio *> &audio)
{
    QStringList ids;
    for (const TDataAudio *a : audio)
        ids << a->TrackID;
    if (ids.isEmpty())
        o.AddOption(QStringLiteral("--no-audio"));
    else
        o.AddOption(QStringLiteral("--audio-tracks"), ids.join(QLatin1Char(',')));
}

void AddVob(TMTXOptionsFile &o, const TDataTrack *video, bool append)
{
    if (!video)
        return;
    const auto *v = static_cast<const TDataVideo *>(video);
    o.AddFile(v->SourceFile, append, v->Identify.Container.OtherFiles);
}

QString FileTrack(const TDataTrack &t)
{
    // File 0, track 2 gives "0:2", the notation of --track-order and half of an --append-to pair.
    // InputFileNumber must have been set for the current run before this is called.
    return t.InputFileNumber + QLatin1Char(':') + t.TrackID;
}

// The tracks of a title or menu from its demuxed streams (and, for the multi-title output, the
// same streams of the other titles appended to them).
void AddStreamTracks(TMTXOptionsFile &o, const TDvdItem &item, const QList<TTitle_Data *> &others,
                     const TDisc2mkvSettings &s)
{
    // The first selected audio track in the title's order becomes the default track; the others
    // are told "no".
    const TDataAudio *firstAudio = nullptr;
    for (TDataTrack *t : item.Tracks)
        if (IsSelectedAudio(t)) {
            firstAudio = static_cast<TDataAudio *>(t);
            break;
        }
    for (int i = 0; i < item.Tracks.Count(); ++i) {
        TDataTrack *t = item.Tracks.At(i);
        // Tracks of different titles belong together by position: track i here goes with track i
        // there, provided the kind is the same. A title without such a track is passed over and
        // the ones after it are still appended.
        auto sameInOthers = [&](const std::function<void(TDataTrack &)> &add) {
            for (TTitle_Data *other : others)
                if (TDataTrack *ot = other->GetTrack(i); ot && ot->Kind == t->Kind)
                    add(*ot);
        };
        switch (t->Kind) {
        case dtkVideo:
            AddLanguageAndName(o, *t);
            // The file has to be added directly after its options, and the same stream of the
            // other titles directly after it, because an appended file continues the file added
            // before it.
            o.AddFile(DvdTrackFile(*t), false);
            sameInOthers([&](TDataTrack &ot) { o.AddFile(DvdTrackFile(ot), true); });
            break;
        case dtkAudio: {
            if (!IsSelectedAudio(t))
                break;
            const auto *a = static_cast<const TDataAudio *>(t);
            AddAudioOptions(o, *a, a == firstAudio, s);
            o.AddFile(DvdTrackFile(*a), false);
            sameInOthers([&](TDataTrack &ot) {
                const auto &oa = static_cast<const TDataAudio &>(ot);
                // A delay or gain setting belongs to one file, so each appended stream brings its
                // own values from its own title.
                AddDialNorm(o, oa, s);
                AddSync(o, oa);
                o.AddFile(DvdTrackFile(oa), true);
            });
            break;
        }
        case dtkSubPic:
            if (!IsSelectedSubPic(t))
                break;
            AddSubPicOptions(o, *static_cast<const TDataSubPic *>(t));
            o.AddFile(DvdTrackFile(*t), false);
            // An added file is one track for every title (they share it): nothing to append.
            if (static_cast<const TDataSubPic *>(t)->SubPicKind != sptExtern)
                sameInOthers([&](TDataTrack &ot) { o.AddFile(DvdTrackFile(ot), true); });
            break;
        }
    }
}

// The tracks of a title read from its VOBs (video and audio) and subpicture files. Gives the
// track order and the append list.
void AddVobTracks(TMTXOptionsFile &o, TTitle_Data &title, const QList<TTitle_Data *> &others,
                  const TDisc2mkvSettings &s, QString &trackOrder, QString &appendTo)
{
    // The video is expected at position 0, which is why the loops over the other tracks in this
    // function start at 1.
    TDataTrack *video = title.Tracks.First();
    if (video && video->Kind != dtkVideo)
        video = nullptr;
    // Taken from the title and not from the list below, whose first entry is the one with the
    // lowest id as text.
    const TDataAudio *firstAudio = title.FirstSelectedAudio();

    // Counts the input files in the order of the AddFile calls, as mkvmerge numbers them. The
    // title's own VOB is 0, the other titles follow, then the subpicture files. An AddFile put in
    // between without raising the count would shift each later number in --track-order and
    // --append-to.
    int fileNumber = 0;
    const QString zero = QStringLiteral("0");
    if (video)
        video->InputFileNumber = zero;
    const QList<TDataAudio *> audio = SelectedAudioByID(title.Tracks);
    for (TDataAudio *a : audio)
        a->InputFileNumber = zero;
    // All options for the VOB come before AddVob, since mkvmerge relates them to the next file.
    // One VOB holds the video and all audio tracks, so their options are gathered here first.
    AddVobAudioTracks(o, audio);
    if (video)
        AddLanguageAndName(o, *video);
    for (const TDataAudio *a : audio)
        AddAudioOptions(o, *a, a == firstAudio, s);
    AddVob(o, video, false);

    // With two other titles their VOBs become inputs 1 and 2, each appended to the one before. The
    // track selection is repeated for each VOB, as it holds for one input file.
    for (TTitle_Data *other : others) {
        const QString number = QString::number(++fileNumber);
        TDataTrack *otherVideo = other->Tracks.First();
        if (otherVideo && otherVideo->Kind != dtkVideo)
            otherVideo = nullptr;
        if (otherVideo)
            otherVideo->InputFileNumber = number;
        const QList<TDataAudio *> otherAudio = SelectedAudioByID(other->Tracks);
        for (TDataAudio *a : otherAudio)
            a->InputFileNumber = number;
        AddVobAudioTracks(o, otherAudio);
        for (const TDataAudio *a : otherAudio) {
            AddDialNorm(o, *a, s);
            AddSync(o, *a);
        }
        AddVob(o, otherVideo, true);
    }

    // Subpictures come as files of their own after the VOBs.
    for (int i = 1; i < title.Tracks.Count(); ++i) {
        TDataTrack *t = title.Tracks.At(i);
        if (!IsSelectedSubPic(t))
            continue;
        auto *sp = static_cast<TDataSubPic *>(t);
        // Numbering goes on after the VOBs. With two other titles these are 0 to 2, so the first
        // subpicture is 3, its continuations are 4 and 5, and the next subpicture is 6.
        sp->InputFileNumber = QString::number(++fileNumber);
        AddSubPicOptions(o, *sp);
        o.AddFile(DvdTrackFile(*sp), false);
        // An added file is shared by all titles, so it takes one number and gets no continuation.
        if (sp->SubPicKind == sptExtern)
            continue;
        for (TTitle_Data *other : others)
            if (TDataTrack *ot = other->GetTrack(i); ot && ot->Kind == dtkSubPic) {
                // Stored in the other title's track because the append list below reads it back
                // through FileTrack.
                ot->InputFileNumber = QString::number(++fileNumber);
                o.AddFile(DvdTrackFile(*ot), true);
            }
    }

    // Starts with the video, track 0 of file 0. An audio track 1 from the VOB and a subpicture
    // from file 3 make it "0:0,0:1,3:0". Later titles are not listed, since their tracks continue
    // these.
    trackOrder = QStringLiteral("0:0");
    for (int i = 1; i < title.Tracks.Count(); ++i) {
        const TDataTrack *t = title.Tracks.At(i);
        if (IsSelectedAudio(t) || IsSelectedSubPic(t))
            trackOrder += QLatin1Char(',') + FileTrack(*t);
    }

    // Each entry reads file:track:file:track, the appended track first and then the one it
    // continues. This one puts the video of the second VOB behind the first; with no other titles
    // it stays as it is, and the caller takes that value as nothing to write.
    appendTo = QStringLiteral("1:0:0:0");
    if (others.isEmpty())
        return;
    // The remaining videos form a chain: i = 1 adds ",2:0:1:0", so file 2 continues file 1 and not
    // file 0.
    for (int i = 1; i < others.size(); ++i)
        appendTo += QStringLiteral(",%1:0:%2:0").arg(i + 1).arg(i);
    for (int i = 1; i < title.Tracks.Count(); ++i) {
        const TDataTrack *t = title.Tracks.At(i);
        const bool audio = IsSelectedAudio(t);
        if (!audio && !(IsSelectedSubPic(t) && static_cast<const TDataSubPic *>(t)->SubPicKind != sptExtern))
            continue;
        // Each title's track goes behind the same track of the title before it.
        const TDataTrack *previous = t;
        // Audio track 1 in three titles gives "1:1:0:1,2:1:1:1"; a subpicture in files 3 to 5
        // gives "4:0:3:0,5:0:4:0".
        for (TTitle_Data *other : others) {
            const TDataTrack *ot = other->GetTrack(i);
            // The chain ends at the first title without a matching track. Audio must also be
            // selected there: otherwise --audio-tracks left it out of that VOB, and its file
            // number was not set in this run.
            if (!ot || ot->Kind != t->Kind || (audio && !IsSelectedAudio(ot)))
                break;
            appendTo += QLatin1Char(',') + FileTrack(*ot) + QLatin1Char(':') + FileTrack(*previous);
            previous = ot;
        }
    }
}

bool WriteDvdOptions(TDvdItem item, const QString &language, bool join, QString &errorText, QStringList *outputs)
{
    const TDisc2mkvSettings s = Disc2mkvSettings();
    const TDVD2mkvSettings dvd = DVD2mkvSettings();
    TCutting_Join *cut = item.Title ? item.Title->CutJoin.get() : nullptr;

    TMTXOptionsFile o(language);
    // The join relies on the mux write having run before it for the same title: it takes
    // OutputPath as that call left it and does not work it out again.
    if (join) {
        if (!cut || cut->Parts.isEmpty()) {
            errorText = OwnText(QStringLiteral("The title has no cut parts to join."));
            return false;
        }
        o.AddOption(QStringLiteral("--output"), item.OutputPath);
        if (NoLanguageIETF())
            o.AddOption(QStringLiteral("--disable-language-ietf"));
        AddJoinParts(o, *cut, item.OutputPath);
        if (!item.TitleText.isEmpty())
            o.AddOption(QStringLiteral("--title"), item.TitleText);
        AddQPAttachment(o, s, item.WorkFolder);
        // Filled before the file is saved, so the list alone does not tell that the options were
        // written; the return value does.
        if (outputs)
            *outputs = {item.OutputPath};
        return SaveOptions(o, item.WorkFolder, true, errorText);
    }

    // The fallback name is stored in the title or menu, and later calls then find it as the output
    // name.
    if (item.OutputName.isEmpty())
        item.OutputName = item.Name;
    item.OutputPath = OutputPath(item.WorkFolder, item.OutputName, QStringLiteral(".mkv"), s.SaveMKV2TempDir);

    // Other titles are collected in multi-title mode alone; with the list empty, both track
    // functions append nothing.
    const bool multi = item.Title && dvd.DVD2mkvMode == demMulti;
    QList<TTitle_Data *> others;
    if (multi)
        for (TTitle_Data *other : item.Title->OtherTitles)
            others << other;

    o.AddOption(QStringLiteral("--output"), item.OutputPath);
    if (NoLanguageIETF())
        o.AddOption(QStringLiteral("--disable-language-ietf"));
    // These two values stand for "nothing to write" in the comparisons further down.
    // AddStreamTracks leaves them alone, so options built from demuxed streams carry neither
    // --track-order nor --append-to.
    QString trackOrder = QStringLiteral("0:0");
    QString appendTo = QStringLiteral("1:0:0:0");
    if (item.Title && dvd.VobDemux)
        AddVobTracks(o, *item.Title, others, s, trackOrder, appendTo);
    else
        AddStreamTracks(o, item, others, s);
    if (!item.TitleText.isEmpty())
        o.AddOption(QStringLiteral("--title"), item.TitleText);
    const bool cutTimes = cut && cut->HasCutTimes();
    // A title cut into several parts gets the attachment from the join branch instead, when the
    // parts are put together.
    if (!(cutTimes && cut->HasSeveralParts()))
        AddQPAttachment(o, s, item.WorkFolder);
    const bool split = cutTimes && dvd.DVD2mkvMode == demBatch;
    // Checked before the options are saved, so a refused name leaves no new options file behind.
    if (split && !SplitNamesKnown(item.OutputPath, errorText))
        return false;
    if (split)
        o.AddOption(QStringLiteral("--split"), SplitArg(*cut));
    // With a split this asks for the names of the parts, without one for the single output file.
    if (outputs)
        *outputs = MuxOutputFiles(item.OutputPath, split ? SplitArg(*cut) : QString());
    o.AddOption(QStringLiteral("--chapters"), InFolder(item.WorkFolder, QStringLiteral("chapters.xml")));
    // Only titles get tags (the multi-title output's); a menu has none to name.
    if (multi)
        o.AddOption(QStringLiteral("--global-tags"), InFolder(item.WorkFolder, QStringLiteral("tags.xml")));
    if (trackOrder != QLatin1String("0:0"))
        o.AddOption(QStringLiteral("--track-order"), trackOrder);
    if (appendTo != QLatin1String("1:0:0:0"))
        o.AddOption(QStringLiteral("--append-to"), appendTo);
    return SaveOptions(o, item.WorkFolder, false, errorText);
}

} // namespace

bool TDVD2mkv::WriteMkvMergeOptions(TTitle_Data *title, const QString &language, bool join, QStringList *outputs)
{
    // Cleared first, so that after a call the text cannot be that of an earlier failure.
    ErrorText.clear();
    if (!title) {
        ErrorText = OwnText(QStringLiteral("No title to write the options of."));
        return false;
    }
    // The order must match the members of TDvdItem. Five of them are QString references, so two
    // swapped names would still compile and the path could be written over another field of the
    // title.
    TDvdItem item{title->Tracks, title->OutputName, title->OutputPath, title->Name,
                  title->WorkFolder, title->TitleText, title};
    return WriteDvdOptions(item, language, join, ErrorText, outputs);
}

bool TDVD2mkv::WriteMkvMergeOptions(TMenu_Data *menu, const QString &language, QStringList *outputs)
{
    ErrorText.clear();
    if (!menu) {
        ErrorText = OwnText(QStringLiteral("No menu to write the options of."));
        return false;
    }
    // The null title makes this an item without cuts, which is also why there is no join to ask
    // for.
    TDvdItem item{menu->Tracks, menu->OutputName, menu->OutputPath, menu->Name,
                  menu->WorkFolder, menu->TitleText, nullptr};
    return WriteDvdOptions(item, language, false, ErrorText, outputs);
}

// --- Blu-ray ---------------------------------------------------------------------------------

namespace {

// In this and the next two tests the second kind is the external one, a file added by the user;
// the first comes from the disc.
bool IsVideo(TTrackType k) { return k == ttyVid || k == ttyVidExtern; }
bool IsAudio(TTrackType k) { return k == ttyAud || k == ttyAudExtern; }
bool IsSubtitle(TTrackType k) { return k == ttySub || k == ttySubExt; }

bool IsMp4Audio(const TTrack_Data &t)
{
    // Such a container can hold chapters of its own, so AddBlurayTrackOptions uses this to keep
    // them out of the output, which gets its chapters from chapters.xml.
    return t.Kind == ttyAudExtern
           && (t.Extension.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0
               || t.Extension.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0);
}

QString BlurayExtension(const Tmpls_Data &p)
{
    bool audio = false;
    bool subtitles = false;
    for (const TTrack_Data *t : p.Tracks) {
        if (!t->Selected)
            continue;
        // One selected video track decides at once, wherever it stands in the list. Otherwise
        // audio wins over subtitles: a selection of both gives ".mka". With nothing selected the
        // extension is empty.
        if (IsVideo(t->Kind))
            return QStringLiteral(".mkv");
        audio = audio || IsAudio(t->Kind);
        subtitles = subtitles || IsSubtitle(t->Kind);
    }
    if (audio)
        return QStringLiteral(".mka");
    return subtitles ? QStringLiteral(".mks") : QString();
}

void AddBlurayTrackOptions(TMTXOptionsFile &o, const TTrack_Data &t, bool firstAudio, const TDisc2mkvSettings &s)
{
    // mkvmerge refuses an empty tag; without one the track keeps the language of its source.
    if (!t.Language.isEmpty())
        o.AddOption(QStringLiteral("--language"), TrackArg(t.TrackID, t.Language));
    if (!t.TrackName.isEmpty())
        o.AddOption(QStringLiteral("--track-name"), TrackArg(t.TrackID, t.TrackName));
    // Audio and subtitles each have options of their own; a video track is finished after language
    // and name.
    if (IsAudio(t.Kind)) {
        // mkvmerge marks a track without the option as default: the others are told "no".
        o.AddOption(QStringLiteral("--default-track"),
                    TrackArg(t.TrackID, firstAudio ? QStringLiteral("yes") : QStringLiteral("no")));
        if (HasDelay(t.Delay))
            o.AddOption(QStringLiteral("--sync"), TrackArg(t.TrackID, t.Delay));
        // Applies to the whole input file, which is fine here because an external file is added as
        // an input of its own.
        if (IsMp4Audio(t))
            o.AddOption(QStringLiteral("--no-chapters"));
        // Decided by extension, unlike on the DVD side: each audio track gets the option except
        // "wav" and "pcm".
        if (s.RemoveDialNorm && t.Extension != QLatin1String("wav") && t.Extension != QLatin1String("pcm"))
            o.AddOption(QStringLiteral("--remove-dialog-normalization-gain"), t.TrackID);
    } else if (IsSubtitle(t.Kind)) {
        // As for DVD subpictures, a value other than 0 or 1 writes nothing and leaves the decision
        // to mkvmerge.
        if (t.DefaultFlag == 0 || t.DefaultFlag == 1)
            o.AddOption(QStringLiteral("--default-track"),
                        TrackArg(t.TrackID, t.DefaultFlag == 1 ? QStringLiteral("yes") : QStringLiteral("no")));
        if (t.Forced)
            o.AddOption(QStringLiteral("--forced-track"), TrackArg(t.TrackID, QStringLiteral("yes")));
        if (t.Compression == 0 || t.Compression == 1)
            o.AddOption(QStringLiteral("--compression"),
                        TrackArg(t.TrackID, t.Compression == 1 ? QStringLiteral("zlib") : QStringLiteral("none")));
    }
}

QString ExternalFile(const TTrack_Data &t)
{
    // The name mkvmerge reported comes first; the name of the added file serves while there is no
    // identification.
    return t.Identify.FileName.isEmpty() ? t.FileName : t.Identify.FileName;
}

void AddClipSelection(TMTXOptionsFile &o, const QStringList &ids, const char *tracks, const char *none)
{
    // Without an option mkvmerge would take every track of the type, so an empty selection has to
    // be ruled out in words such as "--no-audio".
    if (ids.isEmpty())
        o.AddOption(QString::fromLatin1(none));
    else
        o.AddOption(QString::fromLatin1(tracks), ids.join(QLatin1Char(',')));
}

} // namespace

bool TBD2mkv::WriteMkvMergeOptions(Tmpls_Data *playlist, const QString &language, bool join, QStringList *outputs)
{
    ErrorText.clear();
    if (!playlist) {
        ErrorText = OwnText(QStringLiteral("No playlist to write the options of."));
        return false;
    }
    Tmpls_Data &p = *playlist;
    const TDisc2mkvSettings s = Disc2mkvSettings();
    const TDiscEditMode mode = EditMode();
    TCutting_Join *cut = p.CutJoin.get();
    auto addAttachments = [&](TMTXOptionsFile &o) {
        if (HasChosenCover())
            for (const TCover *cover : Covers)
                if (cover->Chosen) {
                    // The name holds for the attachment that follows it, so it has to be written
                    // before each cover.
                    o.AddOption(QStringLiteral("--attachment-name"), QStringLiteral("cover.jpg"));
                    o.AddAttachment(cover->Path, cover->Name, true);
                }
    };

    TMTXOptionsFile o(language);
    if (join) {
        // As for a DVD title, a join needs the parts of an earlier cut and the OutputPath stored
        // by the mux write.
        if (!cut || cut->Parts.isEmpty()) {
            ErrorText = OwnText(QStringLiteral("The playlist has no cut parts to join."));
            return false;
        }
        o.AddOption(QStringLiteral("--output"), p.OutputPath);
        if (NoLanguageIETF())
            o.AddOption(QStringLiteral("--disable-language-ietf"));
        AddJoinParts(o, *cut, p.OutputPath);
        if (!p.TitleText.isEmpty())
            o.AddOption(QStringLiteral("--title"), p.TitleText);
        addAttachments(o);
        AddQPAttachment(o, s, p.WorkFolder);
        if (outputs)
            *outputs = {p.OutputPath};
        return SaveOptions(o, p.WorkFolder, true, ErrorText);
    }

    if (p.OutputName.isEmpty())
        p.OutputName = p.DisplayName;
    // Worked out before the path, which ends in it, and kept in the playlist together with the
    // path.
    p.OutputExtension = BlurayExtension(p);
    p.OutputPath = OutputPath(p.WorkFolder, p.OutputName, p.OutputExtension, s.SaveMKV2TempDir);

    o.AddOption(QStringLiteral("--output"), p.OutputPath);
    if (NoLanguageIETF())
        o.AddOption(QStringLiteral("--disable-language-ietf"));

    const TTrack_Data *firstAudio = p.FirstSelectedAudio();
    QStringList videoIDs, audioIDs, subtitleIDs;
    for (TTrack_Data *t : p.Tracks) {
        if (!t->Selected || !t->IsDiscTrack())
            continue;
        // Disc tracks are read from the clips, and the first clip is input 0. The later clips are
        // appended to it, so this number is enough for the track order.
        t->InputFileNumber = QStringLiteral("0");
        // All options of the disc tracks are written before the first clip and so belong to that
        // clip; the later ones get just the track selection.
        AddBlurayTrackOptions(o, *t, t == firstAudio, s);
        (t->Kind == ttyVid ? videoIDs : t->Kind == ttyAud ? audioIDs : subtitleIDs) << t->TrackID;
    }
    const QStringList &clips = mode == demMulti ? JoinedClipList : p.ClipList;
    // Clips are added when at least one disc track is selected and there is a clip to read.
    // Otherwise the external files are the only inputs and their numbers start at 0.
    const bool clipFiles = !(videoIDs.isEmpty() && audioIDs.isEmpty() && subtitleIDs.isEmpty()) && !clips.isEmpty();
    if (clipFiles)
        for (int k = 0; k < clips.size(); ++k) {
            // Repeated for each clip, since a selection holds for one input file. The ids of the
            // playlist's tracks are used for all clips alike.
            AddClipSelection(o, videoIDs, "--video-tracks", "--no-video");
            AddClipSelection(o, audioIDs, "--audio-tracks", "--no-audio");
            AddClipSelection(o, subtitleIDs, "--subtitle-tracks", "--no-subtitles");
            o.AddFile(StreamFolder + clips.at(k) + QStringLiteral(".m2ts"), k > 0);
        }

    // External files follow the clips as inputs of their own; the one-click run has none.
    QList<const TTrack_Data *> written;
    // Three clips take the numbers 0 to 2, so the first external file is input 3.
    int fileNumber = clipFiles ? int(clips.size()) : 0;
    for (TTrack_Data *t : p.Tracks) {
        if (!t->Selected)
            continue;
        if (t->IsDiscTrack()) {
            // Without clips a disc track has no input file, and naming it in the track order would
            // point at another file's track.
            if (clipFiles)
                written << t;
            continue;
        }
        if (mode == dem1Click)
            continue;
        // The number goes up once per AddFile below; tracks skipped above must not use one up, or
        // the numbers would no longer match mkvmerge's.
        t->InputFileNumber = QString::number(fileNumber++);
        AddBlurayTrackOptions(o, *t, t == firstAudio, s);
        o.AddFile(ExternalFile(*t), false);
        written << t;
    }

    if (!p.TitleText.isEmpty())
        o.AddOption(QStringLiteral("--title"), p.TitleText);
    const bool cutTimes = cut && cut->HasCutTimes();
    // With several parts, covers and the QP file are left to the join branch, which attaches them
    // to the joined file.
    if (!(cutTimes && cut->HasSeveralParts())) {
        addAttachments(o);
        AddQPAttachment(o, s, p.WorkFolder);
    }
    const bool split = cutTimes && mode == demBatch;
    // Refused before saving, but after OutputName, OutputExtension and OutputPath were stored in
    // the playlist.
    if (split && !SplitNamesKnown(p.OutputPath, ErrorText))
        return false;
    if (split)
        o.AddOption(QStringLiteral("--split"), SplitArg(*cut));
    if (outputs)
        *outputs = MuxOutputFiles(p.OutputPath, split ? SplitArg(*cut) : QString());
    o.AddOption(QStringLiteral("--chapters"), InFolder(p.WorkFolder, QStringLiteral("chapters.xml")));
    if (mode == demMulti)
        o.AddOption(QStringLiteral("--global-tags"), InFolder(p.WorkFolder, QStringLiteral("tags.xml")));

    // Follows the playlist's own order, so an external track can stand between two disc tracks:
    // "0:1,3:0,0:2".
    QStringList order;
    for (const TTrack_Data *t : written)
        order << t->InputFileNumber + QLatin1Char(':') + t->TrackID;
    if (!order.isEmpty())
        o.AddOption(QStringLiteral("--track-order"), order.join(QLatin1Char(',')));
    // Tracks 1 and 2 over three clips give "1:1:0:1,2:1:1:1,1:2:0:2,2:2:1:2". External tracks are
    // skipped, as they are not continued.
    if (clipFiles) {
        // Every clip's track goes behind the same track of the clip before it.
        QStringList append;
        for (const TTrack_Data *t : written)
            if (t->IsDiscTrack())
                for (int k = 1; k < clips.size(); ++k)
                    append << QStringLiteral("%1:%2:%3:%2").arg(k).arg(t->TrackID).arg(k - 1);
        // A single clip leaves the list empty, and the option is then left out instead of being
        // written without a value.
        if (!append.isEmpty())
            o.AddOption(QStringLiteral("--append-to"), append.join(QLatin1Char(',')));
    }
    return SaveOptions(o, p.WorkFolder, false, ErrorText);
}
