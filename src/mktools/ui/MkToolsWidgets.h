#pragma once
// Small pieces the Matroska tools pages share: named controls, theme icons and the row lists
// that their drag and drop carries.
#include "shell/ui/ComponentRegistry.h"
#include "shell/ui/ControlServicesUi.h"
#include "shell/ui/Controls.h"
#include "shell/ui/Icons.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QStyle>
#include <QToolButton>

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
inline QToolButton *speedButton(TComponentRegistry &r, const char *name, const QIcon &icon, const QString &tip,
                                const QString &caption = QString())
{
    auto *b = named(r, new TSpeedButton, name, TComponentKind::SpeedButton);
    b->setIcon(icon);
    SetHintText(b, tip);
    if (!caption.isEmpty()) {
        b->setText(caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else {
        b->setAutoRaise(true);
    }
    return b;
}

} // namespace mkui
