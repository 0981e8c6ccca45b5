#pragma once
// What the DVD conversion knows about one source: the title sets (VTS IFO files) of a disc
// folder, the program chains worth converting (one title per angle), the menus, and per title
// the demuxed tracks, names and the chapters and tags written for it. Plain data without window
// access: the page scans on the main thread, the worker reads it and builds the multi-title
// lists from its thread; results are fields, failures are error texts.
#include "disc2mkv/DiscShared.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "model/OwningList.h"
#include "sources/IfoParser.h"
#include "sources/tools/MKVToolNix.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class TCutting_Join;

// ---------------------------------------------------------------------------------------------
// Tracks found after demuxing (filled by the PgcDemux log reader; the job writers read them)

enum TDVDTrackKind { dtkVideo, dtkAudio, dtkSubPic };

class TDataTrack
{
public:
    virtual ~TDataTrack() = default;
    TDataTrack(const TDataTrack &) = delete;
    TDataTrack &operator=(const TDataTrack &) = delete;

    const TDVDTrackKind Kind;
    // mkvmerge's identification of the track's file (its other files: further VOBs of a source).
    TIdentifyJSONContent Identify;
    QString LanguageCode;    // written into the options
    QString TrackID;         // within its file
    QString TrackName;
    QString InputFileNumber;

protected:
    explicit TDataTrack(TDVDTrackKind kind) : Kind(kind) {}
};

class TDataVideo : public TDataTrack
{
public:
    TDataVideo() : TDataTrack(dtkVideo)
    {
        LanguageCode = QStringLiteral("en");
        TrackID = QStringLiteral("0");
    }
    QString LanguageName = QStringLiteral("English");
    QString SourceFile;  // first VOB, or "VideoFile.m2v" / "VideoFile.m1v"
    QString Format;      // "MPEG-2", "MPEG-1"
    QString Standard;    // "PAL", "NTSC"
    QString Resolution;  // "720x576" ...
    QString AspectRatio; // "16:9", "4:3"
    QString FilmMode;    // PAL only: "camera" / "film" in the current language
};

class TDataAudio : public TDataTrack
{
public:
    TDataAudio() : TDataTrack(dtkAudio) {}
    bool Selected = false;
    QString LanguageName;
    QString StreamText;  // PgcDemux's stream, e.g. "0x80"
    QString SourceFile;
    QString Content;
    QString Format;      // "AC3", "DTS", "LPCM", "SDDS" or an MPEG audio text
    QString Quantisation;
    QString Channels;
    QString SamplingRate;
    QString Delay = QStringLiteral("0"); // milliseconds
};

class TDataSubPic : public TDataTrack
{
public:
    TDataSubPic() : TDataTrack(dtkSubPic) {}
    bool Selected = false;
    TSubPicType SubPicKind = sptNormal;
    QString StreamText;  // e.g. "0x20"
    QString LanguageName;
    QString BDSup2SubLanguage; // the code handed to BDSup2Sub
    bool ForcedOnly = false;   // the track holding only the forced captions
    QString Content;
    QString BaseName;
    QString SupFile;
    QString ConvertedFile;     // what mkvmerge gets
    qint32 DefaultFlag = 2;    // 0 no, 1 yes, 2 not set
    bool Forced = false;
    qint32 Compression = 2;    // 0 none, 1 zlib, 2 not set
};

