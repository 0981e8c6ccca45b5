// The window at its first size (990 x 620) in English and in German: on every page no label,
// button, check box, group title or combo text is cut off or wider than its control (font
// metrics against geometry), and each page's main buttons lie inside the visible area.
#include "ProgramRunner.h"
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "shell/Bars.h"
#include "shell/ui/Controls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// The widest line of a caption as drawn ("&" marks a shortcut).
int textWidth(const QFontMetrics &fm, QString text)
{
    text.remove(QLatin1Char('&'));
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

// The width a control needs to show its caption whole; 0 for none to check.
int neededWidth(QWidget *w)
{
    QStyle *st = w->style();
    const QFontMetrics fm = w->fontMetrics();
    if (auto *divider = qobject_cast<TDivider *>(w))
        return textWidth(fm, divider->text()) + 2 * divider->margin();
    if (auto *l = qobject_cast<QLabel *>(w)) {
        if (l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText || !l->pixmap().isNull()
            || l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored)
            return 0; // wrapped, rich or shown shortened on purpose (a file path)
        return textWidth(fm, l->text()) + 2 * l->margin() + l->contentsMargins().left() + l->contentsMargins().right();
    }
    if (auto *c = qobject_cast<QCheckBox *>(w))
        return c->text().isEmpty() ? 0
                                   : textWidth(fm, c->text()) + st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, c)
                + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, c);
    if (auto *r = qobject_cast<QRadioButton *>(w))
        return r->text().isEmpty() ? 0
                                   : textWidth(fm, r->text()) + st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, r)
                + st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, r);
    if (auto *b = qobject_cast<QToolButton *>(w)) {
        if (b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly
            || (b->toolButtonStyle() == Qt::ToolButtonFollowStyle && !b->icon().isNull()))
            return 0;
        const int icon = b->icon().isNull() || b->toolButtonStyle() == Qt::ToolButtonTextOnly ? 0 : b->iconSize().width();
        const bool beside = b->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        return beside ? textWidth(fm, b->text()) + icon + 8 : qMax(textWidth(fm, b->text()) + 4, icon);
    }
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        if (b->text().isEmpty())
            return 0;
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return textWidth(fm, b->text()) + icon + st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b)
            + 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    }
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title().isEmpty() ? 0 : textWidth(fm, g->title()) + (g->isCheckable() ? 20 : 0) + 12;
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->currentText().isEmpty() || c->isEditable())
            return 0;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        const int icon = c->itemIcon(c->currentIndex()).isNull() ? 0 : c->iconSize().width() + 4;
        // As the box measures its items.
        const QSize content(fm.boundingRect(c->currentText()).width() + icon, fm.height());
        return st->sizeFromContents(QStyle::CT_ComboBox, &opt, content, c).width();
    }
    return 0;
}

QString captionOf(QWidget *w)
{
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->text();
    if (auto *g = qobject_cast<QGroupBox *>(w))
        return g->title();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    return {};
}

// Controls inside the visible part of `root` whose caption does not fit.
QStringList cutCaptions(QWidget *root)
{
    QStringList cut;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 1 || w->visibleRegion().isEmpty())
            continue;
        // Parts of compound controls draw their own way.
        if (qobject_cast<QComboBox *>(w->parentWidget()) || w->inherits("QTabBar") || w->inherits("QHeaderView")
            || (w->parentWidget() && w->parentWidget()->inherits("QTabBar")))
            continue;
        // A page that scrolls sideways hides the ends of its rows.
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->horizontalScrollBar()->isVisible())
            cut << QStringLiteral("%1 scrolls sideways (%2 of %3 px)")
                       .arg(area->parentWidget() ? area->parentWidget()->objectName() : QString())
                       .arg(area->viewport()->width()).arg(area->widget() ? area->widget()->minimumSizeHint().width() : 0);
        const int need = neededWidth(w);
        if (need > w->width())
            cut << QStringLiteral("%1 \"%2\": %3 of %4 px").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName(),
                                                           captionOf(w)).arg(w->width()).arg(need);
    }
    return cut;
}

