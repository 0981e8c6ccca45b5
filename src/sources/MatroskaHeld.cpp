/*
 * Counts the editions, chapters, tags and simple tags of a chapter or tag tree, and does the same
 * for a file on disk. ReadHeldChapters and ReadHeldTags go through one template, which opens the
 * file with the reader, lets it locate the element, reads it into a tree and hands that to the
 * plain counting. A read failure travels in the result as text instead of counts, and HeldText
 * turns either outcome into one line.
 */
#include "MatroskaHeld.h"

#include "base/Texts.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

namespace {

int countAtoms(const TOwningList<TChapterAtom> &atoms)
{
    // Adds the atoms of this level to those below: two chapters, one of them with three nested
    // ones, give 2 + 3 = 5.
    int n = atoms.Count();
    for (int i = 0; i < atoms.Count(); ++i)
        n += countAtoms(atoms.At(i)->Atoms);
    return n;
}

int countSimpleTags(const TSimpleTagClass *simple)
{
    int n = 1;
    for (int i = 0; i < simple->Count(); ++i)
        n += countSimpleTags(simple->GetChild(i));
    return n;
}

bool isStatisticsTag(const TTagClass *tag)
{
    const TTargetClass *first = tag->GetTargets()->GetTarget(0);
    // Both guards come before the name test: a first target must be there, and Count() - 1 names a
    // SimpleTag only when there is one.
    return first && first->Kind == utTrack && tag->SimpleTagCount() > 0
           && tag->GetSimpleTag(tag->Count() - 1)->Name == QLatin1String("_STATISTICS_TAGS");
}

} // namespace

TMatroskaHeld HeldChapters(const TMkChapters &chapters)
{
    TMatroskaHeld held;
    held.Editions = chapters.Count();
    for (int e = 0; e < chapters.Count(); ++e)
        held.Chapters += countAtoms(chapters.GetEdition(e)->Atoms);
    return held;
}

TMatroskaHeld HeldTags(const TMkTags &tags, bool keepStatistics)
{
    TMatroskaHeld held;
    for (int s = 0; s < tags.Count(); ++s) {
        const TTagsClass *set = tags.GetTags(s);
        for (int t = 0; t < set->Count(); ++t) {
            const TTagClass *tag = set->GetTag(t);
            if (keepStatistics && isStatisticsTag(tag))
                continue;
            ++held.Tags;
            // SimpleTags stand at 1 to Count() - 1, so a Count() of 3 adds two trees.
            for (int i = 1; i < tag->Count(); ++i)
                held.SimpleTags += countSimpleTags(tag->GetSimpleTag(i));
        }
    }
    return held;
}

namespace {

bool readWhole(TMatroska_Parser &reader, TMkChapters &chapters) { return reader.GetChapters(chapters, false); }
bool readWhole(TMatroska_Parser &reader, TMkTags &tags) { return reader.GetTags(tags, false); }

// The element of task read from the file and counted; a file without a segment holds nothing.
template <class Tree, class Count>
TMatroskaHeld readHeld(const QString &file, TMkParserTask task, const Count &count)
{
    TMatroska_Parser reader(file, {task});
    TMatroskaHeld held;
    if (!reader.SegmentFound)
        return held;
    Tree tree;
    // The found flag is tested first because the reader returns true for an absent element. With
    // plain absence ErrorText is empty, so nothing counts as held.
    if (!(task == mptChaps ? reader.ChaptersFound : reader.TagsFound) || !readWhole(reader, tree)) {
        held.Unreadable = reader.ErrorText;
        return held;
    }
    return count(tree);
}

} // namespace

TMatroskaHeld ReadHeldChapters(const QString &file)
{
    return readHeld<TMkChapters>(file, mptChaps, [](const TMkChapters &c) { return HeldChapters(c); });
}

TMatroskaHeld ReadHeldTags(const QString &file, bool keepStatistics)
{
    return readHeld<TMkTags>(file, mptTags, [keepStatistics](const TMkTags &t) { return HeldTags(t, keepStatistics); });
}

QString HeldText(const TMatroskaHeld &held, bool tags)
{
    if (!held.Unreadable.isEmpty())
        return held.Unreadable;
    if (tags)
        return OwnText(QStringLiteral("Tag elements: %1, SimpleTag elements: %2")).arg(held.Tags).arg(held.SimpleTags);
    return OwnText(QStringLiteral("Editions: %1, chapters: %2")).arg(held.Editions).arg(held.Chapters);
}
