#include "DialogsUi.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {
// The widest a message box makes itself on a screen of that width (the toolkit's own rule): what
// asks for more is cut off at its right edge.
int messageBoxWidthLimit(int screenWidth)
{
    return screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
}

// A message taller than the screen leaves room for (a list of many tabs or files) scrolls in
// its place, so that the box and its buttons stay on the screen. The list is as wide as its
// longest line where the box can be, else as wide as the box can be, its lines wrapped: its
// scroll bar stays inside the box and no line is cut.
void scrollTallMessage(QMessageBox &box, const QScreen *screen)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!label || !grid || !screen)
        return;
    const QRect room = screen->availableGeometry();
    // The title bar, the margins and the row of buttons.
    const int limit = qMax(120, room.height() * 2 / 3 - 60);
    const QSize needed = label->sizeHint();
    if (needed.height() <= limit)
        return;
    const int index = grid->indexOf(label);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(index, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto *area = new QScrollArea(&box);
    area->setObjectName(QStringLiteral("qt_msgbox_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    label->setWordWrap(true);
    area->setWidget(label);
    area->setFixedHeight(limit);
    grid->addWidget(area, row, column, rows, columns);
    // What the box needs beside the list (icon, indent, margins), measured with a list wider
    // than any row of buttons.
    area->setMinimumWidth(room.width());
    grid->invalidate();
    const int beside = grid->totalMinimumSize().width() - room.width();
    const int widest = messageBoxWidthLimit(room.width()) - beside;
    area->setMinimumWidth(qMax(0, qMin(needed.width() + area->verticalScrollBar()->sizeHint().width() + 8, widest)));
    grid->invalidate();
}
} // namespace

TDialogsUi::~TDialogsUi()
{
    if (Dialogs() == this)
        SetDialogs(nullptr);
}

int TDialogsUi::QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                            const QList<TDialogButton> &buttons)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    // Messages carry file names and tool output: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    switch (kind) {
    case TMsgDlgType::mtWarning: box.setIcon(QMessageBox::Warning); break;
    case TMsgDlgType::mtError: box.setIcon(QMessageBox::Critical); break;
    case TMsgDlgType::mtInformation: box.setIcon(QMessageBox::Information); break;
    case TMsgDlgType::mtConfirmation: box.setIcon(QMessageBox::Question); break;
    case TMsgDlgType::mtCustom: box.setIcon(QMessageBox::NoIcon); break;
    }
    QList<QPair<QPushButton *, int>> map;
    for (const TDialogButton &b : buttons)
        map.append({box.addButton(b.caption, QMessageBox::ActionRole), b.result});
    scrollTallMessage(box, m_parent && m_parent->screen() ? m_parent->screen() : QGuiApplication::primaryScreen());
    // Escape and the window's close give the safe answer; Enter never one that destroys data.
    const TDialogKeys keys = DialogKeys(buttons);
    if (keys.Enter >= 0)
        box.setDefaultButton(map.at(keys.Enter).first);
    if (keys.Escape >= 0)
        box.setEscapeButton(map.at(keys.Escape).first);
    // A question asked in the middle of a long step (a write that waits for a tool) would
    // otherwise show the wait cursor over its buttons.
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    if (waiting)
        QGuiApplication::restoreOverrideCursor();
    const QAbstractButton *clicked = box.clickedButton();
    for (const auto &m : map)
        if (m.first == clicked)
            return m.second;
    // Closed by other means (the box ends with its window).
    return keys.Escape >= 0 ? map.at(keys.Escape).second : int(mrCancel);
}
