// Loading chapters into Matroska tabs and saving tabs as chapters XML or into Matroska files.
#include "MatroskaEditor.h"

#include "MatroskaTreeView.h"

#include "base/TextFiles.h"
#include "base/Texts.h"
#include "editors/MatroskaSaveRules.h"
#include "editors/MatroskaTreeModel.h"
#include "editors/SaveNames.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "shell/FeatureServices.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/StatusBar.h"
#include "sources/MatroskaHeld.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace {
constexpr const char *LF = "\n";

QString fileNamePart(const QString &path) { return QFileInfo(path).fileName(); }

// Editions from `first` on get the editor's name and, unless the last end time stands for it,
// the given duration.
void nameEditions(TMkChapters &chapters, int first, qint64 duration, bool setDuration)
{
    for (int i = first; i < chapters.Count(); ++i) {
        TEditionEntry *e = chapters.GetEdition(i);
        e->Name = LangComponentText(79);
        if (!setDuration || duration < 0)
            continue;
        if (duration > 0) {
            e->SetDuration(duration);
        } else {
            e->Duration = 0;
            e->DurationText.clear();
        }
    }
}
} // namespace

QString TMatroska::LastDir() const { return MatroskaSettings.LastDir; }
void TMatroska::SetLastDir(const QString &folder) { MatroskaSettings.LastDir = folder; }

void TMatroska::LoadChaptersXml(QString &errorText, const QString &fileName, bool append, QDomDocument *document,
                                qint64 duration)
{
    std::unique_ptr<QDomDocument> doc = document ? std::make_unique<QDomDocument>(*document) : nullptr;
    loadChaptersIntoTab(errorText, fileName, append, duration, [&](TMkChapters &chapters, bool appendTo) {
        ::LoadChaptersXml(chapters, errorText, fileName, appendTo, std::move(doc), false,
                          MatroskaSettings.ChapterOptions);
    });
}

void TMatroska::LoadReadChaptersXml(QString &errorText, const QString &fileName, bool append, TMkChapters &read,
                                    const QString &failure, qint64 duration)
{
    loadChaptersIntoTab(errorText, fileName, append, duration, [&](TMkChapters &chapters, bool appendTo) {
        ::LoadReadChaptersXml(chapters, errorText, read, failure, appendTo);
    });
}

void TMatroska::loadChaptersIntoTab(QString &errorText, const QString &fileName, bool append, qint64 duration,
                                    const std::function<void(TMkChapters &chapters, bool append)> &load)
{
    errorText.clear();
    m_loadNotes.clear();
    const bool newTab = !append || !CurrentTab();
    TMatroskaTab *tab = newTab ? AddEmptyMatroskaTab() : CurrentTab();
    const int first = tab->Chapters->Count();
    tab->Chapters->SetLoading(true, false);
    load(*tab->Chapters, !newTab);
    tab->Chapters->SetLoading(false, true);
    m_loadNotes = tab->Chapters->LoadNotes;
    if (!errorText.isEmpty()) {
        if (newTab) {
            CloseMatroskaTab(indexOfTab(tab), 2);
            if (m_tabs.empty())
                m_index = -1;
        } else {
            RebuildChapterTree(tab, true);
        }
        return;
    }
    nameEditions(*tab->Chapters, first, duration, MatroskaSettings.ChapterOptions.LastEndTimeAsDuration == btFalse);
    RebuildChapterTree(tab, !newTab);
    if (newTab) {
        const bool own = MatroskaSaveKind(fileName) == mskXml || MatroskaSettings.SaveInMatroskaFiles;
        setTabFile(tab, fileName, own, true);
        MarkTabSaved(tab);
    }
}

