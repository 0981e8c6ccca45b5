/*
 * Edits the Matroska tag element that has the focus in the current tab's tree. A change of focus
 * runs Refill, which shows the panel for that kind of node and loads its values with m_busy set,
 * so that the change handlers do not write them back. A user's edit goes the other way: the
 * handler finds the focused node, offers the edit to RunTagsRangeEdit, changes the node itself if
 * no range took it, and ends in finish, which refreshes the tabs and reports. RunFieldAction
 * drives the same handlers from key actions, so mouse and keyboard share one path.
 */
#include "TagsEditPanelUi.h"

#include "TagsEditorUi.h"
#include "TagsTargetUidModel.h"
#include "base/Texts.h"
#include "langtags/LanguageListsInterface.h"
#include "mktools/TagsEditPanel.h"
#include "settings/SettingsInterface.h"
#include "shell/ControlServices.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/MessageDialogs.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"
#include "langtags/LanguageLists.h"
#include "langtags/ui/LanguageCombos.h"
#include "shell/Bars.h"
#include "shell/ui/EventHooks.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// Registers an object under its name and hands back the same pointer with its type kept, so a
// control can be created, registered and stored in one expression. T follows the argument: the
// language combo is cast to QComboBox first because the member and the registry entry are meant to
// see that type.
template <class T>
T *make(TComponentRegistry &registry, const char *name, TComponentKind kind, T *object)
{
    registry.Register(object, QString::fromLatin1(name), kind);
    return object;
}

// A registered, framed panel. It has no parent yet; it gets one when build adds it to the page's
// layout.
TPanel *panel(TComponentRegistry &registry, const char *name)
{
    auto *p = make(registry, name, TComponentKind::Panel, new TPanel);
    p->setFrameShape(QFrame::StyledPanel);
    return p;
}

// The all-tabs flag of a range row and its model range variable.
struct TRangeRow
{
    QComboBox *combo;
    QSpinBox *count;
};

// Indexed by the row of the range combo boxes, so the order must match the texts that build adds:
// five entries for Targets, six for SimpleTag. arCounted has to stay last in both, because the
// range handler takes the last combo row as the counted one.
const TActionRange kTargetsRanges[] = {arNone, arAll, arTags, arSelected, arCounted};
const TActionRange kSimpleRanges[] = {arNone, arAll, arTags, arTag, arSelected, arCounted};

} // namespace

// The order matters here. build creates every control that Refill touches, so it runs before the
// focus signal is connected, and the closing Refill shows the element that already has the focus,
// for which no signal will come. The image list is kept as a plain pointer and used again on later
// fills, so it must outlive this object.
TTagsEditPanelUi::TTagsEditPanelUi(TMT_Tags &editor, TPageControl *settings, TTabSheet *page,
                                   TComponentRegistry &registry, const TImageList *images, QObject *parent)
    : QObject(parent), m_editor(editor), m_settings(settings), m_page(page), m_images(images)
{
    build(page, registry, images);
    connect(&m_editor, &TMT_Tags::FocusChanged, this, [this] { Refill(); });
    Refill();
}

