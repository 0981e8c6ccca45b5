// Load and save of a full settings file (every section and key, with the program's own
// owners registered), as at start-up and close.
#include "settings/SettingsFile.h"
#include "settings/SettingsOwners.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {
QString fullFile()
{
    const QString path = QDir::tempPath() + QStringLiteral("/morvane-bench-settings.ini");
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
    const QString path = fullFile();
    TSettingsRegistry registry;
    RegisterBuiltOwnerSettings(registry);
    for (auto _ : state) {
        TSettingsFile file(TSettingsKeyTable::Instance(), registry);
        const QString loaded = file.Load(path);
        const QString saved = file.Save(path);
        benchmark::DoNotOptimize(loaded.size() + saved.size());
    }
}
BENCHMARK(BM_SettingsLoadAndSave)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
