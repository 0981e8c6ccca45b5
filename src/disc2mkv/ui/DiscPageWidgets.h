#pragma once
// Named controls of the disc pages: each is made, set up alike and registered by its name.

#include <QString>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QWidget;
class TComponentRegistry;
class TPanel;

namespace discui {

// A read-only log filling `page`.
QPlainTextEdit *Memo(TComponentRegistry &reg, QWidget *page, const QString &name);
QToolButton *Tool(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &icon,
                  const QString &tip);
QLineEdit *Edit(TComponentRegistry &reg, QWidget *parent, const QString &name);
QCheckBox *Check(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &text,
                 bool tristate = false);
TPanel *Panel(TComponentRegistry &reg, QWidget *parent, const QString &name);

} // namespace discui
