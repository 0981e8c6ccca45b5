/*
 * Cuts a chapter list into parts, moves each part so that its first chapter starts at 0, and
 * writes the parts when saving is on. BuildParts turns the settings of the mode into index pairs
 * in PartStarts and PartEnds; SplitEdition and SplitSimpleChaps walk these pairs, copy the
 * chapters and add each part to Results, even if its file was not written. The settings must be in
 * place before a split method is called. Results, Written, Failures and Notes grow from source to
 * source, while Code tells of the latest one only.
 */
#include "SplitChapters.h"
#include "base/TestStops.h"
#include "base/Texts.h"

#include "MatroskaEditorSettings.h"
#include "MatroskaSaveRules.h"

#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/SimpleChapters.h"
#include "model/TimesEx.h"

#include <QFileInfo>

QString CleanSplitName(const QString &name)
{
    QString text = name.trimmed();
    ReplaceInvalidFileNameChars(text, QString());
    // Removing one ".." can join two others ("...." -> ""), so repeat until none is left.
    while (text.contains(QLatin1String("..")))
        text.replace(QLatin1String(".."), QString());
    return text;
}

std::unique_ptr<ISplitChapters> CreateSplitChapters()
{
    return std::make_unique<TSplitChapters>();
}

TSplitChapters::TSplitChapters() = default;
TSplitChapters::~TSplitChapters() = default;

void TSplitChapters::SetXChaps(int x)
{
    // A part holds at least 2 chapters in this mode, so 0, 1 and negative values become 2.
    XChaps = qMax(2, x);
}

void TSplitChapters::AddRange(int first, int last)
{
    RangeStarts.Add(first);
    RangeEnds.Add(last);
}

void TSplitChapters::SetNewName(const QString &name)
{
    const QString cleaned = CleanSplitName(name);
    if (cleaned == NewName)
        return;
    NewName = cleaned;
    // A name with nothing left after cleaning switches back to the source's base name.
    Naming = cleaned.isEmpty() ? sfnCounted : sfnNewName;
}

bool TSplitChapters::BuildParts(int n)
{
    // The code starts as a refusal and turns into srcPartsMade only at the end, so each early
    // return below already carries its result. The pairs of the previous run are dropped, as the
    // same object splits several sources.
    Code = srcTooFewChapters;
    Error.clear();
    PartStarts.Clear();
    PartEnds.Clear();
    if (n < 3)
        return false;
    auto add = [this](int first, int last) {
        PartStarts.Add(first);
        PartEnds.Add(last);
    };
    switch (Mode) {
    case smXChaps:
        // A size that reaches n would give one part equal to the source, which counts as no split.
        if (XChaps >= n)
            return false;
        // With 12 chapters and 5 per part the pairs are 0-4, 5-9 and 10-11; qMin cuts the last
        // part short at the end of the list.
        for (int first = 0; first < n; first += XChaps)
            add(first, qMin(first + XChaps - 1, n - 1));
        break;
    case smIndividual: {
        // A point starts a new part at that chapter; the last chapter may start one too.
        // Points that do not move forward (1, repeats, smaller ones) are passed over.
        int first = 0;
        int beyond = 0; // the first point past the last chapter
        // With 10 chapters and the points 4 and 8, the loop adds 0-2 and 3-6 and the line after it
        // adds 7-9. The points must come in ascending order: the first one past the end stops the
        // loop.
        for (const qint32 point : SplitPoints) {
            if (point - 1 <= first)
                continue;
            if (point > n) {
                beyond = point;
                break;
            }
            add(first, point - 2);
            first = point - 1;
        }
        add(first, n - 1);
        // A single pair means that no point took effect. It is removed so that a refused split
        // leaves no pairs behind.
        if (PartStarts.Count() == 1) {
            PartStarts.Clear();
            PartEnds.Clear();
            // Nothing split for a point past the end: that is the reason, not too few chapters.
            if (beyond > 0)
                Error = OwnText(QStringLiteral("chapter %1 lies beyond the last chapter (%2)")).arg(beyond).arg(n);
            return false;
        }
        break;
    }
    case smByParts: {
        const qsizetype pairs = qMin(RangeStarts.Count(), RangeEnds.Count());
        // Each range stands alone, so ranges may overlap, repeat or leave chapters out. An invalid
        // one is skipped, and the split fails only when none is left. With 10 chapters, 8 to 0
        // becomes the pair 7-9.
        for (qsizetype i = 0; i < pairs; ++i) {
            const int first = RangeStarts[i];
            int last = RangeEnds[i];
            // A range may end at, and start on, the last chapter.
            if (first < 1 || first > n || last < 0 || last > n)
                continue;
            if (last == 0)
                last = n;
            if (last < first)
                continue;
            add(first - 1, last - 1);
        }
        if (PartStarts.IsEmpty())
            return false;
        break;
    }
    }
    Code = srcPartsMade;
    return true;
}

