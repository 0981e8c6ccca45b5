#include "SplitChapters.h"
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
    Naming = cleaned.isEmpty() ? sfnCounted : sfnNewName;
}

bool TSplitChapters::BuildParts(int n)
{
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
        if (XChaps >= n)
            return false;
        for (int first = 0; first < n; first += XChaps)
            add(first, qMin(first + XChaps - 1, n - 1));
        break;
    case smIndividual: {
        // A point starts a new part at that chapter; the last chapter may start one too.
        // Points that do not move forward (1, repeats, smaller ones) are passed over.
        int first = 0;
        int beyond = 0; // the first point past the last chapter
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
    BaseName = info.completeBaseName();
}

bool TSplitChapters::mayWrite(const QString &fileName, TSaveOver &over)
{
    const std::optional<TFileIdentity> seen = FileIdentityOf(fileName);
    over = TSaveOver::Over(seen);
    if (!seen)
        return true;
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

bool TSplitChapters::SplitEdition(const TEditionEntry &edition, int editionNumber)
{
    const int n = edition.Atoms.Count();
    if (!BuildParts(n))
        return false;
    for (qsizetype k = 0; k < PartStarts.Count(); ++k) {
        const int first = PartStarts[k];
        const int last = PartEnds[k];
        auto tree = std::make_unique<TMkChapters>();
        TEditionEntry *target = tree->AddEdition(0, 0, false, false, false, MatroskaSettings.ChapterOptions);
        const QString name = PartFileName(int(k) + 1, editionNumber);
        const QString fileName = Folder.isEmpty() ? name : Folder + QLatin1Char('/') + name + QStringLiteral(".xml");

        const qint64 offset = edition.GetAtom(first)->Start;
        for (int i = first; i <= last; ++i) {
            std::unique_ptr<TChapterAtom> copy = CloneChapterAtom(edition.GetAtom(i), MatroskaSettings.ChapterOptions);
            copy->SetStart(qMax<qint64>(0, copy->Start - offset));
            copy->SetEndText(QString());
            target->Atoms.Append(std::move(copy));
        }
        tree->Renumber();

        qint64 duration;
        if (last + 1 < n)
            duration = edition.GetAtom(last + 1)->Start - offset;
        else if (edition.Duration > offset)
            duration = edition.Duration - offset;
        else
            duration = target->Atoms.Last()->Start;
        target->SetDuration(qMax<qint64>(0, duration));

        if (TSaveOver over; Save && mayWrite(fileName, over)) {
            QString error;
            SaveChaptersXml(*tree, error, fileName, false, over);
            noteWrite(fileName, error.isEmpty(), error);
        }
        Results.push_back({fileName, std::move(tree), nullptr});
    }
    return true;
}

QString TSplitChapters::unwritableInParts(const TEditionEntry &edition)
{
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
        Code = any ? srcPartsMade : srcTooFewChapters;
        return any;
    }
    return SplitEdition(*chapters.GetEdition(editionIndex), 0);
}

bool TSplitChapters::SplitXmlFile(const QString &path, int editionIndex)
{
    TMkChapters chapters;
    QString error;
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
    return SplitMkChapters(path, chapters, editionIndex);
}

bool TSplitChapters::SplitSimpleChaps(const TSimpleChaps &list)
{
    if (!BuildParts(list.Count()))
        return false;
    if (list.FileName.isEmpty()) {
        Folder.clear();
        BaseName.clear();
    } else {
        const QFileInfo info(list.FileName);
        Folder = info.absolutePath();
        BaseName = list.Extension.isEmpty() ? info.fileName() : info.completeBaseName();
    }
    for (qsizetype k = 0; k < PartStarts.Count(); ++k) {
        const int first = PartStarts[k];
        const int last = PartEnds[k];
        auto part = std::make_unique<TSimpleChaps>();
        part->Format = list.Format;
        part->Extension = list.Extension;
        const QString name = PartFileName(int(k) + 1, 0);
        part->FileName = Folder.isEmpty() ? name : Folder + QLatin1Char('/') + name + list.Extension;

        const qint64 offset = list.GetChapter(first)->StartNs;
        for (int i = first; i <= last; ++i) {
            TChapterData *c = CopyChapterData(list.GetChapter(i), part->AddChapter());
            c->StartNs = qMax<qint64>(0, c->StartNs - offset);
            c->TimeText = NsToTimeText(c->StartNs, tfHHMMSSMS);
            // A multiAVCHD thumbnail time lies inside its chapter; one not above the offset stays.
            if (list.Format == cfmultiAVCHD_txt && c->EndTimeNs > offset) {
                c->EndTimeNs -= offset;
                c->EndTimeText = NsToTimeText(c->EndTimeNs, tfHHMMSSMS);
            }
        }

        if (TSaveOver over; Save && mayWrite(part->FileName, over)) {
            const bool ok = part->SaveToFile(QString(), over);
            noteWrite(part->FileName, ok,
                      ok || !part->ErrorText.isEmpty() ? part->ErrorText
                                                       : OwnText(QStringLiteral("Only OGG and multiAVCHD chapter lists are written.")));
        }
        Results.push_back({QString(), nullptr, std::move(part)});
    }
    return true;
}
