#pragma once

// "config.json": the launcher's per-user settings and the signed-in session, as records, their
// strict JSON reading, and the one writer of the file.
//
// Session tokens: in memory the record holds them; in the file a token is blank (the empty text
// for a saved account, null for `auth_token`) exactly when the credential vault held it at the
// last save. Where a token (or a beta access code) stays in the file, the file is private to the
// user (mode 0600, folder 0700).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "core/auth/records.h"

namespace halvolauncher::core::secrets {
class Secrets;
}

namespace halvolauncher::core::config {

using std::filesystem::path;

// Deployment values: the root address of the public content storage (ends in "/") and the
// backend's base address (no trailing "/").
inline constexpr std::string_view kDefaultServerUrl = "https://content.halvo.games/";
inline constexpr std::string_view kDefaultApiUrl = "https://api.halvo.games";
// The video service's watch page of a store trailer, followed by the trailer id.
inline constexpr std::string_view kDefaultTrailerWatchUrl = "https://www.youtube.com/watch?v=";
// The video service's thumbnail host, whose "/vi/<trailer id>/hqdefault.jpg" is a trailer's still.
inline constexpr std::string_view kDefaultTrailerStillUrl = "https://i.ytimg.com";
// The web shop's origin (pages opened with the account) and the public site's origin.
inline constexpr std::string_view kDefaultWebShopUrl = "https://loja.halvo.games";
inline constexpr std::string_view kDefaultPublicSiteUrl = "https://halvo.games";
inline constexpr std::string_view kDefaultLibraryLabel = "Biblioteca Padrão";
inline constexpr std::string_view kDefaultSelectedGame = "the-mirehold";

// One remembered account of the account picker.
struct SavedAccount {
  std::string token;  // empty in the file while the vault holds it
  auth::AuthUserInfo user;
  std::uint64_t last_used = 0;  // Unix seconds when it last became the active session

  bool operator==(const SavedAccount&) const = default;

  static constexpr auto json_record() {
    using S = SavedAccount;
    namespace j = base::json;
    return j::record<S>("SavedAccount", j::field("token", &S::token).defaulted(),
                        j::field("user", &S::user),
                        j::field("last_used", &S::last_used).defaulted())
        .array_min(2);
  }
};

// One folder that holds game installations.
struct LibraryFolder {
  std::filesystem::path path;
  std::string label;
  bool is_default = false;

  bool operator==(const LibraryFolder&) const = default;

  static constexpr auto json_record() {
    using S = LibraryFolder;
    namespace j = base::json;
    return j::record<S>("LibraryFolder", j::field("path", &S::path), j::field("label", &S::label),
                        j::field("is_default", &S::is_default).defaulted())
        .array_min(2);
  }
};

// The launch settings of one game.
struct GameLaunchSettings {
  std::string launch_options;
  bool show_console = false;
  std::string branch;                // empty: the public version
  std::string branch_code_fallback;  // the beta code, only when the vault could not keep it

  bool operator==(const GameLaunchSettings&) const = default;

  static constexpr auto json_record() {
    using S = GameLaunchSettings;
    namespace j = base::json;
    return j::record<S>(
               "GameLaunchSettings", j::field("launch_options", &S::launch_options).defaulted(),
               j::field("show_console", &S::show_console).defaulted(),
               j::field("branch", &S::branch).defaulted().omit_empty(),
               j::field("branch_code_fallback", &S::branch_code_fallback).defaulted().omit_empty())
        .array_min(0);
  }
};

// The folder "games" in the program's local data folder; "./games_installed" when the per-user
// folders cannot be determined.
path default_install_dir();
// One folder at default_install_dir(), labelled "Biblioteca Padrão", flagged default.
std::vector<LibraryFolder> default_library_folders();

// The whole file. Keys are written in member order.
struct LauncherConfig {
  std::string server_url = std::string(kDefaultServerUrl);  // read also under "manifest_url"
  std::string api_url = std::string(kDefaultApiUrl);
  std::vector<SavedAccount> saved_accounts;
  std::optional<std::string> auth_token;
  std::optional<auth::AuthUserInfo> auth_user;
  path install_dir;                                      // default: default_install_dir()
  std::vector<LibraryFolder> library_folders;            // default: one folder at install_dir
  std::unordered_map<std::string, path> game_locations;  // game id -> library folder (root)
  std::string selected_game_id = std::string(kDefaultSelectedGame);
  std::string language = "pt-BR";
  bool setup_completed = false;
  bool start_with_system = true;
  bool auto_update = true;
  bool menu_shortcut = true;
  std::vector<std::string> extra_args;
  std::string persona_status = "online";
  std::unordered_map<std::string, GameLaunchSettings> game_settings;
  std::unordered_map<std::string, std::uint64_t> playtime_seconds;
  bool offline_mode = false;
  // The trailer watch page address before the trailer id; none: kDefaultTrailerWatchUrl.
  // Written only when set.
  std::optional<std::string> trailer_watch_url;
  // The trailer still host's address (scheme and host) before "/vi/<trailer id>/hqdefault.jpg";
  // none: kDefaultTrailerStillUrl. Written only when set. The picture loader's address rule
  // applies to the still as to every picture (plain http only to a loopback local backend).
  std::optional<std::string> trailer_still_url;
  // The launcher update server's address before "/launcher/version.json"; none: the publisher's.
  // Written only when set (the demo and the tests point it at the local backend).
  std::optional<std::string> update_url;
  // The PEM file of the CAs the update server's certificate is checked against instead of the
  // system's; none: the system's. Written only when set (the demo's local update server).
  std::optional<path> update_ca_file;
  // The web shop's origin (scheme, host and port); none: kDefaultWebShopUrl. Written only when
  // set (the demo points it at the local backend).
  std::optional<std::string> web_shop_url;
  // The public site's origin; none: kDefaultPublicSiteUrl. Written only when set.
  std::optional<std::string> public_site_url;

