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

namespace halvolauncher::platform::memory {

// Blocks of at least this size are mapped from the OS and unmapped on free.
inline constexpr int kLargeBlockBytes = 256 * 1024;
// At most this many allocator arenas serve all threads.
inline constexpr int kMaxArenas = 2;

// Applies the settings above. Call once, early in main, before other threads start.
void tune_for_large_buffers();

// Hands the free memory of every arena back to the OS: after a job that built and dropped a
// great many small blocks (a large manifest's records), which stay resident otherwise.
void return_free_memory();

}  // namespace halvolauncher::platform::memory
