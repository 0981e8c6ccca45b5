// mkvpropedit, mkvextract and mkvmerge never hold the window. Each kind of place that runs one
// (a save of chapters and of tags into a Matroska file, the removal of its chapters, an open
// through mkvextract, an identification) runs the real tool behind a gate the test opens: while
// the tool waits there, a key takes effect at once, the status bar names the tool and the file
// and an action on that file is refused; once the gate opens, the result is the one the tool
// makes (mkvextract as the oracle). Escape stops a run and leaves the file as it was; closing the
// window while one runs asks, and "Keep working" keeps it running.
#include "ProgramRunner.h"

#include "common/FakeTool.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/EditorsInterface.h"
#include "editors/MatroskaSaveRules.h"
#include "editors/MatroskaTreeModel.h"
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaFieldsPanel.h"
#include "editors/ui/MatroskaListsPanel.h"
#include "editors/ui/MatroskaTreeView.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "mktools/MkToolsInterface.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/OpenFiles.h"
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "shell/ui/MainWindow.h"
#include "sources/LoadSystem.h"
#include "sources/tools/MKVToolNix.h"
#include "sources/tools/ToolRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

using apptest::runProgram;
using testsupport::readFile;
using testsupport::turnUntil;
using testsupport::writeFile;

const QByteArray kRunChapters =
    "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterUID>111</ChapterUID>"
    "<ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>Opening</ChapterString>"
    "</ChapterDisplay></ChapterAtom><ChapterAtom><ChapterUID>222</ChapterUID><ChapterTimeStart>00:00:00.500000000"
    "</ChapterTimeStart><ChapterDisplay><ChapterString>Middle</ChapterString></ChapterDisplay></ChapterAtom>"
    "</EditionEntry></Chapters>\n";
const QByteArray kRunTags =
    "<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
    "<Simple><Name>TITLE</Name><String>Before</String></Simple></Tag></Tags>\n";

struct TToolRunDialogs : IDialogs
{
    QStringList Messages;
    QList<int> Answers; // Answer once they run out
    int Answer = mrOk;
    // Whether the status bar still said that a tool works when each box showed.
    std::function<bool()> RowShown;
    QList<bool> RowShownWithBox;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        if (RowShown)
            RowShownWithBox << RowShown();
        Messages << message;
        return Answers.isEmpty() ? Answer : Answers.takeFirst();
    }
};

TMatroska &runEditor() { return *static_cast<TMatroska *>(Features().Matroska); }

// A Matroska file with the chapters and tags above, made by mkvmerge.
QString runMkv(const QString &folder, const QString &name)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        return {};
    const QString chapters = folder + QStringLiteral("/c.xml"), tags = folder + QStringLiteral("/t.xml");
    writeFile(chapters, kRunChapters);
    writeFile(tags, kRunTags);
    const QString out = folder + QLatin1Char('/') + name;
    if (testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), out, QStringLiteral("--chapters"),
                                                          chapters, QStringLiteral("--global-tags"), tags, video})
        > 1)
        return {};
    return out;
}

