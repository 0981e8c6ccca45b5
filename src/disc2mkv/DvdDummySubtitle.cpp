/*
 * Supplies the empty subtitle pair at the default path. ProvideDummySubtitle works out the second
 * file's name from the first and writes only when the path equals DefaultDummySubtitle.
 */
#include "DvdDummySubtitle.h"

#include "base/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString DefaultDummySubtitle()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Morvane/DVD/dummy.idx");
}

bool ProvideDummySubtitle(const QString &idx, QString &errorText)
{
    errorText.clear();
    // Cuts four characters, so "dummy.idx" gives "dummy.sub"; idx has to end in a three-letter
    // extension.
    const QString sub = idx.left(idx.size() - 4) + QStringLiteral(".sub");
    if (QFileInfo(idx).isFile() && QFileInfo(sub).isFile())
        return true;
    if (idx != DefaultDummySubtitle()) {
        errorText = QFileInfo(idx).isFile() ? sub : idx;
        return false;
    }
    if (!QDir().mkpath(QFileInfo(idx).absolutePath())) {
        errorText = QFileInfo(idx).absolutePath();
        return false;
    }
    // Both files are written even if one exists, so a half-finished pair is completed by the next
    // call.
    for (const auto &[target, source] : {std::pair{idx, QStringLiteral(":/data/disc2mkv/dummy.idx")},
                                         std::pair{sub, QStringLiteral(":/data/disc2mkv/dummy.sub")}}) {
        QFile f(source);
        if (!f.open(QIODevice::ReadOnly)) {
            errorText = source;
            return false;
        }
        if (!SaveTextFileBytes(target, f.readAll(), errorText))
            return false;
    }
    return true;
}
