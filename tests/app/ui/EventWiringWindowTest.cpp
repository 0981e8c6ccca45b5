// The whole window, every feature built: each listed handler runs a real routine, each binding
// names a component the window has and is connected, and no control answers one action of the
// user in two ways (one way per control).
#include "ProgramRunner.h"
#include "common/TestSupport.h"
#include "shell/EventHandlers.h"
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/EventBinder.h"

#include "shell/ui/EventHooks.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaEnum>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <gtest/gtest.h>

namespace {
// Handlers run by name from code instead of a binding: the key routine of the editors' controls
// and the tags profiles' help.
const QStringList kRunByName = {QStringLiteral("Hotkeys_AllCompsKeyDown"), QStringLiteral("MkTagsProfiles_CompsEnter")};
// Controls with a named binding that a feature also connects directly, each for a reason: the
// Matroska tab row's handler reads the index before the change and the editor shows the new
// sheet after it; the Matroska header menu's handler refreshes the switches of whichever editor
// is active, its own connection those of the Matroska editor when it runs on its own.
const QStringList kBothWays = {QStringLiteral("PgC_ChapsMatroska currentChanged"),
                               QStringLiteral("PoM_Matroska_VSTHeader aboutToShow"),
                               // Stop on the press: the click that follows may come after the join ended.
                               QStringLiteral("SpB_MT_MultiMKV_Join pressed")};
} // namespace

TEST(EventWiringWindow, EveryListedHandlerIsRealAndBound)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("wiring"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        w.Binder().Bind(EventBindings());
        const THandlerRegistry &h = EventHandlers();
        QStringList placeholders, missing, unconnected;
        QSet<QString> bound;
        for (const TEventBinding &b : EventBindings().Resolve(w.Components().Names())) {
            const QString text = b.Handler + " " + b.Component + " " + EventKindName(b.Event);
            if (b.Component != "Form" && !w.Components().Contains(b.Component))
                missing << text;
            else if (!w.Binder().IsBound(b.Handler, b.Component, b.Event))
                unconnected << text;
            else
                bound.insert(b.Handler);
        }
        QStringList unbound;
        for (const QString &name : h.Names()) {
            if (h.IsPlaceholder(name))
                placeholders << name;
            if (!bound.contains(name) && !kRunByName.contains(name))
                unbound << name;
        }
        EXPECT_EQ(placeholders.join(QLatin1Char('\n')).toStdString(), "");
        // Every feature set only names of the list (an unknown one would be a dead control).
        EXPECT_EQ(h.Faults().join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(missing.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(unconnected.join(QLatin1Char('\n')).toStdString(), "");
        EXPECT_EQ(unbound.join(QLatin1Char('\n')).toStdString(), "");
    });
}

namespace {
// A control's name in the event table: its own, or for an unnamed part (a view's viewport) the
// nearest named owner followed by the parts' names or classes.
QString controlName(const QObject *o)
{
    QStringList path;
    for (; o; o = o->parent()) {
        const QString name = o->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) {
            path.prepend(name);
            break;
        }
        path.prepend(name.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : name);
    }
    return path.join(QLatin1Char('/'));
}

QString eventTypeName(QEvent::Type type)
{
    const QMetaEnum e = QMetaEnum::fromType<QEvent::Type>();
    const char *key = e.valueToKey(type);
    return key ? QString::fromLatin1(key) : QString::number(int(type));
}