bool TMatroska::LoadChaptersFromParser(TMatroska_Parser *parser, bool append, qint64 duration, const QString &fileName)
{
    if (!parser)
        return false;
    if (!parser->ChaptersFound) {
        // A scan that stopped early never opens as a file without chapters.
        if (append || !parser->ErrorText.isEmpty())
            return false;
        AddTabForFile(parser->FileName);
        return true;
    }
    const bool newTab = !append || !CurrentTab();
    TMatroskaTab *tab = newTab ? AddEmptyMatroskaTab() : CurrentTab();
    const int first = tab->Chapters->Count();
    if (!parser->GetChapters(*tab->Chapters, !newTab, MatroskaSettings.ChapterOptions)) {
        if (newTab)
            CloseMatroskaTab(indexOfTab(tab), 2);
        RebuildChapterTree(CurrentTab(), true);
        return false;
    }
    if (fileName.isEmpty())
        nameEditions(*tab->Chapters, first, duration, true);
    RebuildChapterTree(tab, !newTab);
    if (newTab) {
        const QString path = fileName.isEmpty() ? parser->FileName : fileName;
        setTabFile(tab, path, fileName.isEmpty() && MatroskaSettings.SaveInMatroskaFiles, true);
        MarkTabSaved(tab);
    }
    return true;
}

void TMatroska::AddTabForFile(const QString &fileName)
{
    TMatroskaTab *tab = AddEmptyMatroskaTab();
    setTabFile(tab, fileName, MatroskaSettings.SaveInMatroskaFiles, true);
    // An empty tab of a file without chapters: saving it puts the first chapters into the file.
    tab->Hold.Read(fileName);
}

void TMatroska::AddSimpleChapsToMatroska(TSimpleChaps *list, bool append)
{
    if (!list)
        return;
    const bool newTab = !append || !CurrentTab();
    TMatroskaTab *tab = newTab ? AddEmptyMatroskaTab() : CurrentTab();
    const int first = tab->Chapters->Count();
    ImportSimpleChapters(*tab->Chapters, *list, true);
    nameEditions(*tab->Chapters, first, -1, false);
    RebuildChapterTree(tab, !newTab);
    if (!newTab)
        return;
    const QString path = list->FileName.isEmpty() ? LangComponentText(78) : list->FileName;
    tab->PathLabel->setText(path);
    if (list->FileName.isEmpty())
        SetLanguageText(tab->PathLabel, TLanguageTextSlot::Caption, 'c', 78);
    else
        ClearLanguageText(tab->PathLabel, TLanguageTextSlot::Caption);
    tab->HasFile = false;
    if (!MatroskaSettings.UserTabNaming) {
        QString caption = list->FileName.isEmpty() ? LangComponentText(78) : fileNamePart(list->FileName);
        if (list->Format == cfDVD_IFO)
            caption += QStringLiteral(" - ") + list->Title;
        setTabCaption(tab, caption);
    } else {
        setTabCaption(tab, NewTabCaption(true, MatroskaSettings.UserTabName, MatroskaSettings.UserTabNameFirst,
                                         m_index + 1, QString()));
    }
    MarkTabSaved(tab);
}

void TMatroska::ReloadFile()
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return;
    const QString path = tab->PathLabel->text();
    if (path.isEmpty() || path == LangComponentText(78))
        return;
    if (!QFileInfo::exists(path)) {
        SetStatusText(StatusColorWarning, LangDialogText(101), true);
        return;
    }
    if (RefusedWhileToolRuns({path}))
        return;
    // Chapters the file no longer gives whole never replace the tab's.
    const TMatroskaSaveKind kind = MatroskaSaveKind(path);
    if (kind == mskMatroska || kind == mskXml) {
        const QString why = kind == mskMatroska ? UnreadableMatroskaChapters(path)
                                                : UnreadableChaptersXml(path, MatroskaSettings.ChapterOptions);
        if (!why.isEmpty()) {
            ShowChapterLoadError(path + QLatin1Char('\n') + why);
            return;
        }
    }
    // Whatever the route, a file that gives no chapters now (refused, no longer of a format the
    // program reads, or none left in it) leaves the tab as it was, changes and all: its editions
    // are kept aside, not copied (a copy gets new UIDs).
    auto before = std::make_shared<std::vector<std::unique_ptr<TEditionEntry>>>();
    if (tab->HasNodes())
        emptyTab(tab, before.get());
    // The load may wait for mkvextract: what follows runs when it has ended.
    auto reloaded = [this, tab, before] {
        if (indexOfTab(tab) < 0)
            return;
        if (!tab->HasNodes() && !before->empty()) {
            for (std::unique_ptr<TEditionEntry> &edition : *before)
                tab->Model->InsertEdition(tab->Chapters->Count(), std::move(edition));
            RebuildChapterTree(tab, false);
            return;
        }
        // The file as read again is the tab's unchanged state.
        MarkTabSaved(tab);
    };
    if (ILoadSystem *loader = Features().LoadSystem)
        loader->ReloadFile(path, -1, reloaded);
    else
        reloaded();
}

