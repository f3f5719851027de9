#pragma once

// The download engine: carries out a plan into the staging folder. Whole files are downloaded
// (resuming their raw ".part" file with a Range request), decrypted, decompressed and hashed
// before their final rename; chunked files are assembled from local and fetched chunks; changed
// files are patched in place. Small whole files run several at a time beside the larger files,
// which run two at a time. Pause and cancel come through the job control, checked before each
// file and inside every transfer; a stalled transfer ends by the client's stall time-out.
//
// Everything here blocks its thread (run it on the blocking pool). The progress callback is
// called on the engine's worker threads, one call at a time; the outcome is the one ending of
// the attempt.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "core/content_api.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/decode.h"
#include "core/downloader/plan.h"
#include "core/http.h"
#include "core/job.h"
#include "core/runtime.h"

namespace halvolauncher::core::downloader {

inline constexpr std::string_view kUrlRejectedText = "URL de download expirada ou recusada";

// Records: phase, bytes done and total of the whole attempt; the detail names the file, its
// place in the plan, the rates and (while downloading) the remaining seconds.
using ProgressCallback = job::ProgressFn;

// Bytes per second over the last 1.5 s. Pieces that arrive within a few milliseconds of each
// other share one sample, and the window's sum is kept as samples come and go, so that a rate
// costs the same at any transfer speed (it is read under the attempt's lock by every file).
class RateMeter {
 public:
  void add(std::uint64_t n);
  std::uint64_t rate();

 private:
  void drop_old(std::chrono::steady_clock::time_point now);
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples_;
  std::uint64_t sum_ = 0;
};

// The engine's settings of one download. Its helper work (streaming checks, parallel fetches)
// runs on the runtime's blocking pool.
class Downloader {
 public:
  // No total time-out; the stall time-out (default 30 s below 1 byte/s) always applies.
  explicit Downloader(runtime::Runtime& runtime, http::ClientOptions options = {});
  http::Client http;
  runtime::Runtime& runtime;
  // Fetches in flight while a chunked file is assembled.
  std::size_t chunk_fetches = 8;
};

// Where the objects of one download come from.
struct DownloadSource {
  std::optional<std::string> base_url;
  std::shared_ptr<content_api::UrlSigner> signer;  // takes precedence over base_url
  std::optional<content_crypto::ContentKey> content_key;
};

base::Result<std::string> resolve_object_url(const DownloadSource& source, const std::string& path);
base::Result<http::Headers> bearer_headers(std::string_view token);

// Copies installed files that will be patched into staging and points every destination there.
base::Result<std::vector<PlannedFile>> stage_plan(std::vector<PlannedFile> plan,
                                                  const std::filesystem::path& staging,
                                                  const std::filesystem::path& game);
// The object paths the engine may request for a planned file, in request order.
std::vector<std::string> object_paths(const PlannedFile& planned);

// Paused and cancelled end with kPausedText and kCancelledText ("Download delta cancelado pelo
// usuário" when the cancel stops a delta patch).
job::JobOutcome download_files(Downloader& downloader, const job::JobControl& control,
                               const DownloadSource& source, const std::vector<PlannedFile>& plan,
                               std::uint64_t bytes_total, const ProgressCallback& progress);

// ---- shared with the chunk paths (assembly, delta patch, chunk fetch) ----

// The counters of one download attempt, shared by the files that run at the same time: bytes
// done, the receive and write meters, and the progress callback, which is called under the lock
// so that records go out one at a time with a growing total.
class SharedProgress {
 public:
  SharedProgress(const ProgressCallback& progress, std::uint64_t bytes_total)
      : progress_(progress), bytes_total_(bytes_total) {}
  void received(std::uint64_t n, bool written);
  std::uint64_t receive_rate();
  std::uint64_t write_rate();
  // Moves one file's share of the bytes done from `reported` to `share`, then sends `p` with the
  // attempt's total (and the remaining seconds from it when `with_remaining`).
  void send(job::JobProgress p, std::uint64_t share, std::uint64_t& reported, bool with_remaining);

