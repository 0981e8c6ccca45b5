// bdfixture TARGET: copies the disc of discfix::BlurayRoot into TARGET (which must not exist
// yet) and adds 00802.mpls, a second playlist of both clips, so the disc has two segment maps
// for a multi-edition run. Exits 1 with the reason when the media tools failed.
#include "common/DiscFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bdfixture TARGET\n");
        return 2;
    }
    const QString target = QDir(args[1]).absolutePath();
    if (QFileInfo::exists(target)) {
        std::fprintf(stderr, "%s exists\n", qPrintable(target));
        return 2;
    }
    QString log;
    const QString root = discfix::BlurayRoot(&log);
    if (root.isEmpty()) {
        std::fprintf(stderr, "no disc: %s\n", qPrintable(log));
        return 1;
    }
    // The BDMV folder only: the cache's lock and marks stay behind.
    QDirIterator files(root + QStringLiteral("/BDMV"), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString from = files.next();
        const QString to = target + from.mid(root.size());
        if (!QDir().mkpath(QFileInfo(to).path()) || !QFile::copy(from, to)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(from));
            return 1;
        }
    }
    const QString playlists = target + QStringLiteral("/BDMV/PLAYLIST/");
    if (!QFile::copy(playlists + QStringLiteral("00800.mpls"), playlists + QStringLiteral("00802.mpls"))) {
        std::fprintf(stderr, "no 00800.mpls in %s\n", qPrintable(root));
        return 1;
    }
    std::printf("%s\n", qPrintable(target));
    return 0;
}
