// The status check of a game whose manifest lists a great many files (default 300,000, about
// 190 bytes of manifest each: 57 MB of text), against an empty game folder, so that every file is
// planned: the manifest read and the check as the library runs them, on the blocking pool's side.
//   manifest_status_bench [FILES]
// Prints, per manifest file: the heap the read manifest and the check's result hold, the peak
// resident memory of read and check above the start (VmHWM, reset after the text is made), what
// stays resident once the result is gone; the check's time; and the progress records it hands
// out (each one a post to the UI thread in the launcher), then
// "manifest_status_bench: ratio <held per file / 1024 bytes> (target <= 1)"; exit 0 when the
// memory target is met and the records stay within one per 50 ms of the check plus the last.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>

#include "bench_support.h"
#include "core/content/records.h"
#include "core/installer/status.h"
#include "manifest_bench_data.h"
#include "platform/memory.h"

namespace hl = halvolauncher;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// VmHWM in bytes; writing "5" to clear_refs resets it to the current RSS.
double peak_bytes() {
  std::ifstream in("/proc/self/status");
  std::string key;
  while (in >> key) {
    if (key == "VmHWM:") {
      long kb = 0;
      in >> kb;
      return static_cast<double>(kb) * 1024.0;
    }
    in.ignore(1 << 12, '\n');
  }
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double heap_bytes() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

}  // namespace

int main(int argc, char** argv) {
  // The launcher's allocator settings.
  hl::platform::memory::tune_for_large_buffers();
  const std::size_t n = halvobench::file_count(argc, argv);
  const fs::path root =
      fs::temp_directory_path() / ("manifest_status_bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "game");
  fs::create_directories(root / "staging");

  std::string text = halvobench::manifest_text(n);
  malloc_trim(0);
  const double heap0 = heap_bytes();
  const double rss0 = halvobench::rss_mib() * 1048576.0;
  reset_peak();

  const auto t0 = Clock::now();
  auto manifest = hl::core::content::read_manifest(text);
  if (!manifest) {
    std::fprintf(stderr, "manifest: %s\n", manifest.error().chain().c_str());
    return 1;
  }
  const auto t1 = Clock::now();
  const double heap_manifest = heap_bytes() - heap0;
  const double read_peak = peak_bytes() - rss0;
  std::atomic<std::size_t> records{0};
  auto status = hl::core::installer::check_status(
      hl::core::GameId("big-game"), std::move(*manifest),
      hl::core::installer::ManifestSource::public_manifest, root / "game", root / "staging", false,
      [&](const hl::core::job::JobProgress&) { ++records; });
  const auto t2 = Clock::now();
  if (!status) {
    std::fprintf(stderr, "check: %s\n", status.error().chain().c_str());
    return 1;
  }
  const double held = heap_bytes() - heap0;
  const double peak = peak_bytes() - rss0;
  const std::size_t planned = status->plan->size();
  status = hl::base::fail("dropped");
  malloc_trim(0);
  const double after = halvobench::rss_mib() * 1048576.0 - rss0;
  fs::remove_all(root);

  const double read_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
  const double check_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
  const double per = static_cast<double>(n);
  std::printf("%zu files, %.1f MB of manifest text, %zu planned\n", n,
              static_cast<double>(text.size()) / 1e6, planned);
  std::printf("  %-48s %9.0f bytes per file\n", "heap held by the read manifest",
              heap_manifest / per);
  std::printf("  %-48s %9.0f bytes per file (%.0f MiB)\n", "heap held by the check's result",
              held / per, held / 1048576.0);
  std::printf("  %-48s %9.0f bytes per file (%.0f MiB)\n", "peak resident of the read",
              read_peak / per, read_peak / 1048576.0);
  std::printf("  %-48s %9.0f bytes per file (%.0f MiB)\n", "peak resident of read and check",
              peak / per, peak / 1048576.0);
  std::printf("  %-48s %9.1f MiB\n", "resident above the start after the result",
              after / 1048576.0);
  std::printf("  %-48s %9.1f ms\n", "manifest read", read_ms);
  std::printf("  %-48s %9.1f ms\n", "status check", check_ms);
  const double allowed_records = check_ms / 50.0 + 2;
  std::printf("  %-48s %9zu (allowed %.0f)\n", "progress records", records.load(), allowed_records);
  const double ratio = held / per / 1024.0;
  const bool records_ok = static_cast<double>(records.load()) <= allowed_records;
  if (!records_ok) std::printf("too many progress records\n");
  return halvobench::report_ratio("manifest_status_bench", ratio, "<=", 1.0, !records_ok);
}
