#include "disc2mkv/ui/DiscPageWidgets.h"
#include "shell/ui/ControlServicesUi.h"

#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace discui {

QPlainTextEdit *Memo(TComponentRegistry &reg, QWidget *page, const QString &name)
{
    auto *m = new QPlainTextEdit(page);
    m->setReadOnly(true);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    reg.Register(m, name, TComponentKind::Memo);
    if (!page->layout())
        new QVBoxLayout(page);
    page->layout()->setContentsMargins(0, 0, 0, 0);
    page->layout()->addWidget(m);
    return m;
}

QToolButton *Tool(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &icon,
                  const QString &tip)
{
    // A speed button that the keyboard reaches, icon only unless a page gives it a caption.
    auto *b = new TSpeedButton(parent);
    b->setFocusPolicy(Qt::TabFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIcon(ThemeIcon(icon));
    SetHintText(b, tip);
    reg.Register(b, name, TComponentKind::SpeedButton);
    return b;
}

QLineEdit *Edit(TComponentRegistry &reg, QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    reg.Register(e, name, TComponentKind::LabelledEdit);
    return e;
}

QCheckBox *Check(TComponentRegistry &reg, QWidget *parent, const QString &name, const QString &text, bool tristate)
{
    auto *c = new QCheckBox(text, parent);
    c->setTristate(tristate);
    reg.Register(c, name, TComponentKind::CheckBox);
    return c;
}

TPanel *Panel(TComponentRegistry &reg, QWidget *parent, const QString &name)
{
    auto *p = new TPanel(parent);
    reg.Register(p, name, TComponentKind::Panel);
    return p;
}

} // namespace discui
