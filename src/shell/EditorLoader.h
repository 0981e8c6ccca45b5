#pragma once
// Loads files into the editors: every route from a chapter file to the active chapter editor,
// tags files into the tags editor, and the entries that fill the list of files (open dialogs,
// disc folders, drops, command-line paths, the clipboard). The readers live in the load system
// of sources/ (Loader); this object adds the editors, the dialogs and the report of a load.
//
// A load of several files takes one file per event-loop turn, so the window stays alive, shows
// the progress in the status line and can be cancelled between files; one file loads at once.
// A file read by a tool (mkvextract, mkvmerge) is read off the window's thread: the load waits
// for it and goes on with the next file when it has ended; Stop (or CancelLoad) ends it.
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "sources/LoadSystem.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TMTX;
class TSourceFPS;
class TToolRunControl;

class TEditorLoader : public QObject, public ILoadSystem
{
public:
    TEditorLoader();
    ~TEditorLoader() override;

    // The readers and the options the settings fill (the global LoadSystem points at it).
    TLoadSystem Loader;
    // The control under the mouse at the last drop.
    TDropTarget DropTarget;

    // Set by the window: the clipboard's text, and the busy cursor around long work.
    std::function<QString()> ClipboardText;
    std::function<void(bool busy)> SetBusy;
    // Called when a load has ended (reported or cancelled).
    std::function<void()> OnLoadFinished;

    void LoadFiles(const QStringList &files, bool append) override;
    // Loads Loader.Files.
    void LoadFile(bool append);
    void LoadSingleFile(const QString &file) override;
    void ReloadFile(const QString &file, int editionIndex, std::function<void()> then = {}) override;
    void LoadTags(const QStringList &files, bool append) override;
    void LoadTagsFile(bool append);
    void ReloadTagsFile(const QString &file, std::function<void()> then = {}) override;
    void LoadSingleTagsFile(const QString &file) override;
    void OpenFiles(bool append) override;
    void OpenDiscFolder(bool append) override;
    void LoadDroppedFiles(const QStringList &paths, const TDropTarget &target) override;
    void LoadCommandLinePaths(const QStringList &paths) override;
    void LoadFromClipboard(bool append) override;
    void HandOverList(std::unique_ptr<TSimpleChaps> &list, bool append) override { HandOver(list, append, ActiveEditor); }
    void FocusTreeAfterLoad() override;
    void CancelLoad() override;
    bool LoadRunning() const override { return m_run != nullptr; }

    // A flat list into the active chapter editor as a loaded file does (the disc-files panel
    // uses it too). The list stays the caller's unless the converter took it (then null).
    void HandOver(std::unique_ptr<TSimpleChaps> &list, bool append, TMorvanes editor);

    // The report text of a load's problem lists (headings by dialogs text number).
    struct TProblems
    {
        QStringList UnsupportedFiles, UnsupportedFormats, NoContent, InternalErrors;
        void AddInternal(const QString &name, const QString &error);
        bool IsEmpty() const;
        QString Text(int unsupportedFormatsHeading, int noContentHeading) const;
    };

private:
    struct TRun;
    // A load of Loader.Files; `problems`: what the entry found unreadable before, said with the
    // load's own.
    void StartFiles(bool tags, bool append, TMorvanes editor, const TProblems &problems = {});
    void Start(std::unique_ptr<TRun> run);
    void Step();
    void ProcessChapterFile(TRun &run, const QString &file);
    bool ShowOpenTab(TRun &run, const QString &file, TMorvanes editor);
    void ProcessTagsFile(TRun &run, const QString &file);
    void LoadMatroskaFile(TRun &run, const QString &file, const QString &name);
    void MatroskaFileExtracted(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok, qint64 playTime);
    void LoadMP4File(TRun &run, const QString &file, const QString &name);
    void MP4FileRead(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok);
    void TagsFileExtracted(TRun &run, const QString &file, const QString &name, TMTX &runner, bool ok);
    // A tags file's XML read into a tab (error: the tab's word), and a file without tags.
    void TagsXmlOutcome(TRun &run, const QString &file, const QString &name, const QString &error);
    void NoTagsIn(TRun &run, const QString &file, const QString &name);
    // Reads file with a tool off the window's thread: the run waits (Step goes on when it has
    // ended), and then goes on with the file on this thread, unless Stop ended it. false when
    // another run holds the file (a problem of the load then).
    // Makes the tab the run reads into (its Target) the current one again; false when it was
    // closed meanwhile (or the editor could not show it).
    static bool showTarget(const TRun &run);
    bool ReadWithTool(TRun &run, const QString &tool, const QString &file, std::function<void(TToolRunControl &)> work,
                      std::function<void(TRun &run)> then);
    void Resume();
    void HandOverRead(TRun &run, const QString &file, std::unique_ptr<TSimpleChaps> list, TLoadError answer);
    // The converter holds one list, which a new one replaces: its unsaved edits are asked about
    // before, once per load. false: the user kept them, and nothing of the load reaches it.
    bool ConverterMayTake();
    static void AddNotes(TRun &run, const QString &name, const QStringList &notes);
    void Finish();
    // The box of a load's problems (tags: the tags editor's). The notes of the files that were
    // loaded, of this load and of an earlier one whose word the status line still shows, are
    // named in the box and stay on the status line after it.
    void ShowProblems(const TRun &run, const QString &text);
    void ShowNotes(const QString &lead, const QStringList &notes, bool beep);
    void AddRecentFile(const QString &file);
    void Busy(bool on);
    static QString refusedText();

    std::unique_ptr<TRun> m_run;
    std::unique_ptr<TSourceFPS> m_ownSourceFps;
    // The notes the status line shows, with the text it shows them in.
    QStringList m_shownNotes;
    QString m_shownNotesText;
};