// The signals a feature may connect to directly, by the class that declares them.
struct TMainSignals
{
    const QMetaObject *Class;
    QList<QMetaMethod> Signals;
};
const QList<TMainSignals> &mainSignals()
{
    static const QList<TMainSignals> list = {
        {&QAction::staticMetaObject, {QMetaMethod::fromSignal(&QAction::triggered), QMetaMethod::fromSignal(&QAction::toggled)}},
        {&QAbstractButton::staticMetaObject,
         {QMetaMethod::fromSignal(&QAbstractButton::clicked), QMetaMethod::fromSignal(&QAbstractButton::toggled),
          QMetaMethod::fromSignal(&QAbstractButton::pressed), QMetaMethod::fromSignal(&QAbstractButton::released)}},
        {&QComboBox::staticMetaObject,
         {QMetaMethod::fromSignal(&QComboBox::currentIndexChanged), QMetaMethod::fromSignal(&QComboBox::activated),
          QMetaMethod::fromSignal(&QComboBox::currentTextChanged), QMetaMethod::fromSignal(&QComboBox::editTextChanged),
          QMetaMethod::fromSignal(&QComboBox::textActivated)}},
        {&QLineEdit::staticMetaObject,
         {QMetaMethod::fromSignal(&QLineEdit::textChanged), QMetaMethod::fromSignal(&QLineEdit::textEdited),
          QMetaMethod::fromSignal(&QLineEdit::editingFinished), QMetaMethod::fromSignal(&QLineEdit::returnPressed)}},
        {&QSpinBox::staticMetaObject, {QMetaMethod::fromSignal(&QSpinBox::valueChanged)}},
        {&QDoubleSpinBox::staticMetaObject,
         {QMetaMethod::fromSignal(&QDoubleSpinBox::valueChanged), QMetaMethod::fromSignal(&QDoubleSpinBox::textChanged)}},
        {&QDateTimeEdit::staticMetaObject, {QMetaMethod::fromSignal(&QDateTimeEdit::dateChanged)}},
        {&QAbstractSlider::staticMetaObject, {QMetaMethod::fromSignal(&QAbstractSlider::valueChanged)}},
        {&QPlainTextEdit::staticMetaObject, {QMetaMethod::fromSignal(&QPlainTextEdit::textChanged)}},
        {&QTabWidget::staticMetaObject,
         {QMetaMethod::fromSignal(&QTabWidget::currentChanged), QMetaMethod::fromSignal(&QTabWidget::tabCloseRequested)}},
        {&QSplitter::staticMetaObject, {QMetaMethod::fromSignal(&QSplitter::splitterMoved)}},
        {&QMenu::staticMetaObject, {QMetaMethod::fromSignal(&QMenu::aboutToShow), QMetaMethod::fromSignal(&QMenu::aboutToHide)}},
        {&QTableWidget::staticMetaObject, {QMetaMethod::fromSignal(&QTableWidget::cellChanged)}},
        {&QTreeWidget::staticMetaObject,
         {QMetaMethod::fromSignal(&QTreeWidget::itemSelectionChanged), QMetaMethod::fromSignal(&QTreeWidget::itemChanged),
          QMetaMethod::fromSignal(&QTreeWidget::currentItemChanged), QMetaMethod::fromSignal(&QTreeWidget::itemDoubleClicked)}},
        {&QListWidget::staticMetaObject,
         {QMetaMethod::fromSignal(&QListWidget::currentRowChanged), QMetaMethod::fromSignal(&QListWidget::itemChanged),
          QMetaMethod::fromSignal(&QListWidget::itemDoubleClicked)}},
        {&QAbstractItemView::staticMetaObject,
         {QMetaMethod::fromSignal(&QAbstractItemView::clicked), QMetaMethod::fromSignal(&QAbstractItemView::doubleClicked)}},
        {&QWidget::staticMetaObject, {QMetaMethod::fromSignal(&QWidget::customContextMenuRequested)}},
    };
    return list;
}

