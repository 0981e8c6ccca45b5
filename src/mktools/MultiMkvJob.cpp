/*
 * Reads a Matroska file's chapters, tags, duration and segment UID into a job, turns them into
 * parts and editions, and writes new ones back with mkvpropedit. ReadSource comes first: in create
 * mode it makes a part per chapter of the first edition and backs up the original state, in split
 * mode it rebuilds the editions from the ordered ones in the file. A write then runs PrepareWrite,
 * WriteOutput and FinishWrite in that order, which share OutputChapters, OutputTags and the
 * answers kept in Asked. RestoreOriginal hands the backups to the same tool. SourceAsRead, the
 * identity of the file as the job knows it, links reading, writing and restoring.
 */
#include "MultiMkvJob.h"

#include "base/LockedValue.h"
#include "base/RegEx.h"
#include "base/TextFiles.h"
#include "base/Texts.h"
#include "model/MatroskaChaptersXml.h"
#include "model/MatroskaTagsXml.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

// ---------------------------------------------------------------------------------------------
// Unit settings

namespace {

// The settings write on the main thread, plans may run elsewhere.
TLockedValue<QString> g_language(QStringLiteral("en"));
TLockedValue<QString> g_chapNameTemplate(QStringLiteral("Part <NUM:2>"));

} // namespace

void SetMultiMKVLanguage(const QString &ietf) { g_language.Set(ietf); }

QString MultiMKVLanguage() { return g_language.Get(); }

void SetMTXChapNameTemplate(const QString &text) { g_chapNameTemplate.Set(text); }

QString MTXChapNameTemplate() { return g_chapNameTemplate.Get(); }

// ---------------------------------------------------------------------------------------------
// Segments and editions

void TSegmentPart::SetStart(qint64 ns) { SetNsAndText(Start, StartText, ns); }

// Duration is worked out here from the Start of this moment, so SetStart has to come first; a
// later SetStart does not refresh it.
void TSegmentPart::SetEnd(qint64 ns)
{
    SetNsAndText(End, EndText, ns);
    Duration = End - Start;
}

TSegmentPart *TMultiEdition::GetPart(int index) const
{
    return index >= 0 && index < m_parts.size() ? m_parts.at(index) : nullptr;
}

void TMultiEdition::AddPart(TSegmentPart *part)
{
    if (part)
        m_parts.append(part);
}

void TMultiEdition::InsertPart(int index, TSegmentPart *part)
{
    // An index equal to the size is accepted and appends. MovePart refuses that value, because its
    // target is a position among the parts already there.
    if (part && index >= 0 && index <= m_parts.size())
        m_parts.insert(index, part);
}

bool TMultiEdition::RemovePart(int index)
{
    if (index < 0 || index >= m_parts.size())
        return false;
    m_parts.removeAt(index);
    return true;
}

bool TMultiEdition::MovePart(int from, int to)
{
    if (from < 0 || from >= m_parts.size() || to < 0 || to >= m_parts.size())
        return false;
    m_parts.move(from, to);
    return true;
}

