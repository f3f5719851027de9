// The library against the local backend, through the main window's facade and the real handlers
// on real folders: the catalog and its rows, the selected game's status check (content API and
// public fallback, failures), the download from "INSTALAR" to "JOGAR" with its figures, pause,
// resume and cancel of a stalled download, interrupted downloads, "ATUALIZAR" after a newer
// release, a start from the download queue and the two-game rules of the one download.
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <system_error>
#include <type_traits>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include "base/encoding.h"
#include "base/text.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "context/running_game.h"
#include "core/byte_io.h"
#include "core/config/library.h"
#include "core/config/store.h"
#include "core/content/marker.h"
#include "core/content/records.h"
#include "core/content_crypto/digest.h"
#include "core/content_crypto/signature.h"
#include "core/downloader/plan.h"
#include "core/installer/status.h"
#include "core/library/jobs.h"
#include "core/runtime.h"
#include "game_session/process.h"
#include "handlers/game_settings/properties.h"
#include "handlers/library/callbacks.h"
#include "handlers/library/catalog.h"
#include "handlers/library/wired_library.h"
#include "self_update/self_update.h"
#include "support/game_server.h"
#include "support/library_wiring.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/test_game_processes.h"
#include "support/ui/harness.h"
#include "support/ui/url_recorder.h"
#include "ui/library_game_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace base = halvolauncher::base;
namespace library = halvolauncher::handlers::library;
namespace gset = halvolauncher::handlers::game_settings;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

constexpr const char* kLocked = "vault-run";     // protected, encrypted and compressed
constexpr const char* kOpen = "open-fields";     // public, plain
constexpr const char* kWindows = "window-only";  // no linux entry
constexpr const char* kLarge = "long-road";      // protected, one file of many chunks

using halvotest::noise_text;

std::string str(const QString& s) { return s.toStdString(); }

// A tmpfs of `bytes` at `dir` (needs the right to mount).
bool mount_small_tmpfs(const fs::path& dir, std::size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Files this process writes stop at `bytes` while it lives: a write past it fails with EFBIG
// (the signal the kernel would send is ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

class LibraryContent : public halvotest::WiredLibrary {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::GameServer(
        {{kLocked, "Cofre", false, std::nullopt, {}},
         {kOpen, "Campos Abertos", true, std::nullopt, {}},
         {kWindows, "Só Windows", false, std::vector<std::string>{"windows"}, {}},
         {kLarge, "Estrada Longa", false, std::nullopt, {}}});
    pack_first_releases();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static void pack_first_releases() {
    server_->pack(kLocked, "1.0.0",
                  {{"bin/game", "@test_game"}, {"data/world.dat", noise_text(600'000, 1)}},
                  "bin/game");
    server_->pack(kOpen, "1.0.0",
                  {{"bin/game", "@test_game"}, {"data/fields.dat", noise_text(300'000, 2)}},
                  "bin/game");
    server_->pack(kWindows, "1.0.0", {{"bin/game", "@test_game"}}, "bin/game");
    server_->pack(kLarge, "1.0.0",
                  {{"bin/game", "@test_game"},
                   {"data/road.dat", noise_text(9'000'000, 4)},
                   {"data/small.txt", "a small file"}},
                  "bin/game");
  }
  const halvotest::DevServer& server() const { return server_->server(); }
  // Serves `game`'s Linux manifest changed by `edit`, signed with the development publisher key.
  static void republish_manifest(const std::string& game,
                                 const std::function<void(nlohmann::json&)>& edit) {
    namespace cc = core::content_crypto;
    const fs::path release = server_->root() / "releases" / game;
    auto text = core::byte_io::read_whole_file(release / "manifest.json");
    ASSERT_TRUE(text.has_value());
    auto manifest = nlohmann::json::parse(text->begin(), text->end());
    edit(manifest);
    const std::string changed = manifest.dump(2);
    auto key_file = core::byte_io::read_whole_file(fs::path(HALVO_SOURCE_DIR) /
                                                   "tools/devserver/dev-keys/publisher.key");
    ASSERT_TRUE(key_file.has_value());
    auto key = base::encoding::from_hex(base::text::trim(
        std::string_view(reinterpret_cast<const char*>(key_file->data()), key_file->size())));
    ASSERT_TRUE(key.has_value());
    auto sig = cc::sign_detached(*key, cc::manifest_label(), {game, "linux"},
                                 cc::sha256(cc::as_bytes(changed)));
    ASSERT_TRUE(sig.has_value());
    const std::string sig_line = *sig + "\n";
    ASSERT_TRUE(core::byte_io::write_file_atomic(release / "manifest.json", cc::as_bytes(changed)));
    ASSERT_TRUE(
        core::byte_io::write_file_atomic(release / "manifest.json.sig", cc::as_bytes(sig_line)));
  }

  halvotest::ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};

  void SetUp() override {
    server().clear_faults();
    server().clear_requests();
  }
  void TearDown() override {
    // Stop what still runs (a stalled download) before the server goes.
    if (ctx.app_state)
      ctx.app_state->with([&](hl::AppStateData&) {
        if (auto control = ctx.app_state->jobs().active_control()) control->cancel();
      });
    runtime.shutdown(20s);
    // What the stopped work posted runs while this case's runtime and windows are there, not in
    // the next case of the program run whole.
    EXPECT_TRUE(h::flush_posts());
  }

  core::config::LauncherConfig config(std::vector<std::string> owned = {kLocked, kOpen, kWindows,
                                                                        "ghost"}) {
    return halvotest::library_config(server(), std::move(owned), library_dir);
  }

  // The state and handlers as start-up wires them; the catalog comes from the backend.
  void wire(core::config::LauncherConfig cfg, const std::string& selected = kLocked) {
    wire_config(std::move(cfg), selected);
  }

  std::string title() const { return str(main.library().state().game_status_title()); }
  std::string message() const { return str(main.library().state().game_status_message()); }
  std::string label() const { return str(main.library().state().game_action_label()); }
  bool label_starts(const std::string& prefix) const { return label().rfind(prefix, 0) == 0; }
  hl::ActionState action() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.action_state; });
  }
  // The selected game's action as the button takes it (a running download is the jobs owner's).
  hl::ActionState shown_action() const {
    return ctx.app_state->with(
        [&](hl::AppStateData& d) { return hl::selected_action(d, ctx.app_state->jobs()); });
  }
  // An uninstall's deletion is under way (a refused one starts none).
  bool removing() const {
    return ctx.app_state->with([&](hl::AppStateData&) {
      return ctx.app_state->jobs().holds_any(core::library::JobKind::uninstall) ||
             ctx.app_state->jobs().holds_any(core::library::JobKind::discard);
    });
  }
  bool wait_for(const std::function<bool()>& done, int ms = 30000) const {
    return h::wait_until(done, ms);
  }
  std::string panel() const { return title() + "|" + message() + "|" + label(); }
  fs::path game_dir(const std::string& id) const { return library_dir / id; }
  fs::path staging(const std::string& id) const { return library_dir / "downloading" / id; }
  bool task_running(const std::string& id) const {
    return ctx.app_state->with(
        [&](hl::AppStateData&) { return ctx.app_state->jobs().downloading(core::GameId(id)); });
  }
  std::size_t staged_files(const std::string& id) const {
    std::size_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(staging(id), ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file(ec)) ++n;
    return n;
  }
  // Enough files in the game's staging folder that their removal is still under way when a next
  // start comes.
  void add_left_over_files(const std::string& id) const {
    for (int d = 0; d < 40; ++d) {
      const fs::path dir = staging(id) / "left" / std::to_string(d);
      fs::create_directories(dir);
      for (int f = 0; f < 100; ++f) halvotest::write_file(dir / std::to_string(f), "x");
    }
  }
  int requests_to(const std::string& prefix) const {
    int n = 0;
    for (const auto& r : server().requests())
      if (r["path"].get<std::string>().rfind(prefix, 0) == 0) ++n;
    return n;
  }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    auto* model =
        dynamic_cast<ui::RowModel<ui::LibraryGameItem>*>(main.library().get_library_games());
    if (model != nullptr)
      for (const auto& r : model->rows()) out.push_back(r.id + "|" + r.status);
    return out;
  }
  // Installs the selected game through the action button from "INSTALAR (".
  void install_selected() {
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  }

  static halvotest::GameServer* server_;
};
halvotest::GameServer* LibraryContent::server_ = nullptr;

TEST_F(LibraryContent, AnOwnedGameInstallsFromTheContentApiAndThenPlays) {
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  // Owned catalog games only, in catalog order; the game without a linux entry is unavailable.
  EXPECT_EQ(rows(), (std::vector<std::string>{std::string(kLocked) + "|Não instalado",
                                              std::string(kOpen) + "|Não instalado",
                                              std::string(kWindows) + "|Indisponível no OS"}));
  EXPECT_EQ(title().find(" arquivos pendentes para download"), 1u) << title();
  EXPECT_EQ(action(), hl::ActionState::can_install);

  main.library().invoke_play_game();
  EXPECT_TRUE(main.library().state().download_active());
  EXPECT_EQ(str(main.library().state().download_game_name()), "Cofre");
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  EXPECT_EQ(panel(), "Jogo atualizado com sucesso!|Tudo pronto para jogar|JOGAR");
  EXPECT_EQ(str(main.library().state().download_time_left()), "Concluído");
  EXPECT_FALSE(main.library().state().download_active());
  EXPECT_TRUE(main.library().state().selected_game_installed());
  EXPECT_EQ(core::content::read_installed_version(game_dir(kLocked)), "1.0.0");
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "data/world.dat"), noise_text(600'000, 1));
  EXPECT_FALSE(fs::exists(staging(kLocked)));
  EXPECT_EQ(action(), hl::ActionState::ready);
  // The rows' install checks run off the UI thread and report when done.
  EXPECT_TRUE(wait_for([&] { return rows().front() == std::string(kLocked) + "|Instalado"; }))
      << rows().front();
  // The encrypted release needed the content key and presigned object URLs.
  EXPECT_GE(requests_to(std::string("/api/content/") + kLocked + "/keys/"), 1);
  EXPECT_GE(requests_to(std::string("/store/") + kLocked + "/"), 1);

  // A deep verification finds everything current and prunes a file no manifest lists, keeping
  // the player's saves; then "JOGAR" starts the real test game.
  halvotest::write_file(game_dir(kLocked) / "data/left-over.bin", "not in the manifest");
  halvotest::write_file(game_dir(kLocked) / "saves/slot1.sav", "the player's save");
  main.library().invoke_recheck_selected_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Todos os arquivos atualizados!"; })) << panel();
  EXPECT_FALSE(fs::exists(game_dir(kLocked) / "data/left-over.bin"));
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "saves/slot1.sav"), "the player's save");
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "data/world.dat"), noise_text(600'000, 1));
  main.library().invoke_play_game();
  // The run shows in the game's own log: the test game can end before a poll sees it running.
  const fs::path log = hl::game_session::game_log_path(kLocked);
  ASSERT_TRUE(wait_for(
      [&] { return halvotest::read_file(log).find("stderr line") != std::string::npos; }, 60000))
      << panel();
  ASSERT_TRUE(wait_for([&] { return title() == "Pronto para jogar"; }, 60000)) << panel();
}

