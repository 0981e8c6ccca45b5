#pragma once
// The loader of chapter sources: decides what kind of chapter file a text is and reads it into
// a flat chapter list. Readers never raise: they answer a TLoadError and leave messages in the
// list's ErrorText.
#include "base/SharedEnums.h"
#include "model/ChapterEditOptions.h"
#include "model/SimpleChapters.h"

#include <QString>

class QObject;
#include <QList>
#include <QPair>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

class QDomDocument;
class TMkChapters;

enum TLoadError { leOK, leInvalidFormat, leNoContent, leLoading, leUserExit };

// Named groups of lower-case extensions (with the dot).
enum TFileExtensionCheck {
    fecChapter,
    fecNameList,
    fecPlayTime,
    fecMatroska,
    fecMatroskaWebm,
    fecMkTags,
    fecMTXSubs
};

// Where flat lists made from Matroska editions go, by target editor. The editors install these
// when they are made; an unset target takes nothing.
struct TFlatChapsTargets {
    std::function<void(TSimpleChaps &list, bool append)> FillOGGTab;
    std::function<void(TSimpleChaps &list, bool append)> FillAVCHDTab;
    // The converter keeps the list.
    std::function<void(std::unique_ptr<TSimpleChaps> list, bool firstEdition, bool lastEdition)> ConverterLoad;
};

// Where a file goes by its lower-case extension (the first stage of the load).
enum TLoadRoute {
    lrUnsupported,    // not a chapter source
    lrXml,            // XML root decides
    lrFFprobeJson,    // ffprobe JSON check
    lrDetectText,     // expression lists of the extension
    lrVlcXspf,        // read without a content test
    lrVlcM3u8,
    lrChapterGrabber,
    lrBlurayPlaylist, // queued for the disc-files panel
    lrDvdIfo,         // queued for the disc-files panel (the video manager is refused)
    lrMatroska,       // Matroska and WebM files
    lrMP4             // chapters through mkvmerge
};

// The answer of the play-time query.
struct TFileData
{
    qint64 PlayTime = 0; // ns; 0 when none was found
    // 0 success; 1 the built-in Matroska reader failed; mkvmerge's exit code for a query
    // through it; 101 mkvmerge is missing; 200 a playlist or chapter reader failed.
    quint8 ResultCode = 0;
    QString ErrorText;
    QString Text; // not filled by the query
};
// ResultCode when mkvmerge is needed but not found.
constexpr quint8 PlayTimeNeedsProgram = 101;
// ResultCode when Stop ended the query (ErrorText: mkvmerge's words, if any).
constexpr quint8 PlayTimeStopped = 102;

// Fills a chapter tree from a parsed Matroska file (the Matroska reader's chapters); false with
// the reader's message in errorText on failure.
using TParsedChaptersSource = std::function<bool(TMkChapters &chapters, QString &errorText)>;

class TLoadSystem
{
public:
    TLoadSystem() = default;

    // Loader state (filled from the settings).
    QStringList Files;
    TMorvaneOption AVCKeyFrameOption = mvoASK;
    // The editor the lists are read for (the caller sets it, usually to the active editor):
    // it picks how MediaInfo names are split and where Matroska editions go.
    TMorvanes TargetEditor = mvNone;
    // Asked when AVCKeyFrameOption is mvoASK: mvoALL, mvoOnly or anything else to stop reading.
    // The caller installs the shell's question; unset, the reader stops.
    std::function<TMorvaneOption()> AskKeyframeType;
    bool UseHiddenChaps = false;
    bool UseDisabledChaps = false;
    bool UseNestedChaps = true;
    bool ReloadMode = false;
    qint32 ReloadEditionIndex = 0;

    // Read Matroska files with the built-in reader (setting "mVMatroskaParser"), else through
    // mkvextract.
    bool UseMatroskaParser = true;
    // The tags of a Matroska file go to the tags editor with its chapters (setting
    // "ChapEdit_Matroska"/"LoadTagsToo").
    bool LoadTagsToo = true;
    // The Matroska editor's chapter switches the chapter reads follow (set for each load by
    // whoever runs it).
    TChapterEditOptions ChapterOptions;

