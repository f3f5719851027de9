// Long achievement texts from the local backend into the library's achievements card: the
// devserver answers the achievements call with six achievements, the first with a 1 MiB name and
// a 1 MiB description without spaces (the control run: short ones). The answer is read by the
// launcher's reader on this thread (as the blocking pool would), its rows built, then installed
// on the card, shown offscreen, and drawn. Per run: the resident memory after it (after
// malloc_trim) and the UI thread's time from the install to the drawn frame.
//   achievement_texts_bench   prints both runs, then
//   "achievement_texts_bench: ratio <the larger of (growth over the control / 5 MiB) and (UI ms /
//   a bare window's best frame in the same run, over 50 ms / the bare frame alone)> (target <=
//   1.00)"; exit 0 when met.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <malloc.h>
#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "bench_window.h"
#include "context/backend.h"
#include "core/achievements/calls.h"
#include "core/auth/client.h"
#include "handlers/achievements/panel.h"
#include "support/devserver.h"
#include "support/ui/harness.h"
#include "ui/achievement_item.h"
#include "ui/row_model.h"
#include "ui/windows/library_area.h"
#include "ui/windows/main_window.h"
#include "window_memory.h"

namespace hl = halvolauncher;
namespace achievements = halvolauncher::handlers::achievements;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTargetMiB = 5.0;
constexpr double kTargetMs = 50.0;

nlohmann::json answer(const std::string& long_text) {
  json list = json::array();
  for (int i = 0; i < 6; ++i)
    list.push_back({{"api_name", "ach_" + std::to_string(i)},
                    {"display_name", i == 0 ? long_text : "Conquista " + std::to_string(i)},
                    {"description", i == 0 ? long_text : "Descrição curta"},
                    {"icon_url", ""},
                    {"icon_locked_url", ""},
                    {"unlocked_at", i % 2 ? json("2026-01-01T10:00:00Z") : json()},
                    {"global_percent", 10 + i}});
  return {{"total", 6}, {"unlocked", 3}, {"achievements", list}};
}

struct Run {
  double rss = 0;
  double ui_ms = 0;
  bool ok = false;
};

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  qputenv("QSG_RENDER_LOOP", "basic");
  QGuiApplication app(argc, argv);
  halvotest::DevServer server;
  const std::string token = server.login("alice", "alice123");
  const auto client = hl::make_shared_backend(server.base_url())->current();
  auto main = hl::ui::MainWindow::create_without_ui();
  halvotest::ui::ComponentHost host(
      QStringLiteral("pages/library/LibraryAchievements.qml"),
      QVariantMap{{"state", QVariant::fromValue<QObject*>(&main.state())}}, QSizeF(760, 600));
  if (host.root() == nullptr || !client) return 1;
  QQuickWindow* window = host.window();
  const double start = halvobench::settled_rss(window);

  std::string huge;
  huge.reserve(1 << 20);
  while (huge.size() < (1u << 20)) huge += "x";
  const auto run = [&](const std::string& text) {
    Run r;
    server.add_fault({{"path", "/api/apps/stonewake/achievements"},
                      {"status", 200},
                      {"body", answer(text).dump()}});
    auto fetched = hl::core::achievements::fetch_game_achievements(*client, token, "stonewake");
    server.clear_faults();
    if (!fetched) {
      std::fprintf(stderr, "the answer was refused: %s\n", fetched.error().chain().c_str());
      return r;
    }
    auto rows = achievements::build_rows(std::move(*fetched));
    const auto begin = Clock::now();
    auto model = std::make_shared<hl::ui::RowModel<hl::ui::AchievementItem>>();
    model->set_rows(std::move(rows.rows));
    main.library().set_achievements(model);
    main.library().set_achievements_total(rows.total);
    main.library().set_achievements_unlocked(rows.unlocked);
    halvobench::frame(window);
    r.ui_ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
    r.rss = halvobench::settled_rss(window);
    r.ok = halvobench::count_named(window->contentItem(),
                                   QStringLiteral("library_achievement_card")) == 6;
    return r;
  };
  halvobench::BareWindow bare;
  if (!bare.ok()) return 1;
  double frame_ms = 1e18;
  for (int i = 0; i < 10; ++i) frame_ms = std::min(frame_ms, bare.frame_seconds() * 1e3);
  const Run control = run("Conquista longa");
  const Run long_run = run(huge);
  main.library().set_achievements(std::make_shared<hl::ui::RowModel<hl::ui::AchievementItem>>());
  const double after = halvobench::settled_rss(window);

  std::printf(
      "resident: before %.1f MiB, control %.1f MiB, 1 MiB texts %.1f MiB, cleared %.1f MiB\n",
      start, control.rss, long_run.rss, after);
  std::printf("UI thread, install to drawn frame: control %.1f ms, 1 MiB texts %.1f ms\n",
              control.ui_ms, long_run.ui_ms);
  const double growth = std::max(0.0, long_run.rss - control.rss);
  std::printf(
      "growth over the control: %.1f MiB (target <= %.0f MiB); UI %.1f ms (target <= "
      "%.0f ms)\n",
      growth, kTargetMiB, long_run.ui_ms, kTargetMs);
  if (!control.ok || !long_run.ok) std::printf("the card did not show its six achievements\n");
  std::printf("a bare window's best frame: %.3f ms\n", frame_ms);
  const double ui_ratio = (long_run.ui_ms / frame_ms) / (kTargetMs / halvobench::kBareFrameAloneMs);
  return halvobench::report_ratio("achievement_texts_bench",
                                  std::max(growth / kTargetMiB, ui_ratio), "<=", 1.0,
                                  !control.ok || !long_run.ok);
}
