// The language in the assembled window: a switch at run time and a start in German reach the
// toolkit's own file dialogs, the favourites window and the disc pages' hints; English again
// gives every text back.
#include "ProgramRunner.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "shell/Bars.h"
#include "shell/FileDialogs.h"
#include "shell/ui/FileDialogRunner.h"
#include "shell/ui/SideWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>


namespace {

// What a file dialog showed: its labels, its buttons and its list's column titles.
struct TShownDialog
{
    bool Found = false;
    QStringList Labels, Buttons, Columns;
};

// Runs a prepared dialog through the program's runner (the toolkit's own dialog) and notes what
// it shows before it is cancelled.
TShownDialog runFileDialog(QWidget *parent, TFileDialog &prepared)
{
    TShownDialog shown;
    QTimer timer;
    QElapsedTimer clock;
    clock.start();
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (clock.elapsed() > 60000)
                timer.stop(); // nothing came; `Found` stays false
            return;
        }
        timer.stop();
        shown.Found = true;
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (auto *l = dialog->findChild<QLabel *>(QLatin1String(name)); l && l->isVisible())
                shown.Labels << l->text();
        if (auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
            for (QAbstractButton *b : box->buttons())
                shown.Buttons << b->text().remove(QLatin1Char('&'));
        if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView")); tree && tree->model())
            for (int c = 0; c < tree->model()->columnCount(); ++c)
                shown.Columns << tree->model()->headerData(c, Qt::Horizontal).toString();
        dialog->reject();
    });
    timer.start();
    TToolkitFileDialogRunner runner(parent);
    runner.Run(prepared);
    return shown;
}

// The toolkit's texts of its file dialog in one language.
struct TDialogTexts
{
    const char *LookIn, *FileName, *FileTypes, *Open, *Save, *Choose, *Cancel, *Size, *DateModified;
};
const TDialogTexts kEnglishDialog = {"Look in:", "File &name:", "Files of type:", "&Open", "&Save",
                                     "&Choose", "Cancel", "Size", "Date Modified"};
const TDialogTexts kGermanDialog = {"Suchen in:", "Datei&name:", "Dateien des Typs:", "&\xc3\x96" "ffnen",
                                    "S&peichern", "&Ausw\xc3\xa4hlen", "Abbrechen", "Gr\xc3\xb6\xc3\x9f" "e",
                                    "\xc3\x84nderungsdatum"};

// The open and save dialogs and the folder dialog of the multi-MKV join show the toolkit's
// texts of the language (buttons without their accelerator sign, as the toolkit shows them).
void expectFileDialogsIn(QWidget *parent, const TDialogTexts &t)
{
    auto u = [](const char *s) { return QString::fromUtf8(s); };
    auto plain = [&u](const char *s) { return u(s).remove(QLatin1Char('&')); };
    TFileDialog open(TFileDialogMode::Open);
    PrepareOpenDialog(open, odAllChapters);
    const TShownDialog o = runFileDialog(parent, open);
    ASSERT_TRUE(o.Found);
    EXPECT_EQ(o.Labels, (QStringList{u(t.LookIn), u(t.FileName), u(t.FileTypes)}));
    EXPECT_TRUE(o.Buttons.contains(plain(t.Open))) << o.Buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(o.Buttons.contains(plain(t.Cancel))) << o.Buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(o.Columns.contains(u(t.Size))) << o.Columns.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(o.Columns.contains(u(t.DateModified))) << o.Columns.join(QLatin1Char('|')).toStdString();

    TFileDialog save(TFileDialogMode::Save);
    PrepareSaveDialog(save, sdMatroskaChaps);
    const TShownDialog s = runFileDialog(parent, save);
    ASSERT_TRUE(s.Found);
    EXPECT_TRUE(s.Buttons.contains(plain(t.Save))) << s.Buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.Labels.contains(u(t.FileName)));

    TFileDialog folder(TFileDialogMode::Folder);
    const TShownDialog f = runFileDialog(parent, folder);
    ASSERT_TRUE(f.Found);
    EXPECT_TRUE(f.Buttons.contains(plain(t.Choose))) << f.Buttons.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(f.Buttons.contains(plain(t.Cancel)));
    EXPECT_TRUE(f.Labels.contains(u(t.LookIn)));
}

