#pragma once
// The one binder of the main window's component events to their handlers (shell/EventHandlers.h).
// Signals serve where the toolkit has one (clicks, changes, menus opening, splitters); the rest
// (mouse enter and leave, focus, release, press, wheel, keys, resizes, drops) comes from an event
// filter, since plain toolkit controls do not signal them. Each binding is connected once; the
// handler is looked up by name when the event fires.
#include "KeyCodeMapper.h"
#include "shell/EventHandlers.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;
class QWidget;
class TComponentRegistry;


class TEventBinder : public QObject
{
    Q_OBJECT
public:
    // `window` stands for the component "Form".
    TEventBinder(QWidget *window, const TComponentRegistry &registry);

    // Connects every binding of the table whose component the window has; the others stay
    // pending (a page not built yet). Bindings already connected are skipped.
    void Bind(const TBindingTable &table);
    bool IsBound(const QString &handler, const QString &component, TEventKind event) const;
    QList<TEventBinding> Bound() const { return m_bound; }
    QList<TEventBinding> Pending() const { return m_pending; }
    // Runs a handler for an event the window raises itself (its creation).
    void Fire(const QString &handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connectSignal(QObject *object, const TEventBinding &b);
    void addFilter(QObject *object, const TEventBinding &b);
    void call(const QString &handler, QObject *sender, TEventArgs &args);

    struct Hook
    {
        QString Handler;
        TEventKind Event;
        QObject *Sender;
    };
    QWidget *m_window;
    const TComponentRegistry &m_registry;
    QHash<QObject *, QList<Hook>> m_hooks;
    QList<TEventBinding> m_bound;
    QList<TEventBinding> m_pending;
    QSet<QString> m_keys;
    // Tab controls: where a left press took up a tab.
    QHash<QObject *, QPoint> m_pressAt;
};
