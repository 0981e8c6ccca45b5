/*
 * Decides how a tool is started: through Wine for a Windows program on another system, directly
 * otherwise. WineStart drives the rest: it tests the file, finds Wine, puts the launcher in the
 * cache folder and has the command line built with Unix paths in Windows form. Apart from the
 * launcher file and its lock, nothing is kept between calls.
 */
#include "WineRun.h"
#include "base/Texts.h"

#include "base/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace {

QString QuoteArgument(const QString &argument)
{
    // A backslash before the closing quote would escape it for the usual Windows parsers.
    qsizetype trailing = 0;
    while (trailing < argument.size() && argument.at(argument.size() - 1 - trailing) == QLatin1Char('\\'))
        ++trailing;
    return QLatin1Char('"') + argument + QString(trailing, QLatin1Char('\\')) + QLatin1Char('"');
}

// The launcher comes with the program; it is written once to the cache folder, where Wine can
// run it (Wine reads a Windows program as a file, no execute bit needed).
bool LauncherPath(QString &path, QString &errorText)
{
    // Without the lock, two threads starting tools at once could both find the file missing and
    // write it together.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    QFile resource(QStringLiteral(":/wine/CommandLineStart.exe"));
    if (!resource.open(QIODevice::ReadOnly)) {
        errorText = OwnText(QStringLiteral("CommandLineStart.exe is missing from this build of Morvane."));
        return false;
    }
    const QByteArray bytes = resource.readAll();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                           + QStringLiteral("/Morvane/wine");
    path = folder + QStringLiteral("/CommandLineStart.exe");
    QFile existing(path);
    // The contents are compared, so a launcher left by a different build is replaced; unequal
    // sizes settle it without reading.
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() && existing.readAll() == bytes)
        return true;
    existing.close();
    if (!QDir().mkpath(folder)) {
        errorText = OwnText(QStringLiteral("The folder %1 for Wine's launcher cannot be made.")).arg(folder);
        return false;
    }
    return SaveTextFileBytes(path, bytes, errorText);
}

} // namespace

bool IsWindowsProgram(const QString &path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    if (!path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return f.read(2) == "MZ";
#endif
}

QString WineProgram()
{
    const QString chosen = qEnvironmentVariable(WineEnvironmentVariable);
    if (!chosen.isEmpty()) {
        // A chosen program that is not found gives an empty result, with no fallback to "wine", so
        // WineStart fails with its message.
        if (chosen.contains(QLatin1Char('/')))
            return QFileInfo(chosen).isExecutable() ? chosen : QString();
        return QStandardPaths::findExecutable(chosen);
    }
    return QStandardPaths::findExecutable(QStringLiteral("wine"));
}

QString WindowsPath(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    QString p = path;
    return QStringLiteral("Z:") + p.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString WindowsArgument(const QString &argument)
{
    if (argument.startsWith(QLatin1Char('/')))
        return WindowsPath(argument);
    QString result;
    qsizetype pos = 0;
    for (;;) {
        // For "/a"+"/b" the first round finds quotes at 0 and 3, appends "Z:\a" and goes on at 4;
        // the second copies the + and converts /b. A quote without a partner ends the loop and the
        // rest is copied unchanged.
        const qsizetype open = argument.indexOf(QLatin1Char('"'), pos);
        const qsizetype close = open < 0 ? -1 : argument.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            break;
        result += argument.mid(pos, open + 1 - pos) + WindowsPath(argument.mid(open + 1, close - open - 1))
                  + QLatin1Char('"');
        pos = close + 1;
    }
    return result + argument.mid(pos);
}

QString WindowsCommandLine(const QString &program, const QStringList &arguments)
{
    QString line = QuoteArgument(WindowsPath(program));
    for (const QString &a : arguments) {
        const QString w = WindowsArgument(a);
        line += QLatin1Char(' ');
        // Tested before the blanks: -log="/w/x y.txt" holds a blank too, but outer quotes would
        // break up its own.
        if (w.contains(QLatin1Char('"')))
            line += w;
        else if (w.isEmpty() || w.contains(QLatin1Char(' ')) || w.contains(QLatin1Char('\t')))
            line += QuoteArgument(w);
        else
            line += w;
    }
    return line;
}

bool WineStart(const QString &program, const QStringList &arguments, QString &startProgram,
               QStringList &startArguments, QString &errorText)
{
    if (!IsWindowsProgram(program)) {
        startProgram = program;
        startArguments = arguments;
        return true;
    }
    const QString wine = WineProgram();
    if (wine.isEmpty()) {
        errorText = OwnText(QStringLiteral("%1 is a Windows program and needs Wine, which was not found: install the "
                                   "package \"wine\" or name the Wine program in the environment variable %2."))
                        .arg(program, QString::fromLatin1(WineEnvironmentVariable));
        return false;
    }
    QString launcher;
    if (!LauncherPath(launcher, errorText))
        return false;
    startProgram = wine;
    // The program is made absolute because WindowsPath converts only texts starting with "/". The
    // command line stays one list element, since the launcher accepts exactly one argument.
    startArguments = QStringList{launcher, WindowsCommandLine(QFileInfo(program).absoluteFilePath(), arguments)};
    return true;
}
