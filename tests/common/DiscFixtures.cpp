/*
 * Makes DVD, Blu-ray, VobSub and Matroska fixtures with real command line tools, and writes the
 * scripts by which a fake tool imitates disc programs. Each media builder hands a function to
 * Cached, which runs it under a lock in its own folder; the function calls Ffmpeg and Run there,
 * and the builder then returns paths into that folder, or something empty on failure with the
 * reason in the log. The stream structs feed the script builders, whose copy lines deliver those
 * real files as the fake tool's results. AppendEnd comes last in every script builder and decides
 * how the run ends. The Blu-ray scripts repeat the PIDs, lengths and chapter counts of the disc
 * made by BlurayRoot, so a change to one side needs the same change on the other.
 */
#include "DiscFixtures.h"

#include "common/IfoTestSupport.h"
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "base/WorkerThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <functional>

namespace discfix {

namespace {

QString FixtureRoot() { return QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/disc-fixtures"); }

// Makes a fixture folder once per build tree. Test programs run in parallel: the first one
// makes it under a lock, the others wait and take the finished folder.
QString Cached(const QString &name, const std::function<bool(const QString &dir, QString *log)> &make,
               QString *log)
{
    const QString dir = FixtureRoot() + QLatin1Char('/') + name;
    // The folder has to exist before the lock is taken, because the lock file lives inside it.
    QDir().mkpath(dir);
    QLockFile lock(dir + QStringLiteral("/.lock"));
    // Zero turns off expiry by age. With the default of 30 seconds, a waiting program could take
    // the lock away from one that is still encoding.
    lock.setStaleLockTime(0);
    lock.lock();
    // The marker is looked for only once the lock is held, so a program that waited finds the
    // folder its predecessor finished and doesn't build it again.
    const QString done = dir + QStringLiteral("/.done");
    if (QFile::exists(done))
        return dir;
    // Leftovers of a failed attempt go first.
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // This is the lock held by this very call; deleting it would let another program into the
        // half-made folder.
        if (fi.fileName() == QLatin1String(".lock"))
            continue;
        // A link to a directory is removed as a link, so the cleanup doesn't reach into the
        // directory it points to.
        if (fi.isDir() && !fi.isSymLink())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
    // The builders append to the log without a null check, so they get a throwaway string when the
    // caller passed none.
    QString scratch;
    // A failed attempt returns without the marker. What it left stays on disk for a look, and the
    // next call clears it and tries again.
    if (!make(dir, log ? log : &scratch))
        return {};
    // Written last: the marker's presence means that the whole builder succeeded, which is what
    // later calls rely on.
    testsupport::writeFile(done, "ok\n");
    return dir;
}

// Succeeds only on exit code 0. log must not be null here. The argument lists in this file use
// bare file names, so they depend on dir being handed on to the tool run.
bool Run(const QString &tool, const QStringList &args, const QString &dir, QString *log, QByteArray *out = nullptr)
{
    // Looked up separately so that the log tells a tool that is not installed from one that ran
    // and failed.
    if (testsupport::findTool(tool).isEmpty()) {
        *log += tool + QStringLiteral(" is not installed\n");
        return false;
    }
    QByteArray output;
    const int rc = testsupport::runTool(tool, args, &output, dir);
    // The output is handed over before the exit code is judged, so a caller gets it for a failed
    // run as well.
    if (out)
        *out = output;
    // Only the last 2000 bytes go into the log, as the reason for a failure usually stands at the
    // end of a long output.
    if (rc != 0) {
        *log += tool + QStringLiteral(" failed (") + QString::number(rc) + QStringLiteral("): ")
                + QString::fromLocal8Bit(output.right(2000)) + QLatin1Char('\n');
        return false;
    }
    return true;
}

// Takes the list by value, so the caller's arguments stay as they are and can be reused for the
// next stream.
bool Ffmpeg(QStringList args, const QString &dir, QString *log)
{
    // Prepending runs backwards: the call becomes "ffmpeg -y -v error ...". With -y ffmpeg
    // overwrites without asking, and the log level keeps all but errors out of the log.
    args.prepend(QStringLiteral("error"));
    args.prepend(QStringLiteral("-v"));
    args.prepend(QStringLiteral("-y"));
    return Run(QStringLiteral("ffmpeg"), args, dir, log);
}

// Script text: the faketool's escapes for every character that would end or change a line.
QString Escape(const QString &text)
{
    QString r;
    // Each source character is looked at once, so a backslash added by an escape is not escaped
    // again. A carriage return and line feed become the four characters \r\n, and the text stays
    // on one script line.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            r += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            r += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            r += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            r += QStringLiteral("\\t");
        else if (c == QLatin1Char('\b'))
            r += QStringLiteral("\\b");
        else
            r += c;
    }
    return r;
}

// Turns a block of console text into one "out" line per text line. Empty lines are kept as "out "
// with nothing behind it, so "a\n\nb" gives three lines. A newline at the end of the text would
// add an empty one, which is why the blocks below end without it.
QStringList Out(const QString &text)
{
    QStringList lines;
    for (const QString &l : text.split(QLatin1Char('\n')))
        lines << QStringLiteral("out ") + Escape(l);
    return lines;
}

// Closes a script. It has to be called after all other lines are in, since it also filters what is
// already there and the ending must be the last thing to run.
void AppendEnd(QStringList &script, const TFakeEnding &end)
{
    // Without files the run still prints everything it would print on success. The prefix "if"
    // covers both ifarg and ifnoarg lines, which carry the conditional copies.
    if (!end.WriteFiles)
        script.erase(std::remove_if(script.begin(), script.end(),
                                    [](const QString &l) {
                                        return l.startsWith(QLatin1String("write ")) || l.startsWith(QLatin1String("copy "))
                                               || l.startsWith(QLatin1String("if"));
                                    }),
                     script.end());
    switch (end.Kind) {
    case TFakeEnd::Success:
        script << QStringLiteral("exit 0");
        break;
    case TFakeEnd::ExitCode:
        script << QStringLiteral("exit %1").arg(end.Code);
        break;
    case TFakeEnd::ErrorLine:
        // The exit code stays 0 on purpose in this case: the printed line is the only sign of the
        // failure.
        script << QStringLiteral("out ERROR: the fixture was told to fail") << QStringLiteral("exit 0");
        break;
    case TFakeEnd::Hang:
        // No exit line follows, so the script has no end of its own and the caller has to stop the
        // run.
        script << QStringLiteral("hang");
        break;
    }
}

// Appends the lowest count bytes of value, highest byte first: 320 in two bytes gives 01 40. count
// may be at most 4, the width of value, and bits above the asked bytes are dropped.
void PutBE(QByteArray &b, quint32 value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        b.append(char((value >> (8 * i)) & 0xFF));
}

// Puts the 13-byte header of a .sup file in front of the data: the letters PG, the presentation
// time in 90 kHz ticks, a decoding time left at zero, the type and the length. The length has two
// bytes, so data must stay below 65536 bytes.
QByteArray PgsSegment(quint32 pts, quint8 type, const QByteArray &data)
{
    QByteArray s("PG");
    PutBE(s, pts, 4);
    PutBE(s, 0, 4);
    PutBE(s, type, 1);
    PutBE(s, quint32(data.size()), 2);
    return s + data;
}

// One display set of the public PGS layout: with a caption an 8x2 block in palette colour 1
// (forced when asked), without one the set that clears the screen.
QByteArray PgsDisplaySet(quint32 pts, bool caption, bool forced, quint16 number)
{
    // The composition segment: the 320x240 frame that BlurayRoot's video has too, then the running
    // number and the state. Its last common byte counts the objects that follow, so it must be 1
    // exactly when the caption block below is written.
    QByteArray pcs;
    PutBE(pcs, 320, 2);
    PutBE(pcs, 240, 2);
    PutBE(pcs, 0x10, 1);
    PutBE(pcs, number, 2);
    PutBE(pcs, caption ? 0x80 : 0x00, 1); // epoch start / normal
    PutBE(pcs, 0, 1);
    PutBE(pcs, 0, 1);
    PutBE(pcs, caption ? 1 : 0, 1);
    if (caption) {
        // The object and window numbers are both 0 and must match those in the window and object
        // segments below. The position is the window's own corner, so the 8x2 picture fills the
        // window exactly.
        PutBE(pcs, 0, 2);
        PutBE(pcs, 0, 1);
        PutBE(pcs, forced ? 0x40 : 0x00, 1);
        PutBE(pcs, 100, 2);
        PutBE(pcs, 200, 2);
    }
    // One window of 8x2 pixels at 100,200. It is written for the clearing set as well, where the
    // composition names no object to put in it.
    QByteArray wds;
    PutBE(wds, 1, 1);
    PutBE(wds, 0, 1);
    PutBE(wds, 100, 2);
    PutBE(wds, 200, 2);
    PutBE(wds, 8, 2);
    PutBE(wds, 2, 2);
    QByteArray set = PgsSegment(pts, 0x16, pcs) + PgsSegment(pts, 0x17, wds);
    // A set that clears the screen needs neither palette nor picture and goes straight to the end
    // segment.
    if (caption) {
        const QByteArray pds = QByteArray::fromHex("0000" "01eb8080ff");
        const QByteArray line = QByteArray::fromHex("0088010000"); // 8 pixels of colour 1, end of line
        const QByteArray rle = line + line;
        QByteArray ods;
        PutBE(ods, 0, 2);
        PutBE(ods, 0, 1);
        PutBE(ods, 0xC0, 1); // first and last fragment
        // This length counts the four bytes of width and height that follow as well as the pixel
        // data: two lines of 5 bytes make 10, so 14 is written.
        PutBE(ods, quint32(rle.size() + 4), 3);
        PutBE(ods, 8, 2);
        PutBE(ods, 2, 2);
        set += PgsSegment(pts, 0x14, pds) + PgsSegment(pts, 0x15, ods + rle);
    }
    // An end segment without data closes the display set, with or without a caption.
    return set + PgsSegment(pts, 0x80, {});
}

} // namespace

// Two captions on the 90 kHz clock: a forced one from 0.5 to 1 s and a normal one from 1.5 to 2 s,
// each ended by a clearing set. The last argument numbers the sets in order.
QByteArray PgsSubtitles()
{
    return PgsDisplaySet(45000, true, true, 0) + PgsDisplaySet(90000, false, false, 1)
           + PgsDisplaySet(135000, true, false, 2) + PgsDisplaySet(180000, false, false, 3);
}

// ---------------------------------------------------------------------------------------------
// DVD

QString VideoTs(QString *log)
{
    QString scratch;
    return ifotest::PalVideoTs(log ? log : &scratch);
}

TDvdStreams DvdStreams(QString *log)
{
    QString scratch;
    if (!log)
        log = &scratch;
    // The source disc is fetched before Cached is entered, so when it can't be made no fixture
    // folder is touched and the log already holds the reason.
    const QString videoTs = VideoTs(log);
    if (videoTs.isEmpty())
        return {};
    const QString vob = videoTs + QStringLiteral("/VTS_01_1.VOB");
    // Everything is copied without encoding. The audio streams are picked by their ids 0x80 and
    // 0x81 and not by position, so each file name tells the stream it really holds.
    const QString dir = Cached(QStringLiteral("dvd-streams"), [&](const QString &d, QString *l) {
        // Title 1 takes the first six seconds of the title set's first VOB.
        const QStringList in = {QStringLiteral("-i"), vob, QStringLiteral("-t"), QStringLiteral("6")};
        // The VOB is copied whole, while the streams end after six seconds. QFile::copy refuses to
        // overwrite, which works because Cached has emptied the folder. The chain stops at the
        // first step that fails.
        return QFile::copy(vob, d + QStringLiteral("/VTS_01_1.VOB"))
               && Ffmpeg(in + QStringList{"-map", "0:v:0", "-c", "copy", "-f", "mpeg2video", "VideoFile.m2v"}, d, l)
               && Ffmpeg(in + QStringList{"-map", "0:i:0x80", "-c", "copy", "-f", "ac3", "AudioFile_80.ac3"}, d, l)
               && Ffmpeg(in + QStringList{"-map", "0:i:0x81", "-c", "copy", "-f", "ac3", "AudioFile_81.ac3"}, d, l)
               && Ffmpeg(in + QStringList{"-map", "0:s:0", "-c", "copy", "-f", "data", "Subpictures_20.sup"}, d, l);
    }, log);
    if (dir.isEmpty())
        return {};
    TDvdStreams s;
    s.Vob = dir + QStringLiteral("/VTS_01_1.VOB");
    s.VideoM2v = dir + QStringLiteral("/VideoFile.m2v");
    s.Audio80 = dir + QStringLiteral("/AudioFile_80.ac3");
    s.Audio81 = dir + QStringLiteral("/AudioFile_81.ac3");
    s.Subpicture = dir + QStringLiteral("/Subpictures_20.sup");
    return s;
}

// Text of a demux log with CRLF line ends. Both audio streams and the one subtitle stream match
// the files of TDvdStreams. The delay argument goes to the second audio stream only; the first
// stays at 0.
QByteArray PgcDemuxLogFile(int audio2DelayMs)
{
    QByteArray t = "[General]\r\nTotal Number of PGCs   in Titles=2\r\nTotal Number of PGCs   in  Menus=1\r\n"
                   "Selected PGC=1\r\n\r\n[Demux]\r\nNumber of Cells in Selected PGC=1\r\n\r\n"
                   "[Audio Streams]\r\nAudio_1=0x80\r\nAudio_2=0x81\r\n";
    // The remaining audio slots up to 8 are listed as None, so a parser meets used and unused
    // entries side by side.
    for (int i = 3; i <= 8; ++i)
        t += "Audio_" + QByteArray::number(i) + "=None\r\n";
    t += "\r\n[Audio Delays]\r\nAudio_1=0\r\nAudio_2=" + QByteArray::number(audio2DelayMs) + "\r\n\r\n[Subs Streams]\r\n";
    t += "Subs_01=0x20\r\n";
    // Subtitle numbers are padded to two digits, Subs_02 to Subs_32, unlike the audio numbers
    // above.
    for (int i = 2; i <= 32; ++i)
        t += QStringLiteral("Subs_%1=None\r\n").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
    return t;
}

// ---------------------------------------------------------------------------------------------
// VobSub

QString VobSubIdx(QString *log)
{
    QString scratch;
    if (!log)
        log = &scratch;
    const QString videoTs = VideoTs(log);
    if (videoTs.isEmpty())
        return {};
    // mkvextract is given the .idx name and puts the .sub next to it. The size check at the end of
    // the chain makes an empty .sub count as a failure even when all tools returned 0.
    const QString dir = Cached(QStringLiteral("vobsub"), [&](const QString &d, QString *l) {
        // mkvmerge reads no subpictures from a program stream: ffmpeg carries them into Matroska
        // (with the palette the index needs), mkvmerge remuxes them with their language and
        // mkvextract writes the pair.
        return Ffmpeg({"-canvas_size", "720x576", "-i", videoTs + "/VTS_01_1.VOB", "-t", "6", "-map", "0:s:0",
                       "-c:s", "dvdsub", "spu.mkv"}, d, l)
               && Run(QStringLiteral("mkvmerge"), {"-q", "-o", "vobsub.mkv", "--language", "0:fr", "spu.mkv"}, d, l)
               && Run(QStringLiteral("mkvextract"), {"vobsub.mkv", "tracks", "0:Subpictures_20.idx"}, d, l)
               && QFileInfo(d + "/Subpictures_20.sub").size() > 0;
    }, log);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/Subpictures_20.idx");
}

// Dresses a real index in the header of another program. Frame size, palette and time stamps come
// from the index made by VobSubIdx, so the file positions in it still fit that .sub file; the
// language is the caller's choice.
QString BDSup2SubIndexText(const QString &languageName, const QString &languageCode, QString *log)
{
    const QString idx = VobSubIdx(log);
    if (idx.isEmpty())
        return {};
    // The frame size has the PAL value to fall back on. A palette line that isn't found leaves an
    // empty line in the result.
    QString size = QStringLiteral("size: 720x576"), palette, timestamps;
    // The lines are trimmed because an index may have CRLF line ends, and a leftover carriage
    // return would end up inside the new text.
    for (const QString &line : QString::fromUtf8(testsupport::readFile(idx)).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("size: ")))
            size = line.trimmed();
        else if (line.startsWith(QLatin1String("palette: ")))
            palette = line.trimmed();
        else if (line.startsWith(QLatin1String("timestamp: ")))
            timestamps += line.trimmed() + QLatin1Char('\n');
    }
    QStringList l = {
        QStringLiteral("# VobSub index file, v7 (do not modify this line!)"),
        QStringLiteral("# Created by BDSup2Sub"),
        QStringLiteral("#"),
        QStringLiteral("# Frame size"),
        size,
        QStringLiteral("#"),
        QStringLiteral("# Origin - upper-left corner"),
        QStringLiteral("org: 0, 0"),
        QStringLiteral("#"),
        QStringLiteral("# Scaling"),
        QStringLiteral("scale: 100%, 100%"),
        QStringLiteral("#"),
        QStringLiteral("# Alpha blending"),
        QStringLiteral("alpha: 100%"),
        QStringLiteral("#"),
        QStringLiteral("# Smoothing"),
        QStringLiteral("smooth: OFF"),
        QStringLiteral("#"),
        QStringLiteral("# Fade in/out in milliseconds"),
        QStringLiteral("fadein/out: 0, 0"),
        QStringLiteral("#"),
        QStringLiteral("# Force subtitle placement relative to (org.x, org.y)"),
        QStringLiteral("align: OFF at LEFT TOP"),
        QStringLiteral("#"),
        QStringLiteral("# For correcting non-progressive desync. (in millisecs or hh:mm:ss:ms)"),
        QStringLiteral("time offset: 0"),
        QStringLiteral("#"),
        QStringLiteral("# ON: displays only forced subtitles, OFF: shows everything"),
        QStringLiteral("forced subs: OFF"),
        QStringLiteral("#"),
        QStringLiteral("# The palette of the generated file"),
        palette,
        QStringLiteral("#"),
        QStringLiteral("# Custom colors (transp idxs and the four colors)"),
        QStringLiteral("custom colors: OFF, tridx: 0000, colors: 000000, 000000, 000000, 000000"),
        QStringLiteral("#"),
        QStringLiteral("# Language index in use"),
        QStringLiteral("langidx: 0"),
        QStringLiteral("#"),
        QStringLiteral("# ") + languageName,
        QStringLiteral("id: ") + languageCode + QStringLiteral(", index: 0"),
        QStringLiteral("# Decomment next line to activate alternative name in DirectVobSub / Windows Media Player 6.x"),
        QStringLiteral("# alt: ") + languageName,
        QStringLiteral("# Vob/Cell ID: 1, 1 (PTS: 0)"),
    };
    // The time stamps have to come after the id line, since they belong to the language opened by
    // it. Each already ends in a newline, so none is added here.
    return l.join(QLatin1Char('\n')) + QLatin1Char('\n') + timestamps;
}

