#include "DialogsUi.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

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
