// The converter page: editions of a Matroska chapters file, start/end times, the format table's
// panels and columns, settings applied once, the folder and rate fields, edited names across a
// rate change, saving (empty list, overwrite question), and all eleven outputs written from the
// page and read back by the loader's detection and by the real programs.
#include "common/TestSupport.h"
#include "base/Texts.h"
#include "editors/ConverterFormats.h"
#include "editors/ui/ConverterPage.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/PageBuilder.h"
#include "shell/ui/pages/ChapEditsPage.h"
#include "sources/LoadSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

using testtimes::S;

// Keeps each question and answers it in place of the user. With mrOk it presses the first button,
// whatever that stands for; other answers are returned as they are.
struct ConverterDialogs : IDialogs
{
    QStringList messages;
    int answer = mrOk;
    // Runs while a question shows (another program acting meanwhile).
    std::function<void()> whileAsked;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &buttons) override
    {
        messages << message;
        // The hook is taken out before it runs, so it acts during one question only and a later
        // one is not disturbed by it.
        if (whileAsked)
            std::exchange(whileAsked, nullptr)();
        return answer == mrOk && !buttons.isEmpty() ? buttons.first().result : answer;
    }
};

// Builds a chapter list as a loader would hand it over, without reading a file. The format decides
// how the page treats it, with or without editions.
std::unique_ptr<TSimpleChaps> list(const QString &file, TChapterFormat format, std::initializer_list<std::pair<qint64, const char *>> chaps)
{
    auto l = std::make_unique<TSimpleChaps>();
    l->FileName = file;
    l->Format = format;
    for (const auto &[ns, name] : chaps) {
        TChapterData *c = l->AddChapter();
        c->StartNs = ns;
        // Each chapter ends 10 s after its start, so a test can tell end times from start times: a
        // chapter at 60 s must show 00:01:10.000.
        c->EndNs = ns + 10 * S;
        c->Name1 = QString::fromUtf8(name);
    }
    return l;
}

// Builds one edition of a Matroska file. The number in the title is that of the edition in the
// file and can differ from its place in the page's list. The ordered flag decides whether end
// times may be chosen.
std::unique_ptr<TSimpleChaps> edition(int number, bool ordered, std::initializer_list<std::pair<qint64, const char *>> chaps)
{
    auto l = list(QStringLiteral("/videos/movie.xml"), cfMatroskaChapters_xml, chaps);
    l->Title = QString::number(number) + QStringLiteral(". ") + LangComponentText(193);
    l->Ordered = ordered;
    return l;
}

// Builds the real chapter editing page in a bare tab and runs the converter on its controls, with
// the dialogs replaced.
class ConverterPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSharedState();
        // Several tests compare English captions, so the language has to be fixed before the pages
        // are built.
        SetLanguage(QStringLiteral("eng_def"));
        SetDialogs(&dialogs);
        TPageBuilder b(registry, &iml16, &iml32, &iml48);
        chapEdits = BuildChapEditsPage(b, &host);
        // Gets nothing but the registry, so the page builder above has to have filled it first.
        controls = BuildConverterPage(registry);
        page = std::make_unique<TConverter>(controls);
        // The column tests calculate with the width of the grid, which needs a window of a real
        // size that is shown.
        host.resize(1000, 700);
        chapEdits.PgC_ChapsConverter->show();
        host.show();
    }
    void TearDown() override
    {
        // The converter works on controls it does not own, so it goes before them.
        page.reset();
        SetDialogs(nullptr);
        // Some tests turn the overwrite question off. The switch is global and would otherwise
        // stay off for the tests after them.
        WarningOverrideFile = true;
    }
    TChapterConverter &conv() { return page->Conv(); }
    // Reads the text a cell displays from the grid's model, so columns hidden in the view can be
    // read too.
    QString cell(int row, int col) { return page->Grid()->index(row, col).data().toString(); }
    QStringList comboItems(QComboBox *c)
    {
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        return items;
    }

    ConverterDialogs dialogs;
    TTabSheet host;
    TComponentRegistry registry;
    TImageList iml16{16}, iml32{32}, iml48{48};
    TChapEditsPageControls chapEdits;
    TConverterPageControls controls;
    std::unique_ptr<TConverter> page;
};

} // namespace

