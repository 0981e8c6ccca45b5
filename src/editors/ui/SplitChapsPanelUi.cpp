/*
 * Lays out the chapter splitting page and connects it to the TSplit_Chaps logic, which holds the
 * settings and the list model. User input goes from the widgets into the logic, and the logic
 * answers through the view methods that show, hide, check and focus controls. The editor to split
 * is asked for anew at each toggle, apply or close, so the panel follows whichever editor is
 * active. The page must be built before the panel object, since the panel works on the bound
 * controls.
 */
#include "SplitChapsPanelUi.h"

#include "ChapToolSheets.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/EventHooks.h"

#include "base/Texts.h"
#include "editors/AvchdEditor.h"
#include "editors/OggEditor.h"
#include "shell/EditorDispatch.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Icons.h"
#include "shell/ui/PageBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeView>

#include <tuple>
#include <utility>

namespace {
// Creates a widget owned by its parent and registers it under its name, which is how BoundControls
// can find it at the end of the page build.
template <class T>
T *makeSplit(TComponentRegistry &r, const QString &name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, name, kind);
    return w;
}

QLabel *label(TComponentRegistry &r, const QString &name, int text, QWidget *parent)
{
    QLabel *l = makeSplit<QLabel>(r, name, TComponentKind::Label, parent);
    SetLanguageText(l, TLanguageTextSlot::Caption, TLangText::Component(text));
    return l;
}

// The range is set before the value because a spin box clamps a new value to the range it has at
// that moment.
QSpinBox *spin(TComponentRegistry &r, const QString &name, int min, int max, int value, QWidget *parent)
{
    QSpinBox *s = makeSplit<QSpinBox>(r, name, TComponentKind::SpinEdit, parent);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

} // namespace

TSplitChapsControls BuildSplitChapsPage(TPageBuilder &b, TTabSheet *page)
{
    TComponentRegistry &r = b.Registry();
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(6, 6, 6, 6);
    int row = 0;

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_ActionRange"), 163, page), row++, 0, 1, 4);
    // Puts each check box on a grid row of its own across the four columns; row is captured by
    // reference, so it advances for the code that follows.
    auto check = [&](const QString &name, int text, bool checked) {
        auto *box = makeSplit<QCheckBox>(r, name, TComponentKind::CheckBox, page);
        SetLanguageText(box, TLanguageTextSlot::Caption, TLangText::Component(text));
        box->setChecked(checked);
        grid->addWidget(box, row++, 0, 1, 4);
    };
    check(QStringLiteral("ChB_SplitChaps_AllTabs"), 832, false);
    check(QStringLiteral("ChB_SplitChaps_Load"), 900, true);
    check(QStringLiteral("ChB_SplitChaps_Save"), 901, false);

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitOptions"), 902, page), row++, 0, 1, 4);
    auto *options = makeSplit<QComboBox>(r, QStringLiteral("CoB_SplitChaps_Options"), TComponentKind::ComboBox, page);
    AddLanguageItems(options, {TLangText::Component(903), TLangText::Component(904), TLangText::Component(905)});
    // The row is not advanced here, as the count field goes into column 3 of the same row.
    grid->addWidget(options, row, 0, 1, 3);
    grid->addWidget(spin(r, QStringLiteral("SpE_SplitChaps_XChaps"), 2, 1000, 5, page), row++, 3);

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_EditionNr"), 906, page), row, 0, 1, 3);
    grid->addWidget(spin(r, QStringLiteral("SpE_SplitChaps_EditionNr"), 0, 1000, 1, page), row++, 3);

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_List"), 908, page), row++, 0, 1, 4);
    auto *list = makeSplit<QTreeView>(r, QStringLiteral("VST_SplitChaps"), TComponentKind::VirtualStringTree, page);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->hide();
    grid->addWidget(list, row++, 0, 1, 4);

    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_Start"), 909, page), row, 0);
    grid->addWidget(label(r, QStringLiteral("Lbl_SplitChaps_End"), 412, page), row++, 1);
    // Start, end and the button strip share one row: the two fields take columns 0 and 1, the
    // strip spans columns 2 and 3, and row moves on only with the strip.
    grid->addWidget(spin(r, QStringLiteral("SpE_SplitChaps_Start"), 2, 1000, 2, page), row, 0);
    grid->addWidget(spin(r, QStringLiteral("SpE_SplitChaps_End"), 0, 1000, 5, page), row, 1);

    TImageList icons24(24);
    FillImageList(icons24, QStringLiteral("ImL_24"));
    auto *buttons = new QWidget(page);
    QBoxLayout *bl = TPageBuilder::HBox(buttons);
    for (const auto &[name, image] : {std::pair{"SpB_SplitChaps_Add", 16}, std::pair{"SpB_SplitChaps_Edit", 18},
                                      std::pair{"SpB_SplitChaps_Del", 8}})
        b.SpeedButton(buttons, QString::fromLatin1(name), icons24.Icon(image))->setIconSize(QSize(24, 24));
    bl->addStretch(1);
    grid->addWidget(buttons, row++, 2, 1, 2);

    auto *newName = makeSplit<QLineEdit>(r, QStringLiteral("LaE_SplitChaps_NewName"), TComponentKind::LabelledEdit, page);
    SetLanguageText(newName, TLanguageTextSlot::Placeholder, TLangText::Component(907));
    SetLanguageText(newName, TLanguageTextSlot::Hint, 'c', 907);
    grid->addWidget(newName, row++, 0, 1, 4);

    auto *actions = new QWidget(page);
    QBoxLayout *al = TPageBuilder::HBox(actions);
    for (const auto &[name, text, image] : {std::tuple{"BiB_SplitChaps_Split_Exit", 910, 6},
                                            std::tuple{"BiB_SplitChaps_Split", 911, 57},
                                            std::tuple{"BiB_SplitChaps_Exit", 44, 8}}) {
        auto *button = makeSplit<QPushButton>(r, QString::fromLatin1(name), TComponentKind::BitButton, actions);
        SetLanguageText(button, TLanguageTextSlot::Caption, TLangText::Component(text));
        button->setIcon(b.ImL32()->Icon(image));
        al->addWidget(button);
    }
    grid->addWidget(actions, row++, 0, 1, 4);
    // By now row is one past the last used row, so this empty row takes the spare height and the
    // controls stay together at the top.
    grid->setRowStretch(row, 1);
    // Other widgets can sit between a page and its page control, so the search climbs until it
    // meets the first TPageControl. If there is none, the icon is simply not set.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *pageControl = qobject_cast<TPageControl *>(w)) {
            pageControl->setTabIcon(pageControl->indexOf(page), b.ImL16()->Icon(127));
            break;
        }
    return BoundControls<TSplitChapsControls>(r);
}

