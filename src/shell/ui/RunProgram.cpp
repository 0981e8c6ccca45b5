#include "DialogsUi.h"
#include "FileDialogRunner.h"
#include "GeometryDump.h"
#include "MainWindow.h"
#include "langtags/LegacyLanguages.h"
#include "model/ui/DesktopOpener.h"
#include "shell/SingleInstance.h"
#include "shell/Startup.h"
#include "sources/MplsChapterNames.h"

#include <QApplication>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#endif

namespace {
// Building the window fills some megabytes of heap one page at a time, and the first touch of
// each page costs the kernel a fault (tens of microseconds on a virtual machine). The heap
// grows in one step instead, and that step asks for large pages where the system gives them on
// request (transparent huge pages set to "madvise"; with "always" it has them anyway, with
// "never" nothing changes).
void prepareStartupHeap()
{
#if defined(__GLIBC__)
    constexpr std::size_t kPad = std::size_t(32) << 20;
    constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
    mallopt(M_TOP_PAD, int(kPad));
    mallopt(M_TRIM_THRESHOLD, int(2 * kPad));
    auto *const before = static_cast<char *>(sbrk(0));
    void *probe[4] = {};
    for (void *&p : probe) {
        p = std::malloc(120 * 1024); // below the size malloc maps on its own
        if (static_cast<char *>(sbrk(0)) != before)
            break;
    }
    auto *const after = static_cast<char *>(sbrk(0));
    for (void *p : probe)
        std::free(p);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#endif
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
    }

    void CreateMainWindow() override
    {
        m_window = std::make_unique<TFrm_mrv>();
        m_dialogs.setParent(m_window.get());
        m_runner = std::make_unique<TToolkitFileDialogRunner>(m_window.get());
        SetFileDialogRunner(m_runner.get());
        // After "Terminate" in the settings-failure dialog the window is never shown.
        if (!TerminateRequested)
            m_window->show();
        MainWindowToFront() = [w = m_window.get()] {
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            w->show();
            w->raise();
            w->activateWindow();
        };
    }

    int RunEventLoop() override { return QApplication::exec(); }

    void DestroyApplication() override
    {
        MainWindowToFront() = nullptr;
        SetFileDialogRunner(nullptr);
        m_dialogs.setParent(nullptr);
        m_runner.reset();
        m_window.reset();
        SetDialogs(nullptr);
        m_app.reset();
    }

private:
    int &m_argc;
    char **m_argv;
    TDialogsUi m_dialogs;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<TFrm_mrv> m_window;
    std::unique_ptr<TToolkitFileDialogRunner> m_runner;
};
} // namespace

int RunProgram(int argc, char **argv)
{
    prepareStartupHeap();
    QStringList params;
    for (int i = 0; i < argc; ++i)
        params.append(QString::fromLocal8Bit(argv[i]));
    TApplicationPlatform platform(argc, argv);
    return RunProgramSequence(params, platform);
}
