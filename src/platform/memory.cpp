#include "memory.hpp"

#include <malloc.h>

namespace vigilor {

namespace {

constexpr int OWN_MAPPING_FROM = 256 * 1024;  // blocks this large get a mapping of their own
constexpr int TRIM_PAST = 1024 * 1024;        // free memory at an arena's top beyond this goes back
constexpr int ARENAS = 4;

}  // namespace

void settle_allocator() {
    mallopt(M_MMAP_THRESHOLD, OWN_MAPPING_FROM);
    mallopt(M_TRIM_THRESHOLD, TRIM_PAST);
    mallopt(M_ARENA_MAX, ARENAS);
}

void release_free_memory() { malloc_trim(0); }

}  // namespace vigilor
