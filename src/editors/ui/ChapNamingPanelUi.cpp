/*
 * Builds the chapter naming page, moves values between its widgets and the TChapNaming options,
 * and routes the widgets' events to TChapNamingPanel. MakeChapNaming ties it together: it packs
 * the ways to the editors into callbacks, builds the page, creates the view and the panel, and
 * then calls Connect. Options reach the widgets through FillControls, with signals blocked, and
 * come back through the handlers that Connect registers by name. Widget names are therefore a
 * contract: the same strings serve for registration, for event binding and for telling senders
 * apart.
 */
#include "ChapNamingPanelUi.h"

#include "ChapToolSheets.h"

#include "MatroskaEditor.h"
#include "MatroskaEditorTools.h"
#include "OggEditorUi.h"

#include "base/Texts.h"
#include "ConverterPage.h"

#include "editors/AvchdEditor.h"
#include "editors/OggEditor.h"
#include "langtags/ui/LanguageCombos.h"
#include "shell/ControlServices.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/ui/KeyDispatchUi.h"
#include "shell/FileDialogs.h"
#include "settings/SettingsInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Icons.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The parent owns the widget in Qt's usual way. The name given here matters beyond this call,
// because BuildChapNamingPage ends by collecting its controls from the registry alone.
template <class T>
T *make(TComponentRegistry &r, const char *name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, QString::fromLatin1(name), kind);
    return w;
}

// The caption is given as a text number and attached with SetLanguageText, not set as a fixed
// string on the box.
QCheckBox *check(TComponentRegistry &r, const char *name, int text, QWidget *parent)
{
    auto *box = make<QCheckBox>(r, name, TComponentKind::CheckBox, parent);
    SetLanguageText(box, TLanguageTextSlot::Caption, TLangText::Component(text));
    return box;
}

// The height also decides the icon size, so callers choose between a large and a small button with
// one number.
QPushButton *button(TPageBuilder &b, const char *name, int text, int image, QWidget *parent, int height)
{
    auto *button = make<QPushButton>(b.Registry(), name, TComponentKind::BitButton, parent);
    // A text number of 0 leaves the button without a caption; the name list button uses this and
    // shows only its icon and hint.
    if (text > 0)
        SetLanguageText(button, TLanguageTextSlot::Caption, TLangText::Component(text));
    button->setIcon(b.ImL32()->Icon(image));
    // Heights above 36 get the 32 pixel icon: the action buttons with 42 do, while the Matroska
    // buttons with 34 get 24 pixels.
    button->setIconSize(QSize(height > 36 ? 32 : 24, height > 36 ? 32 : 24));
    button->setMinimumHeight(height);
    return button;
}

// A list box that takes the panel's width, not that of its longest entry; the open list shows
// every entry whole.
void fitToPanel(QComboBox *box)
{
    // With this policy the box's width follows the minimum contents length set next, so a long
    // entry cannot push the panel wider.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(20);
    // Measured from the entries present at this moment, so the box has to be filled before the
    // call. With a longest entry of 300 pixels and a scroll bar of 16, the open list becomes at
    // least 300 + 16 + 8 = 324 pixels wide.
    box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0)
                                 + box->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);
}

// Connect binds each of these names to one shared handler, both for getting the focus and for the
// mouse entering. A control renamed in BuildChapNamingPage has to be renamed here too.
const char *const kHelpControls[] = {
    "BiB_ChapNaming_Namelist", "ChB_ChapNaming_KeepOrgName", "SpB_ChapNaming_Name1_Favs", "SpB_ChapNaming_Name2_Favs",
    "SpB_ChapNaming_Name3_Favs", "SpB_ChapNaming_Name4_Favs", "ChB_ChapNaming_StopNameListEmpty",
    "ChB_ChapNaming_NewDisplay", "ChB_ChapNaming_ApplyAllTab", "ChB_ChapNaming_NameListGlobal",
    "BiB_ChapNaming_Matroska_Set_Lng_OK", "BiB_ChapNaming_Matroska_Set_Lng_OKExit", "BiB_ChapNaming_OK",
    "BiB_ChapNaming_OKExit", "BiB_ChapNaming_Matroska_Set_ALL", "Lbl_ChapNaming_Matroska_LanguageReplace",
    "Lbl_ChapNaming_Matroska_Set_Language"};
} // namespace

