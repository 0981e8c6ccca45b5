/*
 * Carries out a command line kept as a list of parameters, either by splitting chapter files
 * without a window or by opening paths in an editor. The split run checks its options before the
 * first file, then takes the files one after another with one shared splitter and turns what went
 * wrong into lines on err and an exit code. Opening picks the editor first and loads the paths
 * after it, through a set of replaceable functions that get their defaults on first access.
 */
#include "CommandLine.h"
#include "base/Texts.h"

#include "EditorDispatch.h"
#include "FeatureServices.h"
#include "LoadSystemInterface.h"
#include "MorvaneBase.h"
#include "base/RegEx.h"
#include "base/TextFiles.h"
#include "editors/SplitChaptersInterface.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QTextStream>

// "morvane.commandline.info=true" in QT_LOGGING_RULES shows what the opening hands on.
Q_LOGGING_CATEGORY(lcCommandLine, "morvane.commandline", QtWarningMsg)

TGUIcli *CommandLine = nullptr;

namespace {
TCommandLineTargets g_targets;
bool g_targetsReady = false;

// The lambdas ask Features() at the time of the call, so a load system registered later is still
// used, and without one the call does nothing.
void setDefaultTargets(TCommandLineTargets &t)
{
    t.ShowEditorByName = [](const QString &id) { ShowEditorByName(id); };
    t.LoadCommandLinePaths = [](const QStringList &paths) {
        if (ILoadSystem *loader = Features().LoadSystem)
            loader->LoadCommandLinePaths(paths);
    };
    t.FocusOpenedTree = [] {
        if (ILoadSystem *loader = Features().LoadSystem)
            loader->FocusTreeAfterLoad();
    };
}

// A whole decimal number (an optional sign, digits only).
bool readWholeNumber(const QString &text, int &value)
{
    bool ok = false;
    // toInt gives 0 for text it cannot read, so value is overwritten on failure too; callers must
    // look at the result first.
    value = text.trimmed().toInt(&ok);
    return ok;
}

// Index of the first parameter equal to the option, case ignored; -1 when absent.
int findOption(const QStringList &params, const QString &option)
{
    for (int i = 0; i < params.size(); ++i)
        if (params.at(i).compare(option, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// These options take the parameter after them as their value. The file list after "-i" skips both,
// so an option with a value that is not named here would end up among the files.
bool isValueOption(const QString &text)
{
    return text.compare(QLatin1String("--new-name"), Qt::CaseInsensitive) == 0
           || text.compare(QLatin1String("--edition-nr"), Qt::CaseInsensitive) == 0;
}

// Digits that do not fit a chapter number count as no number.
int chapterNumber(const QString &digits)
{
    bool ok = false;
    const int value = digits.toInt(&ok);
    return ok ? value : -1;
}
} // namespace

TGUIcli::TGUIcli(const QStringList &processParams)
    : Count(int(processParams.size()) - 1), Params(processParams)
{
    // An empty list would make Count -1. One blank program path keeps Params[0] valid and Count at
    // 0, the index of the last entry.
    if (Params.isEmpty()) {
        Params.append(QString());
        Count = 0;
    }
}

TGUIcli::~TGUIcli() = default;

std::unique_ptr<TGUIcli> TGUIcli::FromText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The last line ends with a line feed too: the piece after it is no line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Lines ended by CR LF still carry the CR after the split, and it would become part of the
    // file name.
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return std::make_unique<TGUIcli>(lines);
}

bool IsEditorId(const QString &text)
{
    static const QStringList ids = {QStringLiteral("mvOGG"), QStringLiteral("mvMatroska"),
                                    QStringLiteral("mvMTTags"), QStringLiteral("mvConverter"),
                                    QStringLiteral("mvAVCHD")};
    return ids.contains(text);
}

TCommandLineTargets &CommandLineTargets()
{
    // Targets assigned by a caller survive later calls, because the defaults go in only once.
    if (!g_targetsReady) {
        setDefaultTargets(g_targets);
        g_targetsReady = true;
    }
    return g_targets;
}

void ResetCommandLineTargets()
{
    setDefaultTargets(g_targets);
    g_targetsReady = true;
}

void FreeCommandLine()
{
    // Clearing the pointer makes a second call harmless, since deleting null does nothing.
    delete CommandLine;
    CommandLine = nullptr;
}

TLoadError LoadTextChapters(TLoadSystem &loader, TSimpleChaps &list)
{
    return loader.LoadTextChapters(list);
}

int SplitCommandLine(TGUIcli &cl, QTextStream &err)
{
    const QStringList &p = cl.Params;
    // "-S", mode, value and one file make four parameters, so the indexes 2, 3 and 4 exist below.
    if (cl.Count < 4) {
        err << "Usage: -S x-chapters|individual|by-parts VALUE [--new-name NAME] [--edition-nr N] "
               "[-i FILE...] FILE\n";
        err.flush();
        return 1;
    }
    // The splitter belongs to cl and outlives this call, so its results can still be read
    // afterwards.
    cl.Splitter = CreateSplitChapters();
    ISplitChapters &splitter = *cl.Splitter;
    splitter.SetSave(true);

    const QString mode = p.at(2);
    const QString value = p.at(3);
    if (mode == QLatin1String("x-chapters")) {
        int x = 0;
        // A part holds at least 2 chapters: a smaller number is refused, not taken as 2.
        if (!readWholeNumber(value, x) || x < 2) {
            err << "x-chapters needs a whole number of 2 or more, not \"" << value << "\".\n";
            err.flush();
            return 1;
        }
        splitter.SetXChaps(x);
    } else if (mode == QLatin1String("individual")) {
        splitter.SetMode(smIndividual);
        // Each run of digits is a split point, whatever stands between them: "3,7 12" gives 3, 7
        // and 12.
        TRegEx re(QStringLiteral("(\\d+)"));
        for (bool ok = re.exec(value); ok; ok = re.execNext())
            splitter.AddSplitPoint(chapterNumber(re.group(1)));
    } else if (mode == QLatin1String("by-parts")) {
        splitter.SetMode(smByParts);
        // "1-4,5-" gives the ranges (1, 4) and (5, 0), where 0 stands for a missing end. A lone
        // "7" has no hyphen and adds nothing.
        TRegEx re(QStringLiteral("((\\d+)\\-(\\d*))"));
        for (bool ok = re.exec(value); ok; ok = re.execNext())
            splitter.AddRange(chapterNumber(re.group(2)),
                              re.group(3).isEmpty() ? 0 : chapterNumber(re.group(3)));
    } else {
        // No mode is set here and the run goes on with the splitter as it was created; the message
        // alone does not change the exit code.
        err << "Unknown split mode \"" << mode << "\": splitting after every 5 chapters.\n";
    }

    const int nameAt = findOption(p, QStringLiteral("--new-name"));
    if (nameAt >= 0) {
        if (nameAt + 1 >= p.size()) {
            err << "--new-name needs a name.\n";
            err.flush();
            return 1;
        }
        splitter.SetNewName(p.at(nameAt + 1));
    }
    // Editions count from 1 on the command line, but the splitter gets the number less one, so the
    // default hands over 0.
    int editionNumber = 1;
    const int editionAt = findOption(p, QStringLiteral("--edition-nr"));
    if (editionAt >= 0) {
        if (editionAt + 1 >= p.size() || !readWholeNumber(p.at(editionAt + 1), editionNumber)) {
            err << "--edition-nr needs a whole number.\n";
            err.flush();
            return 1;
        }
    }

    QStringList files;
    const int filesAt = findOption(p, QStringLiteral("-i"));
    if (filesAt >= 0) {
        // The options may also follow "-i"; they and their values are no files.
        for (int i = filesAt + 1; i < p.size(); ++i) {
            // With "-i a.txt --new-name X b.txt" the loop takes a.txt and b.txt; the extra step
            // passes over X.
            if (isValueOption(p.at(i))) {
                ++i;
                continue;
            }
            files.append(p.at(i));
        }
    } else {
        files.append(p.last());
    }
    if (files.isEmpty()) {
        err << "-i needs the files after it.\n";
        err.flush();
        return 1;
    }

    int exitCode = 0;
    std::unique_ptr<TLoadSystem> loader;
    for (const QString &file : files) {
        // The splitter gathers failures and notes over the whole run. Remembering the counts keeps
        // one file's report from repeating those before it: with 2 failures before and 3 after,
        // only index 2 is printed.
        const qsizetype failuresBefore = splitter.WriteFailures().size();
        const qsizetype notesBefore = splitter.PartNotes().size();
        bool split = false;
        QString problem;
        const QString special = SpecialFileReason(file);
        if (!special.isEmpty()) {
            problem = special;
        } else if (const QString lost = LostNameBytesReason(file); !lost.isEmpty()) {
            problem = lost;
        } else if (!QFileInfo(file).isFile()) {
            problem = OwnText(QStringLiteral("the file does not exist"));
        } else if (QFileInfo(file).suffix().toLower() == QLatin1String("xml")) {
            split = splitter.SplitXmlFile(file, editionNumber - 1);
            if (!split && (splitter.ResultCode() == srcUnreadableXml || splitter.ResultCode() == srcUnwritableValue))
                problem = splitter.ErrorText();
        } else {
            // One loader serves the text files of the run; it is not made when there are only XML
            // files.
            if (!loader)
                loader = std::make_unique<TLoadSystem>();
            TSimpleChaps list;
            list.FileName = file;
            const TLoadError read = LoadTextChapters(*loader, list);
            if (read == leOK && list.Count() > 0)
                split = splitter.SplitSimpleChaps(list);
            else if (read == leLoading)
                problem = list.ErrorText;
            else if (read != leOK || (list.Format != cfOGG_txt && list.Format != cfmultiAVCHD_txt))
                problem = OwnText(QStringLiteral("no OGG or multiAVCHD chapter text"));
        }
        // A file that was not split must get a reason here, because only a non-empty problem is
        // printed and sets the exit code.
        if (!split && problem.isEmpty()) {
            switch (splitter.ResultCode()) {
            case srcNoEdition: problem = OwnText(QStringLiteral("no such edition")); break;
            default:
                problem = splitter.ErrorText().isEmpty() ? OwnText(QStringLiteral("too few chapters to split up"))
                                                         : splitter.ErrorText();
                break;
            }
        }
        if (!problem.isEmpty()) {
            err << file << ": not split: " << problem << "\n";
            exitCode = 1;
        }
        const QList<TSplitWriteFailure> failures = splitter.WriteFailures();
        for (qsizetype i = failuresBefore; i < failures.size(); ++i) {
            err << failures.at(i).FileName << ": not written: " << failures.at(i).ErrorText << "\n";
            exitCode = 1;
        }
        // Parts that do not hold what the source holds are said, as the window's note says it.
        const QStringList notes = splitter.PartNotes();
        // A failure outranks a note: 2 is set only while the code is still 0, whereas a later
        // failure replaces 2 by 1.
        for (qsizetype i = notesBefore; i < notes.size(); ++i) {
            err << file << ": " << notes.at(i) << "\n";
            if (exitCode == 0)
                exitCode = SplitPartsNotWhole;
        }
    }
    err.flush();
    return exitCode;
}

void OpenCommandLineFiles(const TGUIcli &cl)
{
    TCommandLineTargets &t = CommandLineTargets();
    const QStringList &p = cl.Params;
    if (cl.Count < 1)
        return;
    int first = 1;
    if (p.at(1) != QLatin1String("-l")) {
        // An active chapter or tag editor takes the files itself; from any other page the Matroska
        // editor is shown first.
        switch (ActiveEditor) {
        case mvMatroska: case mvOGG: case mvAVCHD: case mvConverter: case mvMTTags: break;
        default:
            qCInfo(lcCommandLine).noquote() << "editor" << "mvMatroska";
            t.ShowEditorByName(QStringLiteral("mvMatroska"));
            break;
        }
    } else {
        // An unknown or absent id opens nothing, even if file names follow.
        if (cl.Count < 2 || !IsEditorId(p.at(2)))
            return;
        qCInfo(lcCommandLine).noquote() << "editor" << p.at(2);
        t.ShowEditorByName(p.at(2));
        // In "morvane -l mvOGG a.txt" the program path is index 0, so the files start at index 3.
        first = 3;
    }
    QStringList paths;
    for (int i = first; i <= cl.Count && i < p.size(); ++i) {
        qCInfo(lcCommandLine).noquote() << "open" << p.at(i);
        paths << p.at(i);
    }
    const bool opened = !paths.isEmpty();
    if (opened)
        t.LoadCommandLinePaths(paths);
    // The focus moves after the load, as the tree belongs to the opened file. This target may be
    // empty; the two used above are called without a check and must be set.
    if (opened && t.FocusOpenedTree)
        t.FocusOpenedTree();
}