// A part listed twice counts twice, as it is also played twice: parts of 10 s and 5 s in the order
// A, B, A give 25 s.
qint64 TMultiEdition::PartsDuration() const
{
    qint64 sum = 0;
    for (const TSegmentPart *p : m_parts)
        sum += p->Duration;
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Job

namespace {

const QString kSegmentInfo = QStringLiteral("Segment Info");

// The owner of a chapters backup is written into its file comment and checked before a restore.
QString BackupOwnerComment(const QString &fileName, const QString &segmentUID)
{
    QString text = QStringLiteral("Chapters of %1 before the first multi-MKV write").arg(fileName);
    if (!segmentUID.isEmpty())
        text += QStringLiteral("; SegmentUID ") + segmentUID;
    return text;
}

// The statistics DURATION of a track. mkvmerge writes it as the tag's second simple tag; a file
// that kept other track tags (ffmpeg's ENCODER) has it further down, so the name decides first.
bool TrackDurationValue(const TMkTags &tags, const QString &trackUID, QString &value)
{
    for (int s = 0; s < tags.Count(); ++s) {
        const TTagsClass *set = tags.GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            const TTargetClass *first = tag->GetTargets()->GetTarget(0);
            // Only the first target of a tag is compared, so a tag whose first target is an
            // edition or another track is passed over.
            if (!first || first->Kind != utTrack || first->UID != trackUID)
                continue;
            for (int k = 1; k < tag->Count(); ++k) {
                if (tag->GetSimpleTag(k)->Name == QLatin1String("DURATION")) {
                    value = tag->GetSimpleTag(k)->Value;
                    return true;
                }
            }
            // The first tag aimed at the track ends the search. Without a DURATION found by name
            // in it, GetTrackTagValue decides.
            return tags.GetTrackTagValue(trackUID, value);
        }
    }
    return false;
}

// Picks the most specific reason there is: the runner's own text, then a missing program, then a
// stop by the user, and only then the general failure text with the tool's name.
QString ToolErrorText(const TMTX &mtx, const QString &tool)
{
    if (!mtx.ErrorText.isEmpty())
        return mtx.ErrorText;
    if (mtx.ErrorType == metNoMergeExe || mtx.ErrorType == metNoPropEditExe
        || mtx.ErrorType == metNoExtractExe)
        return LangDialogText(63) + QLatin1Char(' ') + tool;
    if (mtx.WasCancelled())
        return LangDialogText(132);
    return OwnText(QStringLiteral("%1 failed")).arg(tool);
}

} // namespace

TMultiMKV::TMultiMKV(bool splitMode) : SplitMode(splitMode) {}

TMultiMKV::~TMultiMKV()
{
    // Editions borrow the parts: they go first.
    Editions.Clear();
}

QString TMultiMKV::ChaptersBackupFile() const
{
    // Named after the file, so that every file of a folder keeps its own backup.
    return SourceFolder + QFileInfo(SourceFile).fileName() + QStringLiteral(".chapters_org.xml");
}

QString TMultiMKV::TagsBackupFile() const
{
    return SourceFolder + QFileInfo(SourceFile).fileName() + QStringLiteral(".tags_org.xml");
}

bool TMultiMKV::ReadSource(const QString &path)
{
    // False does not always come with a text: a stop, or a Matroska file without chapters, leaves
    // ErrorText empty. True in split mode still needs a look at NotEnoughEditions, as no parts or
    // editions are built when it is set.
    ErrorText.clear();
    const QFileInfo fi(path);
    SourceFile = fi.absoluteFilePath();
    // Taken before the read: a file changed while it is read is not the one read.
    SourceAsRead = FileIdentityOf(SourceFile);
    SourceFolder = fi.absolutePath();
    if (!SourceFolder.endsWith(QLatin1Char('/')))
        SourceFolder += QLatin1Char('/');
    if (!ReadFile(SourceFile) || stopped())
        return false;
    // Compared before any part is made, so that no part or backup is derived from a file that
    // changed during the parse.
    if (changedSinceRead())
        return false;

    if (SplitMode) {
        // Splitting needs two ordered, visible editions. The hidden segment edition at the end
        // does not count, and the loop stops at the second hit because more would not change the
        // result.
        int usable = 0;
        for (const TEditionEntry *e : SourceChapters.Editions) {
            if (e->FlagOrdered && !e->FlagHidden && ++usable == 2)
                break;
        }
        NotEnoughEditions = usable < 2;
        if (!NotEnoughEditions) {
            SourceName = fi.fileName();
            MakeSplitParts();
            // A segment edition with at most one part leaves nothing to split by, so Editions
            // stays empty as MakeSplitParts left it.
            if (!SegmentInfo || Parts.Count() > 1)
                MakeSplitEditions();
        }
    } else {
        MakeCreateParts();
        // The list names only files made by this call, so the removal below cannot take a backup
        // that was there from an earlier run.
        const QStringList made = WriteBackups();
        // Backups of a file another program changed while mkvextract read it hold neither
        // file: they go.
        if (stopped() || changedSinceRead()) {
            for (const QString &file : made)
                QFile::remove(file);
            return false;
        }
    }
    return true;
}

// A job without a token counts as not stopped.
bool TMultiMKV::stopped() const { return CancelToken && CancelToken->load(); }

// Sets ErrorText as a side effect when the file differs. Callers test stopped() first, so a stop
// is not reported as a change by another program.
bool TMultiMKV::changedSinceRead()
{
    if (FileIdentityOf(SourceFile) == SourceAsRead)
        return false;
    ErrorText = OwnText(QStringLiteral("\"%1\" was changed by another program while it was read; read it again.")).arg(SourceFile);
    return true;
}