// Whether a control is wholly inside the window and not hidden under a scroll area's edge.
bool wholeInView(QWidget *w)
{
    if (!w || !w->isVisible())
        return false;
    return w->visibleRegion().boundingRect() == w->rect();
}

void settle(QWidget &w)
{
    // Layouts run on posted events; the window is shown at its size.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    w.repaint();
}

struct TPageCase
{
    const char *Name;
    std::function<void(TFrm_mrv &)> Show;
    QStringList MainButtons;
};

void click(TFrm_mrv &w, const char *button)
{
    auto *b = w.Component<QAbstractButton>(QString::fromLatin1(button));
    ASSERT_TRUE(b) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

QList<TPageCase> pages()
{
    QList<TPageCase> p;
    auto editor = [](const char *sideButton, const char *editorButton) {
        return [=](TFrm_mrv &w) {
            SideBar->SelectPage(QString::fromLatin1(sideButton));
            if (editorButton)
                ChapEditsBar->SelectEditor(QString::fromLatin1(editorButton));
            Q_UNUSED(w);
        };
    };
    p << TPageCase{"Matroska chapter", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_Matroska")(w);
                       click(w, "SpB_mV_CtrlBa_XML_new");
                       click(w, "SpB_mV_CtrlBa_XML_Chap_addFirst");
                   }, {}};
    p << TPageCase{"Matroska edition", [=](TFrm_mrv &w) { click(w, "SpB_mV_CtrlBa_XML_Edition_addFirst"); }, {}};
    p << TPageCase{"Multiple chapters", [](TFrm_mrv &) { FeatureBar->OpenMultiChaps(); },
                   {"BiB_MultiChaps_OK", "BiB_MultiChaps_OKExit", "BiB_MultiChaps_Exit"}};
    p << TPageCase{"Chapter naming", [](TFrm_mrv &) { FeatureBar->OpenChapNaming(); },
                   {"BiB_ChapNaming_OK", "BiB_ChapNaming_OKExit", "BiB_ChapNaming_Exit"}};
    p << TPageCase{"Time adjustments", [](TFrm_mrv &) { FeatureBar->OpenTimeEdit(); },
                   {"BiB_TimeEdit_MoveCut_OK", "BiB_TimeEdit_MoveCut_OKExit", "BiB_TimeEdit_Exit"}};
    p << TPageCase{"Split chapters", [](TFrm_mrv &) { FeatureBar->OpenSplitChaps(); },
                   {"BiB_SplitChaps_Split", "BiB_SplitChaps_Split_Exit", "BiB_SplitChaps_Exit"}};
    p << TPageCase{"OGG", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_OGG")(w);
                       click(w, "SpB_mV_CtrlBa_AVCHD_OGG_new");
                   }, {}};
    p << TPageCase{"multiAVCHD", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_AVCHD")(w);
                       click(w, "SpB_mV_CtrlBa_AVCHD_OGG_new");
                   }, {}};
    p << TPageCase{"Converter", editor("SpB_Sidebar_chapters", "SpB_mV_ChapEditsBa_Converter"), {}};
    p << TPageCase{"Database", editor("SpB_Sidebar_database", nullptr), {"BiB_DB_Login", "BiB_DB_Login_NewAccount"}};
    p << TPageCase{"Blu-ray", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_Disk2mkv", nullptr)(w);
                       Disc2mkvBar->SelectTool(QStringLiteral("SpB_D2mkvBar_Bluray"));
                   }, {"SpB_D2m_BD_Start", "SpB_D2m_BD_Reset"}};
    p << TPageCase{"DVD", [](TFrm_mrv &) { Disc2mkvBar->SelectTool(QStringLiteral("SpB_D2mkvBar_DVD")); },
                   {"SpB_D2m_DVD_Start", "SpB_D2m_DVD_Reset"}};
    p << TPageCase{"Tags", [=](TFrm_mrv &w) {
                       editor("SpB_Sidebar_Matroska", nullptr)(w);
                       MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Tags"));
                   }, {}};
    p << TPageCase{"Menu", [](TFrm_mrv &) { MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_Menu")); }, {}};
    p << TPageCase{"Multi-MKV", [](TFrm_mrv &) { MkEditsBar->SelectTool(QStringLiteral("SpB_MToolBar_MultiMKV")); },
                   {"SpB_MT_MultiMKV_Create"}};
    return p;
}

class LayoutTest : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        config = testsupport::makeTempDir(QStringLiteral("layout"));
        testsupport::writeFile(config + QStringLiteral("/Morvane.ini"),
                               QStringLiteral("[Morvane]\nLanguage=%1\n").arg(QLatin1String(GetParam())).toUtf8());
    }
    void TearDown() override { SetLanguage(QStringLiteral("eng_def")); }
    QString config;
};

} // namespace

