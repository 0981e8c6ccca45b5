#include "DGIndexNV.h"

#include "ProcessUTF8.h"

#include <QStringDecoder>

namespace {
TLockedSetting<QString> g_folder;
} // namespace

void SetDGIndexNVFolder(const QString &folder) { g_folder.Set(folder); }

QString DGIndexNVFolder() { return g_folder.Get(); }

TDGIndexNVThread::TDGIndexNVThread(QObject *parent) : TWorkerThread(parent) {}

TDGIndexNVThread::~TDGIndexNVThread() = default;

QString TDGIndexNVThread::LastLineOf(const QString &piece)
{
    QStringList lines = SplitOutputLines(piece);
    // A final line break ends the last line; it does not start another one.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const QString last = lines.isEmpty() ? QString() : lines.last();
    return last == QLatin1String("Project") ? QStringLiteral("0") : last;
}

void TDGIndexNVThread::SetCutJoinRun(const QString &videoFiles, const QString &workFolder, bool hidden)
{
    IndexFile = workFolder + QStringLiteral("/DGIndexNV.dgi");
    m_parameters = {QStringLiteral("-i"), videoFiles, QStringLiteral("-o"), IndexFile,
                    hidden ? QStringLiteral("-h") : QStringLiteral("-e")};
}

void TDGIndexNVThread::Work()
{
    // Made here: the process belongs to the thread that reads it.
    TProcessUTF8 process;
    process.Executable = DGIndexNVFolder() + QStringLiteral("/DGIndexNV.exe");
    process.Parameters = m_parameters;
    process.Options = poUsePipes | poStderrToOutPut;
    process.CancelToken = CancelToken();
    QString err;
    if (!process.Execute(err)) {
        // The dialog waits for OnFinished; a run that could not start still ends there.
        ErrorText = err;
        return;
    }
    QByteArray all;
    // One decoder for the whole run: a character split between two reads stays whole.
    QStringDecoder decoder(QStringConverter::Utf8);
    process.ReadToEnd(all, [this, &decoder](const QByteArray &bytes) {
        const QString piece = decoder.decode(bytes);
        Output += piece;
        if (OnOutput)
            Post([this, line = LastLineOf(piece)] {
                LastLine = line;
                OnOutput(this);
            });
    });
}

void TDGIndexNVThread::WorkDone()
{
    if (OnFinished)
        Post([this] { OnFinished(this); });
}
