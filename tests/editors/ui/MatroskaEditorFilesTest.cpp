// Loading into and saving from Matroska tabs, against the real mkvmerge, mkvpropedit and
// mkvextract.
#include "editors/ui/MatroskaEditor.h"
#include "editors/ui/MatroskaTreeView.h"

#include "base/Texts.h"
#include "common/DamagedMatroska.h"
#include "common/FakeTool.h"
#include "common/ScriptedDialogs.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/ChapterNaming.h"
#include "editors/MatroskaSaveRules.h"
#include "editors/MatroskaTreeModel.h"
#include "editors/ui/MatroskaEditorTools.h"
#include "model/MatroskaChapters.h"
#include "model/MatroskaChaptersXml.h"
#include "model/SimpleChapters.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/Controls.h"
#include "sources/MatroskaReader.h"
#include "sources/tools/MKVToolNix.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace {

const char *const twoEditions = R"(<?xml version="1.0" encoding="UTF-8"?>
<Chapters>
  <EditionEntry>
    <EditionUID>1111111111</EditionUID>
    <EditionFlagDefault>1</EditionFlagDefault>
    <ChapterAtom>
      <ChapterUID>2222222222</ChapterUID>
      <ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>
      <ChapterDisplay><ChapterString>Intro</ChapterString><ChapLanguageIETF>en</ChapLanguageIETF></ChapterDisplay>
    </ChapterAtom>
    <ChapterAtom>
      <ChapterUID>3333333333</ChapterUID>
      <ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>
      <ChapterFlagHidden>1</ChapterFlagHidden>
      <ChapterDisplay><ChapterString>Zweiter</ChapterString><ChapLanguageIETF>de-AT</ChapLanguageIETF></ChapterDisplay>
    </ChapterAtom>
  </EditionEntry>
  <EditionEntry>
    <EditionUID>4444444444</EditionUID>
    <ChapterAtom>
      <ChapterUID>5555555555</ChapterUID>
      <ChapterTimeStart>00:00:00.250000000</ChapterTimeStart>
      <ChapterFlagEnabled>0</ChapterFlagEnabled>
      <ChapterDisplay><ChapterString>Other</ChapterString><ChapLanguageIETF>fr</ChapLanguageIETF></ChapterDisplay>
    </ChapterAtom>
  </EditionEntry>
</Chapters>
)";

QString writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(text);
    return path;
}

int run(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (output)
        *output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The chapters mkvextract finds in a Matroska file.
std::unique_ptr<TMkChapters> extracted(const QString &mkv, const QString &folder)
{
    const QString out = folder + QStringLiteral("/extracted.xml");
    QFile::remove(out);
    if (run(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), out}) != 0)
        return nullptr;
    auto chapters = std::make_unique<TMkChapters>();
    QString error;
    LoadChaptersXml(*chapters, error, out, false);
    return error.isEmpty() ? std::move(chapters) : nullptr;
}

class MatroskaEditorFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MatroskaSettings = TMatroskaEditorSettings();
        ActiveEditor = mvMatroska;
        ASSERT_TRUE(dir.isValid());
        host = std::make_unique<QWidget>();
        pages = new TPageControl(host.get());
        TMatroskaEditorWidgets w;
        w.Pages = pages;
        editor = std::make_unique<TMatroska>(w);
        dialogs.Answer = mrOk;
        SetDialogs(&dialogs);
        SetFileDialogRunner(&saveDialog);
        saveFile = std::make_unique<TFileDialog>(TFileDialogMode::Save);
        ShellDialogs().SvD_mrv = saveFile.get();
        xml = writeFile(dir.filePath("two.xml"), twoEditions);
    }
    void TearDown() override
    {
        editor.reset();
        host.reset();
        SetDialogs(nullptr);
        SetFileDialogRunner(nullptr);
        ShellDialogs().SvD_mrv = nullptr;
        ActiveEditor = mvNone;
    }
    // A two-edition Matroska file made by mkvmerge.
    QString twoEditionMkv()
    {
        const QString video = toolmedia::videoMkv();
        if (video.isEmpty())
            return {};
        const QString out = dir.filePath("two.mkv");
        if (run(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), out,
                                             QStringLiteral("--chapters"), xml, video}) > 1)
            return {};
        return out;
    }

    // named.mkv, made by mkvmerge from chaptersXml and a short video; empty when it could not be.
    QString mkvOfChaptersXml(const char *chaptersXml)
    {
        const QString video = toolmedia::videoMkv();
        if (video.isEmpty())
            return {};
        const QString source = writeFile(dir.filePath("named.xml"), chaptersXml);
        const QString mkv = dir.filePath("named.mkv");
        if (run(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), mkv, QStringLiteral("--chapters"),
                                             source, video}) > 1)
            return {};
        return mkv;
    }

    // The editor's save commands, waited for: a write into a Matroska file runs off the
    // window's thread.
    void save(bool keepXml)
    {
        editor->SaveChapters(keepXml);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    void saveAs(bool keepXml)
    {
        editor->SaveChaptersAs(keepXml);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    void saveAll(bool quiet)
    {
        editor->SaveAllChapters(quiet);
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    void reload()
    {
        editor->ReloadFile();
        EXPECT_TRUE(testsupport::waitForToolRuns());
    }
    // A save into a Matroska file, waited for: whether it was written (false also when nothing
    // was started).
    bool saveInto(TMkChapters *chapters, const QString &file, bool keepXml)
    {
        std::optional<bool> saved;
        editor->SaveChaptersIntoMatroska(chapters, file, keepXml, TSaveOver(), [&saved](bool ok, const QString &) { saved = ok; });
        EXPECT_TRUE(testsupport::waitForToolRuns());
        return saved.value_or(false);
    }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> host;
    TPageControl *pages = nullptr;
    std::unique_ptr<TMatroska> editor;
    testsupport::TAnsweringDialogs dialogs;
    testsupport::TChosenFile saveDialog;
    std::unique_ptr<TFileDialog> saveFile;
    QString xml;
};

TEST_F(MatroskaEditorFilesTest, ChaptersXmlOpensInANewTabAndAppends)
{
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_EQ(t->Chapters->Count(), 2);
    EXPECT_EQ(t->Chapters->GetEdition(1)->Name, LangComponentText(79));
    EXPECT_EQ(pages->tabText(0), QStringLiteral("two.xml"));
    EXPECT_TRUE(t->HasFile);
    EXPECT_EQ(t->Model->rowCount(), 2);
    editor->LoadChaptersXml(error, xml, true, nullptr, 0);
    EXPECT_EQ(editor->TabCount(), 1);
    EXPECT_EQ(t->Chapters->Count(), 4);
    EXPECT_EQ(t->Model->rowCount(), 4);
    EXPECT_EQ(t->FocusedPath(), TXMLIndex{2}); // the first edition added

    // A broken file leaves no tab behind; the previous one is current again.
    const QString broken = writeFile(dir.filePath("broken.xml"), "<Chapters><EditionEntry><ChapterAtom>");
    editor->LoadChaptersXml(error, broken, false, nullptr, 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(editor->TabCount(), 1);
    EXPECT_EQ(editor->CurrentTab(), t);
}

// A tab another feature fills (a disc run's chapters) belongs to the file it names: "Save"
// writes there without asking, whether or not the file exists yet; the caption is the
// feature's unless the user names the tabs. -1 is the current tab.
TEST_F(MatroskaEditorFilesTest, TabBoundByAnotherFeatureSavesToItsFile)
{
    TMkChapters source;
    QString error;
    LoadChaptersXml(source, error, xml, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QString work = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString label = work + QStringLiteral("/chapters.xml");
    const int index = editor->NewEmptyMatroskaTab();
    ASSERT_GE(index, 0);
    source.CloneInto(editor->MatroskaTabChapters(index));
    editor->RefreshMatroskaTab(index);
    editor->BindTabToFile(index, label, QStringLiteral("Film"));
    TMatroskaTab *t = editor->GetMatroskaTab(index);
    EXPECT_TRUE(t->HasFile);
    EXPECT_EQ(t->FileName(), label);
    EXPECT_EQ(pages->tabText(pages->indexOf(t->TabSheet)), QStringLiteral("Film"));
    saveDialog.Proposed = QStringLiteral("not asked");
    save(false);
    EXPECT_EQ(saveDialog.Proposed, QStringLiteral("not asked"));
    TMkChapters back;
    LoadChaptersXml(back, error, label, false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(back.Count(), 2);

    // Without a caption the file name; with user naming the tab keeps its own.
    editor->BindTabToFile(-1, work + QStringLiteral("/other.xml"), QString());
    EXPECT_EQ(pages->tabText(pages->indexOf(t->TabSheet)), QStringLiteral("other.xml"));
    editor->SetEditorTabCaption(-1, QStringLiteral("Renamed"));
    EXPECT_EQ(editor->EditorTabCaption(-1), QStringLiteral("Renamed"));
    MatroskaSettings.UserTabNaming = true;
    editor->BindTabToFile(-1, label, QStringLiteral("Film"));
    EXPECT_EQ(editor->EditorTabCaption(-1), QStringLiteral("Renamed"));
    EXPECT_EQ(t->FileName(), label);
}

// Chapters read from a file of another format are proposed as a chapters XML file beside it,
// by the rule every editor uses, never as the source itself: an ffprobe XML "film.xml" used to
// be proposed under its own name, and one Enter wrote chapters XML over it.
TEST_F(MatroskaEditorFilesTest, ChaptersFromAnotherFormatAreNeverProposedOverTheirSource)
{
    const QString folder = dir.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray content = "<ffprobe><chapters/></ffprobe>";
    const struct
    {
        const char *what;
        TChapterFormat format;
        const char *source;
        const char *taken; // a file already there
        const char *proposed;
    } cases[] = {
        {"ffprobe XML", cfffprobe_xml, "film.xml", nullptr, "film.chapters.xml"},
        {"ffprobe XML, that name taken", cfffprobe_xml, "film.xml", "film.chapters.xml", "film.chapters2.xml"},
        {"OGG text", cfOGG_txt, "list.txt", nullptr, "list.xml"},
        // Only the last extension goes: the rest of a dotted name stays its name.
        {"ffprobe XML, a dotted name", cfffprobe_xml, "film.part1.xml", nullptr, "film.part1.chapters.xml"},
        {"OGG text, a dotted name", cfOGG_txt, "list.v2.txt", nullptr, "list.v2.xml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = writeFile(folder + QLatin1Char('/') + QLatin1String(c.source), content);
        ASSERT_FALSE(source.isEmpty());
        if (c.taken)
            ASSERT_FALSE(writeFile(folder + QLatin1Char('/') + QLatin1String(c.taken), "taken").isEmpty());
        TSimpleChaps list;
        list.Format = c.format;
        list.FileName = source;
        TChapterData *chapter = list.AddChapter();
        chapter->TimeText = QStringLiteral("00:00:00.000");
        chapter->Name1 = QStringLiteral("Intro");
        editor->AddSimpleChapsToMatroska(&list, false);
        saveDialog.Answer.clear();
        saveAs(false);
        EXPECT_EQ(saveDialog.Proposed, QLatin1String(c.proposed));
        EXPECT_EQ(QDir(saveFile->InitialDir).absolutePath(), QDir(folder).absolutePath());
        // Saved under the proposal: the source stays as it was.
        saveDialog.Answer = folder + QLatin1Char('/') + saveDialog.Proposed;
        saveAs(false);
        EXPECT_EQ(testsupport::readFile(source), content);
        EXPECT_TRUE(testsupport::readFile(saveDialog.Answer).contains("<ChapterString>Intro</ChapterString>"));
    }
}

TEST_F(MatroskaEditorFilesTest, SaveTargetsByExtensionAndSaveAllReport)
{
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    TMatroskaTab *t = editor->CurrentTab();
    // A tab of a ".txt" path is not written by Save; the user learns why.
    t->PathLabel->setText(dir.filePath("chapters.txt"));
    save(false);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("chapters.txt")));
    EXPECT_EQ(StatusColor(), StatusColorWarning);

    // Save as XML under a chosen name.
    saveDialog.Answer = dir.filePath("saved.xml");
    saveAs(false);
    EXPECT_EQ(saveDialog.Proposed, QStringLiteral("two.xml"));
    EXPECT_TRUE(QFileInfo::exists(saveDialog.Answer));
    EXPECT_EQ(t->FileName(), saveDialog.Answer);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("saved.xml"));

    // Save all: an XML tab in a missing folder, a Matroska tab whose file is gone, a ".webma"
    // tab and a tab without a file: one dialog, a block per tab that was not written.
    t->PathLabel->setText(dir.filePath("missing/folder/x.xml"));
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    editor->CurrentTab()->PathLabel->setText(dir.filePath("gone.mkv"));
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    editor->CurrentTab()->PathLabel->setText(dir.filePath("song.webma"));
    editor->AddMatroskaTab();
    dialogs.Messages.clear();
    saveAll(false);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    const QString report = dialogs.Messages.first();
    EXPECT_TRUE(report.contains(dir.filePath("missing/folder/x.xml") + "\n"));
    EXPECT_TRUE(report.contains(dir.filePath("gone.mkv") + "\n" + LangDialogText(11)));
    EXPECT_TRUE(report.contains(dir.filePath("song.webma")));
    EXPECT_TRUE(report.contains(LangComponentText(78)));
    EXPECT_NE(StatusText(), LangDialogText(264));

    // Quiet: failures are still reported.
    dialogs.Messages.clear();
    saveAll(true);
    EXPECT_EQ(dialogs.Messages.size(), 1);
}

// A tab whose editions were all deleted writes nothing, by Save, Save As or Save All, and says
// why; the file keeps its chapters and the tab stays changed.
TEST_F(MatroskaEditorFilesTest, ATabEmptiedOfItsEditionsSavesNothingAndSaysWhy)
{
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    ASSERT_TRUE(error.isEmpty());
    TMatroskaTab *t = editor->CurrentTab();
    t->PathLabel->setText(xml);
    t->HasFile = true;
    for (int edition : {1, 0}) {
        t->Focus({edition});
        editor->DeleteElement();
    }
    ASSERT_FALSE(t->HasNodes());
    ASSERT_TRUE(editor->EditorTabChanged(-1));
    const QString said = OwnText(QStringLiteral("Nothing was saved: the tab holds no chapters."));
    saveDialog.Answer = dir.filePath("other.xml");
    const testsupport::TNamedStep saves[] = {
        {"save", [&] { save(false); }},
        {"save as", [&] { saveAs(false); }},
        {"save all", [&] { saveAll(false); }},
    };
    for (const auto &save : saves) {
        SCOPED_TRACE(save.Name);
        const QString shown = testsupport::SaidBy(dialogs, save.Run);
        EXPECT_TRUE(shown.contains(said)) << shown.toStdString();
        EXPECT_EQ(testsupport::readFile(xml), QByteArray(twoEditions));
        EXPECT_FALSE(QFileInfo::exists(saveDialog.Answer));
        EXPECT_TRUE(editor->EditorTabChanged(-1));
    }
}

TEST_F(MatroskaEditorFilesTest, InvalidValuesAreNeverWritten)
{
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    TMatroskaTab *t = editor->CurrentTab();
    const QByteArray before = [&] {
        QFile f(xml);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TChapterAtom *atom = t->Chapters->GetAtomAtPath({0, 1});
    atom->ChapterUID = QStringLiteral("12x");
    save(false);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages.first().contains("ChapterUID"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // Values mkvmerge refuses in what the save writes: named with their place.
    atom->ChapterUID = QStringLiteral("3333333333");
    const QString place = QStringLiteral("ChapterAtom ") + atom->NumberText + QStringLiteral(" - ");
    const std::function<void(TChapterAtom &, bool)> faults[] = {
        [](TChapterAtom &a, bool on) { a.PhysicalEquiv = on ? QStringLiteral("-1") : QString(); },
        [](TChapterAtom &a, bool on) {
            if (on)
                a.AddDisplay(0, QStringLiteral("x"), QStringLiteral("en-US-x"), ntNone, false, 0);
            else
                a.DeleteDisplay(0);
        },
    };
    const QString named[] = {place + "ChapterPhysicalEquiv: -1", place + "ChapLanguageIETF: en-US-x"};
    for (int i = 0; i < 2; ++i) {
        dialogs.Messages.clear();
        faults[i](*atom, true);
        save(false);
        ASSERT_EQ(dialogs.Messages.size(), 1) << named[i].toStdString();
        EXPECT_TRUE(dialogs.Messages.first().endsWith("\n" + named[i])) << dialogs.Messages.first().toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        f.close();
        faults[i](*atom, false);
    }

    // A field still being typed is committed first; a refusal stops the save.
    t->Chapters->GetAtomAtPath({0, 1})->ChapterUID = QStringLiteral("3333333333");
    int commits = 0;
    editor->CommitPendingEdit = [&] {
        ++commits;
        return false;
    };
    save(false);
    EXPECT_EQ(commits, 1);
    EXPECT_NE(StatusText(), LangDialogText(7));
}

// mkvpropedit runs off the window's thread: the tab can be edited meanwhile. The file gets the
// chapters as they were when the save began; what was changed since stays unsaved. A second save
// of the file while the first runs is refused in words.
TEST_F(MatroskaEditorFilesTest, AnEditWhileTheSaveRunsStaysUnsaved)
{
    REQUIRE_FAKETOOL();
    const QString mkv = twoEditionMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    TGatedTools gated;
    ASSERT_TRUE(gated.Installed());
    const QString mtx = MTXFolder();
    SetMTXPath(gated.Folder());
    t->Chapters->GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString = QStringLiteral("Written");
    editor->SaveChapters(false);
    ASSERT_TRUE(testsupport::turnUntil([&] { return gated.Started(QStringLiteral("mkvpropedit")); }));
    t->Chapters->GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString = QStringLiteral("Later");
    SetStatusText(StatusColorIdle, QString());
    editor->SaveChapters(false);
    EXPECT_EQ(StatusColor(), StatusColorWarning);
    EXPECT_TRUE(StatusText().contains(QStringLiteral("mkvpropedit"))) << StatusText().toStdString();
    EXPECT_EQ(gated.Starts(QStringLiteral("mkvpropedit")), 1);
    gated.Open();
    ASSERT_TRUE(testsupport::waitForToolRuns());
    SetMTXPath(QString());
    SetMTXPath(mtx);
    EXPECT_FALSE(gated.OpenedByWatchman());
    const auto written = extracted(mkv, dir.path());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString, QStringLiteral("Written"));
    EXPECT_TRUE(editor->EditorTabChanged(-1));
    t->Chapters->GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString = QStringLiteral("Written");
    EXPECT_FALSE(editor->EditorTabChanged(-1));
}

TEST_F(MatroskaEditorFilesTest, EditedChaptersGoIntoTheMatroskaFileAndComeBackExactly)
{
    const QString mkv = twoEditionMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_TRUE(t->HasFile);
    ASSERT_EQ(t->Chapters->Count(), 2);
    TChapterAtom *second = t->Chapters->GetAtomAtPath({0, 1});
    second->GetDisplay(0)->ChapterString = QStringLiteral("Renamed");
    second->Name = QStringLiteral("Renamed");
    second->SetStartText(QStringLiteral("00:00:00.750000000"));
    save(false);
    EXPECT_EQ(StatusText(), LangDialogText(59)) << dialogs.Messages.join("\n").toStdString();
    EXPECT_FALSE(QFileInfo::exists(mkv + ".chapters.xml"));

    auto check = [](const TMkChapters &c) {
        ASSERT_EQ(c.Count(), 2);
        EXPECT_EQ(c.GetEdition(0)->EditionUID, QStringLiteral("1111111111"));
        EXPECT_TRUE(c.GetEdition(0)->FlagDefault);
        EXPECT_EQ(c.GetEdition(1)->EditionUID, QStringLiteral("4444444444"));
        const TChapterAtom *a = c.GetAtomAtPath({0, 1});
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ChapterUID, QStringLiteral("3333333333"));
        EXPECT_EQ(a->Start, 750000000);
        EXPECT_TRUE(a->FlagHidden);
        EXPECT_EQ(a->GetDisplay(0)->ChapterString, QStringLiteral("Renamed"));
        EXPECT_EQ(a->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("de-AT")});
        const TChapterAtom *o = c.GetAtomAtPath({1, 0});
        EXPECT_FALSE(o->FlagEnabled);
        EXPECT_EQ(o->GetDisplay(0)->LanguagesIETF, QStringList{QStringLiteral("fr")});
        EXPECT_EQ(c.GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString, QStringLiteral("Intro"));
    };
    auto fromFile = extracted(mkv, dir.path());
    ASSERT_TRUE(fromFile);
    check(*fromFile);

    // The same through "save as XML" and mkvmerge --chapters.
    saveDialog.Answer = dir.filePath("edited.xml");
    saveAs(false);
    const QString remuxed = dir.filePath("remuxed.mkv");
    ASSERT_LE(run(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), remuxed,
                                               QStringLiteral("--no-chapters"), mkv, QStringLiteral("--chapters"),
                                               saveDialog.Answer}),
              1);
    auto fromRemux = extracted(remuxed, dir.path());
    ASSERT_TRUE(fromRemux);
    check(*fromRemux);

    // A right-button save keeps the hand-over file beside the Matroska file, with comments; an
    // existing one is replaced only after the overwrite warning.
    saveInto(t->Chapters.get(), mkv, true);
    EXPECT_TRUE(QFileInfo::exists(mkv + ".chapters.xml"));
    int asked = 0;
    editor->ConfirmOverwrite = [&](const QString &) {
        ++asked;
        return false;
    };
    EXPECT_FALSE(saveInto(t->Chapters.get(), mkv, true));
    EXPECT_EQ(asked, 1);

    // Save All asks the same before it replaces a kept hand-over file; refused, the file stays
    // as it was and the report names it instead of announcing success.
    MatroskaSettings.SaveToMKV_KeepXML = true;
    TMatroska_Parser again(mkv, {mptChaps, mptDuration}); // the first tab is now "edited.xml"
    ASSERT_TRUE(editor->LoadChaptersFromParser(&again, false, -1, QString()));
    const QString kept = mkv + ".chapters.xml";
    writeFile(kept, "kept by the user");
    auto keptText = [&kept] {
        QFile f(kept);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    dialogs.Messages.clear();
    saveAll(false);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(keptText(), QByteArray("kept by the user"));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages.first().contains(kept)) << dialogs.Messages.first().toStdString();
    EXPECT_NE(StatusText(), LangDialogText(264));
    editor->ConfirmOverwrite = [&](const QString &) {
        ++asked;
        return true;
    };
    saveAll(false);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(StatusText(), LangDialogText(264)) << dialogs.Messages.join("\n").toStdString();
    EXPECT_TRUE(keptText().contains("<Chapters>"));
    MatroskaSettings.SaveToMKV_KeepXML = false;
}

