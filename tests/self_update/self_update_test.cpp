// The update flows against the devserver's update server over TLS: the button's check, the
// notice check, the updater window with its progress, failure, retry and hand-back, closing it
// during a stalled download, and a finished update that starts the new launcher and quits.
// The updater and main windows are the real QML windows, offscreen.
#include "self_update/self_update.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "context/app_state.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/runtime.h"
#include "lifecycle/lifecycle.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace self_update = halvolauncher::self_update;
namespace lifecycle = halvolauncher::lifecycle;
namespace core = halvolauncher::core;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

// Runs the update flows through SelfUpdate and reads the results from the main window's notice and
// button, the updater window and the files on disk. The devserver is shared by the suite, so SetUp
// resets its state, while each test gets its own home, target file, runtime and windows.
// SelfUpdate and Lifecycle refer to each other and are wired in two steps. Checks and downloads
// finish later, so tests wait for them, but what a call must do at once is asserted right after it
// without a wait.
int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

namespace {

class UpdateFlows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new halvotest::DevServer(halvotest::DevServerOptions{
        .data_dir = halvotest::demo_data_dir(), .tls = true, .extra_args = {}});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    server_->clear_requests();
    server_->clear_faults();
    // Withdraws a release that an earlier test published; otherwise the checks that expect nothing
    // new would find it.
    server_->call("DELETE", "/__devserver/launcher-release");
    core::self_update::UpdateSource source;
    source.base_url = server_->base_url();
    source.ca_file = server_->ca_file();
    source.loopback = true;
    // Longer than the 20-second default of wait_for, so a stalled download that ends within such a
    // wait was ended by something other than this limit.
    source.stall_time = 30s;
    source.target = target;
    // Known contents let the cancellation test compare the file afterwards and show that it was
    // not replaced.
    halvotest::write_file(target, "#!/bin/sh\necho previous launcher\n");
    fs::permissions(target, fs::perms::owner_all);

    auto created = ui::MainWindow::create();
    ASSERT_TRUE(created) << created.error().chain();
    main.emplace(std::move(*created));
    main->set_notice_title("");
    auto cfg = core::config::default_config();
    cfg.auto_update = false;
    state = hl::make_app_state(cfg, {}, core::GameId("the-mirehold"));
    // SelfUpdate receives the lifecycle before that is initialised, because init below needs the
    // finished SelfUpdate in turn. The delay is the pause between the notice of a found version
    // and the opening of the updater window.
    updates = self_update::SelfUpdate::create({main->as_weak(), life, notices, &runtime},
                                              {.hand_off_delay = 600ms});
    updates->set_source(source);
    life->init({main->as_weak(), state,
                std::make_shared<hl::Slot<std::shared_ptr<hl::PresenceChannel>>>(), updates, false,
                false, std::make_shared<hl::Services>(), notices});
  }
  void TearDown() override {
    // A test may end with the updater window still open on a stalled download, as the notice test
    // does. It is asked to hand back to the launcher while the runtime still runs. The pointer is
    // null if SetUp stopped early.
    if (auto w = updates ? updates->open_window() : std::nullopt) w->state().raise_open_launcher();
    runtime.shutdown(10s);
  }

  // The package is always the stub program; the fault name goes to the server as given. A failed
  // assertion in here returns only from this helper, so the test goes on but is marked as failed.
  void publish(const std::string& version, const std::string& fault = "none") {
    nlohmann::json body{{"version", version},
                        {"package_file", (fs::path(HALVO_BIN_DIR) / "update_stub").string()},
                        {"fault", fault}};
    ASSERT_EQ(server_->call("POST", "/__devserver/launcher-release", body.dump()).status, 204);
  }
  // Joins title, message, detail and kind into one string, such as
  // "HalvoLauncher|...|...|warning", so one comparison covers the whole notice and a prefix or
  // suffix check covers part of it.
  std::string notice() const {
    const auto& s = main->state();
    return s.notice_title().toStdString() + "|" + s.notice_message().toStdString() + "|" +
           s.notice_detail().toStdString() + "|" +
           std::string(halvolauncher::notices::tag_of(
               static_cast<halvolauncher::notices::NoticeKind>(s.notice_kind())));
  }
  std::string update_text() const { return main->state().update_text().toStdString(); }
  static bool wait_for(const std::function<bool()>& done, int ms = 20000) {
    return h::wait_until(done, ms);
  }
  // The text of an item of the updater window.
  std::string text_in(const char* name) const {
    auto w = updates->open_window();
    // Placeholder texts turn a missing window or item into a readable mismatch instead of a crash.
    if (!w) return "<no window>";
    auto* item = h::find_item(w->window(), QString::fromLatin1(name));
    return item ? h::text_of(item).toStdString() : "<no item>";
  }

  static halvotest::DevServer* server_;
  halvotest::TempHome home;
  ScopedEnv no_profile{"HALVOLAUNCHER_PROFILE", nullptr};
  halvotest::TempDir tmp;
  fs::path target = tmp / "halvolauncher";
  fs::path stub_out = tmp / "stub-runs.txt";
  // Set in the test's own environment, which the started stub inherits; the stub leaves its
  // arguments in that file.
  ScopedEnv stub_env{"HALVO_UPDATE_STUB_OUT", stub_out.c_str()};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::SharedAppState state;
  std::shared_ptr<lifecycle::Lifecycle> life = std::make_shared<lifecycle::Lifecycle>();
  hl::notices::SharedNoticeBoard notices = std::make_shared<hl::notices::NoticeBoard>();
  std::shared_ptr<self_update::SelfUpdate> updates;
};
halvotest::DevServer* UpdateFlows::server_ = nullptr;