// The connections made by code to an object's signals (functors and member functions), by
// signal name: read from the object's own report, which tells them from the toolkit's own
// links (a menu's or a button's private slots), as QObject::receivers cannot.
QHash<QString, int> codeConnections(QObject *o)
{
    static QStringList *lines = nullptr;
    QStringList report;
    lines = &report;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &text) { lines->append(text); });
    o->dumpObjectInfo();
    qInstallMessageHandler(previous);
    lines = nullptr;
    QHash<QString, int> count;
    QString signal;
    for (const QString &line : report.join(QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("signal: ")))
            signal = t.mid(8).section(QLatin1Char('('), 0, 0);
        else if (t.startsWith(QLatin1String("SIGNALS IN")))
            break;
        else if (!signal.isEmpty() && t == QLatin1String("<functor or function pointer>"))
            ++count[signal];
    }
    return count;
}

// The signal the binder connects for a binding of this event on this object (none: an event
// filter), as connectSignal in shell/ui/EventBinder.cpp chooses it.
QList<QMetaMethod> binderSignals(QObject *o, TEventKind event)
{
    using E = TEventKind;
    switch (event) {
    case E::Click:
    case E::Execute:
        if (qobject_cast<QAction *>(o))
            return {QMetaMethod::fromSignal(&QAction::triggered)};
        if (qobject_cast<QAbstractButton *>(o))
            return {QMetaMethod::fromSignal(&QAbstractButton::clicked)};
        return {};
    case E::Change:
        if (qobject_cast<QAbstractButton *>(o))
            return {QMetaMethod::fromSignal(&QAbstractButton::toggled)};
        if (auto *c = qobject_cast<QComboBox *>(o)) {
            if (c->isEditable())
                return {QMetaMethod::fromSignal(&QComboBox::currentIndexChanged), QMetaMethod::fromSignal(&QComboBox::editTextChanged)};
            return {QMetaMethod::fromSignal(&QComboBox::currentIndexChanged)};
        }
        if (qobject_cast<QLineEdit *>(o))
            return {QMetaMethod::fromSignal(&QLineEdit::textChanged)};
        if (qobject_cast<QSpinBox *>(o))
            return {QMetaMethod::fromSignal(&QSpinBox::valueChanged)};
        if (qobject_cast<QDoubleSpinBox *>(o))
            return {QMetaMethod::fromSignal(&QDoubleSpinBox::textChanged)};
        if (qobject_cast<QDateEdit *>(o))
            return {QMetaMethod::fromSignal(&QDateTimeEdit::dateChanged)};
        if (qobject_cast<QSlider *>(o))
            return {QMetaMethod::fromSignal(&QAbstractSlider::valueChanged)};
        if (qobject_cast<QPlainTextEdit *>(o))
            return {QMetaMethod::fromSignal(&QPlainTextEdit::textChanged)};
        return {}; // a labelled edit: its edit line's, which is no component
    case E::Popup: return qobject_cast<QMenu *>(o) ? QList{QMetaMethod::fromSignal(&QMenu::aboutToShow)} : QList<QMetaMethod>{};
    case E::CloseUp:
        return qobject_cast<QComboBox *>(o) ? QList{QMetaMethod::fromSignal(&QComboBox::activated)} : QList<QMetaMethod>{};
    case E::Changing:
        return qobject_cast<QTabWidget *>(o) ? QList{QMetaMethod::fromSignal(&QTabWidget::currentChanged)} : QList<QMetaMethod>{};
    case E::Moved:
        return qobject_cast<QSplitter *>(o) ? QList{QMetaMethod::fromSignal(&QSplitter::splitterMoved)} : QList<QMetaMethod>{};
    case E::SetEditText:
        return qobject_cast<QTableWidget *>(o) ? QList{QMetaMethod::fromSignal(&QTableWidget::cellChanged)} : QList<QMetaMethod>{};
    case E::SelectItem:
        if (qobject_cast<QTreeWidget *>(o))
            return {QMetaMethod::fromSignal(&QTreeWidget::itemSelectionChanged)};
        if (qobject_cast<QListWidget *>(o))
            return {QMetaMethod::fromSignal(&QListWidget::currentRowChanged)};
        return {};
    default: return {};
    }
}