// "Save as" asks before it replaces what a target holds: an existing XML file, and the chapters
// of a Matroska file (naming the file and the editions and chapters that go) while the overwrite
// warning is on. A Matroska file without chapters, the warning off and the tab's own Matroska file
// ask nothing. Declined, the file keeps every byte and the status line says so.
TEST_F(MatroskaEditorFilesTest, SaveAsAsksBeforeReplacingWhatTheTargetHolds)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString pristine = twoEditionMkv(); // two editions with three chapters
    if (pristine.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString bare = dir.filePath("bare.mkv");
    ASSERT_LE(run(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), bare, QStringLiteral("--no-chapters"), pristine}), 1);
    const QString source = writeFile(dir.filePath("conv.xml"), R"(<?xml version="1.0"?><Chapters><EditionEntry>
        <ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart><ChapterDisplay><ChapterString>One</ChapterString></ChapterDisplay></ChapterAtom>
        <ChapterAtom><ChapterTimeStart>00:00:00.300000000</ChapterTimeStart><ChapterDisplay><ChapterString>Two</ChapterString></ChapterDisplay></ChapterAtom>
        <ChapterAtom><ChapterTimeStart>00:00:00.600000000</ChapterTimeStart><ChapterDisplay><ChapterString>Three</ChapterString></ChapterDisplay></ChapterAtom>
        </EditionEntry></Chapters>)");
    const QString held = OwnText(QStringLiteral("This Matroska file already holds chapters:"));
    const struct
    {
        const char *name;
        QString target;
        bool warning;
        int answer;
        QString asked; // how the one question starts; empty: none
        bool written;
    } cases[] = {
        {"chapters replaced after the question", pristine, true, mrOk, held, true},
        {"declined: the file keeps every byte", pristine, true, mrCancel, held, false},
        {"no chapters in the file: nothing asked", bare, true, mrCancel, QString(), true},
        {"the overwrite warning off: nothing asked", pristine, false, mrCancel, QString(), true},
        {"an XML file", dir.filePath("other.xml"), true, mrCancel, LangDialogText(297), false},
        {"an XML file replaced", dir.filePath("other.xml"), true, mrOk, LangDialogText(297), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.filePath(QStringLiteral("target.") + QFileInfo(c.target).suffix());
        QFile::remove(target);
        if (c.target.endsWith(QLatin1String(".xml")))
            writeFile(target, "keep");
        else
            ASSERT_TRUE(QFile::copy(c.target, target));
        const QByteArray before = testsupport::readFile(target);
        WarningOverrideFile = c.warning;
        QString error;
        editor->LoadChaptersXml(error, source, false, nullptr, 0);
        ASSERT_TRUE(error.isEmpty());
        dialogs.Messages.clear();
        dialogs.Answer = c.answer;
        saveDialog.Answer = target;
        saveAs(false);
        EXPECT_FALSE(saveFile->OverwritePrompt);
        if (c.asked.isEmpty()) {
            EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join("\n").toStdString();
        } else {
            ASSERT_EQ(dialogs.Messages.size(), 1);
            EXPECT_TRUE(dialogs.Messages[0].startsWith(c.asked)) << dialogs.Messages[0].toStdString();
            if (c.asked == held)
                EXPECT_TRUE(dialogs.Messages[0].contains(target + QStringLiteral("\nEditions: 2, chapters: 3\n")))
                    << dialogs.Messages[0].toStdString();
            else
                EXPECT_EQ(dialogs.Messages[0], c.asked + QStringLiteral("\n") + target);
        }
        if (!c.written) {
            EXPECT_EQ(testsupport::readFile(target), before);
            EXPECT_EQ(editor->CurrentTab()->FileName(), source);
            if (c.asked == held)
                EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(target));
            else
                EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved: %1 exists and was kept.")).arg(target));
            continue;
        }
        EXPECT_EQ(editor->CurrentTab()->FileName(), target);
        if (target.endsWith(QLatin1String(".xml"))) {
            EXPECT_TRUE(testsupport::readFile(target).contains("<ChapterString>Three</ChapterString>"));
            continue;
        }
        const auto written = extracted(target, dir.path());
        ASSERT_TRUE(written);
        ASSERT_EQ(written->Count(), 1);
        EXPECT_EQ(written->GetAtomAtPath({0, 2})->GetDisplay(0)->ChapterString, QStringLiteral("Three"));
    }

    // A tab read from a Matroska file saved as that file: its own chapters, nothing asked.
    WarningOverrideFile = true;
    const QString own = dir.filePath("own.mkv");
    ASSERT_TRUE(QFile::copy(pristine, own));
    TMatroska_Parser parser(own, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    dialogs.Messages.clear();
    saveDialog.Answer = own;
    saveAs(false);
    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join("\n").toStdString();
    EXPECT_EQ(StatusText(), LangDialogText(59));
}

