// A game's beta branches: the Betas rows from the backend's list, the access-code check against
// the local backend (accepted, unknown, too many tries), and the choice of a version with its
// code kept in the real keyring or, when the vault cannot keep it, in the private configuration
// file; the library's status check then asks for the branch's build.
#include "handlers/game_settings/betas.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "context/app_state.h"
#include "core/config/save_queue.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "support/game_server.h"
#include "support/keyring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace content_api = halvolauncher::core::content_api;
namespace gset = halvolauncher::handlers::game_settings;
namespace library = halvolauncher::handlers::library;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The row test works on plain values alone, while the other tests talk to a GameServer through two
// fixtures. Betas owns that server for a whole suite, and BetaChoice builds on it with a runtime,
// a main window without UI and a handler context for each test. There wire() has to run before
// choose(), because it fills the context that choose_branch works on. A choice is then checked
// from outside: the configuration is loaded back from the store, and the server's recorded
// requests show what the library asked for.
int main(int argc, char** argv) { return halvotest::ui::run_ui_tests(argc, argv); }

namespace {

// Its own id: the keyring is shared by the tests running at once, and the properties window
// tests keep their beta code for "beta-game".
constexpr const char* kGame = "closed-beta-game";
// One constant serves as the branch's password on the server, the code the tests send and the text
// searched for in the log, so the three cannot drift apart.
constexpr const char* kCode = "s3gredo-da-beta";

// The version is given bare, as "1.1"; the "v" seen in the rows is added by the conversion.
// nullopt means the branch has no such value.
content_api::BranchInfo info(std::string name, std::optional<std::string> description,
                             std::optional<std::string> version) {
  return {std::move(name), std::move(description), std::move(version)};
}

TEST(BetaRows, RowsFollowTheBranchListTheSavedBranchAndUnlockedCodes) {
  // The four branches cover each mix of version and description: both give "v1.0 — Estável", a
  // version alone "v1.1", a description alone just its text, and neither an empty string.
  const auto rows = gset::to_beta_items(
      {info("default", "Estável", "1.0"), info("teste", std::nullopt, "1.1"),
       info("noturna", "Instável", std::nullopt), info("vazia", std::nullopt, std::nullopt)});
  // Each expected item holds details, label and name. Only "default" gets the fixed public label;
  // the others show their own name followed by "· beta".
  EXPECT_EQ(rows, (std::vector<gset::BetaItem>{
                      {"v1.0 — Estável", "Versão pública (recomendada)", "default"},
                      {"v1.1", "teste · beta", "teste"},
                      {"Instável", "noturna · beta", "noturna"},
                      {"", "vazia · beta", "vazia"}}));

  struct Case {
    std::string saved;
    // Four means the rows are unchanged, for no saved branch or one already listed. Five means a
    // row was added, since "secreta" is not in the list.
    std::size_t count;
  } saved[] = {{"", 4}, {"teste", 4}, {"secreta", 5}};
  for (const auto& c : saved) {
    // Each case starts from the same untouched rows, so a row added for one does not count in the
    // next.
    auto with = gset::with_saved_branch(rows, c.saved);
    EXPECT_EQ(with.size(), c.count) << c.saved;
    if (c.count == 5) {
      EXPECT_EQ(with.back(), (gset::BetaItem{"Liberada com código de acesso",
                                             "secreta · beta privada", "secreta"}));
    }
  }
  // An unlocked branch replaces a row of the same name, never a second row.
  auto unlocked = gset::with_unlocked_branch(rows, info("teste", "Fechada", "1.2"));
  ASSERT_EQ(unlocked.size(), 4u);
  // The replaced row keeps its place at index 1, but its label turns from "beta" to "beta
  // privada".
  EXPECT_EQ(unlocked[1], (gset::BetaItem{"v1.2 — Fechada", "teste · beta privada", "teste"}));
  unlocked = gset::with_unlocked_branch(unlocked, info("nova", std::nullopt, "2.0"));
  EXPECT_EQ(unlocked.back(), (gset::BetaItem{"v2.0", "nova · beta privada", "nova"}));
}

class Betas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // "aberta" has no password and is listed; "fechada" is left out of the list and can be found
    // only through its code.
    server_ = new halvotest::GameServer(
        {{kGame,
          "Jogo Beta",
          false,
          std::nullopt,
          {json{{"name", "aberta"}, {"description", "Testes abertos"}, {"version", "1.1.0"}},
           json{{"name", "fechada"},
                {"description", "Só com código"},
                {"version", "2.0.0"},
                {"password", kCode},
                {"listed", false}}}}});
    // The two builds carry different versions, so a later check can tell by 2.0.0 that the
    // branch's build was offered and not the public 1.0.0.
    server_->pack(kGame, "1.0.0", {{"bin/game", "@test_game"}}, "bin/game");
    server_->pack(kGame, "2.0.0", {{"bin/game", "@test_game"}, {"beta.txt", "nova"}}, "bin/game",
                  "fechada");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  const halvotest::DevServer& server() const { return server_->server(); }
  content_api::ContentApiClient client() const {
    return content_api::ContentApiClient(server().base_url(), server().login("alice", "alice123"));
  }
  // BetaChoice inherits this same pointer. The set-up and tear-down run once for each suite, so
  // the code limit lowered in one suite stays with the server deleted at its end.
  static halvotest::GameServer* server_;
};
halvotest::GameServer* Betas::server_ = nullptr;

