// One file, one tab, and a save over a change asks, in every editor of the assembled window: the
// Matroska, OGG, multiAVCHD and tags editors and the converter all answer to the one record of
// open files. A table of editors against the roads: the same file opened twice, opened under
// another name (another spelling, a link), "Save file as" onto a file another tab holds (that
// tab lets it go, and an open shows the tab that wrote it), a save over a file another program
// changed, and a change of the last byte of a Matroska file's Chapters or Tags that keeps its size.
#include "ProgramRunner.h"

#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "disc2mkv/ui/DvdPage.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"
#include "shell/EditorDispatch.h"
#include "shell/OpenFiles.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaTags.h"
#include "sources/MatroskaReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using apptest::runProgram;
using testsupport::readFile;
using testsupport::writeFile;

// One editor and a file of its own kind, named `name`, holding `word` (the same length for
// every word).
struct TEditorCase
{
    const char *Name;
    std::function<IChapterEditor *()> Editor;
    bool Tags;
    QString Extension;
    std::function<QByteArray(const QString &word)> Text;
};

QByteArray chaptersXml(const QString &word)
{
    return ("<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000"
            "</ChapterTimeStart><ChapterDisplay><ChapterString>" + word + "</ChapterString></ChapterDisplay>"
            "</ChapterAtom></EditionEntry></Chapters>\n").toUtf8();
}

QByteArray tagsXml(const QString &word)
{
    return ("<?xml version=\"1.0\"?>\n<Tags><Tag><Targets><TargetTypeValue>50</TargetTypeValue></Targets>"
            "<Simple><Name>TITLE</Name><String>" + word + "</String></Simple></Tag></Tags>\n").toUtf8();
}

const QList<TEditorCase> &editorCases()
{
    static const QList<TEditorCase> cases = {
        {"Matroska", [] { return static_cast<IChapterEditor *>(Features().Matroska); }, false, ".xml", chaptersXml},
        {"OGG", [] { return static_cast<IChapterEditor *>(Features().OGG); }, false, ".txt",
         [](const QString &w) { return ("CHAPTER01=00:00:00.000\nCHAPTER01NAME=" + w + "\n").toUtf8(); }},
        {"multiAVCHD", [] { return static_cast<IChapterEditor *>(Features().AVCHD); }, false, ".txt",
         [](const QString &w) { return ("00:00:00.000\t \t" + w + "\\n\\n\\n\t00:00:01.000\n").toUtf8(); }},
        {"tags", [] { return static_cast<IChapterEditor *>(Features().MT_Tags); }, true, ".xml", tagsXml},
    };
    return cases;
}

class TWindowRoads
{
public:
    TWindowRoads(const TEditorCase &c, testsupport::TAnsweringDialogs &dialogs) : m_case(c), m_dialogs(dialogs) {}

    IChapterEditor &Editor() const { return *m_case.Editor(); }

    // A folder of the editor's own in dir, made; empty when it cannot be.
    QString Folder(const QString &dir) const
    {
        const QString folder = dir + QLatin1Char('/') + QString::fromLatin1(m_case.Name);
        return QDir().mkpath(folder) ? folder : QString();
    }

    // Opens the file as the open command does; answers the page shown afterwards.
    int Open(const QString &file)
    {
        Editor().ActivateEditor();
        if (m_case.Tags)
            Features().LoadSystem->LoadSingleTagsFile(file);
        else
            Features().LoadSystem->LoadSingleFile(file);
        EXPECT_TRUE(apptest::waitForFileLoad());
        return Editor().CurrentEditorTab();
    }

    // "Save file as" of the current tab, the dialog answered with `file`, every question with OK.
    void SaveAs(const QString &file)
    {
        testsupport::TChosenFile chosen;
        chosen.Answer = file;
        IFileDialogRunner *before = FileDialogRunner();
        SetFileDialogRunner(&chosen);
        m_dialogs.Answer = mrOk;
        Editor().SaveTabAs(false);
        EXPECT_TRUE(testsupport::waitForToolRuns());
        SetFileDialogRunner(before);
    }

private:
    const TEditorCase &m_case;
    testsupport::TAnsweringDialogs &m_dialogs;
};

