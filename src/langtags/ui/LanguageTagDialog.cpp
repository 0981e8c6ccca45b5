/*
 * Lets the user edit a BCP 47 language tag in two linked ways: as free text and through one
 * control or group of rows per part. The parsed tag in m_tag is the shared state between them. A
 * change in a part control goes into m_tag, and rebuild(false) composes the free text from it;
 * typed text goes through rebuild(true), which judges it and, when it is valid or empty, replaces
 * m_tag and lets syncControls reset the part controls. Signal blockers keep one direction from
 * setting off the other. The constructor must load icons and texts before the layout and captions,
 * and the boxes must exist before fillList gives them their lists. A tag leaves the dialog only
 * through the OK action, which copies the last valid one to m_confirmedTag.
 */
#include "LanguageTagDialog.h"

#include "base/Texts.h"
#include "langtags/LanguageLists.h"

#include <QAbstractItemView>
#include <QAction>
#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// Indexes into m_images. The valid and error pictures also serve as the icons of the OK and Cancel
// actions.
enum TImage { imAdd = 0, imDelete = 1, imValid = 2, imWarning = 3, imError = 4 };

// Side of the square add and delete buttons in pixels. Rows without a button get a blank widget of
// the same width, so that their lists end at the same right edge as the others.
constexpr int RowButtonSize = 24;

// The text is looked up at each call, so setCaptions can simply run again after
// LoadLanguageTagDialogTexts has loaded another language.
QString rs(const char *name) { return bcp_47_rs::Text(name); }

QLabel *boldLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QToolButton *rowButton(QWidget *parent, const QString &name, const QIcon &icon)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setFixedSize(RowButtonSize, RowButtonSize);
    b->setAutoRaise(true);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// A part's panel: its label on the left, its rows stacked on the right.
QWidget *partPanel(QWidget *parent, const QString &name, QLabel *label, QWidget *&rows)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(15);
    // The labels are created without a parent; the panel takes them over here and frees them with
    // itself.
    label->setParent(panel);
    h->addWidget(label, 0, Qt::AlignTop);
    // Handed back through the reference parameter. rowHolder casts this widget's layout to a
    // vertical box, so the layout made below must stay a QVBoxLayout.
    rows = new QWidget(panel);
    auto *v = new QVBoxLayout(rows);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    h->addWidget(rows, 1);
    return panel;
}

// One row: its controls side by side.
QWidget *rowHolder(QWidget *rows, const QList<QWidget *> &controls, const QList<int> &stretch)
{
    auto *holder = new QWidget(rows);
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < controls.size(); ++i) {
        // Controls made with a null parent get their owner here. Deleting the holder therefore
        // frees the whole row.
        controls[i]->setParent(holder);
        // A control without an entry in the stretch list gets 0 and keeps its natural width.
        h->addWidget(controls[i], stretch.value(i, 0));
    }
    static_cast<QVBoxLayout *>(rows->layout())->addWidget(holder);
    return holder;
}

// Turns a list's flag into its slot in m_lists by finding the position of its bit: a flag of 4
// fails against 1 and 2, matches 1 << 2 and gives 2. The argument must have exactly one bit set,
// since zero or a combination of flags matches no shift.
int listIndex(TLanguageTagDialogList list)
{
    int i = 0;
    while ((1u << i) != unsigned(list))
        ++i;
    return i;
}

// A plus or minus sign, for desktops whose icon theme has no list-add / list-remove.
QIcon signIcon(bool plus)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(plus ? 0x2e7d32 : 0xc62828), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
    if (plus)
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
    return QIcon(pm);
}

} // namespace

// The controls and the delete button are children of the holder, so this one delete frees them
// too. DeleteRow sets Holder to null when it has arranged for a later release, and the delete then
// does nothing.
TNewComps::~TNewComps() { delete Holder; }

// ---- Making ----------------------------------------------------------------------------------

TFormBCP47::TFormBCP47(const QIcon &windowIcon)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_tag(std::make_unique<TLanguageBCP47>())
{
    setObjectName(QStringLiteral("FormBCP47"));
    setWindowTitle(QStringLiteral("BCP 47"));
    setFont(QFont(FontName(), 9));
    // Remembered so that FormShow can tell whether the language has changed since the texts and
    // lists were loaded.
    m_textsLanguage = LanguageTagDialogLanguage();
    LoadLanguageTagDialogTexts(m_textsLanguage);
    const QStyle *st = style();
    // The second argument is used when the desktop's icon theme lacks the name. The icons must be
    // ready before buildLayout, which puts them on buttons and actions.
    m_images[imAdd] = QIcon::fromTheme(QStringLiteral("list-add"), signIcon(true));
    m_images[imDelete] = QIcon::fromTheme(QStringLiteral("list-remove"), signIcon(false));
    m_images[imValid] = QIcon::fromTheme(QStringLiteral("dialog-ok"), st->standardIcon(QStyle::SP_DialogApplyButton));
    m_images[imWarning] = QIcon::fromTheme(QStringLiteral("dialog-warning"), st->standardIcon(QStyle::SP_MessageBoxWarning));
    m_images[imError] = QIcon::fromTheme(QStringLiteral("dialog-error"), st->standardIcon(QStyle::SP_MessageBoxCritical));
    buildLayout(windowIcon);
    setCaptions();
    // Each repeatable part starts with entry 0, which stands for the built-in controls: its text
    // is empty and its Added pointer is null. Other methods rely on this entry being there.
    for (std::vector<TPartRow> *rows : {&m_extLangRows, &m_variantRows, &m_extensionRows, &m_privateUseRows})
        rows->emplace_back();
    // The signals are already connected at this point; fillList blocks them for the box it fills.
    for (TLanguageTagDialogList list : {dlLanguage, dlExtLang, dlScript, dlRegion, dlVariants, dlExtensions, dlGrandfathered})
        fillList(list);
    setMinimumSize(600, 510);
    // A stored size below the minimum is raised to it: a stored width of 400 becomes 600.
    setGeometry(StoredBCP47FormLeft(), StoredBCP47FormTop(), qMax(600, StoredBCP47FormWidth()),
                qMax(510, StoredBCP47FormHeight()));
    // A neutral start with empty texts; the real verdict comes from rebuild when the dialog is
    // shown.
    showStatus(QString(), QString(), stError);
}

TFormBCP47::~TFormBCP47()
{
    // Added rows first: their widgets belong to the dialog's tree.
    for (std::vector<TPartRow> *rows : {&m_extLangRows, &m_variantRows, &m_extensionRows, &m_privateUseRows})
        rows->clear();
}

// The parent may be null, in which case rowHolder supplies it. The box has no items yet: fillList
// or addRow sets its list. The list argument matters only for extensions, whose drop-down shows
// three items at a time.
TFilterComboBox *TFormBCP47::makeListCombo(QWidget *parent, const QString &name, TLanguageTagDialogList list)
{
    auto *c = new TFilterComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(120);
    if (list == dlExtensions)
        c->setMaxVisibleItems(3);
    return c;
}

