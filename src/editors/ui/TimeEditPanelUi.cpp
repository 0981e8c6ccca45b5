/*
 * Lays out the time editing page and connects it to the TTimeEdit logic. Widget events reach the
 * logic through named entries in the handler registry, and the logic answers through the view's
 * methods, which colour, enable, fill and focus fields. View and logic need each other, so the
 * view is created first, handed to the new logic, and then connected to it. Handler names are
 * matched as strings, so a control's name and its handler's name must be changed together.
 */
#include "TimeEditPanelUi.h"

#include "ChapToolSheets.h"
#include "shell/ui/ControlServicesUi.h"

#include "base/Texts.h"
#include "shell/ControlServices.h"
#include "shell/EventHandlers.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Creates a child of the given parent and registers it, so that BoundControls can fill the control
// struct from the registry.
template <class T>
T *makeTimeEdit(TComponentRegistry &r, const char *name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, QString::fromLatin1(name), kind);
    return w;
}

// Makes a translated label whose shortcut key, if the text has one, leads to the buddy field. The
// label is not registered; that takes a further call to named.
QLabel *caption(int text, QWidget *buddy, QWidget *parent)
{
    auto *l = WithLanguageText(new QLabel(parent), TLanguageTextSlot::Caption, TLangText::Component(text));
    l->setBuddy(buddy);
    return l;
}

QLabel *named(TComponentRegistry &r, const char *name, QLabel *label)
{
    r.Register(label, QString::fromLatin1(name), TComponentKind::Label);
    return label;
}

// Changes just the background role for text entry on a copy of the widget's palette, so its other
// colours stay as they are.
void paint(QWidget *w, const QColor &color)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, color);
    w->setPalette(p);
}

// States without a case of their own give white. The widget matters for the disabled state alone,
// where its own button colour makes the field look inactive.
QColor stateColor(TTimeFieldState state, const QWidget *w)
{
    switch (state) {
    case tfsError: return ToQColor(TimeErrorColor());
    case tfsWarning: return ToQColor(TimeWarningColor());
    case tfsDisabled: return w->palette().color(QPalette::Button);
    default: return QColor(Qt::white);
    }
}

// Controls whose help the status bar shows on entering or pointing at them.
const char *const kTimeEditHelpControls[] = {"Pan_TimeEdit_MoveCut", "LaE_TimeEdit_Move", "LaE_TimeEdit_CutStart",
                                     "LaE_TimeEdit_CutEnd", "LaE_TimeEdit_FPS_OffSet"};
} // namespace

