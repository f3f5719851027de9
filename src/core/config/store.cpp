#include "core/config/store.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "base/env.h"
#include "core/config/library.h"
#include "core/launch/playtime.h"
#include "core/logging/logging.h"
#include "core/run_profile.h"
#include "core/secrets.h"
#include "platform/dirs.h"
#include "platform/whole_file.h"

namespace halvolauncher::core::config {
namespace fs = std::filesystem;

namespace {

constexpr logging::Logger kLog{"halvolauncher::core::config"};

std::uint64_t now_seconds() {
  auto s = std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count();
  return s < 0 ? 0 : static_cast<std::uint64_t>(s);
}

// "yyyymmdd-hhmmss" of the current UTC time.
std::string utc_stamp() {
  using namespace std::chrono;
  auto now = floor<seconds>(system_clock::now());
  auto day = floor<days>(now);
  year_month_day ymd{day};
  hh_mm_ss hms{now - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u-%02d%02d%02d", int(ymd.year()),
                unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                int(hms.minutes().count()), int(hms.seconds().count()));
  return buf;
}

// The reader's reason with the values it quotes left out ("invalid type: integer, expected a
// string at auth_token"): a value typed into the wrong field may be a secret. Keys, types and
// positions stay.
std::string reason_without_values(std::string reason) {
  struct Quoted {
    std::string_view opening;  // ends with the opening backquote
    std::string_view end;      // what follows the closing backquote
  };
  static constexpr Quoted kQuoted[] = {{"integer `", "`"},
                                       {"floating point `", "`"},
                                       {"boolean `", "`"},
                                       {"variant `", "`, expected"}};
  for (const auto& q : kQuoted) {
    for (std::size_t at = reason.find(q.opening); at != std::string::npos;
         at = reason.find(q.opening, at)) {
      const std::size_t open = at + q.opening.size() - 1;
      std::size_t close = reason.find(q.end, open + 1);
      if (close == std::string::npos) close = reason.size() - 1;
      reason.erase(open - 1, close + 1 - (open - 1));
      at = open - 1;
    }
  }
  return reason;
}

// Moves an unreadable configuration file out of the way so the defaults do not overwrite it.
// False when it could not be moved (the caller then must not write over it).
bool move_aside(const path& file, const base::Error& why) {
  path target = file;
  target += ".bad-" + utc_stamp();
  std::error_code ec;
  for (int n = 1; fs::exists(target, ec) && n < 100; ++n) {
    target = file;
    target += ".bad-" + utc_stamp() + "-" + std::to_string(n);
  }
  const std::string reason = reason_without_values(why.chain());
  fs::rename(file, target, ec);
  if (ec) {
    kLog.warn("Unreadable config file could not be moved aside; leaving it in place",
              {{"path", file}, {"reason", reason}, {"error", ec.message()}});
    return false;
  }
  kLog.warn("Config file could not be read; moved it aside and starting from defaults",
            {{"path", file}, {"moved_to", target}, {"reason", reason}});
  return true;
}

// What reading the configuration file gave.
enum class ReadOutcome {
  read,     // it read as a configuration
  missing,  // nothing at its name
  damaged,  // a regular file whose content is no configuration (or is above the bound)
  left,     // it could not be read for another reason: it stays where it is, unwritten
};

// The file's content when it exists and reads as a configuration, else why not. A link at the
// name is followed: the file may live elsewhere.
base::Result<LauncherConfig> read_file(const path& file, ReadOutcome& outcome) {
  namespace whole_file = platform::whole_file;
  auto bytes = whole_file::read(file, kConfigMaxBytes, whole_file::Links::follow);
  if (!bytes) {
    switch (bytes.error().kind) {
      case whole_file::Failure::missing:
        outcome = ReadOutcome::missing;
        break;
      case whole_file::Failure::too_large:
        outcome = ReadOutcome::damaged;
        break;
      default:
        outcome = ReadOutcome::left;
        break;
    }
    return std::unexpected(std::move(bytes.error().error));
  }
  auto config = read_config(*bytes);
  outcome = config ? ReadOutcome::read : ReadOutcome::damaged;
  return config;
}

void save_ignoring_error(const Store& store, const LauncherConfig& config) {
  (void)save(store, config);
}

bool holds_plain_token(const LauncherConfig& config) {
  return config.auth_token.has_value() ||
         std::any_of(config.saved_accounts.begin(), config.saved_accounts.end(),
                     [](const SavedAccount& a) { return !a.token.empty(); });
}

void repair(const Store& store, LauncherConfig& config) {
  if (config.server_url == kDevManifestUrl) {
    config.server_url = std::string(kDefaultServerUrl);
    save_ignoring_error(store, config);
  }
  if (config.api_url.empty() || config.api_url == kDevApiUrl) {
    config.api_url = std::string(kDefaultApiUrl);
    save_ignoring_error(store, config);
  }
  if (config.auth_token && config.auth_user && config.saved_accounts.empty()) {
    config.saved_accounts.push_back(SavedAccount{*config.auth_token, *config.auth_user, 1});
    save_ignoring_error(store, config);
  }
  bool has_default = std::any_of(config.library_folders.begin(), config.library_folders.end(),
                                 [](const LibraryFolder& f) { return f.is_default; });
  if (has_default) return;
  if (!config.library_folders.empty()) {
    config.library_folders.front().is_default = true;
    config.install_dir = config.library_folders.front().path;
  } else {
    config.library_folders.push_back(
        LibraryFolder{config.install_dir, std::string(kDefaultLibraryLabel), true});
  }
  save_ignoring_error(store, config);
}

}  // namespace

std::optional<std::string> active_profile() { return run_profile::active(); }

path config_path() {
  if (auto value = base::env::text("HALVOLAUNCHER_CONFIG_PATH")) return path(*value);
  if (auto dirs = platform::dirs::program()) {
    path folder = dirs->config_dir;
    if (auto name = active_profile()) folder = folder / "profiles" / *name;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder / "config.json";
  }
  return "launcher_config.json";
}

Store store_from_environment() {
  return Store{std::make_shared<secrets::Secrets>(nullptr, secrets::switched_off_by_environment()),
               base::env::is_set("HALVOLAUNCHER_TEST_ENV")};
}

LauncherConfig load(const Store& store) {
  path file = config_path();
  ReadOutcome outcome = ReadOutcome::missing;
  auto read = read_file(file, outcome);
  if (!read) {
    LauncherConfig defaults = default_config();
    if (outcome == ReadOutcome::left) {
      // Not damage: the file may be fine for whoever may read it. It stays, and nothing this
      // run saves replaces it.
      kLog.warn("Config file could not be read; leaving it in place and starting from defaults",
                {{"path", file}, {"reason", read.error().chain()}});
      defaults.file_left_unread = read.error().message();
      return defaults;
    }
    bool may_write = true;
    if (outcome == ReadOutcome::damaged && !store.test_env)
      may_write = move_aside(file, read.error());
    if (may_write) save_ignoring_error(store, defaults);
    return defaults;
  }
  LauncherConfig config = std::move(*read);
  bool plain_token = holds_plain_token(config);
  restore_session_tokens(store, config);
  if (plain_token && store.secrets->vault_available()) {
    kLog.info("Migrating session tokens from config file to the OS credential vault");
    save_ignoring_error(store, config);
  }
  repair(store, config);
  return config;
}

base::Status save(const Store& store, const LauncherConfig& config) {
  if (config.file_left_unread)
    return base::fail("A configuração não é salva nesta execução", *config.file_left_unread);
  if (config.own_save_path) return save_to(*store.secrets, config, *config.own_save_path);
  if (store.test_env) return {};
  return save_to(*store.secrets, config, config_path());
}

void restore_session_tokens(const Store& store, LauncherConfig& config) {
  for (auto& account : config.saved_accounts) {
    if (!account.token.empty()) continue;
    if (auto token = store.secrets->load_session_token(account.user.id))
      account.token = std::move(*token);
  }
  if (!config.auth_token && config.auth_user)
    config.auth_token = store.secrets->load_session_token(config.auth_user->id);
  // A blank token with a working vault means the vault lost the account: forget it. Without a
  // vault we cannot tell, so the account stays and asks for a new sign-in.
  if (store.secrets->vault_available())
    std::erase_if(config.saved_accounts, [](const SavedAccount& a) { return a.token.empty(); });
}

std::optional<SavedAccount> use_saved_account(LauncherConfig& config, std::string_view account_id) {
  auto it = std::find_if(config.saved_accounts.begin(), config.saved_accounts.end(),
                         [&](const SavedAccount& a) { return a.user.id == account_id; });
  if (it == config.saved_accounts.end()) return std::nullopt;
  it->last_used = now_seconds();
  config.auth_token = it->token;
  config.auth_user = it->user;
  return *it;
}

void remember_saved_account(LauncherConfig& config, std::string token, auth::AuthUserInfo user) {
  std::uint64_t now = now_seconds();
  auto it = std::find_if(config.saved_accounts.begin(), config.saved_accounts.end(),
                         [&](const SavedAccount& a) {
                           return a.user.id == user.id || a.user.username == user.username;
                         });
  if (it != config.saved_accounts.end()) {
    it->token = token;
    it->user = user;
    it->last_used = now;
  } else {
    config.saved_accounts.push_back(SavedAccount{token, user, now});
  }
  config.auth_token = std::move(token);
  config.auth_user = std::move(user);
}

void forget_saved_account(LauncherConfig& config, std::string_view account_id) {
  std::erase_if(config.saved_accounts,
                [&](const SavedAccount& a) { return a.user.id == account_id; });
  if (config.auth_user && config.auth_user->id == account_id) {
    config.auth_token.reset();
    config.auth_user.reset();
  }
}

std::string playtime_text(const LauncherConfig& config, std::string_view game_id) {
  auto it = config.playtime_seconds.find(std::string(game_id));
  return launch::playtime::long_text(it == config.playtime_seconds.end() ? 0 : it->second);
}

}  // namespace halvolauncher::core::config
