/*
 * Runs a function for each event of one type on one object, by way of a small filter object that
 * is a child of the watched one. The public functions all come down to such a filter: OnEvent
 * wraps its function to answer false, the variants with a context add a check that it still lives,
 * and the mouse release ones add the button, area and enabled tests. Each filter enters itself in
 * a shared list that InstalledHooks copies out. A probe, while set, is called in place of the
 * hooks' functions.
 */
#include "EventHooks.h"

#include <QMouseEvent>
#include <QPointer>

namespace {
class TEventHookFilter;
// Main thread only, as the widgets they watch.
QList<TEventHookFilter *> &liveHooks()
{
    // Left alive at exit: a widget may outlive the statics.
    static auto *hooks = new QList<TEventHookFilter *>;
    return *hooks;
}
std::function<bool(QObject *, QEvent::Type)> &hookProbe()
{
    static std::function<bool(QObject *, QEvent::Type)> probe;
    return probe;
}

// "void TFoo::Bar(int)::<lambda()>" -> "TFoo::Bar"
QString routineName(const std::source_location &where)
{
    QString name = QString::fromLatin1(where.function_name());
    // Cut at the first bracket before looking for spaces, since parameters can contain them. "void
    // TFoo::Bar(int)::<lambda()>" becomes "void TFoo::Bar", and the part after the last space is
    // kept. A name without a bracket is left whole, as is one without a space, where -1 + 1 starts
    // at 0.
    name.truncate(name.indexOf(QLatin1Char('(')) < 0 ? name.size() : name.indexOf(QLatin1Char('(')));
    return name.mid(name.lastIndexOf(QLatin1Char(' ')) + 1);
}

// One hook. Its parent is the watched object, which owns it, so no caller has to keep or delete
// it. Constructor and destructor keep the shared list in step with the hooks alive.
class TEventHookFilter final : public QObject
{
public:
    TEventHookFilter(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> fn, QString by,
                     Qt::MouseButtons buttons = Qt::AllButtons)
        : QObject(watched), m_type(type), m_fn(std::move(fn)), m_by(std::move(by)), m_buttons(buttons)
    {
        liveHooks().append(this);
    }
    ~TEventHookFilter() override { liveHooks().removeOne(this); }
    TEventHook Record() const { return {parent(), m_type, m_by, m_buttons}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The type is compared first, as most events of a control are of other types; forButtons
        // may cast the event only once it is known to match.
        if (event->type() == m_type && watched == parent() && forButtons(event)) {
            // Probed: this hook reports instead of running.
            if (hookProbe())
                return hookProbe()(watched, m_type);
            // True ends the event here: neither filters installed earlier nor the object itself
            // get it.
            if (m_fn(event))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Events that do not report a button change pass whatever the mask says. A mouse move names no
    // button and would otherwise be dropped by each narrower mask.
    bool forButtons(QEvent *event) const
    {
        if (m_buttons == Qt::AllButtons)
            return true;
        const QEvent::Type t = event->type();
        if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
            return true;
        // Tests the button that changed, not those held down. With right and middle as the mask, a
        // left release gives 0 and is passed over.
        return (static_cast<QMouseEvent *>(event)->button() & m_buttons) != 0;
    }

    QEvent::Type m_type;
    std::function<bool(QEvent *)> m_fn;
    QString m_by;
    Qt::MouseButtons m_buttons;
};

// A release of one of the buttons over the enabled widget runs fn.
void hookRelease(QWidget *widget, Qt::MouseButtons buttons, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn,
                 const std::source_location &where)
{
    if (!widget || !fn)
        return;
    // The lambda may hold the bare widget pointer, because the filter that owns it is the widget's
    // child and goes with it.
    widget->installEventFilter(new TEventHookFilter(
        widget, QEvent::MouseButtonRelease,
        [widget, fn = std::move(fn)](QEvent *event) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (widget->isEnabled() && widget->rect().contains(mouse->position().toPoint()))
                fn(mouse->button(), mouse->modifiers());
            // The widget still handles its release, so buttons keep their own click.
            return false;
        },
        routineName(where), buttons));
}
} // namespace

// The latest hook on an object runs first, by Qt's order of filters. A null object or an empty
// function sets nothing.
void FilterEvent(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> fn, std::source_location where)
{
    if (watched && fn)
        watched->installEventFilter(new TEventHookFilter(watched, type, std::move(fn), routineName(where)));
}

void FilterEvent(QObject *watched, QEvent::Type type, const QObject *context, std::function<bool(QEvent *)> fn,
                 std::source_location where)
{
    if (!context || !fn)
        return;
    // The guarded pointer turns null when context dies; the hook then stays installed but lets its
    // events through. `where` is handed on explicitly, as its default would name this overload and
    // not the caller's routine.
    FilterEvent(
        watched, type,
        [context = QPointer<const QObject>(context), fn = std::move(fn)](QEvent *event) { return context && fn(event); },
        where);
}

void OnEvent(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> fn, std::source_location where)
{
    if (!fn)
        return;
    FilterEvent(
        watched, type,
        [fn = std::move(fn)](QEvent *event) {
            fn(event);
            return false;
        },
        where);
}

void OnEvent(QObject *watched, QEvent::Type type, const QObject *context, std::function<void(QEvent *)> fn,
             std::source_location where)
{
    if (!context || !fn)
        return;
    FilterEvent(
        watched, type,
        [context = QPointer<const QObject>(context), fn = std::move(fn)](QEvent *event) {
            // A dead context skips the call, and the event goes on to the control either way.
            if (context)
                fn(event);
            return false;
        },
        where);
}

void OnMouseRelease(QWidget *widget, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn,
                    std::source_location where)
{
    hookRelease(widget, Qt::AllButtons, std::move(fn), where);
}

void OnMouseRelease(QWidget *widget, const QObject *context,
                    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn, std::source_location where)
{
    OnMouseRelease(widget, Qt::AllButtons, context, std::move(fn), where);
}

void OnMouseRelease(QWidget *widget, Qt::MouseButtons buttons, const QObject *context,
                    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn, std::source_location where)
{
    if (!context || !fn)
        return;
    // The area and enabled tests stay in hookRelease; this wrapper adds just the check on context.
    hookRelease(
        widget, buttons,
        [context = QPointer<const QObject>(context), fn = std::move(fn)](Qt::MouseButton b, Qt::KeyboardModifiers keys) {
            if (context)
                fn(b, keys);
        },
        where);
}

// A snapshot: hooks set or destroyed later do not change it, and its Watched pointers hold only as
// long as those objects live.
QList<TEventHook> InstalledHooks()
{
    QList<TEventHook> hooks;
    for (const TEventHookFilter *h : liveHooks())
        hooks.append(h->Record());
    return hooks;
}

// Passing an empty function ends the probing, and the hooks run their own functions again.
void SetHookProbe(std::function<bool(QObject *, QEvent::Type)> probe) { hookProbe() = std::move(probe); }