QString TSplitChapters::PartFileName(int partNumber, int editionNumber) const
{
    const QString base = Naming == sfnNewName ? NewName : BaseName;
    // The numbers keep the names of several editions apart: part 1 is "movie_1" without an edition
    // number and "movie_E2_1" for edition 2.
    if (editionNumber <= 0)
        return QStringLiteral("%1_%2").arg(base).arg(partNumber);
    return QStringLiteral("%1_E%2_%3").arg(base).arg(editionNumber).arg(partNumber);
}

void TSplitChapters::takeSourcePath(const QString &path)
{
    // Parts always go beside the source, also for a path given relative to the working folder.
    if (path.isEmpty()) {
        Folder.clear();
        BaseName.clear();
        return;
    }
    const QFileInfo info(path);
    Folder = info.absolutePath();
    // Only the last extension goes: "a.b.xml" gives "a.b".
    BaseName = info.completeBaseName();
}

bool TSplitChapters::mayWrite(const QString &fileName, TSaveOver &over)
{
    // The file's identity is taken before the question is asked, so the consent is tied to the
    // file that was there at that moment.
    const std::optional<TFileIdentity> seen = FileIdentityOf(fileName);
    over = TSaveOver::Over(seen);
    if (!seen)
        return true;
    // With no question set, an existing file is treated as refused. The refusal goes into Failures
    // and the split carries on.
    if (m_mayReplace && m_mayReplace(fileName))
        return true;
    noteWrite(fileName, false, OwnText(QStringLiteral("The file exists and was not replaced.")));
    return false;
}

void TSplitChapters::noteWrite(const QString &fileName, bool ok, const QString &errorText)
{
    if (ok)
        Written.append(fileName);
    else
        Failures.append({fileName, errorText});
}

void TSplitChapters::noteTime(const QString &place, qint64 time, int part, qint64 offset)
{
    // The counter rises on each call, also once the notes have stopped, because noteMoreTimes
    // needs the full number. With 13 such times, 10 are described and the closing note counts 3.
    if (m_heldAtZero++ >= kTimesSaid)
        return;
    Notes << OwnText(QStringLiteral("%1 %2 lies before the start of part %3 (%4): the part holds it at 00:00:00.000."))
                 .arg(place, NsToTimeText(time, tfHHMMSSMS))
                 .arg(part)
                 .arg(NsToTimeText(offset, tfHHMMSSMS));
}

void TSplitChapters::noteMoreTimes()
{
    if (m_heldAtZero > kTimesSaid)
        Notes << OwnText(QStringLiteral("%1 more times lie before the start of their part; the parts hold them at "
                                        "00:00:00.000."))
                     .arg(m_heldAtZero - kTimesSaid);
}

qint64 TSplitChapters::timeInPart(const TChapterAtom &source, bool end, int part, qint64 offset)
{
    const qint64 time = end ? source.End : source.Start;
    // With an offset of 60 s, a time of 75 s becomes 15 s, while one of 50 s is noted and becomes
    // 0, so a part never holds a negative time.
    if (time >= offset)
        return time - offset;
    noteTime(QStringLiteral("ChapterAtom %1 - %2").arg(source.NumberText, end ? QStringLiteral("ChapterTimeEnd")
                                                                               : QStringLiteral("ChapterTimeStart")),
             time, part, offset);
    return 0;
}

void TSplitChapters::moveNested(TChapterAtom &copy, const TChapterAtom &source, int part, qint64 offset)
{
    // The clone holds the source's nested chapters in the source's order.
    for (int i = 0; i < copy.Atoms.Count() && i < source.Atoms.Count(); ++i) {
        TChapterAtom &c = *copy.Atoms.At(i);
        const TChapterAtom &s = *source.Atoms.At(i);
        c.SetStart(timeInPart(s, false, part, offset));
        // An end is set only where the source has one; otherwise the copy would gain an end of its
        // own.
        if (!s.EndText.isEmpty())
            c.SetEnd(timeInPart(s, true, part, offset));
        // The offset stays that of the part at each depth, since nested times count from the same
        // zero as their parent's, not from the parent's start.
        moveNested(c, s, part, offset);
    }
}