bool TMultiMKV::ReadFile(const QString &path)
{
    TMkParserTasks tasks{mptChaps, mptTags, mptDuration, mptSegUID};
    // Only create mode has to find the end of the video, for its last part; split mode takes each
    // end from the chapters themselves.
    if (!SplitMode) {
        tasks.Include(mptTracks);
        tasks.Include(mptVidTimes_StatsTags);
    }
    try {
        TMatroska_Parser parser(path, tasks, CancelToken);
        if (!parser.SegmentFound) {
            // Not Matroska at all: the reader's reason, if it has one.
            ErrorText = parser.ErrorText;
            return false;
        }
        if (!parser.ChaptersFound)
            return false;
        SegmentUID = parser.SegmentUID;
        Duration = qMax<qint64>(parser.Duration, 0);
        // The segment duration is the first guess for the end of the last part; the video's
        // statistics or an ordered edition can replace it later.
        LastEnd = Duration;
        SourceChapters.Clear();
        if (!parser.GetChapters(SourceChapters, false, ChapterOptions)) {
            ErrorText = parser.ErrorText;
            return false;
        }
        SourceTags.reset();
        if (parser.TagsFound) {
            SourceTags = std::make_unique<TMkTags>();
            // Tags that cannot be read would be missing from the backup and from the write.
            if (!parser.GetTags(*SourceTags, false)) {
                ErrorText = parser.ErrorText;
                SourceTags.reset();
                return false;
            }
        }

        const TEditionEntry *first = SourceChapters.GetEdition(0);
        // Only an unordered first edition needs this value, because MakeCreateParts closes its
        // last part with LastEnd. For an ordered edition LastEnd is taken from its last chapter
        // instead.
        if (!SplitMode && SourceTags && first && !first->FlagOrdered
            && parser.VideoData.VideoTrackNumber != 0) {
            // The end of the video is the statistics DURATION of its track (from its first frame).
            QString value;
            if (TrackDurationValue(*SourceTags, parser.VideoData.VideoTrackUID, value)) {
                const qint64 ns = TimeTextToNs(value.trimmed(), tfHHMMSSNS);
                // The tag counts from the first frame, while chapters count from the start of the
                // file. A first frame at 80 ms and a tag of 60 s give a LastEnd of 60.08 s. If the
                // video times cannot be read the tag is used alone, and a value that is not
                // positive leaves the segment duration in place.
                if (ns > 0)
                    LastEnd = parser.GetVideoTimes(true) ? ns + parser.VideoData.FirstVideoTime : ns;
            }
        }
        return true;
    } catch (const std::exception &e) {
        ErrorText = path + QLatin1Char('\n') + QString::fromUtf8(e.what());
    }
    return false;
}

void TMultiMKV::MakeCreateParts()
{
    // Editions hold plain pointers to the parts, so they are emptied before the parts they point
    // to are destroyed.
    Editions.Clear();
    Parts.Clear();
    const TEditionEntry *edition = SourceChapters.GetEdition(0);
    if (!edition || edition->Atoms.IsEmpty())
        return;
    for (const TChapterAtom *atom : edition->Atoms) {
        auto part = std::make_unique<TSegmentPart>();
        part->SetStart(atom->Start);
        if (const TChapterDisplay *d = atom->GetDisplay(0))
            part->Name = d->ChapterString;
        part->Number = Parts.Count() + 1;
        part->NumberText = QString::number(part->Number);
        Parts.Append(std::move(part));
    }
    // Ends need a second pass, since without the ordered flag a part ends where the next one
    // starts. Starts of 0, 10 and 25 s with a LastEnd of 40 s give 0-10, 10-25 and 25-40. An
    // ordered edition has its own ends; part i belongs to atom i because the loop above made one
    // part per atom.
    if (edition->FlagOrdered) {
        for (int i = 0; i < Parts.Count(); ++i)
            Parts.At(i)->SetEnd(edition->GetAtom(i)->End);
        LastEnd = Parts.Last()->End;
    } else {
        for (int i = 1; i < Parts.Count(); ++i)
            Parts.At(i - 1)->SetEnd(Parts.At(i)->Start);
        Parts.Last()->SetEnd(LastEnd);
    }
}