// ---------------------------------------------------------------------------------------------
// Blu-ray

QString BlurayRoot(QString *log)
{
    const QString dir = Cached(QStringLiteral("bluray"), [](const QString &d, QString *l) {
        const QString stream = d + QStringLiteral("/BDMV/STREAM");
        // ffmpeg doesn't create folders, and this one is also the working directory of the runs
        // below.
        QDir().mkpath(stream);
        const QString sup = d + QStringLiteral("/subtitles.sup");
        testsupport::writeFile(sup, PgsSubtitles());
        struct Clip { const char *name; int seconds; int tone; };
        // Lengths and tones differ so that the two clips can be told apart. Together they last 5
        // s, the duration the fake eac3to prints for 00800.mpls.
        const Clip clips[] = {{"00001", 3, 440}, {"00002", 2, 660}};
        QList<mplsbuild::Item> items;
        for (const Clip &c : clips) {
            const QString file = QLatin1String(c.name) + QStringLiteral(".m2ts");
            const QString secs = QString::number(c.seconds);
            // Inputs 0 to 3 are picture, clip tone, 880 Hz tone and captions, mapped in that
            // order. -streamid fixes the PIDs instead of leaving them to ffmpeg, because the
            // playlist and the fake tools' listings name them. The m2ts mode writes the 192-byte
            // packets used on Blu-ray.
            if (!Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=24000/1001:duration=" + secs, "-f", "lavfi",
                         "-i", QStringLiteral("sine=frequency=%1:duration=%2").arg(c.tone).arg(c.seconds), "-f",
                         "lavfi", "-i", "sine=frequency=880:duration=" + secs, "-i", sup, "-map", "0:v", "-map", "1:a",
                         "-map", "2:a", "-map", "3:s", "-t", secs, "-c:v", "libx264", "-preset", "ultrafast",
                         "-pix_fmt", "yuv420p", "-g", "24", "-c:a", "ac3", "-b:a", "96k", "-ac", "2", "-c:s", "copy",
                         "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=ger", "-metadata:s:s:0",
                         "language=eng", "-streamid", "0:0x1011", "-streamid", "1:0x1100", "-streamid", "2:0x1101",
                         "-streamid", "3:0x1200", "-f", "mpegts", "-mpegts_m2ts_mode", "1", file},
                        stream, l))
                return false;
            // The play item covers the clip from its first time stamp on (45 kHz ticks).
            QByteArray probe;
            // The muxer doesn't start a transport stream at zero, so the start is measured and not
            // assumed.
            if (!Run(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "format=start_time", "-of",
                                                  "default=nw=1:nk=1", file},
                     stream, l, &probe))
                return false;
            // A start of 1.4 s, for example, gives 63000. Rounding matters since the decimal text
            // from ffprobe need not hit a whole tick.
            const quint32 in = quint32(std::llround(probe.trimmed().toDouble() * 45000));
            mplsbuild::Item item = mplsbuild::simpleItem(QLatin1String(c.name), c.seconds, in);
            // The PIDs here and in the next lines must equal those given to -streamid above, or
            // the playlist would announce streams the clip doesn't have.
            item.video = {mplsbuild::makeStream(0x1B, 1, 0x1011, 0x31)}; // H.264, 480p at 23.976
            item.audio = {mplsbuild::makeStream(0x81, 1, 0x1100, 0x31, "eng"),
                          mplsbuild::makeStream(0x81, 1, 0x1101, 0x31, "ger")};
            item.pg = {mplsbuild::makeStream(0x90, 1, 0x1200, 0, "eng")};
            items << item;
        }
        mplsbuild::Playlist both;
        both.items = items;
        both.marks = mplsbuild::marksAtItemStarts(items);
        // 67500 ticks of 45 kHz are the 1.5 s. Index 1 puts the mark behind the start of the first
        // clip and before that of the second, which keeps the marks in time order and makes the
        // three chapters the fake eac3to lists.
        both.marks.insert(1, {1, 0, items[0].inTime + 67500}); // 1.5 s into the first clip
        // The second playlist plays the shorter clip alone, so one clip belongs to two playlists.
        mplsbuild::Playlist second;
        second.items = {items[1]};
        second.marks = mplsbuild::marksAtItemStarts(second.items);
        mplsbuild::writeDisc(d, {{800, both}, {801, second}});
        // Success is judged by the playlist file itself: it must be there and not empty.
        return QFileInfo(d + QStringLiteral("/BDMV/PLAYLIST/00800.mpls")).size() > 0;
    }, log);
    return dir;
}

