// The library page while the backend cannot be reached, in the shown main window with the real
// library handlers: the catalog and the manifest kept from an earlier run keep the account's
// installed game on its row with "JOGAR", with the backend refusing connections or accepting and
// never answering; without a usable kept catalog (none, or a damaged one) the page says that the
// library could not be loaded, never that the account has no games, and its button loads it
// again.
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "app/main_wiring.h"
#include "app/session_host.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/content_api.h"
#include "core/library/library.h"
#include "core/runtime.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/view.h"
#include "support/game_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace library = halvolauncher::handlers::library;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// A loopback port in one of two ways of being unreachable: nothing listens there (connections
// refused), or a socket listens and never accepts (connections made, requests never answered).
class DeadPort {
 public:
  explicit DeadPort(bool listening) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("no loopback port");
    port_ = ntohs(addr.sin_port);
    if (listening) {
      ::listen(fd_, 64);
    } else {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~DeadPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class LibraryOffline : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer(
        {{"alpha", "Alpha", true, std::nullopt, {}}, {"beta", "Beta", true, std::nullopt, {}}});
    server_->pack("alpha", "1.0", {{"bin/game", "binary"}}, "bin/game");
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void TearDown() override { close(); }

  core::config::LauncherConfig config(const std::string& backend) const {
    auto cfg = core::config::default_config();
    cfg.api_url = backend;
    cfg.server_url = backend;
    cfg.auth_token = server_->server().login("alice", "alice123");
    cfg.auth_user.emplace();
    cfg.auth_user->username = "alice";
    cfg.auth_user->owned_game_ids = owned;
    cfg.install_dir = library_dir;
    cfg.library_folders = {{library_dir, "Biblioteca", true}};
    cfg.own_save_path = kept / "config.json";
    return cfg;
  }

  // Start-up as the launcher does it: the kept catalog when it reads, else the built-in one; the
  // shown main window, the library's handlers, then the catalog's fetch.
  void start(const std::string& backend) {
    auto catalog = core::library::read_kept_catalog(kept);
    const bool from_copy = catalog.has_value();
    auto w = ui::MainWindow::create();
    ASSERT_TRUE(w.has_value()) << w.error().chain();
    main.emplace(std::move(*w));
    main->set_logged_in(true);
    main->show();
    ASSERT_TRUE(h::show_and_expose(main->window()));
    h::hover_away(main->window(), {1000, 20});
    runtime.emplace(core::runtime::Options{.worker_threads = 2});
    services = std::make_shared<hl::Services>();
    ctx = hl::HandlerContext();
    ctx.app_state =
        hl::make_app_state(config(backend), from_copy ? *catalog : core::content::builtin_catalog(),
                           core::GameId("alpha"));
    if (from_copy)
      ctx.app_state->with(
          [](hl::AppStateData& d) { d.catalog_load.source = hl::CatalogSource::kept; });
    ctx.main_window = main->as_weak();
    ctx.runtime = &*runtime;
    ctx.config = hl::ConfigFiles(&*runtime, core::config::store_from_environment());
    ctx.services = services;
    library::register_services(*services, ctx);
    library::register_callbacks(main->library(), ctx, hl::main::make_session_host(ctx));
    timers = hl::main::register_main_window_callbacks(*main, ctx, nullptr);
    services->library->refresh_library_view(ctx.main_window, hl::library_view(*ctx.app_state));
    services->library->reload_catalog(ctx.app_state, ctx.main_window);
  }
  void close() {
    if (runtime) runtime->shutdown(20s);
    timers = {};
    main.reset();
    h::flush_posts();
    runtime.reset();
  }

  // An earlier run on the live backend: the installed game checked up to date, which keeps the
  // catalog and its manifest.
  void run_online_once() {
    fs::create_directories(library_dir / "alpha/bin");
    std::ofstream(library_dir / "alpha/bin/game", std::ios::binary) << "binary";
    core::content::write_installed_marker(library_dir / "alpha", "1.0");
    start(server_->server().base_url());
    ASSERT_TRUE(h::wait_until([&] { return ready(); }, 20000)) << title();
    ASSERT_TRUE(h::wait_until([&] {
      return fs::exists(kept / "catalog.json") && fs::exists(kept / "manifests/alpha.json");
    }));
    close();
  }

  QQuickItem* item(const std::string& name) const {
    return h::find_item(main->window(), QString::fromStdString(name));
  }
  QString row_text(int i, const char* part) const {
    auto* r = item("library_row_" + std::to_string(i));
    auto* t = r ? h::find_item(r, part) : nullptr;
    return t ? h::text_of(t) : QString();
  }
  std::string label() const { return main->library().state().game_action_label().toStdString(); }
  std::string title() const { return main->library().state().game_status_title().toStdString(); }
  bool ready() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.action_state; }) ==
               hl::ActionState::ready &&
           label() == "JOGAR";
  }
  hl::CatalogFetch fetch() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.catalog_load.fetch; });
  }
  bool load_failed() const {
    return main->library().state().library_load() == static_cast<int>(ui::LibraryLoad::Failed);
  }
  // Neither the empty library nor its sidebar notice shows.
  void expect_no_empty_library() const {
    EXPECT_EQ(item("library_empty_state"), nullptr);
    EXPECT_EQ(item("library_no_games_notice"), nullptr);
  }

  static halvotest::GameServer* server_;
  halvotest::TempHome home;
  halvotest::ScopedEnv no_vault{"HALVOLAUNCHER_DISABLE_VAULT", "1"};
  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  fs::path library_dir = home.root() / "library";
  fs::path kept = home.root() / "config";
  std::vector<std::string> owned = {"alpha", "beta"};
  std::optional<core::runtime::Runtime> runtime;
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services;
  hl::main::UiTimers timers;
};
halvotest::GameServer* LibraryOffline::server_ = nullptr;