TEST_F(ConverterPageTest, FormatTableFromData)
{
    const QList<TConverterFormat> &f = ConverterFormats();
    ASSERT_EQ(f.size(), 11);
    EXPECT_EQ(comboItems(controls.CoB_mV_Convert_OutFormat).first(), QStringLiteral("CCE SDDVD (csv)"));
    EXPECT_EQ(comboItems(controls.CoB_mV_Convert_OutFormat).last(), QStringLiteral("x264 QP (txt)"));
    struct Case
    {
        // Position in the format list of the page, which the tests also use to choose a format.
        int item;
        TChapterFormat format;
        // Text numbers of the first two column headers; 0 where the second column is not used.
        int header0, header1;
        int width1, width2; // at a grid width of 620
        const char *save;
    };
    const Case cases[] = {
        {0, cfCCE_SDDVD_csv, 184, 21, 500, 0, "sdCCE_SDDVD_csv"}, {1, cfCelltimes_txt, 181, 0, 0, 0, "sdCelltimes"},
        {2, cfCueSheet_cue, 184, 207, 250, 250, "sdCueSheet"},    {3, cfGrassValleyEdiusV2, 184, 21, 500, 0, "sdGrassValeyEdiusV2"},
        {5, cfMeGUI_qpf, 181, 0, 0, 0, "sdMeGUI"},                {6, cfOGG_txt, 20, 21, 500, 0, "sdOGG"},
        {9, cfTimecodes_txt, 20, 0, 0, 0, "sdTimecodes"},         {10, cfx264QP_txt, 181, 0, 0, 0, "sdx264QP"},
    };
    for (const Case &k : cases) {
        const TConverterFormat *c = ConverterFormatOfItem(k.item);
        ASSERT_TRUE(c) << k.item;
        EXPECT_EQ(c->Format, k.format) << k.item;
        EXPECT_EQ(c->Header0, k.header0) << k.item;
        EXPECT_EQ(c->Header1, k.header1) << k.item;
        EXPECT_EQ(c->SaveDialogKind, QString::fromLatin1(k.save)) << k.item;
        // The time column keeps 120 of the 620, which leaves 500. One name column takes all of it,
        // and a cue sheet shares it between title and performer, 250 each.
        const TColumnWidths w = ConverterColumnWidths(k.format, 620);
        EXPECT_EQ(w.Column1, k.width1) << k.item;
        EXPECT_EQ(w.Column2, k.width2) << k.item;
    }
    // Odd space for a cue sheet: the remainder is dropped.
    EXPECT_EQ(ConverterColumnWidths(cfCueSheet_cue, 621).Column1, 250);
    EXPECT_EQ(ConverterColumnWidths(cfMatroskaChapters_xml, 621).Column1, 0);
    // A column of width 0 counts as hidden and stays at 0 when the grid is resized. A single
    // visible one gets 800 - 120 = 680, and two share (801 - 120) / 2 = 340 with the half dropped.
    EXPECT_EQ(ConverterResizeWidths(0, 0, 800).Column1, 0);
    EXPECT_EQ(ConverterResizeWidths(300, 0, 800).Column1, 680);
    EXPECT_EQ(ConverterResizeWidths(300, 300, 801).Column2, 340);
}