void TMatroska::ShowTab(const TTabFile &hold)
{
    for (const auto &tab : m_tabs) {
        if (&tab->Hold != &hold)
            continue;
        if (m_w.Pages)
            m_w.Pages->setCurrentIndex(m_w.Pages->indexOf(tab->TabSheet));
        else
            TabSheetShow(indexOfTab(tab.get()));
        return;
    }
}

// ---- saving -----------------------------------------------------------------------------------------

namespace {
// The field being typed is taken first; a value the writer cannot write stops the save.
bool readyToSave(const std::function<bool()> &commit, const TMkChapters &chapters)
{
    if (commit && !commit())
        return false;
    const QString bad = UnwritableChapterValue(chapters);
    if (!bad.isEmpty()) {
        ShowErrorMessage(bad);
        return false;
    }
    return true;
}

// A tab whose editions were all deleted: an empty chapters file or a Matroska file stripped of
// its chapters is not what a save means, so nothing is written, and the user is told why.
QString nothingToSaveText() { return OwnText(QStringLiteral("Nothing was saved: the tab holds no chapters.")); }

// The user kept a Matroska file whose own chapters could not be read.
QString notReadText() { return OwnText(QStringLiteral("Not saved: the chapters in the file could not be read.")); }
// The user kept a Matroska file whose chapters hold elements the tab has no place for.
QString droppedText()
{
    return OwnText(QStringLiteral("Not saved: the file's chapters hold elements this tab cannot keep."));
}
} // namespace

std::optional<TSaveOver> TMatroska::mayReplaceInMatroska(const TMatroskaTab *tab, const QString &file)
{
    if (tab->Hold.Holds(file))
        return tab->Hold.MayWrite(file);
    const TSaveOver seen = TSaveOver::AsNow(file);
    if (!WarningOverrideFile)
        return seen;
    // Chapters that cannot be read have their own question, asked by the run (startChaptersWrite).
    const TMatroskaHeld held = ReadHeldChapters(file);
    if (!held.Holds() || !held.Unreadable.isEmpty() || AskReplaceMatroskaContent(file, HeldText(held, false), false))
        return seen;
    return std::nullopt;
}

TMatroskaTab *TMatroska::tabToSave()
{
    TMatroskaTab *tab = CurrentTab();
    if (tab && !tab->HasNodes()) {
        SetStatusText(StatusColorWarning, nothingToSaveText(), true);
        return nullptr;
    }
    return tab;
}

