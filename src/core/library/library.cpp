/*
 * Gives the rest of the program its library operations, partly by handing work straight to the
 * installer and content API modules, partly with its own code for fetching and keeping the
 * catalog, keeping manifests, beta access and folder sizes. Kept copies pass through one pair of
 * templates, which share a size cap per record type, so what was written can be read back.
 * Failures to read or fetch a copy end as an empty optional, while failures to write one come back
 * as a status. Nothing here holds state between calls; callers pass in folders, settings and
 * clients' options. Several functions also hand freed memory back to the system once large parsed
 * data is gone.
 */
#include "core/library/library.h"

#include <chrono>
#include <system_error>
#include <vector>

#include "base/json.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/catalog.h"
#include "core/installer/move_tree.h"
#include "core/installer/staging.h"
#include "core/logging/logging.h"
#include "platform/atomic_file.h"
#include "platform/keys.h"
#include "platform/memory.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::library {
namespace {

namespace fs = std::filesystem;
constexpr auto kCatalogTimeout = std::chrono::seconds(8);
constexpr logging::Logger kLogger{"halvolauncher::core::library"};
constexpr std::string_view kKeptCatalogName = "catalog.json";
constexpr std::string_view kKeptManifestsName = "manifests";

}  // namespace

job::JobOutcome install(runtime::Runtime& runtime, const InstallRequest& request,
                        const job::JobControl& control, const job::ProgressFn& progress,
                        const logging::Logger& log) {
  return installer::run_install(runtime, request, control, progress, log);
}

base::Result<GameStatus> check_status(const GameId& game_id, content::GameManifest manifest,
                                      ManifestSource source, const fs::path& game_dir,
                                      const fs::path& staging_dir, bool deep,
                                      const job::ProgressFn& progress) {
  return installer::check_status(game_id, std::move(manifest), source, game_dir, staging_dir, deep,
                                 progress);
}

