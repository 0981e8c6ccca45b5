#pragma once
// Reader of Matroska and WebM files (EBML). It visits only what the caller asks for: the
// constructor locates the requested parts (through the SeekHead where there is one), the caller
// then reads the result fields or asks for chapters, tags, video times or attachment data.
//
// Nothing is thrown to the caller: failures end the running step and leave their message in
// ErrorText; the found flags tell what was located.
#include "base/XmlGuard.h"
#include "model/ChapterEditOptions.h"
#include "model/ChapterLimits.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TMkReadWindow;
class TMkChapters;
class TMkTags;

enum TMkParserTask : quint8 {
    mptChaps,
    mptTags,
    mptDuration,
    mptSegUID,
    mptClusters,
    mptTracks,
    mptVidTimes_StatsTags,
    mptVidTimes_Clusters,
    mptAttachments
};

// Set of TMkParserTask; bit n is the value at position n.
class TMkParserTasks
{
public:
    constexpr TMkParserTasks() = default;
    constexpr TMkParserTasks(std::initializer_list<TMkParserTask> tasks)
    {
        for (TMkParserTask t : tasks)
            m_mask |= Bit(t);
    }
    static constexpr TMkParserTasks FromMask(quint32 mask)
    {
        TMkParserTasks s;
        s.m_mask = mask;
        return s;
    }
    constexpr quint32 Mask() const { return m_mask; }
    constexpr bool Has(TMkParserTask t) const { return (m_mask & Bit(t)) != 0; }
    constexpr bool IsEmpty() const { return m_mask == 0; }
    constexpr void Include(TMkParserTask t) { m_mask |= Bit(t); }
    constexpr void Exclude(TMkParserTask t) { m_mask &= ~Bit(t); }
    constexpr bool operator==(const TMkParserTasks &) const = default;

private:
    static constexpr quint32 Bit(TMkParserTask t) { return quint32(1) << quint32(t); }
    quint32 m_mask = 0;
};

// Header of one element; positions are byte offsets from the start of the file.
struct TEbmlElement
{
    quint32 ID = 0;           // with its length-marker bits, e.g. 0x18538067
    quint8 IDLength = 0;      // 1..4
    qint64 Position = 0;      // first ID byte
    qint64 Size = 0;          // data size without the marker bit
    quint8 SizeLength = 0;    // 1..8
    qint64 SizePosition = 0;  // first size byte
    qint64 DataPosition = 0;  // first data byte
    qint64 EndPosition = -1;  // last byte; the next sibling starts at EndPosition + 1
    bool SizeUnknown = false; // all value bits were 1; Size/EndPosition then hold the end found
};

// The default video track and the times of its first and last frame.
struct TFirstVideoData
{
    QString VideoTrackUID;           // decimal
    qint64 FirstVideoTime = 0;       // ns
    qint64 LastVideoTime = 0;        // ns, end of the last frame
    quint64 VideoTrackNumber = 0;    // 0: no video track found
    qint64 VideoDefaultDuration = 0; // ns
};

struct TTrackEntry : TEbmlElement
{
    qint32 TrackNumber = 0;
    quint64 TrackUID = 0;
    quint8 TrackType = 0; // 1 video, 2 audio, 17 subtitles
    bool FlagEnabled = true;
    bool FlagDefault = true;
    quint64 DefaultDuration = 0; // ns
    QString CodecID;
};

struct TBlock_Simple : TEbmlElement
{
    bool IsSimpleBlock = false;
    bool Parsed = false;
    qint64 TrackNumber = 0;
    qint16 RelativeTimestamp = 0; // read only for blocks of the video track
};

struct TBlockGroup : TEbmlElement
{
    std::unique_ptr<TBlock_Simple> Block;
    quint64 BlockDuration = 0; // timestamp units, 0 = absent
    bool Parsed = false;
};

// A located cluster; its blocks are read when the video times are asked for, and not kept.
struct TCluster : TEbmlElement
{
    quint64 Timestamp = 0; // timestamp units, read with the blocks
};

struct TAttachment : TEbmlElement
{
    QString FileDescription;
    QString FileName;
    QString FileMimeType;
    // The file's bytes, loaded on request by TMatroska_Parser::LoadAttachmentData.
    bool DataLoaded = false;
    QByteArray Data;
    TEbmlElement FileData;
    quint64 FileUID = 0;
};

// Attachments above this size are listed without their data.
constexpr qint64 MaxAttachmentDataSize = 1100000000;

// ID of an element of the reader's table by its Matroska name ("Segment", "ChapString", ...);
// 0 for an unknown name.
quint32 MatroskaElementId(const QString &name);

class TMatroska_Parser
{
public:
    // Opens the file read-only and locates what tasks ask for. cancelToken (optional, may be
    // set from another thread) stops the cluster scan like Cancel does.
    TMatroska_Parser(const QString &fileName, TMkParserTasks tasks,
                     std::atomic<bool> *cancelToken = nullptr);
    // The same on bytes in memory (FileName stays empty).
    TMatroska_Parser(const QByteArray &data, TMkParserTasks tasks,
                     std::atomic<bool> *cancelToken = nullptr);
    ~TMatroska_Parser();
    TMatroska_Parser(const TMatroska_Parser &) = delete;
    TMatroska_Parser &operator=(const TMatroska_Parser &) = delete;