// Creates the three panels one below the other, then connects the signals at the very end. Filling
// the combo boxes and setting ranges moves their current values, and with the handlers already
// connected those moves would run edits before the panel is complete.
void TTagsEditPanelUi::build(TTabSheet *page, TComponentRegistry &r, const TImageList *images)
{
    // A widget takes only one layout, so a box layout the page already has is reused and a new one
    // is made when there is none.
    auto *outer = qobject_cast<QBoxLayout *>(page->layout());
    if (!outer)
        outer = new QVBoxLayout(page);
    outer->setContentsMargins(4, 4, 4, 4);

    // ---- Tags
    Pan_MT_Edit_Tags = panel(r, "Pan_MT_Edit_Tags");
    auto *tagsBox = new QFormLayout(Pan_MT_Edit_Tags);
    Lbl_MT_Edit_Tags_ActRng = make(r, "Lbl_MT_Edit_Tags_ActRng", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(163)));
    ChB_MT_Edit_Tags_ActRng = make(r, "ChB_MT_Edit_Tags_ActRng", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(871)));
    ChB_MT_Edit_Tags_ActRngALL =
        make(r, "ChB_MT_Edit_Tags_ActRngALL", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(832)));
    Lbl_MT_Edit_Tags_TagCountMax =
        make(r, "Lbl_MT_Edit_Tags_TagCountMax", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(873)));
    SpE_MT_Edit_Tags_TagCountMax = make(r, "SpE_MT_Edit_Tags_TagCountMax", TComponentKind::SpinEdit, new QSpinBox);
    SpE_MT_Edit_Tags_TagCountMax->setRange(0, 10000);
    BiB_MT_Edit_Tags_ConsolidateSimpleTag = make(r, "BiB_MT_Edit_Tags_ConsolidateSimpleTag", TComponentKind::BitButton,
                                                 WithLanguageText(new QPushButton(), TLanguageTextSlot::Caption, TLangText::Component(872)));
    BiB_MT_Edit_Tags_ConsolidateSimpleTag->setIcon(
        ThemeOrStandardIcon(QStringLiteral("format-justify-fill"), QStringLiteral("SP_ArrowUp")));
    tagsBox->addRow(Lbl_MT_Edit_Tags_ActRng, ChB_MT_Edit_Tags_ActRng);
    tagsBox->addRow(ChB_MT_Edit_Tags_ActRngALL);
    tagsBox->addRow(Lbl_MT_Edit_Tags_TagCountMax, SpE_MT_Edit_Tags_TagCountMax);
    tagsBox->addRow(BiB_MT_Edit_Tags_ConsolidateSimpleTag);
    outer->addWidget(Pan_MT_Edit_Tags);

    // ---- Targets
    Pan_MT_Edit_TagTarget = panel(r, "Pan_MT_Edit_TagTarget");
    auto *tg = new QFormLayout(Pan_MT_Edit_TagTarget);
    Lbl_MT_Edit_TagTargetTypeValue =
        make(r, "Lbl_MT_Edit_TagTargetTypeValue", TComponentKind::Label, new QLabel(QStringLiteral("TargetTypeValue")));
    CoB_MT_Edit_TagTargetTypeValue = make(r, "CoB_MT_Edit_TagTargetTypeValue", TComponentKind::ComboBox, new QComboBox);
    // Row 0 is the translated text for no value, and the numbers start at row 1: "70" is row 1,
    // "50" is row 3. The handlers therefore test the index for greater than 0 and write an empty
    // string for row 0, never its translated text.
    AddLanguageItems(CoB_MT_Edit_TagTargetTypeValue, {TLangText::Component(126)});
    for (const char *v : {"70", "60", "50", "40", "30", "20", "10"})
        CoB_MT_Edit_TagTargetTypeValue->addItem(QString::fromLatin1(v));
    Lbl_MT_Edit_TagTargetType =
        make(r, "Lbl_MT_Edit_TagTargetType", TComponentKind::Label, new QLabel(QStringLiteral("TargetType")));
    CBE_MT_Edit_TagTargetType = make(r, "CBE_MT_Edit_TagTargetType", TComponentKind::ExtComboBox, new QComboBox);
    tg->addRow(Lbl_MT_Edit_TagTargetTypeValue, CoB_MT_Edit_TagTargetTypeValue);
    tg->addRow(Lbl_MT_Edit_TagTargetType, CBE_MT_Edit_TagTargetType);
    CBE_MT_Edit_TagTargetUIDType = make(r, "CBE_MT_Edit_TagTargetUIDType", TComponentKind::ExtComboBox, new QComboBox);
    // The row number is cast straight to TUIDType when a UID is added or edited, and a UID's kind
    // is cast to a row when it is selected. The order of this list must therefore equal the enum's
    // values; a kind put in the middle of only one of them would write the wrong UID type.
    for (TUIDType k : {utTrack, utEdition, utChapter, utAttachment})
        CBE_MT_Edit_TagTargetUIDType->addItem(UidKindIcon(k), UidKindName(k));
    CBE_MT_Edit_TagTargetUIDType->setCurrentIndex(int(utEdition));
    Lbl_MT_Edit_TagTargetUID = new QLabel(UidKindName(utEdition));
    LaE_MT_Edit_TagTargetUID = make(r, "LaE_MT_Edit_TagTargetUID", TComponentKind::LabelledEdit, new QLineEdit);
    LaE_MT_Edit_TagTargetUID->setClearButtonEnabled(true);
    Lbl_MT_Edit_TagTargetUIDType =
        make(r, "Lbl_MT_Edit_TagTargetUIDType", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(357)));
    Lbl_MT_Edit_TagTargetUIDType->setBuddy(CBE_MT_Edit_TagTargetUIDType);
    tg->addRow(Lbl_MT_Edit_TagTargetUIDType, CBE_MT_Edit_TagTargetUIDType);
    tg->addRow(Lbl_MT_Edit_TagTargetUID, LaE_MT_Edit_TagTargetUID);
    auto *bar = make(r, "Pan_MT_AktionBar_Targets", TComponentKind::Panel, new TPanel);
    // Kept so that controlEntered can tell this bar's buttons, which are highlighted under the
    // mouse, from the favourites buttons, which are of the same class but sit elsewhere.
    m_uidBar = bar;
    auto *barBox = new QHBoxLayout(bar);
    barBox->setContentsMargins(0, 0, 0, 0);
    // Builds one button of the UID bar. Its help number goes only into the hint, not into the
    // tagsHelp property, so on entering it controlEntered shows the tool tip text instead.
    auto button = [&](const char *name, const char *theme, const char *standard, int help) {
        auto *b = make(r, name, TComponentKind::SpeedButton, new TSpeedButton);
        b->setIcon(ThemeOrStandardIcon(QString::fromLatin1(theme), QString::fromLatin1(standard)));
        SetLanguageText(b, TLanguageTextSlot::Hint, 'h', help);
        OnEvent(b, QEvent::Enter, this, [this, b](QEvent *) { controlEntered(b); });
        // The UID bar's buttons take the bars' highlight colour under the mouse.
        OnEvent(b, QEvent::Leave, [b](QEvent *) { b->setAutoFillBackground(false); });
        barBox->addWidget(b);
        return b;
    };
    SpB_MT_AktionBar_TargetsAdd = button("SpB_MT_AktionBar_TargetsAdd", "list-add", "SP_FileDialogNewFolder", 11);
    // Adding listens to the mouse release rather than to clicked, because the mouse button decides
    // where the new UID goes and clicked does not tell which one was used.
    OnEvent(SpB_MT_AktionBar_TargetsAdd, QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A pressed button keeps the mouse, so the release arrives here even when the pointer has
        // left it. Such a release counts as a change of mind and adds nothing.
        if (!SpB_MT_AktionBar_TargetsAdd->rect().contains(me->position().toPoint()))
            return;
        const int rows = m_uids->rowCount();
        const int selected =
            LiV_MT_Edit_TagTargetUIDs->currentIndex().isValid() ? LiV_MT_Edit_TagTargetUIDs->currentIndex().row() : -1;
        // Right inserts at the top, middle below the selected row or at the end without a
        // selection, and the left button appends. With three UIDs and row 0 selected that gives
        // position 0 for right, 1 for middle and 3 for left.
        const int position = me->button() == Qt::RightButton    ? 0
                             : me->button() == Qt::MiddleButton ? (selected >= 0 ? selected + 1 : rows)
                                                                : rows;
        AddTargetUID(position);
    });
    SpB_MT_AktionBar_TargetsEdit = button("SpB_MT_AktionBar_TargetsEdit", "document-edit", "SP_FileDialogDetailedView", 12);
    SpB_MT_AktionBar_TargetsDelete = button("SpB_MT_AktionBar_TargetsDelete", "list-remove", "SP_TrashIcon", 13);
    SpB_MT_AktionBar_TargetsClear = button("SpB_MT_AktionBar_TargetsClear", "edit-clear", "SP_DialogResetButton", 14);
    barBox->addStretch(1);
    tg->addRow(bar);
    LiV_MT_Edit_TagTargetUIDs =
        make(r, "LiV_MT_Edit_TagTargetUIDs", TComponentKind::VirtualStringTree, new QTreeView);
    // The model holds no list of its own choice: it asks currentTargets through this callback, so
    // it follows the focused node. After a change of focus or of the UIDs it has to be told with
    // Refresh.
    m_uids = new TTagsTargetUidModel([this] { return currentTargets(); }, this);
    // The view gets its selection model and its columns from setModel, so the column width below
    // and the currentRowChanged connection further down must come after it. A later setModel would
    // bring another selection model and leave that connection on the old one.
    LiV_MT_Edit_TagTargetUIDs->setModel(m_uids);
    LiV_MT_Edit_TagTargetUIDs->setRootIsDecorated(false);
    LiV_MT_Edit_TagTargetUIDs->header()->resizeSection(0, 150);
    LiV_MT_Edit_TagTargetUIDs->setSelectionBehavior(QAbstractItemView::SelectRows);
    LiV_MT_Edit_TagTargetUIDs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LiV_MT_Edit_TagTargetUIDs->setMaximumHeight(120);
    Lbl_MT_Edit_TagTargetUIDs =
        make(r, "Lbl_MT_Edit_TagTargetUIDs", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(356)));
    Lbl_MT_Edit_TagTargetUIDs->setBuddy(LiV_MT_Edit_TagTargetUIDs);
    tg->addRow(Lbl_MT_Edit_TagTargetUIDs);
    tg->addRow(LiV_MT_Edit_TagTargetUIDs);
    Lbl_MT_Edit_TagTargets_ActRng =
        make(r, "Lbl_MT_Edit_TagTargets_ActRng", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(163)));
    CBE_MT_Edit_TagTargets_ActRngOptions =
        make(r, "CBE_MT_Edit_TagTargets_ActRngOptions", TComponentKind::ExtComboBox, new QComboBox);
    // Same order as kTargetsRanges, one text for each entry, with the counted range last.
    for (int t : {92, 867, 868, 869, 870})
        AddLanguageItems(CBE_MT_Edit_TagTargets_ActRngOptions, {TLangText::Component(t)});
    SpE_MT_Edit_TagTargets_RangeCountFix =
        make(r, "SpE_MT_Edit_TagTargets_RangeCountFix", TComponentKind::SpinEdit, new QSpinBox);
    SpE_MT_Edit_TagTargets_RangeCountFix->setRange(1, 10000);
    // The count only matters for the counted range; the range handler shows the box when the last
    // row is chosen and hides it otherwise.
    SpE_MT_Edit_TagTargets_RangeCountFix->hide();
    ChB_MT_Edit_TagTargets_ActRngALL =
        make(r, "ChB_MT_Edit_TagTargets_ActRngALL", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(832)));
    auto *tRange = new QHBoxLayout;
    tRange->addWidget(CBE_MT_Edit_TagTargets_ActRngOptions, 1);
    tRange->addWidget(SpE_MT_Edit_TagTargets_RangeCountFix);
    tg->addRow(Lbl_MT_Edit_TagTargets_ActRng, tRange);
    tg->addRow(ChB_MT_Edit_TagTargets_ActRngALL);
    outer->addWidget(Pan_MT_Edit_TagTarget);

    // ---- SimpleTag
    Pan_MT_Edit_TagSimpleTag = panel(r, "Pan_MT_Edit_TagSimpleTag");
    auto *st = new QFormLayout(Pan_MT_Edit_TagSimpleTag);
    Lbl_MT_Edit_TagSimpleTag_Name =
        make(r, "Lbl_MT_Edit_TagSimpleTag_Name", TComponentKind::Label, new QLabel(QStringLiteral("TagName")));
    CoB_MT_Edit_TagSimpleTag_Name = make(r, "CoB_MT_Edit_TagSimpleTag_Name", TComponentKind::ComboBox, new QComboBox);
    CoB_MT_Edit_TagSimpleTag_Name->setEditable(true);
    // Typed names are used as they are but do not become entries of the list, so stepping through
    // the names with the keyboard sees only the names from TagNameList.
    CoB_MT_Edit_TagSimpleTag_Name->setInsertPolicy(QComboBox::NoInsert);
    CoB_MT_Edit_TagSimpleTag_Name->addItems(TagNameList());
    auto favourites = [&](const char *name) {
        auto *b = make(r, name, TComponentKind::SpeedButton, new TSpeedButton);
        b->setIcon(ThemeOrStandardIcon(QStringLiteral("bookmarks"), QStringLiteral("SP_DirLinkIcon")));
        SetLanguageText(b, TLanguageTextSlot::Hint, 'h', 110);
        b->setProperty("tagsHelp", 110);
        OnEvent(b, QEvent::Enter, this, [this, b](QEvent *) { controlEntered(b); });
        return b;
    };
    SpB_MT_Edit_TagSimpleTag_NameFavs = favourites("SpB_MT_Edit_TagSimpleTag_NameFavs");
    SpB_MT_Edit_TagSimpleTag_StringBinaryFavs = favourites("SpB_MT_Edit_TagSimpleTag_StringBinaryFavs");
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(CoB_MT_Edit_TagSimpleTag_Name, 1);
    nameRow->addWidget(SpB_MT_Edit_TagSimpleTag_NameFavs);
    st->addRow(Lbl_MT_Edit_TagSimpleTag_Name, nameRow);
    RaB_MT_Edit_TagSimpleTag_String =
        make(r, "RaB_MT_Edit_TagSimpleTag_String", TComponentKind::RadioButton, new QRadioButton(QStringLiteral("TagString")));
    RaB_MT_Edit_TagSimpleTag_Binary =
        make(r, "RaB_MT_Edit_TagSimpleTag_Binary", TComponentKind::RadioButton, new QRadioButton(QStringLiteral("TagBinary")));
    auto *kinds = new QHBoxLayout;
    kinds->addWidget(RaB_MT_Edit_TagSimpleTag_String);
    kinds->addWidget(RaB_MT_Edit_TagSimpleTag_Binary);
    kinds->addStretch(1);
    st->addRow(kinds);
    Lbl_MT_Edit_TagSimpleTag_StringBinary = new QLabel(QStringLiteral("TagString/TagBinary"));
    LaE_MT_Edit_TagSimpleTag_StringBinary =
        make(r, "LaE_MT_Edit_TagSimpleTag_StringBinary", TComponentKind::LabelledEdit, new QLineEdit);
    LaE_MT_Edit_TagSimpleTag_StringBinary->setClearButtonEnabled(true);
    auto *valueRow = new QHBoxLayout;
    valueRow->addWidget(LaE_MT_Edit_TagSimpleTag_StringBinary, 1);
    valueRow->addWidget(SpB_MT_Edit_TagSimpleTag_StringBinaryFavs);
    st->addRow(Lbl_MT_Edit_TagSimpleTag_StringBinary, valueRow);
    ChB_MT_Edit_TagSimpleTag_LngDef =
        make(r, "ChB_MT_Edit_TagSimpleTag_LngDef", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(329)));
    st->addRow(ChB_MT_Edit_TagSimpleTag_LngDef);
    Lbl_MT_Edit_TagSimpleTag_Lng =
        make(r, "Lbl_MT_Edit_TagSimpleTag_Lng", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(128)));
    SetLanguageText(Lbl_MT_Edit_TagSimpleTag_Lng, TLanguageTextSlot::Hint, 'h', 266);
    Lbl_MT_Edit_TagSimpleTag_Lng->setCursor(Qt::PointingHandCursor);
    OnEvent(Lbl_MT_Edit_TagSimpleTag_Lng, QEvent::Enter, this, [this](QEvent *) { controlEntered(Lbl_MT_Edit_TagSimpleTag_Lng); });
    OnEvent(Lbl_MT_Edit_TagSimpleTag_Lng, QEvent::MouseButtonRelease, this,
            [this](QEvent *event) { EditSimpleTagLanguage(static_cast<QMouseEvent *>(event)->button()); });
    // Built as TComboBoxEx to be able to draw icons from the image list, but used through
    // QComboBox from here on. Without an image list the entries get an empty icon. The lambda
    // keeps the pointer itself, so the list has to live as long as the combo.
    auto *languages = new TComboBoxEx;
    languages->SetImages([images](int i) { return images ? images->Icon(i) : QIcon(); });
    CBE_MT_Edit_TagSimpleTag_LngIETF =
        make(r, "CBE_MT_Edit_TagSimpleTag_LngIETF", TComponentKind::ExtComboBox, static_cast<QComboBox *>(languages));
    // The favourites now; the language lists refill it when the settings are read.
    FillIETFLanguageCombo(CBE_MT_Edit_TagSimpleTag_LngIETF);
    st->addRow(Lbl_MT_Edit_TagSimpleTag_Lng, CBE_MT_Edit_TagSimpleTag_LngIETF);
    Lbl_MT_Edit_TagSimpleTag_ActRng =
        make(r, "Lbl_MT_Edit_TagSimpleTag_ActRng", TComponentKind::Label, WithLanguageText(new QLabel(), TLanguageTextSlot::Caption, TLangText::Component(163)));
    CBE_MT_Edit_TagSimpleTag_ActRngOptions =
        make(r, "CBE_MT_Edit_TagSimpleTag_ActRngOptions", TComponentKind::ExtComboBox, new QComboBox);
    // Same order as kSimpleRanges: six texts for six ranges, the counted one last.
    for (int t : {92, 249, 250, 251, 252, 253})
        AddLanguageItems(CBE_MT_Edit_TagSimpleTag_ActRngOptions, {TLangText::Component(t)});
    SpE_MT_Edit_TagSimpleTag_RangeCountFix =
        make(r, "SpE_MT_Edit_TagSimpleTag_RangeCountFix", TComponentKind::SpinEdit, new QSpinBox);
    SpE_MT_Edit_TagSimpleTag_RangeCountFix->setRange(1, 10000);
    SpE_MT_Edit_TagSimpleTag_RangeCountFix->hide();
    ChB_MT_Edit_TagSimpleTag_ActRngALL =
        make(r, "ChB_MT_Edit_TagSimpleTag_ActRngALL", TComponentKind::CheckBox, WithLanguageText(new QCheckBox(), TLanguageTextSlot::Caption, TLangText::Component(832)));
    auto *sRange = new QHBoxLayout;
    sRange->addWidget(CBE_MT_Edit_TagSimpleTag_ActRngOptions, 1);
    sRange->addWidget(SpE_MT_Edit_TagSimpleTag_RangeCountFix);
    st->addRow(Lbl_MT_Edit_TagSimpleTag_ActRng, sRange);
    st->addRow(ChB_MT_Edit_TagSimpleTag_ActRngALL);
    outer->addWidget(Pan_MT_Edit_TagSimpleTag);
    outer->addStretch(1);

    // Help texts on the status line.
    const std::pair<QWidget *, int> helps[] = {
        {CoB_MT_Edit_TagTargetTypeValue, 8},     {CBE_MT_Edit_TagTargetType, 9},
        {LaE_MT_Edit_TagTargetUID, 10},          {ChB_MT_Edit_TagTargets_ActRngALL, 236},
        {CoB_MT_Edit_TagSimpleTag_Name, 16},     {LaE_MT_Edit_TagSimpleTag_StringBinary, 17},
        {ChB_MT_Edit_TagSimpleTag_LngDef, 18},   {ChB_MT_Edit_TagSimpleTag_ActRngALL, 232},
        {Lbl_MT_Edit_Tags_TagCountMax, 237},     {Lbl_MT_Edit_TagTargets_ActRng, 235},
        {Lbl_MT_Edit_TagSimpleTag_ActRng, 231},
    };
    // Each number is set twice: as the hint, and as the tagsHelp property that controlEntered
    // reads to show the help on the status line. A control that should show its help on entering
    // needs both the property and the Enter hook.
    for (const auto &h : helps) {
        SetLanguageText(h.first, TLanguageTextSlot::Hint, 'h', h.second);
        h.first->setProperty("tagsHelp", h.second);
        QWidget *w = h.first;
        OnEvent(w, QEvent::Enter, this, [this, w](QEvent *) { controlEntered(w); });
    }
    // Keys of the fields that have key bindings; the editable name box gets them in its own
    // line edit.
    for (QWidget *w : {static_cast<QWidget *>(LaE_MT_Edit_TagTargetUID), static_cast<QWidget *>(LaE_MT_Edit_TagSimpleTag_StringBinary),
                       static_cast<QWidget *>(CoB_MT_Edit_TagSimpleTag_Name)})
        OnEvent(w, QEvent::KeyPress, [w](QEvent *event) { DispatchTagsKey(w, static_cast<QKeyEvent *>(event)); });
    // The combo is passed on instead of its line edit, so a key typed in the edit part is looked
    // up under the same control as one that reaches the combo itself.
    OnEvent(CoB_MT_Edit_TagSimpleTag_Name->lineEdit(), QEvent::KeyPress, this,
            [this](QEvent *event) { DispatchTagsKey(CoB_MT_Edit_TagSimpleTag_Name, static_cast<QKeyEvent *>(event)); });

    // ---- wiring
    connect(ChB_MT_Edit_Tags_ActRng, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_busy)
            TagsRange = on;
    });
    connect(ChB_MT_Edit_Tags_ActRngALL, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_busy)
            TagsAllTabs = on;
    });
    connect(BiB_MT_Edit_Tags_ConsolidateSimpleTag, &QPushButton::clicked, this, [this] { ConsolidateSimpleTags(); });
    connect(CoB_MT_Edit_TagTargetTypeValue, &QComboBox::currentIndexChanged, this, [this] { SetTargetTypeValue(); });
    connect(CBE_MT_Edit_TagTargetType, &QComboBox::currentIndexChanged, this, [this] { SetTargetType(); });
    connect(CBE_MT_Edit_TagTargetUIDType, &QComboBox::currentIndexChanged, this, [this] { SetTargetUIDKind(); });
    // textChanged also fires when the code sets the text, unlike textEdited. Code that loads a UID
    // therefore sets m_busy around setText and sets the edit's colour itself.
    connect(LaE_MT_Edit_TagTargetUID, &QLineEdit::textChanged, this, [this] { CheckTargetUIDText(); });
    connect(LiV_MT_Edit_TagTargetUIDs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { SelectTargetUIDItem(); });
    connect(SpB_MT_AktionBar_TargetsEdit, &QToolButton::clicked, this, [this] { EditTargetUID(); });
    connect(SpB_MT_AktionBar_TargetsDelete, &QToolButton::clicked, this, [this] { DeleteTargetUID(); });
    connect(SpB_MT_AktionBar_TargetsClear, &QToolButton::clicked, this, [this] { ClearTargetUIDs(); });
    // Connects one range combo with its count box and stores the choice for Targets or SimpleTag.
    // Taking the last Targets row, index 4 of five, shows the count box, narrows the combo to make
    // room and stores arCounted. The bounds turn the index -1 of an empty selection into entry 0,
    // arNone, instead of reading before the array.
    auto rangeRow = [this](QComboBox *combo, QSpinBox *count, bool targets) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, count, targets](int i) {
            const bool counted = i == combo->count() - 1;
            count->setVisible(counted);
            combo->setMinimumWidth(counted ? 250 : 300);
            if (targets)
                TargetsEditRange = kTargetsRanges[qBound(0, i, 4)];
            else
                SimpleTagEditRange = kSimpleRanges[qBound(0, i, 5)];
        });
        // The count is stored whichever range is chosen, so it is ready when the counted range is
        // picked later.
        connect(count, &QSpinBox::valueChanged, this, [this, targets](int v) {
            if (targets)
                TargetsEditCount = v;
            else
                SimpleTagEditCount = v;
        });
    };
    rangeRow(CBE_MT_Edit_TagTargets_ActRngOptions, SpE_MT_Edit_TagTargets_RangeCountFix, true);
    rangeRow(CBE_MT_Edit_TagSimpleTag_ActRngOptions, SpE_MT_Edit_TagSimpleTag_RangeCountFix, false);
    connect(ChB_MT_Edit_TagTargets_ActRngALL, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_busy)
            TargetsAllTabs = on;
    });
    connect(ChB_MT_Edit_TagSimpleTag_ActRngALL, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_busy)
            SimpleTagAllTabs = on;
    });
    connect(SpB_MT_Edit_TagSimpleTag_NameFavs, &QToolButton::clicked, this, [this] { OpenTagTextFavorites(true); });
    connect(SpB_MT_Edit_TagSimpleTag_StringBinaryFavs, &QToolButton::clicked, this,
            [this] { OpenTagTextFavorites(false); });
    // Fires for a typed character as well as for a chosen entry, and also for setCurrentText. That
    // is why the favourites need no separate call to write a name, while Refill relies on m_busy
    // to keep a loaded name from being written.
    connect(CoB_MT_Edit_TagSimpleTag_Name, &QComboBox::currentTextChanged, this, [this] { SetSimpleTagName(); });
    // One connection is enough for both radio buttons: they exclude each other within the panel,
    // so checking the binary one switches this one off and fires toggled here.
    connect(RaB_MT_Edit_TagSimpleTag_String, &QRadioButton::toggled, this, [this] { SetSimpleTagKind(); });
    // textEdited reports the user's typing only. Code that sets the text and wants it written, as
    // the favourites do, has to call SetSimpleTagValue itself.
    connect(LaE_MT_Edit_TagSimpleTag_StringBinary, &QLineEdit::textEdited, this, [this] { SetSimpleTagValue(); });
    connect(ChB_MT_Edit_TagSimpleTag_LngDef, &QCheckBox::toggled, this, [this] { SetSimpleTagDefault(); });
    connect(CBE_MT_Edit_TagSimpleTag_LngIETF, &QComboBox::currentIndexChanged, this, [this] { SetSimpleTagLanguage(); });
    (void)images;
}

