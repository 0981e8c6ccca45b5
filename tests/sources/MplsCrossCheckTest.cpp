// The fixture builder and the parser checked against independent readers of the same discs:
// libbluray (through the bdinfo test program) and mkvmerge.
#include "common/MplsBuilder.h"
#include "common/TestSupport.h"
#include "sources/MplsParser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace mplsbuild;

namespace {

// Returns an empty string when the helper program was not built, which the test takes as its
// signal to skip.
QString bdinfoPath()
{
    const QString p = QCoreApplication::applicationDirPath() + QStringLiteral("/programs/bdinfo/bdinfo");
    return QFileInfo::exists(p) ? p : QString();
}

// A disc of several playlists: plain with a link point, several items with different in times,
// and a multi-angle one.
QMap<int, Playlist> sampleDisc()
{
    QMap<int, Playlist> disc;
    Playlist a;
    a.items = {simpleItem(QStringLiteral("00001"), 95.5)};
    // The entry marks lie at 0, 30 and 60 s. The link point at about 31.1 s must not become a
    // chapter on either side.
    a.marks = {{1, 0, 27000000}, {1, 0, 27000000 + 1350000}, {2, 0, 27000000 + 1400000},
               {1, 0, 27000000 + 2700000}};
    disc[1] = a;
    Playlist b;
    // The third argument is the in time in ticks. Different values, one of them 0, show that
    // chapter times are counted from each item's own start and not from the raw mark time.
    b.items = {simpleItem(QStringLiteral("00002"), 30, 900000), simpleItem(QStringLiteral("00003"), 45.25, 0),
               simpleItem(QStringLiteral("00004"), 20, 5000000)};
    // Stream tables of every kind the parser reads.
    b.items[0].video = {makeStream(0x1B, 1, 0x1011, 0x61)};
    // The fourth argument packs two values into one byte: 0x31 reads back as audio format 3 and
    // sampling frequency 1.
    b.items[0].audio = {makeStream(0x83, 1, 0x1100, 0x31, "ger"), makeStream(0x81, 1, 0x1101, 0x6C, "eng")};
    b.items[0].pg = {makeStream(0x90, 1, 0x1200, 0, "fre"), makeStream(0x92, 1, 0x1800, 0x01, "ita")};
    b.items[0].ig = {makeStream(0x91, 1, 0x1400, 0, "jpn")};
    b.items[0].secAudio = {makeStream(0xA1, 1, 0x1A00, 0x31, "spa", {0, 1, 2})};
    b.items[0].secVideo = {makeStream(0x1B, 1, 0x1B00, 0x51, "und", {1}, {0, 1})};
    b.items[1].video = {makeStream(0x02, 1, 0x1011, 0x43)};
    b.items[1].audio = {makeStream(0x80, 1, 0x1100, 0x11, "dut")};
    b.items[2].video = {makeStream(0xEA, 1, 0x1011, 0x74)};
    b.marks = marksAtItemStarts(b.items);
    // This mark is 15 s into the first item. It goes in at index 1 so that the list stays in
    // playing order.
    b.marks.insert(1, {1, 0, 900000 + 675000});
    // This one is 10 s into the third item, so its chapter starts at 30 + 45.25 + 10 = 85.25 s.
    b.marks.append({1, 2, 5000000 + 450000});
    disc[2] = b;
    Playlist c;
    Item multi = simpleItem(QStringLiteral("00005"), 40);
    // Two further clips make three angles, since the item's own clip counts as the first.
    multi.angleClips = {QStringLiteral("00006"), QStringLiteral("00007")};
    c.items = {multi, simpleItem(QStringLiteral("00008"), 12)};
    c.marks = marksAtItemStarts(c.items);
    // The key is the playlist number and becomes a file name of five digits, here 00800.mpls.
    disc[800] = c;
    return disc;
}

struct Title
{
    // Counted at 90 kHz, as are the chapters, so both are twice the parser's tick values.
    quint64 duration = 0;
    QList<quint64> chapters;
    QStringList clips;
    QList<QStringList> streams; // per clip, in the form of bdinfo's stream lines
    int angles = 0;
};

// Our stream tables in the form of bdinfo's lines ("video 27 6 1 0 - 4113").
QStringList ourStreams(const TPlayItem &item)
{
    // In the sample line, 27 is coding type 0x1B, 6 and 1 are format and rate, 0 is the character
    // code, the dash stands for no language and 4113 is PID 0x1011. Both sides are compared as
    // text, so the field order here must match the program's output exactly.
    QStringList out;
    auto add = [&](const char *kind, const TStream_DataAry &list) {
        for (const TStream_Data &d : list) {
            const TStream_attributes &a = d.Attributes;
            int format = 0, rate = 0, charCode = 0;
            // The table a stream came from does not decide which fields are used; its attributes
            // do. Type 0x92 carries a character code in place of format and rate, and the last
            // branch takes audio as well as the graphics types 0x90 and 0x91.
            if (!a.VideoFormatText.isEmpty() || a.VideoFormat) {
                format = a.VideoFormat;
                rate = a.FrameRate;
            } else if (a.CodingType == 0x92) {
                charCode = a.FirstByte;
            } else {
                format = a.AudioFormat;
                rate = a.SamplingFrequency;
            }
            out.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                           .arg(QLatin1String(kind))
                           .arg(a.CodingType)
                           .arg(format)
                           .arg(rate)
                           .arg(charCode)
                           .arg(a.Language.isEmpty() ? QStringLiteral("-") : a.Language)
                           .arg(d.Entry.PID));
        }
    };
    // The lists are compared element by element, so the kinds must be added in the order in which
    // bdinfo prints them.
    add("video", item.STN.Video);
    add("audio", item.STN.Audio);
    add("pg", item.STN.PG);
    add("ig", item.STN.IG);
    add("secaudio", item.STN.SecondaryAudio);
    add("secvideo", item.STN.SecondaryVideo);
    return out;
}

