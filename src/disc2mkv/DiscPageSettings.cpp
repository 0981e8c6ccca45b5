/*
 * Keeps the settings of both disc pages as two shared values behind one mutex, handed out and
 * replaced as whole copies. A getter first looks for a copy installed on its own thread by a scope
 * object, and only without one locks and reads the shared value.
 */
#include "DiscPageSettings.h"

#include <mutex>

namespace {

std::mutex g_pageSettingsMutex;
TDVD2mkvSettings g_dvd;
TBD2mkvSettings g_bd;
// A run's copies on this thread, when a worker installed them.
thread_local const TDVD2mkvSettings *t_dvd = nullptr;
thread_local const TBD2mkvSettings *t_bd = nullptr;

} // namespace

QString TrackEditToolName(TTrackEditTool value)
{
    return value == teteac3to ? QStringLiteral("teteac3to") : QStringLiteral("tettsMuxeR");
}

TTrackEditTool TrackEditToolFromName(const QString &name)
{
    return name == QLatin1String("teteac3to") ? teteac3to : tettsMuxeR;
}

TDVD2mkvSettings DVD2mkvSettings()
{
    // Needs no lock: the pointer is this thread's own, and the setters write only g_dvd.
    if (t_dvd)
        return *t_dvd;
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    return g_dvd;
}

void SetDVD2mkvSettings(const TDVD2mkvSettings &settings)
{
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    g_dvd = settings;
}

TBD2mkvSettings BD2mkvSettings()
{
    if (t_bd)
        return *t_bd;
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    return g_bd;
}

void SetBD2mkvSettings(const TBD2mkvSettings &settings)
{
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    g_bd = settings;
}

// Keeps pointers, not copies, so both settings must outlive the scope. Null leaves that section as
// it was; nested scopes must end in reverse order.
TDiscPageSettingsScope::TDiscPageSettingsScope(const TDVD2mkvSettings *dvd, const TBD2mkvSettings *bluray)
    : m_dvd(t_dvd), m_bluray(t_bd)
{
    if (dvd)
        t_dvd = dvd;
    if (bluray)
        t_bd = bluray;
}

TDiscPageSettingsScope::~TDiscPageSettingsScope()
{
    t_dvd = m_dvd;
    t_bd = m_bluray;
}
