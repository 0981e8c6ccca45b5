#include "ShortcutDialog.h"

#include "KeyEvents.h"
#include "settings/ShortcutCapture.h"
#include "base/Texts.h"
#include "shell/MorvaneBase.h"
#include "shell/ui/EventHooks.h"
#include "shell/ui/MainWindow.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {
const QSize kMinimumSize(258, 52);
} // namespace

TFrm_Shortcut::TFrm_Shortcut()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint),
      m_capture(std::make_unique<TShortcutCapture>())
{
    setObjectName(QStringLiteral("Frm_Shortcut"));
    setModal(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);
    // Every key comes here, none moves the focus away.
    setFocusPolicy(Qt::StrongFocus);
    Lbl_Shortcut = new QLabel(this);
    Lbl_Shortcut->setObjectName(QStringLiteral("Lbl_Shortcut"));
    // The dialog takes the size of its text in each language (the caption pass sets it anew),
    // never less than its first size; the user cannot resize it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 16, 40, 16);
    layout->addWidget(Lbl_Shortcut, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStrut(kMinimumSize.width() - 80);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    Lbl_Shortcut->setMinimumHeight(kMinimumSize.height() - 32);
    OnEvent(Lbl_Shortcut, QEvent::Enter, this, [this](QEvent *) {
        activateWindow();
        setFocus();
    });
    // The caption pass sets both again at every change of language.
    setWindowTitle(LangComponentText(403));
    Lbl_Shortcut->setText(LangComponentText(404));
    layout->activate();
}

TFrm_Shortcut::~TFrm_Shortcut() = default;

bool TFrm_Shortcut::Captured() const { return m_capture->Captured; }
int TFrm_Shortcut::CapturedKey() const { return m_capture->CapturedKey; }
int TFrm_Shortcut::CapturedShift() const { return m_capture->CapturedShift; }
QString TFrm_Shortcut::ShortcutText() const { return m_capture->ShortcutText; }
quint16 TFrm_Shortcut::ShortcutValue() const { return m_capture->ShortcutValue; }

void TFrm_Shortcut::ShowModal()
{
    // The size of the text of the language in force, before it is centred.
    layout()->activate();
    if (MainForm) {
        const QRect area = MainForm->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    exec();
}

void TFrm_Shortcut::showEvent(QShowEvent *event)
{
    m_capture->Show();
    QDialog::showEvent(event);
    activateWindow();
    setFocus();
}

bool TFrm_Shortcut::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // The window's shortcuts must not take a key meant for the capture.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        m_capture->KeyDown(KeyCodeOfEvent(*key), ShiftStateOfEvent(*key));
        // Esc, Enter and Tab are captured or ignored here, never close the dialog or move on.
        return true;
    }
    case QEvent::KeyRelease:
        if (m_capture->KeyUp())
            accept();
        return true;
    default:
        return QDialog::event(event);
    }
}

IFrm_Shortcut *MakeShortcutDialog() { return new TFrm_Shortcut; }