bool showActive(TFrm_mrv &w)
{
    w.resize(1400, 950);
    w.show();
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

// The tab the keys go to: a chapters file of its own in the Matroska editor.
struct TToolKeyTab
{
    int Page = -1;
    TMatroskaTab *Tab = nullptr;
};

TToolKeyTab openToolKeyTab(const QString &folder)
{
    const QString file = folder + QStringLiteral("/keys.xml");
    writeFile(file, kRunChapters);
    runEditor().ActivateEditor();
    Features().LoadSystem->LoadSingleFile(file);
    apptest::waitForFileLoad();
    const int page = runEditor().CurrentTabIndex();
    return {page, runEditor().GetMatroskaTab(page)};
}

// Down in that tab's tree, as a user presses it: the current row moves at once. The editor,
// tab and row shown before come back afterwards (what the run was started for stays selected).
bool toolKeyTakenAtOnce(const TToolKeyTab &keys)
{
    const TMorvanes editor = ActiveEditor;
    const int page = runEditor().CurrentTabIndex();
    TMatroskaTab *shown = runEditor().CurrentTab();
    const QModelIndex row = shown ? shown->Tree->currentIndex() : QModelIndex();
    runEditor().ActivateEditor();
    runEditor().TabSheetShow(keys.Page);
    TMatroskaTreeView *tree = keys.Tab->Tree;
    tree->setFocus();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    const QModelIndex before = tree->currentIndex();
    QTest::keyClick(tree, Qt::Key_Down);
    const bool moved = tree->currentIndex() != before && tree->currentIndex().isValid();
    if (page >= 0) {
        runEditor().TabSheetShow(page);
        shown->Tree->setCurrentIndex(row);
    }
    if (IChapterEditor *back = ChapterEditorOf(editor))
        back->ActivateEditor();
    return moved;
}

QString runRowText(TFrm_mrv &w)
{
    auto *label = w.findChild<QLabel *>(QStringLiteral("ToolRunText"));
    return label ? label->text() : QString();
}

bool runRowShown(TFrm_mrv &w)
{
    QWidget *row = w.findChild<QWidget *>(QStringLiteral("ToolRunRow"));
    return row && row->isVisible();
}

// Every text the status line shows, handed on to the window's own line.
struct TStatusSeen : IStatusBar
{
    IStatusBar *Window = StatusBar();
    QStringList Shown;
    TStatusSeen() { SetStatusBar(this); }
    ~TStatusSeen() override { SetStatusBar(Window); }
    void ShowStatus(const QString &text) override
    {
        Shown << text;
        if (Window)
            Window->ShowStatus(text);
    }
    void Beep() override
    {
        if (Window)
            Window->Beep();
    }
};

// One kind of place that runs a tool for the window.
struct TToolSiteCase
{
    const char *Name;
    const char *Tool;
    // Starts the action on file (the tool then waits at the gate).
    std::function<void(const QString &file)> Start;
    // The result once the tool went through, as the tool makes it.
    std::function<void(const QString &file)> Check;
};

} // namespace

