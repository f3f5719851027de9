#pragma once

// Hand-offs that ThreadSanitizer cannot see. A library built without it (Qt's event queue, GLib's
// main contexts, oneTBB's scheduler) orders two threads with locks and atomics of its own, which
// the race detector does not record. `tsan::release(at)` on the handing thread before the
// hand-off and `tsan::acquire(at)` on the receiving thread before it touches what was handed over
// tell it that everything the first thread did before the release happens before what the second
// does after the acquire. `at` is any address both sides know (the handed-over object). No-ops in
// builds without ThreadSanitizer.

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
// In the runtime, not in GCC 12's header: the calling thread's reads and writes go unrecorded.
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
// The runtime's hook for a close(2) it does not intercept itself.
extern "C" void __sanitizer_syscall_pre_impl_close(long fd);
#endif

namespace halvolauncher::base::tsan {

inline void release([[maybe_unused]] const void* at) noexcept {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(at));
#endif
}

inline void acquire([[maybe_unused]] const void* at) noexcept {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(at));
#endif
}

// A descriptor that a library built without ThreadSanitizer will close: its close() goes
// unrecorded, so when another thread's open() later gets the same number, the race detector takes
// that for a race with our earlier reads and writes on the descriptor, ordered before the library's
// close only by the kernel. Called at our last use, while the descriptor is still open (no other
// file can hold its number yet), it records the close there.
inline void closing_descriptor([[maybe_unused]] int fd) noexcept {
#if defined(__SANITIZE_THREAD__)
  __sanitizer_syscall_pre_impl_close(fd);
#endif
}

// While it lives, this thread's reads and writes go unrecorded: for a library's own structures
// that our inlined copy of its templates fills and the library hands over under its own lock.
class IgnoreAccesses {
 public:
  IgnoreAccesses() noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_begin();
#endif
  }
  ~IgnoreAccesses() {
#if defined(__SANITIZE_THREAD__)
    __tsan_ignore_thread_end();
#endif
  }
  IgnoreAccesses(const IgnoreAccesses&) = delete;
  IgnoreAccesses& operator=(const IgnoreAccesses&) = delete;
};

}  // namespace halvolauncher::base::tsan
