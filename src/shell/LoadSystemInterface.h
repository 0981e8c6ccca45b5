#pragma once
// The window's entries into loading (open dialogs, disc folders, drops, command-line paths, the
// clipboard) and the loads into the editors, and the side-window panels the loader fills (frame
// files, disc files). They need the dialogs and the editors, so they live above the load system
// of sources/. Each does nothing until it is built.
#include <QString>
#include <QStringList>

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
    // the edition editionIndex.
    virtual void ReloadFile(const QString &file, int editionIndex) {}
    // Tags files (tags XML, Matroska files) into the tags editor.
    virtual void LoadTags(const QStringList &files, bool append) {}
    virtual void ReloadTagsFile(const QString &file) {}
    virtual void LoadSingleTagsFile(const QString &file) {}
    virtual void OpenFiles(bool append) {}
    virtual void OpenDiscFolder(bool append) {}
    virtual void LoadDroppedFiles(const QStringList &paths, const TDropTarget &target) {}
    virtual void LoadCommandLinePath(const QString &path) {}
    virtual void LoadFromClipboard(bool append) {}
    // A flat list (a disc title of the disc-files panel) into the active chapter editor as a
    // loaded file goes; the converter takes it over (list then null), the others copy it.
    // Blu-ray lists are made with MplsNameStyleFor(ActiveEditor) (sources/FlatListImport.h).
    virtual void HandOverList(std::unique_ptr<TSimpleChaps> &list, bool append) {}
    // Stops a running load of several files before its next file.
    virtual void CancelLoad() {}
    virtual bool LoadRunning() const { return false; }
};

// The side window: its frame-files and disc-files panels show what a load queued.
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
};

// The disc-file lists of the disc-files panel.
class IDisc_Files
{
public:
    virtual ~IDisc_Files() = default;
    // The next entries the panel loads go into the current tab.
    virtual void SetAppend(bool append) {}
};
