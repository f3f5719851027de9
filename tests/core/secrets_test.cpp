// The secrets module over each vault implementation: the real Secret Service of the test session
// and the unavailable vault; plus the switches, the probe and what gets logged.
#include "core/secrets.h"

#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "platform/vault.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace secrets = halvolauncher::core::secrets;
using halvolauncher::platform::make_secret_service_vault;
using halvolauncher::platform::make_unavailable_vault;
using halvotest::CountingVault;
using halvotest::LogCapture;

namespace {

const char* kUnavailableWarning =
    "OS credential vault unavailable; session tokens will be kept in the config file (0600)";

bool contains(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

using halvotest::VaultKind;

class SecretsSuite : public ::testing::TestWithParam<VaultKind> {
 protected:
  void SetUp() override {
    if (GetParam() == VaultKind::secret_service) HALVO_REQUIRE_KEYRING();
    raw_ = halvotest::make_vault(GetParam());
    vault_ = std::make_shared<CountingVault>(raw_);
    s = std::make_shared<secrets::Secrets>(vault_);
    id_ = halvotest::unique_name("acct");
  }
  void TearDown() override {
    if (raw_) {
      (void)raw_->remove("session:" + id_);
      (void)raw_->remove("extra:" + id_);
    }
  }
  bool works() const { return GetParam() == VaultKind::secret_service; }

  halvotest::ScopedEnv test_env_{"HALVOLAUNCHER_TEST_ENV", nullptr};
  halvotest::ScopedEnv disable_{"HALVOLAUNCHER_DISABLE_VAULT", nullptr};
  std::shared_ptr<halvolauncher::platform::Vault> raw_;
  std::shared_ptr<CountingVault> vault_;
  std::shared_ptr<secrets::Secrets> s;
  std::string id_;
};

TEST_P(SecretsSuite, SessionTokenRoundTripAndIndex) {
  EXPECT_EQ(s->vault_available(), works());
  EXPECT_EQ(s->store_session_token(id_, "tok-1"), works());
  EXPECT_EQ(contains(s->cached_session_ids(), id_), works());
  EXPECT_EQ(s->load_session_token(id_),
            works() ? std::optional<std::string>("tok-1") : std::nullopt);
  if (works()) {
    // Stored as "session:<id>" under the launcher's service.
    EXPECT_EQ(raw_->read("session:" + id_).value(), std::optional<std::string>("tok-1"));
  }
  s->delete_session_token(id_);
  EXPECT_FALSE(contains(s->cached_session_ids(), id_));
  EXPECT_EQ(s->load_session_token(id_), std::nullopt);
  if (works()) {
    EXPECT_EQ(raw_->read("session:" + id_).value(), std::nullopt);
  }
}

TEST_P(SecretsSuite, EmptyTokenIsNeverStored) {
  EXPECT_FALSE(s->store_session_token(id_, ""));
  EXPECT_FALSE(contains(s->cached_session_ids(), id_));
}

TEST_P(SecretsSuite, SameTokenIsWrittenOncePerRun) {
  (void)s->vault_available();
  int before = vault_->stores;
  EXPECT_EQ(s->store_session_token(id_, "tok-same"), works());
  EXPECT_EQ(s->store_session_token(id_, "tok-same"), works());
  EXPECT_EQ(vault_->stores - before, works() ? 1 : 0);
  // A new token is written again.
  EXPECT_EQ(s->store_session_token(id_, "tok-new"), works());
  EXPECT_EQ(vault_->stores - before, works() ? 2 : 0);
}

TEST_P(SecretsSuite, TokenReadAtLoadIsNotRewritten) {
  (void)raw_->store("session:" + id_, "tok-from-earlier-run");
  EXPECT_EQ(s->load_session_token(id_).has_value(), works());
  int before = vault_->stores;
  EXPECT_EQ(s->store_session_token(id_, "tok-from-earlier-run"), works());
  EXPECT_EQ(vault_->stores, before);
}

TEST_P(SecretsSuite, DeletingAnEntryTheVaultLostStillDropsTheId) {
  ASSERT_EQ(s->store_session_token(id_, "tok-x"), works());
  (void)raw_->remove("session:" + id_);
  s->delete_session_token(id_);
  EXPECT_FALSE(contains(s->cached_session_ids(), id_));
}

TEST_P(SecretsSuite, Extras) {
  std::string key = id_;
  EXPECT_EQ(s->get_extra(key), std::nullopt);
  EXPECT_EQ(s->set_extra(key, "CODE-123"), works());
  EXPECT_EQ(s->get_extra(key), works() ? std::optional<std::string>("CODE-123") : std::nullopt);
  // Extras are not session tokens: the index does not hold them.
  EXPECT_FALSE(contains(s->cached_session_ids(), key));
  // An entry holding the empty text reads as nothing.
  EXPECT_EQ(s->set_extra(key, ""), works());
  EXPECT_EQ(s->get_extra(key), std::nullopt);
  s->delete_extra(key);
  EXPECT_EQ(s->get_extra(key), std::nullopt);
  if (works()) {
    EXPECT_EQ(raw_->read("extra:" + key).value(), std::nullopt);
  }
}

TEST_P(SecretsSuite, ProbeRunsOnceAndCleansUp) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([this] { (void)s->vault_available(); });
  for (auto& t : threads) t.join();
  (void)s->load_session_token(id_);
  EXPECT_EQ(vault_->probe_stores, 1);
  EXPECT_EQ(vault_->probe_removes, 1);
}

INSTANTIATE_TEST_SUITE_P(Implementations, SecretsSuite, HALVO_VAULT_KINDS,
                         halvotest::vault_kind_name);

class SecretsSwitches : public ::testing::Test {
 protected:
  halvotest::ScopedEnv test_env_{"HALVOLAUNCHER_TEST_ENV", nullptr};
  halvotest::ScopedEnv disable_{"HALVOLAUNCHER_DISABLE_VAULT", nullptr};
};

TEST_F(SecretsSwitches, EitherVariableTurnsTheVaultOffSilently) {
  for (const char* name : {"HALVOLAUNCHER_DISABLE_VAULT", "HALVOLAUNCHER_TEST_ENV"}) {
    SCOPED_TRACE(name);
    halvotest::ScopedEnv set(name, "");  // set, even to the empty text
    auto vault = std::make_shared<CountingVault>(make_secret_service_vault());
    auto s = std::make_shared<secrets::Secrets>(vault, secrets::switched_off_by_environment());
    LogCapture log;
    EXPECT_FALSE(s->vault_available());
    EXPECT_FALSE(s->store_session_token("acct-off", "tok"));
    EXPECT_EQ(s->load_session_token("acct-off"), std::nullopt);
    EXPECT_FALSE(s->set_extra("k", "v"));
    EXPECT_EQ(vault->stores + vault->reads + vault->removes, 0);
    EXPECT_EQ(log.count("halvolauncher::core::secrets"), 0);
  }
}

TEST_F(SecretsSwitches, UnusableVaultIsReportedOnce) {
  auto s = std::make_shared<secrets::Secrets>(make_unavailable_vault());
  LogCapture log;
  EXPECT_FALSE(s->vault_available());
  EXPECT_FALSE(s->vault_available());
  EXPECT_FALSE(s->store_session_token("acct-x", "tok"));
  EXPECT_EQ(log.count(kUnavailableWarning), 1);
  // Nothing was stored, so nothing is indexed and a delete does nothing.
  EXPECT_TRUE(s->cached_session_ids().empty());
}

TEST_F(SecretsSwitches, ProbeThatCannotReadBackLeavesNoEntry) {
  HALVO_REQUIRE_KEYRING();
  auto vault = std::make_shared<CountingVault>(make_secret_service_vault());
  vault->fail_reads = true;
  auto s = std::make_shared<secrets::Secrets>(vault);
  LogCapture log;
  EXPECT_FALSE(s->vault_available());
  EXPECT_EQ(vault->probe_stores, 1);
  EXPECT_EQ(vault->probe_removes, 1);
  EXPECT_EQ(log.count(kUnavailableWarning), 1);
}

TEST_F(SecretsSwitches, FailedStoreIsLoggedWithoutTheToken) {
  HALVO_REQUIRE_KEYRING();
  auto vault = std::make_shared<CountingVault>(make_secret_service_vault());
  auto s = std::make_shared<secrets::Secrets>(vault);
  ASSERT_TRUE(s->vault_available());
  vault->fail_stores = true;
  LogCapture log;
  std::string id = halvotest::unique_name("acct-fail");
  EXPECT_FALSE(s->store_session_token(id, "very-secret-token"));
  EXPECT_EQ(log.count("Failed to store session token in OS vault: store refused by the test"), 1);
  EXPECT_EQ(log.text().find("very-secret-token"), std::string::npos);
  EXPECT_FALSE(contains(s->cached_session_ids(), id));
}

}  // namespace
