// The About and system-information windows with the real windows offscreen: the About values and
// links, the pending update followed while open, the report collected into the window, saving it
// (twice, into a missing logs folder, and failing when the logs path is a file) and copying it.
#include "handlers/info_windows/info_windows.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QObject>
#include <QUrl>
#include <future>

#include <gtest/gtest.h>

#include "core/runtime.h"
#include "core/system_info.h"
#include "self_update/self_update.h"
#include "support/devserver.h"
#include "support/temp_dir.h"
#include "support/temp_home.h"
#include "support/ui/harness.h"
#include "ui/post.h"
#include "ui/row_model.h"
#include "ui/system_info_row.h"
#include "ui/windows/main_window.h"

namespace hl = halvolauncher;
namespace ui = halvolauncher::ui;
namespace core = halvolauncher::core;
namespace info = halvolauncher::handlers::info_windows;
namespace h = halvotest::ui;
namespace fs = std::filesystem;
using halvotest::ScopedEnv;
using namespace std::chrono_literals;

int main(int argc, char** argv) { return h::run_ui_tests(argc, argv); }

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> opened;
 public slots:
  void open(const QUrl& url) { opened.push_back(url); }
};

namespace {

class InfoWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    main.emplace(ui::MainWindow::create_without_ui());
    auto cfg = core::config::default_config();
    cfg.library_folders = {{tmp.path() / "Jogos", "Jogos", true}};
    ctx.app_state = hl::make_app_state(cfg, {}, core::GameId("alpha"));
    ctx.main_window = main->as_weak();
    ctx.runtime = &runtime;
    // Its checks and downloads fail at once: nothing listens on its address.
    ctx.self_update =
        hl::self_update::SelfUpdate::create({ctx.main_window, {}, ctx.notices, &runtime});
    core::self_update::UpdateSource nowhere;
    nowhere.base_url = "https://127.0.0.1:1";
    nowhere.loopback = true;
    ctx.self_update->set_source(nowhere);
    info::register_callbacks(ctx);
    QDesktopServices::setUrlHandler("file", &files, "open");
    QDesktopServices::setUrlHandler("https", &links, "open");
  }
  void TearDown() override {
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("https");
    if (auto w = info::about_window(ctx)) w->hide();
    if (auto w = info::system_info_window(ctx)) w->hide();
    if (auto w = ctx.self_update->open_window()) w->state().raise_open_launcher();
    runtime.shutdown(5s);
  }

  halvotest::TempHome home;
  halvotest::TempDir tmp;
  fs::path logs = tmp.path() / "logs";
  ScopedEnv logs_env{"HALVOLAUNCHER_LOGS_DIR", logs.c_str()};
  core::runtime::Runtime runtime{core::runtime::Options{.worker_threads = 2}};
  std::optional<ui::MainWindow> main;
  hl::HandlerContext ctx;
  UrlRecorder files, links;
};