// A backup that cannot be saved only shortens the returned list. No ErrorText is set, and
// ReadSource carries on without it.
QStringList TMultiMKV::WriteBackups()
{
    const QString chapters = ChaptersBackupFile();
    // An existing backup keeps the state before the first write; the tags backup is made only
    // together with a new chapters backup, so that the pair always shows the same moment.
    if (QFileInfo::exists(chapters))
        return {};
    const QString owner = BackupOwnerComment(QFileInfo(SourceFile).fileName(), SegmentUID);
    const QString tags = TagsBackupFile();
    QString err;

    // mkvextract's XML holds exactly what the file holds (flags left at their defaults stay
    // absent); written back by mkvpropedit it gives the file its old state. The chapter and
    // tag trees are the fallback without mkvextract.
    TMTX mtx;
    mtx.CancelToken = CancelToken;
    QStringList made;
    if (mtx.ExtractChapsTags(SourceFile, QString(), true, SourceTags != nullptr) && mtx.ChaptersXML) {
        QDomDocument &doc = *mtx.ChaptersXML;
        // The owner text contains the file name, and XML does not allow a double hyphen inside a
        // comment, which a file name may well have; hence SafeXmlCommentText.
        doc.insertBefore(doc.createComment(QLatin1Char(' ') + SafeXmlCommentText(owner) + QLatin1Char(' ')),
                         doc.documentElement());
        if (!SaveTextFileBytes(chapters, doc.toByteArray(2), err))
            return made;
        made << chapters;
        if (SourceTags && mtx.TagsXML && !QFileInfo::exists(tags) && SaveTextFileBytes(tags, mtx.TagsXML->toByteArray(2), err))
            made << tags;
        return made;
    }
    // Stopped: nothing is made of what was read.
    if (stopped())
        return made;

    const QString comment = SourceChapters.FileComment;
    // The owner text is borrowed into the tree for this one save and the old comment put back, so
    // that the chapters held by the job do not keep it.
    SourceChapters.FileComment = owner;
    SaveChaptersXml(SourceChapters, err, chapters, true);
    SourceChapters.FileComment = comment;
    if (!err.isEmpty())
        return made;
    made << chapters;
    if (!SourceTags || QFileInfo::exists(tags))
        return made;
    SaveTagsXml(SourceTags.get(), err, tags);
    if (err.isEmpty())
        made << tags;
    return made;
}

void TMultiMKV::MakeSplitParts()
{
    Editions.Clear();
    Parts.Clear();
    SegmentInfo = false;
    const TEditionEntry *last = SourceChapters.GetEdition(SourceChapters.Count() - 1);
    // The segment edition is known by its place and flags, not by its name: last, hidden and
    // ordered, as BuildOutputChapters appends it. Without it Parts stays empty and
    // MakeSplitEditions gives each edition parts of its own.
    if (!last || !last->FlagHidden || !last->FlagOrdered)
        return;
    SegmentInfo = true;
    for (const TChapterAtom *atom : last->Atoms) {
        auto part = std::make_unique<TSegmentPart>();
        part->SetStart(atom->Start);
        part->SetEnd(atom->End);
        part->Number = Parts.Count() + 1;
        part->NumberText = QString::number(part->Number);
        // The atoms of the segment edition are written without a display text, so the number has
        // to serve as the name.
        part->Name = part->NumberText;
        Parts.Append(std::move(part));
    }
}