// The assembled program's window, shown, its questions answered by `dialogs`.
void inWindow(const std::function<void(testsupport::TAnsweringDialogs &dialogs)> &body)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        testsupport::TAnsweringDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        body(dialogs);
        SetDialogs(windowDialogs);
    });
}

// The test video with a chapter and a title tag as `name` in `dir`; empty without the tools.
QString madeMkv(const QString &dir, const QString &name)
{
    const QString video = toolmedia::videoMkv();
    const QString mkv = dir + QLatin1Char('/') + name;
    if (video.isEmpty() || testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty()
        || !writeFile(dir + "/c.xml", chaptersXml(QStringLiteral("Chapter"))) || !writeFile(dir + "/t.xml", tagsXml(QStringLiteral("Tagged")))
        || testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), mkv, QStringLiteral("--chapters"),
                                                             dir + "/c.xml", QStringLiteral("--global-tags"), dir + "/t.xml", video}) >= 2)
        return {};
    return mkv;
}

// How many tabs of the editor hold the file.
int tabsOfFile(IChapterEditor &editor, const QString &file)
{
    int n = 0;
    for (int i = 0; i < editor.EditorTabCount(); ++i)
        n += editor.EditorTabFile(i) == file ? 1 : 0;
    return n;
}

// The last byte of the file's Chapters or Tags element changed in place (another letter).
bool changeLastByteOfElement(const QString &mkv, bool tags)
{
    qint64 at = -1;
    {
        TMatroska_Parser reader(mkv, {tags ? mptTags : mptChaps});
        if (!(tags ? reader.TagsFound : reader.ChaptersFound))
            return false;
        at = (tags ? reader.TagsElement : reader.ChaptersElement).EndPosition;
    }
    QFile f(mkv);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at))
        return false;
    char byte = 0;
    if (!f.getChar(&byte) || !f.seek(at))
        return false;
    return f.putChar(byte == 'x' ? 'y' : 'x');
}

} // namespace

