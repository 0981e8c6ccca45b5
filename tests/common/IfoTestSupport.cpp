/*
 * Makes DVD title sets for tests in two ways and can read a disc folder back. BuildIfo() lays out
 * an IFO in memory: header sector, title chains, then menus, with ChainTable() and ChainBytes()
 * nested inside and Put() writing the big-endian numbers. MakeVideoTs() instead runs ffmpeg,
 * spumux and dvdauthor in a folder for each video standard and marks it done, so later calls reuse
 * the result. RunLsdvd() turns the XML report of lsdvd into tracks.
 */
#include "IfoTestSupport.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QXmlStreamReader>

namespace ifotest {

// One byte with a decimal digit in each half: 59 gives 0x59. Only the last two digits survive, so
// 123 gives 0x23.
quint8 Bcd(int v) { return quint8(((v / 10) % 10) << 4 | (v % 10)); }

namespace {

// Writes the low count bytes of value, highest first: 0x1234 with a count of 2 gives 12 34. The
// array grows with zeros when the field lies past its end, so callers need not size it first.
void Put(QByteArray &b, qint64 pos, quint32 value, int count)
{
    if (b.size() < pos + count)
        b.resize(pos + count, '\0');
    for (int i = count - 1; i >= 0; --i, value >>= 8)
        b[pos + i] = char(value & 0xFF);
}

void PutTime(QByteArray &b, qint64 pos, int seconds, quint8 frameByte)
{
    Put(b, pos, Bcd(seconds / 3600), 1);
    Put(b, pos + 1, Bcd(seconds / 60 % 60), 1);
    Put(b, pos + 2, Bcd(seconds % 60), 1);
    Put(b, pos + 3, frameByte, 1);
}

// Lays out one chain: a fixed part of 0xEC bytes, the program map padded to an even length, then
// for each cell 24 bytes of playback data and, in a table behind those, 4 bytes of position data.
// The offsets at 0xE6, 0xE8 and 0xEA count from the start of the chain. Three programs and two
// cells put the map at 236, playback at 240 and positions at 288, 296 bytes in all.
QByteArray ChainBytes(const Chain &c)
{
    QByteArray b(0xEC, '\0');
    Put(b, 2, quint32(c.ProgramMap.size()), 1);
    Put(b, 3, quint32(c.Cells.size()), 1);
    PutTime(b, 4, c.Seconds, c.FrameByte);
    for (int i = 0; i < 8; ++i)
        Put(b, 0x0C + 2 * i, c.AudioControl[i], 1);
    for (int i = 0; i < 32; ++i)
        Put(b, 0x1C + 4 * i, c.SubPicControl[i], 4);
    const int map = 0xEC;
    const int play = map + ((c.ProgramMap.size() + 1) & ~1);
    const int posi = play + 24 * c.Cells.size();
    Put(b, 0xE6, map, 2);
    Put(b, 0xE8, play, 2);
    Put(b, 0xEA, posi, 2);
    for (int p = 0; p < c.ProgramMap.size(); ++p)
        Put(b, map + p, c.ProgramMap[p], 1);
    for (int k = 0; k < c.Cells.size(); ++k) {
        const Cell &cell = c.Cells[k];
        Put(b, play + 24 * k, cell.Category, 1);
        // Frames are BCD below the rate code in the top two bits: 12 frames give 0x40 | 0x12 =
        // 0x52. Frames must stay below 40 or they run into that code.
        PutTime(b, play + 24 * k + 4, cell.Seconds, quint8(0x40 | Bcd(cell.Frames)));
        Put(b, posi + 4 * k, cell.VobId, 2);
        Put(b, posi + 4 * k + 3, cell.CellId, 1);
    }
    // Matters for a chain without cells, where an odd map would otherwise end one byte before the
    // offsets written above.
    b.resize(posi + 4 * c.Cells.size(), '\0');
    return b;
}

// A table of chains: count, pointers of 8 bytes from `first`, chains behind them.
QByteArray ChainTable(const QVector<Chain> &chains, int first)
{
    QByteArray t;
    Put(t, 0, quint32(chains.size()), 2);
    // Pointers count from the start of this table, so it can be appended anywhere. With two chains
    // and first = 8 the chains begin at 24; a first chain of one program and one cell takes 266
    // bytes, which puts the second at 290.
    qint64 at = first + 8 * chains.size();
    t.resize(at, '\0');
    for (int i = 0; i < chains.size(); ++i) {
        Put(t, first + 8 * i, 0x80, 1);
        Put(t, first + 8 * i + 4, quint32(at), 4);
        const QByteArray c = ChainBytes(chains[i]);
        t.append(c);
        at += c.size();
    }
    return t;
}

void PadToSector(QByteArray &b) { b.resize((b.size() + 2047) / 2048 * 2048, '\0'); }

} // namespace

// The coding mode goes to the top three bits and the language type to bits 3 and 2, so
// languageType has to be 0 to 3 to stay clear of its neighbours. lang must hold at least two
// characters.
QByteArray AudioRecord(quint8 codingMode, quint8 languageType, const char *lang, quint8 channelsMinus1)
{
    QByteArray r(8, '\0');
    r[0] = char(codingMode << 5 | languageType << 2);
    r[1] = char(channelsMinus1 & 7);
    r[2] = lang[0];
    r[3] = lang[1];
    return r;
}

QByteArray SubPicRecord(quint8 languageType, const char *lang, quint8 codeExtension)
{
    QByteArray r(6, '\0');
    r[0] = char(languageType & 3);
    r[2] = lang[0];
    r[3] = lang[1];
    r[5] = char(codeExtension);
    return r;
}

QByteArray BuildIfo(const Ifo &ifo)
{
    QByteArray b(2048, '\0');
    b.replace(0, 12, "DVDVIDEO-VTS");
    Put(b, 0xCC, 1, 4);
    Put(b, 0x100, ifo.VideoB0, 1);
    Put(b, 0x101, ifo.VideoB1, 1);
    Put(b, 0x102, quint32(ifo.MenuAudio.size()), 2);
    // Records must be exactly 8 bytes here and 6 for subpictures: replace() shifts everything
    // behind it when the lengths differ. Ten audio records fit before the count at 0x154.
    for (int i = 0; i < ifo.MenuAudio.size(); ++i)
        b.replace(0x104 + 8 * i, 8, ifo.MenuAudio[i]);
    // A count set in the Ifo wins over the number of records, so a header can claim 40 streams and
    // carry two.
    Put(b, 0x154, quint32(ifo.MenuSubPicCount >= 0 ? ifo.MenuSubPicCount : ifo.MenuSubPic.size()), 2);
    for (int i = 0; i < ifo.MenuSubPic.size(); ++i)
        b.replace(0x156 + 6 * i, 6, ifo.MenuSubPic[i]);
    Put(b, 0x200, ifo.VideoB0, 1);
    Put(b, 0x201, ifo.VideoB1, 1);
    Put(b, 0x202, quint32(ifo.TitleAudio.size()), 2);
    for (int i = 0; i < ifo.TitleAudio.size(); ++i)
        b.replace(0x204 + 8 * i, 8, ifo.TitleAudio[i]);
    Put(b, 0x254, quint32(ifo.TitleSubPicCount >= 0 ? ifo.TitleSubPicCount : ifo.TitleSubPic.size()), 2);
    for (int i = 0; i < ifo.TitleSubPic.size(); ++i)
        b.replace(0x256 + 6 * i, 6, ifo.TitleSubPic[i]);

    b.append(ChainTable(ifo.Chains, 12 - 4)); // pointers at T+8: category, then offset at T+12
    PadToSector(b);

    if (!ifo.Menus.isEmpty()) {
        // The padding above makes this a whole number of sectors: with title chains that fit into
        // one sector, the menus start at byte 4096 and 0xD0 gets 2.
        const qint64 u = b.size();
        Put(b, 0xD0, quint32(u / 2048), 4);
        QByteArray table;
        Put(table, 0, quint32(ifo.Menus.size()), 2);
        table.resize(8 + 8 * ifo.Menus.size(), '\0');
        for (int i = 0; i < ifo.Menus.size(); ++i) {
            // Taken before the append: the size so far is where this unit will start, 16 for the
            // only unit of a table.
            const qint64 l = table.size();
            table[8 + 8 * i] = ifo.Menus[i].Lang[0];
            table[9 + 8 * i] = ifo.Menus[i].Lang[1];
            Put(table, 8 + 8 * i + 3, 0x80, 1);
            Put(table, 8 + 8 * i + 4, quint32(l), 4);
            table.append(ChainTable(ifo.Menus[i].Chains, 8));
        }
        b.append(table);
        PadToSector(b);
    }
    return b;
}

// --- real title sets ---------------------------------------------------------------------------

namespace {

bool Run(const QString &tool, const QStringList &args, const QString &dir, QString *log)
{
    QByteArray out;
    const int rc = testsupport::runTool(tool, args, &out, dir);
    if (rc != 0) {
        *log += tool + QStringLiteral(" failed (") + QString::number(rc) + QStringLiteral("): ")
                + QString::fromLocal8Bit(out.right(2000)) + QLatin1Char('\n');
        return false;
    }
    return true;
}

// Two audio streams (en, de), one subpicture stream (fr) in the first title, a menu, two titles:
// title 1 with chapter marks 0, 1.5, 3.2, 5 s; title 2 made of two VOBs with marks 0, 2 and 0, 4.
QString MakeVideoTs(bool pal, QString *log)
{
    const QString name = pal ? QStringLiteral("pal") : QStringLiteral("ntsc");
    const QString dir = QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/dvd-fixtures/") + name;
    QDir().mkpath(dir);
    QLockFile lock(dir + QStringLiteral("/.lock")); // test processes run in parallel
    // Zero means that age alone never makes a lock stale, so a slow build keeps its lock, while
    // one left by a dead process can still be taken over. The lock lasts until the function
    // returns; a process that waited for it then finds the marker and skips the build.
    lock.setStaleLockTime(0);
    lock.lock();
    const QString done = dir + QStringLiteral("/done");
    const QString videoTs = dir + QStringLiteral("/out/VIDEO_TS");
    if (QFile::exists(done))
        return videoTs;

    const QString size = pal ? QStringLiteral("720x576") : QStringLiteral("720x480");
    const QString rate = pal ? QStringLiteral("25") : QStringLiteral("30000/1001");
    const QString target = pal ? QStringLiteral("pal-dvd") : QStringLiteral("ntsc-dvd");
    const QString format = pal ? QStringLiteral("pal") : QStringLiteral("ntsc");
    auto video = [&](int seconds) {
        return QStringLiteral("testsrc=size=%1:rate=%2:duration=%3").arg(size, rate).arg(seconds);
    };
    auto sine = [](int f, int seconds) {
        return QStringLiteral("sine=frequency=%1:duration=%2").arg(f).arg(seconds);
    };
    const QStringList common = {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error")};
    QStringList a = common;
    // Without -map ffmpeg would take just one of the two sine inputs as audio; the explicit maps
    // keep both streams.
    a << "-f" << "lavfi" << "-i" << video(6) << "-f" << "lavfi" << "-i" << sine(440, 6) << "-f" << "lavfi"
      << "-i" << sine(880, 6) << "-map" << "0:v" << "-map" << "1:a" << "-map" << "2:a" << "-ac" << "2"
      << "-target" << target << "-g" << "12" << "a.mpg";
    QStringList m = common;
    m << "-f" << "lavfi" << "-i" << video(1) << "-f" << "lavfi" << "-i" << sine(440, 1) << "-ac" << "2"
      << "-target" << target << "m.mpg";
    QStringList png = common;
    png << "-f" << "lavfi" << "-i" << "color=c=white:s=200x40,format=rgba" << "-frames:v" << "1" << "sub.png";
    if (!Run(QStringLiteral("ffmpeg"), a, dir, log) || !Run(QStringLiteral("ffmpeg"), m, dir, log)
        || !Run(QStringLiteral("ffmpeg"), png, dir, log))
        return {};

    testsupport::writeFile(dir + QStringLiteral("/sub.xml"),
                           "<subpictures><stream><spu start=\"00:00:01.00\" end=\"00:00:03.00\" "
                           "image=\"sub.png\" xoffset=\"100\" yoffset=\"300\"/></stream></subpictures>\n");
    // spumux reads the stream on standard input: run it through a tiny shell-free pipe.
    {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.setStandardInputFile(dir + QStringLiteral("/a.mpg"));
        p.setStandardOutputFile(dir + QStringLiteral("/as.mpg"));
        p.setProcessEnvironment([&] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VIDEO_FORMAT"), format.toUpper());
            return env;
        }());
        p.start(QStringLiteral("spumux"), {QStringLiteral("-s0"), QStringLiteral("sub.xml")});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            *log += QStringLiteral("spumux failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
            return {};
        }
    }

    const QString xml = QStringLiteral(
        "<dvdauthor dest=\"out\">\n"
        " <vmgm><menus><video format=\"%1\"/></menus></vmgm>\n"
        " <titleset>\n"
        "  <menus lang=\"de\"><video format=\"%1\"/><pgc entry=\"root\"><vob file=\"m.mpg\"/></pgc></menus>\n"
        "  <titles>\n"
        "   <video format=\"%1\"/><audio lang=\"en\"/><audio lang=\"de\"/><subpicture lang=\"fr\"/>\n"
        "   <pgc><vob file=\"as.mpg\" chapters=\"0,1.5,3.2,5\"/></pgc>\n"
        "   <pgc><vob file=\"a.mpg\" chapters=\"0,2\"/><vob file=\"a.mpg\" chapters=\"0,4\"/></pgc>\n"
        "  </titles>\n"
        " </titleset>\n"
        "</dvdauthor>\n").arg(format);
    testsupport::writeFile(dir + QStringLiteral("/dvd.xml"), xml.toUtf8());
    QDir(dir + QStringLiteral("/out")).removeRecursively();
    if (!Run(QStringLiteral("dvdauthor"), {QStringLiteral("-x"), QStringLiteral("dvd.xml")}, dir, log))
        return {};
    if (!QFile::exists(videoTs + QStringLiteral("/VTS_01_0.IFO"))) {
        *log += QStringLiteral("dvdauthor wrote no VTS_01_0.IFO");
        return {};
    }
    // Written last, so a build that failed or was interrupted is done again by the next call.
    testsupport::writeFile(done, "ok\n");
    return videoTs;
}

} // namespace

QString PalVideoTs(QString *log) { return MakeVideoTs(true, log); }
QString NtscVideoTs(QString *log) { return MakeVideoTs(false, log); }

// lsdvd prints libdvdread's notes on standard output before its XML.
QVector<LsdvdTrack> RunLsdvd(const QString &discFolder, QString *error)
{
    QProcess p;
    p.start(QStringLiteral("lsdvd"), {QStringLiteral("-x"), QStringLiteral("-Ox"), discFolder});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QByteArray out = p.readAllStandardOutput();
    out = out.mid(out.indexOf("<?xml"));
    QVector<LsdvdTrack> tracks;
    QXmlStreamReader x(out);
    // The joined path tells apart elements of the same name: lsdvd/track/length belongs to the
    // title, lsdvd/track/chapter/length to a chapter. A start tag appends an empty entry, and the
    // text inside it then fills the last one.
    QStringList path;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            path << x.name().toString();
            const QString n = path.join('/');
            if (n == "lsdvd/track")
                tracks.append(LsdvdTrack());
            else if (n == "lsdvd/track/chapter")
                tracks.last().Chapters.append(LsdvdChapter());
            else if (n == "lsdvd/track/cell")
                tracks.last().Cells.append(0);
        } else if (x.isEndElement()) {
            path.removeLast();
        } else if (x.isCharacters() && !x.isWhitespace() && !tracks.isEmpty()) {
            const QString n = path.join('/');
            const QString t = x.text().toString();
            LsdvdTrack &tr = tracks.last();
            if (n == "lsdvd/track/length")
                tr.Length = t.toDouble();
            else if (n == "lsdvd/track/vts")
                tr.Vts = t.toInt();
            else if (n == "lsdvd/track/ttn")
                tr.Ttn = t.toInt();
            else if (n == "lsdvd/track/chapter/length")
                tr.Chapters.last().Length = t.toDouble();
            else if (n == "lsdvd/track/chapter/startcell")
                tr.Chapters.last().StartCell = t.toInt();
            else if (n == "lsdvd/track/cell/length")
                tr.Cells.last() = t.toDouble();
            else if (n == "lsdvd/track/audio/langcode")
                tr.AudioLangs << t;
            else if (n == "lsdvd/track/audio/streamid")
                tr.AudioIds << t;
            else if (n == "lsdvd/track/subp/langcode")
                tr.SubLangs << t;
            else if (n == "lsdvd/track/subp/streamid")
                tr.SubIds << t;
        }
    }
    // Tracks read before the error are still returned, so *error has to be looked at even when the
    // list is not empty.
    if (x.hasError())
        *error = x.errorString();
    return tracks;
}

} // namespace ifotest
