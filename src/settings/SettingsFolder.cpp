/*
 * Picks the folder for the user's files: the program's folder is probed for a writable settings
 * file, and the per-user configuration folder is the fallback. Folders come back with a closing
 * slash, so a file name can be appended directly.
 */
#include "SettingsFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}
} // namespace

QString ChooseSettingsFolder(const QString &programFolder, const QString &userFolder)
{
    const QFileInfo ini(withSlash(programFolder) + QStringLiteral("Morvane.ini"));
    // The empty test is needed because withSlash turns an empty folder into "/", and the probe
    // would then look in the root directory.
    if (!programFolder.isEmpty() && ini.isFile() && ini.isWritable())
        return withSlash(programFolder);
    return withSlash(userFolder);
}

QString UserSettingsFolder()
{
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) +
           QStringLiteral("Morvane/");
}

QString SettingsFolder(const QString &programFolder)
{
    const QString folder = ChooseSettingsFolder(programFolder, UserSettingsFolder());
    QDir().mkpath(folder);
    return folder;
}
