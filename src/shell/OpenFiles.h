#pragma once
// The one record of the files the tabs of every editor hold. Two rules live here and nowhere
// else: one file, one tab (opening a file a tab holds shows that tab, whatever the file is
// called: a link, another spelling of its path), and a save over what a tab never saw asks
// first (another tab or program wrote the file since the tab read it).
//
// Each tab holds its file through a TTabFile of its own, made with the tab and gone with it; the
// record is the set of them. A file is known by its identity (SameFile); a Matroska file is held
// part by part, its Chapters by a chapters tab and its Tags by a tags tab, so the two never take
// each other's save for a change.
#include "sources/TabStamp.h"

#include <QString>

#include <functional>
#include <optional>

class IChapterEditor;

// Which part of a file the tabs of an editor hold: a Matroska file's Chapters or Tags, else the
// whole file.
using TPartOfFile = std::function<TStampedPart(const QString &file)>;

class TTabFile
{
public:
    // `editor` is the one whose tab this is (the record answers per editor).
    TTabFile(const IChapterEditor *editor, TPartOfFile partOf);
    ~TTabFile();
    TTabFile(const TTabFile &) = delete;
    TTabFile &operator=(const TTabFile &) = delete;

    const IChapterEditor *Editor() const { return m_editor; }
    // The tab's identity for what comes back to it later (a read a tool ran): never reused, so a
    // tab closed meanwhile is not mistaken for another (TabFileOfId).
    quint64 Id() const { return m_id; }
    // The file the tab holds; empty for none.
    const QString &File() const { return m_stamp.File; }
    // The file as the tab last read or wrote it.
    const TTabStamp &Stamp() const { return m_stamp; }
    // Whether the tab holds `file` (any name of it).
    bool Holds(const QString &file) const;
    // Tabs of the editor that hold this tab's file, this one included (copies of a tab).
    int TabsOfFile() const;

    // The tab's content is what `file` holds now (a load, a reload, a feature that filled the
    // tab together with its file). A label that is no absolute path (a new tab's caption)
    // names no file: the tab then holds none.
    void Read(const QString &file);
    // A copy of a tab holds its file as the source read it: whichever saves second is asked.
    void CopyOf(const TTabFile &source);
    // The tab holds no file (emptied).
    void Drop();

    // Before the tab writes `file`: when it is the tab's own file and something else wrote it
    // since the tab read it, asks, naming the file. Answers what the save may replace, for the
    // writer (SaveTextFile's over, TMTX::WriteOver): the file as this check saw it, before the
    // question, so that a save of another program while the question shows is not replaced.
    // None: the user keeps the file (the status line says so). Another file is the caller's to
    // ask about (overwrite warning, what a Matroska file holds); for it too the answer is the
    // file as it is now. First of all, a file a tool run works on (sources/tools/ToolRun.h) is
    // refused in words: none.
    std::optional<TSaveOver> MayWrite(const QString &file) const;
    // After the tab wrote `file`: it holds it as it is now, and is the tab an open of the file
    // shows. A file the tab did not hold before is taken from every other tab that held it
    // (of any editor, the same part): those hold no file from now on (Released), and the status
    // line says so after what the save said.
    void Wrote(const QString &file);

    // Set by the editor: another tab (or the converter) wrote over the tab's file, which the tab
    // no longer shows: the tab is to show that it holds no file.
    std::function<void()> Released;

private:
    friend class TOpenFileRecord;
    const IChapterEditor *m_editor;
    const quint64 m_id;
    TPartOfFile m_partOf;
    TTabStamp m_stamp;
    // When the tab last read or wrote its file: of several tabs of one file, the latest is the
    // one an open shows.
    quint64 m_touched = 0;
};

// The tab of that identity; none once it was closed.
const TTabFile *TabFileOfId(quint64 id);

// The tab of `editor` that holds `file` (of several, the one that read or wrote it last); none
// when no tab of the editor does.
const TTabFile *TabOfFile(const IChapterEditor *editor, const QString &file);

// Every tab of `editor` that holds `file` holds none from now on (Released): it keeps what it
// shows, and the file is read into a new tab.
void LetTabsOfFileGo(const IChapterEditor *editor, const QString &file);

// For a feature that wrote `file` anew and shows it in a tab (a disc run's chapters and tags, the
// multi-MKV job's): the page of the tab of `editor` that holds the file, shown and emptied to be
// filled again, when it holds no changes of the user's; -1 when no tab holds it, or when the
// tab holds changes: that tab keeps them without the file (LetTabsOfFileGo), and the feature
// makes a new tab for the file.
int TabToFillAnew(IChapterEditor &editor, const QString &file);

// After a writer without a tab of its own (the converter) wrote `file`: every tab that held the
// file holds none now, and the status line says so.
void FileWrittenOutsideTabs(const QString &file);

// After the program wrote `file` anywhere (every writer's path tells: TellFileWritten, heard here
// on the window's thread): a tab whose part of it changed since the tab read it still holds it,
// so that an open of the file shows that tab and offers to read the file again, and a save from
// it asks; the status line says so, naming the file.
void FileWrittenElsewhere(const QString &file);
QString ShownAsItWasText(const QString &file);

// What the status line adds when tabs lost their file to a save.
QString TabsReleasedText();
