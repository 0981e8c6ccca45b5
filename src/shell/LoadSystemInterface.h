#pragma once
// The window's entries into loading (open dialogs, disc folders, drops, command-line paths, the
// clipboard) and the loads into the editors, and the side-window panels the loader fills (frame
// files, disc files). They need the dialogs and the editors, so they live above the load system
// of sources/. Each does nothing until it is built.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TSimpleChaps;

// The control under the mouse at a drop: its component name (a label of a labelled field gives
// the field's name), or the chapter tree of an editor tab (made at run time, without a name).
struct TDropTarget
{
    QString Name;
    bool TabTree = false;
};

// Dynamic property that marks the tree view of an editor tab as a drop target of its own.
inline constexpr const char *TabTreeProperty = "mvTabTree";

class ILoadSystem
{
public:
    virtual ~ILoadSystem() = default;
    // Chapter files into the active chapter editor; with append into its current tab.
    virtual void LoadFiles(const QStringList &files, bool append) {}
    virtual void LoadSingleFile(const QString &file) {}
    // The file again into the current tab (the caller emptied it); for Matroska chapters only
    // the edition editionIndex. then runs when the load has ended (at once, unless a tool reads
    // the file off the window's thread), also when it was not started.
    virtual void ReloadFile(const QString &file, int editionIndex, std::function<void()> then = {})
    {
        if (then)
            then();
    }
    // Tags files (tags XML, Matroska files) into the tags editor.
    virtual void LoadTags(const QStringList &files, bool append) {}
    virtual void ReloadTagsFile(const QString &file, std::function<void()> then = {})
    {
        if (then)
            then();
    }
    virtual void LoadSingleTagsFile(const QString &file) {}
    virtual void OpenFiles(bool append) {}
    virtual void OpenDiscFolder(bool append) {}
    virtual void LoadDroppedFiles(const QStringList &paths, const TDropTarget &target) {}
    virtual void LoadCommandLinePath(const QString &path) { LoadCommandLinePaths({path}); }
    // Several paths of a command line as one load (one box for what could not be read).
    virtual void LoadCommandLinePaths(const QStringList &paths) {}
    virtual void LoadFromClipboard(bool append) {}
    // A flat list (a disc title of the disc-files panel) into the active chapter editor as a
    // loaded file goes; the converter takes it over (list then null), the others copy it.
    // Blu-ray lists are made with MplsNameStyleFor(ActiveEditor) (sources/FlatListImport.h).
    virtual void HandOverList(std::unique_ptr<TSimpleChaps> &list, bool append) {}
    // The tree of the active editor's current tab takes the keyboard focus once the load under
    // way has ended, at once when none runs (files opened from the command line).
    virtual void FocusTreeAfterLoad() {}
    // Stops a running load of several files before its next file.
    virtual void CancelLoad() {}
    virtual bool LoadRunning() const { return false; }
};

class QObject;
class TMatroska_Parser;

// The seven panels of the side window, one visible at a time.
enum TSidePanel {
    spDiscFiles,
    spFrameFiles,
    spSegmentLinking,
    spFavorites,
    spCutJoin,
    spTabManagement,
    spDiscTitleProfiles
};

// What the segment-linking panel hands back after it closed: start and end of the chosen
// chapter (HH:MM:SS.nnnnnnnnn; Start empty when nothing was chosen), a note for the status
// line, the segment UID the caller set before, and the play time of the file last read.
struct TSegmentLinkHandOver
{
    QString Start;
    QString End;
    QString Message;
    QString SegmentUID;
    QString Duration;
};

// The side window: a modal window beside the main window. The frame-files and disc-files
// panels show what a load queued; editors open the segment-linking and favourites panels as
// pickers and read the results after the call returns. Other features show their panel with
// ShowPanel, give it icon and caption and run it with ShowModal.
class IFrm_DFF
{
public:
    virtual ~IFrm_DFF() = default;
    // onlyShow false: take the new queue / files (scan, then show or load them); true: show
    // the panel as it stands.
    virtual void ShowFrameFiles(bool onlyShow) {}
    // keepPage: neither switch the page nor show the window (playlists are shown next).
    virtual void ShowDVDFiles(const QStringList &ifoFiles, bool onlyShow, bool keepPage) {}
    virtual void ShowBlurayFiles(const QStringList &playlists, bool onlyShow) {}
    // The chapters of `file` to link to (duration in ns; parser: the file as the built-in
    // reader parsed it, none on the mkvextract route); onlyShow shows those read before.
    virtual void ShowSegmentLinking(const QString &file, bool onlyShow, qint64 duration, TMatroska_Parser *parser) {}
    virtual TSegmentLinkHandOver &SegmentLink()
    {
        static TSegmentLinkHandOver none;
        return none;
    }
    // True once a file's chapters were read for linking.
    virtual bool HasLinkedChapters() const { return false; }
    // The favourites of a category (a TFavoriteTextType); the choice is left in the store.
    virtual void ShowFavorites(int category) {}

    virtual void ShowPanel(TSidePanel panel) {}
    virtual TSidePanel VisiblePanel() const { return spDiscFiles; }
    // Icon from the main window's 16-pixel images.
    virtual void SetPanelIcon(int imageIndex) {}
    virtual void SetCaption(const QString &caption) {}
    // Shows the window modally (returns when it closed); nothing while it is shown already.
    virtual void ShowModal() {}
    virtual void CloseWindow() {}
    // The tab-management tree (VST_TabManagement, a QTreeView without a model of its own).
    virtual QObject *TabManagementTree() const { return nullptr; }
    // Key actions of the tab-management panel ("Delete Tab(s)", "Compare Tabs") and of the
    // title-profile panel go to the feature that owns the panel.
    virtual void SetPanelKeyAction(TSidePanel panel, std::function<void(const QString &action)> run) {}
};

// The disc-file lists of the disc-files panel.
class IDisc_Files
{
public:
    virtual ~IDisc_Files() = default;
    // The next entries the panel loads go into the current tab.
    virtual void SetAppend(bool append) {}
};