void TFormBCP47::buildLayout(const QIcon &windowIcon)
{
    if (!windowIcon.isNull())
        setWindowIcon(windowIcon);
    auto *v = new QVBoxLayout(this);

    Lbl_Edit = boldLabel(this, QStringLiteral("Lbl_Edit"));
    v->addWidget(Lbl_Edit);
    auto *free = new QHBoxLayout;
    Lbl_FreeInput = new QLabel(this);
    Lbl_FreeInput->setObjectName(QStringLiteral("Lbl_FreeInput"));
    CoB_FreeInput = new QComboBox(this);
    CoB_FreeInput->setObjectName(QStringLiteral("CoB_FreeInput"));
    CoB_FreeInput->setEditable(true);
    // Pressing Enter must not put the typed text into the list. addToHistory is the one that adds
    // entries, and it does so only with valid tags.
    CoB_FreeInput->setInsertPolicy(QComboBox::NoInsert);
    CoB_FreeInput->setMaxVisibleItems(30);
    // An editable combo box comes with a completer that finishes typed text inline. It is switched
    // off so that rebuild judges what the user typed and not a completed history entry.
    CoB_FreeInput->setCompleter(nullptr);
    free->addWidget(Lbl_FreeInput);
    free->addWidget(CoB_FreeInput, 1);
    v->addLayout(free);

    DiB_Individual = new QWidget(this);
    DiB_Individual->setObjectName(QStringLiteral("DiB_Individual"));
    {
        auto *h = new QHBoxLayout(DiB_Individual);
        h->setContentsMargins(0, 6, 0, 0);
        DiB_IndividualCaption = boldLabel(DiB_Individual, QStringLiteral("DiB_IndividualCaption"));
        auto *line = new QFrame(DiB_Individual);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        h->addWidget(DiB_IndividualCaption);
        h->addWidget(line, 1);
    }
    v->addWidget(DiB_Individual);

    ScB_Comps = new QScrollArea(this);
    ScB_Comps->setObjectName(QStringLiteral("ScB_Comps"));
    ScB_Comps->setWidgetResizable(true);
    ScB_Comps->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget takes ownership. Its layout is set before that
    // call, as QScrollArea requires.
    auto *comps = new QWidget;
    auto *cv = new QVBoxLayout(comps);
    cv->setSpacing(8);
    ScB_Comps->setWidget(comps);
    v->addWidget(ScB_Comps, 1);

    // Language: a part panel of its own so that its list lines up with the others.
    Lbl_Language = new QLabel;
    Lbl_Language->setObjectName(QStringLiteral("Lbl_Language"));
    QWidget *languageRows = nullptr;
    QWidget *languagePanel = partPanel(comps, QStringLiteral("Pan_Language"), Lbl_Language, languageRows);
    CoB_Language = makeListCombo(languageRows, QStringLiteral("CoB_Language"), dlLanguage);
    // The second item of the row is a blank widget as wide as an add button, which this part does
    // not have.
    rowHolder(languageRows, {CoB_Language, new QWidget}, {1, 0})->layout()->itemAt(1)->widget()->setFixedWidth(RowButtonSize);
    cv->addWidget(languagePanel);

    Lbl_ExtLang = new QLabel;
    Lbl_ExtLang->setObjectName(QStringLiteral("Lbl_ExtLang"));
    // partPanel stores the rows widget straight into m_rowHolders, where addRow later finds the
    // place for further rows of this part.
    Pan_ExtLang = partPanel(comps, QStringLiteral("Pan_ExtLang"), Lbl_ExtLang, m_rowHolders[ptExtLang]);
    CoB_ExtLang = makeListCombo(nullptr, QStringLiteral("CoB_ExtLang"), dlExtLang);
    SpB_ExtLangAdd = rowButton(nullptr, QStringLiteral("SpB_ExtLangAdd"), m_images[imAdd]);
    rowHolder(m_rowHolders[ptExtLang], {CoB_ExtLang, SpB_ExtLangAdd}, {1, 0});
    cv->addWidget(Pan_ExtLang);

    // Script and region share one line, so they do not use partPanel. Neither can repeat; the
    // blank widget at the end takes the place of the add button.
    Pan_ScriptRegion = new QWidget(comps);
    Pan_ScriptRegion->setObjectName(QStringLiteral("Pan_ScriptRegion"));
    {
        auto *h = new QHBoxLayout(Pan_ScriptRegion);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(15);
        Lbl_Script = new QLabel(Pan_ScriptRegion);
        Lbl_Script->setObjectName(QStringLiteral("Lbl_Script"));
        CoB_Script = makeListCombo(Pan_ScriptRegion, QStringLiteral("CoB_Script"), dlScript);
        Lbl_Region = new QLabel(Pan_ScriptRegion);
        Lbl_Region->setObjectName(QStringLiteral("Lbl_Region"));
        CoB_Region = makeListCombo(Pan_ScriptRegion, QStringLiteral("CoB_Region"), dlRegion);
        auto *spacer = new QWidget(Pan_ScriptRegion);
        spacer->setFixedWidth(RowButtonSize);
        h->addWidget(Lbl_Script);
        h->addWidget(CoB_Script, 1);
        h->addWidget(Lbl_Region);
        h->addWidget(CoB_Region, 1);
        h->addWidget(spacer);
    }
    cv->addWidget(Pan_ScriptRegion);

    Lbl_Variants = new QLabel;
    Lbl_Variants->setObjectName(QStringLiteral("Lbl_Variants"));
    Pan_Variants = partPanel(comps, QStringLiteral("Pan_Variants"), Lbl_Variants, m_rowHolders[ptVariants]);
    CoB_Variants = makeListCombo(nullptr, QStringLiteral("CoB_Variants"), dlVariants);
    SpB_VariantsAdd = rowButton(nullptr, QStringLiteral("SpB_VariantsAdd"), m_images[imAdd]);
    rowHolder(m_rowHolders[ptVariants], {CoB_Variants, SpB_VariantsAdd}, {1, 0});
    cv->addWidget(Pan_Variants);

    Lbl_Extensions = new QLabel;
    Lbl_Extensions->setObjectName(QStringLiteral("Lbl_Extensions"));
    Pan_Extensions = partPanel(comps, QStringLiteral("Pan_Extensions"), Lbl_Extensions, m_rowHolders[ptExtensions]);
    CoB_Extensions = makeListCombo(nullptr, QStringLiteral("CoB_Extensions"), dlExtensions);
    Edt_Extensions = lineEdit(nullptr, QStringLiteral("Edt_Extensions"));
    SpB_ExtensionsAdd = rowButton(nullptr, QStringLiteral("SpB_ExtensionsAdd"), m_images[imAdd]);
    // The list and the text field share the free width equally, and the button keeps its fixed
    // size. The same proportions are used by addRow.
    rowHolder(m_rowHolders[ptExtensions], {CoB_Extensions, Edt_Extensions, SpB_ExtensionsAdd}, {1, 1, 0});
    cv->addWidget(Pan_Extensions);

    Lbl_PrivateUse = new QLabel;
    Lbl_PrivateUse->setObjectName(QStringLiteral("Lbl_PrivateUse"));
    Pan_PrivateUse = partPanel(comps, QStringLiteral("Pan_PrivateUse"), Lbl_PrivateUse, m_rowHolders[ptPrivateUse]);
    Edt_PrivateUse = lineEdit(nullptr, QStringLiteral("Edt_PrivateUse"));
    SpB_PrivateUseAdd = rowButton(nullptr, QStringLiteral("SpB_PrivateUseAdd"), m_images[imAdd]);
    rowHolder(m_rowHolders[ptPrivateUse], {Edt_PrivateUse, SpB_PrivateUseAdd}, {1, 0});
    cv->addWidget(Pan_PrivateUse);

    DB_Grandfathered = new QFrame(comps);
    DB_Grandfathered->setObjectName(QStringLiteral("DB_Grandfathered"));
    DB_Grandfathered->setFrameShape(QFrame::HLine);
    DB_Grandfathered->setLineWidth(2);
    cv->addWidget(DB_Grandfathered);

    Lbl_Grandfathered = new QLabel;
    Lbl_Grandfathered->setObjectName(QStringLiteral("Lbl_Grandfathered"));
    QWidget *grandfatheredRows = nullptr;
    Pan_Grandfathered = partPanel(comps, QStringLiteral("Pan_Grandfathered"), Lbl_Grandfathered, grandfatheredRows);
    CoB_Grandfathered = makeListCombo(grandfatheredRows, QStringLiteral("CoB_Grandfathered"), dlGrandfathered);
    rowHolder(grandfatheredRows, {CoB_Grandfathered, new QWidget}, {1, 0})->layout()->itemAt(1)->widget()->setFixedWidth(RowButtonSize);
    cv->addWidget(Pan_Grandfathered);
    // Takes up spare height, so that the panels stay together at the top when the scroll area is
    // taller than they are.
    cv->addStretch(1);

    Lbl_StatusSection = boldLabel(this, QStringLiteral("Lbl_StatusSection"));
    v->addWidget(Lbl_StatusSection);
    Pan_Status = new QFrame(this);
    Pan_Status->setObjectName(QStringLiteral("Pan_Status"));
    static_cast<QFrame *>(Pan_Status)->setFrameShape(QFrame::StyledPanel);
    {
        auto *g = new QGridLayout(Pan_Status);
        Lbl_Status = new QLabel(Pan_Status);
        Lbl_Status->setObjectName(QStringLiteral("Lbl_Status"));
        Img_Status = new QLabel(Pan_Status);
        Img_Status->setObjectName(QStringLiteral("Img_Status"));
        Img_Status->setFixedSize(16, 16);
        Lbl_StatusInfo = new QLabel(Pan_Status);
        Lbl_StatusInfo->setObjectName(QStringLiteral("Lbl_StatusInfo"));
        Lbl_StatusInfo->setWordWrap(true);
        Lbl_ParserError = new QLabel(Pan_Status);
        Lbl_ParserError->setObjectName(QStringLiteral("Lbl_ParserError"));
        Lbl_ParserErrorInfo = new QLabel(Pan_Status);
        Lbl_ParserErrorInfo->setObjectName(QStringLiteral("Lbl_ParserErrorInfo"));
        Lbl_ParserErrorInfo->setWordWrap(true);
        g->addWidget(Lbl_Status, 0, 0, Qt::AlignTop);
        g->addWidget(Img_Status, 0, 1, Qt::AlignTop);
        g->addWidget(Lbl_StatusInfo, 0, 2);
        g->addWidget(Lbl_ParserError, 1, 0, Qt::AlignTop);
        // The parser message spans the icon column as well, because its row has no icon.
        g->addWidget(Lbl_ParserErrorInfo, 1, 1, 1, 2);
        g->setColumnStretch(2, 1);
    }
    v->addWidget(Pan_Status);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Act_OK = new QAction(this);
    Act_OK->setObjectName(QStringLiteral("Act_OK"));
    // Qt has separate key codes for the main Return key and the keypad's Enter key, so both are
    // listed.
    Act_OK->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Act_OK->setIcon(m_images[imValid]);
    Act_Cancel = new QAction(this);
    Act_Cancel->setObjectName(QStringLiteral("Act_Cancel"));
    Act_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    Act_Cancel->setIcon(m_images[imError]);
    // Adding the actions to the dialog itself makes their shortcuts work wherever the focus is in
    // the window.
    addAction(Act_OK);
    addAction(Act_Cancel);
    for (QToolButton **b : {&SpB_OK, &SpB_Cancel}) {
        *b = new QToolButton(this);
        (*b)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        (*b)->setMinimumWidth(100);
        buttons->addWidget(*b);
    }
    SpB_OK->setObjectName(QStringLiteral("SpB_OK"));
    SpB_Cancel->setObjectName(QStringLiteral("SpB_Cancel"));
    // The button takes its text and icon from the action, which is why setCaptions sets texts on
    // the actions only.
    SpB_OK->setDefaultAction(Act_OK);
    SpB_Cancel->setDefaultAction(Act_Cancel);
    v->addLayout(buttons);

    connect(Act_OK, &QAction::triggered, this, &TFormBCP47::Act_OKExecute);
    connect(Act_Cancel, &QAction::triggered, this, &TFormBCP47::Act_CancelExecute);
    connect(CoB_FreeInput, &QComboBox::editTextChanged, this, &TFormBCP47::CoB_FreeInputChange);
    connect(CoB_Language, &QComboBox::currentIndexChanged, this, &TFormBCP47::CoB_LanguageChange);
    // Controls of repeatable parts pass themselves to the handler, which finds the row with
    // rowIndexOf. The built-in row and the added rows can thus share one handler.
    connect(CoB_ExtLang, &QComboBox::currentIndexChanged, this, [this] { CoB_ExtLangChange(CoB_ExtLang); });
    connect(CoB_Script, &QComboBox::currentIndexChanged, this, &TFormBCP47::CoB_ScriptChange);
    connect(CoB_Region, &QComboBox::currentIndexChanged, this, &TFormBCP47::CoB_RegionChange);
    connect(CoB_Variants, &QComboBox::currentIndexChanged, this, [this] { CoB_VariantsChange(CoB_Variants); });
    connect(CoB_Extensions, &QComboBox::currentIndexChanged, this, [this] { ExtensionsChange(CoB_Extensions); });
    connect(Edt_Extensions, &QLineEdit::textChanged, this, [this] { ExtensionsChange(Edt_Extensions); });
    connect(Edt_PrivateUse, &QLineEdit::textChanged, this, [this] { Edt_PrivateUseChange(Edt_PrivateUse); });
    connect(CoB_Grandfathered, &QComboBox::currentIndexChanged, this, &TFormBCP47::CoB_GrandfatheredChange);
    connect(SpB_ExtLangAdd, &QToolButton::clicked, this, &TFormBCP47::SpB_ExtLangAddClick);
    connect(SpB_VariantsAdd, &QToolButton::clicked, this, &TFormBCP47::SpB_VariantsAddClick);
    connect(SpB_ExtensionsAdd, &QToolButton::clicked, this, &TFormBCP47::SpB_ExtensionsAddClick);
    connect(SpB_PrivateUseAdd, &QToolButton::clicked, this, &TFormBCP47::SpB_PrivateUseAddClick);
}

