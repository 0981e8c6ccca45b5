#pragma once
// Removal of chapters whose start times repeat, or lie within a tolerance of each other,
// keeping one chapter of each group. Works on Matroska editions (top-level chapters; a removed
// chapter takes its sub-chapters with it) and on flat chapter lists; the editors are reached
// through the small interfaces below.
#include "model/TreeNodes.h"

#include <QList>
#include <QtGlobal>

class TEditionEntry;
class TMkChapters;
class TSettingsRegistry;
class TSimpleChaps;

// Setting "Morvane.DelChapsByTimes_Tolerance", in milliseconds.
extern qint64 DelChapsByTimes_Tolerance;
void RegisterDelChapsByTimesSettings(TSettingsRegistry &registry);

// Positions (ascending) of the chapters the rule removes from a list with these start times,
// in list order, for a tolerance in nanoseconds: 0 equal starts (the first stays), above 0
// later starts in [s, s + T] (the first stays), below 0 earlier starts in [s + T, s] (the last
// stays). The list is not sorted first.
QList<int> DuplicateTimePositions(const QList<qint64> &starts, qint64 toleranceNs);

// True when the edition has fewer chapters afterwards; ordered editions and editions with
// fewer than two chapters stay as they are.
bool DelChapsByTimes(TEditionEntry *edition, qint64 toleranceNs);

class TDelChapsByDuplicateTimes
{
public:
    // Tolerance from the setting.
    TDelChapsByDuplicateTimes();
    explicit TDelChapsByDuplicateTimes(qint64 toleranceNs) : Tolerance(toleranceNs) {}

    qint64 Tolerance = 0; // nanoseconds

    // Every edition (index below 0) or one; renumbers and empties the chapter copy buffer
    // when anything went.
    bool DelChapsInEditions(TMkChapters &chapters, int editionIndex);
    // Only start times count; every other field of the remaining chapters stays as it is.
    bool DelChapsInList(TSimpleChaps &list);
};

// ---- the editors ---------------------------------------------------------------------------

class IDupTimesMatroskaTabs
{
public:
    virtual ~IDupTimesMatroskaTabs() = default;
    virtual int TabCount() const = 0;
    virtual int CurrentTab() const = 0;
    virtual TMkChapters *TabChapters(int tab) = 0;
    virtual bool FocusedPath(int tab, TXMLIndex &path) const = 0;
    virtual void BeginUpdate(int tab) {}
    virtual void EndUpdate(int tab) {}
    // Rebuilds the tab's tree from its model and focuses and selects the edition node.
    virtual void RebuildTab(int tab, int focusedEdition) {}
    // The editor's own buffer of copied tree nodes.
    virtual void ClearNodeBuffer() {}
};

// The OGG/OGM and multiAVCHD tabs: chapters are removed in place, so the remaining records keep
// their nanoseconds and recorded factors.
class IDupTimesFlatTabs
{
public:
    virtual ~IDupTimesFlatTabs() = default;
    virtual int TabCount() const = 0;
    virtual int CurrentTab() const = 0;
    virtual int ChapterCount(int tab) const = 0;
    virtual qint64 StartNs(int tab, int chapter) const = 0;
    virtual void DeleteChapter(int tab, int chapter) = 0;
    virtual void BeginUpdate(int tab) {}
    virtual void EndUpdate(int tab) {}
    virtual void ClearNodeBuffer() {}
};

// True when anything was removed; the caller then shows "Chapters with identical times were
// successfully removed." Nothing focused in a tab: the first edition counts as the focused
// one, and a run restricted to the focused edition passes such a tab over.
bool DeleteMatroskaChapsByDuplicateTimes(IDupTimesMatroskaTabs &editor, bool focusedEditionOnly,
                                         bool allTabs, qint64 toleranceNs);
bool DeleteFlatChapsByDuplicateTimes(IDupTimesFlatTabs &editor, bool allTabs, qint64 toleranceNs);
