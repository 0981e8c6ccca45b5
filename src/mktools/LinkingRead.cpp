// Reading the files of a linking job: collecting the candidates, then per file the segment UID
// and, for medium linking, play time, chapters, tags, video times and the file editions.
#include "LinkingJob.h"
#include "base/Texts.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTags.h"
#include "model/MatroskaTagsXml.h"
#include "model/TimesEx.h"
#include "sources/MatroskaReader.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

// Start time of the chapter that CompleteChapters makes when no video times are known, so it has
// to stay a text that SetStartText accepts.
const QString kLinkZeroTime = QStringLiteral("00:00:00.000000000");

// The comparison ignores case, so "Film.MKV" counts. WebM is let in only when the caller asks for
// it, which ReadFolderFiles does for hard linking alone.
bool HasLinkingExtension(const QString &path, bool webm)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    return ext == QLatin1String("mkv") || ext == QLatin1String("mks") || ext == QLatin1String("mka")
           || ext == QLatin1String("mk3d") || (webm && ext == QLatin1String("webm"));
}

// File paths are built by plain joining of Folder and name, so the slash has to be there exactly
// once: "/a/b" and "/a/b/" both give "/a/b/".
QString WithSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Chooses what the parser collects, and has to stay in step with what ReadOneFile asks of it
// afterwards. For mltMediumMenu with both video time settings off the set is chapters, duration,
// segment UID and tags; for mltMediumSimple it is the same without tags.
TMkParserTasks ParserTasks(TMKLinkingTask task, const TLinkingSettings &s)
{
    if (task == mltHard)
        return {mptSegUID};
    TMkParserTasks t{mptChaps, mptDuration, mptSegUID};
    if (task == mltMediumMenu)
        t.Include(mptTags);
    if (s.VidTimes_StatsTags) {
        t.Include(mptTags);
        t.Include(mptTracks);
        t.Include(mptVidTimes_StatsTags);
    }
    if (s.VidTimes_Clusters) {
        t.Include(mptTracks);
        t.Include(mptVidTimes_Clusters);
    }
    return t;
}

// A statistics DURATION value in the nine-digit form; empty when it is no time.
QString NormalizedTime(const QString &text, qint64 *ns)
{
    // An unknown format returns before *ns is written, so the caller's value stays as it was.
    // StatsVideoEnd uses the returned text only as a yes or no.
    const TTimeFormat f = DetectTimeFormat(text.trimmed());
    if (f == tfUnknown)
        return {};
    *ns = TimeTextToNs(text.trimmed(), f);
    return NsToTimeText(*ns, tfHHMMSSNS);
}

// Video end from the statistics tags of the video track; the first video time is added by the
// caller once it is known. The DURATION tag is looked up by name: files made by other muxers
// keep their own tags (an ENCODER first), so the second simple tag may be the bit rate.
bool StatsVideoEnd(const TMkTags *tags, const QString &videoTrackUID, qint64 &end)
{
    // Without a track UID no target could be matched to the video track, so the tags are not
    // searched at all.
    if (!tags || videoTrackUID.isEmpty())
        return false;
    for (int s = 0; s < tags->Count(); ++s) {
        const TTagsClass *set = tags->GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            // Only the first target of a tag is compared, so a tag that names the video track as a
            // later target is passed over.
            const TTargetClass *target = tag->GetTargets()->GetTarget(0);
            if (!target || target->Kind != utTrack || target->UID != videoTrackUID)
                continue;
            for (int k = 1; k < tag->Count(); ++k) {
                const TSimpleTagClass *simple = tag->GetSimpleTag(k);
                // The first DURATION found decides. If its value is no time the answer is false,
                // and neither later tags nor the lookup below are tried.
                if (simple->Name == QLatin1String("DURATION"))
                    return !NormalizedTime(simple->Value, &end).isEmpty();
            }
        }
    }
    // Reached only when no DURATION was met in the loop. The value found here has to pass the same
    // time check.
    QString value;
    if (!tags->GetTrackTagValue(videoTrackUID, value))
        return false;
    return !NormalizedTime(value, &end).isEmpty();
}

