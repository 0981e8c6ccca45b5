/*
 * Encodes Matroska elements into byte arrays, from the inside out: value helpers such as UInt and
 * Str make leaf elements, Master joins finished children, and File puts them in a Segment behind
 * the EBML header. All of them end in El, which writes ID, size and data. The size is taken from
 * the finished data, so children have to be complete before their parent is built. Nothing checks
 * whether an element may stand where it is put, which lets tests build malformed files.
 */
#pragma once
// Builds EBML byte buffers by hand for the reader's tests and the fuzz seeds.
#include "sources/MatroskaReader.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <initializer_list>

namespace ebml {

inline quint32 Id(const char *name)
{
    return MatroskaElementId(QString::fromLatin1(name));
}

inline QByteArray IdBytes(quint32 id)
{
    QByteArray out;
    // Leading zero bytes are left out, since an ID carries its own length mark: 0x73C4 gives 73
    // C4.
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) != 0 || shift == 0)
            out.append(char((id >> shift) & 0xFF));
    return out;
}

// Size with the shortest length, or exactly len bytes when len > 0.
inline QByteArray SizeBytes(quint64 size, int len = 0)
{
    if (len == 0) {
        len = 1;
        // A size of all ones means unknown, so the largest value of each length is passed over:
        // 126 takes one byte, FE, but 127 takes two, 40 7F.
        while (len < 8 && size >= (quint64(1) << (7 * len)) - 1)
            ++len;
    }
    QByteArray out(len, '\0');
    for (int i = len - 1; i >= 0; --i) {
        out[i] = char(size & 0xFF);
        size >>= 8;
    }
    out[0] = char(uchar(out[0]) | (0x80 >> (len - 1)));
    return out;
}

inline QByteArray El(quint32 id, const QByteArray &data)
{
    return IdBytes(id) + SizeBytes(quint64(data.size())) + data;
}
inline QByteArray El(const char *name, const QByteArray &data) { return El(Id(name), data); }

inline QByteArray Cat(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts)
        out += p;
    return out;
}

inline QByteArray Master(const char *name, std::initializer_list<QByteArray> children)
{
    return El(name, Cat(children));
}

// Unsigned value in bytes bytes (0: shortest).
inline QByteArray UInt(const char *name, quint64 v, int bytes = 0)
{
    if (bytes == 0) {
        bytes = 1;
        // Zero still takes one byte, 00, and 256 takes two, 01 00.
        while (bytes < 8 && (v >> (8 * bytes)) != 0)
            ++bytes;
    }
    QByteArray d(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i) {
        d[i] = char(v & 0xFF);
        v >>= 8;
    }
    return El(name, d);
}

inline QByteArray Float(const char *name, double v)
{
    quint64 bits;
    // Copies the bits of the double, which are then written with the highest byte first, as EBML
    // stores floats.
    std::memcpy(&bits, &v, 8);
    QByteArray d(8, '\0');
    for (int i = 7; i >= 0; --i) {
        d[i] = char(bits & 0xFF);
        bits >>= 8;
    }
    return El(name, d);
}

inline QByteArray Str(const char *name, const QByteArray &text) { return El(name, text); }

inline QByteArray Header()
{
    return El("EBML", El(0x4282, QByteArray("matroska")));
}

inline QByteArray File(std::initializer_list<QByteArray> segmentChildren)
{
    return Header() + El("Segment", Cat(segmentChildren));
}

// A block of track 1 at a relative time (SimpleBlock, or Block inside a BlockGroup).
inline QByteArray BlockData(int track, qint16 rel)
{
    QByteArray d;
    // The track number is a one-byte EBML number with its length mark, so it must lie between 1
    // and 126.
    d.append(char(0x80 | track));
    d.append(char((quint16(rel) >> 8) & 0xFF));
    d.append(char(quint16(rel) & 0xFF));
    d.append(char(0x80)); // flags
    d.append("xy");
    return d;
}
inline QByteArray SimpleBlock(int track, qint16 rel) { return El("SimpleBlock", BlockData(track, rel)); }

inline QByteArray VideoTrack(int number, quint64 uid, quint64 defaultDuration = 40000000)
{
    // Track type 1 is video. The default duration is in nanoseconds: 40000000 is 40 ms, or 25
    // frames a second.
    return Master("TrackEntry", {UInt("TrackNumber", quint64(number)), UInt("TrackUID", uid),
                                 UInt("TrackType", 1), UInt("DefaultDuration", defaultDuration),
                                 Str("CodecID", "V_TEST")});
}

} // namespace ebml
