#include "base/ProgramHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#endif

namespace {

#if defined(__GLIBC__)
constexpr std::uintptr_t kLargePage = std::uintptr_t(2) << 20;
constexpr std::size_t kProgramPad = std::size_t(32) << 20;
constexpr int kMallocMaxMaps = 65536; // glibc's own limit of separately mapped blocks

std::mutex g_heapMutex;
std::size_t g_standingPad = 128 * 1024; // glibc's own until the program sets its own

void AdviseLargePages(std::uintptr_t from, std::uintptr_t to)
{
    from = (from + kLargePage - 1) & ~(kLargePage - 1);
    to &= ~(kLargePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}
#endif

} // namespace

void PrepareProgramHeap()
{
#if defined(__GLIBC__)
    const std::lock_guard<std::mutex> lock(g_heapMutex);
    g_standingPad = kProgramPad;
    // No fast bins: they put off the merging of freed small blocks until a large request or
    // free, which then walks them all; after a large tree is freed that walk runs over memory
    // long out of the cache (a fifth of loading 100,000 chapters). The per-thread cache still
    // serves the small blocks freed and taken again at once.
    mallopt(M_MXFAST, 0);
    // One heap for every thread: a worker thread's own arena grows a page range at a time with
    // a system call each and without the large pages, and a tool run's worker builds documents
    // of hundreds of megabytes (mkvextract's chapters); in the one heap the reserves below serve
    // it as they serve the window's thread. Set before any other thread allocates.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, int(kProgramPad));
    mallopt(M_TRIM_THRESHOLD, int(2 * kProgramPad));
    auto *const before = static_cast<char *>(sbrk(0));
    void *probe[4] = {};
    for (void *&p : probe) {
        p = std::malloc(120 * 1024); // below the size malloc maps on its own
        if (static_cast<char *>(sbrk(0)) != before)
            break;
    }
    auto *const after = static_cast<char *>(sbrk(0));
    for (void *p : probe)
        std::free(p);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    AdviseLargePages(reinterpret_cast<std::uintptr_t>(before), reinterpret_cast<std::uintptr_t>(after));
#endif
}

THeapReserve::THeapReserve(qint64 bytes)
{
#if defined(__GLIBC__)
    // Below this the faults cost little next to the reading; above it the pad must fit an int.
    if (bytes < qint64(4) << 20 || bytes > qint64(1) << 30)
        return;
    const std::lock_guard<std::mutex> lock(g_heapMutex);
    // Without the program's heap set up, a worker thread's allocations come from an arena of
    // its own, mapped apart from the heap, which lies between the end of the program's data and
    // the break.
    extern char _end;
    void *const probe = std::malloc(64);
    const auto here = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);
    if (here <= reinterpret_cast<std::uintptr_t>(&_end) || here >= reinterpret_cast<std::uintptr_t>(sbrk(0)))
        return;
    // One block of that size taken from the heap (not mapped apart) makes the room. Freed again
    // it stays at the top: the pad keeps that much there until this reserve ends (a free in
    // between gives back only what lies above the pad).
    const auto size = std::size_t(bytes);
    mallopt(M_TOP_PAD, int(std::max(size, g_standingPad)));
    m_padded = true;
    mallopt(M_MMAP_MAX, 0);
    void *const block = std::malloc(size);
    mallopt(M_MMAP_MAX, kMallocMaxMaps);
    if (block) {
        AdviseLargePages(reinterpret_cast<std::uintptr_t>(block), reinterpret_cast<std::uintptr_t>(block) + size);
        std::free(block);
    }
#else
    Q_UNUSED(bytes);
#endif
}

THeapReserve::~THeapReserve()
{
#if defined(__GLIBC__)
    if (!m_padded)
        return;
    const std::lock_guard<std::mutex> lock(g_heapMutex);
    mallopt(M_TOP_PAD, int(g_standingPad));
#endif
}
