#include "TestSupport.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

#include <cerrno>
#include <unistd.h>

namespace testsupport {

QString sourceDir() { return QStringLiteral(MORVANE_SOURCE_DIR); }

QString makeTempDir(const QString &hint)
{
    QString base = QStringLiteral(MORVANE_TEST_WORK_DIR);
    QString name = (hint.isEmpty() ? QStringLiteral("t") : hint) + QLatin1Char('-')
                   + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(base + QLatin1Char('/') + name);
    return base + QLatin1Char('/') + name;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

bool publishOnce(const QString &tmp, const QString &target)
{
    const int linked = ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData());
    const bool ok = linked == 0 || errno == EEXIST;
    QFile::remove(tmp);
    return ok;
}

QString findTool(const QString &name) { return QStandardPaths::findExecutable(name); }

int runTool(const QString &program, const QStringList &args, QByteArray *out, const QString &workDir,
            int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out)
        *out = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace testsupport
