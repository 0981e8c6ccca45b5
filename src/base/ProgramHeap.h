#pragma once
// The heap the program runs on. A fresh page costs the kernel a fault on first touch (tens of
// microseconds on a virtual machine), and loading a large chapter or tags file builds tens of
// megabytes of small records: the heap is grown in large steps that ask for large pages, where
// the system gives them on request (transparent huge pages "madvise"; with "always" it has them
// anyway, with "never" nothing changes). Both calls are hints: without glibc they do nothing.
#include <QtGlobal>

// At the start of the program, before anything allocates much (building the window fills some
// megabytes) and before a second thread starts: the heap grows 32 MB at a time and keeps that much
// when memory is freed; the first step asks for large pages; every thread allocates from it.
void PrepareProgramHeap();

// While it lives, before and while a reader builds about bytes of small records on this
// thread: room for them at the heap's top, in large pages, kept there until the records take it.
// Does nothing below a few megabytes, or on a thread whose allocations do not come from the main
// heap. Afterwards the heap gives back what the records left unused as it did before.
class THeapReserve
{
public:
    explicit THeapReserve(qint64 bytes);
    ~THeapReserve();
    THeapReserve(const THeapReserve &) = delete;
    THeapReserve &operator=(const THeapReserve &) = delete;

private:
    bool m_padded = false;
};
