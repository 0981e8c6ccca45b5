/*
 * Routes menu commands, tab actions, keys and editor changes to whichever editor is active.
 * ActiveEditor decides the target: handlers look up the editor object, the tab view or the feature
 * service for it and do nothing when there is none. Closing and clearing tabs ask about unsaved
 * changes before the editor acts. Changes to Matroska files go another way: the files are chosen
 * in a dialog, written one by one in a tool run and reported when the run ends. Menu states,
 * captions, tab menu entries and wheel targets are worked out as plain values for the views to
 * apply.
 */
#include "EditorDispatch.h"

#include "ChapterEditorInterface.h"
#include "ControlServices.h"
#include "FeatureServices.h"
#include "FileDialogs.h"
#include "LoadSystemInterface.h"
#include "MessageDialogs.h"
#include "MkvToolNixResult.h"
#include "StatusBar.h"
#include "TabManagement.h"
#include "UnsavedTabs.h"
#include "base/Texts.h"
#include "database/DatabaseInterface.h"
#include "disc2mkv/Disc2mkvInterface.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "settings/SettingsInterface.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QFileInfo>

#include <algorithm>

// Called by ApplyFeatureTool while the split tool is active; left empty, applying that tool does
// nothing.
std::function<void(bool andExit)> ApplySplitChapsHook;

namespace {
// The views are kept as plain pointers and are not deleted here. Whoever registers one must
// register null before the view goes away, or later menu updates and tab commands would reach a
// dead object.
IEditorMenusView *g_menus = nullptr;
QHash<int, ITabControlView *> g_tabViews;
// The page a left press on the tabs took up; -1 when none.
int g_dragPage = -1;

bool isChapterEditorArea(TMorvanes e) { return e == mvMatroska || e == mvOGG || e == mvAVCHD || e == mvConverter; }
// Not the same set as the chapter editor area: the converter belongs to that area but has no tabs,
// while the tag editor has tabs but lies outside it.
bool isTreeTabEditor(TMorvanes e) { return e == mvMatroska || e == mvOGG || e == mvAVCHD || e == mvMTTags; }

// The active tab editor with tabs (not the converter); none otherwise.
IChapterEditor *activeTabEditor() { return isTreeTabEditor(ActiveEditor) ? ChapterEditorOf(ActiveEditor) : nullptr; }

// Looks up the tabs through ActiveEditor, so editor must be the object of the active editor. An
// index of -1, as currentTab() gives without a view, is refused by the range check.
void closeTab(IChapterEditor *editor, int index)
{
    ITabControlView *tabs = TabControlView(ActiveEditor);
    if (!editor || !tabs || index < 0 || index >= tabs->Count())
        return;
    if (!ConfirmDiscardTabs(*editor, {index}))
        return;
    // The count is read before the page goes, so the editor learns how many tabs there were
    // including this one.
    editor->CloseTab(index, tabs->Count());
}

// Left of the current page (false, false), right of it (true, false) or all (true, true),
// after the question about the changed ones among them.
void closeTabs(IChapterEditor *editor, bool right, bool all)
{
    ITabControlView *tabs = TabControlView(ActiveEditor);
    if (!editor || !tabs)
        return;
    // The page list serves only the question; the editor gets the flags and finds the pages
    // itself, so both must mean the same set. With page 2 current out of 5, left means 0 and 1,
    // right means 3 and 4.
    const int current = tabs->Current();
    QList<int> pages;
    for (int i = 0; i < tabs->Count(); ++i)
        if (all || (right ? i > current : i < current))
            pages.append(i);
    if (!ConfirmDiscardTabs(*editor, pages))
        return;
    editor->CloseTabs(right, all);
}

int currentTab()
{
    ITabControlView *tabs = TabControlView(ActiveEditor);
    return tabs ? tabs->Current() : -1;
}
} // namespace

// The numbers are keys into the component texts of the language. 0 means that the editor has no
// caption, and EditorWindowCaption then gives an empty text instead of looking one up.
int EditorCaptionTextId(TMorvanes editor)
{
    switch (editor) {
    case mvMatroska: return 12;
    case mvOGG: return 13;
    case mvAVCHD: return 14;
    case mvConverter: return 11;
    case mvDatabase: return 247;
    case mvBD2mkv: return 512;
    case mvDVD2mkv: return 511;
    case mvMTMenu: return 355;
    case mvMTTags: return 246;
    case mvMTMultiMKV: return 795;
    case mvSettings: return 341;
    default: return 0;
    }
}