    // ---- routing, folders and path lists ----------------------------------------------------
    // ext with the dot, any case.
    static TLoadRoute RouteByExtension(const QString &extension);
    // The video manager's IFO (its name holds "VIDEO_TS.IFO", exact case) has no chapters.
    static bool IsVideoManagerIfo(const QString &fileName);
    // Why a Blu-ray playlist or DVD IFO file is none (its head is not "MPLS" with a version, or
    // "DVDVIDEO-VTS" / "DVDVIDEO-VMG"), or why it cannot be read; empty when its head fits.
    static QString DiscFileProblem(const QString &fileName, TLoadRoute route);
    // Lower-case extension with the dot ("" for none).
    static QString LowerExtension(const QString &fileName);
    // Files := the entries of a disc or plain folder (playlists of BDMV/PLAYLIST, title sets of
    // VIDEO_TS, else every entry); true when at least one was found.
    bool ScanDiscFolder(const QString &folder);
    // Files := the existing files of a "|"-separated list; false (Files unchanged) when none.
    bool ReadPathList(const QString &text);

    // Reads a chapter source that becomes a flat list by itself (text lists, ffprobe JSON, VLC
    // playlists, ChapterGrabber files) into list, routed by the file's extension. A detected
    // frame-based format comes back leOK without entries (it waits for its frame rate).
    TLoadError ReadChapterFile(const QString &fileName, TSimpleChaps &list);

    // ---- auxiliary loads ------------------------------------------------------------------
    // Play time of a media, playlist or chapter file; never fails otherwise than in the answer.
    TFileData GetPlayTime(const QString &fileName);
    // The same with mkvmerge run off the window's thread (sources/tools/ToolRun.h, for owner):
    // then gets the answer on this thread when it has ended, at once when no tool is needed. A
    // file another run holds is not queried: ResultCode 1, and ErrorText says why.
    void GetPlayTimeThen(const QString &fileName, QObject *owner, std::function<void(const TFileData &data)> then);
    // The key frames of the DGIndexNV index list.FileName, Name3 = frame, TimeText = its time.
    bool LoadDgiForCutting(TSimpleChaps &list);
    // An OGG or multiAVCHD chapter text named by list.FileName (the command-line split).
    TLoadError LoadTextChapters(TSimpleChaps &list);

    // ---- detection ------------------------------------------------------------------------
    // An empty extension is no member of any group.
    static bool CheckFileExt(const QString &extension, TFileExtensionCheck group);
    // Extensions of a group, in the order they are listed.
    static QStringList FileExtensions(TFileExtensionCheck group);

    // Reads the file as XML and names its kind: cfMatroskaChapters_xml, cfffprobe_xml or
    // cfUnknown. The document is handed back for the reader, except for chapters files: no
    // document is built of them, it stays null, and with chapters and failure given they are
    // read (ReadPlainChaptersXml or ReadChaptersXmlInput, for LoadReadChaptersXml); otherwise the
    // chapters reader reads the file. Other chapters files than the plain ones are told by
    // streaming up to the root's first edition (IsChaptersXmlInput). A file that cannot be
    // read, XML no document is built of (nesting, size) or XML that is not well-formed gives
    // cfUnknown and a message in errorText (with line and column for the last); a chapters file
    // only when the chapters are read.
    TChapterFormat PeekXmlFormat(const QString &fileName, QDomDocument &document,
                                 QString *errorText = nullptr, TMkChapters *chapters = nullptr,
                                 QString *failure = nullptr);
    // Parses list.Text as JSON (handed back for the reader); leOK and Format cfffprobe_json
    // when it holds ffprobe chapters, else leInvalidFormat.
    TLoadError CheckFFprobeJson(TSimpleChaps &list, nlohmann::ordered_json &data);
    // Runs the expression list of list.Extension (lower case) over list.Text. The text's line
    // breaks are normalised to CR LF first, so every reader after it sees one form. Where no
    // expression matches, they run once more on the text without blanks at line ends and empty
    // lines: those do not make a list another format.
    TLoadError DetectChapterFormat(TSimpleChaps &list);

    // Reads a list whose Format detection set, with the reader of that format (the loader's
    // table); json is the data of CheckFFprobeJson. Frame formats are not read here (they wait
    // for their frame rate): leOK without entries. Other formats: leInvalidFormat. A list that
    // read as it stands gives fewer chapters, or other ones, than without its blanks at line
    // ends and empty lines is refused (leLoading, the reason in ErrorText).
    TLoadError ReadDetectedText(TSimpleChaps &list, const nlohmann::ordered_json *json = nullptr);

