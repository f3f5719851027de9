#include "core/downloader/verify.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>
#include <system_error>
#include <unordered_set>

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "base/tsan.h"
#include "core/content/hashing.h"
#include "core/content/marker.h"
#include "core/content/paths.h"
#include "core/content_crypto/digest.h"

namespace halvolauncher::core::downloader {

namespace fs = std::filesystem;

std::uint64_t bytes_to_transfer(const PlannedFile& p) {
  if (auto* patch = std::get_if<file_action::Patch>(&p.action)) return patch->bytes_to_fetch;
  if (auto* assemble = std::get_if<file_action::Assemble>(&p.action))
    return assemble->bytes_to_fetch;
  return content::transfer_size(p.file);
}

namespace {

// Length of the file at `p`, or none when it cannot be examined.
std::optional<std::uint64_t> file_length(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  if (ec) return std::nullopt;
  return n;
}

// Files of a chunked build are rebuilt from chunks; a file listed without chunks (smaller than
// the minimum chunk) has nothing to assemble from and takes the whole-file path.
bool assemblable(const content::GameManifest& m, const content::ManifestFile& f) {
  return m.chunking && f.chunks && !f.chunks->empty();
}

// The plan of one file, its place in the game folder taken over as the destination (a missing
// file has none: staging gives it its place). Held by pointer while the pass runs: a slot per
// manifest file costs one pointer.
using Planned = std::unique_ptr<PlannedFile>;
Planned planned(const content::ManifestFile& f, fs::path dest, FileAction action) {
  return std::make_unique<PlannedFile>(PlannedFile{f, std::move(dest), std::move(action)});
}
Planned assemble(const content::ManifestFile& f, const fs::path& local) {
  auto p = plan_assemble(f, local);
  return p ? std::make_unique<PlannedFile>(std::move(*p)) : nullptr;
}

// `local` is the file's checked place in the game folder.
Planned check_file(const content::GameManifest& m, fs::path local, const content::ManifestFile& f) {
  if (assemblable(m, f)) return assemble(f, local);
  auto length = file_length(local);
  if (!length) return planned(f, {}, file_action::Missing{});
  if (*length != f.size) return planned(f, std::move(local), file_action::Replace{});
  auto digest = content::file_sha256_hex(local);
  if (digest && content_crypto::digest_text_equal(digest->sha256, f.sha256)) return nullptr;
  if (f.chunks && !f.chunks->empty()) {
    auto check = content::plan_patch(f, local);
    // The whole file is known to differ: chunks that all match cannot repair it.
    if (check && !check->up_to_date && !check->missing_chunks.empty())
      return planned(f, std::move(local),
                     file_action::Patch{check->missing_chunks, check->bytes_to_fetch});
  }
  return planned(f, std::move(local), file_action::Replace{});
}

Planned quick_check(const content::GameManifest& m, fs::path local,
                    const content::ManifestFile& f) {
  auto length = file_length(local);
  if (assemblable(m, f)) {
    if (length && *length == f.size) return nullptr;
    return assemble(f, local);
  }
  if (!length) return planned(f, {}, file_action::Missing{});
  if (*length == f.size) return nullptr;
  if (f.chunks && !f.chunks->empty()) {
    auto check = content::plan_patch(f, local);
    if (!check) return planned(f, std::move(local), file_action::Replace{});
    if (check->up_to_date) return nullptr;
    return planned(f, std::move(local),
                   file_action::Patch{check->missing_chunks, check->bytes_to_fetch});
  }
  return planned(f, std::move(local), file_action::Replace{});
}

}  // namespace

std::optional<PlannedFile> plan_assemble(const content::ManifestFile& f, const fs::path& local) {
  std::optional<content::LocalChunkIndex> index;
  if (file_length(local)) {
    auto r = content::chunk_local_file(local);
    if (r) index = std::move(*r);
  }
  if (index && index->total_size == f.size &&
      content_crypto::digest_text_equal(index->file_sha256, f.sha256))
    return std::nullopt;
  auto map = index ? content::build_chunk_map(*index) : std::make_shared<const content::ChunkMap>();
  std::uint64_t bytes = 0;
  std::unordered_set<std::string> counted;
  if (f.chunks)
    for (const auto& c : *f.chunks) {
      if (map->contains(c.sha256) || !counted.insert(c.sha256).second) continue;
      bytes += content::transfer_size(c);
    }
  std::optional<fs::path> source;
  if (index) source = local;
  return PlannedFile{f, local, file_action::Assemble{source, map, bytes}};
}

VerifyReport verify_local_files(const content::GameManifest& m, const fs::path& game, bool deep,
                                const job::ProgressFn& progress, const job::JobControl& control) {
  const std::size_t n = m.files.size();
  auto report_file = [&](std::size_t done, const std::string& path) {
    if (!progress) return;
    job::JobProgress p{job::JobPhase::verifying, done, n, {}};
    p.detail.file_name = path;
    p.detail.file_index = done;
    p.detail.file_count = n;
    progress(p);
  };
  VerifyReport report;
  // Every file's place, joined safely: a path that would lead out of the game folder (through a
  // symbolic link there) refuses the whole pass before anything is read or planned.
  std::vector<fs::path> places(n);
  for (std::size_t i = 0; i < n; ++i) {
    auto place = content::safe_join(game, m.files[i].path);
    if (!place) {
      report.end = job::JobEnd::failed;
      report.error = place.error();
      return report;
    }
    places[i] = std::move(*place);
  }
  std::vector<Planned> results(n);
  auto installed = content::read_installed_version(game);
  if (installed && *installed == m.version && !deep) {
    for (std::size_t i = 0; i < n && !control.stop_requested(); ++i) {
      report_file(i + 1, m.files[i].path);
      results[i] = quick_check(m, std::move(places[i]), m.files[i]);
    }
  } else {
    // Largest files first, one task per file, each thread taking the next file when it is
    // free: the pass then lasts about as long as its largest file. Split ranges would leave the
    // largest files of a manifest to whichever thread got their range.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return m.files[a].size > m.files[b].size;
    });
    std::atomic<std::size_t> next{0}, done{0};
    const auto threads = std::min<std::size_t>(
        n, static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())));
    // One task per thread, each taking the next file while there is one.
    const auto task = [&](std::size_t) {
      struct Joined {
        const void* at;
        ~Joined() { base::tsan::release(at); }
      } joined{&done};
      for (std::size_t k; (k = next.fetch_add(1)) < n;) {
        if (control.stop_requested()) return;
        std::size_t i = order[k];
        results[i] = check_file(m, std::move(places[i]), m.files[i]);
        report_file(done.fetch_add(1) + 1, m.files[i].path);
      }
    };
    // TBB's scheduler orders its tasks with locks ThreadSanitizer does not see: what this
    // thread did before the loop happens before each task, and each task before the loop's end.
    // The hand-off is at the loop body's address, which oneTBB's tasks refer to (the loop over
    // an index copies no body) and which a task knows before it reads anything of this thread's:
    // an address of this pass's own, as one for every pass would order each pass's tasks after
    // what every other pass's thread did before its own loop.
    struct Body {
      const decltype(task)& run;
      void operator()(std::size_t i) const {
        base::tsan::acquire(this);
        run(i);
      }
    } body{task};
    base::tsan::release(&body);
    tbb::parallel_for(std::size_t(0), threads, body, tbb::simple_partitioner());
    base::tsan::acquire(&done);
  }
  if (control.stop_requested()) {
    report.end = control.stop_end();
    return report;
  }
  places = {};
  report.planned.reserve(static_cast<std::size_t>(
      std::ranges::count_if(results, [](const Planned& r) { return r != nullptr; })));
  for (auto& r : results) {
    if (!r) {
      ++report.up_to_date_count;
      continue;
    }
    report.bytes_to_fetch += bytes_to_transfer(*r);
    report.planned.push_back(std::move(*r));
    r.reset();
  }
  std::error_code ec;
  if (report.planned.empty() && fs::is_directory(game, ec))
    content::write_installed_marker(game, m.version);
  return report;
}

}  // namespace halvolauncher::core::downloader
