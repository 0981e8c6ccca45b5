#include "langtags/LanguageTablesPreload.h"

#include "langtags/LanguageTags.h"

#include <QCoreApplication>

#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::mutex g_preloadMutex;
std::thread g_thread;

// The reading uses Qt's resources, which must still be there: a program that ends while it
// runs waits for it as its application object goes, before Qt's own teardown.
void JoinPreload()
{
    const std::lock_guard<std::mutex> lock(g_preloadMutex);
    if (g_thread.joinable())
        g_thread.join();
}

// For a program without an application object.
struct TJoinAtExit
{
    ~TJoinAtExit() { JoinPreload(); }
};

} // namespace

void PreloadLanguageTables()
{
    static std::once_flag once;
    std::call_once(once, [] {
        static TJoinAtExit joinAtExit;
        const std::lock_guard<std::mutex> lock(g_preloadMutex);
        try {
            g_thread = std::thread([] { LanguageTable(); });
        } catch (const std::system_error &) {
            return; // no thread to be had: the tables are read on first use
        }
        qAddPostRoutine(JoinPreload);
    });
}