// Editions of one file arrive in separate calls, marked by a first and a last flag. The list shows
// each with its number in the file, so the second entry is number 3.
TEST_F(ConverterPageTest, ThreeEditionsWithAnEmptySecondThenAnOggFile)
{
    // The loader skips the empty second edition; the first carries the first flag, the third the last.
    page->LoadChapters(edition(1, true, {{0, "A"}, {60 * S, "B"}, {120 * S, "C"}}), true, false);
    page->LoadChapters(edition(3, false, {{0, "X"}, {30 * S, "Y"}}), false, true);
    EXPECT_EQ(comboItems(controls.CoB_mV_Convert_XML_Editions),
              QStringList({"1. Edition 3 Chapters", "3. Edition 2 Chapters"}));
    EXPECT_EQ(controls.CoB_mV_Convert_XML_Editions->currentIndex(), 0);
    EXPECT_TRUE(!controls.Pan_mV_Convert_XML->isHidden());
    // The grid shows the first edition although the third was loaded last.
    EXPECT_EQ(page->Grid()->rowCount(), 3);
    EXPECT_EQ(cell(1, 1), QStringLiteral("B"));
    EXPECT_EQ(controls.Lbl_mV_Converter_FilePath->text(), QStringLiteral("/videos/movie.xml"));

    // Another file after the Matroska file: the editions go, the new list is the one converted.
    page->LoadChapters(list(QStringLiteral("/videos/other.txt"), cfOGG_txt, {{0, "One"}}), false, false);
    // A file without editions also has to clear the list and hide its panel, or a choice there
    // would lead back to the old file.
    EXPECT_EQ(page->EditionCount(), 0);
    EXPECT_EQ(controls.CoB_mV_Convert_XML_Editions->count(), 0);
    EXPECT_FALSE(!controls.Pan_mV_Convert_XML->isHidden());
    ASSERT_TRUE(conv().Source);
    EXPECT_EQ(conv().Source->FileName, QStringLiteral("/videos/other.txt"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("One"));
    // And a Matroska file again after it.
    page->LoadChapters(edition(1, true, {{0, "Z"}}), true, true);
    EXPECT_EQ(page->EditionCount(), 1);
    EXPECT_EQ(cell(0, 1), QStringLiteral("Z"));
}

// End times are offered only for an ordered edition. Choosing one that is not ordered switches to
// start times and locks the choice.
TEST_F(ConverterPageTest, AnEditionThatIsNotOrderedForcesStartTimes)
{
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(9); // time codes: plain times
    page->LoadChapters(edition(1, true, {{0, "A"}, {60 * S, "B"}}), true, false);
    page->LoadChapters(edition(2, false, {{0, "X"}}), false, true);
    EXPECT_TRUE(controls.RaB_mV_Convert_XML_End->isEnabled());
    controls.RaB_mV_Convert_XML_End->setChecked(true);
    EXPECT_FALSE(conv().UseStartTimes);
    // The second chapter starts at 60 s and ends 10 s later, so this cell shows the end time.
    EXPECT_EQ(cell(1, 0), QStringLiteral("00:01:10.000"));
    controls.CoB_mV_Convert_XML_Editions->setCurrentIndex(1);
    EXPECT_TRUE(conv().UseStartTimes);
    EXPECT_TRUE(controls.RaB_mV_Convert_XML_Start->isChecked());
    EXPECT_FALSE(controls.RaB_mV_Convert_XML_End->isEnabled());
    // The ordered edition makes end times available again but does not bring the earlier choice
    // back: start times stay selected until the user changes that.
    controls.CoB_mV_Convert_XML_Editions->setCurrentIndex(0);
    EXPECT_TRUE(controls.RaB_mV_Convert_XML_End->isEnabled());
    EXPECT_TRUE(controls.RaB_mV_Convert_XML_Start->isChecked());
    EXPECT_EQ(cell(1, 0), QStringLiteral("00:01:00.000"));
}

// The cue panel, the visible columns and their headers all follow the chosen output format.
TEST_F(ConverterPageTest, CueSheetPanelAndColumnsFollowTheFormat)
{
    page->LoadChapters(list(QStringLiteral("/v/a.txt"), cfOGG_txt, {{0, "A"}, {S, "B"}}), false, false);
    QTableView *grid = controls.StG_mV_Converter;
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(2);
    EXPECT_EQ(conv().OutFormat, cfCueSheet_cue);
    EXPECT_TRUE(!controls.Pan_mV_Convert_Out_Cue->isHidden());
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_FALSE(grid->isColumnHidden(2));
    // The same rule as in the table test, with the real width of the view: 120 for the time column
    // and half of the rest for each of the other two.
    EXPECT_EQ(grid->columnWidth(1), (grid->viewport()->width() - 120) / 2);
    EXPECT_EQ(grid->columnWidth(2), grid->columnWidth(1));
    EXPECT_EQ(page->Grid()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Track title"));
    // A time code list has neither names nor performers, so both columns disappear along with the
    // cue panel.
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(9);
    EXPECT_FALSE(!controls.Pan_mV_Convert_Out_Cue->isHidden());
    EXPECT_TRUE(grid->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_EQ(page->Grid()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Time stamp"));
    // The main performer for every track.
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(2);
    controls.LaE_mV_Convert_Out_Cue_Performer->setText(QStringLiteral("Band"));
    // The second row is checked below, because a button that filled only the first would pass
    // otherwise.
    controls.SpB_mV_Convert_Out_Cue_Performer->click();
    EXPECT_EQ(cell(1, 2), QStringLiteral("Band"));
}

// Stored settings go into the controls once for each converter. A pre-gap time that is not usable
// is corrected in the converter too, not only in the field.
TEST_F(ConverterPageTest, SettingsAppliedOnce)
{
    struct Case
    {
        TPreGapOption option;
        qint32 seconds;
        Qt::CheckState state;
        qint32 shown;
        bool spinEnabled;
    };
    // 0 and 121 seconds are both replaced by 2, while 30 is kept. The three states of the check
    // box stand for no track, the first track and all tracks, and the seconds can be edited only
    // when there is a pre-gap.
    const Case cases[] = {{pgoNone, 0, Qt::Unchecked, 2, false},
                          {pgoFirst, 121, Qt::PartiallyChecked, 2, true},
                          {pgoAll, 30, Qt::Checked, 30, true}};
    for (const Case &k : cases) {
        // The old converter has to be gone before the next is made on the same controls. A new one
        // is needed because the settings are applied only once in its life.
        page.reset();
        page = std::make_unique<TConverter>(controls);
        conv().CuePreGap = k.option;
        conv().CuePreGapTime = k.seconds;
        conv().OutFormat = cfOGG_txt;
        conv().SetTargetFpsText(QStringLiteral("25"));
        conv().OutFolder = QStringLiteral("/tmp/");
        page->ApplySettings();
        EXPECT_EQ(controls.ChB_mV_Convert_Out_Cue_Pregap->checkState(), k.state);
        EXPECT_EQ(controls.SpE_mV_Convert_Out_Cue_Pregap->value(), k.shown);
        EXPECT_EQ(conv().CuePreGapTime, k.shown);
        EXPECT_EQ(conv().CuePreGap, k.option);
        EXPECT_EQ(controls.SpE_mV_Convert_Out_Cue_Pregap->isEnabled(), k.spinEnabled);
        EXPECT_EQ(controls.CoB_mV_Convert_OutFormat->currentIndex(), 6);
        EXPECT_EQ(controls.CoB_mV_Convert_OutFPS->currentText(), QStringLiteral("25"));
        EXPECT_EQ(controls.LaE_mV_Convert_OutFolder->text(), QStringLiteral("/tmp/"));
        // A second call changes nothing.
        conv().OutFormat = cfCueSheet_cue;
        page->ApplySettings();
        EXPECT_EQ(controls.CoB_mV_Convert_OutFormat->currentIndex(), 6);
    }
}

// A folder always gets a closing slash, and a text that contains a file URL is refused. A rate
// that cannot be read leaves the times as they were.
TEST_F(ConverterPageTest, FolderAndRateFields)
{
    QLineEdit *folder = controls.LaE_mV_Convert_OutFolder;
    folder->setText(QStringLiteral("/tmp/conv"));
    EXPECT_EQ(folder->text(), QStringLiteral("/tmp/conv/"));
    // The slash is added behind the caret, which stays at 9, the length of "/tmp/conv", so the
    // user can go on typing.
    EXPECT_EQ(folder->cursorPosition(), 9);
    EXPECT_EQ(conv().OutFolder, QStringLiteral("/tmp/conv/"));
    // A dropped file would arrive as such a URL. The field goes back to the last accepted folder.
    folder->setText(QStringLiteral("file:///tmp/x"));
    EXPECT_EQ(folder->text(), QStringLiteral("/tmp/conv/"));
    EXPECT_EQ(conv().OutFolder, QStringLiteral("/tmp/conv/"));
    const struct
    {
        const char *typed;
        TOutFolderEdit expected;
    } edits[] = {{"", {false, "", -1}}, {"/a/", {false, "/a/", -1}}, {"/a", {false, "/a/", 2}}, {"x file:///", {true, "", -1}}};
    for (const auto &e : edits) {
        const TOutFolderEdit got = ConverterOutFolderEdit(QString::fromLatin1(e.typed));
        EXPECT_EQ(got.Refused, e.expected.Refused) << e.typed;
        EXPECT_EQ(got.Folder, e.expected.Folder) << e.typed;
        EXPECT_EQ(got.Caret, e.expected.Caret) << e.typed;
    }

    page->LoadChapters(list(QStringLiteral("/v/a.txt"), cfOGG_txt, {{0, "A"}, {50 * S, "B"}}), false, false);
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(9);
    const QString before = cell(1, 0);
    // Remembered to show that the unreadable text changes neither the rate nor the times computed
    // with it.
    const double rate = conv().SourceFps;
    controls.CoB_mV_Convert_InFPS->setEditText(QStringLiteral("fast"));
    EXPECT_EQ(cell(1, 0), before);
    EXPECT_EQ(conv().SourceFps, rate);
    // The wrong entry is marked by its background, which must no longer be white.
    EXPECT_NE(controls.CoB_mV_Convert_InFPS->palette().color(QPalette::Base), QColor(Qt::white));
}

// A rate change recalculates the times only, so typed names stay. Loading builds the rows anew,
// even from the same file, and drops them.
TEST_F(ConverterPageTest, AnEditedNameSurvivesARateChangeAndAReloadRebuilds)
{
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(6);
    page->LoadChapters(list(QStringLiteral("/v/a.txt"), cfOGG_txt, {{0, "A"}, {50 * S, "B"}}), false, false);
    ASSERT_TRUE(page->Grid()->setData(page->Grid()->index(1, 1), QStringLiteral("Edited"), Qt::EditRole));
    // The time column is calculated from the chapters and the rates, so the grid refuses a typed
    // time.
    EXPECT_FALSE(page->Grid()->setData(page->Grid()->index(1, 0), QStringLiteral("00:00:01.000"), Qt::EditRole));
    controls.CoB_mV_Convert_OutFPS->setEditText(QStringLiteral("25"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("Edited"));
    // The source rate is 24000/1001 here, so 50 s × 23.976 / 25 gives 47.952 s.
    EXPECT_EQ(cell(1, 0), QStringLiteral("00:00:47.952"));
    page->LoadChapters(list(QStringLiteral("/v/a.txt"), cfOGG_txt, {{0, "A"}, {50 * S, "B"}}), false, false);
    EXPECT_EQ(cell(1, 1), QStringLiteral("B"));
}

// Saving an empty converter writes nothing and says so; a default name already taken is asked
// about, naming the file, and a refusal is said (the question named no file and left the status
// line empty).
TEST_F(ConverterPageTest, SavingAnEmptyListDoesNothingAndAnExistingFileIsAskedFor)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("convpage"));
    // No list has been loaded yet, so this has to end before any file name is built or any
    // question asked.
    page->Save();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Nothing was saved: the converter holds no chapters.")));

    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(6);
    page->LoadChapters(list(dir + QStringLiteral("/movie.txt"), cfOGG_txt, {{0, "A"}}), false, false);
    // Taken from the converter itself, so the file prepared here is the very one that Save is
    // about to write.
    const QString target = conv().DefaultTargetPath();
    ASSERT_TRUE(testsupport::writeFile(target, "keep me"));
    // Any answer but overwriting must leave the content alone and say so in the status line.
    dialogs.answer = mrCancel;
    page->Save();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.first().contains(target)) << dialogs.messages.first().toStdString();
    EXPECT_EQ(testsupport::readFile(target), QByteArray("keep me"));
    EXPECT_EQ(StatusText(), OwnText(QStringLiteral("Not saved: %1 exists and was kept.")).arg(target));
    // Another program saves the file while the question shows: what it saved stays, as the
    // question never saw it.
    dialogs.answer = mrOk; // the first button: overwrite
    // Replaces the target by another file of the same name, as programs do that write a copy first
    // and rename it. The old file is removed beforehand because QFile::rename does not overwrite.
    dialogs.whileAsked = [&target] {
        testsupport::writeFile(target + QStringLiteral(".other"), "another program's");
        QFile::remove(target);
        QFile::rename(target + QStringLiteral(".other"), target);
    };
    page->Save();
    EXPECT_EQ(testsupport::readFile(target), QByteArray("another program's"));
    // Text 7 is the success message, so it must not appear when the write was held back.
    EXPECT_NE(StatusText(), LangDialogText(7));
    // The hook has run and is gone, so this time nothing changes between the question and the
    // write, and the answer is carried out.
    page->Save();
    EXPECT_TRUE(testsupport::readFile(target).startsWith("CHAPTER01=00:00:00.000"));
    EXPECT_EQ(StatusText(), LangDialogText(7));
}

// What counts as the user's unsaved work: a name or performer typed in (not one typed over with
// the same text), the performer given to all, names of the naming tool; a save, a new file and
// another edition start afresh.
TEST_F(ConverterPageTest, TypedEditsCountUntilTheyAreWrittenOrReplaced)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("convedits"));
    // Turns off the overwrite question, since the cases below save to the same file name again and
    // again.
    WarningOverrideFile = false;
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(2); // cue sheet: names and performers
    TConverterGridModel *grid = page->Grid();
    const struct
    {
        const char *name;
        std::function<void()> edit;
        bool changed;
    } cases[] = {
        {"the same name typed again", [&] { grid->setData(grid->index(0, 1), QStringLiteral("A"), Qt::EditRole); }, false},
        {"a time typed (not kept)", [&] { grid->setData(grid->index(0, 0), QStringLiteral("00:00:09"), Qt::EditRole); }, false},
        {"a name typed", [&] { grid->setData(grid->index(0, 1), QStringLiteral("Typed"), Qt::EditRole); }, true},
        {"a performer typed", [&] { grid->setData(grid->index(1, 2), QStringLiteral("Band"), Qt::EditRole); }, true},
        {"the performer for all", [&] {
             controls.LaE_mV_Convert_Out_Cue_Performer->setText(QStringLiteral("Band"));
             page->SetPerformerForAll();
         }, true},
        {"the same performer for all again", [&] {
             // A freshly loaded list has no performers, so an empty performer for all matches
             // every row and changes nothing.
             controls.LaE_mV_Convert_Out_Cue_Performer->setText(QStringLiteral(""));
             page->SetPerformerForAll();
         }, false},
        {"names of the naming tool", [&] { page->NamesChanged(); }, true},
    };
    // Loading starts each case without a mark, which the assertion makes sure of before the edit
    // runs.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        page->LoadChapters(list(dir + QStringLiteral("/movie.txt"), cfOGG_txt, {{0, "A"}, {10 * S, "B"}}), false, false);
        ASSERT_FALSE(page->EditsChanged());
        c.edit();
        EXPECT_EQ(page->EditsChanged(), c.changed);
        EXPECT_EQ(page->EditsCaption(), QStringLiteral("movie.txt"));
        // A rate change keeps the edits and their mark.
        controls.CoB_mV_Convert_OutFPS->setEditText(QStringLiteral("25"));
        EXPECT_EQ(page->EditsChanged(), c.changed);
        // Back to the former rate, so that the next case starts from the same one.
        controls.CoB_mV_Convert_OutFPS->setEditText(QStringLiteral("24000/1001"));
        if (!c.changed)
            continue;
        // Writing the edits takes the mark away without a reload.
        EXPECT_TRUE(page->SaveEdits());
        EXPECT_FALSE(page->EditsChanged());
        EXPECT_TRUE(QFileInfo::exists(conv().DefaultTargetPath()));
        // The edit is repeated before another file is loaded; whatever state it leaves, the new
        // list has to start without a mark.
        c.edit();
        page->LoadChapters(list(dir + QStringLiteral("/other.txt"), cfOGG_txt, {{0, "C"}}), false, false);
        EXPECT_FALSE(page->EditsChanged());
    }

    // The performer for all is an edit when any row had another one, whichever row had it
    // already; when every row had it, none.
    const struct
    {
        const char *name;
        // Rows that already have the performer before it is given to all. The places differ so
        // that looking at the first or the last row alone would give a wrong answer in one of the
        // cases.
        QList<int> rowsWithIt;
        bool changed;
    } performers[] = {
        {"the last row had it", {2}, true},
        {"the first row had it", {0}, true},
        {"all but the middle row", {0, 2}, true},
        {"every row had it", {0, 1, 2}, false},
    };
    for (const auto &p : performers) {
        SCOPED_TRACE(p.name);
        page->LoadChapters(list(dir + QStringLiteral("/three.txt"), cfOGG_txt, {{0, "A"}, {10 * S, "B"}, {20 * S, "C"}}), false,
                           false);
        for (int row : p.rowsWithIt)
            grid->setData(grid->index(row, 2), QStringLiteral("Band"), Qt::EditRole);
        // Typing the performers has set the mark already. Saving clears it, so what is measured
        // below comes from SetPerformerForAll alone.
        ASSERT_TRUE(page->SaveEdits());
        ASSERT_FALSE(page->EditsChanged());
        controls.LaE_mV_Convert_Out_Cue_Performer->setText(QStringLiteral("Band"));
        page->SetPerformerForAll();
        EXPECT_EQ(page->EditsChanged(), p.changed);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(cell(row, 2), QStringLiteral("Band"));
        // The field keeps its text when another list is loaded, so it is emptied for the next
        // case.
        controls.LaE_mV_Convert_Out_Cue_Performer->setText(QString());
    }
}