QString EditorWindowCaption(TMorvanes editor)
{
    const int id = EditorCaptionTextId(editor);
    return id ? QStringLiteral("Morvane(rev1.31) - ") + LangComponentText(id) : QString();
}

bool IsTabEditor(TMorvanes editor) { return isChapterEditorArea(editor) || editor == mvMTTags; }

// Builds the whole menu state from the editor alone, without touching a menu. The Visible, TextIds
// and Images tables are keyed by menu item name and are filled for tab editors only; for the other
// editors they stay empty.
TEditorMenuState EditorMenuState(TMorvanes editor)
{
    TEditorMenuState s;
    s.WindowCaption = EditorWindowCaption(editor);
    switch (editor) {
    case mvMatroska: case mvOGG: case mvAVCHD: case mvConverter: s.MorvaneImage = 55; break;
    case mvDatabase: s.MorvaneImage = 56; break;
    case mvBD2mkv: case mvDVD2mkv: s.MorvaneImage = 78; break;
    case mvSettings: s.MorvaneImage = 77; break;
    default: s.MorvaneImage = 0; break;
    }
    if (IsTabEditor(editor)) {
        s.EditorsMenuVisible = true;
        const bool conv = editor == mvConverter;
        // The converter works without tabs, so the entries that create, clear, close, append to or
        // save several tabs are hidden for it.
        s.Visible.insert(QStringLiteral("Mit_mrv_Editors_SaveAll"), !conv);
        for (const char *n : {"Mit_mrv_Editors_New", "Mit_mrv_Editors_Clear", "Mit_mrv_Editors_empty1",
                              "Mit_mrv_Editors_empty3", "Mit_mrv_Editors_Close", "Mit_mrv_Editors_TabManagement",
                              "Mit_mrv_Editors_AppendFile", "Mit_mrv_Editors_AppendDiscFolder"})
            s.Visible.insert(QString::fromLatin1(n), !conv);
        const bool tags = editor == mvMTTags;
        s.TextIds.insert(QStringLiteral("Mit_mrv_Editors_OpenDiscFolder"), tags ? 343 : 344);
        s.TextIds.insert(QStringLiteral("Mit_mrv_Editors_AppendDiscFolder"), tags ? 863 : 862);
        s.Images.insert(QStringLiteral("Mit_mrv_Editors_OpenDiscFolder"), tags ? 82 : 51);
        s.Images.insert(QStringLiteral("Mit_mrv_Editors_AppendDiscFolder"), tags ? 82 : 51);
        // The Matroska chapter editor and the tag editor share one separator, but each shows only
        // its own removal entries below it.
        const bool mk = editor == mvMatroska;
        s.Visible.insert(QStringLiteral("Mit_mrv_Editors_empty4"), mk || tags);
        s.Visible.insert(QStringLiteral("Mit_mrv_Editors_DelMkChaps"), mk);
        for (const char *n : {"Mit_mrv_Editors_DelMkTags", "Mit_mrv_Editors_DelMkStatsTags",
                              "Mit_mrv_Editors_AddMkStatsTags"})
            s.Visible.insert(QString::fromLatin1(n), tags);
        s.EditorsCaption = LangComponentText(EditorCaptionTextId(editor));
        // The chain ends with the tag editor, the one tab editor not tested before it. Another
        // editor accepted by IsTabEditor would silently get image 53 unless it is added here.
        s.EditorsImage = mk ? 0 : editor == mvOGG ? 1 : editor == mvAVCHD ? 2 : conv ? 3 : 53;
        s.NewImage = mk ? 4 : s.EditorsImage;
    } else if (editor == mvDatabase) {
        s.DatabaseMenuVisible = true;
    }
    return s;
}

void SetEditorMenusView(IEditorMenusView *view) { g_menus = view; }

void UpdateEditorMenus()
{
    // Before any editor was chosen the layout's menus stay.
    if (g_menus && ActiveEditor != mvNone)
        g_menus->ApplyMenuState(EditorMenuState(ActiveEditor));
}