// Texts and flag are set together, because CompleteChapters relies on both texts once
// VideoTimesKnown is true. ReadOneFile also uses the flag to skip the cluster scan.
void SetVideoTimes(TMKFileData &file, qint64 first, qint64 end)
{
    file.VideoStart = NsToTimeText(first, tfHHMMSSNS);
    file.VideoEnd = NsToTimeText(end, tfHHMMSSNS);
    file.VideoTimesKnown = true;
}

} // namespace

void TMatroskaLinking::ClearFiles()
{
    // Menu entries point into Files.
    MenuEditions.Clear();
    DefaultEditionIndex = 0;
    Files.Clear();
}

bool TMatroskaLinking::ReadFolder(const QString &folder, bool ownReader)
{
    ErrorText.clear();
    return ReadFolderFiles(folder, ownReader);
}

// Does not clear ErrorText; ReadFolder does that first. Everything read before is dropped even
// when the new folder turns out to hold too few files.
bool TMatroskaLinking::ReadFolderFiles(const QString &folder, bool ownReader)
{
    Folder = WithSlash(folder);
    FilePaths.clear();
    ClearFiles();
    const QDir dir(Folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names)
        if (HasLinkingExtension(name, Task == mltHard))
            FilePaths << Folder + name;
    // Linking needs two files, so a single candidate is not even opened. No message is left in
    // this case.
    if (FilePaths.size() <= 1)
        return false;
    FilePaths.sort();
    const bool ok = ownReader ? ReadFiles() : ReadFilesWithMKVToolNix();
    // Counted again because files can be skipped while reading: three candidates of which two have
    // no segment UID leave one file, and the result is false.
    return ok && Files.Count() > 1;
}

// Sorts the caller's list in place. Unlike a folder, a list with one usable path is still read;
// the file then stays in Files although the result is false.
bool TMatroskaLinking::ReadFileList(QStringList &list, bool ownReader)
{
    ErrorText.clear();
    FilePaths.clear();
    ClearFiles();
    list.sort();
    if (list.isEmpty())
        return false;
    // Taken from the first path after sorting and before the extension check, so for a list from
    // several folders the sort order decides which one becomes Folder.
    Folder = WithSlash(QFileInfo(list.first()).absolutePath());
    for (const QString &path : std::as_const(list))
        if (HasLinkingExtension(path, false))
            FilePaths << path;
    if (FilePaths.isEmpty())
        return false;
    const bool ok = ownReader ? ReadFiles() : ReadFilesWithMKVToolNix();
    return ok && Files.Count() > 1;
}

// Cancelled is sticky: once seen it stays true until ReadEachFile starts the next run. Without a
// token nothing is polled and the flag is returned as it stands.
bool TMatroskaLinking::CheckCancel()
{
    if (CancelToken && CancelToken->load())
        Cancelled = true;
    return Cancelled;
}

// Adds one block of path, message and blank line, so the errors of several files can follow one
// another in a single text.
void TMatroskaLinking::AppendFileError(const QString &path, const QString &message)
{
    ErrorText += path + QLatin1Char('\n') + message + QStringLiteral("\n\n");
}

bool TMatroskaLinking::FilesAsRead()
{
    QStringList changed;
    // A file whose identity could not be taken at reading is not checked. One that had an identity
    // then and gives none now compares unequal and is listed as changed.
    for (const TMKFileData *file : Files)
        if (file->Identity && FileIdentityOf(file->Path) != file->Identity)
            changed << file->Path;
    if (changed.isEmpty())
        return true;
    ErrorText = OwnText(QStringLiteral("Nothing was linked: these files were changed or replaced after they were read. Read the files again."))
                + QStringLiteral("\n\n") + changed.join(QLatin1Char('\n'));
    return false;
}

