#pragma once
// Start-up and shutdown order: the program block, the window builder that makes every
// long-lived feature object, the settings-failure dialog, the relayout on resize and the
// exit order. Window work is reached through IMainWindowSetup, the platform (application
// object, main window, event loop) through IProgramPlatform, so the order runs and is
// tested without widgets.
#include <QString>
#include <QStringList>
#include <csignal>
#include <functional>

class TFrm_mrv;

// What the builder and the relayout need from the main window.
class IMainWindowSetup
{
public:
    virtual ~IMainWindowSetup() = default;
    // Hides the tabs of the area page controls, sizes the database top pages, sends the
    // bars' focus buttons behind their parents and places the two Matroska-tool panels.
    virtual void PrepareForEditors() = 0;
    virtual void SetChapEditsMinimumWidth(int width) = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual int ChapEditsSplitterLeft() const = 0;
    virtual void SetChapEditsSplitterLeft(int left) = 0;
    // While held, a language switch leaves the captions as they are; the caller applies them
    // once when it is done (ReapplyCaptions).
    virtual void HoldCaptions(bool hold) { (void)hold; }
};

// The replaceable steps of other shell units: the command line, the single instance and the
// tab management (whose default does nothing until it lands).
struct TStartupHooks
{
    // True when the "-S" split ran and the program must end. Gets the program path and
    // the parameters. By default: keeps the command line and, when the first parameter is
    // exactly "-S", runs SplitCommandLine.
    std::function<bool(const QStringList &params)> StartCommandLine;
    // The split run of the command line (without window, base object or text tables);
    // answers the program's exit code.
    std::function<int(const QStringList &params)> SplitCommandLine;
    // True when the parameters went to a running instance and the program must end. Gets
    // the folder that holds the single-instance marker. Runs before the application object
    // (a hand-over needs no display).
    std::function<bool(const QStringList &params, const QString &programFolder)> CheckSingleInstance;
    // Starts the channel's server once the application object exists (when the check chose
    // this instance to serve).
    std::function<void()> ServeSingleInstance;
    // Why the instance runs without the channel; shown in the status line once the window
    // exists.
    std::function<QString()> SingleInstanceNote;
    // Opens the parameters as files once the window exists.
    std::function<void(const QStringList &params)> OpenCommandLineFiles;
    // Exit code of the single-instance, command-line and tab-management units.
    std::function<void()> FreeUniqueServer;
    std::function<void()> FreeCommandLine;
    std::function<void()> FreeTabManagement;
};

TStartupHooks &StartupHooks();
void ResetStartupHooks();

// The application object, the main window and the event loop.
class IProgramPlatform
{
public:
    virtual ~IProgramPlatform() = default;
    virtual void CreateApplication() = 0;
    // Makes the main window; its creation runs CreateEditors.
    virtual void CreateMainWindow() = 0;
    virtual int RunEventLoop() = 0;
    // A SIGTERM, SIGHUP or SIGINT was taken (it ends every event loop, also that of a box at
    // the start); which one, for the exit code.
    virtual bool TerminateSignalled() const { return false; }
    virtual int TerminateSignal() const { return SIGTERM; }
    // Once the window shows: what an earlier run of the program left unfinished is offered back
    // (OfferKeptMatroskaCopies).
    virtual void OfferLeftovers() {}
    // Ends the window and the application object after the exit code ran.
    virtual void DestroyApplication() = 0;
};

// Program block. `params` holds the program path first, then the parameters. An empty
// `programFolder` means the executable's folder. Returns the exit code.
int RunProgramSequence(const QStringList &params, IProgramPlatform &platform,
                       const QString &programFolder = QString());

// Window builder, run by the main window's creation while Frm_mrv already refers to it.
void CreateEditors(IMainWindowSetup &window, TFrm_mrv *form);

// The question after the settings file could not be read: "Continue" (in English) or
// "Terminate"; true for "Terminate", which is also what Escape and the window's close give:
// nothing runs and nothing is written.
bool SettingsFailureTerminates(const QString &errorText);

// Set by "Terminate" of the settings-failure dialog: no editors, no files, no event loop.
extern bool TerminateRequested;

// Relayout on resize (not after the close request).
void MainFormResize(IMainWindowSetup &window);
// Minimum left edge of the chapter-edit splitter and minimum width of the editors' area.
constexpr int ChapEditsMinimumLeft = 430;

// Close request of the main window: saves the settings; the close is always allowed.
bool MainFormCloseQuery(bool &closing);
// The end by a signal takes the close's way without its questions: every tool run is stopped and
// waited for (what it changed is put back, its hand-over files go), the disc runs are cancelled.
void EndRunsForSignal();
// The copies kept of Matroska files that mkvpropedit was writing into when the program ended
// (killed): one the file still matches goes without a word, one whose file differs is offered
// back, one whose file is gone or another is said on the status line (the copy stays).
void OfferKeptMatroskaCopies();

// Exit code of the program's units, in their order.
void FinalizeUnits();