// One file in two tabs (the copy of a tab keeps its file), or a file another program wrote: the
// save of a tab that did not see the change asks first, naming the file. Declined, the file
// keeps what the other save wrote, byte for byte; answered, the tab's chapters replace it, and
// the next save asks nothing. The tags' save into the same Matroska file is no change of its
// chapters.
TEST_F(MatroskaEditorFilesTest, ASaveOverAFileChangedSinceTheTabReadItAsks)
{
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = twoEditionMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    const QString tags = writeFile(dir.filePath("tags.xml"), "<?xml version=\"1.0\"?><Tags><Tag><Simple><Name>ARTIST</Name>"
                                                             "<String>x</String></Simple></Tag></Tags>");
    // The first chapter's name as the file holds it now.
    auto firstName = [this](const QString &file) {
        if (file.endsWith(QLatin1String(".xml"))) {
            TMkChapters c;
            QString error;
            LoadChaptersXml(c, error, file, false);
            return c.Count() ? c.GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString : error;
        }
        const auto c = extracted(file, dir.path());
        return c ? c->GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString : QString();
    };
    auto rename = [](TMatroskaTab *tab, const QString &name) {
        TChapterAtom *atom = tab->Chapters->GetAtomAtPath({0, 0});
        atom->GetDisplay(0)->ChapterString = name;
        atom->Name = name;
    };
    for (const bool matroska : {false, true})
        for (const bool twin : {true, false})
            for (const int answer : {int(mrCancel), int(mrOk)}) {
                SCOPED_TRACE(std::string(matroska ? "mkv" : "xml") + (twin ? " twin tab" : " another program")
                             + (answer == mrOk ? " overwrite" : " cancel"));
                const QString file = dir.filePath(matroska ? "changed.mkv" : "changed.xml");
                QFile::remove(file);
                ASSERT_TRUE(QFile::copy(matroska ? mkv : xml, file));
                QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
                if (matroska) {
                    TMatroska_Parser parser(file, {mptChaps, mptDuration});
                    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
                } else {
                    QString error;
                    editor->LoadChaptersXml(error, file, false, nullptr, 0);
                    ASSERT_TRUE(error.isEmpty());
                }
                TMatroskaTab *first = editor->CurrentTab();
                TMatroskaTab *copy = nullptr;
                dialogs.Messages.clear();
                if (twin) {
                    editor->DuplicateMatroskaTab();
                    copy = editor->CurrentTab();
                    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("This file is open in %1 tabs now: %2. A save from one of "
                                                                   "them asks before it overwrites what another one saved."))
                                                .arg(QStringLiteral("2"), file));
                    ASSERT_NE(editor->CurrentTab(), first);
                    rename(editor->CurrentTab(), QStringLiteral("Second tab"));
                    save(false);
                    pages->setCurrentIndex(pages->indexOf(first->TabSheet));
                    ASSERT_EQ(editor->CurrentTab(), first);
                } else if (matroska) {
                    // The tags' save is no change of the chapters: the chapters' save asks nothing.
                    ASSERT_EQ(run(QStringLiteral("mkvpropedit"), {QStringLiteral("-q"), file, QStringLiteral("--tags"),
                                                                  QStringLiteral("all:") + tags}),
                              0);
                    save(false);
                    ASSERT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join("\n").toStdString();
                    TMkChapters other;
                    QString error;
                    LoadChaptersXml(other, error, xml, false);
                    other.GetAtomAtPath({0, 0})->GetDisplay(0)->ChapterString = QStringLiteral("Second tab");
                    const QString otherXml = dir.filePath("other.xml");
                    SaveChaptersXml(other, error, otherXml, false);
                    ASSERT_EQ(run(QStringLiteral("mkvpropedit"), {QStringLiteral("-q"), file, QStringLiteral("--chapters"), otherXml}), 0);
                } else {
                    QByteArray text = testsupport::readFile(file);
                    text.replace("Intro", "Second tab");
                    ASSERT_TRUE(testsupport::writeFile(file, text));
                }
                ASSERT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join("\n").toStdString();
                ASSERT_EQ(firstName(file), QStringLiteral("Second tab"));
                const QByteArray before = testsupport::readFile(file);

                rename(first, QStringLiteral("First tab"));
                dialogs.Answer = answer;
                save(false);
                ASSERT_EQ(dialogs.Messages.size(), 1);
                EXPECT_EQ(dialogs.Messages[0],
                          OwnText(QStringLiteral("This file was changed on disk after this tab read it:")) + QLatin1Char('\n') + file
                              + QStringLiteral("\n\n")
                              + OwnText(QStringLiteral("Saving overwrites those changes with the content of this tab. Overwrite the file?")));
                if (answer == mrCancel) {
                    EXPECT_EQ(testsupport::readFile(file), before);
                    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved; the file was left as it is: %1")).arg(file));
                    EXPECT_TRUE(editor->EditorTabChanged(-1));
                    if (twin) {
                        editor->CloseMatroskaTabs(true, true);
                        continue;
                    }
                    // Save all asks the same and reports the file it left.
                    dialogs.Messages.clear();
                    saveAll(false);
                    EXPECT_EQ(testsupport::readFile(file), before);
                    ASSERT_EQ(dialogs.Messages.size(), 2);
                    EXPECT_TRUE(dialogs.Messages[1].contains(file + QLatin1Char('\n')
                                                             + OwnText(QStringLiteral("Not saved; the file was left as it is."))))
                        << dialogs.Messages[1].toStdString();
                } else {
                    EXPECT_EQ(firstName(file), QStringLiteral("First tab"));
                    EXPECT_FALSE(editor->EditorTabChanged(-1));
                    dialogs.Messages.clear();
                    save(false);
                    EXPECT_TRUE(dialogs.Messages.isEmpty()) << dialogs.Messages.join("\n").toStdString();
                    if (twin) {
                        // Now the copy did not see the last save: its save asks in turn.
                        pages->setCurrentIndex(pages->indexOf(copy->TabSheet));
                        ASSERT_EQ(editor->CurrentTab(), copy);
                        dialogs.Answer = mrCancel;
                        const QByteArray written = testsupport::readFile(file);
                        save(false);
                        EXPECT_EQ(dialogs.Messages.size(), 1);
                        EXPECT_EQ(testsupport::readFile(file), written);
                    }
                }
                editor->CloseMatroskaTabs(true, true);
            }
}