TEST(OpenFilesWindow, EveryEditorAnswersToTheOneRecordOfOpenFiles)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-window"));
    inWindow([&](testsupport::TAnsweringDialogs &dialogs) {
        const QString alreadyOpen = QStringLiteral("Already open; its tab is shown: ");
        const QString changedOnDisk = OwnText(QStringLiteral("This file was changed on disk after this tab read it:"));

        for (const TEditorCase &c : editorCases()) {
            SCOPED_TRACE(c.Name);
            TWindowRoads roads(c, dialogs);
            IChapterEditor &editor = roads.Editor();
            const QString folder = roads.Folder(dir);
            ASSERT_FALSE(folder.isEmpty());
            const QString file = folder + "/held" + c.Extension, other = folder + "/other" + c.Extension;
            ASSERT_TRUE(writeFile(file, c.Text("First")));
            ASSERT_TRUE(writeFile(other, c.Text("Other")));
            ASSERT_TRUE(QFile::link(file, folder + "/link" + c.Extension));

            // Open twice, and under other names: the tab of the first open each time, from
            // another tab.
            const int page = roads.Open(file);
            ASSERT_EQ(editor.EditorTabFile(page), file);
            const int writer = roads.Open(other);
            ASSERT_NE(writer, page);
            const int tabs = editor.EditorTabCount();
            for (const QString &again : {file, folder + "/./held" + c.Extension, folder + "/link" + c.Extension}) {
                SCOPED_TRACE(again.toStdString());
                EXPECT_EQ(roads.Open(again), page);
                EXPECT_EQ(editor.EditorTabCount(), tabs) << "a second tab of one file";
                EXPECT_EQ(StatusText(), alreadyOpen + QFileInfo(again).fileName());
                EXPECT_EQ(roads.Open(other), writer);
            }

            // A save over a file another program wrote asks; Cancel keeps every byte.
            ASSERT_TRUE(writeFile(file, c.Text("Outside program")));
            const QByteArray outside = readFile(file);
            dialogs.Answer = mrNo; // the open asks whether to read it again: the tab is shown
            ASSERT_EQ(roads.Open(file), page);
            dialogs.Messages.clear();
            dialogs.Answer = mrCancel;
            editor.SaveTab(false);
            ASSERT_TRUE(testsupport::waitForToolRuns());
            ASSERT_EQ(dialogs.Messages.size(), 1);
            EXPECT_TRUE(dialogs.Messages[0].startsWith(changedOnDisk + QLatin1Char('\n') + file)) << dialogs.Messages[0].toStdString();
            EXPECT_EQ(readFile(file), outside);

            // "Save file as" from another tab onto the file: that tab holds it now and an open
            // shows it; the tab that held it holds no file and keeps what it showed.
            ASSERT_EQ(roads.Open(other), writer);
            SetStatusText(StatusColorIdle, QString());
            roads.SaveAs(file);
            EXPECT_TRUE(readFile(file).contains("Other")) << readFile(file).toStdString();
            EXPECT_EQ(editor.EditorTabFile(writer), file);
            EXPECT_TRUE(editor.EditorTabFile(page).isEmpty()) << "two tabs of one file";
            EXPECT_TRUE(StatusText().endsWith(TabsReleasedText())) << StatusText().toStdString();
            editor.NewTab();
            const int shown = roads.Open(file);
            EXPECT_EQ(editor.EditorTabFile(shown), file) << "an open shows a tab that did not write the file";
            EXPECT_EQ(editor.EditorTabCount(), tabs + 1);
            dialogs.Messages.clear();
            editor.SaveTab(false);
            ASSERT_TRUE(testsupport::waitForToolRuns());
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
            editor.CloseTabs(true, true);
        }

        // The converter writes a file an OGG tab holds: the tab lets it go.
        IChapterEditor &ogg = *Features().OGG;
        const QString held = dir + "/OGG/converted.txt";
        ASSERT_TRUE(writeFile(held, "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Before\n"));
        TWindowRoads oggRoads(editorCases()[1], dialogs);
        const int oggPage = oggRoads.Open(held);
        ASSERT_EQ(ogg.EditorTabFile(oggPage), held);
        IConverter &converter = *Features().Converter;
        converter.ActivateEditor();
        Features().LoadSystem->LoadSingleFile(dir + "/OGG/other.txt");
        ASSERT_TRUE(apptest::waitForFileLoad());
        {
            testsupport::TChosenFile chosen;
            chosen.Answer = held;
            IFileDialogRunner *before = FileDialogRunner();
            SetFileDialogRunner(&chosen);
            dialogs.Answer = mrOk;
            converter.SaveAs();
            SetFileDialogRunner(before);
        }
        EXPECT_TRUE(readFile(held).contains("Other"));
        EXPECT_TRUE(ogg.EditorTabFile(oggPage).isEmpty());
        EXPECT_FALSE(ogg.ShowTabOfFile(held));
    });
}

