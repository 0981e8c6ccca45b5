#include "ProcessUTF8.h"
#include "base/Texts.h"

#include "WineRun.h"
#include "base/WorkerThread.h"

#include <QProcessEnvironment>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

TProcessUTF8::TProcessUTF8() = default;

TProcessUTF8::~TProcessUTF8()
{
    // A program still running when its runner goes away is not left behind as an orphan
    // writing into a pipe nobody reads.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

bool TProcessUTF8::Execute(QString &errorText)
{
    // A Windows tool goes through Wine; everything else starts as it is.
    QString program;
    QStringList arguments;
    if (!WineStart(Executable, Parameters, program, arguments, errorText))
        return false;
    // Made here, on the thread that runs the tool and waits for it (see the header).
    m_process = std::make_unique<QProcess>();
    if (program != Executable) {
        // Wine's own diagnostics would land in the merged output the wrappers parse.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("WINEDEBUG")))
            env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        m_process->setProcessEnvironment(env);
    }
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    if (!CurrentDirectory.isEmpty())
        m_process->setWorkingDirectory(CurrentDirectory);
    if (Options & poStderrToOutPut)
        m_process->setProcessChannelMode(QProcess::MergedChannels);
    else if (Options & poUsePipes)
        m_process->setProcessChannelMode(QProcess::SeparateChannels);
    else
        // Nobody reads the output: let it go to our own output instead of filling a pipe.
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);

    // A tool ends with the program: killed (or ended by a signal) the program leaves no tool
    // running on alone. The signal comes when the thread that started the tool ends, and every
    // runner waits for its tool on that thread. A program that ended before the child got that
    // far has handed the child to another parent already: it ends at once.
    const pid_t parent = ::getpid();
    m_process->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    TWorkerThread::BeforeChildProcessStart();
    m_process->start(QIODevice::ReadOnly);
    if (!m_process->waitForStarted(-1)) {
        errorText = m_process->errorString();
        if (errorText.isEmpty())
            errorText = OwnText(QStringLiteral("Cannot start %1")).arg(Executable);
        return false;
    }
    m_started = true;
    if (Options & poWaitOnExit) {
        // Waits in short steps so that a cancel request still ends the program.
        while (!m_process->waitForFinished(10)) {
            if (m_process->state() == QProcess::NotRunning)
                break;
            if (CancelToken && CancelToken->load()) {
                Kill();
                break;
            }
        }
    }
    return true;
}

bool TProcessUTF8::Running() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 TProcessUTF8::NumBytesAvailable() const
{
    return m_process ? m_process->bytesAvailable() : 0;
}

QByteArray TProcessUTF8::ReadAvailable()
{
    return m_process ? m_process->readAll() : QByteArray();
}

void TProcessUTF8::WaitForOutput(int ms)
{
    // Returns early when output arrives or the program ends (its last output is then buffered).
    if (Running())
        m_process->waitForReadyRead(ms);
}

bool TProcessUTF8::ReadToEnd(QByteArray &output, const std::function<void(const QByteArray &)> &onPiece)
{
    if (!m_process)
        return false;
    for (;;) {
        if (CancelToken && CancelToken->load()) {
            Kill();
            return false;
        }
        if (m_process->bytesAvailable() > 0) {
            const QByteArray piece = m_process->readAll();
            output += piece;
            if (onPiece)
                onPiece(piece);
            continue;
        }
        if (m_process->state() == QProcess::NotRunning)
            break;
        WaitForOutput(10);
    }
    return true;
}

bool TProcessUTF8::WaitForEnd(int ms)
{
    if (!Running())
        return true;
    return m_process->waitForFinished(ms);
}

void TProcessUTF8::Kill()
{
    m_cancelled = true;
    if (Running()) {
        m_process->kill();
        m_process->waitForFinished(-1);
    }
}

int TProcessUTF8::ExitCode() const
{
    if (!m_started || Running() || m_cancelled)
        return -1;
    if (m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

QStringList SplitOutputLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}
