#pragma once

// Secrets of the signed-in user kept out of "config.json": the session token of every remembered
// account (entry "session:<account id>") and small texts of other modules (entry "extra:<key>",
// e.g. "beta:<game id>" for a beta branch's access code), all in the OS credential vault under
// the service "halvolauncher".
//
// Whether the vault can be used is probed once per process, at the first call that needs it:
// never with HALVOLAUNCHER_TEST_ENV or HALVOLAUNCHER_DISABLE_VAULT set (any value), otherwise by
// storing, reading and deleting a probe entry. An unusable vault makes every operation find
// nothing and store nothing; the configuration writer then keeps tokens in the file.
//
// The module also remembers, for this run only, the session tokens it read or stored (the index);
// the configuration writer uses it to delete entries of accounts that are gone.
//
// Threads: callable from any thread. Concurrent first calls wait for the one probe. The index
// lock is never held during a vault call. Vault failures are never errors for the caller: reads
// give none, stores give false, deletes are silent. Secrets are never logged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvolauncher::platform {
class Vault;
}

namespace halvolauncher::core::secrets {

// True when the vault can be used (runs the probe on the first call).
bool vault_available();

// The account's session token; none when the vault is unavailable, has no entry or holds the
// empty text. A token found is recorded in the index.
std::optional<std::string> load_session_token(std::string_view account_id);
// True when the vault holds this token for the account afterwards (also when the index shows it
// already did, in which case the vault is not touched). False for an empty token, an unavailable
// vault or a failed store (logged as a warning).
bool store_session_token(std::string_view account_id, std::string_view token);
// Removes the account's entry and forgets the id; nothing at all when the vault is unavailable.
void delete_session_token(std::string_view account_id);
// The account ids in the index (copies, in no defined order). Never probes the vault.
std::vector<std::string> cached_session_ids();

// The text stored under "extra:<key>"; none when unavailable, missing or empty.
std::optional<std::string> get_extra(std::string_view key);
// Stores the text under "extra:<key>"; true when stored.
bool set_extra(std::string_view key, std::string_view text);
// Deletes "extra:<key>"; failures are ignored.
void delete_extra(std::string_view key);

// Replaces the vault this process uses and forgets the probe result and the index, so the next
// call probes again. Without a call, the Secret Service of the session is used. Meant for
// start-up code and tests; must not race with other calls of this module.
void use_vault(std::shared_ptr<platform::Vault> vault);

}  // namespace halvolauncher::core::secrets