// The texts of the controls that took them once at their making: the favourites window's grey
// text and the hints of the disc pages' track flags.
void expectLeftoversIn(TFrm_mrv &w)
{
    ASSERT_TRUE(Frm_DFF);
    Frm_DFF->RunModal = [] {};
    Frm_DFF->ShowFavorites(fttChapName);
    auto *favorite = Frm_DFF->Components().Get<QLineEdit>(QStringLiteral("LaE_TextFav"));
    ASSERT_TRUE(favorite);
    EXPECT_EQ(favorite->placeholderText(), LangComponentText(503));
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_Disk2mkv"));
    const QString defaultHint = LangHelpText(208) + QStringLiteral(" - ") + LangHelpText(207);
    const QString compressionHint = LangHelpText(209) + QStringLiteral(" - ") + LangHelpText(207);
    for (const char *page : {"DVD", "BD"}) {
        Disc2mkvBar->SelectTool(QString::fromLatin1(page) == QLatin1String("DVD") ? QStringLiteral("SpB_D2mkvBar_DVD")
                                                                               : QStringLiteral("SpB_D2mkvBar_Bluray"));
        auto flag = [&](const char *name) {
            return w.Component<QWidget>(QStringLiteral("ChB_D2m_%1_Track_%2").arg(QLatin1String(page), QLatin1String(name)));
        };
        ASSERT_TRUE(flag("Default") && flag("Compression") && flag("Forced")) << page;
        EXPECT_EQ(flag("Default")->toolTip(), defaultHint) << page;
        EXPECT_EQ(flag("Compression")->toolTip(), compressionHint) << page;
        EXPECT_EQ(flag("Forced")->toolTip(), LangHelpText(222)) << page;
    }
}

class LanguageSwitchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config = testsupport::makeTempDir(QStringLiteral("language-switch"));
        SetLanguage(QStringLiteral("eng_def"));
    }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
    QString config;
};

} // namespace

// English start, the language chosen on the settings page, back to English.
TEST_F(LanguageSwitchWindowTest, ASwitchAtRunTimeReachesTheFileDialogsTheFavouritesAndTheDiscHints)
{
    apptest::runProgram(config, [](TFrm_mrv &w) {
        w.show();
        ASSERT_NE(LangHelpText(208), QString());
        expectLeftoversIn(w);
        expectFileDialogsIn(&w, kEnglishDialog);

        Features().Settings->OpenSettingsTab();
        auto *language = w.Component<QComboBox>(QStringLiteral("CBE_Set_GUI_GeneralLng"));
        ASSERT_TRUE(language);
        language->setCurrentIndex(1);
        ASSERT_EQ(LanguageName(), QStringLiteral("ger_def"));
        Features().Settings->OpenSettingsTab(); // leaves the page again
        EXPECT_EQ(LangComponentText(503), QStringLiteral("Bearbeiten - Text-Favorit"));
        expectLeftoversIn(w);
        expectFileDialogsIn(&w, kGermanDialog);

        SetLanguage(QStringLiteral("eng_def"));
        expectLeftoversIn(w);
        expectFileDialogsIn(&w, kEnglishDialog);
        w.close();
    });
}

// A start with German stored: the texts made before the settings were read are German too.
TEST_F(LanguageSwitchWindowTest, AStartInGermanShowsGermanEverywhere)
{
    ASSERT_TRUE(testsupport::writeFile(config + QStringLiteral("/Morvane.ini"), "[Morvane]\nLanguage=ger_def\n"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        w.show();
        ASSERT_EQ(LanguageName(), QStringLiteral("ger_def"));
        expectLeftoversIn(w);
        expectFileDialogsIn(&w, kGermanDialog);
        w.close();
    });
}