TEST_F(LibraryContent, TheStatusCheckShowsWhatTheBackendAnswers) {
  struct Case {
    const char* what;
    std::string game;
    json fault;         // null: none
    std::string panel;  // empty: the offer of the plan the check stored
    bool enabled;
    hl::ActionState state;
  } cases[] = {
      {"a game without a linux entry", kWindows, nullptr,
       "Versão não disponível|O jogo Só Windows ainda não possui versão para linux.|"
       "INDISPONÍVEL (linux)",
       false, hl::ActionState::unavailable},
      {"an expired session",
       kLocked,
       {{"path", std::string("/api/content/") + kLocked + "/linux/manifest"}, {"status", 401}},
       "Falha na conexão com o servidor|Sessão expirada. Faça login novamente para baixar seus "
       "jogos.|TENTAR NOVAMENTE",
       true,
       hl::ActionState::failed},
      {"a game not owned",
       kLocked,
       {{"path", std::string("/api/content/") + kLocked + "/linux/manifest"}, {"status", 403}},
       "Falha na conexão com o servidor|Você não possui este jogo|TENTAR NOVAMENTE",
       true,
       hl::ActionState::failed},
      {"no protected copy: the public manifest",
       kLocked,
       {{"path", std::string("/api/content/") + kLocked + "/linux/manifest"}, {"status", 404}},
       "",
       true,
       hl::ActionState::can_install},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().clear_faults();
    if (!c.fault.is_null()) server().add_fault(c.fault);
    ui::MainWindow fresh = ui::MainWindow::create_without_ui();
    hl::HandlerContext one;
    one.app_state = hl::make_app_state(config(), {}, core::GameId(c.game));
    one.main_window = fresh.as_weak();
    one.runtime = &runtime;
    one.config = hl::ConfigFiles(&runtime, core::config::store_from_environment());
    auto own_services = std::make_shared<hl::Services>();
    one.services = own_services;
    library::register_services(*own_services, one);
    own_services->library->reload_catalog(one.app_state, one.main_window);
    auto shown = [&] {
      return str(fresh.library().state().game_status_title()) + "|" +
             str(fresh.library().state().game_status_message()) + "|" +
             str(fresh.library().state().game_action_label());
    };
    auto state = [&] {
      return one.app_state->with([](hl::AppStateData& d) { return d.action_state; });
    };
    // The state is stored first, then the panel that shows it.
    ASSERT_TRUE(wait_for([&] {
      return state() == c.state &&
             str(fresh.library().state().game_action_label()) != "VERIFICANDO" &&
             str(fresh.library().state().game_status_title()) != "Verificando arquivos locais...";
    })) << shown();
    std::string expected = c.panel;
    if (expected.empty()) {
      // The public fallback reads the public manifest: it is signed, so the check goes on and
      // offers the whole plan it stored.
      std::size_t count = 0;
      std::uint64_t bytes = 0;
      one.app_state->with([&](hl::AppStateData& d) {
        ASSERT_TRUE(d.game_status.has_value());
        EXPECT_EQ(d.game_status->source, core::installer::ManifestSource::public_manifest);
        count = d.game_status->files;
        bytes = d.game_status->size;
      });
      const std::string size = base::text::format_size(bytes);
      expected = std::to_string(count) +
                 " arquivos pendentes para download|Tamanho total do "
                 "download: " +
                 size + "|INSTALAR (" + size + ")";
    }
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(fresh.library().state().game_action_enabled(), c.enabled);
  }
}