void TMatroska::SaveChapters(bool keepXml)
{
    TMatroskaTab *tab = tabToSave();
    if (!tab)
        return;
    if (!tab->HasFile) {
        SaveChaptersAs(keepXml);
        return;
    }
    if (CommitPendingEdit && !CommitPendingEdit())
        return;
    const QString path = tab->FileName();
    switch (MatroskaSaveKind(path)) {
    case mskXml: {
        if (!readyToSave({}, *tab->Chapters))
            return;
        const std::optional<TSaveOver> over = tab->Hold.MayWrite(path);
        if (!over)
            return;
        QString error;
        SaveChaptersXml(*tab->Chapters, error, path, MatroskaSettings.useComments, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
        } else {
            SetStatusText(StatusColorOK, LangDialogText(7), true);
            savedTab(tab);
        }
        break;
    }
    case mskMatroska:
        if (MatroskaSettings.SaveInMatroskaFiles) {
            if (RefusedWhileToolRuns({path}))
                return;
            const std::optional<TSaveOver> over = tab->Hold.MayWrite(path);
            if (!over)
                return;
            // The tree as written; changes made while mkvpropedit runs stay unsaved. Its values
            // are checked by the run, on its copy.
            SaveChaptersIntoMatroska(tab->Chapters.get(), path, keepXml, *over,
                                     [this, tab](bool ok, const QString &written) {
                                         if (ok && indexOfTab(tab) >= 0)
                                             savedTab(tab, written);
                                     });
        } else
            SaveChaptersAs(keepXml);
        break;
    case mskNone:
        // Nothing is written; say so instead of staying silent.
        SetStatusText(StatusColorWarning, LangDialogText(44) + QStringLiteral(": ") + path, true);
        break;
    }
}

void TMatroska::SaveChaptersAs(bool keepXml)
{
    TMatroskaTab *tab = CurrentTab();
    if (!tab)
        return;
    if (!tab->HasNodes()) {
        SetStatusText(StatusColorWarning, nothingToSaveText(), true);
        return;
    }
    if (!readyToSave(CommitPendingEdit, *tab->Chapters))
        return;
    const int page = m_w.Pages ? m_w.Pages->indexOf(tab->TabSheet) : -1;
    const QString caption = page >= 0 ? m_w.Pages->tabText(page) : tab->TabSheet->windowTitle();
    ExecuteSaveDialog(sdMatroskaChaps, MatroskaSettings.LastDir, ProposedSaveName(caption));
    TFileDialog *dialog = ShellDialogs().SvD_mrv;
    // Chapters read from a file of another format (a text list, a disc index, ffprobe XML): a
    // chapters XML file beside it, never the source. Chapters of a Matroska file go back into it.
    const QString source = tab->PathLabel ? tab->PathLabel->text() : QString();
    if (dialog && !tab->HasFile && QFileInfo(source).isAbsolute() && MatroskaSaveKind(source) != mskMatroska) {
        const QFileInfo proposed(ForeignSourceSaveName(source, QStringLiteral(".xml"), QStringLiteral("chapters")));
        dialog->InitialDir = proposed.absolutePath();
        dialog->FileName = proposed.fileName();
    }
    if (!dialog || !dialog->Execute()) {
        SetStatusText(StatusColorIdle, QString(), false);
        return;
    }
    const QString file = dialog->FileName;
    MatroskaSettings.LastDir = QFileInfo(file).absolutePath();
    bool saved = false;
    switch (MatroskaSaveKind(file)) {
    case mskXml: {
        // The dialog leaves the question to us, naming the file; without the overwrite warning the
        // tab's own file is still asked about when something else changed it. What was asked
        // about is what is replaced.
        std::optional<TSaveOver> over;
        if (WarningOverrideFile && QFileInfo::exists(file)) {
            over = TSaveOver::AsNow(file);
            if (!(ConfirmOverwrite ? ConfirmOverwrite(file) : MayOverwriteFile(file)))
                return;
        } else {
            over = tab->Hold.MayWrite(file);
            if (!over)
                return;
        }
        QString error;
        SaveChaptersXml(*tab->Chapters, error, file, MatroskaSettings.useComments, *over);
        if (!error.isEmpty()) {
            ShowErrorMessage(error);
        } else {
            SetStatusText(StatusColorOK, LangDialogText(7), true);
            saved = true;
        }
        break;
    }
    case mskMatroska:
        if (RefusedWhileToolRuns({file}))
            return;
        if (const std::optional<TSaveOver> over = mayReplaceInMatroska(tab, file))
            SaveChaptersIntoMatroska(tab->Chapters.get(), file, keepXml, *over,
                                     [this, tab, file](bool ok, const QString &written) {
                                         if (!ok || indexOfTab(tab) < 0)
                                             return;
                                         setTabFile(tab, file, true, true);
                                         savedTab(tab, written);
                                     });
        return;
    case mskNone: SetStatusText(StatusColorWarning, LangDialogText(44) + QStringLiteral(": ") + file, true); break;
    }
    if (saved) {
        setTabFile(tab, file, true, true);
        savedTab(tab);
    }
}

