/*
 * Builds small Matroska inputs for the tests and reads back what a file holds. Edition and title
 * lists become XML text, mkvpropedit puts that text into a copy of the test video, and mkvextract
 * or the program's own reader reports the result. Times come in as seconds and go through one
 * conversion to nanoseconds, so written chapters and expected values round alike. A missing tool
 * or a failed edit gives an empty path, which the caller has to check before going on.
 */
#include "MultiMkvTestSupport.h"

#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "model/MatroskaChapters.h"
#include "model/TimesEx.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace mmkv {

// Rounds to the nearest nanosecond: many decimal fractions have no exact double, and cutting off
// could land one too low. Ns(1.5) is 1500000000.
qint64 Ns(double s) { return qint64(std::llround(s * 1e9)); }
QString T(double s) { return NsToTimeText(Ns(s), tfHHMMSSNS); }

QString ChaptersXml(const QList<TEd> &editions)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n");
    // Raised before use, so the first chapter gets 701. The count runs on across editions, which
    // keeps the UIDs unique in the whole document.
    quint64 chapterUID = 700;
    for (const TEd &e : editions) {
        x += QStringLiteral("  <EditionEntry><EditionUID>%1</EditionUID>").arg(e.UID);
        if (e.Ordered)
            x += QStringLiteral("<EditionFlagOrdered>1</EditionFlagOrdered>");
        if (e.Hidden)
            x += QStringLiteral("<EditionFlagHidden>1</EditionFlagHidden>");
        x += QLatin1Char('\n');
        for (const TChap &c : e.Chapters) {
            x += QStringLiteral("    <ChapterAtom><ChapterUID>%1</ChapterUID><ChapterTimeStart>%2</ChapterTimeStart>")
                     .arg(++chapterUID)
                     .arg(T(c.Start));
            // An end of 0 is still written; the default of -1 leaves the element out.
            if (c.End >= 0)
                x += QStringLiteral("<ChapterTimeEnd>%1</ChapterTimeEnd>").arg(T(c.End));
            if (c.Hidden)
                x += QStringLiteral("<ChapterFlagHidden>1</ChapterFlagHidden>");
            // An unnamed chapter gets no display element at all, which Inspect reports as an empty
            // name.
            if (!c.Name.isEmpty())
                x += QStringLiteral("<ChapterDisplay><ChapterString>%1</ChapterString>"
                                    "<ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay>")
                         .arg(c.Name);
            x += QStringLiteral("</ChapterAtom>\n");
        }
        x += QStringLiteral("  </EditionEntry>\n");
    }
    return x + QStringLiteral("</Chapters>\n");
}

// The UID ties a title to its edition, so callers pass the same UIDs as in ChaptersXml.
QString EditionTitlesXml(const QList<QPair<quint64, QString>> &titles)
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tags>\n");
    for (const auto &t : titles)
        x += QStringLiteral("  <Tag><Targets><TargetTypeValue>50</TargetTypeValue><EditionUID>%1</EditionUID>"
                            "</Targets><Simple><Name>TITLE</Name><String>%2</String></Simple></Tag>\n")
                 .arg(t.first)
                 .arg(t.second);
    return x + QStringLiteral("</Tags>\n");
}

QString CopyInto(const QString &file, const QString &dir, const QString &name)
{
    QDir().mkpath(dir);
    const QString target = dir + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    QFile::copy(file, target);
    // The copy takes over the permissions of its source; a read-only one could not be edited by
    // mkvpropedit.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

QString MkvWithChapters(const QString &chaptersXml, const QString &tagsXml, const QString &name)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvpropedit")).isEmpty())
        return {};
    const QString dir = testsupport::makeTempDir(QStringLiteral("multimkv"));
    const QString file = CopyInto(video, dir, name);
    QStringList args = {file};
    if (!chaptersXml.isEmpty()) {
        testsupport::writeFile(dir + "/in-chapters.xml", chaptersXml.toUtf8());
        args << QStringLiteral("--chapters") << dir + "/in-chapters.xml";
    }
    if (!tagsXml.isEmpty()) {
        testsupport::writeFile(dir + "/in-tags.xml", tagsXml.toUtf8());
        args << QStringLiteral("--tags") << QStringLiteral("all:") + dir + "/in-tags.xml";
    }
    QByteArray out;
    // With both texts empty the list holds just the file, so nothing is run and the plain copy is
    // returned.
    if (args.size() > 1 && testsupport::runTool(QStringLiteral("mkvpropedit"), args, &out) != 0)
        return {};
    QFile::remove(dir + "/in-chapters.xml");
    QFile::remove(dir + "/in-tags.xml");
    return file;
}

namespace {

QString Extracted(const QString &file, const char *what)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("extract"));
    const QString out = dir + QStringLiteral("/out.xml");
    testsupport::runTool(QStringLiteral("mkvextract"), {file, QString::fromLatin1(what), out});
    return QString::fromUtf8(testsupport::readFile(out));
}

} // namespace

QString ExtractedChapters(const QString &file) { return Extracted(file, "chapters"); }
QString ExtractedTags(const QString &file) { return Extracted(file, "tags"); }

TFileInfo Inspect(const QString &file)
{
    TFileInfo info;
    TMTX mtx;
    if (!mtx.IdentifyFull(file))
        return info;
    info.Duration = mtx.Identify.Duration;
    TMatroska_Parser parser(file, {mptChaps});
    TMkChapters chapters;
    // Ok is still false here although Duration is already set, so callers test Ok before the other
    // fields.
    if (!parser.GetChapters(chapters, false))
        return info;
    info.Editions = chapters.Count();
    // A file without editions leaves both lists empty and still counts as read.
    if (const TEditionEntry *e = chapters.GetEdition(0)) {
        for (const TChapterAtom *a : e->Atoms) {
            info.ChapterStarts << a->Start;
            // Added for an unnamed chapter too, so that names and starts keep the same index.
            info.ChapterNames << (a->GetDisplay(0) ? a->GetDisplay(0)->ChapterString : QString());
        }
    }
    info.Ok = true;
    return info;
}

} // namespace mmkv
