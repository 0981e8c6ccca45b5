#include "Controls.h"
#include "FileDialogRunner.h"
#include "mrv.h"
#include "shell/ShellBridge.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

namespace {
// Status colours by their setting names, until the status settings take them over.
quint32 statusColor(const QString &key, quint32 fallback)
{
    if (key == QLatin1String("ColorError"))
        return 0x507FFF;
    if (key == QLatin1String("ColorWarning"))
        return 0xAAE8EE;
    if (key == QLatin1String("ColorOK"))
        return 0x8FBC8F;
    if (key == QLatin1String("ColorHelp"))
        return 0xFACE87;
    return fallback;
}

int runQuestion(shellbridge::TDialogKind kind, const QString &caption, const QString &message,
                const QVector<shellbridge::TDialogButton> &buttons)
{
    QMessageBox box(Frm_mrv);
    box.setWindowTitle(caption);
    box.setText(message);
    switch (kind) {
    case shellbridge::dkError: box.setIcon(QMessageBox::Critical); break;
    case shellbridge::dkWarning: box.setIcon(QMessageBox::Warning); break;
    case shellbridge::dkInformation: box.setIcon(QMessageBox::Information); break;
    case shellbridge::dkConfirmation: box.setIcon(QMessageBox::Question); break;
    }
    QList<std::pair<QAbstractButton *, int>> map;
    for (const shellbridge::TDialogButton &b : buttons)
        map.append({box.addButton(b.Caption, QMessageBox::AcceptRole), b.Result});
    box.exec();
    for (const auto &m : map)
        if (box.clickedButton() == m.first)
            return m.second;
    return shellbridge::mrNone;
}

class TApplicationPlatform : public IProgramPlatform
{
public:
    TApplicationPlatform(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

    void CreateApplication() override
    {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
        QApplication::setApplicationName(QStringLiteral("Morvane"));
        shellbridge::SetQuestionRunner(runQuestion);
        shellbridge::SetStatusSetter([](const QString &key, quint32 color, const QString &text) {
            if (!Frm_mrv)
                return;
            if (auto *bar = Frm_mrv->Component<TStatusBar>(QStringLiteral("StB_mrv"))) {
                bar->SetPanelColor(statusColor(key, key.isEmpty() ? color : 0x8000000F));
                bar->SetPanelText(text);
            }
        });
    }

    void CreateMainWindow() override
    {
        m_window = std::make_unique<TFrm_mrv>();
        m_runner = std::make_unique<TToolkitFileDialogRunner>(m_window.get());
        SetFileDialogRunner(m_runner.get());
        // "Terminate" in the settings-failure dialog: the event loop is never entered.
        if (!TerminateRequested)
            m_window->show();
    }

    int RunEventLoop() override { return QApplication::exec(); }

    void DestroyApplication() override
    {
        SetFileDialogRunner(nullptr);
        shellbridge::SetQuestionRunner({});
        shellbridge::SetStatusSetter({});
        m_runner.reset();
        m_window.reset();
        m_app.reset();
    }

private:
    int &m_argc;
    char **m_argv;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<TFrm_mrv> m_window;
    std::unique_ptr<TToolkitFileDialogRunner> m_runner;
};
} // namespace

int RunProgram(int argc, char **argv)
{
    QStringList params;
    for (int i = 0; i < argc; ++i)
        params.append(QString::fromLocal8Bit(argv[i]));
    TApplicationPlatform platform(argc, argv);
    return RunProgramSequence(params, platform);
}