TEST(ToolRunWindow, WhileEachKindOfToolRunsTheWindowAnswersAndTheResultIsTheToolsOwn)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_FAKETOOL();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("tool-run-window"));
    if (runMkv(dir, QStringLiteral("probe.mkv")).isEmpty())
        GTEST_SKIP() << "no test media";
    runProgram(config.path(), [&](TFrm_mrv &w) {
        ASSERT_TRUE(showActive(w));
        TToolRunDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        testsupport::TChosenFile chosen;
        IFileDialogRunner *windowFiles = FileDialogRunner();
        SetFileDialogRunner(&chosen);
        const QString mtx = MTXFolder();
        const TToolKeyTab keys = openToolKeyTab(dir);
        ASSERT_NE(keys.Tab, nullptr);
        TStatusSeen seen;

        const QList<TToolSiteCase> cases = {
            {"chapters saved into the file", "mkvpropedit",
             [](const QString &file) {
                 Features().LoadSystem->LoadSingleFile(file);
                 ASSERT_TRUE(apptest::waitForFileLoad());
                 TMatroskaTab *tab = runEditor().CurrentTab();
                 TChapterAtom *atom = tab->Chapters->GetEdition(0)->GetAtom(0);
                 atom->GetDisplay(0)->ChapterString = QStringLiteral("Renamed");
                 runEditor().RebuildChapterTree(tab, false);
                 ASSERT_TRUE(runEditor().EditorTabChanged(-1));
                 runEditor().SaveTab(false);
             },
             [](const QString &file) {
                 EXPECT_TRUE(toolmedia::extracted(file, "chapters").contains("<ChapterString>Renamed</ChapterString>"));
                 EXPECT_EQ(StatusText(), LangDialogText(59));
                 EXPECT_FALSE(runEditor().EditorTabChanged(-1));
             }},
            {"tags saved into the file", "mkvpropedit",
             [](const QString &file) {
                 IMT_Tags *tags = Features().MT_Tags;
                 tags->ActivateEditor();
                 Features().LoadSystem->LoadSingleTagsFile(file);
                 ASSERT_TRUE(apptest::waitForFileLoad());
                 TMkTags *tree = tags->TagsTabTags(-1);
                 ASSERT_NE(tree, nullptr);
                 tree->GetTags(0)->GetTag(0)->GetSimpleTag(1)->Value = QStringLiteral("After");
                 tags->FillTagsTreeOfTab(-1);
                 ASSERT_TRUE(tags->EditorTabChanged(-1));
                 tags->SaveTab(false);
             },
             [](const QString &file) {
                 EXPECT_TRUE(toolmedia::extracted(file, "tags").contains("<String>After</String>"));
                 EXPECT_FALSE(Features().MT_Tags->EditorTabChanged(-1));
             }},
            {"chapters removed from the file", "mkvpropedit",
             [&chosen](const QString &file) {
                 chosen.Answer = file;
                 DeleteMatroskaElements(true, false);
             },
             [&dialogs](const QString &file) {
                 EXPECT_EQ(toolmedia::peerChapterEntries(file), -1);
                 EXPECT_EQ(dialogs.Messages, QStringList{OwnText(QStringLiteral("The chapters were successfully removed from the Matroska file."))});
                 // The tool had ended when the box said so: the status bar no longer said it worked.
                 EXPECT_EQ(dialogs.RowShownWithBox, QList<bool>{false});
             }},
            {"opened through mkvextract", "mkvextract",
             [](const QString &file) {
                 ::LoadSystem->UseMatroskaParser = false;
                 runEditor().ActivateEditor();
                 Features().LoadSystem->LoadSingleFile(file);
             },
             [](const QString &file) {
                 ::LoadSystem->UseMatroskaParser = true;
                 EXPECT_FALSE(Features().LoadSystem->LoadRunning());
                 EXPECT_EQ(runEditor().EditorTabFile(-1), file);
                 const TMkChapters *read = runEditor().CurrentTab()->Chapters.get();
                 ASSERT_EQ(read->Count(), 1);
                 EXPECT_EQ(read->GetEdition(0)->Atoms.Count(), 2);
                 EXPECT_EQ(read->GetEdition(0)->GetAtom(1)->GetDisplay(0)->ChapterString, QStringLiteral("Middle"));
             }},
            {"track UIDs identified", "mkvmerge",
             [](const QString &file) {
                 ::LoadSystem->UseMatroskaParser = false;
                 runEditor().ActivateEditor();
                 runEditor().TabSheetShow(runEditor().CurrentTabIndex());
                 TMatroskaTab *tab = runEditor().CurrentTab();
                 tab->Tree->setCurrentIndex(tab->Model->index(0, 0, tab->Model->index(0, 0)));
                 runEditor().Fields()->Lists->LoadTrackUIDsFromFile(file);
             },
             [](const QString &file) {
                 ::LoadSystem->UseMatroskaParser = true;
                 TMatroskaTab *tab = runEditor().CurrentTab();
                 const TChapterAtom *atom = tab->Chapters->GetEdition(0)->GetAtom(0);
                 // Video and audio, as mkvmerge identifies them.
                 const QByteArray json = [&] {
                     QByteArray out;
                     testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), file}, &out);
                     return out;
                 }();
                 ASSERT_GE(atom->Tracks.Count(), 2);
                 for (int i = 0; i < atom->Tracks.Count(); ++i)
                     EXPECT_TRUE(json.contains(atom->Tracks.At(i)->TrackUID.toUtf8())) << atom->Tracks.At(i)->TrackUID.toStdString();
                 EXPECT_EQ(StatusText(), LangDialogText(194));
             }},
        };

        for (const TToolSiteCase &c : cases) {
            SCOPED_TRACE(c.Name);
            const QString file = runMkv(dir, QString::fromLatin1(c.Name).replace(QLatin1Char(' '), QLatin1Char('-')) + ".mkv");
            ASSERT_FALSE(file.isEmpty());
            dialogs.Messages.clear();
            dialogs.RowShownWithBox.clear();
            dialogs.RowShown = [&w] { return runRowShown(w); };
            TGatedTools gated;
            ASSERT_TRUE(gated.Installed());
            SetMTXPath(gated.Folder());

            seen.Shown.clear();
            c.Start(file);
            ASSERT_TRUE(turnUntil([&] { return gated.Started(QString::fromLatin1(c.Tool)); }));
            // The window answers while the tool waits: a key takes effect at once, the status bar
            // says what runs, and nothing else is started on that file.
            EXPECT_FALSE(gated.OpenedByWatchman()) << "the window held until the tool ended";
            EXPECT_TRUE(toolKeyTakenAtOnce(keys));
            EXPECT_FALSE(gated.OpenedByWatchman());
            EXPECT_TRUE(turnUntil([&] { return runRowShown(w) || !ToolRuns().Busy(); }) && runRowShown(w));
            EXPECT_TRUE(runRowText(w).contains(QString::fromLatin1(c.Tool))) << runRowText(w).toStdString();
            EXPECT_TRUE(runRowText(w).contains(QFileInfo(file).fileName())) << runRowText(w).toStdString();
            EXPECT_EQ(QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                      Qt::BusyCursor);
            EXPECT_FALSE(ToolRuns().Refusal({file}).isEmpty());

            gated.Open();
            ASSERT_TRUE(testsupport::waitForToolRuns());
            ASSERT_TRUE(turnUntil([&] { return !runRowShown(w); }));
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            SetMTXPath(QString());
            SetMTXPath(mtx);
            c.Check(file);
            // The tab that wrote the file has taken it up before the record hears of the write:
            // never, not even for a moment, "shown as it was".
            for (const QString &text : std::as_const(seen.Shown))
                EXPECT_FALSE(text.contains(ShownAsItWasText(file))) << text.toStdString();
        }
        SetFileDialogRunner(windowFiles);
        SetDialogs(windowDialogs);
    });
}

