/*
 * Generates small Matroska inputs on demand by running ffmpeg and mkvmerge. Source() encodes one
 * clip and keeps it in the tests' work folder for later calls; Episode() remuxes that clip on each
 * call, optionally with XML such as ChaptersXml() builds, and IdentifyJson() reads a file back. A
 * failed tool run yields an empty string or an empty JSON object, so callers check the result
 * first.
 */
#include "LinkingTestMedia.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace linkmedia {

QString Source()
{
    const QString dir = QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/linking-media");
    QDir().mkpath(dir);
    const QString target = dir + QStringLiteral("/intra-default.mkv");
    // The size is 0 for a missing file too, so one test covers both missing and empty.
    if (QFileInfo(target).size() > 0)
        return target;
    if (testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty())
        return {};
    // ffmpeg writes under a unique name, so parallel runs don't share a partial file and an
    // aborted one leaves no truncated target.
    const QString tmp = dir + QStringLiteral("/part-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".mkv");
    const QStringList args = {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1",
                              "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "mpeg4", "-g", "1",
                              "-c:a", "pcm_s16le", "-disposition:v:0", "default", "-disposition:a:0", "default",
                              "-shortest", tmp};
    if (testsupport::runTool(QStringLiteral("ffmpeg"), args) != 0)
        return {};
    return testsupport::publishOnce(tmp, target) ? target : QString();
}

QString Episode(const QString &folder, const QString &name, const QString &chaptersXml, QString *log)
{
    const QString source = Source();
    if (source.isEmpty()) {
        if (log)
            *log += QStringLiteral("no source video\n");
        return {};
    }
    const QString out = folder + QLatin1Char('/') + name;
    QStringList args = {QStringLiteral("-q"), QStringLiteral("-o"), out};
    if (!chaptersXml.isEmpty()) {
        const QString xml = testsupport::makeTempDir(QStringLiteral("chapters")) + QStringLiteral("/chapters.xml");
        testsupport::writeFile(xml, chaptersXml.toUtf8());
        args << QStringLiteral("--chapters") << xml;
    }
    args << source;
    QByteArray output;
    // Exit code 1, mkvmerge's warnings, counts as failure here too.
    if (testsupport::runTool(QStringLiteral("mkvmerge"), args, &output) != 0) {
        if (log)
            *log += QString::fromUtf8(output);
        return {};
    }
    return out;
}

QString ChaptersXml(const QList<QStringList> &editions, bool defaultFirst)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n");
    // One counter serves editions and chapters, so no UID repeats: edition 101 with chapters 102
    // and 103, then edition 104.
    int uid = 100;
    for (int e = 0; e < editions.size(); ++e) {
        x += QStringLiteral("<EditionEntry><EditionUID>%1</EditionUID>").arg(++uid);
        if (e == 0 && defaultFirst)
            x += QStringLiteral("<EditionFlagDefault>1</EditionFlagDefault>");
        // The milliseconds are padded to three digits: 000, 300, 600, 900. A fifth name would give
        // 1200, read as 0.12 s. Names go in unescaped, so they must be valid XML text.
        for (int c = 0; c < editions[e].size(); ++c)
            x += QStringLiteral("<ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>00:00:00.%2</ChapterTimeStart>"
                                "<ChapterDisplay><ChapterString>%3</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF>"
                                "</ChapterDisplay></ChapterAtom>")
                     .arg(++uid)
                     .arg(c * 300, 3, 10, QLatin1Char('0'))
                     .arg(editions[e][c]);
        x += QStringLiteral("</EditionEntry>\n");
    }
    return x + QStringLiteral("</Chapters>\n");
}

QByteArray IdentifyJson(const QString &file)
{
    QByteArray out;
    if (testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out) != 0)
        return "{}";
    return out;
}

} // namespace linkmedia
