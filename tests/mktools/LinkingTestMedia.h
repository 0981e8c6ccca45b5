#pragma once
// Matroska files for the linking tests: one-second episodes muxed by mkvmerge from an all-key-
// frame source (so a one-millisecond split keeps a single frame), each with its own segment UID
// and the chapters given.
#include <QString>
#include <QStringList>

namespace linkmedia {

// The all-key-frame source (video and audio, 1 s); empty when ffmpeg is missing.
QString Source();
// Muxes Source() into folder/name with the chapters XML (none when empty); the path, or empty
// with the reason in *log.
QString Episode(const QString &folder, const QString &name, const QString &chaptersXml = QString(),
                QString *log = nullptr);
// Chapters XML with one edition per list entry; each entry holds the chapter names, placed
// at 0, 0.3, 0.6 s. The first edition is the default when defaultFirst is set.
QString ChaptersXml(const QList<QStringList> &editions, bool defaultFirst = true);
// mkvmerge -J of a file, parsed; an empty object when it fails.
QByteArray IdentifyJson(const QString &file);

} // namespace linkmedia
