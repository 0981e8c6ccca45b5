#pragma once
// Reader of a DVD video title set information file (VTS_nn_0.IFO): its program chains (the
// titles) with programs (chapters), cells, angle blocks, and for the DVD to MKV conversion the
// stream attributes, stream controls, VOB IDs and menus. Times are nanoseconds.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include "model/OwningList.h"

#include <array>
#include <memory>
#include <vector>

class QBuffer;
class TSimpleChaps;

enum TifoParseTask { ptChaptersOnly = 0, ptDVD2mkv = 1 };

struct TVideoAttribute {
    quint8 Raw0 = 0;
    quint8 CodingMode = 0;
    quint8 Standard = 0; // 0 NTSC, 1 PAL
    quint8 AspectRatio = 0;
    bool PanScanAllowed = false;
    bool LetterboxAllowed = false;
    quint8 Raw1 = 0;
    bool CC1 = false; // NTSC only
    bool CC2 = false; // NTSC only
    quint8 Resolution = 0;
    bool Letterboxed = false;
    quint8 FilmMode = 0; // PAL only
};

// What audio and sub-picture streams share: byte 0 with the coding mode and the language type,
// bytes 2 to 5 with the language code and its extension.
struct TStreamAttribute {
    quint8 Raw0 = 0;
    quint8 CodingMode = 0;
    quint8 LanguageType = 0;
    quint8 LangChar1 = 0;
    quint8 LangChar2 = 0;
    QString Language;
    quint8 Raw4 = 0;
    quint8 CodeExtension = 0;
    QString StreamIds;
};

struct TAudioAttribute : TStreamAttribute {
    bool MultichannelExt = false;
    quint8 ApplicationMode = 0;
    quint8 Raw1 = 0;
    quint8 Quantization = 0;
    quint8 Channels = 0;
    quint8 Raw7 = 0;
};
using TAudioAttributes = QVector<TAudioAttribute>;

// A sub-picture stream has nothing beyond the shared part.
using TSubPicAttribute = TStreamAttribute;
using TSubPicAttributes = QVector<TSubPicAttribute>;

struct TAudioStreamControl {
    quint8 Raw = 0;
    bool Available = false;
    quint8 StreamNumber = 0;
    QString StreamId; // "0x80" form
};
using TAudioStreamControls = std::array<TAudioStreamControl, 8>;

struct TSubPicStreamId {
    quint8 Number = 0;
    QString Id; // "0x20" form
};

struct TSubPicStreamControl {
    quint8 Raw = 0;
    bool Available = false;
    // The stream each display shows, in the order of the control word: 4:3, wide, letterbox,
    // pan & scan.
    std::array<TSubPicStreamId, 4> Streams;
};
using TSubPicStreamControls = std::array<TSubPicStreamControl, 32>;

enum TCellType { ctNormal = 0, ctAngleFirst = 1, ctAngleMiddle = 2, ctAngleLast = 3 };

struct TCellPlaybackTable {
    quint8 Category = 0;
    TCellType CellType = ctNormal;
    qint64 Duration = 0; // ns
};
using TCellPlaybackTables = QVector<TCellPlaybackTable>;

struct TCellPositionTable {
    qint32 VobId = 0;
    quint8 CellId = 0;
};
using TCellPositionTables = QVector<TCellPositionTable>;

using TProgramMap = QVector<qint32>;
using TInt64Array = QVector<qint64>;

// One program chain: a title (or a menu); its programs are the chapters.
class TPGCTable {
public:
    quint8 Programs = 0;
    quint8 Cells = 0;
    qint64 PlaybackTime = 0; // ns
    TAudioStreamControls AudioControls;
    quint8 AudioCount = 0;
    QString AudioSummary;
    TSubPicStreamControls SubPicControls;
    quint8 SubPicCount = 0;
    QString SubPicSummary;
    qint32 ProgramMapStart = 0;
    qint32 CellPlaybackStart = 0;
    qint32 CellPositionStart = 0;
    TProgramMap ProgramMap;         // 1-based entry cell of each program
    TCellPlaybackTables CellTable;
    quint8 MaxAngles = 0;
    TInt64Array ChapterStarts;      // ns, one per program
    bool LastChapterNearEnd = false;
    TCellPositionTables CellPositions;
    QStringList VobIds;
    QList<QStringList> AngleVobIds;
    TInt64Array VobIdDurations;     // ns, filled by ComputeChapterDurations

