/*
 * Builds the proposed path from the source's path and asks the disk only when a tagged name may
 * need a number.
 */
#include "editors/SaveNames.h"

#include <QFileInfo>

QString ForeignSourceSaveName(const QString &source, const QString &ext, const QString &tag)
{
    const QFileInfo info(source);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    // A name such as ".xml" has an empty complete base name, so the whole file name stands in.
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString plain = folder + base + ext;
    if (QFileInfo(plain).absoluteFilePath() != info.absoluteFilePath())
        return plain;
    QString name = folder + base + QLatin1Char('.') + tag + ext;
    for (int n = 2; QFileInfo::exists(name) && n < 1000; ++n)
        name = folder + base + QLatin1Char('.') + tag + QString::number(n) + ext;
    return name;
}
