#pragma once
// The one way to reach an event Qt offers no signal for (a mouse release with its button and
// keys, the mouse entering or leaving, focus): a hook on the control, run for each event of
// that type. Everything with a signal is connected to the signal; names held as data go through
// the named handlers (shell/EventHandlers.h).
#include <QEvent>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <source_location>

// Runs fn for every event of type that reaches watched, before watched handles it. The hook is
// a child of watched and goes with it. `where` names the routine that set the hook in the
// window's event table.
void OnEvent(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> fn,
             std::source_location where = std::source_location::current());
// As above, while context lives (as a connect's context): for hooks that call into an object
// the control may outlive.
void OnEvent(QObject *watched, QEvent::Type type, const QObject *context, std::function<void(QEvent *)> fn,
             std::source_location where = std::source_location::current());
// As OnEvent, for a hook that may use the event up: fn answers true when the control is not to
// get it (a key the hook took, a click on a list row that keeps its list open).
void FilterEvent(QObject *watched, QEvent::Type type, std::function<bool(QEvent *)> fn,
                 std::source_location where = std::source_location::current());
void FilterEvent(QObject *watched, QEvent::Type type, const QObject *context, std::function<bool(QEvent *)> fn,
                 std::source_location where = std::source_location::current());
// A mouse button released over the enabled widget (as the named MouseUp events): the button
// and the keys held.
void OnMouseRelease(QWidget *widget, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn,
                    std::source_location where = std::source_location::current());
void OnMouseRelease(QWidget *widget, const QObject *context, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn,
                    std::source_location where = std::source_location::current());
// As above for the releases of these buttons only: a control whose click is its clicked signal
// and whose other buttons do something else (the window's event table tells the two apart).
void OnMouseRelease(QWidget *widget, Qt::MouseButtons buttons, const QObject *context,
                    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn,
                    std::source_location where = std::source_location::current());

// The hooks set and still alive, in the order they were set: the control, its event and the
// routine that set it ("TBlurayTrackEditing::BuildTracks").
struct TEventHook
{
    QObject *Watched;
    QEvent::Type Type;
    QString By;
    // The mouse buttons whose events the hook sees (all for a hook that does not say).
    Qt::MouseButtons Buttons = Qt::AllButtons;
};
QList<TEventHook> InstalledHooks();
// While set, a hook reports its event here instead of running, and the event stops there when
// the probe answers true: the window's event-table test fires every hook without running what
// it does.
void SetHookProbe(std::function<bool(QObject *watched, QEvent::Type type)> probe);
