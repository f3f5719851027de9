#include "core/config/file.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <system_error>

#include "base/json.h"
#include "core/secrets.h"
#include "platform/atomic_file.h"
#include "platform/dirs.h"
#include "platform/private_file.h"

namespace halvolauncher::core::config {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSaveFailedText = "Não foi possível salvar a configuração";

std::atomic<void (*)()> before_rename_hook{nullptr};

// Whether the written copy still holds a secret in the clear.
bool holds_secrets(const LauncherConfig& copy) {
  if (copy.auth_token && !copy.auth_token->empty()) return true;
  for (const auto& a : copy.saved_accounts)
    if (!a.token.empty()) return true;
  for (const auto& [id, s] : copy.game_settings)
    if (!s.branch_code_fallback.empty()) return true;
  return false;
}

std::string without_trailing_slashes(std::string url) {
  while (url.ends_with('/')) url.pop_back();
  return url;
}

}  // namespace

path default_install_dir() {
  if (auto dirs = platform::dirs::program()) return dirs->data_dir / "games";
  return "./games_installed";
}

std::vector<LibraryFolder> default_library_folders() {
  return {LibraryFolder{default_install_dir(), std::string(kDefaultLibraryLabel), true}};
}

std::string trailer_watch_url(const LauncherConfig& config) {
  return config.trailer_watch_url.value_or(std::string(kDefaultTrailerWatchUrl));
}

std::string trailer_still_url(const LauncherConfig& config) {
  std::string url = config.trailer_still_url.value_or(std::string(kDefaultTrailerStillUrl));
  while (url.ends_with('/')) url.pop_back();
  return url;
}

std::string web_shop_url(const LauncherConfig& config) {
  return without_trailing_slashes(config.web_shop_url.value_or(std::string(kDefaultWebShopUrl)));
}

std::string public_site_url(const LauncherConfig& config) {
  return without_trailing_slashes(
      config.public_site_url.value_or(std::string(kDefaultPublicSiteUrl)));
}

LauncherConfig default_config() {
  LauncherConfig config;
  config.install_dir = default_install_dir();
  config.library_folders = default_library_folders();
  return config;
}

base::Result<LauncherConfig> read_config(std::string_view text) {
  return base::json::read<LauncherConfig>(text);
}

base::Result<std::string> config_text(const LauncherConfig& config) {
  return base::json::write_pretty(config);
}

path temp_path_for(const path& target) {
  path name = target.filename();
  std::string s = name.string();
  auto dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0)
    s += ".json.tmp";
  else
    s = s.substr(0, dot) + ".json.tmp";
  return target.parent_path() / s;
}

// True for the launcher's own per-user config folder (and the profile folders below it). A
// file placed elsewhere by HALVOLAUNCHER_CONFIG_PATH is private by its own mode; the folder the
// user chose (possibly the home folder) is left as it is.
static bool inside_own_config_folder(const path& folder) {
  auto dirs = platform::dirs::program();
  if (!dirs || folder.empty()) return false;
  std::error_code ec;
  auto own = fs::weakly_canonical(dirs->config_dir, ec);
  if (ec) return false;
  auto here = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  auto mismatch = std::mismatch(own.begin(), own.end(), here.begin(), here.end());
  return mismatch.first == own.end();
}

base::Status save_to(secrets::Secrets& secrets, const LauncherConfig& config, const path& target) {
  // The folder.
  path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
      return base::fail(std::string(kSaveFailedText),
                        "cannot create folder " + folder.string() + ": " + ec.message());
  }

  // Tokens into the vault, blanked in the copy; entries of accounts that are gone deleted.
  LauncherConfig copy = config;
  std::set<std::string, std::less<>> kept;
  for (auto& account : copy.saved_accounts) {
    kept.insert(account.user.id);
    if (secrets.store_session_token(account.user.id, account.token)) account.token.clear();
  }
  if (copy.auth_token && copy.auth_user) {
    kept.insert(copy.auth_user->id);
    if (secrets.store_session_token(copy.auth_user->id, *copy.auth_token)) copy.auth_token.reset();
  }
  for (const auto& id : secrets.cached_session_ids())
    if (!kept.contains(id)) secrets.delete_session_token(id);

  // The text; a path that is not text fails here, before any file is touched.
  auto text = config_text(copy);
  if (!text) return base::fail(std::string(kSaveFailedText), text.error());

  // Temporary file, flushed, then renamed over the target. A file that keeps a secret in
  // the clear is private to the user, and so is its folder.
  bool secret = holds_secrets(copy);
  if (secret && inside_own_config_folder(folder)) platform::make_folder_private(folder);
  platform::atomic_file::ReplaceOptions replace{
      .temp_name = temp_path_for(target).filename().string(), .before_rename = [] {
        if (auto hook = before_rename_hook.load()) hook();
      }};
  if (auto written = platform::atomic_file::write_atomic(target, *text, 0600, replace); !written)
    return base::fail(std::string(kSaveFailedText), written.error());
  return {};
}

namespace testing {
void set_before_rename_hook(void (*hook)()) { before_rename_hook = hook; }
}  // namespace testing

}  // namespace halvolauncher::core::config
