/*
 * Hands unused heap memory back to the system on glibc builds.
 */
#include "foundation/free_heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vusk {

void releaseFreeHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace vusk