// An open of a file whose tab shows it as it was before another program wrote it says so and
// offers to read it again: kept, the tab is shown as it is; read again, the file opens in a new
// tab, and the tab that showed it keeps what it showed without the file. A save of the changed
// file asks, and a save of another program while that question shows is not replaced.
TEST(OpenFilesWindow, AFileChangedOnDiskIsOfferedAgainAndNotReplacedUnasked)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-changed"));
    inWindow([&](testsupport::TAnsweringDialogs &dialogs) {
        const QString readAgain = OwnText(QStringLiteral("This file was changed on disk after its tab read it:"));
        const QString changedOnDisk = OwnText(QStringLiteral("This file was changed on disk after this tab read it:"));
        for (const TEditorCase &c : editorCases()) {
            SCOPED_TRACE(c.Name);
            TWindowRoads roads(c, dialogs);
            IChapterEditor &editor = roads.Editor();
            const QString folder = roads.Folder(dir);
            ASSERT_FALSE(folder.isEmpty());
            const QString file = folder + "/held" + c.Extension;
            ASSERT_TRUE(writeFile(file, c.Text("Before")));
            const int page = roads.Open(file);
            ASSERT_EQ(editor.EditorTabFile(page), file);
            const int tabs = editor.EditorTabCount();

            ASSERT_TRUE(writeFile(file, c.Text("Outside")));
            dialogs.Messages.clear();
            dialogs.Answer = mrNo;
            EXPECT_EQ(roads.Open(file), page);
            ASSERT_EQ(dialogs.Messages.size(), 1);
            EXPECT_TRUE(dialogs.Messages[0].startsWith(readAgain + QLatin1Char('\n') + file)) << dialogs.Messages[0].toStdString();
            EXPECT_EQ(editor.EditorTabCount(), tabs);
            EXPECT_EQ(editor.EditorTabFile(page), file);

            // Read again: a new tab holds the file as it is; the old one keeps what it showed.
            dialogs.Messages.clear();
            dialogs.Answer = mrYes;
            const int fresh = roads.Open(file);
            EXPECT_EQ(dialogs.Messages.size(), 1);
            ASSERT_NE(fresh, page);
            EXPECT_EQ(editor.EditorTabCount(), tabs + 1);
            EXPECT_EQ(editor.EditorTabFile(fresh), file);
            EXPECT_EQ(tabsOfFile(editor, file), 1) << "two tabs of one file";
            dialogs.Messages.clear();
            EXPECT_EQ(roads.Open(file), fresh);
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << "the tab read it as it is";
            // What the new tab holds is what the file held: saved, unasked, it stays that.
            dialogs.Messages.clear();
            editor.SaveTab(false);
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('\n').toStdString();
            EXPECT_TRUE(readFile(file).contains("Outside")) << readFile(file).toStdString();

            // Another program saves, the save asks, and saves again while the question shows:
            // "Overwrite" keeps that save and says so.
            ASSERT_TRUE(writeFile(file, c.Text("Outside2")));
            dialogs.Messages.clear();
            dialogs.Answer = mrNo;
            ASSERT_EQ(roads.Open(file), fresh);
            dialogs.Messages.clear();
            dialogs.Answer = mrOk;
            dialogs.WhileShown = [&](const QString &message) {
                if (message.startsWith(changedOnDisk))
                    writeFile(file, c.Text("Outside3"));
            };
            editor.SaveTab(false);
            dialogs.WhileShown = {};
            EXPECT_EQ(readFile(file), c.Text("Outside3"));
            const QString said = dialogs.Messages.join('\n') + StatusText();
            EXPECT_TRUE(said.contains(OwnText(QStringLiteral("\"%1\" was changed by another program meanwhile; it was not written.")).arg(file)))
                << said.toStdString();
            editor.CloseTabs(true, true);
        }
    });
}