TEST_F(LibraryContent, APlainPublicReleaseInstallsThroughThePublicFallback) {
  server().add_fault(
      {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"status", 404}});
  wire(config(), kOpen);
  install_selected();
  EXPECT_EQ(core::content::read_installed_version(game_dir(kOpen)), "1.0.0");
  EXPECT_EQ(halvotest::read_file(game_dir(kOpen) / "data/fields.dat"), noise_text(300'000, 2));
  EXPECT_EQ(requests_to(std::string("/api/content/") + kOpen + "/keys/"), 0);
  EXPECT_EQ(requests_to(std::string("/api/content/") + kOpen + "/linux/urls"), 0);
  EXPECT_GE(requests_to(std::string("/content/") + kOpen + "/default/"), 1);

  // Without the check's manifest, "JOGAR" fetches it the check's way: the public one here.
  ctx.app_state->with([](hl::AppStateData& d) { d.game_status.reset(); });
  server().clear_requests();
  main.library().invoke_play_game();
  const fs::path log = hl::game_session::game_log_path(kOpen);
  ASSERT_TRUE(wait_for(
      [&] { return halvotest::read_file(log).find("stderr line") != std::string::npos; }, 60000))
      << panel();
  ASSERT_TRUE(wait_for([&] { return title() == "Pronto para jogar"; }, 60000)) << panel();
  EXPECT_GE(requests_to(std::string("/content/") + kOpen + "/default/"), 1);
}

TEST_F(LibraryContent, KeyFailuresInterruptTheDownloadAndKeepTheGameUninstalled) {
  struct Case {
    json fault;
    std::string message;
  } cases[] = {
      {{{"status", 401}}, "Sessão expirada. Faça login novamente."},
      {{{"status", 403}}, "Você não possui este jogo"},
      {{{"status", 500}}, "Falha ao obter chave de conteúdo (HTTP 500)"},
      {{{"body", R"({"key":"AAAA"})"}}, "Chave de conteúdo com tamanho inválido"},
      {{{"body", R"({"key":"%%%"})"}}, "Chave de conteúdo inválida"},
  };
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    server().clear_faults();
    json rule = c.fault;
    rule["path"] = std::string("/api/content/") + kLocked + "/keys/*";
    server().add_fault(rule);
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Download interrompido"; })) << panel();
    EXPECT_EQ(panel(), "Download interrompido|" + c.message + "|RETOMAR");
    EXPECT_TRUE(main.library().state().download_paused());
    EXPECT_EQ(str(main.library().state().download_status_message()), c.message);
    EXPECT_EQ(action(), hl::ActionState::paused);
    EXPECT_FALSE(core::content::read_installed_version(game_dir(kLocked)).has_value());
    ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  }
  // Without the fault the same plan resumes to the end.
  server().clear_faults();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
}

TEST_F(LibraryContent, FailuresBeforeTheKeyRequestInterruptTheDownload) {
  struct Case {
    const char* what;
    bool paused_first;  // the change is made while the download is paused
    std::function<void()> change;
    std::string message;
  } cases[] = {
      {"signed out after the check", false,
       [&] { ctx.app_state->with([](hl::AppStateData& d) { d.config.auth_token.reset(); }); },
       "Faça login para baixar este jogo"},
      // The resume checks the files against the manifest the backend serves then.
      {"an encryption scheme the launcher does not know", true,
       [] {
         republish_manifest(kLocked, [](nlohmann::json& m) {
           ASSERT_TRUE(m.contains("encryption"));
           m["encryption"]["scheme"] = "rot13-cbc";
         });
       },
       "Formato de criptografia não suportado: rot13-cbc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    wire(config());
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    if (c.paused_first) {
      server().add_fault(
          {{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}});
      main.library().invoke_play_game();
      ASSERT_TRUE(wait_for([&] { return requests_to(std::string("/store/") + kLocked) > 0; }));
      main.library().state().raise_toggle_download_pause();
      ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
      server().clear_faults();
      // The paused download's record keeps neither its manifest nor its plan (a large game's
      // hundreds of megabytes) while nothing runs.
      ctx.app_state->with([&](hl::AppStateData&) {
        const auto active = ctx.app_state->jobs().active(core::GameId(kLocked));
        ASSERT_TRUE(active.has_value());
        EXPECT_EQ(active->manifest, nullptr);
        EXPECT_EQ(active->plan, nullptr);
      });
    }
    c.change();
    server().clear_requests();
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Download interrompido"; })) << panel();
    EXPECT_EQ(panel(), "Download interrompido|" + c.message + "|RETOMAR");
    EXPECT_EQ(str(main.library().state().download_status_message()), c.message);
    EXPECT_EQ(action(), hl::ActionState::paused);
    EXPECT_EQ(requests_to(std::string("/api/content/") + kLocked + "/keys/"), 0);
    EXPECT_FALSE(core::content::read_installed_version(game_dir(kLocked)).has_value());
    ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  }
  // The suite's server outlives the test: the next ones get the first releases back.
  pack_first_releases();
}

TEST_F(LibraryContent, AStatusCheckThatAnswersAfterTheSelectionChangedIsDropped) {
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  // The next manifest answer for the first game comes late, and refuses the session.
  const std::string manifest_path = std::string("/api/content/") + kLocked + "/linux/manifest";
  server().add_fault(
      {{"path", manifest_path + "*"}, {"status", 401}, {"latency_ms", 1500}, {"times", 1}});
  server().clear_requests();
  main.library().state().raise_recheck_selected_game();
  EXPECT_EQ(label(), "VERIFICANDO");
  ASSERT_TRUE(wait_for([&] { return requests_to(manifest_path) == 1; }));

  main.library().invoke_select_game(kOpen);
  ASSERT_TRUE(wait_for([&] {
    return label_starts("INSTALAR (") && str(main.state().selected_game_name()) == "Campos Abertos";
  })) << panel();
  const std::string shown = panel();
  // The late deep check ends (its game leaves the verifying set as its answer is handled); it
  // does not reach the other game's panel.
  ASSERT_TRUE(wait_for([&] {
    return ctx.app_state->with([&](hl::AppStateData&) {
      return !ctx.app_state->jobs().holds_any(core::library::JobKind::verify);
    });
  }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(panel(), shown);
  EXPECT_EQ(action(), hl::ActionState::can_install);
  EXPECT_EQ(ctx.app_state->with([](hl::AppStateData& d) {
    return d.game_status ? d.game_status->game_id.str() : std::string();
  }),
            kOpen);
}

TEST_F(LibraryContent, TheNextGameNeverShowsTheVersionOfTheGameShownBefore) {
  struct Case {
    const char* what;
    std::string game;
    json fault;  // null: none
    std::string title;
  } cases[] = {
      {"a game without a release", kWindows, nullptr, "Versão não disponível"},
      {"a game whose check fails",
       kLocked,
       {{"path", std::string("/api/content/") + kLocked + "/linux/manifest*"}, {"status", 401}},
       "Falha na conexão com o servidor"},
  };
  wire(config(), kOpen);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().clear_faults();
    main.library().invoke_select_game(kOpen);
    ASSERT_TRUE(wait_for([&] {
      return label_starts("INSTALAR (") &&
             str(main.library().state().selected_game_version()) == "1.0.0";
    })) << panel();
    if (!c.fault.is_null()) server().add_fault(c.fault);
    main.library().invoke_select_game(c.game);
    ASSERT_TRUE(wait_for([&] { return title() == c.title; })) << panel();
    ASSERT_TRUE(h::wait_for_work(runtime));
    EXPECT_EQ(str(main.library().state().selected_game_version()), "");
  }
}

TEST_F(LibraryContent, AFolderThatCannotBeDeletedFailsTheUninstallAndStays) {
  // The kernel's listing of this process's open files: a real folder that even root cannot
  // empty, so the removal fails the way a locked folder does.
  const fs::path locked = fs::path("/proc/self/fd");
  ASSERT_TRUE(fs::is_directory(locked));
  auto cfg = config({"fd", kOpen});
  cfg.game_locations["fd"] = "/proc/self";
  wire(cfg, "fd");
  ASSERT_TRUE(wait_for([&] { return main.library().state().library_has_games(); }));
  halvotest::LogCapture log;
  main.library().state().raise_uninstall_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Não foi possível desinstalar o jogo."; }))
      << title();
  EXPECT_FALSE(message().empty());
  EXPECT_TRUE(fs::exists(locked / "0"));
  EXPECT_EQ(log.count("Failed to uninstall the game"), 1) << log.text();
  EXPECT_EQ(ctx.app_state->with([](hl::AppStateData& d) { return d.selected_game_id.str(); }),
            "fd");
}

TEST_F(LibraryContent, TheDownloadsButtonOpensTheDownloadsPage) {
  wire(config());
  halvotest::LogCapture log;
  main.set_current_page(1);
  main.library().state().raise_open_downloads_page();
  EXPECT_EQ(main.get_current_page(), 4);
  EXPECT_EQ(log.count("Navigating to Downloads & Updates page"), 1) << log.text();
}

TEST_F(LibraryContent, AStalledDownloadPausesResumesAndCancels) {
  const json stall = {{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}};
  server().add_fault(stall);
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  main.library().invoke_play_game();
  EXPECT_EQ(label(), "PAUSAR");
  EXPECT_EQ(shown_action(), hl::ActionState::downloading);
  // The state keeps a summary of the panel's check, never its manifest or plan: the download
  // works on those of a check of its own, which its record shares.
  static_assert(std::is_same_v<decltype(hl::AppStateData::game_status),
                               std::optional<core::installer::StatusSummary>>);
  auto works_on_its_own_check = [&] {
    return wait_for([&] {
      return ctx.app_state->with([&](hl::AppStateData& d) {
        const auto active = ctx.app_state->jobs().active(core::GameId(kLocked));
        return active && active->plan && active->manifest && active->plan->size() == 2 &&
               d.game_status && d.game_status->files == 2;
      });
    });
  };
  EXPECT_TRUE(works_on_its_own_check());
  ASSERT_TRUE(wait_for([&] { return requests_to(std::string("/store/") + kLocked) > 0; }));

  // Uninstall and verify are refused while the download runs.
  main.library().state().raise_uninstall_game();
  main.library().invoke_recheck_selected_game();
  EXPECT_EQ(label(), "PAUSAR");
  EXPECT_FALSE(removing());

  // Pause: the texts at once, then the task ends paused and keeps its staging folder.
  main.library().state().raise_toggle_download_pause();
  EXPECT_EQ(panel(),
            "Download pausado|Pausado pelo usuário. Clique em RETOMAR para continuar.|RETOMAR");
  EXPECT_TRUE(main.library().state().download_paused());
  EXPECT_EQ(str(main.library().state().download_time_left()), "Pausado");
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  EXPECT_EQ(action(), hl::ActionState::paused);
  EXPECT_TRUE(fs::exists(staging(kLocked)));

  // While paused, uninstall is refused (the staging folder is in use).
  fs::create_directories(game_dir(kLocked));
  halvotest::write_file(game_dir(kLocked) / "save.dat", "s");
  main.library().state().raise_uninstall_game();
  EXPECT_FALSE(removing());
  EXPECT_TRUE(fs::exists(game_dir(kLocked) / "save.dat"));

  // Resume runs a new task over the same plan; cancel then purges the staging folder.
  main.library().state().raise_toggle_download_pause();
  EXPECT_EQ(label(), "PAUSAR");
  ASSERT_TRUE(wait_for([&] { return task_running(kLocked); }));
  EXPECT_TRUE(works_on_its_own_check());
  main.library().state().raise_cancel_download();
  EXPECT_EQ(panel(), "Download cancelado|Arquivos temporários excluídos do disco.|INSTALAR");
  // The running task lets go of the staging folder before it is purged.
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  ASSERT_TRUE(wait_for([&] { return message() == "Arquivos temporários excluídos."; })) << panel();
  EXPECT_FALSE(fs::exists(staging(kLocked)));
  EXPECT_EQ(action(), hl::ActionState::can_install);
  EXPECT_FALSE(main.library().state().download_active());
  EXPECT_FALSE(main.library().state().download_paused());
}

// A cancel purges the staging folder only once nothing writes into it any more, and a start of
// the same game right after it waits for that: cancelled mid-transfer, right after a pause (the
// paused task still winding down: the cancel wins), and while paused with a staging folder of
// many files (removed on the blocking pool). Each time the next install fetches the whole game.
TEST_F(LibraryContent, ACancelledDownloadsStagingGoesBeforeTheNextInstallOfTheGame) {
  enum class Cancel { mid_transfer, right_after_a_pause, while_paused };
  const std::string store = std::string("/store/") + kLocked;
  wire(config());
  for (const Cancel c : {Cancel::mid_transfer, Cancel::right_after_a_pause, Cancel::while_paused}) {
    SCOPED_TRACE(c == Cancel::mid_transfer          ? "mid-transfer"
                 : c == Cancel::right_after_a_pause ? "right after a pause"
                                                    : "while paused");
    server().add_fault({{"path", store + "/*"}, {"stall_after", 2000}});
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    const int before = requests_to(store);
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return requests_to(store) > before && staged_files(kLocked) > 0; }));
    if (c == Cancel::right_after_a_pause) main.library().state().raise_toggle_download_pause();
    if (c == Cancel::while_paused) {
      main.library().state().raise_toggle_download_pause();
      ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
      ASSERT_TRUE(h::flush_posts());  // the paused outcome has shown
      ASSERT_EQ(action(), hl::ActionState::paused);
      server().clear_faults();
      add_left_over_files(kLocked);
    }
    main.library().state().raise_cancel_download();
    EXPECT_EQ(panel(), "Download cancelado|Arquivos temporários excluídos do disco.|INSTALAR");
    EXPECT_EQ(action(), hl::ActionState::can_install);
    // A start at once: refused while the stopping task or the removal still holds the game.
    main.library().invoke_play_game();
    const bool refused = action() == hl::ActionState::can_install;
    if (c != Cancel::while_paused) {
      EXPECT_TRUE(refused) << "the stalled task is still stopping";
    }
    if (refused) {
      ASSERT_TRUE(wait_for([&] { return !task_running(kLocked) && !removing(); }));
      ASSERT_TRUE(h::flush_posts());
      EXPECT_FALSE(fs::exists(staging(kLocked)));
      EXPECT_EQ(action(), hl::ActionState::can_install);
      EXPECT_EQ(label(), "INSTALAR") << "no outcome of the stopped task shows";
      server().clear_faults();
      main.library().invoke_play_game();
    }
    ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
    EXPECT_EQ(core::content::read_installed_version(game_dir(kLocked)), "1.0.0");
    EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "data/world.dat"), noise_text(600'000, 1));
    EXPECT_FALSE(fs::exists(game_dir(kLocked) / "left"));
    EXPECT_FALSE(fs::exists(staging(kLocked)));
    // Not installed again for the next case.
    fs::remove_all(game_dir(kLocked));
    main.library().invoke_recheck_selected_game();
  }
}

