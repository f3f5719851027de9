// "Concluir" on the setup wizard's done page, signed out, with the launcher to be opened: the
// next window (a real login window offscreen, made as the launcher makes it: ahead of time once
// the done page has been drawn) appears, then the wizard hides after its 80 ms delay. Each run
// starts without a login window; the click is a real press and release on the "Concluir"
// button. Measures, per run, the time from the click to the next window's first frame and to
// the wizard hidden (the first run includes compiling the login window's QML).
//   setup_wizard_hide_bench [--made-by-click]   prints both figures, then
//   "setup_wizard_hide_bench: ratio <slowest click-to-shown / slowest bare-window frame, one per
//   run> (target <= 100 ms / kSlowestFrameAloneMs)";
//   exit 0 when met. --made-by-click: no window is made ahead (the click makes it), for
//   comparison.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "core/config/file.h"
#include "handlers/auth/login_window.h"
#include "handlers/settings/setup_wizard.h"
#include "ui/windows/login_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
namespace settings = halvolauncher::handlers::settings;
namespace auth = halvolauncher::handlers::auth;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 15;
constexpr double kTargetMs = 100;  // the former absolute target
// The slowest of 15 bare-window frames with the least load seen.
constexpr double kSlowestFrameAloneMs = 0.33;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A left press and release at the item's centre, through its window.
void click(QQuickItem* item) {
  const QPointF local(item->width() / 2, item->height() / 2);
  const QPointF scene = item->mapToScene(local);
  const QPointF global = item->window()->mapToGlobal(scene);
  QMouseEvent press(QEvent::MouseButtonPress, scene, scene, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(item->window(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, scene, scene, global, Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(item->window(), &release);
}

// The login window as the launcher's account service handles it (the login handlers' own
// calls): made on prepare, shown on open; `shown` is the time of its first frame after an open.
struct LoginWindows final : hl::AccountService {
  explicit LoginWindows(const hl::HandlerContext& ctx) {
    context = std::make_shared<auth::LoginContext>();
    context->handlers = ctx;
  }
  void hide_login_window() override {}
  void show_setup_wizard() override {}
  void prepare_login_window() override {
    if (!ahead) return;
    auth::prepare_login_window(*context);
    prepared = context->window->get().has_value();
  }
  bool open_login_after_expired_session(const std::string&) override { return open_login_window(); }
  bool open_login_window() override {
    opened = true;
    auth::show_login_window(*context);
    auto w = context->window->get();
    if (!w) {
      failed = true;
      return true;
    }
    if (!watched) {
      watched = true;
      QObject::connect(
          w->window(), &QQuickWindow::frameSwapped, w->window(),
          [this] {
            if (opened && !shown) shown = Clock::now();
          },
          Qt::DirectConnection);
    }
    return true;
  }
  void reset() {
    context->window->clear();
    watched = prepared = opened = false;
    shown.reset();
  }
  std::shared_ptr<auth::LoginContext> context;
  bool ahead = true;  // false: prepare_login_window makes nothing
  bool watched = false;
  bool prepared = false;
  bool opened = false;
  bool failed = false;
  std::optional<Clock::time_point> shown;
};

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);

  hl::HandlerContext ctx;
  ctx.app_state = hl::make_app_state(core::config::default_config(), {}, core::GameId());
  auto services = std::make_shared<hl::Services>();
  auto logins = std::make_shared<LoginWindows>(ctx);
  services->account = logins;
  ctx.services = services;

  logins->ahead = !(argc > 1 && std::string_view(argv[1]) == "--made-by-click");
  std::vector<double> click_to_shown;
  std::vector<double> click_to_hidden;
  int prepared_before_click = 0;
  bool failed = false;
  // The reference: one frame of a bare window per round, after the round's login window hides.
  halvobench::BareWindow bare;
  if (!bare.ok()) return 1;
  double slowest_frame = 0;
  for (int round = 0; round < kRounds && !failed; ++round) {
    logins->reset();
    settings::show_setup_wizard(ctx, false);
    auto wizard = settings::setup_wizard_window(ctx);
    if (!wizard) {
      std::fprintf(stderr, "the setup wizard was not created\n");
      failed = true;
      break;
    }
    while (!wizard->window()->isExposed())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The installation has ended: the done page, drawn, with what it starts.
    int frames = 0;
    const auto counted = QObject::connect(wizard->window(), &QQuickWindow::frameSwapped,
                                          wizard->window(), [&frames] { ++frames; });
    settings::show_done_page(ctx, *wizard);
    while (frames == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(counted);
    QCoreApplication::processEvents();
    prepared_before_click += logins->prepared ? 1 : 0;
    QQuickItem* finish = halvobench::find_named(wizard->window()->contentItem(), "wizard_finish");
    if (finish == nullptr || !finish->isVisible()) {
      std::fprintf(stderr, "no \"Concluir\" button on the done page\n");
      failed = true;
      break;
    }
    const auto clicked = Clock::now();
    click(finish);
    while (!logins->shown || !wizard->is_hidden()) {
      if (logins->failed || Clock::now() - clicked > std::chrono::seconds(10)) {
        std::fprintf(stderr, "the next window did not appear or the wizard did not hide\n");
        failed = true;
        break;
      }
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    if (failed) break;
    click_to_shown.push_back(ms(*logins->shown - clicked));
    click_to_hidden.push_back(ms(Clock::now() - clicked));
    if (auto w = logins->context->window->get()) w->hide();
    QCoreApplication::processEvents();
    slowest_frame = std::max(slowest_frame, bare.frame_seconds() * 1e3);
  }
  if (failed || click_to_shown.empty())
    return halvobench::report_ratio("setup_wizard_hide_bench", 0, "<=", 1.0, true);
  std::printf("login window made before the click in %d of %zu runs\n", prepared_before_click,
              click_to_shown.size());
  std::printf("first run: Concluir -> next window shown %.1f ms, -> wizard hidden %.1f ms\n",
              click_to_shown.front(), click_to_hidden.front());
  std::printf(
      "median of %zu runs: Concluir -> next window shown %.1f ms, -> wizard hidden %.1f ms\n",
      click_to_shown.size(), median(click_to_shown), median(click_to_hidden));
  const double slowest = *std::max_element(click_to_shown.begin(), click_to_shown.end());
  std::printf(
      "slowest run: Concluir -> next window shown %.1f ms; slowest bare-window frame %.2f ms\n",
      slowest, slowest_frame);
  return halvobench::report_ratio("setup_wizard_hide_bench", slowest / slowest_frame,
                                  "<=", kTargetMs / kSlowestFrameAloneMs);
}
