/*
 * Builds the side bar through one call to the builder's Bar, then binds the registered controls
 * and dresses the four buttons. Binding has to follow Bar, since the buttons do not exist before
 * it.
 */
#include "Sidebar.h"

#include "base/Texts.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"

#include <QFont>
#include <QToolButton>

TSidebarControls BuildSidebar(TPageBuilder &b, QWidget *parent)
{
    // The order here is the order in which the buttons are passed to the bar.
    const QList<TBarButton> buttons = {
        {QStringLiteral("SpB_Sidebar_chapters"), -1, LangComponentText(1)},
        {QStringLiteral("SpB_Sidebar_database"), -1, LangComponentText(2)},
        {QStringLiteral("SpB_Sidebar_Disk2mkv"), -1, LangComponentText(3)},
        {QStringLiteral("SpB_Sidebar_Matroska"), -1, LangComponentText(4)},
    };
    b.Bar(parent, QStringLiteral("Pan_mrv_Sidebar_down"), QStringLiteral("Pan_mrv_Sidebar"),
          QStringLiteral("Btn_Focus_SiBa"), buttons, nullptr, Qt::Vertical, 100, 96, 84, true);
    const auto c = BoundControls<TSidebarControls>(b.Registry());
    // Icons stored with the buttons, above a bold caption.
    for (TSpeedButton *sb : {c.SpB_Sidebar_chapters, c.SpB_Sidebar_database, c.SpB_Sidebar_Disk2mkv,
                             c.SpB_Sidebar_Matroska}) {
        // The icon is looked up by object name, so renaming a button also changes its lookup key.
        sb->setIcon(ButtonIcon(sb->objectName()));
        sb->setIconSize(QSize(32, 32));
        QFont f = sb->font();
        f.setBold(true);
        sb->setFont(f);
    }
    return c;
}
