// Long texts from the presence channel against the launcher's presence handler, with the real
// main window, toast window and chat window shown offscreen. Each frame is read from its JSON
// text on a worker thread, as the connection reads it, and handed to the handler:
//   - 8 MiB texts without spaces: a stranger's friend request whose display name is that long, a
//     friend's direct message with his conversation closed, an announcement's title (its body
//     4 MiB), a purchase notification's title (its body 4 MiB);
//   - then, with the friend's conversation open, a direct message of 1 MiB and one of 64 KiB
//     without spaces.
// The same run with short texts first (the reference), then the long one. Per run: the UI
// thread's longest stall (the largest gap between two ticks of a 1 ms timer, from the first frame
// until the posted work has run and the windows have drawn), and the resident memory after it
// and again after a pause.
//   long_text_bench   prints one line per run and the memory line, then
//   "long_text_bench: ratio <long run's stall / an idle timer's longest gap> (target <= 100 ms /
//   that gap alone)"; exit 0 when met and the memory is within 20 MiB of the short run's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/presence_fanout.h"
#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "context/handler_context.h"
#include "context/notices.h"
#include "core/config/file.h"
#include "core/presence/messages.h"
#include "handlers/friends/chat.h"
#include "handlers/friends/presence_routing.h"
#include "handlers/friends/rows.h"
#include "handlers/friends/state.h"
#include "handlers/friends/sync.h"
#include "ui/friend_item.h"
#include "ui/windows/chat_window.h"
#include "ui/windows/main_window.h"
#include "ui/windows/toast_window.h"

namespace hl = halvolauncher;
namespace core = halvolauncher::core;
namespace ui = halvolauncher::ui;
using nlohmann::json;

namespace {

constexpr double kTargetMs = 100.0;
constexpr double kMemoryMarginMib = 20.0;
constexpr std::chrono::milliseconds kSettle{1500};
constexpr std::chrono::milliseconds kPause{5000};

json message_from_bruno(const std::string& id, const std::string& content) {
  return json{{"type", "direct_message"},
              {"id", id},
              {"sender_id", "user-bruno"},
              {"sender_username", "bruno"},
              {"sender_display_name", "Bruno"},
              {"sender_avatar_letter", "B"},
              {"recipient_id", "user-me"},
              {"content", content},
              {"created_at", "2026-01-01T10:00:00Z"}};
}

// The frames of one run: those shown with the conversation closed, then those with it open.
struct Frames {
  std::vector<std::string> closed;
  std::vector<std::string> open;
};

Frames frames(const std::string& text, const std::string& message_1, const std::string& message_2,
              int run) {
  const std::string n = std::to_string(run);
  // The second text of a frame is half as long: the frame stays within the 16 MiB frame cap.
  const std::string half = text.substr(0, text.size() / 2);
  Frames f;
  f.closed.push_back(json{{"type", "friend_request_received"},
                          {"friendship_id", "f-" + n},
                          {"from_user_id", "user-stranger-" + n},
                          {"from_username", "estranho"},
                          {"from_display_name", text},
                          {"from_account_id", 10099},
                          {"from_avatar_url", ""},
                          {"sent_at", "2026-01-01T10:00:00Z"}}
                         .dump());
  f.closed.push_back(message_from_bruno("m-closed-" + n, text).dump());
  f.closed.push_back(json{{"type", "announcement"},
                          {"announcement",
                           {{"id", "a-" + n},
                            {"title", text},
                            {"body", half},
                            {"level", "warning"},
                            {"game_id", nullptr},
                            {"created_at", "2026-01-01T10:00:00Z"}}}}
                         .dump());
  f.closed.push_back(json{{"type", "notification"},
                          {"notification",
                           {{"id", "n-" + n},
                            {"kind", "purchase"},
                            {"title", text},
                            {"body", half},
                            {"actor_username", nullptr},
                            {"created_at", "2026-01-01T10:00:00Z"},
                            {"read", false}}}}
                         .dump());
  f.open.push_back(message_from_bruno("m-open-a-" + n, message_1).dump());
  f.open.push_back(message_from_bruno("m-open-b-" + n, message_2).dump());
  return f;
}

// Runs the UI thread's event loop with the stall probe while `work` runs on a worker thread;
// ends once the worker is done and what it posted has run and drawn. The longest stall, in ms.
double with_probe(const std::function<void()>& work) {
  QElapsedTimer clock;
  qint64 last = 0;
  qint64 worst = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, now - last);
    last = now;
  });
  clock.start();
  probe.start();
  std::thread worker([&] {
    work();
    ui::post([] { QTimer::singleShot(kSettle, [] { QCoreApplication::exit(0); }); });
  });
  QCoreApplication::exec();
  worker.join();
  probe.stop();
  worst = std::max(worst, clock.nsecsElapsed() - last);
  return static_cast<double>(worst) / 1e6;
}