// The logic gets this object as its view while the panel is still being constructed. m_c is
// declared before m_logic, so the controls are already in place when the logic is made.
TSplitChapsPanelUi::TSplitChapsPanelUi(const TSplitChapsControls &controls, const TChapEditsPageControls &chapEdits,
                                       std::function<ISplitEditor *()> editor, QObject *parent)
    : QObject(parent), m_c(controls), m_chapEdits(chapEdits), m_editor(std::move(editor)), m_logic(this)
{
    m_list = m_c.VST_SplitChaps;
    m_c.VST_SplitChaps->setModel(m_logic.Model());
    // The combo reports later changes but not its present index, so the starting mode is passed on
    // by hand.
    m_logic.ModeChange(m_c.CoB_SplitChaps_Options->currentIndex());

    connect(m_c.ChB_SplitChaps_AllTabs, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetAllTabs(on); });
    connect(m_c.ChB_SplitChaps_Load, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetLoad(on); });
    connect(m_c.ChB_SplitChaps_Save, &QCheckBox::toggled, this, [this](bool on) { m_logic.SetSave(on); });
    connect(m_c.CoB_SplitChaps_Options, &QComboBox::currentIndexChanged, this, [this](int i) { m_logic.ModeChange(i); });
    connect(m_c.SpE_SplitChaps_XChaps, &QSpinBox::valueChanged, this, [this](int v) { m_logic.SetX(v); });
    connect(m_c.SpE_SplitChaps_EditionNr, &QSpinBox::valueChanged, this, [this](int v) { m_logic.SetEditionNumber(v); });
    // Start and end correct each other. The end field is written with its signals blocked,
    // otherwise its own handler would run and could change the start the user is just typing.
    connect(m_c.SpE_SplitChaps_Start, &QSpinBox::valueChanged, this, [this](int start) {
        const int end = TSplit_Chaps::EndAfterStartChange(start, m_c.SpE_SplitChaps_End->value());
        if (end != m_c.SpE_SplitChaps_End->value()) {
            const QSignalBlocker block(m_c.SpE_SplitChaps_End);
            m_c.SpE_SplitChaps_End->setValue(end);
        }
    });
    // The mirror case: a new end may move the start, again without waking the start's handler.
    connect(m_c.SpE_SplitChaps_End, &QSpinBox::valueChanged, this, [this](int end) {
        const int start = TSplit_Chaps::StartAfterEndChange(m_c.SpE_SplitChaps_Start->value(), end);
        if (start != m_c.SpE_SplitChaps_Start->value()) {
            const QSignalBlocker block(m_c.SpE_SplitChaps_Start);
            m_c.SpE_SplitChaps_Start->setValue(start);
        }
    });
    connect(m_c.SpB_SplitChaps_Add, &QToolButton::clicked, this,
            [this] { m_logic.AddEntry(m_c.SpE_SplitChaps_Start->value(), m_c.SpE_SplitChaps_End->value()); });
    // Without a current row the logic receives -1 as the row to edit.
    connect(m_c.SpB_SplitChaps_Edit, &QToolButton::clicked, this,
            [this] { m_logic.EditEntry(focusedRow(), m_c.SpE_SplitChaps_Start->value(), m_c.SpE_SplitChaps_End->value()); });
    connect(m_c.BiB_SplitChaps_Split, &QPushButton::clicked, this, [this] { Apply(false); });
    connect(m_c.BiB_SplitChaps_Split_Exit, &QPushButton::clicked, this, [this] { Apply(true); });
    connect(m_c.BiB_SplitChaps_Exit, &QPushButton::clicked, this, [this] { Close(); });
    // The delete button acts on mouse up, the right button clearing the list; help on hover.
    OnEvent(m_c.SpB_SplitChaps_Del, QEvent::MouseButtonRelease, this, [this](QEvent *event) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_c.SpB_SplitChaps_Del->rect().contains(mouse->position().toPoint()))
            m_logic.DeleteEntry(focusedRow(), mouse->button() == Qt::RightButton);
    });
    OnEvent(m_c.SpB_SplitChaps_Del, QEvent::Enter, [](QEvent *) { ShowHelpText(LangHelpText(254), true); });
    OnEvent(m_c.SpB_SplitChaps_Edit, QEvent::Enter, [](QEvent *) { ShowHelpText(LangHelpText(255), true); });
    // Both fields show their help on pointing and on focus, four hooks in total. The number is
    // captured by value because the loop variable is gone when the event comes.
    for (auto [field, help] : {std::pair{m_c.SpE_SplitChaps_EditionNr, 252}, std::pair{m_c.SpE_SplitChaps_End, 253}})
        for (QEvent::Type type : {QEvent::Enter, QEvent::FocusIn})
            OnEvent(field, type, [help](QEvent *) { ShowHelpText(LangHelpText(help)); });
}

