// Feeds arbitrary bytes to the playlist parser at all three reading depths.
#include "model/SimpleChapters.h"
#include "sources/MplsParser.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString file = [] {
        // The parser reads files; a memory-backed folder keeps that cheap.
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                         : QDir::tempPath();
        const QString dir = base + QStringLiteral("/morvane_fuzz_mpls_%1/BDMV/PLAYLIST")
                                                   .arg(QString::number(qint64(::getpid())));
        QDir().mkpath(dir);
        static const QString top = dir.chopped(int(qstrlen("/BDMV/PLAYLIST")));
        std::atexit([] { QDir(top).removeRecursively(); });
        return dir + QStringLiteral("/00001.mpls");
    }();
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    TmplsParser items(file);
    items.ParsePlayItemsOnly();
    TmplsParser chapters(file);
    if (chapters.ParseChapters()) {
        chapters.ChaptersToStrings({QStringLiteral("0"), QStringLiteral("2")});
        chapters.BuildChapters();
        chapters.LastChapterNearEnd = size & 1;
        TSimpleChaps list;
        LoadMplsChapters(chapters, list, TMplsNameStyle(size % 4));
    }
    TmplsParser full(file);
    if (full.ParseForBD2mkv()) {
        QString rate;
        full.GetVideoFrameRate(rate, true);
        full.GetClipList(0);
        full.ChaptersToStrings({QStringLiteral("1")});
    }
    return 0;
}
