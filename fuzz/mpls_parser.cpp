// Feeds arbitrary bytes to the playlist parser at all three reading depths.
#include "model/SimpleChapters.h"
#include "sources/MplsParser.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh folder per run (removed at exit): no name another user could prepare.
    static QTemporaryDir top;
    // The lambda runs on the first input only; later inputs reuse its path, and a folder that
    // cannot be made aborts instead of passing silently.
    static const QString file = [] {
        const QString dir = top.filePath(QStringLiteral("BDMV/PLAYLIST"));
        if (!top.isValid() || !QDir().mkpath(dir))
            abort();
        return dir + QStringLiteral("/00001.mpls");
    }();
    {
        // The inner block closes the file, which flushes it, before a parser opens it; Truncate
        // drops the tail of a longer earlier input.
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
        // The length picks both options, so they are tied: size 7 gives true and style 3, while
        // even sizes give false with style 0 or 2.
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
