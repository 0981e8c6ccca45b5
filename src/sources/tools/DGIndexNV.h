#pragma once
// Runs DGIndexNV on a worker thread so the window stays responsive while a video is indexed.
// The thread frees itself when done. OnOutput (after every piece of output) and OnFinished
// (after a run that was started) are called on the thread that made the object, while the
// worker waits; a handler may set Cancel, which kills DGIndexNV at the next pass.
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

void SetDGIndexNVFolder(const QString &folder);
QString DGIndexNVFolder();

class TDGIndexNVThread;
using TDGISynch = std::function<void(TDGIndexNVThread *dgiThread)>;

class TDGIndexNVThread : public QThread
{
    Q_OBJECT
public:
    static constexpr uint StackSize = 4194304;

    // The thread runs once start() is called.
    explicit TDGIndexNVThread(QObject *parent = nullptr);
    ~TDGIndexNVThread() override;

    std::atomic<bool> Cancel{false};
    // DGIndexNV's arguments, filled before start().
    QStringList &Parameters() { return m_parameters; }
    QString Output;
    QString IndexFile;
    QString LastLine;
    // Set when DGIndexNV could not be started (OnFinished is still called).
    QString ErrorText;
    TDGISynch OnFinished;
    TDGISynch OnOutput;

    // The last line of a piece of output, "0" for "Project".
    static QString LastLineOf(const QString &piece);

protected:
    void run() override;

private:
    void synchronize(const TDGISynch &handler);
    QStringList m_parameters;
};