    // Reads the located Chapters elements into chapters (made when none), as mkvextract shows
    // them: the editions of each in file order, after the present ones with append, else in front
    // of them. True also when no Chapters element was located (nothing added). The edition durations follow options.LastEndTimeAsDuration. A read that fails
    // leaves chapters as they were: they are taken whole or not at all.
    bool GetChapters(std::unique_ptr<TMkChapters> &chapters, bool append,
                     const TChapterEditOptions &options = {});
    bool GetChapters(TMkChapters &chapters, bool append, const TChapterEditOptions &options = {});
    // The same for the Tags elements: their tags in file order as one set, one set more with
    // append, else the only set.
    bool GetTags(std::unique_ptr<TMkTags> &tags, bool append);
    bool GetTags(TMkTags &tags, bool append);
    // Fills VideoData.FirstVideoTime and, unless firstOnly, LastVideoTime. Needs mptTracks and
    // a video-times task. False when cancelled (ErrorText empty) or on a failure.
    bool GetVideoTimes(bool firstOnly);
    // Loads Data of attachment index (at most MaxAttachmentDataSize bytes).
    bool LoadAttachmentData(int index);

    int TrackCount() const { return Tracks ? int(Tracks->size()) : 0; }
    const TTrackEntry *Track(int index) const;
    int ClusterCount() const { return Clusters ? int(Clusters->size()) : 0; }
    const TCluster *Cluster(int index) const;
    int AttachmentCount() const { return Attachments ? int(Attachments->size()) : 0; }
    const TAttachment *Attachment(int index) const;

    // Set by OnProgress (or the cancel token); stops the cluster scan. Never reset here.
    bool Cancel = false;
    QString FileName;
    QString ErrorText;
    // Damage read past with a repair (an element size that reaches beyond the file), each
    // naming the element and its position. A file with notes is not sound: say so.
    QStringList Notes;
    // Of the Notes, the one naming the chapter elements mkvmerge takes that the chapter tree has
    // no place for (an edition's names, skip types): what a save of the read chapters drops.
    QString LeftOutNote;
    bool SegmentFound = false;
    // Why SegmentFound is false in a file that was read without an error (ErrorText empty): what
    // it holds instead of an EBML header with a Segment, for saying why it is no Matroska file.
    QString NoSegmentReason;
    TEbmlElement SegmentElement;
    TMkParserTasks Tasks;
    TMkParserTasks PendingTasks;
    // The Chapters and Tags elements mkvextract reads, in file order: those before the first
    // Cluster and those a SeekHead names (without a SeekHead there, every one of the Segment).
    // ChaptersElement and TagsElement are the first of them.
    bool ChaptersFound = false;
    TEbmlElement ChaptersElement;
    std::vector<TEbmlElement> ChaptersElements;
    bool TagsFound = false;
    TEbmlElement TagsElement;
    std::vector<TEbmlElement> TagsElements;
    bool InfoFound = false;
    TEbmlElement InfoElement;
    QString SegmentUID; // 32 lower-case hex digits, empty when not read
    qint64 Duration = -1;
    qint64 TimestampScale = 1000000;
    TEbmlElement TracksElement;
    std::optional<std::vector<TTrackEntry>> Tracks;     // only with mptTracks
    TFirstVideoData VideoData;
    std::optional<std::vector<TCluster>> Clusters;      // only with mptClusters
    // Called for each further cluster located; set cancel to stop.
    std::function<void(qint32 index, bool &cancel)> OnProgress;
    bool AttachmentsFound = false;
    TEbmlElement AttachmentsElement;
    std::optional<std::vector<TAttachment>> Attachments; // made when Attachments is read

    // Bounds against hostile files.
    static constexpr int MaxNesting = MaxChapterNesting; // chapters and simple tags
    static constexpr int MaxSeekHeads = 16;
    static constexpr qint64 MaxValueSize = 16 * 1024 * 1024; // texts and binary values
    static constexpr qint64 MaxClusters = 1000000;
    static constexpr qint64 MaxBlocksPerCluster = 1000000;
    // Chapters: the limit of every route (model/ChapterLimits.h). Against files that make much
    // of little, also what they are made of: editions, chapters, displays, languages, countries,
    // tracks, processes and process commands together, each a few hundred bytes in memory (or
    // tens) against two or three bytes in the file. In the same chapters as XML each of them is at
    // least two of the nodes the XML route counts to MaxXmlNodes (a value with its text, a chapter
    // with its start, a display with its string): chapters that open as XML open from a Matroska
    // file too (the limit's 200,000 chapters with six displays in two languages each, say). At the
    // bound, four million empty displays in 8 MB cost the reader what eight million in 136 MB of
    // XML cost the XML route (about a gigabyte). Tags and simple tags together.
    static constexpr qint64 MaxChapterEntries = MaxXmlNodes / 2;
    static constexpr qint64 MaxTagEntries = 200000;
    // The bound on chapter entries a read keeps; tests lower it (a file at MaxChapterEntries takes
    // megabytes).
    qint64 ChapterEntryLimit = MaxChapterEntries;

private:
    struct TReader;
    void Init(TMkParserTasks tasks);
    void ParseMatroskaFile();
    std::unique_ptr<TMkReadWindow> m_source;
    std::atomic<bool> *m_cancelToken = nullptr;
    qint64 m_fileSize = 0;
    bool m_openFailed = false;
    QSet<qint64> m_notedPositions;
};