// Shared loop of both readers. readOne returns true to go on, also after skipping a file or noting
// its error, and false only to end the whole run. An exception costs just the file it came from.
bool TMatroskaLinking::ReadEachFile(bool (TMatroskaLinking::*readOne)(const QString &, const TLinkingSettings &))
{
    Cancelled = false;
    // One copy for the whole run, so a setting changed meanwhile cannot make later files be read
    // differently from earlier ones.
    const TLinkingSettings settings = LinkingSettings();
    for (const QString &path : std::as_const(FilePaths)) {
        // Between files; the own reader also stops within one, the tools' runs are short.
        if (CheckCancel())
            return false;
        try {
            if (!(this->*readOne)(path, settings))
                return false;
        } catch (const std::exception &e) {
            AppendFileError(path, QString::fromUtf8(e.what()));
        }
    }
    // Asked once more for a cancel that came during the last file, which no further turn of the
    // loop would notice.
    return !CheckCancel();
}

bool TMatroskaLinking::ReadFiles() { return ReadEachFile(&TMatroskaLinking::ReadOneFile); }

bool TMatroskaLinking::ReadOneFile(const QString &path, const TLinkingSettings &settings)
{
    // Taken first: a change while it is read shows too.
    const std::optional<TFileIdentity> identity = FileIdentityOf(path);
    TMatroska_Parser parser(path, ParserTasks(Task, settings), CancelToken);
    if (!parser.SegmentFound)
        return true; // not Matroska: skipped without a message
    if (!parser.ErrorText.isEmpty()) {
        AppendFileError(path, parser.ErrorText);
        return true;
    }
    if (parser.SegmentUID.isEmpty()) {
        // Nothing could point at it.
        AppendFileError(path, OwnText(QStringLiteral("The file has no segment UID.")));
        return true;
    }
    // Owned here until Files.Append at the end. Each early return below therefore drops the
    // half-read file, and Files holds only complete ones.
    auto file = std::make_unique<TMKFileData>();
    file->Path = path;
    file->Identity = identity;
    file->Name = QFileInfo(path).fileName();
    file->SegmentUID = parser.SegmentUID;
    // Hard linking stops at path, identity, name and segment UID, which matches the single task
    // ParserTasks gives for it.
    if (Task != mltHard) {
        file->DurationText = NsToTimeText(parser.Duration, tfHHMMSSNS);
        if (parser.ChaptersFound && !parser.GetChapters(file->Chapters, false, ChapterOptions)) {
            AppendFileError(path, parser.ErrorText);
            return true;
        }
        const bool hasVideo = parser.VideoData.VideoTrackNumber != 0;
        if (settings.VidTimes_StatsTags && hasVideo && parser.TagsFound) {
            // Tags that fail to load drop the whole file, not just its video times.
            if (!parser.GetTags(file->Tags, false)) {
                AppendFileError(path, parser.ErrorText);
                return true;
            }
            qint64 end = 0;
            if (StatsVideoEnd(file->Tags.get(), parser.VideoData.VideoTrackUID, end)) {
                qint64 first = 0;
                if (parser.GetVideoTimes(true))
                    first = parser.VideoData.FirstVideoTime;
                // The statistics give a length, not an end position. A DURATION of 00:24:00 with
                // the first frame at 0.083 s ends at 00:24:00.083. A first time of zero or below
                // leaves the end alone and the start becomes zero.
                if (first > 0)
                    end += first;
                SetVideoTimes(*file, qMax<qint64>(first, 0), end);
            }
        }
        // The cluster scan is the fallback: with both settings on it runs only for files whose
        // statistics tags gave no times.
        if (settings.VidTimes_Clusters && !file->VideoTimesKnown && hasVideo) {
            bool cancel = false;
            parser.OnProgress = [this, &cancel](qint32 count, bool &stop) {
                if (OnProgress)
                    OnProgress(count, stop);
                if (CancelToken && CancelToken->load())
                    stop = true;
                // A stop is remembered here, because the flag handed in belongs to a single report
                // while the check after the scan needs to know about any of them.
                cancel = cancel || stop;
            };
            if (OnFile)
                OnFile(file->Name, cancel);
            // OnFile may already ask to cancel; checking now avoids starting the scan.
            if (cancel || CheckCancel()) {
                Cancelled = true;
                return false;
            }
            const bool ok = parser.GetVideoTimes(false);
            if (cancel || parser.Cancel || CheckCancel()) {
                Cancelled = true;
                return false;
            }
            // A scan that fails without a cancel is no error. The file goes on without video
            // times, and CompleteChapters uses its duration instead.
            if (ok)
                SetVideoTimes(*file, parser.VideoData.FirstVideoTime, parser.VideoData.LastVideoTime);
        }
        if (Task == mltMediumMenu) {
            CompleteChapters(*file, false, settings);
            // The statistics branch may have loaded the tags already, in which case they are not
            // read twice.
            if (!file->Tags && parser.TagsFound && !parser.GetTags(file->Tags, false)) {
                AppendFileError(path, parser.ErrorText);
                return true;
            }
            // Has to follow both CompleteChapters, which may add the only edition, and the loading
            // of the tags, which supply the edition titles.
            file->BuildFileEditions();
        }
    }
    Files.Append(std::move(file));
    return true;
}