void TMatroska::SaveChaptersIntoMatroska(TMkChapters *chapters, const QString &matroskaFile, bool keepXml,
                                         const TSaveOver &over, std::function<void(bool saved, const QString &written)> then)
{
    if (!chapters)
        return;
    if (!QFileInfo::exists(matroskaFile)) {
        SetStatusText(StatusColorError, LangDialogText(11), true);
        return;
    }
    const bool kept = keepXml || MatroskaSettings.SaveToMKV_KeepXML;
    const QString keptXml = kept ? KeptHandOverXmlName(matroskaFile, MatroskaSettings.SaveToMKV_XMLName) : QString();
    const TSaveOver keptSeen = TSaveOver::AsNow(keptXml);
    if (kept && QFileInfo::exists(keptXml) && WarningOverrideFile) {
        const bool replace = ConfirmOverwrite ? ConfirmOverwrite(keptXml) : MayOverwriteFile(keptXml);
        if (!replace)
            return;
    }
    // The look at the file's chapters, the hand-over from a copy of the tree as it is now and
    // mkvpropedit run off the window's thread: the window answers from the key on.
    QString why;
    const bool started = startChaptersWrite(*chapters, matroskaFile, keptXml, keptSeen, over, [then = std::move(then)](TMTX &runner, bool ok, const TToolRunEnd &end, const TChaptersWrite &write) {
        if (!write.Unwritable.isEmpty()) {
            ShowErrorMessage(write.Unwritable);
        } else if (!ok) {
            // The message says what became of the Matroska file; a temporary hand-over file,
            // which nobody could find, goes with its folder (a kept one stays beside the file).
            if (end.Stopped)
                ShowStoppedToolRun(runner.ErrorText);
            else if (runner.Declined)
                SetStatusText(StatusColorWarning, runner.ErrorText, true);
            else
                HandleMkvToolNixResult(runner);
        } else {
            SetStatusText(StatusColorOK, LangDialogText(59), true);
        }
        if (then)
            then(ok, write.Fingerprint);
    }, why, true);
    // Mostly a full disk: the same box as a write that failed later says so, and that the
    // Matroska file was not touched.
    if (!started)
        ExternalToolError(QStringLiteral("mkvpropedit"), why);
}