// Works in two steps: first the side bar turns to the page that holds the editor, then the tool
// bar of that page selects it. An empty name and "mvSettings" both lead to the Matroska chapter
// editor, and a name that is not known changes nothing. Bars that do not exist yet are passed
// over.
void ShowEditorByName(const QString &name)
{
    auto is = [&name](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (name == QLatin1String(n))
                return true;
        return false;
    };
    // True when the side bar changed its page.
    auto side = [](const char *button) { return SideBar && SideBar->Choose(QString::fromLatin1(button)); };
    if (name.isEmpty() || is({"mvSettings", "mvOGG", "mvMatroska", "mvConverter", "mvAVCHD"}))
        side("SpB_Sidebar_chapters");
    else if (is({"mvMTTags", "mvMTMultiMKV", "mvMTMenu"}))
        side("SpB_Sidebar_Matroska");
    else if (is({"mvDVD2mkv", "mvBD2mkv"}))
        side("SpB_Sidebar_Disk2mkv");
    else if (name == QLatin1String("mvDatabase")) {
        // Choosing the database page shows it already; shown, it is only activated.
        if (!side("SpB_Sidebar_database"))
            if (IChapterDB *db = Features().ChapterDB)
                db->ShowDataBasePage();
        // The database page has no tool bar to choose from, so the second step is left out.
        return;
    }

    auto editor = [](const char *button) {
        if (ChapEditsBar)
            ChapEditsBar->SelectEditor(QString::fromLatin1(button));
    };
    auto tool = [](const char *button) {
        if (MkEditsBar)
            MkEditsBar->SelectTool(QString::fromLatin1(button));
    };
    auto disc = [](const char *button) {
        if (Disc2mkvBar)
            Disc2mkvBar->SelectTool(QString::fromLatin1(button));
    };
    if (name == QLatin1String("mvOGG"))
        editor("SpB_mV_ChapEditsBa_OGG");
    else if (name == QLatin1String("mvConverter"))
        editor("SpB_mV_ChapEditsBa_Converter");
    else if (name == QLatin1String("mvAVCHD"))
        editor("SpB_mV_ChapEditsBa_AVCHD");
    else if (name.isEmpty() || is({"mvMatroska", "mvSettings"}))
        editor("SpB_mV_ChapEditsBa_Matroska");
    else if (name == QLatin1String("mvMTTags"))
        tool("SpB_MToolBar_Tags");
    else if (name == QLatin1String("mvMTMultiMKV"))
        tool("SpB_MToolBar_MultiMKV");
    else if (name == QLatin1String("mvMTMenu"))
        tool("SpB_MToolBar_Menu");
    else if (name == QLatin1String("mvDVD2mkv"))
        disc("SpB_D2mkvBar_DVD");
    else if (name == QLatin1String("mvBD2mkv"))
        disc("SpB_D2mkvBar_Bluray");
}

void ShowSettingsPage(int node)
{
    if (ISettings *s = Features().Settings)
        s->OpenSettingsPage(node);
}

// ---- Editors menu ----------------------------------------------------------------------------------

void MenuNew()
{
    // While events are suppressed, a command set off by the program's own changes to the controls
    // must not open a tab.
    if (EventsSuppressed)
        return;
    if (IChapterEditor *e = activeTabEditor())
        e->NewTab();
}

void MenuClear()
{
    // The question covers the current tab alone, and a refusal leaves its content as it is.
    if (IChapterEditor *e = activeTabEditor())
        if (ConfirmDiscardTabs(*e, {currentTab()}))
            e->ClearTab();
}

void MenuOpenFile(bool append)
{
    if (ILoadSystem *l = Features().LoadSystem)
        l->OpenFiles(append);
}

void MenuOpenDiscFolder(bool append)
{
    if (ILoadSystem *l = Features().LoadSystem)
        l->OpenDiscFolder(append);
}

void MenuReload()
{
    // The converter is not a tab editor, so activeTabEditor() would give nothing for it; it
    // reloads through its own service and without the question about unsaved tabs.
    if (ActiveEditor == mvConverter) {
        if (IConverter *c = Features().Converter)
            c->ReloadFile();
    } else if (IChapterEditor *e = activeTabEditor()) {
        if (ConfirmDiscardTabs(*e, {currentTab()}))
            e->ReloadFile();
    }
}

