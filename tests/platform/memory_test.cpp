// The allocator settings of the launcher's process: many threads share at most the capped number
// of arenas, freed small blocks are merged by the thread that frees them (none waits in a
// fastbin for another thread's allocation to merge it), the blocks a thread freed are sorted on
// that thread when it settles them, and freed small blocks pinned below a live one leave the
// resident set once the free memory is handed back.
#include "platform/memory.h"

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

namespace pm = halvolauncher::platform::memory;

namespace {

// The process's resident set in bytes.
long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// glibc's report of its arenas (malloc_info's XML); empty when it cannot be had.
std::string malloc_report() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (out == nullptr) return {};
  ::malloc_info(0, out);
  std::fclose(out);
  std::string xml(text, size);
  std::free(text);
  return xml;
}

// The number of arenas glibc reports.
int arena_count() {
  const std::string xml = malloc_report();
  if (xml.empty()) return -1;
  int count = 0;
  for (auto at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1))
    ++count;
  return count;
}

// The freed blocks glibc has not yet sorted into its bins, summed over the arenas.
long unsorted_blocks() {
  const std::string xml = malloc_report();
  if (xml.empty()) return -1;
  long count = 0;
  constexpr std::string_view kCount = "count=\"";
  for (auto at = xml.find("<unsorted "); at != std::string::npos;
       at = xml.find("<unsorted ", at + 1)) {
    const auto value = xml.find(kCount, at);
    if (value == std::string::npos) return -1;
    count += std::strtol(xml.c_str() + value + kCount.size(), nullptr, 10);
  }
  return count;
}

// Frees every other one of `pairs` pairs of small blocks on this thread: the freed ones have a
// live neighbour on each side, so none merges with another. The live ones are returned.
std::vector<void*> free_every_other(std::size_t pairs, std::size_t bytes) {
  std::vector<void*> freed;
  std::vector<void*> live;
  freed.reserve(pairs);
  live.reserve(pairs);
  for (std::size_t i = 0; i < pairs; ++i) {
    freed.push_back(std::malloc(bytes));
    live.push_back(std::malloc(bytes));
  }
  for (void* block : freed) std::free(block);
  return live;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif

// Runs first in this program, before any other test has started a thread (the cap applies to
// arenas made after it is set).
TEST(Memory, ManyAllocatingThreadsShareTheCappedArenas) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer replaces the allocator";
  pm::tune_for_large_buffers();
  constexpr int kThreads = 12;
  // Every thread holds a block until all have allocated, so none hands its arena to another.
  std::barrier all_allocated(kThreads + 1);
  std::barrier counted(kThreads + 1);
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&] {
      std::vector<char*> blocks;
      for (int b = 0; b < 64; ++b) blocks.push_back(static_cast<char*>(std::malloc(1024)));
      all_allocated.arrive_and_wait();
      counted.arrive_and_wait();
      for (char* block : blocks) std::free(block);
    });
  all_allocated.arrive_and_wait();
  const int arenas = arena_count();
  counted.arrive_and_wait();
  threads.clear();
  EXPECT_GE(arenas, 1);
  EXPECT_LE(arenas, pm::kMaxArenas);
}

TEST(Memory, FreedSmallBlocksWaitInNoFastbin) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer replaces the allocator";
  pm::tune_for_large_buffers();
  std::vector<void*> live;
  std::jthread([&] { live = free_every_other(4096, 48); }).join();
  const std::size_t in_fastbins = ::mallinfo2().fsmblks;
  for (void* block : live) std::free(block);
  EXPECT_EQ(in_fastbins, 0u);
}

TEST(Memory, SettlingSortsTheBlocksTheThreadFreed) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer replaces the allocator";
  pm::tune_for_large_buffers();
  constexpr std::size_t kPairs = 200'000;
  std::vector<void*> live;
  long before = 0;
  long after = 0;
  std::jthread([&] {
    live = free_every_other(kPairs, 48);
    before = unsorted_blocks();
    pm::settle_freed_blocks();
    after = unsorted_blocks();
  }).join();
  for (void* block : live) std::free(block);
  // Reading the figures allocates too, which sorts up to 10,000 blocks per allocation.
  EXPECT_GE(before, static_cast<long>(kPairs / 2));
  EXPECT_GE(after, 0);
  EXPECT_LE(after, 1000) << "before " << before;
}

TEST(Memory, FreedBlocksBelowALiveOneLeaveTheResidentSet) {
  if (!kOwnAllocator) GTEST_SKIP() << "the sanitizer replaces the allocator";
  pm::tune_for_large_buffers();
  // 48 MB of small blocks (as a parsed answer's tree) of which the last one stays: the heap's top
  // cannot shrink below it, so the freed blocks stay resident unless handed back.
  constexpr std::size_t kBlocks = 24 * 1024;
  constexpr std::size_t kBlockBytes = 2048;
  std::vector<char*> blocks;
  blocks.reserve(kBlocks);
  for (std::size_t i = 0; i < kBlocks; ++i) {
    auto* block = static_cast<char*>(std::malloc(kBlockBytes));
    ASSERT_NE(block, nullptr);
    for (std::size_t at = 0; at < kBlockBytes; at += 512) block[at] = 1;
    blocks.push_back(block);
  }
  char* pin = blocks.back();
  blocks.pop_back();
  for (char* block : blocks) std::free(block);
  const long before = resident_bytes();

  pm::return_free_memory();
  const long after = resident_bytes();
  std::free(pin);
  EXPECT_GE(before - after, static_cast<long>(kBlocks * kBlockBytes / 2))
      << "resident before " << before << " B, after " << after << " B";
}

}  // namespace
