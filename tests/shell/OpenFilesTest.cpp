// The one record of open files, seen through holds of two stand-in editors: which tab an open
// shows (any name of the file, the tab that read or wrote it last), what a save over a file
// another tab holds does to that tab, and when a save asks.
#include "common/HeldToolRun.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "editors/EditorsInterface.h"
#include "mktools/MkToolsInterface.h"
#include "shell/OpenFiles.h"
#include "shell/StatusBar.h"
#include "sources/tools/ToolRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::makeTempDir;
using testsupport::readFile;
using testsupport::writeFile;

TStampedPart chaptersPart(const QString &file)
{
    return file.endsWith(QLatin1String(".mkv")) ? TStampedPart::MatroskaChapters : TStampedPart::WholeFile;
}

TStampedPart tagsPart(const QString &file)
{
    return file.endsWith(QLatin1String(".mkv")) ? TStampedPart::MatroskaTags : TStampedPart::WholeFile;
}

// A hold whose release is counted.
struct THeld
{
    THeld(const IChapterEditor *editor, TPartOfFile part) : Hold(editor, std::move(part))
    {
        Hold.Released = [this] { ++Releases; };
    }
    TTabFile Hold;
    int Releases = 0;
};

class OpenFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogs(&dialogs);
        dir = makeTempDir(QStringLiteral("open_files"));
        file = dir + QStringLiteral("/a.xml");
        ASSERT_TRUE(writeFile(file, "first"));
    }
    void TearDown() override { SetDialogs(nullptr); }

    std::unique_ptr<THeld> hold(const IChapterEditor &editor, const QString &read, TPartOfFile part = chaptersPart)
    {
        auto h = std::make_unique<THeld>(&editor, std::move(part));
        h->Hold.Read(read);
        return h;
    }

    TEditorWithoutTabs<IMatroska> chapters;
    TEditorWithoutTabs<IMT_Tags> tags;
    testsupport::TAnsweringDialogs dialogs;
    QString dir, file;
};

// Any name of the file finds its tab, of the editor asked only; a label that names no file holds
// nothing; a tab that goes leaves the record.
TEST_F(OpenFilesTest, AnOpenFindsTheTabByAnyNameOfItsFile)
{
    ASSERT_TRUE(QFile::link(file, dir + QStringLiteral("/link.xml")));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(dir + QStringLiteral("/hard.xml")).constData()), 0);
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/other.xml"), "first"));
    auto tab = hold(chapters, file);
    const struct
    {
        const char *name;
        QString asked;
        bool found;
    } cases[] = {
        {"the same path", file, true},
        {"another spelling", dir + QStringLiteral("/./sub/../a.xml"), true},
        {"a symbolic link", dir + QStringLiteral("/link.xml"), true},
        {"a hard link", dir + QStringLiteral("/hard.xml"), true},
        {"another file of the same content", dir + QStringLiteral("/other.xml"), false},
        {"a missing file", dir + QStringLiteral("/missing.xml"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TabOfFile(&chapters, c.asked), c.found ? &tab->Hold : nullptr);
        EXPECT_EQ(TabOfFile(&tags, c.asked), nullptr) << "another editor's tab";
    }
    auto unnamed = hold(chapters, QStringLiteral("new file"));
    EXPECT_TRUE(unnamed->Hold.File().isEmpty());
    tab.reset();
    EXPECT_EQ(TabOfFile(&chapters, file), nullptr);
}

// Of a tab and its copy, the source is shown until the copy saves; then the copy, which holds
// what the file holds. The copy's save takes the file from nobody: the source still holds it
// and is asked at its next save.
TEST_F(OpenFilesTest, OfCopiesTheOneThatWroteLastIsShown)
{
    auto source = hold(chapters, file);
    THeld copy(&chapters, chaptersPart);
    copy.Hold.CopyOf(source->Hold);
    EXPECT_EQ(source->Hold.TabsOfFile(), 2);
    EXPECT_EQ(TabOfFile(&chapters, file), &source->Hold);
    ASSERT_TRUE(copy.Hold.MayWrite(file));
    ASSERT_TRUE(writeFile(file, "written by the copy"));
    copy.Hold.Wrote(file);
    EXPECT_EQ(TabOfFile(&chapters, file), &copy.Hold);
    EXPECT_EQ(source->Releases, 0);
    EXPECT_TRUE(source->Hold.Holds(file));
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    dialogs.Answer = mrCancel;
    EXPECT_FALSE(source->Hold.MayWrite(file));
    EXPECT_EQ(dialogs.Messages.size(), 1);
    EXPECT_EQ(readFile(file), "written by the copy");
}