void TMultiMKV::MakeSplitEditions()
{
    Editions.Clear();
    QStringList uids;
    // Without a segment edition the value -1 matches no index, so no edition is left out on its
    // account.
    const int infoIndex = SegmentInfo ? SourceChapters.Count() - 1 : -1;
    for (int i = 0; i < SourceChapters.Count(); ++i) {
        const TEditionEntry *source = SourceChapters.GetEdition(i);
        if (i == infoIndex || !source->FlagOrdered)
            continue;
        auto edition = std::make_unique<TMultiEdition>();
        edition->SourceEdition = i;
        edition->EditionUID = source->EditionUID;
        // With known segments a chapter is matched by its exact start. A chapter that begins
        // inside a segment, as external chapters can, finds no part and adds none, so the segment
        // is listed once and not once per chapter.
        if (SegmentInfo) {
            for (const TChapterAtom *atom : source->Atoms) {
                for (TSegmentPart *part : Parts) {
                    if (part->Start == atom->Start) {
                        edition->AddPart(part);
                        break;
                    }
                }
            }
        } else {
            MakeEditionParts(*edition, *source);
        }
        uids << source->EditionUID;
        Editions.Append(std::move(edition));
    }
    // The list goes in with the edition UIDs, and its entries are then used as names by position.
    // It therefore has to grow in step with Editions; without source tags the UID itself becomes
    // the name.
    if (SourceTags)
        SourceTags->GetEditionTitles(uids);
    for (int i = 0; i < Editions.Count(); ++i)
        Editions.At(i)->Name = uids.value(i);
}

void TMultiMKV::MakeEditionParts(TMultiEdition &edition, const TEditionEntry &source)
{
    const int n = source.Atoms.Count();
    if (n == 0)
        return;
    // A chapter with a twin (same start and end) is a segment played twice: it never merges
    // into the part before it.
    QList<qint64> duplicateStarts;
    // Compares each chapter with the others and remembers the start of those that share both start
    // and end. The same start with a different end is no twin.
    for (int i = 0; i < n; ++i) {
        const TChapterAtom *a = source.GetAtom(i);
        for (int j = 0; j < n; ++j) {
            const TChapterAtom *b = source.GetAtom(j);
            if (i != j && a->Start == b->Start && a->End == b->End) {
                if (!duplicateStarts.contains(a->Start))
                    duplicateStarts << a->Start;
                break;
            }
        }
    }

    QList<QPair<qint64, qint64>> ranges;
    qint64 start = source.GetAtom(0)->Start;
    qint64 end = source.GetAtom(0)->End;
    bool ascending = true;
    for (int i = 1; i < n; ++i) {
        const TChapterAtom *a = source.GetAtom(i);
        // Chapters that follow each other without a gap become one range: 0-10, 10-20 and 40-50
        // give 0-20 and 40-50. With 0-10, 10-20 and 10-20 the start 10 has a twin, so three ranges
        // remain.
        if (a->Start == end && !duplicateStarts.contains(a->Start)) {
            end = a->End;
            continue;
        }
        if (a->Start < end)
            ascending = false;
        ranges.append({start, end});
        start = a->Start;
        end = a->End;
    }
    // The loop stores a range only when the next one begins, so the last one is still open here.
    ranges.append({start, end});

    // Numbers for editions that jump back in time come from the sorted, distinct starts, so they
    // follow the position in the file and a repeated segment keeps its number. Ranges 40-50 and
    // 0-20 are numbered 2 and 1; ranges 0-10, 10-20 and 10-20 are numbered 1, 2 and 2.
    QList<qint64> starts;
    for (const auto &r : ranges)
        if (!starts.contains(r.first))
            starts << r.first;
    std::sort(starts.begin(), starts.end());

    for (int i = 0; i < ranges.size(); ++i) {
        auto part = std::make_unique<TSegmentPart>();
        part->SetStart(ranges.at(i).first);
        part->SetEnd(ranges.at(i).second);
        if (ranges.size() == 1)
            part->Number = 1;
        else if (ascending)
            part->Number = i + 1;
        else
            part->Number = int(starts.indexOf(ranges.at(i).first)) + 1;
        part->NumberText = QString::number(part->Number);
        part->Name = part->NumberText + QStringLiteral(" [") + part->StartText + QStringLiteral(" - ")
                     + part->EndText + QLatin1Char(']');
        // These parts are owned by the edition itself, and its play list only borrows them. Parts
        // of a segment edition belong to the job instead and may be shared by several editions.
        edition.AddPart(edition.m_ownParts.Append(std::move(part)));
    }
}

// A null firstPart is ignored by AddPart and gives an empty edition, which the caller then fills.
TMultiEdition *TMultiMKV::AddMultiEdition(TSegmentPart *firstPart)
{
    TMultiEdition *edition = Editions.Append(std::make_unique<TMultiEdition>());
    edition->AddPart(firstPart);
    return edition;
}