TBlurayStreams BlurayStreams(QString *log)
{
    const QString root = BlurayRoot(log);
    if (root.isEmpty())
        return {};
    const QString clip = root + QStringLiteral("/BDMV/STREAM/00001.m2ts");
    // Only the first clip, three seconds long, is taken apart. Audio is picked by PID, and the
    // captions are written from PgsSubtitles directly instead of being extracted.
    const QString dir = Cached(QStringLiteral("bluray-streams"), [&](const QString &d, QString *l) {
        const QStringList in = {QStringLiteral("-i"), clip};
        return Ffmpeg(in + QStringList{"-map", "0:v:0", "-c", "copy", "-f", "h264", "video.h264"}, d, l)
               && Ffmpeg(in + QStringList{"-map", "0:i:0x1100", "-c", "copy", "-f", "ac3", "audio_eng.ac3"}, d, l)
               && Ffmpeg(in + QStringList{"-map", "0:i:0x1101", "-c", "copy", "-f", "ac3", "audio_ger.ac3"}, d, l)
               && testsupport::writeFile(d + QStringLiteral("/subtitles.sup"), PgsSubtitles());
    }, log);
    if (dir.isEmpty())
        return {};
    // The values are assigned by position, so their order has to follow the fields of
    // TBlurayStreams.
    return {dir + QStringLiteral("/video.h264"), dir + QStringLiteral("/audio_eng.ac3"),
            dir + QStringLiteral("/audio_ger.ac3"), dir + QStringLiteral("/subtitles.sup")};
}

