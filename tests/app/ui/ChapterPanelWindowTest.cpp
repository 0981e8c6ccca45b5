// The Matroska chapter panel in the assembled window at its first size (990 x 620): the Tab key
// stops only at controls the user sees, the favourites button has its icon, the chapter UID
// field shows a UID's twenty digits, and the index column of every open file shows its deepest
// index whole.
#include "ProgramRunner.h"
#include "common/TestSupport.h"
#include "editors/EditorsInterface.h"
#include "editors/MatroskaEditorSettings.h"
#include "shell/Bars.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindowControls.h"
#include "shell/ui/pages/ChapEditsPage.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTabBar>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

void openMatroskaChapter(TFrm_mrv &w)
{
    SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
    ChapEditsBar->SelectEditor(QStringLiteral("SpB_mV_ChapEditsBa_Matroska"));
    for (const char *b : {"SpB_mV_CtrlBa_XML_new", "SpB_mV_CtrlBa_XML_Chap_addFirst"}) {
        auto *button = w.Component<QAbstractButton>(QString::fromLatin1(b));
        ASSERT_TRUE(button) << b;
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

QTreeView *visibleChapterTree(TFrm_mrv &w)
{
    for (QTreeView *t : w.Pages().ChapEdits.PgC_ChapsMatroska->findChildren<QTreeView *>())
        if (t->isVisible())
            return t;
    return nullptr;
}

// Chapters nested `depth` deep under the first and under the last of `count` chapters, so the
// deepest rows lie both in view and below it.
QByteArray nestedChapters(int count, int depth)
{
    auto atom = [](int start, const QByteArray &inner) {
        return "<ChapterAtom><ChapterTimeStart>00:" + QByteArray::number(10 + start % 50) + ":00.000000000</ChapterTimeStart>"
               "<ChapterDisplay><ChapterString>Part</ChapterString></ChapterDisplay>" + inner + "</ChapterAtom>";
    };
    auto chain = [&](int start) {
        QByteArray inner;
        for (int d = 0; d < depth; ++d)
            inner = atom(start, inner);
        return inner;
    };
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Chapters><EditionEntry>";
    for (int i = 0; i < count; ++i)
        xml += atom(i, i == 0 || i == count - 1 ? chain(i) : QByteArray());
    return xml + "</EditionEntry></Chapters>\n";
}

// Rows of the index column whose text the column cuts, as "1.1.1.1: 40 of 52 px".
QStringList cutIndexRows(QTreeView *tree)
{
    QStringList cut;
    QAbstractItemModel *model = tree->model();
    // Rows are named by their place ("1.2.1"): the column paints its text itself.
    std::function<void(const QModelIndex &, const QString &)> walk = [&](const QModelIndex &parent, const QString &path) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QString place = path.isEmpty() ? QString::number(r + 1) : path + QLatin1Char('.') + QString::number(r + 1);
            const QModelIndex index = model->index(r, mcXMLIndex, parent);
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.font = tree->font();
            option.fontMetrics = tree->fontMetrics();
            option.features |= QStyleOptionViewItem::HasDisplay;
            const int need = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
            const int room = tree->visualRect(index).width();
            if (room < need)
                cut << QStringLiteral("row %1: %2 of %3 px").arg(place).arg(room).arg(need);
            walk(model->index(r, 0, parent), place);
        }
    };
    walk({}, {});
    return cut;
}

} // namespace

TEST(ChapterPanelWindow, TabStopsFavouritesIconAndUidWidth)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("chappanel"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(w.size(), QSize(990, 620));
        openMatroskaChapter(w);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();

        // No control the user cannot see is a stop of the Tab key.
        for (TFocusButton *b : w.findChildren<TFocusButton *>())
            EXPECT_FALSE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();
        QTreeView *tree = visibleChapterTree(w);
        ASSERT_TRUE(tree);
        tree->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(tree->hasFocus());
        for (int press = 1; press <= 40; ++press) {
            QWidget *from = QApplication::focusWidget();
            ASSERT_TRUE(from);
            QTest::keyClick(from, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->isVisible() && now->width() > 1 && now->height() > 1)
                << "press " << press << " went to " << now->objectName().toStdString() << " ("
                << now->metaObject()->className() << ", " << now->width() << "x" << now->height() << ")";
        }

        // The favourites button of the chapter names shows an image.
        auto *favs = w.Component<QToolButton>(QStringLiteral("SpB_ChapSet_Matroska_ChapterNamesNameFavs"));
        ASSERT_TRUE(favs);
        EXPECT_FALSE(favs->icon().isNull());
        EXPECT_FALSE(favs->icon().pixmap(16, 16).isNull());

        // The UID field holds the largest UID whole.
        auto *uid = w.Component<QLineEdit>(QStringLiteral("LaE_ChapSet_Matroska_Chapter_UID"));
        ASSERT_TRUE(uid);
        ASSERT_TRUE(uid->isVisible());
        QStyleOptionFrame opt;
        opt.initFrom(uid);
        opt.lineWidth = uid->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, uid);
        const QRect contents = uid->style()->subElementRect(QStyle::SE_LineEditContents, &opt, uid);
        // The edit keeps two pixels free on each side of its text.
        const int room = contents.width() - 4 - uid->textMargins().left() - uid->textMargins().right();
        EXPECT_GE(room, uid->fontMetrics().horizontalAdvance(QStringLiteral("18446744073709551615")))
            << "field " << uid->width() << " px";
        w.close();
    });
}