void MenuOpenRecent(const QString &path)
{
    // The recent list is padded with empty entries, and choosing one of those does nothing.
    if (path.isEmpty())
        return;
    if (QFileInfo(path).isFile()) {
        ILoadSystem *l = Features().LoadSystem;
        if (!l)
            return;
        // The same path is read as chapters or as tags, depending on the active editor. Elsewhere
        // an existing file is left alone and stays in the list.
        if (isChapterEditorArea(ActiveEditor))
            l->LoadSingleFile(path);
        else if (ActiveEditor == mvMTTags)
            l->LoadSingleTagsFile(path);
        return;
    }
    SetStatusText(StatusColorWarning, LangDialogText(101), true);
    if (RecentFiles) {
        // The entry is found by its exact text, and only the first match is removed. From a list
        // of ten, nine remain and one empty entry is added at the end, so the others move up.
        const qsizetype i = RecentFiles->indexOf(path);
        if (i >= 0) {
            // The menu shows ten entries: the list keeps at least ten.
            RecentFiles->removeAt(i);
            while (RecentFiles->size() < 10)
                RecentFiles->append(QString());
        }
    }
    // The menu is rebuilt after the list has changed, otherwise it would go on showing the removed
    // path.
    if (ISettings *s = Features().Settings)
        s->UpdateRecentFilesMenu();
}

void MenuTabManagement()
{
    if (isTreeTabEditor(ActiveEditor))
        UpdateTabManagement();
}

void MenuSaveAll()
{
    if (IChapterEditor *e = activeTabEditor())
        e->SaveAllTabs(false);
}

void MenuCloseTab()
{
    if (IChapterEditor *e = activeTabEditor())
        closeTab(e, currentTab());
}

// ---- Matroska files ----------------------------------------------------------------------------------

TRemovalSummary MatroskaRemovalSummary(bool chapters, bool statsTags, const QStringList &files,
                                       const QList<QPair<QString, QString>> &errors)
{
    const bool several = files.size() > 1;
    // The chapters flag wins over statsTags, and neither of them means the ordinary tags. Each
    // kind has one text for a single file and one for several: tags removed from two files give
    // 259.
    const int id = chapters ? (several ? 258 : 102) : statsTags ? (several ? 261 : 260) : (several ? 259 : 103);
    TRemovalSummary s;
    s.Message = LangDialogText(id);
    s.Color = StatusColorOK;
    if (errors.isEmpty())
        return s;
    QString list;
    // Starts with all files and loses one for each error. The match is by exact text, so errors
    // must name a file just as the files list does. Of three files with one error, two stay here
    // and the summary becomes a warning; with three errors none stays and it becomes an error.
    QStringList worked = files;
    for (const auto &e : errors) {
        list += QLatin1Char('\n') + e.first + QLatin1Char('\n') + e.second + QLatin1Char('\n');
        worked.removeOne(e.first);
    }
    const QString errorPart = LangDialogText(9) + QStringLiteral("\n\n") + list;
    if (worked.isEmpty()) {
        s.Message = errorPart;
        s.Color = StatusColorError;
        return s;
    }
    // Some worked: named, so that no one takes the files that failed for done.
    const QString done = chapters ? OwnText(QStringLiteral("The chapters were successfully removed from these Matroska files:"))
                         : statsTags
                             ? OwnText(QStringLiteral("The track Statistics Tags were successfully removed from these Matroska files:"))
                             : OwnText(QStringLiteral("The Tags were successfully removed from these Matroska files:"));
    s.Message = done + QLatin1Char('\n') + worked.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + errorPart;
    s.Color = StatusColorWarning;
    return s;
}

namespace {
QString lastDirOf(TMorvanes editor)
{
    IChapterEditor *e = ChapterEditorOf(editor);
    return e ? e->LastDir() : QString();
}

// Runs the prepared open dialog; the chosen files, none when cancelled.
QStringList chooseMatroskaFiles(TOpenDialogType kind, TMorvanes lastDirOwner)
{
    // This call prepares the dialog with its kind and start folder; the dialog opens with
    // Execute() below, so the order matters.
    ExecuteOpenDialog(kind, lastDirOf(lastDirOwner));
    TFileDialog *d = ShellDialogs().OpD_mrv;
    if (!d || !d->Execute())
        return {};
    // A dialog that fills only FileName still counts as a choice of one file.
    return d->Files.isEmpty() && !d->FileName.isEmpty() ? QStringList{d->FileName} : d->Files;
}

bool endsRun(const TMTX &mtx) { return mtx.ErrorType == metNoPropEditExe || mtx.ErrorType == metException; }
} // namespace