TEST_F(Betas, TheBackendListsBranchesAndChecksCodes) {
  auto c = client();
  auto listed = content_api::list_branches(c, kGame);
  ASSERT_TRUE(listed) << listed.error().chain();
  // This has to stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(listed->size(), 1u) << "the private branch is not listed";
  EXPECT_EQ(listed->front().name, "aberta");

  auto accepted = content_api::check_branch_code(c, kGame, kCode);
  ASSERT_TRUE(accepted) << accepted.error().chain();
  EXPECT_EQ(accepted->name, "fechada");
  EXPECT_EQ(accepted->version, "2.0.0");

  // With a limit of 2, both wrong codes still get the ordinary refusal, and the third check is
  // turned away although its code is right. The order of the cases therefore matters, and the
  // accepted check has to come before them.
  server().call("POST", "/__devserver/content", R"({"code_check_limit": 2})");
  struct Case {
    std::string code;
    std::string error;
  } cases[] = {{"errado", "Nenhuma beta com este código de acesso."},
               {"outro", "Nenhuma beta com este código de acesso."},
               {kCode, "Muitas tentativas. Tente mais tarde."}};
  for (const auto& k : cases) {
    auto r = content_api::check_branch_code(c, kGame, k.code);
    ASSERT_FALSE(r) << k.code;
    EXPECT_EQ(r.error().message(), k.error) << k.code;
  }
}

class BetaChoice : public Betas, public ::testing::WithParamInterface<halvotest::VaultKind> {
 protected:
  halvotest::TempHome home;
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  hl::ui::MainWindow main = hl::ui::MainWindow::create_without_ui();
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();

  // The runtime stops here, while the window, context and services still exist; members are
  // destroyed only after TearDown.
  void TearDown() override { runtime.shutdown(20s); }
  // The outcome of a choice, once the save queue has written it.
  gset::BranchChoice choose(const std::string& branch, const std::optional<std::string>& code) {
    // The optional tells "no answer yet" apart from an answer whose fields are empty.
    std::optional<gset::BranchChoice> got;
    gset::choose_branch(ctx, core::GameId(kGame), branch, code,
                        [&](const gset::BranchChoice& c) { got = c; });
    EXPECT_TRUE(halvotest::ui::wait_until([&] { return got.has_value(); }, 10000));
    // A fatal assertion cannot be used in a function that returns a value, so a timeout is
    // recorded above and an empty choice is returned for the caller's checks to fail on.
    return got.value_or(gset::BranchChoice{});
  }
  void wire() {
    auto cfg = core::config::default_config();
    cfg.api_url = server().base_url();
    cfg.server_url = server().base_url();
    cfg.auth_token = server().login("alice", "alice123");
    cfg.auth_user.emplace();
    cfg.auth_user->owned_game_ids = std::vector<std::string>{kGame};
    cfg.install_dir = home.root() / "library";
    // The catalog starts empty with the game already selected; reload_catalog later fetches what
    // the library shows for it.
    ctx.app_state = hl::make_app_state(cfg, {}, core::GameId(kGame));
    ctx.main_window = main.as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(
        &runtime, core::config::Store{
                      std::make_shared<core::secrets::Secrets>(halvotest::make_vault(GetParam()))});
    ctx.services = services;
    library::register_services(*services, ctx);
    library::register_callbacks(main.library(), ctx, nullptr);
  }
};

