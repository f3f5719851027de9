/*
 * Fetches images by address through a file cache. fetch checks the address, answers from a recent
 * enough cache file, and otherwise downloads, checks status and size, stores the bytes and returns
 * them. The cache keeps no index: a file's name comes from the address, and its write time serves
 * as its age for both the freshness test and prune_cache. fetch does not prune, so the caller must
 * run prune_cache to bound the directory.
 */
#include "core/remote_image.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "core/content_crypto/digest.h"
#include "core/encoding.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"

namespace halvolauncher::core::remote_image {

namespace fs = std::filesystem;

namespace {

bool has_allowed_shape(std::string_view url) {
  return url.size() >= kMinUrlBytes && url.size() <= kMaxUrlBytes &&
         !text::contains_white_space(url);
}

// The host of an "http://" address: up to the port, path, query or fragment; brackets kept.
std::string_view http_host(std::string_view url) {
  std::string_view rest = url.substr(7);
  if (rest.starts_with("[")) {
    auto close = rest.find(']');
    return close == std::string_view::npos ? std::string_view() : rest.substr(0, close + 1);
  }
  return rest.substr(0, rest.find_first_of(":/?#"));
}

std::optional<std::uint64_t> declared_length(const http::Response& response) {
  auto value = response.headers.get("content-length");
  if (!value) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  // The whole value must be a number that fits 64 bits: "12x", an empty value or an overflow
  // counts as undeclared, which leaves the limit to max_body_bytes.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool is_fresh(const fs::path& path) {
  std::error_code ec;
  auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  auto now = fs::file_time_type::clock::now();
  // A write time in the future, as after the clock is set back, counts as stale; the negative age
  // would otherwise pass the test below.
  if (now < written) return false;
  return now - written < kFreshness;
}

// Best effort: a failure here is dropped, so fetch still returns the image it downloaded.
void store(const fs::path& dir, const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return;
  // Each store writes its own uniquely named temporary file, so overlapping fetches of one
  // address never interleave their bytes; the last rename wins.
  (void)platform::atomic_file::write_atomic(file, bytes, 0644);
}

}  // namespace

bool is_allowed_url(std::string_view url) {
  return has_allowed_shape(url) && url.starts_with("https://");
}

bool is_loopback_http_url(std::string_view url) {
  return has_allowed_shape(url) && url.starts_with("http://") &&
         http::is_loopback_host(http_host(url));
}

fs::path cache_dir() {
  if (auto dirs = platform::dirs::program()) return dirs->cache_dir / "images";
  return platform::dirs::temp() / "halvolauncher-images";
}

// Hashing keeps the address's slashes and length out of the file name. Addresses that differ only
// in their query get separate files.
fs::path cache_file_path(const fs::path& dir, std::string_view url) {
  content_crypto::Sha256 sha;
  sha.update(url.data(), url.size());
  auto digest = sha.finish();
  return dir / encoding::to_hex(digest);
}

http::ClientOptions client_options() {
  http::ClientOptions options;
  options.total_timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kHttpTimeout);
  options.max_body_bytes = kMaxDownloadBytes;
  return options;
}

Result<std::string> fetch(const http::Client& client, std::string_view url,
                          const FetchOptions& options) {
  if (!is_allowed_url(url) && !(options.allow_loopback_http && is_loopback_http_url(url)))
    return fail(texts::not_allowed);

  const fs::path file = cache_file_path(options.cache_dir, url);
  auto cached = read_file(file);
  if (cached && is_fresh(file)) return std::move(*cached);

  http::Request request;
  request.url = std::string(url);
  request.max_body_bytes = kMaxDownloadBytes;
  auto response = client.send(std::move(request));
  if (!response) return fail(texts::download_failed, response.error());
  if (!response->success()) return fail("HTTP " + http::status_text(response->status));
  // Tested before the body, so a declared oversize is reported as too large even if the body
  // itself failed.
  if (auto length = declared_length(*response); length && *length > kMaxDownloadBytes)
    return fail(texts::too_large);
  if (!response->body) {
    // The client ends a body that outgrows max_body_bytes with its size-limit cause.
    const auto& causes = response->body.error().causes();
    // This matches the client's error text by prefix; if that wording changes, an oversized body
    // is reported as interrupted instead.
    bool over_limit = std::any_of(causes.begin(), causes.end(), [](const std::string& c) {
      return c.starts_with("response body exceeds the limit");
    });
    if (over_limit) return fail(texts::too_large);
    return fail(texts::interrupted, response->body.error());
  }
  std::string bytes = std::move(*response->body);
  store(options.cache_dir, file, bytes);
  return bytes;
}

void prune_cache(const fs::path& dir, std::uint64_t limit) {
  struct Entry {
    fs::path path;
    std::uint64_t size;
    fs::file_time_type written;
  };
  std::vector<Entry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code e;
    // is_regular_file follows links, so links to files need the second test to be skipped.
    if (!it->is_regular_file(e) || it->is_symlink(e) || e) continue;
    auto size = it->file_size(e);
    if (e) continue;
    auto written = it->last_write_time(e);
    if (e) continue;
    entries.push_back({it->path(), size, written});
  }
  std::uint64_t total = 0;
  for (const auto& e : entries) total += e.size;
  if (total <= limit) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.written < b.written; });
  // Oldest first, until the total fits: sizes 40, 30 and 50 with a limit of 90 lose only the 40,
  // leaving 80. A failed removal leaves the total unchanged, so the loop goes on to the next file.
  for (const auto& e : entries) {
    if (total <= limit) break;
    std::error_code rm;
    if (fs::remove(e.path, rm) && !rm) total -= e.size;
  }
}

}  // namespace halvolauncher::core::remote_image