// ---------------------------------------------------------------------------------------------
// Matroska

QString MkvWithEditionsAndTags(QString *log)
{
    const QString source = toolmedia::videoMkv();
    if (source.isEmpty()) {
        // Cached, which would supply a log, hasn't been reached yet, so a null log is checked for
        // here.
        if (log)
            *log += QStringLiteral("the source video could not be made\n");
        return {};
    }
    const QString dir = Cached(QStringLiteral("mkv-editions"), [&](const QString &d, QString *l) {
        // Two editions with different shapes: the default one has chapters at 0 and 0.5 s in
        // English, the other a single German chapter. All UIDs differ, so a chapter can be traced
        // to its edition.
        testsupport::writeFile(d + "/chapters.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Chapters>
  <EditionEntry>
    <EditionUID>1001</EditionUID>
    <EditionFlagDefault>1</EditionFlagDefault>
    <ChapterAtom><ChapterUID>11</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Intro</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay></ChapterAtom>
    <ChapterAtom><ChapterUID>12</ChapterUID><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Main</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay></ChapterAtom>
  </EditionEntry>
  <EditionEntry>
    <EditionUID>1002</EditionUID>
    <ChapterAtom><ChapterUID>21</ChapterUID><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Alt</ChapterString><ChapLanguageIETF>de</ChapLanguageIETF></ChapterDisplay></ChapterAtom>
  </EditionEntry>
</Chapters>
)");
        testsupport::writeFile(d + "/tags.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Tags>
  <Tag>
    <Targets><TargetTypeValue>50</TargetTypeValue></Targets>
    <Simple><Name>TITLE</Name><String>Fixture</String></Simple>
  </Tag>
</Tags>
)");
        return Run(QStringLiteral("mkvmerge"), {"-q", "-o", "editions.mkv", "--chapters", "chapters.xml",
                                                "--global-tags", "tags.xml", source},
                   d, l);
    }, log);
    return dir.isEmpty() ? QString() : dir + QStringLiteral("/editions.mkv");
}

