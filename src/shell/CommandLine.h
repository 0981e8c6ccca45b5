#pragma once
// The command line: file names alone open in the current chapter editor, "-l" and an editor id
// open them in that editor, and "-S" splits chapter files into parts without any window.
// The same object carries a command line that a second start handed over.
#include "sources/LoadSystem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTextStream;
class ISplitChapters;

class TGUIcli
{
public:
    // The process's own parameters: the program path first, then the parameters.
    explicit TGUIcli(const QStringList &processParams);
    ~TGUIcli();
    // A handed-over command line: one entry per line, each ended by a line feed.
    static std::unique_ptr<TGUIcli> FromText(const QString &text);

    int Count = 0;      // number of parameters (index of the last entry of Params)
    QStringList Params; // Params[0] is the program path
    std::unique_ptr<ISplitChapters> Splitter; // made by the split run
};

// The command line of this process, or a handed-over one while it is being opened.
extern TGUIcli *CommandLine;

// One of "mvOGG", "mvMatroska", "mvMTTags", "mvConverter", "mvAVCHD" (exact case).
bool IsEditorId(const QString &text);

// What opening needs of the window side; the editor dispatch and the loader fill these in.
struct TCommandLineTargets
{
    // Shows the editor with this id and makes it the active one.
    std::function<void(const QString &editorId)> ShowEditorByName;
    // Loads the paths (each a folder, a file or paths joined by "|") into the active editor, as
    // one load: what could not be read is said in one box.
    std::function<void(const QStringList &paths)> LoadCommandLinePaths;
    // After the paths: the tree of the opened file takes the keyboard focus, so that the keys
    // work in the window without a click first.
    std::function<void()> FocusOpenedTree;
};
TCommandLineTargets &CommandLineTargets();
void ResetCommandLineTargets();

// The start-up step (keeping CommandLine, running the split for "-S") is the start-up hook
// StartCommandLine (Startup.h).
// The split run; writes its reports to err and answers the exit code: 0 when every file was
// split and every part written whole, SplitPartsNotWhole when they were but do not hold all the
// source holds (each thing said on err), 1 otherwise.
constexpr int SplitPartsNotWhole = 2;
int SplitCommandLine(TGUIcli &commandLine, QTextStream &err);
// Opens the parameters as files.
void OpenCommandLineFiles(const TGUIcli &commandLine);
// Frees CommandLine.
void FreeCommandLine();

// Reads an OGG or multiAVCHD chapter text into list (list.FileName names the file). Other
// chapter formats give no entries; a file of another kind gives leInvalidFormat.
TLoadError LoadTextChapters(TLoadSystem &loader, TSimpleChaps &list);
