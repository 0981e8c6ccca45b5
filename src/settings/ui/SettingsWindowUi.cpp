/*
 * Gives the settings code access to the main window through the ISettingsWindow interface: its
 * geometry and state, the recent-file menu, shortcuts and the editor to show. The adapter has no
 * state of its own and works directly on the global Frm_mrv, so Exists must be true before
 * geometry, captions or editors are touched. MakeSettingsWindow is the way in, as the class itself
 * is local to this unit.
 */
#include "SettingsWindowUi.h"

#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ComponentRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>

namespace {
class TSettingsWindowUi : public ISettingsWindow
{
public:
    bool Exists() const override { return Frm_mrv != nullptr; }
    int Height() const override { return Frm_mrv->height(); }
    int Width() const override { return Frm_mrv->width(); }
    int Left() const override { return Frm_mrv->x(); }
    int Top() const override { return Frm_mrv->y(); }
    // Qt resizes and moves by pairs, so each of these four setters reads the other value back from
    // the window and passes it on unchanged.
    void SetHeight(int value) override { Frm_mrv->resize(Frm_mrv->width(), value); }
    void SetWidth(int value) override { Frm_mrv->resize(value, Frm_mrv->height()); }
    void SetLeft(int value) override { Frm_mrv->move(value, Frm_mrv->y()); }
    void SetTop(int value) override { Frm_mrv->move(Frm_mrv->x(), value); }
    bool IsNormalState() const override
    {
        // The state is a set of flags that may also hold Qt::WindowActive, so the three bits are
        // masked out instead of comparing with Qt::WindowNoState.
        return !(Frm_mrv->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }
    void ShowNormal() override { Frm_mrv->setWindowState(Qt::WindowNoState); }
    // Does not change the window state here; the request is only recorded as -1 in Tag.
    void MarkMaximizeAtShow() override { Frm_mrv->Tag = -1; }

    void SetRecentFileCaptions(const QStringList &captions) override
    {
        const TMainWindowControls &c = Frm_mrv->Controls();
        // The position in this array is the index into captions, so the order must stay 0 to 9.
        QAction *const items[] = {c.Mit_mrv_Editors_OpenFileRecent0, c.Mit_mrv_Editors_OpenFileRecent1,
                                  c.Mit_mrv_Editors_OpenFileRecent2, c.Mit_mrv_Editors_OpenFileRecent3,
                                  c.Mit_mrv_Editors_OpenFileRecent4, c.Mit_mrv_Editors_OpenFileRecent5,
                                  c.Mit_mrv_Editors_OpenFileRecent6, c.Mit_mrv_Editors_OpenFileRecent7,
                                  c.Mit_mrv_Editors_OpenFileRecent8, c.Mit_mrv_Editors_OpenFileRecent9};
        // Stops at the shorter of the list and the ten items. Items past the end of a shorter list
        // keep their text and visibility; an empty caption is what hides one.
        for (int i = 0; i < captions.size() && i < 10; ++i) {
            QAction *item = items[i];
            if (!item)
                continue;
            item->setText(captions.at(i));
            // A click reaches the Editors menu's recent-file handler through the window's binder.
            item->setVisible(!captions.at(i).isEmpty());
        }
    }

    void RefillLanguageBoxes() override {}

    void SetMenuShortcut(const QString &component, bool sideWindow, int qtKey) override
    {
        QAction *action = nullptr;
        if (sideWindow) {
            // The side window is a window of its own; its actions are not in the main registry.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != Frm_mrv)
                    if ((action = top->findChild<QAction *>(component)))
                        break;
        } else {
            // The cast gives null for a component that is not an action, and the call then ends
            // without effect, as it does for an unknown name.
            action = qobject_cast<QAction *>(Frm_mrv->Components().TryFind(component));
        }
        if (!action)
            return;
        // The int holds the key and its modifiers together, for example Qt::CTRL | Qt::Key_S; 0
        // removes the shortcut.
        action->setShortcut(qtKey ? QKeySequence(QKeyCombination::fromCombined(qtKey)) : QKeySequence());
    }

    void ShowEditor(TMorvanes editor) override
    {
        // The area page that holds the editor.
        int page = 0;
        // The page numbers are the same ones TSideBar::action passes to ShowAreaPage. Chapter
        // editors and mvNone fall to the default, page 0.
        switch (editor) {
        case mvDatabase:
            page = 1;
            break;
        case mvBD2mkv:
        case mvDVD2mkv:
            page = 2;
            break;
        case mvMTMenu:
        case mvMTTags:
        case mvMTMultiMKV:
            page = 3;
            break;
        default:
            page = 0;
        }
        Frm_mrv->ShowAreaPage(page);
        // And in it the editor or tool itself, not the area's first one.
        ShowEditorByName(MorvanesName(editor));
    }
};
} // namespace

std::unique_ptr<ISettingsWindow> MakeSettingsWindow() { return std::make_unique<TSettingsWindowUi>(); }