// Runs when the mouse enters a control. A button of the UID bar is first painted in the bars'
// highlight colour, with white as the fallback when there is no main bar; its Leave hook ends that
// by switching the background fill off. Then the help line is chosen: the tagsHelp number if the
// control has one, the language label's own help, or a button's tool tip.
void TTagsEditPanelUi::controlEntered(QObject *watched)
{
    if (auto *b = qobject_cast<TSpeedButton *>(watched); b && b->parentWidget() == m_uidBar) {
        QPalette p = b->palette();
        p.setColor(QPalette::Button, ToQColor(XBarMain ? XBarMain->PanelSpBMouseEnter : TColor(0xFFFFFF)));
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        b->setPalette(p);
        b->setAutoFillBackground(true);
    }
    const QVariant help = watched->property("tagsHelp");
    if (help.isValid())
        ShowHelpText(LangHelpText(help.toInt()));
    else if (watched == Lbl_MT_Edit_TagSimpleTag_Lng)
        ShowHelpText(LangHelpText(266), true);
    else if (auto *b = qobject_cast<TSpeedButton *>(watched))
        ShowHelpText(b->toolTip());
}

// Shows one of the three panels and hides the other two; with nullptr all three are hidden, as for
// a Tag node, which has a caption but no fields. The caption goes to the page's tab when there is
// a page control.
void TTagsEditPanelUi::showPanel(TPanel *shown, const QString &caption)
{
    for (TPanel *p : {Pan_MT_Edit_Tags, Pan_MT_Edit_TagTarget, Pan_MT_Edit_TagSimpleTag})
        p->setVisible(p == shown);
    if (!m_settings)
        return;
    // Without a focused element the page still names itself (a tab without a caption looks
    // broken); that name follows the language, an element's caption is its path.
    if (caption.isEmpty()) {
        SetLanguageText(m_page, TLanguageTextSlot::TabCaption, 'c', 594);
        return;
    }
    // The translated default caption must be dropped before the path is shown, or the text bound
    // to this tab would stand against the element's caption at the next change of language.
    ClearLanguageText(m_page, TLanguageTextSlot::TabCaption);
    m_settings->setTabText(m_settings->indexOf(m_page), caption);
}