bool TMatroskaLinking::ReadFilesWithMKVToolNix() { return ReadEachFile(&TMatroskaLinking::ReadOneFileWithMKVToolNix); }

// Counterpart of ReadOneFile that gets its data from TMTX: first an identification, then an
// extraction of chapters and tags. It has no cluster scan, so video times can come only from the
// statistics tags.
bool TMatroskaLinking::ReadOneFileWithMKVToolNix(const QString &path, const TLinkingSettings &settings)
{
    const std::optional<TFileIdentity> identity = FileIdentityOf(path);
    // Full identification is asked for when the menu or the statistics times need it. Hard
    // linking, and simple medium linking without statistics, get by with the shorter task.
    TIdentifyJSONTask idTask = ijtFull;
    if (Task == mltHard || (Task == mltMediumSimple && !settings.VidTimes_StatsTags))
        idTask = ijtSUID;
    TMTX id;
    id.CancelToken = CancelToken;
    if (!id.IdentifyByTask(path, idTask))
        return true; // skipped like a file the reader does not accept
    if (id.Identify.Container.SegmentUID.isEmpty()) {
        AppendFileError(path, OwnText(QStringLiteral("The file has no segment UID.")));
        return true;
    }
    auto file = std::make_unique<TMKFileData>();
    file->Path = path;
    file->Identity = identity;
    file->Name = QFileInfo(path).fileName();
    file->SegmentUID = id.Identify.Container.SegmentUID.toLower();
    if (Task != mltHard) {
        file->DurationText = NsToTimeText(id.Identify.Duration, tfHHMMSSNS);
        const bool wantTags = Task == mltMediumMenu || settings.VidTimes_StatsTags;
        TMTX ex;
        ex.CancelToken = CancelToken;
        // The system's temporary folder: nothing is left among the user's files.
        if (!ex.ExtractChapsTags(path, QString(), true, wantTags) && ex.ErrorType != metNoChaps_Tags) {
            AppendFileError(path, ex.ErrorText);
            return true;
        }
        if (ex.ChaptersXML) {
            QString err;
            file->Chapters = std::make_unique<TMkChapters>();
            LoadChaptersXml(*file->Chapters, err, QString(), false, std::move(ex.ChaptersXML), false,
                            ChapterOptions);
            if (!err.isEmpty()) {
                AppendFileError(path, err);
                return true;
            }
        }
        if (ex.TagsXML) {
            QString err;
            file->Tags = std::make_unique<TMkTags>();
            LoadTagsXml(file->Tags.get(), err, QString(), false, std::move(ex.TagsXML));
            if (!err.isEmpty()) {
                AppendFileError(path, err);
                return true;
            }
        }
        qint64 end = 0;
        if (settings.VidTimes_StatsTags && idTask == ijtFull
            && StatsVideoEnd(file->Tags.get(), id.VideoData.VideoTrackUID, end)) {
            // The same sum as in ReadOneFile: a negative first time counts as zero, otherwise it
            // shifts the end by the same amount as the start.
            const qint64 first = qMax<qint64>(id.VideoData.FirstVideoTime, 0);
            SetVideoTimes(*file, first, end + first);
        }
        if (Task == mltMediumMenu) {
            CompleteChapters(*file, false, settings);
            file->BuildFileEditions();
        }
    }
    Files.Append(std::move(file));
    return true;
}

