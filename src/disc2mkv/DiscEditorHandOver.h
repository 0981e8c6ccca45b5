#pragma once
// What a disc run hands to the editors: the chapters and tags it wrote, each opened in a new tab
// of the Matroska or the tags editor that belongs to the written file (so "Save" writes beside
// the run's other files) and carries the run's output name as its caption.
#include <QString>

class TMkChapters;
class TMkTags;

// False when no tab was made (no editor in this build).
bool OpenChaptersInNewTab(const TMkChapters &chapters, const QString &fileLabel, const QString &caption);
bool OpenTagsInNewTab(const TMkTags &tags, const QString &fileLabel, const QString &caption);
