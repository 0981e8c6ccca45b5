// The disc pages in the assembled window: entering a control with the focus or the mouse shows
// its help in the status line, on the Blu-ray page as on the DVD page.
#include "ProgramRunner.h"
#include "base/Texts.h"
#include "common/TestSupport.h"
#include "shell/Bars.h"
#include "shell/StatusBar.h"
#include "shell/ui/Controls.h"

#include <QApplication>
#include <QEnterEvent>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace {

struct THelpCase
{
    const char *Tool;    // the disc bar's button of the page
    const char *Control;
    bool Mouse;          // entered with the mouse, else with the focus
    int Dialog;          // the dialog text shown, else
    int Help;            // the help text
};

} // namespace

TEST(DiscPagesHelp, EnteringAControlShowsItsHelp)
{
    const THelpCase cases[] = {
        {"SpB_D2mkvBar_DVD", "SpB_D2m_DVD_Start", false, 109, 0},
        {"SpB_D2mkvBar_DVD", "LaE_D2m_DVD_PathTarget", false, 0, 212},
        {"SpB_D2mkvBar_DVD", "ChB_D2m_DVD_FileNameAsSubFolder", false, 0, 210},
        {"SpB_D2mkvBar_DVD", "Lbl_D2m_DVD_Settings_Track_Lng", true, 0, 266},
        {"SpB_D2mkvBar_Bluray", "SpB_D2m_BD_PathBD", false, 184, 0},
        {"SpB_D2mkvBar_Bluray", "SpB_D2m_BD_Start", false, 186, 0},
        {"SpB_D2mkvBar_Bluray", "SpB_D2m_BD_Reset", false, 191, 0},
        {"SpB_D2mkvBar_Bluray", "LaE_D2m_BD_PathTarget", false, 0, 211},
        {"SpB_D2mkvBar_Bluray", "ChB_D2m_BD_TrackEditing", false, 0, 128},
        {"SpB_D2mkvBar_Bluray", "ChB_D2m_BD_FileNameAsSubFolder", false, 0, 210},
        {"SpB_D2mkvBar_Bluray", "Lbl_D2m_BD_Settings_Track_Lng", true, 0, 266},
    };
    const QString config = testsupport::makeTempDir(QStringLiteral("dischelp"));
    apptest::runProgram(config, [&cases](TFrm_mrv &w) {
        w.show();
        SideBar->SelectPage(QStringLiteral("SpB_Sidebar_Disk2mkv"));
        const bool helpWas = ShowHelpStB;
        ShowHelpStB = true;
        for (const char *lang : {"eng_def", "ger_def"}) {
            SetLanguage(QString::fromLatin1(lang));
            for (const THelpCase &c : cases) {
                SCOPED_TRACE(std::string(lang) + " " + c.Control);
                Disc2mkvBar->SelectTool(QString::fromLatin1(c.Tool));
                auto *control = w.Component<QWidget>(QString::fromLatin1(c.Control));
                ASSERT_TRUE(control);
                SetStatusText(StatusColorIdle, QString());
                if (c.Mouse) {
                    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
                    QApplication::sendEvent(control, &enter);
                } else {
                    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
                    QApplication::sendEvent(control, &focus);
                }
                const QString expected = c.Dialog ? LangDialogText(c.Dialog) : LangHelpText(c.Help);
                ASSERT_FALSE(expected.isEmpty());
                EXPECT_EQ(StatusText(), expected);
            }
        }
        SetLanguage(QStringLiteral("eng_def"));
        ShowHelpStB = helpWas;
        w.close();
    });
}
