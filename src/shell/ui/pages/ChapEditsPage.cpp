/*
 * Builds the chapter page and returns its controls in one struct. A bar lies above a splitter,
 * with the control bar and the chapter editors on the left and the file bar, feature bar and
 * settings pages on the right. Controls made through the builder carry a name, and by that name
 * the registry finds them again, here and in the final binding, so a changed name must be changed
 * wherever it is looked up. The page starts in its Matroska state, and nothing is connected to the
 * buttons here.
 */
#include "ChapEditsPage.h"

#include "base/Texts.h"
#include "shell/ui/PageBuilder.h"

#include <QBoxLayout>
#include <QSplitter>

namespace {
void buildControlBar(TPageBuilder &b, QWidget *parent)
{
    TPanel *frame = b.Panel(parent, QStringLiteral("Pan_mV_Controllbar_down"));
    // The margins of 2 leave 426 by 86 inside, enough for two rows of 42, which make 84.
    frame->setFixedSize(430, 90);
    QBoxLayout *fl = TPageBuilder::VBox(frame);
    fl->setContentsMargins(2, 2, 2, 2);
    TImageList *im = b.ImL32();

    // Matroska: two rows, the new button spans both.
    TPanel *xml = b.Panel(frame, QStringLiteral("Pan_mV_Controllbar_XML"));
    QBoxLayout *xl = TPageBuilder::HBox(xml);
    // Puts a button into a panel of its own, named "Pan_" plus the button's name. The panel has
    // the fixed size and the button expands to fill it, so h alone decides the button's height.
    auto hold = [&](QWidget *row, const QString &name, int image, int h) {
        TPanel *p = b.Panel(row, QStringLiteral("Pan_") + name);
        p->setFixedSize(42, h);
        TPageBuilder::VBox(p);
        TSpeedButton *sb = b.SpeedButton(p, name, im->Icon(image));
        sb->setIconSize(QSize(32, 32));
        sb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    };
    // 84 is twice the 42 of a row, so this button is as high as both rows together.
    hold(xml, QStringLiteral("SpB_mV_CtrlBa_XML_new"), 21, 84);
    auto *rows = new QWidget;
    xl->addWidget(rows);
    QBoxLayout *rl = TPageBuilder::VBox(rows);
    auto *upper = new QWidget;
    auto *lower = new QWidget;
    rl->addWidget(upper);
    rl->addWidget(lower);
    // Both rows need their layout before the loops below fill them, and the casts for addStretch
    // rely on it being a box layout.
    TPageBuilder::HBox(upper);
    TPageBuilder::HBox(lower);
    // Each entry is a button name and its image number in the 32 pixel list. Entry n of this list
    // stands above entry n of the next, as with addFirst over addLast, so an entry added to one
    // list alone shifts the later pairs apart.
    const QList<QPair<const char *, int>> up = {
        {"SpB_mV_CtrlBa_XML_Edition_addFirst", 38}, {"SpB_mV_CtrlBa_XML_Edition_addBefore", 40},
        {"SpB_mV_CtrlBa_XML_up", 24},              {"SpB_mV_CtrlBa_XML_Chap_addFirst", 42},
        {"SpB_mV_CtrlBa_XML_Chap_addBefor", 44},   {"SpB_mV_CtrlBa_XML_Chap_addSubFirst", 23},
        {"SpB_mV_CtrlBa_XML_Copy", 32},            {"SpB_mV_CtrlBa_XML_Tags", 35}};
    const QList<QPair<const char *, int>> down = {
        {"SpB_mV_CtrlBa_XML_Edition_addLast", 39}, {"SpB_mV_CtrlBa_XML_Edition_addAfter", 41},
        {"SpB_mV_CtrlBa_XML_down", 25},            {"SpB_mV_CtrlBa_XML_Chap_addLast", 43},
        {"SpB_mV_CtrlBa_XML_Chap_addAfter", 45},   {"SpB_mV_CtrlBa_XML_Chap_addSubLast", 22},
        {"SpB_mV_CtrlBa_XML_Duplicate", 26},       {"SpB_mV_CtrlBa_XML_del", 27}};
    for (const auto &e : up)
        hold(upper, QString::fromLatin1(e.first), e.second, 42);
    for (const auto &e : down)
        hold(lower, QString::fromLatin1(e.first), e.second, 42);
    // Eight buttons of 42 take 336 and the new button another 42, which is 378 of the 426 inside.
    // The stretch takes up what is left, so the buttons stay together at the left.
    static_cast<QBoxLayout *>(upper->layout())->addStretch(1);
    static_cast<QBoxLayout *>(lower->layout())->addStretch(1);

    // OGG and AVCHD: one row; shown instead of the Matroska rows for those editors.
    TPanel *ogg = b.Panel(frame, QStringLiteral("Pan_mV_Controllbar_AVCHD_OGG"));
    TPageBuilder::HBox(ogg);
    const QList<QPair<const char *, int>> one = {
        {"SpB_mV_CtrlBa_AVCHD_OGG_new", -1},     {"SpB_mV_CtrlBa_AVCHD_OGG_addFirst", 42},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addLast", 43}, {"SpB_mV_CtrlBa_AVCHD_OGG_addBefore", 44},
        {"SpB_mV_CtrlBa_AVCHD_OGG_addAfter", 45}, {"SpB_mV_CtrlBa_AVCHD_OGG_up", 24},
        {"SpB_mV_CtrlBa_AVCHD_OGG_down", 25},    {"SpB_mV_CtrlBa_AVCHD_OGG_copy", 26},
        {"SpB_mV_CtrlBa_AVCHD_OGG_del", 27}};
    for (const auto &e : one)
        hold(ogg, QString::fromLatin1(e.first), e.second, 42);
    static_cast<QBoxLayout *>(ogg->layout())->addStretch(1);
    // Starts hidden because the Matroska editor is the one shown first.
    ogg->hide();

    b.FocusButton(frame, QStringLiteral("Btn_Focus_CtrlBa"));
}

void buildChapterSettings(TPageBuilder &b, QWidget *parent)
{
    TPageControl *set = b.PageControl(parent, QStringLiteral("PgC_ChapSettings"));
    TTabSheet *mk = b.Page(set, QStringLiteral("TaS_ChapSet_Matroska"), TLangText::Component(12));
    // The Matroska page holds a second page control, and this layout makes it fill the page.
    TPageBuilder::VBox(mk);
    TPageControl *chap = b.PageControl(mk, QStringLiteral("PgC_ChapSet_Matroska_Chapter"));
    b.Page(chap, QStringLiteral("TaS_ChapSet_Matroska_ChapterMain"));
    b.Page(chap, QStringLiteral("TaS_ChapSet_Matroska_ChapterTrackUIDs"));
    b.Page(chap, QStringLiteral("TaS_ChapSet_Matroska_ChapterProcess"));
    b.Page(chap, QStringLiteral("TaS_ChapSet_Matroska_ChapterComments"));
    b.Page(set, QStringLiteral("TaS_ChapSet_AVCHD"), TLangText::Component(14));
    b.Page(set, QStringLiteral("TaS_ChapSet_OGG"), TLangText::Component(13));
    b.Page(set, QStringLiteral("TaS_ChapSet_Converter"), TLangText::Component(11));
    // The chapter tools' pages: their tabs show only while the tool is open.
    for (const char *tool : {"TaS_ChapSet_MultiChaps", "TaS_ChapSet_Naming", "TaS_ChapSet_TimeEdit",
                             "TaS_ChapSet_SplitChaps"}) {
        b.Page(set, QString::fromLatin1(tool));
        // The page just added is the last one, so this has to follow its Page call directly. Four
        // pages come before the tools, which puts the first tool at index 4.
        set->setTabVisible(set->count() - 1, false);
    }
}
} // namespace