// A save into a file other tabs hold takes it from them, by part: a chapters save into a
// Matroska file leaves its tags tab, a whole file covers every part; the writer's own earlier
// file is let go; a writer without a tab (the converter) takes it from all.
TEST_F(OpenFilesTest, ASaveIntoAFileAnotherTabHoldsTakesItFromThatTab)
{
    const QString mkv = dir + QStringLiteral("/m.mkv");
    ASSERT_TRUE(writeFile(mkv, "not read as Matroska here"));
    const QString said = TabsReleasedText();
    const struct
    {
        const char *name;
        QString target;
        TPartOfFile writerPart;
        bool chaptersTabLets, tagsTabLets;
    } cases[] = {
        {"chapters into a Matroska file", mkv, chaptersPart, true, false},
        {"tags into a Matroska file", mkv, tagsPart, false, true},
        {"a whole file into it", mkv, nullptr, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto chaptersTab = hold(chapters, mkv, chaptersPart);
        auto tagsTab = hold(tags, mkv, tagsPart);
        auto writer = hold(chapters, file, c.writerPart);
        SetStatusText(StatusColorOK, QStringLiteral("Saved."));
        writer->Hold.Wrote(mkv);
        EXPECT_EQ(chaptersTab->Releases, c.chaptersTabLets ? 1 : 0);
        EXPECT_EQ(chaptersTab->Hold.File().isEmpty(), c.chaptersTabLets);
        EXPECT_EQ(tagsTab->Releases, c.tagsTabLets ? 1 : 0);
        EXPECT_EQ(StatusText(), QStringLiteral("Saved.  ") + said);
        EXPECT_EQ(TabOfFile(&chapters, mkv), &writer->Hold);
        EXPECT_EQ(TabOfFile(&chapters, file), nullptr) << "the writer's earlier file";
    }
    auto chaptersTab = hold(chapters, file);
    auto tagsTab = hold(tags, file, tagsPart);
    FileWrittenOutsideTabs(dir + QStringLiteral("/./a.xml"));
    EXPECT_EQ(chaptersTab->Releases + tagsTab->Releases, 2);
    EXPECT_EQ(TabOfFile(&chapters, file), nullptr);
}

// A save into the tab's own file asks only when something else wrote the file since the tab
// read it; answered, the next save asks nothing. Another file is not the record's to ask about.
TEST_F(OpenFilesTest, ASaveOverAChangeAsks)
{
    auto tab = hold(chapters, file);
    EXPECT_TRUE(tab->Hold.MayWrite(file));
    EXPECT_TRUE(tab->Hold.MayWrite(dir + QStringLiteral("/elsewhere.xml")));
    EXPECT_TRUE(dialogs.Messages.isEmpty());
    ASSERT_TRUE(writeFile(file, "another program's"));
    for (const int answer : {int(mrCancel), int(mrOk)}) {
        dialogs.Messages.clear();
        dialogs.Answer = answer;
        EXPECT_EQ(tab->Hold.MayWrite(dir + QStringLiteral("/./a.xml")).has_value(), answer == mrOk);
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages[0].contains(dir + QStringLiteral("/./a.xml")));
    }
    ASSERT_TRUE(writeFile(file, "the tab's"));
    tab->Hold.Wrote(file);
    dialogs.Messages.clear();
    EXPECT_TRUE(tab->Hold.MayWrite(file));
    EXPECT_TRUE(dialogs.Messages.isEmpty());
}

// Every save of a tab asks the one runner first: a file a tool run works on (the multi-MKV
// page's Create writing it, say) is refused in words, before any question, also under another
// spelling of its name.
TEST_F(OpenFilesTest, ASaveIntoAFileAToolRunWorksOnIsRefusedFirst)
{
    auto tab = hold(chapters, file);
    ASSERT_TRUE(writeFile(file, "another program's"));
    THeldToolRun held(file);
    ASSERT_NE(held.Run(), nullptr);
    dialogs.Messages.clear();
    EXPECT_FALSE(tab->Hold.MayWrite(dir + QStringLiteral("/./a.xml")).has_value());
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join('|').toStdString();
    EXPECT_EQ(StatusText(), ToolRuns().Refusal({file}));
    EXPECT_TRUE(tab->Hold.MayWrite(dir + QStringLiteral("/elsewhere.xml")).has_value());
    ASSERT_TRUE(held.Release());
    EXPECT_EQ(readFile(file), QByteArray("another program's"));
}