// Leaves the file with at least one edition, so menu building need not handle files without
// chapters. Editions that are already ordered are not touched.
void TMatroskaLinking::CompleteChapters(TMKFileData &file, bool firstEditionOnly,
                                        const TLinkingSettings &settings) const
{
    if (!file.Chapters)
        file.Chapters = std::make_unique<TMkChapters>();
    TMkChapters &chapters = *file.Chapters;
    // The end of the video is preferred to the file duration, which may differ from it, for
    // example when another track runs longer.
    const QString endText = file.VideoTimesKnown ? file.VideoEnd : file.DurationText;
    // With no edition at all, one chapter named after the file is made to span it, from the first
    // video time or zero up to endText.
    if (chapters.Count() == 0) {
        TEditionEntry *edition = chapters.AddEdition(0, 0, true, false, false);
        TChapterAtom *atom = edition->AppendAtom();
        atom->AddDisplay(0, file.Name, settings.LngIETF_Chaps_Tags, ntNone, false, 0);
        atom->SetStartText(file.VideoTimesKnown ? file.VideoStart : kLinkZeroTime);
        atom->SetEndText(endText);
        return;
    }
    // At least one edition exists at this point, so a limit of 1 stays in range.
    const int last = firstEditionOnly ? 1 : chapters.Count();
    for (int i = 0; i < last; ++i) {
        TEditionEntry *edition = chapters.GetEdition(i);
        if (!edition || edition->FlagOrdered)
            continue;
        // Set before the call below because the last chapter has no next start to end at. With
        // starts at 00:00 and 10:00 and an end text of 24:00, the chapters end at 10:00 and 24:00.
        edition->SetDurationText(endText);
        // Every chapter gets an end: the next start or the edition duration.
        chapters.SetEditionOrdered(i, true, true);
    }
}

// Rebuilds the list from scratch with one entry per edition in the same order, so an index into
// FileEditions is also an index into Chapters.
void TMKFileData::BuildFileEditions()
{
    FileEditions.clear();
    DefaultEdition = -1;
    if (!Chapters)
        return;
    // Starts out with the edition UIDs, so a file without tags shows those as its display names.
    QStringList titles;
    for (const TEditionEntry *e : Chapters->Editions)
        titles << e->EditionUID;
    if (Tags)
        Tags->GetEditionTitles(titles);
    for (int i = 0; i < Chapters->Count(); ++i) {
        const TEditionEntry *e = Chapters->GetEdition(i);
        TFileEdition fe;
        fe.Number = QString::number(i + 1);
        fe.EditionUID = e->EditionUID;
        fe.DisplayName = titles.value(i);
        fe.ChapterCount = QString::number(e->Atoms.Count());
        FileEditions << fe;
        // The first edition flagged default wins, and -1 remains if there is none. The index
        // counts from zero while Number counts from one: for the third edition they are 2 and "3".
        if (DefaultEdition < 0 && e->FlagDefault)
            DefaultEdition = i;
    }
}