QString MkvWithSegmentChapters(QString *log, bool encoderTags)
{
    // Both variants are made in one go and share a folder; encoderTags only selects the path
    // returned at the end. They come from the same source and the same chapters, so they differ in
    // their tags alone.
    const QString dir = Cached(QStringLiteral("mkv-segments"), [](const QString &d, QString *l) {
        QString chapters = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n  <EditionEntry>\n"
                                          "    <EditionUID>5000</EditionUID>\n");
        const char *names[] = {"One", "Two", "Three", "Four", "Five"};
        // Five chapters a second apart, from 0 s with UID 5001 to 4 s with UID 5005. The time has
        // room for one digit of seconds, so this pattern holds for up to ten chapters.
        for (int i = 0; i < 5; ++i)
            chapters += QStringLiteral("    <ChapterAtom><ChapterUID>%1</ChapterUID>"
                                       "<ChapterTimeStart>00:00:0%2.000000000</ChapterTimeStart>\n"
                                       "      <ChapterDisplay><ChapterString>%3</ChapterString>"
                                       "<ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay></ChapterAtom>\n")
                            .arg(5001 + i)
                            .arg(i)
                            .arg(QLatin1String(names[i]));
        chapters += QStringLiteral("  </EditionEntry>\n</Chapters>\n");
        testsupport::writeFile(d + "/chapters.xml", chapters.toUtf8());
        testsupport::writeFile(d + "/tags.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Tags>
  <Tag>
    <Targets><TargetTypeValue>50</TargetTypeValue></Targets>
    <Simple><Name>TITLE</Name><String>Segments</String></Simple>
  </Tag>
</Tags>
)");
        // Ten frames a second and a key frame at least every 5 frames give a cut point each half
        // second. --sync then delays the video by 500 ms, so it runs from 0.5 to 6.5 s while the
        // audio covers 0 to 7 s. For segments.mkv, --no-global-tags and -T drop the tags ffmpeg
        // wrote, leaving the TITLE from tags.xml; segments-encoder.mkv keeps them.
        return Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=6", "-f", "lavfi", "-i",
                       "sine=frequency=440:duration=7", "-c:v", "mpeg4", "-g", "5", "-c:a", "pcm_s16le",
                       "-disposition:v:0", "default", "-disposition:a:0", "default", "source.mkv"},
                      d, l)
               && Run(QStringLiteral("mkvmerge"), {"-q", "-o", "segments.mkv", "--chapters", "chapters.xml",
                                                   "--global-tags", "tags.xml", "--no-global-tags", "-T",
                                                   "--sync", "0:500", "source.mkv"},
                      d, l)
               && Run(QStringLiteral("mkvmerge"), {"-q", "-o", "segments-encoder.mkv", "--chapters",
                                                   "chapters.xml", "--sync", "0:500", "source.mkv"},
                      d, l);
    }, log);
    if (dir.isEmpty())
        return {};
    return dir + (encoderTags ? QStringLiteral("/segments-encoder.mkv") : QStringLiteral("/segments.mkv"));
}

