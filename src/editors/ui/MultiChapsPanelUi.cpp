/*
 * Builds the widgets of the multiple chapters panel, fills them from a TMultiChaps tool and passes
 * the user's input back to it. MakeMultiChaps ties it together: it builds the page, makes the view
 * and the tool, registers the tool's settings and calls Connect last. Input travels from a widget
 * through a named handler to a tool method, and the tool answers through the view's overrides.
 * Widgets, handlers and bindings find each other by name strings, so a renamed control must change
 * in all of them. Filling the controls fires the same change events as typing, so the handlers
 * check the page control's visibility or have their signals blocked.
 */
#include "MultiChapsPanelUi.h"

#include "ChapToolSheets.h"
#include "shell/ui/ControlServicesUi.h"

#include "base/Texts.h"
#include "model/TimesEx.h"
#include "settings/SettingsInterface.h"
#include "settings/SettingsKeysInterface.h"
#include "shell/EventHandlers.h"
#include "sources/LoadSystem.h"
#include "shell/FeatureServices.h"
#include "shell/FileDialogs.h"
#include "shell/MessageDialogs.h"
#include "shell/MkvToolNixResult.h"
#include "shell/MorvaneBase.h"
#include "shell/StatusBar.h"
#include "shell/ui/ColorsUi.h"
#include "shell/ui/Icons.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageBuilder.h"

#include <QFileInfo>
#include <QButtonGroup>
#include <QGridLayout>
#include <QScrollArea>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// Makes a control and registers it under the name by which BoundControls finds it later. The name
// has to match the entry in MULTICHAPS_PANEL_CONTROLS; the caller still has to put the control
// into a layout.
template <class T>
T *makeMulti(TComponentRegistry &r, const char *name, TComponentKind kind, QWidget *parent)
{
    auto *w = new T(parent);
    r.Register(w, QString::fromLatin1(name), kind);
    return w;
}

// A choice's radio button with its text, and the panel of its options made after it.
std::pair<QRadioButton *, TPanel *> choice(TComponentRegistry &r, const char *radio, int text, const char *panel,
                                           QWidget *parent)
{
    // Button and panel are siblings under the same parent, so the panel can be disabled or clicked
    // independently of its radio button. Neither is in a layout yet.
    auto *button = makeMulti<QRadioButton>(r, radio, TComponentKind::RadioButton, parent);
    SetLanguageText(button, TLanguageTextSlot::Caption, TLangText::Component(text));
    return {button, makeMulti<TPanel>(r, panel, TComponentKind::Panel, parent)};
}

// Durations are kept in nanoseconds, which need 64 bits: five minutes are already 300,000,000,000.
// The focus-exit handler brings edits to this same format.
QString nsText(qint64 ns) { return NsToTimeText(ns, tfHHMMSSNS); }

void paint(QWidget *w, bool valid)
{
    // Works on a copy of the widget's palette, so only the background colour changes and the other
    // roles stay as they are.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, valid ? QColor(Qt::white) : ToQColor(TimeErrorColor()));
    w->setPalette(p);
}
} // namespace

