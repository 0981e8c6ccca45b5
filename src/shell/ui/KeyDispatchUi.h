#pragma once
// Binds a control of an editor or tool to the shared key path: its key presses go, as stored
// key code and modifiers, through EditorKeyDown to the naming tool or the active editor; a key
// an action used is not passed on to the control.
#include <QString>

class QKeyEvent;
class QWidget;

void BindEditorKeys(QWidget *control, const QString &subComponent);
// Stored key code (key-binding numbering) and modifier bits of a key event.
int StoredKeyCode(const QKeyEvent &event);
int StoredShift(const QKeyEvent &event);
