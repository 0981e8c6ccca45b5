// The Matroska chapter panel in the assembled window at its first size (990 x 620): the Tab key
// stops only at controls the user sees, the favourites button has its icon, and the chapter UID
// field shows a UID's twenty digits.
#include "ProgramRunner.h"
#include "common/TestSupport.h"
#include "shell/Bars.h"
#include "shell/ui/Controls.h"

#include <QApplication>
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