// Builds the page from top to bottom and returns the controls collected from the registry. The
// sheet gets a scroll area with the options and, under it, a fixed row of buttons.
TMultiChapsControls BuildMultiChapsPage(TPageBuilder &b, TTabSheet *sheet)
{
    QWidget *page = sheet;
    TComponentRegistry &r = b.Registry();
    // The panel is taller than the tool area of a small window: it scrolls.
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    // Lets the content follow the width of the scroll area; without it the content would keep its
    // own size and leave the rest of a wide window empty.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(6, 6, 6, 6);

    auto *newTab = makeMulti<QRadioButton>(r, "RaB_MultiChaps_NewTab", TComponentKind::RadioButton, content);
    SetLanguageText(newTab, TLanguageTextSlot::Caption, TLangText::Component(30));
    // One of the two targets has to be ticked from the start, as an exclusive group does not tick
    // one by itself.
    newTab->setChecked(true);
    auto *append = makeMulti<QRadioButton>(r, "RaB_MultiChaps_Append", TComponentKind::RadioButton, content);
    SetLanguageText(append, TLanguageTextSlot::Caption, TLangText::Component(31));
    box->addWidget(newTab);
    box->addWidget(append);
    // Two choices on one panel: where the chapters go, and how they are counted.
    auto *target = new QButtonGroup(content);
    // Qt makes radio buttons with the same parent exclusive. These two share `content` with the
    // Fix and Depend buttons, so without separate groups ticking Append would untick the way of
    // counting.
    target->addButton(newTab);
    target->addButton(append);
    auto *types = makeMulti<QComboBox>(r, "CBE_MultiChaps_Append_InsertTypes", TComponentKind::ExtComboBox, content);
    box->addWidget(types);
    // Control name and language text number of each option; the order here is the order on the
    // panel.
    const std::pair<const char *, int> checks[] = {
        {"ChB_MultiChaps_Append_MoveChapTimes", 41}, {"ChB_MultiChaps_Append_SubChaps", 110},
        {"ChB_MultiChaps_Append_NewEdition", 109}, {"ChB_MultiChaps_Append_DelExistChaps", 922},
        {"ChB_MultiChaps_Append_AllTabs", 832}};
    for (const auto &[name, text] : checks) {
        auto *c = makeMulti<QCheckBox>(r, name, TComponentKind::CheckBox, content);
        SetLanguageText(c, TLanguageTextSlot::Caption, TLangText::Component(text));
        box->addWidget(c);
    }

    auto [fix, fixPanel] = choice(r, "RaB_MultiChaps_Fix", 32, "Pan_MultiChaps_Fix", content);
    box->addWidget(fix);
    auto *fl = new QGridLayout(fixPanel);
    auto *fixCount = makeMulti<QSpinBox>(r, "SpE_MultiChaps_Fix_Count", TComponentKind::SpinEdit, fixPanel);
    // The spin box clamps what it is given: a stored count of 1 would show as 2, and 20000 as
    // 10000. The depending count below has the same limits.
    fixCount->setRange(2, 10000);
    auto *fixTime = makeMulti<QLineEdit>(r, "LaE_MultiChaps_Fix_Time", TComponentKind::LabelledEdit, fixPanel);
    auto *fixCountLabel = makeMulti<QLabel>(r, "Lbl_MultiChaps_Fix_Count", TComponentKind::Label, fixPanel);
    SetLanguageText(fixCountLabel, TLanguageTextSlot::Caption, TLangText::Component(34));
    fixCountLabel->setBuddy(fixCount);
    // This label is not registered, because nothing outside this function refers to it; the
    // count's label is part of the control set and is.
    auto *fixTimeLabel = WithLanguageText(new QLabel(fixPanel), TLanguageTextSlot::Caption, TLangText::Component(35));
    fixTimeLabel->setBuddy(fixTime);
    // Labels go in row 0 and their fields in row 1, so each label stands above its field.
    fl->addWidget(fixCountLabel, 0, 0);
    fl->addWidget(fixTimeLabel, 0, 1);
    fl->addWidget(fixCount, 1, 0);
    fl->addWidget(fixTime, 1, 1);
    box->addWidget(fixPanel);

    auto [depend, dependPanel] = choice(r, "RaB_MultiChaps_Depend", 33, "Pan_MultiChaps_Depend", content);
    box->addWidget(depend);
    auto *modes = new QButtonGroup(content);
    // The second group, for the way of counting. The choice between time and count inside the
    // Depend panel needs no group, since those two buttons have a parent of their own.
    modes->addButton(fix);
    modes->addButton(depend);
    auto *dl = new QGridLayout(dependPanel);
    auto *movieLabel = WithLanguageText(new QLabel(dependPanel), TLanguageTextSlot::Caption, TLangText::Component(36));
    dl->addWidget(movieLabel, 0, 0, 1, 2);
    auto *movie = makeMulti<QLineEdit>(r, "LaE_MultiChaps_Depend_TimeMovie", TComponentKind::LabelledEdit, dependPanel);
    // A file dropped on the edit or its label goes to the window's drop handler, which reads
    // its play time; the edit itself would only paste the file's URL as text.
    movie->setAcceptDrops(false);
    movieLabel->setBuddy(movie);
    dl->addWidget(movie, 1, 0);
    TImageList icons24(24);
    FillImageList(icons24, QStringLiteral("ImL_24"));
    // The icon comes from the 32 pixel list and is drawn at 24. If the list has none at this
    // index, the theme's or the style's open icon takes its place, so the button is never blank
    // for that reason.
    QIcon fileIcon = b.ImL32()->Icon(20);
    if (fileIcon.isNull())
        fileIcon = ThemeOrStandardIcon(QStringLiteral("document-open"), QStringLiteral("SP_DialogOpenButton"));
    TSpeedButton *file = b.SpeedButton(dependPanel, QStringLiteral("SpB_MultiChaps_Depend_TimeMovie"), fileIcon);
    file->setIconSize(QSize(24, 24));
    SetLanguageText(file, TLanguageTextSlot::Hint, 'h', 97);
    dl->addWidget(file, 1, 1);
    auto [byTime, timePanel] = choice(r, "RaB_MultiChaps_Depend_Time", 35, "Pan_MultiChaps_Depend_Time", dependPanel);
    // One of the two inner choices must be ticked, since applyMode takes "not by time" to mean "by
    // count".
    byTime->setChecked(true);
    auto *tl = new QHBoxLayout(timePanel);
    auto *dependTime = makeMulti<QLineEdit>(r, "LaE_MultiChaps_Depend_Time", TComponentKind::LabelledEdit, timePanel);
    // Shows the count that results from the two durations. It is made before its caption but added
    // to the layout after it, so the row reads edit, caption, number.
    auto *countNum = makeMulti<QLabel>(r, "Lbl_MultiChaps_Depend_CountNum", TComponentKind::Label, timePanel);
    tl->addWidget(dependTime, 1);
    auto *countLabel = makeMulti<QLabel>(r, "Lbl_MultiChaps_Depend_Count", TComponentKind::Label, timePanel);
    SetLanguageText(countLabel, TLanguageTextSlot::Caption, TLangText::Component(34) + QStringLiteral(":"));
    tl->addWidget(countLabel);
    tl->addWidget(countNum);
    dl->addWidget(byTime, 2, 0, 1, 2);
    dl->addWidget(timePanel, 3, 0, 1, 2);
    auto [byCount, countPanel] = choice(r, "RaB_MultiChaps_Depend_Count", 34, "Pan_MultiChaps_Depend_Count", dependPanel);
    auto *cl = new QHBoxLayout(countPanel);
    auto *dependCount = makeMulti<QSpinBox>(r, "SpE_MultiChaps_Depend_Count", TComponentKind::SpinEdit, countPanel);
    dependCount->setRange(2, 10000);
    auto *countTime = makeMulti<QLineEdit>(r, "LaE_MultiChaps_Depend_CountTime", TComponentKind::LabelledEdit, countPanel);
    // This time is a result, worked out from the movie's length and the count, so the user can
    // select and copy it but not type in it.
    countTime->setReadOnly(true);
    cl->addWidget(dependCount);
    auto *countTimeLabel = WithLanguageText(new QLabel(countPanel), TLanguageTextSlot::Caption, TLangText::Component(35) + QStringLiteral(":"));
    countTimeLabel->setBuddy(countTime);
    cl->addWidget(countTimeLabel);
    cl->addWidget(countTime, 1);
    dl->addWidget(byCount, 4, 0, 1, 2);
    dl->addWidget(countPanel, 5, 0, 1, 2);
    box->addWidget(dependPanel);

    // The action buttons stay below the scrolled part, always in view.
    auto *actions = new QWidget(page);
    auto *al = new QHBoxLayout(actions);
    al->setContentsMargins(6, 4, 6, 6);
    // Control name, language text number and index in the 32 pixel image list, in order from left
    // to right.
    const std::tuple<const char *, int, int> buttons[] = {
        {"BiB_MultiChaps_OKExit", 42, 6}, {"BiB_MultiChaps_OK", 43, 7}, {"BiB_MultiChaps_Exit", 44, 8}};
    for (const auto &[name, text, image] : buttons) {
        auto *button = makeMulti<QPushButton>(r, name, TComponentKind::BitButton, actions);
        SetLanguageText(button, TLanguageTextSlot::Caption, TLangText::Component(text));
        button->setIcon(b.ImL32()->Icon(image));
        button->setIconSize(QSize(32, 32));
        button->setMinimumHeight(42);
        al->addWidget(button);
    }
    outer->addWidget(actions);
    // Takes up the spare height, so the options stay packed at the top when the window is tall.
    box->addStretch(1);
    // The page control need not be the sheet's direct parent, so the search climbs until it meets
    // the nearest one. If there is none, the tab simply gets no icon.
    for (QWidget *w = sheet->parentWidget(); w; w = w->parentWidget())
        if (auto *pageControl = qobject_cast<TPageControl *>(w)) {
            pageControl->setTabIcon(pageControl->indexOf(sheet), b.ImL16()->Icon(13));
            break;
        }
    // Has to come last: the set is gathered from the registry, so a control registered after this
    // would not be in it.
    return BoundControls<TMultiChapsControls>(r);
}