void TMultiMKV::SetLastEnd(qint64 ns)
{
    LastEnd = ns;
    // SetEnd also renews the Duration of the last part. Without parts only LastEnd is stored.
    if (TSegmentPart *last = Parts.Last())
        last->SetEnd(ns);
}

bool TMultiMKV::ConfirmOverwrite(const QStringList &files)
{
    // What is asked about is what may be replaced: the files as they are before the question.
    const QStringList existing = Asked.Take(files);
    // With no AskOverwrite set, files that exist count as refused rather than being replaced
    // without a question. Take is called even if none exists, since WriteOutput later saves
    // through Asked.Over for the same paths.
    if (existing.isEmpty() || (AskOverwrite && AskOverwrite(existing)))
        return true;
    ErrorText = LangDialogText(297) + QLatin1Char('\n') + existing.join(QLatin1Char('\n'));
    return false;
}

bool TMultiMKV::BuildOutputChapters()
{
    if (!OutputChapters)
        OutputChapters = std::make_unique<TMkChapters>();
    else
        OutputChapters->Clear();
    TMkChapters &out = *OutputChapters;
    const QString language = MultiMKVLanguage();

    if (ChapterOption != mcoExtern) {
        for (int i = 0; i < Editions.Count(); ++i) {
            const TMultiEdition *edition = Editions.At(i);
            TEditionEntry *e = out.AddEdition(i, 0, true, i == DefaultEdition, false, ChapterOptions);
            e->Comment = edition->Name;
            for (const TSegmentPart *part : edition->Parts()) {
                TChapterAtom *atom = e->AppendAtom(ChapterOptions);
                atom->SetStart(part->Start);
                atom->SetEnd(part->End);
                // An ordered edition is played through its chapters, so they cannot be left out
                // when no chapters are wanted; they are written hidden instead.
                atom->FlagHidden = ChapterOption == mcoNone;
                atom->AddDisplay(0, part->Name, language, ntNone, false, 0);
            }
        }
    } else {
        // The plans refer to parts by their index in this list, so it has to keep the order of
        // Parts.
        QList<TPartRange> ranges;
        for (const TSegmentPart *part : Parts)
            ranges.append({part->Start, part->End, part->Name});
        QList<TPartEditionPlan> plans;
        for (const TMultiEdition *edition : Editions) {
            TPartEditionPlan plan;
            for (TSegmentPart *part : edition->Parts())
                plan.PartIndexes << Parts.IndexOf(part);
            plan.Duration = edition->PartsDuration();
            plan.Comment = edition->Name;
            plans << plan;
        }
        TPartEditionOptions options;
        options.HideChapters = false;
        options.Language = language;
        options.UsePartNames = true;
        if (!out.BuildPartEditions(ranges, plans, options, ExternalChapters.get())) {
            ErrorText = OwnText(QStringLiteral("The editions could not be built from the external chapters."));
            return false;
        }
    }

    // The exact segments, for the page and for a later split.
    TEditionEntry *info = out.AddEdition(out.Count(), 0, true, false, true, ChapterOptions);
    // This edition has to stay the last one: MakeSplitParts looks for it only there, and
    // WriteOutput and FinishWrite delete from the front until it alone is left.
    info->Comment = kSegmentInfo;
    for (const TSegmentPart *part : Parts) {
        TChapterAtom *atom = info->AppendAtom(ChapterOptions);
        atom->SetStart(part->Start);
        atom->SetEnd(part->End);
    }
    return true;
}

// Needs OutputChapters built from the same Editions, as the titles are tied to the edition UIDs
// found there. The tree starts empty, so source tags get in only through AddStatisticsTagsFrom at
// the end.
void TMultiMKV::BuildOutputTags()
{
    OutputTags = std::make_unique<TMkTags>();
    TTagsClass *set = OutputTags->AppendTags();
    const QString language = MultiMKVLanguage();
    for (int i = 0; i < Editions.Count(); ++i) {
        TTagClass *tag = set->AppendTag();
        TTargetsClass *targets = tag->GetTargets();
        targets->TargetType = QStringLiteral("MOVIE");
        // Position i fits both lists because the output chapters hold the job's editions first and
        // in the same order, with the segment edition behind them.
        if (const TEditionEntry *e = OutputChapters->GetEdition(i))
            targets->AppendTarget(utEdition, e->EditionUID);
        TSimpleTagClass *title = tag->AppendSimpleTag();
        title->Name = QStringLiteral("TITLE");
        title->TagLanguageIETF = language;
        title->DefaultLanguage = true;
        title->Value = Editions.At(i)->Name;
    }
    const TTagsClass *sourceSet = SourceTags ? SourceTags->GetTags(0) : nullptr;
    if (sourceSet && sourceSet->Count() > 0)
        OutputTags->AddStatisticsTagsFrom(SourceTags.get());
}