// Runs at construction and again after a language change. The label width starts from 0 each time,
// so it can also shrink. With label widths of 60, 140 and 90 the column becomes 140, and the
// controls start 155 pixels from the panel's edge.
void TFormBCP47::setCaptions()
{
    Lbl_Edit->setText(rs("rslbl_editlanguage"));
    Lbl_FreeInput->setText(rs("rslbl_freeinput"));
    DiB_IndividualCaption->setText(rs("rsdib_individual"));
    Lbl_Language->setText(rs("rslbl_language"));
    Lbl_ExtLang->setText(rs("rslbl_extlang"));
    Lbl_Script->setText(rs("rslbl_script"));
    Lbl_Region->setText(rs("rslbl_region"));
    Lbl_Variants->setText(rs("rslbl_variants"));
    Lbl_Extensions->setText(rs("rslbl_extensions"));
    Lbl_PrivateUse->setText(rs("rslbl_privateuse"));
    Lbl_Grandfathered->setText(rs("rslbl_grandfathered"));
    Lbl_StatusSection->setText(rs("rslbl_statussection"));
    Lbl_Status->setText(rs("rslbl_status"));
    Lbl_ParserError->setText(rs("rslbl_parsererror"));
    Act_OK->setText(rs("rsspb_ok"));
    Act_Cancel->setText(rs("rsspb_cancel"));
    // The value controls start where the widest part label ends (the extended-language one in
    // both languages), plus the panels' 15-pixel spacing.
    m_labelWidth = 0;
    for (QLabel *l : {Lbl_Language, Lbl_ExtLang, Lbl_Script, Lbl_Variants, Lbl_Extensions, Lbl_PrivateUse, Lbl_Grandfathered})
        m_labelWidth = qMax(m_labelWidth, l->sizeHint().width());
    // Each label stands level with the first row of its part.
    const int rowHeight = qMax(CoB_Language->sizeHint().height(), RowButtonSize);
    for (QLabel *l : {Lbl_Language, Lbl_ExtLang, Lbl_Script, Lbl_Variants, Lbl_Extensions, Lbl_PrivateUse, Lbl_Grandfathered}) {
        l->setFixedWidth(m_labelWidth);
        l->setMinimumHeight(rowHeight);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

// ---- Lists -----------------------------------------------------------------------------------

void TFormBCP47::fillList(TLanguageTagDialogList list)
{
    // Each fill makes a new list object instead of changing the old one, so a box that still holds
    // the previous list keeps it alive and unchanged.
    auto shared = std::make_shared<TSharedTagList>();
    shared->Items = BuildLanguageTagDialogList(list);
    // The widest caption is among the longest ones: measuring those is enough, and cheap for
    // lists of thousands.
    std::vector<const QString *> longest;
    // The pointers refer to captions inside shared->Items, so the items must not be changed while
    // this vector is in use.
    longest.reserve(shared->Items.size());
    for (const TTagListItem &item : shared->Items)
        longest.push_back(&item.Caption);
    // At most 64 captions are measured: a list of 5000 items measures its 64 longest by character
    // count, a list of 10 measures all 10. The partial sort orders only that many and leaves the
    // rest as they fall.
    const size_t measured = std::min<size_t>(longest.size(), 64);
    std::partial_sort(longest.begin(), longest.begin() + qsizetype(measured), longest.end(),
                      [](const QString *a, const QString *b) { return a->size() > b->size(); });
    const QFontMetrics fm(font());
    for (size_t i = 0; i < measured; ++i)
        shared->WidestCaption = qMax(shared->WidestCaption, fm.horizontalAdvance(*longest[i]));
    // Kept so that addRow can give the same list to the box of a new row without building it
    // again.
    m_lists[size_t(listIndex(list))] = shared;

    TFilterComboBox *combo = nullptr;
    // With -1, FitDropDown decides from the number of items whether to leave room for a scroll
    // bar. The cases below override it where the answer is fixed.
    int scrollBar = -1;
    switch (list) {
    case dlLanguage: combo = CoB_Language; break;
    case dlExtLang: combo = CoB_ExtLang; break;
    case dlScript: combo = CoB_Script; scrollBar = 1; break;
    case dlRegion: combo = CoB_Region; break;
    case dlVariants: combo = CoB_Variants; break;
    case dlExtensions: combo = CoB_Extensions; scrollBar = 0; break;
    case dlGrandfathered: combo = CoB_Grandfathered; scrollBar = 0; break;
    default: return;
    }
    // Without the blocker, resetting the selection would run the change handler, which would clear
    // this part in m_tag and rewrite the free text. The box stands at item 0 afterwards, until
    // syncControls selects from the tag again.
    const QSignalBlocker block(combo);
    combo->TagModel()->SetList(shared);
    combo->setCurrentIndex(0);
    combo->FitDropDown(scrollBar);
}

// Both arguments are sets of list flags combined with |. The first names the lists to build anew,
// the second the parts that go back to their built-in row alone. The two are independent, because
// fillList only updates the built-in box. Only controls change here: m_tag and the free text stay
// as they are.
void TFormBCP47::RefillLists(unsigned lists, unsigned removeRowsOf)
{
    for (TLanguageTagDialogList list : {dlLanguage, dlExtLang, dlScript, dlRegion, dlVariants, dlExtensions, dlGrandfathered})
        if (lists & list)
            fillList(list);
    const std::pair<unsigned, TPart> parts[] = {{dlExtLang, ptExtLang}, {dlVariants, ptVariants}, {dlExtensions, ptExtensions}};
    for (const auto &[bit, part] : parts)
        if (removeRowsOf & bit)
            removeAddedRows(part);
}

// ---- Rows ------------------------------------------------------------------------------------

std::vector<TPartRow> &TFormBCP47::rowsOf(TPart part)
{
    // The default case stands for private use. The references returned here are to the vectors
    // themselves, so adding a row can move the entries and invalidate a reference to a single one.
    switch (part) {
    case ptExtLang: return m_extLangRows;
    case ptVariants: return m_variantRows;
    case ptExtensions: return m_extensionRows;
    default: return m_privateUseRows;
    }
}

// Removing const is harmless here, as the result is handed out as const again.
const std::vector<TPartRow> &TFormBCP47::rowsOf(TPart part) const { return const_cast<TFormBCP47 *>(this)->rowsOf(part); }

// The limit counts the built-in row too, since it is compared with the size of the row vector.
int TFormBCP47::rowLimit(TPart part) const
{
    switch (part) {
    case ptExtLang: return MaxExtLangRows;
    case ptVariants: return MaxVariantRows;
    case ptExtensions: return MaxExtensionRows;
    default: return MaxPrivateUseRows;
    }
}

QToolButton *TFormBCP47::addButton(TPart part) const
{
    switch (part) {
    case ptExtLang: return SpB_ExtLangAdd;
    case ptVariants: return SpB_VariantsAdd;
    case ptExtensions: return SpB_ExtensionsAdd;
    default: return SpB_PrivateUseAdd;
    }
}

// The main control of a row: a list box, or the text field for private use. Row 0 is the built-in
// control and later rows come from their Added part. A row out of range gives null.
QWidget *TFormBCP47::rowControl(TPart part, int row) const
{
    const auto &rows = rowsOf(part);
    if (row < 0 || size_t(row) >= rows.size())
        return nullptr;
    if (row > 0)
        return rows[size_t(row)].Added->Control;
    switch (part) {
    case ptExtLang: return CoB_ExtLang;
    case ptVariants: return CoB_Variants;
    case ptExtensions: return CoB_Extensions;
    default: return Edt_PrivateUse;
    }
}

// The text field of a row. For private use this is the main control itself, for extensions the
// field beside the list; the other parts have none and give null.
QLineEdit *TFormBCP47::rowEdit(TPart part, int row) const
{
    if (part == ptPrivateUse)
        return qobject_cast<QLineEdit *>(rowControl(part, row));
    if (part != ptExtensions)
        return nullptr;
    const auto &rows = rowsOf(part);
    if (row < 0 || size_t(row) >= rows.size())
        return nullptr;
    return row == 0 ? Edt_Extensions : rows[size_t(row)].Added->Edit;
}

// Finds a row by one of its widgets, because row numbers change: after row 1 of three is deleted,
// the former row 2 is row 1. Signal connections therefore hold the widget and not the number. The
// control must not be null, since rowEdit gives null for parts without a text field and would
// match at row 0. The result is -1 when the widget belongs to another part.
int TFormBCP47::rowIndexOf(TPart part, QObject *control) const
{
    const auto &rows = rowsOf(part);
    for (size_t i = 0; i < rows.size(); ++i)
        if (rowControl(part, int(i)) == control || rowEdit(part, int(i)) == control ||
            (rows[i].Added && rows[i].Added->DeleteButton == control))
            return int(i);
    return -1;
}

// The cast passes null through, so a row out of range gives null here and in the accessors below.
TFilterComboBox *TFormBCP47::ExtLangCombo(int row) const { return qobject_cast<TFilterComboBox *>(rowControl(ptExtLang, row)); }
TFilterComboBox *TFormBCP47::VariantCombo(int row) const { return qobject_cast<TFilterComboBox *>(rowControl(ptVariants, row)); }
TFilterComboBox *TFormBCP47::ExtensionCombo(int row) const { return qobject_cast<TFilterComboBox *>(rowControl(ptExtensions, row)); }
QLineEdit *TFormBCP47::ExtensionEdit(int row) const { return rowEdit(ptExtensions, row); }
QLineEdit *TFormBCP47::PrivateUseEdit(int row) const { return rowEdit(ptPrivateUse, row); }

// Appends an empty row with its own controls, or does nothing when the part is at its limit. m_tag
// and the free text are not touched: the row starts to count when one of its controls changes, or
// when syncControls fills it.
void TFormBCP47::addRow(TPart part)
{
    auto &rows = rowsOf(part);
    if (int(rows.size()) >= rowLimit(part))
        return;
    auto added = std::make_unique<TNewComps>();
    QWidget *holder = m_rowHolders[size_t(part)];
    QList<QWidget *> controls;
    QList<int> stretch;
    if (part == ptPrivateUse) {
        added->Control = lineEdit(nullptr, QString());
        controls << added->Control;
        stretch << 1;
    } else {
        const TLanguageTagDialogList list = part == ptExtLang ? dlExtLang : part == ptVariants ? dlVariants : dlExtensions;
        TFilterComboBox *builtIn = qobject_cast<TFilterComboBox *>(rowControl(part, 0));
        auto *combo = makeListCombo(nullptr, QString(), list);
        // The built-in list shared, without its temporary item.
        combo->TagModel()->SetList(m_lists[size_t(listIndex(list))]);
        // Done before the signals are connected, so choosing the head item does not run a handler.
        combo->setCurrentIndex(0);
        // The list is the same as the built-in box's, so its drop-down width can be copied instead
        // of measured again.
        combo->view()->setMinimumWidth(builtIn->view()->minimumWidth());
        added->Control = combo;
        controls << combo;
        stretch << 1;
        if (part == ptExtensions) {
            added->Edit = lineEdit(nullptr, QString());
            controls << added->Edit;
            stretch << 1;
        }
    }
    added->DeleteButton = rowButton(nullptr, QString(), m_images[imDelete]);
    controls << added->DeleteButton;
    stretch << 0;
    added->Holder = rowHolder(holder, controls, stretch);

    // The lambdas below capture plain pointers to the row's own widgets. This holds because a
    // connection ends when its sending widget is destroyed, and moving the row entry within the
    // vector does not move the widgets.
    QObject *control = added->Control;
    switch (part) {
    case ptExtLang:
        connect(static_cast<QComboBox *>(added->Control), &QComboBox::currentIndexChanged, this,
                [this, control] { CoB_ExtLangChange(control); });
        break;
    case ptVariants:
        connect(static_cast<QComboBox *>(added->Control), &QComboBox::currentIndexChanged, this,
                [this, control] { CoB_VariantsChange(control); });
        break;
    case ptExtensions: {
        QObject *edit = added->Edit;
        connect(static_cast<QComboBox *>(added->Control), &QComboBox::currentIndexChanged, this,
                [this, control] { ExtensionsChange(control); });
        connect(added->Edit, &QLineEdit::textChanged, this, [this, edit] { ExtensionsChange(edit); });
        break;
    }
    case ptPrivateUse:
        connect(static_cast<QLineEdit *>(added->Control), &QLineEdit::textChanged, this,
                [this, control] { Edt_PrivateUseChange(control); });
        break;
    }
    QToolButton *del = added->DeleteButton;
    connect(del, &QToolButton::clicked, this, [this, del] { DeleteRow(del); });

    // The entry takes ownership of the row; from now on rowIndexOf can find its controls.
    rows.push_back({QString(), std::move(added)});
    addButton(part)->setEnabled(int(rows.size()) < rowLimit(part));
}

// Leaves only the built-in row, whose text is kept. The added widgets are deleted at once, so this
// must not run from a signal of one of them.
void TFormBCP47::removeAddedRows(TPart part)
{
    auto &rows = rowsOf(part);
    rows.resize(1);
    addButton(part)->setEnabled(true);
}

void TFormBCP47::syncRows(TPart part, int wanted)
{
    auto &rows = rowsOf(part);
    // There is always at least the built-in row: a tag without variants asks for 0 rows and gets
    // 1. The upper bound also lets the loop below end, as addRow adds nothing beyond the limit.
    wanted = qBound(1, wanted, rowLimit(part));
    while (int(rows.size()) < wanted)
        addRow(part);
    // Surplus rows go from the end and their widgets are freed at once. The texts of the remaining
    // rows may be out of date until syncControls sets them.
    while (int(rows.size()) > wanted)
        rows.pop_back();
    addButton(part)->setEnabled(int(rows.size()) < rowLimit(part));
}

void TFormBCP47::DeleteRow(QToolButton *deleteButton)
{
    for (TPart part : {ptExtLang, ptVariants, ptExtensions, ptPrivateUse}) {
        const int i = rowIndexOf(part, deleteButton);
        // -1 means that the button belongs to another part. Row 0 is skipped as well, because the
        // built-in row cannot be deleted.
        if (i <= 0)
            continue;
        auto &rows = rowsOf(part);
        // The button's own click is still running: free the row's widgets afterwards.
        std::unique_ptr<TNewComps> added = std::move(rows[size_t(i)].Added);
        added->Holder->hide();
        // Taking the holder out of the dialog's tree removes it from the layout now, and
        // findChildren no longer finds its controls, while deleteLater waits for the event loop.
        added->Holder->setParent(nullptr);
        added->Holder->deleteLater();
        // Ownership has passed to deleteLater; without this, the destructor of the row would
        // delete the holder a second time when this method returns.
        added->Holder = nullptr;
        rows.erase(rows.begin() + i);
        addButton(part)->setEnabled(true);
        // Comes after the erase, so that the tag is assigned from the remaining rows only.
        assignPart(part);
        rebuild(false);
        return;
    }
}

// Replaces a whole part of m_tag with the texts of its rows, in row order and with blank rows
// included. Since the part is never patched entry by entry, callers only need to update the row's
// Text first. For extended languages and variants the table record is looked up from the text each
// time.
void TFormBCP47::assignPart(TPart part)
{
    const auto &rows = rowsOf(part);
    switch (part) {
    case ptExtLang: {
        TExtLangList list;
        for (const TPartRow &r : rows)
            list.append({r.Text, FindExtLangRecord(r.Text)});
        m_tag->AssignExtLangs(&list);
        break;
    }
    case ptVariants: {
        TVariantList list;
        for (const TPartRow &r : rows)
            list.append({r.Text, FindVariantRecord(r.Text)});
        m_tag->AssignVariants(&list);
        break;
    }
    case ptExtensions:
    case ptPrivateUse: {
        QStringList list;
        for (const TPartRow &r : rows)
            list << r.Text;
        if (part == ptExtensions)
            m_tag->AssignExtensions(&list);
        else
            m_tag->AssignPrivateUse(&list);
        break;
    }
    }
}

void TFormBCP47::SpB_ExtLangAddClick() { addRow(ptExtLang); }
void TFormBCP47::SpB_VariantsAddClick() { addRow(ptVariants); }
void TFormBCP47::SpB_ExtensionsAddClick() { addRow(ptExtensions); }
void TFormBCP47::SpB_PrivateUseAddClick() { addRow(ptPrivateUse); }

// ---- Rebuild and status ----------------------------------------------------------------------

void TFormBCP47::rebuild(bool fromFreeInput)
{
    // Brings the free text, m_tag, the status panel and the OK button into step after a change on
    // either side. With fromFreeInput the text is the source and is left alone; otherwise it is
    // composed from m_tag. The part controls are reset only in the first case, so a change made in
    // them does not remove rows the user has added but not yet filled.
    QString text;
    if (fromFreeInput) {
        text = CoB_FreeInput->currentText();
    } else {
        text = ComposeLanguageTag(*m_tag);
        // Writing the text would otherwise report an edit and start rebuild(true) from within this
        // call, resetting the controls the user is working with.
        const QSignalBlocker block(CoB_FreeInput);
        CoB_FreeInput->setEditText(text);
    }
    TLanguageTagVerdict verdict = JudgeLanguageTag(text);
    // Read before the result is moved into m_tag below, after which verdict.Result is null.
    const bool valid = verdict.Result->Valid;
    SpB_OK->setEnabled(valid);
    Act_OK->setEnabled(valid);
    if (valid) {
        m_currentTag = verdict.CurrentTag;
        if (fromFreeInput) {
            m_tag = std::move(verdict.Result);
            syncControls();
        }
    } else {
        // Empty text counts as a wish to clear the controls even when it is not valid. Other
        // invalid text leaves m_tag and the controls at their last state, so a half-typed tag does
        // not wipe them.
        if (text.isEmpty() && fromFreeInput) {
            m_tag = std::move(verdict.Result);
            syncControls();
        }
        // Cleared so that neither the history nor the confirmed tag can receive a tag from before
        // the invalid input.
        m_currentTag.clear();
    }
    showStatus(verdict.StatusText, verdict.ParserMessage, verdict.Status);
}

void TFormBCP47::showStatus(const QString &status, const QString &parserMessage, TStatusType type)
{
    m_statusType = type;
    Lbl_StatusInfo->setText(status);
    Lbl_ParserErrorInfo->setText(parserMessage);
    // Every status other than stOK and stWarnig gets the error picture.
    const int image = type == stOK ? imValid : type == stWarnig ? imWarning : imError;
    Img_Status->setPixmap(m_images[image].pixmap(16, 16));
}

// ---- Synchronising the part controls from the tag ---------------------------------------------

void TFormBCP47::selectWithTemporary(TFilterComboBox *combo, TLanguageTagDialogList list,
                                     const std::function<bool(int row)> &matches, int foundRow)
{
    // Three outcomes are possible. A listed item that matches is selected; without one, foundRow
    // decides: -1 selects the head item, and a table row is shown through a temporary item at
    // position 1. The search starts at 1 because item 0 has no row. Callers must have blocked the
    // box's signals, as its selection is changed here.
    TTagListModel *model = combo->TagModel();
    for (int i = 1; i < model->rowCount(); ++i) {
        const int row = model->RowAt(i);
        if (row >= 0 && matches(row)) {
            // A match further down makes the temporary item needless. Removing it moves the later
            // items up by one: a match at 5 is then at 4. A match at 1 may be the temporary item
            // itself, which stays.
            if (i >= 2 && model->HasTemporary()) {
                model->RemoveTemporary();
                --i;
            }
            combo->setCurrentIndex(i);
            return;
        }
    }
    if (foundRow < 0) {
        combo->setCurrentIndex(0);
        return;
    }
    const QString caption = LanguageTagDialogCaption(list, foundRow);
    model->SetTemporary(caption, foundRow);
    combo->setCurrentIndex(1);
    // Caption width plus 8 pixels of margin and 24 for a scroll bar: a caption of 300 pixels asks
    // for 332. The drop-down is only widened here, never narrowed.
    const int wanted = QFontMetrics(font()).horizontalAdvance(caption) + 8 + 24;
    if (combo->view()->minimumWidth() < wanted)
        combo->view()->setMinimumWidth(wanted);
}

// Removes the temporary item once the user has chosen a regular one, and moves the selection
// along: index 5 becomes 4 and still means the same row. At index 1 the temporary item is the
// chosen one, and at 0 it stays available. The blocker keeps the calling handler from being
// entered again.
void TFormBCP47::dropTemporary(TFilterComboBox *combo)
{
    TTagListModel *model = combo->TagModel();
    const int i = combo->currentIndex();
    if (i >= 2 && model->HasTemporary()) {
        const QSignalBlocker block(combo);
        model->RemoveTemporary();
        combo->setCurrentIndex(i - 1);
    }
}

// Position of a record within its table, found by pointer difference: a pointer to the eighth
// record gives 7. The pointer must come from this very table. Null, the result of a failed lookup,
// gives -1.
template <class Row> static int indexIn(const std::vector<Row> &table, const Row *row)
{
    return row ? int(row - table.data()) : -1;
}

void TFormBCP47::syncControls()
{
    // The extension and private-use handlers test this flag. The other handlers do not and rely on
    // the blockers made below.
    m_updating = true;
    const TLanguageBCP47 &tag = *m_tag;
    // Rows are added and removed before the blockers are made: a removed row's widgets are
    // freed at once, and an added row's controls must be blocked like the rest.
    syncRows(ptExtLang, int(tag.ExtLangs.size()));
    syncRows(ptVariants, int(tag.Variants.size()));
    syncRows(ptExtensions, int(tag.Extensions.size()));
    syncRows(ptPrivateUse, int(tag.PrivateUse.size()));
    std::vector<QSignalBlocker> blockers;
    // Covers the built-in boxes and those of added rows. The free input is left out, as it is not
    // changed here and its edit signals must keep working while the user types.
    for (QObject *o : findChildren<QComboBox *>())
        if (o != CoB_FreeInput)
            blockers.emplace_back(o);
    // This also finds the fields inside the editable list boxes. The one inside the free input is
    // again left out. The blockers last until this method returns, beyond the point where
    // m_updating is reset.
    for (QObject *o : findChildren<QLineEdit *>())
        if (o->parent() != CoB_FreeInput)
            blockers.emplace_back(o);

    // 1. Language
    if (tag.Language.isEmpty()) {
        CoB_Language->setCurrentIndex(0);
    } else {
        // The table is searched with the code in lower case, whatever case the tag was written in.
        const QString code = tag.Language.toLower();
        const auto &table = LanguageTable();
        selectWithTemporary(
            CoB_Language, dlLanguage, [&](int row) { return LanguageRecordMatches(table[size_t(row)], code); },
            indexIn(table, FindLanguageRecord(code)));
    }

    // 2. Extended languages
    for (size_t i = 0; i < m_extLangRows.size(); ++i) {
        auto *combo = ExtLangCombo(int(i));
        // The built-in row exists even when the tag has no entry for it, and is then emptied.
        if (i >= size_t(tag.ExtLangs.size())) {
            m_extLangRows[i].Text.clear();
            combo->setCurrentIndex(0);
            continue;
        }
        const TExtLangItem &item = tag.ExtLangs.at(qsizetype(i));
        m_extLangRows[i].Text = item.Subtag;
        // Uses the record that came with the entry and falls back on a lookup by subtag. If that
        // fails too, wanted is -1, which matches no row, and the box shows its head item. The
        // row's Text still holds the subtag, so a later assignPart passes it on.
        const int wanted = indexIn(ExtLangTable(), item.Record ? item.Record : FindExtLangRecord(item.Subtag));
        selectWithTemporary(combo, dlExtLang, [wanted](int row) { return row == wanted; }, wanted);
    }

    // 3. Script
    {
        // Scripts get no temporary item. A code that the list does not offer leaves the box at
        // item 0, while m_tag keeps the code.
        int index = 0;
        if (!tag.Script.isEmpty()) {
            const auto &table = ScriptTable();
            for (int i = 1; i < CoB_Script->count(); ++i) {
                const int row = CoB_Script->TagModel()->RowAt(i);
                if (row >= 0 && table[size_t(row)].Code == tag.Script) {
                    index = i;
                    break;
                }
            }
        }
        CoB_Script->setCurrentIndex(index);
    }

    // 4. Region
    if (tag.Region.isEmpty()) {
        CoB_Region->setCurrentIndex(0);
    } else {
        const auto &table = RegionTable();
        const QString code = tag.Region;
        selectWithTemporary(
            CoB_Region, dlRegion, [&](int row) { return RegionRecordMatches(table[size_t(row)], code); },
            indexIn(table, FindRegionRecord(code)));
    }

    // 5. Variants
    for (size_t i = 0; i < m_variantRows.size(); ++i) {
        auto *combo = VariantCombo(int(i));
        if (i >= size_t(tag.Variants.size())) {
            m_variantRows[i].Text.clear();
            combo->setCurrentIndex(0);
            continue;
        }
        const TVariantItem &item = tag.Variants.at(qsizetype(i));
        m_variantRows[i].Text = item.Subtag;
        // Same fallback as for extended languages: an unknown subtag shows the head item but stays
        // in the row's Text.
        const int wanted = indexIn(VariantTable(), item.Record ? item.Record : FindVariantRecord(item.Subtag));
        selectWithTemporary(combo, dlVariants, [wanted](int row) { return row == wanted; }, wanted);
    }

    // 6. Extensions
    for (size_t i = 0; i < m_extensionRows.size(); ++i) {
        auto *combo = ExtensionCombo(int(i));
        QLineEdit *edit = ExtensionEdit(int(i));
        const QString text = i < size_t(tag.Extensions.size()) ? tag.Extensions.at(qsizetype(i)) : QString();
        m_extensionRows[i].Text = text;
        if (text.isEmpty()) {
            combo->setCurrentIndex(0);
            edit->clear();
            continue;
        }
        // Only the first hyphen separates the singleton from its value: "u-co-phonebk" puts
        // "co-phonebk" into the field and looks for the singleton "u" in the list. Without a
        // hyphen the field is left empty.
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        edit->setText(dash >= 0 ? text.mid(dash + 1) : QString());
        int index = 0;
        const auto &table = ExtensionTable();
        for (int k = 1; k < combo->count(); ++k) {
            const int row = combo->TagModel()->RowAt(k);
            // Singletons are compared without regard to case. One that is not in the list leaves
            // the box at item 0; no temporary item is made for extensions.
            if (row >= 0 && QString(table[size_t(row)].Singleton).compare(text.left(1), Qt::CaseInsensitive) == 0) {
                index = k;
                break;
            }
        }
        combo->setCurrentIndex(index);
    }

    // 7. Private use
    for (size_t i = 0; i < m_privateUseRows.size(); ++i) {
        const QString text = i < size_t(tag.PrivateUse.size()) ? tag.PrivateUse.at(qsizetype(i)) : QString();
        m_privateUseRows[i].Text = text;
        PrivateUseEdit(int(i))->setText(text);
    }

    // 8. Grandfathered
    if (tag.Grandfathered.isEmpty()) {
        CoB_Grandfathered->setCurrentIndex(0);
    } else {
        const auto &table = GrandfatheredTable();
        const QString code = tag.Grandfathered;
        selectWithTemporary(
            CoB_Grandfathered, dlGrandfathered, [&](int row) { return table[size_t(row)].Tag == code; },
            indexIn(table, FindGrandfatheredRecord(code)));
    }
    m_updating = false;
}

// ---- Handlers --------------------------------------------------------------------------------

void TFormBCP47::CoB_FreeInputChange() { rebuild(true); }

// The pattern of the part handlers: drop a needless temporary item, store the choice in m_tag and
// call rebuild(false), which rewrites and judges the text. The head item has no row (-1) and
// clears the part.
void TFormBCP47::CoB_LanguageChange()
{
    dropTemporary(CoB_Language);
    const int row = CoB_Language->SelectedRow();
    m_tag->SetLanguageRecord(row >= 0 ? &LanguageTable()[size_t(row)] : nullptr);
    rebuild(false);
}

void TFormBCP47::CoB_ExtLangChange(QObject *sender)
{
    const int i = rowIndexOf(ptExtLang, sender);
    if (i < 0)
        return;
    auto *combo = ExtLangCombo(i);
    dropTemporary(combo);
    const int row = combo->SelectedRow();
    // The row's Text must be set before assignPart, which reads the texts of the rows and not the
    // boxes.
    m_extLangRows[size_t(i)].Text = row >= 0 ? ExtLangTable()[size_t(row)].Subtag : QString();
    assignPart(ptExtLang);
    rebuild(false);
}

void TFormBCP47::CoB_ScriptChange()
{
    // No temporary item needs dropping here, because syncControls never gives the script box one.
    const int row = CoB_Script->SelectedRow();
    m_tag->Script = row >= 0 ? ScriptTable()[size_t(row)].Code : QString();
    rebuild(false);
}

void TFormBCP47::CoB_RegionChange()
{
    dropTemporary(CoB_Region);
    const int row = CoB_Region->SelectedRow();
    m_tag->Region = row >= 0 ? RegionRecordTag(&RegionTable()[size_t(row)]) : QString();
    rebuild(false);
}

void TFormBCP47::CoB_VariantsChange(QObject *sender)
{
    const int i = rowIndexOf(ptVariants, sender);
    if (i < 0)
        return;
    auto *combo = VariantCombo(i);
    dropTemporary(combo);
    const int row = combo->SelectedRow();
    m_variantRows[size_t(i)].Text = row >= 0 ? VariantTable()[size_t(row)].Subtag : QString();
    assignPart(ptVariants);
    rebuild(false);
}

// Serves both the list and the text field of a row, since either one changes the extension.
void TFormBCP47::ExtensionsChange(QObject *sender)
{
    // syncControls sets the list and the field one after the other; acting in between would store
    // a mixture of old and new values.
    if (m_updating)
        return;
    const int i = rowIndexOf(ptExtensions, sender);
    if (i < 0)
        return;
    const int row = ExtensionCombo(i)->SelectedRow();
    const QString edit = ExtensionEdit(i)->text();
    // An extension needs both halves: the singleton "u" with the text "co-phonebk" gives
    // "u-co-phonebk". While either half is missing the row's text is empty, so a half-filled row
    // adds no incomplete subtag.
    m_extensionRows[size_t(i)].Text =
        row < 0 || edit.isEmpty() ? QString() : QString(ExtensionTable()[size_t(row)].Singleton) + QLatin1Char('-') + edit;
    assignPart(ptExtensions);
    rebuild(false);
}

void TFormBCP47::Edt_PrivateUseChange(QObject *sender)
{
    if (m_updating)
        return;
    const int i = rowIndexOf(ptPrivateUse, sender);
    if (i < 0)
        return;
    // The field's text is taken as typed; whether it is allowed shows in the verdict from rebuild.
    m_privateUseRows[size_t(i)].Text = PrivateUseEdit(i)->text();
    assignPart(ptPrivateUse);
    rebuild(false);
}

void TFormBCP47::CoB_GrandfatheredChange()
{
    dropTemporary(CoB_Grandfathered);
    const int row = CoB_Grandfathered->SelectedRow();
    m_tag->Grandfathered = row >= 0 ? GrandfatheredTable()[size_t(row)].Tag : QString();
    rebuild(false);
}

// ---- Showing and closing ---------------------------------------------------------------------

QStringList TFormBCP47::History() const
{
    // The entries come in list order, which addToHistory keeps sorted without regard to case.
    QStringList items;
    for (int i = 0; i < CoB_FreeInput->count(); ++i)
        items << CoB_FreeInput->itemText(i);
    return items;
}

void TFormBCP47::addToHistory(const QString &tag)
{
    // Duplicates are found by exact comparison, so two spellings that differ only in case can both
    // be in the list.
    if (tag.isEmpty() || CoB_FreeInput->findText(tag, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return;
    // Finds the first entry that does not sort before the new one: with "de" and "en" in the list,
    // "de-AT" goes to position 1.
    int at = 0;
    while (at < CoB_FreeInput->count() && CoB_FreeInput->itemText(at).compare(tag, Qt::CaseInsensitive) < 0)
        ++at;
    const QSignalBlocker block(CoB_FreeInput);
    // Inserting into a combo box can change its current item and so its text; the first entry of
    // an empty box is selected automatically. The user's text is therefore saved and put back.
    const QString text = CoB_FreeInput->currentText();
    CoB_FreeInput->insertItem(at, tag);
    CoB_FreeInput->setEditText(text);
}

// Only places the text. It is not judged here because the signal is blocked; FormShow does that
// when the dialog appears.
void TFormBCP47::SetFreeInput(const QString &tag)
{
    const QSignalBlocker block(CoB_FreeInput);
    CoB_FreeInput->setEditText(tag);
}

void TFormBCP47::FormShow()
{
    // The dialog outlives a language switch: its texts and lists follow at the next showing.
    if (const QString language = LanguageTagDialogLanguage(); language != m_textsLanguage) {
        m_textsLanguage = language;
        LoadLanguageTagDialogTexts(language);
        setCaptions();
        // Filling sets the built-in boxes back to item 0. The rebuild below must come after it to
        // select from the free text again.
        for (TLanguageTagDialogList list : {dlLanguage, dlExtLang, dlScript, dlRegion, dlVariants, dlExtensions, dlGrandfathered})
            fillList(list);
    }
    rebuild(true);
    // A valid tag that the dialog opens with is offered in the history as well, even if the user
    // then cancels.
    if (!m_currentTag.isEmpty())
        addToHistory(m_currentTag);
    // Emptied at each showing, so that after a cancel no tag confirmed earlier is left over.
    m_confirmedTag.clear();
    CoB_FreeInput->setFocus();
}

void TFormBCP47::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TFormBCP47::Edit(const QString &tag)
{
    // Must come before exec, because showing the dialog reads the free text. exec returns when the
    // dialog is closed; m_confirmedTag then holds the accepted tag or is empty.
    SetFreeInput(tag);
    exec();
}

void TFormBCP47::Act_OKExecute()
{
    // rebuild enables the button only for a valid tag, so m_currentTag is the tag judged last when
    // the code gets past this point.
    if (!SpB_OK->isEnabled())
        return;
    addToHistory(m_currentTag);
    // Set before accept, so that the result is in place when exec returns.
    m_confirmedTag = m_currentTag;
    accept();
}

void TFormBCP47::Act_CancelExecute() { reject(); }

// The dialog is created without a parent widget, so the returned pointer is its only owner. It can
// be shown repeatedly and keeps its history between showings.
std::unique_ptr<ILanguageTagDialog> MakeLanguageTagDialog(const QIcon &windowIcon)
{
    return std::make_unique<TFormBCP47>(windowIcon);
}