 private:
  std::mutex mu_;
  const ProgressCallback& progress_;
  std::uint64_t bytes_total_;
  std::uint64_t done_ = 0;
  RateMeter receive_;
  RateMeter write_;
};

// The state of one file of a download attempt.
struct EngineState {
  Downloader& downloader;
  const job::JobControl& control;
  const DownloadSource& source;
  SharedProgress& shared;
  std::uint64_t file_index = 0;
  std::uint64_t file_count = 0;
  // This file's share of the attempt's bytes done.
  std::uint64_t bytes_done = 0;
  std::uint64_t reported = 0;  // the share the last record counted
  // The ending of the stop that stop_requested() reported, when it did.
  std::optional<job::JobEnd> stopped_as;

  // A record of this file with its current share of the bytes done.
  void report(job::JobPhase phase, std::string file_name, std::uint64_t network, std::uint64_t disk,
              bool with_remaining);
  // The pause or cancel text when a stop was requested (pause first); notes its ending.
  std::optional<base::Error> stop_requested();
  // Notes a stop ending reported by a part of the attempt (a delta patch) and gives its error.
  base::Status stop_with(const job::JobOutcome& outcome);
};

struct FetchedChunk {
  content::FileChunk chunk;
  std::vector<std::uint8_t> data;
  bool downloaded = false;
  // Digest of `data` (lowercase hex), computed by the fetching thread; empty when the fetch
  // left it to the chunk assembly, which hashes each chunk in its pass over the whole file.
  std::string data_sha256;
};
struct LocalRange {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

base::Result<std::vector<std::uint8_t>> read_local_range(const std::filesystem::path& path,
                                                         std::uint64_t offset,
                                                         std::uint64_t length);
// Decrypts (with a key) and then Zstandard-decodes (".zst" names) a downloaded chunk object;
// at most `max_size` bytes come out.
base::Result<std::vector<std::uint8_t>> decode_fetched_chunk(
    const std::string& object_path, std::span<const std::uint8_t> bytes,
    const std::optional<content_crypto::ContentKey>& key, std::uint64_t max_size);
// The same with buffers the caller keeps: `plain` holds the decrypted object on the way, `out`
// gets the chunk. Their memory is reused, so a worker that decodes chunk after chunk does not map
// and fault in fresh buffers (and shoot down the other threads' TLB entries) for each one.
base::Status decode_fetched_chunk_into(const std::string& object_path,
                                       std::span<const std::uint8_t> bytes,
                                       const std::optional<content_crypto::ContentKey>& key,
                                       std::uint64_t max_size, std::vector<std::uint8_t>& plain,
                                       std::vector<std::uint8_t>& out);
base::Result<FetchedChunk> fetch_chunk(const content::FileChunk& chunk,
                                       const std::optional<LocalRange>& local,
                                       Downloader& downloader, const job::JobControl& control,
                                       const DownloadSource& source);

// Where a planned file is written: `dest` beneath the plan's folder (see PlannedFile::root).
FilePlace planned_place(const PlannedFile& planned);
// The engine's temporary names beside a destination: raw downloads, decoded output, assembly.
inline constexpr std::string_view kEngineSuffixes[] = {".dl.part", ".zst.part", ".part",
                                                       ".asm.part"};
// Refuses a planned file whose destination or a temporary name beside it is a link (or lies
// through one): it would be written through, or renamed into place instead of the file.
base::Status refuse_links(const PlannedFile& planned);
// Creates the destination's folders beneath the plan's folder, following no link.
base::Status make_parent_folders(const FilePlace& place);

// The chunk assembly of one Assemble file.
base::Status assemble_file(EngineState& state, const PlannedFile& planned);

}  // namespace halvolauncher::core::downloader