// Lays the page out in two parts: a scroll area whose four-column grid holds the options, and
// below it a fixed bar with the action buttons. Blocks for one editor kind are made for all
// editors and sit in panels of their own, so that ShowPanel only has to switch their visibility.
TChapNamingControls BuildChapNamingPage(TPageBuilder &b, TTabSheet *sheet)
{
    TComponentRegistry &r = b.Registry();
    // The Matroska rows make the panel taller than the tool area of a small window: it scrolls.
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(sheet);
    // Lets the inner page follow the width of the scroll area; otherwise it would keep its own
    // size and not fill a wider tool area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    // Next free grid row. A widget added with plain row shares its line with the next one, so the
    // last widget of a line is the one that has to use row++.
    int row = 0;

    auto *name = make<QComboBox>(r, "CoB_ChapNaming_Name1", TComponentKind::ComboBox, page);
    // Has to come before lineEdit() is used below, since a combo box that is not editable has no
    // line edit and returns null.
    name->setEditable(true);
    // Without this, pressing Enter would add the typed name to the list of suggestions.
    name->setInsertPolicy(QComboBox::NoInsert);
    // A dropped file is a name list for the window's drop handler, not text for the box.
    name->setAcceptDrops(false);
    // The line edit inside the box is a widget of its own and accepts drops by itself, so
    // switching them off on the box is not enough.
    name->lineEdit()->setAcceptDrops(false);
    name->addItems({QStringLiteral("Kapitel"), QStringLiteral("Chapter"), QStringLiteral("Chapitre"), QStringLiteral("Capítulo"),
                    QStringLiteral("Escena"), QStringLiteral("Luku"), QStringLiteral("κεφάλαιο"), QStringLiteral("глава"),
                    QStringLiteral("Capitolo"), QStringLiteral("Capitulum"), QStringLiteral("Hoofdstuk"), QStringLiteral("Kapittel"),
                    QStringLiteral("Rozdział"), QStringLiteral("Bölüm"), QStringLiteral("บท"), QStringLiteral("Fejezet")});
    // The lambda favs captures this local list by reference, so it may only be used inside this
    // function.
    TImageList icons24(24);
    FillImageList(icons24, QStringLiteral("ImL_24"));
    auto favs = [&](const char *n, QWidget *parent) {
        // The favourites picture of the flat editors' name buttons (a theme icon where the list has none).
        TSpeedButton *s = b.SpeedButton(parent, QString::fromLatin1(n), FlatEditorIcon(&icons24, 28));
        s->setIconSize(QSize(24, 24));
        SetLanguageText(s, TLanguageTextSlot::Hint, 'h', 110);
        return s;
    };
    auto *nameRow = new QWidget(page);
    auto *nl = new QHBoxLayout(nameRow);
    nl->setContentsMargins(0, 0, 0, 0);
    auto *nameLabel = make<QLabel>(r, "Lbl_ChapNaming_Name", TComponentKind::Label, nameRow);
    SetLanguageText(nameLabel, TLanguageTextSlot::Caption, TLangText::Component(21));
    // As the label's buddy, the box gets the focus when a mnemonic in the label's caption is
    // pressed.
    nameLabel->setBuddy(name);
    nl->addWidget(nameLabel);
    nl->addWidget(name, 1);
    nl->addWidget(favs("SpB_ChapNaming_Name1_Favs", nameRow));
    // No caption, and a height of 40, which gives the 32 pixel icon. The fixed width that follows
    // keeps the button from taking room from the name box.
    QPushButton *list = button(b, "BiB_ChapNaming_Namelist", 0, 10, nameRow, 40);
    list->setFixedWidth(38);
    SetLanguageText(list, TLanguageTextSlot::Hint, 'h', 67);
    nl->addWidget(list);
    grid->addWidget(nameRow, row++, 0, 1, 4);

    // One option a row: two beside each other do not fit the tool's width in German.
    grid->addWidget(check(r, "ChB_ChapNaming_KeepOrgName", 917, page), row++, 0, 1, 4);
    grid->addWidget(check(r, "ChB_ChapNaming_StopNameListEmpty", 834, page), row++, 0, 1, 4);
    auto *numbering = new QHBoxLayout;
    numbering->addWidget(check(r, "ChB_ChapNaming_Numbering", 153, page));
    auto *type = make<QComboBox>(r, "CoB_ChapNaming_Type", TComponentKind::ComboBox, page);
    // The order of the entries is tied to the numbering option: FillControls selects the option's
    // value minus 1, so the first entry stands for value 1.
    AddLanguageItems(type, {TLangText::Component(144), TLangText::Component(145), TLangText::Component(146)});
    numbering->addWidget(type);
    numbering->addStretch(1);
    grid->addLayout(numbering, row++, 0, 1, 4);
    auto *digitsLabel = make<QLabel>(r, "Lbl_ChapNaming_MinNumbers", TComponentKind::Label, page);
    SetLanguageText(digitsLabel, TLanguageTextSlot::Caption, TLangText::Component(154));
    digitsLabel->setWordWrap(true);
    auto *digits = make<QSpinBox>(r, "SpE_ChapNaming_MinNumbers", TComponentKind::SpinEdit, page);
    // The upper limit also guarantees that the value fits the quint8 into which Connect casts it.
    digits->setRange(1, 9);
    digitsLabel->setBuddy(digits);
    grid->addWidget(digitsLabel, row, 0, 1, 3);
    grid->addWidget(digits, row++, 3);
    grid->addWidget(check(r, "ChB_ChapNaming_NameFirst", 155, page), row++, 0, 1, 4);
    auto *newDisplay = check(r, "ChB_ChapNaming_NewDisplay", 156, page);
    // The third state is needed because the option has three values: unticked is 0, ticked is 1
    // and grey is 2. FillControls and Connect both use this mapping.
    newDisplay->setTristate(true);
    grid->addWidget(newDisplay, row++, 0, 1, 4);

    auto *rangeLabel = make<QLabel>(r, "Lbl_ChapNaming_ActionRange", TComponentKind::Label, page);
    SetLanguageText(rangeLabel, TLanguageTextSlot::Caption, TLangText::Component(163));
    grid->addWidget(rangeLabel, row++, 0, 1, 4);
    auto *range = make<QComboBox>(r, "CBE_ChapNaming_ActionRange", TComponentKind::ExtComboBox, page);
    // Refilled for its editor at every opening; filled now so the captions can follow a language switch.
    range->addItems(NamingRangeItems(mvMatroska));
    // The open list's minimum width is measured while the Matroska entries are in the box, and it
    // stays in force after the OGG entries replace them below.
    fitToPanel(range);
    range->clear();
    range->addItems(NamingRangeItems(mvOGG));
    rangeLabel->setBuddy(range);
    auto *count = make<QSpinBox>(r, "SpE_ChapNaming_RangeCountFix", TComponentKind::SpinEdit, page);
    count->setRange(1, 10000);
    // An explicit hide survives the showing of the page, so this spin box and the start number
    // pair stay out of sight until ShowRangeSpins asks for them.
    count->hide();
    grid->addWidget(range, row, 0, 1, 3);
    grid->addWidget(count, row++, 3);
    auto *startLabel = make<QLabel>(r, "Lbl_ChapNaming_StartNumber", TComponentKind::Label, page);
    SetLanguageText(startLabel, TLanguageTextSlot::Caption, TLangText::Component(164));
    auto *start = make<QSpinBox>(r, "SpE_ChapNaming_StartNumber", TComponentKind::SpinEdit, page);
    start->setRange(1, 10000);
    startLabel->setBuddy(start);
    startLabel->hide();
    start->hide();
    grid->addWidget(startLabel, row, 0, 1, 3);
    grid->addWidget(start, row++, 3);
    grid->addWidget(check(r, "ChB_ChapNaming_ApplyAllTab", 832, page), row++, 0, 1, 4);
    grid->addWidget(check(r, "ChB_ChapNaming_NameListGlobal", 833, page), row++, 0, 1, 4);

    // Matroska: which names are replaced, the skip rules and the display languages.
    auto *mk = make<TPanel>(r, "Pan_ChapNaming_Matroska", TComponentKind::Panel, page);
    auto *ml = new QGridLayout(mk);
    auto *replaceLabel = make<QLabel>(r, "Lbl_ChapNaming_Matroska_LanguageReplace", TComponentKind::Label, mk);
    SetLanguageText(replaceLabel, TLanguageTextSlot::Caption, TLangText::Component(157));
    SetLanguageText(replaceLabel, TLanguageTextSlot::Hint, 'h', 266);
    // Only the pointer goes into the image callback below, so the list itself has to live as long
    // as the language boxes; the builder need not.
    const TImageList *images16 = b.ImL16();
    // Makes a language box in a fixed order: the image source first, then the languages, then the
    // width, which fitToPanel measures from the filled list.
    auto languageBox = [&](const char *n) {
        auto *box = make<TComboBoxEx>(r, n, TComponentKind::ExtComboBox, mk);
        // Without an image list, the entries get an empty icon instead of a null pointer being
        // followed.
        box->SetImages([images16](int i) { return images16 ? images16->Icon(i) : QIcon(); });
        FillIETFLanguageCombo(box);
        fitToPanel(box);
        return box;
    };
    auto *replace = languageBox("CBE_ChapNaming_Matroska_LangIETFReplace");
    ml->addWidget(replaceLabel, 0, 0, 1, 3);
    ml->addWidget(replace, 1, 0, 1, 3);
    auto *skips = new QVBoxLayout;
    skips->addWidget(check(r, "ChB_ChapNaming_SkipHidden", 158, mk));
    skips->addWidget(check(r, "ChB_ChapNaming_SkipDisabled", 159, mk));
    ml->addLayout(skips, 2, 0, 1, 3);
    auto *setDivider = make<TDivider>(r, "DvB_ChapNaming_Matroska_Set_Lng", TComponentKind::Divider, mk);
    SetLanguageText(setDivider, TLanguageTextSlot::Caption, TLangText::Component(129));
    auto *setLabel = make<QLabel>(r, "Lbl_ChapNaming_Matroska_Set_Language", TComponentKind::Label, mk);
    SetLanguageText(setLabel, TLanguageTextSlot::Caption, TLangText::Component(160));
    SetLanguageText(setLabel, TLanguageTextSlot::Hint, 'h', 266);
    auto *setLangs = languageBox("CBE_ChapNaming_Matroska_Set_LangsIETF");
    SetLanguageText(setLangs, TLanguageTextSlot::Hint, 'h', 266);
    ml->addWidget(setDivider, 3, 0, 1, 3);
    ml->addWidget(setLabel, 4, 0, 1, 3);
    ml->addWidget(setLangs, 5, 0, 1, 3);
    auto *setButtons = new QHBoxLayout;
    setButtons->addWidget(button(b, "BiB_ChapNaming_Matroska_Set_Lng_OK", 162, 12, mk, 34));
    setButtons->addWidget(button(b, "BiB_ChapNaming_Matroska_Set_Lng_OKExit", 161, 6, mk, 34));
    ml->addLayout(setButtons, 6, 0, 1, 3);
    auto *allButton = new QHBoxLayout;
    allButton->addWidget(button(b, "BiB_ChapNaming_Matroska_Set_ALL", 896, 6, mk, 34));
    allButton->addStretch(1);
    ml->addLayout(allButton, 7, 0, 1, 3);
    grid->addWidget(mk, row++, 0, 1, 4);

    // multiAVCHD: name lines 2 to 4, the thumbnail line and which lines change.
    auto *avchd = make<TPanel>(r, "Pan_ChapNaming_AVCHD", TComponentKind::Panel, page);
    auto *al = new QGridLayout(avchd);
    const char *const edits[] = {"LaE_ChapNaming_Name2", "LaE_ChapNaming_Name3", "LaE_ChapNaming_Name4"};
    const char *const editFavs[] = {"SpB_ChapNaming_Name2_Favs", "SpB_ChapNaming_Name3_Favs", "SpB_ChapNaming_Name4_Favs"};
    for (int i = 0; i < 3; ++i) {
        auto *e = make<QLineEdit>(r, edits[i], TComponentKind::LabelledEdit, avchd);
        // The tag is the name line the edit stands for: 2, 3 and 4 for i = 0, 1 and 2. The shared
        // change handler in Connect reads it to find the option to store into.
        e->setProperty("tag", i + 2);
        // The same translated word serves all three edits, followed by the line number, so i = 0
        // ends in " 2".
        SetLanguageText(e, TLanguageTextSlot::Placeholder, TLangText::Component(62) + QStringLiteral(" ") + QString::number(i + 2));
        al->addWidget(e, i, 0, 1, 3);
        al->addWidget(favs(editFavs[i], avchd), i, 3);
    }
    al->addWidget(check(r, "ChB_ChapNaming_Thumbnail_Use", 165, avchd), 3, 0, 1, 2);
    auto *line = make<QComboBox>(r, "CoB_ChapNaming_Thumbnail_Zeile", TComponentKind::ComboBox, avchd);
    line->addItems({QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    al->addWidget(line, 3, 2, 1, 2);
    auto *linesLabel = make<QLabel>(r, "Lbl_ChapNaming_NamesChangesFor", TComponentKind::Label, avchd);
    SetLanguageText(linesLabel, TLanguageTextSlot::Caption, TLangText::Component(191));
    al->addWidget(linesLabel, 4, 0, 1, 4);
    auto *lines = new QWidget(avchd);
    auto *ll = new QHBoxLayout(lines);
    ll->setContentsMargins(0, 0, 0, 0);
    const char *const lineBoxes[] = {"ChB_ChapNaming_NamesChangesFor_Line1", "ChB_ChapNaming_NamesChangesFor_Line2",
                                     "ChB_ChapNaming_NamesChangesFor_Line3", "ChB_ChapNaming_NamesChangesFor_Line4"};
    for (int i = 0; i < 4; ++i) {
        // Not made with check(), because the caption is a translated text plus a number and not a
        // single text.
        auto *box = make<QCheckBox>(r, lineBoxes[i], TComponentKind::CheckBox, lines);
        SetLanguageText(box, TLanguageTextSlot::Caption, TLangText::Component(192) + QStringLiteral(" ") + QString::number(i + 1));
        ll->addWidget(box);
    }
    ll->addStretch(1);
    al->addWidget(lines, 5, 0, 1, 4);
    grid->addWidget(avchd, row++, 0, 1, 4);

    // The action buttons stay below the scrolled part, always in view.
    auto *actions = new QWidget(sheet);
    auto *bl = new QHBoxLayout(actions);
    bl->setContentsMargins(6, 4, 6, 6);
    bl->addWidget(button(b, "BiB_ChapNaming_OK", 167, 12, actions, 42));
    bl->addWidget(button(b, "BiB_ChapNaming_OKExit", 166, 6, actions, 42));
    bl->addWidget(button(b, "BiB_ChapNaming_Exit", 44, 8, actions, 42));
    outer->addWidget(actions);
    // After the last row++ this is the empty row below all options. It takes up spare height, so
    // the rows above stay together at the top.
    grid->setRowStretch(row, 1);

    // The page control need not be the direct parent, as a QTabWidget keeps its pages in an inner
    // stacked widget. The climb therefore goes on until one is found; without one the tab simply
    // gets no icon.
    for (QWidget *w = sheet->parentWidget(); w; w = w->parentWidget())
        if (auto *pageControl = qobject_cast<TPageControl *>(w)) {
            pageControl->setTabIcon(pageControl->indexOf(sheet), b.ImL16()->Icon(58));
            break;
        }
    // Has to stay after the last make call, since the controls are gathered from what has been
    // registered by then.
    return BoundControls<TChapNamingControls>(r);
}

// m_replace and m_set are initialised from two of the page's language boxes, so the controls have
// to exist before the view is constructed.
TChapNamingPanelUi::TChapNamingPanelUi(const TChapNamingControls &controls, const TChapEditsPageControls &chapEdits,
                                       QObject *parent)
    : QObject(parent), m_c(controls), m_chapEdits(chapEdits), m_replace(controls.CBE_ChapNaming_Matroska_LangIETFReplace),
      m_set(controls.CBE_ChapNaming_Matroska_Set_LangsIETF)
{
    // The keys of the name box and the set-languages box take the editors' key road.
    BindEditorKeys(m_c.CoB_ChapNaming_Name1, QStringLiteral("ComboBox - Chapter Name"));
    BindEditorKeys(m_c.CBE_ChapNaming_Matroska_Set_LangsIETF, QStringLiteral("ComboBox - Set Languages"));
}

QString TChapNamingPanelUi::NameLine(int line) const
{
    switch (line) {
    case 1: return m_c.CoB_ChapNaming_Name1->currentText();
    case 2: return m_c.LaE_ChapNaming_Name2->text();
    case 3: return m_c.LaE_ChapNaming_Name3->text();
    case 4: return m_c.LaE_ChapNaming_Name4->text();
    default: return {};
    }
}

// Shows a text without signalling it, so the change handlers do not run and the option behind the
// line is not stored from here. A line outside 1 to 4 changes nothing.
void TChapNamingPanelUi::ShowNameLine(int line, const QString &text)
{
    QWidget *field = nullptr;
    if (line == 1) {
        const QSignalBlocker block(m_c.CoB_ChapNaming_Name1);
        m_c.CoB_ChapNaming_Name1->setEditText(text);
        field = m_c.CoB_ChapNaming_Name1;
    } else if (line >= 2 && line <= 4) {
        QLineEdit *edits[] = {m_c.LaE_ChapNaming_Name2, m_c.LaE_ChapNaming_Name3, m_c.LaE_ChapNaming_Name4};
        const QSignalBlocker block(edits[line - 2]);
        edits[line - 2]->setText(text);
        field = edits[line - 2];
    }
    // A hidden line belongs to another editor's panel, and a disabled one may be reserved for the
    // thumbnail; neither should get the focus.
    if (field && field->isVisible() && field->isEnabled())
        field->setFocus();
}

// Toggles a language only when the mouse is over the start of the box; anywhere else the call does
// nothing. Mouse down calls it with dropAgain false, and the closing of the list with true.
void TChapNamingPanelUi::toggleAtImageColumn(TChapNamingPanel &panel, bool dropAgain)
{
    QComboBox *box = m_c.CBE_ChapNaming_Matroska_Set_LangsIETF;
    if (!MouseOverControlStart(box))
        return;
    panel.ToggleSetLanguage();
    // Dropped down again so that further tags can be toggled; queued, not by running events here.
    if (dropAgain)
        QTimer::singleShot(0, box, [box] {
            // The box is also the timer's context object, so the call is dropped if the box is
            // destroyed first. The check covers a panel that was hidden in the meantime.
            if (box->isVisible())
                box->showPopup();
        });
}

// Switches the controls that only matter while chapters are numbered. The numbering check box
// itself is not among them, so it can be ticked again.
void TChapNamingPanelUi::enableNumbering(bool on)
{
    // The casts give the braced list a single element type; without them its type could not be
    // deduced from four different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(m_c.Lbl_ChapNaming_MinNumbers), static_cast<QWidget *>(m_c.SpE_ChapNaming_MinNumbers),
                       static_cast<QWidget *>(m_c.ChB_ChapNaming_NameFirst), static_cast<QWidget *>(m_c.CoB_ChapNaming_Type)})
        w->setEnabled(on);
}

