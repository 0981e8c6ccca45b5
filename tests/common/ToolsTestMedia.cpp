/*
 * Makes small media fixtures with ffmpeg and reads chapters and tags back through mkvmerge and
 * mkvextract. Each fixture function hands its ffmpeg arguments to one helper, which returns at
 * once when the cached file exists, and otherwise encodes to a part file and publishes it. The
 * cached files are shared by parallel test processes, so a test that changes one has to work on a
 * copy made with copyTo.
 */
#include "ToolsTestMedia.h"

#include "common/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace toolmedia {

namespace {

QString cacheDir()
{
    const QString d = QStringLiteral(MORVANE_TEST_WORK_DIR) + QStringLiteral("/tools-media");
    QDir().mkpath(d);
    return d;
}

// ffmpegArgs hold everything but the output, which is appended last. The arguments are not
// compared with those that made a cached file, so a changed recipe needs a new file name, or the
// old media stays in use.
bool makeOnce(const QString &target, const QStringList &ffmpegArgs)
{
    // QFileInfo gives size 0 for a missing file, so this one test covers both a missing and an
    // empty target.
    if (QFileInfo(target).size() > 0)
        return true;
    if (testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty())
        return false;
    // Parallel test processes may make it at the same time: each writes its own file first.
    const QFileInfo fi(target);
    // The part file keeps the target's name at its end because ffmpeg picks the container from the
    // extension.
    const QString tmp = fi.path() + QStringLiteral("/part-") + QUuid::createUuid().toString(QUuid::Id128)
                        + QLatin1Char('-') + fi.fileName();
    QStringList args = {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
    args << ffmpegArgs << tmp;
    if (testsupport::runTool(QStringLiteral("ffmpeg"), args) != 0)
        return false;
    // The first finished copy wins and is never replaced: a test may already be comparing two
    // reads of it, and ffmpeg gives every copy other UIDs.
    return testsupport::publishOnce(tmp, target);
}

} // namespace

QString videoMkv()
{
    const QString f = cacheDir() + QStringLiteral("/video2.mkv");
    const QStringList args = {
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=64x48:rate=25:duration=1"), QStringLiteral("-f"),
        QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=1"),
        QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"),
        QStringLiteral("-disposition:v:0"), QStringLiteral("default"), QStringLiteral("-disposition:a:0"),
        QStringLiteral("default"), QStringLiteral("-shortest")};
    return makeOnce(f, args) ? f : QString();
}

QString mp4WithChapters()
{
    const QString f = cacheDir() + QStringLiteral("/chapters.mp4");
    const QString meta = testsupport::makeTempDir(QStringLiteral("ffmeta")) + QStringLiteral("/chapters.ffmeta");
    // With a time base of 1/1000 the numbers are milliseconds: START=500 is 0.5 s, and END=1000 is
    // the end of the 1 s picture.
    testsupport::writeFile(meta, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=500\ntitle=Intro\n"
                                 "[CHAPTER]\nTIMEBASE=1/1000\nSTART=500\nEND=1000\ntitle=Second\n");
    // Input 0 is the generated picture and input 1 the metadata file: streams come from the first,
    // chapters from the second.
    const QStringList args = {
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=64x48:rate=25:duration=1"), QStringLiteral("-i"), meta,
        QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-map_chapters"), QStringLiteral("1"),
        QStringLiteral("-c:v"), QStringLiteral("mpeg4")};
    return makeOnce(f, args) ? f : QString();
}

QString copyTo(const QString &file, const QString &name)
{
    const QString target = testsupport::makeTempDir(QStringLiteral("media")) + QLatin1Char('/') + name;
    QFile::copy(file, target);
    // QFile::copy takes over the source's permissions; the owner must be able to write whatever
    // the fixture allowed.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

int peerChapterEntries(const QString &file)
{
    QByteArray out;
    testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
    // Parsing without exceptions gives a discarded value for output that is no JSON, the empty
    // output of a failed start included, which ends in -1.
    const auto j = nlohmann::json::parse(out.constData(), nullptr, false);
    if (j.is_discarded() || !j.contains("chapters") || j["chapters"].empty())
        return -1;
    return j["chapters"][0].value("num_entries", -1);
}

QByteArray extracted(const QString &file, const char *what)
{
    QByteArray out;
    const QString target = testsupport::makeTempDir(QStringLiteral("extracted")) + QStringLiteral("/x.xml");
    // mkvextract exits with 1 when it had only warnings, so failure starts at 2.
    if (testsupport::runTool(QStringLiteral("mkvextract"), {file, QString::fromLatin1(what), target}, &out) >= 2)
        return "mkvextract failed: " + out;
    return testsupport::readFile(target);
}

QByteArray manyChaptersXml()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>";
    // Start times repeat every 1000 chapters (7 and 1007 both start at 00:00:00.007); only the
    // names are unique. At about 175 bytes each, the atoms come to over 500 KB.
    for (int i = 0; i < 3000; ++i)
        xml += "<ChapterAtom><ChapterTimeStart>00:00:00." + QByteArray::number(i % 1000).rightJustified(3, '0')
               + "</ChapterTimeStart><ChapterDisplay><ChapterString>A chapter with a long name, number "
               + QByteArray::number(i) + "</ChapterString></ChapterDisplay></ChapterAtom>";
    return xml + "</EditionEntry></Chapters>\n";
}

} // namespace toolmedia
