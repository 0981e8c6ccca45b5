#include "EventHooks.h"

#include <QMouseEvent>

namespace {
class TEventHookFilter final : public QObject
{
public:
    TEventHookFilter(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> fn)
        : QObject(watched), m_type(type), m_fn(std::move(fn))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type && watched == parent())
            m_fn(event);
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void(QEvent *)> m_fn;
};
} // namespace

void OnEvent(QObject *watched, QEvent::Type type, std::function<void(QEvent *)> fn)
{
    if (watched && fn)
        watched->installEventFilter(new TEventHookFilter(watched, type, std::move(fn)));
}

void OnMouseRelease(QWidget *widget, std::function<void(Qt::MouseButton, Qt::KeyboardModifiers)> fn)
{
    if (!fn)
        return;
    OnEvent(widget, QEvent::MouseButtonRelease, [widget, fn = std::move(fn)](QEvent *event) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (widget->isEnabled() && widget->rect().contains(mouse->position().toPoint()))
            fn(mouse->button(), mouse->modifiers());
    });
}