// A task's outcome is posted after its end has settled the state: a cancel, a resume or another
// selection that comes before that post runs keeps the texts and the state it wrote. The UI thread
// runs no post between the pause's end and the act, so the outcome runs after the act each time.
TEST_F(LibraryContent, AnEndedTasksLateOutcomeLeavesWhatTheNextActShowed) {
  const std::string store = std::string("/store/") + kLocked;
  wire(config());
  // Waits on the task thread's side only: the posts the task made stay queued.
  auto wait_unposted = [&](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!done())
      if (std::chrono::steady_clock::now() > until) return false;
    return true;
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"cancel", [&] { main.library().state().raise_cancel_download(); },
       [&] {
         EXPECT_EQ(panel(), "Download cancelado|Arquivos temporários excluídos do disco.|INSTALAR");
         EXPECT_EQ(action(), hl::ActionState::can_install);
         EXPECT_FALSE(main.library().state().download_paused());
       }},
      {"resume", [&] { main.library().state().raise_toggle_download_pause(); },
       [&] {
         EXPECT_EQ(label(), "PAUSAR");
         EXPECT_EQ(shown_action(), hl::ActionState::downloading);
         EXPECT_TRUE(main.library().state().download_active());
         EXPECT_FALSE(main.library().state().download_paused());
       }},
      {"another game selected",
       [&] {
         // That game's check waits for its manifest meanwhile.
         server().add_fault(
             {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"hold", true}});
         main.library().invoke_select_game(kOpen);
       },
       [&] {
         EXPECT_EQ(panel(), "Buscando atualizações...||VERIFICANDO");
         // The launcher's figures are still the paused download's.
         EXPECT_TRUE(main.library().state().download_paused());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().add_fault({{"path", store + "/*"}, {"stall_after", 2000}});
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    const int before = requests_to(store);
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return requests_to(store) > before && staged_files(kLocked) > 0; }));
    main.library().state().raise_toggle_download_pause();
    // The task has ended and posted its outcome, which has not run.
    ASSERT_TRUE(wait_unposted(
        [&] { return !task_running(kLocked) && runtime.blocking_work_pending() == 0; }));
    ASSERT_EQ(action(), hl::ActionState::paused);
    c.act();
    ASSERT_TRUE(h::flush_posts());
    c.check();
    // What is left of the download goes before the next case.
    server().clear_faults();
    main.library().state().raise_cancel_download();
    main.library().invoke_select_game(kLocked);
    ASSERT_TRUE(wait_for([&] { return !task_running(kLocked) && !removing(); }));
    ASSERT_TRUE(h::wait_for_work(runtime));
    main.library().invoke_recheck_selected_game();
  }
}

