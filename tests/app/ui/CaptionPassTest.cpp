// The caption pass over the assembled window: the map against the registries, the round trip
// English -> German -> English, the state rows, and the language kept across restarts.
#include "ProgramRunner.h"

#include "app/RegisterFeatures.h"
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "model/CuttingJoin.h"
#include "mktools/ui/CutJoinDialog.h"
#include "settings/SettingsInterface.h"
#include "shell/CaptionMap.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/CaptionPass.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SideWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using P = TCaptionProperty;

// Runs the program block with the test's body in place of the event loop.
using apptest::runProgram;

TCaptionPass *passOf(TFrm_mrv &w)
{
    return w.findChild<TCaptionPass *>();
}

// Every text property of one control, keyed by property and index.
std::map<QString, QString> propertiesOf(QObject *o)
{
    std::map<QString, QString> m;
    auto put = [&](P p, int i, const char *tag) {
        QString t;
        if (TCaptionPass::ReadProperty(o, p, i, t))
            m[QStringLiteral("%1.%2").arg(QLatin1String(tag)).arg(i)] = t;
    };
    put(P::Caption, 0, "caption");
    put(P::Placeholder, 0, "placeholder");
    put(P::Hint, 0, "hint");
    if (auto *cb = qobject_cast<QComboBox *>(o))
        for (int i = 0; i < cb->count(); ++i)
            put(P::Item, i, "item");
    if (auto *tv = qobject_cast<QTreeView *>(o); tv && tv->model())
        for (int i = 0; i < tv->model()->columnCount(); ++i)
            put(P::Column, i, "column");
    if (auto *g = qobject_cast<QTableWidget *>(o))
        for (int i = 0; i < g->columnCount(); ++i)
            put(P::GridCell, i, "cell");
    return m;
}

// Every property of every target that exists, plus the window captions.
std::map<QString, QString> snapshot(TFrm_mrv &w)
{
    std::map<QString, QString> all;
    TCaptionPass *pass = passOf(w);
    for (const TCaptionArea &a : CaptionAreas())
        for (const QString &t : a.Targets)
            if (QObject *o = pass->Target(t))
                for (const auto &[k, v] : propertiesOf(o))
                    all[t + QLatin1Char(' ') + k] = v;
    all[QStringLiteral("window")] = w.windowTitle();
    if (Frm_DFF)
        all[QStringLiteral("side window")] = Frm_DFF->windowTitle();
    return all;
}

void openSettingsPage()
{
    if (Features().Settings)
        Features().Settings->OpenSettingsTab();
}

class CaptionPassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config = testsupport::makeTempDir(QStringLiteral("captions"));
        SetLanguage(QStringLiteral("eng_def"));
    }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
    QString config;
};

} // namespace

// The map's data: counts as the list states them, text ids in both languages, rows only of
// listed targets.
TEST(CaptionMapData, AreasCountsAndTexts)
{
    EXPECT_TRUE(CaptionMapErrors().isEmpty()) << CaptionMapErrors().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(CaptionAreas().size(), 20);
    int total = 0;
    QSet<QString> distinct;
    for (const TCaptionArea &a : CaptionAreas()) {
        EXPECT_EQ(a.Targets.size(), a.Count) << a.Name.toStdString();
        EXPECT_EQ(QSet<QString>(a.Targets.begin(), a.Targets.end()).size(), a.Count) << a.Name.toStdString();
        total += a.Count;
        for (const QString &t : a.Targets)
            distinct.insert(t);
    }
    EXPECT_EQ(total, 759);
    EXPECT_EQ(distinct.size(), 759);
    EXPECT_EQ(CaptionAreas().first().Name, QStringLiteral("Main menu"));
    EXPECT_EQ(CaptionAreas().last().Window, cwSide);

    const quint8 before = LanguageColumn();
    for (const QString &lang : {QStringLiteral("eng_def"), QStringLiteral("ger_def")}) {
        SetLanguage(lang);
        for (const TCaptionRow &r : CaptionRows())
            for (const TCaptionPiece &p : r.Pieces) {
                if (p.Kind == TCaptionPiece::Literal)
                    continue;
                const QString text = p.Kind == TCaptionPiece::Help ? LangHelpText(p.Id)
                    : p.Kind == TCaptionPiece::Own                 ? OwnText(p.Text)
                                                                   : LangComponentText(p.Id);
                EXPECT_FALSE(text.isEmpty()) << r.Target.toStdString() << " text " << p.Id << " in " << lang.toStdString();
            }
    }
    SetLanguage(QStringLiteral("eng_def"));
    EXPECT_EQ(LanguageColumn(), before);
}