// A write that fails leaves the Matroska file as it was, and the box says so in the place of
// the temporary hand-over file it used to end with (which nobody could find or use): a file the
// tool refuses, and a full disk that also holds the user's cache folder (one partition).
TEST_F(MatroskaEditorFilesTest, AFailedWriteLeavesTheFileAsItWasAndTheBoxSaysSo)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString bad = writeFile(dir.filePath("notmatroska.mkv"), "this is no Matroska file");
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    TMatroskaTab *t = editor->CurrentTab();
    dialogs.Messages.clear();
    EXPECT_FALSE(saveInto(t->Chapters.get(), bad, false));
    ASSERT_EQ(dialogs.Messages.size(), 1); // the tool's box, no question before it
    EXPECT_TRUE(dialogs.Messages[0].contains(QStringLiteral("Error"))) << dialogs.Messages[0].toStdString();
    EXPECT_TRUE(dialogs.Messages[0].endsWith(OwnText(QStringLiteral("The file is unchanged.")))) << dialogs.Messages[0].toStdString();
    EXPECT_FALSE(dialogs.Messages[0].contains(QStringLiteral("chapters.xml"))) << dialogs.Messages[0].toStdString();
    EXPECT_EQ(testsupport::readFile(bad), QByteArray("this is no Matroska file"));

    // A Matroska file that does not exist.
    EXPECT_FALSE(saveInto(t->Chapters.get(), dir.filePath("none.mkv"), false));
    EXPECT_EQ(StatusText(), LangDialogText(11));

    // The full disk: the Matroska file and the home folder's cache on one small file system.
    const QString made = twoEditionMkv();
    ASSERT_FALSE(made.isEmpty());
    const QByteArray original = testsupport::readFile(made);
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QDir().mkpath(disk);
    QString why;
    if (!testsupport::mountSmallFileSystem(disk, why, original.size() + 64 * 1024))
        GTEST_SKIP() << "no small file system: " << why.toStdString();
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/home/.cache")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(disk + QStringLiteral("/home/.cache")));
    const QString file = disk + QStringLiteral("/movie.mkv");
    ASSERT_TRUE(testsupport::writeFile(file, original));
    ASSERT_TRUE(testsupport::fillFileSystem(disk));
    // Far more chapters than the room left.
    TMkChapters many;
    LoadChaptersXml(many, error, writeFile(dir.filePath("many.xml"), toolmedia::manyChaptersXml()), false);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    dialogs.Messages.clear();
    EXPECT_FALSE(saveInto(&many, file, false));
    qputenv("XDG_CACHE_HOME", oldCache);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    const QString box = dialogs.Messages[0];
    EXPECT_TRUE(box.contains(OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                                 .arg(file)
                                 .section(QLatin1Char('('), 0, 0)))
        << box.toStdString();
    EXPECT_TRUE(box.endsWith(OwnText(QStringLiteral("The file is unchanged: its previous chapters and tags were put back."))))
        << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("chapters.xml"))) << box.toStdString();
    EXPECT_TRUE(testsupport::readFile(file) == original);
    const auto kept = extracted(file, dir.path());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Count(), 2);

    // The temporary folder on the full disk too (one partition for everything): the chapters
    // XML for mkvpropedit cannot be written. The same box says the same, without the path of a
    // temporary file.
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QString temp = disk + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(temp));
    qputenv("TMPDIR", QFile::encodeName(temp));
    const QString full = OwnText(QStringLiteral("There is not enough free space on the disk that holds \"%1\" (%2 bytes free)."))
                             .arg(file)
                             .section(QLatin1Char('('), 0, 0);
    dialogs.Messages.clear();
    EXPECT_FALSE(saveInto(&many, file, false));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    const QString noTemp = dialogs.Messages[0];
    EXPECT_TRUE(noTemp.contains(full)) << noTemp.toStdString();
    EXPECT_TRUE(noTemp.endsWith(OwnText(QStringLiteral("The file is unchanged.")))) << noTemp.toStdString();
    EXPECT_FALSE(noTemp.contains(QStringLiteral("chapters.xml")) || noTemp.contains(temp)) << noTemp.toStdString();
    EXPECT_TRUE(testsupport::readFile(file) == original);
    qputenv("TMPDIR", oldTemp);
    QFile::remove(disk + QStringLiteral("/filler"));
    testsupport::unmountFileSystem(disk);
}

