#pragma once
// Runs the program's whole start and end sequence around a test body that gets the window.
#include "app/RegisterFeatures.h"
#include "base/Texts.h"
#include "disc2mkv/DiscTitleProfiles.h"
#include "disc2mkv/ui/DiscTitleProfilesPanel.h"
#include "model/CuttingJoin.h"
#include "mktools/ui/CutJoinDialog.h"
#include "settings/SettingsInterface.h"
#include "shell/FeatureServices.h"
#include "shell/LoadSystemInterface.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/Controls.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SideWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>

namespace apptest {

class TTestPlatform : public IProgramPlatform
{
public:
    explicit TTestPlatform(std::function<void(TFrm_mrv &)> body) : m_body(std::move(body)) {}
    void CreateApplication() override {}
    void CreateMainWindow() override { m_window = std::make_unique<TFrm_mrv>(); }
    int RunEventLoop() override
    {
        m_body(*m_window);
        return 0;
    }
    void DestroyApplication() override { m_window.reset(); }

private:
    std::function<void(TFrm_mrv &)> m_body;
    std::unique_ptr<TFrm_mrv> m_window;
};

inline void runProgram(const QString &configFolder, const std::function<void(TFrm_mrv &)> &body)
{
    static bool registered = false;
    if (!registered) {
        RegisterFeatures(FeatureFactories());
        registered = true;
    }
    ConfigFolder = configFolder;
    TTestPlatform platform(body);
    RunProgramSequence({QStringLiteral("morvane")}, platform, configFolder);
}

// Opens, once, the panels that are made when they are first opened: the settings page, the
// tags profiles, the cut/join panel and the disc title profiles (the side window's modal loop
// is left out).
inline void openPanelsBuiltOnDemand(TFrm_mrv &w)
{
    if (Features().Settings)
        Features().Settings->OpenSettingsTab();
    w.Component<TSpeedButton>(QStringLiteral("SpB_MkTagsProfilesStart"))->click();
    if (!Frm_DFF)
        return;
    Frm_DFF->RunModal = [] {};
    TCutting_Join cutting;
    cutting.SetDuration(QStringLiteral("01:00:00.000000000"));
    ShowCutJoinDialog(&cutting);
    const TMorvanes editor = ActiveEditor;
    ActiveEditor = mvDVD2mkv;
    std::unique_ptr<TTitleProfile> reference;
    ShowDiscTitleProfiles(reference, false);
    ActiveEditor = editor;
}

// German chosen in the settings page's language box, as a user chooses it, and the page left
// again; false when the box is missing or the window did not switch.
inline bool chooseGermanOnSettingsPage(TFrm_mrv &w)
{
    Features().Settings->OpenSettingsTab();
    auto *language = w.Component<QComboBox>(QStringLiteral("CBE_Set_GUI_GeneralLng"));
    if (!language)
        return false;
    language->setCurrentIndex(1);
    const bool switched = LanguageName() == QStringLiteral("ger_def");
    Features().Settings->OpenSettingsTab(); // leaves the page again
    return switched;
}

// Waits, with a generous bound, until a file the window was given has been read.
inline bool waitForFileLoad()
{
    ILoadSystem *loader = Features().LoadSystem;
    QDeadlineTimer deadline(60000);
    while (loader && loader->LoadRunning() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    return !loader || !loader->LoadRunning();
}

} // namespace apptest
