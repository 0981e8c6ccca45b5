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
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>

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

namespace {

// One text a control keeps showing: read again after each switch.
struct TShownSlot
{
    QPointer<QObject> Object;
    QString Where; // for the message: class, name and slot
    std::function<QString()> Read;
    QString English;
};

// Every text slot of every control of every window: captions, hints, grey texts, titles, tab
// captions, list items, column titles and the texts of actions.
QList<TShownSlot> textSlots()
{
    QList<TShownSlot> found;
    auto add = [&found](QObject *o, const QString &slot, std::function<QString()> read) {
        const QString text = read();
        if (text.isEmpty())
            return;
        // An unnamed object (a tab bar) is told by its nearest named owner.
        QString name = o->objectName();
        for (QObject *p = o->parent(); p && (name.isEmpty() || name.startsWith(QLatin1String("qt_"))); p = p->parent())
            if (!p->objectName().isEmpty())
                name = p->objectName() + QLatin1Char('/') + name;
        found.append({o, QStringLiteral("%1 \"%2\" %3").arg(QLatin1String(o->metaObject()->className()), name, slot),
                      std::move(read), text});
    };
    QList<QObject *> all;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        all << top;
        all << top->findChildren<QObject *>();
    }
    for (QObject *o : all) {
        if (auto *w = qobject_cast<QWidget *>(o)) {
            add(w, QStringLiteral("hint"), [w] { return w->toolTip(); });
            if (w->isWindow())
                add(w, QStringLiteral("title"), [w] { return w->windowTitle(); });
        }
        if (auto *l = qobject_cast<QLabel *>(o))
            add(l, QStringLiteral("text"), [l] { return l->text(); });
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            add(b, QStringLiteral("text"), [b] { return b->text(); });
        if (auto *g = qobject_cast<QGroupBox *>(o))
            add(g, QStringLiteral("title"), [g] { return g->title(); });
        if (auto *e = qobject_cast<QLineEdit *>(o))
            add(e, QStringLiteral("grey text"), [e] { return e->placeholderText(); });
        if (auto *a = qobject_cast<QAction *>(o)) {
            add(a, QStringLiteral("text"), [a] { return a->text(); });
        }
        if (auto *bar = qobject_cast<QTabBar *>(o))
            for (int i = 0; i < bar->count(); ++i)
                add(bar, QStringLiteral("tab %1").arg(i), [bar, i] { return i < bar->count() ? bar->tabText(i) : QString(); });
        if (auto *cb = qobject_cast<QComboBox *>(o))
            for (int i = 0; i < cb->count(); ++i)
                add(cb, QStringLiteral("item %1").arg(i), [cb, i] { return i < cb->count() ? cb->itemText(i) : QString(); });
        if (auto *h = qobject_cast<QHeaderView *>(o); h && h->model() && h->orientation() == Qt::Horizontal)
            for (int i = 0; i < h->model()->columnCount(); ++i)
                add(h, QStringLiteral("column %1").arg(i), [h, i] {
                    return h->model() && i < h->model()->columnCount() ? h->model()->headerData(i, Qt::Horizontal).toString()
                                                                       : QString();
                });
    }
    return found;
}

} // namespace

// Every text on screen that is a text of the tables (or pieces of them joined by " - ", ": " or
// a line break) and reads otherwise in German shows another text after a switch to German, and
// its English one after the switch back: no route a control took leaves it behind.
TEST_F(LanguageSwitchWindowTest, EveryTextOfTheTablesFollowsTheLanguage)
{
    apptest::runProgram(config, [](TFrm_mrv &w) {
        w.show();
        apptest::openPanelsBuiltOnDemand(w);
        expectLeftoversIn(w);
        // The English and German texts of every table.
        QHash<QString, QSet<QString>> germanOf;
        QList<std::pair<std::function<QString(int)>, int>> tables = {
            {LangComponentText, ComponentTextRows()}, {LangDialogText, DialogTextRows()}, {LangHelpText, HelpTextRows()}};
        for (const auto &[lookup, rows] : tables) {
            QStringList english;
            for (int id = 0; id < rows; ++id)
                english << lookup(id);
            SetLanguage(QStringLiteral("ger_def"));
            for (int id = 1; id < rows; ++id)
                if (!english.at(id).trimmed().isEmpty())
                    germanOf[english.at(id).trimmed()].insert(lookup(id).trimmed());
            SetLanguage(QStringLiteral("eng_def"));
        }
        QHash<QString, QString> ownGerman;
        {
            QFile own(QStringLiteral(":/data/texts/own_components.json"));
            ASSERT_TRUE(own.open(QIODevice::ReadOnly));
            for (const QJsonValue row : QJsonDocument::fromJson(own.readAll()).object().value(QStringLiteral("rows")).toArray())
                ownGerman.insert(row.toArray().at(0).toString(), row.toArray().at(1).toString());
        }
        // A text whose every piece is a table text, and one piece of it reads otherwise in German.
        static const QRegularExpression pieces(QStringLiteral(" - |: |:$|\\n|\\r"));
        auto followsTables = [&](const QString &text) {
            bool changes = false;
            for (const QString &piece : text.split(pieces, Qt::SkipEmptyParts)) {
                const QString p = piece.trimmed();
                if (p.isEmpty() || !p.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}"))))
                    continue;
                const bool own = ownGerman.contains(p);
                if (!germanOf.contains(p) && !own)
                    return false;
                const QSet<QString> german = germanOf.value(p);
                changes = changes || (own && p != ownGerman.value(p)) || (!german.isEmpty() && !german.contains(p));
            }
            return changes;
        };
        // Lists of chapter names to choose from: names in many languages, data.
        const QSet<QString> dataLists = {QStringLiteral("CoB_ChapNaming_Name1"), QStringLiteral("CoB_Set_MVs_MatroskaAutoChapName"),
                                         QStringLiteral("CoB_Set_MVs_OGGAutoChapName"), QStringLiteral("CoB_Set_MVs_AVCHDAutoChapName")};
        QList<TShownSlot> shown;
        for (const TShownSlot &s : textSlots())
            if (followsTables(s.English) && !(s.Object && dataLists.contains(s.Object->objectName())))
                shown << s;
        EXPECT_GT(shown.size(), 1000);

        SetLanguage(QStringLiteral("ger_def"));
        QStringList stayed;
        for (const TShownSlot &s : shown)
            if (s.Object && s.Read() == s.English)
                stayed << s.Where + QStringLiteral(": ") + s.English;
        EXPECT_TRUE(stayed.isEmpty()) << stayed.size() << " texts stay English:\n"
                                      << stayed.join(QLatin1Char('\n')).toStdString();

        SetLanguage(QStringLiteral("eng_def"));
        QStringList lost;
        for (const TShownSlot &s : shown)
            if (s.Object && s.Read() != s.English)
                lost << s.Where + QStringLiteral(": ") + s.Read() + QStringLiteral(" for ") + s.English;
        EXPECT_TRUE(lost.isEmpty()) << lost.size() << " texts do not come back:\n" << lost.join(QLatin1Char('\n')).toStdString();
        w.close();
    });
}