// A download that a newer one replaced is stopped but may still wind down (its job has not
// returned) when the user cancels it with no download of the launcher left: the cancel reaches
// that task, which deletes the staging folder as it ends and holds the game until then.
TEST_F(LibraryContent, ACancelReachesAReplacedDownloadThatStillWindsDown) {
  const std::string store = std::string("/store/") + kLocked;
  const std::string keys = std::string("/api/content/") + kLocked + "/keys/";
  server().add_fault({{"path", store + "/*"}, {"stall_after", 2000}});
  server().add_fault(
      {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"status", 404}});
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  // A first attempt, paused, leaves real files in the staging folder.
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return requests_to(store) > 0 && staged_files(kLocked) > 0; }));
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  add_left_over_files(kLocked);
  // The resumed task waits for the content key, which the backend holds until the test lets it
  // go: paused meanwhile, the task cannot end before that.
  server().add_fault({{"path", keys + "*"}, {"hold", true}});
  const int asked = requests_to(keys);
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(wait_for([&] { return requests_to(keys) > asked; }));
  main.library().state().raise_toggle_download_pause();
  EXPECT_EQ(label(), "RETOMAR");

  // Another game downloads to its end: the launcher has no download left.
  main.library().invoke_select_game(kOpen);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  ctx.app_state->with(
      [&](hl::AppStateData&) { EXPECT_FALSE(ctx.app_state->jobs().active_control().has_value()); });

  main.library().invoke_select_game(kLocked);
  ASSERT_TRUE(task_running(kLocked)) << "the replaced task still waits for its key";
  main.library().state().raise_cancel_download();
  EXPECT_EQ(panel(), "Download cancelado|Arquivos temporários excluídos do disco.|INSTALAR");
  server().clear_faults();
  // The game is held until its staging folder is gone.
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked) && !removing(); }));
  EXPECT_FALSE(fs::exists(staging(kLocked)));
  ASSERT_TRUE(h::flush_posts());
  EXPECT_EQ(action(), hl::ActionState::can_install);
  EXPECT_EQ(label(), "INSTALAR");

  // The next install fetches the whole game.
  main.library().invoke_recheck_selected_game();
  install_selected();
  EXPECT_EQ(core::content::read_installed_version(game_dir(kLocked)), "1.0.0");
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "data/world.dat"), noise_text(600'000, 1));
  EXPECT_FALSE(fs::exists(game_dir(kLocked) / "left"));
  EXPECT_FALSE(fs::exists(staging(kLocked)));
}

TEST_F(LibraryContent, APartialStagingFolderResumesAndANewerReleaseUpdates) {
  wire(config());
  install_selected();

  // A newer release: the check offers "ATUALIZAR (" and the download brings the new build.
  server_->pack(kLocked, "2.0.0",
                {{"bin/game", "@test_game"}, {"data/world.dat", noise_text(600'000, 3)}},
                "bin/game");
  main.library().invoke_recheck_selected_game();
  ASSERT_TRUE(wait_for([&] { return label_starts("ATUALIZAR ("); })) << panel();
  // A staging folder with an entry wins: "RETOMAR (".
  fs::create_directories(staging(kLocked));
  halvotest::write_file(staging(kLocked) / "partial.part", "x");
  main.library().invoke_recheck_selected_game();
  ASSERT_TRUE(wait_for([&] { return label_starts("RETOMAR ("); })) << panel();
  EXPECT_EQ(action(), hl::ActionState::paused);
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  EXPECT_EQ(core::content::read_installed_version(game_dir(kLocked)), "2.0.0");
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked) / "data/world.dat"), noise_text(600'000, 3));
  pack_first_releases();
}

TEST_F(LibraryContent, AQueuedStartWaitsForTheGamesCheckThenDownloads) {
  server().add_fault(
      {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"status", 404}});
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  main.set_current_page(4);
  main.library().state().raise_start_download(QString::fromUtf8(kOpen));
  EXPECT_EQ(main.state().current_page(), 1);
  EXPECT_EQ(main.library().get_selected_game_id(), kOpen);
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  EXPECT_EQ(core::content::read_installed_version(game_dir(kOpen)), "1.0.0");
  EXPECT_FALSE(fs::exists(game_dir(kLocked)));
}

TEST_F(LibraryContent, OneDownloadAtATimeKeyedByItsOwnGame) {
  server().add_fault({{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}});
  server().add_fault(
      {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"status", 404}});
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return requests_to(std::string("/store/") + kLocked) > 0; }));

  // B selected while A downloads: B's own check runs, A's figures stay on the bottom bar.
  main.library().invoke_select_game(kOpen);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  EXPECT_EQ(str(main.library().state().download_game_name()), "Cofre");
  EXPECT_TRUE(task_running(kLocked));

  // Selecting A again shows its running download at once, not a new check.
  main.library().invoke_select_game(kLocked);
  EXPECT_EQ(label(), "PAUSAR");
  EXPECT_EQ(shown_action(), hl::ActionState::downloading);
  EXPECT_EQ(title(), str(main.library().state().download_status_text()));
  EXPECT_EQ(message(), str(main.library().state().download_status_message()));
  EXPECT_EQ(title().find(" arquivos pendentes para download"), std::string::npos) << title();

  // Pause from the downloads page acts on A whichever game is selected.
  main.library().invoke_select_game(kOpen);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  const std::string b_panel = panel();
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_EQ(panel(), b_panel) << "A's outcome leaves B's panel";
  EXPECT_TRUE(main.library().state().download_paused());

  // Resume A, then start B: A ends paused with its staging folder, B downloads to the end.
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(wait_for([&] { return task_running(kLocked); }));
  main.library().invoke_play_game();
  EXPECT_EQ(str(main.library().state().download_game_name()), "Campos Abertos");
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  EXPECT_TRUE(fs::exists(staging(kLocked)));
  EXPECT_FALSE(core::content::read_installed_version(game_dir(kLocked)).has_value());
  EXPECT_EQ(core::content::read_installed_version(game_dir(kOpen)), "1.0.0");
  EXPECT_EQ(str(main.library().state().download_time_left()), "Concluído");
  ctx.app_state->with(
      [&](hl::AppStateData&) { EXPECT_FALSE(ctx.app_state->jobs().active_control().has_value()); });
}