TEST_F(InfoWindows, AboutValuesLinksAndPendingUpdate) {
  info::show_about_window(ctx);
  auto w = info::about_window(ctx);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->window()->width(), 500);
  EXPECT_EQ(w->window()->height(), 600);
  EXPECT_EQ(w->get_version(), "0.3.19");
  EXPECT_EQ(w->get_platform(), info::platform_text());
  EXPECT_TRUE(w->get_platform().starts_with("Linux "));
  EXPECT_FALSE(w->get_update_available());
  EXPECT_EQ(w->get_update_status(), "Nenhuma atualização pendente");
  EXPECT_EQ(h::text_of(h::find_item(w->window(), QStringLiteral("about_version"))).toStdString(),
            "Versão 0.3.19  •  " + info::platform_text());
  EXPECT_FALSE(h::find_item(w->window(), QStringLiteral("about_update_now"))->isVisible());

  // While open, the update text follows the found update.
  ctx.self_update->set_found(hl::LauncherUpdateInfo{"1.2.3", "", "", "", "", 0});
  ASSERT_TRUE(h::wait_until([&] { return w->get_update_available(); }));
  EXPECT_EQ(w->get_update_status(), "Nova versão disponível: v1.2.3");
  EXPECT_TRUE(h::find_item(w->window(), QStringLiteral("about_update_now"))->isVisible());

  // Links: every key joins the public site's origin.
  for (auto [key, url] : {std::pair{"site", "https://halvo.games"},
                          {"about", "https://halvo.games/sobre"},
                          {"support", "https://halvo.games/suporte"},
                          {"other", "https://halvo.games"}}) {
    SCOPED_TRACE(key);
    links.opened.clear();
    w->state().raise_open_link(QString::fromLatin1(key));
    ASSERT_EQ(links.opened.size(), 1u);
    EXPECT_EQ(links.opened[0], QUrl(QString::fromLatin1(url)));
  }

  // Opening again gives the same window; "Fechar" hides it.
  info::show_about_window(ctx);
  EXPECT_EQ(info::about_window(ctx)->impl(), w->impl());
  ASSERT_TRUE(h::show_and_expose(w->window()));
  h::click(h::find_item(w->window(), QStringLiteral("about_close")));
  EXPECT_TRUE(w->is_hidden());

  // "Atualizar agora" hides the window and opens the updater window for the found update.
  info::show_about_window(ctx);
  ASSERT_TRUE(h::show_and_expose(w->window()));
  h::click(h::find_item(w->window(), QStringLiteral("about_update_now")));
  EXPECT_TRUE(w->is_hidden());
  ASSERT_TRUE(ctx.self_update->window_open());
  EXPECT_EQ(ctx.self_update->open_window()->get_new_version(), "1.2.3");
}

// With the public site's setting pointing at the local backend, clicking the About window's links
// opens the backend's pages (each served there); read when clicked.
TEST_F(InfoWindows, AboutLinksFollowThePublicSiteSetting) {
  halvotest::DevServer server;
  QDesktopServices::setUrlHandler("http", &links, "open");
  ctx.app_state->with(
      [&](hl::AppStateData& d) { return d.config.public_site_url = server.base_url(); });
  info::show_about_window(ctx);
  auto w = info::about_window(ctx);
  ASSERT_TRUE(w);
  ASSERT_TRUE(h::show_and_expose(w->window()));
  for (auto [name, path] : {std::pair{"about_link_site", "/"},
                            {"about_link_about", "/sobre"},
                            {"about_link_support", "/suporte"}}) {
    SCOPED_TRACE(name);
    links.opened.clear();
    h::click(h::find_item(w->window(), QString::fromLatin1(name)));
    ASSERT_EQ(links.opened.size(), 1u);
    const QUrl url = links.opened[0];
    EXPECT_EQ(url.adjusted(QUrl::RemovePath).toString().toStdString(), server.base_url());
    EXPECT_EQ(url.path().isEmpty() ? std::string("/") : url.path().toStdString(), path);
    EXPECT_EQ(server.call("GET", path).status, 200);
  }
  QDesktopServices::unsetUrlHandler("http");
}