TEST_P(BetaChoice, TheChosenBetaKeepsItsCodeAndTheLibraryOffersItsBuild) {
  // A silent keyring fails the test where the session is expected to have one, and only skips it
  // elsewhere. The check comes before wire(), so a skipped run does not log in.
  if (GetParam() == halvotest::VaultKind::secret_service && !halvotest::keyring_answers()) {
    if (halvotest::keyring_expected()) FAIL() << "the session's keyring does not answer";
    GTEST_SKIP() << "needs keyring: no Secret Service in this session";
  }
  // The capture starts before wire() so that it covers the sign-in, the choice and the library
  // check.
  halvotest::LogCapture log;
  wire();
  const auto choice = choose("fechada", std::string(kCode));
  EXPECT_EQ(choice.message, "Beta \"fechada\" escolhida. A biblioteca vai mostrar a atualização.");
  EXPECT_TRUE(choice.selected);
  const bool in_vault = GetParam() == halvotest::VaultKind::secret_service;
  // Loading from the store proves the choice reached the disk, not just the state in memory. The
  // result needs its own variable because settings refers into it.
  const auto saved = core::config::load(ctx.config.store());
  const auto& settings = saved.game_settings.at(kGame);
  EXPECT_EQ(settings.branch, "fechada");
  // The code must be in exactly one place: in the vault with an empty fallback, or in the file
  // with nothing in the vault.
  EXPECT_EQ(settings.branch_code_fallback, in_vault ? "" : kCode);
  EXPECT_EQ(ctx.config.store().secrets->get_extra(std::string("beta:") + kGame),
            in_vault ? std::optional<std::string>(kCode) : std::nullopt);
  const auto mode = fs::status(core::config::config_path()).permissions();
  // Mode 0600 leaves no bits under this mask, while 0644 would leave the group and other read bits
  // and fail.
  EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  // The library's check asks for the branch with its code and offers the branch's build.
  services->library->reload_catalog(ctx.app_state, ctx.main_window);
  ASSERT_TRUE(halvotest::ui::wait_until(
      [&] { return main.library().state().game_action_label().startsWith("INSTALAR ("); }, 30000))
      << main.library().state().game_status_message().toStdString();
  // The assertion inside the lambda leaves only the lambda, so the request check below still runs
  // if there is no status.
  ctx.app_state->with([](hl::AppStateData& d) {
    ASSERT_TRUE(d.game_status.has_value());
    EXPECT_EQ(d.game_status->launch.version, "2.0.0");
  });
  bool asked = false;
  for (const auto& r : server().requests())
    if (r["target"].get<std::string>().find("branch=fechada&password=") != std::string::npos)
      asked = true;
  EXPECT_TRUE(asked);
  EXPECT_EQ(log.count(kCode), 0) << "the code never reaches the log";

  // Back to the public version: the code goes and the all-default entry is removed.
  const auto back = choose("default", std::nullopt);
  EXPECT_EQ(back.message,
            "Voltando para a versão pública. A biblioteca vai mostrar a atualização.");
  // The entry held nothing but the branch and perhaps its fallback code, so going back to
  // "default" leaves nothing worth storing.
  EXPECT_FALSE(core::config::load(ctx.config.store()).game_settings.contains(kGame));
  EXPECT_FALSE(ctx.config.store().secrets->get_extra(std::string("beta:") + kGame).has_value());
}

INSTANTIATE_TEST_SUITE_P(Vaults, BetaChoice, HALVO_VAULT_KINDS, halvotest::vault_kind_name);

}  // namespace
