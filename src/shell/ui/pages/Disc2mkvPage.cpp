/*
 * Builds the page in two levels: a bar to pick the disc kind, and below it a page control with one
 * page per kind. BuildDisc2mkvPage makes the outer level and calls buildDiscPage once for BD and
 * once for DVD, handing over the buttons and log pages that differ. The widget pointers are mostly
 * dropped on the way, because the builder's registry keeps the controls by name. The set is bound
 * from that registry, so binding has to stay the last step.
 */
#include "Disc2mkvPage.h"

#include "base/Texts.h"
#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>

namespace {
// One disc kind's page: its control bar over the information and log pages.
void buildDiscPage(TPageBuilder &b, TTabSheet *page, const QString &kind,
                   const QList<TBarButton> &buttons, const QStringList &logPages)
{
    TPageBuilder::VBox(page);
    // The kind is part of the control names: "BD" gives Pan_D2m_BD_CtrlBar here and
    // PgC_D2m_BD_InfoLog below. Both must match entries in DISC2MKV_PAGE_CONTROLS, so a new kind
    // needs its own entries there.
    b.ButtonRow(page, QStringLiteral("Pan_D2m_") + kind + QStringLiteral("_CtrlBar"), buttons, b.ImL32(), 42);
    TPageControl *info = b.PageControl(page, QStringLiteral("PgC_D2m_") + kind + QStringLiteral("_InfoLog"));
    // Every log page's caption shows whole, in any language: the row is as wide as its tabs
    // and the page side gives it that room.
    info->setUsesScrollButtons(false);
    // Qt's default elide mode depends on the style, so it is set outright and not left to the
    // platform.
    info->setElideMode(Qt::ElideNone);
    // The tabs stand in the order of the list.
    for (const QString &p : logPages)
        b.Page(info, p);
}
} // namespace

TDisc2mkvPageControls BuildDisc2mkvPage(TPageBuilder &b, TTabSheet *page)
{
    TPageBuilder::VBox(page);
    b.Bar(page, QStringLiteral("Pan_D2mkvBar_down"), QStringLiteral("Pan_D2mkvBar"),
          QStringLiteral("Btn_Focus_D2mkvBar"),
          {{QStringLiteral("SpB_D2mkvBar_Bluray"), 51, LangComponentText(512)},
           {QStringLiteral("SpB_D2mkvBar_DVD"), 40, LangComponentText(511)}},
          b.ImL16(), Qt::Horizontal, 24, 200, 20, true);
    TPageControl *discs = b.PageControl(page, QStringLiteral("PgC_Disc2mkv"));
    // -2 picks icon 0 of the 48-pixel list (see TPageBuilder::ButtonRow).
    buildDiscPage(b, b.Page(discs, QStringLiteral("TaS_D2m_BD")), QStringLiteral("BD"),
                  {{QStringLiteral("SpB_D2m_BD_Multi"), 52, {}},
                   {QStringLiteral("SpB_D2m_BD_RunBatch"), 54, {}},
                   {QStringLiteral("SpB_D2m_BD_MKV"), -2, {}},
                   {QStringLiteral("SpB_D2m_BD_UserExit"), 55, {}},
                   {QStringLiteral("SpB_D2m_BD_TitleProfiles"), -1, {}},
                   {QStringLiteral("SpB_D2m_BD_Cutting"), 13, {}},
                   {QStringLiteral("SpB_D2m_BD_AddSub"), 56, {}},
                   {QStringLiteral("SpB_D2m_BD_PlayOpen"), 58, {}}},
                  {QStringLiteral("TaS_D2m_BD_Info"), QStringLiteral("TaS_D2m_BD_Log"),
                   QStringLiteral("TaS_D2m_BD_LogMTX"), QStringLiteral("TaS_D2m_BD_LogEditTool"),
                   QStringLiteral("TaS_D2m_BD_LogBDS2S")});
    // The DVD row uses the same icon numbers in the same order as the BD row, but its first button
    // is named DemuxMulti, not Multi, and there are four log pages instead of five: it has no
    // LogEditTool page.
    buildDiscPage(b, b.Page(discs, QStringLiteral("TaS_D2m_DVD")), QStringLiteral("DVD"),
                  {{QStringLiteral("SpB_D2m_DVD_DemuxMulti"), 52, {}},
                   {QStringLiteral("SpB_D2m_DVD_RunBatch"), 54, {}},
                   {QStringLiteral("SpB_D2m_DVD_MKV"), -2, {}},
                   {QStringLiteral("SpB_D2m_DVD_UserExit"), 55, {}},
                   {QStringLiteral("SpB_D2m_DVD_TitleProfiles"), -1, {}},
                   {QStringLiteral("SpB_D2m_DVD_Cutting"), 13, {}},
                   {QStringLiteral("SpB_D2m_DVD_AddSub"), 56, {}},
                   {QStringLiteral("SpB_D2m_DVD_PlayOpen"), 58, {}}},
                  {QStringLiteral("TaS_D2m_DVD_Info"), QStringLiteral("TaS_D2m_DVD_Log"),
                   QStringLiteral("TaS_D2m_DVD_LogMTX"), QStringLiteral("TaS_D2m_DVD_LogBDS2S")});
    return BoundControls<TDisc2mkvPageControls>(b.Registry());
}