// ---------------------------------------------------------------------------------------------
// Fake tools

QStringList PgcDemuxScript(const TDvdStreams &s, TFakeEnding end)
{
    // The log is written whatever the switches are, escaped to fit on one script line. The copies
    // depend on the call: VOB and video need their switch, while audio and subpictures come unless
    // -noaud or -nosub is given.
    QStringList script = {QStringLiteral("out PgcDemux: demuxing"),
                          QStringLiteral("write arg:-1/LogFile.txt ") + Escape(QString::fromLatin1(PgcDemuxLogFile())),
                          QStringLiteral("ifarg -vob copy arg:-1/VTS_01_1.VOB ") + s.Vob,
                          QStringLiteral("ifarg -m2v copy arg:-1/VideoFile.m2v ") + s.VideoM2v,
                          QStringLiteral("ifnoarg -noaud copy arg:-1/AudioFile_80.ac3 ") + s.Audio80,
                          QStringLiteral("ifnoarg -noaud copy arg:-1/AudioFile_81.ac3 ") + s.Audio81,
                          QStringLiteral("ifnoarg -nosub copy arg:-1/Subpictures_20.sup ") + s.Subpicture};
    AppendEnd(script, end);
    return script;
}

QStringList Eac3toPlaylistsScript(TFakeEnding end)
{
    // The progress text is followed by 80 backspaces and no line end, so the first playlist line
    // arrives glued to it and a parser has to cope with both in one line.
    QStringList script = {QStringLiteral("raw analyze: 50%") + QString(QStringLiteral("\\b")).repeated(80)};
    // The data follow BlurayRoot: 3 + 2 s and three chapters for 00800, 2 s and one chapter for
    // 00801.
    script << Out(QStringLiteral("1) 00800.mpls, 0:00:05\n"
                                 "   [00001+00002].m2ts\n"
                                 "   - Chapters, 3 chapters\n"
                                 "   - h264/AVC, 480p24 /1.001 (4:3)\n"
                                 "   - AC3, English, 2.0 channels, 96kbps, 48kHz\n"
                                 "   - AC3, German, 2.0 channels, 96kbps, 48kHz\n"
                                 "   - Subtitle (PGS), English\n"
                                 "\n"
                                 "2) 00801.mpls, 0:00:02\n"
                                 "   00002.m2ts\n"
                                 "   - Chapters, 1 chapter\n"
                                 "   - h264/AVC, 480p24 /1.001 (4:3)\n"
                                 "   - AC3, English, 2.0 channels, 96kbps, 48kHz\n"
                                 "   - AC3, German, 2.0 channels, 96kbps, 48kHz"));
    AppendEnd(script, end);
    return script;
}