namespace {
// The files of a removal or addition, one mkvpropedit after the other off the window's thread.
// A missing or unstartable mkvpropedit ends the run (said as such, not per file).
struct TPropEditFiles
{
    // What the run finished, as it went: the files written, and each file that was not with why
    // (its tool's words and what became of it, put back or not).
    QStringList Written;
    QList<QPair<QString, QString>> Errors;
    // Shared, so that the tool object with its error outlives the work and can be shown when the
    // run ends. It stays null when the run was not broken off.
    std::shared_ptr<TMTX> Ending; // the run that ended it

    // Errors, and after a stop each file the run never came to, named as such: a file written
    // before the stop stays among the written ones.
    QList<QPair<QString, QString>> Unwritten(const QStringList &files, const TToolRunEnd &end) const
    {
        // With files A, B and C, where A was written, B failed and the stop came before C, the
        // result is B with its own error and C with the stop text. Without a stop the errors alone
        // are the answer.
        QList<QPair<QString, QString>> out = Errors;
        if (!end.Stopped)
            return out;
        for (const QString &file : files)
            if (!Written.contains(file) && std::none_of(Errors.begin(), Errors.end(), [&file](const auto &e) { return e.first == file; }))
                out.append({file, OwnText(QStringLiteral("Stopped before this file was written; it is as it was."))});
        return out;
    }
};

void runPropEditFiles(const QStringList &files, const std::function<bool(TMTX &mtx, const QString &file)> &write,
                      std::function<void(const TPropEditFiles &done, const TToolRunEnd &end)> then)
{
    if (RefusedWhileToolRuns(files))
        return;
    // Both lambdas hold this object, as they run after this function has returned. The work fills
    // it without a lock, so the end lambda may read it only once the work is over.
    auto done = std::make_shared<TPropEditFiles>();
    const TToolRun *started = ToolRuns().Start(
        QStringLiteral("mkvpropedit"), files, nullptr,
        [files, write, done](TToolRunControl &run) {
            for (const QString &file : files) {
                // A stop is noticed between files here; the files not yet reached enter neither
                // list, which is how Unwritten() finds them.
                if (run.Stopped())
                    return;
                run.Now(QStringLiteral("mkvpropedit"), file);
                // A new object for each file keeps the error type and text of one file from being
                // taken for those of the next.
                auto mtx = std::make_shared<TMTX>();
                // The question handler and the run's control must be attached before write()
                // starts the tool.
                mtx->ConfirmUnguarded = AskWriteUnguarded;
                run.Bind(*mtx);
                if (write(*mtx, file)) {
                    done->Written << file;
                    continue;
                }
                // Checked before the error is listed: such a failure is not the fault of one file,
                // so it goes into Ending and the remaining files are not tried.
                if (endsRun(*mtx)) {
                    done->Ending = mtx;
                    return;
                }
                done->Errors.append({file, mtx->ErrorText});
            }
        },
        [done, then = std::move(then)](const TToolRunEnd &end) {
            if (done->Ending) {
                // An ending result is reported by its own handler, and the caller's report is
                // skipped, so that the user does not get two messages for one cause.
                HandleMkvToolNixResult(*done->Ending);
                return;
            }
            then(*done, end);
        });
    if (!started)
        RefusedWhileToolRuns(files);
}
} // namespace

void DeleteMatroskaElements(bool chapters, bool statsTags)
{
    // The flags are read in the same order as in the lambda and in the summary: chapters first,
    // then statistics tags, then the ordinary tags. All three places must agree, or the dialog and
    // the message would speak of something else than what is removed.
    const TOpenDialogType kind = chapters ? odMatroskaDelChaps : statsTags ? odMatroskaDelStatsTags : odMatroskaDelTags;
    const QStringList files = chooseMatroskaFiles(kind, chapters ? mvMatroska : mvMTTags);
    if (files.isEmpty())
        return;
    runPropEditFiles(
        files,
        [chapters, statsTags](TMTX &mtx, const QString &file) {
            // The place of the removal argument decides what goes: second for the chapters, third
            // for the tags.
            if (chapters)
                return mtx.SaveChapsTags(file, MTXRemoveFileArg, QString());
            // true removes the statistics tags; AddMatroskaStatsTags passes false to the same call
            // to add them.
            if (statsTags)
                return mtx.TrackStatsTags(file, true);
            return mtx.SaveChapsTags(file, QString(), MTXRemoveFileArg);
        },
        [chapters, statsTags, files](const TPropEditFiles &done, const TToolRunEnd &end) {
            // A stop leaves the files after the stopped one as they were: they count as not done.
            const QList<QPair<QString, QString>> errors = done.Unwritten(files, end);
            const TRemovalSummary s = MatroskaRemovalSummary(chapters, statsTags, files, errors);
            // The status line shows the colour of the outcome while the box is up and returns to
            // idle after it is answered.
            SetStatusText(s.Color, QString());
            // A box that reports a failure looks like one.
            const TMsgDlgType boxKind = s.Color == StatusColorOK        ? TMsgDlgType::mtInformation
                                        : s.Color == StatusColorWarning ? TMsgDlgType::mtWarning
                                                                        : TMsgDlgType::mtError;
            QuestionDlg(QStringLiteral("Matroska"), s.Message, boxKind, {{QStringLiteral("OK"), mrOk}});
            SetStatusText(StatusColorIdle, QString());
        });
}