bool TMatroska::startChaptersWrite(const TMkChapters &chapters, const QString &file, const QString &keptXml,
                                   const TSaveOver &keptSeen, const TSaveOver &over, TChaptersWriteThen then,
                                   QString &why, bool checkChapters)
{
    why = ToolRuns().Refusal({file});
    if (!why.isEmpty())
        return false;
    auto runner = std::make_shared<TMTX>();
    runner->ConfirmUnguarded = AskWriteUnguarded;
    runner->WriteOver = over;
    // The run writes from a copy of the tree as it is now, UIDs kept: the tab may be edited
    // meanwhile, and only the window's thread touches it. The copy goes on the run's thread.
    auto copy = std::make_shared<std::unique_ptr<TMkChapters>>(chapters.CopyForWriting());
    const bool comments = !keptXml.isEmpty() && MatroskaSettings.useComments;
    std::function<bool(const QString &, const QString &, bool)> confirmUnreadable = AskReplaceUnreadableChapters;
    if (ConfirmUnreadableChapters)
        confirmUnreadable = [confirm = ConfirmUnreadableChapters](const QString &f, const QString &why, bool) { return confirm(f, why); };
    auto ok = std::make_shared<bool>(false);
    auto write = std::make_shared<TChaptersWrite>();
    if (ToolRuns().Start(
            QStringLiteral("mkvpropedit"), {file}, this,
            [=](TToolRunControl &run) {
                run.Bind(*runner);
                // What the muxer would refuse is refused before the file is looked at.
                write->Unwritable = UnwritableChapterValue(**copy);
                if (!write->Unwritable.isEmpty()) {
                    copy->reset();
                    return;
                }
                write->Fingerprint = ChaptersFingerprint(**copy);
                if (checkChapters) {
                    // Chapters that cannot be read, and elements of readable ones that the tab has
                    // no place for, are lost by a save alike: both are asked about.
                    QString dropped;
                    const QString unreadable = UnreadableMatroskaChapters(file, &dropped);
                    const QString reason = unreadable.isEmpty() ? dropped : unreadable;
                    const bool whole = unreadable.isEmpty();
                    if (!reason.isEmpty() &&
                        !run.Ask([confirmUnreadable, file, reason, whole] { return confirmUnreadable(file, reason, whole); })) {
                        // A refusal is a save that did not happen: said, not left to an empty
                        // status line.
                        if (!run.Stopped()) {
                            runner->Declined = true;
                            runner->ErrorText = whole ? droppedText() : notReadText();
                        }
                        copy->reset();
                        return;
                    }
                }
                const QString xml = runner->WriteHandOver(file, QStringLiteral("chapters.xml"), keptXml,
                                                          [&](const QString &path, QString &failure) {
                                                              SaveChaptersXml(**copy, failure, path, comments,
                                                                              keptXml.isEmpty() ? TSaveOver() : keptSeen);
                                                          });
                copy->reset();
                *ok = !xml.isEmpty() && runner->SaveChapsTags(file, xml, QString());
            },
            [runner, ok, write, then = std::move(then)](const TToolRunEnd &end) { then(*runner, *ok, end, *write); }))
        return true;
    why = ToolRuns().Refusal({file});
    return false;
}

// Save all goes through the tabs in order (TSaveAllPass); a write into a Matroska file runs off
// the window's thread, and the pass goes on with the next tab when it has ended.
void TMatroska::SaveAllChapters(bool quiet)
{
    if (m_switching || m_tabs.empty())
        return;
    if (CommitPendingEdit && !CommitPendingEdit())
        return;
    // The tabs as they were when the pass began; one closed meanwhile is left out.
    std::vector<TMatroskaTab *> tabs;
    QList<TSaveAllPass::TTab> turns;
    for (const auto &tab : m_tabs) {
        TMatroskaTab *t = tab.get();
        tabs.push_back(t);
        turns.append({t->FileName(), t->HasFile, EditorTabChanged(indexOfTab(t)), [this, t] { return indexOfTab(t) >= 0; }});
    }
    TSaveAllPass::Run(
        turns, [this, tabs](int turn, const std::shared_ptr<TSaveAllPass> &pass) { return saveAllTurn(tabs[size_t(turn)], turn, pass); },
        [quiet](const TSaveAllPass &pass) {
            if (quiet) {
                if (pass.Failed())
                    ShowErrorMessage(pass.Report());
                return;
            }
            if (!pass.Report().isEmpty())
                ShowErrorMessage(pass.Report());
            else
                SetStatusText(StatusColorOK, LangDialogText(264), true);
        });
}

