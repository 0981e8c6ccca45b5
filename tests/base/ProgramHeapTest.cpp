#include "base/ProgramHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORVANE_OWN_MALLOC 1 // the sanitizers bring an allocator of their own
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MORVANE_OWN_MALLOC 1
#endif
#endif

#if defined(__GLIBC__) && !defined(MORVANE_OWN_MALLOC)
#if __GLIBC_PREREQ(2, 33)
#define MORVANE_MALLINFO2 1 // counts the blocks mapped apart
#endif
#endif

namespace {

constexpr qint64 kReserve = qint64(64) << 20;
constexpr std::size_t kRecord = 300; // about a chapter record with its texts

// The mappings of this process that ask for large pages.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> LargePageRanges()
{
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> ranges;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    std::pair<std::uintptr_t, std::uintptr_t> current{0, 0};
    while (std::getline(smaps, line)) {
        const auto dash = line.find('-');
        if (dash != std::string::npos && dash > 0 && line.find(' ') > dash && line.find(':') > line.find(' ')) {
            current = {std::stoull(line.substr(0, dash), nullptr, 16),
                       std::stoull(line.substr(dash + 1, line.find(' ') - dash - 1), nullptr, 16)};
        } else if (line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            for (std::string f; flags >> f;)
                if (f == "hg")
                    ranges.push_back(current);
        }
    }
    return ranges;
}

bool CanTest()
{
#if defined(__GLIBC__) && !defined(MORVANE_OWN_MALLOC)
    return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
#else
    return false;
#endif
}

std::uintptr_t Break() { return reinterpret_cast<std::uintptr_t>(sbrk(0)); }

// Where the allocator puts a block depends on the whole history of the process: the blocks earlier
// tests freed, and the thresholds glibc raised when they freed large ones. Each check runs in a
// fresh process of its own (as when its test runs alone) and says what it found when it fails.
template <class Check>
void InFreshProcess(Check check)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string failure = check();
            std::fputs(failure.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Half the reserve in records, built under it; empty, or what lies outside the large pages.
std::string BuildUnderAReserve(std::vector<void *> &records)
{
    const std::size_t count = std::size_t(kReserve / 2) / kRecord;
    records.reserve(count);
    {
        const THeapReserve room(kReserve);
        for (std::size_t i = 0; i < count; ++i)
            records.push_back(std::malloc(kRecord));
    }
    const auto ranges = LargePageRanges();
    std::size_t inLarge = 0;
    for (void *p : records) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        for (const auto &r : ranges)
            if (at >= r.first && at < r.second) {
                ++inLarge;
                break;
            }
    }
    // Only the stretch up to the first whole large page lies outside.
    if (inLarge < count * 9 / 10)
        return std::to_string(inLarge) + " of " + std::to_string(count) + " records in large pages\n";
    return {};
}

TEST(ProgramHeap, RecordsBuiltUnderAReserveLieInLargePages)
{
    if (!CanTest())
        GTEST_SKIP() << "needs glibc's allocator and transparent huge pages";
    InFreshProcess([]() -> std::string {
        std::vector<void *> records;
        std::string failure = BuildUnderAReserve(records);

        // The room ends with the reserve: freed, the records give the heap back.
        const std::uintptr_t withRecords = Break();
        for (void *p : records)
            std::free(p);
        const std::uintptr_t freed = Break();
        if (freed >= withRecords - std::uintptr_t(kReserve / 4))
            failure += "freed, the records gave back " + std::to_string(freed < withRecords ? withRecords - freed : 0)
                       + " bytes of the heap\n";
        return failure;
    });
}

// A tool run's worker builds mkvextract's document on a thread of its own: once the program's heap
// is set up, its records take the same room in large pages as the window's thread.
TEST(ProgramHeap, AWorkerThreadBuildsInTheReserveToo)
{
    if (!CanTest())
        GTEST_SKIP() << "needs glibc's allocator and transparent huge pages";
    InFreshProcess([]() -> std::string {
        PrepareProgramHeap();
        std::vector<void *> records;
        std::string failure;
        std::thread worker([&] { failure = BuildUnderAReserve(records); });
        worker.join();
        for (void *p : records)
            std::free(p);
        return failure;
    });
}

// The reserve takes its block from the heap by switching off the separate mappings for that one
// call: afterwards, and while the reserve still stands, a block larger than the heap's free room
// is mapped apart again (it would otherwise grow the heap, and its memory stay with the process
// until everything above it is freed).
TEST(ProgramHeap, LargeBlocksAreMappedApartAroundAReserve)
{
#if defined(MORVANE_MALLINFO2)
    InFreshProcess([]() -> std::string {
        // Larger than the room at the heap's top, which a request takes first.
        constexpr std::size_t kLarge = std::size_t(4 * kReserve);
        auto mappedApart = [] {
            const std::size_t before = mallinfo2().hblks;
            void *block = std::malloc(kLarge);
            const std::size_t during = mallinfo2().hblks;
            std::free(block);
            return block && during == before + 1;
        };
        std::string failure;
        {
            const std::uintptr_t before = Break();
            const THeapReserve room(kReserve);
            if (Break() < before + std::uintptr_t(kReserve / 2))
                return "the reserve did not take its block from the heap\n";
            if (!mappedApart())
                failure += "not mapped apart while the reserve stands\n";
        }
        if (!mappedApart())
            failure += "not mapped apart after the reserve\n";
        return failure;
    });
#else
    GTEST_SKIP() << "needs glibc's allocator (2.33 or later, for mallinfo2)";
#endif
}

} // namespace
