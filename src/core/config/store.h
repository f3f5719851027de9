#pragma once

// The configuration store: where "config.json" lives, loading it with its repairs, saving it,
// and the operations on remembered accounts.
//
// Threads: load() runs once at start-up before other threads save. Calls that take a Store block
// for file and vault work: never call them under the shared state's lock, nor on the shared
// record itself. A change of the shared record is made under the lock with the calls below that
// take no Store (they only edit the record); a copy taken there is then saved after releasing
// the lock, through the save queue (saves of one file must not overlap: the queue writes one at
// a time).

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "core/auth/records.h"
#include "core/config/file.h"
#include "core/secrets.h"

namespace halvolauncher::core::config {

// Development values that a load replaces by the defaults.
inline constexpr std::string_view kDevManifestUrl = "http://localhost:8080/manifest.json";
inline constexpr std::string_view kDevApiUrl = "http://localhost:8080";

// The configuration file, decided afresh on every call: HALVOLAUNCHER_CONFIG_PATH when set and
// valid text (no folder created for it); else "config.json" in the per-user configuration folder
// (under "profiles/<name>" with a side-by-side profile; the folder is created); else
// "launcher_config.json" in the working directory.
path config_path();
// The side-by-side test profile from HALVOLAUNCHER_PROFILE, decided once per process.
std::optional<std::string> active_profile();

// What the store works with, built once by start-up: the run's secrets, and whether this is a
// test run (HALVOLAUNCHER_TEST_ENV set at start-up): a test run never moves an unreadable file
// aside, and its saves without an own save path write nothing.
struct Store {
  secrets::SharedSecrets secrets = std::make_shared<secrets::Secrets>();
  bool test_env = false;
};
// The store of this process's environment (read now): the Secret Service unless the
// environment switches the vault off.
Store store_from_environment();

// The largest configuration file read; a larger one counts as damaged.
inline constexpr std::uint64_t kConfigMaxBytes = 4ull << 20;

// Loads the configuration; never fails. A missing file gives the defaults, written at once. A
// file that does not read as a configuration, or is above kConfigMaxBytes, is renamed aside
// ("config.json.bad-<UTC yyyymmdd-hhmmss>", with a warning) before the defaults are written over
// its place. One that cannot be read for another reason (a permission refusal, a folder, FIFO
// or device at its name, an I/O error) stays where it is: the defaults come with
// `file_left_unread` set, so that no save of the run writes over it. After reading: tokens are
// filled back from the vault, plain tokens migrate into the vault, development URLs are replaced,
// the signed-in session is remembered as an account, and the library folders get a default.
LauncherConfig load(const Store& store);
// Writes the record to its own save path when it has one; otherwise does nothing in a test run;
// otherwise writes it to config_path(). A record with `file_left_unread` is never written (an
// error).
base::Status save(const Store& store, const LauncherConfig& config);

// Fills blank tokens from the vault. Accounts still without a token are dropped only when the
// vault is available (it then holds no entry for them); with the vault unavailable they stay
// and need a new sign-in.
void restore_session_tokens(const Store& store, LauncherConfig& config);

// Makes the first saved account of that user id the signed-in session (last_used = now) and
// returns a copy of it; none (and no change) when there is no such account. No file work.
std::optional<SavedAccount> use_saved_account(LauncherConfig& config, std::string_view account_id);
// Remembers a successful sign-in: replaces the first account with the same user id or user name,
// else appends one; makes it the signed-in session. No file work.
void remember_saved_account(LauncherConfig& config, std::string token, auth::AuthUserInfo user);
// Forgets every account of that user id (ending the session when it is the signed-in one); the
// account's vault entry goes at the next save. No file work.
void forget_saved_account(LauncherConfig& config, std::string_view account_id);

// The library's playtime label of a game: "Nunca jogado", "< 1 min jogado", "N min jogados",
// "1.5 h jogadas".
std::string playtime_text(const LauncherConfig& config, std::string_view game_id);

}  // namespace halvolauncher::core::config