  // In memory only: where config::save writes this record when set. Never read nor written.
  std::optional<path> own_save_path;
  // In memory only: why the configuration file was left where it is unread (the sentence names
  // the file and the reason), when it could not be read for a reason other than its content: a
  // permission refusal, something other than a file at its name, an I/O error. While set,
  // config::save writes nothing, so the file is never replaced during the run.
  std::optional<std::string> file_left_unread;

  bool operator==(const LauncherConfig&) const = default;

  static constexpr auto json_record() {
    using S = LauncherConfig;
    namespace j = base::json;
    return j::record<S>(
               "LauncherConfig",
               j::field("server_url", &S::server_url).defaulted().alias("manifest_url"),
               j::field("api_url", &S::api_url).defaulted(),
               j::field("saved_accounts", &S::saved_accounts).defaulted(),
               j::field("auth_token", &S::auth_token), j::field("auth_user", &S::auth_user),
               j::field("install_dir", &S::install_dir).defaulted(&default_install_dir),
               j::field("library_folders", &S::library_folders).defaulted(&default_library_folders),
               j::field("game_locations", &S::game_locations).defaulted(),
               j::field("selected_game_id", &S::selected_game_id).defaulted(),
               j::field("language", &S::language).defaulted(),
               j::field("setup_completed", &S::setup_completed).defaulted(),
               j::field("start_with_system", &S::start_with_system).defaulted(),
               j::field("auto_update", &S::auto_update).defaulted(),
               j::field("menu_shortcut", &S::menu_shortcut).defaulted(),
               j::field("extra_args", &S::extra_args).defaulted(),
               j::field("persona_status", &S::persona_status).defaulted(),
               j::field("game_settings", &S::game_settings).defaulted(),
               j::field("playtime_seconds", &S::playtime_seconds).defaulted(),
               j::field("offline_mode", &S::offline_mode).defaulted(),
               j::field("trailer_watch_url", &S::trailer_watch_url).omit_none(),
               j::field("trailer_still_url", &S::trailer_still_url).omit_none(),
               j::field("update_url", &S::update_url).omit_none(),
               j::field("update_ca_file", &S::update_ca_file).omit_none(),
               j::field("web_shop_url", &S::web_shop_url).omit_none(),
               j::field("public_site_url", &S::public_site_url).omit_none())
        .array_min(0);
  }
};

// The trailer watch page address of the record (its setting, else the default).
std::string trailer_watch_url(const LauncherConfig& config);
// The trailer still host's address of the record (its setting, else the default), every
// trailing "/" removed.
std::string trailer_still_url(const LauncherConfig& config);
// The web shop's and the public site's origins of the record (the setting, else the default),
// every trailing "/" removed.
std::string web_shop_url(const LauncherConfig& config);
std::string public_site_url(const LauncherConfig& config);

// The record with every field at its default (no own save path).
LauncherConfig default_config();

// Reads the whole text of a configuration file under the strict reading rules. Fails, naming
// the problem, on any breach anywhere; never gives a partial record.
base::Result<LauncherConfig> read_config(std::string_view text);
// The written form: two-space indented JSON, keys in table order, no final line break. Fails
// when a path in the record is not valid UTF-8 text.
base::Result<std::string> config_text(const LauncherConfig& config);

// Writes the record to `target`: tokens go to the credential vault of `secrets` and are blanked in
// the written copy, vault entries of accounts that are gone are deleted, then the text is written
// to the temporary file beside the target (extension "json.tmp"), flushed to storage and renamed
// over the target. A crash or failure never leaves a half-written file at `target`. Logs nothing.
// Blocks for vault and file work; saves of the same path must not overlap.
base::Status save_to(secrets::Secrets& secrets, const LauncherConfig& config, const path& target);

// The temporary file save_to writes before the rename: the target with its extension replaced
// by "json.tmp" ("config.json" -> "config.json.tmp").
path temp_path_for(const path& target);

namespace testing {
// Called by save_to after the temporary file is complete and before the rename (tests only:
// simulates a crash at the worst moment).
void set_before_rename_hook(void (*hook)());
}  // namespace testing

}  // namespace halvolauncher::core::config
