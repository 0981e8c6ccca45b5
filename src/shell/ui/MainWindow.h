#pragma once
// The main window: every editor, tool, the database, the disc converters and the settings
// are pages of it. It builds its layout in code (pages/), registers every named component
// in its registry and keeps no behaviour beyond its window events: each handler forwards to
// the shell or to the feature object that owns the control.
#include "ComponentRegistry.h"
#include "MainWindowControls.h"
#include "base/Texts.h"
#include "pages/Pages.h"
#include "shell/LoadSystemInterface.h"
#include "shell/Startup.h"

#include <QMainWindow>

#include <memory>

class QMenu;
class QAction;
class TStatusBar;
class TPageControl;
class TFileDialog;
class TEventBinder;
class TBindingTable;
class TCaptionPass;

class TFrm_mrv : public QMainWindow, public IMainWindowSetup, public IFontTarget
{
    Q_OBJECT
public:
    // Builds the layout, stores itself in Frm_mrv and runs the creation event (the window
    // builder of the feature objects) unless `runCreateEvent` is false.
    explicit TFrm_mrv(bool runCreateEvent = true);
    ~TFrm_mrv() override;

    // The pages' controls, typed: Frm_mrv->Pages().ChapEdits.SpB_mV_FiBa_Open_Files.
    const TMainWindowPages &Pages() const { return m_pages; }
    // The window's own components (menus, actions, popup menus, image lists, dialogs).
    const TMainWindowControls &Controls() const { return m_controls; }

    // Look-up by name, for names held as data (key bindings, the settings binder); a name that
    // is not registered is a fault (see TComponentRegistry).
    template <class T = QObject> T *Component(const QString &name) const
    {
        return m_registry.Get<T>(name);
    }
    QObject *FindComponent(const QString &name) const { return m_registry.Find(name); }
    TComponentRegistry &Components() { return m_registry; }
    const TComponentRegistry &Components() const { return m_registry; }

    // Set by the close request; the resize event then does nothing.
    bool Closing = false;
    // -1 asks for the window to be maximised at its next showing.
    int Tag = 0;

    // IMainWindowSetup
    void PrepareForEditors() override;
    void SetChapEditsMinimumWidth(int width) override;
    void ProcessPendingEvents() override;
    int ChapEditsSplitterLeft() const override;
    void SetChapEditsSplitterLeft(int left) override;
    void HoldCaptions(bool hold) override;

    // IFontTarget: every control takes the font name; sizes and styles stay.
    void ApplyFontName(const QString &name) override;

    // Window events.
    void FormCreate();
    bool FormCloseQuery();
    void FormResize();
    void FormShow();
    // target: the control under the mouse (DropTargetAt).
    void FormDropFiles(const QStringList &paths, const TDropTarget &target = {});
    // The enabled control at a window position as the loader routes drops: the nearest named
    // ancestor (a label stands for the field it labels), or an editor tab's tree.
    TDropTarget DropTargetAt(const QPoint &pos) const;

    // Shows the window at start, with its stored place and size brought whole onto the usable area
    // of a screen (shell/WindowPlacement.h): before it shows, and once more as soon as the window
    // manager's frame is known.
    void ShowOnScreen();

    // Shows an area page (stand-in for the side bar's choice until the bars take it).
    void ShowAreaPage(int index);

    // The binder of every component event to its handler (the window's own events too: close
    // request, resize, show and dropped files come through it).
    TEventBinder &Binder() { return *m_binder; }
    // Which component events each handler serves, for this window alone (the current table
    // while the window lives, see EventBindings).
    TBindingTable &Bindings() { return *m_bindings; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    // Escape stops a running load of several files before its next file.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildLayout();
    void buildMainMenu();
    void buildActions();
    void buildPopupMenus();
    void buildNonVisual();
    void placeOnScreen();
    QMenu *addMenu(QWidget *parent, const QString &name, const QString &caption);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);
    QAction *addSeparator(QMenu *menu, const QString &name = QString());

    TComponentRegistry m_registry;
    TCaptionPass *m_captionPass = nullptr;
    TMainWindowPages m_pages;
    TMainWindowControls m_controls;
    TEventBinder *m_binder = nullptr;
    std::unique_ptr<TBindingTable> m_bindings;
};

extern TFrm_mrv *Frm_mrv;

// The one entry of the program: start-up, event loop, exit. Returns the exit code.
int RunProgram(int argc, char **argv);