QStringList Eac3toScanScript(TFakeEnding end)
{
    // Each PID appears in decimal and hex, 4113 being 0x1011. They are the PIDs BlurayRoot gives
    // its clips.
    QStringList script = Out(QStringLiteral("PID: 4113/4113 (0x1011), h264/AVC, 480p24 /1.001\n"
                                            "PID: 4352/4352 (0x1100), AC3, English, 2.0 channels\n"
                                            "PID: 4353/4353 (0x1101), AC3, German, 2.0 channels\n"
                                            "PID: 4608/4608 (0x1200), Subtitle (PGS), English"));
    // The steps end in a bare carriage return, as a console rewrites its line, and the last one
    // adds the line feed. The pauses let the steps arrive as separate pieces.
    script << QStringLiteral("raw analyze: 10%\\r") << QStringLiteral("sleep 20") << QStringLiteral("raw analyze: 60%\\r")
           << QStringLiteral("sleep 20") << QStringLiteral("raw analyze: 100%\\r\\n");
    // Chapters count as track 1, so video is 2 and audio starts at 3. The German track carries a
    // delay of -20 ms, the same as in TsMuxeRListScript.
    script << Out(QStringLiteral("M2TS, 1 video track, 2 audio tracks, 1 subtitle track, 0:00:05, 24p /1.001\n"
                                 "1: Chapters, 3 chapters\n"
                                 "2: h264/AVC, 480p24 /1.001 (4:3)\n"
                                 "3: AC3, English, 2.0 channels, 96kbps, 48kHz, dialnorm: -31dB\n"
                                 "4: AC3, German, 2.0 channels, 96kbps, 48kHz, dialnorm: -31dB, -20ms\n"
                                 "5: Subtitle (PGS), English"));
    AppendEnd(script, end);
    return script;
}

// tracks pairs an eac3to track number with the real file to deliver for it. The caption counts are
// printed only for the tracks listed in subtitleCounts.
QStringList Eac3toDemuxScript(const QList<QPair<int, QString>> &tracks, TFakeEnding end,
                              const QList<TCaptionCount> &subtitleCounts)
{
    QStringList script = {QStringLiteral("raw analyze: 100%\\r"), QStringLiteral("sleep 20"),
                          QStringLiteral("raw process: 40%\\r"), QStringLiteral("sleep 20")};
    // The copies sit between 40% and 100%, so the files appear while the run is still going. Track
    // 3 gives "copy after:3: " followed by its source.
    for (const auto &[number, source] : tracks)
        script << QStringLiteral("copy after:%1: ").arg(number) + source;
    for (const TCaptionCount &c : subtitleCounts)
        script << QStringLiteral("out Subtitle track %1 contains %2 normal and %3 forced captions.")
                      .arg(c.Track)
                      .arg(c.Normal)
                      .arg(c.Forced);
    // "Done." is printed for every ending. A failing run therefore shows only in what AppendEnd
    // adds after it, the exit code or the error line.
    script << QStringLiteral("raw process: 100%\\r\\n") << QStringLiteral("out Done.");
    AppendEnd(script, end);
    return script;
}

QStringList TsMuxeRListScript(TFakeEnding end)
{
    // The same tracks as in the eac3to scan, with PIDs in decimal only. Empty language and info
    // fields and a delay line on just one track give a parser its uneven cases.
    QStringList script = Out(QStringLiteral("tsMuxeR version 2.6.12. github.com/justdan96/tsMuxer\n"
                                            "Track ID:    4113\n"
                                            "Stream type: H.264\n"
                                            "Stream ID:   V_MPEG4/ISO/AVC\n"
                                            "Stream info: Profile: High@3.0  Resolution: 320:240p  Frame rate: 23.976\n"
                                            "Stream lang: \n"
                                            "\n"
                                            "Track ID:    4352\n"
                                            "Stream type: AC3\n"
                                            "Stream ID:   A_AC3\n"
                                            "Stream info: Bitrate: 96Kbps Sample Rate: 48KHz Channels: 2\n"
                                            "Stream lang: eng\n"
                                            "\n"
                                            "Track ID:    4353\n"
                                            "Stream type: AC3\n"
                                            "Stream ID:   A_AC3\n"
                                            "Stream info: Bitrate: 96Kbps Sample Rate: 48KHz Channels: 2\n"
                                            "Stream lang: ger\n"
                                            "Stream delay: -20\n"
                                            "\n"
                                            "Track ID:    4608\n"
                                            "Stream type: PGS\n"
                                            "Stream ID:   S_HDMV/PGS\n"
                                            "Stream info: \n"
                                            "Stream lang: eng\n"
                                            "\n"
                                            "Duration: 00:00:05.005"));
    AppendEnd(script, end);
    return script;
}

