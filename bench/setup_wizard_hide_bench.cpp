// "Concluir" on the setup wizard with the launcher to be opened: the next window (a real login
// window offscreen) is shown, then the wizard hides after its 80 ms delay. Measures, per run,
// the time from the next window shown to the wizard hidden and from "Concluir" to the wizard
// hidden (the first run includes loading the login window).
//   setup_wizard_hide_bench   prints both figures, then
//   "setup_wizard_hide_bench: ratio <median shown-to-hidden / 80 ms> (target <= 1.25)";
//   exit 0 when met.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/app_state.h"
#include "app/handler_context.h"
#include "bench_support.h"
#include "core/config/file.h"
#include "handlers/settings/setup_wizard.h"
#include "ui/windows/login_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace settings = halvolauncher::handlers::settings;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 15;
constexpr double kDelayMs = 80;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// The login window's openings go to `opened`.
struct LoginOpener final : hl::AccountService {
  explicit LoginOpener(std::function<void()> opened) : opened(std::move(opened)) {}
  bool open_login_window() override {
    opened();
    return true;
  }
  std::function<void()> opened;
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state(core::config::default_config(), {}, core::GameId());
  auto services = std::make_shared<hl::Services>();
  std::optional<ui::LoginWindow> login;
  Clock::time_point shown{};
  bool failed = false;
  services->account = std::make_shared<LoginOpener>([&] {
    if (!login) {
      auto created = ui::LoginWindow::create();
      if (!created) {
        std::fprintf(stderr, "login window: %s\n", created.error().chain().c_str());
        failed = true;
        return;
      }
      login.emplace(*created);
    }
    login->show();
    shown = Clock::now();
  });
  ctx.services = services;

  std::vector<double> shown_to_hidden;
  std::vector<double> concluir_to_hidden;
  for (int round = 0; round < kRounds && !failed; ++round) {
    settings::show_setup_wizard(ctx, false);
    auto wizard = settings::setup_wizard_window(ctx);
    if (!wizard) {
      std::fprintf(stderr, "the setup wizard was not created\n");
      failed = true;
      break;
    }
    while (!wizard->window()->isExposed())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const auto concluir = Clock::now();
    settings::finish_setup(ctx, true);
    while (!wizard->is_hidden()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const auto hidden = Clock::now();
    shown_to_hidden.push_back(ms(hidden - shown));
    concluir_to_hidden.push_back(ms(hidden - concluir));
    if (login) login->hide();
    QCoreApplication::processEvents();
  }
  if (failed || shown_to_hidden.empty())
    return halvobench::report_ratio("setup_wizard_hide_bench", 0, "<=", 1.25, true);
  std::printf("first run: next window shown -> wizard hidden %.1f ms, Concluir -> hidden %.1f ms\n",
              shown_to_hidden.front(), concluir_to_hidden.front());
  std::printf(
      "median of %d runs: next window shown -> wizard hidden %.1f ms, Concluir -> hidden "
      "%.1f ms\n",
      kRounds, median(shown_to_hidden), median(concluir_to_hidden));
  return halvobench::report_ratio("setup_wizard_hide_bench", median(shown_to_hidden) / kDelayMs,
                                  "<=", 1.25);
}