TEST_F(LibraryContent, AVerificationRefusedByALinkOutIsAFailedCheck) {
  // A folder outside the library holding a corrupted copy of the game's data.
  halvotest::TempDir outside;
  halvotest::write_file(outside.path() / "world.dat", "corrupted");
  struct Case {
    const char* what;
    bool installed_first;
  } cases[] = {{"an installed game whose data folder became a link", true},
               {"a game never installed that holds only the link", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(library_dir);
    wire(config());
    if (c.installed_first) {
      install_selected();
      fs::remove_all(game_dir(kLocked) / "data");
    } else {
      ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
      fs::create_directories(game_dir(kLocked));
    }
    fs::create_directory_symlink(outside.path(), game_dir(kLocked) / "data");
    halvotest::LogCapture log;
    main.library().invoke_recheck_selected_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Falha na conexão com o servidor"; })) << panel();
    // The message names the refused link and where it leads.
    EXPECT_NE(message().find((game_dir(kLocked) / "data").string() + ":"), std::string::npos)
        << message();
    EXPECT_NE(message().find(outside.path().string()), std::string::npos) << message();
    EXPECT_EQ(label(), "TENTAR NOVAMENTE");
    EXPECT_EQ(action(), hl::ActionState::failed);
    EXPECT_EQ(log.count("Local file verification refused"), 1) << log.text();
    // Nothing of the refused pass is kept, and the file behind the link is untouched.
    ctx.app_state->with(
        [](hl::AppStateData& d) { EXPECT_TRUE(!d.game_status || d.game_status->files == 0); });
    EXPECT_EQ(halvotest::read_file(outside.path() / "world.dat"), "corrupted");
    fs::remove(game_dir(kLocked) / "data");
  }
}

TEST_F(LibraryContent, AStatusCheckUnderWayLeavesADownloadThatStartedMeanwhile) {
  const std::string manifest_path = std::string("/api/content/") + kLocked + "/linux/manifest";
  struct Case {
    const char* what;
    json answer;  // the late answer of the running check's manifest request
  } cases[] = {{"a check that fails", {{"status", 401}}},
               {"a check that succeeds", json::object()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().clear_faults();
    server().add_fault({{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}});
    wire(config());
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    json late = c.answer;
    late["path"] = manifest_path + "*";
    late["latency_ms"] = 1500;
    late["times"] = 1;
    server().add_fault(late);
    server().clear_requests();
    // A deep verification runs; meanwhile the context menu's "Instalar Jogo" starts the
    // download from the plan the first check left.
    main.library().state().raise_recheck_selected_game();
    ASSERT_TRUE(wait_for([&] { return requests_to(manifest_path) == 1; }));
    main.library().invoke_play_game();
    ASSERT_EQ(shown_action(), hl::ActionState::downloading);
    ASSERT_TRUE(wait_for([&] { return requests_to(std::string("/store/") + kLocked) > 0; }));
    ASSERT_TRUE(wait_for([&] {
      return ctx.app_state->with([&](hl::AppStateData&) {
        return !ctx.app_state->jobs().holds_any(core::library::JobKind::verify);
      });
    }));
    ASSERT_TRUE(h::flush_posts());
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_NE(title(), "Falha na conexão com o servidor");
    EXPECT_NE(title(), "Verificando arquivos locais...");
    EXPECT_EQ(shown_action(), hl::ActionState::downloading);
    // "PAUSAR" pauses the download.
    main.library().invoke_play_game();
    EXPECT_EQ(title(), "Download pausado");
    ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
    EXPECT_EQ(action(), hl::ActionState::paused);
    main.library().state().raise_cancel_download();
    ASSERT_TRUE(wait_for([&] { return message() == "Arquivos temporários excluídos do disco."; }));
    // The notice shows at once; the staging folder goes on the blocking pool. The next case's
    // first check must not find it half removed.
    ASSERT_TRUE(wait_for([&] { return !removing(); }, 120000));
    EXPECT_FALSE(fs::exists(staging(kLocked)));
  }
}

TEST_F(LibraryContent, AWriteFailureNamesItsCause) {
  struct Case {
    const char* what;
    std::string cause;
  } cases[] = {{"a full disk", "Espaço insuficiente em disco"},
               {"a file size limit", "File too large"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<halvotest::TempDir> mount_point;
    std::optional<FileSizeLimit> limit;
    if (c.cause == "Espaço insuficiente em disco") {
      // A small real file system of its own: the 600 KB file does not fit.
      mount_point.emplace();
      if (!mount_small_tmpfs(mount_point->path(), 256 * 1024)) {
        ADD_FAILURE() << "cannot mount a small file system here: " << std::strerror(errno);
        continue;
      }
    }
    const fs::path dir = mount_point ? mount_point->path() / "library" : library_dir / "limited";
    auto cfg = config();
    cfg.install_dir = dir;
    cfg.library_folders = {{dir, "Biblioteca", true}};
    wire(cfg);
    ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
    if (!mount_point) limit.emplace(256 * 1024);
    halvotest::LogCapture log;
    main.library().invoke_play_game();
    ASSERT_TRUE(wait_for([&] { return title() == "Download interrompido"; })) << panel();
    limit.reset();
    EXPECT_NE(message().find(c.cause), std::string::npos) << message();
    EXPECT_NE(str(main.library().state().download_status_message()).find(c.cause),
              std::string::npos);
    // The log line carries the whole chain, the system's words included.
    const std::string reason = c.cause == "Espaço insuficiente em disco"
                                   ? std::generic_category().message(ENOSPC)
                                   : c.cause;
    EXPECT_NE(log.text().find("Game download failed: "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(reason), std::string::npos) << log.text();
    ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
    if (mount_point) ::umount2(mount_point->path().c_str(), MNT_DETACH);
  }
}

// Copies a folder the engine is still writing, as a kill would find it: an entry renamed or
// removed while the walk passes is left out (a plain recursive copy fails on it).
void copy_live_folder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path target = to / it->path().lexically_relative(from);
    std::error_code gone;
    if (it->is_directory(gone))
      fs::create_directories(target, gone);
    else if (!gone)
      fs::copy_file(it->path(), target, gone);
  }
}

// The leading chunks of `chunks` that `file` holds, by their hashes.
std::size_t chunks_held(const fs::path& file, const std::vector<core::content::FileChunk>& chunks) {
  const std::string bytes = halvotest::read_file(file);
  std::size_t at = 0;
  std::size_t n = 0;
  for (const auto& c : chunks) {
    if (at + c.size > bytes.size()) break;
    const std::string_view piece(bytes.data() + at, c.size);
    if (core::content_crypto::sha256_hex(core::content_crypto::as_bytes(piece)) != c.sha256) break;
    at += c.size;
    ++n;
  }
  return n;
}

TEST_F(LibraryContent, ARestartResumesWhatStagingHoldsFetchingEachObjectOnce) {
  wire(config({kLarge}), kLarge);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  // The plan the check made: the served manifest against the empty game folder.
  auto served = core::content::read_manifest(
      halvotest::read_file(server_->root() / "releases" / kLarge / "manifest.json"));
  ASSERT_TRUE(served) << served.error().chain();
  auto checked = core::installer::check_status(core::GameId(kLarge), std::move(*served),
                                               core::installer::ManifestSource::content_api,
                                               game_dir(kLarge), staging(kLarge), false);
  ASSERT_TRUE(checked) << checked.error().chain();
  const std::vector<core::downloader::PlannedFile> plan = *checked->plan;
  std::vector<core::content::FileChunk> chunks;
  std::uint64_t to_fetch = 0;
  for (const auto& f : plan) {
    to_fetch += core::downloader::bytes_to_transfer(f);
    if (f.file.path == "data/road.dat" && f.file.chunks) chunks = *f.file.chunks;
  }
  ASSERT_GE(chunks.size(), 6u);
  const std::string store = std::string("/store/") + kLarge + "/";
  // The fifth chunk's object stalls: the ones before it reach the assembled file.
  server().add_fault({{"path", store + *chunks[4].chunk_url}, {"stall_after", 100}});
  main.library().invoke_play_game();
  const fs::path part = staging(kLarge) / "data/road.dat.asm.part";
  ASSERT_TRUE(wait_for([&] {
    std::error_code ec;
    // The assembled file's first chunk whole, not just its first bytes written.
    return requests_to(store + *chunks[4].chunk_url) > 0 && fs::exists(part, ec) &&
           chunks_held(part, chunks) >= 1 && fs::exists(staging(kLarge) / "data/small.txt", ec);
  })) << panel();
  // What the disk holds now is what a killed launcher leaves.
  halvotest::TempDir snapshot;
  copy_live_folder(staging(kLarge), snapshot.path() / "staged");
  main.library().state().raise_cancel_download();
  ASSERT_TRUE(wait_for([&] { return !task_running(kLarge); }));
  server().clear_faults();
  fs::create_directories(staging(kLarge).parent_path());
  fs::copy(snapshot.path() / "staged", staging(kLarge), fs::copy_options::recursive);
  // Staged: the finished files whole, an assembled file's leading chunks and the chunk objects
  // received after them.
  std::uint64_t staged_bytes = 0;
  std::set<std::string> staged_objects;
  std::size_t held = 0;
  for (const auto& f : plan) {
    const fs::path at = staging(kLarge) / f.file.path;
    if (fs::exists(at)) {
      staged_bytes += core::downloader::bytes_to_transfer(f);
      if (f.file.chunks)
        for (const auto& c : *f.file.chunks) staged_objects.insert(store + *c.chunk_url);
      continue;
    }
    if (!f.file.chunks) continue;
    fs::path asm_part = at;
    asm_part += ".asm.part";
    const std::size_t n = chunks_held(asm_part, *f.file.chunks);
    if (f.file.path == "data/road.dat") held = n;
    for (std::size_t i = 0; i < n; ++i) {
      staged_bytes += core::content::transfer_size((*f.file.chunks)[i]);
      staged_objects.insert(store + *(*f.file.chunks)[i].chunk_url);
    }
    // The chunk objects after them, received whole or in part ("<path>.c<index>.part").
    for (std::size_t i = n; i < f.file.chunks->size(); ++i) {
      const auto& c = (*f.file.chunks)[i];
      fs::path object = at;
      object += ".c" + std::to_string(i) + ".part";
      std::error_code ec;
      const std::uint64_t length = fs::file_size(object, ec);
      if (ec) continue;
      staged_bytes += std::min<std::uint64_t>(length, core::content::transfer_size(c));
      if (length == core::content::transfer_size(c)) staged_objects.insert(store + *c.chunk_url);
    }
  }
  ASSERT_GE(held, 1u);

  // A new launcher over the same folders: the check finds what staging holds.
  ui::MainWindow fresh = ui::MainWindow::create_without_ui();
  hl::HandlerContext again;
  auto again_services = std::make_shared<hl::Services>();
  halvotest::wire_library(again, fresh, runtime, again_services, config({kLarge}),
                          core::GameId(kLarge));
  server().clear_requests();
  again_services->library->reload_catalog(again.app_state, again.main_window);
  auto fresh_label = [&] { return str(fresh.library().state().game_action_label()); };
  ASSERT_TRUE(wait_for([&] { return fresh_label().rfind("RETOMAR (", 0) == 0; })) << fresh_label();
  EXPECT_EQ(fresh_label(), "RETOMAR (" + base::text::format_size(to_fetch - staged_bytes) + ")");
  EXPECT_EQ(again.app_state->with([](hl::AppStateData& d) { return d.action_state; }),
            hl::ActionState::paused);

  fresh.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] {
    return str(fresh.library().state().game_status_title()) == "Jogo atualizado com sucesso!";
  })) << str(fresh.library().state().game_status_title())
      << " " << str(fresh.library().state().game_status_message());
  EXPECT_EQ(halvotest::read_file(game_dir(kLarge) / "data/road.dat"), noise_text(9'000'000, 4));
  // Each object at most once; the chunks staging held and the finished file not at all.
  std::map<std::string, int> fetched;
  for (const auto& r : server().requests())
    if (const std::string path = r["path"]; path.rfind(store, 0) == 0) ++fetched[path];
  for (const auto& [path, n] : fetched) EXPECT_EQ(n, 1) << path;
  for (const auto& object : staged_objects) EXPECT_EQ(fetched.count(object), 0u) << object;
  again.app_state->with([&](hl::AppStateData&) {
    if (auto control = ctx.app_state->jobs().active_control()) control->cancel();
  });
}

