// The allocator settings of the launcher's process: many threads share at most the capped number
// of arenas, and freed small blocks pinned below a live one leave the resident set once the free
// memory is handed back.
#include "platform/memory.h"

#include <barrier>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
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

// The number of arenas glibc reports.
int arena_count() {
  char* text = nullptr;
  std::size_t size = 0;
  FILE* out = ::open_memstream(&text, &size);
  if (out == nullptr) return -1;
  ::malloc_info(0, out);
  std::fclose(out);
  const std::string xml(text, size);
  std::free(text);
  int count = 0;
  for (auto at = xml.find("<heap nr="); at != std::string::npos; at = xml.find("<heap nr=", at + 1))
    ++count;
  return count;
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
