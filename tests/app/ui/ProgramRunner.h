#pragma once
// Runs the program's whole start and end sequence around a test body that gets the window.
#include "app/RegisterFeatures.h"
#include "shell/FeatureServices.h"
#include "shell/MorvaneBase.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"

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

} // namespace apptest