void AddMatroskaStatsTags()
{
    const QStringList files = chooseMatroskaFiles(odMatroskaAddStatsTags, mvMTTags);
    if (files.isEmpty())
        return;
    runPropEditFiles(
        files, [](TMTX &mtx, const QString &file) { return mtx.TrackStatsTags(file, false); },
        [files](const TPropEditFiles &done, const TToolRunEnd &end) {
            const QList<QPair<QString, QString>> errors = done.Unwritten(files, end);
            // Files that failed are not passed over in silence (the run itself has no success text).
            if (errors.isEmpty()) {
                // No unwritten file in spite of a stop means that it came after the last file was
                // done; the stop is still confirmed to the user.
                if (end.Stopped)
                    ShowStoppedToolRun(QString());
                return;
            }
            QString list;
            for (const auto &e : errors)
                list += QLatin1Char('\n') + e.first + QLatin1Char('\n') + e.second + QLatin1Char('\n');
            // The files written before a failure or a stop are named too: they are changed.
            const QString written = done.Written.isEmpty()
                                        ? QString()
                                        : OwnText(QStringLiteral("The track Statistics Tags were added to these Matroska files:")) + QLatin1Char('\n')
                                              + done.Written.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
            // Nothing written counts as an error, a part of the files written as a warning.
            SetStatusText(done.Written.isEmpty() ? StatusColorError : StatusColorWarning, QString());
            QuestionDlg(QStringLiteral("Matroska"), written + LangDialogText(9) + QStringLiteral("\n\n") + list,
                        TMsgDlgType::mtInformation, {{QStringLiteral("OK"), mrOk}});
            SetStatusText(StatusColorIdle, QString());
        });
}

// ---- tabs ----------------------------------------------------------------------------------------------

void SetTabControlView(TMorvanes editor, ITabControlView *view)
{
    // A null view takes the entry out, so that TabControlView() answers null for this editor
    // again.
    if (view)
        g_tabViews.insert(editor, view);
    else
        g_tabViews.remove(editor);
}

ITabControlView *TabControlView(TMorvanes editor) { return g_tabViews.value(editor, nullptr); }

// Gives the page to select, or -1 for staying. Turning down or a delta of 0 goes forward, turning
// up goes back: with 3 tabs, page 2 and delta -120 the answer is 0 with looping and -1 without.
int TabWheelTarget(int count, int current, int wheelDelta, bool looping)
{
    if (count <= 1)
        return -1;
    if (wheelDelta <= 0)
        return current + 1 < count ? current + 1 : looping ? 0 : -1;
    return current > 0 ? current - 1 : looping ? count - 1 : -1;
}

QList<TTabMenuEntry> TabMenuEntries(const QStringList &captions, const QList<int> &images, int current)
{
    constexpr int kSingleLimit = 60;
    constexpr int kGroupSize = 50;
    constexpr int kCurrentImage = 5;
    QList<TTabMenuEntry> out;
    const int n = int(captions.size());
    // Up to 60 tabs get one entry each. From 61 on, entries stand for blocks of 50 pages: 61 tabs
    // give "1 - 50" and "51 - 61", with First and Last counted from 0 and the caption from 1.
    if (n <= kSingleLimit) {
        for (int i = 0; i < n; ++i) {
            TTabMenuEntry e;
            e.Caption = captions.at(i);
            e.First = e.Last = i;
            e.Current = i == current;
            // The image list may be shorter than the captions; a tab without an image gets -1.
            e.Image = e.Current ? kCurrentImage : images.value(i, -1);
            out.append(e);
        }
        return out;
    }
    for (int first = 0; first < n; first += kGroupSize) {
        TTabMenuEntry e;
        e.Group = true;
        e.First = first;
        // The last block ends at the last tab: with 61 tabs it runs from 50 to 60, not to 99.
        e.Last = qMin(first + kGroupSize, n) - 1;
        e.Caption = QString::number(e.First + 1) + QStringLiteral(" - ") + QString::number(e.Last + 1);
        e.Current = current >= e.First && current <= e.Last;
        e.Image = e.Current ? kCurrentImage : -1;
        out.append(e);
    }
    return out;
}

