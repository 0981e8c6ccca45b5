#pragma once
// The key path of the editors and tools: a bound control carries the key-binding
// sub-component its keys are looked up in; the shell hands each key press to the naming tool or
// the active editor (EditorKeyDown), whose key routine finds the action with FindKeyAction and
// runs it. A routine that ran an action marks the key as used, so the control does not also
// treat it as typing.
#include <QString>

class QObject;

// Dynamic property of a bound control: its sub-component name.
inline constexpr const char *KeySubComponentProperty = "mvKeySubComponent";

void SetKeySubComponent(QObject *control, const QString &subComponent);
// Empty for a control that is not bound.
QString KeySubComponentOf(const QObject *control);

// The action bound to key and shift (bits 0 Shift, 1 Alt, 2 Ctrl) in the control's
// sub-component of `component`; empty when unbound or without a key-binding store.
QString FindKeyAction(const QString &component, const QObject *control, int key, int shift);

// Called by a key routine that used the key; the dispatcher reads and resets it per key.
void MarkKeyHandled();
bool TakeKeyHandled();

// Ctrl+V in a chapter tree is not looked up: it loads the clipboard, appending unless Shift is
// held. True when key and shift are that combination (append tells which).
bool IsFixedPasteKey(int key, int shift, bool *append);
