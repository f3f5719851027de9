#include "platform/memory.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <malloc.h>

namespace halvolauncher::platform::memory {
namespace {

// Sorting 10,000 freed blocks (glibc's most per allocation) takes well over this even when they
// lie in order in memory and the walk hits the cache (some 20 to 60 us): an allocation under it
// found the unsorted list (nearly) empty. A drained allocation that runs slower (a page fault, a
// preemption) only costs one more round.
constexpr auto kDrainedAllocation = std::chrono::microseconds(8);
// A bound on the allocations of one settling: 4,096 x 10,000 blocks.
constexpr std::size_t kMaxSettleRounds = 4096;
// Above every small bin and, for every round, below the mmap threshold; each round's size is a
// new one, so that no block freed by an earlier round fits it exactly (an exact fit ends the
// sorting at once).
constexpr std::size_t kSettleBlockBytes = 128 * 1024;
constexpr std::size_t kSettleStepBytes = 16;
static_assert(kSettleBlockBytes + kMaxSettleRounds * kSettleStepBytes <
              static_cast<std::size_t>(kLargeBlockBytes));

}  // namespace

void tune_for_large_buffers() {
  // Setting the threshold explicitly also turns off glibc's dynamic adjustment of it.
  ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  ::mallopt(M_ARENA_MAX, kMaxArenas);
  ::mallopt(M_MXFAST, 0);
}

void return_free_memory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // A sanitizer's allocator owns every block: glibc's arenas hold nothing to hand back, and
  // their lazy set-up, which a first trim runs, races when two threads trim at once.
#else
  ::malloc_trim(0);
#endif
}

void settle_freed_blocks() {
  // Each round's block is held until its batch of 32 ends: address space only, of which just the
  // pages of the block headers are touched. The sizes grow every round, so no block freed by an
  // earlier batch fits a later round exactly. Two quick allocations in a row end the settling.
  constexpr std::size_t kBatch = 32;
  std::array<void*, kBatch> held{};
  int quick = 0;
  for (std::size_t round = 0; round < kMaxSettleRounds && quick < 2; ++round) {
    const std::size_t slot = round % kBatch;
    const auto start = std::chrono::steady_clock::now();
    held[slot] = std::malloc(kSettleBlockBytes + round * kSettleStepBytes);
    quick = std::chrono::steady_clock::now() - start < kDrainedAllocation ? quick + 1 : 0;
    if (slot + 1 == kBatch)
      for (void*& block : held) std::free(std::exchange(block, nullptr));
  }
  for (void* block : held) std::free(block);
}

}  // namespace halvolauncher::platform::memory
