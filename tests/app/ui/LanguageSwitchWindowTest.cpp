// The language in the assembled window: a switch at run time and a start in German reach the
// toolkit's own file dialogs, the favourites window and the disc pages' hints; English again
// gives every text back.
#include "ProgramRunner.h"

#include "base/Texts.h"
#include "common/TestSupport.h"
#include "shell/Bars.h"
#include "shell/CaptionMap.h"
#include "shell/FileDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/CaptionPass.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/FileDialogRunner.h"
#include "shell/ui/SideWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMultiHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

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

        ASSERT_TRUE(apptest::chooseGermanOnSettingsPage(w));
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

namespace {

using P = TCaptionProperty;

// One text the documents give a named control (data/shell/control_texts.json).
struct TOwnText
{
    QString Slot; // caption, label, item, placeholder, help
    int Index = 0;
    char Table = 'c';
    int Id = 0;
};

// The texts of the three tables and of our own table in both languages, read from the data
// files (not through the program's lookup, which the guard checks).
class TTableTexts
{
public:
    TTableTexts()
    {
        for (const char *table : {"components", "dialogs", "help"})
            for (int lang : {0, 1}) {
                QFile f(QStringLiteral(":/data/texts/%1_%2.json").arg(QLatin1String(table), lang ? QStringLiteral("ger") : QStringLiteral("eng")));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                for (const QJsonValue row : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray())
                    m_texts.insert({table[0], row.toArray().at(0).toString().toInt(), lang}, row.toArray().at(1).toString());
            }
        QFile own(QStringLiteral(":/data/texts/own_components.json"));
        if (own.open(QIODevice::ReadOnly))
            for (const QJsonValue row : QJsonDocument::fromJson(own.readAll()).object().value(QStringLiteral("rows")).toArray())
                m_own.insert(row.toArray().at(0).toString(), row.toArray().at(1).toString());
    }
    bool Loaded() const { return m_texts.size() > 2000 && !m_own.isEmpty(); }
    // table 'c', 'd' or 'h'; lang 0 English, 1 German (an empty German cell shows the English).
    QString Text(char table, int id, int lang) const
    {
        const QString t = m_texts.value({table, id, lang});
        return t.isEmpty() && lang ? m_texts.value({table, id, 0}) : t;
    }
    QString Own(const QString &english, int lang) const { return lang ? m_own.value(english, english) : english; }
    QString Caption(const QList<TCaptionPiece> &pieces, int lang) const
    {
        QString out;
        for (const TCaptionPiece &p : pieces)
            out += p.Kind == TCaptionPiece::Literal ? p.Text
                 : p.Kind == TCaptionPiece::Own     ? Own(p.Text, lang)
                                                    : Text(p.Kind == TCaptionPiece::Help ? 'h' : 'c', p.Id, lang);
        return out;
    }
    // Every text of a language, trimmed.
    QSet<QString> All(int lang) const
    {
        QSet<QString> out;
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
            if (std::get<2>(it.key()) == lang && !it.value().trimmed().isEmpty())
                out << it.value().trimmed();
        for (auto it = m_own.cbegin(); it != m_own.cend(); ++it)
            out << (lang ? it.value() : it.key()).trimmed();
        return out;
    }
    QSet<QString> Tables() const
    {
        QSet<QString> out;
        for (const QString &t : m_texts)
            out << t.trimmed();
        return out;
    }

private:
    QMap<std::tuple<char, int, int>, QString> m_texts;
    QHash<QString, QString> m_own;
};

QMultiHash<QString, TOwnText> documentedTexts()
{
    QMultiHash<QString, TOwnText> out;
    QFile f(QStringLiteral(":/data/shell/control_texts.json"));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QJsonValue row : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("rows")).toArray()) {
        const QJsonArray r = row.toArray();
        const QString table = r.at(3).toString();
        out.insert(r.at(0).toString(), {r.at(1).toString(), r.at(2).toInt(), table == QLatin1String("dialog") ? 'd'
                                                                          : table == QLatin1String("help") ? 'h'
                                                                                                           : 'c',
                                        r.at(4).toInt()});
    }
    return out;
}