QMap<int, Title> readBdinfo(const QByteArray &out)
{
    QMap<int, Title> titles;
    // Points to the title that the following lines belong to. Lines before the first title are
    // ignored.
    Title *cur = nullptr;
    for (const QByteArray &line : out.split('\n')) {
        // Fields are read with value(), which gives an empty array past the end, so blank or short
        // lines do no harm.
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "title") {
            cur = &titles[f.value(1).toInt()];
            cur->duration = f.value(3).toULongLong();
            cur->angles = f.value(7).toInt();
        } else if (cur && f.value(0) == "clip") {
            cur->clips.append(QString::fromLatin1(f.value(1)));
            // Each clip opens its own stream list, even if no stream line follows, which keeps the
            // list count equal to the clip count.
            cur->streams.append(QStringList());
        } else if (cur && f.value(0) == "stream" && !cur->streams.isEmpty()) {
            // Dropping the first 7 characters, "stream " with its space, leaves the same form that
            // ourStreams builds.
            cur->streams.last().append(QString::fromLatin1(line.mid(7)));
        } else if (cur && f.value(0) == "chapter") {
            cur->chapters.append(f.value(1).toULongLong());
        }
    }
    return titles;
}

} // namespace

TEST(MplsCrossCheck, LibblurayListsSameTitlesDurationsAndChapters)
{
    const QString bdinfo = bdinfoPath();
    if (bdinfo.isEmpty())
        GTEST_SKIP() << "bdinfo (libbluray) not built";
    const QString root = testsupport::makeTempDir(QStringLiteral("bdcross"));
    const QMap<int, Playlist> disc = sampleDisc();
    const QString bdmv = writeDisc(root, disc);
    QByteArray out;
    ASSERT_EQ(testsupport::runTool(bdinfo, {root}, &out), 0) << out.constData();
    const QMap<int, Title> titles = readBdinfo(out);
    // QMap returns its keys sorted, so the order in which the titles are printed does not matter.
    ASSERT_EQ(titles.keys(), disc.keys()) << out.constData();
    for (auto it = disc.cbegin(); it != disc.cend(); ++it) {
        const QString file = bdmv + QStringLiteral("/PLAYLIST/%1.mpls").arg(it.key(), 5, 10, QLatin1Char('0'));
        TmplsParser p(file);
        ASSERT_TRUE(p.ParseForBD2mkv()) << p.ErrorText.toStdString();
        // A const QMap returns the element by value from operator[]; binding it to a const
        // reference keeps that copy alive for the whole loop body.
        const Title &t = titles[it.key()];
        // libbluray counts 90 kHz ticks
        EXPECT_EQ(t.duration, quint64(p.Duration) * 2) << it.key();
        // For playlist 1 the chapters at 0, 30 and 60 s are 0, 1350000 and 2700000 ticks here and
        // 0, 2700000 and 5400000 at 90 kHz.
        QList<quint64> ours;
        for (const TmplsChapter &c : p.Chapters)
            ours.append(quint64(c.Time) * 2);
        EXPECT_EQ(t.chapters, ours) << it.key();
        EXPECT_EQ(t.clips, p.ClipList) << it.key();
        // The parser reports 0 when no item has several angles, where libbluray reports 1.
        EXPECT_EQ(t.angles, qMax<int>(1, p.MaxAngles)) << it.key();
        // Stops the test before the loop below could index past the shorter list.
        ASSERT_EQ(t.streams.size(), p.Items.size()) << it.key();
        for (int i = 0; i < p.Items.size(); ++i)
            EXPECT_EQ(t.streams[i], ourStreams(p.Items[i])) << it.key() << " item " << i;
    }
}