// The state rows: tools by editor, converter columns by format, the disc-folder items.
TEST(CaptionMapData, StateRows)
{
    auto find = [](const QList<TCaptionRow> &rows, const char *target, P p, int index) -> const TCaptionRow * {
        for (const TCaptionRow &r : rows)
            if (r.Target == QLatin1String(target) && r.Property == p && r.Index == index)
                return &r;
        return nullptr;
    };
    auto ids = [](const TCaptionRow *r) {
        QList<int> l;
        for (const TCaptionPiece &p : r->Pieces)
            l << (p.Kind == TCaptionPiece::Literal ? -1 : p.Id);
        return l;
    };
    TCaptionState s;
    s.Tool = ftChapNaming;
    s.ToolEditor = mvOGG;
    QList<TCaptionRow> rows = StateCaptionRows(s);
    ASSERT_TRUE(find(rows, "TaS_ChapSet_Naming", P::Caption, 0));
    EXPECT_EQ(ids(find(rows, "TaS_ChapSet_Naming", P::Caption, 0)), (QList<int>{152, -1, 13}));
    EXPECT_EQ(ids(find(rows, "CBE_ChapNaming_ActionRange", P::Item, 1)), QList<int>{149});
    EXPECT_FALSE(find(rows, "CBE_ChapNaming_ActionRange", P::Item, 3));
    EXPECT_FALSE(find(rows, "TaS_ChapSet_MultiChaps", P::Caption, 0));

    s.ToolEditor = mvMatroska;
    s.Tool = ftTimeEdit;
    rows = StateCaptionRows(s);
    EXPECT_EQ(ids(find(rows, "TaS_ChapSet_TimeEdit", P::Caption, 0)), (QList<int>{168, -1, 12}));
    EXPECT_EQ(ids(find(rows, "CBE_TimeEdit_ActionRange", P::Item, 2)), QList<int>{150});
    EXPECT_EQ(ids(find(rows, "Mit_mrv_Editors_OpenDiscFolder", P::Caption, 0)), QList<int>{344});

    s.Editor = mvMTTags;
    s.ConverterFormat = cfCueSheet_cue;
    s.AccountTask = 2;
    s.MultiMkvSplit = true;
    s.ProcessCodecTag = 1;
    rows = StateCaptionRows(s);
    EXPECT_EQ(ids(find(rows, "Mit_mrv_Editors_AppendDiscFolder", P::Caption, 0)), QList<int>{863});
    EXPECT_EQ(ids(find(rows, "StG_mV_Converter", P::GridCell, 1)), QList<int>{207});
    EXPECT_EQ(ids(find(rows, "StG_mV_Converter", P::GridCell, 2)), QList<int>{208});
    EXPECT_EQ(ids(find(rows, "BiB_DB_Acc_Edit", P::Caption, 0)), QList<int>{585});
    EXPECT_EQ(ids(find(rows, "SpB_MT_MultiMKV_Create", P::Caption, 0)), QList<int>{799});
    EXPECT_EQ(ids(find(rows, "CBE_ChapSet_Matroska_ChapterProcessCodecID_Time", P::Item, 2)), QList<int>{101});

    // A closed tool's range list keeps the items of its last opening and follows the language.
    s = {};
    s.NamingRangeItems = 4;
    s.TimeRangeItems = 3;
    rows = StateCaptionRows(s);
    EXPECT_EQ(ids(find(rows, "CBE_ChapNaming_ActionRange", P::Item, 3)), QList<int>{151});
    EXPECT_EQ(ids(find(rows, "CBE_TimeEdit_ActionRange", P::Item, 1)), QList<int>{149});
    EXPECT_FALSE(find(rows, "CBE_TimeEdit_ActionRange", P::Item, 3));
    EXPECT_FALSE(find(rows, "TaS_ChapSet_Naming", P::Caption, 0));
    s.Tool = ftTimeEdit;
    s.ToolEditor = mvMatroska;
    rows = StateCaptionRows(s);
    EXPECT_EQ(ids(find(rows, "CBE_TimeEdit_ActionRange", P::Item, 1)), QList<int>{148});
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const TCaptionRow &r) {
                  return r.Target == QLatin1String("CBE_TimeEdit_ActionRange") && r.Index == 0;
              }), 1);

    s = {};
    s.AccountTask = 0;
    s.ConverterFormat = cfMeGUI_qpf;
    rows = StateCaptionRows(s);
    EXPECT_FALSE(find(rows, "BiB_DB_Acc_Edit", P::Caption, 0));
    EXPECT_EQ(ids(find(rows, "StG_mV_Converter", P::GridCell, 0)), QList<int>{181});
    EXPECT_FALSE(find(rows, "StG_mV_Converter", P::GridCell, 1));
}

