#pragma once
// Small media files made once per build tree with ffmpeg/mkvmerge for the tool tests.
#include <QByteArray>
#include <QString>

namespace toolmedia {

// A 1 s Matroska file with one video (H.264 when available) and one audio track; empty when
// ffmpeg is missing or failed. Cached in the test work folder.
QString videoMkv();
// An MP4 file with two chapters ("Intro" at 0, "Second" at 0.5 s).
QString mp4WithChapters();
// A fresh copy of file in a new temporary folder, under name.
QString copyTo(const QString &file, const QString &name = QStringLiteral("movie.mkv"));

// What the peer tools make of a file: mkvmerge -J's entry count of the first chapters block (-1
// when it lists none), and mkvextract's "chapters" or "tags" XML (its output when it fails).
int peerChapterEntries(const QString &file);
QByteArray extracted(const QString &file, const char *what);

// Chapters XML of 3000 chapters with long names: far more than the room a full disk, or the
// space around the chapters in a file, leaves.
QByteArray manyChaptersXml();

} // namespace toolmedia