TEST_F(LibraryContent, ANewDownloadStartsWithItsOwnFigures) {
  server().add_fault(
      {{"path", std::string("/api/content/") + kOpen + "/linux/manifest"}, {"status", 404}});
  server().add_fault({{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}});
  wire(config(), kOpen);
  install_selected();
  ASSERT_EQ(str(main.library().state().download_time_left()), "Concluído");
  ASSERT_EQ(str(main.library().state().download_status_text()), "Jogo atualizado com sucesso!");

  main.library().invoke_select_game(kLocked);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  std::uint64_t total = 0;
  ctx.app_state->with([&](hl::AppStateData& d) { total = d.game_status->size; });
  main.library().invoke_play_game();
  const auto& s = main.state();
  EXPECT_EQ(s.library()->download_progress(), 0.0f);
  EXPECT_EQ(str(s.library()->download_bytes_done()), "0 B");
  EXPECT_EQ(str(s.library()->download_bytes_total()), base::text::format_size(total));
  EXPECT_EQ(str(s.library()->download_network_rate()), "0 B/s");
  EXPECT_EQ(str(s.library()->download_disk_rate()), "0 B/s");
  EXPECT_EQ(str(s.library()->download_peak_rate()), "0 B/s");
  EXPECT_EQ(str(s.library()->download_time_left()), "");
  EXPECT_EQ(str(s.library()->download_status_text()), "Iniciando download...");
  EXPECT_EQ(str(s.library()->download_game_name()), "Cofre");
  EXPECT_TRUE(s.library()->download_active());
}

TEST_F(LibraryContent, ThePropertiesWindowFollowsTheGamesWork) {
  wire(config());
  gset::register_callbacks(main.library(), ctx);
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  gset::show_game_settings_window(core::GameId(kLocked), ctx);
  auto window = gset::game_settings_window(ctx, core::GameId(kLocked));
  ASSERT_TRUE(window.has_value());
  const hl::ui::GameSettingsWindow w = *window;
  std::vector<std::string> seen;
  QObject::connect(&w.state(), &hl::ui::GameSettingsWindowState::blocked_reason_changed,
                   [&] { seen.push_back(w.state().blocked_reason().toStdString()); });
  auto reason = [&] { return w.state().blocked_reason().toStdString(); };
  const std::string wait(core::library::kWaitForWorkText);
  const std::string close(core::library::kCloseGameText);
  EXPECT_EQ(reason(), "");

  // A download: blocked from its start to its end.
  server().add_fault({{"path", std::string("/store/") + kLocked + "/*"}, {"stall_after", 2000}});
  main.library().invoke_play_game();
  ASSERT_TRUE(h::flush_posts());
  EXPECT_EQ(reason(), wait);
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(wait_for([&] { return !task_running(kLocked); }));
  EXPECT_TRUE(wait_for([&] { return reason().empty(); })) << reason();
  server().clear_faults();
  main.library().state().raise_toggle_download_pause();
  ASSERT_TRUE(h::flush_posts());
  EXPECT_EQ(reason(), wait);
  ASSERT_TRUE(wait_for([&] { return title() == "Jogo atualizado com sucesso!"; })) << panel();
  EXPECT_TRUE(wait_for([&] { return reason().empty(); })) << reason();

  // A verification: blocked while it runs.
  server().add_fault({{"path", std::string("/api/content/") + kLocked + "/linux/manifest*"},
                      {"latency_ms", 500},
                      {"times", 1}});
  main.library().invoke_recheck_selected_game();
  ASSERT_TRUE(h::flush_posts());
  EXPECT_EQ(reason(), wait);
  ASSERT_TRUE(wait_for([&] { return title() == "Todos os arquivos atualizados!"; })) << panel();
  EXPECT_TRUE(wait_for([&] { return reason().empty(); })) << reason();

  // A game session: blocked from the launch to the exit.
  seen.clear();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Pronto para jogar"; }, 60000)) << panel();
  EXPECT_TRUE(wait_for([&] { return reason().empty(); })) << reason();
  EXPECT_NE(std::ranges::find(seen, close), seen.end());
  w.hide();
}