// Every target of an area whose page is built is registered under its name and has the
// property its rows set; with the panels built on demand open, no target is missing.
TEST_F(CaptionPassTest, TargetsExistInTheRegistries)
{
    runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        TCaptionPass *pass = passOf(w);
        ASSERT_TRUE(pass);
        QStringList pending;
        for (const TCaptionArea &a : CaptionAreas()) {
            int missing = 0;
            for (const QString &t : a.Targets) {
                if (pass->Target(t))
                    continue;
                ++missing;
                if (!CaptionTargetPending(t))
                    ADD_FAILURE() << a.Name.toStdString() << ": no control named " << t.toStdString();
            }
            if (missing)
                pending << QStringLiteral("%1: %2 of %3 not built").arg(a.Name).arg(missing).arg(a.Count);
        }
        // Every page is built now: no area may wait for its controls any more.
        EXPECT_EQ(pending.join(QStringLiteral("; ")).toStdString(), "");
        for (const TCaptionRow &r : CaptionRows()) {
            QObject *o = pass->Target(r.Target);
            const TCaptionArea *area = CaptionAreaOf(r.Target);
            ASSERT_TRUE(area);
            if (!o) {
                EXPECT_TRUE(CaptionTargetPending(r.Target)) << r.Target.toStdString();
                continue;
            }
            QString text;
            const bool emptyList = qobject_cast<QComboBox *>(o) && static_cast<QComboBox *>(o)->count() == 0;
            EXPECT_TRUE(TCaptionPass::ReadProperty(o, r.Property, r.Index, text) || (r.OnlyWhenFilled && emptyList))
                << r.Target.toStdString() << " has no property " << int(r.Property) << "[" << r.Index << "]";
        }
    });
}

// A labelled edit's label is its buddy wherever it sits in the window: the pass (which finds the
// labels of a window once, not once per edit) puts the row's text into it, as a lookup outside the
// pass finds it.
TEST_F(CaptionPassTest, ALabelAnywhereInTheWindowTakesItsEditsRow)
{
    runProgram(config, [](TFrm_mrv &w) {
        auto *edit = qobject_cast<QLineEdit *>(w.Components().TryFind(QStringLiteral("LaE_SplitChaps_NewName")));
        ASSERT_TRUE(edit);
        ASSERT_FALSE(TCaptionPass::EditLabel(edit));
        auto *label = new QLabel(QStringLiteral("far away"), &w);
        label->setBuddy(edit);
        ASSERT_EQ(TCaptionPass::EditLabel(edit), label);
        SetLanguage(QStringLiteral("ger_def"));
        EXPECT_EQ(label->text(), LangComponentText(907));
        EXPECT_NE(label->text(), QStringLiteral("far away"));
        delete label;
    });
}