TMultiChapsPanelUi::TMultiChapsPanelUi(const TMultiChapsControls &controls, const TChapEditsPageControls &chapEdits,
                                       QObject *parent)
    : QObject(parent), m_c(controls), m_chapEdits(chapEdits)
{
}

// Writes the tool's whole state into the controls, for all modes at once, so switching the mode
// later finds every field filled. It can be called repeatedly.
void TMultiChapsPanelUi::FillControls()
{
    // There is nothing to show before Connect has set the tool.
    if (!m_tool)
        return;
    const TMultiChaps &m = *m_tool;
    // The page is hidden around the fill so that the edits' change handlers stay quiet.
    const bool shown = m_chapEdits.PgC_ChapSettings->isVisible();
    m_chapEdits.PgC_ChapSettings->hide();
    QComboBox *types = m_c.CBE_MultiChaps_Append_InsertTypes;
    {
        // The handler of this list does not check whether the panel is shown. Unblocked, clearing
        // and refilling the list would send indexes to the tool and could change InsertType before
        // it is read below.
        const QSignalBlocker block(types);
        types->clear();
        const std::pair<int, int> items[] = {{37, 14}, {38, 16}, {39, 17}, {40, 15}};
        const TImageList *images = nullptr;
        for (const auto &[text, image] : items)
            AddLanguageItems(types, {TLangText::Component(text)});
        Q_UNUSED(images);
        // The index must follow the order of the items above: itFirst is 0, itBefore 1, itAfter 2
        // and any other value 3. For example itAfter selects index 2, the item with text 39. The
        // handler passes the bare index back, so reordering the items means changing both
        // directions.
        types->setCurrentIndex(m.InsertType == itFirst ? 0 : m.InsertType == itBefore ? 1 : m.InsertType == itAfter ? 2 : 3);
    }
    (m.Append ? m_c.RaB_MultiChaps_Append : m_c.RaB_MultiChaps_NewTab)->setChecked(true);
    SetAppendControlsEnabled(m.Append);
    m_c.ChB_MultiChaps_Append_MoveChapTimes->setChecked(m.MoveChapTimes);
    m_c.ChB_MultiChaps_Append_NewEdition->setChecked(m.NewEdition);
    m_c.ChB_MultiChaps_Append_SubChaps->setChecked(m.ChapsNested);
    m_c.ChB_MultiChaps_Append_DelExistChaps->setChecked(m.DelExistChaps);
    m_c.ChB_MultiChaps_Append_AllTabs->setChecked(m.AllTabs);
    // The tool keeps one chapter count and one chapter duration, shared by the Fix and the Depend
    // fields, which is why both spin boxes get the same number.
    m_c.SpE_MultiChaps_Fix_Count->setValue(m.ChapNumber);
    m_c.LaE_MultiChaps_Fix_Time->setText(nsText(m.ChapDuration));
    m_c.LaE_MultiChaps_Depend_TimeMovie->setText(nsText(m.MovieDuration));
    m_c.LaE_MultiChaps_Depend_Time->setText(m_c.LaE_MultiChaps_Fix_Time->text());
    // The count and the time shown as results are computed afresh from the movie's length, each
    // from the other stored value, whatever mode is active.
    m_c.Lbl_MultiChaps_Depend_CountNum->setText(QString::number(CountFromDurations(m.MovieDuration, m.ChapDuration)));
    m_c.SpE_MultiChaps_Depend_Count->setValue(m.ChapNumber);
    m_c.LaE_MultiChaps_Depend_CountTime->setText(nsText(DurationFromCount(m.MovieDuration, m.ChapNumber)));
    {
        // The mode handlers run even while the page is hidden, so their signals are blocked here.
        // Fix is ticked for mcFix only, Depend for both other modes; the inner choice is "by
        // count" for mcDependChapNumber and "by time" otherwise, so mcFix also leaves one of them
        // ticked.
        const QSignalBlocker b1(m_c.RaB_MultiChaps_Fix), b2(m_c.RaB_MultiChaps_Depend), b3(m_c.RaB_MultiChaps_Depend_Time),
            b4(m_c.RaB_MultiChaps_Depend_Count);
        (m.Mode == mcFix ? m_c.RaB_MultiChaps_Fix : m_c.RaB_MultiChaps_Depend)->setChecked(true);
        (m.Mode == mcDependChapNumber ? m_c.RaB_MultiChaps_Depend_Count : m_c.RaB_MultiChaps_Depend_Time)->setChecked(true);
    }
    // With the signals blocked no mode handler ran, so the enabled states have to be brought in
    // line by hand.
    applyMode();
    m_chapEdits.PgC_ChapSettings->setVisible(shown);
}

