/*
 * Builds the Matroska tools page as a tool bar with three tool panels below it in one vertical
 * layout. Each tool has its own helper; the tags editor is left visible, while the menu and
 * multiple-MKV panels are hidden at the end of their helpers, so they take no room at first. The
 * helpers return nothing: they share the builder's registry, and BuildMkToolsPage binds the whole
 * set from it after the last helper has run.
 */
#include "MkToolsPage.h"
#include "shell/ui/ControlServicesUi.h"

#include "base/Texts.h"
#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>

namespace {
// The one tool helper that does not hide its panel, so the tags editor is what the page shows at
// first.
void buildTagsEditor(TPageBuilder &b, QWidget *parent)
{
    TPanel *editors = b.Panel(parent, QStringLiteral("Pan_MT_Editors"));
    TPageBuilder::VBox(editors);
    b.Bar(editors, QStringLiteral("Pan_MT_Filebar_down"), QStringLiteral("Pan_MT_Filebar"),
          QStringLiteral("Btn_Focus_MT_FiBa"),
          {{QStringLiteral("SpB_MT_FiBa_OpenFiles"), 21, LangComponentText(347)},
           {QStringLiteral("SpB_MT_FiBa_OpenFolder"), 47, LangComponentText(343)},
           {QStringLiteral("SpB_MT_FiBa_FileSaveAs"), 21, LangComponentText(349)},
           {QStringLiteral("SpB_MT_FiBa_FileSave"), 21, LangComponentText(350)}},
          b.ImL32(), Qt::Horizontal, 50, 0, 46, true);
    // These buttons carry no text of their own, and the last argument is false, where the bars
    // with texts pass true.
    b.Bar(editors, QStringLiteral("Pan_MT_Ctrlbar_down"), QStringLiteral("Pan_MT_Ctrlbar_Tags"),
          QStringLiteral("Btn_Focus_MT_CtrlBa"),
          {{QStringLiteral("SpB_MT_Ctrlbar_Tags_New"), 21, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Add"), 28, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Tag"), 29, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_SimpleTag"), 30, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_SubSimpleTag"), 22, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_UpDown"), 31, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Copy"), 32, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Duplicate"), 26, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Delete"), 27, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Play"), 58, {}},
           {QStringLiteral("SpB_MT_Ctrlbar_Tags_Settings"), 46, {}}},
          b.ImL32(), Qt::Horizontal, 46, 42, 42, false);
    // The horizontal layout puts the tag tabs on the left and the settings on the right.
    TPanel *area = b.Panel(editors, QStringLiteral("Pan_MT_Editors_PgCs"));
    TPageBuilder::HBox(area);
    // As the chapter editors' tab rows: it takes dragged tabs, files go on to the window.
    TPageControl *tags = b.PageControl(area, QStringLiteral("PgC_MT_Edit_Tags"));
    tags->SetTabDragOnly(true);
    // A Qt widget refuses drops by default, so without this the dragged tabs would not reach it.
    tags->setAcceptDrops(true);
    TPageControl *settings = b.PageControl(area, QStringLiteral("PgC_MT_Edit_Settings"));
    // With the settings held at 430 pixels, a change in the window's width goes to the tag tabs
    // alone.
    settings->setFixedWidth(430);
    b.Page(settings, QStringLiteral("TaS_MT_Edit_MkTags"));
    TTabSheet *profiles = b.Page(settings, QStringLiteral("TaS_MT_Edit_MTProfiles"));
    TPageBuilder::VBox(profiles);
    TPanel *start = b.Panel(profiles, QStringLiteral("Pan_MkTagsProfilesStart"));
    // The layout has to exist before the button is made: the alignment call below goes through
    // start->layout(), which would otherwise be null.
    TPageBuilder::VBox(start);
    TSpeedButton *activate = b.SpeedButton(start, QStringLiteral("SpB_MkTagsProfilesStart"),
                                           QIcon::fromTheme(QStringLiteral("media-playback-start")), LangComponentText(879));
    // A tool button shows just its icon by default; this brings the caption out beside it.
    activate->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The text passed at creation is the one of that moment. Tying the caption, and then the hint,
    // to the same id 879 lets both follow a change of language.
    SetLanguageText(activate, TLanguageTextSlot::Caption, 'c', 879);
    SetLanguageText(activate, TLanguageTextSlot::Hint, 'c', 879);
    // Works only on a widget already in this layout. It keeps the button at its own size, centred
    // at the top, on a page that may be much taller.
    start->layout()->setAlignment(activate, Qt::AlignHCenter | Qt::AlignTop);
}

