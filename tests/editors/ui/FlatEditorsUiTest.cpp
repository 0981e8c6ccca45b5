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
#include "shell/StatusBar.h"
#include "shell/UnsavedTabs.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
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

// Both editors wire their twin controls alike: every button says what it does when the mouse
// enters it, and the chapter edits' labels follow a language switch at run time.
TEST_F(FlatEditorsUi, TheTwinButtonsHelpAndTheLabelsFollowTheLanguage)
{
    const bool helpWas = ShowHelpStB;
    ShowHelpStB = true;
    const struct
    {
        const char *name;
        int help;
    } buttons[] = {{"SpB_mV_OGG_ChapNameFavs", 110},      {"SpB_mV_OGG_DelChapsByDupTimes", 262},
                   {"SpE_mV_AVCHD_ChapName3Favs", 110},   {"SpB_mV_AVCHD_DelChapsByDupTimes", 262},
                   {"SpB_AVCHD_ThumbnailGenerator", 98},  {"RaB_AVCHD_Thumbnail_MiddleMovie", 100}};
    for (const auto &b : buttons) {
        QObject *control = window->Components().TryFind(QString::fromLatin1(b.name));
        ASSERT_TRUE(control) << b.name;
        SetStatusText(StatusColorDefault, QString());
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(control, &enter);
        EXPECT_EQ(StatusText(), LangHelpText(b.help)) << b.name;
    }
    ShowHelpStB = helpWas;

    const TOGGEditorControls o = BoundControls<TOGGEditorControls>(window->Components());
    const TAVCHDEditorControls a = BoundControls<TAVCHDEditorControls>(window->Components());
    auto label = [](QLineEdit *edit) {
        for (const QLabel *l : edit->parentWidget()->findChildren<QLabel *>())
            if (l->buddy() == edit)
                return l->text();
        return QString();
    };
    const std::pair<QLineEdit *, int> labelled[] = {{o.LaE_mV_OGG_ChapTime, 20},
                                                    {o.LaE_mV_OGG_ChapName, 21},
                                                    {a.LaE_mV_AVCHD_ChapTime, 20},
                                                    {a.LaE_mV_AVCHD_ChapThumbnail, 64}};
    for (const char *language : {"ger_def", "eng_def"}) {
        SetLanguage(QString::fromLatin1(language));
        for (const auto &[edit, text] : labelled)
            EXPECT_EQ(label(edit), LangComponentText(text)) << edit->objectName().toStdString() << " " << language;
    }
    EXPECT_NE(LangComponentText(20), QString()) << "the tables are loaded";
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

struct RecordingSaveDialog : IFileDialogRunner
{
    QStringList titles, folders, names;
    QList<int> answers; // mrYes: save under the proposed name; cancel once they run out
    bool Run(TFileDialog &dialog) override
    {
        titles << dialog.Title;
        folders << dialog.InitialDir;
        names << dialog.FileName;
        if (answers.isEmpty())
            return false;
        answers.removeFirst();
        dialog.FileName = QDir(dialog.InitialDir).filePath(dialog.FileName);
        dialog.Files = {dialog.FileName};
        return true;
    }
};

// Chapters that came from a file of another format are saved into a file of the editor's own
// format beside it, never over it: an OGG text in the multiAVCHD editor (both ".txt") used to
// be proposed under its own name, and one Enter wrote multiAVCHD lines over it. At the end of
// the program each save dialog names the tab it saves.
TEST_F(FlatEditorsUi, ChaptersFromAnotherFormatAreNeverProposedOverTheirSource)
{
    RecordingDialogs dialogs;
    RecordingSaveDialog saveDialog;
    SetDialogs(&dialogs);
    SetFileDialogRunner(&saveDialog);
    const QString dir = testsupport::makeTempDir(QStringLiteral("foreign-save"));
    const QByteArray oggText = "CHAPTER01=00:00:00.000\nCHAPTER01NAME=Intro\n";
    const struct {
        const char *name;
        IChapterEditor *editor;
        TChapterFormat format;
        QString source;
        QString proposed;
    } cases[] = {
        {"OGG text into multiAVCHD", avchd, cfOGG_txt, "film.txt", "film.multiAVCHD.txt"},
        {"OGG text into multiAVCHD, that name taken", avchd, cfOGG_txt, "film.txt", "film.multiAVCHD2.txt"},
        {"multiAVCHD text into OGG", ogg, cfmultiAVCHD_txt, "disc.txt", "disc.OGG.txt"},
        {"cue sheet into OGG", ogg, cfCueSheet_cue, "album.cue", "album.txt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = dir + QLatin1Char('/') + c.source;
        ASSERT_TRUE(testsupport::writeFile(source, oggText));
        if (c.proposed == QLatin1String("film.multiAVCHD2.txt"))
            ASSERT_TRUE(testsupport::writeFile(dir + "/film.multiAVCHD.txt", "taken"));
        c.editor->ActivateEditor();
        TSimpleChaps list;
        list.Format = c.format;
        list.FileName = source;
        TChapterData *chapter = list.AddChapter();
        chapter->TimeText = QStringLiteral("00:00:00.000");
        chapter->Name1 = QStringLiteral("Intro");
        c.editor->FillTabFromSimpleChaps(&list, false, nullptr);
        saveDialog.names.clear();
        saveDialog.answers = {mrYes};
        c.editor->SaveTabAs(false);
        ASSERT_EQ(saveDialog.names.size(), 1);
        EXPECT_EQ(saveDialog.names.first(), c.proposed);
        EXPECT_EQ(QDir(saveDialog.folders.first()).absolutePath(), QDir(dir).absolutePath());
        EXPECT_EQ(testsupport::readFile(source), oggText);
        EXPECT_TRUE(QFileInfo::exists(dir + QLatin1Char('/') + c.proposed));
    }

    // Two changed tabs at the end: one dialog each, named after its tab.
    QStringList captions;
    for (IChapterEditor *e : {static_cast<IChapterEditor *>(ogg), static_cast<IChapterEditor *>(avchd)}) {
        e->ActivateEditor();
        e->NewTab();
        e->AddElement(itLast, dtChapter);
        captions << e->EditorTabCaption(e->CurrentEditorTab());
    }
    saveDialog.titles.clear();
    saveDialog.answers.clear();
    struct SaveAnswer : RecordingDialogs
    {
        int QuestionDlg(const QString &t, const QString &m, TMsgDlgType k, const QList<TDialogButton> &b) override
        {
            RecordingDialogs::QuestionDlg(t, m, k, b);
            return mrYes;
        }
    } save;
    SetDialogs(&save);
    EXPECT_FALSE(ConfirmDiscardAllEditors()); // the first dialog is cancelled: the end stops
    ASSERT_EQ(saveDialog.titles.size(), 1);
    saveDialog.titles.clear();
    saveDialog.answers = {mrYes, mrYes};
    const QString saveFolder = testsupport::makeTempDir(QStringLiteral("exit-save"));
    OGGSettings().LastDir = saveFolder + QLatin1Char('/');
    AVCHDSettings().LastDir = saveFolder + QLatin1Char('/');
    EXPECT_TRUE(ConfirmDiscardAllEditors());
    ASSERT_EQ(saveDialog.titles.size(), 2);
    ASSERT_NE(captions.at(0), captions.at(1));
    for (const QString &caption : captions)
        EXPECT_EQ(saveDialog.titles.filter(QStringLiteral("\"%1\"").arg(caption)).size(), 1)
            << saveDialog.titles.join(QLatin1Char('|')).toStdString();
    SetFileDialogRunner(nullptr);
    SetDialogs(nullptr);
}

// A refused time takes the focus back from the field the user was moving to: typing on goes
// into the time again, never into the chapter's name. The focus used to land in "Name 1", and
// the time typed again there became the chapter's name.
TEST_F(FlatEditorsUi, TheRefusedTimeKeepsTheFocus)
{
    RecordingDialogs dialogs;
    SetDialogs(&dialogs);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    const TAVCHDEditorControls a = BoundControls<TAVCHDEditorControls>(window->Components());
    const TOGGEditorControls o = BoundControls<TOGGEditorControls>(window->Components());
    const struct {
        const char *what;
        IChapterEditor *editor;
        QWidget *sheet;
        QLineEdit *time;
        QLineEdit *name;
    } cases[] = {{"multiAVCHD time", avchd, ce.TaS_ChapSet_AVCHD, a.LaE_mV_AVCHD_ChapTime, a.LaE_mV_AVCHD_ChapName1},
                 {"multiAVCHD thumbnail", avchd, ce.TaS_ChapSet_AVCHD, a.LaE_mV_AVCHD_ChapThumbnail, a.LaE_mV_AVCHD_ChapName1},
                 {"OGG time", ogg, ce.TaS_ChapSet_OGG, o.LaE_mV_OGG_ChapTime, o.LaE_mV_OGG_ChapName}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.editor->ActivateEditor();
        ce.PgC_ChapSettings->setCurrentWidget(c.sheet);
        c.editor->NewTab();
        c.editor->AddElement(itLast, dtChapter);
        const QString name = c.name->text();
        ASSERT_FALSE(name.isEmpty());
        ASSERT_TRUE(c.time->isVisible());
        c.time->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.time->hasFocus(); }, 30000));
        c.time->selectAll();
        QTest::keyClicks(c.time, QStringLiteral("12:3x"));
        dialogs.messages.clear();
        // The user leaves the field for the next one.
        c.name->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages.first().startsWith(LangDialogText(4))) << dialogs.messages.first().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.time->hasFocus(); }, 30000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        // The last accepted time again (the OGG editor takes each valid text as it is typed).
        EXPECT_NE(DetectTimeFormat(c.time->text()), tfUnknown) << c.time->text().toStdString();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
        EXPECT_EQ(c.name->text(), name);
    }
    SetDialogs(nullptr);
}

} // namespace

