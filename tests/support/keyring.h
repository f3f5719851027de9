#pragma once

// Helpers for tests that run against the real Secret Service: ./test.sh gives every test a private
// D-Bus session with an unlocked gnome-keyring (HALVO_TEST_SESSION set). Outside it the keyring
// tests skip; inside it a keyring that does not answer is a failure.

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/vault.h"

namespace halvotest {

// True when the Secret Service of this session answers (stores, reads and removes an entry).
bool keyring_answers();
// True when the test run promises a keyring (inside ./test.sh).
bool keyring_expected();

// A name no other test process uses at the same time ("<prefix>-<pid>-<random>").
std::string unique_name(const std::string& prefix);

// The two vault implementations that vault-backed suites run against.
enum class VaultKind { secret_service, unavailable };
// "SecretService" / "Unavailable", for parameterised test names.
std::string vault_kind_name(const ::testing::TestParamInfo<VaultKind>& info);
// A fresh vault of that kind (the session's Secret Service under the launcher's service name).
std::shared_ptr<halvolauncher::platform::Vault> make_vault(VaultKind kind);
#define HALVO_VAULT_KINDS \
  ::testing::Values(::halvotest::VaultKind::secret_service, ::halvotest::VaultKind::unavailable)

// A real vault that counts the calls made through it and can be told to fail some of them.
class CountingVault final : public halvolauncher::platform::Vault {
 public:
  explicit CountingVault(std::shared_ptr<halvolauncher::platform::Vault> inner)
      : inner_(std::move(inner)) {}
  bool accepts(std::string_view entry) const override { return inner_->accepts(entry); }
  halvolauncher::base::Status store(std::string_view entry, std::string_view secret) override {
    ++stores;
    if (entry == "session:__probe__") ++probe_stores;
    if (fail_stores && entry != "session:__probe__")
      return halvolauncher::base::fail("store refused by the test");
    return inner_->store(entry, secret);
  }
  halvolauncher::base::Result<std::optional<std::string>> read(std::string_view entry) override {
    ++reads;
    if (fail_reads) return halvolauncher::base::fail("read refused by the test");
    return inner_->read(entry);
  }
  halvolauncher::base::Status remove(std::string_view entry) override {
    ++removes;
    if (entry == "session:__probe__") ++probe_removes;
    return inner_->remove(entry);
  }

  std::atomic<int> stores{0}, reads{0}, removes{0}, probe_stores{0}, probe_removes{0};
  std::atomic<bool> fail_reads{false}, fail_stores{false};

 private:
  std::shared_ptr<halvolauncher::platform::Vault> inner_;
};

}  // namespace halvotest

// Skips the current test when no keyring is promised and none answers; fails it when one is
// promised but does not answer.
#define HALVO_REQUIRE_KEYRING()                                                           \
  do {                                                                                    \
    if (!::halvotest::keyring_answers()) {                                                \
      if (::halvotest::keyring_expected()) FAIL() << "the test keyring does not answer";  \
      GTEST_SKIP() << "needs keyring: no Secret Service in this session (run ./test.sh)"; \
    }                                                                                     \
  } while (0)