// The tree still refers to the model obtained from m_logic, and m_logic is destroyed right after
// this body. Detaching comes first; m_list is null if the tree has already been deleted.
TSplitChapsPanelUi::~TSplitChapsPanelUi()
{
    if (m_list)
        m_list->setModel(nullptr);
}

// Gives -1 when nothing is current, the value that the edit and delete handlers pass on.
int TSplitChapsPanelUi::focusedRow() const
{
    const QModelIndex current = m_c.VST_SplitChaps->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Does nothing if no editor function was given or if it answers null.
void TSplitChapsPanelUi::Toggle()
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.Toggle(*editor);
}

// The new name is read at this moment and not tracked by a signal, so the split uses what the
// field holds when it is started.
void TSplitChapsPanelUi::Apply(bool exitAfter)
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.Apply(*editor, m_c.LaE_SplitChaps_NewName->text(), exitAfter);
}

// Closing must work without an editor too: the page is then hidden directly with mvNone, as there
// is no editor for the logic to close on.
void TSplitChapsPanelUi::Close()
{
    if (ISplitEditor *editor = m_editor ? m_editor() : nullptr)
        m_logic.ClosePanel(*editor);
    else
        HidePanel(mvNone);
}

// Shows the fields that fit the mode. smXChaps needs just the count; the other modes need the
// list, its start field and its buttons; smByParts adds the end field and the list's second
// column.
void TSplitChapsPanelUi::ShowModeControls(TSplitMode mode)
{
    const bool list = mode != smXChaps;
    m_c.SpE_SplitChaps_XChaps->setVisible(!list);
    // The casts give the braces one common pointer type, which the loop needs to deduce its list.
    for (QWidget *w : {static_cast<QWidget *>(m_c.VST_SplitChaps), static_cast<QWidget *>(m_c.Lbl_SplitChaps_List),
                       static_cast<QWidget *>(m_c.SpE_SplitChaps_Start), static_cast<QWidget *>(m_c.Lbl_SplitChaps_Start),
                       static_cast<QWidget *>(m_c.SpB_SplitChaps_Add), static_cast<QWidget *>(m_c.SpB_SplitChaps_Edit),
                       static_cast<QWidget *>(m_c.SpB_SplitChaps_Del)})
        w->setVisible(list);
    const bool ranges = mode == smByParts;
    m_c.SpE_SplitChaps_End->setVisible(ranges);
    m_c.Lbl_SplitChaps_End->setVisible(ranges);
    m_c.VST_SplitChaps->setColumnHidden(1, !ranges);
    // Parts may start at 1, the other modes at 2. Leaving smByParts with 1 in the field makes Qt
    // raise it to 2, and that change runs the start handler, which may move the end as well.
    m_c.SpE_SplitChaps_Start->setMinimum(ranges ? 1 : 2);
}

