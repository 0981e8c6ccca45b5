// The chapter naming panel without widgets: opening, name list files, the OK buttons' reports
// and the range procedures, over a real OGG editor and a recording view.
#include "common/TestSupport.h"
#include "editors/ChapNamingPanel.h"
#include "editors/OggEditor.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "sources/MplsChapterNames.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {
struct NamingDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &m, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << m;
        return mrOk;
    }
};

struct NamingView : IChapNamingView
{
    int fills = 0;
    QStringList ranges;
    bool count = false, start = false;
    QStringList marked;
    QString file;
    TMorvanes hidden = mvNone;
    void FillControls(const TChapNaming &) override { ++fills; }
    void ShowPanel(TMorvanes, const QStringList &r) override { ranges = r; }
    void HidePanel(TMorvanes e) override { hidden = e; }
    void ShowRangeSpins(bool c, bool s) override
    {
        count = c;
        start = s;
    }
    QString ChooseNameListFile() override { return file; }
    void MarkLanguages(const QStringList &tags) override { marked = tags; }
};

void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

class ChapNamingPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetDialogs(&dialogs);
        ActiveEditor = mvOGG;
        ActiveFeatureTool = ftNone;
        options = TChapNaming();
        options.ChapName = QStringLiteral("Chapter");
        TNamingTargets t;
        t.Flat = [this](TMorvanes) { return &ogg.NamingTabs(); };
        t.Save = [this](TMorvanes, bool all) { saves << (all ? "all" : "one"); };
        panel = std::make_unique<TChapNamingPanel>(options, &view, t);
        dir = makeTempDir(QStringLiteral("naming"));
    }
    void TearDown() override
    {
        SetDialogs(nullptr);
        ActiveFeatureTool = ftNone;
    }
    NamingDialogs dialogs;
    NamingView view;
    TChapNaming options;
    TOGGSettings settings;
    TOGG ogg{settings};
    QStringList saves;
    std::unique_ptr<TChapNamingPanel> panel;
    QString dir;
};

TEST_F(ChapNamingPanelTest, OpeningEmptiesTheListAndResetsTheRange)
{
    options.NameList = {QStringLiteral("A")};
    options.ActionRange = arCounted;
    panel->ShowPanel();
    EXPECT_EQ(ActiveFeatureTool, ftChapNaming);
    EXPECT_EQ(options.PanelEditor, int(mvOGG));
    EXPECT_TRUE(options.NameList.isEmpty());
    EXPECT_EQ(options.ActionRange, arAll);
    EXPECT_EQ(view.ranges.size(), 3);
    panel->ActionRangeChange(2);
    EXPECT_EQ(options.ActionRange, arCounted);
    EXPECT_TRUE(view.count);
    EXPECT_FALSE(view.start); // the start number is a Matroska option
    panel->ClosePanel();
    EXPECT_EQ(view.hidden, mvOGG);
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    panel->ShowPanel();
    EXPECT_EQ(view.fills, 1); // the controls are filled at the first opening only

    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    panel->ActionRangeChange(2);
    EXPECT_EQ(options.ActionRange, arEditionFromChapter);
    EXPECT_TRUE(view.start);
    EXPECT_FALSE(view.count);
}

TEST_F(ChapNamingPanelTest, NameListFiles)
{
    panel->ShowPanel();
    write(dir + "/names.TXT", "Eins\r\nZwei\nDrei\n");
    panel->LoadNameList(dir + "/names.TXT");
    EXPECT_EQ(options.NameList, (QStringList{"Eins", "Zwei", "Drei"}));
    EXPECT_EQ(StatusText(), LangDialogText(41));

    write(dir + "/names.csv", "X\n");
    panel->LoadNameList(dir + "/names.csv"); // ignored without a message
    EXPECT_EQ(options.NameList.size(), 3);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    write(dir + "/other.xml", "<?xml version=\"1.0\"?><something><x/></something>");
    panel->LoadNameList(dir + "/other.xml");
    EXPECT_TRUE(options.NameList.isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(LangDialogText(291)));

    write(dir + "/chapters.xml", "<?xml version=\"1.0\"?><Chapters><EditionEntry><ChapterAtom><ChapterTimeStart>00:00:00.000000000"
                                 "</ChapterTimeStart><ChapterDisplay><ChapterString>Intro</ChapterString></ChapterDisplay>"
                                 "</ChapterAtom></EditionEntry></Chapters>");
    panel->LoadNameList(dir + "/chapters.xml");
    EXPECT_EQ(options.NameList, QStringList{"Intro"});

    // A Blu-ray name file in the Matroska editor: its language becomes the only chosen one.
    ActiveEditor = mvMatroska;
    panel->ShowPanel();
    Ttnmt_Parser::LanguageConverter = [](const QString &code) { return code == "ger" ? QStringLiteral("de") : code; };
    write(dir + "/tnmt_ger_00001.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<chapters xmlns:xsi=\"http://www.w3.org/2001/"
                                       "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"tnmt.xsd\">\n"
                                       "  <name>Beginn</name>\n  <name>Mitte</name>\n</chapters>\n");
    panel->LoadNameList(dir + "/tnmt_ger_00001.xml");
    Ttnmt_Parser::LanguageConverter = nullptr;
    EXPECT_EQ(options.NameList, (QStringList{"Beginn", "Mitte"}));
    EXPECT_EQ(options.ChapLangsIETF, QStringList{"de"});
    EXPECT_EQ(view.marked, QStringList{"de"});

    panel->NameListButton(true);
    EXPECT_TRUE(options.NameList.isEmpty());
    EXPECT_EQ(StatusText(), LangDialogText(54));
}

TEST_F(ChapNamingPanelTest, SuccessOnlyWhenSomethingWasNamed)
{
    ogg.Chapters().AddTab(true);
    ogg.Chapters().InsertChapter(itLast);
    ogg.Chapters().InsertChapter(itLast);
    panel->ShowPanel();
    // Nothing focused and a range from the focused chapter: "No start chapter", no success.
    ogg.Chapters().FocusChanged(ogg.Chapters().TabIndex, -1);
    panel->ActionRangeChange(1);
    SetStatusText(StatusColorIdle, QString());
    dialogs.messages.clear();
    panel->Apply(false, false, false);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_NE(StatusText(), LangDialogText(34));

    panel->ActionRangeChange(0);
    options.SetNumbering(ntNumbered);
    options.NumberLength = 2;
    options.NameFirst = true;
    panel->Apply(true, true, false); // right button saves, the exit button closes
    EXPECT_EQ(StatusText(), LangDialogText(34));
    EXPECT_EQ(saves, QStringList{"one"});
    EXPECT_EQ(ActiveFeatureTool, ftNone);
    EXPECT_EQ(ogg.Chapters().Current()->Chapters.At(1).Name, QStringLiteral("Chapter 02"));
}
