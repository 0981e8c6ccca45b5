// The MKVToolNix GUI job file (".mtxcfg") of a disc title or playlist: the same inputs, tracks,
// flags, chapters, tags, attachments, split and output as the options file, as a mux job that
// the GUI opens, shows and starts.
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "disc2mkv/BlurayPlaylistData.h"
#include "disc2mkv/DiscPageSettings.h"
#include "disc2mkv/DiscShared.h"
#include "disc2mkv/DvdTitleData.h"
#include "mktools/MkToolsInterface.h"
#include "model/CuttingJoin.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <exception>
#include <limits>

namespace {

using ojson = nlohmann::ordered_json;

// QString holds UTF-16 while nlohmann::json takes its strings as UTF-8; toStdString does that
// conversion, so Qt text goes into the job through here.
std::string Utf8(const QString &text)
{
    return text.toStdString();
}

// The GUI's collections: items under "0", "1", ... and their count.
ojson ListObject(const QList<ojson> &items)
{
    // ordered_json keeps the order of insertion, so the entries stay in numeric order and the
    // count comes last; a key-sorted object would put "10" before "2". An empty list still gives
    // an object, with just "numberOfEntries": 0.
    ojson o = ojson::object();
    for (int i = 0; i < items.size(); ++i)
        o[std::to_string(i)] = items.at(i);
    o["numberOfEntries"] = items.size();
    return o;
}

// The path on disk and the name inside the MKV are separate values: a cover keeps its own path but
// is attached as "cover.jpg".
ojson Attachment(const QString &description, const QString &file, const QString &name)
{
    ojson a = ojson::object();
    a["description"] = Utf8(description);
    a["fileName"] = Utf8(file);
    a["name"] = Utf8(name);
    a["style"] = 1;
    return a;
}

// Does nothing unless both settings are on, saving the QP file and attaching it. Only its path in
// the work folder goes into the job; the file is not opened here.
void AddQPAttachment(QList<ojson> &list, const TDisc2mkvSettings &s, const QString &workFolder)
{
    // Unlike the options file the job lists it even when the cut yields several parts.
    if (s.Save_QPFile && s.Attach_QPFile)
        list << Attachment(s.Attach_QPFile_Text, InFolder(workFolder, QStringLiteral("QP_x264.txt")),
                           QStringLiteral("QP_x264.txt"));
}

ojson TextOrNull(const QString &text)
{
    // The ojson around nullptr matters: without it the conditional would turn nullptr into a
    // std::string instead of a JSON null.
    return text.isEmpty() ? ojson(nullptr) : ojson(Utf8(text));
}

// Builds the "global" part of the job. The chapter file is named in any case, the tag file only
// when tags is true. split may be null and then means one unsplit output.
ojson GlobalObject(const QString &workFolder, const QString &output, bool tags, const TCutting_Join *split,
                   const QString &title)
{
    ojson g = ojson::object();
    g["additionalOptions"] = NoLanguageIETF() ? "--disable-language-ietf" : "";
    g["chapterCharacterSet"] = nullptr;
    g["chapterCueNameFormat"] = nullptr;
    g["chapterGenerationInterval"] = nullptr;
    g["chapterGenerationMode"] = 0;
    g["chapterGenerationNameTemplate"] = nullptr;
    g["chapterLanguage"] = nullptr;
    g["chapters"] = Utf8(InFolder(workFolder, QStringLiteral("chapters.xml")));
    g["destination"] = Utf8(output);
    g["destinationAuto"] = "fake.mkv";
    g["globalTags"] = tags ? ojson(Utf8(InFolder(workFolder, QStringLiteral("tags.xml")))) : ojson(nullptr);
    g["linkFiles"] = false;
    g["nextSegmentUID"] = nullptr;
    g["previousSegmentUID"] = nullptr;
    g["segmentInfo"] = nullptr;
    g["segmentUIDs"] = nullptr;
    g["splitMaxFiles"] = 1;
    // A null split gives mode 0 with empty options. Otherwise 3 stands for cutting at timestamps
    // and 4 for the other cut mode, and SplitValue must be written in the matching form.
    g["splitMode"] = split ? (split->CutMode == cmTimestamps ? 3 : 4) : 0;
    g["splitOptions"] = split ? Utf8(split->SplitValue) : "";
    g["title"] = Utf8(title);
    g["webmMode"] = false;
    return g;
}

// The values a track takes from the user's track data.
struct TTrackValues
{
    QString Language;
    QString Name;
    QString Delay;
    int DefaultFlag = 0; // the GUI's: 1 yes, 2 no, 0 not set
    bool Forced = false;
    bool MuxThis = false;
    qint32 Compression = 2; // ours: 0 none, 1 zlib, 2 not set
};

// Maps the user's flag to the GUI's numbering: 1 stays 1, 0 becomes 2, and any other value becomes
// 0, which leaves the flag unset.
int GuiFlag(qint32 flag)
{
    return flag == 1 ? 1 : flag == 0 ? 2 : 0;
}

// Only the exact text "0" counts as no delay and becomes empty; any other text goes through as it
// is.
QString DelayText(const QString &delay)
{
    return delay == QLatin1String("0") ? QString() : delay;
}

// Audio has no case of its own: it gets 0 together with every type not named here.
int TrackTypeNumber(const QString &type)
{
    if (type == QLatin1String("video"))
        return 1;
    if (type == QLatin1String("subtitles"))
        return 2;
    return 0;
}

// Where a track stands in the job. ObjectID must be unique, since "trackOrder" and the append
// links refer to tracks by it. An append is recorded on both sides: the appended track names its
// target as a number, and the target lists its appended tracks as decimal strings.
struct TTrackPlace
{
    qint64 ObjectID = 0;
    qint64 AppendedTo = 0;
    QStringList AppendedTracks;
    bool InAppendedFile = false;
};

// Joins what mkvmerge identified (id, codec, type) with the user's values and the track's place.
// The values may carry settings that do not fit the track type, so delay, the forced flag and the
// dialog normalization switch are filtered by type here and callers need not do it.
ojson TrackEntry(const TIdentifyTrack &id, const TTrackValues &v, const TTrackPlace &place, ojson properties)
{
    const bool audio = id.TrackType == QLatin1String("audio");
    const bool subtitles = id.TrackType == QLatin1String("subtitles");
    // The GUI's numbers differ from ours: 0 not set, 1 none, 2 zlib. A subtitle with our 0
    // therefore gets 1, our 1 gets 2 and our 2 gets 0. Video and audio of a top-level file get 1,
    // and a track in an appended file stays at 0 whatever its type.
    int compression = 1;
    if (place.InAppendedFile)
        compression = 0;
    else if (subtitles)
        compression = v.Compression == 0 ? 1 : v.Compression == 1 ? 2 : 0;

    ojson t = ojson::object();
    t["aacIsSBR"] = 0;
    t["aacSbrWasDetected"] = false;
    t["additionalOptions"] = nullptr;
    t["appendedTo"] = place.AppendedTo;
    // Created before the loop so that a track without appended tracks gets an empty array and not
    // null.
    t["appendedTracks"] = ojson::array();
    for (const QString &a : place.AppendedTracks)
        t["appendedTracks"].push_back(Utf8(a));
    t["aspectRatio"] = nullptr;
    t["attachmentDescription"] = nullptr;
    t["characterSet"] = nullptr;
    t["codec"] = Utf8(id.Codec);
    t["compression"] = compression;
    t["cropping"] = nullptr;
    t["cues"] = 0;
    t["defaultDuration"] = nullptr;
    t["defaultTrackFlag"] = v.DefaultFlag;
    t["defaultTrackFlagWasPresent"] = false;
    t["defaultTrackFlagWasSet"] = false;
    t["delay"] = audio ? Utf8(DelayText(v.Delay)) : "";
    t["displayHeight"] = nullptr;
    t["displayWidth"] = nullptr;
    t["fixBitstreamTimingInfo"] = false;
    // Blu-ray values carry the forced flag for each kind of track, so it is masked here and can
    // become 1 for subtitles only.
    t["forcedTrackFlag"] = subtitles && v.Forced ? 1 : 0;
    t["forcedTrackFlagWasSet"] = false;
    t["id"] = id.ID;
    t["language"] = Utf8(v.Language);
    t["muxThis"] = v.MuxThis;
    t["naluSizeLength"] = 0;
    t["name"] = TextOrNull(v.Name);
    t["nameWasPresent"] = false;
    t["objectID"] = place.ObjectID;
    t["properties"] = std::move(properties);
    t["reduceAudioToCore"] = false;
    t["removeDialogNormalizationGain"] = audio && Disc2mkvSettings().RemoveDialNorm;
    t["setAspectRatio"] = true;
    t["size"] = 0;
    t["stereoscopy"] = 0;
    t["stretchBy"] = nullptr;
    t["tags"] = nullptr;
    t["timestamps"] = nullptr;
    t["type"] = TrackTypeNumber(id.TrackType);
    return t;
}

// Collects one file before it is turned into JSON. AdditionalParts, AppendedFiles and Tracks hold
// finished JSON, so nested files must be complete before the file that contains them goes through
// FileEntry; later changes to them would not show up.
struct TJobFile
{
    bool AdditionalPart = false;
    QList<ojson> AdditionalParts;
    bool Appended = false;
    QList<ojson> AppendedFiles;
    qint64 AppendedTo = 0;
    QString FileName;
    qint64 ObjectID = 0;
    ojson Properties = ojson::object();
    QList<ojson> Tracks;
    qint32 Type = 0;
};

ojson FileEntry(const TJobFile &f)
{
    ojson o = ojson::object();
    o["additionalPart"] = f.AdditionalPart;
    o["additionalParts"] = ListObject(f.AdditionalParts);
    o["appended"] = f.Appended;
    o["appendedFiles"] = ListObject(f.AppendedFiles);
    o["appendedTo"] = f.AppendedTo;
    o["attachedFiles"] = ListObject({});
    o["fileName"] = Utf8(f.FileName);
    o["isPlaylist"] = false;
    o["objectID"] = f.ObjectID;
    o["playlistChapters"] = 0;
    o["playlistDuration"] = 0;
    o["playlistFiles"] = ojson::array();
    o["playlistSize"] = 0;
    o["properties"] = f.Properties;
    o["tracks"] = ListObject(f.Tracks);
    o["type"] = f.Type;
    return o;
}

ojson ContainerProperties(const TIdentifyJSONContent &id)
{
    ojson p = ojson::object();
    p["container_type"] = id.Container.ContainerTypeID;
    p["is_providing_timestamps"] = id.Container.IsProvidingTimestamps;
    return p;
}

// Parses decimal text. Empty text or text that is not a decimal number gives 0, with no error
// reported.
qint64 StreamNumber(const QString &text)
{
    return text.toLongLong();
}

// The pointers lead into id.Tracks, so the list is valid only while the identification lives and
// its track list is unchanged. The sort is stable: tracks with equal ids keep their order.
QList<const TIdentifyTrack *> TracksByID(const TIdentifyJSONContent &id)
{
    QList<const TIdentifyTrack *> list;
    for (const TIdentifyTrack &t : id.Tracks)
        list << &t;
    std::stable_sort(list.begin(), list.end(),
                     [](const TIdentifyTrack *a, const TIdentifyTrack *b) { return a->ID < b->ID; });
    return list;
}

// Returns the first match, or null when the file has no track of that id; DvdFile uses the null to
// leave out append links to tracks that do not exist.
const TIdentifyTrack *TrackWithID(const TIdentifyJSONContent &id, qint32 trackID)
{
    for (const TIdentifyTrack &t : id.Tracks)
        if (t.ID == trackID)
            return &t;
    return nullptr;
}

QByteArray DocumentText(const ojson &root)
{
    // Indents by two spaces and leaves non-ASCII characters as UTF-8. With the replace handler an
    // invalid byte sequence becomes the replacement character; the default handler would throw and
    // no job would be written.
    return QByteArray::fromStdString(root.dump(2, ' ', false, ojson::error_handler_t::replace));
}

ojson RootObject(ojson global, const QList<ojson> &attachments, const QList<ojson> &files,
                 const QString &firstInput, const QList<qint64> &trackOrder)
{
    ojson root = ojson::object();
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // this gives {"type": "MuxConfig", "version": 1} and not nested arrays.
    root["MKVToolNix GUI Settings"] = {{"type", "MuxConfig"}, {"version", 1}};
    root["global"] = std::move(global);
    ojson input = ojson::object();
    input["attachments"] = ListObject(attachments);
    input["files"] = ListObject(files);
    input["firstInputFileName"] = Utf8(firstInput);
    // The order holds object ids of tracks, not mkvmerge's own track ids, so each number must
    // match the "objectID" of a track written under "files".
    input["trackOrder"] = ojson::array();
    for (qint64 n : trackOrder)
        input["trackOrder"].push_back(n);
    root["input"] = std::move(input);
    return root;
}

bool SaveJob(const ojson &root, const QString &workFolder, const QString &outputName, QString &errorText)
{
    return SaveTextFileBytes(DiscGuiJobFile(workFolder, outputName), DocumentText(root), errorText);
}

} // namespace

