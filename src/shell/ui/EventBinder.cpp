/*
 * Turns rows of a binding table into live calls of named handlers. Bind resolves the rows against
 * the registry's component names and tries connectSignal first; where the control has no fitting
 * signal, addFilter puts this object on it as an event filter. Both routes end in call, which
 * fills in the sender and its text and passes the handler's name on. m_keys remembers what is
 * already connected, so Bind can run again once more components exist. eventFilter also decides,
 * from what the handlers answered, whether the control still gets the event.
 */
#include "EventBinder.h"

#include "ComponentRegistry.h"
#include "Controls.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

// Handed out by reference so that the caller can assign a mapper. While it is empty, KeyDown
// events carry Qt's own key code in Key as well as in QtKey.
std::function<int(const QKeyEvent &)> &EventKeyCodeMapper()
{
    static std::function<int(const QKeyEvent &)> mapper;
    return mapper;
}

namespace {
// The identity of a binding in m_keys. The bars keep the parts apart: handler "AB" on "C" gives
// "AB|C|3" for an event numbered 3, handler "A" on "BC" gives "A|BC|3".
QString key(const QString &handler, const QString &component, TEventKind event)
{
    return handler + QLatin1Char('|') + component + QLatin1Char('|') + QString::number(int(event));
}

// Buttons other than right and middle, the side buttons included, count as the left one.
TMouseButton mouseOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// Each key is tested by itself, so Ctrl+Shift sets two flags at once.
TBarShiftState shiftOf(Qt::KeyboardModifiers m)
{
    TBarShiftState s;
    s.Shift = m & Qt::ShiftModifier;
    s.Alt = m & Qt::AltModifier;
    s.Ctrl = m & Qt::ControlModifier;
    return s;
}

// Mouse events of a page control arrive at its tab row, and so does its focus (the row is its
// focus proxy).
QObject *mouseTarget(QObject *object)
{
    if (auto *pc = qobject_cast<QTabWidget *>(object))
        return pc->tabBar();
    return object;
}

// The caption or content a handler gets when the event brought no text of its own. Controls
// outside these types yield an empty string, and their handlers have to read the sender.
QString senderText(QObject *o)
{
    if (auto *a = qobject_cast<QAction *>(o))
        return a->text();
    if (auto *b = qobject_cast<QAbstractButton *>(o))
        return b->text();
    if (auto *c = qobject_cast<QComboBox *>(o))
        return c->currentText();
    if (auto *e = qobject_cast<QLineEdit *>(o))
        return e->text();
    return {};
}
} // namespace

TEventBinder::TEventBinder(QWidget *window, const TComponentRegistry &registry)
    : QObject(window), m_window(window), m_registry(registry)
{
}

// The common end of signals, filtered events and Fire. args is the caller's object: eventFilter
// reads Handled and Accept back from it after the call. Text set by the event wins over the
// sender's text.
void TEventBinder::call(const QString &handler, QObject *sender, TEventArgs &args)
{
    args.Sender = sender;
    if (args.Text.isEmpty())
        args.Text = senderText(sender);
    EventHandlers().Call(handler, args);
}

// Runs the handler with the window as sender. Neither m_keys nor the bound list is asked, so each
// call runs it again.
void TEventBinder::Fire(const QString &handler)
{
    TEventArgs args;
    call(handler, m_window, args);
}

// Can be called again after more components are registered: connected rows are skipped by their
// key, and rows that were pending get another try.
void TEventBinder::Bind(const TBindingTable &table)
{
    // Rebuilt from nothing, so Pending speaks of the latest call's table alone.
    m_pending.clear();
    for (const TEventBinding &b : table.Resolve(m_registry.Names())) {
        const QString k = key(b.Handler, b.Component, b.Event);
        // The key covers handler, component and event together. One handler on two buttons makes
        // two bindings; the same row met twice would otherwise run its handler twice per event.
        if (m_keys.contains(k))
            continue;
        QObject *object = b.Component == QLatin1String("Form") ? m_window : m_registry.TryFind(b.Component);
        if (!object) {
            // No key is stored for a pending row, which is what lets a later Bind pick it up.
            m_pending.append(b);
            continue;
        }
        // The window raises its creation itself (Fire).
        if (b.Event != TEventKind::Create && !connectSignal(object, b))
            addFilter(object, b);
        // Recorded whichever way the row was served. A Create row is recorded too although nothing
        // is connected for it, so IsBound answers true for it.
        m_keys.insert(k);
        m_bound.append(b);
    }
}

