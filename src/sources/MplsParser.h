#pragma once
// Reader of Blu-ray movie playlists (BDMV/PLAYLIST/nnnnn.mpls): play items, marks, the chapter
// list built from the entry marks, stream tables and angle clip lists. Every time in here is a
// count of 45 kHz clock ticks in a signed 32-bit integer.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

#include "sources/MplsChapterNames.h"

class TSimpleChaps;

enum TmplsParseTask { mptChapters = 0, mptBD2mkv = 1 };

struct TStream_entry
{
    quint8 StreamType = 0;
    qint32 PID = 0;        // stream types 1 and 3
    qint32 SubClipPID = 0; // stream type 2
};

struct TStream_attributes
{
    quint8 CodingType = 0;
    quint8 FirstByte = 0; // first attribute byte after the coding type
    quint8 LangChar1 = 0;
    quint8 LangChar2 = 0;
    quint8 LangChar3 = 0;
    QString Language;
    quint8 VideoFormat = 0;
    QString VideoFormatText;
    QString VideoExtraText; // kept for callers, never filled by the reader
    quint8 FrameRate = 0;
    QString FrameRateText;
    quint8 AudioFormat = 0;
    quint8 SamplingFrequency = 0;
};

struct TStream_Data
{
    TStream_entry Entry;
    TStream_attributes Attributes;
};

using TStream_DataAry = QList<TStream_Data>;

struct TSTN_table
{
    qint32 Length = 0;
    quint8 NumVideo = 0;
    quint8 NumAudio = 0;
    quint8 NumPG = 0;
    quint8 NumIG = 0;
    quint8 NumSecondaryAudio = 0;
    quint8 NumSecondaryVideo = 0;
    quint8 NumPIPSubtitle = 0; // counted, not read
    TStream_DataAry Video;
    TStream_DataAry Audio;
    TStream_DataAry PG;
    TStream_DataAry IG;
    TStream_DataAry SecondaryAudio;
    TStream_DataAry SecondaryVideo;
};

struct TPlayItem
{
    qint32 Duration = 0; // OutTime - InTime
    qint32 Length = 0;   // the item's length field; 0 for the last item
    QString ClipName;    // five characters, no extension
    bool MultiAngle = false;
    qint32 InTime = 0;
    qint32 OutTime = 0;
    quint8 Angles = 0;      // 0 when not multi-angle
    QStringList AngleClips; // clips of angles 2..Angles
    TSTN_table STN;
};
using TPlayItems = QList<TPlayItem>;

struct TPlayMark
{
    qint32 RelTime = 0; // time stamp - in time of the item, never negative
    quint8 MarkType = 0;
    qint32 ItemIndex = 0;
    qint32 TimeStamp = 0;
};
using TPlayMarks = QList<TPlayMark>;

struct TmplsChapter
{
    qint32 Time = 0;  // ticks from the start of the playlist
    QString ClipFile; // clip name + ".m2ts"
};
using TmplsChapters = QList<TmplsChapter>;

class TmplsParser
{
public:
    explicit TmplsParser(const QString &fileName);
    ~TmplsParser();
    TmplsParser(const TmplsParser &) = delete;
    TmplsParser &operator=(const TmplsParser &) = delete;

    // Items only: afterwards Duration and Items are valid.
    bool ParsePlayItemsOnly();
    // Items and marks, then BuildChapters.
    bool ParseChapters();
    // Everything (angles, stream tables), clip lists and chapters. A name whose first five
    // characters are no number fails with ErrorText set.
    bool ParseForBD2mkv();

    // Chapters from all play items.
    void BuildChapters();
    // Chapters leaving out the play items whose decimal index is in `ignored`.
    void ChaptersToStrings(const QStringList &ignored);
    // Clip list of angle `angle` + 2; nullptr when there is no such list.
    const QStringList *GetClipList(int angle) const;
    // Frame-rate text of the first video stream of item 0 (item 1 when the first is left out
    // and there are more). Empty when the item has no video stream.
    void GetVideoFrameRate(QString &text, bool firstItemLeftOut) const;

    QByteArray Stream; // the file's bytes, only during a parse
    qint32 LinkPointCount = 0;
    QString ErrorText;
    qint32 Position = 0;
    TmplsParseTask Task = mptChapters;
    QString FileName;
    QString Name;
    qint32 PlaylistNumber = 0;
    qint32 Duration = 0;
    qint32 FullDuration = 0;
    qint32 PlayListStart = 0;
    qint32 MarksStart = 0;
    qint32 ItemCount = 0;
    TPlayItems Items;
    quint8 MaxAngles = 0;
    qint32 MarkCount = 0;
    TPlayMarks Marks;
    qint32 ChapterCount = 0;
    qint32 EntryMarkCount = 0;
    TmplsChapters Chapters;
    std::unique_ptr<Ttnmt_Parser> ChapterNames;
    bool LastChapterNearEnd = false;
    QStringList ClipList;
    QList<QStringList> AngleClipLists;

private:
    bool ParsePlaylist(bool itemsOnly);
    void ReadPlayItem(TPlayItem &item, bool last);
    void ReadSTN(qint32 start, TSTN_table &stn, qint64 limit);
    void ReadStreams(qint32 &pos, int count, TStream_DataAry &list, int refLists, qint64 limit);
    void BuildChaptersIgnoring(const QStringList *ignored);
    void BuildClipLists();
    quint32 ReadBigEndian(qint64 pos, int count) const;
    QString ReadClipName(qint64 pos) const;
};

// How the chapter names of a playlist are spread over the flat list's names; the load system
// picks it from the target editor.
enum TMplsNameStyle {
    mnsClipOnly,   // Name1 = clip file (any other editor)
    mnsMatroska,   // list refers to the language lists, Name1 = clip file
    mnsOneText,    // Name1 = all names and the clip file in one text (OGG)
    mnsFourSlots   // Name1..Name4 (multiAVCHD, converter)
};

// Fills the empty flat list with the chapters of a playlist read by ParseChapters: start times,
// names spread by `style` (clip file names when the disc has no name files), duration, file and
// format. The last chapter is left out when LastChapterNearEnd is set. The list refers to the
// parser's name source for mnsMatroska, so the parser has to outlive that use.
bool LoadMplsChapters(TmplsParser &parser, TSimpleChaps &list, TMplsNameStyle style);