int TabNewImage(TMorvanes editor)
{
    switch (editor) {
    case mvMatroska: case mvMTTags: return 4;
    case mvOGG: return 1;
    case mvAVCHD: return 2;
    default: return 0;
    }
}

bool TabPlayVisible(TMorvanes editor) { return editor == mvMatroska || editor == mvMTTags; }

// A left press only remembers the page for a later drop; beside the tabs it takes the current one.
// A right press selects the tab at once, so that the commands of the popup, which work on the
// current tab, act on the tab that was clicked.
void TabMouseDown(ITabControlView &tabs, TMouseButton button, const QPoint &pos)
{
    const int at = tabs.TabAt(pos);
    if (button == mbLeft)
        g_dragPage = at >= 0 ? at : tabs.Current();
    else if (button == mbRight && at >= 0)
        tabs.SetCurrent(at);
}

// Tells the editor about a page that the view has already moved, so that its own data follow the
// new order. Only the Matroska chapter and tag editors are told.
void TabMoved(int from, int to)
{
    if (from == to || from < 0 || to < 0)
        return;
    if (ActiveEditor == mvMatroska || ActiveEditor == mvMTTags)
        if (IChapterEditor *e = ChapterEditorOf(ActiveEditor))
            e->MoveTab(from, to);
}

void TabDragDrop(ITabControlView &tabs, const QPoint &pos)
{
    // Taken and cleared before any return, so that a drop that leads to nothing does not leave its
    // page for the next one.
    const int from = g_dragPage;
    g_dragPage = -1;
    // The number of tabs may have changed since the press, so the remembered page is checked
    // again.
    if (from < 0 || from >= tabs.Count())
        return;
    int to = tabs.TabAt(pos);
    // A drop beside the tabs moves the page to the end.
    if (to < 0)
        to = tabs.Count() - 1;
    if (to == from)
        return;
    // The view moves first, then the editor, and the page is selected last, when both have the
    // same order. Dragging page 1 onto page 3 calls TabMoved(1, 3) and leaves page 3 current.
    tabs.MovePage(from, to);
    TabMoved(from, to);
    tabs.SetCurrent(to);
}

void TabMouseUp(ITabControlView &tabs, TMouseButton button, const QPoint &pos)
{
    const int at = tabs.TabAt(pos);
    if (at < 0)
        return;
    // The edge is measured from the left of the whole tab control, not of the tab that was hit.
    constexpr int kEdge = 16;
    if (button == mbLeft && pos.x() < kEdge)
        tabs.Redraw();
    else if (button == mbRight)
        tabs.OpenTabPopup(pos);
    else if (button == mbMiddle && isTreeTabEditor(ActiveEditor))
        closeTab(ChapterEditorOf(ActiveEditor), at);
    // Reached after every button, but not for a release beside the tabs, which returned above.
    tabs.TakeFocus();
}

void TabMouseWheel(ITabControlView &tabs, int wheelDelta)
{
    // The shared Looping setting is read here and passed on, which leaves TabWheelTarget free of
    // global state.
    const int to = TabWheelTarget(tabs.Count(), tabs.Current(), wheelDelta, Looping);
    if (to >= 0)
        tabs.SetCurrent(to);
}

void TabClose()
{
    if (!EventsSuppressed)
        if (IChapterEditor *e = activeTabEditor())
            closeTab(e, currentTab());
}

void TabClear()
{
    if (!EventsSuppressed)
        if (IChapterEditor *e = activeTabEditor())
            if (ConfirmDiscardTabs(*e, {currentTab()}))
                e->ClearTab();
}

void TabDuplicate()
{
    // The editor gets the page number and has to cope with -1, which currentTab() gives when no
    // tab view is registered.
    if (!EventsSuppressed)
        if (IChapterEditor *e = activeTabEditor())
            e->DuplicateTab(currentTab());
}