void TTagsEditPanelUi::fillTargetTypes(int valueIndex)
{
    FillTargetTypeList(CBE_MT_Edit_TagTargetType, valueIndex, m_images);
}

// The Targets of the focused node, or nullptr without a tab, without a focused node, or on a node
// of another kind. The UID model calls this for its rows, so its list is empty of meaning outside
// a Targets node. The pointer belongs to the node's data and must not be kept over a change of the
// tags.
TTargetsClass *TTagsEditPanelUi::currentTargets() const
{
    TMT_TagsTab *tab = m_editor.CurrentTab();
    const TTagsNodeData *d = tab ? tab->Model->Node(tab->Tree->currentIndex()) : nullptr;
    return d && d->Kind == dtTargets ? d->Targets : nullptr;
}

void TTagsEditPanelUi::fillUidList()
{
    m_uids->Refresh();
}

int TTagsEditPanelUi::currentUidRow() const
{
    const QModelIndex i = LiV_MT_Edit_TagTargetUIDs->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Making another row current fires currentRowChanged and so runs SelectTargetUIDItem, which loads
// the UID into the edit. While m_busy is set that handler returns at once, so callers choose
// through the flag whether the edit fields follow.
void TTagsEditPanelUi::selectUidRow(int row)
{
    LiV_MT_Edit_TagTargetUIDs->setCurrentIndex(m_uids->index(row, 0));
}

// Loads the focused element into its panel. m_busy is set for the loading, because setting the
// combo boxes, radio buttons and name fires the same signals as a user's change, and without the
// flag showing an element would write to it, or to a whole range. Every way out has to clear the
// flag again, or later edits would be ignored.
void TTagsEditPanelUi::Refill()
{
    TMT_TagsTab *tab = m_editor.CurrentTab();
    const TTagsNodeData *d = tab ? tab->Model->Node(tab->Tree->currentIndex()) : nullptr;
    m_busy = true;
    if (!d) {
        showPanel(nullptr, QString());
        m_busy = false;
        return;
    }
    switch (d->Kind) {
    case dtTags: showPanel(Pan_MT_Edit_Tags, QStringLiteral("Tags ") + d->Path); break;
    case dtTag: showPanel(nullptr, QStringLiteral("Tag ") + d->Path); break;
    case dtTargets: {
        const QString value = d->Targets->TargetTypeValue;
        // Row 0 shows a translated text, so an empty value differs from it and takes this branch
        // as well. A value of "50" selects row 3. A value not in the list, such as "55", gives -1
        // from findText and is shown as row 0; the element keeps its "55", since m_busy stops the
        // handler from writing.
        if (CoB_MT_Edit_TagTargetTypeValue->currentText() != value || CoB_MT_Edit_TagTargetTypeValue->currentIndex() < 0) {
            const int i = value.isEmpty() ? 0 : CoB_MT_Edit_TagTargetTypeValue->findText(value);
            CoB_MT_Edit_TagTargetTypeValue->setCurrentIndex(qMax(0, i));
            // Called directly because the handler that also fills the type list runs only when the
            // row really changes, and on the first fill row 0 is already current.
            fillTargetTypes(qMax(0, i));
        }
        // Row 0 stands for no type, so the search starts at row 1. A type that the list for this
        // value does not contain leaves -1: the box is then shown empty, which tells it apart from
        // an element without a type.
        int typeIndex = 0;
        if (!d->Targets->TargetType.isEmpty()) {
            typeIndex = -1;
            for (int i = 1; i < CBE_MT_Edit_TagTargetType->count(); ++i)
                if (CBE_MT_Edit_TagTargetType->itemText(i) == d->Targets->TargetType) {
                    typeIndex = i;
                    break;
                }
        }
        CBE_MT_Edit_TagTargetType->setCurrentIndex(typeIndex);
        fillUidList();
        // Cleared before the row is selected, not at the end as in the other cases, so that
        // SelectTargetUIDItem runs and brings the UID and its kind into the fields.
        m_busy = false;
        if (m_uids->rowCount() > 0) {
            // Each tab remembers its last selected UID row, and the row is used again if the new
            // element has it. With row 4 remembered and only three UIDs here, row 0 is taken.
            // Without UIDs nothing is selected.
            const int row = tab->RememberedUIDRow >= 0 && tab->RememberedUIDRow < m_uids->rowCount()
                                ? tab->RememberedUIDRow
                                : 0;
            selectUidRow(row);
        }
        showPanel(Pan_MT_Edit_TagTarget, QStringLiteral("Targets ") + d->Path);
        AutoFocusControl(LaE_MT_Edit_TagTargetUID);
        // Comes after AutoFocusControl so that the keyboard focus ends on the tree and the user
        // can go on moving through the elements.
        tab->Tree->setFocus();
        break;
    }
    default: {
        // A nested SimpleTag node carries SubSimpleTag, and that one is the element to show;
        // SimpleTag is used only when it is not set. The setters pick the element by the same
        // rule, so what is shown is what gets written.
        const TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
        CoB_MT_Edit_TagSimpleTag_Name->setCurrentText(s->Name);
        const TTagKindButtons k = KindButtonsForShown(s->Name, s->IsString);
        RaB_MT_Edit_TagSimpleTag_String->setEnabled(k.StringEnabled);
        RaB_MT_Edit_TagSimpleTag_Binary->setEnabled(k.BinaryEnabled);
        (s->IsString ? RaB_MT_Edit_TagSimpleTag_String : RaB_MT_Edit_TagSimpleTag_Binary)->setChecked(true);
        LaE_MT_Edit_TagSimpleTag_StringBinary->setText(s->Value);
        setEditColor(LaE_MT_Edit_TagSimpleTag_StringBinary, 0);
        ChB_MT_Edit_TagSimpleTag_LngDef->setChecked(s->DefaultLanguage);
        // The language combo is touched only when the tag differs from the last one or from what
        // the combo shows, which saves the work while stepping through elements of the same
        // language. The second test is needed because the combo can change without m_lastLanguage.
        // An empty tag deselects; another one is added to the list if needed and selected.
        if (s->TagLanguageIETF != m_lastLanguage
            || LanguageComboTag(CBE_MT_Edit_TagSimpleTag_LngIETF, CBE_MT_Edit_TagSimpleTag_LngIETF->currentIndex())
                   != s->TagLanguageIETF) {
            if (s->TagLanguageIETF.isEmpty())
                CBE_MT_Edit_TagSimpleTag_LngIETF->setCurrentIndex(-1);
            else
                AddLanguageToCombo(CBE_MT_Edit_TagSimpleTag_LngIETF, s->TagLanguageIETF, true);
            m_lastLanguage = s->TagLanguageIETF;
        }
        showPanel(Pan_MT_Edit_TagSimpleTag, QStringLiteral("SimpleTag ") + d->Path);
        break;
    }
    }
    m_busy = false;
}

// Marks an edit by its background: 0 is normal, 1 a warning, 2 an error. Only state 2 also sets
// the tagsInvalid property, which uidInvalid reads, so the colour and the refusal of a UID cannot
// drift apart. An empty UID gets state 1 and does not count as invalid; the methods using it test
// for empty text themselves.
void TTagsEditPanelUi::setEditColor(QLineEdit *edit, int state)
{
    QPalette p = edit->palette();
    const QColor c = state == 0 ? QColor(Qt::white) : ToQColor(state == 1 ? TimeWarningColor() : TimeErrorColor());
    p.setColor(QPalette::Base, c);
    edit->setPalette(p);
    edit->setProperty("tagsInvalid", state == 2);
}

bool TTagsEditPanelUi::uidInvalid() const { return LaE_MT_Edit_TagTargetUID->property("tagsInvalid").toBool(); }

// Common end of the edits. All tabs are refreshed, not just the current one, since a range can
// reach into the others. Errors win over the success text, and the success text is shown for a
// range only: after a plain edit of one element the changed tree is the answer.
void TTagsEditPanelUi::finish(const QString &errors, bool ranged, int okText)
{
    for (int i = 0; i < m_editor.TabCount(); ++i)
        m_editor.GetTagsTab(i)->Model->Refresh();
    if (!errors.isEmpty())
        ShowErrorMessage(errors);
    else if (ranged)
        SetStatusText(StatusColorOK, LangDialogText(okText));
}

namespace {

// The tag models of the tabs in tab order, as the range edits want them. The tabs keep the
// ownership, so the list is built anew for each edit and not stored.
QList<TMkTags *> allModels(const TMT_Tags &editor)
{
    QList<TMkTags *> out;
    for (int i = 0; i < editor.TabCount(); ++i)
        out << editor.GetTagsTab(i)->Tags.get();
    return out;
}

} // namespace

// ---- Targets ------------------------------------------------------------------------------------

#define TAGS_PANEL_NODE(kindTest)                                                                 \
    TMT_TagsTab *tab = m_editor.CurrentTab();                                                     \
    const TTagsNodeData *d = tab ? tab->Model->Node(tab->Tree->currentIndex()) : nullptr;         \
    if (!d || !(kindTest))                                                                        \
        return;

// Writes the chosen TargetTypeValue together with a type. The types offered depend on the value,
// so their list is filled first, even while busy, because Refill's change of the value needs the
// matching list too. The type written is then the one current in the new list, not the one that
// was shown before.
void TTagsEditPanelUi::SetTargetTypeValue()
{
    const int index = CoB_MT_Edit_TagTargetTypeValue->currentIndex();
    fillTargetTypes(qMax(0, index));
    if (m_busy)
        return;
    // The macro declares tab and d for the rest of the method and returns when nothing is focused
    // or the node is of another kind, so it has to stand at function level and not inside a nested
    // block.
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    const QString value = index > 0 ? CoB_MT_Edit_TagTargetTypeValue->currentText() : QString();
    // Without a value ("are not using") no type is written either.
    const QString type = index > 0 && CBE_MT_Edit_TagTargetType->currentIndex() > 0
                             ? CBE_MT_Edit_TagTargetType->currentText()
                             : QString();
    // The lambda applies the edit to one model at the path it is given; RunTagsRangeEdit decides
    // which models and paths those are. The zero, utEdition and empty UID fill the parameters that
    // the UID operations use. If the result is not Ranged, the focused element has not been
    // handled and is changed just below.
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetTypeValue, value, type, 0, utEdition, {},
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    if (!r.Ranged) {
        d->Targets->TargetTypeValue = value;
        d->Targets->TargetType = type;
    }
    finish(r.Errors, r.Ranged, 277);
}

// Writes the chosen type. The current value is passed along for the range edit, but a plain edit
// changes TargetType alone. Row 0, and -1 for a type not in the list, give an empty type.
void TTagsEditPanelUi::SetTargetType()
{
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    const QString type = CBE_MT_Edit_TagTargetType->currentIndex() > 0 ? CBE_MT_Edit_TagTargetType->currentText() : QString();
    const QString value =
        CoB_MT_Edit_TagTargetTypeValue->currentIndex() > 0 ? CoB_MT_Edit_TagTargetTypeValue->currentText() : QString();
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetType, value, type, 0, utEdition, {},
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    if (!r.Ranged)
        d->Targets->TargetType = type;
    finish(r.Errors, r.Ranged, 278);
}

// Inserts a UID at position in the focused Targets, or in the elements of the range. An empty or
// invalid text does not stop the adding: the new entry gets UID "0", which the user can edit
// afterwards.
void TTagsEditPanelUi::AddTargetUID(int position)
{
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    QString uid = LaE_MT_Edit_TagTargetUID->text();
    if (uid.isEmpty() || uidInvalid())
        uid = QStringLiteral("0");
    const TUIDType kind = TUIDType(CBE_MT_Edit_TagTargetUIDType->currentIndex());
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetUIDadd, {}, {}, position, kind, uid,
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    // The bound allows position to equal Count, which appends. With three UIDs, position 3 stays 3
    // and a larger one becomes 3.
    if (!r.Ranged)
        d->Targets->InsertTarget(qBound(0, position, d->Targets->Count()), kind, uid);
    // While busy, selecting the new row does not load it into the edit or change the tab's
    // remembered row. The text already there is the UID just added, except when "0" was put in its
    // place; that case is filled in below, with the colour reset by hand because the text check is
    // off as well.
    m_busy = true;
    fillUidList();
    const int row = qBound(0, position, m_uids->rowCount() - 1);
    selectUidRow(row);
    if (uid == QLatin1String("0")) {
        LaE_MT_Edit_TagTargetUID->setText(uid);
        setEditColor(LaE_MT_Edit_TagTargetUID, 0);
    }
    m_busy = false;
    finish(r.Errors, r.Ranged, 279);
}

// Replaces the kind and UID of the selected row with those in the fields. Unlike adding, it does
// nothing for an empty or invalid UID, so a good entry is not overwritten by "0".
void TTagsEditPanelUi::EditTargetUID()
{
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    const int row = currentUidRow();
    const QString uid = LaE_MT_Edit_TagTargetUID->text();
    if (row < 0 || uid.isEmpty() || uidInvalid())
        return;
    const TUIDType kind = TUIDType(CBE_MT_Edit_TagTargetUIDType->currentIndex());
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetUIDedit, {}, {}, row, kind, uid,
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    if (!r.Ranged) {
        if (TTargetClass *t = d->Targets->GetTarget(row)) {
            t->Kind = kind;
            t->UID = uid;
        }
    }
    m_uids->Refresh();
    selectUidRow(row);
    finish(r.Errors, r.Ranged, 280);
    // finish says nothing after a plain edit, so the confirmation for that case is shown here.
    if (!r.Ranged)
        SetStatusText(StatusColorOK, LangDialogText(76), true);
}

// Deletes the selected UID, or the one at the same row in the elements of the range, and selects a
// neighbour, so that repeated deleting needs no new selection.
void TTagsEditPanelUi::DeleteTargetUID()
{
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    const int row = currentUidRow();
    if (row < 0)
        return;
    // Read before the deletion, because UidRowAfterDelete works out the next row from the old
    // count. A negative result means that there is no row to select.
    const int count = m_uids->rowCount();
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetUIDdel, {}, {}, row, utEdition, {},
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    if (!r.Ranged)
        d->Targets->DeleteTarget(row);
    const int next = UidRowAfterDelete(row, count);
    fillUidList();
    if (next >= 0)
        selectUidRow(next);
    finish(r.Errors, r.Ranged, 281);
}

// Removes the UIDs of the focused Targets or of the range. The list shown decides whether anything
// happens: if it is empty, the method ends before a range edit is started.
void TTagsEditPanelUi::ClearTargetUIDs()
{
    TAGS_PANEL_NODE(d->Kind == dtTargets)
    if (m_uids->rowCount() == 0)
        return;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, TargetsAllTabs,
                                              TargetsEditRange != arNone, QStringLiteral("Targets: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditTargets(p, tvTargetUIDclear, {}, {}, 0, utEdition, {},
                                                                        TargetsEditRange, TargetsEditCount);
                                              });
    if (!r.Ranged)
        d->Targets->ClearTargets();
    fillUidList();
    finish(r.Errors, r.Ranged, 282);
}

