#pragma once
// Costs of a first call in a new process: the benchmark program starts itself again with
// "--child NAME ARGS...", the child times the call and prints "elapsed_ns N" (wall) and
// "cpu_ns N" (the process's CPU time, user and system, all threads, during the call). The
// parent reports the CPU time as manual time (the machine is shared: wall time says more about
// the other programs), the wall time and the child's whole run as counters. A child run that
// prepares something first restarts the timer where the measured part begins.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace benchchild {

// CPU time of the whole process so far (user and system, every thread).
inline qint64 ProcessCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Wall and CPU time since the last restart.
class TTimer
{
public:
    TTimer() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = ProcessCpuNs();
    }
    qint64 nsecsElapsed() const { return m_wall.nsecsElapsed(); }
    qint64 cpuNsecsElapsed() const { return ProcessCpuNs() - m_cpu; }

private:
    QElapsedTimer m_wall;
    qint64 m_cpu = 0;
};

using TChildRun = std::function<bool(const QStringList &args, TTimer &timer)>;

inline std::map<std::string, TChildRun> &Registry()
{
    static std::map<std::string, TChildRun> r;
    return r;
}

inline void Register(const std::string &name, TChildRun run) { Registry()[name] = std::move(run); }

// The most memory this program image held. The kernel's own maximum survives the exec and so
// counts the parent's pages at the fork: a child of a benchmark that had grown large reported
// the parent's size. The image's high-water mark starts anew at the exec.
inline long PeakRssKb()
{
    if (std::FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kb = -1;
        while (kb < 0 && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) != 1)
                kb = -1;
        std::fclose(f);
        if (kb >= 0)
            return kb;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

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
    TTimer t;
    const bool ok = it->second(args, t);
    const qint64 ns = t.nsecsElapsed();
    const qint64 cpu = t.cpuNsecsElapsed();
    std::printf("elapsed_ns %lld\ncpu_ns %lld\nprocess_cpu_ns %lld\npeak_rss_kb %ld\n", static_cast<long long>(ns),
                static_cast<long long>(cpu), static_cast<long long>(ProcessCpuNs()), PeakRssKb());
    std::fflush(stdout);
    *rc = ok ? 0 : 1;
    return true;
}

// One child run per iteration; the time is the call's own CPU time, the counters "wall_ms" its
// wall time, "process_ms" the whole child process (wall, including its start) and
// "process_cpu_ms" the child's CPU time up to the end of the call (including its start),
// "peak_rss_mb" the most memory the child held (its start included).
inline void Measure(benchmark::State &state, const std::string &name, const QStringList &args)
{
    double processMs = 0, wallMs = 0, processCpuMs = 0, peakKb = 0;
    // The value of the last line "key N".
    auto figure = [](const QByteArray &out, const char *key) {
        double value = -1;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() == 2 && words[0] == key)
                value = words[1].toDouble();
        }
        return value;
    };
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
        const double ns = figure(out, "elapsed_ns");
        const double cpu = figure(out, "cpu_ns");
        if (ns < 0 || cpu < 0) {
            state.SkipWithError("child gave no time");
            break;
        }
        wallMs += ns / 1e6;
        processCpuMs += figure(out, "process_cpu_ns") / 1e6;
        peakKb = std::max(peakKb, figure(out, "peak_rss_kb"));
        state.SetIterationTime(cpu / 1e9);
    }
    if (state.iterations() > 0) {
        const double n = double(state.iterations());
        state.counters["process_ms"] = processMs / n;
        state.counters["wall_ms"] = wallMs / n;
        state.counters["process_cpu_ms"] = processCpuMs / n;
        state.counters["peak_rss_mb"] = peakKb / 1024;
    }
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