bool TEventBinder::IsBound(const QString &handler, const QString &component, TEventKind event) const
{
    return m_keys.contains(key(handler, component, event));
}

// Answers false when the control offers no signal for this event, which sends Bind on to
// addFilter. A Click on a plain label takes that way and is then made from a mouse release. The
// order of the casts within a case matters where one control contains another.
bool TEventBinder::connectSignal(QObject *o, const TEventBinding &b)
{
    // Copied, because the lambdas below run long after the table row that b refers to is gone.
    const QString h = b.Handler;
    // args comes by value: each emission builds its own set, and call may write into it. The
    // sender passed on is the bound component, even when the signal comes from a control inside
    // it.
    auto run = [this, h, o](TEventArgs args) { call(h, o, args); };
    switch (b.Event) {
    case TEventKind::Click:
    case TEventKind::Execute:
        if (auto *a = qobject_cast<QAction *>(o)) {
            // triggered reports the user's activation or a trigger() call, not a setChecked() from
            // code. The same holds for clicked below, while toggled, used for Change, follows
            // both.
            connect(a, &QAction::triggered, this, [run](bool checked) {
                TEventArgs args;
                args.Checked = checked;
                run(args);
            });
            return true;
        }
        if (auto *btn = qobject_cast<QAbstractButton *>(o)) {
            connect(btn, &QAbstractButton::clicked, this, [run](bool checked) {
                TEventArgs args;
                args.Checked = checked;
                run(args);
            });
            return true;
        }
        // Left to the filter, which fires Click on a left release inside the control.
        return false;
    case TEventKind::Change: {
        auto emitText = [run](const QString &text) {
            TEventArgs args;
            args.Text = text;
            run(args);
        };
        if (auto *btn = qobject_cast<QAbstractButton *>(o)) {
            connect(btn, &QAbstractButton::toggled, this, [run](bool on) {
                TEventArgs args;
                args.Checked = on;
                run(args);
            });
            return true;
        }
        if (auto *c = qobject_cast<QComboBox *>(o)) {
            // The index is -1 once the combo has no current item; Text is then what currentText
            // gives.
            connect(c, &QComboBox::currentIndexChanged, this, [run, c](int i) {
                TEventArgs args;
                args.Index = i;
                args.Text = c->currentText();
                run(args);
            });
            // Typing changes the text without changing the index, so an editable combo needs a
            // second signal. Picking an item whose text differs from the edit's then runs the
            // handler for both signals. Whether the combo is editable is asked once, at binding.
            if (c->isEditable())
                connect(c, &QComboBox::editTextChanged, this, emitText);
            return true;
        }
        if (auto *e = qobject_cast<QLineEdit *>(o)) {
            connect(e, &QLineEdit::textChanged, this, emitText);
            return true;
        }
        // Index carries the number and Text its plain digits, without the prefix or suffix the
        // spin box may display.
        if (auto *s = qobject_cast<QSpinBox *>(o)) {
            connect(s, &QSpinBox::valueChanged, this, [run](int v) {
                TEventArgs args;
                args.Index = v;
                args.Text = QString::number(v);
                run(args);
            });
            return true;
        }
        // The value comes as displayed text, prefix and suffix included, since Index is a whole
        // number.
        if (auto *s = qobject_cast<QDoubleSpinBox *>(o)) {
            connect(s, &QDoubleSpinBox::textChanged, this, emitText);
            return true;
        }
        if (auto *d = qobject_cast<QDateEdit *>(o)) {
            // The date is not passed on; a handler reads it from the sender.
            connect(d, &QDateEdit::dateChanged, this, [run](QDate) { run(TEventArgs()); });
            return true;
        }
        if (auto *s = qobject_cast<QSlider *>(o)) {
            connect(s, &QSlider::valueChanged, this, [run](int v) {
                TEventArgs args;
                args.Index = v;
                run(args);
            });
            return true;
        }
        if (auto *m = qobject_cast<QPlainTextEdit *>(o)) {
            // senderText does not know this type, so Text stays empty and the handler has to ask
            // the sender for the content.
            connect(m, &QPlainTextEdit::textChanged, this, [run] { run(TEventArgs()); });
            return true;
        }
        // A labelled edit: its edit line.
        if (auto *e = o->findChild<QLineEdit *>()) {
            // Has to stay the last try: findChild searches all descendants, and a spin box, date
            // edit or editable combo would match through the line edit inside it. The handler's
            // sender is the outer control, not this line.
            connect(e, &QLineEdit::textChanged, this, emitText);
            return true;
        }
        return false;
    }
    case TEventKind::Popup:
        if (auto *m = qobject_cast<QMenu *>(o)) {
            connect(m, &QMenu::aboutToShow, this, [run] { run(TEventArgs()); });
            return true;
        }
        return false;
    case TEventKind::CloseUp:
        if (auto *c = qobject_cast<QComboBox *>(o)) {
            // activated follows a choice by the user, also when the same item is picked again, and
            // stays silent when code sets the index.
            connect(c, &QComboBox::activated, this, [run](int i) {
                TEventArgs args;
                args.Index = i;
                run(args);
            });
            return true;
        }
        return false;
    case TEventKind::Changing:
        if (auto *pc = qobject_cast<QTabWidget *>(o)) {
            // The index before the change.
            pc->setProperty("mvPreviousIndex", pc->currentIndex());
            // Qt reports the change only after the page has switched, so the old index is kept in
            // a property on the control. Going from page 0 to page 2 passes Index 0 and stores 2;
            // going on to page 1 then passes 2. The property is updated before the handler runs,
            // so a handler that switches pages itself starts from the right index.
            connect(pc, &QTabWidget::currentChanged, this, [run, pc](int now) {
                TEventArgs args;
                args.Index = pc->property("mvPreviousIndex").toInt();
                pc->setProperty("mvPreviousIndex", now);
                run(args);
            });
            return true;
        }
        return false;
    case TEventKind::Moved:
        if (auto *s = qobject_cast<QSplitter *>(o)) {
            connect(s, &QSplitter::splitterMoved, this, [run](int pos, int) {
                TEventArgs args;
                args.Index = pos;
                run(args);
            });
            return true;
        }
        return false;
    case TEventKind::SetEditText:
        if (auto *t = qobject_cast<QTableWidget *>(o)) {
            // Row and column travel in Index and FromIndex: an edit in row 3, column 1 passes 3
            // and 1. cellChanged also fires when code changes a cell, not just after typing.
            connect(t, &QTableWidget::cellChanged, this, [run, t](int row, int col) {
                TEventArgs args;
                args.Index = row;
                args.FromIndex = col;
                // A cell that holds no item gives a null pointer here; Text then stays empty.
                if (auto *item = t->item(row, col))
                    args.Text = item->text();
                run(args);
            });
            return true;
        }
        return false;
    case TEventKind::SelectItem:
        if (auto *t = qobject_cast<QTreeWidget *>(o)) {
            // A tree has no single row number to pass, so handlers read the selection from the
            // sender.
            connect(t, &QTreeWidget::itemSelectionChanged, this, [run] { run(TEventArgs()); });
            return true;
        }
        if (auto *l = qobject_cast<QListWidget *>(o)) {
            // The row is -1 when the list loses its current item, for instance on being emptied.
            connect(l, &QListWidget::currentRowChanged, this, [run](int row) {
                TEventArgs args;
                args.Index = row;
                run(args);
            });
            return true;
        }
        return false;
    default: return false;
    }
}

