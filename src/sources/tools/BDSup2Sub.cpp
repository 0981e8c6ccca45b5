/*
 * Holds the BDSup2Sub settings behind one mutex, builds the command line from them and judges the
 * forced-caption report. The setters depend on their order: SetBDSup2SubFolder may switch the jar
 * form on, and a later SetBDSup2SubUseJar overrides that. Prepare works on one copy of the
 * settings, so a change made meanwhile cannot mix two states in a run.
 */
#include "BDSup2Sub.h"

#include "base/RegEx.h"

#include <QFileInfo>

#include <mutex>

namespace {

struct TBDSup2SubSettings
{
    QString folder;
    QString javaFolder;
    QString toolCommand;
    bool useJar = false;
};

std::mutex g_bdsup2subMutex;
TBDSup2SubSettings g_bdsup2subSettings;

TBDSup2SubSettings settings()
{
    // The copy is made under the lock; callers then use it without holding the mutex.
    std::lock_guard<std::mutex> lock(g_bdsup2subMutex);
    return g_bdsup2subSettings;
}

} // namespace

void SetBDSup2SubFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_bdsup2subMutex);
    if (folder == g_bdsup2subSettings.folder)
        return;
    g_bdsup2subSettings.folder = folder;
    if (QFileInfo(folder + QStringLiteral("/BDSup2Sub.jar")).isFile()) {
        g_bdsup2subSettings.useJar = true;
        // Takes the Java folder known so far; if that one is set later, SetJavaFolder rebuilds the
        // command.
        g_bdsup2subSettings.toolCommand = g_bdsup2subSettings.javaFolder + QStringLiteral("/java");
    }
}

void SetJavaFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_bdsup2subMutex);
    if (folder == g_bdsup2subSettings.javaFolder)
        return;
    g_bdsup2subSettings.javaFolder = folder;
    if (g_bdsup2subSettings.useJar)
        g_bdsup2subSettings.toolCommand = folder + QStringLiteral("/java");
}

void SetBDSup2SubUseJar(bool value)
{
    std::lock_guard<std::mutex> lock(g_bdsup2subMutex);
    g_bdsup2subSettings.useJar = value;
}

QString BDSup2SubFolder() { return settings().folder; }
QString JavaFolder() { return settings().javaFolder; }
QString BDSup2SubToolCommand() { return settings().toolCommand; }
bool BDSup2SubUseJar() { return settings().useJar; }

bool TBDSup2Sub::Prepare(bool capture, QString &errorText)
{
    const TBDSup2SubSettings s = settings();
    // Without the jar form no program path is ever stored: the native program is looked for
    // in the BDSup2Sub folder under the name the settings page shows for it.
    Executable = s.useJar ? s.toolCommand : s.folder + QStringLiteral("/BDSup2Sub");
    if (s.useJar) {
        // These two go in front because java passes whatever follows the jar on to the program.
        Parameters.insert(0, QStringLiteral("-jar"));
        Parameters.insert(1, s.folder + QStringLiteral("/BDSup2Sub.jar"));
    }
    if (capture)
        Options |= poUsePipes | poStderrToOutPut;
    else
        Options |= poWaitOnExit;
    return Execute(errorText);
}

bool ParseForcedCaptions(const QString &output, bool markedLines)
{
    // Eighteen digits can match but toInt holds 32 bits: 3000000000 fails to convert, counts as 0
    // and gives false.
    TRegEx forced(QStringLiteral("Detected ([0-9]{1,18}) forced captions\\."));
    if (!forced.exec(output))
        return false;
    bool ok = false;
    int count = forced.group(1).toInt(&ok);
    if (!ok)
        count = 0;
    if (count <= 0)
        return false;
    TRegEx line(markedLines ? QStringLiteral("#[<>] ([0-9]{1,18}) ") : QStringLiteral("# ([0-9]{1,18})"));
    int lines = 0;
    // Stops at the first line beyond the count: with 2 forced captions reported, the third match
    // answers true.
    for (bool m = line.exec(output); m; m = line.execNext())
        if (++lines > count)
            return true;
    return false;
}