    // Lone LF and lone CR become CR LF; CR LF stays. The only place where line breaks change.
    static void NormalizeLineBreaks(QString &text);
    // Texts longer than this (in characters) are refused with a message (leLoading) instead of
    // being searched (DGIndexNV index files, which grow with the video, excepted).
    static constexpr qsizetype MaxDetectChars = 16 * 1024 * 1024;

    // ---- text chapter lists ---------------------------------------------------------------
    TLoadError ReadOggChapters(TSimpleChaps &list);
    TLoadError ReadHybridChapterQueue(TSimpleChaps &list);
    TLoadError ReadMultiAvchd(TSimpleChaps &list);
    TLoadError ReadSvcd(TSimpleChaps &list);
    TLoadError ReadBSPlayer(TSimpleChaps &list);
    TLoadError ReadTimeList(const QString &expression, TSimpleChaps &list);
    TLoadError ReadTimecodes(TSimpleChaps &list);
    TLoadError ReadBeSplit(TSimpleChaps &list);
    TLoadError ReadMediaInfo(TSimpleChaps &list);

    // ---- cue sheets -----------------------------------------------------------------------
    TLoadError ReadCueSheet(TSimpleChaps &list);

    // ---- XML, JSON and playlists ----------------------------------------------------------
    TLoadError ReadChapterGrabber(TSimpleChaps &list, bool noFps, bool noDuration);
    TLoadError ReadVlcXspf(TSimpleChaps &list, bool noChapters);
    TLoadError ReadVlcM3u8(TSimpleChaps &list, bool noChapters);
    TLoadError ReadVlcBookmarkText(const QString &text, TSimpleChaps &list);
    TLoadError ReadFFprobeXml(TSimpleChaps &list, const QDomDocument &document);
    TLoadError ReadFFprobeJson(TSimpleChaps &list, const nlohmann::ordered_json &data);

    // Every edition of a Matroska chapter tree (from the parsed file when parsed is set, else
    // from the document or the file) becomes a flat list for the target editor.
    TLoadError ReadMatroskaXmlAsFlat(const QString &fileName, bool append, QString &errorText,
                                     std::unique_ptr<QDomDocument> document,
                                     const TParsedChaptersSource &parsed, bool mp4);
    TFlatChapsTargets FlatChapsTargets;

    // "00:05:12" -> "00:05:12.000000000", fractions padded or cut to nine digits.
    static QString NineDigitTimeText(const QString &time);

    // ---- DGIndexNV ------------------------------------------------------------------------
    TLoadError ReadDGIndex(TSimpleChaps &list, bool noChapters, bool noDuration);

    // ---- frame-based lists ----------------------------------------------------------------
    // Reads the chapters of a queued frame-format list at its Fps; refused like ReadDetectedText
    // where blanks at line ends or empty lines cost or change a chapter.
    TLoadError LoadFrameFormat(TSimpleChaps &list);
    TLoadError ReadFrameList(const QString &expression, TSimpleChaps &list);
    TLoadError ReadCceSdDvd(TSimpleChaps &list);
    TLoadError ReadPremiere(TSimpleChaps &list);
    TLoadError ReadScenaristBD(TSimpleChaps &list);
    TLoadError ReadScenaristSD(TSimpleChaps &list);
    TLoadError ReadEdius(TSimpleChaps &list);
    // True for the seventeen formats whose times need the source frame rate.
    static bool IsFrameFormat(TChapterFormat format);
};

// The expressions of the data file for an extension, in order (for tests and tools).
QList<QPair<TChapterFormat, QString>> DetectPatternsFor(const QString &extension);
// The texts the detection tries in turn on a text with normalised line breaks, until one of
// them is of a known format: 0 the text itself, 1 without blanks at line ends and empty lines,
// 2 (".tsv") also without empty last columns. Null for a pass that changes nothing.
constexpr int DetectionPasses = 3;
QString DetectionText(const QString &extension, const QString &text, int pass);

// The one loader of the program (made at start-up).
extern TLoadSystem *LoadSystem;
