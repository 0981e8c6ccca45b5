#include "StatusBarUi.h"

#include "ColorsUi.h"
#include "base/Texts.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>

TStatusPanel::TStatusPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumHeight(18);
}

void TStatusPanel::setText(const QString &text)
{
    m_text = text;
    repaint();
}

void TStatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor back = ToQColor(StatusColor());
    p.fillRect(rect(), back);
    QFont f(FontName());
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    // Centred in the whole height so descenders are not cut.
    p.drawText(rect().adjusted(4, 1, -4, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
    // Drawn on a window the user sees (a hidden one draws nothing).
    StatusTextDrawn(m_text);
}

TStatusBarUi::TStatusBarUi(QWidget *parent) : QStatusBar(parent), m_panel(new TStatusPanel(this))
{
    setFixedHeight(20);
    // A line on top keeps the idle (button-face) status line apart from the window above it.
    setStyleSheet(QStringLiteral("QStatusBar { border-top: 1px solid palette(mid); }"));
    setSizeGripEnabled(false);
    addWidget(m_panel, 1);
}

TStatusBarUi::~TStatusBarUi()
{
    if (StatusBar() == this)
        SetStatusBar(nullptr);
}

void TStatusBarUi::ShowStatus(const QString &text)
{
    m_panel->setText(text);
    repaint();
}

void TStatusBarUi::Beep() { QApplication::beep(); }

std::optional<QPoint> TStatusBarUi::PointerPosition() const { return QCursor::pos(); }