TEST_F(InfoWindows, SystemReportCollectedSavedAndCopied) {
  info::show_system_info_window(ctx);
  auto w = info::system_info_window(ctx);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->window()->width(), 680);
  EXPECT_EQ(w->window()->height(), 600);
  EXPECT_TRUE(w->get_busy());
  ASSERT_TRUE(h::wait_until([&] { return !w->get_busy(); }, 10000));
  const std::string report = w->get_report_text();
  EXPECT_TRUE(report.starts_with("== HalvoLauncher ==\nVersão: v0.3.19\n")) << report;
  EXPECT_NE(report.find("== Sistema operacional ==\nLinux: "), std::string::npos);
  EXPECT_NE(report.find("Jogos: " + (tmp.path() / "Jogos").string() + " — "), std::string::npos);
  auto* rows = dynamic_cast<ui::RowModel<ui::SystemInfoRow>*>(w->state().rows());
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->at(0), (ui::SystemInfoRow{"HalvoLauncher", "", true}));
  EXPECT_EQ(rows->at(1), (ui::SystemInfoRow{"Versão", "v0.3.19", false}));

  // Save twice into a missing logs folder: the second report replaces the first; the folder
  // opens after each save.
  const fs::path file = logs / core::system_info::kReportFileName;
  for (const std::string text : {"primeiro relatório\n", "segundo\n"}) {
    w->set_report_text(text);
    w->state().raise_save_report();
    ASSERT_TRUE(h::wait_until([&] { return !w->get_status_text().empty(); }, 10000));
    EXPECT_EQ(w->get_status_text(), "Salvo em " + file.string());
    EXPECT_FALSE(w->get_status_error());
    EXPECT_EQ(halvotest::read_file(file), text);
  }
  EXPECT_EQ(files.opened.size(), 2u);
  auto* status = h::find_item(w->window(), QStringLiteral("system_info_status"));
  EXPECT_EQ(h::color_of(status), QColor("#22c55e"));

  // A logs path that is a file: the red failure, no folder opened.
  fs::remove_all(logs);
  halvotest::write_file(logs, "a file");
  w->state().raise_save_report();
  ASSERT_TRUE(h::wait_until([&] { return !w->get_status_text().empty(); }, 10000));
  EXPECT_TRUE(w->get_status_text().starts_with("Não foi possível salvar: "));
  EXPECT_TRUE(w->get_status_error());
  EXPECT_EQ(h::color_of(status), QColor("#f87171"));
  EXPECT_EQ(files.opened.size(), 2u);

  // Copy: the clipboard holds the text before the confirmation shows.
  w->set_report_text("copiado\n");
  w->state().raise_copy_report();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "copiado\n");
  EXPECT_EQ(w->get_status_text(), "Copiado para a área de transferência.");

  // A refresh clears the status and is busy until the new report arrives.
  w->state().raise_refresh();
  EXPECT_TRUE(w->get_busy());
  EXPECT_EQ(w->get_status_text(), "");
  ASSERT_TRUE(h::wait_until([&] { return !w->get_busy(); }, 10000));
}

// Two collections in a row: the first one's result, arriving while the second still runs, is
// dropped (the window stays busy and never shows it); the second one's is shown. One blocking
// thread and a gate between the two make the order certain.
TEST_F(InfoWindows, AStaleSystemReportIsDropped) {
  core::runtime::Runtime one{
      core::runtime::Options{.worker_threads = 1, .max_blocking_threads = 1}};
  auto serial_ctx = ctx;
  serial_ctx.runtime = &one;
  info::show_system_info_window(ctx);
  auto w = info::system_info_window(ctx);
  ASSERT_TRUE(w);
  ASSERT_TRUE(h::wait_until([&] { return !w->get_busy(); }, 10000));
  const auto use_folder = [&](const std::string& name) {
    ctx.app_state->with([&](hl::AppStateData& d) {
      return d.config.library_folders = {{tmp.path() / name, name, true}};
    });
  };
  use_folder("Antiga");
  info::refresh_system_info(*w, serial_ctx);
  std::promise<void> gate;
  auto first_done = one.spawn_blocking([] {});  // after the first collection
  auto held = one.spawn_blocking([&] { gate.get_future().wait(); });
  use_folder("Nova");
  info::refresh_system_info(*w, serial_ctx);
  first_done.wait();
  // The first result's post has run once a later post has.
  bool flushed = false;
  hl::ui::post([&] { flushed = true; });
  ASSERT_TRUE(h::wait_until([&] { return flushed; }, 10000));
  EXPECT_TRUE(w->get_busy());
  EXPECT_EQ(w->get_report_text().find("Antiga"), std::string::npos);
  gate.set_value();
  ASSERT_TRUE(h::wait_until([&] { return !w->get_busy(); }, 10000));
  EXPECT_NE(w->get_report_text().find((tmp.path() / "Nova").string()), std::string::npos);
  EXPECT_EQ(w->get_report_text().find("Antiga"), std::string::npos);
  held.wait();
  one.shutdown(5s);
}

}  // namespace

#include "info_windows_test.moc"
