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
// used need not stay counted against the program.
void release_free_memory();

}  // namespace vigilor
