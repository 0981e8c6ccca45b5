// The OGG/OGM and multiAVCHD editors in the main window: their named controls, a tab's tree over
// its list, the chapter edits writing into the records, column toggles and the generator panel.
#include "common/TestSupport.h"
#include "editors/ui/AvchdEditorUi.h"
#include "editors/ui/OggEditorUi.h"
#include "base/Texts.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/MainWindow.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class FlatEditorsUi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetFeatureFactories();
        OGGSettings() = TOGGSettings();
        AVCHDSettings() = TAVCHDSettings();
        FeatureFactories().OGG = [] { return MakeOGGEditor(Frm_mrv); };
        FeatureFactories().AVCHD = [] { return MakeAVCHDEditor(Frm_mrv); };
        window = std::make_unique<TFrm_mrv>();
        window->show();
        ogg = static_cast<TOGG *>(Features().OGG);
        avchd = static_cast<TAVCHD *>(Features().AVCHD);
    }
    void TearDown() override
    {
        window.reset();
        FreeFeatureObjects();
        ResetSharedState();
        ResetFeatureFactories();
    }
    QTreeView *tree(TPageControl *pages)
    {
        return pages->currentWidget() ? pages->currentWidget()->findChild<QTreeView *>() : nullptr;
    }
    std::unique_ptr<TFrm_mrv> window;
    TOGG *ogg = nullptr;
    TAVCHD *avchd = nullptr;
};

TEST_F(FlatEditorsUi, EveryNamedControlIsRegistered)
{
    ASSERT_TRUE(ogg && avchd);
    const auto check = [this](const QString &name, QObject *object) {
        EXPECT_TRUE(object) << name.toStdString();
        EXPECT_EQ(window->Components().TryFind(name), object) << name.toStdString();
    };
    BoundControls<TOGGEditorControls>(window->Components()).ForEach(check);
    BoundControls<TAVCHDEditorControls>(window->Components()).ForEach(check);
}

TEST_F(FlatEditorsUi, TheTreeShowsTheListAndTheEditsChangeIt)
{
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    ogg->ActivateEditor();
    ogg->AddOGGTab(false);
    ogg->InsertOGGChapter(itLast);
    QTreeView *t = tree(ce.PgC_ChapsOGG);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->model()->rowCount(), 2);
    EXPECT_EQ(t->currentIndex().row(), 1);
    const TOGGEditorControls c = BoundControls<TOGGEditorControls>(window->Components());
    EXPECT_EQ(c.LaE_mV_OGG_ChapName->text(), QStringLiteral("Chapter 02"));
    EXPECT_EQ(ce.PgC_ChapSettings->tabText(ce.PgC_ChapSettings->indexOf(ce.TaS_ChapSet_OGG)), QStringLiteral("2. Chapter"));

    c.LaE_mV_OGG_ChapName->setText(QStringLiteral("Finale"));
    EXPECT_EQ(t->model()->index(1, 2).data().toString(), QStringLiteral("Finale"));
    c.LaE_mV_OGG_ChapTime->setText(QStringLiteral("00:07:00"));
    EXPECT_EQ(t->model()->index(1, 1).data().toString(), QStringLiteral("00:07:00.000"));

    // Choosing another row in the tree shows it in the edits.
    t->setCurrentIndex(t->model()->index(0, 0));
    EXPECT_EQ(c.LaE_mV_OGG_ChapName->text(), QStringLiteral("Chapter 01"));

    // The number column follows its header item in every tab.
    ogg->AddOGGTab(false);
    c.Mit_OGG_VSTHeader_ShowColChapNum->trigger();
    EXPECT_FALSE(OGGSettings().ColShowChapNumber);
    EXPECT_TRUE(tree(ce.PgC_ChapsOGG)->isColumnHidden(0));
    ce.PgC_ChapsOGG->setCurrentIndex(0);
    EXPECT_TRUE(tree(ce.PgC_ChapsOGG)->isColumnHidden(0));
    EXPECT_EQ(ogg->Chapters().TabIndex, 0);
}