void TabNew()
{
    if (!EventsSuppressed)
        if (IChapterEditor *e = activeTabEditor())
            e->NewTab();
}

void TabPlayFile()
{
    if (EventsSuppressed)
        return;
    // Playing goes through the feature services, as it is no part of the common editor interface;
    // the other editors have nothing to play here.
    if (ActiveEditor == mvMatroska) {
        if (IMatroska *m = Features().Matroska)
            m->PlayVideo();
    } else if (ActiveEditor == mvMTTags) {
        if (IMT_Tags *t = Features().MT_Tags)
            t->PlayTabFile();
    }
}

void TabCloseAllLeft()
{
    // activeTabEditor() may give null, which closeTabs() takes as nothing to do.
    if (!EventsSuppressed)
        closeTabs(activeTabEditor(), false, false);
}

void TabCloseAllRight()
{
    if (!EventsSuppressed)
        closeTabs(activeTabEditor(), true, false);
}

void TabCloseAll()
{
    if (!EventsSuppressed)
        closeTabs(activeTabEditor(), true, true);
}

// ---- tools and keys ----------------------------------------------------------------------------------

void ApplyFeatureTool(bool andExit)
{
    // The feature tools work on chapters, so the converter is included here although it has no
    // tabs, and the tag editor is not.
    if (!isChapterEditorArea(ActiveEditor))
        return;
    const TFeatureObjects &f = Features();
    switch (ActiveFeatureTool) {
    case ftMultiChaps:
        if (f.MultiChaps) {
            // The values are applied while the panel is still open, and it is closed only when
            // andExit asks for it.
            f.MultiChaps->Apply(andExit);
            if (andExit)
                f.MultiChaps->ClosePanel();
        }
        break;
    case ftChapNaming:
        if (f.ChapNaming)
            f.ChapNaming->Apply(false, andExit, false);
        break;
    case ftTimeEdit:
        if (f.TimeEdit) {
            // This call knows nothing of andExit, so closing the panel is done here. The naming
            // tool above gets the flag and sees to it itself.
            f.TimeEdit->ApplyMoveCut();
            if (andExit)
                f.TimeEdit->ClosePanel();
        }
        break;
    case ftSplitChaps:
        if (ApplySplitChapsHook)
            ApplySplitChapsHook(andExit);
        break;
    default: break;
    }
}

// Sends a key to the active editor and answers whether it was taken. Apart from the naming tool,
// true means only that a handler exists, not that it had a use for the key, so the caller should
// not expect false for an unbound key.
bool EditorKeyDown(QObject *sender, int key, int shift)
{
    const TFeatureObjects &f = Features();
    switch (ActiveEditor) {
    case mvMatroska:
    case mvOGG:
    case mvAVCHD:
        // The open naming tool sees every key first; a key it does not use goes on to the
        // editor's own bindings.
        if (ActiveFeatureTool == ftChapNaming && f.ChapNaming && f.ChapNaming->HotkeyAction(sender, key, shift))
            return true;
        if (IChapterEditor *e = ChapterEditorOf(ActiveEditor)) {
            e->EditorHotkeyAction(sender, key, shift);
            return true;
        }
        return false;
    case mvConverter:
        if (f.Converter)
            f.Converter->HotkeyAction(sender, key, shift);
        // Without a converter service the key counts as not taken; the cases below keep the same
        // rule.
        return f.Converter != nullptr;
    case mvBD2mkv:
        if (f.BD2mkvEditor)
            f.BD2mkvEditor->HotkeyAction(sender, key, shift);
        return f.BD2mkvEditor != nullptr;
    case mvDVD2mkv:
        if (f.DVD2mkvEditor)
            f.DVD2mkvEditor->HotkeyAction(sender, key, shift);
        return f.DVD2mkvEditor != nullptr;
    case mvMTMenu:
        if (f.MT_Menu)
            f.MT_Menu->HotkeyAction(sender, key, shift);
        return f.MT_Menu != nullptr;
    case mvMTTags:
        if (f.MT_Tags)
            f.MT_Tags->HotkeyAction(sender, key, shift);
        return f.MT_Tags != nullptr;
    case mvSettings:
        if (f.Settings)
            f.Settings->HotkeyAction(sender, key, shift);
        return f.Settings != nullptr;
    default: return false;
    }
}
