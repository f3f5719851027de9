/*
 * Keeps session tokens and small extra texts in the platform vault, plus an in-memory index of the
 * tokens seen in this run. Operations that touch the vault start at usable_vault(), which settles
 * once per object whether the vault works and hands out a shared pointer or null. They then build
 * a prefixed entry name and ask the vault whether it accepts that name before using it. The
 * session calls also bring index_ up to date after the vault call; extras bypass the index.
 */
#include "core/secrets.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "base/env.h"
#include "core/logging/logging.h"
#include "platform/vault.h"

namespace halvolauncher::core::secrets {
namespace {

constexpr std::string_view kProbeEntry = "session:__probe__";

constexpr logging::Logger kLog{"halvolauncher::core::secrets"};

// Works only as a full round trip: the name must be accepted, the write must succeed and the read
// must return without an error. The entry is removed whatever the outcome, and a failed removal
// does not change the answer.
bool probe(platform::Vault& vault) {
  if (!vault.accepts(kProbeEntry)) return false;
  bool stored = vault.store(kProbeEntry, "ok").has_value();
  // The value read back is not compared: a concurrent probe of another launcher process may
  // have removed the entry already, and an answer of any kind shows the vault can be read.
  bool read = stored && vault.read(kProbeEntry).has_value();
  (void)vault.remove(kProbeEntry);
  if (stored && read) return true;
  kLog.warn(
      "OS credential vault unavailable; session tokens will be kept in the config file (0600)");
  return false;
}

std::string session_entry(std::string_view id) { return "session:" + std::string(id); }

// The entry's text; none when the name is refused, the read fails or the text is empty.
std::optional<std::string> read_entry(platform::Vault& vault, const std::string& entry) {
  if (!vault.accepts(entry)) return std::nullopt;
  auto secret = vault.read(entry);
  // Three cases collapse into none here: the read failed, the read worked but found no entry, or
  // the entry holds an empty text.
  if (!secret || !*secret || (*secret)->empty()) return std::nullopt;
  return std::move(**secret);
}
std::string extra_entry(std::string_view key) { return "extra:" + std::string(key); }

}  // namespace

bool switched_off_by_environment() {
  return base::env::is_set("HALVOLAUNCHER_TEST_ENV") ||
         base::env::is_set("HALVOLAUNCHER_DISABLE_VAULT");
}

Secrets::Secrets(std::shared_ptr<platform::Vault> vault, bool switched_off)
    : switched_off_(switched_off), vault_(std::move(vault)) {}

// The first caller decides and available_ keeps the answer, so a vault found unusable is not tried
// again by this object.
std::shared_ptr<platform::Vault> Secrets::usable_vault() {
  std::lock_guard lock(probe_mutex_);
  if (!available_) {
    if (switched_off_) {
      available_ = false;
    } else {
      if (!vault_) vault_ = platform::make_secret_service_vault();
      available_ = probe(*vault_);
    }
  }
  // Handing out a shared pointer lets callers do their vault work after probe_mutex_ is released,
  // so only the decision itself is serialized.
  return *available_ ? vault_ : nullptr;
}

bool Secrets::vault_available() { return usable_vault() != nullptr; }

std::optional<std::string> Secrets::load_session_token(std::string_view account_id) {
  auto vault = usable_vault();
  if (!vault) return std::nullopt;
  auto token = read_entry(*vault, session_entry(account_id));
  if (!token) return std::nullopt;
  std::lock_guard lock(index_mutex_);
  index_.insert_or_assign(std::string(account_id), *token);
  return token;
}

bool Secrets::store_session_token(std::string_view account_id, std::string_view token) {
  if (token.empty()) return false;
  auto vault = usable_vault();
  if (!vault) return false;
  {
    std::lock_guard lock(index_mutex_);
    auto it = index_.find(std::string(account_id));
    // Only an identical token skips the vault; a changed token for a known account falls through
    // and overwrites the entry.
    if (it != index_.end() && it->second == token) return true;
  }
  std::string entry = session_entry(account_id);
  if (!vault->accepts(entry)) return false;
  if (auto stored = vault->store(entry, token); !stored) {
    kLog.warn("Failed to store session token in OS vault: " + stored.error().chain());
    return false;
  }
  // Recorded only after the store succeeded, because the shortcut above treats an indexed token as
  // already in the vault.
  std::lock_guard lock(index_mutex_);
  index_.insert_or_assign(std::string(account_id), std::string(token));
  return true;
}

void Secrets::delete_session_token(std::string_view account_id) {
  auto vault = usable_vault();
  if (!vault) return;
  std::string entry = session_entry(account_id);
  if (vault->accepts(entry)) (void)vault->remove(entry);
  // The id is forgotten even if the removal failed, so a later store of the same token goes to the
  // vault again.
  std::lock_guard lock(index_mutex_);
  index_.erase(std::string(account_id));
}

std::vector<std::string> Secrets::cached_session_ids() const {
  std::lock_guard lock(index_mutex_);
  std::vector<std::string> ids;
  ids.reserve(index_.size());
  for (const auto& [id, token] : index_) ids.push_back(id);
  return ids;
}

std::optional<std::string> Secrets::get_extra(std::string_view key) {
  auto vault = usable_vault();
  if (!vault) return std::nullopt;
  return read_entry(*vault, extra_entry(key));
}

bool Secrets::set_extra(std::string_view key, std::string_view text) {
  auto vault = usable_vault();
  if (!vault) return false;
  std::string entry = extra_entry(key);
  if (!vault->accepts(entry)) return false;
  return vault->store(entry, text).has_value();
}

void Secrets::delete_extra(std::string_view key) {
  auto vault = usable_vault();
  if (!vault) return;
  std::string entry = extra_entry(key);
  if (vault->accepts(entry)) (void)vault->remove(entry);
}

}  // namespace halvolauncher::core::secrets