TEST_F(UpdateFlows, BusyRefusesEveryStart) {
  state->with([](hl::AppStateData& d) { d.action_state = hl::ActionState::resolving; });
  // With a release pending, check_now would normally open the updater window at once, so the
  // refusal is tested where there is something to install.
  updates->set_pending(
      hl::LauncherUpdateInfo{"9.9.9", "https://127.0.0.1/x", "linux_x86_64", "", "", 0});
  const std::string busy =
      "HalvoLauncher|Não é possível atualizar agora.|Feche o jogo e conclua ou pause o download "
      "antes de atualizar o launcher.|warning";
  // The unary plus turns each lambda into a plain function pointer. Without it the two would have
  // different types and the list could not be deduced.
  for (auto start : {+[](self_update::SelfUpdate& u) { u.check_now(); },
                     +[](self_update::SelfUpdate& u) { u.check_with_notice(); }}) {
    // Cleared so that the second start has to post the notice itself and cannot pass on the first
    // one's.
    main->set_notice_title("");
    start(*updates);
    EXPECT_EQ(notice(), busy);
    EXPECT_EQ(update_text(), "Atualizar Launcher");
    EXPECT_FALSE(updates->window_open());
  }
  // The refusal comes before any contact with the server.
  EXPECT_EQ(server_->requests().size(), 0u);
}

TEST_F(UpdateFlows, ButtonCheckWithNothingNewAndWithAFailure) {
  // Nothing published: "Launcher Atualizado", then the idle label again.
  updates->check_now();
  // No events have run since the call, so the label and the busy flag must be set inside check_now
  // itself.
  EXPECT_EQ(update_text(), "Verificando...");
  EXPECT_TRUE(main->state().update_busy());
  ASSERT_TRUE(wait_for([&] { return update_text() == "Launcher Atualizado"; }));
  EXPECT_FALSE(main->state().update_busy());
  ASSERT_TRUE(wait_for([&] { return update_text() == "Atualizar Launcher"; }, 10000));
  EXPECT_EQ(main->state().notice_title().toStdString(), "");

  // A failing check: the failure notice, the button back to idle.
  server_->add_fault({{"path", "/launcher/version.json"}, {"status", 500}});
  updates->check_now();
  ASSERT_TRUE(wait_for([&] { return !main->state().notice_title().isEmpty(); }));
  // The detail continues with the error's own text, so only the fixed start and the kind at the
  // end are compared.
  EXPECT_TRUE(notice().starts_with(
      "HalvoLauncher|Não foi possível verificar atualizações.|Verifique sua conexão: "))
      << notice();
  EXPECT_TRUE(notice().ends_with("|warning"));
  EXPECT_EQ(update_text(), "Atualizar Launcher");
  EXPECT_FALSE(main->state().update_busy());
}