// A control that shows a caption of its own; the others show theirs on their label.
bool hasOwnCaption(QObject *o)
{
    return qobject_cast<QAction *>(o) || qobject_cast<TTabSheet *>(o) || qobject_cast<QAbstractButton *>(o)
           || qobject_cast<QLabel *>(o) || qobject_cast<QGroupBox *>(o);
}

// The property a documented slot names on this control.
P documentedProperty(QObject *o, const QString &slot)
{
    if (slot == QLatin1String("caption"))
        return hasOwnCaption(o) ? P::Caption : P::Label;
    if (slot == QLatin1String("label"))
        return P::Label;
    if (slot == QLatin1String("item"))
        return P::Item;
    return P::Placeholder;
}

// Reads a property; the label of an edit without a label of its own is its grey text.
bool readShown(QObject *o, P p, int index, QString &text)
{
    if (p == P::Label && !TCaptionPass::EditLabel(qobject_cast<QWidget *>(o)))
        p = P::Placeholder;
    return TCaptionPass::ReadProperty(o, p, index, text);
}

// Lists of chapter names to choose from: names in many languages, data.
const QSet<QString> kDataLists = {QStringLiteral("CoB_ChapNaming_Name1"), QStringLiteral("CoB_Set_MVs_MatroskaAutoChapName"),
                                  QStringLiteral("CoB_Set_MVs_OGGAutoChapName"), QStringLiteral("CoB_Set_MVs_AVCHDAutoChapName")};

const QRegularExpression &textPieces()
{
    static const QRegularExpression pieces(QStringLiteral(" - |: |:$|\\n|\\r"));
    return pieces;
}

} // namespace