// Loads the selected UID and its kind into the fields and remembers the row for the tab. It does
// nothing while busy or when the row has no target, as after the last UID was deleted.
void TTagsEditPanelUi::SelectTargetUIDItem()
{
    const int row = currentUidRow();
    const TTargetClass *t = m_uids->Target(row);
    if (m_busy || !t)
        return;
    // Keeps CheckTargetUIDText from judging the text while it is loaded; the colour is set to
    // normal directly, which also clears an invalid mark left by earlier typing.
    m_busy = true;
    LaE_MT_Edit_TagTargetUID->setText(t->UID);
    setEditColor(LaE_MT_Edit_TagTargetUID, 0);
    m_busy = false;
    CBE_MT_Edit_TagTargetUIDType->setCurrentIndex(int(t->Kind));
    // The combo fires no signal when the kind stays the same, so the label beside the UID is
    // brought in line by this call.
    SetTargetUIDKind();
    if (TMT_TagsTab *tab = m_editor.CurrentTab())
        tab->RememberedUIDRow = row;
}

// Only the label follows the kind here. The kind goes into the tags when a UID is added or edited.
void TTagsEditPanelUi::SetTargetUIDKind()
{
    Lbl_MT_Edit_TagTargetUID->setText(CBE_MT_Edit_TagTargetUIDType->currentText());
}