// Escape ends a write and leaves the file as it was; the close of the window while a tool runs
// asks, "Keep working" keeps the run, "Stop and close" ends it before the unsaved tabs are asked
// about, with the file as it was.
TEST(ToolRunWindow, EscapeStopsTheRunAndTheCloseAsks)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_FAKETOOL();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("tool-run-stop"));
    const QString file = runMkv(dir, QStringLiteral("film.mkv"));
    if (file.isEmpty())
        GTEST_SKIP() << "no test media";
    runProgram(config.path(), [&](TFrm_mrv &w) {
        ASSERT_TRUE(showActive(w));
        TToolRunDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        const QString mtx = MTXFolder();
        runEditor().ActivateEditor();
        Features().LoadSystem->LoadSingleFile(file);
        ASSERT_TRUE(apptest::waitForFileLoad());
        TMatroskaTab *tab = runEditor().CurrentTab();
        tab->Chapters->GetEdition(0)->GetAtom(0)->GetDisplay(0)->ChapterString = QStringLiteral("Renamed");
        runEditor().RebuildChapterTree(tab, false);
        const QByteArray before = readFile(file);

        TGatedTools gated;
        ASSERT_TRUE(gated.Installed());
        SetMTXPath(gated.Folder());
        auto heldSave = [&] {
            gated.Forget(QStringLiteral("mkvpropedit"));
            runEditor().SaveTab(false);
            return turnUntil([&] { return gated.Started(QStringLiteral("mkvpropedit")); }) && turnUntil([&] { return runRowShown(w); });
        };

        // Escape in the chapter's name field keeps its meaning there (back to the tree): the save
        // goes on. Stop is always its button's.
        ASSERT_TRUE(heldSave());
        tab->Tree->setCurrentIndex(tab->Model->index(0, 0, tab->Model->index(0, 0)));
        QLineEdit *name = runEditor().Fields()->Name;
        ASSERT_TRUE(name && name->isEnabled());
        name->setFocus();
        ASSERT_TRUE(turnUntil([&] { return name->hasFocus(); }));
        QTest::keyClick(name, Qt::Key_Escape);
        ASSERT_EQ(ToolRuns().Runs().size(), 1);
        EXPECT_FALSE(ToolRuns().Runs().first()->StopRequested());
        EXPECT_FALSE(gated.IsOpen());
        EXPECT_TRUE(tab->Tree->hasFocus());
        auto *stop = w.findChild<QPushButton *>(QStringLiteral("ToolRunStop"));
        ASSERT_NE(stop, nullptr);
        QTest::mouseClick(stop, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitForToolRuns(30000));
        EXPECT_EQ(readFile(file), before);
        EXPECT_TRUE(StatusText().startsWith(OwnText(QStringLiteral("Stopped: %1")).section(QLatin1Char('%'), 0, 0)))
            << StatusText().toStdString();

        // Escape, as a user presses it in the tree.
        ASSERT_TRUE(heldSave());
        tab->Tree->setFocus();
        QTest::keyClick(tab->Tree, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitForToolRuns(30000));
        EXPECT_FALSE(gated.OpenedByWatchman());
        EXPECT_EQ(readFile(file), before);
        EXPECT_TRUE(runEditor().EditorTabChanged(-1));
        EXPECT_EQ(StatusColor(), StatusColorWarning);
        EXPECT_TRUE(StatusText().startsWith(OwnText(QStringLiteral("Stopped: %1")).section(QLatin1Char('%'), 0, 0)))
            << StatusText().toStdString();

        // The close asks; "Keep working" leaves the run going and the window open.
        ASSERT_TRUE(heldSave());
        dialogs.Messages.clear();
        dialogs.Answers = {mrNo};
        EXPECT_FALSE(w.FormCloseQuery());
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages[0].contains(QStringLiteral("mkvpropedit: film.mkv"))) << dialogs.Messages[0].toStdString();
        EXPECT_TRUE(ToolRuns().Busy());

        // "Stop and close": the run ends first, the file as it was, and the tab it did not save
        // is asked about (Cancel keeps the program).
        dialogs.Messages.clear();
        dialogs.Answers = {mrYes, mrCancel};
        EXPECT_FALSE(w.FormCloseQuery());
        EXPECT_FALSE(ToolRuns().Busy());
        ASSERT_EQ(dialogs.Messages.size(), 2);
        EXPECT_TRUE(dialogs.Messages[1].contains(OwnText(QStringLiteral("Unsaved changes")))
                    || dialogs.Messages[1].contains(QStringLiteral("film.mkv")))
            << dialogs.Messages[1].toStdString();
        EXPECT_EQ(readFile(file), before);
        EXPECT_TRUE(runEditor().EditorTabChanged(-1));

        // The Save of that question waits for its write, then lets the road go on.
        dialogs.Messages.clear();
        dialogs.Answers = {mrYes};
        gated.Open();
        EXPECT_TRUE(ConfirmDiscardAllEditors());
        EXPECT_FALSE(ToolRuns().Busy());
        EXPECT_FALSE(runEditor().EditorTabChanged(-1));
        EXPECT_TRUE(toolmedia::extracted(file, "chapters").contains("<ChapterString>Renamed</ChapterString>"));
        SetMTXPath(QString());
        SetMTXPath(mtx);
        SetDialogs(windowDialogs);
    });
}

