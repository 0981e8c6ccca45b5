// The fixture builder and the parser checked against independent readers of the same discs:
// libbluray (through the bdinfo test program) and mkvmerge.
#include "MplsBuilder.h"
#include "common/TestSupport.h"
#include "sources/mpls_Parser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace mplsbuild;

namespace {

// Builds a sample disc in a temporary folder and compares how libbluray and the project's parser
// read it. sampleDisc supplies the playlists, writeDisc puts them on disk, the bdinfo program
// prints what libbluray found and readBdinfo turns those lines into Title records by playlist
// number. The test then parses the same playlist files with TmplsParser and compares the two
// results title by title. An empty path from here means bdinfo is absent, and the test is skipped.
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
    // Times are 45 kHz ticks, so 1350000 past the in time of 27000000 is 30 seconds into the item.
    a.marks = {{1, 0, 27000000}, {1, 0, 27000000 + 1350000}, {2, 0, 27000000 + 1400000},
               {1, 0, 27000000 + 2700000}};
    disc[1] = a;
    Playlist b;
    b.items = {simpleItem(QStringLiteral("00002"), 30, 900000), simpleItem(QStringLiteral("00003"), 45.25, 0),
               simpleItem(QStringLiteral("00004"), 20, 5000000)};
    b.marks = marksAtItemStarts(b.items);
    // Position 1 keeps the marks in playing order: 675000 / 45000 puts this one 15 seconds into
    // the first item, before the second item starts.
    b.marks.insert(1, {1, 0, 900000 + 675000});
    b.marks.append({1, 2, 5000000 + 450000});
    disc[2] = b;
    Playlist c;
    Item multi = simpleItem(QStringLiteral("00005"), 40);
    multi.angleClips = {QStringLiteral("00006"), QStringLiteral("00007")};
    c.items = {multi, simpleItem(QStringLiteral("00008"), 12)};
    c.marks = marksAtItemStarts(c.items);
    disc[800] = c;
    return disc;
}

struct Title
{
    quint64 duration = 0;
    QList<quint64> chapters;
    QStringList clips;
    int angles = 0;
};

QMap<int, Title> readBdinfo(const QByteArray &out)
{
    QMap<int, Title> titles;
    Title *cur = nullptr;
    for (const QByteArray &line : out.split('\n')) {
        // value() gives an empty field where a line is too short, so a missing number reads as 0
        // instead of going out of range.
        const QList<QByteArray> f = line.split(' ');
        if (f.value(0) == "title") {
            // Later clip and chapter lines belong to this title until the next title line; those
            // before the first title are dropped.
            cur = &titles[f.value(1).toInt()];
            cur->duration = f.value(3).toULongLong();
            cur->angles = f.value(7).toInt();
        } else if (cur && f.value(0) == "clip") {
            cur->clips.append(QString::fromLatin1(f.value(1)));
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
    // Stops here on a missing or extra title, since the lookup by key below would give an empty
    // Title for an absent one.
    ASSERT_EQ(titles.keys(), disc.keys()) << out.constData();
    for (auto it = disc.cbegin(); it != disc.cend(); ++it) {
        // Playlist numbers are padded to five digits: 1 becomes 00001.mpls and 800 becomes
        // 00800.mpls.
        const QString file = bdmv + QStringLiteral("/PLAYLIST/%1.mpls").arg(it.key(), 5, 10, QLatin1Char('0'));
        TmplsParser p(file);
        ASSERT_TRUE(p.ParseForBD2mkv()) << p.ErrorText.toStdString();
        const Title &t = titles[it.key()];
        // libbluray counts 90 kHz ticks
        EXPECT_EQ(t.duration, quint64(p.Duration) * 2) << it.key();
        QList<quint64> ours;
        for (const TmplsChapter &c : p.Chapters)
            ours.append(quint64(c.Time) * 2);
        EXPECT_EQ(t.chapters, ours) << it.key();
        EXPECT_EQ(t.clips, p.ClipList) << it.key();
        EXPECT_EQ(t.angles, qMax<int>(1, p.MaxAngles)) << it.key();
    }
}
