#pragma once
// The main window's status bar: an owner-drawn first panel that shows the status text on the
// status colour, in the program's font at size 9.
#include "shell/StatusBar.h"

#include <QStatusBar>
#include <QWidget>

class TStatusPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusPanel(QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

class TStatusBarUi : public QStatusBar, public IStatusBar
{
    Q_OBJECT
public:
    explicit TStatusBarUi(QWidget *parent = nullptr);
    ~TStatusBarUi() override;

    TStatusPanel *panel() const { return m_panel; }

    void ShowStatus(const QString &text) override;
    void Beep() override;
    std::optional<QPoint> PointerPosition() const override;

private:
    TStatusPanel *m_panel;
};