TEST_F(LibraryContent, RefreshReloadsTheCatalogOrOffersTheFoundLauncherUpdate) {
  // The launcher's update checks go to the devserver too.
  ctx.self_update =
      hl::self_update::SelfUpdate::create({main.as_weak(), {}, ctx.notices, &runtime});
  hl::core::self_update::UpdateSource source;
  source.base_url = server().base_url();
  source.loopback = true;
  ctx.self_update->set_source(source);
  auto manifest_requests = [&] { return requests_to("/launcher/version.json"); };
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  server().clear_requests();
  main.library().state().raise_refresh_library();
  // The notice check: its notice at once, then its request.
  EXPECT_EQ(str(main.state().notice_message()), "Verificando se há atualizações...");
  EXPECT_TRUE(wait_for([&] { return requests_to("/catalog.json") == 1; }));
  EXPECT_TRUE(wait_for([&] { return manifest_requests() == 1; }));
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();

  // A found update: the updater window opens for it instead.
  ctx.self_update->set_pending(hl::LauncherUpdateInfo{});
  server().clear_requests();
  main.library().state().raise_refresh_library();
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_TRUE(ctx.self_update->window_open());
  EXPECT_EQ(manifest_requests(), 0);
  EXPECT_EQ(requests_to("/catalog.json"), 0);
  if (auto w = ctx.self_update->open_window()) w->state().raise_open_launcher();
}

TEST_F(LibraryContent, AFailedCommitKeepsTheStagingFolderAndWritesNoMarker) {
  // A file where the game folder should be: the files reach staging, the commit cannot land.
  fs::create_directories(library_dir);
  halvotest::write_file(game_dir(kLocked), "not a folder");
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return title() == "Download interrompido"; })) << panel();
  EXPECT_EQ(label(), "RETOMAR");
  EXPECT_FALSE(message().empty());
  EXPECT_EQ(action(), hl::ActionState::paused);
  EXPECT_TRUE(main.library().state().download_paused());
  EXPECT_TRUE(fs::exists(staging(kLocked) / "data/world.dat"));
  EXPECT_EQ(halvotest::read_file(game_dir(kLocked)), "not a folder");
}

TEST_F(LibraryContent, VerifyAndUninstallWaitWhileTheGameIsMoved) {
  wire(config());
  install_selected();
  // "Verificar Integridade" refused says why in the status line.
  std::optional<core::library::JobLease> playing =
      ctx.app_state->jobs().take(core::GameId(kLocked), core::library::JobKind::play).value();
  playing->set_phase(core::library::PlayPhase::running);
  main.library().invoke_recheck_selected_game();
  EXPECT_EQ(message(), core::library::kCloseGameText);
  EXPECT_EQ(title(), "Jogo atualizado com sucesso!");
  std::optional<core::library::JobLease> moving;
  playing.reset();
  moving = ctx.app_state->jobs().take(core::GameId(kLocked), core::library::JobKind::move).value();
  main.library().invoke_recheck_selected_game();
  EXPECT_EQ(message(), core::library::kWaitForWorkText);
  main.library().state().raise_uninstall_game();
  EXPECT_FALSE(removing());
  EXPECT_EQ(title(), "Jogo atualizado com sucesso!");
  EXPECT_TRUE(fs::exists(game_dir(kLocked) / "bin/game"));

  // Once the move is over, uninstall deletes the folder and the check offers the game again.
  moving.reset();
  main.library().state().raise_uninstall_game();
  ASSERT_TRUE(wait_for([&] { return !fs::exists(game_dir(kLocked)); }));
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  EXPECT_EQ(rows().front(), std::string(kLocked) + "|Não instalado");
}

TEST_F(LibraryContent, TheGameFolderOpensAndIsCreatedFirst) {
  wire(config());
  ASSERT_TRUE(wait_for([&] { return label_starts("INSTALAR ("); })) << panel();
  halvotest::ui::UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  main.library().state().raise_open_game_folder();
  QDesktopServices::unsetUrlHandler("file");
  EXPECT_TRUE(fs::is_directory(game_dir(kLocked)));
  ASSERT_EQ(recorder.opened.size(), 1u);
  EXPECT_EQ(recorder.opened.front(),
            QUrl::fromLocalFile(QString::fromStdString(game_dir(kLocked).string())));
}

TEST_F(LibraryContent, AFailedCatalogFetchKeepsTheCatalogAndStillChecksTheGame) {
  EXPECT_EQ(library::catalog_url("http://h/base/"), "http://h/base/catalog.json");
  EXPECT_EQ(library::catalog_url("http://h/base"), "http://h/base/catalog.json");
  struct Case {
    const char* what;
    json fault;
  } cases[] = {{"HTTP 500", {{"path", "/catalog.json"}, {"status", 500}}},
               {"a body that is no catalog", {{"path", "/catalog.json"}, {"body", R"({"x":1})"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().clear_faults();
    server().add_fault(c.fault);
    server().clear_requests();
    ui::MainWindow fresh = ui::MainWindow::create_without_ui();
    hl::HandlerContext one;
    core::content::GameCatalog held;
    held.games.push_back(
        {kLocked, std::nullopt, "Nome Guardado", "", std::nullopt, {{"linux", {}}}});
    one.app_state = hl::make_app_state(config(), held, core::GameId(kLocked));
    one.main_window = fresh.as_weak();
    one.runtime = &runtime;
    one.config = hl::ConfigFiles(&runtime, core::config::store_from_environment());
    auto own_services = std::make_shared<hl::Services>();
    one.services = own_services;
    library::register_services(*own_services, one);
    own_services->library->reload_catalog(one.app_state, one.main_window);
    // The status check of the selected game runs all the same, on the catalog already held.
    EXPECT_TRUE(wait_for([&] { return requests_to(std::string("/api/content/") + kLocked) > 0; }));
    one.app_state->with([](hl::AppStateData& d) {
      ASSERT_EQ(d.catalog.games.size(), 1u);
      EXPECT_EQ(d.catalog.games.front().name, "Nome Guardado");
    });
  }
}

// "Desinstalar" while the test game runs is refused: no deletion starts and every file of the
// game stays in place, also once the game has ended.
TEST_F(LibraryContent, UninstallIsRefusedWhileTheGameRuns) {
  halvotest::ScopedEnv keeps_running{"TEST_GAME_SLEEP_MS", "600000"};
  wire(config(), kOpen);
  install_selected();
  const fs::path exe = game_dir(kOpen) / "bin/game";
  // The game's processes, by their executable (this test started them).
  auto processes = [&] { return halvotest::processes_of(exe); };
  // A failed check leaves no game behind.
  struct EndGame {
    std::function<std::vector<pid_t>()> processes;
    ~EndGame() {
      for (pid_t pid : processes()) ::kill(pid, SIGKILL);
    }
  } end_game{processes};
  auto running = [&] {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.running_game.has_value(); });
  };
  main.library().invoke_play_game();
  ASSERT_TRUE(wait_for([&] { return running() && !processes().empty(); }, 60000)) << panel();
  // A refusal starts nothing; an uninstall that goes ahead marks the game at once.
  main.library().state().raise_uninstall_game();
  EXPECT_FALSE(removing());
  EXPECT_EQ(halvotest::read_file(game_dir(kOpen) / "data/fields.dat"), noise_text(300'000, 2));
  EXPECT_TRUE(fs::exists(exe));

  for (pid_t pid : processes()) ::kill(pid, SIGTERM);
  ASSERT_TRUE(wait_for([&] { return !running(); }, 60000)) << panel();
  ASSERT_TRUE(h::wait_for_work(runtime));
  EXPECT_FALSE(removing());
  EXPECT_EQ(halvotest::read_file(game_dir(kOpen) / "data/fields.dat"), noise_text(300'000, 2));
  EXPECT_EQ(core::content::read_installed_version(game_dir(kOpen)), "1.0.0");
}

}  // namespace