// The first window is English already, German replaces the texts of the map, and English again
// gives back every caption exactly.
TEST_F(CaptionPassTest, EnglishGermanEnglishRoundTrip)
{
    runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        TCaptionPass *pass = passOf(w);
        ASSERT_TRUE(pass);
        ASSERT_EQ(LanguageName(), QStringLiteral("eng_def"));
        const auto english = snapshot(w);

        // The map agrees with the layout: in English every row shows what the window shows.
        for (const TCaptionRow &r : CaptionRows()) {
            QObject *o = pass->Target(r.Target);
            QString shown;
            if (o && TCaptionPass::ReadProperty(o, r.Property, r.Index, shown))
                EXPECT_EQ(shown, CaptionText(r.Pieces)) << r.Target.toStdString() << " [" << r.Index << "]";
        }

        SetLanguage(QStringLiteral("ger_def"));
        int rowsChecked = 0;
        for (const TCaptionRow &r : CaptionRows()) {
            QObject *o = pass->Target(r.Target);
            QString shown;
            if (o && TCaptionPass::ReadProperty(o, r.Property, r.Index, shown)) {
                EXPECT_EQ(shown, CaptionText(r.Pieces)) << r.Target.toStdString();
                ++rowsChecked;
            }
        }
        EXPECT_GT(rowsChecked, 600);
        const auto german = snapshot(w);
        EXPECT_NE(german, english);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Morvane(rev1.31) - ") + LangComponentText(341));
        EXPECT_EQ(LangComponentText(341), QStringLiteral("Einstellungen"));

        SetLanguage(QStringLiteral("eng_def"));
        const auto back = snapshot(w);
        for (const auto &[k, v] : english) {
            const auto it = back.find(k);
            ASSERT_NE(it, back.end()) << k.toStdString();
            EXPECT_EQ(it->second, v) << k.toStdString();
        }
        EXPECT_EQ(back.size(), english.size());
    });
}