TEST_P(LayoutTest, NothingCutAtTheFirstSize)
{
    apptest::runProgram(config, [](TFrm_mrv &w) {
        ASSERT_EQ(LanguageName(), QLatin1String(GetParam()));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ASSERT_EQ(w.size(), QSize(990, 620));
        auto check = [&w](const QString &where) {
            settle(w);
            const QStringList cut = cutCaptions(&w);
            EXPECT_TRUE(cut.isEmpty()) << where.toStdString() << ":\n" << cut.join(QLatin1Char('\n')).toStdString();
        };
        // Each page of the page controls shown inside a page (not the tabs of open files).
        auto subPages = [&](const QString &where) {
            const QStringList files = {QStringLiteral("PgC_ChapsMatroska"), QStringLiteral("PgC_ChapsOGG"),
                                       QStringLiteral("PgC_ChapsAVCHD"), QStringLiteral("PgC_MT_Edit_Tags"),
                                       QStringLiteral("PgC_ChapSettings"), QStringLiteral("PgC_mrv"),
                                       QStringLiteral("PgC_Settings")};
            for (QTabWidget *pc : w.findChildren<QTabWidget *>()) {
                if (!pc->isVisible() || files.contains(pc->objectName()))
                    continue;
                const int current = pc->currentIndex();
                for (int i = 0; i < pc->count(); ++i) {
                    if (!pc->isTabVisible(i))
                        continue;
                    pc->setCurrentIndex(i);
                    check(where + QStringLiteral(" / ") + pc->widget(i)->objectName() + QLatin1Char(' ') + pc->tabText(i));
                }
                pc->setCurrentIndex(current);
            }
        };
        for (const TPageCase &page : pages()) {
            page.Show(w);
            check(QString::fromLatin1(page.Name));
            for (const QString &b : page.MainButtons)
                EXPECT_TRUE(wholeInView(w.Component<QWidget>(b))) << page.Name << ": " << b.toStdString() << " is out of view";
            subPages(QString::fromLatin1(page.Name));
        }
        // The database page's other pages, shown after a log-in.
        TPageControl *database = w.Pages().Database.PgC_DataBase;
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_database"));
        for (int i = 0; i < database->count(); ++i) {
            database->setCurrentIndex(i);
            check(QStringLiteral("database ") + database->widget(i)->objectName());
        }
        database->setCurrentIndex(0);
        // Every settings page and its inner pages.
        ASSERT_TRUE(Features().Settings);
        Features().Settings->OpenSettingsTab();
        TPageControl *settings = w.Pages().Settings.PgC_Settings;
        for (int i = 0; i < settings->count(); ++i) {
            settings->setCurrentIndex(i);
            check(QStringLiteral("settings page ") + settings->widget(i)->objectName());
            subPages(QStringLiteral("settings page ") + settings->widget(i)->objectName());
        }
        w.close();
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, LayoutTest, ::testing::Values("eng_def", "ger_def"));