TEST_F(UpdateFlows, NoticeCheckResults) {
  updates->check_with_notice();
  EXPECT_EQ(notice(),
            "HalvoLauncher|Verificando se há atualizações...|Consultando servidores da Halvo "
            "Studios...|info");
  // These words are missing from the "checking" notice, so the wait cannot end on that interim
  // one.
  ASSERT_TRUE(wait_for([&] { return notice().find("mais recente") != std::string::npos; }));
  EXPECT_EQ(notice(),
            "HalvoLauncher|O HalvoLauncher já está na versão mais recente.|Versão instalada: "
            "v0.3.19|success");

  // Limited to one request, because the check further down in this test must succeed.
  server_->add_fault({{"path", "/launcher/version.json"}, {"status", 500}, {"times", 1}});
  updates->check_with_notice();
  ASSERT_TRUE(wait_for([&] { return notice().find("Não foi possível") != std::string::npos; }));
  EXPECT_TRUE(notice().ends_with("|warning"));

  // Found: the notice, then about 600 ms later the main window hides and the window opens.
  publish("0.3.20", "stall");
  main->show();
  updates->check_with_notice();
  ASSERT_TRUE(wait_for([&] { return notice().starts_with("Atualização Disponível"); }));
  EXPECT_EQ(notice(),
            "Atualização Disponível|Nova versão v0.3.20 encontrada!|Iniciando o "
            "atualizador...|success");
  // Holds only within the 600 ms hand-off delay: the notice is already up, but the window must not
  // be.
  EXPECT_FALSE(updates->window_open());
  ASSERT_TRUE(wait_for([&] { return updates->window_open(); }));
  EXPECT_TRUE(main->is_hidden());
  auto w = updates->open_window();
  EXPECT_EQ(w->get_new_version(), "0.3.20");
  EXPECT_EQ(w->get_heading(), "Atualizando o HalvoLauncher");
  EXPECT_EQ(w->get_note_text(), "O launcher será reiniciado automaticamente após a instalação.");
  EXPECT_FALSE(w->get_failed());
  EXPECT_EQ(text_in("updater_badge_text"), "VERSÃO 0.3.20");
  ASSERT_TRUE(updates->pending());
  EXPECT_EQ(updates->pending()->version, "0.3.20");
}