TEST_F(LibraryOffline, TheInstalledGameKeepsItsRowAndPlayWithTheBackendUnreachable) {
  run_online_once();
  for (bool listening : {false, true}) {
    SCOPED_TRACE(listening ? "accepting, never answering" : "refusing");
    DeadPort dead(listening);
    start(dead.url());
    // The rows stand from the start, before the fetch gives up.
    h::polish();
    EXPECT_EQ(row_text(0, "library_row_title"), QStringLiteral("Alpha"));
    EXPECT_EQ(row_text(1, "library_row_title"), QStringLiteral("Beta"));
    expect_no_empty_library();
    ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::failed; }, 30000));
    ASSERT_TRUE(h::wait_until([&] { return ready(); }, 30000)) << title();
    h::polish();
    EXPECT_EQ(row_text(0, "library_row_status"), QStringLiteral("Instalado"));
    EXPECT_EQ(row_text(1, "library_row_status"), QString::fromUtf8("Não instalado"));
    EXPECT_TRUE(main->library().state().game_action_enabled());
    expect_no_empty_library();
    EXPECT_EQ(item("library_load_state"), nullptr);
    if (listening) {
      close();
      continue;
    }
    // A game that is not installed has nothing to start: the connection's failure shows, in a
    // few Portuguese words that fit the footer at both window sizes; the transfer's own words
    // and the address go to the log only.
    halvotest::LogCapture log;
    h::click(item("library_row_1"));
    ASSERT_TRUE(h::wait_until([&] { return label() == "TENTAR NOVAMENTE"; }, 30000)) << title();
    EXPECT_EQ(title(), "Falha na conexão com o servidor");
    const std::string message = main->library().state().game_status_message().toStdString();
    EXPECT_EQ(message, std::string(core::content_api::kManifestDownloadFailed));
    EXPECT_NE(log.text().find("Failed to obtain verified manifest: " + message + ": "),
              std::string::npos);
    for (const QSize size : {QSize(1040, 640), QSize(980, 580)}) {
      SCOPED_TRACE(size.width());
      main->window()->resize(size);
      h::wait_for_size(main->window(), size);
      h::polish();
      QQuickItem* line = item("library_status_line");
      ASSERT_NE(line, nullptr);
      const QRectF button = h::scene_rect(item("library_action_button"));
      EXPECT_LE(h::scene_rect(line).left() + line->property("contentWidth").toDouble(),
                button.left());
      EXPECT_LE(button.right(), size.width());
      EXPECT_FALSE(line->property("truncated").toBool());
    }
    close();
  }
}

