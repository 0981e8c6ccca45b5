#pragma once
// Writes Blu-ray playlists (and, for whole discs, the clip information, index and movie object
// files beside them) from a small description, following the public BDMV layout. Times are
// 45 kHz ticks as in the files.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace mplsbuild {

struct Stream
{
    quint8 codingType = 0x1B; // 0x1B AVC, 0x80.. audio, 0x90 PG, 0x91 IG, 0x92 text subtitle
    quint8 streamType = 1;    // 1 main clip, 2 sub-path clip, 3 sub-path of the main clip
    quint16 pid = 0x1011;
    quint8 attr = 0x61;       // first attribute byte (video: format << 4 | rate)
    QByteArray lang = "eng";
    QList<quint8> refs;       // reference list of secondary audio (first list of secondary video)
    QList<quint8> refs2;      // second reference list of secondary video
};

Stream makeStream(quint8 codingType, quint8 streamType, quint16 pid, quint8 attr,
                  const QByteArray &lang = "und", const QList<quint8> &refs = {},
                  const QList<quint8> &refs2 = {});

struct Item
{
    QString clip;           // five characters
    quint32 inTime = 0;
    quint32 outTime = 0;
    QStringList angleClips; // non-empty: multi-angle item, clips of angles 2..n
    QList<Stream> video{Stream()};
    QList<Stream> audio;
    QList<Stream> pg;
    QList<Stream> ig;
    QList<Stream> secAudio;
    QList<Stream> secVideo;
};

struct Mark
{
    quint8 type = 1; // 1 entry mark, 2 link point
    quint16 item = 0;
    quint32 time = 0; // absolute time stamp (the item's in time + offset)
};

struct Playlist
{
    QList<Item> items;
    QList<Mark> marks;
};

// One play item of `seconds` length starting at the usual in time of 27,000,000 ticks (600 s).
Item simpleItem(const QString &clip, double seconds, quint32 inTime = 27000000);
// Entry marks at the start of every item.
QList<Mark> marksAtItemStarts(const QList<Item> &items);

QByteArray buildMpls(const Playlist &pl);
QByteArray buildClpi(quint32 inTime, quint32 outTime);

// Writes <root>/BDMV with PLAYLIST/nnnnn.mpls for every entry, CLIPINF/<clip>.clpi for every
// clip used, index.bdmv, MovieObject.bdmv and an empty STREAM folder. Returns the BDMV path.
QString writeDisc(const QString &root, const QMap<int, Playlist> &playlists);

} // namespace mplsbuild