// Colours the UID while it is typed and writes nothing: empty is a warning, a text that
// IsValidTargetUID refuses is an error, and that mark makes EditTargetUID refuse it and
// AddTargetUID use "0".
void TTagsEditPanelUi::CheckTargetUIDText()
{
    if (m_busy)
        return;
    const QString text = LaE_MT_Edit_TagTargetUID->text();
    setEditColor(LaE_MT_Edit_TagTargetUID, text.isEmpty() ? 1 : IsValidTargetUID(text) ? 0 : 2);
}

// ---- SimpleTag ----------------------------------------------------------------------------------

void TTagsEditPanelUi::SetSimpleTagName()
{
    // The name edit does not look at the busy flag, but filling the panel must not write.
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)
    const QString name = CoB_MT_Edit_TagSimpleTag_Name->currentText();
    // The name list also holds headings between the names. Landing on one, for example while
    // stepping with the keyboard, must not rename the element.
    if (IsTagNameHeading(name))
        return;
    // The name can dictate whether the value is a string or binary. The result sets which radio
    // buttons can be used and which is checked, and the kind is written together with the name.
    const TTagKindButtons k = KindButtonsForName(name, RaB_MT_Edit_TagSimpleTag_String->isChecked());
    // Without the flag, checking the other radio button would run SetSimpleTagKind and make a
    // second edit, over the whole range if one is set.
    m_busy = true;
    RaB_MT_Edit_TagSimpleTag_String->setEnabled(k.StringEnabled);
    RaB_MT_Edit_TagSimpleTag_Binary->setEnabled(k.BinaryEnabled);
    (k.StringChecked ? RaB_MT_Edit_TagSimpleTag_String : RaB_MT_Edit_TagSimpleTag_Binary)->setChecked(true);
    m_busy = false;
    const bool isString = k.StringChecked;
    TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, SimpleTagAllTabs,
                                              SimpleTagEditRange != arNone, QStringLiteral("SimpleTag: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvName, name, isString,
                                                                           SimpleTagEditRange, SimpleTagEditCount);
                                              });
    if (!r.Ranged) {
        s->IsString = isString;
        s->Name = name;
    }
    finish(r.Errors, r.Ranged, 270);
}

