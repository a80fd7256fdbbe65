#include "memory.hpp"

#include <malloc.h>

namespace vigilor {

void release_free_memory() { malloc_trim(0); }

}  // namespace vigilor
