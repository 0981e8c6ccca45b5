#pragma once
// Message dialogs of the window: a modal QMessageBox with the given caption, message, an icon
// by kind and one button per caption / result pair.
#include "shell/MessageDialogs.h"

class QWidget;

class TDialogsUi : public IDialogs
{
public:
    explicit TDialogsUi(QWidget *parent = nullptr) : m_parent(parent) {}
    ~TDialogsUi() override;
    void setParent(QWidget *parent) { m_parent = parent; }

    int QuestionDlg(const QString &caption, const QString &message, TMsgDlgType kind,
                    const QList<TDialogButton> &buttons) override;

private:
    QWidget *m_parent;
};
