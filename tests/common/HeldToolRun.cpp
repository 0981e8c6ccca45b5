/*
 * Keeps a tool run busy without a real program: its worker sleeps in 5 ms steps until Release sets
 * the flag or the run is stopped.
 */
#include "HeldToolRun.h"

#include "common/TestSupport.h"
#include "sources/tools/ToolRun.h"

#include <chrono>
#include <thread>

THeldToolRun::THeldToolRun(const QString &file, const QString &tool)
{
    m_run = ToolRuns().Start(tool, {file}, nullptr, [this](TToolRunControl &run) {
        while (!m_release && !run.Stopped())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }, {});
}

THeldToolRun::~THeldToolRun() { Release(); }

bool THeldToolRun::Release(bool wait)
{
    m_release = true;
    return !wait || testsupport::waitForToolRuns();
}
