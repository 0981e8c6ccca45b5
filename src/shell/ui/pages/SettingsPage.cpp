/*
 * Builds the widgets of the settings page in one pass: a narrow column on the left with the tree
 * and the back button, then a page control on the right with its sheets. Three of the sheets get a
 * page control of their own, filled by the lambda sub. The builder keeps the controls in its
 * registry, and the last step reads them from there into the returned set. The name strings used
 * here therefore have to agree with the rows of SETTINGS_PAGE_CONTROLS.
 */
#include "SettingsPage.h"

#include "base/Texts.h"
#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>

TSettingsPageControls BuildSettingsPage(TPageBuilder &b, TTabSheet *page)
{
    // Gives the page its layout first, because page->layout() is used just below to add nav.
    TPageBuilder::HBox(page);
    auto *nav = new QWidget;
    nav->setFixedWidth(200);
    page->layout()->addWidget(nav);
    TPageBuilder::VBox(nav);
    b.Tree(nav, QStringLiteral("VST_Settings"))->setHeaderHidden(true);
    TPanel *back = b.Panel(nav, QStringLiteral("Pan_mrv_Settings_BacktoEditor"));
    back->setFixedHeight(40);
    TPageBuilder::VBox(back);
    b.SpeedButton(back, QStringLiteral("SpB_mrv_Settings_BacktoEditor"), QIcon());

    TPageControl *set = b.PageControl(page, QStringLiteral("PgC_Settings"));
    // Puts a nested page control on sheet p and adds one page for each name, in list order.
    auto sub = [&](TTabSheet *p, const QString &pcName, const QStringList &pages) {
        TPageBuilder::VBox(p);
        TPageControl *pc = b.PageControl(p, pcName);
        for (const QString &n : pages)
            b.Page(pc, n);
    };
    b.Page(set, QStringLiteral("TaS_Set_GUI"));
    b.Page(set, QStringLiteral("TaS_Set_GUI_XBars"));
    sub(b.Page(set, QStringLiteral("TaS_Set_GUI_OftenSelections")), QStringLiteral("PgC_Set_GUI_OftSelect"),
        {QStringLiteral("TaS_Set_GUI_OftSelect_Lng"), QStringLiteral("TaS_Set_GUI_OftSelect_Regions")});
    sub(b.Page(set, QStringLiteral("TaS_Set_GUI_Hotkeys")), QStringLiteral("PgC_Set_GUI_Hotkeys"),
        {QStringLiteral("TaS_Set_GUI_HKs_GlobalGUI"), QStringLiteral("TaS_Set_GUI_HKs_Comps")});
    b.Page(set, QStringLiteral("TaS_Set_ChapEdits"));
    b.Page(set, QStringLiteral("TaS_Set_ChapMatroska"));
    b.Page(set, QStringLiteral("TaS_Set_ChapOGG"));
    b.Page(set, QStringLiteral("TaS_Set_ChapAVCHD"));
    b.Page(set, QStringLiteral("TaS_Set_Database"));
    sub(b.Page(set, QStringLiteral("TaS_Set_Disc2mkv")), QStringLiteral("PgC_Set_Disc2mkv"),
        {QStringLiteral("TaS_Set_Disc2mkv_Bluray"), QStringLiteral("TaS_Set_Disc2mkv_DVD"),
         QStringLiteral("TaS_Set_Disc2mkv_Attachments")});
    b.Page(set, QStringLiteral("TaS_Set_MkT_Tags"));
    b.Page(set, QStringLiteral("TaS_Set_MkT_Menu"));
    b.Page(set, QStringLiteral("TaS_Set_MkT_MultiMKV"));
    b.Page(set, QStringLiteral("TaS_Set_ExternTools"));
    // Binding reads the registry, so it has to stay after the last control is made.
    return BoundControls<TSettingsPageControls>(b.Registry());
}