// Another edition of a Matroska file rebuilds the grid from its chapters: the edits of the shown
// one are asked about first, naming the file; Cancel keeps the edition and the edits, Discard
// shows the other, Save writes them and shows it.
TEST_F(ConverterPageTest, AnotherEditionAsksAboutTheEditsOfTheShownOne)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("conveditions"));
    WarningOverrideFile = false;
    // The question about unsaved edits reaches the converter through the shared feature objects,
    // so the page has to be entered there.
    Features().Converter = page.get();
    controls.CoB_mV_Convert_OutFormat->setCurrentIndex(6);
    const struct
    {
        const char *name;
        int answer;
        // The position in the list that must be selected after the answer: 0 when the change is
        // called off, 1 when it goes through.
        int edition;
        QString firstName;
        bool written;
    } cases[] = {
        {"Cancel", mrCancel, 0, QStringLiteral("Typed"), false},
        {"Discard", mrNo, 1, QStringLiteral("X"), false},
        {"Save", mrYes, 1, QStringLiteral("X"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a file of its own, so output written by one cannot be taken for that of
        // another.
        const QString file = dir + QStringLiteral("/") + QString::fromLatin1(c.name) + QStringLiteral(".xml");
        auto first = edition(1, true, {{0, "A"}, {60 * S, "B"}});
        first->FileName = file;
        auto second = edition(2, true, {{0, "X"}});
        second->FileName = file;
        page->LoadChapters(std::move(first), true, false);
        page->LoadChapters(std::move(second), false, true);
        ASSERT_TRUE(page->Grid()->setData(page->Grid()->index(0, 1), QStringLiteral("Typed"), Qt::EditRole));
        dialogs.messages.clear();
        dialogs.answer = c.answer;
        // Choosing the other edition is what raises the question. It has to be answered before the
        // rows of the first are replaced.
        controls.CoB_mV_Convert_XML_Editions->setCurrentIndex(1);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().contains(QFileInfo(file).fileName() + QStringLiteral(" (Converter)")))
            << dialogs.messages.first().toStdString();
        EXPECT_EQ(controls.CoB_mV_Convert_XML_Editions->currentIndex(), c.edition);
        EXPECT_EQ(cell(0, 1), c.firstName);
        // The mark survives only where the edition and its edits were kept, as saving and
        // discarding both end it.
        EXPECT_EQ(page->EditsChanged(), c.edition == 0);
        // The first edition's file: its number marks the name.
        const QString written = testsupport::readFile(file + QStringLiteral(".OGG_OGM(1).txt"));
        EXPECT_EQ(written.contains(QStringLiteral("CHAPTER01NAME=Typed")), c.written) << written.toStdString();
        // Back to the first edition: nothing of the second was changed, so nothing is asked.
        dialogs.messages.clear();
        // After Cancel the first edition is still selected, so this changes nothing; in the other
        // two cases it really switches.
        controls.CoB_mV_Convert_XML_Editions->setCurrentIndex(0);
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    // TearDown destroys the page next, so the shared pointer to it is cleared here.
    Features() = TFeatureObjects();
}

// Writes the same three chapters in each output format and loads them again. Where the tools are
// installed, cuebreakpoints, mkvmerge and x264 also read their formats.
TEST_F(ConverterPageTest, EveryOutputIsReadBackByTheLoaderAndThePeers)
{
    const QString dir = testsupport::makeTempDir(QStringLiteral("convpageall"));
    WarningOverrideFile = false;
    // With equal source and target rates no time is scaled, so the expected values below follow
    // directly from the chapters.
    controls.CoB_mV_Convert_OutFPS->setEditText(QStringLiteral("25"));
    controls.CoB_mV_Convert_InFPS->setEditText(QStringLiteral("25"));
    // 0, 0.2 and 0.4 s are the frames 0, 5 and 10 at 25 fps, so the frame lists hold whole frames
    // without rounding.
    page->LoadChapters(list(dir + QStringLiteral("/movie.mkv"), cfOGG_txt,
                            {{0, "Intro"}, {S / 5, "Main"}, {S * 2 / 5, "End"}}),
                       false, false);
    QMap<TChapterFormat, QString> written;
    for (int item = 0; item < 11; ++item) {
        controls.CoB_mV_Convert_OutFormat->setCurrentIndex(item);
        page->Save();
        // The default name depends on the chosen format, so it is asked for anew with each item.
        const QString file = conv().DefaultTargetPath();
        ASSERT_TRUE(QFileInfo::exists(file)) << item;
        written.insert(conv().OutFormat, file);
        // A new loader and a new list for each file, so nothing of the previous format can
        // influence the detection.
        TLoadSystem loader;
        TSimpleChaps back;
        const TLoadError result = loader.ReadChapterFile(file, back);
        EXPECT_EQ(result, leOK) << item << " " << back.ErrorText.toStdString();
        // Frame lists and the time-code list are told apart by their own rules.
        const TChapterFormat f = conv().OutFormat;
        // These are bare lists of frames or times whose content can fit more than one format, so
        // it is enough that they are recognised at all.
        if (f == cfCelltimes_txt || f == cfx264QP_txt || f == cfMeGUI_qpf || f == cfTimecodes_txt)
            EXPECT_NE(back.Format, cfUnknown) << item;
        else
            EXPECT_EQ(back.Format, f) << item;
        // The count is compared only where the loader returned chapters; the cue sheet is left out
        // here and checked by cuebreakpoints below.
        if (back.Count() > 0 && f != cfCueSheet_cue)
            EXPECT_EQ(back.Count(), 3) << item;
    }
    // With the overwrite question turned off, all eleven saves have to run without a single
    // message.
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('|')).toStdString();

    if (!testsupport::findTool(QStringLiteral("cuebreakpoints")).isEmpty()) {
        QByteArray out;
        ASSERT_EQ(testsupport::runTool(QStringLiteral("cuebreakpoints"), {written.value(cfCueSheet_cue)}, &out), 0);
        // Cue times count 75 frames a second, so 0.2 s is frame 15 and 0.4 s is frame 30. The
        // first track starts at zero and gives no break point.
        EXPECT_EQ(out, QByteArray("0:00.15\n0:00.30\n"));
    }
    if (!testsupport::findTool(QStringLiteral("mkvmerge")).isEmpty() && !testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        const QString wav = dir + QStringLiteral("/tiny.wav");
        // One second of silence is enough, as mkvmerge only needs some track to put the chapters
        // beside.
        ASSERT_EQ(testsupport::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono",
                                                                  "-t", "1", wav}),
                  0);
        QByteArray out;
        // The language is fixed because the check below searches the output for an English word.
        EXPECT_EQ(testsupport::runTool(QStringLiteral("mkvmerge"), {"--ui-language", "en_US", "-o", dir + "/out.mka", "--chapters",
                                                                    written.value(cfOGG_txt), wav},
                                       &out),
                  0)
            << out.toStdString();
        EXPECT_FALSE(out.contains("Warning")) << out.toStdString();
    }
    if (!testsupport::findTool(QStringLiteral("x264")).isEmpty() && !testsupport::findTool(QStringLiteral("ffmpeg")).isEmpty()) {
        const QString y4m = dir + QStringLiteral("/in.y4m");
        // Twelve frames, 0 to 11, reach just past the last chapter at frame 10 and stay short
        // enough that x264 should add no key frame of its own.
        ASSERT_EQ(testsupport::runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=25",
                                                                  "-frames:v", "12", "-pix_fmt", "yuv420p", y4m}),
                  0);
        QByteArray out;
        EXPECT_EQ(testsupport::runTool(QStringLiteral("x264"), {"--qpfile", written.value(cfx264QP_txt), "-o", "/dev/null", y4m}, &out), 0)
            << out.toStdString();
        EXPECT_TRUE(out.contains("frame I:3 ")) << out.toStdString();
    }
}