TChapEditsPageControls BuildChapEditsPage(TPageBuilder &b, TTabSheet *page)
{
    TPageBuilder::VBox(page);
    // The text numbers 12, 13, 14 and 11 are also those of the settings tabs, so a button and its
    // tab take their wording from the same entries.
    b.Bar(page, QStringLiteral("Pan_mV_ChapEditsbar_down"), QStringLiteral("Pan_mV_ChapEditsbar"),
          QStringLiteral("Btn_Focus_ChapEditsBa"),
          {{QStringLiteral("SpB_mV_ChapEditsBa_Matroska"), 0, LangComponentText(12)},
           {QStringLiteral("SpB_mV_ChapEditsBa_OGG"), 1, LangComponentText(13)},
           {QStringLiteral("SpB_mV_ChapEditsBa_AVCHD"), 2, LangComponentText(14)},
           {QStringLiteral("SpB_mV_ChapEditsBa_Converter"), 3, LangComponentText(11)}},
          b.ImL16(), Qt::Horizontal, 24, 120, 20, true);

    QSplitter *split = b.Splitter(page, QStringLiteral("Spl_ChapEdits"), Qt::Horizontal);

    auto *left = new QWidget;
    split->addWidget(left);
    TPageBuilder::VBox(left);
    buildControlBar(b, left);
    TPanel *editors = b.Panel(left, QStringLiteral("Pan_ChapEdits"));
    editors->setMinimumWidth(426);
    TPageBuilder::VBox(editors);
    // The three editors share one place in the panel and all start hidden; their tabs can be moved
    // by dragging.
    for (const char *name : {"PgC_ChapsMatroska", "PgC_ChapsOGG", "PgC_ChapsAVCHD"}) {
        TPageControl *pc = b.PageControl(editors, QString::fromLatin1(name));
        pc->setMovable(true);
        pc->SetTabDragOnly(true);
        pc->setAcceptDrops(true);
        pc->hide();
    }
    // Made apart from the loop because it gets no setMovable call and passes false as a further
    // argument.
    TPageControl *conv = b.PageControl(editors, QStringLiteral("PgC_ChapsConverter"), false);
    conv->SetTabDragOnly(true);
    conv->setAcceptDrops(true);
    conv->hide();
    // The loop keeps no pointers, so the control is fetched by its name. It is the only one of the
    // four editors shown at the start.
    b.Registry().Get<TPageControl>(QStringLiteral("PgC_ChapsMatroska"))->show();

    auto *right = new QWidget;
    split->addWidget(right);
    TPageBuilder::VBox(right);
    b.Bar(right, QStringLiteral("Pan_mV_Filebar_down"), QStringLiteral("Pan_mV_Filebar"),
          QStringLiteral("Btn_Focus_FiBa"),
          {{QStringLiteral("SpB_mV_FiBa_Open_Files"), 0, LangComponentText(347)},
           {QStringLiteral("SpB_mV_FiBa_Open_DiskFolder"), 1, LangComponentText(344)},
           {QStringLiteral("SpB_mV_FiBa_Files_save_as"), 2, LangComponentText(349)},
           {QStringLiteral("SpB_mV_FiBa_Files_save"), 2, LangComponentText(350)}},
          b.ImL32(), Qt::Horizontal, 50, 0, 46, true);
    b.Bar(right, QStringLiteral("Pan_mV_Featurebar_down"), QStringLiteral("Pan_mV_Featurebar"),
          QStringLiteral("Btn_Focus_FeatBa"),
          {{QStringLiteral("SpB_mV_FeatBa_MultiChaps"), 11, {}},
           {QStringLiteral("SpB_mV_FeatBa_ChapNaming"), 10, {}},
           {QStringLiteral("SpB_mV_FeatBa_ChapTimeEdit"), 12, {}},
           {QStringLiteral("SpB_mV_FeatBa_ChapSplit"), 57, {}},
           {QStringLiteral("SpB_mV_FeatBa_SourceFPS"), 14, {}},
           {QStringLiteral("SpB_mV_FeatBa_DiskOption"), 1, {}},
           {QStringLiteral("SpB_mV_FeatBa_Settings"), 46, {}}},
          b.ImL32(), Qt::Horizontal, 40, 36, 36, false);
    // The video-play button sits at the right end of the feature bar.
    auto *featureBar = b.Registry().Get<TPanel>(QStringLiteral("Pan_mV_Featurebar"));
    // Needs the feature bar to exist already, since the panel is looked up by the name that the
    // Bar call gave it.
    TPanel *play = b.Panel(featureBar, QStringLiteral("Pan_SpB_mV_FeatBa_VideoPlay"));
    // 36 pixels leave 2 on each side of the 32 pixel icon.
    play->setFixedSize(36, 36);
    TPageBuilder::VBox(play);
    TSpeedButton *playButton = b.SpeedButton(play, QStringLiteral("SpB_mV_FeatBa_VideoPlay"), b.ImL32()->Icon(58));
    playButton->setIconSize(QSize(32, 32));
    buildChapterSettings(b, right);

    // The sizes act as a ratio, with QSplitter sharing out the real width accordingly: 1972 pixels
    // would give about 852 and 1120, as far as minimum sizes allow.
    split->setSizes({426, 560});
    // The field panel keeps the width it has; what the window gains goes to the chapter trees.
    split->setStretchFactor(0, 1);
    // The indexes follow the order of addWidget, 0 for the left side and 1 for the right, so both
    // sides must be in the splitter by now.
    split->setStretchFactor(1, 0);
    // Binding comes last, when all the named controls are in the registry.
    return BoundControls<TChapEditsPageControls>(b.Registry());
}
