/*
 * Turns playlist descriptions into the big-endian bytes of the Blu-ray files and, through
 * writeDisc, into a BDMV folder. The builders append to a Writer, put zero where a length or
 * section address belongs and patch it once the position is known, so the order of the writes is
 * the file layout. buildMpls hands the play items to writeItem, which hands their streams to
 * writeStream. writeDisc passes one list of playlist numbers to the index and the movie objects,
 * and this shared order ties title to playlist.
 */
#include "MplsBuilder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>

namespace mplsbuild {

namespace {

// Byte buffer that grows at the end. put32 and put16 overwrite bytes that are already there, so a
// placeholder of the same width must have been written at that offset first.
struct Writer
{
    QByteArray b;
    // Keeps the low eight bits, which lets u16 and u32 pass shifted values unmasked: u16(0x1234)
    // appends 12, then 34.
    void u8(quint32 v) { b.append(char(v & 0xFF)); }
    void u16(quint32 v) { u8(v >> 8); u8(v); }
    void u32(quint32 v) { u16(v >> 16); u16(v); }
    void raw(const QByteArray &s) { b.append(s); }
    void zeros(int n) { b.append(QByteArray(n, '\0')); }
    int pos() const { return int(b.size()); }
    void put32(int at, quint32 v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    }
    void put16(int at, quint32 v)
    {
        b[at] = char((v >> 8) & 0xFF);
        b[at + 1] = char(v & 0xFF);
    }
};

// The field has five bytes and no length, so longer names are cut and shorter ones filled at the
// end: "12" becomes "12000". writeDisc names the clip files from the uncut text, so only
// five-character names match on both sides.
QByteArray clipName(const QString &clip)
{
    QByteArray n = clip.toLatin1().left(5);
    while (n.size() < 5)
        n.append('0');
    return n;
}

// Count, a zero byte, the references, then a zero if their number is odd, so that the list keeps
// an even size: three references take 2 + 3 + 1 = 6 bytes.
void writeRefs(Writer &w, const QList<quint8> &refs)
{
    w.u8(refs.size());
    w.u8(0);
    for (quint8 r : refs)
        w.u8(r);
    if (refs.size() & 1)
        w.u8(0);
}

// refLists says how many reference lists follow the attributes: 0 for plain streams, 1 for
// secondary audio, 2 for secondary video.
void writeStream(Writer &w, const Stream &s, int refLists)
{
    // stream entry: length 9 and ten bytes in all
    w.u8(9);
    w.u8(s.streamType);
    // The place of the PID depends on the stream type, but the branches all fill eight bytes
    // (1+1+2+4, 1+2+5 or 2+6), which with the type byte makes the length of 9 written above.
    switch (s.streamType) {
    case 2: w.u8(0); w.u8(0); w.u16(s.pid); w.zeros(4); break;
    case 3: case 4: w.u8(0); w.u16(s.pid); w.zeros(5); break;
    default: w.u16(s.pid); w.zeros(6); break;
    }
    // attributes: length 5 and six bytes in all
    w.u8(5);
    w.u8(s.codingType);
    const QByteArray lang = s.lang.left(3).leftJustified(3, ' ');
    // Here too the branches all write four bytes after the coding type, to agree with the length
    // of 5. A new coding type has to keep that sum.
    switch (s.codingType) {
    case 0x90: case 0x91: w.raw(lang); w.u8(0); break;
    case 0x02: case 0x1B: case 0xEA: case 0x24: w.u8(s.attr); w.zeros(3); break;
    default: w.u8(s.attr); w.raw(lang); break;
    }
    if (refLists >= 1)
        writeRefs(w, s.refs);
    if (refLists >= 2)
        writeRefs(w, s.refs2);
}

// Writes one play item with two nested lengths, its own and that of the stream table at its end.
void writeItem(Writer &w, const Item &it)
{
    const int start = w.pos();
    w.u16(0); // length, patched below
    w.raw(clipName(it.clip));
    w.raw("M2TS");
    const bool multi = !it.angleClips.isEmpty();
    w.u16((multi ? 0x10 : 0) | 1); // is_multi_angle, connection condition 1
    w.u8(0);                        // ref_to_STC_id
    w.u32(it.inTime);
    w.u32(it.outTime);
    w.zeros(8); // UO mask
    w.u8(0);    // random access flag
    w.u8(0);    // still mode
    w.u16(0);   // still time
    if (multi) {
        // The count includes the main clip, which stands in the item itself: two angleClips give
        // 3.
        w.u8(it.angleClips.size() + 1);
        w.u8(0);
        for (const QString &c : it.angleClips) {
            w.raw(clipName(c));
            w.raw("M2TS");
            w.u8(0);
        }
    }
    const int stn = w.pos();
    w.u16(0); // STN length, patched below
    w.u16(0);
    w.u8(it.video.size());
    w.u8(it.audio.size());
    w.u8(it.pg.size());
    w.u8(it.ig.size());
    w.u8(it.secAudio.size());
    w.u8(it.secVideo.size());
    w.u8(0); // PiP subtitles
    w.zeros(5);
    // The entries must come in the order of the counts above, since a reader tells the kinds apart
    // by those counts.
    for (const Stream &s : it.video) writeStream(w, s, 0);
    for (const Stream &s : it.audio) writeStream(w, s, 0);
    for (const Stream &s : it.pg) writeStream(w, s, 0);
    for (const Stream &s : it.ig) writeStream(w, s, 0);
    for (const Stream &s : it.secAudio) writeStream(w, s, 1);
    for (const Stream &s : it.secVideo) writeStream(w, s, 2);
    // Lengths leave out their own two bytes. For an item with one default video stream the table
    // is 16 + 16 = 32 bytes, so 30 is stored; the whole item has 66 bytes and stores 64.
    w.put16(stn, w.pos() - stn - 2);
    w.put16(start, w.pos() - start - 2);
}

} // namespace

Stream makeStream(quint8 codingType, quint8 streamType, quint16 pid, quint8 attr,
                  const QByteArray &lang, const QList<quint8> &refs, const QList<quint8> &refs2)
{
    Stream s;
    s.codingType = codingType;
    s.streamType = streamType;
    s.pid = pid;
    s.attr = attr;
    s.lang = lang;
    s.refs = refs;
    s.refs2 = refs2;
    return s;
}

// Seconds are rounded to the nearest 45 kHz tick: 1.5 s is 67500, so with the default in time the
// item ends at 27067500.
Item simpleItem(const QString &clip, double seconds, quint32 inTime)
{
    Item it;
    it.clip = clip;
    it.inTime = inTime;
    it.outTime = inTime + quint32(std::llround(seconds * 45000));
    return it;
}

QList<Mark> marksAtItemStarts(const QList<Item> &items)
{
    QList<Mark> marks;
    // The time is the item's own in time, not the running time of the playlist, so items with
    // equal in times get equal mark times and differ by item number.
    for (int i = 0; i < items.size(); ++i)
        marks.append({1, quint16(i), items[i].inTime});
    return marks;
}

QByteArray buildMpls(const Playlist &pl)
{
    Writer w;
    w.raw("MPLS0200");
    w.u32(0); // PlayList start
    w.u32(0); // PlayListMark start
    w.u32(0); // extension data
    w.zeros(20);
    // AppInfoPlayList
    w.u32(14);
    w.u8(0);
    w.u8(1); // sequential playback
    w.u16(0);
    w.zeros(8);
    w.u16(0x4000); // random access allowed
    const int playList = w.pos();
    // Offset 8 is the first address slot after the eight-byte signature; 12 is the one for the
    // marks. The slot for extension data stays zero.
    w.put32(8, playList);
    w.u32(0); // length, patched
    w.u16(0);
    w.u16(pl.items.size());
    w.u16(0); // sub-paths
    for (const Item &it : pl.items)
        writeItem(w, it);
    w.put32(playList, w.pos() - playList - 4);
    const int marks = w.pos();
    w.put32(12, marks);
    // Two bytes for the count and 14 for each mark (1+1+2+4+2+4), so two marks give 30. A field
    // added to the loop below changes the 14.
    w.u32(2 + 14 * pl.marks.size());
    w.u16(pl.marks.size());
    for (const Mark &m : pl.marks) {
        w.u8(0);
        w.u8(m.type);
        w.u16(m.item);
        w.u32(m.time);
        w.u16(0xFFFF); // entry ES PID
        w.u32(0);      // duration
    }
    return w.b;
}

// Builds clip information with one ATC and one STC sequence, one program with one video stream,
// and one entry point. The times go into the sequence, and inTime into the entry point as well.
// Section addresses are patched at offsets 8, 12, 16 and 20.
QByteArray buildClpi(quint32 inTime, quint32 outTime)
{
    Writer w;
    w.raw("HDMV0200");
    w.zeros(20); // five section addresses, patched
    w.zeros(12);
    // ClipInfo
    const int ci = w.pos();
    w.u32(0);
    w.u16(0);
    w.u8(1); // clip stream type
    w.u8(1); // application type: main movie
    w.u32(0);
    w.u32(48000000 / 8); // TS recording rate
    w.u32(1);            // source packets
    w.zeros(128);
    // TS type info block
    w.u16(30);
    w.u8(0x80);
    w.raw("HDMV");
    w.zeros(25);
    w.put32(ci, w.pos() - ci - 4);
    // SequenceInfo
    const int seq = w.pos();
    w.put32(8, seq);
    w.u32(0);
    w.u8(0);
    w.u8(1); // ATC sequences
    w.u32(0);
    w.u8(1); // STC sequences
    w.u8(0);
    w.u16(0x1001);
    w.u32(0);
    w.u32(inTime);
    w.u32(outTime);
    w.put32(seq, w.pos() - seq - 4);
    // ProgramInfo
    const int prog = w.pos();
    w.put32(12, prog);
    w.u32(0);
    w.u8(0);
    w.u8(1); // programs
    w.u32(0);
    w.u16(0x0100);
    w.u8(1); // streams
    w.u8(0);
    w.u16(0x1011);
    w.u8(5);
    w.u8(0x1B);
    w.u8(0x61);
    w.u8(0x30);
    w.u16(0);
    w.put32(prog, w.pos() - prog - 4);
    // CPI with an EP map of one entry
    const int cpi = w.pos();
    w.put32(16, cpi);
    w.u32(0);
    w.u16(1); // CPI type 1
    const int epMap = w.pos();
    w.u8(0);
    w.u8(1); // stream PID entries
    w.u16(0x1011);
    // reserved 10 bits, EP stream type 4 bits, coarse entries 16 bits, fine entries 18 bits
    const quint64 bits = (quint64(1) << 34) | (quint64(1) << 18) | 1;
    // Writer has no 48-bit write, so the six bytes go out from the highest down.
    for (int i = 5; i >= 0; --i)
        w.u8(quint32(bits >> (8 * i)));
    const int addrAt = w.pos();
    w.u32(0);
    const int table = w.pos();
    // This address counts from the start of the EP map, not of the file or the section.
    w.put32(addrAt, table - epMap);
    // Four bytes for this word and eight for the single coarse entry put the fine table at 12.
    w.u32(4 + 8); // fine table start, relative to this table
    // coarse: ref_to_EP_fine_id 18, PTS_EP_coarse 14, SPN 32
    w.u32(quint32((inTime >> 19) & 0x3FFF));
    w.u32(0);
    // fine: angle 1, I end offset 3, PTS fine 11, SPN fine 17
    w.u32(quint32(((inTime >> 9) & 0x7FF) << 17) | (1u << 28));
    w.put32(cpi, w.pos() - cpi - 4);
    // ClipMark
    w.put32(20, w.pos());
    w.u32(0);
    return w.b;
}

// Uses just the number of playlists: title i points to movie object i, which buildMovieObjects
// must write in the same order.
static QByteArray buildIndex(const QList<int> &playlistNumbers)
{
    Writer w;
    w.raw("INDX0200");
    w.u32(0); // indexes start
    w.u32(0); // extension data
    w.zeros(24);
    w.u32(34); // AppInfoBDMV
    w.zeros(34);
    w.put32(8, w.pos());
    const int idx = w.pos();
    w.u32(0);
    auto hdmvObject = [&](quint32 firstWord, quint16 ref) {
        w.u32(firstWord);
        w.u16(0); // playback type: movie
        w.u16(ref);
        w.u32(0);
    };
    hdmvObject(0x40000000, 0xFFFF); // first play: HDMV, nothing
    hdmvObject(0x40000000, 0xFFFF); // top menu
    w.u16(playlistNumbers.size());
    for (int i = 0; i < playlistNumbers.size(); ++i)
        hdmvObject(0x40000000, quint16(i)); // title i -> movie object i
    w.put32(idx, w.pos() - idx - 4);
    return w.b;
}

// One object per playlist, in list order, each with a single command that plays it.
static QByteArray buildMovieObjects(const QList<int> &playlistNumbers)
{
    Writer w;
    w.raw("MOBJ0200");
    w.u32(0);
    w.zeros(28);
    const int start = w.pos();
    w.u32(0);
    w.u32(0);
    w.u16(playlistNumbers.size());
    for (int n : playlistNumbers) {
        w.u16(0); // resume, menu call and title search masks
        w.u16(1); // one command: PLAY PL n
        w.u32(0x22800000);
        w.u32(quint32(n));
        w.u32(0);
    }
    w.put32(start, w.pos() - start - 4);
    return w.b;
}

// Map keys come in ascending order, so playlists 1 and 5 become title entries 0 and 1 and play
// 00001.mpls and 00005.mpls.
QString writeDisc(const QString &root, const QMap<int, Playlist> &playlists)
{
    const QString bdmv = QDir(root).filePath(QStringLiteral("BDMV"));
    for (const char *sub : {"PLAYLIST", "CLIPINF", "STREAM", "BACKUP"})
        QDir().mkpath(bdmv + QLatin1Char('/') + QLatin1String(sub));
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    };
    QSet<QString> clips;
    for (auto it = playlists.cbegin(); it != playlists.cend(); ++it) {
        write(bdmv + QStringLiteral("/PLAYLIST/%1.mpls").arg(it.key(), 5, 10, QLatin1Char('0')),
              buildMpls(it.value()));
        for (const Item &item : it.value().items) {
            QStringList names = item.angleClips;
            names.prepend(item.clip);
            for (const QString &c : names) {
                // A clip shared by several items or angles gets one file, with the times of the
                // first item that names it.
                if (clips.contains(c))
                    continue;
                clips.insert(c);
                write(bdmv + QStringLiteral("/CLIPINF/%1.clpi").arg(c),
                      buildClpi(item.inTime, item.outTime));
            }
        }
    }
    const QList<int> numbers = playlists.keys();
    write(bdmv + QStringLiteral("/index.bdmv"), buildIndex(numbers));
    write(bdmv + QStringLiteral("/MovieObject.bdmv"), buildMovieObjects(numbers));
    return bdmv;
}

} // namespace mplsbuild
