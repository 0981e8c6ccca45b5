#pragma once
// The shortcut capture dialog: a small modal window that waits for one key combination and
// closes itself when a key goes up after it. Made once, without owner, by the window builder.
#include "settings/SettingsInterface.h"

#include <QDialog>

#include <memory>

class QLabel;
// Not KeyCodes.h here: moc puts this header together with the shell's own TShiftState.
struct TShortcutCapture;

class TFrm_Shortcut : public QDialog, public IFrm_Shortcut
{
    Q_OBJECT
public:
    TFrm_Shortcut();
    ~TFrm_Shortcut() override;

    void ShowModal() override;
    bool Captured() const override;
    int CapturedKey() const override;
    int CapturedShift() const override;
    QString ShortcutText() const override;
    quint16 ShortcutValue() const override;

    QLabel *Lbl_Shortcut = nullptr;

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<TShortcutCapture> m_capture;
};

IFrm_Shortcut *MakeShortcutDialog();