namespace {

// Collapses each failure (transport, an unsuccessful status, no body, text that does not parse)
// into an empty result, so the caller can't tell them apart.
std::optional<content::GameCatalog> fetch_and_parse_catalog(const std::string& url,
                                                            const http::ClientOptions& http) {
  // Only the CA file and the loopback setting are taken from the caller's options; the total
  // timeout is this file's own 8 seconds, whatever the caller had set.
  http::ClientOptions options;
  options.total_timeout = kCatalogTimeout;
  options.ca_file = http.ca_file;
  options.loopback = http.loopback;
  http::Client client(std::move(options));
  auto response = client.get(url);
  if (!response || !response->success() || !response->body) return std::nullopt;
  auto parsed = content::parse_catalog(*response->body);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

}  // namespace

// Takes the status by value: the caller must move it in, or its own copy keeps the memory in use.
// Assigning an empty status frees the contents now; left to the parameter's destructor, they would
// still be allocated during the two memory calls below.
void release_check(GameStatus status) {
  status = GameStatus{};
  platform::memory::settle_freed_blocks();
  platform::memory::return_free_memory();
}

// Does the costly memory work only when this call drops the last holder of either object. Both
// pointers must be moved in: a caller that keeps its own copy makes the count 2, and the function
// then just lets go. Two null pointers count 0 and also return early.
void release_plan(std::shared_ptr<const content::GameManifest> manifest,
                  std::shared_ptr<const std::vector<downloader::PlannedFile>> plan) {
  // Another holder letting go at the same time may leave both sides seeing a second one: the
  // memory then goes back with the next release or check.
  const bool last = manifest.use_count() == 1 || plan.use_count() == 1;
  manifest.reset();
  plan.reset();
  if (!last) return;
  platform::memory::settle_freed_blocks();
  platform::memory::return_free_memory();
}

std::optional<content::GameCatalog> fetch_catalog(const std::string& url,
                                                  const http::ClientOptions& http) {
  // The client, the response and the parse result are locals of the helper, so they are already
  // destroyed when the memory is returned below. Merging the two functions would leave them alive
  // at that point.
  auto catalog = fetch_and_parse_catalog(url, http);
  // The answer's text and its parsed tree freed many small blocks: they go back to the system.
  platform::memory::return_free_memory();
  return catalog;
}

namespace {

// Serializes the record and writes it only if the file differs. A text of exactly `max_bytes` is
// accepted, one byte more is refused before the disk is touched, which matches the cap given to
// the read side.
template <class T>
base::Status keep(const fs::path& file, const T& record, std::uint64_t max_bytes) {
  auto text = base::json::write_pretty(record);
  if (!text) return std::unexpected(text.error());
  if (text->size() > max_bytes)
    return base::fail("Cópia local grande demais: " + std::to_string(text->size()) + " bytes");
  // The status is taken without following links, so a symlink at this path never counts as an
  // unchanged copy and goes on to the write. The size comparison spares reading a file that can't
  // be equal.
  std::error_code ec;
  // An unchanged copy is not written again: every check of an up-to-date game keeps its
  // manifest, and reading a file back costs less than writing and syncing it.
  if (fs::is_regular_file(fs::symlink_status(file, ec)) &&
      fs::file_size(file, ec) == text->size() && !ec) {
    // An old copy that can't be read is not an error here: it falls through and is written again.
    if (auto old = platform::whole_file::read(file, max_bytes); old && *old == *text) return {};
  }
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return base::fail("Não foi possível criar a pasta " + file.parent_path().string(),
                      ec.message());
  return platform::atomic_file::write_atomic(file, *text, 0644);
}

// A missing file is the normal first-run case and returns empty without a log line; an unreadable,
// oversized or unparsable one is logged as a warning and then treated the same way.
template <class T>
std::optional<T> read_kept(const fs::path& file, std::uint64_t max_bytes) {
  auto refuse = [&](const std::string& why) -> std::optional<T> {
    kLogger.warn("Ignoring the kept copy: " + why, {{"path", file}});
    return std::nullopt;
  };
  auto text = platform::whole_file::read(file, max_bytes);
  if (!text) {
    if (text.error().kind == platform::whole_file::Failure::missing) return std::nullopt;
    return refuse(text.error().error.chain());
  }
  auto record = base::json::read<T>(*text);
  if (!record) return refuse(record.error().chain());
  return std::move(*record);
}

// The id becomes a file name, so it is checked before being joined to the path: `abc` gives
// `manifests/abc.json` under the folder, and a rejected id gives no path at all.
std::optional<fs::path> manifest_file(const fs::path& folder, const GameId& game_id) {
  if (!config::is_safe_game_id(game_id.str())) return std::nullopt;
  return folder / kKeptManifestsName / (game_id.str() + ".json");
}

}  // namespace

// An explicit save path wins even in a test environment; without one, a test environment keeps
// nothing, so the user's real configuration folder stays untouched. `/a/b/config.json` gives
// `/a/b`, while a bare `config.json` has no parent and gives nothing.
std::optional<fs::path> kept_folder(const std::optional<fs::path>& own_save_path, bool test_env) {
  fs::path file;
  if (own_save_path)
    file = *own_save_path;
  else if (test_env)
    return std::nullopt;
  else
    file = config::config_path();
  if (!file.has_parent_path()) return std::nullopt;
  return file.parent_path();
}

base::Status keep_catalog(const fs::path& folder, const content::GameCatalog& catalog) {
  return keep(folder / kKeptCatalogName, catalog, kKeptCatalogMaxBytes);
}

base::Status keep_manifest(const fs::path& folder, const GameId& game_id,
                           const content::GameManifest& manifest) {
  auto file = manifest_file(folder, game_id);
  if (!file) return base::fail("Identificador de jogo inválido: " + game_id.str());
  return keep(*file, manifest, kKeptManifestMaxBytes);
}

std::optional<content::GameCatalog> read_kept_catalog(const fs::path& folder) {
  return read_kept<content::GameCatalog>(folder / kKeptCatalogName, kKeptCatalogMaxBytes);
}

std::optional<content::GameManifest> read_kept_manifest(const fs::path& folder,
                                                        const GameId& game_id) {
  auto file = manifest_file(folder, game_id);
  if (!file) return std::nullopt;
  return read_kept<content::GameManifest>(*file, kKeptManifestMaxBytes);
}

// Returns the branch and its code. An empty or `default` branch yields neither, without querying
// the secrets. Otherwise the secret stored under `beta:` plus the game id comes before the
// fallback from the settings, and a branch with no code in either place is still returned.
std::pair<std::optional<std::string>, std::optional<std::string>> beta_access(
    secrets::Secrets& secrets, std::string_view game_id,
    const config::GameLaunchSettings& settings) {
  if (settings.branch.empty() || settings.branch == "default") return {std::nullopt, std::nullopt};
  std::optional<std::string> code = secrets.get_extra("beta:" + std::string(game_id));
  if (!code && !settings.branch_code_fallback.empty()) code = settings.branch_code_fallback;
  return {settings.branch, std::move(code)};
}

base::Result<content_api::ResolvedManifest> resolve_game_manifest(
    secrets::Secrets& secrets, const http::ClientOptions& http, const std::string& api_url,
    const std::string& token, const GameId& game_id, const config::GameLaunchSettings& settings,
    const std::optional<std::string>& public_url) {
  content_api::ContentApiClient client(api_url, token, http);
  auto [branch, code] = beta_access(secrets, game_id.str(), settings);
  // No beta branch is sent as an empty string, whereas a missing code stays an empty optional.
  content_api::ManifestRequest request{game_id, std::string(platform::keys::kContent),
                                       branch.value_or(std::string()), std::move(code)};
  return content_api::resolve_manifest(client, request, public_url);
}

base::Status move_game_folder(const fs::path& source, const fs::path& dest, bool* complete) {
  return installer::copy_game_tree(source, dest, complete);
}

std::uint64_t prune_orphans(const fs::path& game, const content::GameManifest& manifest) {
  return installer::prune_orphans(game, manifest);
}

base::Status remove_staging(const fs::path& staging) { return installer::remove_staging(staging); }

// Sums file sizes with an explicit stack instead of recursion, so deep trees don't consume call
// stack. What can't be read is skipped, so the total may be too low, and a missing folder gives 0.
// A 100-byte file, a subfolder with a 50-byte file and a link to that file add up to 150.
std::uint64_t measure_install_size(const fs::path& folder) {
  std::uint64_t total = 0;
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    // Moved out before the pop destroys the element; the pushes below may also reallocate the
    // vector while this path is in use.
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      // Links inside the tree are neither counted nor entered, which rules out endless loops and
      // files outside the folder. An error on one entry skips only that entry, since the next
      // increment sets `ec` anew.
      const fs::file_status st = it->symlink_status(ec);
      if (ec || fs::is_symlink(st)) continue;
      if (fs::is_directory(st)) {
        pending.push_back(it->path());
      } else if (fs::is_regular_file(st)) {
        const auto size = it->file_size(ec);
        if (!ec) total += size;
      }
    }
  }
  return total;
}

bool has_entries(const fs::path& dir) { return installer::has_entries(dir); }

}  // namespace halvolauncher::core::library
