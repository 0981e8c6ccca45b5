// Load and save of a full settings file (every section and key, with the program's own
// owners registered), as at start-up and close.
#include "settings/SettingsFile.h"
#include "settings/SettingsOwners.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Folder 0 is memory-backed (the work alone), folder 1 the temporary folder (with the disk's
// flush of the atomic save); each run gets fresh folders of its own.
QTemporaryDir &folder(int which)
{
    static QTemporaryDir inMemory(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/morvane-bench-XXXXXX")
                                                                            : QDir::tempPath() + QStringLiteral("/morvane-bench-XXXXXX"));
    static QTemporaryDir onDisk(QDir::tempPath() + QStringLiteral("/morvane-bench-XXXXXX"));
    return which == 0 ? inMemory : onDisk;
}

QString fullFile(int which)
{
    const QString path = folder(which).filePath(QStringLiteral("Morvane.ini"));
    QFile::remove(path);
    TSettingsRegistry registry;
    RegisterBuiltOwnerSettings(registry);
    TSettingsFile file(TSettingsKeyTable::Instance(), registry);
    file.Load(path);
    file.Save(path);
    return path;
}
} // namespace

static void BM_SettingsLoadAndSave(benchmark::State &state)
{
    const QString path = fullFile(int(state.range(0)));
    TSettingsRegistry registry;
    RegisterBuiltOwnerSettings(registry);
    for (auto _ : state) {
        TSettingsFile file(TSettingsKeyTable::Instance(), registry);
        const QString loaded = file.Load(path);
        const QString saved = file.Save(path);
        benchmark::DoNotOptimize(loaded.size() + saved.size());
    }
}
BENCHMARK(BM_SettingsLoadAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