    // VOB IDs of angle i + 1; nullptr outside the angle lists.
    const QStringList *GetAngleList(int i) const;
    void ComputeChapterDurations();
};

class TPGCMenuTable {
public:
    quint8 Category = 0;
    qint32 PgcOffset = 0; // relative to the language unit
    qint32 PgcStart = 0;  // absolute
    TPGCTable Pgc;
};

class TLanguageUnitHead {
public:
    quint8 LangChar1 = 0;
    quint8 LangChar2 = 0;
    QString Language;
    quint8 CodeExtension = 0;
    quint8 MenuFlags = 0;
    qint32 UnitOffset = 0; // relative to the unit table
    qint32 UnitStart = 0;  // absolute
    qint32 MenuCount = 0;
    TOwningList<TPGCMenuTable> Items;

    int Count() const { return Items.Count(); }
    // The chain of menu entry i; nullptr outside the list.
    TPGCTable *GetMenuPGC(int i) const;
};

class TVTSM_PGCI_UT {
public:
    qint32 UnitCount = 0;
    TOwningList<TLanguageUnitHead> Items;

    int Count() const { return Items.Count(); }
    TLanguageUnitHead *GetLanguageUnit(int i) const { return Items.At(i); }
    void Clear()
    {
        UnitCount = 0;
        Items.Clear();
    }
};

// The streams of the menus or of the titles as the IFO's header describes them (both laid out
// alike, the menus' from 0x100, the titles' from 0x200).
struct TDomainAttributes {
    TVideoAttribute Video;
    quint8 AudioCount = 0;
    TAudioAttributes Audio;
    quint8 SubPicCount = 0;
    TSubPicAttributes SubPic;
};

class TIFOvtsParser {
public:
    explicit TIFOvtsParser(const QString &fileName);
    virtual ~TIFOvtsParser();
    TIFOvtsParser(const TIFOvtsParser &) = delete;
    TIFOvtsParser &operator=(const TIFOvtsParser &) = delete;

    // False for a video manager IFO (ErrorText empty) and on any read failure (ErrorText set;
    // the chains read so far stay in Pgcs and must not be used).
    bool Parse(TifoParseTask task);
    // The title chain at index i; nullptr when i is outside 0..PgcCount-1.
    TPGCTable *GetPGCTable(int i) const;

    QString FileName;
    QString Name;
    QString VtsNumber;
    QString ErrorText;
    TifoParseTask Task = ptChaptersOnly;
    QString FrameRateText;
    qint32 PgciStart = 0;
    qint32 MenuPgciStart = 0;
    TDomainAttributes Menu;
    TDomainAttributes Title;
    qint32 PgcCount = 0;
    std::vector<std::unique_ptr<TPGCTable>> Pgcs;
    TVTSM_PGCI_UT Menus;

protected:
    // In-memory copy of the file, only while a parse runs.
    std::unique_ptr<QBuffer> Stream;

private:
    bool ParseVTS(); // false for a video manager IFO
    void ReadChain(TPGCTable &pgc, qint64 start, int chainNumber, bool isMenu);
    void ReadStreamControls(TPGCTable &pgc, qint64 start, int chainNumber, bool isMenu);
    void ReadCells(TPGCTable &pgc);
    void ReadCellPositions(TPGCTable &pgc);
    void ReadMenus();
    // menu: a menu domain reads its one sub-picture record only when it counts exactly one.
    void ReadDomainAttributes(TDomainAttributes &domain, qint64 base, bool menu);
    TVideoAttribute ReadVideoAttribute(qint64 pos);
    TAudioAttribute ReadAudioAttribute(qint64 pos);
    TSubPicAttribute ReadSubPicAttribute(qint64 pos);
    // The shared part of an audio or sub-picture attribute; the coding mode is the bits
    // codingMask << codingShift of byte 0, the language type its two bits from languageShift.
    void ReadStreamAttribute(qint64 pos, TStreamAttribute &a, int codingShift, quint8 codingMask, int languageShift);
    quint32 ReadBE(qint64 pos, int count);
    qint64 ReadBcdTime(qint64 pos);
    qint64 Offset(qint64 base, qint64 relative) const;
    QByteArray Bytes;
    qint64 MenuChainsRead = 0;
};

// Turns one DVD title (program chain) into a flat chapter list: one entry per program (the last
// left out when LastChapterNearEnd is set), the title's playback time as duration.
bool LoadIfoChapters(const QString &ifoFileName, const QString &titleCaption, const TPGCTable *pgc,
                     TSimpleChaps &list);