// Enables the controls of the ticked mode and disables the others.
void TMultiChapsPanelUi::applyMode()
{
    // Reads the radio buttons, not the tool. With Fix ticked, byTime and byCount are both false
    // whatever the inner choice says, so every Depend field ends up disabled.
    const bool fix = m_c.RaB_MultiChaps_Fix->isChecked();
    const bool byTime = !fix && m_c.RaB_MultiChaps_Depend_Time->isChecked();
    const bool byCount = !fix && !byTime;
    m_c.SpE_MultiChaps_Fix_Count->setEnabled(fix);
    m_c.LaE_MultiChaps_Fix_Time->setEnabled(fix);
    // Both inner panels stay enabled in either Depend mode, because a disabled widget gets no
    // mouse clicks and a click on a panel ticks its radio button. The outer panels and the Fix and
    // Depend buttons are left out so that the user can always switch modes.
    for (QWidget *w : {static_cast<QWidget *>(m_c.LaE_MultiChaps_Depend_TimeMovie), static_cast<QWidget *>(m_c.SpB_MultiChaps_Depend_TimeMovie),
                       static_cast<QWidget *>(m_c.RaB_MultiChaps_Depend_Time), static_cast<QWidget *>(m_c.RaB_MultiChaps_Depend_Count),
                       static_cast<QWidget *>(m_c.Pan_MultiChaps_Depend_Time), static_cast<QWidget *>(m_c.Pan_MultiChaps_Depend_Count)})
        w->setEnabled(!fix);
    m_c.LaE_MultiChaps_Depend_Time->setEnabled(byTime);
    m_c.Lbl_MultiChaps_Depend_CountNum->setEnabled(byTime);
    m_c.SpE_MultiChaps_Depend_Count->setEnabled(byCount);
    m_c.LaE_MultiChaps_Depend_CountTime->setEnabled(byCount);
}

