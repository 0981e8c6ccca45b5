#pragma once
// Files of many chapters for the benchmarks: chapters XML of one edition, each chapter with a UID,
// a start and one or two displays (English, then German) with their legacy and IETF languages, as
// mkvextract writes them; and a Matroska file of mkvmerge's holding the same chapters with two
// displays. Both are made once into a folder (MORVANE_BENCH_KEEP keeps them for the next run:
// mkvmerge takes minutes for 100,000 chapters and more).
#include "model/TimesEx.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <utility>

namespace manychapters {

inline QByteArray Clock(qint64 s) { return NsToTimeText(s * 1000000000LL).toLatin1(); }

inline QByteArray ChaptersXml(int chapters, int displays)
{
    static const char *const languages[][2] = {{"eng", "en"}, {"ger", "de"}};
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters>\n  <EditionEntry>\n"
                     "    <EditionUID>123456789</EditionUID>\n";
    for (int i = 0; i < chapters; ++i) {
        xml += "    <ChapterAtom>\n      <ChapterUID>" + QByteArray::number(1000000000LL + i)
            + "</ChapterUID>\n      <ChapterTimeStart>" + Clock(i) + "</ChapterTimeStart>\n";
        for (int d = 0; d < displays; ++d)
            xml += "      <ChapterDisplay>\n        <ChapterString>Chapter " + QByteArray::number(i) + " "
                + languages[d][0] + "</ChapterString>\n        <ChapterLanguage>" + languages[d][0]
                + "</ChapterLanguage>\n        <ChapLanguageIETF>" + languages[d][1]
                + "</ChapLanguageIETF>\n      </ChapterDisplay>\n";
        xml += "    </ChapterAtom>\n";
    }
    return xml + "  </EditionEntry>\n</Chapters>\n";
}

// Runs a tool to its end; its output is printed when it fails (mkvmerge's warnings, exit code
// 1, are no failure).
inline bool Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    const QByteArray out = p.readAll();
    const bool ok = p.exitStatus() == QProcess::NormalExit
                    && (p.exitCode() == 0 || (program == "mkvmerge" && p.exitCode() == 1));
    if (!ok)
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program), out.constData());
    return ok;
}

// The chapters XML of `chapters` chapters in folder, made when missing; empty when it cannot be.
inline QString XmlFile(const QString &folder, int chapters, int displays)
{
    static std::map<std::pair<QString, std::pair<int, int>>, QString> made;
    QString &path = made[{folder, {chapters, displays}}];
    if (path.isEmpty()) {
        const QString name = folder + QStringLiteral("/c%1x%2.xml").arg(chapters).arg(displays);
        QFile f(name + ".part");
        if (QFile::exists(name)
            || (f.open(QIODevice::WriteOnly) && f.write(ChaptersXml(chapters, displays)) > 0 && f.flush()
                && QFile::rename(f.fileName(), name)))
            path = name;
    }
    return path;
}

// The same chapters with two displays in a Matroska file of mkvmerge's, made when missing.
inline QString MkvFile(const QString &folder, int chapters)
{
    static std::map<std::pair<QString, int>, QString> made;
    QString &path = made[{folder, chapters}];
    if (path.isEmpty()) {
        const QString name = folder + QStringLiteral("/c%1x2.mkv").arg(chapters);
        const QString xml = XmlFile(folder, chapters, 2);
        if (QFile::exists(name)) {
            path = name;
        } else if (!xml.isEmpty()) {
            std::fprintf(stderr, "making %s with mkvmerge ...\n", qPrintable(name));
            if (Run("mkvmerge", {"-q", "-o", name + ".part", "--chapters", xml}) && QFile::rename(name + ".part", name))
                path = name;
        }
    }
    return path;
}

} // namespace manychapters
