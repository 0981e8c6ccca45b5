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
    QList<QPair<QAbstractButton *, int>> map;
    QPushButton *escape = nullptr;
    QPushButton *safe = nullptr; // the first answer that keeps the data
    for (const TDialogButton &b : buttons) {
        QPushButton *pb = box.addButton(b.caption, QMessageBox::ActionRole);
        map.append({pb, b.result});
        if (b.result == mrCancel || buttons.size() == 1)
            escape = pb;
        if (!safe && !b.destroys)
            safe = pb;
    }
    // Enter must never overwrite: without a safe answer it presses the escape one.
    if (QPushButton *def = safe ? safe : escape)
        box.setDefaultButton(def);
    if (escape)
        box.setEscapeButton(escape);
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
    return mrCancel;
}
