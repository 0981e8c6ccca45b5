// Routing of chapter sources by extension, folder scans and path lists, and the loads that need
// no editor: play times, DGIndexNV indexes for cutting and chapter texts for the splitter.
#include "sources/LoadSystem.h"
#include "sources/LoadSystemPrivate.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "model/TimesEx.h"
#include "sources/MatroskaReader.h"
#include "sources/MplsParser.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>

// Maps an extension to its reader without opening the file, ignoring case. The fecChapter test
// comes first, so an extension outside that group is lrUnsupported even if a test below names it.
// One inside the group that no test claims falls through to lrDetectText, where the content
// decides the format.
TLoadRoute TLoadSystem::RouteByExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    if (!CheckFileExt(ext, fecChapter))
        return lrUnsupported;
    if (ext == QLatin1String(".xml"))
        return lrXml;
    if (ext == QLatin1String(".json"))
        return lrFFprobeJson;
    if (ext == QLatin1String(".xspf"))
        return lrVlcXspf;
    if (ext == QLatin1String(".m3u8") || ext == QLatin1String(".m3u"))
        return lrVlcM3u8;
    if (ext == QLatin1String(".chapters"))
        return lrChapterGrabber;
    if (ext == QLatin1String(".mpls"))
        return lrBlurayPlaylist;
    if (ext == QLatin1String(".ifo"))
        return lrDvdIfo;
    if (CheckFileExt(ext, fecMatroskaWebm))
        return lrMatroska;
    if (ext == QLatin1String(".mp4") || ext == QLatin1String(".m4v") || ext == QLatin1String(".m4a"))
        return lrMP4;
    return lrDetectText;
}

// Judged by the path text alone, in upper case; the file is not opened.
bool TLoadSystem::IsVideoManagerIfo(const QString &fileName)
{
    return fileName.contains(QLatin1String("VIDEO_TS.IFO"));
}

// Compares the first bytes with the signature the route calls for. An empty string means no
// problem; otherwise the result is the message to show. Any route other than lrBlurayPlaylist is
// checked as a DVD IFO.
QString TLoadSystem::DiscFileProblem(const QString &fileName, TLoadRoute route)
{
    QFile file;
    QString error;
    if (!OpenRegularFile(file, fileName, error, QIODevice::ReadOnly))
        return error;
    // Twelve bytes cover the longest signature, "DVDVIDEO-VTS". A shorter file gives a shorter
    // head, which then fails the comparisons below.
    const QByteArray head = file.read(12);
    if (route == lrBlurayPlaylist) {
        // Bytes 4 to 7 must be digits, so "MPLS0200" passes and "MPLS02x0" does not. The size test
        // has to come first, since the iterators reach up to byte 8.
        const bool version = head.size() >= 8 && std::all_of(head.begin() + 4, head.begin() + 8, [](char c) {
                                 return c >= '0' && c <= '9';
                             });
        if (head.startsWith("MPLS") && version)
            return {};
        return OwnText(QStringLiteral("This is no Blu-ray playlist: it does not begin with \"MPLS\" and a version."));
    }
    if (head == "DVDVIDEO-VTS" || head == "DVDVIDEO-VMG")
        return {};
    return OwnText(QStringLiteral("This is no DVD IFO file: it does not begin with \"DVDVIDEO-VTS\" or \"DVDVIDEO-VMG\"."));
}

