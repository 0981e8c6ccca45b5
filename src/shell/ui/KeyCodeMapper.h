#pragma once
// Stored key code of a key event, as the key-binding file keeps keys. The composition root sets
// it from the key bindings' own conversion; without one the event binder passes the toolkit's
// key. Kept apart so that it can be set without the shell's other types.
#include <functional>

class QKeyEvent;

std::function<int(const QKeyEvent &)> &EventKeyCodeMapper();
