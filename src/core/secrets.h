#pragma once

// Secrets of the signed-in user kept out of "config.json": the session token of every remembered
// account (entry "session:<account id>") and small texts of other modules (entry "extra:<key>",
// e.g. "beta:<game id>" for a beta branch's access code), all in the OS credential vault under
// the service "halvolauncher".
//
// One Secrets object per run, built by start-up and shared (std::shared_ptr) with the
// configuration store and the modules that keep extras. Whether its vault can be used is probed
// once, at the first call that needs it: never when the object was built switched off (start-up
// does so with HALVOLAUNCHER_TEST_ENV or HALVOLAUNCHER_DISABLE_VAULT set), otherwise by storing,
// reading and deleting a probe entry. An unusable vault makes every operation find nothing and
// store nothing; the configuration writer then keeps tokens in the file.
//
// The object also remembers, for this run only, the session tokens it read or stored (the
// index); the configuration writer uses it to delete entries of accounts that are gone.
//
// Threads: every member may be called from any thread. Concurrent first calls wait for the one
// probe. The index lock is never held during a vault call. Vault failures are never errors for the
// caller: reads give none, stores give false, deletes are silent. Secrets are never logged.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace halvolauncher::platform {
class Vault;
}

namespace halvolauncher::core::secrets {

// True when the environment turns the vault off: HALVOLAUNCHER_TEST_ENV or
// HALVOLAUNCHER_DISABLE_VAULT set (any value). For start-up, which reads it once.
bool switched_off_by_environment();

class Secrets {
 public:
  // `vault` null: the Secret Service of the session. `switched_off`: no vault is ever used.
  explicit Secrets(std::shared_ptr<platform::Vault> vault = nullptr, bool switched_off = false);

  // True when the vault can be used (runs the probe on the first call).
  bool vault_available();

  // The account's session token; none when the vault is unavailable, has no entry or holds the
  // empty text. A token found is recorded in the index.
  std::optional<std::string> load_session_token(std::string_view account_id);
  // True when the vault holds this token for the account afterwards (also when the index shows
  // it already did, in which case the vault is not touched). False for an empty token, an
  // unavailable vault or a failed store (logged as a warning).
  bool store_session_token(std::string_view account_id, std::string_view token);
  // Removes the account's entry and forgets the id; nothing at all when the vault is
  // unavailable.
  void delete_session_token(std::string_view account_id);
  // The account ids in the index (copies, in no defined order). Never probes the vault.
  std::vector<std::string> cached_session_ids() const;

  // The text stored under "extra:<key>"; none when unavailable, missing or empty.
  std::optional<std::string> get_extra(std::string_view key);
  // Stores the text under "extra:<key>"; true when stored.
  bool set_extra(std::string_view key, std::string_view text);
  // Deletes "extra:<key>"; failures are ignored.
  void delete_extra(std::string_view key);

 private:
  // The vault when it can be used, null otherwise.
  std::shared_ptr<platform::Vault> usable_vault();

  const bool switched_off_;
  // Guards `vault_` and `available_`; held for the whole probe so other first callers wait.
  std::mutex probe_mutex_;
  std::shared_ptr<platform::Vault> vault_;
  std::optional<bool> available_;
  // Guards `index_` only; never held during a vault call.
  mutable std::mutex index_mutex_;
  std::unordered_map<std::string, std::string> index_;
};
using SharedSecrets = std::shared_ptr<Secrets>;

}  // namespace halvolauncher::core::secrets