bool TMultiMKV::WriteChaptersAndTags(const QString &chapterFile)
{
    // FinishWrite runs only after a successful write, because it cuts OutputChapters down to the
    // segment edition; a second WriteOutput needs PrepareWrite again.
    if (!PrepareWrite(chapterFile) || !WriteOutput(CancelToken, ConfirmUnguarded))
        return false;
    FinishWrite();
    return true;
}

bool TMultiMKV::PrepareWrite(const QString &chapterFile)
{
    ErrorText.clear();
    if (SplitMode || Editions.IsEmpty()) {
        ErrorText = OwnText(QStringLiteral("There is no edition to write."));
        return false;
    }
    const QString chaptersFile = SourceFolder + QStringLiteral("chapters.xml");
    const QString tagsFile = SourceFolder + QStringLiteral("tags.xml");
    const QString segmentsFile = SourceFolder + QStringLiteral("chapters_segments.xml");
    // Asked before anything is built, so a refusal leaves the output trees of an earlier run as
    // they were.
    if (!ConfirmOverwrite({chaptersFile, tagsFile, segmentsFile}))
        return false;
    try {
        // Dropped first, so that external chapters of an earlier run do not slip into this one
        // when the option or the file has changed.
        ExternalChapters.reset();
        if (ChapterOption == mcoExtern && !chapterFile.isEmpty() && QFileInfo(chapterFile).isFile()) {
            ExternalChapters = std::make_unique<TMkChapters>();
            QString err;
            LoadChaptersXml(*ExternalChapters, err, chapterFile, false, nullptr, false, ChapterOptions);
            // An unreadable file is no error: every edition then gets a chapter per segment.
            if (!err.isEmpty())
                ExternalChapters.reset();
        }
        if (!BuildOutputChapters())
            return false;
        BuildOutputTags();
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    return false;
}

bool TMultiMKV::WriteOutput(const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded)
{
    ErrorText.clear();
    // PrepareWrite creates both trees; without them there is nothing to hand over.
    if (!OutputChapters || !OutputTags) {
        ErrorText = OwnText(QStringLiteral("There is no edition to write."));
        return false;
    }
    const QString chaptersFile = SourceFolder + QStringLiteral("chapters.xml");
    const QString tagsFile = SourceFolder + QStringLiteral("tags.xml");
    const QString segmentsFile = SourceFolder + QStringLiteral("chapters_segments.xml");
    try {
        // The files for mkvpropedit could not be written (mostly a full disk, or another
        // program's file of that name made or saved since the question): the source was not
        // touched, and the runner's text says so.
        TMTX mtx;
        mtx.CancelToken = cancelToken;
        mtx.ConfirmUnguarded = confirmUnguarded;
        // Names the state of the source that may be written over, which is the one this job read
        // or last left behind.
        if (SourceAsRead)
            mtx.WriteOver = TSaveOver::Over(SourceAsRead);
        // An empty result means the file was not written. Both files have to be there before
        // SaveChapsTags starts, so a failure up to this point ends the run before mkvpropedit is
        // asked to change the source.
        if (mtx.WriteHandOver(SourceFile, QString(), chaptersFile, [this, &chaptersFile](const QString &path, QString &error) {
                SaveChaptersXml(*OutputChapters, error, path, true, Asked.Over(chaptersFile));
            }).isEmpty()) {
            ErrorText = mtx.ErrorText;
            return false;
        }
        if (mtx.WriteHandOver(SourceFile, QString(), tagsFile, [this, &tagsFile](const QString &path, QString &error) {
                SaveTagsXml(OutputTags.get(), error, path, Asked.Over(tagsFile));
            }).isEmpty()) {
            ErrorText = mtx.ErrorText;
            return false;
        }
        const bool written = mtx.SaveChapsTags(SourceFile, chaptersFile, tagsFile);
        // What the run left (written, or put back) is the file this job knows; a file it did not
        // touch stays as it was read.
        if (!mtx.Declined)
            SourceAsRead = FileIdentityOf(SourceFile);
        if (!written) {
            ErrorText = ToolErrorText(mtx, QStringLiteral("mkvpropedit"));
            return false;
        }
        // Cut down on a copy, because AfterWrite is called later in FinishWrite and still gets the
        // job with its full OutputChapters.
        auto segments = OutputChapters->Clone();
        while (segments->Count() > 1)
            segments->DeleteEdition(0);
        QString err;
        SaveChaptersXml(*segments, err, segmentsFile, true, Asked.Over(segmentsFile)); // a missing copy is no failure
        return true;
    } catch (const std::exception &e) {
        ErrorText = QString::fromUtf8(e.what());
    }
    return false;
}

void TMultiMKV::FinishWrite()
{
    // The callback comes before the deletion, so it still sees each written edition. Afterwards
    // only the segment edition is kept.
    if (AfterWrite)
        AfterWrite(*this);
    while (OutputChapters && OutputChapters->Count() > 1)
        OutputChapters->DeleteEdition(0);
}

bool TMultiMKV::BackupBelongsToSource(const QString &backup, QString &owner) const
{
    TMkChapters chapters;
    QString err;
    LoadChaptersXml(chapters, err, backup, false, nullptr, false, ChapterOptions);
    // A segment UID has 128 bits, thus 32 hex digits. The text is the one BackupOwnerComment
    // wrote, so its wording and this pattern have to change together.
    owner = TRegEx::firstGroup(QStringLiteral("SegmentUID ([0-9a-f]{32})"), chapters.FileComment);
    if (owner.isEmpty())
        return true; // a file without segment UID: the name alone decides
    // The UID is read from the file as it is now, not taken from the SegmentUID member, so another
    // file put under the same name since the read is noticed. A file without a UID cannot be told
    // apart and is accepted.
    TMatroska_Parser parser(SourceFile, {mptSegUID});
    return parser.SegmentUID.isEmpty() || parser.SegmentUID == owner;
}

bool TMultiMKV::RestoreOriginal() { return RestoreOriginalOn(CancelToken, ConfirmUnguarded); }

// The checks for the source, the backup and its owner run before the tool is started, so a refusal
// by one of them leaves the file as it is.
bool TMultiMKV::RestoreOriginalOn(const std::atomic<bool> *cancelToken, const TConfirmUnguarded &confirmUnguarded)
{
    ErrorText.clear();
    const QString chapters = ChaptersBackupFile();
    if (SourceFile.isEmpty() || !QFileInfo(SourceFile).isFile()) {
        ErrorText = OwnText(QStringLiteral("\"%1\" is not there any more; nothing was put back.")).arg(SourceFile);
        return false;
    }
    if (!QFileInfo(chapters).isFile()) {
        ErrorText = OwnText(QStringLiteral("There is no backup of the chapters of \"%1\" to put back: \"%2\" is missing. The file is unchanged."))
                        .arg(SourceFile, chapters);
        return false;
    }
    QString owner;
    if (!BackupBelongsToSource(chapters, owner)) {
        ErrorText = OwnText(QStringLiteral("The backup %1 belongs to the file with the segment UID %2, not to %3."))
                        .arg(chapters, owner, SourceFile);
        return false;
    }
    const QString tags = TagsBackupFile();
    TMTX mtx;
    mtx.CancelToken = cancelToken;
    mtx.ConfirmUnguarded = confirmUnguarded;
    if (SourceAsRead)
        mtx.WriteOver = TSaveOver::Over(SourceAsRead);
    // The tags backup is optional: WriteBackups makes none for a source without tags, and an empty
    // path is passed then.
    const bool written = mtx.SaveChapsTags(SourceFile, chapters, QFileInfo(tags).isFile() ? tags : QString());
    // A restore changes the file too, so its identity is taken anew; otherwise the next write or
    // restore of this job would still be tied to the old state.
    if (!mtx.Declined)
        SourceAsRead = FileIdentityOf(SourceFile);
    if (!written) {
        ErrorText = ToolErrorText(mtx, QStringLiteral("mkvpropedit"));
        return false;
    }
    return true;
}
