#include "DiscPageSettings.h"

#include <mutex>

namespace {

std::mutex g_pageSettingsMutex;
TDVD2mkvSettings g_dvd;
TBD2mkvSettings g_bd;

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
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    return g_bd;
}

void SetBD2mkvSettings(const TBD2mkvSettings &settings)
{
    std::lock_guard<std::mutex> lock(g_pageSettingsMutex);
    g_bd = settings;
}
