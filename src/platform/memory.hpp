#pragma once
// The process's memory as the system sees it.

namespace vigilor {

// Hands the memory the allocator kept after the program freed it back to the system. A
// paste of a large Local runs hundreds of lookups at once; once they are done, what they
// used need not stay counted against the program.
void release_free_memory();

}  // namespace vigilor
