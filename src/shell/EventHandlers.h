#pragma once
// The main window's event handlers by name. The window's binder (ui/EventBinder.h) connects
// each component event to a handler name; the registry holds what each name runs. Every name
// of data/shell/event_handlers.json starts with a do-nothing target, so a handler whose feature
// is not built yet is still connected: a feature replaces the target with Set() when it is made.
// Names are looked up when the event fires, so the order of binding and setting is free.
#include "Bars.h" // TMouseButton, TBarShiftState

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The events a binding can name.
enum class TEventKind {
    Click, Change, MouseEnter, MouseLeave, FocusEnter, FocusExit, MouseUp, MouseDown, MouseWheel,
    KeyDown, Execute, Popup, Resize, DragDrop, DragOver, CloseUp, Changing, CloseQuery, Create,
    DropFiles, Show, DrawPanel, Moved, SetEditText, SelectItem
};
QString EventKindName(TEventKind kind);

// What an event hands its handler; a handler reads what its event fills.
struct TEventArgs
{
    QObject *Sender = nullptr;
    TMouseButton Button = mbLeft;
    TBarShiftState Shift;
    QPoint Pos;          // mouse position in the sender
    int WheelDelta = 0;  // negative turns down
    int Key = 0;         // stored key code of the key bindings
    int QtKey = 0;       // the toolkit's key, for the few tests of arrow keys
    int Index = -1;      // item index, tab index (before a change), drop index
    int FromIndex = -1;  // dragged tab
    bool Checked = false;
    QString Text;        // text or caption of the sender
    QStringList Paths;   // dropped files
    QObject *DragSource = nullptr; // where a drag started
    // Out: the close is allowed (close query), the drop accepted (drag over), the key was
    // used up (key down).
    bool Accept = true;
    bool Handled = false;
};

using THandler = std::function<void(TEventArgs &)>;

class THandlerRegistry
{
public:
    // Every name of the handler list with a do-nothing target.
    THandlerRegistry();

    // The names of the window's handlers (the list), sorted; and each one's group ("shell",
    // "shared", or the feature whose page it serves).
    const QStringList &Names() const { return m_names; }
    QString GroupOf(const QString &name) const { return m_groups.value(name); }
    bool Known(const QString &name) const { return m_groups.contains(name); }

    // Replaces the target of a handler of the list. An unknown name or an empty target is a
    // fault of the caller (a control that would stay dead): it asserts in a debug build, is
    // kept in Faults() for the wiring tests, and nothing is set.
    bool Set(const QString &name, THandler target);
    // The names Set() refused since the start, in order.
    const QStringList &Faults() const { return m_faults; }
    // Back to the do-nothing target.
    void Reset(const QString &name);
    // Whether the target is still the do-nothing one.
    bool IsPlaceholder(const QString &name) const;
    // Runs a handler; unknown names do nothing.
    void Call(const QString &name, TEventArgs &args) const;
    void Call(const QString &name) const;
    // While set, Call reports the name here instead of running the target: the window's
    // event-table test fires every binding without running what it does.
    void SetProbe(std::function<void(const QString &name)> probe) { m_probe = std::move(probe); }

private:
    QStringList m_names;
    QHash<QString, QString> m_groups;
    QHash<QString, THandler> m_targets;
    QStringList m_faults;
    std::function<void(const QString &)> m_probe;
};

// The one registry of the program.
THandlerRegistry &EventHandlers();

// One component event bound to a handler.
struct TEventBinding
{
    QString Handler;
    QString Component;
    TEventKind Event;
};

// Which component events each handler serves ("Form" stands for the window itself). Filled with the window's own bindings (menus,
// actions, bars, tabs) and the one-component handlers whose name is the component's name
// followed by the event; a feature that builds a page adds the bindings of its group handlers
// (help handlers, shared change handlers) with Add() before the window binds.
class TBindingTable
{
public:
    TBindingTable();
    void Add(const QString &handler, const QString &component, TEventKind event);
    // Bindings given by a rule over the component names of the window, for groups too big to
    // list (the status reset of every control, the bar buttons of a bar).
    using TRule = std::function<bool(const QString &component)>;
    void AddRule(const QString &handler, TEventKind event, TRule rule);
    // The bindings of the window: the listed ones and every rule applied to `components`.
    QList<TEventBinding> Resolve(const QStringList &components) const;
    QList<TEventBinding> Listed() const { return m_bindings; }
    // Handlers that have at least one listed binding or a rule.
    bool Covers(const QString &handler) const;

private:
    struct Rule
    {
        QString Handler;
        TEventKind Event;
        TRule Match;
    };
    void dropDerived(const QString &handler);
    QList<TEventBinding> m_bindings;
    QList<Rule> m_rules;
    QSet<QString> m_derived;
};

// The table of the window being built or shown: each window owns its table and makes it the
// current one while it lives, so features that build pages add to their window's table. Without
// a window, a spare table.
TBindingTable &EventBindings();
// Makes table the current one (none: back to the spare table).
void SetEventBindings(TBindingTable *table);

// The component and event a one-component handler name stands for ("Mit_mrv_Editors_NewClick"
// is the click of "Mit_mrv_Editors_New"); false for a name without a known event ending.
bool SplitHandlerName(const QString &handler, QString &component, TEventKind &event);
// Whether a name is a component's: it starts with the type prefix of a control kind ("SpB_",
// "Mit_" ...) or is "Form"; group names of shared handlers do not.
bool IsComponentName(const QString &name);