void TMultiChapsPanelUi::ShowPanel(TMorvanes editor, bool hasTab)
{
    // Nested chapters and new editions are offered in the Matroska editor only.
    const bool mk = editor == mvMatroska;
    m_c.ChB_MultiChaps_Append_SubChaps->setVisible(mk);
    m_c.ChB_MultiChaps_Append_NewEdition->setVisible(mk);
    // Without a tab there is nothing to append to. The choice moves to the new tab first, so that
    // Append is not left ticked while disabled.
    if (!hasTab)
        m_c.RaB_MultiChaps_NewTab->setChecked(true);
    m_c.RaB_MultiChaps_Append->setEnabled(hasTab);
    chaptools::FocusWhenShown(m_c.RaB_MultiChaps_NewTab);
}

void TMultiChapsPanelUi::HidePanel(TMorvanes editor)
{
    chaptools::ShowEditorSheet(m_chapEdits, m_chapEdits.TaS_ChapSet_MultiChaps, editor, m_chapEdits.TaS_ChapSet_AVCHD);
}

// Sets both results whatever the mode is; the one that does not belong to it is merely disabled.
// Connect binds no change handler to either control, so this does not call back into the tool.
void TMultiChapsPanelUi::ShowDerived(int count, qint64 duration)
{
    m_c.Lbl_MultiChaps_Depend_CountNum->setText(QString::number(count));
    m_c.LaE_MultiChaps_Depend_CountTime->setText(nsText(duration));
}

void TMultiChapsPanelUi::SetExclusiveBoxes(bool nested, bool newEdition, bool deleteExisting)
{
    // The panel is visible when the tool calls this, so without the blockers each changed box
    // would call the tool again while it is still settling the three. The values are taken as
    // given; that they exclude each other is up to the caller.
    const QSignalBlocker b1(m_c.ChB_MultiChaps_Append_SubChaps), b2(m_c.ChB_MultiChaps_Append_NewEdition),
        b3(m_c.ChB_MultiChaps_Append_DelExistChaps);
    m_c.ChB_MultiChaps_Append_SubChaps->setChecked(nested);
    m_c.ChB_MultiChaps_Append_NewEdition->setChecked(newEdition);
    m_c.ChB_MultiChaps_Append_DelExistChaps->setChecked(deleteExisting);
}

// Switches all append options together and leaves their ticks alone, so the settings are still
// there when Append is chosen again.
void TMultiChapsPanelUi::SetAppendControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(m_c.CBE_MultiChaps_Append_InsertTypes), static_cast<QWidget *>(m_c.ChB_MultiChaps_Append_MoveChapTimes),
                       static_cast<QWidget *>(m_c.ChB_MultiChaps_Append_SubChaps), static_cast<QWidget *>(m_c.ChB_MultiChaps_Append_NewEdition),
                       static_cast<QWidget *>(m_c.ChB_MultiChaps_Append_AllTabs), static_cast<QWidget *>(m_c.ChB_MultiChaps_Append_DelExistChaps)})
        w->setEnabled(on);
}

void TMultiChapsPanelUi::SetMovieDurationText(const QString &text)
{
    // Signals are not blocked: while the panel is shown, the new text runs through
    // MovieDurationChange just like typed text, which also sets the edit's colour.
    m_c.LaE_MultiChaps_Depend_TimeMovie->setText(text);
}