// What was asked about is what is replaced: the answer of the check (or of the question) is the
// file as it was before the question, so that a save of another program while the question
// shows is kept, and the save says so. Without a question alike; a missing file only as new.
TEST_F(OpenFilesTest, ASaveReplacesOnlyTheFileTheQuestionSaw)
{
    const struct
    {
        const char *name;
        bool changedBefore; // another program saved before the save: the question shows
        QByteArray meanwhile; // what another program saves while it shows (or before the write)
        bool missing;
    } cases[] = {
        {"saved again while the question shows", true, "saved while asked", false},
        {"saved once, as the question says", true, QByteArray(), false},
        {"saved between the check and the write", false, "saved right before", false},
        {"a new name taken between the check and the write", false, "made meanwhile", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(file, "read"));
        auto tab = hold(chapters, file);
        const QString target = c.missing ? dir + QStringLiteral("/new.xml") : file;
        QFile::remove(dir + QStringLiteral("/new.xml"));
        if (c.changedBefore)
            ASSERT_TRUE(writeFile(file, "saved before"));
        dialogs.Messages.clear();
        dialogs.Answer = mrOk;
        dialogs.WhileShown = [&](const QString &) {
            if (!c.meanwhile.isEmpty())
                writeFile(target, c.meanwhile);
        };
        const std::optional<TSaveOver> over = tab->Hold.MayWrite(target);
        dialogs.WhileShown = {};
        ASSERT_TRUE(over.has_value());
        EXPECT_EQ(dialogs.Messages.size(), c.changedBefore ? 1 : 0);
        if (!c.changedBefore && !c.meanwhile.isEmpty())
            ASSERT_TRUE(writeFile(target, c.meanwhile));
        QString error;
        const bool saved = SaveTextFile(target, QStringLiteral("the tab's"), error, *over);
        EXPECT_EQ(saved, c.meanwhile.isEmpty()) << error.toStdString();
        EXPECT_EQ(readFile(target), c.meanwhile.isEmpty() ? QByteArray("the tab's") : c.meanwhile);
        if (!saved)
            EXPECT_TRUE(error.contains(target) && error.contains(QStringLiteral("another program"))) << error.toStdString();
    }
}

// Every write of the program's reaches the record (the commit of a save tells it, on any
// thread): a tab whose part of the file changed since it read it keeps the file, so that an open
// still finds it, and the status line says that the tab shows the file as it was. A tab that
// wrote the file itself (it takes it up in the same step) and a tab of another part are not
// named.
TEST_F(OpenFilesTest, AWriteOfTheProgramIsToldToTheTabsThatShowItsFile)
{
    const QString mkv = dir + QStringLiteral("/m.mkv");
    ASSERT_TRUE(writeFile(mkv, "not read as Matroska here"));
    auto shown = hold(chapters, file);
    auto other = hold(tags, dir + QStringLiteral("/other.xml"));
    ASSERT_TRUE(writeFile(dir + QStringLiteral("/other.xml"), "other"));
    other->Hold.Read(dir + QStringLiteral("/other.xml"));
    const struct
    {
        const char *name;
        bool fromThread;     // written on a worker's thread
        bool tabWrote;       // the tab itself wrote it, and took it up at once
        bool said;
    } cases[] = {
        {"a write of a feature", false, false, true},
        {"a write on a worker's thread", true, false, true},
        {"the tab's own save", false, true, false},
    };
    QString error;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown->Hold.Read(file);
        SetStatusText(StatusColorOK, QStringLiteral("Done."));
        auto write = [&] { ASSERT_TRUE(SaveTextFile(file, QString::fromLatin1(c.name), error)) << error.toStdString(); };
        if (c.fromThread) {
            std::thread worker(write);
            worker.join();
        } else {
            write();
        }
        if (c.tabWrote)
            shown->Hold.Wrote(file);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(StatusText(), c.said ? QStringLiteral("Done.  ") + ShownAsItWasText(file) : QStringLiteral("Done."));
        EXPECT_EQ(shown->Releases, 0);
        EXPECT_EQ(TabOfFile(&chapters, file), &shown->Hold) << "the open no longer finds the tab";
    }
    // Heard while a box shows (its event loop takes the call) and blanked when it closes, as the
    // removal's box does: said once the box has gone.
    shown->Hold.Read(file);
    ASSERT_TRUE(SaveTextFile(file, QStringLiteral("before a box"), error)) << error.toStdString();
    dialogs.WhileShown = [](const QString &) { QCoreApplication::sendPostedEvents(); };
    QuestionDlg(QStringLiteral("Matroska"), QStringLiteral("Done."), TMsgDlgType::mtInformation, {{QStringLiteral("OK"), mrOk}});
    dialogs.WhileShown = {};
    SetStatusText(StatusColorIdle, QString());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(StatusText(), ShownAsItWasText(file));

    // Told twice, said once; another file's tab is not named.
    ASSERT_TRUE(writeFile(file, "once more"));
    SetStatusText(StatusColorOK, QString());
    FileWrittenElsewhere(file);
    FileWrittenElsewhere(file);
    FileWrittenElsewhere(dir + QStringLiteral("/other.xml"));
    EXPECT_EQ(StatusText(), ShownAsItWasText(file));
    EXPECT_EQ(other->Releases, 0);
}

} // namespace