// Every text a built target shows follows the language. A caption, label, grey text, menu or
// list item, column title or grid cell has its row in the map, or is a text of the components
// table or of our own texts, or (items of a list) is data. Each one whose German differs shows
// the German after the switch (the rows' text, else one of the table's German texts), and
// English again gives every text back. A caption or title that no table holds is a fault, and
// so is a tree header that shows a sign instead of a title.
TEST_F(CaptionPassTest, EveryTargetTextFollowsTheLanguage)
{
    runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        TCaptionPass *pass = passOf(w);
        ASSERT_TRUE(pass);
        // The rows in force: the data rows and the state rows of the moment.
        QList<TCaptionRow> rows = CaptionRows();
        rows << StateCaptionRows(pass->State());
        QHash<QString, const TCaptionRow *> rowOf;
        auto key = [](const QString &target, P p, int index) {
            return QStringLiteral("%1 %2 %3").arg(target).arg(int(p)).arg(index);
        };
        for (const TCaptionRow &r : rows)
            rowOf.insert(key(r.Target, r.Property, r.Index), &r);
        // The German texts of each English text of the components table.
        QHash<int, QString> german;
        SetLanguage(QStringLiteral("ger_def"));
        for (int id = 1; id < ComponentTextRows(); ++id)
            german.insert(id, LangComponentText(id));
        SetLanguage(QStringLiteral("eng_def"));
        QHash<QString, QSet<QString>> germanOf;
        for (int id = 1; id < ComponentTextRows(); ++id)
            if (!LangComponentText(id).isEmpty())
                germanOf[LangComponentText(id)].insert(german.value(id));
        // A table text, maybe with ":" or a count behind it ("Total: 3"): the German it may
        // become (our own texts are looked up once German is chosen, as `own` + `tail`).
        static const QRegularExpression counted(QStringLiteral("^(.*?)(:? ?\\d*)$"));
        auto tableText = [&](const QString &text, QSet<QString> &germanTexts, QString &own, QString &tail) {
            const QRegularExpressionMatch m = counted.match(text);
            for (const QString &t : {text, text.trimmed(), m.captured(1)}) {
                tail = text.mid(t.size());
                if (germanOf.contains(t) || OwnTextKnown(t)) {
                    for (const QString &g : germanOf.value(t))
                        germanTexts.insert(g + tail);
                    if (OwnTextKnown(t))
                        own = t;
                    return true;
                }
            }
            return false;
        };
        // Texts that the controls' own language texts give (hints and grey texts of dialog texts).
        auto followsLanguage = [](QObject *o, P p) {
            const char *property = p == P::Placeholder ? "mvLangPlaceholder" : p == P::Hint ? "mvLangHint" : "mvLangCaption";
            return o->property(property).isValid();
        };
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{2}"));
        // Lists of data whose items may read like captions: chapter names in many languages.
        const QSet<QString> dataLists = {QStringLiteral("CoB_ChapNaming_Name1")};

        struct TShown
        {
            QObject *Object;
            QString Target;
            P Property;
            int Index;
            QString English;
            QSet<QString> German;           // what it may show in German
            const TCaptionRow *Row = nullptr; // or the text of its row
            QString Own, OwnTail;           // or our own text with a tail
            bool AnyOther = false;          // or any text but the English one
        };
        QList<TShown> shown;
        QStringList faults;
        for (const TCaptionArea &a : CaptionAreas())
            for (const QString &t : a.Targets) {
                QObject *o = pass->Target(t);
                if (!o)
                    continue;
                // `data`: a text no table holds is data, not a caption (items of lists).
                auto check = [&](P p, int index, bool data) {
                    QString text;
                    if (!TCaptionPass::ReadProperty(o, p, index, text) || text.isEmpty())
                        return;
                    const TCaptionRow *r = rowOf.value(key(t, p, index));
                    // An edit without a label of its own shows its label row as the grey text.
                    const bool noLabel = !TCaptionPass::EditLabel(qobject_cast<QWidget *>(o));
                    if (!r && p == P::Label && noLabel)
                        r = rowOf.value(key(t, P::Placeholder, index));
                    if (p == P::Placeholder && noLabel)
                        return;
                    if (r) {
                        shown << TShown{o, t, p, index, text, {}, r};
                        return;
                    }
                    if (followsLanguage(o, p)) {
                        TShown s{o, t, p, index, text};
                        s.AnyOther = true;
                        shown << s;
                        return;
                    }
                    const QString where = QStringLiteral("%1 %2[%3] \"%4\"").arg(t).arg(int(p)).arg(index).arg(text);
                    if (!word.match(text).hasMatch()) {
                        if (p == P::Column)
                            faults << where + QStringLiteral(": a header without a title");
                        return;
                    }
                    QSet<QString> germanTexts;
                    QString own, tail;
                    if (!tableText(text, germanTexts, own, tail)) {
                        if (!data)
                            faults << where + QStringLiteral(": no text entry");
                        return;
                    }
                    if (!(data && dataLists.contains(t)))
                        shown << TShown{o, t, p, index, text, germanTexts, nullptr, own, tail};
                };
                const bool ownCaption = qobject_cast<QAction *>(o) || qobject_cast<TTabSheet *>(o)
                    || qobject_cast<QAbstractButton *>(o) || qobject_cast<QLabel *>(o)
                    || qobject_cast<QGroupBox *>(o);
                if (qobject_cast<QLineEdit *>(o)) {
                    check(P::Label, 0, false);
                    check(P::Placeholder, 0, false);
                } else if (ownCaption) {
                    check(P::Caption, 0, false);
                } else {
                    // A control shown beside a label of its own: the rows say which.
                    for (P p : {P::Caption, P::Label})
                        if (rowOf.contains(key(t, p, 0)))
                            check(p, 0, false);
                }
                if (auto *cb = qobject_cast<QComboBox *>(o))
                    for (int i = 0; i < cb->count(); ++i)
                        check(P::Item, i, true);
                if (auto *m = qobject_cast<QMenu *>(o))
                    for (int i = 0; i < m->actions().size(); ++i)
                        check(P::Item, i, false);
                if (auto *tv = qobject_cast<QTreeView *>(o); tv && tv->model() && !tv->isHeaderHidden())
                    for (int i = 0; i < tv->model()->columnCount(); ++i)
                        if (!tv->header()->isSectionHidden(i))
                            check(P::Column, i, false);
                if (auto *g = qobject_cast<QTableWidget *>(o))
                    for (int i = 0; i < g->columnCount(); ++i)
                        check(P::GridCell, i, false);
                if (rowOf.contains(key(t, P::Hint, 0)))
                    check(P::Hint, 0, false);
            }
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " texts:\n" << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(shown.size(), 700);

        SetLanguage(QStringLiteral("ger_def"));
        int changing = 0;
        for (TShown &s : shown) {
            if (s.Row)
                s.German.insert(CaptionText(s.Row->Pieces));
            if (!s.Own.isEmpty())
                s.German.insert(OwnText(s.Own) + s.OwnTail);
            QString now;
            ASSERT_TRUE(TCaptionPass::ReadProperty(s.Object, s.Property, s.Index, now)) << s.Target.toStdString();
            if (s.AnyOther) {
                EXPECT_NE(now, s.English) << s.Target.toStdString() << " stays \"" << now.toStdString() << '"';
                ++changing;
                continue;
            }
            EXPECT_TRUE(s.German.contains(now)) << s.Target.toStdString() << " " << int(s.Property) << "[" << s.Index
                                                << "] shows \"" << now.toStdString() << "\" for \""
                                                << s.English.toStdString() << '"';
            changing += now != s.English;
        }
        EXPECT_GT(changing, 650);

        SetLanguage(QStringLiteral("eng_def"));
        for (const TShown &s : shown) {
            QString now;
            ASSERT_TRUE(TCaptionPass::ReadProperty(s.Object, s.Property, s.Index, now));
            EXPECT_EQ(now, s.English) << s.Target.toStdString() << " [" << s.Index << "]";
        }
    });
}