// What a binding of this event on this object reacts to, by name: the signal the binder
// connects, or the toolkit event its filter reads (as a hook names it).
QStringList bindingEvents(QObject *o, TEventKind event)
{
    QStringList out;
    for (const QMetaMethod &m : binderSignals(o, event))
        out << QString::fromLatin1(m.name());
    if (!out.isEmpty())
        return out;
    using E = TEventKind;
    switch (event) {
    case E::MouseEnter: return {QStringLiteral("Enter")};
    case E::MouseLeave: return {QStringLiteral("Leave")};
    case E::FocusEnter: return {QStringLiteral("FocusIn")};
    case E::FocusExit: return {QStringLiteral("FocusOut")};
    case E::MouseDown: return {QStringLiteral("MouseButtonPress")};
    case E::Click:
    case E::MouseUp: return {QStringLiteral("MouseButtonRelease")};
    case E::MouseWheel: return {QStringLiteral("Wheel")};
    case E::KeyDown: return {QStringLiteral("KeyPress")};
    case E::Resize: return {QStringLiteral("Resize")};
    case E::Show: return {QStringLiteral("Show")};
    case E::CloseQuery: return {QStringLiteral("Close")};
    case E::DrawPanel: return {QStringLiteral("Paint")};
    case E::DragOver: return {QStringLiteral("DragEnter"), QStringLiteral("DragMove")};
    case E::DragDrop:
    case E::DropFiles: return {QStringLiteral("Drop")};
    default: return {};
    }
}

// What the user does to reach a route, from the signal, the toolkit event or the hook that
// reads it: a click is the click signal (or a button's press or release signal, an action's
// trigger), a left release the binder reads for a click, or a release hook for the left button;
// a release of the right or middle button is a click of that button. Pressing alone (the start
// of a drag) is its own action, as a double click is. Every other event is the action it names.
QStringList userActions(const QString &event, Qt::MouseButtons buttons = Qt::AllButtons)
{
    static const QStringList clicks = {QStringLiteral("clicked"), QStringLiteral("pressed"), QStringLiteral("released"),
                                       QStringLiteral("triggered")};
    if (clicks.contains(event))
        return {QStringLiteral("click")};
    if (event == QLatin1String("MouseButtonRelease")) {
        QStringList out;
        if (buttons & Qt::LeftButton)
            out << QStringLiteral("click");
        if (buttons & Qt::RightButton)
            out << QStringLiteral("right click");
        if (buttons & Qt::MiddleButton)
            out << QStringLiteral("middle click");
        return out;
    }
    if (event == QLatin1String("MouseButtonPress"))
        return {QStringLiteral("press")};
    if (event == QLatin1String("MouseButtonDblClick") || event == QLatin1String("doubleClicked"))
        return {QStringLiteral("double click")};
    return {event};
}

// The buttons a binding of this event reads: a click the left one, a mouse-up handler each.
Qt::MouseButtons bindingButtons(TEventKind event)
{
    return event == TEventKind::Click || event == TEventKind::Execute ? Qt::MouseButtons(Qt::LeftButton)
                                                                        : Qt::MouseButtons(Qt::AllButtons);
}

// A hook's event in the table, with its buttons when it reads only some.
QString hookEventName(const TEventHook &h, const QString &type)
{
    if (h.Buttons == Qt::MouseButtons(Qt::AllButtons))
        return type;
    if ((h.Buttons | Qt::LeftButton) == Qt::MouseButtons(Qt::AllButtons))
        return type + QStringLiteral(" not LeftButton");
    QStringList names;
    for (const auto &[b, name] : {std::pair{Qt::LeftButton, "LeftButton"}, std::pair{Qt::RightButton, "RightButton"},
                                  std::pair{Qt::MiddleButton, "MiddleButton"}})
        if (h.Buttons & b)
            names << QLatin1String(name);
    return type + QLatin1Char(' ') + names.join(QLatin1Char('|'));
}