// Only the part after the last dot counts: "disc.part1.MPLS" gives ".mpls". A name without a
// suffix gives an empty string, not a lone dot.
QString TLoadSystem::LowerExtension(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

// ---------------------------------------------------------------------------------------------
// Folders and path lists

namespace {

// Every entry matching the patterns, subfolders included, as folder + "/" + name.
QStringList SearchFolder(const QString &folder, const QStringList &patterns)
{
    // Looks at one level only: a matching subfolder is listed by its name, but not searched. No
    // patterns means all entries, and a folder that does not exist gives an empty list.
    QStringList out;
    QDir dir(folder);
    // Hidden and System are needed because QDir otherwise leaves such entries out of the list.
    const auto filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    const QStringList names = patterns.isEmpty() ? dir.entryList(filters, QDir::Name)
                                                 : dir.entryList(patterns, filters, QDir::Name);
    for (const QString &name : names)
        out.append(folder + QLatin1Char('/') + name);
    return out;
}

bool IsDir(const QString &path) { return QFileInfo(path).isDir(); }

} // namespace

// Accepts the playlist or title folder itself, the BDMV folder or the disc root above them, and
// takes the matching files from the right place. Any other folder gives all its entries. Files is
// replaced in every case, so a path that is no folder or has no match leaves it empty and returns
// false.
bool TLoadSystem::ScanDiscFolder(const QString &folder)
{
    QString path = folder;
    // QFileInfo::fileName() is empty for a path ending in a slash, so "/disc/BDMV/" would not be
    // recognised as BDMV. The size test keeps the root "/" intact.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = QFileInfo(path).fileName();
    // Matches title set files such as VTS_01_0.IFO, but not VIDEO_TS.IFO or the numbered parts
    // that follow _0.
    const QStringList ifoPattern{QStringLiteral("*_0.IFO")};
    const QStringList mplsPattern{QStringLiteral("*.mpls")};
    QStringList found;
    if (IsDir(path)) {
        if (name == QLatin1String("VIDEO_TS")) {
            found = SearchFolder(path, ifoPattern);
        } else if (name == QLatin1String("PLAYLIST")) {
            found = SearchFolder(path, mplsPattern);
        } else if (name == QLatin1String("BDMV")) {
            if (IsDir(path + QStringLiteral("/PLAYLIST")))
                found = SearchFolder(path + QStringLiteral("/PLAYLIST"), mplsPattern);
        } else if (IsDir(path + QStringLiteral("/BDMV"))) {
            // The branch is chosen by the BDMV folder alone: without a PLAYLIST in it the result
            // stays empty, and a VIDEO_TS beside it is not tried.
            if (IsDir(path + QStringLiteral("/BDMV/PLAYLIST")))
                found = SearchFolder(path + QStringLiteral("/BDMV/PLAYLIST"), mplsPattern);
        } else if (IsDir(path + QStringLiteral("/VIDEO_TS"))) {
            found = SearchFolder(path + QStringLiteral("/VIDEO_TS"), ifoPattern);
        } else {
            found = SearchFolder(path, {});
        }
    }
    Files = found;
    return !found.isEmpty();
}

// Splits at "|" and keeps the pieces that are existing files, so "a.xml||gone.xml" gives just
// a.xml when gone.xml is missing. Unlike ScanDiscFolder, a text without any usable path leaves
// Files as it was.
bool TLoadSystem::ReadPathList(const QString &text)
{
    QStringList found;
    for (const QString &piece : text.split(QLatin1Char('|')))
        if (!piece.isEmpty() && QFileInfo(piece).isFile())
            found.append(piece);
    if (found.isEmpty())
        return false;
    Files = found;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Flat chapter sources

TLoadError TLoadSystem::ReadChapterFile(const QString &fileName, TSimpleChaps &list)
{
    const QString ext = LowerExtension(fileName);
    list.FileName = fileName;
    list.Extension = ext;
    // A device or pipe is no chapter file whatever its name.
    list.ErrorText = SpecialFileReason(fileName);
    if (!list.ErrorText.isEmpty())
        return leLoading;
    // These three formats are fixed by the extension, so their readers are called before any text
    // is loaded here. The two routes that break go on to the shared text loading below; the
    // containers, disc files and XML are not flat sources and end as leInvalidFormat.
    switch (RouteByExtension(ext)) {
    case lrChapterGrabber:
        list.Format = cfChapterGrabber_chapters;
        return ReadChapterGrabber(list, false, false);
    case lrVlcXspf:
        list.Format = cfVLCBookmark_xspf;
        return ReadVlcXspf(list, false);
    case lrVlcM3u8:
        list.Format = cfVLCBookmark_m3u8;
        return ReadVlcM3u8(list, false);
    case lrFFprobeJson:
    case lrDetectText: break;
    default: return leInvalidFormat;
    }
    QString error;
    LoadTextFile(list.Text, fileName, error);
    if (!error.isEmpty()) {
        list.ErrorText = error;
        return leLoading;
    }
    if (!QFileInfo::exists(fileName)) {
        // The text reader answers a missing file with an empty text; for a load it is an error.
        list.ErrorText = OwnText(QStringLiteral("The file \"%1\" does not exist.")).arg(fileName);
        return leLoading;
    }
    // JSON skips DetectChapterFormat: CheckFFprobeJson fills data, and the reader gets that parsed
    // document.
    if (ext == QLatin1String(".json")) {
        nlohmann::ordered_json data;
        const TLoadError check = CheckFFprobeJson(list, data);
        if (check != leOK)
            return check;
        return ReadDetectedText(list, &data);
    }
    const TLoadError detected = DetectChapterFormat(list);
    if (detected != leOK)
        return detected;
    return ReadDetectedText(list);
}

// ---------------------------------------------------------------------------------------------
// Auxiliary loads

namespace {
// A Matroska or WebM file whose play time comes from mkvmerge.
bool playTimeByTool(const QString &ext, bool useParser)
{
    // WebM goes to the tool whatever useParser says; a Matroska extension does so only while
    // useParser is off.
    return (ext == QLatin1String(".webm") || TLoadSystem::CheckFileExt(ext, fecMatroska))
           && !(useParser && ext != QLatin1String(".webm"));
}

TFileData playTimeOfIdentify(const TMTX &runner, bool ok)
{
    TFileData data;
    data.PlayTime = ok ? runner.Identify.Duration : 0;
    // ResultCode is a quint8, so the exit code is bounded before the cast: 256 would otherwise
    // wrap to 0, the code GetPlayTime uses for success.
    data.ResultCode = quint8(qBound(0, runner.ExitCode(), 255));
    data.ErrorText = runner.ErrorText;
    if (runner.ErrorType == metNoMergeExe) {
        // mkvmerge never ran: not a play time of 0 but a missing program (the caller offers
        // the settings of the external programs).
        data.ResultCode = PlayTimeNeedsProgram;
        data.ErrorText = LangDialogText(63);
    }
    return data;
}
} // namespace

// Hands the play time to then. It is called before this returns when no tool is needed or when the
// run cannot start, and otherwise from the end of the mkvmerge run, so callers must cope with both
// orders.
void TLoadSystem::GetPlayTimeThen(const QString &fileName, QObject *owner, std::function<void(const TFileData &data)> then)
{
    // Must use the same rule as GetPlayTime: for the files let through here that method does not
    // start mkvmerge itself.
    if (!playTimeByTool(LowerExtension(fileName), UseMatroskaParser)) {
        then(GetPlayTime(fileName));
        return;
    }
    // The callbacks capture fileName and then by value, because the run may outlast this call and
    // its reference parameters.
    const TToolRun *started = StartMTX(
        QStringLiteral("mkvmerge"), fileName, owner, std::make_shared<TMTX>(),
        [fileName](TMTX &runner) { return runner.IdentifyPlayTime(fileName); },
        [then](TMTX &runner, bool ok, const TToolRunEnd &end) {
            TFileData data = playTimeOfIdentify(runner, ok);
            // Set after playTimeOfIdentify, so a stopped run is reported as stopped whatever exit
            // code the tool left.
            if (end.Stopped)
                data.ResultCode = PlayTimeStopped;
            then(data);
        });
    if (started)
        return;
    TFileData refused;
    refused.ResultCode = 1;
    refused.ErrorText = ToolRuns().Refusal({fileName});
    then(refused);
}

// Returns the play time directly, waiting for mkvmerge where it is needed. ResultCode is 0 on
// success; failures give 1 from the built-in parser, the bounded exit code or PlayTimeNeedsProgram
// from the tool, and 200 from the other readers.
TFileData TLoadSystem::GetPlayTime(const QString &fileName)
{
    TFileData data;
    const QString ext = LowerExtension(fileName);
    if (ext == QLatin1String(".webm") || CheckFileExt(ext, fecMatroska)) {
        if (UseMatroskaParser && ext != QLatin1String(".webm")) {
            TMatroska_Parser reader(fileName, {mptDuration});
            // Failure is assumed first; only a duration above 0 resets it, and the message tells
            // whether the segment, its info or the duration was missing.
            data.ResultCode = 1;
            if (!reader.SegmentFound)
                data.ErrorText = LangDialogText(158);
            else if (!reader.InfoFound)
                data.ErrorText = LangDialogText(159);
            else if (reader.Duration > 0) {
                data.PlayTime = reader.Duration;
                data.ResultCode = 0;
            } else
                data.ErrorText = LangDialogText(160);
            return data;
        }
        TMTX runner;
        return playTimeOfIdentify(runner, runner.IdentifyPlayTime(fileName));
    }

    TSimpleChaps list;
    list.FileName = fileName;
    list.Extension = ext;
    // An extension that no branch below handles keeps this answer and ends with code 200.
    TLoadError answer = leInvalidFormat;
    if (ext == QLatin1String(".xspf")) {
        answer = ReadVlcXspf(list, true);
    } else if (ext == QLatin1String(".mpls")) {
        TmplsParser parser(fileName);
        if (parser.ParsePlayItemsOnly()) {
            // Playlist times count at 45 kHz while DurationNs holds nanoseconds: 90000 ticks are 2
            // seconds, or 2000000000 ns.
            list.DurationNs = Ticks45kToNs(parser.Duration);
            answer = leOK;
        } else {
            list.ErrorText = parser.ErrorText;
            answer = leLoading;
        }
    } else if (ext == QLatin1String(".m3u8") || ext == QLatin1String(".m3u")) {
        answer = ReadVlcM3u8(list, true);
    } else if (ext == QLatin1String(".dgi")) {
        QString error;
        LoadTextFile(list.Text, fileName, error);
        if (!error.isEmpty()) {
            list.ErrorText = error;
            answer = leLoading;
        } else {
            answer = ReadDGIndex(list, true, false);
        }
    } else if (ext == QLatin1String(".chapters")) {
        answer = ReadChapterGrabber(list, true, false);
    }
    if (answer == leOK) {
        data.PlayTime = list.DurationNs;
        data.ResultCode = 0;
    } else {
        data.ResultCode = 200;
        data.ErrorText = list.ErrorText;
    }
    return data;
}

// Expects list.FileName to be set. True means that at least one chapter was read and each one's
// TimeText was rewritten from its StartNs.
bool TLoadSystem::LoadDgiForCutting(TSimpleChaps &list)
{
    list.Clear();
    QString error;
    // FileName is read after Clear, so Clear has to leave it in place.
    LoadTextFile(list.Text, list.FileName, error);
    if (!error.isEmpty()) {
        list.ErrorText = error;
        return false;
    }
    // Set by hand before the detection, so the text is treated as a .dgi index whatever the file
    // is called.
    list.Extension = QStringLiteral(".dgi");
    if (DetectChapterFormat(list) != leOK)
        return false;
    if (ReadDGIndex(list, false, false) != leOK || list.Count() == 0)
        return false;
    for (int i = 0; i < list.Count(); ++i) {
        TChapterData *c = list.GetChapter(i);
        // The text the reader left in TimeText moves to Name3 first, because the next line
        // overwrites it.
        c->Name3 = c->TimeText;
        c->TimeText = NsToTimeText(c->StartNs, tfHHMMSSNS);
    }
    return true;
}

// Loads the text, lets the detection set list.Format, and reads chapters for two formats only. For
// any other detected format leOK means that Text and Format are filled, not that the list has
// chapters.
TLoadError TLoadSystem::LoadTextChapters(TSimpleChaps &list)
{
    list.Clear();
    list.Extension = LowerExtension(list.FileName);
    list.ErrorText = SpecialFileReason(list.FileName);
    if (!list.ErrorText.isEmpty())
        return leLoading;
    if (!CheckFileExt(list.Extension, fecChapter))
        return leInvalidFormat;
    QString error;
    LoadTextFile(list.Text, list.FileName, error);
    if (!error.isEmpty()) {
        list.ErrorText = error;
        return leLoading;
    }
    // A text the detection could not search (too long) is an error, not another format.
    const TLoadError detected = DetectChapterFormat(list);
    if (detected != leOK)
        return detected;
    switch (list.Format) {
    case cfOGG_txt: return ReadOggChapters(list);
    // ReadWhole may call the lambda a second time with its own tidied copy, so the body must read
    // into l; using list there would add the second reading to the first.
    case cfmultiAVCHD_txt: return loadsystem_detail::ReadWhole(list, [this](TSimpleChaps &l) { return ReadMultiAvchd(l); });
    default: return leOK;
    }
}