// German with the naming tool open on an OGG tab: the tab caption and the range items.
TEST_F(CaptionPassTest, NamingToolOnOggInGerman)
{
    runProgram(config, [](TFrm_mrv &w) {
        TCaptionPass *pass = passOf(w);
        auto *tab = qobject_cast<TTabSheet *>(pass->Target(QStringLiteral("TaS_ChapSet_Naming")));
        auto *range = qobject_cast<QComboBox *>(pass->Target(QStringLiteral("CBE_ChapNaming_ActionRange")));
        ASSERT_TRUE(tab);
        const TMorvanes editor = ActiveEditor;
        ActiveEditor = mvOGG;
        ActiveFeatureTool = ftChapNaming;
        SetLanguage(QStringLiteral("ger_def"));
        ActiveEditor = editor;
        ActiveFeatureTool = ftNone;
        TPageControl *pc = w.Pages().ChapEdits.PgC_ChapSettings;
        EXPECT_EQ(pc->tabText(pc->indexOf(tab)), LangComponentText(152) + QStringLiteral(": ") + LangComponentText(13));
        ASSERT_TRUE(range);
        ASSERT_GE(range->count(), 3);
        EXPECT_EQ(range->itemText(0), LangComponentText(147));
        EXPECT_EQ(range->itemText(1), LangComponentText(149));
        EXPECT_EQ(range->itemText(2), LangComponentText(151));
        EXPECT_NE(LangComponentText(149), QStringLiteral("All chapters from the selected chapter"));
    });
}