// Two files with chapters nested five deep open one after the other: in each file's tab the
// index column shows every index ("1.1.1.1.1") whole, also rows below the visible part, at the
// first size and in a wider window, and after a column is switched off and on again.
TEST(ChapterPanelWindow, IndexColumnShowsDeepIndexesOfEveryOpenFile)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("chapindex"));
    const QString dir = testsupport::makeTempDir(QStringLiteral("chapindexfiles"));
    for (const char *name : {"/first.xml", "/second.xml"})
        ASSERT_TRUE(testsupport::writeFile(dir + QLatin1String(name), nestedChapters(40, 5)));
    apptest::runProgram(config, [&](TFrm_mrv &w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.size(), QSize(990, 620));
        IMatroska *mk = Features().Matroska;
        ASSERT_TRUE(mk);
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
        ChapEditsBar->SelectEditor(QStringLiteral("SpB_mV_ChapEditsBa_Matroska"));
        for (const char *name : {"/first.xml", "/second.xml"}) {
            Features().LoadSystem->LoadSingleFile(dir + QLatin1String(name));
            ASSERT_TRUE(apptest::waitForFileLoad());
        }
        TPageControl *files = w.Pages().ChapEdits.PgC_ChapsMatroska;
        ASSERT_EQ(files->count(), 2);
        // The header menu's column switches set every tab's columns again.
        auto *endColumn = qobject_cast<QAction *>(w.Components().TryFind(QStringLiteral("Mit_Matroska_VSTHeader_ShowColTimeEnd")));
        ASSERT_TRUE(endColumn);
        for (const QSize size : {QSize(990, 620), QSize(1400, 900)}) {
            w.resize(size);
            endColumn->trigger();
            for (int tab : {1, 0, 1}) {
                files->setCurrentIndex(tab);
                QTreeView *tree = visibleChapterTree(w);
                ASSERT_TRUE(tree);
                QStringList cut;
                QDeadlineTimer deadline(30000);
                do {
                    QCoreApplication::sendPostedEvents();
                    QApplication::processEvents(QEventLoop::AllEvents, 20);
                    cut = cutIndexRows(tree);
                } while (!cut.isEmpty() && !deadline.hasExpired());
                EXPECT_TRUE(cut.isEmpty()) << size.width() << " px, tab " << tab << ":\n"
                                           << cut.join(QLatin1Char('\n')).toStdString();
            }
        }
        w.close();
    });
}

namespace {

// Whether the chapter panel's tab row shows at its full height above its page.
QString chapSettingsRowFault(TFrm_mrv &w)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    TPageControl *set = w.Pages().ChapEdits.PgC_ChapSettings;
    QTabBar *row = set->tabBar();
    if (!set->isVisible())
        return QStringLiteral("panel hidden");
    if (!row->isVisible() || row->height() < row->sizeHint().height() || row->height() <= 0)
        return QStringLiteral("tab row %1 px of %2 (%3 visible)")
            .arg(row->height()).arg(row->sizeHint().height()).arg(row->isVisible() ? "" : "not ");
    if (QWidget *page = set->currentWidget(); page && page->mapTo(set, QPoint(0, 0)).y() < row->geometry().bottom())
        return QStringLiteral("page at %1 under the tab row ending at %2")
            .arg(page->mapTo(set, QPoint(0, 0)).y()).arg(row->geometry().bottom());
    return {};
}

