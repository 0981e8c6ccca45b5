// Every benchmark runs on the heap the program sets up at its start: how the heap grows, keeps
// and merges freed memory is part of what a large load costs.
#include "base/ProgramHeap.h"

namespace {
const bool g_programHeap = (PrepareProgramHeap(), true);
} // namespace
