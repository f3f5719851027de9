// The overlay host's frames as a game sees them: the launcher's executable in its overlay mode,
// started by the SDK server with the devserver behind it, this program as the game on the frame
// link at scale 2. Bruno's profile window (with enough comments to scroll) is scrolled without
// pause by wheel input; the frames of that window that arrive per second are the figure. Also:
// the frames that arrive while nothing changes (none expected) and the share of the window's
// pixels that one hover change sends (at most a tenth).
//
// The reference: a bare window of the profile window's pixels rendered the same way (off-screen, in
// software) in this process, frames one after the other, alternated with the scroll rounds.
// The last line is "overlay_frames_bench: ratio <the bare window's frames per second / the
// scrolled ones> (target <= kLimit)"; the
// run also fails when an unchanged scene sent a frame or a hover sent more than a tenth.
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "bench_support.h"
#include "bench_window.h"
#include "context/app_state.h"
#include "core/auth/client.h"
#include "core/auth/records.h"
#include "core/runtime.h"
#include "halvo_sdk/local_socket.h"
#include "halvo_sdk/overlay_link.h"
#include "halvo_sdk/overlay_messages.h"
#include "sdk_server/sdk_server.h"
#include "support/devserver.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using namespace halvolauncher;
using Clock = std::chrono::steady_clock;
namespace sdk = halvolauncher::sdk_server;
namespace ov = halvo_sdk::overlay;

constexpr const char* kAliceId = "3f0c2a8e-1b7d-4c55-9e21-0a6b1d2c3e41";
constexpr const char* kBrunoId = "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62";
constexpr const char* kGame = "nebula-drift";
constexpr double kScale = 2.0;
constexpr int kComments = 150;
constexpr auto kScrollTime = 3s;
constexpr int kScrollRounds = 3;
// The profile window's logical size: the reference window has its pixels.
constexpr int kProfileWidth = 460;
constexpr int kProfileHeight = 580;
// The bare window's frames per second over the scrolled ones (the scrolled frame's interval over
// a bare frame): the bare window's typical rate with the least load seen (2,500 per second) over
// the former absolute target (30 per second).
constexpr double kLimit = 2500.0 / 30.0;

struct FrameSeen {
  std::uint32_t window;
  Clock::time_point at;
  std::uint64_t rect_pixels;
  std::uint64_t buffer_pixels;
};

// Everything the host sent, kept by the reader thread.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<FrameSeen> frames;
  std::vector<halvo_sdk::HostMessage> messages;
  bool ended = false;

  template <class F>
  bool wait(F done, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return done() || ended; }) && done();
  }
  std::size_t frame_count(std::uint32_t window) {
    std::lock_guard lock(mutex);
    std::size_t n = 0;
    for (const auto& f : frames) n += f.window == window;
    return n;
  }
  std::optional<Clock::time_point> last_frame(std::uint32_t window) {
    std::lock_guard lock(mutex);
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
      if (it->window == window) return it->at;
    return std::nullopt;
  }
};

void read_link(halvo_sdk::LocalStream& stream, Seen& seen) {
  halvo_sdk::LinkReader reader([&stream](std::span<char> b) { return stream.read_some(b); });
  for (;;) {
    auto message = reader.next();
    std::lock_guard lock(seen.mutex);
    if (!message || !*message) {
      if (!message) std::printf("link error: %s\n", message.error().chain().c_str());
      seen.ended = true;
      seen.changed.notify_all();
      return;
    }
    if (const auto* f = std::get_if<halvo_sdk::LinkFrame>(&**message)) {
      const auto& h = f->header;
      seen.frames.push_back({h.window, Clock::now(), std::uint64_t(h.rect_width) * h.rect_height,
                             std::uint64_t(h.width) * h.height});
    } else if (auto host =
                   halvo_sdk::read_host_message(std::get<halvo_sdk::LinkJson>(**message).text)) {
      seen.messages.push_back(*host);
    }
    seen.changed.notify_all();
  }
}

