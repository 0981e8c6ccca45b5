#pragma once
// Costs of a first call in a new process: the benchmark program starts itself again with
// "--child NAME ARGS...", the child times the call and prints "elapsed_ns N". The parent
// reports that figure as manual time, and the child's whole run as a counter. A child run that
// prepares something first restarts the timer where the measured part begins.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace benchchild {

using TChildRun = std::function<bool(const QStringList &args, QElapsedTimer &timer)>;

inline std::map<std::string, TChildRun> &Registry()
{
    static std::map<std::string, TChildRun> r;
    return r;
}

inline void Register(const std::string &name, TChildRun run) { Registry()[name] = std::move(run); }

// In main before the benchmarks: true (and *rc set) when this process is a child run.
inline bool IsChild(int argc, char **argv, int *rc)
{
    if (argc < 3 || std::string(argv[1]) != "--child")
        return false;
    const auto it = Registry().find(argv[2]);
    if (it == Registry().end()) {
        *rc = 2;
        return true;
    }
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QElapsedTimer t;
    t.start();
    const bool ok = it->second(args, t);
    const qint64 ns = t.nsecsElapsed();
    std::printf("elapsed_ns %lld\n", static_cast<long long>(ns));
    std::fflush(stdout);
    *rc = ok ? 0 : 1;
    return true;
}

// One child run per iteration; the time is the call's own, the counter "process_ms" the whole
// child process including its start.
inline void Measure(benchmark::State &state, const std::string &name, const QStringList &args)
{
    double processMs = 0;
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer wall;
        wall.start();
        p.start(QCoreApplication::applicationFilePath(), QStringList{"--child", QString::fromStdString(name)} + args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError(("child run failed: " + p.readAllStandardError().toStdString()).c_str());
            break;
        }
        processMs += double(wall.nsecsElapsed()) / 1e6;
        const QByteArray out = p.readAllStandardOutput();
        const qsizetype at = out.lastIndexOf("elapsed_ns ");
        const double ns = at < 0 ? -1 : out.mid(at + 11).trimmed().toDouble();
        if (ns < 0) {
            state.SkipWithError("child gave no time");
            break;
        }
        state.SetIterationTime(ns / 1e9);
    }
    if (state.iterations() > 0)
        state.counters["process_ms"] = processMs / double(state.iterations());
}

// Wall time of whole tool runs (one iteration = all of them), for side-by-side figures.
inline bool RunTools(const std::vector<std::pair<QString, QStringList>> &runs)
{
    for (const auto &[program, args] : runs) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
            return false;
        p.readAll();
    }
    return true;
}

} // namespace benchchild
