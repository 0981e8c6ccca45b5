#pragma once
// What the Blu-ray conversion knows about one source: its playlists (one entry per angle), the
// m2ts clips each plays and which of them are ignored, the tracks mkvmerge identifies plus the
// user's external files, the disc's cover images and, for the multi-playlist output, the joined
// clip list with clip times. Plain data without window access: the page scans, the worker
// identifies and builds the clip data from its thread; failures end in the error text.
#include "disc2mkv/DiscShared.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "model/OwningList.h"
#include "sources/MplsParser.h"
#include "sources/tools/MKVToolNix.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <memory>

class TBD2mkv;
class TCutting_Join;

class TTrack_Data
{
public:
    TTrack_Data() = default;
    TTrack_Data(const TTrack_Data &) = delete;
    TTrack_Data &operator=(const TTrack_Data &) = delete;

    bool Selected = false;
    TTrackType Kind = ttyVid;
    QString FileName;      // an external track's file
    QString Extension;     // without dot: "ac3", "h264", "sup" ...
    QString Description;
    QString Delay = QStringLiteral("0"); // milliseconds
    bool EmbeddedCore = false;
    bool IsCore = false;
    QString CoreDescription;
    TSubPicType SubPicKind = sptNormal;
    TIdentifyJSONContent Identify; // of an external file
    QString Language;              // BCP 47
    QString TrackID;               // within its file; "0" for external files
    QString TrackName;
    QString InputFileNumber = QStringLiteral("0");
    QString PID;
    qint32 DefaultFlag = 2;  // 0 no, 1 yes, 2 not set
    qint32 Compression = 2;  // 0 none, 1 zlib, 2 not set
    bool Forced = false;
    QString Eac3toTrackNumber;
    QString Eac3toOptions;
    QString AudioTargetFormat = QStringLiteral("mp4");
    QString TsMuxeRCodecID;
    QString TsMuxeRStreamType;
    // The track an audio conversion of this one writes into (its file and identification);
    // made and owned by the playlist's list, set by the page.
    TTrack_Data *ConvertedCopy = nullptr;

    bool IsDiscTrack() const { return Kind == ttyVid || Kind == ttyAud || Kind == ttySub; }
};

struct Tm2ts_Data
{
    QString ClipName;
    qint32 Duration = 0; // ticks
    qint32 Start = 0;    // in the joined output
    qint32 End = 0;
};

struct TCover
{
    QString Path;
    QString Name;
    bool Chosen = false;
};

class Tmpls_Data
{
public:
    // The number is the first five characters of the file name. A cut-and-join object exists
    // only when the Blu-ray mode is demBatch at creation.
    Tmpls_Data(TBD2mkv *owner, const QString &file, std::shared_ptr<TmplsParser> parser);
    ~Tmpls_Data();
    Tmpls_Data(const Tmpls_Data &) = delete;
    Tmpls_Data &operator=(const Tmpls_Data &) = delete;

    // Entries for the angles of one playlist share the parser.
    std::shared_ptr<TmplsParser> Parser;
    QString Number;
    QString File;
    TOwningList<TTrack_Data> Tracks;
    bool Checked = false;   // takes part in a one-click, batch or multi-edition run
    bool BatchMark = false; // prepared and waiting for the batch mux
    QStringList ClipList; // played clips (no ".m2ts") after ignoring
    QString ClipText;
    QString VideoDescription;
    QString AudioDescription;
    QString SubtitleDescription;
    bool IgnoreRepeatedClips = false;
    bool IgnoreFirstClip = false;
    bool IgnoreLastClip = false;
    bool RepeatedClipFound = false;
    bool FirstClipShort = false;
    bool LastClipShort = false;
    quint8 Angle = 0; // 0 single angle, else 1-based
    QString OutputName;
    QString OutputExtension;
    QString TitleText;
    QString OutputPath;
    TIdentifyJSONContent Identify;
    bool Identified = false;
    QString IdentifyError; // why the last identification failed; empty after a good one
    QString DisplayName;
    QString WorkFolder;
    std::unique_ptr<TCutting_Join> CutJoin;
    std::unique_ptr<TMkChapters> Chapters;
    QString EditionName;
    std::unique_ptr<TMkTags> Tags;
    // Audio conversions of the playlist still running, and the mux that waits for them.
    int PendingConversions = 0;
    bool MuxAfterConversions = false;

    TBD2mkv *Owner() const { return m_owner; }

    // mkvmerge's identification of the playlist file; copied to the other angle entries of the
    // same file. False with the tool's error text in the owner's error text.
    bool IdentifyPlaylist(const std::atomic<bool> *cancel = nullptr);
    // Its second half, after mtx ran IdentifyFull(File) (identified: its answer), where the
    // playlists are read: the result, or IdentifyError (and the owner's ErrorText).
    bool TakeIdentify(const TMTX &mtx, bool identified);
    void BuildDescriptions();

