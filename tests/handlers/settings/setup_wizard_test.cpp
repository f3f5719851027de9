// The setup wizard's handlers with the real window offscreen in a temporary HOME: the values
// shown, an installation that completes setup, a failing step that keeps the wizard on the
// installing page until the option is unticked, and finishing and cancelling on a first start
// and from a running launcher.
#include "handlers/settings/setup_wizard.h"

#include <QTimer>

#include <gtest/gtest.h>

#include "core/config/library.h"
#include "core/config/store.h"
#include "core/runtime.h"
#include "core/setup/self_install.h"
#include "lifecycle/lifecycle.h"
#include "support/log_capture.h"
#include "support/services.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace config = halvolauncher::core::config;
namespace settings = halvolauncher::handlers::settings;
namespace lifecycle = halvolauncher::lifecycle;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

// The login window's openings go to `opened`, its creations ahead of time to `prepared`.
struct LoginOpener final : halvotest::NoAccount {
  explicit LoginOpener(std::function<void()> opened, std::function<void()> prepared = {})
      : opened(std::move(opened)), prepared(std::move(prepared)) {}
  bool open_login_window() override {
    opened();
    return true;
  }
  void prepare_login_window() override {
    if (prepared) prepared();
  }
  std::function<void()> opened;
  std::function<void()> prepared;
};

class Wizard : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    auto cfg = config::default_config();
    cfg.own_save_path = save_file;
    cfg.install_dir = home.home() / "Jogos";
    cfg.library_folders = {{home.home() / "Jogos", "Biblioteca Padrão", true}};
    cfg.start_with_system = false;
    cfg.menu_shortcut = true;
    ctx.app_state = hl::make_app_state(cfg, {}, core::GameId("alpha"));
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    ctx.config = hl::ConfigFiles(
        &runtime, core::config::Store{std::make_shared<core::secrets::Secrets>(nullptr, true)});
    ctx.lifecycle = std::make_shared<lifecycle::Lifecycle>();
    services->account =
        std::make_shared<LoginOpener>([this] { ++login_windows; }, [this] { ++prepared_windows; });
    ctx.services = services;
    fs::create_directories(home.home() / "Desktop");
  }
  void TearDown() override {
    if (auto w = settings::setup_wizard_window(ctx)) w->hide();
    runtime.shutdown(5s);
  }
  ui::SetupWizardWindow wizard() const { return *settings::setup_wizard_window(ctx); }
  config::LauncherConfig cfg() const {
    return ctx.app_state->with([](hl::AppStateData& d) { return d.config; });
  }
  QQuickItem* item(const char* name) const {
    return h::find_item(wizard().window(), QString::fromLatin1(name));
  }
  // "Instalar" on step 2 with the window's current options.
  void install_from_options() {
    auto w = wizard();
    w.set_current_step(2);
    h::polish();
    ASSERT_NE(item("wizard_install"), nullptr);
    h::click(item("wizard_install"));
  }

  halvotest::TempHome home;
  ScopedEnv test_env{"HALVOLAUNCHER_TEST_ENV", nullptr};
  ScopedEnv appimage{"APPIMAGE", nullptr};
  halvotest::TempDir tmp;
  fs::path save_file = tmp.path() / "saved.json";
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  std::shared_ptr<hl::Services> services = std::make_shared<hl::Services>();
  int login_windows = 0;
  int prepared_windows = 0;
};

