#pragma once
// The flat chapter list of every chapter source other than the Matroska chapter tree, and the
// identity of every chapter format the program knows.
#include "base/TextFiles.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

class Ttnmt_Parser; // chapter-name source of a Blu-ray playlist (not owned)

// One list drives both the enumeration and the value names stored in settings.
#define MORVANE_CHAPTER_FORMATS(X) \
    X(cfUnknown) \
    X(cfMatroskaChapters_xml) \
    X(cfChapterGrabber_chapters) \
    X(cfVLCBookmark_xspf) \
    X(cfVLCBookmark_m3u8) \
    X(cfOGG_txt) \
    X(cfHybridOGG_chp) \
    X(cfHybridChapterQueue_chp) \
    X(cfmultiAVCHD_txt) \
    X(cfSVCD_txt) \
    X(cfBSPlayer_ini) \
    X(cfBSPlayer_chf) \
    X(cfMicroDVDPlayer_ini) \
    X(cfMediaInfo_txt) \
    X(cfffprobe_xml) \
    X(cfffprobe_json) \
    X(cfTimecodes_txt) \
    X(cfTsMuxerMeta_txt) \
    X(cfBeSplit_txt) \
    X(cfCueSheet_cue) \
    X(cfDGIndexAVC_dgi) \
    X(cfDGIndexMPG_dgi) \
    X(cfDGIndexVC1_dgi) \
    X(cfDGIndexHEVC_dgi) \
    X(cfSpruceDVDMaestro_chp) \
    X(cfCCESP_txt) \
    X(cfCelltimes_txt) \
    X(cfDVDAuthor_txt) \
    X(cfHCEnc_txt) \
    X(cfx264QP_txt) \
    X(cfMeGUI_qpf) \
    X(cfSonicCinevision_csv) \
    X(cfSonicScenarist_csv) \
    X(cfCCE_SDDVD_csv) \
    X(cfGrassValleyEdiusV2) \
    X(cfGrassValleyEdiusV3) \
    X(cfPremiere_csv) \
    X(cfScenaristBD_tsv) \
    X(cfScenaristSD_csv) \
    X(cfBluray_mpls) \
    X(cfDVD_IFO) \
    X(cfTCL_HHMMSSFF_DoublePoints_txt) \
    X(cfAppleFile) \

enum TChapterFormat {
#define MORVANE_CF_ENUM(name) name,
    MORVANE_CHAPTER_FORMATS(MORVANE_CF_ENUM)
#undef MORVANE_CF_ENUM
};

inline constexpr int ChapterFormatCount = cfAppleFile + 1;

// "cfOGG_txt" and so on; empty for a value outside the list.
QString ChapterFormatName(TChapterFormat format);
// cfUnknown (and ok false, when given) for an unknown name.
TChapterFormat ChapterFormatFromName(const QString &name, bool *ok = nullptr);

// Members of the difference set of a chapter-tree comparison.
enum TChapterCompareDiff { ccdIdentical, ccdEditions, ccdChapters, ccdChapNames, ccdLanguages };

class TChapterCompareDiffs
{
public:
    void Include(TChapterCompareDiff d) { m_bits |= 1u << d; }
    void Exclude(TChapterCompareDiff d) { m_bits &= ~(1u << d); }
    bool Contains(TChapterCompareDiff d) const { return m_bits & (1u << d); }
    bool IsEmpty() const { return m_bits == 0; }
    bool operator==(const TChapterCompareDiffs &) const = default;

private:
    quint32 m_bits = 0;
};

// One chapter of a flat list. All texts empty and all numbers 0 on creation.
struct TChapterData {
    QString TimeText;    // start time as read, or as formatted for the target; written unchanged
    QString EndTimeText; // second time column of multiAVCHD lines
    QString Name1;       // chapter name
    QString Name2;       // multiAVCHD; cue sheets: track performer; DGIndexNV: frame number
    QString Name3;       // multiAVCHD; cue sheets: album title
    QString Name4;       // multiAVCHD; cue sheets: album performer
    QString Performer;   // written into cue sheets
    QString OutTimeText; // out time of a marker (Premiere)
    QString Anchor;      // on/off field of EDIUS 3 markers
    qint64 StartNs = 0;
    qint64 DurationNs = 0; // 0 when none
    qint64 EndTimeNs = 0;  // belongs to EndTimeText
    qint64 EndNs = 0;      // chapter end taken over by the Matroska import; 0 when none
    bool IsSubChapter = false;

    bool operator==(const TChapterData &) const = default;
};

// Copies all fields of source into target and returns target. A null target gets a new object
// that the caller owns. A null source leaves target as it is.
TChapterData *CopyChapterData(const TChapterData *source, TChapterData *target);

// Owning flat list of chapters. Copies are deep (ChapterNames, not owned, is shared).
class TSimpleChaps
{
public:
    TSimpleChaps() = default;
    TSimpleChaps(const TSimpleChaps &other);
    TSimpleChaps &operator=(const TSimpleChaps &other);
    TSimpleChaps(TSimpleChaps &&) = default;
    TSimpleChaps &operator=(TSimpleChaps &&) = default;
    ~TSimpleChaps() = default;

    int Count() const { return int(m_chapters.size()); }
    // nullptr for index < 0 or index >= Count().
    TChapterData *GetChapter(int index);
    const TChapterData *GetChapter(int index) const;
    // A new empty chapter appended at the end.
    TChapterData *AddChapter();
    // Room for count more chapters, for readers that know about how many come.
    void Reserve(int count) { m_chapters.reserve(m_chapters.size() + size_t(std::max(count, 0))); }
    // A new empty chapter at index (0..Count()); nullptr outside that range.
    TChapterData *InsertChapter(int index);
    // Frees the chapter at index; false outside the list.
    bool DeleteChapter(int index);
    void Clear() { m_chapters.clear(); }

    // Writes the list as OGG or multiAVCHD text (by Format) to fileName, or to FileName when
    // fileName is empty. Other formats write nothing and answer false with a message in
    // ErrorText; a failed write leaves its message there too.
    bool SaveToFile(const QString &fileName = QString(), const TSaveOver &over = {});

    TChapterFormat Format = cfUnknown;
    QString Text;         // whole source text while reading; built output while writing
    QString FileName;     // file read from, or default target of SaveToFile
    QString Extension;
    qint64 DurationNs = 0; // play time of the source, where it states one
    double Fps = 0;        // frame rate of the source
    QString DurationText;
    QString FpsText;
    QString Language;
    QString ErrorText;
    QString Title; // caption, e.g. "2. Edition" for one of several Matroska editions
    qint32 EditionIndex = 0;
    bool Ordered = false;
    QString SourceName; // disc title or playlist the chapters came from
    Ttnmt_Parser *ChapterNames = nullptr;

private:
    std::vector<std::unique_ptr<TChapterData>> m_chapters;
};

// Append the chapters to list.Text: OGG chapter lines / multiAVCHD lines, each ended by LF.
void BuildOggChapterText(TSimpleChaps &list);
void BuildMultiAvchdText(TSimpleChaps &list);