TSaveAllPass::TTurn TMatroska::saveAllTurn(TMatroskaTab *tab, int turn, const std::shared_ptr<TSaveAllPass> &pass)
{
    const int i = indexOfTab(tab);
    const QString path = tab->FileName();
    if (!tab->HasNodes()) {
        // Only a tab the user emptied is worth a word; a new empty one is no loss.
        if (EditorTabChanged(i))
            pass->NotSaved(m_w.Pages ? m_w.Pages->tabText(m_w.Pages->indexOf(tab->TabSheet)) : path, nothingToSaveText(), false);
        return TSaveAllPass::Done;
    }
    if (!tab->HasFile) {
        pass->NotSaved(m_w.Pages ? m_w.Pages->tabText(m_w.Pages->indexOf(tab->TabSheet)) : path, LangComponentText(78), false);
        return TSaveAllPass::Done;
    }
    const TMatroskaSaveKind kind = MatroskaSaveKind(path);
    // A write into a Matroska file checks the tree's values on its run.
    if (kind != mskMatroska) {
        const QString bad = UnwritableChapterValue(*tab->Chapters);
        if (!bad.isEmpty()) {
            pass->NotSaved(path, bad);
            return TSaveAllPass::Done;
        }
    }
    // A file a tool still works on (a save of it still running) is left to that run.
    const QString busy = kind == mskNone ? QString() : ToolRuns().Refusal({path});
    if (!busy.isEmpty()) {
        pass->NotSaved(path, busy);
        return TSaveAllPass::Done;
    }
    // A file another tab or program wrote since this tab read it is asked about; kept, the
    // report says so. What was asked about is what is replaced.
    TSaveOver over;
    if (kind == mskXml || (kind == mskMatroska && SaveAllWritesMatroska(path))) {
        const std::optional<TSaveOver> seen = tab->Hold.MayWrite(path);
        if (!seen) {
            pass->NotSaved(path, OwnText(QStringLiteral("Not saved; the file was left as it is.")), false);
            return TSaveAllPass::Done;
        }
        over = *seen;
    }
    if (kind == mskXml) {
        QString error;
        SaveChaptersXml(*tab->Chapters, error, path, MatroskaSettings.useComments, over);
        if (!error.isEmpty()) {
            pass->NotSaved(path, error);
        } else {
            savedTab(tab);
            pass->Wrote(turn);
        }
        return TSaveAllPass::Done;
    }
    if (!SaveAllWritesMatroska(path)) {
        pass->NotSaved(path, LangDialogText(44), false);
        return TSaveAllPass::Done;
    }
    if (!QFileInfo::exists(path)) {
        pass->NotSaved(path, LangDialogText(11));
        return TSaveAllPass::Done;
    }
    const bool kept = MatroskaSettings.SaveToMKV_KeepXML;
    const QString keptXml = kept ? KeptHandOverXmlName(path, MatroskaSettings.SaveToMKV_XMLName) : QString();
    const TSaveOver keptSeen = TSaveOver::AsNow(keptXml);
    // The same question as a single save before a kept file is replaced; refused, the tab
    // is left out and the report says why.
    if (kept && QFileInfo::exists(keptXml) && WarningOverrideFile &&
        !(ConfirmOverwrite ? ConfirmOverwrite(keptXml) : AskOverwriteFile({keptXml}))) {
        pass->NotSaved(path, keptXml + QLatin1String(LF) + LangDialogText(297), false);
        return TSaveAllPass::Done;
    }
    QString why;
    const bool started = startChaptersWrite(
        *tab->Chapters, path, keptXml, keptSeen, over,
        [this, pass, tab, path, turn](TMTX &runner, bool ok, const TToolRunEnd &end, const TChaptersWrite &write) {
            if (!write.Unwritable.isEmpty()) {
                pass->NotSaved(path, write.Unwritable);
            } else if (!ok) {
                pass->NotSaved(path, runner.ErrorText);
            } else if (indexOfTab(tab) >= 0) {
                savedTab(tab, write.Fingerprint);
                pass->Wrote(turn);
            }
            pass->Ended(end.Stopped);
        },
        why, true);
    if (started)
        return TSaveAllPass::Running;
    pass->NotSaved(path, why);
    return TSaveAllPass::Done;
}