// The event loop for a while, nothing else.
void pause_for(std::chrono::milliseconds span) {
  QTimer::singleShot(span, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

struct Figures {
  double stall_ms = 0;
  double rss_after = 0;
  double rss_later = 0;
};

// One run: the frames are made, read and dropped on the worker thread, so that the memory
// figures hold only what the launcher kept of them.
Figures run(const hl::HandlerContext& ctx, const std::function<Frames()>& make) {
  const auto handler = hl::main::make_presence_handler(ctx, {});
  const auto feed = [&](std::vector<std::string> list) {
    for (auto& text : list) {
      auto n = core::presence::read_notification(text);
      std::string().swap(text);
      if (!n) {
        std::fprintf(stderr, "frame not read: %s\n", n.error().chain().c_str());
        continue;
      }
      handler(std::move(*n));
    }
  };
  Figures out;
  std::vector<std::string> open;
  // The conversation closed (the window hidden), then open on the friend.
  ctx.areas->social->friends->set_active_chat(std::nullopt);
  if (auto& w = ctx.areas->social->friends->chat_window) w->hide();
  out.stall_ms = with_probe([&] {
    auto f = make();
    open = std::move(f.open);
    feed(std::move(f.closed));
  });
  hl::handlers::friends::open_chat_window(ctx, "user-bruno");
  pause_for(std::chrono::milliseconds(300));
  out.stall_ms = std::max(out.stall_ms, with_probe([&] { feed(std::move(open)); }));
  out.rss_after = halvobench::rss_mib();
  pause_for(kPause);
  out.rss_later = halvobench::rss_mib();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  halvobench::default_to_offscreen();
  QGuiApplication app(argc, argv);

  auto main = halvobench::main_window();
  auto toast = ui::ToastWindow::create();
  auto chat = ui::ChatWindow::create();
  if (!main || !toast || !chat) {
    if (!toast) std::fprintf(stderr, "toast window: %s\n", toast.error().chain().c_str());
    if (!chat) std::fprintf(stderr, "chat window: %s\n", chat.error().chain().c_str());
    return halvobench::report_ratio("long_text_bench", 0, "<=", 1.0, true);
  }
  main->window()->resize(1040, 640);
  main->show();
  halvobench::frame(main->window());

  auto config = core::config::default_config();
  core::auth::AuthUserInfo me;
  me.id = "user-me";
  me.username = "alice";
  config.auth_user = me;
  hl::HandlerContext ctx;
  ctx.main_window = main->as_weak();
  ctx.app_state = hl::make_app_state(config, {}, core::GameId());
  ctx.services = std::make_shared<hl::Services>();
  ctx.notices->set_toast_window(toast->as_weak());
  core::social::friends::FriendEntry bruno;
  bruno.user_id = "user-bruno";
  bruno.username = "bruno";
  bruno.display_name = "Bruno";
  bruno.status = "online";
  bruno.friendship_id = "fr-1";
  bruno.friendship_status = "accepted";
  ctx.areas->social->friends->replace_snapshot({bruno});
  ui::FriendItem row;
  row.user_id = bruno.user_id;
  row.username = bruno.username;
  row.status = bruno.status;
  hl::handlers::friends::apply_snapshot(ctx, std::nullopt, {row}, {}, 1, 0);
  hl::handlers::friends::register_chat_window(ctx, *chat);
  ctx.areas->social->friends->chat_window = *chat;
  hl::handlers::friends::open_chat_window(ctx, "user-bruno");
  pause_for(std::chrono::milliseconds(300));

  const Figures reference = run(ctx, [] { return frames("curto", "oi", "tudo bem?", 1); });
  std::printf(
      "short texts: longest UI stall %.1f ms, resident %.1f MiB after, %.1f MiB %lld s later\n",
      reference.stall_ms, reference.rss_after, reference.rss_later,
      static_cast<long long>(kPause.count() / 1000));
  const Figures figures = run(ctx, [] {
    return frames(std::string(8u << 20, 'x'), std::string(1u << 20, 'y'),
                  std::string(64u << 10, 'z'), 2);
  });
  std::printf(
      "8 MiB texts, 1 MiB and 64 KiB messages: longest UI stall %.1f ms, resident %.1f MiB "
      "after, %.1f MiB %lld s later\n",
      figures.stall_ms, figures.rss_after, figures.rss_later,
      static_cast<long long>(kPause.count() / 1000));
  const double grown = figures.rss_later - reference.rss_later;
  std::printf("memory: %.1f MiB above the short run (target <= %.0f MiB)\n", grown,
              kMemoryMarginMib);
  const double idle = halvobench::idle_gap_ms(std::chrono::milliseconds(500));
  std::printf("reference: an idle 1 ms timer's longest gap: %.1f ms\n", idle);
  const int stall = halvobench::report_ratio("long_text_bench", figures.stall_ms / idle,
                                             "<=", kTargetMs / halvobench::kIdleGapAloneMs);
  return stall == 0 && grown <= kMemoryMarginMib ? 0 : 1;
}
