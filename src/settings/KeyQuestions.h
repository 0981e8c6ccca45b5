#pragma once
// The questions of the key bindings page, asked through the shared dialogs
// (shell/MessageDialogs.h), which give Escape and the window's close their safe answer.
#include <QString>
#include <QStringList>

// A key the user caught for a command is bound to other commands already (holders: their names
// as shown): true when the command takes it and the holders lose it, false to leave every
// binding as it is.
bool AskTakeBoundKey(const QString &keyText, const QStringList &holders, const QString &command);