TTimeEditControls BuildTimeEditPage(TPageBuilder &b, TTabSheet *page)
{
    TComponentRegistry &r = b.Registry();
    auto *box = new QVBoxLayout(page);
    box->setContentsMargins(6, 6, 6, 6);

    auto *range = new QWidget(page);
    auto *rl = new QHBoxLayout(range);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *rangeCombo = makeTimeEdit<QComboBox>(r, "CBE_TimeEdit_ActionRange", TComponentKind::ExtComboBox, range);
    rangeCombo->setMinimumWidth(200);
    SetLanguageText(rangeCombo, TLanguageTextSlot::Hint, 'c', 163);
    // A first filling only: ShowPanel replaces these entries with the ranges of the editor it is
    // opened for.
    rangeCombo->addItems(TimeEditRangeItems(mvOGG));
    auto *count = makeTimeEdit<QSpinBox>(r, "SpE_TimeEdit_RangeCountFix", TComponentKind::SpinEdit, range);
    count->setRange(1, 10000);
    count->setValue(1);
    // Stays hidden until the logic asks for it through SetRangeCountVisible.
    count->hide();
    box->addWidget(named(r, "Lbl_TimeEdit_ActionRange", caption(163, rangeCombo, page)));
    rl->addWidget(rangeCombo, 1);
    rl->addWidget(count);
    box->addWidget(range);

    auto *fps = makeTimeEdit<TPanel>(r, "Pan_TimeEdit_FPS", TComponentKind::Panel, page);
    auto *fl = new QGridLayout(fps);
    auto *source = makeTimeEdit<QComboBox>(r, "CoB_TimeEdit_FPS_Source", TComponentKind::ComboBox, fps);
    auto *target = makeTimeEdit<QComboBox>(r, "CoB_TimeEdit_FPS_Target", TComponentKind::ComboBox, fps);
    for (QComboBox *c : {source, target}) {
        // Typed rates are allowed, and NoInsert keeps them from being added to the list of
        // standard rates.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Every change converts at once: a typed "25" must not be completed to "25000/1001".
        c->setCompleter(nullptr);
        c->addItems(StandardFrameRates());
        c->setCurrentIndex(0);
    }
    fl->addWidget(named(r, "Lbl_TimeEdit_FPS_Source", caption(169, source, fps)), 0, 0);
    fl->addWidget(named(r, "Lbl_TimeEdit_FPS_Target", caption(170, target, fps)), 0, 1);
    fl->addWidget(source, 1, 0);
    fl->addWidget(target, 1, 1);
    auto *stretch = makeTimeEdit<QDoubleSpinBox>(r, "FSE_TimeEdit_FPS_Stretch", TComponentKind::FloatSpinEdit, fps);
    // Nine decimals are needed for the lower bound below: at Qt's default of two, 1e-9 would round
    // to zero, and a stretch factor of zero would become possible.
    stretch->setDecimals(9);
    stretch->setSingleStep(0.1);
    stretch->setRange(1e-9, 10000.0);
    stretch->setValue(1.0);
    fl->addWidget(named(r, "Lbl_TimeEdit_FPS_Stretch", caption(171, stretch, fps)), 2, 0, 1, 2);
    fl->addWidget(stretch, 3, 0, 1, 2);
    auto *slider = makeTimeEdit<QSlider>(r, "TrB_TimeEdit_FPS_Stretch", TComponentKind::TrackBar, fps);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 62);
    // 31 is the middle of 0 to 62, leaving 31 steps to each side, and goes with the neutral factor
    // 1.0 in the spin box.
    slider->setValue(31);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(3);
    fl->addWidget(slider, 4, 0, 1, 2);
    auto *offset = makeTimeEdit<QLineEdit>(r, "LaE_TimeEdit_FPS_OffSet", TComponentKind::LabelledEdit, fps);
    QLabel *offsetLabel = caption(809, offset, fps);
    // This label is not registered, so it gets its object name directly.
    offsetLabel->setObjectName(QStringLiteral("LaE_TimeEdit_FPS_OffSet_Label"));
    SetLanguageText(offsetLabel, TLanguageTextSlot::Hint, 'h', 201);
    SetLanguageText(offset, TLanguageTextSlot::Hint, 'h', 200);
    offset->setPlaceholderText(QStringLiteral("00:00:00.000"));
    fl->addWidget(offsetLabel, 5, 0, 1, 2);
    fl->addWidget(offset, 6, 0, 1, 2);
    box->addWidget(fps);

    auto *moveCut = makeTimeEdit<TPanel>(r, "Pan_TimeEdit_MoveCut", TComponentKind::Panel, page);
    SetLanguageText(moveCut, TLanguageTextSlot::Hint, 'h', 265);
    auto *ml = new QGridLayout(moveCut);
    auto *move = makeTimeEdit<QRadioButton>(r, "RaB_TimeEdit_Move", TComponentKind::RadioButton, moveCut);
    auto *cut = makeTimeEdit<QRadioButton>(r, "RaB_TimeEdit_Cut", TComponentKind::RadioButton, moveCut);
    SetLanguageText(move, TLanguageTextSlot::Caption, TLangText::Component(172));
    SetLanguageText(cut, TLanguageTextSlot::Caption, TLangText::Component(173));
    move->setChecked(true);
    ml->addWidget(move, 0, 0);
    ml->addWidget(cut, 0, 1, 1, 2);
    auto *shift = makeTimeEdit<QLineEdit>(r, "LaE_TimeEdit_Move", TComponentKind::LabelledEdit, moveCut);
    auto *cutStart = makeTimeEdit<QLineEdit>(r, "LaE_TimeEdit_CutStart", TComponentKind::LabelledEdit, moveCut);
    auto *cutEnd = makeTimeEdit<QLineEdit>(r, "LaE_TimeEdit_CutEnd", TComponentKind::LabelledEdit, moveCut);
    SetLanguageText(shift, TLanguageTextSlot::Hint, 'h', 112);
    SetLanguageText(cutStart, TLanguageTextSlot::Hint, 'd', 28);
    SetLanguageText(cutEnd, TLanguageTextSlot::Hint, 'd', 26);
    ml->addWidget(caption(174, shift, moveCut), 1, 0);
    ml->addWidget(caption(175, cutStart, moveCut), 1, 1);
    ml->addWidget(caption(176, cutEnd, moveCut), 1, 2);
    ml->addWidget(shift, 2, 0);
    ml->addWidget(cutStart, 2, 1);
    ml->addWidget(cutEnd, 2, 2);
    // Move is the checked mode at the start, so both cut fields begin disabled, in the same colour
    // that stateColor gives for tfsDisabled.
    for (QLineEdit *e : {cutStart, cutEnd}) {
        e->setEnabled(false);
        paint(e, e->palette().color(QPalette::Button));
    }
    auto *buttons = new QWidget(moveCut);
    auto *bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *ok = makeTimeEdit<QPushButton>(r, "BiB_TimeEdit_MoveCut_OK", TComponentKind::BitButton, buttons);
    auto *okExit = makeTimeEdit<QPushButton>(r, "BiB_TimeEdit_MoveCut_OKExit", TComponentKind::BitButton, buttons);
    SetLanguageText(ok, TLanguageTextSlot::Caption, TLangText::Component(177));
    SetLanguageText(okExit, TLanguageTextSlot::Caption, TLangText::Component(178));
    ok->setIcon(b.ImL32()->Icon(12));
    okExit->setIcon(b.ImL32()->Icon(6));
    for (QPushButton *button : {ok, okExit}) {
        button->setMinimumHeight(42);
        button->setIconSize(QSize(32, 32));
        bl->addWidget(button);
    }
    ml->addWidget(buttons, 3, 0, 1, 3);
    moveCut->setMinimumHeight(148);
    box->addWidget(moveCut);

    auto *exit = makeTimeEdit<QPushButton>(r, "BiB_TimeEdit_Exit", TComponentKind::BitButton, page);
    SetLanguageText(exit, TLanguageTextSlot::Caption, TLangText::Component(44));
    exit->setIcon(b.ImL32()->Icon(8));
    exit->setIconSize(QSize(32, 32));
    exit->setMinimumHeight(42);
    box->addWidget(exit);
    // Takes the spare height, so the groups above keep together at the top.
    box->addStretch(1);

    // Climbs to the nearest page control, which need not be the direct parent of the page; if none
    // is found the tab keeps its icon.
    for (QWidget *w = page->parentWidget(); w; w = w->parentWidget())
        if (auto *pageControl = qobject_cast<TPageControl *>(w)) {
            pageControl->setTabIcon(pageControl->indexOf(page), b.ImL16()->Icon(59));
            break;
        }
    return BoundControls<TTimeEditControls>(r);
}

