#pragma once
// What a disc run hands to the editors: the chapters and tags it wrote, each shown in a tab of the
// Matroska or the tags editor that belongs to the written file (so "Save" writes beside the
// run's other files) and carries the run's output name as its caption. One file, one tab: a
// tab that already holds the file (an earlier run of the same title) is filled anew when it holds
// no changes of the user's; one that does keeps them without the file, beside a new tab.
#include <QString>

class TMkChapters;
class TMkTags;

// False when no tab was filled (no editor in this build).
bool ShowChaptersInTab(const TMkChapters &chapters, const QString &fileLabel, const QString &caption);
bool ShowTagsInTab(const TMkTags &tags, const QString &fileLabel, const QString &caption);
