/*
 * Picks which of two demuxer programs to run and starts it through the shared process runner;
 * folder and choice are kept for the whole program, readable from several threads.
 */
#include "PgcDemux.h"

#include <atomic>

namespace {
TLockedSetting<QString> g_pgcDemuxFolder;
std::atomic<bool> g_useMod{false};
} // namespace

void SetPgcDemuxFolder(const QString &folder) { g_pgcDemuxFolder.Set(folder); }

QString PgcDemuxFolder() { return g_pgcDemuxFolder.Get(); }

bool UsePgcDemuxMod() { return g_useMod; }

TPgcDemux::TPgcDemux(bool usePgcDemuxMod) { g_useMod = usePgcDemuxMod; }

bool TPgcDemux::Prepare(QString &errorText)
{
    ProgramPath = PgcDemuxFolder()
                  + (UsePgcDemuxMod() ? QStringLiteral("/PgcDemuxMod.exe") : QStringLiteral("/PgcDemux.exe"));
    Executable = ProgramPath;
    // Without poWaitOnExit, Execute returns once the program has started.
    Options |= poUsePipes | poStderrToOutPut;
    return Execute(errorText);
}
