#pragma once
// The one child-process runner under every tool wrapper: a program and an argument list (never a
// shell), optional merging of standard error into standard output, output read in pieces with
// short waits, and a kill when the cancel token is set.
//
// A runner is used for one run. It may be made and set up on one thread and run on another (the
// tool runs off the window's thread, its results are read on that thread once the run ended):
// the process object is made by Execute, on the thread that runs the tool, and everything after
// it (reading, waiting, killing) happens on that thread.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

enum TProcessOption : unsigned {
    poUsePipes = 1,       // the caller reads the output
    poStderrToOutPut = 2, // standard error goes into the output pipe
    poWaitOnExit = 4,     // Execute returns when the program has ended
};

class TProcessUTF8
{
public:
    TProcessUTF8();
    virtual ~TProcessUTF8();
    TProcessUTF8(const TProcessUTF8 &) = delete;
    TProcessUTF8 &operator=(const TProcessUTF8 &) = delete;

    QString Executable;
    QStringList Parameters;
    QString CurrentDirectory;
    unsigned Options = 0;
    // Set from any thread to stop the run: the read loop kills the program.
    const std::atomic<bool> *CancelToken = nullptr;

    // Starts the program; with poWaitOnExit also waits for its end. false with a message when
    // it could not be started.
    bool Execute(QString &errorText);
    bool Running() const;
    // Bytes waiting in the output pipe (standard output, with standard error when merged).
    qint64 NumBytesAvailable() const;
    QByteArray ReadAvailable();
    // Waits up to ms for output or the program's end; the pause of the reading loops.
    void WaitForOutput(int ms = 10);
    // Reads the output until the program has ended and the pipe is empty; each piece is appended
    // to output and handed to onPiece. A set cancel token kills the program; the answer is then
    // false. Blocks the calling thread.
    bool ReadToEnd(QByteArray &output, const std::function<void(const QByteArray &piece)> &onPiece = {});
    bool WaitForEnd(int ms = -1);
    void Kill();
    // The program's exit code; -1 while running, when it crashed or was killed.
    int ExitCode() const;
    bool WasCancelled() const { return m_cancelled; }

    // Null until Execute.
    QProcess *process() { return m_process.get(); }

private:
    std::unique_ptr<QProcess> m_process;
    bool m_started = false;
    bool m_cancelled = false;
};

// The lines of a program's output: CR LF and lone CR count as line breaks as well.
QStringList SplitOutputLines(const QString &text);

// A tool setting written on the main thread and read by the workers that run the tool.
template <class T>
class TLockedSetting
{
public:
    void Set(const T &value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
    }
    T Get() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

private:
    mutable std::mutex m_mutex;
    T m_value{};
};