// Just stores its arguments. The handlers are set later in Connect, because the logic cannot be
// built before the view it is given.
TTimeEditPanelUi::TTimeEditPanelUi(const TTimeEditControls &controls, const TChapEditsPageControls &chapEdits,
                                   TImageList *images32, QObject *parent)
    : QObject(parent), m_c(controls), m_chapEdits(chapEdits), m_images32(images32)
{
}

// Registers a handler for each input of the page. The handlers hold plain pointers to the logic
// and the controls, so both must live as long as events can arrive.
void TTimeEditPanelUi::Connect(TTimeEdit &logic)
{
    TTimeEdit *t = &logic;
    const TTimeEditControls c = m_c;
    // While the time tool is the active feature the panel counts as visible even if the page
    // control is not on screen.
    logic.PanelVisible = [this] { return m_chapEdits.PgC_ChapSettings->isVisible() || ActiveFeatureTool == ftTimeEdit; };
    THandlerRegistry &h = EventHandlers();
    h.Set(QStringLiteral("CBE_TimeEdit_ActionRangeChange"), [t, c](TEventArgs &) {
        t->ActionRangeChange(c.CBE_TimeEdit_ActionRange->currentIndex());
    });
    h.Set(QStringLiteral("SpE_TimeEdit_RangeCountFixChange"), [t, c](TEventArgs &) {
        t->RangeCountChange(c.SpE_TimeEdit_RangeCountFix->value());
    });
    // Source and target share one logic call; the flag tells which side changed.
    h.Set(QStringLiteral("CoB_TimeEdit_FPS_SourceChange"), [t, c](TEventArgs &) {
        t->FPSChange(c.CoB_TimeEdit_FPS_Source->currentText(), true);
    });
    h.Set(QStringLiteral("CoB_TimeEdit_FPS_TargetChange"), [t, c](TEventArgs &) {
        t->FPSChange(c.CoB_TimeEdit_FPS_Target->currentText(), false);
    });
    h.Set(QStringLiteral("FSE_TimeEdit_FPS_StretchChange"), [t, c](TEventArgs &) {
        // Only the user's own change: the spin filled by a rate change stays quiet.
        if (c.FSE_TimeEdit_FPS_Stretch->hasFocus() || c.TrB_TimeEdit_FPS_Stretch->hasFocus())
            t->FPSStretchChange(c.FSE_TimeEdit_FPS_Stretch->value());
    });
    h.Set(QStringLiteral("TrB_TimeEdit_FPS_StretchChange"), [t, c](TEventArgs &) {
        t->StretchPositionChange(c.TrB_TimeEdit_FPS_Stretch->value());
    });
    h.Set(QStringLiteral("LaE_TimeEdit_FPS_OffSetChange"), [t](TEventArgs &a) { t->FPSOffsetChange(a.Text); });
    h.Set(QStringLiteral("RaB_TimeEdit_MoveChange"), [t, c](TEventArgs &) {
        t->TimeAdjustModeChange(c.RaB_TimeEdit_Move->isChecked());
    });
    // Whole handler names: the handler list keeps the names the code spells out.
    struct TFieldHandlers
    {
        const char *change, *exit;
        TTimeAdjust field;
    };
    // Each row ties two handler names to the field they serve, so the three time fields share the
    // code in the loop.
    const TFieldHandlers fields[] = {{"LaE_TimeEdit_MoveChange", "LaE_TimeEdit_MoveExit", taMove},
                                     {"LaE_TimeEdit_CutStartChange", "LaE_TimeEdit_CutStartExit", taCutStart},
                                     {"LaE_TimeEdit_CutEndChange", "LaE_TimeEdit_CutEndExit", taCutEnd}};
    for (const TFieldHandlers &f : fields) {
        // Copies for the lambdas: the table is local and gone once Connect returns, while the
        // handlers stay registered.
        const TTimeAdjust field = f.field;
        QLineEdit *edit = this->field(field);
        // The last argument separates the two events: false while the user is still typing, true
        // on leaving the field.
        h.Set(QString::fromLatin1(f.change), [t, field, edit](TEventArgs &) {
            t->TimeFieldChange(field, edit->text(), false);
        });
        h.Set(QString::fromLatin1(f.exit), [t, field, edit](TEventArgs &) {
            // Disabling a field that has the focus makes Qt move the focus away, which can bring
            // an exit event for a field no longer in use. Its text is then not taken.
            if (edit->isEnabled())
                t->TimeFieldChange(field, edit->text(), true);
        });
    }
    h.Set(QStringLiteral("BiB_TimeEdit_MoveCut_OKClick"), [t](TEventArgs &) { t->ApplyMoveCut(); });
    // The panel closes after the apply call whatever came of it, as no result is looked at.
    h.Set(QStringLiteral("BiB_TimeEdit_MoveCut_OKExitClick"), [t](TEventArgs &) {
        t->ApplyMoveCut();
        t->ClosePanel();
    });
    h.Set(QStringLiteral("BiB_TimeEdit_ExitClick"), [t](TEventArgs &) { t->ExitPanel(); });
    TBindingTable &bindings = EventBindings();
    // Binds each listed control twice to the same handler name, once for focus and once for the
    // mouse, which makes ten bindings.
    for (const char *name : kTimeEditHelpControls) {
        bindings.Add(QStringLiteral("TimeEdit_Comps_onEnter"), QString::fromLatin1(name), TEventKind::FocusEnter);
        bindings.Add(QStringLiteral("TimeEdit_Comps_onEnter"), QString::fromLatin1(name), TEventKind::MouseEnter);
    }
}