QStringList TsMuxeRDemuxScript(const QList<QPair<QString, QString>> &files, TFakeEnding end)
{
    QStringList script = {QStringLiteral("out tsMuxeR version 2.6.12. github.com/justdan96/tsMuxer"),
                          QStringLiteral("out 25.0% complete"), QStringLiteral("sleep 20"),
                          QStringLiteral("out 75.3% complete")};
    // Each pair is the file name to create and the real file behind it. The space between them
    // separates the two parts of the copy line.
    for (const auto &[name, source] : files)
        script << QStringLiteral("copy arg:-1/") + name + QLatin1Char(' ') + source;
    script << QStringLiteral("out 100.0% complete") << QStringLiteral("out Demux complete.");
    AppendEnd(script, end);
    return script;
}

// captions is the number of caption lines printed and forced how many of them, counted from the
// first, are forced. markedLines chooses whether the single lines show that too.
QStringList BDSup2SubScript(const QString &indexText, const QString &subFile, int captions, int forced,
                            TFakeEnding end, bool markedLines)
{
    QStringList script = {QStringLiteral("out BDSup2Sub - convert subtitle streams"),
                          QStringLiteral("out Loading subtitle stream")};
    // With no forced captions the line is left out entirely; a count of 0 is not printed.
    if (forced > 0)
        script << QStringLiteral("out Detected %1 forced captions.").arg(forced);
    // One argument fills both places, so 2 captions give "2/2".
    script << QStringLiteral("out Decoding frame %1/%1").arg(captions);
    // With marks and one forced caption of two, the lines start "#<1" and "#>2"; without marks
    // they start "#1" and "#2". The time has one digit for the seconds, so i % 10 keeps it valid
    // and caption 12 shows 2 s again.
    for (int i = 1; i <= captions; ++i)
        script << QStringLiteral("out #%1 %2 (00:00:0%3.000)")
                      .arg(markedLines ? QString(i <= forced ? QLatin1Char('<') : QLatin1Char('>')) : QString())
                      .arg(i)
                      .arg(i % 10);
    // An error line means that no index or subtitle file appears, even with WriteFiles set. The
    // other endings, a failing exit code included, keep both files unless WriteFiles is off.
    if (end.Kind != TFakeEnd::ErrorLine) {
        script << QStringLiteral("write after:-o@.idx ") + Escape(indexText)
               << QStringLiteral("copy after:-o ") + subFile;
    }
    script << QStringLiteral("out Conversion finished.");
    AppendEnd(script, end);
    return script;
}

QStringList DGIndexNVScript(TFakeEnding end)
{
    QString dgi = QStringLiteral("DGMPGIndexFileNV16 DGIndexNV 2053.0.0.173 X64\r\n");
    // Twelve numbered lines bring the header to 13 lines together with the first.
    for (int i = 1; i < 13; ++i)
        dgi += QStringLiteral("HEADER%1\r\n").arg(i);
    dgi += QStringLiteral("0:\r\n0:FRM I 1:FRM P 2:FRM B 12:FRM I 13:FRM P\r\n24:FRM I 25:FRM P\r\n\r\n"
                          "FPS 25 / 1\r\nCODED 36\r\nPLAYBACK 36\r\n");
    // Progress is a bare number on its own line. The index is written after the 100, so it isn't
    // there yet while the run is at 50.
    QStringList script = {QStringLiteral("out Project"), QStringLiteral("sleep 20"), QStringLiteral("out 50"),
                          // long enough for a loaded machine's event loop to see the run half done
                          QStringLiteral("sleep 300"), QStringLiteral("out 100"),
                          QStringLiteral("write after:-o ") + Escape(dgi)};
    AppendEnd(script, end);
    return script;
}

bool InstallDiscTools(FakeToolDir &dir)
{
    // Stops at the first tool that can't be installed, leaving those before it in place.
    for (const char *name : {"eac3to.exe", "tsMuxeR", "PgcDemux.exe", "PgcDemuxMod.exe", "DGIndexNV.exe", "BDSup2Sub",
                             "java"})
        if (!dir.install(QString::fromLatin1(name)))
            return false;
    // The jar may be empty because the java beside it is a fake as well; what counts is that the
    // file exists.
    return testsupport::writeFile(dir.path() + QStringLiteral("/BDSup2Sub.jar"), QByteArray());
}

// Returns true only if the worker both signalled its end and was deleted within ms. The worker
// must delete itself, so the caller must not use w after a success.
bool RunToEnd(TWorkerThread *w, int ms)
{
    // Turns null when the worker is destroyed, which is how the loop notices the deletion without
    // touching a dead pointer.
    QPointer<TWorkerThread> guard(w);
    bool ended = false;
    // Connected before the start, so even a worker that ends at once is not missed. With qApp as
    // context the lambda runs in the application's thread, the one that reads the flag below.
    QObject::connect(w, &TWorkerThread::Ended, qApp, [&ended] { ended = true; });
    w->start();
    QDeadlineTimer deadline(ms);
    // Waits for both events in whichever order they come, and gives up at the deadline.
    while ((guard || !ended) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents doesn't carry out deferred deletes, so they are sent by hand. Without this
        // line a worker that uses deleteLater would stay alive and the loop would run into the
        // deadline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return !guard && ended;
}

} // namespace discfix
