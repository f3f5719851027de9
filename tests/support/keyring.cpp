#include "support/keyring.h"

#include <cstdlib>
#include <random>

#include <unistd.h>

namespace halvotest {

bool keyring_expected() { return std::getenv("HALVO_TEST_SESSION") != nullptr; }

std::string unique_name(const std::string& prefix) {
  static std::mt19937_64 rng{std::random_device{}()};
  return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000000);
}

std::string vault_kind_name(const ::testing::TestParamInfo<VaultKind>& info) {
  return info.param == VaultKind::secret_service ? "SecretService" : "Unavailable";
}

std::shared_ptr<halvolauncher::platform::Vault> make_vault(VaultKind kind) {
  if (kind == VaultKind::secret_service)
    return halvolauncher::platform::make_secret_service_vault();
  return halvolauncher::platform::make_unavailable_vault();
}

bool keyring_answers() {
  static const bool answers = [] {
    // The process's first call opens its session with the daemon, which takes longer than the
    // launcher's time-out when every test of a sanitizer run starts at once: wait for the daemon
    // here, so a test finds the session open.
    auto vault = halvolauncher::platform::make_secret_service_vault(
        std::string(halvolauncher::platform::kVaultService), std::chrono::seconds(60));
    std::string entry = unique_name("session:keyring-check");
    bool ok = vault->store(entry, "ok").has_value() && vault->read(entry).has_value();
    (void)vault->remove(entry);
    return ok;
  }();
  return answers;
}

}  // namespace halvotest