// A catalog that changed since the copy was kept replaces the copy, and the next start without
// the backend shows the newer one.
TEST_F(LibraryOffline, AChangedCatalogReplacesTheKeptCopy) {
  run_online_once();
  auto served = nlohmann::json::parse(server_->server().call("GET", "/catalog.json").body);
  ASSERT_EQ(served["games"][0]["name"], "Alpha");
  served["games"][0]["name"] = "Alpha Remasterizado";
  server_->server().add_fault({{"path", "/catalog.json"}, {"body", served.dump()}});
  start(server_->server().base_url());
  ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::done; }, 20000));
  ASSERT_TRUE(h::wait_until([&] {
    auto kept_catalog = core::library::read_kept_catalog(kept);
    return kept_catalog && kept_catalog->games.at(0).name == "Alpha Remasterizado";
  })) << "the kept copy follows the fetched catalog";
  close();
  server_->server().clear_faults();

  DeadPort dead(false);
  start(dead.url());
  ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::failed; }, 30000));
  h::polish();
  EXPECT_EQ(row_text(0, "library_row_title"), QStringLiteral("Alpha Remasterizado"));
}

// A game installed in the last run and never checked since starts offline: its install's
// commit kept its manifest.
TEST_F(LibraryOffline, AGameInstalledInTheLastRunStartsWithTheBackendUnreachable) {
  start(server_->server().base_url());
  ASSERT_TRUE(h::wait_until([&] { return label().starts_with("INSTALAR ("); }, 20000)) << title();
  ASSERT_TRUE(h::wait_until([&] { return fs::exists(kept / "catalog.json"); }));
  EXPECT_FALSE(fs::exists(kept / "manifests/alpha.json")) << "nothing was checked up to date";
  h::polish();
  h::click(item("library_action_button"));
  ASSERT_TRUE(h::wait_until([&] { return ready(); }, 30000)) << title();
  close();
  ASSERT_TRUE(fs::exists(kept / "manifests/alpha.json"));

  DeadPort dead(false);
  start(dead.url());
  ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::failed; }, 30000));
  ASSERT_TRUE(h::wait_until([&] { return ready(); }, 30000)) << title();
  EXPECT_TRUE(main->library().state().game_action_enabled());
  h::polish();
  EXPECT_EQ(row_text(0, "library_row_status"), QStringLiteral("Instalado"));
}

