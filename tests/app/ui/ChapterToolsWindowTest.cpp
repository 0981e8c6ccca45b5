// The chapter tools in the assembled window: a media file dropped on the multiple chapters
// tool's movie duration (or its label) reaches the drop handler and sets the duration from the
// file's play time instead of being pasted into the edit as a URL.
#include "ProgramRunner.h"

#include "app/RegisterFeatures.h"
#include "common/TestSupport.h"
#include "common/ToolsTestMedia.h"
#include "editors/EditorsInterface.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using apptest::runProgram;

} // namespace

TEST(ChapterToolsWindow, FileDroppedOnTheMovieDurationSetsItsPlayTime)
{
    const QString video = toolmedia::videoMkv();
    if (video.isEmpty())
        GTEST_SKIP() << "ffmpeg or mkvmerge missing";
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    runProgram(config.path(), [&](TFrm_mrv &w) {
        w.resize(1400, 950);
        w.show();
        ASSERT_TRUE(Features().OGG);
        Features().OGG->ActivateEditor();
        Features().OGG->AddOGGTab(false);
        EventHandlers().Call(QStringLiteral("FeatBa_SpBMultiChapsClick"));
        ASSERT_EQ(ActiveFeatureTool, ftMultiChaps);
        w.Component<QRadioButton>(QStringLiteral("RaB_MultiChaps_Depend"))->click();
        auto *movie = w.Component<QLineEdit>(QStringLiteral("LaE_MultiChaps_Depend_TimeMovie"));
        ASSERT_TRUE(movie->isEnabled());
        movie->setText(QStringLiteral("02:00:00.000000000"));
        QApplication::processEvents(); // lay the shown page out
        ASSERT_TRUE(movie->isVisible());

        // The edit leaves drops to the window; the label stands for its edit.
        EXPECT_FALSE(movie->acceptDrops());
        QLabel *label = nullptr;
        for (QLabel *l : movie->parentWidget()->findChildren<QLabel *>())
            if (l->buddy() == movie)
                label = l;
        ASSERT_TRUE(label);
        EXPECT_EQ(w.DropTargetAt(label->mapTo(&w, label->rect().center())).Name, movie->objectName());
        const TDropTarget target = w.DropTargetAt(movie->mapTo(&w, movie->rect().center()));
        EXPECT_EQ(target.Name, movie->objectName());

        w.FormDropFiles({video}, target);
        // The test file plays for about one second.
        EXPECT_TRUE(movie->text().startsWith(QStringLiteral("00:00:01")) || movie->text().startsWith(QStringLiteral("00:00:00.9")))
            << movie->text().toStdString();
        EXPECT_EQ(ActiveFeatureTool, ftMultiChaps);
    });
}