    TTrack_Data *GetTrack(int i) const { return Tracks.At(i); }
    // The video, audio or subtitle disc track with that mkvmerge id.
    TTrack_Data *TrackByID(int id) const;
    TTrack_Data *FirstSelectedVideo() const;
    TTrack_Data *FirstSelectedAudio() const;
    bool OnlyExternalTracks(bool discOnly) const;

    void SetIgnoreRepeatedClips(bool value);
    void SetIgnoreFirstClip(bool value);
    void SetIgnoreLastClip(bool value);
    // Resets the clip list of the entry's angle, leaves out the ignored clips and lets the
    // parser recompute chapters and duration without their play items.
    void ApplyClipIgnore();
    void BuildClipText();
    // The played clips as quoted STREAM paths joined by "+" (eac3to's input); computed once
    // after each change of the clip choice.
    QString GetQuotedClipFiles();
    // The clip files as the cut-and-join dialog hands them to DGIndexNV: joined by ",".
    QString CutJoinVideoFiles();

    // Set by the multi-playlist clip data: texts taken over from the main playlist.
    void SetJoinedClips(const QString &clipText, const QString &quotedClipFiles);

private:
    // The parser's clip list of the entry's angle; none when the parser has no such list.
    const QStringList *ParserClipList() const;

    TBD2mkv *m_owner;
    QString m_quotedClipFiles;
    bool m_quotedClipFilesDone = false;
};

// The clip text shown for a clip list: one clip as it is; several on a new line joined by "+",
// with a line break after every seventh further name.
QString ClipListText(const QStringList &clips);
bool HasRepeatedClips(const QStringList &clips);

class TBD2mkv
{
public:
    // Takes the settings of the moment: whether eac3to's listing chooses the playlists and
    // whether the multi-playlist lists are kept.
    explicit TBD2mkv(const QString &path);
    ~TBD2mkv();
    TBD2mkv(const TBD2mkv &) = delete;
    TBD2mkv &operator=(const TBD2mkv &) = delete;

    QString ErrorText;
    QString SourcePath;
    QString TargetFolder;
    QString StreamFolder; // with a trailing "/"
    TOwningList<Tmpls_Data> Playlists;
    qint32 SelectedPlaylistCount = 0;
    QList<Tmpls_Data *> SelectedPlaylists; // first = main playlist (multi-playlist output)
    TOwningList<Tm2ts_Data> ClipEntries;
    QStringList JoinedClipList;
    QString Eac3toListing;
    QStringList Eac3toPlaylistNumbers;
    TOwningList<TCover> Covers;

    bool UsesEac3toList() const { return m_useEac3toList; }
    TDiscEditMode EditMode() const { return m_editMode; }

    void ScanBluray();
    void SetEac3toPlaylists(const QString &listing);
    Tmpls_Data *GetPlaylist(int i) const { return Playlists.At(i); }
    TCover *GetCover(int i) const { return Covers.At(i); }
    bool HasChosenCover() const;
    // Clip entries of the selected playlists; false with the reason in ErrorText when a clip
    // has no play item to take its duration from.
    bool BuildMultiClipList();

    void SortPlaylists();

    // Job files of a playlist, written into its work folder; ErrorText is empty on success and
    // holds the reason when a file could not be built or written (the result is then false).
    //
    // "mtxOptions.json" (join: "mtxOptionsJoin.json" of the cut parts); sets the output
    // extension, the output path and, when empty, the output name. outputs gets the files
    // mkvmerge writes with these options (the output, or the files of a split).
    bool WriteMkvMergeOptions(Tmpls_Data *playlist, const QString &language, bool join, QStringList *outputs = nullptr);
    // The MKVToolNix GUI job "<output name>.mtxcfg"; needs the options written first.
    bool WriteMtxCfg(Tmpls_Data *playlist);
    // "chapters.xml" of the playlist (in demMulti: of the main playlist, one edition per selected
    // playlist); the tree stays in the playlist.
    bool WriteTitleChapters(Tmpls_Data *playlist, const QString &chapterPrefix,
                            const QString &hiddenPrefix = QString());
    // "tags.xml" of the multi-playlist output, kept in the main playlist.
    bool WriteTitleTags();

private:
    void LoadPlaylistFolder(const QString &folder);
    void LoadMpls(const QString &file, bool folderScan);
    void ApplyAutoIgnore(Tmpls_Data &playlist);
    void LoadCovers();

    bool m_useEac3toList = false;
    TDiscEditMode m_editMode = demBatch;
};
