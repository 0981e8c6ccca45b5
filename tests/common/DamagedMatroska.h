#pragma once
// Matroska files made by mkvmerge whose Chapters element is then damaged the way a broken
// writer or a cut copy leaves it, for the reader and the editor to meet.
#include <QString>

namespace damagedmkv {

enum class TPlace {
    InPlace, // where mkvmerge put it, before the clusters (the Void in front gives the room)
    AtEnd    // moved behind everything else, the last element of the file
};

enum class TDamaged {
    Chapters, // the file holds OneTwoChapters
    Tags      // the file holds OneTwoChapters and the global tags OneTwoTags
};

// Chapters "One" (0 s) and "Two" (1 s) in one edition.
extern const char *const OneTwoChapters;
// Global tags: TITLE "One" and COMMENT "Two".
extern const char *const OneTwoTags;

// Writes dir/name: a tiny video (ffmpeg) with OneTwoChapters (and for TDamaged::Tags OneTwoTags)
// muxed in by mkvmerge, the damaged element placed as asked with an eight-byte size field holding
// declaredSize (0: its true size), the SeekHead entry pointing to it, and then cutBytes cut off
// the end of the file. Empty (and a failure added) when a tool is missing or the file is not
// laid out as expected.
QString ElementWithSize(const QString &dir, const QString &name, TDamaged which, TPlace place,
                        qint64 declaredSize, int cutBytes = 0);
// How a file made by mkvmerge holds chapters or simple tags that every reader refuses.
enum class TRefused {
    DeepNesting,    // behind One and Two a third chapter or simple tag with one level too many
                    // nested in it (made by mkvmerge from XML)
    OversizedString // the ChapString or TagString "Two" says it is longer than its parent (a
                    // byte edit of mkvmerge's file)
};

// Writes dir/name: the tiny video with the chapters (TDamaged::Chapters) or the global tags
// (TDamaged::Tags, then beside OneTwoChapters whole) of OneTwoChapters / OneTwoTags damaged as
// asked. Empty (and a failure added) when a tool is missing or the file is not laid out as
// expected.
QString RefusedContent(const QString &dir, const QString &name, TDamaged which, TRefused how);
// The same tiny video with OneTwoChapters and OneTwoTags whole.
QString SoundContent(const QString &dir, const QString &name);

inline QString ChaptersWithSize(const QString &dir, const QString &name, TPlace place, qint64 declaredSize,
                                int cutBytes = 0)
{
    return ElementWithSize(dir, name, TDamaged::Chapters, place, declaredSize, cutBytes);
}

} // namespace damagedmkv
