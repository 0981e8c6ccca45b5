#include "FakeTool.h"

#include "common/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#include <nlohmann/json.hpp>

FakeToolDir::FakeToolDir(const QString &hint) : m_path(testsupport::makeTempDir(hint)) {}

QString FakeToolDir::binary()
{
    const QString p = QCoreApplication::applicationDirPath() + QStringLiteral("/programs/faketool/faketool");
    return QFileInfo(p).isExecutable() ? p : QString();
}

bool FakeToolDir::install(const QString &name, const QStringList &script)
{
    // The old link has to go first, since QFile::link doesn't overwrite an existing name. With an
    // empty script, a script file written earlier stays in force.
    const QString link = m_path + QLatin1Char('/') + name;
    QFile::remove(link);
    if (!QFile::link(binary(), link))
        return false;
    return script.isEmpty() || setScript(name, script);
}

bool FakeToolDir::setScript(const QString &name, const QStringList &script)
{
    return testsupport::writeFile(m_path + QLatin1Char('/') + name + QStringLiteral(".script"),
                                  script.join(QLatin1Char('\n')).toUtf8() + '\n');
}

QList<QStringList> FakeToolDir::calls(const QString &name) const
{
    QList<QStringList> result;
    const QByteArray log = testsupport::readFile(m_path + QLatin1Char('/') + name + QStringLiteral(".log"));
    // Each line of the log is one run, held as a JSON array of its arguments.
    for (const QByteArray &line : log.split('\n')) {
        if (line.isEmpty())
            continue;
        // A run that is still writing its line is not counted yet.
        const nlohmann::json parsed = nlohmann::json::parse(line.toStdString(), nullptr, false);
        if (!parsed.is_array())
            continue;
        QStringList args;
        for (const auto &a : parsed)
            args << QString::fromStdString(a.get<std::string>());
        result << args;
    }
    return result;
}

TGatedTools::TGatedTools() : m_gate(m_dir.path() + QStringLiteral("/gate"))
{
    for (const char *tool : {"mkvmerge", "mkvextract", "mkvpropedit"})
        m_installed = m_installed
                      && m_dir.install(QString::fromLatin1(tool),
                                       {QStringLiteral("waitfor ") + m_gate,
                                        QStringLiteral("exec ") + testsupport::findTool(QString::fromLatin1(tool))});
    m_watchman = std::thread([this] {
        // 600 naps of 50 ms make the 30 s, and checking m_done between them lets the destructor
        // end the thread after one nap at most.
        for (int i = 0; i < 600 && !m_done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!m_done && !QFileInfo::exists(m_gate)) {
            // Set before the gate file is written, so whoever sees the gate opened here also finds
            // the flag set.
            m_openedByWatchman = true;
            testsupport::writeFile(m_gate, QByteArray());
        }
    });
}

TGatedTools::~TGatedTools()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so it is stopped and joined here.
    m_done = true;
    m_watchman.join();
}

void TGatedTools::Open() const { testsupport::writeFile(m_gate, QByteArray()); }

bool TGatedTools::IsOpen() const { return QFileInfo::exists(m_gate); }

void TGatedTools::Forget(const QString &tool) const
{
    QFile::remove(m_dir.path() + QLatin1Char('/') + tool + QStringLiteral(".log"));
}