// A file of which nothing can be kept to put it back (here chapters whose size the reader
// repairs) is written only after the question, answered yes; Escape or Cancel leave it alone.
TEST_F(MatroskaEditorFilesTest, AFileThatCannotBeKeptIsWrittenOnlyAfterTheQuestion)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("ffmpeg");
    const QString file = damagedmkv::ChaptersWithSize(dir.path(), QStringLiteral("repaired.mkv"), damagedmkv::TPlace::AtEnd,
                                                      qint64(1) << 30);
    ASSERT_FALSE(file.isEmpty());
    const QByteArray before = testsupport::readFile(file);
    QString error;
    editor->LoadChaptersXml(error, xml, false, nullptr, 0);
    TMatroskaTab *t = editor->CurrentTab();

    dialogs.Messages.clear();
    dialogs.Answer = mrCancel;
    EXPECT_FALSE(saveInto(t->Chapters.get(), file, false));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(file + QLatin1Char('\n'))) << dialogs.Messages[0].toStdString();
    EXPECT_TRUE(dialogs.Messages[0].contains(QStringLiteral("reaches beyond the end of the file"))) << dialogs.Messages[0].toStdString();
    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved: writing without a way to put the file back was declined.")));
    EXPECT_EQ(testsupport::readFile(file), before);

    dialogs.Messages.clear();
    dialogs.Answer = mrOk;
    EXPECT_TRUE(saveInto(t->Chapters.get(), file, false));
    EXPECT_EQ(dialogs.Messages.size(), 1);
    const auto written = extracted(file, dir.path());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Count(), 2);
}

} // namespace