bool TSplitChapters::SplitEdition(const TEditionEntry &edition, int editionNumber)
{
    const int n = edition.Atoms.Count();
    if (!BuildParts(n))
        return false;
    // The count starts over for each edition, so each has its own first notes and its own closing
    // count.
    m_heldAtZero = 0;
    // The parts' chapters are laid from 0 by their times, and their ends go; an ordered edition
    // needs both as written, so the parts are not ordered.
    if (edition.FlagOrdered)
        Notes << OwnText(QStringLiteral("EditionEntry %1 - EditionFlagOrdered was left out: the parts' editions are not "
                                        "ordered."))
                     .arg(edition.NumberText);
    for (qsizetype k = 0; k < PartStarts.Count(); ++k) {
        const int first = PartStarts[k];
        const int last = PartEnds[k];
        auto tree = std::make_unique<TMkChapters>();
        TEditionEntry *target = tree->AddEdition(0, 0, false, edition.FlagDefault, edition.FlagHidden,
                                                 MatroskaSettings.ChapterOptions);
        const QString name = PartFileName(int(k) + 1, editionNumber);
        // Without a folder the part gets the bare name with no extension, which then serves only
        // as its name in Results.
        const QString fileName = Folder.isEmpty() ? name : Folder + QLatin1Char('/') + name + QStringLiteral(".xml");

        // The first chapter in list order sets the zero point. Should a later chapter of the part
        // start earlier, timeInPart holds it at 0.
        const qint64 offset = edition.GetAtom(first)->Start;
        for (int i = first; i <= last; ++i) {
            const TChapterAtom *source = edition.GetAtom(i);
            std::unique_ptr<TChapterAtom> copy = CloneChapterAtom(source, MatroskaSettings.ChapterOptions);
            copy->SetStart(timeInPart(*source, false, int(k) + 1, offset));
            copy->SetEndText(QString());
            // Nested chapters move with their parent, their ends too.
            moveNested(*copy, *source, int(k) + 1, offset);
            target->Atoms.Append(std::move(copy));
        }
        // The copies still carry numbers from the source, so the finished tree is numbered afresh
        // before it is saved or handed on.
        tree->Renumber();

        qint64 duration;
        // The part lasts until the next chapter of the source: from an offset of 600 s to a
        // chapter at 1500 s makes 900 s. A part with the last chapter runs to the end of the
        // edition, or, if that is not past the offset, to the start of its last chapter.
        if (last + 1 < n)
            duration = edition.GetAtom(last + 1)->Start - offset;
        else if (edition.Duration > offset)
            duration = edition.Duration - offset;
        else
            duration = target->Atoms.Last()->Start;
        // Chapters out of time order can put the next start before the offset, and the duration
        // must not turn negative.
        target->SetDuration(qMax<qint64>(0, duration));

        // With Save off, mayWrite is not called at all, so no question is asked and no failure
        // noted.
        if (TSaveOver over; Save && mayWrite(fileName, over)) {
            QString error;
            SaveChaptersXml(*tree, error, fileName, false, over);
            noteWrite(fileName, error.isEmpty(), error);
            StopHereForTests("split-part-written");
        }
        // The part is kept whatever became of its file, so it can still be opened as a tab.
        Results.push_back({fileName, std::move(tree), nullptr});
    }
    noteMoreTimes();
    return true;
}

QString TSplitChapters::unwritableInParts(const TEditionEntry &edition)
{
    // BuildParts picks the chapters to check, so a bad value in a chapter outside all ranges does
    // not block the split. An edition that gives no parts does not block it either. SplitEdition
    // computes the same pairs again later.
    if (!BuildParts(edition.Atoms.Count()))
        return {};
    for (qsizetype k = 0; k < PartStarts.Count(); ++k)
        for (int i = PartStarts[k]; i <= PartEnds[k]; ++i)
            if (QString why = UnwritableAtomValue(*edition.GetAtom(i)); !why.isEmpty())
                return why;
    return {};
}