// Stores the binding under the object that really receives the event, which for mouse, focus and
// drop events of a page control is its tab row. The other kinds, such as Resize, are watched on
// the control itself.
void TEventBinder::addFilter(QObject *object, const TEventBinding &b)
{
    QObject *target = b.Event == TEventKind::MouseUp || b.Event == TEventKind::MouseDown
                              || b.Event == TEventKind::MouseWheel || b.Event == TEventKind::DragDrop
                              || b.Event == TEventKind::FocusEnter || b.Event == TEventKind::FocusExit
                          ? mouseTarget(object)
                          : object;
    // One installed filter serves the whole list of hooks. Installing it again would move it ahead
    // of filters added since, as Qt runs the latest one first.
    if (!m_hooks.contains(target))
        target->installEventFilter(this);
    // The original object is kept as sender, so a handler gets the page control although the event
    // came to its tab row.
    m_hooks[target].append({b.Handler, b.Event, object});
    // Qt delivers no drag events to a widget that does not accept drops. Page controls are left
    // out, as their DragDrop is made from a press and release on the tab row.
    if (b.Event == TEventKind::DragDrop || b.Event == TEventKind::DragOver)
        if (auto *w = qobject_cast<QWidget *>(object); w && !qobject_cast<QTabWidget *>(object))
            w->setAcceptDrops(true);
}