// Before the settings page is opened a switch leaves its navigation tree alone; the language
// chosen on the settings page is kept in the settings file and back at the next start.
TEST_F(CaptionPassTest, LanguageKeptAcrossRestarts)
{
    runProgram(config, [](TFrm_mrv &w) {
        SetLanguage(QStringLiteral("ger_def"));
        auto *nav = qobject_cast<QTreeWidget *>(w.Components().TryFind(QStringLiteral("VST_Settings")));
        if (nav)
            EXPECT_EQ(nav->topLevelItemCount(), 0);
        SetLanguage(QStringLiteral("eng_def"));
        openSettingsPage();
        auto *lng = qobject_cast<QComboBox *>(w.Components().TryFind(QStringLiteral("CBE_Set_GUI_GeneralLng")));
        ASSERT_TRUE(lng);
        lng->setCurrentIndex(1);
        EXPECT_EQ(LanguageName(), QStringLiteral("ger_def"));
        if (nav) {
            ASSERT_GT(nav->topLevelItemCount(), 0);
            EXPECT_FALSE(nav->findItems(LangComponentText(256), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
        }
        w.close();
    });
    // Between the runs nothing remembers the language but the settings file.
    SetLanguage(QStringLiteral("eng_def"));
    ASSERT_TRUE(testsupport::readFile(config + QStringLiteral("/Morvane.ini")).contains("Language=ger_def"));
    runProgram(config, [](TFrm_mrv &w) {
        EXPECT_EQ(LanguageName(), QStringLiteral("ger_def"));
        EXPECT_EQ(w.Components().Get<QAction>(QStringLiteral("Mit_mrv_mVChapEdits"))->text(), LangComponentText(1));
        EXPECT_EQ(LangComponentText(1), QStringLiteral("Kapitel-Editoren"));
        // Pages built after the switch (the editors made after the settings load, the settings
        // page at its first opening, the cut/join panel at its first showing) show the German
        // texts of the map, not the English ones.
        openSettingsPage();
        TCutting_Join cutting;
        cutting.SetDuration(QStringLiteral("01:00:00.000000000"));
        ASSERT_TRUE(Frm_DFF);
        Frm_DFF->RunModal = [] {};
        ShowCutJoinDialog(&cutting);
        ASSERT_TRUE(passOf(w)->Target(QStringLiteral("Lbl_Cut_Join_Mode")));
        TCaptionPass *pass = passOf(w);
        int rowsChecked = 0;
        for (const TCaptionRow &r : CaptionRows()) {
            QObject *o = pass->Target(r.Target);
            QString shown;
            if (o && TCaptionPass::ReadProperty(o, r.Property, r.Index, shown)) {
                EXPECT_EQ(shown, CaptionText(r.Pieces)) << r.Target.toStdString() << " [" << r.Index << "]";
                ++rowsChecked;
            }
        }
        EXPECT_GT(rowsChecked, 600);
    });
}

// Not a check: with MORVANE_CAPTION_DUMP set to a file name it writes the rows that the
// window's English captions give (each text by the components row whose English text it is),
// the source of the authored rows in data/shell/caption_rows.json; texts it cannot place are
// listed on standard output.
TEST_F(CaptionPassTest, DumpRowsOfTheLayout)
{
    const QString out = qEnvironmentVariable("MORVANE_CAPTION_DUMP");
    if (out.isEmpty())
        GTEST_SKIP() << "MORVANE_CAPTION_DUMP not set";
    runProgram(config, [&out](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        QHash<QString, int> idOf;
        for (int id = ComponentTextRows() - 1; id > 0; --id)
            if (!LangComponentText(id).isEmpty())
                idOf.insert(LangComponentText(id), id);
        auto textJson = [&](const QString &shown, QString &json) {
            if (idOf.contains(shown)) {
                json = QString::number(idOf.value(shown));
                return true;
            }
            if (shown.endsWith(QLatin1Char(':')) && idOf.contains(shown.chopped(1))) {
                json = QStringLiteral("[%1, \":\"]").arg(idOf.value(shown.chopped(1)));
                return true;
            }
            if (idOf.contains(shown.trimmed())) {
                json = QString::number(idOf.value(shown.trimmed())); // trimmed in the layout
                return true;
            }
            return false;
        };
        TCaptionPass *pass = passOf(*Frm_mrv);
        QStringList lines, unplaced;
        for (const TCaptionArea &a : CaptionAreas())
            for (const QString &t : a.Targets) {
                QObject *o = pass->Target(t);
                if (!o)
                    continue;
                auto record = [&](const char *prop, int index, const QString &shown) {
                    if (shown.isEmpty())
                        return;
                    QString json;
                    if (textJson(shown, json))
                        lines << QStringLiteral("  [\"%1\", \"%2\", %3, %4]").arg(t, QLatin1String(prop)).arg(index).arg(json);
                    else
                        unplaced << QStringLiteral("%1 %2[%3]: %4").arg(t, QLatin1String(prop)).arg(index).arg(shown);
                };
                QString text;
                TComponentKind kind = TComponentKind::Panel;
                const bool known = Frm_mrv->Components().KindOf(t, kind) || (Frm_DFF && Frm_DFF->Components().KindOf(t, kind));
                if (qobject_cast<QLineEdit *>(o) && (!known || kind == TComponentKind::LabelledEdit)) {
                    if (TCaptionPass::ReadProperty(o, P::Label, 0, text))
                        record("label", 0, text);
                } else if (auto *e = qobject_cast<QLineEdit *>(o)) {
                    record("placeholder", 0, e->placeholderText());
                } else if (auto *cb = qobject_cast<QComboBox *>(o)) {
                    for (int i = 0; i < cb->count(); ++i)
                        record("item", i, cb->itemText(i));
                } else if (auto *tv = qobject_cast<QTreeView *>(o)) {
                    if (tv->model())
                        for (int i = 0; i < tv->model()->columnCount(); ++i)
                            record("column", i, tv->model()->headerData(i, Qt::Horizontal).toString());
                } else if (TCaptionPass::ReadProperty(o, P::Caption, 0, text)) {
                    record("caption", 0, text);
                }
            }
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral(",\n")).toUtf8() + "\n");
        for (const QString &u : unplaced)
            std::cout << "unplaced: " << u.toStdString() << std::endl;
    });
}