// A real change of state emits toggled and so comes back to the logic as SetLoad; setting the
// state it already has emits nothing.
void TSplitChapsPanelUi::SetLoadChecked(bool checked)
{
    m_c.ChB_SplitChaps_Load->setChecked(checked);
}

// Like the load box, a change here returns to the logic, through SetSave.
void TSplitChapsPanelUi::SetSaveChecked(bool checked)
{
    m_c.ChB_SplitChaps_Save->setChecked(checked);
}

// A negative row clears the current row, so focusedRow then answers -1.
void TSplitChapsPanelUi::FocusSplitListRow(int row)
{
    if (row < 0) {
        m_c.VST_SplitChaps->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex index = m_logic.Model()->index(row, 0);
    m_c.VST_SplitChaps->setCurrentIndex(index);
    // Selects the row across its columns and drops any earlier selection.
    m_c.VST_SplitChaps->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The keyboard focus moves only if the list can take it, as it is hidden in smXChaps mode.
    if (m_c.VST_SplitChaps->isVisible() && m_c.VST_SplitChaps->isEnabled())
        m_c.VST_SplitChaps->setFocus();
}

// Opens the tool's tab. The index is looked up on each call, and the tab is made visible before it
// is made current, because it may have been hidden until now.
void TSplitChapsPanelUi::ShowPanel(const QString &caption, bool editionControls)
{
    m_c.SpE_SplitChaps_EditionNr->setVisible(editionControls);
    m_c.Lbl_SplitChaps_EditionNr->setVisible(editionControls);
    TPageControl *settings = m_chapEdits.PgC_ChapSettings;
    const int index = settings->indexOf(m_chapEdits.TaS_ChapSet_SplitChaps);
    settings->setTabText(index, caption);
    settings->setTabVisible(index, true);
    settings->setCurrentIndex(index);
}

void TSplitChapsPanelUi::HidePanel(TMorvanes editor)
{
    // The editor's own tab was hidden when the tool opened: without it the row has no tab left
    // and shrinks to nothing.
    chaptools::ShowEditorSheet(m_chapEdits, m_chapEdits.TaS_ChapSet_SplitChaps, editor, m_chapEdits.TaS_ChapSet_Matroska);
}

// Without a window there is no page to build on, so no panel is made and the hook stays as it was.
void MakeSplitChapsPanel(TFrm_mrv *window)
{
    if (!window)
        return;
    const TMainWindowControls &wc = window->Controls();
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    const TSplitChapsControls controls = BuildSplitChapsPage(b, ce.TaS_ChapSet_SplitChaps);
    // The editor shown now; the feature bar opens the panel only over the three tab editors.
    auto editor = []() -> ISplitEditor * {
        // Runs on each request and so sees the editor of that moment. The Matroska object is cast
        // to the split interface itself, while OGG and AVCHD hand out a separate split object. A
        // failed cast ends in null, which the panel takes as no editor.
        const TFeatureObjects &f = Features();
        switch (ActiveEditor) {
        case mvMatroska: return dynamic_cast<ISplitEditor *>(f.Matroska);
        case mvOGG:
            if (auto *ogg = dynamic_cast<TOGG *>(f.OGG))
                return &ogg->SplitEditor();
            return nullptr;
        case mvAVCHD:
            if (auto *avchd = dynamic_cast<TAVCHD *>(f.AVCHD))
                return &avchd->SplitEditor();
            return nullptr;
        default: return nullptr;
        }
    };
    // The window owns the panel as its parent.
    auto *panel = new TSplitChapsPanelUi(controls, ce, editor, window);
    // The hook keeps a plain pointer to the panel, so it has to be cleared when the panel is
    // destroyed; a later call would otherwise reach freed memory.
    ApplySplitChapsHook = [panel](bool andExit) { panel->Apply(andExit); };
    QObject::connect(panel, &QObject::destroyed, [] { ApplySplitChapsHook = nullptr; });
}