// Anything other than taMove or taCutStart ends up at the cut end field.
QLineEdit *TTimeEditPanelUi::field(TTimeAdjust f) const
{
    return f == taMove ? m_c.LaE_TimeEdit_Move : f == taCutStart ? m_c.LaE_TimeEdit_CutStart : m_c.LaE_TimeEdit_CutEnd;
}

// Colours the combo and the line edit inside it, since the typed text is drawn by the line edit
// with a palette of its own.
void TTimeEditPanelUi::SetFpsState(bool source, TTimeFieldState state)
{
    QComboBox *c = source ? m_c.CoB_TimeEdit_FPS_Source : m_c.CoB_TimeEdit_FPS_Target;
    paint(c, stateColor(state, c));
    if (c->lineEdit())
        paint(c->lineEdit(), stateColor(state, c));
}

void TTimeEditPanelUi::SetOffsetState(TTimeFieldState state)
{
    paint(m_c.LaE_TimeEdit_FPS_OffSet, stateColor(state, m_c.LaE_TimeEdit_FPS_OffSet));
}

// Enabling comes before painting because a widget's palette answers for its current enabled state,
// and the disabled colour is read from that palette.
void TTimeEditPanelUi::SetTimeFieldState(TTimeAdjust f, TTimeFieldState state)
{
    QLineEdit *e = field(f);
    e->setEnabled(state != tfsDisabled);
    paint(e, stateColor(state, e));
}

