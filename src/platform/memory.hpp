#pragma once
// The process's memory as the system sees it.

namespace vigilor {

// Settles how the allocator keeps freed memory, once at start-up before any thread. The
// program runs for hours with hundreds of lookup threads that take and free memory of every
// size. Left to itself, glibc raises its thresholds after the first large block (a save
// of the pilots file, a large answer) and then keeps that much free memory at the top of
// every thread arena, where trimming never reaches; the resident size creeps up over a
// long session. Fixed thresholds hand large blocks and an arena's free top back at once,
// and a few arenas are plenty for threads that mostly wait on the network.
void settle_allocator();

// Hands the memory the allocator kept after the program freed it back to the system. A
// paste of a large Local runs hundreds of lookups at once; once they are done, what they
// used need not stay counted against the program. It is the job pool's idle hook, so it runs
// on the pool thread whose job was the last, never on the frame thread. bench/trim_figures
// measures it: after bursts of 3,000 paste-sized jobs the program keeps a third or less of the
// resident size it keeps without it (13 MB against 36 to 53 MB after three bursts); the trim
// takes some tens of milliseconds after such a burst (20 to 160 ms measured), about 1 ms after
// a small job with little to give back, and a thread allocating meanwhile was not held up.
void release_free_memory();

}  // namespace vigilor