// Writes whether the value is a string or binary and leaves the value's text as it is.
void TTagsEditPanelUi::SetSimpleTagKind()
{
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)
    const bool isString = RaB_MT_Edit_TagSimpleTag_String->isChecked();
    TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, SimpleTagAllTabs,
                                              SimpleTagEditRange != arNone, QStringLiteral("SimpleTag: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvStr_or_Bin, {}, isString,
                                                                           SimpleTagEditRange, SimpleTagEditCount);
                                              });
    if (!r.Ranged)
        s->IsString = isString;
    // Removes an error mark that a refused value may have left while the binary kind was chosen.
    if (isString)
        setEditColor(LaE_MT_Edit_TagSimpleTag_StringBinary, 0);
    finish(r.Errors, r.Ranged, 271);
}

// Runs for each typed change of the value. A text that is not accepted for the current kind only
// colours the edit; the element keeps its last accepted value, so a half-typed binary value never
// reaches the tags.
void TTagsEditPanelUi::SetSimpleTagValue()
{
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)
    const QString value = LaE_MT_Edit_TagSimpleTag_StringBinary->text();
    const bool isString = RaB_MT_Edit_TagSimpleTag_String->isChecked();
    if (!SimpleTagValueAccepted(value, isString)) {
        setEditColor(LaE_MT_Edit_TagSimpleTag_StringBinary, 2);
        return;
    }
    setEditColor(LaE_MT_Edit_TagSimpleTag_StringBinary, 0);
    TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, SimpleTagAllTabs,
                                              SimpleTagEditRange != arNone, QStringLiteral("SimpleTag: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvStrBin, value, isString,
                                                                           SimpleTagEditRange, SimpleTagEditCount);
                                              });
    if (!r.Ranged)
        s->Value = value;
    finish(r.Errors, r.Ranged, 273);
}

// Writes the default-language flag. EditSimpleTags has no parameter of its own for it: on travels
// in the place where the name and kind edits pass isString, and stvLngDef tells how to read it.
void TTagsEditPanelUi::SetSimpleTagDefault()
{
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)
    const bool on = ChB_MT_Edit_TagSimpleTag_LngDef->isChecked();
    TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, SimpleTagAllTabs,
                                              SimpleTagEditRange != arNone, QStringLiteral("SimpleTag: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvLngDef, {}, on,
                                                                           SimpleTagEditRange, SimpleTagEditCount);
                                              });
    if (!r.Ranged)
        s->DefaultLanguage = on;
    finish(r.Errors, r.Ranged, 272);
}

void TTagsEditPanelUi::SetSimpleTagLanguage()
{
    if (m_busy)
        return;
    TAGS_PANEL_NODE(d->Kind == dtSimpleTag || d->Kind == dtSubSimpleTag)
    const QString language =
        LanguageComboTag(CBE_MT_Edit_TagSimpleTag_LngIETF, CBE_MT_Edit_TagSimpleTag_LngIETF->currentIndex());
    // Noted before the edit so that a Refill afterwards finds the language unchanged and leaves
    // the combo alone.
    m_lastLanguage = language;
    TSimpleTagClass *s = d->SubSimpleTag ? d->SubSimpleTag : d->SimpleTag;
    const TTagsRangeEdit r = RunTagsRangeEdit(allModels(m_editor), tab->Tags.get(), d->Path, SimpleTagAllTabs,
                                              SimpleTagEditRange != arNone, QStringLiteral("SimpleTag: "),
                                              [&](TMkTags *t, const TXMLIndex &p) {
                                                  return t->EditSimpleTags(p, stvLng, language, true,
                                                                           SimpleTagEditRange, SimpleTagEditCount);
                                              });
    if (!r.Ranged)
        s->SetLanguage(language);
    finish(r.Errors, r.Ranged, 77);
}

// The mouse button on the language label chooses the action: middle removes the current entry from
// the list, right edits the current tag, and another button starts with an empty one. The first
// two steps change only the list; the element is written by the call to SetSimpleTagLanguage.
void TTagsEditPanelUi::EditSimpleTagLanguage(Qt::MouseButton button)
{
    QComboBox *combo = CBE_MT_Edit_TagSimpleTag_LngIETF;
    if (button == Qt::MiddleButton) {
        const int i = combo->currentIndex();
        // Favourites stay in the list.
        if (i < 0 || IsLanguageIETFFavorite(LanguageComboTag(combo, i)))
            return;
        combo->removeItem(i);
        // The entry that moved up takes the place of the removed one, or the new last entry if the
        // last was removed: removing row 2 of three leaves two rows and selects row 1.
        if (combo->count() > 0)
            combo->setCurrentIndex(qMin(i, combo->count() - 1));
        // Called directly because the row number can stay the same while another language now
        // stands there, and then the combo reports no change.
        SetSimpleTagLanguage();
        return;
    }
    if (!LanguageListsOwner)
        return;
    const QString tag = LanguageListsOwner->EditLanguageTag(
        button == Qt::RightButton ? LanguageComboTag(combo, combo->currentIndex()) : QString());
    // An empty answer leaves both the list and the element as they were.
    if (tag.isEmpty())
        return;
    {
        // Selecting the added language would run SetSimpleTagLanguage through the signal. It is
        // blocked here so that the edit runs once, by the call below, also when the language was
        // already the current one.
        const QSignalBlocker block(combo);
        AddLanguageToCombo(combo, tag, true);
    }
    SetSimpleTagLanguage();
}