TEST_F(LibraryOffline, WithoutAKeptCatalogThePageSaysTheLibraryCouldNotLoad) {
  run_online_once();
  struct Case {
    const char* name;
    bool listening;
    std::string kept_text;  // empty: no kept catalog
  };
  const Case cases[] = {
      {"refusing, nothing kept", false, ""},
      {"refusing, a damaged copy", false, "{\"games\": [{\"id\": \"alpha\""},
      {"never answering, a damaged copy", true, "not a catalog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(kept / "catalog.json");
    if (!c.kept_text.empty()) std::ofstream(kept / "catalog.json") << c.kept_text;
    DeadPort dead(c.listening);
    start(dead.url());
    h::polish();
    // While the fetch runs, the page says the library loads.
    if (fetch() == hl::CatalogFetch::pending) {
      ASSERT_NE(item("library_load_state"), nullptr);
      EXPECT_EQ(h::text_of(item("library_load_title")), QStringLiteral("Carregando biblioteca..."));
      EXPECT_FALSE(item("library_load_retry")->isVisible());
    }
    ASSERT_TRUE(h::wait_until([&] { return load_failed(); }, 30000));
    h::polish();
    ASSERT_NE(item("library_load_state"), nullptr);
    EXPECT_EQ(h::text_of(item("library_load_title")),
              QString::fromUtf8(library::kLoadFailedTitle.data()));
    ASSERT_NE(item("library_load_retry"), nullptr);
    EXPECT_TRUE(item("library_load_retry")->isVisible());
    EXPECT_EQ(h::text_of(item("library_load_retry_label")), QStringLiteral("TENTAR NOVAMENTE"));
    EXPECT_EQ(item("library_row_0"), nullptr);
    expect_no_empty_library();
    // At the default and the minimum window size every part lies in the page, the title on
    // one line, the parts one under another.
    for (QSize size : {main->window()->size(), QSize(980, 580)}) {
      SCOPED_TRACE(size.width());
      main->window()->resize(size);
      h::wait_for_size(main->window(), size);
      h::polish();
      QQuickItem* page = item("library_page");
      QQuickItem* state = item("library_load_state");
      auto box = [&](const char* name) {
        QQuickItem* part = item(name);
        return part->mapRectToItem(page, QRectF(0, 0, part->width(), part->height()));
      };
      const QRectF title = box("library_load_title");
      const QRectF hint = box("library_load_description");
      const QRectF button = box("library_load_retry");
      for (const QRectF& r : {title, hint, button, box("library_load_icon")}) {
        EXPECT_GE(r.left(), 240);
        EXPECT_LE(r.right(), page->width());
        EXPECT_LE(r.bottom(), page->height());
      }
      EXPECT_LE(item("library_load_title")->implicitWidth(), title.width() + 0.5);
      EXPECT_LE(title.bottom(), hint.top());
      EXPECT_LE(hint.bottom(), button.top());
      EXPECT_LE(state->width(), page->width() - 240);
    }
    close();
  }

  // The button loads the library again: once the backend answers, the rows come.
  fs::remove(kept / "catalog.json");
  {
    DeadPort dead(false);
    start(dead.url());
  }
  ASSERT_TRUE(h::wait_until([&] { return load_failed(); }, 30000));
  h::polish();
  ctx.app_state->with([](hl::AppStateData& d) {
    d.config.server_url = server_->server().base_url();
    d.config.api_url = server_->server().base_url();
  });
  h::click(item("library_load_retry"));
  ASSERT_TRUE(h::wait_until([&] { return row_text(0, "library_row_title") == "Alpha"; }, 20000));
  EXPECT_TRUE(h::wait_until([&] { return ready(); }, 20000)) << title();
  EXPECT_EQ(item("library_load_state"), nullptr);
  EXPECT_TRUE(h::wait_until([&] { return fs::exists(kept / "catalog.json"); }))
      << "the fetched catalog is kept again";
}

// With neither a fetched nor a kept catalog the built-in one stands in: an owned game it does not
// list has no row, so the page says that the library could not be loaded rather than show the
// rest as the whole library; an account whose games it all lists keeps its rows.
TEST_F(LibraryOffline, AGameMissingFromTheBuiltInCatalogSaysTheLibraryCouldNotLoad) {
  struct Case {
    std::vector<std::string> owned;
    bool failed;
  } cases[] = {
      {{"stonewake", "alpha"}, true},
      {{"stonewake"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.owned.size());
    owned = c.owned;
    DeadPort dead(false);
    start(dead.url());
    ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::failed; }, 30000));
    h::flush_posts();
    h::polish();
    EXPECT_EQ(load_failed(), c.failed);
    EXPECT_EQ(item("library_load_state") != nullptr, c.failed);
    EXPECT_EQ(item("library_row_0") != nullptr, !c.failed);
    if (c.failed) {
      ASSERT_NE(item("library_load_retry"), nullptr);
      EXPECT_EQ(h::text_of(item("library_load_title")),
                QString::fromUtf8(library::kLoadFailedTitle.data()));
      EXPECT_TRUE(item("library_load_retry")->isVisible());
    }
    expect_no_empty_library();
    close();
  }
}

// An account that owns no game still shows the empty library when the catalog cannot be loaded:
// there is nothing the catalog could add.
TEST_F(LibraryOffline, AnAccountWithoutGamesShowsTheEmptyLibraryOffline) {
  DeadPort dead(false);
  start(dead.url());
  ctx.app_state->with([](hl::AppStateData& d) { d.config.auth_user->owned_game_ids->clear(); });
  ASSERT_TRUE(h::wait_until([&] { return fetch() == hl::CatalogFetch::failed; }, 30000));
  ASSERT_TRUE(h::wait_until([&] { return item("library_empty_state") != nullptr; }, 10000));
  EXPECT_EQ(item("library_load_state"), nullptr);
}

}  // namespace
