#pragma once
// The one way to reach an event Qt offers no signal for (a mouse release with its button and
// keys, the mouse entering or leaving, focus): a hook on the control, run for each event of
// that type. Everything with a signal is connected to the signal; names held as data go through
// the named handlers (shell/EventHandlers.h).
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <functional>

// Runs fn for every event of type that reaches watched, before watched handles it. The hook is
// a child of watched and goes with it.
void OnEvent(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> fn);
// A mouse button released over the enabled widget (as the named MouseUp events): the button
// and the keys held.
void OnMouseRelease(QWidget *widget, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn);