// A reload whose file mkvextract reads (the built-in reader off) goes back to the tab that asked
// for it, whichever tab is current when the tool ends, and to no tab once that one was closed:
// the other tab keeps what it holds.

namespace {
int indexOfRunTab(const TMatroskaTab *tab)
{
    for (int i = 0; i < runEditor().TabCount(); ++i)
        if (runEditor().GetMatroskaTab(i) == tab)
            return i;
    return -1;
}
} // namespace

TEST(ToolRunWindow, AReadGoesBackToTheTabThatAskedForItOrNowhere)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvextract");
    REQUIRE_FAKETOOL();
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("tool-run-reload"));
    if (runMkv(dir, QStringLiteral("probe.mkv")).isEmpty())
        GTEST_SKIP() << "no test media";
    runProgram(config.path(), [&](TFrm_mrv &w) {
        ASSERT_TRUE(showActive(w));
        TToolRunDialogs dialogs;
        dialogs.Answer = mrNo; // an emptied tab closed: discarded
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        const QString mtx = MTXFolder();
        const struct
        {
            const char *name;
            bool closeAsking;
        } cases[] = {{"another tab current", false}, {"the tab that asked closed", true}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            const QString file = runMkv(dir, QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) + ".mkv");
            ASSERT_FALSE(file.isEmpty());
            const TToolKeyTab other = openToolKeyTab(dir);
            ASSERT_NE(other.Tab, nullptr);
            const QString otherXml = ChaptersFingerprint(*other.Tab->Chapters);
            runEditor().ActivateEditor();
            Features().LoadSystem->LoadSingleFile(file);
            ASSERT_TRUE(apptest::waitForFileLoad());
            TMatroskaTab *asking = runEditor().CurrentTab();
            ASSERT_NE(asking, other.Tab);

            TGatedTools gated;
            ASSERT_TRUE(gated.Installed());
            SetMTXPath(gated.Folder());
            ::LoadSystem->UseMatroskaParser = false;
            runEditor().ReloadFile();
            ASSERT_TRUE(turnUntil([&] { return gated.Started(QStringLiteral("mkvextract")); }));
            if (c.closeAsking)
                MenuCloseTab();
            runEditor().ShowTab(other.Tab->Hold); // as a click on its page's tab
            ASSERT_EQ(runEditor().CurrentTab(), other.Tab);
            gated.Open();
            ASSERT_TRUE(testsupport::waitForToolRuns());
            ASSERT_TRUE(apptest::waitForFileLoad());
            ::LoadSystem->UseMatroskaParser = true;
            SetMTXPath(QString());
            SetMTXPath(mtx);

            EXPECT_EQ(ChaptersFingerprint(*other.Tab->Chapters), otherXml) << "the read went into another tab";
            EXPECT_EQ(other.Tab->Chapters->Count(), 1);
            if (!c.closeAsking) {
                ASSERT_GE(indexOfRunTab(asking), 0);
                ASSERT_EQ(asking->Chapters->Count(), 1);
                EXPECT_EQ(asking->Chapters->GetEdition(0)->Atoms.Count(), 2);
                EXPECT_FALSE(runEditor().EditorTabChanged(indexOfRunTab(asking)));
            }
        }
        SetDialogs(windowDialogs);
    });
}
