/*
 * Edits a multi-MKV job by edition and segment index: it adds, extends, deletes and reorders
 * editions and adjusts DefaultEdition whenever their positions shift. The functions look up their
 * targets in the job and tell by their result whether anything was changed. Two helpers outside
 * the job list a folder's Matroska files and recognise a file URL in a text.
 */
#include "MultiMkvEditing.h"

#include "base/Texts.h"

#include <QDir>

TMultiEdition *AddEditionOfParts(TMultiMKV &job, const QList<int> &partIndexes)
{
    QList<TSegmentPart *> parts;
    for (int i : partIndexes)
        if (TSegmentPart *p = job.GetPart(i))
            parts << p;
    // Checked before the job is touched, so a selection without a known segment leaves no empty
    // edition behind.
    if (parts.isEmpty())
        return nullptr;
    TMultiEdition *edition = job.AddMultiEdition();
    // The new edition is already in the list, so the count is its number counted from 1.
    edition->Name = LangComponentText(79) + QLatin1Char(' ') + QString::number(job.EditionCount());
    for (TSegmentPart *p : parts)
        edition->AddPart(p);
    return edition;
}

bool AddPartsToEdition(TMultiMKV &job, int edition, const QList<int> &partIndexes)
{
    TMultiEdition *e = job.GetEdition(edition);
    if (!e)
        return false;
    for (int i : partIndexes)
        if (TSegmentPart *p = job.GetPart(i))
            e->AddPart(p);
    return true;
}

TDeleteResult DeleteEditionElement(TMultiMKV &job, int edition, int part)
{
    TMultiEdition *e = job.GetEdition(edition);
    if (!e)
        return TDeleteResult::Nothing;
    if (part >= 0) {
        if (part >= e->Count())
            return TDeleteResult::Nothing;
        if (e->Count() == 1)
            return TDeleteResult::LastSegmentRefused;
        e->RemovePart(part);
        return TDeleteResult::Deleted;
    }
    if (job.EditionCount() == 1) {
        job.Editions.Clear();
        job.DefaultEdition = 0;
        return TDeleteResult::Cleared;
    }
    job.Editions.Delete(edition);
    // Editions behind the deleted one move up by one. With default 2, deleting 0 makes it 1, and
    // deleting 3 leaves it at 2.
    if (edition == job.DefaultEdition)
        job.DefaultEdition = 0;
    else if (edition < job.DefaultEdition)
        --job.DefaultEdition;
    return TDeleteResult::Deleted;
}

bool MoveEdition(TMultiMKV &job, int from, int to)
{
    if (!job.Editions.Move(from, to))
        return false;
    const int d = job.DefaultEdition;
    // With default 2, moving 0 to 3 gives 1, and moving 3 to 0 gives 3.
    if (d == from)
        job.DefaultEdition = to;
    else if (from < d && to >= d)
        job.DefaultEdition = d - 1;
    else if (from > d && to <= d)
        job.DefaultEdition = d + 1;
    return true;
}

bool MoveEditionPart(TMultiMKV &job, int edition, int from, int to)
{
    TMultiEdition *e = job.GetEdition(edition);
    return e && e->MovePart(from, to);
}

QStringList MatroskaFilesOfFolder(const QString &folder)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    QStringList files;
    const QStringList names =
        QDir(dir).entryList({QStringLiteral("*.mk*")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &n : names)
        files << dir + n;
    return files;
}

bool IsRefusedPathText(const QString &text)
{
    return text.contains(QStringLiteral("file:///"));
}