namespace {

// A 20-second AVC clip in M2TS form, made once per build tree.
QString cachedClip()
{
    const QString dir = QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/cache");
    const QString clip = dir + QStringLiteral("/mpls_clip.m2ts");
    if (QFileInfo::exists(clip))
        return clip;
    QDir().mkpath(dir);
    // The clip is made under a temporary path and handed to publishOnce after ffmpeg has
    // succeeded, so a failed encoding does not end up as the cached file. An empty return value
    // tells the caller that no clip is available.
    const QString tmp = testsupport::makeTempDir(QStringLiteral("clip")) + QStringLiteral("/clip.m2ts");
    QByteArray out;
    if (testsupport::runTool(QStringLiteral("ffmpeg"),
                             {"-y", "-loglevel", "error", "-f", "lavfi", "-i",
                              "testsrc=duration=20:size=64x48:rate=24", "-c:v", "libx264", "-preset",
                              "ultrafast", "-f", "mpegts", "-mpegts_m2ts_mode", "1", tmp},
                             &out) != 0
        || !testsupport::publishOnce(tmp, clip))
        return QString();
    return clip;
}

// Chapter start times (ns) of a Matroska chapters XML text.
QList<qint64> xmlChapterStarts(const QByteArray &xml)
{
    QList<qint64> starts;
    QXmlStreamReader r(xml);
    // readNextStartElement gives false at every closing tag, so on its own it would end the loop
    // after the first nested element. The atEnd test keeps the walk going through all levels.
    while (r.readNextStartElement() || !r.atEnd()) {
        if (r.isStartElement() && r.name() == QLatin1String("ChapterTimeStart")) {
            const QStringList parts = r.readElementText().split(QLatin1Char(':'));
            if (parts.size() == 3) {
                const QStringList sec = parts[2].split(QLatin1Char('.'));
                // For 00:01:02.5 this is ((0 * 60 + 1) * 60 + 2) * 1000000000 + 500000000 =
                // 62500000000. The fraction is padded on the right to nine digits, so 5 means half
                // a second, and a missing fraction counts as 0.
                starts.append(((parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 60
                               + sec[0].toLongLong()) * 1000000000LL
                              + sec.value(1).leftJustified(9, QLatin1Char('0')).toLongLong());
            }
        } else if (!r.isStartElement()) {
            r.readNext();
        }
    }
    return starts;
}

} // namespace

TEST(MplsCrossCheck, MkvmergeAcceptsPlaylistWithSameDurationAndChapters)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("ffmpeg");
    const QString clip = cachedClip();
    ASSERT_FALSE(clip.isEmpty());
    // The clip's video runs from 1.4 s to 21.4 s (ffmpeg's start offset); two items use parts.
    // mkvmerge drops chapters within a few seconds of the end, so none is put there.
    Playlist pl;
    // The in times 63000 and 135000 are 1.4 s and 3 s, so the items end at 9.4 s and 13 s, well
    // inside the clip.
    pl.items = {simpleItem(QStringLiteral("00001"), 8, 63000), simpleItem(QStringLiteral("00002"), 10, 135000)};
    pl.marks = marksAtItemStarts(pl.items);
    pl.marks.insert(1, {1, 0, 63000 + 45000});
    pl.marks.insert(2, {2, 0, 63000 + 60000});
    // This mark is 112500 ticks, or 2.5 s, into the second item, so its chapter starts at 8 + 2.5
    // = 10.5 s. With the link point left out, chapters are expected at 0, 1, 8 and 10.5 s.
    pl.marks.append({1, 1, 135000 + 90000 + 22500});
    const QString root = testsupport::makeTempDir(QStringLiteral("mkvcross"));
    const QString bdmv = writeDisc(root, {{1, pl}});
    // Both items play the same video under two names. QFile::copy does not overwrite, so it would
    // fail if a stream file were already there.
    for (const QString &c : {QStringLiteral("00001"), QStringLiteral("00002")})
        ASSERT_TRUE(QFile::copy(clip, bdmv + QStringLiteral("/STREAM/%1.m2ts").arg(c)));
    const QString mpls = bdmv + QStringLiteral("/PLAYLIST/00001.mpls");