// Merges tags with the maximum count from the spin box. With the all-tabs flag and more than one
// tab, the set with the focused index is merged in every tab; otherwise TagsRange passes -1
// instead of an index for the current tab; and without either flag just the focused set is merged.
// The all-tabs flag comes first, so TagsRange has no effect beside it.
void TTagsEditPanelUi::ConsolidateSimpleTags()
{
    if (m_busy)
        return;
    TMT_TagsTab *tab = m_editor.CurrentTab();
    const TXMLIndex focus = m_editor.FocusedPath();
    if (!tab || focus.isEmpty())
        return;
    // The first number of the focused path is the index of the Tags set, whichever depth the focus
    // is at.
    const int setIndex = focus.at(0);
    const int count = SpE_MT_Edit_Tags_TagCountMax->value();
    m_busy = true;
    bool single = false;
    if (TagsAllTabs && m_editor.TabCount() > 1) {
        for (int i = 0; i < m_editor.TabCount(); ++i) {
            TMT_TagsTab *t = m_editor.GetTagsTab(i);
            // The merge runs inside the model's Change so that the view's model knows about it;
            // calling MergeTags alone would alter the tags behind the tree's back.
            t->Model->Change([&] { t->Tags->MergeTags(setIndex, count); });
            t->Tree->expandAll();
        }
    } else if (TagsRange) {
        tab->Model->Change([&] { tab->Tags->MergeTags(-1, count); });
    } else {
        tab->Model->Change([&] { tab->Tags->MergeTags(setIndex, count); });
        single = true;
    }
    tab->Tree->expandAll();
    m_busy = false;
    // Merging can remove the element that had the focus, so the focus goes to the set itself,
    // which also loads the panel again when the focus moves.
    m_editor.FocusPath(tab, {setIndex});
    if (!single)
        SetStatusText(StatusColorOK, LangDialogText(283));
}

// Lets the user pick a stored text for the name or the value. The choice is read as soon as
// ShowFavorites returns, so it has to be made by then; an empty text means there is nothing to
// insert. With append the text is added at the end, so "Live" and " 2" become "Live 2"; otherwise
// it replaces the old text.
void TTagsEditPanelUi::OpenTagTextFavorites(bool nameButton)
{
    IFrm_DFF *side = Features().Frm_DFF;
    if (!side || !FavoritesStore)
        return;
    side->ShowFavorites(nameButton ? fttTagName : fttTagStrBin);
    const QString text = FavoritesStore->FavText();
    if (text.isEmpty())
        return;
    const bool append = FavoritesStore->FavAppend();
    if (nameButton) {
        const QString old = CoB_MT_Edit_TagSimpleTag_Name->currentText();
        // Writes the name as well, because the change of text runs SetSimpleTagName. The value
        // edit below needs the explicit call, since setText does not fire textEdited.
        CoB_MT_Edit_TagSimpleTag_Name->setCurrentText(append ? old + text : text);
        CoB_MT_Edit_TagSimpleTag_Name->setFocus();
    } else {
        const QString old = LaE_MT_Edit_TagSimpleTag_StringBinary->text();
        LaE_MT_Edit_TagSimpleTag_StringBinary->setText(append ? old + text : text);
        SetSimpleTagValue();
        LaE_MT_Edit_TagSimpleTag_StringBinary->setFocus();
    }
}

// ---- key actions of the edit fields ---------------------------------------------------------------

namespace {
// Tells whether the focus could be given, so a caller can try the next control. A control on a
// hidden panel counts as not available.
bool takeFocus(QWidget *w)
{
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    w->setFocus();
    return true;
}
} // namespace

// Focuses the main field of the panel that is shown; with the Tags panel or none shown the focus
// stays where it is.
void TTagsEditPanelUi::FocusMainEdit()
{
    if (Pan_MT_Edit_TagSimpleTag->isVisible())
        takeFocus(LaE_MT_Edit_TagSimpleTag_StringBinary);
    else if (Pan_MT_Edit_TagTarget->isVisible())
        takeFocus(LaE_MT_Edit_TagTargetUID);
}

// Carries out a key action by its text for the field named in subComponent. The texts are compared
// exactly or by their start, so a change in the key binding names has to be made here too. The
// name box knows one action only; the UID and value edits share the stepping through the tree and
// the way back to it, and then have their own.
void TTagsEditPanelUi::RunFieldAction(const QString &subComponent, const QString &action)
{
    const bool uidEdit = subComponent == QLatin1String("Edit - TagElementUID");
    const bool valueEdit = subComponent == QLatin1String("Edit - TagStringBinary");
    auto backToTree = [this] {
        if (TMT_TagsTab *tab = m_editor.CurrentTab())
            tab->Tree->setFocus();
    };
    // A step of a list without its own change handler running; the edit runs once, here.
    auto step = [](QComboBox *combo, bool forward) {
        const QSignalBlocker block(combo);
        StepListItem(combo, forward, false);
    };
    // The direction is read from the end of the action's text: with " UP" the lists step back, and
    // without it they step forward.
    const bool up = action.endsWith(QLatin1String(" UP"));
    if (subComponent == QLatin1String("ComboBox - TagName")) {
        if (action == QLatin1String("Open Text Favorites"))
            OpenTagTextFavorites(true);
        return;
    }
    if (!uidEdit && !valueEdit)
        return;
    if (action == QLatin1String("Select Prior Element") || action == QLatin1String("Select Next Element")) {
        // The step can land on an element of another kind, whose panel hides the field the key
        // came from. The same field is tried first, then the other one: going from a Targets to a
        // SimpleTag moves the focus from the UID to the value. On a Tags or Tag node neither is
        // visible and the tree gets the focus.
        m_editor.StepTreeNode(action == QLatin1String("Select Next Element"));
        QWidget *first = uidEdit ? static_cast<QWidget *>(LaE_MT_Edit_TagTargetUID) : LaE_MT_Edit_TagSimpleTag_StringBinary;
        QWidget *second = uidEdit ? static_cast<QWidget *>(LaE_MT_Edit_TagSimpleTag_StringBinary) : LaE_MT_Edit_TagTargetUID;
        if (!takeFocus(first) && !takeFocus(second))
            backToTree();
        return;
    }
    if (action == QLatin1String("Back To Main Component")) {
        backToTree();
        return;
    }
    if (uidEdit) {
        if (action == QLatin1String("Edit TagElement And UID")) {
            EditTargetUID();
        } else if (action == QLatin1String("Delete TagElementUID")) {
            DeleteTargetUID();
        } else if (action == QLatin1String("Add TagElementUID")) {
            // Appends at the end, like the left mouse button on the add button.
            AddTargetUID(m_uids->rowCount());
        } else if (action.startsWith(QLatin1String("Change TargetValue "))) {
            // "TargetValue" names the TargetType list.
            step(CBE_MT_Edit_TagTargetType, !up);
            SetTargetType();
        } else if (action.startsWith(QLatin1String("Change TargetTypeValue "))) {
            step(CoB_MT_Edit_TagTargetTypeValue, !up);
            SetTargetTypeValue();
        } else if (action.startsWith(QLatin1String("Change TagUID Type "))) {
            step(CBE_MT_Edit_TagTargetUIDType, !up);
            SetTargetUIDKind();
        }
        return;
    }
    if (action == QLatin1String("Open Text Favorites")) {
        OpenTagTextFavorites(false);
    } else if (action.startsWith(QLatin1String("Change TagName "))) {
        QComboBox *names = CoB_MT_Edit_TagSimpleTag_Name;
        {
            const QSignalBlocker block(names);
            // The text may have been typed, so the step starts from the entry that matches it and
            // not from the row last chosen. Without a match the current row is the starting point.
            int i = names->findText(names->currentText());
            if (i < 0)
                i = names->currentIndex();
            names->setCurrentIndex(i);
            StepListItem(names, !up, false);
            // SetSimpleTagName reads the text and not the row, so the new entry is put into the
            // edit part before the handler is called.
            names->setEditText(names->itemText(names->currentIndex()));
        }
        SetSimpleTagName();
    } else if (action.startsWith(QLatin1String("Change TagLanguage "))) {
        step(CBE_MT_Edit_TagSimpleTag_LngIETF, !up);
        SetSimpleTagLanguage();
    }
}
