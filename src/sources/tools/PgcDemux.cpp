#include "PgcDemux.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex g_mutex;
QString g_folder;
std::atomic<bool> g_useMod{false};
} // namespace

void SetPgcDemuxFolder(const QString &folder)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_folder = folder;
}

QString PgcDemuxFolder()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_folder;
}

bool UsePgcDemuxMod() { return g_useMod; }

TPgcDemux::TPgcDemux(bool usePgcDemuxMod) { g_useMod = usePgcDemuxMod; }

bool TPgcDemux::Prepare(QString &errorText)
{
    ProgramPath = PgcDemuxFolder()
                  + (UsePgcDemuxMod() ? QStringLiteral("/PgcDemuxMod.exe") : QStringLiteral("/PgcDemux.exe"));
    Executable = ProgramPath;
    Options |= poUsePipes | poStderrToOutPut;
    return Execute(errorText);
}
