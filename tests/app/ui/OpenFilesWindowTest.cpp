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
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"
#include "shell/OpenFiles.h"
#include "sources/MatroskaReader.h"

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
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-window"));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        testsupport::TAnsweringDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        const QString alreadyOpen = QStringLiteral("Already open; its tab is shown: ");
        const QString changedOnDisk = OwnText(QStringLiteral("This file was changed on disk after this tab read it:"));

        for (const TEditorCase &c : editorCases()) {
            SCOPED_TRACE(c.Name);
            TWindowRoads roads(c, dialogs);
            IChapterEditor &editor = roads.Editor();
            const QString folder = dir + QLatin1Char('/') + QString::fromLatin1(c.Name);
            ASSERT_TRUE(QDir().mkpath(folder));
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
        SetDialogs(windowDialogs);
    });
}

// A Matroska file's Chapters (in the Matroska editor) or Tags (in the tags editor) whose last
// byte another program changed, the file's size kept: the save asks, and Cancel keeps the file.
TEST(OpenFilesWindow, AChangeOfTheLastByteOfAMatroskaElementIsSeen)
{
    REQUIRE_TOOL("mkvmerge");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg missing";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString dir = testsupport::makeTempDir(QStringLiteral("open-files-mkv"));
    ASSERT_TRUE(writeFile(dir + "/c.xml", chaptersXml(QStringLiteral("Chapter"))));
    ASSERT_TRUE(writeFile(dir + "/t.xml", tagsXml(QStringLiteral("Tagged"))));
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        testsupport::TAnsweringDialogs dialogs;
        IDialogs *windowDialogs = Dialogs();
        SetDialogs(&dialogs);
        for (const bool tags : {false, true}) {
            SCOPED_TRACE(tags ? "tags" : "chapters");
            const QString mkv = dir + (tags ? "/tags.mkv" : "/chapters.mkv");
            ASSERT_LT(testsupport::runTool(QStringLiteral("mkvmerge"),
                                           {QStringLiteral("-q"), QStringLiteral("-o"), mkv, QStringLiteral("--chapters"), dir + "/c.xml",
                                            QStringLiteral("--global-tags"), dir + "/t.xml", video}),
                      2);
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
        }
        SetDialogs(windowDialogs);
    });
}
