#pragma once
// The side window (Frm_DFF): one modal window with seven panels, one visible at a time. It
// owns its component registry (every named control of every panel), the window-wide rules
// (sizes per panel, bar hover colours, the exit action, the key dispatch) and the panels'
// controllers, which live beside it (DiscFilesPanel, FrameFilesPanel, SegmentLinkingPanel,
// FavoritesPanel).
#include "base/SharedEnums.h"
#include "base/Texts.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlSet.h"
#include "shell/ui/Controls.h"

#include <QDialog>
#include <QHash>
#include <QTreeView>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
class TPageBuilder;
class TDiscFilesPanel;
class TFrameFilesPanel;
class TSegmentLinkingPanel;
class TFavoritesPanel;

#define SIDE_WINDOW_CONTROLS(X) \
    X(TPanel, Pan_DiscFiles) \
    X(TPanel, Pan_FrameFiles) \
    X(TPanel, Pan_SegmentLinking) \
    X(TPanel, Pan_Favorites) \
    X(TPanel, Pan_Cut_Join) \
    X(TPanel, Pan_TabManagement) \
    X(QTreeView, VST_TabManagement) \
    X(TPanel, Pan_DiscTitleProfiles) \
    X(QAction, Act_Exit)

MORVANE_CONTROL_SET(TSideWindowControls, SIDE_WINDOW_CONTROLS)

class TFrm_DFF : public QDialog, public IFrm_DFF
{
    Q_OBJECT
public:
    TFrm_DFF();
    ~TFrm_DFF() override;

    // Width rules of the window.
    static constexpr int DesignWidth = 600;
    static constexpr int DesignHeight = 440;
    static constexpr int WideWidth = 700;

    TComponentRegistry &Components() { return m_registry; }
    const TComponentRegistry &Components() const { return m_registry; }
    const TSideWindowControls &Controls() const { return m_controls; }
    TDiscFilesPanel &DiscPanel() { return *m_disc; }
    TFrameFilesPanel &FramePanel() { return *m_frames; }
    TSegmentLinkingPanel &SegLinkPanel() { return *m_segLink; }
    TFavoritesPanel &FavoritesPanel() { return *m_favorites; }
    TImageList &Images(int size);

    // Page of the disc-files panel (none before one was chosen).
    TDiscType DiscKind = dtNone;

    // Runs the window modally; tests replace it (the default is exec()).
    std::function<void()> RunModal;
    // The action bound to a key for a component and sub-component of the key bindings; set by
    // the composition root (empty: no key dispatch).
    std::function<QString(const QString &component, const QString &subComponent, const QKeyEvent &event)> FindKeyAction;

    // IFrm_DFF
    void ShowFrameFiles(bool onlyShow) override;
    void ShowDVDFiles(const QStringList &ifoFiles, bool onlyShow, bool keepPage) override;
    void ShowBlurayFiles(const QStringList &playlists, bool onlyShow) override;
    void ShowSegmentLinking(const QString &file, bool onlyShow, qint64 duration, TMatroska_Parser *parser) override;
    TSegmentLinkHandOver &SegmentLink() override { return m_link; }
    bool HasLinkedChapters() const override;
    void ShowFavorites(int category) override;
    void ShowPanel(TSidePanel panel) override;
    TSidePanel VisiblePanel() const override { return m_visible; }
    void SetPanelIcon(int imageIndex) override;
    void SetCaption(const QString &caption) override { setWindowTitle(caption); }
    // A caption of the tables, in the language of the moment from now on.
    void SetCaption(const TLangText &caption);
    void ShowModal() override;
    void CloseWindow() override;
    QObject *TabManagementTree() const override { return m_controls.VST_TabManagement; }
    void SetPanelKeyAction(TSidePanel panel, std::function<void(const QString &action)> run) override;

    // The exit action: the favourites panel's exit (which saves first), else close.
    void Act_ExitExecute();
    // The panel of a value.
    TPanel *PanelOf(TSidePanel panel) const;
    // Marks a bar button so that it takes the hover colours (the button sits alone on its
    // holder panel "Pan_" + name).
    void HookBarButton(TSpeedButton *button);
    // Paints a bar panel and its holders in the bar colours.
    void PaintBar(TPanel *bar);
    // A panel's button bar made: painted, its buttons hooked, and each listed button's hint
    // (component text number).
    void SetUpBar(TPanel *bar, const QList<QPair<TSpeedButton *, int>> &hints);
    // Key dispatch over every focusable control made so far.
    void HookKeys();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    bool dispatchKey(QObject *watched, QKeyEvent *event);

    TComponentRegistry m_registry;
    TSideWindowControls m_controls;
    std::unique_ptr<TImageList> m_iml16, m_iml24, m_iml32, m_iml48;
    std::unique_ptr<TPageBuilder> m_builder;
    TDiscFilesPanel *m_disc = nullptr;
    TFrameFilesPanel *m_frames = nullptr;
    TSegmentLinkingPanel *m_segLink = nullptr;
    TFavoritesPanel *m_favorites = nullptr;
    TSidePanel m_visible = spDiscFiles;
    TSegmentLinkHandOver m_link;
    QHash<int, std::function<void(const QString &)>> m_panelKeys;
    bool m_modal = false;
};

// The one side window while it exists.
extern TFrm_DFF *Frm_DFF;

// Makes the side window for the feature factories.
IFrm_DFF *MakeSideWindow();