// Shown with the configuration's values on step 1; "Instalar" installs into the trimmed folder,
// adds it as the default library folder, stores the options and completes setup.
TEST_F(Wizard, InstallCompletesSetup) {
  settings::show_setup_wizard(ctx, true);
  auto w = wizard();
  EXPECT_EQ(w.window()->width(), 760);
  EXPECT_EQ(w.window()->height(), 540);
  EXPECT_EQ(w.window()->flags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
  EXPECT_EQ(w.get_current_step(), 1);
  EXPECT_EQ(w.get_library_folder(), (home.home() / "Jogos").string());
  EXPECT_FALSE(w.get_start_with_system());
  EXPECT_EQ(w.get_launcher_install_dir(), core::setup::installed_bin_dir().string());
  EXPECT_FALSE(item("wizard_next")->isEnabled());

  const fs::path chosen = home.home() / "Outra Biblioteca";
  w.set_library_folder("  " + chosen.string() + "  ");
  w.set_start_with_system(true);
  install_from_options();
  EXPECT_EQ(w.get_current_step(), 3);
  ASSERT_TRUE(h::wait_until([&] { return w.get_current_step() == 4; }, 20000))
      << w.get_error_text();
  EXPECT_EQ(w.get_error_text(), "");
  EXPECT_FLOAT_EQ(w.get_install_progress(), 1.0f);
  // Signed out: the login window "Concluir" opens is made while the done page is shown.
  EXPECT_TRUE(h::wait_until([&] { return prepared_windows == 1; }));
  EXPECT_EQ(login_windows, 0);

  const auto c = cfg();
  EXPECT_TRUE(c.setup_completed);
  EXPECT_TRUE(c.start_with_system);
  EXPECT_EQ(config::default_library_path(c), chosen);
  EXPECT_EQ(c.install_dir, chosen);
  EXPECT_TRUE(fs::exists(core::setup::installed_exe_path()));
  const std::string exec = "Exec=\"" + core::setup::installed_exe_path().string() + "\"";
  EXPECT_NE(halvotest::read_file(home.home() / "Desktop/HalvoLauncher.desktop").find(exec),
            std::string::npos);
  EXPECT_NE(halvotest::read_file(home.home() / ".local/share/applications/HalvoLauncher.desktop")
                .find(exec),
            std::string::npos);
  EXPECT_TRUE(fs::exists(home.home() / ".config/autostart/HalvoLauncher.desktop"));
  const std::string saved = halvotest::read_file(save_file);
  EXPECT_NE(saved.find("\"setup_completed\": true"), std::string::npos) << saved;
}

// A failing step ends on step 3 with its text and "Voltar às opções"; nothing is completed.
// Unticking that option and installing again completes setup.
TEST_F(Wizard, FailingStepThenRetryWithoutIt) {
  halvotest::write_file(home.home() / ".local/share/applications", "not a folder");
  settings::show_setup_wizard(ctx, true);
  auto w = wizard();
  install_from_options();
  ASSERT_TRUE(h::wait_until([&] { return !w.get_error_text().empty(); }, 20000));
  EXPECT_EQ(w.get_current_step(), 3);
  EXPECT_NE(w.get_error_text().find(core::setup::kStepMenu), std::string::npos)
      << w.get_error_text();
  EXPECT_FALSE(cfg().setup_completed);
  EXPECT_TRUE(fs::exists(home.home() / "Desktop/HalvoLauncher.desktop"));  // later steps ran
  h::polish();
  ASSERT_NE(item("wizard_back_to_options"), nullptr);
  EXPECT_TRUE(item("wizard_back_to_options")->isVisible());
  h::click(item("wizard_back_to_options"));
  EXPECT_EQ(w.get_current_step(), 2);
  EXPECT_EQ(w.get_error_text(), "");

  w.set_create_menu_shortcut(false);
  install_from_options();
  ASSERT_TRUE(h::wait_until([&] { return w.get_current_step() == 4; }, 20000))
      << w.get_error_text();
  EXPECT_TRUE(cfg().setup_completed);
  EXPECT_FALSE(cfg().menu_shortcut);
}

TEST_F(Wizard, FinishAndCancel) {
  struct Case {
    const char* name;
    bool first_start;
    bool setup_completed;
    std::function<void(const ui::SetupWizardWindow&, const hl::HandlerContext&)> act;
    bool quits;
    bool hidden;  // the wizard after the action (and 80 ms)
    int login_windows;
  };
  const Case cases[] = {
      {"finish with launch", true, false, [](auto&, auto& c) { settings::finish_setup(c, true); },
       false, true, 1},
      {"finish without launch, first start", true, false,
       [](auto&, auto& c) { settings::finish_setup(c, false); }, true, false, 0},
      {"finish without launch, reopened", false, true,
       [](auto&, auto& c) { settings::finish_setup(c, false); }, false, true, 0},
      {"cancel, first start", true, false, [](auto&, auto& c) { settings::cancel_setup(c); }, true,
       false, 0},
      {"cancel, reopened", false, true, [](auto&, auto& c) { settings::cancel_setup(c); }, false,
       true, 0},
      {"close on step 4 acts like finish", false, true,
       [](auto& w, auto& c) {
         w.set_current_step(4);
         settings::cancel_setup(c);
       },
       false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.lifecycle = std::make_shared<lifecycle::Lifecycle>();
    login_windows = 0;
    ctx.app_state->with([&](hl::AppStateData& d) { d.config.setup_completed = c.setup_completed; });
    settings::show_setup_wizard(ctx, c.first_start);
    auto w = wizard();
    EXPECT_FALSE(w.is_hidden());
    halvotest::LogCapture log;
    c.act(w, ctx);
    EXPECT_EQ(ctx.lifecycle->shutdown_requested(), c.quits);
    if (c.hidden) {
      EXPECT_TRUE(h::wait_until([&] { return w.is_hidden(); }));
    } else {
      EXPECT_FALSE(w.is_hidden());
    }
    EXPECT_EQ(login_windows, c.login_windows);
    if (std::string(c.name) == "finish without launch, first start") {
      EXPECT_EQ(log.count("User chose not to launch HalvoLauncher after setup. Exiting cleanly."),
                1);
    }
  }
}

// "Concluir" with launch, clicked in the shown wizard, hides the wizard before the next window
// is shown (the login window, signed out; the main window, signed in), so that the work of
// showing it never keeps both on screen.
TEST_F(Wizard, ConcluirHidesTheWizardBeforeTheNextWindowShows) {
  std::vector<bool> wizard_hidden_at_login;
  services->account = std::make_shared<LoginOpener>([&] {
    ++login_windows;
    wizard_hidden_at_login.push_back(wizard().is_hidden());
  });
  for (bool signed_in : {false, true}) {
    SCOPED_TRACE(signed_in ? "signed in" : "signed out");
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.auth_token = signed_in ? std::optional<std::string>("t") : std::nullopt;
      d.config.auth_user.reset();
      if (signed_in) d.config.auth_user.emplace().username = "alice";
    });
    halvotest::LogCapture log;
    settings::show_setup_wizard(ctx, false);
    auto w = wizard();
    ASSERT_TRUE(h::show_and_expose(w.window()));
    w.set_current_step(4);
    h::polish();
    ASSERT_NE(item("wizard_finish"), nullptr);
    h::click(item("wizard_finish"));
    EXPECT_TRUE(w.is_hidden());
    EXPECT_EQ(log.count("SetupWizardWindow hidden safely"), 1);
  }
  EXPECT_EQ(wizard_hidden_at_login, std::vector<bool>{true});
}