// The object whose events a binding's filter reads: a page control's tab row for its mouse and
// focus events (as the binder's own choice in shell/ui/EventBinder.cpp).
QObject *filteredObject(QObject *o, TEventKind event)
{
    using E = TEventKind;
    if (auto *tabs = qobject_cast<QTabWidget *>(o);
        tabs && (event == E::MouseUp || event == E::MouseDown || event == E::MouseWheel || event == E::DragDrop
                 || event == E::FocusEnter || event == E::FocusExit))
        return tabs->tabBar();
    return o;
}

// Fires a binding's event on its control the way the binder receives it: the signal it
// connected, or the event its filter reads.
void fireBinding(QWidget *window, QObject *o, TEventKind event)
{
    using E = TEventKind;
    if (auto *a = qobject_cast<QAction *>(o); a && (event == E::Click || event == E::Execute))
        return void(emit a->triggered(false));
    if (auto *b = qobject_cast<QAbstractButton *>(o); b && (event == E::Click || event == E::Execute))
        return void(emit b->clicked(false));
    if (event == E::Change) {
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            return void(emit b->toggled(b->isChecked()));
        if (auto *c = qobject_cast<QComboBox *>(o))
            return void(emit c->currentIndexChanged(c->currentIndex()));
        if (auto *e = qobject_cast<QLineEdit *>(o))
            return void(emit e->textChanged(e->text()));
        if (auto *s = qobject_cast<QSpinBox *>(o))
            return void(emit s->valueChanged(s->value()));
        if (auto *s = qobject_cast<QDoubleSpinBox *>(o))
            return void(emit s->textChanged(s->text()));
        if (auto *d = qobject_cast<QDateEdit *>(o))
            return void(emit d->dateChanged(d->date()));
        if (auto *s = qobject_cast<QSlider *>(o))
            return void(emit s->valueChanged(s->value()));
        if (auto *m = qobject_cast<QPlainTextEdit *>(o))
            return void(emit m->textChanged());
        if (auto *e = o->findChild<QLineEdit *>())
            return void(emit e->textChanged(e->text()));
        return;
    }
    if (auto *m = qobject_cast<QMenu *>(o); m && event == E::Popup)
        return void(emit m->aboutToShow());
    if (auto *c = qobject_cast<QComboBox *>(o); c && event == E::CloseUp)
        return void(emit c->activated(c->currentIndex()));
    if (auto *pc = qobject_cast<QTabWidget *>(o); pc && event == E::Changing)
        return void(emit pc->currentChanged(pc->currentIndex()));
    if (auto *s = qobject_cast<QSplitter *>(o); s && event == E::Moved)
        return void(emit s->splitterMoved(0, 0));
    if (auto *t = qobject_cast<QTableWidget *>(o); t && event == E::SetEditText)
        return void(emit t->cellChanged(0, 0));
    if (auto *t = qobject_cast<QTreeWidget *>(o); t && event == E::SelectItem)
        return void(emit t->itemSelectionChanged());
    if (auto *l = qobject_cast<QListWidget *>(o); l && event == E::SelectItem)
        return void(emit l->currentRowChanged(l->currentRow()));
    // The rest reaches the binder's filter; mouse and focus events of a page control its tab row.
    QObject *target = filteredObject(o, event);
    auto *w = qobject_cast<QWidget *>(target);
    // A control on a page not shown yet has no size: the binder reads releases inside it.
    if (w && w->rect().isEmpty())
        w->resize(100, 30);
    const QPointF at = w ? QPointF(w->rect().center()) : QPointF(1, 1);
    const bool wasEnabled = w && w->isEnabled();
    auto send = [target](QEvent &e) { QCoreApplication::sendEvent(target, &e); };
    // A tab row has no drop of its own: a tab taken up and let go elsewhere on it is the drop.
    if (qobject_cast<QTabBar *>(target) && event == E::DragDrop) {
        w->resize(qMax(w->width(), 200), qMax(w->height(), 30));
        const QPointF from(5, 5), to(150, 5);
        QMouseEvent press(QEvent::MouseButtonPress, from, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        send(press);
        QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return send(release);
    }
    switch (event) {
    case E::MouseEnter: {
        QEnterEvent e(at, at, at);
        return send(e);
    }
    case E::MouseLeave: {
        QEvent e(QEvent::Leave);
        return send(e);
    }
    case E::FocusEnter: {
        QFocusEvent e(QEvent::FocusIn, Qt::OtherFocusReason);
        return send(e);
    }
    case E::FocusExit: {
        QFocusEvent e(QEvent::FocusOut, Qt::OtherFocusReason);
        return send(e);
    }
    case E::MouseDown: {
        QMouseEvent e(QEvent::MouseButtonPress, at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        return send(e);
    }
    case E::Click:
    case E::MouseUp: {
        // The binder reads a release over an enabled control.
        if (w)
            w->setEnabled(true);
        QMouseEvent e(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        send(e);
        if (w)
            w->setEnabled(wasEnabled);
        return;
    }
    case E::MouseWheel: {
        if (w)
            w->setEnabled(true);
        QWheelEvent e(at, at, {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        send(e);
        if (w)
            w->setEnabled(wasEnabled);
        return;
    }
    case E::KeyDown: {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        return send(e);
    }
    case E::Resize: {
        QResizeEvent e(w ? w->size() : QSize(), w ? w->size() : QSize());
        return send(e);
    }
    case E::Show: {
        QShowEvent e;
        return send(e);
    }
    case E::CloseQuery: {
        QCloseEvent e;
        return send(e);
    }
    case E::DrawPanel: {
        QPaintEvent e(QRect(0, 0, 1, 1));
        return send(e);
    }
    case E::DragOver:
    case E::DragDrop:
    case E::DropFiles: {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/nonexistent/file.xml"))});
        // A drop reaches only the control a drag entered.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        send(enter);
        if (event == E::DragOver)
            return;
        QDropEvent e(at, Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
        return send(e);
    }
    default: return;
    }
    Q_UNUSED(window);
}

// Sends an event of the hook's type to the control (a mouse event with a button it reads).
void fireHook(QObject *o, QEvent::Type type, Qt::MouseButtons buttons = Qt::AllButtons)
{
    const Qt::MouseButton button = buttons & Qt::LeftButton    ? Qt::LeftButton
                                   : buttons & Qt::RightButton ? Qt::RightButton
                                                               : Qt::MiddleButton;
    auto *w = qobject_cast<QWidget *>(o);
    const QPointF at = w ? QPointF(w->rect().center()) : QPointF(1, 1);
    auto send = [o](QEvent &e) { QCoreApplication::sendEvent(o, &e); };
    switch (type) {
    case QEvent::Enter: {
        QEnterEvent e(at, at, at);
        return send(e);
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        QFocusEvent e(type, Qt::OtherFocusReason);
        return send(e);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        QMouseEvent e(type, at, at, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        return send(e);
    }
    case QEvent::Wheel: {
        QWheelEvent e(at, at, {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        return send(e);
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        QKeyEvent e(type, Qt::Key_Shift, Qt::ShiftModifier);
        return send(e);
    }
    case QEvent::Resize: {
        QResizeEvent e(w ? w->size() : QSize(), w ? w->size() : QSize());
        return send(e);
    }
    case QEvent::ContextMenu: {
        QContextMenuEvent e(QContextMenuEvent::Mouse, at.toPoint());
        return send(e);
    }
    default: {
        QEvent e(type);
        return send(e);
    }
    }
}

QString tableLine(const QStringList &row)
{
    QStringList quoted;
    for (const QString &cell : row)
        quoted << QString::fromUtf8(QJsonDocument(QJsonArray{cell}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return QLatin1String("  [") + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}
} // namespace

// The window's event table, data/shell/event_table.json: every (control, event) the assembled
// window reacts to and what it reaches. Rows are of three kinds:
//   "named"  control, event, handler name: a binding of the window's binder;
//   "hook"   control, event (with the mouse buttons it reads when not all), the routine that
//            set an OnEvent / OnMouseRelease hook;
//   "signal" control, signal, receivers beyond the binder's: a direct connect.
// The table and the window agree both ways, every named binding and every hook fires on its
// control and reaches its handler or hook, and no control answers one thing the user does in
// two ways (a named binding, a direct connect of a signal, a hook: one of them, once; a click is
// one action whether its clicked, pressed or released signal or a release hook reads it).
// MORVANE_WRITE_EVENT_TABLE=path writes the table the window has instead
// (tools/make_event_table.sh).
TEST(EventWiringWindow, TheEventTableIsTheWindowsWiring)
{
    const QString config = testsupport::makeTempDir(QStringLiteral("eventtable"));
    apptest::runProgram(config, [](TFrm_mrv &w) {
        apptest::openPanelsBuiltOnDemand(w);
        w.Binder().Bind(EventBindings());
        const TComponentRegistry &reg = w.Components();
        auto objectOf = [&](const QString &component) -> QObject * {
            return component == QLatin1String("Form") ? &w : reg.TryFind(component);
        };

        QList<QStringList> rows;
        QHash<QPair<QObject *, int>, int> bySignal;
        // Every route by which a control answers what the user does, whatever its handler is
        // called and whichever signal or event brings it.
        QHash<QPair<QObject *, QString>, QStringList> routes;
        for (const TEventBinding &b : w.Binder().Bound()) {
            rows.append(QStringList{QStringLiteral("named"), b.Component, EventKindName(b.Event), b.Handler});
            if (QObject *o = objectOf(b.Component)) {
                for (const QMetaMethod &m : binderSignals(o, b.Event))
                    ++bySignal[{o, m.methodIndex()}];
                const bool bySignalOnly = !binderSignals(o, b.Event).isEmpty();
                QSet<QString> actions;
                for (const QString &event : bindingEvents(o, b.Event))
                    for (const QString &action : userActions(event, bindingButtons(b.Event)))
                        actions.insert(action);
                for (const QString &action : std::as_const(actions))
                    routes[{bySignalOnly ? o : filteredObject(o, b.Event), action}] << QStringLiteral("named ") + b.Handler;
            }
        }
        const QList<TEventHook> hooks = InstalledHooks();
        for (const TEventHook &h : hooks) {
            rows.append(QStringList{QStringLiteral("hook"), controlName(h.Watched), hookEventName(h, eventTypeName(h.Type)), h.By});
            for (const QString &action : userActions(eventTypeName(h.Type), h.Buttons))
                routes[{h.Watched, action}] << QStringLiteral("hook ") + h.By;
        }
        for (const QString &name : reg.Names()) {
            QObject *o = reg.TryFind(name);
            if (!o)
                continue;
            const QHash<QString, int> connections = codeConnections(o);
            for (const TMainSignals &group : mainSignals()) {
                if (!o->metaObject()->inherits(group.Class))
                    continue;
                for (const QMetaMethod &m : group.Signals) {
                    const int own = connections.value(QString::fromLatin1(m.name())) - bySignal.value({o, m.methodIndex()});
                    if (own <= 0)
                        continue;
                    rows.append(QStringList{QStringLiteral("signal"), name, QString::fromLatin1(m.name()), QString::number(own)});
                    if (!kBothWays.contains(name + QLatin1Char(' ') + QString::fromLatin1(m.name())))
                        for (const QString &action : userActions(QString::fromLatin1(m.name())))
                            routes[{o, action}] << QStringLiteral("connect ") + QString::fromLatin1(m.name());
                }
            }
        }
        // One route per control and action: a named binding, a direct connect, or a hook.
        QStringList doubled;
        for (auto it = routes.cbegin(); it != routes.cend(); ++it)
            if (it.value().size() > 1)
                doubled << controlName(it.key().first) + QLatin1Char(' ') + it.key().second + QStringLiteral(": ")
                        + it.value().join(QStringLiteral(", "));
        doubled.sort();
        std::sort(rows.begin(), rows.end());
        QStringList lines;
        for (const QStringList &row : rows)
            lines << tableLine(row);
        const QString text = QLatin1String("[\n") + lines.join(QLatin1String(",\n")) + QLatin1String("\n]\n");

        const QString out = qEnvironmentVariable("MORVANE_WRITE_EVENT_TABLE");
        if (!out.isEmpty()) {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << out.toStdString();
            f.write(text.toUtf8());
            return;
        }
        QFile f(testsupport::sourceDir() + QStringLiteral("/data/shell/event_table.json"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QStringList> table;
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array()) {
            QStringList row;
            for (const QJsonValue &cell : v.toArray())
                row << cell.toString();
            table.append(row);
        }
        std::sort(table.begin(), table.end());
        // Multisets: a control may have two hooks of one event.
        QList<QStringList> extra, lost;
        std::set_difference(rows.begin(), rows.end(), table.begin(), table.end(), std::back_inserter(extra));
        std::set_difference(table.begin(), table.end(), rows.begin(), rows.end(), std::back_inserter(lost));
        QStringList notInTable, noBinding;
        for (const QStringList &r : extra)
            notInTable << r.join(QLatin1Char(' '));
        for (const QStringList &r : lost)
            noBinding << r.join(QLatin1Char(' '));
        EXPECT_EQ(notInTable.join(QLatin1Char('\n')).toStdString(), "") << "bindings the table lacks";
        EXPECT_EQ(noBinding.join(QLatin1Char('\n')).toStdString(), "") << "rows of the table with no binding";
        EXPECT_EQ(doubled.join(QLatin1Char('\n')).toStdString(), "") << "controls that answer one action in two ways";

        // Fire every named binding on its control: its handler is called.
        // Hooks stay still meanwhile, and let the event on to the binder's filter.
        QStringList called;
        EventHandlers().SetProbe([&called](const QString &name) { called << name; });
        SetHookProbe([](QObject *, QEvent::Type) { return false; });
        QStringList silent;
        for (const TEventBinding &b : w.Binder().Bound()) {
            QObject *o = objectOf(b.Component);
            if (!o || b.Event == TEventKind::Create)
                continue;
            called.clear();
            fireBinding(&w, o, b.Event);
            if (!called.contains(b.Handler))
                silent << b.Handler + QLatin1Char(' ') + b.Component + QLatin1Char(' ') + EventKindName(b.Event);
        }
        EXPECT_EQ(silent.join(QLatin1Char('\n')).toStdString(), "") << "named bindings whose event does not reach them";

        // Fire every hook's event on its control: a hook of that control and event sees it (the
        // made-up event stops at the first, so the control does not act on it).
        QList<QPair<QObject *, QEvent::Type>> seen;
        SetHookProbe([&seen](QObject *o, QEvent::Type t) {
            seen.append({o, t});
            return true;
        });
        QStringList deaf;
        for (const TEventHook &h : InstalledHooks()) {
            seen.clear();
            fireHook(h.Watched, h.Type, h.Buttons);
            if (!seen.contains(QPair<QObject *, QEvent::Type>{h.Watched, h.Type}))
                deaf << controlName(h.Watched) + QLatin1Char(' ') + eventTypeName(h.Type) + QLatin1Char(' ') + h.By;
        }
        SetHookProbe({});
        EventHandlers().SetProbe({});
        EXPECT_EQ(deaf.join(QLatin1Char('\n')).toStdString(), "") << "hooks their event does not reach";
    });
}
