#pragma once

// LeakSanitizer suppressions for a program whose leak check goes without the thread-local roots
// (use_tls=0): the blocks GLib keeps for a thread then look lost (its GThread record, its private
// values), each named by the whole name of the GLib function that makes it. A slice of ours is
// never named: a 4 KiB g_slice_alloc of ours lost is reported (tests/programs/lsan_probe.cpp's
// "leak-slice", run with these entries). Kept in tests/lsan.supp too, since the build lists the
// tests without that file.

namespace halvotest {

inline constexpr const char* kGlibThreadBlockSuppressions =
    "leak:^g_private_set_alloc0$\n"
    "leak:^g_thread_self$\n";

}  // namespace halvotest