// Each named control shows its own texts, in English and in German: the caption, label, items
// and grey text the documents give it (data/shell/control_texts.json) and the rows of the
// caption map, and a hint made of texts of the tables holds only the control's own texts
// (the texts shown on entering it and its captions). A text of the right language taken from
// another row (the database page's "Language" label reading dialog text 128 instead of
// component text 128) is a fault, and so is a text of the other language anywhere.
TEST_F(LanguageSwitchWindowTest, EveryNamedControlShowsItsOwnTexts)
{
    const QMultiHash<QString, TOwnText> documented = documentedTexts();
    ASSERT_GT(documented.size(), 300) << "data/shell/control_texts.json";
    apptest::runProgram(config, [&documented](TFrm_mrv &w) {
        w.show();
        apptest::openPanelsBuiltOnDemand(w);
        TCaptionPass *pass = w.findChild<TCaptionPass *>();
        ASSERT_TRUE(pass);
        auto find = [&](const QString &name) -> QObject * {
            if (QObject *o = pass->Target(name))
                return o;
            if (QObject *o = w.Components().TryFind(name))
                return o;
            return Frm_DFF ? Frm_DFF->Components().TryFind(name) : nullptr;
        };
        const TTableTexts tables;
        ASSERT_TRUE(tables.Loaded());
        const QSet<QString> english = tables.All(0), german = tables.All(1);
        const QSet<QString> germanOnly = german - english, englishOnly = english - german;
        const QSet<QString> tableTexts = tables.Tables(); // our own texts may be a hint without a row
        // A caption the control breaks over lines for its width ("Chapter\neditors", "Kapitel-\nEditoren").
        auto unbroken = [](QString t) {
            return t.replace(QStringLiteral("-\n"), QStringLiteral("-")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        };
        auto pieces = [](const QString &text) {
            QStringList out;
            for (const QString &p : text.split(textPieces(), Qt::SkipEmptyParts))
                if (!p.trimmed().isEmpty())
                    out << p.trimmed();
            return out;
        };

        int compared = 0, hints = 0;
        for (const char *language : {"eng_def", "ger_def", "eng_def"}) {
            SetLanguage(QString::fromLatin1(language));
            const bool inGerman = QLatin1String(language) == QLatin1String("ger_def");
            const int lang = inGerman ? 1 : 0;
            QStringList faults;
            // What each property of each control may show now: the texts of its caption rows (the
            // data rows and the state rows in force) and of its documented rows (several when
            // they depend on the state). A property with both must show a text of each.
            struct TExpected
            {
                QString Name;
                QSet<QString> Rows, Documented;
                QStringList From;
            };
            QMap<std::tuple<QObject *, int, int>, TExpected> expected;
            QHash<QObject *, QSet<QString>> own, documentedHelp; // control -> its texts of this language
            QList<TCaptionRow> rows = CaptionRows();
            rows << StateCaptionRows(pass->State());
            for (const TCaptionRow &r : std::as_const(rows)) {
                QObject *o = pass->Target(r.Target);
                if (!o || r.Property == P::Selection)
                    continue;
                const QString text = tables.Caption(r.Pieces, lang);
                own[o] << text.trimmed();
                for (const QString &p : pieces(text))
                    own[o] << p;
                if (r.Property == P::Hint) {
                    documentedHelp[o] << text.trimmed();
                    continue; // a joined hint: read with the other hints
                }
                TExpected &e = expected[{o, int(r.Property), r.Index}];
                e.Name = r.Target;
                e.Rows << text;
                e.From << QStringLiteral("caption row");
            }
            for (auto it = documented.cbegin(); it != documented.cend(); ++it) {
                const TOwnText &t = it.value();
                QObject *o = find(it.key());
                if (!o)
                    continue;
                const QString text = tables.Text(t.Table, t.Id, lang);
                own[o] << text.trimmed();
                if (t.Slot == QLatin1String("help")) {
                    documentedHelp[o] << text.trimmed();
                    continue;
                }
                TExpected &e = expected[{o, int(documentedProperty(o, t.Slot)), t.Index}];
                e.Name = it.key();
                e.Documented << text;
                e.From << QStringLiteral("documented %1 %2%3").arg(t.Slot, QString(QLatin1Char(t.Table))).arg(t.Id);
            }
            // Every control of the main window that the caption map lists and that shows a caption
            // of its own has its own row: a text without one could be any row's. (The side
            // window's captions follow its disc type, which it sets itself.)
            for (const TCaptionArea &a : CaptionAreas())
                for (const QString &t : a.Targets) {
                    QObject *o = a.Window == cwMain ? pass->Target(t) : nullptr;
                    QString shown;
                    if (o && hasOwnCaption(o) && !expected.contains({o, int(P::Caption), 0})
                        && readShown(o, P::Caption, 0, shown) && !shown.isEmpty())
                        faults << QStringLiteral("%1 shows \"%2\" without a row of its own").arg(t, shown);
                }
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const auto &[o, property, index] = it.key();
                const P p = P(property);
                if (p == P::Item)
                    if (auto *cb = qobject_cast<QComboBox *>(o); !cb || index >= cb->count())
                        continue;
                QString shown;
                if (!readShown(o, p, index, shown))
                    continue;
                shown = unbroken(shown);
                ++compared;
                const TExpected &e = it.value();
                if ((!e.Rows.isEmpty() && !e.Rows.contains(shown)) || (!e.Documented.isEmpty() && !e.Documented.contains(shown)))
                    faults << QStringLiteral("%1 %2[%3] shows \"%4\", its own: \"%5\" (%6)")
                                  .arg(e.Name)
                                  .arg(property)
                                  .arg(index)
                                  .arg(shown, (e.Rows + e.Documented).values().join(QStringLiteral("\" | \"")),
                                       e.From.join(QStringLiteral(", ")));
            }
            // The hint of a control whose texts shown on entering are documented: the whole hint,
            // or each piece of it that is a text of the tables, is one of the control's own.
            QList<QObject *> hinted = own.keys();
            for (QObject *o : std::as_const(hinted)) {
                QString hint;
                if (auto *widget = qobject_cast<QWidget *>(o))
                    hint = widget->toolTip();
                else if (auto *a = qobject_cast<QAction *>(o); a && a->toolTip() != a->text().remove(QLatin1Char('&')))
                    hint = a->toolTip();
                if (hint.isEmpty() || !documentedHelp.contains(o))
                    continue;
                ++hints;
                if (own.value(o).contains(hint.trimmed()))
                    continue;
                QStringList foreign;
                for (const QString &p : pieces(hint))
                    if (tableTexts.contains(p) && !own.value(o).contains(p))
                        foreign << p;
                if (!foreign.isEmpty())
                    faults << QStringLiteral("%1 hint \"%2\": \"%3\" is none of its own texts (%4)")
                                  .arg(o->objectName(), hint, foreign.join(QStringLiteral("\", \"")),
                                       own.value(o).values().join(QStringLiteral(" | ")));
            }
            // No text of the other language anywhere.
            const QSet<QString> &other = inGerman ? englishOnly : germanOnly;
            for (const TShownSlot &s : textSlots())
                for (const QString &piece : pieces(s.Read()))
                    if (other.contains(piece) && !(s.Object && kDataLists.contains(s.Object->objectName())))
                        faults << s.Where + QStringLiteral(" shows the other language's \"") + piece + QLatin1Char('"');
            faults.removeDuplicates();
            EXPECT_TRUE(faults.isEmpty()) << language << ": " << faults.size() << " texts:\n"
                                          << faults.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_GT(compared, 2000);
        EXPECT_GT(hints, 100);
        w.close();
    });
}

// The help a control shows on the status line when the pointer comes onto it is one of the help
// texts the documents give it (data/shell/control_texts.json), in English and in German: the
// database page's language labels show help text 266, not the text of another table under that
// number. A control whose help depends on a state it is not in shows none, or its other text.
TEST_F(LanguageSwitchWindowTest, EnteringAControlShowsItsOwnHelp)
{
    const QMultiHash<QString, TOwnText> documented = documentedTexts();
    ASSERT_GT(documented.size(), 300) << "data/shell/control_texts.json";
    apptest::runProgram(config, [&documented](TFrm_mrv &w) {
        w.show();
        apptest::openPanelsBuiltOnDemand(w);
        TCaptionPass *pass = w.findChild<TCaptionPass *>();
        ASSERT_TRUE(pass);
        auto find = [&](const QString &name) -> QObject * {
            if (QObject *o = w.Components().TryFind(name))
                return o;
            return pass->Target(name);
        };
        const TTableTexts tables;
        ASSERT_TRUE(tables.Loaded());
        const QSet<QString> tableTexts = tables.Tables();
        const bool helpOn = ShowHelpStB;
        ShowHelpStB = true;
        QStringList faults;
        int checked = 0;
        QSet<QString> names;
        for (auto it = documented.cbegin(); it != documented.cend(); ++it)
            if (it.value().Slot == QLatin1String("help"))
                names << it.key();
        for (const char *language : {"eng_def", "ger_def"}) {
            SetLanguage(QString::fromLatin1(language));
            const int lang = QLatin1String(language) == QLatin1String("ger_def") ? 1 : 0;
            for (const QString &name : std::as_const(names)) {
                auto *control = qobject_cast<QWidget *>(find(name));
                if (!control)
                    continue;
                QSet<QString> own;
                for (const TOwnText &t : documented.values(name))
                    own << tables.Text(t.Table, t.Id, lang).trimmed();
                SetStatusText(StatusColorIdle, QString());
                QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)));
                QApplication::sendEvent(control, &enter);
                const QString shown = StatusText().trimmed();
                if (shown.isEmpty())
                    continue;
                ++checked;
                if (own.contains(shown))
                    continue;
                QStringList foreign;
                for (const QString &piece : shown.split(textPieces(), Qt::SkipEmptyParts))
                    if (tableTexts.contains(piece.trimmed()) && !own.contains(piece.trimmed()))
                        foreign << piece.trimmed();
                if (!foreign.isEmpty())
                    faults << QStringLiteral("%1 (%2) shows \"%3\", its own: \"%4\"")
                                  .arg(name, QLatin1String(language), shown, own.values().join(QStringLiteral("\" | \"")));
            }
        }
        ShowHelpStB = helpOn;
        SetLanguage(QStringLiteral("eng_def"));
        EXPECT_GT(checked, 100);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " controls:\n" << faults.join(QLatin1Char('\n')).toStdString();
        w.close();
    });
}
