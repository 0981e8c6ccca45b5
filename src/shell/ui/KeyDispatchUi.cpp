#include "KeyDispatchUi.h"

#include "KeyCodeMapper.h"

#include "shell/EditorDispatch.h"
#include "shell/KeyDispatch.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
// A control that gives Escape a meaning of its own (the editors: back to the tree).
bool isEditField(const QObject *control)
{
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control))
        return true;
    if (const auto *combo = qobject_cast<const QComboBox *>(control))
        return combo->isEditable();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(control))
        return !plain->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(control))
        return !text->isReadOnly();
    return false;
}

class TKeyFilter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Escape in an edit field keeps its meaning there: the window's shortcut of it (Stop of
        // a running tool, which its button always offers) does not take it from the field.
        if (event->type() == QEvent::ShortcutOverride) {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (ke->key() == Qt::Key_Escape && ke->modifiers() == Qt::NoModifier && isEditField(watched)) {
                ke->accept();
                return true;
            }
            return false;
        }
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
