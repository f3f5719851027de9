#pragma once

// The download engine: carries out a plan file by file into the staging folder. Whole files are
// downloaded (resuming their raw ".part" file with a Range request), decrypted, decompressed and
// hashed before their final rename; chunked files are assembled from local and fetched chunks;
// changed files are patched in place. Pause and cancel are shared flags checked between files and
// inside every transfer; a stalled transfer ends by the client's stall time-out.
//
// Everything here blocks its thread (run it on the blocking pool). The progress callback is
// called on the engine's thread; the result is the one terminal outcome of the attempt.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/content_api.h"
#include "core/content_crypto/hce1.h"
#include "core/downloader/plan.h"
#include "core/error.h"
#include "core/http.h"

namespace halvolauncher::core::downloader {

inline constexpr std::string_view kPausedText = "Download pausado pelo usuário";
inline constexpr std::string_view kCancelledText = "Download cancelado pelo usuário";
inline constexpr std::string_view kUrlRejectedText = "URL de download expirada ou recusada";

struct DownloadProgress {
  std::string phase;  // "downloading", "downloading_chunks", "decompressing", "verifying"
  std::string file_name;
  std::uint64_t file_index = 0;  // 1-based
  std::uint64_t file_count = 0;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t network_rate = 0;  // bytes per second
  std::uint64_t disk_rate = 0;
  std::optional<std::uint64_t> remaining_secs;
  float fraction = 0;
};
using ProgressCallback = std::function<void(DownloadProgress)>;

// Bytes per second over the last 1.5 s.
class RateMeter {
 public:
  void add(std::uint64_t n);
  std::uint64_t rate();

 private:
  void drop_old(std::chrono::steady_clock::time_point now);
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples_;
};

// One per download, shared with the pause and cancel actions.
class Downloader {
 public:
  // No total time-out; the stall time-out (default 30 s below 1 byte/s) always applies.
  explicit Downloader(http::ClientOptions options = {});
  http::Client http;
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  // Fetches in flight while a chunked file is assembled.
  std::size_t chunk_fetches = 8;
};

// Where the objects of one download come from.
struct DownloadSource {
  std::optional<std::string> base_url;
  std::shared_ptr<content_api::UrlSigner> signer;  // takes precedence over base_url
  std::optional<content_crypto::ContentKey> content_key;
};

Result<std::string> resolve_object_url(const DownloadSource& source, const std::string& path);
Result<http::Headers> bearer_headers(std::string_view token);

// Copies installed files that will be patched into staging and points every destination there.
Result<std::vector<PlannedFile>> stage_plan(std::vector<PlannedFile> plan,
                                            const std::filesystem::path& staging,
                                            const std::filesystem::path& game);
// The object paths the engine may request for a planned file, in request order.
std::vector<std::string> object_paths(const PlannedFile& planned);

Status download_files(Downloader& downloader, const DownloadSource& source,
                      const std::vector<PlannedFile>& plan, std::uint64_t bytes_total,
                      const ProgressCallback& progress);

// ---- shared with the chunk paths (assembly, delta patch, chunk fetch) ----

// The engine's running counters of one download attempt.
struct EngineState {
  Downloader& downloader;
  const DownloadSource& source;
  const ProgressCallback& progress;
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;
  std::uint64_t file_index = 0;
  std::uint64_t file_count = 0;
  RateMeter receive;
  RateMeter write;

  DownloadProgress record(std::string phase, std::string file_name, std::uint64_t network,
                          std::uint64_t disk, bool with_remaining, std::uint64_t done) const;
  void send(DownloadProgress p) const {
    if (progress) progress(std::move(p));
  }
  // The pause or cancel error when a flag is set (pause first).
  std::optional<Error> stop_requested() const;
};

struct FetchedChunk {
  content::FileChunk chunk;
  std::vector<std::uint8_t> data;
  bool downloaded = false;
  std::string data_sha256;  // digest of `data` (lowercase hex), computed by the fetching thread
};
struct LocalRange {
  std::filesystem::path path;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

Result<std::vector<std::uint8_t>> read_local_range(const std::filesystem::path& path,
                                                   std::uint64_t offset, std::uint64_t length);
// Decrypts (with a key) and then Zstandard-decodes (".zst" names) a downloaded chunk object;
// at most `max_size` bytes come out.
Result<std::vector<std::uint8_t>> decode_fetched_chunk(
    const std::string& object_path, std::span<const std::uint8_t> bytes,
    const std::optional<content_crypto::ContentKey>& key, std::uint64_t max_size);
Result<FetchedChunk> fetch_chunk(const content::FileChunk& chunk,
                                 const std::optional<LocalRange>& local, Downloader& downloader,
                                 const DownloadSource& source);

// The chunk assembly of one Assemble file.
Status assemble_file(EngineState& state, const PlannedFile& planned);

}  // namespace halvolauncher::core::downloader
