#pragma once

namespace vusk {

// Returns the allocator's free pages to the system (glibc's malloc_trim; nothing elsewhere).
// Memory a worker thread freed stays in that thread's arena until then.
void releaseFreeHeap();

}  // namespace vusk