// --- DVD -------------------------------------------------------------------------------------

namespace {

// Object ids of the DVD job: top-level files from 1000, appended files from 2000 and further
// VOB parts from 3000, each in order of writing; a track is its file's id * 100 + its own id.
struct TDvdJob
{
    bool VobDemux = false;
    bool Multi = false;
    // DvdFile takes each number and advances its counter, so files must be built in the order
    // their ids are expected; WriteDvdJob works out the track order from that sequence without
    // asking for the ids.
    qint64 NextTop = 1000;
    qint64 NextAppended = 2000;
    qint64 NextPart = 3000;
};

// Looks at the first track only: null when the list is empty or starts with another kind, even if
// a video track follows later.
const TDataTrack *VideoOf(const TDataTrackList &tracks)
{
    const TDataTrack *first = tracks.First();
    return first && first->Kind == dtkVideo ? first : nullptr;
}

// title is null for a menu. The video is always muxed and default; audio and sub-pictures follow
// the user's selection, and of a title's audio tracks only the first selected one is default.
TTrackValues DvdValues(const TDataTrack &datum, const TTitle_Data *title)
{
    TTrackValues v;
    v.Language = datum.LanguageCode;
    v.Name = datum.TrackName;
    switch (datum.Kind) {
    case dtkVideo:
        v.DefaultFlag = 1;
        v.MuxThis = true;
        break;
    case dtkAudio: {
        const auto &a = static_cast<const TDataAudio &>(datum);
        v.Delay = a.Delay;
        v.MuxThis = a.Selected;
        // A menu's audio is never the default.
        v.DefaultFlag = title && title->FirstSelectedAudio() == &a ? 1 : 2;
        break;
    }
    case dtkSubPic: {
        const auto &sp = static_cast<const TDataSubPic &>(datum);
        v.DefaultFlag = GuiFlag(sp.DefaultFlag);
        v.Forced = sp.Forced;
        v.MuxThis = sp.Selected;
        v.Compression = sp.Compression;
        break;
    }
    }
    return v;
}

// The datum whose values an identified track of this file takes: in a VOB the audio track of
// that id, else the video.
const TDataTrack &DvdDatumOf(const TDataTrack &datum, const TIdentifyTrack &id, const TTitle_Data *title,
                             bool vob)
{
    // Track 0 of a VOB never gets as far as the audio lookup and keeps the video's values. A menu
    // has no title to look in, so its tracks keep their own datum.
    if (vob && id.ID > 0 && title)
        if (const TDataAudio *a = title->AudioByTrackID(id.ID))
            return *a;
    return datum;
}

ojson DvdTrackProperties(const TDataTrack &file, const TDataTrack &datum, const TIdentifyTrack &id, bool vob)
{
    ojson p = ojson::object();
    if (datum.Kind == dtkSubPic) {
        p["language"] = Utf8(datum.LanguageCode);
    } else if (vob) {
        // Decided by the identified type and not by the datum, because an audio track without a
        // match in the title arrives here with the video's datum.
        if (id.TrackType == QLatin1String("audio")) {
            p["audio_channels"] = id.AudioChannels;
            p["audio_sampling_frequency"] = id.AudioSamplingFrequency;
            p["number"] = id.Number;
            p["stream_id"] = StreamNumber(id.StreamID);
            p["sub_stream_id"] = StreamNumber(id.SubStreamID);
        } else {
            p["display_dimensions"] = Utf8(id.DisplayDimensions);
            p["number"] = id.Number;
            p["pixel_dimensions"] = Utf8(id.PixelDimensions);
            p["stream_id"] = StreamNumber(id.StreamID);
        }
    } else if (datum.Kind == dtkAudio) {
        p["audio_channels"] = id.AudioChannels;
        p["audio_sampling_frequency"] = id.AudioSamplingFrequency;
    } else {
        // A video stream in a file of its own gets the properties of its container, not of the
        // track.
        p = ContainerProperties(file.Identify);
    }
    return p;
}

// One file of the DVD job: the datum's identification with its further VOB parts, and in the
// multi-title output the same datum of every other title appended to it.
ojson DvdFile(TDvdJob &job, const TDataTrack &datum, const TTitle_Data *title, const QList<const TDataTrack *> &appended,
              const QList<const TTitle_Data *> &appendedTitles, bool vob, qint64 appendedToFile)
{
    const TIdentifyJSONContent &identify = datum.Identify;
    TJobFile f;
    // Zero can mean "top-level" because file ids start at 1000, so no real file has the id 0.
    const bool isAppended = appendedToFile != 0;
    f.Appended = isAppended;
    f.AppendedTo = appendedToFile;
    f.ObjectID = isAppended ? job.NextAppended++ : job.NextTop++;
    f.FileName = identify.FileName;
    f.Properties = ContainerProperties(identify);
    f.Type = identify.Container.ContainerTypeID;
    if (vob) {
        // The array is created even when there are no further VOB parts. Each part appears twice:
        // as a path here and as a file entry with an id from 3000 on, linked to this file through
        // AppendedTo.
        f.Properties["other_file"] = ojson::array();
        for (const QString &other : identify.Container.OtherFiles) {
            f.Properties["other_file"].push_back(Utf8(other));
            TJobFile part;
            part.AdditionalPart = true;
            part.AppendedTo = f.ObjectID;
            part.FileName = other;
            part.ObjectID = job.NextPart++;
            part.Type = identify.Container.ContainerTypeID;
            f.AdditionalParts << FileEntry(part);
        }
    }
    QList<qint64> appendedIDs;
    QList<const TIdentifyJSONContent *> appendedIdentify;
    for (int i = 0; i < appended.size(); ++i) {
        // Notes the id that the call below is about to take. This works because DvdFile takes
        // exactly one appended id when its own list of appended files is empty, as it is here. Two
        // other titles behind the first file get 2000 and 2001.
        appendedIDs << job.NextAppended;
        appendedIdentify << &appended.at(i)->Identify;
        f.AppendedFiles << DvdFile(job, *appended.at(i), appendedTitles.at(i), {}, {}, vob, f.ObjectID);
    }
    for (const TIdentifyTrack *id : TracksByID(identify)) {
        TTrackPlace place;
        // Track 1 of file 1000 becomes 100001. The same track in appended file 2000 becomes 200001
        // and points back to 100001. Track ids must stay below 100, or they would run into the
        // next file's range.
        place.ObjectID = f.ObjectID * 100 + id->ID;
        place.InAppendedFile = isAppended;
        if (isAppended)
            place.AppendedTo = appendedToFile * 100 + id->ID;
        else if (job.Multi)
            for (int i = 0; i < appendedIDs.size(); ++i)
                if (TrackWithID(*appendedIdentify.at(i), id->ID))
                    place.AppendedTracks << QString::number(appendedIDs.at(i) * 100 + id->ID);
        // title is the one this file belongs to, so in the multi-title output an appended file
        // takes its values from its own title.
        const TDataTrack &values = DvdDatumOf(datum, *id, title, vob);
        f.Tracks << TrackEntry(*id, DvdValues(values, title), place, DvdTrackProperties(datum, values, *id, vob));
    }
    return FileEntry(f);
}

// Lets titles and menus share one writer. The members are references into the title or menu, so
// the item must not outlive it. A null Title marks a menu.
struct TDvdJobItem
{
    const TDataTrackList &Tracks;
    const QString &OutputName;
    const QString &OutputPath;
    const QString &WorkFolder;
    const QString &TitleText;
    const TTitle_Data *Title = nullptr;
};

// Writes the job of a title or a menu. A menu has no Title, which turns off the VOB, multi-title
// and split branches, so each of its tracks is written as a file of its own.
bool WriteDvdJob(const TDvdJobItem &item, QString &errorText)
{
    const TDisc2mkvSettings s = Disc2mkvSettings();
    const TDVD2mkvSettings dvd = DVD2mkvSettings();
    const TDataTrack *video = VideoOf(item.Tracks);
    if (!video) {
        errorText = OwnText(QStringLiteral("The title has no video track."));
        return false;
    }
    TDvdJob job;
    job.VobDemux = item.Title && dvd.VobDemux;
    job.Multi = item.Title && dvd.DVD2mkvMode == demMulti;
    const TCutting_Join *cut = item.Title ? item.Title->CutJoin.get() : nullptr;
    // Splitting needs batch mode and cut times; a title that has a cut object without times is
    // written as one output.
    const bool split = cut && dvd.DVD2mkvMode == demBatch && cut->HasCutTimes();

    QList<ojson> attachments;
    AddQPAttachment(attachments, s, item.WorkFolder);

    QList<ojson> files;
    auto addFile = [&](int position, const TDataTrack &datum, bool vob) {
        QList<const TDataTrack *> appended;
        QList<const TTitle_Data *> titles;
        // Sub-pictures of a special kind are not joined across titles, so they stay as files of
        // the first title alone.
        const bool keepsApart = datum.Kind == dtkSubPic
                                && static_cast<const TDataSubPic &>(datum).SubPicKind != sptNormal;
        // Other titles are matched by track position and kind. A title with no track at this
        // position, or one of another kind, adds nothing to this file.
        if (job.Multi && !keepsApart)
            for (const TTitle_Data *other : item.Title->OtherTitles)
                if (const TDataTrack *ot = other->GetTrack(position); ot && ot->Kind == datum.Kind) {
                    appended << ot;
                    titles << other;
                }
        files << DvdFile(job, datum, item.Title, appended, titles, vob, 0);
    };
    // Braces make a list of one element, the number 100000: file 1000 times 100 plus track 0, the
    // video, which always comes first.
    QList<qint64> trackOrder{100000};
    // The VOB holds video and audio, so only sub-pictures add files. Video, audio 1, audio 2 and
    // one sub-picture give the order 100000, 100001, 100002, 100100. k must advance together with
    // NextTop, which holds as long as each track after the video that is not audio is a
    // sub-picture.
    if (job.VobDemux) {
        addFile(0, *video, true);
        qint64 k = 0;
        for (int i = 1; i < item.Tracks.Count(); ++i) {
            const TDataTrack *t = item.Tracks.At(i);
            if (t->Kind == dtkSubPic)
                addFile(i, *t, false);
            if (t->Kind == dtkAudio)
                trackOrder << 100000 + t->TrackID.toLongLong();
            else
                trackOrder << (1000 + ++k) * 100;
        }
    } else {
        // Here each track is a file, so position k has the file id 1000 + k and its track 0 the
        // object id (1000 + k) * 100: 100100 for the second track.
        for (int i = 0; i < item.Tracks.Count(); ++i)
            addFile(i, *item.Tracks.At(i), false);
        for (int k = 1; k < item.Tracks.Count(); ++k)
            trackOrder << (1000 + k) * 100;
    }

    // Tags are named in the multi-title output only. VideoOf has checked the kind, which makes the
    // cast to TDataVideo below valid.
    const ojson root = RootObject(GlobalObject(item.WorkFolder, item.OutputPath, job.Multi, split ? cut : nullptr,
                                               item.TitleText),
                                  attachments, files, static_cast<const TDataVideo *>(video)->SourceFile, trackOrder);
    return SaveJob(root, item.WorkFolder, item.OutputName, errorText);
}

} // namespace