void TMultiChapsPanelUi::FocusMode(TMultiChapsTypes mode)
{
    // Both Depend modes focus their inner radio button, not the Depend button itself.
    QWidget *w = mode == mcFix ? static_cast<QWidget *>(m_c.RaB_MultiChaps_Fix)
                 : mode == mcDependChapDuration ? static_cast<QWidget *>(m_c.RaB_MultiChaps_Depend_Time)
                                                : static_cast<QWidget *>(m_c.RaB_MultiChaps_Depend_Count);
    // The inner buttons are disabled while Fix is ticked, so applyMode must have run for a Depend
    // mode before this has an effect.
    if (w->isVisible() && w->isEnabled())
        w->setFocus();
}

// Stores the tool and installs the handlers. They keep plain pointers to the tool, the controls
// and this view, so all of these must live as long as events can arrive.
void TMultiChapsPanelUi::Connect(TMultiChaps &tool)
{
    m_tool = &tool;
    TMultiChaps *m = &tool;
    const TMultiChapsControls c = m_c;
    THandlerRegistry &h = EventHandlers();
    auto set = [&h](const char *name, THandler target) { h.Set(QString::fromLatin1(name), std::move(target)); };
    // Tests the whole page control, because that is what FillControls hides while it writes.
    auto live = [this] { return m_chapEdits.PgC_ChapSettings->isVisible(); };
    set("RaB_MultiChaps_AppendChange", [m, c](TEventArgs &) { m->AppendModeChange(c.RaB_MultiChaps_Append->isChecked()); });
    set("CBE_MultiChaps_InsterTypeChange", [m, c](TEventArgs &) { m->InsertTypeChange(c.CBE_MultiChaps_Append_InsertTypes->currentIndex()); });
    set("ChB_MultiChaps_Append_MoveChapTimesChange", [m](TEventArgs &a) { m->SetMoveChapTimes(a.Checked); });
    // The option boxes count only while the panel is shown, not while it is filled.
    const struct
    {
        const char *Handler;
        void (TMultiChaps::*Change)(bool);
    } boxes[] = {{"ChB_MultiChapsChapsNestedChange", &TMultiChaps::ChapsNestedChange},
                 {"ChB_MultiChapsNewEditionChange", &TMultiChaps::NewEditionChange},
                 {"ChB_MultiChaps_Append_DelExistChapsChange", &TMultiChaps::DelExistChapsChange},
                 {"ChB_MultiChaps_Append_AllTabsChange", &TMultiChaps::AllTabsChange}};
    // The method pointer is copied into each handler, as the table is gone once Connect returns.
    for (const auto &b : boxes)
        set(b.Handler, [m, live, change = b.Change](TEventArgs &a) {
            if (live())
                (m->*change)(a.Checked);
        });
    // Sends the tool the mode with the input that belongs to it; the other value is 0 or an empty
    // text. With Depend and "by count" ticked and 12 in the spin box, the call is
    // ModeChange(mcDependChapNumber, 12, empty text).
    auto modeChange = [this, m, c](TEventArgs &) {
        applyMode();
        if (c.RaB_MultiChaps_Fix->isChecked())
            m->ModeChange(mcFix, c.SpE_MultiChaps_Fix_Count->value(), c.LaE_MultiChaps_Fix_Time->text());
        else if (c.RaB_MultiChaps_Depend_Time->isChecked())
            m->ModeChange(mcDependChapDuration, 0, c.LaE_MultiChaps_Depend_Time->text());
        else
            m->ModeChange(mcDependChapNumber, c.SpE_MultiChaps_Depend_Count->value(), QString());
    };
    for (const char *n : {"RaB_MultiChaps_FixChange", "RaB_MultiChaps_DependChange", "RaB_MultiChaps_DependTimeChange",
                          "RaB_MultiChaps_DependCountChange"})
        set(n, [modeChange](TEventArgs &a) {
            // Switching modes changes two buttons, one off and one on. Only the one going on
            // counts, so the tool hears of a switch once.
            if (a.Checked)
                modeChange(a);
        });
    // Clicking a mode's panel ticks its radio button.
    set("Pan_MultiChaps_FixClick", [c](TEventArgs &) { c.RaB_MultiChaps_Fix->setChecked(true); });
    set("Pan_MultiChaps_DependClick", [c](TEventArgs &) { c.RaB_MultiChaps_Depend->setChecked(true); });
    set("Pan_MultiChaps_Depend_TimeClick", [c](TEventArgs &) { c.RaB_MultiChaps_Depend_Time->setChecked(true); });
    set("Pan_MultiChaps_Depend_CountClick", [c](TEventArgs &) { c.RaB_MultiChaps_Depend_Count->setChecked(true); });
    set("SpE_MultiChapsNumberFixChange", [m, c, live](TEventArgs &) {
        if (live())
            m->FixNumberChange(c.SpE_MultiChaps_Fix_Count->value());
    });
    set("SpE_MultiChapsNumberDependChange", [m, c, live](TEventArgs &) {
        if (live())
            m->DependNumberChange(c.SpE_MultiChaps_Depend_Count->value());
    });
    set("LaE_MultiChapsDurationFixChange", [m, c, live](TEventArgs &) {
        // The tool's answer tells whether the text is a usable duration, and the edit is coloured
        // accordingly on every change.
        if (live())
            paint(c.LaE_MultiChaps_Fix_Time, m->FixDurationChange(c.LaE_MultiChaps_Fix_Time->text()));
    });
    set("LaE_MultiChapsDurationDependChange", [m, c, live](TEventArgs &) {
        if (live())
            paint(c.LaE_MultiChaps_Depend_Time, m->DependDurationChange(c.LaE_MultiChaps_Depend_Time->text()));
    });
    set("LaE_MultiChapsMovieDurationChange", [m, c, live](TEventArgs &) {
        if (!live())
            return;
        const QString text = c.LaE_MultiChaps_Depend_TimeMovie->text();
        // The tool gets the inner choice with both of its inputs, so it can work out the dependent
        // value for whichever is ticked.
        const bool ok = m->MovieDurationChange(text, c.RaB_MultiChaps_Depend_Time->isChecked(), c.SpE_MultiChaps_Depend_Count->value(),
                                               c.LaE_MultiChaps_Depend_Time->text());
        // A text with a file URL, for example a pasted one, is not a mistyped time, so the edit
        // keeps its colour.
        if (!text.contains(QLatin1String("file:///")))
            paint(c.LaE_MultiChaps_Depend_TimeMovie, ok);
    });
    set("LaE_MultiChapsDurationExit", [m, c](TEventArgs &a) {
        // One handler serves all three time edits, and the sender tells which one lost the focus.
        auto *edit = qobject_cast<QLineEdit *>(a.Sender);
        if (!edit)
            return;
        // The two chapter time edits share ChapDuration; only the movie edit has a value of its
        // own.
        const qint64 stored = edit == c.LaE_MultiChaps_Depend_TimeMovie ? m->MovieDuration : m->ChapDuration;
        // An unrecognised text is replaced by the stored value after the help, and the focus goes
        // back to the edit. A recognised one in another notation is rewritten from the stored
        // value, which relies on the change handler having stored it while the user typed.
        if (DetectTimeFormat(edit->text()) == tfUnknown) {
            ShowTimeFormatHelp();
            edit->setText(nsText(stored));
            if (edit->isVisible() && edit->isEnabled())
                edit->setFocus();
        } else if (DetectTimeFormat(edit->text()) != tfHHMMSSNS) {
            edit->setText(nsText(stored));
        }
        // Whatever the branch, the edit now holds a recognised time, so an error colour left from
        // typing is removed.
        paint(edit, true);
    });
    set("SpB_MultiChaps_Depend_TimeMovieClick", [m](TEventArgs &) {
        SetStatusText(StatusColorIdle, QString());
        TFileDialog *dialog = ShellDialogs().OpD_mrv;
        if (!dialog)
            return;
        // The dialog belongs to the shell and is not this panel's own, so it is set up for play
        // time files before each use. Cancelling it changes nothing.
        PrepareOpenDialog(*dialog, odPlayTime);
        if (dialog->Execute())
            m->LoadMovieDurationFromFile(dialog->FileName);
    });
    set("BiB_MultiChaps_OKClick", [m](TEventArgs &) { m->Apply(false); });
    set("BiB_MultiChaps_OKExitClick", [m](TEventArgs &) {
        // Applies first and closes afterwards. The plain OK passes false and leaves the panel
        // open, while Exit calls ExitPanel without applying.
        m->Apply(true);
        m->ClosePanel();
    });
    set("BiB_MultiChaps_ExitClick", [m](TEventArgs &) { m->ExitPanel(); });
    // Ties handler names to control names. The names given here must match those passed to `set`
    // letter for letter, odd spellings such as InsterType included.
    TBindingTable &b = EventBindings();
    b.Add(QStringLiteral("CBE_MultiChaps_InsterTypeChange"), QStringLiteral("CBE_MultiChaps_Append_InsertTypes"), TEventKind::Change);
    b.Add(QStringLiteral("ChB_MultiChapsChapsNestedChange"), QStringLiteral("ChB_MultiChaps_Append_SubChaps"), TEventKind::Change);
    b.Add(QStringLiteral("ChB_MultiChapsNewEditionChange"), QStringLiteral("ChB_MultiChaps_Append_NewEdition"), TEventKind::Change);
    b.Add(QStringLiteral("SpE_MultiChapsNumberFixChange"), QStringLiteral("SpE_MultiChaps_Fix_Count"), TEventKind::Change);
    b.Add(QStringLiteral("SpE_MultiChapsNumberDependChange"), QStringLiteral("SpE_MultiChaps_Depend_Count"), TEventKind::Change);
    b.Add(QStringLiteral("LaE_MultiChapsDurationFixChange"), QStringLiteral("LaE_MultiChaps_Fix_Time"), TEventKind::Change);
    b.Add(QStringLiteral("LaE_MultiChapsDurationDependChange"), QStringLiteral("LaE_MultiChaps_Depend_Time"), TEventKind::Change);
    b.Add(QStringLiteral("LaE_MultiChapsMovieDurationChange"), QStringLiteral("LaE_MultiChaps_Depend_TimeMovie"), TEventKind::Change);
    for (const char *n : {"LaE_MultiChaps_Fix_Time", "LaE_MultiChaps_Depend_Time", "LaE_MultiChaps_Depend_TimeMovie"})
        b.Add(QStringLiteral("LaE_MultiChapsDurationExit"), QString::fromLatin1(n), TEventKind::FocusExit);
    b.Add(QStringLiteral("RaB_MultiChaps_DependTimeChange"), QStringLiteral("RaB_MultiChaps_Depend_Time"), TEventKind::Change);
    b.Add(QStringLiteral("RaB_MultiChaps_DependCountChange"), QStringLiteral("RaB_MultiChaps_Depend_Count"), TEventKind::Change);
    b.Add(QStringLiteral("MultiChaps_Comps_onEnter"), QStringLiteral("SpB_MultiChaps_Depend_TimeMovie"), TEventKind::MouseEnter);
}

