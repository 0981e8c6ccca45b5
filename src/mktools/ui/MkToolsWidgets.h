#pragma once
// Small pieces the Matroska tools pages share: named controls, theme icons, the row lists that
// their drag and drop carries, and the hooks of events Qt has no signal for.
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/Icons.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QStyle>
#include <QToolButton>

#include <functional>
#include <initializer_list>
#include <source_location>

namespace mkui {

inline QIcon themeIcon(const char *name, QStyle::StandardPixmap fallback)
{
    return ThemeIconOr(QLatin1String(name), fallback);
}

inline QByteArray packInts(const QList<int> &values)
{
    QByteArray out;
    for (int v : values)
        out += QByteArray::number(v) + ',';
    return out;
}

inline QList<int> unpackInts(const QByteArray &data)
{
    QList<int> values;
    for (const QByteArray &p : data.split(','))
        if (!p.isEmpty())
            values << p.toInt();
    return values;
}

template <class T>
T *named(TComponentRegistry &r, T *w, const char *name, TComponentKind kind)
{
    r.Register(w, QString::fromLatin1(name), kind);
    return w;
}

// A flat button with its image, or with its caption beside the image.
inline QToolButton *speedButton(TComponentRegistry &r, const char *name, const QIcon &icon, const TLangText &tip,
                                const TLangText &caption = TLangText())
{
    auto *b = named(r, new TSpeedButton, name, TComponentKind::SpeedButton);
    b->setIcon(icon);
    if (!tip.IsEmpty())
        SetLanguageText(b, TLanguageTextSlot::Hint, tip);
    if (!caption.IsEmpty()) {
        SetLanguageText(b, TLanguageTextSlot::Caption, caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setAutoRaise(true);
    }
    return b;
}

// Each control shows its help on entering it with the mouse or the focus (no signal tells that).
inline void helpOnEntering(std::initializer_list<QWidget *> controls, const QObject *context,
                           const std::function<void(QObject *control)> &show,
                           std::source_location where = std::source_location::current())
{
    for (QWidget *w : controls)
        for (QEvent::Type type : {QEvent::Enter, QEvent::FocusIn})
            OnEvent(w, type, context, [w, show](QEvent *) { show(w); }, where);
}

// A button whose other mouse buttons have an action of their own on release (the left one
// clicks as usual; a click signal does not tell the button).
inline void onOtherButtonRelease(QWidget *button, const QObject *context, const std::function<void()> &run,
                                 std::source_location where = std::source_location::current())
{
    OnMouseRelease(
        button, Qt::MouseButtons(Qt::AllButtons) & ~Qt::MouseButtons(Qt::LeftButton), context,
        [run](Qt::MouseButton, Qt::KeyboardModifiers) { run(); }, where);
}

} // namespace mkui