TEST_F(MatroskaEditorFilesTest, NamingBothEditionsOfARealFileAndSavingIntoIt)
{
    const QString mkv = twoEditionMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));

    // Every chapter of both editions, the hidden and the disabled one included; a second
    // display in German beside the first.
    TChapNaming naming;
    naming.ChapName = QStringLiteral("Kapitel");
    naming.SetNumbering(ntNumbered);
    naming.NumberLength = 2;
    naming.NameFirst = true;
    naming.ActionRange = arAll;
    naming.NewDisplay = 1;
    naming.ChapLangsIETF = {QStringLiteral("de")};
    naming.LanguagesSelected = true;
    auto tabs = MakeMatroskaNamingTabs(*editor);
    const TNamingResult r = naming.RenameMatroskaChapters(*tabs);
    EXPECT_EQ(r.Named, 3);
    save(false);
    EXPECT_EQ(StatusText(), LangDialogText(59)) << dialogs.Messages.join("\n").toStdString();

    auto c = extracted(mkv, dir.path());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->Count(), 2);
    struct Expect
    {
        TXMLIndex path;
        QString uid, original, language, named;
    };
    const Expect expected[] = {
        {{0, 0}, "2222222222", "Intro", "en", "Kapitel 01"},
        {{0, 1}, "3333333333", "Zweiter", "de-AT", "Kapitel 02"},
        {{1, 0}, "5555555555", "Other", "fr", "Kapitel 01"},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.original.toStdString());
        const TChapterAtom *a = c->GetAtomAtPath(e.path);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->ChapterUID, e.uid);
        ASSERT_EQ(a->Displays.Count(), 2);
        EXPECT_EQ(a->GetDisplay(0)->ChapterString, e.original);
        EXPECT_EQ(a->GetDisplay(0)->LanguagesIETF, QStringList{e.language});
        EXPECT_EQ(a->GetDisplay(1)->ChapterString, e.named);
        EXPECT_TRUE(a->GetDisplay(1)->LanguagesIETF.contains(QStringLiteral("de")));
    }
}

// A Chapters element with a broken size: what the peers read opens whole; chapters that cannot
// be read open no tab that looks like a file without chapters, are not replaced by a reload, and
// no save writes over them without asking first.
TEST_F(MatroskaEditorFilesTest, ChaptersThatCannotBeReadAreNeverReplacedUnasked)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("ffmpeg");
    using damagedmkv::TPlace;
    const QString whole = damagedmkv::ChaptersWithSize(dir.path(), QStringLiteral("whole.mkv"), TPlace::AtEnd, qint64(1) << 30);
    const QString cut = damagedmkv::ChaptersWithSize(dir.path(), QStringLiteral("cut.mkv"), TPlace::AtEnd, qint64(1) << 30, 10);
    ASSERT_FALSE(whole.isEmpty() || cut.isEmpty());

    {
        TMatroska_Parser parser(cut, {mptChaps, mptDuration});
        EXPECT_FALSE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
        EXPECT_EQ(editor->TabCount(), 0);
        EXPECT_TRUE(parser.ErrorText.contains(QStringLiteral("position"))) << parser.ErrorText.toStdString();
    }
    TMatroska_Parser parser(whole, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_TRUE(t);
    ASSERT_EQ(t->Chapters->Count(), 1);
    ASSERT_TRUE(t->Chapters->GetAtomAtPath({0, 1}));
    EXPECT_EQ(t->Chapters->GetAtomAtPath({0, 1})->GetDisplay(0)->ChapterString, QStringLiteral("Two"));

    // The tab's file now holds chapters the reader cannot read.
    const QByteArray cutBytes = testsupport::readFile(cut);
    ASSERT_TRUE(testsupport::writeFile(whole, cutBytes));
    QStringList asked;
    bool answer = false;
    editor->ConfirmUnreadableChapters = [&](const QString &file, const QString &reason) {
        asked << file + QStringLiteral(": ") + reason;
        return answer;
    };
    dialogs.Messages.clear();
    reload();
    EXPECT_EQ(t->Chapters->Count(), 1);
    EXPECT_TRUE(t->Chapters->GetAtomAtPath({0, 1}));
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(whole)) << dialogs.Messages[0].toStdString();

    SetStatusText(StatusColorIdle, QString());
    EXPECT_FALSE(saveInto(t->Chapters.get(), whole, false));
    ASSERT_EQ(asked.size(), 1);
    // The refusal is said.
    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved: the chapters in the file could not be read.")));
    EXPECT_TRUE(asked[0].contains(QStringLiteral("EditionEntry"))) << asked[0].toStdString();
    EXPECT_EQ(testsupport::readFile(whole), cutBytes);

    // The file changed since the tab read it: that is asked first (here answered), then the
    // chapters it cannot read, then the report names the file.
    dialogs.Messages.clear();
    saveAll(false);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(testsupport::readFile(whole), cutBytes);
    ASSERT_EQ(dialogs.Messages.size(), 2);
    EXPECT_TRUE(dialogs.Messages[0].startsWith(OwnText(QStringLiteral("This file was changed on disk after this tab read it:"))))
        << dialogs.Messages[0].toStdString();
    EXPECT_TRUE(dialogs.Messages[1].contains(whole)) << dialogs.Messages[1].toStdString();
    EXPECT_NE(StatusText(), LangDialogText(264));

    // Asked and answered, the tab's chapters are written.
    answer = true;
    saveInto(t->Chapters.get(), whole, false);
    EXPECT_EQ(asked.size(), 3);
}

// A Matroska file whose chapters hold what the tab has no place for (an edition's names and a skip
// type, which mkvmerge keeps): opened and saved without an edit, the save asks first, as it asks
// over chapters it cannot read; kept, the file stays as it was and the refusal is said, on the
// single save and on Save all. Answered, the chapters are written, and the next save asks nothing.
TEST_F(MatroskaEditorFilesTest, ASaveThatDropsElementsTheFileHoldsAsksFirst)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    const QString mkv = mkvOfChaptersXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>"
        "<EditionDisplay><EditionString>Director</EditionString><EditionLanguageIETF>en</EditionLanguageIETF>"
        "</EditionDisplay>"
        "<ChapterAtom><ChapterTimeStart>00:00:00</ChapterTimeStart><ChapterDisplay><ChapterString>one</ChapterString>"
        "</ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:01</ChapterTimeStart><ChapterSkipType>1</ChapterSkipType>"
        "<ChapterDisplay><ChapterString>two</ChapterString></ChapterDisplay></ChapterAtom>"
        "</EditionEntry></Chapters>\n");
    ASSERT_FALSE(mkv.isEmpty());
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_TRUE(t);
    QStringList asked;
    bool answer = false;
    editor->ConfirmUnreadableChapters = [&](const QString &file, const QString &reason) {
        asked << file + QStringLiteral(": ") + reason;
        return answer;
    };
    const QByteArray before = testsupport::readFile(mkv);
    const QString refused = OwnText(QStringLiteral("Not saved: the file's chapters hold elements this tab cannot keep."));

    SetStatusText(StatusColorIdle, QString());
    EXPECT_FALSE(saveInto(t->Chapters.get(), mkv, false));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("2 elements")) && asked[0].contains(QStringLiteral("EditionDisplay")))
        << asked[0].toStdString();
    EXPECT_EQ(StatusText(), refused);
    EXPECT_EQ(testsupport::readFile(mkv), before);

    dialogs.Messages.clear();
    saveAll(false);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(testsupport::readFile(mkv), before);
    ASSERT_EQ(dialogs.Messages.size(), 1);
    EXPECT_TRUE(dialogs.Messages[0].contains(refused)) << dialogs.Messages[0].toStdString();

    answer = true;
    EXPECT_TRUE(saveInto(t->Chapters.get(), mkv, false));
    EXPECT_EQ(asked.size(), 3);
    QString extracted;
    run(QStringLiteral("mkvextract"), {mkv, QStringLiteral("chapters"), QStringLiteral("-")}, &extracted);
    EXPECT_TRUE(extracted.contains(QStringLiteral("<ChapterString>two</ChapterString>"))) << extracted.toStdString();
    EXPECT_FALSE(extracted.contains(QStringLiteral("EditionDisplay"))) << extracted.toStdString();
    EXPECT_TRUE(saveInto(t->Chapters.get(), mkv, false));
    EXPECT_EQ(asked.size(), 3);
}