void clickSide(TFrm_mrv &w, const char *button)
{
    auto *b = w.Component<QAbstractButton>(QString::fromLatin1(button));
    ASSERT_TRUE(b) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// The chapter panel's tab row keeps its height whatever road leads away from the Matroska editor
// and back: the side bar, the menu and key actions, the settings page and its way back, the
// database page, a language switch and a resize, with and without a file open.
TEST(ChapterPanelWindow, TabRowKeepsItsHeightOnEveryRoadBack)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("chaprow"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(w.size(), QSize(990, 620));
        const TMainWindowControls &c = w.Controls();
        auto toMatroska = [&] { c.Act_ChapEdit_Matroska->trigger(); };
        struct TRoad
        {
            const char *Name;
            std::function<void()> Away, Back;
        };
        auto settings = [&] { c.Mit_mrv_mVSettings->trigger(); };
        auto settingsBack = [&] { clickSide(w, "SpB_mrv_Settings_BacktoEditor"); };
        auto language = [&](int index) {
            c.Mit_mrv_mVSettings->trigger();
            auto *list = qobject_cast<QComboBox *>(w.Components().TryFind(QStringLiteral("CBE_Set_GUI_GeneralLng")));
            ASSERT_TRUE(list);
            list->setCurrentIndex(index);
            settingsBack();
        };
        const QList<TRoad> roads = {
            {"side bar: database", [&] { clickSide(w, "SpB_Sidebar_database"); }, [&] { clickSide(w, "SpB_Sidebar_chapters"); }},
            {"side bar: disc pages", [&] { clickSide(w, "SpB_Sidebar_Disk2mkv"); }, [&] { clickSide(w, "SpB_Sidebar_chapters"); }},
            {"side bar: Matroska tools", [&] { clickSide(w, "SpB_Sidebar_Matroska"); }, [&] { clickSide(w, "SpB_Sidebar_chapters"); }},
            {"menu: database", [&] { c.Mit_mrv_mVDatabase->trigger(); }, [&] { c.Mit_mrv_mVChapEdits->trigger(); }},
            {"menu: tags, key: Matroska editor", [&] { c.Act_MkTools_Tags->trigger(); }, toMatroska},
            {"editor bar: OGG and back", [&] { clickSide(w, "SpB_mV_ChapEditsBa_OGG"); }, [&] { clickSide(w, "SpB_mV_ChapEditsBa_Matroska"); }},
            {"key: time adjustments and its exit", [&] { c.Act_Feature_TimeEdit->trigger(); }, [&] { clickSide(w, "BiB_TimeEdit_Exit"); }},
            {"key: split chapters and its exit", [&] { c.Act_Feature_SplitChaps->trigger(); }, [&] { clickSide(w, "BiB_SplitChaps_Exit"); }},
            {"key: multiple chapters and its exit", [&] { c.Act_Feature_MultiChapters->trigger(); }, [&] { clickSide(w, "BiB_MultiChaps_Exit"); }},
            {"key: chapter naming and its exit", [&] { c.Act_Feature_ChapterNaming->trigger(); }, [&] { clickSide(w, "BiB_ChapNaming_Exit"); }},
            {"split chapters, database page, back", [&] { c.Act_Feature_SplitChaps->trigger(); clickSide(w, "SpB_Sidebar_database"); },
             [&] { clickSide(w, "SpB_Sidebar_chapters"); clickSide(w, "BiB_SplitChaps_Exit"); }},
            {"settings page and its back button", settings, settingsBack},
            {"settings page, side bar back", settings, [&] { clickSide(w, "SpB_Sidebar_chapters"); }},
            {"German", [&] { language(1); }, [] {}},
            {"English", [&] { language(0); }, [] {}},
            {"resize", [&] { w.resize(1200, 800); }, [&] { w.resize(990, 620); }},
            {"database page, resize there", [&] { clickSide(w, "SpB_Sidebar_database"); w.resize(1200, 800); w.resize(990, 620); },
             [&] { c.Mit_mrv_mVChapEdits->trigger(); }},
        };
        QStringList faults;
        for (bool file : {false, true}) {
            clickSide(w, "SpB_Sidebar_chapters");
            clickSide(w, "SpB_mV_ChapEditsBa_Matroska");
            if (file) {
                clickSide(w, "SpB_mV_CtrlBa_XML_new");
                clickSide(w, "SpB_mV_CtrlBa_XML_Chap_addFirst");
            }
            for (const TRoad &road : roads) {
                road.Away();
                chapSettingsRowFault(w);
                road.Back();
                const QString fault = chapSettingsRowFault(w);
                if (!fault.isEmpty())
                    faults << QStringLiteral("%1%2: %3").arg(file ? "file, " : "no file, ", road.Name, fault);
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        w.close();
    });
}

namespace {

// The width a tab of the row needs for what it shows now, as the row itself measures it.
struct TTabNeed : QTabBar
{
    static int Of(const QTabBar *row, int index) { return (row->*(&TTabNeed::tabSizeHint))(index).width(); }
};

// Tabs of the visible tab rows that are narrower than their text needs, as "row of PgC_x:
// 'Kommentar' 77 of 86 px". A row too short for all its tabs (which scrolls) is left out.
QStringList clippedTabs(QWidget &window)
{
    QStringList clipped;
    for (QTabBar *row : window.findChildren<QTabBar *>()) {
        if (!row->isVisible())
            continue;
        int need = 0;
        for (int i = 0; i < row->count(); ++i)
            if (row->isTabVisible(i))
                need += TTabNeed::Of(row, i);
        if (need > row->width())
            continue;
        for (int i = 0; i < row->count(); ++i)
            if (row->isTabVisible(i) && row->tabRect(i).width() < TTabNeed::Of(row, i))
                clipped << QStringLiteral("row of %1: '%2' %3 of %4 px")
                               .arg(row->parentWidget()->objectName(), row->tabText(i))
                               .arg(row->tabRect(i).width())
                               .arg(TTabNeed::Of(row, i));
    }
    return clipped;
}

} // namespace

// After a run-time switch of the language every tab row lays out its tabs for their new texts,
// also the chapter panel's row, which the split tool hid while the switch ran and which shows
// again once the tool is left and a chapter of another file is picked.
TEST(ChapterPanelWindow, TabRowsFitTheirTextsAfterALanguageSwitch)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("chaptabwidths"));
    const QString dir = testsupport::makeTempDir(QStringLiteral("chaptabwidthsfiles"));
    for (const char *name : {"/first.xml", "/second.xml"})
        ASSERT_TRUE(testsupport::writeFile(dir + QLatin1String(name), nestedChapters(3, 1)));
    apptest::runProgram(config, [&](TFrm_mrv &w) {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const TMainWindowControls &c = w.Controls();
        auto settle = [] {
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
            }
        };
        auto pickChapter = [&] {
            QTreeView *tree = visibleChapterTree(w);
            ASSERT_TRUE(tree);
            const QModelIndex first = tree->model()->index(0, 0, tree->model()->index(0, 0));
            ASSERT_TRUE(first.isValid());
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
            settle();
        };
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
        ChapEditsBar->SelectEditor(QStringLiteral("SpB_mV_ChapEditsBa_Matroska"));
        Features().LoadSystem->LoadSingleFile(dir + QStringLiteral("/first.xml"));
        ASSERT_TRUE(apptest::waitForFileLoad());
        pickChapter();
        EXPECT_TRUE(clippedTabs(w).isEmpty()) << clippedTabs(w).join(QLatin1Char('\n')).toStdString();

        c.Act_Feature_SplitChaps->trigger();
        c.Mit_mrv_mVSettings->trigger();
        auto *language = w.Component<QComboBox>(QStringLiteral("CBE_Set_GUI_GeneralLng"));
        language->setCurrentIndex(1);
        ASSERT_EQ(LanguageName(), QStringLiteral("ger_def"));
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_chapters"));
        Features().LoadSystem->LoadSingleFile(dir + QStringLiteral("/second.xml"));
        ASSERT_TRUE(apptest::waitForFileLoad());
        w.Component<QAbstractButton>(QStringLiteral("BiB_SplitChaps_Exit"))->click();
        settle();
        pickChapter();
        EXPECT_TRUE(clippedTabs(w).isEmpty()) << clippedTabs(w).join(QLatin1Char('\n')).toStdString();
        // Every tab row of the window is one that measures itself again (shell/ui/Controls.h).
        for (QTabBar *row : w.findChildren<QTabBar *>())
            EXPECT_TRUE(dynamic_cast<TTabRow *>(row)) << row->parentWidget()->objectName().toStdString();
        w.close();
    });
}

// At a fresh start without a file, in English and at a German start, the keyboard focus rests on
// a control the user sees, not on the tab row of an editor without tabs (no pixel high).
TEST(ChapterPanelWindow, AtAFreshStartTheFocusIsOnAControlTheUserSees)
{
    for (const char *language : {"eng_def", "ger_def"}) {
        SCOPED_TRACE(language);
        const QString config = testsupport::makeTempDir(QStringLiteral("startfocus-") + QLatin1String(language));
        ASSERT_TRUE(testsupport::writeFile(config + QStringLiteral("/Morvane.ini"),
                                           QByteArray("[Morvane]\nLanguage=") + language + "\n"));
        apptest::runProgram(config, [&](TFrm_mrv &w) {
            w.show();
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            EXPECT_EQ(LanguageName(), QLatin1String(language));
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus);
            EXPECT_TRUE(focus->isVisible() && focus->width() > 1 && focus->height() > 1)
                << focus->metaObject()->className() << " of "
                << (focus->parentWidget() ? focus->parentWidget()->objectName().toStdString() : std::string()) << ", "
                << focus->width() << "x" << focus->height();
            w.close();
        });
    }
}