// Runs before the watched object sees the event. One Qt event can fire several kinds: a left
// release can become DragDrop, MouseUp and Click, in that order. Returning true keeps the event
// from the object.
bool TEventBinder::eventFilter(QObject *watched, QEvent *event)
{
    const auto it = m_hooks.constFind(watched);
    if (it == m_hooks.constEnd())
        return false;
    // A copy, because a handler may call Bind, which can change both the hash and this list while
    // the loop below still runs over it.
    const QList<Hook> hooks = *it;
    bool consume = false;
    // Runs the hooks of one kind in the order they were bound, each with fresh args. A consumed
    // event still reaches the remaining hooks; consume concerns only the watched object.
    auto fire = [&](TEventKind kind, const std::function<void(TEventArgs &)> &fill) {
        for (const Hook &h : hooks) {
            if (h.Event != kind)
                continue;
            TEventArgs args;
            if (fill)
                fill(args);
            call(h.Handler, h.Sender, args);
            // One handler that sets Handled is enough to keep the key from the control. A later
            // one that leaves it unset does not undo this.
            if (kind == TEventKind::KeyDown && args.Handled)
                consume = true;
            // With several handlers the last answer stands, as each one overwrites the accepted
            // state. The event is consumed so that the window's own closeEvent cannot change that
            // answer.
            if (kind == TEventKind::CloseQuery) {
                event->setAccepted(args.Accept);
                consume = true;
            }
            // A refusal is final for this event. An accepted drag is passed on to the widget as
            // usual.
            if (kind == TEventKind::DragOver && !args.Accept) {
                event->ignore();
                consume = true;
            }
            // Consumed whatever the handler answers, so that the control does not scroll or step
            // as well.
            if (kind == TEventKind::MouseWheel)
                consume = true;
        }
    };
    // Casts without a check, so it may be used for press and release events alone. The position is
    // relative to the watched widget.
    auto mouseFill = [event](TEventArgs &a) {
        auto *me = static_cast<QMouseEvent *>(event);
        a.Button = mouseOf(me->button());
        a.Shift = shiftOf(me->modifiers());
        a.Pos = me->position().toPoint();
    };
    auto *w = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Enter: fire(TEventKind::MouseEnter, {}); break;
    case QEvent::Leave: fire(TEventKind::MouseLeave, {}); break;
    case QEvent::FocusIn: fire(TEventKind::FocusEnter, {}); break;
    case QEvent::FocusOut: fire(TEventKind::FocusExit, {}); break;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Stored before the handlers run. Each left press replaces the former position; the
        // release on a tab row reads it back.
        if (me->button() == Qt::LeftButton)
            m_pressAt.insert(watched, me->position().toPoint());
        fire(TEventKind::MouseDown, mouseFill);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint pos = me->position().toPoint();
        // The widget that got the press also gets the release, even when the pointer has left it,
        // hence the test against its own area. It is false for an object that is no widget.
        const bool inside = w && w->rect().contains(pos);
        // A tab taken up and let go elsewhere on the row is a drag of the tab.
        if (qobject_cast<QTabBar *>(watched) && me->button() == Qt::LeftButton && m_pressAt.contains(watched)) {
            // Taken out, not just read, so a later release cannot be measured against an old
            // press.
            const QPoint from = m_pressAt.take(watched);
            // Manhattan length adds both axes. With a drag distance of 10, going from (20, 5) to
            // (26, 10) makes 6 + 5 = 11 and counts as a drag; (20, 5) to (24, 7) makes 6 and does
            // not. Handlers get the point of release.
            if ((pos - from).manhattanLength() >= QApplication::startDragDistance())
                fire(TEventKind::DragDrop, [pos](TEventArgs &a) { a.Pos = pos; });
        }
        // The filter comes ahead of the place where a disabled widget drops its mouse events, so
        // it has to ask for itself.
        if (inside && (!w || w->isEnabled()))
            fire(TEventKind::MouseUp, mouseFill);
        // Controls without a click signal click on a release inside them.
        if (inside && me->button() == Qt::LeftButton)
            fire(TEventKind::Click, mouseFill);
        break;
    }
    case QEvent::Wheel: {
        auto *we = static_cast<QWheelEvent *>(event);
        // Vertical turning only, 120 for one notch of a common wheel. A purely sideways scroll
        // gives 0, fires nothing and goes on to the control.
        const int delta = we->angleDelta().y();
        if (delta != 0 && (!w || w->isEnabled()))
            fire(TEventKind::MouseWheel, [delta, we](TEventArgs &a) {
                a.WheelDelta = delta;
                a.Shift = shiftOf(we->modifiers());
                a.Pos = we->position().toPoint();
            });
        break;
    }
    case QEvent::KeyPress: {
        auto *ke = static_cast<QKeyEvent *>(event);
        fire(TEventKind::KeyDown, [ke](TEventArgs &a) {
            a.QtKey = ke->key();
            // Key takes the mapper's code when one is set, while QtKey keeps the Qt code, so
            // handlers can compare with either.
            a.Key = EventKeyCodeMapper() ? EventKeyCodeMapper()(*ke) : ke->key();
            const TBarShiftState s = shiftOf(ke->modifiers());
            a.Shift = s;
        });
        break;
    }
    case QEvent::Resize: fire(TEventKind::Resize, {}); break;
    case QEvent::Show:
        // Show events of other watched components fire nothing. The window itself can get more
        // than one, for instance on being restored.
        if (watched == m_window)
            fire(TEventKind::Show, {});
        break;
    case QEvent::Close: fire(TEventKind::CloseQuery, {}); break;
    // The event is not consumed, so the widget still does its own painting after the handlers.
    case QEvent::Paint: fire(TEventKind::DrawPanel, {}); break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *de = static_cast<QDropEvent *>(event);
        // The cast holds for both events, as Qt derives enter and move from the drop event.
        // DragSource is null when the drag began in another program.
        fire(TEventKind::DragOver, [de](TEventArgs &a) {
            a.Pos = de->position().toPoint();
            a.DragSource = de->source();
        });
        break;
    }
    case QEvent::Drop: {
        auto *de = static_cast<QDropEvent *>(event);
        const QPoint pos = de->position().toPoint();
        QStringList paths;
        if (de->mimeData())
            for (const QUrl &url : de->mimeData()->urls())
                if (url.isLocalFile())
                    paths.append(url.toLocalFile());
        bool dropped = false;
        // Looks for a hook that takes drops. Without one the event stays unaccepted here and goes
        // to the control's own drop handling.
        for (const Hook &h : hooks)
            dropped = dropped || h.Event == TEventKind::DropFiles || h.Event == TEventKind::DragDrop;
        fire(TEventKind::DropFiles, [&](TEventArgs &a) {
            a.Paths = paths;
            a.Pos = pos;
        });
        fire(TEventKind::DragDrop, [&](TEventArgs &a) { a.Pos = pos; });
        // Accepted once the handlers are done, and consumed so that the control does not insert
        // the dropped data a second time.
        if (dropped) {
            de->acceptProposedAction();
            consume = true;
        }
        break;
    }
    default: break;
    }
    return consume;
}
