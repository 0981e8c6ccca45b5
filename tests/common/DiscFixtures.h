#pragma once
// Media for the disc conversion tests, made at test time from ffmpeg, spumux, dvdauthor and
// MKVToolNix and cached in the build tree's test work folder (parallel test programs share one
// copy), and the scripts that make the fake tool behave like eac3to, tsMuxeR, PgcDemux(Mod),
// BDSup2Sub (native or as a jar run by java) and DGIndexNV. Every maker returns an empty text
// when a tool is missing or failed, with the reason in *log.
#include "common/FakeTool.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TWorkerThread;

namespace discfix {

// Starts a worker and serves events until it has ended and freed itself (false when it did not
// within ms).
bool RunToEnd(TWorkerThread *w, int ms = 60000);

// ---------------------------------------------------------------------------------------------
// DVD

// A PAL VIDEO_TS folder: title 1 with chapters at 0, 1.5, 3.2 and 5 s, audio en (0x80) and
// de (0x81), a French subpicture stream (0x20); title 2 made of two VOBs; a menu in German.
QString VideoTs(QString *log);

// What PgcDemux writes for title 1 of VideoTs(), cut from its VOB with ffmpeg.
struct TDvdStreams
{
    QString Vob;        // VTS_01_1.VOB (the "-vob" demux)
    QString VideoM2v;   // VideoFile.m2v
    QString Audio80;    // AudioFile_80.ac3
    QString Audio81;    // AudioFile_81.ac3
    QString Subpicture; // Subpictures_20.sup: the subpicture packets, only ever read by BDSup2Sub
    bool ok() const { return !Vob.isEmpty(); }
};
TDvdStreams DvdStreams(QString *log);

// PgcDemux's "LogFile.txt" for title 1: audio 0x80 and 0x81 (the second with a delay), the
// subpicture stream 0x20, every other entry "None".
QByteArray PgcDemuxLogFile(int audio2DelayMs = -40);

// ---------------------------------------------------------------------------------------------
// VobSub

// The French subpicture stream of VideoTs() as a VobSub pair made spumux -> ffmpeg -> mkvmerge
// -> mkvextract: the ".idx" path (the ".sub" lies beside it).
QString VobSubIdx(QString *log);
// An index as BDSup2Sub writes it: palette on line 31, the language block on lines 39 to 42,
// the time stamps of VobSubIdx() (so it fits the ".sub" made there).
QString BDSup2SubIndexText(const QString &languageName, const QString &languageCode, QString *log);

// ---------------------------------------------------------------------------------------------
// Blu-ray

// A disc root holding BDMV: STREAM/00001.m2ts (3 s) and 00002.m2ts (2 s) made by ffmpeg, each
// with H.264 video (PID 0x1011), AC3 audio in English (0x1100) and German (0x1101) and PGS
// subtitles (0x1200, PgsSubtitles()); PLAYLIST/00800.mpls plays both clips with marks at 0,
// 1.5 s and the second clip's start, 00801.mpls plays the second clip alone.
QString BlurayRoot(QString *log);

// A PGS subtitle stream: a forced caption at 0.5 s, cleared at 1 s, a normal one at 1.5 s,
// cleared at 2 s.
QByteArray PgsSubtitles();

// The streams of 00001.m2ts as eac3to or tsMuxeR demux them, cut with ffmpeg.
struct TBlurayStreams
{
    QString Video;     // H.264 elementary stream
    QString AudioEng;  // AC3
    QString AudioGer;  // AC3
    QString Subtitles; // PGS ".sup"
    bool ok() const { return !Video.isEmpty(); }
};
TBlurayStreams BlurayStreams(QString *log);

// ---------------------------------------------------------------------------------------------
// Matroska

// A 1 s Matroska file with two editions (chapters "Intro"/"Main" and "Alt") and global tags
// ("TITLE" "Fixture").
QString MkvWithEditionsAndTags(QString *log);

// A linear Matroska file for segment work: 6 s of video (10 fps, a key frame every 0.5 s) that
// starts at 0.5 s, 7 s of audio, one plain edition with chapters "One" to "Five" at 0, 1, 2, 3
// and 4 s, the global tag TITLE "Segments" and mkvmerge's statistics tags (video DURATION 6 s).
// With encoderTags the file keeps ffmpeg's ENCODER tags instead (in front of the statistics)
// and has no global TITLE.
QString MkvWithSegmentChapters(QString *log, bool encoderTags = false);

// ---------------------------------------------------------------------------------------------
// Fake tools. Each builder returns faketool script lines; the run ends as `end` says.

enum class TFakeEnd { Success, ExitCode, ErrorLine, Hang };

struct TFakeEnding
{
    TFakeEnd Kind = TFakeEnd::Success;
    int Code = 2; // with ExitCode
    bool WriteFiles = true; // false: the run leaves no files behind
};

// PgcDemux(Mod) (arguments end with the IFO and the output folder): writes LogFile.txt and,
// with "-vob", the VOB; with "-m2v", the elementary streams; with "-sub" or "-m2v" the
// subpicture stream.
QStringList PgcDemuxScript(const TDvdStreams &streams, TFakeEnding end = {});

// eac3to with a disc folder: the playlist listing (with a run of 80 backspaces).
QStringList Eac3toPlaylistsScript(TFakeEnding end = {});
// eac3to with the clips of 00800.mpls and "-progressnumbers -logpids": the PID lines, analyze
// progress and the track listing of that playlist.
QStringList Eac3toScanScript(TFakeEnding end = {});
// eac3to demuxing: for each (track number, source) the file after "<n>:" is a copy of source;
// process progress on the way, and per subtitle track its count of normal and forced captions.
struct TCaptionCount
{
    int Track = 0;
    int Normal = 0;
    int Forced = 0;
};
QStringList Eac3toDemuxScript(const QList<QPair<int, QString>> &tracks, TFakeEnding end = {},
                              const QList<TCaptionCount> &subtitleCounts = {});

// tsMuxeR with an .mpls: the stream listing of 00800.mpls.
QStringList TsMuxeRListScript(TFakeEnding end = {});
// tsMuxeR with "demux.meta" and an output folder: each (file name, source) is copied into that
// folder; percentage lines on the way.
QStringList TsMuxeRDemuxScript(const QList<QPair<QString, QString>> &files, TFakeEnding end = {});

// BDSup2Sub (native, or java with "-jar" and the jar first): writes the VobSub pair at "-o"
// (index from indexText, ".sub" copied from subFile) and reports `forced` forced captions among
// `captions` lines written as "#> n " ("#< n " for the forced ones), or "# n " without marks.
QStringList BDSup2SubScript(const QString &indexText, const QString &subFile, int captions, int forced,
                            TFakeEnding end = {}, bool markedLines = true);

// DGIndexNV: "Project", progress lines, then an MPEG-2 index at "-o" with key frames 0, 12
// and 24 at 25 fps.
QStringList DGIndexNVScript(TFakeEnding end = {});

// Installs the fake tool under the names the wrappers run: "eac3to.exe", "tsMuxeR",
// "PgcDemux.exe", "PgcDemuxMod.exe", "DGIndexNV.exe", "BDSup2Sub" and "java", beside an empty
// "BDSup2Sub.jar"; the folder serves as every tool folder and as the java folder.
bool InstallDiscTools(FakeToolDir &dir);

} // namespace discfix