bool TSplitChapters::SplitMkChapters(const QString &path, const TMkChapters &chapters, int editionIndex)
{
    if (chapters.Count() == 0) {
        Code = srcNoEdition;
        return false;
    }
    if (editionIndex >= chapters.Count()) {
        Code = srcNoEdition;
        return false;
    }
    // A part the muxer would refuse is never written, and neither are the others: half a split
    // reported as done is worse than none.
    if (Save) {
        const int from = editionIndex < 0 ? 0 : editionIndex;
        const int to = editionIndex < 0 ? chapters.Count() - 1 : editionIndex;
        for (int i = from; i <= to; ++i) {
            if (QString why = unwritableInParts(*chapters.GetEdition(i)); !why.isEmpty()) {
                Error = why;
                Code = srcUnwritableValue;
                return false;
            }
        }
    }
    takeSourcePath(path);
    if (editionIndex < 0) {
        // Every edition, each numbered in the names; a success when any of them gave parts.
        bool any = false;
        for (int i = 0; i < chapters.Count(); ++i)
            any = SplitEdition(*chapters.GetEdition(i), i + 1) || any;
        // Code still holds the result of the last edition alone, so it is set again from the whole
        // run.
        Code = any ? srcPartsMade : srcTooFewChapters;
        return any;
    }
    // Edition number 0 leaves the "E" part out of the file names.
    return SplitEdition(*chapters.GetEdition(editionIndex), 0);
}

bool TSplitChapters::SplitXmlFile(const QString &path, int editionIndex)
{
    TMkChapters chapters;
    QString error;
    // A folder fails this test as well, and the loader is not called.
    if (!QFileInfo(path).isFile())
        error = OwnText(QStringLiteral("The file does not exist."));
    else
        LoadChaptersXml(chapters, error, path, false, nullptr, false, MatroskaSettings.ChapterOptions);
    // Another kind of XML: said as the window says it.
    if (error == QLatin1String("invalid"))
        error = LangDialogText(45);
    if (!error.isEmpty()) {
        Error = error;
        Code = srcUnreadableXml;
        return false;
    }
    // What the reading left out is missing from the parts too.
    const qsizetype before = Notes.size();
    if (!SplitMkChapters(path, chapters, editionIndex))
        return false;
    for (qsizetype i = 0; i < chapters.LoadNotes.size(); ++i)
        Notes.insert(before + i, chapters.LoadNotes.at(i));
    return true;
}

bool TSplitChapters::SplitSimpleChaps(const TSimpleChaps &list)
{
    if (!BuildParts(list.Count()))
        return false;
    m_heldAtZero = 0;
    if (list.FileName.isEmpty()) {
        Folder.clear();
        BaseName.clear();
    } else {
        const QFileInfo info(list.FileName);
        Folder = info.absolutePath();
        // A list without an extension keeps its whole file name, since nothing is added back
        // later. Otherwise "movie.txt" gives "movie", and the extension returns behind the part
        // number.
        BaseName = list.Extension.isEmpty() ? info.fileName() : info.completeBaseName();
    }
    for (qsizetype k = 0; k < PartStarts.Count(); ++k) {
        const int first = PartStarts[k];
        const int last = PartEnds[k];
        auto part = std::make_unique<TSimpleChaps>();
        part->Format = list.Format;
        part->Extension = list.Extension;
        const QString name = PartFileName(int(k) + 1, 0);
        // The extension is appended as it stands, so it has to bring its own dot.
        part->FileName = Folder.isEmpty() ? name : Folder + QLatin1Char('/') + name + list.Extension;

        const qint64 offset = list.GetChapter(first)->StartNs;
        for (int i = first; i <= last; ++i) {
            TChapterData *c = CopyChapterData(list.GetChapter(i), part->AddChapter());
            // This must come before the start is changed, as the note quotes the source's time.
            // The chapter number in it is the one in the source, counted from 1.
            if (c->StartNs < offset)
                noteTime(QStringLiteral("Chapter %1").arg(i + 1), c->StartNs, int(k) + 1, offset);
            c->StartNs = qMax<qint64>(0, c->StartNs - offset);
            // The text is made again from the moved time, so that the two stay in step.
            c->TimeText = NsToTimeText(c->StartNs, tfHHMMSSMS);
            // A multiAVCHD thumbnail time lies inside its chapter; one not above the offset stays.
            if (list.Format == cfmultiAVCHD_txt && c->EndTimeNs > offset) {
                c->EndTimeNs -= offset;
                c->EndTimeText = NsToTimeText(c->EndTimeNs, tfHHMMSSMS);
            }
        }

        if (TSaveOver over; Save && mayWrite(part->FileName, over)) {
            const bool ok = part->SaveToFile(QString(), over);
            // A failed save that left no text of its own gets the general reason, so that no
            // failure is listed without one.
            noteWrite(part->FileName, ok,
                      ok || !part->ErrorText.isEmpty() ? part->ErrorText
                                                       : OwnText(QStringLiteral("Only OGG and multiAVCHD chapter lists are written.")));
        }
        Results.push_back({QString(), nullptr, std::move(part)});
    }
    noteMoreTimes();
    return true;
}
