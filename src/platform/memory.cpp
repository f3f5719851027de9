#include "platform/memory.h"

#include <malloc.h>

namespace halvolauncher::platform::memory {

void tune_for_large_buffers() {
  // Setting the threshold explicitly also turns off glibc's dynamic adjustment of it.
  ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  ::mallopt(M_ARENA_MAX, kMaxArenas);
}

void return_free_memory() { ::malloc_trim(0); }

}  // namespace halvolauncher::platform::memory