    TmplsParser p(mpls);
    ASSERT_TRUE(p.ParseChapters()) << p.ErrorText.toStdString();

    QByteArray out;
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {"-J", mpls}, &out), 0) << out.constData();
    const QJsonObject id = QJsonDocument::fromJson(out).object();
    const QJsonObject props = id.value("container").toObject().value("properties").toObject();
    EXPECT_TRUE(id.value("container").toObject().value("recognized").toBool()) << out.constData();
    EXPECT_TRUE(props.value("playlist").toBool()) << out.constData();
    // The 18 s playlist has 810000 ticks, which gives 18000000000 ns. Multiplying first keeps the
    // precision, and a 32-bit tick count times 1000000000 still fits into 64 bits.
    EXPECT_EQ(qint64(props.value("playlist_duration").toDouble()), qint64(p.Duration) * 1000000000LL / 45000);
    EXPECT_EQ(props.value("playlist_chapters").toInt(), p.ChapterCount) << out.constData();
    EXPECT_EQ(props.value("playlist_file").toArray().size(), 2);

    // The chapters mkvmerge takes from the playlist start where ours do.
    const QString mkv = root + QStringLiteral("/out.mkv");
    // mkvmerge exits with 1 when it finished with warnings, so just higher codes count as failure.
    ASSERT_LE(testsupport::runTool(QStringLiteral("mkvmerge"), {"-q", "-o", mkv, mpls}, &out), 1)
        << out.constData();
    ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvextract"), {mkv, "chapters", "-"}, &out), 0);
    QList<qint64> ours;
    for (const TmplsChapter &c : p.Chapters)
        ours.append(qint64(c.Time) * 1000000000LL / 45000);
    EXPECT_EQ(xmlChapterStarts(out), ours) << out.constData();
}