// The track list of a title or menu. A subtitle file added in multi-title mode belongs to the
// main title and to every appended title at once, so a list shares its tracks: a track lives
// until the last list holding it lets go. Positions outside the list answer none / false.
class TDataTrackList : public TOwningList<TDataTrack, std::shared_ptr<TDataTrack>>
{
public:
    std::shared_ptr<TDataTrack> SharedAt(int index) const { return InRange(index) ? m_items[size_t(index)] : nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Titles, menus and the multi-title VobID list

class TTitle_Data
{
public:
    // A cut-and-join object exists only when the DVD mode is demBatch at creation.
    TTitle_Data();
    ~TTitle_Data();
    TTitle_Data(const TTitle_Data &) = delete;
    TTitle_Data &operator=(const TTitle_Data &) = delete;

    TDataTrackList Tracks; // the video is item 0
    TPGCTable *ProgramChain = nullptr;
    bool Selected = false;
    bool ReadyForBatch = false;     // demuxed in batch mode, waiting for the batch mux
    qint32 TitleNumber = 0;         // 1-based chain number in the IFO
    quint8 Angle = 0;               // 0: the chain has one angle; else 1-based
    const QStringList *VobIDList = nullptr; // the chain's (or the angle's) list
    QString VobIDText;
    std::unique_ptr<TCutting_Join> CutJoin;
    QString OutputPath;
    QString OutputName;
    QString TitleText;
    QString Name;
    QString WorkFolder;
    TOwningList<TTitle_Data> OtherTitles; // multi-title output: titles appended to this one
    std::unique_ptr<TMkChapters> Chapters;
    QString EditionName;
    std::unique_ptr<TMkTags> Tags;

    TDataTrack *GetTrack(int i) const { return Tracks.At(i); }
    TDataAudio *FirstSelectedAudio() const;
    TDataAudio *AudioByTrackID(int id) const;
    // Moves a track here and at the same positions in every other title, so appended titles keep
    // the main title's track order. False, and nothing moved, when a list lacks a position.
    bool MoveTrack(int from, int to);
    // The video source text for the cut-and-join dialog: the video file, with VOB demuxing
    // every VOB file quoted and joined by ","; computed once. Empty without a video track.
    QString GetVideoFileList();

private:
    QString m_videoFileList;
    bool m_videoFileListDone = false;
};

class TMenu_Data
{
public:
    TMenu_Data() = default;
    TMenu_Data(const TMenu_Data &) = delete;
    TMenu_Data &operator=(const TMenu_Data &) = delete;

    bool Selected = false;
    bool ReadyForBatch = false;
    quint8 LanguageUnit = 0; // 1-based
    qint32 MenuNumber = 0;   // 1-based within the unit
    QString CounterText;     // running number over every menu entry of all units
    const QStringList *VobIDList = nullptr;
    QString VobIDText;
    TDataTrackList Tracks;
    TPGCTable *ProgramChain = nullptr;
    QString OutputName;
    QString OutputPath;
    QString TitleText;
    QString Name;
    QString WorkFolder;
    std::unique_ptr<TMkChapters> Chapters;

    TDataTrack *GetTrack(int i) const { return Tracks.At(i); }
};

struct TDataVobID
{
    QString VobID;
    QString TitleNumberText;
    QString AngleText;
    qint64 Duration = 0;
    qint64 Start = 0; // in the joined output
    qint64 End = 0;
    // The chain of the title the entry came from; none for the main title's entries.
    TPGCTable *ProgramChain = nullptr;
};

class TIFO_Data : public TIFOvtsParser
{
public:
    explicit TIFO_Data(const QString &fileName);
    ~TIFO_Data() override;

    TOwningList<TTitle_Data> Titles;
    // Named apart from the parser's menu table it is made from.
    TOwningList<TMenu_Data> MenuList;
    qint32 CheckedTitleCount = 0;
    TTitle_Data *MainTitle = nullptr;
    QList<TTitle_Data *> SelectedTitles;
    TOwningList<TDataVobID> VobIDs;
    QString VobIDText;
    bool AngleGroup = false;
    bool MultiDemuxed = false; // the multi-title demux of this IFO has completed
    QStringList AudioList;
    QStringList SubPicList;

    TTitle_Data *GetTitle(int i) const { return Titles.At(i); }
    TMenu_Data *GetMenu(int i) const { return MenuList.At(i); }
    TTitle_Data *GetSelectedTitle(int i) const;
    TDataVobID *GetVobID(int i) const { return VobIDs.At(i); }

    // Makes the titles and menus of the parsed IFO with the current settings.
    void BuildTitlesAndMenus();
    void BuildSelectedTitles();
    // Needs the selected titles. False with the reason in ErrorText (empty after success) when
    // there are none or a VobID has no duration in its chain; the list then holds the entries
    // made before.
    bool BuildVobIDList();
    void BuildAudioList(bool fromTracks);
    void BuildSubPicList(bool fromTracks);
};

// A chain is a title when it plays at least MinPlayDuration seconds and has at least
// MinChapterCount chapters.
bool IsConvertibleTitle(const TPGCTable &pgc, const TDisc2mkvSettings &settings);

class TDVD2mkv
{
public:
    // Scans at once: a folder (the disc or its VIDEO_TS) or one IFO file.
    explicit TDVD2mkv(const QString &path);
    ~TDVD2mkv();
    TDVD2mkv(const TDVD2mkv &) = delete;
    TDVD2mkv &operator=(const TDVD2mkv &) = delete;

    QString ErrorText;
    QString SourcePath;
    QString TargetFolder;
    TOwningList<TIFO_Data> IFOs;

    TIFO_Data *GetIFO(int i) const { return IFOs.At(i); }

    // Job files of a title or menu, written into its work folder. Every writer leaves ErrorText
    // empty on success and returns false with the reason there when its file could not be built
    // or written (mkvmerge must never run on a missing file).
    //
    // "mtxOptions.json" (join: "mtxOptionsJoin.json" of the cut parts); sets the output path and,
    // when empty, the output name. language is the program's language setting. outputs gets the
    // files mkvmerge writes with these options (the output, or the files of a split).
    bool WriteMkvMergeOptions(TTitle_Data *title, const QString &language, bool join, QStringList *outputs = nullptr);
    bool WriteMkvMergeOptions(TMenu_Data *menu, const QString &language, QStringList *outputs = nullptr);
    // The MKVToolNix GUI job "<output name>.mtxcfg"; needs the options written first.
    bool WriteMtxCfg(TTitle_Data *title);
    bool WriteMtxCfg(TMenu_Data *menu);
    // "chapters.xml"; the tree stays in the title or menu (for the multi-title output: one
    // edition per selected title, kept in the main title).
    bool WriteTitleChapters(TTitle_Data *title, const QString &chapterPrefix,
                            const QString &hiddenPrefix = QString());
    bool WriteTitleChapters(TMenu_Data *menu, const QString &chapterPrefix,
                            const QString &hiddenPrefix = QString());
    bool WriteTitleChapters(TIFO_Data *ifo, const QString &chapterPrefix, const QString &hiddenPrefix);
    // "tags.xml" of the multi-title output: a TITLE per selected title, aimed at its edition.
    bool WriteTitleTags(TIFO_Data *ifo);

private:
    void Scan();
    void LoadIFO(const QString &fileName);
};
