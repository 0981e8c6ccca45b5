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

// Sets a busy flag for a scope: the page's change handlers return at once meanwhile.
class TBusy
{
public:
    explicit TBusy(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TBusy() { m_flag = m_old; }
    TBusy(const TBusy &) = delete;
    TBusy &operator=(const TBusy &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

// A read-only log filling `page`.
QPlainTextEdit *Memo(TComponentRegistry &reg, QWidget *page, const QString &name);
QToolButton *Tool(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &icon,
                  const QString &tip);
QLineEdit *Edit(TComponentRegistry &reg, QWidget *parent, const QString &name);
QCheckBox *Check(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &text,
                 bool tristate = false);
TPanel *Panel(TComponentRegistry &reg, QWidget *parent, const QString &name);

} // namespace discui
