#include "KeyDispatchUi.h"

#include "KeyCodeMapper.h"

#include "shell/EditorDispatch.h"
#include "shell/KeyDispatch.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {
class TKeyFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        const int key = StoredKeyCode(*ke);
        if (key == 0)
            return false;
        TakeKeyHandled();
        EditorKeyDown(watched, key, StoredShift(*ke));
        if (!TakeKeyHandled())
            return false;
        ke->accept();
        return true;
    }
};

TKeyFilter &filter()
{
    static TKeyFilter *f = new TKeyFilter;
    return *f;
}
} // namespace

void BindEditorKeys(QWidget *control, const QString &subComponent)
{
    if (!control)
        return;
    SetKeySubComponent(control, subComponent);
    control->removeEventFilter(&filter());
    control->installEventFilter(&filter());
}

int StoredKeyCode(const QKeyEvent &event)
{
    return EventKeyCodeMapper() ? EventKeyCodeMapper()(event) : event.key();
}

int StoredShift(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::AltModifier ? 2 : 0) | (m & Qt::ControlModifier ? 4 : 0);
}
