#include "DialogsUi.h"
#include "FileDialogRunner.h"
#include "GeometryDump.h"
#include "MainWindow.h"
#include "ShownTextSweep.h"
#include "base/ProgramHeap.h"
#include "base/ShownTexts.h"
#include "langtags/LegacyLanguages.h"
#include "model/ui/DesktopOpener.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "sources/MplsChapterNames.h"

#include <QApplication>
#include <QSocketNotifier>
#include <memory>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SIGTERM (a logout, a kill), SIGHUP and SIGINT take the close's way without its questions:
// every run is stopped and waited for, what its tool changed is put back and its hand-over files
// go, and then the event loop ends. The handler only writes the signal into a pipe the window's
// thread watches; a second signal ends the program at once.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_terminatePipe[2] = {-1, -1};
// Set once the loop took such a signal: the start does not begin a new loop after a box it ended.
bool g_terminateTaken = false;
int g_terminateSignal = SIGTERM;

void OnTerminateSignal(int signal)
{
    for (const int s : kEndSignals)
        ::signal(s, SIG_DFL);
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_terminatePipe[1], &byte, 1);
}

std::unique_ptr<QSocketNotifier> WatchTerminateSignal()
{
    if (g_terminatePipe[0] < 0 && ::pipe2(g_terminatePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_terminatePipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [n = notifier.get()] {
        char byte = 0;
        while (::read(g_terminatePipe[0], &byte, 1) > 0)
            g_terminateSignal = byte;
        if (g_terminateTaken)
            return;
        g_terminateTaken = true;
        n->setEnabled(false);
        EndRunsForSignal();
        QCoreApplication::exit(128 + g_terminateSignal);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndSignals)
        sigaddset(&action.sa_mask, s);
    action.sa_flags = SA_RESTART;
    for (const int s : kEndSignals)
        ::sigaction(s, &action, nullptr);
    return notifier;
}

class TApplicationPlatform : public IProgramPlatform
{
public:
    TApplicationPlatform(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

    void CreateApplication() override
    {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setApplicationName(QStringLiteral("Morvane"));
        SetDialogs(&m_dialogs);
        InstallDesktopDocumentOpener();
        // Blu-ray chapter-name files name their language by a three-letter code.
        Ttnmt_Parser::LanguageConverter = [](const QString &code) { return LanguageToBCP47(code); };
        StartGeometryDumpFromEnvironment();
        WatchShownTextsFromEnvironment();
        SweepShownWindowTextsFromEnvironment();
        m_terminate = WatchTerminateSignal();
    }

    void CreateMainWindow() override
    {
        m_window = std::make_unique<TFrm_mrv>();
        m_dialogs.setParent(m_window.get());
        m_runner = std::make_unique<TToolkitFileDialogRunner>(m_window.get());
        SetFileDialogRunner(m_runner.get());
        // After "Terminate" in the settings-failure dialog the window is never shown.
        if (!TerminateRequested)
            m_window->ShowOnScreen();
        MainWindowToFront() = [w = m_window.get()] {
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        };
    }

    void OfferLeftovers() override { OfferKeptMatroskaCopies(); }
    int RunEventLoop() override { return QApplication::exec(); }
    bool TerminateSignalled() const override { return g_terminateTaken; }
    int TerminateSignal() const override { return g_terminateSignal; }

    void DestroyApplication() override
    {
        MainWindowToFront() = nullptr;
        SetFileDialogRunner(nullptr);
        m_dialogs.setParent(nullptr);
        m_runner.reset();
        m_window.reset();
        SetDialogs(nullptr);
        m_terminate.reset();
        m_app.reset();
    }

private:
    int &m_argc;
    char **m_argv;
    TDialogsUi m_dialogs;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<TFrm_mrv> m_window;
    std::unique_ptr<TToolkitFileDialogRunner> m_runner;
    std::unique_ptr<QSocketNotifier> m_terminate;
};
} // namespace

int RunProgram(int argc, char **argv)
{
    PrepareProgramHeap();
    QStringList params;
    for (int i = 0; i < argc; ++i)
        params.append(QString::fromLocal8Bit(argv[i]));
    TApplicationPlatform platform(argc, argv);
    return RunProgramSequence(params, platform);
}
