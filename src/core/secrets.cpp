#include "core/secrets.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/logging.h"
#include "platform/vault.h"

namespace halvolauncher::core::secrets {
namespace {

constexpr std::string_view kProbeEntry = "session:__probe__";

constexpr logging::Logger kLog{"halvolauncher::core::secrets"};

struct State {
  // Guards `vault` and `available`; held for the whole probe so other first callers wait.
  std::mutex probe_mutex;
  std::shared_ptr<platform::Vault> vault;
  std::optional<bool> available;

  // Guards `index` only; never held during a vault call.
  std::mutex index_mutex;
  std::unordered_map<std::string, std::string> index;
};

State& state() {
  static State s;
  return s;
}

bool switched_off() {
  return std::getenv("HALVOLAUNCHER_TEST_ENV") != nullptr ||
         std::getenv("HALVOLAUNCHER_DISABLE_VAULT") != nullptr;
}

bool probe(platform::Vault& vault) {
  if (switched_off()) return false;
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

// The vault when it can be used, null otherwise.
std::shared_ptr<platform::Vault> usable_vault() {
  State& s = state();
  std::lock_guard lock(s.probe_mutex);
  if (!s.vault) s.vault = platform::make_secret_service_vault();
  if (!s.available) s.available = probe(*s.vault);
  return *s.available ? s.vault : nullptr;
}

std::string session_entry(std::string_view id) { return "session:" + std::string(id); }

// The entry's text; none when the name is refused, the read fails or the text is empty.
std::optional<std::string> read_entry(platform::Vault& vault, const std::string& entry) {
  if (!vault.accepts(entry)) return std::nullopt;
  auto secret = vault.read(entry);
  if (!secret || !*secret || (*secret)->empty()) return std::nullopt;
  return std::move(**secret);
}
std::string extra_entry(std::string_view key) { return "extra:" + std::string(key); }

}  // namespace

bool vault_available() { return usable_vault() != nullptr; }

std::optional<std::string> load_session_token(std::string_view account_id) {
  auto vault = usable_vault();
  if (!vault) return std::nullopt;
  auto token = read_entry(*vault, session_entry(account_id));
  if (!token) return std::nullopt;
  State& s = state();
  std::lock_guard lock(s.index_mutex);
  s.index.insert_or_assign(std::string(account_id), *token);
  return token;
}

bool store_session_token(std::string_view account_id, std::string_view token) {
  if (token.empty()) return false;
  auto vault = usable_vault();
  if (!vault) return false;
  State& s = state();
  {
    std::lock_guard lock(s.index_mutex);
    auto it = s.index.find(std::string(account_id));
    if (it != s.index.end() && it->second == token) return true;
  }
  std::string entry = session_entry(account_id);
  if (!vault->accepts(entry)) return false;
  if (auto stored = vault->store(entry, token); !stored) {
    kLog.warn("Failed to store session token in OS vault: " + stored.error().chain());
    return false;
  }
  std::lock_guard lock(s.index_mutex);
  s.index.insert_or_assign(std::string(account_id), std::string(token));
  return true;
}

void delete_session_token(std::string_view account_id) {
  auto vault = usable_vault();
  if (!vault) return;
  std::string entry = session_entry(account_id);
  if (vault->accepts(entry)) (void)vault->remove(entry);
  State& s = state();
  std::lock_guard lock(s.index_mutex);
  s.index.erase(std::string(account_id));
}

std::vector<std::string> cached_session_ids() {
  State& s = state();
  std::lock_guard lock(s.index_mutex);
  std::vector<std::string> ids;
  ids.reserve(s.index.size());
  for (const auto& [id, token] : s.index) ids.push_back(id);
  return ids;
}

std::optional<std::string> get_extra(std::string_view key) {
  auto vault = usable_vault();
  if (!vault) return std::nullopt;
  return read_entry(*vault, extra_entry(key));
}

bool set_extra(std::string_view key, std::string_view text) {
  auto vault = usable_vault();
  if (!vault) return false;
  std::string entry = extra_entry(key);
  if (!vault->accepts(entry)) return false;
  return vault->store(entry, text).has_value();
}

void delete_extra(std::string_view key) {
  auto vault = usable_vault();
  if (!vault) return;
  std::string entry = extra_entry(key);
  if (vault->accepts(entry)) (void)vault->remove(entry);
}

void use_vault(std::shared_ptr<platform::Vault> vault) {
  State& s = state();
  {
    std::lock_guard lock(s.probe_mutex);
    s.vault = std::move(vault);
    s.available.reset();
  }
  std::lock_guard lock(s.index_mutex);
  s.index.clear();
}

}  // namespace halvolauncher::core::secrets