// "Remove chapters from Matroska files" on a file a tab shows: the tab keeps the file and the
// status line says it shows the file as it was; the next open offers to read it again and shows
// the file as it is, without chapters.
TEST(OpenFilesWindow, RemovedChaptersAreSeenByTheNextOpen)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString mkv = madeMkv(testsupport::makeTempDir(QStringLiteral("open-files-removed")), QStringLiteral("film.mkv"));
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    inWindow([&](testsupport::TAnsweringDialogs &dialogs) {
        IMatroska &editor = *Features().Matroska;
        TWindowRoads roads(editorCases()[0], dialogs);
        const int page = roads.Open(mkv);
        ASSERT_EQ(editor.EditorTabFile(page), mkv);
        ASSERT_EQ(editor.MatroskaTabChapters(page)->Count(), 1);

        testsupport::TChosenFile chosen;
        chosen.Answer = mkv;
        IFileDialogRunner *before = FileDialogRunner();
        SetFileDialogRunner(&chosen);
        dialogs.Answer = mrOk;
        DeleteMatroskaElements(true, false);
        SetFileDialogRunner(before);
        ASSERT_TRUE(testsupport::waitForToolRuns());
        QByteArray json;
        ASSERT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-J"), mkv}, &json), 0);
        ASSERT_FALSE(json.contains("\"chapters\":[{")) << "mkvpropedit left the chapters";
        const QDeadlineTimer deadline(20000);
        while (!StatusText().contains(ShownAsItWasText(mkv)) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(StatusText(), ShownAsItWasText(mkv));
        EXPECT_EQ(editor.EditorTabFile(page), mkv);

        dialogs.Messages.clear();
        dialogs.Answer = mrYes;
        const int fresh = roads.Open(mkv);
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages[0].contains(mkv));
        ASSERT_NE(fresh, page);
        EXPECT_EQ(editor.EditorTabFile(fresh), mkv);
        EXPECT_EQ(editor.MatroskaTabChapters(fresh)->Count(), 0) << "the removed chapters are shown";
        EXPECT_EQ(tabsOfFile(editor, mkv), 1) << "two tabs of one file";
        EXPECT_EQ(editor.EditorTabCount(), 2) << "the old tab keeps what it showed";
    });
}

// A disc run hands the chapters and tags it wrote to the editors: a second run of the same title
// fills the tab of the first anew instead of binding a second tab to the file; a tab the user
// changed keeps the changes without the file, and the file gets a new tab.
TEST(OpenFilesWindow, ADiscRunShowsItsFilesInTheTabThatHoldsThem)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-disc"));
    inWindow([&](testsupport::TAnsweringDialogs &dialogs) {
        auto *dvd = dynamic_cast<TDVD2mkvEditor *>(Features().DVD2mkvEditor);
        ASSERT_TRUE(dvd);
        IMatroska &matroska = *Features().Matroska;
        IMT_Tags &tags = *Features().MT_Tags;
        const struct
        {
            const char *name;
            IChapterEditor *editor;
            QString file;
            std::function<void(int elements)> handOver; // the run's file with that many elements
            std::function<int(int page)> elements;      // what the tab at the page shows
        } cases[] = {
            {"chapters", &matroska, dir + "/VTS_01_1/chapters.xml",
             [&](int n) {
                 auto chapters = std::make_shared<TMkChapters>();
                 chapters->AddEdition(0, 0, false, false, false);
                 for (int i = 0; i < n; ++i)
                     chapters->AddAtom({0, i}, 0, i * 1000000000LL, 0, true, false);
                 writeFile(dir + "/VTS_01_1/chapters.xml", "run " + QByteArray::number(n));
                 dvd->LoadChaptersIntoEditor(chapters, dir + "/VTS_01_1/chapters.xml", QStringLiteral("Title 1"));
             },
             [&](int page) { return matroska.MatroskaTabChapters(page)->GetEdition(0)->Atoms.Count(); }},
            {"tags", &tags, dir + "/VTS_01_1/tags.xml",
             [&](int n) {
                 auto tree = std::make_shared<TMkTags>();
                 for (int i = 0; i < n; ++i)
                     tree->AppendTags();
                 writeFile(dir + "/VTS_01_1/tags.xml", "run " + QByteArray::number(n));
                 dvd->LoadTagsIntoEditor(tree, dir + "/VTS_01_1/tags.xml", QStringLiteral("Title 1"));
             },
             [&](int page) { return tags.TagsTabTags(page)->Count(); }},
        };
        ASSERT_TRUE(QDir().mkpath(dir + "/VTS_01_1"));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            IChapterEditor &editor = *c.editor;
            const int before = editor.EditorTabCount();
            c.handOver(1);
            ASSERT_EQ(editor.EditorTabCount(), before + 1);
            const int page = editor.CurrentEditorTab();
            ASSERT_EQ(editor.EditorTabFile(page), c.file);
            // The same title again: the tab of the first run shows the second.
            c.handOver(2);
            EXPECT_EQ(editor.EditorTabCount(), before + 1) << "a second tab of one file";
            EXPECT_EQ(editor.CurrentEditorTab(), page);
            EXPECT_EQ(c.elements(page), 2);
            EXPECT_FALSE(editor.EditorTabChanged(page));
            EXPECT_EQ(tabsOfFile(editor, c.file), 1);
            // Changed by the user, then a third run: the changes stay, without the file.
            editor.AddElement(itLast, c.editor == &matroska ? dtEdition : dtTags);
            ASSERT_TRUE(editor.EditorTabChanged(page));
            c.handOver(3);
            EXPECT_EQ(editor.EditorTabCount(), before + 2);
            EXPECT_EQ(tabsOfFile(editor, c.file), 1) << "two tabs of one file";
            EXPECT_TRUE(editor.EditorTabChanged(page));
            EXPECT_TRUE(editor.EditorTabFile(page).isEmpty());
            EXPECT_EQ(c.elements(editor.CurrentEditorTab()), 3);
        }
    });
}