// The negative icon numbers are special values to TPageBuilder::ButtonRow and not places in the
// 32-pixel list.
void buildMenuTool(TPageBuilder &b, QWidget *parent)
{
    TPanel *menu = b.Panel(parent, QStringLiteral("Pan_MT_Menu"));
    TPageBuilder::VBox(menu);
    b.ButtonRow(menu, QStringLiteral("Pan_MT_Menu_CtrlBar"),
                {{QStringLiteral("SpB_MT_MenuReset"), -3, {}},
                 {QStringLiteral("SpB_MT_MenuMainMkFile"), 63, {}},
                 {QStringLiteral("SpB_MT_MenuAddEdition"), 64, {}},
                 {QStringLiteral("SpB_MT_MenuAddFile"), 65, {}},
                 {QStringLiteral("SpB_MT_MenuPlay"), 58, {}},
                 {QStringLiteral("SpB_MT_MenuStart"), -4, {}}},
                b.ImL32(), 42);
    TPageControl *links = b.PageControl(menu, QStringLiteral("PgC_MT_MenuLinkings"));
    b.Page(links, QStringLiteral("TaS_MT_MenuHard"));
    b.Page(links, QStringLiteral("TaS_MT_MenuMedSimple"));
    b.Page(links, QStringLiteral("TaS_MT_MenuMedMenu"));
    // An explicit hide outlasts the showing of the parent, so the panel stays away until something
    // shows it by itself.
    menu->hide();
}

void buildMultiMkvTool(TPageBuilder &b, QWidget *parent)
{
    TPanel *multi = b.Panel(parent, QStringLiteral("Pan_MT_MultiMKV"));
    TPageBuilder::VBox(multi);
    b.ButtonRow(multi, QStringLiteral("Pan_MT_MultiMKV_CtrlBar"),
                {{QStringLiteral("SpB_MT_MultiMKVReset"), -3, {}},
                 {QStringLiteral("SpB_MT_MultiMKV_Undo"), 69, {}},
                 {QStringLiteral("SpB_MT_MultiMKV_Join"), 52, {}},
                 {QStringLiteral("SpB_MT_MultiMKVAddEdition"), 64, {}},
                 {QStringLiteral("SpB_MT_MultiMKVAddPart"), 65, {}},
                 {QStringLiteral("SpB_MT_MultiMKVPlay"), 58, {}},
                 {QStringLiteral("SpB_MT_MultiMKVStart"), -4, {}}},
                b.ImL32(), 42);
    // Made empty: the panel is only registered here, to be filled later through the control set.
    b.Panel(multi, QStringLiteral("Pan_MT_MultiMKV_EditionsSplit"));
    multi->hide();
}
} // namespace

TMkToolsPageControls BuildMkToolsPage(TPageBuilder &b, TTabSheet *page)
{
    TPageBuilder::VBox(page);
    // The bar must come before the loop below, which fetches two of its buttons from the registry
    // by name. The loop repeats the ids 246 and 795 given here, so a changed id has to be changed
    // in both places.
    b.Bar(page, QStringLiteral("Pan_MToolBar_down"), QStringLiteral("Pan_MToolBar"),
          QStringLiteral("Btn_Focus_MToolBar"),
          {{QStringLiteral("SpB_MToolBar_Tags"), 53, LangComponentText(246)},
           {QStringLiteral("SpB_MToolBar_Menu"), 54, LangComponentText(355)},
           {QStringLiteral("SpB_MToolBar_MultiMKV"), 118, LangComponentText(795)}},
          b.ImL16(), Qt::Horizontal, 24, 200, 20, true);
    // Captions outside the caption map follow the language all the same.
    for (const auto &[name, id] : {std::pair{"SpB_MToolBar_Tags", 246}, std::pair{"SpB_MToolBar_MultiMKV", 795}})
        SetLanguageText(b.Registry().Get<QWidget>(QString::fromLatin1(name)), TLanguageTextSlot::Caption, 'c', id);
    // The order of these calls is the order of the panels in the page's layout, under the tool
    // bar.
    buildTagsEditor(b, page);
    buildMenuTool(b, page);
    buildMultiMkvTool(b, page);
    return BoundControls<TMkToolsPageControls>(b.Registry());
}
