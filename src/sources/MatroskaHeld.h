#pragma once
// What a Matroska file holds that a save of chapters or tags into it replaces, for the question
// "save as" asks before it replaces them. Counting is plain work on the trees; reading takes
// the program's own reader, which reads the elements straight from the file.
#include <QString>

class TMkChapters;
class TMkTags;

struct TMatroskaHeld
{
    // Why what the file holds could not be read (the reader's error); then nothing is known
    // of it and the counts are 0.
    QString Unreadable;
    int Editions = 0;
    int Chapters = 0; // every chapter, nested ones too
    int Tags = 0;
    int SimpleTags = 0; // nested ones too
    // A save would replace something: an edition or a tag, or what could not be read.
    bool Holds() const { return !Unreadable.isEmpty() || Editions > 0 || Tags > 0; }
};

TMatroskaHeld HeldChapters(const TMkChapters &chapters);
// keepStatistics: the save keeps the file's track statistics tags (a Tag whose first target is
// a track and whose last SimpleTag is "_STATISTICS_TAGS"), so they are not counted.
TMatroskaHeld HeldTags(const TMkTags &tags, bool keepStatistics);

// The same of a file. A file that is no Matroska file holds nothing (the writing tool refuses
// it and says so).
TMatroskaHeld ReadHeldChapters(const QString &file);
TMatroskaHeld ReadHeldTags(const QString &file, bool keepStatistics);

// "Editions: 2, chapters: 5", "Tag elements: 3, SimpleTag elements: 7", or the reason the
// element could not be read.
QString HeldText(const TMatroskaHeld &held, bool tags);
