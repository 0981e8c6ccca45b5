// The German window says everything in German: every text that reaches the status line, a
// message box, a hint or a log on the roads that produce messages (a Matroska file cut short, a
// damaged chapters file, a save that fails) holds no word that only the English texts have,
// after a start in German and after a switch to German at run time.
#include "ProgramRunner.h"

#include "base/Texts.h"
#include "common/EnglishWords.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/EditorsInterface.h"
#include "shell/Bars.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ShownTextSweep.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct TAnsweringDialogs : IDialogs
{
    int QuestionDlg(const QString &, const QString &, TMsgDlgType, const QList<TDialogButton> &) override
    {
        return mrOk;
    }
};

class TSaveAnswer : public IFileDialogRunner
{
public:
    QString Answer;
    bool Run(TFileDialog &dialog) override
    {
        dialog.FileName = Answer;
        dialog.Files = {Answer};
        return true;
    }
};

// Chapter names that are words of no table.
const char *const kGermanNamedChapters = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>"
                              "<ChapterAtom><ChapterTimeStart>00:00:00.000000000</ChapterTimeStart>"
                              "<ChapterDisplay><ChapterString>Eins</ChapterString></ChapterDisplay></ChapterAtom>"
                              "<ChapterAtom><ChapterTimeStart>00:00:00.500000000</ChapterTimeStart>"
                              "<ChapterDisplay><ChapterString>Zwei</ChapterString></ChapterDisplay></ChapterAtom>"
                              "</EditionEntry></Chapters>\n";

// The files of the roads, in a folder of their own.
struct TRoadFiles
{
    QString Dir, CutMkv, DamagedXml, GoodXml, Unwritable;
};

// A Matroska file made by mkvmerge and cut inside its last cluster, a chapters file whose tags
// do not match, a good one, and a place no file can be written to.
bool makeRoadFiles(TRoadFiles &f)
{
    f.Dir = testsupport::makeTempDir(QStringLiteral("kein-englisch"));
    f.GoodXml = f.Dir + QStringLiteral("/kapitel.xml");
    f.DamagedXml = f.Dir + QStringLiteral("/kaputt.xml");
    f.CutMkv = f.Dir + QStringLiteral("/schnitt.mkv");
    f.Unwritable = f.Dir + QStringLiteral("/fehlt/ziel.xml");
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty() || !testsupport::writeFile(f.GoodXml, kGermanNamedChapters)
        || !testsupport::writeFile(f.DamagedXml, "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry><ChapterAtom>\n"
                                                 "</EditionEntry></Chapters>\n"))
        return false;
    if (testsupport::runTool(QStringLiteral("mkvmerge"), {QStringLiteral("-q"), QStringLiteral("-o"), f.CutMkv,
                                                          QStringLiteral("--chapters"), f.GoodXml, video})
        > 1)
        return false;
    // Cut inside the clusters, some way before the end.
    return QFile::resize(f.CutMkv, QFileInfo(f.CutMkv).size() * 2 / 3);
}

// The roads of the Matroska editor that end in a message, with the texts watched.
void walkRoads(TFrm_mrv &w, const TRoadFiles &f, englishwords::TWatch &watch)
{
    TAnsweringDialogs dialogs;
    IDialogs *windowDialogs = Dialogs();
    SetDialogs(&dialogs);
    TSaveAnswer save;
    SetFileDialogRunner(&save);
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
    ChapEditsBar->SelectEditor(QStringLiteral("SpB_mV_ChapEditsBa_Matroska"));
    IChapterEditor *matroska = Features().Matroska;
    ASSERT_TRUE(matroska);
    for (const QString &file : {f.CutMkv, f.DamagedXml, f.GoodXml}) {
        SCOPED_TRACE(file.toStdString());
        const int boxes = watch.Shown(TShownTextPlace::Box).size();
        const int lines = watch.Shown(TShownTextPlace::StatusLine).size();
        Features().LoadSystem->LoadSingleFile(file);
        ASSERT_TRUE(apptest::waitForFileLoad());
        // Each load said something.
        EXPECT_GT(watch.Shown(TShownTextPlace::Box).size() + watch.Shown(TShownTextPlace::StatusLine).size(),
                  boxes + lines);
    }
    // The good file's tab saved where no folder is.
    ASSERT_GT(matroska->EditorTabCount(), 0);
    save.Answer = f.Unwritable;
    const int boxes = watch.Shown(TShownTextPlace::Box).size();
    matroska->SaveTabAs(false);
    EXPECT_GT(watch.Shown(TShownTextPlace::Box).size(), boxes);
    EXPECT_FALSE(QFileInfo::exists(f.Unwritable));
    SetFileDialogRunner(nullptr);
    SetDialogs(windowDialogs);
}