// Returns false with the reason in ErrorText, which is cleared first so that no message of an
// earlier call remains. Exceptions, those of the JSON library included, end here and become the
// error text.
bool TDVD2mkv::WriteMtxCfg(TTitle_Data *title)
{
    ErrorText.clear();
    if (!title) {
        ErrorText = OwnText(QStringLiteral("No title to write the job of."));
        return false;
    }
    try {
        return WriteDvdJob({title->Tracks, title->OutputName, title->OutputPath, title->WorkFolder, title->TitleText,
                            title},
                           ErrorText);
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

bool TDVD2mkv::WriteMtxCfg(TMenu_Data *menu)
{
    ErrorText.clear();
    if (!menu) {
        ErrorText = OwnText(QStringLiteral("No menu to write the job of."));
        return false;
    }
    try {
        // The null title tells WriteDvdJob that this is a menu.
        return WriteDvdJob({menu->Tracks, menu->OutputName, menu->OutputPath, menu->WorkFolder, menu->TitleText,
                            nullptr},
                           ErrorText);
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}

// --- Blu-ray ---------------------------------------------------------------------------------

namespace {

TTrackValues BlurayValues(const TTrack_Data *datum, const TIdentifyTrack &id, const Tmpls_Data &p)
{
    TTrackValues v;
    // A track in the clip that the playlist has no data for is still listed, with its identified
    // language and MuxThis left false, so the GUI shows it unticked.
    if (!datum) {
        v.Language = id.Language;
        return v;
    }
    v.Language = datum->Language;
    v.Name = datum->TrackName;
    v.MuxThis = datum->Selected;
    v.Forced = datum->Forced;
    v.Compression = datum->Compression;
    switch (datum->Kind) {
    case ttyVid:
    case ttyVidExtern:
        // Compared by address: datum must be the playlist's own track object, since a copy would
        // never count as the default.
        v.DefaultFlag = p.FirstSelectedVideo() == datum ? 1 : 2;
        break;
    case ttyAud:
    case ttyAudExtern:
        v.Delay = datum->Delay;
        v.DefaultFlag = p.FirstSelectedAudio() == datum ? 1 : 2;
        break;
    case ttySub:
    case ttySubExt:
        v.DefaultFlag = GuiFlag(datum->DefaultFlag);
        break;
    }
    return v;
}

ojson ClipTrackProperties(const TIdentifyTrack &id, const TTrackValues &v)
{
    const bool audio = id.TrackType == QLatin1String("audio");
    const bool subtitles = id.TrackType == QLatin1String("subtitles");
    ojson p = ojson::object();
    if (audio) {
        p["audio_channels"] = id.AudioChannels;
        p["audio_sampling_frequency"] = id.AudioSamplingFrequency;
    }
    // The language comes from the values, so a change by the user wins over what was identified in
    // the clip.
    if (audio || subtitles)
        p["language"] = Utf8(v.Language);
    p["number"] = id.Number;
    if (id.TrackType == QLatin1String("video"))
        p["pixel_dimensions"] = Utf8(id.PixelDimensions);
    p["program_number"] = 1;
    p["stream_id"] = StreamNumber(id.StreamID);
    if (subtitles)
        p["text_subtitles"] = id.TextSubtitles;
    return p;
}

// Goes by the file extension, ignoring case, and only for external audio. It decides both on the
// chapters entry and on which track properties are written.
bool JobIsMp4Audio(const TTrack_Data &t)
{
    return t.Kind == ttyAudExtern
           && (t.Extension.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0
               || t.Extension.compare(QLatin1String("m4a"), Qt::CaseInsensitive) == 0);
}

// An external video gets its container's properties and external audio its audio details. External
// subtitles, and track 1 of an MP4 audio file, get an empty object.
ojson ExternalTrackProperties(const TTrack_Data &t, const TIdentifyTrack &id, const TTrackValues &v)
{
    ojson p = ojson::object();
    if (t.Kind == ttyVidExtern) {
        p = ContainerProperties(t.Identify);
    } else if (t.Kind == ttyAudExtern && !(JobIsMp4Audio(t) && id.ID == 1)) {
        p["audio_bits_per_sample"] = id.AudioBitsPerSample;
        p["audio_channels"] = id.AudioChannels;
        p["audio_sampling_frequency"] = id.AudioSamplingFrequency;
        p["language"] = Utf8(v.Language);
        p["number"] = id.Number;
    }
    return p;
}

// The chapters an MP4 audio file brings along: the GUI shows them as a track of type 4.
ojson Mp4ChaptersEntry(qint64 objectID)
{
    ojson c = ojson::object();
    c["appendedTo"] = 0;
    c["appendedTracks"] = ojson::array();
    c["codec"] = nullptr;
    // The largest unsigned 64-bit number, 18446744073709551615. The library keeps unsigned values
    // as such, so it is written in full and not as -1.
    c["id"] = std::numeric_limits<std::uint64_t>::max();
    c["language"] = nullptr;
    c["muxThis"] = false;
    c["objectID"] = objectID;
    c["properties"] = ojson::array();
    c["size"] = 1;
    c["type"] = 4;
    return c;
}

} // namespace

// Writes the playlist's clips as one file with the others appended to it, then each selected
// external track as a file of its own. Failures and exceptions give false and a text in ErrorText,
// as for a DVD title.
bool TBD2mkv::WriteMtxCfg(Tmpls_Data *playlist)
{
    ErrorText.clear();
    if (!playlist) {
        ErrorText = OwnText(QStringLiteral("No playlist to write the job of."));
        return false;
    }
    try {
        const Tmpls_Data &p = *playlist;
        const TDisc2mkvSettings s = Disc2mkvSettings();
        const TDiscEditMode mode = EditMode();
        const QStringList &clips = mode == demMulti ? JoinedClipList : p.ClipList;
        // Must come before the clips are used: clipFile(0) and clips.first() below need at least
        // one entry.
        if (clips.isEmpty()) {
            ErrorText = OwnText(QStringLiteral("The playlist plays no clip."));
            return false;
        }
        const TCutting_Join *cut = p.CutJoin.get();
        const bool split = cut && mode == demBatch && cut->HasCutTimes();

        QList<ojson> attachments;
        if (HasChosenCover())
            for (const TCover *cover : Covers)
                if (cover->Chosen)
                    attachments << Attachment(cover->Name, cover->Path, QStringLiteral("cover.jpg"));
        AddQPAttachment(attachments, s, p.WorkFolder);

        // Object ids: top-level files 100000 + position, appended clips 200000 + position, a
        // track its file's id * 1000 + its own id.
        QList<ojson> files;
        // One identification, the playlist's, describes all clips. Each clip is therefore written
        // with the same tracks, and the append links need no check whether the other clip has the
        // track.
        const QList<const TIdentifyTrack *> clipTracks = TracksByID(p.Identify);
        auto clipFile = [&](int k) {
            TJobFile f;
            const bool appended = k > 0;
            f.Appended = appended;
            f.AppendedTo = appended ? 100000 : 0;
            // Clip 0 is file 100000, clip 1 is 200000 and clip 2 is 200001. Track 2 of clip 1 gets
            // 200000002 and is appended to 100000002.
            f.ObjectID = appended ? 200000 + (k - 1) : 100000;
            f.FileName = StreamFolder + clips.at(k) + QStringLiteral(".m2ts");
            f.Properties = ContainerProperties(p.Identify);
            f.Type = p.Identify.Container.ContainerTypeID;
            for (const TIdentifyTrack *id : clipTracks) {
                TTrackPlace place;
                place.ObjectID = f.ObjectID * 1000 + id->ID;
                place.InAppendedFile = appended;
                if (appended)
                    place.AppendedTo = 100000LL * 1000 + id->ID;
                else
                    for (int j = 1; j < clips.size(); ++j)
                        place.AppendedTracks << QString::number((200000LL + j - 1) * 1000 + id->ID);
                const TTrackValues v = BlurayValues(p.TrackByID(id->ID), *id, p);
                f.Tracks << TrackEntry(*id, v, place, ClipTrackProperties(*id, v));
            }
            return f;
        };
        TJobFile first = clipFile(0);
        for (int k = 1; k < clips.size(); ++k)
            first.AppendedFiles << FileEntry(clipFile(k));
        files << FileEntry(first);

        QList<qint64> trackOrder;
        qint64 chaptersEntries = 0;
        qint64 externals = 0;
        for (const TTrack_Data *t : p.Tracks) {
            // Disc tracks live in the first clip, file 100000, so TrackID 3 gives 100000003, the
            // id clipFile gave it. They are listed even when not selected, because the clip's
            // entry contains them anyway with muxThis false.
            if (t->IsDiscTrack()) {
                trackOrder << t->TrackID.toLongLong() + 100000000LL;
                continue;
            }
            // An external track that is not selected is left out entirely, file and order entry.
            // It also uses up no id, so the external files are numbered from 100001 without gaps.
            if (!t->Selected)
                continue;
            TJobFile f;
            f.ObjectID = 100000 + ++externals;
            f.FileName = t->FileName;
            f.Properties = ContainerProperties(t->Identify);
            f.Type = t->Identify.Container.ContainerTypeID;
            for (const TIdentifyTrack *id : TracksByID(t->Identify)) {
                TTrackPlace place;
                place.ObjectID = f.ObjectID * 1000 + id->ID;
                const TTrackValues v = BlurayValues(t, *id, p);
                f.Tracks << TrackEntry(*id, v, place, ExternalTrackProperties(*t, *id, v));
            }
            // Chapters entries count from 1000 across all MP4 files, far below the track ids, so
            // the two ranges do not meet.
            if (JobIsMp4Audio(*t))
                f.Tracks << Mp4ChaptersEntry(1000 + chaptersEntries++);
            files << FileEntry(f);
            // Only track 0 of an external file goes into the order, even when its file entry lists
            // more tracks.
            trackOrder << f.ObjectID * 1000;
        }
        // The chapters entries follow after all real tracks, with the same numbers they were given
        // above.
        for (qint64 n = 0; n < chaptersEntries; ++n)
            trackOrder << 1000 + n;

        // As for a DVD, tags belong to the multi mode and splitting to the batch mode, so one job
        // never has both.
        const ojson root = RootObject(GlobalObject(p.WorkFolder, p.OutputPath, mode == demMulti, split ? cut : nullptr,
                                                   p.TitleText),
                                      attachments, files, StreamFolder + clips.first() + QStringLiteral(".m2ts"),
                                      trackOrder);
        return SaveJob(root, p.WorkFolder, p.OutputName, ErrorText);
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
        return false;
    }
}