// Locks or frees a name edit together with its favourites button, so that a text cannot be picked
// for a line that cannot be typed in.
void TChapNamingPanelUi::enableThumbnailLine(int line, bool enable)
{
    QLineEdit *edits[] = {m_c.LaE_ChapNaming_Name2, m_c.LaE_ChapNaming_Name3, m_c.LaE_ChapNaming_Name4};
    TSpeedButton *favs[] = {m_c.SpB_ChapNaming_Name2_Favs, m_c.SpB_ChapNaming_Name3_Favs, m_c.SpB_ChapNaming_Name4_Favs};
    if (line < 2 || line > 4)
        return;
    edits[line - 2]->setEnabled(enable);
    favs[line - 2]->setEnabled(enable);
}

// Brings the widgets in line with the options. Values outside a widget's range are lifted for
// display only: as signals are blocked, the adjusted value is not written back to the options.
void TChapNamingPanelUi::FillControls(const TChapNaming &o)
{
    const QList<QObject *> all = {m_c.CoB_ChapNaming_Name1, m_c.ChB_ChapNaming_KeepOrgName, m_c.ChB_ChapNaming_Numbering,
                                  m_c.CoB_ChapNaming_Type, m_c.SpE_ChapNaming_MinNumbers, m_c.ChB_ChapNaming_NameFirst,
                                  m_c.ChB_ChapNaming_StopNameListEmpty, m_c.ChB_ChapNaming_ApplyAllTab,
                                  m_c.ChB_ChapNaming_NameListGlobal, m_c.ChB_ChapNaming_NewDisplay,
                                  m_c.CBE_ChapNaming_Matroska_LangIETFReplace, m_c.ChB_ChapNaming_SkipHidden,
                                  m_c.ChB_ChapNaming_SkipDisabled, m_c.LaE_ChapNaming_Name2, m_c.LaE_ChapNaming_Name3,
                                  m_c.LaE_ChapNaming_Name4, m_c.ChB_ChapNaming_Thumbnail_Use, m_c.CoB_ChapNaming_Thumbnail_Zeile,
                                  m_c.ChB_ChapNaming_NamesChangesFor_Line1, m_c.ChB_ChapNaming_NamesChangesFor_Line2,
                                  m_c.ChB_ChapNaming_NamesChangesFor_Line3, m_c.ChB_ChapNaming_NamesChangesFor_Line4,
                                  m_c.SpE_ChapNaming_RangeCountFix, m_c.SpE_ChapNaming_StartNumber};
    // The blockers live until the method returns and then restore signalling. They sit behind
    // pointers because a blocker cannot be copied.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QObject *w : all)
        blocks.push_back(std::make_unique<QSignalBlocker>(w));
    m_c.CoB_ChapNaming_Name1->setEditText(o.ChapName);
    m_c.ChB_ChapNaming_KeepOrgName->setChecked(o.KeepOrgName);
    const bool numbering = o.Numbering != ntNone;
    m_c.ChB_ChapNaming_Numbering->setChecked(numbering);
    enableNumbering(numbering);
    // The list has no entry for ntNone, so value 1 is index 0 and value 2 is index 1. Without
    // numbering the first entry is shown, in a disabled box.
    m_c.CoB_ChapNaming_Type->setCurrentIndex(numbering ? int(o.Numbering) - 1 : 0);
    // The spin box starts at 1, so a stored 0 is shown as 1.
    m_c.SpE_ChapNaming_MinNumbers->setValue(qMax<int>(1, o.NumberLength));
    m_c.ChB_ChapNaming_NameFirst->setChecked(o.NameFirst);
    m_c.ChB_ChapNaming_StopNameListEmpty->setChecked(o.StopIfNameListEmpty);
    m_c.ChB_ChapNaming_ApplyAllTab->setChecked(o.ApplyToAllTabs);
    m_c.ChB_ChapNaming_NameListGlobal->setChecked(o.NameListGlobal);
    // Any value other than 1 or 2 is shown as unticked.
    m_c.ChB_ChapNaming_NewDisplay->setCheckState(o.NewDisplay == 1 ? Qt::Checked : o.NewDisplay == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    QComboBox *replace = m_c.CBE_ChapNaming_Matroska_LangIETFReplace;
    // A replacement by language counts only with a tag. If the tag is empty, the else branch
    // selects index 0, while rnAllNames selects index 1.
    if (o.ReplaceNameType == rnByLanguage && !o.ReplaceLangIETF.isEmpty())
        AddLanguageToCombo(replace, o.ReplaceLangIETF, true);
    else
        replace->setCurrentIndex(o.ReplaceNameType == rnAllNames ? 1 : 0);
    m_c.ChB_ChapNaming_SkipHidden->setChecked(o.SkipChapsHidden);
    m_c.ChB_ChapNaming_SkipDisabled->setChecked(o.SkipChapsDisabled);
    MarkLanguages(o.ChapLangsIETF);
    m_c.LaE_ChapNaming_Name2->setText(o.ChapName2);
    m_c.LaE_ChapNaming_Name3->setText(o.ChapName3);
    m_c.LaE_ChapNaming_Name4->setText(o.ChapName4);
    // Clamps the stored line to the three that exist: 0 becomes 2 and so index 0, while 4 stays 4
    // and gives index 2.
    const int line = qBound(2, int(o.ThumbnailLine), 4);
    m_c.CoB_ChapNaming_Thumbnail_Zeile->setCurrentIndex(line - 2);
    m_c.ChB_ChapNaming_Thumbnail_Use->setChecked(o.ThumbnailAsName);
    m_c.CoB_ChapNaming_Thumbnail_Zeile->setEnabled(o.ThumbnailAsName);
    for (int l = 2; l <= 4; ++l)
        enableThumbnailLine(l, !(o.ThumbnailAsName && l == line));
    m_c.ChB_ChapNaming_NamesChangesFor_Line1->setChecked(o.AVCHD_UseLine1);
    m_c.ChB_ChapNaming_NamesChangesFor_Line2->setChecked(o.AVCHD_UseLine2);
    m_c.ChB_ChapNaming_NamesChangesFor_Line3->setChecked(o.AVCHD_UseLine3);
    m_c.ChB_ChapNaming_NamesChangesFor_Line4->setChecked(o.AVCHD_UseLine4);
    m_c.SpE_ChapNaming_RangeCountFix->setValue(qMax(1, o.RangeCount));
    m_c.SpE_ChapNaming_StartNumber->setValue(qMax(1, o.StartNumber));
}

void TChapNamingPanelUi::MarkLanguages(const QStringList &tags)
{
    MarkSelectedLanguages(m_c.CBE_ChapNaming_Matroska_Set_LangsIETF, tags, true, 1);
}

// Fits the page to one editor by showing and hiding. The numbering type, the Matroska panel and
// the new-display box appear for Matroska only, and the two tab-wide options for every editor but
// the converter.
void TChapNamingPanelUi::ShowPanel(TMorvanes editor, const QStringList &ranges)
{
    const bool mk = editor == mvMatroska;
    m_c.CoB_ChapNaming_Type->setVisible(mk);
    m_c.Pan_ChapNaming_Matroska->setVisible(mk);
    m_c.Pan_ChapNaming_AVCHD->setVisible(editor == mvAVCHD);
    m_c.ChB_ChapNaming_NewDisplay->setVisible(mk);
    m_c.ChB_ChapNaming_ApplyAllTab->setVisible(editor != mvConverter);
    m_c.ChB_ChapNaming_NameListGlobal->setVisible(editor != mvConverter);
    QComboBox *range = m_c.CBE_ChapNaming_ActionRange;
    {
        // Emptying and refilling a combo box changes its index to -1 and back to 0. Blocked,
        // neither step reaches ActionRangeChange, and so the range spin boxes are not adjusted
        // from here.
        const QSignalBlocker block(range);
        range->clear();
        range->addItems(ranges);
        range->setCurrentIndex(0);
    }
    chaptools::FocusWhenShown(m_c.CoB_ChapNaming_Name1);
}

void TChapNamingPanelUi::HidePanel(TMorvanes editor)
{
    chaptools::ShowEditorSheet(m_chapEdits, m_chapEdits.TaS_ChapSet_Naming, editor, m_chapEdits.TaS_ChapSet_Converter);
}

// The start number's label follows its spin box; the count spin box has no label of its own and
// sits beside the range list.
void TChapNamingPanelUi::ShowRangeSpins(bool count, bool startNumber)
{
    m_c.SpE_ChapNaming_RangeCountFix->setVisible(count);
    m_c.SpE_ChapNaming_StartNumber->setVisible(startNumber);
    m_c.Lbl_ChapNaming_StartNumber->setVisible(startNumber);
}

// An empty string stands both for a cancelled dialog and for no dialog at all, so callers need
// only one check.
QString TChapNamingPanelUi::ChooseNameListFile()
{
    TFileDialog *dialog = ShellDialogs().OpD_mrv;
    if (!dialog)
        return {};
    // Has to run before Execute, as it sets the dialog up for name lists.
    PrepareOpenDialog(*dialog, odNamesList);
    return dialog->Execute() ? dialog->FileName : QString();
}

int TChapNamingPanelUi::StepRange(bool down)
{
    StepListItem(m_c.CBE_ChapNaming_ActionRange, down, Looping);
    // Read back after the step, so the caller gets the entry now selected; an empty list gives -1.
    return m_c.CBE_ChapNaming_ActionRange->currentIndex();
}

// Registers the handlers under fixed names and binds those that several controls share. The
// lambdas keep plain pointers to the panel, its options and partly this view, so all of them have
// to live as long as the handlers can be called.
void TChapNamingPanelUi::Connect(TChapNamingPanel &panel)
{
    TChapNamingPanel *p = &panel;
    TChapNaming *o = &panel.Options();
    // A local copy that the lambdas take by value, so those that capture only c reach the widgets
    // without going through this view.
    const TChapNamingControls c = m_c;
    // The panel counts as visible when the chapter settings pages are shown or when naming is the
    // active feature tool. The store handlers ask this through live(), which takes an unset
    // callback as visible.
    panel.PanelVisible = [this] { return m_chapEdits.PgC_ChapSettings->isVisible() || ActiveFeatureTool == ftChapNaming; };
    THandlerRegistry &h = EventHandlers();
    auto set = [&h](const char *name, THandler target) { h.Set(QString::fromLatin1(name), std::move(target)); };
    // Stores run only while the panel is shown and not being filled.
    auto live = [p, o] { return !o->Filling && (!p->PanelVisible || p->PanelVisible()); };
    set("CoB_ChapNaming_Name1Change", [c, o, live](TEventArgs &) {
        if (live())
            o->ChapName = c.CoB_ChapNaming_Name1->currentText();
    });
    set("ChB_ChapNaming_KeepOrgNameChange", [o, live](TEventArgs &a) {
        if (live())
            o->KeepOrgName = a.Checked;
    });
    set("ChB_ChapNaming_StopNameListEmptyChange", [o, live](TEventArgs &a) {
        if (live())
            o->StopIfNameListEmpty = a.Checked;
    });
    set("ChB_ChapNaming_NumberingChange", [this, p, c](TEventArgs &a) {
        // Tick and type are passed on together, here and in the type box's handler, because the
        // numbering option combines both. This call does not ask live(), so FillControls depends
        // on its signal blockers here.
        p->NumberingChange(a.Checked, c.CoB_ChapNaming_Type->currentIndex());
        enableNumbering(a.Checked);
    });
    set("CoB_ChapNaming_TypeChange", [p, c](TEventArgs &) {
        p->NumberingChange(c.ChB_ChapNaming_Numbering->isChecked(), c.CoB_ChapNaming_Type->currentIndex());
    });
    set("SpE_ChapNaming_MinNumbersChange", [c, o, live](TEventArgs &) {
        if (live())
            o->NumberLength = quint8(c.SpE_ChapNaming_MinNumbers->value());
    });
    set("ChB_ChapNaming_NameFirstChange", [o, live](TEventArgs &a) {
        if (live())
            o->NameFirst = a.Checked;
    });
    set("CBE_ChapNaming_ActionRangeChange", [p, c](TEventArgs &) { p->ActionRangeChange(c.CBE_ChapNaming_ActionRange->currentIndex()); });
    set("SpE_ChapNaming_RangeCountFixChange", [c, o, live](TEventArgs &) {
        if (live())
            o->RangeCount = c.SpE_ChapNaming_RangeCountFix->value();
    });
    set("SpE_ChapNaming_StartNumberChange", [c, o, live](TEventArgs &) {
        if (live())
            o->StartNumber = c.SpE_ChapNaming_StartNumber->value();
    });
    set("ChB_ChapNaming_ApplyAllTabChange", [o, live](TEventArgs &a) {
        if (live())
            o->ApplyToAllTabs = a.Checked;
    });
    set("ChB_ChapNaming_NameListGlobalChange", [o, live](TEventArgs &a) {
        if (live())
            o->NameListGlobal = a.Checked;
    });
    set("ChB_ChapNaming_NewDisplayChange", [p, c](TEventArgs &) {
        // Read from the box and not from a.Checked, since a plain yes or no cannot carry the grey
        // state.
        const Qt::CheckState s = c.ChB_ChapNaming_NewDisplay->checkState();
        p->NewDisplayChange(s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0);
    });
    set("ChB_ChapNaming_NewDisplayMouseUp", [c](TEventArgs &a) {
        // The left button is left to Qt, whose tristate box steps the other way round: unticked,
        // grey, ticked.
        if (a.Button != mbRight)
            return;
        // Right button: unticked -> ticked -> grey -> unticked.
        QCheckBox *box = c.ChB_ChapNaming_NewDisplay;
        const Qt::CheckState s = box->checkState();
        // Nothing is stored here: setting the state makes the box signal the change, and the
        // change handler passes the new value to the panel.
        box->setCheckState(s == Qt::Unchecked ? Qt::Checked : s == Qt::Checked ? Qt::PartiallyChecked : Qt::Unchecked);
    });
    set("CBE_ChapNaming_Matroska_LangIETFReplaceChange", [p, live](TEventArgs &) {
        if (live())
            p->ReplaceLanguageChange();
    });
    // Turns the mouse button into the number the panel expects: 1 for right, 2 for middle and 0
    // for the left or any other button.
    auto buttonOf = [](const TEventArgs &a) { return a.Button == mbRight ? 1 : a.Button == mbMiddle ? 2 : 0; };
    set("Lbl_ChapNaming_Matroska_LanguageReplaceMouseUp", [p, buttonOf](TEventArgs &a) { p->SelectReplaceLanguage(buttonOf(a)); });
    set("Lbl_ChapNaming_Matroska_Set_LanguageMouseUp", [p, buttonOf](TEventArgs &a) { p->SelectSetLanguage(buttonOf(a)); });
    set("CBE_ChapNaming_Matroska_Set_LangsIETFMouseDown", [this, p](TEventArgs &a) {
        // The right button toggles from any spot on the box, while the others do so only over its
        // start. The list is not dropped down here; that is left to the close-up handler.
        if (a.Button == mbRight)
            p->ToggleSetLanguage();
        else
            toggleAtImageColumn(*p, false);
    });
    set("CBE_ChapNaming_Matroska_Set_LangsIETFCloseUp", [this, p](TEventArgs &) { toggleAtImageColumn(*p, true); });
    set("SpB_ChapNaming_NamesAll_FavsClick", [p](TEventArgs &a) {
        const QString n = a.Sender ? a.Sender->objectName() : QString();
        const int line = n == QLatin1String("SpB_ChapNaming_Name2_Favs")   ? 2
                         : n == QLatin1String("SpB_ChapNaming_Name3_Favs") ? 3
                         : n == QLatin1String("SpB_ChapNaming_Name4_Favs") ? 4
                                                                           : 1;
        p->OpenTextFavoritesFor(line);
    });
    set("ChB_ChapNaming_SkipHiddenChange", [p](TEventArgs &a) { p->SetSkipHidden(a.Checked); });
    set("ChB_ChapNaming_SkipDisabledChange", [p](TEventArgs &a) { p->SetSkipDisabled(a.Checked); });
    set("CoB_ChapNaming_Name234Change", [o](TEventArgs &a) {
        // Reads the tag that BuildChapNamingPage gave the three edits: 2 and 3 have their own
        // branch, and 4 is what remains.
        const int tag = a.Sender ? a.Sender->property("tag").toInt() : 0;
        (tag == 2 ? o->ChapName2 : tag == 3 ? o->ChapName3 : o->ChapName4) = a.Text;
    });
    set("ChB_ChapNaming_Thumbnail_UseChange", [this, c, o, live](TEventArgs &a) {
        if (!live())
            return;
        o->ThumbnailAsName = a.Checked;
        c.CoB_ChapNaming_Thumbnail_Zeile->setEnabled(a.Checked);
        // The line that shows the thumbnail cannot take a typed name, so ticking locks it and
        // unticking frees it.
        enableThumbnailLine(qBound(2, int(o->ThumbnailLine), 4), !a.Checked);
    });
    set("CoB_ChapNaming_Thumbnail_ZeileChange", [this, c, o, live](TEventArgs &) {
        if (!live())
            return;
        // The old line has to be freed before SetThumbnailLine replaces the number, or it would
        // stay locked. Moving from 2 to 4 enables edit 2, stores index 2 + 2 = 4, and locks edit 4
        // if the thumbnail is in use.
        enableThumbnailLine(qBound(2, int(o->ThumbnailLine), 4), true);
        o->SetThumbnailLine(c.CoB_ChapNaming_Thumbnail_Zeile->currentIndex() + 2);
        enableThumbnailLine(o->ThumbnailLine, !o->ThumbnailAsName);
    });
    // Whole handler names: the handler list keeps the names the code spells out.
    const std::pair<const char *, bool TChapNaming::*> lines[] = {
        {"ChB_ChapNaming_NamesChangesFor_Line1Change", &TChapNaming::AVCHD_UseLine1},
        {"ChB_ChapNaming_NamesChangesFor_Line2Change", &TChapNaming::AVCHD_UseLine2},
        {"ChB_ChapNaming_NamesChangesFor_Line3Change", &TChapNaming::AVCHD_UseLine3},
        {"ChB_ChapNaming_NamesChangesFor_Line4Change", &TChapNaming::AVCHD_UseLine4}};
    for (const auto &[name, member] : lines) {
        // A lambda cannot capture a structured binding before C++20, so the member pointer is
        // copied into an ordinary variable.
        bool TChapNaming::*flag = member;
        // Unlike live(), this asks only whether the panel is being filled and not whether it is
        // visible.
        h.Set(QString::fromLatin1(name), [o, flag](TEventArgs &a) {
            if (!o->Filling)
                o->*flag = a.Checked;
        });
    }
    set("BiB_ChapNaming_NamelistMouseUp", [p](TEventArgs &a) { p->NameListButton(a.Button == mbRight); });
    // True for Shift alone; Ctrl or Alt held as well makes it false. The apply calls below pass it
    // last, after the right-button flag and the flag that tells the exit buttons from the plain
    // ones.
    auto shiftOnly = [](const TEventArgs &a) { return a.Shift.Shift && !a.Shift.Ctrl && !a.Shift.Alt; };
    set("BiB_ChapNaming_OKMouseUp", [p, shiftOnly](TEventArgs &a) { p->Apply(a.Button == mbRight, false, shiftOnly(a)); });
    set("BiB_ChapNaming_OKExitMouseUp", [p, shiftOnly](TEventArgs &a) { p->Apply(a.Button == mbRight, true, shiftOnly(a)); });
    set("BiB_ChapNaming_Matroska_Set_Lng_OKMouseUp",
        [p, shiftOnly](TEventArgs &a) { p->ApplyDisplayLanguages(a.Button == mbRight, false, shiftOnly(a)); });
    set("BiB_ChapNaming_Matroska_Set_Lng_OKExitMouseUp",
        [p, shiftOnly](TEventArgs &a) { p->ApplyDisplayLanguages(a.Button == mbRight, true, shiftOnly(a)); });
    set("BiB_ChapNaming_Matroska_Set_ALLMouseUp",
        [p, shiftOnly](TEventArgs &a) { p->ApplyNamesAndLanguages(a.Button == mbRight, true, shiftOnly(a)); });
    set("BiB_ChapNaming_ExitClick", [p](TEventArgs &) { p->ExitPanel(); });
    // These handlers serve several controls each, so every control is tied to its handler by name.
    TBindingTable &bindings = EventBindings();
    for (const char *n : {"SpB_ChapNaming_Name1_Favs", "SpB_ChapNaming_Name2_Favs", "SpB_ChapNaming_Name3_Favs", "SpB_ChapNaming_Name4_Favs"})
        bindings.Add(QStringLiteral("SpB_ChapNaming_NamesAll_FavsClick"), QString::fromLatin1(n), TEventKind::Click);
    for (const char *n : {"LaE_ChapNaming_Name2", "LaE_ChapNaming_Name3", "LaE_ChapNaming_Name4"})
        bindings.Add(QStringLiteral("CoB_ChapNaming_Name234Change"), QString::fromLatin1(n), TEventKind::Change);
    // Entering by keyboard focus and by mouse lead to the same handler, so each name needs two
    // bindings.
    for (const char *n : kHelpControls) {
        bindings.Add(QStringLiteral("ChapNaming_Comps_onEnter"), QString::fromLatin1(n), TEventKind::FocusEnter);
        bindings.Add(QStringLiteral("ChapNaming_Comps_onEnter"), QString::fromLatin1(n), TEventKind::MouseEnter);
    }
}

// Creates the panel with callbacks that look up the editors at each call, not now. An editor that
// does not exist yet is therefore found once it does, and an absent one is met with a null result
// or with nothing done.
IChapNaming *MakeChapNaming(TFrm_mrv *window)
{
    TNamingTargets targets;
    // The unique_ptr sits inside a shared_ptr so that the lambda can be copied; all copies then
    // share one tabs object.
    auto matroskaTabs = std::make_shared<std::unique_ptr<INamingMatroskaTabs>>();
    targets.Matroska = [matroskaTabs]() -> INamingMatroskaTabs * {
        auto *mk = dynamic_cast<TMatroska *>(Features().Matroska);
        if (!mk)
            return nullptr;
        // The adapter is made on first use from the Matroska editor present then, and kept for
        // later calls.
        if (!*matroskaTabs)
            *matroskaTabs = MakeMatroskaNamingTabs(*mk);
        return matroskaTabs->get();
    };
    targets.Flat = [](TMorvanes editor) -> INamingFlatTabs * {
        // Only OGG is asked for by name; any other editor passed in is answered with the
        // multiAVCHD tabs.
        if (editor == mvOGG) {
            auto *ogg = dynamic_cast<TOGG *>(Features().OGG);
            return ogg ? &ogg->NamingTabs() : nullptr;
        }
        auto *avchd = dynamic_cast<TAVCHD *>(Features().AVCHD);
        return avchd ? &avchd->NamingTabs() : nullptr;
    };
    targets.Save = [](TMorvanes editor, bool all) {
        IChapterEditor *e = ChapterEditorOf(editor);
        if (!e)
            return;
        // Saving all tabs ignores the keep-XML setting, which is read at the moment of saving and
        // applies to the single tab only.
        if (all)
            e->SaveAllTabs(true);
        else
            e->SaveTab(MatroskaSettings.SaveToMKV_KeepXML);
    };
    targets.FocusTree = [](TMorvanes editor) {
        // The converter is focused through its own grid, and the return keeps it from going on to
        // the tree lookup used for the other editors.
        if (editor == mvConverter) {
            if (auto *converter = dynamic_cast<TConverter *>(Features().Converter))
                converter->Controls().StG_mV_Converter->setFocus();
            return;
        }
        if (auto *t = dynamic_cast<ITimeEditTarget *>(ChapterEditorOf(editor)))
            t->FocusCurrentTree();
    };
    targets.Converter = []() -> INamingConverter * { return dynamic_cast<INamingConverter *>(Features().Converter); };
    targets.SaveConverter = [] {
        if (Features().Converter)
            Features().Converter->Save();
    };
    targets.PickFavorite = [](QString &text, bool &append, QStringList &tags) {
        // The side window's favourites panel leaves its choice in the store.
        IFrm_DFF *side = Features().Frm_DFF;
        // Both the side window and the store are needed, as one shows the choice and the other
        // holds it. If either is absent, the parameters stay untouched.
        if (!side || !FavoritesStore)
            return false;
        // Has to come before the reads below, which would otherwise fetch an earlier choice.
        side->ShowFavorites(fttChapName);
        text = FavoritesStore->FavText();
        append = FavoritesStore->FavAppend();
        tags = FavoritesStore->FavLangList();
        // An empty text counts as nothing chosen. The other two parameters have been written by
        // then, so callers have to go by the result.
        return !text.isEmpty();
    };
    // Without a window the panel gets a null view, and neither page nor handlers are made, so the
    // panel itself has to cope without a view.
    if (!window)
        return new TChapNamingPanel(ChapNaming(), nullptr, targets);
    const TMainWindowControls &wc = window->Controls();
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    // The builder is a local that is needed only while the page is built.
    TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    const TChapNamingControls controls = BuildChapNamingPage(b, ce.TaS_ChapSet_Naming);
    // With the window as its parent, the view is deleted by Qt together with it. The panel made
    // next has no such parent and is handed to the caller as a plain pointer.
    auto *view = new TChapNamingPanelUi(controls, ce, window);
    auto *panel = new TChapNamingPanel(ChapNaming(), view, targets);
    // Last step, since the handlers need both the finished view and the panel whose options they
    // write to.
    view->Connect(*panel);
    return panel;
}