// Creates the tool and, when there is a window, its panel. The tool is returned as a plain pointer
// that the handlers also hold.
IMultiChaps *MakeMultiChaps(TFrm_mrv *window)
{
    // Gives null for an editor that cannot take multiple chapters, as well as when there is no
    // editor.
    auto target = [](TMorvanes editor) -> IMultiChapsTarget * {
        return dynamic_cast<IMultiChapsTarget *>(ChapterEditorOf(editor));
    };
    // Stays null without a window; the tool is then made without a view and no handlers are
    // installed.
    TMultiChapsPanelUi *view = nullptr;
    if (window) {
        const TMainWindowControls &wc = window->Controls();
        const TChapEditsPageControls &ce = window->Pages().ChapEdits;
        TPageBuilder b(window->Components(), wc.ImL_16, wc.ImL_32, wc.ImL_48);
        // The page is built before the view, which needs its controls. The window becomes the
        // view's parent and deletes it; the builder is needed only for this block.
        view = new TMultiChapsPanelUi(BuildMultiChapsPage(b, ce.TaS_ChapSet_MultiChaps), ce, window);
    }
    auto *tool = new TMultiChaps(view, target);
    tool->ReadPlayTime = [](const QString &file, TMultiChaps::TPlayTimeAnswer then) {
        // Only the last suffix counts, in lower case and with its dot: "Film.Part1.MKV" gives
        // ".mkv".
        const QString extension = QLatin1Char('.') + QFileInfo(file).suffix().toLower();
        // Returns without calling `then`, so the caller must not count on getting an answer.
        if (!LoadSystem || !TLoadSystem::CheckFileExt(extension, fecPlayTime))
            return;
        // The result arrives through a callback, so `then` is captured by value and stays valid
        // after this function has returned. A stopped run and a needed program are dealt with here
        // and never reach `then`; other results do, along with their error text.
        LoadSystem->GetPlayTimeThen(file, nullptr, [then](const TFileData &data) {
            if (data.ResultCode == PlayTimeStopped) {
                ShowStoppedToolRun(data.ErrorText);
                return;
            }
            if (data.ResultCode == PlayTimeNeedsProgram) {
                if (ISettings *s = Features().Settings)
                    s->OpenSettingsPage(9); // the external tools
                return;
            }
            then(int(data.ResultCode), data.PlayTime, data.ErrorText);
        });
    };
    RegisterMultiChapsSettings(SettingsRegistry(), *tool);
    // Only now does the view know its tool; until this call FillControls returns at once.
    if (view)
        view->Connect(*tool);
    return tool;
}
