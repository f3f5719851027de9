// The revokes kept on disk over each vault implementation (the real Secret Service of the test
// session and the unavailable vault): where the token lives, the bound on what the file keeps,
// forgetting, and a revoke that finds no backend.
#include "core/auth/pending_revokes.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/vault.h"
#include "support/keyring.h"
#include "support/temp_dir.h"

namespace hl = halvolauncher;
namespace revokes = halvolauncher::core::auth::pending_revokes;
using halvotest::VaultKind;

namespace {

class PendingRevokesSuite : public ::testing::TestWithParam<VaultKind> {
 protected:
  void SetUp() override {
    if (GetParam() == VaultKind::secret_service) HALVO_REQUIRE_KEYRING();
    vault_ = halvotest::make_vault(GetParam());
    secrets_ = std::make_shared<hl::core::secrets::Secrets>(vault_);
  }
  bool vault_works() const { return GetParam() == VaultKind::secret_service; }
  std::string file_text() const { return halvotest::read_file(file_); }

  halvotest::ScopedEnv test_env_{"HALVOLAUNCHER_TEST_ENV", nullptr};
  halvotest::ScopedEnv disable_{"HALVOLAUNCHER_DISABLE_VAULT", nullptr};
  halvotest::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "data" / std::string(revokes::kFileName);
  std::shared_ptr<hl::platform::Vault> vault_;
  std::shared_ptr<hl::core::secrets::Secrets> secrets_;
};

// The token is the vault's when it can keep it, and the file's only otherwise; what was kept
// reads back in order with its scope, and a forgotten revoke leaves neither file entry nor vault
// entry (the last one takes the file with it).
TEST_P(PendingRevokesSuite, KeepsTheTokenInTheVaultWhenItCanAndForgetsWholly) {
  revokes::PendingRevokes pending(secrets_, file_);
  auto first = pending.keep("http://127.0.0.1:1", "token-one", revokes::Scope::session);
  auto second = pending.keep("http://127.0.0.1:2", "token-two", revokes::Scope::every_session);
  ASSERT_TRUE(first) << first.error().chain();
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_EQ(file_text().find("token-one") == std::string::npos, vault_works()) << file_text();
  EXPECT_EQ(std::filesystem::status(file_).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  auto kept = revokes::PendingRevokes(secrets_, file_).load();
  ASSERT_TRUE(kept) << kept.error().chain();
  ASSERT_EQ(kept->size(), 2u);
  EXPECT_EQ((*kept)[0].id, *first);
  EXPECT_EQ((*kept)[0].token, "token-one");
  EXPECT_EQ((*kept)[0].scope, revokes::Scope::session);
  EXPECT_EQ((*kept)[1].api_url, "http://127.0.0.1:2");
  EXPECT_EQ((*kept)[1].scope, revokes::Scope::every_session);

  ASSERT_TRUE(pending.forget(*first));
  EXPECT_EQ(secrets_->get_extra("revoke:" + *first), std::nullopt);
  kept = pending.load();
  ASSERT_TRUE(kept);
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ((*kept)[0].id, *second);
  ASSERT_TRUE(pending.forget(*second));
  EXPECT_FALSE(std::filesystem::exists(file_));
  EXPECT_TRUE(pending.forget("unknown"));
}

// The file keeps at most kMaxRevokes: the oldest goes first, with its vault entry.
TEST_P(PendingRevokesSuite, KeepsAtMostTheBoundDroppingTheOldest) {
  revokes::PendingRevokes pending(secrets_, file_);
  std::vector<std::string> ids;
  for (std::size_t i = 0; i <= revokes::kMaxRevokes; ++i) {
    auto id =
        pending.keep("http://127.0.0.1:1", "token-" + std::to_string(i), revokes::Scope::session);
    ASSERT_TRUE(id) << id.error().chain();
    ids.push_back(*id);
  }
  auto kept = pending.load();
  ASSERT_TRUE(kept) << kept.error().chain();
  ASSERT_EQ(kept->size(), revokes::kMaxRevokes);
  EXPECT_EQ(kept->front().token, "token-1");
  EXPECT_EQ(kept->back().token, "token-" + std::to_string(revokes::kMaxRevokes));
  EXPECT_EQ(secrets_->get_extra("revoke:" + ids.front()), std::nullopt);
  for (const auto& id : ids) (void)pending.forget(id);
}

// Every write replaces the file whole (a new file renamed over it), never rewrites it in place:
// a reader, or a crash in the middle, sees the old list or the new one. A second name of the
// old file keeps the old list; the file's identity changes with each write.
TEST_P(PendingRevokesSuite, EachWriteReplacesTheFileWhole) {
  revokes::PendingRevokes pending(secrets_, file_);
  auto first = pending.keep("http://127.0.0.1:1", "token-a", revokes::Scope::session);
  ASSERT_TRUE(first) << first.error().chain();
  const std::string before = file_text();
  const std::filesystem::path other = dir_.path() / "old-name";
  std::filesystem::create_hard_link(file_, other);
  auto second = pending.keep("http://127.0.0.1:1", "token-b", revokes::Scope::session);
  ASSERT_TRUE(second) << second.error().chain();
  EXPECT_EQ(halvotest::read_file(other), before);
  EXPECT_NE(file_text(), before);
  EXPECT_EQ(std::filesystem::hard_link_count(file_), 1u);
  std::filesystem::remove(other);
  std::filesystem::create_hard_link(file_, other);
  const std::string two = file_text();
  ASSERT_TRUE(pending.forget(*first));
  EXPECT_EQ(halvotest::read_file(other), two);
  EXPECT_EQ(std::filesystem::hard_link_count(file_), 1u);
  (void)pending.forget(*second);
}

INSTANTIATE_TEST_SUITE_P(Implementations, PendingRevokesSuite, HALVO_VAULT_KINDS,
                         halvotest::vault_kind_name);

// A revoke whose backend does not answer is not made: it stays for a later try.
TEST(PendingRevokes, ARevokeWithoutABackendIsNotMade) {
  hl::core::auth::AuthClient nobody("http://127.0.0.1:1");
  hl::base::Error why;
  EXPECT_EQ(
      revokes::PendingRevokes::make(
          nobody, revokes::Revoke{"id", "http://127.0.0.1:1", revokes::Scope::session, "t"}, &why),
      revokes::Outcome::unreachable);
  EXPECT_FALSE(why.chain().empty());
}

}  // namespace