// A Matroska file's Chapters (in the Matroska editor) or Tags (in the tags editor) whose last
// byte another program changed, the file's size kept: the save asks, and Cancel keeps the file.
TEST(OpenFilesWindow, AChangeOfTheLastByteOfAMatroskaElementIsSeen)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-mkv"));
    if (madeMkv(dir, QStringLiteral("chapters.mkv")).isEmpty() || madeMkv(dir, QStringLiteral("tags.mkv")).isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    inWindow([&](testsupport::TAnsweringDialogs &dialogs) {
        for (const bool tags : {false, true}) {
            SCOPED_TRACE(tags ? "tags" : "chapters");
            const QString mkv = dir + (tags ? "/tags.mkv" : "/chapters.mkv");
            TWindowRoads roads(editorCases()[tags ? 3 : 0], dialogs);
            const int page = roads.Open(mkv);
            ASSERT_EQ(roads.Editor().EditorTabFile(page), mkv);
            const qint64 size = QFileInfo(mkv).size();
            ASSERT_TRUE(changeLastByteOfElement(mkv, tags));
            ASSERT_EQ(QFileInfo(mkv).size(), size);
            const QByteArray changed = readFile(mkv);
            dialogs.Messages.clear();
            dialogs.Answer = mrCancel;
            roads.Editor().SaveTab(false);
            ASSERT_TRUE(testsupport::waitForToolRuns());
            ASSERT_EQ(dialogs.Messages.size(), 1) << "the change was not seen";
            EXPECT_TRUE(dialogs.Messages[0].contains(mkv));
            EXPECT_EQ(readFile(mkv), changed);
            // Changed once more while "Overwrite" is asked: mkvpropedit does not write into it.
            dialogs.Messages.clear();
            dialogs.Answer = mrOk;
            QByteArray meanwhile;
            dialogs.WhileShown = [&](const QString &) {
                changeLastByteOfElement(mkv, tags);
                meanwhile = readFile(mkv);
            };
            roads.Editor().SaveTab(false);
            dialogs.WhileShown = {};
            ASSERT_TRUE(testsupport::waitForToolRuns());
            ASSERT_NE(meanwhile, changed);
            EXPECT_EQ(readFile(mkv), meanwhile) << "mkvpropedit wrote into the file";
            EXPECT_TRUE(StatusText().contains(mkv) && StatusText().contains(QStringLiteral("another program")))
                << StatusText().toStdString();
        }
    });
}
