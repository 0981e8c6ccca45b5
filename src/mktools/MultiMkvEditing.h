#pragma once
// The edition editing rules of the multi-MKV page, on the job alone, so they hold whatever
// the trees look like: which edition stays the default, which deletes are refused.
#include "mktools/MultiMkvJob.h"

#include <QList>
#include <QString>

// "Edition entry <n>" with the selected segments, in selection order.
TMultiEdition *AddEditionOfParts(TMultiMKV &job, const QList<int> &partIndexes);
// Appends segments to an edition; false for an unknown edition.
bool AddPartsToEdition(TMultiMKV &job, int edition, const QList<int> &partIndexes);

enum class TDeleteResult { Deleted, LastSegmentRefused, Cleared, Nothing };
// Removes segment `part` of an edition, or the whole edition when part is negative. The only
// segment of an edition is kept (LastSegmentRefused); deleting the only edition clears them
// all. The default edition index follows the edition it named; a deleted default makes the
// first edition the default.
TDeleteResult DeleteEditionElement(TMultiMKV &job, int edition, int part);
// Moves an edition; the edition that was the default stays the default.
bool MoveEdition(TMultiMKV &job, int from, int to);
// Moves a segment within its edition.
bool MoveEditionPart(TMultiMKV &job, int edition, int from, int to);
// Names the folder's Matroska files ("*.mk*"), sorted, with full paths.
QStringList MatroskaFilesOfFolder(const QString &folder);
// A text the path and chapter file edits refuse (a file URL pasted or dropped as text).
bool IsRefusedPathText(const QString &text);
