#pragma once

// Process-wide allocator settings for the launcher's workload.
//
// Downloads move data through large buffers (transfer blocks, chunks of up to 4 MiB, decoded
// segments) on many threads of the blocking pool. By default glibc raises its mmap threshold
// after the first large free, after which such buffers come from per-thread arenas and stay
// there when freed: with a pool of long-lived threads the process keeps the peak of every
// thread's arena. A fixed threshold keeps large blocks mapped straight from the OS and returned
// on free.
//
// Each thread that allocates would also get an arena of its own (up to eight per core), whose
// first pages stay resident for the life of the thread even when the thread is idle, as the
// launcher's are almost all day. Small allocations share a few arenas instead.
//
// Sharing an arena, the UI thread would also inherit the work of other threads' frees: glibc
// keeps freed small blocks unmerged ("fastbins") until an allocation of 1 KiB or more in the
// arena merges all of them at once, which after a large manifest's records (millions of blocks)
// took the UI thread's next such allocation 270-470 ms. Without fastbins each free merges its
// block with its free neighbours on the freeing thread, a few steps per free.

namespace halvolauncher::platform::memory {

// Blocks of at least this size are mapped from the OS and unmapped on free.
inline constexpr int kLargeBlockBytes = 256 * 1024;
// At most this many allocator arenas serve all threads.
inline constexpr int kMaxArenas = 2;

// Applies the settings above. Call once, early in main, before other threads start.
void tune_for_large_buffers();

// Hands the free memory of every arena back to the OS: after a job that built and dropped a
// great many small blocks (a large manifest's records), which stay resident otherwise. Holds
// each arena while it walks that arena's free blocks (tens of milliseconds after a
// 300,000-file manifest): other threads' allocations in it wait meanwhile.
void return_free_memory();

// Sorts the blocks freed into the calling thread's arena that glibc has not yet put in its bins.
// glibc leaves that to the arena's next allocations, each of which sorts up to 10,000 of them:
// after the frees of a large manifest's records the next thread to allocate there (the UI
// thread, when it shares the arena) would spend tens of milliseconds on it. Call it on the
// thread that made and dropped such blocks, right after dropping them; it sorts them in steps of
// one allocation each (the arena is held for one step at a time) until an allocation finds
// nothing left to sort. Blocking: tens of milliseconds after a 300,000-file manifest, microseconds
// when nothing is left.
void settle_freed_blocks();

}  // namespace halvolauncher::platform::memory