// Waits until the window sent no frame for `quiet` (at most `limit`).
bool settle(Seen& seen, std::uint32_t window, std::chrono::milliseconds quiet,
            std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    const auto last = seen.last_frame(window);
    if (!last || Clock::now() - *last >= quiet) {
      std::this_thread::sleep_for(quiet);
      if (seen.last_frame(window) == last) return true;
    } else {
      std::this_thread::sleep_for(quiet - (Clock::now() - *last));
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The reference window renders as the overlay host's windows do: off-screen, in software, on
  // this thread.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QSG_RENDER_LOOP", "basic");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  halvobench::BareWindow bare(int(kProfileWidth * kScale), int(kProfileHeight * kScale));
  if (!bare.ok()) return halvobench::report_ratio("overlay_frames_bench", 0, "<=", kLimit, true);
  halvotest::DevServer devserver;
  const std::string token = devserver.login("alice", "alice123");
  for (int i = 0; i < kComments; ++i) {
    auto posted =
        devserver.call("POST", std::string("/api/users/") + kBrunoId + "/comments",
                       R"({"content":"comentário número )" + std::to_string(i + 1) + R"("})",
                       {"Authorization: Bearer " + token, "Content-Type: application/json"});
    if (posted.status != 201) {
      std::printf("comment not posted: %ld %s\n", posted.status, posted.body.c_str());
      return halvobench::report_ratio("overlay_frames_bench", 0, "<=", kLimit, true);
    }
  }

  halvotest::TempDir runtime_dir;
  ::chmod(runtime_dir.path().c_str(), 0700);
  halvotest::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime_dir.path().c_str());
  halvotest::TempDir logs_dir;
  halvotest::ScopedEnv logs_env("HALVOLAUNCHER_LOGS_DIR", logs_dir.path().c_str());

  core::config::LauncherConfig config;
  config.api_url = devserver.base_url();
  config.auth_token = token;
  core::auth::AuthUserInfo user;
  user.id = kAliceId;
  user.username = "alice";
  user.display_name = "Alice Ramos";
  config.auth_user = user;
  const std::string ipc_token(64, 'a');
  core::runtime::Runtime runtime;
  SharedAppState state = make_app_state(config, {}, core::GameId(kGame));
  state->with([&](AppStateData& d) {
    d.running_game =
        RunningGame{core::GameId(kGame), ipc_token,         "Nebula Drift", std::nullopt, 0,
                    d.config.auth_token, d.config.auth_user};
  });
  sdk::SdkServerContext ctx;
  ctx.runtime = &runtime;
  ctx.state = state;
  ctx.presence = std::make_shared<Slot<std::shared_ptr<PresenceChannel>>>();
  ctx.endpoint = "halvo-bench-overlay-sdk";
  ctx.backend = std::make_shared<core::auth::SharedClient>(
      std::make_shared<const core::auth::AuthClient>(devserver.base_url()));
  ctx.overlay_program = std::filesystem::path(HALVO_BIN_DIR) / "halvolauncher";
  ctx.overlay_args = {"--overlay-ui-host"};
  auto server = sdk::spawn_thread(std::move(ctx));
  auto host = sdk::spawn_overlay_ui_host(server, ipc_token, kGame);
  if (!host) {
    std::printf("overlay host: %s\n", host.error().chain().c_str());
    return halvobench::report_ratio("overlay_frames_bench", 0, "<=", kLimit, true);
  }

  std::optional<halvo_sdk::LocalStream> stream;
  for (auto until = Clock::now() + 30s; !stream && Clock::now() < until;) {
    if (auto path = halvo_sdk::endpoint_name(host->endpoint))
      if (auto s = halvo_sdk::LocalStream::connect(*path)) stream.emplace(std::move(*s));
    if (!stream) std::this_thread::sleep_for(20ms);
  }
  if (!stream) {
    std::printf("the overlay host never listened\n");
    return halvobench::report_ratio("overlay_frames_bench", 0, "<=", kLimit, true);
  }
  auto send = [&](const halvo_sdk::GameMessage& m) {
    auto bytes = halvo_sdk::encode_game_message(m);
    return bytes && stream->write_all(*bytes);
  };
  Seen seen;
  std::thread reader([&] { read_link(*stream, seen); });
  send(ov::Hello{host->token, kScale});

  auto has_message = [&](auto pred) {
    for (const auto& m : seen.messages)
      if (pred(m)) return true;
    return false;
  };
  bool failed = false;
  // The friends list fills after the hello; its first row's profile button opens window 2.
  std::uint32_t profile = 0;
  for (auto until = Clock::now() + 60s; profile == 0 && Clock::now() < until;) {
    send(ov::Pointer{1, "down", 269 * kScale, 222 * kScale, "left", 0});
    send(ov::Pointer{1, "up", 269 * kScale, 222 * kScale, "left", 0});
    seen.wait(
        [&] {
          return has_message([&](const halvo_sdk::HostMessage& m) {
            if (const auto* o = std::get_if<ov::WindowOpened>(&m); o && o->window != 1)
              profile = o->window;
            return profile != 0;
          });
        },
        500ms);
  }
  const bool titled = profile != 0 && seen.wait(
                                          [&] {
                                            return has_message([&](const auto& m) {
                                              return std::holds_alternative<ov::WindowTitle>(m);
                                            });
                                          },
                                          60s);
  if (!titled) {
    std::printf("the profile window did not open and fill\n");
    failed = true;
  }

  // Nothing changes: no frame of either window.
  double idle_frames = 0;
  double hover_share = 1;
  double best_fps = 0;
  double best_reference_fps = 0;
  if (!failed) {
    settle(seen, profile, 1500ms, 60s);
    settle(seen, 1, 500ms, 60s);
    const std::size_t before = seen.frame_count(1) + seen.frame_count(profile);
    std::this_thread::sleep_for(2s);
    idle_frames = double(seen.frame_count(1) + seen.frame_count(profile) - before);

    // A hover change: the pointer from the comment list onto the title bar's close button.
    send(ov::Pointer{profile, "move", 230 * kScale, 400 * kScale, std::nullopt, 0});
    settle(seen, profile, 500ms, 10s);
    std::size_t first;
    {
      std::lock_guard lock(seen.mutex);
      first = seen.frames.size();
    }
    send(ov::Pointer{profile, "move", 439 * kScale, 18 * kScale, std::nullopt, 0});
    seen.wait(
        [&] {
          for (std::size_t i = first; i < seen.frames.size(); ++i)
            if (seen.frames[i].window == profile) return true;
          return false;
        },
        10s);
    settle(seen, profile, 500ms, 10s);
    {
      std::lock_guard lock(seen.mutex);
      hover_share = 0;
      for (std::size_t i = first; i < seen.frames.size(); ++i)
        if (seen.frames[i].window == profile)
          hover_share = std::max(hover_share, double(seen.frames[i].rect_pixels) /
                                                  double(seen.frames[i].buffer_pixels));
    }
    send(ov::Pointer{profile, "move", 230 * kScale, 400 * kScale, std::nullopt, 0});
    settle(seen, profile, 500ms, 10s);

    // Scrolling without pause: a fifth of a wheel notch every 4 ms, down for half the time, then
    // up; each round alternates with the bare window drawing frames one after the other for as
    // long (the order swapped every round).
    auto reference = [&](int round) {
      const double fps = bare.frames_per_second(kScrollTime);
      std::printf("round %d: bare window %d x %d, %.1f frames per second\n", round + 1,
                  int(kProfileWidth * kScale), int(kProfileHeight * kScale), fps);
      best_reference_fps = std::max(best_reference_fps, fps);
    };
    for (int round = 0; round < kScrollRounds; ++round) {
      if (round % 2 == 1) reference(round);
      const std::size_t before_scroll = seen.frame_count(profile);
      const auto start = Clock::now();
      for (int step = 0; Clock::now() - start < kScrollTime; ++step) {
        const double delta = Clock::now() - start < kScrollTime / 2 ? -24 : 24;
        send(ov::Pointer{profile, "wheel", 230 * kScale, 400 * kScale, std::nullopt, delta});
        std::this_thread::sleep_for(4ms);
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double fps = double(seen.frame_count(profile) - before_scroll) / seconds;
      std::printf("round %d: %.1f frames per second while scrolling\n", round + 1, fps);
      best_fps = std::max(best_fps, fps);
      settle(seen, profile, 500ms, 10s);
      if (round % 2 == 0) reference(round);
    }
  }
  stream->shutdown();
  reader.join();
  sdk::end_game_session(server);
  if (server->listener) server->listener->shutdown();

  std::printf("overlay_idle_frames: %.0f (target 0)\n", idle_frames);
  std::printf("overlay_hover_share: %.4f of the window's pixels (target <= 0.10)\n", hover_share);
  std::printf("overlay_scroll_fps: %.1f, bare window %.1f (best rounds)\n", best_fps,
              best_reference_fps);
  failed = failed || idle_frames != 0 || hover_share > 0.10 || best_reference_fps <= 0;
  return halvobench::report_ratio("overlay_frames_bench",
                                  best_fps > 0 ? best_reference_fps / best_fps : 1e9, "<=", kLimit,
                                  failed);
}