// A pending update opens the window at once; a restore is ignored while it is open; closing it
// during a stalled download stops the download (no ".new", target unchanged, no restart) and
// shows the main window, after which a restore is honoured again.
TEST_F(UpdateFlows, ClosingDuringAStalledDownloadCancelsIt) {
  publish("0.3.20", "stall");
  // Fetches the manifest directly to get a real pending release. The outer result tells whether
  // the fetch worked, the inner one whether there is an update.
  auto found = core::self_update::fetch_manifest(updates->source());
  ASSERT_TRUE(found && *found);
  updates->set_pending(**found);
  main->show();
  updates->check_now();
  // Asserted without a wait, since a pending release opens the window within the call.
  ASSERT_TRUE(updates->window_open());
  EXPECT_TRUE(main->is_hidden());
  auto w = updates->open_window();
  EXPECT_TRUE(w->window()->isVisible());
  EXPECT_EQ(w->window()->flags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
  EXPECT_EQ(w->window()->width(), 520);
  EXPECT_EQ(w->window()->height(), 330);
  EXPECT_EQ(w->get_status_text(), "Iniciando download dos arquivos da nova versão...");
  EXPECT_FLOAT_EQ(w->get_progress(), 0);
  // The download must really be under way before the window is closed, or there would be nothing
  // to cancel.
  ASSERT_TRUE(wait_for([] { return core::self_update::update_in_progress(); }));

  life->restore(std::nullopt);
  EXPECT_TRUE(main->is_hidden());

  ASSERT_TRUE(h::show_and_expose(w->window()));
  h::click(h::find_item(w->window(), QStringLiteral("updater_close")));
  EXPECT_FALSE(updates->window_open());
  EXPECT_FALSE(main->is_hidden());
  // The window closes at once but the download winds down on its own time, so the files are
  // examined only after it has ended.
  ASSERT_TRUE(wait_for([] { return !core::self_update::update_in_progress(); }));
  EXPECT_FALSE(fs::exists(tmp / "halvolauncher.new"));
  EXPECT_EQ(halvotest::read_file(target), "#!/bin/sh\necho previous launcher\n");
  EXPECT_TRUE(halvotest::read_file(stub_out).empty());
  EXPECT_FALSE(life->shutdown_requested());

  // Closing the updater has already shown the main window. Hiding it again makes the next restore
  // observable.
  main->hide();
  life->restore(std::nullopt);
  EXPECT_FALSE(main->is_hidden());
}

// A failed download shows the failure; "TENTAR NOVAMENTE" starts again with "Reiniciando
// download...", shows the progress lines and ends with the new launcher started and the quit.
TEST_F(UpdateFlows, FailedDownloadRetryAndSuccess) {
  publish("0.3.20");
  // Only the first package request fails, so the retry below receives the real package.
  server_->add_fault({{"path", "/launcher/packages/*"}, {"status", 500}, {"times", 1}});
  updates->check_now();
  ASSERT_TRUE(wait_for([&] { return updates->window_open(); }));
  EXPECT_EQ(update_text(), "Atualizar (v0.3.20)");
  EXPECT_TRUE(main->state().update_available());
  auto w = updates->open_window();
  ASSERT_TRUE(wait_for([&] { return w->get_failed(); }));
  EXPECT_EQ(w->get_error_message(),
            "Erro ao atualizar: Erro HTTP 500 ao baixar atualização do launcher");
  EXPECT_EQ(text_in("updater_error"), w->get_error_message());
  EXPECT_EQ(h::find_item(w->window(), QStringLiteral("updater_retry"))->isVisible(), true);

  ASSERT_TRUE(h::show_and_expose(w->window()));
  // Connected before the click, because the restart text is set during the click and progress
  // lines soon replace it.
  std::vector<std::string> statuses;
  QObject::connect(&w->state(), &ui::UpdaterWindowState::status_text_changed, &w->state(),
                   [&] { statuses.push_back(w->get_status_text()); });
  h::click(h::find_item(w->window(), QStringLiteral("updater_retry")));
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front(), "Reiniciando download...");
  EXPECT_FALSE(w->get_failed());
  // The quit request comes at the end of a successful update, so the last recorded status is then
  // the final progress line.
  ASSERT_TRUE(wait_for([&] { return life->shutdown_requested(); }));
  ASSERT_GE(statuses.size(), 2u);
  const std::string last = statuses.back();
  EXPECT_TRUE(last.starts_with("Baixando atualização: ")) << last;
  EXPECT_TRUE(last.ends_with("(100%)")) << last;
  EXPECT_FLOAT_EQ(w->get_progress(), 1.0f);
  // The stub is a separate process and may write its file after the quit was requested, so its
  // output needs its own wait.
  ASSERT_TRUE(wait_for([&] { return !halvotest::read_file(stub_out).empty(); }));
  EXPECT_EQ(halvotest::read_file(stub_out), "--updated\n");
}

TEST(UpdateProgress, Text) {
  // Units are powers of 1024: 2621440 / 1048576 gives 2.5 MB, 10485760 / 1048576 gives 10.0 MB,
  // and the ratio is 25%.
  EXPECT_EQ(self_update::progress_text(2621440, 10485760),
            "Baixando atualização: 2.5 MB de 10.0 MB (25%)");
  EXPECT_EQ(self_update::progress_text(10485760, 10485760),
            "Baixando atualização: 10.0 MB de 10.0 MB (100%)");
  // Just below 1024, so the size stays in whole bytes without a decimal; zero received gives 0%.
  EXPECT_EQ(self_update::progress_text(0, 1023), "Baixando atualização: 0 B de 1023 B (0%)");
}

}  // namespace
