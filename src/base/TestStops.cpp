#include "TestStops.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

void StopHereForTests(const char *step)
{
    static const char *const wanted = std::getenv("MORVANE_STOP_AT");
    static bool done = false; // once: a step reached again goes on
    if (wanted && !done && std::strcmp(wanted, step) == 0) {
        done = true;
        std::raise(SIGSTOP);
    }
}