TEST_F(FlatEditorsUi, TheGeneratorPanelTakesTheEditsPlace)
{
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    avchd->ActivateEditor();
    avchd->AddAVCHDTab();
    const TAVCHDEditorControls c = BoundControls<TAVCHDEditorControls>(window->Components());
    EXPECT_FALSE(c.Pan_ChapSet_AVCHD->isHidden());
    ce.PgC_ChapSettings->setCurrentWidget(ce.TaS_ChapSet_AVCHD);
    QTest::mouseClick(c.SpB_AVCHD_ThumbnailGenerator, Qt::LeftButton);
    EXPECT_TRUE(c.Pan_ChapSet_AVCHD->isHidden());
    EXPECT_FALSE(c.Pan_ChapSet_AVCHD_Thumbnail->isHidden());
    EXPECT_TRUE(c.RaB_AVCHD_Thumbnail_Middle->isChecked());
    EXPECT_FALSE(c.LaE_AVCHD_Thumbnail_Variable->isEnabled());
    c.RaB_AVCHD_Thumbnail_Variable->click();
    EXPECT_EQ(AVCHDSettings().ThumbnailMode, tmVariableDuration);
    EXPECT_TRUE(c.LaE_AVCHD_Thumbnail_Variable->isEnabled());
    QTest::mouseClick(c.BiB_AVCHD_Thumbnail_OKExit, Qt::LeftButton);
    EXPECT_EQ(tree(ce.PgC_ChapsAVCHD)->model()->index(0, 6).data().toString(), QStringLiteral("00:00:01.000"));
    EXPECT_FALSE(c.Pan_ChapSet_AVCHD->isHidden());
    EXPECT_TRUE(c.Pan_ChapSet_AVCHD_Thumbnail->isHidden());
}

struct RecordingDialogs : IDialogs
{
    QStringList messages;
    int QuestionDlg(const QString &, const QString &message, TMsgDlgType, const QList<TDialogButton> &) override
    {
        messages << message;
        return mrOk;
    }
};

struct ScriptedSaveDialog : IFileDialogRunner
{
    QString answer;
    bool Run(TFileDialog &dialog) override
    {
        dialog.FileName = answer;
        dialog.Files = {answer};
        return !answer.isEmpty();
    }
};

// A time or thumbnail text typed into the edit that is no time is never written, by any of the
// saves: the save is refused with the time-format message and the record shows its last time
// again. "12:3x" used to be written, and the file read back without that chapter.
TEST_F(FlatEditorsUi, ATimeTextThatIsNoTimeIsNeverSaved)
{
    RecordingDialogs dialogs;
    ScriptedSaveDialog saveDialog;
    SetDialogs(&dialogs);
    SetFileDialogRunner(&saveDialog);
    const QString dir = testsupport::makeTempDir(QStringLiteral("avchd-times"));
    const TAVCHDEditorControls c = BoundControls<TAVCHDEditorControls>(window->Components());
    avchd->ActivateEditor();
    enum TSave { Save, SaveAs, SaveAll };
    const struct {
        TSave save;
        QLineEdit *edit;
    } cases[] = {{SaveAs, c.LaE_mV_AVCHD_ChapTime}, {Save, c.LaE_mV_AVCHD_ChapThumbnail}, {SaveAll, c.LaE_mV_AVCHD_ChapTime}};
    int n = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(n);
        const QString file = dir + QStringLiteral("/chapters%1.txt").arg(++n);
        avchd->AddAVCHDTab();
        avchd->InsertAVCHDChapter(itLast);
        if (k.save != SaveAs) {
            saveDialog.answer = file;
            avchd->SaveChaptersAs();
            ASSERT_TRUE(QFileInfo::exists(file));
        }
        const QByteArray before = testsupport::readFile(file);
        const QString shown = k.edit->text();
        k.edit->setFocus();
        k.edit->selectAll();
        QTest::keyClicks(k.edit, QStringLiteral("12:3x"));
        ASSERT_EQ(k.edit->text(), QStringLiteral("12:3x"));
        dialogs.messages.clear();
        saveDialog.answer = file;
        switch (k.save) {
        case Save: avchd->SaveChapters(); break;
        case SaveAs: avchd->SaveChaptersAs(); break;
        case SaveAll: avchd->SaveAllChapters(false); break;
        }
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().startsWith(LangDialogText(4)));
        EXPECT_EQ(testsupport::readFile(file), before);
        EXPECT_FALSE(testsupport::readFile(file).contains("12:3x"));
        EXPECT_EQ(k.edit->text(), shown);
        // The next save writes the accepted time.
        avchd->SaveChaptersAs();
        EXPECT_TRUE(testsupport::readFile(file).contains(shown.toUtf8()));
        EXPECT_EQ(testsupport::readFile(file).count('\n'), 2);
    }
    SetFileDialogRunner(nullptr);
    SetDialogs(nullptr);
}

} // namespace