// The done page on screen: signed out, the login window is made once the page has been drawn
// (before "Concluir", which then only shows it); signed in, "Concluir" shows the main window and
// nothing is made.
TEST_F(Wizard, TheDonePageMakesTheLoginWindowAheadOnlyWhenSignedOut) {
  settings::show_setup_wizard(ctx, true);
  auto w = wizard();
  ASSERT_TRUE(h::show_and_expose(w.window()));
  const struct {
    bool signed_in;
    int prepared;
  } cases[] = {{true, 0}, {false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signed_in ? "signed in" : "signed out");
    prepared_windows = 0;
    ctx.app_state->with([&](hl::AppStateData& d) {
      d.config.auth_token = c.signed_in ? std::optional<std::string>("t") : std::nullopt;
      d.config.auth_user.reset();
      if (c.signed_in) d.config.auth_user.emplace().username = "alice";
    });
    w.set_current_step(1);
    h::wait_for_frame(w.window());
    settings::show_done_page(ctx, w);
    EXPECT_EQ(w.get_current_step(), 4);
    EXPECT_EQ(prepared_windows, 0) << "made before the page was drawn";
    h::wait_for_frame(w.window());
    ASSERT_TRUE(h::flush_posts());
    EXPECT_EQ(prepared_windows, c.prepared);
    // Later frames make nothing more.
    w.set_current_step(3);
    h::wait_for_frame(w.window());
    ASSERT_TRUE(h::flush_posts());
    EXPECT_EQ(prepared_windows, c.prepared);
  }
}

}  // namespace