// The run writes what the tab held at the key, from a copy of its own: the question about the
// file's chapters comes from the run before anything is written; an edit made while it is asked
// stays out of the file; every UID the tab holds is the file's, and one the tab lacks is given in
// the file only, so the tab, left as it was by the write, is saved (once the edit is undone).
TEST_F(MatroskaEditorFilesTest, TheRunWritesACopyOfTheTabTakenAtTheKey)
{
    REQUIRE_TOOL("mkvmerge");
    REQUIRE_TOOL("mkvpropedit");
    REQUIRE_TOOL("mkvextract");
    // An edition name the tab has no place for: the save asks, from the run, before it writes.
    const QString mkv = mkvOfChaptersXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Chapters><EditionEntry>"
        "<EditionDisplay><EditionString>Director</EditionString></EditionDisplay>"
        "<ChapterAtom><ChapterTimeStart>00:00:00</ChapterTimeStart><ChapterDisplay><ChapterString>one</ChapterString>"
        "</ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:01</ChapterTimeStart><ChapterDisplay><ChapterString>two</ChapterString>"
        "</ChapterDisplay></ChapterAtom>"
        "<ChapterAtom><ChapterTimeStart>00:00:02</ChapterTimeStart><ChapterDisplay><ChapterString>three</ChapterString>"
        "</ChapterDisplay></ChapterAtom>"
        "</EditionEntry></Chapters>\n");
    ASSERT_FALSE(mkv.isEmpty());
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_TRUE(t);
    TEditionEntry *edition = t->Chapters->GetEdition(0);
    ASSERT_TRUE(edition && edition->Atoms.Count() == 3);
    edition->GetAtom(2)->ChapterUID.clear();
    const QString editionUID = edition->EditionUID;
    const QStringList uids = {edition->GetAtom(0)->ChapterUID, edition->GetAtom(1)->ChapterUID};
    ASSERT_FALSE(editionUID.isEmpty() || uids[0].isEmpty() || uids[1].isEmpty());
    const QString kept = KeptHandOverXmlName(mkv, MatroskaSettings.SaveToMKV_XMLName);
    ASSERT_FALSE(QFileInfo::exists(kept));
    int asked = 0;
    editor->ConfirmUnreadableChapters = [&](const QString &, const QString &) {
        ++asked;
        EXPECT_FALSE(QFileInfo::exists(kept)) << "the hand-over was written before the question";
        edition->GetAtom(0)->GetDisplay(0)->ChapterString = QStringLiteral("edited meanwhile");
        return true;
    };
    save(true);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(StatusText(), LangDialogText(59));

    for (const QString &from : {QStringLiteral("the file"), QStringLiteral("the kept hand-over")}) {
        SCOPED_TRACE(from.toStdString());
        std::unique_ptr<TMkChapters> written;
        if (from == QStringLiteral("the file")) {
            written = extracted(mkv, dir.path());
        } else {
            written = std::make_unique<TMkChapters>();
            QString error;
            LoadChaptersXml(*written, error, kept, false);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        ASSERT_TRUE(written && written->Count() == 1);
        const TEditionEntry *w = written->GetEdition(0);
        ASSERT_EQ(w->Atoms.Count(), 3);
        EXPECT_EQ(w->EditionUID, editionUID);
        EXPECT_EQ(w->GetAtom(0)->ChapterUID, uids[0]);
        EXPECT_EQ(w->GetAtom(1)->ChapterUID, uids[1]);
        EXPECT_TRUE(IsValidUIDText(w->GetAtom(2)->ChapterUID)) << w->GetAtom(2)->ChapterUID.toStdString();
        EXPECT_EQ(w->GetAtom(0)->GetDisplay(0)->ChapterString, QStringLiteral("one"));
        EXPECT_EQ(w->GetAtom(2)->GetDisplay(0)->ChapterString, QStringLiteral("three"));
    }
    EXPECT_TRUE(edition->GetAtom(2)->ChapterUID.isEmpty()) << "the write gave the tab's chapter a UID";
    EXPECT_TRUE(editor->EditorTabChanged(-1));
    edition->GetAtom(0)->GetDisplay(0)->ChapterString = QStringLiteral("one");
    EXPECT_FALSE(editor->EditorTabChanged(-1));
}

// A value mkvmerge refuses, checked by the run on its copy: the single save's box and Save all's
// report name it, the file keeps every byte, and the tab stays unsaved.
TEST_F(MatroskaEditorFilesTest, AValueTheMuxerRefusesStopsASaveIntoAMatroskaFile)
{
    REQUIRE_TOOL("mkvpropedit");
    const QString mkv = twoEditionMkv();
    if (mkv.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    TMatroska_Parser parser(mkv, {mptChaps, mptDuration});
    ASSERT_TRUE(editor->LoadChaptersFromParser(&parser, false, -1, QString()));
    TMatroskaTab *t = editor->CurrentTab();
    ASSERT_TRUE(t);
    t->Chapters->GetAtomAtPath({0, 1})->ChapterUID = QStringLiteral("12x");
    const QByteArray before = testsupport::readFile(mkv);
    const std::function<void()> saves[] = {[&] { save(false); }, [&] { saveAll(false); }};
    for (const auto &saving : saves) {
        dialogs.Messages.clear();
        saving();
        ASSERT_EQ(dialogs.Messages.size(), 1);
        EXPECT_TRUE(dialogs.Messages.first().contains(QStringLiteral("ChapterUID: 12x"))) << dialogs.Messages.first().toStdString();
        EXPECT_EQ(testsupport::readFile(mkv), before);
        EXPECT_TRUE(editor->EditorTabChanged(-1));
    }
}