// Every hint a control of the window holds, and the titles of the windows and the column
// headers on the screen (the sweep notes them to the watch).
void checkHints(TFrm_mrv &w, englishwords::TWatch &watch)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        for (QWidget *c : top->findChildren<QWidget *>())
            if (!c->toolTip().isEmpty())
                watch.Check(TShownTextPlace::Hint, c->toolTip());
    NoteShownWindowTexts();
    EXPECT_FALSE(watch.Shown(TShownTextPlace::ColumnHeader).isEmpty());
    EXPECT_FALSE(watch.Shown(TShownTextPlace::WindowTitle).isEmpty());
    Q_UNUSED(w);
}

std::string watchedTexts(const englishwords::TWatch &watch)
{
    QStringList all;
    for (TShownTextPlace p : {TShownTextPlace::StatusLine, TShownTextPlace::Box, TShownTextPlace::Log,
                              TShownTextPlace::FileDialog, TShownTextPlace::WindowTitle, TShownTextPlace::ColumnHeader})
        for (const QString &t : watch.Shown(p))
            all << QLatin1String(ShownTextPlaceName(p)) + QStringLiteral(": ") + t;
    return all.join(QLatin1Char('\n')).toStdString();
}

class NoEnglishWordsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty() || !makeRoadFiles(files))
            GTEST_SKIP() << "mkvmerge or ffmpeg missing";
        config = testsupport::makeTempDir(QStringLiteral("kein-englisch-config"));
        SetLanguage(QStringLiteral("eng_def"));
    }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }

    void addData(englishwords::TWatch &watch) const
    {
        for (const QString &path : {files.CutMkv, files.DamagedXml, files.GoodXml, files.Unwritable})
            watch.AddPath(path);
        watch.AddPath(config + QStringLiteral("/Morvane.ini"));
    }

    TRoadFiles files;
    QString config;
};

} // namespace

// The word list itself: the words of the message that only English has are in it, the
// names of Matroska elements and the German words are not.
TEST(NoEnglishWords, TheListHoldsTheEnglishPiecesAndNoDataOrGerman)
{
    const QString cut = QStringLiteral("Die Größe von Cluster element (0x1F43B675) at position 5895 reicht über das "
                                       "Dateiende hinaus (Datei abgeschnitten?)");
    EXPECT_EQ(englishwords::EnglishWordsIn(cut), (QStringList{QStringLiteral("at"), QStringLiteral("element"),
                                                              QStringLiteral("position")}));
    EXPECT_EQ(englishwords::EnglishWordsIn(QStringLiteral("Die Datei /tmp/the file.mkv fehlt"),
                                           {QStringLiteral("/tmp/the file.mkv")}),
              QStringList());
    for (const char *data : {"Cluster", "EditionEntry", "ChapterAtom", "Tags", "Segment", "Matroska", "mkvmerge"})
        EXPECT_FALSE(englishwords::EnglishOnlyWords().contains(QString::fromLatin1(data))) << data;
}

// A start with German stored.
TEST_F(NoEnglishWordsWindowTest, AGermanStartShowsNoEnglishWordsOnItsRoads)
{
    ASSERT_TRUE(testsupport::writeFile(config + QStringLiteral("/Morvane.ini"), "[Morvane]\nLanguage=ger_def\n"));
    englishwords::TWatch watch;
    addData(watch);
    apptest::runProgram(config, [&](TFrm_mrv &w) {
        w.show();
        ASSERT_EQ(LanguageName(), QStringLiteral("ger_def"));
        walkRoads(w, files, watch);
        checkHints(w, watch);
        w.close();
    });
    EXPECT_EQ(watch.Findings(), QStringList()) << watchedTexts(watch);
}

// English at start, German chosen on the settings page.
TEST_F(NoEnglishWordsWindowTest, ASwitchToGermanShowsNoEnglishWordsOnItsRoads)
{
    std::unique_ptr<englishwords::TWatch> watch;
    apptest::runProgram(config, [&](TFrm_mrv &w) {
        w.show();
        ASSERT_TRUE(apptest::chooseGermanOnSettingsPage(w));
        watch = std::make_unique<englishwords::TWatch>();
        addData(*watch);
        walkRoads(w, files, *watch);
        checkHints(w, *watch);
        w.close();
    });
    ASSERT_TRUE(watch);
    EXPECT_EQ(watch->Findings(), QStringList()) << watchedTexts(*watch);
}