void TTimeEditPanelUi::SetRangeCountVisible(bool visible)
{
    m_c.SpE_TimeEdit_RangeCountFix->setVisible(visible);
}

// The spin box reports this change like a typed one; the focus test in its handler keeps it from
// returning to the logic while neither it nor the slider has the focus.
void TTimeEditPanelUi::SetStretchValue(double value)
{
    m_c.FSE_TimeEdit_FPS_Stretch->setValue(value);
}

// A hidden or disabled field is passed over, so the focus stays where it was.
void TTimeEditPanelUi::FocusTimeField(TTimeAdjust f)
{
    QLineEdit *e = field(f);
    if (e->isVisible() && e->isEnabled())
        e->setFocus();
}

// Without an image list the button keeps the icon it was built with.
void TTimeEditPanelUi::SetMoveCutImage(int image)
{
    if (m_images32)
        m_c.BiB_TimeEdit_MoveCut_OK->setIcon(m_images32->Icon(image));
}

void TTimeEditPanelUi::ShowPanel(TMorvanes, const QString &, const QStringList &ranges)
{
    QComboBox *range = m_c.CBE_TimeEdit_ActionRange;
    {
        // clear and the refill both change the current index; blocking keeps these steps from
        // being reported as range choices by the user.
        const QSignalBlocker block(range);
        range->clear();
        range->addItems(ranges);
        range->setCurrentIndex(0);
    }
    // The selection was reset silently above, so no range change will hide the count field; it is
    // done here.
    m_c.SpE_TimeEdit_RangeCountFix->hide();
    // The page is shown by the feature bar right after; the focus follows once it is visible.
    chaptools::FocusWhenShown(m_c.CoB_TimeEdit_FPS_Source);
}

// Puts the sheet of the given editor back in place of the time tool's sheet.
void TTimeEditPanelUi::HidePanel(TMorvanes editor)
{
    chaptools::ShowEditorSheet(m_chapEdits, m_chapEdits.TaS_ChapSet_TimeEdit, editor, m_chapEdits.TaS_ChapSet_AVCHD);
}

QString TTimeEditPanelUi::TimeFieldText(TTimeAdjust f) const { return field(f)->text(); }

ITimeEdit *MakeTimeEdit(TFrm_mrv *window)
{
    // Finds the object to work on for an editor each time it is asked; the result is null if that
    // editor does not implement ITimeEditTarget.
    auto target = [](TMorvanes editor) -> ITimeEditTarget * {
        return dynamic_cast<ITimeEditTarget *>(ChapterEditorOf(editor));
    };
    // Without a window the logic still gets its target lookup, but a null view and no handlers.
    if (!window)
        return new TTimeEdit(nullptr, target);
    const TMainWindowControls &wc = window->Controls();
    const TChapEditsPageControls &ce = window->Pages().ChapEdits;
    TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
    const TTimeEditControls controls = BuildTimeEditPage(b, ce.TaS_ChapSet_TimeEdit);
    // The window owns the view as its parent, whereas the tool has no such owner here and is
    // handed to the caller as a plain pointer.
    auto *view = new TTimeEditPanelUi(controls, ce, wc.ImL_32, window);
    auto *tool = new TTimeEdit(view, target);
    view->Connect(*tool);
    return tool;
}
